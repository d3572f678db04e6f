/*
 * Checks that char_map::read_program picks one cmap subtable of a font and turns it into pairs of
 * code point and glyph, or gives nothing for data it cannot use. The helpers build the input from
 * the inside out: format4 and format0 make subtables, cmap_table puts records in front of them,
 * and font_with places the table in a small TrueType font. One test also hands the pairs to
 * hmtx_fix::rebuild_hmtx and compares the lookup with what text::map_characters finds.
 */
#include "text/char_map.h"

#include <gtest/gtest.h>

#include "font_builder.h"
#include "text/hmtx_fix.h"
#include "text/text.h"

namespace {

using cff_wrap::CharPair;
using fontfix::be16;
using fontfix::Bytes;

// With an empty glyph list, a code maps to code + delta modulo 65536. With a list, code start + k
// takes glyphs[k], so the list needs end − start + 1 elements; delta is 0 there, because a reader
// adds it to nonzero array entries as well.
struct Segment {
    std::uint16_t start, end;
    std::int16_t delta;
    std::vector<std::uint16_t> glyphs;  // when given: through the glyph array
};

Bytes format4(std::vector<Segment> segs) {
    // Format 4 has to end with a segment for 0xFFFF. Its delta of 1 wraps 0xFFFF to glyph 0, so it
    // adds no mapping. The list was passed by value, so the caller's segments stay as they were.
    segs.push_back({0xFFFF, 0xFFFF, 1, {}});
    const auto n = static_cast<std::uint32_t>(segs.size());
    Bytes b;
    be16(b, 4);
    be16(b, 0);  // length, filled below
    be16(b, 0);
    be16(b, 2 * n);
    be16(b, 0);
    be16(b, 0);
    be16(b, 0);
    for (const auto& s : segs) be16(b, s.end);
    be16(b, 0);
    for (const auto& s : segs) be16(b, s.start);
    for (const auto& s : segs) be16(b, static_cast<std::uint16_t>(s.delta));
    std::vector<std::uint16_t> array;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (segs[i].glyphs.empty()) {
            be16(b, 0);
            continue;
        }
        // From this idRangeOffset entry to the segment's first element of the glyph array.
        be16(b, 2 * (n - i) + 2 * static_cast<std::uint32_t>(array.size()));
        // Appended only after the offset is written, since the offset counts the elements already
        // there. For segments 0x20, 0x41–0x42 and the final one, n is 3 and i is 1: 2 · (3 − 1) +
        // 0 = 4 bytes, past this entry and the last one.
        array.insert(array.end(), segs[i].glyphs.begin(), segs[i].glyphs.end());
    }
    for (auto g : array) be16(b, g);
    // The length is known only now: 16 fixed bytes, 8 per segment and 2 per array element, such as
    // 16 + 24 + 4 = 44 for three segments and two elements.
    fontfix::set16(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

// The length is fixed: 6 header bytes and one glyph byte for each of the 256 codes. Codes not
// listed stay at glyph 0, and a code listed twice keeps its last glyph.
Bytes format0(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& map) {
    Bytes b;
    be16(b, 0);
    be16(b, 262);
    be16(b, 0);
    Bytes glyphs(256, 0);
    for (auto [code, g] : map) glyphs[code] = g;
    fontfix::append(b, glyphs);
    return b;
}

// A cmap table with these (platform, encoding, subtable) records.
Bytes cmap_table(const std::vector<std::tuple<std::uint16_t, std::uint16_t, Bytes>>& subtables) {
    Bytes b;
    be16(b, 0);
    be16(b, static_cast<std::uint32_t>(subtables.size()));
    // Record offsets count from the start of the table, so the first subtable follows the 4-byte
    // header and the 8-byte records: at 12 for one record, at 20 for two. The data must be
    // appended in record order for these offsets to hold.
    std::uint32_t at = 4 + 8 * static_cast<std::uint32_t>(subtables.size());
    for (const auto& [p, e, t] : subtables) {
        be16(b, p);
        be16(b, e);
        fontfix::be32(b, at);
        at += static_cast<std::uint32_t>(t.size());
    }
    for (const auto& [p, e, t] : subtables) fontfix::append(b, t);
    return b;
}

// A TrueType font of `glyphs` glyphs with this cmap table.
Bytes font_with(const Bytes& cmap, std::size_t glyphs = 12) {
    fontfix::FontRecipe s;
    s.glyphs.assign(glyphs, {0, 500, false});
    auto tables = fontfix::font_tables(s);
    // Replaced before the font is assembled, so that the directory is built from the new table's
    // size.
    for (auto& t : tables)
        if (t.first == "cmap") t.second = cmap;
    return fontfix::build_sfnt(tables);
}

TEST(CharMap, SubtableChoiceAndPairs) {
    // The difference does not fit in 16 signed bits and wraps: 5 − 0xF041 becomes 0x0FC4, and
    // 0xF041 + 0x0FC4 = 0x10005, which is glyph 5 modulo 65536.
    const Bytes symbol_high = format4({{0xF041, 0xF042, static_cast<std::int16_t>(5 - 0xF041), {}}});
    const Bytes symbol_low = format4({{0x41, 0x42, static_cast<std::int16_t>(5 - 0x41), {}}});
    const Bytes unicode4 = format4({{0x20, 0x20, static_cast<std::int16_t>(3 - 0x20), {}}, {0x41, 0x42, 0, {7, 9}}});
    const Bytes mac = format0({{0x41, 2}, {0x8A, 4}, {0xD2, 6}});
    struct Case {
        const char* name;
        Bytes cmap;
        char_map::Kind kind;
        std::vector<CharPair> pairs;
    };
    // Where several subtables are present, their glyphs differ, so the expected pairs show which
    // one was read. The pairs are compared as a list, which fixes their ascending order and allows
    // one pair per code point.
    const Case cases[] = {
        {"format 12", cff_wrap::cmap(std::vector<CharPair>{{0x41, 3}, {0x1F600, 4}}), char_map::Kind::Unicode,
         {{0x41, 3}, {0x1F600, 4}}},
        {"format 4 with a glyph array", cmap_table({{3, 1, unicode4}}), char_map::Kind::Unicode,
         {{0x20, 3}, {0x41, 7}, {0x42, 9}}},
        {"symbol codes at U+F0xx", cmap_table({{3, 0, symbol_high}}), char_map::Kind::Symbol, {{0xF041, 5}, {0xF042, 6}}},
        {"symbol one-byte codes moved to U+F0xx", cmap_table({{3, 0, symbol_low}}), char_map::Kind::Symbol,
         {{0xF041, 5}, {0xF042, 6}}},
        {"Macintosh bytes as characters", cmap_table({{1, 0, mac}}), char_map::Kind::MacRoman,
         {{0x41, 2}, {0xE4, 4}, {0x201C, 6}}},
        {"Unicode before symbol and Macintosh", cmap_table({{1, 0, mac}, {3, 0, symbol_high}, {3, 1, unicode4}}),
         char_map::Kind::Unicode, {{0x20, 3}, {0x41, 7}, {0x42, 9}}},
        {"symbol before Macintosh", cmap_table({{1, 0, mac}, {3, 0, symbol_high}}), char_map::Kind::Symbol,
         {{0xF041, 5}, {0xF042, 6}}},
        {"an unreadable Unicode subtable is passed over", cmap_table({{3, 1, Bytes{0, 14, 0, 0}}, {1, 0, mac}}),
         char_map::Kind::MacRoman, {{0x41, 2}, {0xE4, 4}, {0x201C, 6}}},
        {"the lower glyph of a code point", cff_wrap::cmap(std::vector<CharPair>{{0x41, 3}, {0x41, 2}}),
         char_map::Kind::Unicode, {{0x41, 2}}},
        {"no pairs", cff_wrap::cmap(std::vector<CharPair>{}), char_map::Kind::Unicode, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = char_map::read_program(font_with(c.cmap));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->glyphs, 12);
        EXPECT_EQ(p->map.kind, c.kind);
        EXPECT_EQ(p->map.pairs, c.pairs);
    }
}

// The map agrees with the font reader that draws the text, for every kind, also after the
// metrics repair has written a Unicode map with a space beside it.
TEST(CharMap, LookupAgreesWithTheFontReaderBeforeAndAfterARepair) {
    const Bytes symbol = cmap_table({{3, 0, format4({{0xF041, 0xF043, static_cast<std::int16_t>(5 - 0xF041), {}}})}});
    const Bytes unicode = cff_wrap::cmap(std::vector<CharPair>{{0x41, 5}, {0x42, 6}, {0x43, 7}});
    for (const auto& [name, cmap] : {std::pair{"symbol", symbol}, std::pair{"unicode", unicode}}) {
        SCOPED_TRACE(name);
        const Bytes font = font_with(cmap);
        const auto p = char_map::read_program(font);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->map.glyph('A'), 5);
        EXPECT_EQ(p->map.glyph('C'), 7);
        // Neither map covers the space, so the repair below has one to add.
        EXPECT_FALSE(p->map.glyph(' '));
        const auto drawn = text::map_characters(text::FontData::from_bytes(font, 0), "ABC");
        ASSERT_TRUE(drawn);
        EXPECT_EQ(*drawn, (std::vector<std::pair<char32_t, std::uint32_t>>{{'A', 5}, {'B', 6}, {'C', 7}}));

        // The width list is empty, so the space request alone gives the repair its work. The font
        // has glyphs 0 to 11, and the new space becomes glyph 12.
        const auto repaired = hmtx_fix::rebuild_hmtx(font, {}, hmtx_fix::SpaceRequest{250, p->map.unicode_pairs()});
        ASSERT_TRUE(repaired);
        const auto after = text::map_characters(text::FontData::from_bytes(*repaired, 0), "A B");
        ASSERT_TRUE(after);
        EXPECT_EQ(*after, (std::vector<std::pair<char32_t, std::uint32_t>>{{'A', 5}, {' ', 12}, {'B', 6}}));
    }
}

TEST(CharMap, DataThatIsNoSingleFont) {
    fontfix::FontRecipe plain;
    plain.glyphs = fontfix::basic_glyphs();
    const Bytes good = fontfix::build_font(plain);
    auto without = [&](const std::string& tag) {
        auto t = fontfix::font_tables(plain);
        std::erase_if(t, [&](const auto& x) { return x.first == tag; });
        return fontfix::build_sfnt(t);
    };
    // Only the four version bytes change, so the refusal can come from nothing but the tag.
    Bytes typ1 = good;
    typ1[0] = 't', typ1[1] = 'y', typ1[2] = 'p', typ1[3] = '1';
    const std::pair<const char*, Bytes> cases[] = {
        {"a collection", fontfix::build_collection({fontfix::font_tables(plain)})},
        {"typ1", typ1},
        {"no cmap", without("cmap")},
        {"no maxp", without("maxp")},
        {"no glyphs", font_with(cff_wrap::cmap(std::vector<CharPair>{{0x41, 1}}), 0)},
        {"only subtables of unknown kinds", font_with(cmap_table({{3, 2, format0({{0x41, 1}})}}))},
        {"cut short", Bytes(good.begin(), good.begin() + 40)},
        {"empty", {}},
    };
    for (const auto& [name, data] : cases) EXPECT_FALSE(char_map::read_program(data)) << name;
    // The unaltered font is accepted, so the refusals above come from the changes made to it.
    EXPECT_TRUE(char_map::read_program(good));
}

// Segments that all cover the whole plane, and groups claiming millions of characters, are read
// only up to the limit.
TEST(CharMap, HostileSubtablesAreBounded) {
    // Delta 1 sends codes 0 to 0xFFFE to glyphs 1 to 0xFFFF. Read in full, the 200 copies would
    // give 13,107,000 pairs. The font has only 12 glyphs, so the count below also shows that pairs
    // are not filtered by glyph count.
    std::vector<Segment> segs(200, Segment{0, 0xFFFE, 1, {}});
    const auto p = char_map::read_program(font_with(cmap_table({{3, 1, format4(segs)}})));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->map.pairs.size(), 0xFFFFu);  // one per code point
    Bytes groups;
    be16(groups, 12);
    be16(groups, 0);
    fontfix::be32(groups, 16 + 12 * 100);
    fontfix::be32(groups, 0);
    fontfix::be32(groups, 100);
    // Each group starts at character 0 with glyph 1, so character c wants glyph c + 1. The last
    // one that fits in 16 bits is character 65,534, which leaves 65,535 pairs.
    for (int i = 0; i < 100; ++i) {
        fontfix::be32(groups, 0);
        fontfix::be32(groups, 0x10FFFF);
        fontfix::be32(groups, 1);
    }
    const auto q = char_map::read_program(font_with(cmap_table({{3, 10, groups}})));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->map.pairs.size(), 65535u);  // glyph ids end at 65,535
}

}  // namespace
