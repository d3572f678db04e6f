// The selection tool's press and drag steps: move with snapping, scale, skew, rotate, the star
// knob and the marquee.
#include <algorithm>
#include <array>
#include <cmath>

#include "model/document.h"
#include "tools/interact.h"
#include "tools/interact_detail.h"

namespace interact {

using document::Document;
using document::Object;
using geom::Affine;
using geom::Point;
using geom::Rect;
using tools::SelectDrag;
using detail::factor;
using detail::kFlat;

namespace {

constexpr double kKnobReach = 12.0;    // pixels
constexpr double kRotateLift = 24.0;   // pixels above the top-middle handle
constexpr double kMovePad = 7.0;       // pixels: thin boxes are grabbed this wide
constexpr double kSnapReach = 6.0;     // pixels

// The handles run clockwise from the top left, 0 to 7, and 8 is the rotate knob. Other code relies
// on this order: opposite handles are four apart, and the odd ones are the middles of the edges.
std::array<Point, 9> knob_points(const Rect& b, double zoom) {
    const double mx = (b.x0 + b.x1) / 2, my = (b.y0 + b.y1) / 2;
    return {Point{b.x0, b.y0}, {mx, b.y0}, {b.x1, b.y0}, {b.x1, my}, {b.x1, b.y1},
            {mx, b.y1},        {b.x0, b.y1}, {b.x0, my}, {mx, b.y0 - kRotateLift / zoom}};
}

// The point a scale by this knob keeps in place: the opposite handle.
Point fixed_point(const Rect& b, std::uint8_t knob) {
    // Knob 2 gives 6 and knob 6 gives 10 % 8 = 2. The zoom affects only the rotate knob, which the
    // remainder can't pick, so any value would do.
    return knob_points(b, 1.0)[(knob + 4) % 8];
}

bool changes_width(std::uint8_t knob) { return knob != 1 && knob != 5; }
bool changes_height(std::uint8_t knob) { return knob != 3 && knob != 7; }

// The copies keep the state at the press. Each drag step transforms them afresh, so rounding and
// earlier steps don't add up. Indices past the end of the object list are left out.
tools::Snapshot take_snapshot(const Document& page) {
    tools::Snapshot s;
    s.reserve(page.selection.size());
    for (std::size_t i : page.selection)
        if (i < page.objects.size()) s.emplace_back(i, page.objects[i]);
    return s;
}

bool single_wrap_group(const Document& page) {
    if (page.selection.size() != 1 || page.selection[0] >= page.objects.size()) return false;
    const auto* g = page.objects[page.selection[0]].get_if<document::Group>();
    return g && g->wrap;
}

bool lone_body_frame(const Document& page) {
    return page.selection.size() == 1 && page.selection[0] < page.objects.size() &&
           document::is_body_frame(page.objects[page.selection[0]]);
}

// Where the moved box snaps: the offset per axis to the nearest guide or margin edge closer than
// the reach; earlier targets and candidates win ties.
Point snap_offset(const Document& page, const Rect& moved, const std::optional<Rect>& margins, double zoom) {
    // best starts at the reach, so a target must be strictly closer than that to count, and the
    // offset stays 0 when none is. At zoom 2 the reach is 3 page units: an edge at 98.5 and a
    // guide at 100 give an offset of 1.5.
    struct Axis {
        double best, offset = 0;
        void offer(double target, const double (&candidates)[3]) {
            for (double c : candidates) {
                const double d = std::abs(target - c);
                if (d < best) {
                    best = d;
                    offset = target - c;
                }
            }
        }
    };
    Axis ax{kSnapReach / zoom}, ay{kSnapReach / zoom};
    const double xs[3] = {moved.x0, (moved.x0 + moved.x1) / 2, moved.x1};
    const double ys[3] = {moved.y0, (moved.y0 + moved.y1) / 2, moved.y1};
    // A vertical guide fixes x and a horizontal one y. Guides are offered before the margins, so
    // at equal distance the guide wins.
    if (page.snap_to_guides)
        for (const document::Guide& g : page.guides) (g.vertical ? ax : ay).offer(g.pos, g.vertical ? xs : ys);
    if (margins && page.snap_to_margins) {
        ax.offer(margins->x0, xs);
        ax.offer(margins->x1, xs);
        ay.offer(margins->y0, ys);
        ay.offer(margins->y1, ys);
    }
    return {ax.offset, ay.offset};
}

// Applied from right to left: c goes to the origin, m acts there, and c goes back, so c itself
// doesn't move.
Affine about(Point c, const Affine& m) { return Affine::translate(c.x, c.y) * m * Affine::translate(-c.x, -c.y); }

// The transform must be the whole change since the press, not the change since the last step,
// because it acts on the press copies. Frame, table and wrap group resizes don't come through here
// and leave pending_xform alone.
void apply_to_snapshot(Document& page, const tools::Snapshot& snapshot, const Affine& a) {
    page.pending_xform = a;
    for (const auto& [index, copy] : snapshot)
        if (index < page.objects.size()) page.objects[index] = copy.transformed(a);
}

}  // namespace

// On a small box the reaches of several knobs overlap, and the lowest number wins. 9 stands for no
// knob.
std::uint8_t hit_knob(const Rect& box, const view::Viewport& vp, double sx, double sy) {
    const auto knobs = knob_points(box, vp.zoom);
    for (std::uint8_t k = 0; k < knobs.size(); ++k)
        if ((vp.to_screen(knobs[k]) - Point{sx, sy}).hypot() <= kKnobReach) return k;
    return 9;
}

// Needs exactly one selected object, whose first path must be a live star. Only the vertices with
// odd numbers act as knobs, and the result is the star's centre and radius, not the vertex that
// was hit.
std::optional<std::pair<Point, double>> hit_shape_knob(const Document& page, const view::Viewport& vp, double sx,
                                                       double sy) {
    if (page.selection.size() != 1) return std::nullopt;
    const document::VectorPath* p = nullptr;
    if (page.primary && *page.primary < page.objects.size()) p = document::first_path_in(page.objects[*page.primary]);
    if (!p && page.selection[0] < page.objects.size()) p = document::first_path_in(page.objects[page.selection[0]]);
    if (!p || !p->shape || p->shape->kind != document::LiveShapeKind::Star) return std::nullopt;
    const std::vector<Point> v = p->shape->vertices();
    for (std::size_t i = 1; i < v.size(); i += 2)
        if ((vp.to_screen(v[i]) - Point{sx, sy}).hypot() <= kKnobReach)
            return std::pair{p->shape->center, p->shape->radius};
    return std::nullopt;
}

// The tests run from the most specific target to the least. A star knob or a member of a wrap
// group can lie inside the selected box, so both come before the box's own knobs and the move
// test; otherwise they could not be reached. A press that hits nothing starts a marquee.
SelectDrag begin_select_drag(Document& page, const view::Viewport& vp, bool /*shift*/, bool command, double sx,
                             double sy) {
    const Point at = vp.to_page(sx, sy);
    if (const auto knob = hit_shape_knob(page, vp, sx, sy)) return {SelectDrag::ShapeKnob{knob->first, knob->second}};
    if (auto member = detail::begin_wrap_member(page, vp, sx, sy)) return std::move(*member);
    if (const auto box = page.selection_bbox()) {
        const std::uint8_t k = hit_knob(*box, vp, sx, sy);
        // A wrap group changes only in width, so it answers to the side knobs and the rotate knob.
        // A press on another of its knobs goes on to the move test.
        const bool counts = k < 9 && (!single_wrap_group(page) || k == 3 || k == 7 || k == 8);
        if (counts) {
            if (k == 8) {
                const Point c = box->center();
                return {SelectDrag::Rotate{take_snapshot(page), c, std::atan2(at.y - c.y, at.x - c.x), 0.0}};
            }
            const Point handle = knob_points(*box, vp.zoom)[k];
            const Point fixed = fixed_point(*box, k);
            // Only the edge middles skew; with the command key a corner still scales.
            if (command && k % 2 == 1)
                return {SelectDrag::Skew{take_snapshot(page), fixed, handle, Affine::identity(), k}};
            return {SelectDrag::Scale{take_snapshot(page), fixed, handle, k}};
        }
    }
    const double m = kMovePad / vp.zoom;
    for (std::size_t i : page.selection) {
        if (i >= page.objects.size()) continue;
        const Rect b = page.objects[i].bbox();
        // Only an axis on which the box is thinner than the pad is widened, by the full pad on
        // both sides. At zoom 2 a flat horizontal line can be grabbed 3.5 page units above and
        // below.
        const double px = b.width() < m ? m : 0.0, py = b.height() < m ? m : 0.0;
        if (b.x0 - px <= at.x && at.x < b.x1 + px && b.y0 - py <= at.y && at.y < b.y1 + py)
            return {SelectDrag::Move{take_snapshot(page), at}};
    }
    return {SelectDrag::Marquee{at, at}};
}

// Each step works out the total change since the press from the pointer and the stored drag. The
// marquee is handled before the body frame test, so it still works while a lone body frame is
// selected; the other drags stop there.
void apply_select_drag(Document& page, SelectDrag& drag, const view::Viewport& vp, const std::optional<Rect>& margins,
                       double sx, double sy) {
    const Point at = vp.to_page(sx, sy);
    if (auto* m = std::get_if<SelectDrag::Marquee>(&drag.kind)) {
        m->current = at;
        return;
    }
    if (lone_body_frame(page)) return;
    if (auto* mv = std::get_if<SelectDrag::Move>(&drag.kind)) {
        // Tested on the press copy as well, since the selection may differ from the one the drag
        // began with.
        if (mv->snapshot.size() == 1 && document::is_body_frame(mv->snapshot[0].second)) return;
        const Point d = at - mv->start;
        Point s{};
        // Snapping is measured on the unsnapped box, so the object lets go of a guide once the
        // pointer has gone far enough. A box from 40 to 80 dragged by 57 has its left edge at 97;
        // with a guide at 100 and zoom 1 it moves by 57 + 3 = 60.
        if (const auto box = tools::snapshot_box(mv->snapshot))
            s = snap_offset(page, Rect{box->x0 + d.x, box->y0 + d.y, box->x1 + d.x, box->y1 + d.y}, margins, vp.zoom);
        apply_to_snapshot(page, mv->snapshot, Affine::translate(d.x + s.x, d.y + s.y));
    } else if (auto* sc = std::get_if<SelectDrag::Scale>(&drag.kind)) {
        // Frames, tables and wrap groups change their own sizes; only what this call declines is
        // stretched below.
        if (detail::resize_single(page, *sc, at)) return;
        const double fx = changes_width(sc->knob) ? factor(at.x, sc->handle.x, sc->fixed.x) : 1.0;
        const double fy = changes_height(sc->knob) ? factor(at.y, sc->handle.y, sc->fixed.y) : 1.0;
        apply_to_snapshot(page, sc->snapshot, about(sc->fixed, Affine::scale(fx, fy)));
    } else if (auto* sk = std::get_if<SelectDrag::Skew>(&drag.kind)) {
        Affine a;
        if (sk->knob == 3 || sk->knob == 7) {
            const double w = sk->handle.x - sk->fixed.x;
            // The handle follows the pointer vertically and the opposite edge stays. With fixed x
            // 10, a handle at (110, 50) and the pointer at y 75, k is 25 / 100 = 0.25, and the
            // handle lands on 50 + 0.25 * 110 - 2.5 = 75.
            const double k = std::abs(w) < kFlat ? 1.0 : (at.y - sk->handle.y) / w;
            a = Affine{1, k, 0, 1, 0, -k * sk->fixed.x};
        } else {
            const double h = sk->handle.y - sk->fixed.y;
            const double k = std::abs(h) < kFlat ? 1.0 : (at.x - sk->handle.x) / h;
            a = Affine{1, 0, k, 1, -k * sk->fixed.y, 0};
        }
        sk->current = a;
        apply_to_snapshot(page, sk->snapshot, a);
    } else if (auto* r = std::get_if<SelectDrag::Rotate>(&drag.kind)) {
        // The difference may be a full turn off where atan2 wraps, which gives the same rotation:
        // from 170 to -170 degrees it is -340, equal to 20.
        r->delta = std::atan2(at.y - r->centre.y, at.x - r->centre.x) - r->start_angle;
        apply_to_snapshot(page, r->snapshot, about(r->centre, Affine::rotate(r->delta)));
    } else if (auto* knob = std::get_if<SelectDrag::ShapeKnob>(&drag.kind)) {
        // The pointer's distance as a share of the radius: 20 from the centre of a star of radius
        // 50 gives 0.4. The floor on the radius avoids a division by zero.
        const double ratio = (at - knob->centre).hypot() / std::max(knob->radius, kFlat);
        page.edit_selection_shape(std::clamp(ratio, 0.02, 0.98));
    } else if (auto* member = std::get_if<SelectDrag::WrapMember>(&drag.kind)) {
        detail::apply_wrap_member(page, *member, at);
    }
}

}  // namespace interact
