/*
 * Feeds small SVG documents to svg_io::decode and checks the vector paths that come back: anchor
 * points, curve handles, closed flags, fill and stroke. One helper wraps a body in an svg root,
 * and another reduces a path to its anchor points so that tables can list plain coordinates. The
 * decoder returns an optional, so a test asserts that it holds a value before indexing into it.
 * Coordinates made of small whole numbers are compared exactly, while those of arcs get a
 * tolerance.
 */
#include "exchange/svg_io.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using document::VectorPath;
using geom::Point;

// The span only views the local string, which is gone once this returns, so the decoded paths must
// not refer to the input bytes.
std::optional<std::vector<VectorPath>> read(std::string body) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'>" + body + "</svg>";
    return svg_io::decode(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
}

// Handles are dropped here, so a curve and a straight line through the same anchors compare equal;
// curvature needs its own checks.
std::vector<Point> points(const VectorPath& p) {
    std::vector<Point> out;
    for (const auto& a : p.anchors) out.push_back(a.point);
    return out;
}

TEST(SvgIo, ShapesBecomeContoursOfAnchors) {
    struct Case {
        const char* name;
        std::string body;
        // One inner list per expected path, in document order; closed runs parallel to it and is
        // read with the same index.
        std::vector<std::vector<Point>> want;
        std::vector<bool> closed;
    } cases[] = {
        {"rect", "<rect x='1' y='2' width='10' height='5'/>", {{{1, 2}, {11, 2}, {11, 7}, {1, 7}}}, {true}},
        {"explicit corner back to the start merges",
         "<path d='M0 0 L10 0 L10 10 L0 10 L0 0 Z'/>",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
         {true}},
        {"two closed subpaths are two paths",
         "<path d='M0 0 h4 v4 z M10 10 l4 0 0 4 z'/>",
         {{{0, 0}, {4, 0}, {4, 4}}, {{10, 10}, {14, 10}, {14, 14}}},
         {true, true}},
        {"open polyline and a line", "<polyline points='0,0 5,5 10,0'/><line x1='1' y1='1' x2='2' y2='3'/>",
         {{{0, 0}, {5, 5}, {10, 0}}, {{1, 1}, {2, 3}}},
         {false, false}},
        {"a number after a close ends the data there", "<path d='M0 0 h4 v4 z 0 A 5 1 20 20 z'/>",
         {{{0, 0}, {4, 0}, {4, 4}}},
         {true}},
        {"a curve closed onto its only point is dropped", "<path d='M6 0 Q3 3 6 0 z'/><rect width='1' height='1'/>",
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
         {true}},
        {"a drawing command after a close starts at the closed contour's start",
         "<path d='M0 0 h4 v4 z l0 5 h3'/>",
         {{{0, 0}, {4, 0}, {4, 4}}, {{0, 0}, {0, 5}, {3, 5}}},
         {true, false}},
        {"an arc too large for the arithmetic becomes a line, beyond the page range dropped",
         "<path d='M0 0 A1 1 0 0 1 1e200 0'/><path d='M0 0 a1e300 1e-300 0 0 1 1e300 0'/>"
         "<rect width='1' height='1'/>",
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
         {true}},
        {"transforms compose", "<g transform='translate(10,0)'><rect transform='scale(2)' width='1' height='1'/></g>",
         {{{10, 0}, {12, 0}, {12, 2}, {10, 2}}},
         {true}},
    };
    // In the last case the inner scale applies before the outer translate: corner (1,1) becomes
    // (2,2), then (12,2). In the drawing-after-close case the pen is back at (0,0), so l0 5
    // reaches (0,5) and h3 reaches (3,5).
    for (const Case& c : cases) {
        const auto paths = read(c.body);
        ASSERT_TRUE(paths) << c.name;
        // A wrong count has to stop the test, because the loop below indexes paths by the expected
        // size.
        ASSERT_EQ(paths->size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(points((*paths)[i]), c.want[i]) << c.name << " #" << i;
            EXPECT_EQ((*paths)[i].closed, c.closed[i]) << c.name << " #" << i;
            // Each contour comes back as a path of its own, even when one d attribute holds two.
            EXPECT_TRUE((*paths)[i].subpaths.empty());
        }
    }
}

