// Laid-out text: the one result every piece of flowing text is turned into
// (frames, the body, table cells, point text, notes, exporters), with the
// caret queries that editing and drawing ask of it.
//
// A layout is a value: it holds no reference to the text it was made from and
// is rebuilt, never edited. Coordinates are points, x to the right from the
// left edge of the layout width, y downwards from the top of the layout.
#pragma once

#include "color.h"
#include "geom.h"

#include <cstdint>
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

struct PlacedGlyph {
    double x = 0;            // from the segment's (or marker's) x
    std::uint32_t id = 0;    // glyph id
    char32_t ch = 0;         // the character the glyph stands for
    bool operator==(const PlacedGlyph&) const = default;
};

struct Segment {
    std::vector<PlacedGlyph> glyphs;
    std::optional<std::uint32_t> embedded;  // index into the embedded font list
    std::uint32_t font = 0;                 // font library index when not embedded
    double size = 0;        // shaped size (already reduced for super/subscript, small caps)
    color::Hsva color;
    double scale_x = 1;
    double shift = 0;       // the glyph baseline is at line baseline − shift
    double x = 0;
    double width = 0;
    std::optional<color::Hsva> underline_color;
    std::optional<color::Hsva> highlight;
    std::optional<char32_t> fill;  // leader or spring filler: drawn by repeating it over width
    bool bold = false, italic = false, underline = false, strikethrough = false, dstrike = false;
    std::uint8_t underline_style = 0;
    std::uint8_t effect = 0;
    bool operator==(const Segment&) const = default;
};

struct ListMarker {
    std::vector<PlacedGlyph> glyphs;
    std::optional<std::uint32_t> embedded;
    std::uint32_t font = 0;
    double x = 0;
    double size = 0;
    color::Hsva color;
    bool operator==(const ListMarker&) const = default;
};

struct CaretStop {
    std::uint32_t pos = 0;  // flat text position
    double x = 0;
    bool operator==(const CaretStop&) const = default;
};

// One stretch of text in one free segment of a visual line. A visual line cut
// by a wrap obstacle is two Lines placed from the same top.
struct Line {
    std::vector<Segment> segments;  // in increasing x
    std::vector<CaretStop> stops;   // in increasing position (equal positions may repeat)
    std::optional<ListMarker> marker;
    double baseline = 0;
    double ascent = 0;
    double descent = 0;  // positive
    std::uint32_t start = 0;
    std::uint32_t paragraph = 0;

    double top() const { return baseline - ascent; }
    double bottom() const { return baseline + descent; }
    double height() const { return ascent + descent; }
    bool operator==(const Line&) const = default;
};

struct CaretBox {
    double x = 0, top = 0, height = 0;
    bool operator==(const CaretBox&) const = default;
};

struct LaidOut {
    // Set only when an early stop at a height limit happened: the flat position
    // of the first paragraph not laid out.
    std::optional<std::uint32_t> stopped_at;
    std::vector<Line> lines;
    double width = 0;   // the requested width, or 10,000,000 for "no limit"
    double height = 0;  // y after the last laid-out paragraph and its space after

    // Index of the line a flat position belongs to (0 when there are no lines).
    std::size_t line_of(std::uint32_t pos) const;
    // Where the caret of a position is drawn; none without lines.
    std::optional<CaretBox> caret_at(std::uint32_t pos) const;
    // The position nearest to a point: the closest stop in x on the lines
    // nearest in y (all lines within 0.5 of the best distance take part).
    std::uint32_t index_at(double x, double y) const;
    // The position reached by moving `delta` lines up (negative) or down.
    std::uint32_t move_vertical(std::uint32_t pos, std::int32_t delta) const;

    bool operator==(const LaidOut&) const = default;
};

// The width that stands for "no limit".
inline constexpr double kUnlimitedWidth = 10'000'000.0;

struct Edge {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Edge&) const = default;
};

struct Margins {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Margins&) const = default;
};

// An area text flows around: a flattened outline plus the distances text keeps from it.
struct WrapObstacle {
    std::vector<Edge> edges;
    geom::Rect bounds;  // the edges' end points' box grown by the margins
    Margins margins;

    // None when the path has no edges.
    static std::optional<WrapObstacle> from_bez(const geom::BezPath& path, const Margins& margins);
    bool operator==(const WrapObstacle&) const = default;
};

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
