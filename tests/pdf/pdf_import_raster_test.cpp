// Imported pages drawn as pdftoppm draws the same file at 72 dpi: text whose state a "q"/"Q"
// pair saves, raised and lowered scripts, a ruled table with a spanned and a shaded cell,
// invisible text over a picture, pictures in spot inks, and the first page's running header
// drawn from the master. The text of every file is set in one face embedded whole, so that both
// drawings show the same glyphs; each case is spoiled the way its fault would draw it, and that
// drawing must fail the measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "flow/page_fields.h"
#include "import_fixture.h"
#include "jpeg_fixture.h"
#include "model/document_table.h"
#include "pdf/pdf_import_project.h"
#include "raster_fixture.h"
#include "text/text.h"

namespace {

using pdf_import::import_project;
using Bytes = std::vector<std::uint8_t>;

// ---- the face ---------------------------------------------------------------------------------

// A TrueType font of the sans face embedded whole, in WinAnsi codes 32 … 126 at the face's own
// widths: a font dictionary, its descriptor and its program, for objects n, n + 1 and n + 2.
const std::optional<text::FontData>& sans_face() {
    static const std::optional<text::FontData> face =
        text::FontLibrary({text::FontFace{"Sans", export_fixture::kSans, 0}}).font_data(0);
    return face;
}

// The width the file gives a character of the face, in thousandths of the size.
long sans_width(char c) { return std::lround(text::layout(*sans_face(), std::string(1, c), 1000.0f).advance); }

// The width the file gives `text` at `size`.
double shown_width(const std::string& text, double size) {
    long sum = 0;
    for (char c : text) sum += sans_width(c);
    return double(sum) * size / 1000;
}

std::vector<std::string> sans_objects(int n) {
    const auto& face = sans_face();
    if (!face) return {};
    std::string widths;
    for (char c = 32; c <= 126; ++c) widths += " " + std::to_string(sans_width(c));
    const std::string program(face->bytes->begin(), face->bytes->end());
    return {"<< /Type /Font /Subtype /TrueType /BaseFont /Sans /FirstChar 32 /LastChar 126 /Widths [" + widths +
                "] /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(n + 1) + " 0 R >>",
            "<< /Type /FontDescriptor /FontName /Sans /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
            "/Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 " +
                std::to_string(n + 2) + " 0 R >>",
            pdf_fixture::stream(program, "/Length1 " + std::to_string(program.size()))};
}

// Pages of Letter size naming the sans face F1 (and `resources` besides), their contents as
// given; `extra` objects follow the font's three.
std::string sans_pdf(const std::vector<std::string>& contents, const std::string& resources = "",
                     const std::vector<std::string>& extra = {}) {
    const int font = import_fixture::first_extra(contents.size());
    std::vector<import_fixture::PageSource> pages;
    for (const std::string& c : contents)
        pages.push_back({"/MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> " +
                             resources + " >>",
                         c});
    std::vector<std::string> objects = sans_objects(font);
    objects.insert(objects.end(), extra.begin(), extra.end());
    return import_fixture::pages_pdf(pages, "", "", objects);
}

std::string figures(const raster_fixture::Difference& d) {
    return "blocks differing " + std::to_string(d.differ) + " of " + std::to_string(d.inked) + " inked; dark " +
           std::to_string(d.dark_ours) + " against " + std::to_string(d.dark_theirs) + "; centre (" +
           std::to_string(d.x_ours) + ", " + std::to_string(d.y_ours) + ") against (" + std::to_string(d.x_theirs) +
           ", " + std::to_string(d.y_theirs) + ")";
}

template <class F>
void each_run(document::Document& page, F&& f) {
    for (auto& o : page.objects) {
        auto visit = [&](richtext::RichText& rt) {
            for (auto& para : rt.paragraphs)
                for (auto& run : para.runs) f(run);
        };
        if (auto* p = o.get_if<document::ParagraphText>()) visit(p->content);
        if (auto* t = o.get_if<document::TableObject>())
            for (auto& row : t->cells)
                for (auto& cell : row) visit(cell.content);
    }
}

// The regions (x0, y0, x1, y1 at 72 dpi from the top left) side by side, top-aligned, over
// white: a few small marks judged without the text around them outweighing them.
raster_fixture::Grey strip(const raster_fixture::Grey& g, const std::vector<std::array<int, 4>>& regions) {
    raster_fixture::Grey out;
    for (const auto& r : regions) out.width += r[2] - r[0], out.height = std::max(out.height, r[3] - r[1]);
    out.px.assign(std::size_t(out.width) * std::size_t(out.height), 255);
    int at = 0;
    for (const auto& [x0, y0, x1, y1] : regions) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) out.px[std::size_t(y - y0) * std::size_t(out.width) + std::size_t(at + x - x0)] = std::uint8_t(g.at(x, y));
        at += x1 - x0;
    }
    return out;
}

