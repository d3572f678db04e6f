// The gradient tool: a new gradient line dragged across the selected object, and the end, centre,
// radius and stop handles of its gradient dragged.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "model/document.h"
#include "tools/interact.h"
#include "tools/interact_detail.h"
#include "tools/tools.h"

namespace interact {

using document::Document;
using document::FillStyle;
using document::Object;
using geom::Point;
using tools::GradientDrag;
using detail::kObjectReach;
using detail::primary_object;

namespace {

// Compared with distances on screen, so a handle is as easy to grab at one zoom as at another.
constexpr double kHandleReach = 9.0;   // pixels
// Compared with the squared length of a line but with the plain radius of a circle. Below it there
// is nothing to divide by, and a dragged stop goes to the middle, 0.5.
constexpr double kTiny = 1e-9;

// A null result means the object takes no gradient from this tool, while a pointer to an empty
// optional means it could take one but has no fill yet. The constness of Obj passes to the result,
// so gradient_hit can read and gradient_apply can write through the same lookup.
template <class Obj>
auto* fill_slot(Obj& obj) {
    using Slot = std::conditional_t<std::is_const_v<Obj>, const std::optional<FillStyle>, std::optional<FillStyle>>;
    if (auto* p = obj.template get_if<document::VectorPath>()) return static_cast<Slot*>(&p->fill);
    // A text frame whose kind is a page falls through to null, so neither its handles nor a new
    // line reach it.
    if (auto* f = obj.template get_if<document::ParagraphText>(); f && !f->frame.kind.is_page())
        return static_cast<Slot*>(&f->frame.background);
    return static_cast<Slot*>(nullptr);
}

// The handles of a gradient in page points, in the order they are hit: the two ends or the centre
// and radius, then the interior stops.
struct Handles {
    // The code of ends[0]; ends[1] has the next one. Code 4 is a stop and 5 is no handle.
    std::uint8_t first = 0;  // 0 linear, 2 radial
    Point ends[2];
    // In the order of the gradient's mid list, so that an index here can serve as
    // GradientDrag::stop.
    std::vector<Point> stops;
};

// A gradient that stores no geometry shows the handles of the default one for the box, so it can
// be dragged at once. Other kinds of fill give nullopt.
std::optional<Handles> handles_of(const FillStyle& fill, const geom::Rect& box) {
    Handles h;
    if (const auto* l = std::get_if<FillStyle::Linear>(&fill.kind)) {
        const document::LinearGeom g = l->geom.value_or(document::default_linear(box));
        h.ends[0] = g.start;
        h.ends[1] = g.end;
        for (const document::GradStop& s : l->mid) h.stops.push_back(Point::lerp(g.start, g.end, s.off));
        return h;
    }
    if (const auto* r = std::get_if<FillStyle::Radial>(&fill.kind)) {
        const document::RadialGeom g = r->geom.value_or(document::default_radial(box));
        h.first = 2;
        h.ends[0] = g.center;
        // The radius handle lies to the right of the centre whatever direction it was dragged in,
        // as only the length is stored: centre (100, 50) and radius 40 put it at (140, 50).
        h.ends[1] = g.center + Point{g.radius, 0};
        for (const document::GradStop& s : r->mid) h.stops.push_back(g.center + Point{s.off * g.radius, 0});
        return h;
    }
    return std::nullopt;
}

// The box matters only while the gradient has no geometry: the first drag of an end starts from
// the default and stores the result. A handle code of the other gradient kind changes nothing.
void drag_handle(FillStyle& fill, const GradientDrag& drag, const geom::Rect& box, Point at) {
    if (auto* l = std::get_if<FillStyle::Linear>(&fill.kind)) {
        document::LinearGeom g = l->geom.value_or(document::default_linear(box));
        if (drag.handle == 4) {
            const Point d = g.end - g.start;
            const double len_sq = d.dot(d);
            // The pointer is projected on the line, so its distance to the side doesn't count:
            // from (0, 0) to (200, 0), a pointer at (50, 30) gives 50 * 200 / 40000 = 0.25.
            l->mid.set_offset(drag.stop, len_sq < kTiny ? 0.5 : (at - g.start).dot(d) / len_sq);
            return;
        }
        if (drag.handle == 0) g.start = at;
        else if (drag.handle == 1) g.end = at;
        else return;
        l->geom = g;
    } else if (auto* r = std::get_if<FillStyle::Radial>(&fill.kind)) {
        document::RadialGeom g = r->geom.value_or(document::default_radial(box));
        if (drag.handle == 4) {
            r->mid.set_offset(drag.stop, std::abs(g.radius) < kTiny ? 0.5 : (at - g.center).hypot() / g.radius);
            return;
        }
        if (drag.handle == 2) g.center = at;
        else if (drag.handle == 3) g.radius = std::max((at - g.center).hypot(), 1.0);
        else return;
        r->geom = g;
    }
}

void new_line(std::optional<FillStyle>& fill, Point s, Point at) {
    const document::LinearGeom line{s, at};
    if (!fill) {
        fill = FillStyle(FillStyle::Linear{color::Hsva::from_srgb(255, 255, 255), color::Hsva::from_srgb(0, 0, 0), {}, line});
    } else if (const auto* solid = std::get_if<FillStyle::Solid>(&fill->kind)) {
        // The solid colour becomes the start colour. This happens on the first step of a drag
        // only; after it the fill is linear, and further steps take the next branch, which moves
        // the line and keeps colours and stops.
        fill = FillStyle(FillStyle::Linear{solid->color, color::Hsva::from_srgb(20, 20, 30), {}, line});
    } else if (auto* l = std::get_if<FillStyle::Linear>(&fill->kind)) {
        l->geom = line;
    } else if (auto* r = std::get_if<FillStyle::Radial>(&fill->kind)) {
        r->geom = document::RadialGeom{s, std::max((at - s).hypot(), 1.0)};
    }
}

}  // namespace

// Returns the handle code and the stop index, with {5, 0} for no hit. The ends are tried before
// the stops, so where they overlap the end is grabbed.
std::pair<std::uint8_t, std::uint8_t> gradient_hit(const Document& page, const view::Viewport& vp, double sx,
                                                   double sy) {
    const Object* obj = primary_object(page);
    const std::optional<FillStyle>* slot = obj ? fill_slot(*obj) : nullptr;
    if (!slot || !*slot) return {5, 0};
    const auto h = handles_of(**slot, obj->bbox());
    if (!h) return {5, 0};
    auto near = [&](Point p) { return (vp.to_screen(p) - Point{sx, sy}).hypot() <= kHandleReach; };
    for (std::uint8_t k = 0; k < 2; ++k)
        if (near(h->ends[k])) return {static_cast<std::uint8_t>(h->first + k), 0};
    for (std::size_t i = 0; i < h->stops.size(); ++i)
        if (near(h->stops[i])) return {4, static_cast<std::uint8_t>(i)};
    return {5, 0};
}

GradientDrag gradient_begin(Document& page, const view::Viewport& vp, double sx, double sy) {
    const auto [handle, stop] = gradient_hit(page, vp, sx, sy);
    if (handle != 5) return {1, handle, stop, {}};
    const Point at = vp.to_page(sx, sy);
    // Read before select_at, which may change the primary object. A press that changes it only
    // selects; a new line needs a press that leaves the primary object as it was.
    const std::optional<std::size_t> before = page.primary;
    tools::select_at(page, false, at.x, at.y, kObjectReach / vp.zoom);
    Object* obj = primary_object(page);
    if (obj && before == page.primary && fill_slot(*obj)) return {2, 5, 0, at};
    return {};
}

// Looks the object up again on each step. A new line may start from an empty slot, but a handle
// drag needs a gradient that is still there.
void gradient_apply(Document& page, const GradientDrag& drag, const view::Viewport& vp, double sx, double sy) {
    Object* obj = primary_object(page);
    std::optional<FillStyle>* slot = obj ? fill_slot(*obj) : nullptr;
    if (!slot || drag.kind == 0) return;
    const Point at = vp.to_page(sx, sy);
    if (drag.kind == 2) {
        new_line(*slot, drag.press, at);
    } else if (drag.kind == 1 && *slot && (*slot)->is_gradient()) {
        drag_handle(**slot, drag, obj->bbox(), at);
    }
}

}  // namespace interact
