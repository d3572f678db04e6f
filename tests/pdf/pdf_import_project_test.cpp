// The import pipeline: page boxes and rotations, the layout of the most common size, the
// embedded project and what happens when it cannot be read, and pages interpreted in parallel.
#include <gtest/gtest.h>

#include <tbb/task_arena.h>
#include <zlib.h>

#include <fstream>

#include "export_fixture.h"
#include "file/file_io.h"
#include "import_fixture.h"
#include "page_fixture.h"
#include "project_fixture.h"
#include "pdf/pdf_export.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_project.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using namespace pdf_import;
using import_fixture::PageSource;
using import_fixture::pages_pdf;
using project_fixture::as_project;

const text::FontLibrary& no_fonts() {
    static const text::FontLibrary library;
    return library;
}

// Imports bytes that must import, with nothing said on standard error.
ImportResult must_import(const std::string& pdf, const text::FontLibrary& library = no_fonts()) {
    testing::internal::CaptureStderr();
    auto r = import_project(import_fixture::bytes(pdf), library);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (!r) ADD_FAILURE() << r.error();
    return r ? std::move(*r) : ImportResult{};
}

std::pair<double, double> size_of(const document::Document& page) { return page.page_custom; }

const char* kSquare = "0 0 1 rg 100 700 20 20 re f";

// ---- page boxes, rotation and the layout --------------------------------------------------------

TEST(ImportPages, SizeAndOrientationFromBoxesAndRotation) {
    struct Case {
        const char* name;
        std::string entries;
        std::pair<double, double> size;
        page::Orientation orientation;
    };
    using enum page::Orientation;
    const Case cases[] = {
        {"letter", "/MediaBox [0 0 612 792]", {612, 792}, Portrait},
        {"corners given reversed", "/MediaBox [612 792 0 0]", {612, 792}, Portrait},
        {"landscape box", "/MediaBox [0 0 792 612]", {612, 792}, Landscape},
        {"rotate 90", "/MediaBox [0 0 612 792] /Rotate 90", {612, 792}, Landscape},
        {"rotate -90 is 270", "/MediaBox [0 0 612 792] /Rotate -90", {612, 792}, Landscape},
        {"rotate 450 is 90", "/MediaBox [0 0 612 792] /Rotate 450", {612, 792}, Landscape},
        {"rotate 45 is 0", "/MediaBox [0 0 612 792] /Rotate 45", {612, 792}, Portrait},
        {"rotate 90.0 is 0", "/MediaBox [0 0 612 792] /Rotate 90.0", {612, 792}, Portrait},
        {"rotate 180", "/MediaBox [0 0 612 792] /Rotate 180", {612, 792}, Portrait},
        {"crop box inside", "/MediaBox [0 0 612 792] /CropBox [100 100 400 500]", {300, 400}, Portrait},
        {"crop box of half a point", "/MediaBox [0 0 612 792] /CropBox [10 10 10.5 10.5]", {612, 792}, Portrait},
        {"crop box outside", "/MediaBox [0 0 612 792] /CropBox [700 800 900 900]", {612, 792}, Portrait},
        {"box of three numbers", "/MediaBox [0 0 612]", {612, 792}, Portrait},  // empty content: Letter
        {"box by reference", "/MediaBox 5 0 R", {200, 300}, Portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult r =
            must_import(pages_pdf({{c.entries, ""}}, "", "", {"[0 0 200 300]"}));
        ASSERT_EQ(r.pages.size(), 1u);
        EXPECT_EQ(r.pages[0].page_size, page::PageSize::Custom);
        EXPECT_EQ(size_of(r.pages[0]), c.size);
        EXPECT_EQ(r.pages[0].orientation, c.orientation);
        EXPECT_FALSE(r.restored);
    }
}

TEST(ImportPages, RotationReadsIntegersOnlyAndInherits) {
    struct Case {
        std::string page, tree;
        std::int64_t rotation;
    };
    const Case cases[] = {
        {"/Rotate 90", "", 90},       {"/Rotate -90", "", 270},   {"/Rotate 450", "", 90},
        {"/Rotate 45", "", 0},        {"/Rotate 90.0", "", 0},    {"/Rotate -720", "", 0},
        {"", "/Rotate 180", 180},     {"/Rotate 0", "/Rotate 90", 0},
        {"/Rotate (90)", "/Rotate 90", 0},  // the first one found decides, and it is no integer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page + " | " + c.tree);
        const auto doc = pdf_fixture::open_pdf(pages_pdf({{c.page, ""}}, c.tree));
        EXPECT_EQ(page_rotation(doc, {3, 0}), c.rotation);
    }
}

// A page 32 dictionaries deep: the tree's nodes 3 … 33 each the parent of the one before.
std::string deep_tree(std::size_t box_level) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 33 0 R >>",
                                        "<< /Type /Page /Parent 3 0 R /Contents 34 0 R >>"};
    for (std::size_t level = 1; level <= 31; ++level) {
        const std::size_t id = 2 + level;
        std::string node = "<< /Type /Pages /Kids [" + std::to_string(id - 1) + " 0 R] /Count 1 ";
        if (level < 31) node += "/Parent " + std::to_string(id + 1) + " 0 R ";
        if (level == box_level) node += "/MediaBox [0 0 300 400] /Rotate 90 ";
        objects.push_back(node + ">>");
    }
    objects.push_back(pdf_fixture::stream(""));
    return pdf_fixture::build_pdf(objects);
}

