// Fonts and generated prose shared by the text benchmarks: DejaVu Sans (index 0) and Liberation
// Serif (index 1), and a repeatable stream of words.
#pragma once

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <vector>

#include "text/text.h"

namespace bench_text {

inline const text::FontLibrary& library() {
    static const text::FontLibrary lib = [] {
        std::vector<text::FontFace> faces;
        faces.push_back({"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0});
        faces.push_back(
            {"LiberationSerif-Regular", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 0});
        return text::FontLibrary(std::move(faces));
    }();
    return lib;
}

inline bool fonts_missing(benchmark::State& state) {
    if (library().font_data(0) && library().font_data(1)) return false;
    state.SkipWithError("DejaVu Sans or Liberation Serif not installed");
    return true;
}

inline const char* const kWords[] = {
    "the", "typesetting", "of", "long", "documents", "depends", "on", "careful", "hyphenation", "and",
    "a", "line", "breaker", "that", "handles", "paragraphs", "quickly", "while", "keeping", "every",
    "measurement", "exact", "when", "columns", "wrap", "around", "pictures", "illustrations", "tables",
    "independently", "nevertheless", "characters", "positions", "remain", "valid"};

struct Words {
    unsigned seed = 12345;
    std::string next(int n) {
        std::string t;
        for (int w = 0; w < n; ++w) {
            seed = seed * 1103515245u + 12345u;
            t += kWords[((seed >> 16) & 0x7fff) % std::size(kWords)];
            t += ' ';
        }
        return t;
    }
};

}  // namespace bench_text
