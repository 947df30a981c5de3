/*
 * Checks the text that new project files and new page files start with. WriteNewProjectFile writes
 * one of two fixed project texts, while DefaultContentFor chooses a text by the node's name and
 * the settings in a context, or takes it from a replacement file in the repository directory. The
 * fixture fills the context before each test; a test changes its names or directory first and then
 * asks through Content or Lines.
 */
#include "default_contents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file_io.h"
#include "line_list.h"
#include "page_tree.h"
#include "run_unprivileged.h"
#include "temp_dir.h"
#include "velko_error.h"

namespace velko {
namespace {

TEST(NewProject, ProjectFileTexts) {
    // The constant has to stay in the form the tree writes: tabs for the levels and a line end
    // after the last line. Otherwise the comparison with Write below fails even though the text
    // parses.
    EXPECT_EQ(kCmsProjectText.size(), 186u);
    EXPECT_EQ(kSimpleProjectText, "preferences.list\nindex.html\n");
    PageTree tree;
    ASSERT_FALSE(tree.Parse(kCmsProjectText).has_value());
    EXPECT_EQ(tree.Count(), 13u);
    EXPECT_EQ(tree.Write("\n"), kCmsProjectText);
    EXPECT_EQ(tree.Children(kNoNode).size(), 3u);

    TempDir dir;
    WriteNewProjectFile(dir.Path(), false);
    // The simple text with LF line ends: 17 bytes for "preferences.list" and 11 for "index.html",
    // each with its line end.
    EXPECT_EQ(ReadFile(dir / "project.velko").size(), 28u);
    // Same directory as before, so the second call has to replace the file that is already there.
    WriteNewProjectFile(dir.Path(), true);
    EXPECT_EQ(ReadFile(dir / "project.velko"), kCmsProjectText);
}

class DefaultContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directories in the context end in a slash. The expected texts show names following
        // them directly, as in "site/" and "images" giving "site/images".
        context.repoDir = repo.Path() + "/";
        context.configDir = "/home/u/.config/Velko/";
        context.templateName = "velko.template";
        context.stylesheetName = "stylesheet.css";
        context.outputDir = "site/";
    }
    LineList Lines(std::string_view node) { return LineList::FromText(Content(node).text); }
    DefaultContent Content(std::string_view node) { return DefaultContentFor(node, context); }
    // Empty at the start of a test, so the built-in texts come back until a test writes a
    // replacement file into it.
    TempDir repo;
    DefaultContentContext context;
};

TEST_F(DefaultContentTest, BuiltInTextsOfEveryRow) {
    const LineList tmpl = Lines("velko.template");
    ASSERT_EQ(tmpl.size(), 26u);
    EXPECT_EQ(tmpl[8], "  <link rel=\"stylesheet\" type=\"text/css\" href=\"stylesheet.css\" />");
    EXPECT_EQ(tmpl[21], "<!-- content -->");

    const LineList css = Lines("stylesheet.css");
    ASSERT_EQ(css.size(), 20u);
    EXPECT_EQ(css[7], "");
    EXPECT_EQ(css[18], "");
    EXPECT_EQ(css[19], ".velko_error { background-color: red; }");

    EXPECT_EQ(Content("page1.source").text,
              "*pagename*=name of the page\n<!-- Insert variables before and sourcecode behind "
              "-->\n<!-- MarkDown -->\n\n#*pagename*\n\ntext\n");
    EXPECT_EQ(Content("head.div").text, "<h1>head.div</h1>\n");
    EXPECT_EQ(Content("clip.repo").text, "#You find this repo in /home/u/.config/Velko/\n");
    EXPECT_EQ(Content("variables.list").text,
              "#You find other variables in /home/u/.config/Velko/repository/variables.repo\n"
              "#no_repo_vars#=false\n*author*=NN\n*title*=title\n");
    EXPECT_EQ(Content("preferences.list").text,
              "template_name=velko.template\nstylesheet_name=stylesheet.css\n");
    EXPECT_EQ(Content("objects.list").text, "images=site/images\ntables=tables\nimports=imports\n");
    EXPECT_EQ(Content("autocomplete.list").text, "p\n=<p>|</p>\n");

    // Names that fit no row give matched == false and an empty text. "sub/variables.list" is among
    // them, so this row wants the whole node name and not just its last path component.
    for (const char* node : {"index.html", "new.css", "velko.config", "sub/variables.list"}) {
        EXPECT_FALSE(Content(node).matched) << node;
        EXPECT_EQ(Content(node).text, "") << node;
    }
    EXPECT_TRUE(Content("velko.template").matched);
}

