/*
 * Turns one frame of toolkit state into the plain CanvasResponse record, passes it to
 * handle_canvas, and then draws the rulers and the table tool's preview. canvas_panel takes the
 * response first, because the full-text event, the input handling and the rulers all read that one
 * record. The press in progress lives in a memory slot that canvas_response loads, advances and
 * stores again, so it is meant to run once per frame. Whatever handle_canvas asks for comes back
 * in a local CanvasRequests and is copied into the pass's requests.
 */
#include "ui/canvas/canvas_panel.h"

#include "model/document.h"
#include "model/history.h"
#include "model/view.h"
#include "ui/canvas/rulers.h"
#include "ui/shell/memory.h"
#include "ui/shell/slots.h"

#include <imgui.h>

#include <algorithm>

namespace ui {

namespace mem {
// The canvas's press in progress, between frames.
struct CanvasPress {
    // Set in the frame the drag threshold is passed and kept until the release, where it decides
    // between the end of a drag and a click.
    bool dragging = false;
    bool double_press = false;  // the press was the second of a double-click
};
inline constexpr Slot<CanvasPress> kCanvasPress{62};
}  // namespace mem

namespace {

constexpr float kSpreadGap = 12;
constexpr ImU32 kTablePreview = IM_COL32(70, 130, 220, 255);

geom::Point point(ImVec2 v) { return {v.x, v.y}; }

}  // namespace

CanvasResponse canvas_response(Memory& memory, const Rect& rect) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetCursorScreenPos({rect.x0, rect.y0});
    // ImGui does not accept an invisible button of zero size, so a collapsed canvas still gets one
    // point each way.
    ImGui::InvisibleButton("##canvas_area", {std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)});
    CanvasResponse r;
    r.rect = rect;
    const bool valid = ImGui::IsMousePosValid();
    if (valid) {
        r.pointer = point(io.MousePos);
        r.pointer_delta = point(io.MouseDelta);
        // A plain bounds test, edges included: it stays true under a window in front of the
        // canvas, where hovered is false.
        r.contains_pointer = io.MousePos.x >= rect.x0 && io.MousePos.x <= rect.x1 && io.MousePos.y >= rect.y0 &&
                             io.MousePos.y <= rect.y1;
    }
    r.hovered = ImGui::IsItemHovered();
    if (r.hovered && valid) r.hover = r.pointer;
    r.primary_press = ImGui::IsMouseClicked(ImGuiMouseButton_Left);

    mem::CanvasPress st = memory.get(mem::kCanvasPress);
    const bool activated = ImGui::IsItemActivated();
    if (ImGui::IsItemActive()) {
        if (activated) {
            // ImGui reports a double-click only in the frame of the second press, so it is
            // remembered here for the release, which comes in a later frame.
            st = {false, io.MouseDoubleClicked[ImGuiMouseButton_Left]};
            r.interact = point(io.MouseClickedPos[ImGuiMouseButton_Left]);
        } else if (!st.dragging) {
            r.interact = r.pointer;
            // The start reports the press point, not the present one. With a threshold of 6, a
            // press at x 100 moved to 107 gives drag_started at 100, and the next frame gives
            // dragged at the pointer.
            if (ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
                st.dragging = true;
                r.drag_started = true;
                r.interact = point(io.MouseClickedPos[ImGuiMouseButton_Left]);
            }
        } else {
            r.dragged = true;
            r.interact = r.pointer;
        }
    }
    if (ImGui::IsItemDeactivated()) {
        // If the pointer has no valid position at the release, the press position stands in, so a
        // click or drag end still carries a point.
        r.interact = r.pointer ? r.pointer : std::optional(point(io.MouseClickedPos[ImGuiMouseButton_Left]));
        if (st.dragging) {
            // The release's own movement still counts as a step of the drag.
            r.dragged = true;
            r.drag_stopped = true;
        } else {
            r.clicked = true;
            r.double_clicked = st.double_press;
        }
        st = {};
    }
    memory.set(mem::kCanvasPress, st);

    r.shift = io.KeyShift;
    r.command = io.KeyCtrl;
    r.alt = io.KeyAlt;
    r.space_held = ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Space));
    r.text_field_active = io.WantTextInput;
    r.wheel = memory.wheel;
    return r;
}

