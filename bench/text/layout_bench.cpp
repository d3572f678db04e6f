// The line breaker on a long text: 1 000 paragraphs of mixed styles at a
// column width, with and without hyphenation and wrap obstacles, and the
// re-layout of one edited paragraph. "Fixed" runs use fixed glyph metrics, so
// they measure breaking and assembly alone; the others shape with DejaVu Sans
// and Liberation Serif. Freeing a layout is timed apart.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/geom.h"
#include "text/text.h"
#include "text/text_detail.h"
#include "text/richtext.h"
#include "text/text_layout.h"
#include "text/text_layout_detail.h"
#include "base/utf8.h"

namespace {

class FixedShaper : public text_layout::detail::Shaper {
public:
    std::optional<std::size_t> face(const richtext::TextRun& run) override { return std::size_t(run.font); }
    text_layout::detail::ShapedText shape(std::size_t face, std::string_view text, double size) override {
        text_layout::detail::ShapedText s;
        shape_into(face, text, size, s);
        return s;
    }
    void shape_into(std::size_t, std::string_view text, double size, text_layout::detail::ShapedText& s) override {
        s.glyphs.clear();
        double x = 0;
        for (char32_t c : utf8::chars(text)) {
            s.glyphs.push_back({std::uint32_t(c), float(x), 0.0f});
            x += (c == ' ' ? 0.25 : 0.5) * size;
        }
        s.advance = float(x);
        s.ascent = float(0.8 * size);
        s.descent = float(0.2 * size);
        s.cap_height = float(0.7 * size);
    }
    std::optional<double> glyph_top(std::size_t, std::uint32_t, double size) override { return 0.7 * size; }
};

// Times `lay` laying out rt. Freeing a layout is not laying text out: it
// happens untimed here and is timed on its own (BM_DropLayout).
template <class Lay>
void time_layouts(benchmark::State& state, const richtext::RichText& rt, Lay&& lay) {
    std::size_t lines = 0;
    for (auto _ : state) {
        auto lo = lay();
        lines = lo.lines.size();
        benchmark::DoNotOptimize(lo);
        state.PauseTiming();
        { const text_layout::LaidOut gone = std::move(lo); }
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines);
    state.counters["chars/s"] = benchmark::Counter(double(richtext::text_len(rt)) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

const char* const kWords[] = {
    "the", "typesetting", "of", "long", "documents", "depends", "on", "careful", "hyphenation", "and",
    "a", "line", "breaker", "that", "handles", "paragraphs", "quickly", "while", "keeping", "every",
    "measurement", "exact", "when", "columns", "wrap", "around", "pictures", "illustrations", "tables",
    "independently", "nevertheless", "characters", "positions", "remain", "valid"};

// 1 000 paragraphs of about 90 words in three runs of different sizes and weights.
richtext::RichText long_text(bool hyphenate) {
    richtext::RichText rt;
    unsigned seed = 12345;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int p = 0; p < 1000; ++p) {
        richtext::Paragraph para;
        para.style.auto_hyphenate = hyphenate;
        para.style.space_after = 6;
        para.style.align = p % 3 == 0 ? richtext::Align::Justify : richtext::Align::Left;
        for (int r = 0; r < 3; ++r) {
            richtext::TextRun run;
            run.size = r == 1 ? 12 : 11;
            run.bold = r == 1;
            run.italic = r == 2;
            for (int w = 0; w < 30; ++w) {
                run.text += kWords[next() % std::size(kWords)];
                run.text += ' ';
            }
            para.runs.push_back(std::move(run));
        }
        rt.paragraphs.push_back(std::move(para));
    }
    return rt;
}

// Pictures down the right half of the column every 400 points.
std::vector<text_layout::WrapObstacle> obstacles() {
    std::vector<text_layout::WrapObstacle> out;
    for (int i = 0; i < 200; ++i) {
        geom::BezPath p;
        const double y = 400.0 * i;
        p.move_to({180, y});
        p.line_to({320, y});
        p.line_to({320, y + 150});
        p.line_to({180, y + 150});
        p.close_path();
        out.push_back(*text_layout::WrapObstacle::from_bez(p, {6, 6, 6, 6}));
    }
    return out;
}

void BM_FixedLayout(benchmark::State& state) {
    const bool hyphenate = state.range(0) != 0;
    const bool wrap = state.range(1) != 0;
    const richtext::RichText rt = long_text(hyphenate);
    const auto obs = wrap ? obstacles() : std::vector<text_layout::WrapObstacle>{};
    FixedShaper shaper;
    time_layouts(state, rt, [&] { return text_layout::detail::layout_with(rt, shaper, obs, 300, 0, false); });
}
BENCHMARK(BM_FixedLayout)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"hyph", "wrap"})->Unit(benchmark::kMillisecond);

