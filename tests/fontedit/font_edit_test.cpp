/*
 * Checks the editable font model in four stages: reading a font into an EditableFont, converting
 * its outlines to quadratic contours, building a font again, and undoing edits. Most loading tests
 * assemble a font in memory from a recipe, pass the bytes through load() and compare the fields.
 * The build tests read the result back through a second reader or load it again and compare it
 * with the first font. Font tables name glyphs by id while the model is keyed by character, so
 * many expectations turn on that translation. The history tests depend on one order of calls: the
 * old state is recorded first and the font is changed afterwards.
 */
#include "source_paths.h"
#include "fontedit/font_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <random>

#include "font_builder.h"
#include "fontedit/font_readback.h"
#include "text/kern.h"

using font_build::GlyphPoint;
using font_edit::EditableFont;
using font_edit::EditGlyph;
using font_edit::FontEditHistory;
using geom::BezPath;
using geom::Point;

namespace {

// Glyph ids in the default fixture font, for use in GPOS tables. The expected kerning maps use the
// characters themselves, so an id of 1 here shows up there as U'A'.
constexpr std::uint16_t A = 1, V = 2, B = 4;

// An empty glyph list selects the default glyphs, so this helper cannot make a font without
// glyphs; tests that need an unusual set call build_font themselves.
fontfix::Bytes fixture_font(std::vector<fontfix::Table> extra = {}, std::vector<fontfix::GlyphRecipe> glyphs = {}) {
    fontfix::FontRecipe s;
    s.glyphs = glyphs.empty() ? fontfix::basic_glyphs() : glyphs;
    s.extra = std::move(extra);
    return fontfix::build_font(s);
}

// Gives no value when the bytes are refused as a font, so a test must assert the result before
// using it.
std::optional<EditableFont> load(const fontfix::Bytes& bytes) {
    return EditableFont::from_font(text::FontData::from_bytes(bytes, 0));
}

// Four corners and a close, without a line back to the first corner. That makes it the plain form
// against which a contour with a repeated closing point can be tested.
BezPath square_outline(double x0, double y0, double x1, double y1) {
    BezPath p;
    p.move_to({x0, y0});
    p.line_to({x1, y0});
    p.line_to({x1, y1});
    p.line_to({x0, y1});
    p.close_path();
    return p;
}

// A file that cannot be opened gives no value, which lets the caller try another path; a file that
// opens but is empty gives an empty vector instead.
std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// ---- loading ------------------------------------------------------------------------------------

TEST(FontEditLoad, GlyphsMetricsAndNames) {
    auto glyphs = fontfix::basic_glyphs();
    glyphs.push_back({U'x', 333, true});     // blank but not white space: left out
    glyphs.push_back({0xA0, 260, true});     // no-break space: kept
    glyphs.push_back({0xD800, 500, false});  // not a scalar value
    fontfix::FontRecipe s;
    s.glyphs = glyphs;
    s.cap_height = 690;
    s.extra = {{"name", fontfix::name_table({{3, 4, fontfix::utf16be(u"Fixture Sans")},
                                             {3, 13, fontfix::utf16be(u"Free to use")}})}};
    fontfix::Bytes bytes = fontfix::build_font(s);
    // fsType and the x-height in the OS/2 table.
    auto dir = sfnt::Directory::open(bytes, 0);
    const auto os2 = dir->find(sfnt::tag("OS/2"));
    ASSERT_TRUE(os2);
    // The recipe here sets neither field, so the finished bytes are patched in place. Both offsets
    // count from the start of the table: fsType is at byte 8 and the x-height at byte 86.
    fontfix::set16(bytes, os2->offset + 8, 0x0008);
    fontfix::set16(bytes, os2->offset + 86, 480);

    auto f = load(bytes);
    ASSERT_TRUE(f);
    std::vector<char32_t> chars;
    // The glyph map iterates in ascending character order, so the expected list is sorted by code
    // point and not by the order in which the recipe named the glyphs.
    for (const auto& [c, g] : f->glyphs) chars.push_back(c);
    EXPECT_EQ(chars, (std::vector<char32_t>{U' ', U'A', U'B', U'V', 0xA0}));
    BezPath a;
    a.move_to({50, 0});
    a.line_to({450, 0});
    a.line_to({450, 700});
    a.line_to({50, 700});
    // A loaded contour has an explicit line back to its start before the close. The conversion to
    // contours removes that repeated point, so saving and loading again does not make the outline
    // longer.
    a.line_to({50, 0});
    a.close_path();
    EXPECT_EQ(f->glyphs.at(U'A').outline, a) << "the outline in font units";
    EXPECT_TRUE(f->glyphs.at(U' ').outline.empty());
    EXPECT_EQ(f->glyphs.at(U' ').advance, 250);
    EXPECT_EQ(f->glyphs.at(0xA0).advance, 260);
    EXPECT_EQ(f->units_per_em, 1000);
    EXPECT_EQ(f->ascender, 800);
    EXPECT_EQ(f->descender, 200) << "stored as a magnitude";
    EXPECT_EQ(f->cap_height, 690);
    EXPECT_EQ(f->x_height, 480);
    EXPECT_EQ(f->fs_type, 0x0008);
    EXPECT_EQ(f->name, "Fixture Sans");
    EXPECT_EQ(f->license, "Free to use");
    EXPECT_TRUE(f->derived);
}

TEST(FontEditLoad, DefaultsWhenTheFontSaysNothing) {
    auto f = load(fixture_font());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, "Untitled");
    EXPECT_EQ(f->license, "");
    EXPECT_EQ(f->fs_type, 0);
    EXPECT_EQ(f->x_height, 0);
    EXPECT_EQ(f->cap_height, 0);
    EXPECT_TRUE(f->kerning.empty());
}

