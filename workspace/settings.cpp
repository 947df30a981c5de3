/*
 * Builds the WorkspaceSettings that start-up needs and writes them back to velko.config.
 * LoadConfiguration has to come first, because FixProgramsAndRepository derives repoDir from the
 * configDir and configList it fills; a caller may change the working directory between the two.
 * Defaults for missing keys go into configList in memory, and they reach the disk only through
 * SaveConfiguration, which StoreProjectDir also calls.
 */
#include "settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "activity_log.h"
#include "file_io.h"
#include "velko_error.h"

namespace velko {

std::string OsName() {
    return "Linux";
}

ExternalPrograms DefaultExternalPrograms(std::string_view osName) {
    ExternalPrograms programs{"firefox", "mousepad", "thunar"};
    if (osName == "Unix") {
        programs = {"firefox", "gedit", "nautilus"};
    } else if (osName == "MacOSX") {
        programs = {"safari", "editor", "finder"};
    } else if (osName == "Windows") {
        // The quotes belong to the value: the path holds a blank, and SplitCommandLine takes a
        // quoted stretch as one word.
        programs = {"\"C:\\Program Files\\Mozilla Firefox\\firefox.exe\"",
                    "c:\\windows\\notepad.exe", "c:\\windows\\explorer.exe"};
    }
    return programs;
}

static std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string ProjectPath(const std::string& projectDir, std::string_view name) {
    // An absolute name wins over the directory: "/work" with "a.txt" gives "/work/a.txt", but with
    // "/etc/a.txt" it gives "/etc/a.txt".
    if (projectDir.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
    return WithSlash(projectDir) + std::string(name);
}

std::string ChooseConfigDir(const StartEnvironment& env) {
    if (FileExists(ProjectPath(env.startDir, "velko.config"))) return WithSlash(env.startDir);
    // XDG_CONFIG_HOME "/x" leads to "/x/Velko/"; when it is empty, HOME "/home/u" leads to
    // "/home/u/.config/Velko/".
    const std::string base =
        env.xdgConfigHome.empty() ? WithSlash(env.home) + ".config/" : WithSlash(env.xdgConfigHome);
    return base + "Velko/";
}

std::optional<std::string> CurrentDirectory() {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the path did not fit, so the buffer doubles, from 4096 to 8192 and on;
        // another error ends the search.
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    // Going through c_str() stops at the first NUL and drops the unused rest of the buffer.
    std::string dir = buffer.c_str();
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

StartEnvironment ProcessStartEnvironment(std::string startDir) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    return {std::move(startDir), xdg ? xdg : "", home ? home : ""};
}

std::string RepoDirFor(const std::string& configDir, const NameValueList& configList) {
    const std::string repoSetting = configList.Value("repo_dir");
    return repoSetting.empty() ? configDir + "repository/" : repoSetting + "/";
}

std::string CutBytes(std::string_view text, std::size_t maxBytes) {
    return std::string(text.substr(0, maxBytes));
}

// Creates every missing level; a directory that cannot be made is reported, never fatal.
static void EnsureDirectory(const std::string& dir, ActivityLog* log) {
    try {
        MakeDirectories(dir);
    } catch (const VelkoError&) {
        if (log) log->Log(1, "  error: cannot create " + dir);
    }
}

WorkspaceSettings LoadConfiguration(const StartEnvironment& env, ActivityLog* log) {
    WorkspaceSettings settings;
    settings.configDir = ChooseConfigDir(env);
    EnsureDirectory(settings.configDir, log);
    if (log) log->Log(1, "  Configdir: " + settings.configDir);
    if (FileExists(settings.ConfigFilePath()))
        settings.configList.LoadFromFile(settings.ConfigFilePath());
    if (!settings.configList.IsSet("proj_dir")) {
        const bool project = FileExists(ProjectPath(env.startDir, "project.velko"));
        settings.configList.SetValue("proj_dir", WithSlash(project ? env.startDir : env.home));
    }
    return settings;
}

namespace {

// The programs from configList; a key it lacks is stored with the program given.
void TakeProgramKeys(WorkspaceSettings& settings) {
    struct Slot {
        const char* key;
        std::string* value;
    };
    for (const Slot& slot : {Slot{"app_internet", &settings.programs.internet},
                             Slot{"app_editor", &settings.programs.editor},
                             Slot{"app_explorer", &settings.programs.explorer}}) {
        // An empty value is treated like a missing key and is replaced in the list by the program
        // in use.
        const std::string stored = settings.configList.Value(slot.key);
        if (!stored.empty()) {
            *slot.value = CutBytes(stored, 255);
        } else {
            // The list gets the uncut program, while a value read from the list is cut only in
            // settings.programs.
            settings.configList.SetValue(slot.key, *slot.value);
        }
    }
}

}  // namespace

// The programs in use serve as the fallback for missing keys, so they are not reset to the
// defaults first. repoDir is left as it was, even when the file now names another repo_dir.
void ReloadConfiguration(WorkspaceSettings& settings) {
    settings.configList.LoadFromFile(settings.ConfigFilePath());
    TakeProgramKeys(settings);
}

void FixProgramsAndRepository(WorkspaceSettings& settings, ActivityLog* log,
                              std::string_view osName) {
    // The defaults must stand before TakeProgramKeys runs, since it stores the current program
    // under each key that has no value.
    settings.programs = DefaultExternalPrograms(osName);
    settings.repoDir = RepoDirFor(settings.configDir, settings.configList);
    TakeProgramKeys(settings);
    EnsureDirectory(settings.repoDir, log);
    if (log) log->Log(1, "  Reposidir: " + settings.repoDir);
}

WorkspaceSettings LoadWorkspaceSettings(const StartEnvironment& env, ActivityLog* log) {
    WorkspaceSettings settings = LoadConfiguration(env, log);
    FixProgramsAndRepository(settings, log, OsName());
    return settings;
}

void SaveConfiguration(const WorkspaceSettings& settings) {
    settings.configList.SaveToFile(settings.ConfigFilePath());
}

void StoreProjectDir(WorkspaceSettings& settings, const std::string& projectDir) {
    // "/work/site/" is stored as "/work/site", and "/" stays. The default from LoadConfiguration
    // does end in a slash, so code that reads proj_dir meets both forms.
    std::string dir = projectDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    settings.configList.SetValue("proj_dir", dir);
    SaveConfiguration(settings);
}

}  // namespace velko
