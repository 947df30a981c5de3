// Converter benchmarks: a realistic document at growing sizes, and the pathological inputs that
// must stay linear (each at n and 2n; the Complexity fit shows the growth).
//
// The realistic document is read from $VELKO_MD_BENCH_SOURCE (velko-big.source written by
// make_site.py) when set; otherwise a built-in sample page is repeated.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "convert_markdown.h"
#include "line_list.h"

namespace {

constexpr const char* kSamplePage =
    "# Enough electric middle\n"
    "\n"
    "Also sound shelf growth fork nerve line paint pot way. Effect bulb married\n"
    "paper comfort dirty care purpose bee.\n"
    "\n"
    "## Support opinion\n"
    "\n"
    "Sand winter feeling again physical education fowl rat public mind already\n"
    "year. Wheel digestion <.warn:winter.> sticky picture daughter every wide.\n"
    "\n"
    "- Far bread river tall frame\n"
    "- Left fold dead\n"
    "-- Water smoke cork branch full separate wood\n"
    "\n"
    "+---\n"
    "| Name | Count | Note |\n"
    "+===\n"
    "| milk | 551 | Rice turn brain |\n"
    "+---\n"
    "| belt | 519 | Female snow monkey |\n"
    "+---\n"
    "\n";

const velko::LineList& Document(std::size_t megabytes) {
    static std::string full;
    if (full.empty()) {
        if (const char* path = std::getenv("VELKO_MD_BENCH_SOURCE")) {
            velko::LineList lines;
            lines.LoadFromFile(path);
            full = lines.Text();
        } else {
            while (full.size() < (std::size_t(60) << 20)) full += kSamplePage;
        }
    }
    static std::map<std::size_t, velko::LineList> documents;
    auto found = documents.find(megabytes);
    if (found != documents.end()) return found->second;
    std::size_t size = std::min(full.size(), megabytes << 20);
    while (size < full.size() && full[size - 1] != '\n') ++size;
    return documents[megabytes] = velko::LineList::FromText(std::string_view(full).substr(0, size));
}

std::size_t TextSize(const velko::LineList& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 1;
    return size;
}

void RunConversion(benchmark::State& state, const velko::LineList& source) {
    const std::size_t bytes = TextSize(source);
    for (auto _ : state) {
        state.PauseTiming();
        velko::LineList lines = source;
        state.ResumeTiming();
        velko::ConvertMarkDown(lines, "index.source", "velko_md");
        benchmark::DoNotOptimize(lines.data());
        state.PauseTiming();
        lines = velko::LineList();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetComplexityN(int64_t(bytes));
}

void BM_Document(benchmark::State& state) {
    RunConversion(state, Document(state.range(0)));
}
BENCHMARK(BM_Document)
    ->Arg(5)
    ->Arg(25)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// 1: n unclosed "<." spans on one line.
velko::LineList UnclosedSpans(std::size_t n) {
    std::string line;
    for (std::size_t i = 0; i < n; ++i) line += "<.a:b|c ";
    return velko::LineList{line, "x.> y"};
}
// 2: a list item n levels deep, then text lines continuing it.
velko::LineList DeepList(std::size_t n) {
    return velko::LineList{std::string(n, '-') + "item", std::string(n, '.') + "next", "",
                           std::string(n, ';') + "a::b::c"};
}
// 3: one line of n bytes with spans, colons and bars in it.
velko::LineList LongLine(std::size_t n) {
    std::string line;
    const std::string piece = "word <.k:v|w.> more: text | and .> <. ";
    while (line.size() < n) line += piece;
    return velko::LineList{line};
}
// 4: a table of n columns, many marker lines after its row.
velko::LineList WideTable(std::size_t n) {
    velko::LineList lines{"+---"};
    std::string row = "|";
    for (std::size_t i = 0; i < n; ++i) row += i % 3 == 0 ? "|" : "c|";
    lines.push_back(row);
    for (std::size_t i = 0; i < n; ++i) lines.push_back("+---");
    return lines;
}
// 5: a page of nothing but guillemets, one long line and many short ones.
velko::LineList Guillemets(std::size_t n) {
    std::string guillemet = "\xC2\xAB";
    std::string line;
    for (std::size_t i = 0; i < n; ++i) line += guillemet;
    velko::LineList lines{line};
    for (std::size_t i = 0; i < n / 8; ++i) lines.push_back(std::string(guillemet) + guillemet);
    return lines;
}

template <velko::LineList (*Make)(std::size_t)>
void BM_Pathological(benchmark::State& state) {
    RunConversion(state, Make(std::size_t(state.range(0))));
}
BENCHMARK_TEMPLATE(BM_Pathological, UnclosedSpans)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_Pathological, DeepList)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_Pathological, LongLine)
    ->Arg(25 << 20)
    ->Arg(50 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_Pathological, WideTable)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_Pathological, Guillemets)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
