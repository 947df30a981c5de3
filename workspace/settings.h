#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "name_value_list.h"

namespace velko {

class ActivityLog;

// The operating-system name fixed at build time; selects the row of external-program defaults.
std::string OsName();

struct ExternalPrograms {
    std::string internet;  // app_internet: the web browser
    std::string editor;    // app_editor: kept and written back, no command starts it
    std::string explorer;  // app_explorer: the file manager
};

// The Linux row first, then the row whose name equals `osName` ("Linux", "Unix", "MacOSX",
// "Windows"); an unknown name keeps the Linux row.
ExternalPrograms DefaultExternalPrograms(std::string_view osName);

// What start-up reads from the process: given as values so nothing deep inside calls getenv or
// getcwd. `startDir` is the directory the program was started in (without a final "/").
struct StartEnvironment {
    std::string startDir;
    std::string xdgConfigHome;  // value of XDG_CONFIG_HOME, empty when unset
    std::string home;           // value of HOME
};

// The working directory without a final "/" ("/" itself stays); nullopt when the system cannot
// tell it (for example when it was removed).
std::optional<std::string> CurrentDirectory();

// The start environment of this process with `startDir` as its start directory: reads
// XDG_CONFIG_HOME and HOME. Only the programs call it, at their edge.
StartEnvironment ProcessStartEnvironment(std::string startDir);

// The repository directory, ending in "/": repo_dir + "/" when velko.config sets it, else
// configDir + "repository/".
std::string RepoDirFor(const std::string& configDir, const NameValueList& configList);

// The configuration directory, always ending in "/": `startDir` + "/" when a velko.config lies
// there (portable use); else XDG_CONFIG_HOME (with "/" added when missing) or, when that is
// empty, HOME + "/.config/"; then "Velko/".
std::string ChooseConfigDir(const StartEnvironment& env);

// The global workspace state fixed at start-up.
struct WorkspaceSettings {
    std::string configDir;      // ends in "/"
    std::string repoDir;        // ends in "/"
    NameValueList configList;   // velko.config in memory (written at close and on project change)
    ExternalPrograms programs;  // each cut to 255 bytes in memory; configList keeps the whole value

    std::string ConfigFilePath() const { return configDir + "velko.config"; }
    // The directory start-up should make the working directory (the proj_dir value).
    std::string ProjectDir() const { return configList.Value("proj_dir"); }
};

// Start-up, first half (before the working directory changes):
//  - chooses configDir and creates it with every missing level; a directory that cannot be
//    made is logged as "  error: cannot create " + dir and start-up goes on;
//  - logs "  Configdir: " + configDir;
//  - loads configDir + "velko.config" when it exists (raises VelkoError when it exists but
//    cannot be read);
//  - sets proj_dir when it is not set: startDir + "/" when a project.velko lies there, else
//    HOME + "/" (no "/" doubled).
// The caller then changes into ProjectDir() and logs "  Projectdir: " + the directory in use.
WorkspaceSettings LoadConfiguration(const StartEnvironment& env, ActivityLog* log);

// Start-up, second half: the external programs (defaults through `osName`, replaced by set
// configList values cut to 255 bytes, unset keys stored with their default in configList, in
// the order app_internet, app_editor, app_explorer), repoDir (repo_dir + "/" when set, else
// configDir + "repository/"), creating repoDir with every missing level (failure logged as
// "  error: cannot create " + dir), then logs "  Reposidir: " + repoDir.
void FixProgramsAndRepository(WorkspaceSettings& settings, ActivityLog* log,
                              std::string_view osName = "Linux");

// Both halves without changing any directory (velko-cli and tests).
WorkspaceSettings LoadWorkspaceSettings(const StartEnvironment& env, ActivityLog* log);

// Reads velko.config again after the user edited it: configList becomes the file's list, the
// programs take its app_internet, app_editor and app_explorer values (cut to 255 bytes), and a
// program key the file lacks is stored again with the program in use, so that the next save
// still holds all three. Raises VelkoError when the file cannot be read.
void ReloadConfiguration(WorkspaceSettings& settings);

// Writes configList to configDir + "velko.config" atomically; raises VelkoError on failure.
void SaveConfiguration(const WorkspaceSettings& settings);

// Project change: stores `projectDir` (without a final "/") under proj_dir and writes
// velko.config at once.
void StoreProjectDir(WorkspaceSettings& settings, const std::string& projectDir);

// The first `maxBytes` bytes of `text`.
std::string CutBytes(std::string_view text, std::size_t maxBytes = 255);

// `projectDir` joined with `name`; an empty `projectDir` means the working directory and gives
// `name` itself, and an absolute `name` is used as it is (as the generator does).
std::string ProjectPath(const std::string& projectDir, std::string_view name);

}  // namespace velko
