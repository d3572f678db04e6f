// The export's resources: a font set of 10 faces over 500 pages of text (collect, subset, write
// the font objects) and the images of 50 photos (collect, compress, write). The whole export of a
// generated document (body text in two faces, a table every ten pages, masters with page
// numbers; with and without 20 photos) with its time per phase and its peak memory.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_memory.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/document_object.h"
#include "pdf/export_fixture.h"
#include "pdf/pdf_export.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_resources.h"
#include "pdf/pdf_writer.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;

// Returns the faces whose files exist, in list order, so the result can hold fewer than ten. The
// position in the result is the number a run's font index refers to, which is why callers check
// the size before relying on it.
std::vector<text::FontFace> ten_faces() {
    const char* files[] = {
        "dejavu/DejaVuSans.ttf",           "dejavu/DejaVuSans-Bold.ttf",   "dejavu/DejaVuSerif.ttf",
        "dejavu/DejaVuSerif-Bold.ttf",     "dejavu/DejaVuSansMono.ttf",    "dejavu/DejaVuSans-Oblique.ttf",
        "dejavu/DejaVuSerif-Italic.ttf",   "dejavu/DejaVuSansCondensed.ttf", "dejavu/DejaVuSerifCondensed.ttf",
        "dejavu/DejaVuSansMono-Bold.ttf"};
    std::vector<text::FontFace> faces;
    for (const char* f : files) {
        const fs::path p = fs::path("/usr/share/fonts/truetype") / f;
        if (fs::exists(p)) faces.push_back({p.stem().string(), p, 0});
    }
    return faces;
}

// 500 pages, each a frame of ten paragraphs of about 300 characters, the runs cycling through the
// faces.
std::vector<std::vector<document::Object>> text_pages(std::size_t faces) {
    const std::string words =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit; Ærøskøbing, façade, naïve — “quoted” "
        "text with numbers 0123456789 and punctuation (parentheses), [brackets] & ampersands. ";
    std::vector<std::vector<document::Object>> pages(500);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        document::ParagraphText frame;
        for (int para = 0; para < 10; ++para) {
            richtext::Paragraph pg;
            for (int r = 0; r < 2; ++r) {
                richtext::TextRun run;
                run.text = words;
                // `faces` must not be zero, as it is the divisor. Page 7, paragraph 3, second run
                // gives (7 + 4) % 10 = 1. Over one page p + para + r covers eleven consecutive
                // values, so with ten faces each page uses all of them.
                run.font = (p + static_cast<std::size_t>(para + r)) % faces;
                pg.runs.push_back(run);
            }
            frame.content.paragraphs.push_back(pg);
        }
        pages[p].push_back(document::Object(std::move(frame)));
    }
    return pages;
}

void BM_FontSet10Faces500Pages(benchmark::State& state) {
    const auto faces = ten_faces();
    // Checked before the pages are built: fewer faces would measure a smaller font set under the
    // same name, and none would make text_pages divide by zero.
    if (faces.size() < 10) {
        state.SkipWithError("the DejaVu faces are not installed");
        return;
    }
    const text::FontLibrary fonts(faces);
    const auto pages = text_pages(faces.size());
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new set in each iteration, so the characters gathered in one do not carry over to the
        // next. The order matters: collect from all the pages, finalize, then write with the same
        // counter that finalize was given.
        pdf_fonts::FontSet set;
        for (const auto& page : pages) pdf_io::collect_text_fonts(page, fonts, {}, set);
        pdf_writer::Counter counter;
        set.finalize(counter);
        pdf_writer::Writer w;
        set.write_objects(w, counter);
        bytes = w.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FontSet10Faces500Pages)->Unit(benchmark::kMillisecond);

