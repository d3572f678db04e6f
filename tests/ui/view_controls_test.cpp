// The view controls at the right end of the menu bar: the zoom and its percentage, which controls
// show and in what order, where the row ends, full-text mode and body-text mode.
#include "ui/menus/menus.h"

#include <gtest/gtest.h>

#include "ui/menu_rig.h"
#include "ui/ui_probe.h"
#include "ui/pages/master_edit.h"

namespace {

using tools::Tool;
using ui_test::EnvRig;
using ui_test::MenuRig;

// Tests the view controls in two layers. The first tests look up a control by its label, or by its
// kind when it has none, and run its action on an EnvRig without drawing; the later ones draw
// frames through a MenuRig and press what appeared in the bar. Both set up the zoom, tool, page
// and document flags in the rig first and read the same state back afterwards. A failed lookup
// reports a failure and returns the first control, so the caller still holds a valid reference.
// The drawing tests skip themselves when the interface font is missing.
const ui::ViewControl& control(std::string_view label, ui::ControlKind kind = ui::ControlKind::Button) {
    for (const ui::ViewControl& c : ui::view_controls())
        if (c.label == label && (label.empty() ? c.kind == kind : true)) return c;
    ADD_FAILURE() << "no control " << label;
    return ui::view_controls().front();
}

// Runs the action directly, with no frame and no pointer, so its effect can be read from the rig
// at once.
void click(EnvRig& r, const ui::ViewControl& c) {
    ui::MenuEnv e = r.env();
    c.act(e);
}

TEST(ViewControls, ThePercentageIsTheNearestWholeNumberHalvesAwayFromZero) {
    struct Case {
        double zoom;
        long percent;
    } cases[] = {{1.25, 125}, {1.5625, 156}, {0.125, 13}, {0.05, 5}, {64, 6400}, {0.994, 99}, {0.995, 100}};
    // 0.125 gives exactly 12.5, which must become 13; rounding halves to even would give 12. 0.994
    // gives 99.4 and stays at 99.
    for (const Case& c : cases) EXPECT_EQ(ui::zoom_percent(c.zoom), c.percent) << c.zoom;
}

TEST(ViewControls, ZoomStepsStopAtTheLimits) {
    struct Case {
        double from;
        const char* label;
        ui::ControlKind kind;
        long percent;
    } cases[] = {
        {64, "+", ui::ControlKind::Button, 6400},
        {0.05, "-", ui::ControlKind::Button, 5},
        {1.0, "+", ui::ControlKind::Button, 125},
        {1.25, "-", ui::ControlKind::Button, 100},
        {3.7, "", ui::ControlKind::Zoom, 100},
    };
    // A step multiplies or divides by 1.25 and is held between 0.05 and 64: plus from 64 would
    // reach 80, so it stays at 6400 per cent. The empty label with the Zoom kind picks the
    // percentage itself, which takes 3.7 back to 100.
    for (const Case& c : cases) {
        EnvRig r;
        r.app.view.zoom = c.from;
        click(r, control(c.label, c.kind));
        EXPECT_EQ(ui::zoom_percent(r.app.view.zoom), c.percent) << c.label << " from " << c.from;
    }
}

TEST(ViewControls, AfterAFitPlusMultipliesTheFittedZoom) {
    EnvRig r;
    r.app.view.set_work(0, 0, 900, 700, 612, 792);
    r.app.view.fit_page_width();
    const double fitted = r.app.view.zoom;
    // If the fit happened to give 1.0, a step that started from 1.0 instead of the fitted zoom
    // would pass unnoticed.
    ASSERT_NE(fitted, 1.0);
    click(r, control("+"));
    EXPECT_DOUBLE_EQ(r.app.view.zoom, fitted * 1.25);
    EXPECT_EQ(r.app.view.fit, view::Fit::None);
}

// Writes the row as plain strings, with "%" for the percentage and "|" for a separator, so a case
// can state the order in one list. Only the first count entries of at are in use.
std::vector<std::string_view> shown_labels(EnvRig& r) {
    const ui::ShownControls s = ui::shown_controls(r.env());
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.count; ++i)
        out.push_back(s.at[i]->kind == ui::ControlKind::Zoom        ? "%"
                      : s.at[i]->kind == ui::ControlKind::Separator ? "|"
                                                                    : s.at[i]->label);
    return out;
}

