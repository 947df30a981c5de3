/*
 * Turns a pointer position over a tree row into the drop place for a dragged node, computed from
 * the passed row values alone.
 */
#include "insert_mark.h"

namespace velko {

InsertMark InsertMarkAt(const InsertMarkRow& row, bool belowLastRow, int x, int y) {
    if (row.node == kNoNode) return {};
    const bool rightOfSign = x > row.expandSignRight;
    if (belowLastRow) {
        return {row.node, rightOfSign ? MoveRelation::AsChild : MoveRelation::Behind};
    }
    // With top 40 and height 21 the half is 10, so y 49 is upper and y 50 lower.
    const bool upperHalf = y < row.top + row.height / 2;
    if (!upperHalf) {
        const bool into = rightOfSign || (row.expanded && row.hasChildren);
        return {row.node, into ? MoveRelation::AsChild : MoveRelation::Behind};
    }
    if (row.previousSibling != kNoNode) {
        // An expanded sibling's children lie between it and this row, so there the mark stays at
        // row.node.
        if (row.previousSiblingCollapsed) return {row.previousSibling, MoveRelation::Behind};
        return {row.node, MoveRelation::Before};
    }
    if (row.parent != kNoNode) return {row.parent, MoveRelation::AsChild};
    return {row.node, MoveRelation::Before};
}

}  // namespace velko
