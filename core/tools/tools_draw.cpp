// The pen, brush and shape tools: paths built anchor by anchor, freehand strokes smoothed and
// thinned out, and live shapes dragged out.
#include <algorithm>
#include <cmath>
#include <utility>

#include "model/document.h"
#include "tools/tool_states.h"
#include "tools/tools.h"

namespace tools {

using document::Anchor;
using document::Document;
using document::VectorPath;
using geom::Point;

namespace {

// Both pixel distances are divided by the zoom before use: at zoom 4 the pen closes within 2 page
// units of the first anchor, and brush samples lie more than 0.625 apart.
constexpr double kCloseReach = 8.0;   // pixels from the first anchor
constexpr double kSampleGap = 2.5;    // pixels between brush samples
// Below this length a chord has no usable direction, so rdp measures from its start point instead
// of dividing by the length.
constexpr double kFlatChord = 1e-9;

// A new path in the page's current attributes; without a current stroke the stroke colour is
// the default near-black and the stroke is off.
VectorPath drawn_path(const Document& page, std::optional<document::FillStyle> fill, bool stroke_on) {
    // The empty rectangle only carries the attributes in; its anchors are dropped and the path
    // opened so that callers add their own points.
    VectorPath p = VectorPath::rect({0, 0}, {0, 0}, std::move(fill), page.current_stroke, page.current_stroke_width);
    p.anchors.clear();
    p.closed = false;
    p.stroke_on = stroke_on;
    p.brush = page.current_brush;
    return p;
}

void commit(Document& page, VectorPath path) { page.select_only(page.push_object(std::move(path))); }

Anchor corner(Point p) { return Anchor{p, std::nullopt, std::nullopt}; }

}  // namespace

// ---- Pen ----------------------------------------------------------------------------------------

void PenState::press(Document& page, bool with_handles, double x, double y, double zoom) {
    const Point at{x, y};
    if (!path) {
        // The fill and stroke are read at the first press only; the dash pattern is read later, in
        // finish.
        path = drawn_path(page, page.current_fill, page.current_stroke.has_value());
    } else if (path->anchors.size() >= 2 && (at - path->anchors.front().point).hypot() < kCloseReach / zoom) {
        // Closing needs at least two anchors already placed, and the closing press adds none of
        // its own.
        finish(page, true);
        return;
    }
    Anchor a = corner(at);
    // Both handles start on the anchor itself and have no length until drag pulls them out.
    if (with_handles) a.handle_in = a.handle_out = at;
    path->anchors.push_back(a);
}

void PenState::click(Document& page, double x, double y, double zoom) { press(page, false, x, y, zoom); }

void PenState::drag(double x, double y) {
    if (!path || path->anchors.empty()) return;
    Anchor& a = path->anchors.back();
    a.handle_out = Point{x, y};
    // The in-handle mirrors the out-handle through the anchor: anchor (10, 10) dragged to (14, 12)
    // gives (20 - 14, 20 - 12) = (6, 8).
    a.handle_in = a.point * 2.0 - Point{x, y};
}

void PenState::finish(Document& page, bool closed) {
    // Taking the path out first leaves the pen idle on every return, so a lone anchor is dropped
    // and the next press starts afresh.
    std::optional<VectorPath> done = std::exchange(path, std::nullopt);
    if (!done || done->anchors.size() < 2) return;
    done->closed = closed;
    done->dash = pattern_dashes(page.current_dash, done->stroke_width);
    commit(page, std::move(*done));
}

// ---- Brush --------------------------------------------------------------------------------------

void BrushState::start(Document& page, double x, double y) {
    // Unlike the pen, the brush turns the stroke on even when the page has no current stroke.
    path = drawn_path(page, std::nullopt, true);
    path->anchors.push_back(corner({x, y}));
}

void BrushState::extend(double x, double y, double zoom) {
    if (!path) return;
    const Point at{x, y};
    // At zoom 1 a point 2 units from the last sample is skipped and one 3 units away is kept. The
    // negation also skips a NaN distance.
    if (!path->anchors.empty() && !((at - path->anchors.back().point).hypot() > kSampleGap / zoom)) return;
    path->anchors.push_back(corner(at));
}

void BrushState::finish(Document& page) {
    std::optional<VectorPath> done = std::exchange(path, std::nullopt);
    if (!done || done->anchors.size() < 2) return;
    std::vector<Anchor> smoothed;
    if (done->anchors.size() == 2) {
        smoothed = done->anchors;
    } else {
        std::vector<Point> pts;
        pts.reserve(done->anchors.size());
        for (const Anchor& a : done->anchors) pts.push_back(a.point);
        smoothed = smooth_anchors(pts, closed != 0);
    }
    // The thinned anchors become the path's own, while orig_anchors keeps the full smoothed set.
    // This call must come before the move below, which empties that set.
    done->anchors = simplify_anchors(smoothed, closed != 0, tolerance);
    done->orig_anchors = std::move(smoothed);
    done->simplify = tolerance;
    done->closed = closed != 0;
    if (done->brush) done->dash.reset();
    else done->dash = pattern_dashes(page.current_dash, done->stroke_width);
    commit(page, std::move(*done));
}

// ---- Shapes -------------------------------------------------------------------------------------

void ShapeState::finish(Document& page) {
    if (auto shape = build(page.current_fill, page.current_stroke, page.current_stroke_width)) {
        shape->brush = page.current_brush;
        shape->dash = pattern_dashes(page.current_dash, shape->stroke_width);
        commit(page, std::move(*shape));
    }
    // Cleared even when build gave no shape, so the next drag does not start from old points.
    start.reset();
    current.reset();
}

// ---- Smoothing and simplification ---------------------------------------------------------------

std::vector<Anchor> smooth_anchors(std::span<const Point> pts, bool closed) {
    const std::size_t n = pts.size();
    std::vector<Anchor> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point prev = i > 0 ? pts[i - 1] : closed ? pts[n - 1] : pts[i];
        const Point next = i + 1 < n ? pts[i + 1] : closed ? pts[0] : pts[i];
        // This is the uniform Catmull-Rom tangent, half the span between the neighbours, divided
        // by three for a Bézier handle. For (0, 0), (6, 3), (12, 0) the middle point gets o = (2,
        // 0) and handles at (4, 3) and (8, 3).
        const Point o = (next - prev) / 6.0;
        Anchor a = corner(pts[i]);
        if (closed || i > 0) a.handle_in = pts[i] - o;
        if (closed || i + 1 < n) a.handle_out = pts[i] + o;
        out.push_back(a);
    }
    return out;
}

