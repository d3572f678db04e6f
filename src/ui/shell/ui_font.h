// The interface font: where it is found, and the characters its atlas holds. Every fixed label
// and hover text of the interface draws with glyphs from these ranges.
#pragma once

namespace ui {

// Latin, Greek, Cyrillic, punctuation (dashes, quotes, ellipsis, bullets), currency, letter-like
// symbols, arrows (→), mathematical operators (×, ≤), the box drawing and block characters of
// the DOS code pages that the text import preview shows (▾ among the geometric shapes), the font editor's ⚠ and ✏, ✖, and
// the replacement character that stands for bytes that are not UTF-8 in file names. Pairs of first and last, ended by 0; the
// toolkit's 16-bit character type.
inline constexpr unsigned short kUiGlyphRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2000,
                                                    0x206F, 0x20A0, 0x20CF, 0x2100, 0x215F, 0x2190, 0x21FF,
                                                    0x2200, 0x22FF, 0x2500, 0x25FF, 0x26A0, 0x26A0, 0x270F, 0x270F, 0x2716, 0x2716,
                                                    0xFFFD, 0xFFFD, 0};

inline constexpr float kUiFontSize = 15.0f;

// The font file of the interface, found by path; null when none of the known places has it. Its
// bold and oblique faces are looked for beside it.
const char* find_ui_font();

}  // namespace ui
