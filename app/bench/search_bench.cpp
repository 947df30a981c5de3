// The search over all pages through the real window: the search box's text only on the last
// page, "on all pages" ticked, the search started on the first page; the time until the match
// is selected, and how often the progress bar was painted meanwhile.
//
//   QT_QPA_PLATFORM=offscreen build/app/bench/search_bench PROJECT_DIR
//
// PROJECT_DIR is a Velko project such as the one make_site.py --pages 1000 writes; it is copied
// into a temporary directory, so the project itself is not changed.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../logic/tests/fake_view.h"
#include "../logic/tests/sandbox.h"
#include "editor_commands.h"
#include "log_pane.h"
#include "main_window.h"
#include "project_tree_view.h"
#include "source_editor.h"

using namespace velko;
using namespace velko::testing;

namespace {

// Counts the paints of one widget.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROJECT_DIR\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    for (const bool pane : {false, true}) {
        Sandbox box;
        const std::string project = box.Path("site");
        std::filesystem::copy(argv[1], project, std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(project + "/website");
        Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n");
        FakeInteraction ask;
        TfrmMain window(&ask, box.Env(box.Path("start")));
        window.FormCreate();
        window.resize(1029, 638);
        window.show();
        QApplication::processEvents();
        Workbench& wb = window.workbench();
        const PageTree& tree = wb.Tree();
        const NodeId last = tree.Last();
        {
            std::string text = Sandbox::Read(wb.PageFilePath(tree.Text(last)));
            Sandbox::Write(wb.PageFilePath(tree.Text(last)), text + "\nzqxneedle\n");
        }
        window.cbLogEnable()->setChecked(pane);
        window.tvProject()->SelectNode(tree.First());
        wb.OpenSelectedPage();
        QApplication::processEvents();
        window.leEditorSearch()->setText(QStringLiteral("zqxneedle"));
        window.cbEditorAllPages()->setChecked(true);
        PaintCounter counter;
        window.pbEditor()->installEventFilter(&counter);

        QElapsedTimer timer;
        timer.start();
        window.FindAction(QStringLiteral("sbEditorFindDirect"))->trigger();
        while (wb.Editor().Walking()) QApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const bool found =
            wb.CurrentFile() == tree.Text(last) && window.seEditor()->SelectedText() == "zqxneedle";
        std::printf("%zu nodes, log pane %-3s: %8.1f ms, %d progress paints, %s\n", tree.Count(),
                    pane ? "on" : "off", ms, counter.paints, found ? "found" : "NOT FOUND");
    }
    std::fflush(stdout);
    std::_Exit(0);
}
