// The undo checkpoint runs every frame on the current page: on an unchanged page it must walk
// everything to find no difference. Measured on a busy page (hundreds of objects and a long
// body text), against the records' own operator== as the reference, plus the cost of a
// recorded step (one page copy) and of an undo.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <memory>
#include <string>

#include "model/document.h"
#include "model/history.h"

namespace {

using document::Document;
using document::Object;

richtext::RichText body_text(int paragraphs) {
    richtext::RichText rt;
    const std::string sentence =
        "The quick brown fox jumps over the lazy dog, caf\xC3\xA9 na\xC3\xAFve. ";
    for (int i = 0; i < paragraphs; ++i) {
        richtext::Paragraph p;
        p.style_name = i % 10 == 0 ? "Heading 1" : "Normal";
        richtext::TextRun a, b;
        a.text = sentence + sentence + sentence;
        b.text = sentence;
        b.italic = true;
        p.runs = {a, b};
        rt.paragraphs.push_back(std::move(p));
    }
    return rt;
}

// `objects` paths, a point text per 10 paths, a 6 × 4 table per 50, an image per 25, and one
// body frame of `paragraphs` paragraphs; layouts cached as after a reflow.
Document busy_page(int objects, int paragraphs) {
    Document d;
    const auto cache = std::make_shared<const text_layout::LaidOut>();
    const auto image_bytes = std::make_shared<const std::vector<std::uint8_t>>(1 << 20, 0x5a);
    for (int i = 0; i < objects; ++i) {
        const double x = i % 20 * 25.0, y = i / 20 * 25.0;
        document::VectorPath p = document::VectorPath::round_rect(
            {x, y}, {x + 20, y + 20}, 4,
            document::FillStyle::solid(color::Hsva::from_srgb(200, 10, 10)),
            color::Hsva::from_srgb(0, 0, 0), 1);
        d.push_object(std::move(p));
        if (i % 10 == 0) {
            document::TextObject t;
            t.content = richtext::RichText::plain("Label " + std::to_string(i), 0, 12,
                                                  richtext::default_text_color());
            t.layout = cache;
            d.push_object(std::move(t));
        }
        if (i % 25 == 0) {
            document::ImageObject img;
            img.data = image_bytes;
            img.ext = "png";
            d.push_object(std::move(img));
        }
        if (i % 50 == 0) {
            document::TableObject t;
            t.col_widths.assign(4, 60);
            t.row_heights.assign(6, 22);
            for (int r = 0; r < 6; ++r) {
                t.cells.emplace_back();
                for (int c = 0; c < 4; ++c) {
                    document::TableCell cell = t.fresh_cell();
                    cell.content.paragraphs[0].runs[0].text = "Cell " + std::to_string(r * 4 + c);
                    cell.layout = cache;
                    t.cells.back().push_back(std::move(cell));
                }
            }
            d.push_object(std::move(t));
        }
    }
    document::ParagraphText body;
    body.frame.kind.kind = document::FrameKind::Page{540};
    body.content = body_text(paragraphs);
    body.layout = cache;
    d.push_object(std::move(body));
    return d;
}

void args(benchmark::internal::Benchmark* b) {
    b->Args({100, 200})->Args({500, 2000})->Args({500, 10000})->Unit(benchmark::kMicrosecond);
}

// Reference: the records' own equality (which is NaN-intolerant and not what undo may use).
void BM_PlainOperatorEq(benchmark::State& state) {
    const Document page = busy_page(int(state.range(0)), int(state.range(1)));
    const Document copy = page;
    for (auto _ : state) {
        bool eq = page.objects == copy.objects;
        benchmark::DoNotOptimize(eq);
    }
}
BENCHMARK(BM_PlainOperatorEq)->Apply(args);

void BM_EditedEqUnchanged(benchmark::State& state) {
    const Document page = busy_page(int(state.range(0)), int(state.range(1)));
    const Document copy = page;
    for (auto _ : state) {
        bool eq = history::edited_eq(page, copy);
        benchmark::DoNotOptimize(eq);
    }
}
BENCHMARK(BM_EditedEqUnchanged)->Apply(args);

// The frame's checkpoint on an idle page.
void BM_CheckpointIdle(benchmark::State& state) {
    const Document page = busy_page(int(state.range(0)), int(state.range(1)));
    history::History h(page);
    for (auto _ : state) {
        bool recorded = h.checkpoint(page, false);
        benchmark::DoNotOptimize(recorded);
    }
}
BENCHMARK(BM_CheckpointIdle)->Apply(args);

// An edit at the very end of the body text: the worst case for finding a difference.
void BM_CheckpointRecordsStep(benchmark::State& state) {
    Document page = busy_page(int(state.range(0)), int(state.range(1)));
    history::History h(page);
    auto& last_run = page.objects.back()
                         .get_if<document::ParagraphText>()
                         ->content.paragraphs.back()
                         .runs.back();
    for (auto _ : state) {
        last_run.text.push_back('x');
        bool recorded = h.checkpoint(page, false);
        benchmark::DoNotOptimize(recorded);
    }
}
BENCHMARK(BM_CheckpointRecordsStep)->Apply(args);

void BM_UndoRedo(benchmark::State& state) {
    Document page = busy_page(int(state.range(0)), int(state.range(1)));
    history::History h(page);
    page.guides.push_back({true, 10});
    h.checkpoint(page, false);
    for (auto _ : state) {
        h.undo(page);
        h.redo(page);
    }
}
BENCHMARK(BM_UndoRedo)->Apply(args);

}  // namespace
PAGERA_BENCHMARK_MAIN()
