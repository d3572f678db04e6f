// Flowing a Word body's items over pages: paragraphs cut line by line, pictures scaled into the
// text area, tables split between rows, framed paragraphs sharing a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "docx/docx_import.h"
#include "editing/para_edit.h"
#include "render/image_io.h"
#include "test_layout.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using docx_import::Item;
using document::Object;

// Text area 100 × 100 at (20, 30) on a 140 × 160 page: with the fixed layout a 10-point
// paragraph has 20 characters a line and lines 10 apart.
constexpr double kW = 100, kH = 100, kLeft = 20, kTop = 30, kPageW = 140, kPageH = 160;

// One run, with the style left at its defaults. Under the fixed layout the text length and the
// size alone set the line count: 190 letters at size 10 make ten lines, the last half full, which
// is exactly a 100-point text area.
richtext::Paragraph para(const std::string& text, double size = 10) {
    richtext::Paragraph p;
    richtext::TextRun r;
    r.text = text;
    r.size = size;
    p.runs.push_back(r);
    return p;
}

// n characters cycling through the alphabet, so that every cut shows where it fell.
std::string letters(std::size_t n, char from = 'a') {
    // The alphabet's period of 26 does not divide the 20-character line, so neighbouring lines
    // start with different letters: at size 10 they begin with a, u, o. A head cut one line early
    // or late therefore compares unequal even where its length is not looked at. Passing 'A' sets
    // a second paragraph apart from the first.
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += char(from + i % 26);
    return s;
}

Item item(richtext::Paragraph p) { return Item{Item::Para{std::move(p)}}; }

// Makes a real PNG, so that the importer can read the pixel size from its header. A failed
// encoding fails the test and yields an empty buffer rather than a null pointer.
docx_import::Bytes png(std::uint32_t w, std::uint32_t h) {
    // The width is widened before multiplying so that the product is not computed in 32 bits. Each
    // byte is 200, alpha included.
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, 200);
    auto bytes = image_io::encode_png(rgba, w, h);
    EXPECT_TRUE(bytes);
    return std::make_shared<const std::vector<std::uint8_t>>(bytes ? *bytes : std::vector<std::uint8_t>{});
}

// A picture of no height: it moves nothing, and stands where the cursor is.
Item probe() {
    // Without a position the drawing is inline, so it is placed at the cursor. Put last in the
    // item list, it lets probe_y read where the flow had got to.
    docx_import::Drawing d;
    d.imgs.push_back({"png", png(1, 1), 2, 2});
    d.width = 2;
    return Item{Item::Drawing{d}};
}
// Reads the cursor in page coordinates, so callers add the text area's top. It relies on the probe
// being the last item flowed, hence the last object of the last page. If that object is not an
// image the result is NAN, which fails a later EXPECT_NEAR too, since no comparison with NAN
// holds.
double probe_y(const docx_import::Flowed& out) {
    const auto& last = out.pages.back().back();
    const auto* img = last.get_if<document::ImageObject>();
    EXPECT_TRUE(img);
    return img ? img->xform.f : NAN;
}

// The texts of the block frames of a page, one string per paragraph.
std::vector<std::string> block_texts(const std::vector<Object>& page) {
    // Frames are run together in object order and other objects are skipped, so this shows which
    // paragraphs are on a page but not how they are divided among frames. Tests that care about
    // the division count the frames themselves.
    std::vector<std::string> out;
    for (const Object& o : page)
        if (const auto* pt = o.get_if<document::ParagraphText>())
            for (const auto& p : pt->content.paragraphs) out.push_back(p.plain_text());
    return out;
}

template <class T>
std::vector<const T*> all_of(const std::vector<Object>& page) {
    // The pointers lead into the page's own vector: they stay valid only while the Flowed result
    // lives and its page is not resized.
    std::vector<const T*> out;
    for (const Object& o : page)
        if (const T* t = o.get_if<T>()) out.push_back(t);
    return out;
}

// Runs the flow under the fixed layout, which is what makes the line counts in these tests exact.
// Only the size of the text area can be varied; its corner and the page size stay the same, so the
// picture cases with a 468-point text area still pass a 140-point page.
struct DocxFlow : ::testing::Test {
    test_layout::FixedLayout fixed;
    text::FontLibrary fonts;
    docx_import::Flowed run(std::vector<Item> items, double w = kW, double h = kH) {
        return docx_import::flow(std::move(items), fonts, w, h, kLeft, kTop, kPageW, kPageH);
    }
};