TEST(ImportPages, InheritedBoxesAreFoundUpTo31AncestorsAbove) {
    // The root of a shallow tree.
    {
        const auto doc = pdf_fixture::open_pdf(pages_pdf({{"", ""}}, "/MediaBox [0 0 300 400]"));
        const auto box = page_box(doc, {3, 0}, "MediaBox");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->x1, 300);
        EXPECT_EQ(box->y1, 400);
        EXPECT_FALSE(page_box(doc, {3, 0}, "CropBox"));
    }
    // The page is object 2, its ancestors 3 … 33 (ancestor k is object 2 + k).
    struct Case {
        std::size_t level;
        bool found;
    };
    for (const Case c : {Case{1, true}, Case{30, true}, Case{31, true}}) {
        SCOPED_TRACE(c.level);
        const auto doc = pdf_fixture::open_pdf(deep_tree(c.level));
        EXPECT_EQ(page_box(doc, {2, 0}, "MediaBox").has_value(), c.found);
        EXPECT_EQ(page_rotation(doc, {2, 0}), c.found ? 90 : 0);
    }
    // 32 ancestors: the box sits one level too far.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 34 0 R >>",
                                        "<< /Type /Page /Parent 3 0 R /Contents 35 0 R >>"};
    for (std::size_t level = 1; level <= 32; ++level) {
        std::string node = "<< /Type /Pages /Kids [" + std::to_string(level + 1) + " 0 R] /Count 1 ";
        node += level < 32 ? "/Parent " + std::to_string(level + 3) + " 0 R " : "/MediaBox [0 0 300 400] /Rotate 90 ";
        objects.push_back(node + ">>");
    }
    objects.push_back(pdf_fixture::stream(""));
    const auto doc = pdf_fixture::open_pdf(pdf_fixture::build_pdf(objects));
    EXPECT_FALSE(page_box(doc, {2, 0}, "MediaBox"));
    EXPECT_EQ(page_rotation(doc, {2, 0}), 0);
}

TEST(ImportPages, BoxNumbersReadAt32BitPrecision) {
    const auto doc = pdf_fixture::open_pdf(pages_pdf({{"/MediaBox [0.1 (x) 612 792.3]", ""}}));
    const auto box = page_box(doc, {3, 0}, "MediaBox");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->x0, static_cast<double>(0.1f));
    EXPECT_EQ(box->y0, 0);  // not a number
    EXPECT_EQ(box->y1, static_cast<double>(792.3f));
}

TEST(ImportPages, QuarterTurnedPageShowsItsContentTurnedClockwise) {
    const ImportResult r = must_import(pages_pdf({{"/MediaBox [0 0 612 792] /Rotate 90", kSquare}}));
    ASSERT_EQ(r.pages.size(), 1u);
    ASSERT_EQ(r.pages[0].objects.size(), 1u);
    // The square near the top-left of the unturned page lies near the top-right once turned.
    const geom::Rect b = r.pages[0].objects[0].bbox();
    EXPECT_NEAR(b.x0, 700, 1e-6);
    EXPECT_NEAR(b.y0, 100, 1e-6);
    EXPECT_EQ(r.pages[0].page_dims(r.layout), (std::pair{792.0, 612.0}));
}

