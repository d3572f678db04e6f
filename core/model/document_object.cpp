/*
 * Answers the geometric and textual questions about page objects, mostly by visiting the object's
 * variant and recursing into group children. Paths and clips carry their position in their points,
 * while point text off a path, images, frames and tables keep a local rectangle plus an affine, so
 * the helpers at the top map corners for the latter and rewrite points for the former. A paragraph
 * frame's size comes from its cached layout when there is one: content_height feeds growth_offset
 * and local_corners, which feed bbox and the wrap outlines. Its box can therefore change once it
 * is laid out, and writers must go through mark_changed.
 */
#include "model/document_object.h"
#include "model/text_walk.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/utf8.h"

namespace document {

using geom::Affine;
using geom::Point;
using geom::Rect;

namespace {

// Tolerance below which a scale or length counts as zero, a scale as 1, and a shear term as
// absent.
constexpr double kScaleEps = 1e-9;

// The smallest box holding the points; a coordinate that is not a number is skipped once a
// number is held (fmin and fmax skip NaN).
Rect box_of(std::span<const Point> pts) {
    // Reads pts[0] unconditionally, so the span must not be empty; the callers here pass four
    // corners.
    Rect r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Point& p : pts.subspan(1)) {
        r.x0 = std::fmin(r.x0, p.x);
        r.y0 = std::fmin(r.y0, p.y);
        r.x1 = std::fmax(r.x1, p.x);
        r.y1 = std::fmax(r.y1, p.y);
    }
    return r;
}

// The corners run around the perimeter, which quad_bez needs to draw a rectangle and not a crossed
// shape.
std::array<Point, 4> rect_corners(double w, double h) { return {Point{0, 0}, {w, 0}, {w, h}, {0, h}}; }

std::array<Point, 4> mapped(const Affine& a, std::array<Point, 4> pts) {
    for (Point& p : pts) p = a.apply(p);
    return pts;
}

// Maps all four corners because a turn can make any of them the extreme one: a 2 by 1 box turned
// by 90 degrees has corners (0, 0), (0, 2), (-1, 2), (-1, 0) and so the box (-1, 0) to (0, 2).
Rect mapped_box(const Affine& a, const std::array<Point, 4>& pts) {
    const std::array<Point, 4> m = mapped(a, pts);
    return box_of(m);
}

// Curve bounding box of a path; (0, 0, 0, 0) for an empty or non-finite one.
Rect curve_box(const VectorPath& p) { return p.bounds().value_or(Rect{}); }

// The square root of the absolute determinant, that is, the geometric mean of the scaling:
// stretching by 4 in x alone gives 2, a pure turn or mirroring gives 1, a collapsing map gives 0.
double scale_of(const Affine& a) { return std::sqrt(std::abs(a.a * a.d - a.b * a.c)); }

double table_width(const TableObject& t) {
    double w = 0;
    for (double x : t.col_widths) w += x;
    return w;
}
double table_height(const TableObject& t) {
    double h = 0;
    for (double y : t.row_heights) h += y;
    return h;
}

// `before` must be the path's box from before the transform: default geometry is built in the old
// coordinates and then mapped like geometry that was set explicitly.
void transform_gradient(VectorPath& p, const Rect& before, const Affine& a, double s) {
    if (!p.fill || p.fill->is_solid()) return;
    // A half turn has b and c near zero and shows only in the negative signs of a and d.
    const bool turns = std::abs(a.b) > kScaleEps || std::abs(a.c) > kScaleEps || a.a < 0 || a.d < 0;
    const bool scales = std::abs(s - 1) > kScaleEps;
    std::visit(
        [&](auto& g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (!std::is_same_v<G, FillStyle::Solid>) {
                auto set_default = [&] {
                    if constexpr (std::is_same_v<G, FillStyle::Linear>) g.geom = default_linear(before);
                    else g.geom = default_radial(before);
                };
                // A turn cannot be expressed by geometry left unset, so the default is written out
                // first. A plain move leaves unset geometry unset.
                if (turns && !g.geom) set_default();
                if (p.scale_gradient) {
                    if (!g.geom) return;
                    if constexpr (std::is_same_v<G, FillStyle::Linear>) {
                        g.geom->start = a.apply(g.geom->start);
                        g.geom->end = a.apply(g.geom->end);
                    } else {
                        // A radial gradient has one radius, so an uneven stretch reaches it as the
                        // mean scale: 4 by 1 doubles it.
                        g.geom->center = a.apply(g.geom->center);
                        g.geom->radius *= s;
                    }
                    return;
                }
                // A gradient that must not scale with its path needs its old extent pinned down
                // before the path changes size.
                if (scales && !g.geom) set_default();
                if (!g.geom) return;
                if constexpr (std::is_same_v<G, FillStyle::Linear>) {
                    // Keep the gradient's length: move and turn it with the path, never stretch it.
                    const Point mid = (g.geom->start + g.geom->end) * 0.5;
                    const Point half = g.geom->end - mid;
                    Point h = a.apply_vector(half);
                    const double len = h.hypot();
                    // Only the direction of the mapped half is used. From (0, 0)–(10, 0) under a
                    // doubling, the half (5, 0) becomes (10, 0) and is cut back to (5, 0); around
                    // the new middle (10, 0) that gives (5, 0)–(15, 0), still 10 long. If the map
                    // flattens the half to nothing, the old one is kept, which avoids dividing by
                    // zero.
                    h = len > kScaleEps ? h * (half.hypot() / len) : half;
                    const Point m = a.apply(mid);
                    g.geom->start = m - h;
                    g.geom->end = m + h;
                } else {
                    g.geom->center = a.apply(g.geom->center);
                }
            }
        },
        p.fill->kind);
}

// Puts the live shape back on the mapped path when its parameters can still describe the result.
// It maps the shape's own unit axes to u and v, whose lengths are the scales along width and
// height.
void transform_shape(VectorPath& p, std::optional<LiveShape> shape, const Affine& a) {
    if (!shape) return;
    const double r = shape->rotation;
    const Point u = a.apply_vector({std::cos(r), std::sin(r)});
    const Point v = a.apply_vector({-std::sin(r), std::cos(r)});
    const double lu = u.hypot(), lv = v.hypot();
    // The axes must stay perpendicular. An unturned rectangle scaled by (2, 3) gives (2, 0) and
    // (0, 3) and passes; one turned by 45 degrees and scaled by (2, 1) gives a dot product of -1.5
    // and becomes a plain path.
    bool keeps = lu > kScaleEps && lv > kScaleEps && std::abs(u.dot(v)) < (lu * lv + 1) * 1e-6;
    // Kinds other than Rect have a single radius, so both axes must also scale alike.
    if (shape->kind != LiveShapeKind::Rect) keeps = keeps && std::abs(lu - lv) < (lu + lv + 1) * 1e-6;
    if (!keeps) return;  // map_points already dropped the shape
    shape->center = a.apply(shape->center);
    shape->rotation = std::atan2(u.y, u.x);
    if (shape->kind == LiveShapeKind::Rect) {
        shape->width *= lu;
        shape->height *= lv;
        // One corner radius serves both directions; the smaller scale keeps it from outgrowing the
        // shorter-scaled side.
        shape->corner *= std::min(lu, lv);
    } else {
        shape->radius *= lu;
        shape->corner *= lu;
    }
    // The anchors are rebuilt from the updated parameters so that outline and shape agree. This
    // has to come before the shape is moved from.
    p.anchors = shape->anchors();
    p.subpaths.clear();
    p.shape = std::move(shape);
}

// The order matters: the old box is taken from the source, and the live shape is restored last
// because it replaces the mapped anchors.
VectorPath transform_path(const VectorPath& src, const Affine& a) {
    const double s = scale_of(a);
    const Rect before = curve_box(src);
    VectorPath p = src.map_points([&a](Point q) { return a.apply(q); });
    transform_gradient(p, before, a, s);
    // A collapsing map leaves the stroke width and dashes alone instead of turning them to zero.
    if (s > kScaleEps && p.scale_stroke && std::abs(s - 1) > kScaleEps) {
        p.stroke_width *= s;
        if (p.dash)
            for (double& d : *p.dash) d *= s;
    }
    transform_shape(p, src.shape, a);
    return p;
}

// Multiplies the lengths stored in the frame and its text by s. It does not touch xform, so the
// caller has to divide the same factor out of it.
void scale_frame(ParagraphText& f, double s) {
    for (richtext::Paragraph& para : f.content.paragraphs) {
        para.style.space_before *= s;
        para.style.space_after *= s;
        para.style.first_indent *= s;
        para.style.left_indent *= s;
        para.style.right_indent *= s;
        for (richtext::TextRun& r : para.runs) {
            r.size *= s;
            r.tracking *= s;
            r.baseline_shift *= s;
        }
    }
    if (f.frame.height) *f.frame.height *= s;
    if (auto* box = std::get_if<FrameKind::Box>(&f.frame.kind.kind)) box->width *= s;
    f.frame.inset *= s;
    f.frame.column_gap *= s;
}

}  // namespace