// Where a script of `text` at 7 points drawn from x with its baseline at `y` (the page's, up
// positive) lies, with room around it: 14 pixels above its baseline and 10 below, 6 beside.
std::array<int, 4> script_box(double x, const std::string& text, double y) {
    const int b = int(std::lround(792 - y));
    return {int(std::floor(x)) - 6, b - 14, int(std::ceil(x + shown_width(text, 7))) + 6, b + 10};
}

// ---- pages alike -------------------------------------------------------------------------------

// A table of 3 × 3 cells ruled 1 point wide on half points (each rule one pixel at 72 dpi in
// both drawings): the first two cells of the top row one, the last cell of the middle row shaded
// before the rules are drawn over it. The cells' text sits 3 points in from the rules, where the
// import's fixed cell inset of 2 points sets it: the page's own padding is not read.
std::string table_pdf() {
    const double xs[] = {72.5, 192.5, 312.5, 432.5}, ys[] = {700.5, 670.5, 640.5, 610.5};
    const auto n = [](double v) { return std::to_string(v); };
    std::string c = "0.7 g " + n(xs[2]) + " " + n(ys[2]) + " 120 30 re f 0 G 1 w ";
    for (double y : ys) c += n(xs[0]) + " " + n(y) + " m " + n(xs[3]) + " " + n(y) + " l S ";
    for (int i = 0; i < 4; ++i)
        c += n(xs[i]) + " " + n(i == 1 ? ys[1] : ys[0]) + " m " + n(xs[i]) + " " + n(ys[3]) + " l S ";
    const char* texts[3][3] = {{"Quarter and region", nullptr, "Total"}, {"North", "120", "Shaded"}, {"South", "95", "80"}};
    c += "0 g ";
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            if (texts[r][k])
                c += "BT /F1 16 Tf 1 0 0 1 " + n(xs[k] + 3) + " " + n(ys[r] - 19) + " Tm (" + texts[r][k] + ") Tj ET ";
    return sans_pdf({c});
}

