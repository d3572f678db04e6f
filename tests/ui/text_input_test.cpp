/*
 * Drives the text editor of a page with input events and checks the text, caret, selection,
 * clipboard, undo steps and requests that result. A test puts objects on the page of a fresh rig,
 * starts editing one of them, and only then sends events, because keys act on whatever the page is
 * editing at that moment. One call of keys stands for one frame, so events that must share a frame
 * go in one list and events of separate frames go in separate calls. Results are read back from
 * the page itself, or from the rig's requests where the change concerns the flow of body text.
 */
#include "ui/canvas/text_input.h"

#include <gtest/gtest.h>

#include "editing/para_edit.h"
#include "flow/story.h"
#include "ui/canvas_fixtures.h"
#include "ui/canvas_rig.h"
#include "ui/fake_clipboard.h"

namespace {

using canvas_fixtures::frame;
using canvas_fixtures::frame_of;
using tools::Tool;
using ui_test::CanvasRig;
using ui_test::key;
using ui_test::text;


// Autocorrection starts switched off so that typed characters are compared exactly as they were
// sent; the curly quote test switches it on for itself.
struct TextRig : CanvasRig {
    TextRig() { autocorrect = 0; }
    std::string frame_text(std::size_t i = 0) const { return frame_of(page, i).content.plain_text(); }
    // Edits frame i with the caret at `caret`.
    void edit(std::size_t i, std::size_t caret) { ui::enter_para_edit(page, i, caret); }
    test_layout::FixedLayout fixed;
    ui_test::FakeClipboard clipboard;
};

// The edit target's kinds, for the tables below.
enum class Target { Frame, Cell, Point };

// Replaces everything on the page with one object holding the content and starts editing it. Frame
// and point text get the caret at the end, so a Backspace on "ab" leaves "a". The object is at
// index 0 for all three kinds, which the tests rely on when they read it back.
void set_up(TextRig& rig, Target t, const std::string& content) {
    switch (t) {
        case Target::Frame:
            rig.page.objects = {frame(100, 100, 300, content)};
            rig.edit(0, story::flat_len(frame_of(rig.page, 0).content));
            break;
        case Target::Cell:
            rig.page.objects = {canvas_fixtures::table(100, 100, 2, 2, content)};
            // Object 0, row 1, column 1: the last cell of the two by two table, which is why the
            // key table below reads the last of the table's texts.
            ui::enter_table_cell(rig.page, 0, 1, 1);
            break;
        case Target::Point: {
            rig.tool = Tool::Type;
            document::TextObject t;
            t.xform = geom::Affine::translate(100, 100);
            t.content = richtext::RichText::plain(content, 0, 16, richtext::default_text_color());
            rig.page.objects = {document::Object(std::move(t))};
            rig.page.edit_text = 0;
            // Caret and anchor are equal, so nothing is selected. The byte count serves as the end
            // position because the strings passed here are plain ASCII; a character of several
            // bytes would put it past the end.
            rig.page.caret = rig.page.anchor = content.size();
            break;
        }
    }
}

// The text under the caret whichever kind of target is being edited, or null, so callers assert it
// before reading through it.
const richtext::RichText* edited_text(const document::Document& d) { return para_edit::block_ref(d); }

TEST(TextInput, EventsInTheOrderTheyCame) {
    for (Target t : {Target::Frame, Target::Cell, Target::Point}) {
        TextRig rig;
        set_up(rig, t, "");
        // The order shows in the result: "a", then Left puts the caret before it, "b" gives "ba"
        // with the caret between, End moves behind the "a", and "c" gives "bac". Typing all the
        // letters first and moving afterwards would give "abc".
        rig.keys({text("a"), key(ui::kKeyLeft), text("b"), key(ui::kKeyEnd), text("c")});
        ASSERT_TRUE(edited_text(rig.page)) << int(t);
        EXPECT_EQ(edited_text(rig.page)->plain_text(), "bac") << int(t);
    }
}

TEST(TextInput, KeysOnEachTarget) {
    struct Case {
        const char* what;
        Target target;
        std::int32_t k;
        bool shift, ctrl;
        std::string text;     // after, with "\u2028" for a line separator
        bool page_break;      // the caret's paragraph starts a page
        bool still_editing;
    };
    const Case cases[] = {
        {"frame: Enter", Target::Frame, ui::kKeyEnter, false, false, "ab\n", false, true},
        {"frame: Shift+Enter", Target::Frame, ui::kKeyEnter, true, false, "ab\u2028", false, true},
        {"frame: Ctrl+Enter is a plain break", Target::Frame, ui::kKeyEnter, false, true, "ab\n", false, true},
        {"cell: Shift+Enter", Target::Cell, ui::kKeyEnter, true, false, "ab\u2028", false, true},
        {"cell: Ctrl+Enter breaks the page", Target::Cell, ui::kKeyEnter, false, true, "ab\n", true, true},
        {"cell: Tab does nothing", Target::Cell, ui::kKeyTab, false, false, "ab", false, true},
        {"point: Tab does nothing", Target::Point, ui::kKeyTab, false, false, "ab", false, true},
        {"frame: Backspace", Target::Frame, ui::kKeyBackspace, false, false, "a", false, true},
        {"cell: Backspace", Target::Cell, ui::kKeyBackspace, false, false, "a", false, true},
        {"frame: Escape", Target::Frame, ui::kKeyEscape, false, false, "ab", false, false},
        {"cell: Escape", Target::Cell, ui::kKeyEscape, false, false, "ab", false, false},
        {"point: Enter ends without a line", Target::Point, ui::kKeyEnter, false, false, "ab", false, false},
        {"point: Escape", Target::Point, ui::kKeyEscape, false, false, "ab", false, false},
    };
    for (const Case& c : cases) {
        TextRig rig;
        set_up(rig, c.target, "ab");
        const document::Object before = rig.page.objects[0];
        rig.keys({key(c.k, c.shift, c.ctrl)});
        // Ending the edit must not remove the object here, since its text is not empty; the reads
        // of object 0 below depend on that.
        ASSERT_EQ(rig.page.objects.size(), 1u) << c.what;
        std::vector<const richtext::RichText*> texts;
        rig.page.objects[0].rich_contents(texts);
        const richtext::RichText* rt = c.target == Target::Point
                                           ? &rig.page.objects[0].get_if<document::TextObject>()->content
                                           : c.target == Target::Cell ? texts.back() : texts.front();
        EXPECT_EQ(rt->plain_text(), c.text) << c.what;
        // After Enter the last paragraph is the new one holding the caret, so this is where a page
        // break would be set. Without a new paragraph it is the only one, and must carry no break.
        EXPECT_EQ(rt->paragraphs.back().style.page_break_before, c.page_break) << c.what;
        // These hold an index when set, so editing object 0 still counts as editing.
        const bool editing = rig.page.edit_para || rig.page.edit_cell || rig.page.edit_text;
        EXPECT_EQ(editing, c.still_editing) << c.what;
    }
}

// One press of Tab can arrive both as a key and as a typed tab character. Within a frame the two
// count once, in either order, while presses in separate frames add up: a lone character, then a
// frame with both, gives two tabs.
TEST(TextInput, OneTabAFrameInAFrame) {
    struct Case {
        std::vector<ui::FrameEvents> frames;
        std::string text;
    };
    const Case cases[] = {
        {{{key(ui::kKeyTab), text("\t")}}, "\t"},
        {{{text("\t"), key(ui::kKeyTab, true)}}, "\t"},
        {{{key(ui::kKeyTab)}, {key(ui::kKeyTab)}}, "\t\t"},
        {{{text("\t")}, {key(ui::kKeyTab), text("\t")}}, "\t\t"},
    };
    for (const Case& c : cases) {
        TextRig rig;
        set_up(rig, Target::Frame, "");
        // Each inner list goes in by a call of its own, which is what makes it a separate frame.
        for (const ui::FrameEvents& f : c.frames) rig.keys(f);
        EXPECT_EQ(rig.frame_text(), c.text) << c.frames.size();
    }
}

TEST(TextInput, EndedEmptyTextGoesAway) {
    struct Case {
        const char* what;
        Target target;
        bool body;
        std::int32_t k;
        bool removed;
    };
    const Case cases[] = {
        {"new frame, Escape", Target::Frame, false, ui::kKeyEscape, true},
        {"body frame, Escape", Target::Frame, true, ui::kKeyEscape, false},
        {"point text, Enter", Target::Point, false, ui::kKeyEnter, true},
        {"point text, Escape", Target::Point, false, ui::kKeyEscape, true},
        {"table cell, Escape", Target::Cell, false, ui::kKeyEscape, false},
    };
    for (const Case& c : cases) {
        TextRig rig;
        set_up(rig, c.target, "");
        // Swapped in after editing has begun: the new frame takes index 0 and is just as empty, so
        // the edit target and caret still fit it. The last argument makes it a body frame, which
        // has to survive being empty.
        if (c.body) rig.page.objects = {frame(100, 100, 300, "", true)};
        // Selected first, so that removal has something to clear; an index left in the selection
        // would point at an object that is gone.
        rig.page.select_only(0);
        rig.keys({key(c.k)});
        EXPECT_EQ(rig.page.objects.empty(), c.removed) << c.what;
        if (c.removed) {
            EXPECT_TRUE(rig.page.selection.empty()) << c.what;
        }
        EXPECT_FALSE(rig.page.edit_para || rig.page.edit_text || rig.page.edit_cell) << c.what;
    }
}

// The formatting is kept when the pasted text equals the program's own last copy. Only the text is
// compared, so the same bytes put there by another program still paste as bold, whereas "bold"
// against "Bold" pastes plain.
TEST(TextInput, ClipboardKeepsFormattingOfTheProgramsOwnCopy) {
    struct Case {
        const char* what;
        std::optional<std::string> other;  // what another program put on the clipboard after the copy
        bool bold;
    };
    const Case cases[] = {
        {"our copy", std::nullopt, true},
        {"another program's text", "bold", false},
        {"another program's text, byte for byte ours", "Bold", true},
    };
    for (const Case& c : cases) {
        TextRig rig;
        rig.page.objects = {frame(100, 100, 300, "Bold text"), frame(100, 400, 300, "")};
        rig.edit(0, 0);
        // With the caret at 0 this selects the four letters of "Bold", and only they are made bold
        // and copied.
        para_edit::select_to(rig.page, 4);
        para_edit::set_run_attr(rig.page, para_edit::change::Set{&richtext::TextRun::bold, true});
        rig.keys({ui::FrameEvent{ui::FrameEvent::Kind::Copy, {}, {}}});
        EXPECT_EQ(rig.clipboard.held_text, "Bold") << c.what;
        if (c.other) rig.clipboard.other_program_copies(*c.other);
        // The second frame is empty, so its first run after the paste is the pasted text.
        rig.edit(1, 0);
        rig.keys({ui::FrameEvent::paste(*rig.clipboard.held_text)});
        const richtext::RichText& pasted = frame_of(rig.page, 1).content;
        EXPECT_EQ(pasted.plain_text(), rig.clipboard.held_text) << c.what;
        EXPECT_EQ(pasted.paragraphs[0].runs[0].bold, c.bold) << c.what;
    }
}

TEST(TextInput, CopyWithoutSelectionLeavesBothClipboards) {
    TextRig rig;
    rig.page.objects = {frame(100, 100, 300, "words")};
    rig.edit(0, 2);
    // Something is put on the clipboard beforehand, so that an empty copy or cut overwriting it
    // would show.
    rig.clipboard.other_program_copies("elsewhere");
    rig.keys({ui::FrameEvent{ui::FrameEvent::Kind::Copy, {}, {}}, ui::FrameEvent{ui::FrameEvent::Kind::Cut, {}, {}}});
    EXPECT_EQ(rig.clipboard.held_text, "elsewhere");
    EXPECT_FALSE(rig.text_clipboard);
    EXPECT_EQ(rig.frame_text(), "words");
}

TEST(TextInput, CutTakesTheSelection) {
    TextRig rig;
    rig.page.objects = {frame(100, 100, 300, "one two")};
    rig.edit(0, 3);
    // Positions 3 to 7 take in the space, hence " two" on the clipboard and no trailing space in
    // the frame.
    para_edit::select_to(rig.page, 7);
    rig.keys({ui::FrameEvent{ui::FrameEvent::Kind::Cut, {}, {}}});
    EXPECT_EQ(rig.frame_text(), "one");
    EXPECT_EQ(rig.clipboard.held_text, " two");
}

// An autocorrection is an undo step of its own after the typed character.
TEST(TextInput, CurledQuoteUndoesToTheStraightOne) {
    TextRig rig;
    rig.autocorrect = 1;  // curly quotes only
    rig.page.objects = {frame(100, 100, 300, "")};
    // Taken while the frame is empty, before the quote is typed: this is the state the second undo
    // must return to.
    rig.baseline();
    rig.edit(0, 0);
    rig.keys({text("\"")});
    (void)rig.history.checkpoint(rig.page, false);  // the frame's own checkpoint
    EXPECT_EQ(rig.frame_text(), "\u201C");
    // Takes back the curling alone. If typing and curling shared one step, the frame would already
    // be empty here.
    ASSERT_TRUE(rig.history.undo(rig.page));
    EXPECT_EQ(rig.frame_text(), "\"");
    ASSERT_TRUE(rig.history.undo(rig.page));
    EXPECT_EQ(rig.frame_text(), "");
}

TEST(TextInput, AClickInAnotherTablesCellEditsItsEnd) {
    TextRig rig;
    rig.page.objects = {canvas_fixtures::table(100, 100, 2, 2, "x"), canvas_fixtures::table(100, 300, 2, 2, "cell")};
    ui::enter_table_cell(rig.page, 0, 0, 0);
    // Columns are 60 wide and rows 22 high, so the point (165, 327) lies 5 inside the cell's left
    // and top edges.
    rig.click({100 + 60 + 5, 300 + 22 + 5});  // table 1, row 1, column 1
    ASSERT_TRUE(rig.page.edit_cell);
    EXPECT_EQ(*rig.page.edit_cell, (document::CellEdit{1, 1, 1}));
    // The caret goes behind the four letters of "cell", although the click fell near the left edge
    // of the cell.
    EXPECT_EQ(rig.page.caret, 4u);
    EXPECT_EQ(rig.page.anchor, 4u);
    EXPECT_EQ(rig.page.selection, std::vector<std::size_t>{1});
    // Off every table: the cell editing ends and nothing else happens.
    rig.click({700, 700});
    EXPECT_FALSE(rig.page.edit_cell);
    EXPECT_EQ(rig.page.objects.size(), 2u);
}

TEST(TextInput, BodyEditsAreReportedForChangesOnly) {
    struct Case {
        const char* what;
        ui::FrameEvents events;
        bool body, reported;
    };
    const Case cases[] = {
        {"typing into the flow", {text("x")}, true, true},
        {"Backspace", {key(ui::kKeyBackspace)}, true, true},
        {"Enter", {key(ui::kKeyEnter)}, true, true},
        {"caret moves", {key(ui::kKeyLeft), key(ui::kKeyHome, true)}, true, false},
        {"select all", {key('a', false, true)}, true, false},
        {"typing into a text box", {text("x")}, false, false},
    };
    for (const Case& c : cases) {
        TextRig rig;
        rig.page.objects = {frame(100, 100, 300, "body", c.body)};
        rig.edit(0, 4);
        rig.keys(c.events);
        EXPECT_EQ(rig.requests.body_edit.has_value(), c.reported) << c.what;
        if (c.reported) {
            // The second number is the caret after the edit, not before: from 4 it becomes 5 after
            // "x" or Enter and 3 after Backspace.
            EXPECT_EQ(*rig.requests.body_edit, (std::pair<std::size_t, std::size_t>{0, rig.page.caret}));
        }
    }
}

// Backspace at the start of a flowing body frame has nothing before it in the frame: it is
// reported for the pass to delete on the page before, once a press; elsewhere it does nothing,
// and with a selection it deletes the selection.
TEST(TextInput, BackspaceAtABodyFramesStartIsReportedForThePageBefore) {
    struct Case {
        const char* what;
        bool body;
        std::size_t anchor;  // the caret is at 0
        std::size_t presses;
        std::optional<std::size_t> reported;
        const char* text;
    };
    const Case cases[] = {
        {"once in the body", true, 0, 1, 1, "body"},
        {"three times in the body", true, 0, 3, 3, "body"},
        {"over a selection in the body", true, 2, 1, std::nullopt, "dy"},
        {"in a text box", false, 0, 1, std::nullopt, "body"},
    };
    for (const Case& c : cases) {
        TextRig rig;
        rig.page.objects = {frame(100, 100, 300, "body", c.body)};
        rig.edit(0, 0);
        // Set after editing has begun with the caret at 0. An anchor of 2 selects "bo", so
        // Backspace leaves "dy" and there is nothing to report; an anchor of 0 means no selection.
        rig.page.anchor = c.anchor;
        // All presses arrive in one frame, so the report has to count them: three presses give 3,
        // not 1.
        rig.keys(ui::FrameEvents(c.presses, key(ui::kKeyBackspace)));
        if (c.reported) {
            ASSERT_TRUE(rig.requests.body_back) << c.what;
            EXPECT_EQ(*rig.requests.body_back, (std::pair<std::size_t, std::size_t>{0, *c.reported})) << c.what;
        } else {
            EXPECT_FALSE(rig.requests.body_back) << c.what;
        }
        EXPECT_EQ(rig.frame_text(), c.text) << c.what;
    }
}

TEST(TextInput, FullTextKeepsCtrlArrowsForTheView) {
    for (bool ctrl : {false, true}) {
        TextRig rig;
        rig.page.objects = {frame(100, 100, 300, "one\u2028two")};
        rig.page.full_text = true;
        // The line separator takes one position, so the second line starts at 4 and the caret at 6
        // is two characters into it. Up keeps that column and lands on 2; with Ctrl the caret must
        // stay at 6.
        rig.edit(0, 6);
        rig.keys({key(ui::kKeyUp, false, ctrl)});
        EXPECT_EQ(rig.page.caret, ctrl ? 6u : 2u) << ctrl;
    }
}

TEST(TextInput, PointerMovesTheCaretInsideTheFrame) {
    TextRig rig;
    rig.page.objects = {frame(100, 100, 300, "hello world")};
    rig.edit(0, 0);
    // Characters are 8 wide and the text starts at the frame's left edge, x 100. The click at 141
    // is just past the boundary at 140, between "hello" and the space, hence caret 5.
    rig.click({100 + 8 * 5 + 1, 105});
    EXPECT_EQ(rig.page.edit_para, 0u);
    EXPECT_EQ(rig.page.caret, 5u);
    // A drag selects from the press.
    rig.drag({100 + 1, 105}, {100 + 8 * 4 + 1, 105});
    // The press at 101 is just past position 0 and the release at 133 just past position 4, at
    // 132. The caret left at 5 by the click plays no part.
    EXPECT_EQ(para_edit::selection(rig.page), (std::pair<std::size_t, std::size_t>{0, 4}));
}

}  // namespace
