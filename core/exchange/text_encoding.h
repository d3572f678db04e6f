// The bytes of a text file of no stated encoding turned into text: a fixed list of encodings
// named by short keys, a guess from byte-order marks, UTF-8 validity and a statistical detector,
// and the decoding itself, which never fails (what cannot be decoded becomes U+FFFD).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace text_encoding {

enum class TextEncoding : std::uint8_t {
    Auto = 0,
    Utf8 = 1,
    Utf16Le = 2,
    Utf16Be = 3,
    Win1251 = 4,
    Koi8R = 5,
    Koi8U = 6,
    Iso8859_5 = 7,
    Ibm866 = 8,
    Win1252 = 9,
    Win1250 = 10,
    Iso8859_2 = 11,
    Ibm852 = 12,
    Ibm437 = 13,
    Ibm850 = 14,
};

inline constexpr std::size_t kEncodingCount = 15;

struct EncodingInfo {
    TextEncoding value;
    std::string_view key;
    std::string_view label;
    std::string_view group;  // empty for Auto
};

// Every encoding in value order, Auto first.
std::span<const EncodingInfo> encodings();
const EncodingInfo& info(TextEncoding e);

// The encoding whose key is exactly `key`; none for any other text.
std::optional<TextEncoding> from_key(std::string_view key);

// Byte-order marks, then valid UTF-8, then the detector's guess; never Auto.
TextEncoding detect(std::span<const std::uint8_t> bytes);

// Auto detects first. A byte-order mark of the encoding itself is dropped; the text ends before
// the first U+001A (the old end-of-file mark).
std::string decode(std::span<const std::uint8_t> bytes, TextEncoding encoding);

// A preview is shown, and laid out, in every frame: a file without line breaks must not become a
// preview of its whole size.
inline constexpr std::size_t kPreviewLineChars = 1000;
inline constexpr std::size_t kPreviewMaxBytes = 64 * 1024;

// The first `lines` lines of the decoded text, every line ending made one line feed, joined by
// line feeds; each line cut to its first kPreviewLineChars characters and the whole to at most
// kPreviewMaxBytes bytes, ending at a whole character. Decodes no further than those lines need
// (detection still reads every byte).
std::string preview(std::span<const std::uint8_t> bytes, TextEncoding encoding, std::size_t lines);

}  // namespace text_encoding
