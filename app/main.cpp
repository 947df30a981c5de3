#include <QApplication>
#include <QDir>
#include <QIcon>
#include <unistd.h>

#include "main_window.h"
#include "preview_pane.h"

int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("Velko"));
    // No application display name: Qt would add it to every window title, and the caption is
    // exactly what the workbench sets.
    // The preview pane's URL scheme is known to WebEngine only when registered before the
    // application exists.
    velko::PreviewPane::RegisterScheme();
    // Qt Quick (which WebEngine's view draws with) renders in software unless told otherwise:
    // with OpenGL the whole window would be composed through it, and every repaint of the
    // editor would cost a texture upload, far slower than typing needs where there is no GPU.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // WebEngine's sandbox refuses to start for root; as root the pane runs without it, and then
    // without the zygote processes too, which only serve the sandbox's way of starting helpers
    // and cost memory.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-zygote");
    }
    QApplication app(argc, argv);
    // Without a desktop's icon theme, use a common one when it is installed; the window falls back
    // to its bundled icons for anything missing.
    const QString theme = QIcon::themeName();
    if ((theme.isEmpty() || theme == QLatin1String("hicolor")) &&
        QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists()) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    velko::TfrmMain frmMain;
    // The end-to-end test reads what the preview pane shows from this file.
    const QByteArray trace = qgetenv("VELKO_PREVIEW_TRACE");
    if (!trace.isEmpty()) frmMain.SetPreviewTrace(QString::fromLocal8Bit(trace));
    frmMain.FormCreate();
    frmMain.show();
    return app.exec();
}
