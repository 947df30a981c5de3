// Incremental generation against full generation: random projects get random edits (page
// bodies, page names, variables.list and variables.repo, the template and a div, tree moves,
// inserts and deletes, imported files, a new generation time, touched sources, outputs deleted
// by hand), and after every edit the incremental run's output directory must hold byte for byte
// what a full run of a copy of the project into a fresh directory writes.
//
// VELKO_DIFF_EDITS sets the number of edits (default 300, a few seconds); VELKO_DIFF_SEED the
// first seed, to replay a failure.
//
// The kill mode does the same with a run killed by SIGKILL at a random moment before each
// checked run, as a power cut of the process, an OOM kill or a closed terminal would end it: a
// forked child runs GenerateSite (full or incremental, one thread or several) and is killed after
// a random delay within the time such a run takes; sometimes another edit follows the kill.
// VELKO_DIFF_KILL_EDITS sets its number of edits (default 200).
//
// Half of the incremental runs are told which files changed since the last run, as serve's file
// watcher tells them: the list comes from comparing every file of the project and the
// repository (outside the output directory) before and after.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "site_fixture.h"

namespace velko::testing {
namespace {

namespace fs = std::filesystem;

// The tree as (node text, level) in tree order; levels never rise by more than one.
struct Node {
    std::string text;
    int level = 0;
};

class IncrementalDifferential : public SiteTest {
  protected:
    std::mt19937 rng;
    std::vector<Node> nodes;
    int nextPage = 0;
    long long oldTime = 1600000000;  // edited files get ever newer times, all long past

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool Chance(int percent) { return Pick(100) < percent; }
    template <typename T>
    const T& OneOf(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Pick(static_cast<int>(items.size())))];
    }

    // Writes a project file with a time of its own in the past, so that an incremental run
    // trusts the stamps of the files that were not edited since.
    void Put(const std::string& name, const std::string& content) {
        Write(name, content);
        SetFileModTime(PathOf(name), static_cast<std::time_t>(++oldTime));
    }

    std::string Body() {
        static const std::vector<std::string> pieces = {"plain text",
                                                        "*a*",
                                                        "*b* and *c*",
                                                        "**nextname**",
                                                        "**parentname**",
                                                        "**breadcrumb**",
                                                        "**childlinks**",
                                                        "**prevfile**",
                                                        "**@import**((inc0.txt))",
                                                        "**@import**((inc1.txt))",
                                                        "**filedate_uf**",
                                                        "**gendate**",
                                                        "**pageref0** **nameref1**",
                                                        "# Heading *r*",
                                                        "- item **pagename**",
                                                        "*own*",
                                                        "**@if**((*a*|A1|yes|no))",
                                                        "**sitemap**"};
        std::string body;
        for (int i = 0, n = 1 + Pick(4); i < n; ++i) body += OneOf(pieces) + "\n";
        return body;
    }

    std::string PageSource(int number) {
        std::string text =
            "*pagename*=Page " + std::to_string(number) + "." + std::to_string(Pick(3)) + "\n";
        if (Chance(20)) text += "*_hidden_*=true\n";
        if (Chance(40)) text += "*own*=own " + std::to_string(Pick(5)) + "\n";
        if (Chance(20)) text += "*a*=page a\n";
        text += "<!-- x -->\n";
        if (Chance(60))
            text += "<!-- MarkDown -->\n";
        else
            text += "<p>html</p>\n";
        return text + Body();
    }

    std::string Template() {
        std::string text = "<html>\n<!-- head -->\n<!-- content -->\n<p>**pagename** *a*</p>\n";
        if (Chance(50)) text += "**menu**\n";
        if (Chance(30)) text += "<p>**gendate** **nextname** *r*</p>\n";
        if (Chance(30)) text += "**@import**((inc1.txt))\n";
        return text + "</html>\n";
    }

    std::string Variables() {
        std::string text = "*a*=A" + std::to_string(Pick(3)) + "\n";
        if (Chance(70)) text += "*b*=B *c*\n";
        text += "*c*=C" + std::to_string(Pick(3)) + "\n";
        if (Chance(20)) text += "#no_repo_vars#=true\n";
        return text;
    }

    void WriteTree() {
        std::string text;
        for (const Node& node : nodes) text += std::string(node.level, '\t') + node.text + "\n";
        Put("project.velko", text);
        tree = PageTree();
        tree.Parse(text);
    }

    // The end of the subtree that starts at `i`.
    std::size_t SubtreeEnd(std::size_t i) const {
        std::size_t end = i + 1;
        while (end < nodes.size() && nodes[end].level > nodes[i].level) ++end;
        return end;
    }

