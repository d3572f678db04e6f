#include "text/text_advance.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_builder.h"
#include "text/text.h"
#include "text/text_detail.h"

namespace {

using namespace fontfix;

struct ShapingMode {
    ShapingMode(bool kerning, bool direct) : kerning_(text::KERNING), direct_(text::detail::DIRECT_SHAPING) {
        text::KERNING = kerning;
        text::detail::DIRECT_SHAPING = direct;
    }
    ~ShapingMode() {
        text::KERNING = kerning_;
        text::detail::DIRECT_SHAPING = direct_;
    }
    bool kerning_, direct_;
};

// A face with the cases measuring must treat as the layout does: a space and a no-break space
// without advances (half the average), a letter without one (none), characters it lacks
// (glyph 0, itself without advance: the average), and a kerned pair.
text::FontData odd_face() {
    FontRecipe s;
    s.glyphs = {{0, 0, false},          {'a', 500, false},         {'e', 480, false}, {' ', 0, true},
                {'x', 0, false},        {U'\u00a0', 0, true},      {'V', 610, false}, {'A', 620, false},
                {U'\u00e9', 470, false}, {U'\u4e2d', 1000, false}, {'1', 333, false}};
    s.extra.push_back({"kern", kern_ot({{0x0001, {{6, 7, -80}, {1, 2, 15}}}})});
    return text::FontData::from_bytes(build_font(s), 0);
}

const std::vector<std::string> kTexts = {
    "",
    "a",
    "ae",
    "axe a",
    "VA AV aea",
    "a\u00a0e  x",
    "caf\u00e9 \u4e2d\u6587 \U0001F600",
    "\xff\xfe" "a\xc3",            // malformed: each bad sequence one U+FFFD
    "\ta\r\n",
    "word1999 and word2000 and some longer text to measure past a few runs 1111111111",
};

// Measuring alone gives, to the bit, the advance the layout gives: in every shaping mode,
// through the fast run of plain ASCII and through every way out of it.
TEST(TextAdvance, MeasuresWhatTheLayoutGives) {
    std::vector<text::FontData> faces = {odd_face()};
    if (std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary); in)
        faces.push_back(text::FontData::from_bytes(
            Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), 0));
    for (const bool kerning : {false, true})
        for (const bool direct : {false, true}) {
            ShapingMode mode(kerning, direct);
            for (std::size_t f = 0; f < faces.size(); ++f)
                for (const float size : {10.0f, 7.3f})
                    for (const std::string& t : kTexts) {
                        SCOPED_TRACE(::testing::Message() << "face " << f << " size " << size << " kerning " << kerning
                                                          << " direct " << direct << " text \"" << t << "\"");
                        EXPECT_EQ(text::layout_advance(faces[f], t, size), text::layout(faces[f], t, size).advance);
                    }
        }
}

// What the cases above come to in the built face, worked out by hand.
TEST(TextAdvance, WidthsOfTheOddFace) {
    const text::FontData face = odd_face();
    // The average advance of the face's first alphanumeric glyphs with advances of their own.
    const float avg = (500.0f + 480.0f + 610.0f + 620.0f + 470.0f + 1000.0f + 333.0f) / 7.0f / 100.0f;
    struct Case {
        const char* text;
        bool kerning;
        float width;
    };
    const Case cases[] = {
        {"ae", false, 9.8f},
        {"ax", false, 5.0f},              // a letter without advance takes none
        {"a a", false, 10.0f + avg / 2},  // a space without advance takes half the average
        {"a?", false, 5.0f + avg},        // a character the face lacks takes the average
        {"VA", false, 12.3f},
        {"VA", true, 11.5f},  // kerned by -80 units
        {"ae", true, 9.95f},
    };
    for (const Case& c : cases) {
        ShapingMode mode(c.kerning, false);
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(text::layout_advance(face, c.text, 10), c.width, 1e-4);
    }
}

TEST(TextAdvance, UnreadableFaceMeasuresNothing) {
    const text::FontData junk = text::FontData::from_bytes(Bytes{1, 2, 3, 4, 5}, 0);
    EXPECT_EQ(text::layout_advance(junk, "abc", 10), 0.0f);
    EXPECT_EQ(text::layout(junk, "abc", 10).advance, 0.0f);
}

}  // namespace
