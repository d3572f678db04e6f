// Widgets several panels share: the small square icon button of the ribbons and the page
// navigation, the section heading of dialogs and the scroll bar of the canvas and the full-text
// view. None keeps state between frames.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ui/shell/layout.h"

struct ImGuiContext;

namespace ui {

// ---- Icon button ------------------------------------------------------------------------------

inline constexpr float kIconButtonWidth = 24;
inline constexpr float kIconButtonHeight = 22;

enum class IconFill : std::uint8_t { None, Hover, Selection };
struct IconLook {
    IconFill fill = IconFill::None;
    bool white_glyph = false;  // else the idle widgets' text colour
    friend bool operator==(const IconLook&, const IconLook&) = default;
};
IconLook icon_look(bool selected, bool hovered);

// One stroke or triangle of a glyph, in per cent of the glyph box (the button inset by 5).
struct GlyphPart {
    enum class Kind : std::uint8_t { Bar, Line, Triangle } kind;
    float x0, y0, x1, y1, x2 = 0, y2 = 0;
};
// The parts of glyph kinds 0 to 10 (align left, centre, right, justify, top, middle, bottom,
// previous, next, first, last); nothing for other kinds.
std::span<const GlyphPart> icon_glyph(std::uint8_t kind);

// True when clicked with the primary button in this frame.
bool ribbon_icon_button(bool selected, std::uint8_t kind, const char* tooltip);

// A dialog's section heading.
void section(const char* heading);

// Text in bold: the interface font has no bold face, so a second copy one pixel across stands in.
void bold_text(const char* text);

// A one-line text field bound to a string, which grows as typed into; true when edited.
bool input_text(const char* id, std::string& text);

// ---- Scroll bar -------------------------------------------------------------------------------

inline constexpr double kMinThumb = 28;

struct Thumb {
    double start = 0;   // from the track's start
    double length = 0;
    friend bool operator==(const Thumb&, const Thumb&) = default;
};
// The thumb on a track `track` long; none when everything is visible (content ≤ visible + 1),
// and none when the track leaves the thumb no room to move (a track shorter than the least thumb,
// or of no length), where the offset could not be computed.
std::optional<Thumb> scroll_thumb(double track, double content, double visible, double offset);
// The offset that centres the thumb on track position q, within 0 … content − visible.
double scroll_offset_at(double q, double track, double content, double visible);

// Draws the bar in its own layer over the canvas; a new offset when the user moved it.
std::optional<double> scrollbar(ImGuiContext* ctx, const char* name, const Rect& rect, bool vertical,
                                double content, double visible, double offset);

}  // namespace ui
