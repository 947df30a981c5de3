// The kept state's file and its pieces: the hasher, the line shapes, file stamps, packed lists,
// the reader's refusal of every file that is not a whole, intact state; and what a run does with
// the state it finds (settings that every page depends on, the files it may remove).

#include "kept_state.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "site_fixture.h"

namespace velko::testing {
namespace {

using gen::AddLineShape;
using gen::FileStamp;
using gen::Hasher;
using gen::KeptState;
using gen::PackedList;

std::uint64_t Shape(std::string_view line) {
    Hasher h;
    AddLineShape(h, line);
    return h.Value();
}

TEST(KeptStatePieces, TheHasherTellsPiecesApartAndSeesEveryByte) {
    EXPECT_NE(Hasher().Add("ab").Add("c").Value(), Hasher().Add("a").Add("bc").Value());
    EXPECT_NE(Hasher().Add("").Value(), Hasher().Value());
    EXPECT_NE(Hasher().Add(std::uint64_t{1}).Value(), Hasher().Add(std::uint64_t{2}).Value());
    EXPECT_EQ(gen::HashBytes("abc"), Hasher().Add("abc").Value());
    // The length counts: a text and the same text with zero bytes after it differ.
    EXPECT_NE(gen::HashBytes(std::string("a\0", 2)), gen::HashBytes("a"));
    EXPECT_NE(gen::HashBytes(std::string(8, 'a') + '\0'), gen::HashBytes(std::string(8, 'a')));
    // Long texts go through eight lanes, then words, then a tail: a change anywhere counts.
    const std::string text(300, 'x');
    const std::uint64_t whole = gen::HashBytes(text);
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        changed[at] = 'y';
        ASSERT_NE(gen::HashBytes(changed), whole) << at;
    }
    for (std::size_t size = 0; size < 140; ++size)
        ASSERT_NE(gen::HashBytes(std::string(size, 'a')),
                  gen::HashBytes(std::string(size + 1, 'a')));
}

// A variable line's shape is its name and whether its value takes parameters ("%%0%%" after
// the "="); the value itself is not part of it.
TEST(KeptStatePieces, ALineShapeIsItsNameAndWhetherItTakesParameters) {
    Hasher h;
    EXPECT_EQ(AddLineShape(h, "*a*=x"), 3u);
    EXPECT_EQ(AddLineShape(h, "no equals sign"), std::string_view::npos);
    EXPECT_EQ(Shape("*a*=x"), Shape("*a*=y"));
    EXPECT_NE(Shape("*a*=x"), Shape("*b*=x"));
    EXPECT_NE(Shape("*a*=(%%0%%)"), Shape("*a*=(x)"));
    EXPECT_EQ(Shape("*a*=(%%0%%)"), Shape("*a*=%%0%% and %%1%%"));
    EXPECT_EQ(Shape("*a%%0%%*=x"), Shape("*a%%0%%*=y"));  // in the name it counts for nothing
    EXPECT_EQ(Shape("no line"), Shape("other text"));     // no "=": no name, no parameters
    EXPECT_NE(Shape("no line"), Shape("=%%0%%"));
}

class KeptStateFile : public SiteTest {
  protected:
    std::string Path() const { return PathOf("velko_generation.state"); }

