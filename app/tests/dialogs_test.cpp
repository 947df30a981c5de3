// The three small dialogs: the insert-type chooser remembers its item and takes Esc as Abort; the
// object picker makes a kind's directory, lists its files, previews pictures by extension and
// reports a picture it cannot decode, and runs the file manager without freezing the window; the
// help window shows a text and calls back for its web page.

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frm_help.h"
#include "frm_insert.h"
#include "frm_objects.h"
#include "object_picker.h"
#include "when_modal.h"

using namespace velko;
using velko::testing::WhenModal;
namespace fs = std::filesystem;

namespace {

// A 1 x 1 GIF (Qt reads GIF but does not write it).
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
    "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00"
    "\x02\x02\x44\x01\x00;",
    43);

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteImage(const fs::path& path, int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(QFile::decodeName(QByteArray::fromStdString(path.string())), format));
}

QSize PreviewSizeShown(const TfrmObjects& picker) {
    const QPixmap pixmap = picker.ImagePreview()->pixmap();
    return pixmap.isNull() ? QSize() : pixmap.size();
}

struct RunCall {
    std::string program, argument, workingDir;
};

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // Two columns filled row by row; item 0 at start; the item confirmed with Ok comes back
    // the next time; Esc and Abort give nothing and undo a change made meanwhile.
    void chooserRemembersItemAndEscAborts() {
        TfrmInsert chooser;
        QCOMPARE(chooser.objectName(), QStringLiteral("frmInsert"));
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Insert"));
        QCOMPARE(chooser.ItemIndex(), 0);
        QCOMPARE(chooser.Item(8)->text(), QStringLiteral(".&js"));
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        const QPoint p0 = chooser.Item(0)->pos(), p1 = chooser.Item(1)->pos(),
                     p2 = chooser.Item(2)->pos();
        QCOMPARE(p1.y(), p0.y());
        QVERIFY(p1.x() > p0.x());
        QCOMPARE(p2.x(), p0.x());
        QVERIFY(p2.y() > p0.y());
        chooser.hide();

        WhenModal([&](QWidget*) {
            chooser.Item(8)->click();
            chooser.btOk()->click();
        });
        QCOMPARE(chooser.Choose(), std::optional<int>(8));

        WhenModal([&](QWidget* modal) {
            QCOMPARE(modal, &chooser);
            QCOMPARE(chooser.ItemIndex(), 8);  // shown again with .js selected
            chooser.Item(2)->click();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(chooser.Choose(), std::nullopt);
        QCOMPARE(chooser.ItemIndex(), 8);

        WhenModal([&](QWidget*) { chooser.btAbort()->click(); });
        QCOMPARE(chooser.Choose(), std::nullopt);

        int helped = 0;
        chooser.onHelp = [&] { ++helped; };
        chooser.bnHelpInsert()->click();
        QCOMPARE(helped, 1);
    }

    // A missing kind directory is made (one level, relative to the project directory) and
    // listed empty; the list holds ordinary, visible files sorted by name, and refresh shows
    // files added and removed outside.
    void pickerMakesDirectoryAndListsFiles() {
        QTemporaryDir tmp;
        const fs::path project = tmp.path().toStdString();
        const fs::path absolute = project / "elsewhere";
        fs::create_directory(absolute);
        WriteBytes(absolute / "b.png", "");
        WriteBytes(absolute / "A.txt", "");
        WriteBytes(absolute / "c.GIF", "");
        WriteBytes(absolute / ".hidden", "");
        fs::create_directory(absolute / "sub");
        fs::create_symlink("A.txt", absolute / "link.txt");

        TfrmObjects picker;
        QCOMPARE(picker.windowTitle(), QStringLiteral("Objects"));
        QCOMPARE(picker.Directory(), std::string("none"));
        picker.SetKinds({"images=pics", "deep=missing/two", "tables=" + absolute.string()},
                        project.string());
        QCOMPARE(picker.cbObject()->count(), 3);
        QCOMPARE(picker.cbObject()->itemText(0), QStringLiteral("images=pics"));
        QVERIFY(fs::is_directory(project / "pics"));
        QCOMPARE(picker.Directory(), (project / "pics").string());
        QCOMPARE(picker.flbObjects()->count(), 0);

        QString message;  // one level only: the missing parent is not made
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            message = box->text();
            box->accept();
        });
        picker.cbObject()->setCurrentIndex(1);
        QVERIFY2(message.contains(QString::fromStdString((project / "missing/two").string())),
                 qPrintable(message));
        QVERIFY(!fs::exists(project / "missing"));
        QCOMPARE(picker.flbObjects()->count(), 0);

        picker.cbObject()->setCurrentIndex(2);
        QCOMPARE(picker.Directory(), absolute.string());
        QStringList names;
        for (int i = 0; i < picker.flbObjects()->count(); ++i)
            names << picker.flbObjects()->item(i)->text();
        QCOMPARE(names, (QStringList{"A.txt", "b.png", "c.GIF", "link.txt"}));

        WriteBytes(absolute / "d.css", "");
        fs::remove(absolute / "b.png");
        picker.sbRefresh()->click();
        QCOMPARE(picker.flbObjects()->count(), 4);
        QCOMPARE(picker.flbObjects()->item(1)->text(), QStringLiteral("c.GIF"));
        QCOMPARE(picker.flbObjects()->item(2)->text(), QStringLiteral("d.css"));
    }

    // Pictures are previewed by their extension, case ignored: a larger side is shrunk to the
    // box, a smaller one kept; any other extension empties the preview. A file name that is
    // no valid text is listed, previewed and returned byte for byte.
    void pickerPreviewsByExtension() {
        QTemporaryDir tmp;
        const fs::path dir = tmp.path().toStdString();
        WriteImage(dir / "Photo.JPG", 120, 40, "JPEG");
        WriteImage(dir / "small.png", 20, 10, "PNG");
        WriteImage(dir / "wide.pnm", 200, 50, "PPM");
        WriteBytes(dir / "dot.gif", kGif);
        WriteBytes(dir / "notes.txt", "text");
        const std::string oddName = "caf\xe9.jpeg";  // Latin-1 bytes, not UTF-8
        WriteImage(dir / "tmp.jpeg", 300, 300, "JPEG");
        fs::rename(dir / "tmp.jpeg", dir / oddName);

        TfrmObjects picker;
        picker.SetDirectory(dir.string());
        const struct {
            std::string file;
            QSize shown;
        } cases[] = {
            {"Photo.JPG", {90, 40}}, {"small.png", {20, 10}}, {"wide.pnm", {90, 50}},
            {"dot.gif", {1, 1}},     {"notes.txt", {}},       {oddName, {90, 90}},
        };
        for (const auto& c : cases) {
            // Another picture shown before, so an emptied preview is the new file's doing.
            QVERIFY(picker.SelectFile(c.file == "small.png" ? "wide.pnm" : "small.png"));
            QVERIFY(!PreviewSizeShown(picker).isEmpty());
            QVERIFY2(picker.SelectFile(c.file), c.file.c_str());
            QCOMPARE(picker.SelectedFile(), std::optional<std::string>(c.file));
            QCOMPARE(PreviewSizeShown(picker), c.shown);
        }
        fs::remove(dir / oddName);  // QTemporaryDir cannot name it
    }

    // An undecodable picture: an error box naming the file, the preview empty, the picker open.
    void pickerReportsUndecodablePicture() {
        QTemporaryDir tmp;
        const fs::path dir = tmp.path().toStdString();
        WriteImage(dir / "good.png", 10, 10, "PNG");
        WriteBytes(dir / "broken.png", "not a picture at all");
        WriteImage(dir / "png-inside.jpg", 10, 10, "PNG");  // read as JPEG, as named

        TfrmObjects picker;
        picker.show();
        picker.SetDirectory(dir.string());
        for (const char* bad : {"broken.png", "png-inside.jpg"}) {
            QVERIFY(picker.SelectFile("good.png"));
            QCOMPARE(PreviewSizeShown(picker), QSize(10, 10));
            QString message;
            WhenModal([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                message = box->text();
                box->accept();
            });
            QVERIFY(picker.SelectFile(bad));
            QVERIFY2(message.contains(QString::fromStdString((dir / bad).string())),
                     qPrintable(message));
            QCOMPARE(PreviewSizeShown(picker), QSize());
            QVERIFY(picker.isVisible());
        }
    }

    // Explore runs nothing before a directory is set or without a file manager; otherwise it
    // starts the file manager on the directory with an empty argument, and Open on the selected
    // file; a file manager that does not start is ignored.
    void pickerExploreAndOpen() {
        QTemporaryDir tmp;
        const fs::path dir = tmp.path().toStdString();
        WriteBytes(dir / "a.txt", "");
        WriteBytes(dir / "b.txt", "");

        TfrmObjects picker;
        std::vector<RunCall> calls;
        int startResult = -1;
        picker.startProgram = [&](const std::string& program, const std::string& argument,
                                  const std::string& workingDir) {
            calls.push_back({program, argument, workingDir});
            return startResult;
        };
        picker.programEnded = [](int) { return true; };
        std::string manager = "files";
        picker.fileManager = [&] { return manager; };

        picker.btExplore()->click();
        QVERIFY(calls.empty());  // directory "none"

        picker.SetDirectory(dir.string());
        manager = "";
        picker.btExplore()->click();
        QVERIFY(calls.empty());  // no file manager
        manager = "files";

        picker.btExplore()->click();
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].program, std::string("files"));
        QCOMPARE(calls[0].argument, std::string());
        QCOMPARE(calls[0].workingDir, dir.string());
        QVERIFY(!picker.Waiting());  // it did not start

        picker.bnOpen()->click();
        QCOMPARE(calls.size(), size_t(1));  // nothing selected
        QVERIFY(picker.SelectFile("a.txt"));
        startResult = 7;
        picker.bnOpen()->click();
        QCOMPARE(calls.size(), size_t(2));
        QCOMPARE(calls[1].argument, std::string("a.txt"));
        QCOMPARE(calls[1].workingDir, dir.string());
        QVERIFY(picker.Waiting());
        QTRY_VERIFY(!picker.Waiting());

        // The owner's choice runs instead: the desktop opener for a missing file manager.
        picker.chooseFileManager = [](const std::string& program, const std::string& argument,
                                      const std::string& workingDir) {
            return ProgramRun{"opener", program + "|" + argument + "|" + workingDir, true};
        };
        picker.btExplore()->click();
        QCOMPARE(calls.size(), size_t(3));
        QCOMPARE(calls[2].program, std::string("opener"));
        QCOMPARE(calls[2].argument, "files||" + dir.string());
        QTRY_VERIFY(!picker.Waiting());
    }

    // A real file manager (a script) that runs until the test lets it end: the picker shows
    // that it waits and goes on handling events; Esc, keys and clicks meanwhile are dropped;
    // "Stop waiting" ends the wait and reads the list again, and the program's end reads it
    // once more. Open waits the same way until its program ends by itself.
    void pickerWaitsForTheFileManagerWithoutBlocking() {
        QTemporaryDir tmp;
        const fs::path root = tmp.path().toStdString();
        const fs::path dir = root / "images";
        fs::create_directory(dir);
        WriteBytes(dir / "a.txt", "");
        const fs::path script = root / "file-manager";
        const fs::path calls = root / "calls.txt";
        const fs::path release = root / "release";
        WriteBytes(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$PWD\" \"$1\" >> '" + calls.string() +
                               "'\necho output that nobody reads\ntouch while-open.txt\n"
                               "while [ ! -e '" +
                               release.string() + "' ]; do sleep 0.02; done\ntouch at-end.txt\n");
        fs::permissions(script, fs::perms::owner_all);

        TfrmObjects picker;
        picker.fileManager = [&] { return script.string(); };
        picker.SetKinds({"images=" + dir.string()}, root.string());
        const auto listed = [&] {
            QStringList names;
            for (int i = 0; i < picker.flbObjects()->count(); ++i)
                names << picker.flbObjects()->item(i)->text();
            return names;
        };
        std::optional<ObjectChoice> chosen;
        bool done = false;
        WhenModal([&](QWidget*) {
            QVERIFY(picker.SelectFile("a.txt"));
            picker.btExplore()->click();  // returns at once
            QVERIFY(picker.Waiting());
            QVERIFY(picker.pnWaiting()->isVisible());
            QVERIFY(picker.lbWaiting()->text().startsWith(QStringLiteral("Waiting for")));
            QVERIFY(picker.btStopWaiting()->isEnabled());
            // The button stands beside the text, not over it.
            QVERIFY(picker.btStopWaiting()->geometry().left() >=
                    picker.lbWaiting()->geometry().right());
            for (QWidget* off : std::initializer_list<QWidget*>{
                     picker.flbObjects(), picker.cbObject(), picker.btInsertOk(), picker.btAbort(),
                     picker.btExplore(), picker.bnOpen(), picker.sbRefresh()})
                QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
            QTRY_VERIFY(fs::exists(dir / "while-open.txt"));
            QCOMPARE(listed(), QStringList{"a.txt"});  // not read while waiting
            // Input meanwhile is dropped: Esc does not close, Enter does not insert.
            QTest::keyClick(&picker, Qt::Key_Escape);
            QTest::keyClick(&picker, Qt::Key_Return);
            QTest::keyClick(picker.flbObjects(), Qt::Key_Down);
            picker.close();
            QTest::qWait(150);
            QVERIFY(picker.isVisible());
            QVERIFY(picker.Waiting());

            picker.btStopWaiting()->click();
            QVERIFY(!picker.Waiting());
            QVERIFY(!picker.pnWaiting()->isVisible());
            QVERIFY(picker.flbObjects()->isEnabled() && picker.btInsertOk()->isEnabled());
            QCOMPARE(listed(), (QStringList{"a.txt", "while-open.txt"}));
            QCOMPARE(picker.SelectedFile(), std::optional<std::string>("a.txt"));
            WriteBytes(release, "");
            QTRY_COMPARE(listed(), (QStringList{"a.txt", "at-end.txt", "while-open.txt"}));

            // Open: the selected file as the argument; the wait ends with the program.
            fs::remove(dir / "at-end.txt");
            picker.bnOpen()->click();
            QTRY_VERIFY(!picker.Waiting());
            QCOMPARE(listed(), (QStringList{"a.txt", "at-end.txt", "while-open.txt"}));
            QVERIFY(picker.isVisible());  // the Esc above was not kept for later
            picker.btInsertOk()->click();
            done = true;
        });
        chosen = picker.Choose();
        QVERIFY(done);
        QVERIFY(chosen);
        QCOMPARE(chosen->fileName, std::string("a.txt"));
        const std::string canonical = fs::canonical(dir).string();
        QCOMPARE(QString::fromStdString(ReadBytes(calls)),
                 QString::fromStdString(canonical + "|\n" + canonical + "|a.txt\n"));
    }

    // The preview follows a click as it follows the keys; an empty objects.list shows no files
    // and leaves nothing to explore.
    void pickerPreviewsAClickAndEmptyKindsShowNoFiles() {
        QTemporaryDir tmp;
        const fs::path dir = tmp.path().toStdString();
        WriteImage(dir / "a.png", 20, 10, "PNG");
        WriteImage(dir / "b.png", 30, 15, "PNG");
        TfrmObjects picker;
        std::vector<RunCall> runs;
        picker.startProgram = [&](const std::string& program, const std::string& argument,
                                  const std::string& workingDir) {
            runs.push_back({program, argument, workingDir});
            return -1;
        };
        picker.fileManager = [] { return std::string("files"); };
        picker.SetKinds({"images=" + dir.string()}, dir.string());
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // The components carry their names; the kind list lies above the file list.
        for (const char* name :
             {"sbRefresh", "cbObject", "flbObjects", "ImagePreview", "btNew", "btExplore", "bnOpen",
              "bnHelpObjects", "btAbort", "btInsertOk", "pnWaiting", "lbWaiting", "btStopWaiting"})
            QVERIFY2(picker.findChild<QWidget*>(QString::fromLatin1(name)), name);
        QVERIFY(picker.cbObject()->mapTo(&picker, QPoint(0, picker.cbObject()->height())).y() <=
                picker.flbObjects()->mapTo(&picker, QPoint(0, 0)).y());
        for (const auto& [row, size] : {std::pair{1, QSize(30, 15)}, std::pair{0, QSize(20, 10)}}) {
            QListWidget* list = picker.flbObjects();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(row)).center());
            QCOMPARE(list->currentRow(), row);
            QCOMPARE(PreviewSizeShown(picker), size);
        }
        QTest::keyClick(picker.flbObjects(), Qt::Key_Down);
        QCOMPARE(PreviewSizeShown(picker), QSize(30, 15));

        picker.SetKinds({}, dir.string());
        QCOMPARE(picker.cbObject()->count(), 0);
        QCOMPARE(picker.Directory(), std::string("none"));
        QCOMPARE(picker.flbObjects()->count(), 0);
        QCOMPARE(PreviewSizeShown(picker), QSize());
        picker.btExplore()->click();
        QVERIFY(runs.empty());
    }

    // Insert returns the list's directory and the selected file; Abort and Insert without a
    // selection return nothing; Help calls back.
    void pickerChoosesFile() {
        QTemporaryDir tmp;
        const fs::path dir = tmp.path().toStdString();
        WriteBytes(dir / "a.txt", "");
        TfrmObjects picker;
        picker.SetKinds({"texts=" + dir.string()}, "/nonexistent");

        WhenModal([&](QWidget*) {
            QCOMPARE(picker.focusWidget(), picker.cbObject());
            picker.btInsertOk()->click();
        });
        QVERIFY(!picker.Choose());

        WhenModal([&](QWidget*) {
            QVERIFY(picker.SelectFile("a.txt"));
            picker.btInsertOk()->click();
        });
        const std::optional<ObjectChoice> chosen = picker.Choose();
        QVERIFY(chosen);
        QCOMPARE(chosen->directory, dir.string());
        QCOMPARE(chosen->fileName, std::string("a.txt"));

        WhenModal([&](QWidget*) { picker.btAbort()->click(); });
        QVERIFY(!picker.Choose());

        int helped = 0;
        picker.onHelp = [&] { ++helped; };
        picker.bnHelpObjects()->click();
        QCOMPARE(helped, 1);
        QVERIFY(!picker.btNew()->isEnabled());
    }

    // The help window starts as "frmHelp" with "Help"; ShowText sets caption and text and is
    // modal until Close; the text is kept; Webpage calls back.
    void helpWindowShowsText() {
        TfrmHelp help;
        QCOMPARE(help.windowTitle(), QStringLiteral("frmHelp"));
        QCOMPARE(help.Memo1()->toPlainText(), QStringLiteral("Help"));

        int webpage = 0;
        help.onWebpage = [&] { ++webpage; };
        bool wasModal = false;
        WhenModal([&](QWidget* modal) {
            wasModal = modal == &help;
            help.bnWebpage()->click();
            QVERIFY(help.isVisible());  // the web page opens beside the window
            help.bnClose()->click();
        });
        help.ShowText(QStringLiteral("Editor commands and shortcuts"),
                      QStringLiteral("Commands:\n Copy  Ctrl+C\n"));
        QVERIFY(wasModal);
        QCOMPARE(webpage, 1);
        QVERIFY(!help.isVisible());
        QCOMPARE(help.windowTitle(), QStringLiteral("Editor commands and shortcuts"));
        QCOMPARE(help.Memo1()->toPlainText(), QStringLiteral("Commands:\n Copy  Ctrl+C\n"));
        QVERIFY(!help.Memo1()->isReadOnly());
    }

    // Pictures of the three dialogs for the documentation, when VELKO_SHOTS_DIR names a
    // directory (run under Xvfb for the real style and fonts).
    void screenshots() {
        const QByteArray shots = qgetenv("VELKO_SHOTS_DIR");
        if (shots.isEmpty()) QSKIP("VELKO_SHOTS_DIR not set");
        const QString out = QFile::decodeName(shots) + QStringLiteral("/dialogs-");
        QTemporaryDir tmp;
        const fs::path project = tmp.path().toStdString();
        fs::create_directory(project / "website");
        fs::create_directory(project / "website" / "images");
        WriteImage(project / "website/images/logo.png", 160, 120, "PNG");
        WriteBytes(project / "website/images/banner.jpg", "");
        WriteBytes(project / "website/images/notes.txt", "");

        TfrmInsert chooser;
        chooser.SetItemIndex(8);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QVERIFY(chooser.grab().save(out + QStringLiteral("insert.png")));

        TfrmObjects picker;
        picker.SetKinds({"images=website/images", "tables=website/tables"}, project.string());
        QVERIFY(picker.SelectFile("logo.png"));
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QVERIFY(picker.grab().save(out + QStringLiteral("objects.png")));
        // Waiting for the file manager of Explore.
        picker.startProgram = [](const std::string&, const std::string&, const std::string&) {
            return 1;
        };
        picker.programEnded = [](int) { return false; };
        picker.fileManager = [] { return std::string("thunar"); };
        picker.btExplore()->click();
        QTest::qWait(50);
        QVERIFY(picker.grab().save(out + QStringLiteral("objects-waiting.png")));
        picker.btStopWaiting()->click();

        TfrmHelp help;
        help.setWindowTitle(QStringLiteral("Editor commands and shortcuts"));
        help.Memo1()->setPlainText(QStringLiteral(
            "Commands:\n Copy             Ctrl+C\n Cut              Ctrl+X\n"
            " MacroPlay        Ctrl+Shift+P\n MacroRecord      Ctrl+Shift+R\n"
            "Shortcuts:\n Ctrl+C            ecCopy\n Ctrl+Shift+P      MacroPlay\n"));
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QVERIFY(help.grab().save(out + QStringLiteral("help.png")));
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
