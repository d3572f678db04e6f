// Reading SVG drawings into paths: the three largest clip-art drawings of the corpus, against
// rsvg-convert rendering the same files in the same run (the target: under half its time).
#include "source_paths.h"
#include "bench_main.h"

#include "file/svg_io.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kDir = fs::path(PAGERA_CORPUS_DIR) / "svg";
// The order matters: the first name stands for the whole corpus when both benchmarks check whether
// it is there.
const char* const kLargest[] = {
    "openclipart__office__pen_sek_.svg",
    "openclipart__animals__mechorse.svg",
    "openclipart__tools__scrub_brush_michael_moor_.svg",
};

// A file that can't be opened gives an empty vector and no error, which the caller tests for.
std::vector<std::uint8_t> bytes_of(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void BM_SvgDecodeLargestClipArt(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> files;
    // The files are read before the loop, so only decoding from memory is timed.
    for (const char* name : kLargest) files.push_back(bytes_of(kDir / name));
    if (files.front().empty()) return state.SkipWithError("no SVG corpus");
    std::size_t paths = 0, bytes = 0;
    for (auto _ : state) {
        // The path count starts again on each pass and so reports one pass, while the bytes add up
        // over all passes, as the throughput figure needs the total.
        paths = 0;
        for (const auto& f : files) {
            const auto p = svg_io::decode(f);
            // A drawing that fails to decode counts as no paths and doesn't stop the run.
            paths += p ? p->size() : 0;
            bytes += f.size();
            benchmark::DoNotOptimize(p);
        }
    }
    state.counters["paths"] = double(paths);
    state.SetBytesProcessed(std::int64_t(bytes));
}
BENCHMARK(BM_SvgDecodeLargestClipArt)->Unit(benchmark::kMillisecond);

void BM_RsvgConvertLargestClipArt(benchmark::State& state) {
    if (!fs::exists(kDir / kLargest[0])) return state.SkipWithError("no SVG corpus");
    const fs::path out = fs::temp_directory_path() / "pagera-svg-bench.png";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const char* name : kLargest) {
            const std::string cmd = "rsvg-convert '" + (kDir / name).string() + "' -o '" + out.string() + "'";
            if (std::system(cmd.c_str()) != 0) return state.SkipWithError("rsvg-convert is not installed");
        }
        // One iteration covers all three files, with the start of each process and the writing of
        // its PNG. The wall clock is read by hand because the work is done in child processes,
        // whose CPU time isn't counted as this process's own.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // With the error code, a failed removal doesn't throw.
    std::error_code ec;
    fs::remove(out, ec);
}
BENCHMARK(BM_RsvgConvertLargestClipArt)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

PAGERA_BENCHMARK_MAIN();
