// Encodings of simple fonts: the four base encodings of PDF fonts, /Differences, and
// glyph names turned into characters by the Adobe Glyph List rules. The PDF importer
// decodes text through them; the CFF wrapper names characters through the glyph list.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace font_encoding {

enum class Base : std::uint8_t { Standard, WinAnsi, MacRoman, MacExpert };

// The glyph name a base encoding gives a code; empty when the code is unassigned.
std::string_view base_glyph_name(Base base, std::uint8_t code) noexcept;

// The characters a glyph name stands for, as UTF-8: the part before the first "." is
// split at "_", and each piece maps through the glyph list, "uniXXXX…" (groups of four
// uppercase hex digits, no surrogates) or "uXXXX" to "uXXXXXX"; a piece that is none of
// these maps to nothing. Empty when the whole name gives nothing.
std::string glyph_name_text(std::string_view name);

// Code → text of one simple font.
class Encoding {
public:
    // Every code unassigned.
    Encoding();
    explicit Encoding(Base base);

    // A /Differences entry: the code now draws the glyph of that name.
    void set_glyph(std::uint8_t code, std::string_view glyph_name);

    // UTF-8 text of one code; empty when the code has no character.
    std::string_view text(std::uint8_t code) const noexcept {
        return std::string_view(pool_).substr(spans_[code].begin, spans_[code].len);
    }

    // The text of each code in turn; codes without a character add nothing.
    std::string decode(std::span<const std::uint8_t> bytes) const;

private:
    struct Span {
        std::uint32_t begin = 0;
        std::uint32_t len = 0;
    };
    void assign(std::uint8_t code, std::string_view text);

    std::array<Span, 256> spans_{};
    std::string pool_;  // the texts, back to back; replaced entries stay behind unused
};

}  // namespace font_encoding
