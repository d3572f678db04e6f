// Handle drags that change an object's own size fields instead of stretching it: a lone frame's
// width and height, a lone table's columns and rows, the frames of a text-wrap group; and the
// drags of the objects inside a selected text-wrap group. None of them is recorded for Transform
// Again: repeating a resize of one frame's fields on another selection means nothing.
#include <algorithm>
#include <cmath>

#include "model/document.h"
#include "tools/interact.h"
#include "tools/interact_detail.h"

namespace interact::detail {

using document::Document;
using document::Object;
using document::ParagraphText;
using document::TableObject;
using geom::Affine;
using geom::Point;
using tools::SelectDrag;

namespace {

constexpr double kMinFrameWidth = 24.0;
constexpr double kMinTextHeight = 8.0;
constexpr double kMinRow = 22.0;
constexpr double kMinColumn = 24.0;
constexpr double kCornerReach = 12.0;  // pixels

bool left_knob(std::uint8_t k) { return k == 0 || k == 6 || k == 7; }
bool top_knob(std::uint8_t k) { return k == 0 || k == 1 || k == 2; }
bool width_knob(std::uint8_t k) { return k != 1 && k != 5 && k < 8; }
bool height_knob(std::uint8_t k) { return k != 3 && k != 7 && k < 8; }

bool is_wrap_group(const Object& o) {
    const auto* g = o.get_if<document::Group>();
    return g && g->wrap;
}

// A frame's new width from its press copy; the left knobs keep its right edge where it was. The
// horizontal shift in frame coordinates is returned for the caller to fold into the placement.
double resize_frame_width(const ParagraphText& copy, ParagraphText& f, double sx) {
    const double w = copy.frame.width();
    const double W = std::max(sx * w, kMinFrameWidth);
    if (auto* box = std::get_if<document::FrameKind::Box>(&f.frame.kind.kind)) box->width = W;
    return w - W;
}

void resize_frame(const ParagraphText& copy, ParagraphText& f, std::uint8_t knob, double sx, Point at) {
    double dx = 0, dy = 0;
    if (width_knob(knob)) {
        const double shift = resize_frame_width(copy, f, sx);
        if (left_knob(knob)) dx = shift;
    }
    if (height_knob(knob)) {
        const double h0 = copy.content_height();
        const double t = copy.xform.f;
        const double wanted = top_knob(knob) ? (t + h0) - at.y : at.y - t;
        const double h = std::max(wanted, std::max(copy.content.max_size(), kMinTextHeight));
        f.frame.height = h;
        if (top_knob(knob)) dy = h0 - h;
    }
    // One placement for both axes, so that a corner knob keeps the opposite corner fixed.
    f.xform = copy.xform * Affine::translate(dx, dy);
    document::mark_changed(f);
}

double sum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

void resize_table(const TableObject& copy, TableObject& t, std::uint8_t knob, double sx, double sy) {
    if (width_knob(knob)) {
        const std::size_t n = std::min(copy.col_widths.size(), t.col_widths.size());
        for (std::size_t i = 0; i < n; ++i) t.col_widths[i] = std::max(copy.col_widths[i] * sx, kMinColumn);
    }
    if (height_knob(knob)) {
        t.row_min.resize(copy.row_heights.size());
        for (std::size_t i = 0; i < copy.row_heights.size(); ++i)
            t.row_min[i] = std::max(copy.row_heights[i] * sy, kMinRow);
        const std::size_t n = std::min(copy.row_heights.size(), t.row_heights.size());
        for (std::size_t i = 0; i < n; ++i) t.row_heights[i] = std::max(copy.row_heights[i] * sy, kMinRow);
    }
    const double tx = left_knob(knob) ? sum(copy.col_widths) - sum(t.col_widths) : 0.0;
    const double ty = top_knob(knob) ? sum(copy.row_heights) - sum(t.row_heights) : 0.0;
    t.xform = copy.xform * Affine::translate(tx, ty);
    for (auto& row : t.cells)
        for (document::TableCell& c : row) document::mark_changed(c);
}

void resize_wrap_group(const document::Group& copy, document::Group& g, std::uint8_t knob, double sx) {
    if (!width_knob(knob)) return;
    const std::size_t n = std::min(copy.children.size(), g.children.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto* c = copy.children[i].get_if<ParagraphText>();
        auto* f = g.children[i].get_if<ParagraphText>();
        if (!c || !f) continue;
        const double shift = resize_frame_width(*c, *f, sx);
        f->xform = left_knob(knob) ? c->xform * Affine::translate(shift, 0) : c->xform;
        document::mark_changed(*f);
    }
}

}  // namespace

bool resize_single(Document& page, const SelectDrag::Scale& sc, Point at) {
    if (sc.snapshot.size() != 1) return false;
    const auto& [index, copy] = sc.snapshot.front();
    const bool frame = copy.get_if<ParagraphText>() && !document::is_body_frame(copy);
    const bool table = copy.get_if<TableObject>() != nullptr;
    const bool wrap = is_wrap_group(copy);
    if (!frame && !table && !wrap) return false;
    // The kinds that resize their own fields never fall back to stretching, even when the object
    // at the index changed kind meanwhile.
    if (index >= page.objects.size()) return true;
    Object& obj = page.objects[index];
    const double sx = factor(at.x, sc.handle.x, sc.fixed.x);
    const double sy = factor(at.y, sc.handle.y, sc.fixed.y);
    if (frame) {
        if (auto* f = obj.get_if<ParagraphText>()) resize_frame(*copy.get_if<ParagraphText>(), *f, sc.knob, sx, at);
    } else if (table) {
        if (auto* t = obj.get_if<TableObject>()) resize_table(*copy.get_if<TableObject>(), *t, sc.knob, sx, sy);
    } else if (auto* g = obj.get_if<document::Group>()) {
        resize_wrap_group(*copy.get_if<document::Group>(), *g, sc.knob, sx);
    }
    return true;
}

std::optional<SelectDrag> begin_wrap_member(const Document& page, const view::Viewport& vp, double sx, double sy) {
    if (page.selection.size() != 1 || !page.primary || *page.primary != page.selection[0] ||
        *page.primary >= page.objects.size())
        return std::nullopt;
    const std::size_t gi = *page.primary;
    const auto* g = page.objects[gi].get_if<document::Group>();
    if (!g || !g->wrap) return std::nullopt;
    const Point at = vp.to_page(sx, sy);
    auto member = [&](std::size_t i, bool resize) {
        const geom::Rect b = g->children[i].bbox();
        return SelectDrag{SelectDrag::WrapMember{g->children[i], gi, i, at, {b.x1, b.y1}, {b.x0, b.y0}, resize}};
    };
    for (std::size_t i = g->children.size(); i-- > 0;) {
        if (g->children[i].get_if<ParagraphText>()) continue;
        const geom::Rect b = g->children[i].bbox();
        if ((vp.to_screen({b.x1, b.y1}) - Point{sx, sy}).hypot() <= kCornerReach) return member(i, true);
    }
    for (std::size_t i = g->children.size(); i-- > 0;) {
        if (g->children[i].get_if<ParagraphText>()) continue;
        const geom::Rect b = g->children[i].bbox();
        if (b.x0 <= at.x && at.x < b.x1 && b.y0 <= at.y && at.y < b.y1) return member(i, false);
    }
    return std::nullopt;
}

void apply_wrap_member(Document& page, const SelectDrag::WrapMember& m, Point at) {
    Affine a;
    if (m.resize) {
        const double fx = factor(at.x, m.bottom_right.x, m.top_left.x);
        const double fy = factor(at.y, m.bottom_right.y, m.top_left.y);
        a = Affine::translate(m.top_left.x, m.top_left.y) * Affine::scale(fx, fy) *
            Affine::translate(-m.top_left.x, -m.top_left.y);
    } else {
        a = Affine::translate(at.x - m.press.x, at.y - m.press.y);
    }
    if (m.group >= page.objects.size()) return;
    auto* g = page.objects[m.group].get_if<document::Group>();
    if (!g || m.index >= g->children.size()) return;
    g->children[m.index] = m.member.transformed(a);
    for (Object& c : g->children)
        if (auto* f = c.get_if<ParagraphText>()) document::mark_changed(*f);
}

}  // namespace interact::detail
