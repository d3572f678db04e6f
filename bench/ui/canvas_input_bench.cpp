// The canvas input over large pages.
//
// BM_HoveredIdleFrame: the Selection tool's frame with the pointer resting over a page of 10 000
// rectangles, 5 000 of them selected, nothing changing (the canvas step alone, as the pass calls
// it); allocations per frame counted.
// BM_HoveredIdlePass: the same page through a whole headless pass, the pointer over the canvas.
// BM_DeleteSelection: Delete with 5 000 of 10 000 objects selected.
// BM_GuidesPass: a whole pass over a page with 200 guides; Arg: zoom in thousandths.
// BM_TypedInBody/BM_InsertedInBody: 20 characters typed in one frame into a body frame holding
// 500 pages of text, through the canvas's text input and straight through the paragraph editor.
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_body.h"
#include "bench_main.h"
#include "bench_text.h"

#include "app.h"
#include "editing/para_edit.h"
#include "ui/canvas_fixtures.h"
#include "ui/canvas_rig.h"
#include "ui/headless_ui.h"
#include "ui/shell/input.h"

namespace {

using ui_test::CanvasRig;

// 100 × 100 rectangles 6 points apart; every other one selected.
void fill(document::Document& page) {
    page.objects.clear();
    page.selection.clear();
    for (int i = 0; i < 10'000; ++i) {
        const double x = 10 + 6 * (i % 100), y = 10 + 6 * (i / 100);
        page.push_object(canvas_fixtures::box(x, y, x + 4, y + 4));
        if (i % 2 == 0) page.selection.push_back(std::size_t(i));
    }
    page.primary = page.selection.back();
}

void BM_HoveredIdleFrame(benchmark::State& state) {
    CanvasRig rig;
    fill(rig.page);
    const ui::CanvasResponse r = rig.hover({301, 301});
    rig.frame(r);
    const std::uint64_t before = bench_allocations::count.load();
    for (auto _ : state) rig.frame(r);
    state.counters["allocs/frame"] =
        double(bench_allocations::count.load() - before) / double(state.iterations());
}
BENCHMARK(BM_HoveredIdleFrame)->Unit(benchmark::kMicrosecond);

struct Window {
    ui_test::HeadlessUi gui;
    app::App app;
    Window() : app(text::FontLibrary(bench_text::library().faces()), ui::Shell{}) {
        app.shell.show_start = false;
        app.pages.clear();
        app.pages.emplace_back(document::Document{});
        app.current = 0;
    }
    void pointer(float x, float y) {
        ImGui::SetCurrentContext(gui.ctx());
        ImGui::GetIO().MousePos = {x, y};
    }
};

void BM_HoveredIdlePass(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Window w;
    fill(w.app.page().doc);
    w.pointer(600, 400);
    for (int i = 0; i < 3; ++i) w.gui.pass(w.app);
    const std::uint64_t before = bench_allocations::count.load();
    for (auto _ : state) w.gui.pass(w.app);
    state.counters["allocs/pass"] =
        double(bench_allocations::count.load() - before) / double(state.iterations());
}
BENCHMARK(BM_HoveredIdlePass)->Unit(benchmark::kMillisecond);

void BM_DeleteSelection(benchmark::State& state) {
    CanvasRig rig;
    fill(rig.page);
    const document::Document full = rig.page;
    const ui::FrameEvents del{ui_test::key(ui::kKeyDelete)};
    for (auto _ : state) {
        state.PauseTiming();
        rig.page = full;
        rig.baseline();
        state.ResumeTiming();
        rig.keys(del);
        benchmark::DoNotOptimize(rig.page.objects.size());
    }
    state.counters["left"] = double(rig.page.objects.size());
}
BENCHMARK(BM_DeleteSelection)->Unit(benchmark::kMillisecond);

void BM_GuidesPass(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Window w;
    document::Document& page = w.app.page().doc;
    for (int i = 0; i < 200; ++i) page.guides.push_back({i % 2 == 0, 3.0 * i});
    w.app.view.zoom = double(state.range(0)) / 1000;
    w.pointer(600, 400);
    for (int i = 0; i < 3; ++i) w.gui.pass(w.app);
    w.app.view.zoom = double(state.range(0)) / 1000;  // a fit on the first pass may have changed it
    for (int i = 0; i < 2; ++i) w.gui.pass(w.app);
    const std::uint64_t before = bench_allocations::count.load();
    for (auto _ : state) w.gui.pass(w.app);
    state.counters["allocs/pass"] =
        double(bench_allocations::count.load() - before) / double(state.iterations());
    state.counters["zoom"] = w.app.view.zoom;
}
BENCHMARK(BM_GuidesPass)->Arg(50)->Arg(1000)->Arg(64000)->Unit(benchmark::kMillisecond);

// A body frame holding 500 pages of text, edited at the start of its middle paragraph.
document::Document long_body() {
    body::PageList pages = bench_body::one_frame(bench_body::story_of(500 * bench_body::kParagraphsPerPage));
    document::Document page = pages.doc_mut(0);
    const richtext::PositionIndex index(page.objects[0].get_if<document::ParagraphText>()->content);
    page.edit_para = 0;
    page.caret = page.anchor = index.para_start(index.paragraph_count() / 2);
    return page;
}

ui::FrameEvents twenty_characters() {
    ui::FrameEvents events;
    for (int i = 0; i < 20; ++i) events.push_back(ui::FrameEvent::typed("x"));
    return events;
}

void BM_TypedInBody(benchmark::State& state) {
    CanvasRig rig;
    const document::Document original = long_body();
    const ui::FrameEvents events = twenty_characters();
    for (auto _ : state) {
        state.PauseTiming();
        rig.page = original;
        rig.baseline();
        state.ResumeTiming();
        rig.keys(events);
        benchmark::DoNotOptimize(rig.page.caret);
    }
}
BENCHMARK(BM_TypedInBody)->Unit(benchmark::kMicrosecond);

void BM_InsertedInBody(benchmark::State& state) {
    const document::Document original = long_body();
    for (auto _ : state) {
        state.PauseTiming();
        document::Document page = original;
        state.ResumeTiming();
        for (int i = 0; i < 20; ++i) para_edit::insert(page, "x");
        benchmark::DoNotOptimize(page.caret);
        state.PauseTiming();
        { document::Document gone = std::move(page); }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertedInBody)->Unit(benchmark::kMicrosecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
