// The Format menu's character and alignment commands drawn in a menu of the test's own, chosen
// where they are drawn.
#include "ui/menus/format_items.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/drawn_at.h"
#include "ui/format_menu_rig.h"
#include "ui/menus/menus.h"
#include "ui/ribbon_rig.h"

namespace {

using richtext::Align;
using richtext::RichText;
using richtext::TextRun;
using ui_test::run;

// Holds a headless interface and a document already in paragraph editing, so a test only sets the
// selection and picks items by their labels. Every frame draws the menu with the current
// `enabled`, so changing that field takes effect at the next frame. Offsets count the paragraph
// break as one position: "Hello" spans 0 to 5 and "World" starts at 6.
struct FormatMenu {
    ui_test::HeadlessUi ui;
    document::Document doc;
    bool enabled = true;

    // A page editing a frame of two paragraphs, "Hello" and "World", its selection from `anchor`
    // to `caret`.
    FormatMenu(std::vector<TextRun> first, std::size_t anchor, std::size_t caret) {
        ui_test::use_interface_fonts(ui);
        RichText t;
        t.paragraphs.resize(2);
        t.paragraphs[0].runs = std::move(first);
        t.paragraphs[1].runs.push_back(run("World"));
        document::ParagraphText f;
        f.content = std::move(t);
        doc.push_object(document::Object(std::move(f)));
        doc.edit_para = 0;
        doc.edit_path = {0};
        doc.anchor = anchor;
        doc.caret = caret;
        ui_test::pointer_away();
        frame();
    }
    // Refers into the live document, so a test that compares with an earlier state has to copy it
    // first. Object 0 is the frame pushed by the constructor.
    const RichText& text() const { return doc.objects[0].get_if<document::ParagraphText>()->content; }
    const TextRun& first_run() const { return text().paragraphs[0].runs[0]; }
    void frame() { ui_test::format_menu_frame(ui, doc, enabled); }
    bool open() const { return ui_test::menu_open(); }
    void open_menu() { ui_test::open_format_menu(ui, doc, enabled); }
    std::vector<ui_test::Drawn> item(const char* label) { return ui_test::find_drawn(ui.ctx(), label); }
    void choose(const char* label) { ui_test::choose_format_item(ui, doc, label, enabled); }
};

TEST(FormatItems, LabelsSpellTheirShortcutsAndAreGreyedWithoutAFrame) {
    // The two modifier signs may be written in either order and still give the same label.
    EXPECT_EQ(ui::sc("Bigger  \u2318\u21E7."), ui::sc("Bigger  \u21E7\u2318."));
    for (const bool enabled : {true, false}) {
        FormatMenu m({run("Hello")}, 2, 2);
        m.enabled = enabled;
        m.open_menu();
        for (const char* label : {"Bold  Ctrl+B", "Italic  Ctrl+I", "Underline  Ctrl+U", "Strikethrough",
                                  "Bigger  Ctrl+Shift+.", "Smaller  Ctrl+Shift+,", "Align Left  Ctrl+{",
                                  "Center  Ctrl+|", "Align Right  Ctrl+}", "Justify"}) {
            const auto at = m.item(label);
            ASSERT_FALSE(at.empty()) << label;
            // An item that can be chosen is drawn fully opaque; a greyed one has a lower alpha.
            EXPECT_EQ(at.front().alpha == 255, enabled) << label;
        }
        // With a bare caret at 2, Bold has no selected run to change and goes to the typing style,
        // while Center changes the paragraph, which is what makes the text differ from the copy.
        // When greyed, neither click does anything and the menu stays open, so the second choice
        // uses the menu left by the first.
        const RichText before = m.text();
        m.choose("Bold  Ctrl+B");
        m.choose("Center  Ctrl+|");
        EXPECT_EQ(m.text() == before, !enabled);
        EXPECT_EQ(m.doc.typing_style.has_value(), enabled);
        EXPECT_EQ(m.open(), !enabled) << "a chosen item closes the menu";
    }
}

// The selection 0 to 5 covers the whole word, so the item changes the run itself. Both strike
// flags have to be set afterwards: turning one on must not clear the other.
TEST(FormatItems, StrikethroughKeepsADoubleStrike) {
    TextRun t = run("Hello");
    t.dstrike = true;
    FormatMenu m({t}, 0, 5);
    m.choose("Strikethrough");
    EXPECT_TRUE(m.first_run().strikethrough);
    EXPECT_TRUE(m.first_run().dstrike);
}

TEST(FormatItems, CenterReachesBothParagraphsASelectionTouches) {
    // From 5 to 6 the selection holds only the break between the paragraphs, not a letter of
    // either, and both still count as touched.
    FormatMenu m({run("Hello")}, 5, 6);
    m.choose("Center  Ctrl+|");
    EXPECT_EQ(m.text().paragraphs[0].style.align, Align::Center);
    EXPECT_EQ(m.text().paragraphs[1].style.align, Align::Center);
    // The toggle now shows on.
    m.open_menu();
    const auto at = m.item("Center  Ctrl+|");
    ASSERT_FALSE(at.empty());
    EXPECT_TRUE(ui_test::filled_at(at.front().window, at.front().centre(), ImGui::GetColorU32(ImGuiCol_Header)));
}

TEST(FormatItems, BiggerAndSmallerStepFromTheCaretSizeAndNeverTheWrongWay) {
    // Bigger adds one and stops at 400, so 399.5 gives 400; Smaller takes one off and stops at 4,
    // so 4.5 gives 4. A size already past the limit, 1000 or 2, is left alone, since the limit
    // would move it the opposite way. Without a caret run the step starts from 16, giving 17 or
    // 15.
    struct Case {
        const char* item;
        std::optional<double> caret_size;  // none: no caret run (an empty text)
        std::optional<double> applied;     // what the typing style gets; none: nothing is written
    };
    const Case cases[] = {
        {"Bigger  Ctrl+Shift+.", 400, 400},  {"Bigger  Ctrl+Shift+.", 399.5, 400},
        {"Bigger  Ctrl+Shift+.", 1000, std::nullopt}, {"Bigger  Ctrl+Shift+.", std::nullopt, 17},
        {"Smaller  Ctrl+Shift+,", 4.5, 4},   {"Smaller  Ctrl+Shift+,", 4, 4},
        {"Smaller  Ctrl+Shift+,", 2, std::nullopt},   {"Smaller  Ctrl+Shift+,", std::nullopt, 15},
    };
    for (const Case& c : cases) {
        TextRun t = run("Hello");
        t.size = c.caret_size.value_or(12);
        // A first paragraph without runs has no caret run.
        const std::size_t at = c.caret_size ? 2 : 0;
        FormatMenu m(c.caret_size ? std::vector<TextRun>{t} : std::vector<TextRun>{}, at, at);
        // Checks the setup: without it, a case meant to have no caret run could pass for another
        // reason.
        ASSERT_EQ(para_edit::caret_run(m.doc) != nullptr, c.caret_size.has_value());
        m.choose(c.item);
        const std::optional<double> got =
            m.doc.typing_style ? std::optional<double>(m.doc.typing_style->size) : std::nullopt;
        EXPECT_EQ(got, c.applied) << c.item << " at " << c.caret_size.value_or(-1);
        if (c.caret_size) EXPECT_EQ(m.first_run().size, *c.caret_size) << "a caret changes no run";
    }
    // A selection: every selected run gets the one size made from the caret run's.
    TextRun small = run("He");
    // The 10 of "He" gives 11, and "llo" must end at that same 11. The loop holds whether or not
    // the runs are joined once they look alike.
    small.size = 10;
    FormatMenu m({small, run("llo")}, 0, 5);
    m.choose("Bigger  Ctrl+Shift+.");
    for (const TextRun& r : m.text().paragraphs[0].runs) EXPECT_EQ(r.size, 11) << r.text;
}

}  // namespace
