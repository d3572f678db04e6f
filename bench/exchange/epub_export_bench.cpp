// The EPUB export of a generated book (bench_book.h): 300 and 600 pages, without and with its
// 20 photos; the peak memory one export adds; and where the time goes: laying out the body
// frames objects anchor in, rasterising the drawings, deflating the files, the rest being the
// XHTML and package. With PAGERA_EPUB_OUT=prefix the books with photos are written to
// prefix-300.epub and prefix-600.epub.
#include <benchmark/benchmark.h>

#include "bench_book.h"
#include "bench_main.h"
#include "bench_memory.h"
#include "bench_text.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "exchange/epub_export.h"
#include "file/zip_archive.h"
#include "flow/document_frame.h"
#include "flow/document_wrap.h"
#include "render/raster.h"

namespace {

const bench_book::Book& book(int pages, bool photos) {
    static std::map<std::pair<int, bool>, bench_book::Book> made;
    auto it = made.find({pages, photos});
    if (it == made.end()) {
        bench_book::Contents c;
        c.pages = pages;
        c.photos = photos ? 20 : 0;
        it = made.emplace(std::pair(pages, photos), bench_book::make(c)).first;
    }
    return it->second;
}

std::vector<std::uint8_t> export_book(const bench_book::Book& b) {
    auto bytes = epub_export::export_epub({}, b.pages, {}, b.notes, {}, bench_text::library());
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

void BM_EpubExport(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    const bench_book::Book& b = book(int(state.range(0)), state.range(1) != 0);
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = export_book(b);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    // The book kept for a validator to read.
    if (const char* out = std::getenv("PAGERA_EPUB_OUT"); out && *out && state.range(1) != 0)
        std::ofstream(fmt::format("{}-{}.epub", out, state.range(0)), std::ios::binary)
            .write(reinterpret_cast<const char*>(export_book(b).data()), std::streamsize(size));
    state.counters["pages"] = double(b.pages.size());
    state.counters["MB"] = double(size) / 1e6;
    state.counters["peak_MB"] = double(bench_memory::peak_growth([&] { benchmark::DoNotOptimize(export_book(b)); })) / 1e6;
}
BENCHMARK(BM_EpubExport)
    ->ArgsProduct({{300, 600}, {0, 1}})
    ->ArgNames({"pages", "photos"})
    ->Unit(benchmark::kMillisecond);

// The parts of one export of 300 pages with photos, each timed alone in the same iteration.
void BM_EpubExportShares(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    using clock = std::chrono::steady_clock;
    const bench_book::Book& b = book(300, true);
    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double total = 0, anchoring = 0, rasterising = 0, deflating = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        const auto bytes = export_book(b);
        const auto t1 = clock::now();
        // One layout of the body frame of every page that has objects beside the body.
        for (const auto& page : b.pages) {
            if (page.objects.size() < 2) continue;
            const auto seqs = document::body_wrap_seqs(page.objects, page.body_no_wrap);
            const auto outlines =
                document::body_obstacles_cfg(page.objects, seqs, page.body_wrap_box, page.body_wrap_margin);
            for (const auto& o : page.objects)
                if (const auto* t = o.get_if<document::ParagraphText>(); t && t->frame.kind.is_page())
                    benchmark::DoNotOptimize(
                        document::layout_wrapped(*t, bench_text::library(), {}, outlines, {6, 6, 6, 6}));
        }
        const auto t2 = clock::now();
        for (const auto& page : b.pages)
            for (const auto& o : page.objects)
                if (o.get_if<document::VectorPath>())
                    benchmark::DoNotOptimize(raster::rasterize(o, bench_text::library(), {}, 2.0));
        const auto t3 = clock::now();
        // The same files written again.
        auto archive = zip_archive::Archive::open(bytes);
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
        for (std::size_t i = 0; archive && i < archive->size(); ++i)
            if (auto e = archive->open_entry(i))
                if (auto r = zip_archive::read_entry(std::move(*e), std::uint64_t{1} << 30, true))
                    files.emplace_back(std::string(archive->name(i)), std::move(r->bytes));
        std::vector<zip_archive::Entry> entries;
        for (const auto& [name, data] : files)
            entries.push_back({name, data, name == "mimetype" ? zip_archive::Method::Store : zip_archive::Method::Deflate});
        const auto t4 = clock::now();
        benchmark::DoNotOptimize(zip_archive::write(entries));
        const auto t5 = clock::now();
        total += ms(t1 - t0);
        anchoring += ms(t2 - t1);
        rasterising += ms(t3 - t2);
        deflating += ms(t5 - t4);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = double(state.iterations());
    state.counters["total_ms"] = total / n;
    state.counters["anchoring_ms"] = anchoring / n;
    state.counters["rasterising_ms"] = rasterising / n;
    state.counters["deflate_ms"] = deflating / n;
    state.counters["xhtml_and_rest_ms"] = (total - anchoring - rasterising - deflating) / n;
}
BENCHMARK(BM_EpubExportShares)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
