#pragma once

// A temporary home, configuration directory and project directories for one test. HOME and
// XDG_CONFIG_HOME point into it while it lives; when it ends the test's working directory and
// both variables are put back and the directory is removed.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "workbench.h"

namespace velko::testing {

class Sandbox {
  public:
    Sandbox()
        : root_(MakeRoot()),
          oldCwd_(std::filesystem::current_path()),
          oldHome_(Saved("HOME")),
          oldXdg_(Saved("XDG_CONFIG_HOME")) {
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(Xdg());
        setenv("HOME", Home().c_str(), 1);
        setenv("XDG_CONFIG_HOME", Xdg().c_str(), 1);
    }
    ~Sandbox() {
        std::error_code error;
        std::filesystem::current_path(oldCwd_, error);
        Restore("HOME", oldHome_);
        Restore("XDG_CONFIG_HOME", oldXdg_);
        // Tests take permissions away to make writes fail; give them back so all can go.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root_, std::filesystem::directory_options::skip_permission_denied, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0700);
        }
        chmod(root_.c_str(), 0700);
        std::filesystem::remove_all(root_, error);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    std::string Root() const { return root_; }
    std::string Home() const { return root_ + "/home"; }
    std::string Xdg() const { return root_ + "/xdg"; }
    std::string ConfigDir() const { return Xdg() + "/Velko/"; }
    std::string RepoDir() const { return ConfigDir() + "repository/"; }
    std::string Path(const std::string& name) const { return root_ + "/" + name; }

    // Start in `startDir` (made when missing) with the sandbox's HOME and XDG_CONFIG_HOME.
    StartEnvironment Env(const std::string& startDir) const {
        std::filesystem::create_directories(startDir);
        std::filesystem::current_path(startDir);
        return {startDir, Xdg(), Home()};
    }

    static void Write(const std::string& path, const std::string& bytes) {
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // A project directory holding the given project.velko and files.
    std::string Project(const std::string& name, const std::string& projectFile) const {
        std::string dir = Path(name);
        Write(dir + "/project.velko", projectFile);
        return dir;
    }

  private:
    static std::string MakeRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velko-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::filesystem::filesystem_error(
                "mkdtemp", pattern, std::error_code(errno, std::generic_category()));
        return pattern;
    }
    static std::optional<std::string> Saved(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    std::string root_;
    std::filesystem::path oldCwd_;
    std::optional<std::string> oldHome_, oldXdg_;
};

}  // namespace velko::testing
