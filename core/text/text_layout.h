// Line layout: turns rich text into the laid-out result every piece of flowing
// text is drawn from (frames, the body, table cells, point text, notes,
// exporters). The result types are in laid_out.h.
#pragma once

#include "text/laid_out.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace richtext {
struct RichText;
struct TextRun;
}
namespace text {
class FontLibrary;
struct FontData;
}  // namespace text

namespace text_layout {

// ---- Language, hyphenation and capitals ------------------------------------------------------

// The language of a paragraph without one.
inline constexpr std::string_view DEFAULT_LANG = "en";

// The given language when present and not empty, else DEFAULT_LANG.
std::string resolve_lang(const std::optional<std::string>& language);

// Runs as they are set: all caps upper-cased (one character for one, so 'ß'
// becomes 'S'), small caps cut into upper-cased pieces at 0.8 × size, hidden
// runs at horizontal scale 0. The character count never changes.
std::vector<richtext::TextRun> preprocess_caps(std::span<const richtext::TextRun> runs);

// Character indexes of `text` after which a hyphenation point goes, ascending:
// words of five or more alphabetic characters hyphenated with the dictionary
// of `language` (as resolved; none for a language without a dictionary).
std::vector<std::size_t> hyphenation_points(std::string_view text, std::string_view language);

// The compiled-in dictionary a language string maps to ("en-gb", "de-1996", ...), or none.
std::optional<std::string_view> dictionary_id(std::string_view language);

// Whether the language string has a dictionary (loading it into the cache).
bool has_dictionary(std::string_view language);
// None when the language string is not in the cache yet, else whether it has a dictionary.
std::optional<bool> cached_dictionary(std::string_view language);

// ---- The line breaker ------------------------------------------------------------------------

// Minimum width of a free segment beside an obstacle, in multiples of
// max(largest run size, 6); 2.0, or 7.0 for a page with loose wrapping.
// Set per thread by every layout pass from the page it works on.
inline thread_local double WRAP_MIN_EM = 2.0;

// Where the glyphs of a tab leader go across [x, x + width], right to left:
// the repeat distance follows from the leader glyph's advance and the size.
// Empty when the leader cannot be tiled (size or advance 0, non-finite input).
std::vector<double> leader_positions(double x, double width, double glyph_advance, double size);

//
// Lays a rich text out at `width` (0 or less: no limit) around wrap obstacles.
// The height limit applies only when `stop_early` is set. Never fails: missing
// fonts give empty or fallback runs.
LaidOut layout_excl(const richtext::RichText& rt, const text::FontLibrary& fonts,
                    std::span<const text::FontData> embedded, std::span<const WrapObstacle> obstacles,
                    double width, double height_limit, bool stop_early);

// layout_excl without obstacles, height limit or early stop.
LaidOut layout(const richtext::RichText& rt, const text::FontLibrary& fonts,
               std::span<const text::FontData> embedded, double width);

// ---- Keeping paragraph layouts from one layout to the next --------------------------------------

// The paragraphs of one layout kept for the next: a later layout of the same
// text, or of text sharing paragraphs with it (the frames of one story), takes
// again every paragraph whose content, place in the list numbering, width, and
// the obstacles and drop capitals it meets are unchanged, under the same fonts
// and thread settings. Never edited once made; shared freely.
struct LayoutMemo;

struct MemoLayout {
    LaidOut layout;
    std::shared_ptr<const LayoutMemo> memo;
};

// layout_excl, taking paragraphs again from the `previous` memos where it can;
// the layout equals layout_excl's, and the memo describes it for the next call.
MemoLayout layout_excl_memo(const richtext::RichText& rt, const text::FontLibrary& fonts,
                            std::span<const text::FontData> embedded, std::span<const WrapObstacle> obstacles,
                            double width, double height_limit, bool stop_early,
                            std::span<const LayoutMemo* const> previous, std::size_t known_same = 0);

// How far a memo still describes these inputs. `same_paragraphs` counts the leading paragraphs
// of `rt` equal to those the memo was made from, when everything else it was made from (fonts,
// the thread's settings, width, obstacles, height limit) is the same, else 0; handed to
// layout_excl_memo as `known_same` with that memo first in `previous`, they are not compared
// again. `holds`: laying out again would give the memo's own layout, so a caller holding that
// layout has nothing to do. Allocates nothing.
struct MemoMatch {
    std::size_t same_paragraphs = 0;
    bool holds = false;
};
MemoMatch match_memo(const LayoutMemo& memo, const richtext::RichText& rt, const text::FontLibrary& fonts,
                     std::span<const text::FontData> embedded, std::span<const WrapObstacle> obstacles, double width,
                     double height_limit, bool stop_early);

// Puts a new layout in a cache slot, keeping the one already there when it is
// equal: a relayout that changes nothing leaves the cached layout as it was.
void store_layout(std::shared_ptr<const LaidOut>& slot, LaidOut layout);

// ---- Replacing the line breaker in tests -----------------------------------------------------
//
// Model code (tables, point text) calls layout / layout_excl and must not care which line breaker
// answers. Its tests install a small deterministic layout for the current thread; every
// definition of layout_excl defers to it first, so the tests hold whatever breaker is linked.
namespace testing {

using LayoutFn = LaidOut (*)(const richtext::RichText& rt, std::span<const WrapObstacle> obstacles,
                             double width, double height_limit, bool stop_early);

// The layout installed on this thread, or null.
LayoutFn active_layout() noexcept;

class ScopedLayout {
public:
    explicit ScopedLayout(LayoutFn fn) noexcept;
    ~ScopedLayout();
    ScopedLayout(const ScopedLayout&) = delete;
    ScopedLayout& operator=(const ScopedLayout&) = delete;

private:
    LayoutFn previous_;
};

}  // namespace testing

}  // namespace text_layout
