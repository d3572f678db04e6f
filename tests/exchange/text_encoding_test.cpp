/*
 * Checks how text_encoding looks up keys, detects an encoding from bytes, decodes to UTF-8 and
 * builds a bounded preview. Inputs are either literal bytes or UTF-8 samples converted by
 * encoded_text::in_encoding, in which case the original sample is the expected result. The
 * single-byte code pages are also compared byte by byte with iconv, apart from a short table of
 * deliberate differences. The UTF-8 and UTF-16 tables run through both decode and preview, since
 * the two must agree on every character; the last tests cover line endings and size limits of the
 * preview.
 */
#include "exchange/text_encoding.h"

#include "base/utf8.h"

#include <gtest/gtest.h>
#include "encoded_text.h"

#include <iconv.h>

#include <map>
#include <string>
#include <vector>

namespace {

using encoded_text::kRussian;

// Czech with its háčeks and acute accents, long enough for the detector to be sure of it.
const std::string kCzech =
    "Příliš žluťoučký kůň úpěl ďábelské ódy. Všichni lidé rodí se svobodní a sobě rovní co do důstojnosti "
    "a práv. Jsou nadáni rozumem a svědomím a mají spolu jednat v duchu bratrství. Každý má právo na "
    "život, svobodu a osobní bezpečnost. Nikdo nesmí být držen v otroctví nebo nevolnictví.\n";

using text_encoding::TextEncoding;

// Converting char to uint8_t keeps the byte value even where char is signed. A literal passed
// directly ends at its first NUL, because string_view measures it that way, so inputs with zero
// bytes are written as byte lists instead.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(TextEncoding, KeysNameExactlyTheFifteenEncodings) {
    struct Case {
        std::string_view key;
        std::optional<TextEncoding> want;
    } cases[] = {{"utf8", TextEncoding::Utf8},   {"auto", TextEncoding::Auto}, {"koi8u", TextEncoding::Koi8U},
                 {"ibm850", TextEncoding::Ibm850}, {"UTF8", std::nullopt},     {"utf-8", std::nullopt},
                 {"", std::nullopt}};
    // Lookup is exact: a different case, an added hyphen or an empty key gives no encoding, not a
    // fallback to Auto.
    for (const Case& c : cases) EXPECT_EQ(text_encoding::from_key(c.key), c.want) << c.key;
    ASSERT_EQ(text_encoding::encodings().size(), 15u);
    // Enum values equal their positions in the table, 0 to 14, so adding or moving an entry means
    // changing both together.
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
        {"windows-1250", encoded_text::in_encoding(kCzech + kCzech, "CP1250"), TextEncoding::Win1250},
        {"ISO-8859-5", encoded_text::in_encoding(kRussian + kRussian, "ISO-8859-5"), TextEncoding::Iso8859_5},
    };
    // A mark outranks the content: EF BB BF still means UTF-8 although C3 28 after it is
    // malformed, and FF FE is enough with no text behind it. Empty input counts as UTF-8. The
    // legacy samples are doubled to give the detector more text to judge.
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
        {"UTF-16 high surrogate cut short", {0x00, 0xD8, 0x41}, TextEncoding::Utf16Le, "\uFFFD"},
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
    // The encoding asked for decides how a mark is read: FF FE 41 00 is "A" in UTF-16 LE but four
    // characters in windows-1252, the last a NUL that has to be appended separately because a
    // literal would lose it. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
    // 0x1A byte ends the text, and neither it nor what follows appears in the result.
    for (const Case& c : cases) EXPECT_EQ(text_encoding::decode(c.in, c.enc), c.want) << c.name;
    const auto koi = encoded_text::in_encoding(kRussian, "KOI8-R");
    EXPECT_EQ(text_encoding::decode(koi, TextEncoding::Auto), kRussian);
}

