/*
 * Frames the current page inside the canvas work area and lays out the page stack around it.
 * Changes of work area, fit mode or zoom settle the zoom first and then derive the offset from it,
 * so the offset follows from the other fields and no scroll position is carried over. The stack
 * functions keep no state: they place pages in one absolute layout and subtract the current page's
 * origin, which puts that page at (0, 0), the space the viewport maps to the screen.
 */
#include "model/view.h"

#include <algorithm>
#include <cmath>

namespace view {
namespace {

constexpr double kRowGap = 24;     // between rows of the stack, points
constexpr double kSpreadGap = 12;  // between facing pages, points
constexpr double kTopGap = 18;     // above a page whose whole height fits, pixels
constexpr double kRefitThreshold = 0.5;

double clamp_zoom(double z) {
    // A NaN zoom would poison every later transform; the smallest zoom is a safe place to land.
    if (std::isnan(z)) return kMinZoom;
    return std::clamp(z, kMinZoom, kMaxZoom);
}

}  // namespace

void Viewport::frame() {
    const double w = work.width(), h = work.height();
    const auto [c0, c1] = content_span.value_or(std::pair{0.0, page_w});
    if (w >= (c1 - c0) * zoom) {
        const double centre = anchor_x.value_or(work.x0 + w / 2);
        offset.x = centre - zoom * (c0 + c1) / 2;
    } else {
        offset.x = work.x0 - zoom * c0;
    }
    // The gap is given only when page and gap fit together: 792 + 18 = 810 exceeds a height of
    // 700, so that page starts flush with the top.
    offset.y = zoom * page_h + kTopGap <= h ? work.y0 + kTopGap : work.y0;
    framed = true;
}

// The zoom comes before frame(), which reads it. After clamping, a page-width fit may no longer
// fill the width exactly.
void Viewport::apply_fit() {
    if (fit == Fit::PageWidth) zoom = work.width() / page_w;
    zoom = clamp_zoom(zoom);
    frame();
}

void Viewport::set_work(double x, double y, double w, double h, double page_width, double page_height) {
    w = std::max(w, 1.0);
    h = std::max(h, 1.0);
    page_width = std::max(page_width, 1.0);
    page_height = std::max(page_height, 1.0);
    // The differences must be taken before the fields below are overwritten, or nothing would ever
    // count as changed.
    const double d_pw = std::abs(page_width - page_w), d_ph = std::abs(page_height - page_h);
    const double d_w = std::abs(w - work.width()), d_h = std::abs(h - work.height());
    work = {x, y, x + w, y + h};
    page_w = page_width;
    page_h = page_height;
    if (d_pw > kRefitThreshold) {
        if (fit != Fit::None)
            apply_fit();
        else
            frame();
    } else if (fit != Fit::None) {
        // A fit mode also reacts to the work height, which decides the top gap. Without one, a
        // change of height alone keeps the present offset.
        if (d_ph > kRefitThreshold || d_w > kRefitThreshold || d_h > kRefitThreshold || !framed) apply_fit();
    } else if (d_ph > kRefitThreshold || d_w > kRefitThreshold || !framed) {
        frame();
    }
}

void Viewport::fit_page_width() {
    fit = Fit::PageWidth;
    apply_fit();
}

void Viewport::reframe_to_top() { frame(); }

void Viewport::zoom_at(double, double, double factor) {
    zoom = clamp_zoom(zoom * factor);
    // Leaving the fit mode keeps a later set_work from replacing the zoom chosen here.
    fit = Fit::None;
    frame();
}

geom::Affine Viewport::doc_to_phys(double scale) const {
    return {scale * zoom, 0, 0, scale * zoom, scale * offset.x, scale * offset.y};
}

// The position is how far `lo` lies left of the work area, held between 0 and content - visible. A
// span 0 to 1000 at zoom 1 with visible 600 and offset 150 left of the work edge gives 150;
// content that fits gives 0.
ScrollSpan Viewport::h_scroll_span(double lo, double hi) const {
    const double content = std::max(hi - lo, 0.0) * zoom;
    const double visible = work.width();
    const double position =
        std::min(std::max(content - visible, 0.0), std::max(work.x0 - (lo * zoom + offset.x), 0.0));
    return {content, visible, position};
}

ScrollSpan Viewport::v_scroll_span(double lo, double hi) const {
    const double content = std::max(hi - lo, 0.0) * zoom;
    const double visible = work.height();
    const double position =
        std::min(std::max(content - visible, 0.0), std::max(work.y0 - (lo * zoom + offset.y), 0.0));
    return {content, visible, position};
}

namespace {

// In a spread, even indices take the right column and odd ones the left. Page 0 stands alone at
// the right of row 0, then pages 1 and 2 share row 1, since floor(2 / 2) and floor(3 / 2) are both
// 1.
geom::Point absolute_origin(std::uint32_t i, bool spread, double pw, double ph) {
    const double py = ph + kRowGap;
    if (!spread) return {0, i * py};
    const double px = pw + kSpreadGap;
    return {((i + 1) % 2) * px, std::floor((i + 1.0) / 2) * py};
}

}  // namespace

geom::Point stack_page_origin(std::uint32_t index, std::uint32_t current, bool spread, double page_w,
                              double page_h) {
    return absolute_origin(index, spread, page_w, page_h) - absolute_origin(current, spread, page_w, page_h);
}

geom::Rect stack_span(std::uint32_t current, std::uint32_t count, bool spread, double page_w, double page_h) {
    const std::uint32_t n = std::max<std::uint32_t>(count, 1);
    const geom::Point base = absolute_origin(current, spread, page_w, page_h);
    if (!spread) {
        // Tops grow with the index, so the first and last page bound the column.
        const double top0 = absolute_origin(0, false, page_w, page_h).y - base.y;
        const double top1 = absolute_origin(n - 1, false, page_w, page_h).y - base.y;
        return {0, top0, page_w, top1 + page_h};
    }
    geom::Rect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (std::uint32_t i = 0; i < n; ++i) {
        const geom::Point p = absolute_origin(i, true, page_w, page_h) - base;
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x + page_w);
        r.y1 = std::max(r.y1, p.y + page_h);
    }
    return r;
}

