// Page bytes through the real window: each page of a project is opened through the workbench,
// gets an "x" typed at its start in the real editor, is saved, and the file on disk holds the
// "x" and every byte it held before, with its line breaks made LF.

#include <QtTest>
#include <string>
#include <vector>

#include "fake_view.h"
#include "main_window.h"
#include "project_tree_view.h"
#include "sandbox.h"
#include "source_editor.h"

using namespace velko;
using namespace velko::testing;

namespace {

struct PageCase {
    std::string name;   // node text
    std::string bytes;  // the file before
    std::string saved;  // the file after "x" and a save
};

std::vector<PageCase> Pages() {
    using namespace std::string_literals;
    std::string longLine;  // plain colouring: bytes that are not UTF-8 in a very long line
    while (longLine.size() <= static_cast<std::size_t>(SourceEditor::kLongLineBytes))
        longLine += "\xE9t\xE9 \0\xC2\x80\xFF|"s;
    return {
        {"latin1.source", "caf\xE9\r\nna\xEFve\r\n", "xcaf\xE9\nna\xEFve\n"},
        {"nul.source", "a\0b\n\0"s, "xa\0b\n\0\n"s},
        {"invalid.source", "\xFF\xC0\xAF\xED\xA0\x80\xE2\x82\n\xC2",
         "x\xFF\xC0\xAF\xED\xA0\x80\xE2\x82\n\xC2\n"},
        {"utf8.source", "Grüße € \xF0\x9F\x98\x80\n", "xGrüße € \xF0\x9F\x98\x80\n"},
        {"cr.source", "one\rtwo  \r", "xone\ntwo  \n"},
        {"spaces.source", "first  \nsecond  \n", "xfirst\nsecond  \n"},
        {"long.source", longLine + "\nnext\n", "x" + longLine + "\nnext\n"},
    };
}

// The main window started in `project` (named in velko.config), shown.
struct OpenWindow {
    FakeInteraction ask;
    TfrmMain window;
    OpenWindow(const Sandbox& box, const std::string& project)
        : window(&ask, (Sandbox::Write(box.ConfigDir() + "velko.config",
                                       "proj_dir=" + project + "\n"),
                        box.Env(box.Path("start")))) {
        window.FormCreate();
        window.show();
    }
};

NodeId Node(TfrmMain& window, const std::string& name) {
    const PageTree& tree = window.workbench().Tree();
    for (NodeId node : tree.InTreeOrder())
        if (tree.Text(node) == name) return node;
    return kNoNode;
}

}  // namespace

class EditorBytesTest : public QObject {
    Q_OBJECT

  private slots:
    void typedAndSavedPagesKeepTheirBytes() {
        Sandbox box;
        std::string tree = "velko.template\n";
        for (const PageCase& page : Pages()) tree += page.name + "\n";
        const std::string project = box.Project("site", tree);
        Sandbox::Write(project + "/velko.template", "<html>\n<!-- content -->\n</html>\n");
        for (const PageCase& page : Pages()) Sandbox::Write(project + "/" + page.name, page.bytes);

        OpenWindow open(box, project);
        TfrmMain& window = open.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SourceEditor* editor = window.seEditor();
        for (const PageCase& page : Pages()) {
            const NodeId node = Node(window, page.name);
            QVERIFY2(node != kNoNode, page.name.c_str());
            window.tvProject()->SelectNode(node);
            window.workbench().OpenSelectedPage();
            QCoreApplication::processEvents();  // the tree's selection report
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_X);
            QVERIFY(window.workbench().miEditSaveClick().ok);
            QCOMPARE(QByteArray::fromStdString(Sandbox::Read(project + "/" + page.name)),
                     QByteArray::fromStdString(page.saved));
        }
        QVERIFY(open.ask.errors.empty());
    }

    // A project's autocomplete.list whose texts are not UTF-8: Shift+Space puts the entry's
    // bytes in as the file holds them, the caret at the "|", and the saved page keeps them.
    void completionEntriesGoInAsTheirBytes() {
        using namespace std::string_literals;
        Sandbox box;
        const std::string project = box.Project("site", "velko.template\npage.source\n");
        Sandbox::Write(project + "/velko.template", "<html>\n<!-- content -->\n</html>\n");
        Sandbox::Write(project + "/page.source", "");
        Sandbox::Write(project + "/autocomplete.list",
                       "cafe\n=caf\xE9 <b>|</b>\r\nbad\n=\xE2\x82\xFF|\x80\n=\0end\n"s);

        OpenWindow open(box, project);
        TfrmMain& window = open.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.tvProject()->SelectNode(Node(window, "page.source"));
        window.workbench().OpenSelectedPage();
        QCoreApplication::processEvents();
        SourceEditor* editor = window.seEditor();
        editor->setFocus();
        for (const char* typed : {"cafe", "(bad"}) {
            QTest::keyClicks(editor, QString::fromLatin1(typed));
            QTest::keyClick(editor, Qt::Key_Space, Qt::ShiftModifier);
            QTest::keyClick(editor, Qt::Key_Y);  // typed where the "|" was
            QTest::keyClick(editor, Qt::Key_End);
        }
        QVERIFY(window.workbench().miEditSaveClick().ok);
        QCOMPARE(QByteArray::fromStdString(Sandbox::Read(project + "/page.source")),
                 QByteArray::fromStdString("caf\xE9 <b>y</b>(\xE2\x82\xFFy\x80\n\0end\n"s));
        QVERIFY(open.ask.errors.empty());
    }
};

QTEST_MAIN(EditorBytesTest)
#include "editor_bytes_test.moc"
