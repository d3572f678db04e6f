// The line breaker over real fonts: DejaVu Sans and Liberation Serif.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "text/richtext.h"
#include "font_builder.h"
#include "text/text.h"
#include "text/text_detail.h"
#include "text/text_layout.h"
#include "base/utf8.h"

namespace {

using namespace text_layout;

// The order matters: a face's position here becomes its number in the library, so runs with font 0
// use DejaVu Sans and runs with font 1 use Liberation Serif.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
};

// Pure ASCII without a hyphen character, so a line that ends elsewhere than after a space must
// have been divided by hyphenation, and byte and character indexes agree.
const char kEnglish[] =
    "Typesetting a paragraph means choosing where its lines end. The program breaks lines greedily "
    "at spaces, and with automatic hyphenation it may also divide a word at one of the points that "
    "the dictionary allows, showing a hyphen at the end of the line. Extraordinarily long words, "
    "incomprehensibilities and characteristically unpredictable constructions test the dictionary, "
    "while the justification of the remaining lines distributes the leftover space between words.";

// Gives the tests a library of the two faces and a maker of sample paragraphs. GoogleTest builds a
// new fixture for each test, so one test cannot change the library of the next.
class RealFonts : public ::testing::Test {
protected:
    // A skip in SetUp returns from here and keeps the test body from running, so no test sees a
    // library with one face missing and the numbers shifted.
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

// Tries 108 combinations of font, size, width, alignment and hyphenation. The widths have to be
// large enough for the longest word, since a word wider than the column could not keep the limit
// when hyphenation is off.
TEST_F(RealFonts, LinesNeverExceedTheColumn) {
    std::size_t lines = 0;
    for (std::uint64_t font : {0u, 1u})
        for (double size : {9.0, 12.0, 15.5})
            for (double width : {180.0, 233.3, 410.0})  // every word fits
                for (auto align : {richtext::Align::Left, richtext::Align::Justify, richtext::Align::Right})
                    for (bool hyph : {false, true}) {
                        const LaidOut lo = layout(paragraph(font, size, align, hyph), lib, {}, width);
                        ASSERT_GT(lo.lines.size(), 1u);
                        for (const LineRef l : lo.lines) {
                            ASSERT_FALSE(l.segments().empty());
                            const Segment& last = l.segments().back();
                            EXPECT_LE(last.x + last.width, width + 1e-6)
                                << "font " << font << " size " << size << " width " << width;
                            EXPECT_GE(l.segments().front().x, -1e-9);
                            EXPECT_FALSE(l.segments().front().glyphs.empty());
                        }
                        lines += lo.lines.size();
                    }
    EXPECT_GT(lines, 500u);
}

TEST_F(RealFonts, HyphenatedLinesBreakAtDictionaryPointsOnly) {
    // Points are indexes of the character a break follows, counted over the whole text as line
    // starts are, so the two can be compared without converting.
    const std::vector<std::size_t> dict = hyphenation_points(kEnglish, "en");
    const std::set<std::size_t> points(dict.begin(), dict.end());
    const std::u32string chars = utf8::to_u32(kEnglish);
    std::size_t hyphenated = 0;
    for (std::uint64_t font : {0u, 1u})
        for (double width : {120.0, 150.0, 190.0, 260.0}) {
            const LaidOut lo = layout(paragraph(font, 11, richtext::Align::Justify, true), lib, {}, width);
            for (std::size_t i = 1; i < lo.lines.size(); ++i) {
                const std::uint32_t start = lo.lines[i].start();
                ASSERT_GT(start, 0u);
                const LineRef prev = lo.lines[i - 1];
                const char32_t before = chars[start - 1];
                // The space at a break belongs to the line it ends, so the character before the
                // next line's start tells the two kinds of break apart.
                const bool at_space = before == U' ';
                // A hyphen added at a break is recorded as a soft hyphen, U+00AD, in the last
                // glyph of the line.
                const bool shows_hyphen = prev.segments().back().glyphs.back().ch == U'\u00AD';
                EXPECT_EQ(shows_hyphen, !at_space) << "line " << i << " at " << start;
                if (!at_space) {
                    // If a word starts at index 20 and may break after its second letter, the
                    // point is 21 and the next line starts at 22, hence the minus one.
                    EXPECT_TRUE(points.count(start - 1)) << "break inside a word at " << start;
                    ++hyphenated;
                }
            }
        }
    EXPECT_GT(hyphenated, 0u);
}

// A run without a usable face places no glyphs but still uses up its characters: "abc" takes
// positions 0 to 2 and "fg" 3 and 4, so "de" starts at 5 and ends at 7. Dropping them from the
// count would tie the caret to the wrong characters.
TEST_F(RealFonts, MissingFaceAndEmbeddedIndexKeepPositions) {
    richtext::RichText rt = richtext::RichText::plain("abc", 7, 12, color::Hsva{0, 0, 0, 1});
    richtext::TextRun tail = rt.paragraphs[0].runs[0];
    tail.font = 0;
    tail.text = "de";
    richtext::TextRun emb = tail;
    // Index 3 lies beyond the empty embedded list. The run also has font 0, which exists, yet it
    // is skipped and not shown in that face.
    emb.embedded = 3;
    emb.text = "fg";
    rt.paragraphs[0].runs.push_back(emb);
    rt.paragraphs[0].runs.push_back(tail);
    const LaidOut lo = layout(rt, lib, {}, 300);
    ASSERT_EQ(lo.lines.size(), 1u);
    ASSERT_EQ(lo.lines[0].segments().size(), 1u);
    EXPECT_EQ(lo.lines[0].segments()[0].glyphs.size(), 2u);
    EXPECT_EQ(lo.lines[0].stops().front().pos, 5u);  // "abc" and "fg" are skipped
    EXPECT_EQ(lo.lines[0].stops().back().pos, 7u);
}

// ---- glyph tables ----

// Every number of a layout, doubles as their bits.
std::vector<std::uint64_t> numbers_of(const LaidOut& lo) {
    std::vector<std::uint64_t> out;
    const auto d = [&](double v) { out.push_back(std::bit_cast<std::uint64_t>(v)); };
    const auto glyphs = [&](std::span<const PlacedGlyph> gs) {
        // Counts go in ahead of the items, so layouts that divide the same numbers differently
        // among lines or segments give different lists.
        out.push_back(gs.size());
        for (const PlacedGlyph& g : gs) {
            d(g.x);
            out.push_back(g.id);
            out.push_back(g.ch);
        }
    };
    out.push_back(lo.stopped_at.value_or(0xFFFFFFFFFu));
    d(lo.width);
    d(lo.height);
    out.push_back(lo.lines.size());
    for (const LineRef l : lo.lines) {
        d(l.baseline());
        d(l.ascent());
        d(l.descent());
        out.push_back(l.start());
        out.push_back(l.paragraph());
        out.push_back(l.stops().size());
        for (const CaretStop s : l.stops()) {
            out.push_back(s.pos);
            d(s.x);
        }
        out.push_back(l.segments().size());
        for (const Segment& s : l.segments()) {
            glyphs(s.glyphs);
            d(s.size);
            d(s.scale_x);
            d(s.shift);
            d(s.x);
            d(s.width);
        }
        out.push_back(l.marker() != nullptr);
        if (l.marker()) {
            glyphs(l.marker()->glyphs);
            d(l.marker()->x);
            d(l.marker()->size);
        }
    }
    return out;
}

// The place of an embedded font that was missing from the file is kept empty: its runs show in
// their library face, laid out exactly as runs without an embedded font.
TEST_F(RealFonts, EmptyEmbeddedPlaceFallsBackToTheLibraryFace) {
    richtext::RichText plain = richtext::RichText::plain("Kept text", 1, 12, color::Hsva{0, 0, 0, 1});
    richtext::RichText marked = plain;
    marked.paragraphs[0].runs[0].embedded = 0;
    // Emptiness comes in two forms: a font that was default-constructed and one read from zero
    // bytes. Both must count as a kept place.
    for (const text::FontData& empty : {text::FontData{}, text::FontData::from_bytes(std::vector<std::uint8_t>{}, 0)}) {
        const std::vector<text::FontData> embedded = {empty};
        const LaidOut want = layout(plain, lib, embedded, 300);
        const LaidOut got = layout(marked, lib, embedded, 300);
        ASSERT_EQ(got.lines.size(), 1u);
        EXPECT_EQ(got.lines[0].segments()[0].glyphs.size(), 8u);  // the space places none
        EXPECT_EQ(numbers_of(got), numbers_of(want));
        const auto face = text::run_face(lib, embedded, 0, 1);
        ASSERT_TRUE(face);
        EXPECT_EQ(*face->bytes, *lib.font_data(1)->bytes);
    }
    // Beyond the list there is still no face.
    EXPECT_FALSE(text::run_face(lib, {}, 0, 1));
}

// Pieces of text the shaping tables treat differently: ASCII, Latin-1 with
// its no-break space and soft hyphen, characters beyond it the faces have or
// lack, spaces that take fallback advances, malformed bytes and tabs.
const char* const kPieces[] = {
    "Typesetting ", "AVAWAY ", "To. ", "quickly, ", "independently ", "caf\u00e9 ", "na\u00efve ",
    "Stra\u00dfe ", "\u00abguillemets\u00bb ", "\u00a0", "hy\u00adphen\u00adation ", "\u00bfqu\u00e9? ",
    "\u0416\u0438\u0437\u043d\u044c ", "\u03b1\u03b2\u03b3 ", "\u4e2d\u6587", "\U0001F600 ", "\u2003",
    "\u3000", "\u2028", "\u200b", "\u2014", "a\xE0\x80\x80" "b ", "\xFF", "\xC3", "\t", "x\u00e9\u0416 ",
};

// Text in the library's two faces, a missing face, two embedded fonts (a real
// one and one whose spaces and .notdef have no advance) and an embedded index
// out of range; several sizes, raised runs, tracking, lists and tabs.
richtext::RichText varied_text(std::mt19937& rng) {
    // Uses the raw output of mt19937, which the standard fixes, instead of a distribution, whose
    // results may differ between libraries. The order of calls matters as well: an extra pick in
    // the middle changes the choices after it.
    const auto pick = [&](std::size_t n) { return std::size_t(rng() % n); };
    richtext::RichText rt;
    for (int p = 0; p < 6; ++p) {
        richtext::Paragraph para;
        para.style.align = richtext::Align(pick(4));
        para.style.auto_hyphenate = pick(2) == 0;
        if (pick(4) == 0) para.style.list = richtext::ListKind(1 + pick(2));
        if (pick(3) == 0) para.style.tab_stops = {{90, richtext::TabAlign::Decimal, richtext::TabLeader::Dots}};
        for (int r = 0, runs = 1 + int(pick(4)); r < runs; ++r) {
            richtext::TextRun run;
            // Font 7 is not in the library and embedded index 9 is beyond the list of two, so a
            // run can end up with no face to show in.
            run.font = std::array<std::uint64_t, 3>{0, 1, 7}[pick(3)];
            if (pick(4) == 0) run.embedded = std::array<std::uint32_t, 3>{0, 1, 9}[pick(3)];
            run.size = std::array<double, 6>{7, 9.5, 11, 12, 18, 40}[pick(6)];
            if (pick(5) == 0) run.baseline_shift = 3;
            if (pick(5) == 0) run.tracking = 0.5;
            for (int w = 0, words = 2 + int(pick(12)); w < words; ++w) run.text += kPieces[pick(std::size(kPieces))];
            para.runs.push_back(std::move(run));
        }
        rt.paragraphs.push_back(std::move(para));
    }
    return rt;
}

// Laying out through the glyph tables gives every line, stop, segment and
// glyph of laying out with the font reader asked for every character, to the bit.
TEST_F(RealFonts, GlyphTablesLayOutAsTheFontReader) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary);
    if (!in) GTEST_SKIP() << "DejaVu Sans Bold is not installed";
    // Glyph 0, the two spaces and x have no advance of their own, so text in this face reaches the
    // handling of missing widths, with a and e supplying real ones beside them.
    fontfix::FontRecipe zero;
    zero.glyphs = {{0, 0, false}, {'a', 500, false}, {'e', 480, false}, {' ', 0, true}, {'x', 0, false},
                   {U'\u00a0', 0, true}};
    const std::vector<text::FontData> embedded = {
        text::FontData::from_bytes(fontfix::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), 0),
        text::FontData::from_bytes(fontfix::build_font(zero), 0)};
    geom::BezPath box;
    box.move_to({120, 30});
    box.line_to({200, 30});
    box.line_to({200, 90});
    box.close_path();
    const std::vector<WrapObstacle> obstacles = {*WrapObstacle::from_bez(box, {4, 4, 4, 4})};

    std::mt19937 rng(2024);
    const bool saved = text::KERNING;
    std::size_t glyphs = 0;
    // The settings change at different rates so that they meet in varied combinations: kerning on
    // odd rounds, the narrow width on every third and the obstacle on every fourth. Round 3 is
    // narrow with kerning; round 12 is narrow with the obstacle and no kerning.
    for (int round = 0; round < 24; ++round) {
        const richtext::RichText rt = varied_text(rng);
        text::KERNING = round % 2 == 1;
        const double width = round % 3 == 0 ? 140.0 : 320.0;
        const auto obs = round % 4 == 0 ? std::span<const WrapObstacle>(obstacles) : std::span<const WrapObstacle>();
        const LaidOut tables = layout_excl(rt, lib, embedded, obs, width, 0, false);
        // The switch is global, so it is on for the second call alone; left on, the next round's
        // table layout would use the font reader too and the comparison would prove nothing.
        text::detail::DIRECT_SHAPING = true;
        const LaidOut direct = layout_excl(rt, lib, embedded, obs, width, 0, false);
        text::detail::DIRECT_SHAPING = false;
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_EQ(numbers_of(tables), numbers_of(direct));
        ASSERT_EQ(tables, direct);
        for (const LineRef l : tables.lines)
            for (const Segment& s : l.segments()) glyphs += s.glyphs.size();
    }
    text::KERNING = saved;
    EXPECT_GT(glyphs, 2000u);
}

}  // namespace

