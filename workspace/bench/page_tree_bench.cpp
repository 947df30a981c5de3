// Figures for the page tree at sizes far beyond real sites: parsing and writing project.velko,
// a full tree-order walk, and a 10,000-deep chain.
#include <benchmark/benchmark.h>

#include <string>

#include "page_tree.h"

namespace {

// `nodes` nodes in a regular shape: top-level pages with three levels of children.
std::string WideProjectText(int nodes) {
    std::string text;
    for (int i = 0; i < nodes; ++i) {
        text.append(std::size_t(i % 4), '\t');
        text += "page" + std::to_string(i) + ".source\r\n";
    }
    return text;
}

std::string DeepProjectText(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += std::string(std::size_t(i), '\t') + "n.source\n";
    return text;
}

void BM_ParseWide(benchmark::State& state) {
    const std::string text = WideProjectText(int(state.range(0)));
    for (auto _ : state) {
        velko::PageTree tree;
        benchmark::DoNotOptimize(tree.Parse(text));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ParseWide)->Arg(1000)->Arg(100000);

void BM_WriteWide(benchmark::State& state) {
    velko::PageTree tree;
    tree.Parse(WideProjectText(int(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(tree.Write());
}
BENCHMARK(BM_WriteWide)->Arg(1000)->Arg(100000);

void BM_TreeOrderWalk(benchmark::State& state) {
    velko::PageTree tree;
    tree.Parse(WideProjectText(int(state.range(0))));
    for (auto _ : state) {
        int levels = 0;
        for (velko::NodeId n = tree.First(); n != velko::kNoNode; n = tree.Next(n))
            levels += tree.Level(n);
        benchmark::DoNotOptimize(levels);
    }
}
BENCHMARK(BM_TreeOrderWalk)->Arg(100000);

void BM_ParseAndWriteDeep(benchmark::State& state) {
    const std::string text = DeepProjectText(int(state.range(0)));
    for (auto _ : state) {
        velko::PageTree tree;
        tree.Parse(text);
        benchmark::DoNotOptimize(tree.Write("\n"));
    }
}
BENCHMARK(BM_ParseAndWriteDeep)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
