// Widgets several panels share: the small square icon button of the ribbons and the page
// navigation, the section heading of dialogs, the scroll bar of the canvas and the full-text
// view, the labelled rows of dialogs, rows that wrap, number fields and the toggle buttons of
// the ribbons. None keeps state between frames.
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

// A dialog's section heading: strong, at 12.
void section(const char* heading);

// Text in the theme's strong face; without one, a second copy one pixel across stands in.
void bold_text(const char* text);

// A failed file action's line, in red, as the status bar and the start screen show it.
void failure_line(const std::string& line);

// A one-line text field bound to a string, which grows as typed into; true when edited.
bool input_text(const char* id, std::string& text);

// ---- Labelled dialog rows -----------------------------------------------------------------------

inline constexpr float kCaptionSize = 10.5f;

// A caption over one control, as a group that stands in its row like one item: the caption in
// the weak text colour at 10.5, the control directly under it with the toolkit's spacing. The
// group is as wide as the wider of the two; it adds no space around itself and gives no id.
void begin_labeled(const char* caption);
void end_labeled();
template <class Control>
void labeled(const char* caption, Control&& control) {
    begin_labeled(caption);
    control();
    end_labeled();
}

// ---- Rows that wrap ---------------------------------------------------------------------------

// Items placed side by side, a new line begun when the next one would pass the right edge of
// the window's content area. The caller says how wide each item will be before drawing it.
class WrapRow {
public:
    WrapRow();
    // Before an item `width` wide (a label and its control count as one item).
    void item(float width);

private:
    bool first_ = true;
    float right_ = 0;
};

// What items of a row take across, for WrapRow.
float text_width(const char* text);
float button_width(const char* label);
float frame_height();
float spacing();

// A short vertical line between groups of a row.
void vertical_separator();
inline constexpr float kSeparatorWidth = 1;

// ---- Number fields ----------------------------------------------------------------------------

// AtOnce: the controls that change the document at once; the value is written only when the
// user changed it in this frame, so drawing over a value outside the range writes nothing.
// ClampOnDraw: the dialogs that edit a working copy; the value is brought into the range first,
// and OK writes what is shown.
enum class DragMode : std::uint8_t { AtOnce, ClampOnDraw };

struct DragLimits {
    double min = 0;
    double max = 0;
    float speed = 1;
    const char* format = "%.1f";  // the suffix is part of it: "%.1f pt"
    float width = 60;
};

// The toolkit's drag value on a double: dragging changes it by `speed` per pixel, a double
// click lets the user type it, and what the user enters is held to the range. True when the
// user changed the value in this frame.
bool drag_value(const char* id, double& value, const DragLimits& limits, DragMode mode = DragMode::AtOnce);

// ---- Toggle buttons ---------------------------------------------------------------------------

// How a toggle's label is set: in the strong or italic face, or with a line under or through it
// (the lines are drawn, the font has none).
enum class LabelLook : std::uint8_t { Plain, Strong, Italic, Underlined, Struck, StrongStruck };

float toggle_width(const char* label, LabelLook look = LabelLook::Plain);
// A button that shows whether its setting is on (the selection fill while on); true when
// clicked. The hover text, when given, shows while the pointer rests on it.
bool toggle_button(const char* label, bool selected, LabelLook look = LabelLook::Plain,
                   const char* hover = nullptr);

// Shows the hover text while the pointer rests on the last item.
void hover_text(const char* text);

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
