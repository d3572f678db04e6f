// The canvas input without a toolkit: a page, the tool and drag states and the viewport, and
// frames of pointer and key input made by hand. The view shows page point p at screen p + 100 at
// zoom 1; the canvas spans (0, 0)–(1200, 900), its rulers along the top and left edges.
#pragma once

#include <optional>
#include <vector>

#include "model/document.h"
#include "model/history.h"
#include "model/view.h"
#include "text/text.h"
#include "tools/tool_states.h"
#include "ui/canvas/canvas_input.h"
#include "ui/shell/memory.h"

namespace ui_test {

class CursorRecorder final : public ui::CursorPort {
public:
    CursorRecorder() { ui::set_cursor_port(this); }
    ~CursorRecorder() override { ui::set_cursor_port(nullptr); }
    CursorRecorder(const CursorRecorder&) = delete;
    CursorRecorder& operator=(const CursorRecorder&) = delete;
    void set(ui::Cursor c) override { last = c; }
    std::optional<ui::Cursor> last;
};

inline constexpr double kOrigin = 100;  // screen position of page point 0

struct CanvasRig {
    text::FontLibrary fonts;
    document::Document page;
    history::History history{page};
    tools::PenState pen;
    tools::EllipseDrag ellipse;
    tools::ShapeState shape;
    tools::TableDrag table;
    tools::BrushState brush;
    std::optional<tools::SelectDrag> select_drag;
    std::optional<tools::DirectDrag> direct_drag;
    std::optional<tools::GradientDrag> gradient_drag;
    view::Viewport view;
    ui::RulerGrab grab;
    std::optional<richtext::RichText> text_clipboard;
    page::PageLayout layout;
    ui::CanvasRequests requests;
    ui::Memory memory;
    std::size_t current = 0;
    std::size_t page_count = 1;
    bool spread = false;
    std::uint8_t autocorrect = 15;
    tools::Tool tool = tools::Tool::Select;
    CursorRecorder cursor;

    CanvasRig() {
        view.offset = {kOrigin, kOrigin};
        view.zoom = 1;
        view.work = {22, 22, 1200, 900};
    }

    // One frame; the requests are those of this frame.
    void frame(const ui::CanvasResponse& r, const ui::FrameEvents& events = {}) {
        requests = {};
        cursor.last.reset();
        ui::CanvasContext cx{shape, table,  brush,  select_drag, direct_drag, gradient_drag,
                             view,  grab,   fonts,  text_clipboard, layout,   current,
                             requests, spread, page_count, autocorrect, history, memory};
        ui::handle_canvas(r, events, tool, page, pen, ellipse, cx);
    }

    // ---- Responses ----
    static ui::CanvasResponse base() {
        ui::CanvasResponse r;
        r.rect = {0, 0, 1200, 900};
        return r;
    }
    // A page point on screen under the view.
    geom::Point screen(geom::Point page_point) const { return view.to_screen(page_point); }
    // The page's undo history starts from the page as it is now.
    void baseline() { history = history::History(page); }
    // A frame with the pointer resting over the canvas at a page point.
    ui::CanvasResponse hover(geom::Point p) const {
        ui::CanvasResponse r = base();
        r.hover = r.pointer = screen(p);
        r.hovered = r.contains_pointer = true;
        return r;
    }
    // The primary button going down at a page point.
    ui::CanvasResponse press(geom::Point p) const {
        ui::CanvasResponse r = hover(p);
        r.interact = screen(p);
        r.primary_press = true;
        return r;
    }
    ui::CanvasResponse release_click(geom::Point p, bool double_click = false) const {
        ui::CanvasResponse r = hover(p);
        r.interact = screen(p);
        r.clicked = true;
        r.double_clicked = double_click;
        return r;
    }
    // A click as its two frames: press and release.
    void click(geom::Point p, bool shift = false) {
        ui::CanvasResponse a = press(p), b = release_click(p);
        a.shift = b.shift = shift;
        frame(a);
        frame(b);
    }
    void double_click(geom::Point p) {
        click(p);
        frame(press(p));
        frame(release_click(p, true));
    }
    // A drag from a to b in page points: press, start, one step, release.
    void drag(geom::Point a, geom::Point b, bool shift = false) {
        ui::CanvasResponse r = press(a);
        r.shift = shift;
        frame(r);
        r = hover(a);
        r.shift = shift;
        r.interact = screen(a);
        r.drag_started = true;
        frame(r);
        r = hover(b);
        r.shift = shift;
        r.interact = screen(b);
        r.dragged = true;
        r.pointer_delta = {b.x - a.x, b.y - a.y};
        frame(r);
        r.pointer_delta = {};
        r.drag_stopped = true;
        frame(r);
    }
    // Key presses and typed text, in one frame.
    void keys(const ui::FrameEvents& events, ui::CanvasResponse r = base()) { frame(r, events); }
};

inline ui::FrameEvent key(std::int32_t k, bool shift = false, bool ctrl = false) {
    return ui::FrameEvent::pressed({k, ctrl, shift, false});
}
inline ui::FrameEvent text(const char* t) { return ui::FrameEvent::typed(t); }

}  // namespace ui_test
