/*
 * Checks the paragraph editing functions by running them on small hand-built texts and comparing
 * runs, paragraph styles, caret, anchor and pending typing style with expected values. Positions
 * count characters, not bytes, and a paragraph break counts as one. An Editor holds the state that
 * a Session works on, so a test sets its fields, runs an action and reads the fields back. Some
 * tests compare two routes to the same result, such as batch against piecewise insertion or typing
 * with and without a layout. The last test replays random edits against a plain string.
 */
#include "editing/para_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "base/color.h"
#include "test_layout.h"
#include "text/text_layout.h"
#include "base/utf8.h"

namespace {

using namespace para_edit;
using richtext::TabStop;

TextRun run(std::string text) {
    TextRun r;
    r.text = std::move(text);
    return r;
}
TextRun bold(std::string text) {
    TextRun r = run(std::move(text));
    r.bold = true;
    return r;
}
TextRun commented(std::string text, std::uint32_t id) {
    TextRun r = run(std::move(text));
    r.comment = id;
    return r;
}
// A run shaped like a note reference: small, raised, left out of the line height and carrying a
// note id. Tests put it after body text to show that typing there takes the body's formatting and
// not these fields.
TextRun marker(std::uint32_t note) {
    TextRun r = run("1");
    r.note = note;
    r.baseline_shift = 5;
    r.size = 8;
    r.no_line_height = true;
    return r;
}
// The paragraph style keeps its defaults, so tests that check style inheritance set a field on the
// result afterwards.
Paragraph para(std::vector<TextRun> runs, std::optional<std::string> name = std::nullopt) {
    return Paragraph{{}, std::move(runs), std::move(name)};
}
Paragraph para(std::string text) { return para(std::vector<TextRun>{run(std::move(text))}); }
RichText rich(std::vector<Paragraph> ps) { return RichText{std::move(ps)}; }

// Gives one string per run, so the places where runs were cut show up in the comparison.
std::vector<std::string> texts(const Paragraph& p) {
    std::vector<std::string> out;
    for (const TextRun& r : p.runs) out.push_back(r.text);
    return out;
}
// Gives one string per paragraph and so ignores how the text is divided into runs; use texts() or
// compare runs directly where that matters.
std::vector<std::string> lines(const RichText& rt) {
    std::vector<std::string> out;
    for (const Paragraph& p : rt.paragraphs) out.push_back(p.plain_text());
    return out;
}

// A page's edit block and caret fields, without the page.
struct Editor {
    // Must stay the first member: the tests write Editor e{text}, which fills the members in order
    // and leaves the rest at their defaults.
    RichText rt;
    // Null unless a test puts a layout here. Edits that change the text or its formatting are
    // expected to reset it, which the tests read as proof that a stale layout cannot be used.
    std::shared_ptr<const text_layout::LaidOut> cache;
    std::size_t caret = 0, anchor = 0;
    std::optional<TextRun> typing_style;
    std::vector<NamedStyle> styles;
    bool has_block = true;

