/*
 * Drives the tool palette through simulated frames and checks which tool it selects, which button
 * it highlights and when a group's flyout opens or closes. A rig owns the current tool, the shape
 * state and the input clock, and hands them to the palette in each frame, so a test sets them,
 * clicks and reads them back. Presses are aimed with positions worked out from the palette's fixed
 * layout, while highlights and flyouts are read from ImGui's windows and draw lists. A first frame
 * with the pointer far away comes before any press, so the palette has been drawn before it is
 * used.
 */
#include "ui/canvas/tool_palette.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include "ui/headless_ui.h"

namespace {

using tools::Tool;

// The palette in a window at the screen's corner; the pointer and the input clock are the
// test's. Buttons lie 44 points apart from y 14 (window padding 8, then 6), x 8 to 48.
struct PaletteRig {
    ui_test::HeadlessUi ui;
    Tool tool = Tool::Select;
    tools::ShapeState shape;
    // Input time in seconds, moved only by the tests, so the length of a hold does not depend on
    // how fast the test runs.
    double now = 10;

    void frame(ImVec2 mouse, bool down, const std::vector<ui::KeyPress>& keys = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        // The pointer state above is set first, because ImGui works out presses and releases when
        // a frame begins.
        ui.frame(
            [&] {
                ImGui::SetNextWindowPos({0, 0});
                ImGui::SetNextWindowSize({60, 600});
                // A press on the palette must not raise it above other windows, such as an open
                // flyout.
                ImGui::Begin("palette", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
                ui::tool_palette_body(tool, shape, now);
                ImGui::End();
            },
            keys);
    }
    // Press, hold for `seconds` of input time, release.
    void click(ImVec2 at, double seconds = 0.05) {
        // The button is held over two frames with the clock moved between them, so the palette can
        // see how long the press has lasted. The last frame takes the pointer away, so a hover
        // colour does not hide the selection fill.
        frame(at, true);
        now += seconds;
        frame(at, true);
        frame(at, false);
        frame({900, 500}, false);
    }
    // The middle of a button 40 points wide and high: button 2 is at x 28 and y 14 + 88 + 20 =
    // 122.
    static ImVec2 button(int index) { return {28, 14 + 44.0f * float(index) + 20}; }
    // The bottom-right corner square of a button.
    static ImVec2 corner(int index) { return {45, 14 + 44.0f * float(index) + 37}; }

    ImGuiWindow* flyout() const {
        // Matched by the start of the name, and only while active, since ImGui keeps closed
        // windows in its list.
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->Active && std::strncmp(w->Name, "##flyout", 8) == 0) return w;
        return nullptr;
    }
    // A member of the open flyout, counted from 0.
    ImVec2 member(int index) const {
        // The flyout must be open, as its window is used without a check. Members lie 42 points
        // apart, so member 2 is pressed 8 + 84 + 17 = 109 points from the left edge.
        const ImGuiWindow* w = flyout();
        return {w->Pos.x + 8 + 42.0f * float(index) + 17, w->Pos.y + 8 + 17};
    }
    // Whether the button is drawn with the selection fill.
    bool highlighted(int index) const {
        const ImGuiWindow* w = ImGui::FindWindowByName("palette");
        const ImU32 fill = ImGui::GetColorU32(ImGuiCol_Header);
        const float y0 = 14 + 44.0f * float(index);
        // One vertex in the fill colour inside the button's area is enough; a margin of one point
        // allows for edges drawn slightly outside it.
        for (const ImDrawVert& v : w->DrawList->VtxBuffer)
            if (v.col == fill && v.pos.x >= 7 && v.pos.x <= 49 && v.pos.y >= y0 - 1 && v.pos.y <= y0 + 41) return true;
        return false;
    }
};

constexpr int kPen = 2, kShape = 3;

TEST(ToolPalette, PlainButtonsChooseTheirTool) {
    // Buttons 2 and 3 are left out because they stand for groups. The starting tool is in none of
    // the rows, so each click has to change it.
    const std::pair<int, Tool> cases[] = {{0, Tool::Select},    {1, Tool::Direct},  {4, Tool::Brush},
                                          {5, Tool::Type},      {6, Tool::Paragraph}, {7, Tool::Table},
                                          {8, Tool::Gradient},  {9, Tool::Eyedropper}, {10, Tool::Hand}};
    for (auto [index, tool] : cases) {
        PaletteRig rig;
        rig.tool = Tool::Ellipse;
        rig.frame({900, 500}, false);
        rig.click(PaletteRig::button(index));
        EXPECT_EQ(rig.tool, tool) << index;
        EXPECT_TRUE(rig.highlighted(index)) << index;
    }
}

TEST(ToolPalette, GroupButtonsShowAndPickTheirMember) {
    struct Case {
        Tool current;
        int button;
        std::uint8_t kind;
        Tool after;
        bool highlighted_before;
    };
    // If the current tool belongs to the group, a click keeps it, as with LinePen. Otherwise the
    // group's own choice is taken: with kind 2 stored, the shape button selects Shapes and leaves
    // the kind at 2.
    const Case cases[] = {
        {Tool::Select, kPen, 0, Tool::Pen, false},       {Tool::LinePen, kPen, 0, Tool::LinePen, true},
        {Tool::Pen, kPen, 0, Tool::Pen, true},           {Tool::Ellipse, kShape, 2, Tool::Ellipse, true},
        {Tool::Select, kShape, 2, Tool::Shapes, false},  {Tool::Shapes, kShape, 1, Tool::Shapes, true},
    };
    for (const Case& c : cases) {
        PaletteRig rig;
        rig.tool = c.current;
        rig.shape.kind = c.kind;
        rig.frame({900, 500}, false);
        EXPECT_EQ(rig.highlighted(c.button), c.highlighted_before) << int(c.current);
        rig.click(PaletteRig::button(c.button));
        EXPECT_EQ(rig.tool, c.after) << int(c.current);
        EXPECT_EQ(rig.shape.kind, c.kind);
        EXPECT_FALSE(rig.flyout());
    }
}

TEST(ToolPalette, ALongPressOpensTheFlyout) {
    struct Case {
        double hold;
        bool opens;
    };
    // The limit between a click and a long press lies somewhere between 0.2 and 0.4 seconds.
    for (const Case c : {Case{0.2, false}, Case{0.4, true}}) {
        PaletteRig rig;
        rig.frame({900, 500}, false);
        const ImVec2 at = PaletteRig::button(kPen);
        rig.frame(at, true);
        rig.now += c.hold;
        rig.frame(at, true);
        rig.frame(at, false);
        // A short press is a click that selects the tool; the release of a long one changes nothing.
        EXPECT_EQ(rig.tool, c.opens ? Tool::Select : Tool::Pen) << c.hold;
        rig.frame({900, 500}, false);
        EXPECT_EQ(rig.flyout() != nullptr, c.opens) << c.hold;
    }
}

TEST(ToolPalette, TheCornerAndTheSecondaryButtonOpenTheFlyout) {
    PaletteRig rig;
    rig.frame({900, 500}, false);
    rig.click(PaletteRig::corner(kShape));
    // A press in the corner opens the list without selecting the group's tool.
    EXPECT_EQ(rig.tool, Tool::Select);
    EXPECT_TRUE(rig.flyout());

    PaletteRig right;
    right.frame({900, 500}, false);
    // Set directly because frame() only controls the primary button.
    ImGui::GetIO().MouseDown[1] = true;
    right.frame(PaletteRig::button(kPen), false);
    ImGui::GetIO().MouseDown[1] = false;
    right.frame(PaletteRig::button(kPen), false);
    right.frame({900, 500}, false);
    EXPECT_TRUE(right.flyout());
    EXPECT_EQ(right.tool, Tool::Select);
}

TEST(ToolPalette, ChoosingAMember) {
    struct Case {
        int member;
        Tool tool;
        std::uint8_t kind;
    };
    // Members 2 and 3 select Shapes with kinds 1 and 2, while member 0 is a tool of its own and
    // leaves the kind at 0.
    const Case cases[] = {{3, Tool::Shapes, 2}, {2, Tool::Shapes, 1}, {0, Tool::Ellipse, 0}};
    for (const Case& c : cases) {
        PaletteRig rig;
        rig.frame({900, 500}, false);
        rig.click(PaletteRig::corner(kShape));
        rig.frame({900, 500}, false);  // the flyout finds its size
        ASSERT_TRUE(rig.flyout());
        rig.click(rig.member(c.member));
        EXPECT_EQ(rig.tool, c.tool) << c.member;
        EXPECT_EQ(rig.shape.kind, c.kind) << c.member;
        EXPECT_FALSE(rig.flyout()) << c.member;
    }
}

TEST(ToolPalette, EscapeOrAClickElsewhereClosesTheFlyout) {
    for (bool escape : {true, false}) {
        PaletteRig rig;
        rig.frame({900, 500}, false);
        rig.click(PaletteRig::corner(kPen));
        ASSERT_TRUE(rig.flyout());
        // Both ways out must leave the tool unchanged. The click goes to 600, 400, far outside the
        // 60 point wide palette.
        if (escape) {
            rig.frame({900, 500}, false, {{ui::kKeyEscape}});
        } else {
            rig.click({600, 400});  // on the canvas
        }
        // One more frame, so that the closed flyout is no longer counted as active.
        rig.frame({900, 500}, false);
        EXPECT_FALSE(rig.flyout()) << escape;
        EXPECT_EQ(rig.tool, Tool::Select) << escape;
    }
}

}  // namespace
