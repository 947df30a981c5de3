/*
 * Wraps each change of a page tree in a pair of observer calls, one before the tree changes and
 * one after, with a text change reported only afterwards. Arguments are checked and rows worked
 * out before the first call, so a refused change leaves observer and tree untouched. Parsing,
 * loading and clearing all go through Replace, and the four directional moves through Move, which
 * asks PlanMove for the rows to report. The tree and the observer are borrowed, so both must
 * outlive their use here.
 */
#include "tree_editor.h"

#include <stdexcept>
#include <utility>

namespace velko {

std::string NodePath(const PageTree& tree, NodeId node) {
    std::string path;
    // Climbs from the node to the top level, putting each ancestor in front: "c", then "b/c", then
    // "a/b/c".
    for (NodeId n = node; n != kNoNode; n = tree.Parent(n))
        path = n == node ? tree.Text(n) : tree.Text(n) + "/" + path;
    return path;
}

namespace {

// Stands in when nobody watches, so the editor never tests for a missing observer.
PageTreeObserver& NoObserver() {
    // One shared instance is enough because the default observer methods do nothing and hold no
    // state.
    static PageTreeObserver none;
    return none;
}

}  // namespace

TreeEditor::TreeEditor(PageTree& tree, PageTreeObserver* observer)
    : tree_(tree), observer_(observer ? observer : &NoObserver()) {}

void TreeEditor::SetObserver(PageTreeObserver* observer) {
    observer_ = observer ? observer : &NoObserver();
}

void TreeEditor::Replace(PageTree tree) {
    observer_->TreeAboutToBeReplaced();
    // Moves the nodes into the referenced tree object, so references to that object, such as the
    // one Tree() returns, stay usable.
    tree_ = std::move(tree);
    observer_->TreeReplaced();
}

void TreeEditor::Clear() {
    Replace(PageTree());
}

std::optional<TreeParseError> TreeEditor::Parse(std::string_view text) {
    PageTree parsed;
    std::optional<TreeParseError> error = parsed.Parse(text);
    // Runs even when there is an error, which is how the nodes before a bad line reach the tree.
    Replace(std::move(parsed));
    return error;
}

std::optional<TreeParseError> TreeEditor::Load(const std::string& projectDir) {
    PageTree loaded;
    // Fills a local tree first: if this throws, Replace is never reached and the observer has
    // heard nothing.
    std::optional<TreeParseError> error = LoadProjectTree(projectDir, loaded);
    Replace(std::move(loaded));
    return error;
}

void TreeEditor::CheckText(std::string_view text) {
    if (const std::string problem = NodeTextProblem(text); !problem.empty())
        throw std::invalid_argument("PageTree: node text refused: " + problem);
}

NodeId TreeEditor::AppendChild(NodeId parent, std::string text) {
    if (parent != kNoNode && !tree_.IsValid(parent)) {
        throw std::out_of_range("PageTree: no such node");
    }
    CheckText(text);
    // The child count before the append is the row the new node will get.
    const int row = int(tree_.ChildCount(parent));
    observer_->RowsAboutToBeInserted(parent, row, 1);
    const NodeId node = tree_.AppendChild(parent, std::move(text));
    observer_->RowsInserted(parent, row, 1);
    return node;
}

NodeId TreeEditor::InsertAtLevelOf(NodeId node, std::string text) {
    if (node != kNoNode && !tree_.IsValid(node)) throw std::out_of_range("PageTree: no such node");
    // The new node becomes the last child of that parent, not the row right after `node`; kNoNode
    // appends at the top level.
    return AppendChild(node == kNoNode ? kNoNode : tree_.Parent(node), std::move(text));
}

void TreeEditor::Delete(NodeId node) {
    if (!tree_.IsValid(node)) return;
    // Parent and row are read now because the id is dead after the deletion, yet NodeRemoved still
    // needs them.
    const NodeId parent = tree_.Parent(node);
    const int row = tree_.IndexInParent(node);
    observer_->NodeAboutToBeRemoved(node, parent, row);
    tree_.Delete(node);
    observer_->NodeRemoved(node, parent, row);
}

// The four moves: Move refuses a missing target (kNoNode) like a failed condition.
bool TreeEditor::MoveUp(NodeId node) {
    return tree_.IsValid(node) && Move(node, tree_.PreviousSibling(node), MoveRelation::Before);
}

bool TreeEditor::MoveDown(NodeId node) {
    return tree_.IsValid(node) && Move(node, tree_.NextSibling(node), MoveRelation::Behind);
}

bool TreeEditor::MoveToParent(NodeId node) {
    return tree_.IsValid(node) && Move(node, tree_.Parent(node), MoveRelation::Before);
}

bool TreeEditor::MoveToChild(NodeId node) {
    return tree_.IsValid(node) && Move(node, tree_.PreviousSibling(node), MoveRelation::AsChild);
}

bool TreeEditor::Move(NodeId node, NodeId target, MoveRelation relation) {
    // Must precede tree_.Move, since the old parent and row can only be read while the node is in
    // its old place.
    const std::optional<NodeMove> move = PlanMove(node, target, relation);
    if (!move) return false;
    // A node dropped next to itself stays where it is: nothing to report.
    const bool stays = move->newParent == move->oldParent && move->newRow == move->oldRow;
    if (!stays) observer_->NodeAboutToMove(*move);
    tree_.Move(node, target, relation);
    if (!stays) observer_->NodeMoved(*move);
    return true;
}

std::optional<NodeMove> TreeEditor::PlanMove(NodeId node, NodeId target,
                                             MoveRelation relation) const {
    // A target inside the node's own subtree is refused, as the move would make the node its own
    // ancestor.
    if (!tree_.IsValid(node) || !tree_.IsValid(target) || tree_.IsInSubtree(target, node)) {
        return std::nullopt;
    }
    NodeMove move;
    move.node = node;
    move.oldParent = tree_.Parent(node);
    move.oldRow = tree_.IndexInParent(node);
    // The row the node is put at while it is still in its old place, then corrected for the
    // gap it leaves when it stays under the same parent.
    int row = 0;
    switch (relation) {
        case MoveRelation::AsChild:
            move.newParent = target;
            row = int(tree_.ChildCount(target));
            break;
        case MoveRelation::Before:
            move.newParent = tree_.Parent(target);
            row = tree_.IndexInParent(target);
            break;
        case MoveRelation::Behind:
            move.newParent = tree_.Parent(target);
            row = tree_.IndexInParent(target) + 1;
            break;
    }
    // With children A, B, C, moving A behind B gives row 2, corrected to 1; moving C before B
    // gives row 1 and needs no correction. A before B gives 1, corrected to 0, its old row, so
    // Move reports nothing.
    if (move.newParent == move.oldParent && move.oldRow < row) --row;
    move.newRow = row;
    return move;
}

void TreeEditor::SetText(NodeId node, std::string text) {
    if (!tree_.IsValid(node)) throw std::out_of_range("PageTree: no such node");
    CheckText(text);
    tree_.SetText(node, std::move(text));
    observer_->NodeTextChanged(node);
}

}  // namespace velko
