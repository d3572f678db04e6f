// The line breaker over real fonts: DejaVu Sans and Liberation Serif.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "text/richtext.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "base/utf8.h"

namespace {

using namespace text_layout;

const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
};

const char kEnglish[] =
    "Typesetting a paragraph means choosing where its lines end. The program breaks lines greedily "
    "at spaces, and with automatic hyphenation it may also divide a word at one of the points that "
    "the dictionary allows, showing a hyphen at the end of the line. Extraordinarily long words, "
    "incomprehensibilities and characteristically unpredictable constructions test the dictionary, "
    "while the justification of the remaining lines distributes the leftover space between words.";

class RealFonts : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<text::FontFace> faces;
        for (const char* f : kFontFiles) {
            if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " is not installed";
            faces.push_back({std::filesystem::path(f).stem().string(), f, 0});
        }
        lib = text::FontLibrary(std::move(faces));
    }

    richtext::RichText paragraph(std::uint64_t font, double size, richtext::Align align, bool hyphenate) const {
        richtext::RichText rt = richtext::RichText::plain(kEnglish, font, size, color::Hsva{0, 0, 0, 1});
        rt.paragraphs[0].style.align = align;
        rt.paragraphs[0].style.auto_hyphenate = hyphenate;
        return rt;
    }

    text::FontLibrary lib;
};

TEST_F(RealFonts, LinesNeverExceedTheColumn) {
    std::size_t lines = 0;
    for (std::uint64_t font : {0u, 1u})
        for (double size : {9.0, 12.0, 15.5})
            for (double width : {180.0, 233.3, 410.0})  // every word fits
                for (auto align : {richtext::Align::Left, richtext::Align::Justify, richtext::Align::Right})
                    for (bool hyph : {false, true}) {
                        const LaidOut lo = layout(paragraph(font, size, align, hyph), lib, {}, width);
                        ASSERT_GT(lo.lines.size(), 1u);
                        for (const Line& l : lo.lines) {
                            ASSERT_FALSE(l.segments.empty());
                            const Segment& last = l.segments.back();
                            EXPECT_LE(last.x + last.width, width + 1e-6)
                                << "font " << font << " size " << size << " width " << width;
                            EXPECT_GE(l.segments.front().x, -1e-9);
                            EXPECT_FALSE(l.segments.front().glyphs.empty());
                        }
                        lines += lo.lines.size();
                    }
    EXPECT_GT(lines, 500u);
}

TEST_F(RealFonts, HyphenatedLinesBreakAtDictionaryPointsOnly) {
    const std::vector<std::size_t> dict = hyphenation_points(kEnglish, "en");
    const std::set<std::size_t> points(dict.begin(), dict.end());
    const std::u32string chars = utf8::to_u32(kEnglish);
    std::size_t hyphenated = 0;
    for (std::uint64_t font : {0u, 1u})
        for (double width : {120.0, 150.0, 190.0, 260.0}) {
            const LaidOut lo = layout(paragraph(font, 11, richtext::Align::Justify, true), lib, {}, width);
            for (std::size_t i = 1; i < lo.lines.size(); ++i) {
                const std::uint32_t start = lo.lines[i].start;
                ASSERT_GT(start, 0u);
                const Line& prev = lo.lines[i - 1];
                const char32_t before = chars[start - 1];
                const bool at_space = before == U' ';
                const bool shows_hyphen = prev.segments.back().glyphs.back().ch == U'\u00AD';
                EXPECT_EQ(shows_hyphen, !at_space) << "line " << i << " at " << start;
                if (!at_space) {
                    EXPECT_TRUE(points.count(start - 1)) << "break inside a word at " << start;
                    ++hyphenated;
                }
            }
        }
    EXPECT_GT(hyphenated, 0u);
}

TEST_F(RealFonts, MissingFaceAndEmbeddedIndexKeepPositions) {
    richtext::RichText rt = richtext::RichText::plain("abc", 7, 12, color::Hsva{0, 0, 0, 1});
    richtext::TextRun tail = rt.paragraphs[0].runs[0];
    tail.font = 0;
    tail.text = "de";
    richtext::TextRun emb = tail;
    emb.embedded = 3;
    emb.text = "fg";
    rt.paragraphs[0].runs.push_back(emb);
    rt.paragraphs[0].runs.push_back(tail);
    const LaidOut lo = layout(rt, lib, {}, 300);
    ASSERT_EQ(lo.lines.size(), 1u);
    ASSERT_EQ(lo.lines[0].segments.size(), 1u);
    EXPECT_EQ(lo.lines[0].segments[0].glyphs.size(), 2u);
    EXPECT_EQ(lo.lines[0].stops.front().pos, 5u);  // "abc" and "fg" are skipped
    EXPECT_EQ(lo.lines[0].stops.back().pos, 7u);
}

}  // namespace
