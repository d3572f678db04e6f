/*
 * Tests object alignment, even distribution and the eyedropper on small documents built in memory.
 * Each test fills a Document with objects and a selection of indices, makes one call that edits
 * the document in place, then compares bounding boxes, styles or defaults with values worked out
 * by hand. Tables of cases drive the larger tests, and SCOPED_TRACE names the failing row.
 * Selections often hold an index past the end of the object list, which the calls are expected to
 * ignore.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/document.h"
#include "tools/align.h"
#include "tools/tools.h"

namespace {

using document::Document;
using document::FillStyle;
using document::Object;
using document::VectorPath;

const FillStyle kRed = FillStyle::solid(color::Hsva::from_srgb(255, 0, 0));
const color::Hsva kBlue = color::Hsva::from_srgb(0, 0, 255);

// The tests expect bbox() to return exactly these corners, so expected rectangles can be written
// with the same four numbers.
Object box(double x0, double y0, double x1, double y1) {
    return VectorPath::rect({x0, y0}, {x1, y1}, kRed, std::nullopt, 1);
}

// Three boxes of different sizes, selected in the order 2, 0, 1, plus a stray index.
Document three() {
    Document d;
    d.objects.push_back(box(0, 0, 10, 10));
    d.objects.push_back(box(50, 20, 70, 60));
    d.objects.push_back(box(20, 100, 120, 110));
    d.selection = {2, 0, 1, 7};
    // Box 1 is primary yet is still expected to move: kind 0 takes it from x 50 to x 0. The
    // reference is the union box, not the primary object.
    d.primary = 1;
    return d;
}

TEST(Align, EachKindAgainstTheUnionBox) {
    // The union is (0, 0)-(120, 110), centre (60, 55).
    struct Case {
        // Kinds 0 to 2 move boxes along x to the union's low edge, centre and high edge; 3 to 5 do
        // the same along y. For kind 4, box 1 is 40 tall, so centring it on y 55 gives 35 to 75
        // while its x range stays 50 to 70.
        std::uint8_t kind;
        // Listed in object order, not in the selection order 2, 0, 1, because the loop below
        // indexes both lists with the same i.
        std::vector<geom::Rect> want;
    };
    const Case cases[] = {
        {0, {{0, 0, 10, 10}, {0, 20, 20, 60}, {0, 100, 100, 110}}},
        {1, {{55, 0, 65, 10}, {50, 20, 70, 60}, {10, 100, 110, 110}}},
        {2, {{110, 0, 120, 10}, {100, 20, 120, 60}, {20, 100, 120, 110}}},
        {3, {{0, 0, 10, 10}, {50, 0, 70, 40}, {20, 0, 120, 10}}},
        {4, {{0, 50, 10, 60}, {50, 35, 70, 75}, {20, 50, 120, 60}}},
        {5, {{0, 100, 10, 110}, {50, 70, 70, 110}, {20, 100, 120, 110}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        Document d = three();
        align::align(d, c.kind);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(d.objects[i].bbox(), c.want[i]);
        // The selection must survive untouched, stray index 7 included, and the move must be
        // written into the objects rather than left as a pending transform.
        EXPECT_EQ(d.selection, three().selection);
        EXPECT_FALSE(d.pending_xform.has_value());
    }
}

TEST(Align, OneObjectIsLeftAlone) {
    Document d = three();
    // Index 9 is out of range, so one real object remains and there is nothing to line it up with.
    d.selection = {1, 9};
    align::align(d, 0);
    EXPECT_EQ(d.objects, three().objects);
}

TEST(Distribute, CentresEvenlyInTheirOrder) {
    struct Case {
        const char* what;
        std::vector<double> centres;  // of 10-wide boxes, in selection order
        std::uint8_t axis;
        std::vector<double> want;
    };
    // The outermost centres stay put and the rest are spaced evenly in order of position. For {0,
    // 90, 30, 31} the sorted centres are 0, 30, 31, 90 and the step is 90 / 3 = 30, so only the
    // box at 31 moves, to 60.
    const Case cases[] = {
        {"0, 10, 100: the middle goes to 50", {0, 10, 100}, 0, {0, 50, 100}},
        {"selection order does not matter", {100, 0, 10}, 0, {100, 0, 50}},
        {"vertically", {0, 10, 100}, 1, {0, 50, 100}},
        {"four", {0, 90, 30, 31}, 0, {0, 90, 30, 60}},
        {"equal centres keep their selection order", {0, 40, 40, 90}, 0, {0, 30, 60, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        for (double m : c.centres) {
            if (c.axis == 0) d.objects.push_back(box(m - 5, 0, m + 5, 10));
            else d.objects.push_back(box(0, m - 5, 10, m + 5));
        }
        for (std::size_t i = 0; i < c.centres.size(); ++i) d.selection.push_back(i);
        align::distribute(d, c.axis);
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const geom::Rect b = d.objects[i].bbox();
            // The centre is recomputed from the moved edges, so the comparison allows a few units
            // of floating-point rounding.
            EXPECT_DOUBLE_EQ(c.axis == 0 ? (b.x0 + b.x1) / 2 : (b.y0 + b.y1) / 2, c.want[i]);
        }
    }
    // With two objects both are ends, so nothing may move.
    Document two;
    two.objects = {box(0, 0, 10, 10), box(80, 0, 90, 10)};
    two.selection = {0, 1};
    const Document before = two;
    align::distribute(two, 0);
    EXPECT_EQ(two.objects, before.objects);
}

// ---- Eyedropper ----

document::Shadow shadow() {
    document::Shadow s;
    s.blur = 7;
    return s;
}

// Opacity and blend differ from those in text_at, so a test can tell which source was picked.
VectorPath styled_path() {
    VectorPath p = VectorPath::rect({0, 0}, {100, 100}, kRed, kBlue, 6);
    p.opacity = 0.4f;
    p.blend = 2;
    p.shadow = shadow();
    p.dash = std::vector<double>{3, 1};
    p.cap = 1;
    p.join = 2;
    p.brush = 4;
    return p;
}

document::TextObject text_at(double x, double y) {
    document::TextObject t;
    t.width = 100;
    t.ascent = 20;
    t.xform = geom::Affine::translate(x, y);
    t.opacity = 0.25f;
    t.blend = 4;
    t.shadow = shadow();
    return t;
}

TEST(Eyedrop, FindingTheSource) {
    Document d;
    EXPECT_FALSE(tools::eyedrop(d, 10, 10, 4));
    d.objects.push_back(styled_path());
    document::ParagraphText body;
    // This page frame comes after the path in the list and covers the same spot, yet a pick must
    // pass through it.
    body.frame.kind = document::FrameKind::Page{500};
    body.frame.height = 500;
    d.objects.push_back(body);
    EXPECT_FALSE(tools::eyedrop(d, 300, 300, 4));  // only the body frame is there
    // Over the body frame, the path below is picked.
    EXPECT_TRUE(tools::eyedrop(d, 50, 50, 4));
    EXPECT_EQ(d.current_fill, kRed);
    EXPECT_EQ(d.current_stroke, kBlue);
    EXPECT_EQ(d.current_stroke_width, 6);
}

TEST(Eyedrop, WithNothingSelectedAPathSetsTheDefaults) {
    Document d;
    VectorPath off = styled_path();
    // The stroke colour stays set while the stroke is switched off, so the pick must report no
    // stroke rather than blue. The width of 6 is still taken.
    off.stroke_on = false;
    off.fill.reset();
    d.objects.push_back(off);
    d.objects.push_back(text_at(300, 300));
    // Starts from a real fill, so the empty fill expected after the pick proves that it was
    // overwritten.
    d.current_fill = kRed;
    ASSERT_TRUE(tools::eyedrop(d, 50, 50, 4));
    EXPECT_EQ(d.current_fill, std::nullopt);
    EXPECT_EQ(d.current_stroke, std::nullopt);
    EXPECT_EQ(d.current_stroke_width, 6);
    // A text source changes no defaults.
    const Document before = d;
    EXPECT_TRUE(tools::eyedrop(d, 310, 310, 4));
    EXPECT_EQ(d.current_fill, before.current_fill);
    EXPECT_EQ(d.current_stroke, before.current_stroke);
    EXPECT_EQ(d.objects, before.objects);
}

TEST(Eyedrop, GivingTheAppearanceToTheSelection) {
    document::ImageObject image;
    image.image.width = image.image.height = 10;
    // Both targets lie far from the pick point (50, 10), so only the source can be hit.
    image.xform = geom::Affine::translate(500, 0);
    VectorPath plain = VectorPath::rect({500, 500}, {510, 510}, std::nullopt, std::nullopt, 1);
    plain.arrow_end = 1;
    struct Case {
        const char* what;
        Object source;
        Object target;
        std::function<void(const Object&, const Object&)> check;  // (target after, source)
    };
    const Case cases[] = {
        {"path onto path: the whole path style", styled_path(), plain,
         [](const Object& t, const Object&) {
             const VectorPath& p = *t.get_if<VectorPath>();
             EXPECT_EQ(p.fill, kRed);
             EXPECT_EQ(p.stroke, kBlue);
             EXPECT_TRUE(p.stroke_on);
             EXPECT_EQ(p.stroke_width, 6);
             EXPECT_EQ(p.dash, (std::vector<double>{3, 1}));
             EXPECT_EQ(p.cap, 1);
             EXPECT_EQ(p.join, 2);
             EXPECT_EQ(p.brush, 4u);
             EXPECT_EQ(p.arrow_end, 1);  // not copied
             EXPECT_EQ(p.anchors.front().point, (geom::Point{500, 500}));
         }},
        {"path onto image: opacity, blend and shadow", styled_path(), image,
         [](const Object& t, const Object&) { EXPECT_EQ(t.get_if<document::ImageObject>()->shadow, shadow()); }},
        {"text onto path: the path keeps its style", text_at(0, 0), plain,
         [plain](const Object& t, const Object&) {
             VectorPath p = *t.get_if<VectorPath>();
             EXPECT_EQ(p.shadow, shadow());
             // Puts back the three fields a text source may change, then compares the whole path,
             // so a change to any other compared field fails the test.
             p.opacity = plain.opacity;
             p.blend = plain.blend;
             p.shadow = plain.shadow;
             EXPECT_EQ(p, plain);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        d.objects = {c.source, c.target};
        d.selection = {1, 0, 8};  // the source itself is skipped
        ASSERT_TRUE(tools::eyedrop(d, 50, 10, 4));
        EXPECT_EQ(d.objects[0], c.source);
        EXPECT_EQ(d.objects[1].opacity(), c.source.opacity());
        EXPECT_EQ(d.objects[1].blend(), c.source.blend());
        c.check(d.objects[1], c.source);
    }
}

}  // namespace
