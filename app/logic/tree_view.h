#pragma once

#include "page_tree.h"

namespace velko {

// Where a node was and where it goes: rows are 0-based positions among the parent's children,
// kNoNode the invisible root above the top level. `newRow` is the node's row once the move is
// done (counted without the node in its old place when it stays under the same parent).
struct NodeMove {
    NodeId node = kNoNode;
    NodeId oldParent = kNoNode;
    int oldRow = 0;
    NodeId newParent = kNoNode;
    int newRow = 0;
};

// Told about every change of a PageTree, before and after it, so that a row-based view (a Qt
// item model) can report each change as it happens instead of rebuilding. Between an "about
// to" call and its partner the tree still has its old shape; after the partner it has the new
// one. TreeEditor makes the calls; the defaults ignore them.
class PageTreeObserver {
  public:
    virtual ~PageTreeObserver() = default;

    // All nodes are replaced (a project was loaded, parsed or cleared). Node ids of the old
    // tree mean nothing afterwards.
    virtual void TreeAboutToBeReplaced() {}
    virtual void TreeReplaced() {}

    // `count` new nodes take rows `row` ... `row` + `count` - 1 of `parent`.
    virtual void RowsAboutToBeInserted(NodeId /*parent*/, int /*row*/, int /*count*/) {}
    virtual void RowsInserted(NodeId /*parent*/, int /*row*/, int /*count*/) {}

    // `node`, in row `row` of `parent`, goes with every node below it. After NodeRemoved the
    // ids of the subtree are dead.
    virtual void NodeAboutToBeRemoved(NodeId /*node*/, NodeId /*parent*/, int /*row*/) {}
    virtual void NodeRemoved(NodeId /*node*/, NodeId /*parent*/, int /*row*/) {}

    // A node moves with its subtree. Moves that leave the node where it was are not reported.
    virtual void NodeAboutToMove(const NodeMove& /*move*/) {}
    virtual void NodeMoved(const NodeMove& /*move*/) {}

    virtual void NodeTextChanged(NodeId /*node*/) {}
};

// The page tree widget as the workbench logic sees it. The widget follows the tree through
// the observer calls (TreeEditor makes them) and keeps the expanded or collapsed state of every
// node a change does not touch; a moved node keeps its own state and its subtree's. After
// TreeReplaced it shows every node expanded and nothing selected.
//
// The widget reports selection changes (by the user or by SelectNode) from the event loop,
// never from inside SelectNode, so the logic's handler runs after the command that changed
// the selection has returned.
class TreeView : public PageTreeObserver {
  public:
    // The selected node, kNoNode when none.
    virtual NodeId SelectedNode() const = 0;
    // Selects `node` and scrolls it into view, expanding its ancestors; kNoNode clears the
    // selection.
    virtual void SelectNode(NodeId node) = 0;
    virtual void FocusTree() = 0;
    // Expands `node` one level, or with `all` the node and every node below it.
    virtual void ExpandNode(NodeId node, bool all) = 0;
    // Collapses `node` and every node below it.
    virtual void CollapseNode(NodeId node) = 0;
    // Opens the in-place editor on `node`'s text (the rename command).
    virtual void StartRename(NodeId node) = 0;
};

}  // namespace velko
