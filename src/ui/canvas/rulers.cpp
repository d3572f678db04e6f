/*
 * Maps page points to screen points as page * zoom + offset, and uses that mapping to paint the
 * rulers, to hit-test a press and to turn a drag back into page positions. Full-text pages paint
 * the top ruler with a scale and origin of their own, fitted to the column. A drag lives in the
 * caller's RulerGrab: a press picks a guide or a marker, later frames move it, and the release
 * clears it. paragraph_marker_pos serves both painting and hit-testing, so markers are grabbed
 * where they are drawn. The wheel and key functions change only the viewport.
 */
#include "ui/canvas/rulers.h"

#include "editing/para_edit.h"
#include "model/document.h"
#include "model/view.h"
#include "render/immersive.h"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ui {

namespace {

constexpr float kGuideMarkWidth = 1.5f;
constexpr ImU32 kGuideMark = IM_COL32(0, 180, 200, 255);
constexpr ImU32 kPointerMark = IM_COL32(230, 90, 90, 255);
constexpr ImU32 kIndentMarker = IM_COL32(50, 120, 230, 255);
constexpr float kLabelSize = 9;
// A guide is grabbed when its line lies closer than this to the press (screen points).
constexpr double kGuideReach = 4;
// A marker is grabbed within this distance across (screen points).
constexpr double kMarkerReach = 7;
// The full-text column's margin on each side of the ruler's scale.
constexpr double kColumnMargin = 48;
// Exponent per unit of wheel travel: a dy of 100 zooms by exp(0.4), about 1.49, and a dy of -100
// gives the inverse factor.
constexpr double kWheelZoomRate = 0.004;
constexpr double kZoomStep = 1.1;

// There is no test for the outer edges, so points above the canvas or to its left count as in the
// band too. A guide released out there is removed just like one released on a ruler.
bool in_ruler_band(const Rect& c, geom::Point q) { return q.x < c.x0 + kRulerDepth || q.y < c.y0 + kRulerDepth; }

// The edited frame's text column: its left edge on screen and its usable width.
struct Column {
    // The origin is in screen points but the width stays in page points, so the width has to be
    // multiplied by the zoom before it is added to the origin.
    double origin = 0, width = 0;
};
// Empty when no paragraph is being edited or the edited object is not a ParagraphText. Callers
// then show no markers and drag none.
std::optional<Column> edited_column(const document::Document& page, double offset_x, double zoom) {
    const auto bounds = para_edit::editing_text_bounds(page);
    const document::Object* o = para_edit::editing_paragraph(page);
    const auto* f = o ? o->get_if<document::ParagraphText>() : nullptr;
    if (!bounds || !f) return std::nullopt;
    return Column{offset_x + bounds->first * zoom, f->frame.usable_width()};
}

// The full-text column's ruler: its origin and scale.
std::pair<double, double> full_text_scale(const document::Document& page, const page::PageLayout& layout,
                                          std::size_t current, double canvas_width) {
    // The scale stretches the column over the canvas less both margins: a 300-point column on a
    // canvas 696 wide gives (696 - 96) / 300 = 2. The floors of 40 and 1 keep the scale positive
    // and finite on a very narrow canvas or with an empty column.
    const double c = immersive::page_column_width(page, layout, current);
    return {kColumnMargin, std::max(canvas_width - 2 * kColumnMargin, 40.0) / std::max(c, 1.0)};
}

}  // namespace

double tick_step(double s) {
    // The floor on s keeps a zero or negative scale out of the division and the logarithm.
    const double raw = 70 / std::max(s, 1e-6);
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / p;
    // r lies from 1 up to 10 and is snapped to a nearby round step. At s = 2, raw is 35, p is 10
    // and r is 3.5, which gives a step of 50, or 100 screen points. At s = 4, raw is 17.5 and r is
    // 1.75, which gives 20, or 80 screen points.
    const double m = r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10;
    return p * m;
}

