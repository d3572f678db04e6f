// Notes at the caret and the Notes window: what a new note and its marker look like, where they
// may be inserted, how an edited note is rewritten, the outlet fields' stored values and
// renumbering, and what the window shows.
#include "ui/text/notes_window.h"

#include <gtest/gtest.h>

#include "editing/para_edit.h"
#include "model/history.h"
#include "model/page.h"
#include "ui/files/project_files.h"
#include "ui/pass_rig.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;

// Differs from the black that an empty note falls back to, so a colour taken over from the caret
// can be told from the default.
const color::Hsva kRed = color::Hsva::from_srgb(200, 0, 0);
const color::Hsva kBlack = color::Hsva::from_srgb(0, 0, 0);

// The text gets font 3, size 10 and red, values apart from the fallback of font 0, size 12 and
// black, so each attribute a note inherits is visible. Bold is set afterwards on the first run, to
// show that it is not inherited.
Object frame(std::string text) {
    ParagraphText f;
    f.frame.kind = document::FrameKind::Box{200};
    f.content = richtext::RichText::plain(std::move(text), 3, 10, kRed);
    f.content.paragraphs[0].runs[0].bold = true;
    return Object(std::move(f));
}

// Object i must be a paragraph frame: the result of get_if is used unchecked. The tests whose page
// holds point text or a table do not call this.
richtext::RichText& content(Document& d, std::size_t i = 0) { return d.objects[i].get_if<ParagraphText>()->content; }

// A page with one bold red 10-point frame edited at [anchor, caret).
Document edited(std::string text, std::size_t anchor, std::size_t caret) {
    // Equal anchor and caret mean no selection. With "hello", 1 and 4 select "ell". Both count
    // characters, not bytes: a marker takes three bytes in UTF-8 but moves the caret by one.
    Document d;
    d.push_object(frame(std::move(text)));
    d.edit_para = 0;
    d.anchor = anchor;
    d.caret = caret;
    return d;
}

// The runs of the first frame that are markers, as (note id, text).
std::vector<std::pair<std::uint32_t, std::string>> markers(Document& d) {
    // Collected in reading order, paragraph by paragraph and run by run, so comparing the result
    // checks the order of the markers as well as their ids.
    std::vector<std::pair<std::uint32_t, std::string>> out;
    for (const richtext::Paragraph& p : content(d).paragraphs)
        for (const richtext::TextRun& r : p.runs)
            if (r.note) out.emplace_back(*r.note, r.text);
    return out;
}

TEST(InsertNote, MarkerAndBodyTakeTheCaretsFontSizeAndColourNotItsBold) {
    Document d = edited("hello", 5, 5);
    ui::Shell shell;
    // Any filled key will do; the test needs it non-empty to see that inserting a note clears it.
    shell.note_layout_key = {{9, 9}};
    ui::insert_note_at_caret(d, shell, 1);
    ASSERT_EQ(shell.notes.size(), 1u);
    const notes::Note& n = shell.notes.at(1);
    EXPECT_EQ(n.outlet, 1u);
    ASSERT_EQ(n.content.paragraphs.size(), 1u);
    ASSERT_EQ(n.content.paragraphs[0].runs.size(), 1u);
    const richtext::TextRun* body = &n.content.paragraphs[0].runs[0];
    // With the caret at the end of the text the marker becomes the last run, which is why back()
    // finds it.
    const richtext::TextRun* marker = &content(d).paragraphs[0].runs.back();
    for (const richtext::TextRun* r : {body, marker}) {
        EXPECT_EQ(r->font, 3u);
        EXPECT_EQ(r->size, 10);
        EXPECT_EQ(r->color, kRed);
        EXPECT_FALSE(r->bold);
    }
    EXPECT_TRUE(n.content.paragraphs[0].runs[0].text.empty());
    // A fresh marker holds a zero-width space. Its visible label is written when the notes are
    // composed, as the Roman numeral test shows.
    EXPECT_EQ(markers(d), (std::vector<std::pair<std::uint32_t, std::string>>{{1, "\u200B"}}));
    EXPECT_EQ(d.caret, 6u) << "after the marker";
    EXPECT_TRUE(shell.note_layout_key.empty()) << "the notes are composed again";
}

