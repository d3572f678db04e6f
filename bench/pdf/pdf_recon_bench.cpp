// Text reconstruction of one page: pages set glyph by glyph (time per fragment should stay
// flat from 1,000 to 10,000 fragments), words with wide gaps over thousands of filled shapes
// (against the same page without shapes), many short isolated lines (time per line from 300
// to 3,000), and the body conversion of an imported book against one layout of its story
// (skipped when the corpus is absent); and every page of a small mixed book interpreted on one
// thread, with the slowest page named.
#include "source_paths.h"
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>

#include "pdf/pdf_import.h"
#include "pdf/pdf_import_project.h"
#include "text/text.h"
#include "tools/body.h"

namespace {

namespace fs = std::filesystem;
using pdf_import::Frag;

Frag glyph(std::string text, double x, double y, double width, double size = 10) {
    Frag f;
    f.text = std::move(text);
    f.x = x;
    f.y = y;
    f.width = width;
    f.size = size;
    f.ascent = 0.8 * size;
    f.height = size;
    f.space_width = 2.5;
    return f;
}

const text::FontLibrary& no_fonts() {
    static const text::FontLibrary library;
    return library;
}

// Lines of 90 glyphs, a space every sixth, 12 points apart, wrapping to new pages' worth
// of lines as the count grows.
std::vector<Frag> glyph_page(std::size_t n) {
    std::vector<Frag> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t line = i / 90, col = i % 90;
        out.push_back(glyph(col % 6 == 5 ? " " : std::string(1, static_cast<char>('a' + col % 26)), 36 + 6.0 * double(col),
                            36 + 12.0 * double(line), 5.5));
    }
    return out;
}

void BM_GroupTextGlyphs(benchmark::State& state) {
    const std::vector<Frag> frags = glyph_page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pdf_import::group_text(frags, no_fonts(), {}, {}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupTextGlyphs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// 2,000 words with 20-point gaps (each asks the background) over `shapes` filled boxes.
void BM_GroupTextUnderShapes(benchmark::State& state) {
    std::vector<Frag> frags;
    for (int i = 0; i < 2000; ++i) {
        const int line = i / 10, col = i % 10;
        frags.push_back(glyph("word", 36 + 50.0 * col, 36 + 12.0 * line, 30));
    }
    std::vector<pdf_import::BgSampler::Sample> samples;
    const auto shapes = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; i < shapes; ++i) {
        const double x = 20 + double(i % 70) * 8, y = 20 + double(i / 70) * 34;
        samples.push_back(pdf_import::BgSampler::Solid{{x, y, x + 14, y + 14}, float(i % 7) / 7});
    }
    for (auto _ : state) benchmark::DoNotOptimize(pdf_import::group_text(frags, no_fonts(), {}, samples));
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_GroupTextUnderShapes)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond);

