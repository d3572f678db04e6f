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
    bench_text::Words words;
    std::size_t glyphs = 0;
    bench_memory::session_growth(state, kDocuments, [&](int) { glyphs += open_and_close(paths, words); });
    benchmark::DoNotOptimize(glyphs);
}
BENCHMARK(BM_SessionOfEmbeddedFonts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
