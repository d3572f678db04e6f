// Plain paragraphs are laid out without pieces; the result must be the one
// pieces give, bit for bit, over real fonts and over fixed metrics.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "text/richtext.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "obstacle_fixture.h"
#include "text/text_layout_detail.h"

namespace {

using namespace text_layout;
using richtext::Align;
using richtext::Paragraph;
using richtext::RichText;
using richtext::TextRun;

// RandomText::run draws the font numbers 0, 1 and now and then 2, and counts on 2 having no face,
// so this list has to stay at two entries or the missing-font paragraphs would vanish from the
// real-font test.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
};

// Advances that differ from character to character and do not add up
// exactly, so that any change in the order of the sums shows.
class UnevenShaper : public detail::Shaper {
public:
    // Fonts 0 and 1 stand for themselves and any higher number gives nullopt, which is how the
    // tests get a missing face; WhatIsPlain expects a paragraph with such a run not to take the
    // plain way.
    std::optional<std::size_t> face(const TextRun& run) override {
        if (run.font > 1) return std::nullopt;
        return std::size_t(run.font);
    }
    // The result depends on the arguments alone, with no kerning and no state, so one shaper can
    // serve both ways of laying out. Example with face 0 at size 10: 'a' is 97, 97 % 23 is 5, so
    // it advances (0.31 + 0.085) * 10 = 3.95; 'b' advances 4.12, so "ab" puts its second glyph at
    // 3.95 and ends near 8.07.
    detail::ShapedText shape(std::size_t face, std::string_view text, double size) override {
        detail::ShapedText s;
        // The pen is a float and each advance is rounded to float before it is added, so the
        // rounding depends on where the sum began. Text shaped whole and the same text shaped in
        // parts can end in different last bits, which the bitwise comparison then reports.
        float x = 0;
        for (char32_t c : utf8::chars(text)) {
            s.glyphs.push_back({std::uint32_t(c) + 3, x, 0.0f});
            x += float((0.31 + 0.017 * double(c % 23) + 0.05 * double(face)) * size);
        }
        s.advance = x;
        // The ascent differs by face, 7.7 against 8.2 at size 10, while the descent does not, so a
        // line that mixes faces shows whether the taller run was counted in its height.
        s.ascent = float((0.77 + 0.05 * double(face)) * size);
        s.descent = float(0.23 * size);
        s.cap_height = float(0.7 * size);
        return s;
    }
    std::optional<double> glyph_top(std::size_t, std::uint32_t, double size) override { return 0.7 * size; }
};

// Comparing bits is stricter than == in one way and looser in another: 0.0 and -0.0 count as
// different, while a NaN equals a NaN with the same bits.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// A failed ASSERT returns from this function only, so the caller carries on; whoever runs many
// comparisons has to ask HasFatalFailure afterwards to stop.
void expect_same_glyphs(std::span<const PlacedGlyph> a, std::span<const PlacedGlyph> b, const std::string& where) {
    ASSERT_EQ(a.size(), b.size()) << where;
    for (std::size_t g = 0; g < a.size(); ++g) {
        ASSERT_EQ(bits(a[g].x), bits(b[g].x)) << where << " glyph " << g;
        ASSERT_EQ(a[g].id, b[g].id) << where << " glyph " << g;
        ASSERT_EQ(a[g].ch, b[g].ch) << where << " glyph " << g;
    }
}

