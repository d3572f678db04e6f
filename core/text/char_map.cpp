/*
 * Reads the cmap table of a font into sorted pairs of code point and glyph, and looks characters
 * up in them. Control runs from read_program, which checks the sfnt version, maxp and cmap,
 * through subtable, which finds a platform and encoding record, to Reader, which decodes formats
 * 0, 4, 6 and 12. The first subtable that decodes decides the map's kind, even if it yields no
 * pair. Symbol and Macintosh codes are then rewritten as code points, and the pairs are settled
 * last, because the binary search in CharMap::glyph needs them sorted.
 */
#include "text/char_map.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "text/font_encoding.h"
#include "text/sfnt.h"

namespace char_map {

namespace {

using Bytes = std::span<const std::uint8_t>;
using cff_wrap::CharPair;

// Collects (code, glyph) pairs of one subtable, glyph 0 left out, at most `max_pairs` codes visited.
struct Reader {
    Bytes t;  // the subtable, from its format field to the end of the cmap table
    std::vector<CharPair> out;
    std::size_t visited = 0;

    // Counts the refused visit too, so visited exceeds max_pairs once the budget has run out;
    // format12 tests for that. Formats 0 and 6 don't call this, as their codes are bounded by 256
    // and 65535.
    bool room() { return ++visited <= max_pairs; }
    void add(std::uint32_t code, std::uint32_t glyph) {
        if (glyph != 0 && glyph <= 0xFFFF) out.push_back({code, static_cast<std::uint16_t>(glyph)});
    }

    bool format0() {
        if (!sfnt::fits(t.size(), 6, 256)) return false;
        for (std::uint32_t c = 0; c < 256; ++c) add(c, t[6 + c]);
        return true;
    }

    bool format4() {
        const auto seg_x2 = sfnt::u16_at(t, 6);
        if (!seg_x2) return false;
        const std::size_t segs = *seg_x2 / 2;
        // Two padding bytes follow the end codes, hence 16 rather than 14. With 2 segments the
        // arrays start at 14, 20, 24 and 28 and finish at 32, which is the 14 + (8 * 2 + 2)
        // checked next; that check is what allows the unchecked dereferences in the loop.
        const std::size_t ends = 14, starts = 16 + 2 * segs, deltas = starts + 2 * segs, ranges = deltas + 2 * segs;
        if (!sfnt::fits(t.size(), ends, 8 * segs + 2)) return false;
        for (std::size_t s = 0; s < segs; ++s) {
            const std::uint32_t end = *sfnt::u16_at(t, ends + 2 * s);
            const std::uint32_t start = *sfnt::u16_at(t, starts + 2 * s);
            const std::uint16_t delta = *sfnt::u16_at(t, deltas + 2 * s);
            const std::uint16_t range = *sfnt::u16_at(t, ranges + 2 * s);
            // The 32-bit counter can step past an end of 0xFFFF without wrapping. Code 0xFFFF
            // itself is left out.
            for (std::uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
                if (!room()) return true;
                if (range == 0) {
                    // The sum wraps at 65536, so a delta can act as a negative number: code 0x41
                    // with delta 0xFFE3 gives 0x10024, masked to glyph 0x24.
                    add(c, (c + delta) & 0xFFFF);
                    continue;
                }
                // The range offset counts from its own field's position and may lead past the four
                // arrays, so this read is checked and a code whose entry lies outside the data is
                // skipped. A stored 0 means no glyph and must not have the delta added.
                const auto g = sfnt::u16_at(t, ranges + 2 * s + range + 2 * std::size_t{c - start});
                if (g && *g != 0) add(c, (*g + delta) & 0xFFFF);
            }
        }
        return true;
    }

    bool format6() {
        const auto first = sfnt::u16_at(t, 6), count = sfnt::u16_at(t, 8);
        if (!first || !count || !sfnt::fits(t.size(), 10, 2 * std::uint64_t{*count})) return false;
        for (std::uint32_t i = 0; i < *count && *first + i <= 0xFFFF; ++i) add(*first + i, *sfnt::u16_at(t, 10 + 2 * i));
        return true;
    }

    bool format12() {
        const auto groups = sfnt::u32_at(t, 12);
        // The product is taken in 64 bits so that a huge group count can't wrap and pass the
        // check.
        if (!groups || !sfnt::fits(t.size(), 16, 12 * std::uint64_t{*groups})) return false;
        for (std::size_t i = 0; i < *groups; ++i) {
            const std::uint32_t start = *sfnt::u32_at(t, 16 + 12 * i);
            const std::uint32_t end = std::min<std::uint32_t>(*sfnt::u32_at(t, 20 + 12 * i), 0x10FFFF);
            const std::uint32_t glyph = *sfnt::u32_at(t, 24 + 12 * i);
            for (std::uint64_t c = start; c <= end; ++c) {
                const std::uint64_t g = glyph + (c - start);
                // Glyphs rise with the codes, so once one exceeds 0xFFFF the rest of the group
                // would too. This leaves only the current group; the test after the loop ends the
                // whole read when the budget is spent.
                if (g > 0xFFFF || !room()) break;
                add(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(g));
            }
            if (visited > max_pairs) break;
        }
        return true;
    }