TEST(ViewControls, WhichShowLeftToRight) {
    struct Case {
        const char* name;
        Tool tool;
        bool master, full_text;
        std::vector<std::string_view> want;
    } cases[] = {
        {"selection tool", Tool::Select, false, false,
         {"\u00B6 Body Text", "Hide Body", "Focus", "Full Text", "|", "-", "%", "+"}},
        {"body-text mode", Tool::BodyText, false, false,
         {"\u00B6 Body Text", "Columns", "Focus", "Full Text", "|", "-", "%", "+"}},
        {"a master edited", Tool::Select, true, false, {"Focus", "Full Text", "|", "-", "%", "+"}},
        {"a master edited in body-text mode", Tool::BodyText, true, false,
         {"Columns", "Focus", "Full Text", "|", "-", "%", "+"}},
        {"full-text mode", Tool::Select, false, true, {}},
    };
    // The two conditions act separately: editing a master removes Body Text and Hide Body, while
    // body-text mode puts Columns in the place of Hide Body. Together they leave Columns alone
    // before Focus. Full-text mode empties the row, separator included.
    for (const Case& c : cases) {
        EnvRig r;
        r.app.tool = c.tool;
        if (c.master) r.app.shell.master_edit = std::pair<std::size_t, std::uint8_t>{0, 0};
        r.doc().full_text = c.full_text;
        EXPECT_EQ(shown_labels(r), c.want) << c.name;
    }
}

TEST(ViewControls, BodyTextModeTurnedOffAlwaysReturnsToTheSelectionTool) {
    // The tool in use before is not remembered: Pen goes to BodyText on the first click and to
    // Select on the second.
    for (Tool before : {Tool::Select, Tool::Pen, Tool::Type, Tool::Table}) {
        EnvRig r;
        r.app.tool = before;
        const ui::ViewControl& body = control("\u00B6 Body Text");
        click(r, body);
        EXPECT_EQ(r.app.tool, Tool::BodyText);
        EXPECT_TRUE(r.requests.body_entry);
        EXPECT_TRUE(body.on(r.env()));
        // Opens a paragraph edit by hand, since leaving the mode must end it as well.
        r.doc().edit_para = 0;
        r.doc().edit_path = {0};
        click(r, body);
        EXPECT_EQ(r.app.tool, Tool::Select) << int(before);
        EXPECT_FALSE(r.doc().edit_para);
    }
}

TEST(ViewControls, FocusAndColumnsFlip) {
    EnvRig r;
    // The starting value is read and not assumed, so the test holds whichever way the default is
    // set.
    const bool columns = r.app.shell.show_columns;
    click(r, control("Columns"));
    EXPECT_EQ(r.app.shell.show_columns, !columns);
    click(r, control("Focus"));
    EXPECT_TRUE(r.doc().focus);
    EXPECT_TRUE(control("Focus").on(r.env()));
}

TEST(ViewControls, FullTextEndsAFreeFramesEditAndKeepsTheBodysCaret) {
    struct Case {
        const char* name;
        bool body;
    } cases[] = {{"the body", true}, {"a free frame", false}};
    for (const Case& c : cases) {
        EnvRig r;
        document::ParagraphText f;
        // The Page kind is what makes this frame the body; otherwise it keeps its default kind and
        // counts as free.
        if (c.body) f.frame.kind = document::FrameKind::Page{};
        f.content = richtext::RichText::plain("body text", 0, 12, richtext::default_text_color());
        r.doc().push_object(document::Object(std::move(f)));
        r.doc().select_only(0);
        r.doc().edit_para = 0;
        r.doc().edit_path = {0};
        r.doc().caret = 4;
        r.doc().anchor = 1;
        click(r, control("Full Text"));
        EXPECT_TRUE(r.doc().full_text);
        EXPECT_EQ(r.doc().edit_para.has_value(), c.body) << c.name;
        EXPECT_EQ(r.doc().caret, 4u);
        // Anchor 1 and caret 4 mark three characters. The body keeps that range, while an ended
        // edit pulls the anchor to the caret, so both are 4.
        EXPECT_EQ(r.doc().anchor, c.body ? 1u : 4u) << c.name;
        EXPECT_EQ(r.doc().selection, std::vector<std::size_t>{0}) << c.name;
    }
}

