/*
 * Turns one frame of pointer and key input on the canvas into changes to the page, the view and
 * the tool states. handle_canvas offers the input in a fixed order to rulers, page switching,
 * zooming, panning and text editing, and any of these may end the frame; what remains goes to the
 * function of the current tool through a Frame. Drags span frames, so their state lives in the
 * CanvasContext, the pen or the ellipse, and is cleared on release. Positions arrive in screen
 * points, and reaches given in screen points are divided by the zoom before they are compared with
 * page distances.
 */
#include "ui/canvas/canvas_input.h"

#include "editing/para_edit.h"
#include "model/document.h"
#include "model/history.h"
#include "model/view.h"
#include "tools/interact.h"
#include "tools/object_list.h"
#include "tools/place.h"
#include "tools/tools.h"
#include "ui/canvas/rulers.h"
#include "ui/canvas/text_input.h"

#include <algorithm>
#include <cmath>

namespace ui {

// ---- Cursors ------------------------------------------------------------------------------------

namespace {

// Stands in while no port is installed, so cursor_port() can give a reference at all times and
// callers need no null test.
class NoCursor final : public CursorPort {
public:
    void set(Cursor) override {}
};
NoCursor g_no_cursor;
CursorPort* g_cursor = &g_no_cursor;

}  // namespace

CursorPort& cursor_port() { return *g_cursor; }
// The port is not owned: it must stay alive until another one, or null, is set.
void set_cursor_port(CursorPort* port) { g_cursor = port ? port : &g_no_cursor; }

// Corners and sides alternate around the box and opposite handles share a cursor: knobs 1 and 5
// both give the vertical one. Knob 8 gets the crosshair, as a rotating drag does, and anything
// above has no cursor.
std::optional<Cursor> knob_cursor(std::uint8_t knob) {
    static constexpr Cursor kKnobs[] = {Cursor::ResizeNwSe, Cursor::ResizeVertical, Cursor::ResizeNeSw,
                                        Cursor::ResizeHorizontal, Cursor::ResizeNwSe, Cursor::ResizeVertical,
                                        Cursor::ResizeNeSw, Cursor::ResizeHorizontal, Cursor::Crosshair};
    if (knob < std::size(kKnobs)) return kKnobs[knob];
    return std::nullopt;
}

// ---- The page stack -----------------------------------------------------------------------------

namespace {

// The gap between rows of pages and between the two pages of a spread, page points.
constexpr double kRowGap = 24;
constexpr double kSpreadGap = 12;
// Reaches in screen points, divided by the zoom.
constexpr double kHitReach = 4;
// A selection rectangle whose diagonal is shorter than this counts as a click: at zoom 2 that is
// less than 2 page points.
constexpr double kMarqueeClick = 4;
constexpr double kParagraphBand = 8;
// Least drags in page points, whatever the zoom.
constexpr double kEllipseMin = 1;
constexpr double kTableMin = 4;

}  // namespace

// Finds which page of the stack lies under p, given in page points from the top left corner of
// page c. The point is first moved into the coordinates of the whole stack, then divided into rows
// and, for spreads, columns. Gaps, the outside and positions past the last page give nothing.
std::optional<std::size_t> page_under(geom::Point p, std::size_t c, std::size_t count, bool spread, double w,
                                      double h) {
    const double pitch = h + kRowGap;
    // Written as negated comparisons so that a NaN size is refused as well; the tests further down
    // follow the same pattern.
    if (!(pitch > 0) || !(w > 0)) return std::nullopt;
    double index = 0;
    if (spread) {
        // In a spread, page c takes slot c + 1, two slots to a row, and slot 0 stays empty: the
        // first page stands alone on the right. Page 3 is slot 4, so row 2, column 0.
        const double cell = w + kSpreadGap;
        const double y = p.y + std::floor(double(c + 1) / 2) * pitch;
        const double row = std::floor(y / pitch);
        const double x = p.x + double((c + 1) % 2) * cell;
        const double col = std::floor(x / cell);
        // The remainder after whole cells must lie within the page, else the point is in a gap; 2
        // * row + col > 0 leaves out the empty slot 0. From page 3 with w = 600, a point at x =
        // 620, y = 10 falls in column 1, 8 points in, and gives 2 * 2 + 1 - 1 = page 4.
        if (!(row >= 0 && y - row * pitch <= h && col >= 0 && col <= 1 && x - col * cell <= w && 2 * row + col > 0))
            return std::nullopt;
        index = 2 * row + col - 1;
    } else {
        // With h = 800 the pitch is 824. From page 2, y = -100 becomes 1548: row 1, 724 points
        // down, so page 1. y = -10 becomes 1638, 814 points down row 1, which is the gap.
        const double y = p.y + double(c) * pitch;
        const double row = std::floor(y / pitch);
        if (!(row >= 0 && y - row * pitch <= h && p.x >= 0 && p.x <= w)) return std::nullopt;
        index = row;
    }
    // Tested as a double before the cast, since converting a value too large for size_t would be
    // undefined.
    if (!(index < double(count))) return std::nullopt;
    return std::size_t(index);
}

// The corners are sorted, so a drag up or to the left gives a proper rectangle too, and the counts
// are raised to at least 1 just as table_tool does, so that the preview shows the grid that will
// be placed.
std::optional<TablePreview> table_preview(const tools::TableDrag& drag, const view::Viewport& view) {
    if (!drag.start || !drag.current) return std::nullopt;
    const geom::Point a = view.to_screen(*drag.start), b = view.to_screen(*drag.current);
    return TablePreview{{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
                        std::max<std::uint32_t>(drag.cols, 1), std::max<std::uint32_t>(drag.rows, 1)};
}

// ---- One frame ----------------------------------------------------------------------------------

namespace {

using document::Document;
using tools::Tool;

bool key_pressed(const FrameEvents& events, std::int32_t key) {
    return std::ranges::any_of(events, [&](const FrameEvent& e) { return e.kind == FrameEvent::Kind::Key && e.key.key == key; });
}
bool delete_pressed(const FrameEvents& events) {
    return key_pressed(events, kKeyDelete) || key_pressed(events, kKeyBackspace);
}
bool enter_pressed(const FrameEvents& events) {
    return key_pressed(events, kKeyEnter) || key_pressed(events, kKeyPadEnter);
}

// edit_text holds an object index and is tested for presence, not value, so editing object 0
// counts.
bool editing_text(const Document& page) { return page.edit_para || page.edit_text || page.edit_cell; }

double dist(geom::Point a, geom::Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// What a tool function needs for one frame. It holds references only and must not outlive the
// handle_canvas call that builds it.
struct Frame {
    const CanvasResponse& r;
    const FrameEvents& events;
    Tool tool;
    Document& page;
    CanvasContext& cx;
    view::Viewport& view;

    // Page points: at zoom 2 the reach of 4 screen points is 2 on the page, so picking feels the
    // same at every zoom.
    double tolerance() const { return kHitReach / view.zoom; }
    // The pointer in page points. It is empty exactly when r.interact is, which is why the tools
    // test r.interact before they dereference the result.
    std::optional<geom::Point> at() const {
        if (!r.interact) return std::nullopt;
        return view.to_page(r.interact->x, r.interact->y);
    }
    // The canvas's own keys, which a text field of the interface keeps for itself.
    bool keys_free() const { return !r.text_field_active; }
    // Takes screen points, unlike the object searches, and gives nothing when the selection has no
    // box or no handle numbered 0 to 8 is hit.
    std::optional<std::uint8_t> knob_at(geom::Point s) const {
        const std::optional<geom::Rect> box = page.selection_bbox();
        if (!box) return std::nullopt;
        const std::uint8_t k = interact::hit_knob(*box, view, s.x, s.y);
        if (k > 8) return std::nullopt;
        return k;
    }
};

// Drag phases are tested one after another rather than as alternatives, so a frame that reports
// both movement and release applies the last movement before the drag is closed.
void selection_tool(Frame& f) {
    Document& page = f.page;
    auto& drag = f.cx.select_drag;
    const bool shift = f.r.shift, command = f.r.command;
    // 1. The cursor follows the drag, else the handle under the pointer.
    if (drag && std::holds_alternative<tools::SelectDrag::Scale>(drag->kind)) {
        if (auto c = knob_cursor(std::get<tools::SelectDrag::Scale>(drag->kind).knob)) cursor_port().set(*c);
    } else if (drag && std::holds_alternative<tools::SelectDrag::Skew>(drag->kind)) {
        cursor_port().set(Cursor::Move);
    } else if (drag && std::holds_alternative<tools::SelectDrag::Rotate>(drag->kind)) {
        cursor_port().set(Cursor::Crosshair);
    } else if (f.r.hover) {
        if (const auto k = f.knob_at(*f.r.hover))
            if (auto c = knob_cursor(*k)) cursor_port().set(*c);
    }
    // 2. A double-click on a frame edits it at the pointer.
    if (f.r.double_clicked && f.r.interact) {
        const geom::Point p = *f.at();
        if (const auto i = tools::object_at(page, p.x, p.y, f.tolerance());
            i && page.objects[*i].get_if<document::ParagraphText>())
            enter_para_edit(page, *i, caret_from_point(page.objects, *i, f.view, f.r.interact->x, f.r.interact->y));
    }
    // 3–5. Drags.
    if (f.r.drag_started && f.r.interact)
        drag = interact::begin_select_drag(page, f.view, shift, command, f.r.interact->x, f.r.interact->y);
    if (f.r.dragged && f.r.interact && drag)
        interact::apply_select_drag(page, *drag, f.view, std::nullopt, f.r.interact->x, f.r.interact->y);
    if (f.r.drag_stopped) {
        if (drag) {
            // The rectangle selects only on release. Moving, scaling and the like have changed the
            // page already, so they need their end recorded, while an idle drag leaves nothing to
            // record.
            if (const auto* m = std::get_if<tools::SelectDrag::Marquee>(&drag->kind)) {
                if (dist(m->start, m->current) < kMarqueeClick / f.view.zoom)
                    tools::select_at(page, shift, m->start.x, m->start.y, f.tolerance());
                else
                    tools::marquee_select(page, shift, m->start.x, m->start.y, m->current.x, m->current.y);
            } else if (!std::holds_alternative<tools::SelectDrag::Idle>(drag->kind)) {
                tools::record_drag_end(page);
            }
        }
        drag = tools::SelectDrag{};
    }
    // 6. A click selects, unless it lands on a handle.
    if (f.r.clicked && f.r.interact && !f.knob_at(*f.r.interact)) {
        const geom::Point p = *f.at();
        tools::select_at(page, shift, p.x, p.y, f.tolerance());
    }
    // 7. Object keys.
    if (!f.keys_free()) return;
    if (delete_pressed(f.events)) tools::delete_selection(page);
    if (key_pressed(f.events, kKeyEscape)) page.select_none();
}

// Edits single anchors of the primary object. The index is checked against the object count before
// each use here, so one left over from a removed object is passed by.
void direct_tool(Frame& f) {
    Document& page = f.page;
    auto& drag = f.cx.direct_drag;
    const bool shift = f.r.shift;
    if (f.r.hover && page.primary && *page.primary < page.objects.size()) {
        const auto hit = interact::hit_anchor(page.objects[*page.primary], f.view, f.r.hover->x, f.r.hover->y);
        if (hit.second != 3) cursor_port().set(Cursor::OpenHand);
    }
    if (f.r.drag_started && f.r.interact)
        drag = interact::begin_direct_drag(page, f.view, shift, f.r.interact->x, f.r.interact->y);
    if (f.r.dragged && f.r.interact && drag)
        interact::apply_direct_drag(page, *drag, f.view, f.r.interact->x, f.r.interact->y);
    if (f.r.drag_stopped) drag.reset();
    // The double-click is tested first, so a frame that reports both only converts the anchor and
    // does not also treat it as a plain click.
    if (f.r.double_clicked && f.r.interact) {
        interact::convert_anchor_at(page, f.view, f.r.interact->x, f.r.interact->y);
    } else if (f.r.clicked && f.r.interact) {
        (void)interact::begin_direct_drag(page, f.view, shift, f.r.interact->x, f.r.interact->y);
        // A click is a drag begun and dropped at once: what begin_direct_drag did to the page
        // stays, but no later movement may continue it.
        drag.reset();
    }
    if (!f.keys_free() || !delete_pressed(f.events)) return;
    // Selected anchors take the key before the object does, so the whole object goes only when
    // none is selected.
    if (!page.selected_anchors.empty()) {
        interact::delete_selected_anchors(page);
    } else if (page.primary && *page.primary < page.objects.size()) {
        const std::size_t one[] = {*page.primary};
        tools::delete_objects(page, one);
    }
}

// Serves both pens; the path in progress is kept in pen from frame to frame, until finish is
// called on a double-click, Escape or Enter.
void pen_tool(Frame& f, tools::PenState& pen) {
    Document& page = f.page;
    // Cleared when the pointer is away from the canvas, so no old position lingers.
    pen.hover = f.r.hover ? std::optional(f.view.to_page(f.r.hover->x, f.r.hover->y)) : std::nullopt;
    const double zoom = f.view.zoom;
    // Taken before the click, so the second press of a double-click ends the path without also
    // being handed to click.
    if (f.r.double_clicked) {
        pen.finish(page, pen.close_path);
    } else if (f.r.clicked && f.r.interact) {
        // With no path in progress, a click first tries to add an anchor to a path already on the
        // page; only when that does nothing does it go to the pen. Once a path is begun, clicks
        // always belong to it.
        const bool inserted =
            !pen.path && interact::add_anchor_at(page, f.view, f.r.interact->x, f.r.interact->y);
        if (!inserted) {
            const geom::Point p = *f.at();
            pen.click(page, p.x, p.y, zoom);
        }
    }
    if (f.r.drag_started && f.r.interact) {
        const geom::Point p = *f.at();
        pen.press(page, f.tool == Tool::Pen, p.x, p.y, zoom);
    }
    // Only Tool::Pen follows the drag; LinePen stops at the press, which is told which of the two
    // tools is in use.
    if (f.r.dragged && f.r.interact && f.tool == Tool::Pen) {
        const geom::Point p = *f.at();
        pen.drag(p.x, p.y);
    }
    if (f.keys_free() && (key_pressed(f.events, kKeyEscape) || enter_pressed(f.events)))
        pen.finish(page, pen.close_path);
}

void ellipse_tool(Frame& f, tools::EllipseDrag& e) {
    if (f.r.drag_started) e.start = f.at();
    if (f.r.dragged) e.current = f.at();
    if (!f.r.drag_stopped) return;
    Document& page = f.page;
    // A release without any movement has no current point, and one within 1 page point is taken
    // for a slip; neither draws an ellipse.
    if (e.start && e.current && dist(*e.start, *e.current) > kEllipseMin) {
        document::VectorPath path = document::VectorPath::ellipse(*e.start, *e.current, page.current_fill,
                                                                  page.current_stroke, page.current_stroke_width);
        path.brush = page.current_brush;
        // The dash lengths are worked out from the pattern and the stroke width, so the path
        // carries finished lengths.
        path.dash = tools::pattern_dashes(page.current_dash, page.current_stroke_width);
        page.select_only(page.push_object(document::Object(std::move(path))));
    }
    // Cleared also when nothing was drawn, else the next drag could pair its start with this one's
    // end.
    e.start.reset();
    e.current.reset();
}

void shapes_tool(Frame& f) {
    tools::ShapeState& s = f.cx.shape;
    if (f.r.drag_started) s.start = f.at();
    if (f.r.dragged) s.current = f.at();
    if (f.r.drag_stopped) s.finish(f.page);
}

void brush_tool(Frame& f) {
    tools::BrushState& b = f.cx.brush;
    if (f.r.interact) {
        const geom::Point p = *f.at();
        if (f.r.drag_started) b.start(f.page, p.x, p.y);
        if (f.r.dragged) b.extend(p.x, p.y, f.view.zoom);
    }
    // Outside the position test on purpose: the stroke must end even when the release comes
    // without a pointer position.
    if (f.r.drag_stopped) b.finish(f.page);
}

// A click outside the text being edited ends the editing, a click inside moves the caret, and with
// no text in hand it places a new one. Since edit_text may change in the first block, the later
// ones test it again.
void type_tool(Frame& f, TextInputContext& tx) {
    Document& page = f.page;
    if (f.r.clicked && f.r.interact) {
        const geom::Point p = *f.at();
        if (page.edit_text) {
            const std::size_t i = *page.edit_text;
            // Stays false for an index past the end, so a click then ends the editing instead of
            // reading a missing object.
            bool inside = false;
            if (i < page.objects.size()) {
                const geom::Rect b = page.objects[i].bbox();
                // The left and top edges belong to the box, the right and bottom ones do not.
                inside = b.x0 <= p.x && p.x < b.x1 && b.y0 <= p.y && p.y < b.y1;
            }
            if (inside) {
                if (const auto c = text_caret_from_point(page, i, f.view, f.cx.fonts, f.r.interact->x, f.r.interact->y))
                    para_edit::set_cursor(page, *c);
            } else {
                // The click only ends the editing; the next one places a new text.
                remove_if_empty(page, i);
                page.edit_text.reset();
            }
        } else {
            tools::place_text(page, p.x, p.y);
            if (page.edit_text)
                if (const auto c =
                        text_caret_from_point(page, *page.edit_text, f.view, f.cx.fonts, f.r.interact->x, f.r.interact->y))
                    para_edit::set_cursor(page, *c);
        }
    }
    if (page.edit_text && f.r.interact) {
        // The start of a drag sets the caret, and the movement then extends the selection from
        // there; without the first step it would extend from wherever the caret was before.
        if (f.r.drag_started)
            if (const auto c =
                    text_caret_from_point(page, *page.edit_text, f.view, f.cx.fonts, f.r.interact->x, f.r.interact->y))
                para_edit::set_cursor(page, *c);
        if (f.r.dragged)
            if (const auto c =
                    text_caret_from_point(page, *page.edit_text, f.view, f.cx.fonts, f.r.interact->x, f.r.interact->y))
                para_edit::select_to(page, *c);
    }
    // Keys reach the text only if the index is still valid and names a text object, as clicks
    // above may have removed or replaced it.
    if (page.edit_text && *page.edit_text < page.objects.size() &&
        page.objects[*page.edit_text].get_if<document::TextObject>())
        point_text_input(page, f.events, tx);
}

// Draws new paragraph frames and also selects, moves and enters existing ones. It borrows the
// shape tool's state for the rectangle being drawn and the selection tool's drag for the rest;
// band.start being set tells the two apart.
void paragraph_tool(Frame& f) {
    Document& page = f.page;
    tools::ShapeState& band = f.cx.shape;
    auto& drag = f.cx.select_drag;
    std::optional<std::size_t> under;
    if (const auto p = f.at()) {
        under = tools::object_at(page, p->x, p->y, f.tolerance());
        // Any other kind of object counts as empty ground here, so a frame can be drawn over it.
        if (under && !page.objects[*under].get_if<document::ParagraphText>()) under.reset();
    }
    if (f.r.clicked && f.r.interact && !f.knob_at(*f.r.interact)) {
        // The first click on a frame selects it, and a click on the frame that is already primary
        // enters its text.
        if (under && page.primary == under)
            enter_para_edit(page, *under, caret_from_point(page.objects, *under, f.view, f.r.interact->x, f.r.interact->y));
        else if (under)
            page.select_only(*under);
        else
            page.select_none();
    }
    if (f.r.drag_started && f.r.interact) {
        const geom::Point s = *f.r.interact;
        // Handles come first, since they can lie over a frame. Then a frame under the pointer is
        // moved, and empty ground starts a new one.
        if (f.knob_at(s)) {
            drag = interact::begin_select_drag(page, f.view, false, false, s.x, s.y);
        } else if (under) {
            // The selection has to change before the drag begins, so that the drag takes hold of
            // this frame and not of the one selected before.
            if (page.primary != under) page.select_only(*under);
            drag = interact::begin_select_drag(page, f.view, false, false, s.x, s.y);
        } else {
            band.start = band.current = f.at();
        }
    }
    if (f.r.dragged && f.r.interact) {
        if (band.start) band.current = f.at();
        else if (drag) interact::apply_select_drag(page, *drag, f.view, std::nullopt, f.r.interact->x, f.r.interact->y);
    }
    if (f.r.drag_stopped) {
        if (band.start && band.current) {
            const geom::Point a = *band.start, b = *band.current;
            // At zoom 2 the diagonal must reach 4 page points; a shorter one places nothing. The
            // new frame is entered at once with the caret at 0.
            if (dist(a, b) >= kParagraphBand / f.view.zoom)
                enter_para_edit(page, tools::place_paragraph(page, a.x, a.y, b.x, b.y), 0);
            band.start.reset();
            band.current.reset();
        } else {
            band.start.reset();
            tools::record_drag_end(page);
            drag = tools::SelectDrag{};
        }
    }
}

void gradient_tool(Frame& f) {
    auto& g = f.cx.gradient_drag;
    if (f.r.drag_started && f.r.interact)
        g = interact::gradient_begin(f.page, f.view, f.r.interact->x, f.r.interact->y);
    if (f.r.dragged && f.r.interact && g) interact::gradient_apply(f.page, *g, f.view, f.r.interact->x, f.r.interact->y);
    if (f.r.drag_stopped) g.reset();
    // As with anchors, a plain click is a drag begun and dropped, which keeps its effect on the
    // page and no state for later frames.
    if (f.r.clicked && f.r.interact) {
        (void)interact::gradient_begin(f.page, f.view, f.r.interact->x, f.r.interact->y);
        g.reset();
    }
}

void table_tool(Frame& f) {
    Document& page = f.page;
    tools::TableDrag& t = f.cx.table;
    if (f.r.clicked && f.r.interact) {
        const geom::Point p = *f.at();
        // A click enters a cell of an existing table, while dragging makes a new table, even when
        // it starts over an old one.
        if (const auto cell = table_cell_at(page.objects, p.x, p.y)) enter_table_cell(page, cell->table, cell->row, cell->col);
    }
    if (f.r.drag_started) t.start = f.at();
    if (f.r.dragged) t.current = f.at();
    if (!f.r.drag_stopped) return;
    // A drag of 4 page points or less places no table, but its points are still cleared below.
    if (t.start && t.current && dist(*t.start, *t.current) > kTableMin) {
        const std::uint32_t rows = std::max<std::uint32_t>(t.rows, 1), cols = std::max<std::uint32_t>(t.cols, 1);
        page.select_only(tools::place_table(page, rows, cols, t.start->x, t.start->y, t.current->x, t.current->y));
    }
    t.start.reset();
    t.current.reset();
}

void eyedropper_tool(Frame& f) {
    if (f.r.clicked && f.r.interact) {
        const geom::Point p = *f.at();
        tools::eyedrop(f.page, p.x, p.y, f.tolerance());
    }
}

}  // namespace

// The canvas's entry point for a frame. The order of the stages decides who owns an input: each
// return keeps it from everything after it, so moving a stage changes which keys and presses the
// tools get to see.
void handle_canvas(const CanvasResponse& r, const FrameEvents& frame_events, Tool tool, Document& page,
                   tools::PenState& pen, tools::EllipseDrag& ellipse, CanvasContext& cx) {
    // A text field of the interface (a window's filter, a dialog's name) keeps the keys and the
    // typed text: none of them reach the page's text as well.
    static const FrameEvents kNone;
    const FrameEvents& events = r.text_field_active ? kNone : frame_events;
    view::Viewport& view = cx.view;
    // 1.
    view.view_centre = {(r.rect.x0 + r.rect.x1) / 2, (r.rect.y0 + r.rect.y1) / 2};
    // 2. Body-text mode: a click types there.
    if (tool == Tool::BodyText && !page.full_text && r.clicked && r.interact)
        cx.requests.body_click = view.to_page(r.interact->x, r.interact->y);
    // 3. Rulers and guides, then a press on another page of the stack.
    if (!page.full_text) {
        // True means the rulers or guides took the input, so a guide being pulled does not also
        // draw with the tool.
        if (ruler_interaction(r, page, view, cx.ruler_grab, cx.layout, cx.current)) return;
        if (!page.focus && r.primary_press && r.interact) {
            const auto [w, h] = page.page_dims(cx.layout);
            // The size of the current page is taken for every page of the stack.
            const auto target =
                page_under(view.to_page(r.interact->x, r.interact->y), cx.current, cx.page_count, cx.spread, w, h);
            if (target && *target != cx.current) {
                // The page is only asked for, not switched here. Returning keeps this press from
                // reaching the tool, which would apply it to the page being left.
                cx.requests.goto_page = *target;
                return;
            }
        }
    }
    // 4. The wheel, and the zoom keys; typed into text or a field, those keys are characters.
    if (r.contains_pointer) wheel_input(r, page, tool, view, cx.layout, cx.current, cx.page_count, cx.spread);
    if (!editing_text(page) && !r.text_field_active) plain_zoom_keys(events, view);
    // 5–6. Panning with the Hand, or with Space held (which types a space into text).
    const bool editing = editing_text(page);
    // The Hand pans even while text is edited; Space pans only when no text or field could receive
    // it.
    const bool pan = tool == Tool::Hand || (!editing && r.space_held && !r.text_field_active);
    if (pan) {
        // The first frame makes up the way between where the press took hold and the pointer: held
        // at x = 100 with the pointer at 106, the view shifts by 6. Movement is added undivided by
        // the zoom, as the offset is in screen points.
        if (r.drag_started && r.pointer && r.interact) {
            view.offset.x += r.pointer->x - r.interact->x;
            view.offset.y += r.pointer->y - r.interact->y;
        }
        if (r.dragged) {
            view.offset.x += r.pointer_delta.x;
            view.offset.y += r.pointer_delta.y;
        }
        if (r.dragged || r.drag_started) cursor_port().set(Cursor::ClosedHand);
        else if (r.hovered) cursor_port().set(Cursor::OpenHand);
        return;
    }
    if (r.hovered && (editing || tool == Tool::Type || tool == Tool::BodyText || page.full_text))
        cursor_port().set(Cursor::TextBeam);
    // 7. Text being edited takes the keys and the pointer first.
    TextInputContext tx{r, tool, view, cx.fonts, cx.text_clipboard, cx.history, autocorrect_options(cx.autocorrect),
                        cx.memory};
    // A cell being edited takes all remaining input, whatever the tool.
    if (page.edit_cell) {
        table_cell_input(page, events, tx);
        return;
    }
    if (page.edit_para) {
        const ParagraphResult res = paragraph_input(page, events, tx);
        // Copied only when set, so an empty result does not wipe out a request already waiting.
        if (res.body_edit) cx.requests.body_edit = res.body_edit;
        if (res.body_back) cx.requests.body_back = res.body_back;
        // Only input the paragraph leaves over goes on to the tool. Text under edit_text has no
        // branch here, as type_tool handles it itself.
        if (!res.pass_on) return;
    } else if (page.full_text) {
        return;
    }
    // 8. The tool.
    Frame f{r, events, tool, page, cx, view};
    switch (tool) {
        case Tool::Select: selection_tool(f); break;
        case Tool::Direct: direct_tool(f); break;
        case Tool::Pen:
        case Tool::LinePen: pen_tool(f, pen); break;
        case Tool::Ellipse: ellipse_tool(f, ellipse); break;
        case Tool::Shapes: shapes_tool(f); break;
        case Tool::Brush: brush_tool(f); break;
        case Tool::Type: type_tool(f, tx); break;
        case Tool::Paragraph: paragraph_tool(f); break;
        case Tool::Gradient: gradient_tool(f); break;
        case Tool::Table: table_tool(f); break;
        case Tool::Eyedropper: eyedropper_tool(f); break;
        // Nothing is left to do for these: the Hand has returned from the panning step, and the
        // body-text click was noted in step 2.
        case Tool::Hand:
        case Tool::BodyText: break;
    }
}

}  // namespace ui
