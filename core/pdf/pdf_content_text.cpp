// Page content: text. Glyph runs as text objects in the subset fonts, laid-out lines with their
// markers, highlights, leaders and decorations, paragraph frames, point text and text on a path;
// and the glyph collection that records, from the same layouts, every glyph the drawing shows.
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/utf8.h"
#include "model/document_object.h"
#include "pdf/pdf_content.h"
#include "render/scene_build.h"
#include "text/laid_out.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "text/text_path.h"

namespace pdf_io {

using geom::Affine;
using geom::BezPath;

namespace {

using detail::f32;
using detail::rgb;

std::array<float, 3> rgb_vg(const vg::Color& c) { return {c.r, c.g, c.b}; }

// A text's fixed height cuts it at the frame's bottom edge.
bool fixed_height(const document::TextFrame& f) { return f.height && !f.auto_grow_top && !f.auto_grow_bottom; }

// The decoration lines the screen draws for an underline, as strokes.
void emit_underline(pdf_writer::Content& out, const Affine& m, const vg::Color& color, std::uint8_t style, double t,
                    double x0, double x1, double y) {
    // The scene only records here. draw_underline fills it, and the loop turns its stroke commands
    // into PDF strokes; commands of another kind are skipped.
    vg::Scene scene;
    scene_build::draw_underline(scene, m, color, style, t, x0, x1, y);
    for (const vg::Command& cmd : scene.commands()) {
        const auto* s = std::get_if<vg::StrokeCmd>(&cmd);
        if (!s) continue;
        // No cm is written for this line, so the pen width and dashes have to be scaled by hand.
        // The square root of the determinant gives the mean scale: a matrix that doubles both axes
        // has determinant 4 and scale 2, and one that stretches 4 by 1 also gets 2.
        const double scale = std::sqrt(std::abs(s->transform.determinant()));
        rgb(out, "RG", rgb_vg(color));
        out.op("w", {f32(s->style.width * scale)});
        if (!s->style.dashes.empty()) {
            std::vector<float> d;
            for (double v : s->style.dashes) d.push_back(f32(v * scale));
            out.dash(d, 0);
        }
        emit_path(out, s->path, s->transform);
        out.op("S");
        // The dash pattern outlasts the stroke, so it is cleared or the next solid line would come
        // out dashed.
        if (!s->style.dashes.empty()) out.dash({}, 0);
    }
}

// Sets only the width. Colour, caps and joins are whatever the caller has put in force, which is
// why draw_segment writes them first.
void strike_line(pdf_writer::Content& out, const Affine& m, double width, double x0, double x1, double y) {
    const double scale = std::sqrt(std::abs(m.determinant()));
    out.op("w", {f32(width * scale)});
    BezPath p;
    p.move_to({x0, y});
    p.line_to({x1, y});
    emit_path(out, p, m);
    out.op("S");
}

// Under the alpha states of a translucent run colour (fill and stroke), when it is one.
template <class F>
void with_run_alpha(DrawContext& ctx, float alpha, float factor, F&& body) {
    // An alpha state replaces the one in force instead of multiplying with it, so the object's
    // factor has to be multiplied in here: a run at 0.5 in an object at 0.5 is written as 0.25. An
    // opaque run sets no state and draws under the alpha already in force.
    const float a = clamp_alpha(alpha);
    if (!(a < kOpaque)) {
        body();
        return;
    }
    ctx.out.op("q");
    gs_alpha(ctx, false, a * factor);
    gs_alpha(ctx, true, a * factor);
    body();
    ctx.out.op("Q");
}

// Takes one of three ways out: a leader is tiled and returns, fully transparent text is written
// invisibly and returns, and other text is drawn and then decorated. draw_laid has already dropped
// segments without a face, space leaders and hidden text.
void draw_segment(DrawContext& ctx, const text_layout::LineRef& line, const text_layout::Segment& seg,
                  const text::FontData& font, const Affine& m, float factor) {
    auto& out = ctx.out;
    const auto color = rgb_of(seg.color);
    // y grows downwards in layout space, so a positive shift raises the run. Decorations are
    // placed from this shifted baseline and move with the text.
    const double yb = line.baseline() - seg.shift;
    if (seg.fill) {
        // A tab leader: its character repeated from the right end, as the screen tiles it.
        const auto lg = leader_glyph(font, *seg.fill, seg.size);
        if (!lg) return;
        std::vector<text_layout::PlacedGlyph> glyphs;
        for (double x : text_layout::leader_positions(seg.x, seg.width, lg->advance, seg.size))
            glyphs.push_back({x, lg->id, *seg.fill});
        // The positions start at the right end; reversing them writes the glyphs from left to
        // right, in reading order.
        std::reverse(glyphs.begin(), glyphs.end());
        with_run_alpha(ctx, seg.color.a, factor, [&] {
            emit_text_run(out, ctx.font_set, font, glyphs, m * Affine::translate(0, line.baseline()), seg.size, color,
                          false, false);
        });
        return;
    }
    // A horizontal scale widens the matrix's x axis; positions along it shrink to match.
    const double k = seg.scale_x;
    std::vector<text_layout::PlacedGlyph> scaled;
    if (k != 1) {
        scaled.assign(seg.glyphs.begin(), seg.glyphs.end());
        for (auto& g : scaled) g.x /= k;
    }
    // The span borrows from either the local copy or the segment, so the scaled vector has to live
    // until the run is emitted.
    const std::span<const text_layout::PlacedGlyph> glyphs = k != 1 ? std::span(scaled) : std::span(seg.glyphs);
    const Affine matrix = m * Affine::translate(seg.x, yb) * Affine::scale(k, 1.0);
    // Fully transparent text is invisible text: written so, and without its decorations.
    if (!(clamp_alpha(seg.color.a) > 0)) {
        emit_text_run(out, ctx.font_set, font, glyphs, matrix, seg.size, color, false, false, true);
        return;
    }
    with_run_alpha(ctx, seg.color.a, factor, [&] {
        emit_text_run(out, ctx.font_set, font, glyphs, matrix, seg.size, color, seg.bold, seg.italic);
    });
    if (!seg.underline && !seg.strikethrough && !seg.dstrike) return;
    const double size = seg.size;
    // Lines are 6% of the text size but at least 0.5 thick: size 12 gives 0.72, while size 8 would
    // give 0.48 and is raised to 0.5.
    const double t = std::max(0.06 * size, 0.5);
    const double x0 = seg.x, x1 = seg.x + seg.width;
    const float a = clamp_alpha(seg.color.a);
    // Line widths, caps and dashes stay inside the run's own state.
    out.op("q");
    // Decorations are strokes, so only the stroke alpha is needed here.
    if (a < kOpaque) gs_alpha(ctx, true, a * factor);
    // Round caps and round joins.
    out.op("J", {1}).op("j", {1});
    if (seg.underline)
        emit_underline(out, m, scene_build::col(seg.underline_color ? *seg.underline_color : seg.color),
                       seg.underline_style, t, x0, x1, yb + 0.12 * size);
    if (seg.strikethrough || seg.dstrike) {
        rgb(out, "RG", color);
        // At size 10 a single strike sits 2.8 above the run's baseline. A double strike puts two
        // lines one thickness above and below that height, each three quarters as thick but at
        // least 0.4.
        const double ys = yb - 0.28 * size;
        if (seg.dstrike) {
            const double w = std::max(0.75 * t, 0.4);
            strike_line(out, m, w, x0, x1, ys - t);
            strike_line(out, m, w, x0, x1, ys + t);
        } else {
            strike_line(out, m, t, x0, x1, ys);
        }
    }
    out.op("Q");
}

// Serves both highlights and paragraph bands. The q and Q pair is written only for a translucent
// colour; an opaque one leaves its fill colour in force, so whatever is drawn next sets its own.
void fill_rect(DrawContext& ctx, const geom::Rect& r, const Affine& m, const color::Hsva& c, float factor) {
    auto& out = ctx.out;
    const float a = clamp_alpha(c.a);
    const bool wrap = a < kOpaque;
    if (wrap) {
        out.op("q");
        gs_alpha(ctx, false, a * factor);
    }
    rgb(out, "rg", rgb_of(c));
    emit_path(out, geom::rect_path(r), m);
    out.op("f");
    if (wrap) out.op("Q");
}

// ---- glyph collection ----------------------------------------------------------------------

void record_glyphs(const text::FontData& face, std::span<const text_layout::PlacedGlyph> glyphs,
                   pdf_fonts::FontSet& set) {
    // Ids above 0xFFFF do not fit the 16-bit codes of a subset. They are left out here, and
    // emit_text_run fills their outlines instead.
    for (const auto& g : glyphs)
        // .notdef keeps code 0 in every subset and stands for no character.
        if (g.id != 0 && g.id <= 0xFFFF && g.ch != 0) set.record(face, static_cast<std::uint16_t>(g.id), g.ch);
}

// Has to walk the lines as draw_laid does, with the same face lookup and the same skips. A glyph
// drawn but not recorded finds no code later and falls back to a filled outline, which shows the
// shape but is no longer text.
void record_lines(const text_layout::Lines& lines, const text::FontLibrary& fonts,
                  std::span<const text::FontData> embedded, pdf_fonts::FontSet& set) {
    for (const text_layout::LineRef line : lines) {
        if (const auto& marker = line.marker())
            if (auto face = text::run_face(fonts, embedded, marker->embedded, marker->font))
                record_glyphs(*face, marker->glyphs, set);
        for (const text_layout::Segment& seg : line.segments()) {
            if (seg.fill == U' ') continue;
            const auto face = text::run_face(fonts, embedded, seg.embedded, seg.font);
            if (!face) continue;
            if (seg.fill) {
                // Only one glyph is recorded however often the leader repeats, since draw_segment
                // tiles that same glyph.
                if (const auto lg = leader_glyph(*face, *seg.fill, seg.size); lg && lg->id <= 0xFFFF)
                    set.record(*face, static_cast<std::uint16_t>(lg->id), *seg.fill);
            } else if (seg.scale_x > 0.01) {
                record_glyphs(*face, seg.glyphs, set);
            }
        }
    }
}

}  // namespace

// A stored layout is shared as it is. Without one the text is laid out on each call, and the
// result is not kept in the frame.
std::shared_ptr<const text_layout::LaidOut> frame_layout(const document::ParagraphText& frame,
                                                         const text::FontLibrary& fonts,
                                                         std::span<const text::FontData> embedded) {
    if (frame.layout) return frame.layout;
    return std::make_shared<const text_layout::LaidOut>(
        text_layout::layout(frame.content, fonts, embedded, frame.frame.usable_width()));
}

// Both collect_text_fonts and draw_text_object come through here, so they see the same glyphs.
// Point text has no frame to take a width from and is laid out with 0.
std::shared_ptr<const text_layout::LaidOut> point_layout(const document::TextObject& text,
                                                         const text::FontLibrary& fonts,
                                                         std::span<const text::FontData> embedded) {
    if (text.layout) return text.layout;
    return std::make_shared<const text_layout::LaidOut>(text_layout::layout(text.content, fonts, embedded, 0));
}

// Shapes the character as a text of its own. The id is that of the first glyph, while the advance
// is that of the whole run; a character that shapes to nothing gives no leader at all.
std::optional<LeaderGlyph> leader_glyph(const text::FontData& font, char32_t c, double size) {
    const text::ShapedRun run = text::layout(font, utf8::encode(c), float(size));
    if (run.glyphs.empty()) return std::nullopt;
    return LeaderGlyph{run.glyphs.front().id, double(run.advance)};
}

// Works in two passes. Glyphs with a code in the subset are shown inside one text object, each
// under its own matrix; the rest are set aside and filled as outlines after ET, because paths may
// not be built inside a text object. The matrix maps the run's space, with y downwards, to the
// page.
void emit_text_run(pdf_writer::Content& out, const pdf_fonts::FontSet& set, const text::FontData& font,
                   std::span<const text_layout::PlacedGlyph> glyphs, const Affine& matrix, double size,
                   const std::array<float, 3>& color, bool bold, bool italic, bool invisible) {
    const double s = italic ? -0.21 : 0.0;
    const double a = matrix.a, b = matrix.b, c = matrix.c, d = matrix.d, e = matrix.e, f = matrix.f;
    // The second column of the matrix is negated because font glyphs grow upwards while y runs
    // downwards here, and the slant is mixed into it. With an identity matrix and italic, lc is
    // 0.21 and ld is -1, so a point one unit above the baseline lands 0.21 to the right and one
    // unit up.
    const double lc = -(c + s * a), ld = -(d + s * b);
    rgb(out, "rg", color);
    if (invisible) {
        bold = false;
        // Mode 3 neither fills nor strokes, yet the text can still be selected and searched.
        out.op("BT").op("Tr", {3});
    } else if (bold) {
        rgb(out, "RG", color);
        // Bold is made by filling and also stroking the glyphs in the same colour (mode 2). The
        // stroke is 3% of the size but at least 0.3: size 20 gives 0.6, size 8 gives 0.3.
        out.op("w", {f32(std::max(0.03 * size, 0.3))});
        out.op("BT").op("Tr", {2});
    } else {
        out.op("BT");
    }
    std::vector<std::pair<std::uint32_t, double>> outlines;
    bool font_set = false;
    for (const auto& g : glyphs) {
        const auto code = g.id <= 0xFFFF ? set.code(font, static_cast<std::uint16_t>(g.id)) : std::nullopt;
        if (!code) {
            outlines.emplace_back(g.id, g.x);
            continue;
        }
        if (!font_set) {
            // Selected once, at the first glyph that has a code, as the whole run uses one face. A
            // run made only of outlines names no font.
            out.font(code->name, f32(size));
            font_set = true;
        }
        // Each glyph gets an absolute position, so the layout decides the spacing and not the
        // widths stored in the font. With a = 2, b = 0 and e = 5, a glyph at x = 10 starts at 25.
        out.op("Tm", {f32(a), f32(b), f32(lc), f32(ld), f32(e + g.x * a), f32(f + g.x * b)});
        const std::uint16_t one[1] = {code->code};
        // One glyph drawn for two characters (a space glyph that also stands for a no-break
        // space, a letter reached through two code points) keeps the map's first character; the
        // others say their own.
        const bool own_text = g.ch != 0 && code->text != g.ch;
        if (own_text) out.begin_actual_text(g.ch);
        out.codes(one, "Tj");
        if (own_text) out.op("EMC");
    }
    // The rendering mode belongs to the graphics state and survives ET, so later text would stay
    // bold or invisible without this reset.
    if (bold || invisible) out.op("Tr", {0});
    out.op("ET");
    // A filled outline would show, so invisible runs drop the glyphs that have no code.
    if (outlines.empty() || invisible) return;
    rgb(out, "rg", color);
    bool any = false;
    for (const auto& [id, x] : outlines) {
        const auto outline = text::glyph_outline(font, id, float(size));
        if (!outline) continue;
        emit_path(out, *outline, Affine{a, b, lc, ld, e + x * a, f + x * b});
        any = true;
    }
    // The outlines form one path with a single fill, which is written only if some glyph had an
    // outline to add.
    if (any) out.op("f");
}

// Paints each line in order: its marker, then for each segment the highlight followed by the text.
// Both point text and paragraph frames are drawn through here.
void draw_laid(DrawContext& ctx, const text_layout::Lines& lines, const Affine& m, float factor) {
    for (const text_layout::LineRef line : lines) {
        if (const auto& marker = line.marker()) {
            if (const auto font = text::run_face(ctx.fonts, ctx.embedded, marker->embedded, marker->font))
                with_run_alpha(ctx, marker->color.a, factor, [&] {
                    emit_text_run(ctx.out, ctx.font_set, *font, marker->glyphs,
                                  m * Affine::translate(marker->x, line.baseline()), marker->size,
                                  rgb_of(marker->color), false, false);
                });
        }
        for (const text_layout::Segment& seg : line.segments()) {
            const auto font = text::run_face(ctx.fonts, ctx.embedded, seg.embedded, seg.font);
            // A run without its face draws nothing at all, its highlight included.
            if (!font) continue;
            // Comes before the two skips below, so a tab filled with spaces still shows its
            // highlight. The box runs from the line's ascent to its descent, whatever the size of
            // the segment.
            if (seg.highlight)
                fill_rect(ctx,
                          {seg.x, line.baseline() - line.ascent(), seg.x + seg.width, line.baseline() + line.descent()},
                          m, *seg.highlight, factor);
            if (seg.fill == U' ') continue;
            // Hidden text is laid out at scale 0.
            if (!seg.fill && !(seg.scale_x > 0.01)) continue;
            draw_segment(ctx, line, seg, *font, m, factor);
        }
    }
}

// Painted from back to front: background, border, paragraph bands, text. The clip begins after the
// border, so the border is not cut by it. Frames of the page kind get neither background nor
// border.
void draw_paragraph_laid(DrawContext& ctx, const document::ParagraphText& frame, const text_layout::LaidOut& layout,
                         float factor) {
    auto& out = ctx.out;
    const document::TextFrame& f = frame.frame;
    const Affine& F = frame.xform;
    if (!f.kind.is_page() && f.background && f.background->is_solid()) {
        const auto& bg = std::get<document::FillStyle::Solid>(f.background->kind).color;
        const auto corners = frame.local_corners();
        BezPath poly;
        poly.move_to(corners[0]);
        for (int i = 1; i < 4; ++i) poly.line_to(corners[i]);
        poly.close_path();
        const float a = clamp_alpha(bg.a);
        if (a < kOpaque) {
            out.op("q");
            gs_alpha(ctx, false, a * factor);
        }
        rgb(out, "rg", rgb_of(bg));
        emit_path(out, poly, F);
        out.op("f");
        if (a < kOpaque) out.op("Q");
    }
    if (!f.kind.is_page() && f.border) {
        // The saved state keeps the border's width and dashes away from the text that follows.
        out.op("q");
        rgb(out, "RG", rgb_of(f.border->color));
        detail::line_style(out, scene_build::border_stroke(f.border->style, f.border->width),
                           std::sqrt(std::abs(F.determinant())));
        emit_path(out, scene_build::frame_border_outline(*f.border, frame.local_corners()), F);
        out.op("S").op("Q");
    }
    const bool clip = fixed_height(f);
    if (clip) {
        out.op("q");
        emit_path(out, geom::rect_path({0, 0, f.width(), *f.height}), F);
        // W takes the path as a clip and n ends it without painting. The clip lasts until the Q at
        // the end of the function.
        out.op("W").op("n");
    }
    // Content starts inside the inset and is moved down by content_dy. Bands and lines share this
    // matrix, so they stay aligned.
    const Affine m = F * Affine::translate(f.inset, f.inset + frame.content_dy());
    for (const scene_build::Band& band : scene_build::para_bands(frame.content, layout, f.inset))
        if (const auto* solid = std::get_if<document::FillStyle::Solid>(&band.fill.kind))
            fill_rect(ctx, {band.x0, band.y0, band.x1, band.y1}, m, solid->color, factor);
    draw_laid(ctx, layout.lines, m, factor);
    if (clip) out.op("Q");
}

void draw_text_object(DrawContext& ctx, const document::TextObject& t, float factor) {
    auto& out = ctx.out;
    if (!t.path) {
        if (auto laid = point_layout(t, ctx.fonts, ctx.embedded)) draw_laid(ctx, laid->lines, t.xform, factor);
        return;
    }
    // Text on a path: glyph outlines, one fill per run of glyphs of one colour.
    const text::PathLayout pl = text::layout_rich_on_path(t.content, t.path->to_bez(), ctx.fonts, ctx.embedded);
    std::optional<color::Hsva> open;
    bool wrapped = false, any = false;
    // Ends the open colour run: fills the outlines gathered so far, drops the alpha state if one
    // was set, and clears the flags for the next run.
    auto close = [&] {
        if (!open) return;
        if (any) out.op("f");
        if (wrapped) out.op("Q");
        open.reset();
        wrapped = any = false;
    };
    for (const text::PathGlyph& g : pl.glyphs) {
        const auto font = text::run_face(ctx.fonts, ctx.embedded, g.embedded, g.font);
        if (!font || !(g.scale_x > 0.01)) continue;
        const auto outline = text::glyph_outline(*font, g.glyph, float(g.size));
        if (!outline) continue;
        // The colour cannot change while a path is being built, so a new colour first closes the
        // old run. Glyphs coloured red, red, blue give two fills.
        if (!open || !(*open == g.color)) {
            close();
            open = g.color;
            const float a = clamp_alpha(g.color.a);
            if (a < kOpaque) {
                out.op("q");
                gs_alpha(ctx, false, a * factor);
                wrapped = true;
            }
            rgb(out, "rg", rgb_of(g.color));
        }
        // Outlines grow upwards: the glyph's y axis is reversed.
        const Affine slant = g.italic ? Affine{1, 0, -0.21, 1, 0, 0} : Affine::identity();
        emit_path(out, *outline, g.transform * slant * Affine::scale(g.scale_x, -1.0));
        any = true;
    }
    close();
}

// Has to see every layer before the font set is finalized. Text on a path is passed over because
// it is drawn as outlines and needs no font. Groups are walked recursively, and table cells count
// only if they are anchors with a layout already made; none is made for them here.
void collect_text_fonts(std::span<const document::Object> objects, const text::FontLibrary& fonts,
                        std::span<const text::FontData> embedded, pdf_fonts::FontSet& set) {
    for (const auto& obj : objects) {
        if (const auto* t = obj.get_if<document::TextObject>()) {
            if (t->path) continue;
            if (auto laid = point_layout(*t, fonts, embedded)) record_lines(laid->lines, fonts, embedded, set);
        } else if (const auto* p = obj.get_if<document::ParagraphText>()) {
            if (auto laid = frame_layout(*p, fonts, embedded)) record_lines(laid->lines, fonts, embedded, set);
        } else if (const auto* tb = obj.get_if<document::TableObject>()) {
            for (const auto& row : tb->cells)
                for (const auto& cell : row)
                    if (cell.is_anchor() && cell.layout) record_lines(cell.layout->lines, fonts, embedded, set);
        } else if (const auto* g = obj.get_if<document::Group>()) {
            collect_text_fonts(g->children, fonts, embedded, set);
        }
    }
}

}  // namespace pdf_io
