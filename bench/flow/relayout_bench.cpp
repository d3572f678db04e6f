// The page relayout the frame loop runs every frame, and typing into a long frame text.
//
// A dense page: three body columns, 20 wrap objects (images, rectangles, ellipses) among them,
// a 10 × 10 table and 2 000 words, laid out cold (no layouts, no memos), unchanged, and after
// one typed character; a page of 200 point texts, unchanged. A long text: one frame of about
// 500 pages (over 25 000 lines at 50 per page), a keystroke in its middle: the edit and the page
// relayout after it. Text is set in DejaVu Sans and Liberation Serif.
// allocations_per_pass counts a page pass's calls of operator new (dense page, unchanged and
// typed).
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_main.h"
#include "bench_text.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "editing/para_edit.h"
#include "flow/document_frame.h"
#include "model/document.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;
using geom::Affine;

using bench_text::fonts_missing;
using bench_text::library;
using bench_text::Words;

// Paragraphs of `words` words each in three runs of different faces, sizes and weights.
richtext::RichText text_of(int paragraphs, int words, Words& w) {
    richtext::RichText rt;
    for (int p = 0; p < paragraphs; ++p) {
        richtext::Paragraph para;
        para.style.space_after = 6;
        para.style.align = p % 3 == 0 ? richtext::Align::Justify : richtext::Align::Left;
        para.style.auto_hyphenate = p % 2 == 0;
        for (int r = 0; r < 3; ++r) {
            richtext::TextRun run;
            run.font = std::uint64_t(r % 2);
            run.size = r == 1 ? 11 : 10;
            run.bold = r == 1;
            run.text = w.next(words / 3 + (r == 0 ? words % 3 : 0));
            para.runs.push_back(std::move(run));
        }
        rt.paragraphs.push_back(std::move(para));
    }
    return rt;
}

ParagraphText frame_of(document::FrameKind kind, richtext::RichText content, const Affine& at) {
    ParagraphText f;
    f.frame.kind = std::move(kind);
    f.content = std::move(content);
    f.xform = at;
    return f;
}

// Letter with 36-point margins: three columns of 168 points, 12 apart.
Document dense_page() {
    Document page;
    Words w;
    for (int c = 0; c < 3; ++c) {
        ParagraphText col = frame_of(document::FrameKind::Page{168}, text_of(20, 2000 / 60, w),
                                     Affine::translate(36 + 180.0 * c, 36));
        col.frame.height = 720;
        page.push_object(Object(std::move(col)));
    }
    for (int i = 0; i < 20; ++i) {
        const double x = 20 + 29.0 * i, y = 40 + 35.0 * i;
        if (i % 3 == 0) {
            document::ImageObject img;
            img.image.width = 60;
            img.image.height = 45;
            img.xform = Affine::translate(x, y);
            page.push_object(Object(std::move(img)));
        } else {
            const geom::Point a{x, y}, b{x + 50, y + 30};
            page.push_object(Object(i % 3 == 1 ? document::VectorPath::rect(a, b, std::nullopt, std::nullopt, 2)
                                               : document::VectorPath::ellipse(a, b, std::nullopt, std::nullopt, 2)));
        }
    }
    document::TableObject table;
    table.xform = Affine::translate(36, 560);
    table.col_widths.assign(10, 54);
    table.cells.assign(10, std::vector<document::TableCell>(10));
    for (auto& row : table.cells)
        for (auto& cell : row) cell.content = richtext::RichText::plain(w.next(2), 0, 8, richtext::default_text_color());
    table.repair();
    page.push_object(Object(std::move(table)));
    return page;
}

void forget_layouts(std::vector<Object>& objects) {
    for (Object& o : objects) {
        if (auto* f = o.get_if<ParagraphText>()) {
            f->layout.reset();
            f->layout_memo.reset();
        } else if (auto* t = o.get_if<document::TableObject>()) {
            for (auto& row : t->cells)
                for (auto& c : row) {
                    c.layout.reset();
                    c.layout_memo.reset();
                }
        }
    }
}

std::size_t lines_of(const Document& page) {
    std::size_t n = 0;
    for (const Object& o : page.objects)
        if (const auto* f = o.get_if<ParagraphText>(); f && f->layout) n += f->layout->lines.size();
    return n;
}

