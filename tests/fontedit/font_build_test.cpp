/*
 * Tests the font writer by reading its bytes back. Most tests build a font through build, pull
 * single tables out with the readback helpers and compare fields at their fixed offsets; others
 * load the whole font in FreeType or shape text with it. The kerning tests first build a base
 * font, pass it to append_kern_table and decode the result with read_kern. Glyph ids follow
 * character order, starting at 1 after an empty glyph 0, and the kerning tests rely on that
 * numbering.
 */
#include "fontedit/font_build.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"
#include "fontedit/font_readback.h"
#include FT_SFNT_NAMES_H

using font_build::Glyph;
using font_build::GlyphPoint;
using font_build::KernPair;
using readback::Bytes;
using readback::i16;
using readback::table;
using readback::u16;
using readback::u32;

namespace {

// Runs counter-clockwise from the lower left corner with on-curve points only. The casts are
// needed because adding two int16_t values yields an int, which braces do not narrow.
Glyph square(std::int16_t x0, std::int16_t y0, std::int16_t size, std::uint16_t advance = 600) {
    return {{{{x0, y0, true},
              {static_cast<std::int16_t>(x0 + size), y0, true},
              {static_cast<std::int16_t>(x0 + size), static_cast<std::int16_t>(y0 + size), true},
              {x0, static_cast<std::int16_t>(y0 + size), true}}},
            advance};
}

Bytes build(const std::map<char32_t, Glyph>& glyphs, std::uint16_t upem = 1000,
            std::optional<std::string_view> description = std::nullopt) {
    auto out = font_build::build_ttf_named(glyphs, upem, 800, 200, "Test", description);
    EXPECT_TRUE(out);
    // On failure the test is already marked as failed, and the empty buffer lets the caller
    // continue to its own assertions.
    return out.value_or(Bytes{});
}

std::vector<std::uint32_t> loca(const Bytes& font) {
    const auto t = table(font, "loca");
    std::vector<std::uint32_t> out;
    // Reads 32-bit entries, which is the long loca form. A font has one more entry than it has
    // glyphs.
    for (std::size_t i = 0; i + 4 <= t.size(); i += 4) out.push_back(u32(t, i));
    return out;
}

std::uint32_t checksum(std::span<const std::uint8_t> t) {
    std::uint32_t sum = 0;
    // Sums the table as big-endian 32-bit words, wrapping on overflow. Bytes missing from the last
    // word count as zero, so the padding need not be included.
    for (std::size_t i = 0; i < t.size(); ++i) sum += std::uint32_t{t[i]} << (24 - 8 * (i % 4));
    return sum;
}

struct KernHeader {
    std::uint16_t n_tables = 0;
    struct Sub {
        std::uint16_t length, coverage, n_pairs, search_range, entry_selector, range_shift;
        std::vector<KernPair> pairs;
    };
    std::vector<Sub> subs;
};

// Decodes the OpenType layout with its 16-bit counts. A font with no kern table, or one under 4
// bytes, gives a header with zero tables.
KernHeader read_kern(const Bytes& font) {
    const auto k = table(font, "kern");
    KernHeader h;
    if (k.size() < 4) return h;
    h.n_tables = u16(k, 2);
    std::size_t at = 4;
    for (std::uint16_t i = 0; i < h.n_tables; ++i) {
        // The subtable's version, length and coverage take 6 bytes, and the pair count with its
        // search fields 8 more, so the pairs begin at 14.
        KernHeader::Sub s{u16(k, at + 2), u16(k, at + 4), u16(k, at + 6), u16(k, at + 8), u16(k, at + 10),
                          u16(k, at + 12), {}};
        for (std::uint16_t p = 0; p < s.n_pairs; ++p) {
            const std::size_t r = at + 14 + 6 * p;
            s.pairs.push_back({u16(k, r), u16(k, r + 2), i16(k, r + 4)});
        }
        // The next subtable is found through the stored length, so a wrong length shows up as
        // garbage in the subtable after it.
        at += s.length;
        h.subs.push_back(std::move(s));
    }
    return h;
}

}  // namespace

