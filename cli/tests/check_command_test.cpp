// velko-cli check and generate --check, run as the built binary on generated projects: the exit
// codes, the report on stdout, the output directory found through the project's preferences, and
// the repository's example site, which must have no broken link.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cli_child.h"
#include "default_contents.h"
#include "file_io.h"
#include "temp_dir.h"

namespace velko {
namespace {

// What one run of the binary left behind. The -1 is no possible exit status, so a result that was
// never filled in cannot pass for a success.
struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CheckCommandTest : public ::testing::Test {
  protected:
    // Starts the binary in `cwd`, or in the temporary directory when that is empty, and blocks
    // until it ends. Output goes to files and not to pipes, so a child that prints much cannot
    // stall while the parent only waits.
    CliRun Cli(const std::vector<std::string>& args, const std::string& cwd = "") const {
        const std::string out = dir_ / ".stdout", err = dir_ / ".stderr";
        const pid_t pid = ::fork();
        if (pid == 0) {
            // An empty stdin: a command that reads it meets the end at once and does not wait for
            // a terminal.
            const int fdIn = ::open("/dev/null", O_RDONLY);
            // Opened before the chdir, so the paths mean the same as in the parent. Successive
            // runs share these two files, and O_TRUNC removes what the previous run wrote.
            const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // A failed setup ends the child with 126, apart from the 0, 1 and 2 of velko-cli.
            // _exit skips the exit handlers and stdio buffers copied from the test process, which
            // would otherwise run or be flushed twice.
            if (fdIn < 0 || fdOut < 0 || fdErr < 0 ||
                ::chdir((cwd.empty() ? dir_.Path() : cwd).c_str()) != 0)
                ::_exit(126);
            ::dup2(fdIn, 0);
            ::dup2(fdOut, 1);
            ::dup2(fdErr, 2);
            // HOME and XDG_CONFIG_HOME lead into the temporary directory to keep the user's own
            // configuration out; fixed locale, zone and generation time keep the result
            // independent of the machine.
            cli::testing::ExecVelkoCli(args, {{"HOME", dir_.Path()},
                                              {"XDG_CONFIG_HOME", dir_ / "xdg"},
                                              {"LC_ALL", "C"},
                                              {"TZ", "UTC"},
                                              {"SOURCE_DATE_EPOCH", "0"}});
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        CliRun result;
        // A child killed by a signal gives 128 plus its number, as in a shell: SIGSEGV (11)
        // becomes 139 and so differs from every status the tests expect.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = ReadFile(out);
        result.err = ReadFile(err);
        return result;
    }

    // Drops one final newline first, otherwise the last line would be empty: "a\nb\n" gives "b".
    // Text without a newline comes back whole.
    static std::string LastLine(std::string text) {
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const std::size_t start = text.rfind('\n');
        return start == std::string::npos ? text : text.substr(start + 1);
    }

    // Shared by all runs within a test, so a project made by one Cli call is there for the next.
    TempDir dir_;
};

// The icon the template links, put into an output directory that is not the new project's.
void AddFavicon(const std::string& outputDir) {
    MakeDirectories(outputDir + "/images");
    WriteFileAtomic(outputDir + "/images/favicon.png", "png");
}

// One project goes through both states: generated and checked without a broken link, then again
// after two broken links are added to a page.
TEST_F(CheckCommandTest, ANewSiteIsCleanAndAPlantedBrokenLinkFailsGenerateCheck) {
    // The template links images/favicon.png: a new project has it in its output directory.
    ASSERT_EQ(Cli({"new", "--cms", "site"}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir_ / "site/website/images/favicon.png"), DefaultIconBytes());
    const CliRun generated = Cli({"generate", "site", "--check"});
    ASSERT_EQ(generated.exitCode, 0) << generated.out << generated.err;
    // The run's summary line, then the check's lines.
    EXPECT_EQ(generated.out.rfind("3 pages written, 0 unchanged, 0 removed; 0 warnings; ", 0), 0u)
        << generated.out;
    EXPECT_EQ(generated.err, "");
    // The leading space matters: without it "10 broken" would match as well.
    EXPECT_NE(LastLine(generated.out).find(" 0 broken"), std::string::npos) << generated.out;

    // The page gets a link to a page that does not exist and one to a missing anchor.
    const std::string page = ReadFile(dir_ / "site/page1.source");
    WriteFileAtomic(
        dir_ / "site/page1.source",
        page + "<p><a href=\"nope.html\">x</a></p>\n<p><a href=\"index.html#gone\">y</a></p>\n");
    // A later time than the Markdown cache's, as an edit a second later would have.
    struct stat info;
    ASSERT_EQ(::stat((dir_ / "site/page1.source").c_str(), &info), 0);
    // Both file times move 10 seconds ahead, since an edit within the same second could carry the
    // same whole-second time as the cache and go unnoticed.
    const struct utimbuf times = {info.st_mtime + 10, info.st_mtime + 10};
    ASSERT_EQ(::utime((dir_ / "site/page1.source").c_str(), &times), 0);
    // --quiet drops the summary of the run, which leaves only the check's report on stdout; the
    // comparison with a plain check below depends on that.
    const CliRun broken = Cli({"generate", "--quiet", "--check", "site"});
    EXPECT_EQ(broken.exitCode, 1) << broken.out << broken.err;
    EXPECT_EQ(broken.err, "");
    // The line number is left out of the expectations, so changes to the template do not break
    // them.
    EXPECT_NE(broken.out.find("page1.html:"), std::string::npos) << broken.out;
    EXPECT_NE(broken.out.find(": broken link \"nope.html\" (no such file)\n"), std::string::npos);
    EXPECT_NE(broken.out.find(": broken link \"index.html#gone\" (no such anchor)\n"),
              std::string::npos);
    EXPECT_NE(LastLine(broken.out).find(" 2 broken"), std::string::npos) << broken.out;

    // check alone, from inside the project, gives the same report.
    const CliRun checked = Cli({"check"}, dir_ / "site");
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_EQ(checked.out, broken.out);
}

TEST_F(CheckCommandTest, ReadsTheOutputDirectoryOfThePreferences) {
    ASSERT_EQ(Cli({"new", "--cms", "site"}).exitCode, 0);
    std::string preferences = ReadFile(dir_ / "site/preferences.list");
    const std::size_t at = preferences.find("output_dir=website");
    // Must hold before the replace, which throws when given npos.
    ASSERT_NE(at, std::string::npos);
    // 18 is the length of "output_dir=website", 11 characters for the key with its sign and 7 for
    // the value.
    preferences.replace(at, 18, "output_dir=../public_html");
    WriteFileAtomic(dir_ / "site/preferences.list", preferences);

    // Nothing has been generated yet, so the new output directory is missing: check fails with an
    // error on stderr and prints no report. The message shows the path as joined, with its ".."
    // kept.
    const CliRun before = Cli({"check", "site"});
    EXPECT_EQ(before.exitCode, 1);
    EXPECT_EQ(before.out, "");
    EXPECT_NE(before.err.find("velko-cli: error: the output directory '" + dir_.Path() +
                              "/site/../public_html/'"),
              std::string::npos)
        << before.err;

    ASSERT_EQ(Cli({"generate", "site", "--quiet"}).exitCode, 0);
    // new put the icon into site/website, so the new output directory needs its own copy or the
    // template's link would count as broken.
    AddFavicon(dir_ / "public_html");
    const CliRun after = Cli({"check", "site", "--external"});
    EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
    EXPECT_NE(after.out.find("3 pages,"), std::string::npos) << after.out;
}

TEST_F(CheckCommandTest, TheHelpListsCheckAndItsOption) {
    for (const char* help : {"help", "--help"}) {
        const CliRun run = Cli({help});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.out.find("velko-cli check [PROJECT_DIR] [--external]\n"), std::string::npos);
        EXPECT_NE(run.out.find("velko-cli generate [PROJECT_DIR] [--incremental] [--log|--quiet] "
                               "[--strict] [--check] [--no-wait]\n"),
                  std::string::npos);
    }
}

TEST_F(CheckCommandTest, WrongUsageExits2) {
    // Covers an unknown option, a second operand, and options that exist but belong to another
    // subcommand.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"check", "--bogus"},
                                               {"check", "a", "b"},
                                               {"check", "--quiet"},
                                               {"generate", "--external"},
                                               {"serve", "--check"},
                                               {"check", "--incremental"},
                                               {"serve", "--incremental"}}) {
        const CliRun run = Cli(args);
        // args[1] names the failing case, so each list needs at least two entries.
        EXPECT_EQ(run.exitCode, 2) << args[1];
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CheckCommandTest, TheExampleSiteHasNoBrokenLink) {
    // The environment must name the source tree. The assertion stops the test before a null
    // pointer reaches std::string.
    const char* source = std::getenv("VELKO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // Works on a copy, so that generating does not write into the source tree; the quotes allow
    // spaces in both paths.
    ASSERT_EQ(
        std::system(("cp -R '" + std::string(source) + "/examples/site' '" + dir_.Path() + "/site'")
                        .c_str()),
        0);
    const CliRun run = Cli({"generate", "site", "--quiet", "--check"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("broken link"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace velko
