// The drawing tools on busy pages: a drag step of a large selection, marquees, a click, and the
// end of a long freehand stroke. Each runs every frame or on every click, so none may grow faster
// than the page.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cmath>

#include "model/document.h"
#include "tools/interact.h"
#include "tools/tool_states.h"
#include "tools/tools.h"

namespace {

using document::Document;
using document::VectorPath;

// n small stroked and filled squares on a grid, 100 to a row.
Document grid(int n) {
    Document d;
    d.objects.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = (i % 100) * 12.0, y = (i / 100) * 12.0;
        d.objects.emplace_back(VectorPath::rect({x, y}, {x + 10, y + 10},
                                                document::FillStyle::solid(color::Hsva::from_srgb(200, 0, 0)),
                                                color::Hsva::from_srgb(0, 0, 0), 1));
    }
    return d;
}

view::Viewport viewport() {
    view::Viewport vp;
    vp.offset = {0, 0};
    vp.zoom = 1;
    return vp;
}

void BM_MoveStep(benchmark::State& st) {
    Document d = grid(int(st.range(0)));
    for (std::size_t i = 0; i < d.objects.size(); ++i) d.selection.push_back(i);
    d.primary = 0;
    const view::Viewport vp = viewport();
    tools::SelectDrag drag = interact::begin_select_drag(d, vp, false, false, 5, 5);
    double dx = 0;
    for (auto _ : st) {
        dx = dx > 50 ? 0 : dx + 1;
        interact::apply_select_drag(d, drag, vp, std::nullopt, 5 + dx, 5 + dx / 2);
        benchmark::DoNotOptimize(d.objects.data());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_Marquee(benchmark::State& st) {
    Document d = grid(int(st.range(0)));
    for (auto _ : st) {
        tools::marquee_select(d, false, -1, -1, 2000, 2000);  // everything, the selection emptied first
        benchmark::DoNotOptimize(d.selection.data());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_DirectMarqueeStep(benchmark::State& st) {
    Document d = grid(int(st.range(0)));
    const view::Viewport vp = viewport();
    // Over empty space below the grid: every anchor of every path is looked at.
    tools::DirectDrag drag{tools::DirectDrag::Marquee{{0, 5000}, {0, 5000}}};
    double y = 5000;
    for (auto _ : st) {
        y = y > 5100 ? 5000 : y + 1;
        interact::apply_direct_drag(d, drag, vp, 1300, y);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_Click(benchmark::State& st) {
    Document d = grid(int(st.range(0)));
    // Between the squares near the bottom of the stack: every object is tested, none is hit.
    for (auto _ : st) benchmark::DoNotOptimize(tools::object_at(d, 11, 11, 0.25));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_BrushFinish(benchmark::State& st) {
    const int n = int(st.range(0));
    Document page;
    tools::BrushState captured;
    captured.start(page, 0, 0);
    for (int i = 1; i < n; ++i) {
        const double t = i * 0.05;
        captured.extend(i * 3.0, 80 * std::sin(t) + 10 * std::sin(7 * t), 1);
    }
    for (auto _ : st) {
        st.PauseTiming();
        tools::BrushState brush = captured;
        Document d;
        st.ResumeTiming();
        brush.finish(d);
        benchmark::DoNotOptimize(d.objects.data());
    }
    st.SetItemsProcessed(st.iterations() * n);
}

}  // namespace

BENCHMARK(BM_MoveStep)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Marquee)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectMarqueeStep)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Click)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrushFinish)->Arg(20000)->Unit(benchmark::kMillisecond);

PAGERA_BENCHMARK_MAIN();
