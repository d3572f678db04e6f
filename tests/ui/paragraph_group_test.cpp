// The text ribbon's Paragraph and Styles groups and the Tab Stops window in headless passes, pressed
// where their controls were drawn: which paragraphs a change reaches, what each control writes,
// and what the windows they open are given.
#include "ui/text/paragraph_group.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <functional>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/drawn_at.h"
#include "ui/format_menu_rig.h"
#include "ui/ribbon_rig.h"
#include "ui/shell/widgets.h"
#include "ui/styles/styles_state.h"
#include "ui/text/para_dialog.h"

namespace {

using document::ParagraphText;
using richtext::Align;
using richtext::ListKind;
using richtext::ParagraphStyle;
using richtext::RichText;
using richtext::TabAlign;
using richtext::TabLeader;
using richtext::TabStop;
using ui_test::run;
using ui_test::text_at;

// "One", "Two", "Three": paragraph 2 starts at 4 and ends at 7, paragraph 3 starts at 8.
RichText three(const ParagraphStyle& style = {}) {
    // The break between two paragraphs takes one position: "One" fills 0 to 3, so "Two" starts at
    // 4. The paragraphs get equal copies of the style, so a test that wants one to differ changes
    // it afterwards.
    RichText t;
    for (const char* s : {"One", "Two", "Three"}) {
        richtext::Paragraph p;
        p.style = style;
        p.runs.push_back(run(s));
        t.paragraphs.push_back(std::move(p));
    }
    return t;
}

// The ribbon with its Paragraph group chosen.
struct Group : ui_test::Ribbon {
    // The two numbers are positions in the whole text, not paragraph indices: 5 and 5 is a caret
    // inside "Two", 1 and 5 a selection that touches the first two paragraphs.
    explicit Group(RichText text, std::size_t anchor = 0, std::size_t caret = 0) : Ribbon(std::move(text), anchor, caret) {
        choose_group("Paragraph");
    }
    // Counts paragraphs from 0, while the messages and remarks here count from 1. The reference
    // points into the live document, so read it again after an edit instead of holding it.
    const ParagraphStyle& style(std::size_t i) { return text().paragraphs[i].style; }