TEST(FontBuild, OneBlankGlyph) {
    const Bytes f = build({{U' ', Glyph{{}, 250}}});
    const auto maxp = table(f, "maxp"), head = table(f, "head");
    ASSERT_EQ(maxp.size(), 32u);
    ASSERT_EQ(head.size(), 54u);
    // The empty glyph 0 is counted along with the space.
    EXPECT_EQ(u16(maxp, 4), 2) << "numGlyphs";
    EXPECT_EQ(u16(maxp, 6), 0) << "maxPoints";
    EXPECT_EQ(u16(maxp, 8), 0) << "maxContours";
    EXPECT_EQ(loca(f), (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_TRUE(table(f, "glyf").empty());
    // With no outline at all the font box is expected to be (0, 0, 1, 1), so it never has zero
    // size.
    EXPECT_EQ((std::vector<int>{i16(head, 36), i16(head, 38), i16(head, 40), i16(head, 42)}),
              (std::vector<int>{0, 0, 1, 1}));
    const auto hmtx = table(f, "hmtx");
    ASSERT_EQ(hmtx.size(), 8u);
    // Records are 4 bytes each, so offset 4 is the advance of glyph 1.
    EXPECT_EQ(u16(hmtx, 4), 250);
}

TEST(FontBuild, SquareContourIsWrittenAsPlainDeltas) {
    const Bytes f = build({{U'A', square(0, 0, 100)}});
    const auto glyf = table(f, "glyf");
    const auto offsets = loca(f);
    ASSERT_EQ(offsets.size(), 3u);
    EXPECT_EQ(offsets[1], 0u) << "glyph 0 is empty";
    // 10 bytes of header, 2 for the end point, 2 for the instruction length, 4 flags, and 8 each
    // for x and y make 34.
    ASSERT_EQ(offsets[2], 36u) << "34 bytes padded to 36";
    EXPECT_EQ(i16(glyf, 0), 1) << "contours";
    EXPECT_EQ((std::vector<int>{i16(glyf, 2), i16(glyf, 4), i16(glyf, 6), i16(glyf, 8)}),
              (std::vector<int>{0, 0, 100, 100}));
    EXPECT_EQ(u16(glyf, 10), 3) << "endPtsOfContours";
    EXPECT_EQ(u16(glyf, 12), 0) << "no instructions";
    EXPECT_EQ((std::vector<int>{glyf[14], glyf[15], glyf[16], glyf[17]}), (std::vector<int>{1, 1, 1, 1}));
    std::vector<int> dx, dy;
    // With four points the x deltas start at 10 + 2 + 2 + 4 = 18 and the y deltas 8 bytes later,
    // at 26.
    for (int i = 0; i < 4; ++i) dx.push_back(i16(glyf, 18 + 2 * i)), dy.push_back(i16(glyf, 26 + 2 * i));
    EXPECT_EQ(dx, (std::vector<int>{0, 100, 0, -100}));
    EXPECT_EQ(dy, (std::vector<int>{0, 0, 100, 0}));
    const auto maxp = table(f, "maxp");
    EXPECT_EQ(u16(maxp, 6), 4);
    EXPECT_EQ(u16(maxp, 8), 1);
}

TEST(FontBuild, EmptyGlyphAdvanceFollowsTheEm) {
    struct Case {
        std::uint16_t upem;
        std::uint16_t advance;
    } cases[] = {{1000, 500}, {1, 1}, {2048, 1024}, {3, 1}, {0, 1}};
    for (const auto& c : cases) {
        const Bytes f = build({{U'a', square(0, 0, 10)}}, c.upem);
        EXPECT_EQ(u16(table(f, "hmtx"), 0), c.advance) << c.upem;
        EXPECT_EQ(u16(table(f, "head"), 18), c.upem) << c.upem;
    }
}

TEST(FontBuild, OddEntriesArePaddedToFourBytes) {
    const Glyph triangle{{{{0, 0, true}, {50, 100, false}, {100, 0, true}}}, 500};
    const Bytes f = build({{U'a', triangle}, {U'b', triangle}, {U'c', square(0, 0, 10)}});
    // Three points take 10 + 2 + 2 + 3 + 12 = 29 bytes, padded to 32. The square adds 36, which
    // takes the last offset from 64 to 100.
    EXPECT_EQ(loca(f), (std::vector<std::uint32_t>{0, 0, 32, 64, 100})) << "29-byte entries take 32";
}

TEST(FontBuild, DirectoryAndMetrics) {
    const Bytes f = build({{U'a', square(-20, -30, 100, 700)}, {U'b', square(50, 10, 300, 400)}, {U' ', Glyph{{}, 900}}});
    ASSERT_GE(f.size(), 140u);
    EXPECT_EQ(u32(f, 0), 0x00010000u);
    // For 8 tables the search range is 8 * 16 = 128, the selector is log2(8) = 3, and nothing
    // remains for the shift.
    EXPECT_EQ((std::vector<int>{u16(f, 4), u16(f, 6), u16(f, 8), u16(f, 10)}), (std::vector<int>{8, 128, 3, 0}));
    EXPECT_EQ(readback::table_tags(f),
              (std::vector<std::string>{"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name"}));
    // The first table follows the 12-byte header and eight 16-byte records: 12 + 128 = 140.
    std::uint32_t expect_offset = 140;
    for (int i = 0; i < 8; ++i) {
        const std::size_t rec = 12 + 16 * i;
        const std::uint32_t offset = u32(f, rec + 8), length = u32(f, rec + 12);
        EXPECT_EQ(offset, expect_offset) << i;
        ASSERT_LE(offset + length, f.size());
        // The recorded length excludes padding. The sum is expected to match for head as well,
        // taken over its bytes as they are stored.
        EXPECT_EQ(u32(f, rec + 4), checksum({f.data() + offset, length})) << i;
        expect_offset += (length + 3) & ~3u;
    }
    // The last table is padded too, so the file ends exactly on the next aligned offset.
    EXPECT_EQ(f.size(), expect_offset);

    const auto head = table(f, "head"), hhea = table(f, "hhea"), hmtx = table(f, "hmtx");
    // The union of both squares: the lower left comes from 'a', and the upper right from 'b' at 50
    // + 300 and 10 + 300. The blank space does not take part.
    EXPECT_EQ((std::vector<int>{i16(head, 36), i16(head, 38), i16(head, 40), i16(head, 42)}),
              (std::vector<int>{-20, -30, 350, 310}));
    EXPECT_EQ(u16(head, 50), 1) << "long loca offsets";
    EXPECT_EQ(i16(hhea, 4), 800);
    EXPECT_EQ(i16(hhea, 6), -200) << "a positive descender is negated";
    // The widest advance belongs to the space, so glyphs without an outline count here.
    EXPECT_EQ(u16(hhea, 10), 900) << "advanceWidthMax";
    EXPECT_EQ(i16(hhea, 12), -20) << "minLeftSideBearing";
    EXPECT_EQ(i16(hhea, 16), 350) << "xMaxExtent";
    EXPECT_EQ(u16(hhea, 34), 4) << "numberOfHMetrics";
    // hmtx in glyph order: the empty glyph, ' ', 'a', 'b'.
    EXPECT_EQ((std::vector<int>{u16(hmtx, 4), i16(hmtx, 6), u16(hmtx, 8), i16(hmtx, 10), u16(hmtx, 12), i16(hmtx, 14)}),
              (std::vector<int>{900, 0, 700, -20, 400, 50}));

    // A descender given as a negative number is kept.
    auto neg = font_build::build_ttf_named({{U'a', square(0, 0, 10)}}, 1000, 700, -250, "N", std::nullopt);
    ASSERT_TRUE(neg);
    EXPECT_EQ(i16(table(*neg, "hhea"), 6), -250);
}

TEST(FontBuild, RefusesNoGlyphsAndTooManyCharacters) {
    EXPECT_FALSE(font_build::build_ttf_named({}, 1000, 800, 200, "x", std::nullopt));
    std::map<char32_t, Glyph> glyphs;
    // Starting at 0x10000 avoids the surrogate range and leaves U'a' free for the extra character
    // below. Keys arrive in ascending order, so the end hint keeps each insertion cheap.
    for (char32_t c = 0x10000; glyphs.size() < font_build::kMaxCharacters; ++c) glyphs.emplace_hint(glyphs.end(), c, Glyph{{}, 500});
    auto most = font_build::build_ttf_named(glyphs, 1000, 800, 200, "x", std::nullopt);
    ASSERT_TRUE(most) << "65 534 characters fill numGlyphs exactly";
    // 65534 characters plus glyph 0 give 65535, the largest value numGlyphs can hold.
    EXPECT_EQ(u16(table(*most, "maxp"), 4), 65535);
    glyphs.emplace(U'a', Glyph{{}, 500});
    EXPECT_FALSE(font_build::build_ttf_named(glyphs, 1000, 800, 200, "x", std::nullopt))
        << "65 535 characters would wrap numGlyphs";
}

TEST(FontBuild, FreeTypeReadsEveryGlyphBack) {
    const std::map<char32_t, Glyph> glyphs = {
        {U'A', square(0, 0, 100)},
        {U'B', Glyph{{{{10, 0, true}, {60, 120, false}, {110, 0, true}, {60, -40, false}},
                      {{200, 200, true}, {300, 200, true}, {250, 290, true}}},
                     640}},
        // A two-point contour is not written; the other contour is.
        {U'C', Glyph{{{{0, 0, true}, {10, 10, true}}, {{-500, -400, true}, {-100, 700, false}, {300, -400, true}}}, 510}},
        {U'D', Glyph{{{{0, 0, true}, {5, 5, true}}}, 300}},
        {U' ', Glyph{{}, 250}},
        {U'\U0001F600', square(-32, 7, 900, 1000)},
    };
    const Bytes f = build(glyphs);
    readback::FreeTypeFace face(f);
    ASSERT_TRUE(face);
    // Six characters and the empty glyph 0.
    EXPECT_EQ(face.face()->num_glyphs, 7);
    for (const auto& [c, g] : glyphs) {
        const FT_UInt id = FT_Get_Char_Index(face.face(), c);
        ASSERT_NE(id, 0u) << std::hex << std::uint32_t(c);
        // Contours of one or two points enclose no area and are expected to be left out, so 'D'
        // reads back with no contours but keeps its advance of 300.
        std::vector<std::vector<GlyphPoint>> written;
        for (const auto& contour : g.contours)
            if (contour.size() > 2) written.push_back(contour);
        EXPECT_EQ(face.contours(id), written) << std::hex << std::uint32_t(c);
        EXPECT_EQ(face.advance(id), g.advance) << std::hex << std::uint32_t(c);
    }
}

TEST(FontBuild, PointsStayWithinDeltaRange) {
    // Coordinates are expected to be clamped to ±16383. Two neighbours are then at most 32766
    // apart, which still fits a signed 16-bit delta, and even -16384 moves to -16383.
    const Glyph far{{{{20000, -20000, true}, {-20000, 20000, true}, {16383, 100, false}, {-16384, 5, true}}}, 500};
    const Bytes f = build({{U'a', far}});
    readback::FreeTypeFace face(f);
    ASSERT_TRUE(face);
    const auto got = face.contours(FT_Get_Char_Index(face.face(), U'a'));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (std::vector<std::vector<GlyphPoint>>{
                        {{16383, -16383, true}, {-16383, 16383, true}, {16383, 100, false}, {-16383, 5, true}}}));
    const auto head = table(f, "head");
    EXPECT_EQ((std::vector<int>{i16(head, 36), i16(head, 38), i16(head, 40), i16(head, 42)}),
              (std::vector<int>{-16383, -16383, 16383, 16383}));
}

TEST(FontBuild, NameRecordsAndCutStrings) {
    struct Case {
        const char* what;
        std::string family;
        std::optional<std::string> description;
        std::size_t family_bytes;
        std::optional<std::size_t> description_bytes;
    };
    std::string emoji;
    // Each of these characters takes 4 bytes in UTF-16, so the full text would need 80000 bytes,
    // more than a 16-bit length can state.
    for (int i = 0; i < 20000; ++i) emoji += "\xF0\x9F\x98\x80";
    // 65532 is the largest multiple of 4 below 65536, so no pair is split. The family is written
    // twice, and 2 * 32766 = 65532 keeps the offset of the description that follows within 16
    // bits.
    const Case cases[] = {
        {"plain", "Fam", std::nullopt, 6, std::nullopt},
        {"with a description", "Fam", "Created.", 6, 16},
        {"outside the BMP", "\xF0\x9F\x98\x80x", "d", 6, 2},
        {"a long license is cut between characters", "Fam", emoji, 6, 65532},
        {"a long family is cut", std::string(40000, 'f'), "d", 32766, 2},
    };
    for (const auto& c : cases) {
        auto f = font_build::build_ttf_named({{U'a', square(0, 0, 10)}}, 1000, 800, 200, c.family, c.description);
        ASSERT_TRUE(f) << c.what;
        const auto name = table(*f, "name");
        const std::uint16_t count = u16(name, 2);
        // The description adds a third record; without one only the two family records exist.
        ASSERT_EQ(count, c.description ? 3 : 2) << c.what;
        EXPECT_EQ(u16(name, 4), 6 + 12 * count) << c.what;
        std::vector<int> ids;
        std::uint32_t expect_offset = 0;
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::size_t r = 6 + 12 * i;
            EXPECT_EQ((std::vector<int>{u16(name, r), u16(name, r + 2), u16(name, r + 4)}),
                      (std::vector<int>{3, 1, 0x409}));
            ids.push_back(u16(name, r + 6));
            // Strings lie back to back in record order, so each offset is the sum of the lengths
            // before it.
            EXPECT_EQ(u16(name, r + 10), expect_offset) << c.what;
            const std::size_t len = u16(name, r + 8);
            expect_offset += len;
            // Records 0 and 1, the family and full name, both hold the family text; only record 2
            // holds the description.
            const std::size_t want = i < 2 ? c.family_bytes : *c.description_bytes;
            EXPECT_EQ(len, want) << c.what << " record " << i;
            // Never a lone high surrogate at the end.
            const std::size_t last = 6 + 12 * count + expect_offset - 2;
            // expect_offset already includes this record, so stepping back 2 bytes from it lands
            // on the string's last UTF-16 unit.
            const std::uint16_t unit = u16(name, last);
            EXPECT_FALSE(unit >= 0xD800 && unit < 0xDC00) << c.what;
        }
        // Name ids 1, 4 and 13 are the family, the full name and the license description.
        EXPECT_EQ(ids, c.description ? (std::vector<int>{1, 4, 13}) : (std::vector<int>{1, 4})) << c.what;
        EXPECT_EQ(name.size(), 6 + 12 * count + expect_offset) << c.what;
        readback::FreeTypeFace face(*f);
        ASSERT_TRUE(face) << c.what;
        EXPECT_EQ(FT_Get_Sfnt_Name_Count(face.face()), count) << c.what;
    }
}