    // Ties a Session to this Editor's fields, so what an action does to the caret, anchor, typing
    // style, text or cache can be read from the Editor afterwards. Without has_block the Session
    // gets an empty Block and neither text nor cache can be reached.
    Session session() {
        return Session{has_block ? Block{&rt, &cache} : Block{}, caret, anchor, typing_style, styles};
    }
    // Takes the anchor first and the caret second; equal values mean no selection.
    void select(std::size_t a, std::size_t c) {
        anchor = a;
        caret = c;
    }
    // Separate from act() because the tests need the result, which tells whether a run took the
    // id.
    bool comment(std::uint32_t id) {
        Session s = session();
        return comment_selection(s, id);
    }
    // Runs one action on a Session built for that call alone, so anything that lasts from one
    // action to the next has to pass through the Editor's fields.
    template <class F>
    void act(F&& f) {
        Session s = session();
        f(s);
    }
};

// ---- Primitives -------------------------------------------------------------------------------

TEST(ParaEditPrimitives, SplitRuns) {
    // The cut counts characters across all runs. Cutting "ab", "cd" at 3 uses up two in the first
    // run and one in the second, giving "ab", "c" and "d". A cut at 0 leaves nothing before, and
    // one past the end leaves nothing after. The last row has a two-byte character, so a cut that
    // counted bytes would split it.
    struct Case {
        std::vector<TextRun> runs;
        std::size_t at;
        std::vector<std::string> before, after;
    };
    const Case cases[] = {
        {{run("ab"), run("cd")}, 2, {"ab"}, {"cd"}},
        {{run("ab"), run("cd")}, 3, {"ab", "c"}, {"d"}},
        {{run("ab"), run("cd")}, 0, {}, {"ab", "cd"}},
        {{run("ab"), run("cd")}, 9, {"ab", "cd"}, {}},
        // Empty runs go before, wherever they stand.
        {{run("ab"), run(""), run("cd")}, 1, {"a", ""}, {"b", "cd"}},
        {{run("\xC3\xA9" "a")}, 1, {"\xC3\xA9"}, {"a"}},
    };
    for (const Case& c : cases) {
        auto [b, a] = split_runs(c.runs, c.at);
        std::vector<std::string> bt, at;
        for (auto& r : b) bt.push_back(r.text);
        for (auto& r : a) at.push_back(r.text);
        EXPECT_EQ(bt, c.before) << c.at;
        EXPECT_EQ(at, c.after) << c.at;
    }
    // A cut run keeps its attributes on both sides.
    auto [b, a] = split_runs(std::vector<TextRun>{bold("xyz")}, 1);
    EXPECT_TRUE(b[0].bold && a[0].bold);
}

TEST(ParaEditPrimitives, TidyAndSplitAt) {
    // tidy drops the empty runs when a run with text remains. tidy_styled covers a paragraph with
    // no runs: it adds an empty one that takes the formatting of the given run but not its text.
    Paragraph p = para(std::vector<TextRun>{run(""), run("a"), run("")});
    tidy(p);
    EXPECT_EQ(texts(p), std::vector<std::string>{"a"});
    Paragraph empty;
    const TextRun ignored = bold("ignored");
    tidy_styled(empty, &ignored);
    ASSERT_EQ(empty.runs.size(), 1u);
    EXPECT_TRUE(empty.runs[0].bold);
    EXPECT_TRUE(empty.runs[0].text.empty());

    // With no paragraph to cut, split_at makes a single one with a default run. The position 5
    // plays no part and no second paragraph appears.
    RichText none;
    split_at(none, 5);
    ASSERT_EQ(none.paragraphs.size(), 1u);
    EXPECT_EQ(none.paragraphs[0].runs, std::vector<TextRun>{default_run()});

    RichText rt = rich({para(std::vector<TextRun>{run("ab"), bold("cd")}, "Body")});
    rt.paragraphs[0].style.left_indent = 7;
    split_at(rt, 4);  // at the end: the new paragraph's empty run is formatted like the text at the cut
    ASSERT_EQ(rt.paragraphs.size(), 2u);
    EXPECT_EQ(rt.paragraphs[1].style.left_indent, 7);
    EXPECT_EQ(rt.paragraphs[1].style_name, "Body");
    ASSERT_EQ(rt.paragraphs[1].runs.size(), 1u);
    EXPECT_TRUE(rt.paragraphs[1].runs[0].bold);
}

TEST(ParaEditPrimitives, RemoveRange) {
    // Removing all the text must still leave one run, and it keeps the first run's bold, so the
    // paragraph does not lose its formatting when it is emptied.
    RichText rt = rich({para(std::vector<TextRun>{bold("ab"), run("cd")})});
    remove_range(rt, 0, 4);
    ASSERT_EQ(rt.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(rt.paragraphs[0].runs[0].text, "");
    EXPECT_TRUE(rt.paragraphs[0].runs[0].bold);

    // "Hello" takes 0 to 5, its break is the character at 5, and "World" starts at 6. Removing 3
    // to 8 therefore takes "lo", the break and "Wo", which joins "Hel" and "rld". The joined
    // paragraph keeps the style of the first.
    RichText two = rich({para("Hello"), para("World"), para("!")});
    two.paragraphs[0].style.align = Align::Center;
    remove_range(two, 3, 8);
    EXPECT_EQ(lines(two), (std::vector<std::string>{"Helrld", "!"}));
    EXPECT_EQ(two.paragraphs[0].style.align, Align::Center);
    remove_range(two, 4, 2);  // reversed: nothing
    remove_range(two, 50, 60);  // beyond the end: nothing
    EXPECT_EQ(lines(two), (std::vector<std::string>{"Helrld", "!"}));
}

TEST(ParaEditPrimitives, InsertManyLinesEqualsOneByOne) {
    // The batch path must give what cutting and inserting piece by piece gives.
    const std::string text = "one\n\ntwo\nthree\n";
    // The empty line in the middle and the line feed at the end are the edge cases: both must give
    // paragraphs that have no text but still hold a run.
    const TextRun t = bold("");
    for (const TextRun* tmpl : {static_cast<const TextRun*>(nullptr), &t}) {
        // In "abcd" and "ef" these are the start of the text, the border between two runs, the end
        // of the first paragraph, the start of the second and the end of the text.
        for (std::size_t pos : {0u, 2u, 4u, 5u, 7u}) {
            RichText batch = rich({para(std::vector<TextRun>{run("ab"), bold("cd")}, "S"), para("ef")});
            batch.paragraphs[0].style.right_indent = 4;
            RichText slow = batch;
            const std::size_t q = rt_insert(batch, pos, text, tmpl);
            std::size_t p = pos;
            std::size_t start = 0;
            // Runs one past the last character so that the piece after the final line feed, here
            // empty, is inserted too. After each split the position goes up by one to pass the new
            // break: from 0, "one" ends at 3 and the next piece starts at 4.
            for (std::size_t i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == '\n') {
                    p = rt_insert(slow, p, text.substr(start, i - start), tmpl);
                    if (i < text.size()) {
                        split_at(slow, p);
                        ++p;
                    }
                    start = i + 1;
                }
            }
            EXPECT_EQ(batch, slow) << pos << (tmpl ? " with template" : "");
            EXPECT_EQ(q, p) << pos;
        }
    }
}

TEST(ParaEditPrimitives, MalformedTextIsRepairedBeforeInsertion) {
    // "\xE2\x82" ends a run; a later "\xAC" must not complete it into one character.
    RichText rt = rich({para("ab")});
    // The incomplete sequence becomes one replacement character, so the returned position is 2 +
    // 1. The stray byte in the next call becomes a second one. Had the bytes been joined, the
    // length would be 3 instead of 4.
    EXPECT_EQ(rt_insert(rt, 2, "\xE2\x82", nullptr), 3u);
    EXPECT_EQ(rt_insert(rt, 3, "\xAC", nullptr), 4u);
    EXPECT_EQ(richtext::text_len(rt), 4u);
    EXPECT_EQ(rt.plain_text(), "ab\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ParaEditPrimitives, BodyTemplate) {
    // A paragraph that holds nothing but a marker has no body run to copy from, so the template
    // falls back to the default run.
    RichText only = rich({para(std::vector<TextRun>{marker(1)})});
    EXPECT_EQ(body_template_at(only, 0), default_run());
    TextRun body = run("Body");
    body.size = 12;
    body.comment = 3;
    RichText rt = rich({para(std::vector<TextRun>{body, marker(1)})});
    // The template copies the body run's formatting with its text removed, and the marker next to
    // it has no influence.
    const auto t = body_template_at(rt, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "");
    EXPECT_EQ(t->size, 12);
    EXPECT_EQ(t->comment, 3u);  // only note, shift and line height are reset
    // Position 2 is inside "Body", so there is no marker to step over and no result. Position 5 is
    // right behind the marker, four characters of body and one of marker, and gives the same
    // template as above.
    EXPECT_FALSE(body_after_marker(rt, 2));
    EXPECT_EQ(body_after_marker(rt, 5), t);
    EXPECT_FALSE(body_template_at(RichText{}, 0));
}

TEST(ParaEditPrimitives, ClickTypePadding) {
    RichText rt = rich({para("ab")});
    // Padding with 0 still adds one paragraph. The text was 2 long, so the caret goes to 3, just
    // behind the new break. The new run takes the bold of the given run but not its "x".
    EXPECT_EQ(click_type_pad(rt, 0, Align::Center, bold("x")), 3u);
    ASSERT_EQ(rt.paragraphs.size(), 2u);
    EXPECT_EQ(rt.paragraphs[1].style.align, Align::Center);
    EXPECT_EQ(rt.paragraphs[1].runs, std::vector<TextRun>{bold("")});
    // Adds three paragraphs and moves the caret from 3 to 6, one for each break. The last one gets
    // the alignment; the one at index 2 stays left aligned and does not copy the centred paragraph
    // before it.
    EXPECT_EQ(click_type_pad(rt, 3, Align::Right, run("")), 6u);
    EXPECT_EQ(rt.paragraphs[2].style.align, Align::Left);
    EXPECT_EQ(rt.paragraphs[4].style.align, Align::Right);

    align_caret_paragraph_if_empty(rt, 3, Align::Justify);  // holds no chars
    EXPECT_EQ(rt.paragraphs[1].style.align, Align::Justify);
    align_caret_paragraph_if_empty(rt, 1, Align::Justify);  // "ab"
    EXPECT_EQ(rt.paragraphs[0].style.align, Align::Left);
    align_caret_paragraph_if_empty(rt, 99, Align::Center);  // beyond the end: nothing
    EXPECT_EQ(rt.paragraphs[4].style.align, Align::Right);
}

// ---- Caret and selection ----------------------------------------------------------------------

TEST(ParaEditCaret, LocateAndMoveBy) {
    // Position 2 is the end of "ab" and 3 the start of "c", so the two sides of a break are
    // different places. A position past the end is clamped to the end of the last paragraph.
    const RichText rt = rich({para("ab"), para("c")});
    EXPECT_EQ(richtext::text_len(rt), 4u);
    EXPECT_EQ(para_edit::locate(rt, 2), (ParaPos{0, 2}));
    EXPECT_EQ(para_edit::locate(rt, 3), (ParaPos{1, 0}));
    EXPECT_EQ(para_edit::locate(rt, 9), (ParaPos{1, 1}));

    // Without extending, a selection collapses to its edge in the direction of the move and the
    // delta is not added: 1 to 3 moved by -1 gives 1, and by +1 gives 3. When extending, the
    // anchor stays and the caret moves. The smallest and largest delta are there because adding or
    // negating them carelessly would overflow.
    struct Case {
        std::size_t anchor, caret;
        std::ptrdiff_t delta;
        bool extend;
        std::size_t want_caret, want_anchor;
    };
    const Case cases[] = {
        {1, 3, -1, false, 1, 1}, {1, 3, +1, false, 3, 3}, {1, 3, -1, true, 2, 1},
        {4, 4, +5, false, 4, 4}, {1, 1, -5, false, 0, 0}, {0, 0, std::numeric_limits<std::ptrdiff_t>::min(), false, 0, 0},
        {2, 2, std::numeric_limits<std::ptrdiff_t>::max(), true, 4, 2},
    };
    for (const Case& c : cases) {
        Editor e{rt};
        e.select(c.anchor, c.caret);
        // Set before each move to show that moving the caret drops the pending style, even in the
        // rows where the caret ends up where it was.
        e.typing_style = bold("");
        e.act([&](Session& s) { move_by(s, c.delta, c.extend); });
        EXPECT_EQ(e.caret, c.want_caret) << c.anchor << "," << c.caret << " by " << c.delta;
        EXPECT_EQ(e.anchor, c.want_anchor);
        EXPECT_FALSE(e.typing_style);
    }
}

TEST(ParaEditCaret, SetSelectAndClamp) {
    Editor e{rich({para("ab"), para("c")})};
    e.select(2, 5);
    EXPECT_EQ(selection(e.session()), (std::pair<std::size_t, std::size_t>{2, 5}));  // as it stands
    e.act([](Session& s) { set_cursor(s, 10); });
    EXPECT_EQ(e.caret, 4u);
    EXPECT_EQ(e.anchor, 4u);
    // Moves the caret alone; the anchor stays at 4, so the selection now runs backwards.
    e.act([](Session& s) { select_to(s, 1); });
    EXPECT_EQ(e.caret, 1u);
    EXPECT_EQ(e.anchor, 4u);
    e.act([](Session& s) { select_all(s); });
    EXPECT_EQ(e.anchor, 0u);
    EXPECT_EQ(e.caret, 4u);

    Editor none;
    none.has_block = false;
    none.act([](Session& s) { set_cursor(s, 10); });
    EXPECT_EQ(none.caret, 10u);  // nothing to clamp against
    // With no text to measure, select_all leaves both ends where they were.
    none.act([](Session& s) { select_all(s); });
    EXPECT_EQ(none.anchor, 10u);
}

TEST(ParaEditCaret, CaretRunAndParagraph) {
    // "a" is at 0, "b" at 1, the break at 2 and "c" at 3. The paragraphs and runs differ in
    // formatting and style name so that each lookup below shows which one it found.
    Editor e{rich({para(std::vector<TextRun>{run("a"), bold("b")}, "First"), para("c")})};
    e.select(3, 3);  // start of the second paragraph: the previous paragraph's last run
    ASSERT_TRUE(caret_run_raw(e.session()));
    EXPECT_EQ(caret_run_raw(e.session())->text, "b");
    // Compares addresses: the result points into the Editor's own text. That is why it stays valid
    // after the temporary Session is gone, but it would not survive an edit that moves the
    // paragraphs.
    EXPECT_EQ(caret_paragraph(e.session()), &e.rt.paragraphs[1]);
    EXPECT_FALSE(caret_style_name(e.session()));
    e.select(3, 4);  // a selection: the run of the first selected char
    EXPECT_EQ(caret_run_raw(e.session())->text, "c");
    e.select(0, 0);
    EXPECT_EQ(caret_run_raw(e.session())->text, "a");
    EXPECT_EQ(caret_style_name(e.session()), "First");
    e.typing_style = bold("");
    // The pending style takes precedence in caret_run, while caret_run_raw keeps looking at the
    // text. Code that needs the formatting of what is already there has to use the raw one.
    EXPECT_EQ(caret_run(e.session()), &*e.typing_style);
    EXPECT_EQ(caret_run_raw(e.session())->text, "a");

    Editor empty_first{rich({para(std::vector<TextRun>{run(""), bold("x")})})};
    EXPECT_EQ(caret_run_raw(empty_first.session())->text, "x");  // first non-empty run at 0
}

// Two lines of one paragraph "abcdef": stops every 10 points.
std::shared_ptr<const text_layout::LaidOut> two_lines() {
    // The first line has stops for characters 0 to 3 and the second for 3 to 6, both at x 0, 10,
    // 20 and 30. Character 3 is thus the end of one line and the start of the next. Nothing but
    // the lines is filled in.
    auto lo = std::make_shared<text_layout::LaidOut>();
    for (std::uint32_t l = 0; l < 2; ++l) {
        text_layout::LineData line;
        line.start = 3 * l;
        line.baseline = 12 + 20.0 * l;
        line.ascent = 10;
        line.descent = 3;
        for (std::uint32_t i = 0; i <= 3; ++i) line.stops.push_back({3 * l + i, 10.0 * i});
        lo->lines.push_back(line);
    }
    return lo;
}

TEST(ParaEditCaret, LayoutEdgeCases) {
    Editor e{rich({para("abcdef")})};
    e.cache = std::make_shared<text_layout::LaidOut>();  // no lines
    // A selection shows that home still collapses it to the caret, even though a layout without
    // lines gives the caret nowhere to go.
    e.select(2, 4);
    e.act([](Session& s) { home(s, false); });
    EXPECT_EQ(e.caret, 4u);
    EXPECT_EQ(e.anchor, 4u);
    auto lo = std::make_shared<text_layout::LaidOut>();
    text_layout::LineData line;
    line.start = 2;  // a caret before every line's start belongs to the first line
    lo->lines.push_back(line);
    e.cache = lo;
    e.select(1, 1);
    e.act([](Session& s) { home(s, true); });
    EXPECT_EQ(e.caret, 2u);
    e.select(1, 1);
    e.act([](Session& s) { end(s, false); });  // a line without stops leaves the caret
    EXPECT_EQ(e.caret, 1u);
    // Without a block neither call has lines or paragraphs to go by, so the caret stays at 3.
    e.has_block = false;
    e.select(3, 3);
    e.act([](Session& s) { home(s, false); end(s, false); });
    EXPECT_EQ(e.caret, 3u);
}

TEST(ParaEditCaret, LinesWithAndWithoutLayout) {
    Editor e{rich({para("abcdef"), para("gh")})};
    e.cache = two_lines();
    // Position 4 is on the second line, which starts at 3, so home goes there and not to the
    // paragraph's start at 0.
    e.select(4, 4);
    e.act([](Session& s) { home(s, false); });
    EXPECT_EQ(e.caret, 3u);
    e.select(1, 1);
    e.act([](Session& s) { end(s, true); });
    EXPECT_EQ(e.caret, 3u);
    EXPECT_EQ(e.anchor, 1u);
    // Position 1 is at x 10 on the first line. The stop at x 10 on the second line is character 4,
    // which is where the move down lands.
    e.select(1, 1);
    e.typing_style = bold("");
    e.act([](Session& s) { move_vertical(s, 1, false); });
    EXPECT_EQ(e.caret, 4u);
    EXPECT_FALSE(e.typing_style);

    // After an edit the cache is gone: vertical moves do nothing, home and end use paragraphs.
    e.act([](Session& s) { insert(s, "x"); });
    EXPECT_FALSE(e.cache);
    const std::size_t before = e.caret;
    // A vertical move that cannot be made must leave everything alone, so unlike the successful
    // move above it keeps the pending style.
    e.typing_style = bold("");
    e.act([](Session& s) { move_vertical(s, -1, false); });
    EXPECT_EQ(e.caret, before);
    EXPECT_TRUE(e.typing_style);
    // With the "x" typed above, the first paragraph is 7 long and "gh" runs from 8 to 10. From 9,
    // home and end therefore go to 8 and 10, the ends of the paragraph.
    e.select(9, 9);
    e.act([](Session& s) { home(s, false); });
    EXPECT_EQ(e.caret, 8u);
    e.act([](Session& s) { end(s, false); });
    EXPECT_EQ(e.caret, 10u);
}

// ---- Typing and deleting ----------------------------------------------------------------------

NamedStyle named(std::string name, std::optional<std::string> next, double indent, bool bold_run) {
    NamedStyle n;
    n.name = std::move(name);
    n.next_style = std::move(next);
    n.paragraph.left_indent = indent;
    n.run.bold = bold_run;
    // The size differs along with the bold flag, so a comparison of runs can tell which of two
    // named styles was applied.
    n.run.size = bold_run ? 24 : 11;
    return n;
}

TEST(ParaEditTyping, Table) {
    // Differs from a plain bold run in highlight and character style. The table expects "x" typed
    // with it to join the bold run before it as "abx", so a difference in these fields does not
    // start a new run.
    TextRun highlighted = bold("");
    highlighted.highlight = color::Hsva{0, 1, 1, 1};
    highlighted.char_style = "Loud";
    TextRun body = run("Body");
    body.size = 12;
    // Position 5 is the end of this paragraph, where Enter moves on to the next style "Normal". At
    // 2 Enter cuts the paragraph and both halves stay as they were.
    RichText headed = rich({para(std::vector<TextRun>{bold("Title")}, "Heading 1")});
    const std::vector<NamedStyle> styles = {named("Heading 1", "Normal", 0, true), named("Normal", std::nullopt, 5, false)};

    struct Case {
        const char* name;
        RichText before;
        std::size_t anchor, caret;
        std::optional<TextRun> pending;
        std::function<void(Session&)> act;
        std::vector<std::vector<TextRun>> runs;  // expected runs per paragraph (text and key fields)
        std::size_t caret_after;
        // Whether the pending style is still set afterwards. Typing and Enter keep it, so that a
        // second key gets it too; a deletion drops it unless there was nothing to delete.
        bool pending_after;
    };
    // The inner function captures the string by value because it is stored in the table and runs
    // long after typed() has returned.
    auto typed = [](std::string t) { return [t](Session& s) { insert(s, t); }; };
    // Some rows show rules that are easy to miss. Text typed at the end of a commented passage
    // does not get the comment, but text typed inside it does. Typing "E" over "ell" leaves the
    // runs "HE" and "o", so runs that have become alike are not merged. The stale caret 9 is
    // clamped to 4, the length of "ab" and "c" with their break, and ends at 5 after one
    // character.
    const Case cases[] = {
        {"into an empty bold run", rich({para(std::vector<TextRun>{bold("")})}), 0, 0, {}, typed("x"), {{bold("x")}}, 1, false},
        {"pending bold after plain text", rich({para("ab")}), 2, 2, bold(""),
         [](Session& s) { insert(s, "x"); insert(s, "y"); }, {{run("ab"), bold("xy")}}, 4, true},
        {"pending differs only in highlight", rich({para(std::vector<TextRun>{bold("ab")})}), 2, 2, highlighted, typed("x"),
         {{bold("abx")}}, 3, true},
        {"text with a line feed", rich({para("xy")}), 2, 2, {}, typed("a\nb"), {{run("xya")}, {run("b")}}, 5, false},
        {"a line feed alone", rich({para("xy")}), 1, 1, {}, typed("\n"), {{run("x")}, {run("y")}}, 2, false},
        {"after a note marker", rich({para(std::vector<TextRun>{body, marker(1)})}), 5, 5, {}, typed("x"),
         {{body, marker(1), [&] { TextRun r = body; r.text = "x"; return r; }()}}, 6, false},
        {"at the end of a commented passage", rich({para(std::vector<TextRun>{commented("ab", 7)})}), 2, 2, {}, typed("x"),
         {{commented("ab", 7), run("x")}}, 3, false},
        {"inside a commented passage", rich({para(std::vector<TextRun>{commented("ab", 7)})}), 1, 1, {}, typed("x"),
         {{commented("axb", 7)}}, 2, false},
        {"a stale caret beyond the end", rich({para("ab"), para("c")}), 9, 9, {}, typed("x"), {{run("ab")}, {run("cx")}}, 5, false},
        {"over a selection", rich({para("Hello")}), 1, 4, {}, typed("E"), {{run("HE"), run("o")}}, 2, false},
        {"line separator", rich({para("ab")}), 1, 1, {}, [](Session& s) { insert_line_break(s); }, {{run("a\u2028b")}}, 2, false},
        {"Enter at the end with a next style", headed, 5, 5, {}, [](Session& s) { insert_newline(s); },
         {{bold("Title")}, {[&] { TextRun r = styles[1].run; r.text = ""; return r; }()}}, 6, false},
        {"Enter in the middle keeps the style", headed, 2, 2, bold(""), [](Session& s) { insert_newline(s); },
         {{bold("Ti")}, {bold("tle")}}, 3, true},
        {"Backspace joins paragraphs", rich({para("ab"), para(std::vector<TextRun>{bold("c")})}), 3, 3, bold(""),
         [](Session& s) { backspace(s); }, {{run("ab"), bold("c")}}, 2, false},
        {"Backspace at the start", rich({para("ab")}), 0, 0, bold(""), [](Session& s) { backspace(s); }, {{run("ab")}}, 0, true},
        {"Delete at the end", rich({para("ab")}), 2, 2, bold(""), [](Session& s) { delete_forward(s); }, {{run("ab")}}, 2, true},
        {"Delete joins the next paragraph", rich({para("ab"), para("c")}), 2, 2, {}, [](Session& s) { delete_forward(s); },
         {{run("ab"), run("c")}}, 2, false},
    };
    for (const Case& c : cases) {
        Editor e{c.before};
        e.styles = styles;
        // Put on the first paragraph of every row as a mark, so the check further down can tell
        // whether an edit replaced that paragraph's style.
        e.rt.paragraphs[0].style.space_after = 9;
        e.select(c.anchor, c.caret);
        e.typing_style = c.pending;
        // Any layout will do here, as the rows look at whether it is dropped and not at what it
        // says.
        e.cache = two_lines();
        e.act(c.act);
        ASSERT_EQ(e.rt.paragraphs.size(), c.runs.size()) << c.name;
        for (std::size_t i = 0; i < c.runs.size(); ++i) EXPECT_EQ(e.rt.paragraphs[i].runs, c.runs[i]) << c.name << " ¶" << i;
        EXPECT_EQ(e.caret, c.caret_after) << c.name;
        EXPECT_EQ(e.anchor, c.caret_after) << c.name;
        EXPECT_EQ(bool(e.typing_style), c.pending_after) << c.name;
        EXPECT_EQ(e.rt.paragraphs[0].style.space_after, 9) << c.name;  // the first paragraph's style stays
        // The rows that end as a single "ab" are those where Backspace or Delete had nothing to
        // remove. There the layout may stay; every other row changes the text and must drop it.
        if (c.runs != std::vector<std::vector<TextRun>>{{run("ab")}}) {
            EXPECT_FALSE(e.cache) << c.name;
        }
    }
}

// Typing finds the caret's paragraph in the layout's paragraph starts. A layout there was made
// from the text as it is (writers drop it); one with another paragraph count, or in which the
// caret's paragraph has another length, is not used all the same.
TEST(ParaEditTyping, TheLayoutFindsTheParagraph) {
    // The paragraphs take 0 to 2, 3 to 7, 8 and 9 to 11. The empty one has a single position,
    // which makes an error of one in the search visible. Trying positions up to 13 also covers
    // carets past the end.
    const RichText text = rich({para("ab"), para("cdef"), para(""), para("gh")});
    const auto layout_of = [](const RichText& rt) {
        return std::make_shared<const text_layout::LaidOut>(test_layout::fixed_layout(rt, {}, 0, 0, false));
    };
    RichText other_count = text;
    other_count.paragraphs.pop_back();
    RichText other_length = text;
    // In this layout the second paragraph runs from 3 to 9 instead of 3 to 7. From 10 on it would
    // name the third or fourth paragraph, whose lengths agree with the text, so a length check
    // could not notice; the row below stops at 8.
    other_length.paragraphs[1].runs[0].text = "cdefgh";
    struct Case {
        const char* name;
        std::shared_ptr<const text_layout::LaidOut> cache;
        std::size_t last;  // the last position tried
    } cases[] = {
        {"fitting", layout_of(text), 13},
        {"another paragraph count", layout_of(other_count), 13},
        {"the caret's paragraph of another length", layout_of(other_length), 8},
        {"none", nullptr, 13},
    };
    const std::function<void(Session&)> keys[] = {[](Session& s) { insert(s, "x"); },
                                                  [](Session& s) { insert(s, "x\ny"); },
                                                  [](Session& s) { backspace(s); }};
    for (const Case& c : cases) {
        for (const auto& key : keys) {
            for (std::size_t pos = 0; pos <= c.last; ++pos) {
                // The second editor never gets a layout, so its results come from walking the
                // paragraphs. Any difference between the two means that the layout led the edit to
                // the wrong place.
                Editor typed{text}, walked{text};
                typed.cache = c.cache;
                typed.select(pos, pos);
                walked.select(pos, pos);
                typed.act(key);
                walked.act(key);
                EXPECT_EQ(typed.rt, walked.rt) << c.name << " at " << pos;
                EXPECT_EQ(typed.caret, walked.caret) << c.name << " at " << pos;
                EXPECT_EQ(typed.anchor, walked.anchor) << c.name << " at " << pos;
            }
        }
    }
    // What the walk gives, for the fitting layout: "x" at 9 starts "gh".
    Editor e{text};
    e.cache = layout_of(text);
    e.select(9, 9);
    e.act([](Session& s) { insert(s, "x"); });
    EXPECT_EQ(e.rt.paragraphs[3].plain_text(), "xgh");
    EXPECT_EQ(e.caret, 10u);
}

TEST(ParaEditTyping, InsertTellsWhereTheCaretLies) {
    const RichText text = rich({para("ab"), para("c\xC3\xA9ef"), para(""), para("gh")});
    // The pieces cover one and two byte characters, a break inside the text, a break alone, an
    // empty line between breaks and no text at all. For each the returned place must match a fresh
    // search for the caret.
    const char* pieces[] = {"x", "\xC3\xA9", "x\ny", "\n", "a\n\nbc", ""};
    for (const char* piece : pieces) {
        for (std::size_t pos = 0; pos <= richtext::text_len(text); ++pos) {
            Editor e{text};
            e.select(pos, pos);
            std::optional<ParaPos> at;
            e.act([&](Session& s) { at = insert(s, piece); });
            ASSERT_TRUE(at) << piece << " at " << pos;
            EXPECT_EQ(*at, richtext::locate(e.rt, e.caret)) << piece << " at " << pos;
        }
    }
    // Past the end the insert lands at the end and the place is not claimed.
    Editor past{text};
    past.select(99, 99);
    // Starts out filled so that the check below proves insert returned an empty value, not that
    // nothing was assigned.
    std::optional<ParaPos> at{ParaPos{0, 0}};
    past.act([&](Session& s) { at = insert(s, "x"); });
    EXPECT_FALSE(at);
}

TEST(ParaEditTyping, TypingWithTheReportedPlaceMatchesTheWalk) {
    const RichText text = rich({para("ab"), para("cdef"), para(""), para("gh")});
    const std::string typed = "Hi\xC3\xA9\nthere";
    struct Case {
        const char* name;
        // Makes the hint for the next key from the place the last insert returned, which is empty
        // before the first key. The first row passes it on as a caller would; the others give
        // places that do not exist, which must be noticed and ignored rather than followed.
        std::function<std::optional<ParaPos>(std::optional<ParaPos>)> hint;
    } cases[] = {
        {"handed back", [](std::optional<ParaPos> at) { return at; }},
        {"a paragraph past the end", [](std::optional<ParaPos>) { return ParaPos{99, 0}; }},
        {"an offset past its paragraph", [](std::optional<ParaPos> at) {
             return at ? std::optional<ParaPos>(ParaPos{at->para, at->offset + 50}) : at;
         }},
    };
    for (const Case& c : cases) {
        for (std::size_t pos = 0; pos <= richtext::text_len(text); ++pos) {
            Editor hinted{text}, walked{text};
            hinted.select(pos, pos);
            walked.select(pos, pos);
            std::optional<ParaPos> at;
            // Goes forward by whole characters. Feeding single bytes would have each half of the
            // two-byte character repaired into a replacement character.
            for (std::size_t i = 0; i < typed.size(); i += utf8::decode(typed, i).len) {
                const std::string one = typed.substr(i, utf8::decode(typed, i).len);
                hinted.act([&](Session& s) { at = insert(s, one, c.hint(at)); });
                walked.act([&](Session& s) { insert(s, one); });
            }
            EXPECT_EQ(hinted.rt, walked.rt) << c.name << " at " << pos;
            EXPECT_EQ(hinted.caret, walked.caret) << c.name << " at " << pos;
        }
    }
}

TEST(ParaEditTyping, NewParagraphStyles) {
    Editor e{rich({para(std::vector<TextRun>{bold("Title")}, "Heading 1"), para("x")})};
    e.styles = {named("Heading 1", "Normal", 0, true), named("Normal", std::nullopt, 5, false)};
    // At the end of the heading the new paragraph takes the name and the indent 5 of "Normal". The
    // second Enter, at 3, is inside "Title", and there both halves remain headings.
    e.select(5, 5);
    e.act([](Session& s) { insert_newline(s); });
    EXPECT_EQ(e.rt.paragraphs[1].style_name, "Normal");
    EXPECT_EQ(e.rt.paragraphs[1].style.left_indent, 5);
    e.select(3, 3);
    e.act([](Session& s) { insert_newline(s); });
    EXPECT_EQ(e.rt.paragraphs[0].style_name, "Heading 1");
    EXPECT_EQ(e.rt.paragraphs[1].style_name, "Heading 1");

    // A style whose next style is itself, or names nothing, keeps the style.
    for (auto next : {std::optional<std::string>("Heading 1"), std::optional<std::string>("Gone")}) {
        Editor f{rich({para(std::vector<TextRun>{bold("T")}, "Heading 1")})};
        f.styles = {named("Heading 1", next, 0, true)};
        f.select(1, 1);
        f.act([](Session& s) { insert_newline(s); });
        EXPECT_EQ(f.rt.paragraphs[1].style_name, "Heading 1");
    }

    // "a\nb" at the end of "xy": both paragraphs have the first's style.
    RichText rt = rich({para(std::vector<TextRun>{run("xy")}, "Body")});
    rt.paragraphs[0].style.first_indent = 3;
    // Inserting text with a line feed copies the paragraph's style and does not look for a next
    // style, which belongs to Enter. The result is 2 plus the three inserted characters.
    EXPECT_EQ(rt_insert(rt, 2, "a\nb", nullptr), 5u);
    EXPECT_EQ(rt.paragraphs[1].style, rt.paragraphs[0].style);
    EXPECT_EQ(rt.paragraphs[1].style_name, "Body");
}

TEST(ParaEditTyping, WithoutBlock) {
    Editor e;
    e.has_block = false;
    // Even without text to edit, the selection collapses to its lower end and the pending style
    // goes. No paragraph is created on the side.
    e.select(1, 3);
    e.typing_style = bold("");
    e.act([](Session& s) { insert(s, "x"); });
    EXPECT_EQ(e.caret, 1u);
    EXPECT_EQ(e.anchor, 1u);
    EXPECT_FALSE(e.typing_style);
    EXPECT_TRUE(e.rt.paragraphs.empty());
}

// ---- Copy and paste ---------------------------------------------------------------------------

TEST(ParaEditPaste, Copy) {
    Editor e{rich({para(std::vector<TextRun>{bold("Hello")}, "S"), para("Middle"), para("World")})};
    // The copied part keeps its run formatting and the paragraph's style name, so pasting it
    // elsewhere can restore both.
    e.select(1, 3);
    auto c = selected_richtext(e.session());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->paragraphs.size(), 1u);
    EXPECT_EQ(c->paragraphs[0].runs, std::vector<TextRun>{bold("el")});
    EXPECT_EQ(c->paragraphs[0].style_name, "S");

    // "Middle" starts at 6 and "World" at 13, so 2 to 16 takes the tail of the first, all of the
    // second and three characters of the third. The paragraph in the middle must come out
    // unchanged, style included.
    e.select(2, 16);
    c = selected_richtext(e.session());
    EXPECT_EQ(lines(*c), (std::vector<std::string>{"llo", "Middle", "Wor"}));
    EXPECT_EQ(c->paragraphs[1], e.rt.paragraphs[1]);

    e.select(5, 7);  // from the very end of a paragraph
    c = selected_richtext(e.session());
    // Nothing of "Hello" is selected, yet its paragraph has to be in the copy to carry the break.
    // It gets a default run, not the bold of the text before it.
    EXPECT_EQ(c->paragraphs[0].runs, std::vector<TextRun>{default_run()});

    e.select(4, 4);
    EXPECT_FALSE(selected_richtext(e.session()));
}

TEST(ParaEditPaste, Paste) {
    {
        Editor e{rich({para(std::vector<TextRun>{bold("xyz")})})};
        e.select(1, 1);
        e.act([](Session& s) { insert_richtext(s, rich({para("AB")})); });
        // Pasted text keeps its own formatting and does not take on the bold around it. The run it
        // lands in is cut in two.
        EXPECT_EQ(e.rt.paragraphs[0].runs, (std::vector<TextRun>{bold("x"), run("AB"), bold("yz")}));
        EXPECT_EQ(e.caret, 3u);
    }
    {
        Editor e{rich({para(std::vector<TextRun>{run("xyz")}, "S")})};
        // The paragraph pasted into keeps its style "S", so "P1" is lost, while the later ones
        // bring theirs. The "z" behind the caret moves to the last pasted paragraph and takes on
        // "P3".
        RichText src = rich({para(std::vector<TextRun>{run("A")}, "P1"), para(std::vector<TextRun>{run("B")}, "P2"),
                             para(std::vector<TextRun>{run("C")}, "P3")});
        src.paragraphs[1].style.left_indent = 2;
        src.paragraphs[2].style.left_indent = 3;
        e.select(2, 2);
        e.typing_style = bold("");
        e.act([&](Session& s) { insert_richtext(s, src); });
        EXPECT_EQ(lines(e.rt), (std::vector<std::string>{"xyA", "B", "Cz"}));
        EXPECT_EQ(e.rt.paragraphs[0].style_name, "S");
        EXPECT_EQ(e.rt.paragraphs[1].style_name, "P2");
        EXPECT_EQ(e.rt.paragraphs[1].style.left_indent, 2);
        EXPECT_EQ(e.rt.paragraphs[2].style_name, "P3");
        EXPECT_EQ(e.rt.paragraphs[2].style.left_indent, 3);
        // The start position, then "A" with its break, then "B" with its break and "C", which
        // makes 7.
        EXPECT_EQ(e.caret, 2u + 2 + 3);
        EXPECT_EQ(e.anchor, e.caret);
        EXPECT_FALSE(e.typing_style);
    }
    {
        Editor e;  // a block without paragraphs
        e.act([](Session& s) { insert_richtext(s, rich({para("A"), para("B")})); });
        EXPECT_EQ(lines(e.rt), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(e.caret, 3u);
    }
    {
        Editor e{rich({para("abc")})};
        // An empty paste must not act as a deletion: the selection and its text both stay.
        e.select(1, 2);
        e.act([](Session& s) { insert_richtext(s, RichText{}); });
        EXPECT_EQ(e.anchor, 1u);
        EXPECT_EQ(e.caret, 2u);
        EXPECT_EQ(lines(e.rt), std::vector<std::string>{"abc"});
    }
}

TEST(ParaEditPaste, CopyThenPasteOverTheSameSelectionKeepsTheText) {
    TextRun noted = marker(4);
    // The paragraphs take 0 to 6, 7 to 12 and 13 to 16. Bold text, a note marker, a comment, an
    // alignment and style names are spread over them so that a loss at any border is noticed.
    Editor e{rich({para(std::vector<TextRun>{run("Hel"), bold("lo"), noted}, "A"),
                   para(std::vector<TextRun>{commented("Wor", 2), run("ld")}, "B"), para("End")})};
    e.rt.paragraphs[1].style.align = Align::Right;
    const RichText before = e.rt;
    // The ranges go across one break, over the whole text, from bold text into the marker, and
    // over a break alone. In the last one the copy has no characters, just two paragraphs, and
    // must still put the break back.
    for (auto [a, b] : {std::pair<std::size_t, std::size_t>{1, 9}, {0, 16}, {4, 4 + 2}, {6, 7}}) {
        e.rt = before;
        e.select(a, b);
        const auto copy = selected_richtext(e.session());
        ASSERT_TRUE(copy);
        e.act([&](Session& s) { insert_richtext(s, *copy); });
        // Text and paragraph styles are compared but runs are not, since a paste can leave a run
        // cut at the edges of the selection.
        EXPECT_EQ(e.rt.plain_text(), before.plain_text()) << a << "-" << b;
        ASSERT_EQ(e.rt.paragraphs.size(), before.paragraphs.size());
        for (std::size_t i = 0; i < before.paragraphs.size(); ++i) {
            EXPECT_EQ(e.rt.paragraphs[i].style, before.paragraphs[i].style);
            EXPECT_EQ(e.rt.paragraphs[i].style_name, before.paragraphs[i].style_name);
        }
        // The pasted text is as long as what it replaced, so the caret ends at the upper end of
        // the old selection.
        EXPECT_EQ(e.caret, b);
    }
}

// ---- Attributes -------------------------------------------------------------------------------

TEST(ParaEditAttributes, TypingStyle) {
    Editor e{rich({para("Hello")})};
    e.cache = two_lines();
    e.select(2, 2);
    // With no selection the change goes into the pending style. The second call builds on the
    // first, so bold is still set once italic is added.
    e.act([](Session& s) { set_run_attr(s, change::Set{&TextRun::bold, true}); });
    e.act([](Session& s) { set_run_attr(s, change::Set{&TextRun::italic, true}); });
    ASSERT_TRUE(e.typing_style);
    EXPECT_TRUE(e.typing_style->bold && e.typing_style->italic);
    EXPECT_EQ(e.typing_style->text, "");
    EXPECT_EQ(lines(e.rt), std::vector<std::string>{"Hello"});
    EXPECT_TRUE(e.cache);  // the text was not touched

    TextRun body = run("Body");
    body.size = 12;
    Editor m{rich({para(std::vector<TextRun>{body, marker(1)})})};
    // Right behind the marker the pending style starts from the body run. Starting from the marker
    // would make the next typed text small, raised and part of the note.
    m.select(5, 5);
    m.act([](Session& s) { set_run_attr(s, change::Set{&TextRun::underline, true}); });
    EXPECT_EQ(m.typing_style->size, 12);
    EXPECT_FALSE(m.typing_style->note);
    EXPECT_EQ(m.typing_style->baseline_shift, 0);

    Editor none;
    none.has_block = false;
    none.act([](Session& s) { set_run_attr(s, change::Set{&TextRun::size, 24.0}); });
    TextRun want = default_run();
    // With no run to start from, the pending style is the default run plus the change.
    want.size = 24;
    EXPECT_EQ(none.typing_style, want);

    Editor empty{rich({para(std::vector<TextRun>{bold("")})})};
    // The caret is at 0 in a paragraph whose one run is empty. Its bold must carry over even
    // though it has no text.
    empty.act([](Session& s) { set_run_attr(s, change::Set{&TextRun::size, 24.0}); });
    EXPECT_TRUE(empty.typing_style->bold);
}

TEST(ParaEditAttributes, SelectedRuns) {
    Editor e{rich({para("Hello")})};
    e.select(1, 4);
    e.typing_style = bold("");
    e.cache = two_lines();
    e.act([](Session& s) { set_run_attr(s, change::Set{&TextRun::bold, true}); });
    // The run is cut at both ends of the selection, and just the middle part changes.
    EXPECT_EQ(e.rt.paragraphs[0].runs, (std::vector<TextRun>{run("H"), bold("ell"), run("o")}));
    EXPECT_FALSE(e.typing_style);
    EXPECT_FALSE(e.cache);
    EXPECT_EQ(e.caret, 4u);
    EXPECT_EQ(e.anchor, 1u);
    // Applying the same change to the same range must not cut again, since the borders are already
    // there; otherwise empty runs would pile up with each command.
    e.act([](Session& s) { set_run_attr(s, change::Set{&TextRun::bold, true}); });
    EXPECT_EQ(e.rt.paragraphs[0].runs.size(), 3u);
    e.select(0, 5);
    e.act([](Session& s) { set_run_attr(s, change::Set{&TextRun::bold, true}); });
    // All three runs are bold now and remain three, as a change of attributes does not merge
    // neighbours.
    EXPECT_EQ(e.rt.paragraphs[0].runs, (std::vector<TextRun>{bold("H"), bold("ell"), bold("o")}));

    Editor two{rich({para("Hello"), para("World")})};
    // Takes "lo" from the first paragraph and "Wo", at 6 and 7, from the second, so each paragraph
    // is cut once.
    two.select(3, 8);
    two.act([](Session& s) { set_run_attr(s, change::Set{&TextRun::italic, true}); });
    EXPECT_EQ(texts(two.rt.paragraphs[0]), (std::vector<std::string>{"Hel", "lo"}));
    EXPECT_EQ(texts(two.rt.paragraphs[1]), (std::vector<std::string>{"Wo", "rld"}));
    EXPECT_TRUE(two.rt.paragraphs[0].runs[1].italic && two.rt.paragraphs[1].runs[0].italic);
    EXPECT_FALSE(two.rt.paragraphs[0].runs[0].italic || two.rt.paragraphs[1].runs[1].italic);

    Editor brk{rich({para("Hello"), para("World")})};
    // Selects the break alone. No run lies inside, so the text stays as it is, but the pending
    // style is dropped as with any other selection.
    brk.select(5, 6);
    brk.typing_style = bold("");
    brk.act([](Session& s) { set_run_attr(s, change::Set{&TextRun::italic, true}); });
    EXPECT_EQ(brk.rt, rich({para("Hello"), para("World")}));
    EXPECT_FALSE(brk.typing_style);
}

TEST(ParaEditAttributes, BoldCommandTogglesFromTheFirstSelectedChar) {
    // From 0 the first selected character is plain, so the command makes the whole range bold.
    // From 6 it is bold, so the command takes bold away.
    for (auto [a, b, want] : {std::tuple{0, 11, true}, std::tuple{6, 11, false}}) {
        Editor e{rich({para(std::vector<TextRun>{run("Hello "), bold("World")})})};
        e.select(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
        const bool v = caret_run(e.session())->bold;
        e.act([&](Session& s) { set_run_attr(s, change::Set{&TextRun::bold, !v}); });
        // In the second case "Hello " lies outside the selection and is skipped; in the first
        // every run must have changed.
        for (const TextRun& r : e.rt.paragraphs[0].runs)
            if (a == 0 || r.text != "Hello ") {
                EXPECT_EQ(r.bold, want) << r.text;
            }
    }
}

TEST(ParaEditAttributes, RunChanges) {
    TextRun r = run("x");
    r.dstrike = true;
    r.embedded = 3;
    r.font = 2;
    // Turning strikethrough on through this change clears the double one, since a run should show
    // one of them. The plain Set below touches its own field and leaves the double one alone.
    change::Strike{true}(r);
    EXPECT_TRUE(r.strikethrough && !r.dstrike);
    r.dstrike = true;
    change::Set{&TextRun::strikethrough, false}(r);
    EXPECT_TRUE(r.dstrike);
    r.all_caps = r.small_caps = true;
    // Switching all caps off leaves small caps as they are; switching it on clears them.
    change::AllCaps{false}(r);
    EXPECT_TRUE(r.small_caps);
    change::AllCaps{true}(r);
    EXPECT_FALSE(r.small_caps);

    change::FontDialog dlg;
    dlg.font = 2;
    dlg(r);
    EXPECT_EQ(r.embedded, 3u);  // same index keeps the embedded font
    dlg.font = 5;
    dlg(r);
    EXPECT_FALSE(r.embedded);
    r.embedded = 1;
    change::Font{r.font}(r);
    EXPECT_FALSE(r.embedded);  // the font list always clears it
    TextRun stored = bold("");
    stored.embedded = 9;
    change::StylePaste{stored}(r);
    EXPECT_EQ(r.embedded, 9u);
    EXPECT_TRUE(r.bold);

    // At size 20, superscript raises by 6.6, which is 0.33 of the size, and subscript lowers by 4,
    // which is 0.2 of it. With both set superscript wins, and with neither the dialog's own shift
    // of 1.5 is used.
    struct Shift {
        bool sup, sub;
        double want;
    };
    for (Shift c : {Shift{true, false, 6.6}, Shift{false, true, -4}, Shift{true, true, 6.6}, Shift{false, false, 1.5}}) {
        change::FontDialog d;
        d.size = 20;
        d.superscript = c.sup;
        d.subscript = c.sub;
        d.baseline_shift = 1.5;
        TextRun t;
        d(t);
        EXPECT_DOUBLE_EQ(t.baseline_shift, c.want);
    }
    // The percentage is divided by 100 and held between 0.1 and 6: 5 would give 0.05 and becomes
    // 0.1, 1000 would give 10 and becomes 6. A value that is not a number gives 1, the normal
    // width.
    struct ScaleCase {
        double percent, want;
    };
    for (ScaleCase c : {ScaleCase{5, 0.1}, ScaleCase{1000, 6.0}, ScaleCase{150, 1.5}, ScaleCase{NAN, 1.0}}) {
        TextRun t;
        change::Scale{c.percent}(t);
        EXPECT_DOUBLE_EQ(t.scale_x, c.want) << c.percent;
    }
    EXPECT_EQ(change::bigger(399.5), 400);
    EXPECT_EQ(change::bigger(400), 400);
    EXPECT_EQ(change::smaller(4.5), 4);
}

TEST(ParaEditAttributes, ParagraphReach) {
    struct Case {
        std::size_t anchor, caret;
        bool first, second;
    };
    // "World" starts at 6. A selection from 0 to 6 holds none of its characters but reaches its
    // start, and that is enough for the paragraph to be changed. A caret at 5 is still in "Hello".
    for (Case c : {Case{5, 5, true, false}, Case{0, 6, true, true}, Case{6, 6, false, true}, Case{2, 4, true, false}}) {
        Editor e{rich({para("Hello"), para("World")})};
        e.select(c.anchor, c.caret);
        e.act([](Session& s) { set_para_attr(s, change::PageBreakBefore{}); });
        EXPECT_EQ(e.rt.paragraphs[0].style.page_break_before, c.first) << c.anchor << "," << c.caret;
        EXPECT_EQ(e.rt.paragraphs[1].style.page_break_before, c.second) << c.anchor << "," << c.caret;
    }
}

TEST(ParaEditAttributes, ParagraphChanges) {
    ParagraphStyle p;
    for (double x : {0.0, 0.5, 0.6, 12.0, 300.0}) {
        change::ParagraphDialog d;
        d.exact_pitch = x;
        d(p);
        // A pitch up to 0.5 means no exact line height. Anything above is held between 4 and 200,
        // so 0.6 becomes 4 and 300 becomes 200.
        const std::optional<double> want = x <= 0.5 ? std::nullopt : std::optional(std::min(std::max(x, 4.0), 200.0));
        EXPECT_EQ(p.line_exact, want) << x;
    }
    change::ParagraphDialog d;
    d.shading = true;
    d.shading_rgb = {255, 0, 0};
    p.tab_stops = {TabStop{5}};
    d(p);
    ASSERT_TRUE(p.background);
    EXPECT_EQ(p.tab_stops.size(), 1u);  // not the dialog's

    change::Language{"de"}(p);
    EXPECT_EQ(p.language, "de");
    change::Language{""}(p);
    EXPECT_FALSE(p.language);

    p.tab_stops = {TabStop{36}, TabStop{72}};
    change::AddTab{36}(p);
    p.tab_stops[1].leader = richtext::TabLeader::Dots;
    ASSERT_EQ(p.tab_stops.size(), 3u);
    EXPECT_EQ(p.tab_stops[0].leader, richtext::TabLeader::None);  // the old stop keeps its place
    // Moves the stop at index 0 from 36 to 100. The list is sorted again afterwards, so the moved
    // stop is now last and its index has changed.
    change::MoveTab{0, 100}(p);
    std::vector<double> pos;
    for (auto& t : p.tab_stops) pos.push_back(t.pos);
    EXPECT_EQ(pos, (std::vector<double>{36, 72, 100}));
    // An index past the end is ignored. Removing index 0 then leaves 72 and 100.
    change::RemoveTab{7}(p);
    EXPECT_EQ(p.tab_stops.size(), 3u);
    change::RemoveTab{0}(p);
    EXPECT_EQ(p.tab_stops.front().pos, 72);

    // The expected order puts negative NaN first, then -1, -0, +0 and positive NaN. Sorting with a
    // plain less-than would not do, because NaN compares false with everything and std::sort needs
    // a consistent order.
    std::vector<TabStop> stops = {TabStop{0.0}, TabStop{NAN}, TabStop{-0.0}, TabStop{-NAN}, TabStop{-1}};
    change::sort_tab_stops(stops);
    // Reads the sign bit because == cannot tell -0 from +0 and is false for NaN.
    EXPECT_TRUE(std::isnan(stops[0].pos) && std::signbit(stops[0].pos));
    EXPECT_EQ(stops[1].pos, -1);
    EXPECT_TRUE(stops[2].pos == 0 && std::signbit(stops[2].pos));
    EXPECT_TRUE(stops[3].pos == 0 && !std::signbit(stops[3].pos));
    EXPECT_TRUE(std::isnan(stops[4].pos) && !std::signbit(stops[4].pos));
}

// ---- Named styles, lists, ruler, comments -----------------------------------------------------

TEST(ParaEditStyles, NamedStyleKeepsNotesAndComments) {
    Editor e{rich({para("one"), para(std::vector<TextRun>{commented("two", 5), marker(8)}), para("three"), para("four")})};
    NamedStyle st = named("Quote", std::nullopt, 12, true);
    st.run.italic = true;
    e.select(3, 10);  // end of paragraph 1 to start of paragraph 3
    e.typing_style = bold("");
    e.act([&](Session& s) { apply_named_style(s, st); });
    // The style goes to whole paragraphs: "one" changes completely although the selection starts
    // behind its last character.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e.rt.paragraphs[i].style_name, "Quote") << i;
        EXPECT_EQ(e.rt.paragraphs[i].style.left_indent, 12) << i;
        // Includes the marker, whose size goes from 8 to 24. Its note id, checked below, is what
        // must survive, as the link to the note would otherwise be lost.
        for (const TextRun& r : e.rt.paragraphs[i].runs) EXPECT_TRUE(r.italic && r.size == 24) << r.text;
    }
    EXPECT_FALSE(e.rt.paragraphs[3].style_name);
    EXPECT_EQ(e.rt.paragraphs[1].runs[0].comment, 5u);
    EXPECT_EQ(e.rt.paragraphs[1].runs[1].note, 8u);
    EXPECT_EQ(e.rt.paragraphs[1].runs[0].text, "two");
    EXPECT_FALSE(e.typing_style);
}

TEST(ParaEditStyles, Lists) {
    Editor e{rich({para("a"), para("b")})};
    e.rt.paragraphs[0].style.left_indent = 10;
    e.rt.paragraphs[0].style.first_indent = 5;
    e.act([](Session& s) { set_list(s, ListKind::Bullet); });
    // Starting a list adds 24 to the left indent, 10 + 24 = 34, and hangs the first line back by
    // the same amount. The earlier first-line indent of 5 is replaced.
    EXPECT_EQ(e.rt.paragraphs[0].style.left_indent, 34);
    EXPECT_EQ(e.rt.paragraphs[0].style.first_indent, -24);
    EXPECT_EQ(e.rt.paragraphs[1].style.list, ListKind::None);  // the caret's paragraph only
    e.act([](Session& s) { set_list(s, ListKind::Numbered); });
    // Changing from one kind of list to another must not add the 24 again.
    EXPECT_EQ(e.rt.paragraphs[0].style.left_indent, 34);
    EXPECT_EQ(e.rt.paragraphs[0].style.list, ListKind::Numbered);
    e.act([](Session& s) { set_list(s, ListKind::None); });
    // Ending the list takes the 24 off again. The first-line indent becomes 0, not the 5 from
    // before the list.
    EXPECT_EQ(e.rt.paragraphs[0].style.left_indent, 10);
    EXPECT_EQ(e.rt.paragraphs[0].style.first_indent, 0);

    ParagraphStyle listed;
    listed.list = ListKind::Bullet;
    listed.left_indent = 10;
    Editor f{rich({Paragraph{listed, {run("x")}, {}}})};
    f.act([](Session& s) { set_list(s, ListKind::None); });
    // Taking 24 from 10 would give -14; the indent is held at 0.
    EXPECT_EQ(f.rt.paragraphs[0].style.left_indent, 0);
}

TEST(ParaEditStyles, Ruler) {
    struct Case {
        // 0 moves the first line alone, 1 the left indent while the first line stays where it is
        // on the page, 2 both together, and 3 or another value the right indent, measured from the
        // right edge.
        std::uint8_t which;
        double pos, width;
        double left, first, right;
    };
    // Each starts from left 20, first -24, right 0.
    const Case cases[] = {
        {1, 30, 300, 30, -34, 0}, {0, 50, 300, 20, 30, 0}, {2, 40, 300, 40, -24, 0},
        {3, 250, 300, 20, -24, 50}, {0, -5, 300, 20, -20, 0}, {3, 500, 300, 20, -24, 0},
        {9, 10, 300, 20, -24, 290}, {2, NAN, 300, 0, -24, 0},
    };
    for (const Case& c : cases) {
        Editor e{rich({para("a")})};
        e.rt.paragraphs[0].style.left_indent = 20;
        e.rt.paragraphs[0].style.first_indent = -24;
        e.act([&](Session& s) { ruler_drag(s, c.which, c.pos, c.width); });
        const ParagraphStyle& p = e.rt.paragraphs[0].style;
        EXPECT_EQ(p.left_indent, c.left) << int(c.which) << " " << c.pos;
        EXPECT_EQ(p.first_indent, c.first) << int(c.which) << " " << c.pos;
        EXPECT_EQ(p.right_indent, c.right) << int(c.which) << " " << c.pos;
    }
}

TEST(ParaEditStyles, CommentSelection) {
    Editor e{rich({para(std::vector<TextRun>{run("ab"), commented("cd", 1)}), para("efgh")})};
    // Covers "cd", the break and "ef". The old comment id on "cd" is replaced, and "efgh" is cut
    // so that the id does not spread to "gh".
    e.select(2, 7);
    e.typing_style = bold("");
    EXPECT_TRUE(e.comment(9));
    EXPECT_EQ(e.rt.paragraphs[0].runs, (std::vector<TextRun>{run("ab"), commented("cd", 9)}));
    EXPECT_EQ(e.rt.paragraphs[1].runs, (std::vector<TextRun>{commented("ef", 9), run("gh")}));
    // Unlike a change of formatting, adding a comment keeps the pending style.
    EXPECT_TRUE(e.typing_style);

    e.select(3, 3);
    EXPECT_FALSE(e.comment(10));

    // Nothing to carry the id: no thread may be kept for it.
    Editor brk{rich({para("Hello"), para("World")})};
    brk.select(5, 6);
    EXPECT_FALSE(brk.comment(11));
    EXPECT_EQ(brk.rt, rich({para("Hello"), para("World")}));
    // This one has a block but no paragraphs, while the next has no block at all; in both the
    // selection covers nothing that exists.
    Editor empty;
    empty.select(0, 3);
    EXPECT_FALSE(empty.comment(12));
    Editor none;
    none.has_block = false;
    none.select(0, 3);
    EXPECT_FALSE(none.comment(13));
}

}  // namespace

namespace {

// Random edits against a plain model of the text ("\n" for paragraph breaks): the text,
// the caret and the one-run-at-least invariant must agree after every step.
TEST(ParaEditModel, RandomEditsMatchAPlainModel) {
    // The seed is fixed so that a failing round and step come up again on the next run.
    std::mt19937 rng(12345);
    const std::vector<std::string> pieces = {"a", "\xC3\xA9", "\xF0\x9F\x98\x80", "xy", "\n", "b\nc", "\n\n", ""};
    for (int round = 0; round < 20; ++round) {
        Editor e{rich({para("start")})};
        // Has one element per character, so its indexes equal caret positions even for pieces of
        // two or four bytes.
        std::u32string model = U"start";
        std::size_t caret = 0;
        for (int step = 0; step < 150; ++step) {
            const std::size_t len = model.size();
            const std::size_t a = rng() % (len + 1), c = rng() % (len + 1);
            const bool with_selection = rng() % 3 == 0;
            // Each step picks a new caret, and in about a third of the steps a selection, which
            // may run backwards. The expected caret thus depends on the current step alone.
            e.select(with_selection ? a : c, c);
            const std::size_t lo = with_selection ? std::min(a, c) : c, hi = with_selection ? std::max(a, c) : c;
            // Does to the model what the edits do to a selection. With none, lo equals hi, so
            // nothing is erased and the caret is simply set.
            auto erase_sel = [&] {
                model.erase(lo, hi - lo);
                caret = lo;
            };
            switch (rng() % 7) {
            case 0: case 1: {
                const std::string& t = pieces[rng() % pieces.size()];
                e.act([&](Session& s) { insert(s, t); });
                erase_sel();
                const std::u32string u = utf8::to_u32(t);
                model.insert(caret, u);
                caret += u.size();
                break;
            }
            case 2:
                e.act([](Session& s) { insert_newline(s); });
                erase_sel();
                model.insert(caret, U"\n");
                ++caret;
                break;
            case 3:
                e.act([](Session& s) { backspace(s); });
                if (lo != hi) erase_sel();
                else if (c > 0) model.erase(--(caret = c), 1);
                else caret = 0;
                break;
            case 4:
                e.act([](Session& s) { delete_forward(s); });
                if (lo != hi) erase_sel();
                else {
                    caret = c;
                    if (c < len) model.erase(c, 1);
                }
                break;
            case 5: {
                const std::size_t x = rng() % (len + 1), y = rng() % (len + 1);
                // Works on a copy, so selecting the source range does not disturb the selection
                // that the paste will replace.
                Editor src = e;
                src.select(x, y);
                const auto copied = selected_richtext(src.session());
                // An empty range gives nothing to paste, so the step ends before either side has
                // changed. The checks are skipped as well.
                if (!copied) continue;
                e.act([&](Session& s) { insert_richtext(s, *copied); });
                // Has to be taken before the selection is erased, because x and y refer to the
                // text as it was when copied.
                const std::u32string piece = model.substr(std::min(x, y), std::max(x, y) - std::min(x, y));
                erase_sel();
                model.insert(caret, piece);
                caret += piece.size();
                break;
            }
            default:
                // Neither formatting nor a comment may alter the text or move the caret. They are
                // mixed in to cut the runs, so that the later edits meet text in many pieces.
                e.act([&](Session& s) { set_run_attr(s, change::Set{&TextRun::bold, rng() % 2 == 0}); });
                e.act([&](Session& s) { comment_selection(s, static_cast<std::uint32_t>(step)); });
                caret = c;
                break;
            }
            ASSERT_EQ(utf8::to_u32(e.rt.plain_text()), model) << "round " << round << " step " << step;
            ASSERT_EQ(richtext::text_len(e.rt), model.size());
            ASSERT_EQ(e.caret, caret) << "round " << round << " step " << step;
            // An empty paragraph still needs a run, as that run holds the formatting for text
            // typed there.
            for (const Paragraph& p : e.rt.paragraphs) ASSERT_FALSE(p.runs.empty());
        }
    }
}

}  // namespace
