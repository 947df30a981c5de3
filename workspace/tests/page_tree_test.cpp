/*
 * Checks the project tree: reading indented text into nodes, writing it back, walking it and
 * changing it, and the rules that turn a node's text into an extension and a file path. Most tests
 * parse a small text, look up node ids with Find, make a change and compare the outline or the
 * written text with what is expected. LinkFault adds a check of the links against each other,
 * which the written text alone cannot give. kNoNode stands for the top level where a parent is
 * meant, and for "none" as a result.
 */
#include "page_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "file_io.h"
#include "temp_dir.h"
#include "velko_error.h"

namespace velko {
namespace {

// The tree as "level:text" lines in tree order, checked through Level() and Next().
std::vector<std::string> Outline(const PageTree& tree) {
    std::vector<std::string> out;
    for (NodeId n = tree.First(); n != kNoNode; n = tree.Next(n))
        out.push_back(std::to_string(tree.Level(n)) + ":" + tree.Text(n));
    return out;
}

// Goes through the tree in tree order and returns the first node with exactly this text, so of two
// nodes named "new.source" the earlier one is found. Gives kNoNode when there is none.
NodeId Find(const PageTree& tree, std::string_view text) {
    for (NodeId n = tree.First(); n != kNoNode; n = tree.Next(n))
        if (tree.Text(n) == text) return n;
    return kNoNode;
}

// Walks the tree through its links and returns the first inconsistency, "" when there is none:
// every parent's first and last child, the previous link matching the next link, each child's
// parent link, every live node reached exactly once, and Previous() retracing Next().
std::string LinkFault(const PageTree& tree) {
    // kNoNode has no text of its own, so it gets a label for the messages.
    auto name = [&](NodeId n) { return n == kNoNode ? std::string("<top>") : tree.Text(n); };
    // Parents whose children are still to be checked. Starting with kNoNode puts the top-level
    // nodes through the same checks as any other list of siblings. A stack instead of recursion
    // keeps deep trees from using up the call stack.
    std::vector<NodeId> parents{kNoNode};
    std::set<NodeId> seen;
    while (!parents.empty()) {
        const NodeId parent = parents.back();
        parents.pop_back();
        NodeId previous = kNoNode;
        for (NodeId c = tree.FirstChild(parent); c != kNoNode; c = tree.NextSibling(c)) {
            if (!tree.IsValid(c)) return "a deleted node is linked under " + name(parent);
            // insert() reports false for an id already met. This also ends the walk when sibling
            // links run in a circle, which would otherwise loop forever.
            if (!seen.insert(c).second) return name(c) + " is reached twice";
            if (tree.Parent(c) != parent) return name(c) + ": its parent is not " + name(parent);
            if (tree.PreviousSibling(c) != previous)
                return name(c) + ": its previous sibling is not " + name(previous);
            previous = c;
            parents.push_back(c);
        }
        // Here `previous` is the last child the loop reached, or kNoNode for a parent without
        // children, and the stored last child has to agree with it.
        if (tree.LastChild(parent) != previous)
            return name(parent) + ": last child " + name(tree.LastChild(parent)) +
                   ", last of the siblings " + name(previous);
    }
    // The walk met no node twice, so a different number means live nodes that no parent links to,
    // or a wrong count.
    if (seen.size() != tree.Count())
        return "reached " + std::to_string(seen.size()) + " of " + std::to_string(tree.Count());
    std::vector<NodeId> backwards;
    // The size limit ends the loop if Previous() runs in a circle. The list can then be one longer
    // than the count, which is enough to make the comparison below fail.
    for (NodeId n = tree.Last(); n != kNoNode && backwards.size() <= tree.Count();
         n = tree.Previous(n))
        backwards.push_back(n);
    std::reverse(backwards.begin(), backwards.end());
    if (backwards != tree.InTreeOrder()) return "Previous() does not retrace Next()";
    return "";
}

TEST(PageTree, ParsesIndentationLineEndsAndPlacement) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> outline;
    };
    // Each leading tab or blank counts as one level, so a blank and a tab together give level 2.
    // An indented first line still lands on level 0, and the next line with the same single tab
    // becomes its child. An empty line is a node with empty text and can have children, as "b"
    // shows.
    const Case cases[] = {
        {"tabs", "a\n\tb\n\t\tc\n\td\ne\n", {"0:a", "1:b", "2:c", "1:d", "0:e"}},
        {"spaces count one level each", "a\r\n b\r\n  c\r\n d\r\n", {"0:a", "1:b", "2:c", "1:d"}},
        {"cr only", "a\r\tb\rc", {"0:a", "1:b", "0:c"}},
        {"mixed tab and space", "a\n\tb\n \tc\n d\n", {"0:a", "1:b", "2:c", "1:d"}},
        {"up several levels", "a\n\tb\n\t\tc\n\t\t\td\ne\n", {"0:a", "1:b", "2:c", "3:d", "0:e"}},
        {"indented first line is top level", "\tfirst\n\tsecond\n", {"0:first", "1:second"}},
        {"empty line is a top-level node", "a\n\n\tb\n", {"0:a", "0:", "1:b"}},
        {"trailing spaces stay in the text", "a  \n\tb \n", {"0:a  ", "1:b "}},
        {"empty file", "", {}},
        {"bytes pass", "\xC3\xA4\xFF.source\n", {"0:\xC3\xA4\xFF.source"}},
    };
    for (const Case& c : cases) {
        PageTree tree;
        // An empty result from Parse means the whole text was read.
        EXPECT_FALSE(tree.Parse(c.text).has_value()) << c.name;
        EXPECT_EQ(Outline(tree), c.outline) << c.name;
    }
}

