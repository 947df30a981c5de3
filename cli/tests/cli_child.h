#pragma once

// Pieces the CLI tests share: running the built velko-cli in a forked child, and holding a
// loopback port busy.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace velko::cli::testing {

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

// A socket listening on a free loopback port, so that the port counts as in use; -1 when it
// cannot be made. The caller closes `fd`.
struct BusyPort {
    int fd = -1;
    int port = -1;
};
inline BusyPort HoldFreePort() {
    BusyPort busy;
    busy.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (busy.fd < 0 ||
        ::bind(busy.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(busy.fd, 1) != 0) {
        return busy;
    }
    socklen_t length = sizeof address;
    ::getsockname(busy.fd, reinterpret_cast<sockaddr*>(&address), &length);
    busy.port = ntohs(address.sin_port);
    return busy;
}

}  // namespace velko::cli::testing
