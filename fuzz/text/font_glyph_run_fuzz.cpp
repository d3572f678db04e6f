// Glyph runs, outlines, names and coverage of a face read from hostile bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto font = text::FontData::from_bytes(std::vector<std::uint8_t>(data, data + size), 0);
    text::KERNING = true;
    const auto run = text::layout(font, "AV Ta 1\xc3\x9f", 12.0f);
    if (!run.glyphs.empty() && run.glyphs.size() != 8) __builtin_trap();
    for (std::uint32_t g = 0; g < 4; ++g) (void)text::glyph_outline(font, g, 100.0f);
    (void)text::font_display_name(font);
    (void)text::font_char_coverage(font, 64);
    return 0;
}
