// Glyph runs, outlines, names and coverage of a face read from hostile bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "text/text_detail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto font = text::FontData::from_bytes(std::vector<std::uint8_t>(data, data + size), 0);
    text::KERNING = true;
    constexpr std::string_view kText = "AV Ta 1\xc3\x9f\xd0\x96\t";
    const auto run = text::layout(font, kText, 12.0f);
    if (!run.glyphs.empty() && run.glyphs.size() != 10) __builtin_trap();
    // The glyph tables shape exactly as the font reader asked character by character.
    text::ShapedRun direct;
    text::detail::layout_direct(font, kText, 12.0f, direct);
    if (run.glyphs != direct.glyphs || run.advance != direct.advance || run.ascent != direct.ascent ||
        run.descent != direct.descent || run.cap_height != direct.cap_height)
        __builtin_trap();
    for (std::uint32_t g = 0; g < 4; ++g) (void)text::glyph_outline(font, g, 100.0f);
    (void)text::font_display_name(font);
    (void)text::font_char_coverage(font, 64);
    return 0;
}
