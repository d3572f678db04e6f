// The font editor's open and save: a font file loaded into the editable model, written as a
// TrueType font, and the written font loaded again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fontedit/font_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto first = font_edit::EditableFont::from_font(text::FontData::from_bytes(std::vector<std::uint8_t>(data, data + size), 0));
    if (!first) return 0;
    auto built = first->build(first->name);
    if (!built) return 0;
    auto second = font_edit::EditableFont::from_font(text::FontData::from_bytes(std::move(*built), 0));
    if (second) (void)second->build("again");
    return 0;
}
