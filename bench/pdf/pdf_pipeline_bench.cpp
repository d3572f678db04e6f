// The whole import of three long corpus files (a 352-page book, 65 pages of tables, 55 pages)
// with 1 and 8 workers, against pdftotext reading the same file in the same run: pages per
// second, the ratio of rates, the peak memory of the book's import, and the share of the two passes over
// all pages (headings, running headers). Skipped when the corpus is absent.
#include "source_paths.h"
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_memory.h"

#include <tbb/task_arena.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "file/file_io.h"
#include "model/text_walk.h"
#include "pdf/pdf_import_project.h"
#include "pdf/project_fixture.h"
#include "pdf/pdf_reader.h"
#include "platform/spawn.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kFiles[] = {"pdfjs__freeculture.pdf", "pdfplumber__chelsea_pdta.pdf", "pdfjs__pdkids.pdf"};

fs::path corpus_file(std::size_t i) { return fs::path(PAGERA_CORPUS_DIR) / "pdf" / kFiles[i]; }

std::vector<std::uint8_t> read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

const text::FontLibrary& machine_library() {
    static const text::FontLibrary library = text::FontLibrary::scan();
    return library;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// pdftotext over the file, to /dev/null: the best of three runs, in seconds; none without it.
std::optional<double> pdftotext_seconds(const fs::path& file) {
    static std::map<fs::path, std::optional<double>> measured;
    if (const auto it = measured.find(file); it != measured.end()) return it->second;
    std::optional<double> best;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        const auto done = platform::run_capture("pdftotext", {"-q", file.string(), "/dev/null"}, {.quiet = true});
        if (!done || done->exit_code != 0) break;
        const double s = seconds_since(start);
        best = best ? std::min(*best, s) : s;
    }
    measured[file] = best;
    return best;
}

// The book's first import in a process (registered first; run alone, as with
// --benchmark_filter=BM_ImportBookPeakMemory/workers:8, nothing imported before it holds memory):
// how far the process's resident size rises above what it was with the font library loaded, and
// the process's peak.
void BM_ImportBookPeakMemory(benchmark::State& state) {
    const fs::path path = corpus_file(0);
    if (!fs::exists(path)) return state.SkipWithError("corpus file absent");
    const std::vector<std::uint8_t> bytes = read_all(path);
    const text::FontLibrary& library = machine_library();
    tbb::task_arena arena(static_cast<int>(state.range(0)));
    std::int64_t growth = 0;
    std::size_t pages = 0;
    for (auto _ : state)
        growth = bench_memory::peak_growth([&] {
            arena.execute([&] {
                auto r = pdf_import::import_project(bytes, library);
                pages = r ? r->pages.size() : 0;
            });
        });
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["peak_growth_MB"] = static_cast<double>(growth) / 1e6;
    state.counters["process_peak_MB"] = static_cast<double>(bench_memory::status_bytes("VmHWM:")) / 1e6;
}
BENCHMARK(BM_ImportBookPeakMemory)->Arg(8)->Arg(1)->ArgName("workers")->Unit(benchmark::kMillisecond)->Iterations(1);

