#pragma once

#include <QAbstractItemModel>
#include <vector>

#include "page_tree.h"
#include "tree_view.h"

namespace velko {

// The page tree as a one-column Qt item model. An index's internal id is its NodeId, so an
// index stays tied to its node while rows around it change. The model follows the tree through
// the observer calls (a TreeEditor makes them) and reports each change as the matching
// begin/end pair, never as a reset, except when the whole tree is replaced.
//
// PageTree links siblings in a list, so a row or "the child in row r" would cost a walk along
// the siblings. The model keeps each parent's children in an array, with every node's row,
// built when first asked for and dropped when that parent's children change.
class PageTreeModel : public QAbstractItemModel, public PageTreeObserver {
    Q_OBJECT

  public:
    // The role that gives a node's id (an int).
    static constexpr int kNodeIdRole = Qt::UserRole;

    explicit PageTreeModel(const PageTree& tree, QObject* parent = nullptr);

    const PageTree& Tree() const { return *tree_; }
    // Shows another tree (a reset).
    void SetTree(const PageTree& tree);

    // The index of `node`; invalid for kNoNode and for a node that does not exist.
    QModelIndex IndexOf(NodeId node) const;
    // The node of `index`; kNoNode for an invalid index.
    NodeId NodeAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    // DisplayRole: the node text, read as UTF-8 (a byte that is not valid UTF-8 shows as
    // U+FFFD); EditRole: the text the in-place editor starts with, which keeps every byte
    // (node_text_edit.h); kNodeIdRole: the node id.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Every node is enabled, selectable, editable and draggable.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void TreeAboutToBeReplaced() override;
    void TreeReplaced() override;
    void RowsAboutToBeInserted(NodeId parent, int row, int count) override;
    void RowsInserted(NodeId parent, int row, int count) override;
    void NodeAboutToBeRemoved(NodeId node, NodeId parent, int row) override;
    void NodeRemoved(NodeId node, NodeId parent, int row) override;
    void NodeAboutToMove(const NodeMove& move) override;
    void NodeMoved(const NodeMove& move) override;
    void NodeTextChanged(NodeId node) override;

  private:
    // Per node (slot 0 is the invisible root, slot n + 1 node n).
    struct Slot {
        std::vector<NodeId> children;  // in order; valid while `known`
        bool known = false;
        int row = 0;  // the node's row; valid while its parent's slot is known
    };
    Slot& SlotOf(NodeId node) const;
    // The children of `node` (kNoNode: the top level), built on demand.
    const std::vector<NodeId>& Children(NodeId node) const;
    int Row(NodeId node) const;
    void Forget(NodeId parent);

    const PageTree* tree_;
    mutable std::vector<Slot> slots_;
    bool moving_ = false;  // beginMoveRows accepted the move under way
};

}  // namespace velko
