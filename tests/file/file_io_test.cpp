/*
 * Checks how rich text records and fills are written as JSON and read back: equal values after a
 * round trip, exact output text, defaults for absent keys, and error messages with their
 * positions. Builder functions return fresh, fully populated records, which the round-trip,
 * non-finite, damage and written-file tests serialize and parse again. The reading tests go the
 * other way and start from small JSON texts, which string helpers extend, cut or mark before they
 * are parsed. No mutable state is shared, so the tests can run in any order, but several depend on
 * the exact shape of the builders' output, such as which run is empty.
 */
#include "file/file_io.h"

#include <gtest/gtest.h>

#include "json_read.h"

#include <cmath>
#include <limits>
#include <random>
#include <variant>

namespace {

using color::Hsva;
using document::FillStyle;
using document::GradStop;
using document::MidStops;
using namespace richtext;

using json_read::error_of;
using json_read::read_ok;

// The smallest run the reader accepts: only the eight required keys.
constexpr std::string_view kRun =
    R"({"text": "a", "font": 0, "size": 12, "color": [0, 0, 0, 1], "bold": false, )"
    R"("italic": false, "underline": false, "strikethrough": false})";
// The seven required keys, each with the value a default ParagraphStyle holds, so that reading
// this text alone must equal ParagraphStyle{}. A changed default in the model has to be followed
// here.
constexpr std::string_view kStyle =
    R"({"align": "Left", "leading": 1.2, "space_before": 0, "space_after": 0, )"
    R"("first_indent": 0, "left_indent": 0, "right_indent": 0})";

// Adds members to an object text by inserting them before its last character. The base must
// therefore end in its closing brace, with nothing after it, and must already hold a member, since
// a comma is put in front of the addition.
std::string with(std::string_view base, std::string_view extra) {
    std::string s(base);
    s.insert(s.size() - 1, std::string(", ") + std::string(extra));
    return s;
}

// The text with "@" before its last closing brace, where a missing key is reported.
std::string at_end(std::string s) {
    // The last brace of the string is the one found, so for a nested record the mark has to be set
    // on the inner text before it is joined into the outer one.
    s.insert(s.rfind('}'), "@");
    return s;
}

// Changes the first occurrence and leaves later ones alone. A missing pattern is reported by the
// expectation, which does not stop the function; the replace call then throws std::out_of_range
// because its position is npos.
std::string replaced(std::string s, std::string_view from, std::string_view to) {
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
}

// Builds a linear fill with one middle stop per offset. The hue repeats the offset, so a stop that
// came back with another stop's colour would show up in the comparison. An empty list gives a fill
// without middle stops.
FillStyle linear(std::vector<double> offs, bool with_geom) {
    FillStyle::Linear l;
    l.a = Hsva{0.1f, 0.5f, 1.0f, 1.0f};
    l.b = Hsva{0.9f, 0.25f, 0.125f, 0.38f};
    // Offsets may come in any order, as the callers pass them unsorted and with duplicates.
    for (double o : offs) l.mid.insert(GradStop{o, Hsva{static_cast<float>(o), 1, 1, 1}});
    if (with_geom) l.geom = document::LinearGeom{{10.5, -3}, {612, 792}};
    return FillStyle(l);
}

// The radial counterpart, with one fixed middle stop. Its end colour has alpha 0, which must
// survive although the colour is then invisible.
FillStyle radial(bool with_geom) {
    FillStyle::Radial g;
    g.a = Hsva{0, 0, 0, 1};
    g.b = Hsva{1, 1, 1, 0};
    g.mid.insert(GradStop{0.5, Hsva{0.3f, 0.3f, 0.3f, 0.3f}});
    if (with_geom) g.geom = document::RadialGeom{{100, 100}, 50};
    return FillStyle(g);
}

// Gives every field a value that differs from the default, so a field forgotten by the writer or
// the reader breaks the round trip. Integers sit at the top of their range where that matters: the
// font is the largest 64-bit value, which a detour through double would round.
TextRun full_run() {
    TextRun r;
    // Mixes multi-byte UTF-8, a character outside the basic plane, quotes, a backslash, control
    // characters and the U+2028 line separator. The space after \x01 is needed: without it the d
    // and e of "del" would be read as further hex digits of the escape.
    r.text = "Grüße, 世界 \xf0\x9f\x98\x80 \"quoted\" \\ tab\t nl\n cr\r nul\x01 del\x7f ls\xe2\x80\xa8";
    r.font = 18446744073709551615u;
    r.size = 10.5;
    r.color = Hsva{0.6f, 0.7f, 0.8f, 0.9f};
    r.bold = r.italic = r.underline = r.strikethrough = true;
    r.tracking = -0.25;
    r.baseline_shift = 3;
    r.embedded = 4294967295u;
    r.top_align = r.no_line_height = true;
    r.note = 9;
    r.all_caps = r.small_caps = r.hidden = r.dstrike = true;
    r.underline_style = 255;
    r.underline_color = Hsva{0.1f, 0.2f, 0.3f, 0.4f};
    r.highlight = Hsva{0.5f, 0.5f, 1, 1};
    r.scale_x = 0.8;
    r.effect = 4;
    r.char_style = "Emphasis";
    // Zero is a set value here and must not come back as an unset optional.
    r.comment = 0;
    return r;
}

// Sets each paragraph field away from its default, including a negative indent and a very small
// one, 1e-7, that tests how tiny numbers are written.
ParagraphStyle full_style() {
    ParagraphStyle s;
    s.align = Align::Justify;
    s.leading = 1.5;
    s.space_before = 6;
    s.space_after = 12.25;
    s.first_indent = -18;
    s.left_indent = 36;
    s.right_indent = 1e-7;
    s.list = ListKind::Numbered;
    s.list_level = 3;
    // Deliberately not in ascending position, because the order of tab stops belongs to the record
    // and equality would fail if reading sorted them.
    s.tab_stops = {{300, TabAlign::Decimal, TabLeader::Dots}, {72, TabAlign::Right, TabLeader::Line}};
    s.page_break_before = s.auto_hyphenate = s.widow_orphan = s.keep_lines = s.keep_with_next = true;
    s.language = "de-CH";
    s.line_exact = 14.4;
    s.drop_lines = 3;
    // The default is 1, so this zero has to be written and read as a real value.
    s.drop_chars = 0;
    s.background = linear({0.2, 0.8}, true);
    return s;
}

// Combines the extremes in one text: a paragraph with everything set, one without runs, and one
// with a plain run. Other tests index into it. The first paragraph's second run must stay a
// default run with empty text, since one test finds it by that empty text, and the second
// paragraph must stay finite.
RichText full_text() {
    RichText t;
    Paragraph p1;
    p1.style = full_style();
    p1.runs = {full_run(), TextRun{}};
    p1.style_name = "Body";
    Paragraph p2;  // every optional value unset, no runs
    Paragraph p3;
    p3.runs.push_back(TextRun{});
    p3.runs[0].text = "plain";
    t.paragraphs = {p1, p2, p3};
    return t;
}

// Writes a value, parses it, and compares both the record and its second writing with the first.
// The value must hold finite numbers, as NaN differs from itself and infinities are written as
// other numbers. A failed parse leaves this helper but not the calling test, so the remaining
// records are still tried; the label tells which one failed.
template <class T>
void expect_round_trip(const T& value, const char* what) {
    const std::string text = json::to_text(value);
    auto back = json::parse<T>(text);
    ASSERT_TRUE(back) << what << ": " << back.error() << "\n" << text;
    EXPECT_TRUE(*back == value) << what << "\n" << text;
    EXPECT_EQ(json::to_text(*back), text) << what;
}

TEST(FileIoRecords, WriteThenReadGivesTheSameRecords) {
    expect_round_trip(full_text(), "rich text, every optional set and unset");
    expect_round_trip(RichText{}, "rich text without paragraphs");
    expect_round_trip(full_run(), "run with non-ASCII and control characters");
    expect_round_trip(TextRun{}, "default run");
    expect_round_trip(full_style(), "paragraph style");
    expect_round_trip(ParagraphStyle{}, "default paragraph style");
    NamedStyle named{"Heading 1", full_style(), full_run(), "Body", "Body Text"};
    expect_round_trip(named, "named style");
    expect_round_trip(NamedStyle{}, "named style, nothing optional");
    CharStyle cs;
    // With nothing but the name set, each optional property has to come back unset.
    cs.name = "Strong";
    expect_round_trip(cs, "character style with nothing set");
    // The values are positional and follow the member order of CharStyle, so reordering its
    // members means reordering these. Several flags are set to false on purpose: an optional
    // holding false must not turn into an empty one.
    cs = CharStyle{"All", 3, 9.5, Hsva{1, 2, 3, 4}, false, true, false, 2, true, false, 0.5, -1,
                   true, false, 1.25, 1};
    expect_round_trip(cs, "character style with everything set");

    // Covers the three kinds of fill with and without geometry. The list 0.9, 0.1, 0.5, 0.5 has
    // two identical stops, and both must survive; the list of eight reaches the limit on middle
    // stops and touches both ends, 0 and 1.
    const std::pair<const char*, FillStyle> fills[] = {
        {"solid", FillStyle::solid(Hsva{0.38f, 0.1f, 1e-8f, 1})},
        {"linear", linear({}, false)},
        {"linear with geometry", linear({}, true)},
        {"linear with stops", linear({0.9, 0.1, 0.5, 0.5}, false)},
        {"linear with 8 stops and geometry", linear({0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 1}, true)},
        {"radial", radial(false)},
        {"radial with geometry", radial(true)},
    };
    for (const auto& [what, fill] : fills) expect_round_trip(fill, what);
}

// Pins the saved format itself: key order, two-space indentation, null for unset optionals, and a
// decimal point on whole floating-point numbers, as in 612.0 against the integer font 0. A round
// trip alone would not notice a change that writer and reader made together.
TEST(FileIoRecords, GoldenTextOfAParagraph) {
    Paragraph p;
    p.style.tab_stops = {{72, TabAlign::Left, TabLeader::None}};
    p.style.background = FillStyle::solid(Hsva{0.1f, 1, 1, 1});
    TextRun r;
    r.text = "Hi\n";
    r.size = 612;
    // A float has to be written with the digits that identify it as a float, giving 0.38, and not
    // with the longer tail it shows once widened to double.
    r.color = Hsva{0, 0, 0.38f, 1};
    r.highlight = Hsva{0.1f, 0.2f, 0.3f, 0.4f};
    p.runs = {r};
    p.style_name = "Body";
    // In a raw string literal the \n inside "Hi\n" stays a backslash and an n, which is the JSON
    // escape expected in the file, while the real line breaks here are the layout of the output.
    const std::string expected = R"({
  "style": {
    "align": "Left",
    "leading": 1.2,
    "space_before": 0.0,
    "space_after": 0.0,
    "first_indent": 0.0,
    "left_indent": 0.0,
    "right_indent": 0.0,
    "list": "None",
    "list_level": 0,
    "tab_stops": [
      {
        "pos": 72.0,
        "align": "Left",
        "leader": "None"
      }
    ],
    "page_break_before": false,
    "auto_hyphenate": false,
    "language": null,
    "widow_orphan": false,
    "keep_lines": false,
    "keep_with_next": false,
    "line_exact": null,
    "drop_lines": 0,
    "drop_chars": 1,
    "background": {
      "Solid": {
        "h": 0.1,
        "s": 1.0,
        "v": 1.0,
        "a": 1.0
      }
    }
  },
  "runs": [
    {
      "text": "Hi\n",
      "font": 0,
      "size": 612.0,
      "color": {
        "h": 0.0,
        "s": 0.0,
        "v": 0.38,
        "a": 1.0
      },
      "bold": false,
      "italic": false,
      "underline": false,
      "strikethrough": false,
      "tracking": 0.0,
      "baseline_shift": 0.0,
      "embedded": null,
      "top_align": false,
      "no_line_height": false,
      "note": null,
      "all_caps": false,
      "small_caps": false,
      "hidden": false,
      "dstrike": false,
      "underline_style": 0,
      "underline_color": null,
      "highlight": {
        "h": 0.1,
        "s": 0.2,
        "v": 0.3,
        "a": 0.4
      },
      "scale_x": 1.0,
      "effect": 0,
      "char_style": null,
      "comment": null
    }
  ],
  "style_name": "Body"
})";
    EXPECT_EQ(json::to_text(p), expected);
    // The same literal is read back, so the fixed text also proves that the reader accepts this
    // layout.
    EXPECT_TRUE(read_ok<Paragraph>(expected) == p);
}

