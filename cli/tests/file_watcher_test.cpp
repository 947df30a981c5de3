// What serve watches: the files a run reads, never the files it writes, and the edits a user
// makes to them (in place, by rename, by creating a missing directory, by deleting, by touch).

#include "file_watcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli_config.h"
#include "file_io.h"
#include "generation_run.h"
#include "temp_dir.h"

namespace velko::cli {
namespace {

using preview::ChangedSince;
using preview::FileWatcher;
using preview::WatchedSourceFiles;

class FileWatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Put("project/project.velko",
            "velko.template\n\thead.div\n\tstyle.css\n\tshared.repo\nindex.source\n\t"
            "sub/later.source\n\twebsite/index.html\n");
        Put("project/preferences.list", "output_dir=website\ncopy_fileext=.css\n");
        Put("project/velko.template", "<html>\n<!-- head -->\n<!-- content -->\n</html>\n");
        Put("project/head.div", "<p>head</p>\n");
        Put("project/style.css", "p{}\n");
        Put("project/variables.list", "*a*=1\n");
        Put("project/index.source", "*pagename*=Home\n<!-- x -->\n<!-- MarkDown -->\n# Hi\n");
        config_.repoDir = dir_ / "repo/";
        MakeDirectories(dir_ / "repo");
        input_ = LoadGenerationInput(dir_ / "project", "project", config_);
    }

    void Put(const std::string& relative, const std::string& text) const {
        const std::string path = dir_ / relative;
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, text);
    }

    TempDir dir_;
    CliConfiguration config_;
    GenerationInput input_;
};

TEST_F(FileWatcherTest, WatchesWhatARunReadsAndNotWhatItWrites) {
    const std::string p = dir_ / "project/";
    // The Markdown cache, index.html and the copied style.css in website/ are written by the
    // run; shared.repo and website/index.html are nodes the run has no use for (not listed for
    // copying); sub/later.source is looked for although it is missing.
    const std::vector<std::string> expected = {
        p + "head.div",         p + "index.source",
        p + "preferences.list", p + "project.velko",
        p + "reference.list",   p + "style.css",
        p + "sub/later.source", p + "variables.list",
        p + "velko.template",   dir_ / "repo/variables.repo",
    };
    GenerationResult result;
    RunGeneration(input_, RunPrinting{}, nullptr, &result);
    EXPECT_EQ(WatchedSourceFiles(input_, result), expected);
}

TEST_F(FileWatcherTest, ARunsOwnWritesAreNotChangesButEditsAre) {
    FileWatcher watcher;
    GenerationResult first;
    RunGeneration(input_, RunPrinting{}, nullptr, &first);
    watcher.Watch(WatchedSourceFiles(input_, first));
    RunGeneration(input_, RunPrinting{});
    ASSERT_TRUE(FileExists(dir_ / "project/index.source_cached"));
    ASSERT_TRUE(FileExists(dir_ / "project/website/style.css"));
    EXPECT_EQ(watcher.ReadChanges(), std::vector<std::string>{});

    const std::string p = dir_ / "project/";
    const struct {
        const char* what;
        std::function<void()> edit;
        std::vector<std::string> changed;
        bool lost = false;  // changes may have gone unreported
    } cases[] = {
        {"written in place",
         [&] {
             FILE* f = std::fopen((p + "index.source").c_str(), "a");
             std::fputs("more\n", f);
             std::fclose(f);
         },
         {p + "index.source"}},
        {"replaced by a rename",
         [&] { Put("project/velko.template", "<!-- content -->\n"); },
         {p + "velko.template"}},
        {"a missing directory created",
         [&] { MakeDirectories(p + "sub"); },
         {p + "sub/later.source"}},
        {"deleted", [&] { std::remove((p + "head.div").c_str()); }, {p + "head.div"}},
        {"touched", [&] { ::utime((p + "style.css").c_str(), nullptr); }, {p + "style.css"}},
        {"the repository",
         [&] { Put("repo/variables.repo", "*a*=b\n"); },
         {dir_ / "repo/variables.repo"}},
        {"other names in the same directories",
         [&] {
             Put("project/.index.source.swp", "swap");
             Put("project/notes.txt", "x");
             Put("project/website/index.html", "x");
         },
         {}},
        {"a watched directory moved away",
         [&] { std::rename((dir_ / "repo").c_str(), (dir_ / "repo-old").c_str()); },
         {dir_ / "repo/variables.repo"},
         true},
    };
    for (const auto& c : cases) {
        c.edit();
        EXPECT_EQ(watcher.ReadChanges(), c.changed) << c.what;
        EXPECT_EQ(watcher.TakeLostEvents(), c.lost) << c.what;
    }
}