// One byte through the system converter: its character, or none when the converter refuses it.
std::optional<char32_t> system_char(const char* encoding, std::uint8_t byte) {
    // iconv_open takes the target first, then the source. Naming the byte order in UTF-32LE keeps
    // a byte order mark out of the output, which would otherwise count as a character.
    iconv_t cd = iconv_open("UTF-32LE", encoding);
    if (cd == iconv_t(-1)) return std::nullopt;
    char in = char(byte);
    // Room for two characters, so that a byte expanding to more than one is noticed instead of
    // merely running out of space.
    unsigned char out[8] = {};
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = 1, ol = sizeof out;
    // iconv lowers ol by the bytes it writes. Exactly 4 of the 8 must be left, meaning one UTF-32
    // character came out; a call that succeeds without output leaves 8 and is refused.
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != std::size_t(-1) && ol == sizeof out - 4;
    iconv_close(cd);
    if (!ok) return std::nullopt;
    // The lowest byte comes first: the euro sign arrives as AC 20 00 00 and becomes 0xAC | 0x20 <<
    // 8 = 0x20AC. Widening each byte before the shift keeps the top one out of signed int.
    return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
}

// Every byte of every single-byte encoding is one character: the system converter's, except
// where the web reads the page differently (what browsers show for the same file).
TEST(TextEncoding, CodePagesAgreeWithTheSystemConverterButForTheWebsReadings) {
    struct Case {
        TextEncoding enc;
        const char* system_name;
        // Bytes whose expected character is fixed here instead of taken from iconv; an empty map
        // means full agreement is required.
        std::map<std::uint8_t, char32_t> web;
    } cases[] = {
        {TextEncoding::Win1251, "CP1251", {{0x98, 0x98}}},
        {TextEncoding::Koi8R, "KOI8-R", {}},
        {TextEncoding::Koi8U, "KOI8-U", {{0xAE, U'ў'}, {0xBE, U'Ў'}}},
        {TextEncoding::Iso8859_5, "ISO-8859-5", {}},
        {TextEncoding::Ibm866, "IBM866", {}},
        {TextEncoding::Win1252, "CP1252", {{0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90}, {0x9D, 0x9D}}},
        {TextEncoding::Win1250, "CP1250", {{0x81, 0x81}, {0x83, 0x83}, {0x88, 0x88}, {0x90, 0x90}, {0x98, 0x98}}},
        {TextEncoding::Iso8859_2, "ISO-8859-2", {}},
        {TextEncoding::Ibm852, "IBM852", {}},
        {TextEncoding::Ibm437, "IBM437", {}},
        {TextEncoding::Ibm850, "IBM850", {}},
    };
    std::string ascii;
    std::vector<std::uint8_t> low;
    // Collects the 127 ASCII bytes that every page must leave unchanged. 0x1A is left out because
    // decoding stops there, which would cut off everything from 0x1B on.
    for (int b = 0; b < 0x80; ++b)
        if (b != 0x1A) {
            low.push_back(std::uint8_t(b));
            ascii.push_back(char(b));
        }
    for (const Case& c : cases) {
        const std::string name(text_encoding::info(c.enc).key);
        EXPECT_EQ(text_encoding::decode(low, c.enc), ascii) << name;
        for (int b = 0x80; b < 0x100; ++b) {
            const auto it = c.web.find(std::uint8_t(b));
            // The web table is consulted first, so a byte such as 0x81 in windows-1252, which the
            // system converter refuses, still has an expected character: U+0081.
            const std::optional<char32_t> want = it != c.web.end() ? it->second : system_char(c.system_name, std::uint8_t(b));
            // Stops before the dereference below. It fails when iconv refuses a byte not listed in
            // web, or does not know the encoding's name at all.
            ASSERT_TRUE(want) << name << " byte " << b << " has no character";
            EXPECT_EQ(text_encoding::decode(std::vector<std::uint8_t>{std::uint8_t(b)}, c.enc), utf8::encode(*want))
                << name << " byte " << b;
        }
    }
    // The web's readings are real departures, not the converter's own.
    EXPECT_FALSE(system_char("CP1252", 0x81));
    EXPECT_EQ(system_char("KOI8-U", 0xAE), U'\u255D');
}

