// Editing marks: selections, the blinking caret and misspelling zigzags over laid-out text; the
// anchors and handles of paths, star knobs, the multiple-selection box and formatting marks.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/utf8.h"
#include "model/document_object.h"
#include "model/document_shape.h"
#include "render/scene_build.h"
#include "render/scene_build_detail.h"
#include "text/laid_out.h"
#include "text/richtext.h"

namespace scene_build {

using geom::Affine;
using geom::BezPath;
using geom::Point;
using geom::Rect;
using namespace detail;

namespace {

// Adds overlay strokes and fills to a scene from layouts and shapes that it only reads. Text marks
// share one method: line_span cuts a flat character range to each line, x_at turns its ends into x
// positions, and the mark is drawn under the text's own transform, so it scales with the text.
// Anchors and knobs instead have their points mapped through the view first and are drawn with the
// identity, which keeps their size the same at each zoom. The caret's blink state is a
// thread-local flag shared with the page scene.
constexpr vg::Color kMisspelling = vg::Color::rgb8(216, 40, 40, 255);
constexpr vg::Color kInvisibles = vg::Color::rgb8(90, 140, 200, 170);

// A zigzag is a chain of 2.5-point steps; on a damaged layout of absurd width it ends after
// this many.
constexpr int kMaxZigzagSteps = 1 << 16;

// One flag per thread: set_caret_visible affects only drawing on the thread that calls it, and
// other threads start with a visible caret.
thread_local bool CARET_VISIBLE = true;


// Goes through pos32, so a position beyond 32 bits is clamped and does not wrap round to a small
// one.
double x_at(const text_layout::LineRef& line, std::size_t p) { return text_layout::stop_x(line, pos32(p)); }

// The range of a line that [a, b) covers: from max(a, the line's start) to min(b, the next
// line's start), or to b on the last line.
std::pair<std::size_t, std::size_t> line_span(const text_layout::Lines& lines, std::size_t i,
                                              std::size_t a, std::size_t b) {
    // With lines starting at 0, 10 and 20, the range [5, 15) gives {5, 10}, {10, 15} and {20, 15}.
    // A start at or past the end means that the range misses the line, so callers must test for it
    // before using the pair.
    const std::size_t s = std::max<std::size_t>(a, lines[i].start());
    const std::size_t e = i + 1 < lines.size() ? std::min<std::size_t>(b, lines[i + 1].start()) : b;
    return {s, e};
}

void fill_circle(vg::Scene& scene, const Affine& t, const vg::Color& c, Point centre, double r) {
    scene.fill(vg::FillRule::NonZero, t, c, std::nullopt, geom::circle(centre, r));
}

// A handle-like mark in device pixels: filled, then outlined 1 pixel in selection blue.
void knob(vg::Scene& scene, const BezPath& shape, const vg::Color& fill) {
    const Affine id = Affine::identity();
    scene.fill(vg::FillRule::NonZero, id, fill, std::nullopt, shape);
    scene.stroke(round_stroke(1.0), id, kSelectionBlue, std::nullopt, shape);
}

}  // namespace

// ---- Caret and selection ------------------------------------------------------------------

void set_caret_visible(bool visible) { CARET_VISIBLE = visible; }
// Lets the page scene, which strokes the caret of an edited frame itself, follow the same blink
// state.
bool caret_visible() { return CARET_VISIBLE; }

void draw_laid_selection(vg::Scene& scene, const text_layout::Lines& lines, const Affine& transform,
                         std::size_t start, std::size_t end) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto [s, e] = line_span(lines, i, start, end);
        if (s >= e) continue;
        const text_layout::LineRef line = lines[i];
        // In right-to-left text the end of a range lies left of its start, so the rectangle below
        // takes the smaller x as its left edge.
        const double xs = x_at(line, s), xe = x_at(line, e);
        scene.fill_rect(vg::FillRule::NonZero, transform, kSelectionFill, std::nullopt,
                   {std::min(xs, xe), line.top(), std::max(xs, xe), line.bottom()});
    }
}