TEST(FontBuild, Utf16Cut) {
    struct Case {
        std::string text;
        std::size_t max;
        Bytes want;
    } cases[] = {
        {"ab", 4, {0, 'a', 0, 'b'}},
        {"ab", 3, {0, 'a'}},
        {"a\xF0\x9F\x98\x80", 5, {0, 'a'}},
        {"a\xF0\x9F\x98\x80", 6, {0, 'a', 0xD8, 0x3D, 0xDE, 0x00}},
        {"\xC3\xA9", 2, {0, 0xE9}},
        {"\xFF", 2, {0xFF, 0xFD}},
        {"", 10, {}},
    };
    // The limit counts bytes. A limit of 3 leaves room for one unit only, and 5 cannot hold 'a'
    // plus a surrogate pair, so the pair is dropped whole. An invalid byte turns into U+FFFD.
    for (const auto& c : cases) EXPECT_EQ(font_build::utf16be_cut(c.text, c.max), c.want) << c.text << " " << c.max;
}

TEST(FontBuildKern, SubtableHeaders) {
    const Bytes base = build({{U'a', square(0, 0, 10)}, {U'b', square(0, 0, 10)}});
    struct Case {
        std::size_t pairs;
        std::uint16_t range, selector, shift;
    } cases[] = {{1, 6, 0, 0}, {2, 12, 1, 0}, {5, 24, 2, 6}, {8, 48, 3, 0}, {10920, 6 * 8192, 13, 6 * 10920 - 6 * 8192}};
    for (const auto& c : cases) {
        std::vector<KernPair> pairs;
        // Counting through i / 200 and i % 200 makes every pair distinct and already sorted, so
        // none is lost as a duplicate.
        for (std::size_t i = 0; i < c.pairs; ++i)
            pairs.push_back({static_cast<std::uint16_t>(1 + i / 200), static_cast<std::uint16_t>(i % 200), -5});
        const Bytes f = font_build::append_kern_table(base, pairs);
        const KernHeader k = read_kern(f);
        ASSERT_EQ(k.n_tables, 1) << c.pairs;
        const auto& s = k.subs[0];
        EXPECT_EQ(s.length, 14 + 6 * c.pairs) << c.pairs;
        EXPECT_EQ(s.coverage, 1) << c.pairs;
        EXPECT_EQ(s.n_pairs, c.pairs);
        EXPECT_EQ((std::vector<int>{s.search_range, s.entry_selector, s.range_shift}),
                  (std::vector<int>{c.range, c.selector, c.shift}))
            << c.pairs;
        // The table header adds 4 bytes to the subtable's 14.
        EXPECT_EQ(table(f, "kern").size(), 18 + 6 * c.pairs);
    }
    // Nine tables: the eight written ones and "kern".
    const Bytes nine = font_build::append_kern_table(base, std::vector<KernPair>{{1, 2, -40}});
    // For 9 tables the search range stays at 8 * 16 = 128, and the shift is 144 - 128 = 16.
    EXPECT_EQ((std::vector<int>{u16(nine, 4), u16(nine, 6), u16(nine, 8), u16(nine, 10)}),
              (std::vector<int>{9, 128, 3, 16}));
    EXPECT_EQ(readback::table_tags(nine),
              (std::vector<std::string>{"cmap", "glyf", "head", "hhea", "hmtx", "kern", "loca", "maxp", "name"}));
    // Every other table comes through unchanged.
    for (const char* tag : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name"}) {
        // This includes head, so adding kerning must not touch any field in it.
        const auto before = table(base, tag);
        const auto after = table(nine, tag);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin(), after.end())) << tag;
    }
}

