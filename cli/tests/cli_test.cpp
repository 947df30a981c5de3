// Runs the built velko-cli as a process: exit codes, stdout and stderr of every subcommand, the
// configuration lookup, SOURCE_DATE_EPOCH, and new followed by generate.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "cli_child.h"
#include "convert_markdown.h"
#include "default_contents.h"
#include "file_io.h"
#include "line_list.h"
#include "preferences.h"
#include "project_lock.h"

namespace velko {
namespace {

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The environment of a run: nothing of the caller's, so a user's configuration never leaks in.
using Environment = std::map<std::string, std::string>;

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velko-cli-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        MakeDirectories(dir_ + "/home");
        env_ = {{"HOME", dir_ + "/home"},
                {"XDG_CONFIG_HOME", dir_ + "/xdg"},
                {"LC_ALL", "C"},
                {"TZ", "UTC"}};
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Runs velko-cli with `args` in `cwd` (default: the test directory), `input` on stdin.
    CliResult Run(const std::vector<std::string>& args, const std::string& input = "",
                  std::string cwd = "") const {
        if (cwd.empty()) cwd = dir_;
        const std::string in = dir_ + "/.stdin", out = dir_ + "/.stdout", err = dir_ + "/.stderr";
        WriteFileAtomic(in, input);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fdIn = ::open(in.c_str(), O_RDONLY);
            const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fdIn < 0 || fdOut < 0 || fdErr < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
            ::dup2(fdIn, 0);
            ::dup2(fdOut, 1);
            ::dup2(fdErr, 2);
            cli::testing::ExecVelkoCli(args, env_);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        CliResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = ReadFile(out);
        result.err = ReadFile(err);
        return result;
    }

    void Write(const std::string& relative, const std::string& text) const {
        const std::string path = dir_ + "/" + relative;
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, text);
    }
    std::string Read(const std::string& relative) const { return ReadFile(dir_ + "/" + relative); }
    bool Exists(const std::string& relative) const { return FileExists(dir_ + "/" + relative); }

    // A small project: one Markdown page whose body is `body`, a template showing the body.
    void WriteProject(const std::string& dir, const std::string& body) const {
        Write(dir + "/project.velko", "velko.template\nvariables.list\nindex.source\n");
        Write(dir + "/velko.template", "<html>\n<!-- content -->\n</html>\n");
        Write(dir + "/variables.list", "*site*=Test\n");
        Write(dir + "/index.source",
              "*pagename*=Home\n<!-- head -->\n<!-- MarkDown -->\n\n" + body + "\n");
    }

    std::string dir_;
    Environment env_;
};

bool HasEscape(const std::string& text) {
    return text.find('\x1b') != std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
    return LineList::FromText(text);
}

