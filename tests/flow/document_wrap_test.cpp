/*
 * Checks which objects become obstacles for text, and with what path and margins. Each test builds
 * a small object list, picks seqs from it where the call takes them, and compares the outlines
 * that come back. Seqs choose the objects, a box list switches an object from its outline to its
 * bounding rectangle, and margin entries add to what a stroke already takes. The frames here have
 * not been laid out, so a text box's height is an estimate.
 */
#include "flow/document_wrap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "flow_fixtures.h"

using document::FrameKind;
using document::Group;
using document::ImageObject;
using document::Object;
using document::ParagraphText;
using document::VectorPath;
using document::WrapOutline;
using geom::Affine;
using geom::Rect;
using text_layout::Margins;

namespace {

using flow_test::image;

VectorPath rect_path(double x0, double y0, double x1, double y1, std::uint32_t seq) {
    VectorPath p = VectorPath::rect({x0, y0}, {x1, y1}, std::nullopt, std::nullopt, 0);
    p.seq = seq;
    return p;
}

VectorPath stroked_rect(std::uint32_t seq) {
    VectorPath p = rect_path(10, 20, 110, 70, seq);  // 100 × 50
    p.stroke_on = true;
    p.stroke_width = 4;
    return p;
}


// The frame is left without a layout. At (300, 300) it lies away from the other objects, so its
// rectangle can't be mistaken for one of theirs.
ParagraphText frame(FrameKind kind, std::uint32_t seq) {
    ParagraphText f;
    f.frame.kind = std::move(kind);
    f.content = richtext::RichText::plain("text", 0, 10, {});
    f.xform = Affine::translate(300, 300);
    f.seq = seq;
    return f;
}

// A path without bounds gives an all-zero rectangle, which then fails the comparison with the
// expected one.
Rect box_of(const WrapOutline& o) { return geom::bounding_box(o.path).value_or(Rect{}); }

void expect_rect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x0, want.x0, 1e-9);
    EXPECT_NEAR(got.y0, want.y0, 1e-9);
    EXPECT_NEAR(got.x1, want.x1, 1e-9);
    EXPECT_NEAR(got.y1, want.y1, 1e-9);
}

// A page: a stroked rectangle (1), an image (2), a body frame (3), a text box (4).
std::vector<Object> page_objects() {
    return {Object(stroked_rect(1)), Object(image(0, 200, 40, 30, 2)), Object(frame(FrameKind::Page{200}, 3)),
            Object(frame(FrameKind::Box{80}, 4))};
}

}  // namespace