TEST(FontBuildKern, PairsSortedOnceAndReplaced) {
    const Bytes base = build({{U'a', square(0, 0, 10)}, {U'b', square(0, 0, 10)}, {U'c', square(0, 0, 10)}});
    // The input is out of order, and (1, 2) occurs twice with different amounts, so the sort must
    // not lose track of which came first.
    const std::vector<KernPair> pairs = {{3, 1, -10}, {1, 2, -20}, {1, 2, -99}, {2, 3, 30}, {1, 1, 5}};
    const Bytes once = font_build::append_kern_table(base, pairs);
    const KernHeader k = read_kern(once);
    ASSERT_EQ(k.subs.size(), 1u);
    EXPECT_EQ(k.subs[0].pairs, (std::vector<KernPair>{{1, 1, 5}, {1, 2, -20}, {2, 3, 30}, {3, 1, -10}}))
        << "sorted by left then right; the first of a repeated pair is kept";

    const Bytes twice = font_build::append_kern_table(once, std::vector<KernPair>{{2, 2, -7}});
    EXPECT_EQ(u16(twice, 4), 9) << "the old kern table is replaced, not added to";
    // None of the four earlier pairs survives; the new list stands alone.
    EXPECT_EQ(read_kern(twice).subs.at(0).pairs, (std::vector<KernPair>{{2, 2, -7}}));
}

