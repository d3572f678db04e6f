// Arrange on a crowded page: half of the objects selected, scattered, moved one step forward or
// all to the back. Either must stay linear in the page, however large the selection.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include "model/document.h"
#include "tools/arrange.h"

namespace {

using document::Document;
using document::VectorPath;

// n small squares, every other one selected.
Document crowded(int n) {
    Document d;
    d.objects.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const double x = (i % 100) * 12.0, y = (i / 100) * 12.0;
        d.push_object(VectorPath::rect({x, y}, {x + 10, y + 10},
                                       document::FillStyle::solid(color::Hsva::from_srgb(200, 0, 0)), std::nullopt, 1));
        if (i % 2) d.selection.push_back(std::size_t(i));
    }
    d.primary = d.selection.back();
    return d;
}

void restack(benchmark::State& st, std::uint8_t kind) {
    const Document page = crowded(int(st.range(0)));
    for (auto _ : st) {
        st.PauseTiming();
        Document d = page;
        st.ResumeTiming();
        tools::restack_selection(d, kind);
        benchmark::DoNotOptimize(d.objects.data());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_BringForward(benchmark::State& st) { restack(st, tools::kBringForward); }
void BM_SendToBack(benchmark::State& st) { restack(st, tools::kSendToBack); }

}  // namespace

BENCHMARK(BM_BringForward)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendToBack)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

PAGERA_BENCHMARK_MAIN();
