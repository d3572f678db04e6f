// Fonts and generated prose shared by the text benchmarks: DejaVu Sans (index 0) and Liberation
// Serif (index 1), and a repeatable stream of words.
#pragma once

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <vector>

#include "text/text.h"

namespace bench_text {

// Supplies the benchmarks with fixed fonts and text, so that runs can be compared. Both libraries
// are built on first use and kept for the whole process, so references to them stay valid. A
// benchmark must return when fonts_missing gives true, because SkipWithError marks the run but
// does not leave the function.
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

// 3 000 faces named apart, over the installed DejaVu and Liberation files.
inline const text::FontLibrary& big_library() {
    static const text::FontLibrary lib = [] {
        const std::vector<text::FontFace>& installed = library().faces();
        std::vector<text::FontFace> faces;
        for (int i = 0; i < 3000; ++i) {
            text::FontFace f = installed[std::size_t(i) % installed.size()];
            // 7919 shares no factor with 3000, so each number from 0 to 2999 comes up once, out of
            // order: i = 1 gives "antiqua 1919", i = 2 "Émile 838".
            f.name = (i % 3 == 0 ? "Grotesk " : i % 3 == 1 ? "antiqua " : "Émile ") + std::to_string(7919 * i % 3000);
            faces.push_back(std::move(f));
        }
        return text::FontLibrary(std::move(faces));
    }();
    return lib;
}

// The find bar benchmarks search for "hyphenation", and BM_ReplaceAll counts on "needle" being
// absent here.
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
            // The low bits of such a generator repeat quickly, so higher ones are used: the first
            // draw from 12345 is 21468, and 21468 % 35 picks "that".
            t += kWords[((seed >> 16) & 0x7fff) % std::size(kWords)];
            t += ' ';
        }
        return t;
    }
};

}  // namespace bench_text
