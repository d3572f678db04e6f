// Whole frames of the application (`app::App::render`) on a generated 350-page book, read
// through the phases PAGERA_PROFILE makes the frame record: pre_ui, ui_draw(canvas+panels),
// tessellate, history.checkpoint, reflow+relayout, scene_build, render and
// gpu_submit+present, each reported as a counter in milliseconds per frame.
//
// The window is a stand-in without a display: the canvas is drawn into the tile cache exactly as
// the window draws it, only the upload to the GPU and the toolkit's own drawing are left out. The
// interface pass sets the canvas work area as the real one does and nothing else.
//
// BM_FrameIdle: the caret blinks in the body text of page 175, nothing else happens.
// BM_FrameScroll: the view scrolls 37 px a frame through the stack (a steady wheel scroll).
// BM_FrameTyping: a paragraph typed into the body frame of page 175, one character a frame.
// BM_FrameIdleColumns: page 175 of a two-column body with a drawing the columns wrap around,
// looked at with the Selection tool: nothing is edited, nothing changes.
// Arg: pages of the book (35 and 350, to show what grows with the page count).
// allocations_per_frame counts the frame's calls of operator new. With PAGERA_BENCH_ALLOC_TRACE
// set, each of them after the warm-up prints its call stack (see bench_allocations.h).
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_body.h"
#include "bench_app.h"
#include "bench_main.h"
#include "bench_text.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "app.h"
#include "editing/para_edit.h"
#include "flow/story.h"
#include "render/tiles.h"
#include "tools/body.h"
#include "ui/fake_window.h"

namespace {

using app_test::FakePresenter;
using app_test::FakeToolkit;

constexpr double kFrame = 1.0 / 60;

// The editor, not the start screen; no per-user files are read.
ui::Shell editor_shell() {
    ui::Shell s;
    s.show_start = false;
    return s;
}

body::PageList two_columns(int page_count) {
    body::PageList pages = bench_body::one_frame(bench_body::story_of(page_count * bench_body::kParagraphsPerPage),
                                                 page::PageTemplate{page::PageTemplate::TwoColumn{}});
    body::paginate(pages, bench_body::letter(), std::nullopt, bench_text::library(), {});
    return pages;
}

struct Book {
    app::App app;
    FakePresenter* presenter = nullptr;
    FakeToolkit* toolkit = nullptr;
    tiles::TileCache tiles;
    std::size_t frame_index = 0;  // the edited body frame's object index
    std::map<std::string, double> phase_ms;
    std::size_t frames = 0, tiles_drawn = 0;
    std::uint64_t allocations = 0;
    bool trace = false;  // after the warm-up, under PAGERA_BENCH_ALLOC_TRACE

    // `columns`: a two-column body with a drawing on the current page, nothing edited.
    explicit Book(int page_count, bool columns = false)
        : app(text::FontLibrary(bench_text::library().faces()), editor_shell()) {
        setenv("PAGERA_PROFILE", "1", 1);
        bench_app::take_pages(app, columns ? two_columns(page_count) : bench_body::paginated(page_count));
        app.current = app.previous = app.pages.size() / 2;
        document::Document& doc = app.page().doc;
        frame_index = *body::body_frame_index(doc);
        if (columns) {
            doc.push_object(document::VectorPath::rect({250, 300}, {360, 420}, document::FillStyle{}, std::nullopt, 0));
            app.tool = tools::Tool::Select;
        } else {
            doc.edit_para = frame_index;
            doc.edit_path = {frame_index};
            doc.caret = doc.anchor = 200;
            app.tool = tools::Tool::BodyText;
        }

        auto a = std::make_unique<app::Active>();
        auto p = std::make_unique<FakePresenter>();
        auto t = std::make_unique<FakeToolkit>();
        presenter = p.get();
        toolkit = t.get();
        presenter->tiles = &tiles;
        presenter->keep_lists = false;
        a->presenter = std::move(p);
        a->toolkit = std::move(t);
        app.active = std::move(a);
        canvas_pass({});
        // Lay out the visible pages and fill the tiles, through one whole blink of the caret: the
        // scene's kept command slots take the kinds of both looks once, at the first blinks.
        for (int i = 0; i < 3 + int(app::kBlinkPeriod / kFrame); ++i) frame();
        phase_ms.clear();
        frames = tiles_drawn = 0;
        allocations = 0;
        trace = std::getenv("PAGERA_BENCH_ALLOC_TRACE") != nullptr;
    }

