// Bare CFF font programs (as PDFs embed them) wrapped into minimal OpenType fonts, and the
// character-map table writer the wrapper, the metrics repair and the font builder share.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cff_wrap {

// One character-map entry.
struct CharPair {
    std::uint32_t code_point = 0;
    std::uint16_t glyph = 0;
    friend auto operator<=>(const CharPair&, const CharPair&) = default;
};

// A PDF width: a simple font's one-byte code and its advance in thousandths of the text size.
struct WidthPair {
    std::uint32_t code = 0;
    float width = 0;
};

// Sorts pairs by code point, then glyph, and keeps the first pair of each code point.
void settle(std::vector<CharPair>& pairs);

// A complete "cmap" table with one (3,10) format 12 subtable; consecutive code points on
// consecutive glyphs share a group. `pairs` sorted ascending by code point. Never fails.
std::vector<std::uint8_t> cmap(std::span<const CharPair> pairs);

// An OpenType font around the CFF program: a character map from its glyph names, advances from
// the PDF widths through the program's own encoding, and an empty space glyph when the program
// has none and the widths say how wide one is. None when the data is not a CFF font, has no
// glyphs or too many, or none of its glyph names stands for a character (CID-keyed programs).
std::optional<std::vector<std::uint8_t>> cff_to_otf(std::span<const std::uint8_t> cff,
                                                    std::span<const WidthPair> widths);

// A Type 1 program (as a PDF's /FontFile embeds it, or PFA / PFB) rewritten as a bare CFF
// program with the same glyphs in the same order, their names and advances, so that it can be
// wrapped and drawn as embedded CFF programs are. Outlines only: hints are dropped. None when
// FreeType does not read the data as Type 1 or it has no glyphs or too many.
std::optional<std::vector<std::uint8_t>> type1_to_cff(std::span<const std::uint8_t> program);

// The glyph a one-byte code of a simple font draws through the program's own encoding, and that
// glyph's name (from a CFF charset, a Type 1 program or a TrueType "post" table; empty when the
// program names none). A TrueType program is read through its symbol map (the code at U+F000 +
// code, else the code itself), else its Macintosh map, as a symbolic font's codes are; a CFF or
// Type 1 program through its built-in encoding.
struct CodeGlyph {
    std::uint16_t glyph = 0;  // 0: the code draws nothing
    std::string name;
};
// 256 entries, one per code; empty when FreeType cannot open the program.
std::vector<CodeGlyph> code_glyphs(std::span<const std::uint8_t> program);

// Advance in font units of a width in thousandths: computed in single precision, rounded half
// away from zero and clamped to 0 … 65535.
std::uint16_t advance_units(float width, std::uint32_t upem);

}  // namespace cff_wrap
