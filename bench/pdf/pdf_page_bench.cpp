// Page set-up: whole pages of a real book interpreted on one thread (fonts loaded, wrapped and
// repaired once per import) against pdftotext reading the same file; wrapping and repairing
// font programs of about 1 MB; and a page showing a large image imported with and without a
// media box (sized from its content, its image decoded once all the same).
#include "source_paths.h"
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "cff_builder.h"
#include "font_builder.h"
#include "pdf/import_fixture.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_project.h"
#include "text/cff_wrap.h"
#include "text/hmtx_fix.h"
#include "text/text.h"

namespace {

using namespace pdf_import;

const std::filesystem::path kBook = std::filesystem::path(PAGERA_CORPUS_DIR) / "pdf" / "pdfjs__freeculture.pdf";

std::shared_ptr<const pdf_reader::Bytes> book_bytes() {
    static const auto bytes = [] {
        std::ifstream f(kBook, std::ios::binary);
        if (!f) return std::shared_ptr<const pdf_reader::Bytes>{};
        return std::make_shared<const pdf_reader::Bytes>(std::istreambuf_iterator<char>(f),
                                                         std::istreambuf_iterator<char>());
    }();
    return bytes;
}

const text::FontLibrary& machine_library() {
    static const text::FontLibrary library = text::FontLibrary::scan();
    return library;
}

// Every page of the book, as the import runs it: one reader, the import's fonts and faces shared by
// all pages, a fresh page each.
void BM_InterpretPageFreeculture(benchmark::State& state) {
    const auto bytes = book_bytes();
    if (!bytes) return state.SkipWithError("corpus file pdfjs__freeculture.pdf is absent");
    auto doc = pdf_reader::Doc::open(bytes);
    if (!doc) return state.SkipWithError("the book does not open");
    const text::FontLibrary& library = machine_library();
    const std::vector<Obj> pages = doc->pages();
    std::size_t objects = 0, repairs = 0, programs = 0, program_bytes = 0, page_fonts = 0;
    double elapsed_ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ImportFonts fonts(library);
        FaceFinder faces(library);
        objects = page_fonts = 0;
        for (const Obj& p : pages) {
            const std::vector<double> b = floats_of(*doc, p.get("MediaBox"));
            const geom::Rect box = b.size() == 4 ? geom::Rect{b[0], b[1], b[2], b[3]} : geom::Rect{0, 0, 612, 792};
            const std::int64_t rotation = p.get("Rotate").int_value().value_or(0);
            document::Document page;
            interpret_page(*doc, static_cast<std::uint32_t>(p.id().num), static_cast<std::uint16_t>(p.id().gen), box,
                           rotation, library, page, {}, &fonts, &faces);
            objects += page.objects.size();
            page_fonts += page.embedded_fonts.size();
        }
        elapsed_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        repairs = fonts.repairs();
        programs = fonts.programs();
        program_bytes = fonts.program_bytes();
    }
    const double n = static_cast<double>(pages.size());
    state.counters["pages"] = n;
    state.counters["ms_per_page"] = elapsed_ms / n;
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["rebuild_hmtx_calls"] = static_cast<double>(repairs);
    state.counters["programs_held"] = static_cast<double>(programs);
    state.counters["program_kB_held"] = static_cast<double>(program_bytes) / 1e3;
    state.counters["page_font_entries"] = static_cast<double>(page_fonts);
}
BENCHMARK(BM_InterpretPageFreeculture)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Reference: pdftotext over the same book, in the same run.
void BM_PdftotextFreeculture(benchmark::State& state) {
    if (!book_bytes()) return state.SkipWithError("corpus file pdfjs__freeculture.pdf is absent");
    const auto doc = pdf_reader::Doc::open(book_bytes());
    const double n = doc ? static_cast<double>(doc->pages().size()) : 1;
    const std::string cmd = "pdftotext -q '" + kBook.string() + "' /dev/null";
    double best = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) return state.SkipWithError("pdftotext is not installed");
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        best = best == 0 ? s : std::min(best, s);
    }
    state.counters["ms_per_page"] = best * 1e3 / n;
}
BENCHMARK(BM_PdftotextFreeculture)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// ---- font programs of about 1 MB -------------------------------------------------------------

