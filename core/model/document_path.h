// The path object of a page: contours of anchors with everything needed to paint them, and the
// path operations of the model (Bézier conversion, rectangles, arrowheads, shadow outline).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/color.h"
#include "model/document_anchor.h"
#include "base/document_fill.h"
#include "base/document_look.h"
#include "model/document_shape.h"
#include "base/geom.h"
#include "base/saved.h"

namespace document {

struct VectorPath {
    float opacity = 1.0f;
    std::uint8_t blend = 0;
    std::optional<Shadow> shadow;
    std::uint8_t cap = 0;   // 0 round, 1 butt, 2 square
    std::uint8_t join = 0;  // 0 round, 1 miter, 2 bevel
    bool even_odd = false;
    std::uint8_t arrow_start = 0;  // 0 none, 1 arrow, 2 circle, 3 square, 4 bar
    std::uint8_t arrow_end = 0;
    std::optional<std::string> gstyle;
    std::vector<Anchor> anchors;  // the main contour, page coordinates
    bool closed = false;
    std::optional<FillStyle> fill;
    color::Hsva stroke;  // kept while the stroke is off
    bool stroke_on = false;
    double stroke_width = 0.0;
    std::optional<std::vector<double>> dash;
    std::optional<std::uint32_t> brush;
    bool scale_stroke = false;
    bool scale_gradient = true;
    std::vector<std::vector<Anchor>> subpaths;  // always closed
    std::optional<std::string> name;
    std::optional<LiveShape> shape;
    std::optional<std::vector<Anchor>> orig_anchors;  // freehand input before simplification
    double simplify = 0.0;
    std::uint32_t seq = 0;

    // Constructors. Without a stroke colour the stroke is sRGB(30, 30, 30) and off; with one it
    // is on. The box is given by any two opposite corners.
    static VectorPath rect(geom::Point a, geom::Point b, std::optional<FillStyle> fill,
                           std::optional<color::Hsva> stroke, double stroke_width);
    // The radius is clamped to half the shorter side; negative, NaN or below 1e-6 gives rect().
    static VectorPath round_rect(geom::Point a, geom::Point b, double radius,
                                 std::optional<FillStyle> fill, std::optional<color::Hsva> stroke,
                                 double stroke_width);
    static VectorPath ellipse(geom::Point a, geom::Point b, std::optional<FillStyle> fill,
                              std::optional<color::Hsva> stroke, double stroke_width);

    // The main contour (closed per `closed`), then every subpath, closed.
    geom::BezPath to_bez() const;
    // The curve bounding box of to_bez(), without building it: nothing for a path without points
    // or with a point of its curves that is not finite.
    std::optional<geom::Rect> bounds() const;

    // The corner radius when the path is a rectangle exactly as round_rect() builds it (0 for
    // sharp corners), starting at the same corner and running the same way.
    std::optional<double> detect_rect() const;
    // Rebuilds the anchors as a rounded rectangle over the box of the anchor points, drops the
    // subpaths and closes the path. Nothing happens without anchors.
    void set_corner_radius(double r);

    // Arrowhead outlines of the main contour, start first; filled with the stroke colour.
    std::vector<geom::BezPath> arrowheads() const;

    // A copy with every anchor point and handle (main contour, subpaths, orig_anchors) mapped by
    // f; the live shape is dropped.
    template <class F>
    VectorPath map_points(F&& f) const {
        VectorPath r = *this;
        auto map = [&](std::vector<Anchor>& list) {
            for (Anchor& a : list) {
                a.point = f(a.point);
                if (a.handle_in) a.handle_in = f(*a.handle_in);
                if (a.handle_out) a.handle_out = f(*a.handle_out);
            }
        };
        map(r.anchors);
        for (auto& s : r.subpaths) map(s);
        if (r.orig_anchors) map(*r.orig_anchors);
        r.shape.reset();
        return r;
    }

    // The anchor at flat index i: the main contour first, then each subpath in order; null
    // past the end.
    Anchor* anchor_mut(std::size_t i);

    bool operator==(const VectorPath&) const = default;
};

// Appends one contour; see the segment rule on Anchor.
void append_contour(geom::BezPath& out, std::span<const Anchor> anchors, bool closed);

// One path per contour of at least two anchors (quadratics are raised to cubics), each with the
// given fill, stroke off, width 1.
std::vector<VectorPath> paths_from_bez(const geom::BezPath& bez,
                                       const std::optional<FillStyle>& fill);
// All contours in one path: the first as anchors, the rest as subpaths; none without a contour.
std::optional<VectorPath> compound_path_from_bez(const geom::BezPath& bez,
                                                 const std::optional<FillStyle>& fill);
// The closed polygon through four corners.
geom::BezPath quad_bez(const std::array<geom::Point, 4>& corners);

// One arrowhead outline: kind 1 arrow, 2 circle, 3 square, 4 bar (none for other kinds), tip on
// the path's end, dir the unit direction of travel into the tip, size the stroke-based size.
std::optional<geom::BezPath> arrow_shape(std::uint8_t kind, geom::Point tip, geom::Point dir,
                                         double size);

// The outline that casts the path's drop shadow: the filled area, else the stroke's outline.
geom::BezPath path_shadow_silhouette(const VectorPath& path);

}  // namespace document

template <>
struct saved::Fields<document::VectorPath> {
    using P = document::VectorPath;
    static constexpr std::tuple list{
        key<&P::opacity>("opacity", 0, 1.0),
        key<&P::blend>("blend"),
        key<&P::shadow>("shadow"),
        key<&P::cap>("cap"),
        key<&P::join>("join"),
        key<&P::even_odd>("even_odd"),
        key<&P::arrow_start>("arrow_start"),
        key<&P::arrow_end>("arrow_end"),
        key<&P::gstyle>("gstyle"),
        key<&P::anchors>("anchors", kRequired),
        key<&P::closed>("closed", kRequired),
        key<&P::fill>("fill"),
        key<&P::stroke>("stroke", kRequired),
        key<&P::stroke_on>("stroke_on", kRequired),
        key<&P::stroke_width>("stroke_width", kRequired, 1.0),
        key<&P::dash>("dash"),
        key<&P::brush>("brush"),
        key<&P::scale_stroke>("scale_stroke"),
        key<&P::scale_gradient>("scale_gradient"),
        key<&P::subpaths>("subpaths"),
        key<&P::name>("name"),
        key<&P::shape>("shape"),
        key<&P::orig_anchors>("orig_anchors"),
        key<&P::simplify>("simplify"),
        key<&P::seq>("seq", kRequired),
    };
};

