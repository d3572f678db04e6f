// Page set-up: the page matrix, the fonts of a page and of its forms, and whole pages run
// through the interpreter.
#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "page_fixture.h"
#include "text/char_map.h"
#include "text/text.h"

namespace {

using namespace pdf_import;
using namespace page_fixture;
using cff_wrap::CharPair;

// ---- the page matrix ------------------------------------------------------------------------

TEST(PageSetUp, MatrixAndDisplayedSizeByRotation) {
    // The corner is deliberately not the origin: a matrix that forgot to subtract (10, 20) would
    // put every expected point off by that much.
    const geom::Rect box{10, 20, 622, 812};  // 612 × 792
    struct Case {
        std::int64_t rotation;
        geom::Point bottom_left, top_left, top_right;  // where the box's corners go
        double w, h;
    };
    // Displayed y runs downwards, so at 0 the bottom left lands at (0, 792). At 90 user y becomes
    // displayed x: (10, 812) goes to x = 812 − 20 = 792, y = 10 − 10 = 0, and the displayed size
    // swaps to 792 × 612. The last two rows hold the fallback: 45 and −90 both give the unturned
    // matrix, so a negative turn is not wrapped round to 270.
    const Case cases[] = {
        {0, {0, 792}, {0, 0}, {612, 0}, 612, 792},
        {90, {0, 0}, {792, 0}, {792, 612}, 792, 612},
        {180, {612, 0}, {612, 792}, {0, 792}, 612, 792},
        {270, {792, 612}, {0, 612}, {0, 0}, 792, 612},
        {45, {0, 792}, {0, 0}, {612, 0}, 612, 792},
        {-90, {0, 792}, {0, 0}, {612, 0}, 612, 792},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const geom::Affine m = page_matrix(box, c.rotation);
        // Three corners that are not on one line fix an affine map completely, so comparing these
        // three within a rounding tolerance checks the whole matrix.
        auto near = [](geom::Point a, geom::Point b) { return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9; };
        EXPECT_TRUE(near(m.apply({10, 20}), c.bottom_left));
        EXPECT_TRUE(near(m.apply({10, 812}), c.top_left));
        EXPECT_TRUE(near(m.apply({622, 812}), c.top_right));
        // The size is compared exactly, unlike the points: the box has whole-number edges, and
        // swapping width and height adds no rounding.
        EXPECT_EQ(page_dims(box, c.rotation), (std::pair{c.w, c.h}));
    }
}

// A landscape page stored turned: everything drawn across its long side stays.
TEST(PageSetUp, TurnedPageKeepsItsFarSide) {
    // Portrait box turned 90: user y runs along the displayed width, up to 792.
    const std::string content = "0 0 1 rg 100 700 20 20 re f BT /F1 12 Tf 1 0 0 1 100 760 Tm (far) Tj ET";
    // The objects handed to one_page are numbered from 5 in the order given, which is why /F1
    // refers to 5 0 R. The page itself is object 3, the number the interpreter is given below.
    const std::string pdf = one_page(content, "<< /Font << /F1 5 0 R >> >>",
                                     {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}, "/Rotate 90");
    const pdf_reader::Doc doc = pdf_fixture::open_pdf(pdf);
    const text::FontLibrary library;
    document::Document page;
    // The box is passed as it lies in the file, portrait, with the rotation beside it. Turned by
    // 90, the square at user (100, 700) is shown at (700, 100), and the text at user y 760 is
    // shown at x 760. Both lie beyond 612, so cutting the page at its unturned width would lose
    // them.
    interpret_page(doc, 3, 0, {0, 0, 612, 792}, 90, library, page, {});
    ASSERT_EQ(page.objects.size(), 2u);
    const geom::Rect square = page.objects[0].bbox();
    EXPECT_NEAR(square.x0, 700, 1e-6);
    EXPECT_NEAR(square.y0, 100, 1e-6);
    EXPECT_EQ(page_text(page), "far");
    // Sequence numbers follow the drawing order from 1, and next_seq is left at the first free
    // one, so an object added later gets a number not yet taken.
    EXPECT_EQ(page.objects[0].seq(), 1u);
    EXPECT_EQ(page.objects[1].seq(), 2u);
    EXPECT_EQ(page.next_seq, 3u);
}

// ---- the fonts of a page ------------------------------------------------------------------------

struct Loaded {
    // The font slots in the tables are indices into the embedded fonts of this same page, so the
    // two have to travel together.
    pdf_reader::Doc doc;
    document::Document page;
    FontTables tables;
};

// The font tables of a page whose fonts are objects 5, 6, … (F1 is object 5, F2 object 6 when given).
Loaded load_fonts(const std::vector<std::string>& objects, int fonts = 1) {
    // The content is left empty: the fonts are reached through the page's resources alone, without
    // running any operator.
    std::string res = "<< /Font << /F1 5 0 R ";
    if (fonts > 1) res += "/F2 6 0 R ";
    const std::string pdf = one_page("", res + ">> >>", objects);
    Loaded l{pdf_fixture::open_pdf(pdf), {}, {}};
    // Shared by all calls of this helper, while the ImportFonts below is new for each. Nothing
    // loaded for one case can therefore be reused by the next.
    static const text::FontLibrary library;
    ImportFonts loaded(library);
    // The ImportFonts dies when this function returns. The page's embedded programs stay valid
    // because the page holds them by shared pointer.
    l.tables = font_tables(l.doc, page_fonts(l.doc, {3, 0}), loaded, l.page);
    return l;
}

// With the default descendant the font is object 5, the CID font 6 and its descriptor 7. The
// caller numbers the program and the ToUnicode stream after those, and passes the whole /ToUnicode
// entry, or an empty string for a font that has none.
std::string type0(const std::string& tounicode_ref, int descendant = 6) {
    return "<< /Type /Font /Subtype /Type0 /BaseFont /AAAAAA+Test /Encoding /Identity-H /DescendantFonts [" +
           std::to_string(descendant) + " 0 R] " + tounicode_ref + " >>";
}
// The /W array starts at CID 1, so CID 1 is 600 wide and CID 2 is 700.
const std::string kCidFont =
    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+Test /FontDescriptor 7 0 R /W [1 [600 700]] >>";
// The file argument is a whole entry such as "/FontFile2 8 0 R", and an empty one makes a font
// that is not embedded. Of the flags used here, 4 marks a symbolic font and 32 a nonsymbolic one.
std::string descriptor(const std::string& file, int flags = 4) {
    return "<< /Type /FontDescriptor /FontName /AAAAAA+Test /Flags " + std::to_string(flags) + " " + file + " >>";
}

// Text for an Identity font comes from the ToUnicode stream if that yields anything, else from the
// embedded program's character map read backwards, from glyph to character. When neither yields
// text the font gets no entry at all, rather than an empty one.
TEST(PageFonts, TextMapsOfIdentityFonts) {
    // Glyph 1 is reached from both U+0041 and U+0061, so reading the map backwards has to choose.
    // The expected "A" holds the choice to the lower code point.
    const Bytes program = truetype(4, {{0x41, 1}, {0x42, 2}, {0x61, 1}});
    const std::string file = pdf_fixture::stream(bytes_text(program));
    struct Case {
        const char* name;
        std::string tounicode_ref;
        std::string tounicode_obj;
        std::string file_obj;
        std::optional<ToUnicodeMap> expect;
    };
    // The two sources disagree on purpose: the ToUnicode stream says H and i where the program
    // says A and B, so the result tells which was used. Where a source is missing its object is
    // written as null, which keeps the numbers of the others unchanged.
    const Case cases[] = {
        {"the ToUnicode map", "/ToUnicode 9 0 R", pdf_fixture::stream(cmap_text({{"0001", "0048"}, {"0002", "0069"}})),
         file, ToUnicodeMap{{1, "H"}, {2, "i"}}},
        {"an empty ToUnicode: the program's map, lower code point first", "/ToUnicode 9 0 R",
         pdf_fixture::stream("nothing here"), file, ToUnicodeMap{{1, "A"}, {2, "B"}}},
        {"no ToUnicode", "", "null", file, ToUnicodeMap{{1, "A"}, {2, "B"}}},
        {"a ToUnicode given directly is not read", "/ToUnicode << >>", "null", file, ToUnicodeMap{{1, "A"}, {2, "B"}}},
        {"neither", "/ToUnicode 9 0 R", pdf_fixture::stream(""), "null", std::nullopt},
        {"a program that is no font", "", "null", pdf_fixture::stream("garbage!"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This order gives the numbers the references rely on: font 5, CID font 6, descriptor 7,
        // program 8, ToUnicode 9.
        const Loaded l = load_fonts({type0(c.tounicode_ref), kCidFont, descriptor("/FontFile2 8 0 R"), c.file_obj,
                                     c.tounicode_obj});
        const auto it = l.tables.cid_maps.find("F1");
        // Checked as an assertion, because the comparison below dereferences the iterator and must
        // not run when the entry is missing.
        ASSERT_EQ(it != l.tables.cid_maps.end(), c.expect.has_value());
        if (c.expect) {
            EXPECT_EQ(it->second, *c.expect);
        }
        // Widths are recorded even where no text could be found, since they come from the CID
        // font's dictionary. A composite font has no entry among the encodings, which here belong
        // to simple fonts.
        EXPECT_TRUE(l.tables.font_widths.contains("F1"));
        EXPECT_FALSE(l.tables.encodings.contains("F1"));
    }
}

// A simple TrueType font of five glyphs (A → 1, B → 2, C → 3, ÿ → 4) with no space, its widths
// from FirstChar with these values, its /Encoding entry as given.
std::vector<std::string> simple_font(std::int64_t first_char, const std::string& widths, const Bytes& program,
                                     const std::string& extra = "", int flags = 32) {
    // The three strings become objects 5, 6 and 7, which is what the references inside them
    // assume. The widths may be followed by spaces, and extra is pasted into the font dictionary
    // unchanged.
    return {"<< /Type /Font /Subtype /TrueType /BaseFont /BBBBBB+Simple /FirstChar " + std::to_string(first_char) +
                " /Widths [" + widths + "] /FontDescriptor 6 0 R " + extra + " >>",
            descriptor("/FontFile2 7 0 R", flags), pdf_fixture::stream(bytes_text(program))};
}

// n widths of 0.
std::string zeros(int n) {
    // A zero width leaves the glyph's own advance alone, so runs of zeros serve to skip codes:
    // after a width for code 32, zeros(32) covers 33 to 64 and the next value belongs to 65, the
    // letter A.
    std::string s;
    for (int i = 0; i < n; ++i) s += "0 ";
    return s;
}

// Each glyph starts with an advance of 500, so any other number in the expectations below was put
// there by the repair. An added space becomes glyph 5, the first free number.
const Bytes kLetters = truetype(5, {{0x41, 1}, {0x42, 2}, {0x43, 3}, {0xFF, 4}});

// The embedded program of F1: its advances of glyphs 0 … 5 (6 when a space was added) and the
// glyph of U+0020.
struct Embedded {
    std::vector<std::int32_t> advances;
    std::optional<std::uint16_t> space;
};
// Follows the path a consumer takes: font name to slot, slot to the page's embedded program, and
// then the advances measured from the program's bytes. Nothing is returned when the font was not
// embedded.
std::optional<Embedded> embedded_f1(const Loaded& l) {
    const auto slot = l.tables.font_slots.find("F1");
    if (slot == l.tables.font_slots.end()) return std::nullopt;
    const auto& blob = l.page.embedded_fonts.at(slot->second);
    const auto program = char_map::read_program(*blob);
    // A non-fatal check followed by a return, because GoogleTest's fatal assertions can be used
    // only in functions that return void.
    EXPECT_TRUE(program);
    if (!program) return std::nullopt;
    Embedded e;
    // Every glyph number from 0 up is asked for, so the length of the result also shows whether a
    // glyph was added.
    std::vector<std::uint32_t> glyphs(program->glyphs);
    for (std::uint32_t g = 0; g < glyphs.size(); ++g) glyphs[g] = g;
    e.advances = text::advance_units(text::FontData::from_bytes(blob, 0), glyphs);
    e.space = program->map.glyph(' ');
    return e;
}

// The PDF's widths overrule the advances stored in the program. A program without a space gets
// one, as wide as code 32 says or, failing that, half the mean of the widths that reached a glyph.
// With no usable width the program is left as it is.
TEST(PageFonts, AdvancesAndSpaceRepairedFromTheWidths) {
    struct Case {
        const char* name;
        std::vector<std::string> objects;
        std::vector<std::int32_t> advances;
        std::optional<std::uint16_t> space;
    };
    // In the second case 65 and 66 give 500 and 600, a mean of 550, so the space is 275. In the
    // third, codes 253 to 257 are 1, 2, 300, 900 and 901; of those below 256 only 255 has a glyph,
    // so the mean is 300 and the space 150. Counting the 1 and 2 would have pulled it far lower.
    // In the fourth, the differences send code 65 to C, so glyph 3 becomes 700 and A stays at 500.
    const Case cases[] = {
        {"code 32 gives the space", simple_font(32, "250 " + zeros(32) + "610", kLetters),
         {500, 610, 500, 500, 500, 250}, 5},
        {"code 32 zero: half the mean", simple_font(32, "0 " + zeros(32) + "500 600", kLetters),
         {500, 500, 600, 500, 500, 275}, 5},
        {"codes from 256 are ignored", simple_font(253, "1 2 300 900 901", kLetters, "", 4), {500, 500, 500, 500, 300, 150}, 5},
        {"through the encoding's differences",
         simple_font(65, "700", kLetters, "/Encoding << /Differences [65 /C] >>"), {500, 500, 500, 700, 500, 350}, 5},
        {"nothing to repair", simple_font(0, "0", kLetters), {500, 500, 500, 500, 500}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loaded page is a temporary that is gone after this statement. That is fine because
        // the result holds its own copies of the numbers.
        const auto e = embedded_f1(load_fonts(c.objects));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->advances, c.advances);
        EXPECT_EQ(e->space, c.space);
    }
}

// A bare CFF program is wrapped in OpenType, an OpenType one is taken over unchanged, and a
// program from which no character can be reached is left out, in which case the font simply has no
// slot.
TEST(PageFonts, ProgramsWrappedUsedOrLeftOut) {
    const Bytes cff = cfffix::build_cff({{"A", "B"}, {0x41, 0x42}, "0.001"});
    const Bytes otf = *cff_wrap::cff_to_otf(cff, {});
    // The stream is labelled Type1C whatever it holds, including the OpenType program further
    // down.
    auto font3 = [](const Bytes& program, const std::string& widths = "") {
        return std::vector<std::string>{"<< /Type /Font /Subtype /Type1 /BaseFont /CCCCCC+Bare /FontDescriptor 6 0 R " +
                                            widths + " >>",
                                        descriptor("/FontFile3 7 0 R", 32),
                                        pdf_fixture::stream(bytes_text(program), "/Subtype /Type1C")};
    };
    // Wrapped: OpenType around the very program.
    {
        const Loaded l = load_fonts(font3(cff, "/FirstChar 65 /Widths [640]"));
        ASSERT_TRUE(l.tables.font_slots.contains("F1"));
        const auto& blob = *l.page.embedded_fonts.at(l.tables.font_slots.at("F1"));
        // "OTTO" opens an OpenType file whose outlines are CFF. The next check shows that the CFF
        // table inside is byte for byte the program that went in, so the new widths live outside
        // it.
        EXPECT_EQ(sfnt::tag_at(blob, 0), sfnt::tag("OTTO"));
        EXPECT_EQ(cfffix::cff_table_of(blob), cff);
        // Glyph 0 and B have no width given and stay at 500, A takes 640, and the added space is
        // half of that, 320.
        EXPECT_EQ(embedded_f1(l)->advances, (std::vector<std::int32_t>{500, 640, 500, 320}));
    }
    // The dictionary's encoding reaches A at code 65 and nothing at 66, where the program's own
    // encoding has its space: the space takes no letter's width but half the mean of those given.
    {
        // Glyph 1 is A and glyph 2 the space, which the program itself puts at code 66. WinAnsi
        // reads 66 as B, and this program has no B.
        const Bytes spaced = cfffix::build_cff({{"A", "space"}, {0x41, 0x42}, "0.001"});
        const Loaded l = load_fonts(font3(spaced, "/Encoding /WinAnsiEncoding /FirstChar 65 /Widths [640 900]"));
        ASSERT_TRUE(l.tables.font_slots.contains("F1"));
        const auto e = embedded_f1(l);
        ASSERT_TRUE(e && e->space);
        // The number tells the possible readings apart: 900 would mean the program's own encoding
        // was followed, and 385, half of 770, that the unreachable 900 was counted in the mean.
        EXPECT_EQ(e->advances[*e->space], 320);
        EXPECT_EQ(e->advances[1], 640);
    }
    // Already OpenType: used as it is.
    {
        // No widths are given, so there is nothing to repair and the bytes must come through
        // identical. No space is added either.
        const Loaded l = load_fonts(font3(otf));
        ASSERT_EQ(l.page.embedded_fonts.size(), 1u);
        EXPECT_EQ(*l.page.embedded_fonts[0], otf);
    }
    // Not embedded: no character, a collection, Type 1 data, a stream not by reference.
    const Bytes empty_map = truetype(3, {});
    const Bytes ttc = fontfix::build_collection({fontfix::font_tables(fontfix::FontRecipe{})});
    // Each entry fails at a different step: no character in the map, a container of several fonts,
    // a signature that is not an OpenType one, glyph names without a meaning, and no descriptor
    // that could lead to a program.
    const std::pair<const char*, std::vector<std::string>> left_out[] = {
        {"an empty character map", simple_font(65, "500", empty_map)},
        {"a collection", simple_font(65, "500", ttc)},
        {"typ1 data", simple_font(65, "500", Bytes{'t', 'y', 'p', '1', 0, 0, 0, 0})},
        {"no glyph name stands for a character", font3(cfffix::build_cff({{"glyph1", "xyz"}, {}, "0.001"}))},
        {"no descriptor", {"<< /Type /Font /Subtype /TrueType /BaseFont /X >>"}},
    };
    for (const auto& [name, objects] : left_out) {
        const Loaded l = load_fonts(objects);
        // Both sides are checked, so a rejected program leaves neither a slot pointing at nothing
        // nor a buffer that no font uses.
        EXPECT_FALSE(l.tables.font_slots.contains("F1")) << name;
        EXPECT_TRUE(l.page.embedded_fonts.empty()) << name;
    }
}

// Sharing goes by content, not by object number: the two fonts name different descriptors and
// different streams that happen to hold the same bytes.
TEST(PageFonts, EqualProgramsShareOneEntry) {
    const std::string program = bytes_text(kLetters);
    auto font = [](int descriptor_obj) {
        return "<< /Type /Font /Subtype /TrueType /BaseFont /DDDDDD+Same /FontDescriptor " + std::to_string(descriptor_obj) +
               " 0 R >>";
    };
    // Fonts 5 and 6 use descriptors 7 and 8, which use streams 9 and 10. Neither font gives
    // widths, so the program is kept unrepaired and its size can be compared with the source
    // below.
    const std::string pdf = one_page("", "<< /Font << /F1 5 0 R /F2 6 0 R >> >>",
                                     {font(7), font(8), descriptor("/FontFile2 9 0 R", 32),
                                      descriptor("/FontFile2 10 0 R", 32), pdf_fixture::stream(program),
                                      pdf_fixture::stream(program)});
    const pdf_reader::Doc doc = pdf_fixture::open_pdf(pdf);
    const text::FontLibrary library;
    ImportFonts loaded(library);
    document::Document first, second;
    // The same page is read into two documents with one ImportFonts, which stands for two pages of
    // a single import.
    const FontTables a = font_tables(doc, page_fonts(doc, {3, 0}), loaded, first);
    const FontTables b = font_tables(doc, page_fonts(doc, {3, 0}), loaded, second);
    ASSERT_EQ(first.embedded_fonts.size(), 1u);
    ASSERT_EQ(second.embedded_fonts.size(), 1u);
    EXPECT_EQ(a.font_slots.at("F1"), 0u);
    EXPECT_EQ(a.font_slots.at("F2"), 0u);
    EXPECT_EQ(b.font_slots, a.font_slots);
    // Pages of one import hold the very same buffer, loaded once.
    EXPECT_EQ(first.embedded_fonts[0], second.embedded_fonts[0]);
    // Two streams read for two pages come to one program, and its bytes are counted once.
    EXPECT_EQ(loaded.programs(), 1u);
    EXPECT_EQ(loaded.program_bytes(), kLetters.size());
    // A page's own list still reuses an equal program that came from elsewhere.
    document::Document other;
    // This is a separate buffer with equal contents, so comparing pointers would not find it.
    // register_font has to compare the bytes, and then returns the existing slot 0 instead of
    // appending.
    other.embedded_fonts.push_back(std::make_shared<const Bytes>(kLetters));
    EXPECT_EQ(register_font(other, first.embedded_fonts[0]), 0u);
    EXPECT_EQ(other.embedded_fonts.size(), 1u);
}

// ---- whole pages ------------------------------------------------------------------------------------

TEST(InterpretPage, SubsetTextInFormsAndSimpleFontsReadsAsWritten) {
    // These become objects 5 to 9. The program's own map would read glyphs 1 and 2 as "AB", so
    // "Hi" can come only from the ToUnicode stream.
    const std::string cid_font_objects[] = {
        type0("/ToUnicode 8 0 R"), kCidFont, descriptor("/FontFile2 9 0 R"),
        pdf_fixture::stream(cmap_text({{"0001", "0048"}, {"0002", "0069"}})),
        pdf_fixture::stream(bytes_text(truetype(4, {{0x41, 1}, {0x42, 2}})))};
    struct Case {
        const char* name;
        std::string content;
        std::string resources;
        std::vector<std::string> objects;
        std::string text;
    };
    // The form brings its own resources, and the page that draws it lists no fonts. The name F1
    // therefore has to be looked up in the form's resources, not the page's.
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>";
    // In the kerned case a glyph moves 1000 and the number takes part of it back: 1000 − 500
    // leaves 500 for the first, 1000 − 720 leaves 280 for the space. In the case without text, 3c
    // would show as "<" if the codes were read as bytes. In the last, A is remapped to U+00C5 and
    // B, missing from the ToUnicode, falls back to the encoding; its literal is split because
    // "\x85B" would be read as one longer escape.
    const Case cases[] = {
        {"Identity-H on the page", "BT /F1 12 Tf 72 700 Td <00010002> Tj ET", "<< /Font << /F1 5 0 R >> >>",
         {cid_font_objects[0], cid_font_objects[1], cid_font_objects[2], cid_font_objects[3], cid_font_objects[4]}, "Hi"},
        {"Identity-H inside a form", "/Fm Do", "<< /XObject << /Fm 10 0 R >> >>",
         {cid_font_objects[0], cid_font_objects[1], cid_font_objects[2], cid_font_objects[3], cid_font_objects[4],
          pdf_fixture::stream("BT /F1 12 Tf 72 700 Td <00010002> Tj ET", form)},
         "Hi"},
        {"a subset with its own code order", "BT /F1 12 Tf 72 700 Td <010203> Tj ET", "<< /Font << /F1 5 0 R >> >>",
         {"<< /Type /Font /Subtype /TrueType /BaseFont /EEEEEE+Sub /FirstChar 1 /Widths [500 500 500] "
          "/FontDescriptor 6 0 R /ToUnicode 7 0 R >>",
          descriptor("", 4), pdf_fixture::stream(cmap_text({{"01", "0048"}, {"02", "0069"}, {"03", "0021"}}))},
         "Hi!"},
        // No widths: every glyph takes an em, and the numbers pull each one back to its own
        // advance, the space's too.
        {"a font without widths kerned back to its advances keeps its spaces",
         "BT /F1 9 Tf 72 700 Td [<0001>500<0002>600<0003>720<0001>500<0002>] TJ ET", "<< /Font << /F1 5 0 R >> >>",
         {type0("/ToUnicode 8 0 R"),
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+Test /FontDescriptor 7 0 R >>",
          cid_font_objects[2],
          pdf_fixture::stream(cmap_text({{"0001", "0048"}, {"0002", "0069"}, {"0003", "0020"}})),
          cid_font_objects[4]},
         "Hi Hi"},
        {"CIDs without any text read as nothing, not as bytes", "BT /F1 12 Tf 72 700 Td <0136003c> Tj ET",
         "<< /Font << /F1 5 0 R >> >>",
         {type0(""),
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /AAAAAA+Test "
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>"},
         ""},
        {"ToUnicode first, then the encoding", "BT /F1 12 Tf 72 700 Td (AB) Tj ET", "<< /Font << /F1 5 0 R >> >>",
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>",
          pdf_fixture::stream(cmap_text({{"41", "00C5"}}))},
         "\xC3\x85"
         "B"},
    };
    const text::FontLibrary library;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pdf_reader::Doc doc = pdf_fixture::open_pdf(one_page(c.content, c.resources, c.objects));
        document::Document page;
        interpret_page(doc, 3, 0, {0, 0, 612, 792}, 0, library, page, {});
        EXPECT_EQ(page_text(page), c.text);
    }
}

// Figures of a wide table as one producer writes them: text of size 1 scaled up by the text
// matrix, a subset font whose missing-glyph box is three times as wide as its space, and whole
// rows written as one string spread over the columns by a character spacing of several ems.
// The words read as the page shows them apart; letter-spaced text stays one word.
TEST(InterpretPage, TableFiguresSpacedApartReadAsSeparateWords) {
    fontfix::FontRecipe recipe;
    // Each glyph is given with its advance in thousandths of an em. The box of glyph 0 is 750
    // against a space of 278, so taking the box for the space would set the threshold between
    // words far too high.
    recipe.glyphs = {{0, 750, false}, {U' ', 278, true}, {U',', 278, false}};
    for (char32_t c = U'0'; c <= U'9'; ++c) recipe.glyphs.push_back({c, 556, false});
    for (char32_t c = U'A'; c <= U'C'; ++c) recipe.glyphs.push_back({c, 667, false});
    // Codes 32 … 67: the space 278, the comma 278, the digits 556 and A to C 667.
    std::string widths = "278 " + zeros(11) + "278 " + zeros(3);
    for (int i = 0; i < 10; ++i) widths += "556 ";
    widths += zeros(7) + "667 667 667";
    const std::vector<std::string> font = simple_font(32, widths, fontfix::build_font(recipe), "/Encoding /WinAnsiEncoding");
    struct Case {
        const char* name;
        std::string shown;
        std::vector<std::string> words;
    };
    // Character spacing counts in unscaled units, so 2 Tc at size 1 is two ems, or 20 points after
    // the matrix. In the third case "0" advances 0.556 + 2 ems, while after the "2" the number
    // 2000 takes the two ems back. In the last case 0.3 em is 3 points, more than the space of
    // 2.78, yet the word holds: the gap alone does not decide when it comes from letter spacing.
    const Case cases[] = {
        // 2.91 points apart at 10: more than the font's space of 2.78, less than its box of 7.5.
        {"a kern of a space parts two figures", "[(98) -291 (452)] TJ", {"98", "452"}},
        {"a small kern keeps a figure whole", "[(7,) -27 (284)] TJ", {"7,284"}},
        // 2 ems of spacing after each glyph; the numbers pull all but the first back to their
        // advances: "0" alone in its column, "2,101" in the next.
        {"glyphs spaced two ems apart stand alone", "2 Tc [(02) 2000 (,) 2000 (1) 2000 (0) 2000 (1)] TJ",
         {"0", "2,101"}},
        {"single strings spaced so", "2.5 Tc (00) Tj", {"0", "0"}},
        {"letter spacing under an em keeps the word", "0.3 Tc (ABC) Tj", {"ABC"}},
    };
    const text::FontLibrary library;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The font size is 1 and the text matrix scales by 10, so an effective size of 10 can be
        // found only by combining the two.
        const std::string content = "BT /F1 1 Tf 10 0 0 10 72 700 Tm " + c.shown + " ET";
        const pdf_reader::Doc doc = pdf_fixture::open_pdf(one_page(content, "<< /Font << /F1 5 0 R >> >>", font));
        document::Document page;
        interpret_page(doc, 3, 0, {0, 0, 612, 792}, 0, library, page, {});
        std::vector<std::string> words;
        std::string word;
        // The text is cut at spaces, tabs and the bar that page_text puts between separate frames.
        // The test thus asks only that the words are apart, not how the layout keeps them so. The
        // space added at the end flushes the last word.
        for (const char ch : page_text(page) + " ") {
            if (ch == ' ' || ch == '|' || ch == '\t') {
                if (!word.empty()) words.push_back(std::move(word));
                // A string that was moved from has an unspecified value, so it is cleared before
                // the next word is collected.
                word.clear();
            } else {
                word += ch;
            }
        }
        EXPECT_EQ(words, c.words) << page_text(page);
    }
}

// A font whose CMap writes downwards sets its glyphs one under the other: a column reads top to
// bottom as one line, standing where the page shows it, one glyph wide, as long as its advances.
TEST(InterpretPage, ColumnsWrittenDownwardsReadDownwards) {
    // Both ranges are needed because the map is looked up by code: the Identity and embedded CMaps
    // below are shown with codes 1 to 3, the UCS-2 one with the characters' own values, 41 to 43
    // in hex.
    const std::string tounicode = pdf_fixture::stream(cmap_text(
        {{"0001", "0041"}, {"0002", "0042"}, {"0003", "0043"}, {"0041", "0041"}, {"0042", "0042"}, {"0043", "0043"}}));
    // Builds objects 5 to 8. The descriptor names no program, so direction and advances have to
    // come from the CMap and the dictionaries alone.
    auto font = [&](const std::string& encoding, const std::string& descendant_extra) {
        return std::vector<std::string>{
            "<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding " + encoding +
                " /DescendantFonts [6 0 R] /ToUnicode 8 0 R >>",
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /FontDescriptor 7 0 R " + descendant_extra + " >>",
            descriptor(""), tounicode};
    };
    struct Case {
        const char* name;
        std::vector<std::string> objects;
        std::string shown;
        std::string text;
        double length;  // down the column, from the first glyph's top at 92
    };
    // At size 20 three glyphs of one em each make 60. With a /DW2 advance of −500 a step is 10,
    // giving 30. In vertical text a negative number pushes back up: −1000 + 500 leaves a step of
    // 10, so the column is 10 + 10 + 20 = 40. The embedded CMap is object 9, and its writing mode
    // stands in the stream's dictionary, not in the CMap program.
    const Case cases[] = {
        {"Identity-V, a glyph an em", font("/Identity-V", ""), "<000100020003> Tj", "ABC", 60},
        {"a predefined vertical CMap", font("/UniJIS-UCS2-V", ""), "<004100420043> Tj", "ABC", 60},
        {"an embedded CMap of writing mode 1",
         {font("9 0 R", "")[0], font("", "")[1], descriptor(""), tounicode,
          pdf_fixture::stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange\n"
                              "<0000> <FFFF>\nendcodespacerange\n1 begincidrange\n<0000> <FFFF> 0\nendcidrange\n"
                              "endcmap end end\n",
                              "/Type /CMap /CMapName /Test-V /WMode 1")},
         "<000100020003> Tj", "ABC", 60},
        {"DW2 sets the advance down", font("/Identity-V", "/DW2 [880 -500]"), "<000100020003> Tj", "ABC", 30},
        {"negative numbers close the column up", font("/Identity-V", ""), "[<0001> -500 <0002> -500 <0003>] TJ", "ABC",
         40},
        {"strings go on down the column", font("/Identity-V", ""), "<0001> Tj <0002> Tj <0003> Tj", "ABC", 60},
    };
    const text::FontLibrary library;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text starts at (300, 700), which is 792 − 700 = 92 below the top of the page. In
        // vertical writing that point is the top centre of the first glyph.
        const std::string content = "BT /F1 20 Tf 1 0 0 1 300 700 Tm " + c.shown + " ET";
        const pdf_reader::Doc doc = pdf_fixture::open_pdf(one_page(content, "<< /Font << /F1 5 0 R >> >>", c.objects));
        document::Document page;
        interpret_page(doc, 3, 0, {0, 0, 612, 792}, 0, library, page, {});
        EXPECT_EQ(page_text(page), c.text);
        // One frame is expected even where three separate strings were shown, so the column was
        // joined and not left as three single letters.
        ASSERT_EQ(page.objects.size(), 1u);
        const geom::Rect b = page.objects[0].bbox();
        // The frame reaches past its last glyph by no more than its padding.
        EXPECT_NEAR(b.y0, 92, 4);
        EXPECT_GE(b.y1, 92 + c.length - 4);
        EXPECT_LE(b.y1, 92 + c.length + 12);
        // The column is centred on its starting x rather than beginning there, and it stays under
        // 30 wide, where three glyphs side by side would take 60.
        EXPECT_NEAR((b.x0 + b.x1) / 2, 300, 4);
        EXPECT_LT(b.x1 - b.x0, 30);
    }
}