TEST(FontEditLoad, Refusals) {
    fontfix::FontRecipe no_head;
    no_head.glyphs = fontfix::basic_glyphs();
    no_head.with_head = false;
    // This is a copy of the recipe without a head table, so the table has to be switched on again
    // before its length means anything; 53 is one byte short of the full table.
    fontfix::FontRecipe short_head = no_head;
    short_head.with_head = true;
    short_head.head_length = 53;
    fontfix::FontRecipe only_blank;
    // The entry for character 0 is not blank, yet the font is still expected to be refused: that
    // entry does not count as a glyph to edit.
    only_blank.glyphs = {{0, 500, false}, {U'x', 500, true}, {U'-', 500, true}};
    struct Case {
        const char* what;
        fontfix::Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", fontfix::Bytes(200, 0x41)},
        {"no head table", fontfix::build_font(no_head)},
        {"head shorter than 54 bytes", fontfix::build_font(short_head)},
        {"no glyph but blank non-spaces", fontfix::build_font(only_blank)},
    };
    for (const auto& c : cases) EXPECT_FALSE(load(c.bytes)) << c.what;

    fontfix::FontRecipe spaces;
    // The same kind of font with two white space characters added: character 0 and the blank x are
    // still left out, which leaves a size of 2.
    spaces.glyphs = {{0, 500, false}, {U' ', 250, true}, {U'x', 500, true}, {0x3000, 1000, true}};
    auto f = load(fontfix::build_font(spaces));
    ASSERT_TRUE(f) << "white space alone is a font";
    EXPECT_EQ(f->glyphs.size(), 2u);
    EXPECT_TRUE(f->glyphs.contains(U' ') && f->glyphs.contains(0x3000));
}

TEST(FontEditLoad, KerningFromPairsAndClasses) {
    using fontfix::Lookup;
    // Pairs first: A-V −80, V-A −60, A-B 0 (never stored), A-A −15 (a character with itself).
    const auto f1 = fontfix::pairpos1({{A, V, -80}, {V, A, -60}, {A, B, 0}, {A, A, -15}});
    // Classes: left B → class 1; right V → class 1, A → class 2.
    const auto f2 = fontfix::pairpos2({B, A}, {{B, 1}}, {{V, 1}, {A, 2}}, 2, 3, {0, 0, 0, 0, -25, 12});
    // The class values run row by row, two left classes by three right ones. Row 1 is 0, -25, 12,
    // so B-V gets -25 and B-A gets 12. A is covered by the class table too, but in class 0, whose
    // row is all zeros, so its kerning comes from the pairs.
    const auto bytes = fixture_font({{"GPOS", fontfix::gpos({{2, {f1, f2}}}, {{"kern", {0}}})}});
    auto f = load(bytes);
    ASSERT_TRUE(f);
    const font_edit::KerningMap want = {
        {{U'A', U'A'}, -15}, {{U'A', U'V'}, -80}, {{U'B', U'A'}, 12}, {{U'B', U'V'}, -25}, {{U'V', U'A'}, -60}};
    EXPECT_EQ(f->kerning, want);
}

