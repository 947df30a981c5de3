// Pages computed on worker threads: the log, the observer calls and every file are those of the
// run that makes one page after the other, also when a page reads what an earlier page writes.

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "generation.h"
#include "run_unprivileged.h"
#include "site_fixture.h"

namespace velko::testing {
namespace {

// Holds up the commit of the first page (before it writes anything) so that the workers compute
// the pages after it meanwhile: a page that reads what the first page writes then reads it too
// early unless the loop notices.
class SlowFirstCommit : public RecordingObserver {
  public:
    void Log(const std::string& text) override {
        if (text == "G:       | copy local vars" && !delayed_) {
            delayed_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        RecordingObserver::Log(text);
    }

  private:
    bool delayed_ = false;
};

class ParallelPagesTest : public SiteTest {
  protected:
    struct Run {
        std::vector<std::string> log;
        std::vector<int> positions;
        std::map<std::string, std::string> files;  // the whole project after the run
        std::string error;
    };

    // Generates from scratch (no output directory, no Markdown caches) with `threads`.
    Run GenerateWith(unsigned threads) {
        std::filesystem::remove_all(projectDir + "/website");
        for (const auto& entry : std::filesystem::directory_iterator(projectDir))
            if (entry.path().string().ends_with("_cached") ||
                entry.path().filename() == kKeptState)
                std::filesystem::remove(entry.path());
        GenerationInput input = Input();
        input.threads = threads;
        SlowFirstCommit recorder;
        Run result;
        try {
            GenerateSite(input, recorder);
        } catch (const VelkoError& error) {
            result.error = error.what();
        }
        result.log = recorder.lines;
        result.positions = recorder.positions;
        result.files = ReadTree(projectDir);
        return result;
    }

