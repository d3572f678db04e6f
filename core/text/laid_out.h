// Laid-out text as a value: lines, segments, glyphs and caret stops, and the
// wrap obstacles text flows around. The model keeps these results; only the
// code that makes them needs the line breaker (text_layout.h).
//
// A layout holds no reference to the text it was made from and is rebuilt,
// never edited. Coordinates are points, x to the right from the left edge of
// the layout width, y downwards from the top of the layout.
#pragma once

#include "base/color.h"
#include "base/geom.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace text_layout {

struct PlacedGlyph {
    double x = 0;            // from the segment's (or marker's) x
    std::uint32_t id = 0;    // glyph id
    char32_t ch = 0;         // the character the glyph stands for
    bool operator==(const PlacedGlyph&) const = default;
};

// Everything about a segment but its glyphs.
struct SegmentAttrs {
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
    bool operator==(const SegmentAttrs&) const = default;
};

// A segment of a laid-out line; its glyphs live with its paragraph's lines.
struct Segment : SegmentAttrs {
    std::span<const PlacedGlyph> glyphs;
    bool operator==(const Segment& o) const;
};

struct MarkerAttrs {
    std::optional<std::uint32_t> embedded;
    std::uint32_t font = 0;
    double x = 0;
    double size = 0;
    color::Hsva color;
    bool operator==(const MarkerAttrs&) const = default;
};

// A list paragraph's marker, drawn on its first line.
struct ListMarker : MarkerAttrs {
    std::span<const PlacedGlyph> glyphs;
    bool operator==(const ListMarker& o) const;
};

struct CaretStop {
    std::uint32_t pos = 0;  // flat text position
    double x = 0;
    bool operator==(const CaretStop&) const = default;
};

// One stretch of text in one free segment of a visual line, as its paragraph
// lays it out: y from the paragraph's top, positions from the paragraph's
// first character. A visual line cut by a wrap obstacle is two Lines placed
// from the same top. A layout places paragraphs (Block); LineRef reads a line
// as placed. What a line holds lives with its paragraph's lines
// (ParagraphLines), which it views.
struct Line {
    std::span<const Segment> segments;  // in increasing x
    std::span<const CaretStop> stops;   // in increasing position (equal positions may repeat)
    const ListMarker* marker = nullptr;
    double baseline = 0;
    double ascent = 0;
    double descent = 0;  // positive
    std::uint32_t start = 0;

    // By what the views hold.
    bool operator==(const Line& o) const;
};

// A line with lists of its own: how code that places lines one by one
// (tests, hand-made layouts) gives them to Lines::push_back.
struct SegmentData : SegmentAttrs {
    std::vector<PlacedGlyph> glyphs;
};
struct MarkerData : MarkerAttrs {
    std::vector<PlacedGlyph> glyphs;
};
struct LineData {
    std::vector<SegmentData> segments;
    std::vector<CaretStop> stops;
    std::optional<MarkerData> marker;
    double baseline = 0;
    double ascent = 0;
    double descent = 0;
    std::uint32_t start = 0;
};

