#include "text/text_layout.h"

#include <gtest/gtest.h>

using text_layout::CaretStop;
using text_layout::LaidOut;
using text_layout::LineData;

namespace {

LineData line(std::uint32_t start, double baseline, std::vector<CaretStop> stops) {
    LineData l;
    l.start = start;
    l.baseline = baseline;
    l.ascent = 8;
    l.descent = 2;
    l.stops = std::move(stops);
    return l;
}

// "ab cd" / "  ef" / "g": the second line starts with two spaces that have no stops.
LaidOut three_lines() {
    LaidOut lo;
    lo.lines.push_back(line(0, 8, {{0, 0}, {1, 5}, {2, 10}, {3, 15}, {4, 20}, {5, 25}}));
    lo.lines.push_back(line(6, 18, {{8, 0}, {9, 5}, {10, 10}}));
    lo.lines.push_back(line(11, 28, {{11, 0}, {12, 5}}));
    return lo;
}

}  // namespace

TEST(LaidOutCaret, FindsTheStopOrTheNextOne) {
    const LaidOut lo = three_lines();
    struct Case {
        std::uint32_t pos;
        double x, top;
    } cases[] = {
        {0, 0, 0},      {4, 20, 0},  {5, 25, 0},
        {6, 0, 10},     // inside leading spaces: the first visible character's x
        {7, 0, 10},     {9, 5, 10},
        {10, 10, 10},   {12, 5, 20},
        {40, 5, 20},    // beyond the text: the last line's last stop
    };
    for (const Case& c : cases) {
        const auto box = lo.caret_at(c.pos);
        ASSERT_TRUE(box) << c.pos;
        EXPECT_DOUBLE_EQ(box->x, c.x) << c.pos;
        EXPECT_DOUBLE_EQ(box->top, c.top) << c.pos;
        EXPECT_DOUBLE_EQ(box->height, 10) << c.pos;
    }
    EXPECT_FALSE(LaidOut{}.caret_at(0));
}

TEST(LaidOutCaret, RepeatedPositionsTakeTheLastStop) {
    LaidOut lo;
    lo.lines.push_back(line(0, 8, {{0, 0}, {1, 4}, {1, 9}, {2, 12}}));
    EXPECT_DOUBLE_EQ(lo.caret_at(1)->x, 9);
}

TEST(LaidOutIndexAt, NearestStopOnNearestLines) {
    const LaidOut lo = three_lines();
    struct Case {
        double x, y;
        std::uint32_t want;
    } cases[] = {
        {12, 4, 2},      // on line 1, nearest x 10
        {12.5, 4, 2},    // tie between 10 and 15: the earlier stop
        {7, -100, 1},    // far above: first line's stops
        {7, 500, 12},    // far below: last line's stops
        {6, 14, 9},      // within line 2
        {100, 10, 5},    // y = 10 is line 1's bottom and line 2's top: both take part
    };
    for (const Case& c : cases) EXPECT_EQ(lo.index_at(c.x, c.y), c.want) << c.x << "," << c.y;
    EXPECT_EQ(LaidOut{}.index_at(3, 3), 0u);
}

TEST(LaidOutIndexAt, ObstacleSplitLinesCompeteAndStoplessLinesGiveTheFirstStart) {
    LaidOut lo;
    lo.lines.push_back(line(0, 8, {{0, 0}, {1, 5}}));
    lo.lines.push_back(line(2, 8, {{2, 100}, {3, 105}}));  // right part of the same visual line
    EXPECT_EQ(lo.index_at(98, 5), 2u);
    EXPECT_EQ(lo.index_at(7, 5), 1u);

    LaidOut bare;
    bare.lines.push_back(line(4, 8, {}));
    EXPECT_EQ(bare.index_at(3, 3), 4u);
}

TEST(LaidOutMoveVertical, ByLinesAimingAtTheCurrentX) {
    const LaidOut lo = three_lines();
    struct Case {
        std::uint32_t pos;
        std::int32_t delta;
        std::uint32_t want;
    } cases[] = {
        {2, 1, 10},    // x 10 on line 1 → stop at x 10 on line 2
        {5, 1, 10},    // x 25: nearest on line 2 is its last stop
        {10, 1, 12},   // x 10 → line 3's nearest (x 5)
        {3, -1, 0},    // above the first line: its start
        {11, 1, 12},   // below the last: end of text
        {4, 2, 12},
        {0, INT32_MIN, 0},
        {0, INT32_MAX, 12},
    };
    for (const Case& c : cases) EXPECT_EQ(lo.move_vertical(c.pos, c.delta), c.want) << c.pos << " " << c.delta;
    EXPECT_EQ(LaidOut{}.move_vertical(7, 1), 7u);
}

TEST(WrapObstacleFromBez, EdgesAndGrownBounds) {
    geom::BezPath tri;
    tri.move_to({0, 0});
    tri.line_to({10, 0});
    tri.line_to({5, 8});
    tri.close_path();
    const auto ob = text_layout::WrapObstacle::from_bez(tri, {1, 2, 3, 4});
    ASSERT_TRUE(ob);
    ASSERT_EQ(ob->edges.size(), 3u);
    EXPECT_EQ(ob->edges[2], (text_layout::Edge{5, 8, 0, 0}));
    EXPECT_EQ(ob->bounds, (geom::Rect{-1, -2, 13, 12}));

    geom::BezPath moves;
    moves.move_to({1, 1});
    moves.move_to({2, 2});
    EXPECT_FALSE(text_layout::WrapObstacle::from_bez(moves, {}));
}
