#include "project_tree_view.h"

#include <QKeyEvent>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace velko {
namespace {

// One row's place in the tree, as far as its lines need it.
struct BranchRow {
    int level = 0;  // 0 for a top-level node
    bool hasChildren = false;
    bool hasNextSibling = false;
    bool firstOfTree = false;  // the first top-level node: no line comes down to it
};

// Draws the dotted lines of one row into its branch area `rect`: the node's own joint (down
// from above, on to its next sibling, across to its text) and, for each ancestor with a later
// sibling, that ancestor's line passing through. `ancestorContinues()` is called once per
// ancestor, from the parent upwards, and tells whether that ancestor has a later sibling; the
// walk stops where the lines leave the viewport on the left, so a deep row costs only the
// levels in view.
template <class AncestorContinues>
void DrawBranchLines(QPainter* painter, const QRect& rect, int indent, int viewportWidth,
                     const QColor& color, const BranchRow& row,
                     AncestorContinues ancestorContinues) {
    const int right = rect.right();
    const int left = right + 1 - (row.level + 1) * indent;
    const int middleY = rect.top() + rect.height() / 2;
    const int gap = row.hasChildren ? 6 : 0;  // room for the expand button
    auto lineX = [&](int level) { return left + level * indent + indent / 2; };

    painter->save();
    QPen pen(color);
    pen.setStyle(Qt::DotLine);
    painter->setPen(pen);
    const int x = lineX(row.level);
    if (!row.firstOfTree) painter->drawLine(x, rect.top(), x, middleY - gap);
    if (row.hasNextSibling) painter->drawLine(x, middleY + gap, x, rect.bottom());
    painter->drawLine(x + gap, middleY, right, middleY);
    for (int level = row.level - 1; level >= 0 && lineX(level) >= 0; --level) {
        if (ancestorContinues() && lineX(level) <= viewportWidth) {
            painter->drawLine(lineX(level), rect.top(), lineX(level), rect.bottom());
        }
    }
    painter->restore();
}

}  // namespace

ProjectTreeView::ProjectTreeView(QWidget* parent)
    : QTreeView(parent), model_(new PageTreeModel(emptyTree_, this)) {
    setObjectName(QStringLiteral("tvProject"));
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    setRootIsDecorated(true);
    // Every row has the same font and no icon, so one height fits all; it spares measuring each
    // of thousands of rows.
    setUniformRowHeights(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setSectionResizeMode(QHeaderView::Fixed);  // FitColumnWidth sets the width
    header()->setStretchLastSection(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    QFont treeFont = font();
    treeFont.setPointSize(12);  // 16 pixels at the usual 96 dpi
    setFont(treeFont);
    // The selection is hidden while the tree has no focus.
    QPalette colors = palette();
    colors.setColor(QPalette::Inactive, QPalette::Highlight,
                    colors.color(QPalette::Active, QPalette::Base));
    colors.setColor(QPalette::Inactive, QPalette::HighlightedText,
                    colors.color(QPalette::Active, QPalette::Text));
    setPalette(colors);

    setModel(model_);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProjectTreeView::ReportSelection);
    connect(this, &QTreeView::expanded, this, &ProjectTreeView::ColumnWidthChanged);
    connect(this, &QTreeView::collapsed, this, &ProjectTreeView::ColumnWidthChanged);
    ShowEverythingExpanded();
}

void ProjectTreeView::SetTree(const PageTree* tree) {
    replacing_ = true;
    model_->SetTree(tree ? *tree : emptyTree_);
    ShowEverythingExpanded();
    replacing_ = false;
}

void ProjectTreeView::ShowEverythingExpanded() {
    selectionModel()->clear();
    reported_ = kNoNode;
    expandAll();
    textWidths_.clear();
    ColumnWidthChanged();
    FitColumnWidth();
}

NodeId ProjectTreeView::NodeAtPosition(const QPoint& position) const {
    return model_->NodeAt(indexAt(position));
}

bool ProjectTreeView::IsNodeExpanded(NodeId node) const {
    return isExpanded(model_->IndexOf(node));
}

void ProjectTreeView::ReportSelection() {
    if (replacing_ || reportPending_) return;
    reportPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            reportPending_ = false;
            if (SelectedNode() == reported_) return;
            reported_ = SelectedNode();
            emit SelectedNodeChanged();
        },
        Qt::QueuedConnection);
}

