// The Insert Character window over a page whose current font is DejaVu Sans (embedded from the
// installed file): what a filter shows, and what a click inserts and marks unsaved.
#include "ui/text/insert_character.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "base/utf8.h"
#include "model/document.h"
#include "text/text.h"
#include "ui/drawn_at.h"
#include "ui/char_grid_probe.h"
#include "ui/ribbon_rig.h"

namespace {

using ui_test::run;

document::FontBlob dejavu() { return ui_test::interface_font_blob(); }

// The label's first two characters, "U+", are skipped and a lower-case "u+" put in their place, so
// U+00E9 gives the filter "u+00E9".
std::u32string hex_filter(char32_t c) {
    const std::array<char, 12> label = ui::code_point_label(c);
    return utf8::to_u32(std::string("u+") + (label.data() + 2));
}

TEST(InsertCharacter, FiltersPickFromTheFontsFirstTwoThousandCharacters) {
    const document::FontBlob font = dejavu();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    const text::FontLibrary fonts;
    document::Document doc;
    doc.embedded_fonts = {font};
    doc.current_embedded = 0;
    // The coverage comes as UTF-8 and is decoded here, so an index below counts characters of the
    // font and not bytes. The bound passed is far above the window's limit, which lets the list
    // run past what the grid offers.
    const std::u32string all =
        utf8::to_u32(text::font_char_coverage(document::embedded_font_handles(doc.embedded_fonts)[0], 100000));
    // Both all[kCharLimit - 1], the last character offered, and all[kCharLimit], the first one
    // left out, are read below. The size must therefore be strictly greater, and ASSERT ends the
    // test before a read out of range.
    ASSERT_GT(all.size(), ui::kCharLimit) << "the font maps more than the window offers";
    const std::vector<char32_t> first(all.begin(), all.begin() + ui::kCharLimit);
    const std::u32string last = utf8::to_u32(utf8::from_u32(std::u32string(1, all[ui::kCharLimit - 1])));
    struct Case {
        std::u32string filter;
        std::vector<char32_t> shown;
    };
    // Blanks alone filter nothing, and blanks around a code point are ignored, but beside other
    // text a blank is a character to look for, as in " A". One extra plus is accepted and two are
    // not. D800 is a surrogate and 110000 lies one past the last code point, so neither finds a
    // character. "ba" shows a before b: the order is the font's, not the filter's, and "A" does
    // not find a.
    const Case cases[] = {
        {U"", first},
        {U"   ", first},
        {U"U+0041", {U'A'}},
        {U"u+41", {U'A'}},
        {U"u++41", {U'A'}},
        {U" u+41 ", {U'A'}},
        {U"u+", {}},
        {U"u+D800", {}},
        {U"u+110000", {}},
        {U"u+123456789", {}},
        {U"u+zz", {}},
        {U"u+-41", {}},
        {U"u+++41", {}},
        {U"ba", {U'a', U'b'}},
        {U"A", {U'A'}},
        {U" A", {U' ', U'A'}},
        {hex_filter(all[ui::kCharLimit - 1]), {all[ui::kCharLimit - 1]}},
        {hex_filter(all[ui::kCharLimit]), {}},
        {last, {all[ui::kCharLimit - 1]}},
        {utf8::to_u32(utf8::from_u32(std::u32string(1, all[ui::kCharLimit]))), {}},
    };
    // One grid serves all the cases in turn, so each follow must replace what the filter before it
    // left in shown.
    ui::CharGrid grid;
    for (const Case& c : cases) {
        const std::string filter = utf8::from_u32(c.filter);
        grid.follow(doc, fonts, filter);
        EXPECT_EQ(grid.shown, c.shown) << "filter \"" << filter << "\"";
    }
    // A stale index of an embedded font: no characters.
    doc.current_embedded = 1;
    grid.follow(doc, fonts, "");
    EXPECT_TRUE(grid.shown.empty());
}

TEST(InsertCharacter, HoverTextsSpellTheCodePoint) {
    struct Case {
        char32_t c;
        const char* label;
    };
    // The number is padded with zeros to four digits, so 0x41 becomes 0041, and grows to five or
    // six digits when it needs them.
    for (const Case& c : {Case{0xE9, "U+00E9"}, Case{0x1F600, "U+1F600"}, Case{0x41, "U+0041"}, Case{0x10FFFF, "U+10FFFF"}})
        EXPECT_STREQ(ui::code_point_label(c.c).data(), c.label);
}

// The window over a page editing "Hello" with the caret after "He".
struct Window : ui_test::Ribbon {
    // The base class sets up "Hello" as the text being edited; the body then changes that document
    // before the first pass. The font must be present, which is why the tests skip before they
    // construct a Window.
    explicit Window(document::FontBlob font, bool editing = true)
        : Ribbon(ui_test::text_of({run("Hello")}), 2, 2) {
        document::Document& d = rig.doc();
        d.embedded_fonts = {std::move(font)};
        d.current_embedded = 0;
        // Three places record that a text is being edited: the object index, the path and the
        // frame's own flag. They are cleared together so that they agree.
        if (!editing) {
            d.edit_para.reset();
            d.edit_path.clear();
            d.objects[0].get_if<document::ParagraphText>()->editing = false;
        }
        // The history starts again from the document as changed above, so the embedded font
        // belongs to its first state instead of being a difference from it.
        rig.app.pages[0].history = history::History(d);
        rig.app.shell.show_insert_char = true;
        // The window measures itself in the pass it appears in and is drawn from the next, so a
        // cell has a place to click only after the second.
        pass();
        pass();
    }
    const ImGuiWindow* window() const { return rig.ui.shown("Insert Character"); }
    // Empty when the grid does not show the character, so the tests also use it to ask whether a
    // character is listed.
    std::optional<ImVec2> cell(const char* c) { return ui_test::char_grid_cell(rig.ui.ctx(), c); }
};

TEST(InsertCharacter, AClickInsertsAtTheCaretAndMarksTheDocumentUnsaved) {
    const document::FontBlob font = dejavu();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    Window w(font);
    w.rig.app.shell.char_search = "\u00E9";
    w.pass();
    const auto at = w.cell("\u00E9");
    ASSERT_TRUE(at) << "the grid shows \u00E9";
    // The hover text is a window of its own and needs a pass to be measured, hence two passes with
    // the mouse at rest before it is looked for.
    ImGui::GetIO().MousePos = *at;
    w.pass();
    w.pass();
    EXPECT_FALSE(ui_test::find_drawn(w.rig.ui.ctx(), "U+00E9").empty()) << "the hover text";
    w.click_at(*at);
    EXPECT_EQ(w.runs()[0].text, "He\u00E9llo");
    // The caret counts characters: it goes from 2 to 3, although the inserted letter takes two
    // bytes in UTF-8.
    EXPECT_EQ(w.rig.doc().caret, 3u);
    EXPECT_TRUE(w.rig.app.shell.unsaved);
    EXPECT_NE(w.window(), nullptr) << "the window stays open";
}

TEST(InsertCharacter, AClickWithNoTextEditedInsertsNothingAndLeavesUnsavedClear) {
    const document::FontBlob font = dejavu();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    Window w(font, false);
    w.rig.app.shell.char_search = "A";
    w.pass();
    // The grid follows the page's current font and not an edited text, so the cell exists here too
    // and the click does land on it.
    const auto at = w.cell("A");
    ASSERT_TRUE(at);
    w.click_at(*at);
    EXPECT_EQ(w.runs()[0].text, "Hello");
    EXPECT_FALSE(w.rig.app.shell.unsaved);
}

TEST(InsertCharacter, TheFilterKeepsWhatIsTypedAndSurvivesClosingTheWindow) {
    const document::FontBlob font = dejavu();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    Window w(font);
    // The hint is drawn inside the empty search field, so its centre is a point where a click
    // gives that field the keyboard.
    const auto hint = ui_test::find_drawn(w.rig.ui.ctx(), "char or U+hex");
    ASSERT_FALSE(hint.empty());
    ui_test::click_at([&] { w.pass(); }, hint.front().centre());
    // The window delivers what is typed both to the toolkit and as the pass's events: the field
    // keeps it, and the text being edited gets none of it.
    ImGui::GetIO().AddInputCharactersUTF8("xy");
    w.rig.ui.pass(w.rig.app, {}, {ui::FrameEvent::typed("xy")});
    w.pass();
    EXPECT_EQ(w.rig.app.shell.char_search, "xy");
    EXPECT_EQ(w.runs()[0].text, "Hello");
    EXPECT_TRUE(w.cell("x") && w.cell("y"));
    // Closed with its close button, then opened again.
    const ImRect title = w.window()->TitleBarRect();
    // The close button is a square of one font size, set in from the right end of the title bar by
    // the frame padding. With a font size of 16 and a padding of 4, its centre would lie 12 left
    // of the edge.
    w.click_at({title.Max.x - ImGui::GetFontSize() / 2 - ImGui::GetStyle().FramePadding.x, title.GetCenter().y});
    EXPECT_FALSE(w.rig.app.shell.show_insert_char);
    EXPECT_EQ(w.window(), nullptr);
    w.rig.app.shell.show_insert_char = true;
    w.pass();
    w.pass();
    EXPECT_EQ(w.rig.app.shell.char_search, "xy");
    EXPECT_TRUE(w.cell("x") && w.cell("y"));
    // Without the filter z would be listed as well, so its absence shows that the kept text is
    // applied again and not merely remembered.
    EXPECT_FALSE(w.cell("z"));
}

}  // namespace