    // Inserts `moved` (a subtree, levels from 0) before index `at`, at a level the place allows.
    void InsertAt(std::size_t at, std::vector<Node> moved) {
        const int maxLevel = at == 0 ? 0 : nodes[at - 1].level + 1;
        const int level = Pick(maxLevel + 1);
        for (Node& node : moved) node.level += level;
        nodes.insert(nodes.begin() + static_cast<long>(at), moved.begin(), moved.end());
        // The nodes after it keep valid levels: a child of the node before `at` may now follow
        // the subtree's last node, whose level is at least `level`.
    }

    void NewProject() {
        nodes = {{"velko.template", 0}, {"head.div", 1}, {"style.css", 1}, {"variables.list", 0}};
        for (int i = 0; i < 6; ++i) {
            const std::string name = "p" + std::to_string(nextPage) + ".source";
            Put(name, PageSource(nextPage++));
            InsertAt(nodes.size(), {{name, 0}});
        }
        WriteTree();
        Put("velko.template", Template());
        Put("head.div", "<title>**pagename** *b*</title>\n");
        Put("style.css", "body{} /* *a* **gendate** */\n");
        Put("variables.list", Variables());
        Put("inc0.txt", "imported zero *c*\n");
        Put("reference.list", "p0.source\np1.source\n");
        Write("repo:variables.repo", "*r*=R0\n*a*=repo a\n");
    }