TEST(PageTree, TooDeepLineStopsWithLevelAndTextAndKeepsWhatWasRead) {
    struct Case {
        const char* name;
        std::string text;
        // Counted from 1: "x y" stands on the third line of its text.
        std::size_t line;
        // The level the indentation asks for, here 3 for three tabs, although the line before it
        // is on level 1.
        int level;
        std::string nodeText;
        // The nodes from before the faulty line stay in the tree; "later", which follows it, is
        // not read.
        std::vector<std::string> kept;
    };
    // In the second case the first line is put on level 0 in spite of its two blanks. The second
    // line, with the same two blanks, then asks for level 2, which is two deeper, and is refused.
    const Case cases[] = {
        {"two levels deeper", "a\n\tb\n\t\t\tx y\nlater\n", 3, 3, "x y", {"0:a", "1:b"}},
        {"indented first line then the same indentation",
         "  first\n  second\n",
         2,
         2,
         "second",
         {"0:first"}},
    };
    for (const Case& c : cases) {
        PageTree tree;
        const auto error = tree.Parse(c.text);
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(error->lineNumber, c.line) << c.name;
        EXPECT_EQ(error->level, c.level) << c.name;
        EXPECT_EQ(error->text, c.nodeText) << c.name;
        EXPECT_EQ(Outline(tree), c.kept) << c.name;
    }
    PageTree tree;
    EXPECT_EQ(
        tree.Parse("a\n\t\tb\n")->Message(),
        "project.velko line 2: level 2 is more than one level deeper than the line before: b");
}

TEST(PageTree, WritesTabsAndTheChosenLineEnd) {
    PageTree tree;
    tree.Parse("preferences.list\nindex.html\n");
    EXPECT_EQ(tree.Write(), "preferences.list\r\nindex.html\r\n");
    // CRLF is the default: 16 + 10 characters and two line ends of 2 bytes make 30. With LF it is
    // 28.
    EXPECT_EQ(tree.Write().size(), 30u);
    EXPECT_EQ(tree.Write("\n").size(), 28u);

    const std::string spaced = "a\r\n b\r\n  c\r\n\r\nd";
    // Parse replaces what the tree held before. Blanks used as indentation come out as tabs, the
    // empty line survives as a node, and the last line gains the line end it did not have.
    tree.Parse(spaced);
    EXPECT_EQ(tree.Write(), "a\r\n\tb\r\n\t\tc\r\n\r\nd\r\n");
    // What Write gives has to be readable again and has to come out the same the second time.
    PageTree again;
    EXPECT_FALSE(again.Parse(tree.Write()).has_value());
    EXPECT_EQ(again.Write(), tree.Write());
    EXPECT_EQ(PageTree().Write(), "");
}