// One paragraph's lines and everything they view, in one block of memory
// made at once: a paragraph's result costs one allocation, not several per
// line. Made whole, never edited; not copied, since the views point into it.
class ParagraphLines {
public:
    ParagraphLines() = default;
    // Copies the arrays into a block of its own and points the views at it.
    // Of the views given, only their sizes count: segments follow one another
    // line by line, stops line by line, glyphs segment by segment and then
    // marker by marker; each line with a marker takes the next one.
    ParagraphLines(std::span<const Line> lines, std::span<const Segment> segments,
                   std::span<const PlacedGlyph> glyphs, std::span<const CaretStop> stops,
                   std::span<const ListMarker> markers);
    // Room for a paragraph's lines made in place, which spares copying a
    // long paragraph's glyphs and stops. The arrays are left unset: the maker
    // writes `lines` lines, at most `segments` segments and `glyphs` glyphs,
    // `markers` markers and `stops` stops into `room`, with views pointing
    // into it, before the lines are read.
    struct Room {
        Line* lines = nullptr;
        Segment* segments = nullptr;
        ListMarker* markers = nullptr;
        PlacedGlyph* glyphs = nullptr;
        CaretStop* stops = nullptr;
    };
    ParagraphLines(std::size_t lines, std::size_t segments, std::size_t markers, std::size_t glyphs,
                   std::size_t stops, Room& room);
    // Room for a paragraph whose lines are counted only once its glyphs and
    // stops are written: at most `glyphs` glyphs at room.glyphs and `stops`
    // stops at room.stops. grow_stops makes room for more stops, which may
    // move them; close then takes the lines, segments and markers (whose
    // views' sizes alone count, as for the copying constructor), with the
    // glyphs and stops written, and gives back the room not used.
    ParagraphLines(std::size_t glyphs, std::size_t stops, Room& room);
    void grow_stops(std::size_t stops, Room& room);
    void close(std::span<const Line> lines, std::span<const Segment> segments, std::span<const ListMarker> markers,
               std::size_t glyphs, std::size_t stops);
    ParagraphLines(const ParagraphLines&) = delete;
    ParagraphLines& operator=(const ParagraphLines&) = delete;

    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    const Line& operator[](std::size_t i) const { return lines_[i]; }
    const Line& front() const { return lines_.front(); }
    const Line& back() const { return lines_.back(); }
    const Line* begin() const { return lines_.data(); }
    const Line* end() const { return lines_.data() + lines_.size(); }
    std::span<const Line> lines() const { return lines_; }

    bool operator==(const ParagraphLines& o) const;

private:
    struct Free {
        void operator()(std::byte* p) const;
    };
    std::unique_ptr<std::byte[], Free> block_;
    std::span<const Line> lines_;
    // While made by close: where its stops start, and the room for them.
    std::size_t at_stops_ = 0, stop_room_ = 0;
};

// One paragraph's lines at their place in a layout. The lines are shared, never
// edited: a paragraph laid out again gets new lines, one that only moved keeps
// its lines and gets a new place.
struct Block {
    std::shared_ptr<const ParagraphLines> lines;  // never null
    double y = 0;                  // the paragraph's top
    std::uint32_t start = 0;       // flat position of its first character
    std::uint32_t paragraph = 0;   // index in the laid-out text
    std::uint32_t first_line = 0;  // index of its first line among the layout's lines

    bool operator==(const Block& o) const {
        return y == o.y && start == o.start && paragraph == o.paragraph && first_line == o.first_line &&
               (lines == o.lines || *lines == *o.lines);
    }
};

// The caret stops of a placed line: positions counted from the text's start.
class Stops {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CaretStop;
        using difference_type = std::ptrdiff_t;
        using reference = CaretStop;
        using pointer = void;

        iterator() = default;
        iterator(const CaretStop* p, std::uint32_t offset) : p_(p), offset_(offset) {}
        CaretStop operator*() const { return {p_->pos + offset_, p_->x}; }
        CaretStop operator[](difference_type n) const { return *(*this + n); }
        iterator& operator++() { ++p_; return *this; }
        iterator operator++(int) { iterator t = *this; ++p_; return t; }
        iterator& operator--() { --p_; return *this; }
        iterator operator--(int) { iterator t = *this; --p_; return t; }
        iterator& operator+=(difference_type n) { p_ += n; return *this; }
        iterator& operator-=(difference_type n) { p_ -= n; return *this; }
        friend iterator operator+(iterator i, difference_type n) { return i += n; }
        friend iterator operator+(difference_type n, iterator i) { return i += n; }
        friend iterator operator-(iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) { return a.p_ - b.p_; }
        friend bool operator==(const iterator& a, const iterator& b) { return a.p_ == b.p_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.p_ <=> b.p_; }

    private:
        const CaretStop* p_ = nullptr;
        std::uint32_t offset_ = 0;
    };

    Stops(std::span<const CaretStop> stops, std::uint32_t offset) : stops_(stops), offset_(offset) {}
    std::size_t size() const { return stops_.size(); }
    bool empty() const { return stops_.empty(); }
    CaretStop operator[](std::size_t i) const { return {stops_[i].pos + offset_, stops_[i].x}; }
    CaretStop front() const { return (*this)[0]; }
    CaretStop back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {stops_.data(), offset_}; }
    iterator end() const { return {stops_.data() + stops_.size(), offset_}; }
    std::vector<CaretStop> to_vector() const { return {begin(), end()}; }

private:
    std::span<const CaretStop> stops_;
    std::uint32_t offset_;
};

