// Writes TrueType font files from glyphs that are already quadratic contours in integer font
// units, and adds a pair-kerning table to a finished font.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace font_build {

struct GlyphPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    bool on_curve = true;
    bool operator==(const GlyphPoint&) const = default;
};

struct Glyph {
    std::vector<std::vector<GlyphPoint>> contours;
    std::uint16_t advance = 0;
    bool operator==(const Glyph&) const = default;
};

struct KernPair {
    std::uint16_t left = 0;
    std::uint16_t right = 0;
    std::int16_t value = 0;
    bool operator==(const KernPair&) const = default;
};

// numGlyphs is 16-bit and glyph 0 is the empty glyph in front.
constexpr std::size_t kMaxCharacters = 65534;
// Every coordinate is written as a 16-bit delta from the previous point, so points stay within
// ±kMaxCoordinate and no delta can wrap.
constexpr std::int16_t kMaxCoordinate = 16383;
// Per glyph: numberOfContours is a signed 16-bit field, and readers hold the point count in one too
// (FreeType refuses a glyph of more points).
constexpr std::size_t kMaxGlyphPoints = 32767;
constexpr std::size_t kMaxContours = 32767;
// A format-0 kern subtable's length is 16-bit: 14 + 6 × 10920 = 65534 bytes.
constexpr std::size_t kMaxPairsPerSubtable = 10920;
// Name strings are addressed by 16-bit offsets and lengths: the family is written twice, the
// description after it.
constexpr std::size_t kMaxFamilyBytes = 32766;
constexpr std::size_t kMaxDescriptionBytes = 65534;

// The cmap, glyf, head, hhea, hmtx, loca, maxp and name tables of a font whose glyph k + 1 is the
// k-th character of `glyphs` (glyph 0 is an empty glyph). The descender may be given as a
// positive magnitude. None when `glyphs` is empty or holds more than kMaxCharacters characters.
std::optional<std::vector<std::uint8_t>> build_ttf_named(const std::map<char32_t, Glyph>& glyphs,
                                                         std::uint16_t units_per_em,
                                                         std::int16_t ascender, std::int16_t descender,
                                                         std::string_view family,
                                                         std::optional<std::string_view> description);

// The font with its "kern" table replaced by one holding `pairs` (sorted, each pair once, in
// subtables of at most kMaxPairsPerSubtable pairs that never part one left glyph's pairs unless it
// alone has more). Damaged table records are left out; without pairs, or for input shorter than a
// table directory, the font comes back unchanged.
std::vector<std::uint8_t> append_kern_table(std::span<const std::uint8_t> font,
                                            std::span<const KernPair> pairs);

// UTF-8 text as big-endian UTF-16 of at most `max_bytes` bytes, cut before a character that would
// not fit (never inside a surrogate pair). Malformed UTF-8 gives U+FFFD.
std::vector<std::uint8_t> utf16be_cut(std::string_view text, std::size_t max_bytes);

}  // namespace font_build