    // The alignment icons stand first in the group's row, level with "Leading".
    void click_icon(int kind) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on without the click and its own checks fail as well.
        const auto leading = text_at(window(), U"Leading");
        ASSERT_TRUE(leading);
        // The icons have one width and one gap between them, so the centre of icon `kind` is kind
        // steps of width plus spacing from the row's start, and half a width more. Icon 1 is the
        // second in the row.
        const float x0 = window()->DC.CursorStartPos.x;
        click_at({x0 + float(kind) * (ui::kIconButtonWidth + ImGui::GetStyle().ItemSpacing.x) + ui::kIconButtonWidth / 2,
                  leading->y});
    }
    // The middle of the number field after a label.
    ImVec2 field_after(const std::u32string& label, float width = 60) {
        // The field has no text of its own to search for, so its place is worked out from the
        // label: it begins one item spacing after the label's right edge and is taken to be
        // `width` wide.
        const auto box = ui_test::text_box(window(), label);
        EXPECT_TRUE(box);
        // EXPECT does not stop the function, so the missing box must be caught here before it is
        // dereferenced.
        if (!box) return {};
        return {box->max.x + ImGui::GetStyle().ItemSpacing.x + width / 2, (box->min.y + box->max.y) / 2};
    }
    void drag_field(const std::u32string& label, float dx) {
        // The start is measured once, before the drag: the value's text changes while the mouse
        // moves, and the drag must run level from a fixed point.
        const ImVec2 at = field_after(label);
        ui_test::drag([&] { pass(); }, at, {at.x + dx, at.y});
        settle();
    }
    // Ctrl+click lets the user type the value; a click beside the group buttons ends the typing.
    void type_into(const std::u32string& label, const char* typed) {
        ImGuiIO& io = ImGui::GetIO();
        // The mouse rests over the field with Ctrl down for a whole pass before the press, so that
        // the field is already hovered when the button goes down.
        io.MousePos = field_after(label);
        io.KeyCtrl = true;
        pass();
        // ImGui sees a click as a change of the button between two frames, so the press and the
        // release each need a pass of their own.
        io.MouseDown[0] = true;
        pass();
        io.MouseDown[0] = false;
        // Ctrl must be up before the characters arrive, because ImGui's text fields ignore
        // characters that come with Ctrl held.
        io.KeyCtrl = false;
        pass();
        // A number field opened by Ctrl+click starts with its whole value selected, so the typed
        // text replaces the old value instead of joining it.
        io.AddInputCharactersUTF8(typed);
        pass();
        pass();
        const auto font = text_at(window(), U"Font");
        ASSERT_TRUE(font);
        click_at({1200, font->y});
    }
    const ImGuiWindow* tab_window() const { return rig.ui.shown("Tab Stops"); }
    // Presses the `nth` place where the window drew this text.
    void click_in(const ImGuiWindow* w, const char* label, std::size_t nth = 0) {
        ASSERT_NE(w, nullptr);
        std::vector<ui_test::Drawn> in_window;
        // The search covers every window in the context, and a word such as "Right" can stand in
        // the ribbon as well as in the Tab Stops window. Only hits in the given window count
        // towards `nth`, which starts at 0.
        for (const ui_test::Drawn& d : ui_test::find_drawn(rig.ui.ctx(), label))
            if (d.window == w) in_window.push_back(d);
        ASSERT_GT(in_window.size(), nth) << label;
        click_at(in_window[nth].centre());
    }
    // What the number field after a label shows, white space left out.
    std::u32string shown_after(const std::u32string& label, float width = 60) {
        const auto box = ui_test::text_box(window(), label);
        if (!box) return {};
        // Across, a glyph must lie wholly inside the field, which keeps the neighbouring label
        // out. Up and down, touching the label's line is enough, since glyphs differ in height.
        const float x0 = box->max.x + ImGui::GetStyle().ItemSpacing.x, x1 = x0 + width;
        std::u32string out;
        for (const ui_test::DrawnGlyph& g : ui_test::drawn_glyphs(window()))
            if (g.min.x >= x0 && g.max.x <= x1 && g.min.y < box->max.y && g.max.y > box->min.y) out += g.c;
        return out;
    }
};

// ---- Which paragraphs a change reaches ----------------------------------------------------------

TEST(ParagraphsAffected, ACaretChangesItsParagraphAndASelectionEveryParagraphItTouches) {
    // One way of changing a paragraph's style through the user interface. `act` gets a newly built
    // group and must leave the style different from the starting one, or the paragraphs it reached
    // would pass as untouched.
    struct Control {
        const char* what;
        std::function<void(Group&)> act;
    };
    const Control controls[] = {
        {"alignment", [](Group& g) { g.click_icon(1); }},
        {"W/O", [](Group& g) { g.click(U"W/O"); }},
        {"Right", [](Group& g) { g.drag_field(U"Right", 20); }},
        {"<<", [](Group& g) { g.click(U"<<"); }},
        {"bullet list", [](Group& g) { g.click(U"\u2022"); }},
        {"language",
         [](Group& g) {
             g.click(U"Auto");
             g.click(U"English(UK)", true);
         }},
        {"tab stop",
         [](Group& g) {
             g.click(U"Tabs\u2026");
             g.click_in(g.tab_window(), "Add stop");
         }},
        {"Format menu's Center",
         [](Group& g) { ui_test::choose_format_item(g.rig.ui, g.rig.doc(), "Center  Ctrl+|"); }},
    };
    struct Selection {
        const char* what;
        std::size_t anchor, caret;
        // One flag for each paragraph of three(), in order.
        std::array<bool, 3> changed;
    };
    const Selection selections[] = {
        {"caret at the end of paragraph 2", 7, 7, {false, true, false}},
        {"from inside 1 to the first position of 3", 1, 8, {true, true, true}},
    };
    // The starting indent gives "<<" something to take away. From an indent of 0 the outdent could
    // leave the style as it was, and the test could not tell which paragraphs it reached.
    ParagraphStyle indented;
    indented.left_indent = 30;
    for (const Control& c : controls)
        for (const Selection& s : selections) {
            // Built anew for each pair of control and selection, so that one control's change
            // cannot pass for another's.
            Group g(three(indented), s.anchor, s.caret);
            c.act(g);
            // The whole style is compared, so one loop serves every control whatever field it
            // writes. The selection from 1 to 8 covers no character of "Three", yet paragraph 3
            // must change because the selection touches its first position.
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(g.style(i) != indented, s.changed[i]) << c.what << ", " << s.what << ", paragraph " << i + 1;
        }
}

