// The tree commands' own part on a big project: the command's change through TreeEditor plus the
// atomic write of project.velko, on a recording view (the widget's share is tree_view_bench's).
//
//   build/app/bench/tree_commands_bench PROJECT_DIR
//
// PROJECT_DIR is a Velko project such as the one make_site.py --pages 10000 writes; its
// project.velko is copied into a temporary project, so the project itself is not changed.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../logic/tests/started_workbench.h"
#include "workbench_state.h"

using namespace velko;
using namespace velko::testing;

namespace {

constexpr int kRepeats = 21;

// The median of kRepeats runs of `step`, in milliseconds.
double MedianMs(const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The last node in tree order whose text ends in ".source": a deep leaf page.
NodeId LastPage(const PageTree& tree) {
    for (NodeId node = tree.Last(); node != kNoNode; node = tree.Previous(node))
        if (tree.Text(node).ends_with(".source")) return node;
    return tree.Last();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROJECT_DIR\n", argv[0]);
        return 2;
    }
    Sandbox box;
    const std::string project =
        box.Project("site", Sandbox::Read(std::string(argv[1]) + "/project.velko"));
    Started s(box, project);
    TreeCommands& cmd = s.wb.TreeCmds();
    const PageTree& tree = s.wb.Tree();
    std::printf("nodes: %zu\n", tree.Count());

    const NodeId page = LastPage(tree);
    s.view.selected = page;
    const auto report = [](const char* what, double ms) {
        std::printf("%-34s %8.2f ms\n", what, ms);
    };

    report("insert (.source, last of level)", MedianMs([&] {
               s.ask.insertTypes = {0};
               cmd.pmiProjectInsertClick();
           }));
    report("move up", MedianMs([&] { cmd.pmiProjectUpClick(); }));
    report("move down", MedianMs([&] { cmd.pmiProjectDownClick(); }));

    Sandbox::Write(project + "/" + tree.Text(page), "page\n");
    int renames = 0;
    report("rename (file and node)", MedianMs([&] {
               cmd.tvProjectEdited(page, "renamed" + std::to_string(++renames) + ".source");
           }));

    const NodeId first = tree.First();
    bool behind = true;
    report("drop (top level, behind/before)", MedianMs([&] {
               cmd.tvProjectDragDrop(page, first,
                                     behind ? MoveRelation::Behind : MoveRelation::Before);
               behind = !behind;
           }));
    report("drop (as child of the first node)",
           MedianMs([&] { cmd.tvProjectDragDrop(page, first, MoveRelation::AsChild); }));
    std::printf("nodes after: %zu\n", tree.Count());
    return 0;
}
