// Helpers shared by the font library's source files; not part of its interface.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/font_data.h"

namespace text::detail {

// Trims Unicode white space at both ends of valid UTF-8.
std::string trim_unicode(std::string_view s);
// Alphabetic or numeric in the Unicode sense.
bool is_alphanumeric(char32_t c);
// Whether a face with letters that draw nothing is fit to use.
bool usable_uncached(const FontData& font);

}  // namespace text::detail
