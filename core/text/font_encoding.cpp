/*
 * Turns the one-byte codes of simple fonts into UTF-8 text by way of glyph names. A base table
 * gives a code its name, glyph_name_text cuts the name into pieces, and append_piece resolves each
 * piece by the glyph list or the hexadecimal forms. An Encoding keeps the resulting texts in one
 * pool with a span per code, so decoding is an array lookup and an append. The base constructor
 * and set_glyph both store through assign, and the later call for a code wins.
 */
#include "text/font_encoding.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "base/utf8.h"
#include "text/font_encoding_data.h"

namespace font_encoding {

namespace {

const std::array<std::string_view, 256>& base_table(Base base) noexcept {
    switch (base) {
        case Base::WinAnsi: return data::win_ansi;
        case Base::MacRoman: return data::mac_roman;
        case Base::MacExpert: return data::mac_expert;
        case Base::Standard: break;
    }
    return data::standard;
}

// Lowercase digits give -1 too, so "uni00E9" is read as U+00E9 while "uni00e9" names nothing.
int upper_hex(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_scalar(char32_t c) noexcept { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// One "_"-separated piece of a glyph name; false when it names nothing.
bool append_piece(std::string& out, std::string_view piece) {
    // Every glyph name of a font program is looked up (ten thousand in a large one): by hash.
    static const std::unordered_map<std::string_view, const data::GlyphListEntry*> by_name = [] {
        // Built once, on the first call. The keys and pointers refer into data::glyph_list, and
        // emplace keeps the first entry when a name occurs twice.
        std::unordered_map<std::string_view, const data::GlyphListEntry*> m;
        m.reserve(std::size(data::glyph_list));
        for (const auto& e : data::glyph_list) m.emplace(e.name, &e);
        return m;
    }();
    if (const auto it = by_name.find(piece); it != by_name.end()) {
        for (char16_t c : it->second->chars)
            if (c != 0) utf8::append(out, c);
        return true;
    }
    if (piece.size() > 3 && piece.starts_with("uni") && (piece.size() - 3) % 4 == 0) {
        // Collected apart from out, so a bad later group leaves nothing behind: "uni0041D800" adds
        // no "A".
        std::string chars;
        for (std::size_t i = 3; i < piece.size(); i += 4) {
            char32_t c = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const int d = upper_hex(piece[i + k]);
                if (d < 0) return false;
                c = c * 16 + static_cast<char32_t>(d);
            }
            if (c >= 0xD800 && c <= 0xDFFF) return false;
            utf8::append(chars, c);
        }
        out += chars;
        return true;
    }
    if (piece.size() >= 5 && piece.size() <= 7 && piece[0] == 'u') {
        char32_t c = 0;
        for (std::size_t i = 1; i < piece.size(); ++i) {
            const int d = upper_hex(piece[i]);
            if (d < 0) return false;
            c = c * 16 + static_cast<char32_t>(d);
        }
        // Six digits reach 0xFFFFFF, so the upper limit needs a test here, unlike in the
        // four-digit form.
        if (!is_scalar(c)) return false;
        utf8::append(out, c);
        return true;
    }
    return false;
}

}  // namespace

std::string_view base_glyph_name(Base base, std::uint8_t code) noexcept { return base_table(base)[code]; }

std::string glyph_name_text(std::string_view name) {
    // Without a dot, find gives npos and substr keeps the whole name; ".notdef" leaves an empty
    // piece.
    name = name.substr(0, name.find('.'));
    std::string out;
    while (true) {
        const std::size_t cut = name.find('_');
        // The result is ignored on purpose of the rule that an unknown piece adds nothing while
        // its neighbours still count.
        append_piece(out, name.substr(0, cut));
        if (cut == std::string_view::npos) break;
        name.remove_prefix(cut + 1);
    }
    return out;
}

Encoding::Encoding() = default;

Encoding::Encoding(Base base) {
    const auto& names = base_table(base);
    // The counter is wider than a byte, since a uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (std::size_t code = 0; code < 256; ++code)
        if (!names[code].empty()) assign(static_cast<std::uint8_t>(code), glyph_name_text(names[code]));
}

void Encoding::set_glyph(std::uint8_t code, std::string_view glyph_name) { assign(code, glyph_name_text(glyph_name)); }

void Encoding::assign(std::uint8_t code, std::string_view text) {
    // A code set again to the same text (the usual /Differences restating the base) keeps its bytes.
    if (this->text(code) == text) return;
    // Spans hold 32-bit offsets; a text that would push the pool past that range is dropped and
    // the code keeps its former one.
    if (pool_.size() + text.size() > UINT32_MAX) return;
    spans_[code] = Span{static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(text.size())};
    pool_ += text;
}

std::string Encoding::decode(std::span<const std::uint8_t> bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) out += text(b);
    return out;
}

}  // namespace font_encoding
