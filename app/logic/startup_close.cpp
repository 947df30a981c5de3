// Start-up, close, editing the configuration and Exit.

#include <unistd.h>

#include <cerrno>

#include "file_io.h"
#include "velko_error.h"
#include "workbench.h"
#include "workbench_state.h"

namespace velko {

namespace {

constexpr const char* kPositionFile = "position.list";

}  // namespace

void Workbench::FormCreate() {
    State& s = *state_;
    s.positionList.clear();
    s.settings = {};
    Log(1, "Initilizing …");

    const StartEnvironment& env = s.environment;
    try {
        s.settings = LoadConfiguration(env, &s.log);
    } catch (const VelkoError& error) {
        // velko.config exists but cannot be read: say so and go on with the defaults.
        interaction_.ShowError(error.what());
        s.settings.configDir = ChooseConfigDir(env);
        s.settings.configList.clear();
        std::string home = s.environment.home;
        if (home.empty() || home.back() != '/') home += '/';
        s.settings.configList.SetValue("proj_dir",
                                       FileExists(s.environment.startDir + "/project.velko")
                                           ? s.environment.startDir + "/"
                                           : home);
    }

    // A proj_dir that cannot be entered leaves the start directory in use.
    if (chdir(s.settings.ProjectDir().c_str()) != 0) {
        if (chdir(s.environment.startDir.c_str()) != 0) {
            // The start directory vanished as well; keep whatever directory the process has.
        }
    }
    Log(1, "  Projectdir: " + WorkingDirectory());

    FixProgramsAndRepository(s.settings, &s.log, OsName());
    view_.FoldEditorTools();

    if (FileExists("project.velko"))
        OpenProject();
    else
        miProjChangeClick();

    Log(1, "… done");
    s.log.SetEnabled(false);
}

bool Workbench::FormClose() {
    State& s = *state_;
    if (RefuseWhileGenerating()) return false;
    Log(1, "bye");
    if (!miEditSaveClick()) {
        if (!interaction_.AskYesNo("Close Velko", CurrentFile() +
                                                      " could not be saved. Close without saving "
                                                      "it? Your changes to it will be lost."))
            return false;
    }
    try {
        s.positionList.SaveToFile(kPositionFile);
    } catch (const VelkoError& error) {
        interaction_.ShowError(std::string(error.what()) +
                               "\nThe caret positions of this session are not kept.");
    }
    try {
        SaveConfiguration(s.settings);
    } catch (const VelkoError& error) {
        interaction_.ShowError(std::string(error.what()) +
                               "\nThe configuration (project directory, programs) is not kept; "
                               "check that the directory exists and is writable.");
    }
    return true;
}

void Workbench::miEditConfigClick() {
    State& s = *state_;
    const std::string path = s.settings.ConfigFilePath();
    if (CurrentFile() == path) return;
    if (RefuseWhileGenerating()) return;
    StoreCaret(CurrentFile());
    if (!miEditSaveClick()) return;
    view_.FocusEditor();
    Log(1, "open " + path);
    if (!LoadIntoEditor(path)) return;
    RestoreCaret(path);
    Log(0, path);
}

void Workbench::miProjExitClick() {
    Log(1, "Velko: Exiting");
    view_.CloseWindow();
}

bool Workbench::RefuseWhileGenerating() {
    if (!state_->generating) return false;
    interaction_.ShowMessage("Generate is running. Wait until it has finished, then try again.");
    return true;
}

void Workbench::StoreCaret(const std::string& fileName) {
    // Stored 1-based, line and column as the user counts them.
    state_->positionList.SetValue(fileName + ".X", std::to_string(view_.CaretColumn() + 1));
    state_->positionList.SetValue(fileName + ".Y", std::to_string(view_.CaretLine() + 1));
}

void Workbench::RestoreCaret(const std::string& fileName) {
    int column = CaretValue(state_->positionList.Value(fileName + ".X"));
    int line = CaretValue(state_->positionList.Value(fileName + ".Y"));
    view_.SetCaret(line > 0 ? line - 1 : 0, column > 0 ? column - 1 : 0);
}

void Workbench::SwitchPositionList() {
    State& s = *state_;
    std::string dir = WorkingDirectory();
    if (dir == s.positionsDir) return;
    if (!s.positionsDir.empty()) {
        try {
            s.positionList.SaveToFile(ProjectPath(s.positionsDir, kPositionFile));
        } catch (const VelkoError& error) {
            interaction_.ShowError(error.what());
        }
    }
    s.positionList.clear();
    s.positionsDir = dir;
    if (!FileExists(kPositionFile)) return;
    try {
        s.positionList.LoadFromFile(kPositionFile);
    } catch (const VelkoError& error) {
        interaction_.ShowError(std::string(error.what()) + "\nCaret positions start afresh.");
    }
}

bool Workbench::LoadIntoEditor(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadFile(path);
    } catch (const VelkoError& error) {
        interaction_.ShowError(error.what());
        return false;
    }
    view_.SetEditorText(ToEditorText(bytes));
    view_.SetEditorModified(false);
    return true;
}

}  // namespace velko