// Short lines, each a block of its own: staggered so that no two share one.
void BM_GroupTextShortLines(benchmark::State& state) {
    std::vector<Frag> frags;
    const auto n = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; i < n; ++i)
        frags.push_back(glyph("Item " + std::to_string(i), 36 + 150.0 * double(i % 3), 36 + 40.0 * double(i), 40));
    for (auto _ : state) benchmark::DoNotOptimize(pdf_import::group_text(frags, no_fonts(), {}, {}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupTextShortLines)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

const text::FontLibrary& machine_library() {
    static const text::FontLibrary library = text::FontLibrary::scan();
    return library;
}

const pdf_import::ImportResult* imported_book() {
    static const std::optional<pdf_import::ImportResult> book = []() -> std::optional<pdf_import::ImportResult> {
        const fs::path path = fs::path(PAGERA_CORPUS_DIR) / "pdf" / "pdfjs__freeculture.pdf";
        if (!fs::exists(path)) return std::nullopt;
        std::ifstream f(path, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        auto r = pdf_import::import_project(std::move(bytes), machine_library());
        if (!r) return std::nullopt;
        return std::move(*r);
    }();
    return book ? &*book : nullptr;
}

void BM_ConvertBlocksToBody(benchmark::State& state) {
    const pdf_import::ImportResult* book = imported_book();
    if (!book) return state.SkipWithError("corpus file absent");
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<document::Document> pages = book->pages;
        state.ResumeTiming();
        pdf_import::convert_blocks_to_body(book->layout, pages, machine_library());
        benchmark::DoNotOptimize(pages.data());
    }
}
BENCHMARK(BM_ConvertBlocksToBody)->Unit(benchmark::kMillisecond)->Iterations(3);

// One layout of the converted story through its frames: what the conversion is weighed against.
void BM_BookStoryOneLayout(benchmark::State& state) {
    const pdf_import::ImportResult* book = imported_book();
    if (!book) return state.SkipWithError("corpus file absent");
    std::vector<document::Document> pages = book->pages;
    pdf_import::convert_blocks_to_body(book->layout, pages, machine_library());
    const std::vector<text::FontData> embedded = pages.front().embedded_font_data();
    body::PageList list(std::move(pages));
    for (auto _ : state) {
        state.PauseTiming();
        for (document::Document& d : list.pages())
            for (document::Object& o : d.objects)
                if (auto* f = o.get_if<document::ParagraphText>()) {
                    f->layout.reset();
                    f->layout_memo.reset();
                }
        state.ResumeTiming();
        body::reflow(list, machine_library(), embedded);
    }
}
BENCHMARK(BM_BookStoryOneLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every page of pdfjs__pdkids.pdf (55 pages of text, drawings and pictures) interpreted one after
// another as the import's workers do, fonts and faces shared; counters per page and the page that
// takes longest (numbered from 1), its time the best over the iterations.
void BM_InterpretPagesPdkids(benchmark::State& state) {
    const fs::path path = fs::path(PAGERA_CORPUS_DIR) / "pdf" / "pdfjs__pdkids.pdf";
    if (!fs::exists(path)) return state.SkipWithError("corpus file absent");
    std::ifstream f(path, std::ios::binary);
    auto bytes = std::make_shared<const pdf_reader::Bytes>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    auto doc = pdf_reader::Doc::open(bytes);
    if (!doc) return state.SkipWithError("the file does not open");
    const text::FontLibrary& library = machine_library();
    const std::vector<pdf_reader::Obj> pages = doc->pages();
    std::vector<double> best(pages.size(), 0);
    for (auto _ : state) {
        pdf_import::ImportFonts fonts(library);
        pdf_import::FaceFinder faces(library);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            const pdf_reader::ObjId id = pages[i].id();
            const geom::Rect box = pdf_import::page_box(*doc, id, "MediaBox").value_or(geom::Rect{0, 0, 612, 792});
            document::Document page;
            pdf_import::interpret_page(*doc, static_cast<std::uint32_t>(id.num), static_cast<std::uint16_t>(id.gen), box,
                                       pdf_import::page_rotation(*doc, id), library, page, {}, &fonts, &faces);
            benchmark::DoNotOptimize(page.objects.data());
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            best[i] = best[i] == 0 ? ms : std::min(best[i], ms);
        }
    }
    double total = 0;
    std::size_t slowest = 0;
    for (std::size_t i = 0; i < best.size(); ++i) {
        total += best[i];
        if (best[i] > best[slowest]) slowest = i;
    }
    state.counters["pages"] = static_cast<double>(pages.size());
    state.counters["ms_per_page"] = pages.empty() ? 0 : total / static_cast<double>(pages.size());
    state.counters["slowest_page"] = static_cast<double>(slowest + 1);
    state.counters["slowest_ms"] = best.empty() ? 0 : best[slowest];
    if (std::getenv("PAGERA_BENCH_PAGES"))
        for (std::size_t i = 0; i < best.size(); ++i) std::fprintf(stderr, "page %zu: %.3f ms\n", i + 1, best[i]);
}
BENCHMARK(BM_InterpretPagesPdkids)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

PAGERA_BENCHMARK_MAIN();