// The kerning is read from the map's own pairs and classes; it must be exactly what asking the map
// about every ordered pair of mapped characters gives.
TEST(FontEditLoad, KerningMatchesAskingEveryPair) {
    // The seed's parity decides which kind of subtable comes first: seed 1 starts with classes and
    // seed 2 with pairs. Both orders matter because an earlier subtable can hide a later one. A
    // fixed seed also makes a failure repeatable.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        std::mt19937 rng(seed);
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        kern::KernMap map;
        for (int s = 0; s < 4; ++s) {
            if ((s + seed) % 2 == 0) {
                kern::Pairs p;
                // The key holds the left glyph in the high 16 bits and the right glyph in the low
                // 16. Repeated draws overwrite each other. On an even i a draw of 0 stores a pair
                // worth 0, which must not appear in the result; on an odd i the 1 added keeps the
                // value away from 0.
                for (int i = 0; i < 150; ++i)
                    p.map[(std::uint32_t(pick(0, 70)) << 16) | std::uint32_t(pick(0, 70))] =
                        static_cast<std::int16_t>(pick(-3, 3) * 10 + (i % 2));
                map.subtables.emplace_back(std::move(p));
            } else {
                kern::Classes c;
                c.class2_count = static_cast<std::uint16_t>(pick(1, 6));
                const int rows = pick(1, 5);
                c.class1.resize(pick(10, 70));
                for (auto& k : c.class1)
                    k = pick(0, 3) == 0 ? kern::Classes::kNotCovered : static_cast<std::uint16_t>(pick(0, rows - 1));
                // The table may be shorter than the range of glyph ids, or empty, so lookups of
                // right glyphs beyond its end are covered as well.
                c.class2.resize(pick(0, 70));
                // Some right classes past the count: the map then has no answer for them.
                for (auto& k : c.class2) k = static_cast<std::uint16_t>(pick(0, c.class2_count));
                // Sometimes a row short, which the map also treats as no answer.
                c.values.resize(std::size_t(rows) * c.class2_count - (pick(0, 2) == 0 ? 1 : 0));
                // Zeros are made common on purpose, since a class pair worth 0 must not be stored.
                // With one row and one right class, the shortened table has no values at all.
                for (auto& v : c.values) v = static_cast<std::int16_t>(pick(0, 2) == 0 ? 0 : pick(-50, 50));
                map.subtables.emplace_back(std::move(c));
            }
        }
        // Sixty characters draw from 76 glyph ids, so several can share a glyph and each must then
        // get its own pairs. Ids 71 to 75 lie beyond what the pair subtables name.
        std::vector<std::pair<char32_t, std::uint32_t>> mapped;
        for (char32_t ch = 0x40; ch < 0x40 + 60; ++ch) mapped.emplace_back(ch, pick(0, 75));
        mapped.emplace_back(0x4E00, 0x10000 + 5);  // glyph ids count modulo 65536, as the map takes them

        // The slow reference answer asks the map about 61 × 61 = 3721 ordered pairs and drops both
        // missing answers and zeros.
        font_edit::KerningMap naive;
        for (const auto& [c1, g1] : mapped)
            for (const auto& [c2, g2] : mapped)
                if (auto v = map.adjust(g1, g2); v && *v != 0) naive[{c1, c2}] = *v;
        EXPECT_EQ(font_edit::kerning_between(map, mapped), naive) << "seed " << seed;
        // Without this, two empty maps would compare equal and the seed would prove nothing.
        EXPECT_FALSE(naive.empty()) << "seed " << seed;
    }
}

// One glyph that many characters map to, kerned against itself, asks for the square of those
// characters: a small file would take gigabytes. The pairs stop at the bound, the lowest kept.
TEST(FontEditLoad, KerningOfAGlyphSharedByManyCharactersIsBounded) {
    kern::KernMap map;
    kern::Pairs p;
    p.map[(1u << 16) | 2u] = -20;
    p.map[(2u << 16) | 2u] = -40;
    map.subtables.emplace_back(std::move(p));
    std::vector<std::pair<char32_t, std::uint32_t>> mapped;
    mapped.emplace_back(U'!', 1);
    // The exclamation mark before each of the 520 characters gives 520 pairs, and those characters
    // among themselves give 520 × 520 = 270 400 more.
    for (char32_t ch = 0x4E00; ch < 0x4E00 + 520; ++ch) mapped.emplace_back(ch, 2);  // 270 920 pairs
    const font_edit::KerningMap k = font_edit::kerning_between(map, mapped);
    ASSERT_EQ(k.size(), font_edit::kMaxKerningPairs);
    EXPECT_EQ(k.begin()->first, (std::pair<char32_t, char32_t>{U'!', 0x4E00}));
    EXPECT_EQ(k.begin()->second, -20);
    // The last pair kept is still one between the shared characters, so the cut falls at the high
    // end of the order and the pairs of the exclamation mark survive.
    EXPECT_EQ(std::prev(k.end())->second, -40);
    EXPECT_TRUE(std::ranges::all_of(k, [](const auto& e) { return e.second == -40 || e.second == -20; }));
}

// ---- converting outlines ------------------------------------------------------------------------

