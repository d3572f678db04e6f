// Text reconstruction's last stages: lines into blocks, paragraphs and frames, and a page's
// grouping by direction with initials folded into their paragraphs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "recon_fixture.h"

namespace {

using namespace pdf_import;
using document::ParagraphText;
using recon_fixture::frag;
using richtext::Align;

// A line of one black run from left to right on baseline y.
TLine line(std::string text, double left, double right, double y, double size = 12,
           color::Hsva colour = color::Hsva::from_srgb(0, 0, 0)) {
    // The line carries only what the tests need, and the members not set here keep their defaults.
    // Its box is built from the size alone: at size 12 the ascent is 9.6, the descent 2.4 and the
    // height 12, and at 24 the ascent is 19.2. The expected spacings and frame tops further down
    // are worked out from these figures, so changing the shares changes those numbers too.
    TLine l;
    richtext::TextRun r;
    r.text = std::move(text);
    r.size = size;
    r.color = colour;
    l.runs.push_back(std::move(r));
    l.left = left;
    l.right = right;
    l.end = right;
    l.y = y;
    l.size = size;
    l.ascent = 0.8 * size;
    l.descent = 0.2 * size;
    l.height = size;
    return l;
}

// Runs build_blocks alone, without the grouping by direction before it or the folding of initials
// after it. The lines are taken by value because they are moved on, which leaves a case's own
// table intact.
std::vector<ParagraphText> frames_of(std::vector<TLine> lines, std::vector<InitialBounds> initials = {}) {
    // An empty library gives no font data, so the frame widths the tests expect follow from the
    // left and right edges given to each line.
    const text::FontLibrary none;
    std::vector<ParagraphText> out;
    // Each object is dereferenced as a text frame unchecked, so this helper suits only input from
    // which nothing but text frames is built.
    for (auto& o : build_blocks(std::move(lines), initials, none, {})) out.push_back(*o.get_if<ParagraphText>());
    return out;
}

// Each frame's paragraphs' texts.
std::vector<std::vector<std::string>> shape(const std::vector<ParagraphText>& frames) {
    // The outer list has one entry per frame and the inner one an entry per paragraph, so a wrong
    // split shows up at the level where it happened: two blocks read {{"a"}, {"b"}}, two
    // paragraphs of one block {{"a", "b"}}.
    std::vector<std::vector<std::string>> out;
    for (const auto& f : frames) {
        std::vector<std::string> paras;
        for (const auto& p : f.content.paragraphs) paras.push_back(p.plain_text());
        out.push_back(paras);
    }
    return out;
}

// The first word's width matters because a line ends a paragraph when the next line's first word
// would still have fitted on it. Taken by its share of the characters, it is about 77 wide in a
// line of 400.
const std::string kLong = "Everything on this line runs the whole measure of it";  // a first word of 10 in 52

TEST(PdfReconBlocks, BlocksAndParagraphs) {
    struct Case {
        const char* name;
        std::vector<TLine> lines;
        std::vector<std::vector<std::string>> frames;
    };
    // Forty characters across 400 come to 10 each, so "abc" takes 30. That fits the 60 left free
    // by a line ending at 390 of 450, which ends the paragraph, but not the 10 left by one ending
    // at 440, which lets it run on.
    const std::string short_first = "abc " + std::string(36, 'x');  // a first word of 30 in 400
    // A first word this narrow would fit into almost any gap, so the case using it holds only if
    // the indented line before it counts as reaching the right edge at 450.
    const std::string tiny_first = "a " + std::string(39, 'x');     // a first word of 10 in 400
    // Most lines are 12 high on baselines 14 apart, the normal pitch here. The cases then change
    // one thing at a time, such as distance, indent, right edge, last character or colour, so a
    // failure points at the rule concerned.
    const std::vector<Case> cases = {
        {"14 apart, the second 2 right: one paragraph",
         {line("first", 50, 450, 100), line("second", 52, 450, 114)},
         {{"first second"}}},
        {"40 apart: two blocks", {line("first", 50, 450, 100), line("second", 50, 450, 140)}, {{"first"}, {"second"}}},
        {"an indent starts a paragraph",
         {line("line one", 50, 400, 100), line("line two", 56, 380, 114), line(kLong, 50, 300, 128)},
         {{"line one", "line two " + kLong}}},
        {"centred lines are one paragraph",
         {line("line one", 50, 350, 100), line("line two", 56, 344, 114), line(kLong, 100, 300, 128)},
         {{"line one line two " + kLong}}},
        {"a line 60 short before a 30-wide word ends a paragraph",
         {line("line one", 50, 450, 100), line("line two", 50, 390, 114), line(short_first, 50, 450, 128)},
         {{"line one line two", short_first}}},
        {"an indented first line reaching the right edge keeps the line after it",
         {line("first line", 62, 450, 100), line(tiny_first, 50, 450, 114), line("last line", 50, 300, 128)},
         {{"first line " + tiny_first + " last line"}}},
        {"10 short does not",
         {line("line one", 50, 450, 100), line("line two", 50, 440, 114), line(short_first, 50, 450, 128)},
         {{"line one line two " + short_first}}},
        {"a hyphen before lower case stays without a space",
         {line("a broken hyph-", 50, 450, 100), line("enated word", 50, 200, 114)},
         {{"a broken hyph-\u200Benated word"}}},
        {"before a capital a space follows it",
         {line("Smith-", 50, 450, 100), line("Jones went", 50, 200, 114)},
         {{"Smith- Jones went"}}},
        {"black over red: two blocks",
         {line("black", 50, 450, 100), line("red", 50, 450, 114, 12, color::Hsva::from_srgb(255, 0, 0))},
         {{"black"}, {"red"}}},
        {"a dark red joins black", {line("black", 50, 450, 100), line("red", 50, 450, 114, 12, color::Hsva::from_srgb(150, 0, 0))},
         {{"black red"}}},
        {"short entries stand alone",
         {line("Name", 50, 80, 100), line("Age", 50, 75, 114), line("Town", 50, 80, 128)},
         {{"Name", "Age", "Town"}}},
        {"a wide gap inside a block",
         {line("line one", 50, 450, 100), line("line two", 50, 450, 114), line("line three", 50, 450, 128),
          line("line four", 50, 450, 155)},
         {{"line one line two line three", "line four"}}},
    };
    // The case's name goes into the message, and a failed expectation does not stop the loop, so
    // one run reports every case that breaks.
    for (const Case& c : cases) EXPECT_EQ(shape(frames_of(c.lines)), c.frames) << c.name;
}

// A running head across the page fits the middle column's first line by their centres; the
// column's frame must still start at the column's edge, the head standing apart. Centred lines
// and a heading flush with its column stay with what follows them.
TEST(PdfReconBlocks, AHeadOverhangingAColumnStandsApart) {
    struct Case {
        const char* name;
        std::vector<TLine> lines;
        std::vector<std::vector<std::string>> frames;
        std::vector<double> xs;
    };
    const auto column = [](std::vector<TLine> above) {
        above.push_back(line("first", 229, 397, 67, 9.6));  // an indented first line
        above.push_back(line("second", 222, 397, 78, 9.6));
        above.push_back(line("third", 222, 397, 89, 9.6));
        return above;
    };
    // The last list holds the left edge of each frame. Centred frames start 3 left of their widest
    // line, which turns 120 into 117 and 100 into 97, while the others start at the line's own
    // edge. The single-line case shows that the head is parted only when more of the column
    // follows.
    const std::vector<Case> cases = {
        {"a head over the middle column",
         column({line("Register / Vol. 85", 120, 502, 43)}),
         {{"Register / Vol. 85"}, {"first second third"}},
         {120, 222}},
        {"a heading flush with the column's edge stays",
         column({line("Heading", 222, 420, 43)}),
         {{"Heading", "first second third"}},
         {222}},
        {"a head over a single line stays",
         {line("Register / Vol. 85", 120, 502, 43), line("first", 222, 397, 67, 9.6)},
         {{"Register / Vol. 85 first"}},
         {117}},
        {"centred lines narrowing stay one block",
         {line("a long centred title line", 100, 500, 43), line("its second line", 150, 450, 57),
          line("and a third", 200, 400, 71)},
         {{"a long centred title line its second line", "and a third"}},
         {97}},
    };
    for (const Case& c : cases) {
        const auto frames = frames_of(c.lines);
        EXPECT_EQ(shape(frames), c.frames) << c.name;
        std::vector<double> xs;
        // The edges are rounded to whole units, since these cases ask which column a frame starts
        // at and not for its exact place.
        for (const auto& f : frames) xs.push_back(std::round(f.xform.e));
        EXPECT_EQ(xs, c.xs) << c.name;
    }
}

TEST(PdfReconBlocks, AlignmentWidthAndIndents) {
    struct Case {
        const char* name;
        std::vector<TLine> lines;
        Align align;
        double width;  // the frame's, without font data (no line measures)
        double x;
    };
    // Each width is the widest extent plus a pad: 400 + 3 justified, 400 + 6 left, 300 + 6 centred
    // or right. The frame moves left by the share of the pad that its alignment puts before the
    // text, half for centred (50 − 3 = 47) and all for right (50 − 6 = 44), so the glyphs stay
    // where they were. The short last line of the justified case does not count against it.
    const std::vector<Case> cases = {
        {"three flush lines justify, pad 3",
         {line("a", 50, 450, 100), line("b", 50, 449, 114), line("c", 50, 448, 128), line("d", 50, 200, 142)},
         Align::Justify,
         403,
         50},
        {"ragged right is left, pad 6",
         {line("a", 50, 450, 100), line("b", 50, 380, 114), line("c", 50, 300, 128)},
         Align::Left,
         406,
         50},
        {"centred", {line("a", 50, 350, 100), line("b", 100, 300, 114), line("c", 150, 250, 128)}, Align::Center, 306, 47},
        {"right", {line("a", 50, 350, 100), line("b", 150, 350, 114)}, Align::Right, 306, 44},
        {"a tab makes a block justified", {line("1.\tItem", 50, 200, 100)}, Align::Justify, 153, 50},
    };
    for (const Case& c : cases) {
        const auto frames = frames_of(c.lines);
        // This has to stop the test on failure, because the checks after it index the first frame.
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_EQ(frames[0].content.paragraphs.at(0).style.align, c.align) << c.name;
        EXPECT_DOUBLE_EQ(frames[0].frame.width(), c.width) << c.name;
        EXPECT_DOUBLE_EQ(frames[0].xform.e, c.x) << c.name;
    }
    // The indent's paragraph: first indent 6, left indent 0; none in a centred block.
    auto frames = frames_of({line("line one", 50, 400, 100), line("line two", 56, 380, 114), line(kLong, 50, 300, 128)});
    ASSERT_EQ(frames.at(0).content.paragraphs.size(), 2u);
    // The indent is measured from the block's left edge: 56 − 50 = 6.
    EXPECT_EQ(frames[0].content.paragraphs[1].style.first_indent, 6);
    EXPECT_EQ(frames[0].content.paragraphs[1].style.left_indent, 0);
    // A list line: a line separator after it, a hanging indent at the tab.
    TLine item = line("\u2022\tFirst item", 50, 450, 100);
    // The tab is where the text after the bullet starts. Measured from the line's left edge it
    // gives 62 − 50 = 12, the left indent, and the first indent of −12 takes the bullet back to
    // 50.
    item.tab = 62;
    frames = frames_of({item, line("continues here", 50, 300, 114)});
    ASSERT_EQ(frames.at(0).content.paragraphs.size(), 1u);
    const auto& p = frames[0].content.paragraphs[0];
    // The separator breaks the line without ending the paragraph, so the continuation keeps the
    // hanging indent.
    EXPECT_EQ(p.plain_text(), "\u2022\tFirst item\u2028continues here");
    EXPECT_EQ(p.style.first_indent, -12);
    EXPECT_EQ(p.style.left_indent, 12);
}

TEST(PdfReconBlocks, SpacingAndTheFirstBaseline) {
    // A heading 30 above a body paragraph: the paragraph's space before from the line metrics.
    auto frames = frames_of({line("Heading", 50, 200, 100, 24), line(kLong, 50, 450, 130), line(kLong, 50, 450, 144),
                             line("end", 50, 100, 158)});
    ASSERT_EQ(frames.size(), 1u);
    auto& paras = frames[0].content.paragraphs;
    ASSERT_EQ(paras.size(), 2u);
    EXPECT_NEAR(paras[0].style.leading, 14.0 / 24, 1e-9);  // the block's pitch over the heading's height
    EXPECT_NEAR(paras[1].style.leading, 14.0 / 12, 1e-9);
    // The heading's line is 14 high with its baseline 14.2 below its top, so it ends 0.2 above
    // that baseline. The body's baseline lies (14 − 12) / 2 + 9.6 = 10.6 below its own top.
    // Unspaced, the baselines would be 10.6 − 0.2 = 10.4 apart; they are 30 apart, which leaves
    // 19.6.
    EXPECT_NEAR(paras[1].style.space_before, 19.6, 1e-9);
    // The first baseline stays: the frame's top lies (leading − 1) × height / 2 + ascent above it.
    EXPECT_NEAR(frames[0].xform.f, 100 - ((14.0 / 24 - 1) * 24 / 2 + 19.2), 1e-9);
    // Lines crowding the heading: never a negative space before.
    for (double dy : {6.0, 9.0, 12.0, 20.0}) {
        // Baselines this close can leave less room than the lines' own boxes take, and the
        // difference would come out below zero. Whether the two lines share a block is left open,
        // so the check goes through whatever frames result.
        frames = frames_of({line("Heading", 50, 200, 100, 24), line("x", 50, 450, 100 + dy)});
        for (const auto& f : frames)
            for (const auto& para : f.content.paragraphs) EXPECT_GE(para.style.space_before, 0) << dy;
    }
}

TEST(PdfReconBlocks, LinesBesideAnInitialJoinTheText) {
    // The lines at 90 start just right of 88, and their baselines, 110 and 124, lie between 98 and
    // 138. Their offset from the column's edge at 50 is therefore the initial's doing and not an
    // indent.
    const std::vector<InitialBounds> initial = {{88, 98, 138}};
    const auto frames =
        frames_of({line("beside", 90, 450, 110), line("also", 90, 450, 124), line(kLong, 50, 450, 138)}, initial);
    ASSERT_EQ(frames.size(), 1u);
    // The frame starts at the column's edge, not at the 90 where its first two lines begin.
    EXPECT_EQ(frames[0].xform.e, 50);
    EXPECT_EQ(frames[0].content.paragraphs.size(), 1u);
    // Without the initial, the indented lines make a paragraph of their own.
    const auto plain = frames_of({line("beside", 90, 450, 110), line("also", 90, 450, 124), line(kLong, 50, 450, 138)});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].content.paragraphs.size(), 2u);
}

