// Paths and clipping: closing subpaths, painting paths into page objects, clips in the
// graphics state, clip outlines and the clip groups of page finishing.
#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/pdf_import.h"

namespace pdf_import {

namespace {

constexpr std::uint8_t kCapButt = 1;
constexpr std::uint8_t kJoinMiter = 1;
// A closing anchor this close to the first one is the same point.
constexpr double kMergeDistance = 1e-6;

// The stroke colour a path keeps while its stroke is off.
color::Hsva default_stroke() { return color::Hsva::from_srgb(30, 30, 30); }

// Takes the anchors by value: paint moves its lists in and reuses their storage, while
// capture_clip passes const ones and gets a copy, so the originals stay unmapped. Handles go
// through the same full transform as their point, and a handle that is absent stays absent.
std::vector<document::Anchor> mapped(std::vector<document::Anchor> anchors, const geom::Affine& m) {
    for (document::Anchor& a : anchors) {
        a.point = m.apply(a.point);
        if (a.handle_in) a.handle_in = m.apply(*a.handle_in);
        if (a.handle_out) a.handle_out = m.apply(*a.handle_out);
    }
    return anchors;
}

// Multiplies the alpha the colour already has instead of replacing it, and works on a copy, so the
// colour in the graphics state is not faded again with each path.
color::Hsva with_alpha(color::Hsva c, double alpha) {
    c.a = c.a * static_cast<float>(alpha);
    return c;
}

document::Group group_of(std::vector<document::Object> children, std::optional<document::VectorPath> clip) {
    document::Group g;
    g.children = std::move(children);
    g.clip = std::move(clip);
    g.wrap_margins = {6, 6, 6, 6};
    return g;
}

}  // namespace

// Sets only the style. The caller still has to give the path its anchors, its closed flag and its
// fill rule.
document::VectorPath paint_path(const color::Hsva& fill, const color::Hsva& stroke, double width, bool filling,
                                bool stroking, std::optional<std::vector<double>> dash) {
    document::VectorPath p;
    if (filling) p.fill = document::FillStyle::solid(fill);
    p.stroke = stroking ? stroke : default_stroke();
    p.stroke_on = stroking;
    p.stroke_width = width;
    p.dash = std::move(dash);
    p.cap = kCapButt;
    p.join = kJoinMiter;
    return p;
}

// The first clip path becomes the anchors and the rest become subpaths of one mask, so the
// even-odd flag applies to them together. The mask is closed as a whole, whatever closed flag each
// clip path carries.
document::VectorPath clip_mask_path(const ClipList& clip) {
    document::VectorPath p;
    if (!clip.paths.empty()) p.anchors = clip.paths.front().anchors;
    for (std::size_t i = 1; i < clip.paths.size(); ++i) p.subpaths.push_back(clip.paths[i].anchors);
    p.closed = true;
    p.stroke = default_stroke();
    p.stroke_width = 1.0;
    p.even_odd = clip.even_odd;
    return p;
}

// Gathers only neighbouring objects that hold the same clip, which keeps the paint order. Clips A,
// A, none, A give a group of two, a bare object and a group of one.
std::vector<document::Object> clip_groups(std::vector<Produced> objects) {
    std::vector<document::Object> out;
    out.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size();) {
        const ClipRef clip = std::move(objects[i].clip);
        if (!clip) {
            out.push_back(std::move(objects[i++].object));
            continue;
        }
        std::vector<document::Object> run;
        run.push_back(std::move(objects[i].object));
        for (++i; i < objects.size() && objects[i].clip == clip; ++i) {
            run.push_back(std::move(objects[i].object));
            objects[i].clip.reset();
        }
        out.emplace_back(group_of(std::move(run), clip_mask_path(*clip)));
    }
    return out;
}

void remove_flagged(std::vector<document::Object>& objects, const std::vector<bool>& flagged) {
    // The write position never passes the read position, so kept objects hold their order. Flags
    // {false, true, false} move object 2 into slot 1 and leave two. Objects past the end of the
    // flags are kept.
    std::size_t w = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i < flagged.size() && flagged[i]) continue;
        // Moving an object onto itself would empty its lists (a group's children, a path's anchors).
        if (w != i) objects[w] = std::move(objects[i]);
        ++w;
    }
    objects.resize(w);
}

void Interp::flush_subpath() {
    // A single anchor has no segment to close, so it is dropped.
    if (subpath.size() < 2) {
        subpath.clear();
        return;
    }
    std::vector<document::Anchor> anchors = std::move(subpath);
    subpath.clear();
    // At least three anchors are required so that two remain after the merge. The last segment
    // then ends at the first anchor, which must take over the incoming handle or that segment
    // would lose its curve.
    if (anchors.size() >= 3 && (anchors.back().point - anchors.front().point).hypot() < kMergeDistance) {
        anchors.front().handle_in = anchors.back().handle_in;
        anchors.pop_back();
    }
    subpaths.push_back({std::move(anchors), true});
}