TEST(PageTree, ProjectFileOnDisk) {
    TempDir dir;
    PageTree tree;
    // A missing project file raises an exception, while a file that was read gives an optional to
    // check, as Parse does.
    EXPECT_THROW(LoadProjectTree(dir.Path(), tree), VelkoError);
    WriteFileAtomic(dir / "project.velko", "a\n\tb\n");
    EXPECT_FALSE(LoadProjectTree(dir.Path(), tree).has_value());
    tree.AppendChild(kNoNode, "c");
    SaveProjectTree(dir.Path(), tree);
    // Saving writes CRLF, although the file that was loaded had LF.
    EXPECT_EQ(ReadFile(dir / "project.velko"), "a\r\n\tb\r\nc\r\n");
}

TEST(PageTree, NavigationInTreeOrderAndAmongSiblings) {
    PageTree tree;
    tree.Parse("a\n\tb\n\t\tc\n\td\ne\n");
    const NodeId a = Find(tree, "a"), b = Find(tree, "b"), c = Find(tree, "c"), d = Find(tree, "d"),
                 e = Find(tree, "e");
    EXPECT_EQ(tree.InTreeOrder(), (std::vector<NodeId>{a, b, c, d, e}));
    // "c" has no child and no next sibling, so the way leads up to "b" and on to its sibling "d".
    // From "d" it leads up to "a" and on to "e", and from "e" there is nowhere left to go.
    EXPECT_EQ(tree.Next(c), d);
    EXPECT_EQ(tree.Next(d), e);
    EXPECT_EQ(tree.Next(e), kNoNode);
    // The node before "d" is not its sibling "b" but the last node inside the subtree of "b".
    EXPECT_EQ(tree.Previous(d), c);
    EXPECT_EQ(tree.Previous(e), d);
    EXPECT_EQ(tree.Previous(b), a);
    EXPECT_EQ(tree.Previous(a), kNoNode);
    EXPECT_EQ(tree.Last(), e);
    EXPECT_EQ(tree.Parent(c), b);
    EXPECT_EQ(tree.Parent(a), kNoNode);
    EXPECT_EQ(tree.NextSibling(b), d);
    EXPECT_EQ(tree.PreviousSibling(d), b);
    EXPECT_EQ(tree.NextSibling(d), kNoNode);
    EXPECT_EQ(tree.Children(a), (std::vector<NodeId>{b, d}));
    EXPECT_EQ(tree.Children(kNoNode), (std::vector<NodeId>{a, e}));
    // Positions count from 0, so "d" as the second child of "a" has index 1. Asking for a position
    // past the last child gives kNoNode.
    EXPECT_EQ(tree.IndexInParent(d), 1);
    EXPECT_EQ(tree.ChildAt(a, 1), d);
    EXPECT_EQ(tree.ChildAt(a, 2), kNoNode);
    EXPECT_EQ(tree.Level(c), 2);
}

TEST(PageTree, InsertAndDeleteWithSubtree) {
    PageTree tree;
    tree.Parse("a\n\tb\n\t\tc\n\td\ne\n");
    // The new node becomes the last sibling on that level and does not go directly behind the
    // given node: "new.source" lands behind "d", not behind "b". With kNoNode it goes to the end
    // of the top level.
    tree.InsertAtLevelOf(Find(tree, "b"), "new.source");
    tree.InsertAtLevelOf(kNoNode, "top.div");
    tree.InsertAtLevelOf(Find(tree, "e"), "new.source");  // duplicates are allowed
    EXPECT_EQ(Outline(tree), (std::vector<std::string>{"0:a", "1:b", "2:c", "1:d", "1:new.source",
                                                       "0:e", "0:top.div", "0:new.source"}));
    const NodeId b = Find(tree, "b"), c = Find(tree, "c"), d = Find(tree, "d");
    // Deleting "b" takes its child "c" along, so eight nodes become six and both ids turn invalid.
    tree.Delete(b);
    EXPECT_FALSE(tree.IsValid(b));
    EXPECT_FALSE(tree.IsValid(c));
    EXPECT_EQ(tree.Count(), 6u);
    EXPECT_EQ(tree.Text(d), "d");  // other ids stay valid
    EXPECT_EQ(tree.Write("\n"), "a\n\td\n\tnew.source\ne\ntop.div\nnew.source\n");
    const NodeId fresh = tree.AppendChild(d, "x");
    EXPECT_NE(fresh, b);  // a deleted id is not given out again
    EXPECT_NE(fresh, c);
}

