// Plain-text export of one story: a long text of short lines broken by line separators (as pasted
// verse or addresses are), which must cost time in proportion to the text.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include "exchange/plaintext.h"

namespace {

void BM_PlainTextLineSeparators(benchmark::State& state) {
    std::string line;
    for (std::int64_t i = 0; i < state.range(0); ++i) line += "a short line\u2028";
    richtext::RichText rt = richtext::RichText::plain(line, 0, 12, color::Hsva{});
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = plaintext::to_text(rt);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(line.size()));
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PlainTextLineSeparators)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