// The selection is painted before the blink test, so it stays while the caret is off, and the
// caret lies over it. A reversed range draws no selection, so callers must put caret and anchor in
// order first.
void draw_laid_caret(vg::Scene& scene, const text_layout::LaidOut& laid, const Affine& transform,
                     std::size_t caret, std::size_t sel_start, std::size_t sel_end) {
    if (sel_start < sel_end) draw_laid_selection(scene, laid.lines, transform, sel_start, sel_end);
    if (!CARET_VISIBLE) return;
    const auto box = laid.caret_at(pos32(caret));
    if (!box) return;
    scene.stroke_line(round_stroke(1.2), transform, kSelectionBlue, std::nullopt,
                 {box->x, box->top}, {box->x, box->top + box->height});
}

void draw_laid_misspellings(vg::Scene& scene, const text_layout::Lines& lines, const Affine& transform,
                            std::span<const std::pair<std::size_t, std::size_t>> ranges,
                            std::size_t caret) {
    if (ranges.empty() || lines.empty()) return;
    for (const auto& [start, end] : ranges) {
        // The word being typed is not marked.
        if (!(start < end) || (start <= caret && caret <= end)) continue;
        // A range that wraps gets a separate zigzag on each line it touches.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto [s, e] = line_span(lines, i, start, end);
            if (s >= e) continue;
            const text_layout::LineRef line = lines[i];
            const double xs = x_at(line, s), xe = x_at(line, e);
            const double xa = std::min(xs, xe), xb = std::max(xs, xe);
            // The descent is capped at 2.5 so that the zigzag stays close to large letters: a
            // descent of 4 puts it 3 below the baseline, a descent of 1 puts it 1.5 below.
            const double yc = line.baseline() + std::min(line.descent(), 2.5) + 0.5;
            BezPath zigzag;
            zigzag.move_to({xa, yc});
            double x = xa, side = -1.1;
            // The side flips after each step, so the points alternate above and below yc. From 10
            // to 16 they fall at x 12.5, 15 and 16, the last step being cut short by the min. The
            // 0.01 tolerance avoids a sliver of a step caused by rounding.
            for (int n = 0; xb - 0.01 > x && n < kMaxZigzagSteps; ++n, side = -side) {
                x = std::min(x + 2.5, xb);
                zigzag.line_to({x, yc + side});
            }
            scene.stroke(round_stroke(1.0), transform, kMisspelling, std::nullopt, zigzag);
        }
    }
}

// ---- Anchors, knobs and boxes ---------------------------------------------------------------

void draw_anchors_sel(vg::Scene& scene, const document::VectorPath& path,
                      std::span<const std::size_t> selected, const Affine& view) {
    const Affine id = Affine::identity();
    // Numbers the anchors through the main contour and on into the subpaths; the lambda holds it
    // by reference so that the count carries over between contours. With 4 anchors in the main
    // contour, the first subpath begins at 4. The selected indices use this numbering.
    std::size_t flat = 0;
    auto contour = [&](const std::vector<document::Anchor>& anchors) {
        for (const document::Anchor& a : anchors) {
            const Point p = view.apply(a.point);
            for (const auto& handle : {a.handle_in, a.handle_out}) {
                if (!handle) continue;
                const Point h = view.apply(*handle);
                scene.stroke_line(round_stroke(1.0), id, kSelectionBlue, std::nullopt, p, h);
                fill_circle(scene, id, kSelectionBlue, h, 3);
            }
            const bool on = std::find(selected.begin(), selected.end(), flat) != selected.end();
            // Drawn after the handle lines, so the square covers the point where they meet.
            knob(scene, square(p, 6), on ? kSelectionBlue : kWhite);
            ++flat;
        }
    };
    contour(path.anchors);
    for (const auto& sub : path.subpaths) contour(sub);
}

void draw_shape_knobs(vg::Scene& scene, const document::LiveShape& shape, const Affine& view) {
    if (shape.kind != document::LiveShapeKind::Star) return;
    const std::vector<Point> v = shape.vertices();
    if (v.size() < 2) return;
    // Takes the odd vertices only: of ten, those at 1, 3, 5, 7 and 9.
    for (std::size_t i = 1; i < v.size(); i += 2)
        knob(scene, geom::circle(view.apply(v[i]), 3.6), kSelectionBlue);
}

// Stroked under the view, so its width and dashes grow with the zoom, unlike those of the knobs.
void draw_box(vg::Scene& scene, const Rect& box, const Affine& view) {
    scene.stroke_rect(round_stroke(1.0, {4, 3}), view, kSelectionBlue, std::nullopt, box);
}

// ---- Formatting marks ---------------------------------------------------------------------

