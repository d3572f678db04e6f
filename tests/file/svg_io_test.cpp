/*
 * Checks the SVG reader at both of its stages. The SvgIoWalk tests build a tree of nodes by hand
 * and pass it to walk(), which turns each contour into a VectorPath, while the SvgIo tests give
 * the reader a small drawing as text. The helper read() wraps a body in an svg root and goes
 * through decode_text(), so an empty optional from it means that nothing could be drawn or that
 * the input was refused. Tables of cases add the case's name or text to their messages, since one
 * loop serves the whole table.
 */
#include "file/svg_io.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using document::VectorPath;
using geom::Point;
using svg_io::Rgb;

// The span only views the string's bytes, so the argument has to outlive the call; a temporary
// built in the argument does, as it lives until the full expression ends.
std::optional<std::vector<VectorPath>> decode_text(const std::string& svg) {
    return svg_io::decode(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
}

// The root binds both the default and the xlink namespace, so a body can use href or xlink:href.
// root_attrs lands inside the root's tag, which is how a case sets a view box or a size.
std::optional<std::vector<VectorPath>> read(const std::string& body, const std::string& root_attrs = "") {
    return decode_text("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " +
                       root_attrs + ">" + body + "</svg>");
}

std::vector<Point> points(const VectorPath& p) {
    std::vector<Point> out;
    for (const auto& a : p.anchors) out.push_back(a.point);
    return out;
}

color::Hsva rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return color::Hsva::from_srgb(r, g, b); }

// An empty result means that the path has no fill. A fill of another kind also gives an empty
// result, but the EXPECT has failed the test by then, so it cannot pass for "no fill".
std::optional<color::Hsva> fill_of(const VectorPath& p) {
    if (!p.fill) return std::nullopt;
    const auto* solid = std::get_if<document::FillStyle::Solid>(&p.fill->kind);
    EXPECT_TRUE(solid) << "a flat fill";
    return solid ? std::optional(solid->color) : std::nullopt;
}

// ---- The tree to paths ------------------------------------------------------------------------

svg_io::Segment move(float x, float y) { return {svg_io::Segment::Kind::Move, {{{x, y}, {}, {}}}}; }
svg_io::Segment line(float x, float y) { return {svg_io::Segment::Kind::Line, {{{x, y}, {}, {}}}}; }
svg_io::Segment quad(float cx, float cy, float x, float y) {
    return {svg_io::Segment::Kind::Quad, {{{cx, cy}, {x, y}, {}}}};
}
svg_io::Segment close() { return {svg_io::Segment::Kind::Close, {}}; }

svg_io::Paint color_paint(Rgb c) { return {svg_io::Paint::Kind::Color, c, {}}; }

// nodes is this function's own copy, so moving out of it leaves the caller's node intact;
// QuadraticHandlesAndTransform goes on using its n after the call.
svg_io::Group group_of(std::vector<svg_io::PathNode> nodes) {
    svg_io::Group g;
    for (auto& n : nodes) g.children.push_back(svg_io::Node{std::move(n)});
    return g;
}

