// The per-frame user-interface pass: every panel and window of the frame, drawn from the
// application's state, and the requests made in them carried out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/document.h"
#include "model/page.h"
#include "model/view.h"
#include "text/richtext.h"
#include "tools/tool_states.h"
#include "ui/canvas/canvas_input.h"
#include "ui/shell/shell.h"

struct ImGuiContext;
namespace text {
class FontLibrary;
}

namespace ui {

// Called once per frame inside one toolkit pass, with the application's fields in this order.
void draw(ImGuiContext* ctx, std::vector<Page>& pages, std::size_t& current, page::PageLayout& layout,
          tools::Tool& tool, tools::PenState& pen, tools::EllipseDrag& ellipse_drag, tools::ShapeState& shape,
          tools::TableDrag& table_tool, tools::BrushState& brush, std::optional<tools::SelectDrag>& select_drag,
          std::optional<tools::DirectDrag>& direct_drag, std::optional<tools::GradientDrag>& gradient_drag,
          std::vector<document::Object>& clipboard, std::optional<richtext::RichText>& text_clipboard,
          const text::FontLibrary& fonts, view::Viewport& view, RulerGrab& ruler_grab, Shell& shell);

}  // namespace ui
