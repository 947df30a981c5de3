// The editor commands on the real editor component, with the other views recorded: the search
// over all pages, find and replace with the dialogs' options, the search box, the replace list,
// the clipboard, and inserting a colour, an internal link, an object and a dropped page.

#include "editor_commands.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QtTest>
#include <cstring>
#include <filesystem>

#include "fake_view.h"
#include "qtest_strings.h"
#include "sandbox.h"
#include "source_editor.h"
#include "workbench.h"

using namespace velko;
using namespace velko::testing;

namespace {

using Lines = std::vector<std::string>;

const std::string kEscapes = "\\:→=, \\b→#8, \\t→#9, \\n→#10, \\f→#12, \\r→#13, \\\\→\\";

// A workbench with the real editor, started in `project`.
struct EditorBench {
    FakeView view;
    FakeInteraction ask;
    SourceEditor editor;
    Workbench wb;
    std::size_t mark = 0;

    EditorBench(const Sandbox& box, const std::string& project)
        : wb(Views{view, view, editor, view, view, view}, ask,
             (Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n"),
              box.Env(box.Path("start")))) {
        view.tree = &wb.Tree();
        wb.FormCreate();
        wb.cbLogEnableChange(true);
    }
    EditorCommands& Commands() { return wb.Editor(); }
    // Runs the steps of a search over all pages, as the window's ticker would, until it ends.
    void FinishWalk() {
        view.RunTicker();
        QVERIFY(!wb.Editor().Walking());
    }
    void Open(const std::string& node) {
        view.Select(node);
        wb.OpenSelectedPage();
    }
    std::string Selected() const { return view.tree->Text(view.selected); }
    // The log lines since the last call.
    Lines NewLines() {
        Lines lines(view.logLines.begin() + static_cast<long>(mark), view.logLines.end());
        mark = view.logLines.size();
        return lines;
    }
    // Whether the byte at `position` carries the highlight mark.
    bool Highlighted(int position) {
        const long marks = editor.SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR, position);
        return (marks >> SourceEditor::kHighlightIndicator) & 1;
    }
};

// Five pages; the search text "needle" only on d.html and e.html; c.source has no file yet.
std::string WalkSite(const Sandbox& box) {
    const std::string project =
        box.Project("walk", "index.html\n\ta.html\n\tc.source\nd.html\ne.html\n");
    Sandbox::Write(project + "/index.html", "<p>start</p>\n");
    Sandbox::Write(project + "/a.html", "<p>a</p>\n");
    Sandbox::Write(project + "/d.html", "<p>one needle, two needle</p>\n");
    Sandbox::Write(project + "/e.html", "needle\n");
    return project;
}

}  // namespace

class EditorCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void searchOnAllPagesWalksDepthFirstAndOpensEachPage() {
        Sandbox box;
        const std::string project = WalkSite(box);
        EditorBench b(box, project);
        b.Open("index.html");
        b.view.allPages = true;
        b.Commands().FindDialog().text = "needle";
        b.NewLines();
        b.Commands().dlgFindFind();
        b.FinishWalk();
        const std::string next = "E: … not found, searching on next page";
        QCOMPARE(b.NewLines(), (Lines{"E: searching on all pages …", next, "open a.html", next,
                                      "create file c.source", next, "E: c.source saved",
                                      "open d.html", "E: … found and highlighted"}));
        QCOMPARE(b.Selected(), std::string("d.html"));
        QCOMPARE(b.wb.CurrentFile(), std::string("d.html"));
        QCOMPARE(b.editor.SelectedText(), std::string("needle"));
        QCOMPARE(b.editor.SelectionStart(), 7);
        // Every occurrence is marked, nothing else.
        QVERIFY(b.Highlighted(7) && b.Highlighted(12) && b.Highlighted(19));
        QVERIFY(!b.Highlighted(6) && !b.Highlighted(13));
        // The page passed without a file got its default content on disk.
        QVERIFY(Sandbox::Read(project + "/c.source").find("<!--") != std::string::npos);
        QCOMPARE(b.view.progressValues, (std::vector<int>{1, 2, 3}));
        // Input was held back while the pages were walked, and is taken again.
        QCOMPARE(b.view.longWorkBegun, 1);
        QVERIFY(!b.view.inLongWork);