TEST(ParagraphsAffected, WithoutAnEditedBlockNothingChanges) {
    document::Document doc;
    ParagraphText f;
    f.content = three();
    doc.push_object(document::Object(std::move(f)));
    // Position 5 would lie in paragraph 2 if this text were being edited, but edit_para and
    // edit_path stay unset. A caret position alone must not be enough for the commands to write.
    doc.caret = 5;
    const document::Document before = doc;
    // The commands are called directly as well as through the menu, because each has to find for
    // itself that no text is being edited.
    ui::set_alignment(doc, Align::Center);
    ui::set_tab_align(doc, 0, TabAlign::Right);
    ui::set_tab_leader(doc, 0, TabLeader::Dots);
    ui::clear_tabs(doc);
    ui_test::HeadlessUi ui;
    ui_test::choose_format_item(ui, doc, "Center  Ctrl+|");
    // Only the objects are compared, so the test says nothing about other state of the document
    // that opening a menu may touch.
    EXPECT_TRUE(doc.objects == before.objects);
}

// ---- The group's controls -----------------------------------------------------------------------

TEST(ParagraphGroup, IndentStepsAndListsMoveTheIndentsAsTheyShould) {
    // A button and what paragraph 2 must hold once it has been pressed. The values are totals, not
    // changes.
    struct Step {
        std::u32string button;
        ListKind list;
        double left, first;
    };
    struct Case {
        const char* what;
        double left;
        std::vector<Step> steps;
    };
    // An indent step is 24, and an outdent from 10 stops at 0 instead of going to -14. A list
    // moves the left indent to 24 and hangs the first line back by 24; changing bullets to numbers
    // does not add a second 24, and pressing the active kind again takes the list and its indents
    // away.
    const Case cases[] = {
        {"outdent from 10", 10, {{U"<<", ListKind::None, 0, 0}}},
        {"three indents from 0",
         0,
         {{U">>", ListKind::None, 24, 0}, {U">>", ListKind::None, 48, 0}, {U">>", ListKind::None, 72, 0}}},
        {"bullet, numbered, numbered again",
         0,
         {{U"\u2022", ListKind::Bullet, 24, -24}, {U"1.", ListKind::Numbered, 24, -24}, {U"1.", ListKind::None, 0, 0}}},
    };
    for (const Case& c : cases) {
        ParagraphStyle p;
        p.left_indent = c.left;
        p.leading = 2;  // "Leading" shows 2.00, which does not read as "1."
        Group g(three(p), 5, 5);
        // The steps run on one group, each starting from what the step before it left.
        for (const Step& s : c.steps) {
            g.click(s.button);
            EXPECT_EQ(g.style(1).list, s.list) << c.what;
            EXPECT_EQ(g.style(1).left_indent, s.left) << c.what;
            EXPECT_EQ(g.style(1).first_indent, s.first) << c.what;
        }
        // Paragraph 1 lies outside the caret's paragraph and must keep its first indent through
        // all the steps.
        EXPECT_EQ(g.style(0).left_indent, c.left) << c.what;
    }
}

