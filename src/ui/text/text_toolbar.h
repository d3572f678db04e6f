// The point-text toolbar: font, size, colour, bold, italic and underline for point text, and
// Create Outlines. One set of controls serves, by priority, the point text being typed into, a
// selected point-text object as a whole, or the page's settings for new text. Nothing is kept
// between frames: the values are read back from the target every frame.
#pragma once

#include <cstdint>

#include "base/color.h"

namespace document {
struct Document;
}
namespace text {
class FontLibrary;
}
namespace tools {
enum class Tool : std::uint8_t;
}

namespace ui {

class Memory;

enum class ToolbarTarget : std::uint8_t { Typing, Object, Defaults };

struct ToolbarValues {
    std::uint64_t font = 0;
    double size = 16;
    color::Hsva color;
    bool bold = false, italic = false, underline = false;
};
// The controls the user operated in this frame.
struct ToolbarChanges {
    bool font = false, size = false, color = false, bold = false, italic = false, underline = false;
};

// Shown unless a paragraph frame is edited, with the Type tool or a point-text primary.
bool text_toolbar_shown(const document::Document& doc, tools::Tool tool);
ToolbarTarget toolbar_target(const document::Document& doc);
ToolbarValues toolbar_values(const document::Document& doc, ToolbarTarget target);
// Writes the changed values to the target in the order font, size, colour, bold, italic,
// underline; the page's settings for new text take no bold, italic or underline.
void apply_toolbar(document::Document& doc, ToolbarTarget target, const ToolbarValues& v, const ToolbarChanges& c);
// Create Outlines acts only on a point-text primary.
bool can_create_outlines(const document::Document& doc);
// Turns the selected point text into paths, selected, and ends typing into point text.
void create_outlines(document::Document& doc, const text::FontLibrary& fonts);

// The bar's controls, drawn into the current panel, applied in the same frame.
void text_toolbar_controls(Memory& memory, document::Document& doc, const text::FontLibrary& fonts);

}  // namespace ui