// ---- TreeView -------------------------------------------------------------------------------

NodeId ProjectTreeView::SelectedNode() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? kNoNode : model_->NodeAt(selected.first());
}

void ProjectTreeView::SelectNode(NodeId node) {
    const QModelIndex index = model_->IndexOf(node);
    if (!index.isValid()) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void ProjectTreeView::FocusTree() {
    setFocus(Qt::OtherFocusReason);
}

void ProjectTreeView::ExpandNode(NodeId node, bool all) {
    const QModelIndex index = model_->IndexOf(node);
    if (!index.isValid()) return;
    if (all) {
        expandRecursively(index);
    } else {
        expand(index);
    }
}

void ProjectTreeView::CollapseNode(NodeId node) {
    const PageTree& tree = model_->Tree();
    if (!tree.IsValid(node)) return;
    // With a layout pending, collapse() only forgets the expanded state; the rows are laid out
    // once afterwards instead of once per node.
    scheduleDelayedItemsLayout();
    // The subtree in tree order, without recursion.
    for (NodeId n = node; n != kNoNode;) {
        collapse(model_->IndexOf(n));
        NodeId next = tree.FirstChild(n);
        for (NodeId up = n; next == kNoNode && up != node; up = tree.Parent(up)) {
            next = tree.NextSibling(up);
        }
        n = next;
    }
}

void ProjectTreeView::StartRename(NodeId /*node*/) {}

// ---- PageTreeObserver -----------------------------------------------------------------------

void ProjectTreeView::TreeAboutToBeReplaced() {
    replacing_ = true;
    model_->TreeAboutToBeReplaced();
}

void ProjectTreeView::TreeReplaced() {
    model_->TreeReplaced();
    ShowEverythingExpanded();
    replacing_ = false;
}

void ProjectTreeView::RowsAboutToBeInserted(NodeId parent, int row, int count) {
    model_->RowsAboutToBeInserted(parent, row, count);
}

void ProjectTreeView::RowsInserted(NodeId parent, int row, int count) {
    model_->RowsInserted(parent, row, count);
    ColumnWidthChanged();
}

void ProjectTreeView::NodeAboutToBeRemoved(NodeId node, NodeId parent, int row) {
    // Left alone, the view would pass the selection on to a row nearby.
    const NodeId selected = SelectedNode();
    if (selected != kNoNode && model_->Tree().IsInSubtree(selected, node)) {
        selectionModel()->clear();
    }
    model_->NodeAboutToBeRemoved(node, parent, row);
}

void ProjectTreeView::NodeRemoved(NodeId node, NodeId parent, int row) {
    model_->NodeRemoved(node, parent, row);
    ColumnWidthChanged();
}

void ProjectTreeView::NodeAboutToMove(const NodeMove& move) {
    model_->NodeAboutToMove(move);
}

void ProjectTreeView::NodeMoved(const NodeMove& move) {
    model_->NodeMoved(move);
    ColumnWidthChanged();
}

void ProjectTreeView::NodeTextChanged(NodeId node) {
    if (std::size_t(node) < textWidths_.size()) textWidths_[std::size_t(node)] = -1;
    model_->NodeTextChanged(node);
    ColumnWidthChanged();
}

// ---- Column width ---------------------------------------------------------------------------

void ProjectTreeView::ColumnWidthChanged() {
    if (widthPending_) return;
    widthPending_ = true;
    QMetaObject::invokeMethod(this, &ProjectTreeView::FitColumnWidth, Qt::QueuedConnection);
}

void ProjectTreeView::FitColumnWidth() {
    if (!widthPending_) return;
    widthPending_ = false;
    const PageTree& tree = model_->Tree();
    const QFontMetrics metrics(font());
    int widest = 0;
    // The rows shown, in tree order: below a collapsed node nothing shows.
    int level = 0;
    for (NodeId n = tree.First(); n != kNoNode;) {
        widest = std::max(widest, (level + 1) * indentation() + TextWidth(n, metrics));
        if (tree.HasChildren(n) && isExpanded(model_->IndexOf(n))) {
            n = tree.FirstChild(n);
            ++level;
            continue;
        }
        while (n != kNoNode && tree.NextSibling(n) == kNoNode) {
            n = tree.Parent(n);
            --level;
        }
        if (n != kNoNode) n = tree.NextSibling(n);
    }
    // The item's margins around its text, as the delegate adds them.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int width = widest + margins + 2;
    if (width != columnWidth(0)) setColumnWidth(0, width);
}

int ProjectTreeView::TextWidth(NodeId node, const QFontMetrics& metrics) {
    if (std::size_t(node) >= textWidths_.size()) textWidths_.resize(std::size_t(node) + 1, -1);
    int& width = textWidths_[std::size_t(node)];
    if (width < 0) width = metrics.horizontalAdvance(model_->IndexOf(node).data().toString());
    return width;
}

void ProjectTreeView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        textWidths_.clear();
        ColumnWidthChanged();
    }
    QTreeView::changeEvent(event);
}