// One U+FFFD for each maximal invalid subpart: a lead byte with the continuation bytes that could
// still have begun a character, or one byte that cannot.
TEST(TextEncoding, Utf8ReplacesEachMaximalInvalidSubpartOnce) {
    // In the first case F1 80 80, E1 80 and C2 are each a sequence broken off by the next byte,
    // hence three replacements before b. The second byte decides the others: E0 needs at least A0,
    // ED at most 9F and F4 at most 8F, so in E0 80 AF the lead stands alone and each byte is
    // replaced separately. The literals are split before b, c and d because a hex escape would
    // swallow those letters as digits.
    struct Case {
        const char* name;
        std::string in;
        std::string want;
    } cases[] = {
        {"the standard's example", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
         "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"overlong two bytes", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"FF and FE", "\xFF\xFE", "\uFFFD\uFFFD"},
        {"cut at the end", "ok\xE2\x82", "ok\uFFFD"},
        {"cut before ASCII", "\xF0\x9F\x98x", "\uFFFDx"},
        {"four-byte character", "\xF0\x9F\x98\x80", "\U0001F600"},
        {"highest character", "\xF4\x8F\xBF\xBF", "\U0010FFFF"},
        {"lone continuation bytes", "\x80\x80", "\uFFFD\uFFFD"},
        {"valid Cyrillic kept", "Слово", "Слово"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_encoding::decode(bytes(c.in), TextEncoding::Utf8), c.want) << c.name;
        // The preview reads the same characters.
        EXPECT_EQ(text_encoding::preview(bytes(c.in), TextEncoding::Utf8, 1), c.want) << c.name;
    }
    // A bad byte found at every offset from the eight-byte stride of plain ASCII.
    for (std::size_t k = 0; k < 20; ++k) {
        const std::string ascii(k, 'x');
        EXPECT_EQ(text_encoding::decode(bytes(ascii + "\xC3" + ascii), TextEncoding::Utf8), ascii + "\uFFFD" + ascii) << k;
        EXPECT_EQ(text_encoding::decode(bytes(ascii + "é" + ascii), TextEncoding::Utf8), ascii + "é" + ascii) << k;
    }
}

TEST(TextEncoding, Utf16PairsSurrogatesAndStopsAtTheEndOfFileMark) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> in;
        TextEncoding enc;
        std::string want;
    } cases[] = {
        {"BE mark dropped", {0xFE, 0xFF, 0x04, 0x10}, TextEncoding::Utf16Be, "А"},
        {"LE pair", {0x3D, 0xD8, 0x00, 0xDE}, TextEncoding::Utf16Le, "\U0001F600"},
        {"high surrogate before a letter keeps the letter", {0x3D, 0xD8, 0x41, 0x00}, TextEncoding::Utf16Le, "\uFFFDA"},
        {"low surrogate first", {0x00, 0xDE, 0x3D, 0xD8}, TextEncoding::Utf16Le, "\uFFFD\uFFFD"},
        {"two and three bytes", {0xE9, 0x00, 0xAC, 0x20}, TextEncoding::Utf16Le, "é€"},
        {"end-of-file mark", {'a', 0, 0x1A, 0, 'b', 0}, TextEncoding::Utf16Le, "a"},
        {"1A as a high byte is not the mark", {0x1A, 0x20}, TextEncoding::Utf16Le, "\u201A"},
        {"empty after the mark", {0xFF, 0xFE}, TextEncoding::Utf16Le, ""},
        {"one byte", {0x41}, TextEncoding::Utf16Be, "\uFFFD"},
        {"lone low surrogate, then an odd byte", {0x00, 0xDC, 0x41}, TextEncoding::Utf16Le, "\uFFFD\uFFFD"},
        {"high surrogate at the end", {0x41, 0x00, 0x00, 0xD8}, TextEncoding::Utf16Le, "A\uFFFD"},
    };
    // Units are judged whole: 1A 00 is the end-of-file mark in little-endian order, while 1A 20 is
    // U+201A. An unpaired high surrogate uses up only its own two bytes, so the letter after it is
    // kept. An odd last byte gives a replacement of its own after a lone low surrogate; in the
    // earlier table, a high surrogate still waiting for its partner shares one with it.
    for (const Case& c : cases) {
        EXPECT_EQ(text_encoding::decode(c.in, c.enc), c.want) << c.name;
        EXPECT_EQ(text_encoding::preview(c.in, c.enc, 1), c.want) << c.name;
    }
}

