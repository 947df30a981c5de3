#pragma once

// A workbench started on a recording view in a project that velko.config names, and a small
// two-page site to start it in; shared by the logic tests.

#include <algorithm>
#include <string>

#include "fake_view.h"
#include "generate_command.h"
#include "project_commands.h"
#include "sandbox.h"
#include "tree_commands.h"
#include "workbench.h"

namespace velko::testing {

struct Started {
    FakeView view;
    FakeInteraction ask;
    Workbench wb;
    Started(const Sandbox& box, const std::string& project)
        : wb(view.AsViews(), ask,
             (Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n"),
              box.Env(box.Path("start")))) {
        view.tree = &wb.Tree();
        wb.FormCreate();
        wb.cbLogEnableChange(true);
    }
    void Open(const std::string& node) {
        view.Select(node);
        wb.OpenSelectedPage();
    }
    // Presses F5 and lets the ticker run until Generate has ended.
    void Generate() {
        wb.Generate().miGenerateClick();
        view.RunTicker();
    }
    bool Logged(const std::string& line) const {
        return std::find(view.logLines.begin(), view.logLines.end(), line) != view.logLines.end();
    }
};

// A template and two pages, the second a child of the first.
inline std::string SmallSite(const Sandbox& box) {
    const std::string project =
        box.Project("site", "velko.template\nindex.source\n\tpage.source\n");
    Sandbox::Write(project + "/velko.template", "<html>\n<!-- content -->\n</html>\n");
    Sandbox::Write(project + "/index.source",
                   "*pagename*=Home\n<!-- header end -->\n<p>home</p>\n");
    Sandbox::Write(project + "/page.source", "*pagename*=Page\n<!-- header end -->\n<p>page</p>\n");
    return project;
}

}  // namespace velko::testing
