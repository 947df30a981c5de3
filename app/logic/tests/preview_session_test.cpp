// The preview pane's logic: the page it follows, the links it maps to nodes, an error over the
// last page, the request from the editor's text, the worker and the run after a save.

#include "preview_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "file_io.h"
#include "preferences.h"

using namespace velko;

namespace {

PageTree TreeOf(const std::string& text) {
    PageTree tree;
    tree.Parse(text);
    return tree;
}

NodeId Find(const PageTree& tree, const std::string& text) {
    for (NodeId id = tree.First(); id != kNoNode; id = tree.Next(id))
        if (tree.Text(id) == text) return id;
    return kNoNode;
}

// A temporary project with a template and two pages.
struct Project {
    Project() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velko-pv-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        WriteFileAtomic(dir + "/project.velko",
                        "velko.template\nindex.source\n\tsub/page.source\n");
        WriteFileAtomic(dir + "/velko.template", "<body>\n<!-- content -->\n</body>\n");
        WriteFileAtomic(dir + "/index.source", "*pagename*=Home\n<!-- x -->\n<p>home</p>\n");
        MakeDirectories(dir + "/sub");
        MakeDirectories(dir + "/website/sub");  // Generate makes no directory below OUT
        WriteFileAtomic(dir + "/sub/page.source", "*pagename*=Page\n<!-- x -->\n<p>page</p>\n");
        data.dir = dir;
        data.tree = TreeOf(ReadFile(dir + "/project.velko"));
        data.open = true;
        NameValueList defaults;
        CompletePreferences(defaults);
        data.preferences = ApplyPreferences(defaults);
    }
    ~Project() { std::filesystem::remove_all(dir); }
    std::string dir;
    ProjectData data;
};

}  // namespace

TEST(PreviewSessionTest, ShownPageFollowsPagesAndKeepsTheLastOneForOtherNodes) {
    PageTree tree = TreeOf("velko.template\nhead.div\nindex.source\n\tabout.source\n");
    ShownPage shown;
    // Nothing shown yet: a node that is no page shows the first page.
    EXPECT_EQ(shown.Follow(tree, Find(tree, "velko.template")), Find(tree, "index.source"));
    EXPECT_EQ(shown.Follow(tree, Find(tree, "about.source")), Find(tree, "about.source"));
    EXPECT_EQ(shown.Follow(tree, Find(tree, "head.div")), Find(tree, "about.source"));
    EXPECT_EQ(shown.Follow(tree, kNoNode), Find(tree, "about.source"));
    tree.Delete(Find(tree, "about.source"));
    EXPECT_EQ(shown.Follow(tree, Find(tree, "head.div")), Find(tree, "index.source"));
    EXPECT_EQ(ShownPage().Follow(TreeOf("a.div\n"), kNoNode), kNoNode);
}

