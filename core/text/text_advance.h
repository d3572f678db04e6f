// Measuring a run of text without building its glyphs, for callers that need only its width
// (the PDF importer measures every shown string).
#pragma once

#include <string_view>

#include "text/font_data.h"

namespace text {

// The advance `layout(font, text, size)` gives, worked out the same way (same kerning, same
// fallbacks for characters without advances), without its glyph list.
float layout_advance(const FontData& font, std::string_view text, float size);

}  // namespace text