TEST(FontBuildKern, UnchangedAndDamagedInputs) {
    const Bytes base = build({{U'a', square(0, 0, 10)}});
    EXPECT_EQ(font_build::append_kern_table(base, {}), base) << "no pairs";
    const Bytes short_font = {0, 1, 0, 0, 0, 8};
    // Six bytes are less than the 12-byte header, so the input comes back as it is instead of
    // gaining a table.
    EXPECT_EQ(font_build::append_kern_table(short_font, std::vector<KernPair>{{1, 1, 5}}), short_font);

    // The glyf record points past the end.
    Bytes damaged = base;
    // glyf is the second tag in sorted order, so its record has index 1. Its offset field lies 8
    // bytes into the record.
    const std::size_t glyf_rec = 12 + 16 * 1;
    const std::uint32_t huge = 0x7FFFFFF0;
    for (int i = 0; i < 4; ++i) damaged[glyf_rec + 8 + i] = static_cast<std::uint8_t>(huge >> (24 - 8 * i));
    const Bytes out = font_build::append_kern_table(damaged, std::vector<KernPair>{{1, 1, 5}});
    // Only the table that cannot be read is dropped; the others are kept and "kern" is added.
    EXPECT_EQ(readback::table_tags(out),
              (std::vector<std::string>{"cmap", "head", "hhea", "hmtx", "kern", "loca", "maxp", "name"}));

    // More records declared than the bytes hold: only the ones present count.
    Bytes lying(base.begin(), base.begin() + 12 + 16 * 2);
    // The count now claims 256 tables, but the 44 bytes hold just two records.
    lying[4] = 0x01;
    lying[5] = 0x00;
    const Bytes kept = font_build::append_kern_table(lying, std::vector<KernPair>{{1, 1, 5}});
    // The two records present, cmap and glyf, point beyond the 44 bytes, so both tables are
    // dropped and only the new one is left.
    EXPECT_EQ(readback::table_tags(kept), (std::vector<std::string>{"kern"}));
}

