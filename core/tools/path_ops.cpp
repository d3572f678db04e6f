// Boolean combinations, Offset Path and Outline Stroke, and the converters between the page's
// Bézier paths and the cubic contours the Boolean facility works on.
#include "tools/path_ops.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "model/document.h"
#include "tools/object_list.h"

namespace tools {

using document::Document;
using document::Object;
using document::VectorPath;
using geom::CubicContour;
using geom::CubicContours;
using geom::CubicSeg;
using geom::Point;

// ---- Converters ------------------------------------------------------------------------------

CubicContours bez_to_cubics(const geom::BezPath& path) {
    // `at` is the pen position, the start point of the next segment. A contour is handed over when
    // a ClosePath, another MoveTo or the end of the path finishes it; in the last two cases it
    // gets no closing segment.
    CubicContours out;
    std::optional<CubicContour> cur;  // the contour in progress
    Point at;
    for (const geom::PathEl& el : path.elements()) {
        const Point end = el.end_point();
        switch (el.kind) {
            case geom::ElKind::MoveTo:
                if (cur) out.push_back(std::move(*cur));
                cur = CubicContour{end, {}};
                break;
            case geom::ElKind::LineTo:
                if (cur) cur->segs.push_back(geom::line_as_cubic(at, end));
                break;
            case geom::ElKind::QuadTo:
                if (cur) {
                    const Point q = el.p[0];
                    // Raises the quadratic to the cubic with the same shape: each control point
                    // lies two thirds of the way from an endpoint to `q`. From (0,0) over (3,3) to
                    // (6,0) they are (2,2) and (4,2).
                    cur->segs.push_back({at + (q - at) * (2.0 / 3.0), end + (q - end) * (2.0 / 3.0), end});
                }
                break;
            case geom::ElKind::CurveTo:
                if (cur) cur->segs.push_back({el.p[0], el.p[1], end});
                break;
            case geom::ElKind::ClosePath:
                if (cur) {
                    // The closing line is made explicit, but only when the pen is not already back
                    // at the start; otherwise the contour would end in a segment of practically no
                    // length.
                    if ((at - cur->start).hypot() > 1e-6) cur->segs.push_back(geom::line_as_cubic(at, cur->start));
                    at = cur->start;
                    out.push_back(std::move(*cur));
                    cur.reset();
                }
                // Skips the shared `at = end` below, because the pen has just been put on the
                // contour's start.
                continue;
        }
        at = end;
    }
    if (cur) out.push_back(std::move(*cur));
    return out;
}

geom::BezPath cubics_to_bez(const CubicContours& contours) {
    geom::BezPath out;
    std::size_t n = 0;
    // Two elements beyond the segments: the move and the close.
    for (const CubicContour& c : contours) n += c.segs.size() + 2;
    out.reserve(n);
    for (const CubicContour& c : contours) {
        out.move_to(c.start);
        for (const CubicSeg& s : c.segs) out.curve_to(s.c1, s.c2, s.p);
        // Contours are closed without exception, so one that bez_to_cubics took from an open path
        // comes back closed.
        out.close_path();
    }
    return out;
}

// ---- Shared --------------------------------------------------------------------------------------

namespace {

// Null both for an index past the end and for an object of another kind, so callers can filter
// with one test. The pointer goes into `page.objects` and holds only until that vector is changed.
const VectorPath* path_at(const Document& page, std::size_t i) {
    return i < page.objects.size() ? page.objects[i].get_if<VectorPath>() : nullptr;
}

geom::FilledShape shape_of(const VectorPath& p) {
    return {bez_to_cubics(p.to_bez()), p.even_odd ? geom::FillRule::EvenOdd : geom::FillRule::NonZero};
}

std::uint32_t take_seq(Document& page) { return page.next_seq++; }

// The tolerance every stroke outline here is computed at.
constexpr double kOutlineTolerance = 0.1;
constexpr double kMiterLimit = 4.0;

geom::LineJoin join_of(std::uint8_t code) {
    // Codes other than 1 and 2, including 0, mean round; cap_of follows the same scheme.
    return code == 1 ? geom::LineJoin::Miter : code == 2 ? geom::LineJoin::Bevel : geom::LineJoin::Round;
}

geom::LineCap cap_of(std::uint8_t code) {
    return code == 1 ? geom::LineCap::Butt : code == 2 ? geom::LineCap::Square : geom::LineCap::Round;
}

// The selection as the given indices in stacking order, the topmost primary; empty when none.
void select_indices(Document& page, std::vector<std::size_t> indices) {
    page.select_none();
    if (indices.empty()) return;
    std::sort(indices.begin(), indices.end());
    // Must be read before the next line moves the vector away.
    page.primary = indices.back();
    page.selection = std::move(indices);
}

}  // namespace

// ---- Boolean combinations ----------------------------------------------------------------------

void boolean_paths(Document& page, std::uint8_t kind) {
    if (kind > kExclude) return;
    // Ascending order puts the backmost path first, and that order is what the combination
    // receives; the front entry later supplies both the style and the stacking position.
    std::vector<std::size_t> operands = selected_set(page);
    std::erase_if(operands, [&](std::size_t i) { return !path_at(page, i); });
    if (operands.size() < 2) return;

    std::vector<geom::FilledShape> shapes;
    shapes.reserve(operands.size());
    for (std::size_t i : operands) shapes.push_back(shape_of(*path_at(page, i)));
    // Indexed by `kind`, so the order here has to match the kind codes; the check at the top keeps
    // larger codes out.
    static constexpr geom::BoolOp kOps[] = {geom::BoolOp::Unite, geom::BoolOp::MinusFront, geom::BoolOp::Intersect,
                                            geom::BoolOp::Exclude};
    const CubicContours result = geom::combine(shapes, kOps[kind]);
    // Up to here the page is untouched, so an empty result leaves the operands and the selection
    // as they were.
    if (result.empty()) return;

    // Refers into `page.objects`, so the style has to be copied before remove_objects shifts the
    // vector.
    const VectorPath& back = *path_at(page, operands.front());
    std::optional<VectorPath> made = document::compound_path_from_bez(cubics_to_bez(result), back.fill);
    if (!made) return;
    made->stroke = back.stroke;
    made->stroke_on = back.stroke_on;
    made->stroke_width = back.stroke_width;
    made->dash = back.dash;
    made->seq = take_seq(page);

    // Still a valid position after the removal, since the operands were all at or above it and
    // nothing below moved.
    const std::size_t at = operands.front();
    remove_objects(page, operands);
    page.objects.insert(page.objects.begin() + static_cast<std::ptrdiff_t>(at), Object(std::move(*made)));
    page.select_only(at);
}

void unite_paths(Document& page) { boolean_paths(page, kUnite); }

bool can_unite_paths(const Document& page) {
    std::size_t n = 0;
    for (std::size_t i : page.selection)
        if (path_at(page, i)) ++n;
    return n >= 2;
}

// ---- Offset Path ---------------------------------------------------------------------------------

void offset_path(Document& page, double d) {
    // The sign of `d` is kept, as negative distances are allowed; only its size is tested, and NaN
    // and infinities are rejected.
    if (!std::isfinite(d) || std::abs(d) < 0.05) return;
    std::vector<std::size_t> sources = selected_set(page);
    std::erase_if(sources, [&](std::size_t i) {
        const VectorPath* p = path_at(page, i);
        return !p || !p->closed;
    });
    if (sources.empty()) return;

    // From the top down, as the seq numbers are handed out; all inserted at the end in one pass.
    std::vector<std::pair<std::size_t, Object>> made;
    for (std::size_t k = sources.size(); k-- > 0;) {
        const std::size_t i = sources[k];
        const VectorPath& src = *path_at(page, i);
        // The source united with (or less) the round stroke of width 2|d| along its outline.
        const CubicContours result = geom::offset(shape_of(src), d);
        // A source whose offset leaves nothing is passed over without using up a seq, and the
        // others still get their outlines.
        if (result.empty()) continue;
        std::optional<VectorPath> p = document::compound_path_from_bez(cubics_to_bez(result), src.fill);
        if (!p) continue;
        p->shadow = src.shadow;
        p->opacity = src.opacity;
        p->blend = src.blend;
        p->cap = src.cap;
        p->join = src.join;
        p->stroke = src.stroke;
        p->stroke_on = src.stroke_on;
        p->stroke_width = src.stroke_width;
        p->dash = src.dash;
        // With sources {1, 4} and next_seq 10, the outline of 4 gets 10 and that of 1 gets 11.
        p->seq = take_seq(page);
        made.emplace_back(i, Object(std::move(*p)));
    }
    // insert_above needs ascending indices, while the loop collected them from the top down.
    std::reverse(made.begin(), made.end());
    // The selection becomes the new outlines alone. For sources {1, 4} these sit at 2 and 6, the
    // second one having been pushed up by the first.
    select_indices(page, insert_above(page, std::move(made)));
}

// ---- Outline Stroke ------------------------------------------------------------------------------

void outline_stroke(Document& page) {
    std::vector<std::size_t> sources = selected_set(page);
    std::erase_if(sources, [&](std::size_t i) {
        const VectorPath* p = path_at(page, i);
        // Written as a negated comparison so that a NaN width is dropped as well.
        return !p || !p->stroke_on || !(p->stroke_width > 0.05);
    });
    if (sources.empty()) return;

    // From the top down, as the seq numbers are handed out. Unfilled sources are replaced at
    // once; outlines of filled ones are inserted at the end in one pass.
    std::vector<std::size_t> replaced;
    std::vector<std::pair<std::size_t, Object>> above;
    for (std::size_t k = sources.size(); k-- > 0;) {
        const std::size_t i = sources[k];
        VectorPath& src = *page.objects[i].get_if<VectorPath>();
        const geom::StrokeStyle style{src.stroke_width, join_of(src.join), cap_of(src.cap), kMiterLimit};
        const CubicContours result = geom::stroke_area(src.to_bez(), style, kOutlineTolerance);
        // The outline is filled with what was the stroke's paint.
        std::optional<VectorPath> p =
            result.empty() ? std::nullopt
                           : document::compound_path_from_bez(cubics_to_bez(result), document::FillStyle::solid(src.stroke));
        if (!p) continue;
        p->shadow = src.shadow;
        p->opacity = src.opacity;
        p->blend = src.blend;
        if (src.name) p->name = fmt::format("{} stroke", *src.name);
        p->seq = take_seq(page);
        if (!src.fill) {
            // Overwrites the object that `src` refers to, so everything needed from it must have
            // been copied by now. The count of objects stays the same, which keeps the remaining
            // source indices valid.
            page.objects[i] = Object(std::move(*p));
            replaced.push_back(i);
        } else {
            // The filled source stays as the fill alone, and its former stroke becomes a separate
            // object directly above it.
            src.stroke_on = false;
            above.emplace_back(i, Object(std::move(*p)));
        }
    }
    std::reverse(above.begin(), above.end());
    std::reverse(replaced.begin(), replaced.end());
    std::vector<std::size_t> kept;
    // The indices are saved first because the next statement moves `above` away.
    for (const auto& item : above) kept.push_back(item.first);
    const std::vector<std::size_t> inserted = insert_above(page, std::move(above));
    // The replaced sources moved up by one for every outline inserted below them.
    std::vector<std::size_t> sel;
    sel.reserve(replaced.size() + 2 * inserted.size());
    std::size_t j = 0;
    for (std::size_t i : replaced) {
        while (j < kept.size() && kept[j] < i) ++j;
        // `j` counts the filled sources below `i`, and it never has to step back as `replaced` is
        // ascending. With replaced {2} and kept {0, 3}, object 2 ends up at 3.
        sel.push_back(i + j);
    }
    for (std::size_t at : inserted) {
        // An outline lies directly above its source, so the source is one below it. Continuing the
        // example, outlines at 1 and 5 add 0, 1, 4 and 5 to the selection.
        sel.push_back(at - 1);
        sel.push_back(at);
    }
    // The list mixes two ascending runs; select_indices sorts it and makes the topmost object
    // primary.
    select_indices(page, std::move(sel));
}

}  // namespace tools
