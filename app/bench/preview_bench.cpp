// The preview pane, timed in the real window on a big project (make_site.py's Velko site):
//  - the page made in memory from an unsaved text (the generator alone), the first time (the
//    shared part made) and per keystroke;
//  - keystroke -> the pane shows the new text, beyond the debounce;
//  - keystroke -> editor repainted, with the pane hidden and shown;
//  - memory of the window (the process and its WebEngine helpers) without and with the pane;
//  - Ctrl+S -> the output page written by the incremental run.
// Medians over the rounds. The project is generated once first (as a writer's would be).
//
//   preview_bench PROJECT_DIR [--rounds N] [--screenshot FILE]
//
// Run it under Xvfb with QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" as root.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "file_io.h"
#include "generator.h"
#include "main_window.h"
#include "page_preview.h"
#include "preferences.h"
#include "preview_pane.h"
#include "project_tree_view.h"
#include "source_editor.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Memory in MiB of this process and every process below it (WebEngine's helpers): the sum of
// their resident sets, which counts a page shared by several of them (the WebEngine library,
// the zygote's pages in the processes it forked) once per process, and the sum of their
// proportional sets (smaps_rollup's Pss), which counts a shared page once in all: the memory
// the tree of processes takes from the machine.
struct TreeMemory {
    double rssMb = 0;
    double pssMb = 0;
};
TreeMemory TreeMemoryMb() {
    std::map<int, int> parentOf;
    std::map<int, long> rssPages;
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        parentOf[pid] = ppid;
        std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
        long size = 0, resident = 0;
        statm >> size >> resident;
        rssPages[pid] = resident;
    }
    const int self = static_cast<int>(::getpid());
    long total = 0;
    long pssKb = 0;
    for (const auto& [pid, pages] : rssPages) {
        for (int p = pid; p > 1; p = parentOf.count(p) ? parentOf[p] : 0) {
            if (p == self) {
                total += pages;
                std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
                for (std::string line; std::getline(rollup, line);) {
                    if (line.rfind("Pss:", 0) == 0) {
                        pssKb += std::atol(line.c_str() + 4);
                        break;
                    }
                }
                break;
            }
        }
    }
    return {static_cast<double>(total) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0,
            static_cast<double>(pssKb) / 1024.0};
}

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void TypeKey(QWidget* editor, char c) {
    const QString text(QChar::fromLatin1(c));
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(editor, &press);
    QCoreApplication::sendEvent(editor, &release);
}