// The result points into buf, so it must be used before the next call with the same buffer. A
// failed conversion gives an empty label.
std::string_view tick_label(std::array<char, 32>& buf, double value, double step) {
    // -0 reads as 0.
    if (value == 0) value = 0;
    const auto res = step < 1 ? std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 1)
                              : std::to_chars(buf.data(), buf.data() + buf.size(), value);
    if (res.ec != std::errc{}) return {};
    return {buf.data(), std::size_t(res.ptr - buf.data())};
}

// Indents are page points from the column's edges, and first_indent is relative to left_indent.
// With origin 100, scale 2, left indent 36 and first indent -18, left is 172 and first is 136. On
// full-text pages offset_x and zoom are ignored in favour of the column's own scale.
std::optional<MarkerPos> paragraph_marker_pos(const document::Document& page, const page::PageLayout& layout,
                                              std::size_t current, double offset_x, double zoom, double canvas_width) {
    const richtext::ParagraphStyle* st = para_edit::caret_style(page);
    if (!st) return std::nullopt;
    double o = 0, c = 0, s = zoom;
    if (page.full_text) {
        c = immersive::page_column_width(page, layout, current);
        std::tie(o, s) = full_text_scale(page, layout, current, canvas_width);
    } else {
        const auto col = edited_column(page, offset_x, zoom);
        if (!col) return std::nullopt;
        o = col->origin;
        c = col->width;
    }
    MarkerPos m;
    m.first = float(o + (st->left_indent + st->first_indent) * s);
    m.left = float(o + st->left_indent * s);
    m.right = float(o + (c - st->right_indent) * s);
    m.list = st->list != richtext::ListKind::None;
    return m;
}

// The depth bands follow the shapes in paint_rulers, so change the two together. Markers may share
// an x, and the order of the tests decides then: the first-line marker wins down to depth 9, and
// the left indent beats the right one below that.
std::optional<std::uint8_t> marker_at(const MarkerPos& m, double x, double d) {
    auto near = [&](float at) { return std::abs(x - at) <= kMarkerReach; };
    if (d <= 9 && near(m.first)) return 0;
    if (m.list) {
        if (d > 8 && d <= 15 && near(m.left)) return 1;
        if (d > 15 && near(m.left)) return 2;
    } else if (d > 9 && near(m.left)) {
        return 2;
    }
    if (d > 9 && near(m.right)) return 3;
    return std::nullopt;
}

