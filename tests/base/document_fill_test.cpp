/*
 * Checks the stop list of a gradient and the fill that carries it. MidStops holds up to eight
 * interior stops, sorted by offset within 0 to 1, and its tests cover repair on reading, editing
 * by index and equality. FillStyle wraps a solid colour, a linear or a radial gradient, and joins
 * the end colours and interior stops into the one list that gradient_stops returns. The helpers
 * build stops whose greys differ, so a test can tell which stop ended up where.
 */
#include "base/document_fill.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using document::FillStyle;
using document::GradStop;
using document::MidStops;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

color::Hsva grey(std::uint8_t g) { return color::Hsva::from_srgb(g, g, g); }

// The grey rises by 20 before each use, so stops get 30, 50, 70 and so on in list order, before
// any sorting. Twelve stops reach 250; a thirteenth would wrap round to 14.
MidStops stops_at(std::initializer_list<double> offs) {
    std::vector<GradStop> v;
    std::uint8_t g = 10;
    for (double o : offs) v.push_back({o, grey(g += 20)});
    return MidStops::from_list(v);
}

std::vector<double> offsets(const MidStops& m) {
    std::vector<double> out;
    for (const GradStop& s : m) out.push_back(s.off);
    return out;
}

TEST(MidStops, SetOffsetKeepsOrderAndDistance) {
    struct Case {
        std::initializer_list<double> stops;
        std::size_t index;
        double x;
        double want;
    };
    const Case cases[] = {
        {{0.2, 0.5, 0.8}, 1, 0.9, 0.799},
        {{0.2, 0.5, 0.8}, 1, 0.0, 0.201},
        {{0.2, 0.5, 0.8}, 1, nan, 0.5},
        {{0.2, 0.5, 0.8}, 1, 0.63, 0.63},
        {{0.2, 0.5, 0.8}, 0, -1.0, 0.001},
        {{0.2, 0.5, 0.8}, 2, std::numeric_limits<double>::infinity(), 0.5 + (1.0 - 0.5) / 2},
        {{0.5}, 0, 1.5, 0.999},
        {{0.5}, 0, -3.0, 0.001},
        {{0.4, 0.4005, 0.401}, 1, 0.9, 0.4005},  // no room: midpoint of the neighbours
        {{0.4, 0.4005, 0.401}, 1, 0.0, 0.4005},
    };
    for (const Case& c : cases) {
        MidStops m = stops_at(c.stops);
        const MidStops before = m;
        m.set_offset(c.index, c.x);
        // Compares within a few units in the last place, since 0.8 - 0.001 need not be the same
        // double as the literal 0.799.
        EXPECT_DOUBLE_EQ(m[c.index].off, c.want) << "stop " << c.index << " to " << c.x;
        EXPECT_EQ(m[c.index].color, before[c.index].color);
        // Moving one stop must not push the others along or change the order, so each index except
        // the moved one is compared with the copy.
        for (std::size_t i = 0; i < m.size(); ++i) {
            if (i == c.index) continue;
            EXPECT_EQ(m[i], before[i]);
        }
    }
}

TEST(MidStops, OutOfRangeIndexChangesNothing) {
    MidStops m = stops_at({0.2, 0.5});
    const MidStops before = m;
    // Index 2 is one past the last of two stops, the nearest index that must be ignored.
    m.set_offset(2, 0.3);
    m.set_offset(99, 0.3);
    m.set_color(2, grey(1));
    m.remove(5);
    EXPECT_EQ(m, before);
}

TEST(MidStops, ReadingRepairsStops) {
    // Nine stops: the first eight in list order are kept (not the eight lowest), sorted.
    const MidStops nine = stops_at({0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1});
    // The ninth stop read, at 0.1, is dropped although it is the lowest: the cut to eight comes
    // before the sort.
    EXPECT_EQ(offsets(nine), (std::vector<double>{0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}));
    // Offsets are clamped and NaN becomes 0, so 1.7, -2 and NaN read as 1, 0 and 0 and then sort
    // to 0, 0, 1.
    EXPECT_EQ(offsets(stops_at({1.7, -2.0, nan})), (std::vector<double>{0.0, 0.0, 1.0}));

    // Equal offsets keep the order in which they were read.
    const std::vector<GradStop> ties{{0.5, grey(1)}, {0.5, grey(2)}, {0.1, grey(3)}, {0.5, grey(4)}};
    const MidStops m = MidStops::from_list(ties);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].color, grey(3));
    EXPECT_EQ(m[1].color, grey(1));
    EXPECT_EQ(m[2].color, grey(2));
    EXPECT_EQ(m[3].color, grey(4));

    MidStops full = nine;
    // A full list refuses the new stop and reports false, even though 0.05 would sort to the
    // front; nothing is pushed out to make room.
    EXPECT_FALSE(full.insert({0.05, grey(9)}));
    EXPECT_EQ(full, nine);
}

