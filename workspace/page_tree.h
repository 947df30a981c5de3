#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paths.h"

namespace velko {

// Identifies a node of a PageTree. Ids are stable for the life of the node: moves, inserts and
// deletes of other nodes never change them, and a deleted node's id is not given out again
// until Clear() or a new Parse(). A Qt model adapter can use them as internal ids.
using NodeId = std::int32_t;
inline constexpr NodeId kNoNode = -1;

// Where Move() puts a node relative to its target.
enum class MoveRelation { AsChild, Before, Behind };

// A line of project.velko more than one level deeper than the line before.
struct TreeParseError {
    std::size_t lineNumber = 0;  // 1-based line of the file
    int level = 0;               // the line's level (its count of leading TAB/SPACE)
    std::string text;            // the node text of the line
    // "project.velko line 4: level 3 is more than one level deeper than the line before: x"
    std::string Message(std::string_view fileName = "project.velko") const;
};

// The page tree of a project: ordered top-level nodes, each with ordered children. Every walk
// is iterative, so any depth of nesting is safe.
class PageTree {
  public:
    PageTree() = default;

    void Clear();
    bool Empty() const { return count_ == 0; }
    std::size_t Count() const { return count_; }
    // Changes with every change of the tree to a number no tree had before, so two trees with
    // the same stamp hold the same nodes with the same ids (a copy keeps its original's stamp
    // until either changes): a caller that kept a tree sees in O(1) whether it still matches.
    std::uint64_t ContentStamp() const { return stamp_; }
    bool IsValid(NodeId node) const;

    const std::string& Text(NodeId node) const;
    void SetText(NodeId node, std::string text);

    // Structure. kNoNode stands for the invisible root above the top level, so
    // FirstChild(kNoNode) is the first top-level node and Parent() of a top-level node is
    // kNoNode.
    NodeId First() const { return FirstChild(kNoNode); }  // first node in tree order
    NodeId Parent(NodeId node) const;
    NodeId FirstChild(NodeId node) const;
    NodeId LastChild(NodeId node) const;
    NodeId NextSibling(NodeId node) const;
    NodeId PreviousSibling(NodeId node) const;
    std::vector<NodeId> Children(NodeId node) const;
    std::size_t ChildCount(NodeId node) const;
    // Position among its siblings (0-based) and the reverse lookup; for row-based views.
    int IndexInParent(NodeId node) const;
    NodeId ChildAt(NodeId parent, int index) const;
    // 0 for a top-level node.
    int Level(NodeId node) const;
    bool HasChildren(NodeId node) const { return FirstChild(node) != kNoNode; }
    // True when `ancestor` is `node` itself or lies above it.
    bool IsInSubtree(NodeId node, NodeId ancestor) const;

    // Tree order: depth first, a node before its children.
    NodeId Next(NodeId node) const;
    NodeId Previous(NodeId node) const;
    NodeId Last() const;  // last node in tree order
    std::vector<NodeId> InTreeOrder() const;

    // Adds a node as last child of `parent` (kNoNode: last top-level node).
    NodeId AppendChild(NodeId parent, std::string text);
    // The insert command: a node as the last node of `node`'s level (last child of its parent);
    // kNoNode adds it at the end of the top level.
    NodeId InsertAtLevelOf(NodeId node, std::string text);
    // Removes `node` with every node below it.
    void Delete(NodeId node);

    // The four move commands; each returns false and changes nothing when its condition fails.
    bool MoveUp(NodeId node);        // before its previous sibling
    bool MoveDown(NodeId node);      // behind its next sibling
    bool MoveToParent(NodeId node);  // leaves its parent, placed directly before it
    bool MoveToChild(NodeId node);   // becomes the last child of its previous sibling
    // Moves `node` with its subtree relative to `target`: as its last child, directly before
    // it or directly behind it. Refused (false, nothing moves) when `target` lies in `node`'s
    // own subtree, including `node` itself.
    bool Move(NodeId node, NodeId target, MoveRelation relation);

    // Reads project.velko text: lines split at CR LF, LF or CR; every leading TAB or SPACE is
    // one level; the first line is top level whatever its indentation; an empty line is a
    // top-level node with empty text. A line more than one level deeper than the node before
    // stops reading: the nodes read so far stay and the error is returned.
    std::optional<TreeParseError> Parse(std::string_view text);
    // One line per node in tree order: Level() TABs, the text and `lineEnd`. The tree's own save
    // uses CR LF; project creation LF.
    std::string Write(std::string_view lineEnd = "\r\n") const;

  private:
    struct Node {
        std::string text;
        NodeId parent = kNoNode;
        NodeId firstChild = kNoNode;
        NodeId lastChild = kNoNode;
        NodeId prev = kNoNode;
        NodeId next = kNoNode;
        bool alive = false;
    };
    // Gives the tree a new stamp; every change goes through one of the functions that call it.
    void Touch();
    NodeId NewNode(std::string text);
    void Unlink(NodeId node);
    void LinkAsLastChild(NodeId node, NodeId parent);
    void LinkBefore(NodeId node, NodeId target);
    void LinkBehind(NodeId node, NodeId target);

    std::vector<Node> nodes_;
    NodeId firstTop_ = kNoNode;
    NodeId lastTop_ = kNoNode;
    std::size_t count_ = 0;
    std::uint64_t stamp_ = 0;  // every empty new tree is alike
};

// Why `text` cannot be given to a node, or empty when it can. A node text must read back from
// project.velko as it was written: a line break would split its line and a leading TAB or blank
// would count as a level. Other control characters (a TAB inside, DEL) read back, but no file name
// a user means holds them, so they are refused as well. An empty text is left to the caller.
std::string NodeTextProblem(std::string_view text);

// The file name of project.velko in `projectDir` (empty = the working directory).
std::string ProjectFilePath(const std::string& projectDir);

// Loads project.velko from `projectDir` into `tree` (replacing its nodes). Raises VelkoError
// when the file cannot be read; a too-deep line is returned as the error, the nodes before it
// kept in `tree`.
std::optional<TreeParseError> LoadProjectTree(const std::string& projectDir, PageTree& tree);
// The tree's own save: CR LF after every line, written atomically. Raises VelkoError.
void SaveProjectTree(const std::string& projectDir, const PageTree& tree);


// Whether a node text names a file of the repository directory: its extension is ".repo".
bool IsRepositoryName(std::string_view nodeText);

// The file of a node text: `repoDir` + text for a ".repo" name, else the text relative to
// `projectDir` (empty = the working directory, giving the text itself).
std::string PageFilePath(std::string_view nodeText, const std::string& repoDir,
                         const std::string& projectDir = "");

}  // namespace velko
