// Helpers shared by the text reconstruction files; not part of the import's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/color.h"
#include "text/font_data.h"
#include "text/richtext.h"
#include "text/text.h"

namespace pdf_import::recon {

// The text without white space at either end; `trimmed` asks this unless both ends are visible
// ASCII.
std::string_view trim_white(std::string_view s) noexcept;
// The text without white space at either end.
inline std::string_view trimmed(std::string_view s) noexcept {
    // Asked several times for every glyph of a page, most of which need no trimming.
    if (!s.empty()) {
        const auto a = static_cast<unsigned char>(s.front()), b = static_cast<unsigned char>(s.back());
        if (a > 0x20 && a < 0x7F && b > 0x20 && b < 0x7F) return s;
        if (s.size() == 1 && a == ' ') return s.substr(1);
    }
    return trim_white(s);
}
// The text quoted and escaped for a debug dump.
std::string debug_quoted(std::string_view s);
// Unicode White_Space.
bool is_white(char32_t c) noexcept;
// An ASCII letter, or from U+00AA a character with the Alphabetic property.
bool is_alpha(char32_t c) noexcept;
// a … z, or from U+00AA a character with the Lowercase property.
bool is_lower(char32_t c) noexcept;
// An ASCII digit, or from U+00B2 a character with a numeric value.
bool is_numeric(char32_t c) noexcept;
// Unicode scalar values.
std::size_t chars(std::string_view s) noexcept;
// The sum of the red, green and blue differences in 8-bit sRGB.
int color_distance(const color::Hsva& a, const color::Hsva& b) noexcept;
// The larger, a NaN giving way to the other.
double nan_max(double a, double b) noexcept;
// The face a run or fragment is shown in.
std::optional<text::FontData> face_of(const text::FontLibrary& library, std::span<const text::FontData> embedded,
                                      std::optional<std::uint32_t> slot, std::uint64_t font);

// Whether a run of text `b` can continue run `a`: the same face, size, colour, weight, slant and
// baseline, and letter spacing within a tenth of the size (a face that stands in for the PDF's
// spaces each fragment a little differently). `merge_run` appends it, the spacing then the mean
// over the run's characters, so that the run keeps its width.
bool same_style(const richtext::TextRun& a, const richtext::TextRun& b);
void merge_run(richtext::TextRun& into, std::string_view text, double tracking);

}  // namespace pdf_import::recon