// ---- Records ----------------------------------------------------------------------------------

bool operator==(const ImageObject& a, const ImageObject& b) {
    // Copies usually share the bytes, so the pointer test spares a full comparison. Two null
    // pointers are equal; a null one never equals a set one.
    const bool same_data = a.data == b.data || (a.data && b.data && *a.data == *b.data);
    return same_data && a.ext == b.ext && a.xform == b.xform && a.opacity == b.opacity && a.blend == b.blend &&
           a.shadow == b.shadow && a.border == b.border && a.seq == b.seq;
}

bool operator==(const ParagraphText& a, const ParagraphText& b) {
    return a.opacity == b.opacity && a.blend == b.blend && a.shadow == b.shadow && a.xform == b.xform &&
           a.frame == b.frame && a.content == b.content && a.seq == b.seq && a.id == b.id && a.flow == b.flow &&
           a.next == b.next && a.toc == b.toc;
}

std::optional<geom::BezPath> ImageObject::border_path() const {
    if (!border) return std::nullopt;
    // The corner is given in page units but the outline is built in pixels and mapped afterwards,
    // so it is divided by the mean axis scale. With a corner of 10 and a scale of 0.5, rho is 20
    // pixels, which still comes out as 10 on the page.
    const double s = (std::hypot(xform.a, xform.b) + std::hypot(xform.c, xform.d)) / 2;
    const double w = image.width, h = image.height;
    double rho = s > kScaleEps ? border->corner / s : 0.0;
    // Half the shorter side is the most a corner can take; the outer max turns a negative radius
    // into a square corner.
    rho = std::max(std::min({rho, w / 2, h / 2}), 0.0);
    geom::BezPath out = rho > 1e-6 ? geom::rounded_rect({0, 0, w, h}, rho, 0.1) : geom::rect_path({0, 0, w, h});
    out.apply_affine(xform);
    return out;
}

