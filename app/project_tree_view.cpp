#include "project_tree_view.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "node_text_edit.h"
#include "qt_text.h"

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

// The in-place editor reaches to the view's right edge: the column is only as wide as the
// widest text, which leaves no room to type a longer name.
class RenameDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        QRect rect = editor->geometry();
        if (const QWidget* area = editor->parentWidget()) {
            rect.setRight(std::max(rect.right(), area->width() - 1));
        }
        editor->setGeometry(rect);
    }
};

}  // namespace

ProjectTreeView::ProjectTreeView(QWidget* parent)
    : QTreeView(parent), model_(new PageTreeModel(emptyTree_, this)) {
    setObjectName(QStringLiteral("tvProject"));
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    setItemDelegate(new RenameDelegate(this));
    // A node can be dragged at once; only drags from this view are taken, and drawing the mark
    // is left to paintEvent.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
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

void ProjectTreeView::StartRename(NodeId node) {
    const QModelIndex index = model_->IndexOf(node);
    if (!index.isValid() || node == renamed_) return;
    if (renamed_ != kNoNode) {
        if (QWidget* editor = indexWidget(model_->IndexOf(renamed_))) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        }
        ForgetRename();
    }
    FitColumnWidth();
    scrollTo(index);
    renamed_ = node;
    renameStartText_ = index.data(Qt::EditRole).toString();
    committedText_.reset();
    edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    if (!indexWidget(index)) ForgetRename();
}

void ProjectTreeView::ForgetRename() {
    renamed_ = kNoNode;
    renameStartText_.clear();
    committedText_.reset();
}

void ProjectTreeView::commitData(QWidget* editor) {
    // The tree is changed by the logic only: nothing is written into the model here.
    if (renamed_ == kNoNode) return;
    const auto* line = qobject_cast<const QLineEdit*>(editor);
    if (!line) return;
    // Bytes that are not UTF-8 were shown as characters of their own (node_text_edit.h) and go
    // back into the same bytes, whatever else the user changed.
    const std::string& original = model_->Tree().Text(renamed_);
    committedText_ = line->text() == renameStartText_
                         ? ToByteArray(original)
                         : ToByteArray(CommittedNodeText(Utf8Bytes(line->text()), original));
}

void ProjectTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const NodeId node = renamed_;
    const std::optional<QByteArray> text = committedText_;
    ForgetRename();
    // Tab would open the editor on the next row.
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem) {
        hint = QAbstractItemDelegate::NoHint;
    }
    QTreeView::closeEditor(editor, hint);
    // Reported once the editor is gone, so a question the logic asks cannot end the edit twice.
    if (node == kNoNode) return;
    if (text) {
        emit RenameCommitted(node, *text);
    } else {
        emit RenameCancelled(node);
    }
}

// ---- Drag and drop --------------------------------------------------------------------------

namespace {

// Tells this view's drags from those of another view or another running program.
QByteArray OwnerTag(const ProjectTreeView* view) {
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(quintptr(view), 16);
}

}  // namespace

QMimeData* ProjectTreeView::DragData(NodeId node) const {
    auto* data = new QMimeData;
    if (!model_->Tree().IsValid(node)) return data;
    data->setData(QString::fromLatin1(kNodeMimeType),
                  OwnerTag(this) + ' ' + QByteArray::number(node));
    data->setData(QStringLiteral("text/plain"), ToByteArray(model_->Tree().Text(node)));
    return data;
}

NodeId ProjectTreeView::DraggedNode(const QMimeData* data) const {
    if (!data) return kNoNode;
    const QByteArray value = data->data(QString::fromLatin1(kNodeMimeType));
    const QByteArray owner = OwnerTag(this) + ' ';
    if (!value.startsWith(owner)) return kNoNode;
    bool ok = false;
    const NodeId node = value.mid(owner.size()).toInt(&ok);
    return ok && model_->Tree().IsValid(node) ? node : kNoNode;
}

