// One page generated in memory from unsaved texts: it equals what Generate writes once the texts
// are saved, it writes nothing, and it makes the shared part of a run again only when it must.

#include "page_preview.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "site_fixture.h"

namespace velko::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kSite = R"(
-- project.velko --
velko.template
index.source
	notes.source
	with_import.source
head.div
stylesheet.css
-- velko.template --
<html>
<!-- head -->
<body>
**menu**
<!-- content -->
**breadcrumb**
</body>
</html>
-- head.div --
<title>*pagename* of *site*</title>
-- variables.list --
*site*=Example
-- index.source --
*pagename*=Home
<!-- html page -->
<p>*pagename* of **filename**, **filedate**</p>
-- notes.source --
*pagename*=Notes
<!-- html page -->
<!-- MarkDown -->
# Notes

Some *text* by *site*.
-- with_import.source --
*pagename*=Imported
<!-- html page -->
<div>**@import**((part.txt))</div>
-- part.txt --
a part
-- stylesheet.css --
body { color: black }
)";

class PagePreviewTest : public SiteTest {
  protected:
    PagePreviewRequest Request(const std::string& page,
                               std::map<std::string, std::string> unsaved = {}) {
        PagePreviewRequest request;
        request.input = Input();
        request.node = NodeOf(page);
        request.unsaved = std::move(unsaved);
        return request;
    }

    NodeId NodeOf(const std::string& text) const {
        for (NodeId id = tree.First(); id != kNoNode; id = tree.Next(id))
            if (tree.Text(id) == text) return id;
        ADD_FAILURE() << "no node " << text;
        return kNoNode;
    }

    // Saves `text` as the file `name`; a page source gets the time a save at the run's time
    // would give it (the preview's "**filedate**" of an unsaved page).
    void Save(const std::string& name, const std::string& text) {
        Write(name, text);
        if (name.ends_with(".source")) SetFileModTime(PathOf(name), generationTime);
    }
};

struct EditCase {
    const char* what;
    const char* file;  // the file whose text is edited
    const char* text;  // its unsaved text
    const char* page;  // the page shown
    const char* seen;  // a part of the page that only the edit brings
};

const EditCase kEdits[] = {
    {"HTML page", "index.source",
     "*pagename*=Home\n<!-- html page -->\n<p>typed *pagename* and *site*</p>\n", "index.source",
     "<p>typed Home and Example</p>"},
    {"Markdown page", "notes.source",
     "*pagename*=Notes\n<!-- x -->\n<!-- MarkDown -->\n## Typed\n\n- one *site*\n",
     "notes.source", "Typed</h2>"},
    {"page with an import", "with_import.source",
     "*pagename*=Imported\n<!-- x -->\n<p>**@import**((part.txt)) twice **@import**((part.txt))"
     "</p>\n",
     "with_import.source", "a part\n twice a part"},
    {"unsaved imported file", "part.txt", "an unsaved part\n", "with_import.source",
     "an unsaved part"},
    {"template", "velko.template",
     "<html>\n<!-- head -->\n<main>\n<!-- content -->\n</main>**sitemap**\n</html>\n",
     "notes.source", "<main>"},
    {"div", "head.div", "<title>*site*: *pagename* (typed)</title>\n", "index.source",
     "<title>Example: Home (typed)</title>"},
    {"variable list", "variables.list", "*site*=Typed site\n", "notes.source", "Typed site"},
    {"page name that changes the menu", "notes.source",
     "*pagename*=Renamed notes\n<!-- x -->\n<!-- MarkDown -->\n# Notes\n", "index.source",
     "Renamed notes"},
    {"page hidden from the menu", "notes.source",
     "*pagename*=Notes\n*_hidden_*=true\n<!-- x -->\n<p>hidden</p>\n", "with_import.source",
     "Imported"},
};