TEST_F(CliTest, HelpAndVersionPrintToStdoutAndSucceed) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
        const CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        EXPECT_NE(
            r.out.find("usage: velko-cli generate [PROJECT_DIR] [--incremental] [--log|--quiet]"),
            std::string::npos);
        EXPECT_NE(r.out.find("velko-cli new --cms|--simple DIR"), std::string::npos);
        // Every command's text starts in one column.
        EXPECT_NE(r.out.find("\n  generate   Generates the site"), std::string::npos);
        EXPECT_NE(r.out.find("\n  new        Creates a project"), std::string::npos);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(HasEscape(r.out));
    }
    // A subcommand's own help: its usage and options, not the other subcommands'.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"generate", "--help"},
                                                 {"help", "generate"},
                                                 {"generate", "x", "-h"}}) {
        const CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << args[0] << " " << args[1];
        EXPECT_EQ(r.out.rfind(
                      "usage: velko-cli generate [PROJECT_DIR] [--incremental] [--log|--quiet]", 0),
                  0u);
        EXPECT_NE(r.out.find("\n  --incremental  compute only"), std::string::npos);
        EXPECT_EQ(r.out.find("velko-cli new"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    const CliResult newHelp = Run({"help", "new"});
    EXPECT_EQ(newHelp.out.rfind("usage: velko-cli new --cms|--simple DIR\n", 0), 0u);
    const CliResult unknown = Run({"help", "gen"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown command: gen"), std::string::npos);
    const CliResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "velko-cli " VELKO_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST_F(CliTest, WrongUsagePrintsTheUsageToStderrAndExits2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"--version", "extra"},
        {"generate", "a", "b"},
        {"generate", "--loud"},
        {"markdown", "--page"},
        {"markdown", "--class"},
        {"markdown", "stray.md"},
        {"new", "dir"},
        {"new", "--cms"},
        {"new", "--cms", "--simple", "dir"},
        {"new", "--cms", "a", "b"},
        {"serve", "--port", "8o"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        const CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << joined;
        EXPECT_EQ(r.out, "") << joined;
        EXPECT_EQ(r.err.rfind("velko-cli: ", 0), 0u) << joined << r.err;
        EXPECT_NE(r.err.find("usage: velko-cli generate"), std::string::npos) << joined;
        EXPECT_FALSE(HasEscape(r.err));
    }
    EXPECT_FALSE(DirectoryExists(dir_ + "/dir"));
    // Ports are read digit by digit, every digit taken ("--port=1999" is a port, not wrong usage).
    const CliResult port = Run({"serve", "nothing", "--port=1999"});
    EXPECT_EQ(port.exitCode, 1) << port.err;
    EXPECT_EQ(port.err, "velko-cli: error: project directory 'nothing' does not exist\n");
}

TEST_F(CliTest, MarkdownConvertsStdinLineByLineLikeTheConverter) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::vector<std::string> lines;  // the input as lines
        std::string page, classBase;
    };
    const std::vector<Case> cases = {
        {{"markdown"},
         "# Title\r\nHello\rworld\n",
         {"# Title", "Hello", "world"},
         "index.source",
         "velko_md"},
        {{"markdown", "--page", "about.source", "--class", "md"},
         "## Part\n-one\n--two\n\n+---\n|a|b|\n+---",
         {"## Part", "-one", "--two", "", "+---", "|a|b|", "+---"},
         "about.source",
         "md"},
        {{"markdown", "--page=x.source", "--class=c"}, "text", {"text"}, "x.source", "c"},
        {{"markdown"}, "", {}, "index.source", "velko_md"},
    };
    for (const Case& c : cases) {
        LineList expected(c.lines);
        ConvertMarkDown(expected, c.page, c.classBase, nullptr);
        const CliResult r = Run(c.args, c.input);
        EXPECT_EQ(r.exitCode, 0) << c.input;
        EXPECT_EQ(r.out, expected.Text()) << c.input;
        EXPECT_EQ(r.err, "");
    }
    // The page name makes the heading anchors and the class is on every element.
    const CliResult r = Run({"markdown", "--page", "about.source", "--class", "md"}, "## Part\n");
    EXPECT_NE(r.out.find("name=\"_hn0_about.source\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<h2 class=\"md\">"), std::string::npos) << r.out;
}

TEST_F(CliTest, NewCmsProjectWritesTheProjectFileAndEveryDefaultFile) {
    const CliResult r = Run({"new", "--cms", "site/deep"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string p = "site/deep/";
    EXPECT_EQ(Read(p + "project.velko"), std::string(kCmsProjectText));
    EXPECT_EQ(Read(p + "project.velko").size(), 186u);

    std::string preferences;
    for (const PreferenceKey& key : kPreferenceKeys) {
        preferences += std::string(key.name) + "=" + std::string(key.defaultValue) + "\n";
    }
    EXPECT_EQ(Read(p + "preferences.list"), preferences);

    const std::string configDir = dir_ + "/xdg/Velko/";
    EXPECT_EQ(Read(p + "variables.list"), DefaultVariablesListText(configDir));
    EXPECT_EQ(Read(p + "objects.list"), "images=website/images\ntables=tables\nimports=imports\n");
    EXPECT_EQ(Read(p + "autocomplete.list"), DefaultCompletionListText());
    EXPECT_EQ(Read(p + "velko.template"), DefaultTemplateText("stylesheet.css"));
    EXPECT_EQ(Read(p + "stylesheet.css"), DefaultStylesheetText());
    EXPECT_EQ(Read(p + "head.div"), "<h1>head.div</h1>\n");
    EXPECT_EQ(Read(p + "menu.div"), "<h1>menu.div</h1>\n");
    for (const char* page : {"index.source", "page1.source", "page2.source"}) {
        EXPECT_EQ(Read(p + page), DefaultPageSourceText()) << page;
    }
    // ".repo" nodes live in the repository, which is created for them.
    EXPECT_EQ(Read("xdg/Velko/repository/clip.repo"), "#You find this repo in " + configDir + "\n");
    EXPECT_EQ(Read("xdg/Velko/repository/variables.repo"),
              "#You find this repo in " + configDir + "\n");
    // No configuration file is written.
    EXPECT_FALSE(Exists("xdg/Velko/velko.config"));
}

TEST_F(CliTest, NewNeverReplacesAFileAndRefusesAnExistingProject) {
    Write("p/index.source", "mine\n");
    Write("xdg/Velko/repository/source.repo", "*pagename*=From repo\n<!-- x -->\n");
    ASSERT_EQ(Run({"new", "--cms", "p"}).exitCode, 0);
    EXPECT_EQ(Read("p/index.source"), "mine\n");
    EXPECT_EQ(Read("p/page1.source"), "*pagename*=From repo\n<!-- x -->\n");

    Write("p/head.div", "changed\n");
    const std::string before = Read("p/project.velko");
    const CliResult again = Run({"new", "--simple", "p"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err.rfind("velko-cli: error: ", 0), 0u) << again.err;
    EXPECT_NE(again.err.find("project.velko"), std::string::npos) << again.err;
    EXPECT_EQ(Read("p/project.velko"), before);
    EXPECT_EQ(Read("p/head.div"), "changed\n");
}

TEST_F(CliTest, NewSimpleProjectHoldsTheProjectFileAndThePreferencesOnly) {
    ASSERT_EQ(Run({"new", "--simple", "s"}).exitCode, 0);
    EXPECT_EQ(Read("s/project.velko"), "preferences.list\nindex.html\n");
    EXPECT_EQ(Lines(Read("s/preferences.list")).size(), 20u);
    EXPECT_FALSE(Exists("s/index.html"));
    EXPECT_FALSE(DirectoryExists(dir_ + "/xdg"));
}

TEST_F(CliTest, NewThenGenerateBuildsTheDefaultSite) {
    ASSERT_EQ(Run({"new", "--cms", "site"}).exitCode, 0);
    const CliResult r = Run({"generate", "site", "--log"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");  // stderr is no terminal: no progress bar; no warning
    const std::vector<std::string> log = Lines(r.out);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "G: === begin ===");
    EXPECT_EQ(log.back(), "G: === generate done ===");
    for (const char* page : {"index.html", "page1.html", "page2.html", "stylesheet.css"}) {
        EXPECT_TRUE(Exists(std::string("site/website/") + page)) << page;
    }
    EXPECT_NE(Read("site/website/index.html").find("<h1>head.div</h1>"), std::string::npos);

    // The same run from inside the project directory, quietly.
    const CliResult quiet = Run({"generate", "--quiet"}, "", dir_ + "/site");
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
}

TEST_F(CliTest, GenerateReadsButNeverWritesConfigurationOrPreferences) {
    WriteProject("p", "Hello");
    Write("p/preferences.list", "output_dir=out\n");
    const CliResult r = Run({"generate", "p"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Exists("p/out/index.html"));
    EXPECT_EQ(Read("p/preferences.list"), "output_dir=out\n");
    EXPECT_FALSE(DirectoryExists(dir_ + "/xdg"));
    EXPECT_FALSE(DirectoryExists(dir_ + "/home/.config"));
}

TEST_F(CliTest, ConfigurationIsFoundLikeTheWorkbenchFindsIt) {
    // Where velko.config lies and which environment the run gets; repo_dir in it names the
    // repository whose variables.repo defines *who*.
    struct Case {
        std::string configDir;  // relative to the test directory
        std::string cwd;
        bool withXdg;
    };
    const std::vector<Case> cases = {
        {"start", "start", true},           // the start directory wins over XDG_CONFIG_HOME
        {"xdg/Velko", "", true},            // XDG_CONFIG_HOME/Velko/
        {"home/.config/Velko", "", false},  // HOME/.config/Velko/ without XDG_CONFIG_HOME
    };
    WriteProject("p", "*who*");
    Write("repo/variables.repo", "*who*=from the repository\n");
    Write("xdg/Velko/velko.config", "repo_dir=" + dir_ + "/elsewhere\n");
    for (const Case& c : cases) {
        Write(c.configDir + "/velko.config", "proj_dir=/nowhere\nrepo_dir=" + dir_ + "/repo\n");
        if (!c.withXdg) env_.erase("XDG_CONFIG_HOME");
        const CliResult r =
            Run({"generate", dir_ + "/p", "--log"}, "", c.cwd.empty() ? "" : dir_ + "/" + c.cwd);
        ASSERT_EQ(r.exitCode, 0) << c.configDir << r.err;
        EXPECT_NE(r.out.find("G:   … repo vars added"), std::string::npos) << c.configDir;
        EXPECT_NE(Read("p/website/index.html").find("from the repository"), std::string::npos)
            << c.configDir;
        std::remove((dir_ + "/" + c.configDir + "/velko.config").c_str());
        std::remove((dir_ + "/p/index.source_cached").c_str());
    }
}

TEST_F(CliTest, SourceDateEpochFixesTheGenerationTimeInLocalTime) {
    WriteProject("p", "**@datetime**((**gendate**|yyyy-mm-dd hh:nn:ss))");
    struct Case {
        std::string tz, expected;
    };
    for (const Case& c :
         {Case{"UTC", "2023-11-14 22:13:20"}, Case{"JST-9", "2023-11-15 07:13:20"}}) {
        env_["TZ"] = c.tz;
        env_["SOURCE_DATE_EPOCH"] = "1700000000";
        std::remove((dir_ + "/p/index.source_cached").c_str());
        const CliResult r = Run({"generate", "p", "--quiet"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(Read("p/website/index.html").find(c.expected), std::string::npos)
            << c.tz << "\n"
            << Read("p/website/index.html");
    }
    // Not a whole number of seconds: the current time, with a warning.
    env_["SOURCE_DATE_EPOCH"] = "17e8";
    std::remove((dir_ + "/p/index.source_cached").c_str());
    const CliResult r = Run({"generate", "p", "--quiet"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("velko-cli: warning: SOURCE_DATE_EPOCH"), std::string::npos) << r.err;
    EXPECT_EQ(Read("p/website/index.html").find("2023-11-1"), std::string::npos);
}

// --incremental computes only the changed page, removes the page of a node taken out of the
// tree, and writes again a page deleted from the output by hand; plain generate logs every page.
TEST_F(CliTest, IncrementalGenerateDoesOnlyWhatChanged) {
    WriteProject("p", "Body");
    Write("p/project.velko", "velko.template\nvariables.list\nindex.source\nother.source\n");
    Write("p/other.source", "*pagename*=Other\n<!-- x -->\n<p>other</p>\n");
    ASSERT_EQ(Run({"generate", "p"}).exitCode, 0);
    const std::string otherPage = Read("p/website/other.html");

    CliResult r = Run({"generate", "p", "--incremental", "--log"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("| save as"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("G: === generate done ==="), std::string::npos) << r.out;

    Write("p/index.source", "*pagename*=Home\n<!-- head -->\n<!-- MarkDown -->\n\nNew body\n");
    ::unlink((dir_ + "/p/website/other.html").c_str());
    r = Run({"generate", "p", "--incremental", "--log"});
    EXPECT_NE(r.out.find("G:       | save as website/index.html"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("G:       | save as website/other.html"), std::string::npos) << r.out;
    EXPECT_NE(Read("p/website/index.html").find("New body"), std::string::npos);
    EXPECT_EQ(Read("p/website/other.html"), otherPage);

    Write("p/project.velko", "velko.template\nvariables.list\nindex.source\n");
    r = Run({"generate", "p", "--incremental", "--log"});
    EXPECT_NE(r.out.find("G:   removed website/other.html"), std::string::npos) << r.out;
    EXPECT_FALSE(Exists("p/website/other.html"));
    EXPECT_TRUE(Exists("p/website/index.html"));

    r = Run({"generate", "p", "--log"});
    EXPECT_NE(r.out.find("G:       | save as website/index.html"), std::string::npos) << r.out;
}

TEST_F(CliTest, GenerateErrorsExit1WithTheMessageOnStderr) {
    MakeDirectories(dir_ + "/empty");
    struct Case {
        std::string dir, mentions;
    };
    WriteProject("bad", "x");
    Write("bad/index.source", "*pagename*=Broken\nno comment line at all\n");
    for (const Case& c : {Case{"empty", "project.velko"}, Case{"missing", "missing"},
                          Case{"bad", "index.source"}}) {
        const CliResult r = Run({"generate", c.dir});
        EXPECT_EQ(r.exitCode, 1) << c.dir;
        EXPECT_EQ(r.err.rfind("velko-cli: error: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("G: === generate done ==="), std::string::npos);
        EXPECT_FALSE(HasEscape(r.err));
    }
    // The log lines written before the error are on stdout.
    EXPECT_EQ(Lines(Run({"generate", "bad", "--log"}).out).front(), "G: === begin ===");
}

}  // namespace
}  // namespace velko

namespace velko {
namespace {

class CliRunTest : public CliTest {
  protected:
    void WriteMany(const std::string& dir, int pages) const {
        std::string tree = "velko.template\n";
        for (int i = 0; i < pages; ++i) tree += "p" + std::to_string(i) + ".source\n";
        Write(dir + "/project.velko", tree);
        Write(dir + "/velko.template", "<html>\n<!-- content -->\n</html>\n");
        for (int i = 0; i < pages; ++i)
            Write(dir + "/p" + std::to_string(i) + ".source",
                  "*pagename*=P" + std::to_string(i) + "\n<!-- x -->\n<p>page</p>\n");
    }

    // Runs velko-cli with stdout on `stdoutFd` (taken over) and stderr in a file; calls
    // `meanwhile` once the child runs. Returns the exit status and stderr.
    CliResult RunWithStdout(const std::vector<std::string>& args, int stdoutFd,
                            const std::function<void()>& meanwhile = {}) const {
        const std::string err = dir_ + "/.stderr";
        ::unlink(err.c_str());
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fdErr < 0 || ::chdir(dir_.c_str()) != 0) ::_exit(126);
            ::dup2(stdoutFd, 1);
            ::dup2(fdErr, 2);
            cli::testing::ExecVelkoCli(args, env_);
        }
        ::close(stdoutFd);
        if (meanwhile) meanwhile();
        int status = 0;
        ::waitpid(pid, &status, 0);
        CliResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.err = ReadFile(err);
        return result;
    }

    int PageCount(const std::string& dir) const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/" + dir))
            count += entry.path().extension() == ".html" ? 1 : 0;
        return count;
    }
};

// "velko-cli generate BIG | head -1": the reader goes away; the log stops, the run does not.
TEST_F(CliRunTest, AClosedStandardOutputStopsTheLogNotTheRun) {
    WriteMany("big", 600);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // no reader: the first write gets EPIPE
    const CliResult r = RunWithStdout({"generate", "big", "--log"}, fds[1]);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(PageCount("big/website"), 600);
    EXPECT_TRUE(Exists("big/velko_generation.state"));
    // The next incremental run finds nothing to do: the state is complete.
    const CliResult again = Run({"generate", "big", "--incremental", "--log"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out.find("save as"), std::string::npos) << again.out;
    // A log of many blocks holds each line once.
    const CliResult log = Run({"generate", "big", "--log"});
    EXPECT_EQ(log.out.find("G: === begin ===", 1), std::string::npos);
    EXPECT_EQ(Lines(log.out).back(), "G: === generate done ===");
}

// Any other failed write of the log (a full disk) ends the printing too, and gives 1 with a
// message after the complete run.
TEST_F(CliRunTest, AFullStandardOutputGivesOneAfterTheCompleteRun) {
    WriteMany("big", 600);
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    const CliResult r = RunWithStdout({"generate", "big", "--log"}, full);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write the log to standard output"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the site was generated completely"), std::string::npos) << r.err;
    EXPECT_EQ(PageCount("big/website"), 600);
}

// One writer per project: generate waits for the holder of the project's lock, saying so, or
// fails at once with --no-wait.
TEST_F(CliRunTest, GenerateWaitsForTheProjectsWriterOrFailsWithNoWait) {
    WriteProject("site", "Hello");
    ProjectLock held;
    ASSERT_TRUE(held.TryLock(dir_ + "/site", {"velko-cli serve", ::getpid(), 1313}));
    const std::string holder =
        "velko-cli serve (process " + std::to_string(::getpid()) + ", port 1313)";
    const CliResult refused = Run({"generate", "site", "--no-wait"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "velko-cli: error: the project 'site' is being written by " + holder +
                               " (--no-wait: not waiting)\n");
    EXPECT_FALSE(Exists("site/website/index.html"));

    const int out = ::open((dir_ + "/.stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const CliResult waited = RunWithStdout({"generate", "site", "--quiet"}, out, [&] {
        // The waiting message comes, and nothing is written while the lock is held.
        for (int i = 0; i < 500 && !FileExists(dir_ + "/.stderr"); ++i) ::usleep(10000);
        for (int i = 0; i < 500 && ReadFile(dir_ + "/.stderr").empty(); ++i) ::usleep(10000);
        EXPECT_FALSE(Exists("site/website/index.html"));
        held.Unlock();
    });
    EXPECT_EQ(waited.exitCode, 0) << waited.err;
    EXPECT_EQ(waited.err, "velko-cli: waiting for " + holder +
                              ", which is writing the project 'site' \u2026\n");
    EXPECT_TRUE(Exists("site/website/index.html"));
}

// The summary line: "N pages written, N unchanged, N removed; N warnings; S.SSS s".
struct Summary {
    int written = -1, unchanged = -1, removed = -1, warnings = -1;
};
Summary ParseSummary(const std::string& out) {
    static const std::regex line(
        R"(^(\d+) pages? written, (\d+) unchanged, (\d+) removed; (\d+) warnings?; \d+\.\d{3} s\n$)");
    std::smatch match;
    if (!std::regex_match(out, match, line)) return {};
    return {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
}

// Output modes: one summary line by default, exactly the log with --log, nothing but warnings
// and errors with --quiet; the summary counts what was written, left unchanged and removed.
TEST_F(CliRunTest, GenerateSummarisesByDefaultLogsWithLogAndIsSilentWithQuiet) {
    WriteMany("p", 3);
    CliResult r = Run({"generate", "p"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Summary summary = ParseSummary(r.out);
    EXPECT_EQ(summary.written, 3) << r.out;
    EXPECT_EQ(summary.unchanged, 0);
    EXPECT_EQ(summary.warnings, 0);

    // A full run again: every page file already holds its page.
    r = Run({"generate", "p"});
    summary = ParseSummary(r.out);
    EXPECT_EQ(summary.written, 0) << r.out;
    EXPECT_EQ(summary.unchanged, 3);

    // One page changed, one node taken out of the tree.
    Write("p/p0.source", "*pagename*=P0\n<!-- x -->\n<p>changed</p>\n");
    Write("p/project.velko", "velko.template\np0.source\np1.source\n");
    r = Run({"generate", "p", "--incremental"});
    summary = ParseSummary(r.out);
    EXPECT_EQ(summary.written, 1) << r.out;
    EXPECT_EQ(summary.unchanged, 1);
    EXPECT_EQ(summary.removed, 1);

    // --log: the log lines only, as they always were.
    r = Run({"generate", "p", "--log"});
    const std::vector<std::string> log = Lines(r.out);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "G: === begin ===");
    EXPECT_EQ(log.back(), "G: === generate done ===");
    EXPECT_EQ(r.out.find(" unchanged, "), std::string::npos) << r.out;

    Write("p/project.velko", "velko.template\np0.source\ngone.source\n");
    r = Run({"generate", "p", "--quiet"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "velko-cli: warning: p/gone.source: no such file: this node of the tree "
              "gives no page\n");

    const CliResult both = Run({"generate", "p", "--log", "--quiet"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("either --log or --quiet, not both"), std::string::npos) << both.err;
}

// Every problem a run meets is a warning naming the file (and line), counted in the summary;
// --strict makes the run fail. The run itself and its output stay as they were.
TEST_F(CliRunTest, ProblemsAreWarningsNamingTheFileAndStrictFailsOnThem) {
    struct Case {
        std::string what;
        std::function<void()> plant;
        // The expected last stderr line; "@LINE" stands for the line of the error in the page.
        std::string warning;
        int count = 1;  // warnings in all
    };
    const std::vector<Case> cases = {
        {"misspelt template_name",
         [&] { Write("p/preferences.list", "template_name=velko.templat\n"); },
         "velko-cli: warning: p/velko.templat: no such file: without the template (template_name "
         "in preferences.list) no page is written"},
        {"node without its file",
         [&] { Write("p/project.velko", "velko.template\nindex.source\nlost.source\n"); },
         "velko-cli: warning: p/lost.source: no such file: this node of the tree gives no page"},
        {"div without its file",
         [&] { Write("p/project.velko", "velko.template\n\tlost.div\nindex.source\n"); },
         "velko-cli: warning: p/lost.div: no such file: this node of the tree is not inserted "
         "into the template"},
        {"import of a missing file",
         [&] { WriteProject("p", "before\n\n**@import**((nowhere.txt))"); },
         "velko-cli: warning: p/website/index.html:@LINE: import: file not found (an error in "
         "the page of 'index.source')"},
        {"built-in call without its parameters", [&] { WriteProject("p", "**@if**((a|b))"); },
         "velko-cli: warning: p/website/index.html:@LINE: @if error: missing parameters (an "
         "error in the page of 'index.source')"},
        {"project file of random bytes",
         [&] {
             std::string bytes;
             for (int i = 0; i < 64; ++i) bytes += static_cast<char>(0x80 + i * 7 % 97);
             Write("p/project.velko", bytes);
         },
         // Each line a node that names no file (warned of), and the tree as a whole.
         "velko-cli: warning: p/project.velko: the run wrote no file: no node of this tree names "
         "an existing page source (.source) or file to copy",
         2},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir_ + "/p");
        WriteProject("p", "Hello");
        c.plant();
        const CliResult r = Run({"generate", "p"});
        EXPECT_EQ(r.exitCode, 0) << c.what << r.err;
        EXPECT_EQ(ParseSummary(r.out).warnings, c.count) << c.what << r.out << r.err;
        EXPECT_EQ(Lines(r.err).size(), static_cast<std::size_t>(c.count)) << c.what << r.err;
        std::string warning = c.warning;
        if (const std::size_t at = warning.find("@LINE"); at != std::string::npos) {
            const std::vector<std::string> page = Lines(Read("p/website/index.html"));
            std::size_t line = 0;
            while (line < page.size() && page[line].find("velko_error") == std::string::npos)
                ++line;
            ASSERT_LT(line, page.size()) << c.what;
            warning.replace(at, 5, std::to_string(line + 1));
        }
        const std::vector<std::string> errLines = Lines(r.err);
        EXPECT_EQ(errLines.empty() ? "" : errLines.back(), warning) << c.what;
        EXPECT_FALSE(HasEscape(r.err)) << c.what;

        const CliResult strict = Run({"generate", "p", "--strict", "--quiet"});
        EXPECT_EQ(strict.exitCode, 1) << c.what;
        EXPECT_EQ(strict.out, "") << c.what;
        EXPECT_EQ(strict.err, r.err + "velko-cli: error: " + std::to_string(c.count) +
                                  (c.count == 1 ? " warning" : " warnings") +
                                  " and --strict: the run counts as failed\n")
            << c.what;
        // An incremental run that leaves the page as it is warns of it all the same, so a
        // failure under --strict does not clear before the page is mended.
        const CliResult again = Run({"generate", "p", "--incremental", "--strict", "--quiet"});
        EXPECT_EQ(again.exitCode, 1) << c.what;
        EXPECT_EQ(again.err, strict.err) << c.what;
    }
    // No warning, no failure.
    std::filesystem::remove_all(dir_ + "/p");
    WriteProject("p", "Hello");
    const CliResult clean = Run({"generate", "p", "--strict"});
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.err, "");
    // A tree of side files only writes their copies: output all the same, no warning.
    Write("p/project.velko", "velko.template\n\tstyle.css\n");
    Write("p/style.css", "p {}\n");
    const CliResult copies = Run({"generate", "p", "--strict"});
    EXPECT_EQ(copies.exitCode, 0) << copies.err;
    EXPECT_EQ(copies.err, "");
}

// A file name of any bytes reaches the terminal escaped: no control character gets through.
TEST_F(CliRunTest, WarningsEscapeControlCharactersAndBytesThatAreNotUtf8) {
    WriteProject("p", "Hello");
    // UTF-8 passes ("é", Thai "ก"); an escape sequence, a C1 control and a stray byte do not.
    Write("p/project.velko",
          "velko.template\nindex.source\n\x1b[31mr\xc3\xa9"
          "d\xe0\xb8\x81\xc2\x9b\xff.source\n");
    const CliResult r = Run({"generate", "p", "--quiet"});
    EXPECT_EQ(r.err,
              "velko-cli: warning: p/\\x1B[31mr\xc3\xa9"
              "d\xe0\xb8\x81\\xC2\\x9B\\xFF.source: no such file: this node of the tree "
              "gives no page\n");
}

// A template that goes missing (a misspelt template_name) writes no page and removes none:
// the pages of the last run stay, and so does what the next run knows of them.
TEST_F(CliRunTest, AMissingTemplateKeepsThePagesOfTheLastRun) {
    WriteMany("p", 3);
    ASSERT_EQ(Run({"generate", "p"}).exitCode, 0);
    const std::string page = Read("p/website/p1.html");
    Write("p/preferences.list", "template_name=velko.templat\n");
    const CliResult missing = Run({"generate", "p", "--incremental"});
    EXPECT_EQ(missing.exitCode, 0) << missing.err;
    EXPECT_EQ(ParseSummary(missing.out).removed, 0) << missing.out;
    EXPECT_NE(missing.err.find("p/velko.templat: no such file"), std::string::npos);
    EXPECT_EQ(PageCount("p/website"), 3);
    EXPECT_EQ(Read("p/website/p1.html"), page);

    // Back again: nothing to write, and a node removed since is still removed as stale.
    Write("p/preferences.list", "template_name=velko.template\n");
    Write("p/project.velko", "velko.template\np0.source\np1.source\n");
    const CliResult back = Run({"generate", "p", "--incremental"});
    const Summary summary = ParseSummary(back.out);
    EXPECT_EQ(summary.written, 0) << back.out;
    EXPECT_EQ(summary.unchanged, 2);
    EXPECT_EQ(summary.removed, 1);
    EXPECT_FALSE(Exists("p/website/p2.html"));
}

// A project path that names a file says so, for every command that takes one.
TEST_F(CliRunTest, AProjectPathThatIsAFileSaysSo) {
    WriteProject("site", "Hello");
    Write("notes.txt", "x\n");
    const std::string notDir = "velko-cli: error: 'notes.txt' is a file, not a directory: ";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"generate", "notes.txt"},
         notDir + "give the directory that holds the project (its "
                  "project.velko)\n"},
        {{"check", "notes.txt"},
         notDir + "give the directory that holds the project (its "
                  "project.velko)\n"},
        {{"serve", "notes.txt", "--port", "0"},
         notDir + "give the directory that holds the project (its project.velko)\n"},
        {{"generate", "site/project.velko"},
         "velko-cli: error: 'site/project.velko' is a file, not a directory: give the directory "
         "that holds it ('site/')\n"},
        {{"new", "--cms", "notes.txt"},
         notDir + "new makes the project in a directory (created "
                  "when missing); nothing was changed\n"},
    };
    for (const auto& [args, message] : cases) {
        const CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_EQ(r.err, message) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
    }
    EXPECT_EQ(Read("notes.txt"), "x\n");
}

// The kept state names the program that wrote it (its version and build identity).
TEST_F(CliRunTest, TheKeptStateNamesTheProgramsVersion) {
    WriteProject("site", "Hello");
    ASSERT_EQ(Run({"generate", "site", "--quiet"}).exitCode, 0);
    EXPECT_NE(Read("site/velko_generation.state").find(VELKO_VERSION "+"), std::string::npos);
}

}  // namespace
}  // namespace velko