double TextFrame::width() const {
    if (const auto* b = std::get_if<FrameKind::Box>(&kind.kind)) return b->width;
    if (const auto* p = std::get_if<FrameKind::Page>(&kind.kind)) return p->width;
    // An empty or non-finite outline gives a width of 0, which usable_width then raises to 1.
    const Rect r = curve_box(std::get<FrameKind::Shape>(kind.kind).path);
    return r.x1 - r.x0;
}

double TextFrame::usable_width() const { return std::max(width() - 2 * inset, 1.0); }

namespace {

// The text's height: the cached layout's, else one line at the largest run size.
double text_height(const ParagraphText& f) {
    if (f.layout) return f.layout->height;
    if (f.content.paragraphs.empty()) return 1.2;
    // Starting at 1 gives a frame without runs, or with tiny ones, a height of at least 1.2; fmax
    // passes over a size that is NaN.
    double largest = 1.0;
    for (const richtext::Paragraph& p : f.content.paragraphs)
        for (const richtext::TextRun& r : p.runs) largest = std::fmax(largest, r.size);
    return 1.2 * largest;
}

// How far a frame that grows at the top has grown above its origin (as a negative y).
double growth_offset(const TextFrame& frame, double total) {
    if (!frame.auto_grow_top) return 0;
    // With a set height of 100 and a total of 140 the growth is 40: all of it goes up (-40) when
    // only the top grows, half (-20) when both edges do. Without a set height the whole total
    // counts as growth.
    const double g = std::max(total - frame.height.value_or(0.0), 0.0);
    return frame.auto_grow_bottom ? -g / 2 : -g;
}

}  // namespace

