// Which object lies under a point, and the selection clicks and marquee built on it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/document.h"
#include "tools/tools.h"

namespace tools {

using document::Object;
using document::VectorPath;

namespace {

constexpr double kOutlineAccuracy = 0.001;

// The box of every anchor point and handle: the outline lies inside it, so a point farther than
// the reach from it cannot hit, and the outline need not be built (a click on a busy page
// rejects most paths here).
bool near_control_box(const VectorPath& p, geom::Point q, double reach) {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    auto add = [&](geom::Point c) {
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x);
        y1 = std::max(y1, c.y);
    };
    auto contour = [&](const std::vector<document::Anchor>& list) {
        for (const document::Anchor& a : list) {
            add(a.point);
            if (a.handle_in) add(*a.handle_in);
            if (a.handle_out) add(*a.handle_out);
        }
    };
    contour(p.anchors);
    for (const auto& s : p.subpaths) contour(s);
    // A NaN coordinate leaves the box open on that side rather than rejecting.
    return !(q.x < x0 - reach || q.x > x1 + reach || q.y < y0 - reach || q.y > y1 + reach);
}

bool hit_path(const VectorPath& p, geom::Point q, double tolerance) {
    if (p.anchors.empty()) return false;
    const bool stroked = p.stroke_on || p.brush.has_value();
    if (!p.fill && !stroked) return false;
    // fmax: a stroke width that is not a number counts as the 1-point floor.
    const double stroke_reach = tolerance + std::fmax(p.stroke_width, 1.0) * 0.5;
    const double reach = stroked ? stroke_reach : tolerance;
    if (!near_control_box(p, q, std::max(reach, 0.0))) return false;
    const geom::BezPath outline = p.to_bez();
    if (p.fill && p.closed && geom::winding(outline, q) != 0) return true;
    return dist_to_outline(outline, q) <= reach;
}

bool hit_group(const document::Group& g, geom::Point q, double tolerance) {
    if (g.clip) {
        if (!g.clip->closed || g.clip->anchors.empty()) return false;
        if (geom::winding(g.clip->to_bez(), q) == 0) return false;
    }
    return std::any_of(g.children.begin(), g.children.end(),
                       [&](const Object& c) { return hit_object(c, q.x, q.y, tolerance); });
}

bool box_contains(const geom::Rect& b, double x, double y) {
    return b.x0 <= x && x < b.x1 && b.y0 <= y && y < b.y1;
}

}  // namespace

double dist_to_outline(const geom::BezPath& path, geom::Point p) {
    double best = std::numeric_limits<double>::infinity();
    for (const geom::PathSeg& s : geom::segments(path)) best = std::min(best, s.nearest(p, kOutlineAccuracy).dist_sq);
    return std::sqrt(best);
}

bool hit_object(const Object& obj, double x, double y, double tolerance) {
    const geom::Point q{x, y};
    if (const auto* p = obj.get_if<VectorPath>()) return hit_path(*p, q, tolerance);
    if (const auto* g = obj.get_if<document::Group>()) return hit_group(*g, q, tolerance);
    const geom::Rect b = obj.bbox();
    return b.x0 - tolerance <= x && x < b.x1 + tolerance && b.y0 - tolerance <= y && y < b.y1 + tolerance;
}

std::optional<std::size_t> object_at(const document::Document& page, double x, double y, double tolerance) {
    const auto& objs = page.objects;
    for (std::size_t i = objs.size(); i-- > 0;)
        if (!document::is_body_frame(objs[i]) && hit_object(objs[i], x, y, tolerance)) return i;
    for (std::size_t i = objs.size(); i-- > 0;)
        if (!document::is_body_frame(objs[i]) && box_contains(objs[i].bbox(), x, y)) return i;
    return std::nullopt;
}

void select_at(document::Document& page, bool toggle, double x, double y, double tolerance) {
    const std::optional<std::size_t> hit = object_at(page, x, y, tolerance);
    if (hit) {
        if (toggle) page.select_toggle(*hit);
        else page.select_only(*hit);
        return;
    }
    if (!toggle) page.select_none();
}

void marquee_select(document::Document& page, bool add, double ax, double ay, double bx, double by) {
    const geom::Rect r = geom::Rect::from_points({ax, ay}, {bx, by});
    if (!add) page.selection.clear();
    // Membership by flags, not by searching the list: a marquee over thousands of objects
    // would otherwise cost hits × selection.
    std::vector<char> selected(page.objects.size(), 0);
    for (std::size_t i : page.selection)
        if (i < selected.size()) selected[i] = 1;
    for (std::size_t i = 0; i < page.objects.size(); ++i) {
        const Object& obj = page.objects[i];
        if (selected[i] || document::is_body_frame(obj)) continue;
        const geom::Rect b = obj.bbox();
        if (b.x0 >= r.x0 && b.y0 >= r.y0 && b.x1 <= r.x1 && b.y1 <= r.y1) {
            page.selection.push_back(i);
            selected[i] = 1;
        }
    }
    page.primary = page.selection.empty() ? std::nullopt : std::optional<std::size_t>(page.selection.back());
    page.selected_anchors.clear();
}

}  // namespace tools