void BM_DensePageCold(benchmark::State& state) {
    if (fonts_missing(state)) return;
    const Document page = dense_page();
    for (auto _ : state) {
        state.PauseTiming();
        Document p = page;
        forget_layouts(p.objects);
        state.ResumeTiming();
        document::relayout_doc_body(p, library(), {});
        benchmark::DoNotOptimize(p.objects);
        state.PauseTiming();
        state.counters["lines"] = double(lines_of(p));
        { const Document gone = std::move(p); }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DensePageCold)->Unit(benchmark::kMillisecond);

void BM_DensePageUnchanged(benchmark::State& state) {
    if (fonts_missing(state)) return;
    Document page = dense_page();
    document::relayout_doc_body(page, library(), {});
    const std::uint64_t before = bench_allocations::count.load(std::memory_order_relaxed);
    for (auto _ : state) document::relayout_doc_body(page, library(), {});
    state.counters["allocations_per_pass"] =
        double(bench_allocations::count.load(std::memory_order_relaxed) - before) / double(state.iterations());
    state.counters["lines"] = double(lines_of(page));
}
BENCHMARK(BM_DensePageUnchanged)->Unit(benchmark::kMicrosecond);

// A poster page of 200 point texts (a label each, a few words), laid out once and then
// unchanged: what every frame pays for them.
void BM_PointTextsUnchanged(benchmark::State& state) {
    if (fonts_missing(state)) return;
    Document page;
    Words w;
    for (int i = 0; i < 200; ++i) {
        document::TextObject t;
        t.content = richtext::RichText::plain(w.next(4), std::uint64_t(i % 2), 14, richtext::default_text_color());
        t.xform = Affine::translate(20 + 3.0 * i, 20 + 3.5 * i);
        page.push_object(Object(std::move(t)));
    }
    document::relayout_doc_body(page, library(), {});
    for (auto _ : state) document::relayout_doc_body(page, library(), {});
}
BENCHMARK(BM_PointTextsUnchanged)->Unit(benchmark::kMicrosecond);

// One character typed into the middle column, then the page laid out; every other keystroke
// takes it out again, so the text stays the same size.
void BM_DensePageTyped(benchmark::State& state) {
    if (fonts_missing(state)) return;
    Document page = dense_page();
    document::relayout_doc_body(page, library(), {});
    page.edit_para = 1;
    const std::size_t at = richtext::para_start(page.objects[1].get_if<ParagraphText>()->content, 10) + 20;
    bool typed = false;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        page.caret = page.anchor = typed ? at + 1 : at;
        if (typed) para_edit::backspace(page);
        else para_edit::insert(page, "x");
        typed = !typed;
        const std::uint64_t before = bench_allocations::count.load(std::memory_order_relaxed);
        document::relayout_doc_body(page, library(), {});
        allocations += bench_allocations::count.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations_per_pass"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_DensePageTyped)->Unit(benchmark::kMicrosecond);

// ---- A long frame text --------------------------------------------------------------------

Document long_page() {
    Document page;
    Words w;
    page.push_object(Object(frame_of(document::FrameKind::Box{300}, text_of(2000, 90, w), Affine::translate(36, 36))));
    return page;
}

// The whole text laid out, as every keystroke did before paragraphs were kept.
void BM_LongTextCold(benchmark::State& state) {
    if (fonts_missing(state)) return;
    Document page = long_page();
    for (auto _ : state) {
        forget_layouts(page.objects);
        document::relayout_doc_body(page, library(), {});
    }
    state.counters["pages"] = double(lines_of(page)) / 50;
}
BENCHMARK(BM_LongTextCold)->Unit(benchmark::kMillisecond);

// A keystroke in the middle of the text: the edit, then the page relayout of the next frame.
// The edit and the relayout are also timed apart.
void BM_LongTextKeystroke(benchmark::State& state) {
    if (fonts_missing(state)) return;
    using clock = std::chrono::steady_clock;
    Document page = long_page();
    document::relayout_doc_body(page, library(), {});
    page.edit_para = 0;
    const richtext::RichText& rt = page.objects[0].get_if<ParagraphText>()->content;
    const std::size_t at = richtext::para_start(rt, rt.paragraphs.size() / 2) + 200;
    bool typed = false;
    double edit = 0, relayout = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        page.caret = page.anchor = typed ? at + 1 : at;
        if (typed) para_edit::backspace(page);
        else para_edit::insert(page, "x");
        typed = !typed;
        const auto t1 = clock::now();
        document::relayout_doc_body(page, library(), {});
        const auto t2 = clock::now();
        edit += std::chrono::duration<double, std::micro>(t1 - t0).count();
        relayout += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["edit_us"] = edit / n;
    state.counters["relayout_us"] = relayout / n;
    state.counters["pages"] = double(lines_of(page)) / 50;
}
BENCHMARK(BM_LongTextKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