void BM_FixedRelayoutOneParagraph(benchmark::State& state) {
    // The paragraph before and after a keystroke, laid out in turn.
    richtext::RichText one, typed;
    one.paragraphs.push_back(long_text(state.range(0) != 0).paragraphs[500]);
    typed = one;
    typed.paragraphs[0].runs[1].text = "x" + typed.paragraphs[0].runs[1].text;
    FixedShaper shaper;
    for (auto _ : state) {
        std::swap(one, typed);
        benchmark::DoNotOptimize(text_layout::detail::layout_with(one, shaper, {}, 300, 0, false));
    }
}
BENCHMARK(BM_FixedRelayoutOneParagraph)->Arg(0)->Arg(1)->ArgName("hyph")->Unit(benchmark::kMicrosecond);

// DejaVu Sans and Liberation Serif as faces 0 and 1 (runs use font 0, 1, 2 → 2 is missing).
const text::FontLibrary& library() {
    static const text::FontLibrary lib = [] {
        std::vector<text::FontFace> faces;
        faces.push_back({"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0});
        faces.push_back({"LiberationSerif-Regular", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 0});
        return text::FontLibrary(std::move(faces));
    }();
    return lib;
}

richtext::RichText with_fonts(richtext::RichText rt) {
    for (auto& p : rt.paragraphs)
        for (std::size_t r = 0; r < p.runs.size(); ++r) p.runs[r].font = r % 2;
    return rt;
}

void BM_Layout(benchmark::State& state) {
    const bool hyphenate = state.range(0) != 0;
    const bool wrap = state.range(1) != 0;
    const richtext::RichText rt = with_fonts(long_text(hyphenate));
    const auto obs = wrap ? obstacles() : std::vector<text_layout::WrapObstacle>{};
    time_layouts(state, rt, [&] { return text_layout::layout_excl(rt, library(), {}, obs, 300, 0, false); });
}
BENCHMARK(BM_Layout)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"hyph", "wrap"})->Unit(benchmark::kMillisecond);

// Freeing the layout of the whole text, as when it is replaced after an edit.
void BM_DropLayout(benchmark::State& state) {
    const richtext::RichText rt = with_fonts(long_text(false));
    for (auto _ : state) {
        state.PauseTiming();
        auto lo = text_layout::layout(rt, library(), {}, 300);
        state.ResumeTiming();
        { const text_layout::LaidOut gone = std::move(lo); }
    }
}
BENCHMARK(BM_DropLayout)->Unit(benchmark::kMillisecond);

// Shaping alone, every run of the same text once: the part of BM_Layout that
// is not breaking; through the glyph tables, or asking the font reader for
// every character as shaping did before them (direct), with kerning off or on.
void BM_ShapeOnly(benchmark::State& state) {
    const bool direct = state.range(0) != 0;
    const bool kerning = state.range(1) != 0;
    const richtext::RichText rt = with_fonts(long_text(false));
    const auto f0 = library().font_data(0), f1 = library().font_data(1);
    if (!f0 || !f1) {
        state.SkipWithError("fonts not installed");
        return;
    }
    const bool saved = text::KERNING;
    text::KERNING = kerning;
    text::ShapedRun shaped;
    for (auto _ : state)
        for (const auto& p : rt.paragraphs)
            for (const auto& r : p.runs) {
                const text::FontData& f = r.font == 0 ? *f0 : *f1;
                if (direct) text::detail::layout_direct(f, r.text, float(r.size), shaped);
                else text::layout_into(f, r.text, float(r.size), shaped);
                benchmark::DoNotOptimize(shaped);
            }
    text::KERNING = saved;
}
BENCHMARK(BM_ShapeOnly)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"direct", "kern"})->Unit(benchmark::kMillisecond);

