/*
 * Works out the settings of velko-cli in steps: the current directory gives the start environment,
 * which decides the configuration directory, whose velko.config then yields the repository
 * directory and the browser.
 */
#include "cli_config.h"

#include <cerrno>
#include <string>

#include "file_io.h"
#include "name_value_list.h"
#include "velko_error.h"

namespace velko::cli {

StartEnvironment CurrentStartEnvironment() {
    const std::optional<std::string> dir = CurrentDirectory();
    if (!dir) throw VelkoError("cannot determine the current directory: " + SystemReason(errno));
    return ProcessStartEnvironment(*dir);
}

CliConfiguration FindConfiguration(const StartEnvironment& env) {
    CliConfiguration config;
    config.configDir = ChooseConfigDir(env);
    NameValueList configList;
    const std::string configFile = config.configDir + "velko.config";
    // An absent file is no error: the list stays empty and the lookups below run on it.
    if (FileExists(configFile)) configList.LoadFromFile(configFile);
    config.repoDir = RepoDirFor(config.configDir, configList);
    config.browser = CutBytes(configList.Value("app_internet"));
    return config;
}

}  // namespace velko::cli