TEST(ParagraphGroup, AnOnOffButtonWritesTheCaretsNegationToEverySelectedParagraph) {
    RichText t = three();
    t.paragraphs[0].style.widow_orphan = true;
    Group g(t, 1, 5);
    EXPECT_TRUE(g.shows_selected(U"W/O"));
    // One value goes to both paragraphs instead of each being turned over by itself: both must end
    // off, and the button must then show that.
    g.click(U"W/O");
    EXPECT_FALSE(g.style(0).widow_orphan);
    EXPECT_FALSE(g.style(1).widow_orphan);
    EXPECT_FALSE(g.shows_selected(U"W/O"));
}

TEST(ParagraphGroup, ExactPitchTypedIsNoneUpToHalfAPointAndAtLeastFour) {
    struct Case {
        const char* typed;
        std::optional<double> stored;
        std::u32string shown;
    };
    // 0.4 is not above half a point, so the exact pitch is removed and the field shows zero. 2 is
    // above it but below the least pitch, so it is raised to 4.
    for (const Case& c : {Case{"0.4", std::nullopt, U"0.0pt"}, Case{"2", 4.0, U"4.0pt"}}) {
        ParagraphStyle p;
        // Starting from 12 makes both outcomes a visible change, and lets paragraph 1 show that it
        // was left alone.
        p.line_exact = 12;
        Group g(three(p), 5, 5);
        g.type_into(U"Exact", c.typed);
        EXPECT_EQ(g.style(1).line_exact, c.stored) << c.typed;
        EXPECT_EQ(g.style(0).line_exact, 12) << c.typed;
        EXPECT_EQ(g.shown_after(U"Exact"), c.shown) << c.typed;
    }
}

TEST(ParagraphGroup, TheLanguageBoxStoresCodesAndShowsThem) {
    struct Case {
        std::u32string entry;
        std::optional<std::string> stored;
        std::u32string face;
    };
    Group g(three(), 5, 5);
    // The order matters: the second case starts from the language the first one stored, since both
    // run on one group.
    for (const Case& c : {Case{U"English(UK)", "en-gb", U"en-gb"}, Case{U"Auto", std::nullopt, U"Auto"}}) {
        // The box is opened by pressing the text on its face, which is still that of the state
        // before this case.
        g.click(c.stored ? U"Auto" : U"en-gb");
        g.click(c.entry, true);
        EXPECT_EQ(g.style(1).language, c.stored);
        EXPECT_TRUE(text_at(g.window(), c.face)) << std::string(c.face.begin(), c.face.end());
    }
}

TEST(ParagraphGroup, DrawingOverValuesBeyondTheRangesWritesNothing) {
    // Each value is meant to lie outside what its field lets the user enter. A field that clamped
    // its value while drawing would write the clamped number into the selected paragraphs without
    // any input.
    ParagraphStyle p;
    p.leading = 6;
    p.right_indent = 500;
    p.line_exact = 300;
    p.first_indent = -900;
    Group g(three(p), 1, 8);
    const RichText before = g.text();
    // Passes without input, so any difference afterwards comes from drawing alone.
    for (int i = 0; i < 5; ++i) g.pass();
    EXPECT_EQ(g.text(), before);
}

// ---- Windows the group opens ------------------------------------------------------------------

