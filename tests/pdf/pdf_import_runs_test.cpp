// Text set glyph by glyph, each glyph with a character spacing of its own (as kerned text
// comes out of a page), through the whole grouping: the runs of every paragraph, field by
// field, where lines join, merge and part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "recon_fixture.h"

namespace {

using namespace pdf_import;
using recon_fixture::wide;

struct Run {
    std::string text;
    double tracking = 0;
    bool operator==(const Run&) const = default;
};

struct Para {
    std::vector<Run> runs;
    double left_indent = 0, first_indent = 0;
    richtext::Align align = richtext::Align::Left;
    bool operator==(const Para&) const = default;
};

void PrintTo(const Para& p, std::ostream* os) {
    *os << "{align " << int(p.align) << " left " << p.left_indent << " first " << p.first_indent << ":";
    for (const Run& r : p.runs) *os << " [" << r.text << "|" << r.tracking << "]";
    *os << "}";
}

// A glyph `width` wide at (x, y), size 10, with character spacing `cs`.
Frag glyph(std::string text, double x, double y, double width, double cs) {
    Frag f = wide(std::move(text), x, y, width);
    f.char_spacing = cs;
    return f;
}

// Each frame's paragraphs.
std::vector<std::vector<Para>> grouped(const std::vector<Frag>& frags) {
    const text::FontLibrary none;
    std::vector<std::vector<Para>> out;
    for (const auto& o : group_text(frags, none, {}, {})) {
        const auto* frame = o.get_if<document::ParagraphText>();
        if (!frame) continue;
        std::vector<Para> paras;
        for (const auto& p : frame->content.paragraphs) {
            Para q{{}, p.style.left_indent, p.style.first_indent, p.style.align};
            for (const auto& r : p.runs) q.runs.push_back({r.text, r.tracking});
            paras.push_back(std::move(q));
        }
        out.push_back(std::move(paras));
    }
    return out;
}

TEST(PdfReconRuns, GlyphsWithTheirOwnSpacingThroughLinesAndParagraphs) {
    using richtext::Align;
    struct Case {
        const char* name;
        std::vector<Frag> frags;
        std::vector<std::vector<Para>> frames;
    };
    // "ab cd": the pairs spaced alike join, a gap of three is a word space at the start of the
    // second run. Spacings a tenth of the size (one point) or more apart part runs.
    const std::vector<Frag> ab_cd = {glyph("a", 50, 100, 5, 0.5), glyph("b", 55, 100, 5, 0.5),
                                     glyph("c", 63, 100, 5, 2), glyph("d", 68, 100, 5, 2)};
    auto with = [](std::vector<Frag> a, const std::vector<Frag>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"one line: a run per spacing", ab_cd, {{{{{"ab", 0.5}, {" cd", 2}}}}}},
        {"spacings within a tenth of the size share a run, at their mean over its characters",
         {glyph("a", 50, 100, 5, 0.25), glyph("b", 55, 100, 5, 0.75), glyph("c", 60, 100, 5, 0.5),
          glyph("d", 65, 100, 5, 0.5)},
         {{{{{"abcd", 0.5}}}}}},
        {"a second line joins the run of its spacing with a space",
         with(ab_cd, {glyph("e", 50, 114, 5, 2), glyph("f", 55, 114, 5, 2)}),
         {{{{{"ab", 0.5}, {" cd ef", 2}}}}}},
        {"and keeps its own run when spaced otherwise",
         with(ab_cd, {glyph("e", 50, 114, 5, 4), glyph("f", 55, 114, 5, 4)}),
         {{{{{"ab", 0.5}, {" cd ", 2}, {"ef", 4}}}}}},
        {"a hyphen before lower case joins without a space",
         {glyph("hyph", 50, 100, 20, 0), glyph("-", 70, 100, 5, 2), glyph("en", 50, 114, 10, 2),
          glyph("ated", 60, 114, 20, 4)},
         {{{{{"hyph", 0}, {"-\u200Ben", 2}, {"ated", 4}}}}}},
        {"after a tabbed line the next one follows a line break",
         {glyph("\u2022", 50, 100, 4, 0), wide("Item", 62, 100, 20), glyph("more", 50, 114, 20, 3)},
         {{{{{"\u2022\tItem\u2028", 0}, {"more", 3}}, 12, -12, Align::Justify}}}},
        {"justified: a blank run spaced apart loses its spacing",
         {glyph("a", 50, 100, 5, 0), glyph(" ", 55, 100, 5, 2), glyph("b", 60, 100, 15, 0), wide("ccccc", 50, 114, 25),
          wide("ddddd", 50, 128, 25)},
         {{{{{"a", 0}, {" ", 0}, {"b ccccc ddddd", 0}}, 0, 0, Align::Justify}}}},
        {"short entries part paragraphs, each run whole",
         {glyph("x", 50, 100, 5, 1), glyph("y", 55, 100, 5, 3), glyph("z", 50, 114, 5, 3)},
         {{{{{"x", 1}, {"y", 3}}}, {{{"z", 3}}}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(grouped(c.frags), c.frames) << c.name;
}

// Words alternating between two faces on one line: each run is measured in its own face, and
// the frame is as wide as the runs laid out (the fragments' own widths are far narrower).
TEST(PdfReconRuns, EachRunMeasuredInItsOwnFace) {
    if (!recon_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts not installed";
    const text::FontLibrary lib = recon_fixture::library();
    std::vector<Frag> frags;
    const char* words[] = {"Hello", "world", "again", "WWW"};
    for (std::size_t i = 0; i < 4; ++i) {
        Frag f = wide(words[i], 50 + 2 * static_cast<double>(i), 100, 1);
        f.lib_font = i % 2;
        frags.push_back(f);
    }
    const auto objects = group_text(frags, lib, {}, {});
    ASSERT_EQ(objects.size(), 1u);
    const auto& frame = *objects[0].get_if<document::ParagraphText>();
    ASSERT_EQ(frame.content.paragraphs.size(), 1u);
    const auto& runs = frame.content.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 4u);
    double laid_out = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(runs[i].text, words[i]);
        EXPECT_EQ(runs[i].font, i % 2);
        const auto face = lib.font_data(i % 2);
        ASSERT_TRUE(face);
        laid_out += text::layout(*face, words[i], 10.0f).advance;
    }
    // Half a size of room, and a point beyond the text.
    EXPECT_NEAR(std::get<document::FrameKind::Box>(frame.frame.kind.kind).width, 5 + laid_out + 1, 1e-3);
}

}  // namespace