TEST(FileIoRecords, EnumerationNamesAreTheModelsNames) {
    // The expected text is built from richtext::name, so renaming a value in the model passes here
    // even though it changes the format. The names spelled out in the literal texts of other tests
    // are what catch that.
    for (Align v : {Align::Left, Align::Center, Align::Right, Align::Justify}) {
        EXPECT_EQ(json::to_text(v), "\"" + std::string(richtext::name(v)) + "\"");
        // A plain enumeration value may also be given as an object with the name as its key and
        // null as its value; this is the form read here, while the writer produces the string.
        EXPECT_EQ(read_ok<Align>("{\"" + std::string(richtext::name(v)) + "\": null}"), v);
    }
    for (VAlign v : {VAlign::Top, VAlign::Middle, VAlign::Bottom, VAlign::Justify})
        EXPECT_EQ(read_ok<VAlign>(json::to_text(v)), v);
    for (ListKind v : {ListKind::None, ListKind::Bullet, ListKind::Numbered})
        EXPECT_EQ(json::to_text(v), "\"" + std::string(richtext::name(v)) + "\"");
    for (TabAlign v : {TabAlign::Left, TabAlign::Center, TabAlign::Right, TabAlign::Decimal})
        EXPECT_EQ(json::to_text(v), "\"" + std::string(richtext::name(v)) + "\"");
    for (TabLeader v : {TabLeader::None, TabLeader::Dots, TabLeader::Dashes, TabLeader::Line})
        EXPECT_EQ(json::to_text(v), "\"" + std::string(richtext::name(v)) + "\"");
}