// The annotations a reader shows are drawn over the page, each appearance fitted to its
// rectangle; hidden ones, those not for the screen and pop-up notes are not.
TEST(InterpretPage, AnnotationsDrawTheirAppearances) {
    const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    // Each appearance is a form of 50 × 20 with its text at (2, 3) in size 10. Its font is object
    // 6, separate from the page's object 5, and reached through the form's own resources.
    auto appearance = [](const std::string& word, const std::string& extra = "") {
        return pdf_fixture::stream("BT /F1 10 Tf 2 3 Td (" + word + ") Tj ET",
                                   "/Type /XObject /Subtype /Form /BBox [0 0 50 20] /Resources << /Font << /F1 6 0 R >> >> " +
                                       extra);
    };
    struct Case {
        const char* name;
        std::string annotation;  // object 7; its appearances are 8 and 9
        std::string text;
        // A size of 0 marks a case in which the annotation must not be drawn.
        double baseline = 0, size = 0;  // of the annotation's text, when shown
    };
    // The first rectangle has the size of the form's box, so the scale is 1 and the baseline lies
    // at 600 + 3 = 603. The second is 100 × 40, twice as large: the baseline moves to 560 + 2 × 3
    // = 566 and the text grows to 20. /AS /Off picks object 9 from the two states. Flag 2 is
    // hidden, and 36 is print (4) with no view (32). The pop-up stays away even though it is
    // marked open.
    const Case cases[] = {
        {"a stamp over its rectangle", "<< /Type /Annot /Subtype /Stamp /Rect [300 600 350 620] /AP << /N 8 0 R >> >>",
         "Body|Stamped", 792 - 603, 10},
        {"a box twice the appearance's size", "<< /Subtype /FreeText /Rect [300 560 400 600] /AP << /N 8 0 R >> >>",
         "Body|Stamped", 792 - 566, 20},
        {"the state the annotation is in",
         "<< /Subtype /Widget /Rect [300 600 350 620] /AS /Off /AP << /N << /On 8 0 R /Off 9 0 R >> >> >>", "Body|Other",
         792 - 603, 10},
        {"hidden", "<< /Subtype /Stamp /F 2 /Rect [300 600 350 620] /AP << /N 8 0 R >> >>", "Body"},
        {"not for the screen", "<< /Subtype /Stamp /F 36 /Rect [300 600 350 620] /AP << /N 8 0 R >> >>", "Body"},
        {"a pop-up note", "<< /Subtype /Popup /Open true /Rect [300 600 350 620] /AP << /N 8 0 R >> >>", "Body"},
        {"no appearance", "<< /Subtype /Text /Rect [300 600 350 620] /Contents (Note) >>", "Body"},
    };
    const text::FontLibrary library;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = one_page("BT /F1 12 Tf 72 700 Td (Body) Tj ET", "<< /Font << /F1 5 0 R >> >>",
                                         {helvetica, helvetica, c.annotation, appearance("Stamped"), appearance("Other")},
                                         "/Annots [7 0 R]");
        const pdf_reader::Doc doc = pdf_fixture::open_pdf(pdf);
        document::Document page;
        interpret_page(doc, 3, 0, {0, 0, 612, 792}, 0, library, page, {});
        EXPECT_EQ(page_text(page), c.text);
        // For annotations not drawn, the page text compared above has already settled the matter.
        if (c.size == 0) continue;
        // Drawn after the page's own text, as a figure of its own.
        ASSERT_EQ(page.objects.size(), 2u);
        // The appearance arrives as a group with a single text frame in it, so it stays separate
        // from the page's own paragraphs.
        const auto* g = page.objects[1].get_if<document::Group>();
        ASSERT_TRUE(g);
        ASSERT_EQ(g->children.size(), 1u);
        const auto* frame = g->children[0].get_if<document::ParagraphText>();
        ASSERT_TRUE(frame);
        ASSERT_FALSE(frame->content.paragraphs.empty());
        ASSERT_FALSE(frame->content.paragraphs[0].runs.empty());
        // The run carries the size as shown, with the fitting to the rectangle already multiplied
        // in.
        EXPECT_NEAR(frame->content.paragraphs[0].runs[0].size, c.size, 0.01);
        const geom::Rect b = g->children[0].bbox();
        // The text starts 2 units into the form, a fifth of its size of 10. Scaled along with it,
        // that gives 302 at size 10 and 304 at size 20. The two checks after this one ask that the
        // baseline falls inside the frame.
        EXPECT_NEAR(b.x0, 300 + c.size / 5, 2);
        EXPECT_LT(b.y0, c.baseline);
        EXPECT_GT(b.y1, c.baseline);
    }
}