// One import per iteration with `workers` threads; counters per page, against pdftotext.
void BM_ImportCorpus(benchmark::State& state) {
    const std::size_t file = static_cast<std::size_t>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    const fs::path path = corpus_file(file);
    if (!fs::exists(path)) return state.SkipWithError("corpus file absent");
    state.SetLabel(kFiles[file]);
    const std::vector<std::uint8_t> bytes = read_all(path);
    const text::FontLibrary& library = machine_library();
    tbb::task_arena arena(workers);
    // The library's faces warmed once. Run alone (--benchmark_filter=.../file:1/workers:8/), this
    // is the process's first import: its memory is fresh from the system, as when a user opens
    // the file, while the timed imports below reuse what it freed.
    // An import ends with its pages made: the result is let go after the clock stops, as a
    // user's import becomes the document rather than being freed.
    using Result = decltype(pdf_import::import_project(bytes, library));
    std::optional<Result> kept;
    const auto first = Clock::now();
    arena.execute([&] { kept.emplace(pdf_import::import_project(bytes, library)); });
    const double first_s = seconds_since(first);
    kept.reset();

    std::size_t pages = 0;
    double best = 0;
    std::int64_t growth = 0;
    for (auto _ : state) {
        std::size_t n = 0;
        double s = 0;
        growth = std::max(growth, bench_memory::peak_growth([&] {
            const auto start = Clock::now();
            arena.execute([&] { kept.emplace(pdf_import::import_project(bytes, library)); });
            s = seconds_since(start);
        }));
        n = *kept ? (*kept)->pages.size() : 0;
        kept.reset();
        state.SetIterationTime(s);
        best = best == 0 ? s : std::min(best, s);
        pages = n;
    }
    if (pages == 0) return state.SkipWithError("the file did not import");
    const double ms_per_page = best * 1e3 / static_cast<double>(pages);
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["ms_per_page"] = ms_per_page;
    state.counters["pages_per_s"] = 1e3 / ms_per_page;
    state.counters["first_import_ms"] = first_s * 1e3;
    // Memory an earlier import left with the allocator is not counted again here.
    state.counters["peak_growth_MB"] = static_cast<double>(growth) / 1e6;
    if (const auto ref = pdftotext_seconds(path)) {
        const double ref_ms = *ref * 1e3 / static_cast<double>(pages);
        state.counters["pdftotext_ms_per_page"] = ref_ms;
        state.counters["x_pdftotext_rate"] = ref_ms / ms_per_page;
    }
}
BENCHMARK(BM_ImportCorpus)
    ->ArgsProduct({{0, 1, 2}, {1, 8}})
    ->ArgNames({"file", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

// The two passes over all pages alone, on the interpreted pages of each file: their share of
// the whole import at 8 workers.
void BM_HeadingAndFurniturePasses(benchmark::State& state) {
    const std::size_t file = static_cast<std::size_t>(state.range(0));
    const fs::path path = corpus_file(file);
    if (!fs::exists(path)) return state.SkipWithError("corpus file absent");
    state.SetLabel(kFiles[file]);
    const std::vector<std::uint8_t> bytes = read_all(path);
    const text::FontLibrary& library = machine_library();
    auto doc = pdf_reader::Doc::open(std::make_shared<const pdf_reader::Bytes>(bytes));
    if (!doc) return state.SkipWithError("the file does not open");
    tbb::task_arena arena(8);
    double import_s = 0;
    std::vector<document::Document> pages;
    page::PageLayout layout;
    arena.execute([&] {
        // The best of a few imports, as the passes below are timed: the first one, run cold,
        // would flatter their share.
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            const auto kept = pdf_import::import_project(bytes, library);
            const double s = seconds_since(start);  // timed as BM_ImportCorpus: without letting the result go
            import_s = run == 0 ? s : std::min(import_s, s);
        }
        auto interpreted = pdf_import::import_interpreted(*doc, library);
        if (interpreted) {
            pages = std::move(interpreted->pages);
            layout = interpreted->layout;
        }
    });
    double best = 0;
    std::size_t masters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<document::Document> copy = pages;
        state.ResumeTiming();
        const auto start = Clock::now();
        // As the import runs them: the pages' text read once for both passes.
        std::vector<pdf_import::PageText> texts = pdf_import::read_page_texts(copy, layout);
        pdf_import::classify_headings(copy, texts);
        masters = pdf_import::extract_furniture_masters(copy, std::move(texts)).size();
        const double s = seconds_since(start);
        best = best == 0 ? s : std::min(best, s);
    }
    state.counters["passes_ms"] = best * 1e3;
    state.counters["import_ms"] = import_s * 1e3;
    state.counters["share_pct"] = 100 * best / import_s;
    state.counters["masters"] = static_cast<double>(masters);
}
BENCHMARK(BM_HeadingAndFurniturePasses)->DenseRange(0, 2)->ArgName("file")->Unit(benchmark::kMillisecond)->Iterations(20);

// A TeX paper imported and saved as a project: the size of the project and the time of its save
// follow the text (runs per page, not glyphs per page). Text the import draws in library faces
// carries no font program; the paper's own embedded fonts are saved with it.
void BM_SaveImportedPaper(benchmark::State& state) {
    const fs::path path = fs::path(PAGERA_CORPUS_DIR) / "pdf" / "pdfjs__tracemonkey.pdf";
    if (!fs::exists(path)) return state.SkipWithError("corpus file absent");
    const text::FontLibrary& library = machine_library();
    auto imported = pdf_import::import_project(read_all(path), library);
    if (!imported) return state.SkipWithError(imported.error().c_str());
    const file_io::Project project = project_fixture::as_project(*imported);
    std::size_t runs = 0, paragraphs = 0;
    for (const document::Document& page : project.pages)
        for (const document::Object& o : page.objects)
            document::for_each_rich_text(o, [&](std::uint64_t, const richtext::RichText& t) {
                paragraphs += t.paragraphs.size();
                for (const auto& para : t.paragraphs) runs += para.runs.size();
            });
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto saved = file_io::save(project, library);
        if (!saved) return state.SkipWithError(saved.error().c_str());
        bytes = saved->size();
    }
    const double pages = static_cast<double>(project.pages.size());
    state.counters["pages"] = pages;
    state.counters["runs_per_page"] = static_cast<double>(runs) / pages;
    state.counters["paragraphs_per_page"] = static_cast<double>(paragraphs) / pages;
    state.counters["project_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["MB_per_page"] = static_cast<double>(bytes) / 1e6 / pages;
}
BENCHMARK(BM_SaveImportedPaper)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
