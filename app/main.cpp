#include <QApplication>
#include <QDir>
#include <QIcon>

#include "main_window.h"

int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("Velko"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velko"));
    QApplication app(argc, argv);
    // Without a desktop's icon theme, use a common one when it is installed; the window falls back
    // to its bundled icons for anything missing.
    const QString theme = QIcon::themeName();
    if ((theme.isEmpty() || theme == QLatin1String("hicolor")) &&
        QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists()) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    velko::TfrmMain frmMain;
    frmMain.FormCreate();
    frmMain.show();
    return app.exec();
}