// A standard font neither embedded nor given widths is measured in the installed face that
// stands in for it with the same widths: words placed one standard space apart keep that space.
TEST(InterpretPage, StandardFontsWithoutWidthsKeepTheirWordSpaces) {
    static const text::FontLibrary library = text::FontLibrary::scan();
    if (!library.find("Liberation Serif") || !library.find("Liberation Mono"))
        GTEST_SKIP() << "the Liberation faces are not installed";
    struct Case {
        const char* font;
        // Advances, in thousandths of the size, of "The " and "quick " in the standard font.
        double the, quick;
    };
    // Each value is a sum of glyph widths: "The" in Times is 611 + 500 + 444 = 1555, followed by a
    // space of 250. In Courier each character is 600, so "The " is 4 × 600 and "quick " 6 × 600.
    for (const Case c : {Case{"Times-Roman", 1555 + 250, 2222 + 250}, Case{"Helvetica", 1723 + 278, 2334 + 278},
                         Case{"Courier", 2400, 3600}, Case{"Times-Bold", 667 + 556 + 444 + 250, 556 * 2 + 278 + 444 + 556 + 250}}) {
        SCOPED_TRACE(c.font);
        // Td moves from the start of the previous word, not from its end, so each offset is the
        // word plus its space. The factor 0.012 turns thousandths into points at size 12: for
        // Times 1805 becomes 21.66, leaving a gap of 3. If the word were measured too wide, that
        // gap would shrink and the words could run together.
        const std::string content = fmt::format("BT /F1 12 Tf 72 700 Td (The) Tj {} 0 Td (quick) Tj {} 0 Td (fox) Tj ET",
                                                c.the * 0.012, c.quick * 0.012);
        const std::string pdf = one_page(content, "<< /Font << /F1 5 0 R >> >>",
                                         {fmt::format("<< /Type /Font /Subtype /Type1 /BaseFont /{} >>", c.font)});
        const pdf_reader::Doc doc = pdf_fixture::open_pdf(pdf);
        document::Document page;
        interpret_page(doc, 3, 0, {0, 0, 612, 792}, 0, library, page, {});
        EXPECT_EQ(page_text(page), "The quick fox");
    }
}

