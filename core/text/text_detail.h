// Helpers shared by the font library's source files; not part of its interface.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "text/font_data.h"

namespace text {
struct ShapedRun;
}

namespace text::detail {

// Trims Unicode white space at both ends of valid UTF-8.
std::string trim_unicode(std::string_view s);
// Alphabetic or numeric in the Unicode sense.
bool is_alphanumeric(char32_t c);
// Reads n bytes at offset of an open file; false when they are not all there.
bool read_at(std::ifstream& f, std::uint64_t offset, std::uint8_t* buf, std::size_t n);
// Whether a face with letters that draw nothing is fit to use.
bool usable_uncached(const FontData& font);

// Shaping that asks the font reader for every character's glyph and advance,
// with no glyph table: what the tables must reproduce exactly.
void layout_direct(const FontData& font, std::string_view text, float size, ShapedRun& run);
// When set, `layout_into` on this thread shapes as `layout_direct` does, so
// that whole layouts can be compared both ways.
inline thread_local bool DIRECT_SHAPING = false;

}  // namespace text::detail
