/*
 * Decodes, measures, cuts, checks and builds UTF-8 text. Counting, cutting and validation step
 * through the bytes with decode, taking shortcuts only for ASCII, where one byte is one character,
 * so they agree on where each character ends. In the other direction, append is the single
 * encoder, and repair, encode and from_u32 build their strings through it.
 */
#include "base/utf8.h"

#include <cstring>

namespace utf8 {

namespace {

inline bool in(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// Eight bytes at a time while they are all ASCII.
inline std::size_t skip_ascii(std::string_view s, std::size_t i) noexcept {
    while (i + 8 <= s.size()) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        // A set top bit in any of the eight bytes means non-ASCII; the byte loop below then finds
        // the exact position.
        if (w & 0x8080808080808080ull) break;
        i += 8;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

}  // namespace

Decoded decode(std::string_view s, std::size_t i) noexcept {
    // Reads past the end give 0, which is never a continuation byte.
    const auto at = [&](std::size_t k) -> unsigned char {
        return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
    };
    const unsigned char b0 = at(0);
    if (b0 < 0x80) return {b0, 1, true};

    // Lead byte: number of continuation bytes and the allowed range of the
    // first one (which excludes overlong forms, surrogates and > U+10FFFF).
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp;
    if (in(b0, 0xC2, 0xDF)) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (in(b0, 0xE0, 0xEF)) {
        need = 2;
        cp = b0 & 0x0F;
        // After E0 a lower second byte would encode a value below U+0800, which fits in two bytes;
        // after ED a higher one would give a surrogate.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (in(b0, 0xF0, 0xF4)) {
        need = 3;
        cp = b0 & 0x07;
        // The same limits for four bytes: F0 must reach at least U+10000, and F4 must not pass
        // U+10FFFF.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {replacement, 1, false};
    }
    for (int k = 1; k <= need; ++k) {
        const unsigned char b = at(static_cast<std::size_t>(k));
        const bool ok = (i + static_cast<std::size_t>(k) < s.size()) &&
                        (k == 1 ? in(b, lo, hi) : in(b, 0x80, 0xBF));
        // The k bytes accepted so far are consumed and the offending one is left to start the next
        // character: E2 82 41 gives one replacement of length 2, then 'A'.
        if (!ok) return {replacement, static_cast<std::uint8_t>(k), false};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, static_cast<std::uint8_t>(need + 1), true};
}

std::size_t len(std::string_view s) noexcept {
    std::size_t n = 0, i = 0;
    while (i < s.size()) {
        const std::size_t j = skip_ascii(s, i);
        n += j - i;
        i = j;
        if (i >= s.size()) break;
        i += decode(s, i).len;
        ++n;
    }
    return n;
}

std::size_t byte_offset(std::string_view s, std::size_t k) noexcept {
    std::size_t i = 0;
    while (k > 0 && i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        i += b < 0x80 ? 1 : decode(s, i).len;
        --k;
    }
    return i;
}

std::pair<std::string_view, std::string_view> split(std::string_view s, std::size_t k) noexcept {
    const std::size_t b = byte_offset(s, k);
    return {s.substr(0, b), s.substr(b)};
}

std::string_view substr(std::string_view s, std::size_t from, std::size_t to) noexcept {
    // Returning here also keeps to - from below from wrapping around.
    if (to <= from) return s.substr(byte_offset(s, from), 0);
    const std::size_t b0 = byte_offset(s, from);
    // The second search starts at b0, so the first part is not walked twice. For "aéb" from 1 to
    // 2, b0 is 1 and b1 is 3.
    const std::size_t b1 = b0 + byte_offset(s.substr(b0), to - from);
    return s.substr(b0, b1 - b0);
}

bool is_valid(std::string_view s) noexcept {
    std::size_t i = 0;
    while (i < s.size()) {
        i = skip_ascii(s, i);
        if (i >= s.size()) break;
        const Decoded d = decode(s, i);
        if (!d.valid) return false;
        i += d.len;
    }
    return true;
}

std::string repair(std::string_view s) {
    if (is_valid(s)) return std::string(s);
    std::string out;
    // The result can outgrow the input, since one bad byte becomes the three bytes of U+FFFD.
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        const Decoded d = decode(s, i);
        if (d.valid) out.append(s.substr(i, d.len));
        else append(out, replacement);
        i += d.len;
    }
    return out;
}

void append(std::string& out, char32_t cp) {
    // Replaced before the length is chosen, so whatever is appended is well-formed.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = replacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encode(char32_t cp) {
    std::string out;
    append(out, cp);
    return out;
}

std::u32string to_u32(std::string_view s) {
    std::u32string out;
    // Each character takes at least one byte, so the byte count is an upper bound.
    out.reserve(s.size());
    for (char32_t c : chars(s)) out.push_back(c);
    return out;
}

std::string from_u32(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append(out, c);
    return out;
}

}  // namespace utf8
