// Handle drags that resize a lone frame, table or text-wrap group through their own fields, and
// the drags of the objects inside a selected text-wrap group.
#include <gtest/gtest.h>

#include <memory>

#include "canvas_fixture.h"
#include "model/document.h"
#include "text/laid_out.h"
#include "tools/interact.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;
using document::TableObject;
using geom::Affine;
using geom::Point;
using tools::SelectDrag;

richtext::RichText text_of_size(double size) { return richtext::RichText::plain("Words", 0, size, {}); }

// A frame 100 wide and 50 high at (100, 100), with a layout to be dropped.
ParagraphText frame(double text_size = 12) {
    // The box is local to the frame and starts at its own origin, so the translation puts its
    // top-left corner at (100, 100) and the tests read the placement from xform.e and xform.f. The
    // text size matters because it limits how low the frame can be dragged.
    ParagraphText f;
    f.frame.kind = document::FrameKind::Box{100};
    f.frame.height = 50;
    f.xform = Affine::translate(100, 100);
    f.content = text_of_size(text_size);
    f.layout = std::make_shared<text_layout::LaidOut>();
    return f;
}

using canvas_fixture::image;

// Columns 50 and 70, rows 30 and 40, at (100, 100): the box (100, 100)-(220, 170).
TableObject table() {
    TableObject t;
    t.col_widths = {50, 70};
    t.row_heights = {30, 40};
    // Minimums equal to the heights show whether both lists are scaled: doubling must give 60 and
    // 80 in each.
    t.row_min = {30, 40};
    t.cells.assign(2, std::vector<document::TableCell>(2, TableObject::fresh_cell(document::TableTextStyle{})));
    for (auto& row : t.cells)
        for (auto& c : row) c.layout = std::make_shared<text_layout::LaidOut>();
    t.xform = Affine::translate(100, 100);
    return t;
}

// The selection holds indexes into the objects in the order given. It must not be empty, since
// back() on an empty vector is undefined, and its last entry becomes the primary object.
Document page_with(std::vector<Object> objects, std::vector<std::size_t> selection) {
    Document d;
    for (Object& o : objects) d.push_object(std::move(o));
    d.selection = selection;
    d.primary = selection.back();
    return d;
}

// Makes one press and one pointer step, both given as page points, and changes the document in
// place. The press decides the kind of drag, and the second callback applies that same drag at the
// target. No margins are passed, so none can pull the result off the expected numbers.
SelectDrag drag(Document& d, double zoom, Point press, Point to) {
    const view::Viewport vp = canvas_fixture::viewport(zoom);
    return canvas_fixture::press_and_drag(
        vp, press, {to}, [&](double x, double y) { return interact::begin_select_drag(d, vp, false, false, x, y); },
        [&](SelectDrag& dr, double x, double y) { interact::apply_select_drag(d, dr, vp, std::nullopt, x, y); });
}

TEST(ResizeFrame, HandlesChangeWidthAndHeightNotTheText) {
    struct Case {
        const char* what;
        double text_size;
        Point press, to;
        double width, height;
        Point origin;  // the frame's placement afterwards
    };
    // The dragged edge goes to the pointer and the opposite one stays. Pulling the left edge from
    // 100 to 250 would leave 100 - 150 = -50, so the width stops at 24 and the origin becomes 200
    // - 24 = 176. The height stops at the text size, here 12, but not under 8, as text of size 5
    // shows.
    const Case cases[] = {
        {"right-middle widens", 12, {200, 125}, {260, 125}, 160, 50, {100, 100}},
        {"left-middle past the right edge: 24 wide, right edge kept", 12, {100, 125}, {250, 125}, 24, 50, {176, 100}},
        {"left-middle outwards keeps the right edge", 12, {100, 125}, {60, 125}, 140, 50, {60, 100}},
        {"bottom above the top: the largest text size", 12, {150, 150}, {150, 40}, 100, 12, {100, 100}},
        {"bottom above the top with small text: 8", 5, {150, 150}, {150, 40}, 100, 8, {100, 100}},
        {"top-middle keeps the bottom edge", 12, {150, 100}, {150, 80}, 100, 70, {100, 80}},
        {"bottom-right corner grows both ways", 12, {200, 150}, {250, 200}, 150, 100, {100, 100}},
        {"top-left corner keeps the bottom-right corner", 12, {100, 100}, {80, 90}, 120, 60, {80, 90}},
    };
    for (double zoom : {1.0, 2.0})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at zoom " << zoom);
            Document d = page_with({frame(c.text_size), image(400, 400, 10, 10)}, {0});
            const Object other = d.objects[1];
            const SelectDrag dr = drag(d, zoom, c.press, c.to);
            ASSERT_TRUE(std::holds_alternative<SelectDrag::Scale>(dr.kind));
            const auto& f = *d.objects[0].get_if<ParagraphText>();
            EXPECT_NEAR(f.frame.width(), c.width, 1e-9);
            // The height is optional; stopping here keeps the next line from reading an empty one.
            ASSERT_TRUE(f.frame.height);
            EXPECT_NEAR(*f.frame.height, c.height, 1e-9);
            EXPECT_NEAR(f.xform.e, c.origin.x, 1e-9);
            EXPECT_NEAR(f.xform.f, c.origin.y, 1e-9);
            // The scale parts stay at 1: the new size goes into the frame's width and height, so
            // the letters are not stretched.
            EXPECT_EQ(f.xform.a, 1);
            EXPECT_EQ(f.xform.d, 1);
            EXPECT_EQ(f.content, text_of_size(c.text_size));
            EXPECT_EQ(f.layout, nullptr);
            EXPECT_FALSE(d.pending_xform) << "a resize is not repeated by Transform Again";
            EXPECT_EQ(d.objects[1], other);
        }
}