TEST(ImportPages, WithoutMediaBoxTheContentSizesThePage) {
    // A 50 × 20 rectangle with 5 % of 50 on every side: 55 × 25, wider than high.
    const ImportResult drawn = must_import(pages_pdf({{"", "0 0 1 rg 100 200 50 20 re f"}}));
    ASSERT_EQ(drawn.pages.size(), 1u);
    EXPECT_EQ(size_of(drawn.pages[0]), (std::pair{25.0, 55.0}));
    EXPECT_EQ(drawn.pages[0].orientation, page::Orientation::Landscape);
    ASSERT_EQ(drawn.pages[0].objects.size(), 1u);
    const geom::Rect b = drawn.pages[0].objects[0].bbox();
    EXPECT_NEAR(b.x0, 2.5, 1e-6);
    EXPECT_NEAR(b.y0, 2.5, 1e-6);

    const ImportResult empty = must_import(pages_pdf({{"", ""}}));
    EXPECT_EQ(size_of(empty.pages[0]), (std::pair{612.0, 792.0}));
}

TEST(ImportPages, LayoutTakesTheMostCommonSize) {
    struct Case {
        const char* name;
        std::vector<std::string> boxes;
        std::pair<double, double> custom;
    };
    const Case cases[] = {
        {"two letter, one A4", {"[0 0 612 792]", "[0 0 612 792]", "[0 0 595 842]"}, {612, 792}},
        {"landscape counts as portrait", {"[0 0 595 842]", "[0 0 792 612]", "[0 0 612 792]"}, {612, 792}},
        {"a tenth of a point apart is the same", {"[0 0 595 842]", "[0 0 595.04 842]", "[0 0 612 792]"}, {595, 842}},
        {"one page", {"[0 0 300 400]"}, {300, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PageSource> pages;
        for (const std::string& b : c.boxes) pages.push_back({"/MediaBox " + b, ""});
        const ImportResult r = must_import(pages_pdf(pages));
        EXPECT_EQ(r.layout.size, page::PageSize::Custom);
        EXPECT_EQ(r.layout.custom, c.custom);
        EXPECT_EQ(r.layout.margins, (page::Margins{36, 36, 36, 36}));
        EXPECT_FALSE(r.layout.two_sided);
        EXPECT_EQ(r.pages.size(), c.boxes.size());
        EXPECT_TRUE(r.masters.empty());
    }
}

TEST(ImportPages, EachPageFindsItsOwnBoxAndTurn) {
    // No box of its own nor inherited (the tree turns the pages that say nothing themselves): a
    // 55 × 25 rectangle with its margin; a 20-point square likewise, turned a quarter; a crop box
    // too small to use, turned back a quarter; a box by reference, whose real /Rotate counts as 0.
    const ImportResult r = must_import(import_fixture::odd_boxes_pdf());
    using enum page::Orientation;
    const std::vector<std::pair<std::pair<double, double>, page::Orientation>> expected = {
        {{25, 55}, Landscape}, {{22, 22}, Portrait}, {{612, 792}, Landscape}, {{300, 400}, Portrait}};
    ASSERT_EQ(r.pages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(size_of(r.pages[i]), expected[i].first);
        EXPECT_EQ(r.pages[i].orientation, expected[i].second);
    }
    EXPECT_EQ(r.layout.custom, (std::pair{25.0, 55.0}));  // all equally common: the first
}

TEST(ImportPages, ReportGetsItsTitleStyleAndItsRunningHeadOnAMaster) {
    const ImportResult r = must_import(import_fixture::report_pdf());
    ASSERT_EQ(r.pages.size(), 3u);
    ASSERT_EQ(r.masters.size(), 1u);
    EXPECT_EQ(r.masters[0].first, "Imported");
    std::string master_text = page_fixture::page_text(r.masters[0].second.page);
    EXPECT_EQ(master_text, "Annual report|Page {#}");
    EXPECT_FALSE(r.masters[0].second.first);  // the first page had them too
    EXPECT_EQ(r.pages[0].master, "Imported");
    EXPECT_FALSE(r.pages[1].master);
    std::size_t titles = 0;
    for (const auto& page : r.pages) {
        EXPECT_EQ(page_fixture::page_text(page).find("Annual report"), std::string::npos);
        for (const auto& o : page.objects)
            if (const auto* f = o.get_if<document::ParagraphText>())
                for (const auto& para : f->content.paragraphs)
                    if (para.style_name) {
                        EXPECT_EQ(*para.style_name, "Title");
                        EXPECT_EQ(f->content.plain_text(), "The year in review");
                        ++titles;
                    }
        for (const auto& s : page.named_styles) {
            if (s.name == "Title") EXPECT_EQ(s.run.size, 24);
        }
    }
    EXPECT_EQ(titles, 1u);
}

TEST(ImportPages, FailuresGiveTheirMessageSilently) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // empty: the reader's own, whatever it says
    };
    const Case cases[] = {
        {"no pages", pages_pdf({}), "PDF has no pages"},
        {"garbage", "this is not a PDF at all", ""},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const auto r = import_project(import_fixture::bytes(c.bytes), no_fonts());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_FALSE(r);
        if (!c.message.empty()) EXPECT_EQ(r.error(), c.message);
        else EXPECT_EQ(r.error(), pdf_reader::Doc::open(pdf_fixture::bytes_of(c.bytes)).error());
    }
}

