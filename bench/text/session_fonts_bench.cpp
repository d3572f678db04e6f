// A long session's fonts: 200 documents opened and closed one after another in one process, each
// bringing its own embedded fonts (copies of DejaVu Sans and Liberation Serif read from disk, as a
// document's font files are: each a font the process has not seen) and laying text out in them
// with kerning. What the process keeps of a closed document's fonts shows in its resident memory,
// printed after the first 10 documents and after all 200; a session that forgets closed fonts
// ends within a few per cent of the first figure.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_memory.h"
#include "bench_text.h"

#include <fstream>
#include <iterator>
#include <string>

#include "model/document_fonts.h"
#include "text/text.h"

namespace {

constexpr int kDocuments = 200;
constexpr int kFontsPerDocument = 4;

document::FontBlob read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(f),
                                                            std::istreambuf_iterator<char>());
}

// One document: its fonts read, their handles made, a few paragraphs laid out in each, then
// everything of it let go.
std::size_t open_and_close(const std::vector<std::string>& paths, bench_text::Words& words) {
    std::vector<document::FontBlob> blobs;
    for (int i = 0; i < kFontsPerDocument; ++i) blobs.push_back(read_file(paths[std::size_t(i) % paths.size()]));
    const std::vector<text::FontData> fonts = document::embedded_font_handles(blobs);
    std::size_t glyphs = 0;
    text::KERNING = true;
    for (const text::FontData& font : fonts)
        for (int p = 0; p < 8; ++p) glyphs += text::layout(font, words.next(60), 12).glyphs.size();
    text::KERNING = false;
    return glyphs;
}

void BM_SessionOfEmbeddedFonts(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    const std::vector<std::string> paths = {bench_text::library().faces()[0].path.string(),
                                            bench_text::library().faces()[1].path.string()};
    double after_10 = 0, after_all = 0;
    std::size_t glyphs = 0;
    for (auto _ : state) {
        bench_text::Words words;
        for (int d = 0; d < kDocuments; ++d) {
            glyphs += open_and_close(paths, words);
            if (d + 1 == 10) after_10 = double(bench_memory::status_bytes("VmRSS:"));
        }
        after_all = double(bench_memory::status_bytes("VmRSS:"));
    }
    benchmark::DoNotOptimize(glyphs);
    state.counters["rss_after_10_MB"] = after_10 / 1e6;
    state.counters["rss_after_200_MB"] = after_all / 1e6;
    state.counters["growth_pct"] = after_10 > 0 ? 100.0 * (after_all - after_10) / after_10 : 0.0;
}
BENCHMARK(BM_SessionOfEmbeddedFonts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
