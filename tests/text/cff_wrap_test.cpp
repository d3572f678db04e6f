/*
 * Checks how bare CFF and Type 1 programs become OpenType fonts: the character map, the metrics,
 * the file layout and the inputs that must be refused. Most fonts are built from small recipes,
 * wrapped, and then parsed again with the sfnt readers, so expectations can be stated as glyph
 * numbers and advances. The read-back helper decodes the tables into plain values and gets its
 * characters by expanding the groups that the cmap helper has checked. Two tests use real fonts,
 * with FreeType as a second reader, and skip when the font is absent.
 */
#include "source_paths.h"
#include "text/cff_wrap.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_FONT_FORMATS_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "base/utf8.h"
#include "cff_builder.h"
#include "text/hmtx_fix.h"
#include "text/sfnt.h"
#include "text/text.h"
#include "type1_fixture.h"

namespace {

using cff_wrap::CharPair;
using cff_wrap::WidthPair;
using fontfix::Bytes;

// One format 12 group: the codes start to end, both included, map to consecutive glyphs beginning
// at glyph. Code c therefore reaches glyph + (c - start).
struct Group {
    std::uint32_t start, end, glyph;
    bool operator==(const Group&) const = default;
};

// The groups of a cmap table as `cmap` writes it, after checking its fixed fields.
std::vector<Group> groups_of(std::span<const std::uint8_t> t) {
    EXPECT_GE(t.size(), 28u);
    // The expectation above only records a failure and carries on, so this return is what keeps
    // the group count at offset 24 from being read out of a table too short to hold it.
    if (t.size() < 28) return {};
    EXPECT_EQ(sfnt::u16_at(t, 0), 0);
    EXPECT_EQ(sfnt::u16_at(t, 2), 1);
    EXPECT_EQ(sfnt::u16_at(t, 4), 3);
    EXPECT_EQ(sfnt::u16_at(t, 6), 10);
    EXPECT_EQ(sfnt::u32_at(t, 8), 12u);
    EXPECT_EQ(sfnt::u16_at(t, 12), 12);
    // The groups begin at byte 28: 4 bytes of table header, 8 of the single encoding record and 16
    // of subtable header. The subtable's own length leaves out the first 12, hence 16 + 12n
    // against 28 + 12n for the whole table.
    const std::uint32_t n = *sfnt::u32_at(t, 24);
    EXPECT_EQ(sfnt::u32_at(t, 16), 16 + 12 * n);
    EXPECT_EQ(t.size(), 28 + 12 * std::size_t{n});
    std::vector<Group> out;
    // Bounded by the table's size as well as by the stated count, so a wrong count gives failed
    // expectations and a shorter list rather than a read past the end.
    for (std::uint32_t i = 0; i < n && 28 + 12 * (i + 1) <= t.size(); ++i)
        out.push_back({*sfnt::u32_at(t, 28 + 12 * i), *sfnt::u32_at(t, 32 + 12 * i), *sfnt::u32_at(t, 36 + 12 * i)});
    return out;
}

TEST(CffWrapCmap, GroupsRunsOfConsecutiveCodesAndGlyphs) {
    struct Case {
        const char* name;
        std::vector<CharPair> pairs;
        std::vector<Group> groups;
        std::size_t size;
    };
    // The sizes follow from 28 + 12 per group: 52 for two groups, 40 for one, 28 for none. A group
    // needs both code and glyph to rise by one. In the first case 0x43 to 0x45 and 38 to 40 both
    // rise by two, so the distance between code and glyph stays the same and a new group must
    // still start.
    const Case cases[] = {
        {"a run and a single", {{0x41, 36}, {0x42, 37}, {0x43, 38}, {0x45, 40}}, {{0x41, 0x43, 36}, {0x45, 0x45, 40}}, 52},
        {"glyphs not consecutive", {{0x41, 36}, {0x42, 40}}, {{0x41, 0x41, 36}, {0x42, 0x42, 40}}, 52},
        {"codes not consecutive", {{0x41, 36}, {0x43, 38}}, {{0x41, 0x41, 36}, {0x43, 0x43, 38}}, 52},
        {"glyph run going down", {{0x20, 5}, {0x21, 4}}, {{0x20, 0x20, 5}, {0x21, 0x21, 4}}, 52},
        {"beyond the BMP", {{0x1F600, 3}, {0x1F601, 4}}, {{0x1F600, 0x1F601, 3}}, 40},
        {"no pairs", {}, {}, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = cff_wrap::cmap(c.pairs);
        EXPECT_EQ(t.size(), c.size);
        EXPECT_EQ(groups_of(t), c.groups);
    }
}

// ---- reading the wrapped font back -------------------------------------------------------------

struct Wrapped {
    Bytes bytes;
    std::uint16_t upem = 0;
    std::uint16_t glyphs = 0;        // maxp
    std::uint16_t long_metrics = 0;  // hhea
    // Indexed by glyph number, with side bearings left out.
    std::vector<std::uint16_t> advances;
    std::map<std::uint32_t, std::uint32_t> chars;  // code point → glyph
};

// Missing tables are reported as test failures, and the result then keeps its zeros and empty
// containers, so callers must check a glyph or character exists before indexing.
Wrapped read_back(Bytes bytes) {
    Wrapped w;
    const auto dir = sfnt::Directory::open(bytes, 0);
    EXPECT_TRUE(dir);
    if (!dir) return w;
    const auto head = dir->table(sfnt::tag("head"));
    const auto maxp = dir->table(sfnt::tag("maxp"));
    const auto hhea = dir->table(sfnt::tag("hhea"));
    const auto hmtx = dir->table(sfnt::tag("hmtx"));
    const auto cmap = dir->table(sfnt::tag("cmap"));
    EXPECT_TRUE(head && maxp && hhea && hmtx && cmap);
    if (!head || !maxp || !hhea || !hmtx || !cmap) return w;
    EXPECT_EQ(head->size(), 54u);
    EXPECT_EQ(hhea->size(), 36u);
    EXPECT_EQ(maxp->size(), 6u);
    w.upem = *sfnt::u16_at(*head, 18);
    w.glyphs = *sfnt::u16_at(*maxp, 4);
    w.long_metrics = *sfnt::u16_at(*hhea, 34);
    // Four bytes per glyph means that every glyph has a full record of advance and side bearing,
    // with no shortened tail of bearings alone. That is why the loop below can step by 4 and read
    // an advance each time.
    EXPECT_EQ(hmtx->size(), 4u * w.glyphs);
    for (std::size_t i = 0; i + 4 <= hmtx->size(); i += 4) w.advances.push_back(*sfnt::u16_at(*hmtx, i));
    for (const Group& g : groups_of(*cmap))
        for (std::uint32_t c = g.start; c <= g.end; ++c) w.chars[c] = g.glyph + (c - g.start);
    // Moved last, after the tables have been read from it.
    w.bytes = std::move(bytes);
    return w;
}

TEST(CffToOtf, MetricsCharactersAndSpaceGlyph) {
    const std::vector<std::string> abcde = {"A", "B", "C", "D", "E"};
    const std::vector<std::uint8_t> codes = {0x41, 0x42, 0x43, 0x44, 0x45};
    struct Case {
        const char* name;
        cfffix::CffRecipe cff;
        // Pairs of a character code in the program's encoding and a width in thousandths of the
        // em, whatever the font's own units are.
        std::vector<WidthPair> widths;
        std::uint16_t upem;
        std::uint16_t glyphs;
        std::map<std::uint16_t, std::uint16_t> advances;  // the glyphs checked
        std::map<std::uint32_t, std::uint32_t> chars;     // the characters checked
    };
    // Glyph counts include .notdef, which the recipes don't name: five names give 6, or 7 with a
    // space appended. The em is the inverse of the matrix scale, so 0.0005 gives 2000, and a glyph
    // without a width gets half of it, 1000. A width of 250.25 in that em is 500.5 and rounds to
    // 501; -5 becomes 0. An appended space takes the width of code 32, or else half the mean of
    // the positive widths: 400 and 600 average 500, giving 250.
    const Case cases[] = {
        {"FontMatrix 0.001, no widths", {abcde, codes, "0.001"}, {}, 1000, 6,
         {{0, 500}, {1, 500}, {5, 500}}, {{0x41, 1}, {0x45, 5}}},
        {"FontMatrix 0.0005", {abcde, codes, "0.0005"}, {}, 2000, 6, {{3, 1000}}, {}},
        {"no FontMatrix", {abcde, codes, std::nullopt}, {}, 1000, 6, {{2, 500}}, {}},
        {"width through the encoding", {abcde, codes, "0.001"}, {{0x45, 278.f}, {0x42, -5.f}}, 1000, 7,
         {{5, 278}, {2, 0}, {1, 500}}, {{0x20, 6}}},
        {"width rounds half away from zero", {abcde, codes, "0.0005"}, {{0x41, 250.25f}}, 2000, 7, {{1, 501}}, {}},
        {"codes the encoding lacks", {abcde, codes, "0.001"}, {{0x61, 100.f}, {0x20, 0.f}}, 1000, 6, {{1, 500}}, {}},
        {"A and uni0041: the lower glyph", {{"uni0041", "A"}, {}, "0.001"}, {}, 1000, 3, {}, {{0x41, 1}}},
        {"A first, uni0041 second", {{"A", "uni0041", "B"}, {}, "0.001"}, {}, 1000, 4, {}, {{0x41, 1}, {0x42, 3}}},
        {"space from code 32", {{"A", "B"}, {0x41, 0x42}, "0.001"}, {{32, 250.f}, {0x41, 600.f}}, 1000, 4,
         {{3, 250}, {1, 600}}, {{0x20, 3}, {0x41, 1}}},
        {"space from the mean of positive widths", {{"A", "B"}, {0x41, 0x42}, "0.001"},
         {{0x41, 400.f}, {0x42, 600.f}, {32, 0.f}}, 1000, 4, {{3, 250}}, {{0x20, 3}}},
        {"a space glyph of its own", {{"space", "A"}, {0x20, 0x41}, "0.001"}, {{32, 250.f}}, 1000, 3,
         {{1, 250}}, {{0x20, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = cff_wrap::cff_to_otf(cfffix::build_cff(c.cff), c.widths);
        ASSERT_TRUE(out);
        const Wrapped w = read_back(*out);
        EXPECT_EQ(w.upem, c.upem);
        EXPECT_EQ(w.glyphs, c.glyphs);
        EXPECT_EQ(w.long_metrics, c.glyphs);
        for (const auto& [g, adv] : c.advances) {
            // Stops the test before the lookup below could index past the advances that were read.
            ASSERT_LT(g, w.advances.size());
            EXPECT_EQ(w.advances[g], adv) << "glyph " << g;
        }
        // A character the map lacks counts as glyph 0, so the comparison reports a mismatch
        // instead of throwing from the lookup.
        for (const auto& [cp, g] : c.chars) EXPECT_EQ(w.chars.contains(cp) ? w.chars.at(cp) : 0u, g) << "U+" << std::hex << cp;
    }
}

TEST(CffToOtf, FileLayoutAndChecksums) {
    const Bytes cff = cfffix::build_cff({{"A", "B", "C"}, {0x41, 0x42, 0x43}, "0.001"});
    const auto out = cff_wrap::cff_to_otf(cff, std::vector<WidthPair>{{0x41, 700.f}});
    ASSERT_TRUE(out);
    // The sfnt header for six tables: the signature, the count 6, then the binary search fields.
    // The largest power of two within 6 is 4, so these are 4 * 16 = 0x40, log2 of 4 = 2, and 6 *
    // 16 - 64 = 0x20.
    const std::uint8_t start[] = {'O', 'T', 'T', 'O', 0, 6, 0, 0x40, 0, 2, 0, 0x20};
    ASSERT_GE(out->size(), 108u);
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), out->begin()));
    const auto dir = sfnt::Directory::open(*out, 0);
    ASSERT_TRUE(dir);
    // In ascending byte order, which the directory's binary search relies on; capitals sort before
    // small letters, so the CFF table comes first.
    const char* tags[] = {"CFF ", "cmap", "head", "hhea", "hmtx", "maxp"};
    // The first table follows the 12-byte header and six 16-byte records: 12 + 96 = 108.
    std::uint32_t at = 108;
    for (std::size_t i = 0; i < 6; ++i) {
        const auto rec = dir->record(i);
        EXPECT_EQ(std::string(rec.tag.begin(), rec.tag.end()), tags[i]);
        EXPECT_EQ(rec.offset, at) << tags[i];
        const auto data = sfnt::slice(*out, rec.offset, rec.length);
        ASSERT_TRUE(data);
        EXPECT_EQ(rec.checksum, hmtx_fix::table_checksum(*data)) << tags[i];
        // Records hold the unpadded length, while the next table starts on a multiple of four: the
        // 6 bytes of maxp take up 8. The final position must equal the file size, so the last
        // table is padded too.
        at += (rec.length + 3) & ~3u;
    }
    EXPECT_EQ(out->size(), at);
    // The program itself is carried unchanged.
    const auto carried = dir->table(sfnt::tag("CFF "));
    ASSERT_TRUE(carried);
    EXPECT_TRUE(std::ranges::equal(*carried, cff));
    // head: magic number, y minimum −upem/4; hhea: ascender, descender, widest advance.
    const auto head = *dir->table(sfnt::tag("head"));
    EXPECT_EQ(sfnt::u32_at(head, 12), 0x5F0F3CF5u);
    EXPECT_EQ(sfnt::i16_at(head, 38), -250);
    const auto hhea = *dir->table(sfnt::tag("hhea"));
    EXPECT_EQ(sfnt::i16_at(hhea, 4), 800);
    EXPECT_EQ(sfnt::i16_at(hhea, 6), -200);
    // Only A was given a width, 700; B and C stay at the default 500, so the maximum has to take
    // the supplied widths into account.
    EXPECT_EQ(sfnt::u16_at(hhea, 10), 700);
}

// The 16-bit glyph count is already at its maximum of 65,535, so one more glyph would not fit. The
// width for code 32 would otherwise call for a space; here it must be dropped while the rest of
// the font still wraps.
TEST(CffToOtf, NoSpaceGlyphPastTheGlyphLimit) {
    cfffix::CffRecipe recipe;
    recipe.names.assign(65534, "");  // 65,535 glyphs, named "exclam" but for the first
    recipe.names[0] = "A";
    recipe.codes = {0x41};
    recipe.matrix_scale = "0.001";
    const auto out = cff_wrap::cff_to_otf(cfffix::build_cff(recipe), std::vector<WidthPair>{{32, 250.f}, {0x41, 300.f}});
    ASSERT_TRUE(out);
    const Wrapped w = read_back(*out);
    EXPECT_EQ(w.glyphs, 65535);
    EXPECT_FALSE(w.chars.contains(0x20));
    // Glyphs 2 and up share one name, and the lowest of them gets the character.
    EXPECT_EQ(w.chars.at(0x21), 2u);
    EXPECT_EQ(w.advances.at(1), 300);
}

TEST(CffToOtf, DataThatCannotBeWrapped) {
    fontfix::FontRecipe tt;
    tt.glyphs = {{0, 500}, {U'A', 600}};
    const Bytes truetype = fontfix::build_font(tt);
    const Bytes wrapped = *cff_wrap::cff_to_otf(cfffix::build_cff({{"A"}, {}, "0.001"}), {});
    Bytes truncated = cfffix::build_cff({{"A", "B"}, {}, "0.001"});
    truncated.resize(truncated.size() / 2);
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"garbage", Bytes(64, 0x5A)},
        {"a TrueType font", truetype},
        {"an OpenType font already", wrapped},
        {"cut short", truncated},
        {"no name stands for a character", cfffix::build_cff({{"xyz", "glyph12"}, {}, "0.001"})},
    };
    // The last case is a well-formed program, refused because a font without a single mapped
    // character is of no use for text. The label in the message tells which input was accepted by
    // mistake.
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(cff_wrap::cff_to_otf(bytes, {})) << name;
}