// Files as they come: the detected encoding decodes each to the text it was written from.
TEST(TextEncoding, AutoDecodesClearSamplesToTheirText) {
    struct Case {
        const char* name;
        std::string text;
        const char* system_name;
    } cases[] = {
        {"windows-1251", kRussian + kRussian, "CP1251"}, {"KOI8-R", kRussian + kRussian, "KOI8-R"},
        {"windows-1250", kCzech + kCzech, "CP1250"},     {"UTF-16LE with its mark", kCzech, "UTF-16"},
        {"UTF-8", kRussian + kCzech, "UTF-8"},
    };
    for (const Case& c : cases) {
        const auto in = encoded_text::in_encoding(c.text, c.system_name);
        // An empty sample would give detection nothing to work on, so a conversion that yields no
        // bytes stops the test here, under the sample's name.
        ASSERT_FALSE(in.empty()) << c.name;
        EXPECT_EQ(text_encoding::decode(in, TextEncoding::Auto), c.text) << c.name;
    }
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
    // CR, LF and CRLF each count as one break and come out as a newline. In "a\r\n\r\nb" the two
    // lines allowed are "a" and an empty one, hence "a\n". The end-of-file mark also drops the
    // lines after it, so "z" is missing, and a limit of zero gives an empty preview.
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
    // The cut adds nothing: no ellipsis and no newline.
    EXPECT_EQ(text_encoding::preview(bytes(one_line), TextEncoding::Utf8, 40), std::string(kPreviewLineChars, 'x'));
    // Long lines are each cut, and the lines after them still come.
    const std::string two_long = std::string(5000, 'a') + "\n" + std::string(5000, 'b') + "\nc";
    // After the cut the rest of the line is skipped up to its newline, so the b line starts at its
    // own beginning.
    EXPECT_EQ(text_encoding::preview(bytes(two_long), TextEncoding::Utf8, 40),
              std::string(kPreviewLineChars, 'a') + "\n" + std::string(kPreviewLineChars, 'b') + "\nc");
    // Forty long lines of three-byte characters exceed the total: the preview ends within it, at a
    // whole character, with the lines before in full.
    std::string euros;
    // The euro sign takes three bytes in UTF-8, so this line is three times kPreviewLineChars
    // bytes long. The last check below expects it whole, which shows that the line limit counts
    // characters, while the total limit counts bytes.
    for (std::size_t i = 0; i < kPreviewLineChars; ++i) euros += "\u20ac";
    std::string many;
    for (int i = 0; i < 40; ++i) many += euros + "\n";
    const std::string p = text_encoding::preview(bytes(many), TextEncoding::Utf8, 40);
    EXPECT_LE(p.size(), kPreviewMaxBytes);
    // Stopping at a whole character may leave a few bytes of the limit unused; eight or more would
    // mean the preview ended too early.
    EXPECT_GT(p.size(), kPreviewMaxBytes - 8);
    // Each full line is euros.size() + 1 bytes, so the first remainder is the length of the
    // unfinished last line. That has to be a multiple of 3; a cut inside a euro sign would leave 1
    // or 2.
    EXPECT_EQ(p.size() % (euros.size() + 1) % 3, 0u);
    EXPECT_TRUE(p.starts_with(euros + "\n" + euros + "\n"));
}

}  // namespace
