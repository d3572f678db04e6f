// The canvas view of the editing view: zoom, scroll offset and fit mode, and the geometry of the
// page stack (pages one below the other, or as two-page spreads, around the current page).
//
// Page geometry is in points, y down, relative to the current page's top-left corner; screen
// geometry is in logical pixels. A page point p shows at `offset` + `zoom` × p. It sits beside
// the page model so that both the drawing tools and the scene can read it.
#pragma once

#include "base/geom.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace view {

enum class Fit : std::uint8_t { None = 0, PageWidth = 1 };

inline constexpr double kMinZoom = 0.05;
inline constexpr double kMaxZoom = 64.0;

// Scrollbar metrics in screen pixels.
struct ScrollSpan {
    double content = 0;
    double visible = 0;
    double position = 0;
    bool operator==(const ScrollSpan&) const = default;
};

struct Viewport {
    // When set, framing centres the content on this screen x instead of the work area's middle.
    std::optional<double> anchor_x;
    // Horizontal extent framed, in points from the current page's left edge; absent means
    // (0, page width).
    std::optional<std::pair<double, double>> content_span;
    geom::Point offset{220, 90};
    double zoom = 1.0;
    // The middle of the canvas in screen points, where pasted and placed content lands.
    geom::Point view_centre{640, 400};
    geom::Rect work{0, 0, 1000, 700};
    double page_w = 612, page_h = 792;
    bool framed = false;
    Fit fit = Fit::None;

    // Records the canvas work area and the current page size (each side raised to at least 1)
    // and refits or reframes when they changed by more than half a pixel (or nothing was framed
    // yet).
    void set_work(double x, double y, double w, double h, double page_width, double page_height);
    void fit_page_width();
    // Puts the top of the current page back at the top of the work area at the current zoom.
    void reframe_to_top();
    // Multiplies the zoom, leaves any fit mode and frames. The point is accepted for the
    // callers' sake; the view is framed to the top of the page whatever it is.
    void zoom_at(double x, double y, double factor);

    // A screen position (logical pixels) as a page point, and back.
    geom::Point to_page(double sx, double sy) const { return {(sx - offset.x) / zoom, (sy - offset.y) / zoom}; }
    geom::Point to_screen(geom::Point p) const { return offset + p * zoom; }

    // Page points of the current page to physical window pixels, `scale` physical pixels per
    // logical one.
    geom::Affine doc_to_phys(double scale) const;

    ScrollSpan h_scroll_span(double lo, double hi) const;
    ScrollSpan v_scroll_span(double lo, double hi) const;

    bool operator==(const Viewport&) const = default;

private:
    void frame();
    void apply_fit();
};

// Top-left corner of page `index` relative to the current page.
geom::Point stack_page_origin(std::uint32_t index, std::uint32_t current, bool spread, double page_w,
                              double page_h);

// The bounding rectangle of the whole stack relative to the current page (a count of 0 spans one
// page).
geom::Rect stack_span(std::uint32_t current, std::uint32_t count, bool spread, double page_w, double page_h);

// The pages whose rectangle overlaps `visible` (strictly: touching is not overlapping), ascending.
std::vector<std::uint32_t> stack_visible_pages(const geom::Rect& visible, std::uint32_t current,
                                               std::uint32_t count, bool spread, double page_w,
                                               double page_h);
// The same into `out` (emptied first), whose memory a caller keeps from frame to frame.
void stack_visible_pages(const geom::Rect& visible, std::uint32_t current, std::uint32_t count, bool spread,
                         double page_w, double page_h, std::vector<std::uint32_t>& out);

// The remaining fraction of the page-turn slide t seconds after the page changed (an ease-out
// cubic over a quarter second), or none once it is over.
std::optional<double> page_flip_remaining(double t);

}  // namespace view
