// Object editing: what the Edit and Object menus do to whole objects.
#pragma once

#include <optional>
#include <span>

namespace document {
struct Object;
struct TextObject;
}  // namespace document
namespace text {
class FontLibrary;
struct FontData;
}  // namespace text

namespace edit {

// The text as filled glyph outlines: one path, or a group of one path per visible glyph in layout
// order; none when no glyph gives an outline. Glyphs whose face cannot be had are left out.
std::optional<document::Object> outline_text(const document::TextObject& t, const text::FontLibrary& fonts,
                                             std::span<const text::FontData> embedded);

}  // namespace edit
