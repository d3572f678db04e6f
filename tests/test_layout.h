// A deterministic line breaker for model tests, installed in place of the real one with
// text_layout::testing::ScopedLayout so that expectations never depend on fonts.
//
// Each paragraph's lines take the size s of its first run (16 without runs): every character
// advances s / 2, ascent is 0.75 s, descent 0.25 s and lines are s apart. Lines break at U+2028
// and, when a width is given, after as many characters as fit (at least one).
#pragma once

#include <algorithm>
#include <cmath>

#include "text/richtext.h"
#include "text/text_layout.h"
#include "base/utf8.h"

namespace test_layout {

inline text_layout::LaidOut fixed_layout(const richtext::RichText& rt,
                                         std::span<const text_layout::WrapObstacle>, double width,
                                         double, bool) {
    text_layout::LaidOut out;
    out.width = width > 0 ? width : text_layout::kUnlimitedWidth;
    double top = 0;
    std::uint32_t pos = 0;
    for (std::size_t pi = 0; pi < rt.paragraphs.size(); ++pi) {
        const auto& para = rt.paragraphs[pi];
        const double s = para.runs.empty() ? 16.0 : para.runs.front().size;
        const double adv = s / 2;
        const std::u32string text = utf8::to_u32(para.plain_text());
        const std::size_t fit =
            width > 0 ? std::max<std::size_t>(1, std::size_t(std::floor(width / adv))) : text.size() + 1;
        std::size_t from = 0;
        while (true) {
            std::size_t end = from;
            while (end < text.size() && text[end] != U'\u2028' && end - from < fit) ++end;
            text_layout::LineData line;
            line.start = pos + std::uint32_t(from);
            line.ascent = 0.75 * s;
            line.descent = 0.25 * s;
            line.baseline = top + line.ascent;
            for (std::size_t i = from; i <= end; ++i)
                line.stops.push_back({pos + std::uint32_t(i), adv * double(i - from)});
            out.lines.push_back(line, std::uint32_t(pi));
            top += s;
            if (end >= text.size()) break;
            from = text[end] == U'\u2028' ? end + 1 : end;
        }
        pos += std::uint32_t(text.size()) + 1;
    }
    out.height = top;
    return out;
}

// Installs fixed_layout for the lifetime of a test fixture.
struct FixedLayout {
    text_layout::testing::ScopedLayout scope{&fixed_layout};
};

}  // namespace test_layout
