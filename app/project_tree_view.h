#pragma once

#include <QTreeWidget>
#include <unordered_map>

#include "tree_view.h"

namespace velko {

// The page tree tvProject: shows the open project's PageTree, also drawing the dotted lines
// between a node, its siblings and its parent (the style draws only the expand buttons).
class ProjectTreeView : public QTreeWidget, public TreeView {
    Q_OBJECT

  public:
    explicit ProjectTreeView(QWidget* parent = nullptr);
    void SetTree(const PageTree* tree) { tree_ = tree; }

    // TreeView.
    NodeId SelectedNode() const override;
    void SelectNode(NodeId node) override;
    void FocusTree() override;
    void TreeAboutToBeReplaced() override {}
    void TreeReplaced() override;

    // Selects the node at a point of the viewport (a right click).
    void SelectNodeAt(const QPoint& position);

  signals:
    void SelectionChanged();
    void NodeDoubleClicked();
    // A key typed in the tree: 13 for Enter, else the character's code.
    void KeyTyped(int key);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

  private:
    const PageTree* tree_ = nullptr;
    std::unordered_map<NodeId, QTreeWidgetItem*> items_;
};

}  // namespace velko