TEST_F(DefaultContentTest, SettingsNamesDecideTheTemplateAndStylesheetRows) {
    context.templateName = "main.html";
    context.stylesheetName = "site.css";
    // Once the setting names another template, the usual name is an ordinary unmatched node.
    EXPECT_FALSE(Content("velko.template").matched);
    EXPECT_EQ(Lines("main.html")[8],
              "  <link rel=\"stylesheet\" type=\"text/css\" href=\"site.css\" />");
    EXPECT_EQ(Lines("site.css").size(), 20u);
}

TEST_F(DefaultContentTest, LaterMatchingRowWins) {
    context.templateName = "layout.div";  // template row, then the ".div" row
    EXPECT_EQ(Content("layout.div").text, "<h1>layout.div</h1>\n");
    context.stylesheetName = "style.source";
    // Seven lines are the built-in ".source" text; the stylesheet text would have 20.
    EXPECT_EQ(Lines("style.source").size(), 7u);
}

TEST_F(DefaultContentTest, ReplacementFilesInTheRepositoryInRowOrder) {
    struct Case {
        const char* node;
        std::vector<std::string> files;  // written into repoDir, content = the file's name
        std::string expected;            // the file whose content comes back, "" = built in
    };
    // For a ".div" page the file named after the page wins over the general div.repo, and menu.div
    // does not pick up the file meant for head.div. A ".repo" node ignores x.repo.repo and keeps
    // its built-in text.
    const Case cases[] = {
        {"velko.template", {"velko.template.repo"}, "velko.template.repo"},
        {"stylesheet.css", {"stylesheet.css.repo"}, "stylesheet.css.repo"},
        {"a.source", {"source.repo"}, "source.repo"},
        {"head.div", {"div.repo"}, "div.repo"},
        {"head.div", {"div.repo", "head.div.repo"}, "head.div.repo"},
        {"menu.div", {"head.div.repo"}, ""},
        {"variables.list", {"variables.list.repo"}, "variables.list.repo"},
        {"preferences.list", {"preferences.list.repo"}, "preferences.list.repo"},
        {"objects.list", {"objects.list.repo"}, "objects.list.repo"},
        {"autocomplete.list", {"autocomplete.list.repo"}, "autocomplete.list.repo"},
        {"x.repo", {"x.repo.repo"}, ""},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case, so that the files of one case cannot answer for the
        // next.
        TempDir dir;
        context.repoDir = dir.Path() + "/";
        // The CRLF and the missing final line end show that a replacement comes back byte for
        // byte.
        for (const std::string& f : c.files) WriteFileAtomic(dir / f, f + "\r\nkept as is");
        const DefaultContent content = Content(c.node);
        EXPECT_TRUE(content.matched) << c.node;
        if (c.expected.empty()) {
            EXPECT_EQ(content.loadedFrom, "") << c.node;
            // Each file written above has its own name and a CRLF at the front, so finding ".repo"
            // with a CRLF here would mean that a file's content got into the built-in text.
            EXPECT_EQ(content.text.find(".repo\r\n"), std::string::npos) << c.node;
        } else {
            EXPECT_EQ(content.text, c.expected + "\r\nkept as is") << c.node;
            EXPECT_EQ(content.loadedFrom, dir / c.expected) << c.node;
        }
    }
}

TEST_F(DefaultContentTest, UnreadableReplacementRaises) {
    WriteFileAtomic(repo / "source.repo", "x");
    ::chmod((repo / "source.repo").c_str(), 0);
    ::chmod(repo.Path().c_str(), 0755);  // the file is seen but cannot be read
    // Mode 0 does not keep a privileged user from reading, so the call runs unprivileged. The
    // status tells the failures apart: 1 when nothing was raised, 2 when the message does not name
    // the file.
    const int status = RunUnprivileged([&] {
        try {
            DefaultContentFor("a.source", context);
            return 1;
        } catch (const VelkoError& e) {
            return std::string(e.what()).find("source.repo") != std::string::npos ? 0 : 2;
        }
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace velko