TEST(SvgIo, CurvesKeepTheirControlPoints) {
    const auto q = read("<path d='M0 0 Q3 3 6 0'/>");
    ASSERT_TRUE(q);
    const auto& a = (*q)[0].anchors;
    ASSERT_EQ(a.size(), 2u);
    // A quadratic becomes a cubic whose handles lie two thirds of the way from each end to the
    // control point (3,3): from (0,0) that is (2,2), from (6,0) it is (4,2).
    EXPECT_EQ(a[0].handle_out, (Point{2, 2}));
    EXPECT_EQ(a[1].handle_in, (Point{4, 2}));
    EXPECT_FALSE(a[1].handle_out);

    const auto c = read("<path d='M0 0 C1 2 3 4 5 6 S9 9 10 10'/>");
    ASSERT_TRUE(c);
    const auto& b = (*c)[0].anchors;
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].handle_out, (Point{1, 2}));
    EXPECT_EQ(b[1].handle_in, (Point{3, 4}));
    // S supplies only its second control point; the first is 2*(5,6) - (3,4) = (7,8).
    EXPECT_EQ(b[1].handle_out, (Point{7, 8}));  // the reflection of the last control point

    // A circle ends where it started: four anchors after the merge.
    const auto circle = read("<circle cx='5' cy='5' r='5'/>");
    ASSERT_TRUE(circle);
    EXPECT_EQ((*circle)[0].anchors.size(), 4u);
    EXPECT_TRUE((*circle)[0].closed);
    // An arc reaches its end point, its flags read as single digits even with nothing between
    // them and the next number; a half circle is two quarter-turn cubics.
    for (const char* d : {"M0 0 A5 5 0 0 1 10 0", "M0 0 a5 5 0 0110 0", "M0 0 a5,5,0,0,1,10,0"}) {
        // In the compact form, 0110 0 splits into flag 0, flag 1, x 10 and y 0.
        const auto arc = read(std::string("<path d='") + d + "'/>");
        ASSERT_TRUE(arc) << d;
        const auto& an = (*arc)[0].anchors;
        ASSERT_EQ(an.size(), 3u) << d;
        EXPECT_NEAR(an.back().point.x, 10, 1e-4) << d;
        EXPECT_NEAR(an.back().point.y, 0, 1e-4) << d;
        // The centre is (5,0). Sweeping from 180 to 360 degrees passes 270 degrees halfway, at
        // (5,-5).
        EXPECT_NEAR(an[1].point.y, -5, 1e-4) << d;  // a sweep of 1 turns through increasing angles
    }
    // A flag that is no single 0 or 1 ends the data there.
    const auto bad = read("<path d='M0 0 L1 1 A5 5 0 2 1 10 0'/>");
    ASSERT_TRUE(bad);
    EXPECT_EQ(points((*bad)[0]), (std::vector<Point>{{0, 0}, {1, 1}}));
}

TEST(SvgIo, DeepNestingIsCutOffNotOverflowed) {
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<g>";
        s += "<rect width='1' height='1'/>";
        for (int i = 0; i < depth; ++i) s += "</g>";
        return s;
    };
    // The limit lies somewhere between 200 and 300 groups. The only shape is innermost, so cutting
    // the tree above it leaves no path to return.
    EXPECT_TRUE(read(nested(200)));
    EXPECT_FALSE(read(nested(300)));
    EXPECT_FALSE(read(nested(20000)));
}

TEST(SvgIo, PaintBecomesFlatFillAndStroke) {
    const auto p = read(
        "<defs><linearGradient id='g'><stop offset='0' stop-color='#00ff00'/><stop offset='1' stop-color='red'/>"
        "</linearGradient><pattern id='pat' width='2' height='2'/></defs>"
        "<g transform='scale(2)' stroke='blue' stroke-width='3'><path d='M0 0 L1 1' fill='none'/></g>"
        "<rect width='1' height='1' fill='#f00' fill-opacity='0.5'/>"
        "<rect width='1' height='1' style='fill:url(#g)'/>"
        "<rect width='1' height='1' fill='url(#pat)'/>");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 4u);
    const VectorPath& stroked = (*p)[0];
    EXPECT_FALSE(stroked.fill);
    EXPECT_TRUE(stroked.stroke_on);
    // Stroke colour and width are set on the group alone, so this also checks inheritance.
    EXPECT_EQ(stroked.stroke, color::Hsva::from_srgb(0, 0, 255));
    EXPECT_EQ(stroked.stroke_width, 3.0);  // not scaled, while the points are
    EXPECT_EQ(points(stroked).back(), (Point{2, 2}));

    const VectorPath& half = (*p)[1];
    ASSERT_TRUE(half.fill);
    EXPECT_EQ(*half.fill, document::FillStyle::solid(color::Hsva::from_srgb(255, 0, 0)));
    // The fill-opacity of 0.5 leaves no trace here: the fill equals plain solid red and the path's
    // opacity stays 1.
    EXPECT_EQ(half.opacity, 1.0f);
    EXPECT_FALSE(half.stroke_on);
    EXPECT_EQ(half.stroke_width, 1.0);
    EXPECT_EQ(half.stroke, color::Hsva::from_srgb(30, 30, 30));
    EXPECT_EQ(half.cap, 0);
    EXPECT_EQ(half.join, 0);

    // A gradient is flattened to its first stop, green here, and a pattern to mid grey.
    EXPECT_EQ(*(*p)[2].fill, document::FillStyle::solid(color::Hsva::from_srgb(0, 255, 0)));
    EXPECT_EQ(*(*p)[3].fill, document::FillStyle::solid(color::Hsva::from_srgb(128, 128, 128)));
}

TEST(SvgIo, NothingUsableGivesNone) {
    const char* cases[] = {
        "<text x='0' y='0'>only text</text>",
        "<path d='M5 5'/>",
        "<image href='a.png' width='4' height='4'/>",
        "<defs><rect width='4' height='4'/></defs>",
    };
    for (const char* c : cases) EXPECT_FALSE(read(c)) << c;
    const std::string junk = "this is < not svg";
    EXPECT_FALSE(svg_io::decode(std::span(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size())));
    // Well-formed markup with another root; it bypasses the read helper, which would put it inside
    // an svg element.
    const std::string html = "<html><body/></html>";
    EXPECT_FALSE(svg_io::decode(std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size())));
}

}  // namespace