    std::vector<std::size_t> PageIndexes() const {
        std::vector<std::size_t> pages;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].text.ends_with(".source")) pages.push_back(i);
        return pages;
    }

    // One random edit; returns what it did.
    std::string Edit() {
        const std::vector<std::size_t> pages = PageIndexes();
        switch (Pick(14)) {
            case 0:
            case 1: {
                if (pages.empty()) break;
                const std::string& name = nodes[OneOf(pages)].text;
                if (!Exists(name)) break;
                const std::string text = Read(name);
                Put(name, text.substr(0, text.find("<!-- x -->\n") + 11) +
                              (Chance(50) ? "<!-- MarkDown -->\n" : "<p>now html</p>\n") + Body());
                return "body of " + name;
            }
            case 2: {
                if (pages.empty()) break;
                const std::string& name = nodes[OneOf(pages)].text;
                const int number = std::atoi(name.c_str() + 1);
                Put(name, PageSource(number));
                return "header and body of " + name;
            }
            case 3:
                Put("variables.list", Variables());
                return "variables.list";
            case 4:
                Write("repo:variables.repo", "*r*=R" + std::to_string(Pick(3)) + "\n*a*=repo\n");
                return "variables.repo";
            case 5:
                Put("velko.template", Template());
                return "template";
            case 6:
                Put("head.div", "<title>*b* " + std::to_string(Pick(9)) + "</title>\n");
                return "div";
            case 7: {  // a move
                if (nodes.size() < 2) break;
                const std::size_t from =
                    static_cast<std::size_t>(Pick(static_cast<int>(nodes.size())));
                const std::size_t end = SubtreeEnd(from);
                std::vector<Node> moved(nodes.begin() + static_cast<long>(from),
                                        nodes.begin() + static_cast<long>(end));
                const int base = moved.front().level;
                for (Node& node : moved) node.level -= base;
                nodes.erase(nodes.begin() + static_cast<long>(from),
                            nodes.begin() + static_cast<long>(end));
                FixLevels();
                InsertAt(static_cast<std::size_t>(Pick(static_cast<int>(nodes.size()) + 1)), moved);
                WriteTree();
                return "move of " + moved.front().text;
            }
            case 8: {  // an insert, sometimes of a node whose file is still missing, or a second
                       // node of a page that is already in the tree
                if (!pages.empty() && Chance(15)) {
                    // Sometimes spelled otherwise: it still names the same file.
                    const std::string& text = nodes[OneOf(pages)].text;
                    const std::string name =
                        Chance(50) && !text.starts_with("./") ? "./" + text : text;
                    InsertAt(static_cast<std::size_t>(Pick(static_cast<int>(nodes.size()) + 1)),
                             {{name, 0}});
                    WriteTree();
                    return "second node of " + name;
                }
                const std::string name = "p" + std::to_string(nextPage) + ".source";
                if (!Chance(20)) Put(name, PageSource(nextPage));
                ++nextPage;
                InsertAt(static_cast<std::size_t>(Pick(static_cast<int>(nodes.size()) + 1)),
                         {{name, 0}});
                WriteTree();
                return "insert of " + name;
            }
            case 9: {  // a delete (with the node's subtree), or a missing page file created
                if (pages.empty()) break;
                const std::size_t at = OneOf(pages);
                if (!Exists(nodes[at].text)) {
                    Put(nodes[at].text, PageSource(std::atoi(nodes[at].text.c_str() + 1)));
                    return "file of " + nodes[at].text + " created";
                }
                const std::string name = nodes[at].text;
                nodes.erase(nodes.begin() + static_cast<long>(at),
                            nodes.begin() + static_cast<long>(SubtreeEnd(at)));
                FixLevels();
                WriteTree();
                return "delete of " + name;
            }
            case 10:
                if (Chance(30)) {
                    fs::remove(PathOf("inc1.txt"));
                    return "inc1.txt deleted";
                }
                Put(OneOf(std::vector<std::string>{"inc0.txt", "inc1.txt"}),
                    "imported " + std::to_string(Pick(9)) + " *a*\n");
                return "an imported file";
            case 11:
                generationTime += 1 + Pick(100000);
                return "generation time";
            case 12: {
                const std::vector<std::string> outputs = OutputFiles();
                if (outputs.empty()) break;
                const std::string name = OneOf(outputs);
                fs::remove(PathOf("website/" + name));
                return "website/" + name + " deleted by hand";
            }
            case 13: {
                if (pages.empty()) break;
                const std::string& name = nodes[OneOf(pages)].text;
                if (!Exists(name)) break;
                SetFileModTime(PathOf(name), static_cast<std::time_t>(++oldTime));
                return "touch of " + name;
            }
        }
        generationTime += 1;
        return "generation time (no other edit fitted)";
    }

    // After a delete, a node may sit more than one level below the one before it: lift it.
    void FixLevels() {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const int maxLevel = i == 0 ? 0 : nodes[i - 1].level + 1;
            if (nodes[i].level > maxLevel) nodes[i].level = maxLevel;
        }
    }

    std::vector<std::string> OutputFiles() const {
        std::vector<std::string> names;
        if (!fs::exists(projectDir + "/website")) return names;
        for (const auto& [name, unused] : ReadTree(projectDir + "/website")) names.push_back(name);
        return names;
    }

    // A full run of a copy of the project (times kept, no output, caches or state) into a fresh
    // output directory; its error, if any. Its warnings go to `warnings`, named as the project's
    // own files.
    std::string FreshFullRun(const std::string& freshDir, std::vector<std::string>& warnings) {
        fs::remove_all(freshDir);
        fs::create_directories(freshDir);
        for (const auto& entry : fs::directory_iterator(projectDir)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.ends_with("_cached") || name == kKeptState)
                continue;
            const fs::path target = fs::path(freshDir) / name;
            fs::copy_file(entry.path(), target);
            fs::last_write_time(target, fs::last_write_time(entry.path()));
        }
        GenerationInput input = Input();
        input.projectDir = freshDir;
        RecordingObserver observer;
        std::string error;
        try {
            GenerateSite(input, observer);
        } catch (const VelkoError& e) {
            error = e.what();
        }
        warnings = std::move(observer.warnings);
        for (std::string& warning : warnings)
            if (warning.starts_with(freshDir)) warning.replace(0, freshDir.size(), projectDir);
        return error;
    }

    // Runs GenerateSite in a forked child and kills it with SIGKILL after a random delay of up
    // to 1.5 times `runTime` (microseconds); now and then the run may end first. Returns
    // whether the kill came while the child was still running.
    bool KilledRun(long long runTime) {
        GenerationInput input = Input();
        input.incremental = Chance(70);
        input.threads = Chance(50) ? 1 : 3;
        const long long delay = std::uniform_int_distribution<long long>(0, runTime * 3 / 2)(rng);
        const pid_t child = ::fork();
        if (child == 0) {
            RecordingObserver unused;
            try {
                GenerateSite(input, unused);
            } catch (...) {
            }
            ::_exit(0);
        }
        EXPECT_GT(child, 0);
        if (child <= 0) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Every file below the project directory (outside the output) and the repository, as the
    // generator names them, with its stamp and bytes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const std::string& top : {projectDir, repoDir}) {
            for (const auto& entry : fs::recursive_directory_iterator(top)) {
                const std::string path = entry.path().string();
                if (!entry.is_regular_file() || path.starts_with(projectDir + "/website/"))
                    continue;
                struct stat st {};
                ::stat(path.c_str(), &st);
                files[path] = std::to_string(st.st_mtim.tv_sec) + "." +
                              std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ino) +
                              " " + ReadFile(path);
            }
        }
        return files;
    }

    // What a watcher reports between two snapshots: the files new, gone or changed.
    static std::vector<std::string> Changes(const std::map<std::string, std::string>& before,
                                            const std::map<std::string, std::string>& after) {
        std::vector<std::string> changed;
        for (const auto& [path, stamp] : after) {
            const auto was = before.find(path);
            if (was == before.end() || was->second != stamp) changed.push_back(path);
        }
        for (const auto& [path, stamp] : before)
            if (after.count(path) == 0) changed.push_back(path);
        return changed;
    }

    // The edits of one test: `kill` kills a run before each checked one.
    void CheckEdits(const char* editsVariable, int defaultEdits, bool kill);
};

