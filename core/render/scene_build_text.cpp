// Laid-out text drawing: list markers, highlights, tab leaders, glyph runs with synthetic bold
// and italic, horizontal scale and effects, underlines and strike lines.
#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "render/scene_build.h"
#include "render/scene_build_detail.h"
#include "text/laid_out.h"
#include "text/text.h"

namespace scene_build {

using geom::Affine;
using geom::BezPath;

namespace detail {

// Turns laid-out lines into scene calls. draw_laid_full walks the lines and draws each marker,
// then for each segment its highlight and either a tab leader or the glyphs with their underline
// and strike lines. Fonts are looked up per marker and per segment, and a failed lookup skips just
// that piece of text. Glyph lists come from one buffer per thread, so each must be handed to the
// scene before the next is made. draw_underline stands apart so that text on a path can use it as
// well.
std::optional<text::FontData> font_of(const text::FontLibrary& fonts,
                                      std::span<const text::FontData> embedded,
                                      const std::optional<std::uint32_t>& emb, std::size_t font) {
    return text::run_face(fonts, embedded, emb, font);
}

vg::FontRef ref_of(const text::FontData& f) { return {f.bytes, f.id, f.index}; }

}  // namespace detail

namespace {

using detail::font_of;
using detail::ref_of;

constexpr vg::Color kShadow = vg::Color::rgb8(0, 0, 0, 90);
constexpr vg::Color kLight = vg::Color::rgb8(255, 255, 255, 230);
constexpr vg::Color kDark = vg::Color::rgb8(90, 90, 90, 200);
// The two face greys are opaque and replace the text's own colour, while the shadow, light and
// dark colours are partly transparent.
constexpr vg::Color kEmbossFace = vg::Color::rgb8(214, 214, 214, 255);
constexpr vg::Color kEngraveFace = vg::Color::rgb8(150, 150, 150, 255);

// These numbers are matched against the effect stored in a segment; a value that matches no case
// in draw_segment_glyphs is drawn as plain text.
enum Effect : std::uint8_t { kNone = 0, kShadowEffect = 1, kOutline = 2, kEmboss = 3, kEngrave = 4 };

// A wavy underline is a chain of half-waves at least 2 points long; on a damaged run of
// absurd width it ends after this many.
constexpr int kMaxHalfWaves = 1 << 16;

vg::Stroke line_stroke(double width) { return detail::round_stroke(width); }

void stroke_line(vg::Scene& scene, const Affine& t, const vg::Color& c, const vg::Stroke& s,
                 double x0, double x1, double y) {
    scene.stroke_line(s, t, c, std::nullopt, {x0, y}, {x1, y});
}

// The glyphs of a segment at their positions in glyph space (before the horizontal scale),
// moved by (dx, dy) there. The list lives until the next call on this thread: a scene copies it,
// and a frame that draws the same text allocates nothing for it.
std::span<const vg::Glyph> placed(std::span<const text_layout::PlacedGlyph> glyphs, double scale_x, double dx,
                                  double dy) {
    thread_local std::vector<vg::Glyph> out;
    out.clear();
    // Laid-out positions already include the horizontal scale, and the drawing matrix scales
    // again, so it is divided out here. At scale 0.5 a glyph at x 50 is stored at 100 and lands on
    // 50. The scale must not be 0.
    for (const text_layout::PlacedGlyph& g : glyphs) out.push_back({g.id, float(g.x / scale_x + dx), float(dy)});
    return out;
}
std::span<const vg::Glyph> placed(const text_layout::Segment& seg, double dx, double dy) {
    return placed(seg.glyphs, seg.scale_x, dx, dy);
}

// Dots, dashes or other leader characters repeated from the right end of the segment
// leftwards, all in one glyph run.
void draw_leader(vg::Scene& scene, const text_layout::LineRef& line, const text_layout::Segment& seg,
                 const text::FontData& font, const Affine& m, const vg::Color& color) {
    // The segment must have a fill character, since it is read without a test; draw_laid_full
    // comes here only when it is set.
    const text::ShapedRun run = text::layout(font, utf8::encode(*seg.fill), float(seg.size));
    if (run.glyphs.empty()) return;
    // Both minimums depend on the size, so a very narrow character can't produce a crowded row. At
    // size 10 with an advance of 2.5, step is 2.5 and spacing is 3.3.
    const double step = std::max(double(run.advance), 0.12 * seg.size);
    const double spacing = std::max(step, 0.33 * seg.size);
    // A size of 0 gives a spacing of 0, which would repeat the leader without end.
    if (!(spacing > 0) || !std::isfinite(spacing) || !std::isfinite(seg.x) ||
        !std::isfinite(seg.width))
        return;
    // Caps the number of repeats, because at a huge x, subtracting the spacing may leave a double
    // unchanged and the position test alone would not end the loop.
    const double most = std::floor(std::max(seg.width, 0.0) / spacing) + 1;
    std::vector<vg::Glyph> glyphs;
    // Starting at the right end lines up the leaders of tabs that end at the same x. With x 100,
    // width 20, step 2.5 and spacing 3.3 the glyphs sit at 117.5, 114.2 and so on to 101.0, six in
    // all.
    double x = seg.x + seg.width - step;
    for (double n = 0; x >= seg.x && n < most; x -= spacing, ++n)
        glyphs.push_back({run.glyphs.front().id, float(x), float(line.baseline())});
    scene.glyph_run(ref_of(font), float(seg.size), m, color, std::nullopt, std::move(glyphs));
}

// One matrix serves every pass. Effect copies are drawn first so that the face covers them, and
// the bold copy comes last.
void draw_segment_glyphs(vg::Scene& scene, const text_layout::LineRef& line,
                         const text_layout::Segment& seg, const text::FontData& font,
                         const Affine& m, const vg::Color& c) {
    const double size = seg.size;
    // Glyph y is negative above the baseline, so the negative factor leans the tops to the right:
    // a point 10 above the baseline moves by 2.1.
    const Affine slant = seg.italic ? Affine{1, 0, -0.21, 1, 0, 0} : Affine::identity();
    // Read from right to left: scale, slant, move to the segment's place on the baseline, then the
    // caller's matrix. Subtracting the shift raises the text, because y grows downwards.
    const Affine g = m * Affine::translate(seg.x, line.baseline() - seg.shift) * slant *
                     Affine::scale(seg.scale_x, 1.0);
    const vg::FontRef ref = ref_of(font);
    const float fsize = float(size);
    // Displacements are points on the page, so their x is taken out of the horizontal scale.
    auto copy = [&](const vg::Color& color, double d) {
        scene.glyph_run(ref, fsize, g, color, std::nullopt, placed(seg, d / seg.scale_x, d));
    };
    switch (seg.effect) {
        case kShadowEffect:
            // The offset grows with the size but has a floor: 1.1 at size 20, and 0.8 instead of
            // 0.55 at size 10.
            copy(kShadow, std::max(0.055 * size, 0.8));
            break;
        case kEmboss:
        case kEngrave: {
            const double d = std::max(0.04 * size, 0.6);
            // Embossed text has its light copy up and to the left and its dark copy down and to
            // the right; engraved text swaps them. At size 20 each copy is 0.8 away on both axes.
            const double light = seg.effect == kEmboss ? -d : d;
            copy(kLight, light);
            copy(kDark, -light);
            break;
        }
        // Outlined text is only stroked. Returning here keeps the filled face and the bold copy
        // from painting over the hollow letters.
        case kOutline:
            scene.glyph_run(ref, fsize, g, c, line_stroke(std::max(0.03 * size, 0.4)),
                            placed(seg, 0, 0));
            return;
        default:
            break;
    }
    const vg::Color face = seg.effect == kEmboss ? kEmbossFace : seg.effect == kEngrave ? kEngraveFace : c;
    scene.glyph_run(ref, fsize, g, face, std::nullopt, placed(seg, 0, 0));
    // Bold is a second copy moved to the right, by 0.7 at size 20 and by at least 0.4. The
    // division by the scale keeps that distance the same for narrowed text.
    if (seg.bold)
        scene.glyph_run(ref, fsize, g, face, std::nullopt,
                        placed(seg, std::max(0.035 * size, 0.4) / seg.scale_x, 0));
}

// Lines are drawn with the caller's matrix, without the slant or horizontal scale, since the
// segment's x and width are already final. They follow the shift, so raised text keeps its lines.
void draw_decorations(vg::Scene& scene, const text_layout::LineRef& line,
                      const text_layout::Segment& seg, const Affine& m, const vg::Color& c) {
    const double size = seg.size;
    // Thickness is 0.06 of the size, at least 0.5: size 12 gives 0.72, size 5 gives 0.5. The
    // underline offset below uses the size directly.
    const double t = std::max(0.06 * size, 0.5);
    const double y = line.baseline() - seg.shift;
    const double x0 = seg.x, x1 = seg.x + seg.width;
    if (seg.underline)
        draw_underline(scene, m, seg.underline_color ? col(*seg.underline_color) : c,
                       seg.underline_style, t, x0, x1, y + 0.12 * size);
    const double strike_y = y - 0.28 * size;
    // A double strike takes precedence over a single one. Its two lines lie one thickness above
    // and below the place of the single line.
    if (seg.dstrike) {
        const vg::Stroke thin = line_stroke(std::max(0.75 * t, 0.4));
        stroke_line(scene, m, c, thin, x0, x1, strike_y - t);
        stroke_line(scene, m, c, thin, x0, x1, strike_y + t);
    } else if (seg.strikethrough) {
        stroke_line(scene, m, c, line_stroke(t), x0, x1, strike_y);
    }
}

}  // namespace

// Draws from x0 to x1 at y in the space of the given transform, with t as the base thickness that
// gaps, dashes and waves are scaled from. A style without a case gives one plain line.
void draw_underline(vg::Scene& scene, const Affine& transform, const vg::Color& color,
                    std::uint8_t style, double t, double x0, double x1, double y) {
    switch (style) {
        case 1: {
            // Each of the two lines is thinner than a single underline. With t of 1 they are 0.75
            // thick, at y and y + 2.
            const vg::Stroke thin = line_stroke(std::max(0.75 * t, 0.4));
            stroke_line(scene, transform, color, thin, x0, x1, y);
            stroke_line(scene, transform, color, thin, x0, x1, y + 2 * t);
            return;
        }
        case 2:
        case 3: {
            vg::Stroke s = line_stroke(t);
            // The pattern scales with the thickness: with t of 1, style 2 is 1 on and 1.6 off,
            // style 3 is 3.5 on and 2 off.
            s.dashes = style == 2 ? std::vector<double>{t, 1.6 * t} : std::vector<double>{3.5 * t, 2 * t};
            stroke_line(scene, transform, color, s, x0, x1, y);
            return;
        }
        case 4: {
            // Infinite or NaN ends can't be cut into half-waves, so nothing is drawn for them.
            if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(t)) return;
            const double w = std::max(2.4 * t, 2.0);
            const double a = 1.1 * t;
            BezPath p;
            p.move_to({x0, y});
            double x = x0;
            double side = -1;  // the first half-wave rises (y grows downwards)
            for (int n = 0; x1 > x && n < kMaxHalfWaves; ++n) {
                // The last half-wave is shortened to stop exactly at x1. From 0 to 6 with t of 1,
                // the pieces end at 2.4, 4.8 and 6.
                const double next = std::min(x + w, x1);
                // A quadratic curve reaches only half the height of its control point, so the
                // visible wave rises 0.55 t, not 1.1 t.
                p.quad_to({(x + next) / 2, y + side * a}, {next, y});
                x = next;
                side = -side;
            }
            scene.stroke(line_stroke(std::max(0.8 * t, 0.5)), transform, color, std::nullopt, p);
            return;
        }
        default:
            stroke_line(scene, transform, color, line_stroke(t), x0, x1, y);
            return;
    }
}

