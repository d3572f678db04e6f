/*
 * Checks the arithmetic that places pages on screen. The Viewport tests cover zoom, offset,
 * fitting to the width and scroll spans; set_work feeds in the work area and page size, and
 * decides whether the view is framed again or left where the user put it. The PageStack tests
 * cover where neighbouring pages lie around the current one, which of them a rectangle shows, and
 * the easing of a page flip.
 */
#include "model/view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kW = 612, kH = 792;

TEST(Viewport, StartsAsTheApplicationSeedsIt) {
    const view::Viewport v;
    EXPECT_EQ(v.offset, geom::Point(220, 90));
    EXPECT_EQ(v.zoom, 1.0);
    EXPECT_EQ(v.view_centre, geom::Point(640, 400));
    EXPECT_EQ(v.work, geom::Rect(0, 0, 1000, 700));
    EXPECT_FALSE(v.framed);
    EXPECT_EQ(v.fit, view::Fit::None);
    EXPECT_FALSE(v.anchor_x || v.content_span);
}

TEST(Viewport, FitWidthFillsTheWorkAreaEdgeToEdge) {
    view::Viewport v;
    v.set_work(10, 20, 1000, 2000, kW, kH);
    v.fit_page_width();
    EXPECT_DOUBLE_EQ(v.zoom, 1000.0 / 612.0);
    EXPECT_DOUBLE_EQ(v.offset.x, 10);
    EXPECT_DOUBLE_EQ(v.offset.y, 20 + 18);  // 1.634 × 792 + 18 fits in 2000
    v.set_work(10, 20, 1000, 1000, kW, kH);  // the height change refits; the page no longer fits
    EXPECT_DOUBLE_EQ(v.offset.y, 20);
}

TEST(Viewport, FramingCentresAPageThatFits) {
    view::Viewport v;
    v.zoom = 0.9;
    // The first set_work on an unframed viewport also frames it. The page is 0.9 × 612 = 550.8
    // wide and is centred on 512; its height of 712.8 plus the 18 above it fits in 768.
    v.set_work(0, 0, 1024, 768, kW, kH);
    EXPECT_DOUBLE_EQ(v.offset.x, 512 - 0.9 * 306);
    EXPECT_DOUBLE_EQ(v.offset.y, 18);
    EXPECT_TRUE(v.framed);
    // With an anchor the content is centred on it instead.
    v.anchor_x = 300;
    v.reframe_to_top();
    EXPECT_DOUBLE_EQ(v.offset.x, 300 - 0.9 * 306);
    // Too wide: the content's left edge goes to the work area's left edge.
    v.anchor_x.reset();
    // The span is 1400 wide, 1260 at this zoom, which is more than 1024. An offset of 90 brings
    // the content's left edge, -100, to screen position 0.
    v.content_span = std::pair{-100.0, 1300.0};
    v.reframe_to_top();
    EXPECT_DOUBLE_EQ(v.offset.x, 0.9 * 100);
}

TEST(Viewport, ZoomIsClampedAndLeavesFitMode) {
    struct Case { double factor, expected; };
    // Factors multiply the fitted zoom of 1000 / 612, about 1.63. A factor of 100 would give 163
    // and stops at 64, 1e-4 stops at 0.05, and a NaN factor also ends at the lower limit instead
    // of spreading into the zoom.
    for (const Case c : {Case{100, 64}, Case{1e-4, 0.05}, Case{2, 2000.0 / 612.0}, Case{NAN, 0.05}}) {
        view::Viewport v;
        v.set_work(0, 0, 1000, 700, kW, kH);
        v.fit_page_width();
        v.zoom_at(5, 5, c.factor);
        EXPECT_DOUBLE_EQ(v.zoom, c.expected) << c.factor;
        EXPECT_EQ(v.fit, view::Fit::None);
    }
}

TEST(Viewport, SetWorkIgnoresChangesOfHalfAPixelOrLess) {
    struct Case { double dw, dh, dpw; bool fit, moved; };
    const Case cases[] = {
        {0.4, 0, 0, false, false}, {0.6, 0, 0, false, true}, {0, 0.6, 0, false, false},  // height alone keeps
        {0, 0.6, 0, true, true},   {0, 0, 0.6, false, true}, {0.4, 0.4, 0.4, true, false},
    };
    for (const Case& c : cases) {
        view::Viewport v;
        v.set_work(0, 0, 1000, 700, kW, kH);
        if (c.fit) v.fit_page_width();
        // Stands in for a place that framing would not choose, so any reframing shows up as a
        // changed offset.
        v.offset = {-5, -5};  // as if the user scrolled
        v.set_work(0, 0, 1000 + c.dw, 700 + c.dh, kW + c.dpw, kH);
        EXPECT_EQ(v.offset != geom::Point(-5, -5), c.moved) << c.dw << " " << c.dh << " " << c.dpw << " " << c.fit;
    }
}

TEST(Viewport, SetWorkRaisesDegenerateSizes) {
    view::Viewport v;
    v.set_work(3, 4, 0, -5, 0, 0.25);
    // The rectangle holds corners, not sizes: a width of 0 and a height of -5 are both raised to
    // 1, giving 3 + 1 and 4 + 1.
    EXPECT_EQ(v.work, geom::Rect(3, 4, 4, 5));
    EXPECT_EQ(v.page_w, 1);
    EXPECT_EQ(v.page_h, 1);
}