// For every kind of edit: the page made from the unsaved text is, byte for byte, the page that
// Generate writes after the text is saved; and the same preview object follows edit after edit.
TEST_F(PagePreviewTest, UnsavedEditEqualsWhatGenerateWritesAfterSaving) {
    for (const EditCase& edit : kEdits) {
        SCOPED_TRACE(edit.what);
        Files(kSite);
        Generate();  // an earlier run: its Markdown cache and kept state are there
        const std::string before = Read(std::string("website/") +
                                        PageOutputName(edit.page));
        PagePreview preview;
        const PagePreviewResult shown = preview.Generate(Request(edit.page, {{edit.file, edit.text}}));
        ASSERT_TRUE(shown.ok) << shown.error;
        EXPECT_EQ(shown.outputName, PageOutputName(edit.page));
        EXPECT_EQ(shown.outputDir, projectDir + "/website/");
        EXPECT_THAT(shown.html, HasSubstr(edit.seen));
        EXPECT_NE(shown.html, before);

        Save(edit.file, edit.text);
        Generate();
        EXPECT_EQ(shown.html, Read(std::string("website/") + shown.outputName));

        // Saved, nothing unsaved: the same page again from the files, with what was kept and
        // after Invalidate.
        EXPECT_EQ(preview.Generate(Request(edit.page)).html, shown.html);
        preview.Invalidate();
        const PagePreviewResult saved = preview.Generate(Request(edit.page));
        EXPECT_EQ(saved.html, shown.html);
        TearDown();
        SetUp();
    }
}

// Typing in a page's body computes that page only; a change of its name or hidden tag, of a
// shared file or of the tree makes the shared part again (the menu shows the new name).
TEST_F(PagePreviewTest, SharedPartIsMadeAgainOnlyWhenItChanged) {
    Files(kSite);
    PagePreview preview;
    const std::string head = "*pagename*=Notes\n<!-- x -->\n<p>";
    ASSERT_TRUE(preview.Generate(Request("notes.source")).ok);
    EXPECT_EQ(preview.Preparations(), 1);
    for (const char* typed : {"a", "ab", "abc"}) {
        const PagePreviewResult result =
            preview.Generate(Request("notes.source", {{"notes.source", head + typed + "</p>\n"}}));
        EXPECT_THAT(result.html, HasSubstr(std::string("<p>") + typed + "</p>"));
    }
    EXPECT_EQ(preview.Preparations(), 1);

    PagePreviewResult renamed = preview.Generate(
        Request("notes.source", {{"notes.source", "*pagename*=New name\n<!-- x -->\n<p>x</p>\n"}}));
    EXPECT_EQ(preview.Preparations(), 2);
    EXPECT_THAT(renamed.html, HasSubstr("New name"));
    renamed = preview.Generate(
        Request("notes.source", {{"notes.source", "*pagename*=New name\n<!-- x -->\n<p>y</p>\n"}}));
    EXPECT_EQ(preview.Preparations(), 2);

    // Saved: the file has the name the shared part was made with, nothing is made again.
    Write("notes.source", "*pagename*=New name\n<!-- x -->\n<p>saved</p>\n");
    PagePreviewResult fromFiles = preview.Generate(Request("notes.source"));
    EXPECT_EQ(preview.Preparations(), 2);
    EXPECT_THAT(fromFiles.html, HasSubstr("<p>saved</p>"));
    // Given up instead (the file kept its old name): the files count again.
    preview.Generate(Request("notes.source", {{"notes.source", "*pagename*=Newer\n<!-- x -->\n"
                                                               "<p>x</p>\n"}}));
    EXPECT_EQ(preview.Preparations(), 3);
    Write("notes.source", "*pagename*=Notes\n<!-- x -->\n<p>x</p>\n");
    fromFiles = preview.Generate(Request("notes.source"));
    EXPECT_EQ(preview.Preparations(), 4);
    EXPECT_THAT(fromFiles.html, Not(HasSubstr("New name")));

    preview.Generate(Request("index.source", {{"head.div", "<title>t</title>\n"}}));
    preview.Generate(Request("index.source", {{"head.div", "<title>t</title>\n"}}));
    EXPECT_EQ(preview.Preparations(), 5);
    preview.Generate(Request("index.source", {{"head.div", "<title>tt</title>\n"}}));
    EXPECT_EQ(preview.Preparations(), 6);
    // The div saved or given up: made again from the file.
    preview.Generate(Request("index.source"));
    EXPECT_EQ(preview.Preparations(), 7);

    // A tree changed and changed back holds what the shared part was made from; a node renamed,
    // or deleted and made again in its place under its old name (a new id), does not.
    const NodeId notes = NodeOf("notes.source");
    tree.SetText(notes, "other.source");
    tree.SetText(notes, "notes.source");
    preview.Generate(Request("index.source"));
    EXPECT_EQ(preview.Preparations(), 7);
    tree.SetText(notes, "other.source");
    preview.Generate(Request("index.source"));
    EXPECT_EQ(preview.Preparations(), 8);
    tree.SetText(notes, "notes.source");
    preview.Generate(Request("index.source"));
    EXPECT_EQ(preview.Preparations(), 9);
    tree.Delete(NodeOf("with_import.source"));
    tree.AppendChild(NodeOf("index.source"), "with_import.source");
    EXPECT_TRUE(preview.Generate(Request("with_import.source")).ok);
    EXPECT_EQ(preview.Preparations(), 10);

    tree.AppendChild(kNoNode, "new.source");
    Write("new.source", "*pagename*=New page\n<!-- x -->\n<p>n</p>\n");
    const PagePreviewResult added = preview.Generate(Request("new.source"));
    EXPECT_EQ(preview.Preparations(), 11);
    EXPECT_THAT(added.html, HasSubstr("<p>n</p>"));

    // A save on disk is seen after Invalidate.
    Write("index.source", "*pagename*=Home\n<!-- x -->\n<p>saved</p>\n");
    preview.Invalidate();
    EXPECT_THAT(preview.Generate(Request("index.source")).html, HasSubstr("<p>saved</p>"));
}

