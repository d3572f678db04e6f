// STAND-IN LINE BREAKER. It gives the model code something deterministic to call until the real
// line breaker (fonts, kerning, hyphenation, wrap obstacles) is built; that work deletes this file
// and defines layout_excl and layout itself, keeping the testing::active_layout() check first.
//
// Metrics: every character advances 0.5 × its run's size; a line's ascent is 0.8 × and its
// descent 0.2 × the largest size on it; lines are `leading` × that size apart (an exact line
// pitch when the paragraph sets one). Lines break at U+2028, at paragraph ends and, when a width
// is given, greedily after spaces. Obstacles are ignored.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "richtext.h"
#include "text_layout.h"
#include "utf8.h"

namespace text_layout {

namespace {

struct Char {
    char32_t ch = 0;
    double size = 0;
    std::size_t run = 0;
};

double sane_size(double s) { return std::isfinite(s) && s > 0 ? s : 0.0; }

// Lays out chars[from, to) as one line starting at flat position `start`.
Line make_line(const std::vector<Char>& chars, std::size_t from, std::size_t to, std::uint32_t start,
               double fallback_size, std::uint32_t paragraph, const richtext::Paragraph& para) {
    Line line;
    line.start = start;
    line.paragraph = paragraph;
    double size = from < to ? 0.0 : fallback_size;
    double x = 0;
    line.stops.push_back({start, 0.0});
    for (std::size_t i = from; i < to; ++i) {
        const Char& c = chars[i];
        size = std::max(size, c.size);
        const double adv = 0.5 * c.size;
        if (i == from || chars[i - 1].run != c.run) {
            Segment seg;
            const richtext::TextRun& run = para.runs[c.run];
            seg.font = static_cast<std::uint32_t>(run.font);
            seg.embedded = run.embedded;
            seg.size = c.size;
            seg.color = run.color;
            seg.x = x;
            line.segments.push_back(std::move(seg));
        }
        Segment& seg = line.segments.back();
        seg.glyphs.push_back({x - seg.x, 0, c.ch});
        seg.width += adv;
        x += adv;
        line.stops.push_back({static_cast<std::uint32_t>(start + (i - from) + 1), x});
    }
    line.ascent = 0.8 * size;
    line.descent = 0.2 * size;
    return line;
}

LaidOut provisional(const richtext::RichText& rt, double width) {
    LaidOut out;
    out.width = width > 0 ? width : kUnlimitedWidth;
    double top = 0;
    std::uint32_t pos = 0;
    for (std::size_t pi = 0; pi < rt.paragraphs.size(); ++pi) {
        const richtext::Paragraph& para = rt.paragraphs[pi];
        std::vector<Char> chars;
        for (std::size_t ri = 0; ri < para.runs.size(); ++ri)
            for (char32_t ch : utf8::chars(para.runs[ri].text))
                chars.push_back({ch, sane_size(para.runs[ri].size), ri});
        const double fallback = para.runs.empty() ? 16.0 : sane_size(para.runs.front().size);
        const double leading = para.style.leading > 0 ? para.style.leading : 1.2;
        top += sane_size(para.style.space_before);

        auto emit = [&](std::size_t from, std::size_t to) {
            Line line = make_line(chars, from, to, pos + std::uint32_t(from), fallback,
                                  std::uint32_t(pi), para);
            const double size = line.ascent / 0.8;
            line.baseline = top + line.ascent;
            top += para.style.line_exact ? *para.style.line_exact : leading * size;
            out.lines.push_back(std::move(line));
        };

        std::size_t from = 0;
        while (true) {
            // The hard line ends at the next U+2028 or the paragraph's end.
            std::size_t hard = from;
            while (hard < chars.size() && chars[hard].ch != U'\u2028') ++hard;
            std::size_t s = from;
            if (width > 0) {
                double x = 0;
                std::size_t last_break = s;  // just after the last space that fits
                for (std::size_t i = s; i < hard; ++i) {
                    x += 0.5 * chars[i].size;
                    if (chars[i].ch == U' ') {
                        last_break = i + 1;
                        continue;
                    }
                    if (x > width && last_break > s) {
                        emit(s, last_break);
                        s = last_break;
                        x = 0;
                        for (std::size_t j = s; j <= i; ++j) x += 0.5 * chars[j].size;
                    }
                }
            }
            emit(s, hard);
            if (hard >= chars.size()) break;
            from = hard + 1;
        }
        top += sane_size(para.style.space_after);
        pos += std::uint32_t(chars.size()) + 1;
    }
    out.height = top;
    return out;
}

}  // namespace

LaidOut layout_excl(const richtext::RichText& rt, const text::FontLibrary&,
                    std::span<const text::FontData>, std::span<const WrapObstacle> obstacles,
                    double width, double height_limit, bool stop_early) {
    if (auto fn = testing::active_layout()) return fn(rt, obstacles, width, height_limit, stop_early);
    return provisional(rt, width);
}

LaidOut layout(const richtext::RichText& rt, const text::FontLibrary& fonts,
               std::span<const text::FontData> embedded, double width) {
    return layout_excl(rt, fonts, embedded, {}, width, 0.0, false);
}

}  // namespace text_layout