// Most runs read what the last one read, and the same set is given again. A directory that was
// missing and came into being, or that was replaced by another under its name, is still watched
// anew then; the files of an unchanged set stay watched.
TEST_F(FileWatcherTest, TheSameSetGivenAgainRenewsWhatCameIntoBeingOrWasReplaced) {
    const std::string p = dir_ / "project/";
    const std::string repoFile = dir_ / "repo/variables.repo";
    Put("repo/variables.repo", "*a*=1\n");
    const std::vector<std::string> files = {p + "index.source", p + "sub/later.source", repoFile};
    FileWatcher watcher;
    watcher.Watch(files);
    MakeDirectories(p + "sub");
    EXPECT_EQ(watcher.ReadChanges(), std::vector<std::string>{p + "sub/later.source"});
    EXPECT_FALSE(watcher.TakeLostEvents());
    watcher.Watch(files);
    Put("project/sub/later.source", "later\n");
    EXPECT_EQ(watcher.ReadChanges(), std::vector<std::string>{p + "sub/later.source"});

    ASSERT_EQ(std::rename((dir_ / "repo").c_str(), (dir_ / "repo-old").c_str()), 0);
    Put("repo/variables.repo", "*a*=2\n");
    EXPECT_EQ(watcher.ReadChanges(), std::vector<std::string>{repoFile});
    EXPECT_TRUE(watcher.TakeLostEvents());
    watcher.Watch(files);
    Put("repo/variables.repo", "*a*=3\n");
    EXPECT_EQ(watcher.ReadChanges(), std::vector<std::string>{repoFile});

    watcher.Watch(files);
    Put("project/index.source", "edited\n");
    EXPECT_EQ(watcher.ReadChanges(), std::vector<std::string>{p + "index.source"});
    EXPECT_FALSE(watcher.TakeLostEvents());
}

// A file that a run read for the first time has no watch until the run ends; a change made to
// it meanwhile is found by its change time, however soon after the run's start it came (file
// times move in ticks of a few milliseconds). Files watched before, and files written well
// before the run, are not reported.
TEST_F(FileWatcherTest, FilesNewToTheWatchSetThatChangedDuringTheRunAreFound) {
    const std::string a = dir_ / "project/a.txt";
    const std::string b = dir_ / "project/b.txt";
    const std::string missing = dir_ / "project/missing.txt";
    Put("project/a.txt", "a\n");
    Put("project/b.txt", "b\n");
    ::usleep(30'000);
    const long long runStart = FileStampClockNs();
    const std::vector<std::string> files = {a, b, missing};
    EXPECT_EQ(ChangedSince(files, {}, runStart), std::vector<std::string>());

    // Straight after the start, within the same tick.
    Put("project/b.txt", "b, edited during the run\n");
    EXPECT_EQ(ChangedSince(files, {}, runStart), std::vector<std::string>{b});
    EXPECT_EQ(ChangedSince(files, {b}, runStart), std::vector<std::string>());
    Put("project/missing.txt", "created during the run\n");
    EXPECT_EQ(ChangedSince(files, {a}, runStart), (std::vector<std::string>{b, missing}));
}

}  // namespace
}  // namespace velko::cli