// Checks what a cut does to the paragraph's style as well as to its text. The first paragraph
// takes 60 of the 100 points, so four 10-point lines, 80 letters, stay behind and 120 go on.
TEST_F(DocxFlow, ParagraphCutAtTheLinesThatFit) {
    // Six lines leave room for four of the ten lines that follow.
    richtext::Paragraph first = para(letters(120));
    richtext::Paragraph ten = para(letters(200, 'A'));
    ten.style.space_before = 5;
    ten.style.first_indent = 7;
    ten.style.left_indent = 3;
    ten.style_name = "Body";
    const auto out = run({item(first), item(ten)});
    ASSERT_EQ(out.pages.size(), 2u);
    EXPECT_EQ(block_texts(out.pages[0]), (std::vector<std::string>{letters(120), letters(80, 'A')}));
    const std::string rest = letters(200, 'A').substr(80);
    EXPECT_EQ(block_texts(out.pages[1]), (std::vector<std::string>{rest}));

    // The head is the second paragraph of the frame it shares with the six-line one, while the
    // tail opens a new frame on the next page.
    const auto& head = out.pages[0][0].get_if<document::ParagraphText>()->content.paragraphs[1];
    const auto& tail = out.pages[1][0].get_if<document::ParagraphText>()->content.paragraphs[0];
    EXPECT_EQ(head.style, ten.style);
    // Space before and the first-line indent belong to the paragraph's real start, so the tail
    // drops them. The left indent applies to each line and the style name to the whole paragraph,
    // so both survive the cut.
    EXPECT_EQ(tail.style.space_before, 0);
    EXPECT_EQ(tail.style.first_indent, 0);
    EXPECT_EQ(tail.style.left_indent, 3);
    EXPECT_EQ(tail.style_name, "Body");
    // Plain body text leaves no records. keep is filled for framed paragraphs and positioned text
    // boxes, wrap for anchored pictures, as the tests further down show.
    EXPECT_TRUE(out.keep.empty());
    EXPECT_TRUE(out.wrap.empty());

    // The block frames: text-area wide, at the top of the text area of each page.
    for (const auto& page : out.pages) {
        const auto* pt = page[0].get_if<document::ParagraphText>();
        EXPECT_EQ(pt->frame.kind, document::FrameKind(document::FrameKind::Box{kW}));
        EXPECT_EQ(pt->frame.column_gap, 12);
        EXPECT_FALSE(pt->frame.height);
        EXPECT_EQ(pt->xform, geom::Affine::translate(kLeft, kTop));
    }
}

// Each case lists the paragraph texts expected on each page, so a missing page, an extra empty one
// or a misplaced cut all show up in one comparison.
TEST_F(DocxFlow, PagesFromParagraphsAndBreaks) {
    richtext::Paragraph broken = para("after break");
    broken.style.page_break_before = true;
    richtext::Paragraph huge = para("x", 400);  // one line taller than the page
    struct Case {
        const char* what;
        std::vector<Item> items;
        std::vector<std::vector<std::string>> pages;
    };
    std::vector<Case> cases;
    cases.push_back({"a break before the first paragraph makes no empty page", {item(broken), item(para("b"))},
                     {{"after break", "b"}}});
    cases.push_back({"a break before a later paragraph", {item(para("a")), item(broken)}, {{"a"}, {"after break"}}});
    cases.push_back({"a line too tall for any page stays on the empty one", {item(huge), item(para("b"))},
                     {{"x"}, {"b"}}});
    // The section item neither starts a page nor drops the paragraph before it: both paragraphs
    // end up on the one page.
    cases.push_back({"a section break keeps the page",
                     {item(para("a")), Item{Item::Section{}}, item(para("b"))},
                     {{"a", "b"}}});
    // 25 lines: 10, 10 and 5, cut at line starts.
    cases.push_back({"a long paragraph over three pages",
                     {item(para(letters(500)))},
                     {{letters(500).substr(0, 200)}, {letters(500).substr(200, 200)}, {letters(500).substr(400)}}});
    // A full page: the next paragraph moves whole, with no empty head left behind.
    cases.push_back({"no line fits: the paragraph moves whole",
                     {item(para(letters(190))), item(para(letters(40, 'A'))), item(para("z"))},
                     {{letters(190)}, {letters(40, 'A'), "z"}}});
    // Nine lines used: one more fits.
    cases.push_back({"one line fits",
                     {item(para(letters(180))), item(para(letters(40, 'A')))},
                     {{letters(180), letters(20, 'A')}, {letters(40, 'A').substr(20)}}});
    // The items are moved into the flow, so the loop needs a mutable case, and c.items must not be
    // used after the call.
    for (auto& c : cases) {
        const auto out = run(std::move(c.items));
        std::vector<std::vector<std::string>> got;
        for (const auto& page : out.pages) got.push_back(block_texts(page));
        EXPECT_EQ(got, c.pages) << c.what;
    }
}