// A value that is not finite has no JSON form; writing null made the saved project unreadable.
TEST(FileIoRecords, NonFiniteNumbersWriteAndReadBack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const float finf = std::numeric_limits<float>::infinity();

    // Starts from the full text and spoils chosen numbers in its first paragraph. The rest stays
    // untouched, so the last checks can show that the replacement does not spread.
    RichText t = full_text();
    TextRun& r = t.paragraphs[0].runs[0];
    r.color = Hsva{fnan, finf, -finf, fnan};
    r.size = nan;
    r.tracking = inf;
    r.baseline_shift = -inf;
    r.scale_x = nan;
    r.highlight = Hsva{fnan, 0, 0, 1};
    ParagraphStyle& s = t.paragraphs[0].style;
    s.leading = nan;
    s.line_exact = inf;
    // Copies the linear alternative out of the temporary fill. Geometry has to be requested here,
    // because the next statement dereferences it.
    FillStyle::Linear l = std::get<FillStyle::Linear>(linear({0.5}, true).kind);
    l.geom->end = {nan, -inf};
    s.background = FillStyle(l);
    s.tab_stops[0].pos = nan;

    const std::string text = json::to_text(t);
    auto back = json::parse<RichText>(text);
    ASSERT_TRUE(back) << back.error();
    const TextRun& br = back->paragraphs[0].runs[0];
    // Infinity becomes the largest finite value of the field's own type, with its sign kept. Float
    // fields such as the colour stop at the float limit, double fields such as the tracking at the
    // double limit.
    constexpr float fmax = std::numeric_limits<float>::max();
    constexpr double dmax = std::numeric_limits<double>::max();
    // The channels were NaN, infinity, minus infinity and NaN, so this shows both rules at once:
    // NaN gives 0, and the infinities give the positive and negative float maximum.
    EXPECT_EQ(br.color, (Hsva{0, fmax, -fmax, 0}));
    EXPECT_EQ(br.size, 16.0);  // NaN is written as the field's default
    EXPECT_EQ(br.tracking, dmax);
    EXPECT_EQ(br.baseline_shift, -dmax);
    EXPECT_EQ(br.scale_x, 1.0);
    EXPECT_EQ(br.highlight, (Hsva{0, 0, 0, 1}));
    const ParagraphStyle& bs = back->paragraphs[0].style;
    // NaN takes the default of the particular field, 1.2 for leading and 1.0 for scale_x, where a
    // general zero would collapse the text.
    EXPECT_EQ(bs.leading, 1.2);
    EXPECT_EQ(bs.line_exact, dmax);
    EXPECT_EQ(bs.tab_stops[0].pos, 0.0);
    const auto& bl = std::get<FillStyle::Linear>(bs.background->kind);
    EXPECT_EQ(bl.geom->end, (geom::Point{0, -dmax}));
    // Everything finite came back unchanged.
    EXPECT_EQ(back->paragraphs[1], t.paragraphs[1]);
    EXPECT_EQ(back->paragraphs[0].runs[1], t.paragraphs[0].runs[1]);
}

