// UTF-8 and Unicode scalar values.
//
// Text positions everywhere in the program count Unicode scalar values, never
// bytes. Every count, cut and decode goes through the one step function
// `decode`, so that all code paths agree even on malformed input: a malformed
// sequence is consumed as its maximal valid prefix (at least one byte) and
// stands for one U+FFFD, as the Unicode standard recommends. Readers of outside
// data repair their strings with `repair`, so model strings are normally valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace utf8 {

inline constexpr char32_t replacement = U'\uFFFD';

struct Decoded {
    char32_t cp;       // the scalar value, or U+FFFD for a malformed sequence
    std::uint8_t len;  // bytes consumed, 1 to 4
    bool valid;        // false when the bytes were malformed
};

// Decodes the character that starts at byte i; requires i < s.size().
Decoded decode(std::string_view s, std::size_t i) noexcept;

// Number of scalar values in s.
std::size_t len(std::string_view s) noexcept;

// Byte offset of the k-th scalar value; s.size() when k >= len(s).
std::size_t byte_offset(std::string_view s, std::size_t k) noexcept;

// The first k scalar values and the rest.
std::pair<std::string_view, std::string_view> split(std::string_view s, std::size_t k) noexcept;

// Scalar values [from, to) of s (both clamped to the length).
std::string_view substr(std::string_view s, std::size_t from, std::size_t to) noexcept;

bool is_valid(std::string_view s) noexcept;

// s with every malformed sequence replaced by U+FFFD.
std::string repair(std::string_view s);

// Appends cp encoded as UTF-8; surrogates and values above U+10FFFF append U+FFFD.
void append(std::string& out, char32_t cp);
std::string encode(char32_t cp);

// ASCII case: names of fonts, languages and file extensions compare this way.
constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool ascii_iequal(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// Whole-string conversions (malformed input decodes to U+FFFD).
std::u32string to_u32(std::string_view s);
std::string from_u32(std::u32string_view s);

// Forward iteration over the scalar values of a string:
//     for (char32_t c : utf8::chars(s)) ...
// The iterator also exposes the byte offset of the current character.
class CharIter {
public:
    using value_type = char32_t;
    using difference_type = std::ptrdiff_t;

    CharIter() = default;
    CharIter(std::string_view s, std::size_t pos) noexcept : s_(s), pos_(pos) { load(); }

    char32_t operator*() const noexcept { return cur_.cp; }
    std::size_t byte_pos() const noexcept { return pos_; }
    std::size_t byte_len() const noexcept { return cur_.len; }
    bool valid() const noexcept { return cur_.valid; }

    CharIter& operator++() noexcept {
        pos_ += cur_.len;
        load();
        return *this;
    }
    CharIter operator++(int) noexcept {
        CharIter old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const CharIter& a, const CharIter& b) noexcept { return a.pos_ == b.pos_; }

private:
    void load() noexcept {
        if (pos_ >= s_.size()) cur_ = {0, 0, true};
        else if (const auto b = static_cast<unsigned char>(s_[pos_]); b < 0x80) cur_ = {b, 1, true};
        else cur_ = decode(s_, pos_);
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    Decoded cur_{0, 0, true};
};

class Chars {
public:
    explicit Chars(std::string_view s) noexcept : s_(s) {}
    CharIter begin() const noexcept { return {s_, 0}; }
    CharIter end() const noexcept { return {s_, s_.size()}; }

private:
    std::string_view s_;
};

inline Chars chars(std::string_view s) noexcept { return Chars(s); }

}  // namespace utf8
