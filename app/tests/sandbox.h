#pragma once

// A temporary home, configuration directory and project directories for one test; the test's
// working directory is put back when it ends.

#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "workbench.h"

namespace velko::testing {

class Sandbox {
  public:
    Sandbox() : root_(tmp_.path().toStdString()), oldCwd_(std::filesystem::current_path()) {
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(Xdg());
        setenv("HOME", Home().c_str(), 1);
        setenv("XDG_CONFIG_HOME", Xdg().c_str(), 1);
    }
    ~Sandbox() { std::filesystem::current_path(oldCwd_); }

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
    QTemporaryDir tmp_;
    std::string root_;
    std::filesystem::path oldCwd_;
};

}  // namespace velko::testing