// ---- Through the pass -----------------------------------------------------------------------------

TEST(ViewControlsPass, TheGroupReadsInOrderAndEndsAtTheRowsRightEnd) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.pass();
    float last = 0;
    for (const char* label : {"Help", "\u00B6 Body Text", "Hide Body", "Focus", "Full Text", "-", "100%", "+"}) {
        std::optional<ui_test::Drawn> d;
        // The same text may be drawn elsewhere, so only a match in the menu bar that starts right
        // of the previous label counts. Starting at Help keeps the menus' own titles out of the
        // way.
        for (const ui_test::Drawn& m : r.drawn(label))
            if (std::string_view(m.window->Name) == "##menu_bar" && m.x0 > last) {
                d = m;
                break;
            }
        // Stops the test here, because the lines below read through d.
        ASSERT_TRUE(d) << label;
        EXPECT_GT(d->x0, last) << label;
        last = d->x1;
    }
    const ImGuiWindow* bar = r.ui.shown("##menu_bar");
    ASSERT_TRUE(bar);
    const ImGuiStyle& st = ImGui::GetStyle();
    // "+" is a button: its glyph ends one frame padding and a little of its own advance before.
    const float end = bar->Pos.x + bar->Size.x - std::max(st.WindowPadding.x, st.ItemSpacing.x) - st.FramePadding.x;
    EXPECT_NEAR(last, end, 3.0f);
}

TEST(ViewControlsPass, InFullTextModeTheRowEndsWithHelp) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.doc().full_text = true;
    r.pass();
    const ImGuiWindow* bar = r.ui.shown("##menu_bar");
    ASSERT_TRUE(bar);
    const std::u32string drawn = ui_test::drawn_text(bar);
    EXPECT_TRUE(drawn.ends_with(U"Help")) << utf8::from_u32(drawn);
}

TEST(ViewControlsPass, ClicksOnThePercentageAndPlus) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    // At 0.5 the percentage reads "50%", so the press has a text to find and the return to 1.0 is
    // a visible change.
    r.app.view.zoom = 0.5;
    r.pass();
    ASSERT_TRUE(r.click_in_bar("50%"));
    EXPECT_DOUBLE_EQ(r.app.view.zoom, 1.0);
    ASSERT_TRUE(r.click_in_bar("+"));
    EXPECT_DOUBLE_EQ(r.app.view.zoom, 1.25);
    ASSERT_TRUE(r.click_in_bar("-"));
    EXPECT_DOUBLE_EQ(r.app.view.zoom, 1.0);
    ASSERT_TRUE(r.click_in_bar("Focus"));
    EXPECT_TRUE(r.doc().focus);
    ASSERT_TRUE(r.click_in_bar("\u00B6 Body Text"));
    EXPECT_EQ(r.app.tool, tools::Tool::BodyText);
    // Columns shows only in body-text mode, so finding it proves that the row was drawn again
    // after the tool changed.
    EXPECT_EQ(r.at("Columns", 0, "##menu_bar").has_value(), true);
}

// The bar's "Hide Body" flips the current page's flag only, and shows it pressed while set.
TEST(ViewControlsPass, HideBodyFlipsTheCurrentPageOnly) {
    MenuRig r(2);
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    // The second page is made current so that an action fixed to the first page would fail.
    r.app.current = 1;
    r.pass();
    ASSERT_TRUE(r.click_in_bar("Hide Body"));
    EXPECT_TRUE(r.app.pages[1].doc.hide_body);
    EXPECT_FALSE(r.app.pages[0].doc.hide_body);
    // A button under the pointer is drawn in the hover or pressed colour. With the pointer gone,
    // the pressed colour found below can come only from the flag.
    ui_test::pointer_away();
    r.pass();
    const auto d = r.at("Hide Body", 0, "##menu_bar");
    ASSERT_TRUE(d);
    EXPECT_TRUE(ui_test::filled_at(d->window, d->centre(), ImGui::GetColorU32(ImGuiCol_ButtonActive)))
        << "shown pressed";
    ASSERT_TRUE(r.click_in_bar("Hide Body"));
    EXPECT_FALSE(r.app.pages[1].doc.hide_body);
}

}  // namespace