TEST(ParagraphGroup, OmegaOpensInsertCharacterInTheSameFrame) {
    Group g(three(), 5, 5);
    const auto at = text_at(g.window(), U"\u03A9");
    ASSERT_TRUE(at);
    ImGuiIO& io = ImGui::GetIO();
    // The click is spelled out pass by pass because the test is about the single pass of the
    // release; a helper that let further passes run would hide a window that opened a frame late.
    io.MousePos = *at;
    g.pass();
    io.MouseDown[0] = true;
    g.pass();
    io.MouseDown[0] = false;
    g.pass();  // the release: the button asks, and the windows later in the pass open it
    EXPECT_TRUE(g.rig.app.shell.show_insert_char);
    EXPECT_NE(g.rig.ui.shown("Insert Character"), nullptr);
    // The request is gone once it has been served, so it cannot open the window again in a later
    // pass.
    EXPECT_FALSE(g.rig.ui.memory().find(ui::mem::kInsertCharRequest));
}

TEST(ParagraphGroup, PilcrowReplacesAnOpenParagraphDialogsCopy) {
    RichText t = three();
    t.paragraphs[1].style.left_indent = 18;
    t.paragraphs[1].style.align = Align::Right;
    t.paragraphs[1].style.language = "de";
    Group g(t, 5, 5);
    ui::ParaDlg edited;
    // The dialog's copy from an earlier opening, with an indent no paragraph has. If the button
    // kept an existing copy, 99 would still be there after the click.
    edited.left_indent = 99;
    g.rig.ui.memory().set(ui::mem::kParagraphDialog, edited);
    g.click(U"\u00B6\u2026");
    const ui::ParaDlg* copy = g.rig.ui.memory().find(ui::mem::kParagraphDialog);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->left_indent, 18);
    EXPECT_EQ(copy->align, Align::Right);
    EXPECT_EQ(copy->language, "de");
}

TEST(ParaDialogSeed, TakesTheCaretParagraphAndDefaultsWithoutOne) {
    ParagraphStyle p;
    p.line_exact = 14;
    p.background = document::FillStyle::solid(document::paint_srgb(200, 100, 0));
    p.drop_lines = 3;
    document::Document doc;
    ParagraphText f;
    f.content = three(p);
    doc.push_object(document::Object(std::move(f)));
    // The paragraphs already hold a pitch of 14 and three drop lines, but with no text being
    // edited the seed must give the plain defaults.
    const ui::ParaDlg none = ui::ParaDlg::seed(doc);
    EXPECT_EQ(none, ui::ParaDlg{});
    EXPECT_EQ(none.leading, 1.2);
    // Both fields are needed to name the edited text, here the document's first object. The caret
    // stays where a new document has it, and since the three paragraphs share one style its
    // paragraph does not matter.
    doc.edit_para = 0;
    doc.edit_path = {0};
    const ui::ParaDlg d = ui::ParaDlg::seed(doc);
    EXPECT_EQ(d.line_exact, 14);
    EXPECT_EQ(d.drop_lines, 3);
    ASSERT_TRUE(d.shading);
    // The shading is held as bytes with alpha last: the red of 200 comes back unchanged, and the
    // opaque colour gives 255.
    EXPECT_EQ((*d.shading)[3], 255);
    EXPECT_EQ((*d.shading)[0], 200);
    // A gradient is no shading.
    para_edit::set_para_attr(doc, [](ParagraphStyle& s) {
        document::FillStyle::Linear l;
        s.background = document::FillStyle(l);
    });
    EXPECT_FALSE(ui::ParaDlg::seed(doc).shading);
}

// ---- Styles group -------------------------------------------------------------------------------

struct Styles : ui_test::Ribbon {
    explicit Styles(RichText text, std::size_t anchor = 0, std::size_t caret = 0) : Ribbon(std::move(text), anchor, caret) {
        choose_group("Styles");
    }
};

