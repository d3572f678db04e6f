// The rulers along the canvas's top and left edges, the guides dragged out of them, the indent
// markers of the paragraph being edited, the wheel and pinch, and the zoom keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/page.h"
#include "tools/tool_states.h"
#include "ui/canvas/canvas_input.h"

struct ImDrawList;
namespace document {
struct Document;
}
namespace view {
struct Viewport;
}

namespace ui {

class FrameKeys;

// The depth of both rulers, screen points.
inline constexpr float kRulerDepth = 22;

// The distance between ticks for a scale of s screen points per page point: a 1, 2 or 5 step of
// a power of ten that puts ticks about 70 points apart.
double tick_step(double s);

// The label of a tick value: one decimal for a step below 1, else the shortest decimal form
// (whole numbers without a point). Written into `buf`, which the result views.
std::string_view tick_label(std::array<char, 32>& buf, double value, double step);

// Screen x of the indent markers of the paragraph at the caret, and whether it is a list item.
struct MarkerPos {
    float first = 0, left = 0, right = 0;
    bool list = false;
    friend bool operator==(const MarkerPos&, const MarkerPos&) = default;
};
std::optional<MarkerPos> paragraph_marker_pos(const document::Document& page, const page::PageLayout& layout,
                                              std::size_t current, double offset_x, double zoom, double canvas_width);

// The marker a press grabs, `d` points below the ruler's top at screen x `x`: 0 first line, 1 left
// indent keeping the first line (list items), 2 left indent, 3 right indent.
std::optional<std::uint8_t> marker_at(const MarkerPos& m, double x, double d);

// The ruler and guide interaction that comes first in the canvas's frame: guides added from the
// rulers, moved and dropped back on them, indent markers dragged. True when it ends the frame's
// handling (a ruler drag runs, or the pointer is on the rulers).
bool ruler_interaction(const CanvasResponse& r, document::Document& page, view::Viewport& view, RulerGrab& grab,
                       const page::PageLayout& layout, std::size_t current);

// The wheel and pinch over the canvas: zoom with a pinch or with Ctrl held, else scroll the page
// stack when the pointer is not over a page (anywhere in body-text mode).
void wheel_input(const CanvasResponse& r, const document::Document& page, tools::Tool tool, view::Viewport& view,
                 const page::PageLayout& layout, std::size_t current, std::size_t count, bool spread);

// Plus, Equals and Minus without Ctrl zoom by 1.1 about the canvas centre.
void plain_zoom_keys(const FrameEvents& events, view::Viewport& view);
// With Ctrl: Equals or Plus zoom in, Minus out, 0 back to 100 %. Each press acts once.
void command_zoom_keys(FrameKeys& keys, view::Viewport& view);

// Paints both rulers with their ticks and labels, the guides' and the pointer's marks and the
// indent markers.
void paint_rulers(ImDrawList* dl, const Rect& canvas, const document::Document& page, const page::PageLayout& layout,
                  std::size_t current, const view::Viewport& view, std::optional<geom::Point> pointer);

}  // namespace ui