// A drawing larger than the text area shrinks by one factor for both axes: 100 by 1000 in a height
// of 500 becomes 50 by 500. The cursor then moves by the placed height plus a gap of 6, and it
// moves by that gap even when nothing could be placed.
TEST_F(DocxFlow, InlinePicturesScaleIntoTheTextArea) {
    struct Case {
        const char* what;
        docx_import::PlacedImg img;
        double width, height;  // of the drawing
        double text_w, text_h;
        geom::Rect box;  // placed, page coordinates; empty when nothing is placed
        double cursor;   // where the next inline picture goes, from the text area's top
        std::size_t pages = 1;
    };
    // Just the first four letters of a GIF, with no size or pixels to read. The importer must then
    // rely on the drawing's extent alone.
    const auto raw = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'G', 'I', 'F', '8'});
    const Case cases[] = {
        {"1000 pt wide in 468 scales by 0.468", {"png", png(2, 1), 1000, 500}, 1000, 500, 468, 648,
         {kLeft, kTop, kLeft + 468, kTop + 234}, 234 + 6},
        // Even a picture of no height goes to the next page past the end of the text area.
        {"taller than the page shrinks to its height", {"png", png(2, 1), 100, 1000}, 100, 1000, 468, 500,
         {kLeft, kTop, kLeft + 50, kTop + 500}, 0, 2},
        {"no extent: 0.75 pt a pixel", {"png", png(4, 2), 0, 0}, 0, 0, 468, 648, {kLeft, kTop, kLeft + 3, kTop + 1.5},
         1.5 + 6},
        {"undecodable with an extent: a box of that size", {"gif", raw, 40, 30}, 40, 30, 468, 648,
         {kLeft, kTop, kLeft + 40, kTop + 30}, 30 + 6},
        {"undecodable without an extent: nothing", {"gif", raw, 0, 0}, 0, 0, 468, 648, {}, 6},
    };
    for (const Case& c : cases) {
        docx_import::Drawing d;
        d.imgs.push_back(c.img);
        d.width = c.width;
        d.height = c.height;
        const auto out = run({Item{Item::Drawing{d}}, probe()}, c.text_w, c.text_h);
        ASSERT_EQ(out.pages.size(), c.pages) << c.what;
        auto images = all_of<document::ImageObject>(out.pages[0]);
        // On a single page the probe lies beside the picture under test and would be counted with
        // it. With two pages it has gone to the second, so the first needs no correction.
        if (c.pages == 1) images.pop_back();  // the probe
        if (c.box.is_empty()) {
            EXPECT_TRUE(images.empty()) << c.what;
        } else {
            ASSERT_EQ(images.size(), 1u) << c.what;
            const geom::Rect b = Object(*images[0]).bbox();
            EXPECT_NEAR(b.x0, c.box.x0, 1e-9) << c.what;
            EXPECT_NEAR(b.y0, c.box.y0, 1e-9) << c.what;
            EXPECT_NEAR(b.x1, c.box.x1, 1e-9) << c.what;
            EXPECT_NEAR(b.y1, c.box.y1, 1e-9) << c.what;
            EXPECT_EQ(images[0]->data, c.img.data) << c.what;
            // The original bytes and extension are kept with the placed image, also for the bytes
            // that cannot be decoded.
            EXPECT_EQ(images[0]->ext, c.img.ext) << c.what;
            // Placed by its header's size, decoded only when read.
            EXPECT_EQ(images[0]->image.rgba.ready(), c.img.ext != "png") << c.what;
            // For the PNG the pixels are not ready at first but are there when asked for. For the
            // raw bytes it is the other way round: the answer is ready at once, and it is that
            // there are no pixels. The ready() check has to come first, before anything reads the
            // image.
            EXPECT_EQ(bool(images[0]->image.rgba), c.img.ext == "png") << c.what;
        }
        EXPECT_NEAR(probe_y(out), kTop + c.cursor, 1e-9) << c.what;
    }
}