double ParagraphText::content_height() const {
    const double grown = 2 * frame.inset + text_height(*this);
    if (!frame.height) return grown;
    // The set height is a minimum for a growing frame. A fixed frame keeps its height even when
    // the text overflows.
    if (frame.auto_grow_top || frame.auto_grow_bottom) return std::max(*frame.height, grown);
    return *frame.height;
}

double ParagraphText::content_dy() const {
    // Growing frames fit their text, so vertical alignment does not apply; the text simply starts
    // at the raised top.
    if (frame.auto_grow_top || frame.auto_grow_bottom) return growth_offset(frame, content_height());
    if (!frame.height || frame.kind.is_page()) return 0;
    // Without a layout the set height stands in for the text's, which leaves no room to move it.
    const double free = *frame.height - 2 * frame.inset - (layout ? layout->height : *frame.height);
    // A height of 100, an inset of 5 and a layout of 60 leave 30 free: Middle moves the text by
    // 15, Bottom by 30. Overflowing text makes the free space negative, and the max keeps its
    // start at the top.
    switch (frame.valign) {
        case richtext::VAlign::Middle: return std::max(free / 2, 0.0);
        case richtext::VAlign::Bottom: return std::max(free, 0.0);
        case richtext::VAlign::Top:
        case richtext::VAlign::Justify: break;
    }
    return 0;
}

std::array<Point, 4> ParagraphText::local_corners() const {
    const double t = content_height();
    // With a set height of 100, a total of 140 and growth both ways, the frame spans y from -20 to
    // 120. The minimum side of 1 keeps the corners from collapsing into a line.
    const double u = growth_offset(frame, t);
    const double w = std::max(frame.width(), 1.0), h = std::max(t, 1.0);
    return {Point{0, u}, {w, u}, {w, u + h}, {0, u + h}};
}

// ---- Shared attributes ------------------------------------------------------------------------

std::uint32_t Object::seq() const noexcept {
    // Relies on every kind having a member of this name, as do opacity and blend; a new kind
    // without them will not compile.
    return std::visit([](const auto& o) { return o.seq; }, kind);
}
float Object::opacity() const noexcept {
    return std::visit([](const auto& o) { return o.opacity; }, kind);
}
std::uint8_t Object::blend() const noexcept {
    return std::visit([](const auto& o) { return o.blend; }, kind);
}
void Object::set_opacity(float v) {
    // On a group this sets the group's own value and leaves the children's as they are.
    std::visit([v](auto& o) { o.opacity = clamp_opacity(v); }, kind);
}
void Object::set_blend(std::uint8_t code) {
    std::visit([code](auto& o) { o.blend = clamp_blend(code); }, kind);
}

// ---- Bounding box -----------------------------------------------------------------------------

bool is_body_frame(const Object& obj) {
    const auto* f = obj.get_if<ParagraphText>();
    return f && f->frame.kind.is_page();
}