bool ruler_interaction(const CanvasResponse& r, document::Document& page, view::Viewport& view, RulerGrab& grab,
                       const page::PageLayout& layout, std::size_t current) {
    // A running drag falls back to the raw pointer, so it goes on when the canvas no longer
    // reports an interaction point. Without a grab only r.interact counts.
    const std::optional<geom::Point> q = r.interact ? r.interact : (grab.kind != RulerGrab::Kind::None ? r.pointer : std::nullopt);
    switch (grab.kind) {
        case RulerGrab::Kind::Guide: {
            // The grab holds an index, not a pointer, and the guide list may have shrunk since the
            // press. A stale index moves and erases nothing, but the grab still ends on release.
            const bool valid = grab.guide < page.guides.size();
            if (q && valid) {
                document::Guide& g = page.guides[grab.guide];
                g.pos = g.vertical ? (q->x - view.offset.x) / view.zoom : (q->y - view.offset.y) / view.zoom;
            }
            if (r.drag_stopped) {
                // A new guide is pushed at the press itself, so one that is released while still
                // on a ruler is taken out again here.
                if (q && valid && in_ruler_band(r.rect, *q))
                    page.guides.erase(page.guides.begin() + std::ptrdiff_t(grab.guide));
                grab = {};
            }
            cursor_port().set(Cursor::ClosedHand);
            return true;
        }
        case RulerGrab::Kind::Marker: {
            const auto col = edited_column(page, view.offset.x, view.zoom);
            // The drag position is sent in page points from the column's left edge, the inverse of
            // the mapping in paragraph_marker_pos. The zoom test guards the division.
            if (para_edit::caret_style(page) && col && q && view.zoom > 0)
                para_edit::ruler_drag(page, grab.marker, (q->x - col->origin) / view.zoom, col->width);
            if (r.drag_stopped) grab = {};
            cursor_port().set(Cursor::ResizeHorizontal);
            return true;
        }
        case RulerGrab::Kind::None: break;
    }
    if (r.drag_started && q) {
        // The markers lie in the top ruler: a press below it is the canvas's, even in line with one.
        const double d = q->y - r.rect.y0;
        // Markers are tested before the new-guide case, because they sit in the same strip and a
        // press on one would otherwise pull out a guide.
        if (d < kRulerDepth)
            if (const auto m = paragraph_marker_pos(page, layout, current, view.offset.x, view.zoom, r.rect.width()))
                if (const auto which = marker_at(*m, q->x, d)) {
                    grab = {RulerGrab::Kind::Marker, 0, *which};
                    return true;
                }
        const float band_x = r.rect.x0 + kRulerDepth, band_y = r.rect.y0 + kRulerDepth;
        // The top ruler yields a horizontal guide and the left ruler a vertical one. Both
        // comparisons are strict and need the point outside the other band, so the corner square
        // creates neither.
        if (q->x > band_x && q->y < band_y) {
            page.guides.push_back({false, (q->y - view.offset.y) / view.zoom});
            grab = {RulerGrab::Kind::Guide, page.guides.size() - 1, 0};
            return true;
        }
        if (q->x < band_x && q->y > band_y) {
            page.guides.push_back({true, (q->x - view.offset.x) / view.zoom});
            grab = {RulerGrab::Kind::Guide, page.guides.size() - 1, 0};
            return true;
        }
        // The first guide in list order within reach wins, not the nearest. Distances are taken on
        // screen, so the reach does not change with zoom: at zoom 2 and offset 100 a guide at 50
        // lies at 200, and a press at 203 grabs it while one at 204 does not.
        for (std::size_t i = 0; i < page.guides.size(); ++i) {
            const document::Guide& g = page.guides[i];
            const double d = g.vertical ? std::abs(g.pos * view.zoom + view.offset.x - q->x)
                                        : std::abs(g.pos * view.zoom + view.offset.y - q->y);
            if (d < kGuideReach) {
                grab = {RulerGrab::Kind::Guide, i, 0};
                return true;
            }
        }
    }
    return q && in_ruler_band(r.rect, *q);
}

