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

// What every part begins with, and the namespaces its root declares: the main one alone, or
// with those of relationships and pictures.
inline constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline constexpr std::string_view kNsW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
inline constexpr std::string_view kNs5 =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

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
