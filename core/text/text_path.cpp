/*
 * Lays a rich text along a path by turning distances along it into transforms. The layout loop
 * keeps two running values across runs and paragraphs: the pen, a distance from the path's start,
 * and a counter of flat character positions. For a shaped character it asks the placer for the
 * transform at its distance and records a caret stop, plus a glyph where one can be drawn.
 */
#include "text/text_path.h"

#include "base/utf8.h"
#include "text/richtext.h"
#include "text/text.h"
#include "text/text_layout.h"

#include <algorithm>
#include <cmath>

namespace text {
namespace {

constexpr double kArcAccuracy = 0.25;
constexpr double kTangentStep = 0.001;

}  // namespace

PathPlacer::PathPlacer(const geom::BezPath& path) : segs_(geom::segments(path)) {
    lens_.reserve(segs_.size());
    for (const geom::PathSeg& s : segs_) {
        lens_.push_back(s.arclen(kArcAccuracy));
        total_ += lens_.back();
    }
}

std::optional<geom::Affine> PathPlacer::at(double s) const {
    if (segs_.empty()) return std::nullopt;
    s = std::clamp(s, 0.0, total_);
    // Comparisons with NaN are false, so clamp hands it through unchanged.
    if (std::isnan(s)) s = 0;
    std::size_t i = 0;
    // With lengths 10 and 20, a distance of 15 ends 5 into the second segment; exactly 10 stays at
    // the end of the first. The last segment is never left, so rounding cannot run past the list.
    while (lens_[i] < s && i + 1 < segs_.size()) {
        s -= lens_[i];
        ++i;
    }
    const geom::PathSeg& seg = segs_[i];
    const double t = seg.inv_arclen(std::clamp(s, 0.0, lens_[i]), kArcAccuracy);
    const geom::Point p = seg.eval(t);
    // The step is in the curve parameter, not in distance. At either end of the segment the
    // difference becomes one-sided, and if both points coincide atan2(0, 0) gives no rotation.
    const geom::Point d = seg.eval(std::min(t + kTangentStep, 1.0)) - seg.eval(std::max(t - kTangentStep, 0.0));
    const double angle = std::atan2(d.y, d.x);
    const double c = std::cos(angle), sn = std::sin(angle);
    return geom::Affine{c, sn, -sn, c, p.x, p.y};
}

PathLayout layout_rich_on_path(const richtext::RichText& rt, const geom::BezPath& path, const FontLibrary& fonts,
                               std::span<const FontData> embedded) {
    PathLayout out;
    const PathPlacer placer(path);
    if (!placer.at(0)) return out;
    double pen = 0;
    std::uint32_t counter = 0;
    auto stop_at = [&](std::uint32_t index, double s) {
        if (auto t = placer.at(s)) out.stops.push_back({index, *t});
    };
    ShapedRun shaped;
    for (std::size_t pi = 0; pi < rt.paragraphs.size(); ++pi) {
        const richtext::Paragraph& para = rt.paragraphs[pi];
        for (const richtext::TextRun& run : text_layout::preprocess_caps(para.runs)) {
            const std::uint32_t n = static_cast<std::uint32_t>(run.char_len());
            const std::optional<FontData> face = run_face(fonts, embedded, run.embedded, run.font);
            if (!face) {
                // The pen stays put, so the text after a skipped run closes up while its positions
                // still count.
                counter += n;
                continue;
            }
            layout_into(*face, run.text, static_cast<float>(run.size), shaped);
            const double sx = std::max(run.scale_x, 0.0);
            std::uint32_t i = 0;
            for (auto it = utf8::chars(run.text).begin(); i < n; ++it, ++i) {
                const char32_t ch = *it;
                const bool has_glyph = i < shaped.glyphs.size();
                const double dist = pen + sx * (has_glyph ? shaped.glyphs[i].x : 0.0);
                const auto place = placer.at(dist);
                if (!place) continue;
                out.stops.push_back({counter + i, *place});
                // Distances past the end are clamped by the placer, so such characters keep a stop
                // at the path's end but are not drawn.
                if (!has_glyph || dist > placer.length()) continue;
                PathGlyph g;
                g.embedded = run.embedded;
                g.transform = *place;
                g.font = run.font;
                g.size = run.size;
                g.color = run.color;
                g.scale_x = run.scale_x;
                g.index = counter + i;
                g.underline_color = run.underline_color;
                g.ch = ch;
                g.glyph = shaped.glyphs[i].id;
                g.bold = run.bold;
                g.italic = run.italic;
                g.underline = run.underline;
                g.strikethrough = run.strikethrough;
                g.dstrike = run.dstrike;
                g.underline_style = run.underline_style;
                g.effect = run.effect;
                out.glyphs.push_back(g);
            }
            counter += n;
            pen += sx * shaped.advance;
        }
        // A paragraph break takes one position and no room: "ab" and "c" give stops 0 to 4, with 2
        // for the break and 4 for the end.
        if (pi + 1 < rt.paragraphs.size()) {
            stop_at(counter, pen);
            ++counter;
        }
    }
    stop_at(counter, pen);
    return out;
}

}  // namespace text
