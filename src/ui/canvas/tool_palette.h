// The tool palette: the column of tool buttons at the window's left edge, two of which stand for
// a group of tools and open a flyout of their members on a long press. Icons are drawn in code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/tool_states.h"

struct ImDrawList;
struct ImVec2;

namespace ui {

// A group button's member: its tool and hover text.
struct ToolMember {
    tools::Tool tool;
    const char* hover;
};

// How long a press on a group button takes to open its flyout, seconds.
inline constexpr double kLongPress = 0.3;

// A 40 × 40 tool button; true when clicked.
bool tool_button(tools::Tool current, tools::Tool code, const char* hover);
// A button standing for a group of tools (not empty): the tool to select, or none. `now` is the
// input clock in seconds.
std::optional<tools::Tool> tool_group_button(tools::Tool current, std::span<const ToolMember> members,
                                             const char* id_source, double now);
// The shape button: the Ellipse or Shapes tool to select, or none; may change the shape kind.
std::optional<tools::Tool> shape_tool_button(tools::Tool current, tools::ShapeState& shape, double now);

// The palette's buttons, top to bottom, drawn in the panel the caller opened.
void tool_palette_body(tools::Tool& tool, tools::ShapeState& shape, double now);
// The hover texts of every button and flyout member.
std::vector<const char*> tool_palette_texts();

// A tool's icon in the box (min, max); codes 4, 5 and 10 draw nothing.
void paint_icon(ImDrawList* dl, tools::Tool code, ImVec2 min, ImVec2 max, std::uint32_t colour);
// A shape member's icon: 0 rectangle, 1 polygon, 2 star, 3 ellipse.
void paint_member_icon(ImDrawList* dl, std::uint8_t member, ImVec2 min, ImVec2 max, std::uint32_t colour);

}  // namespace ui