TEST(PdfReconBlocks, ManyShortLinesEachAFrame) {
    std::vector<TLine> lines;
    // Odd and even lines lie 200 apart sideways, and lines above one another are 80 apart, too far
    // to join, so no line may find a block to enter.
    for (int i = 0; i < 300; ++i) lines.push_back(line("x", 50 + 200 * (i % 2), 60 + 200 * (i % 2), 100 + 40 * i));
    EXPECT_EQ(frames_of(lines).size(), 300u);
    // Interleaved columns still find their own block, the newest that fits.
    lines.clear();
    // Both columns share their baselines and arrive in turn, so the block made or extended last is
    // always the other column's. Each line has to look past it to find its own.
    for (int i = 0; i < 6; ++i) {
        lines.push_back(line("left side", 50, 250, 100 + 14 * i));
        lines.push_back(line("right side", 320, 520, 100 + 14 * i));
    }
    const auto frames = frames_of(lines);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].content.paragraphs.at(0).plain_text(), "left side left side left side left side left side left side");
}

// ---- grouping ---------------------------------------------------------------------------------

std::vector<std::string> frame_texts(const std::vector<document::Object>& objects) {
    // Objects other than text frames are skipped, so a list of the right texts does not prove that
    // nothing else was made.
    std::vector<std::string> out;
    for (const auto& o : objects)
        if (const auto* p = o.get_if<ParagraphText>()) out.push_back(p->content.plain_text());
    return out;
}

