#include "page_tree.h"

#include <gtest/gtest.h>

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

NodeId Find(const PageTree& tree, std::string_view text) {
    for (NodeId n = tree.First(); n != kNoNode; n = tree.Next(n))
        if (tree.Text(n) == text) return n;
    return kNoNode;
}

TEST(PageTree, ParsesIndentationLineEndsAndPlacement) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> outline;
    };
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
        EXPECT_FALSE(tree.Parse(c.text).has_value()) << c.name;
        EXPECT_EQ(Outline(tree), c.outline) << c.name;
    }
}

TEST(PageTree, TooDeepLineStopsWithLevelAndTextAndKeepsWhatWasRead) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t line;
        int level;
        std::string nodeText;
        std::vector<std::string> kept;
    };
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
    EXPECT_EQ(tree.Write().size(), 30u);
    EXPECT_EQ(tree.Write("\n").size(), 28u);

    const std::string spaced = "a\r\n b\r\n  c\r\n\r\nd";
    tree.Parse(spaced);
    EXPECT_EQ(tree.Write(), "a\r\n\tb\r\n\t\tc\r\n\r\nd\r\n");
    PageTree again;
    EXPECT_FALSE(again.Parse(tree.Write()).has_value());
    EXPECT_EQ(again.Write(), tree.Write());
    EXPECT_EQ(PageTree().Write(), "");
}

TEST(PageTree, ProjectFileOnDisk) {
    TempDir dir;
    PageTree tree;
    EXPECT_THROW(LoadProjectTree(dir.Path(), tree), VelkoError);
    WriteFileAtomic(dir / "project.velko", "a\n\tb\n");
    EXPECT_FALSE(LoadProjectTree(dir.Path(), tree).has_value());
    tree.AppendChild(kNoNode, "c");
    SaveProjectTree(dir.Path(), tree);
    EXPECT_EQ(ReadFile(dir / "project.velko"), "a\r\n\tb\r\nc\r\n");
}

TEST(PageTree, NavigationInTreeOrderAndAmongSiblings) {
    PageTree tree;
    tree.Parse("a\n\tb\n\t\tc\n\td\ne\n");
    const NodeId a = Find(tree, "a"), b = Find(tree, "b"), c = Find(tree, "c"), d = Find(tree, "d"),
                 e = Find(tree, "e");
    EXPECT_EQ(tree.InTreeOrder(), (std::vector<NodeId>{a, b, c, d, e}));
    EXPECT_EQ(tree.Next(c), d);
    EXPECT_EQ(tree.Next(d), e);
    EXPECT_EQ(tree.Next(e), kNoNode);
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
    EXPECT_EQ(tree.IndexInParent(d), 1);
    EXPECT_EQ(tree.ChildAt(a, 1), d);
    EXPECT_EQ(tree.ChildAt(a, 2), kNoNode);
    EXPECT_EQ(tree.Level(c), 2);
}

TEST(PageTree, InsertAndDeleteWithSubtree) {
    PageTree tree;
    tree.Parse("a\n\tb\n\t\tc\n\td\ne\n");
    tree.InsertAtLevelOf(Find(tree, "b"), "new.source");
    tree.InsertAtLevelOf(kNoNode, "top.div");
    tree.InsertAtLevelOf(Find(tree, "e"), "new.source");  // duplicates are allowed
    EXPECT_EQ(Outline(tree), (std::vector<std::string>{"0:a", "1:b", "2:c", "1:d", "1:new.source",
                                                       "0:e", "0:top.div", "0:new.source"}));
    const NodeId b = Find(tree, "b"), c = Find(tree, "c"), d = Find(tree, "d");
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

TEST(PageTree, TheFourMovesAndTheirConditions) {
    const std::string start = "a\n\tb\n\t\tb1\n\tc\n\td\ne\n";
    struct Case {
        const char* name;
        const char* node;
        bool (PageTree::*move)(NodeId);
        bool moved;
        std::string result;
    };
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

TEST(PageTree, TenThousandLevelsDeepNeedNoRecursion) {
    constexpr int kDepth = 10000;
    std::string text;
    for (int i = 0; i < kDepth; ++i) text += std::string(std::size_t(i), '\t') + "n\n";
    PageTree tree;
    ASSERT_FALSE(tree.Parse(text).has_value());
    EXPECT_EQ(tree.Count(), std::size_t(kDepth));
    EXPECT_EQ(tree.Level(tree.Last()), kDepth - 1);
    EXPECT_EQ(tree.Write("\n"), text);
    EXPECT_EQ(tree.Previous(tree.First()), kNoNode);
    EXPECT_EQ(tree.InTreeOrder().size(), std::size_t(kDepth));
    PageTree copy = tree;
    copy.Delete(copy.First());
    EXPECT_TRUE(copy.Empty());
    EXPECT_TRUE(tree.MoveToParent(tree.Last()));
    EXPECT_EQ(tree.Level(tree.Last()), kDepth - 2);
}

TEST(PageFilePath, ExtensionRuleAndRepositoryNames) {
    struct Case {
        std::string node, extension, path;
    };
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExtension(c.node), c.extension) << c.node;
        EXPECT_EQ(PageFilePath(c.node, "/cfg/repository/", "proj"), c.path) << c.node;
    }
    EXPECT_EQ(PageFilePath("index.source", "/r/"), "index.source");
}

}  // namespace
}  // namespace velko