// A pinch does not end the call, so the same frame can also scroll, using the viewport as already
// zoomed. A vertical wheel with the command key only zooms, and any sideways travel in that frame
// is dropped.
void wheel_input(const CanvasResponse& r, const document::Document& page, tools::Tool tool, view::Viewport& view,
                 const page::PageLayout& layout, std::size_t current, std::size_t count, bool spread) {
    const geom::Point at = r.pointer.value_or(view.view_centre);
    if (r.wheel.pinch != 1) view.zoom_at(at.x, at.y, r.wheel.pinch);
    const double dx = r.wheel.dx, dy = r.wheel.dy;
    if (dy != 0 && r.command) {
        view.zoom_at(at.x, at.y, std::exp(dy * kWheelZoomRate));
        return;
    }
    if (dx == 0 && dy == 0) return;
    if (!r.pointer || page.full_text) return;
    const auto [w, h] = page.page_dims(layout);
    // Outside the body-text tool a wheel over a page leaves the stack where it is.
    if (tool != tools::Tool::BodyText && page_under(view.to_page(r.pointer->x, r.pointer->y), current, count, spread, w, h))
        return;
    // Capping before the cast keeps a huge value from wrapping to a small page number.
    const std::uint32_t c32 = std::uint32_t(std::min<std::size_t>(current, UINT32_MAX));
    const std::uint32_t n32 = std::uint32_t(std::min<std::size_t>(count, UINT32_MAX));
    const geom::Rect span = view::stack_span(c32, n32, spread, w, h);
    // Adds a gap of 18 screen points above the first page, converted to page points. The zoom
    // floor keeps the division finite.
    const double top = span.y0 - 18 / std::max(view.zoom, 0.01);
    if (dy != 0) {
        const view::ScrollSpan v = view.v_scroll_span(top, span.y1);
        // The new position is held between 0 and content - visible, then turned back into an
        // offset; at 0 the top of the span meets the work area's upper edge. With content 1000,
        // visible 600 and position 350, a dy of -100 asks for 450 and gets 400. Content that fits
        // is not moved.
        if (v.content > v.visible)
            view.offset.y = view.work.y0 - std::min(v.content - v.visible, std::max(v.position - dy, 0.0)) - top * view.zoom;
    }
    if (dx != 0) {
        const view::ScrollSpan v = view.h_scroll_span(span.x0, span.x1);
        if (v.content > v.visible)
            view.offset.x =
                view.work.x0 - std::min(v.content - v.visible, std::max(v.position - dx, 0.0)) - span.x0 * view.zoom;
    }
}

// Zooming out uses the inverse of the zoom-in factor, so one press of each cancels out.
void plain_zoom_keys(const FrameEvents& events, view::Viewport& view) {
    const geom::Point c = view.view_centre;
    for (const FrameEvent& e : events) {
        if (e.kind != FrameEvent::Kind::Key || e.key.ctrl) continue;
        const std::int32_t k = e.key.key;
        if (k == '+' || k == '=' || k == kKeyPadPlus) view.zoom_at(c.x, c.y, kZoomStep);
        else if (k == '-' || k == kKeyPadMinus) view.zoom_at(c.x, c.y, 1 / kZoomStep);
    }
}

// Each loop drains the waiting presses of its key, so two presses in one frame zoom by 1.21. The
// reset passes 1 / zoom as the factor; once the zoom is 1, further presses change nothing.
void command_zoom_keys(FrameKeys& keys, view::Viewport& view) {
    const geom::Point c = view.view_centre;
    for (std::int32_t k : {std::int32_t('='), std::int32_t('+'), kKeyPadPlus})
        while (keys.take_command(k)) view.zoom_at(c.x, c.y, kZoomStep);
    for (std::int32_t k : {std::int32_t('-'), kKeyPadMinus})
        while (keys.take_command(k)) view.zoom_at(c.x, c.y, 1 / kZoomStep);
    while (keys.take_command('0')) view.zoom_at(c.x, c.y, 1 / view.zoom);
}