// Every value of every line, doubles compared by their bits.
void expect_identical(const LaidOut& a, const LaidOut& b, const std::string& what) {
    ASSERT_EQ(bits(a.height), bits(b.height)) << what;
    ASSERT_EQ(bits(a.width), bits(b.width)) << what;
    ASSERT_EQ(a.stopped_at, b.stopped_at) << what;
    // The counts are checked before the loops at each level, here and for lines, stops and
    // segments below, because the loops index b with the bounds of a and would read past its end
    // if it were shorter.
    ASSERT_EQ(a.lines.blocks().size(), b.lines.blocks().size()) << what;
    for (std::size_t k = 0; k < a.lines.blocks().size(); ++k) {
        const Block& x = a.lines.blocks()[k];
        const Block& y = b.lines.blocks()[k];
        const std::string where = what + " paragraph " + std::to_string(k);
        ASSERT_EQ(bits(x.y), bits(y.y)) << where;
        ASSERT_EQ(x.start, y.start) << where;
        ASSERT_EQ(x.first_line, y.first_line) << where;
        ASSERT_EQ(x.lines->size(), y.lines->size()) << where;
        for (std::size_t i = 0; i < x.lines->size(); ++i) {
            const Line& l = (*x.lines)[i];
            const Line& m = (*y.lines)[i];
            const std::string at = where + " line " + std::to_string(i);
            ASSERT_EQ(bits(l.baseline), bits(m.baseline)) << at;
            ASSERT_EQ(bits(l.ascent), bits(m.ascent)) << at;
            ASSERT_EQ(bits(l.descent), bits(m.descent)) << at;
            ASSERT_EQ(l.start, m.start) << at;
            ASSERT_EQ(l.stops.size(), m.stops.size()) << at;
            for (std::size_t s = 0; s < l.stops.size(); ++s) {
                ASSERT_EQ(l.stops[s].pos, m.stops[s].pos) << at << " stop " << s;
                ASSERT_EQ(bits(l.stops[s].x), bits(m.stops[s].x)) << at << " stop " << s;
            }
            // Once both markers are known to be present or both absent, testing l.marker alone is
            // enough to dereference m.marker as well.
            ASSERT_EQ(l.marker == nullptr, m.marker == nullptr) << at;
            if (l.marker) {
                // The casts compare just the MarkerAttrs part of the two markers; the glyphs go
                // through expect_same_glyphs so that their positions are held to the bit.
                ASSERT_EQ(static_cast<const MarkerAttrs&>(*l.marker), static_cast<const MarkerAttrs&>(*m.marker)) << at;
                expect_same_glyphs(l.marker->glyphs, m.marker->glyphs, at + " marker");
            }
            ASSERT_EQ(l.segments.size(), m.segments.size()) << at;
            for (std::size_t s = 0; s < l.segments.size(); ++s) {
                const Segment& u = l.segments[s];
                const Segment& v = m.segments[s];
                const std::string seg = at + " segment " + std::to_string(s);
                ASSERT_EQ(bits(u.x), bits(v.x)) << seg;
                ASSERT_EQ(bits(u.width), bits(v.width)) << seg;
                ASSERT_EQ(bits(u.shift), bits(v.shift)) << seg;
                ASSERT_EQ(bits(u.size), bits(v.size)) << seg;
                ASSERT_EQ(bits(u.scale_x), bits(v.scale_x)) << seg;
                // The rest by value, its doubles (NaN too) compared above.
                SegmentAttrs ua = u, va = v;
                // NaN does not equal itself, so one left in place would make two identical
                // segments differ in the comparison below. A double that may hold NaN therefore
                // has to be compared by its bits above and cleared here in both copies.
                ua.x = va.x = ua.width = va.width = ua.shift = va.shift = ua.size = va.size = ua.scale_x = va.scale_x = 0;
                ASSERT_EQ(ua, va) << seg;
                expect_same_glyphs(u.glyphs, v.glyphs, seg);
            }
        }
    }
}

// Random paragraphs of what plain text may hold, and a few that are not plain.
class RandomText {
public:
    // The engine gives the same numbers for a seed everywhere, but the standard leaves the
    // algorithm of uniform_int_distribution open, so a failing seed and round can be repeated only
    // with the same standard library.
    explicit RandomText(unsigned seed) : rng_(seed) {}

    // Gives 0 to n - 1, both included. n has to be at least 1: for 0 the bound n - 1 wraps round
    // to the largest unsigned value.
    unsigned next(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }

    // Needs a count of at least 1, as all callers give; with 0 the string would be empty and
    // pop_back would be undefined.
    std::string words(unsigned count) {
        static const char* const kWords[] = {
            "the", "a", "typesetting", "of", "incomprehensibilities", "line", "breaker", "x", "Wolf",
            "caf\u00e9", "na\u00efve", "\u201cquoted\u201d", "it\u2019s", "\u2014", "\u00a0", "non\u00a0breaking",
            "em\u2003space", "ok.", "(word)", "hyphenation", "independently", "nevertheless", "extraordinarily",
            "characteristically", "\u0416\u0443\u043a", "\U0001F600", "W", "iiiii"};
        std::string t;
        for (unsigned w = 0; w < count; ++w) {
            t += kWords[next(std::size(kWords))];
            const unsigned gap = next(12);
            // One gap in twelve is three spaces and one is two, so line breaks also meet runs of
            // several spaces.
            t += gap == 0 ? "   " : gap == 1 ? "  " : " ";
        }
        // Just one space is taken off, so a run whose last gap was two or three spaces still ends
        // in a space.
        if (next(3) == 0) t.pop_back();  // some runs end in a word, so that a word spans two runs
        return t;
    }

