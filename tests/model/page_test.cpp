/*
 * Checks page geometry against worked numbers: paper sizes and their text labels, orientation, and
 * the way a page template divides the area inside the margins into body rectangles. Where a test
 * has a Case table, one loop walks it, so a new case is a new row. Templates are tested in two
 * directions: body_blocks turns a template into rectangles for a given page, and from_columns
 * turns column widths and gaps into a template. Lengths are in points, 72 to the inch.
 */
#include "model/page.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using page::BodyRect;
using page::PageSize;
using page::PageTemplate;

// Half an inch on each side, which leaves a body box of 540 × 720 at (36, 36) on a Letter page;
// the expected rectangles below are worked out from that box.
const page::Margins k36{36, 36, 36, 36};

TEST(PageSize, LabelsAndDimensions) {
    struct Case {
        PageSize size;
        const char* label;
        double w, h;
    };
    const Case cases[] = {
        {PageSize::Letter, "Letter", 612, 792},
        {PageSize::Legal, "Legal", 612, 1008},
        {PageSize::Tabloid, "Tabloid", 792, 1224},
        {PageSize::A3, "A3", 841.8897637795276, 1190.5511811023623},
        {PageSize::A4, "A4", 595.2755905511812, 841.8897637795276},
        {PageSize::A5, "A5", 419.52755905511816, 595.2755905511812},
        {PageSize::A6, "A6", 297.6377952755906, 419.52755905511816},
        {PageSize::Postcard, "Postcard", 288, 432},
        {PageSize::Square, "Square", 576, 576},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page::label(c.size), c.label);
        EXPECT_EQ(page::parse_page_size(c.label), c.size);
        const auto dims = page::dimensions(c.size);
        // An assertion, because the next lines dereference dims.
        ASSERT_TRUE(dims) << c.label;
        EXPECT_EQ(dims->first, c.w) << c.label;  // exact: mm · 72 / 25.4 from left to right
        EXPECT_EQ(dims->second, c.h) << c.label;
    }
    // Custom has a label but no dimensions of its own: without a pair passed in, the lookup gives
    // nothing.
    EXPECT_EQ(page::label(PageSize::Custom), "Custom");
    EXPECT_FALSE(page::dimensions(PageSize::Custom));
    EXPECT_FALSE(page::parse_page_size("letter"));
    // The nine sizes in the table above plus Custom; a new size needs a row there and a new count
    // here.
    EXPECT_EQ(page::k_all_sizes.size(), 10u);
}

TEST(PageSize, OrientationAndCustomSize) {
    using page::Orientation;
    const std::pair<double, double> a4_landscape{841.8897637795276, 595.2755905511812};
    // The custom pair {1, 2} must have no effect on a named size; landscape just swaps A4's width
    // and height.
    EXPECT_EQ(page::dimensions(PageSize::A4, {1, 2}, Orientation::Landscape), a4_landscape);
    EXPECT_EQ(page::dimensions(PageSize::Custom, {100, 300}, Orientation::Portrait), (std::pair{100.0, 300.0}));
    EXPECT_EQ(page::dimensions(PageSize::Custom, {100, 300}, Orientation::Landscape), (std::pair{300.0, 100.0}));
    EXPECT_EQ(page::name(Orientation::Landscape), "Landscape");
    EXPECT_EQ(page::parse_orientation("Portrait"), Orientation::Portrait);
    EXPECT_FALSE(page::parse_orientation("Upright"));

    const page::PageLayout layout;
    EXPECT_EQ(layout.size, PageSize::Letter);
    // The custom size starts out equal to Letter, so switching a default layout to Custom leaves
    // the page the same.
    EXPECT_EQ(layout.custom, (std::pair{612.0, 792.0}));
    EXPECT_EQ(layout.margins, k36);
    EXPECT_FALSE(layout.two_sided);
}

