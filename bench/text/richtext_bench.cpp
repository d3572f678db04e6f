// Position arithmetic on a long body text (about 500 pages) and the colour
// conversions that run for every painted object.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <string>

#include "base/color.h"
#include "text/richtext.h"
#include "base/utf8.h"

namespace {

// ~10 000 paragraphs of ~160 characters, a few non-ASCII ones in each.
richtext::RichText long_body() {
    // Built once, on the first call, and kept for the whole process; each caller gets its own
    // copy, made before its timed loop starts.
    static const richtext::RichText rt = [] {
        richtext::RichText t;
        // One sentence is 58 characters in 62 bytes, so byte offsets and character positions drift
        // apart along the text.
        const std::string sentence = "The quick brown fox jumps over the lazy dog \xE2\x80\x94 caf\xC3\xA9 na\xC3\xAFve. ";
        for (int i = 0; i < 10000; ++i) {
            richtext::Paragraph p;
            richtext::TextRun a, b;
            a.text = sentence + sentence;
            b.text = sentence + "\xF0\x9F\x98\x80";
            b.bold = true;
            p.runs = {a, b};
            t.paragraphs.push_back(std::move(p));
        }
        return t;
    }();
    return rt;
}

void BM_TextLen(benchmark::State& state) {
    const auto rt = long_body();
    for (auto _ : state) benchmark::DoNotOptimize(richtext::text_len(rt));
}
BENCHMARK(BM_TextLen);

void BM_LocateNearEnd(benchmark::State& state) {
    const auto rt = long_body();
    // Counting back 100 passes the second run (59 characters) and lands in the first run of the
    // last paragraph.
    const std::size_t pos = richtext::text_len(rt) - 100;
    for (auto _ : state) benchmark::DoNotOptimize(richtext::locate(rt, pos));
}
BENCHMARK(BM_LocateNearEnd);

void BM_PositionIndexBuild(benchmark::State& state) {
    const auto rt = long_body();
    // The index is a temporary, so each timed iteration includes freeing it as well as building
    // it.
    for (auto _ : state) benchmark::DoNotOptimize(richtext::PositionIndex(rt));
}
BENCHMARK(BM_PositionIndexBuild);

void BM_PositionIndexLocate(benchmark::State& state) {
    const auto rt = long_body();
    // Built outside the loop, so that only the lookup is timed.
    const richtext::PositionIndex idx(rt);
    const std::size_t pos = idx.text_len() - 100;
    for (auto _ : state) benchmark::DoNotOptimize(idx.locate(pos));
}
BENCHMARK(BM_PositionIndexLocate);

void BM_Utf8LenAscii(benchmark::State& state) {
    const std::string s(1 << 16, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(utf8::len(s));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.size()));
}
BENCHMARK(BM_Utf8LenAscii);

void BM_ColorRoundTrip(benchmark::State& state) {
    std::uint8_t c = 0;
    for (auto _ : state) {
        // Wraps from 255 to 0, so the input changes every iteration; the cast keeps c * 7 modulo
        // 256, e.g. 40 gives 280, stored as 24.
        ++c;
        benchmark::DoNotOptimize(color::Hsva::from_srgb(c, static_cast<std::uint8_t>(c * 7), 200).to_srgba_unmultiplied());
    }
}
BENCHMARK(BM_ColorRoundTrip);

}  // namespace

PAGERA_BENCHMARK_MAIN()