    TextRun run(std::string text) {
        TextRun r;
        r.text = std::move(text);
        r.font = next(40) == 0 ? 2 : next(2);  // font 2 is missing
        r.size = 6 + next(14) + 0.5 * next(2);
        r.bold = next(4) == 0;
        r.italic = next(5) == 0;
        if (next(6) == 0) r.color = color::Hsva{0.5, 1, 1, 1};
        // The draw becomes a double before 1 is taken away, as unsigned arithmetic would wrap at
        // 0. The values are -0.25, 0, 0.25, 0.5 and 0.75, so letters are also drawn together.
        if (next(6) == 0) r.tracking = 0.25 * (double(next(5)) - 1);
        if (next(8) == 0) r.baseline_shift = next(2) == 0 ? 3 : -2;
        // A run that gets a scale has an even chance of 0.005, 0 or 1.3: a third take the first,
        // and half of the other two thirds take each of the rest. Nearly or wholly flat runs thus
        // reach both ways of laying out.
        if (next(10) == 0) r.scale_x = next(3) == 0 ? 0.005 : next(2) == 0 ? 0.0 : 1.3;
        if (next(10) == 0) r.underline = true;
        return r;
    }

    Paragraph paragraph() {
        Paragraph p;
        const unsigned runs = 1 + next(4);
        for (unsigned k = 0; k < runs; ++k) {
            // Some runs empty, some taking the look of the one before.
            if (next(8) == 0) p.runs.push_back(run(""));
            else if (k > 0 && next(4) == 0) {
                // The whole run is copied and only its text replaced, so the neighbours agree in
                // every attribute. The copy may also follow an empty run or carry the missing font
                // along.
                TextRun same = p.runs.back();
                same.text = words(1 + next(6));
                p.runs.push_back(std::move(same));
            } else {
                p.runs.push_back(run(words(1 + next(25))));
            }
        }
        richtext::ParagraphStyle& st = p.style;
        // The cast covers the values 0 to 3 only, so an alignment numbered higher would not be
        // drawn.
        st.align = Align(next(4));
        if (next(4) == 0) st.first_indent = next(2) == 0 ? 18 : -9.5;
        if (next(5) == 0) st.left_indent = 7.3;
        if (next(5) == 0) st.right_indent = 11;
        if (next(6) == 0) st.leading = 1.0 + 0.1 * next(6);
        if (next(8) == 0) st.line_exact = 9 + next(8);
        // A third of the spaces set here are negative, which pulls a paragraph up towards the one
        // before it.
        if (next(4) == 0) st.space_before = next(3) == 0 ? -4 : 5;
        st.space_after = 0.5 * next(12);
        st.auto_hyphenate = next(3) == 0;
        if (next(7) == 0) {
            st.list = next(2) == 0 ? richtext::ListKind::Numbered : richtext::ListKind::Bullet;
            st.list_level = std::uint8_t(next(3));
        }
        // What is not plain, here and there.
        switch (next(40)) {
            // Nine of the forty draws change the paragraph; 5 and everything from 10 up leave it
            // alone. front() and back() are valid because the loop above added at least one run.
            // The share has to stay small, as expect_both_ways_alike wants more than half of all
            // paragraphs to be plain.
            case 0: p.runs.front().text.insert(0, "  "); break;
            case 1: p.runs.back().text += "a\tb"; break;
            case 2: p.runs.back().text += "soft\u00adhyphen"; break;
            case 3: p.runs.back().text += "zero\u200bwidth"; break;
            case 4: p.runs.back().text += "line\u2028separator"; break;
            case 6: p.runs.back().top_align = true; break;
            case 7: p.runs.back().all_caps = true; break;
            case 8: st.drop_lines = 2; break;
            case 9: p.runs.clear(); break;
            default: break;
        }
        return p;
    }

    RichText text(unsigned paragraphs) {
        RichText rt;
        for (unsigned k = 0; k < paragraphs; ++k) rt.paragraphs.push_back(paragraph());
        return rt;
    }

private:
    // All draws come from this one engine, so adding, removing or moving a draw anywhere changes
    // all the text that follows for the same seed, and with it the counts the tests ask for.
    std::mt19937 rng_;
};