TEST(InsertNote, WhereANoteMayGoAndWhichOutletAndIdItGets) {
    // outlet is what the caller asks for and outlet_got what the note ends up with: an unknown 7
    // becomes 1. The last two fields are compared only where a note is inserted.
    struct Case {
        const char* what;
        // A function instead of a document, so each case builds its own page when it runs.
        std::function<Document()> page;
        std::uint32_t outlet;
        bool inserted;
        std::uint32_t outlet_got;
        std::string text_after;
    };
    const Case cases[] = {
        {"a selection is replaced", [] { return edited("hello", 1, 4); }, 2, true, 2, "h\u200Bo"},
        {"an unknown outlet gives footnotes", [] { return edited("hello", 0, 0); }, 7, true, 1, "\u200Bhello"},
        {"nothing edited", [] {
             // Starts from the same page as the accepted case above and takes away only the edited
             // frame, so that alone explains the refusal.
             Document d = edited("hello", 0, 0);
             d.edit_para.reset();
             return d;
         }, 1, false, 0, "hello"},
        {"point text", [] {
             Document d;
             document::TextObject t;
             t.content = richtext::RichText::plain("hello", 0, 12, kBlack);
             d.push_object(Object(std::move(t)));
             d.edit_text = 0;
             return d;
         }, 1, false, 0, ""},
        {"a table cell", [] {
             Document d;
             document::TableObject t;
             t.col_widths = {40};
             t.cells.assign(1, std::vector<document::TableCell>(1));
             t.cells[0][0].content = richtext::RichText::plain("cell", 0, 12, kBlack);
             d.push_object(Object(std::move(t)));
             d.edit_cell = document::CellEdit{0, 0, 0};
             return d;
         }, 1, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = c.page();
        // A full copy from before the call, since a refused insertion must leave text, selection
        // and caret as they were.
        const Document before = d;
        ui::Shell shell;
        // Starting at 5 shows that the id comes from this counter: the note is stored under 5 and
        // the counter moves on to 6, while a refusal leaves it at 5.
        shell.next_note_id = 5;
        ui::insert_note_at_caret(d, shell, c.outlet);
        if (!c.inserted) {
            EXPECT_TRUE(shell.notes.empty());
            EXPECT_EQ(shell.next_note_id, 5u) << "no id used";
            EXPECT_TRUE(history::edited_eq(d, before)) << "the page is unchanged";
            // Also keeps the checks below away from pages without a paragraph frame, where
            // content() has nothing to return.
            continue;
        }
        ASSERT_TRUE(shell.notes.contains(5));
        EXPECT_EQ(shell.notes.at(5).outlet, c.outlet_got);
        EXPECT_EQ(content(d).plain_text(), c.text_after);
        EXPECT_EQ(shell.next_note_id, 6u);
    }
}

TEST(InsertNote, TwoInARowGetFollowingIds) {
    Document d = edited("ab", 1, 1);
    ui::Shell shell;
    ui::insert_note_at_caret(d, shell, 1);
    // The first call leaves the caret behind its marker, so the second marker lands after it: a,
    // marker 1, marker 2, b. The ids therefore follow the reading order here.
    ui::insert_note_at_caret(d, shell, 2);
    EXPECT_EQ(markers(d), (std::vector<std::pair<std::uint32_t, std::string>>{{1, "\u200B"}, {2, "\u200B"}}));
    EXPECT_EQ(shell.notes.at(2).outlet, 2u);
}

TEST(NotesWindow, KindOfEachOutlet) {
    // Only outlet 2 is named an endnote. Numbers with no outlet of their own, 0 included, read as
    // footnotes.
    const std::pair<std::uint32_t, std::string_view> cases[] = {{1, "footnote"}, {2, "endnote"}, {3, "footnote"}, {0, "footnote"}};
    for (const auto& [outlet, kind] : cases) EXPECT_EQ(ui::note_kind(outlet), kind) << outlet;
}

// The body is given a second run in font 8 and a second paragraph, so the result shows that both
// are folded into one run and that the first run decides font, size and colour.
TEST(NotesWindow, AnEditedNoteIsOneRunInItsFirstRunsLook) {
    richtext::RichText body = richtext::RichText::plain("old", 4, 9, kRed);
    // Italic on the first run checks that slant is dropped while font, size and colour are kept.
    body.paragraphs[0].runs[0].italic = true;
    richtext::TextRun second = body.paragraphs[0].runs[0];
    second.font = 8;
    body.paragraphs[0].runs.push_back(second);
    body.paragraphs.push_back(body.paragraphs[0]);
    struct Case {
        const char* what;
        richtext::RichText body;
        std::uint64_t font;
        double size;
        color::Hsva color;
    };
    // A body with no paragraphs has no first run to copy from, so the look falls back to font 0,
    // size 12 and black.
    const Case cases[] = {
        {"formatted body", body, 4, 9, kRed},
        {"empty body", richtext::RichText{}, 0, 12, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const richtext::RichText got = ui::rewritten_note(c.body, "one\ntwo");
        ASSERT_EQ(got.paragraphs.size(), 1u);
        ASSERT_EQ(got.paragraphs[0].runs.size(), 1u);
        const richtext::TextRun& r = got.paragraphs[0].runs[0];
        EXPECT_EQ(r.text, "one\ntwo") << "the line break stays inside the run";
        EXPECT_EQ(r.font, c.font);
        EXPECT_EQ(r.size, c.size);
        EXPECT_EQ(r.color, c.color);
        EXPECT_FALSE(r.italic);
    }
}

// One shown number goes through all three conversions. Size and raise are percentages stored as
// fractions: 75 gives size 0.75, but raise stops at 0.6. The limits are 1 to 9999 for the start,
// 0.3 to 1 for the size and 0 to 0.6 for the raise, so -4 gives 1, 0.3 and 0.
TEST(NotesWindow, NumberFieldsStoreTheirValuesWithinTheirRanges) {
    struct Case {
        double shown;
        std::uint32_t start;
        double size, raise;
    };
    const Case cases[] = {
        {75, 75, 0.75, 0.6},  {33, 33, 0.33, 0.33}, {0, 1, 0.3, 0},
        {20000, 9999, 1, 0.6}, {-4, 1, 0.3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::start_from_field(c.shown), c.start) << c.shown;
        EXPECT_EQ(ui::marker_size_from_field(c.shown), c.size) << c.shown;
        EXPECT_EQ(ui::marker_raise_from_field(c.shown), c.raise) << c.shown;
    }
}

TEST(NotesWindow, RomanFootnotesAreNumberedSoInTheTextAndTheNoteAreas) {
    std::vector<ui::Page> pages;
    pages.emplace_back(edited("abc", 1, 1));
    ui::Shell shell;
    for (int i = 0; i < 3; ++i) ui::insert_note_at_caret(pages[0].doc, shell, 1);
    // New notes are empty. Giving each a text with its id lets the note areas be searched for a
    // label followed by its note.
    for (auto& [id, n] : shell.notes) n.content = ui::rewritten_note(n.content, "text " + std::to_string(id));
    page::PageLayout layout;
    // The layout and the watch are shared by both calls below, so the second composes from the
    // state the first one left, as with a change made in a running program.
    ui::NoteRefsWatch watch;
    ui::recompose_notes(pages, shell, layout, watch);
    // Index 0 is the outlet the notes were inserted with as number 1: ids count from 1, the list
    // from 0.
    shell.outlets[0].numbering.format = notes::NumberFormat::LowerRoman;
    shell.note_layout_key.clear();  // as the window does after a change
    ui::recompose_notes(pages, shell, layout, watch);
    std::vector<std::string> labels;
    for (const auto& [id, text] : markers(pages[0].doc)) labels.push_back(text);
    EXPECT_EQ(labels, (std::vector<std::string>{"i", "ii", "iii"}));
    std::string areas;
    // The composed note areas are ordinary paragraph frames of the page, marked by note_area. The
    // bar after each keeps the text of two areas from running together into a false match.
    for (const Object& o : pages[0].doc.objects)
        if (const auto* f = o.get_if<ParagraphText>(); f && f->frame.note_area) areas += f->content.plain_text() + "|";
    for (const char* label : {"i", "ii", "iii"})
        EXPECT_NE(areas.find(std::string(label) + " text"), std::string::npos) << label << " in " << areas;
}

TEST(NotesWindow, ShowsTheHintOrTheNotesAndTheSection) {
    struct Case {
        const char* what;
        bool with_notes;
        std::vector<std::u32string> shown;
    };
    const Case cases[] = {
        {"no notes", false, {U"Nonotesyet."}},
        {"two notes", true, {U"Note1(footnote)", U"Note2(endnote)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui_test::PassRig rig;
        rig.app.shell.show_notes = true;
        if (c.with_notes) {
            // Replaces the rig's page with one whose frame is being edited, since a note needs an
            // edited frame to go into. The fresh shell then gives the ids 1 and 2.
            rig.doc() = edited("abc", 1, 1);
            ui::insert_note_at_caret(rig.doc(), rig.app.shell, 1);
            ui::insert_note_at_caret(rig.doc(), rig.app.shell, 2);
            rig.app.shell.notes.at(1).content = ui::rewritten_note(rig.app.shell.notes.at(1).content, "first");
        }
        rig.pass();
        rig.pass();
        const ImGuiWindow* w = rig.ui.shown("Notes");
        ASSERT_NE(w, nullptr);
        // The drawn text comes back without spaces, which is why the expected strings have none.
        std::u32string drawn = ui_test::drawn_text(w);
        // ImGui gives every child window its own draw list, so text inside a scrolling part of the
        // window is missing from the parent's. Only active children count: one left from an
        // earlier pass may still be in the list.
        for (ImGuiWindow* child : ImGui::GetCurrentContext()->Windows)
            if (child->ParentWindow == w && child->Active) drawn += ui_test::drawn_text(child);
        for (const std::u32string& s : c.shown) EXPECT_NE(drawn.find(s), std::u32string::npos) << c.what;
    }
}

}  // namespace

namespace {

// The field's kept text follows every change of the body made elsewhere (an undo, a file opened),
// whatever its runs and paragraphs, and the text typed into it stays while the body reads the same.
TEST(NotesWindow, KeptFieldTextFollowsTheBody) {
    // The outer list holds paragraphs and the inner ones their runs; an inner list without strings
    // makes a paragraph with no run.
    const auto body = [](std::vector<std::vector<std::string>> paras) {
        richtext::RichText rt;
        for (const auto& runs : paras) {
            richtext::Paragraph p;
            for (const std::string& t : runs) {
                richtext::TextRun r;
                r.text = t;
                p.runs.push_back(std::move(r));
            }
            rt.paragraphs.push_back(std::move(p));
        }
        return rt;
    };
    // The order of the cases matters. They share one store and one note id, so each is a change
    // from the body before it, and moving a case alters what it tests.
    struct Case {
        const char* what;
        richtext::RichText body;
        std::string shown;
    };
    const Case cases[] = {
        {"one run", body({{"abc"}}), "abc"},
        {"the same characters in other runs", body({{"a", "bc"}}), "abc"},
        {"a character added", body({{"abcd"}}), "abcd"},
        {"a character removed", body({{"abc"}}), "abc"},
        {"split into paragraphs", body({{"ab"}, {"c"}}), "ab\nc"},
        {"an empty paragraph added", body({{"ab"}, {"c"}, {}}), "ab\nc\n"},
        {"a newline typed in place of a break", body({{"ab\nc\n"}}), "ab\nc\n"},
        {"emptied", body({}), ""},
        {"an empty paragraph", body({{}}), ""},
        {"written again", body({{"xyz"}}), "xyz"},
    };
    ui::NoteTexts kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::note_text(kept, 7, c.body), c.shown);
        // Paragraphs are joined with a newline, so ab, c and an empty paragraph read as "ab\nc\n".
        // That equals a single run holding the same newlines, and the field need not tell them
        // apart.
        EXPECT_EQ(c.body.plain_text(), c.shown) << "the case itself";
    }
    // What the field holds is returned again while the body reads the same.
    std::string& field = ui::note_text(kept, 7, body({{"xyz"}}));
    // Addresses are compared, not texts: the same string object must come back although the runs
    // are split differently. A new or rewritten string would lose what the user is typing.
    EXPECT_EQ(&ui::note_text(kept, 7, body({{"x", "yz"}})), &field);
    EXPECT_EQ(ui::note_text(kept, 8, body({{"other"}})), "other") << "each note its own";
}

}  // namespace
