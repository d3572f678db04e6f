// Where the floating windows first stand, and how they are kept on a display that shrinks.
#include "ui/windows/windows.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/headless_ui.h"

namespace {

using ui::Rect;

TEST(WindowPlaces, ToolWindowsKeepTheirDistanceFromTheRightEdge) {
    struct Case {
        const ui::WindowPlace* place;
        float display, x;
    };
    const Case cases[] = {
        {&ui::win::kStroke, 1280, 1011}, {&ui::win::kLayers, 1280, 1011}, {&ui::win::kWrap, 1280, 660},
        {&ui::win::kBorders, 1280, 660}, {&ui::win::kStroke, 800, 531},   {&ui::win::kWrap, 800, 180},
        {&ui::win::kStroke, 200, 0},  // narrower than the window: its left edge stays on the display
        {&ui::win::kFontEditor, 800, 20},  // placed from the left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.place->title << " on " << c.display);
        EXPECT_FLOAT_EQ(ui::default_x(*c.place, c.display), c.x);
    }
    // At the starting width Stroke and Layers stand right of a Letter page shown at 100 %
    // (x 371 to 983) and left of the 11-point scroll bar.
    for (const ui::WindowPlace* p : {&ui::win::kStroke, &ui::win::kLayers}) {
        EXPECT_GT(ui::default_x(*p, 1280), 983);
        EXPECT_LE(ui::default_x(*p, 1280) + p->width, 1280 - 11);
    }
}

TEST(WindowPlaces, KeptInsideTheDisplay) {
    struct Case {
        const char* what;
        Rect window, inside;
    };
    const Case cases[] = {
        {"inside stays", {100, 100, 350, 400}, {100, 100, 350, 400}},
        {"off the right", {920, 110, 1170, 350}, {550, 110, 800, 350}},
        {"off the bottom", {100, 420, 330, 620}, {100, 360, 330, 560}},
        {"off the top left", {-30, -10, 100, 90}, {0, 0, 130, 100}},
        {"larger than the display", {500, 100, 1500, 900}, {0, 0, 1000, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::keep_inside(c.window, 800, 560), c.inside);
    }
}

// The Stroke window drawn frame after frame on a display that shrinks to 800 × 560.
TEST(WindowPlaces, AWindowFollowsTheDisplayIn) {
    ui_test::HeadlessUi gui(1280, 800);
    const auto show = [&] {
        gui.frame([] {
            ui::Window w(ui::win::kStroke, nullptr);
            ImGui::Dummy({200, 300});
        });
    };
    for (int i = 0; i < 3; ++i) show();
    const ImGuiWindow* w = gui.shown("Stroke");
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->Pos.x, 1011);
    EXPECT_FLOAT_EQ(w->Pos.y, 110);
    ImGui::GetIO().DisplaySize = {800, 360};
    for (int i = 0; i < 3; ++i) show();
    w = gui.shown("Stroke");
    ASSERT_TRUE(w);
    EXPECT_LE(w->Pos.x + w->Size.x, 800);
    EXPECT_LE(w->Pos.y + w->Size.y, 360);
    EXPECT_GE(w->Pos.x, 0);
    EXPECT_GE(w->Pos.y, 0);
}

}  // namespace
