// A full-text frame over a 500-page body (Letter, 36-point margins, DejaVu Sans and Liberation
// Serif), as the frame loop runs it in a 1280 × 800 window: the column's blocks, the edit path,
// the column drawn into the scene, the caret followed; the column is asked for twice more, as
// the user interface asks for it in the same frame (wheel, clicks, status bar).
//
// BM_FullTextFirstFrame: the first frame after the view is switched on (nothing kept yet).
// BM_FullTextSteadyFrame: a frame in which nothing changed.
// BM_FullTextFrameAfterChar / ...AfterEnter: the frame after a character or an Enter typed into
// the body in the middle of the document and settled over the whole body (the settling itself
// is not timed); an Enter pushes lines on through every later page.
#include <benchmark/benchmark.h>

#include "bench_body.h"
#include "bench_main.h"
#include "bench_text.h"

#include <algorithm>
#include <vector>

#include "base/vg.h"
#include "editing/para_edit.h"
#include "flow/document_frame.h"
#include "flow/story.h"
#include "model/document.h"
#include "render/immersive.h"
#include "render/scene_build.h"
#include "tools/body.h"

namespace {

using document::Document;
using document::ParagraphText;

using bench_body::letter;
using bench_text::fonts_missing;
using bench_text::library;

constexpr double kW = 1280, kH = 800;

// The body with the middle page current and its body frame edited.
struct Column {
    body::PageList pages = bench_body::paginated(500);
    std::size_t frame = 0;
    std::size_t at = 0;
    immersive::LayoutCache cache;
    vg::Scene scene;
    std::size_t laid_out = 0;  // frames laid out by the frame's first call

    Column() {
        const std::size_t p = pages.len() / 2;
        pages.set_current(p);
        frame = *body::body_frame_index(pages.doc(p));
        Document& d = pages.doc_mut(p);
        d.full_text = true;
        d.full_text_inset = 60;
        d.edit_para = frame;
        d.edit_path = {frame};
        at = std::min<std::size_t>(story::flat_len(d.objects[frame].get_if<ParagraphText>()->content) / 2, 400);
        d.caret = d.anchor = at;
    }

    std::vector<const Document*> views() const {
        std::vector<const Document*> out;
        for (std::size_t i = 0; i < pages.len(); ++i) out.push_back(&pages.doc(i));
        return out;
    }

    // One frame of the view.
    std::size_t frame_once() {
        const std::size_t current = pages.current();
        Document& page = pages.doc_mut(current);
        const std::vector<const Document*> v = views();
        const double width = immersive::page_column_width(page, letter(), current);
        const double s = immersive::column_scale(kW, width);
        const std::vector<immersive::Placed> blocks = immersive::placements(v, library(), width, s, cache);
        laid_out = cache.laid_out_last();
        const immersive::Current editing{current, immersive::editing_path(page)};
        scene.reset();
        scene_build::immersive_stack(scene, v, blocks, editing, page.full_text_scroll, page.full_text_inset + 28, kW,
                                     kH, s, 1.0, page.caret, std::min(page.caret, page.anchor),
                                     std::max(page.caret, page.anchor), immersive::theme_of(page.full_text_theme),
                                     library());
        immersive::follow_caret(page, blocks, editing, kW, kH, s);
        // The user interface asks again in the same frame.
        for (int k = 0; k < 2; ++k) {
            const auto again = immersive::placements(v, library(), width, s, cache);
            benchmark::DoNotOptimize(immersive::status(page));
            benchmark::DoNotOptimize(again.data());
        }
        return blocks.size();
    }
};

void counters(benchmark::State& state, const Column& c, std::size_t blocks) {
    state.counters["pages"] = double(c.pages.len());
    state.counters["blocks"] = double(blocks);
    state.counters["laid_out"] = double(c.laid_out);
}

void BM_FullTextFirstFrame(benchmark::State& state) {
    if (fonts_missing(state)) return;
    Column c;
    std::size_t blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.cache = immersive::LayoutCache{};
        state.ResumeTiming();
        blocks = c.frame_once();
    }
    counters(state, c, blocks);
}
BENCHMARK(BM_FullTextFirstFrame)->Unit(benchmark::kMillisecond);

void BM_FullTextSteadyFrame(benchmark::State& state) {
    if (fonts_missing(state)) return;
    Column c;
    c.frame_once();
    std::size_t blocks = 0;
    for (auto _ : state) blocks = c.frame_once();
    counters(state, c, blocks);
}
BENCHMARK(BM_FullTextSteadyFrame)->Unit(benchmark::kMillisecond);

enum class Key { Char, Enter };

// Every other keystroke undoes the one before, so the body keeps its size.
void after_keystrokes(benchmark::State& state, Key key) {
    if (fonts_missing(state)) return;
    Column c;
    c.frame_once();
    bool undo = false;
    std::size_t blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Document& page = c.pages.doc_mut(c.pages.current());
        ParagraphText& t = *page.objects[c.frame].get_if<ParagraphText>();
        std::size_t caret = c.at;
        if (undo) {
            para_edit::remove_range(t.content, c.at, c.at + 1);
        } else if (key == Key::Char) {
            caret = para_edit::rt_insert(t.content, c.at, "x", nullptr);
        } else {
            para_edit::split_at(t.content, c.at);
            caret = c.at + 1;
        }
        undo = !undo;
        const thread::CaretLoc loc = body::settle_edit(c.pages, c.frame, caret, letter(), std::nullopt, library(), {});
        c.pages.set_current(loc.page);
        Document& now = c.pages.doc_mut(loc.page);
        now.caret = now.anchor = loc.pos;
        now.edit_para = loc.object;
        now.edit_path = {loc.object};
        c.frame = loc.object;
        document::relayout_doc_body(now, library(), {});
        state.ResumeTiming();
        blocks = c.frame_once();
    }
    counters(state, c, blocks);
}

void BM_FullTextFrameAfterChar(benchmark::State& s) { after_keystrokes(s, Key::Char); }
void BM_FullTextFrameAfterEnter(benchmark::State& s) { after_keystrokes(s, Key::Enter); }
BENCHMARK(BM_FullTextFrameAfterChar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullTextFrameAfterEnter)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
