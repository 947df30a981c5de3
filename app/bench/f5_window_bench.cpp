// F5 in the real window, timed: starts the workbench in a project (as the user would, through
// velko.config's proj_dir), shows the window, presses F5 and waits until Generate has ended.
// Prints the time until the window was shown and the time of the Generate run.
//
//   f5_window_bench PROJECT_DIR [--pane] [--screenshot FILE]
//
// --pane ticks "enable log" before F5 (the debug file follows the project's preferences);
// --screenshot saves a picture of the window about 300 ms into the run. Run it under Xvfb
// (bench/f5_bench.sh does) or with QT_QPA_PLATFORM=offscreen.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <string>

#include "main_window.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: f5_window_bench PROJECT_DIR [--pane] [--screenshot FILE]\n");
        return 2;
    }
    const std::string project = argv[1];
    bool pane = false;
    QString screenshot;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pane") == 0) pane = true;
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot = argv[++i];
    }
    QApplication::setApplicationName(QStringLiteral("Velko"));
    QApplication app(argc, argv);

    QElapsedTimer clock;
    clock.start();
    velko::TfrmMain window(nullptr, velko::ProcessStartEnvironment(project));
    window.FormCreate();
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    const double shown = clock.nsecsElapsed() / 1e9;

    if (pane) window.cbLogEnable()->setChecked(true);
    QApplication::processEvents();
    clock.restart();
    window.FindAction(QStringLiteral("miProjGen"))->trigger();
    bool photographed = screenshot.isEmpty();
    while (window.workbench().Busy()) {
        // Wait for events as the application's own loop does (the ticker sends one about every
        // 33 ms): a loop that polls would take a core from the generator.
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!photographed && clock.elapsed() > 300) {
            window.grab().save(screenshot);
            photographed = true;
        }
    }
    const double generate = clock.nsecsElapsed() / 1e9;
    std::printf("shown %.3f s\ngenerate %.3f s\n", shown, generate);
    // Leave without the close's saves: the bench must not change the project.
    std::fflush(stdout);
    std::_Exit(0);
}