TEST(ResizeFrame, ShapeFramesKeepTheirOutlineAndTwoObjectsStretch) {
    Document d = page_with({frame()}, {0});
    auto& f = *d.objects[0].get_if<ParagraphText>();
    const document::VectorPath outline = document::VectorPath::rect({0, 0}, {100, 50}, std::nullopt, std::nullopt, 1);
    // The outline has the same extent as the box it replaces. This drag widens a Box frame to 160,
    // but here it must leave both outline and placement alone.
    f.frame.kind = document::FrameKind::Shape{outline};
    drag(d, 1, {200, 125}, {260, 125});
    const auto& shaped = *d.objects[0].get_if<ParagraphText>();
    EXPECT_EQ(shaped.frame.kind, document::FrameKind(document::FrameKind::Shape{outline}));
    EXPECT_EQ(shaped.xform, Affine::translate(100, 100));
    EXPECT_EQ(shaped.layout, nullptr);

    // With a second object selected the pair is scaled as a whole.
    Document two = page_with({frame(), image(150, 120, 10, 10)}, {0, 1});
    const Document before = two;
    drag(two, 1, {200, 125}, {300, 125});
    ASSERT_TRUE(two.pending_xform);
    // Applied from right to left: the left edge x = 100 goes to 0, widths double, and the edge
    // goes back. The picture lies inside the frame, so the pair's box is the frame's own, and its
    // right edge moves from 200 to 300.
    const Affine want = Affine::translate(100, 0) * Affine::scale(2, 1) * Affine::translate(-100, 0);
    EXPECT_EQ(*two.pending_xform, want);
    EXPECT_EQ(two.objects[0], before.objects[0].transformed(want));
}