// A line as placed in its layout. Valid while the layout it came from lives.
class LineRef {
public:
    LineRef(const Block& block, const Line& line) : block_(&block), line_(&line) {}

    double baseline() const { return block_->y + line_->baseline; }
    double ascent() const { return line_->ascent; }
    double descent() const { return line_->descent; }
    double top() const { return baseline() - ascent(); }
    double bottom() const { return baseline() + descent(); }
    double height() const { return ascent() + descent(); }
    // Flat position of the line's first character.
    std::uint32_t start() const { return block_->start + line_->start; }
    std::uint32_t paragraph() const { return block_->paragraph; }
    std::span<const Segment> segments() const { return line_->segments; }
    // Null for a line without a marker.
    const ListMarker* marker() const { return line_->marker; }
    Stops stops() const { return {line_->stops, block_->start}; }
    // The line as its paragraph laid it out, and where that paragraph was placed.
    const Line& local() const { return *line_; }
    const Block& block() const { return *block_; }

private:
    const Block* block_;
    const Line* line_;
};

// The lines of a layout, paragraph by paragraph. Read as one sequence of
// placed lines; built by adding whole paragraphs.
class Lines {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = LineRef;
        using difference_type = std::ptrdiff_t;
        using reference = LineRef;
        using pointer = void;

        iterator() = default;
        iterator(const Lines* owner, std::size_t index) : owner_(owner), index_(index) {}
        LineRef operator*() const { return (*owner_)[index_]; }
        LineRef operator[](difference_type n) const { return (*owner_)[index_ + std::size_t(n)]; }
        iterator& operator++() { ++index_; return *this; }
        iterator operator++(int) { iterator t = *this; ++index_; return t; }
        iterator& operator--() { --index_; return *this; }
        iterator operator--(int) { iterator t = *this; --index_; return t; }
        iterator& operator+=(difference_type n) { index_ += std::size_t(n); return *this; }
        iterator& operator-=(difference_type n) { index_ -= std::size_t(n); return *this; }
        friend iterator operator+(iterator i, difference_type n) { return i += n; }
        friend iterator operator+(difference_type n, iterator i) { return i += n; }
        friend iterator operator-(iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) {
            return difference_type(a.index_) - difference_type(b.index_);
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.index_ <=> b.index_; }

    private:
        const Lines* owner_ = nullptr;
        std::size_t index_ = 0;
    };

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // O(log paragraphs).
    LineRef operator[](std::size_t i) const;
    LineRef front() const { return (*this)[0]; }
    LineRef back() const { return (*this)[count_ - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, count_}; }

    std::span<const Block> blocks() const { return blocks_; }
    // The block of the paragraph holding a flat position: the last starting at
    // or before it, else the first; none without blocks.
    const Block* block_at(std::uint32_t pos) const;

    // Places a paragraph's lines at (y, start) after the paragraphs added so far.
    void add(std::shared_ptr<const ParagraphLines> lines, double y, std::uint32_t start,
             std::uint32_t paragraph);
    void reserve(std::size_t paragraphs) { blocks_.reserve(paragraphs); }
    // Appends a line given with its placed values (baseline from the layout's
    // top, positions from the text's start) to paragraph `paragraph`: to the
    // last paragraph when it has that index, else to a new one starting at the
    // line. For producers that place lines one by one, and for tests.
    void push_back(const LineData& placed, std::uint32_t paragraph = 0);

    bool operator==(const Lines& o) const { return count_ == o.count_ && blocks_ == o.blocks_; }

private:
    std::vector<Block> blocks_;
    std::size_t count_ = 0;
};

// The x of a position on a line: of its stop (the last one when the position repeats), else of the
// first stop after it, else of the line's last stop; 0 for a line without stops.
double stop_x(const LineRef& line, std::uint32_t pos);

struct CaretBox {
    double x = 0, top = 0, height = 0;
    bool operator==(const CaretBox&) const = default;
};

struct LaidOut {
    // Set only when an early stop at a height limit happened: the flat position
    // of the first paragraph not laid out.
    std::optional<std::uint32_t> stopped_at;
    Lines lines;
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

// What one layout keeps for the next (text_layout.h); held by whatever holds
// the layout.
struct LayoutMemo;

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

}  // namespace text_layout