std::vector<std::uint32_t> stack_visible_pages(const geom::Rect& visible, std::uint32_t current,
                                               std::uint32_t count, bool spread, double page_w,
                                               double page_h) {
    std::vector<std::uint32_t> out;
    stack_visible_pages(visible, current, count, spread, page_w, page_h, out);
    return out;
}

void stack_visible_pages(const geom::Rect& visible, std::uint32_t current, std::uint32_t count, bool spread,
                         double page_w, double page_h, std::vector<std::uint32_t>& out) {
    out.clear();
    // Written as negated comparisons so that NaN edges are rejected along with empty rectangles.
    if (!(visible.x0 < visible.x1) || !(visible.y0 < visible.y1)) return;
    const geom::Point base = absolute_origin(current, spread, page_w, page_h);
    std::uint32_t first = 0, last = count;
    if (!spread && count > 0) {
        // One column: only the rows the rectangle crosses can be visible, so a long document
        // costs nothing per page here.
        const double py = page_h + kRowGap;
        const double lo = std::floor((visible.y0 + base.y - page_h) / py);
        const double hi = std::ceil((visible.y1 + base.y) / py);
        // The bounds are clamped as doubles first, because converting an out-of-range double to an
        // integer is undefined. They may be a page too wide: with page height 792 and y from 1000
        // to 1700 seen from page 0, the range is pages 0 to 3, and the exact test below keeps 1
        // and 2.
        first = lo <= 0 ? 0 : lo >= count ? count : static_cast<std::uint32_t>(lo);
        last = hi <= 0 ? 0 : hi >= count ? count : static_cast<std::uint32_t>(hi) + 1;
        last = std::min(last, count);
    }
    for (std::uint32_t i = first; i < last; ++i) {
        const geom::Point p = absolute_origin(i, spread, page_w, page_h) - base;
        if (visible.x1 > p.x && visible.x0 < p.x + page_w && visible.y1 > p.y && visible.y0 < p.y + page_h)
            out.push_back(i);
    }
}

std::optional<double> page_flip_remaining(double t) {
    // NaN counts as over, and a negative t gives the full 1. At t = 0.125, u is 0.5 and the result
    // 0.125.
    if (!(t < 0.25)) return std::nullopt;
    const double u = 1 - std::min(std::max(4 * t, 0.0), 1.0);
    return u * u * u;
}

}  // namespace view