class Silent : public velko::GenerationObserver {
  public:
    void Log(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_bench PROJECT_DIR [--rounds N] [--screenshot FILE]\n");
        return 2;
    }
    const std::string project = argv[1];
    int rounds = 15;
    QString screenshot;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot = argv[++i];
    }
    velko::PreviewPane::RegisterScheme();
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication::setApplicationName(QStringLiteral("Velko"));
    QApplication app(argc, argv);

    velko::TfrmMain window(nullptr, velko::ProcessStartEnvironment(project));
    window.FormCreate();
    window.resize(1400, 850);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    velko::Workbench& wb = window.workbench();
    const velko::PageTree& tree = wb.Tree();

    // The project generated once, as the writer's would be.
    velko::GenerationInput input;
    input.projectDir = wb.ProjectDir();
    input.tree = tree;
    input.preferences = wb.Preferences();
    input.repoDir = wb.RepoDir();
    input.generationTime = std::time(nullptr);
    {
        Silent silent;
        const auto start = Clock::now();
        velko::GenerateSite(input, silent);
        std::printf("pages %zu, full run %.0f ms\n", tree.Count(), Ms(Clock::now() - start));
    }
    // A page deep in the tree: the last page.
    velko::NodeId page = velko::kNoNode;
    for (velko::NodeId id = tree.First(); id != velko::kNoNode; id = tree.Next(id))
        if (velko::IsPageNode(tree, id)) page = id;
    const std::string pageText = tree.Text(page);
    const std::string pagePath = wb.PageFilePath(pageText);
    const std::string original = velko::ReadFile(pagePath);

    // The generator alone.
    {
        velko::PagePreview preview;
        velko::PagePreviewRequest request;
        request.input = input;
        request.node = page;
        std::vector<double> perKey;
        auto start = Clock::now();
        request.unsaved[pagePath] = original + "x\n";
        preview.Generate(request);
        const double first = Ms(Clock::now() - start);
        for (int i = 0; i < rounds * 3; ++i) {
            request.unsaved[pagePath] = original + std::string(static_cast<std::size_t>(i), 'k');
            start = Clock::now();
            const velko::PagePreviewResult result = preview.Generate(request);
            perKey.push_back(Ms(Clock::now() - start));
            if (!result.ok) std::printf("preview failed: %s\n", result.error.c_str());
        }
        std::printf("generator: first page %.1f ms (shared part made), per keystroke %.2f ms\n",
                    first, Median(perKey));
    }

    // Open the page in the editor.
    window.tvProject()->SelectNode(page);
    Pump(50);
    wb.OpenSelectedPage();
    velko::SourceEditor* editor = window.seEditor();
    editor->setFocus();
    editor->SetCaret(3, 0);
    Pump(200);

    auto typingRepaint = [&](int keys) {
        std::vector<double> times;
        for (int i = 0; i < keys; ++i) {
            const auto start = Clock::now();
            TypeKey(editor, 'a');
            editor->viewport()->repaint();
            times.push_back(Ms(Clock::now() - start));
            Pump(15);
        }
        return Median(times);
    };
    const TreeMemory without = TreeMemoryMb();
    const double typingWithout = typingRepaint(rounds * 4);

    // The pane shown.
    window.FindAction(QStringLiteral("miProjPreview"))->trigger();
    velko::PreviewPane* pane = window.pnlPreview();
    QElapsedTimer wait;
    wait.start();
    while (pane->LoadsFinished() == 0 && wait.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    Pump(1000);
    const TreeMemory with = TreeMemoryMb();

    // Keystroke -> the pane shows the new text (the page loaded), minus the debounce.
    std::vector<double> toPane;
    for (int i = 0; i < rounds; ++i) {
        const int before = pane->LoadsFinished() + pane->UpdatesInPlace();
        const auto start = Clock::now();
        TypeKey(editor, 'b');
        while (pane->LoadsFinished() + pane->UpdatesInPlace() == before)
            QApplication::processEvents(QEventLoop::AllEvents, 2);
        toPane.push_back(Ms(Clock::now() - start) - 120.0);
        Pump(50);
    }
    const double typingWith = typingRepaint(rounds * 4);
    window.FinishPreviewWork();
    Pump(300);
    if (!screenshot.isEmpty()) window.grab().save(screenshot);

    // Ctrl+S -> the output page written by the incremental run.
    std::vector<double> saveToWritten;
    std::vector<double> runMs;
    for (int i = 0; i < std::max(3, rounds / 3); ++i) {
        TypeKey(editor, 'c');
        const auto start = Clock::now();
        window.FindAction(QStringLiteral("miEditSave"))->trigger();
        saveToWritten.push_back(Ms(Clock::now() - start));
        window.FinishPreviewWork();
        runMs.push_back(static_cast<double>(window.LastSaveRunMs()));
        Pump(50);
    }

    std::printf("\n| figure | median | target |\n|---|---|---|\n");
    std::printf(
        "| keystroke -> pane shows the new text, beyond the 120 ms debounce | %.1f ms | <= 50 ms "
        "|\n",
        Median(toPane));
    std::printf("| keystroke -> editor repaint, pane hidden | %.2f ms | |\n", typingWithout);
    std::printf("| keystroke -> editor repaint, pane shown | %.2f ms | <= 1.1x hidden (%.2fx) |\n",
                typingWith, typingWithout > 0 ? typingWith / typingWithout : 0.0);
    std::printf(
        "| memory of the window and its helpers, pane hidden (Pss; Rss summed) | %.0f MiB; %.0f "
        "MiB | |\n",
        without.pssMb, without.rssMb);
    std::printf(
        "| memory of the window and its helpers, pane shown (Pss; Rss summed) | %.0f MiB (+%.0f); "
        "%.0f MiB (+%.0f) | <= +250 MiB |\n",
        with.pssMb, with.pssMb - without.pssMb, with.rssMb, with.rssMb - without.rssMb);
    std::printf(
        "| Ctrl+S -> output page written | %.1f ms (the incremental run after it: %.0f ms) | <= 60 "
        "ms |\n",
        Median(saveToWritten), Median(runMs));
    std::fflush(stdout);
    // The page as it was: the bench leaves the project as it found it.
    velko::WriteFileAtomic(pagePath, original);
    std::_Exit(0);
}
