// Selection marks and tool previews: what the user is doing rather than what the page holds. The
// box of the edited text and its thread, selection boxes and handles, the marquee and rotation of
// a selection drag, anchors under direct selection, gradient handles, and the paths the pen,
// brush, ellipse and shape tools are drawing.
#include <algorithm>
#include <cmath>

#include "model/document.h"
#include "render/scene_build.h"
#include "render/scene_build_detail.h"
#include "tools/tool_states.h"

namespace scene_build {

using geom::Affine;
using geom::BezPath;
using geom::Point;
using geom::Rect;
using tools::Tool;
using namespace detail;

namespace {

// Draws the marks that lie over the page while the user works. draw_tool_marks shows the box of
// the text being edited, or else the marks of the current tool; draw_tool_previews shows paths and
// boxes that are still being drawn. Handles are mapped through the view first and then painted
// without a transform, so they keep their size at any zoom, while object outlines and dashed boxes
// are given the view itself. Selection indices are tested against the object list before use.
constexpr vg::Color kLinkedFrame = vg::Color::rgb8(40, 120, 230, 120);

// Takes any two opposite corners, so a drag up or to the left still gives a proper rectangle.
Rect normalized(Point a, Point b) { return Rect::from_points(a, b); }

void dashed_box(vg::Scene& scene, const Rect& box, const Affine& view, double dash, double gap,
                const vg::Color& color = kSelectionBlue) {
    scene.stroke_rect(round_stroke(1.0, {dash, gap}), view, color, std::nullopt, box);
}

// A handle in device pixels at a mapped point: filled, outlined 1 pixel in selection blue.
void handle(vg::Scene& scene, const BezPath& shape, const vg::Color& fill) {
    // The shape must already be mapped through the view. The identity keeps its size and its
    // outline independent of the zoom.
    const Affine id = Affine::identity();
    scene.fill(vg::FillRule::NonZero, id, fill, std::nullopt, shape);
    scene.stroke(round_stroke(1.0), id, kSelectionBlue, std::nullopt, shape);
}

// ---- While text is edited ----

void draw_edit_box(vg::Scene& scene, const document::Document& page, std::size_t index, const Affine& view) {
    // The index isn't tested here; draw_tool_marks checks it before the call.
    const document::Object& obj = page.objects[index];
    if (const auto* f = obj.get_if<document::ParagraphText>()) {
        if (f->frame.kind.is_page()) return;
        if (f->flow) {
            for (const document::Object& other : page.objects) {
                const auto* g = other.get_if<document::ParagraphText>();
                // Frames belong together when their flow values are equal. The edited frame
                // matches itself too, so it gets this outline as well as the dashed box at the
                // end.
                if (!g || g->flow != f->flow) continue;
                const Rect box = other.bbox();
                const Rect n = normalized({box.x0, box.y0}, {box.x1, box.y1});
                // The corner radius is 2, or half the shorter side for thin frames: a box 3 high
                // gets 1.5.
                const double r = std::min(std::min(n.width(), n.height()) / 2, 2.0);
                scene.stroke(round_stroke(1.0, {4, 3}), view, kLinkedFrame, std::nullopt,
                             geom::rounded_rect(n, r, 0.1));
            }
        }
    }
    dashed_box(scene, obj.bbox(), view, 4, 3);
}

// ---- Selection tool ----

void draw_rotation(vg::Scene& scene, const tools::SelectDrag::Rotate& rot, const PageView& view) {
    // The box is taken from the drag's snapshot and turned by the drag's angle below, not from the
    // bounds of the objects on the page.
    const auto box = tools::snapshot_box(rot.snapshot);
    if (!box) return;
    // Read from right to left: move the centre to the origin, turn, move back. With centre (50,
    // 50) and a quarter turn, the point (100, 50) goes to (50, 100).
    const Affine turn = Affine::translate(rot.centre.x, rot.centre.y) * Affine::rotate(rot.delta) *
                        Affine::translate(-rot.centre.x, -rot.centre.y);
    const Affine t = view.transform * turn;
    const double cx = (box->x0 + box->x1) / 2, cy = (box->y0 + box->y1) / 2;
    // The points run round the box from its top left, so even entries are corners and odd ones are
    // edge middles. The outline below and the knob line from p[1], the top middle, rely on this
    // order.
    const Point around[8] = {{box->x0, box->y0}, {cx, box->y0}, {box->x1, box->y0}, {box->x1, cy},
                             {box->x1, box->y1}, {cx, box->y1}, {box->x0, box->y1}, {box->x0, cy}};
    Point p[8];
    for (int i = 0; i < 8; ++i) p[i] = t.apply(around[i]);
    const Affine id = Affine::identity();
    scene.stroke(round_stroke(1.0, {4, 3}), id, kSelectionBlue, std::nullopt, polygon({p[0], p[2], p[4], p[6]}));
    for (const Point& q : p) handle(scene, square(q, 7), kWhite);
    // Dividing by the zoom keeps the knob 24 pixels from the edge: at zoom 2 it is 12 units away
    // in the page. It is mapped with the turn, so it swings round with the box.
    const Point knob = t.apply({cx, box->y0 - 24.0 / view.zoom});
    scene.stroke_line(round_stroke(1.0), id, kSelectionBlue, std::nullopt, p[1], knob);
    handle(scene, geom::circle(knob, 4.5), kWhite);
}

// The selection's boxes and handles when no drag shows a preview of its own.
void draw_selection(vg::Scene& scene, const document::Document& page, const PageView& view) {
    const auto bbox = page.selection_bbox();
    if (!bbox) return;
    const Affine& t = view.transform;
    std::vector<const document::Object*> selected;
    // Indices beyond the object list are dropped here, so the counts below refer to objects that
    // exist.
    for (std::size_t i : page.selection)
        if (i < page.objects.size()) selected.push_back(&page.objects[i]);
    for (const document::Object* obj : selected)
        if (!document::is_body_frame(*obj)) dashed_box(scene, obj->bbox(), t, 4, 3);
    // A single object gets transform handles, unless it is the body frame, and also shape knobs if
    // the page's representative path has a shape. Several objects get one common box with handles
    // round all of them.
    if (selected.size() == 1) {
        if (!document::is_body_frame(*selected.front())) {
            const auto* g = selected.front()->get_if<document::Group>();
            draw_transform(scene, *bbox, t, g && g->wrap, view.zoom);
            if (const document::VectorPath* p = page.representative_path(); p && p->shape)
                draw_shape_knobs(scene, *p->shape, t);
        }
    } else if (selected.size() > 1) {
        draw_box(scene, *bbox, t);
        draw_transform(scene, *bbox, t, false, view.zoom);
    }
    // Children of a wrap group get their own dashed box and one handle at the lower right corner,
    // except for paragraphs, which are passed over.
    if (const document::Group* wrap = page.primary_wrap_group()) {
        for (const document::Object& child : wrap->children) {
            if (child.get_if<document::ParagraphText>()) continue;
            const Rect box = child.bbox();
            dashed_box(scene, box, t, 3, 2);
            handle(scene, square(t.apply({box.x1, box.y1}), 7), kWhite);
        }
    }
}

// A marquee, rotation or skew drag replaces the usual boxes and handles with its own marks. With
// another kind of drag, or none, draw_selection runs.
void draw_select_marks(vg::Scene& scene, const tools::SelectDrag* drag, const document::Document& page,
                       const PageView& view) {
    const Affine& t = view.transform;
    // Paths under selected text are outlined first, whatever the drag, because each branch below
    // may return.
    for (std::size_t i : page.selection) {
        if (i >= page.objects.size()) continue;
        const auto* text = page.objects[i].get_if<document::TextObject>();
        if (text && text->path) scene.stroke(round_stroke(1.0), t, kSelectionBlue, std::nullopt, text->path->to_bez());
    }
    if (drag) {
        if (const auto* m = std::get_if<tools::SelectDrag::Marquee>(&drag->kind)) {
            dashed_box(scene, normalized(m->start, m->current), t, 3, 2);
            return;
        }
        if (const auto* r = std::get_if<tools::SelectDrag::Rotate>(&drag->kind)) {
            draw_rotation(scene, *r, view);
            return;
        }
        if (const auto* k = std::get_if<tools::SelectDrag::Skew>(&drag->kind)) {
            // The frames' edges as the drag reshapes them; no handles meanwhile.
            if (const auto box = tools::snapshot_box(k->snapshot)) {
                // The drag's transform is applied to the snapshot box corner by corner, so a
                // skewed box shows as a slanted four-sided outline.
                const Affine& a = k->current;
                scene.stroke(round_stroke(1.0, {4, 3}), t, kSelectionBlue, std::nullopt,
                             polygon({a.apply({box->x0, box->y0}), a.apply({box->x1, box->y0}),
                                      a.apply({box->x1, box->y1}), a.apply({box->x0, box->y1})}));
            }
            return;
        }
    }
    draw_selection(scene, page, view);
}

// ---- Direct selection ----

void draw_direct_marks(vg::Scene& scene, const document::Document& page, const Affine& view) {
    // The primary object may be unset or its index out of range; both mean there is nothing to
    // mark.
    if (!page.primary || *page.primary >= page.objects.size()) return;
    const document::Object& obj = page.objects[*page.primary];
    // Holds a path of its own, not a pointer, so that a path object and the baseline taken from a
    // text object can be handled alike. An object with neither has no marks.
    std::optional<document::VectorPath> edited;
    if (const auto* p = obj.get_if<document::VectorPath>()) edited = *p;
    else if (const auto* text = obj.get_if<document::TextObject>()) edited = text->baseline_owned();
    if (!edited) return;
    // The outline comes first so that the anchors lie on top of it.
    scene.stroke(round_stroke(1.0), view, kSelectionBlue, std::nullopt, edited->to_bez());
    draw_anchors_sel(scene, *edited, page.selected_anchors, view);
}

// ---- Gradient tool ----

template <class Stops>
void draw_stop_knobs(vg::Scene& scene, const Stops& stops, auto&& place) {
    // The caller's place function turns a stop's offset into a point already mapped by the view,
    // which lets linear and radial gradients share this loop.
    for (const document::GradStop& s : stops) handle(scene, geom::circle(place(s.off), 3.5), col(s.color));
}

void draw_gradient_marks(vg::Scene& scene, const document::Document& page, const Affine& view) {
    if (!page.primary || *page.primary >= page.objects.size()) return;
    const document::Object& obj = page.objects[*page.primary];
    const Rect box = obj.bbox();
    // The box is drawn before the fill is looked up, so an object without a gradient still shows
    // which object the tool works on.
    dashed_box(scene, box, view, 4, 3);
    // Points into the page's own data and stays null for objects without a usable fill. Paths and
    // paragraph frames are considered, but not the body frame.
    const document::FillStyle* fill = nullptr;
    if (const auto* p = obj.get_if<document::VectorPath>(); p && p->fill) fill = &*p->fill;
    else if (const auto* f = obj.get_if<document::ParagraphText>();
             f && !f->frame.kind.is_page() && f->frame.background)
        fill = &*f->frame.background;
    if (!fill) return;
    const vg::Stroke line = round_stroke(1.0);
    if (const auto* l = std::get_if<document::FillStyle::Linear>(&fill->kind)) {
        // A gradient without its own geometry gets the default for the object's box, so there are
        // handles to show.
        const document::LinearGeom g = l->geom.value_or(document::default_linear(box));
        const Point a = g.start, b = g.end;
        scene.stroke_line(line, view, kSelectionBlue, std::nullopt, a, b);
        handle(scene, geom::circle(view.apply(a), 4), kWhite);
        handle(scene, geom::circle(view.apply(b), 4), kWhite);
        // Only the stops in mid get coloured knobs here; the two ends have the white handles. With
        // ends (0, 0) and (200, 0), offset 0.25 is placed at (50, 0).
        draw_stop_knobs(scene, l->mid, [&](double off) { return view.apply(a + (b - a) * off); });
    } else if (const auto* r = std::get_if<document::FillStyle::Radial>(&fill->kind)) {
        const document::RadialGeom g = r->geom.value_or(document::default_radial(box));
        const Point c = g.center;
        const double radius = g.radius;
        scene.stroke(line, view, kSelectionBlue, std::nullopt, geom::circle(c, radius));
        handle(scene, geom::circle(view.apply(c), 4), kWhite);
        // The second handle sits on the circle directly to the right of the centre and shows the
        // radius. The knobs lie on the same line: with centre x 100, radius 40 and offset 0.5, at
        // x 120.
        handle(scene, geom::circle(view.apply({c.x + radius, c.y}), 4), kWhite);
        draw_stop_knobs(scene, r->mid, [&](double off) { return view.apply({c.x + off * radius, c.y}); });
    }
}

}  // namespace

namespace detail {

void draw_tool_marks(vg::Scene& scene, const ToolStates& tools, const document::Document& page,
                     const PageView& view) {
    // An edited paragraph takes precedence over edited text. If the index is out of range, control
    // falls through to the marks of the current tool.
    const std::optional<std::size_t> edited = page.edit_para ? page.edit_para : page.edit_text;
    if (edited) {
        if (*edited < page.objects.size()) {
            draw_edit_box(scene, page, *edited, view.transform);
            return;
        }
    }
    switch (tools.tool) {
        // The paragraph tool shows the same selection marks as the selection tool.
        case Tool::Select:
        case Tool::Paragraph:
            draw_select_marks(scene, tools.select, page, view);
            break;
        case Tool::Direct:
            draw_direct_marks(scene, page, view.transform);
            break;
        case Tool::Gradient:
            draw_gradient_marks(scene, page, view.transform);
            break;
        default:
            break;
    }
}

// Pen, direct, brush and ellipse previews depend on whether their state exists, not on which tool
// is current. Only the shape drag looks at the tool.
void draw_tool_previews(vg::Scene& scene, const ToolStates& tools, const document::Document& page,
                        const PageView& view) {
    const Affine& t = view.transform;
    if (tools.pen && tools.pen->path) {
        const document::VectorPath& path = *tools.pen->path;
        draw_path(scene, path, t, page.brushes);
        // A line from the last anchor to the pointer shows where the next segment would go. The
        // test for anchors must come first, because back() on an empty list is undefined.
        if (!path.anchors.empty() && tools.pen->hover)
            scene.stroke_line(round_stroke(1.0), t, kSelectionBlue, std::nullopt,
                         path.anchors.back().point, *tools.pen->hover);
        // The empty list means that no anchor of the unfinished path is marked as selected.
        draw_anchors_sel(scene, path, {}, t);
    }
    if (tools.direct)
        if (const auto* m = std::get_if<tools::DirectDrag::Marquee>(&tools.direct->kind))
            dashed_box(scene, normalized(m->start, m->current), t, 3, 2);
    if (tools.brush && tools.brush->path) draw_path(scene, *tools.brush->path, t, page.brushes);
    // Both points must be set and more than 1 unit apart: a drag of (0.3, 0.4) has length 0.5 and
    // shows nothing, while (3, 4) has length 5 and is drawn.
    if (tools.ellipse && tools.ellipse->start && tools.ellipse->current &&
        (*tools.ellipse->current - *tools.ellipse->start).hypot() > 1.0) {
        document::VectorPath e = document::VectorPath::ellipse(*tools.ellipse->start, *tools.ellipse->current,
                                                               page.current_fill, page.current_stroke,
                                                               page.current_stroke_width);
        // The brush isn't among the arguments of ellipse(), so it is set afterwards; without this
        // the preview would not use the page's current brush.
        e.brush = page.current_brush;
        draw_path(scene, e, t, page.brushes);
    }
    if (!tools.shape) return;
    // With the paragraph tool the shape drag marks out a frame, so a dashed box is shown instead
    // of a painted shape, and only once both corners are known.
    if (tools.tool == Tool::Paragraph) {
        if (tools.shape->start && tools.shape->current)
            dashed_box(scene, normalized(*tools.shape->start, *tools.shape->current), t, 3, 2);
    } else if (auto shape = tools.shape->build(page.current_fill, page.current_stroke, page.current_stroke_width)) {
        // Reached only if build() returned a shape. As with the ellipse, the brush has to be added
        // before drawing.
        shape->brush = page.current_brush;
        draw_path(scene, *shape, t, page.brushes);
    }
}

}  // namespace detail

}  // namespace scene_build
