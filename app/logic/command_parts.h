#pragma once

// What the command classes are given instead of the whole workbench: the open project to read,
// and the workbench's shared routines behind two small interfaces. Each command class takes
// only the parts it uses: its own Parts struct, CommandCore and what it needs beyond that.

#include <string>

#include "activity_log.h"
#include "interaction.h"
#include "page_tree.h"
#include "preferences.h"

namespace velko {

// The open project as the commands read it. The workbench owns it and alone changes it
// (entering a directory, opening a project, loading its preferences); the tree changes only
// through the workbench's TreeEditor.
struct ProjectData {
    std::string dir;  // without a final "/" ("" before start-up)
    PageTree tree;
    bool open = false;
    PreferenceValues preferences;
};

// What a save did: `ok` is false when the file could not be written (the editor keeps it,
// still modified); `preferencesSaved` tells the caller to re-open the project, so the saved
// preferences take effect.
struct SaveOutcome {
    bool ok = true;
    bool preferencesSaved = false;
};

// The file in the editor and the routines around it that the commands share.
class PageSession {
  public:
    virtual ~PageSession() = default;

    // The file in the editor ("- no file -" when none), as status panel 0 shows it.
    virtual const std::string& CurrentFile() const = 0;
    // Names the file in the editor anew (a rename of its node, a new project file); the panel
    // follows.
    virtual void SetCurrentFile(const std::string& name) = 0;
    virtual std::string SelectedName() const = 0;  // "- no file -" when no node is selected
    virtual std::string PageFilePath(const std::string& nodeText) const = 0;  // a full path

    // Writes the editor's text to the current file when it is modified; never re-opens the
    // project itself: see SaveOutcome.
    virtual SaveOutcome miEditSaveClick() = 0;
    // Saves, and re-opens the project when the preferences were saved. False when the save
    // failed.
    virtual bool SaveAndApply() = 0;
    // Remembers the caret of the file in the editor, then saves it (SaveAndApply). False when
    // the save failed; the editor then keeps the file.
    virtual bool LeaveCurrentFile() = 0;
    // Loads `path` into the editor as the file `name`; false after an error message.
    virtual bool LoadFile(const std::string& name, const std::string& path) = 0;
    virtual void OpenSelectedPage() = 0;

    // True while Generate runs; commands that change the project or the editor's file are
    // refused meanwhile.
    virtual bool Busy() const = 0;
    // True (after telling the user) while Generate runs: the command must not start.
    virtual bool RefuseWhileGenerating() = 0;
};

// What every command class uses: the open project to read, the questions to the user, the log
// and the workbench's routines around the file in the editor.
struct CommandCore {
    const ProjectData& project;
    Interaction& ask;
    ActivityLog& log;
    PageSession& pages;
};

// Changing the project directory and opening the project in it: what the project commands
// need of the workbench beyond the PageSession.
class ProjectSwitch {
  public:
    virtual ~ProjectSwitch() = default;
    // Makes `dir` the project directory and the working directory. False, after an error
    // message, when it cannot be entered.
    virtual bool EnterProjectDir(const std::string& dir) = 0;
    virtual void OpenProject() = 0;
};

}  // namespace velko
