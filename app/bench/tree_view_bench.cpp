// The project tree view on big trees: the time to build and first paint it, and the time for a
// move, an insert and a delete to reach the screen (the change through TreeEditor, then events
// processed and the view repainted).
//
//   QT_QPA_PLATFORM=offscreen build/app/bench/tree_view_bench [project.velko]
//
// Without an argument the site tree is made here in the shape make_site.py --pages 10000 gives
// (four side files, a home page, 10 sections, 100 subsections, 9,889 pages below them); with
// one, that file is read instead.

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "page_tree.h"
#include "project_tree_view.h"
#include "tree_editor.h"

using namespace velko;

namespace {

constexpr int kRepeats = 21;

std::string Number(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

PageTree SiteTree() {
    PageTree tree;
    const NodeId preferences = tree.AppendChild(kNoNode, "preferences.list");
    tree.AppendChild(preferences, "variables.list");
    const NodeId tpl = tree.AppendChild(kNoNode, "velko.template");
    tree.AppendChild(tpl, "stylesheet.css");
    const NodeId home = tree.AppendChild(kNoNode, "index.source");
    std::vector<NodeId> subsections;
    std::vector<std::string> names;
    for (int s = 1; s <= 10; ++s) {
        const NodeId section = tree.AppendChild(home, "s" + Number(s) + ".source");
        for (int u = 1; u <= 10; ++u) {
            names.push_back("s" + Number(s) + "-" + Number(u));
            subsections.push_back(tree.AppendChild(section, names.back() + ".source"));
        }
    }
    const int leaves = 10000 - 1 - 10 - 100;
    const int each = leaves / 100;
    for (int i = 0; i < 100; ++i) {
        const int count = each + (i < leaves % 100 ? 1 : 0);
        for (int k = 1; k <= count; ++k) {
            tree.AppendChild(subsections[std::size_t(i)],
                             names[std::size_t(i)] + "-" + Number(k) + ".source");
        }
    }
    return tree;
}

PageTree FlatTree(int count) {
    PageTree tree;
    for (int i = 0; i < count; ++i)
        tree.AppendChild(kNoNode, "page" + std::to_string(i) + ".source");
    return tree;
}

PageTree ChainTree(int depth) {
    PageTree tree;
    NodeId node = kNoNode;
    for (int i = 0; i < depth; ++i) node = tree.AppendChild(node, "level" + std::to_string(i));
    return tree;
}

PageTree FileTree(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    PageTree tree;
    tree.Parse(text.str());
    return tree;
}

// Lets the view take its pending events, then paints it at once.
void ShowChanges(ProjectTreeView& view) {
    QApplication::processEvents();
    view.viewport()->repaint();
}

double Milliseconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void Report(const char* tree, const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-10s %-34s median %8.3f ms   max %8.3f ms\n", tree, what, times[times.size() / 2],
                times.back());
}

// A change and its undo, each timed until painted.
void TimePair(const char* tree, ProjectTreeView& view, const char* first,
              const std::function<void()>& change, const char* second,
              const std::function<void()>& undo) {
    std::vector<double> there, back;
    for (int i = 0; i < kRepeats; ++i) {
        there.push_back(Milliseconds([&] {
            change();
            ShowChanges(view);
        }));
        back.push_back(Milliseconds([&] {
            undo();
            ShowChanges(view);
        }));
    }
    Report(tree, first, there);
    Report(tree, second, back);
}

// Builds and first paints a view over `source`, then times the changes around `node` (a node
// with a previous sibling, so that every move applies).
void Run(const char* name, PageTree source, NodeId node) {
    PageTree tree = std::move(source);
    std::vector<double> first;
    ProjectTreeView* view = nullptr;
    first.push_back(Milliseconds([&] {
        view = new ProjectTreeView;
        view->resize(288, 568);
        view->SetTree(&tree);
        view->show();
        ShowChanges(*view);
    }));
    Report(name, ("build and first paint, " + std::to_string(tree.Count()) + " nodes").c_str(),
           first);

    TreeEditor editor(tree, view);
    view->SelectNode(node);
    view->FocusTree();
    ShowChanges(*view);
    TimePair(
        name, *view, "MoveUp", [&] { editor.MoveUp(node); }, "MoveDown",
        [&] { editor.MoveDown(node); });
    TimePair(
        name, *view, "MoveToChild", [&] { editor.MoveToChild(node); }, "MoveToParent",
        [&] {
            editor.MoveToParent(node);
            editor.MoveDown(node);  // back behind its old previous sibling
        });
    NodeId inserted = kNoNode;
    TimePair(
        name, *view, "insert", [&] { inserted = editor.InsertAtLevelOf(node, "new.source"); },
        "delete", [&] { editor.Delete(inserted); });
    TimePair(
        name, *view, "rename", [&] { editor.SetText(node, "renamed.source"); }, "rename back",
        [&] { editor.SetText(node, "page.source"); });
    std::vector<double> keys;
    for (int i = 0; i < kRepeats; ++i) {
        keys.push_back(Milliseconds([&] {
            view->SelectNode(i % 2 ? tree.First() : tree.Last());
            ShowChanges(*view);
        }));
    }
    Report(name, "select first / last node", keys);
    delete view;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PageTree site = argc > 1 ? FileTree(argv[1]) : SiteTree();
    // A leaf in the middle of the site: the 50th page of a subsection halfway down.
    NodeId middle = site.First();
    for (std::size_t i = 0; i < site.Count() / 2; ++i) middle = site.Next(middle);
    while (site.PreviousSibling(middle) == kNoNode) middle = site.Next(middle);
    Run("site", std::move(site), middle);
    Run("flat", FlatTree(10000), 5000);
    // In the chain the node gets a previous sibling to move around.
    PageTree chain = ChainTree(3000);
    const NodeId deep = chain.AppendChild(chain.Parent(2500), "sibling.source");
    chain.MoveUp(deep);
    chain.MoveUp(2500);
    Run("chain", std::move(chain), deep);
    return 0;
}
