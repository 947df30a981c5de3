// Runs the case files under cases/: every case converts its input lines and compares the
// result with the expected lines written out by hand.
//
// Case file format (lines starting with "~~~ " are directives, everything else is data):
//   ~~~ case NAME            starts a case; NAME becomes part of the test name
//   ~~~ page TEXT            page name (default "index.source")
//   ~~~ class TEXT           base class (default "velko_md"; "~~~ class" alone: empty)
//   ~~~ line-ends KIND       crlf / cr: the input is joined with that line end and read back
//                            as page text; keep-cr: every input line keeps a trailing CR
//   ~~~ input                the input lines follow, blank lines included
//   ~~~ expected             the expected lines follow, up to the next case or the end
// Run one case alone with --gtest_filter='*Cases*/lists_nested_items'.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert_markdown.h"
#include "line_list.h"

namespace velko {
namespace {

struct MarkdownCase {
    std::string name;  // file stem + "_" + case name
    std::string file;
    int lineNumber = 0;
    std::string page = "index.source";
    std::string classBase = "velko_md";
    std::string lineEnds;
    std::vector<std::string> input;
    std::vector<std::string> expected;
};

// Test listings show where the case stands instead of a dump of its bytes.
void PrintTo(const MarkdownCase& c, std::ostream* os) {
    *os << c.file << ":" << c.lineNumber;
}

std::string TestName(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

std::vector<std::string> ReadFileLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<MarkdownCase> LoadCases() {
    std::vector<MarkdownCase> cases;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VELKO_MARKDOWN_CASES_DIR))
        if (entry.path().extension() == ".cases") files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    for (const auto& path : files) {
        const std::vector<std::string> lines = ReadFileLines(path);
        std::vector<std::string>* target = nullptr;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (!line.starts_with("~~~ ") && line != "~~~ class") {
                if (target == nullptr) {
                    ADD_FAILURE() << path << ":" << i + 1 << ": data outside a section";
                    continue;
                }
                target->push_back(line);
                continue;
            }
            const std::string directive = line.substr(4);
            auto valueOf = [&](std::string_view key) {
                return directive.size() > key.size() ? directive.substr(key.size() + 1)
                                                     : std::string();
            };
            if (directive.starts_with("case ")) {
                MarkdownCase c;
                c.name = TestName(path.stem().string() + "_" + valueOf("case"));
                c.file = path.filename().string();
                c.lineNumber = static_cast<int>(i + 1);
                cases.push_back(std::move(c));
                target = nullptr;
            } else if (cases.empty()) {
                ADD_FAILURE() << path << ":" << i + 1 << ": directive before the first case";
            } else if (directive.starts_with("page")) {
                cases.back().page = valueOf("page");
            } else if (directive.starts_with("class")) {
                cases.back().classBase = valueOf("class");
            } else if (directive.starts_with("line-ends")) {
                cases.back().lineEnds = valueOf("line-ends");
            } else if (directive == "input") {
                target = &cases.back().input;
            } else if (directive == "expected") {
                target = &cases.back().expected;
            } else {
                ADD_FAILURE() << path << ":" << i + 1 << ": unknown directive " << directive;
            }
        }
    }
    return cases;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

LineList InputOf(const MarkdownCase& c) {
    if (c.lineEnds.empty()) return LineList(c.input);
    if (c.lineEnds == "keep-cr") {
        LineList lines;
        for (const auto& line : c.input) lines.push_back(line + "\r");
        return lines;
    }
    const std::string end = c.lineEnds == "crlf" ? "\r\n" : "\r";
    std::string text;
    for (const auto& line : c.input) text += line + end;
    return LineList::FromText(text);
}

class Cases : public testing::TestWithParam<MarkdownCase> {};

TEST_P(Cases, Convert) {
    const MarkdownCase& c = GetParam();
    SCOPED_TRACE(c.file + ":" + std::to_string(c.lineNumber));
    ASSERT_TRUE(c.lineEnds.empty() || c.lineEnds == "crlf" || c.lineEnds == "cr" ||
                c.lineEnds == "keep-cr")
        << "unknown line-ends " << c.lineEnds;
    LineList lines = InputOf(c);
    ConvertMarkDown(lines, c.page, c.classBase);
    EXPECT_EQ(Joined(c.expected), Joined(lines));
}

INSTANTIATE_TEST_SUITE_P(Markdown, Cases, testing::ValuesIn(LoadCases()),
                         [](const testing::TestParamInfo<MarkdownCase>& info) {
                             return info.param.name;
                         });

TEST(MarkdownCaseFiles, AreFoundAndNamedUniquely) {
    const std::vector<MarkdownCase> cases = LoadCases();
    EXPECT_FALSE(cases.empty());
    std::vector<std::string> names;
    for (const auto& c : cases) names.push_back(c.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end())
        << "two cases share a name";
}

class RecordingLog : public MarkdownLog {
  public:
    void Log(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

TEST(MarkdownLogLines, StartAndEndAreLogged) {
    RecordingLog log;
    LineList lines{"Hello"};
    ConvertMarkDown(lines, "index.source", "velko_md", &log);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "G:       | convert MarkDown \xE2\x80\xA6");
    EXPECT_EQ(log.lines[1], "G:       | \xE2\x80\xA6 convert done");
}

}  // namespace
}  // namespace velko