// An offset or alignment flagged true is measured from the page, one flagged false from the text
// area. Centring 40 points on the 140-point page gives x = 50; aligning 20 points to the end of
// the text area gives y = 30 + 100 - 20 = 110. A wrap record is made when the wrap kind or a
// distance is not zero, so kind 0 with a distance of 1 still gets one.
TEST_F(DocxFlow, AnchoredPicturesStandWhereTheirRulesSayAndKeepTheirWrap) {
    using docx_import::AxisAlign;
    using docx_import::AxisOffset;
    struct Case {
        const char* what;
        docx_import::AxisPos h, v;
        std::uint8_t wrap;
        std::array<float, 4> dist;
        geom::Point at;
        bool record;
    };
    const Case cases[] = {
        {"page offsets", AxisOffset{true, 72}, AxisOffset{true, 10}, 0, {}, {72, 10}, false},
        {"margin offsets", AxisOffset{false, 5}, AxisOffset{false, 6}, 1, {}, {kLeft + 5, kTop + 6}, true},
        {"centred on the page, at the end of the text area", AxisAlign{1, true}, AxisAlign{2, false}, 2,
         {3, 0, 3, 0}, {(kPageW - 40) / 2, kTop + kH - 20}, true},
        {"another wrap with distances", AxisAlign{0, false}, AxisAlign{0, true}, 0, {0, 1, 0, 0}, {kLeft, 0}, true},
    };
    for (const Case& c : cases) {
        docx_import::Drawing d;
        d.imgs.push_back({"png", png(4, 2), 40, 20});
        d.width = 40;
        d.height = 20;
        d.position = std::pair{c.h, c.v};
        d.wrap = c.wrap;
        d.dist = c.dist;
        // Anchored pictures neither flush the paragraphs before them nor move the cursor.
        const auto out = run({item(para("a")), Item{Item::Drawing{d}}, item(para("b"))});
        ASSERT_EQ(out.pages.size(), 1u) << c.what;
        const auto& page = out.pages[0];
        // Two objects, not three: "a" and "b" share one frame because the picture between them did
        // not flush the pending text. The picture is added at once and the text at the end, so the
        // picture has index 0, which is the index its wrap record must name.
        ASSERT_EQ(page.size(), 2u) << c.what;
        EXPECT_EQ(block_texts(page), (std::vector<std::string>{"a", "b"})) << c.what;
        const auto* img = page[0].get_if<document::ImageObject>();
        ASSERT_TRUE(img) << c.what;
        EXPECT_NEAR(img->xform.e, c.at.x, 1e-9) << c.what;
        EXPECT_NEAR(img->xform.f, c.at.y, 1e-9) << c.what;
        if (c.record) {
            ASSERT_EQ(out.wrap.size(), 1u) << c.what;
            EXPECT_EQ(out.wrap[0].page, 0u);
            EXPECT_EQ(out.wrap[0].object, 0u);
            EXPECT_EQ(out.wrap[0].kind, c.wrap);
            EXPECT_EQ(out.wrap[0].margins, c.dist);
        } else {
            EXPECT_TRUE(out.wrap.empty()) << c.what;
        }
    }
}