InsertMark ProjectTreeView::InsertMarkAtPosition(const QPoint& position) const {
    // The row is found by height alone: right of the column's end still counts as the row.
    QModelIndex index = indexAt(QPoint(columnViewportPosition(0), position.y()));
    bool belowLastRow = false;
    if (!index.isValid()) {
        if (position.y() < 0) return {};
        // The last row shown: the last top-level node, then down through the expanded ones.
        for (QModelIndex parent; model_->rowCount(parent) > 0;) {
            index = model_->index(model_->rowCount(parent) - 1, 0, parent);
            if (!isExpanded(index)) break;
            parent = index;
        }
        if (!index.isValid()) return {};
        belowLastRow = true;
    }
    const PageTree& tree = model_->Tree();
    const NodeId node = model_->NodeAt(index);
    const QRect rect = visualRect(index);
    InsertMarkRow row;
    row.node = node;
    row.parent = tree.Parent(node);
    row.previousSibling = tree.PreviousSibling(node);
    row.previousSiblingCollapsed =
        row.previousSibling != kNoNode && !(tree.HasChildren(row.previousSibling) &&
                                            isExpanded(model_->IndexOf(row.previousSibling)));
    row.top = rect.top();
    row.height = rect.height();
    // The sign is centred in the indentation left of the text and about 9 pixels wide.
    row.expandSignRight = rect.left() - indentation() / 2 + 5;
    row.expanded = isExpanded(index);
    row.hasChildren = tree.HasChildren(node);
    return InsertMarkAt(row, belowLastRow, position.x(), position.y());
}

void ProjectTreeView::ShowInsertMark(const InsertMark& mark) {
    if (mark == mark_) return;
    mark_ = mark;
    viewport()->update();
}

void ProjectTreeView::startDrag(Qt::DropActions /*supportedActions*/) {
    const NodeId node = SelectedNode();
    if (node == kNoNode) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData(node));
    // Copy for drops outside the tree (the node text); the tree itself moves nothing.
    const Qt::DropAction action = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    ShowInsertMark({});
    QString targetType;
    if (const QObject* target = action == Qt::IgnoreAction ? nullptr : drag->target()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(target->parent());
        if (area && area->viewport() == target) target = area;
        targetType = QString::fromLatin1(target->metaObject()->className());
    }
    emit DragEnded(targetType);
}

void ProjectTreeView::dragEnterEvent(QDragEnterEvent* event) {
    emit DragOver(true);
    if (DraggedNode(event->mimeData()) == kNoNode) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ProjectTreeView::dragMoveEvent(QDragMoveEvent* event) {
    emit DragOver(false);
    if (DraggedNode(event->mimeData()) == kNoNode) {
        event->ignore();
        return;
    }
    const QPoint position = event->position().toPoint();
    ShowInsertMark(InsertMarkAtPosition(position));
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const int margin = autoScrollMargin();
    if (hasAutoScroll() &&
        !viewport()->rect().adjusted(margin, margin, -margin, -margin).contains(position)) {
        startAutoScroll();
    }
}

void ProjectTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    stopAutoScroll();
    ShowInsertMark({});
    event->accept();
}

void ProjectTreeView::dropEvent(QDropEvent* event) {
    stopAutoScroll();
    ShowInsertMark({});
    const NodeId node = DraggedNode(event->mimeData());
    if (node == kNoNode) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const QPoint position = event->position().toPoint();
    const InsertMark mark = InsertMarkAtPosition(position);
    // A node dropped onto its own row stays where it is.
    if (mark.target == kNoNode ||
        NodeAtPosition(QPoint(columnViewportPosition(0), position.y())) == node) {
        return;
    }
    emit NodeDropped(node, mark.target, mark.relation);
}

// ---- PageTreeObserver -----------------------------------------------------------------------

void ProjectTreeView::TreeAboutToBeReplaced() {
    // An open editor goes with the old rows, without a report.
    ForgetRename();
    mark_ = {};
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
    if (renamed_ != kNoNode && model_->Tree().IsInSubtree(renamed_, node)) ForgetRename();
    if (mark_.target != kNoNode && model_->Tree().IsInSubtree(mark_.target, node)) mark_ = {};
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
    // Keys the in-place editor passes on (its Enter) belong to the edit.
    if (state() == EditingState) {
        QTreeView::keyPressEvent(event);
        return;
    }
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

// The insert mark: a line above or below the target's row, or the target's row framed when the
// node would become its child.
void ProjectTreeView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (mark_.target == kNoNode) return;
    const QRect rect = visualRect(model_->IndexOf(mark_.target));
    if (!rect.isValid()) return;
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::Text));
    pen.setWidth(2);
    painter.setPen(pen);
    const int right = std::max(rect.right(), rect.left() + 4 * indentation());
    switch (mark_.relation) {
        case MoveRelation::AsChild:
            painter.drawRect(rect.adjusted(1, 1, -1, -1));
            break;
        case MoveRelation::Before:
            painter.drawLine(rect.left(), rect.top() + 1, right, rect.top() + 1);
            break;
        case MoveRelation::Behind:
            painter.drawLine(rect.left(), rect.bottom(), right, rect.bottom());
            break;
    }
}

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
