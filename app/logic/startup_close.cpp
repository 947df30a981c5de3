// Start-up, close, the project directory and the caret positions.

#include <unistd.h>

#include <cerrno>

#include "file_io.h"
#include "project_commands.h"
#include "velko_error.h"
#include "workbench.h"
#include "workbench_state.h"

namespace velko {

namespace {

constexpr const char* kPositionFile = "position.list";

}  // namespace

// The order matters: the configuration is settled first, then the start project overrides it, then
// the process enters the directory, and only then is a project opened or asked for.
void Workbench::FormCreate() {
    WorkbenchState& s = *state_;
    s.positionList.clear();
    s.settings = {};
    Log(1, "Initilizing …");

    const StartEnvironment& env = s.environment;
    try {
        s.settings = LoadConfiguration(env, &s.log);
    } catch (const VelkoError& error) {
        // velko.config exists but cannot be read: say so and go on with the defaults.
        interaction_.ShowError(error.what());
        // When loading throws, nothing has been assigned to s.settings, so the defaults are built
        // here. The directory gets a final slash either way: a home of "/home/u" becomes
        // "/home/u/", and an empty one becomes "/".
        s.settings.configDir = ChooseConfigDir(env);
        s.settings.configList.clear();
        std::string home = env.home;
        if (home.empty() || home.back() != '/') home += '/';
        s.settings.configList.SetValue(
            "proj_dir", FileExists(env.startDir + "/project.velko") ? env.startDir + "/" : home);
    }

    // Set after both the loaded and the default configuration, so that it wins over either. It
    // becomes part of the settings that FormClose() saves.
    if (!startProject_.empty()) s.settings.configList.SetValue("proj_dir", startProject_);

    // A proj_dir that cannot be entered leaves the start directory in use.
    if (chdir(s.settings.ProjectDir().c_str()) != 0) {
        if (chdir(env.startDir.c_str()) != 0) {
            // The start directory vanished as well; keep whatever directory the process has.
        }
    }
    // Read back from the process rather than copied from proj_dir, because the chdir() calls above
    // may have ended up in a different directory.
    s.project.dir = WorkingDirectory();
    Log(1, "  Projectdir: " + s.project.dir);

    FixProgramsAndRepository(s.settings, &s.log, OsName());
    views_.window.FoldEditorTools();

    if (FileExists(ProjectPath(s.project.dir, "project.velko")))
        OpenProject();
    else
        project_->miProjChangeClick();

    Log(1, "… done");
    s.log.SetEnabled(false);
}

// Has to be called before FormCreate(), which reads the value once. An empty `dir` leaves the
// configured project in place.
void Workbench::SetStartProject(std::string dir) {
    startProject_ = std::move(dir);
}

// False means that the window has to stay open: a generation is running, or the user declined to
// lose unsaved text. Failing to save the positions or the configuration is only reported and does
// not stop the close.
bool Workbench::FormClose() {
    WorkbenchState& s = *state_;
    if (RefuseWhileGenerating()) return false;
    Log(1, "bye");
    if (!miEditSaveClick().ok) {
        if (!interaction_.AskYesNo("Close Velko", CurrentFile() +
                                                      " could not be saved. Close without saving "
                                                      "it? Your changes to it will be lost."))
            return false;
    }
    try {
        s.positionList.SaveToFile(ProjectPath(s.project.dir, kPositionFile));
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

bool Workbench::EnterProjectDir(const std::string& dir) {
    if (chdir(dir.c_str()) != 0) {
        // Copied at once, since building the message may make calls that overwrite errno.
        const int error = errno;
        interaction_.ShowError("Cannot open the project directory '" + dir +
                               "': " + SystemReason(error) + ".\nThe previous project stays open.");
        return false;
    }
    // Updated only after chdir() succeeded, so on failure the process and project.dir both still
    // name the previous project. The caller has to run OpenProject() afterwards to show the new
    // one.
    state_->project.dir = WorkingDirectory();
    return true;
}

void Workbench::SwitchPositionList() {
    WorkbenchState& s = *state_;
    const std::string& dir = s.project.dir;
    // Opening the same project again keeps the positions held in memory instead of replacing them
    // with the older ones on disk.
    if (dir == s.positionsDir) return;
    if (!s.positionsDir.empty()) {
        try {
            // Saved under positionsDir because project.dir already names the new project. Going
            // from "/a" to "/b" writes "/a/position.list" and then reads "/b/position.list". On
            // the first call positionsDir is empty and there is nothing to save.
            s.positionList.SaveToFile(ProjectPath(s.positionsDir, kPositionFile));
        } catch (const VelkoError& error) {
            interaction_.ShowError(error.what());
        }
    }
    s.positionList.clear();
    // Recorded before the file is looked for, so that a project without a position file still gets
    // its list saved on the next switch.
    s.positionsDir = dir;
    const std::string file = ProjectPath(dir, kPositionFile);
    if (!FileExists(file)) return;
    try {
        s.positionList.LoadFromFile(file);
    } catch (const VelkoError& error) {
        interaction_.ShowError(std::string(error.what()) + "\nCaret positions start afresh.");
    }
}

}  // namespace velko
