// The hyphenation dictionaries compiled into the program (generated at build
// time from the hyph-utf8 pattern files).
#pragma once

#include <cstddef>
#include <string_view>

namespace hyphen::data {

struct Source {
    std::string_view id;  // "en-us", "de-1996", ...
    int left_min;         // fewest letters before a break
    int right_min;        // fewest letters after a break
    std::string_view patterns;    // Knuth–Liang patterns, whitespace separated
    std::string_view exceptions;  // hyphenated words ("as-so-ciate"), whitespace separated
};

extern const Source kSources[];
extern const std::size_t kSourceCount;

}  // namespace hyphen::data
