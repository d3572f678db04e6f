// The Object menu's path operations on heavy input: Booleans over long curves and many
// operands, Offset Path of a complex outline and Outline Stroke of a long freehand stroke. Each
// runs once per user action, but the user waits for it.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cmath>
#include <vector>

#include "model/document.h"
#include "tools/path_ops.h"
#include "tools/tools.h"

namespace {

using document::Document;
using document::VectorPath;
using geom::Point;

VectorPath smooth_path(const std::vector<Point>& pts, bool closed) {
    VectorPath p = VectorPath::rect({0, 0}, {0, 0}, document::FillStyle::solid(color::Hsva::from_srgb(200, 0, 0)),
                                    color::Hsva::from_srgb(0, 0, 0), 4);
    p.anchors = tools::smooth_anchors(pts, closed);
    p.closed = closed;
    return p;
}

// A closed wavy ring of n smooth segments around (cx, cy).
VectorPath wavy(int n, double cx, double cy) {
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        const double r = 200 + 15 * std::sin(40 * t);
        pts.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return smooth_path(pts, true);
}

// A five-pointed star as ten corner anchors.
VectorPath star(double cx, double cy, double r) {
    std::vector<Point> pts;
    for (int i = 0; i < 10; ++i) {
        const double t = M_PI * i / 5, rr = i % 2 ? r * 0.4 : r;
        pts.push_back({cx + rr * std::sin(t), cy - rr * std::cos(t)});
    }
    VectorPath p = smooth_path(pts, true);
    for (auto& a : p.anchors) a.handle_in = a.handle_out = std::nullopt;
    return p;
}

Document page_with(std::vector<VectorPath> paths) {
    Document d;
    for (VectorPath& p : paths) d.selection.push_back(d.push_object(std::move(p)));
    d.primary = d.selection.back();
    return d;
}

template <class Op>
void run_on_copies(benchmark::State& st, const Document& page, Op op) {
    for (auto _ : st) {
        st.PauseTiming();
        Document d = page;
        st.ResumeTiming();
        op(d);
        benchmark::DoNotOptimize(d.objects.data());
    }
}

void BM_UniteLongCurves(benchmark::State& st) {
    const int n = int(st.range(0));
    const Document page = page_with({wavy(n, 300, 300), wavy(n, 360, 330)});
    run_on_copies(st, page, [](Document& d) { tools::unite_paths(d); });
    st.SetItemsProcessed(st.iterations() * 2 * n);
}

void BM_ExcludeStars(benchmark::State& st) {
    std::vector<VectorPath> stars;
    for (int i = 0; i < st.range(0); ++i) {
        const double t = 2 * M_PI * i / double(st.range(0));
        stars.push_back(star(300 + 60 * std::cos(t), 300 + 60 * std::sin(t), 120));
    }
    const Document page = page_with(std::move(stars));
    run_on_copies(st, page, [](Document& d) { tools::boolean_paths(d, tools::kExclude); });
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_OffsetComplexPath(benchmark::State& st) {
    const Document page = page_with({wavy(2000, 300, 300)});
    const double d = double(st.range(0));
    run_on_copies(st, page, [d](Document& doc) { tools::offset_path(doc, d); });
}

void BM_OutlineBrushStroke(benchmark::State& st) {
    // A freehand-like open stroke: a slow spiral with a wobble, one anchor every few points.
    std::vector<Point> pts;
    for (int i = 0; i < st.range(0); ++i) {
        const double t = i * 0.01;
        pts.push_back({400 + (50 + 3 * t) * std::cos(t) + 2 * std::sin(7 * t), 400 + (50 + 3 * t) * std::sin(t)});
    }
    VectorPath p = smooth_path(pts, false);
    p.fill.reset();
    const Document page = page_with({p});
    run_on_copies(st, page, [](Document& d) { tools::outline_stroke(d); });
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

}  // namespace

BENCHMARK(BM_UniteLongCurves)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExcludeStars)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetComplexPath)->Arg(5)->Arg(-5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineBrushStroke)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

PAGERA_BENCHMARK_MAIN();