    // The interface pass: the canvas below a menu bar, and what the test does on top.
    void canvas_pass(std::function<void(app::App&)> extra) {
        toolkit->on_pass = [extra](app::App& a) {
            const auto [w, h] = a.page().doc.page_dims(a.layout);
            a.view.set_work(0, 22, app::kWindowWidth, app::kWindowHeight - 22, w, h);
            if (extra) extra(a);
        };
    }

    void frame() {
        toolkit->time += kFrame;
        const std::uint64_t before = bench_allocations::count.load(std::memory_order_relaxed);
        bench_allocations::tracing = trace;
        app.render();
        bench_allocations::tracing = false;
        allocations += bench_allocations::count.load(std::memory_order_relaxed) - before;
        // The stand-in's logs of what the frame asked for are for tests: kept growing, they would
        // count as the frame's allocations.
        presenter->timed.clear();
        presenter->bases.clear();
        for (const auto& [name, d] : app.last_phases) phase_ms[name] += std::chrono::duration<double, std::milli>(d).count();
        tiles_drawn += tiles.stats().rendered;
        ++frames;
    }

    void report(benchmark::State& state) const {
        for (const auto& [name, ms] : phase_ms)
            state.counters[name + "_ms"] = benchmark::Counter(ms / double(std::max<std::size_t>(frames, 1)));
        state.counters["tiles_drawn_per_frame"] = double(tiles_drawn) / double(std::max<std::size_t>(frames, 1));
        state.counters["pages"] = double(app.pages.size());
        state.counters["allocations_per_frame"] = double(allocations) / double(std::max<std::size_t>(frames, 1));
    }
};

void BM_FrameIdle(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(int(state.range(0)));
    for (auto _ : state) b.frame();
    b.report(state);
}
BENCHMARK(BM_FrameIdle)->Arg(35)->Arg(175)->Arg(350)->Unit(benchmark::kMillisecond);

void BM_FrameIdleColumns(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(int(state.range(0)), true);
    for (auto _ : state) b.frame();
    b.report(state);
}
BENCHMARK(BM_FrameIdleColumns)->Arg(350)->Unit(benchmark::kMillisecond);

void BM_FrameScroll(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(int(state.range(0)));
    double step = -37;
    b.canvas_pass([&step](app::App& a) {
        a.view.offset.y += step;
        if (a.view.offset.y < -4000 || a.view.offset.y > 22) step = -step;
    });
    for (auto _ : state) b.frame();
    b.report(state);
}
BENCHMARK(BM_FrameScroll)->Arg(35)->Arg(350)->Unit(benchmark::kMillisecond);

void BM_FrameTyping(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(int(state.range(0)));
    const std::string paragraph =
        "Typing a paragraph into the body of a long book, one character a frame, as a person types it. ";
    std::size_t typed = 0;
    const std::size_t start = b.app.page().doc.caret;
    b.canvas_pass([&](app::App& a) {
        document::Document& d = a.page().doc;
        auto& content = d.objects[b.frame_index].get_if<document::ParagraphText>()->content;
        if (typed == paragraph.size()) {
            // Start the paragraph again where it began, so the page keeps its size.
            para_edit::remove_range(content, start, start + typed);
            d.caret = d.anchor = start;
            typed = 0;
        }
        d.caret = d.anchor = para_edit::rt_insert(content, d.caret, paragraph.substr(typed, 1), nullptr);
        ++typed;
    });
    for (auto _ : state) b.frame();
    b.report(state);
}
BENCHMARK(BM_FrameTyping)->Arg(35)->Arg(350)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
