/*
 * Checks which characters a font file says it can draw, using small fonts built in memory and
 * written to a temporary directory. A face is named by path and member index, and the resulting
 * set is probed with characters inside and outside the map. A face that cannot be read gives no
 * set, while one with symbol codes gives a set that accepts anything. The last test compares the
 * set with the glyphs that layout picks in an installed font.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "font_builder.h"
#include "temp_dir.h"
#include "base/utf8.h"
#include "text/text.h"

namespace {

using namespace fontfix;

// Glyph 0 comes first, so the characters get glyphs 1, 2, 3 in the order of the string.
std::vector<Table> tables_for(std::u32string chars) {
    FontRecipe s;
    s.glyphs = {{0, 600, false}};
    for (char32_t c : chars) s.glyphs.push_back({c, 500, false});
    return font_tables(s);
}

TEST(FaceCharSet, ReadsTheCharacterMapOfSingleFacesAndCollectionMembers) {
    test_files::TempDir dir;
    const auto single = dir.write("single.ttf", build_sfnt(tables_for(U"ABCXYZ\u4E00")));
    const auto ttc = dir.write("pair.ttc", build_collection({tables_for(U"AB"), tables_for(U"Q")}));
    struct Case {
        const char* name;
        text::FontFace face;
        std::u32string in, out;
    };
    // The characters outside are chosen at the edges: D follows the run A to C, W precedes X to Z,
    // and U+4E01 follows the single U+4E00.
    const std::vector<Case> cases = {
        {"single face", {"s", single, 0}, U"ABCXYZ\u4E00", U"DWa\u4E01 "},
        {"collection member 0", {"c0", ttc, 0}, U"AB", U"Q"},
        {"collection member 1", {"c1", ttc, 1}, U"Q", U"AB"},
    };
    for (const Case& c : cases) {
        const auto set = text::face_char_set(c.face);
        ASSERT_TRUE(set) << c.name;
        EXPECT_FALSE(set->any) << c.name;
        for (char32_t ch : c.in) EXPECT_TRUE(set->contains(ch)) << c.name << " U+" << std::hex << unsigned(ch);
        for (char32_t ch : c.out) EXPECT_FALSE(set->contains(ch)) << c.name << " U+" << std::hex << unsigned(ch);
    }
    const auto set = text::face_char_set({"s", single, 0});
    EXPECT_EQ(set->ranges.front(), (std::pair<char32_t, char32_t>{U'A', U'C'}));  // runs join into ranges
}

TEST(FaceCharSet, UnreadableFacesGiveNothingAndSymbolMapsMayHoldAnything) {
    test_files::TempDir dir;
    std::vector<Table> symbol = tables_for(U"\uF041");
    // The cmap header takes 4 bytes and the first encoding record opens with its platform number,
    // so byte 6 holds the encoding number.
    for (auto& [tag, data] : symbol)
        if (tag == "cmap") set16(data, 6, 0);  // (3, 10) becomes (3, 0): symbol codes
    const auto path = dir.write("symbol.ttf", build_sfnt(symbol));
    const auto sym = text::face_char_set({"sym", path, 0});
    ASSERT_TRUE(sym);
    EXPECT_TRUE(sym->any);
    EXPECT_TRUE(sym->contains(U'A'));

    EXPECT_FALSE(text::face_char_set({"missing", dir.path() / "missing.ttf", 0}));
    EXPECT_FALSE(text::face_char_set({"garbage", dir.write("junk.ttf", {1, 2, 3}), 0}));
    EXPECT_FALSE(text::face_char_set({"no member 1", dir.write("one.ttf", build_sfnt(tables_for(U"A"))), 1}));
    std::vector<Table> no_cmap = tables_for(U"A");
    std::erase_if(no_cmap, [](const Table& t) { return t.first == "cmap"; });
    EXPECT_FALSE(text::face_char_set({"no cmap", dir.write("nocmap.ttf", build_sfnt(no_cmap)), 0}));
}

TEST(FaceCharSet, MatchesWhatTheFaceDrawsForAnInstalledFont) {
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "DejaVu Sans is not installed";
    const auto set = text::face_char_set({"DejaVu Sans", dejavu, 0});
    ASSERT_TRUE(set);
    const text::FontLibrary lib({{"DejaVu Sans", dejavu, 0}});
    const auto fd = lib.font_data(0);
    ASSERT_TRUE(fd);
    for (char32_t c = 0x20; c < 0x3000; ++c) {
        const auto run = text::layout(*fd, utf8::encode(c), 10);
        const bool drawn = !run.glyphs.empty() && run.glyphs[0].id != 0;
        // The check runs one way: a drawn glyph must be in the set, but a character in the set
        // that draws nothing is let through.
        if (drawn) {
            EXPECT_TRUE(set->contains(c)) << std::hex << unsigned(c);
        }
    }
}

}  // namespace
