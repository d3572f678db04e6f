// The font editor's toolbar through the whole pass, pressed where it is drawn: the tool toggles,
// the add-point switch, deleting the selected points as one undo step, and "Fit".
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/menu_rig.h"
#include "ui/square_glyph.h"
#include "ui/ui_probe.h"

namespace {

using font_edit::EditMode;
using ui_test::MenuRig;

// A font of one square glyph "A".
font_edit::EditableFont square_font() {
    font_edit::EditableFont f;
    f.name = "Test Sans";
    f.ascender = 800;
    f.descender = 200;
    f.glyphs[U'A'] = ui_test::square_glyph();
    return f;
}

// Runs the real application pass with the font editor open on the square A. Each click finds the
// toolbar again from what was last drawn, presses, and lets more passes run before the test reads
// the shell.
struct Editor {
    MenuRig r;
    Editor() {
        r.app.shell.editable_font = square_font();
        r.app.shell.glyph_char = U'A';
        r.app.shell.show_font_editor = true;
        ui_test::pointer_away();
        r.pass();
        r.pass();
    }
    const ImGuiWindow* window() const { return r.ui.shown("Font Editor"); }
    font_edit::GlyphEditor& ed() { return r.app.shell.glyph_editor; }
    std::size_t points() const {
        return font_edit::path_points(r.app.shell.editable_font->glyphs.at(U'A').outline).size();
    }
    // The toolbar's controls lie on the row of "Fit", laid out from the window's left edge: three
    // tool toggles, a separator, the add-point toggle, "−", the zoom and "Fit".
    struct Row {
        float y = 0;
        float select = 0, points = 0, zoom = 0, add = 0, remove = 0;
    };
    // Works out the centre of each control from the labels drawn and the style's sizes, because
    // the icon buttons have no text to search for. Gives nothing when the window, Fit or the
    // percentage is not found.
    std::optional<Row> row() const {
        const ImGuiWindow* w = window();
        if (!w) return std::nullopt;
        const auto fit = ui_test::text_box(w, U"Fit");
        // Must match the drawn label exactly: a zoom of 2.5 is looked up as 250%.
        const std::string zoom = std::to_string(std::lround(r.app.shell.glyph_editor.zoom * 100)) + "%";
        const auto percent = ui_test::text_box(w, std::u32string(zoom.begin(), zoom.end()));
        if (!fit || !percent) return std::nullopt;
        const ImGuiStyle& st = ImGui::GetStyle();
        const float h = ImGui::GetFrameHeight(), gap = st.ItemSpacing.x;
        // These repeat the toolbar's own button sizes, so a change there has to be made here too,
        // or clicks land beside their targets. With a frame height of 24 and a padding of 6, a
        // toggle is 16 wide and the pencil 20.
        const float toggle = h - 2 * st.FramePadding.x + 4, pencil = h - 4;
        Row out;
        out.y = (fit->min.y + fit->max.y) / 2;
        const float x0 = w->DC.CursorStartPos.x;
        out.select = x0 + toggle / 2;
        out.points = x0 + toggle + gap + pencil / 2;
        out.zoom = x0 + toggle + gap + pencil + gap + toggle / 2;
        // Leftwards from the zoom's percentage: "−" and then the add-point toggle.
        const float minus = ImGui::CalcTextSize("\u2212").x + 2 * st.FramePadding.x;
        const float percent_left = percent->min.x;
        // The right edge of the button is one gap left of the percentage; half its width further
        // left is its centre.
        out.remove = percent_left - gap - minus / 2;
        out.add = percent_left - gap - minus - gap - toggle / 2;
        return out;
    }
    void click(float x) {
        const auto at = row();
        // A failed ASSERT leaves only this function, so the calling test goes on to its own
        // checks.
        ASSERT_TRUE(at);
        r.click({x, at->y});
        ui_test::pointer_away();
        for (int i = 0; i < 20; ++i) r.pass();
    }
};

TEST(FontEditorToolbarPass, ToolTogglesChooseTheToolAndEndAddingPoints) {
    Editor e;
    if (!e.r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    ASSERT_TRUE(e.row());
    struct Step {
        // A pointer to member lets the table name a control while its position is read from a
        // fresh row at each step.
        float Editor::Row::*where;
        EditMode want;
    } steps[] = {{&Editor::Row::zoom, EditMode::Zoom}, {&Editor::Row::select, EditMode::Select},
                 {&Editor::Row::points, EditMode::Points}};
    for (const Step& s : steps) {
        // Both are set before each press, so finding them cleared afterwards is the work of that
        // press. The last step leaves Points chosen, which the add-point check below relies on.
        e.r.app.shell.font_edit_switch = true;
        e.ed().marquee = geom::Rect{0, 0, 10, 10};
        e.click((*e.row()).*s.where);
        EXPECT_EQ(e.ed().mode, s.want);
        EXPECT_FALSE(e.r.app.shell.font_edit_switch) << "a tool ends adding points";
        EXPECT_FALSE(e.ed().marquee);
    }
    e.click(e.row()->add);
    EXPECT_TRUE(e.r.app.shell.font_edit_switch);
    EXPECT_EQ(e.ed().mode, EditMode::Points) << "adding points keeps the tool";
    e.click(e.row()->add);
    EXPECT_FALSE(e.r.app.shell.font_edit_switch);
}

TEST(FontEditorToolbarPass, MinusDeletesTheSelectedPointsAsOneUndoStepAndFitResetsTheView) {
    Editor e;
    if (!e.r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    const std::size_t before = e.points();
    // Nothing selected: the button is greyed and does nothing.
    e.click(e.row()->remove);
    EXPECT_EQ(e.points(), before);
    EXPECT_TRUE(e.r.app.shell.font_history.undo_steps.empty());

    e.ed().mode = EditMode::Points;
    e.ed().selection = {1};
    // The button is greyed by what was selected when it was drawn, so a pass must see the new
    // selection before the press.
    e.r.pass();
    e.click(e.row()->remove);
    EXPECT_LT(e.points(), before);
    // One step in all also confirms that the press on the greyed button recorded nothing.
    EXPECT_EQ(e.r.app.shell.font_history.undo_steps.size(), 1u);

    e.ed().zoom = 2.5;
    e.ed().pan = {40, -30};
    // Redraws the toolbar at 250% so that Fit is pressed where it now stands.
    e.r.pass();
    ASSERT_TRUE(e.r.click_text("Fit", 0, "Font Editor"));
    EXPECT_EQ(e.ed().zoom, 1.0);
    EXPECT_EQ(e.ed().pan, (geom::Point{0, 0}));
    EXPECT_TRUE(ui_test::text_at(e.window(), U"100%"));
}

}  // namespace