geom::Rect Object::bbox() const {
    struct Visitor {
        Rect operator()(const VectorPath& p) const { return curve_box(p); }
        Rect operator()(const TextObject& t) const {
            if (t.path) {
                Rect r = curve_box(*t.path);
                // The glyphs stand off the path, so its box is extended above and below by the
                // larger of ascent and descent, at least 1.
                const double m = std::max({t.ascent, t.descent, 1.0});
                r.y0 -= m;
                r.y1 += m;
                return r;
            }
            return mapped_box(t.xform, rect_corners(std::max(t.width, 1.0), t.ascent + t.descent));
        }
        Rect operator()(const ImageObject& i) const {
            return mapped_box(i.xform, rect_corners(i.image.width, i.image.height));
        }
        Rect operator()(const ParagraphText& f) const { return mapped_box(f.xform, f.local_corners()); }
        Rect operator()(const Group& g) const {
            // The clip decides the box even when children reach beyond it or there are none.
            if (g.clip) return curve_box(*g.clip);
            if (g.children.empty()) return {};
            // Starts from the first child, since uniting with an empty rectangle would pull the
            // page origin into the box.
            Rect r = g.children.front().bbox();
            for (std::size_t i = 1; i < g.children.size(); ++i) r = r.united(g.children[i].bbox());
            return r;
        }
        Rect operator()(const TableObject& t) const {
            return mapped_box(t.xform, rect_corners(table_width(t), table_height(t)));
        }
    };
    return std::visit(Visitor{}, kind);
}

// ---- Transformed copy -------------------------------------------------------------------------

Object Object::transformed(const geom::Affine& a) const {
    struct Visitor {
        const Affine& a;
        Object operator()(const VectorPath& p) const { return transform_path(p, a); }
        Object operator()(const TextObject& t) const {
            TextObject r = t;
            // Text on a path is placed by the path's points, so these are mapped and xform stays
            // as it is.
            if (r.path) r.path = r.path->map_points([this](Point q) { return a.apply(q); });
            else r.xform = a * r.xform;
            return r;
        }
        Object operator()(const ImageObject& i) const {
            ImageObject r = i;
            r.xform = a * r.xform;
            return r;
        }
        Object operator()(const TableObject& t) const {
            TableObject r = t;
            r.xform = a * r.xform;
            return r;
        }
        Object operator()(const ParagraphText& f) const {
            ParagraphText r = f;
            r.xform = a * r.xform;
            const double s = scale_of(a);
            // The tolerance is wider than kScaleEps so that rounding in a pure turn does not
            // rewrite every text size.
            if (s > kScaleEps && std::abs(s - 1) > 1e-6) {
                // The scale goes into the sizes, so that text stays crisp and editable at its size.
                scale_frame(r, s);
                // Takes out the factor that scale_frame put into the sizes, so the page result is
                // the same: doubling a frame of unit scale gives doubled sizes and a unit scale
                // again. A 4 by 1 stretch has s = 2 and leaves 2 by 0.5 here. The translation is
                // already in page units and must not be divided.
                r.xform.a /= s;
                r.xform.b /= s;
                r.xform.c /= s;
                r.xform.d /= s;
            }
            // Runs after a plain move too, so the copy does not pass for the source's text state
            // in caches that compare revisions.
            mark_changed(r);
            return r;
        }
        Object operator()(const Group& g) const {
            // Built field by field to avoid copying the children twice, so a field added to
            // GroupOf must be added here as well. Shadow and wrap margins are carried over
            // unscaled.
            Group r;
            r.children.reserve(g.children.size());
            // Children are in page coordinates, so each takes the whole transform; the group
            // stores none.
            for (const Object& c : g.children) r.children.push_back(c.transformed(a));
            if (g.clip) r.clip = g.clip->map_points([this](Point q) { return a.apply(q); });
            r.opacity = g.opacity;
            r.blend = g.blend;
            r.shadow = g.shadow;
            r.wrap = g.wrap;
            r.wrap_margins = g.wrap_margins;
            r.wrap_box = g.wrap_box;
            r.seq = g.seq;
            return r;
        }
    };
    return std::visit(Visitor{a}, kind);
}

// ---- Labels -----------------------------------------------------------------------------------