TEST(FontBuildKern, LargeKerningIsSplitAndAllApplied) {
    // 110 left characters × 100 right characters: 11 000 pairs.
    std::map<char32_t, Glyph> glyphs;
    // The two ranges do not overlap, and ids follow character order: left characters become glyphs
    // 1 to 110, right ones 111 to 210.
    for (char32_t c = 0x100; c < 0x100 + 110; ++c) glyphs.emplace(c, square(0, 0, 100, 500));
    for (char32_t c = 0x180; c < 0x180 + 100; ++c) glyphs.emplace(c, square(0, 0, 100, 500));
    // Amounts run from -1 to -300 and are never zero, so a lost pair always changes an advance.
    const auto value = [](int l, int r) { return static_cast<std::int16_t>(-1 - (l * 7 + r) % 300); };
    std::vector<KernPair> pairs;
    for (int l = 0; l < 110; ++l)
        for (int r = 0; r < 100; ++r)
            pairs.push_back({static_cast<std::uint16_t>(1 + l), static_cast<std::uint16_t>(111 + r), value(l, r)});
    const Bytes f = font_build::append_kern_table(build(glyphs), pairs);

    const KernHeader k = read_kern(f);
    ASSERT_EQ(k.n_tables, 2);
    // 11000 pairs exceed the 10920 that fit in one subtable, so two are needed.
    ASSERT_EQ(k.subs.size(), 2u);
    std::size_t total = 0;
    for (const auto& s : k.subs) {
        EXPECT_LE(s.n_pairs, font_build::kMaxPairsPerSubtable);
        EXPECT_EQ(s.length, 14 + 6 * s.n_pairs);
        total += s.n_pairs;
    }
    EXPECT_EQ(total, 11000u);
    EXPECT_NE(k.subs[0].pairs.back().left, k.subs[1].pairs.front().left)
        << "a left glyph's pairs stay in one subtable";

    // Every left character followed by a right one: the right ones never kern with what follows.
    std::string text;
    std::vector<int> want;
    for (int l = 0; l < 110; ++l)
        for (int r = 0; r < 100; ++r) {
            text += utf8::encode(0x100 + l);
            text += utf8::encode(0x180 + r);
            // Kerning changes the advance of the left glyph, so the right one keeps its plain 500.
            want.push_back(500 + value(l, r));
            want.push_back(500);
        }
    EXPECT_EQ(readback::shaped_advances(f, text), want);

    // FreeType sums the subtables' answers; each pair is in one of them.
    readback::FreeTypeFace face(f);
    ASSERT_TRUE(face);
    for (int l : {0, 54, 55, 109})
        for (int r : {0, 50, 99}) {
            FT_Vector v{};
            // Unscaled mode returns font units, so the result compares directly with the stored
            // amount and no size has to be set.
            ASSERT_EQ(FT_Get_Kerning(face.face(), 1 + l, 111 + r, FT_KERNING_UNSCALED, &v), 0);
            EXPECT_EQ(v.x, value(l, r)) << l << " " << r;
        }
}

