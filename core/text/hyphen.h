// Knuth–Liang hyphenation over the pattern dictionaries compiled into the
// program. Words are matched on the lower-case form of each letter, as TeX
// does, so "Hyphenation" and "HYPHENATION" break like "hyphenation"; the
// offsets returned are those of the word as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hyphen {

class Dictionary {
public:
    // The compiled-in dictionary with this id ("en-us", "en-gb", "de-1996", "el-monoton", ...).
    static std::expected<Dictionary, std::string> load(std::string_view id);
    // A dictionary from pattern and exception text in the hyph-utf8 format.
    static std::expected<Dictionary, std::string> parse(std::string_view patterns,
                                                        std::string_view exceptions, int left_min,
                                                        int right_min);

    // Byte offsets into `word` (UTF-8) at which it may be broken, ascending.
    std::vector<std::size_t> hyphenate(std::string_view word) const;
    // Character counts after which `word` may be broken, ascending.
    std::vector<std::size_t> break_counts(std::u32string_view word) const;
    // The same, appended to `out`.
    void append_break_counts(std::u32string_view word, std::vector<std::size_t>& out) const;

    std::size_t pattern_count() const { return pattern_count_; }

private:
    struct Node {
        std::uint32_t edges_begin = 0;
        std::uint32_t edges_end = 0;
        std::uint32_t values_begin = 0;  // the pattern's inter-letter values
        std::uint32_t values_end = 0;
    };
    std::uint32_t child(std::uint32_t node, char32_t c) const;

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> root_ascii_;  // the root's children by ASCII character, for speed
    std::vector<char32_t> edge_chars_;  // sorted within each node
    std::vector<std::uint32_t> edge_targets_;
    std::vector<std::uint8_t> values_;
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::u32string_view s) const { return std::hash<std::u32string_view>{}(s); }
    };
    std::unordered_map<std::u32string, std::vector<std::size_t>, WordHash, std::equal_to<>> exceptions_;
    std::size_t pattern_count_ = 0;
    int left_min_ = 2;
    int right_min_ = 2;
};

// Ids of every compiled-in dictionary.
std::vector<std::string_view> available();

}  // namespace hyphen