TEST(PageTemplate, BodyBlocksOnLetter) {
    struct Case {
        const char* what;
        PageTemplate t;
        std::size_t page_index;
        std::vector<BodyRect> want;
    };
    // The rectangles are fractions of the body box, not points. The first is 0.5 × 540 = 270 wide
    // and 0.25 × 720 = 180 high; the second starts at 36 + 270 = 306 across and 36 + 360 = 396
    // down.
    page::PageTemplate::Blocks blocks{2, {}};
    blocks.rects[0] = {0.0f, 0.0f, 0.5f, 0.25f};
    blocks.rects[1] = {0.5f, 0.5f, 0.001f, 0.01f};  // raised to 8 wide and 50 high
    blocks.rects[2] = {0.1f, 0.1f, 0.1f, 0.1f};     // beyond n: ignored
    page::PageTemplate::Blocks no_blocks{0, {}};
    no_blocks.rects[0] = {0.25f, 0.0f, 0.5f, 1.0f};  // n 0 counts as 1
    // Columns are 27 apart: two take (540 - 27) / 2 = 256.5 each, three take (540 - 54) / 3 = 162
    // each. Magazine gives a full-width block a third of the height, 240, and two columns the
    // other 480. The block is on top for even page indexes and at the bottom for odd ones.
    const Case cases[] = {
        {"Margins", PageTemplate::Margins{}, 0, {{36, 36, 540, 720}}},
        {"Blank", PageTemplate::Blank{}, 0, {}},
        {"TwoColumn", PageTemplate::TwoColumn{}, 0, {{36, 36, 256.5, 720}, {319.5, 36, 256.5, 720}}},
        {"Columns(0)", PageTemplate::Columns{0}, 0, {{36, 36, 540, 720}}},
        {"Columns(3)", PageTemplate::Columns{3}, 0, {{36, 36, 162, 720}, {225, 36, 162, 720}, {414, 36, 162, 720}}},
        {"Magazine even", PageTemplate::Magazine{}, 0,
         {{36, 36, 540, 240}, {36, 276, 256.5, 480}, {319.5, 276, 256.5, 480}}},
        {"Magazine odd", PageTemplate::Magazine{}, 1,
         {{36, 36, 256.5, 480}, {319.5, 36, 256.5, 480}, {36, 516, 540, 240}}},
        {"Magazine index 2", PageTemplate::Magazine{}, 2,
         {{36, 36, 540, 240}, {36, 276, 256.5, 480}, {319.5, 276, 256.5, 480}}},
        {"Blocks", blocks, 0, {{36, 36, 270, 180}, {306, 396, 8, 50}}},
        {"Blocks n 0", no_blocks, 0, {{171, 36, 270, 720}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = c.t.body_blocks(k36, c.page_index, 612, 792);
        // Must stop the case on a mismatch, since the loop indexes both lists by the same i.
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].x, c.want[i].x) << i;
            EXPECT_DOUBLE_EQ(got[i].y, c.want[i].y) << i;
            EXPECT_DOUBLE_EQ(got[i].w, c.want[i].w) << i;
            EXPECT_DOUBLE_EQ(got[i].h, c.want[i].h) << i;
        }
    }
    EXPECT_FALSE(PageTemplate(PageTemplate::Blank{}).has_body());
    EXPECT_TRUE(PageTemplate().has_body());
}

TEST(PageTemplate, TinyPagesOverflowRatherThanVanish) {
    // Margins larger than the page: the box is still 50 × 50.
    const auto box = PageTemplate().body_blocks({100, 100, 100, 100}, 0, 120, 120);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0], (BodyRect{100, 100, 50, 50}));

    // Even without gaps, 540 / 200 is 2.7 a column, so the minimum width of 8 applies; 200 × 8 =
    // 1600 is already wider than the box.
    const auto many = PageTemplate(PageTemplate::Columns{200}).body_blocks(k36, 0, 612, 792);
    ASSERT_EQ(many.size(), 200u);
    for (const BodyRect& r : many) EXPECT_EQ(r.w, 8.0);
    EXPECT_GT(many.back().x + many.back().w, 612 - 36);  // runs past the right margin
}

