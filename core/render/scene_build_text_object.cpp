// Point text and text on a path, with their editing marks.
#include <algorithm>
#include <cmath>

#include "model/document_text.h"
#include "render/scene_build.h"
#include "render/scene_build_detail.h"
#include "text/laid_out.h"
#include "text/text_path.h"

namespace scene_build {

using geom::Affine;
using geom::BezPath;
using geom::Point;
using namespace detail;

namespace {

// Draws text objects that are either plain laid-out text or text along a path, with the selection
// behind the glyphs and the caret in front. draw_text picks the branch by whether the object has a
// path. Plain text uses its stored layout and the shared line drawing; path text is laid out anew
// on each call, and its glyphs are drawn one at a time, each with its own transform. Path stops
// link the parts: they bound the selection pieces, end the underlines and place the caret.
const Affine kSlant{1, 0, -0.21, 1, 0, 0};


void draw_point_text(vg::Scene& scene, const document::TextObject& t, bool editing, std::size_t caret,
                     std::size_t sel_start, std::size_t sel_end, const text::FontLibrary& fonts,
                     std::span<const text::FontData> embedded, const Affine& view) {
    if (!t.layout) return;
    const text_layout::LaidOut& laid = *t.layout;
    const Affine m = view * t.xform;
    if (editing && sel_start < sel_end) {
        // Each line up to its last stop only: the line break itself is not painted.
        for (const text_layout::LineRef line : laid.lines) {
            const text_layout::Stops stops = line.stops();
            // Cuts the selection to this line. A selection of 3 to 9 on a line with stops 0 to 5
            // becomes 3 to 5; a line without stops gets an end at its own start and is skipped.
            const std::size_t s = std::max<std::size_t>(sel_start, line.start());
            const std::size_t e = std::min<std::size_t>(sel_end, stops.empty() ? line.start() : stops.back().pos);
            if (s >= e) continue;
            // The later position may lie further left in right-to-left text, so the rectangle
            // below orders the two x values.
            const double xs = text_layout::stop_x(line, pos32(s)), xe = text_layout::stop_x(line, pos32(e));
            scene.fill_rect(vg::FillRule::NonZero, m, kSelectionFill, std::nullopt,
                       {std::min(xs, xe), line.top(), std::max(xs, xe), line.bottom()});
        }
    }
    draw_laid_full(scene, laid.lines, m, fonts, embedded, std::nullopt);
    if (!editing || !caret_visible()) return;
    // The caret's ends are mapped by the matrix first and then stroked without a transform, so it
    // stays 1 wide at any zoom or object scale.
    if (const auto box = laid.caret_at(pos32(caret)))
        scene.stroke_line(round_stroke(1.0), Affine::identity(), kSelectionBlue, std::nullopt,
                     m.apply({box->x, box->top}), m.apply({box->x, box->top + box->height}));
}

// The stop at a flat position, if the path has one there.
const text::PathStop* stop_at(const std::vector<text::PathStop>& stops, std::size_t index) {
    // The binary search needs stops sorted by index. If nothing is found or the index differs, the
    // result is null. The pointer refers into the given list and must not outlive it.
    const auto it = std::lower_bound(stops.begin(), stops.end(), index,
                                     [](const text::PathStop& s, std::size_t i) { return s.index < i; });
    return it != stops.end() && it->index == index ? &*it : nullptr;
}

void draw_path_glyph(vg::Scene& scene, const text::PathGlyph& g, const text::FontData& font,
                     const std::vector<text::PathStop>& stops, const Affine& view) {
    const Affine frame = view * g.transform;
    // Slant and horizontal scale apply to the glyph only. The lines below use the frame without
    // them, so that their lengths and offsets are not distorted.
    const Affine glyph = frame * (g.italic ? kSlant : Affine::identity()) * Affine::scale(g.scale_x, 1.0);
    const vg::Color c = col(g.color);
    const float size = float(g.size);
    // The glyph sits at the origin because its transform already carries the position and
    // direction on the path.
    const vg::Glyph one{g.glyph, 0, 0};
    scene.glyph_run(ref_of(font), size, glyph, c, std::nullopt, {&one, 1});
    // Along the glyph's scaled axis, unlike laid-out text.
    if (g.bold)
        scene.glyph_run(ref_of(font), size, glyph * Affine::translate(std::max(0.035 * g.size, 0.4), 0), c,
                        std::nullopt, {&one, 1});
    if (!g.underline && !g.strikethrough && !g.dstrike) return;
    // The next stop marks where this glyph's lines end. Without one there is no known length, so
    // the lines are left out.
    const text::PathStop* next = stop_at(stops, std::size_t(g.index) + 1);
    if (!next) return;
    const auto inv = g.transform.inverse();
    if (!inv) return;
    // Brings the next stop's origin into this glyph's own space and keeps its x. For an unturned
    // glyph at the origin and a next stop at (9, 2) the line is 9 long; it stays straight along
    // the glyph even where the path bends.
    const double x_end = (*inv * next->transform).apply({0, 0}).x;
    const double t = std::max(0.06 * g.size, 0.5);
    const double strike_y = -0.28 * g.size;
    if (g.underline)
        draw_underline(scene, frame, g.underline_color ? col(*g.underline_color) : c, g.underline_style, t,
                       0, x_end, 0.12 * g.size);
    if (g.dstrike) {
        const vg::Stroke thin = round_stroke(std::max(0.75 * t, 0.4));
        scene.stroke_line(thin, frame, c, std::nullopt, {0, strike_y - t}, {x_end, strike_y - t});
        scene.stroke_line(thin, frame, c, std::nullopt, {0, strike_y + t}, {x_end, strike_y + t});
    } else if (g.strikethrough) {
        scene.stroke_line(round_stroke(t), frame, c, std::nullopt, {0, strike_y}, {x_end, strike_y});
    }
}

void draw_text_on_path(vg::Scene& scene, const document::TextObject& t, bool editing, std::size_t caret,
                       std::size_t sel_start, std::size_t sel_end, const text::FontLibrary& fonts,
                       std::span<const text::FontData> embedded, const Affine& view) {
    // The path is read without a test, so this must only be called for text that has one, as
    // draw_text does.
    const BezPath bez = t.path->to_bez();
    if (editing) scene.stroke(round_stroke(1.0), view, kSelectionBlue, std::nullopt, bez);
    const text::PathLayout pl = text::layout_rich_on_path(t.content, bez, fonts, embedded);
    // The first run's size (16 without runs) sizes the selection band and the caret.
    const double s0 = t.size();
    if (editing && sel_start < sel_end) {
        // The band reaches from above the baseline to a little below it: -16 to 5 for size 20.
        const double ya = -0.8 * s0, yb = 0.25 * s0;
        // Each piece lies between two neighbouring stops. Adding 1 to k, not subtracting from the
        // size, keeps the loop from running on an empty list.
        for (std::size_t k = 0; k + 1 < pl.stops.size(); ++k) {
            const text::PathStop& a = pl.stops[k];
            const text::PathStop& b = pl.stops[k + 1];
            if (a.index < sel_start || a.index >= sel_end) continue;
            // Each side of the piece uses its own stop's transform, so the pieces tilt with the
            // path and neighbours share an edge. The points are already mapped by the view, hence
            // the identity in the fill.
            const Affine va = view * a.transform, vb = view * b.transform;
            scene.fill(vg::FillRule::NonZero, Affine::identity(), kSelectionFill, std::nullopt,
                       polygon({va.apply({0, ya}), vb.apply({0, ya}), vb.apply({0, yb}), va.apply({0, yb})}));
        }
    }
    for (const text::PathGlyph& g : pl.glyphs) {
        const auto font = font_of(fonts, embedded, g.embedded, std::size_t(g.font));
        if (!font || !(g.scale_x > 0.01)) continue;
        draw_path_glyph(scene, g, *font, pl.stops, view);
    }
    if (!editing || !caret_visible()) return;
    // A caret position without a stop draws nothing.
    const text::PathStop* at = stop_at(pl.stops, caret);
    if (!at) return;
    double s = s0;
    // The caret takes the size of the first listed glyph at or just before it. With glyphs in text
    // order, caret 3 finds glyph 2 first; if none matches, the first run's size stays.
    for (const text::PathGlyph& g : pl.glyphs)
        if (g.index == caret || std::size_t(g.index) + 1 == caret) {
            s = g.size;
            break;
        }
    scene.stroke_line(round_stroke(1.0), view, kSelectionBlue, std::nullopt,
                 at->transform.apply({0, -0.8 * s}), at->transform.apply({0, 0.25 * s}));
}

}  // namespace

void draw_text(vg::Scene& scene, const document::TextObject& text, bool editing, std::size_t caret,
               std::size_t sel_start, std::size_t sel_end, const text::FontLibrary& fonts,
               std::span<const text::FontData> embedded, const Affine& view) {
    if (text.path)
        draw_text_on_path(scene, text, editing, caret, sel_start, sel_end, fonts, embedded, view);
    else
        draw_point_text(scene, text, editing, caret, sel_start, sel_end, fonts, embedded, view);
}

}  // namespace scene_build
