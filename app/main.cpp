#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "huge_pages.h"
#include "main_window.h"
#include "preview_pane.h"
#include "settings.h"
#include "start_arguments.h"

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// What the window system's plugins said while the application was being made: the first message
// is the reason given when no window can be opened; otherwise all are printed afterwards.
std::vector<std::string> platformMessages;

// Installed while the application is made: a platform that cannot be opened ends the program with
// one line that says why, not with the toolkit's abort and its advice to reinstall.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const std::string reason =
            platformMessages.empty() ? std::string() : platformMessages.front();
        std::fprintf(stderr, "%s\n", velko::WindowSystemFailedMessage(reason).c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (context.category && std::string(context.category).starts_with("qt.qpa")) {
        platformMessages.push_back(message.section(QLatin1Char('\n'), 0, 0).toStdString());
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv) {
    velko::StartWithHugePages(argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // --help and --version need no window: answered before the toolkit starts.
    const velko::StartArguments early = velko::ParseStartArguments(arguments);
    if (early.action == velko::StartArguments::Action::Help) {
        std::fputs(velko::UsageText().c_str(), stdout);
        return 0;
    }
    if (early.action == velko::StartArguments::Action::Version) {
        std::fputs(velko::VersionText().c_str(), stdout);
        return 0;
    }
    const std::string noDisplay =
        velko::NoDisplayMessage({velko::ChosenPlatform(arguments, Environment("QT_QPA_PLATFORM")),
                                 Environment("DISPLAY"), Environment("WAYLAND_DISPLAY")});
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }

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
    const QtMessageHandler previousHandler = qInstallMessageHandler(StartupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    for (const std::string& message : platformMessages)
        std::fprintf(stderr, "%s\n", message.c_str());

    // The toolkit has taken its own options out: what is left is Velko's.
    const velko::StartArguments start =
        velko::ParseStartArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (start.action == velko::StartArguments::Action::Error) {
        std::fprintf(stderr, "%s\n", start.error.c_str());
        return 2;
    }
    std::string projectDir;
    if (!start.projectDir.empty()) {
        std::string error;
        projectDir = velko::StartProjectDir(start.projectDir,
                                            velko::CurrentDirectory().value_or("/"), error);
        if (projectDir.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // Without a desktop's icon theme, use a common one when it is installed; the window falls back
    // to its bundled icons for anything missing.
    const QString theme = QIcon::themeName();
    if ((theme.isEmpty() || theme == QLatin1String("hicolor")) &&
        QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists()) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    velko::TfrmMain frmMain;
    frmMain.FitIntoScreen();
    if (!projectDir.empty()) frmMain.workbench().SetStartProject(projectDir);
    // The end-to-end test reads what the preview pane shows from this file.
    const QByteArray trace = qgetenv("VELKO_PREVIEW_TRACE");
    if (!trace.isEmpty()) frmMain.SetPreviewTrace(QString::fromLocal8Bit(trace));
    frmMain.FormCreate();
    frmMain.show();
    return app.exec();
}