// The override colour replaces the marker and segment colours but not highlights, nor an underline
// that has its own colour. Embossed and engraved faces keep their greys too.
void draw_laid_full(vg::Scene& scene, const text_layout::Lines& lines, const Affine& m,
                    const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                    const std::optional<vg::Color>& override_color) {
    for (const text_layout::LineRef line : lines) {
        if (const auto& marker = line.marker()) {
            if (const auto font = font_of(fonts, embedded, marker->embedded, marker->font)) {
                scene.glyph_run(ref_of(*font), float(marker->size),
                                m * Affine::translate(marker->x, line.baseline()),
                                override_color.value_or(col(marker->color)), std::nullopt,
                                placed(marker->glyphs, 1.0, 0, 0));
            }
        }
        for (const text_layout::Segment& seg : line.segments()) {
            // The highlight comes before the tests below, so it also shows behind blank tabs,
            // hidden text and segments whose font isn't found.
            if (seg.highlight)
                scene.fill_rect(vg::FillRule::NonZero, m, col(*seg.highlight), std::nullopt,
                           {seg.x, line.baseline() - line.ascent(), seg.x + seg.width,
                                            line.baseline() + line.descent()});
            // A tab filled with spaces has nothing to draw, so the font lookup is skipped.
            if (seg.fill == U' ') continue;
            const auto font = font_of(fonts, embedded, seg.embedded, seg.font);
            if (!font) continue;
            const vg::Color c = override_color.value_or(col(seg.color));
            // A leader ends the work on this segment: it gets no effects, underline or strike
            // lines.
            if (seg.fill) {
                draw_leader(scene, line, seg, *font, m, c);
                continue;
            }
            // Hidden text is laid out at scale 0.
            if (!(seg.scale_x > 0.01)) continue;
            draw_segment_glyphs(scene, line, seg, *font, m, c);
            draw_decorations(scene, line, seg, m, c);
        }
    }
}

}  // namespace scene_build
