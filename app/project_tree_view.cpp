#include "project_tree_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <vector>

namespace velko {
namespace {

bool HasNextSibling(const QModelIndex& index) {
    return index.sibling(index.row() + 1, 0).isValid();
}

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ProjectTreeView::ProjectTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    setRootIsDecorated(true);
    setUniformRowHeights(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // The selection is hidden while the tree has no focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::Text));
    setPalette(colours);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ProjectTreeView::SelectionChanged);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &ProjectTreeView::NodeDoubleClicked);
}

void ProjectTreeView::TreeReplaced() {
    const QSignalBlocker blocker(this);
    clear();
    items_.clear();
    if (!tree_) return;
    for (NodeId node : tree_->InTreeOrder()) {
        const NodeId parent = tree_->Parent(node);
        auto* item = parent == kNoNode ? new QTreeWidgetItem(this) : new QTreeWidgetItem(items_[parent]);
        item->setText(0, Q(tree_->Text(node)));
        item->setData(0, Qt::UserRole, node);
        items_[node] = item;
    }
    expandAll();
}

NodeId ProjectTreeView::SelectedNode() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) return kNoNode;
    return selected.first()->data(0, Qt::UserRole).toInt();
}

void ProjectTreeView::SelectNode(NodeId node) {
    auto found = items_.find(node);
    if (found == items_.end()) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    setCurrentItem(found->second);
    found->second->setSelected(true);
    scrollToItem(found->second);
}

void ProjectTreeView::FocusTree() {
    setFocus(Qt::OtherFocusReason);
}

void ProjectTreeView::SelectNodeAt(const QPoint& position) {
    if (QTreeWidgetItem* item = itemAt(position)) setCurrentItem(item);
}

void ProjectTreeView::keyPressEvent(QKeyEvent* event) {
    int code = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        code = 13;
    } else if (!event->text().isEmpty()) {
        code = event->text().at(0).unicode();
    }
    if (code != 0) emit KeyTyped(code);
    QTreeWidget::keyPressEvent(event);
}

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
