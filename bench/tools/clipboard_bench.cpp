// The object clipboard and the transform record on large selections: paste, Duplicate and
// Transform Again of thousands of objects must stay linear (seqs and ids come from counters, not
// searches), and outlining a long text is one layout pass.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <memory>

#include "font_builder.h"
#include "model/document.h"
#include "text/text.h"
#include "tools/edit.h"
#include "tools/tools.h"

namespace {

using document::Document;
using document::Object;

// n squares, every fifth a paragraph frame (pasted frames get new ids), all selected.
Document selected_grid(int n) {
    Document d;
    for (int i = 0; i < n; ++i) {
        const double x = (i % 100) * 12.0, y = (i / 100) * 12.0;
        if (i % 5 == 0) {
            document::ParagraphText f;
            f.frame.kind = document::FrameKind::Box{10};
            f.xform = geom::Affine::translate(x, y);
            f.content = richtext::RichText::plain("frame", 0, 12, {});
            d.push_object(std::move(f));
        } else {
            d.push_object(document::VectorPath::rect({x, y}, {x + 10, y + 10}, document::FillStyle::solid({}),
                                                     std::nullopt, 1));
        }
        d.selection.push_back(d.objects.size() - 1);
    }
    d.primary = 0;
    return d;
}

// Each iteration pastes the copies and then drops them again, so that every paste lands on the
// same page; the drop is timed too (it is linear as well).
void BM_Paste(benchmark::State& st) {
    Document d = selected_grid(int(st.range(0)));
    const std::size_t n = d.objects.size();
    const std::vector<Object> clip = edit::copy(d);
    for (auto _ : st) {
        edit::paste(d, clip);
        benchmark::DoNotOptimize(d.objects.data());
        d.objects.resize(n, Object{});
    }
    st.SetComplexityN(st.range(0));
}

void BM_Duplicate(benchmark::State& st) {
    Document d = selected_grid(int(st.range(0)));
    const std::size_t n = d.objects.size();
    const std::vector<std::size_t> selection = d.selection;
    for (auto _ : st) {
        tools::smart_duplicate(d);
        benchmark::DoNotOptimize(d.objects.data());
        d.objects.resize(n, Object{});
        d.selection = selection;
        d.last_xform.reset();
        d.dup_selection.reset();
    }
    st.SetComplexityN(st.range(0));
}

// A repeat of a move on the whole selection: no copy, the objects moved in place.
void BM_TransformAgain(benchmark::State& st) {
    Document d = selected_grid(int(st.range(0)));
    d.last_xform = document::LastXform{geom::Affine::translate(0.5, 0.25), false};
    for (auto _ : st) {
        tools::transform_again(d);
        benchmark::DoNotOptimize(d.objects.data());
    }
    st.SetComplexityN(st.range(0));
}

void BM_OutlineText(benchmark::State& st) {
    fontfix::FontRecipe font;
    font.upem = 1000;
    font.glyphs = fontfix::basic_glyphs();
    const std::vector<text::FontData> emb{text::FontData::from_bytes(fontfix::build_font(font), 0)};
    const text::FontLibrary fonts;
    std::string s;
    while (s.size() < std::size_t(st.range(0))) s += "AVB A";
    s.resize(std::size_t(st.range(0)));
    document::TextObject t;
    t.content = richtext::RichText::plain(s, 0, 12, {});
    t.content.paragraphs[0].runs[0].embedded = 0;
    for (auto _ : st) {
        auto out = edit::outline_text(t, fonts, emb);
        benchmark::DoNotOptimize(out);
    }
    st.SetComplexityN(st.range(0));
}

}  // namespace

BENCHMARK(BM_Paste)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Duplicate)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TransformAgain)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_OutlineText)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

PAGERA_BENCHMARK_MAIN();
