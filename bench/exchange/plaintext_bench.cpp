// Plain-text export of one story: a long text of short lines broken by line separators (as pasted
// verse or addresses are), which must cost time in proportion to the text. Importing a text file
// of 10 MB: its lines become paragraphs and flow over as many Letter pages as they fill.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_text.h"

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

// Paragraphs of a few lines each, some lines empty, as prose files are.
void BM_ImportText(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    const auto target = std::size_t(state.range(0)) << 20;
    bench_text::Words words;
    std::string text;
    while (text.size() < target) text += words.next(40 + int(text.size() % 7) * 10) + "\n\n";
    std::size_t pages = 0;
    for (auto _ : state) {
        const plaintext::Imported im = plaintext::import(text, bench_text::library());
        pages = im.pages.size();
        benchmark::DoNotOptimize(im.pages.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_ImportText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

PAGERA_BENCHMARK_MAIN()