// Obstacles here keep 2 points all round.
WrapObstacle box(double x0, double y0, double x1, double y1) {
    return obstacle_fixture::box(x0, y0, x1, y1, {2, 2, 2, 2});
}

// The layout both ways; the plain way must have been taken for most paragraphs.
template <class Lay>
void expect_both_ways_alike(Lay&& lay, unsigned seed) {
    // lay is called twice a round with the same arguments and must depend on nothing else but
    // detail::PIECES_ONLY, or a difference would say nothing about the two ways.
    RandomText random(seed);
    std::size_t plain = 0, paragraphs = 0, hyphenated = 0;
    // The counters run on from test to test, so only the difference from a value noted beforehand
    // means anything.
    const std::size_t placed_before = detail::PLAIN_FILLED_AND_PLACED;
    for (int round = 0; round < 60; ++round) {
        const RichText rt = random.text(1 + random.next(12));
        const double widths[] = {0, 14, 35, 90, 143.7, 260, 600};
        const double width = widths[random.next(std::size(widths))];
        std::vector<WrapObstacle> obstacles;
        if (random.next(3) == 0) {
            // With its 2 points of margin the first box spans x 38 to 82: at width 90 it leaves 38
            // points on its left and 8 on its right, while at widths 14 and 35 it lies beyond the
            // text. The second stands against the left edge further down.
            obstacles.push_back(box(40, 10, 80, 60));
            obstacles.push_back(box(0, 90, 25, 200));
        }
        const std::string what = "seed " + std::to_string(seed) + " round " + std::to_string(round);
        // No assertion may come between setting this flag and clearing it: an early return would
        // leave it on, and later layouts meant for the plain way would go through pieces and be
        // compared with themselves.
        detail::PIECES_ONLY = true;
        const LaidOut pieces = lay(rt, obstacles, width);
        detail::PIECES_ONLY = false;
        // Noted after the pieces layout, so that the difference belongs to the second layout
        // alone.
        const std::size_t before = detail::PLAIN_PARAGRAPHS;
        const LaidOut plain_way = lay(rt, obstacles, width);
        plain += detail::PLAIN_PARAGRAPHS - before;
        // A line counts as hyphenated when its last glyph carries the soft hyphen character. The
        // two empty checks have to come first, since back() on an empty sequence is undefined.
        for (const LineRef l : plain_way.lines)
            if (!l.segments().empty() && !l.segments().back().glyphs.empty() &&
                l.segments().back().glyphs.back().ch == U'\u00AD')
                ++hyphenated;
        paragraphs += rt.paragraphs.size();
        expect_identical(plain_way, pieces, what);
        // expect_identical can end only itself, so without this check one mismatch would be
        // followed by reports from all the remaining rounds.
        if (::testing::Test::HasFatalFailure()) return;
    }
    // The text is made mostly of plain paragraphs, and some lines end at a
    // hyphen; left-aligned ones are placed as they are filled.
    EXPECT_GT(plain, paragraphs / 2);
    // Without these lower bounds the test would pass just as well if the plain way were never
    // taken or no word were ever divided, as both layouts would then agree for free.
    EXPECT_GT(hyphenated, 0u);
    // This counter goes up by lines, not paragraphs. Sixty rounds of 1 to 12 paragraphs make about
    // 390, so roughly 49 lines placed while being filled are enough.
    EXPECT_GT(detail::PLAIN_FILLED_AND_PLACED - placed_before, paragraphs / 8);
}

TEST(PlainLayout, SameAsThroughPiecesOverFixedMetrics) {
    for (unsigned seed : {1u, 2u, 3u}) {
        expect_both_ways_alike(
            [](const RichText& rt, std::span<const WrapObstacle> obstacles, double width) {
                UnevenShaper shaper;
                return detail::layout_with(rt, shaper, obstacles, width, 0, false);
            },
            seed);
        if (HasFatalFailure()) return;
    }
}