TEST(BodyWrapSeqs, TopLevelSeqsLessTheExcludedOnes) {
    std::vector<Object> objects = page_objects();
    Group g;
    g.seq = 5;
    g.children = {Object(image(0, 0, 5, 5, 6))};
    objects.push_back(Object(g));
    // Of the group just its own seq 5 is listed, not its member's 6. The body frame's 3 is listed
    // as well: it is left out later, when the obstacles are made.
    EXPECT_EQ(document::body_wrap_seqs(objects, {}), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    const std::uint32_t excluded[] = {4, 2, 99};  // 99 names no object
    EXPECT_EQ(document::body_wrap_seqs(objects, excluded), (std::vector<std::uint32_t>{1, 3, 5}));
}

TEST(BodyObstacles, EveryObjectButBodyFramesUnlessExcluded) {
    const std::vector<Object> objects = page_objects();
    const auto all = document::body_obstacles_cfg(objects, document::body_wrap_seqs(objects, {}), {}, {});
    ASSERT_EQ(all.size(), 3u);  // the rectangle, the image, the text box; never the body frame
    EXPECT_EQ(all[0].margins, (Margins{2, 2, 2, 2}));  // half the stroke
    expect_rect(box_of(all[1]), {0, 200, 40, 230});
    expect_rect(box_of(all[2]), {300, 300, 380, 312});  // one estimated line of 10 points

    const std::uint32_t every[] = {1, 2, 3, 4};
    EXPECT_TRUE(document::body_obstacles_cfg(objects, document::body_wrap_seqs(objects, every), {}, {}).empty());
    // An empty list of seqs means no obstacles, not all of them.
    EXPECT_TRUE(document::body_obstacles_cfg(objects, {}, {}, {}).empty());
}

TEST(BodyObstacles, MarginsAndBoxes) {
    const std::vector<Object> objects = {Object(stroked_rect(7))};
    const std::uint32_t wrap[] = {7};
    const std::uint32_t boxed[] = {7};
    // The first entry for a seq counts; entries for other seqs do nothing.
    const document::WrapMargin margins[] = {{3, {50, 50, 50, 50}}, {7, {10, 0, 10, 0}}, {7, {99, 99, 99, 99}}};

    const auto outline = document::body_obstacles_cfg(objects, wrap, {}, margins);
    ASSERT_EQ(outline.size(), 1u);
    // Margins add up for each side: 4 / 2 = 2 for the stroke, plus 10 on the left and right. The
    // path stays the bare one, so the stroke shows in the margins alone.
    EXPECT_EQ(outline[0].margins, (Margins{12, 2, 12, 2}));  // half the stroke plus the entry
    EXPECT_EQ(outline[0].path, objects[0].get_if<VectorPath>()->to_bez());

    const auto box = document::body_obstacles_cfg(objects, wrap, boxed, margins);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].margins, (Margins{10, 0, 10, 0}));  // the box leaves the stroke out
    EXPECT_EQ(box[0].path, geom::rect_path({10, 20, 110, 70}));
}

TEST(BodyObstacles, GroupsGiveTheirMembersButNotTheirBodyFrames) {
    Group g;
    g.seq = 1;
    g.children = {Object(frame(FrameKind::Page{100}, 2)), Object(image(5, 5, 10, 10, 3)),
                  Object(frame(FrameKind::Box{50}, 4))};
    const std::vector<Object> objects = {Object(g)};
    const std::uint32_t seqs[] = {1};
    // The list names the group's seq alone, and the members come with it. The body frame is
    // skipped; the image and the text box follow in child order.
    const auto out = document::body_obstacles_cfg(objects, seqs, {}, {});
    ASSERT_EQ(out.size(), 2u);
    expect_rect(box_of(out[0]), {5, 5, 15, 15});
    expect_rect(box_of(out[1]), {300, 300, 350, 312});
    // The plain form lists the same, without boxes or margins.
    EXPECT_EQ(document::body_obstacles(objects, seqs), out);
    const std::vector<Object> page = page_objects();
    const std::uint32_t two[] = {2, 3};  // the image and the body frame
    const auto plain = document::body_obstacles(page, two);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].margins, Margins{});
    EXPECT_TRUE(document::body_obstacles(page, {}).empty());
}

TEST(WrapGroupObstacles, OutlinesUnlessBoxesAreAskedFor) {
    Group g;
    g.wrap = true;
    VectorPath ellipse = VectorPath::ellipse({0, 0}, {100, 50}, std::nullopt, std::nullopt, 0);
    g.children = {Object(frame(FrameKind::Box{80}, 1)), Object(ellipse)};
    const auto outlines = document::wrap_group_obstacles(g);
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].path, ellipse.to_bez());

    g.wrap_box = true;
    // If these margins were counted here, the box would run from -5 to 105 across; it stays at 0
    // to 100. The group's own text frame is missing from the result in both modes.
    g.wrap_margins = {5, 5, 5, 5};  // added by the frames, not here
    const auto boxes = document::wrap_group_obstacles(g);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].margins, Margins{});
    expect_rect(box_of(boxes[0]), {0, 0, 100, 50});
    EXPECT_EQ(boxes[0].path.size(), 5u);  // a quadrilateral, not the curve
}