// The size a glyph was drawn at, from its quad against its picture in the atlas.
float drawn_size(const ImGuiWindow* w, const std::u32string& text) {
    // The glyph list is matched without spaces, so the wanted text loses its own before the
    // search.
    std::u32string ink = text;
    std::erase(ink, U' ');
    const std::vector<ui_test::DrawnGlyph> g = ui_test::drawn_glyphs(w);
    // The bound is written as a sum because the sizes are unsigned: a subtraction would wrap round
    // when fewer glyphs were drawn than the text has.
    for (std::size_t i = 0; i + ink.size() <= g.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < ink.size() && same; ++k) same = g[i + k].c == ink[k];
        if (!same) continue;
        const ImFontGlyph* glyph = g[i].font->FindGlyph(ImWchar(ink[0]));
        // The quad's height over the glyph's height in the atlas gives the scale, and the atlas
        // font's size turns it into a drawn size. A glyph 10 high in a 16 font, drawn 12.5 high,
        // was drawn at 20.
        return (g[i].max.y - g[i].min.y) / (glyph->Y1 - glyph->Y0) * g[i].font->FontSize;
    }
    // Zero stands for text that was not found, and is far enough from the sizes asked for to fail
    // the comparison.
    return 0;
}

TEST(StylesGroup, ANewPagesStylesAreDrawnAtTheirSizesWithinElevenToTwenty) {
    Styles s(three(), 5, 5);
    struct Case {
        std::u32string name;
        float size;
    };
    // Normal at 16 and Heading 3 at 17 lie inside the range, while the other three stand at its
    // upper end. None of these styles reaches the lower end.
    for (const Case& c : {Case{U"Normal", 16}, Case{U"Title", 20}, Case{U"Heading1", 20}, Case{U"Heading2", 20},
                          Case{U"Heading3", 17}})
        EXPECT_NEAR(drawn_size(s.window(), c.name), c.size, 0.05) << std::string(c.name.begin(), c.name.end());
}

TEST(StylesGroup, AClickGivesTheSelectedParagraphsTheStyleAndItsName) {
    Styles s(three(), 1, 5);
    s.click(U"Heading2");
    for (std::size_t i = 0; i < 3; ++i) {
        const richtext::Paragraph& p = s.text().paragraphs[i];
        // The selection from 1 to 5 touches the first two paragraphs. Comparing each field's test
        // with this flag also checks that the third paragraph took nothing of the style.
        const bool styled = i < 2;
        EXPECT_EQ(p.style_name == std::optional<std::string>("Heading 2"), styled) << i;
        EXPECT_EQ(p.runs[0].size == 20, styled) << i;
        EXPECT_EQ(p.style.space_before == 10, styled) << i;
    }
    const auto shown = text_at(s.window(), U"Heading2");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(ui_test::filled_at(s.window(), *shown, ImGui::GetColorU32(ImGuiCol_Header))) << "shown selected";
}

TEST(StylesGroup, AnEmptyRegistryShowsItsNoteAndStylesStillOpens) {
    Styles s(three(), 5, 5);
    // The registry is emptied behind the group's back, so a pass is needed before the window shows
    // the note.
    s.rig.doc().named_styles.clear();
    s.pass();
    EXPECT_TRUE(text_at(s.window(), U"(nonamedstyles)"));
    s.click(U"Styles\u2026");
    const ui::StylesDlgState* state = s.rig.ui.memory().find(ui::mem::kStylesDialog);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->selected_para, "");
}

TEST(StylesGroup, StylesSelectsTheCaretStyleElseTheFirst) {
    struct Case {
        std::optional<std::string> caret_name;
        std::string selected;
    };
    for (const Case& c : {Case{std::nullopt, "Normal"}, Case{"Heading 1", "Heading 1"}}) {
        RichText t = three();
        t.paragraphs[1].style_name = c.caret_name;
        Styles s(t, 5, 5);
        // Every field starts with something left over from an earlier opening, so the comparison
        // below fails if the button resets only the selected name.
        s.rig.ui.memory().set(ui::mem::kStylesDialog, ui::StylesDlgState{"Title", "x", std::nullopt, std::pair{true, "y"}});
        s.click(U"Styles\u2026");
        const ui::StylesDlgState* state = s.rig.ui.memory().find(ui::mem::kStylesDialog);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(*state, (ui::StylesDlgState{c.selected, "", std::nullopt, std::nullopt}));
    }
}