// ---- a real font ------------------------------------------------------------------------------

std::optional<Bytes> corpus_font(const char* name) {
    std::ifstream f(std::filesystem::path(PAGERA_CORPUS_DIR) / "fonts" / name, std::ios::binary);
    // An absent file is not an error here; the caller skips its test.
    if (!f) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(CffToOtf, ProgramCutFromARealFontOpensAndMapsItsCharacters) {
    const auto otf = corpus_font("LinLibertine_R.otf");
    if (!otf) GTEST_SKIP() << "no font corpus";
    const auto cff = cfffix::cff_table_of(*otf);
    ASSERT_TRUE(cff);
    // A width unlike the default of half the em, so that reading 650 back below shows it reached
    // the font's metrics.
    const auto out = cff_wrap::cff_to_otf(*cff, std::vector<WidthPair>{{0x41, 650.f}});
    ASSERT_TRUE(out);

    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    // FreeType reads from this buffer without copying it, so the bytes must outlive the face.
    ASSERT_EQ(FT_New_Memory_Face(lib, out->data(), static_cast<FT_Long>(out->size()), 0, &face), 0);
    EXPECT_TRUE(FT_IS_SFNT(face));
    EXPECT_GT(face->num_glyphs, 1000);
    const FT_UInt a = FT_Get_Char_Index(face, 'A');
    EXPECT_NE(a, 0u);
    EXPECT_EQ(FT_Load_Glyph(face, a, FT_LOAD_NO_SCALE), 0);
    EXPECT_GT(face->glyph->outline.n_points, 0);
    EXPECT_EQ(face->glyph->metrics.horiAdvance, 650);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    // HarfBuzz (through the font reader) maps text to the same glyphs as the original font.
    const std::string text = "Quick brown fox, 1984!";
    const auto original = text::map_characters(text::FontData::from_bytes(*otf, 0), text);
    const auto got = text::map_characters(text::FontData::from_bytes(*out, 0), text);
    ASSERT_TRUE(original && got);
    EXPECT_EQ(*got, *original);
    // Equal results could both be short; the length check shows that each character of the text
    // has an entry.
    EXPECT_EQ(got->size(), utf8::len(text));
}

// ---- Type 1 programs ------------------------------------------------------------------------

// A glyph's advance and outline box in thousandths of the em, read with FreeType.
struct GlyphShape {
    long advance = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int contours = 0;
};
// Loads the glyph in font units and scales to thousandths, so faces with different ems can be
// compared. The box encloses the control points as well as the curve. Gives nothing when the glyph
// fails to load.
std::optional<GlyphShape> shape_of(FT_Face face, FT_UInt glyph) {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return std::nullopt;
    const double k = 1000.0 / face->units_per_EM;
    FT_BBox box{};
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return GlyphShape{std::lround(face->glyph->metrics.horiAdvance * k), std::lround(box.xMin * k),
                      std::lround(box.yMin * k), std::lround(box.xMax * k), std::lround(box.yMax * k),
                      face->glyph->outline.n_contours};
}

// An installed Type 1 program rewritten as CFF keeps every glyph in its place, with its name,
// advance and outline (to the unit rounding of a 1000-unit em); the CFF wraps into a font whose
// characters come from those names. Data that is no Type 1 program gives nothing.
TEST(Type1ToCff, GlyphsKeepTheirPlacesNamesAdvancesAndOutlines) {
    for (const char* bad : {"", "%!PS-AdobeFont-1.0: Broken\n", "OTTO\0\0\0\0"}) {
        const std::string_view b(bad);
        EXPECT_FALSE(cff_wrap::type1_to_cff(std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size())));
    }
    // A CFF program is not Type 1.
    EXPECT_FALSE(cff_wrap::type1_to_cff(cfffix::build_cff({{"A"}, {}, "0.001"})));

    const auto type1 = type1_fixture::installed_type1();
    // The refusals above need no installed font and have already been checked by now.
    if (!type1) GTEST_SKIP() << "no Type 1 font installed";
    SCOPED_TRACE(type1->path.string());
    const auto cff = cff_wrap::type1_to_cff(type1->bytes);
    ASSERT_TRUE(cff);

    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face from = nullptr, to = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(lib, type1->bytes.data(), static_cast<FT_Long>(type1->bytes.size()), 0, &from), 0);
    ASSERT_EQ(FT_New_Memory_Face(lib, cff->data(), static_cast<FT_Long>(cff->size()), 0, &to), 0);
    EXPECT_STREQ(FT_Get_Font_Format(to), "CFF");
    // Must hold before the loop, which uses the same glyph number in both faces.
    ASSERT_EQ(to->num_glyphs, from->num_glyphs);
    std::size_t drawn = 0;
    for (FT_UInt g = 0; g < static_cast<FT_UInt>(from->num_glyphs); ++g) {
        SCOPED_TRACE(g);
        // CFF stores no name for glyph 0, which is .notdef by definition, so only its shape is
        // compared.
        if (g > 0) {
            char a[128] = {}, b[128] = {};
            ASSERT_EQ(FT_Get_Glyph_Name(from, g, a, sizeof a), 0);
            ASSERT_EQ(FT_Get_Glyph_Name(to, g, b, sizeof b), 0);
            EXPECT_STREQ(b, a);
        }
        const auto want = shape_of(from, g);
        const auto got = shape_of(to, g);
        ASSERT_TRUE(want && got);
        EXPECT_EQ(got->advance, want->advance);
        EXPECT_EQ(got->contours, want->contours);
        for (auto [x, y] : {std::pair{got->x0, want->x0}, {got->y0, want->y0}, {got->x1, want->x1}, {got->y1, want->y1}})
            EXPECT_NEAR(x, y, 1);
        // Counts the glyphs with an outline, so that the check after the loop fails if both faces
        // gave nothing but empty shapes, which would match each other.
        if (want->contours > 0) ++drawn;
    }
    EXPECT_GT(drawn, 0u);
    FT_Done_Face(from);
    FT_Done_Face(to);
    FT_Done_FreeType(lib);

    // Wrapped, the names give the characters: each code of the program's encoding that names a
    // character reaches the same glyph through the wrapped font's map.
    const auto otf = cff_wrap::cff_to_otf(*cff, {});
    ASSERT_TRUE(otf);
    const Wrapped w = read_back(*otf);
    std::size_t mapped = 0;
    const auto codes = cff_wrap::code_glyphs(type1->bytes);
    for (const auto& c : codes) {
        if (c.glyph == 0 || c.name.size() != 1) continue;  // single-letter names: their own character
        // The cast keeps a byte above 127 from turning negative and then into a huge code point.
        const auto it = w.chars.find(static_cast<unsigned char>(c.name[0]));
        ASSERT_NE(it, w.chars.end()) << c.name;
        EXPECT_EQ(it->second, c.glyph) << c.name;
        ++mapped;
    }
    // Noted in the test report, not asserted, since the number depends on which font is installed.
    RecordProperty("mapped", static_cast<int>(mapped));
}

}  // namespace
