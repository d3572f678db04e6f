/*
 * Checks how font_encoding turns one-byte character codes into UTF-8 text. A code gets a glyph
 * name from a base encoding or from set_glyph, the name is turned into characters by the glyph
 * list rules, and decode joins the results for a run of bytes. Codes and names without a meaning
 * give an empty string instead of an error, and the tests rely on that throughout.
 */
#include "text/font_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using font_encoding::Base;
using font_encoding::Encoding;

// The same code can differ between bases: 0x27 is a straight quote in WinAnsi but a right quote in
// Standard. Unassigned codes such as WinAnsi 0x81 give empty text, while 0xA0 and 0xAD come out as
// a plain space and hyphen.
TEST(FontEncoding, BaseEncodingsGiveTheirCharacters) {
    struct Case {
        Base base;
        std::uint8_t code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {Base::WinAnsi, 0x80, "\u20AC"},   {Base::WinAnsi, 0x41, "A"},        {Base::WinAnsi, 0x27, "'"},
        {Base::WinAnsi, 0x92, "\u2019"},   {Base::WinAnsi, 0xA0, " "},        {Base::WinAnsi, 0xAD, "-"},
        {Base::WinAnsi, 0xB5, "\u00B5"},   {Base::WinAnsi, 0xB2, "\u00B2"},   {Base::WinAnsi, 0x81, ""},
        {Base::WinAnsi, 0x0A, ""},         {Base::MacRoman, 0x8E, "\u00E9"},  {Base::MacRoman, 0xCA, " "},
        {Base::MacRoman, 0xD5, "\u2019"},  {Base::Standard, 0x27, "\u2019"},  {Base::Standard, 0x60, "\u2018"},
        {Base::Standard, 0xAE, "\uFB01"},  {Base::Standard, 0xE1, "\u00C6"},  {Base::Standard, 0x80, ""},
        {Base::MacExpert, 0x56, "\uFB00"}, {Base::MacExpert, 0x57, "\uFB01"},     {Base::MacExpert, 0x61, "\uF761"},
        {Base::MacExpert, 0xBE, "\uF7E6"}, {Base::MacExpert, 0x2F, "\u2044"}, {Base::MacExpert, 0x40, ""},
    };
    for (const Case& c : cases) {
        const Encoding enc(c.base);
        // Both values are printed as int: a scoped enum has no stream output, and a std::uint8_t
        // would appear as a character.
        EXPECT_EQ(enc.text(c.code), c.text) << static_cast<int>(c.base) << " code " << int(c.code);
    }
}

TEST(FontEncoding, GlyphNamesFollowTheGlyphListRules) {
    struct Case {
        const char* name;
        std::string text;
    };
    // A "uni" name takes groups of four uppercase hex digits, one character each, and a "u" name
    // takes four to six digits for a single character. For ".notdef" nothing is left once the part
    // from the first period is dropped.
    const std::vector<Case> cases = {
        {"fi", "\uFB01"},
        {"uni0041", "A"},
        {"u1F600", "\U0001F600"},
        {"A", "A"},
        {"Euro", "\u20AC"},
        {"dalethatafpatah", "\u05D3\u05B2"},  // a list entry of two characters
        {"uni00410042", "AB"},
        {"uniD800", ""},       // surrogates are not characters
        {"uni004", ""},        // not whole groups of four
        {"uni0041x", ""},
        {"uni00e9", ""},       // lowercase hex is not the rule's
        {"u0041", "A"},
        {"u10FFFF", "\U0010FFFF"},
        {"u110000", ""},
        {"u1234567", ""},      // seven digits
        {"uD83D", ""},
        {"A.sc", "A"},         // a suffix after the first period is dropped
        {"f_f_i", "ffi"},
        {"f_unknown_i", "fi"}, // an unknown piece gives nothing, the others still count
        {"unknownglyph", ""},
        {".notdef", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(font_encoding::glyph_name_text(c.name), c.text) << c.name;
}

TEST(FontEncoding, DifferencesReplaceCodesAndDecodeSkipsEmptyOnes) {
    Encoding enc(Base::WinAnsi);
    enc.set_glyph(0x41, "fi");
    // An unknown name still replaces the base entry: 0x42 then gives nothing and does not fall
    // back to "B".
    enc.set_glyph(0x42, "nosuchglyph");
    enc.set_glyph(0x43, "C");  // the same text again
    enc.set_glyph(0x80, "u1F600");
    const std::vector<std::uint8_t> bytes = {0x41, 0x42, 0x43, 0x81, 0x80, 0x20};
    // Byte by byte: the ligature, nothing for 0x42, "C", nothing for the unassigned 0x81, the
    // emoji in place of the euro sign, and a space.
    EXPECT_EQ(enc.decode(bytes), "\uFB01C\U0001F600 ");
    EXPECT_EQ(enc.text(0x44), "D");

    // Without a base no code has text, so after one set_glyph call only 0x41 adds to the result.
    Encoding none;
    EXPECT_EQ(none.decode(bytes), "");
    none.set_glyph(0x41, "A");
    EXPECT_EQ(none.decode(bytes), "A");
}

TEST(FontEncoding, BaseNamesAreTheFormatsNames) {
    EXPECT_EQ(font_encoding::base_glyph_name(Base::Standard, 0x27), "quoteright");
    EXPECT_EQ(font_encoding::base_glyph_name(Base::WinAnsi, 0x80), "Euro");
    EXPECT_EQ(font_encoding::base_glyph_name(Base::MacRoman, 0x8E), "eacute");
    EXPECT_EQ(font_encoding::base_glyph_name(Base::MacExpert, 0xBE), "AEsmall");
    EXPECT_EQ(font_encoding::base_glyph_name(Base::WinAnsi, 0x7F), "");
    // Every assigned name of every base is one the glyph list knows.
    for (Base b : {Base::Standard, Base::WinAnsi, Base::MacRoman, Base::MacExpert})
        for (int code = 0; code < 256; ++code) {
            // The counter is an int because a std::uint8_t can never reach 256 and the loop would
            // not end.
            const auto name = font_encoding::base_glyph_name(b, static_cast<std::uint8_t>(code));
            // Unassigned codes have an empty name, whose text is empty too, so they must be left
            // out of the check.
            if (!name.empty()) {
                EXPECT_NE(font_encoding::glyph_name_text(name), "") << name;
            }
        }
}

}  // namespace