// The worst case of the glyph tables: more faces taken in turn than a thread
// keeps tables for (and than the process keeps open), so that every run
// opens its face and fills a table first; runs of `chars` characters.
void BM_ShapeManyFaces(benchmark::State& state) {
    const bool direct = state.range(0) != 0;
    const auto chars = std::size_t(state.range(1));
    const auto f0 = library().font_data(0);
    if (!f0) {
        state.SkipWithError("fonts not installed");
        return;
    }
    std::vector<text::FontData> faces;  // one face under 80 handles, each its own to the caches
    for (int i = 0; i < 80; ++i) faces.push_back(text::FontData::from_bytes(f0->bytes, 0));
    const richtext::RichText rt = long_text(false);
    std::vector<std::string> runs;
    for (const auto& p : rt.paragraphs)
        for (const auto& r : p.runs)
            if (runs.size() < 400) runs.push_back(std::string(utf8::split(r.text, chars).first));
    text::ShapedRun shaped;
    for (auto _ : state)
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const text::FontData& f = faces[i % faces.size()];
            if (direct) text::detail::layout_direct(f, runs[i], 11.0f, shaped);
            else text::layout_into(f, runs[i], 11.0f, shaped);
            benchmark::DoNotOptimize(shaped);
        }
    state.counters["runs/s"] = benchmark::Counter(double(runs.size()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeManyFaces)
    ->ArgsProduct({{0, 1}, {10, 200}})
    ->ArgNames({"direct", "chars"})
    ->Unit(benchmark::kMicrosecond);

// The floor shaping is measured against: the same glyphs and advances read
// from a plain array by character, with no fallbacks, kerning or face lookup.
class PlainGlyphs {
public:
    // None when a run has a character beyond Latin-1 or a kerned pair, which the array cannot give.
    static std::optional<PlainGlyphs> of(const richtext::RichText& rt, const text::FontData& f0,
                                         const text::FontData& f1) {
        PlainGlyphs p;
        for (const auto& para : rt.paragraphs)
            for (const auto& r : para.runs) {
                const text::FontData& f = r.font == 0 ? f0 : f1;
                Table& t = p.table(r.font, float(r.size));
                if (t.empty())
                    for (char32_t c = 0; c < 256; ++c) {
                        const text::ShapedRun one = text::layout(f, utf8::encode(c), float(r.size));
                        t.push_back({one.glyphs.at(0).id, one.advance});
                    }
                text::ShapedRun want, got;
                text::layout_into(f, r.text, float(r.size), want);
                p.lookup(r, got.glyphs);
                if (got.glyphs != want.glyphs) return std::nullopt;
            }
        return p;
    }

    // The advance of the run; its glyphs in `out`.
    float lookup(const richtext::TextRun& r, std::vector<text::Glyph>& out) {
        const Table& t = table(r.font, float(r.size));
        out.clear();
        float pen = 0.0f;
        for (const char32_t c : utf8::chars(r.text)) {
            if (c >= t.size()) return -1.0f;
            const Entry e = t[c];
            out.push_back({e.glyph, pen, 0.0f});
            pen += e.advance;
        }
        return pen;
    }

    struct Entry {
        std::uint32_t glyph;
        float advance;
    };
    using Table = std::vector<Entry>;

    // The glyphs and advances of a run's face and size, by character (Latin-1).
    const Table& table_of(const richtext::TextRun& r) { return table(r.font, float(r.size)); }

private:
    Table& table(std::uint64_t font, float size) {
        for (auto& [f, s, t] : tables_)
            if (f == font && s == size) return t;
        return std::get<2>(tables_.emplace_back(font, size, Table{}));
    }
    std::vector<std::tuple<std::uint64_t, float, Table>> tables_;
};

// The faces of the long text and its plain array; none, with the benchmark
// skipped, when they cannot be had.
struct ShapingSetup {
    text::FontData f0, f1;
    PlainGlyphs plain;

    static std::optional<ShapingSetup> of(benchmark::State& state, const richtext::RichText& rt) {
        const auto f0 = library().font_data(0), f1 = library().font_data(1);
        if (!f0 || !f1) {
            state.SkipWithError("fonts not installed");
            return std::nullopt;
        }
        auto plain = PlainGlyphs::of(rt, *f0, *f1);
        if (!plain) {
            state.SkipWithError("the text is not one the plain array can shape");
            return std::nullopt;
        }
        return ShapingSetup{*f0, *f1, std::move(*plain)};
    }
};

// Every run of rt shaped through the glyph tables, into one buffer, as the layout shapes.
void shape_runs(const richtext::RichText& rt, const text::FontData& f0, const text::FontData& f1,
                text::ShapedRun& shaped) {
    for (const auto& p : rt.paragraphs)
        for (const auto& r : p.runs) {
            text::layout_into(r.font == 0 ? f0 : f1, r.text, float(r.size), shaped);
            benchmark::DoNotOptimize(shaped);
        }
}

void BM_PlainLookup(benchmark::State& state) {
    const richtext::RichText rt = with_fonts(long_text(false));
    auto setup = ShapingSetup::of(state, rt);
    if (!setup) return;
    std::vector<text::Glyph> glyphs;
    for (auto _ : state)
        for (const auto& p : rt.paragraphs)
            for (const auto& r : p.runs) {
                benchmark::DoNotOptimize(setup->plain.lookup(r, glyphs));
                benchmark::DoNotOptimize(glyphs);
            }
}
BENCHMARK(BM_PlainLookup)->Unit(benchmark::kMillisecond);

// The layout of BM_Layout next to the shaping of its runs, taken in turn in
// each iteration so that a busy machine slows all alike: "breaking" is the
// layout's time less its shaping, "shaping share" the part shaping takes.
// The same runs are also shaped as before the glyph tables ("direct") and
// read from a plain array ("plain", the floor of shaping).
void BM_LayoutShare(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    const bool hyphenate = state.range(0) != 0;
    const bool wrap = state.range(1) != 0;
    const richtext::RichText rt = with_fonts(long_text(hyphenate));
    const auto obs = wrap ? obstacles() : std::vector<text_layout::WrapObstacle>{};
    auto setup = ShapingSetup::of(state, rt);
    if (!setup) return;
    const text::FontData &f0 = setup->f0, &f1 = setup->f1;
    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double shaping = 0, layout = 0, direct = 0, lookup = 0;
    text::ShapedRun shaped;  // one buffer for every run, as the layout shapes
    for (auto _ : state) {
        const auto t0 = clock::now();
        shape_runs(rt, f0, f1, shaped);
        const auto t1 = clock::now();
        auto lo = text_layout::layout_excl(rt, library(), {}, obs, 300, 0, false);
        const auto t2 = clock::now();
        benchmark::DoNotOptimize(lo);
        { const text_layout::LaidOut gone = std::move(lo); }
        const auto t3 = clock::now();
        for (const auto& p : rt.paragraphs)
            for (const auto& r : p.runs) {
                text::detail::layout_direct(r.font == 0 ? f0 : f1, r.text, float(r.size), shaped);
                benchmark::DoNotOptimize(shaped);
            }
        const auto t4 = clock::now();
        for (const auto& p : rt.paragraphs)
            for (const auto& r : p.runs) {
                benchmark::DoNotOptimize(setup->plain.lookup(r, shaped.glyphs));
                benchmark::DoNotOptimize(shaped);
            }
        const auto t5 = clock::now();
        shaping += ms(t1 - t0);
        layout += ms(t2 - t1);
        direct += ms(t4 - t3);
        lookup += ms(t5 - t4);
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double n = double(state.iterations());
    state.counters["shaping_ms"] = shaping / n;
    state.counters["breaking_ms"] = (layout - shaping) / n;
    state.counters["shaping_share"] = shaping / layout;
    state.counters["direct_ms"] = direct / n;
    state.counters["plain_ms"] = lookup / n;
    state.counters["layout_per_shaping"] = layout / shaping;
    state.counters["shaping_per_plain"] = shaping / lookup;
}
BENCHMARK(BM_LayoutShare)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"hyph", "wrap"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RelayoutOneParagraph(benchmark::State& state) {
    richtext::RichText one, typed;
    one.paragraphs.push_back(with_fonts(long_text(state.range(0) != 0)).paragraphs[500]);
    typed = one;
    typed.paragraphs[0].runs[1].text = "x" + typed.paragraphs[0].runs[1].text;
    for (auto _ : state) {
        std::swap(one, typed);
        benchmark::DoNotOptimize(text_layout::layout(one, library(), {}, 300));
    }
}
BENCHMARK(BM_RelayoutOneParagraph)->Arg(0)->Arg(1)->ArgName("hyph")->Unit(benchmark::kMicrosecond);

// The least a layout of this text has to do beyond shaping, in one pass and
// with nothing a real line breaker adds (no break classes beyond the space,
// hyphenation, justification, line heights or wrap): read each character's
// glyph and advance, end lines greedily at the width, and write what readers
// need for every character, its glyph (id, x) and its caret stop (offset, x),
// into buffers that keep their memory. Any layout does at least this, so
// floor_per_shaping bounds how far layout_per_shaping of BM_LayoutShare can
// fall; both are timed against the same shaping, taken in turn.
class FloorLayout {
public:
    struct At {
        std::uint32_t id_or_offset;
        float x;
    };
    struct Line {
        std::uint32_t first, end;
        float width;
    };

    void clear() {
        glyphs_.clear();
        stops_.clear();
        lines_.clear();
    }

    void lay(PlainGlyphs& plain, const richtext::Paragraph& p, float width) {
        constexpr std::size_t none = ~std::size_t{0};
        std::size_t first = glyphs_.size(), brk = none;
        float x = 0, brk_x = 0;
        std::uint32_t offset = 0;
        for (const auto& r : p.runs) {
            const PlainGlyphs::Table& t = plain.table_of(r);
            for (const char32_t c : utf8::chars(r.text)) {
                const PlainGlyphs::Entry e = t[c];
                if (c != ' ' && brk != none && x + e.advance > width) {
                    lines_.push_back({std::uint32_t(first), std::uint32_t(brk), brk_x});
                    for (std::size_t i = brk; i < glyphs_.size(); ++i) {
                        glyphs_[i].x -= brk_x;
                        stops_[i].x -= brk_x;
                    }
                    x -= brk_x;
                    first = brk;
                    brk = none;
                }
                glyphs_.push_back({e.glyph, x});
                stops_.push_back({offset, x});
                x += e.advance;
                offset += c < 0x80 ? 1 : 2;
                if (c == ' ') {
                    brk = glyphs_.size();
                    brk_x = x;
                }
            }
        }
        lines_.push_back({std::uint32_t(first), std::uint32_t(glyphs_.size()), x});
    }

    std::size_t lines() const { return lines_.size(); }
    const void* data() const { return glyphs_.data(); }

private:
    std::vector<At> glyphs_, stops_;
    std::vector<Line> lines_;
};

void BM_LayoutFloor(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    const richtext::RichText rt = with_fonts(long_text(false));
    auto setup = ShapingSetup::of(state, rt);
    if (!setup) return;
    const text::FontData &f0 = setup->f0, &f1 = setup->f1;
    double shaping = 0, floor = 0;
    text::ShapedRun shaped;
    FloorLayout lay;
    for (auto _ : state) {
        const auto t0 = clock::now();
        shape_runs(rt, f0, f1, shaped);
        const auto t1 = clock::now();
        lay.clear();
        for (const auto& p : rt.paragraphs) lay.lay(setup->plain, p, 300);
        benchmark::DoNotOptimize(lay.data());
        const auto t2 = clock::now();
        shaping += std::chrono::duration<double, std::milli>(t1 - t0).count();
        floor += std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double n = double(state.iterations());
    state.counters["shaping_ms"] = shaping / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["floor_per_shaping"] = floor / shaping;
    state.counters["lines"] = double(lay.lines());
}
BENCHMARK(BM_LayoutFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
