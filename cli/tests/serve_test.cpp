// velko-cli serve as the user runs it: the real binary on a temporary project, asked over HTTP.
// Waits poll with generous deadlines; nothing here measures time.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli_child.h"
#include "file_io.h"
#include "http_client.h"
#include "serve_process.h"
#include "temp_dir.h"

namespace velko {
namespace {

using cli::testing::CliProcess;
using cli::testing::WaitFor;
using preview::testing::HttpConnection;
using preview::testing::HttpReply;
using preview::testing::ReloadSocketClient;
using Clock = std::chrono::steady_clock;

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

    // The number of the next finished generation other than `since`, as the reload socket
    // tells it; 0 when the socket closes or stays silent.
    static std::uint64_t NextGeneration(ReloadSocketClient& socket, std::uint64_t since) {
        const std::regex state("\"generation\":([0-9]+),\"running\":(true|false)");
        for (;;) {
            const std::optional<std::string> message = socket.Next();
            std::smatch match;
            if (!message || !std::regex_search(*message, match, state)) return 0;
            const std::uint64_t generation = std::stoull(match[1]);
            if (generation != since && match[2] == "false") return generation;
        }
    }

    // Waits for `serve` to print its address, opens the reload socket there (into `socket`) and
    // waits for the end of the first generation; the port, or 0 when any of it failed (the
    // failure is reported).
    static int AfterFirstGeneration(const CliProcess& serve,
                                    std::unique_ptr<ReloadSocketClient>& socket) {
        const int port = serve.Port();
        if (port == 0) {
            ADD_FAILURE() << "serve printed no address: " << serve.Out() << serve.Err();
            return 0;
        }
        socket = std::make_unique<ReloadSocketClient>(port);
        if (!socket->Open()) {
            ADD_FAILURE() << socket->Error();
            return 0;
        }
        if (NextGeneration(*socket, 0) != 1u) {
            ADD_FAILURE() << "no first generation: " << serve.Err();
            return 0;
        }
        return port;
    }

    static std::string Get(int port, const std::string& path) {
        const HttpReply res = preview::testing::Get(port, path);
        return res ? res.body : "(no answer: " + res.error + ")";
    }

    // A serve of the project "site" on a free port; the port, 0 when it did not start.
    int StartServe(std::optional<rlim_t> fileLimit = std::nullopt) {
        WriteProject("site");
        serve_ = std::make_unique<CliProcess>(
            std::vector<std::string>{"serve", "site", "--port", "0", "--quiet"}, dir_.Path(),
            dir_ / "serve", fileLimit);
        const int port = serve_->Port();
        const bool generated =
            port != 0 && WaitFor([&] {
                return Get(port, "/__velko/generation").find("\"generation\":1") !=
                       std::string::npos;
            });
        return generated ? port : 0;
    }

    TempDir dir_;
    std::unique_ptr<CliProcess> serve_;
};

TEST_F(ServeTest, ASaveRegeneratesAndAFailedRunShowsItsErrorUntilItIsFixed) {
    WriteProject("site");
    CliProcess serve({"serve", "site", "--port", "0"}, dir_.Path(), dir_ / "serve");
    std::unique_ptr<ReloadSocketClient> opened;
    const int port = AfterFirstGeneration(serve, opened);
    ASSERT_NE(port, 0);
    ReloadSocketClient& socket = *opened;

    // The files on disk are exactly those of generate, and serving leaves them so.
    WriteProject("copy");
    CliProcess generate({"generate", "copy", "--quiet"}, dir_.Path(), dir_ / "generate");
    ASSERT_EQ(generate.Stop(0), 0);
    const std::string page = ReadFile(dir_ / "site/website/index.html");
    EXPECT_EQ(page, ReadFile(dir_ / "copy/website/index.html"));
    std::string served = Get(port, "/");
    EXPECT_NE(served.find("Hello one"), std::string::npos) << served;
    EXPECT_NE(served.find("/__velko/reload.js"), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "site/website/index.html"), page);
    EXPECT_EQ(Get(port, "/style.css"), "p { color: red }\n");

    Put("site/index.source", Source("Hello two"));
    ASSERT_EQ(NextGeneration(socket, 1), 2u) << serve.Err();
    served = Get(port, "/");
    EXPECT_NE(served.find("Hello two"), std::string::npos) << served;