namespace {

// Moves a subpath of at least 2 anchors to the finished ones as open; a shorter one is dropped.
void finish_open(std::vector<document::Anchor>& subpath, std::vector<Subpath>& subpaths) {
    if (subpath.size() >= 2) subpaths.push_back({std::move(subpath), false});
    subpath.clear();
}

}  // namespace

void Interp::capture_clip() {
    if (!clip_pending) return;
    // Cleared before the early returns below, so a clip request that finds no path does not carry
    // over to a later one.
    clip_pending = false;
    finish_open(subpath, subpaths);
    const geom::Affine m = in.base * gs.ctm;
    ClipList clip;
    clip.even_odd = clip_even_odd;
    clip.paths.reserve(subpaths.size());
    // The subpaths are copied because paint still needs them, unmapped, after this call.
    for (const Subpath& sp : subpaths) clip.paths.push_back({mapped(sp.anchors, m), sp.closed});
    if (clip.paths.empty()) return;
    if (in.page_w > 1 && in.page_h > 1) {
        // Starting from reversed infinities lets the first anchor set all four bounds.
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
        for (const ClipPath& cp : clip.paths)
            for (const document::Anchor& a : cp.anchors) {
                x0 = std::min(x0, a.point.x);
                y0 = std::min(y0, a.point.y);
                x1 = std::max(x1, a.point.x);
                y1 = std::max(y1, a.point.y);
            }
        if (x0 <= 1 && y0 <= 1 && x1 >= in.page_w - 1 && y1 >= in.page_h - 1) {
            gs.clip.reset();
            return;
        }
    }
    // Objects painted from now on share this one list, and clip_groups relies on that to find its
    // runs.
    gs.clip = std::make_shared<const ClipList>(std::move(clip));
}

void Interp::paint(bool fill, bool stroke, bool even_odd) {
    // Must come before the subpaths are moved out below, since the clip is built from them.
    capture_clip();
    // Does nothing if capture_clip has just finished the subpath; without a pending clip, this is
    // where it is finished.
    finish_open(subpath, subpaths);
    std::vector<Subpath> parts = std::move(subpaths);
    subpaths.clear();
    if (parts.empty()) return;

    const geom::Affine& ctm = gs.ctm;
    // The mean length of the two transformed unit axes. Scales of 2 and 4 give 3, so a line width
    // of 1.5 becomes 4.5.
    const double k = 0.5 * (std::hypot(ctm.a, ctm.b) + std::hypot(ctm.c, ctm.d));
    double width = gs.line_width * k;
    if (!(width >= 0.1)) width = 0.1;  // also when not a number
    std::optional<std::vector<double>> dash;
    if (stroke && gs.dash) {
        dash.emplace();
        dash->reserve(gs.dash->size());
        for (double v : *gs.dash) dash->push_back(std::max(v * k, 0.0));
    }
    const color::Hsva fill_colour = with_alpha(gs.fill, gs.fill_alpha);
    const color::Hsva stroke_colour = with_alpha(gs.stroke, gs.stroke_alpha);
    const geom::Affine m = in.base * ctm;
    // Paths are made where they are kept: a page of table rules paints thousands.
    auto make = [&](document::Object& at) -> document::VectorPath& {
        document::VectorPath& p = at.kind.emplace<document::VectorPath>();
        // The dash is copied, not moved, because this may run once for each part.
        p = paint_path(fill_colour, stroke_colour, width, fill, stroke, dash);
        p.even_odd = even_odd;
        return p;
    };

    // The reference stays valid because nothing else is added to the list before the function
    // returns.
    Produced& out = objects.emplace_back();
    out.clip = gs.clip;
    // Filled subpaths stay in one path so that the fill rule sees them together; as separate
    // paths, an inner outline could not cut a hole.
    if (fill && parts.size() > 1) {
        document::VectorPath& p = make(out.object);
        p.anchors = mapped(std::move(parts.front().anchors), m);
        p.subpaths.reserve(parts.size() - 1);
        for (std::size_t i = 1; i < parts.size(); ++i) p.subpaths.push_back(mapped(std::move(parts[i].anchors), m));
        p.closed = true;
    } else if (parts.size() == 1) {
        document::VectorPath& p = make(out.object);
        p.anchors = mapped(std::move(parts.front().anchors), m);
        p.closed = parts.front().closed || fill;
    } else {
        // A path has one closed flag, so stroked subpaths, which may differ in it, each get a path
        // of their own.
        std::vector<document::Object> paths(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            document::VectorPath& p = make(paths[i]);
            p.anchors = mapped(std::move(parts[i].anchors), m);
            p.closed = parts[i].closed || fill;
        }
        // The group gets no clip here: the clip is held beside the object, and clip_groups applies
        // it later.
        out.object = document::Object(group_of(std::move(paths), {}));
    }
    // The list's room serves the next path.
    parts.clear();
    subpaths = std::move(parts);
}

}  // namespace pdf_import