// A photo-like picture: smooth light with fine texture, opaque.
std::shared_ptr<const std::vector<std::uint8_t>> photo(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    // Widened before multiplying, so the byte count is not computed in 32 bits.
    auto px = std::make_shared<std::vector<std::uint8_t>>(std::size_t{w} * h * 4);
    // The multiplier is odd, so different seeds start from different states; seed 0 starts from 1.
    // Unsigned overflow wraps and is intended.
    std::uint32_t rng = seed * 2654435761u + 1;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            rng = rng * 1664525u + 1013904223u;
            // The top three bits, 0 to 7: the low bits of such a generator repeat after short
            // periods. The sums below stay within a byte: red reaches at most 128 + 100 + 7 = 235,
            // and blue, at 1024 × 768 with seed 49, at most 1839 / 8 + 7 = 236. A much larger
            // picture would make blue wrap.
            const int noise = static_cast<int>(rng >> 29);
            const std::size_t i = (std::size_t{y} * w + x) * 4;
            (*px)[i] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.01 + seed) + noise);
            (*px)[i + 1] = static_cast<std::uint8_t>(128 + 90 * std::cos(y * 0.013) + noise);
            (*px)[i + 2] = static_cast<std::uint8_t>((x + y + seed) / 8 + noise);
            (*px)[i + 3] = 255;
        }
    return px;
}

void BM_Resources50Photos(benchmark::State& state) {
    constexpr std::uint32_t W = 1024, H = 768;
    std::vector<document::Object> page;
    for (std::uint32_t i = 0; i < 50; ++i) {
        document::ImageObject im;
        im.image.width = W;
        im.image.height = H;
        // The index is the seed, so no two pictures have the same pixels.
        im.image.rgba = photo(W, H, i);
        im.xform = geom::Affine::scale(0.25);
        page.push_back(document::Object(std::move(im)));
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        pdf_writer::Counter counter;
        std::vector<pdf_io::Img> images;
        pdf_io::collect_images(page, counter, images);
        pdf_writer::Writer w;
        pdf_io::write_images(w, images);
        bytes = w.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    // The 50 repeats the loop count above and has to change with it; 50 × 1024 × 768 gives
    // 39,321,600.
    state.counters["pixels"] = 50.0 * W * H;
}
BENCHMARK(BM_Resources50Photos)->Unit(benchmark::kMillisecond);

// The whole export of `pages` pages, with or without photos. Counters: the share of each phase
// of the export's time, the PDF's size, and the peak resident memory the export added.
void export_document(benchmark::State& state, std::size_t photos) {
    if (!export_fixture::fonts_present()) return state.SkipWithError("DejaVu fonts missing");
    const auto pages = static_cast<std::size_t>(state.range(0));
    const text::FontLibrary fonts = export_fixture::two_faces();
    const file_io::Project project = export_fixture::project(pages, photos, fonts);
    // Declared outside the loop because the global PHASES points to it during each export. The
    // pointer is cleared after each one, so it does not outlive this variable.
    pdf_io::detail::Phases phases;
    std::size_t bytes = 0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        pdf_io::detail::PHASES = &phases;
        // Keeps the largest growth of all iterations. The measuring itself runs inside the timed
        // loop and counts towards the time column.
        peak = std::max(peak, bench_memory::peak_growth([&] {
            auto pdf = pdf_io::export_pdf(project, fonts);
            // A failed export shows up as a size of 0. The PDF is released when the lambda ends,
            // so one iteration's result is not held during the next.
            bytes = pdf ? pdf->size() : 0;
        }));
        pdf_io::detail::PHASES = nullptr;
    }
    const double total = phases.layout + phases.subsetting + phases.content + phases.project;
    // Without any recorded time the shares are left out instead of dividing by zero. Otherwise
    // they add up to 1: phases of 2, 1, 4 and 1 give 0.25, 0.125, 0.5 and 0.125.
    if (total > 0) {
        state.counters["layout_share"] = phases.layout / total;
        state.counters["subset_share"] = phases.subsetting / total;
        state.counters["content_share"] = phases.content / total;
        state.counters["project_share"] = phases.project / total;
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

void BM_ExportTextPages(benchmark::State& state) { export_document(state, 0); }
BENCHMARK(BM_ExportTextPages)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ExportPagesWith20Photos(benchmark::State& state) { export_document(state, 20); }
// The same 300 pages as the larger text run, so the two can be compared for what the photos add.
BENCHMARK(BM_ExportPagesWith20Photos)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