TEST(FileIoRecords, AbsentKeysTakeTheirValues) {
    const TextRun run = read_ok<TextRun>(kRun);
    TextRun expect_run;
    expect_run.text = "a";
    expect_run.size = 12;
    expect_run.color = Hsva{0, 0, 0, 1};
    EXPECT_EQ(run, expect_run);
    // Named separately because the absent value is 1, not the zero a number would otherwise start
    // with.
    EXPECT_EQ(run.scale_x, 1.0);

    const ParagraphStyle style = read_ok<ParagraphStyle>(kStyle);
    EXPECT_EQ(style, ParagraphStyle{});  // None, level 0, no tabs, flags off, drop_chars 1
    // An explicit zero must win over the default of 1 that applies when the key is absent.
    EXPECT_EQ(read_ok<ParagraphStyle>(with(kStyle, R"("drop_chars": 0)")).drop_chars, 0);
    EXPECT_EQ(read_ok<ParagraphStyle>(
                  with(kStyle, R"("language": null, "line_exact": null, "background": null)")),
              ParagraphStyle{});
    // An integer literal is accepted where a floating-point number is expected.
    EXPECT_EQ(read_ok<ParagraphStyle>(replaced(std::string(kStyle), "1.2", "2")).leading, 2.0);
    // Records can also be given as arrays in field order. The elements after the required seven
    // may be left off and take their defaults; with six the reader fails, as the table of bad
    // inputs shows.
    EXPECT_EQ(read_ok<ParagraphStyle>(R"(["Left", 1.2, 0, 0, 0, 0, 0])"), ParagraphStyle{});
    EXPECT_EQ(read_ok<ParagraphStyle>(with(kStyle, R"("list": {"Bullet": null})")).list,
              ListKind::Bullet);
    EXPECT_EQ(read_ok<ParagraphStyle>(with(kStyle, R"("list": "Bullet")")).list, ListKind::Bullet);
    EXPECT_EQ(read_ok<ParagraphStyle>(
                  R"({"align": {"Justify": null}, "leading": 1, "space_before": 0, "space_after": 0,
                      "first_indent": 0, "left_indent": 0, "right_indent": 0})")
                  .align,
              Align::Justify);
    // Tab stops keep the order they were given in.
    const auto tabs =
        read_ok<ParagraphStyle>(with(kStyle, R"("tab_stops": [{"pos": 200}, {"pos": 72}])")).tab_stops;
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0], (TabStop{200, TabAlign::Left, TabLeader::None}));
    EXPECT_EQ(tabs[1].pos, 72.0);

    const CharStyle bare = read_ok<CharStyle>(R"({"name": "X"})");
    EXPECT_EQ(bare, CharStyle{"X"});
    // Null means unset for an optional property, the same as leaving the key out, whereas the next
    // line shows that false counts as set.
    EXPECT_EQ(read_ok<CharStyle>(R"({"name": "X", "bold": null})"), CharStyle{"X"});
    EXPECT_EQ(read_ok<CharStyle>(R"({"name": "X", "bold": false})").bold, false);  // set, not none

    const Paragraph para = read_ok<Paragraph>("[" + std::string(kStyle) + ", []]");
    EXPECT_EQ(para.style_name, std::nullopt);
    EXPECT_TRUE(para.runs.empty());
    EXPECT_TRUE(read_ok<RichText>(R"({"paragraphs": []})").paragraphs.empty());
    EXPECT_EQ(read_ok<RichText>(R"([[]])"), RichText{});

    // The keys come in another order than the writer's, with an unknown one at the end whose
    // nested value has to be skipped as a whole.
    const NamedStyle named = read_ok<NamedStyle>(
        "{\"run\": " + std::string(kRun) + ", \"paragraph\": " + std::string(kStyle) +
        ", \"name\": \"H\", \"unknown\": [1, {\"a\": null}]}");
    EXPECT_EQ(named.name, "H");
    EXPECT_EQ(named.based_on, std::nullopt);
    EXPECT_EQ(named.run, run);

    // An unknown key is skipped with its value, also when it comes twice.
    EXPECT_EQ(read_ok<TextRun>(with(kRun, R"("kerning": true, "kerning": {"x": [1, 2]})")), run);
    EXPECT_EQ(read_ok<Hsva>("[0.5, 1, 1, 1]"), (Hsva{0.5f, 1, 1, 1}));
    // Colour channels are taken as they are, with no clamping to 0..1, unlike the offsets of
    // gradient stops.
    EXPECT_EQ(read_ok<Hsva>(R"({"h": 2, "s": -1, "v": 1e3, "a": 1})"), (Hsva{2, -1, 1000, 1}));
}