namespace {

// The words of a label as the text comes, piece by piece; it stops reading at the 21st
// character, which is all it takes to know whether the label is cut.
class Snippet {
public:
    // False once the label is known.
    bool feed(std::string_view text) {
        for (char32_t c : utf8::chars(text)) {
            if (u_isUWhiteSpace(UChar32(c))) {
                // White space is only remembered, and written when another word follows, so
                // leading and trailing space vanish and runs of it collapse. The flag outlives the
                // call: a word split over two text runs stays whole, and a space at the end of one
                // run still separates the next.
                pending_space_ = !joined_.empty();
                continue;
            }
            if (pending_space_) joined_.push_back(U' ');
            pending_space_ = false;
            joined_.push_back(c);
            if (joined_.size() > kShown) return false;
        }
        return true;
    }

    std::optional<std::string> finish() {
        if (joined_.empty()) return std::nullopt;
        if (joined_.size() > kShown) {
            // At this point 21 characters are held; 19 stay and the ellipsis makes 20. A label of
            // exactly 20 is left whole.
            joined_.resize(kShown - 1);
            joined_.push_back(U'\u2026');
        }
        return utf8::from_u32(joined_);
    }

private:
    // Counts code points, not bytes, so a cut never splits a UTF-8 sequence.
    static constexpr std::size_t kShown = 20;
    std::u32string joined_;
    bool pending_space_ = false;
};

}  // namespace

std::optional<std::string> name_snippet(std::string_view text) {
    Snippet s;
    s.feed(text);
    return s.finish();
}

std::optional<std::string> name_snippet(const richtext::RichText& text) {
    Snippet s;
    for (std::size_t i = 0; i < text.paragraphs.size(); ++i) {
        // The line break counts as white space and keeps the last word of one paragraph apart from
        // the first of the next.
        if (i > 0 && !s.feed("\n")) break;
        bool more = true;
        for (const richtext::TextRun& r : text.paragraphs[i].runs)
            if (!(more = s.feed(r.text))) break;
        // The inner break leaves only the loop over runs; this one ends the walk over paragraphs.
        if (!more) break;
    }
    return s.finish();
}

std::string Object::label() const {
    struct Visitor {
        std::string operator()(const VectorPath& p) const {
            // A given name is shown in full, without the cut that text snippets get.
            return p.name ? *p.name : fmt::format("Path {}", p.seq);
        }
        std::string operator()(const TextObject& t) const {
            return name_snippet(t.content).value_or(fmt::format("Text {}", t.seq));
        }
        std::string operator()(const ImageObject& i) const { return fmt::format("Image {}", i.seq); }
        std::string operator()(const ParagraphText& f) const {
            return name_snippet(f.content).value_or(fmt::format("Paragraph {}", f.seq));
        }
        std::string operator()(const Group& g) const {
            // The count covers direct children, so a nested group counts as one.
            if (g.clip) return fmt::format("Clip Group {} ({})", g.seq, g.children.size());
            return fmt::format("Group {} ({})", g.seq, g.children.size());
        }
        std::string operator()(const TableObject& t) const {
            return fmt::format("Table {} ({}\u00d7{})", t.seq, t.cols(), t.rows());
        }
    };
    return std::visit(Visitor{}, kind);
}

// ---- Rich contents ----------------------------------------------------------------------------

void Object::rich_contents(std::vector<const richtext::RichText*>& out) const {
    // The pointers lead into this object and hold only while it lives and its texts are not moved.
    for_each_rich_text(*this, [&](std::uint64_t, const richtext::RichText& t) { out.push_back(&t); });
}

void Object::for_rich_contents_mut(const std::function<bool(richtext::RichText&)>& edit) {
    if (auto* f = get_if<ParagraphText>()) {
        // The note-area test comes first, so `edit` never sees such a frame; mark_changed follows
        // only when `edit` reports a change, which keeps the layout of untouched text.
        if (!f->frame.note_area && edit(f->content)) mark_changed(*f);
    } else if (auto* t = get_if<TableObject>()) {
        for (auto& row : t->cells)
            for (TableCell& c : row)
                if (edit(c.content)) mark_changed(c);
    } else if (auto* g = get_if<Group>()) {
        for (Object& c : g->children) c.for_rich_contents_mut(edit);
    }
}