// The 10 by 10 drawing is stretched to the 40 by 20 extent, by 4 across and 2 down, so its
// rectangle fills the whole box. Inline and anchored placement follow the same rules as for raster
// pictures, except that no wrap record is made.
TEST_F(DocxFlow, SvgPicturesBecomePathsWithoutWrapRecords) {
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                            "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"red\"/></svg>";
    const auto data = std::make_shared<const std::vector<std::uint8_t>>(svg.begin(), svg.end());
    docx_import::Drawing inline_svg;
    inline_svg.imgs.push_back({"svg", data, 40, 20});
    inline_svg.width = 40;
    inline_svg.height = 20;
    docx_import::Drawing anchored = inline_svg;
    anchored.position = std::pair{docx_import::AxisPos{docx_import::AxisOffset{true, 5}},
                                  docx_import::AxisPos{docx_import::AxisOffset{true, 7}}};
    // A raster picture with this wrap kind would get a record, so the empty list checked below is
    // due to the picture being an SVG.
    anchored.wrap = 2;
    const auto out = run({Item{Item::Drawing{inline_svg}}, Item{Item::Drawing{anchored}}, probe()});
    ASSERT_EQ(out.pages.size(), 1u);
    const auto paths = all_of<document::VectorPath>(out.pages[0]);
    ASSERT_EQ(paths.size(), 2u);
    const geom::Rect a = Object(*paths[0]).bbox(), b = Object(*paths[1]).bbox();
    EXPECT_NEAR(a.x0, kLeft, 1e-6);
    EXPECT_NEAR(a.y0, kTop, 1e-6);
    EXPECT_NEAR(a.x1, kLeft + 40, 1e-6);
    EXPECT_NEAR(a.y1, kTop + 20, 1e-6);
    EXPECT_NEAR(b.x0, 5, 1e-6);
    EXPECT_NEAR(b.y0, 7, 1e-6);
    EXPECT_TRUE(out.wrap.empty());
    // 20 points of inline picture plus the gap of 6. The anchored one adds nothing.
    EXPECT_NEAR(probe_y(out), kTop + 26, 1e-9);
}

// Makes a two-column table with the row's number in the first cell and nothing in the second, so
// the first column tells which source rows reached a page. The minimum height is set per row; with
// 30 points it exceeds the single 10-point line, which therefore does not decide the height.
document::TableObject table_of_rows(std::size_t rows, double row_height) {
    document::TableObject t;
    t.col_widths = {60, 60};
    for (std::size_t r = 0; r < rows; ++r) {
        richtext::RichText text = richtext::RichText::plain("r" + std::to_string(r), 0, 10, richtext::default_text_color());
        t.cells.push_back({t.fresh_cell(), t.fresh_cell()});
        t.cells.back()[0].content = text;
        t.row_min.push_back(row_height);
    }
    t.row_heights.assign(rows, row_height);
    return t;
}

std::string first_cell(const document::TableObject& t, std::size_t row) {
    return t.cells[row][0].content.plain_text();
}

