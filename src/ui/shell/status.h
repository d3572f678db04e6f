// The Word Count window, the status bar and the ribbon's tab strip: small views of the state that
// keep nothing of their own but one cached count.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/geom.h"
#include "editing/autocorrect.h"
#include "model/view.h"
#include "ui/shell/memory.h"
#include "ui/shell/shell.h"

namespace ui {

// ---- Word count ---------------------------------------------------------------------------------

struct WordCount {
    autocorrect::Stats stats;
    std::size_t pages = 0;
    friend bool operator==(const WordCount&, const WordCount&) = default;
};

// The statistics of every page's objects, in page order, and the page count.
WordCount count_words(std::span<const Page> pages);

struct WordCountCache {
    WordCount count;
    double at = 0;  // the toolkit's input time of the count
};

// The cached count while it is less than a second old at `now`, else a new one that replaces it.
const WordCount& word_count_at(Memory& memory, std::span<const Page> pages, double now);

// The rows of the window: label and number.
std::array<std::pair<const char*, std::uint64_t>, 5> word_count_rows(const WordCount& c);

// ---- Status bar ---------------------------------------------------------------------------------

// "X: " and "   Y: " with the pointer's page position, each right-aligned in 7 characters with one
// decimal; dashes in their place without a pointer.
std::string pointer_text(std::optional<geom::Point> pointer, const view::Viewport& view);
// The same written over `out`, whose room is reused.
void write_pointer_text(std::string& out, std::optional<geom::Point> pointer, const view::Viewport& view);

namespace mem {
inline constexpr Slot<std::string> kStatusPointerText{103};
}  // namespace mem

// "Zoom: " and the scale in per cent without decimals.
std::string zoom_text(double scale);

// The scale the full-text column is drawn at on a screen W wide.
double full_text_zoom(double W, double column_width);

}  // namespace ui