    static KeptState Sample() {
        KeptState state;
        state.program = "velko 9.9+abc";
        state.outPath = "/p/website/";
        state.runHash = 0x1234567890ABCDEFULL;
        state.runStartNs = -5;
        gen::PageRecord page;
        page.key = "a.source\n0";
        page.sourceStamp = {1, 2, 3};
        page.sourceHash = 4;
        page.pageName = "A";
        page.hidden = "true";
        page.generatedInputs = 5;
        page.sourceReads.variables = PackedList(std::vector<std::string>{"*a*", "**menu**"});
        page.sourceReads.files = PackedList(std::vector<std::string>{"/p/inc.txt"});
        page.sourceReads.fingerprint = 6;
        page.sourceReads.generated = 7;
        page.templateReads.variables = PackedList(std::vector<std::string>{"*b*"});
        page.templateReads.fingerprint = 8;
        page.templateReads.generated = 9;
        page.outputStamp = {10, 11, 12};
        page.outputHash = 13;
        page.haveOutput = true;
        page.cacheHash = 14;
        page.spanWarnings = {{3, "import: file not found"}, {15, "@if error: missing parameters"}};
        state.pages.push_back(page);
        page.key = "b.source\n0";
        page.spanWarnings.clear();
        page.haveOutput = false;
        state.pages.push_back(page);
        state.written = {"a.html", "b.html", "style.css"};
        return state;
    }
};

TEST_F(KeptStateFile, WhatIsSavedIsReadBack) {
    const KeptState saved = Sample();
    gen::SaveKeptState(Path(), saved);
    EXPECT_FALSE(Exists("velko_generation.state.new"));
    KeptState read;
    ASSERT_TRUE(gen::LoadKeptState(Path(), read));
    EXPECT_EQ(read.program, saved.program);
    EXPECT_EQ(read.outPath, saved.outPath);
    EXPECT_EQ(read.runHash, saved.runHash);
    EXPECT_EQ(read.runStartNs, saved.runStartNs);
    EXPECT_EQ(read.written, saved.written);
    ASSERT_EQ(read.pages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const gen::PageRecord& a = read.pages[i];
        const gen::PageRecord& b = saved.pages[i];
        EXPECT_EQ(a.key, b.key);
        EXPECT_EQ(a.sourceStamp, b.sourceStamp);
        EXPECT_EQ(a.sourceHash, b.sourceHash);
        EXPECT_EQ(a.pageName, b.pageName);
        EXPECT_EQ(a.hidden, b.hidden);
        EXPECT_EQ(a.generatedInputs, b.generatedInputs);
        EXPECT_EQ(a.sourceReads.variables.Unpack(), b.sourceReads.variables.Unpack());
        EXPECT_EQ(a.sourceReads.files.Unpack(), b.sourceReads.files.Unpack());
        EXPECT_EQ(a.sourceReads.fingerprint, b.sourceReads.fingerprint);
        EXPECT_EQ(a.sourceReads.generated, b.sourceReads.generated);
        EXPECT_EQ(a.templateReads.variables.Unpack(), b.templateReads.variables.Unpack());
        EXPECT_EQ(a.templateReads.files.Unpack(), b.templateReads.files.Unpack());
        EXPECT_EQ(a.templateReads.fingerprint, b.templateReads.fingerprint);
        EXPECT_EQ(a.templateReads.generated, b.templateReads.generated);
        EXPECT_EQ(a.outputStamp, b.outputStamp);
        EXPECT_EQ(a.outputHash, b.outputHash);
        EXPECT_EQ(a.haveOutput, b.haveOutput);
        EXPECT_EQ(a.cacheHash, b.cacheHash);
        EXPECT_EQ(a.spanWarnings, b.spanWarnings);
    }
    ASSERT_NE(read.Find("b.source\n0"), nullptr);
    EXPECT_EQ(read.Find("b.source\n0")->key, "b.source\n0");
    EXPECT_EQ(read.Find("c.source\n0"), nullptr);
    // An empty state too.
    gen::SaveKeptState(Path(), KeptState());
    ASSERT_TRUE(gen::LoadKeptState(Path(), read));
    EXPECT_TRUE(read.pages.empty());
}

// A file cut short at any length, or with any byte changed, is no state: nothing is known.
TEST_F(KeptStateFile, EveryCutAndEveryChangedByteMakesTheFileWorthNothing) {
    gen::SaveKeptState(Path(), Sample());
    const std::string whole = Read("velko_generation.state");
    KeptState read;
    for (std::size_t size = 0; size < whole.size(); ++size) {
        Write("velko_generation.state", whole.substr(0, size));
        ASSERT_FALSE(gen::LoadKeptState(Path(), read)) << size;
        ASSERT_TRUE(read.pages.empty() && read.written.empty() && read.outPath.empty()) << size;
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string changed = whole;
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        Write("velko_generation.state", changed);
        ASSERT_FALSE(gen::LoadKeptState(Path(), read)) << at;
        ASSERT_TRUE(read.pages.empty() && read.written.empty()) << at;
    }
    Write("velko_generation.state", whole + "x");
    EXPECT_FALSE(gen::LoadKeptState(Path(), read));
    EXPECT_FALSE(gen::LoadKeptState(PathOf("missing.state"), read));
    MakeDirectories(PathOf("dir.state"));
    EXPECT_FALSE(gen::LoadKeptState(PathOf("dir.state"), read));
}

// Whole and with a right checksum, yet not a state: an unsorted list of written files, a packed
// list that is not whole entries, a count beyond the data.
TEST_F(KeptStateFile, ARightChecksumOverWrongContentIsNoStateEither) {
    KeptState unsorted = Sample();
    std::swap(unsorted.written[0], unsorted.written[2]);
    gen::SaveKeptState(Path(), unsorted);
    KeptState read;
    EXPECT_FALSE(gen::LoadKeptState(Path(), read));
    EXPECT_TRUE(read.written.empty());

    for (int which = 0; which < 4; ++which) {
        KeptState broken = Sample();
        gen::PageRecord& page = broken.pages[1];
        PackedList* lists[] = {&page.sourceReads.variables, &page.sourceReads.files,
                               &page.templateReads.variables, &page.templateReads.files};
        *lists[which] = PackedList::FromBytes(std::string("\x05\0\0\0ab", 6));
        gen::SaveKeptState(Path(), broken);
        EXPECT_FALSE(gen::LoadKeptState(Path(), read)) << which;
        EXPECT_TRUE(read.pages.empty()) << which;
    }
}

// A body in the state's own format with its right checksum, made field by field.
class StateBytes {
  public:
    StateBytes& Number(std::uint64_t n) {
        for (int i = 0; i < 8; ++i) body_ += static_cast<char>(n >> (8 * i));
        return *this;
    }
    StateBytes& Text(std::string_view text) {
        Number(text.size());
        body_ += text;
        return *this;
    }
    std::string File(std::string_view magic = "velko generation state 7\n") const {
        std::string file = std::string(magic) + body_;
        const std::uint64_t check = gen::HashBytes(body_);
        for (int i = 0; i < 8; ++i) file += static_cast<char>(check >> (8 * i));
        return file;
    }