TEST(PlainLayout, SameAsThroughPiecesOverRealFonts) {
    std::vector<text::FontFace> faces;
    for (const char* f : kFontFiles) {
        // GTEST_SKIP returns from the test, so a single missing font skips it whole, before any
        // layout is made.
        if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " is not installed";
        faces.push_back({std::filesystem::path(f).stem().string(), f, 0});
    }
    const text::FontLibrary lib(std::move(faces));
    for (const bool kerning : {false, true}) {
        // The setting is global and applies to both layouts of each round, so the two ways are
        // compared with kerning off and then with it on.
        text::KERNING = kerning;
        for (unsigned seed : {11u, 12u}) {
            expect_both_ways_alike(
                [&](const RichText& rt, std::span<const WrapObstacle> obstacles, double width) {
                    return layout_excl(rt, lib, {}, obstacles, width, 0, false);
                },
                seed);
            // Leaves the inner loop rather than the test, so that kerning is switched off below
            // before the check after it returns; otherwise later tests in the process would run
            // with it on.
            if (HasFatalFailure()) break;
        }
        text::KERNING = false;
        if (HasFatalFailure()) return;
    }
}

// Left-aligned lines are placed while they are broken, then cut back to
// where they end: a run or segment starting in the word carried to the next
// line, a hyphen, spaces ending the paragraph in a run of their own, indents
// and obstacles. Every width from narrow to wide moves the breaks over them.
TEST(PlainLayout, LeftLinesPlacedAsFilled) {
    const auto run = [](std::string text, double size, auto&& change) {
        TextRun r;
        r.text = std::move(text);
        r.size = size;
        change(r);
        return r;
    };
    const auto same = [](TextRun&) {};
    const auto bold = [](TextRun& r) { r.bold = true; };
    const auto raised = [](TextRun& r) { r.baseline_shift = 3; };
    const auto tracked = [](TextRun& r) { r.tracking = 0.75; };
    struct Case {
        const char* what;
        std::vector<TextRun> runs;
        // A plain function pointer, which the style lambdas convert to only because they capture
        // nothing.
        void (*style)(richtext::ParagraphStyle&);
        bool obstacles;
    };
    const auto plain = [](richtext::ParagraphStyle&) {};
    const auto hyphenate = [](richtext::ParagraphStyle& st) { st.auto_hyphenate = true; };
    const auto indented = [](richtext::ParagraphStyle& st) {
        st.left_indent = 7.3;
        st.first_indent = -2.1;
        st.right_indent = 3;
    };
    const auto listed = [](richtext::ParagraphStyle& st) { st.list = richtext::ListKind::Numbered; };
    // In the first case "typesetting" begins in one run and ends in a bold one, and "longer"
    // crosses into a raised one. When such a word does not fit, the line has to give up the
    // segment already begun in the later run as well as the letters in the earlier one.
    const Case cases[] = {
        {"runs changing inside words",
         {run("some typeset", 10, same), run("ting of long", 11, bold), run("er words and", 10, raised),
          run(" more", 10, same)},
         plain, false},
        {"runs changing inside hyphenated words",
         {run("the typeset", 10, same), run("ting independ", 12, bold), run("ently nevertheless", 10, tracked)},
         hyphenate, false},
        {"spaces ending the paragraph in a run of their own",
         {run("words at the end of a paragraph", 10, same), run("     ", 14, bold)}, plain, false},
        {"runs of the same look",
         {run("one two three ", 10, same), run("four five ", 10, same), run("six seven", 10, same)}, plain,
         false},
        {"indents", {run("caf\u00e9 na\u00efve words \u201cquoted\u201d and more words", 10, same)}, indented,
         false},
        {"a list item", {run("an item of a list that takes a few lines", 10, same)}, listed, false},
        {"obstacles",
         {run("characteristically long words beside ", 10, same), run("pictures", 9, bold),
          run(" and incomprehensibilities", 10, same)},
         hyphenate, true},
    };
    UnevenShaper shaper;
    std::vector<WrapObstacle> obstacles = {box(30, 5, 60, 40)};
    for (const Case& c : cases) {
        RichText rt;
        Paragraph& p = rt.paragraphs.emplace_back();
        p.runs = c.runs;
        c.style(p.style);
        // push_back copes with an element of its own vector, but it may move the storage, so p
        // must not be used after this line.
        rt.paragraphs.push_back(p);  // a second one, placed below the first
        const std::span<const WrapObstacle> around =
            c.obstacles ? std::span<const WrapObstacle>(obstacles) : std::span<const WrapObstacle>();
        int widths = 0, all_placed = 0;
        // Takes 69 widths, from 6 to about 257.6.
        for (double width = 6; width < 260; width += 3.7) {
            const std::string what = std::string(c.what) + " at width " + std::to_string(width);
            detail::PIECES_ONLY = true;
            const LaidOut pieces = detail::layout_with(rt, shaper, around, width, 0, false);
            detail::PIECES_ONLY = false;
            const std::size_t plain_before = detail::PLAIN_PARAGRAPHS;
            const std::size_t placed_before = detail::PLAIN_FILLED_AND_PLACED;
            const LaidOut fused = detail::layout_with(rt, shaper, around, width, 0, false);
            const std::size_t placed = detail::PLAIN_FILLED_AND_PLACED - placed_before;
            // A paragraph not laid out the plain way after all places none of its lines so.
            if (detail::PLAIN_PARAGRAPHS - plain_before == 2) {
                // Two is the number of paragraphs in rt, so this holds only when both went the
                // plain way; then every line of the layout must have been placed while it was
                // filled.
                EXPECT_EQ(placed, fused.lines.size()) << what;
            }
            all_placed += placed == fused.lines.size();
            ++widths;
            expect_identical(fused, pieces, what);
            if (HasFatalFailure()) return;
        }
        // Of the 69 widths more than 51 must have all their lines placed in this way, which leaves
        // room for narrow ones where a paragraph falls back.
        EXPECT_GT(all_placed, widths * 3 / 4) << c.what;
    }
}