TEST(FileIoRecords, FillsAndGradientStops) {
    const FillStyle black = read_ok<FillStyle>(R"({"Solid": {"h": 0, "s": 0, "v": 0, "a": 1}})");
    EXPECT_EQ(black, FillStyle::solid(Hsva{0, 0, 0, 1}));

    const std::string ab = R"("a": [0, 0, 0, 1], "b": [0, 0, 1, 1])";
    // Absent geometry, null geometry and the positional form must give the same result. The last
    // element is wrapped in std::string because the items of the braced list need one common type.
    for (const std::string& text : {"{\"Linear\": {" + ab + "}}", "{\"Linear\": {" + ab + ", \"geom\": null}}",
                                    std::string("{\"Linear\": [[0, 0, 0, 1], [0, 0, 1, 1], [], null]}")}) {
        const FillStyle f = read_ok<FillStyle>(text);
        ASSERT_TRUE(std::holds_alternative<FillStyle::Linear>(f.kind)) << text;
        const auto& l = std::get<FillStyle::Linear>(f.kind);
        EXPECT_TRUE(l.mid.empty());
        EXPECT_EQ(l.geom, std::nullopt);
    }
    const FillStyle r = read_ok<FillStyle>(
        "{\"Radial\": {" + ab + R"(, "geom": [{"x": 100, "y": 100}, 50]}})");
    EXPECT_EQ(std::get<FillStyle::Radial>(r.kind).geom, (document::RadialGeom{{100, 100}, 50}));

    // Reads a linear fill with the given stops and reduces each to offset and hue. The hue serves
    // as a tag numbering the stops in input order, so the result shows which stop ended up where.
    auto mid_of = [&](std::string_view stops) {
        // The fill is held in a local variable because the loop below walks a reference into it,
        // which has to outlive the loop.
        const FillStyle f = read_ok<FillStyle>("{\"Linear\": {" + ab + ", \"mid\": [" + std::string(stops) + "]}}");
        std::vector<std::pair<double, float>> out;  // offset and the hue that tags each stop
        for (const GradStop& s : std::get<FillStyle::Linear>(f.kind).mid) out.emplace_back(s.off, s.color.h);
        return out;
    };
    using V = std::vector<std::pair<double, float>>;
    // Stops come back sorted by offset: the input order 1, 2, 3 by tag becomes 2, 3, 1.
    EXPECT_EQ(mid_of(R"([0.9, [1,1,1,1]], [0.1, [2,1,1,1]], [0.5, [3,1,1,1]])"),
              (V{{0.1, 2}, {0.5, 3}, {0.9, 1}}));
    // Offsets are clamped to 0..1, so 1.7 becomes 1 and -2 becomes 0. The keys of a stop may come
    // in either order.
    EXPECT_EQ(mid_of(R"({"off": 1.7, "color": [1,1,1,1]}, {"color": [2,1,1,1], "off": -2})"),
              (V{{0, 2}, {1, 1}}));
    // Stops with equal offsets keep their input order, here 1, 2, 4 at 0.5, so a sort that is not
    // stable would fail.
    EXPECT_EQ(mid_of(R"([0.5, [1,1,1,1]], [0.5, [2,1,1,1]], [0.2, [3,1,1,1]], [0.5, [4,1,1,1]])"),
              (V{{0.2, 3}, {0.5, 1}, {0.5, 2}, {0.5, 4}}));
    // Nine stops: the first eight of the list are kept, in offset order and clamped, even
    // when the dropped one has the lowest offset; a tenth changes nothing.
    const std::string eight = "[0.8,[1,1,1,1]], [0.7,[2,1,1,1]], [-0.6,[3,1,1,1]], [0.5,[4,1,1,1]], "
                              "[0.4,[5,1,1,1]], [0.3,[6,1,1,1]], [0.2,[7,1,1,1]], [1.5,[8,1,1,1]]";
    // The offsets -0.6 and 1.5 are clamped to 0 and 1. The limit counts list positions before
    // sorting: cutting after a sort would keep tag 9 at offset 0 and lose tag 8 at offset 1.
    const V kept{{0, 3}, {0.2, 7}, {0.3, 6}, {0.4, 5}, {0.5, 4}, {0.7, 2}, {0.8, 1}, {1.0, 8}};
    EXPECT_EQ(mid_of(eight + ", [0.0,[9,1,1,1]]"), kept);
    EXPECT_EQ(mid_of(eight + ", [0.0,[9,1,1,1]], {\"color\": [10,1,1,1], \"off\": 0.1}"), kept);
}

