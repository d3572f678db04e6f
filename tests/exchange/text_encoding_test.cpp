#include "exchange/text_encoding.h"

#include <gtest/gtest.h>
#include "encoded_text.h"

#include <string>
#include <vector>

namespace {

using encoded_text::kRussian;

using text_encoding::TextEncoding;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }



TEST(TextEncoding, KeysNameExactlyTheFifteenEncodings) {
    struct Case {
        std::string_view key;
        std::optional<TextEncoding> want;
    } cases[] = {{"utf8", TextEncoding::Utf8},   {"auto", TextEncoding::Auto}, {"koi8u", TextEncoding::Koi8U},
                 {"ibm850", TextEncoding::Ibm850}, {"UTF8", std::nullopt},     {"utf-8", std::nullopt},
                 {"", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(text_encoding::from_key(c.key), c.want) << c.key;
    ASSERT_EQ(text_encoding::encodings().size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(std::size_t(text_encoding::encodings()[i].value), i);
    EXPECT_EQ(text_encoding::info(TextEncoding::Ibm866).label, "DOS CP866");
}

TEST(TextEncoding, DetectsMarksValidUtf8AndLegacyCyrillic) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> in;
        TextEncoding want;
    } cases[] = {
        {"empty", {}, TextEncoding::Utf8},
        {"FF FE", {0xFF, 0xFE}, TextEncoding::Utf16Le},
        {"FE FF", {0xFE, 0xFF, 0, 0x41}, TextEncoding::Utf16Be},
        {"UTF-8 mark before invalid bytes", {0xEF, 0xBB, 0xBF, 0xC3, 0x28}, TextEncoding::Utf8},
        {"plain UTF-8", bytes("naïve café"), TextEncoding::Utf8},
        {"KOI8-R", encoded_text::in_encoding(kRussian + kRussian, "KOI8-R"), TextEncoding::Koi8R},
        {"windows-1251", encoded_text::in_encoding(kRussian + kRussian, "CP1251"), TextEncoding::Win1251},
    };
    for (const Case& c : cases) EXPECT_EQ(text_encoding::detect(c.in), c.want) << c.name;
    // What the detector cannot place in the table is read as windows-1252.
    const std::string french = "Déjà vu, la façade du café où l'élève a mangé une crème brûlée très sucrée. ";
    EXPECT_EQ(text_encoding::detect(encoded_text::in_encoding(french + french + french, "CP1252")), TextEncoding::Win1252);
}

TEST(TextEncoding, DecodesMarksControlsAndCodePages) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> in;
        TextEncoding enc;
        std::string want;
    } cases[] = {
        {"UTF-16 LE drops its mark", {0xFF, 0xFE, 0x41, 0x00}, TextEncoding::Utf16Le, "A"},
        {"windows-1252 keeps the same bytes", {0xFF, 0xFE, 0x41, 0x00}, TextEncoding::Win1252,
         std::string("ÿþA") + '\0'},
        {"UTF-16 BE pair", {0xD8, 0x3D, 0xDE, 0x00}, TextEncoding::Utf16Be, "\U0001F600"},
        {"UTF-16 lone surrogate and odd byte", {0x00, 0xD8, 0x41}, TextEncoding::Utf16Le, "\uFFFD\uFFFD"},
        {"UTF-8 mark dropped", {0xEF, 0xBB, 0xBF, 'h', 'i'}, TextEncoding::Utf8, "hi"},
        {"UTF-8 malformed", {'a', 0xC3, 0x28}, TextEncoding::Utf8, "a\uFFFD("},
        {"end-of-file mark", bytes("abc\x1A" "def"), TextEncoding::Utf8, "abc"},
        {"end-of-file mark in a code page", {'a', 0x1A, 'b'}, TextEncoding::Ibm437, "a"},
        {"CP437 light shade", {0xB0}, TextEncoding::Ibm437, "\u2591"},
        {"CP850 ø", {0x9B}, TextEncoding::Ibm850, "ø"},
        {"CP852 ą", {0xA5}, TextEncoding::Ibm852, "ą"},
        {"CP866 Я", {0x9F}, TextEncoding::Ibm866, "Я"},
        {"windows-1251 А", {0xC0}, TextEncoding::Win1251, "А"},
        {"windows-1251 unassigned 0x98 is its C1 control", {0x98}, TextEncoding::Win1251, "\u0098"},
        {"windows-1252 unassigned bytes are C1 controls", {0x81, 0x8D, 0x8F, 0x90, 0x9D}, TextEncoding::Win1252,
         "\u0081\u008D\u008F\u0090\u009D"},
        {"windows-1252 euro", {0x80}, TextEncoding::Win1252, "€"},
        {"windows-1250 unassigned bytes", {0x81, 0x83, 0x88, 0x90, 0x98}, TextEncoding::Win1250,
         "\u0081\u0083\u0088\u0090\u0098"},
        {"KOI8-U ў and Ў", {0xAE, 0xBE}, TextEncoding::Koi8U, "ўЎ"},
        {"KOI8-R keeps box drawing there", {0xAE}, TextEncoding::Koi8R, "\u255D"},
        {"ISO-8859-5 Я", {0xCF}, TextEncoding::Iso8859_5, "Я"},
        {"ISO-8859-2 Ł", {0xA3}, TextEncoding::Iso8859_2, "Ł"},
        {"a mark of another encoding is text", {0xFF, 0xFE}, TextEncoding::Iso8859_2, "˙ţ"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_encoding::decode(c.in, c.enc), c.want) << c.name;
    const auto koi = encoded_text::in_encoding(kRussian, "KOI8-R");
    EXPECT_EQ(text_encoding::decode(koi, TextEncoding::Auto), kRussian);
}