// Every kind of change gives the tree a stamp no tree had before; a copy keeps its original's
// stamp until one of them changes. (A kept copy is known to match by its stamp alone.)
TEST(PageTree, EveryChangeGivesANewContentStamp) {
    PageTree tree;
    tree.Parse("a\n\tb\nc\nd\n");
    // The order matters, since each change works on the result of the one before: "e" has to be
    // appended before Delete looks for it, and "d" can become a child of "a2" because MoveUp has
    // put it directly behind that node.
    const struct {
        const char* what;
        std::function<void(PageTree&)> change;
    } changes[] = {
        {"SetText", [](PageTree& t) { t.SetText(Find(t, "a"), "a2"); }},
        {"AppendChild", [](PageTree& t) { t.AppendChild(kNoNode, "e"); }},
        {"InsertAtLevelOf", [](PageTree& t) { t.InsertAtLevelOf(Find(t, "b"), "f"); }},
        {"Delete", [](PageTree& t) { t.Delete(Find(t, "e")); }},
        {"MoveUp", [](PageTree& t) { EXPECT_TRUE(t.MoveUp(Find(t, "d"))); }},
        {"MoveDown", [](PageTree& t) { EXPECT_TRUE(t.MoveDown(Find(t, "b"))); }},
        {"MoveToChild", [](PageTree& t) { EXPECT_TRUE(t.MoveToChild(Find(t, "d"))); }},
        {"MoveToParent", [](PageTree& t) { EXPECT_TRUE(t.MoveToParent(Find(t, "d"))); }},
        {"Move",
         [](PageTree& t) {
             EXPECT_TRUE(t.Move(Find(t, "c"), Find(t, "d"), MoveRelation::AsChild));
         }},
        {"Parse", [](PageTree& t) { t.Parse("x\n"); }},
        {"Clear", [](PageTree& t) { t.Clear(); }},
    };
    // Holds the stamps met so far and not just the latest, so a return to any earlier stamp is
    // noticed too.
    std::set<std::uint64_t> seen = {tree.ContentStamp()};
    for (const auto& c : changes) {
        // Changing a copy leaves the state before the change in `tree` for comparison.
        PageTree copy = tree;
        EXPECT_EQ(copy.ContentStamp(), tree.ContentStamp()) << c.what;
        c.change(copy);
        // Makes sure the change really did something; a move that left the tree as it was would
        // say nothing about the stamp.
        EXPECT_NE(copy.Write(), tree.Write()) << c.what;
        EXPECT_TRUE(seen.insert(copy.ContentStamp()).second) << c.what;
        // Carries the change over, so the next one starts from it.
        tree = copy;
    }
}

TEST(PageTree, TheFourMovesAndTheirConditions) {
    const std::string start = "a\n\tb\n\t\tb1\n\tc\n\td\ne\n";
    struct Case {
        const char* name;
        const char* node;
        // The four moves share one signature, so a member pointer lets a single loop run them.
        bool (PageTree::*move)(NodeId);
        bool moved;
        std::string result;
    };
    // MoveToParent puts the node directly before its old parent: "c" comes to stand before "a".
    // MoveToChild makes it the last child of its previous sibling: "c" goes below "b", behind
    // "b1". That is why a top-level node cannot go to the parent and a first child cannot become a
    // child. A refused move returns false and leaves the text as it was.
    const Case cases[] = {
        {"up", "c", &PageTree::MoveUp, true, "a\n\tc\n\tb\n\t\tb1\n\td\ne\n"},
        {"up on a first child", "b", &PageTree::MoveUp, false, start},
        {"down takes the subtree", "b", &PageTree::MoveDown, true, "a\n\tc\n\tb\n\t\tb1\n\td\ne\n"},
        {"down on a last child", "d", &PageTree::MoveDown, false, start},
        {"to parent", "c", &PageTree::MoveToParent, true, "c\na\n\tb\n\t\tb1\n\td\ne\n"},
        {"to parent on top level", "e", &PageTree::MoveToParent, false, start},
        {"to child", "c", &PageTree::MoveToChild, true, "a\n\tb\n\t\tb1\n\t\tc\n\td\ne\n"},
        {"to child of top level", "e", &PageTree::MoveToChild, true,
         "a\n\tb\n\t\tb1\n\tc\n\td\n\te\n"},
        {"to child without previous sibling", "b", &PageTree::MoveToChild, false, start},
    };
    for (const Case& c : cases) {
        PageTree tree;
        tree.Parse(start);
        EXPECT_EQ((tree.*c.move)(Find(tree, c.node)), c.moved) << c.name;
        EXPECT_EQ(tree.Write("\n"), c.result) << c.name;
    }
    // A node or target that does not exist moves nothing.
    PageTree tree;
    tree.Parse(start);
    const NodeId b = Find(tree, "b");
    // Tries a missing target, then a missing node, then kNoNode as the node to move. 99 is an id
    // that this tree of six nodes does not have.
    for (const auto& [node, target] : {std::pair{b, NodeId(99)}, {NodeId(99), b}, {kNoNode, b}}) {
        EXPECT_FALSE(tree.Move(node, target, MoveRelation::Behind));
        EXPECT_EQ(tree.Write("\n"), start);
    }
}