namespace {

bool holds(const LayoutMemo& memo, const richtext::RichText& rt, const text::FontLibrary& fonts,
           std::span<const text::FontData> embedded, std::span<const WrapObstacle> obstacles, double width,
           double height_limit, bool stop_early) {
    return match_memo(memo, rt, fonts, embedded, obstacles, width, height_limit, stop_early).holds;
}

// What a memo was made from, changed one input at a time: only the unchanged inputs may say
// the old layout still holds.
TEST_F(RealFonts, MemoHoldsOnlyForTheSameInputs) {
    const richtext::RichText base = paragraph(0, 12, richtext::Align::Left, false);
    geom::BezPath box;
    box.move_to({0, 0});
    box.line_to({60, 0});
    box.line_to({60, 40});
    box.line_to({0, 40});
    box.close_path();
    const std::vector<WrapObstacle> obstacles{*WrapObstacle::from_bez(box, {2, 2, 2, 2})};
    const MemoLayout made = layout_excl_memo(base, lib, {}, obstacles, 240, 0, false, {});
    ASSERT_TRUE(made.memo);
    // The positive case comes first: without it, a match that refuses everything would pass the
    // checks that follow in this block.
    EXPECT_TRUE(holds(*made.memo, base, lib, {}, obstacles, 240, 0, false));

    richtext::RichText edited = base;
    edited.paragraphs[0].runs[0].text += "x";
    richtext::RichText restyled = base;
    restyled.paragraphs[0].style.align = richtext::Align::Right;
    richtext::RichText split = base;
    split.paragraphs.push_back(base.paragraphs[0]);
    std::vector<WrapObstacle> moved = obstacles;
    // The bounds shift by one unit while the rest of the obstacle stays, and that must be enough
    // to reject the memo.
    moved[0].bounds.x0 += 1;
    EXPECT_FALSE(holds(*made.memo, edited, lib, {}, obstacles, 240, 0, false));
    EXPECT_FALSE(holds(*made.memo, restyled, lib, {}, obstacles, 240, 0, false));
    EXPECT_FALSE(holds(*made.memo, split, lib, {}, obstacles, 240, 0, false));
    EXPECT_FALSE(holds(*made.memo, base, lib, {}, moved, 240, 0, false));
    EXPECT_FALSE(holds(*made.memo, base, lib, {}, {}, 240, 0, false));
    EXPECT_FALSE(holds(*made.memo, base, lib, {}, obstacles, 241, 0, false));
    EXPECT_FALSE(holds(*made.memo, base, lib, {}, obstacles, 240, 100, true));
    const text::FontLibrary other(std::vector<text::FontFace>{{"DejaVuSans", kFontFiles[0], 0}});
    EXPECT_FALSE(holds(*made.memo, base, other, {}, obstacles, 240, 0, false));
    const bool kerning = text::KERNING;
    // Kerning is a global and not an argument, so the memo has to remember the setting it was made
    // with. It is put back before the layouts below.
    text::KERNING = !kerning;
    EXPECT_FALSE(holds(*made.memo, base, lib, {}, obstacles, 240, 0, false));
    text::KERNING = kerning;

    // The paragraphs before an edit are counted, and a layout that skips comparing them again
    // is the layout made from nothing.
    richtext::RichText five = base;
    for (int i = 0; i < 4; ++i) five.paragraphs.push_back(base.paragraphs[0]);
    const MemoLayout before = layout_excl_memo(five, lib, {}, obstacles, 240, 0, false, {});
    richtext::RichText typed = five;
    // Paragraph 3 is the fourth, so paragraphs 0, 1 and 2 are unchanged and the count is 3.
    typed.paragraphs[3].runs[0].text.insert(10, "typed ");
    const MemoMatch m = match_memo(*before.memo, typed, lib, {}, obstacles, 240, 0, false);
    EXPECT_EQ(m.same_paragraphs, 3u);
    EXPECT_FALSE(m.holds);
    // These are plain pointers, so before must outlive the call. The count passed with them has to
    // come from a match against this memo with the same inputs, because the paragraphs it covers
    // are not compared again.
    const LayoutMemo* previous[] = {before.memo.get()};
    EXPECT_EQ(layout_excl_memo(typed, lib, {}, obstacles, 240, 0, false, previous, m.same_paragraphs).layout,
              layout_excl(typed, lib, {}, obstacles, 240, 0, false));
    // A new width can move any line break, so no paragraph counts as the same even where its text
    // is.
    EXPECT_EQ(match_memo(*before.memo, typed, lib, {}, obstacles, 300, 0, false).same_paragraphs, 0u);

    // A layout stopped early has no entry for the rest and never holds.
    richtext::RichText many = base;
    for (int i = 0; i < 8; ++i) many.paragraphs.push_back(base.paragraphs[0]);
    // Nine paragraphs cannot fit into a height of 30 at size 12, so the layout stops early. The
    // same inputs are then offered again, and the refusal shows that holding needs a complete
    // layout.
    const MemoLayout stopped = layout_excl_memo(many, lib, {}, {}, 240, 30, true, {});
    ASSERT_TRUE(stopped.layout.stopped_at);
    EXPECT_FALSE(holds(*stopped.memo, many, lib, {}, {}, 240, 30, true));
}

}  // namespace
