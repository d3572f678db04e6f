// The Insert Character window: the characters the page's current font maps, narrowed by a filter
// of typed characters or a hexadecimal code point, inserted at the caret with a click.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace document {
struct Document;
}
namespace text {
class FontLibrary;
}

namespace ui {

class Memory;

// The font's first characters offered, in ascending order.
inline constexpr std::size_t kCharLimit = 2000;

// The code point a filter names: the trimmed, lower-cased filter is "u+" and base-16 digits (one
// further "+" allowed before them) that fit 32 bits and make a character (no surrogate, at most
// U+10FFFF). None for any other filter.
std::optional<char32_t> code_point_query(std::string_view filter);

// The characters of `coverage` (ascending) the filter shows: all for an empty or blank filter;
// the one named by a "u+" filter when the coverage holds it, else none; otherwise those that
// occur in the filter as typed, in coverage order.
void filter_chars(std::span<const char32_t> coverage, std::string_view filter, std::vector<char32_t>& out);

// "U+" and at least four upper-case hexadecimal digits.
std::array<char, 12> code_point_label(char32_t c) noexcept;

// The characters of the page's current font: the embedded font it names (none when the page has
// no such font), else the library face; at most kCharLimit of them. Worked out again only when
// the font changes; what the filter shows, only when the filter or the font changes.
struct CharGrid {
    struct Key {
        const void* blob = nullptr;
        std::uint64_t library = 0;
        std::size_t face = 0;
        bool embedded = false;
        friend bool operator==(const Key&, const Key&) = default;
    };
    std::optional<Key> key;
    std::shared_ptr<const std::vector<std::uint8_t>> held;  // keeps an embedded font's identity
    std::vector<char32_t> coverage;
    std::string filter;
    std::vector<char32_t> shown;

    void follow(const document::Document& doc, const text::FontLibrary& fonts, const std::string& filter_text);
};

// The window's insides. A click inserts the character at the caret of the page's edited text;
// `unsaved` is set only when that changed the page.
void insert_character_body(Memory& memory, document::Document& doc, const text::FontLibrary& fonts,
                           std::string& filter, bool& unsaved);

}  // namespace ui