  private:
    std::string body_;
};

// Counts and lengths beyond what the file holds, under a right checksum: no state, and nothing
// read past the end.
TEST_F(KeptStateFile, CountsAndLengthsBeyondTheFileAreNoState) {
    KeptState read;
    StateBytes head;
    head.Text("velko").Text("/p/website/").Number(1).Number(2);
    // No pages, no written files: a whole state.
    Write("velko_generation.state", StateBytes(head).Number(0).Number(0).File());
    EXPECT_TRUE(gen::LoadKeptState(Path(), read));
    EXPECT_EQ(read.program, "velko");
    EXPECT_EQ(read.outPath, "/p/website/");
    for (const std::uint64_t count : {std::uint64_t{1}, std::uint64_t{1000}, ~std::uint64_t{0}}) {
        Write("velko_generation.state", StateBytes(head).Number(count).Number(0).File());
        EXPECT_FALSE(gen::LoadKeptState(Path(), read)) << count;
        EXPECT_TRUE(read.outPath.empty() && read.pages.empty()) << count;
        Write("velko_generation.state", StateBytes(head).Number(0).Number(count).File());
        EXPECT_FALSE(gen::LoadKeptState(Path(), read)) << count;
        EXPECT_TRUE(read.outPath.empty() && read.written.empty()) << count;
        // A text longer than what follows it.
        Write("velko_generation.state", StateBytes()
                                            .Number(count + 40)
                                            .Text("/p/website/")
                                            .Number(1)
                                            .Number(2)
                                            .Number(0)
                                            .Number(0)
                                            .File());
        EXPECT_FALSE(gen::LoadKeptState(Path(), read)) << count;
        EXPECT_TRUE(read.program.empty() && read.outPath.empty()) << count;
    }
    // A list of written files whose last name runs past the end.
    Write("velko_generation.state",
          StateBytes(head).Number(0).Number(2).Text("a.html").Number(99).File());
    EXPECT_FALSE(gen::LoadKeptState(Path(), read));
    EXPECT_TRUE(read.written.empty());
}

// The run marker: what is saved is read back; a missing file is no marker; a cut file, a list out
// of order and bytes after the list (under a right checksum) are a damaged one.
TEST_F(KeptStateFile, TheRunMarkerIsWholeOrDamaged) {
    const std::string marker = PathOf("marker");
    std::vector<std::string> files;
    EXPECT_EQ(gen::LoadRunMarker(marker, files), gen::RunMarker::None);
    gen::SaveRunMarker(marker, {"a.html", "b/c.html"});
    EXPECT_EQ(gen::LoadRunMarker(marker, files), gen::RunMarker::Intact);
    EXPECT_EQ(files, (std::vector<std::string>{"a.html", "b/c.html"}));
    const std::string whole = Read("marker");
    Write("marker", whole.substr(0, whole.size() - 1));
    EXPECT_EQ(gen::LoadRunMarker(marker, files), gen::RunMarker::Damaged);
    EXPECT_TRUE(files.empty());
    constexpr std::string_view kMagic = "velko generation run 1\n";
    Write("marker", StateBytes().Number(2).Text("b.html").Text("a.html").File(kMagic));
    EXPECT_EQ(gen::LoadRunMarker(marker, files), gen::RunMarker::Damaged);
    Write("marker", StateBytes().Number(1).Text("a.html").Number(0).File(kMagic));
    EXPECT_EQ(gen::LoadRunMarker(marker, files), gen::RunMarker::Damaged);
    Write("marker", StateBytes().Number(1).Text("a.html").File(kMagic));
    EXPECT_EQ(gen::LoadRunMarker(marker, files), gen::RunMarker::Intact);
}

TEST(KeptStatePieces, PackedListsHoldWholeEntriesOnly) {
    const PackedList list(std::vector<std::string>{"", "a", std::string(300, 'b')});
    EXPECT_TRUE(list.Valid());
    EXPECT_EQ(list.Unpack(), (std::vector<std::string>{"", "a", std::string(300, 'b')}));
    EXPECT_TRUE(PackedList().Valid());
    for (std::size_t size = 1; size < list.Bytes().size(); ++size)
        EXPECT_EQ(PackedList::FromBytes(list.Bytes().substr(0, size)).Valid(),
                  size == 4 || size == 9)
            << size;
    EXPECT_FALSE(PackedList::FromBytes(std::string("\xff\xff\xff\xff", 4)).Valid());
}

TEST_F(KeptStateFile, AStampIsOnlyHadForAFileThatCanBeLookedAt) {
    Write("f.txt", "12345");
    FileStamp stamp{7, 7, 7};
    ASSERT_TRUE(gen::StampFile(PathOf("f.txt"), stamp));
    EXPECT_EQ(stamp.size, 5u);
    struct stat st;
    ASSERT_EQ(::stat(PathOf("f.txt").c_str(), &st), 0);
    EXPECT_EQ(stamp.inode, st.st_ino);
    EXPECT_EQ(stamp, gen::StampOf(st));
    // Relative to an open directory, or absolute whatever the directory.
    const UniqueFd dir(::open(projectDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    FileStamp relative;
    ASSERT_TRUE(gen::StampFile("f.txt", relative, dir.Get()));
    EXPECT_EQ(relative, stamp);
    FileStamp absolute;
    const UniqueFd other(::open(repoDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(gen::StampFile(PathOf("f.txt"), absolute, other.Get()));
    EXPECT_EQ(absolute, stamp);
    // A missing file, a directory, a file below a missing directory: no stamp, and the one
    // given is left as it was.
    FileStamp untouched{1, 2, 3};
    EXPECT_FALSE(gen::StampFile(PathOf("missing.txt"), untouched));
    EXPECT_FALSE(gen::StampFile("missing.txt", untouched, dir.Get()));
    EXPECT_FALSE(gen::StampFile("f.txt", untouched, other.Get()));
    MakeDirectories(PathOf("sub"));
    EXPECT_FALSE(gen::StampFile(PathOf("sub"), untouched));
    EXPECT_FALSE(gen::StampFile("sub", untouched, dir.Get()));
    EXPECT_EQ(untouched, (FileStamp{1, 2, 3}));
}

// ---- what a run does with the state it finds --------------------------------------------

constexpr std::string_view kSettingsSite = R"(
-- project.velko --
velko.template
variables.list
a.source
b.source
-- velko.template --
<!-- content -->
<p>**filedate** | **filedate_uf** | **gendate**</p>
-- variables.list --
*y*=(%%0%%)
-- a.source --
*pagename*=A
<!-- x -->
<!-- MarkDown -->
# Dates *y*
**@datetime**((45000.25|dddd d mmmm yyyy ddd mmm ampm))
**@datetime**((45000.75|c t tt ampm ddddd dddddd))
`code`
-- b.source --
*pagename*=B
<!-- x -->
<p>b</p>
)";

// Every setting that decides what the pages hold besides their variables (formats, class names,
// the program) invalidates the last run's records: the next incremental run writes what a full
// run writes.
TEST_F(SiteTest, EveryRunSettingChangeReachesThePagesOfAnIncrementalRun) {
    Files(kSettingsSite);
    SetFileModTime(PathOf("a.source"), 1600000000);
    SetFileModTime(PathOf("b.source"), 1600000000);
    using Change = std::function<void(GenerationInput&)>;
    const std::vector<std::pair<std::string, Change>> changes = {
        {"short date", [](GenerationInput& i) { i.format.shortDateFormat = "yyyy-mm-dd"; }},
        {"long date", [](GenerationInput& i) { i.format.longDateFormat = "dddd, d. mmmm yyyy"; }},
        {"short time", [](GenerationInput& i) { i.format.shortTimeFormat = "h.nn"; }},
        {"long time", [](GenerationInput& i) { i.format.longTimeFormat = "h.nn.ss"; }},
        {"date separator", [](GenerationInput& i) { i.format.dateSeparator = '.'; }},
        {"time separator", [](GenerationInput& i) { i.format.timeSeparator = '.'; }},
        {"decimal separator", [](GenerationInput& i) { i.format.decimalSeparator = ","; }},
        {"AM", [](GenerationInput& i) { i.format.timeAMString = "vorm."; }},
        {"PM", [](GenerationInput& i) { i.format.timePMString = "nachm."; }},
        {"short days", [](GenerationInput& i) { i.format.shortDayNames[3] = "Mi"; }},
        {"long days", [](GenerationInput& i) { i.format.longDayNames[3] = "Mittwoch"; }},
        {"short months", [](GenerationInput& i) { i.format.shortMonthNames[2] = "Mrz"; }},
        {"long months", [](GenerationInput& i) { i.format.longMonthNames[2] = "Maerz"; }},
        {"css_velko", [](GenerationInput& i) { i.preferences.cssVelko = "other"; }},
        {"css_velko_md", [](GenerationInput& i) { i.preferences.cssVelkoMd = "md_other"; }},
        {"program", [](GenerationInput& i) { i.program = "another build"; }},
    };
    const std::string freshDir = root_ + "/fresh";
    for (const auto& [what, change] : changes) {
        std::filesystem::remove_all(PathOf("website"));
        std::filesystem::remove(PathOf(kKeptState));
        GenerationInput input = Input();
        input.incremental = true;
        GenerateSite(input, observer);
        const auto before = ReadTree(PathOf("website"));
        change(input);
        GenerateSite(input, observer);
        // A full run of the changed input into a fresh directory.
        std::filesystem::remove_all(freshDir);
        std::filesystem::copy(projectDir, freshDir, std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(freshDir + "/website");
        std::filesystem::remove(freshDir + "/" + kKeptState);
        for (const char* page : {"/a.source", "/b.source"})
            SetFileModTime(freshDir + page, 1600000000);
        for (const auto& entry : std::filesystem::directory_iterator(freshDir))
            if (entry.path().string().ends_with("_cached")) std::filesystem::remove(entry.path());
        GenerationInput fresh = input;
        fresh.projectDir = freshDir;
        fresh.incremental = false;
        GenerateSite(fresh, observer);
        const auto expected = ReadTree(freshDir + "/website");
        if (what != "program") {
            EXPECT_NE(expected, before) << what << ": the change shows";
        }
        EXPECT_EQ(ReadTree(PathOf("website")), expected) << what;
    }
}

// The run's start comes from the caller's clock and decides which stamps the next incremental
// run trusts: a source whose bytes changed without a change of stamp (same size, same time) is
// read again while its time is within two seconds before the start of the run that recorded
// it, and taken from the record when it is older than that.
TEST_F(SiteTest, AStampIsTrustedOnlyWhenItIsWellBeforeTheRecordingRunsStart) {
    constexpr std::time_t kSourceTime = 1600000000;
    constexpr long long kSecond = 1'000'000'000LL;
    const struct {
        long long startAfterSource;
        const char* expected;
    } cases[] = {{kSecond, "new"}, {kSecond * 19 / 10, "new"}, {kSecond * 21 / 10, "old"}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(PathOf("website"));
        std::filesystem::remove(PathOf(kKeptState));
        Files(R"(-- project.velko --
a.source
-- velko.template --
<!-- content -->
-- a.source --
<!--
-->
old
)");
        SetFileModTime(PathOf("a.source"), kSourceTime);
        GenerationInput input = Input();
        input.incremental = true;
        input.startTimeNs = kSourceTime * kSecond + c.startAfterSource;
        GenerateSite(input, observer);
        {
            std::ofstream rewrite(PathOf("a.source"), std::ios::binary | std::ios::in);
            rewrite.seekp(9);  // in place: the same inode and size
            rewrite << "new";
        }
        SetFileModTime(PathOf("a.source"), kSourceTime);
        input.startTimeNs = RealTimeNs();
        GenerateSite(input, observer);
        EXPECT_NE(Read("website/a.html").find(c.expected), std::string::npos)
            << c.startAfterSource << " ns: " << Read("website/a.html");
    }
}

// An incremental run that writes nothing and carries every record over leaves the kept state's
// file as it is (writing it would cost as much as the run); a run that writes replaces it and
// takes its run marker away. A damaged marker makes the next run trust no record.
TEST_F(SiteTest, TheKeptStateIsOnlyReplacedByARunThatChangedSomething) {
    Files(R"(-- project.velko --
velko.template
a.source
b.source
style.css
-- velko.template --
<!-- content -->
-- a.source --
<!--
-->
<p>a</p>
-- b.source --
<!--
-->
<p>b</p>
-- style.css --
p {}
)");
    for (const char* page : {"a.source", "b.source", "style.css"})
        SetFileModTime(PathOf(page), 1600000000);
    GenerationInput input = Input();
    input.incremental = true;
    GenerateSite(input, observer);
    const auto stateStamp = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(PathOf(kKeptState).c_str(), &st), 0);
        return std::pair(st.st_ino, st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1'000'000'000LL);
    };
    const auto first = stateStamp();
    GenerateSite(input, observer);
    EXPECT_EQ(stateStamp(), first) << "a run that changed nothing";

    Write("b.source", "<!--\n-->\n<p>b2</p>\n");
    GenerateSite(input, observer);
    const auto second = stateStamp();
    EXPECT_NE(second, first) << "a run that wrote a page";
    EXPECT_FALSE(Exists("velko_generation.running"));
    EXPECT_NE(Read("website/b.html").find("b2"), std::string::npos);

    Write("velko_generation.running", "not a marker");
    RecordingObserver log;
    GenerateSite(input, log);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "G:     a.source"), log.lines.end())
        << "every page is computed again";
    EXPECT_FALSE(Exists("velko_generation.running"));
    EXPECT_NE(stateStamp(), second);
}

// A global line that takes parameters does not stand for "*y*" alone (the page shows an error
// there); once it no longer takes them it does. The line's shape (name and kind) is part of
// every page's fingerprint, so the incremental run sees the change both ways.
TEST_F(SiteTest, AVariableLineThatStopsTakingParametersReachesThePagesThatShowItsName) {
    Files(R"(
-- project.velko --
velko.template
variables.list
a.source
-- velko.template --
<!-- content -->
-- variables.list --
*y*=(%%0%%)
-- a.source --
*pagename*=A
<!-- x -->
<p>see *y* here</p>
)");
    GenerationInput input = Input();
    input.incremental = true;
    GenerateSite(input, observer);
    EXPECT_THAT(Read("website/a.html"), ::testing::HasSubstr("see <span class=\"velko_error\">"));
    Write("variables.list", "*y*=plain\n");
    GenerateSite(input, observer);
    EXPECT_THAT(Read("website/a.html"), ::testing::HasSubstr("see plain here"));
    Write("variables.list", "*y*=(%%0%%)\n");
    GenerateSite(input, observer);
    EXPECT_THAT(Read("website/a.html"), ::testing::HasSubstr("see <span class=\"velko_error\">"));
}

// A run that fails before it begins (no output directory to be had) leaves the state of the
// last run as it was: it still tells the next run every file written before.
TEST_F(SiteTest, ARunThatCannotMakeTheOutputDirectoryLeavesTheStateAlone) {
    Files(R"(
-- project.velko --
velko.template
a.source
-- velko.template --
<!-- content -->
-- a.source --
*pagename*=A
<!-- x -->
<p>a</p>
)");
    GenerationInput input = Input();
    input.incremental = true;
    GenerateSite(input, observer);
    const std::string state = Read(kKeptState);
    std::filesystem::remove_all(PathOf("website"));
    Write("website", "a file where the output directory goes\n");
    EXPECT_THROW(GenerateSite(input, observer), VelkoError);
    EXPECT_EQ(Read(kKeptState), state);
}

// The progress bar learns its maximum before anything else of the run happens.
TEST_F(SiteTest, TheFirstReportAfterTheBeginIsTheProgressBarsMaximum) {
    class Events : public GenerationObserver {
      public:
        void Log(const std::string& text) override { events.push_back(text); }
        void Progress(int position, int maximum) override {
            events.push_back("progress " + std::to_string(position) + "/" +
                             std::to_string(maximum));
        }
        std::vector<std::string> events;
    };
    Files(R"(
-- project.velko --
velko.template
a.source
b.source
-- velko.template --
<!-- content -->
-- a.source --
*pagename*=A
<!-- x -->
<p>a</p>
)");
    Events events;
    GenerateSite(Input(), events);
    ASSERT_GE(events.events.size(), 3u);
    EXPECT_EQ(events.events[0], "G: === begin ===");
    EXPECT_EQ(events.events[1], "progress 0/2");
    EXPECT_EQ(events.events.back(), "G: === generate done ===");
    EXPECT_EQ(events.events[events.events.size() - 2], "progress 0/2");
}

// The state lists the files the generator wrote; a run removes only those of them that lie
// inside the output directory and that no node makes now, whatever else the file says.
TEST_F(SiteTest, OnlyWrittenFilesInsideTheOutputDirectoryAreEverRemoved) {
    Files(R"(
-- project.velko --
velko.template
a.source
-- velko.template --
<!-- content -->
-- a.source --
*pagename*=A
<!-- x -->
<p>a</p>
-- website/stale.html --
old
-- website/mine.html --
not the generator's
-- keep.txt --
keep
)");
    KeptState state;
    state.outPath = projectDir + "/website/";
    state.written = {"../keep.txt", "/" + projectDir + "/keep.txt", "a.html", "stale.html"};
    std::sort(state.written.begin(), state.written.end());
    gen::SaveKeptState(PathOf(kKeptState), state);
    GenerationInput input = Input();
    input.incremental = true;
    GenerationResult result;
    GenerateSite(input, observer, &result);
    EXPECT_FALSE(Exists("website/stale.html"));
    EXPECT_TRUE(Exists("website/a.html"));
    EXPECT_TRUE(Exists("website/mine.html"));
    EXPECT_TRUE(Exists("keep.txt"));
    EXPECT_EQ(result.filesRemoved, std::vector<std::string>{PathOf("website/stale.html")});
    EXPECT_THAT(observer.lines, ::testing::Contains("G:   removed website/stale.html"));
    // A full run removes nothing and keeps listing what it may have to remove later.
    Write("website/stale.html", "again\n");
    state.written = {"a.html", "stale.html"};
    gen::SaveKeptState(PathOf(kKeptState), state);
    input.incremental = false;
    GenerateSite(input, observer);
    EXPECT_TRUE(Exists("website/stale.html"));
    input.incremental = true;
    GenerateSite(input, observer);
    EXPECT_FALSE(Exists("website/stale.html"));
}

}  // namespace
}  // namespace velko::testing
