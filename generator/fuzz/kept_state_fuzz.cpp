// libFuzzer target for the kept state reader and what an incremental run does with what it
// read: whatever bytes stand in velko_generation.state, the run's output directory must end up
// exactly as a full run into a fresh directory leaves it (a state that is not whole and intact
// means a full run; a valid one may only save work), and no file outside the output directory
// may go. Anything else aborts.
//
// The first input byte chooses how the rest becomes the state file:
//   0 (mod 3): the bytes as they are (the reader's checks: magic, length, checksum);
//   1: the magic line, the bytes and their right checksum (the record parser and the run);
//   2: a real state of the project with the bytes written over it from an offset given by the
//      next two bytes, checksum renewed (records that are nearly right).
// The second byte chooses which of two versions of a page source stands in the project.
//
// The state is trusted about a file whose stamp (time, size, inode) it names exactly: that is
// its premise, as it is make's. A state forged to name a file's true stamp together with false
// facts about its content is outside what any input can make safe, so the page sources are
// written anew before every run (new inodes): no stamp in the state matches them, and the
// fuzzer can only change what the state says, not what the files are.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "file_io.h"
#include "format_settings.h"
#include "generator.h"
#include "kept_state.h"
#include "preferences.h"

namespace {

namespace fs = std::filesystem;
using velko::GenerationInput;

class Quiet : public velko::GenerationObserver {
  public:
    void Log(const std::string&) override {}
};

void Check(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "kept_state_fuzz: check on line %d failed\n", line);
    std::abort();
}
#define CHECK(condition) Check(condition, __LINE__)

constexpr std::string_view kMagic = "velko generation state 7\n";

struct Site {
    std::string root;
    std::string project;
    std::string fresh;
    velko::PreferenceValues preferences;
    velko::PageTree tree;
    std::string realState;  // the state a run of version 0 leaves
    std::map<std::string, std::string> expected[2];
};

Site* site = nullptr;

std::map<std::string, std::string> ReadTree(const std::string& dir) {
    std::map<std::string, std::string> files;
    if (!fs::exists(dir)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).string()] = velko::ReadFile(entry.path());
    return files;
}

void Put(const std::string& dir, const std::string& name, const std::string& text,
         std::time_t time) {
    velko::WriteFileAtomic(dir + "/" + name, text);
    velko::SetFileModTime(dir + "/" + name, time);
}

// b.source in one of its two versions.
void WriteVersion(const std::string& dir, int version) {
    Put(dir, "b.source",
        version == 0 ? "*pagename*=B\n<!-- x -->\n<!-- MarkDown -->\nb one **@import**((inc.txt))\n"
                     : "*pagename*=Bee\n<!-- x -->\n<p>b two</p>\n",
        1600000007 + version);
}

// The project's files; `version` picks one of two bodies of b.source.
void WriteProject(const std::string& dir, int version) {
    velko::MakeDirectories(dir);
    Put(dir, "project.velko",
        "velko.template\n\thead.div\n\tstyle.css\nvariables.list\na.source\n\tb.source\nc.source\n",
        1600000000);
    Put(dir, "velko.template", "<html>\n<!-- head -->\n<!-- content -->\n**menu**\n</html>\n",
        1600000001);
    Put(dir, "head.div", "<title>**pagename** *v*</title>\n", 1600000002);
    Put(dir, "style.css", "p { color: *v* }\n", 1600000003);
    Put(dir, "variables.list", "*v*=red\n", 1600000004);
    Put(dir, "inc.txt", "imported *v*\n", 1600000005);
    Put(dir, "a.source", "*pagename*=A\n<!-- x -->\n<!-- MarkDown -->\n# A\n**nextname**\n",
        1600000006);
    WriteVersion(dir, version);
    Put(dir, "c.source", "*pagename*=C\n<!-- x -->\n<p>c **prevname**</p>\n", 1600000009);
}

GenerationInput Input(const std::string& dir, bool incremental) {
    GenerationInput input;
    input.projectDir = dir;
    input.tree = site->tree;
    input.preferences = site->preferences;
    input.repoDir = site->root + "/repository/";
    input.generationTime = 1678881600;
    input.startTimeNs = velko::RealTimeNs();
    input.format = velko::FormatSettings::CLocale();
    input.threads = 1;
    input.incremental = incremental;
    input.program = "velko fuzz";
    return input;
}

