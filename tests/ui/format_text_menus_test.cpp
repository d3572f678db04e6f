// The Format and Text menus pressed where the whole interface drew them, headless: what each
// item changes in the edited text, which window it opens, and what typing does after an
// AutoCorrect switch is flipped.
#include <gtest/gtest.h>

#include <functional>

#include "base/utf8.h"
#include "editing/para_edit.h"
#include "ui/canvas/text_input.h"
#include "ui/char_grid_probe.h"
#include "ui/menu_rig.h"
#include "ui/text/font_dialog.h"
#include "ui/text/para_dialog.h"
#include "ui/ui_probe.h"

namespace {

using document::Document;
using richtext::Align;
using richtext::Paragraph;
using richtext::TextRun;
using ui_test::MenuRig;

// A frame of these paragraphs, 12-point and centred, being edited with the caret at its start.
void edit_frame(Document& d, std::vector<std::string> paragraphs) {
    // Appends the frame and enters editing on it by its index, the last one. The centred alignment
    // and the size of 12 are the starting values that the tests below measure changes against.
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{300};
    f.xform = geom::Affine::translate(40, 200);
    for (std::string& text : paragraphs) {
        Paragraph& p = f.content.paragraphs.emplace_back();
        p.style.align = Align::Center;
        TextRun& run = p.runs.emplace_back();
        run.text = std::move(text);
        run.size = 12;
    }
    d.push_object(document::Object(std::move(f)));
    ui::enter_para_edit(d, d.objects.size() - 1, 0);
}

// Reads object 0, so it fits only a page that had no objects before edit_frame ran.
const richtext::RichText& frame_text(const Document& d) {
    return d.objects[0].get_if<document::ParagraphText>()->content;
}

std::string plain(const Document& d) { return frame_text(d).plain_text(); }

// A rig whose page edits the frame, drawn once; none when the interface font is missing.
std::unique_ptr<MenuRig> editing(std::vector<std::string> paragraphs, std::size_t pages = 1) {
    // The frame goes on the rig's current page only; a test with more pages fills the others
    // itself. The font is checked before anything is drawn, and a null result makes the caller
    // skip its test.
    auto r = std::make_unique<MenuRig>(pages);
    if (!r->font_ok) return nullptr;
    edit_frame(r->doc(), std::move(paragraphs));
    // The menu bar has to be drawn once before a test can find and click its titles.
    r->pass();
    return r;
}

// Opens the menu of the bar and clicks the item; false (with the test failed) when either is not
// drawn.
bool choose(MenuRig& r, std::string_view menu, std::string_view item) {
    // When a menu is already open its title is not clicked again, and `menu` is then ignored: the
    // item is looked for in whatever is open.
    if (!r.popup_open() && !r.open_menu(menu)) return false;
    return r.click_text(item);
}

// ---- Format: character and alignment items -------------------------------------------------------

TEST(FormatMenuPass, CharacterAndAlignmentItemsChangeTheSelectionOrItsParagraph) {
    // Each case names the one thing its item changes; the other columns keep the starting values
    // of edit_frame, so an item that also changed something else would fail.
    struct Case {
        const char* item;
        bool TextRun::*flag;  // set on the selected run, else none
        double size;          // of the selected run
        Align align;
    };
    const Case cases[] = {
        {"Italic  Ctrl+I", &TextRun::italic, 12, Align::Center},
        {"Underline  Ctrl+U", &TextRun::underline, 12, Align::Center},
        {"Smaller  Ctrl+Shift+,", nullptr, 11, Align::Center},
        {"Align Left  Ctrl+{", nullptr, 12, Align::Left},
        {"Align Right  Ctrl+}", nullptr, 12, Align::Right},
        {"Justify", nullptr, 12, Align::Justify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto r = editing({"plain words", "next"});
        if (!r) GTEST_SKIP() << "the interface font is not installed";
        // Selects "plain", the first five characters of "plain words".
        para_edit::set_cursor(r->doc(), 0);
        para_edit::select_to(r->doc(), 5);
        r->pass();
        ASSERT_TRUE(choose(*r, "Format", c.item));
        EXPECT_FALSE(r->popup_open()) << "a chosen item closes the menu";
        const Paragraph& p = frame_text(r->doc()).paragraphs[0];
        // A character item splits the run into "plain" and " words", so there are two. An
        // alignment item changes only the paragraph and leaves one run, which is then both front
        // and back; the checks on the rest still hold for it.
        ASSERT_EQ(p.runs.size(), c.flag || c.size != 12 ? 2u : 1u);
        const TextRun& selected = p.runs.front();
        if (c.flag) {
            EXPECT_TRUE(selected.*(c.flag));
        }
        EXPECT_EQ(selected.size, c.size);
        EXPECT_EQ(p.style.align, c.align);
        const TextRun& rest = p.runs.back();
        EXPECT_TRUE(rest.size == 12 && !rest.italic && !rest.underline) << "the unselected words keep their look";
        EXPECT_EQ(frame_text(r->doc()).paragraphs[1].style.align, Align::Center) << "the next paragraph is not touched";
    }
}

// ---- Format: dialogs and copied styles -----------------------------------------------------------

TEST(FormatMenuPass, FontAndParagraphOpenTheirDialogsOnTheSelection) {
    auto r = editing({"plain words", "next"});
    if (!r) GTEST_SKIP() << "the interface font is not installed";
    // The values are written straight into the text and differ from what edit_frame sets, so a
    // dialog showing them must have read them from the edited paragraph.
    richtext::Paragraph& first =
        r->doc().objects[0].get_if<document::ParagraphText>()->content.paragraphs[0];
    first.runs[0].bold = true;
    first.runs[0].size = 20;
    first.style.space_before = 9;
    // Selects "lai", strictly inside the run, so that a style written to the selection would split
    // it.
    para_edit::set_cursor(r->doc(), 1);
    para_edit::select_to(r->doc(), 4);
    r->pass();

    ASSERT_TRUE(choose(*r, "Format", "Font\u2026"));
    // The dialog's state exists as soon as the item is chosen, already filled from the selection;
    // its window is looked for only after one more pass.
    const ui::FontDlg* font = r->ui.memory().find(ui::mem::kFontDialog);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->bold);
    EXPECT_EQ(font->size, 20);
    r->pass();
    EXPECT_NE(r->ui.shown("Font"), nullptr);

    // The Font window is still open here, and it must not keep the menu bar from being used.
    ASSERT_TRUE(choose(*r, "Format", "Paragraph\u2026"));
    const ui::ParaDlg* para = r->ui.memory().find(ui::mem::kParagraphDialog);
    ASSERT_NE(para, nullptr);
    EXPECT_EQ(para->align, Align::Center);
    EXPECT_EQ(para->space_before, 9);
    r->pass();
    EXPECT_NE(r->ui.shown("Paragraph"), nullptr);
    // The first run still holds the whole paragraph, so nothing was written to "lai" alone.
    EXPECT_EQ(frame_text(r->doc()).paragraphs[0].runs[0].text, "plain words") << "opening writes nothing";
}

// The source is both aligned right and bold, so the test can tell the paragraph's part of the
// copied style, which must arrive, from the characters' part, which must not.
TEST(FormatMenuPass, PasteParagraphStyleTakesTheParagraphAndLeavesTheCharacters) {
    auto r = editing({"source", "target"});
    if (!r) GTEST_SKIP() << "the interface font is not installed";
    richtext::Paragraph& source =
        r->doc().objects[0].get_if<document::ParagraphText>()->content.paragraphs[0];
    source.style.align = Align::Right;
    source.style.space_after = 7;
    source.runs[0].bold = true;
    para_edit::set_cursor(r->doc(), 2);
    r->pass();
    ASSERT_TRUE(choose(*r, "Format", "Copy Style"));

    // "source" takes 0 to 6 and the break one position, so "target" starts at 7 and its "a" is at
    // 8.
    para_edit::set_cursor(r->doc(), 8);
    para_edit::select_to(r->doc(), 12);  // "arge" of "target"
    r->pass();
    ASSERT_TRUE(choose(*r, "Format", "Paste Paragraph Style"));
    const Paragraph& target = frame_text(r->doc()).paragraphs[1];
    EXPECT_EQ(target.style.align, Align::Right);
    EXPECT_EQ(target.style.space_after, 7);
    // Goes through every run, because a style wrongly pasted on "arge" alone would split the
    // paragraph and leave its first run plain.
    for (const TextRun& t : target.runs) EXPECT_FALSE(t.bold) << t.text << ": no character style is pasted";
    // The character style must not be kept for the next typed text either.
    EXPECT_FALSE(r->doc().typing_style);
}

// ---- Format and Text: items that open a window ---------------------------------------------------

TEST(MenuWindowsPass, EachItemOpensItsWindowAndClosesTheMenu) {
    // Each case gets a rig of its own, so a window opened by one item cannot satisfy the next
    // case.
    struct Case {
        const char* menu;
        const char* item;
        bool ui::Shell::*flag;
        const char* window;
    };
    const Case cases[] = {
        {"Format", "Document Fonts\u2026", &ui::Shell::show_doc_fonts, "Document Fonts"},
        {"Format", "New Comment\u2026", &ui::Shell::show_comments, "Comments"},
        {"Format", "Word Count\u2026", &ui::Shell::show_word_count, "Word Count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto r = editing({"one two three"});
        if (!r) GTEST_SKIP() << "the interface font is not installed";
        // The window must be absent at first, or finding it later would prove nothing about the
        // item.
        ASSERT_EQ(r->ui.shown(c.window), nullptr);
        ASSERT_TRUE(choose(*r, c.menu, c.item));
        EXPECT_FALSE(r->popup_open());
        // The click sets the flag at once; the window is looked for after the next pass, which
        // draws from that flag.
        EXPECT_TRUE(r->app.shell.*(c.flag));
        r->pass();
        EXPECT_NE(r->ui.shown(c.window), nullptr);
        EXPECT_EQ(plain(r->doc()), "one two three");
    }
}

// The expected six words come from both pages: "one two three" and "four" on the first, "five six"
// on the second. Counting only the edited page would give four.
TEST(MenuWindowsPass, WordCountCountsThePagesWords) {
    auto r = editing({"one two three", "four"}, 2);
    if (!r) GTEST_SKIP() << "the interface font is not installed";
    edit_frame(r->app.pages[1].doc, {"five six"});
    ASSERT_TRUE(choose(*r, "Format", "Word Count\u2026"));
    r->pass();
    const ImGuiWindow* w = r->ui.shown("Word Count");
    ASSERT_NE(w, nullptr);
    // Each count stands after its label, in the bold face.
    std::u32string shown;
    // Joins the drawn glyphs in their order, which puts a label directly before its number with no
    // space between, hence "Words6" and "Pages2".
    for (const ui_test::DrawnGlyph& g : ui_test::drawn_glyphs(w)) shown += g.c;
    EXPECT_NE(shown.find(U"Words6"), std::u32string::npos) << utf8::from_u32(shown);
    EXPECT_NE(shown.find(U"Pages2"), std::u32string::npos) << utf8::from_u32(shown);
}

// The same item works as a toggle: the first choice opens the window, the second closes it, and in
// between the item is drawn as on.
TEST(TextMenuPass, NotesOpensItsWindowAndThenClosesIt) {
    auto r = editing({"one"});
    if (!r) GTEST_SKIP() << "the interface font is not installed";
    ASSERT_TRUE(choose(*r, "Text", "Notes\u2026"));
    r->pass();
    ASSERT_NE(r->ui.shown("Notes"), nullptr);
    ASSERT_TRUE(r->open_menu("Text"));
    const auto item = r->at("Notes\u2026");
    ASSERT_TRUE(item);
    EXPECT_TRUE(ui_test::filled_at(item->window, item->centre(), ImGui::GetColorU32(ImGuiCol_Header)))
        << "the item shows the window open";
    // The menu is still open from the check above, so this only clicks the item.
    ASSERT_TRUE(choose(*r, "Text", "Notes\u2026"));
    EXPECT_FALSE(r->app.shell.show_notes);
    // The flag is already off, but the window is gone only once another pass has been drawn
    // without it.
    r->pass();
    EXPECT_EQ(r->ui.shown("Notes"), nullptr);
}

TEST(TextMenuPass, InsertCharacterOpensTheGridWhoseClickInsertsAtTheCaret) {
    auto r = editing({"Hello"});
    if (!r) GTEST_SKIP() << "the interface font is not installed";
    // Gives the page the interface font as its current embedded font and sets the search text
    // before the window opens, so that the grid has a cell for the wanted character to click.
    r->doc().embedded_fonts = {ui_test::interface_font_blob()};
    r->doc().current_embedded = 0;
    para_edit::set_cursor(r->doc(), 2);
    r->app.shell.char_search = "\u00E9";
    r->pass();
    ASSERT_TRUE(choose(*r, "Text", "Insert Character\u2026"));
    EXPECT_FALSE(r->popup_open());
    r->pass();
    r->pass();
    EXPECT_TRUE(r->app.shell.show_insert_char);
    ASSERT_NE(r->ui.shown("Insert Character"), nullptr);
    const auto cell = ui_test::char_grid_cell(r->ui.ctx(), "\u00E9");
    ASSERT_TRUE(cell) << "the grid shows \u00E9";
    r->click(*cell);
    EXPECT_EQ(plain(r->doc()), "He\u00E9llo");
    // The caret moves from 2 to 3: offsets count characters, while the inserted one takes two
    // bytes in UTF-8.
    EXPECT_EQ(r->doc().caret, 3u);
}

// ---- Format: AutoCorrect and wrapping ------------------------------------------------------------

TEST(FormatMenuPass, AutoCorrectSwitchesDecideWhatTypingDoes) {
    // Each case types the same keys with its switch off and then on. With dashes, "wait" followed
    // by two hyphens and a space stays as typed when off and ends in an en dash and a space when
    // on. With lists, the typed "* " disappears from the text and turns the paragraph into a
    // bullet.
    struct Case {
        const char* item;
        std::uint8_t bit;
        const char* text;        // the paragraph, the caret at its end
        std::vector<const char*> typed;
        const char* corrected;   // what typing leaves with the switch on
        const char* left;        // and with it off
        richtext::ListKind list; // of the paragraph with the switch on
    };
    using richtext::ListKind;
    const Case cases[] = {
        {"Dashes (-- becomes \u2013)", ui::kAutocorrectDashes, "wait", {"-", "-", " "}, "wait\u2013 ", "wait-- ",
         ListKind::None},
        {"Automatic Lists", ui::kAutocorrectLists, "", {"*", " "}, "", "* ", ListKind::Bullet},
        {"Capitalize Sentences", ui::kAutocorrectCapitals, "End.", {" ", "x"}, "End. X", "End. x", ListKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto r = editing({c.text});
        if (!r) GTEST_SKIP() << "the interface font is not installed";
        // Starting with every switch on makes the first click turn this one off and the second
        // turn it on again, the order of the loop below.
        r->app.shell.autocorrect = ui::kAutocorrectAll;
        // Off, then on again: after each flip the menu is closed and the text typed afresh.
        for (const bool on : {false, true}) {
            ASSERT_TRUE(r->open_menu("Format"));
            ASSERT_TRUE(r->open_submenu("AutoCorrect"));
            ASSERT_TRUE(r->click_text(c.item));
            EXPECT_TRUE(r->popup_open()) << "the switches leave the menu open";
            EXPECT_EQ((r->app.shell.autocorrect & c.bit) != 0, on);
            // Putting the tested bit back must give the full set in both rounds, which shows that
            // no other bit was lost.
            EXPECT_EQ(r->app.shell.autocorrect | c.bit, ui::kAutocorrectAll) << "the other switches stay";
            // Since the switches do not close the menu, a click on its title does, before any
            // typing is sent to the page.
            ASSERT_TRUE(r->click_in_bar("Format"));
            ASSERT_FALSE(r->popup_open());

            richtext::RichText& t = r->doc().objects[0].get_if<document::ParagraphText>()->content;
            // Replacing the content drops both the text and the list style left by the round
            // before.
            t = richtext::RichText::plain(c.text, 0, 12, richtext::default_text_color());
            // The size is in bytes and the cursor in characters; the two agree here because the
            // starting texts are plain ASCII.
            para_edit::set_cursor(r->doc(), t.plain_text().size());
            ui::FrameEvents events;
            // Each string is an event of its own, as separate keystrokes would be, though all of
            // them are handed to one pass in order.
            for (const char* ch : c.typed) events.push_back(ui::FrameEvent::typed(ch));
            r->ui.pass(r->app, {}, events);
            EXPECT_EQ(plain(r->doc()), on ? c.corrected : c.left) << (on ? "on" : "off");
            // With the switch off the paragraph must stay without a list, even though its text
            // begins with "* ".
            EXPECT_EQ(frame_text(r->doc()).paragraphs[0].style.list, on ? c.list : ListKind::None);
        }
    }
}

// Only the first page is being edited, but the choice applies to the whole document, so the second
// page must change too.
TEST(FormatMenuPass, TightWrappingReachesEveryPageOfALooseDocument) {
    auto r = editing({"words"}, 2);
    if (!r) GTEST_SKIP() << "the interface font is not installed";
    for (ui::Page& p : r->app.pages) p.doc.wrap_loose = true;
    // Cleared beforehand, so that finding it set at the end shows that the choice marked the
    // document as changed.
    r->app.shell.unsaved = false;
    r->pass();
    ASSERT_TRUE(r->open_menu("Format"));
    ASSERT_TRUE(r->open_submenu("Text Wrap Around Objects"));
    ASSERT_TRUE(r->click_text("Tight (compact)"));
    // Unlike the AutoCorrect switches, choosing a wrapping closes the menu.
    EXPECT_FALSE(r->popup_open());
    // The item leaves a request in the shell, so the pages are checked only after another pass has
    // had the chance to apply it.
    r->pass();
    for (const ui::Page& p : r->app.pages) EXPECT_FALSE(p.doc.wrap_loose);
    EXPECT_TRUE(r->app.shell.unsaved);
    EXPECT_FALSE(r->app.shell.wrap_loose_request) << "the request was carried out";
}

}  // namespace
