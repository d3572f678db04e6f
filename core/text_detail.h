// Helpers shared by the font library's source files; not part of its interface.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "font_data.h"

namespace text::detail {

// The character starting at byte `i`, advancing `i` past it (at least one
// byte); none for an invalid sequence.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& i);
void append_utf8(std::string& out, char32_t c);
// Trims Unicode white space at both ends of valid UTF-8.
std::string trim_unicode(std::string_view s);
// Alphabetic or numeric in the Unicode sense.
bool is_alphanumeric(char32_t c);
// Whether a face with letters that draw nothing is fit to use.
bool usable_uncached(const FontData& font);

}  // namespace text::detail