TEST(FontBuildKern, OneLeftGlyphBeyondASubtable) {
    std::vector<KernPair> pairs;
    for (int r = 0; r < 12000; ++r) pairs.push_back({2, static_cast<std::uint16_t>(r), -1});
    for (int r = 0; r < 10; ++r) pairs.push_back({1, static_cast<std::uint16_t>(r), -2});
    for (int r = 0; r < 10; ++r) pairs.push_back({3, static_cast<std::uint16_t>(r), -3});
    const KernHeader k = read_kern(font_build::append_kern_table(build({{U'a', square(0, 0, 10)}}), pairs));
    std::vector<int> sizes;
    for (const auto& s : k.subs) sizes.push_back(s.n_pairs);
    // Pairs are sorted first, so glyph 1 leads although it was added second. Glyph 2's 12000 pairs
    // fill a whole subtable of 10920 and leave 1080, and glyph 3's 10 pairs join those to make
    // 1090.
    EXPECT_EQ(sizes, (std::vector<int>{10, 10920, 1090})) << "glyph 1 alone, then glyph 2 split, glyph 3 with its tail";
}

TEST(FontBuild, GlyphsBeyondThePointCountKeepTheirFirstContours) {
    std::vector<GlyphPoint> big;
    for (int i = 0; i < 15000; ++i)
        big.push_back({static_cast<std::int16_t>(i % 1000), static_cast<std::int16_t>(i / 1000), i % 2 == 0});
    // Two big contours make 30000 points and a third would make 45000. The small triangle after it
    // would still fit, but writing is expected to stop at the first contour that does not.
    const Glyph g{{big, big, big, {{0, 0, true}, {5, 0, true}, {5, 5, true}}}, 500};
    const Bytes f = build({{U'a', g}});
    const auto glyf = table(f, "glyf");
    EXPECT_EQ(i16(glyf, 0), 2) << "a third contour would take the points past 32 767";
    // End points are zero-based indices that run on across contours, so 15000 and 30000 points end
    // at 14999 and 29999.
    EXPECT_EQ(u16(glyf, 10), 14999);
    EXPECT_EQ(u16(glyf, 12), 29999);
    EXPECT_EQ(u16(table(f, "maxp"), 6), 30000);
    readback::FreeTypeFace face(f);
    ASSERT_TRUE(face);
    const auto got = face.contours(FT_Get_Char_Index(face.face(), U'a'));
    ASSERT_TRUE(got);
    // The kept contours must come back whole, with no points trimmed to make use of the remaining
    // room.
    EXPECT_EQ(*got, (std::vector<std::vector<GlyphPoint>>{big, big}));
}