TEST(PageTemplate, FromColumns) {
    struct Case {
        const char* what;
        std::vector<double> widths, gaps;
        PageTemplate want;
    };
    // Widths 100 and 200 with a gap of 20 make a total of 320. Positions and widths are stored as
    // fractions of it, so the second column starts at 120 / 320 = 0.375.
    page::PageTemplate::Blocks two{2, {}};
    two.rects[0] = {0.0f, 0.0f, static_cast<float>(100.0 / 320.0), 1.0f};
    two.rects[1] = {static_cast<float>(120.0 / 320.0), 0.0f, static_cast<float>(200.0 / 320.0), 1.0f};
    page::PageTemplate::Blocks three_missing_gap{3, {}};  // a missing gap counts 0
    // The total is 10 + 10 + 10 + 10 = 40: the columns start at 0, 20 and 30, with no space
    // between the last two.
    three_missing_gap.rects[0] = {0.0f, 0.0f, 0.25f, 1.0f};
    three_missing_gap.rects[1] = {0.5f, 0.0f, 0.25f, 1.0f};
    three_missing_gap.rects[2] = {0.75f, 0.0f, 0.25f, 1.0f};
    const double inf = std::numeric_limits<double>::infinity();
    // One width or none needs no columns and gives Margins. Ten widths give Columns, which holds
    // just a count, and that count stops at 255. A total that is zero, negative (10 - 30 + 5 =
    // -15) or infinite cannot be divided by, so the widths are dropped and the number of columns
    // alone decides.
    const Case cases[] = {
        {"none", {}, {}, PageTemplate::Margins{}},
        {"one", {300}, {20}, PageTemplate::Margins{}},
        {"two", {100, 200}, {20}, two},
        {"extra gaps ignored", {100, 200}, {20, 999}, two},
        {"missing gap", {10, 10, 10}, {10}, three_missing_gap},
        {"ten", std::vector<double>(10, 50.0), {}, PageTemplate::Columns{10}},
        {"three hundred", std::vector<double>(300, 5.0), {}, PageTemplate::Columns{255}},
        {"zero widths, two", {0, 0}, {}, PageTemplate::TwoColumn{}},
        {"zero widths, three", {0, 0, 0}, {}, PageTemplate::Columns{3}},
        {"negative total", {10, -30}, {5}, PageTemplate::TwoColumn{}},
        {"infinite width", {inf, 10}, {}, PageTemplate::TwoColumn{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PageTemplate::from_columns(c.widths, c.gaps), c.want);
    }
    EXPECT_FLOAT_EQ(two.rects[0].w, 0.3125f);
    EXPECT_FLOAT_EQ(two.rects[1].x, 0.375f);
    EXPECT_FLOAT_EQ(two.rects[1].w, 0.625f);
}

TEST(PageTemplate, TextForms) {
    for (const char* n : {"Margins", "Blank", "TwoColumn", "Magazine"}) {
        const auto t = PageTemplate::from_name(n);
        ASSERT_TRUE(t) << n;
        EXPECT_EQ(t->name(), n);
    }
    // Variants with data have a name but cannot be made from it alone.
    EXPECT_EQ(PageTemplate(PageTemplate::Columns{4}).name(), "Columns");
    EXPECT_EQ(PageTemplate(PageTemplate::Blocks{}).name(), "Blocks");
    EXPECT_FALSE(PageTemplate::from_name("Columns"));
    EXPECT_FALSE(PageTemplate::from_name("Blocks"));
    EXPECT_FALSE(PageTemplate::from_name("margins"));
    // Equality goes by variant: a Columns with a count of 2 is not the same template as TwoColumn.
    EXPECT_NE(PageTemplate(PageTemplate::Columns{2}), PageTemplate(PageTemplate::TwoColumn{}));
}

}  // namespace