TEST(TextEncoding, PreviewTakesTheFirstLinesWithCleanEnds) {
    std::string hundred;
    for (int i = 1; i <= 100; ++i) hundred += "line " + std::to_string(i) + "\r\n";
    const std::string p = text_encoding::preview(bytes(hundred), TextEncoding::Auto, 40);
    EXPECT_EQ(std::count(p.begin(), p.end(), '\n'), 39);
    EXPECT_TRUE(p.starts_with("line 1\nline 2\n"));
    EXPECT_TRUE(p.ends_with("\nline 40"));
    EXPECT_EQ(p.find('\r'), std::string::npos);

    struct Case {
        std::string in;
        std::size_t lines;
        std::string want;
    } cases[] = {
        {"a\rb\r\nc\nd", 40, "a\nb\nc\nd"},
        {"a\nb\n", 40, "a\nb\n"},  // the last line may be empty
        {"a\r\n\r\nb", 2, "a\n"},
        {"x\x1Ay\nz", 40, "x"},
        {"one", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text_encoding::preview(bytes(c.in), TextEncoding::Utf8, c.lines), c.want);
    // UTF-16 bytes preview like their text.
    EXPECT_EQ(text_encoding::preview(std::vector<std::uint8_t>{0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0}, TextEncoding::Auto, 40), "a\nb");
}

// The preview is laid out every frame: long lines and big files stay small.
TEST(TextEncoding, PreviewIsBoundedWhateverTheFile) {
    using text_encoding::kPreviewLineChars;
    using text_encoding::kPreviewMaxBytes;
    // One line of a megabyte: cut to its first characters.
    const std::string one_line(1 << 20, 'x');
    EXPECT_EQ(text_encoding::preview(bytes(one_line), TextEncoding::Utf8, 40), std::string(kPreviewLineChars, 'x'));
    // Long lines are each cut, and the lines after them still come.
    const std::string two_long = std::string(5000, 'a') + "\n" + std::string(5000, 'b') + "\nc";
    EXPECT_EQ(text_encoding::preview(bytes(two_long), TextEncoding::Utf8, 40),
              std::string(kPreviewLineChars, 'a') + "\n" + std::string(kPreviewLineChars, 'b') + "\nc");
    // Forty long lines of three-byte characters exceed the total: the preview ends within it, at a
    // whole character, with the lines before in full.
    std::string euros;
    for (std::size_t i = 0; i < kPreviewLineChars; ++i) euros += "\u20ac";
    std::string many;
    for (int i = 0; i < 40; ++i) many += euros + "\n";
    const std::string p = text_encoding::preview(bytes(many), TextEncoding::Utf8, 40);
    EXPECT_LE(p.size(), kPreviewMaxBytes);
    EXPECT_GT(p.size(), kPreviewMaxBytes - 8);
    EXPECT_EQ(p.size() % (euros.size() + 1) % 3, 0u);
    EXPECT_TRUE(p.starts_with(euros + "\n" + euros + "\n"));
}

}  // namespace