void rdp(std::span<const Point> pts, std::size_t first, std::size_t last, std::vector<bool>& keep, double tolerance) {
    // With a last index or a keep list that does not fit the points, no mark is changed.
    if (last >= pts.size() || keep.size() < pts.size()) return;
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{first, last}};
    while (!ranges.empty()) {
        const auto [a, b] = ranges.back();
        ranges.pop_back();
        if (b <= a + 1) continue;
        const Point p0 = pts[a], chord = pts[b] - p0;
        const double len = chord.hypot();
        double far = -1;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const Point v = pts[i] - p0;
            // The cross product over the chord's length is the distance to the chord's infinite
            // line: for the chord (0, 0) to (10, 0) and the point (4, 3) it is |10·3 - 0·4| / 10 =
            // 3. A loop whose ends meet has no such line, hence the other case.
            const double d = len < kFlatChord ? v.hypot() : std::abs(chord.cross(v)) / len;
            if (d > far) {
                far = d;
                at = i;
            }
        }
        // The negation also ends the range when the tolerance is NaN.
        if (!(far > tolerance)) continue;
        keep[at] = true;
        // Both halves exclude the point just kept, so ranges keep shrinking and the loop ends.
        ranges.emplace_back(at, b);
        ranges.emplace_back(a, at);
    }
}

std::vector<Anchor> simplify_anchors(std::span<const Anchor> anchors, bool closed, double tolerance) {
    if (anchors.size() < 3 || !(tolerance > 0)) return {anchors.begin(), anchors.end()};
    std::vector<Point> pts;
    pts.reserve(anchors.size());
    for (const Anchor& a : anchors) pts.push_back(a.point);
    std::vector<bool> keep(pts.size(), false);
    // rdp marks only points between the ends, so the ends are kept here, on closed contours too.
    keep.front() = keep.back() = true;
    rdp(pts, 0, pts.size() - 1, keep, tolerance);
    std::vector<Point> kept;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (keep[i]) kept.push_back(pts[i]);
    // The old handles no longer fit once neighbours are gone, so they are rebuilt from the kept
    // points. A nearly straight stroke keeps just its two ends, returned as corners without
    // handles.
    if (kept.size() > 2) return smooth_anchors(kept, closed);
    std::vector<Anchor> out;
    for (Point p : kept) out.push_back(corner(p));
    return out;
}

}  // namespace tools
