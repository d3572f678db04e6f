// Start-up and typing costs of the font layer: scanning the machine's font
// folders, loading the default face, and shaping a long run.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <string>

#include "text/kern.h"
#include "text/text.h"

namespace {

const std::vector<text::FontFace>& machine_faces() {
    static const auto faces = text::FontLibrary::scan().faces();
    return faces;
}

std::string sample_text(std::size_t chars) {
    static const std::string words =
        "AVATAR Typography: LTAV WAVE To Yo. Kerning pairs like AV, To, Ty, We, Yo and LT are "
        "the ones a reader notices first; the quick brown fox jumps over the lazy dog 0123456789. ";
    std::string s;
    while (s.size() < chars) s += words;
    s.resize(chars);
    return s;
}

void BM_ScanFontFolders(benchmark::State& state) {
    std::size_t faces = 0;
    for (auto _ : state) {
        auto lib = text::FontLibrary::scan();
        faces = lib.faces().size();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_ScanFontFolders)->Unit(benchmark::kMillisecond);

// A fresh catalogue each time, so that the face is read, stripped and checked.
void BM_DefaultFaceDataAndUsable(benchmark::State& state) {
    const auto& faces = machine_faces();
    const std::size_t def = text::FontLibrary(faces).default_index();
    for (auto _ : state) {
        state.PauseTiming();
        text::FontLibrary lib(faces);
        state.ResumeTiming();
        auto fd = lib.font_data(def);
        const bool ok = lib.usable(def);
        benchmark::DoNotOptimize(fd);
        benchmark::DoNotOptimize(ok);
    }
    state.SetLabel(text::FontLibrary(faces).name(def));
}
BENCHMARK(BM_DefaultFaceDataAndUsable)->Unit(benchmark::kMillisecond);

// Names as documents bring them, each asked for the first time in a fresh catalogue whose
// faces' own names are already read: what an import pays for each font it meets.
void BM_FindNamesFirstTime(benchmark::State& state) {
    const auto& faces = machine_faces();
    static const char* const names[] = {
        "ArialMT", "Arial-BoldMT", "Arial-ItalicMT", "TimesNewRomanPSMT", "TimesNewRomanPS-BoldMT",
        "Helvetica", "Helvetica-Bold", "Times-Roman", "Times-Italic", "Courier", "CourierNewPSMT",
        "Calibri", "Calibri-Bold", "Cambria", "Georgia", "Verdana", "Tahoma", "Garamond", "Symbol",
        "ZapfDingbats", "CMR10", "CMBX10", "CMMI10", "CMSY10", "DejaVuSans", "LiberationSerif",
        "ABCDEF+Palatino-Roman", "MinionPro-Regular", "MyriadPro-Bold", "SegoeUI"};
    for (auto _ : state) {
        state.PauseTiming();
        text::FontLibrary lib(faces);
        (void)lib.find("NoSuchFaceAnywhere");  // reads the faces' names
        state.ResumeTiming();
        for (const char* n : names) benchmark::DoNotOptimize(lib.find(n));
    }
    state.counters["faces"] = static_cast<double>(faces.size());
}
BENCHMARK(BM_FindNamesFirstTime)->Unit(benchmark::kMillisecond);

void BM_Layout10kChars(benchmark::State& state) {
    const auto& faces = machine_faces();
    text::FontLibrary lib(faces);
    const auto fd = lib.font_data(lib.default_index());
    if (!fd) {
        state.SkipWithError("no default face");
        return;
    }
    const std::string s = sample_text(10000);
    text::KERNING = state.range(0) != 0;
    (void)kern::map_for(*fd);  // the kerning map is built once per face, not per run
    for (auto _ : state) {
        auto run = text::layout(*fd, s, 12.0f);
        benchmark::DoNotOptimize(run);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 10000);
    state.SetLabel(state.range(0) ? "kerning on" : "kerning off");
}
BENCHMARK(BM_Layout10kChars)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Building the kerning map of the default face, the one-time cost per face.
void BM_KernMapBuild(benchmark::State& state) {
    text::FontLibrary lib(machine_faces());
    const auto fd = lib.font_data(lib.default_index());
    if (!fd) {
        state.SkipWithError("no default face");
        return;
    }
    for (auto _ : state) {
        auto m = kern::build(fd->data(), fd->index);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_KernMapBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