// A page takes as many rows as fit, but a cut may not pass through a merged cell. With 30-point
// rows three fit in 100 points. When rows 2 and 3 are merged, a cut after row 2 would split them,
// so the first page ends after row 1 and the second holds rows 2 to 4.
TEST_F(DocxFlow, TablesSplitBetweenRowsAndKeepMergedRowsTogether) {
    struct Case {
        const char* what;
        std::size_t rows;
        std::vector<std::size_t> merged;  // rows whose first cell spans two rows
        std::vector<std::vector<std::string>> parts;  // first cells per page
    };
    const Case cases[] = {
        {"ten rows of 30 over three pages", 10, {}, {{"r0", "r1", "r2"}, {"r3", "r4", "r5"}, {"r6", "r7", "r8"}, {"r9"}}},
        {"rows 2 and 3 merged go to the next page together", 10, {2},
         {{"r0", "r1"}, {"r2", "r3", "r4"}, {"r5", "r6", "r7"}, {"r8", "r9"}}},
        {"no boundary fits: the first valid one", 4, {0, 2}, {{"r0", "r1"}, {"r2", "r3"}}},
    };
    for (const Case& c : cases) {
        document::TableObject t = table_of_rows(c.rows, 30);
        // The columns total 240 points against a text area of 100, so each shrinks by 100/240 to
        // 50. Each part of the table must carry the scaled widths.
        t.col_widths = {120, 120};  // twice the text area: scaled to it
        for (std::size_t r : c.merged) {
            t.cells[r][0].row_span = 2;
            // The cell below a two-row span has to be marked as covered, or the table would not be
            // well formed and the check below would stop the test.
            t.cells[r + 1][0] = document::TableObject::blank_covered_cell();
        }
        // Picks out the third case. Each merged pair is then 120 points high in a 100-point area,
        // so the flow must take the first allowed cut although it overflows; otherwise it could
        // not go on.
        if (c.merged == std::vector<std::size_t>{0, 2}) {
            for (auto& m : t.row_min) m = 60;  // two merged rows are taller than a page
        }
        ASSERT_TRUE(t.is_well_formed()) << c.what;
        const auto out = run({Item{Item::Table{t}}});
        ASSERT_EQ(out.pages.size(), c.parts.size()) << c.what;
        for (std::size_t p = 0; p < out.pages.size(); ++p) {
            const auto tables = all_of<document::TableObject>(out.pages[p]);
            ASSERT_EQ(tables.size(), 1u) << c.what << " page " << p;
            const document::TableObject& part = *tables[0];
            EXPECT_TRUE(part.is_well_formed()) << c.what << " page " << p;
            EXPECT_EQ(part.col_widths, (std::vector<double>{50, 50})) << c.what;
            EXPECT_EQ(part.xform, geom::Affine::translate(kLeft, kTop)) << c.what;
            std::vector<std::string> firsts;
            for (std::size_t r = 0; r < part.rows(); ++r) {
                const auto a = part.anchor_of(r, 0);
                // anchor_of gives the cell that owns this position. If it lies in another row,
                // this one is covered, and it gets a name ending in a question mark, numbered
                // within this part. On the second page of the merged case, source row 3 is the
                // part's row 1 and reads "r1?" until the loop below puts in "r3".
                firsts.push_back(a && a->row == r ? first_cell(part, r) : "r" + std::to_string(r) + "?");
            }
            // Covered cells hold no text: name them after their anchor's row.
            std::vector<std::string> want = c.parts[p];
            for (std::size_t r = 0; r < want.size(); ++r)
                if (firsts[r].back() == '?') firsts[r] = want[r];
            EXPECT_EQ(firsts, want) << c.what << " page " << p;
            ASSERT_EQ(part.row_heights.size(), part.rows());
        }
    }
}

TEST_F(DocxFlow, ATableAfterTextStartsOnTheNextPageWhenItDoesNotFit) {
    // Nine lines of text leave 10 points: the 60-point table is split nowhere but moves.
    document::TableObject t = table_of_rows(2, 30);
    // Here even the first 30-point row does not fit in the 10 points left, so the whole table goes
    // to a fresh page.
    const auto out = run({item(para(letters(180))), Item{Item::Table{t}}, item(para("after"))});
    ASSERT_EQ(out.pages.size(), 2u);
    EXPECT_TRUE(all_of<document::TableObject>(out.pages[0]).empty());
    const auto tables = all_of<document::TableObject>(out.pages[1]);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->rows(), 2u);
    EXPECT_EQ(tables[0]->xform, geom::Affine::translate(kLeft, kTop));
    // The text after it starts 6 points below it.
    const auto blocks = all_of<document::ParagraphText>(out.pages[1]);
    ASSERT_EQ(blocks.size(), 1u);
    // The frame starts at the table's 60 points plus the gap of 6, the same gap that follows an
    // inline picture.
    EXPECT_EQ(blocks[0]->xform, geom::Affine::translate(kLeft, kTop + 66));
}

