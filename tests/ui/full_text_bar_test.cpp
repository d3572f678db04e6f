/*
 * Presses the full-text bar with a simulated mouse and calls the focus function directly on a list
 * of pages. BarRig runs the bar's body in a window at the screen's origin, works out where its
 * buttons lie and keeps what the body returned. The button positions are filled in while a frame
 * runs, so a test draws one idle frame before it aims a click. The focus test draws nothing and
 * compares the page that is current before the call with the one after it.
 */
#include "ui/canvas/full_text_bar.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include "model/document.h"
#include "ui/canvas/fulltext.h"
#include "ui/canvas_fixtures.h"
#include "ui/headless_ui.h"
#include "ui/shell/shell.h"

namespace {

struct BarRig {
    ui_test::HeadlessUi ui;
    document::Document page;
    std::array<bool, 4> shown{};

    BarRig() { page.full_text = true; }
    void frame(ImVec2 mouse, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ui.frame([&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1000, 40});
            ImGui::Begin("bar", nullptr, ImGuiWindowFlags_NoDecoration);
            // Text can be measured only inside a running frame, when a font is current, so the
            // centres are computed here and not in the constructor.
            measure();
            shown = ui::full_text_bar_body(page);
            ImGui::End();
        });
    }
    // The centres of the row's buttons: the label "Theme" and the buttons before one, each
    // followed by the item spacing; "Full Text" at the right end.
    void measure() {
        const ImGuiStyle& st = ImGui::GetStyle();
        auto width = [&](const char* l) { return ImGui::CalcTextSize(l).x + 2 * st.FramePadding.x; };
        const char* labels[] = {"Colored", "Light", "Dark"};
        const float y = st.WindowPadding.y + ImGui::GetFrameHeight() / 2;
        // x is the left edge of the next button. A label 42 wide with a padding of 4 makes a
        // button 50 wide, so its centre lies 25 further on.
        float x = st.WindowPadding.x + ImGui::CalcTextSize("Theme").x + st.ItemSpacing.x;
        for (int i = 0; i < 3; ++i) {
            centres[i] = {x + width(labels[i]) / 2, y};
            x += width(labels[i]) + st.ItemSpacing.x;
        }
        // Counted back from the right edge, so the 1000 must match the window width set in
        // frame().
        centres[3] = {1000 - st.WindowPadding.x - width("Full Text") / 2, y};
    }
    ImVec2 centre(int button) const { return centres[button]; }
    std::array<ImVec2, 4> centres{};
    void click(ImVec2 at) {
        // The button acts on release, so a click takes one frame with the mouse down and one with
        // it up at the same point.
        frame(at, true);
        frame(at, false);
    }
};

TEST(FullTextBar, AThemeShowsChosenInTheFrameOfItsClick) {
    struct Case {
        std::uint8_t before;
        int button;
        std::array<bool, 4> shown;
    };
    // The fourth flag stays true because the mode itself remains on.
    const Case cases[] = {{0, 2, {false, false, true, true}}, {2, 0, {true, false, false, true}},
                          {0, 1, {false, true, false, true}}};
    for (const Case& c : cases) {
        BarRig rig;
        rig.page.full_text_theme = c.before;
        // The point is below the 40 high window, so this frame fills the centres without touching
        // a button.
        rig.frame({500, 300}, false);
        const ImVec2 at = rig.centre(c.button);
        rig.frame(at, true);
        rig.frame(at, false);  // the click
        EXPECT_EQ(rig.shown, c.shown) << c.button;
        EXPECT_EQ(rig.page.full_text_theme, c.button);
        EXPECT_TRUE(rig.page.full_text);
    }
}

TEST(FullTextBar, FullTextLeavesTheModeEndingTheEditing) {
    BarRig rig;
    rig.page.objects = {canvas_fixtures::frame(0, 0, 200, "some words")};
    rig.page.select_only(0);
    rig.page.edit_para = 0;
    rig.page.edit_path = {0};
    rig.page.caret = 4;
    rig.page.anchor = 1;
    rig.frame({500, 300}, false);
    rig.click(rig.centre(3));
    EXPECT_FALSE(rig.page.full_text);
    // edit_para is an optional: this checks that it is empty, which an index of 0 would not be.
    EXPECT_FALSE(rig.page.edit_para);
    EXPECT_TRUE(rig.page.edit_path.empty());
    EXPECT_EQ(rig.page.caret, 4u);
    // The anchor moves from 1 to the caret at 4, so no text range is left behind.
    EXPECT_EQ(rig.page.anchor, 4u);
    EXPECT_TRUE(rig.page.selection.empty());
    EXPECT_FALSE(rig.page.primary);
}

TEST(FullTextFocus, TheViewTravelsWithTheFocus) {
    struct Case {
        std::size_t target;
        immersive::Path path;
        std::size_t current_after;
        bool editing;
    };
    // An empty path moves the view without starting to edit. Target 7 is past the three pages, so
    // page 0 stays current and the path is applied there.
    const Case cases[] = {{2, {0}, 2, true}, {2, {}, 2, false}, {7, {0}, 0, true}, {0, {0}, 0, true}};
    for (const Case& c : cases) {
        std::vector<ui::Page> pages;
        for (int i = 0; i < 3; ++i) {
            document::Document d;
            d.objects = {canvas_fixtures::frame(0, 0, 200, "block")};
            pages.emplace_back(std::move(d));
        }
        document::Document& from = pages[0].doc;
        from.full_text = true;
        from.full_text_theme = 2;
        from.full_text_scroll = 340;
        from.full_text_inset = 96;
        from.show_columns = true;
        from.show_invisibles = true;
        std::size_t current = 0;
        ui::immersive_focus(pages, current, c.target, c.path, 3);
        EXPECT_EQ(current, c.current_after);
        // Looked up through current after the call, so the settings given to page 0 are expected
        // on the page that was reached.
        const document::Document& to = pages[current].doc;
        EXPECT_TRUE(to.full_text);
        EXPECT_EQ(to.full_text_theme, 2);
        EXPECT_EQ(to.full_text_scroll, 340);
        EXPECT_EQ(to.full_text_inset, 96);
        EXPECT_TRUE(to.show_columns);
        EXPECT_TRUE(to.show_invisibles);
        EXPECT_EQ(to.edit_para.has_value(), c.editing);
        if (c.editing) {
            EXPECT_EQ(to.caret, 3u);
        }
    }
}

}  // namespace
