// Brush outlines and sprays of long paths: they are recomputed every frame for every visible
// brushed path. Ratios are printed against densifying the same path (the unavoidable part).
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model/brush.h"

namespace {

using document::Anchor;

// A freehand-like wave: every anchor carries both handles, so each segment densifies to 10 points.
std::vector<Anchor> wave(int n) {
    std::vector<Anchor> a;
    a.reserve(n);
    for (int i = 0; i < n; ++i) {
        // The two handles mirror each other about the anchor: for i = 0, p is (0, 0) and t is (4,
        // 12), so they lie at (-4, -12) and (4, 12).
        const geom::Point p{i * 12.0, 40.0 * std::sin(i * 0.3)};
        const geom::Point t{4.0, 12.0 * std::cos(i * 0.3)};
        a.push_back({p, p - t, p + t});
    }
    return a;
}

// Picks a built-in brush by its position, with no range check here. The benchmarks below hard-code
// 1, 5, 9 and 12, so reordering the list changes what they measure.
const brush::BrushDef& lib(int id) {
    return brush::builtins::lib()[id];
}

// The baseline of the ratio table. RatioReporter finds it by the text "BM_Densify", so renaming it
// empties the table.
void BM_Densify(benchmark::State& st) {
    const auto a = wave(int(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(brush::densify(a, false));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_OutlineTapered(benchmark::State& st) {
    const auto a = wave(int(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(brush::outline_with(a, false, 6, lib(1)));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_OutlineCalligraphy45(benchmark::State& st) {
    const auto a = wave(int(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(brush::outline_with(a, false, 6, lib(5)));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// The path is closed here while the baseline densifies it open, so this ratio also includes the
// closing segment.
void BM_OutlineClosed(benchmark::State& st) {
    const auto a = wave(int(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(brush::outline_with(a, true, 6, lib(9)));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_Spray(benchmark::State& st) {
    const auto a = wave(int(st.range(0)));
    std::size_t els = 0;
    for (auto _ : st) {
        auto p = brush::spray_with(a, false, 2, lib(12));
        // An empty result counts as 0 elements; the counter keeps the figure of the last pass.
        els = p ? p->size() : 0;
        benchmark::DoNotOptimize(p);
    }
    st.counters["elements"] = double(els);
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// A damaged path of enormous length: bounded by the dot cap.
void BM_SprayEnormous(benchmark::State& st) {
    // The length is finite, but its square would overflow a double.
    const std::vector<Anchor> a = {{{0, 0}, {}, {}}, {{1e300, 0}, {}, {}}};
    for (auto _ : st) benchmark::DoNotOptimize(brush::spray_with(a, false, 1, lib(12)));
}

// The sizes must match those of the benchmarks below, since a run is compared only with the
// baseline of equal size.
BENCHMARK(BM_Densify)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineTapered)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineCalligraphy45)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineClosed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spray)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SprayEnormous)->Unit(benchmark::kMillisecond);

// Prints each run's time as a multiple of densifying the same number of anchors.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Keeps each time under its full name, a later run of the same name replacing the earlier.
    // Times are in the run's own unit, so benchmarks in the ratio table must share BM_Densify's
    // microseconds.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    // Ratios wait until all runs are in, so they don't depend on the order of the benchmarks.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nratio to BM_Densify of the same size:\n");
        for (const auto& [name, t] : times_) {
            const auto slash = name.find('/');
            // A name without an argument, such as BM_SprayEnormous, has no size to match.
            if (slash == std::string::npos) continue;
            // "BM_Spray/1000" gives the suffix "/1000" and so looks up "BM_Densify/1000"; times of
            // 50 and 10 would print 5.00.
            const auto ref = times_.find("BM_Densify" + name.substr(slash));
            // The baseline is missing when a command-line filter leaves it out; its rows are then
            // dropped.
            if (ref != times_.end() && ref->second > 0)
                std::printf("  %-32s %6.2f\n", name.c_str(), t / ref->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

// Written out here because the custom reporter has to be passed to the run.
int main(int argc, char** argv) {
    platform::tune_allocator();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