// Each page is drawn as pdftoppm draws it: few inked blocks differ, the ink is as much and
// centred within a pixel. Small scripts are judged over their own marks too, since over the
// whole page their words outweigh them. The same page spoiled as the fault drew it (the state
// after a "Q" left as the save set it, the scripts on the baseline, the cell fill dropped, the
// invisible text drawn) fails the measure.
TEST(PdfImportShown, PagesDrawAsPdftoppmDrawsThem) {
    if (!export_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts missing";
    // A flat grey picture, 4 × 4 samples of 200, placed 400 × 200: no sample edge to smooth.
    const std::string picture = pdf_fixture::stream(std::string(16, char(200)),
                                                    "/Type /XObject /Subtype /Image /Width 4 /Height 4 "
                                                    "/BitsPerComponent 8 /ColorSpace /DeviceGray");
    const std::string picture_resource = "/XObject << /Im1 8 0 R >>";
    struct Case {
        const char* name;
        std::string pdf;
        std::function<void(document::Document&)> check;  // what the import must have made
        std::function<void(document::Document&)> spoil;  // the page as the fault drew it
        std::optional<std::array<int, 4>> blank = {};       // x0, y0, x1, y1: no text ink in either
        std::vector<std::array<int, 4>> marks = {};         // small marks, judged alike on their own
    };
    // The scripts of the scripts' page: after their words at 12 points from x = 72.
    const auto after = [](const std::string& words) { return 72 + shown_width(words, 12); };
    const std::vector<std::array<int, 4>> scripts = {
        script_box(after("The 1"), "st", 706),
        script_box(after("Water is H"), "2", 673),
        script_box(after("The sum of x"), "2", 658),
        script_box(after("Index a"), "ijk", 625),
        script_box(153, "-22", 611),
        script_box(after("Then x"), "2", 586),
        script_box(after("Then x + y") + shown_width("2", 7), "2", 586),
        script_box(after("Then x + y = r") + 2 * shown_width("2", 7), "2", 586),
    };
    // Where the invisible line lies, at 72 dpi from the top left.
    const std::array<int, 4> invisible_line = {68, 120, 360, 150};
    const std::string invisible_text = "BT 3 Tr /F1 20 Tf 1 0 0 1 72 650 Tm (scanned words of the page) Tj ET "
                                       "BT 0 Tr /F1 20 Tf 1 0 0 1 72 500 Tm (visible words under it) Tj ET";
    const auto one_hidden = [](document::Document& page) {
        std::size_t hidden = 0;
        each_run(page, [&](richtext::TextRun& r) { hidden += r.text.find("scanned") != std::string::npos && r.color.a == 0; });
        EXPECT_EQ(hidden, 1u);
    };
    const auto all_shown = [](document::Document& page) { each_run(page, [](richtext::TextRun& r) { r.color.a = 1; }); };
    const std::vector<Case> cases = {
        {"text state saved and restored",
         sans_pdf({"BT /F1 12 Tf 16 TL 1 0 0 1 72 700 Tm (Outer text before the save) Tj ET "
                   "q BT /F1 24 Tf 2 Tc 40 TL 1 0 0 1 72 660 Tm (Inside the save) Tj ET "
                   "q BT /F1 8 Tf 0 TL 1 0 0 1 72 630 Tm (nested in it) Tj ET Q Q "
                   "BT 1 0 0 1 72 600 Tm (Outer text after the restore) Tj T* (and its next line) Tj ET"}),
         [](document::Document& page) {
             double after = 0;
             each_run(page, [&](richtext::TextRun& r) {
                 if (r.text.find("after the restore") != std::string::npos) after = r.size;
             });
             EXPECT_NEAR(after, 12, 0.01);
         },
         [](document::Document& page) {
             // The save's size, spacing and leading kept after the "Q".
             each_run(page, [](richtext::TextRun& r) {
                 if (r.text.find("after") != std::string::npos || r.text.find("next") != std::string::npos)
                     r.size = 24, r.tracking = 2;
             });
         }},
        {"superscripts and subscripts beside their line",
         sans_pdf({"BT /F1 12 Tf 1 0 0 1 72 700 Tm (The 1) Tj /F1 7 Tf 6 Ts (st) Tj 0 Ts /F1 12 Tf ( place of all) Tj ET "
                   "BT /F1 12 Tf 1 0 0 1 72 676 Tm (Water is H) Tj /F1 7 Tf -3 Ts (2) Tj 0 Ts /F1 12 Tf (O here) Tj ET "
                   "BT /F1 12 Tf 1 0 0 1 72 652 Tm (The sum of x) Tj /F1 7 Tf 6 Ts (2) Tj 0 Ts /F1 12 Tf ( terms) Tj ET "
                   "BT /F1 12 Tf 1 0 0 1 72 628 Tm (Index a) Tj /F1 7 Tf -3 Ts (ijk) Tj 0 Ts /F1 12 Tf ( of the set) Tj ET "
                   "BT /F1 12 Tf 1 0 0 1 72 604 Tm (Exponent: 10) Tj ET BT /F1 7 Tf 1 0 0 1 153 611 Tm (-22) Tj ET "
                   "BT /F1 12 Tf 1 0 0 1 72 580 Tm (Then x) Tj /F1 7 Tf 6 Ts (2) Tj 0 Ts /F1 12 Tf ( + y) Tj "
                   "/F1 7 Tf 6 Ts (2) Tj 0 Ts /F1 12 Tf ( = r) Tj /F1 7 Tf 6 Ts (2) Tj ET"}),
         [](document::Document& page) {
             std::size_t shifted = 0;
             each_run(page, [&](richtext::TextRun& r) { shifted += r.baseline_shift != 0; });
             EXPECT_EQ(shifted, 8u);
         },
         [](document::Document& page) { each_run(page, [](richtext::TextRun& r) { r.baseline_shift = 0; }); },
         std::nullopt, scripts},
        {"a ruled table with a spanned and a shaded cell", table_pdf(),
         [](document::Document& page) {
             const document::TableObject* table = nullptr;
             for (const auto& o : page.objects)
                 if (const auto* t = o.get_if<document::TableObject>()) table = t;
             ASSERT_TRUE(table);
             ASSERT_EQ(table->rows(), 3u);
             ASSERT_EQ(table->cols(), 3u);
             EXPECT_EQ(table->cell(0, 0)->col_span, 2u);
             EXPECT_TRUE(table->cell(1, 2)->bg);
         },
         [](document::Document& page) {
             for (auto& o : page.objects)
                 if (auto* t = o.get_if<document::TableObject>())
                     for (auto& row : t->cells)
                         for (auto& cell : row) cell.bg.reset();
         }},
        {"invisible text over a picture", sans_pdf({"q 400 0 0 200 50 550 cm /Im1 Do Q " + invisible_text}, picture_resource, {picture}),
         one_hidden, all_shown, invisible_line},
        {"invisible text over nothing", sans_pdf({invisible_text}), one_hidden, all_shown, invisible_line},
        {"text scaled horizontally and by a stretched matrix",
         sans_pdf({"BT /F1 20 Tf 60 Tz 1 0 0 1 72 700 Tm (Narrow words at sixty) Tj ET "
                   "BT 140 Tz 1 0 0 1 72 660 Tm (Wide at 140) Tj ET "
                   "BT 100 Tz 1.3 0 0 1 72 620 Tm (A stretched matrix) Tj ET "
                   "BT 1 0 0 1 72 580 Tm (Plain words after them) Tj ET"}),
         [](document::Document& page) {
             const std::vector<std::pair<std::string, double>> wanted = {
                 {"Narrow", 0.6}, {"Wide", 1.4}, {"stretched", 1.3}, {"Plain", 1.0}};
             for (const auto& [word, scale] : wanted) {
                 std::size_t found = 0;
                 each_run(page, [&](richtext::TextRun& r) {
                     if (r.text.find(word) == std::string::npos) return;
                     ++found;
                     EXPECT_NEAR(r.scale_x, scale, 0.01) << word;
                     EXPECT_LT(std::abs(r.tracking), 0.1) << word;
                 });
                 EXPECT_EQ(found, 1u) << word;
             }
         },
         [](document::Document& page) {
             // Letter-spaced to the width the page gives, the glyphs at their own width.
             each_run(page, [](richtext::TextRun& r) {
                 const double n = double(r.char_len()), natural = shown_width(r.text, r.size);
                 if (n > 0) r.tracking += natural * (r.scale_x - 1) / n;
                 r.scale_x = 1;
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = import_fixture::bytes(c.pdf);
        testing::internal::CaptureStderr();
        const auto r = import_project(file, text::FontLibrary{});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(r) << r.error();
        ASSERT_EQ(r->pages.size(), 1u);
        document::Document page = r->pages[0];
        c.check(page);
        const auto theirs = raster_fixture::pdftoppm(file);
        if (!theirs) GTEST_SKIP() << "pdftoppm missing";
        const text::FontLibrary fonts;
        const raster_fixture::Grey ours = raster_fixture::draw(page, fonts, theirs->width, theirs->height);
        const auto d = raster_fixture::compare(ours, *theirs);
        EXPECT_GT(d.dark_theirs, 300);
        EXPECT_TRUE(raster_fixture::alike(d)) << figures(d);
        if (c.blank) {
            // Over the invisible line neither drawing shows text: pdftoppm no dark pixel, ours
            // no pixel darker than pdftoppm's by more than the blocks' measure allows.
            const auto [x0, y0, x1, y1] = *c.blank;
            int dark_theirs = 0, darker_ours = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    dark_theirs += theirs->at(x, y) < 128;
                    darker_ours += ours.at(x, y) < theirs->at(x, y) - 48;
                }
            EXPECT_EQ(dark_theirs, 0);
            EXPECT_EQ(darker_ours, 0);
        }
        if (!c.marks.empty()) {
            const auto m = raster_fixture::compare(strip(ours, c.marks), strip(*theirs, c.marks));
            EXPECT_GT(m.dark_theirs, 40);
            EXPECT_TRUE(raster_fixture::alike(m)) << "marks: " << figures(m);
        }
        c.spoil(page);
        const raster_fixture::Grey spoiled = raster_fixture::draw(page, fonts, theirs->width, theirs->height);
        const auto s = raster_fixture::compare(c.marks.empty() ? spoiled : strip(spoiled, c.marks),
                                               c.marks.empty() ? *theirs : strip(*theirs, c.marks));
        EXPECT_FALSE(raster_fixture::alike(s)) << "spoiled: " << figures(s);
    }
}

// ---- colour ------------------------------------------------------------------------------------

// A JPEG of a spot ink's tints shows the ink's colour as pdftoppm shows it, through the space's
// tint transform: over each half of the picture, away from the edge between them, the mean
// colour is within a few levels. The picture's pixels taken as greys (the tints read as a grey
// picture's levels) fail.
TEST(PdfImportShown, SpotInkPicturesShowTheColourPdftoppmShows) {
    const Bytes jpeg = jpeg_fixture::grey_halves(40);
    ASSERT_FALSE(jpeg.empty());
    for (const std::string& space : pdf_fixture::one_ink_spaces("0.1 0.2 0.9")) {
        SCOPED_TRACE(space);
        const std::string pdf = import_fixture::pages_pdf(
            {{"/MediaBox [0 0 612 792] /Resources << /XObject << /Im1 5 0 R >> >>", "q 320 0 0 160 72 500 cm /Im1 Do Q"}},
            "", "",
            {pdf_fixture::stream(std::string(jpeg.begin(), jpeg.end()),
                                 "/Type /XObject /Subtype /Image /Width 16 /Height 8 /BitsPerComponent 8 "
                                 "/Filter /DCTDecode /ColorSpace " + space)});
        const Bytes file = import_fixture::bytes(pdf);
        testing::internal::CaptureStderr();
        const auto r = import_project(file, text::FontLibrary{});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(r) << r.error();
        const auto theirs = raster_fixture::pdftoppm_rgb(file);
        if (!theirs) GTEST_SKIP() << "pdftoppm missing";
        const text::FontLibrary fonts;
        // The halves, 20 points in from every edge: the picture spans x 72 … 392, y 132 … 292.
        struct Region {
            const char* name;
            int x0, x1;
        };
        const Region regions[] = {{"the light tint", 92, 212}, {"full ink", 252, 372}};
        // Where the means of the regions differ by more than 6 levels in a channel; empty when alike.
        const auto unlike = [&](const raster_fixture::Rgb& ours) {
            std::string out;
            for (const Region& g : regions) {
                const auto a = ours.mean(g.x0, 152, g.x1, 272), b = theirs->mean(g.x0, 152, g.x1, 272);
                for (std::size_t c = 0; c < 3; ++c)
                    if (std::abs(a[c] - b[c]) > 6)
                        out += std::string(g.name) + " channel " + std::to_string(c) + ": " + std::to_string(a[c]) +
                               " against " + std::to_string(b[c]) + "; ";
            }
            return out;
        };
        document::Document page = r->pages[0];
        EXPECT_EQ(unlike(raster_fixture::draw_rgb(page, fonts, theirs->width, theirs->height)), "");
        // pdftoppm shows the ink: blue, not a grey.
        const auto ink = theirs->mean(252, 152, 372, 272);
        EXPECT_GT(ink[2] - ink[0], 150);

        std::size_t pictures = 0;
        for (auto& o : page.objects)
            if (auto* img = o.get_if<document::ImageObject>()) {
                ++pictures;
                auto grey = std::make_shared<std::vector<std::uint8_t>>(*img->image.rgba);
                for (std::size_t i = 0; i + 3 < grey->size(); i += 4) {
                    const auto v = static_cast<std::uint8_t>(((*grey)[i] + (*grey)[i + 1] + (*grey)[i + 2]) / 3);
                    (*grey)[i] = (*grey)[i + 1] = (*grey)[i + 2] = v;
                }
                img->image.rgba = grey;
                img->image.id = vg::next_image_id();
            }
        ASSERT_EQ(pictures, 1u);
        EXPECT_NE(unlike(raster_fixture::draw_rgb(page, fonts, theirs->width, theirs->height)), "");
    }
}

// ---- the first page's master -------------------------------------------------------------------

// Four pages under a running head; from page 2 on a table's header row repeats where page 1 has
// its title. Page 1 drawn with the master objects the window draws behind it (its first-page
// variant) is drawn as pdftoppm draws it, as is page 2 with the whole master; page 1 with the
// master's every object would show the header over the title, and fails.
TEST(PdfImportShown, TheFirstPageDrawsWithItsOwnMasterVariant) {
    if (!export_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts missing";
    std::vector<std::string> contents;
    for (int i = 0; i < 4; ++i) {
        std::string c = "BT /F1 16 Tf 1 0 0 1 72 750 Tm (Annual report of the society) Tj ET ";
        c += i == 0 ? "BT /F1 28 Tf 1 0 0 1 72 690 Tm (The year in review) Tj ET "
                    : "BT /F1 16 Tf 1 0 0 1 72 700 Tm (Issue, owner and status of the work) Tj ET ";
        for (int line = 0; line < 6; ++line)
            c += "BT /F1 16 Tf 1 0 0 1 72 " + std::to_string(600 - 22 * line) + " Tm (Body text of page " +
                 std::to_string(i + 1) + ", line " + std::to_string(line + 1) + " of the report.) Tj ET ";
        contents.push_back(c);
    }
    const Bytes file = import_fixture::bytes(sans_pdf(contents));
    testing::internal::CaptureStderr();
    const auto r = import_project(file, text::FontLibrary{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->pages.size(), 4u);
    ASSERT_EQ(r->masters.size(), 1u);
    const text::FontLibrary fonts;
    const auto name_of = [&](std::size_t i) -> const std::optional<std::string>& { return r->pages[i].master; };
    const auto drawn = [&](std::size_t i, const document::Document& master, int w, int h) {
        const auto objects = document::resolve_master_objects(master, unsigned(i + 1), 4, fonts);
        const auto embedded = master.embedded_font_data();
        return raster_fixture::draw(r->pages[i], fonts, w, h, {objects, embedded, master.brushes});
    };
    for (std::size_t i : {0u, 1u}) {
        SCOPED_TRACE(i);
        const document::Document* master = document::master_for_page(i, name_of, r->masters, r->layout.two_sided, false);
        ASSERT_TRUE(master);
        const auto theirs = raster_fixture::pdftoppm(file, int(i + 1));
        if (!theirs) GTEST_SKIP() << "pdftoppm missing";
        const auto d = raster_fixture::compare(drawn(i, *master, theirs->width, theirs->height), *theirs);
        EXPECT_GT(d.dark_theirs, 1000);
        EXPECT_TRUE(raster_fixture::alike(d)) << figures(d);
        if (i == 0) {
            const auto s = raster_fixture::compare(
                drawn(i, r->masters[0].second.page, theirs->width, theirs->height), *theirs);
            EXPECT_FALSE(raster_fixture::alike(s)) << "with every master object: " << figures(s);
        }
    }
}

}  // namespace
