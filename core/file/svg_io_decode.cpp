// The tree of a read drawing turned into editable paths: one path per contour, in document order.
#include "file/svg_io.h"

#include <cmath>

namespace svg_io {

namespace {

using geom::Point;

// A paint as one flat colour: the first stop of a gradient, grey for what has no single colour.
color::Hsva flat(const Paint& p) {
    constexpr Rgb kGrey{128, 128, 128};
    Rgb c = kGrey;
    switch (p.kind) {
        case Paint::Kind::Color: c = p.color; break;
        case Paint::Kind::LinearGradient:
        case Paint::Kind::RadialGradient:
            // A gradient without stops keeps the grey set above, so front() is not called on an
            // empty vector.
            if (!p.stops.empty()) c = p.stops.front();
            break;
        case Paint::Kind::Pattern: break;
    }
    return color::Hsva::from_srgb(c.r, c.g, c.b);
}

// Holds what the contours of one node have in common. convert builds it once, then copies it into
// each path and adds the anchors and the closed flag.
document::VectorPath prototype(const PathNode& n) {
    document::VectorPath p;
    if (n.fill) p.fill = document::FillStyle::solid(flat(*n.fill));
    if (n.stroke) {
        p.stroke_on = true;
        p.stroke = flat(n.stroke->paint);
        p.stroke_width = double(n.stroke->width);
    } else {
        p.stroke_on = false;
        p.stroke = color::Hsva::from_srgb(30, 30, 30);
        p.stroke_width = 1;
    }
    p.opacity = 1;
    p.blend = 0;
    p.cap = 0;   // round
    p.join = 0;  // round
    p.even_odd = false;
    p.scale_stroke = false;
    p.scale_gradient = true;
    return p;
}

// Splits the node's segments into contours and bakes the transform into the points. A contour is
// collected in `a` and handed over by emit, either when the next Move arrives or after the last
// segment.
void convert(const PathNode& n, std::vector<document::VectorPath>& out) {
    const document::VectorPath proto = prototype(n);
    const Transform& m = n.transform;
    // The mapping in 32-bit arithmetic, as the tree holds it, then widened.
    auto T = [&](Pt p) {
        const float x = m[0] * p.x + m[2] * p.y + m[4];
        const float y = m[1] * p.x + m[3] * p.y + m[5];
        return Point{double(x), double(y)};
    };
    std::vector<document::Anchor> a;
    bool closed = false;
    auto emit = [&] {
        if (a.size() < 2) return;
        if (closed) {
            // A closed outline often ends with a segment drawn back to its start. A circle arrives
            // as one Move and four cubics, which makes five anchors; the fifth lies on the first
            // and is merged, leaving four.
            const Point d{a.back().point.x - a.front().point.x, a.back().point.y - a.front().point.y};
            if (std::hypot(d.x, d.y) < 1e-6) {
                // The last curve's incoming handle has to move to the first anchor before the
                // duplicate goes, or the closing curve would lose its shape.
                a.front().handle_in = a.back().handle_in;
                a.pop_back();
            }
        }
        // A curve back onto its only point is no shape to edit; a point beyond the 32-bit range
        // leaves no drawable contour.
        const auto finite = [](const std::optional<Point>& q) {
            return !q || (std::isfinite(q->x) && std::isfinite(q->y));
        };
        // The size is tested again because the merge above may have left a single anchor.
        bool drawable = a.size() >= 2;
        for (const document::Anchor& k : a)
            drawable = drawable && finite(k.point) && finite(k.handle_in) && finite(k.handle_out);
        if (drawable) {
            document::VectorPath p = proto;
            p.anchors = std::move(a);
            p.closed = closed;
            out.push_back(std::move(p));
        }
        a.clear();
    };
    for (const Segment& s : n.segments) {
        switch (s.kind) {
            case Segment::Kind::Move:
                emit();
                a.assign(1, document::Anchor{T(s.p[0]), std::nullopt, std::nullopt});
                closed = false;
                break;
            case Segment::Kind::Line: a.push_back({T(s.p[0]), std::nullopt, std::nullopt}); break;
            case Segment::Kind::Quad: {
                if (a.empty()) break;
                const Point p0 = a.back().point, q = T(s.p[0]), e = T(s.p[1]);
                // Raises the quadratic to a cubic: each handle lies two thirds of the way from its
                // end point to the control point. With ends at 0 and 6 and the control at 3, the
                // handles land at 2 and 4.
                a.back().handle_out = Point{p0.x + (q.x - p0.x) * 2 / 3, p0.y + (q.y - p0.y) * 2 / 3};
                a.push_back({e, Point{e.x + (q.x - e.x) * 2 / 3, e.y + (q.y - e.y) * 2 / 3}, std::nullopt});
                break;
            }
            case Segment::Kind::Cubic:
                if (!a.empty()) a.back().handle_out = T(s.p[0]);
                a.push_back({T(s.p[2]), T(s.p[1]), std::nullopt});
                break;
            // Only marks the contour; it is emitted at the next Move or at the end of the
            // segments.
            case Segment::Kind::Close: closed = true; break;
        }
    }
    emit();
}

}  // namespace

// Recurses once per group level, so the depth limit applied while reading also bounds the stack
// here. Text and image nodes match neither branch and give no path.
void walk(const Group& group, std::vector<document::VectorPath>& out) {
    for (const Node& child : group.children) {
        if (const auto* g = std::get_if<Group>(&child.v)) walk(*g, out);
        else if (const auto* p = std::get_if<PathNode>(&child.v)) convert(*p, out);
    }
}

std::optional<std::vector<document::VectorPath>> decode(std::span<const std::uint8_t> bytes) {
    const std::optional<Group> tree = read(bytes);
    if (!tree) return std::nullopt;
    std::vector<document::VectorPath> out;
    walk(*tree, out);
    // A readable drawing that yields no path is reported the same way as unreadable bytes.
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace svg_io
