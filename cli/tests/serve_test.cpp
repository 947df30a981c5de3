// velko-cli serve as the user runs it: the real binary on a temporary project, asked over HTTP.
// Waits poll with generous deadlines; nothing here measures time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli_child.h"
#include "file_io.h"
#include "temp_dir.h"

namespace velko {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(20);

// Polls `done` until it holds or the deadline passes; false then.
bool WaitFor(const std::function<bool()>& done) {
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
    CliProcess(const std::vector<std::string>& args, const std::string& cwd,
               const std::string& outputs)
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
            cli::testing::ExecVelkoCli(args, env);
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

class ServeTest : public ::testing::Test {
  protected:
    void Put(const std::string& relative, const std::string& text) const {
        const std::string path = dir_ / relative;
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, text);
    }

    void WriteProject(const std::string& project) const {
        Put(project + "/project.velko", "velko.template\n\tstyle.css\nindex.source\n");
        Put(project + "/preferences.list", "copy_fileext=.css\n");
        Put(project + "/velko.template",
            "<html><head><title>*pagename*</title></head><body>\n<!-- content -->\n</body></html>"
            "\n");
        Put(project + "/style.css", "p { color: red }\n");
        Put(project + "/index.source", Source("Hello one"));
    }

    static std::string Source(const std::string& text) {
        return "*pagename*=Home\n<!-- page -->\n<!-- MarkDown -->\n" + text + "\n";
    }

    // The generation number the server reports once it differs from `since`; 0 on timeout.
    static std::uint64_t NextGeneration(httplib::Client& client, std::uint64_t since) {
        std::uint64_t generation = 0;
        const std::regex number("\"generation\":([0-9]+)");
        WaitFor([&] {
            const httplib::Result res =
                client.Get("/__velko/generation?since=" + std::to_string(since));
            std::smatch match;
            if (!res || !std::regex_search(res->body, match, number)) return false;
            generation = std::stoull(match[1]);
            return generation != since;
        });
        return generation != since ? generation : 0;
    }

    static std::string Get(httplib::Client& client, const std::string& path) {
        const httplib::Result res = client.Get(path);
        return res ? res->body : "(no answer: " + httplib::to_string(res.error()) + ")";
    }

    TempDir dir_;
};

TEST_F(ServeTest, ASaveRegeneratesAndAFailedRunShowsItsErrorUntilItIsFixed) {
    WriteProject("site");
    CliProcess serve({"serve", "site", "--port", "0", "--quiet"}, dir_.Path(), dir_ / "serve");
    const int port = serve.Port();
    ASSERT_NE(port, 0) << serve.Out() << serve.Err();
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    ASSERT_EQ(NextGeneration(client, 0), 1u) << serve.Err();

    // The files on disk are exactly those of generate, and serving leaves them so.
    WriteProject("copy");
    CliProcess generate({"generate", "copy", "--quiet"}, dir_.Path(), dir_ / "generate");
    ASSERT_EQ(generate.Stop(0), 0);
    const std::string page = ReadFile(dir_ / "site/website/index.html");
    EXPECT_EQ(page, ReadFile(dir_ / "copy/website/index.html"));
    std::string served = Get(client, "/");
    EXPECT_NE(served.find("Hello one"), std::string::npos) << served;
    EXPECT_NE(served.find("/__velko/generation"), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "site/website/index.html"), page);
    EXPECT_EQ(Get(client, "/style.css"), "p { color: red }\n");

    Put("site/index.source", Source("Hello two"));
    ASSERT_EQ(NextGeneration(client, 1), 2u) << serve.Err();
    served = Get(client, "/");
    EXPECT_NE(served.find("Hello two"), std::string::npos) << served;

    // No "<!--" line: Generate fails, the last good page stays, with the error on top.
    Put("site/index.source", "*pagename*=Home\nHello three\n");
    ASSERT_EQ(NextGeneration(client, 2), 3u);
    served = Get(client, "/");
    EXPECT_NE(served.find("Hello two"), std::string::npos) << served;
    EXPECT_NE(served.find("Generate failed: node &#39;index.source&#39;"), std::string::npos)
        << served;
    EXPECT_EQ(ReadFile(dir_ / "site/website/index.html").find("Generate failed"),
              std::string::npos);
    EXPECT_NE(serve.Err().find("generation 3 failed: node 'index.source'"), std::string::npos)
        << serve.Err();

    Put("site/index.source", Source("Hello three"));
    ASSERT_EQ(NextGeneration(client, 3), 4u);
    served = Get(client, "/");
    EXPECT_NE(served.find("Hello three"), std::string::npos) << served;
    EXPECT_EQ(served.find("Generate failed"), std::string::npos) << served;