void paint_rulers(ImDrawList* dl, const Rect& cv, const document::Document& page, const page::PageLayout& layout,
                  std::size_t current, const view::Viewport& view, std::optional<geom::Point> pointer) {
    const ImU32 bg = ImGui::GetColorU32(ImGuiCol_WindowBg);
    const ImU32 weak = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    const float L = cv.x0, T = cv.y0, R = cv.x1, B = cv.y1;
    const float inner_x = L + kRulerDepth, inner_y = T + kRulerDepth;
    // The backgrounds go down first because later draw-list items cover earlier ones; ticks,
    // labels and marks must follow.
    dl->AddRectFilled({L, T}, {R, inner_y}, bg);
    dl->AddRectFilled({L, T}, {inner_x, B}, bg);
    dl->AddLine({L, inner_y}, {R, inner_y}, weak, 1);
    dl->AddLine({inner_x, T}, {inner_x, B}, weak, 1);

    ImFont* font = ImGui::GetFont();
    std::array<char, 32> buf;
    // One buffer serves every label, which works because AddText turns the characters into glyph
    // quads before it returns.
    auto label = [&](float x, float y, double v, double step) {
        const std::string_view s = tick_label(buf, v, step);
        dl->AddText(font, kLabelSize, {x, y}, text, s.data(), s.data() + s.size());
    };
    // Horizontal ruler: the page's scale, or the full-text column's.
    {
        double o = view.offset.x, s = view.zoom;
        if (page.full_text) {
            std::tie(o, s) = full_text_scale(page, layout, current, cv.width());
            s = double(float(s));
        }
        const double step = tick_step(s);
        const double end = (R - o) / s;
        // Starts at the tick at or before the inner edge and skips those under the corner. With
        // offset 130, scale 1, step 100 and the inner edge at 22, k starts at -2: x is -70 and
        // skipped, then 30 and drawn. Computing k * step avoids the drift of repeated addition.
        for (double k = std::floor((inner_x - o) / s / step);; ++k) {
            const double v = k * step;
            // Written as a negated <= so that a NaN value also ends the loop, which has no other
            // exit.
            if (!(v <= end)) break;
            const float x = float(v * s + o);
            if (x < inner_x) continue;
            dl->AddLine({x, T + 16}, {x, inner_y}, weak, 1);
            label(x + 2, T + 1, v, step);
        }
    }
    // Vertical ruler.
    {
        const double o = view.offset.y, s = view.zoom;
        const double step = tick_step(s);
        const double end = (B - o) / s;
        for (double k = std::floor((inner_y - o) / s / step);; ++k) {
            const double v = k * step;
            if (!(v <= end)) break;
            const float y = float(v * s + o);
            if (y < inner_y) continue;
            dl->AddLine({L + 16, y}, {inner_x, y}, weak, 1);
            label(L + 1, y + 1, v, step);
        }
    }
    if (page.guides_visible) {
        for (const document::Guide& g : page.guides) {
            // A vertical guide marks the top ruler and a horizontal one the left ruler. Marks that
            // would fall under the crossing ruler are left out.
            if (g.vertical) {
                const float x = float(g.pos * view.zoom + view.offset.x);
                if (x >= inner_x) dl->AddLine({x, T}, {x, inner_y}, kGuideMark, kGuideMarkWidth);
            } else {
                const float y = float(g.pos * view.zoom + view.offset.y);
                if (y >= inner_y) dl->AddLine({L, y}, {inner_x, y}, kGuideMark, kGuideMarkWidth);
            }
        }
    }
    if (pointer && pointer->x >= L && pointer->x <= R && pointer->y >= T && pointer->y <= B) {
        const float x = float(pointer->x), y = float(pointer->y);
        dl->AddLine({x, T}, {x, inner_y}, kPointerMark, 1);
        dl->AddLine({L, y}, {inner_x, y}, kPointerMark, 1);
    }
    if (const auto m = paragraph_marker_pos(page, layout, current, view.offset.x, view.zoom, cv.width())) {
        if (m->first >= inner_x) dl->AddTriangleFilled({m->first - 5, T + 2}, {m->first + 5, T + 2}, {m->first, T + 8}, kIndentMarker);
        if (m->left >= inner_x) {
            const float l = m->left;
            // A list item gets two shapes at its left indent, the triangle for marker 1 and the
            // block below it for marker 2, matching the depth split in marker_at.
            if (m->list) {
                dl->AddTriangleFilled({l, T + 8}, {l - 5, T + 14}, {l + 5, T + 14}, kIndentMarker);
                dl->AddRectFilled({l - 5, T + 15}, {l + 5, T + 20}, kIndentMarker);
            } else {
                dl->AddTriangleFilled({l, T + 13}, {l - 5, T + 19}, {l + 5, T + 19}, kIndentMarker);
            }
        }
        if (m->right >= inner_x)
            dl->AddTriangleFilled({m->right, T + 13}, {m->right - 5, T + 19}, {m->right + 5, T + 19}, kIndentMarker);
    }
}

}  // namespace ui