    void ExpectSameRuns(const Run& many, const Run& one) {
        EXPECT_EQ(many.error, one.error);
        EXPECT_EQ(many.log, one.log);
        EXPECT_EQ(many.positions, one.positions);
        EXPECT_EQ(many.files, one.files);
    }
};

TEST_F(ParallelPagesTest, ThreadsChangeNeitherLogNorFiles) {
    std::string project = "velko.template\n";
    for (int i = 0; i < 40; ++i) {
        const std::string name = "p" + std::to_string(i);
        project += std::string(i % 3 == 0 ? "" : "\t") + name + ".source\n";
        const bool markdown = i % 2 == 0;
        Write(name + ".source", "*pagename*=Page " + std::to_string(i) + "\n<!-- x -->\n" +
                                    (markdown ? "<!-- MarkDown -->\n# Head\n\n- item\n"
                                              : "<p>html **nextname**</p>\n"));
    }
    Write("velko.template", "<title>*pagename*</title>\n**menu**\n<!-- content -->\n");
    tree = PageTree();
    tree.Parse(project);

    const Run one = GenerateWith(1);
    EXPECT_TRUE(one.error.empty());
    ExpectSameRuns(GenerateWith(4), one);

    // Page 25 stops Generate: pages after it are neither logged nor written.
    Write("p25.source", "*pagename*=Broken\n<p>no comment line</p>\n");
    const Run oneBroken = GenerateWith(1);
    ASSERT_THAT(oneBroken.error, ::testing::HasSubstr("node 'p25.source'"));
    EXPECT_FALSE(oneBroken.files.contains("website/p26.html"));
    ExpectSameRuns(GenerateWith(4), oneBroken);
}

struct ReadCase {
    const char* title;
    // "-- name --" blocks; project.velko names the first nodes, after which 30 reader pages
    // r0.source ... r29.source follow, each with `readerBody`.
    const char* files;
    const char* readerBody;
    // Symbolic links made in the project directory: name, target.
    std::vector<std::pair<std::string, std::string>> links;
    // Text that r29.html holds in the one-thread run: the reader got what it reads.
    const char* readerGets;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.title;
}

constexpr const char* kFirstPage = R"(
-- velko.template --
<!-- content -->
-- first.source --
<!-- x -->
<p>first body</p>
)";

class PagesReadingFiles : public ParallelPagesTest,
                          public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PagesReadingFiles, ThreadsGiveTheRunOfOneThread) {
    const ReadCase& c = GetParam();
    Files(kFirstPage);
    Files(c.files);
    std::string project = Read("project.velko");
    for (int i = 0; i < 30; ++i) {
        const std::string name = "r" + std::to_string(i) + ".source";
        project += name + "\n";
        Write(name, std::string("<!-- x -->\n") + c.readerBody + "\n");
    }
    tree = PageTree();
    tree.Parse(project);
    for (const auto& [name, target] : c.links)
        ASSERT_EQ(::symlink(target.c_str(), PathOf(name).c_str()), 0) << name;

    const Run one = GenerateWith(1);
    ASSERT_EQ(one.error, "");
    EXPECT_THAT(one.files.at("website/r29.html"), ::testing::HasSubstr(c.readerGets));
    ExpectSameRuns(GenerateWith(4), one);
    ExpectSameRuns(GenerateWith(2), one);
}

INSTANTIATE_TEST_SUITE_P(
    Generator, PagesReadingFiles,
    ::testing::Values(ReadCase{"ImportOfAPageWrittenEarlier",
                               "-- project.velko --\nvelko.template\nfirst.source\n",
                               "**@import**((website/first.html))",
                               {},
                               "first body"},
                      ReadCase{
                          "ImportComposedFromVariables",
                          "-- project.velko --\nvelko.template\nfirst.source\n"
                          "-- variables.list --\n*a*=**@imp\n*b*=ort**((website/first.html))\n",
                          "*a**b*",
                          {},
                          "first body"},
                      ReadCase{"ImportThroughALinkedDirectory",
                               "-- project.velko --\nvelko.template\nfirst.source\n",
                               "**@import**((out/./first.html))",
                               {{"out", "website"}},
                               "first body"},
                      ReadCase{"ImportThroughALinkToAFileNotYetWritten",
                               "-- project.velko --\nvelko.template\nfirst.source\n",
                               "**@import**((first.link))",
                               {{"first.link", "website/first.html"}},
                               "first body"},
                      ReadCase{"ImportOfACopiedSideFile",
                               "-- project.velko --\nvelko.template\nfirst.source\nstyle.css\n"
                               "-- style.css --\nbody { color: *color*; }\n"
                               "-- variables.list --\n*color*=green\n",
                               "**@import**((website/style.css))",
                               {},
                               "color: green"},
                      // Both nodes name one Markdown source and so share its cache: the second
                      // finds the cache that the first writes.
                      ReadCase{"TwoNodesOfOneMarkdownSource",
                               "-- project.velko --\nvelko.template\nfirst.source\n./doc.source\n"
                               "doc.source\n"
                               "-- doc.source --\n<!-- x -->\n<!-- MarkDown -->\n# Doc\n",
                               "<p>reader</p>",
                               {},
                               "reader"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.title); });

// Two names share a key exactly when they reach the same file.
TEST_F(SiteTest, FileKeysMeetForEveryNameOfAFile) {
    Files("-- dir/file.txt --\nx\n-- other.txt --\ny\n");
    const std::string p = projectDir + "/";
    ASSERT_EQ(::symlink("dir", (p + "dirlink").c_str()), 0);
    ASSERT_EQ(::symlink("dir/file.txt", (p + "filelink").c_str()), 0);
    ASSERT_EQ(::symlink("dir/later.txt", (p + "dangling").c_str()), 0);
    ASSERT_EQ(::link((p + "dir/file.txt").c_str(), (p + "hardlink").c_str()), 0);

    gen::FileKeyMaker maker;
    auto meet = [&](const std::string& a, const std::string& b) {
        gen::FileKeys keysA;
        gen::FileKeys keysB;
        maker.AddKeys(p + a, keysA);
        maker.AddKeys(p + b, keysB);
        gen::WrittenFiles written;
        written.Add(keysA);
        return written.AnyOf(keysB);
    };
    EXPECT_TRUE(meet("dir/file.txt", "dir//./file.txt"));
    EXPECT_TRUE(meet("dir/file.txt", "dir/../dir/file.txt"));
    EXPECT_TRUE(meet("dir/file.txt", "dirlink/file.txt"));
    EXPECT_TRUE(meet("dir/file.txt", "filelink"));
    EXPECT_TRUE(meet("filelink", "dir/file.txt"));
    EXPECT_TRUE(meet("dir/file.txt", "hardlink"));
    EXPECT_TRUE(meet("dir/later.txt", "dangling"));
    EXPECT_TRUE(meet("dir/missing.txt", "dirlink/missing.txt"));
    EXPECT_FALSE(meet("dir/file.txt", "other.txt"));
    EXPECT_FALSE(meet("dir/file.txt", "dir/missing.txt"));
}

// The set of written keys holds every key added, through its growth, and no other; keys alike in
// their low bits and the key 0 included.
TEST(WrittenFilesTest, HoldsEveryKeyAddedAndNoOther) {
    gen::WrittenFiles written;
    EXPECT_FALSE(written.AnyOf({0, 1, 1024}));
    gen::FileKeys keys;
    for (std::uint64_t i = 1; i <= 5000; ++i) keys.push_back(i << 32);
    written.Add(keys);
    written.Add(keys);  // added again: nothing changes
    for (const std::uint64_t key : keys) ASSERT_TRUE(written.AnyOf({key})) << key;
    EXPECT_FALSE(written.AnyOf({0, 3, std::uint64_t{5001} << 32, std::uint64_t{1} << 31}));
    written.Add({0});
    EXPECT_TRUE(written.AnyOf({7, 0}));
}

// Page sources are read on the threads too (from 64 pages on); the first source in tree order
// that cannot be read stops the run, whichever thread came to it first.
TEST_F(ParallelPagesTest, SourcesReadOnThreadsStopAtTheFirstUnreadableOneInTreeOrder) {
    std::string project = "velko.template\n";
    for (int i = 0; i < 100; ++i) {
        if (i == 70 || i == 90) {  // a name too long for the file system: open fails
            project += "p" + std::to_string(i) + std::string(300, 'x') + ".source\n";
            continue;
        }
        const std::string name = "p" + std::to_string(i) + ".source";
        project += name + "\n";
        Write(name, "*pagename*=P" + std::to_string(i) + "\n<!-- x -->\n<p>**nextname**</p>\n");
    }
    Write("velko.template", "<!-- content -->\n");
    tree = PageTree();
    tree.Parse(project);
    const Run one = GenerateWith(1);
    EXPECT_THAT(one.error, ::testing::HasSubstr("node 'p70xxx"));
    for (const unsigned threads : {2u, 5u}) ExpectSameRuns(GenerateWith(threads), one);
}

// A system that refuses to start threads leaves the pages to the calling thread.
TEST_F(ParallelPagesTest, ThreadsThatCannotStartLeaveThePagesToTheCaller) {
    std::string project = "velko.template\n";
    for (int i = 0; i < 70; ++i) {
        project += "p" + std::to_string(i) + ".source\n";
        Write("p" + std::to_string(i) + ".source", "<!-- x -->\n<!-- MarkDown -->\n# Page\n");
    }
    Write("velko.template", "<!-- content -->\n");
    tree = PageTree();
    tree.Parse(project);
    const Run one = GenerateWith(1);
    ASSERT_EQ(one.error, "");

    // The child runs as nobody, so it must be able to write the project.
    std::filesystem::remove_all(projectDir + "/website");
    for (const std::string& dir : {root_, projectDir}) ::chmod(dir.c_str(), 0777);
    for (int i = 0; i < 70; ++i)
        std::filesystem::remove(PathOf("p" + std::to_string(i) + ".source_cached"));
    std::filesystem::remove(PathOf(kKeptState));
    const int status = RunUnprivileged([&] {
        // One task for this user at most: every new thread fails to start.
        const rlimit single{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &single) != 0) return 5;
        GenerationInput input = Input();
        input.threads = 4;
        RecordingObserver recorder;
        try {
            GenerateSite(input, recorder);
        } catch (const std::exception&) {
            return 7;
        }
        return recorder.lines == one.log && ReadTree(projectDir) == one.files ? 0 : 8;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace velko::testing
