#include "ui/shell/interface_fonts.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>

namespace {

bool holds(const ImFontAtlas& atlas, const ImFont* font) {
    return std::find(atlas.Fonts.begin(), atlas.Fonts.end(), font) != atlas.Fonts.end();
}

// Fonts rasterised ahead must be what the window would have loaded itself, built, named by their
// own theme, and outlive a context drawn with them.
TEST(InterfaceFonts, PreparedAheadAreTheWindowsFontsAndStayTheCallers) {
    auto pending = ui::prepare_interface_fonts();
    ASSERT_TRUE(pending.valid());
    const std::shared_ptr<ui::InterfaceFonts> f = pending.get();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->atlas.IsBuilt());
    EXPECT_NE(f->atlas.TexPixelsRGBA32, nullptr);

    ImFontAtlas own;
    const ui::Theme theme = ui::load_interface_fonts(own);
    ASSERT_EQ(f->atlas.Fonts.Size, own.Fonts.Size);
    EXPECT_EQ(f->theme.strong != nullptr, theme.strong != nullptr);
    EXPECT_EQ(f->theme.italic != nullptr, theme.italic != nullptr);
    for (const ImFont* face : {f->theme.strong, f->theme.italic})
        if (face) EXPECT_TRUE(holds(f->atlas, face));

    ImGuiContext* ctx = ImGui::CreateContext(&f->atlas);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    EXPECT_EQ(io.Fonts, &f->atlas);
    io.DisplaySize = {320, 200};
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::Begin("w");
    ImGui::TextUnformatted("Page \xC3\xA9");
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const int drawn = window->DrawList->VtxBuffer.Size;
    ImGui::End();
    ImGui::Render();
    EXPECT_GT(drawn, 0);
    ImGui::DestroyContext(ctx);
    // The context let go of the atlas without freeing it.
    EXPECT_TRUE(f->atlas.IsBuilt());
    ASSERT_FALSE(f->atlas.Fonts.empty());
    EXPECT_NE(f->atlas.Fonts[0]->FindGlyphNoFallback(U'\u00E9'), nullptr);
}

}  // namespace