// ---- Tab Stops ----------------------------------------------------------------------------------

struct Tabs : Group {
    explicit Tabs(RichText text, std::size_t anchor = 0, std::size_t caret = 0) : Group(std::move(text), anchor, caret) {
        click(U"Tabs\u2026");
    }
    std::vector<double> positions(std::size_t para) {
        std::vector<double> out;
        for (const TabStop& t : style(para).tab_stops) out.push_back(t.pos);
        return out;
    }
    void add(double pos) {
        // The position is put straight into the memory the window reads, and the pass lets the
        // window take it up before the button is pressed.
        rig.ui.memory().set(ui::mem::kTabStopNewPos, pos);
        pass();
        click_in(tab_window(), "Add stop");
    }
};

TEST(TabStops, AddingKeepsTheStopsInOrderWithANewEqualStopLast) {
    Tabs t(three(), 5, 5);
    ASSERT_NE(t.tab_window(), nullptr);
    EXPECT_TRUE(text_at(t.tab_window(), U"Nocustomstops\u2014tabsusethefixeddefaultinterval."));
    t.click_in(t.tab_window(), "Add stop");
    ASSERT_EQ(t.style(1).tab_stops.size(), 1u);
    EXPECT_EQ(t.style(1).tab_stops[0], (TabStop{36, TabAlign::Left, TabLeader::None}));
    EXPECT_TRUE(text_at(t.tab_window(), U"PositionAlignmentLeader"));
    // The first stop served only to show the default of 36 with left alignment and no leader. The
    // list is emptied so that the order can be tested from the start.
    para_edit::set_para_attr(t.rig.doc(), [](ParagraphStyle& p) { p.tab_stops.clear(); });
    t.add(72);
    t.add(36);
    EXPECT_EQ(t.positions(1), (std::vector<double>{36, 72}));
    // The third stop is told apart by its alignment: the new one comes after the equal one.
    ui::set_tab_align(t.rig.doc(), 1, TabAlign::Right);
    t.add(72);
    EXPECT_EQ(t.positions(1), (std::vector<double>{36, 72, 72}));
    // The stop at 72 that was already there is the one turned to Right, so finding Right before
    // Left shows that the new equal stop went in behind it.
    EXPECT_EQ(t.style(1).tab_stops[1].align, TabAlign::Right);
    EXPECT_EQ(t.style(1).tab_stops[2].align, TabAlign::Left);
    EXPECT_TRUE(t.positions(0).empty());
}

TEST(TabStops, DraggingAStopPastTheNextReordersTheRows) {
    ParagraphStyle p;
    p.tab_stops = {{36}, {72}};
    Tabs t(three(p), 5, 5);
    const auto first = text_at(t.tab_window(), U"36.0pt");
    ASSERT_TRUE(first);
    // One pixel moves the stop by one point: 64 pixels take 36 to 100, past the stop at 72, and
    // the list must come out sorted again.
    ui_test::drag([&] { t.pass(); }, *first, {first->x + 64, first->y});
    t.settle();
    EXPECT_EQ(t.positions(1), (std::vector<double>{72, 100}));
    const auto a = text_at(t.tab_window(), U"72.0pt"), b = text_at(t.tab_window(), U"100.0pt");
    ASSERT_TRUE(a && b);
    // The rows must follow the new order too, not only the stored list.
    EXPECT_LT(a->y, b->y);
}