FullTextEvent full_text_event(const CanvasResponse& r, const FrameEvents& events) {
    FullTextEvent e;
    e.kind = r.interact ? FullTextEvent::Kind::Pointer : FullTextEvent::Kind::Navigation;
    e.scroll_delta = r.wheel.dy;
    if (r.interact) {
        e.x = float(r.interact->x);
        e.y = float(r.interact->y);
    }
    for (const FrameEvent& ev : events) {
        if (ev.kind != FrameEvent::Kind::Key) continue;
        const KeyPress& k = ev.key;
        // Page Down wins whichever comes first: after Page Up it overwrites -1 with 1, and a later
        // Page Up finds a value other than 0 and is ignored.
        if (k.key == kKeyPageDown) e.page_scroll_steps = 1;
        else if (k.key == kKeyPageUp && e.page_scroll_steps == 0) e.page_scroll_steps = -1;
        if (k.ctrl && (k.key == kKeyDown || k.key == kKeyUp)) {
            const std::int32_t step = k.key == kKeyDown ? 1 : -1;
            (k.shift ? e.page_steps : e.block_steps) = step;
        }
    }
    // A press counts when it resolves into a click or a drag, not when the button goes down.
    e.pressed = r.clicked || r.drag_started;
    e.dragged = r.dragged;
    return e;
}

std::optional<std::pair<double, double>> spread_span(bool spread, std::size_t current, double w) {
    if (!spread) return std::nullopt;
    if (current == 0) return std::pair{0.0, w};
    // Page 0 stands alone, odd indexes are left pages and even ones right pages. The span is
    // relative to the current page: with w 600, page 1 gives 0 to 1212 and page 2 gives -612 to
    // 600.
    if (current % 2 == 1) return std::pair{0.0, 2 * w + kSpreadGap};
    return std::pair{-(w + kSpreadGap), w};
}

// ---- The pass's panel ----

void canvas_panel(Pass& pass) {
    const Rect c = pass.requests.canvas;
    document::Document& doc = pass.page();
    const CanvasResponse r = canvas_response(pass.memory, c);
    if (doc.full_text) pass.requests.full_text = full_text_event(r, pass.memory.events);

    CanvasRequests req;
    // The members are filled by position, so this list must keep the order in which CanvasContext
    // declares them.
    CanvasContext cx{pass.shape,         pass.table_tool,   pass.brush,      pass.select_drag,
                     pass.direct_drag,   pass.gradient_drag, pass.view,      pass.ruler_grab,
                     pass.fonts,         pass.text_clipboard, pass.layout,   pass.current,
                     req,                pass.shell.spread_view, pass.pages.size(), pass.shell.autocorrect,
                     pass.pages[pass.current].history, pass.memory};
    handle_canvas(r, pass.memory.events, pass.tool, doc, pass.pen, pass.ellipse_drag, cx);
    // Copied only when present, so that an empty request does not erase one already set in the
    // pass.
    if (req.goto_page) pass.requests.page_change = req.goto_page;
    if (req.body_click) pass.requests.body_click = req.body_click;
    if (req.body_edit) pass.requests.body_edit = req.body_edit;
    if (req.body_back) pass.requests.body_back = req.body_back;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    paint_rulers(dl, c, pass.page(), pass.layout, pass.current, pass.view, r.pointer);
    if (const auto t = table_preview(pass.table_tool, pass.view)) {
        const geom::Rect& b = t->box;
        dl->AddRect({float(b.x0), float(b.y0)}, {float(b.x1), float(b.y1)}, kTablePreview, 0, 0, 1.0f);
        for (std::uint32_t k = 1; k < t->cols; ++k) {
            const float x = float(b.x0 + k * b.width() / t->cols);
            dl->AddLine({x, float(b.y0)}, {x, float(b.y1)}, kTablePreview, 0.75f);
        }
        for (std::uint32_t k = 1; k < t->rows; ++k) {
            const float y = float(b.y0 + k * b.height() / t->rows);
            dl->AddLine({float(b.x0), y}, {float(b.x1), y}, kTablePreview, 0.75f);
        }
    }
}

void zoom_keys(Pass& pass) { command_zoom_keys(pass.memory.keys, pass.view); }

}  // namespace ui