TEST(Viewport, DocToPhysAndScrollSpans) {
    view::Viewport v;
    v.zoom = 2;
    v.offset = {30, -100};
    v.work = {10, 0, 510, 400};
    // The argument scales zoom and offset together: 2 × 1.5 = 3, 30 × 1.5 = 45 and -100 × 1.5 =
    // -150.
    EXPECT_EQ(v.doc_to_phys(1.5), geom::Affine(3, 0, 0, 3, 45, -150));
    // 1000 points of content at zoom 2 against 500 visible; the content starts 20 px left of the
    // work area.
    const auto h = v.h_scroll_span(0, 1000);
    // The position is the work area's left edge minus the content's start: 10 - 30 = -20, held at
    // 0. With an offset of -10 it becomes 20.
    EXPECT_EQ(h, (view::ScrollSpan{2000, 500, 0}));
    v.offset.x = -10;
    EXPECT_EQ(v.h_scroll_span(0, 1000).position, 20);
    v.offset.x = -5000;
    // 10 + 5000 is limited to content minus visible, 2000 - 500.
    EXPECT_EQ(v.h_scroll_span(0, 1000).position, 1500);  // never past the end
    EXPECT_EQ(v.v_scroll_span(0, 100), (view::ScrollSpan{200, 400, 0}));
    // A span whose end lies before its start counts as empty, not negative.
    EXPECT_EQ(v.v_scroll_span(50, 0).content, 0);
}

TEST(PageStack, SpreadPositionsAndSpan) {
    // Steps from one page to the next: 12 between the pages of a spread, 24 between rows.
    const double px = kW + 12, py = kH + 24;
    struct Case { std::uint32_t page; geom::Point at; };
    // In a spread, page 0 sits alone on the right; after it odd pages go left and even pages
    // right. Page 2 is current and lies at the origin, with page 1 beside it in the same row.
    for (const Case c : {Case{0, {0, -py}}, Case{1, {-px, 0}}, Case{2, {0, 0}}, Case{3, {-px, py}}})
        EXPECT_EQ(view::stack_page_origin(c.page, 2, true, kW, kH), c.at) << c.page;
    EXPECT_EQ(view::stack_span(2, 4, true, kW, kH), geom::Rect(-px, -py, kW, py + kH));
    EXPECT_EQ(view::stack_span(1, 3, false, kW, kH), geom::Rect(0, -py, kW, py + kH));
    // With no pages the span is still one page, so callers never get an empty rectangle.
    EXPECT_EQ(view::stack_span(0, 0, false, kW, kH), geom::Rect(0, 0, kW, kH));
}

TEST(PageStack, VisiblePagesOverlapStrictly) {
    const double py = kH + 24;
    using V = std::vector<std::uint32_t>;
    struct Case { geom::Rect vis; std::uint32_t current, count; bool spread; V expected; };
    // Coordinates are relative to the current page's top left corner. In the fourth row page 0
    // ends at -py - 24, so a rectangle starting at -py - 30 shows 6 of it; starting at -py - 1 it
    // shows none.
    const Case cases[] = {
        {{0, 0, 100, kH}, 0, 5, false, {0}},                // ends in the gap
        {{0, 0, 100, py}, 0, 5, false, {0}},                // touches page 1's top: not visible
        {{0, 0, 100, py + 0.01}, 0, 5, false, {0, 1}},
        {{0, -py - 30, 100, 1}, 2, 5, false, {0, 1, 2}},
        {{0, -py - 1, 100, 1}, 2, 5, false, {1, 2}},           // page 0 ends 24 above page 1
        {{0, 0, 100, 1e9}, 3, 5, false, {3, 4}},
        {{-1e9, -1e9, 1e9, 1e9}, 0, 3, true, {0, 1, 2}},
        {{5, 5, 5, 6}, 0, 3, false, {}},                    // empty rectangle
        {{kW, 0, kW + 5, 10}, 0, 3, false, {}},             // beside the column
    };
    for (const Case& c : cases)
        EXPECT_EQ(view::stack_visible_pages(c.vis, c.current, c.count, c.spread, kW, kH), c.expected)
            << c.vis.y0 << ".." << c.vis.y1;
}

TEST(PageStack, VisiblePagesOfALongColumnMatchTheFullScan) {
    // The row window must never drop a page the full test keeps.
    const double py = kH + 24;
    // The step of 97.3 is no divisor of the row height of 816, so the rectangle's edges fall at
    // many different places in pages and gaps. The current pages include the first and the last,
    // where the window is cut off.
    for (double y0 = -3000; y0 < 3000; y0 += 97.3)
        for (std::uint32_t cur : {0u, 7u, 19u}) {
            const geom::Rect vis{0, y0, 50, y0 + 913.7};
            std::vector<std::uint32_t> want;
            for (std::uint32_t i = 0; i < 20; ++i) {
                // The cast comes before the subtraction: in unsigned arithmetic a page before the
                // current one would wrap to a huge row.
                const double top = (double(i) - cur) * py;
                if (vis.y1 > top && vis.y0 < top + kH) want.push_back(i);
            }
            EXPECT_EQ(view::stack_visible_pages(vis, cur, 20, false, kW, kH), want) << y0 << " " << cur;
        }
}

TEST(PageStack, PageFlipEasesOutOverAQuarterSecond) {
    EXPECT_EQ(view::page_flip_remaining(0), 1.0);
    // Half of the quarter second is left, and 0.5 cubed is 0.125. A negative time counts as the
    // start; at 0.25, or for NaN, there is no value and the flip is over.
    EXPECT_EQ(view::page_flip_remaining(0.125), 0.125);
    EXPECT_EQ(view::page_flip_remaining(-1), 1.0);
    EXPECT_FALSE(view::page_flip_remaining(0.25));
    EXPECT_FALSE(view::page_flip_remaining(NAN));
}

}  // namespace
