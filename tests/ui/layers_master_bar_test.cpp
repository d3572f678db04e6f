// The Layers window's decisions (a click selects and scrolls the object into the work area, a
// drop restacks) and the master bar's (variant labels, header and footer areas).
#include <gtest/gtest.h>

#include "model/page.h"
#include "tools/arrange.h"
#include "ui/pages/layers.h"
#include "ui/pages/master_bar.h"

namespace {

using document::Document;
using document::FrameRole;

// The offsets expected below are worked out from these corners, taken as the object's bounding
// box.
document::Object box(double x0, double y0, double x1, double y1) {
    return document::Object(document::VectorPath::rect({x0, y0}, {x1, y1}, std::nullopt, std::nullopt, 0));
}

// ---- Layers -------------------------------------------------------------------------------------

TEST(Layers, ClickScrollsTheObjectIntoTheNarrowedWorkArea) {
    struct Case {
        const char* name;
        double x0, y0, x1, y1;  // the object, in page points
        double zoom;
        // A screen position is offset + point * zoom, and the narrowed area lies 24 inside the
        // work area on each side. The right edge at 900 would fall on 1000, so the offset becomes
        // 876 - 900 = -24. The top at -300 has to land on 74, which gives 374. At zoom 2 the edge
        // at 500 counts as 1000, and 876 - 1000 = -124. Each axis is judged by itself and against
        // the full work area: an object at 110, less than 24 from the left side, is not moved.
        geom::Point offset;  // expected
    };
    // The work area runs from (100, 50) to (900, 650); the offset starts at (100, 50).
    const Case cases[] = {
        {"wholly inside: no scroll", 10, 10, 200, 200, 1, {100, 50}},
        {"past the right edge: its right edge meets the narrowed right edge", 700, 10, 900, 100, 1, {-24, 50}},
        {"before the top: its top meets the narrowed top", 10, -300, 50, -200, 1, {100, 374}},
        {"wider than the narrowed area: its left edge meets the narrowed left edge", -100, 10, 900, 50, 1,
         {224, 50}},
        {"zoom counts: twice as far at 2", 400, 10, 500, 20, 2, {-124, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view::Viewport v;
        v.work = {100, 50, 900, 650};
        v.offset = {100, 50};
        v.zoom = c.zoom;
        Document d;
        d.push_object(box(c.x0, c.y0, c.x1, c.y1));
        ui::layers_click(d, v, 0, false);
        EXPECT_NEAR(v.offset.x, c.offset.x, 1e-9);
        EXPECT_NEAR(v.offset.y, c.offset.y, 1e-9);
        // The object now lies inside the work area wherever it fits.
        const auto bb = d.objects[0].bbox();
        // 752 is the narrowed width, 800 - 2 * 24. The object 1000 wide cannot fit, so only its
        // left edge is placed and the check is skipped for it.
        if (bb.width() * c.zoom <= 752) {
            EXPECT_GE(v.to_screen(bb.origin()).x, v.work.x0);
            EXPECT_LE(v.to_screen({bb.x1, bb.y1}).x, v.work.x1);
        }
    }
}

TEST(Layers, ClickSelectsAloneOrTogglesWithAModifier) {
    struct Case {
        std::vector<std::size_t> before;
        std::size_t clicked;
        bool toggle;
        std::vector<std::size_t> after;
        std::optional<std::size_t> primary;
    };
    // Toggling 1 out of {0, 1} hands the primary on to 0, the object still selected. Index 7 is
    // past the three objects and must leave both the selection and the primary as they were.
    const Case cases[] = {
        {{0, 1}, 2, false, {2}, 2},
        {{0, 1}, 2, true, {0, 1, 2}, 2},
        {{0, 1}, 1, true, {0}, 0},
        {{0}, 7, false, {0}, 0},  // no such object
    };
    for (const Case& c : cases) {
        Document d;
        for (int i = 0; i < 3; ++i) d.push_object(box(i * 10, 0, i * 10 + 5, 5));
        // Going through select_toggle sets the primary along with the selection, which the case of
        // the missing object relies on.
        for (std::size_t i : c.before) d.select_toggle(i);
        view::Viewport v;
        ui::layers_click(d, v, c.clicked, c.toggle);
        EXPECT_EQ(d.selection, c.after) << c.clicked;
        EXPECT_EQ(d.primary, c.primary) << c.clicked;
    }
}

TEST(Layers, DroppingTheBottomRowOnTheTopOneRaisesThatObjectAndKeepsTheEditedFrame) {
    Document d;
    d.push_object(box(0, 0, 5, 5));
    document::ParagraphText frame;
    frame.frame.kind = document::FrameKind::Box{100};
    d.push_object(document::Object(frame));
    d.push_object(box(20, 0, 25, 5));
    // Restacking shifts the indices, so the objects are recognised afterwards by their sequence
    // numbers.
    const std::uint32_t bottom = d.objects[0].seq(), edited = d.objects[1].seq();
    d.edit_para = 1;
    d.edit_path = {1};
    const std::size_t n = d.objects.size();
    // Rows list the topmost first.
    EXPECT_EQ(ui::layer_object(n, 0), 2u);
    // Row r stands for object n - 1 - r: with three objects, row 2 is object 0.
    EXPECT_EQ(ui::layer_object(n, n - 1), 0u);
    // Object 0 moves to index 2 and the other two each move down one. The edited frame goes from 1
    // to 0, and edit_para has to follow it, or typing would go to another object.
    tools::reorder(d, ui::layer_object(n, n - 1), ui::layer_object(n, 0));
    EXPECT_EQ(d.objects.back().seq(), bottom);
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{2}));
    ASSERT_TRUE(d.edit_para);
    EXPECT_EQ(d.objects[*d.edit_para].seq(), edited);
}

// ---- Master bar ---------------------------------------------------------------------------------

TEST(MasterBar, OptionalVariantsAreMarkedUntilTheyExist) {
    document::Master m;
    struct Case {
        std::uint8_t variant;
        const char* before;
        const char* after;
    };
    // The plus marks a variant that has yet to be made. Variant 0 is the master's own page, which
    // is there from the start, so its label stays the same.
    const Case cases[] = {{0, "Default", "Default"}, {1, "Even pages +", "Even pages"}, {2, "First page +", "First page"}};
    for (const Case& c : cases) EXPECT_EQ(ui::variant_label(&m, c.variant), c.before);
    m.even = m.page;
    m.first = m.page;
    for (const Case& c : cases) EXPECT_EQ(ui::variant_label(&m, c.variant), c.after);
    // With no master at all, an optional variant is labelled as one that does not exist.
    EXPECT_EQ(ui::variant_label(nullptr, 1), "Even pages +");
}

TEST(MasterBar, HeaderAndFooterAreasAreAddedInsideTheMarginsAndRemovedAgain) {
    struct Case {
        FrameRole role;
        double left, right;
        double width, x, y;
    };
    // Letter is 612 by 792 points. The width is what the side margins leave: 612 - 72 - 18 = 522,
    // while 612 - 300 - 300 = 12 is raised to 50. The footer's top is 792 - 36 - 14.4 = 741.6,
    // where 14.4 is 1.2 times the text size of 12 set below.
    const Case cases[] = {
        {FrameRole::Header, 36, 36, 540, 36, 36},
        {FrameRole::Footer, 36, 36, 540, 36, 741.6},
        {FrameRole::Header, 72, 18, 522, 72, 36},
        {FrameRole::Footer, 300, 300, 50, 300, 741.6},  // never narrower than 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.role) << " margins " << c.left << ", " << c.right);
        page::PageLayout layout;  // Letter
        layout.margins.left = c.left;
        layout.margins.right = c.right;
        Document d;
        d.current_text_size = 12;
        // A plain object is there first, so has_area must not take it for an area, and the second
        // toggle must leave it in place.
        d.push_object(box(0, 0, 5, 5));
        // Read before the toggle, because the new frame has to take this number as its own.
        const std::uint32_t next = d.next_seq;
        EXPECT_FALSE(ui::has_area(d, c.role));
        ui::toggle_area(d, layout, c.role);
        ASSERT_EQ(d.objects.size(), 2u);
        EXPECT_TRUE(ui::has_area(d, c.role));
        // The two roles are told apart: adding one must not make the other seem present.
        EXPECT_FALSE(ui::has_area(d, c.role == FrameRole::Header ? FrameRole::Footer : FrameRole::Header));
        const auto* f = d.objects[1].get_if<document::ParagraphText>();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->seq, next);
        EXPECT_NEAR(f->frame.width(), c.width, 1e-9);
        EXPECT_NEAR(f->xform.e, c.x, 1e-9);
        EXPECT_NEAR(f->xform.f, c.y, 1e-9);
        EXPECT_EQ(f->content.plain_text(), "");
        ui::toggle_area(d, layout, c.role);
        EXPECT_EQ(d.objects.size(), 1u);
        EXPECT_FALSE(ui::has_area(d, c.role));
    }
}

}  // namespace