void walk_invisibles(vg::Scene& scene, const document::Object& obj, const Affine& view) {
    if (const auto* f = obj.get_if<document::ParagraphText>()) {
        draw_invisibles(scene, *f, view);
    } else if (const auto* g = obj.get_if<document::Group>()) {
        // Children get the view unchanged; each frame's own xform is applied in draw_invisibles.
        for (const document::Object& child : g->children) walk_invisibles(scene, child, view);
    }
}

void draw_invisibles(vg::Scene& scene, const document::ParagraphText& frame, const Affine& view) {
    if (!frame.layout) return;
    const text_layout::LaidOut& laid = *frame.layout;
    const double inset = frame.frame.inset;
    // The same mapping as text_space in the page scene. The two have to change together, or these
    // marks and the selection drift apart.
    const Affine m = view * frame.xform * Affine::translate(inset, inset + frame.content_dy());
    // One element per character, so that the position of a caret stop can index it directly.
    const std::u32string chars = utf8::to_u32(frame.content.plain_text());
    const std::size_t len = chars.size();

    // Starts of the paragraphs that begin on a new page, except one at the very start.
    std::vector<std::size_t> breaks;
    std::size_t pos = 0;
    for (const richtext::Paragraph& p : frame.content.paragraphs) {
        if (p.style.page_break_before && pos > 0) breaks.push_back(pos);
        // The extra one counts the paragraph break: after a first paragraph of 5 characters the
        // second starts at 6.
        pos += utf8::len(p.plain_text()) + 1;
    }

    const vg::Stroke thin = round_stroke(1.0);
    for (const text_layout::LineRef line : laid.lines) {
        const double a = line.ascent(), y = line.baseline();
        const text_layout::Stops stops = line.stops();
        for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
            const text_layout::CaretStop s0 = stops[k], s1 = stops[k + 1];
            // Only stops one position apart, in rising order, enclose a single character; other
            // pairs are passed over. The second test keeps the index into chars in range.
            if (s1.pos != s0.pos + 1 || s0.pos >= len) continue;
            const double x0 = s0.x, x1 = s1.x;
            if (chars[s0.pos] == U' ') {
                // The dot's radius follows the ascent within limits: an ascent of 10 gives 0.7,
                // while 30 gives 1.5 and not 2.1.
                fill_circle(scene, m, kInvisibles, {(x0 + x1) / 2, y - 0.28 * a},
                            std::min(std::max(0.6, 0.07 * a), 1.5));
            } else if (chars[s0.pos] == U'\t') {
                const double ya = y - 0.3 * a;
                // The tip stops 1.5 short of the next stop but at least 3 past the tab's start, so
                // a very narrow tab still gets a shaft 1.5 long.
                const double xt = std::max(x1 - 1.5, x0 + 3);
                const double h = std::min(std::max(1.5, 0.16 * a), 3.5);
                scene.stroke_line(thin, m, kInvisibles, std::nullopt, {x0 + 1.5, ya}, {xt, ya});
                scene.stroke_line(thin, m, kInvisibles, std::nullopt, {xt - h, ya - h}, {xt, ya});
                scene.stroke_line(thin, m, kInvisibles, std::nullopt, {xt - h, ya + h}, {xt, ya});
            }
        }
        if (!stops.empty()) {
            const text_layout::CaretStop last = stops.back();
            // The mark belongs where a paragraph ends: at the end of the text or on a newline. A
            // line that merely wrapped ends on another character and gets none.
            if (last.pos == len || (last.pos < len && chars[last.pos] == U'\n')) {
                const double s = 0.75 * a, x = last.x;
                scene.stroke_line(thin, m, kInvisibles, std::nullopt, {x + 0.45 * s, y - s}, {x + 0.45 * s, y});
                scene.stroke_line(thin, m, kInvisibles, std::nullopt, {x + 0.7 * s, y - s}, {x + 0.7 * s, y});
                fill_circle(scene, m, kInvisibles, {x + 0.45 * s, y - 0.7 * s}, 0.3 * s);
            }
        }
        // Only the first line of a paragraph starts exactly at a recorded break, so the rule is
        // drawn once above it.
        if (std::find(breaks.begin(), breaks.end(), line.start()) != breaks.end())
            scene.stroke_line(round_stroke(1.0, {4, 3}), m, kInvisibles, std::nullopt,
                         {0, y - a - 1}, {laid.width, y - a - 1});
    }
}

}  // namespace scene_build
