// The program commands where they meet Qt: the reference lookup and the editor-keys help on the
// real editor, and the documentation's address held against QUrl's own encoding.

#include "program_commands.h"

#include <QUrl>
#include <QtTest>

#include "fake_view.h"
#include "qtest_strings.h"
#include "source_editor.h"
#include "workbench.h"
#include "workbench_state.h"

using namespace velko;
using namespace velko::testing;

namespace {

const HelpAddresses kAddresses{"http://docs.test", "https://reference.test"};

// Records what it was asked to start, as the first word and the others joined by blanks.
struct Recorder {
    std::vector<std::string> arguments;
    ProgramStarter Starter() {
        return [this](const std::vector<std::string>& words, const std::string&) {
            std::string joined;
            for (std::size_t i = 1; i < words.size(); ++i) joined += (i > 1 ? " " : "") + words[i];
            arguments.push_back(joined);
            return true;
        };
    }
};

}  // namespace

class ProgramCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    // The same lookup on the real editor: its word positions and ranges in bytes.
    void referenceLookupOnTheRealEditor() {
        FakeView fake;
        FakeInteraction ask;
        SourceEditor editor;
        Workbench wb(Views{fake, fake, editor, fake, fake, fake}, ask);
        wb.SetBrowserCommand("browser");
        Recorder recorder;
        ProgramCommands programs(wb.ProgramParts(), kAddresses, recorder.Starter());
        editor.SetText("<p>ä</p>\nh1 { font-size: 2em }");
        const int font = int(std::string("<p>ä</p>\nh1 { f").size());
        editor.SetSelection(font, font);
        programs.miHelpReferenceClick();
        QCOMPARE(recorder.arguments.back(),
                 std::string("https://reference.test/wiki/Referenz:CSS/Eigenschaften/font-size"));
        QCOMPARE(editor.SelectedText(), std::string("font-size"));
        editor.SetSelection(1, 1);
        programs.miHelpReferenceClick();
        QCOMPARE(recorder.arguments.back(),
                 std::string("https://reference.test/wiki/Referenz:HTML/p"));
        QCOMPARE(editor.TextRange(3, 5), std::string("ä"));
        QCOMPARE(editor.TextRange(-4, 2), std::string("<p"));
    }

    void editorKeysHelpShowsTheRealKeyTable() {
        FakeView fake;
        FakeInteraction ask;
        SourceEditor editor;
        Workbench wb(Views{fake, fake, editor, fake, fake, fake}, ask);
        wb.cbLogEnableChange(true);
        wb.Programs().miHelpEditorKeysClick();
        QCOMPARE(fake.logLines.back(), std::string("show help on keys"));
        QCOMPARE(ask.helpTexts.size(), std::size_t(1));
        QCOMPARE(ask.helpTexts[0].first, std::string("Editor commands and shortcuts"));
        const std::string& text = ask.helpTexts[0].second;
        QVERIFY(text.rfind("Commands:\n Bl", 0) == 0);
        for (const char* line :
             {"\n MacroRecord      Ctrl+Shift+R \n", "\n MacroPlay        Ctrl+Shift+P \n",
              "\n Ctrl+Shift+R     MacroRecord\n", "\n Ctrl+Shift+P     MacroPlay\n",
              "\n Copy             Ctrl+C \n", "\n\nShortcuts:\n",
              "\n Ctrl+C           ecCopy\n"}) {
            QVERIFY2(text.find(line) != std::string::npos, line);
        }
        QVERIFY(text.find("2000") == std::string::npos);
        QCOMPARE(text.back(), '\n');
    }

    // A folder's address is percent-encoded as QUrl::fromLocalFile encodes it, and QUrl reads
    // the folder back from it.
    void documentationAddressIsEncodedAsQUrlEncodesIt() {
        QString ascii;
        for (char16_t c = 1; c < 128; ++c) ascii += QChar(c);
        const QString paths[] = {
            QStringLiteral("/usr/share/velko/doc"), QStringLiteral("/home/u/my docs/100% #1?/x"),
            QStringLiteral("/caf\u00e9/\u6587\u66f8"),
            QStringLiteral("/a\"b'c/[x]/+;=@:,$&!*()~_-."), QStringLiteral("/") + ascii};
        for (const QString& path : paths) {
            QCOMPARE(FileUrl(path.toStdString()),
                     QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString());
            QCOMPARE(QUrl(QString::fromStdString(FileUrl(path.toStdString()))).toLocalFile(), path);
        }
    }
};

QTEST_MAIN(ProgramCommandsTest)
#include "program_commands_test.moc"
