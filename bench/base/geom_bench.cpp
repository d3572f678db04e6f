// The geometry layer on a long curved path: bounds, flattening and stroke expansion, the work
// behind hit testing, shadows and outlines of every drawn path.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cmath>

#include "base/geom.h"

namespace {

// Times four operations of the geometry layer on one generated path, stroke expansion with two
// styles. Each benchmark builds its wave before the timed loop, so only the geometry call is
// measured, and passes the result to DoNotOptimize so that the compiler cannot drop the call.
// Items are curve segments, which makes the rates at 1000 and 10000 segments comparable.
geom::BezPath wave(int n) {
    geom::BezPath p;
    p.move_to({0, 0});
    for (int i = 1; i <= n; ++i) {
        const double x = i * 12.0, y = 40.0 * std::sin(i * 0.3);
        // The control points sit at thirds of the 12-unit step, so x advances evenly while y is
        // pulled 20 to either side: segment 1 ends at x = 12 with controls at 4 and 8.
        p.curve_to({x - 8, y - 20}, {x - 4, y + 20}, {x, y});
    }
    return p;
}

void BM_BoundingBox(benchmark::State& st) {
    const auto p = wave(int(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(geom::bounding_box(p));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_Flatten(benchmark::State& st) {
    const auto p = wave(int(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(geom::flatten(p, 0.25));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_SignedArea(benchmark::State& st) {
    const auto p = wave(int(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(geom::signed_area(p));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_StrokeRound(benchmark::State& st) {
    const auto p = wave(int(st.range(0)));
    // Only the 4 is given; the rest of the style keeps its defaults.
    for (auto _ : st) benchmark::DoNotOptimize(geom::stroke_outline(p, {4}, 0.25));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_StrokeMiter(benchmark::State& st) {
    const auto p = wave(int(st.range(0)));
    const geom::StrokeStyle s{4, geom::LineJoin::Miter, geom::LineCap::Butt, 4};
    for (auto _ : st) benchmark::DoNotOptimize(geom::stroke_outline(p, s, 0.25));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

BENCHMARK(BM_BoundingBox)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flatten)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SignedArea)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeRound)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeMiter)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