TEST(FileIoRecords, BadInputsFailWithTheirMessage) {
    struct Case {
        std::string text;
        std::string error;  // message and position; "@" marks where the position is
    };
    const std::string ab = R"("a": [0, 0, 0, 1], "b": [0, 0, 1, 1])";
    // The text without one member (key and value) of its outermost object.
    auto drop = [](std::string s, std::string_view key) {
        // The key is passed with its quotes and must be present in the text. Its value may not
        // contain a comma followed by a space, since that pair is taken as the end of the member;
        // a colour array could not be dropped this way.
        const auto at = s.find(key);
        const auto comma = s.find(", ", at);
        const auto close = s.rfind('}');
        // A member with a successor goes together with the comma after it. For the last one no
        // later comma is found, npos is not below the brace position, and the comma before the
        // member is removed instead, so the text stays valid JSON.
        if (comma < close) {
            s.erase(at, comma + 2 - at);
        } else {
            const auto before = s.rfind(", ", at);
            s.erase(before, close - before);
        }
        return s;
    };
    // Each text holds "@" once where the failure is found; it is removed before reading.
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"Hsva", R"({"h": 0.5, "s": 1, "v": 1@})", "missing field `a`"},
        {"Hsva", R"({"h": 0.5, "s": 1, "v": 1, "a": @null})", "invalid type: null, expected f32"},
        {"Hsva", R"([0.5, 1, 1@])", "invalid length 3, expected struct Hsva with 4 elements"},
        {"Hsva", R"([0.5, 1, 1, 1, @1])", "invalid length 5, expected struct Hsva with 4 elements"},
        {"Hsva", R"({"h": 0, "s": 0, @"h": 0, "v": 0, "a": 0})", "duplicate field `h`"},
        {"TextRun", at_end(drop(std::string(kRun), "\"strikethrough\"")),
         "missing field `strikethrough`"},
        {"TextRun", at_end(drop(drop(std::string(kRun), "\"font\""), "\"size\"")),
         "missing field `font`"},
        {"TextRun", with(kRun, R"("underline_style": @"Double")"),
         "invalid type: string \"Double\", expected u8"},
        {"TextRun", with(kRun, R"("effect": @256)"), "invalid value: integer `256`, expected u8"},
        {"TextRun", with(kRun, R"("note": @-1)"), "invalid value: integer `-1`, expected u32"},
        {"TextRun", replaced(std::string(kRun), "\"font\": 0", "\"font\": @1.0"),
         "invalid type: floating point `1.0`, expected u64"},
        {"TextRun", with(kRun, R"(@"text": "again")"), "duplicate field `text`"},
        {"TextRun", R"(["a", 0, 12, [0,0,0,1], true, false, false@])",
         "invalid length 7, expected struct TextRun with 25 elements"},
        {"Paragraph", "{\"style\": " + std::string(kStyle) + ", \"runs\": [], @\"runs\": []}",
         "duplicate field `runs`"},
        {"Paragraph", "{\"style\": " + std::string(kStyle) + "@}", "missing field `runs`"},
        {"Paragraph", "{\"style\": " + std::string(kStyle) + ", \"runs\": [" +
                          at_end(drop(std::string(kRun), "\"bold\"")) + "]}",
         "missing field `bold`"},
        {"ParagraphStyle", with(kStyle, R"("list": @null)"), "invalid type: null, expected enum ListKind"},
        {"ParagraphStyle", with(kStyle, R"("tab_stops": @null)"), "invalid type: null, expected a sequence"},
        {"ParagraphStyle", with(kStyle, R"("keep_lines": @null)"), "invalid type: null, expected a boolean"},
        {"ParagraphStyle", with(kStyle, R"("list_level": @256)"), "invalid value: integer `256`, expected u8"},
        {"ParagraphStyle", with(kStyle, R"("list_level": @-1)"), "invalid value: integer `-1`, expected u8"},
        {"ParagraphStyle", with(kStyle, R"("list_level": @2.0)"),
         "invalid type: floating point `2.0`, expected u8"},
        {"ParagraphStyle", with(kStyle, R"("list": @"bullet")"),
         "unknown variant `bullet`, expected one of `None`, `Bullet`, `Numbered`"},
        {"ParagraphStyle", with(kStyle, R"("list": {"Bullet": @true})"),
         "invalid type: boolean `true`, expected unit variant"},
        {"ParagraphStyle", R"({"align": @"left", "leading": 1})",
         "unknown variant `left`, expected one of `Left`, `Center`, `Right`, `Justify`"},
        {"ParagraphStyle", R"({"align": @0})", "invalid type: integer `0`, expected enum Align"},
        {"ParagraphStyle", R"(["Left", 1.2, 0, 0, 0, 0@])",
         "invalid length 6, expected struct ParagraphStyle with 20 elements"},
        {"ParagraphStyle",
         R"(["Left", 1.2, 0, 0, 0, 0, 0, "None", 0, [], false, false, null, false, false, false, null, 0, 1, null, @null])",
         "invalid length 21, expected struct ParagraphStyle with 20 elements"},
        {"ParagraphStyle", with(kStyle, R"("tab_stops": [{"align": "Left"@}])"), "missing field `pos`"},
        {"CharStyle", R"({"bold": true@})", "missing field `name`"},
        {"CharStyle", R"({"name": @null})", "invalid type: null, expected a string"},
        {"NamedStyle",
         "{\"name\": \"H\", \"paragraph\": " + std::string(kStyle) + ", \"run\": " +
             at_end(drop(std::string(kRun), "\"text\"")) + "}",
         "missing field `text`"},
        {"RichText", R"({"paragraphs": @{}})", "invalid type: map, expected a sequence"},
        {"FillStyle", R"(@"Solid")", "invalid type: unit variant, expected newtype variant"},
        {"FillStyle", R"(@"Linear")", "invalid type: unit variant, expected struct variant"},
        {"FillStyle", R"(@"Conic")", "unknown variant `Conic`, expected one of `Solid`, `Linear`, `Radial`"},
        {"FillStyle", R"({@"Conic": 1})", "unknown variant `Conic`, expected one of `Solid`, `Linear`, `Radial`"},
        {"FillStyle", R"({"Linear": @5})", "invalid type: integer `5`, expected struct variant FillStyle::Linear"},
        {"FillStyle", R"({"Radial": {"a": [0, 0, 0, 1]@}})", "missing field `b`"},
        {"FillStyle", R"({"Linear": [[0, 0, 0, 1], [0, 0, 1, 1], []@]})",
         "invalid length 3, expected struct variant FillStyle::Linear with 4 elements"},
        {"FillStyle", R"({"Solid": [0, 0, 0, 1], @"Solid": [0, 0, 0, 1]})",
         "invalid length 2, expected map with a single key"},
        {"FillStyle", R"(@[])", "invalid type: sequence, expected enum FillStyle"},
        {"FillStyle", "{\"Linear\": {" + ab + R"(, "geom": [{"x": 1, "y": 2}@]}})",
         "invalid length 1, expected a sequence of 2 elements"},
        {"FillStyle", "{\"Linear\": {" + ab + R"(, "geom": [{"x": 1, "y": 2}, @7]}})",
         "invalid type: integer `7`, expected struct Point"},
        {"FillStyle", "{\"Radial\": {" + ab + R"(, "geom": [{"x": 1, "y": 2}, 7, @8]}})",
         "invalid length 3, expected a sequence of 2 elements"},
        {"FillStyle", "{\"Radial\": {" + ab + R"(, "geom": [{"x": 1@}, 7]}})", "missing field `y`"},
        // Every stop must be valid, also after the eighth, which is then dropped.
        {"FillStyle", "{\"Linear\": {" + ab +
                          R"(, "mid": [[0,[0,0,0,0]],[0,[0,0,0,0]],[0,[0,0,0,0]],[0,[0,0,0,0]],)"
                          R"([0,[0,0,0,0]],[0,[0,0,0,0]],[0,[0,0,0,0]],[0,[0,0,0,0]],{"off": 1@}]}})",
         "missing field `color`"},
    };
    // A missing field is located at the closing brace, a wrong value at its start and a duplicate
    // key at the key. Where two required fields are absent, as with font and size, the first in
    // field order is named.
    for (const auto& [type, marked, message] : cases) {
        const std::size_t at = marked.find('@');
        ASSERT_NE(at, std::string::npos) << marked;
        std::string text = marked;
        text.erase(at, 1);
        // The texts have a single line, and columns count from 1. In the first case the mark has
        // index 25, so the error is expected at column 26, where the closing brace stands once the
        // mark is gone.
        const std::string expected = message + " at line 1 column " + std::to_string(at + 1);
        const std::string_view t = type;
        // Picks the record type by its label. An unlisted label falls through to FillStyle, so a
        // case for a new type needs its own branch here.
        std::string got = t == "Hsva"             ? error_of<Hsva>(text)
                          : t == "TextRun"        ? error_of<TextRun>(text)
                          : t == "Paragraph"      ? error_of<Paragraph>(text)
                          : t == "ParagraphStyle" ? error_of<ParagraphStyle>(text)
                          : t == "CharStyle"      ? error_of<CharStyle>(text)
                          : t == "NamedStyle"     ? error_of<NamedStyle>(text)
                          : t == "RichText"       ? error_of<RichText>(text)
                                                  : error_of<FillStyle>(text);
        EXPECT_EQ(got, expected) << type << ": " << text;
    }
}

