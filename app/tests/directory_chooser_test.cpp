// The directory chooser of Project → Change (Ctrl+O) in the real window with its real dialogs:
// its Help button opens the chooser's documentation page, Cancel keeps the project, and a
// directory chosen in it is opened.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "main_window.h"
#include "program_commands.h"
#include "started_workbench.h"
#include "workbench_state.h"
#include "when_modal.h"

using namespace velko;
using namespace velko::testing;

// Drives the main window through a modal directory chooser, once cancelled and once confirmed, and
// checks the workbench's project directory after each. Code handed to WhenModal acts on the dialog
// while trigger() is still waiting for it, so it is registered before the action is triggered.
// Programs the window would start are recorded in a list instead.
class DirectoryChooserTest : public QObject {
    Q_OBJECT

  private slots:
    void chooserHasHelpAndOpensTheChosenDirectory() {
        Sandbox box;
        const std::string project = SmallSite(box);
        const std::string other = box.Project("other", "other.source\n");
        // Written before the window is built, since the start project comes from this file; the
        // chooser is later expected to open there.
        Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n");
        TfrmMain window(nullptr, box.Env(box.Path("start")));  // the real dialogs
        window.FormCreate();
        std::vector<std::vector<std::string>> started;
        window.workbench().Programs().SetProgramStarter(
            [&](const std::vector<std::string>& words, const std::string&) {
                started.push_back(words);
                return true;
            });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // A failing QVERIFY inside the lambda returns from the lambda alone, so this flag stays
        // false when a check fails or no dialog appears.
        bool seen = false;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QStringLiteral("dlgSelDir"));
            QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
            QCOMPARE(dialog->viewMode(), QFileDialog::Detail);
            QVERIFY(dialog->isSizeGripEnabled());
            // Both sides are canonical, so a symbolic link in the sandbox path cannot make equal
            // directories differ.
            QCOMPARE(QDir(dialog->directory()).canonicalPath().toStdString(),
                     std::filesystem::canonical(project).string());
            auto* help = dialog->findChild<QPushButton*>(QStringLiteral("bnHelp"));
            QVERIFY(help);
            QCOMPARE(help->text(), QStringLiteral("&Help"));
            QVERIFY(help->isVisible());
            help->click();
            QVERIFY(dialog->isVisible());  // Help leaves the chooser open
            const std::string browser = window.workbench().Settings().programs.internet;
            const std::string base = window.workbench().Programs().Addresses().documentationBase;
            // Exactly one start is expected, and the size is checked before started[0] is read.
            QCOMPARE(started.size(), std::size_t(1));
            QCOMPARE(started[0], (std::vector<std::string>{
                                     browser, base + "/velko/menu.html#TSelectDirectoryDialog"}));
            seen = true;
            dialog->reject();
        });
        window.FindAction("miProjChange")->trigger();
        QVERIFY(seen);
        QCOMPARE(window.workbench().ProjectDir(), project);

        // A directory typed into the chooser and confirmed is opened.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // This is the name Qt gives the line edit in its own widget-based file dialog; a
            // native dialog would have no such child.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QString::fromStdString(other));
            QTest::keyClick(name, Qt::Key_Return);
        });
        window.FindAction("miProjChange")->trigger();
        QCOMPARE(window.workbench().ProjectDir(), other);

        // Unset and empty both skip the screenshot, so an ordinary run ends after two choosers.
        const QByteArray shots = qgetenv("VELKO_SHOTS_DIR");
        if (!shots.isEmpty()) {
            WhenModal([&](QWidget* modal) {
                modal->resize(640, 420);
                // Runs the event loop so the new size is laid out and painted before the grab.
                QTest::qWait(200);
                QVERIFY(modal->grab().save(QFile::decodeName(shots) +
                                           QStringLiteral("/dialog-directory.png")));
            });
            window.FindAction("miProjChange")->trigger();
        }
    }
};

QTEST_MAIN(DirectoryChooserTest)
#include "directory_chooser_test.moc"
