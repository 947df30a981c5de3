#pragma once

// Pieces the CLI tests share: running the built velko-cli in a forked child, and holding a
// loopback port busy (busy_port.h).

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "busy_port.h"

namespace velko::cli::testing {

using velko::testing::BusyPort;
using velko::testing::HoldFreePort;

// In a forked child: runs VELKO_CLI_PATH with `args` and exactly the environment `env`. Never
// returns; exits 127 when the program cannot be started.
[[noreturn]] inline void ExecVelkoCli(const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& env) {
    std::vector<std::string> envText;
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> argv{const_cast<char*>(VELKO_CLI_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(VELKO_CLI_PATH, argv.data(), envp.data());
    ::_exit(127);
}

}  // namespace velko::cli::testing
