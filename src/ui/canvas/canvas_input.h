// Pointer and keyboard input on the canvas, once per frame: what goes to the rulers and guides,
// to page switching, to the wheel and zoom keys, to panning, to the text being edited and to the
// current tool, turned into changes of the current page. The toolkit's view of the canvas comes
// in as a plain record and the frame's events as an ordered list, so that tests make both by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/geom.h"
#include "model/history.h"
#include "model/page.h"
#include "text/richtext.h"
#include "tools/tool_states.h"
#include "ui/shell/input.h"
#include "ui/shell/layout.h"

namespace document {
struct Document;
}
namespace text {
class FontLibrary;
}
namespace view {
struct Viewport;
}

namespace ui {

class Memory;

// What the toolkit says of the canvas in one frame. Positions are screen points.
struct CanvasResponse {
    Rect rect;
    // Where the pointer interacts with the canvas: at the press, during a drag (the press at the
    // drag's start), at the release; absent otherwise.
    std::optional<geom::Point> interact;
    // The pointer over the canvas, not hidden by a window in front of it.
    std::optional<geom::Point> hover;
    // The pointer's latest position, wherever it is.
    std::optional<geom::Point> pointer;
    geom::Point pointer_delta;  // the pointer's movement in this frame
    bool hovered = false;
    bool contains_pointer = false;
    bool clicked = false;         // a primary release that never became a drag
    bool double_clicked = false;  // a click that ends a double-click
    bool primary_press = false;   // the primary button went down (anywhere)
    bool drag_started = false;
    bool dragged = false;         // a drag step after the start
    bool drag_stopped = false;
    bool shift = false, command = false, alt = false;  // held; Command is Ctrl
    bool space_held = false;
    bool text_field_active = false;  // a text field of the interface has the keyboard
    WheelInput wheel;
};

// What a drag that began on a ruler or guide is moving.
struct RulerGrab {
    enum class Kind : std::uint8_t { None, Guide, Marker };
    Kind kind = Kind::None;
    std::size_t guide = 0;     // index into the page's guides
    std::uint8_t marker = 0;   // 0 first line, 1 left keeping the first line, 2 left, 3 right
    friend bool operator==(const RulerGrab&, const RulerGrab&) = default;
};

// Requests of one frame, carried out by the pass after the canvas.
struct CanvasRequests {
    std::optional<std::size_t> goto_page;
    std::optional<geom::Point> body_click;                       // page point
    std::optional<std::pair<std::size_t, std::size_t>> body_edit;  // frame, caret
    std::optional<std::pair<std::size_t, std::size_t>> body_back;  // frame, Backspaces at its start
};

// The cursor shapes the canvas asks for.
enum class Cursor : std::uint8_t {
    Arrow,
    TextBeam,
    OpenHand,
    ClosedHand,
    Move,
    Crosshair,
    ResizeHorizontal,
    ResizeVertical,
    ResizeNwSe,  // top-left to bottom-right
    ResizeNeSw,  // top-right to bottom-left
};

// Where the canvas's cursor wishes go: the window's cursors in the program, a recorder in tests.
class CursorPort {
public:
    virtual ~CursorPort() = default;
    virtual void set(Cursor c) = 0;
};
CursorPort& cursor_port();
// Installs a stand-in (null puts back the one that ignores every wish).
void set_cursor_port(CursorPort* port);

// The cursor for a handle of the selection box (knob 0 top-left, clockwise to 7, 8 rotation);
// none for 9 (no handle).
std::optional<Cursor> knob_cursor(std::uint8_t knob);

// Everything beside the page, the pen and the ellipse drag that one frame's handling needs.
struct CanvasContext {
    tools::ShapeState& shape;
    tools::TableDrag& table;
    tools::BrushState& brush;
    std::optional<tools::SelectDrag>& select_drag;
    std::optional<tools::DirectDrag>& direct_drag;
    std::optional<tools::GradientDrag>& gradient_drag;
    view::Viewport& view;
    RulerGrab& ruler_grab;
    const text::FontLibrary& fonts;
    std::optional<richtext::RichText>& text_clipboard;
    const page::PageLayout& layout;
    std::size_t current = 0;
    CanvasRequests& requests;
    bool spread = false;
    std::size_t page_count = 1;
    std::uint8_t autocorrect = 15;
    history::History& history;
    Memory& memory;
};

// One frame of canvas input.
void handle_canvas(const CanvasResponse& r, const FrameEvents& events, tools::Tool tool, document::Document& page,
                   tools::PenState& pen, tools::EllipseDrag& ellipse, CanvasContext& cx);

// The page of the stack under a page point (relative to the current page c, pages w × h): its
// index, or none between pages, beside them or past the last one.
std::optional<std::size_t> page_under(geom::Point p, std::size_t c, std::size_t count, bool spread, double w,
                                      double h);

// The canvas pass's painting of the table tool's rubber band and grid, when a drag is under way.
struct TablePreview {
    geom::Rect box;  // screen points
    std::uint32_t cols = 1, rows = 1;
};
std::optional<TablePreview> table_preview(const tools::TableDrag& drag, const view::Viewport& view);

}  // namespace ui