TEST(ResizeTable, ColumnsAndRowsFollowTheHandle) {
    struct Case {
        const char* what;
        Point press, to;
        std::vector<double> cols, rows, row_min;
        Point origin;
    };
    // Sizes scale by the new extent over the old, then each row is held at 22 or more and each
    // column at 24. Bottom to 110 leaves 10 of 70, so 30 and 40 would shrink to about 4.3 and 5.7,
    // and both become 22. Left to 40 gives 180 / 120 = 1.5, hence 75 and 105. Left to 210 leaves
    // 10, so two columns of 24 put the origin at 220 - 48 = 172.
    const Case cases[] = {
        {"bottom upwards never below 22", {160, 170}, {160, 110}, {50, 70}, {22, 22}, {22, 22}, {100, 100}},
        {"bottom downwards doubles the rows", {160, 170}, {160, 240}, {50, 70}, {60, 80}, {60, 80}, {100, 100}},
        {"left outwards keeps the right edge", {100, 135}, {40, 135}, {75, 105}, {30, 40}, {30, 40}, {40, 100}},
        {"left past the right edge: 24 each, right edge kept", {100, 135}, {210, 135}, {24, 24}, {30, 40},
         {30, 40}, {172, 100}},
        {"top-left corner keeps the bottom-right corner", {100, 100}, {40, 30}, {75, 105}, {60, 80}, {60, 80},
         {40, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = page_with({table()}, {0});
        drag(d, 2, c.press, c.to);
        const auto& t = *d.objects[0].get_if<TableObject>();
        ASSERT_EQ(t.col_widths.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(t.col_widths[i], c.cols[i], 1e-9);
            EXPECT_NEAR(t.row_heights[i], c.rows[i], 1e-9);
            EXPECT_NEAR(t.row_min[i], c.row_min[i], 1e-9);
        }
        EXPECT_NEAR(t.xform.e, c.origin.x, 1e-9);
        EXPECT_NEAR(t.xform.f, c.origin.y, 1e-9);
        for (const auto& row : t.cells)
            for (const auto& cell : row) EXPECT_EQ(cell.layout, nullptr);
        EXPECT_FALSE(d.pending_xform);
    }
}

// A text-wrap group of a frame (100, 100)-(200, 150) and a picture (150, 110)-(170, 130) that
// its text flows around.
Document wrap_page() {
    document::Group g;
    g.wrap = true;
    // The order matters: the tests fetch the frame as child 0 and the picture as child 1.
    g.children.emplace_back(frame());
    g.children.emplace_back(image(150, 110, 20, 20));
    return page_with({Object(std::move(g))}, {0});
}

TEST(ResizeWrapGroup, SideHandlesWidenOnlyTheFrames) {
    struct Case {
        const char* what;
        Point press, to;
        double width;
        double x;
    };
    const Case cases[] = {
        {"right side", {200, 125}, {250, 125}, 150, 100},
        {"left side keeps the right edge", {100, 125}, {50, 125}, 150, 50},
        {"left side past the right edge", {100, 125}, {300, 125}, 24, 176},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = wrap_page();
        const Object picture = d.objects[0].get_if<document::Group>()->children[1];
        const SelectDrag dr = drag(d, 1, c.press, c.to);
        ASSERT_TRUE(std::holds_alternative<SelectDrag::Scale>(dr.kind));
        const auto& g = *d.objects[0].get_if<document::Group>();
        const auto& f = *g.children[0].get_if<ParagraphText>();
        EXPECT_NEAR(f.frame.width(), c.width, 1e-9);
        // Compared as an optional, so a lost height fails here as well as a changed one.
        EXPECT_EQ(f.frame.height, 50.0);
        EXPECT_NEAR(f.xform.e, c.x, 1e-9);
        EXPECT_EQ(f.layout, nullptr);
        EXPECT_EQ(g.children[1], picture);
        EXPECT_FALSE(d.pending_xform);
    }
}

TEST(ResizeWrapGroup, MembersMoveAndResizeOneByOne) {
    struct Case {
        const char* what;
        double zoom;
        Point press, to;
        std::size_t variant;  // of SelectDrag
        geom::Rect picture;   // afterwards
    };
    // These are positions in the SelectDrag variant, so adding or reordering alternatives there
    // can shift them without a compile error.
    const std::size_t member = 7, move = 1, marquee = 5;
    // A press 5.5 points off the corner still brings the corner to the pointer: x ends at 190, not
    // at 170 + 14.5 = 184.5. A press 5 points inside the picture's top-left corner on both axes
    // moves it instead. The group's top-left corner counts as a hit on the group while its
    // bottom-right corner does not, so one press moves everything and the other starts a marquee
    // that leaves the picture in place.
    const Case cases[] = {
        {"the picture's bottom-right corner resizes it about its top-left", 1, {170, 130}, {190, 160}, member,
         {150, 110, 190, 160}},
        {"11 pixels off the corner at zoom 2 still resizes", 2, {170 + 5.5, 130}, {190, 160}, member,
         {150, 110, 190, 160}},
        {"inside the picture moves it", 1, {155, 115}, {165, 135}, member, {160, 130, 180, 150}},
        {"on the frame the whole group moves", 1, {110, 140}, {120, 140}, move, {160, 110, 180, 130}},
        {"the group's top-left corner is no handle: a move", 1, {100, 100}, {50, 50}, move, {100, 60, 120, 80}},
        {"the group's bottom-right corner is no handle: a marquee", 1, {200, 150}, {250, 250}, marquee,
         {150, 110, 170, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = wrap_page();
        const SelectDrag dr = drag(d, c.zoom, c.press, c.to);
        ASSERT_EQ(dr.kind.index(), c.variant);
        const auto& g = *d.objects[0].get_if<document::Group>();
        const geom::Rect b = g.children[1].bbox();
        EXPECT_NEAR(b.x0, c.picture.x0, 1e-9);
        EXPECT_NEAR(b.y0, c.picture.y0, 1e-9);
        EXPECT_NEAR(b.x1, c.picture.x1, 1e-9);
        EXPECT_NEAR(b.y1, c.picture.y1, 1e-9);
        // The dropped layout and the absent pending transform are checked for member drags only,
        // not for moves of the whole group.
        if (c.variant == member) {
            EXPECT_EQ(g.children[0].get_if<ParagraphText>()->layout, nullptr) << "the text wraps anew";
            EXPECT_FALSE(d.pending_xform);
        }
    }
}

}  // namespace