// Errors name the file and, where known, the line; nodes that are not pages and a project
// without template say why no page is shown.
TEST_F(PagePreviewTest, ErrorsNameFileAndLine) {
    Files(kSite);
    PagePreview preview;
    PagePreviewResult result =
        preview.Generate(Request("index.source", {{"index.source", "*pagename*=Home\n<p>x</p>\n"}}));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorFile, "index.source");
    EXPECT_EQ(result.errorLine, 2);
    EXPECT_THAT(result.error, HasSubstr("no line containing"));

    // An emptied page still points at a line.
    result = preview.Generate(Request("index.source", {{"index.source", ""}}));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorLine, 1);

    result = preview.Generate(Request("head.div"));
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.error, HasSubstr("not a page"));

    ::unlink(PathOf("velko.template").c_str());
    preview.Invalidate();
    result = preview.Generate(Request("index.source"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorFile, "velko.template");
    // The unsaved template stands in for the missing file.
    result = preview.Generate(
        Request("index.source", {{"velko.template", "<!-- content -->\n<hr>\n"}}));
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_THAT(result.html, HasSubstr("<hr>"));
}

// The first node of the tree may be the page shown; a node that is no longer in the tree shows
// nothing.
TEST_F(PagePreviewTest, FirstNodeOfTheTreeIsShownAndAGoneNodeIsNot) {
    Files(R"(
-- project.velko --
index.source
velko.template
-- velko.template --
<!-- content -->
-- index.source --
*pagename*=Home
<!-- x -->
<p>first</p>
)");
    PagePreview preview;
    const PagePreviewResult first = preview.Generate(Request("index.source"));
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_THAT(first.html, HasSubstr("<p>first</p>"));
    PagePreviewRequest gone = Request("index.source");
    gone.node = 12345;
    const PagePreviewResult none = preview.Generate(gone);
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.html.empty());
}

struct FileState {
    std::string bytes;
    long long modTimeNs = 0;
    bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> Snapshot(const std::string& dir) {
    std::map<std::string, FileState> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        FileState state;
        if (entry.is_regular_file()) state.bytes = ReadFile(entry.path());
        state.modTimeNs = Nanoseconds(st.st_mtim);
        files[std::filesystem::relative(entry.path(), dir).string()] = state;
    }
    return files;
}

