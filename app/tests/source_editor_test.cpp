// The editor on its own: its text as bytes (what goes in comes back, edited or not), plain
// colouring of long lines, completion next to bytes that are not UTF-8, and the zoom limits
// shared with the tree.

#include "source_editor.h"

#include <QTreeWidget>
#include <QtTest>
#include <string>

#include "fake_view.h"
#include "main_window.h"
#include "project_tree_view.h"
#include "sandbox.h"
#include "workbench_state.h"

using namespace velko;
using namespace velko::testing;

namespace {

using Sci = QsciScintillaBase;

QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string String(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A line of at least `size` bytes that are not UTF-8 text: Latin-1 letters, NUL bytes, a lone C2.
std::string LongBinaryLine(std::size_t size) {
    std::string line;
    while (line.size() < size) line += std::string("caf\xE9 \0\xC2 na\xEFve ", 14);
    return line + "|";
}

int Zoom(const SourceEditor& editor) {
    return static_cast<int>(editor.SendScintilla(Sci::SCI_GETZOOM));
}

}  // namespace

class SourceEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // File bytes go through the logic's conversion into the editor and back, once as loaded and
    // once after "x" was typed at the start; the saved bytes differ only by the "x", the line
    // ends (LF, one after the last line) and the trailing spaces of the edited line.
    void bytesComeBackAsTheyWent_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("Latin-1") << QByteArray("caf\xE9\nna\xEFve\n")
                                 << QByteArray("xcaf\xE9\nna\xEFve\n");
        QTest::newRow("NUL") << QByteArray("a\0b\n\0\n", 6) << QByteArray("xa\0b\n\0\n", 7);
        QTest::newRow("invalid sequences")
            << QByteArray("\xFF\xFE \x80\xBF \xC0\xAF \xED\xA0\x80 \xE2\x82 \xF5\x80\x80\x80\n")
            << QByteArray("x\xFF\xFE \x80\xBF \xC0\xAF \xED\xA0\x80 \xE2\x82 \xF5\x80\x80\x80\n");
        QTest::newRow("lone C2, no final LF") << QByteArray("\xC2") << QByteArray("x\xC2\n");
        QTest::newRow("C2 before a line break")
            << QByteArray("\xC2\n\xC2\n") << QByteArray("x\xC2\n\xC2\n");
        QTest::newRow("4-byte emoji")
            << QByteArray("\xF0\x9F\x98\x80!\n") << QByteArray("x\xF0\x9F\x98\x80!\n");
        QTest::newRow("UTF-8") << QByteArray("Grüße €\n") << QByteArray("xGrüße €\n");
        QTest::newRow("CR only") << QByteArray("one\rtwo\r\xE9\r")
                                 << QByteArray("xone\ntwo\n\xE9\n");
        QTest::newRow("CR LF") << QByteArray("a\r\n\r\nb\r\n") << QByteArray("xa\n\nb\n");
        QTest::newRow("empty last lines") << QByteArray("a\n\n\n") << QByteArray("xa\n\n\n");
        QTest::newRow("empty lines only") << QByteArray("\r\n\r\n") << QByteArray("x\n\n");
        QTest::newRow("trailing spaces of the edited line only")
            << QByteArray("caf\xE9  \nb  \n") << QByteArray("xcaf\xE9\nb  \n");
        const std::string line = LongBinaryLine(SourceEditor::kLongLineBytes + 100);
        QTest::newRow("long line") << Bytes(line + "\nend\n") << Bytes("x" + line + "\nend\n");
    }
    void bytesComeBackAsTheyWent() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        SourceEditor editor;
        const QByteArray text = Bytes(ToEditorText(String(file)));
        editor.SetFileText(text);
        QCOMPARE(editor.FileText(), text);
        QCOMPARE(editor.SendScintilla(Sci::SCI_GETCODEPAGE), long(Sci::SC_CP_UTF8));

        QTest::keyClick(&editor, Qt::Key_X);
        QCOMPARE(editor.ChangedLines(), QList<int>{0});
        QCOMPARE(Bytes(FromEditorText(String(editor.FileText()))), saved);
        editor.SetModifiedFlag(false);  // saved: trimming reaches the buffer too
        QCOMPARE(Bytes(FromEditorText(String(editor.FileText()))), saved);
        QVERIFY(!editor.IsModified());
    }

    // The gutter shows the line numbers once: the bookmark margin is a symbol margin.
    void gutterShowsLineNumbersOnce() {
        SourceEditor editor;
        int numberMargins = 0;
        for (unsigned long margin = 0; margin < 5; ++margin)
            if (editor.SendScintilla(Sci::SCI_GETMARGINTYPEN, margin) == Sci::SC_MARGIN_NUMBER)
                ++numberMargins;
        QCOMPARE(numberMargins, 1);
    }

    // A read-only editor still takes a page's text, and stays read-only.
    void readOnlyEditorTakesAPage() {
        SourceEditor editor;
        editor.setReadOnly(true);
        editor.SetFileText("first\nsecond");
        QCOMPARE(editor.FileText(), QByteArray("first\nsecond"));
        QVERIFY(editor.isReadOnly());
        QTest::keyClick(&editor, Qt::Key_X);
        QCOMPARE(editor.FileText(), QByteArray("first\nsecond"));
    }

    // A page with a long line shows in plain colours; the next normal page is HTML again.
    void longLinesSwitchToPlainColours() {
        SourceEditor editor;
        editor.SetFileText("<p>\n<zzz>\n</p>");
        QVERIFY(!editor.PlainStyling());
        editor.SetFileText(Bytes(std::string(SourceEditor::kLongLineBytes, 'a')));
        QVERIFY(editor.PlainStyling());
        QCOMPARE(editor.SendScintilla(Sci::SCI_GETLEXER), long(Sci::SCLEX_CONTAINER));
        // Typed bytes get a plain style of their own, the other one than their neighbour's.
        editor.SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "xy");
        editor.SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
        const long typed = editor.SendScintilla(Sci::SCI_GETSTYLEAT, 0UL);
        QVERIFY(typed != 0);
        QVERIFY(typed != editor.SendScintilla(Sci::SCI_GETSTYLEAT, 1UL));
        QCOMPARE(editor.SendScintilla(Sci::SCI_GETSTYLEAT, 2UL), typed);
        // A long line pasted in, then another page loaded before the switch could come: that
        // page keeps its HTML colours.
        editor.SetFileText("<p>\n<zzz>\n</p>");
        const std::string line(SourceEditor::kLongLineBytes, 'b');
        editor.SendScintilla(Sci::SCI_APPENDTEXT, line.size(), line.c_str());
        editor.SetFileText("<p>\n<zzz>\n</p>");
        QCoreApplication::processEvents();
        QVERIFY(!editor.PlainStyling());
        editor.SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
        // Known and unknown tags are told apart again: the lexer has its keywords back.
        QVERIFY(editor.SendScintilla(Sci::SCI_GETSTYLEAT, 1UL) !=
                editor.SendScintilla(Sci::SCI_GETSTYLEAT, 5UL));
        QVERIFY(editor.SendScintilla(Sci::SCI_GETFOLDLEVEL, 0UL) & Sci::SC_FOLDLEVELHEADERFLAG);
    }

    // A long line pasted into a page with a folded block: the switch to plain colours unfolds
    // it first, so no line stays hidden.
    void pastedLongLineUnfoldsFirst() {
        SourceEditor editor;
        editor.resize(600, 400);
        editor.show();
        editor.SetFileText("<div>\n<p>inside</p>\n</div>\nend");
        editor.SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
        editor.foldLine(0);
        QVERIFY(!editor.SendScintilla(Sci::SCI_GETLINEVISIBLE, 1UL));
        const std::string line(SourceEditor::kLongLineBytes, 'a');
        editor.SendScintilla(Sci::SCI_INSERTTEXT, editor.SendScintilla(Sci::SCI_GETLENGTH),
                             ("\n" + line).c_str());
        QTRY_VERIFY(editor.PlainStyling());
        for (unsigned long line = 0; line < 5; ++line)
            QVERIFY(editor.SendScintilla(Sci::SCI_GETLINEVISIBLE, line));
        QCOMPARE(editor.FileText(), Bytes("<div>\n<p>inside</p>\n</div>\nend\n" + line));
    }

    // The token before the caret is found by bytes: bytes that are not UTF-8 in front of it stay.
    void completionNextToBytesThatAreNotUtf8_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expanded");
        QTest::newRow("Latin-1 word") << QByteArray("caf\xE9 p") << QByteArray("caf\xE9 <p></p>");
        QTest::newRow("cut sequence") << QByteArray("\xE2\x82 p") << QByteArray("\xE2\x82 <p></p>");
        QTest::newRow("emoji") << QByteArray("\xF0\x9F\x98\x80(p")
                               << QByteArray("\xF0\x9F\x98\x80(<p></p>");
        QTest::newRow("no-break space")
            << QByteArray("a\xC2\xA0p") << QByteArray("a\xC2\xA0<p></p>");
        // A token holding such a byte matches nothing: the key types its blank.
        QTest::newRow("in the token") << QByteArray("\xE9p") << QByteArray("\xE9p ");
    }
    void completionNextToBytesThatAreNotUtf8() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expanded);
        SourceEditor editor;
        editor.SetOptions(true, true, false);  // the blank typed below stays
        editor.SetFileText(text);
        editor.SendScintilla(Sci::SCI_GOTOPOS, editor.SendScintilla(Sci::SCI_GETLENGTH));
        QTest::keyClick(&editor, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(editor.FileText(), expanded);
    }

    // Ctrl+wheel far past the editor's zoom limits, up and down: the tree moves only by what the
    // editor applied, so the two stay in step.
    void zoomStaysInStepWithTheTreePastTheLimits() {
        Sandbox box;
        FakeInteraction ask;
        TfrmMain frm(&ask, box.Env(box.Path("start")));
        frm.show();
        SourceEditor* editor = frm.seEditor();
        const int zoom = Zoom(*editor);
        const int treePoints = frm.tvProject()->font().pointSize();
        const auto wheel = [&](int steps) {
            for (int i = 0; i < std::abs(steps); ++i) {
                QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(),
                                  QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton,
                                  Qt::ControlModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(editor->viewport(), &event);
            }
            QCOMPARE(frm.tvProject()->font().pointSize() - treePoints, Zoom(*editor) - zoom);
        };
        wheel(40);
        QCOMPARE(Zoom(*editor), 20);
        wheel(-70);
        QCOMPARE(Zoom(*editor), -10);
        wheel(3);
        QCOMPARE(Zoom(*editor), -7);

        QCOMPARE(editor->ZoomBy(100), 27);
        QCOMPARE(editor->ZoomBy(1), 0);
        QCOMPARE(editor->ZoomBy(-100), -30);
    }
};

QTEST_MAIN(SourceEditorTest)
#include "source_editor_test.moc"