TEST(MidStops, EqualityIgnoresUnusedCapacity) {
    MidStops a = stops_at({0.1, 0.2, 0.3});
    // After clear() and one insert, a holds one live stop but once held three; what it held before
    // must not count in the comparison with a fresh list.
    a.clear();
    a.insert({0.4, grey(5)});
    MidStops b;
    b.insert({0.4, grey(5)});
    EXPECT_EQ(a, b);
    b.insert({0.6, grey(5)});
    EXPECT_NE(a, b);
    a.remove(0);
    EXPECT_TRUE(a.empty());
}

TEST(FillStyle, GradientStopsAndInteriorStops) {
    const color::Hsva red = color::Hsva::from_srgb(255, 0, 0), blue = color::Hsva::from_srgb(0, 0, 255);

    const FillStyle solid = FillStyle::solid(red);
    ASSERT_EQ(solid.gradient_stops().size(), 1u);
    // A solid colour still yields one stop, at offset 0, so a caller can read the list without
    // treating it as a special case.
    EXPECT_EQ(solid.gradient_stops()[0], (GradStop{0.0, red}));
    EXPECT_TRUE(solid.interior_stops().empty());

    const FillStyle plain = FillStyle::Linear{red, blue, {}, std::nullopt};
    const auto two = plain.gradient_stops();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (GradStop{0.0, red}));
    EXPECT_EQ(two[1], (GradStop{1.0, blue}));

    FillStyle::Radial radial{red, blue, stops_at({0.25, 0.75}), document::RadialGeom{{10, 20}, 5}};
    const FillStyle fill = radial;
    const auto four = fill.gradient_stops();
    // The start colour at 0 and the end colour at 1 enclose the two interior stops, which keep
    // their own offsets; interior_stops leaves the two ends out.
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0].off, 0.0);
    EXPECT_EQ(four[1], radial.mid[0]);
    EXPECT_EQ(four[2], radial.mid[1]);
    EXPECT_EQ(four[3], (GradStop{1.0, blue}));
    ASSERT_EQ(fill.interior_stops().size(), 2u);
    EXPECT_EQ(fill.interior_stops()[1].off, 0.75);

    // Eight interior stops make the longest list a renderer gets.
    const FillStyle full = FillStyle::Linear{red, blue, stops_at({.1, .2, .3, .4, .5, .6, .7, .8}), {}};
    EXPECT_EQ(full.gradient_stops().size(), 10u);
}

TEST(FillStyle, EqualityComparesKindColoursStopsAndGeometry) {
    const color::Hsva a = grey(10), b = grey(200);
    const FillStyle lin = FillStyle::Linear{a, b, stops_at({0.5}), document::LinearGeom{{0, 0}, {1, 0}}};
    FillStyle other = lin;
    EXPECT_EQ(lin, other);
    // Edits the copy in place through the returned pointer. The inequality that follows also shows
    // that lin has not changed with it, so each fill owns its stops.
    other.mid_stops()->set_color(0, a);
    EXPECT_NE(lin, other);
    EXPECT_NE(lin, FillStyle(FillStyle::Radial{a, b, stops_at({0.5}), std::nullopt}));
    // Same kind, colours and stops as lin; only the geometry is absent.
    EXPECT_NE(lin, FillStyle(FillStyle::Linear{a, b, stops_at({0.5}), std::nullopt}));
    // A solid fill has no interior stops to edit and returns a null pointer, so callers must test
    // it before use.
    EXPECT_EQ(FillStyle::solid(a).mid_stops(), nullptr);
}

}  // namespace