// 10,000 glyphs named uni4E00 … with 100-byte outlines, a custom encoding of 200 codes.
const fontfix::Bytes& big_cff() {
    static const fontfix::Bytes cff = [] {
        cfffix::CffRecipe s;
        char name[16];
        for (int i = 0; i < 10'000; ++i) {
            std::snprintf(name, sizeof name, "uni%04X", 0x4E00 + i);
            s.names.emplace_back(name);
        }
        for (int c = 0; c < 200; ++c) s.codes.push_back(static_cast<std::uint8_t>(c + 32));
        s.matrix_scale = "0.001";
        s.charstring.clear();
        for (int i = 0; i < 33; ++i) s.charstring.insert(s.charstring.end(), {139, 139, 5});  // 0 0 rlineto
        s.charstring.push_back(14);
        return cfffix::build_cff(s);
    }();
    return cff;
}

void BM_CffToOtf1MB(benchmark::State& state) {
    const fontfix::Bytes& cff = big_cff();
    std::vector<cff_wrap::WidthPair> widths;
    for (std::uint32_t c = 33; c < 256; ++c) widths.push_back({c, 400.0f + static_cast<float>(c)});
    std::size_t out = 0;
    for (auto _ : state) {
        const auto otf = cff_wrap::cff_to_otf(cff, widths);
        out = otf ? otf->size() : 0;
        benchmark::DoNotOptimize(out);
    }
    state.counters["input_kB"] = static_cast<double>(cff.size()) / 1e3;
    state.counters["output_kB"] = static_cast<double>(out) / 1e3;
}
BENCHMARK(BM_CffToOtf1MB)->Unit(benchmark::kMillisecond);

// 20,000 square glyphs, every width replaced and a space added.
void BM_RebuildHmtx1MB(benchmark::State& state) {
    fontfix::FontRecipe s;
    s.glyphs.clear();
    for (int i = 0; i < 20'000; ++i)
        s.glyphs.push_back({i == 0 ? char32_t{0} : char32_t(0x4E00 + i), 500, false});
    const fontfix::Bytes font = fontfix::build_font(s);
    std::map<std::uint16_t, double> widths;
    hmtx_fix::SpaceRequest space{250, {}};
    for (std::uint16_t g = 1; g < 20'000; ++g) {
        widths[g] = 300 + g % 400;
        space.pairs.push_back({0x4E00u + g, g});
    }
    std::size_t out = 0;
    for (auto _ : state) {
        const auto r = hmtx_fix::rebuild_hmtx(font, widths, space);
        out = r ? r->size() : 0;
        benchmark::DoNotOptimize(out);
    }
    state.counters["input_kB"] = static_cast<double>(font.size()) / 1e3;
    state.counters["output_kB"] = static_cast<double>(out) / 1e3;
}
BENCHMARK(BM_RebuildHmtx1MB)->Unit(benchmark::kMillisecond);

// ---- a page sized from its content --------------------------------------------------------------

// One page showing a 2,000 × 2,000 RGB image (12 MB of raw samples) over most of it; with
// range(0) 0 the page has no MediaBox and is measured by interpreting its content first.
void BM_ImportLargeImagePage(benchmark::State& state) {
    const bool boxed = state.range(0) != 0;
    const std::string samples(std::size_t{2000} * 2000 * 3, '\x80');
    const std::string pdf = import_fixture::pages_pdf(
        {{std::string(boxed ? "/MediaBox [0 0 612 792] " : "") + "/Resources << /XObject << /Im 5 0 R >> >>",
          "q 500 0 0 500 50 150 cm /Im Do Q"}},
        "", "",
        {pdf_fixture::stream(samples, "/Type /XObject /Subtype /Image /Width 2000 /Height 2000 /ColorSpace /DeviceRGB "
                                      "/BitsPerComponent 8")});
    const text::FontLibrary library;
    for (auto _ : state) {
        auto r = import_project(import_fixture::bytes(pdf), library);
        if (!r || r->pages.size() != 1 || r->pages[0].objects.size() != 1) return state.SkipWithError("import failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ImportLargeImagePage)->Arg(1)->Arg(0)->ArgName("media_box")->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
