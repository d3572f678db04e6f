// The direct-selection tool: anchors and handles of one path dragged, inserted, converted and
// deleted, and the anchor marquee.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "model/document.h"
#include "tools/interact.h"
#include "tools/interact_detail.h"
#include "tools/tools.h"

namespace interact {

using document::Anchor;
using document::Document;
using document::Object;
using document::VectorPath;
using geom::Point;
using tools::DirectDrag;
using detail::kObjectReach;
using detail::primary_object;

namespace {

constexpr double kAnchorReach = 7.0;   // pixels
constexpr double kInsertReach = 6.0;   // pixels
constexpr double kInsertAccuracy = 0.05;

// Calls f(flat index, anchor) over the main contour, then every subpath.
template <class Path, class F>
void for_each_flat(Path& p, F&& f) {
    // The count runs on across contours: with four main anchors and a subpath of three, the
    // subpath's anchors are 4, 5 and 6.
    std::size_t i = 0;
    for (auto& a : p.anchors) f(i++, a);
    for (auto& s : p.subpaths)
        for (auto& a : s) f(i++, a);
}

VectorPath* edited_path(Object& obj) {
    if (auto* p = obj.get_if<VectorPath>()) return p;
    if (auto* t = obj.get_if<document::TextObject>(); t && t->path) return &*t->path;
    return nullptr;
}
// The cast only reuses the lookup above, which writes nothing, and the result is const again.
const VectorPath* edited_path(const Object& obj) { return edited_path(const_cast<Object&>(obj)); }

VectorPath* primary_path(Document& page) {
    Object* o = primary_object(page);
    return o ? edited_path(*o) : nullptr;
}

bool contains(const std::vector<std::size_t>& list, std::size_t i) {
    return std::find(list.begin(), list.end(), i) != list.end();
}

}  // namespace

std::pair<std::size_t, std::uint8_t> hit_anchor(const Object& obj, const view::Viewport& vp, double sx, double sy) {
    // Holds the baseline made up for a text without a path; path may point into it, so it has to
    // live until both scans are done.
    std::optional<VectorPath> owned;
    const VectorPath* path = edited_path(obj);
    if (!path) {
        if (const auto* t = obj.get_if<document::TextObject>()) owned = t->baseline_owned();
        if (!owned) return {0, 3};
        path = &*owned;
    }
    const Point s{sx, sy};
    // The distance is taken after mapping to the screen, so the reach is the same number of pixels
    // at any zoom.
    auto near = [&](Point p) { return (vp.to_screen(p) - s).hypot() <= kAnchorReach; };
    // Handles of all anchors are tried before any point, and within a pass the lowest flat index
    // wins. A handle lying exactly on its own anchor therefore hides the point from the pointer.
    std::optional<std::pair<std::size_t, std::uint8_t>> found;
    for_each_flat(*path, [&](std::size_t i, const Anchor& a) {
        if (found) return;
        if (a.handle_in && near(*a.handle_in)) found = {i, 1};
        else if (a.handle_out && near(*a.handle_out)) found = {i, 2};
    });
    if (!found)
        for_each_flat(*path, [&](std::size_t i, const Anchor& a) {
            if (!found && near(a.point)) found = {i, 0};
        });
    return found.value_or(std::pair<std::size_t, std::uint8_t>{0, 3});
}

DirectDrag begin_direct_drag(Document& page, const view::Viewport& vp, bool shift, double sx, double sy) {
    const Point at = vp.to_page(sx, sy);
    if (Object* obj = primary_object(page)) {
        // The first test runs against the temporary straight baseline, so a text gets a real path
        // only when that baseline is actually grabbed. The hit is then looked up again on the
        // stored path.
        if (auto* t = obj->get_if<document::TextObject>(); t && !t->path && hit_anchor(*obj, vp, sx, sy).second != 3)
            t->materialize_baseline();
        const auto [i, part] = hit_anchor(*obj, vp, sx, sy);
        VectorPath* path = edited_path(*obj);
        if (part == 0 && path) {
            auto& sel = page.selected_anchors;
            const auto it = std::find(sel.begin(), sel.end(), i);
            if (shift) {
                if (it != sel.end()) sel.erase(it);
                else sel.push_back(i);
            } else if (it == sel.end()) {
                sel.assign(1, i);
            }
            // Shift has just taken the pressed anchor out of the selection, so there is nothing to
            // drag; the idle drag makes the following steps leave the path alone.
            if (!contains(sel, i)) return {DirectDrag::Idle{}};
            DirectDrag::Anchors drag{{}, at};
            // Every selected anchor is copied as it is at the press, since the drag steps compute
            // from these copies. Indices the path does not have are skipped.
            for (std::size_t k : sel)
                if (const Anchor* a = path->anchor_mut(k)) drag.anchors.emplace_back(k, *a);
            return {std::move(drag)};
        }
        if ((part == 1 || part == 2) && path)
            if (const Anchor* a = path->anchor_mut(i)) return {DirectDrag::Handle{*a, i, at, part}};
    }
    // With Shift, a press off the anchors neither inserts one nor clears the anchor selection
    // here.
    if (!shift) {
        if (primary_object(page) && add_anchor_at(page, vp, sx, sy)) {
            // A successful insertion leaves exactly the new anchor selected and implies that the
            // primary object has a path, so neither access needs a check.
            const std::size_t i = page.selected_anchors.front();
            return {DirectDrag::Anchors{{{i, *primary_path(page)->anchor_mut(i)}}, at}};
        }
        page.selected_anchors.clear();
    }
    if (const auto hit = tools::object_at(page, at.x, at.y, kObjectReach / vp.zoom); hit && hit != page.primary)
        page.select_only(*hit);
    return {DirectDrag::Marquee{at, at}};
}

void apply_direct_drag(Document& page, DirectDrag& drag, const view::Viewport& vp, double sx, double sy) {
    const Point at = vp.to_page(sx, sy);
    if (auto* m = std::get_if<DirectDrag::Marquee>(&drag.kind)) {
        m->current = at;
        const geom::Rect r = geom::Rect::from_points(m->start, at);
        // The topmost path with an anchor inside wins, so the scan runs from the top and stops at
        // the first: one pass over the anchors at most.
        for (std::size_t o = page.objects.size(); o-- > 0;) {
            const VectorPath* p = edited_path(page.objects[o]);
            if (!p) continue;
            std::vector<std::size_t> inside;
            for_each_flat(*p, [&](std::size_t i, const Anchor& a) {
                if (r.contains(a.point)) inside.push_back(i);
            });
            if (inside.empty()) continue;
            if (page.primary != o) page.select_only(o);
            page.selected_anchors = std::move(inside);
            return;
        }
        page.selected_anchors.clear();
        return;
    }
    VectorPath* path = primary_path(page);
    if (!path) return;
    if (auto* h = std::get_if<DirectDrag::Handle>(&drag.kind)) {
        Anchor* a = path->anchor_mut(h->index);
        if (!a) return;
        // The travel is measured from the press, not from the previous step, and is added to the
        // press copy.
        const Point d = at - h->press;
        *a = h->anchor;
        // A missing handle starts out from the anchor point. Only the grabbed handle moves; the
        // opposite one keeps its press position, so a smooth anchor can turn into a corner.
        if (h->which == 1) a->handle_in = h->anchor.handle_in.value_or(h->anchor.point) + d;
        else a->handle_out = h->anchor.handle_out.value_or(h->anchor.point) + d;
        path->shape.reset();
    } else if (auto* list = std::get_if<DirectDrag::Anchors>(&drag.kind)) {
        const Point d = at - list->press;
        // Handles shift by the same amount as their point, which keeps the curve's direction at
        // the anchor, and a missing handle stays missing.
        for (const auto& [i, copy] : list->anchors) {
            Anchor* a = path->anchor_mut(i);
            if (!a) continue;
            *a = Anchor{copy.point + d, copy.handle_in ? std::optional(*copy.handle_in + d) : std::nullopt,
                        copy.handle_out ? std::optional(*copy.handle_out + d) : std::nullopt};
        }
        path->shape.reset();
    }
}

bool add_anchor_at(Document& page, const view::Viewport& vp, double sx, double sy) {
    VectorPath* path = primary_path(page);
    if (!path || path->anchors.size() < 2) return false;
    const Point at = vp.to_page(sx, sy);
    auto& list = path->anchors;
    const std::size_t n = list.size();
    // A closed contour has one more segment, from the last anchor back to the first: four anchors
    // give four segments when closed and three when open.
    const std::size_t count = path->closed ? n : n - 1;
    auto segment = [&](std::size_t v) {
        const Anchor& a = list[v];
        const Anchor& b = list[(v + 1) % n];
        if (a.handle_out || b.handle_in)
            return geom::PathSeg{geom::ElKind::CurveTo,
                                 {a.point, a.handle_out.value_or(a.point), b.handle_in.value_or(b.point), b.point}};
        return geom::PathSeg{geom::ElKind::LineTo, {a.point, b.point, {}, {}}};
    };
    std::size_t best_v = 0;
    geom::PathSeg::Nearest best{0, std::numeric_limits<double>::infinity()};
    for (std::size_t v = 0; v < count; ++v) {
        const auto near = segment(v).nearest(at, kInsertAccuracy);
        if (near.dist_sq < best.dist_sq) {
            best = near;
            best_v = v;
        }
    }
    const double reach = kInsertReach / vp.zoom;
    // The reach is converted to page points and compared squared: at zoom 2, 6 pixels are 3
    // points, so the limit is 9. The negated test also turns away a distance that is not a number.
    if (!(best.dist_sq <= reach * reach)) return false;
    const geom::PathSeg seg = segment(best_v);
    Anchor fresh;
    if (seg.kind == geom::ElKind::CurveTo) {
        // The split gives both neighbours a shortened handle and the new anchor the two inner
        // ones. The neighbours must be written before the insertion below, which shifts the
        // indices after best_v.
        const auto [first, second] = seg.split(best.t);
        list[best_v].handle_out = first.p[1];
        list[(best_v + 1) % n].handle_in = second.p[2];
        fresh = Anchor{first.p[3], first.p[2], second.p[1]};
    } else {
        fresh = Anchor{seg.eval(best.t), std::nullopt, std::nullopt};
    }
    // For the closing segment of four anchors best_v is 3, so the new anchor is appended as index
    // 4. Flat indices of later anchors grow by one, which is why the old anchor selection is
    // replaced, not kept.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(best_v + 1), fresh);
    path->shape.reset();
    page.selected_anchors.assign(1, best_v + 1);
    return true;
}

void toggle_anchor(Document& page, std::size_t index) {
    VectorPath* path = primary_path(page);
    if (!path) return;
    // The contour holding the anchor, and the anchor's place in it.
    std::vector<Anchor>* contour = &path->anchors;
    bool closed = path->closed;
    std::size_t k = index;
    if (k >= contour->size()) {
        // Lengths are subtracted until the index falls inside a contour. With four main anchors
        // and subpaths of three and five, index 8 becomes 4, then 1: the second anchor of the
        // second subpath. Subpaths count as closed.
        k -= contour->size();
        contour = nullptr;
        for (auto& s : path->subpaths) {
            if (k < s.size()) {
                contour = &s;
                closed = true;
                break;
            }
            k -= s.size();
        }
        if (!contour) return;
    }
    auto& c = *contour;
    const std::size_t n = c.size();
    path->shape.reset();
    Anchor& a = c[k];
    // One handle is enough to count as smooth, and both are then removed.
    if (a.handle_in || a.handle_out) {
        a.handle_in.reset();
        a.handle_out.reset();
        return;
    }
    if (n < 2) return;
    std::optional<Point> prev, next;
    if (k > 0) prev = c[k - 1].point;
    else if (closed) prev = c[n - 1].point;
    if (k + 1 < n) next = c[k + 1].point;
    else if (closed) next = c[0].point;
    // With both neighbours the tangent runs parallel to the line joining them; at an open end it
    // points along the only segment. Having at least two anchors guarantees one neighbour, so prev
    // is set in the last case.
    const Point dir = prev && next ? *next - *prev : next ? *next - a.point : a.point - *prev;
    const double len = dir.hypot();
    // Neighbours at the same place give no direction, as in a closed contour of two anchors, where
    // both are the same anchor; it then stays a corner.
    if (!(len >= 1e-6)) return;
    const Point u = dir / len;
    // For neighbours (0, 0) and (60, 0) around (30, 40), both distances are 50, so the handles lie
    // about 16.7 to either side, at (13.3, 40) and (46.7, 40).
    if (prev) a.handle_in = a.point - u * ((a.point - *prev).hypot() / 3);
    if (next) a.handle_out = a.point + u * ((*next - a.point).hypot() / 3);
}

void convert_anchor_at(Document& page, const view::Viewport& vp, double sx, double sy) {
    const Object* obj = primary_object(page);
    if (!obj) return;
    const auto [i, part] = hit_anchor(*obj, vp, sx, sy);
    // The part has to be checked, because a miss also reports index 0.
    if (part == 0) toggle_anchor(page, i);
}

void delete_selected_anchors(Document& page) {
    Object* obj = primary_object(page);
    if (!obj) return;
    // The selection is emptied at once, as its indices would name other anchors after the removal.
    std::vector<std::size_t> doomed = std::exchange(page.selected_anchors, {});
    VectorPath* path = edited_path(*obj);
    if (!path) return;
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    // One pass per contour: the flat indices are ascending, so each contour takes its share.
    std::size_t base = 0;
    // The doomed indices refer to the numbering before removal, so base advances by the old
    // length. With four main anchors and 1 and 5 doomed, the main contour loses its anchor 1 and
    // the first subpath its own anchor 1.
    auto prune = [&](std::vector<Anchor>& contour) {
        std::size_t k = 0;
        const std::size_t n = contour.size();
        auto first = std::lower_bound(doomed.begin(), doomed.end(), base);
        for (std::size_t j = 0; j < n; ++j) {
            if (first != doomed.end() && *first == base + j) {
                ++first;
                continue;
            }
            if (k != j) contour[k] = std::move(contour[j]);
            ++k;
        }
        contour.resize(k);
        base += n;
    };
    prune(path->anchors);
    for (auto& s : path->subpaths) prune(s);
    // Short subpaths go only after all contours are pruned; dropping one earlier would shift the
    // flat indices of those behind it.
    std::erase_if(path->subpaths, [](const std::vector<Anchor>& s) { return s.size() < 2; });
    path->shape.reset();
    // Only the main contour decides, even if subpaths remain, and for a text on a path the whole
    // text goes. The selection is cleared because the primary index no longer names this object.
    if (path->anchors.size() < 2) {
        page.objects.erase(page.objects.begin() + static_cast<std::ptrdiff_t>(*page.primary));
        page.select_none();
    }
}

}  // namespace interact
