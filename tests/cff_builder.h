// Builds bare CFF font programs in memory for tests and fuzz seeds: named glyphs with empty
// outlines, an optional custom encoding and FontMatrix; and the CFF table cut out of an
// OpenType font.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "font_builder.h"
#include "text/sfnt.h"

namespace cfffix {

using fontfix::Bytes;

struct CffRecipe {
    // Names of glyphs 1, 2, …; glyph 0 is .notdef. An empty name leaves the glyph unnamed in
    // the strings (it gets the standard name "exclam").
    std::vector<std::string> names;
    // Codes of glyphs 1, 2, … in a custom encoding (format 0); empty: the standard encoding.
    std::vector<std::uint8_t> codes;
    // The FontMatrix scale as written ("0.001"); none: no FontMatrix.
    std::optional<std::string> matrix_scale;
    // Every glyph's charstring.
    Bytes charstring = {14};  // endchar
};

inline void index_of(Bytes& out, const std::vector<Bytes>& items) {
    fontfix::be16(out, static_cast<std::uint32_t>(items.size()));
    if (items.empty()) return;
    std::uint64_t total = 1;
    for (const auto& i : items) total += i.size();
    const int off_size = total < 0x100 ? 1 : total < 0x10000 ? 2 : total < 0x1000000 ? 3 : 4;
    out.push_back(static_cast<std::uint8_t>(off_size));
    std::uint64_t at = 1;
    auto put = [&](std::uint64_t v) {
        for (int k = off_size - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    put(at);
    for (const auto& i : items) put(at += i.size());
    for (const auto& i : items) fontfix::append(out, i);
}

// A five-byte integer operand, so that offsets can be filled in without resizing the dictionary.
inline void int5(Bytes& d, std::int32_t v) {
    d.push_back(29);
    fontfix::be32(d, static_cast<std::uint32_t>(v));
}

// A real operand from its decimal text.
inline void real(Bytes& d, const std::string& text) {
    d.push_back(30);
    std::vector<std::uint8_t> nibbles;
    for (char c : text) nibbles.push_back(c == '.' ? 0xa : c == '-' ? 0xe : static_cast<std::uint8_t>(c - '0'));
    nibbles.push_back(0xf);
    if (nibbles.size() % 2) nibbles.push_back(0xf);
    for (std::size_t i = 0; i < nibbles.size(); i += 2) d.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
}

inline Bytes build_cff(const CffRecipe& s) {
    const std::size_t glyphs = s.names.size() + 1;
    std::vector<Bytes> strings;
    Bytes charset = {0};  // format 0: one SID per glyph after .notdef
    for (std::size_t i = 0; i < s.names.size(); ++i) {
        if (s.names[i].empty()) {
            fontfix::be16(charset, 2);
            continue;
        }
        fontfix::be16(charset, static_cast<std::uint32_t>(391 + strings.size()));
        strings.emplace_back(s.names[i].begin(), s.names[i].end());
    }
    Bytes encoding;
    if (!s.codes.empty()) {
        encoding.push_back(0);
        encoding.push_back(static_cast<std::uint8_t>(s.codes.size()));
        fontfix::append(encoding, Bytes(s.codes.begin(), s.codes.end()));
    }
    std::vector<Bytes> charstrings(glyphs, s.charstring);
    const Bytes priv = {139, 20, 139, 21};             // defaultWidthX 0, nominalWidthX 0

    auto top_dict = [&](std::int32_t charset_at, std::int32_t encoding_at, std::int32_t charstrings_at,
                        std::int32_t private_at) {
        Bytes d;
        if (s.matrix_scale) {
            real(d, *s.matrix_scale);
            real(d, "0");
            real(d, "0");
            real(d, *s.matrix_scale);
            real(d, "0");
            real(d, "0");
            d.push_back(12);
            d.push_back(7);
        }
        int5(d, charset_at);
        d.push_back(15);
        if (!encoding.empty()) {
            int5(d, encoding_at);
            d.push_back(16);
        }
        int5(d, charstrings_at);
        d.push_back(17);
        int5(d, static_cast<std::int32_t>(priv.size()));
        int5(d, private_at);
        d.push_back(18);
        return d;
    };

    Bytes head = {1, 0, 4, 4};
    index_of(head, {Bytes{'T', 'e', 's', 't'}});
    Bytes rest;
    index_of(rest, strings);
    index_of(rest, {});  // global subroutines
    const std::size_t top_size = [&] {
        Bytes t;
        index_of(t, {top_dict(0, 0, 0, 0)});
        return t.size();
    }();
    const auto charset_at = static_cast<std::int32_t>(head.size() + top_size + rest.size());
    const auto encoding_at = charset_at + static_cast<std::int32_t>(charset.size());
    const auto charstrings_at = encoding_at + static_cast<std::int32_t>(encoding.size());
    Bytes cs;
    index_of(cs, charstrings);
    const auto private_at = charstrings_at + static_cast<std::int32_t>(cs.size());

    Bytes out = head;
    index_of(out, {top_dict(charset_at, encoding_at, charstrings_at, private_at)});
    fontfix::append(out, rest);
    fontfix::append(out, charset);
    fontfix::append(out, encoding);
    fontfix::append(out, cs);
    fontfix::append(out, priv);
    return out;
}

// The "CFF " table of an OpenType font; none when it has none.
inline std::optional<Bytes> cff_table_of(const Bytes& otf) {
    const auto dir = sfnt::Directory::open(otf, 0);
    if (!dir) return std::nullopt;
    const auto t = dir->table(sfnt::tag("CFF "));
    if (!t) return std::nullopt;
    return Bytes(t->begin(), t->end());
}

}  // namespace cfffix
