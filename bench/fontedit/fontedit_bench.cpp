// The font editor's open and save: loading a font into the editable model (outlines, advances and
// the kerning between every pair of characters) and writing it back as a TrueType font, for
// DejaVu Sans and for a generated font of 20 000 characters with class kerning.
#include "source_paths.h"
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "font_builder.h"
#include "fontedit/font_edit.h"
#include "text/kern.h"

namespace {

std::shared_ptr<const std::vector<std::uint8_t>> dejavu() {
    static const auto bytes = []() -> std::shared_ptr<const std::vector<std::uint8_t>> {
        for (const std::filesystem::path p : {std::filesystem::path(PAGERA_CORPUS_DIR) / "fonts/DejaVuSans.ttf",
                                              std::filesystem::path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}) {
            std::ifstream in(p, std::ios::binary);
            if (!in) continue;
            return std::make_shared<const std::vector<std::uint8_t>>((std::istreambuf_iterator<char>(in)),
                                                                     std::istreambuf_iterator<char>());
        }
        return nullptr;
    }();
    return bytes;
}

// 20 000 characters from U+4E00 on, each a square. Class kerning: 400 left glyphs in 20 classes
// against 300 right glyphs in 15 classes (120 000 pairs once expanded), then 2 000 single pairs.
std::shared_ptr<const std::vector<std::uint8_t>> generated() {
    static const auto bytes = [] {
        using namespace fontfix;
        constexpr int kChars = 20000;
        FontRecipe s;
        s.glyphs.reserve(kChars + 1);
        for (int i = 0; i < kChars; ++i) s.glyphs.push_back({static_cast<char32_t>(0x4E00 + i), 500, false});
        std::vector<std::uint16_t> covered;
        std::map<std::uint16_t, std::uint16_t> cd1, cd2;
        for (std::uint16_t g = 1; g <= 400; ++g) covered.push_back(g), cd1[g] = static_cast<std::uint16_t>(1 + g % 20);
        for (std::uint16_t g = 1000; g < 1300; ++g) cd2[g] = static_cast<std::uint16_t>(1 + g % 15);
        std::vector<std::int16_t> matrix;
        for (int c1 = 0; c1 <= 20; ++c1)
            for (int c2 = 0; c2 <= 15; ++c2) matrix.push_back(c2 == 0 ? 0 : static_cast<std::int16_t>(-(c1 + c2)));
        std::vector<Pair> pairs;
        for (std::uint16_t i = 0; i < 2000; ++i)
            pairs.push_back({static_cast<std::uint16_t>(5000 + i), static_cast<std::uint16_t>(7000 + i), -12});
        s.extra = {{"GPOS", gpos({{2, {pairpos1(pairs), pairpos2(covered, cd1, cd2, 21, 16, matrix)}}},
                                 {{"kern", {0}}})}};
        return std::make_shared<const std::vector<std::uint8_t>>(build_font(s));
    }();
    return bytes;
}

std::shared_ptr<const std::vector<std::uint8_t>> source(int which) { return which == 0 ? dejavu() : generated(); }

void label(benchmark::State& state, const font_edit::EditableFont& f) {
    state.counters["characters"] = static_cast<double>(f.glyphs.size());
    state.counters["pairs"] = static_cast<double>(f.kerning.size());
    state.SetLabel(state.range(0) == 0 ? "DejaVu Sans" : "generated 20 000 characters");
}

// Each run gets a new font handle, so neither the face nor its kerning map comes from a cache.
void BM_FromFont(benchmark::State& state) {
    const auto bytes = source(static_cast<int>(state.range(0)));
    if (!bytes) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    std::optional<font_edit::EditableFont> f;
    for (auto _ : state) {
        f = font_edit::EditableFont::from_font(text::FontData::from_bytes(bytes, 0));
        benchmark::DoNotOptimize(f);
    }
    if (!f) {
        state.SkipWithError("the font did not load");
        return;
    }
    label(state, *f);
}
BENCHMARK(BM_FromFont)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Build(benchmark::State& state) {
    const auto bytes = source(static_cast<int>(state.range(0)));
    if (!bytes) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const auto f = font_edit::EditableFont::from_font(text::FontData::from_bytes(bytes, 0));
    if (!f) {
        state.SkipWithError("the font did not load");
        return;
    }
    std::size_t size = 0;
    for (auto _ : state) {
        auto out = f->build("Bench");
        size = out ? out->size() : 0;
        benchmark::DoNotOptimize(out);
    }
    label(state, *f);
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Build)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The kerning of the generated font read two ways: from the map's own pairs and classes, as
// `from_font` does, and, for reference, by asking the map about every ordered pair of characters.
void BM_GeneratedKerning(benchmark::State& state) {
    const auto bytes = generated();
    const auto map = kern::build(*bytes, 0);
    if (!map) {
        state.SkipWithError("no kerning");
        return;
    }
    std::vector<std::pair<char32_t, std::uint32_t>> mapped;
    for (std::uint32_t i = 0; i < 20000; ++i) mapped.emplace_back(0x4E00 + i, i + 1);
    std::size_t pairs = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            pairs = font_edit::kerning_between(*map, mapped).size();
        } else {
            font_edit::KerningMap out;
            for (const auto& [c1, g1] : mapped)
                for (const auto& [c2, g2] : mapped)
                    if (auto v = map->adjust(g1, g2); v && *v != 0) out.emplace(std::pair{c1, c2}, *v);
            pairs = out.size();
        }
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
    state.SetLabel(state.range(0) == 0 ? "the map's own pairs and classes" : "every ordered pair (reference)");
}
BENCHMARK(BM_GeneratedKerning)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

PAGERA_BENCHMARK_MAIN();