// Hyphenated words put a point every few letters. Over ASCII runs the loops
// take them in their stride, both where lines are placed as they are filled
// (left-aligned) and where they are filled, then placed: points next to
// spaces, runs and the width's end, words across runs, runs longer than the
// 64 bytes words are looked for in at once.
TEST(PlainLayout, HyphenationPointsInsideAsciiRuns) {
    const auto run = [](std::string text, double size, double tracking) {
        TextRun r;
        r.text = std::move(text);
        r.size = size;
        r.tracking = tracking;
        return r;
    };
    // The text is 146 bytes long: byte 64 falls inside "hyphenation" and byte 128 inside
    // "measurement", so words straddle both marks. The double and triple spaces put hyphenation
    // points near gaps of several spaces too.
    const std::string long_words =
        "characteristically independently nevertheless extraordinarily hyphenation typesetting "
        "incomprehensibilities  documents   measurement illustrations";
    struct Case {
        const char* what;
        std::vector<TextRun> runs;
    };
    const Case cases[] = {
        {"one long run", {run(long_words, 10, 0)}},
        {"words across runs",
         {run("the typeset", 10, 0), run("ting independ", 12, 0.5), run("ently nevertheless hyphen", 9, 0),
          run("ation of words", 10, 0)}},
        {"long runs of either look", {run(long_words + " ", 11, 0), run(long_words, 9, 0.25)}},
    };
    UnevenShaper shaper;
    for (const Align align : {Align::Left, Align::Center, Align::Right, Align::Justify}) {
        // Noted anew for each alignment, so that each has to add to the counters itself and cannot
        // pass on the points of the one before.
        const std::size_t filled_before = detail::PLAIN_POINTS_FILLED;
        const std::size_t placed_before = detail::PLAIN_POINTS_PLACED;
        for (const Case& c : cases) {
            RichText rt;
            Paragraph& p = rt.paragraphs.emplace_back();
            p.runs = c.runs;
            p.style.align = align;
            p.style.auto_hyphenate = true;
            // Widths too narrow for a word's first letters leave the plain way.
            int widths = 0, plain_widths = 0;
            // Takes 53 widths, so more than 39 of them must keep to the plain way for each case
            // and alignment.
            for (double width = 20; width < 400; width += 7.3) {
                const std::string what = std::string(c.what) + " aligned " + std::to_string(int(align)) +
                                         " at width " + std::to_string(width);
                detail::PIECES_ONLY = true;
                const LaidOut pieces = detail::layout_with(rt, shaper, {}, width, 0, false);
                detail::PIECES_ONLY = false;
                const std::size_t plain_before = detail::PLAIN_PARAGRAPHS;
                const LaidOut plain = detail::layout_with(rt, shaper, {}, width, 0, false);
                plain_widths += detail::PLAIN_PARAGRAPHS - plain_before == 1;
                ++widths;
                expect_identical(plain, pieces, what);
                if (HasFatalFailure()) return;
            }
            EXPECT_GT(plain_widths, widths * 3 / 4) << c.what << " aligned " << int(align);
        }
        // Filling meets the points under every alignment, so this is asked of all four, while the
        // separate placing step below is asked only of the three that have one.
        EXPECT_GT(detail::PLAIN_POINTS_FILLED, filled_before) << int(align);
        // Left-aligned lines are placed in the loop that fills them.
        if (align != Align::Left) {
            EXPECT_GT(detail::PLAIN_POINTS_PLACED, placed_before) << int(align);
        }
    }
}

