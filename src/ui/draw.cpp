#include "ui/draw.h"

#include "ui/menus.h"

#include <imgui.h>

namespace ui {

void draw(ImGuiContext* ctx, std::vector<Page>& pages, std::size_t& current, page::PageLayout& layout,
          tools::Tool&, tools::PenState&, tools::EllipseDrag&, tools::ShapeState&, tools::TableDrag&,
          tools::BrushState&, std::optional<tools::SelectDrag>&, std::optional<tools::DirectDrag>&,
          std::optional<tools::GradientDrag>&, std::vector<document::Object>&, std::optional<richtext::RichText>&,
          const text::FontLibrary&, view::Viewport& view, std::uint8_t&, Shell& shell) {
    ImGui::SetCurrentContext(ctx);
    const float menu_h = draw_menu_bar();

    // The canvas takes the rest of the window: its work area, and the framing asked for when a
    // document was installed.
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    const std::size_t c = std::min(current, pages.size() - 1);
    const auto [w, h] = pages[c].doc.page_dims(layout);
    view.set_work(0, menu_h, size.x, std::max(size.y - menu_h, 1.0f), w, h);
    view.view_centre = {size.x / 2, menu_h + (size.y - menu_h) / 2};
    if (shell.reframe) {
        view.reframe_to_top();
        shell.reframe = false;
    }
}

}  // namespace ui