TEST(SvgIoWalk, SegmentsBecomeContours) {
    struct Case {
        const char* name;
        std::vector<svg_io::Segment> segments;
        std::vector<std::vector<Point>> want;
        // Runs beside want, one flag for each contour. The loop indexes it without checking its
        // length, so a new contour in want needs its flag here.
        std::vector<bool> closed;
    } cases[] = {
        {"rect without a closing line",
         {move(0, 0), line(10, 0), line(10, 5), line(0, 5), close()},
         {{{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
         {true}},
        {"rect with a closing line back to the start",
         {move(0, 0), line(10, 0), line(10, 5), line(0, 5), line(0, 0), close()},
         {{{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
         {true}},
        {"a closing line within 1e-6 merges, one beyond it stays",
         {move(0, 0), line(4, 0), line(0, 4), line(0, 0.5e-6f), close(), move(0, 0), line(4, 0), line(0, 4),
          line(0, 2e-6f), close()},
         {{{0, 0}, {4, 0}, {0, 4}}, {{0, 0}, {4, 0}, {0, 4}, {0, double(2e-6f)}}},
         {true, true}},
        {"an open contour keeps its last point even on the first",
         {move(0, 0), line(4, 0), line(0, 0)},
         {{{0, 0}, {4, 0}, {0, 0}}},
         {false}},
        {"two subpaths are two paths, a lone move-to between them dropped",
         {move(0, 0), line(1, 0), close(), move(5, 5), move(2, 2), line(3, 3)},
         {{{0, 0}, {1, 0}}, {{2, 2}, {3, 3}}},
         {true, false}},
        {"a quadratic before any move-to is ignored",
         {quad(1, 1, 2, 2), move(0, 0), line(1, 1)},
         {{{0, 0}, {1, 1}}},
         {false}},
        {"a contour at a point beyond 32 bits is dropped",
         {move(0, 0), line(3e38f, 0), move(0, 0), line(1, 1)},
         {{{0, 0}, {4, 1}}},
         {false}},
    };
    // A closing line that returns to the start within 1e-6 is folded into the first anchor: the
    // rect with five points gives four, an end at y = 0.5e-6 goes and one at 2e-6 stays. The
    // latter is expected as double(2e-6f) because segments take 32-bit floats and the exact
    // comparison needs the widened value. Without a close nothing merges, so the open contour has
    // (0, 0) twice.
    for (const Case& c : cases) {
        svg_io::PathNode n;
        n.transform = {1, 0, 0, 1, 0, 0};
        // The last case maps x by 4, taking 3e38 past the 32-bit range.
        if (&c == &cases[std::size(cases) - 1]) n.transform = {4, 0, 0, 1, 0, 0};
        n.segments = c.segments;
        std::vector<VectorPath> out;
        svg_io::walk(group_of({n}), out);
        ASSERT_EQ(out.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(points(out[i]), c.want[i]) << c.name << " #" << i;
            EXPECT_EQ(out[i].closed, c.closed[i]) << c.name << " #" << i;
            EXPECT_TRUE(out[i].subpaths.empty()) << c.name;
        }
    }
}

TEST(SvgIoWalk, QuadraticHandlesAndTransform) {
    svg_io::PathNode n;
    n.segments = {move(0, 0), quad(3, 3, 6, 0)};
    std::vector<VectorPath> out;
    svg_io::walk(group_of({n}), out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].anchors.size(), 2u);
    // The quadratic is raised to a cubic, whose handles lie two thirds of the way from each end to
    // the control point: from (0, 0) towards (3, 3) that is (2, 2), and from (6, 0) it is (4, 2).
    EXPECT_EQ(out[0].anchors[0].handle_out, (Point{2, 2}));
    EXPECT_FALSE(out[0].anchors[0].handle_in);
    EXPECT_EQ(out[0].anchors[1].handle_in, (Point{4, 2}));
    EXPECT_FALSE(out[0].anchors[1].handle_out);

    // Points go through the node's transform: (x, y) → (a·x + c·y + e, b·x + d·y + f).
    n.transform = {2, 0, 1, 3, 10, 20};
    n.segments = {move(1, 1), line(2, 0)};
    out.clear();
    svg_io::walk(group_of({n}), out);
    ASSERT_EQ(out.size(), 1u);
    // (1, 1) gives x = 2 + 1 + 10 = 13 and y = 0 + 3 + 20 = 23; (2, 0) gives x = 4 + 0 + 10 = 14
    // and y = 20. Since b is 0 and c is 1, a mix-up of the two would move the first point to (12,
    // 24).
    EXPECT_EQ(points(out[0]), (std::vector<Point>{{13, 23}, {14, 20}}));
}

TEST(SvgIoWalk, PaintsBecomeFlatColoursAndTheRestIsFixed) {
    using K = svg_io::Paint::Kind;
    struct Case {
        const char* name;
        svg_io::Paint paint;
        color::Hsva want;
    } cases[] = {
        {"plain colour", color_paint({10, 20, 30}), rgb(10, 20, 30)},
        {"linear gradient takes its first stop", {K::LinearGradient, {}, {{0, 255, 0}, {255, 0, 0}}}, rgb(0, 255, 0)},
        {"radial gradient takes its first stop", {K::RadialGradient, {}, {{1, 2, 3}}}, rgb(1, 2, 3)},
        {"a gradient without stops is grey", {K::LinearGradient, {}, {}}, rgb(128, 128, 128)},
        {"a pattern is grey", {K::Pattern, {}, {}}, rgb(128, 128, 128)},
    };
    for (const Case& c : cases) {
        svg_io::PathNode n;
        n.segments = {move(0, 0), line(1, 0), line(1, 1), close()};
        n.fill = c.paint;
        // The same paint serves fill and stroke, so each row checks both. 2.5 is exact in 32 bits,
        // which allows the plain equality with a double below.
        n.stroke = svg_io::Stroke{c.paint, 2.5f};
        std::vector<VectorPath> out;
        svg_io::walk(group_of({n}), out);
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(fill_of(out[0]), c.want) << c.name;
        EXPECT_TRUE(out[0].stroke_on) << c.name;
        EXPECT_EQ(out[0].stroke, c.want) << c.name;
        EXPECT_EQ(out[0].stroke_width, 2.5) << c.name;
    }

    // Without fill and stroke: no fill, the stroke off at width 1 in the default grey; every other
    // field as a new plain path has it.
    svg_io::PathNode bare;
    bare.segments = {move(0, 0), line(1, 0)};
    std::vector<VectorPath> out;
    // Text and image nodes stand on either side of a nested group: they give no path, yet the path
    // inside the group is still reached, so out holds exactly one.
    svg_io::Group nested;
    nested.children.push_back(svg_io::Node{svg_io::TextNode{}});
    nested.children.push_back(svg_io::Node{group_of({bare})});
    nested.children.push_back(svg_io::Node{svg_io::ImageNode{}});
    svg_io::walk(nested, out);
    ASSERT_EQ(out.size(), 1u);
    const VectorPath& p = out[0];
    EXPECT_FALSE(p.fill);
    EXPECT_FALSE(p.stroke_on);
    EXPECT_EQ(p.stroke_width, 1.0);
    EXPECT_EQ(p.stroke, rgb(30, 30, 30));
    EXPECT_EQ(p.opacity, 1.0f);
    EXPECT_EQ(p.blend, 0);
    EXPECT_EQ(p.cap, 0);   // round
    EXPECT_EQ(p.join, 0);  // round
    EXPECT_FALSE(p.even_odd);
    EXPECT_EQ(p.arrow_start, 0);
    EXPECT_EQ(p.arrow_end, 0);
    EXPECT_FALSE(p.dash || p.brush || p.shadow || p.gstyle || p.name || p.shape || p.orig_anchors);
    EXPECT_FALSE(p.scale_stroke);
    EXPECT_TRUE(p.scale_gradient);
    EXPECT_EQ(p.simplify, 0.0);
    EXPECT_EQ(p.seq, 0u);
}

// ---- Reading ----------------------------------------------------------------------------------

TEST(SvgIo, ShapesBecomeContoursOfAnchors) {
    struct Case {
        const char* name;
        // Several bodies end in a plain 1 by 1 rect. Decoding gives no value when nothing can be
        // drawn, so the rect lets the case assert a result and shows that reading went on past the
        // element that gave nothing.
        std::string body;
        // In a transform list the function written last acts first: with translate(1) , rotate(90)
        // the corner (2, 0) turns to (0, 2) and then moves to (1, 2). Nesting works outwards in
        // the same way, so scale(2) inside translate(10,0) takes (1, 0) to (12, 0).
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
        {"open polyline, a line, a polygon's odd number ignored",
         "<polyline points='0,0 5,5 10,0'/><line x1='1' y1='1' x2='2' y2='3'/><polygon points='0 0 1 0 1 1 7'/>",
         {{{0, 0}, {5, 5}, {10, 0}}, {{1, 1}, {2, 3}}, {{0, 0}, {1, 0}, {1, 1}}},
         {false, false, true}},
        {"a number after a close ends the data there", "<path d='M0 0 h4 v4 z 0 A 5 1 20 20 z'/>",
         {{{0, 0}, {4, 0}, {4, 4}}},
         {true}},
        {"an error keeps the segments before it", "<path d='M30 40 L110 160 L150#80'/>",
         {{{30, 40}, {110, 160}}},
         {false}},
        {"data not starting with a move-to draws nothing",
         "<path d='L5 5 L10 0'/><path d='A 5 5 0 0 1 50 50'/><rect width='1' height='1'/>",
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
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
        {"a leading plus is a sign; inf and nan are no numbers",
         "<path d='M+1 +2 L3 4 L inf 5'/><rect width='nan' height='1'/><rect width='1' height='1' x='inf'/>",
         {{{1, 2}, {3, 4}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
         {false, true}},
        {"transforms compose",
         "<g transform='translate(10,0)'><rect transform='scale(2)' width='1' height='1'/></g>",
         {{{10, 0}, {12, 0}, {12, 2}, {10, 2}}},
         {true}},
        {"a transform list with commas between its functions",
         "<rect transform='translate(1) , rotate(90)' width='2' height='1'/>",
         {{{1, 0}, {1, 2}, {0, 2}, {0, 0}}},
         {true}},
        {"an ellipse with one radius takes it for both; a circle of radius 0 is nothing",
         "<ellipse cx='10' cy='10' rx='5'/><circle r='0'/>",
         {{{15, 10}, {10, 15}, {5, 10}, {10, 5}}},
         {true}},
        {"hidden and undisplayed shapes give nothing, a visible child of a hidden group does",
         "<rect width='1' height='1' display='none'/><g visibility='hidden'><rect width='1' height='1'/>"
         "<rect x='5' width='1' height='1' visibility='visible'/></g><g style='display:none'>"
         "<rect width='1' height='1' style='display:inline'/></g>",
         {{{5, 0}, {6, 0}, {6, 1}, {5, 1}}},
         {true}},
    };
    // The effect of a bad number depends on its place: in path data inf ends the path with the
    // points read so far, a width of nan leaves the rect undrawn and an x of inf counts as 0.
    // Likewise display='none' on a group drops the whole of it whatever a child says, while a
    // child can undo an inherited visibility='hidden'.
    for (const Case& c : cases) {
        const auto paths = read(c.body);
        ASSERT_TRUE(paths) << c.name;
        ASSERT_EQ(paths->size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const std::vector<Point> got = points((*paths)[i]);
            ASSERT_EQ(got.size(), c.want[i].size()) << c.name << " #" << i;
            for (std::size_t k = 0; k < got.size(); ++k) {
                // Coordinates pass through 32-bit floats and, in some cases, a rotation or an arc,
                // hence the tolerance.
                EXPECT_NEAR(got[k].x, c.want[i][k].x, 1e-5) << c.name << " #" << i << " point " << k;
                EXPECT_NEAR(got[k].y, c.want[i][k].y, 1e-5) << c.name << " #" << i << " point " << k;
            }
            EXPECT_EQ((*paths)[i].closed, c.closed[i]) << c.name << " #" << i;
        }
    }
}

TEST(SvgIo, RoundedRectanglesKeepTheirCorners) {
    struct Case {
        const char* attrs;
        double rx, ry;
    } cases[] = {
        {"rx='2'", 2, 2},            // ry takes rx
        {"ry='3'", 3, 3},            // and rx takes ry
        {"rx='2' ry='1'", 2, 1},     //
        {"rx='50' ry='1'", 5, 1},    // at most half the width
        {"rx='-1' ry='1'", 1, 1},    // a negative radius counts as not given
    };
    // The outline starts at (rx, 0), runs along the top to (10 - rx, 0) and turns down to (10,
    // ry). With rx='50' cut to 5 the first two points share x = 5 but still count as two of the
    // eight: only the closing point is merged.
    for (const Case& c : cases) {
        const auto p = read(std::string("<rect x='0' y='0' width='10' height='8' ") + c.attrs + "/>");
        ASSERT_TRUE(p) << c.attrs;
        ASSERT_EQ(p->size(), 1u) << c.attrs;
        const auto pts = points((*p)[0]);
        ASSERT_EQ(pts.size(), 8u) << c.attrs;  // each side's two ends; the closing corner merged
        EXPECT_NEAR(pts[0].x, c.rx, 1e-5) << c.attrs;
        EXPECT_NEAR(pts[0].y, 0, 1e-5) << c.attrs;
        EXPECT_NEAR(pts[1].x, 10 - c.rx, 1e-5) << c.attrs;
        EXPECT_NEAR(pts[2].x, 10, 1e-5) << c.attrs;
        EXPECT_NEAR(pts[2].y, c.ry, 1e-5) << c.attrs;
        EXPECT_TRUE((*p)[0].anchors[2].handle_in) << c.attrs;
    }
}

TEST(SvgIo, CurvesKeepTheirControlPoints) {
    const auto q = read("<path d='M0 0 Q3 3 6 0'/>");
    ASSERT_TRUE(q);
    const auto& a = (*q)[0].anchors;
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].handle_out, (Point{2, 2}));
    EXPECT_EQ(a[1].handle_in, (Point{4, 2}));
    EXPECT_FALSE(a[1].handle_out);

    const auto c = read("<path d='M0 0 C1 2 3 4 5 6 S9 9 10 10'/>");
    ASSERT_TRUE(c);
    const auto& b = (*c)[0].anchors;
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].handle_out, (Point{1, 2}));
    EXPECT_EQ(b[1].handle_in, (Point{3, 4}));
    EXPECT_EQ(b[1].handle_out, (Point{7, 8}));  // the reflection of the last control point

    // T reflects the last quadratic control point: (3,3) about (6,0) is (9,-3).
    const auto t = read("<path d='M0 0 Q3 3 6 0 T12 0'/>");
    ASSERT_TRUE(t);
    ASSERT_EQ((*t)[0].anchors.size(), 3u);
    // The mirrored point (9, -3) is a quadratic control point, so the handle lies two thirds of
    // the way to it from (6, 0), at (8, -2).
    EXPECT_EQ((*t)[0].anchors[1].handle_out, (Point{8, -2}));

    // A circle ends where it started: four anchors after the merge.
    const auto circle = read("<circle cx='5' cy='5' r='5'/>");
    ASSERT_TRUE(circle);
    EXPECT_EQ((*circle)[0].anchors.size(), 4u);
    EXPECT_TRUE((*circle)[0].closed);
    // An arc reaches its end point, its flags read as single digits even with nothing between
    // them and the next number; a half circle is two quarter-turn cubics.
    for (const char* d : {"M0 0 A5 5 0 0 1 10 0", "M0 0 a5 5 0 0110 0", "M0 0 a5,5,0,0,1,10,0"}) {
        // In the second form 0110 splits into the flags 0 and 1 and the number 10. Relative and
        // absolute forms share their expected points because the path starts at the origin.
        const auto arc = read(std::string("<path d='") + d + "'/>");
        ASSERT_TRUE(arc) << d;
        const auto& an = (*arc)[0].anchors;
        ASSERT_EQ(an.size(), 3u) << d;
        EXPECT_NEAR(an.back().point.x, 10, 1e-4) << d;
        EXPECT_NEAR(an.back().point.y, 0, 1e-4) << d;
        // The arc runs about (5, 0) from 180 to 360 degrees, so its middle at 270 degrees is (5,
        // -5), above the line as y grows downwards.
        EXPECT_NEAR(an[1].point.y, -5, 1e-4) << d;  // a sweep of 1 turns through increasing angles
    }
    // A flag that is no single 0 or 1 ends the data there.
    const auto bad = read("<path d='M0 0 L1 1 A5 5 0 2 1 10 0'/>");
    ASSERT_TRUE(bad);
    EXPECT_EQ(points((*bad)[0]), (std::vector<Point>{{0, 0}, {1, 1}}));
}

TEST(SvgIo, ViewportsAndUnits) {
    struct Case {
        const char* name;
        // The scale is the size divided by the view box. For a 10 by 10 box in 200 by 100, meet
        // takes the smaller of 20 and 10, so the drawing is 100 wide with 100 to spare and starts
        // at x = 50. In 100 by 50, slice takes the larger of 10 and 5; the result is 50 too high,
        // and YMax puts that overflow at the top, hence y = -50.
        std::string root;
        // At 96 pixels to the inch, 72pt, 25.4mm and 2.54cm are 96 each, and a pica is 16. An em
        // follows the element's own font size: with 20 on the rect, 2em is 40 and 2ex, at half an
        // em each, is 20, which puts the right edge at 16 + 20 = 36.
        std::string body;
        Point first, third;  // the rect's first and third corners
    } cases[] = {
        {"no view box: user units", "", "<rect x='1' y='1' width='2' height='2'/>", {1, 1}, {3, 3}},
        {"view box scaled to the size", "width='200' height='100' viewBox='0 0 100 50'",
         "<rect x='1' y='1' width='2' height='2'/>", {2, 2}, {6, 6}},
        {"view box origin moved", "viewBox='10 20 100 100'", "<rect x='10' y='20' width='2' height='2'/>", {0, 0}, {2, 2}},
        {"meet centres the narrower side", "width='200' height='100' viewBox='0 0 10 10'",
         "<rect width='10' height='10'/>", {50, 0}, {150, 100}},
        {"xMinYMax slice", "width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='xMinYMax slice'",
         "<rect width='10' height='10'/>", {0, -50}, {100, 50}},
        {"none stretches", "width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='none'",
         "<rect width='10' height='10'/>", {0, 0}, {100, 50}},
        {"absolute units in CSS pixels", "", "<rect x='1in' y='72pt' width='25.4mm' height='2.54cm'/>", {96, 96}, {192, 192}},
        {"picas, em and ex", "font-size='10'", "<rect x='1pc' y='2em' width='2ex' height='1em' font-size='20'/>",
         {16, 40}, {36, 60}},
        {"per cent of the viewport", "viewBox='0 0 200 100'", "<rect x='10%' y='10%' width='50%' height='50%'/>",
         {20, 10}, {120, 60}},
        {"an unknown unit makes the length invalid", "",
         "<rect width='5cap' height='1'/><rect width='1rem' height='1'/><rect width='1 px' height='1'/>"
         "<rect width='1' height='1'/>",
         {0, 0}, {1, 1}},
        {"nested svg: its position and view box", "",
         "<svg x='10' y='20' width='100' height='100' viewBox='0 0 10 10'><rect width='1' height='1'/></svg>", {10, 20},
         {20, 30}},
        {"a symbol drawn by use fills the use's size", "",
         "<defs><symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10'/></symbol></defs>"
         "<use xlink:href='#s' x='5' y='5' width='20' height='20'/>",
         {5, 5}, {25, 25}},
        {"use translates after its own transform", "",
         "<defs><rect id='r' width='1' height='1'/></defs><use href='#r' x='1' transform='scale(10)'/>", {10, 0},
         {20, 10}},
        {"a use's size replaces the svg's it draws", "",
         "<defs><svg id='s' width='5' height='5' viewBox='0 0 1 1'><rect width='1' height='1'/></svg></defs>"
         "<use xlink:href='#s' width='10' height='10'/>",
         {0, 0}, {10, 10}},
    };
    for (const Case& c : cases) {
        const auto p = read(c.body, c.root);
        ASSERT_TRUE(p) << c.name;
        // Each body must leave exactly one path: with the unknown units, the three rects of
        // invalid width disappear and the last one remains.
        ASSERT_EQ(p->size(), 1u) << c.name;
        const auto pts = points((*p)[0]);
        ASSERT_EQ(pts.size(), 4u) << c.name;
        EXPECT_NEAR(pts[0].x, c.first.x, 1e-4) << c.name;
        EXPECT_NEAR(pts[0].y, c.first.y, 1e-4) << c.name;
        EXPECT_NEAR(pts[2].x, c.third.x, 1e-4) << c.name;
        EXPECT_NEAR(pts[2].y, c.third.y, 1e-4) << c.name;
    }
}

TEST(SvgIo, StrokeWidthIsNotScaledWhilePointsAre) {
    const auto p = read("<g transform='scale(2)' stroke='blue' stroke-width='3'><path d='M0 0 L1 1' fill='none'/></g>"
                        "<rect width='1' height='1' stroke='red' stroke-width='0'/>");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 2u);
    const VectorPath& stroked = (*p)[0];
    EXPECT_FALSE(stroked.fill);
    EXPECT_TRUE(stroked.stroke_on);
    EXPECT_EQ(stroked.stroke, rgb(0, 0, 255));
    // The group's scale takes the point (1, 1) to (2, 2) but leaves the width at 3 instead of
    // making it 6.
    EXPECT_EQ(stroked.stroke_width, 3.0);
    EXPECT_EQ(points(stroked).back(), (Point{2, 2}));
    // A stroke of width 0 paints nothing: the stroke is off.
    EXPECT_FALSE((*p)[1].stroke_on);
    EXPECT_EQ((*p)[1].stroke_width, 1.0);
}

// The fill colour each rect of a drawing ends with.
std::vector<std::optional<color::Hsva>> fills(const std::string& body, const std::string& root = "") {
    std::vector<std::optional<color::Hsva>> out;
    const auto p = read(body, root);
    // A drawing that cannot be decoded gives an empty list, which matches no expected list in the
    // table, since each has at least one entry.
    if (!p) return out;
    for (const VectorPath& v : *p) out.push_back(fill_of(v));
    return out;
}

TEST(SvgIo, StylesCascadeAndInherit) {
    const std::string R = "<rect width='1' height='1' ";
    struct Case {
        const char* name;
        // The alpha of a colour is dropped, so #00ff0080 equals #0f0, yet transparent counts as no
        // fill. Percentages are rounded to 8 bits: 50% is 127.5 and becomes 128, and hsl(120,
        // 100%, 25%) is green at half strength, 128 again.
        std::string body;
        // One entry for each path in drawing order. A rect without a fill still comes out as a
        // path, with an empty entry.
        std::vector<std::optional<color::Hsva>> want;
    } cases[] = {
        {"default fill is black", R + "/>", {rgb(0, 0, 0)}},
        {"the style attribute beats the presentation attribute", R + "fill='red' style='fill: blue'/>", {rgb(0, 0, 255)}},
        {"a group's fill is inherited, the child's own wins", "<g fill='red'>" + R + "/>" + R + "fill='lime'/></g>",
         {rgb(255, 0, 0), rgb(0, 255, 0)}},
        {"inherit takes the parent's value", "<g fill='red'>" + R + "fill='inherit'/></g>", {rgb(255, 0, 0)}},
        {"an invalid value keeps the inherited one", "<g fill='red'>" + R + "fill='notacolour'/></g>", {rgb(255, 0, 0)}},
        {"fill none", R + "fill='none'/>" + R + "fill='transparent'/>", {std::nullopt, std::nullopt}},
        {"CSS colour forms",
         R + "fill='#0f0'/>" + R + "fill='#00ff0080'/>" + R + "fill='rgb(0, 50%, 100%)'/>" + R +
             "fill='RGBA(1 2 3 / 0.5)'/>" + R + "fill='hsl(120, 100%, 25%)'/>" + R + "fill='hsla(0,100%,50%,0.5)'/>" + R +
             "fill='CornflowerBlue'/>" + R + "fill='rebeccapurple'/>",
         {rgb(0, 255, 0), rgb(0, 255, 0), rgb(0, 128, 255), rgb(1, 2, 3), rgb(0, 128, 0), rgb(255, 0, 0),
          rgb(100, 149, 237), rgb(102, 51, 153)}},
        {"currentColor follows the inherited colour",
         "<g color='green'>" + R + "fill='currentColor'/><g color='blue'>" + R + "fill='currentColor'/></g></g>",
         {rgb(0, 128, 0), rgb(0, 0, 255)}},
        {"currentColor through use",
         "<defs><rect id='r' width='1' height='1' fill='currentColor'/></defs><use xlink:href='#r' color='green'/>",
         {rgb(0, 128, 0)}},
        {"a missing paint server falls back, or paints nothing",
         R + "fill='url(#nothing) red'/>" + R + "fill='url(#nothing)'/>" + R + "fill='url(#nothing) currentColor' color='lime'/>",
         {rgb(255, 0, 0), std::nullopt, rgb(0, 255, 0)}},
        {"sheet rules by type, class, id and attribute, in specificity order",
         "<style>rect { fill: red } .a { fill: lime } #b { fill: blue } [x] { fill: yellow } "
         "rect.a.c { fill: navy }</style>" +
             R + "/>" + R + "class='a'/>" + R + "class='c a'/>" + R + "class='a' id='b'/>" + R + "x='0'/>",
         {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 128), rgb(0, 0, 255), rgb(255, 255, 0)}},
        {"the sheet beats presentation attributes, the style attribute beats the sheet",
         "<style>.a { fill: lime }</style>" + R + "class='a' fill='red'/>" + R + "class='a' style='fill:blue'/>",
         {rgb(0, 255, 0), rgb(0, 0, 255)}},
        {"later rules of equal specificity win; comments, at-rules and combinators are skipped",
         "<style><![CDATA[/* x */ @media print { rect { fill: red } } @import 'x.css'; "
         "g rect { fill: red } rect:hover { fill: red } .p, .q { fill: blue } .q { fill: lime !important }]]></style>" +
             R + "class='p'/>" + R + "class='q'/>",
         {rgb(0, 0, 255), rgb(0, 255, 0)}},
        {"sheet rules reach elements drawn by use",
         "<style>#r { fill: lime }</style><defs><rect id='r' width='1' height='1'/></defs>"
         "<g fill='red'><use xlink:href='#r'/></g>",
         {rgb(0, 255, 0)}},
        {"gradient stops, through href, from attributes, style and the sheet",
         "<style>.s { stop-color: navy }</style><defs>"
         "<linearGradient id='g1'><stop offset='0' stop-color='#00ff00'/><stop offset='1' stop-color='red'/></linearGradient>"
         "<linearGradient id='g2' xlink:href='#g1'/><radialGradient id='g3' href='#g2'/>"
         "<linearGradient id='g4'><stop style='stop-color: rgb(1,2,3)'/></linearGradient>"
         "<linearGradient id='g5'><stop class='s'/></linearGradient>"
         "<linearGradient id='g6'/><linearGradient id='g7' xlink:href='#r'><stop stop-color='white'/></linearGradient>"
         "<pattern id='p' width='2' height='2'><rect width='1' height='1' fill='red'/></pattern><rect id='r'/></defs>" +
             R + "fill='url(#g1)'/>" + R + "fill='url(#g3)'/>" + R + "fill='url(#g4)'/>" + R + "fill='url(#g5)'/>" + R +
             "fill='url(#g6)'/>" + R + "fill='url(#g7)'/>" + R + "fill='url(#p)'/>" + R + "fill='url(#r) lime'/>",
         {rgb(0, 255, 0), rgb(0, 255, 0), rgb(1, 2, 3), rgb(0, 0, 128), rgb(128, 128, 128), rgb(255, 255, 255),
          rgb(128, 128, 128), rgb(0, 255, 0)}},
        {"opacity and fill rules are not carried", R + "fill='red' fill-opacity='0.5' opacity='0.2' fill-rule='evenodd'/>",
         {rgb(255, 0, 0)}},
    };
    // An id outweighs classes, two classes with a type outweigh one class, and an attribute
    // selector outweighs a type. Among the gradients, g3 reaches the stops of g1 through g2, g6
    // has none and turns grey, and g7 keeps its own white stop although its href names a rect.
    // url(#r) names that rect too, which is no paint server, so the fallback lime applies.
    for (const Case& c : cases) EXPECT_EQ(fills(c.body), c.want) << c.name;
}

TEST(SvgIo, ReferencesAreBounded) {
    // A use of itself or of an ancestor, and a cycle of two, draw what is not the cycle.
    const auto cyc = read("<g id='a'><rect width='1' height='1'/><use xlink:href='#a'/></g>"
                          "<use id='u1' xlink:href='#u2'/><use id='u2' xlink:href='#u1'/>");
    ASSERT_TRUE(cyc);
    // The one path is the rect of the group itself: the use beside it would draw its own ancestor,
    // and u1 and u2 name only each other.
    EXPECT_EQ(cyc->size(), 1u);

    // Ten levels of ten uses each would be 10^10 texts: expansion stops at the node limit.
    std::string body = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'><defs><text id='l0'/>";
    for (int level = 1; level <= 10; ++level) {
        body += "<g id='l" + std::to_string(level) + "'>";
        for (int k = 0; k < 10; ++k) body += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
        body += "</g>";
    }
    body += "</defs><use xlink:href='#l10'/></svg>";
    // read() and not decode(): a drawing made of text nodes alone gives no paths, so decode()
    // would return nothing to count.
    const auto bomb = svg_io::read(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    ASSERT_TRUE(bomb);
    std::size_t texts = 0;
    std::vector<const svg_io::Group*> stack{&*bomb};
    while (!stack.empty()) {
        const svg_io::Group* g = stack.back();
        stack.pop_back();
        for (const svg_io::Node& n : g->children) {
            if (const auto* c = std::get_if<svg_io::Group>(&n.v)) stack.push_back(c);
            texts += std::holds_alternative<svg_io::TextNode>(n.v);
        }
    }
    // The lower bound shows that expansion did run and was cut short, not that the uses were
    // refused from the start.
    EXPECT_GT(texts, 1000u);
    EXPECT_LE(texts, svg_io::kMaxNodes);

    // Chains of use deeper than the limit stop drawing.
    auto chain = [](int n) {
        // chain(n) links n uses in the defs and adds one that draws the last of them, so n + 1
        // uses are nested.
        std::string s = "<defs><rect id='u0' width='1' height='1'/>";
        for (int i = 1; i <= n; ++i) s += "<use id='u" + std::to_string(i) + "' xlink:href='#u" + std::to_string(i - 1) + "'/>";
        return s + "</defs><use xlink:href='#u" + std::to_string(n) + "'/>";
    };
    // With kMaxUseDepth - 1 the nesting is exactly kMaxUseDepth, which still draws. The next check
    // nests two more; there the rect is not reached and, with nothing else to draw, no value comes
    // back.
    EXPECT_TRUE(read(chain(svg_io::kMaxUseDepth - 1)));
    EXPECT_FALSE(read(chain(svg_io::kMaxUseDepth + 1)));

    // Path data read again for every use stops once the file's size plus the allowance is read.
    const std::string d = "M0 0 L1 1" + std::string(200'000, ' ');
    std::string many = "<defs><path id='p' d='" + d + "'/></defs>";
    for (int i = 0; i < 200; ++i) many += "<use xlink:href='#p'/>";
    const auto amplified = read(many);
    ASSERT_TRUE(amplified);
    // The division counts the whole readings that fit. many lacks the root tag that read() adds,
    // which matters only if those few bytes would carry the quotient to the next whole number. The
    // equality also needs fit to be no more than 200, the number of uses.
    const std::size_t fit = (many.size() + svg_io::kExtraGeometryBytes) / d.size();
    EXPECT_EQ(amplified->size(), fit);

    // Nothing outside the file is read.
    EXPECT_FALSE(read("<use xlink:href='other.svg#r'/><use xlink:href='http://example.com/x.svg#r'/>"));
}

TEST(SvgIo, SwitchDrawsItsFirstChildThatApplies) {
    const auto p = read("<switch><foreignObject requiredExtensions='http://ns.adobe.com/AdobeIllustrator/10.0/'>"
                        "<rect width='9' height='9'/></foreignObject><rect requiredExtensions='x' width='8' height='8'/>"
                        "<g><rect width='1' height='1' fill='lime'/></g><rect width='2' height='2'/></switch>");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 1u);
    // The foreignObject and the 8 by 8 rect both ask for extensions and are passed over, so the
    // group is the first child that applies. Lime tells its rect from the last one, whose fill
    // would be the default black.
    EXPECT_EQ(fill_of((*p)[0]), rgb(0, 255, 0));
}

TEST(SvgIo, EntitiesOfTheFileItself) {
    auto with_dtd = [](const std::string& subset, const std::string& body) {
        return decode_text("<?xml version='1.0'?>\n<!-- drawn by hand -->\n<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
                           "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd' [\n" +
                           subset + "\n]>\n<svg xmlns='http://www.w3.org/2000/svg'>" + body + "</svg>");
    };
    const auto value = with_dtd("<!ENTITY fill_value \"green\"><!-- a note -->", "<rect width='1' height='1' fill='&fill_value;'/>");
    ASSERT_TRUE(value);
    EXPECT_EQ(fill_of((*value)[0]), rgb(0, 128, 0));

    // Markup and entities within entities; a literal ampersand is left alone.
    const auto markup = with_dtd("<!ENTITY w '2'><!ENTITY shape \"<rect width='&w;' height='1' fill='&#x23;00f'/>\">",
                                 "&shape;&amp;&shape;");
    ASSERT_TRUE(markup);
    // Two references to shape give two rects. Inside its text &w; becomes 2, seen in the second
    // corner at (2, 0), and &#x23; becomes #, which completes the colour #00f.
    ASSERT_EQ(markup->size(), 2u);
    EXPECT_EQ(points((*markup)[0])[1], (Point{2, 0}));
    EXPECT_EQ(fill_of((*markup)[0]), rgb(0, 0, 255));

    // An external entity is never read; its reference stays text, so the fill is invalid.
    const auto external = with_dtd("<!ENTITY ext SYSTEM 'file:///etc/hostname'><!ENTITY % p 'x'>",
                                   "<g fill='red'><rect width='1' height='1' fill='&ext;'/></g>");
    ASSERT_TRUE(external);
    EXPECT_EQ(fill_of((*external)[0]), rgb(255, 0, 0));

    // An entity naming itself stays as written; one that expands past the limit refuses the file.
    EXPECT_TRUE(with_dtd("<!ENTITY a '&a;'>", "<rect width='1' height='1' id='&a;'/>"));
    // Each level repeats the one before ten times, so l3 stands for a thousand copies of the l0
    // text and l9 for a billion.
    std::string laughs = "<!ENTITY l0 'lollollollollollollollollollol'>";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "'>";
    }
    EXPECT_FALSE(with_dtd(laughs, "<rect width='1' height='1' id='&l9;'/>"));
    // The same declarations pass when only l3 is used: what counts is the size an entity expands
    // to where it is used, not what is declared.
    EXPECT_TRUE(with_dtd(laughs, "<rect width='1' height='1' id='&l3;'/>"));
}

TEST(SvgIo, DeepNestingIsCutOffNotOverflowed) {
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<g>";
        s += "<rect width='1' height='1'/>";
        for (int i = 0; i < depth; ++i) s += "</g>";
        return s;
    };
    // The cut-off lies somewhere between 200 and 300 levels; a rect nested beyond it is not drawn,
    // and these drawings hold nothing else.
    EXPECT_TRUE(read(nested(200)));
    EXPECT_FALSE(read(nested(300)));
    // This depth has to come back as an ordinary empty result instead of exhausting the call
    // stack.
    EXPECT_FALSE(read(nested(20000)));
}

TEST(SvgIo, NothingUsableGivesNone) {
    // Well-formed drawings without a path to draw: a move-to alone is a single point, and what
    // sits in defs, symbol or clipPath is not drawn where it stands.
    const char* cases[] = {
        "<text x='0' y='0'>only text</text>",
        "<path d='M5 5'/>",
        "<image href='a.png' width='4' height='4'/>",
        "<defs><rect width='4' height='4'/></defs>",
        "<symbol><rect width='4' height='4'/></symbol><clipPath><rect width='4' height='4'/></clipPath>",
    };
    for (const char* c : cases) EXPECT_FALSE(read(c)) << c;
    // These go in without the wrapping root: text that is no markup, a root other than svg, a rect
    // left open, a view box of zero width and an empty input.
    for (const char* bytes : {"this is < not svg", "<html><body/></html>", "<svg><rect width='1' height='1'></svg>",
                              "<svg viewBox='0 0 0 10'><rect width='1' height='1'/></svg>", ""})
        EXPECT_FALSE(decode_text(bytes)) << bytes;
}

TEST(SvgIo, ReadKeepsTextAndImagesAsTreeNodes) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'><g><text>t</text><image/></g>"
                            "<rect width='1' height='1' fill='red' stroke='blue' stroke-width='2'/></svg>";
    const auto tree = svg_io::read(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->children.size(), 2u);
    // g, and p further down, point into tree, so tree has to stay alive and unchanged while they
    // are used.
    const auto* g = std::get_if<svg_io::Group>(&tree->children[0].v);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<svg_io::TextNode>(g->children[0].v));
    EXPECT_TRUE(std::holds_alternative<svg_io::ImageNode>(g->children[1].v));
    const auto* p = std::get_if<svg_io::PathNode>(&tree->children[1].v);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->fill && p->stroke);
    EXPECT_EQ(p->fill->color, (Rgb{255, 0, 0}));
    EXPECT_EQ(p->stroke->paint.color, (Rgb{0, 0, 255}));
    EXPECT_EQ(p->stroke->width, 2.0f);
    // Move, three lines and a close: the reader does not add a closing line.
    ASSERT_EQ(p->segments.size(), 5u);
    EXPECT_EQ(p->segments.back().kind, svg_io::Segment::Kind::Close);
}

}  // namespace
