// The Word export of a generated document (body text in two faces, a table every ten pages, 30
// vector drawings, 200 footnotes, comments; with and without 20 photos) with its peak memory
// and the shares of rasterising, body layout and deflate measured on the same inputs apart (the
// rest is XML); one paragraph of 200 000 characters; one table of 5 000 rows.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_memory.h"

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "docx/docx_export.h"
#include "file/zip_archive.h"
#include "flow/document_frame.h"
#include "flow/document_wrap.h"
#include "pdf/export_fixture.h"
#include "render/raster.h"
#include "text/text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Calls fn once and returns the wall time in seconds; a result that fn computes has to leave
// through its captures.
double seconds_of(auto&& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The fixture's project with drawings, footnote marks and comment ranges added.
struct Doc {
    file_io::Project project;
};

// Starts from the fixture's pages and adds marks whose ids match the keys in the project's notes
// and comments. The amounts are set for 300 pages and grow with the page count.
Doc make_doc(std::size_t pages, std::size_t photos, const text::FontLibrary& fonts) {
    Doc d{export_fixture::project(pages, photos, fonts)};
    file_io::Project& p = d.project;
    // Multiplying before dividing keeps the integers exact enough: 600 pages give 60 drawings, 400
    // footnotes and 100 comments. Very few pages can give 0, and then the loops below do not run,
    // so their divisions by these counts are not reached.
    const std::size_t drawings = 30 * pages / 300, footnotes = 200 * pages / 300, comments = 50 * pages / 300;
    for (std::size_t i = 0; i < drawings; ++i) {
        // Spreads the drawings evenly: 30 over 300 pages land on pages 0, 10, 20 and so on.
        document::Document& page = p.pages[(i * pages) / std::max<std::size_t>(drawings, 1)];
        const double x = 320 + double(i % 5) * 10;
        page.push_object(document::Object(document::VectorPath::ellipse(
            {x, 120}, {x + 120, 200}, document::FillStyle::solid(color::Hsva::from_srgb(200, 40, 40)),
            export_fixture::black(), 2)));
    }
    for (std::size_t n = 0; n < footnotes; ++n) {
        const std::uint32_t id = static_cast<std::uint32_t>(n + 1);
        // The first object of each page has to be its body text, as std::get throws for another
        // kind. With 200 notes over 300 pages, notes 0 to 3 go to pages 0, 1, 3 and 4.
        auto& body = std::get<document::ParagraphText>(p.pages[(n * pages) / footnotes].objects[0].kind);
        richtext::Paragraph& para = body.content.paragraphs[n % body.content.paragraphs.size()];
        // A copy of the last run, so the mark keeps its formatting, and so that push_back does not
        // insert from an element of the vector it may reallocate. The paragraph needs at least one
        // run.
        richtext::TextRun mark = para.runs.back();
        mark.text = "*";
        mark.note = id;
        para.runs.push_back(mark);
        p.notes[id] = {richtext::RichText::plain("Footnote " + std::to_string(id) + " with a few words of its own.", 0,
                                                 9, export_fixture::black()),
                       1};
    }
    for (std::size_t c = 0; c < comments; ++c) {
        const std::uint32_t id = static_cast<std::uint32_t>(c + 1);
        auto& body = std::get<document::ParagraphText>(p.pages[(c * pages) / comments].objects[0].kind);
        // Needs a second paragraph in the body. The comments are at least six pages apart, so none
        // overwrites the id set by another.
        body.content.paragraphs[1].runs.front().comment = id;
        p.comments[id] = {"Reviewer", "2024-03-01T12:00:00Z", "Check this figure.", {}, false};
    }
    // Has to follow both loops, since the footnote marks add characters to the text that is laid
    // out here.
    for (auto& page : p.pages) document::relayout_doc_body(page, fonts, page.embedded_font_data());
    return d;
}

// A failed export comes back as an empty vector, which export_document takes as the sign of
// failure.
std::vector<std::uint8_t> run_export(const file_io::Project& p, const text::FontLibrary& fonts) {
    auto out = docx_export::export_docx(p.layout, p.pages, p.masters, p.notes, p.outlets, p.comments, fonts);
    return out ? std::move(*out) : std::vector<std::uint8_t>{};
}

// What the export spends apart from writing XML, timed on the same inputs one by one.
struct Shares {
    double raster = 0, layout = 0, deflate = 0;
};

// Repeats parts of the export's work once, after the timed loop, so none of it counts in the
// export's time or peak. The results are seconds for the whole document, comparable with one
// export.
Shares measure_shares(const file_io::Project& p, const text::FontLibrary& fonts, const std::vector<std::uint8_t>& pkg) {
    Shares s;
    for (const document::Document& page : p.pages) {
        const auto embedded = page.embedded_font_data();
        bool has_table = false;
        for (const document::Object& o : page.objects) {
            if (o.get_if<document::VectorPath>() || o.get_if<document::TextObject>())
                s.raster += seconds_of([&] { benchmark::DoNotOptimize(raster::rasterize(o, fonts, embedded, 2.0)); });
            // Gathered over all objects of the page before it is used, because a table may come
            // after the body.
            has_table |= o.get_if<document::TableObject>() != nullptr;
        }
        // Pages without a table add nothing to the layout time.
        if (!has_table) continue;
        for (const document::Object& o : page.objects)
            if (const auto* f = o.get_if<document::ParagraphText>(); f && f->frame.kind.is_page()) {
                // Finding the obstacles' outlines is timed along with the layout, as the layout
                // needs them as input.
                s.layout += seconds_of([&] {
                    const auto seqs = document::body_wrap_seqs(page.objects, page.body_no_wrap);
                    const auto outlines =
                        document::body_obstacles_cfg(page.objects, seqs, page.body_wrap_box, page.body_wrap_margin);
                    benchmark::DoNotOptimize(document::layout_wrapped(*f, fonts, embedded, outlines, {}));
                });
                // Only the first body with a page frame is laid out on each page.
                break;
            }
    }
    // The package's entries zipped again.
    auto archive = zip_archive::Archive::open(pkg);
    // The raster and layout times are kept when the package does not open; deflate stays 0 and its
    // time then falls into the XML share.
    if (!archive) return s;
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> data;
    for (std::size_t i = 0; i < archive->size(); ++i) {
        auto e = archive->open_entry(i);
        if (!e) continue;
        auto r = zip_archive::read_entry(std::move(*e), 1u << 30, true);
        if (!r) continue;
        // Name and bytes are added together and only after the entry was read, so the same index
        // means the same entry in both vectors.
        names.emplace_back(archive->name(i));
        data.push_back(std::move(r->bytes));
    }
    // Built once names and data have stopped growing, so whatever an entry refers to in them is
    // not moved by a reallocation.
    std::vector<zip_archive::Entry> entries;
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.push_back({names[i], data[i], zip_archive::Method::Deflate});
    // Only the writing is timed; opening and reading the package happened before.
    s.deflate = seconds_of([&] { benchmark::DoNotOptimize(zip_archive::write(entries)); });
    return s;
}

// photos is the number for 300 pages and is scaled like the other amounts, so 20 means 20 at 300
// pages and 40 at 600.
void export_document(benchmark::State& state, std::size_t photos) {
    if (!export_fixture::fonts_present()) return state.SkipWithError("DejaVu fonts missing");
    const auto pages = static_cast<std::size_t>(state.range(0));
    const text::FontLibrary fonts = export_fixture::two_faces();
    const Doc doc = make_doc(pages, photos * pages / 300, fonts);
    std::vector<std::uint8_t> pkg;
    std::int64_t peak = 0;
    double total = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        // Keeps the highest growth of all passes. The time is taken inside the measured call, so
        // total holds the export alone, without the work of reading the memory figures; the
        // benchmark's own time includes both.
        peak = std::max(peak, bench_memory::peak_growth([&] {
            total += seconds_of([&] { pkg = run_export(doc.project, fonts); });
        }));
        ++runs;
    }
    // pkg holds the last pass's package, which also serves as the input for the deflate
    // measurement.
    if (pkg.empty()) return state.SkipWithError("the export failed");
    const Shares s = measure_shares(doc.project, fonts, pkg);
    const double per_run = total / double(std::max<std::size_t>(runs, 1));
    if (per_run > 0) {
        state.counters["raster_share"] = s.raster / per_run;
        state.counters["layout_share"] = s.layout / per_run;
        state.counters["deflate_share"] = s.deflate / per_run;
        // What the three measured parts leave over. With 1 s per export and 0.2, 0.1 and 0.3 s
        // measured, the share is 0.4. The parts are timed separately and may add up to more than
        // one export, hence the floor at 0.
        state.counters["xml_share"] = std::max(0.0, 1 - (s.raster + s.layout + s.deflate) / per_run);
    }
    state.counters["docx_bytes"] = static_cast<double>(pkg.size());
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

void BM_DocxExportPages(benchmark::State& state) { export_document(state, 0); }
BENCHMARK(BM_DocxExportPages)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_DocxExportPagesWith20Photos(benchmark::State& state) { export_document(state, 20); }
BENCHMARK(BM_DocxExportPagesWith20Photos)->Arg(300)->Unit(benchmark::kMillisecond);

// One body paragraph of 200 000 characters with a table beside its end: one layout, one pass.
void BM_DocxLongParagraph(benchmark::State& state) {
    if (!export_fixture::fonts_present()) return state.SkipWithError("DejaVu fonts missing");
    const text::FontLibrary fonts = export_fixture::two_faces();
    std::string text;
    while (text.size() < 200'000) text += "words of a paragraph that never ends ";
    // The phrase has 37 characters, so the loop stops at 5 406 copies or 200 022 characters, and
    // the cut brings the length to exactly 200 000.
    text.resize(200'000);
    document::Document page;
    document::ParagraphText body;
    body.frame.kind = document::FrameKind::Page{468};
    body.xform = geom::Affine::translate(72, 72);
    body.content = richtext::RichText::plain(text, 0, 11, export_fixture::black());
    // The id has to match the key 1 in the comments map below.
    body.content.paragraphs[0].runs[0].comment = 1;
    // body is moved from here, so everything about it has to be set before.
    page.push_object(document::Object(std::move(body)));
    page.push_object(export_fixture::table(0));
    std::vector<document::Document> pages{page};
    const std::map<std::uint32_t, comments::Comment> comments{{1, {"A", "", "c", {}, false}}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = docx_export::export_docx({}, pages, {}, {}, {}, comments, fonts);
        // A failed export does not stop the benchmark; it shows as docx_bytes of 0.
        bytes = out ? out->size() : 0;
    }
    state.counters["docx_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DocxLongParagraph)->Unit(benchmark::kMillisecond);

// One table of 5 000 rows on a page.
void BM_DocxLongTable(benchmark::State& state) {
    // A library without faces, so this benchmark does not depend on installed fonts and has no
    // check for them.
    const text::FontLibrary fonts;
    document::TableObject t;
    // The three widths have to agree with the three cells of each row, and row_heights with the
    // number of rows.
    t.col_widths = {150, 150, 150};
    t.cells.assign(5000, std::vector<document::TableCell>(3));
    t.row_heights.assign(5000, 22);
    for (std::size_t r = 0; r < 5000; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            t.cells[r][c].content = richtext::RichText::plain("Row " + std::to_string(r) + " column " + std::to_string(c),
                                                              0, 10, export_fixture::black());
    document::Document page;
    page.push_object(document::Object(std::move(t)));
    std::vector<document::Document> pages{page};
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = docx_export::export_docx({}, pages, {}, {}, {}, {}, fonts);
        bytes = out ? out->size() : 0;
    }
    state.counters["docx_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DocxLongTable)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
