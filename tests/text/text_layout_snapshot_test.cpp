// Layouts of a table of paragraphs (justify, hyphenation, tabs and leaders,
// obstacles, drop capitals, lists, mixed sizes, shifted and top-aligned runs)
// against a recorded snapshot, field by field and bit for bit: a change to
// how lines are broken or assembled that moves any glyph, stop or metric
// shows here, with the case and line it first touches.
//
// The metrics are fixed but uneven (advances differ by character and face),
// so that positions are sums that rounding can tell apart. To record the
// snapshot again after a deliberate change of results, run the test with
// PAGERA_WRITE_SNAPSHOTS=1 and review the difference.
#include "source_paths.h"
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "text/richtext.h"
#include "text/text_layout.h"
#include "obstacle_fixture.h"
#include "text/text_layout_detail.h"

namespace {

using namespace text_layout;
using richtext::Align;
using richtext::Paragraph;
using richtext::ParagraphStyle;
using richtext::RichText;
using richtext::TextRun;

// Lays out a table of cases with a synthetic shaper and writes each result out as lines of text.
// Cases pass from cases() through detail::layout_with to describe(), and describe_all() gathers
// the text. One test compares that text with the recorded file, or records it when asked, while
// the other searches it for the features the table has to reach. The wording of the text is
// therefore shared between the writer, the recorded file and the searches. The global WRAP_MIN_EM
// is set for each case and put back after it.
class UnevenShaper : public detail::Shaper {
public:
    std::optional<std::size_t> face(const TextRun& run) override {
        // Font 99 plays the face that cannot be found; the "no face" run in the run styles case
        // uses it.
        if (run.font == 99) return std::nullopt;
        return std::size_t(run.font);
    }
    detail::ShapedText shape(std::size_t face, std::string_view text, double size) override {
        detail::ShapedText s;
        shape_into(face, text, size, s);
        return s;
    }
    void shape_into(std::size_t face, std::string_view text, double size, detail::ShapedText& s) override {
        // The caller may pass in a result that already holds glyphs, so the old ones have to go
        // before new ones are appended.
        s.glyphs.clear();
        float x = 0;
        const float scale = face == 1 ? 1.1f : 1.0f;
        for (char32_t c : utf8::chars(text)) {
            // The id is kept apart from the character code, so a mix-up of the two would change
            // the digest, which covers both. The position is stored before x advances, so it is
            // the glyph's left edge.
            s.glyphs.push_back({std::uint32_t(c) + 3, x, 0.0f});
            // At size 10 in face 0, 'a' (97 % 7 = 6) advances about 6.12, 'b' (98 % 7 = 0) 3.3 and
            // a space 2.7. Face 1 makes each a tenth wider.
            x += float(size) * scale * (c == ' ' ? 0.27f : 0.33f + 0.047f * float(c % 7));
        }
        s.advance = x;
        s.ascent = float(0.8 * size);
        s.descent = float(0.21 * size);
        s.cap_height = float(0.7 * size);
    }
    std::optional<double> glyph_top(std::size_t, std::uint32_t glyph, double size) override {
        // Tops lie between 0.60 and 0.72 of the size, depending on the glyph. For 'O' the id is 79
        // + 3 = 82 and 82 % 13 = 4, which gives 0.64 × size.
        return (0.6 + 0.01 * double(glyph % 13)) * size;
    }
};

TextRun run(std::string text, double size = 10, std::uint64_t font = 0) {
    TextRun r;
    r.text = std::move(text);
    r.size = size;
    r.font = font;
    return r;
}

Paragraph para(std::vector<TextRun> runs, ParagraphStyle style = {}) {
    Paragraph p;
    p.style = std::move(style);
    p.runs = std::move(runs);
    return p;
}

ParagraphStyle aligned(Align a) {
    ParagraphStyle st;
    st.align = a;
    return st;
}

// A null language leaves the style's own default language in place.
ParagraphStyle hyphenated(Align a, const char* language = nullptr) {
    ParagraphStyle st = aligned(a);
    st.auto_hyphenate = true;
    if (language) st.language = language;
    return st;
}

using obstacle_fixture::box;

// Its sides slope, so the room beside it changes from one line to the next, which a box does not
// test.
WrapObstacle diamond(double cx, double cy, double r) {
    geom::BezPath p;
    p.move_to({cx, cy - r});
    p.line_to({cx + r, cy});
    p.line_to({cx, cy + r});
    p.line_to({cx - r, cy});
    p.close_path();
    return *WrapObstacle::from_bez(p, {4, 2, 4, 2});
}

// prose() picks words by index modulo the size of this array, so adding, removing or reordering a
// word changes the generated paragraphs and their snapshot.
const char* const kWords[] = {"the", "typesetting", "of", "long", "documents", "depends", "on", "careful",
                              "hyphenation", "and", "a", "line", "breaker", "that", "handles", "paragraphs",
                              "quickly", "while", "keeping", "every", "measurement", "exact", "when",
                              "columns", "wrap", "around", "pictures", "illustrations", "independently"};

// Paragraphs of three runs in two faces and sizes, as a long document has them.
std::vector<Paragraph> prose(int count, bool hyphenate, unsigned seed) {
    const auto next = [&] {
        // A generator written out here gives the same words with any standard library. The
        // unsigned product wraps around by definition, and the result lies in 0 to 32767.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    std::vector<Paragraph> out;
    for (int p = 0; p < count; ++p) {
        ParagraphStyle st = hyphenate ? hyphenated(Align::Left) : aligned(Align::Left);
        st.space_after = 6;
        // Replaces the alignment passed just above: paragraphs 0, 1 and 2 are justified, left and
        // right aligned, and then the cycle repeats.
        st.align = p % 3 == 0 ? Align::Justify : p % 3 == 1 ? Align::Left : Align::Right;
        std::vector<TextRun> runs;
        for (int r = 0; r < 3; ++r) {
            // The middle run is bold, size 12 and in face 1; the runs around it are size 11 in
            // face 0, the last one italic.
            TextRun t = run("", r == 1 ? 12 : 11, std::uint64_t(r % 2));
            t.bold = r == 1;
            t.italic = r == 2;
            for (int w = 0; w < 14; ++w) {
                t.text += kWords[next() % std::size(kWords)];
                // With 14 words a run, only the ninth (w = 8) is followed by a comma. Each run
                // ends in a space, so no word continues into the next run.
                t.text += w % 9 == 8 ? ", " : " ";
            }
            runs.push_back(std::move(t));
        }
        out.push_back(para(std::move(runs), st));
    }
    return out;
}

// The table fills these fields by position, so a new field belongs at the end. A width of 0 means
// no limit, height_limit counts only together with stop_early, and wrap_min is the value given to
// WRAP_MIN_EM, in ems.
struct Case {
    std::string name;
    std::vector<Paragraph> paragraphs;
    double width = 200;
    std::vector<WrapObstacle> obstacles;
    double height_limit = 0;
    bool stop_early = false;
    double wrap_min = 2.0;
};

// The order of the cases is the order of the snapshot. A case added anywhere but at the end shifts
// the recorded lines after it, and the comparison then fails from that point on.
std::vector<Case> cases() {
    std::vector<Case> c;
    const std::string sentence = "Breaking lines quickly keeps every measurement exact, around pictures and tables.";
    for (Align a : {Align::Left, Align::Center, Align::Right, Align::Justify})
        c.push_back({"align " + std::string(richtext::name(a)),
                     {para({run(sentence), run(" Bolder words follow ", 13, 1), run(sentence, 8)}, aligned(a))}});
    for (Align a : {Align::Left, Align::Justify}) {
        c.push_back({"hyphenated " + std::string(richtext::name(a)),
                     {para({run(sentence + " Independently illustrated documentation."), run(sentence, 12, 1)},
                           hyphenated(a))},
                     90});
    }
    // The compound has 34 letters of at least 3.3 points each, over 112 in all, so it cannot fit
    // in a column of 80 and has to be broken inside.
    c.push_back({"hyphenated german",
                 {para({run("Die Silbentrennung bricht Donaudampfschifffahrtsgesellschaft und Rechtschreibreform.")},
                       hyphenated(Align::Justify, "de-1996"))},
                 80});
    c.push_back({"soft hyphens, zero-width spaces, separators",
                 {para({run("extra\u00ADordinary con\u00ADcat\u00ADe\u00ADna\u00ADtion "
                            "a\u200Bb\u200Bc\u200Bd\u200Be\u200Bf\u200Bg\u200Bh forced\u2028break\u2028\u2028end")})},
                 45});
    {
        // The four stops differ in both alignment and leader. In the first paragraph the third tab
        // leads to a number with a point on one line and with a comma on the next, and both go to
        // the decimal stop.
        ParagraphStyle st;
        st.tab_stops = {{60, richtext::TabAlign::Left, richtext::TabLeader::Dots},
                        {120, richtext::TabAlign::Center, richtext::TabLeader::None},
                        {180, richtext::TabAlign::Decimal, richtext::TabLeader::Dashes},
                        {240, richtext::TabAlign::Right, richtext::TabLeader::Line}};
        c.push_back({"explicit tabs",
                     {para({run("a\tleft\tcentred\t12.50\tpage 7\u2028\tx\t\t3,25\t9")}, st),
                      para({run("Chapter one\t\t\t\t12")}, st)},
                     250});
        // In a column of 150 the stops at 180 and 240 lie beyond the right edge.
        c.push_back({"tabs near the edge", {para({run("Entry title that is long\t\t\t\t123")}, st)}, 150});
    }
    c.push_back({"default tabs", {para({run("a\tbb\tccc\tdddd\teeeee\tf")})}, 150});
    {
        ParagraphStyle st = aligned(Align::Justify);
        // Tabs in a justified paragraph without stops act as springs that share the free space. A
        // '.' right after the tab becomes the spring's leader, so ".two" covers the filled kind
        // and the first line the blank kind.
        c.push_back({"justified springs", {para({run("left\tmiddle\tright\u2028one\t.two")}, st)}, 150});
    }
    // The first box leaves up to 70 points on each side, well above the minimum of 2 × 11 = 22, so
    // lines can be cut in two. The last box runs past the column's right edge.
    c.push_back({"obstacles",
                 {para({run(sentence + " " + sentence + " " + sentence, 11)}, aligned(Align::Justify)),
                  para({run(sentence + " " + sentence, 12, 1)}, aligned(Align::Left))},
                 200,
                 {box(70, 10, 130, 60, {6, 6, 6, 6}), diamond(30, 110, 25), box(150, 90, 260, 120)}});
    // The minimum is now 7 × 11 = 77 points a side. The box leaves 100 and 120, so both sides
    // still qualify. The 0 and false are there only to reach wrap_min.
    c.push_back({"loose wrapping",
                 {para({run(sentence + " " + sentence, 11)})},
                 300,
                 {box(100, 0, 180, 40)},
                 0,
                 false,
                 7.0});
    // The box is wider than the column on both sides, so no line finds room at its height and the
    // text has to go on below it.
    c.push_back({"obstacle across the column", {para({run(sentence)}), para({run(sentence)})}, 150,
                 {box(-10, 20, 400, 70)}});
    {
        ParagraphStyle st = aligned(Align::Justify);
        st.drop_lines = 3;
        st.drop_chars = 2;
        ParagraphStyle after;
        // A negative space before moves the following paragraph up towards the end of the one with
        // the capital.
        after.space_before = -20;
        c.push_back({"drop capital",
                     {para({run("Once upon a time " + sentence + " " + sentence, 12)}, st),
                      para({run(sentence, 12)}, after)},
                     160});
    }
    {
        ParagraphStyle n;
        n.list = richtext::ListKind::Numbered;
        ParagraphStyle deeper = n;
        deeper.list_level = 1;
        ParagraphStyle b;
        b.list = richtext::ListKind::Bullet;
        // Numbering has to carry on past the nested item and the bullet, and the last item has a
        // marker but no text.
        c.push_back({"lists",
                     {para({run("first item " + sentence)}, n), para({run("second")}, n),
                      para({run("nested " + sentence)}, deeper), para({run("bullet")}, b), para({}, n)},
                     180});
    }
    {
        ParagraphStyle st;
        st.first_indent = 18;
        st.left_indent = 12;
        st.right_indent = 9;
        st.space_before = 4;
        st.space_after = 7;
        st.leading = 1.5;
        ParagraphStyle hanging = st;
        // Cancels the left indent of 12, so the first line starts at the column's edge while the
        // others stay indented.
        hanging.first_indent = -12;
        ParagraphStyle exact;
        exact.line_exact = 17.5;
        c.push_back({"indents and spacing",
                     {para({run(sentence)}, st), para({run(sentence, 9)}, hanging), para({run(sentence, 14)}, exact),
                      para({})},
                     170});
    }
    {
        TextRun sup = run("2", 10);
        sup.baseline_shift = 3;
        TextRun sub = run("i", 10);
        sub.baseline_shift = -2;
        TextRun top = run("TOP", 10);
        top.top_align = true;
        TextRun tall = run("tall", 24);
        tall.no_line_height = true;
        TextRun tracked = run("tracked text", 10);
        tracked.tracking = 1.5;
        TextRun narrow = run("narrow text", 10);
        narrow.scale_x = 0.6;
        TextRun hidden = run("hidden", 10);
        hidden.hidden = true;
        // The usual uppercase of ß is the two letters SS, so capitals may be longer than the text
        // they come from.
        TextRun caps = run("All caps and Straße", 10);
        caps.all_caps = true;
        TextRun small = run("Small Caps", 10);
        small.small_caps = true;
        TextRun missing = run("no face", 10, 99);
        TextRun coloured = run(" coloured ", 10);
        coloured.color = color::Hsva{0.5, 1, 1, 1};
        coloured.underline = true;
        c.push_back({"run styles",
                     {para({run("x"), sup, run(" a"), sub, run(" "), top, run(" mixed "), tall, run(" "), tracked,
                            run(" "), narrow, hidden, run(" "), caps, run(" "), small, missing, coloured,
                            run("end")},
                           aligned(Align::Justify))},
                     120});
    }
    // Spaces at both ends, a word wider than the column, and a paragraph of nothing but spaces.
    c.push_back({"edges of lines",
                 {para({run("   leading spaces and trailing spaces   ")}),
                  para({run("Overlongwordthatcannotfitanywhereatall and more")}), para({run("    ")})},
                 60});
    c.push_back({"no limit", {para({run(sentence + " " + sentence)})}, 0});
    c.push_back({"height limit", prose(6, false, 7), 250, {}, 120, true});
    c.push_back({"prose", prose(8, false, 11), 260});
    c.push_back({"prose hyphenated", prose(8, true, 13), 230});
    c.push_back({"prose around pictures", prose(8, true, 17), 300,
                 {box(180, 30, 320, 180, {6, 6, 6, 6}), box(-20, 260, 90, 330, {6, 6, 6, 6}), diamond(150, 420, 60)}});
    return c;
}

// Bits, not decimals: equal text means equal values.
std::string bits(double v) {
    // The longest finite double in this form takes 24 characters, so the buffer has room to spare.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

std::string hex(std::uint64_t v) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

// Bytes are taken by shifting, lowest first, so the digest does not depend on the machine's byte
// order. Changing a constant, or the order in which values are added, changes the recorded
// digests.
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    // Hashes the bit pattern, so 0.0 and -0.0 count as different. With this overload beside the
    // integer one, a 32-bit integer argument would be ambiguous, which is why callers cast to
    // std::uint64_t.
    void add(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        add(u);
    }
};

std::string color_text(const color::Hsva& c) {
    return bits(c.h) + "," + bits(c.s) + "," + bits(c.v) + "," + bits(c.a);
}

// The glyphs as text (readable in a difference) and a digest of their every field.
std::string glyphs_text(std::span<const PlacedGlyph> glyphs) {
    std::string chars;
    Fnv f;
    for (const PlacedGlyph& g : glyphs) {
        utf8::append(chars, g.ch);
        f.add(g.x);
        f.add(std::uint64_t(g.id));
        f.add(std::uint64_t(g.ch));
    }
    return std::to_string(glyphs.size()) + " '" + chars + "' " + hex(f.h);
}

// One text line per value group of the layout: what a line, segment or stop list holds, in full.
std::vector<std::string> describe(const LaidOut& lo) {
    std::vector<std::string> out;
    // An absent optional is written as "-", here and below, so that it cannot be taken for a zero.
    out.push_back("width " + bits(lo.width) + " height " + bits(lo.height) + " stopped " +
                  (lo.stopped_at ? std::to_string(*lo.stopped_at) : "-") + " lines " +
                  std::to_string(lo.lines.size()));
    for (std::size_t i = 0; i < lo.lines.size(); ++i) {
        const LineRef l = lo.lines[i];
        out.push_back("line " + std::to_string(i) + " paragraph " + std::to_string(l.paragraph()) + " start " +
                      std::to_string(l.start()) + " baseline " + bits(l.baseline()) + " ascent " +
                      bits(l.ascent()) + " descent " + bits(l.descent()));
        if (const auto& m = l.marker())
            out.push_back("  marker x " + bits(m->x) + " size " + bits(m->size) + " font " +
                          std::to_string(m->font) + " embedded " +
                          (m->embedded ? std::to_string(*m->embedded) : "-") + " color " + color_text(m->color) +
                          " glyphs " + glyphs_text(m->glyphs));
        for (const Segment& s : l.segments()) {
            // The second test searches for some of these labels. The fill is written as its code
            // point, so a dot leader reads "fill 46" and a blank spring "fill 32".
            std::string look = "  segment x " + bits(s.x) + " width " + bits(s.width) + " shift " + bits(s.shift) +
                               " size " + bits(s.size) + " font " + std::to_string(s.font) + " embedded " +
                               (s.embedded ? std::to_string(*s.embedded) : "-") + " scale " + bits(s.scale_x) +
                               " color " + color_text(s.color) + " fill " +
                               (s.fill ? std::to_string(std::uint32_t(*s.fill)) : "-") + " flags " +
                               std::to_string(s.bold) + std::to_string(s.italic) + std::to_string(s.underline) +
                               std::to_string(s.strikethrough) + std::to_string(s.dstrike) + " ustyle " +
                               std::to_string(s.underline_style) + " effect " + std::to_string(s.effect) +
                               " ucolor " + (s.underline_color ? color_text(*s.underline_color) : "-") +
                               " highlight " + (s.highlight ? color_text(*s.highlight) : "-");
            out.push_back(look);
            out.push_back("    glyphs " + glyphs_text(s.glyphs));
        }
        // The digest covers each stop, while only the first and last are spelled out. An empty
        // list must skip that part, since it has no front or back to read.
        Fnv f;
        const Stops stops = l.stops();
        for (const CaretStop st : stops) {
            f.add(std::uint64_t(st.pos));
            f.add(st.x);
        }
        out.push_back("  stops " + std::to_string(stops.size()) +
                      (stops.empty() ? std::string()
                                     : " first " + std::to_string(stops.front().pos) + "@" + bits(stops.front().x) +
                                           " last " + std::to_string(stops.back().pos) + "@" +
                                           bits(stops.back().x)) +
                      " " + hex(f.h));
    }
    return out;
}

std::vector<std::string> describe_all() {
    std::vector<std::string> out;
    for (const Case& c : cases()) {
        RichText rt;
        rt.paragraphs = c.paragraphs;
        // The wrap minimum is a global that the layout reads, so it is set before the call and
        // restored afterwards. Otherwise one case's value would carry over into later cases and
        // tests.
        const double saved = WRAP_MIN_EM;
        WRAP_MIN_EM = c.wrap_min;
        UnevenShaper shaper;
        const LaidOut lo = detail::layout_with(rt, shaper, c.obstacles, c.width, c.height_limit, c.stop_early);
        WRAP_MIN_EM = saved;
        out.push_back("case " + c.name);
        for (std::string& s : describe(lo)) out.push_back(std::move(s));
    }
    return out;
}

// The path is joined at compile time, so PAGERA_SOURCE_DIR has to expand to a string literal.
const char* const kSnapshot = PAGERA_SOURCE_DIR "/tests/text/snapshots/layout_lines.txt";

TEST(LayoutSnapshot, EveryFieldOfATableOfLayoutsIsAsRecorded) {
    const std::vector<std::string> got = describe_all();
    // Only the exact value "1" records; anything else, or no variable, compares.
    if (const char* w = std::getenv("PAGERA_WRITE_SNAPSHOTS"); w && std::string_view(w) == "1") {
        // Binary mode, here and when reading, keeps line ends as a single '\n' on every platform,
        // so the recorded bytes do not depend on where they were written.
        std::ofstream f(kSnapshot, std::ios::binary);
        for (const std::string& s : got) f << s << '\n';
        ASSERT_TRUE(f.good()) << kSnapshot;
        // Skipping also leaves the test, so a recording run never goes on to compare and does not
        // count as a pass.
        GTEST_SKIP() << "snapshot written to " << kSnapshot;
    }
    std::ifstream f(kSnapshot, std::ios::binary);
    ASSERT_TRUE(f.good()) << "missing " << kSnapshot;
    std::vector<std::string> want;
    for (std::string s; std::getline(f, s);) want.push_back(s);
    std::string current_case;
    // Stops at the shorter of the two lists; the size check after the loop reports lines that are
    // missing or left over. The first difference ends the test, because the lines after it are
    // likely to differ as well.
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        // rfind from position 0 asks whether the line starts with "case ", so the failure message
        // can name the case it is in.
        if (want[i].rfind("case ", 0) == 0) current_case = want[i];
        ASSERT_EQ(got[i], want[i]) << current_case << ", snapshot line " << i + 1;
    }
    EXPECT_EQ(got.size(), want.size());
}

// The snapshot is only as good as what it holds: the table reaches every
// kind of piece and placement it means to pin.
TEST(LayoutSnapshot, TheTableReachesWhatItPins) {
    const std::vector<std::string> got = describe_all();
    // Looks for the text anywhere in any line of any case, so a needle has to be specific enough
    // to match only what it stands for.
    const auto has = [&](std::string_view needle) {
        for (const std::string& s : got)
            if (s.find(needle) != s.npos) return true;
        return false;
    };
    EXPECT_TRUE(has("marker x")) << "a list marker";
    EXPECT_TRUE(has("fill 46")) << "a dot leader";
    EXPECT_TRUE(has("fill 32")) << "a justified spring";
    // The quote and space after the soft hyphen are the end of the glyph text, so it matches only
    // where the hyphen is the last glyph of its segment or marker.
    EXPECT_TRUE(has("\u00AD' ")) << "a line ending in a hyphen";
    // This matches the leading digit of the position, as "stopped 612" would, so it depends on the
    // text of the height limit case.
    EXPECT_TRUE(has("stopped 6")) << "an early stop";
    // Hyphenated lines, obstacles splitting lines (two lines sharing a baseline).
    bool split = false;
    std::string last_baseline;
    for (const std::string& s : got) {
        const auto at = s.find(" baseline ");
        // Only the "line" entries carry a baseline; segments, markers and stops are indented and
        // drop out here.
        if (s.rfind("line ", 0) != 0 || at == s.npos) continue;
        const std::string b = s.substr(at, s.find(" ascent") - at);
        // The two parts of a split line follow each other in the output, so comparing with the
        // previous line is enough. Equal text means equal bits.
        if (b == last_baseline) split = true;
        last_baseline = b;
    }
    EXPECT_TRUE(split) << "a line cut in two by an obstacle";
}

}  // namespace