// ---- the embedded project ------------------------------------------------------------------

// A project with a master, a note, a comment and text that interpretation would style and move.
file_io::Project sample_project() {
    file_io::Project p;
    p.layout.size = page::PageSize::A4;
    p.layout.margins = {50, 40, 50, 40};
    p.layout.two_sided = true;
    for (int i = 0; i < 3; ++i) {
        document::Document page;
        document::ParagraphText head;
        head.xform = geom::Affine::translate(72, 30);
        head.frame.kind = document::FrameKind::Box{200};
        head.content = richtext::RichText::plain("Running head", 0, 10, export_fixture::black());
        page.push_object(document::Object(head));
        document::ParagraphText text;
        text.xform = geom::Affine::translate(72, 200);
        text.frame.kind = document::FrameKind::Box{400};
        text.content = richtext::RichText::plain("A large line", 0, 30, export_fixture::black());
        richtext::TextRun mark;
        mark.text = "1";
        mark.note = 1;
        mark.size = 8;
        text.content.paragraphs[0].runs.push_back(mark);
        text.content.paragraphs[0].runs[0].comment = 1;
        page.push_object(document::Object(text));
        if (i == 0) page.master = "Main";
        p.pages.push_back(std::move(page));
    }
    document::Master master;
    master.page.push_object(document::Object(document::TextObject{}));
    p.masters.emplace_back("Main", std::move(master));
    p.notes[1].content = richtext::RichText::plain("The note", 0, 9, export_fixture::black());
    p.notes[1].outlet = 1;
    p.next_note_id = 2;
    p.comments[1].author = "Ann";
    p.comments[1].text = "Check this";
    p.next_comment_id = 2;
    return p;
}

TEST(ImportEmbedded, ExportedPdfReopensAsItsProject) {
    if (!export_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary library = export_fixture::two_faces();
    const file_io::Project original = sample_project();
    const auto pdf = pdf_io::export_pdf(original, library);
    ASSERT_TRUE(pdf);
    const ImportResult r = must_import(std::string(pdf->begin(), pdf->end()), library);
    EXPECT_TRUE(r.restored);
    ASSERT_EQ(r.pages.size(), 3u);
    EXPECT_EQ(r.layout, original.layout);
    // The same project file: pages, masters, layout, notes and comments unchanged; no heading
    // style given, no running head moved.
    EXPECT_EQ(file_io::save(as_project(r), library), file_io::save(original, library));
    EXPECT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.comments.size(), 1u);
    EXPECT_EQ(r.next_note_id, 2u);
    EXPECT_EQ(r.next_comment_id, 2u);
    for (const auto& page : r.pages) EXPECT_FALSE(page.objects[1].get_if<document::ParagraphText>()->content.paragraphs[0].style_name);
}

