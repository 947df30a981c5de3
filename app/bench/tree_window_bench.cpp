// The tree commands through the real window on a big project: each command from its action (or
// the logic's handler for rename and drop, which the widget calls) until the tree view has
// painted again and project.velko is written.
//
//   QT_QPA_PLATFORM=offscreen build/app/bench/tree_window_bench PROJECT_DIR
//
// PROJECT_DIR is a Velko project such as the one make_site.py --pages 10000 writes; its
// project.velko is copied into a temporary project, so the project itself is not changed.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../logic/tests/fake_view.h"
#include "../logic/tests/sandbox.h"
#include "main_window.h"
#include "project_tree_view.h"
#include "tree_commands.h"

using namespace velko;
using namespace velko::testing;

namespace {

// An odd count gives the sorted samples a true middle: index 11 / 2 = 5 has five values on either
// side.
constexpr int kRepeats = 11;

// Runs `step` kRepeats times on the same window. Every run starts from the tree the previous one
// left, so a step has to be repeatable or bring its own fresh input.
double MedianMs(const std::function<void()>& step, ProjectTreeView* view) {
    std::vector<double> times;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        // Queued events and a synchronous repaint belong to the sample; without them the clock
        // would stop before the change is on the screen.
        QApplication::processEvents();
        view->viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Walks the tree in order and returns the first node with exactly this text, or kNoNode when there
// is none.
NodeId FindNode(const PageTree& tree, const std::string& text) {
    for (NodeId node : tree.InTreeOrder())
        if (tree.Text(node) == text) return node;
    return kNoNode;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROJECT_DIR\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    Sandbox box;
    const std::string project =
        box.Project("site", Sandbox::Read(std::string(argv[1]) + "/project.velko"));
    // The window finds its project through proj_dir, so the entry has to be on disk before the
    // window starts.
    Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n");
    FakeInteraction ask;
    TfrmMain window(&ask, box.Env(box.Path("start")));
    window.FormCreate();
    window.resize(1029, 638);
    window.show();
    QApplication::processEvents();
    Workbench& wb = window.workbench();
    ProjectTreeView* view = window.tvProject();
    // A reference, not a copy: later lookups see the tree as the commands have changed it.
    const PageTree& tree = wb.Tree();
    std::printf("nodes: %zu\n", tree.Count());
    auto report = [](const char* what, double ms) { std::printf("%-30s %8.2f ms\n", what, ms); };
    auto trigger = [&](const char* name) {
        window.FindAction(QString::fromLatin1(name))->trigger();
    };

    // A leaf page deep in the tree, with siblings on both sides.
    const NodeId page = FindNode(tree, "s05-05-50.source");
    // The triggered actions carry no node, so the selection decides what they work on. Its events
    // are processed here to keep them out of the first sample.
    view->SelectNode(page);
    QApplication::processEvents();
    report("insert", MedianMs(
                         [&] {
                             // Queues one answer per run for the insert command's question, before
                             // the trigger that needs it.
                             ask.insertTypes.push_back(0);
                             trigger("pmiProjectInsert");
                         },
                         view));
    report("move up", MedianMs([&] { trigger("pmiProjectUp"); }, view));
    report("move down", MedianMs([&] { trigger("pmiProjectDown"); }, view));
    // One sample covers both moves with a single repaint at the end, and the printed figure is
    // their sum.
    report("move to parent + to child", MedianMs(
                                            [&] {
                                                trigger("pmiProjectParent");
                                                trigger("pmiProjectChild");
                                            },
                                            view));
    int renames = 0;
    report("rename", MedianMs(
                         [&] {
                             // The counter gives a new name each run, renamed1.source to
                             // renamed11.source, so no run repeats the current text. `page` is a
                             // node id and stays usable after its text has changed.
                             wb.TreeCmds().tvProjectEdited(
                                 page, "renamed" + std::to_string(++renames) + ".source");
                         },
                         view));
    const NodeId target = FindNode(tree, "s05-05-10.source");
    report("drop behind",
           MedianMs([&] { wb.TreeCmds().tvProjectDragDrop(page, target, MoveRelation::Behind); },
                    view));
    const NodeId home = FindNode(tree, "index.source");
    view->SelectNode(home);
    QApplication::processEvents();
    // A sample holds two commands, each with its own repaint, so the median is halved: 80 ms would
    // print as 40.
    report("collapse, expand all (each)", MedianMs(
                                              [&] {
                                                  trigger("pmiProjectCollapse");
                                                  // Paints the collapsed tree before expanding it;
                                                  // otherwise only the final state would be drawn.
                                                  QApplication::processEvents();
                                                  view->viewport()->repaint();
                                                  trigger("pmiProjectExpandAll");
                                              },
                                              view) /
                                              2);
    // _Exit runs no destructors and does not flush stdio, so buffered results must be written out
    // first.
    std::fflush(stdout);
    std::_Exit(0);
}