TEST(PdfReconGroup, DirectionsAndDumps) {
    const text::FontLibrary none;
    ::setenv("GW_DEBUG_FRAGS", "", 1);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(group_text({}, none, {}, {}).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    // Only the dump matters here, so the objects are dropped. It shows positions to one decimal,
    // 12.34 as 12.3, and the first three characters of the text.
    group_text({frag("Hello", 12.34, 100)}, none, {}, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "FRAG (  12.3, 100.0) w= 25.0 sz=10.0 chars= 5 rgba=(0,0,0,255) \"Hel\"\u2026\n");
    ::unsetenv("GW_DEBUG_FRAGS");

    struct Case {
        double angle;
        double turn;  // of the frames
    };
    // Frames turn by the angle rounded to hundredths: 0.004 counts as level, 0.006 becomes 0.01
    // and π/2 becomes 1.57. The matrix is compared to within 1e-12, so an unrounded angle would
    // fail.
    for (const Case& c : std::vector<Case>{{0.004, 0}, {-0.004, 0}, {0.006, 0.01}, {std::numbers::pi / 2, 1.57}}) {
        // Two words on one baseline in the direction of the angle.
        const double dx = std::cos(c.angle), dy = std::sin(c.angle);
        // "Hello" is 25 wide, so a second word starting 28 along the direction leaves a gap of 3,
        // which has to read as a space and not as a new frame.
        Frag a = frag("Hello", 100, 100), b = frag("world", 100 + 28 * dx, 100 + 28 * dy);
        a.angle = b.angle = c.angle;
        const auto out = group_text({a, b}, none, {}, {});
        ASSERT_EQ(frame_texts(out), std::vector<std::string>{"Hello world"}) << c.angle;
        const auto& m = out[0].get_if<ParagraphText>()->xform;
        EXPECT_NEAR(m.a, std::cos(c.turn), 1e-12) << c.angle;
        EXPECT_NEAR(m.b, std::sin(c.turn), 1e-12) << c.angle;
        // The first baseline starts where the first word did: one line of leading 1.2 puts it
        // 0.2 × 10 / 2 + 8 below the frame's top.
        const geom::Point start = m.apply({0, 9});
        // The rounded angle may not shift the text. Turning about the page's origin by the 0.0008
        // between π/2 and 1.57 would move this point by about 0.1, far beyond the tolerance.
        EXPECT_NEAR(start.x, 100, 1e-6) << c.angle;
        EXPECT_NEAR(start.y, 100, 1e-6) << c.angle;
    }
    // Turned text is not split by the background samples, level text is.
    const std::vector<BgSampler::Sample> samples = {BgSampler::Solid{{75, 80, 85, 110}, 0.1f},
                                                    BgSampler::Solid{{0, 0, 300, 300}, 0.95f}};
    // The first sample begins at x 75, between the starts of the two words at 50 and 90, and its
    // value differs sharply from that of the area around it. That change of background parts words
    // on one baseline.
    const std::vector<Frag> level = {frag("Left", 50, 100), frag("Right", 90, 100)};
    EXPECT_EQ(frame_texts(group_text(level, none, {}, samples)).size(), 2u);
}

// A frame holding `text` at `size` at (x, top), without a layout.
document::Object frame_at(std::string text, double size, double x, double top) {
    // The frame's origin is its top left corner, so `top` is not a baseline, unlike the y given to
    // the lines and fragments above.
    ParagraphText f;
    f.content = richtext::RichText::plain(std::move(text), 0, size, color::Hsva::from_srgb(0, 0, 0));
    f.frame.kind = document::FrameKind::Box{300};
    f.xform = geom::Affine::translate(x, top);
    return f;
}

TEST(PdfReconGroup, InitialsFoldIntoTheirParagraphs) {
    // The text lacks its first letter, as a paragraph does whose initial was set apart. The merge
    // puts the letter in front without a space.
    const std::string para = "ittle by little the paragraph goes on";
    struct Case {
        const char* name;
        std::vector<document::Object> objects;
        std::vector<std::string> texts;
    };
    // The first case folds, and the next five each change one condition: size ratio (20.4 / 12 =
    // 1.7), number of letters, kind of character, length of the paragraph (7 characters) or its
    // top (120 instead of 99.4). In the last, the initial that comes first in the list is taken
    // and the other keeps its frame.
    const std::vector<Case> cases = {
        {"a 40-point A beside a 12-point paragraph", {frame_at("A", 40, 60, 98), frame_at(para, 12, 90, 99.4)},
         {"A" + para}},
        {"1.7 times the size stays", {frame_at("A", 20.4, 60, 98), frame_at(para, 12, 90, 99.4)}, {"A", para}},
        {"four letters stay", {frame_at("ABCD", 40, 60, 98), frame_at(para, 12, 90, 99.4)}, {"ABCD", para}},
        {"a digit stays", {frame_at("1", 40, 60, 98), frame_at(para, 12, 90, 99.4)}, {"1", para}},
        {"a short paragraph takes none", {frame_at("A", 40, 60, 98), frame_at("seven c", 12, 90, 99.4)}, {"A", "seven c"}},
        {"too far below", {frame_at("A", 40, 60, 98), frame_at(para, 12, 90, 120)}, {"A", para}},
        {"one initial per paragraph",
         {frame_at("A", 40, 60, 98), frame_at("B", 40, 62, 98), frame_at(para, 12, 90, 99.4)},
         {"B", "A" + para}},
    };
    for (const Case& c : cases) {
        // The merge edits the list in place, removing the frames it folds, so it works on a copy
        // of the constant case.
        std::vector<document::Object> objects = c.objects;
        merge_drop_caps(objects);
        EXPECT_EQ(frame_texts(objects), c.texts) << c.name;
    }
    std::vector<document::Object> objects = {frame_at("A", 40, 60, 98), frame_at(para, 12, 90, 99.4)};
    // An indent other than 0 to begin with, so that the 0 expected below shows the merge clearing
    // it.
    objects[1].get_if<ParagraphText>()->content.paragraphs[0].style.first_indent = 8;
    merge_drop_caps(objects);
    // The initial's own frame is gone, which makes the paragraph the first object.
    ASSERT_EQ(objects.size(), 1u);
    const auto& f = *objects[0].get_if<ParagraphText>();
    EXPECT_EQ(f.xform.e, 60);  // moved to the initial's left
    EXPECT_EQ(f.content.paragraphs[0].style.first_indent, 0);
    EXPECT_TRUE(f.content.paragraphs[0].runs[0].top_align);  // it reaches further below than above
    EXPECT_FALSE(f.content.paragraphs[0].runs[0].no_line_height);
}

TEST(PdfReconGroup, TwoColumnsReadAsTwoFrames) {
    const text::FontLibrary none;
    std::vector<Frag> frags;
    // The fragments come row by row across both columns, 50 to 250 and 270 to 470, with only 20
    // between them. No background samples are passed, so the columns must be told apart by the
    // positions of the text alone, or each row would read as one line.
    for (int i = 0; i < 8; ++i) {
        frags.push_back(recon_fixture::wide("left " + std::to_string(i), 50, 100 + 14 * i, 200));
        frags.push_back(recon_fixture::wide("right " + std::to_string(i), 270, 100 + 14 * i, 200));
    }
    const auto texts = frame_texts(group_text(frags, none, {}, {}));
    EXPECT_EQ(texts, (std::vector<std::string>{"left 0 left 1 left 2 left 3 left 4 left 5 left 6 left 7",
                                               "right 0 right 1 right 2 right 3 right 4 right 5 right 6 right 7"}));
}

}  // namespace
