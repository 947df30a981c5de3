#pragma once

// velko-cli serve run as the user runs it, for the tests: the real binary in a forked child with
// a clean environment, stdout and stderr into files.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli_child.h"
#include "file_io.h"

namespace velko::cli::testing {

using Clock = std::chrono::steady_clock;
inline constexpr auto kDeadline = std::chrono::seconds(20);

// Polls `done` until it holds or the deadline passes; false then.
inline bool WaitFor(const std::function<bool()>& done) {
    const auto end = Clock::now() + kDeadline;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A velko-cli started with `args` in `cwd`, stdout and stderr into files, a clean environment.
class CliProcess {
  public:
    // `fileLimit`: the child's limit of open descriptors (soft and hard).
    CliProcess(const std::vector<std::string>& args, const std::string& cwd,
               const std::string& outputs, std::optional<rlim_t> fileLimit = std::nullopt)
        : out_(outputs + ".out"), err_(outputs + ".err") {
        const std::map<std::string, std::string> env = {
            {"HOME", cwd}, {"XDG_CONFIG_HOME", cwd + "/xdg"}, {"LC_ALL", "C"},
            {"TZ", "UTC"}, {"PATH", "/usr/bin:/bin"},         {"SOURCE_DATE_EPOCH", "1700000000"}};
        WriteFileAtomic(out_, "");
        WriteFileAtomic(err_, "");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fdOut = ::open(out_.c_str(), O_WRONLY | O_TRUNC);
            const int fdErr = ::open(err_.c_str(), O_WRONLY | O_TRUNC);
            if (fdOut < 0 || fdErr < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
            ::dup2(fdOut, 1);
            ::dup2(fdErr, 2);
            if (fileLimit) {
                const rlimit limit{*fileLimit, *fileLimit};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            ExecVelkoCli(args, env);
        }
    }
    ~CliProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

    // The port of the "Serving http://127.0.0.1:PORT/" line; 0 when none came.
    int Port() const {
        std::smatch match;
        std::string out;
        const std::regex serving("Serving http://127\\.0\\.0\\.1:([0-9]+)/");
        if (!WaitFor([&] {
                out = Out();
                return std::regex_search(out, match, serving);
            })) {
            return 0;
        }
        return std::stoi(match[1]);
    }

    pid_t Pid() const { return pid_; }

    // Sends `signal` (0: none) and returns the exit status (-1 when it did not exit in time).
    int Stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        if (!WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
};

}  // namespace velko::cli::testing
