// Master objects behind the visible pages: every frame the canvas asks for the prepared master
// objects of six visible pages of a 500-page document. Cold prepares them from the master
// (copy, fields, layout) as every frame would without reuse; steady asks the cache again.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_text.h"

#include <string>
#include <vector>

#include "flow/page_fields.h"
#include "model/document.h"
#include "text/text.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;
using geom::Affine;

using bench_text::library;

ParagraphText box(std::string text, double width, const Affine& at) {
    ParagraphText f;
    f.frame.kind = document::FrameKind::Box{width};
    f.content = richtext::RichText::plain(std::move(text), 0, 9, richtext::default_text_color());
    f.xform = at;
    return f;
}

// A running head and foot, a rule, a logo group and a small table with the page number.
Document master() {
    Document m;
    m.push_object(Object(box("A Report on the Typesetting of Long Documents — chapter three", 540, Affine::translate(36, 20))));
    m.push_object(Object(box("Page {#} of {##}", 200, Affine::translate(376, 760))));
    m.push_object(Object(document::VectorPath::rect({36, 40}, {576, 40.5}, std::nullopt, std::nullopt, 0)));
    document::Group logo;
    logo.children.push_back(Object(document::VectorPath::ellipse({36, 750}, {60, 774}, std::nullopt, std::nullopt, 1)));
    logo.children.push_back(Object(box("Pagera Press", 80, Affine::translate(64, 756))));
    m.push_object(Object(std::move(logo)));
    document::TableObject t;
    t.xform = Affine::translate(36, 700);
    t.col_widths.assign(3, 60);
    t.cells.assign(2, std::vector<document::TableCell>(3));
    for (auto& row : t.cells)
        for (auto& c : row) c.content = richtext::RichText::plain("p. {#}", 0, 8, richtext::default_text_color());
    t.repair();
    m.push_object(Object(std::move(t)));
    return m;
}

constexpr unsigned kPages = 500;
constexpr unsigned kFirstVisible = 240;

void BM_MasterObjectsCold(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    const Document m = master();
    for (auto _ : state)
        for (unsigned p = kFirstVisible; p < kFirstVisible + 6; ++p)
            benchmark::DoNotOptimize(document::resolve_master_objects(m, p + 1, kPages, library()));
}
BENCHMARK(BM_MasterObjectsCold)->Unit(benchmark::kMicrosecond);

void BM_MasterObjectsSteady(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    const Document m = master();
    document::MasterObjectCache cache;
    for (auto _ : state)
        for (unsigned p = kFirstVisible; p < kFirstVisible + 6; ++p)
            benchmark::DoNotOptimize(cache.get(m, p + 1, kPages, library()));
}
BENCHMARK(BM_MasterObjectsSteady)->Unit(benchmark::kMicrosecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