// Previewing writes nothing: every file of the project and of the output directory keeps its
// bytes and time, no file is added or removed; a project never generated gets no output
// directory.
// serve's write-ahead: a run hands over the site it made; a page source saved after it is made
// from that site, byte for byte what the next run writes, unless the save changed what the site
// is made of (the page's name or hidden tag), the file is no page of its own, or it is gone.
TEST_F(PagePreviewTest, ASavedSourceIsMadeFromTheSiteTheLastRunKept) {
    const struct {
        const char* what;
        const char* file;
        const char* text;  // null: the file is removed
        bool made;
        bool listedTwice = false;  // the page is two nodes of the tree
    } cases[] = {
        {"HTML page", "index.source",
         "*pagename*=Home\n<!-- x -->\n<p>saved **filedate** **breadcrumb**</p>\n", true},
        {"Markdown page", "notes.source",
         "*pagename*=Notes\n<!-- x -->\n<!-- MarkDown -->\n## Saved *site*\n", true},
        {"page with an import", "with_import.source",
         "*pagename*=Imported\n<!-- x -->\n<p>**@import**((part.txt)) again</p>\n", true},
        {"page name", "notes.source", "*pagename*=Renamed\n<!-- x -->\n<p>r</p>\n", false},
        {"hidden tag", "notes.source", "*pagename*=Notes\n*_hidden_*=true\n<!-- x -->\n<p>h</p>\n",
         false},
        {"no page source", "part.txt", "another part\n", false},
        {"removed page", "index.source", nullptr, false},
        {"page of two nodes", "notes.source", "*pagename*=Notes\n<!-- x -->\n<p>n</p>\n", false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Files(kSite);
        if (c.listedTwice) {
            tree = PageTree();
            tree.Parse("velko.template\nindex.source\n\tnotes.source\nnotes.source\nhead.div\n");
        }
        // A run before, with sources old enough that the kept run takes their tags from its
        // records rather than from the files.
        for (const char* page : {"index.source", "notes.source", "with_import.source"})
            SetFileModTime(PathOf(page), generationTime);
        Generate();
        GenerationInput input = Input();
        input.incremental = true;
        KeptSitePtr kept;
        GenerateSite(input, observer, nullptr, &kept);
        ASSERT_TRUE(kept);
        PagePreview preview;
        preview.Adopt(std::move(kept));

        if (c.text != nullptr)
            Write(c.file, c.text);
        else
            std::filesystem::remove(PathOf(c.file));
        const std::optional<PagePreviewResult> page = preview.PageOfSavedSource(PathOf(c.file));
        ASSERT_EQ(page.has_value(), c.made);
        if (page) {
            EXPECT_TRUE(page->ok);
            EXPECT_EQ(page->outputDir, projectDir + "/website/");
            EXPECT_TRUE(WritePreviewedPage(*page));
            Generate();
            EXPECT_EQ(Read("website/" + page->outputName), page->html);
        }
        TearDown();
        SetUp();
    }
}

// A run without a template writes no page and keeps no site.
TEST_F(PagePreviewTest, ARunWithoutATemplateKeepsNoSite) {
    Files(kSite);
    std::filesystem::remove(PathOf("velko.template"));
    KeptSitePtr kept;
    GenerateSite(Input(), observer, nullptr, &kept);
    EXPECT_FALSE(kept);
    PagePreview preview;
    preview.Adopt(std::move(kept));
    EXPECT_FALSE(preview.PageOfSavedSource(PathOf("index.source")));
}

TEST_F(PagePreviewTest, PreviewWritesNoFile) {
    for (bool generatedBefore : {false, true}) {
        SCOPED_TRACE(generatedBefore ? "after a run" : "never generated");
        Files(kSite);
        if (generatedBefore) Generate();
        ::sleep(0);
        const std::map<std::string, FileState> before = Snapshot(root_);
        PagePreview preview;
        for (const EditCase& edit : kEdits) {
            for (std::string text = edit.text; !text.empty(); text.pop_back())
                preview.Generate(Request(edit.page, {{edit.file, text}}));
            preview.Generate(Request("stylesheet.css", {{"stylesheet.css", "x"}}));
        }
        EXPECT_EQ(Snapshot(root_), before);
        EXPECT_EQ(Exists("website/index.html"), generatedBefore);
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace velko::testing
