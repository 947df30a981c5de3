// The fast substitution against the reference method on a 50 KB page: with 2,000 variables of
// which 20 occur (a real site's global list), and with 10 variables that all occur.

#include <benchmark/benchmark.h>

#include <string>

#include "variables.h"

namespace {

struct Fixture {
    velko::NameValueList variables;
    velko::LineList page;
};

Fixture MakeFixture(int variableCount, int occurring) {
    Fixture fixture;
    for (int i = 0; i < variableCount; ++i)
        fixture.variables.push_back("*var" + std::to_string(i) + "*=value number " +
                                    std::to_string(i));
    // About 50 KB: lines of ordinary text; every 50th line mentions one of the occurring names.
    std::size_t size = 0;
    for (int line = 0; size < 50 * 1024; ++line) {
        std::string text = "<p>Some ordinary page text, line " + std::to_string(line) +
                           ", with <em>markup</em> in it.</p>";
        if (line % 50 == 0) {
            const int variable = (line / 50) % occurring * (variableCount / occurring);
            text += " *var" + std::to_string(variable) + "*";
        }
        size += text.size() + 1;
        fixture.page.push_back(std::move(text));
    }
    return fixture;
}

// The files read are collected as Generate collects them for every page (none are read here).
template <void (*Method)(const velko::VariableView&, velko::LineList&, const velko::ReplaceContext&,
                         velko::FilesRead*)>
void BM_Replace(benchmark::State& state) {
    const Fixture fixture =
        MakeFixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const velko::ReplaceContext context;
    velko::FilesRead filesRead;
    for (auto _ : state) {
        velko::LineList lines = fixture.page;
        Method(fixture.variables, lines, context, &filesRead);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.page.Text().size()));
}

// The fast method with the reference's signature (no record of the variables used).
void FastMethod(const velko::VariableView& variables, velko::LineList& lines,
                const velko::ReplaceContext& context, velko::FilesRead* filesRead) {
    velko::ReplaceVariables(variables, lines, context, filesRead);
}

}  // namespace

BENCHMARK(BM_Replace<FastMethod>)
    ->Name("Fast")
    ->Args({2000, 20})
    ->Args({10, 10})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Replace<velko::ReplaceVariablesReference>)
    ->Name("Reference")
    ->Args({2000, 20})
    ->Args({10, 10})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