void IncrementalDifferential::CheckEdits(const char* editsVariable, int defaultEdits, bool kill) {
    const char* editsText = std::getenv(editsVariable);
    const char* seedText = std::getenv("VELKO_DIFF_SEED");
    const int edits = editsText != nullptr ? std::atoi(editsText) : defaultEdits;
    const unsigned firstSeed = seedText != nullptr ? static_cast<unsigned>(std::atoi(seedText)) : 1;
    long long runTime = 2000;  // microseconds a checked run takes, as last measured
    int killedRunning = 0;
    const int editsPerProject = 30;
    const std::string freshDir = root_ + "/fresh";
    int computedSkipped = 0;
    for (int done = 0, project = 0; done < edits; ++project) {
        rng.seed(firstSeed + static_cast<unsigned>(project));
        fs::remove_all(projectDir);
        MakeDirectories(projectDir);
        nextPage = 0;
        NewProject();
        std::vector<std::string> history;
        std::map<std::string, std::string> lastRun;  // the files as the last run began
        for (int step = 0; step < editsPerProject && done < edits; ++step, ++done) {
            history.push_back(step == 0 ? "new project" : Edit());
            if (kill && step > 0) {
                const bool running = KilledRun(runTime);
                killedRunning += running ? 1 : 0;
                history.push_back(running ? "a run killed" : "a run that ended before its kill");
                if (Chance(30)) history.push_back(Edit());
            }
            GenerationInput input = Input();
            // Now and then an F5 in between; it leaves the files of deleted pages, as a full run
            // does, and the next incremental run removes them.
            input.incremental = !Chance(10);
            input.threads = Chance(50) ? 1 : 3;
            // Every other run keeps no source from the tag step: each page reads its own again.
            if (step % 2 == 1) input.keptSourceBytes = 0;
            std::map<std::string, std::string> now = Snapshot();
            if (step > 0 && Chance(50)) {
                input.changedFiles = Changes(lastRun, now);
                history.push_back(std::to_string(input.changedFiles->size()) + " files changed");
            }
            lastRun = std::move(now);
            RecordingObserver observer;
            GenerationResult result;
            std::string error;
            const auto start = std::chrono::steady_clock::now();
            try {
                GenerateSite(input, observer, &result);
            } catch (const VelkoError& e) {
                error = e.what();
            }
            runTime =
                std::max<long long>(200, std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count());
            for (const PageReads& page : result.pages) computedSkipped += page.computed ? 0 : 1;
            std::vector<std::string> freshWarnings;
            const std::string freshError = FreshFullRun(freshDir, freshWarnings);
            std::string what;
            for (const std::string& edit : history) what += "\n  " + edit;
            ASSERT_EQ(error.empty(), freshError.empty())
                << "seed " << firstSeed + project << " step " << step << ": " << error << " / "
                << freshError << what;
            if (!error.empty() || !input.incremental) continue;
            ASSERT_EQ(ReadTree(projectDir + "/website"), ReadTree(freshDir + "/website"))
                << "seed " << firstSeed + project << " step " << step << what;
            // It warns of what a full run warns of, the errors in the pages it left as they were
            // included.
            ASSERT_EQ(observer.warnings, freshWarnings)
                << "seed " << firstSeed + project << " step " << step << what;
        }
    }
    // The incremental runs did skip pages (else the test would prove little).
    if (!kill) {
        EXPECT_GT(computedSkipped, edits);
    }
    // Most kills came while the run was going on.
    if (kill) {
        EXPECT_GT(killedRunning, edits / 3);
        std::printf("%d edits, %d runs killed while running\n", edits, killedRunning);
    }
}

TEST_F(IncrementalDifferential, IncrementalRunsWriteWhatAFullRunIntoAFreshDirectoryWrites) {
    CheckEdits("VELKO_DIFF_EDITS", 300, false);
}

TEST_F(IncrementalDifferential, ARunKilledAtAnyMomentLosesNothingTheNextRunNeeds) {
    CheckEdits("VELKO_DIFF_KILL_EDITS", 200, true);
}

}  // namespace
}  // namespace velko::testing
