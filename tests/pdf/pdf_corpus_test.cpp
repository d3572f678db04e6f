// Real files nobody here wrote: every one opens (or gives the parser's message) without a
// word on standard error, and the lookups over its pages' resources and fonts give values
// or nothing. Skipped when the corpus is absent.
#include "source_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "pdf/pdf_import_project.h"
#include "platform/spawn.h"
#include "text/text.h"
#include "words_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace pdf_import;

// The floor the corpus's word F1 must keep: just under what the import reaches today (0.9866),
// so that a change losing words fails.
constexpr double kCorpusF1Floor = 0.9860;

// Only the files whose name holds this text, to look at one file quickly: the import's words
// are then printed beside pdftotext's, and the whole corpus's word floor is not checked.
const char* only_files() { return std::getenv("PAGERA_CORPUS_ONLY"); }

// With it, that page's words (1 the first), the import's and pdftotext's in both its orders.
std::size_t only_page() {
    const char* page = std::getenv("PAGERA_CORPUS_PAGE");
    return page && only_files() ? std::strtoul(page, nullptr, 10) : 0;
}

std::vector<fs::path> corpus_pdfs() {
    std::vector<fs::path> out;
    const fs::path dir = fs::path(PAGERA_CORPUS_DIR) / "pdf";
    std::error_code ec;
    const char* only = only_files();
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".pdf" && (!only || e.path().filename().string().find(only) != std::string::npos))
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<const pdf_reader::Bytes> read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::make_shared<const pdf_reader::Bytes>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(PdfCorpus, FilesOpenSilentlyAndTheirFontsRead) {
    const auto files = corpus_pdfs();
    if (files.empty()) GTEST_SKIP() << "no PDF corpus";
    std::size_t opened = 0, fonts = 0, widths = 0, maps = 0;
    for (const fs::path& path : files) {
        testing::internal::CaptureStderr();
        const auto doc = pdf_reader::Doc::open(read_file(path));
        if (doc) {
            ++opened;
            const auto pages = doc->pages();
            for (std::size_t i = 0; i < pages.size() && i < 8; ++i) {
                const ObjId id = pages[i].id();
                (void)page_xobjects(*doc, id);
                (void)page_shadings(*doc, id);
                (void)page_extgstates(*doc, id);
                (void)page_colorspaces(*doc, id);
                const Obj res = resolve_dictionary(*doc, pages[i].get("Resources"));
                for (const auto& [name, font] : resolve_dictionary(*doc, res.get("Font")).entries()) {
                    ++fonts;
                    if (font_widths_of(*doc, font)) ++widths;
                    (void)font_encoding_of(*doc, font);
                    const Obj tu = resolve_obj(*doc, resolve_dictionary(*doc, font).get("ToUnicode"));
                    if (const auto data = tu.stream_data(); data && !parse_tounicode(*data).empty()) ++maps;
                }
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path.filename();
        if (path.filename() == "pdfjs__freeculture.pdf") {
            ASSERT_TRUE(doc);
            EXPECT_EQ(doc->pages().size(), 352u);
        }
    }
    // Most real files open, and most of their fonts have widths and ToUnicode maps.
    EXPECT_GT(opened, files.size() * 9 / 10);
    EXPECT_GT(widths, fonts / 2);
    EXPECT_GT(maps, 10u);
}

// The resources a page uses: its own, else the nearest ancestor's.
Obj page_resources(const pdf_reader::Doc& doc, Obj node) {
    for (int level = 0; node && level < 64; ++level) {
        if (const Obj res = resolve_dictionary(doc, node.get("Resources"))) return res;
        node = resolve_dictionary(doc, node.get("Parent"));
    }
    return {};
}

// Every page of every file runs through the interpreter and its finishing, silently, with the
// page's resource maps and the fonts' encodings and widths.
TEST(PdfCorpus, EveryPageInterpretsSlow) {
    const auto files = corpus_pdfs();
    if (files.empty()) GTEST_SKIP() << "no PDF corpus";
    const text::FontLibrary library;
    std::size_t pages_run = 0, objects = 0, tables = 0;
    for (const fs::path& path : files) {
        testing::internal::CaptureStderr();
        const auto doc = pdf_reader::Doc::open(read_file(path));
        if (!doc) {
            (void)testing::internal::GetCapturedStderr();
            continue;
        }
        for (const Obj& page : doc->pages()) {
            const ObjId id = page.id();
            const Obj box = resolve_array(*doc, page.get("MediaBox"));
            const std::vector<double> b = floats_of(*doc, box);
            const double x0 = b.size() == 4 ? b[0] : 0, y0 = b.size() == 4 ? b[1] : 0;
            const double x1 = b.size() == 4 ? b[2] : 612, y1 = b.size() == 4 ? b[3] : 792;
            const FontTables fonts = form_font_tables(*doc, page_resources(*doc, page));
            const ResourceMaps maps{page_xobjects(*doc, id), page_shadings(*doc, id), page_extgstates(*doc, id),
                                    page_colorspaces(*doc, id)};
            PageContext context;
            RunInputs in{*doc, library, fonts, {}, maps, geom::Affine{1, 0, 0, -1, -x0, y1}, x1 - x0, y1 - y0};
            in.page = &context;
            const auto content = content_of(*doc, page.get("Contents"));
            if (!content) continue;
            const auto out = run_content(in, geom::Affine::identity(), *content);
            ++pages_run;
            objects += out.size();
            for (const auto& o : out)
                if (const auto* t = o.get_if<document::TableObject>()) {
                    ++tables;
                    EXPECT_TRUE(t->is_well_formed()) << path.filename();
                }
            EXPECT_TRUE(context.active.empty()) << path.filename();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path.filename();
    }
    EXPECT_GT(pages_run, 400u);
    EXPECT_GT(objects, pages_run);
    RecordProperty("pages", static_cast<int>(pages_run));
    RecordProperty("tables", static_cast<int>(tables));
}

// pdftotext's words of each page of a file, or only of those inside `area` (x, y, width and
// height in tenths of a point from the top left corner of the displayed media box); none when
// it cannot read the file. In its reading order, or with `drawn` in the order the page's
// content draws them.
std::vector<words_fixture::Words> reference_words(const fs::path& path, std::size_t pages, bool drawn,
                                                  const std::array<long, 4>* area = nullptr, std::size_t first = 0,
                                                  std::size_t last = 0) {
    std::vector<std::string> args{"-q", "-enc", "UTF-8"};
    if (drawn) args.push_back("-raw");
    if (area) {
        // Only the pages [first, last] are read: their words go to those places.
        const std::string more[] = {"-f", std::to_string(first + 1),      "-l", std::to_string(last + 1),
                                    "-r", "720",                          "-x", std::to_string((*area)[0]),
                                    "-y", std::to_string((*area)[1]),     "-W", std::to_string((*area)[2]),
                                    "-H", std::to_string((*area)[3])};
        args.insert(args.end(), std::begin(more), std::end(more));
    } else {
        first = 0;
    }
    args.push_back(path.string());
    args.push_back("-");
    const auto done = platform::run_capture("pdftotext", args, {.quiet = true, .timeout = std::chrono::seconds(120)});
    if (!done || done->exit_code != 0) return {};
    std::vector<words_fixture::Words> out(pages);
    std::size_t page = first, start = 0;
    const std::string& text = done->out;
    for (std::size_t i = 0; i <= text.size() && page < pages; ++i)
        if (i == text.size() || text[i] == '\f') {
            words_fixture::append_words(std::string_view(text).substr(start, i - start), out[page++]);
            start = i + 1;
        }
    return out;
}

// The part of the displayed media box that the import keeps of a page, in tenths of a point,
// rounded outwards; nothing when that is the whole media box. The import's rule: the media box
// cut by the crop box, unless their overlap is a point or less either way.
std::optional<std::array<long, 4>> kept_area(const pdf_reader::Doc& doc, const ObjId& page) {
    const auto media = page_box(doc, page, "MediaBox");
    const auto crop = page_box(doc, page, "CropBox");
    if (!media || !crop) return std::nullopt;
    const geom::Rect both{std::max(media->x0, crop->x0), std::max(media->y0, crop->y0), std::min(media->x1, crop->x1),
                          std::min(media->y1, crop->y1)};
    if (!(both.x1 - both.x0 > 1 && both.y1 - both.y0 > 1)) return std::nullopt;
    if (both.x0 == media->x0 && both.y0 == media->y0 && both.x1 == media->x1 && both.y1 == media->y1)
        return std::nullopt;
    // Corners on the displayed media box, turned as the page is.
    const auto shown = [&](double x, double y) -> std::pair<double, double> {
        switch (page_rotation(doc, page)) {
            case 90: return {y - media->y0, x - media->x0};
            case 180: return {media->x1 - x, y - media->y0};
            case 270: return {media->y1 - y, media->x1 - x};
            default: return {x - media->x0, media->y1 - y};
        }
    };
    const auto [ax, ay] = shown(both.x0, both.y0);
    const auto [bx, by] = shown(both.x1, both.y1);
    const long x0 = long(std::floor(10 * std::min(ax, bx))), y0 = long(std::floor(10 * std::min(ay, by)));
    const long x1 = long(std::ceil(10 * std::max(ax, bx))), y1 = long(std::ceil(10 * std::max(ay, by)));
    return std::array<long, 4>{x0, y0, x1 - x0, y1 - y0};
}

// pdftotext's words of the page the import makes of each page: what lies outside the crop box
// (a printer's slug, line numbers in the margin) is not on our page, so it is not read there
// either. pdftotext's -cropbox still reads it; its crop area leaves it out.
std::vector<words_fixture::Words> reference_words(const fs::path& path, const pdf_reader::Doc& doc,
                                                  bool drawn = false) {
    const auto ids = doc.pages();
    std::vector<words_fixture::Words> out = reference_words(path, ids.size(), drawn);
    if (out.empty()) return out;
    std::map<std::array<long, 4>, std::vector<std::size_t>> areas;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (const auto a = kept_area(doc, ids[i].id())) areas[*a].push_back(i);
    for (const auto& [area, pages] : areas) {
        std::vector<words_fixture::Words> inside =
            reference_words(path, ids.size(), drawn, &area, pages.front(), pages.back());
        if (inside.size() != ids.size()) return {};
        for (std::size_t i : pages) out[i] = std::move(inside[i]);
    }
    return out;
}

// Files whose text is laid out in columns: most of pdftotext's words must come in its order. The
// floors sit just under what the import reaches today. Code listings with a column of comments
// and unruled tables are read frame by frame where pdftotext reads them row by row.
// pdftotext also reads some pages in an order of its own (the register's first and last pages: a
// heading read into the middle of the sentence beside it, a column's end before its start),
// where the order the page draws its text in (pdftotext -raw) is the reading order; so each page
// is also compared with the nearer of the two. That figure must reach 0.95; its floors, too, sit
// just under today's.
struct Ordered {
    std::string_view file;
    double floor;         // in pdftotext's order
    double nearer_floor;  // page by page, in the nearer of its two orders
};
constexpr Ordered kMultiColumn[] = {{"pdfjs__tracemonkey.pdf", 0.960, 0.970},
                                    {"pdfplumber__federal-register-2020-17221.pdf", 0.900, 0.980}};

// Every file through the whole import, the broken ones included: a result or the reader's
// message, silently, every page of a file that opens, within the readers' limits. The words
// each page shows against pdftotext's for that page: a table of figures per file, and the
// whole corpus's.
TEST(PdfCorpus, EveryFileImportsSlow) {
    const auto files = corpus_pdfs();
    if (files.empty()) GTEST_SKIP() << "no PDF corpus";
    const text::FontLibrary library;
    std::size_t imported = 0, pages = 0, masters = 0;
    words_fixture::Match all;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        const auto bytes = read_file(path);
        const auto doc = pdf_reader::Doc::open(bytes);
        const std::size_t expected = doc ? doc->pages().size() : 0;
        testing::internal::CaptureStderr();
        const auto r = import_project(*bytes, library);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        if (expected == 0) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->pages.size(), expected);
        EXPECT_FALSE(r->restored);
        ++imported;
        pages += r->pages.size();
        masters += r->masters.size();

        const auto reference = reference_words(path, *doc);
        if (reference.size() != r->pages.size()) continue;
        const std::string name = path.filename().string();
        const auto multi = std::ranges::find(kMultiColumn, name, &Ordered::file);
        const auto drawn = multi != std::end(kMultiColumn) || only_files() ? reference_words(path, *doc, true)
                                                                            : std::vector<words_fixture::Words>{};
        if (multi != std::end(kMultiColumn)) {
            EXPECT_EQ(drawn.size(), reference.size()) << name;
        }
        const bool ordered = drawn.size() == reference.size();
        std::size_t best_of_two = 0;
        words_fixture::Match file;
        words_fixture::Words ours_all, theirs_all;
        for (std::size_t i = 0; i < r->pages.size(); ++i) {
            const auto ours = words_fixture::shown_words(r->pages, i, r->masters, r->layout.two_sided);
            const auto m = words_fixture::bag_match(ours, reference[i]);
            file.common += m.common;
            file.ours += m.ours;
            file.theirs += m.theirs;
            if (ordered) {
                const std::size_t n = reference[i].size();
                const std::size_t d = words_fixture::lcs(ours, reference[i]);
                const std::size_t c = std::min(words_fixture::lcs(ours, drawn[i]), n);
                best_of_two += std::max(d, c);
                if (only_files() && n > 0)
                    std::printf("page %3zu order %.4f  in drawing order %.4f  (%zu words)\n", i + 1, double(d) / double(n),
                                double(c) / double(n), n);
                if (only_page() == i + 1) {
                    for (const auto* words : {&ours, &reference[i], &drawn[i]}) {
                        std::printf(words == &ours ? "ours     " : words == &drawn[i] ? "drawn    " : "pdftotext");
                        for (const auto& w : *words) std::printf(" %s", w.c_str());
                        std::printf("\n");
                    }
                }
            }
            ours_all.insert(ours_all.end(), ours.begin(), ours.end());
            theirs_all.insert(theirs_all.end(), reference[i].begin(), reference[i].end());
        }
        if (only_files()) {
            std::printf("ours     ");
            for (const auto& w : ours_all) std::printf(" %s", w.c_str());
            std::printf("\npdftotext");
            for (const auto& w : theirs_all) std::printf(" %s", w.c_str());
            std::printf("\n");
        }
        all.common += file.common;
        all.ours += file.ours;
        all.theirs += file.theirs;
        const double in_order = theirs_all.empty()
                                    ? 1.0
                                    : double(words_fixture::lcs(ours_all, theirs_all)) / double(theirs_all.size());
        std::printf("words %-48s F1 %.4f  order %.4f  ours %7zu  pdftotext %7zu\n", path.filename().c_str(),
                    words_fixture::f1(file), in_order, file.ours, file.theirs);
        if (ordered && !theirs_all.empty())
            std::printf("      %-48s page by page, the nearer of pdftotext's two orders %.4f\n", "",
                        double(best_of_two) / double(theirs_all.size()));
        if (multi != std::end(kMultiColumn)) {
            EXPECT_GE(in_order, multi->floor) << name;
            if (ordered) {
                EXPECT_GE(double(best_of_two) / double(theirs_all.size()), multi->nearer_floor) << name;
            }
        }
    }
    EXPECT_GT(imported, files.size() * 9 / 10);
    std::printf("words corpus F1 %.4f (ours %zu, pdftotext %zu, common %zu)\n", words_fixture::f1(all), all.ours,
                all.theirs, all.common);
    if (!only_files()) {
        EXPECT_GE(words_fixture::f1(all), kCorpusF1Floor);
    }
    RecordProperty("pages", static_cast<int>(pages));
    RecordProperty("masters", static_cast<int>(masters));
    for (const Limit& l : import_limits()) RecordProperty(std::string(l.what), std::to_string(l.value));
}

}  // namespace