TEST(PreviewSessionTest, LinksMapToThePagesThatWriteThem) {
    const PageTree tree = TreeOf("index.source\n\tdocs/intro.source\n\tdocs/index.source\nx.css\n");
    const struct {
        const char* path;
        const char* node;  // "" for none
    } cases[] = {
        {"/index.html", "index.source"},
        {"/", "index.source"},
        {"", "index.source"},
        {"/docs/intro.html", "docs/intro.source"},
        {"/docs/./intro.html", "docs/intro.source"},
        {"/docs//intro.html", "docs/intro.source"},
        {"/docs/../index.html", "index.source"},
        {"/docs/", "docs/index.source"},
        {"/x.css", ""},
        {"/missing.html", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<std::string> name = OutputNameOfPath(c.path);
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(NodeForOutput(tree, *name), *c.node ? Find(tree, c.node) : kNoNode);
    }
    // Nothing above the output directory.
    EXPECT_FALSE(OutputNameOfPath("/../secret.html").has_value());
    EXPECT_FALSE(OutputNameOfPath("/docs/../../x").has_value());
}

TEST(PreviewSessionTest, ErrorStandsOverTheLastGoodPage) {
    PagePreviewResult error;
    error.error = "a <bad> call";
    error.errorFile = "index.source";
    error.errorLine = 3;
    const std::string page = "<html><head></head><BODY class=\"x\"><p>last</p></body></html>";
    const std::string shown = PageWithError(error, page);
    const std::size_t box = shown.find("velko-preview-error");
    EXPECT_GT(box, shown.find("<BODY class=\"x\">"));
    EXPECT_LT(box, shown.find("<p>last</p>"));
    EXPECT_NE(shown.find("index.source, line 3</b>: a &lt;bad&gt; call"), std::string::npos);
    // A page without body tag gets the box first; no page at all gets one of its own.
    EXPECT_EQ(PageWithError(error, "<p>x</p>").find("<div id=\"velko-preview-error\""), 0u);
    EXPECT_NE(PageWithError(error, "").find("<body"), std::string::npos);
    // "<bodyguard>" is no body tag.
    EXPECT_EQ(PageWithError(error, "<bodyguard><body>x").find("<div id=\"velko-preview-error\""),
              std::string("<bodyguard><body>").size());
    // A line without a file names no place.
    error.errorFile.clear();
    EXPECT_NE(PageWithError(error, "").find("<b>Preview</b>: a &lt;bad&gt; call"),
              std::string::npos);
}

TEST(PreviewSessionTest, CaretShareSpansTheSource) {
    EXPECT_EQ(CaretShare(0, 10), 0.0);
    EXPECT_EQ(CaretShare(9, 10), 1.0);
    EXPECT_DOUBLE_EQ(CaretShare(3, 7), 0.5);
    EXPECT_EQ(CaretShare(5, 1), 0.0);
}

// The editor's text counts only while it is modified, with the line ends a save writes; the
// worker makes the page from it.
TEST(PreviewSessionTest, RequestFromTheEditorAndTheWorkerMakesThePage) {
    Project p;
    const NodeId page = Find(p.data.tree, "sub/page.source");
    const std::string file = p.dir + "/sub/page.source";
    PagePreviewRequest unmodified =
        MakePreviewRequest(p.data, p.dir + "/repo/", page, file, "typed", false, 100);
    EXPECT_TRUE(unmodified.unsaved.empty());
    const PagePreviewRequest typed =
        MakePreviewRequest(p.data, p.dir + "/repo/", page, file,
                           "*pagename*=Page\n<!-- x -->\n<p>typed</p>\n", true, 100);
    ASSERT_EQ(typed.unsaved.count(file), 1u);

    std::mutex mutex;
    std::vector<PagePreviewResult> results;
    PreviewWorker worker([&](const PagePreviewRequest&, PagePreviewResult result) {
        std::lock_guard lock(mutex);
        results.push_back(std::move(result));
    });
    worker.Request(typed);
    worker.WaitIdle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok) << results[0].error;
    EXPECT_EQ(results[0].outputName, "sub/page.html");
    EXPECT_NE(results[0].html.find("<p>typed</p>"), std::string::npos);
    // A burst of requests: the last one is always made; those between may be skipped.
    for (int i = 0; i < 20; ++i) {
        PagePreviewRequest request = typed;
        request.unsaved[file] = "*pagename*=Page\n<!-- x -->\n<p>" + std::to_string(i) + "</p>\n";
        worker.Request(std::move(request));
    }
    worker.WaitIdle();
    EXPECT_NE(results.back().html.find("<p>19</p>"), std::string::npos);
    EXPECT_EQ(worker.Preparations(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(p.dir + "/website/sub"));
}

// The run after a save writes the output; a second start waits for the first run.
TEST(PreviewSessionTest, SaveRunBringsTheOutputUpToDate) {
    Project p;
    GenerationInput input;
    input.projectDir = p.dir;
    input.tree = p.data.tree;
    input.preferences = p.data.preferences;
    input.repoDir = p.dir + "/repo/";
    SaveRun run;
    run.Start(input);
    WriteFileAtomic(p.dir + "/index.source", "*pagename*=Home\n<!-- x -->\n<p>second</p>\n");
    run.Start(input);  // waits for the first run
    const SaveRun::Outcome outcome = run.Wait();
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_FALSE(run.Running());
    EXPECT_NE(ReadFile(p.dir + "/website/index.html").find("<p>second</p>"), std::string::npos);
    EXPECT_TRUE(FileExists(p.dir + "/website/sub/page.html"));

    ::unlink((p.dir + "/velko.template").c_str());
    input.preferences.outputDir = "no/such/dir/";
    run.Start(input);
    EXPECT_FALSE(run.Wait().ok);
}

// A save writes the saved page's output at once; a file that already holds it is left alone.
TEST(PreviewSessionTest, SavedPageIsWrittenOnlyWhenItDiffers) {
    Project p;
    PagePreviewResult result;
    result.ok = true;
    result.outputDir = p.dir + "/website/";
    result.outputName = "sub/page.html";
    result.html = "<p>one</p>\n";
    ASSERT_TRUE(WritePreviewedPage(result));
    const std::string path = result.outputDir + result.outputName;
    EXPECT_EQ(ReadFile(path), result.html);
    SetFileModTime(path, 1000);
    EXPECT_TRUE(WritePreviewedPage(result));
    EXPECT_EQ(FileModTime(path), 1000);
    result.html = "<p>two</p>\n";
    EXPECT_TRUE(WritePreviewedPage(result));
    EXPECT_EQ(ReadFile(path), result.html);
    // Nothing outside the output directory, nothing from a failed page.
    result.outputName = "../escape.html";
    EXPECT_FALSE(WritePreviewedPage(result));
    EXPECT_FALSE(FileExists(p.dir + "/escape.html"));
    result.outputName = "x.html";
    result.ok = false;
    EXPECT_FALSE(WritePreviewedPage(result));
    EXPECT_FALSE(FileExists(result.outputDir + "x.html"));
}
