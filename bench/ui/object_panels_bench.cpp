// The object and page panels on a large page: an idle frame with the control strip, the Stroke,
// Wrap, Borders and Layers windows, Swatches and Document Colors open (200 swatches, 200
// colours) over 10 000 objects of which 1 000 are selected and 500 ignored by the body text; a
// frame of a stroke-width drag over those 1 000 paths; and a frame with Layers scrolled halfway
// down the 10 000 rows. Counter allocations_per_frame: the program's and the toolkit's.
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_main.h"

#include <algorithm>

#include "ui/canvas_fixtures.h"
#include "ui/headless_ui.h"

namespace {

struct Rig {
    Rig() : app(text::FontLibrary{}, ui::Shell{}) {
        app.shell.show_start = false;
        app.shell.show_swatches = true;
        app.shell.show_doc_colors = true;
        document::Document& d = app.page().doc;
        for (int i = 0; i < 10'000; ++i) {
            const double x = 10 + (i % 100) * 5.5, y = 10 + (i / 100) * 7.5;
            d.push_object(canvas_fixtures::box(x, y, x + 4, y + 6));
        }
        for (std::size_t i = 0; i < 1'000; ++i) d.selection.push_back(i * 10);
        d.primary = 0;
        for (std::size_t i = 0; i < 500; ++i) d.body_no_wrap.push_back(d.objects[i * 20].seq());
        for (int i = 0; i < 200; ++i) {
            const auto c = std::uint8_t(i);
            app.shell.swatches.push_back(
                {"Fill " + std::to_string(i), document::FillStyle::solid(color::Hsva::from_srgb(c, 100, 200))});
            app.shell.doc_colors.push_back(0xFF0000FFu | (std::uint32_t(c) << 8));
        }
        ImGui::SetAllocatorFunctions(bench_allocations::toolkit_alloc, bench_allocations::toolkit_free);
    }
    // One pass, its allocations counted.
    void pass() {
        const std::uint64_t before = bench_allocations::with_toolkit();
        ui.pass(app);
        allocated += bench_allocations::with_toolkit() - before;
        ++frames;
    }
    // The counts start after the frames that settle the windows.
    void settle() {
        pass();
        pass();
        allocated = 0;
        frames = 0;
    }
    void report(benchmark::State& st) const {
        st.counters["allocations_per_frame"] = double(allocated) / double(std::max<std::size_t>(frames, 1));
    }
    ui_test::HeadlessUi ui;
    app::App app;
    std::uint64_t allocated = 0;
    std::size_t frames = 0;
};

void BM_ObjectPanelsIdleFrame(benchmark::State& st) {
    Rig rig;
    rig.settle();
    for (auto _ : st) rig.pass();
    rig.report(st);
}

// What a drag on the width field does each frame: the width set on every selected path, then the
// frame that shows it.
void BM_StrokeWidthDragFrame(benchmark::State& st) {
    Rig rig;
    rig.settle();
    double w = 1;
    for (auto _ : st) {
        w = w >= 20 ? 1 : w + 0.1;
        rig.app.page().doc.set_selection_stroke_width(w);
        rig.pass();
    }
    rig.report(st);
}

// Layers with the primary halfway down its 10 000 rows: a click there scrolls it into view, and
// the frames after draw the rows around it.
void BM_LayersHalfwayFrame(benchmark::State& st) {
    Rig rig;
    document::Document& d = rig.app.page().doc;
    d.selection = {5'000};
    d.primary = 5'000;
    rig.settle();
    for (auto _ : st) rig.pass();
    rig.report(st);
}

}  // namespace

BENCHMARK(BM_ObjectPanelsIdleFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeWidthDragFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayersHalfwayFrame)->Unit(benchmark::kMillisecond);

PAGERA_BENCHMARK_MAIN();
