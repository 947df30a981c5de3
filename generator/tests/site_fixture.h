#pragma once

// A whole small project written inside a test: files given as "-- name --" blocks, generated
// into a temporary directory, the log lines and output files read back.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file_io.h"
#include "generator.h"
#include "line_list.h"
#include "preferences.h"
#include "velko_error.h"

namespace velko::testing {

class RecordingObserver : public GenerationObserver {
  public:
    void Log(const std::string& text) override { lines.push_back(text); }
    void Progress(int position, int maximum) override {
        positions.push_back(position);
        lastMaximum = maximum;
    }
    void KeepAlive() override { ++keepAlives; }
    void Warning(const std::string& file, int line, const std::string& message) override {
        warnings.push_back(file + ":" + std::to_string(line) + ": " + message);
    }

    std::vector<std::string> lines;
    std::vector<std::string> warnings;  // "file:line: message"
    std::vector<int> positions;
    int lastMaximum = -1;
    int keepAlives = 0;
};

class SiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Day numbers and "**filedate**" follow the local clock; the tests fix it to UTC.
        setenv("TZ", "UTC", 1);
        tzset();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velko-gen-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        projectDir = root_ + "/project";
        repoDir = root_ + "/repository/";
        MakeDirectories(projectDir);
        MakeDirectories(repoDir);
        NameValueList defaults;
        CompletePreferences(defaults);
        preferences = ApplyPreferences(defaults);
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // Writes the files of `blocks`: a line "-- name --" starts a file (relative to the project
    // directory, or to the repository when it starts with "repo:"), the lines up to the next
    // such line are its content, each followed by LF. "project.velko" becomes the page tree.
    void Files(std::string_view blocks) {
        std::string name;
        std::string content;
        auto flush = [&] {
            if (name.empty()) return;
            if (name == "project.velko") {
                tree = PageTree();
                tree.Parse(content);
            }
            Write(name, content);
        };
        for (const std::string& line : LineList::FromText(blocks)) {
            if (line.size() > 6 && line.starts_with("-- ") && line.ends_with(" --")) {
                flush();
                name = line.substr(3, line.size() - 6);
                content.clear();
            } else if (!name.empty()) {
                content += line + "\n";
            }
        }
        flush();
    }

    void Write(const std::string& name, const std::string& content) {
        const std::string path = PathOf(name);
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, content);
    }

    std::string PathOf(const std::string& name) const {
        if (name.starts_with("repo:")) return repoDir + name.substr(5);
        return projectDir + "/" + name;
    }

    std::string Read(const std::string& name) const { return ReadFile(PathOf(name)); }
    LineList ReadLines(const std::string& name) const { return LineList::FromText(Read(name)); }
    bool Exists(const std::string& name) const { return FileExists(PathOf(name)); }

    GenerationInput Input() const {
        GenerationInput input;
        input.projectDir = projectDir;
        input.tree = tree;
        input.preferences = preferences;
        input.repoDir = repoDir;
        input.generationTime = generationTime;
        input.startTimeNs = RealTimeNs();
        input.format = FormatSettings::CLocale();
        return input;
    }

    // Runs Generate and returns its log lines.
    std::vector<std::string> Generate() {
        observer = RecordingObserver();
        GenerateSite(Input(), observer);
        return observer.lines;
    }

    // Runs Generate expecting an error; returns its message.
    std::string GenerateError() {
        observer = RecordingObserver();
        try {
            GenerateSite(Input(), observer);
        } catch (const VelkoError& error) {
            return error.what();
        }
        ADD_FAILURE() << "Generate did not fail";
        return {};
    }

    std::string root_;
    std::string projectDir;
    std::string repoDir;
    PageTree tree;
    PreferenceValues preferences;
    std::time_t generationTime = 1678881600;  // 2023-03-15 12:00:00 UTC, day number 45000.5
    RecordingObserver observer;
};

// The generator's kept state in the project directory (it holds the time its run started).
inline constexpr const char* kKeptState = "velko_generation.state";

// Every regular file below `dir`, by its relative path, except the kept state.
inline std::map<std::string, std::string> ReadTree(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename() == kKeptState) continue;
        files[std::filesystem::relative(entry.path(), dir).string()] = ReadFile(entry.path());
    }
    return files;
}

// The lines of `lines` from the first one equal to `first` up to and including the first one
// equal to `last` after it; empty when not found.
inline std::vector<std::string> Slice(const std::vector<std::string>& lines,
                                      const std::string& first, const std::string& last) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != first) continue;
        for (std::size_t j = i; j < lines.size(); ++j) {
            if (lines[j] == last) return {lines.begin() + i, lines.begin() + j + 1};
        }
    }
    return {};
}

}  // namespace velko::testing