        // Find next continues behind the match on the same page.
        b.Commands().miEditFindNextClick();
        b.FinishWalk();
        QCOMPARE(b.NewLines(),
                 (Lines{"E: searching on all pages …", "E: … found and highlighted"}));
        QCOMPARE(b.editor.SelectionStart(), 19);

        // From the last node nothing follows: the walk ends without moving (no wrap round).
        b.Open("e.html");
        b.Commands().FindDialog().text = "absent";
        b.NewLines();
        b.Commands().dlgFindFind();
        b.FinishWalk();
        QCOMPARE(b.NewLines(), (Lines{"E: searching on all pages …", "E: … not found"}));
        QCOMPARE(b.Selected(), std::string("e.html"));

        // The empty text never matches: every following page is opened in turn.
        b.Open("d.html");
        b.Commands().FindDialog().text.clear();
        b.NewLines();
        b.Commands().miEditFindNextClick();
        b.FinishWalk();
        QCOMPARE(b.NewLines(),
                 (Lines{"E: searching on all pages …", next, "open e.html", "E: … not found"}));

        // Esc stops the walk at the page it reached.
        b.Open("index.html");
        b.Commands().FindDialog().text = "needle";
        b.view.cancelAfterPolls = 1;
        b.view.longWorkPolls = 0;
        b.NewLines();
        b.Commands().dlgFindFind();
        b.FinishWalk();
        QCOMPARE(b.NewLines(), (Lines{"E: searching on all pages …", next, "open a.html",
                                      "E: … search stopped"}));
        QCOMPARE(b.Selected(), std::string("a.html"));
    }

    // The bar's maximum is the number of pages after the start page. A page opened by the walk
    // is searched from its start, whatever caret it was left with; a page that cannot be opened
    // ends the walk there (after its error box), with the file before still in the editor.
    void searchOnAllPagesCountsStartsEachPageAtItsTopAndStopsAtAnUnreadablePage() {
        Sandbox box;
        const std::string project = WalkSite(box);
        EditorBench b(box, project);
        b.Open("d.html");
        b.editor.SetCaret(0, 26);  // behind both needles; kept when d.html is left
        b.Open("index.html");
        b.view.allPages = true;
        b.Commands().FindDialog().text = "needle";
        b.Commands().dlgFindFind();
        b.FinishWalk();
        QCOMPARE(b.wb.CurrentFile(), std::string("d.html"));
        QCOMPARE(b.editor.SelectionStart(), 7);  // the first needle, not the one after the caret
        QCOMPARE(b.view.progressMaximum, 4);     // a.html, c.source, d.html, e.html
        QCOMPARE(b.view.progressValues, (std::vector<int>{1, 2, 3}));

        // The first page is searched from its caret: behind the second needle, d.html has
        // none left, and e.html has one at its start.
        b.editor.SetCaret(0, 26);
        b.view.progressValues.clear();
        b.Commands().miEditFindNextClick();
        b.FinishWalk();
        QCOMPARE(b.wb.CurrentFile(), std::string("e.html"));
        QCOMPARE(b.editor.SelectionStart(), 0);
        QCOMPARE(b.view.progressMaximum, 1);
        QCOMPARE(b.view.progressValues, (std::vector<int>{1}));

        // c.source is a socket: it is there, but it cannot be read.
        std::filesystem::remove(project + "/c.source");
        const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = project + "/c.source";
        QVERIFY(socketPath.size() < sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        QCOMPARE(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(sock);
        b.Open("index.html");
        b.view.progressValues.clear();
        b.NewLines();
        b.Commands().dlgFindFind();
        b.FinishWalk();
        QCOMPARE(b.ask.errors.size(), std::size_t(1));
        QCOMPARE(b.Selected(), std::string("c.source"));
        QCOMPARE(b.wb.CurrentFile(), std::string("a.html"));
        QCOMPARE(b.editor.Text(), std::string("<p>a</p>"));
        const std::string next = "E: … not found, searching on next page";
        QCOMPARE(b.NewLines(), (Lines{"E: searching on all pages …", next, "open a.html", next,
                                      "open c.source"}));
        QCOMPARE(b.view.progressValues, (std::vector<int>{1}));
        QVERIFY(!b.view.inLongWork);
        QVERIFY(!b.view.progressTextVisible);
    }

    void searchOnTheCurrentPageFollowsTheFindOptions() {
        Sandbox box;
        EditorBench b(box, WalkSite(box));
        b.editor.SetText("Foo foo food foo\nfoo");
        const struct {
            int caret;
            SearchOptions options;
            int found;  // start of the selected match, -1 when none
        } cases[] = {
            {0, {}, 0},
            {1, {}, 4},
            {0, {true, true, false, false}, 4},
            {5, {true, false, true, false}, 13},
            {0, {false, false, false, false}, -1},  // upwards from the start
            {16, {false, false, false, false}, 13},
            {16, {false, true, true, false}, 13},
            {20, {true, false, false, true}, 0},   // entire scope: from the start
            {0, {false, false, false, true}, 17},  // entire scope upwards: from the end
            {0, {true, true, true, false}, 4},
        };
        for (const auto& c : cases) {
            b.editor.SetSelection(c.caret, c.caret);
            b.Commands().FindDialog() = {"foo", c.options};
            b.NewLines();
            b.Commands().dlgFindFind();
            if (c.found < 0) {
                QCOMPARE(b.NewLines(), (Lines{"E: searching …", "E: … not found"}));
                QCOMPARE(b.editor.SelectionStart(), c.caret);
            } else {
                QCOMPARE(b.NewLines(), (Lines{"E: searching …", "E: … found and highlighted"}));
                QCOMPARE(b.editor.SelectionStart(), c.found);
                QCOMPARE(b.editor.SelectedText().size(), std::size_t(3));
            }
        }
        // Upwards, the next search continues before the match.
        b.editor.SetSelection(21, 21);
        b.Commands().FindDialog() = {"foo", {false, false, false, false}};
        b.Commands().dlgFindFind();
        QCOMPARE(b.editor.SelectionStart(), 17);
        b.Commands().dlgFindFind();
        QCOMPARE(b.editor.SelectionStart(), 13);
    }

    void replaceDialogReplacesOneOrAllAsOneUndoStep() {
        Sandbox box;
        EditorBench b(box, WalkSite(box));
        const std::string text = "a x a x a";
        const struct {
            int caret;
            SearchOptions options;
            bool all;
            std::string result;
        } cases[] = {
            {1, {}, true, "a x b x b"},
            {1, {}, false, "a x b x a"},
            {1, {true, false, false, true}, true, "b x b x b"},
            {5, {false, false, false, false}, true, "b x b x a"},
            {5, {false, false, false, false}, false, "a x b x a"},
            {9, {}, true, "a x a x a"},
        };
        for (const auto& c : cases) {
            b.editor.SetText(text);
            b.editor.SetModified(false);
            b.editor.SetSelection(c.caret, c.caret);
            b.Commands().ReplaceDialog() = {"a", "b", c.options, c.all};
            b.NewLines();
            b.Commands().dlgReplaceReplace();
            QCOMPARE(b.editor.Text(), c.result);
            const bool changed = c.result != text;
            QCOMPARE(b.NewLines(),
                     (Lines{"E: replacing …",
                            changed ? "E: … replaced and highlighted" : "E: … not found"}));
            QCOMPARE(b.editor.Modified(), changed);
            b.editor.undo();
            QCOMPARE(b.editor.Text(), text);
        }
        // A match found with the dialog's Find is the first one Replace takes.
        b.editor.SetText("x a a");
        b.editor.SetSelection(0, 0);
        b.Commands().ReplaceDialog() = {"a", "bb", {}, false};
        b.Commands().dlgReplaceFind();
        QCOMPARE(b.editor.SelectionStart(), 2);
        b.Commands().dlgReplaceReplace();
        QCOMPARE(b.editor.Text(), std::string("x bb a"));
        QCOMPARE(b.editor.SelectionStart(), 4);  // the caret behind the replacement
        QVERIFY(b.Highlighted(5) && !b.Highlighted(2));
        // Replacing highlights the matches still left, also without a Find before.
        b.editor.SetText("x a a a");
        b.editor.SetSelection(0, 0);
        QVERIFY(!b.Highlighted(4));
        b.Commands().ReplaceDialog() = {"a", "c", {}, false};
        b.Commands().dlgReplaceReplace();
        QCOMPARE(b.editor.Text(), std::string("x c a a"));
        QVERIFY(b.Highlighted(4) && b.Highlighted(6) && !b.Highlighted(2));
    }

    void searchBoxDecodesItsTextIntoTheFindDialog() {
        Sandbox box;
        EditorBench b(box, WalkSite(box));
        b.editor.SetText("x a=b\ty \\ z");
        b.Commands().sbEditorFindDirectClick();
        QCOMPARE(b.NewLines().back(), "E: Please specify search text!\r" + kEscapes);
        QCOMPARE(b.view.focus, std::string("search box"));
        const struct {
            std::string box, found;
        } cases[] = {{"a\\:b", "a=b"}, {"b\\ty", "b\ty"}, {"\\\\", "\\"}};
        for (const auto& c : cases) {
            b.editor.SetSelection(0, 0);
            b.view.searchBoxText = c.box;
            b.Commands().sbEditorFindDirectClick();
            QCOMPARE(b.Commands().FindDialog().text, c.found);
            QCOMPARE(b.editor.SelectedText(), c.found);
        }
        QCOMPARE(b.view.searchCalls.back(), std::string("settings"));
    }

    void replaceListRunsEachEntryFromTheRememberedCaret() {
        Sandbox box;
        EditorBench b(box, WalkSite(box));
        const std::string text = "colour colour a=b\ncolour a=b";
        b.editor.SetText(text);
        b.editor.SetModified(false);
        b.editor.SetCaret(0, 7);
        b.NewLines();

        b.Commands().sbEditorReplaceListClick();
        QCOMPARE(b.NewLines(), (Lines{"E: Please specify name=value pairs!\r" + kEscapes}));
        QCOMPARE(b.view.focus, std::string("replace list"));

        b.view.replaceList = {"colour=color", "a\\:b=c=d"};
        b.Commands().sbEditorReplaceListClick();
        QCOMPARE(b.editor.Text(), std::string("colour color c=d\ncolor c=d"));
        QCOMPARE(b.NewLines(), (Lines{"E: Replaceentry: colour=color", "E: replacing …",
                                      "E: … replaced and highlighted", "E: Replaceentry: a\\:b=c=d",
                                      "E: replacing …", "E: … replaced and highlighted"}));
        QCOMPARE(b.Commands().ReplaceDialog().findText, std::string("a=b"));
        QCOMPARE(b.Commands().ReplaceDialog().replaceText, std::string("c=d"));
        b.editor.undo();  // one step for the whole run
        QCOMPARE(b.editor.Text(), text);
        QVERIFY(!b.editor.Modified());

        // With the entire scope every entry starts at the top; a line without "=" finds
        // nothing; a run that changes nothing leaves the page unmodified.
        b.Commands().ReplaceDialog().options.fromStart = true;
        b.view.replaceList = {"colour", ""};
        b.Commands().sbEditorReplaceListClick();
        QCOMPARE(b.NewLines(), (Lines{"E: Replaceentry: colour", "E: replacing …", "E: … not found",
                                      "E: Replaceentry: ", "E: replacing …", "E: … not found"}));
        QVERIFY(!b.editor.Modified());
        b.view.replaceList = {"colour=c"};
        b.Commands().sbEditorReplaceListClick();
        QCOMPARE(b.editor.Text(), std::string("c c a=b\nc a=b"));
    }

    void clipboardCommandsLogAlsoWithoutSelection() {
        Sandbox box;
        EditorBench b(box, WalkSite(box));
        b.editor.SetText("abc");
        b.editor.SetSelection(1, 2);
        b.NewLines();
        b.Commands().sbEditorCopyClick();
        b.editor.SetSelection(3, 3);
        b.Commands().sbEditorPasteClick();
        QCOMPARE(b.editor.Text(), std::string("abcb"));
        b.editor.SetSelection(0, 1);
        b.Commands().sbEditorCutClick();
        QCOMPARE(b.editor.Text(), std::string("bcb"));
        b.editor.SetSelection(0, 0);
        b.Commands().sbEditorCopyClick();  // nothing selected: the clipboard keeps "a"
        b.Commands().sbEditorPasteClick();
        QCOMPARE(b.editor.Text(), std::string("abcb"));
        QCOMPARE(b.NewLines(),
                 (Lines{"E: text copied to clipboard", "E: text pasted from clipboard",
                        "E: text cutted to clipboard", "E: text copied to clipboard",
                        "E: text pasted from clipboard"}));
    }

    void insertsColours() {
        Sandbox box;
        EditorBench b(box, WalkSite(box));
        b.editor.SetText("color: #ff8000;");
        b.editor.SetSelection(7, 14);
        b.ask.colors = {Rgb{255, 128, 0}};
        b.NewLines();
        b.Commands().sbEditorColorClick();
        QCOMPARE(b.editor.Text(), std::string("color: #FF8000;"));
        QCOMPARE(b.NewLines(), (Lines{"E: insert color …", "E:   old color #ff8000 copied",
                                      "E: … #FF8000 inserted"}));

        // "#f80" stands for FF8800; cancelling changes nothing and logs no more.
        b.editor.SetText("x #f80");
        b.editor.SetSelection(2, 6);
        b.Commands().sbEditorColorClick();
        QVERIFY(b.ask.colorPresets.back() == (Rgb{255, 136, 0}));
        QCOMPARE(b.editor.Text(), std::string("x #f80"));
        QCOMPARE(b.NewLines(), (Lines{"E: insert color …", "E:   old color #f80 copied"}));

        // The caret in a word that is no colour: the dialog keeps its last colour and the new
        // one goes in at the caret.
        b.editor.SetText("a blue b");
        b.editor.SetSelection(3, 3);
        b.ask.colors = {Rgb{0, 0, 255}};
        b.Commands().sbEditorColorClick();
        QVERIFY(b.ask.colorPresets.back() == (Rgb{255, 136, 0}));
        QCOMPARE(b.editor.Text(), std::string("a b#0000FFlue b"));
        QCOMPARE(b.NewLines(),
                 (Lines{"E: insert color …", "E:   no color found", "E: … #0000FF inserted"}));
        QVERIFY(b.Commands().LastColor() == (Rgb{0, 0, 255}));
    }

    void insertsInternalLinksAndKeepsTheReferenceList() {
        Sandbox box;
        const std::string project = box.Project("links", "index.source\npage1.source\nstyle.css\n");
        Sandbox::Write(project + "/index.source", "");
        Sandbox::Write(project + "/style.css", "");
        Sandbox::Write(project + "/reference.list", "x.html\nPAGE1.SOURCE\n");
        EditorBench b(box, project);
        b.Open("index.source");
        b.view.Select("page1.source");
        b.NewLines();
        b.Commands().sbEditorInternalLinkClick();  // answered No
        QCOMPARE(b.ask.questions.back(),
                 std::string("Entry|Insert internal link to page1.source?"));
        QCOMPARE(b.editor.Text(), std::string());
        QVERIFY(b.NewLines().empty());

        b.ask.yesNoAnswers = {true, true, true};
        b.Commands().sbEditorInternalLinkClick();
        QCOMPARE(b.editor.Text(), std::string("*velko_ilink*{{**pageref1**#_#**nameref1**}}"));
        QCOMPARE(b.NewLines(), (Lines{"E: insert internal link …", "E: … link inserted"}));
        QCOMPARE(Sandbox::Read(project + "/reference.list"), std::string("x.html\nPAGE1.SOURCE\n"));

        b.view.Select("style.css");
        b.Commands().sbEditorInternalLinkClick();
        QCOMPARE(Sandbox::Read(project + "/reference.list"),
                 std::string("x.html\nPAGE1.SOURCE\nstyle.css\n"));
        QVERIFY(b.editor.Text().ends_with("}}**pageref2**,**nameref2**"));
        QCOMPARE(b.NewLines(), (Lines{"E: insert internal link …", "E: … names inserted"}));

        // From a stylesheet the names form, and a missing list is made.
        std::filesystem::remove(project + "/reference.list");
        b.Open("style.css");
        b.view.Select("page1.source");
        b.Commands().sbEditorInternalLinkClick();
        QCOMPARE(b.editor.Text(), std::string("**pageref0**,**nameref0**"));
        QCOMPARE(Sandbox::Read(project + "/reference.list"), std::string("page1.source\n"));
    }

    void insertsObjectsInsideAndOutsideTheOutputDirectory() {
        Sandbox box;
        const std::string project = box.Project("objects", "index.html\n");
        Sandbox::Write(project + "/preferences.list", "output_dir=site\n");
        Sandbox::Write(project + "/site/images/photo.JPG.desc", "title=Sea\nalt=Blue sea\n");
        EditorBench b(box, project);
        b.Open("index.html");
        b.NewLines();
        b.Commands().sbEditorObjectClick();  // aborted
        QCOMPARE(Sandbox::Read(project + "/objects.list"),
                 std::string("images=site/images\ntables=tables\nimports=imports\n"));
        QCOMPARE(b.ask.objectKinds.back(),
                 (Lines{"images=site/images", "tables=tables", "imports=imports"}));
        QCOMPARE(b.NewLines(), (Lines{"P: generate objects.list"}));
        QCOMPARE(b.editor.Text(), std::string());

        b.ask.objects = {ObjectChoice{project + "/site/images", "photo.JPG"},
                         ObjectChoice{project + "/tables", "prices.table"}};
        b.Commands().sbEditorObjectClick();
        QCOMPARE(b.editor.Text(), std::string("*velko_image*{{images/photo.JPG|Sea|Blue sea}}"));
        QCOMPARE(b.NewLines(), (Lines{"P: insert object site/images photo.JPG"}));
        b.editor.SetSelection(0, static_cast<int>(b.editor.Text().size()));
        b.Commands().sbEditorObjectClick();  // the selection is replaced
        QCOMPARE(b.editor.Text(), std::string("**@import**{{tables/prices.table}}"));

        // Directories are written relative to the project directory only when they lie inside
        // it: the project directory itself is ".", a sibling whose name begins the same stays
        // whole.
        const struct {
            std::string directory, inserted;
        } cases[] = {
            {project, "./notes.table"},
            {project + "/sub/deep", "sub/deep/notes.table"},
            {project + "2/x", project + "2/x/notes.table"},
            {project + "x", project + "x/notes.table"},
            {"/elsewhere", "/elsewhere/notes.table"},
        };
        for (const auto& c : cases) {
            b.ask.objects = {ObjectChoice{c.directory, "notes.table"}};
            b.editor.SetText("");
            b.Commands().sbEditorObjectClick();
            QCOMPARE(b.editor.Text(), "**@import**{{" + c.inserted + "}}");
        }
    }

    void droppedNodeGoesInAtTheDropPoint() {
        Sandbox box;
        EditorBench b(box, WalkSite(box));
        b.editor.SetText("abcd");
        b.editor.SetSelection(0, 1);
        QVERIFY(b.Commands().seEditorDragOver(true));
        QVERIFY(!b.Commands().seEditorDragOver(false));
        b.NewLines();
        b.Commands().seEditorDragDrop(2, "page2.source");
        QCOMPARE(b.editor.Text(), std::string("abpage2.sourcecd"));
        QCOMPARE(b.editor.SelectionStart(), 14);
        QCOMPARE(b.NewLines(), (Lines{"E: page2.source dropped"}));
    }
};

QTEST_MAIN(EditorCommandsTest)
#include "editor_commands_test.moc"