void Generate(const std::string& dir, bool incremental) {
    Quiet quiet;
    velko::GenerateSite(Input(dir, incremental), quiet);
}

void Setup() {
    setenv("TZ", "UTC", 1);
    site = new Site;
    std::string pattern = (fs::temp_directory_path() / "velko-state-fuzz-XXXXXX").string();
    CHECK(mkdtemp(pattern.data()) != nullptr);
    site->root = pattern;
    site->project = site->root + "/project";
    site->fresh = site->root + "/fresh";
    velko::MakeDirectories(site->root + "/repository");
    velko::NameValueList defaults;
    velko::CompletePreferences(defaults);
    site->preferences = velko::ApplyPreferences(defaults);
    WriteProject(site->project, 0);
    velko::LoadProjectTree(site->project, site->tree);
    for (int version = 0; version < 2; ++version) {
        fs::remove_all(site->fresh);
        WriteProject(site->fresh, version);
        Generate(site->fresh, false);
        site->expected[version] = ReadTree(site->fresh + "/website");
    }
    Generate(site->project, true);
    site->realState =
        velko::ReadFile(site->project + "/" + std::string(velko::gen::kKeptStateName));
    // The real state names the sources' stamps, inodes included. Every input rewrites the
    // sources under new inodes, so that no state, forged or not, vouches for them (a state that
    // gives a source's true stamp with false tags is outside what the state can be checked for);
    // a second link keeps the recorded inodes from being given to a later file.
    velko::MakeDirectories(site->root + "/held");
    for (const char* name : {"a.source", "b.source", "c.source"}) {
        CHECK(::link((site->project + "/" + name).c_str(),
                     (site->root + "/held/" + name).c_str()) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (site == nullptr) Setup();
    if (size < 2) return 0;
    const int mode = data[0] % 3;
    const int version = data[1] & 1;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string state;
    if (mode == 0) {
        state = bytes;
    } else {
        std::string body;
        if (mode == 1) {
            body = bytes;
        } else {
            body =
                site->realState.substr(kMagic.size(), site->realState.size() - kMagic.size() - 8);
            std::size_t at = 0;
            if (bytes.size() >= 2) {
                at = (static_cast<unsigned char>(bytes[0]) << 8 |
                      static_cast<unsigned char>(bytes[1])) %
                     (body.size() + 1);
                bytes.remove_prefix(2);
            }
            body.replace(at, std::min(bytes.size(), body.size() - at), bytes);
        }
        std::uint64_t check = velko::gen::HashBytes(body);
        state = std::string(kMagic) + body;
        for (int i = 0; i < 8; ++i) state += static_cast<char>(check >> (8 * i));
    }
    // The project as version `version`, the output as the last run left it (always right, or
    // this target would have stopped), plus a stray file a forged state might want removed.
    for (const char* name : {"a.source", "c.source"}) {
        const std::string path = site->project + "/" + name;
        Put(site->project, name, velko::ReadFile(path), velko::FileModTime(path));
    }
    WriteVersion(site->project, version);
    velko::WriteFileAtomic(site->project + "/" + std::string(velko::gen::kKeptStateName), state);
    if (!velko::FileExists(site->root + "/outside.txt"))
        velko::WriteFileAtomic(site->root + "/outside.txt", "keep me\n");
    try {
        Generate(site->project, true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        CHECK(false);  // the project is fine: only the state differs
    }
    const auto written = ReadTree(site->project + "/website");
    if (written != site->expected[version]) {
        for (const auto& [name, text] : written) {
            const auto expected = site->expected[version].find(name);
            if (expected == site->expected[version].end() || expected->second != text)
                std::fprintf(stderr, "%s differs:\n%s\n-- expected --\n%s\n", name.c_str(),
                             text.c_str(),
                             expected == site->expected[version].end() ? "(none)"
                                                                       : expected->second.c_str());
        }
        CHECK(false);
    }
    CHECK(velko::FileExists(site->root + "/outside.txt"));
    CHECK(velko::FileExists(site->project + "/project.velko"));
    CHECK(velko::FileExists(site->project + "/b.source"));
    return 0;
}
