#pragma once

#include "page_tree.h"

namespace velko {

// The row of the page tree a dragged node is over, as the insert mark needs to see it. All
// coordinates are the view's, y downwards.
struct InsertMarkRow {
    NodeId node = kNoNode;
    NodeId parent = kNoNode;  // kNoNode for a top-level node
    // The previous sibling, kNoNode when the node is the first of its level.
    NodeId previousSibling = kNoNode;
    // The previous sibling is shown without its children (collapsed, or it has none).
    bool previousSiblingCollapsed = false;
    int top = 0;
    int height = 0;
    // The right edge of the node's expand sign: a pointer right of it aims into the node.
    int expandSignRight = 0;
    bool expanded = false;
    bool hasChildren = false;
};

// Where a dropped node goes: directly before or behind `target`, or as its last child.
// `target` kNoNode: nowhere (no row to drop on).
struct InsertMark {
    NodeId target = kNoNode;
    MoveRelation relation = MoveRelation::Before;

    bool operator==(const InsertMark&) const = default;
};

// The insert mark for a pointer at (`x`, `y`). `row` is the row under the pointer or, with
// `belowLastRow`, the last row shown (the pointer is below it).
//
// 1. Over a row, the upper half aims before its node. The lower half aims into the node (as
//    its child) when the pointer is right of the node's expand sign or the node shows its
//    children, and behind it otherwise.
// 2. Below the last row, the last row's node is the target: as child right of its expand sign,
//    behind it otherwise.
// 3. "Before" a node whose previous sibling shows no children becomes "behind" that sibling
//    (the same place, marked where the eye expects it), and "before" a first child becomes "as
//    child" of its parent.
InsertMark InsertMarkAt(const InsertMarkRow& row, bool belowLastRow, int x, int y);

}  // namespace velko
