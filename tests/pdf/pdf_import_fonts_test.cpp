/*
 * Feeds small hand-written CMap texts and font dictionaries to the importer and compares the
 * code-to-text maps, widths and encodings it returns with values worked out by hand. CMap texts go
 * straight to the parser as bytes, while fonts are placed as object 2 of a tiny PDF built in
 * memory, so references to further objects resolve as they would in a real file. Most tests are
 * tables: a loop runs one check over the rows, and the row's name is printed when it fails. Two
 * further tests repeat huge ranges to show that the work stays bounded and that what was written
 * first is kept.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "pdf_fixture.h"

namespace {

using namespace pdf_fixture;
using namespace pdf_import;

// The span only views the bytes of text and copies nothing, so the string has to live until
// parsing returns. A temporary passed as the argument does, since it lasts to the end of the full
// expression.
ToUnicodeMap cmap(const std::string& text) {
    return parse_tounicode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Covers how codes and destinations are read, which malformed entries are dropped, and where a
// damaged section ends. An empty want means that nothing may be mapped, which is different from
// the parser failing: it returns a map in either case.
TEST(PdfImportToUnicode, SectionsMapCodesToText) {
    struct Case {
        const char* name;
        std::string text;
        std::map<std::uint16_t, std::string> want;
    };
    // Source codes are hex: <1> is padded to 10 and gives code 0x10, and <00410042> keeps 0042, so
    // code 0x42. Destinations are UTF-16BE: D83D DE00 joins into U+1F600. A range counts its
    // destination up with the code, so 0010 to 0012 from 0041 gives A, B, C. Starting from D7FF,
    // code 1 gets U+D7FF, while codes 2 and 3 would land on D800 and D801, which are surrogates
    // and get no entry.
    const std::vector<Case> cases = {
        {"bfchar, count ignored", "1 beginbfchar <0003> <0020> endbfchar", {{3, " "}}},
        {"bfchar, wrong count", "7 beginbfchar\n<0003> <0020>\nendbfchar", {{3, " "}}},
        {"odd digits get a trailing 0", "beginbfchar <1> <0041> endbfchar", {{0x10, "A"}}},
        {"long source keeps its last two bytes", "beginbfchar <00410042> <0041> endbfchar", {{0x42, "A"}}},
        {"one-byte source", "beginbfchar <41> <0061> endbfchar", {{0x41, "a"}}},
        {"empty source is code 0", "beginbfchar <> <0061> endbfchar", {{0, "a"}}},
        {"range", "beginbfrange <0010> <0012> <0041> endbfrange", {{0x10, "A"}, {0x11, "B"}, {0x12, "C"}}},
        {"range advances only the last character", "beginbfrange <0020> <0021> <00660066> endbfrange",
         {{0x20, "ff"}, {0x21, "fg"}}},
        {"range array is not cut to the range", "beginbfrange <0005> <0005> [<0041> <0042>] endbfrange",
         {{5, "A"}, {6, "B"}}},
        {"range array entry without text still takes its code",
         "beginbfrange <0005> <0007> [<0041> <D800> <0043>] endbfrange", {{5, "A"}, {7, "C"}}},
        {"reversed range maps nothing", "beginbfrange <0012> <0010> <0041> endbfrange", {}},
        {"range through the surrogates skips them", "beginbfrange <0001> <0003> <D7FF> endbfrange",
         {{1, "\uD7FF"}}},
        {"lone surrogate", "beginbfchar <0001> <D800> endbfchar", {}},
        {"surrogate pair", "beginbfchar <0001> <D83DDE00> endbfchar", {{1, "\U0001F600"}}},
        {"empty destination", "beginbfchar <0001> <> endbfchar", {}},
        {"odd trailing byte ignored", "beginbfchar <0001> <004142> endbfchar", {{1, "A"}}},
        {"later entries win", "beginbfchar <0001> <0041> <0001> <0042> endbfchar", {{1, "B"}}},
        {"other sections add nothing",
         "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /X def "
         "/Foo usecmap 1 begincodespacerange <0000> <FFFF> endcodespacerange "
         "1 begincidrange <0000> <00FF> 0 endcidrange 1 begincidchar <0041> 5 endcidchar "
         "1 beginnotdefrange <0000> <001F> 1 endnotdefrange endcmap",
         {}},
        {"dictionary opener runs to the next >", "<< beginbfchar <0001> <0041> >> beginbfchar <0002> <0042> endbfchar",
         {{2, "B"}}},
        {"a section stops at the first non-pair and the walk goes on",
         "beginbfchar <0001> <0041> <0002> endbfchar beginbfrange <0003> <0003> <0043> endbfrange",
         {{1, "A"}, {3, "C"}}},
        {"a range entry with a word ends the section", "beginbfrange <0001> <0002> foo <0003> <0003> <0043>", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        const ToUnicodeMap got = cmap(c.text);
        // Copied into an ordered map so that the comparison does not depend on the type of
        // ToUnicodeMap and a failure prints its entries in code order.
        const std::map<std::uint16_t, std::string> sorted(got.begin(), got.end());
        // Compares whole maps, so a code that should not have been mapped fails the row just as a
        // missing one does.
        EXPECT_EQ(sorted, c.want) << c.name;
    }
}

// Checks the tokenizer alone, below the section logic. Names and literal strings come out as their
// bare bytes, without the slash or the parentheses, and hex strings come out already decoded.
TEST(PdfImportToUnicode, TokensFollowTheCMapScanRules) {
    using tounicode::Tok;
    const std::string text = "12 beginbfchar /X (lit1) [<0a Bz> ]";
    const auto toks = tounicode::tokenize(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // Seven items are written but six tokens expected: the number 12 yields none, which is why the
    // counts before the sections cannot matter. The assertion also guards the indexing below.
    ASSERT_EQ(toks.size(), 6u);
    EXPECT_EQ(toks[0].bytes, "beginbfchar");
    EXPECT_EQ(toks[1].bytes, "X");
    EXPECT_EQ(toks[2].bytes, "lit1");
    EXPECT_EQ(toks[3].kind, Tok::Kind::ArrayOpen);
    EXPECT_EQ(toks[4].kind, Tok::Kind::Hex);
    // The digits left after skipping the space and "z" are 0, a, B. The last one lacks a partner
    // and is read as B0, giving the bytes 0A B0.
    EXPECT_EQ(toks[4].bytes, std::string("\x0a\xb0", 2));  // "z" skipped, odd digit padded
    EXPECT_EQ(toks[5].kind, Tok::Kind::ArrayClose);
}

// A few bytes of CMap can ask for an enormous number of writes, so the parser has to stop at a cap
// and still return what it has mapped.
TEST(PdfImportToUnicode, HugeRangesStopAtTheWriteCap) {
    std::string text = "beginbfrange";
    // Each repetition covers 65,536 codes, so the 200 together ask for about 13 million writes.
    // They are identical, so the point at which the cap cuts in does not change the expected map.
    for (int i = 0; i < 200; ++i) text += " <0000> <FFFF> <0041>";
    const ToUnicodeMap got = cmap(text);
    // Code c maps to U+0041 + c, so the range runs up to U+10040 and crosses the whole surrogate
    // block. The codes 0xD7BF to 0xDFBE would land on D800 to DFFF and are the 2048 left out.
    EXPECT_EQ(got.size(), 65536u - 2048u);  // surrogate code points give no entry
    EXPECT_EQ(got.at(0), "A");
}

// A font dictionary as object 2 of a small file, with extra objects after it.
Doc font_doc(const std::string& font, const std::vector<std::string>& extra = {}) {
    // The catalog takes number 1 and the font number 2, so the first string in extra is object 3.
    // The references written in the test rows rely on this numbering.
    std::vector<std::string> objects = {"<< /Type /Catalog >>", font};
    objects.insert(objects.end(), extra.begin(), extra.end());
    return open_pdf(build_pdf(objects));
}

// No value means that the font gives no usable widths, which the tests keep apart from a table
// whose entries are all defaults.
std::optional<FontWidths> widths(const Doc& doc) { return font_widths_of(doc, doc.object({2, 0})); }

TEST(PdfImportWidths, FontsGiveTheirWidths) {
    struct Case {
        const char* name;
        std::string font;
        std::vector<std::string> extra;
        std::map<std::uint32_t, double> probe;  // code → width_of
        double default_width;
    };
    // The descendant is object 3, so in the rows using this font the first extra string is the
    // descendant dictionary itself.
    const std::string type0 = "<< /Type /Font /Subtype /Type0 /DescendantFonts [3 0 R] >>";
    // In W, "1 [500 600]" lists widths from code 1 on, and "10 12 300" gives one width to codes 10
    // to 12. A range end of 70001 is cut to 65535, below its start of 70000, so the range is
    // empty; the array form is not cut. Type 3 widths are scaled by the matrix to thousandths:
    // 2048 × 1/2048 × 1000 = 1000, and 50 × 0.01 × 1000 = 500. A first matrix entry of 0 gives no
    // scale, so 7 stays 7.
    const std::vector<Case> cases = {
        {"W groups", type0, {"<< /W [1 [500 600] 10 12 300] >>"}, {{1, 500}, {2, 600}, {3, 1000}, {9, 1000}, {10, 300}, {12, 300}, {13, 1000}}, 1000},
        {"range end cut to 65535", type0, {"<< /W [70000 70001 500] /DW 7 >>"}, {{70000, 7}, {70001, 7}}, 7},
        {"array group past 65535", type0, {"<< /W [70000 [500]] >>"}, {{70000, 500}}, 1000},
        {"non-number in an array takes its code", type0, {"<< /W [5 [100 /x 300]] >>"}, {{5, 100}, {6, 1000}, {7, 300}}, 1000},
        {"later groups win", type0, {"<< /W [10 20 1 15 [2] 12 12 3] >>"}, {{10, 1}, {12, 3}, {15, 2}, {20, 1}}, 1000},
        {"reading ends at a non-number", type0, {"<< /W [1 [5] /x 2 [6] ] >>"}, {{1, 5}, {2, 1000}}, 1000},
        {"negative codes clamp to 0", type0, {"<< /W [-5 [9]] >>"}, {{0, 9}}, 1000},
        {"W and descendants by reference", "<< /Subtype /Type0 /DescendantFonts 3 0 R >>",
         {"[4 0 R]", "<< /W 5 0 R /DW 250.5 >>", "[3 [42]]"}, {{3, 42}, {4, 250.5}}, 250.5},
        {"simple", "<< /Subtype /TrueType /FirstChar 32 /Widths [250 (x) 300] >>", {}, {{31, 0}, {32, 250}, {33, 300}, {34, 0}}, 0},
        {"simple with MissingWidth", "<< /Subtype /Type1 /FirstChar 1 /Widths [7] /FontDescriptor 3 0 R >>",
         {"<< /MissingWidth 333 >>"}, {{0, 333}, {1, 7}, {2, 333}}, 333},
        {"real FirstChar reads as 0", "<< /Subtype /Type1 /FirstChar 2.0 /Widths [7 8] >>", {}, {{0, 7}, {1, 8}}, 0},
        {"negative FirstChar reads as 0", "<< /Subtype /Type1 /FirstChar -4 /Widths [7] >>", {}, {{0, 7}}, 0},
        {"Type 3 in 2048 units", "<< /Subtype /Type3 /FontMatrix [0.00048828125 0 0 -0.00048828125 0 0] /FirstChar 1 "
         "/Widths [2048 1024] >>", {}, {{1, 1000}, {2, 500}}, 0},
        {"Type 3 in 100 units, MissingWidth too", "<< /Subtype /Type3 /FontMatrix [.01 0 0 .01 0 0] /Widths [50] "
         "/FontDescriptor 3 0 R >>", {"<< /MissingWidth 10 >>"}, {{0, 500}, {1, 100}}, 100},
        {"Type 3 with a matrix it cannot use", "<< /Subtype /Type3 /FontMatrix [0 0 0 1 0 0] /Widths [7] >>", {}, {{0, 7}}, 0},
    };
    for (const Case& c : cases) {
        const Doc doc = font_doc(c.font, c.extra);
        const auto fw = widths(doc);
        // Stops the test before fw is dereferenced, so rows after a failing one are not run.
        ASSERT_TRUE(fw) << c.name;
        EXPECT_NEAR(fw->default_width, c.default_width, 1e-3) << c.name;
        // Asks through width_of instead of reading the tables, so the probes also cover codes
        // without an entry, which must fall back to the default.
        for (const auto& [code, w] : c.probe) EXPECT_NEAR(fw->width_of(code), w, 1e-3) << c.name << " code " << code;
    }
}

TEST(PdfImportWidths, MissingWidthsGiveNothing) {
    // A simple font needs at least one number in Widths: MissingWidth alone, or an array holding
    // only a name and a string, is not enough. A composite font needs a descendant that is a
    // dictionary.
    const std::vector<std::string> fonts = {
        "<< /Subtype /Type1 /FirstChar 32 /FontDescriptor << /MissingWidth 500 >> >>",
        "<< /Subtype /Type1 /Widths [/a (b)] >>",
        "<< /Subtype /Type0 >>",
        "<< /Subtype /Type0 /DescendantFonts [] >>",
        "<< /Subtype /Type0 /DescendantFonts [5] >>",
        "(not a font)",
    };
    for (const std::string& f : fonts) EXPECT_FALSE(widths(font_doc(f))) << f;

    // An empty descendant dictionary does count. It gives a composite table without entries, in
    // which the default of 1000 answers for the codes, and the fields for simple fonts keep their
    // initial values.
    const auto fw = widths(font_doc("<< /Subtype /Type0 /DescendantFonts [<< >>] >>"));
    ASSERT_TRUE(fw);
    EXPECT_TRUE(fw->is_cid);
    EXPECT_TRUE(fw->cid_widths.empty());
    EXPECT_EQ(fw->default_width, 1000);
    EXPECT_TRUE(fw->widths.empty());
    EXPECT_EQ(fw->first_char, 0u);
}

TEST(PdfImportWidths, RangeGroupsStopAtTheWriteCap) {
    std::string w = "[";
    for (int i = 0; i < 100000; ++i) w += "0 65535 500 ";
    w += "]";
    const auto fw = widths(font_doc("<< /Subtype /Type0 /DescendantFonts [<< /W " + w + " >>] >>"));
    ASSERT_TRUE(fw);
    // Every code is present, so the cap leaves room for at least one complete range before it ends
    // the reading.
    EXPECT_EQ(fw->cid_widths.size(), 65536u);
    EXPECT_EQ(fw->width_of(65535), 500);
}

// Checks which base encoding is chosen, how Differences lie over it, and when a font gets no
// encoding at all.
TEST(PdfImportEncoding, SimpleFontsGetTheirEncodings) {
    struct Case {
        const char* name;
        std::string font;
        std::vector<std::pair<std::uint8_t, std::string>> probe;  // empty: no encoding at all
    };
    // In [65 /fi /uni0042 97 /u1F600] a number sets the code and the names after it count up: 65
    // gets the fi ligature, 66 gets B, 97 restarts the count, and 67 keeps the base's C. With 255
    // /B /C, the C would fall on 256 and is dropped. Flags 4 marks a symbolic font, which has no
    // Standard base to fall back on, so code 0x41 gives empty text there.
    const std::vector<Case> cases = {
        {"WinAnsi", "<< /Subtype /TrueType /Encoding /WinAnsiEncoding >>", {{0x80, "\u20AC"}, {0x41, "A"}}},
        {"MacRoman", "<< /Subtype /Type1 /Encoding /MacRomanEncoding >>", {{0x8E, "\u00E9"}}},
        {"no encoding, not symbolic: Standard", "<< /Subtype /Type1 >>", {{0x27, "\u2019"}}},
        {"unknown name: Standard", "<< /Subtype /Type1 /Encoding /Nonsense >>", {{0x27, "\u2019"}}},
        {"differences over a base",
         "<< /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /fi /uni0042 97 /u1F600] >> >>",
         {{0x41, "\uFB01"}, {0x42, "B"}, {0x43, "C"}, {0x61, "\U0001F600"}, {0x80, "\u20AC"}}},
        {"differences without a base: Standard", "<< /Subtype /Type1 /Encoding << /Differences [39 /A] >> >>",
         {{0x27, "A"}, {0x60, "\u2018"}}},
        {"differences by reference", "<< /Subtype /Type1 /Encoding 3 0 R >>", {{0x20, "\u20AC"}}},
        {"symbolic with differences only", "<< /Subtype /Type1 /FontDescriptor << /Flags 4 >> /Encoding << /Differences [66 /B] >> >>",
         {{0x41, ""}, {0x42, "B"}}},
        {"symbolic with a named encoding", "<< /Subtype /Type1 /FontDescriptor << /Flags 4 >> /Encoding /WinAnsiEncoding >>",
         {{0x41, "A"}}},
        {"names before any code, codes past 255", "<< /Subtype /Type1 /Encoding << /Differences [/A 255 /B /C 300 /D] >> >>",
         {{0x00, ""}, {0xFF, "B"}, {0x41, "A"}}},
        {"symbolic without encoding", "<< /Subtype /TrueType /FontDescriptor << /Flags 4 >> >>", {}},
        // The standard Symbol and ZapfDingbats fonts, not embedded, draw their own glyphs: Greek and
    // dingbats, not Latin letters.
        {"standard Symbol without encoding", "<< /Subtype /Type1 /BaseFont /Symbol >>",
         {{0x61, "\u03B1"}, {0x22, "\u2200"}, {0x57, "\u2126"}, {0x31, "1"}, {0xE5, "\u2211"}}},
        {"standard Symbol, symbolic, with differences only",
         "<< /Subtype /Type1 /BaseFont /Symbol /FontDescriptor << /Flags 4 >> /Encoding << /Differences [66 /B] >> >>",
         {{0x41, "\u0391"}, {0x42, "B"}, {0x62, "\u03B2"}}},
        {"standard ZapfDingbats without encoding", "<< /Subtype /Type1 /BaseFont /ZapfDingbats >>",
         {{0x21, "\u2701"}, {0x48, "\u2605"}, {0x61, "\u2741"}, {0xAC, "\u2460"}, {0xFE, "\u27BE"}, {0xF0, ""}}},
        {"standard Symbol with a named encoding", "<< /Subtype /Type1 /BaseFont /Symbol /Encoding /WinAnsiEncoding >>",
         {{0x61, "a"}}},
        {"an embedded Symbol program keeps its encoding",
         "<< /Subtype /Type1 /BaseFont /Symbol /FontDescriptor << /Flags 32 /FontFile 3 0 R >> >>", {{0x61, "a"}}},
        {"composite", "<< /Subtype /Type0 /Encoding /Identity-H >>", {}},
    };
    for (const Case& c : cases) {
        // Object 3 is the same for each row. One row names it as its Encoding and one as its
        // FontFile; the others do not refer to it.
        const Doc doc = font_doc(c.font, {"<< /Differences [32 /Euro] >>"});
        const auto enc = font_encoding_of(doc, doc.object({2, 0}));
        // An empty probe stands for "no encoding". The assertion makes the loop below run only
        // when enc holds a value, so the dereference there is valid.
        ASSERT_EQ(enc.has_value(), !c.probe.empty()) << c.name;
        for (const auto& [code, text] : c.probe) EXPECT_EQ(enc->text(code), text) << c.name << " code " << int(code);
    }
}

}  // namespace