TEST(PageTree, MoveRelativeToATargetIsRefusedIntoItsOwnSubtree) {
    const std::string start = "a\n\tb\n\t\tb1\nc\n";
    struct Case {
        const char* name;
        const char* node;
        const char* target;
        MoveRelation relation;
        bool moved;
        std::string result;
    };
    // Before and Behind make the node a sibling of the target, so "c" placed before "b1" moves
    // from level 0 to level 2. In "behind first top-level" the node already stands there, and the
    // move still counts as done. A node is refused a place inside its own subtree, because it
    // would then hang below itself and be cut off from the rest.
    const Case cases[] = {
        {"as child", "c", "b", MoveRelation::AsChild, true, "a\n\tb\n\t\tb1\n\t\tc\n"},
        {"before", "c", "b1", MoveRelation::Before, true, "a\n\tb\n\t\tc\n\t\tb1\n"},
        {"behind", "b", "c", MoveRelation::Behind, true, "a\nc\nb\n\tb1\n"},
        {"behind first top-level", "c", "a", MoveRelation::Behind, true, "a\n\tb\n\t\tb1\nc\n"},
        {"onto itself", "b", "b", MoveRelation::AsChild, false, start},
        {"into its child", "a", "b1", MoveRelation::AsChild, false, start},
        {"before its descendant", "a", "b", MoveRelation::Before, false, start},
    };
    for (const Case& c : cases) {
        PageTree tree;
        tree.Parse(start);
        EXPECT_EQ(tree.Move(Find(tree, c.node), Find(tree, c.target), c.relation), c.moved)
            << c.name;
        EXPECT_EQ(tree.Write("\n"), c.result) << c.name;
    }
}