// Which paragraphs take the plain way: only those whose lines pieces would
// treat character by character alike.
TEST(PlainLayout, WhatIsPlain) {
    // change runs after the run has been added, so it may alter runs[0], add runs or clear them
    // all.
    const auto with = [](std::string text, auto&& change) {
        Paragraph p;
        TextRun r;
        r.text = std::move(text);
        r.size = 10;
        p.runs.push_back(r);
        change(p);
        return p;
    };
    const auto nothing = [](Paragraph&) {};
    struct Case {
        const char* what;
        Paragraph para;
        bool plain;
    };
    // Position matters as much as content: spaces and no-break spaces are plain inside a paragraph
    // but not at its start, and an empty run is plain beside others but not alone.
    const Case cases[] = {
        {"words", with("some words", nothing), true},
        {"accents, quotes and a no-break space", with("caf\u00e9 \u201cna\u00efve\u201d\u00a0x", nothing), true},
        {"ends in spaces", with("words   ", nothing), true},
        {"two runs and an empty one",
         with("one ", [](Paragraph& p) { p.runs.push_back({}); p.runs.push_back(p.runs.front()); }), true},
        {"a list item", with("item", [](Paragraph& p) { p.style.list = richtext::ListKind::Bullet; }), true},
        {"a superscript", with("x", [](Paragraph& p) { p.runs[0].baseline_shift = 3; }), true},
        {"empty", with("", nothing), false},
        {"no runs", with("", [](Paragraph& p) { p.runs.clear(); }), false},
        {"starts with a space", with(" words", nothing), false},
        {"starts with a no-break space", with("\u00a0words", nothing), false},
        {"a tab", with("a\tb", nothing), false},
        {"a soft hyphen", with("soft\u00adhyphen", nothing), false},
        {"a zero-width space", with("zero\u200bwidth", nothing), false},
        {"a line separator", with("line\u2028break", nothing), false},
        {"hyphenation", with("typesetting hyphenation", [](Paragraph& p) { p.style.auto_hyphenate = true; }),
         true},
        {"top aligned", with("words", [](Paragraph& p) { p.runs[0].top_align = true; }), false},
        {"no line height", with("words", [](Paragraph& p) { p.runs[0].no_line_height = true; }), false},
        {"a shift that is not a number", with("x", [](Paragraph& p) { p.runs[0].baseline_shift = NAN; }), false},
        {"small capitals", with("words", [](Paragraph& p) { p.runs[0].small_caps = true; }), false},
        {"hidden", with("words", [](Paragraph& p) { p.runs[0].hidden = true; }), false},
        {"a drop capital", with("words", [](Paragraph& p) { p.style.drop_lines = 3; }), false},
        {"a missing face", with("words", [](Paragraph& p) { p.runs[0].font = 2; }), false},
    };
    for (const Case& c : cases) {
        RichText rt;
        rt.paragraphs.push_back(c.para);
        UnevenShaper shaper;
        const std::size_t before = detail::PLAIN_PARAGRAPHS;
        // PIECES_ONLY has to be off here, which relies on earlier tests having cleared it. The
        // width matters too: one too narrow for a word's first letters leaves the plain way, and
        // the hyphenation case would then count 0.
        const LaidOut plain_way = detail::layout_with(rt, shaper, {}, 40, 0, false);
        // EXPECT rather than ASSERT, so one wrong case does not hide the others. The comparison
        // below also runs for paragraphs that are not plain, whose result must not depend on the
        // flag either.
        EXPECT_EQ(detail::PLAIN_PARAGRAPHS - before, c.plain ? 1u : 0u) << c.what;
        detail::PIECES_ONLY = true;
        const LaidOut pieces = detail::layout_with(rt, shaper, {}, 40, 0, false);
        detail::PIECES_ONLY = false;
        expect_identical(plain_way, pieces, c.what);
    }
}

}  // namespace
