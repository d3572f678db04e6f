// The toolkit's drawing compared with the last frame's, as the window uses it to leave repeated
// frames unpresented.
#include "ui/shell/draw_record.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/headless_ui.h"

namespace {

struct Look {
    std::string label = "Save";
    ImVec2 at{20, 20};
    ImU32 colour = IM_COL32(200, 40, 40, 255);
    ImTextureID texture = nullptr;
};

// One toolkit frame drawing a window with a label, a filled box and, when given, a picture.
const ImDrawData& draw(ui_test::HeadlessUi& gui, const Look& look) {
    gui.frame([&] {
        ImGui::SetNextWindowPos(look.at);
        ImGui::SetNextWindowSize({200, 120});
        ImGui::Begin("Panel");
        ImGui::TextUnformatted(look.label.c_str());
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRectFilled(p, {p.x + 30, p.y + 10}, look.colour);
        if (look.texture) ImGui::GetWindowDrawList()->AddImage(look.texture, p, {p.x + 8, p.y + 8});
        ImGui::End();
    });
    ImGui::Render();
    return *ImGui::GetDrawData();
}

TEST(DrawRecord, OnlyARepeatedFrameIsTheSame) {
    struct Case {
        const char* name;
        Look look;
    };
    Look moved, relabelled, recoloured, pictured;
    moved.at = {21, 20};
    relabelled.label = "Sane";  // same length, other glyphs
    recoloured.colour = IM_COL32(200, 40, 41, 255);
    pictured.texture = reinterpret_cast<ImTextureID>(std::uintptr_t(7));
    const Case cases[] = {{"moved", moved}, {"relabelled", relabelled}, {"recoloured", recoloured},
                          {"a picture", pictured}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_test::HeadlessUi gui;
        ui::DrawRecord record;
        draw(gui, Look{});  // a window's first frame only measures it and draws nothing
        EXPECT_FALSE(record.same_as_last(draw(gui, Look{})));  // nothing recorded before
        EXPECT_TRUE(record.same_as_last(draw(gui, Look{})));
        EXPECT_FALSE(record.same_as_last(draw(gui, c.look)));
        EXPECT_TRUE(record.same_as_last(draw(gui, c.look)));
        EXPECT_FALSE(record.same_as_last(draw(gui, Look{})));  // and back
    }
}

TEST(DrawRecord, InvalidFramesAreNeverTheSame) {
    ui_test::HeadlessUi gui;
    ui::DrawRecord record;
    draw(gui, Look{});
    record.same_as_last(draw(gui, Look{}));
    EXPECT_TRUE(record.same_as_last(draw(gui, Look{})));
    ImDrawData invalid;  // not rendered
    EXPECT_FALSE(record.same_as_last(invalid));
    EXPECT_FALSE(record.same_as_last(draw(gui, Look{})));
}

}  // namespace
