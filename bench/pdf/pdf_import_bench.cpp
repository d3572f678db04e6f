// PDF import foundations: reading ToUnicode maps and CID widths, Separation colours through
// sampled and exponential tint transforms, and opening a long book once per worker.
#include "source_paths.h"
#include <benchmark/benchmark.h>

#include "bench_main.h"

// Composes most of its inputs in memory, reads one book from the corpus, and times the importer's
// readers on them, with that set-up kept ahead of the timed loops. One generated font file serves
// two benchmarks, so the importer's width reader and a plain qpdf walk see the same bytes. The two
// tint benchmarks share a runner and differ in the function object they hand it. Sizes found in
// the last iteration are reported as counters, which shows how much was read. The macro has to be
// defined before the qpdf headers, which read it when they are included.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pdf/pdf_import.h"
#include "pdf/pdf_fixture.h"

namespace {

using namespace pdf_import;

std::string cmap_text(int entries) {
    std::string s = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    char line[32];
    // With 65,536 entries the last block starts at 65,500, and the inner loop's second condition
    // ends it after 36 lines, so no code goes past <FFFF>.
    for (int block = 0; block < entries; block += 100) {
        s += "100 beginbfchar\n";
        for (int i = block; i < block + 100 && i < entries; ++i) {
            // Targets cycle through U+4E00 to U+9DFF, which keeps them at four hex digits and
            // below the surrogates: code 0x5000 maps to U+4E00 again. A line is 14 characters and
            // a terminator, so it fits the buffer.
            std::snprintf(line, sizeof line, "<%04X> <%04X>\n", i, 0x4E00 + (i % 0x5000));
            s += line;
        }
        s += "endbfchar\n";
    }
    return s + "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

void BM_ParseToUnicode65536(benchmark::State& state) {
    const std::string text = cmap_text(65536);
    // A view, not a copy: text has to stay alive and unchanged while the loop runs.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::size_t n = 0;
    for (auto _ : state) {
        const auto map = parse_tounicode(bytes);
        n = map.size();
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(BM_ParseToUnicode65536)->Unit(benchmark::kMillisecond);

// A Type0 font (object 2) whose descendant (3) has a /W of 30,000 entries: runs of one code
// with its own width, and ranges.
const std::string& widths_file() {
    // Built on the first call and kept for the life of the process. The qpdf walk depends on that,
    // because processMemoryFile reads from the caller's buffer without copying it.
    static const std::string file = [] {
        std::string w = "[";
        for (int i = 0; i < 10000; ++i) {
            // For i = 1 this writes "8 [251] 10 13 600": code 8 gets 251, codes 10 to 13 get 600,
            // and 9, 14 and 15 fall to /DW. The step of 8 keeps the entries from overlapping.
            w += std::to_string(i * 8) + " [" + std::to_string(250 + i % 500) + "] ";
            w += std::to_string(i * 8 + 2) + " " + std::to_string(i * 8 + 5) + " 600 ";
        }
        w += "]";  // 10,000 × (2 + 3) = 50,000 elements; 30,000 numbers
        // The strings become objects 1 to 4 in this order, which the references 3 0 R and 4 0 R
        // and the lookup of object 2 rely on.
        return pdf_fixture::build_pdf({"<< /Type /Catalog >>",
                                       "<< /Type /Font /Subtype /Type0 /DescendantFonts [3 0 R] >>",
                                       "<< /Type /Font /Subtype /CIDFontType2 /DW 1000 /W 4 0 R >>", w});
    }();
    return file;
}

void BM_FontWidthsOf30000(benchmark::State& state) {
    const Doc doc = pdf_fixture::open_pdf(widths_file());
    const Obj font = doc.object({2, 0});
    std::size_t n = 0;
    for (auto _ : state) {
        const auto fw = font_widths_of(doc, font);
        n = fw->cid_widths.size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["widths"] = static_cast<double>(n);
}
BENCHMARK(BM_FontWidthsOf30000)->Unit(benchmark::kMicrosecond);

// Reference: the same /W walked with the parser alone, summing its numbers.
void BM_FontWidthsQpdfWalk(benchmark::State& state) {
    const std::string& file = widths_file();
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("bench", file.data(), file.size());
    for (auto _ : state) {
        // qpdf resolves an object on first access and caches it, so parsing the array falls in the
        // loop's first iteration and later ones walk objects already in memory.
        QPDFObjectHandle desc = q.getObject(2, 0).getKey("/DescendantFonts").getArrayItem(0);
        QPDFObjectHandle w = desc.getKey("/W");
        double sum = 0;
        const int n = w.getArrayNItems();
        // Codes are summed along with widths: the first group, 0 [250] 2 5 600, adds 857.
        for (int i = 0; i < n; ++i) {
            QPDFObjectHandle item = w.getArrayItem(i);
            if (item.isArray()) {
                const int m = item.getArrayNItems();
                for (int k = 0; k < m; ++k) sum += item.getArrayItem(k).getNumericValue();
            } else {
                sum += item.getNumericValue();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FontWidthsQpdfWalk)->Unit(benchmark::kMicrosecond);

// 10,000 "scn" in one interpreter run: a Separation through a sampled (4,096 samples) or an
// exponential tint transform.
void separation_run(benchmark::State& state, const std::string& fn) {
    const Doc doc = pdf_fixture::open_pdf(pdf_fixture::build_pdf(
        {"<< /Type /Catalog /Tints [0 0.1 0.25 0.5 0.75 0.9 1 0.33 0.66 0.05] >>", fn}));
    const Sep sep{resolve_obj(doc, doc.object({2, 0})), 3};
    const std::vector<Obj> tints = doc.root().get("Tints").items();
    for (auto _ : state) {
        FunctionCache cache;  // one per interpreter run
        for (int i = 0; i < 10000; ++i) {
            // The ten tints come round in turn, each 1,000 times per iteration. The span is a
            // one-element view into tints, so no operand is copied.
            const color::Hsva c = sep.color(doc, std::span(&tints[i % tints.size()], 1), &cache);
            benchmark::DoNotOptimize(c);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_SeparationSampled4096(benchmark::State& state) {
    std::string samples;
    for (int i = 0; i < 4096; ++i) {
        // Sample 300 is the bytes 44, 18, 211. The first and third outputs jump every 256 samples,
        // while the second climbs one step every 16.
        samples += static_cast<char>(i & 0xFF);
        samples += static_cast<char>((i >> 4) & 0xFF);
        samples += static_cast<char>(255 - (i & 0xFF));
    }
    // 4,096 samples of three 8-bit outputs make 12,288 bytes, the exact length of the string built
    // above.
    separation_run(state, pdf_fixture::stream(samples, "/FunctionType 0 /Domain [0 1] /Size [4096] /BitsPerSample 8 "
                                                       "/Range [0 1 0 1 0 1]"));
}
BENCHMARK(BM_SeparationSampled4096)->Unit(benchmark::kMillisecond);

void BM_SeparationExponential(benchmark::State& state) {
    // An exponent of 1 makes the blend linear: tint 0.5 gives 0.6 0.75 0.95, halfway between /C0
    // and /C1.
    separation_run(state, "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.2 0.5 0.9] /N 1 >>");
}
BENCHMARK(BM_SeparationExponential)->Unit(benchmark::kMillisecond);

// Opening the 352-page book as each import worker does: its own Doc over shared bytes, then
// its page list, through the parser (Arg 0) or read from the file as written (Arg 1, as the
// import lists a plain tree).
void BM_OpenFreecultureOncePerWorker(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::path(PAGERA_CORPUS_DIR) / "pdf" / "pdfjs__freeculture.pdf";
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        state.SkipWithError("corpus file pdfjs__freeculture.pdf is absent");
        return;
    }
    const auto bytes = std::make_shared<const pdf_reader::Bytes>(std::istreambuf_iterator<char>(f),
                                                                 std::istreambuf_iterator<char>());
    const bool as_written = state.range(0) == 1;
    std::size_t pages = 0;
    for (auto _ : state) {
        auto doc = pdf_reader::Doc::open(bytes);
        // SkipWithError only marks the run as failed; the return is what leaves the loop.
        if (!doc) return state.SkipWithError("the file does not open");
        if (as_written) {
            const auto plain = doc->plain_page_ids();
            if (!plain) return state.SkipWithError("the page tree is not plain");
            pages = plain->size();
        } else {
            pages = doc->pages().size();
        }
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_OpenFreecultureOncePerWorker)->Arg(0)->Arg(1)->ArgName("as_written")->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