// Consecutive framed paragraphs join when position and width agree within a small tolerance, and
// the frame stays where the first one put it. Widths under 24 are raised to 24, yet two paragraphs
// that both ask for 10 must still be recognised as equal: the raised width of the frame must not
// count as a difference.
TEST_F(DocxFlow, FramedParagraphsAtOnePlaceShareAFrame) {
    struct Case {
        const char* what;
        double w1, x2, w2;
        std::vector<std::size_t> frames;  // paragraphs per frame
        double width;                     // of the first frame
    };
    const Case cases[] = {
        {"same place and width", 50, 10, 50, {2}, 50},
        {"10 wide: one frame 24 wide", 10, 10, 10, {2}, 24},
        {"another x", 50, 11, 50, {1, 1}, 50},
        {"another width", 50, 10, 60, {1, 1}, 50},
        {"a quarter point apart counts as the same", 50, 10.1, 50, {2}, 50},
    };
    for (const Case& c : cases) {
        const auto out = run({Item{Item::Framed{para("one"), 10, 20, c.w1}}, Item{Item::Framed{para("two"), c.x2, 20, c.w2}}});
        ASSERT_EQ(out.pages.size(), 1u) << c.what;
        const auto frames = all_of<document::ParagraphText>(out.pages[0]);
        std::vector<std::size_t> counts;
        for (const auto* f : frames) counts.push_back(f->content.paragraphs.size());
        EXPECT_EQ(counts, c.frames) << c.what;
        EXPECT_EQ(frames[0]->frame.width(), c.width) << c.what;
        EXPECT_EQ(frames[0]->xform, geom::Affine::translate(10, 20)) << c.what;
        // There is one keep record per frame, not per paragraph, each a pair of page and object
        // index. The frames are the only objects on page 0, so the object index equals the frame's
        // number.
        ASSERT_EQ(out.keep.size(), c.frames.size()) << c.what;
        for (std::size_t i = 0; i < out.keep.size(); ++i)
            EXPECT_EQ(out.keep[i], (std::pair<std::size_t, std::size_t>{0, i})) << c.what;
    }

    // A text box at a framed paragraph's place stays a frame of its own, before and after it.
    docx_import::Drawing box;
    box.text = {para("boxed")};
    box.width = 50;
    box.position = std::pair<docx_import::AxisPos, docx_import::AxisPos>{docx_import::AxisOffset{true, 10},
                                                                        docx_import::AxisOffset{true, 20}};
    // All four items have the same corner and width, so place alone would merge them. The framed
    // paragraph after a text box must not join the box, nor may "two" reach past the second box to
    // join "one".
    const auto out = run({Item{Item::Drawing{box}}, Item{Item::Framed{para("one"), 10, 20, 50}},
                          Item{Item::Drawing{box}}, Item{Item::Framed{para("two"), 10, 20, 50}}});
    ASSERT_EQ(out.pages.size(), 1u);
    std::vector<std::string> texts;
    for (const auto* f : all_of<document::ParagraphText>(out.pages[0])) texts.push_back(f->content.plain_text());
    EXPECT_EQ(texts, (std::vector<std::string>{"boxed", "one", "boxed", "two"}));
    EXPECT_EQ(out.keep.size(), 4u);
}