    bool read() {
        const auto format = sfnt::u16_at(t, 0);
        if (!format) return false;
        switch (*format) {
            case 0: return format0();
            case 4: return format4();
            case 6: return format6();
            case 12: return format12();
            default: return false;
        }
    }
};

// The subtable (platform, encoding) of a cmap table, read; none when absent or unreadable.
std::optional<std::vector<CharPair>> subtable(Bytes cmap, std::uint16_t platform, std::uint16_t encoding) {
    const auto count = sfnt::u16_at(cmap, 2);
    if (!count) return std::nullopt;
    for (std::size_t i = 0; i < *count; ++i) {
        const auto p = sfnt::u16_at(cmap, 4 + 8 * i), e = sfnt::u16_at(cmap, 6 + 8 * i);
        const auto off = sfnt::u32_at(cmap, 8 + 8 * i);
        if (!p || !e || !off) return std::nullopt;
        if (*p != platform || *e != encoding) continue;
        const auto t = sfnt::tail(cmap, *off);
        // An offset outside the table, or a subtable that doesn't decode, moves on to the next
        // record with the same platform and encoding.
        if (!t) continue;
        Reader r{*t, {}, 0};
        if (r.read()) return std::move(r.out);
    }
    return std::nullopt;
}

// What the bytes of a Macintosh Roman subtable stand for.
std::array<char32_t, 256> mac_roman_chars() {
    std::array<char32_t, 256> out{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        out[b] = b;
        if (b < 0x80) continue;
        const std::string text =
            font_encoding::glyph_name_text(font_encoding::base_glyph_name(font_encoding::Base::MacRoman, static_cast<std::uint8_t>(b)));
        // 0 marks a byte without a character; read_program drops such pairs.
        out[b] = text.empty() ? 0 : utf8::decode(text, 0).cp;
    }
    return out;
}

}  // namespace

std::optional<std::uint16_t> CharMap::glyph(char32_t c) const {
    auto find = [&](char32_t v) -> std::optional<std::uint16_t> {
        const auto it = std::ranges::lower_bound(pairs, v, {}, &CharPair::code_point);
        if (it == pairs.end() || it->code_point != v) return std::nullopt;
        return it->glyph;
    };
    if (const auto g = find(c)) return g;
    if (kind == Kind::Symbol && c <= 0xFF) return find(0xF000 + c);
    return std::nullopt;
}

std::vector<CharPair> CharMap::unicode_pairs() const {
    std::vector<CharPair> out = pairs;
    // Pairs from read_program hold no symbol code below U+0100, so the added codes don't compete
    // with existing ones: U+F041 simply gains a twin at U+0041.
    if (kind == Kind::Symbol)
        for (const CharPair& p : pairs)
            if (p.code_point >= 0xF000 && p.code_point <= 0xF0FF) out.push_back({p.code_point - 0xF000, p.glyph});
    cff_wrap::settle(out);
    return out;
}

std::optional<Program> read_program(std::span<const std::uint8_t> font) {
    const auto version = sfnt::tag_at(font, 0);
    if (!version || (*version != sfnt::Tag{0, 1, 0, 0} && *version != sfnt::tag("OTTO") && *version != sfnt::tag("true")))
        return std::nullopt;
    const auto dir = sfnt::Directory::open(font, 0);
    if (!dir) return std::nullopt;
    const auto maxp = dir->table(sfnt::tag("maxp"));
    const auto cmap = dir->table(sfnt::tag("cmap"));
    if (!maxp || !cmap) return std::nullopt;
    const auto glyphs = sfnt::u16_at(*maxp, 4);
    if (!glyphs || *glyphs == 0) return std::nullopt;

    Program p;
    p.glyphs = *glyphs;
    // In order of preference: the encodings that can reach beyond U+FFFF come before those limited
    // to the Basic Multilingual Plane.
    static constexpr std::pair<std::uint16_t, std::uint16_t> unicode[] = {{3, 10}, {0, 6}, {0, 4}, {3, 1},
                                                                          {0, 3},  {0, 2}, {0, 1}, {0, 0}};
    std::optional<std::vector<CharPair>> pairs;
    for (const auto& [platform, encoding] : unicode)
        if ((pairs = subtable(*cmap, platform, encoding))) break;
    if (!pairs) {
        if ((pairs = subtable(*cmap, 3, 0))) {
            p.map.kind = Kind::Symbol;
            // Codes 0x41 and 0xF041 may both be present and now coincide; settle then keeps the
            // lower glyph.
            for (CharPair& q : *pairs)
                if (q.code_point <= 0xFF) q.code_point += 0xF000;
        } else if ((pairs = subtable(*cmap, 1, 0))) {
            p.map.kind = Kind::MacRoman;
            static const std::array<char32_t, 256> mac = mac_roman_chars();
            // Must precede the rewrite below, which indexes the 256-entry table with each
            // remaining code.
            std::erase_if(*pairs, [](const CharPair& q) { return q.code_point > 0xFF || mac[q.code_point] == 0; });
            for (CharPair& q : *pairs) q.code_point = mac[q.code_point];
        } else {
            return std::nullopt;
        }
    }
    cff_wrap::settle(*pairs);
    p.map.pairs = std::move(*pairs);
    return p;
}

}  // namespace char_map