// zlib data of `n` zero bytes, deflated a mebibyte at a time.
std::string deflated_zeros(std::size_t n) {
    z_stream z{};
    deflateInit(&z, 9);
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::string out;
    std::vector<unsigned char> buf(1 << 16);
    for (std::size_t done = 0; done < n;) {
        const std::size_t chunk = std::min(zeros.size(), n - done);
        done += chunk;
        z.next_in = const_cast<unsigned char*>(zeros.data());
        z.avail_in = static_cast<uInt>(chunk);
        const int flush = done == n ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<uInt>(buf.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

std::int64_t status_kib(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size()));
    return 0;
}

TEST(ImportEmbedded, UnreadablePayloadsAreInterpretedSilently) {
    if (!export_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary library = export_fixture::two_faces();
    const auto saved = file_io::save(sample_project(), library);
    ASSERT_TRUE(saved);
    const std::string zip(saved->begin(), saved->end());
    struct Case {
        const char* name;
        std::string payload;  // the stream object, or the catalog's value when it is no stream
        bool restored;
    };
    const Case cases[] = {
        {"the project as the export writes it", pdf_fixture::stream(zip), true},
        {"the project deflated", pdf_fixture::stream(pdf_fixture::zlib_stored(zip), "/Filter /FlateDecode"), true},
        {"the project behind a filter that fails: its raw bytes",
         pdf_fixture::stream(zip, "/Filter /FlateDecode"), true},
        {"not a project", pdf_fixture::stream("PK this is no archive"), false},
        {"garbage behind a broken filter", pdf_fixture::stream("\x01\x02garbage", "/Filter /FlateDecode"), false},
        {"an unknown filter over garbage", pdf_fixture::stream("xyz", "/Filter /NoSuchDecode"), false},
        {"no stream", "(a string)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult r = must_import(import_fixture::payload_pdf(c.payload), library);
        EXPECT_EQ(r.restored, c.restored);
        EXPECT_EQ(r.pages.size(), c.restored ? 3u : 1u);
    }
    // The key written directly in the catalog, not as a reference, is not read.
    const ImportResult direct =
        must_import(pages_pdf({{"/MediaBox [0 0 612 792]", kSquare}}, "", "/GlyphwickSource << /Length 0 >>"), library);
    EXPECT_FALSE(direct.restored);
}

TEST(ImportEmbedded, PayloadInflatingPastTheCapStopsThereWithLittleMemory) {
    // About half a megabyte of deflated zeros that would inflate to 512 MiB and a mebibyte more.
    const std::string bomb = deflated_zeros(max_payload_bytes + (std::size_t{1} << 20));
    ASSERT_LT(bomb.size(), std::size_t{4} << 20);
    const std::string pdf = import_fixture::payload_pdf(pdf_fixture::stream(bomb, "/Filter /FlateDecode"));
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const std::int64_t before = status_kib("VmRSS:");
    const ImportResult r = must_import(pdf);
    const std::int64_t grown = status_kib("VmHWM:") - before;
    EXPECT_FALSE(r.restored);
    EXPECT_EQ(r.pages.size(), 1u);
    EXPECT_LT(grown, 128 * 1024) << "KiB";  // far below the 512 MiB the stream would decode to

    // Up to the cap a payload is decoded whole, also past what is kept while counting.
    const auto doc = pdf_fixture::open_pdf(pages_pdf({}, "", "/GlyphwickSource 3 0 R",
                                                     {pdf_fixture::stream(deflated_zeros(20 << 20), "/Filter /FlateDecode")}));
    const auto decoded = doc.root().get("GlyphwickSource").stream_data_bounded(20 << 20);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), std::size_t{20} << 20);
    EXPECT_EQ(doc.root().get("GlyphwickSource").stream_data_bounded((20 << 20) - 1).error(),
              pdf_reader::Obj::StreamError::TooLarge);
}

// ---- pages in parallel ----------------------------------------------------------------------

// Twelve pages of text in an embedded TrueType font that kerns "AV" by −80 units and has no
// widths in the file, so the text is measured with the font (kerned or not), each page also
// drawing a square.
std::string text_pages() {
    fontfix::FontRecipe font_def;
    font_def.glyphs = fontfix::basic_glyphs();
    font_def.extra = {{"GPOS", fontfix::gpos({{2, {fontfix::pairpos1({{1, 2, -80}})}}}, {{"kern", {0}}})}};
    const auto font = fontfix::build_font(font_def);
    const std::string font_file(font.begin(), font.end());
    std::vector<PageSource> pages;
    for (int i = 0; i < 12; ++i) {
        PageSource p = import_fixture::text_page("AV " + std::to_string(i), 72, 100 + i, 0);
        p.entries = "/MediaBox [0 0 612 792] /Resources << /Font << /F1 27 0 R >> >>";
        p.content += " 0 0 1 rg 100 100 20 20 re f";
        pages.push_back(p);
    }
    return pages_pdf(pages, "", "",
                     {"<< /Type /Font /Subtype /TrueType /BaseFont /Kerned /FontDescriptor 28 0 R >>",
                      "<< /Type /FontDescriptor /FontName /Kerned /Flags 32 /FontFile2 29 0 R >>",
                      pdf_fixture::stream(font_file)});
}

// The file made of `objects` imported with 1, 4 and 8 workers, as it is (small) and again with an
// unused megabyte and a half of data (large, whose workers' readers are opened ahead of the
// caller's); `check` judges each import.
template <class Check>
void import_small_and_large(const std::vector<std::string>& objects, Check&& check) {
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "small");
        std::vector<std::string> all = objects;
        if (large) all.push_back(pdf_fixture::stream(std::string(3 << 19, 'x')));
        const std::string pdf = pdf_fixture::build_pdf(all);
        for (const int workers : {1, 4, 8}) {
            SCOPED_TRACE(workers);
            tbb::task_arena arena(workers);
            check(arena.execute([&] { return must_import(pdf); }));
        }
    }
}