    EXPECT_EQ(serve.Stop(SIGINT), 0);
    const std::string out = serve.Out();
    EXPECT_NE(out.find("\ngeneration 1: 1 page in "), std::string::npos) << out;
    EXPECT_NE(out.find("\ngeneration 4: 1 page in "), std::string::npos) << out;
    EXPECT_EQ(out.find("G: === begin ==="), std::string::npos) << "--quiet prints no log lines";
}

// serve watches what the last run read: an imported file, one that did not exist yet, and a
// global variable the cached Markdown body uses; and it picks up again after the project
// directory was deleted and made anew.
TEST_F(ServeTest, WatchesWhatTheRunReadAndAProjectDirectoryThatComesBack) {
    WriteProject("site");
    Put("site/project.velko", "velko.template\n\tstyle.css\nvariables.list\nindex.source\n");
    Put("site/variables.list", "*who*=Ann\n");
    Put("site/part.txt", "part one");
    Put("site/index.source", Source("By *who*: **@import**((part.txt)) **@import**((later.txt))"));
    CliProcess serve({"serve", "site", "--port", "0", "--quiet"}, dir_.Path(), dir_ / "serve");
    const int port = serve.Port();
    ASSERT_NE(port, 0) << serve.Out() << serve.Err();
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    ASSERT_EQ(NextGeneration(client, 0), 1u) << serve.Err();
    EXPECT_NE(Get(client, "/").find("By Ann: part one"), std::string::npos) << Get(client, "/");

    const struct {
        const char* file;
        const char* content;
        const char* shown;
    } edits[] = {
        {"site/part.txt", "part two", "By Ann: part two"},
        {"site/later.txt", "and later", "and later"},
        {"site/variables.list", "*who*=Bob\n", "By Bob: part two"},
    };
    std::uint64_t generation = 1;
    for (const auto& edit : edits) {
        Put(edit.file, edit.content);
        generation = NextGeneration(client, generation);
        ASSERT_NE(generation, 0u) << edit.file << serve.Err();
        EXPECT_TRUE(WaitFor([&] { return Get(client, "/").find(edit.shown) != std::string::npos; }))
            << edit.file << ": " << Get(client, "/");
    }

    std::filesystem::remove_all(dir_ / "site");
    generation = NextGeneration(client, generation);
    ASSERT_NE(generation, 0u) << "a deleted project directory starts a (failing) run";
    WriteProject("site");
    Put("site/index.source", Source("Back again"));
    EXPECT_TRUE(WaitFor([&] { return Get(client, "/").find("Back again") != std::string::npos; }))
        << serve.Err();
    Put("site/index.source", Source("And edited"));
    EXPECT_TRUE(WaitFor([&] { return Get(client, "/").find("And edited") != std::string::npos; }))
        << serve.Err();
    EXPECT_EQ(serve.Stop(SIGINT), 0);
}

TEST_F(ServeTest, ABusyPortMovesToTheNextAndOpenStartsTheBrowserThere) {
    WriteProject("site");
    // The browser of velko.config: a script that notes its arguments.
    Put("browser.sh", "#!/bin/sh\necho \"$@\" > '" + (dir_ / "browser.args") + "'\n");
    ::chmod((dir_ / "browser.sh").c_str(), 0755);
    Put("velko.config", "app_internet=" + (dir_ / "browser.sh") + "\n");

    const cli::testing::BusyPort held = cli::testing::HoldFreePort();
    ASSERT_GE(held.port, 0);
    const int busy = held.fd;
    const int busyPort = held.port;

    CliProcess serve({"serve", "site", "--port", std::to_string(busyPort), "--open"}, dir_.Path(),
                     dir_ / "serve");
    const int port = serve.Port();
    ::close(busy);
    EXPECT_GT(port, busyPort) << serve.Out() << serve.Err();
    EXPECT_LE(port, busyPort + 19);
    const std::string expected = "http://127.0.0.1:" + std::to_string(port) + "/\n";
    EXPECT_TRUE(WaitFor([&] { return FileExists(dir_ / "browser.args"); }));
    EXPECT_TRUE(WaitFor([&] { return ReadFile(dir_ / "browser.args") == expected; }));
    EXPECT_NE(serve.Out().find("G: === generate done ==="), std::string::npos);
    EXPECT_EQ(serve.Stop(SIGTERM), 0) << serve.Out() << serve.Err();
}

TEST_F(ServeTest, ANonProjectIsAnErrorBeforeAnythingIsServed) {
    CliProcess serve({"serve", "nothing"}, dir_.Path(), dir_ / "serve");
    EXPECT_EQ(serve.Stop(0), 1);  // signal 0 only waits for the exit
    EXPECT_EQ(serve.Err(), "velko-cli: error: project directory 'nothing' does not exist\n");
    EXPECT_EQ(serve.Out(), "");
}

}  // namespace
}  // namespace velko