TEST(FontEditConvert, Contours) {
    using Contours = std::vector<std::vector<GlyphPoint>>;
    const double nan = std::nan("");
    struct Case {
        const char* what;
        BezPath path;
        double tolerance;
        Contours want;
    };
    // The two control points pull by half a unit in opposite directions and cancel out. The usual
    // single quadratic has its control point at x = (3·100 + 3·200 − 0 − 300) / 4 = 150 and y = 0,
    // which is the expected middle point.
    BezPath straight;
    straight.move_to({0, 0});
    straight.curve_to({100, 0.5}, {200, -0.5}, {300, 0});
    straight.close_path();
    BezPath repeated = square_outline(0, 0, 100, 100);
    // The extra line goes just before the last element, which is the close, so the contour visits
    // (0, 0) twice.
    repeated.elements_mut().insert(repeated.elements_mut().end() - 1, geom::PathEl{geom::ElKind::LineTo, {{0, 0}}});
    // The second subpath is left open on purpose: it is written as a contour all the same, with
    // its four points.
    BezPath two;
    two.move_to({0, 0});
    two.line_to({50, 50});
    two.close_path();
    two.move_to({10, 10});
    two.quad_to({20, 30}, {40, 10});
    two.line_to({40, 0});
    BezPath far;
    far.move_to({20000, -20000});
    far.line_to({nan, 5.5});
    far.line_to({-5.5, 1e300});
    // The origin is where drawing continues from, but it does not become a point: the contour
    // starts at (1, 1) and has three points.
    BezPath no_move;
    no_move.line_to({1, 1});
    no_move.line_to({2, 0});
    no_move.line_to({3, 3});
    // Negative halves tell the rounding rules apart: floor(x + 0.5) would turn -0.5 into 0 and
    // -2.5 into -2, where -1 and -3 are wanted.
    BezPath rounding;
    rounding.move_to({0.5, -0.5});
    rounding.line_to({10.49, 2.5});
    rounding.line_to({-2.5, 7});
    const Case cases[] = {
        {"a nearly straight cubic is one quadratic piece", straight, 0.25, {{{0, 0, true}, {150, 0, false}, {300, 0, true}}}},
        {"a closing point that repeats the start is removed", repeated, 0.25,
         {{{0, 0, true}, {100, 0, true}, {100, 100, true}, {0, 100, true}}}},
        {"a two-point contour is dropped; a quadratic keeps its control point", two, 0.25,
         {{{10, 10, true}, {20, 30, false}, {40, 10, true}, {40, 0, true}}}},
        {"far points are clamped, NaN is 0", far, 0.25, {{{16383, -16383, true}, {0, 6, true}, {-6, 16383, true}}}},
        {"elements before any move continue from the origin", no_move, 0.25, {{{1, 1, true}, {2, 0, true}, {3, 3, true}}}},
        {"halves round away from zero", rounding, 0.25, {{{1, -1, true}, {10, 3, true}, {-3, 7, true}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(font_edit::quadratic_contours(c.path, c.tolerance), c.want) << c.what;
}

TEST(FontEditConvert, CubicsStayWithinTheTolerance) {
    struct Case {
        Point p0, c1, c2, p3;
        std::uint16_t upem;
    } cases[] = {
        {{5000, 0}, {5000, 2761}, {2761, 5000}, {0, 5000}, 1000},
        {{0, 0}, {1000, 3000}, {-2000, 3000}, {1500, 0}, 2048},
        {{-300, 40}, {900, 900}, {100, -700}, {300, 300}, 1000},
    };
    for (const auto& c : cases) {
        BezPath p;
        p.move_to(c.p0);
        p.curve_to(c.c1, c.c2, c.p3);
        const double tol = font_edit::conversion_tolerance(c.upem);
        const auto contours = font_edit::quadratic_contours(p, tol);
        ASSERT_EQ(contours.size(), 1u);
        const auto& pts = contours[0];
        // A chain of n quadratics has 2n + 1 points, alternating between on and off the curve. The
        // ends of each cubic here differ, so no closing point is removed and the count stays odd.
        ASSERT_EQ(pts.size() % 2, 1u);
        ASSERT_GT(pts.size(), 3u) << "a bent cubic takes several pieces";
        const geom::PathSeg cubic{geom::ElKind::CurveTo, {c.p0, c.c1, c.c2, c.p3}};
        const auto pt = [](const GlyphPoint& g) { return Point{double(g.x), double(g.y)}; };
        double worst = 0;
        // Steps from one on-curve point to the next; the last point of one piece is the first of
        // the following one.
        for (std::size_t i = 0; i + 2 < pts.size(); i += 2) {
            EXPECT_TRUE(pts[i].on_curve && !pts[i + 1].on_curve && pts[i + 2].on_curve);
            for (int k = 0; k <= 20; ++k) {
                const Point q = geom::eval_quad(pt(pts[i]), pt(pts[i + 1]), pt(pts[i + 2]), k / 20.0);
                // Measures from the quadratics to the cubic, at 21 samples a piece, and keeps the
                // largest distance. The search returns a squared distance, hence the root.
                worst = std::max(worst, std::sqrt(cubic.nearest(q, 1e-4).dist_sq));
            }
        }
        // The quadratics are within the tolerance; rounding to whole units moves them at most 0.71.
        EXPECT_LE(worst, tol + 0.75) << c.upem;
    }
}

TEST(FontEditConvert, PiecesAreBoundedAtAnEmptyEm) {
    BezPath p;
    p.move_to({-16000, -16000});
    p.curve_to({16000, 30000}, {-30000, 16000}, {16000, -16000});
    const auto contours = font_edit::quadratic_contours(p, font_edit::conversion_tolerance(0));
    ASSERT_EQ(contours.size(), 1u);
    // One starting point and two more for each piece, so the subdivision stops at 512 pieces even
    // with the tolerance that an em of 0 gives.
    EXPECT_EQ(contours[0].size(), 1u + 2 * 512);
}

// ---- building -----------------------------------------------------------------------------------

TEST(FontEditBuild, Description) {
    // A font that is not derived ignores its license text. A derived one names the font it came
    // from and adds the license sentence when there is a license to quote.
    struct Case {
        bool derived;
        std::string license;
        std::string want;
    } cases[] = {
        {false, "ignored", "Created in Pagera from user artwork."},
        {true, "", "Modified in Pagera from \"Fixture\"; the original font's license applies."},
        {true, "OFL", "Modified in Pagera from \"Fixture\"; the original font's license applies. Original license: OFL"},
    };
    for (const auto& c : cases) {
        EditableFont f;
        f.name = "Fixture";
        f.derived = c.derived;
        f.license = c.license;
        EXPECT_EQ(f.description(), c.want);
        f.glyphs[U'a'] = {square_outline(0, 0, 10, 10), 500};
        auto bytes = f.build("Family");
        ASSERT_TRUE(bytes);
        // FreeType reads the name back, so the check does not rest on the project's own loader
        // agreeing with its own writer.
        readback::FreeTypeFace face(*bytes);
        ASSERT_TRUE(face);
        EXPECT_STREQ(face.face()->family_name, "Family");
    }
}

TEST(FontEditBuild, NoGlyphsOrTooManyGiveNone) {
    EditableFont f;
    EXPECT_FALSE(f.build("x"));
    // Starting at 0x10000 keeps the whole run clear of the surrogates. The keys ascend, so the
    // hint at the end makes each insertion cheap.
    for (char32_t c = 0x10000; f.glyphs.size() < font_build::kMaxCharacters + 1; ++c)
        f.glyphs.emplace_hint(f.glyphs.end(), c, EditGlyph{{}, 500});
    EXPECT_FALSE(f.build("x")) << "65 535 characters";
    // Removing one character brings the font exactly to the limit. Together with glyph 0, which
    // TrueType reserves for missing characters, 65 534 characters reach the 65 535 glyphs that a
    // 16-bit count can hold.
    f.glyphs.erase(f.glyphs.begin());
    EXPECT_TRUE(f.build("x")) << "65 534 characters";
}

TEST(FontEditBuild, KerningGoesToGlyphIdsAndIsApplied) {
    EditableFont f;
    for (char32_t c : {U'A', U'V', U'W', U'o'}) f.glyphs[c] = {square_outline(0, 0, 400, 600), 500};
    f.kerning = {{{U'A', U'V'}, -80}, {{U'V', U'o'}, -30}, {{U'A', U'Z'}, -99}, {{U'o', U'o'}, 12}};
    auto bytes = f.build("K");
    ASSERT_TRUE(bytes);
    // A pair changes the advance of its left glyph: 500 − 80 = 420 for A, 500 − 30 = 470 for V,
    // 500 + 12 = 512 for the first o, and the last o has nothing after it.
    EXPECT_EQ(readback::shaped_advances(*bytes, "AVoo"), (std::vector<int>{420, 470, 512, 500}));
    // If the A-Z pair had been written against some other glyph, the advance of A could come out
    // as 401.
    EXPECT_EQ(readback::shaped_advances(*bytes, "WAZ"), (std::vector<int>{500, 500, 500}))
        << "a pair with a character that has no glyph is left out";
}

TEST(FontEditBuild, RoundTripOfAFixture) {
    const auto f1 = fontfix::pairpos1({{A, V, -80}, {V, A, -60}});
    const auto f2 = fontfix::pairpos2({B}, {{B, 1}}, {{V, 1}}, 2, 2, {0, 0, 0, -25});
    auto first = load(fixture_font({{"GPOS", fontfix::gpos({{2, {f1, f2}}}, {{"kern", {0}}})}}));
    ASSERT_TRUE(first);
    auto bytes = first->build("Fixture Sans");
    ASSERT_TRUE(bytes);
    auto second = load(*bytes);
    ASSERT_TRUE(second);
    // Exact equality is possible because these outlines are straight lines between whole units,
    // which conversion and rounding leave alone. Curved outlines need the tolerances used for the
    // real fonts.
    EXPECT_EQ(second->glyphs, first->glyphs);
    EXPECT_EQ(second->kerning, first->kerning);
    EXPECT_EQ(second->name, "Fixture Sans");
    // The built font carries the first font's description as its license text, so the wording
    // changes with each generation instead of being copied.
    EXPECT_EQ(second->license, first->description());
    EXPECT_EQ(second->ascender, first->ascender);
    EXPECT_EQ(second->descender, first->descender);
    EXPECT_EQ(second->units_per_em, first->units_per_em);
}

namespace {

// Largest distance from any point of `a`'s flattening to the polylines of `b`.
double one_way_distance(const BezPath& a, const BezPath& b) {
    const auto pa = geom::flatten(a, 0.25), pb = geom::flatten(b, 0.25);
    double worst = 0;
    for (const auto& line : pa)
        for (Point p : line.points) {
            double best = std::numeric_limits<double>::infinity();
            for (const auto& other : pb) {
                const auto& q = other.points;
                for (std::size_t i = 0; i < q.size(); ++i) {
                    // The index wraps from the last point to the first, so an open polyline is
                    // measured as if closed, as a glyph contour is.
                    const Point s = q[i], e = q[(i + 1) % q.size()];
                    best = std::min(best, std::sqrt(geom::PathSeg{geom::ElKind::LineTo, {s, e}}.nearest(p, 1e-3).dist_sq));
                }
            }
            worst = std::max(worst, best);
        }
    return worst;
}

// The subpaths of an outline that the conversion writes (it drops those of two points or fewer).
BezPath written_part(const BezPath& outline, double tol) {
    BezPath out, sub;
    // Converts the collected subpath just to learn whether anything of it is written, then keeps
    // the original curves. The subpath is cleared either way, or a dropped one would run into the
    // next.
    const auto flush = [&] {
        if (!font_edit::quadratic_contours(sub, tol).empty()) out.append(sub);
        sub.clear();
    };
    for (const auto& el : outline.elements()) {
        // The flush comes before the push, so the move opens the new subpath. At the first move
        // there is nothing collected yet, and an empty path adds nothing.
        if (el.kind == geom::ElKind::MoveTo) flush();
        sub.push(el);
    }
    // The last subpath has no move after it to trigger the flush.
    flush();
    return out;
}

// Loads, builds and loads again, then compares advances, bounding boxes, a sample of full outlines
// and the kerning. It returns void because the ASSERT macros need that, and a failed one leaves
// this function but not the test that called it.
void expect_round_trip(const std::vector<std::uint8_t>& bytes, const char* what) {
    auto first = EditableFont::from_font(text::FontData::from_bytes(bytes, 0));
    ASSERT_TRUE(first) << what;
    auto built = first->build("Again");
    ASSERT_TRUE(built) << what;
    auto second = EditableFont::from_font(text::FontData::from_bytes(*built, 0));
    ASSERT_TRUE(second) << what;
    const double tol = font_edit::conversion_tolerance(first->units_per_em);
    // Conversion, rounding to whole units and the flattening of the side measured against.
    const double allowed = tol + 0.71 + 0.25 + 0.05;
    // The index advances just for glyphs that have a bounding box, so spaces do not use up places
    // in the sample.
    std::size_t compared = 0, i = 0;
    for (const auto& [c, g] : first->glyphs) {
        auto it = second->glyphs.find(c);
        if (it == second->glyphs.end()) {
            // A glyph may vanish if none of its subpaths is written: it then comes back blank, and
            // the loader leaves out blank glyphs that are not white space.
            EXPECT_TRUE(font_edit::quadratic_contours(g.outline, tol).empty())
                << what << ": U+" << std::hex << std::uint32_t(c) << " lost";
            continue;
        }
        EXPECT_EQ(it->second.advance, g.advance) << what << ": U+" << std::hex << std::uint32_t(c);
        // Compares against what was really written, since a dropped two-point subpath could
        // otherwise stretch the first bounding box and fail a correct result.
        const BezPath written = written_part(g.outline, tol);
        const auto b1 = geom::bounding_box(written), b2 = geom::bounding_box(it->second.outline);
        ASSERT_EQ(b1.has_value(), b2.has_value()) << what << ": U+" << std::hex << std::uint32_t(c);
        if (b1) {
            for (auto [x, y] : {std::pair{b1->x0, b2->x0}, {b1->y0, b2->y0}, {b1->x1, b2->x1}, {b1->y1, b2->y1}})
                EXPECT_NEAR(x, y, allowed) << what << ": U+" << std::hex << std::uint32_t(c);
        }
        // The full comparison is quadratic in the points of an outline: every 23rd glyph.
        if (b1 && i++ % 23 == 0) {
            EXPECT_LE(one_way_distance(it->second.outline, written), allowed) << what << ": U+" << std::hex << std::uint32_t(c);
            EXPECT_LE(one_way_distance(written, it->second.outline), allowed) << what << ": U+" << std::hex << std::uint32_t(c);
            ++compared;
        }
    }
    // Guards against a sample too small to mean much: 51 full comparisons at every 23rd glyph need
    // at least 50 × 23 + 1 = 1151 glyphs with outlines.
    EXPECT_GT(compared, 50u) << what;
    // Pairs that name a lost glyph cannot survive the build, so they are removed from the
    // expectation first.
    font_edit::KerningMap kept;
    for (const auto& [lr, v] : first->kerning)
        if (second->glyphs.contains(lr.first) && second->glyphs.contains(lr.second)) kept.emplace(lr, v);
    EXPECT_FALSE(kept.empty()) << what;
    // Comparing inside EXPECT_TRUE reports the two sizes on failure rather than printing both maps
    // in full.
    EXPECT_TRUE(second->kerning == kept) << what << ": " << second->kerning.size() << " pairs against " << kept.size();
}

}  // namespace

TEST(FontEditBuild, RoundTripOfRealFonts) {
    const std::filesystem::path corpus = std::filesystem::path(PAGERA_CORPUS_DIR) / "fonts";
    struct Case {
        const char* what;
        std::vector<std::filesystem::path> paths;
    } cases[] = {
        {"DejaVu Sans", {corpus / "DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}},
        {"Linux Libertine", {corpus / "LinLibertine_R.otf"}},
    };
    int done = 0;
    for (const auto& c : cases) {
        std::optional<std::vector<std::uint8_t>> bytes;
        // The first path that can be read wins; later ones are fallbacks.
        for (const auto& p : c.paths)
            if (!bytes) bytes = read_file(p);
        if (!bytes) continue;
        expect_round_trip(*bytes, c.what);
        ++done;
    }
    // With no font to read, the test reports itself as skipped instead of passing without having
    // checked anything.
    if (done == 0) GTEST_SKIP() << "neither font is present";
}

// ---- suggested pairs ----------------------------------------------------------------------------

TEST(FontEditPairs, SuggestedPairsFollowTheFixedList) {
    // A pair is suggested when both of its characters have a glyph. The results follow the order
    // of the fixed list, not of the characters: A-V comes before A-T although T sorts first.
    struct Case {
        std::u32string chars;
        std::vector<std::pair<char32_t, char32_t>> want;
    } cases[] = {
        // The list holds both AV and VA.
        {U"AV", {{U'A', U'V'}, {U'V', U'A'}}},
        {U"AT", {{U'A', U'T'}, {U'T', U'A'}}},
        {U"Ly", {{U'L', U'y'}}},
        {U"oVTA", {{U'A', U'V'}, {U'A', U'T'}, {U'T', U'A'}, {U'T', U'o'}, {U'V', U'A'}, {U'V', U'o'}}},
        {U"r,.", {{U'r', U','}, {U'r', U'.'}}},
        {U"f", {{U'f', U'f'}}},
        {U"xyz", {}},
    };
    for (const auto& c : cases) {
        EditableFont f;
        // An empty glyph is enough, because the suggestion depends on the character being present
        // and not on its outline.
        for (char32_t ch : c.chars) f.glyphs[ch] = {};
        EXPECT_EQ(f.suggested_pairs(), c.want);
    }
    EditableFont all;
    // Covers printable ASCII from the space to the tilde, so the size and the three positions
    // checked below pin down the order as well as the content.
    for (char32_t ch = 0x20; ch < 0x7F; ++ch) all.glyphs[ch] = {};
    const auto pairs = all.suggested_pairs();
    ASSERT_EQ(pairs.size(), 58u);
    EXPECT_EQ(pairs.front(), std::pair(U'A', U'V'));
    EXPECT_EQ(pairs[47], std::pair(U'r', U','));
    EXPECT_EQ(pairs.back(), std::pair(U'y', U'o'));
}

// ---- history ------------------------------------------------------------------------------------

namespace {

EditableFont font_with_a() {
    EditableFont f;
    f.glyphs[U'a'] = {square_outline(0, 0, 100, 100), 500};
    f.glyphs[U'b'] = {square_outline(0, 0, 200, 200), 600};
    return f;
}

void nudge(EditableFont& f, FontEditHistory& h, char32_t c, Point by) {
    // The old glyph must be recorded before it moves; recorded afterwards, an undo would restore
    // the outline already shifted.
    h.record_nudge_pre(c, f.glyphs.at(c));
    f.glyphs.at(c).outline.apply_affine(geom::Affine::translate(by.x, by.y));
}

}  // namespace

TEST(FontEditHistory, KeepsTheLast200AndRestoresEverything) {
    EditableFont f = font_with_a();
    FontEditHistory h;
    // Holds the font after each edit: index 0 is the untouched font and index i the font after
    // edit i, whose advance is i.
    std::vector<EditableFont> states{f};
    for (int i = 1; i <= 201; ++i) {
        h.record_glyph_pre(U'a', f.glyphs.at(U'a'));
        f.glyphs.at(U'a').advance = static_cast<std::uint16_t>(i);
        states.push_back(f);
    }
    EXPECT_EQ(h.undo_steps.size(), 200u);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(h.undo(f)) << i;
    EXPECT_FALSE(h.undo(f)) << "the oldest edit was dropped";
    // With 201 edits and room for 200, the first edit can no longer be undone, so undoing stops at
    // the font with advance 1 and not at the original.
    EXPECT_EQ(f, states[1]);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(h.redo(f)) << i;
    EXPECT_FALSE(h.redo(f));
    EXPECT_EQ(f, states.back());
    EXPECT_EQ(h.undo_steps.size(), 200u);
}

TEST(FontEditHistory, NudgesOfOneGlyphAreOneStep) {
    const EditableFont before = font_with_a();
    EditableFont f = before;
    FontEditHistory h;
    for (int i = 0; i < 5; ++i) nudge(f, h, U'a', {1, 0});
    EXPECT_EQ(h.undo_steps.size(), 1u);
    ASSERT_TRUE(h.undo(f));
    EXPECT_EQ(f, before);
    EXPECT_FALSE(h.undo(f));
    ASSERT_TRUE(h.redo(f));
    // Five nudges of one unit come back in a single redo, so the merged step holds the final
    // position.
    EXPECT_EQ(f.glyphs.at(U'a').outline, before.glyphs.at(U'a').outline.transformed(geom::Affine::translate(5, 0)));

    // A redone nudge is a plain glyph step: a further nudge does not merge into it.
    nudge(f, h, U'a', {0, 1});
    EXPECT_EQ(h.undo_steps.size(), 2u);

    struct Case {
        const char* what;
        std::vector<char32_t> nudges;
        std::size_t steps;
    } cases[] = {{"a then b", {U'a', U'b'}, 2}, {"a, b, a", {U'a', U'b', U'a'}, 3}, {"a a b b", {U'a', U'a', U'b', U'b'}, 2}};
    for (const auto& c : cases) {
        EditableFont g = before;
        FontEditHistory hh;
        // Nudges merge just while they follow one another on the same glyph, so returning to a
        // after b opens a third step.
        for (char32_t ch : c.nudges) nudge(g, hh, ch, {0, -2});
        EXPECT_EQ(hh.undo_steps.size(), c.steps) << c.what;
        while (hh.undo(g)) {
        }
        // Undoing the merged steps must still lead back to the exact starting font, which shows
        // that a merge keeps the oldest state.
        EXPECT_EQ(g, before) << c.what;
    }
}

TEST(FontEditHistory, AnyNewRecordEmptiesRedo) {
    struct Case {
        const char* what;
        void (*record)(FontEditHistory&, EditableFont&);
    } cases[] = {
        {"glyph", [](FontEditHistory& h, EditableFont& f) { h.record_glyph_pre(U'b', f.glyphs.at(U'b')); }},
        {"nudge", [](FontEditHistory& h, EditableFont& f) { h.record_nudge_pre(U'b', f.glyphs.at(U'b')); }},
        {"nudge of the glyph nudged last", [](FontEditHistory& h, EditableFont& f) { h.record_nudge_pre(U'a', f.glyphs.at(U'a')); }},
        {"kerning", [](FontEditHistory& h, EditableFont& f) { h.record_kern(f); }},
    };
    for (const auto& c : cases) {
        EditableFont f = font_with_a();
        FontEditHistory h;
        // Leaves the nudge of a on top of the undo steps once the later edit is undone, with one
        // step waiting for redo. A further nudge of a could then merge without adding a step, and
        // even so it must empty redo.
        nudge(f, h, U'a', {3, 3});
        // No value means the glyph did not exist before the edit, so undoing it removes the
        // character from the map rather than leaving an empty glyph.
        h.record_glyph_pre(U'c', std::nullopt);
        f.glyphs[U'c'] = {};
        ASSERT_TRUE(h.undo(f));
        ASSERT_FALSE(h.redo_steps.empty());
        c.record(h, f);
        EXPECT_TRUE(h.redo_steps.empty()) << c.what;
        EXPECT_FALSE(h.redo(f)) << c.what;
    }
}

TEST(FontEditHistory, GlyphsComeAndGoAndKerningSwaps) {
    EditableFont f = font_with_a();
    const EditableFont start = f;
    FontEditHistory h;
    h.record_glyph_pre(U'c', std::nullopt);
    f.glyphs[U'c'] = {square_outline(1, 1, 2, 2), 10};
    h.record_glyph_pre(U'a', f.glyphs.at(U'a'));
    f.glyphs.erase(U'a');
    // Kerning is recorded before the pair is added, under the same rule as glyphs, so that undo
    // finds the empty map.
    h.record_kern(f);
    f.kerning[{U'b', U'c'}] = -40;
    const EditableFont end = f;

    // Steps come back in reverse order: first the kerning, then the deleted a, then the added c.
    ASSERT_TRUE(h.undo(f));
    EXPECT_TRUE(f.kerning.empty());
    ASSERT_TRUE(h.undo(f));
    EXPECT_TRUE(f.glyphs.contains(U'a')) << "a deleted glyph comes back";
    ASSERT_TRUE(h.undo(f));
    EXPECT_EQ(f, start) << "a new glyph goes again";
    EXPECT_FALSE(h.undo(f));
    while (h.redo(f)) {
    }
    EXPECT_EQ(f, end);
    // Three steps are waiting for undo here, so the failing undo below shows that clear really
    // dropped them.
    h.clear();
    EXPECT_FALSE(h.undo(f));
    EXPECT_FALSE(h.redo(f));
}