// The parser mends a page tree as it lists it: a page listed twice, or written in place, becomes
// an object of its own under a new number, which every worker's reader must know too, also when
// the workers' readers of a large file are opened ahead of the caller's.
TEST(ImportParallel, PagesOfARepairedTreeKeepTheirContent) {
    const std::string square = pdf_fixture::stream(kSquare);
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>";
    struct Case {
        const char* name;
        std::vector<std::string> objects;
    };
    const Case cases[] = {
        {"a page listed twice",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", page, square}},
        {"a page written in place",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>] "
          "/Count 2 >>",
          page, square}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        import_small_and_large(c.objects, [](const ImportResult& r) {
            ASSERT_EQ(r.pages.size(), 2u);
            for (const document::Document& p : r.pages) {
                ASSERT_EQ(p.objects.size(), 1u);
                EXPECT_TRUE(p.objects[0].get_if<document::VectorPath>());
            }
        });
    }
}

// Workers read their pages without listing them when the caller's listing mended nothing, and
// list them first when it did (here: pages without their type, which the parser gives them in
// the listing reader only): either way every page comes in as with one worker.
TEST(ImportParallel, PagesReadAlikeWhetherOrNotTheListingMendedThem) {
    constexpr int kPages = 16;
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed pages" : "pages without their type");
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
        std::string kids;
        for (int i = 0; i < kPages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
        objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
        for (int i = 0; i < kPages; ++i) {
            objects.push_back(std::string("<< ") + (typed ? "/Type /Page " : "") + "/Parent 2 0 R /MediaBox [0 0 " +
                              std::to_string(200 + 10 * i) + " 400] /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
            objects.push_back(pdf_fixture::stream("0 0 1 rg " + std::to_string(50 + 10 * i) + " 300 40 30 re f"));
        }
        import_small_and_large(objects, [](const ImportResult& r) {
            ASSERT_EQ(r.pages.size(), std::size_t(kPages));
            for (std::size_t i = 0; i < r.pages.size(); ++i) {
                EXPECT_EQ(r.pages[i].page_custom.first, 200 + 10 * double(i)) << "page " << i;
                ASSERT_EQ(r.pages[i].objects.size(), 1u) << "page " << i;
                EXPECT_TRUE(r.pages[i].objects[0].get_if<document::VectorPath>()) << "page " << i;
            }
        });
    }
}

// The pages start dearest first (long content, large pictures), in no page order: each must
// still land in its own place, whatever the number of workers.
TEST(ImportParallel, PagesOfUnequalCostComeBackInPageOrder) {
    const std::string page_box = "/MediaBox [0 0 612 792] ";
    // Page i draws i + 1 squares; some pages also place a picture, the larger the later.
    const std::vector<std::size_t> picture_side = {0, 0, 40, 0, 0, 0, 160, 0, 10, 0, 0, 80};
    std::vector<PageSource> pages;
    std::vector<std::string> extra;
    const int first = import_fixture::first_extra(picture_side.size());
    for (std::size_t i = 0; i < picture_side.size(); ++i) {
        std::string content;
        for (std::size_t k = 0; k <= i; ++k)
            content += "0 0 1 rg " + std::to_string(20 + 30 * k) + " 700 20 20 re f\n";
        std::string entries = page_box;
        if (const std::size_t side = picture_side[i]) {
            const int id = first + static_cast<int>(extra.size());
            extra.push_back(pdf_fixture::stream(std::string(side * side * 3, '\x7F'),
                                                "/Type /XObject /Subtype /Image /Width " + std::to_string(side) +
                                                    " /Height " + std::to_string(side) +
                                                    " /ColorSpace /DeviceRGB /BitsPerComponent 8"));
            entries += "/Resources << /XObject << /Im " + std::to_string(id) + " 0 R >> >>";
            content += "q 100 0 0 100 300 300 cm /Im Do Q";
        }
        pages.push_back({entries, content});
    }
    const std::string pdf = pages_pdf(pages, "", "", extra);
    for (const int workers : {1, 3, 8}) {
        SCOPED_TRACE(workers);
        tbb::task_arena arena(workers);
        const ImportResult r = arena.execute([&] { return must_import(pdf); });
        ASSERT_EQ(r.pages.size(), picture_side.size());
        for (std::size_t i = 0; i < picture_side.size(); ++i) {
            SCOPED_TRACE(i);
            std::size_t squares = 0;
            const document::ImageObject* picture = nullptr;
            for (const document::Object& o : r.pages[i].objects) {
                if (o.get_if<document::VectorPath>()) ++squares;
                if (const auto* img = o.get_if<document::ImageObject>()) picture = img;
            }
            EXPECT_EQ(squares, i + 1);
            ASSERT_EQ(picture != nullptr, picture_side[i] != 0);
            if (picture) EXPECT_EQ(picture->image.width, picture_side[i]);
        }
    }
}

TEST(ImportParallel, FiveImportsAndOneWorkerGiveTheSamePages) {
    const std::string pdf = text_pages();
    ASSERT_EQ(import_fixture::first_extra(12), 27);
    // The calling thread's settings are a DOCX import's: they must neither reach the pages nor
    // be lost.
    text_layout::WRAP_MIN_EM = 7.0;
    text::KERNING = true;
    const ImportResult reference = [&] {
        tbb::task_arena one(1);
        return one.execute([&] { return must_import(pdf); });
    }();
    ASSERT_EQ(reference.pages.size(), 12u);
    EXPECT_EQ(page_fixture::page_text(reference.pages[3]), "AV 3");
    EXPECT_FALSE(reference.pages[3].embedded_fonts.empty());
    // Measured unkerned, as on a fresh worker, though the one worker here is the calling thread:
    // 'A', 'V' and ' ' 500, 500 and 250 units, '3' the font's missing glyph at 600; the frame
    // one point and half a size wider than the text.
    const document::ParagraphText* frame = nullptr;
    for (const document::Object& o : reference.pages[3].objects)
        if (!frame) frame = o.get_if<document::ParagraphText>();
    ASSERT_TRUE(frame);
    EXPECT_NEAR(frame->frame.width(), (500 + 500 + 250 + 600) / 1000.0 * 10 + 1 + 5, 1e-3);
    const auto expected = file_io::save(as_project(reference), no_fonts());
    ASSERT_TRUE(expected);
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        const ImportResult r = must_import(pdf);
        EXPECT_EQ(file_io::save(as_project(r), no_fonts()), expected);
    }
    EXPECT_EQ(text_layout::WRAP_MIN_EM, 7.0);
    EXPECT_TRUE(text::KERNING);
    text_layout::WRAP_MIN_EM = 2.0;
    text::KERNING = false;
}

}  // namespace