TEST(FileIoRecords, ErrorInAWrittenFileNamesItsLine) {
    RichText t = full_text();
    std::string text = json::to_text(t);
    // Take "bold" out of the second run of the first paragraph.
    const std::size_t second_run = text.find("\"text\": \"\"");
    const std::size_t bold = text.find("\"bold\": false,\n", second_run);
    ASSERT_NE(bold, std::string::npos);
    // Removes the preceding line break and the line up to, but not including, its own break, so
    // exactly one line disappears and the neighbours stay separate. The stored index then points
    // into the next member, still inside the same run.
    const std::size_t line_start = text.rfind('\n', bold);
    text.erase(line_start, text.find('\n', bold) - line_start);
    // The run ends with the first "}" at its own indentation (8 spaces) after the removal.
    const std::size_t close = text.find("\n        }", bold) + 9;
    // Line numbers start at 1, hence one more than the breaks before the brace. The eight spaces
    // of indentation put the brace in column 9.
    const std::size_t line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(close), '\n');
    auto r = json::parse<RichText>(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "missing field `bold` at line " + std::to_string(line) + " column 9");
}

// Records are read in place inside a larger text, as the enclosing records will read them.
TEST(FileIoRecords, RecordsInsideALargerText) {
    // The caller writes the enclosing object and its keys, and each serialize call adds just the
    // value. On reading, the record must consume exactly its own value, or the following next_key
    // would not find "color".
    json::Writer w;
    w.begin_object();
    w.key("fill");
    file_io::serialize(FillStyle::solid(Hsva{0.5f, 1, 1, 1}), w);
    w.key("color");
    file_io::serialize(Hsva{0.25f, 0, 1, 0.5f}, w);
    w.end_object();

    json::Reader r(w.text());
    std::string_view key;
    ASSERT_TRUE(r.begin_object("a map") && r.next_key(key));
    EXPECT_EQ(key, "fill");
    EXPECT_EQ(file_io::deserialize<FillStyle>(r), FillStyle::solid(Hsva{0.5f, 1, 1, 1}));
    ASSERT_TRUE(r.next_key(key));
    EXPECT_EQ(key, "color");
    EXPECT_EQ(file_io::deserialize<Hsva>(r), (Hsva{0.25f, 0, 1, 0.5f}));
    // The end of the object has to be reached through next_key before finish can confirm that the
    // text is used up.
    EXPECT_FALSE(r.next_key(key));
    EXPECT_TRUE(r.finish()) << r.error();

    // The position counts from the start of the whole text, not of the record: the bracket closing
    // the three-element array has index 27, so column 28 is reported.
    json::Reader bad("{\"fill\": {\"Solid\": [0, 0, 0]}}");
    ASSERT_TRUE(bad.begin_object("a map") && bad.next_key(key));
    const auto fill = file_io::deserialize<FillStyle>(bad);
    ASSERT_FALSE(fill);
    EXPECT_EQ(fill.error(), "invalid length 3, expected struct Hsva with 4 elements at line 1 column 28");
}