// Keys and clicks find their rows by position, which needs the column at its width.
void ProjectTreeView::keyPressEvent(QKeyEvent* event) {
    FitColumnWidth();
    // The workbench sees typed keys first (Enter and Space open the selected node); the view
    // then handles them as a tree does.
    int code = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        code = 13;
    } else if (!event->text().isEmpty()) {
        code = event->text().at(0).unicode();
    }
    if (code != 0) emit KeyTyped(code);
    QTreeView::keyPressEvent(event);
}

void ProjectTreeView::mousePressEvent(QMouseEvent* event) {
    FitColumnWidth();
    QTreeView::mousePressEvent(event);
}

// ---- Painting and scrolling -----------------------------------------------------------------

void ProjectTreeView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    FitColumnWidth();
    QTreeView::scrollTo(index, hint);
    // The column is as wide as its deepest row; QTreeView then keeps the column's start in
    // view, which leaves a deep row's text far off to the right.
    const QRect text = visualRect(index);
    if (text.isValid() && (text.left() < 0 || text.left() >= viewport()->width())) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + text.left() - 2 * indentation());
    }
}

void ProjectTreeView::drawBranches(QPainter* painter, const QRect& rect,
                                   const QModelIndex& index) const {
    const PageTree& tree = model_->Tree();
    const NodeId node = model_->NodeAt(index);
    if (!tree.IsValid(node)) return;
    BranchRow row;
    row.level = tree.Level(node);
    row.hasChildren = tree.HasChildren(node);
    row.hasNextSibling = tree.NextSibling(node) != kNoNode;
    row.firstOfTree = node == tree.First();

    // The style draws the expand button in the node's own column. QTreeView would also ask it
    // for every ancestor's column, which draws nothing in the styles that only draw buttons but
    // costs a style call per level: far too much for rows thousands of levels deep.
    QStyleOptionViewItem button;
    initViewItemOption(&button);
    button.rect = QRect(rect.right() + 1 - indentation(), rect.top(), indentation(), rect.height());
    button.state = QStyle::State_Item;
    button.state.setFlag(QStyle::State_Enabled, isEnabled());
    button.state.setFlag(QStyle::State_Active, hasFocus());
    button.state.setFlag(QStyle::State_Selected, selectionModel()->isSelected(index));
    button.state.setFlag(QStyle::State_Sibling, row.hasNextSibling);
    button.state.setFlag(QStyle::State_Children, row.hasChildren);
    button.state.setFlag(QStyle::State_Open, row.hasChildren && isExpanded(index));
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &button, painter, this);
    NodeId ancestor = node;
    DrawBranchLines(painter, rect, indentation(), viewport()->width(),
                    palette().color(QPalette::Mid), row, [&] {
                        ancestor = tree.Parent(ancestor);
                        return tree.NextSibling(ancestor) != kNoNode;
                    });
}


}  // namespace velko
