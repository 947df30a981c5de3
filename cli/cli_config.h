#pragma once

// Where velko-cli finds the configuration and the repository: exactly as the workbench does at
// start-up, but read-only. Nothing here creates a directory or writes a file.

#include <string>

#include "settings.h"

namespace velko::cli {

struct CliConfiguration {
    std::string configDir;  // ends in "/"
    std::string repoDir;    // ends in "/"
    std::string browser;    // app_internet cut to 255 bytes, empty when velko.config lacks it
};

// The start environment of this process: the working directory and XDG_CONFIG_HOME and HOME.
StartEnvironment CurrentStartEnvironment();

// configDir as the workbench chooses it; reads configDir + "velko.config" when it exists for
// repo_dir and app_internet (raises VelkoError when it exists but cannot be read); repoDir is
// repo_dir + "/" when set, else configDir + "repository/".
CliConfiguration FindConfiguration(const StartEnvironment& env);

}  // namespace velko::cli
