#include "page_tree_model.h"

#include <algorithm>

#include "node_text_edit.h"
#include "qt_text.h"

namespace velko {

PageTreeModel::PageTreeModel(const PageTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(&tree) {}

void PageTreeModel::SetTree(const PageTree& tree) {
    beginResetModel();
    tree_ = &tree;
    slots_.clear();
    endResetModel();
}

// ---- Rows -----------------------------------------------------------------------------------

PageTreeModel::Slot& PageTreeModel::SlotOf(NodeId node) const {
    const auto slot = std::size_t(node + 1);
    if (slot >= slots_.size()) slots_.resize(slot + 1);
    return slots_[slot];
}

const std::vector<NodeId>& PageTreeModel::Children(NodeId node) const {
    if (SlotOf(node).known) return SlotOf(node).children;
    std::vector<NodeId> children;
    NodeId highest = node;
    for (NodeId c = tree_->FirstChild(node); c != kNoNode; c = tree_->NextSibling(c)) {
        children.push_back(c);
        highest = std::max(highest, c);
    }
    // Grow the slots once, before any reference into them is held.
    SlotOf(highest);
    for (std::size_t row = 0; row < children.size(); ++row) {
        slots_[std::size_t(children[row] + 1)].row = int(row);
    }
    Slot& slot = slots_[std::size_t(node + 1)];
    slot.children = std::move(children);
    slot.known = true;
    return slot.children;
}

int PageTreeModel::Row(NodeId node) const {
    const NodeId parent = tree_->Parent(node);
    if (!SlotOf(parent).known) Children(parent);
    return slots_[std::size_t(node + 1)].row;
}

void PageTreeModel::Forget(NodeId parent) {
    Slot& slot = SlotOf(parent);
    slot.known = false;
    std::vector<NodeId>().swap(slot.children);
}

QModelIndex PageTreeModel::IndexOf(NodeId node) const {
    if (!tree_->IsValid(node)) return {};
    return createIndex(Row(node), 0, quintptr(node));
}

NodeId PageTreeModel::NodeAt(const QModelIndex& index) const {
    return index.isValid() ? NodeId(index.internalId()) : kNoNode;
}

// ---- QAbstractItemModel ---------------------------------------------------------------------

QModelIndex PageTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const NodeId node = NodeAt(parent);
    if (row < 0 || column != 0 || (node != kNoNode && !tree_->IsValid(node))) return {};
    const std::vector<NodeId>& children = Children(node);
    if (std::size_t(row) >= children.size()) return {};
    return createIndex(row, 0, quintptr(children[std::size_t(row)]));
}

QModelIndex PageTreeModel::parent(const QModelIndex& child) const {
    // Called for every level of every held index when rows go, so it skips IndexOf's check:
    // a live node's parent is live.
    const NodeId node = NodeAt(child);
    if (!tree_->IsValid(node)) return {};
    const NodeId parent = tree_->Parent(node);
    if (parent == kNoNode) return {};
    return createIndex(Row(parent), 0, quintptr(parent));
}

int PageTreeModel::rowCount(const QModelIndex& parent) const {
    const NodeId node = NodeAt(parent);
    if (parent.column() > 0 || (node != kNoNode && !tree_->IsValid(node))) return 0;
    return int(Children(node).size());
}

int PageTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

bool PageTreeModel::hasChildren(const QModelIndex& parent) const {
    const NodeId node = NodeAt(parent);
    if (parent.column() > 0) return false;
    if (node == kNoNode) return !tree_->Empty();
    return tree_->IsValid(node) && tree_->HasChildren(node);
}

QVariant PageTreeModel::data(const QModelIndex& index, int role) const {
    const NodeId node = NodeAt(index);
    if (!tree_->IsValid(node)) return {};
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(tree_->Text(node));
        case Qt::EditRole:
            return ToQString(EditableNodeText(tree_->Text(node)));
        case kNodeIdRole:
            return int(node);
        default:
            return {};
    }
}

Qt::ItemFlags PageTreeModel::flags(const QModelIndex& index) const {
    if (!tree_->IsValid(NodeAt(index))) return Qt::NoItemFlags;
    // Editable and draggable only for the view's own rename and drag: the model itself never
    // changes the tree (setData refuses), the view reports what the user did.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

// ---- Changes --------------------------------------------------------------------------------

void PageTreeModel::TreeAboutToBeReplaced() {
    beginResetModel();
}

void PageTreeModel::TreeReplaced() {
    slots_.clear();
    endResetModel();
}

void PageTreeModel::RowsAboutToBeInserted(NodeId parent, int row, int count) {
    beginInsertRows(IndexOf(parent), row, row + count - 1);
}

void PageTreeModel::RowsInserted(NodeId parent, int /*row*/, int /*count*/) {
    Forget(parent);
    endInsertRows();
}

void PageTreeModel::NodeAboutToBeRemoved(NodeId /*node*/, NodeId parent, int row) {
    beginRemoveRows(IndexOf(parent), row, row);
}

void PageTreeModel::NodeRemoved(NodeId /*node*/, NodeId parent, int /*row*/) {
    Forget(parent);
    endRemoveRows();
}

void PageTreeModel::NodeAboutToMove(const NodeMove& move) {
    // Qt counts the destination row before the node leaves its old place.
    const bool down = move.newParent == move.oldParent && move.newRow > move.oldRow;
    moving_ = beginMoveRows(IndexOf(move.oldParent), move.oldRow, move.oldRow,
                            IndexOf(move.newParent), down ? move.newRow + 1 : move.newRow);
    // Qt refuses only a move onto the node's own place or into its own subtree, which the
    // editor never reports; should it happen, the views are told to start afresh.
    if (!moving_) beginResetModel();
}

void PageTreeModel::NodeMoved(const NodeMove& move) {
    Forget(move.oldParent);
    Forget(move.newParent);
    if (moving_) {
        endMoveRows();
    } else {
        slots_.clear();
        endResetModel();
    }
    moving_ = false;
}

void PageTreeModel::NodeTextChanged(NodeId node) {
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
}

}  // namespace velko
