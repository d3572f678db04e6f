/*
 * Checks the path operations that work on whole objects or on selected anchors: making and
 * releasing compounds, joining, cutting and averaging. A test builds a page with numbered_page,
 * runs one operation on it and compares the paths, the order and seqs of the objects or the
 * selection left behind. Objects start with seqs from 100 and new ones from 500, so an object's
 * origin shows in its number. Where an operation does not apply, the page is compared with its
 * state beforehand, since a refusal must leave the objects as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "model/document.h"
#include "numbered_page.h"
#include "tools/path_ops.h"

namespace {

using document::Anchor;
using document::Document;
using document::FillStyle;
using document::Group;
using document::Object;
using document::VectorPath;
using geom::Point;

Anchor at(double x, double y) { return Anchor{{x, y}, std::nullopt, std::nullopt}; }
// An anchor with handles a little before and after it along x.
Anchor smooth(double x, double y) { return Anchor{{x, y}, Point{x - 1, y}, Point{x + 1, y}}; }

VectorPath path_of(std::vector<Anchor> anchors, bool closed) {
    // The rectangle is there for its fill, stroke and width of 3, so that tests can see style
    // carried over; its anchors and closed flag are replaced at once.
    VectorPath p = VectorPath::rect({0, 0}, {0, 0}, FillStyle::solid(color::Hsva::from_srgb(0, 128, 0)),
                                    color::Hsva::from_srgb(0, 0, 200), 3);
    p.anchors = std::move(anchors);
    p.closed = closed;
    return p;
}

Document page_of(std::vector<Object> objs, std::vector<std::size_t> sel, std::vector<std::size_t> anchors = {}) {
    return numbered_page::make(std::move(objs), std::move(sel), std::move(anchors));
}

const VectorPath& path(const Document& d, std::size_t i) { return *d.objects.at(i).get_if<VectorPath>(); }

std::vector<Point> points(const std::vector<Anchor>& anchors) {
    std::vector<Point> out;
    for (const Anchor& a : anchors) out.push_back(a.point);
    return out;
}

void expect_unique_seqs(const Document& d) {
    std::set<std::uint32_t> seen;
    for (const Object& o : d.objects) EXPECT_TRUE(seen.insert(o.seq()).second) << "seq " << o.seq() << " twice";
    // A seq at or above next_seq would be given out again to a later object.
    for (const Object& o : d.objects) EXPECT_LT(o.seq(), d.next_seq);
}

// ---- Compound paths ------------------------------------------------------------------------------

TEST(MakeCompound, ContoursJoinTheBackmostPath) {
    VectorPath back = path_of({at(0, 0), at(100, 0), at(100, 100)}, true);
    back.opacity = 0.5f;
    back.name = "back";
    // This one is open and loses its fill below, unlike the backmost path, to show that neither
    // property comes along with its contours.
    VectorPath middle = path_of({at(10, 10), at(20, 10), at(20, 20)}, false);
    middle.subpaths = {{at(30, 30), at(40, 30), at(40, 40)}};
    middle.fill.reset();
    VectorPath front = path_of({at(50, 50), at(60, 50), at(60, 60)}, true);
    // The selection is out of order and includes a group: contours must follow stacking order, and
    // the group, not being a path, stays as an object.
    Document d = page_of({back, Group{}, front, middle}, {2, 3, 1, 0});
    tools::make_compound(d);
    ASSERT_EQ(d.objects.size(), 2u);
    const VectorPath& got = path(d, 0);
    EXPECT_TRUE(got.even_odd);
    // In stacking order: the one at index 2 (front) before the one at 3 (middle), then its subpath.
    ASSERT_EQ(got.subpaths.size(), 3u);
    EXPECT_EQ(got.subpaths[0], front.anchors);
    EXPECT_EQ(got.subpaths[1], middle.anchors);
    EXPECT_EQ(got.subpaths[2], middle.subpaths[0]);
    // Everything else is the backmost path's.
    VectorPath want = back;
    want.seq = 100;
    want.even_odd = true;
    want.subpaths = got.subpaths;
    EXPECT_EQ(got, want);
    EXPECT_EQ(d.objects[1].seq(), 101u);
    EXPECT_EQ(d.selection, std::vector<std::size_t>{0});
    EXPECT_EQ(d.primary, 0u);
}

TEST(MakeCompound, OnePathDoesNothing) {
    // The group and the index past the end do not count as paths, so there is just one and nothing
    // to combine.
    Document d = page_of({path_of({at(0, 0), at(1, 1)}, false), Group{}}, {0, 1, 4});
    const Document before = d;
    tools::make_compound(d);
    EXPECT_EQ(d.objects, before.objects);
}

TEST(ReleaseCompound, SubpathsBecomePathsInTheSameStyle) {
    VectorPath p = path_of({at(0, 0), at(100, 0), at(100, 100)}, true);
    p.subpaths = {{at(10, 10), at(20, 10), at(20, 20)}, {at(30, 30), at(40, 30), at(40, 40)}};
    p.even_odd = true;
    p.name = "shape";
    p.stroke_on = true;
    // The groups on both sides show where the new paths go: right above the compound, with the
    // upper group pushed from index 2 to 4.
    Document d = page_of({Group{}, p, Group{}}, {1}, {4});
    tools::release_compound(d);
    ASSERT_EQ(d.objects.size(), 5u);
    EXPECT_EQ(d.objects[0].seq(), 100u);
    EXPECT_EQ(d.objects[4].seq(), 102u);
    const VectorPath& main = path(d, 1);
    EXPECT_TRUE(main.subpaths.empty());
    EXPECT_FALSE(main.even_odd);
    EXPECT_EQ(main.anchors, p.anchors);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const VectorPath& got = path(d, 2 + k);
        EXPECT_EQ(got.anchors, p.subpaths[k]);
        // The seq is copied from the result because it is checked apart below; the rest must match
        // the released path, anchors aside.
        VectorPath want = main;
        want.anchors = got.anchors;
        want.seq = got.seq;
        EXPECT_EQ(got, want) << "the compound's style, name and closed flag";
    }
    // Each new path has a seq of its own.
    EXPECT_EQ(path(d, 2).seq, 500u);
    EXPECT_EQ(path(d, 3).seq, 501u);
    expect_unique_seqs(d);
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{1, 2, 3}));
    // The released path is primary, though it is not the last of the selection.
    EXPECT_EQ(d.primary, 1u);
}

TEST(ReleaseCompound, WithoutSubpathsOnlyTheFillRuleChanges) {
    VectorPath p = path_of({at(0, 0), at(1, 0), at(1, 1)}, true);
    p.even_odd = true;
    Document d = page_of({p}, {0});
    tools::release_compound(d);
    ASSERT_EQ(d.objects.size(), 1u);
    EXPECT_FALSE(path(d, 0).even_odd);
    p.even_odd = false;
    p.seq = 100;
    EXPECT_EQ(path(d, 0), p);
    // Not a path, or nothing primary: nothing at all.
    for (Document page : {page_of({Group{}}, {0}), page_of({p}, {})}) {
        const Document before = page;
        tools::release_compound(page);
        EXPECT_EQ(page.objects, before.objects);
    }
}

// ---- Join ----------------------------------------------------------------------------------------

// The same curve traced the other way: order reversed, each anchor's handles swapped.
std::vector<Anchor> flipped(std::vector<Anchor> anchors) {
    std::reverse(anchors.begin(), anchors.end());
    for (Anchor& a : anchors) std::swap(a.handle_in, a.handle_out);
    return anchors;
}

TEST(Join, TwoOpenPathsMeetAtTheirNearestEnds) {
    // L runs (0,0) → (10,0); H is placed so that a different pair of ends is nearest each time.
    const std::vector<Anchor> l_anchors = {smooth(0, 0), smooth(10, 0)};
    struct Case {
        const char* what;
        std::vector<Anchor> h;
        bool flip_l, flip_h;
        std::vector<Point> joined;
    };
    // L's ends are (0,0) and (10,0). The four pairs are weighed starting with L's last against H's
    // first, and the nearest pair decides which path is reversed so that the chosen ends meet in
    // the middle. With H from (-2,0) to (-10,0), the gap of 2 from L's first point is smallest, so
    // L is reversed. In the last case the four distances are equal, the root of 50, and neither
    // path is turned.
    const Case cases[] = {
        {"last of L to first of H", {smooth(12, 0), at(20, 0)}, false, false, {{0, 0}, {10, 0}, {12, 0}, {20, 0}}},
        {"last of L to last of H: H reversed", {at(20, 0), smooth(12, 0)}, false, true, {{0, 0}, {10, 0}, {12, 0}, {20, 0}}},
        {"first ends nearest: L reversed", {smooth(-2, 0), at(-10, 0)}, true, false, {{10, 0}, {0, 0}, {-2, 0}, {-10, 0}}},
        {"first of L to last of H: both reversed", {at(-10, 0), smooth(-2, 0)}, true, true, {{10, 0}, {0, 0}, {-2, 0}, {-10, 0}}},
        {"ties keep the earlier choice", {at(5, 5), at(5, -5)}, false, false, {{0, 0}, {10, 0}, {5, 5}, {5, -5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VectorPath l = path_of(l_anchors, false);
        l.name = "L";
        VectorPath h = path_of(c.h, false);
        h.subpaths = {{at(1, 1), at(2, 2), at(3, 3)}};
        // L is selected last but lies lowest, and the joined path takes its place and name; the
        // group between the two keeps its seq.
        Document d = page_of({l, Group{}, h}, {2, 0}, {1});
        EXPECT_TRUE(tools::join_selected(d));
        ASSERT_EQ(d.objects.size(), 2u);
        const VectorPath& got = path(d, 0);
        EXPECT_EQ(points(got.anchors), c.joined);
        // The expected anchors are L's and then H's, each turned as the case says, so even two
        // ends lying close are kept as separate anchors.
        std::vector<Anchor> want = c.flip_l ? flipped(l_anchors) : l_anchors;
        for (const Anchor& a : c.flip_h ? flipped(c.h) : c.h) want.push_back(a);
        EXPECT_EQ(got.anchors, want) << "no anchor merged, reversed ones with their handles swapped";
        EXPECT_FALSE(got.closed);
        EXPECT_EQ(got.name, std::optional<std::string>("L"));
        EXPECT_TRUE(got.subpaths.empty()) << "H's subpaths are dropped";
        EXPECT_EQ(d.objects[1].seq(), 101u);
        EXPECT_EQ(d.selection, std::vector<std::size_t>{0});
        EXPECT_EQ(d.primary, 0u);
        EXPECT_TRUE(d.selected_anchors.empty());
    }
}

TEST(Join, NaNDistancesLoseToAnyOther) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With L's last point NaN the first two distances are NaN: the first ends are nearest.
    Document d = page_of({path_of({at(0, 0), at(nan, 0)}, false), path_of({at(-3, 0), at(-9, 0)}, false)}, {0, 1});
    // L's first point is 3 from H's first and 9 from H's last. With a NaN kept as the best so far,
    // a plain less-than would stay false for the 3, and the first pair would win.
    ASSERT_TRUE(tools::join_selected(d));
    const std::vector<Point> got = points(path(d, 0).anchors);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(std::isnan(got[0].x));
    EXPECT_EQ(got[1], (Point{0, 0}));
    EXPECT_EQ(got[2], (Point{-3, 0}));
}

TEST(Join, ClosesOnePathAtItsEnds) {
    const VectorPath open = path_of({at(0, 0), at(10, 0), at(10, 10)}, false);
    struct Case {
        const char* what;
        Document page;
        bool joins;
    };
    // A single open path closes when its two end anchors are selected, in either order. A path of
    // one anchor has the same index for both ends and is refused even with {0, 0}. With two
    // entries in the selection, two different open paths are needed, so one listed twice does not
    // count.
    const Case cases[] = {
        {"first and last selected", page_of({open}, {0}, {2, 0}), true},
        {"two anchors, both ends", page_of({path_of({at(0, 0), at(5, 5)}, false)}, {0}, {0, 1}), true},
        {"an inner anchor", page_of({open}, {0}, {0, 1}), false},
        {"three anchors", page_of({open}, {0}, {0, 1, 2}), false},
        {"only the first", page_of({open}, {0}, {0}), false},
        {"already closed", page_of({path_of({at(0, 0), at(10, 0), at(10, 10)}, true)}, {0}, {0, 2}), false},
        {"a lone anchor", page_of({path_of({at(0, 0)}, false)}, {0}, {0, 0}), false},
        {"two closed paths", page_of({path_of({at(0, 0), at(1, 0), at(1, 1)}, true), path_of({at(5, 0), at(6, 0), at(6, 1)}, true)}, {0, 1}), false},
        {"an open path and a group", page_of({open, Group{}}, {0, 1}), false},
        {"the same path twice", page_of({open}, {0, 0}), false},
        {"three paths", page_of({open, open, open}, {0, 1, 2}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = c.page;
        EXPECT_EQ(tools::join_selected(d), c.joins);
        if (c.joins) {
            EXPECT_TRUE(path(d, 0).closed);
            // Closing sets the flag and adds no anchor; the ends keep their places.
            EXPECT_EQ(path(d, 0).anchors, path(c.page, 0).anchors);
            EXPECT_TRUE(d.selected_anchors.empty());
        } else {
            EXPECT_EQ(d.objects, c.page.objects);
            EXPECT_EQ(d.selected_anchors, c.page.selected_anchors);
        }
    }
}

// ---- Cut at Anchor -------------------------------------------------------------------------------

TEST(CutAtAnchor, ClosedPathOpensAtTheAnchor) {
    VectorPath p = path_of({smooth(0, 0), smooth(10, 0), smooth(10, 10), smooth(0, 10)}, true);
    p.subpaths = {{at(1, 1), at(2, 1), at(2, 2)}};
    Document d = page_of({p}, {0}, {2});
    ASSERT_TRUE(tools::cut_at_selected_anchor(d));
    const VectorPath& got = path(d, 0);
    EXPECT_FALSE(got.closed);
    // The cut anchor, index 2, starts and ends the new order 2, 3, 0, 1, 2, so four anchors become
    // five and no segment is lost.
    EXPECT_EQ(points(got.anchors), (std::vector<Point>{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}));
    // The two copies lie on one point but share out its handles: the start keeps the outgoing one
    // and the end the incoming one, because their other sides no longer have a curve.
    EXPECT_FALSE(got.anchors.front().handle_in);
    EXPECT_TRUE(got.anchors.front().handle_out);
    EXPECT_TRUE(got.anchors.back().handle_in);
    EXPECT_FALSE(got.anchors.back().handle_out);
    EXPECT_EQ(got.subpaths, p.subpaths);
    // The selection now names the start copy, since the old index 2 is a different anchor in the
    // new order.
    EXPECT_EQ(d.selected_anchors, std::vector<std::size_t>{0});
    EXPECT_EQ(d.objects.size(), 1u);
}

TEST(CutAtAnchor, OpenPathSplitsInTwo) {
    VectorPath p = path_of({smooth(0, 0), smooth(10, 0), smooth(20, 0), smooth(30, 0)}, false);
    p.name = "wire";
    p.subpaths = {{at(1, 1), at(2, 1), at(2, 2)}};
    // Anchor 1 goes into both pieces, so four anchors become two and three.
    Document d = page_of({Group{}, p, Group{}}, {1}, {1});
    ASSERT_TRUE(tools::cut_at_selected_anchor(d));
    ASSERT_EQ(d.objects.size(), 4u);
    const VectorPath& first = path(d, 1);
    const VectorPath& second = path(d, 2);
    EXPECT_EQ(points(first.anchors), (std::vector<Point>{{0, 0}, {10, 0}}));
    EXPECT_FALSE(first.anchors.back().handle_out);
    EXPECT_TRUE(first.anchors.back().handle_in);
    EXPECT_EQ(first.subpaths, p.subpaths);
    EXPECT_EQ(points(second.anchors), (std::vector<Point>{{10, 0}, {20, 0}, {30, 0}}));
    EXPECT_FALSE(second.anchors.front().handle_in);
    EXPECT_TRUE(second.anchors.front().handle_out);
    // Subpaths stay with the first piece, or they would be there twice.
    EXPECT_TRUE(second.subpaths.empty());
    EXPECT_FALSE(second.closed);
    EXPECT_EQ(second.name, p.name);
    EXPECT_EQ(second.fill, p.fill);
    EXPECT_EQ(second.stroke_width, p.stroke_width);
    EXPECT_EQ(first.seq, 101u);
    EXPECT_EQ(second.seq, 500u) << "the new piece has a seq of its own";
    expect_unique_seqs(d);
    // Both pieces end up selected with the upper one primary, while cutting a closed path leaves
    // one object and keeps an anchor selected.
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(d.primary, 2u);
    EXPECT_TRUE(d.selected_anchors.empty());
}

TEST(CutAtAnchor, NothingToCut) {
    const VectorPath open = path_of({at(0, 0), at(10, 0), at(20, 0), at(30, 0)}, false);
    struct Case {
        const char* what;
        Document page;
    };
    // An end of an open path has nothing on its other side to cut off. Index 4 is past the four
    // main anchors, where the numbering of subpath anchors begins.
    const Case cases[] = {
        {"the first anchor of an open path", page_of({open}, {0}, {0})},
        {"the last anchor of an open path", page_of({open}, {0}, {3})},
        {"two anchors selected", page_of({open}, {0}, {1, 2})},
        {"none selected", page_of({open}, {0}, {})},
        {"a subpath anchor", page_of({open}, {0}, {4})},
        {"not a path", page_of({Group{}}, {0}, {1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = c.page;
        EXPECT_FALSE(tools::cut_at_selected_anchor(d));
        EXPECT_EQ(d.objects, c.page.objects);
        EXPECT_EQ(d.selected_anchors, c.page.selected_anchors);
    }
}

// ---- Average -------------------------------------------------------------------------------------

TEST(Average, SelectedAnchorsMeetAtTheirMean) {
    const VectorPath p = path_of({smooth(0, 0), at(10, 0), smooth(10, 20), at(0, 10)}, false);
    struct Case {
        const char* what;
        std::vector<std::size_t> anchors;
        std::vector<Point> want;
    };
    // For {0, 2} the mean of (0,0) and (10,20) is (5,10). For {3, 1, 0} the sums are 10 and 10, so
    // both coordinates are 10/3. In the last case 9 lies past the four main anchors and must stay
    // out of the divisor as well as the sum: (10 + 0) / 2 = 5, not 10 / 3.
    const Case cases[] = {
        {"two: their midpoint, handles along", {0, 2}, {{5, 10}, {10, 0}, {5, 10}, {0, 10}}},
        {"three", {3, 1, 0}, {{10.0 / 3, 10.0 / 3}, {10.0 / 3, 10.0 / 3}, {10, 20}, {10.0 / 3, 10.0 / 3}}},
        // The repeated anchor weighs twice in the mean: (0 + 0 + 10) / 3 = 10 / 3 along x.
        {"a repeated entry counts twice", {0, 0, 1}, {{10.0 / 3, 0}, {10.0 / 3, 0}, {10, 20}, {0, 10}}},
        {"subpath entries are left out", {2, 0, 9}, {{5, 10}, {10, 0}, {5, 10}, {0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = page_of({p}, {0}, c.anchors);
        ASSERT_TRUE(tools::average_selected(d));
        const VectorPath& got = path(d, 0);
        ASSERT_EQ(got.anchors.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // Thirds have no exact double, hence the tolerance.
            EXPECT_NEAR(got.anchors[i].point.x, c.want[i].x, 1e-12) << i;
            EXPECT_NEAR(got.anchors[i].point.y, c.want[i].y, 1e-12) << i;
            // Handles keep their offsets from the anchor.
            const Anchor& was = p.anchors[i];
            const Anchor& now = got.anchors[i];
            if (was.handle_in) {
                // Moving the anchor must carry its handle along: for anchor 0 moved to (5,10), the
                // incoming handle goes from x = -1 to x = 4.
                EXPECT_NEAR((*now.handle_in - now.point).x, (*was.handle_in - was.point).x, 1e-12);
            }
            if (was.handle_out) {
                EXPECT_NEAR((*now.handle_out - now.point).x, (*was.handle_out - was.point).x, 1e-12);
            }
            EXPECT_EQ(got.anchors[i].handle_in.has_value(), was.handle_in.has_value());
        }
    }
}

TEST(Average, FewerThanTwoMainAnchorsDoNothing) {
    const VectorPath p = path_of({at(0, 0), at(10, 0)}, false);
    // In {1, 7} the 7 is past the two anchors, so one is left, and the mean of one point would
    // move nothing.
    for (const std::vector<std::size_t>& anchors : {std::vector<std::size_t>{1}, {1, 7}, {}}) {
        Document d = page_of({p}, {0}, anchors);
        EXPECT_FALSE(tools::average_selected(d));
        EXPECT_EQ(d.objects, page_of({p}, {0}).objects);
    }
    Document not_path = page_of({Group{}}, {0}, {0, 1});
    EXPECT_FALSE(tools::average_selected(not_path));
}

}  // namespace