// After every kind of move the links must stay whole, and later inserts must land where the
// moved node, its new parent and its old parent now are: "+s" is inserted at the moved node's
// level, "+c" appended to the moved node, "+o" appended to its old parent. A stale first or
// last child link shows up there even when the written tree looks right.
TEST(PageTree, MovesKeepEveryLinkSoLaterInsertsLandInPlace) {
    const std::string start = "a\n\tb\n\t\tb1\n\tc\n\td\ne\n\te1\nf\n";
    enum class Op { Up, Down, ToParent, ToChild, AsChild, Before, Behind };
    struct Case {
        const char* name;
        Op op;
        const char* node;
        const char* target;  // Move() only
        bool moved;
        // The inserts are part of the expected text, so a wrong link shows as a misplaced "+s",
        // "+c" or "+o".
        std::string result;  // after the move and the three inserts
    };
    // Take "to child of a childless sibling": "d" goes below "c" to level 2, "+c" below "d" to
    // level 3, "+s" behind "d" as the new last child of "c", and "+o" to the end of the children
    // of "a", the old parent. When the old parent is the top level, "+o" ends up as the last
    // top-level node.
    const Case cases[] = {
        {"up, middle child", Op::Up, "c", nullptr, true,
         "a\n\tc\n\t\t+c\n\tb\n\t\tb1\n\td\n\t+s\n\t+o\ne\n\te1\nf\n"},
        {"up, last child", Op::Up, "d", nullptr, true,
         "a\n\tb\n\t\tb1\n\td\n\t\t+c\n\tc\n\t+s\n\t+o\ne\n\te1\nf\n"},
        {"up, last top-level node", Op::Up, "f", nullptr, true,
         "a\n\tb\n\t\tb1\n\tc\n\td\nf\n\t+c\ne\n\te1\n+s\n+o\n"},
        {"down, first child", Op::Down, "b", nullptr, true,
         "a\n\tc\n\tb\n\t\tb1\n\t\t+c\n\td\n\t+s\n\t+o\ne\n\te1\nf\n"},
        {"down, becomes the last child", Op::Down, "c", nullptr, true,
         "a\n\tb\n\t\tb1\n\td\n\tc\n\t\t+c\n\t+s\n\t+o\ne\n\te1\nf\n"},
        {"down, first top-level node", Op::Down, "a", nullptr, true,
         "e\n\te1\na\n\tb\n\t\tb1\n\tc\n\td\n\t+c\nf\n+s\n+o\n"},
        {"to parent, only child", Op::ToParent, "e1", nullptr, true,
         "a\n\tb\n\t\tb1\n\tc\n\td\ne1\n\t+c\ne\n\t+o\nf\n+s\n"},
        {"to parent, last child", Op::ToParent, "d", nullptr, true,
         "d\n\t+c\na\n\tb\n\t\tb1\n\tc\n\t+o\ne\n\te1\nf\n+s\n"},
        {"to parent from the second level", Op::ToParent, "b1", nullptr, true,
         "a\n\tb1\n\t\t+c\n\tb\n\t\t+o\n\tc\n\td\n\t+s\ne\n\te1\nf\n"},
        {"to child of a childless sibling", Op::ToChild, "d", nullptr, true,
         "a\n\tb\n\t\tb1\n\tc\n\t\td\n\t\t\t+c\n\t\t+s\n\t+o\ne\n\te1\nf\n"},
        {"to child behind existing children", Op::ToChild, "c", nullptr, true,
         "a\n\tb\n\t\tb1\n\t\tc\n\t\t\t+c\n\t\t+s\n\td\n\t+o\ne\n\te1\nf\n"},
        {"to child, last top-level node", Op::ToChild, "f", nullptr, true,
         "a\n\tb\n\t\tb1\n\tc\n\td\ne\n\te1\n\tf\n\t\t+c\n\t+s\n+o\n"},
        {"as child of a leaf in another branch", Op::AsChild, "d", "e1", true,
         "a\n\tb\n\t\tb1\n\tc\n\t+o\ne\n\te1\n\t\td\n\t\t\t+c\n\t\t+s\nf\n"},
        {"as child, the first top-level node", Op::AsChild, "a", "f", true,
         "e\n\te1\nf\n\ta\n\t\tb\n\t\t\tb1\n\t\tc\n\t\td\n\t\t+c\n\t+s\n+o\n"},
        {"as child of its own parent", Op::AsChild, "b", "a", true,
         "a\n\tc\n\td\n\tb\n\t\tb1\n\t\t+c\n\t+s\n\t+o\ne\n\te1\nf\n"},
        {"before a first child", Op::Before, "f", "b", true,
         "a\n\tf\n\t\t+c\n\tb\n\t\tb1\n\tc\n\td\n\t+s\ne\n\te1\n+o\n"},
        {"before the first top-level node", Op::Before, "e1", "a", true,
         "e1\n\t+c\na\n\tb\n\t\tb1\n\tc\n\td\ne\n\t+o\nf\n+s\n"},
        {"before its own next sibling", Op::Before, "b", "c", true,
         "a\n\tb\n\t\tb1\n\t\t+c\n\tc\n\td\n\t+s\n\t+o\ne\n\te1\nf\n"},
        {"behind a last child", Op::Behind, "b1", "d", true,
         "a\n\tb\n\t\t+o\n\tc\n\td\n\tb1\n\t\t+c\n\t+s\ne\n\te1\nf\n"},
        {"behind the last top-level node", Op::Behind, "c", "f", true,
         "a\n\tb\n\t\tb1\n\td\n\t+o\ne\n\te1\nf\nc\n\t+c\n+s\n"},
        {"behind its own previous sibling", Op::Behind, "d", "c", true,
         "a\n\tb\n\t\tb1\n\tc\n\td\n\t\t+c\n\t+s\n\t+o\ne\n\te1\nf\n"},
        {"refused: behind its own descendant", Op::Behind, "a", "b1", false,
         "a\n\tb\n\t\tb1\n\tc\n\td\n\t+c\ne\n\te1\nf\n+s\n+o\n"},
    };
    for (const Case& c : cases) {
        PageTree tree;
        tree.Parse(start);
        // The old parent has to be read before the move, since the move changes it. The node's own
        // id stays the same throughout and is used again for the inserts and the deletion.
        const NodeId node = Find(tree, c.node), oldParent = tree.Parent(node);
        bool moved = false;
        switch (c.op) {
            case Op::Up:
                moved = tree.MoveUp(node);
                break;
            case Op::Down:
                moved = tree.MoveDown(node);
                break;
            case Op::ToParent:
                moved = tree.MoveToParent(node);
                break;
            case Op::ToChild:
                moved = tree.MoveToChild(node);
                break;
            case Op::AsChild:
                moved = tree.Move(node, Find(tree, c.target), MoveRelation::AsChild);
                break;
            case Op::Before:
                moved = tree.Move(node, Find(tree, c.target), MoveRelation::Before);
                break;
            case Op::Behind:
                moved = tree.Move(node, Find(tree, c.target), MoveRelation::Behind);
                break;
        }
        EXPECT_EQ(moved, c.moved) << c.name;
        // Runs for refused moves as well: they must leave the links whole too.
        EXPECT_EQ(LinkFault(tree), "") << c.name << " after the move";
        // "+s" has to come before "+o". When the node keeps its parent, both go to the end of the
        // same list of siblings, and the expected texts have them in this order.
        tree.InsertAtLevelOf(node, "+s");
        tree.AppendChild(node, "+c");
        tree.AppendChild(oldParent, "+o");
        EXPECT_EQ(LinkFault(tree), "") << c.name << " after the inserts";
        EXPECT_EQ(tree.Write("\n"), c.result) << c.name;
        // Removes the node from its new place together with its "+c" child. The neighbours and the
        // parent have to be linked up again, also where the node was a first child.
        tree.Delete(node);
        EXPECT_EQ(LinkFault(tree), "") << c.name << " after deleting the moved node";
    }
}

