#include "cli_config.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "file_io.h"
#include "name_value_list.h"
#include "velko_error.h"

namespace velko::cli {

std::string WithSlash(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + "/";
}

StartEnvironment CurrentStartEnvironment() {
    StartEnvironment env;
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            throw VelkoError("cannot determine the current directory: " + SystemReason(errno));
        }
        buffer.resize(buffer.size() * 2);
    }
    env.startDir = buffer.c_str();
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) env.xdgConfigHome = xdg;
    if (const char* home = std::getenv("HOME")) env.home = home;
    return env;
}

CliConfiguration FindConfiguration(const StartEnvironment& env) {
    CliConfiguration config;
    config.configDir = ChooseConfigDir(env);
    NameValueList configList;
    const std::string configFile = config.configDir + "velko.config";
    if (FileExists(configFile)) configList.LoadFromFile(configFile);
    const std::string repoSetting = configList.Value("repo_dir");
    config.repoDir =
        repoSetting.empty() ? config.configDir + "repository/" : repoSetting + "/";
    return config;
}

}  // namespace velko::cli