// Damaged files (flipped bytes, cut-off text, stray punctuation) either read or fail with a
// positioned message; whatever reads writes out again and reads back the same.
TEST(FileIoRecords, DamagedTextsReadOrFailCleanly) {
    const std::string good = json::to_text(full_text());
    // A fixed seed gives the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(20261213);
    // The argument must not be zero because of the modulo.
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    constexpr std::string_view kPunct = "{}[],:\"\\-0.e9ntf \n\x80\xff";
    int failed = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string t = good;
        // Makes one to three edits on a fresh copy. The check for an empty text comes before each
        // edit, as truncation can leave nothing and no position could then be drawn.
        for (std::size_t e = 0, edits = 1 + below(3); e < edits && !t.empty(); ++e) {
            const std::size_t at = below(t.size());
            switch (below(4)) {
                case 0: t[at] = static_cast<char>(rng()); break;
                case 1: t.erase(at, 1 + below(8)); break;
                case 2: t.insert(at, 1, kPunct[below(kPunct.size())]); break;
                default: t.resize(at); break;
            }
        }
        auto r = json::parse<RichText>(t);
        if (!r) {
            ++failed;
            // Being rejected is a valid outcome, but the message has to say where, even for a text
            // cut to nothing.
            EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
            continue;
        }
        auto again = json::parse<RichText>(json::to_text(*r));
        ASSERT_TRUE(again) << again.error();
        EXPECT_TRUE(*again == *r);  // the same record, not only the same text
        EXPECT_EQ(json::to_text(*again), json::to_text(*r));
    }
    // More than a third of the 3000 texts must be rejected; otherwise the loop could pass while
    // its edits hardly touched anything the reader checks.
    EXPECT_GT(failed, 1000);  // the damage is real most of the time
}

}  // namespace
