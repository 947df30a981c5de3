// Deleting a page's file through the window's interaction moves it into the desktop trash.

#include <QtTest>
#include <cstdlib>

#include "qt_interaction.h"
#include "sandbox.h"

using namespace velko;
using namespace velko::testing;

class DesktopTrashTest : public QObject {
    Q_OBJECT

  private slots:
    void theDesktopTrashKeepsADeletedFile() {
        // A home without a data directory yet: the trash is made there.
        Sandbox box;
        box.Env(box.Path("start"));  // anything written beside goes to the sandbox
        unsetenv("XDG_DATA_HOME");
        const std::string file = box.Path("site/gone.source");
        Sandbox::Write(file, "keep me");
        QtInteraction interaction;
        QVERIFY(interaction.MoveToTrash(file));
        QVERIFY(!Sandbox::Exists(file));
        QCOMPARE(Sandbox::Read(box.Home() + "/.local/share/Trash/files/gone.source"),
                 std::string("keep me"));
    }
};

QTEST_GUILESS_MAIN(DesktopTrashTest)
#include "desktop_trash_test.moc"
