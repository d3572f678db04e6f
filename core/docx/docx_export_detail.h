// Helpers the Word export's writers share among themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/color.h"

namespace text {
class FontLibrary;
}

namespace docx_export::detail {

// Six upper-case hexadecimal digits of the colour's 8-bit sRGB value, alpha dropped.
std::string rrggbb(const color::Hsva& c);
// The id a style reference writes, from the StyleIds in use.
std::string ref_id(std::string_view name, bool character);
// Whether a StyleIds::Use is alive on this thread.
bool style_ids_in_use() noexcept;
// "w:rFonts" naming the face, or nothing for a face without a name.
std::string font_attrs(std::uint64_t font, const text::FontLibrary& fonts);
// The "w:u" value of an underline style.
std::string_view underline_word(std::uint8_t style) noexcept;

}  // namespace docx_export::detail