TEST(PageTree, TenThousandLevelsDeepNeedNoRecursion) {
    constexpr int kDepth = 10000;
    std::string text;
    // Line i gets i tabs, so each node is the only child of the one before it, in a single chain
    // from level 0 to level 9999. The text comes to about 50 million bytes, nearly all of them
    // tabs.
    for (int i = 0; i < kDepth; ++i) text += std::string(std::size_t(i), '\t') + "n\n";
    PageTree tree;
    ASSERT_FALSE(tree.Parse(text).has_value());
    EXPECT_EQ(tree.Count(), std::size_t(kDepth));
    EXPECT_EQ(tree.Level(tree.Last()), kDepth - 1);
    EXPECT_EQ(tree.Write("\n"), text);
    EXPECT_EQ(tree.Previous(tree.First()), kNoNode);
    EXPECT_EQ(tree.InTreeOrder().size(), std::size_t(kDepth));
    PageTree copy = tree;
    // Deleting the top node has to take the 9999 nodes below it along. It is done on a copy,
    // because the chain is needed once more.
    copy.Delete(copy.First());
    EXPECT_TRUE(copy.Empty());
    EXPECT_TRUE(tree.MoveToParent(tree.Last()));
    // The deepest node moved from level 9999 to directly before its old parent on level 9998. The
    // old parent is now the last node, so the last level is 9998.
    EXPECT_EQ(tree.Level(tree.Last()), kDepth - 2);
}