// With nothing pending the flush adds no object, so callers need not check first. Otherwise the
// paragraphs are moved out and the list is left empty for the next block. The frame's y is the sum
// of the second and third arguments, 2 + 3 = 5, and the fourth is its width. Id and sequence
// number are still 0 at this point.
TEST(DocxFlowBlock, FlushMovesThePendingParagraphsIntoOneFrame) {
    std::vector<Object> objects;
    std::vector<richtext::Paragraph> pending;
    docx_import::flush_block(objects, pending, 1, 2, 3, 4);
    EXPECT_TRUE(objects.empty());
    pending = {para("a"), para("b")};
    docx_import::flush_block(objects, pending, 1, 2, 3, 4);
    EXPECT_TRUE(pending.empty());
    ASSERT_EQ(objects.size(), 1u);
    const auto* pt = objects[0].get_if<document::ParagraphText>();
    ASSERT_TRUE(pt);
    EXPECT_EQ(block_texts(objects), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(pt->xform, geom::Affine::translate(1, 5));
    EXPECT_EQ(pt->frame.width(), 4);
    EXPECT_FALSE(pt->flow);
    EXPECT_EQ(pt->id, 0u);
    EXPECT_EQ(pt->seq, 0u);
}

// ---- One layout per paragraph gives what laying out every tail again gives ----

// The cut as each page lays the rest of the paragraph out afresh: the heads per page and the
// height of the last tail.
struct Cuts {
    std::vector<std::string> heads;
    double last = 0;
};
// The plain but costly reference for the flow: lay out the paragraph, keep the lines that fit, and
// start over with the rest as a paragraph of its own. It takes the paragraph by value because each
// round cuts it down.
Cuts tails_laid_out_again(richtext::Paragraph p, const text::FontLibrary& fonts, double w, double h) {
    Cuts out;
    while (true) {
        richtext::RichText rt;
        rt.paragraphs.push_back(p);
        const auto laid = text_layout::layout_excl(rt, fonts, {}, {}, w, 0, false);
        // The rest fits whole, so it is the last part, and its height is where the flow's cursor
        // should end.
        if (laid.height <= h) {
            out.heads.push_back(p.plain_text());
            out.last = laid.height;
            return out;
        }
        std::size_t j = 0;
        while (j < laid.lines.size() && laid.lines[j].bottom() <= h) ++j;
        if (j == 0) ADD_FAILURE() << "no line fits";
        // With no line fitting, the cut would fall at the start and leave the paragraph as it was,
        // so the loop would never end.
        if (j == 0) return out;
        // Line j is the first that does not fit, so its start is both the end of the head and the
        // beginning of the tail.
        auto [head, tail] = para_edit::split_runs(p.runs, laid.lines[j].start());
        richtext::Paragraph hp = p;
        hp.runs = head;
        out.heads.push_back(hp.plain_text());
        p.runs = tail;
        // The same resets the flow makes for a tail. They must be in place before the next round,
        // or its first line would be laid out as a paragraph start and the breaks would differ.
        p.style.space_before = 0;
        p.style.first_indent = 0;
    }
}

// Uses the real layout, not the fixture's fixed one, because lines of uneven height and real word
// breaks are where a single layout could drift from repeated ones. Without the font there is
// nothing to measure, so the test is skipped.
TEST(DocxFlowReal, ACutParagraphMatchesItsTailsLaidOutAgain) {
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0}});
    if (!fonts.font_data(0)) GTEST_SKIP() << "DejaVu Sans is not installed";
    std::string words;
    // 37 shares no factor with 1000, so the 400 numbers are all different, and a cut at the wrong
    // word cannot pass unnoticed.
    for (int i = 0; i < 400; ++i) words += (i % 7 == 0 ? "Mixed " : "words ") + std::to_string(i * 37 % 1000) + " ";
    struct Case {
        const char* what;
        double space_before, first_indent, leading;
        std::optional<double> exact;
        bool hyphenate;
    };
    const Case cases[] = {
        {"plain", 0, 0, 1.2, {}, false},
        {"space before and indent", 14, 30, 1.2, {}, false},
        {"loose leading", 6, -12, 2.0, {}, false},
        {"exact line pitch", 3, 10, 1.2, 17.5, false},
        {"hyphenated", 0, 20, 1.2, {}, true},
    };
    for (const Case& c : cases) {
        richtext::Paragraph p;
        // Runs of two sizes so that lines differ in height.
        for (std::size_t at = 0; at < words.size(); at += 300) {
            richtext::TextRun r;
            r.text = words.substr(at, 300);
            // Runs starting at 0, 600 and so on get size 11, those at 300, 900 and so on size 14.
            // The 300-character cuts ignore word ends, so a word may span both sizes.
            r.size = at % 600 == 0 ? 11 : 14;
            p.runs.push_back(r);
        }
        p.style.space_before = c.space_before;
        p.style.first_indent = c.first_indent;
        p.style.leading = c.leading;
        p.style.line_exact = c.exact;
        p.style.auto_hyphenate = c.hyphenate;
        p.style.language = "en";
        const double w = 200, h = 150;
        const Cuts want = tails_laid_out_again(p, fonts, w, h);
        // At least three cuts are needed so that tails of tails are compared as well. A paragraph
        // that fitted on one page would match without testing anything.
        ASSERT_GE(want.heads.size(), 4u) << c.what;

        // The text area starts at 0, 0, so the probe's y is directly the height of the last tail,
        // with no margin to subtract. Having no height, the probe adds no page of its own, and the
        // page count can be compared with the number of heads.
        const auto out = docx_import::flow({Item{Item::Para{p}}, probe()}, fonts, w, h, 0, 0, w, h);
        std::vector<std::string> heads;
        for (const auto& page : out.pages)
            for (const auto& t : block_texts(page)) heads.push_back(t);
        EXPECT_EQ(heads, want.heads) << c.what;
        EXPECT_EQ(out.pages.size(), want.heads.size()) << c.what;
        EXPECT_NEAR(probe_y(out), want.last, 1e-6) << c.what;
    }
}

}  // namespace