TEST(TabStops, RowsActByIndexOnEverySelectedParagraphThatHasTheStop) {
    RichText text = three();
    // Paragraph 1 has two stops and paragraph 2 only one, so a change to the second row has
    // nothing to write in paragraph 2, whose only stop must keep its alignment.
    text.paragraphs[0].style.tab_stops = {{36}, {72}};
    text.paragraphs[1].style.tab_stops = {{50}};
    Tabs t(text, 1, 5);
    // Row 2's alignment: only the caret paragraph has a second stop.
    t.click_in(t.tab_window(), "Left", 1);
    t.click(U"Right", true);
    EXPECT_EQ(t.style(0).tab_stops[1].align, TabAlign::Right);
    EXPECT_EQ(t.style(1).tab_stops[0].align, TabAlign::Left);
    // Row 1's leader reaches both first stops.
    t.click_in(t.tab_window(), "None", 0);
    t.click(U"Dots", true);
    EXPECT_EQ(t.style(0).tab_stops[0].leader, TabLeader::Dots);
    EXPECT_EQ(t.style(1).tab_stops[0].leader, TabLeader::Dots);
    EXPECT_EQ(t.style(0).tab_stops[1].leader, TabLeader::None);
    t.click_in(t.tab_window(), "Clear all");
    EXPECT_TRUE(t.style(0).tab_stops.empty());
    EXPECT_TRUE(t.style(1).tab_stops.empty());
}

TEST(TabStops, AnEmptyCaretListDisablesClearAllAndRemovingTheLastStopEmptiesTheRows) {
    RichText text = three();
    // The stop sits in one selected paragraph while the window shows an empty list, so the window
    // must be reading the other one. Clear all is disabled by that shown list, not by what the
    // whole selection holds.
    text.paragraphs[1].style.tab_stops = {{50}};
    Tabs t(text, 1, 5);
    EXPECT_TRUE(text_at(t.tab_window(), U"Nocustomstops"));
    const auto clear = ui_test::find_drawn(t.rig.ui.ctx(), "Clear all");
    ASSERT_FALSE(clear.empty());
    EXPECT_LT(clear.front().alpha, 255u) << "drawn disabled";
    // The press on the disabled button must do nothing, so the stop at 50 survives.
    t.click_in(t.tab_window(), "Clear all");
    EXPECT_EQ(t.positions(1), (std::vector<double>{50}));

    Tabs one(three(), 5, 5);
    one.click_in(one.tab_window(), "Add stop");
    one.click_in(one.tab_window(), "x");
    EXPECT_TRUE(one.style(1).tab_stops.empty());
    EXPECT_TRUE(text_at(one.tab_window(), U"Nocustomstops"));
}

TEST(TabStops, ClosingAndReopeningKeepsTheNewStopPosition) {
    Tabs t(three(), 5, 5);
    // There are no stops yet, so the only such text in the context is the field for the next
    // stop's position.
    const auto at = ui_test::find_drawn(t.rig.ui.ctx(), "36.0 pt");
    ASSERT_FALSE(at.empty());
    // At one point for each pixel, 14 pixels take 36 to 50.
    ui_test::drag([&] { t.pass(); }, at.front().centre(), {at.front().centre().x + 14, at.front().centre().y});
    t.settle();
    EXPECT_EQ(t.rig.ui.memory().get(ui::mem::kTabStopNewPos, 0.0), 50);
    // The window's close button.
    const ImGuiWindow* w = t.tab_window();
    ASSERT_NE(w, nullptr);
    const ImRect title = w->TitleBarRect();
    // The title bar's close button stands at its right end, so its centre is half a font size in
    // from the frame padding.
    t.click_at({title.Max.x - ImGui::GetFontSize() / 2 - ImGui::GetStyle().FramePadding.x, title.GetCenter().y});
    EXPECT_EQ(t.tab_window(), nullptr);
    // The default of true makes a missing entry fail too: closing the window must have stored
    // false.
    EXPECT_FALSE(t.rig.ui.memory().get(ui::mem::kTabStopsOpen, true));
    t.click(U"Tabs\u2026");
    ASSERT_NE(t.tab_window(), nullptr);
    EXPECT_TRUE(text_at(t.tab_window(), U"50.0pt"));
}

}  // namespace
