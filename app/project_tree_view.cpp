#include "project_tree_view.h"

#include <QPainter>
#include <vector>

namespace velko {
namespace {

bool HasNextSibling(const QModelIndex& index) {
    return index.sibling(index.row() + 1, 0).isValid();
}

}  // namespace

void ProjectTreeView::drawBranches(QPainter* painter, const QRect& rect,
                                   const QModelIndex& index) const {
    QTreeWidget::drawBranches(painter, rect, index);

    // The node and its ancestors, from the top level down.
    std::vector<QModelIndex> chain;
    for (QModelIndex node = index; node.isValid(); node = node.parent())
        chain.insert(chain.begin(), node);
    const int indent = indentation();
    const int levels = static_cast<int>(chain.size());
    const int right = rect.right();
    const int left = right + 1 - levels * indent;
    const int middleY = rect.top() + rect.height() / 2;
    const bool hasChildren = model()->hasChildren(index);
    const int gap = hasChildren ? 6 : 0;  // room for the expand button

    painter->save();
    QPen pen(palette().color(QPalette::Mid));
    pen.setStyle(Qt::DotLine);
    painter->setPen(pen);
    // Ancestors with a later sibling continue their line through this row.
    for (int level = 0; level + 1 < levels; ++level) {
        if (!HasNextSibling(chain[static_cast<std::size_t>(level)])) continue;
        const int x = left + level * indent + indent / 2;
        painter->drawLine(x, rect.top(), x, rect.bottom());
    }
    // The node's own joint: down from above, on to its next sibling, across to its text.
    const int x = left + (levels - 1) * indent + indent / 2;
    const bool first = index.row() == 0 && !index.parent().isValid();
    if (!first) painter->drawLine(x, rect.top(), x, middleY - gap);
    if (HasNextSibling(index)) painter->drawLine(x, middleY + gap, x, rect.bottom());
    painter->drawLine(x + gap, middleY, right, middleY);
    painter->restore();
}

}  // namespace velko