// Fonts are collected from the page's resources and do not depend on its content, so a content
// stream that cannot be decoded leaves a page without objects but with its fonts.
TEST(InterpretPage, UndecodableContentKeepsTheFonts) {
    const std::vector<std::string> objects = simple_font(65, "500", kLetters);
    // The file is put together object by object because the content stream itself has to be the
    // broken one: it declares Flate data and holds plain text. The font and its parts keep the
    // numbers 5 to 7 that simple_font expects.
    std::string pdf = pdf_fixture::build_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
         pdf_fixture::stream("not deflate data", "/Filter /FlateDecode"), objects[0], objects[1], objects[2]});
    const pdf_reader::Doc doc = pdf_fixture::open_pdf(pdf);
    const text::FontLibrary library;
    document::Document page;
    interpret_page(doc, 3, 0, {0, 0, 612, 792}, 0, library, page, {});
    EXPECT_TRUE(page.objects.empty());
    EXPECT_EQ(page.embedded_fonts.size(), 1u);
    // A page object that does not exist gives nothing at all.
    document::Document none;
    interpret_page(doc, 40, 0, {0, 0, 612, 792}, 0, library, none, {});
    EXPECT_TRUE(none.objects.empty());
}

// Eight pages on eight threads, each with its own reader over the same bytes, sharing the
// library, the import's fonts and the face finder, give what one thread gives.
TEST(InterpretPage, PagesInParallelEqualASequentialRun) {
    // Object numbers follow from the order of the pushes: catalog 1, page tree 2, then page i at 3
    // + 2i and its content at 4 + 2i, up to 18. Inserting an object anywhere shifts the references
    // behind it.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < 8; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    // The fonts are listed once, on the page tree node, so each page has to inherit them.
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 8 /Resources << /Font << /F1 19 0 R /F2 24 0 R >> >> >>");
    for (int i = 0; i < 8; ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(4 + 2 * i) +
                          " 0 R >>");
        std::string content = "BT /F1 11 Tf 72 700 Td <00010002> Tj ET BT /F2 10 Tf 72 600 Td (ABC) Tj ET ";
        // The text is the same on all pages, but the square sits at x = 10 × i. A result stored
        // under the wrong page number would show up in the boxes.
        content += std::to_string(10 * i) + " 100 50 50 re f";
        objects.push_back(pdf_fixture::stream(content));
    }
    // Object 19: the Type0 font (20 … 23), object 24: the simple one (25, 26).
    objects.push_back(type0("/ToUnicode 22 0 R", 20));
    objects.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+Test /FontDescriptor 21 0 R /W [1 [600 700]] >>");
    objects.push_back(descriptor("/FontFile2 23 0 R"));
    objects.push_back(pdf_fixture::stream(cmap_text({{"0001", "0048"}, {"0002", "0069"}})));
    objects.push_back(pdf_fixture::stream(bytes_text(truetype(4, {{0x41, 1}, {0x42, 2}}))));
    objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /BBBBBB+Simple /FirstChar 65 /Widths [610 620 630] "
                      "/FontDescriptor 25 0 R >>");
    objects.push_back(descriptor("/FontFile2 26 0 R", 32));
    objects.push_back(pdf_fixture::stream(bytes_text(kLetters)));
    const std::string pdf = pdf_fixture::build_pdf(objects);

    const text::FontLibrary library;
    // The two trailing arguments, left out in the other tests, make the pages share one font store
    // and one face finder instead of working alone.
    auto run = [&](const pdf_reader::Doc& doc, int i, ImportFonts& fonts, FaceFinder& faces) {
        document::Document page;
        interpret_page(doc, static_cast<std::uint32_t>(3 + 2 * i), 0, {0, 0, 612, 792}, 0, library, page, {}, &fonts,
                       &faces);
        return page;
    };
    // Font programs are copied out and compared by content, because the two runs use separate
    // stores and their buffers can never be the same objects.
    struct Summary {
        std::string text;
        std::vector<geom::Rect> boxes;
        std::vector<Bytes> fonts;
        bool operator==(const Summary&) const = default;
    };
    auto summary = [](const document::Document& page) {
        Summary s{page_text(page), {}, {}};
        for (const auto& o : page.objects) s.boxes.push_back(o.bbox());
        for (const auto& f : page.embedded_fonts) s.fonts.push_back(*f);
        return s;
    };

    std::vector<Summary> sequential;
    {
        // This block ends the life of the first store and finder, so the threads below begin with
        // nothing loaded and really compete to make each font.
        const pdf_reader::Doc doc = pdf_fixture::open_pdf(pdf);
        ImportFonts fonts(library);
        FaceFinder faces(library);
        for (int i = 0; i < 8; ++i) sequential.push_back(summary(run(doc, i, fonts, faces)));
        // Eight pages with two fonts each ask sixteen times, yet each program is repaired once.
        // Both need it, as the widths given differ from the programs' own and neither has a space.
        EXPECT_EQ(fonts.repairs(), 2u);
    }
    // Guards the comparison further down: two runs that both produced nothing would otherwise
    // count as equal.
    ASSERT_EQ(sequential[0].text, "Hi|ABC");
    ASSERT_EQ(sequential[0].fonts.size(), 2u);

    const pdf_reader::Doc first = pdf_fixture::open_pdf(pdf);
    ImportFonts fonts(library);
    FaceFinder faces(library);
    // Sized in advance, so that each thread writes its own element and the vector never
    // reallocates while they run. No lock is needed for the results.
    std::vector<document::Document> pages(8);
    // Each worker takes its page number by value, since the loop variable changes while the
    // threads run, and everything else by reference. What they refer to must therefore outlive the
    // joins.
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&, i] {
            // Each thread reads through a reader of its own. If reopening fails the page stays
            // empty, and the comparison after the joins reports it.
            const auto doc = first.reopen();
            if (doc) pages[i] = run(*doc, i, fonts, faces);
        });
    // Joining comes before any look at the pages or the counters, since it makes the threads'
    // writes visible here. Destroying a thread that was not joined would end the program.
    for (auto& w : workers) w.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(summary(pages[i]), sequential[i]) << "page " << i;
    // Each program was repaired once and is held once, whichever thread made it.
    EXPECT_EQ(fonts.repairs(), 2u);
    EXPECT_EQ(fonts.programs(), 2u);
    // This compares pointers, not bytes: slot 0 of each page has to be the very buffer that page 0
    // holds. It also requires that the pages give their fonts the same order.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(pages[i].embedded_fonts[0], pages[0].embedded_fonts[0]);
}

}  // namespace
