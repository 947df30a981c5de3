#pragma once

#include <QTreeWidget>

namespace velko {

// The page tree tvProject: a tree widget that also draws the dotted lines between a node, its
// siblings and its parent (the style draws only the expand buttons).
class ProjectTreeView : public QTreeWidget {
    Q_OBJECT

  public:
    explicit ProjectTreeView(QWidget* parent = nullptr) : QTreeWidget(parent) {}

  protected:
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
};

}  // namespace velko
