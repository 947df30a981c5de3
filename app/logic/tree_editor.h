#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "page_tree.h"
#include "tree_view.h"

namespace velko {

// The texts of a node and its ancestors from the top level down, joined by "/" ("" for none).
std::string NodePath(const PageTree& tree, NodeId node);

// Makes every change of the open project's page tree and tells the observer (the tree widget)
// before and after each one, so the widget updates only the rows a change touches. The tree
// must not be changed behind the editor's back while an observer watches it.
//
// The methods mirror PageTree's: same arguments, results and refusals. A refused change (a move
// whose condition fails, a node that does not exist) changes nothing and notifies nothing.
class TreeEditor {
  public:
    explicit TreeEditor(PageTree& tree, PageTreeObserver* observer = nullptr);

    // The observer told about changes from now on (nullptr: none).
    void SetObserver(PageTreeObserver* observer);
    const PageTree& Tree() const { return tree_; }

    // Whole-tree changes.
    void Replace(PageTree tree);
    void Clear();
    // Replaces the tree by the text's nodes; a too-deep line keeps the nodes before it.
    std::optional<TreeParseError> Parse(std::string_view text);
    // Loads project.velko from `projectDir` like LoadProjectTree. Raises VelkoError when the
    // file cannot be read; the tree is left as it was then.
    std::optional<TreeParseError> Load(const std::string& projectDir);

    // A text that NodeTextProblem refuses raises std::invalid_argument in AppendChild,
    // InsertAtLevelOf and SetText: project.velko could not hold it. The commands check first and
    // tell the user; this is the last guard.
    // Raise std::out_of_range for a parent that does not exist, like PageTree.
    NodeId AppendChild(NodeId parent, std::string text);
    NodeId InsertAtLevelOf(NodeId node, std::string text);
    // Does nothing for a node that does not exist.
    void Delete(NodeId node);

    bool MoveUp(NodeId node);
    bool MoveDown(NodeId node);
    bool MoveToParent(NodeId node);
    bool MoveToChild(NodeId node);
    bool Move(NodeId node, NodeId target, MoveRelation relation);

    // Raises std::out_of_range for a node that does not exist.
    void SetText(NodeId node, std::string text);

  private:
    static void CheckText(std::string_view text);
    // Where Move would put `node`, or nothing when the tree refuses the move.
    std::optional<NodeMove> PlanMove(NodeId node, NodeId target, MoveRelation relation) const;

    PageTree& tree_;
    PageTreeObserver* observer_;
};

}  // namespace velko