// ---- Wrap outlines ----------------------------------------------------------------------------

void collect_wrap_outlines(const Object& obj, std::vector<WrapOutline>& out) {
    auto quad = [&out](const Affine& a, std::array<Point, 4> corners) {
        out.push_back({quad_bez(mapped(a, corners)), {}});
    };
    if (const auto* p = obj.get_if<VectorPath>()) {
        // Half the stroke lies outside the path, so a width of 4 gives margins of 2; a stroke that
        // is off adds nothing.
        const double m = p->stroke_on ? p->stroke_width / 2 : 0.0;
        out.push_back({p->to_bez(), {m, m, m, m}});
    } else if (const auto* t = obj.get_if<TextObject>()) {
        if (t->path) {
            // The path itself is not the text's outline, so the upright box around it stands in.
            const Rect b = obj.bbox();
            out.push_back({quad_bez({Point{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}}), {}});
        } else {
            quad(t->xform, rect_corners(std::max(t->width, 1.0), t->ascent + t->descent));
        }
    } else if (const auto* i = obj.get_if<ImageObject>()) {
        quad(i->xform, rect_corners(i->image.width, i->image.height));
    } else if (const auto* f = obj.get_if<ParagraphText>()) {
        quad(f->xform, f->local_corners());
    } else if (const auto* tb = obj.get_if<TableObject>()) {
        quad(tb->xform, rect_corners(table_width(*tb), table_height(*tb)));
    } else if (const auto* g = obj.get_if<Group>()) {
        // Each child contributes its full outline; the group's clip does not cut it.
        for (const Object& c : g->children) {
            const auto* cf = c.get_if<ParagraphText>();
            // The skip applies to children only: a body frame passed in directly still gives its
            // outline.
            if (cf && cf->frame.kind.is_page()) continue;
            collect_wrap_outlines(c, out);
        }
    }
}

std::optional<std::vector<geom::Point>> wrap_polygon(const Object& obj, std::size_t limit) {
    std::vector<WrapOutline> outlines;
    collect_wrap_outlines(obj, outlines);
    // A group passes if it comes down to a single leaf.
    if (outlines.size() != 1) return std::nullopt;
    const Rect b = obj.bbox();
    // Written as a negated test so that a NaN extent is refused too; it also guards the divisions
    // below.
    if (!(b.x1 - b.x0 > 0.5 && b.y1 - b.y0 > 0.5)) return std::nullopt;
    std::vector<Point> pts;
    for (const geom::Polyline& pl : geom::flatten(outlines.front().path, 0.5))
        pts.insert(pts.end(), pl.points.begin(), pl.points.end());
    const std::size_t n = pts.size();
    if (n <= 2) return std::nullopt;
    const std::size_t k = std::max<std::size_t>(limit, 3);
    // Rounds n / k up so that the limit holds: 100 points with a limit of 30 give a step of 4 and
    // 25 points, while 10 points give a step of 1 and all stay.
    const std::size_t step = std::max<std::size_t>((n + k - 1) / k, 1);
    std::vector<Point> out;
    // The clamp matters when the outline reaches past the box, as with a single child larger than
    // its group's clip.
    for (std::size_t i = 0; i < n; i += step)
        out.push_back({std::clamp((pts[i].x - b.x0) / (b.x1 - b.x0), 0.0, 1.0),
                       std::clamp((pts[i].y - b.y0) / (b.y1 - b.y0), 0.0, 1.0)});
    // Thinning can leave too few: 4 points with a limit of 3 give a step of 2 and only 2 points,
    // hence no polygon.
    if (out.size() < 3) return std::nullopt;
    return out;
}

}  // namespace document