// A text NodeTextProblem accepts reads back from project.velko unchanged at every level; the
// refused ones that matter would not (the line splits, or a blank becomes a level).
TEST(PageTree, NodeTextsThatAreAcceptedReadBackUnchanged) {
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {"page.source", true},       {"docs/a b.source", true},     {"trailing .source ", true},
        {"Grüße.source", true},      {"", true},                    {" page2.source", false},
        {"\tpage.source", false},    {"page\t.source", false},      {"a\nb.source", false},
        {"a.source\r", false},       {"a\x01.source", false},       {"a\x7F.source", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // NodeTextProblem answers with an empty text when it has no objection.
        EXPECT_EQ(NodeTextProblem(c.text).empty(), c.accepted);
        PageTree tree;
        const NodeId top = tree.AppendChild(kNoNode, "index.source");
        // The inner call returns the new node's id, which the outer one uses as parent, so the
        // text stands on levels 1 and 2. The next line adds it on level 0 as well.
        tree.AppendChild(tree.AppendChild(top, c.text), c.text);
        tree.AppendChild(kNoNode, c.text);
        PageTree read;
        // Both halves are needed: Parse must report no error and the outlines must agree. With "
        // page2.source" the level 1 line is written as a tab and a blank, is read as level 2 right
        // below level 0, and makes Parse stop.
        const bool same = !read.Parse(tree.Write()) && Outline(read) == Outline(tree);
        if (c.accepted) {
            EXPECT_TRUE(same);
        }
        // Picks out the texts that split their line or start with a blank or tab, which must fail
        // to read back. The other refused ones, with a tab further in or a control byte, are held
        // to nothing here beyond being refused.
        const bool breaksTheFile = c.text.find_first_of("\r\n") != std::string::npos ||
                                   c.text.find_first_of("\t ") == 0;
        if (breaksTheFile) {
            EXPECT_FALSE(same);
        }
    }
}

TEST(PageFilePath, ExtensionRuleAndRepositoryNames) {
    struct Case {
        std::string node, extension, path;
    };
    // A node goes to the repository directory when its extension is exactly ".repo" in lower case,
    // and keeps its subdirectory there. The name ".repo" alone has no extension, since its only
    // dot comes first, and so it stays in the project. An absolute path gets nothing put before
    // it.
    const Case cases[] = {
        {"index.source", ".source", "proj/index.source"},
        {"site.repo", ".repo", "/cfg/repository/site.repo"},
        {"sub/x.repo", ".repo", "/cfg/repository/sub/x.repo"},
        {".repo", "", "proj/.repo"},
        {"..repo", ".repo", "/cfg/repository/..repo"},
        {"dir.repo/file", "", "proj/dir.repo/file"},
        {"a.repo.bak", ".bak", "proj/a.repo.bak"},
        {"x.REPO", ".REPO", "proj/x.REPO"},
        {"noext", "", "proj/noext"},
        {"variables.list", ".list", "proj/variables.list"},
        {"/abs/page.source", ".source", "/abs/page.source"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExtension(c.node), c.extension) << c.node;
        EXPECT_EQ(PageFilePath(c.node, "/cfg/repository/", "proj"), c.path) << c.node;
    }
    // Without a project directory the node's text is the path as it stands.
    EXPECT_EQ(PageFilePath("index.source", "/r/"), "index.source");
}

// The one extension rule for odd names: the part from the last "." of the last path component,
// none when that component starts with its only "."; nothing is decoded or normalised.
TEST(FileExtension, OddNames) {
    // In ".." the last dot is not the only one, so the extension is "."; in "." it is, so there is
    // none. A name ending in a slash has an empty last component and no extension. "%2F" is not
    // taken for a slash: "a.b%2Fc" is one component, and its extension runs from the dot to the
    // end.
    const struct {
        std::string_view name, extension;
    } cases[] = {
        {".htaccess", ""},
        {"conf/.env", ""},
        {".a.b", ".b"},
        {"a.", "."},
        {"a.b.", "."},
        {".", ""},
        {"..", "."},
        {"../x", ""},
        {"x/..", "."},
        {"./", ""},
        {"./a.source", ".source"},
        {"a//b", ""},
        {"a//b.css", ".css"},
        {"a.d//b", ""},
        {"a%2Fb.js", ".js"},
        {"a.b%2Fc", ".b%2Fc"},
        {"", ""},
        {"/", ""},
        {"dir.x/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileExtension(c.name), c.extension) << c.name;
}

}  // namespace
}  // namespace velko