    // No "<!--" line: Generate fails, the last good page stays, with the error on top.
    Put("site/index.source", "*pagename*=Home\nHello three\n");
    ASSERT_EQ(NextGeneration(socket, 2), 3u);
    served = Get(port, "/");
    EXPECT_NE(served.find("Hello two"), std::string::npos) << served;
    EXPECT_NE(served.find("Generate failed: node &#39;index.source&#39;"), std::string::npos)
        << served;
    EXPECT_EQ(ReadFile(dir_ / "site/website/index.html").find("Generate failed"),
              std::string::npos);
    // Reported on stderr right after the page learns of the run.
    EXPECT_TRUE(WaitFor([&] {
        return serve.Err().find("generation 3 failed: node 'index.source'") != std::string::npos;
    })) << serve.Err();

    Put("site/index.source", Source("Hello three"));
    ASSERT_EQ(NextGeneration(socket, 3), 4u);
    served = Get(port, "/");
    EXPECT_NE(served.find("Hello three"), std::string::npos) << served;
    EXPECT_EQ(served.find("Generate failed"), std::string::npos) << served;

    EXPECT_EQ(serve.Stop(SIGINT), 0);
    const std::string out = serve.Out();
    // One summary line per run, no log lines.
    EXPECT_NE(out.find("\ngeneration 1: 1 page written, 0 unchanged, 0 removed; 0 warnings; "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\ngeneration 4: 1 page written, 0 unchanged, 0 removed; 0 warnings; "),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("G: === begin ==="), std::string::npos) << out;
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
    std::unique_ptr<ReloadSocketClient> opened;
    const int port = AfterFirstGeneration(serve, opened);
    ASSERT_NE(port, 0);
    ReloadSocketClient& socket = *opened;
    EXPECT_NE(Get(port, "/").find("By Ann: part one"), std::string::npos) << Get(port, "/");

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
        generation = NextGeneration(socket, generation);
        ASSERT_NE(generation, 0u) << edit.file << serve.Err();
        EXPECT_TRUE(WaitFor([&] { return Get(port, "/").find(edit.shown) != std::string::npos; }))
            << edit.file << ": " << Get(port, "/");
    }

    std::filesystem::remove_all(dir_ / "site");
    generation = NextGeneration(socket, generation);
    ASSERT_NE(generation, 0u) << "a deleted project directory starts a (failing) run";
    WriteProject("site");
    Put("site/index.source", Source("Back again"));
    EXPECT_TRUE(WaitFor([&] { return Get(port, "/").find("Back again") != std::string::npos; }))
        << serve.Err();
    Put("site/index.source", Source("And edited"));
    EXPECT_TRUE(WaitFor([&] { return Get(port, "/").find("And edited") != std::string::npos; }))
        << serve.Err();
    EXPECT_EQ(serve.Stop(SIGINT), 0);
}

// The messages of the reload socket up to the end of the next generation after `since`.
std::vector<std::string> RunMessages(ReloadSocketClient& socket, std::uint64_t since) {
    std::vector<std::string> messages;
    const std::string ended =
        "\"generation\":" + std::to_string(since + 1) + ",\"running\":false";
    while (const std::optional<std::string> message = socket.Next()) {
        messages.push_back(*message);
        if (message->find(ended) != std::string::npos) break;
    }
    return messages;
}

// A page source saved alone is written ahead of its run from the site the last run made: the
// socket names the page while the run goes and, the run having written it the same, after it.
// A change of anything else the pages share, or of the page's name, writes nothing ahead, and
// the next save of a page alone does again.
TEST_F(ServeTest, ASavedPageIsWrittenAheadOfItsRunWhenNothingElseChanged) {
    WriteProject("site");
    Put("site/project.velko", "velko.template\n\tstyle.css\nindex.source\ntwo.source\n");
    Put("site/two.source", Source("Two *pagename* of **menu**"));
    CliProcess serve({"serve", "site", "--port", "0"}, dir_.Path(), dir_ / "serve");
    std::unique_ptr<ReloadSocketClient> opened;
    const int port = AfterFirstGeneration(serve, opened);
    ASSERT_NE(port, 0);
    ReloadSocketClient& socket = *opened;

    const std::string two = "/two.html";
    const struct {
        const char* file;
        std::string text;
        bool ahead;         // written ahead of its run
        const char* shown;  // in /two.html afterwards
    } saves[] = {
        {"site/two.source", Source("Saved *pagename* of **menu**"), true, "Saved"},
        {"site/velko.template", "<html><body>\nNew template\n<!-- content -->\n</body></html>\n",
         false, "New template"},
        // The site is made again after that run.
        {"site/two.source", Source("Again *pagename* of **menu**"), true, "Again"},
        {"site/index.source", "*pagename*=Start\n<!-- page -->\nRenamed\n", false, "Start"},
    };
    std::uint64_t generation = 1;
    for (const auto& save : saves) {
        SCOPED_TRACE(save.file + (": " + save.text));
        Put(save.file, save.text);
        const std::vector<std::string> messages = RunMessages(socket, generation);
        ++generation;
        ASSERT_FALSE(messages.empty()) << serve.Err();
        const std::string fresh = save.ahead ? "[\"" + two + "\"]" : "[]";
        // While the run goes the socket names the page once it is written ahead (a message can
        // give way to a newer one); at its end it names it again, the run having written it
        // the same.
        for (const std::string& message : messages) {
            if (message.find("\"running\":true") == std::string::npos) continue;
            const std::string running = "{\"generation\":" + std::to_string(generation - 1) +
                                        ",\"running\":true,\"failed\":false,\"fresh\":";
            EXPECT_TRUE(message == running + "[]}" || message == running + fresh + "}") << message;
        }
        EXPECT_EQ(messages.back(), "{\"generation\":" + std::to_string(generation) +
                                       ",\"running\":false,\"failed\":false,\"fresh\":" +
                                       fresh + "}");
        const std::string page = Get(port, two);
        EXPECT_NE(page.find(save.shown), std::string::npos) << page;
        EXPECT_NE(page.find("data-generation=\"" + std::to_string(generation) + "\""),
                  std::string::npos)
            << page;
    }
    // The run after a page written ahead counts it as written.
    EXPECT_TRUE(WaitFor([&] {
        return serve.Out().find("\ngeneration 2: 1 page written, 1 unchanged, 0 removed") !=
               std::string::npos;
    })) << serve.Out();
    EXPECT_EQ(serve.Stop(SIGINT), 0);
    // What serve left on disk is what generate writes.
    std::filesystem::copy(dir_ / "site", dir_ / "copy", std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(dir_ / "copy/website");
    std::filesystem::remove(dir_ / "copy/velko_generation.state");
    CliProcess generate({"generate", "copy", "--quiet"}, dir_.Path(), dir_ / "generate");
    ASSERT_EQ(generate.Stop(0), 0);
    for (const std::string page : {"index.html", "two.html"})
        EXPECT_EQ(ReadFile(dir_ / ("site/website/" + page)),
                  ReadFile(dir_ / ("copy/website/" + page)))
            << page;
}

TEST_F(ServeTest, ABusyPortGivenWithPortIsAnErrorThatNamesItsHolder) {
    WriteProject("site");
    const cli::testing::BusyPort held = cli::testing::HoldFreePort();
    ASSERT_GE(held.port, 0);
    CliProcess serve({"serve", "site", "--port", std::to_string(held.port)}, dir_.Path(),
                     dir_ / "serve");
    EXPECT_EQ(serve.Stop(0), 1);
    ::close(held.fd);
    EXPECT_EQ(serve.Err(), "velko-cli: error: cannot listen on 127.0.0.1: port " +
                               std::to_string(held.port) + " is in use by cli_serve_tests " +
                               "(process " + std::to_string(::getpid()) +
                               "); choose another port\n");
    if (::geteuid() != 0) {
        CliProcess low({"serve", "site", "--port", "80"}, dir_.Path(), dir_ / "serve");
        EXPECT_EQ(low.Stop(0), 1);
        EXPECT_NE(low.Err().find("port 80 is privileged"), std::string::npos) << low.Err();
    }
}

TEST_F(ServeTest, ABusyDefaultPortMovesToTheNextAndOpenStartsTheBrowserThere) {
    WriteProject("site");
    // A tree of some 6,000 nodes (files that are neither pages nor copied): large enough for
    // serve to want its heap in huge pages.
    std::string tree = ReadFile(dir_ / "site/project.velko");
    for (int i = 0; i < 6000; ++i) tree += "note" + std::to_string(i) + ".txt\n";
    Put("site/project.velko", tree);
    // The browser of velko.config: a script that notes its arguments and its environment.
    Put("browser.sh", "#!/bin/sh\nenv > '" + (dir_ / "browser.env") + "'\necho \"$@\" > '" +
                          (dir_ / "browser.args") + "'\n");
    ::chmod((dir_ / "browser.sh").c_str(), 0755);
    Put("velko.config", "app_internet=" + (dir_ / "browser.sh") + "\n");

    // The default port held here when it is free; held by someone else, it is busy as well.
    const cli::testing::BusyPort held = cli::testing::HoldFreePort(1313);
    const int busy = held.fd;
    const int busyPort = 1313;

    CliProcess serve({"serve", "site", "--open", "--log"}, dir_.Path(), dir_ / "serve");
    const int port = serve.Port();
    ::close(busy);
    EXPECT_GT(port, busyPort) << serve.Out() << serve.Err();
    EXPECT_LE(port, busyPort + 19);
    const std::string expected = "http://127.0.0.1:" + std::to_string(port) + "/\n";
    EXPECT_TRUE(WaitFor([&] { return FileExists(dir_ / "browser.args"); }));
    EXPECT_TRUE(WaitFor([&] { return ReadFile(dir_ / "browser.args") == expected; }));
    EXPECT_NE(serve.Out().find("G: === generate done ==="), std::string::npos);  // --log
    // serve runs with huge pages for its heap where the machine gives them on request (it
    // started itself again with glibc's tunable); the browser gets the environment serve got.
    std::string mode;
    ReadFileIfExists("/sys/kernel/mm/transparent_hugepage/enabled", mode);
    const std::string environment = ReadFile("/proc/" + std::to_string(serve.Pid()) + "/environ");
    EXPECT_EQ(environment.find("GLIBC_TUNABLES=glibc.malloc.hugetlb=1") != std::string::npos,
              mode.find("[madvise]") != std::string::npos)
        << mode;
    const std::string browserEnvironment = ReadFile(dir_ / "browser.env");
    EXPECT_EQ(browserEnvironment.find("GLIBC_TUNABLES"), std::string::npos) << browserEnvironment;
    EXPECT_NE(browserEnvironment.find("SOURCE_DATE_EPOCH=1700000000"), std::string::npos);
    EXPECT_EQ(serve.Stop(SIGTERM), 0) << serve.Out() << serve.Err();
}

TEST_F(ServeTest, ANonProjectIsAnErrorBeforeAnythingIsServed) {
    CliProcess serve({"serve", "nothing"}, dir_.Path(), dir_ / "serve");
    EXPECT_EQ(serve.Stop(0), 1);  // signal 0 only waits for the exit
    EXPECT_EQ(serve.Err(), "velko-cli: error: project directory 'nothing' does not exist\n");
    EXPECT_EQ(serve.Out(), "");
}

// One writer per project: a second serve names the process and port that serve the project
// and exits 1; once the first one has stopped, the lock is free again.
TEST_F(ServeTest, ASecondServeOfTheProjectSaysWhoServesItAndExits1) {
    WriteProject("site");
    auto first = std::make_unique<CliProcess>(
        std::vector<std::string>{"serve", "site", "--port", "0", "--quiet"}, dir_.Path(),
        dir_ / "serve");
    const int port = first->Port();
    ASSERT_NE(port, 0) << first->Err();
    CliProcess second({"serve", "site", "--port", "0", "--quiet"}, dir_.Path(), dir_ / "second");
    EXPECT_EQ(second.Stop(0), 1);
    EXPECT_EQ(second.Err(),
              "velko-cli: error: the project 'site' is already served by "
              "velko-cli serve (process " +
                  std::to_string(first->Pid()) + ", port " + std::to_string(port) +
                  ") at http://127.0.0.1:" + std::to_string(port) + "/\n");
    EXPECT_EQ(second.Out(), "");
    CliProcess generate({"generate", "site", "--quiet", "--no-wait"}, dir_.Path(),
                        dir_ / "generate");
    EXPECT_EQ(generate.Stop(0), 1);
    EXPECT_NE(generate.Err().find("is being written by velko-cli serve (process"),
              std::string::npos)
        << generate.Err();
    EXPECT_EQ(first->Stop(SIGKILL), 128 + SIGKILL);
    first.reset();
    // Killed, it holds nothing: the next serve starts.
    CliProcess third({"serve", "site", "--port", "0", "--quiet"}, dir_.Path(), dir_ / "third");
    EXPECT_NE(third.Port(), 0) << third.Err();
    EXPECT_EQ(third.Stop(SIGINT), 0);
}

// A first run that cannot even make the output directory (a file stands in its place) read
// nothing of the site; serve still runs again at the next save once the way is clear.
TEST_F(ServeTest, AFirstRunThatCouldNotMakeTheOutputDirectoryRecoversAtTheNextSave) {
    WriteProject("site");
    Put("site/website", "x\n");
    CliProcess serve({"serve", "site", "--port", "0", "--quiet"}, dir_.Path(), dir_ / "serve");
    const int port = serve.Port();
    ASSERT_NE(port, 0) << serve.Err();
    ASSERT_TRUE(WaitFor([&] {
        return serve.Err().find("generation 1 failed: cannot create the output directory") !=
               std::string::npos;
    })) << serve.Err();
    std::filesystem::remove(dir_ / "site/website");
    Put("site/index.source", Source("Saved after the fix"));
    EXPECT_TRUE(WaitFor([&] {
        return Get(port, "/").find("Saved after the fix") != std::string::npos;
    })) << serve.Err();
    EXPECT_EQ(serve.Stop(SIGINT), 0);
}

// "velko-cli serve S | head -1": the reader goes away after the address line. Printing ends,
// serve does not: every later save is still generated and served, and Ctrl+C ends it with 0.
TEST_F(ServeTest, AClosedStandardOutputEndsThePrintingNotServe) {
    WriteProject("site");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string err = dir_ / "serve.err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fdErr < 0 || ::chdir(dir_.Path().c_str()) != 0) ::_exit(126);
        ::dup2(fds[1], 1);
        ::dup2(fdErr, 2);
        ::close(fds[0]);
        cli::testing::ExecVelkoCli({"serve", "site", "--port", "0"},
                                   {{"HOME", dir_.Path()}, {"LC_ALL", "C"}, {"TZ", "UTC"}});
    }
    ::close(fds[1]);
    // "head -1": the first line, then the pipe is closed.
    std::string first;
    char c = 0;
    pollfd readable{fds[0], POLLIN, 0};
    while (first.find('\n') == std::string::npos && ::poll(&readable, 1, 20000) == 1 &&
           ::read(fds[0], &c, 1) == 1)
        first += c;
    ::close(fds[0]);
    std::smatch match;
    const std::regex serving("Serving http://127\\.0\\.0\\.1:([0-9]+)/");
    ASSERT_TRUE(std::regex_search(first, match, serving)) << first;
    const int port = std::stoi(match[1]);

    for (const char* text : {"Second save", "Third save"}) {
        Put("site/index.source", Source(text));
        EXPECT_TRUE(WaitFor([&] { return Get(port, "/").find(text) != std::string::npos; }))
            << text << ": " << ReadFile(err);
    }
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadFile(err);
    EXPECT_EQ(ReadFile(err), "");
}

// --strict: a run with warnings is a failed run (the banner, stderr) and serve ends with 1 when
// stopped after one; --quiet leaves stdout the address line. A template that goes missing
// keeps the pages served.
TEST_F(ServeTest, StrictMakesARunWithWarningsFailAndQuietPrintsOnlyTheAddress) {
    WriteProject("site");
    Put("site/index.source", Source("Imported: **@import**((nowhere.txt))"));
    CliProcess serve({"serve", "site", "--port", "0", "--quiet", "--strict"}, dir_.Path(),
                     dir_ / "serve");
    const int port = serve.Port();
    ASSERT_NE(port, 0) << serve.Err();
    // A small site's serve does not start itself again for huge pages (not worth the time).
    EXPECT_EQ(ReadFile("/proc/" + std::to_string(serve.Pid()) + "/environ").find("hugetlb"),
              std::string::npos);
    ReloadSocketClient socket(port);
    ASSERT_TRUE(socket.Open()) << socket.Error();
    // The first run's end as the socket tells it (a poll afterwards could see a later run: a
    // file written in the clock tick of the run's start makes one more).
    std::optional<std::string> ended;
    do {
        ended = socket.Next();
    } while (ended && ended->find("\"running\":false") == std::string::npos);
    ASSERT_TRUE(ended);
    std::uint64_t generation = 1;
    EXPECT_NE(ended->find("\"generation\":1,"), std::string::npos) << *ended;
    EXPECT_NE(ended->find("\"failed\":true"), std::string::npos) << *ended;
    EXPECT_TRUE(WaitFor([&] {
        return serve.Err().find(" failed: 1 warning and --strict") != std::string::npos;
    })) << serve.Err();
    EXPECT_NE(serve.Err().find("velko-cli: warning: site/website/index.html:"), std::string::npos)
        << serve.Err();
    // A run that leaves the page as it is (its source saved again unchanged) warns of its error
    // again: the failure stays until the page is mended.
    Put("site/index.source", Source("Imported: **@import**((nowhere.txt))"));
    generation = NextGeneration(socket, generation);
    EXPECT_NE(Get(port, "/__velko/generation").find("\"failed\":true"), std::string::npos);

    Put("site/index.source", Source("Clean now"));
    generation = NextGeneration(socket, generation);
    EXPECT_TRUE(WaitFor([&] { return Get(port, "/").find("Clean now") != std::string::npos; }));
    EXPECT_NE(Get(port, "/__velko/generation").find("\"failed\":false"), std::string::npos);

    Put("site/preferences.list", "copy_fileext=.css\ntemplate_name=velko.templat\n");
    generation = NextGeneration(socket, generation);
    EXPECT_TRUE(WaitFor([&] {
        return serve.Err().find("site/velko.templat: no such file") != std::string::npos;
    })) << serve.Err();
    EXPECT_NE(ReadFile(dir_ / "site/website/index.html").find("Clean now"), std::string::npos);

    EXPECT_EQ(serve.Stop(SIGINT), 1);
    const std::string out = serve.Out();
    EXPECT_EQ(out.rfind("Serving http://127.0.0.1:", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;  // and "stopped"
}

// ---- hostile and demanding clients: each a limit or a guarantee of the event-driven server --

// The server's resident memory in KB, from /proc.
long ResidentKb(pid_t pid) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

TEST_F(ServeTest, OnlyHostHeadersNamingTheServerAreAnswered) {
    const int port = StartServe();
    ASSERT_NE(port, 0) << serve_->Err();
    const std::string p = std::to_string(port);
    const struct {
        std::string host;  // "-": no Host header at all
        int status;
    } cases[] = {
        {"127.0.0.1:" + p, 200},
        {"localhost:" + p, 200},
        {"LocalHost:" + p, 200},
        {"evil.example:" + p, 403},
        {"evil.example", 403},
        {"127.0.0.1", 403},
        {"localhost", 403},
        {"127.0.0.1:1", 403},
        {"[::1]:" + p, 403},
        {"127.0.0.1:" + p + "0", 403},
        {"", 403},
        {"-", 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        HttpConnection connection(port);
        HttpReply res;
        if (c.host == "-") {
            connection.SendRaw("GET / HTTP/1.0\r\n\r\n");
            res = connection.Read();
        } else {
            res = connection.Get("/", {{"Host", c.host}});
        }
        ASSERT_TRUE(res) << res.error;
        EXPECT_EQ(res.status, c.status);
        if (c.status == 403) {
            EXPECT_EQ(res.body.find("Hello one"), std::string::npos);
        }
    }
}

TEST_F(ServeTest, OversizedRequestsAreRefusedWithoutTheServerGrowing) {
    const int port = StartServe();
    ASSERT_NE(port, 0) << serve_->Err();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    std::string manyHeaders;
    for (int i = 0; i < 101; ++i) manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"long target", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
        {"endless request line", "GET /" + std::string(40000, 'a'), 414},
        {"large header", "GET / HTTP/1.1\r\n" + host + "X: " + std::string(40000, 'b') + "\r\n\r\n",
         431},
        {"101 headers", "GET / HTTP/1.1\r\n" + host + manyHeaders + "\r\n", 431},
        {"large body",
         "POST / HTTP/1.1\r\n" + host + "Content-Length: 2000000\r\n\r\n" +
             std::string(2000000, 'c'),
         413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpConnection connection(port);
        connection.SendRaw(c.request);
        const HttpReply res = connection.Read();
        ASSERT_TRUE(res) << res.error;
        EXPECT_EQ(res.status, c.status);
        EXPECT_TRUE(connection.ClosedByServer(std::chrono::seconds(10)));
    }

    // A million headers: refused after the first few KB; the server does not take them in.
    const long before = ResidentKb(serve_->Pid());
    HttpConnection flood(port);
    std::string block;
    for (int i = 0; i < 1000; ++i) block += "X-Flood: " + std::to_string(i) + "\r\n";
    flood.SendRaw("GET / HTTP/1.1\r\n" + host);
    bool refused = false;
    for (int i = 0; i < 1000 && flood.SendRaw(block); ++i) {
        pollfd readable{flood.Fd(), POLLIN, 0};
        if (::poll(&readable, 1, 0) == 1) {
            refused = true;
            break;
        }
    }
    const HttpReply res = flood.Read();
    EXPECT_TRUE(refused || res.status == 431);
    if (res) {
        EXPECT_EQ(res.status, 431);
    }
    EXPECT_LT(ResidentKb(serve_->Pid()) - before, 32 * 1024);

    // And the server goes on as before.
    EXPECT_NE(Get(port, "/").find("Hello one"), std::string::npos);
}

TEST_F(ServeTest, ARefusedMethodsBodyIsReadSoTheConnectionGoesOn) {
    const int port = StartServe();
    ASSERT_NE(port, 0) << serve_->Err();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    // The bodies look like requests: taken as such, they would give 400s or a wrong page.
    const std::string body = "GET /style.css HTTP/1.1\r\nX: y\r\n\r\n";
    const std::string sized = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::string requests[] = {
        "POST /index.html HTTP/1.1\r\n" + host + sized,
        "OPTIONS /index.html HTTP/1.1\r\n" + host + sized,
        "PROPFIND / HTTP/1.1\r\n" + host + sized,
        "PUT / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\nGET /\r\n0\r\n\r\n",
    };
    for (const std::string& request : requests) {
        SCOPED_TRACE(request.substr(0, request.find(' ')));
        HttpConnection connection(port);
        // Sent together with the next request, as a client that pipelines does.
        connection.SendRaw(request + "GET / HTTP/1.1\r\n" + host + "\r\n");
        HttpReply res = connection.Read();
        ASSERT_TRUE(res) << res.error;
        EXPECT_EQ(res.status, 405);
        EXPECT_EQ(res.Header("Allow"), "GET, HEAD");
        res = connection.Read();
        ASSERT_TRUE(res) << res.error;
        EXPECT_EQ(res.status, 200);
        EXPECT_NE(res.body.find("Hello one"), std::string::npos);
    }
}

TEST_F(ServeTest, OneRangeIsHonouredAndSeveralGetTheWholeFile) {
    const int port = StartServe();
    ASSERT_NE(port, 0) << serve_->Err();
    const std::string css = "p { color: red }\n";  // 17 bytes
    std::string thousand = "bytes=0-0";
    for (int i = 1; i < 1000; ++i) thousand += "," + std::to_string(i % 17) + "-16";
    const struct {
        std::string path;
        std::string range;
        int status;
        std::string body;
        std::string contentRange;
    } cases[] = {
        {"/style.css", "bytes=2-4", 206, css.substr(2, 3), "bytes 2-4/17"},
        {"/style.css", "bytes=0-0", 206, css.substr(0, 1), "bytes 0-0/17"},
        {"/style.css", "bytes=10-", 206, css.substr(10), "bytes 10-16/17"},
        {"/style.css", "bytes=-3", 206, css.substr(14), "bytes 14-16/17"},
        {"/style.css", "bytes=5-100", 206, css.substr(5), "bytes 5-16/17"},
        {"/style.css", "bytes=17-", 416, "", "bytes */17"},
        {"/style.css", "bytes=0-0,2-3", 200, css, ""},
        {"/style.css", thousand, 200, css, ""},
        {"/style.css", "bytes=4-2", 200, css, ""},
        {"/style.css", "items=0-1", 200, css, ""},
    };
    HttpConnection connection(port);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range.substr(0, 40));
        const HttpReply res = connection.Get(c.path, {{"Range", c.range}});
        ASSERT_TRUE(res) << res.error;
        EXPECT_EQ(res.status, c.status);
        EXPECT_EQ(res.body, c.body);
        EXPECT_EQ(res.Header("Content-Range"), c.contentRange);
    }
    // A page is always sent whole (the script goes into it).
    const HttpReply page = connection.Get("/", {{"Range", thousand}});
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body.size(), Get(port, "/").size());
}

// The first read after a request: everything that has arrived by then.
std::string FirstRead(HttpConnection& connection) {
    char buffer[65536];
    const ssize_t n = ::recv(connection.Fd(), buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

TEST_F(ServeTest, ResponsesAreNotCompressedAndArriveInOneWrite) {
    const int port = StartServe();
    ASSERT_NE(port, 0) << serve_->Err();
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nAccept-Encoding: gzip, deflate, br, zstd\r\n\r\n";
    HttpConnection connection(port);
    // On a kept-alive connection, each response comes whole in the first read: headers and
    // body in one write, not held back by the small-packet delay.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(connection.SendRaw(request));
        const std::string raw = FirstRead(connection);
        const std::size_t end = raw.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << raw;
        const std::string head = raw.substr(0, end);
        EXPECT_EQ(head.find("Content-Encoding"), std::string::npos) << head;
        const std::size_t length = head.find("Content-Length: ");
        ASSERT_NE(length, std::string::npos) << head;
        EXPECT_EQ(raw.size() - end - 4, std::stoul(head.substr(length + 16))) << head;
        EXPECT_NE(raw.find("Hello one"), std::string::npos);
    }
}

TEST_F(ServeTest, SlowClientsAndOpenReloadSocketsHoldUpNoRequestAndSlowOnesAreCutOff) {
    const int port = StartServe();
    ASSERT_NE(port, 0) << serve_->Err();
    std::vector<std::unique_ptr<ReloadSocketClient>> sockets;
    for (int i = 0; i < 200; ++i) {
        sockets.push_back(std::make_unique<ReloadSocketClient>(port));
        ASSERT_TRUE(sockets.back()->Open()) << i << ": " << sockets.back()->Error();
    }
    std::vector<std::unique_ptr<HttpConnection>> slow;
    for (int i = 0; i < 50; ++i) {
        slow.push_back(std::make_unique<HttpConnection>(port));
        slow.back()->SendRaw("GET / HTTP/1.1\r\nHost: 127.0.0.1:");  // and never more
    }
    // One more that sends a byte now and then: the limit is on the whole request.
    HttpConnection trickle(port);
    std::atomic<bool> trickling{true};
    std::thread trickler([&] {
        trickle.SendRaw("GET / HTTP/1.1\r\n");
        for (int i = 0; i < 300 && trickling && trickle.SendRaw("X"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Not waiting for any of them: a plain GET is answered now (a short client timeout).
    HttpConnection client(port, std::chrono::seconds(3));
    for (int i = 0; i < 5; ++i) {
        const HttpReply res = client.Get("/");
        ASSERT_TRUE(res) << res.error;
        EXPECT_NE(res.body.find("Hello one"), std::string::npos);
    }
    // Requests that never finish are dropped after the read timeout; reload sockets stay.
    for (auto& connection : slow) EXPECT_TRUE(connection->ClosedByServer(std::chrono::seconds(20)));
    EXPECT_TRUE(trickle.ClosedByServer(std::chrono::seconds(20)));
    trickling = false;
    trickler.join();
    Put("site/index.source", Source("Hello two"));
    for (auto& socket : sockets) EXPECT_EQ(NextGeneration(*socket, 1), 2u);
}

TEST_F(ServeTest, AStopSignalEndsTheServerAtOnceWhateverTheClientsDo) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const int port = StartServe();
        ASSERT_NE(port, 0) << serve_->Err();
        // A large file that the client does not read, a reload socket, a request in the middle.
        WriteFileAtomic(dir_ / "site/website/big.bin", std::string(8 * 1024 * 1024, 'x'));
        HttpConnection stalled(port);
        stalled.SendRaw("GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\n\r\n");
        ReloadSocketClient socket(port);
        EXPECT_TRUE(socket.Open());
        // A request that never ends: a byte now and then.
        HttpConnection trickle(port);
        std::atomic<bool> trickling{true};
        std::thread trickler([&] {
            trickle.SendRaw("GET / HTTP/1.1\r\n");
            while (trickling && trickle.SendRaw("X")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        const auto start = Clock::now();
        EXPECT_EQ(serve_->Stop(signal), 0) << serve_->Err();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        EXPECT_NE(serve_->Out().find("stopped\n"), std::string::npos);
        trickling = false;
        trickler.join();
        serve_.reset();
    }
}

TEST_F(ServeTest, ConnectionsBeyondTheLimitAreTurnedAwayAndTheServerRecovers) {
    // With 200 descriptors the server takes 72 connections at once.
    const int port = StartServe(200);
    ASSERT_NE(port, 0) << serve_->Err();
    std::vector<std::unique_ptr<HttpConnection>> connections;
    for (int i = 0; i < 120; ++i) {
        connections.push_back(std::make_unique<HttpConnection>(port, std::chrono::seconds(2)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int turnedAway = 0;
    for (auto& connection : connections) {
        pollfd readable{connection->Fd(), POLLIN, 0};
        if (::poll(&readable, 1, 0) == 1) {
            const std::string raw = FirstRead(*connection);
            if (raw.empty() || raw.rfind("HTTP/1.1 503", 0) == 0) ++turnedAway;
        }
    }
    EXPECT_GE(turnedAway, 30);
    EXPECT_LE(turnedAway, 120 - 60);
    connections.clear();
    EXPECT_TRUE(WaitFor([&] { return Get(port, "/").find("Hello one") != std::string::npos; }));

    // Closed tabs give their reload sockets back: three rounds of 50 fit into 72. The pages
    // send something first (the server reads and drops it), as other reload clients do.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<ReloadSocketClient>> tabs;
        for (int i = 0; i < 50; ++i) {
            tabs.push_back(std::make_unique<ReloadSocketClient>(port));
            ASSERT_TRUE(tabs.back()->Open()) << i << ": " << tabs.back()->Error();
            ASSERT_TRUE(tabs.back()->Next());
            ASSERT_TRUE(tabs.back()->Send("{\"command\":\"hello\"}"));
        }
        tabs.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

TEST_F(ServeTest, TheListenQueueTakesABurstOfConnectionsWhileTheServerIsBusy) {
    const int port = StartServe();
    ASSERT_NE(port, 0) << serve_->Err();
    ASSERT_EQ(::kill(serve_->Pid(), SIGSTOP), 0);
    // The kernel completes connections while the server does not accept: as many as its
    // listen queue holds.
    constexpr int kBurst = 300;
    std::vector<int> fds;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kBurst; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fds.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int connected = 0;
    for (const int fd : fds) {
        pollfd writable{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        if (::poll(&writable, 1, 0) == 1 &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
            ++connected;
        }
    }
    ::kill(serve_->Pid(), SIGCONT);
    for (const int fd : fds) ::close(fd);
    EXPECT_EQ(connected, kBurst);
    EXPECT_NE(Get(port, "/").find("Hello one"), std::string::npos);
}

}  // namespace
}  // namespace velko
