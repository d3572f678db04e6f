/*
 * Builds a paragraph's lines, segments, markers, glyphs and caret stops in one malloc block and
 * compares them by content. There are three ways to fill the block: copy finished arrays, hand out
 * room of known size, or take glyphs and stops first and add the rest in close. place computes the
 * offsets before the memory is obtained, copy_to fills the arrays, and point_views redirects the
 * copied views into the block. The room of known size skips that last step, as its maker sets the
 * views.
 */
#include "text/laid_out.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace text_layout {

namespace {

// The block is filled by copying bytes and freed without destructors.
static_assert(std::is_trivially_copyable_v<Line> && std::is_trivially_destructible_v<Line>);
static_assert(std::is_trivially_copyable_v<Segment> && std::is_trivially_destructible_v<Segment>);
static_assert(std::is_trivially_copyable_v<ListMarker> && std::is_trivially_destructible_v<ListMarker>);
static_assert(std::is_trivially_copyable_v<PlacedGlyph> && std::is_trivially_copyable_v<CaretStop>);

// Where an array of n T goes in a block after `used` bytes: the offset, with `used` moved past it.
template <class T>
std::size_t place(std::size_t& used, std::size_t n) {
    // Rounds up to the next multiple of the alignment: 10 bytes used and an alignment of 8 give
    // (10 + 7) / 8 × 8 = 16. The offsets hold for any block that malloc returns, since its start
    // is aligned for all these types.
    const std::size_t at = (used + alignof(T) - 1) / alignof(T) * alignof(T);
    used = at + n * sizeof(T);
    return at;
}

template <class T>
T* copy_to(std::byte* block, std::size_t at, std::span<const T> from) {
    T* to = reinterpret_cast<T*>(block + at);
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!from.empty()) std::memcpy(static_cast<void*>(to), from.data(), from.size_bytes());
    return to;
}

// Views as made point anywhere: they are pointed at the arrays by their
// sizes, segments following one another line by line, stops line by line,
// glyphs segment by segment and then marker by marker; each line with a
// marker takes the next one. Sizes that do not add up are a fault of the
// maker; the views are cut to what there is rather than read past the arrays.
void point_views(std::span<Line> l, std::span<Segment> seg, std::span<ListMarker> mark,
                 std::span<const PlacedGlyph> glyph, std::span<const CaretStop> stop) {
    std::size_t next_seg = 0, next_glyph = 0, next_stop = 0, next_marker = 0;
    // Hands out the next run and moves the counter past it. With next 8, want 5 and have 10 it
    // gives 2 items from 8; later calls give none.
    const auto take = [](std::size_t& next, std::size_t want, std::size_t have) {
        const std::size_t from = std::min(next, have);
        const std::size_t n = std::min(want, have - from);
        next = from + n;
        return std::pair{from, n};
    };
    for (Line& line : l) {
        // Only the size of the incoming view is read, and it must be read before the view is
        // replaced. Its pointer may still lead to the maker's own arrays and is not followed.
        const auto [s0, sn] = take(next_seg, line.segments.size(), seg.size());
        line.segments = seg.subspan(s0, sn);
        for (std::size_t k = s0; k < s0 + sn; ++k) {
            const auto [g0, gn] = take(next_glyph, seg[k].glyphs.size(), glyph.size());
            seg[k].glyphs = glyph.subspan(g0, gn);
        }
        const auto [t0, tn] = take(next_stop, line.stops.size(), stop.size());
        line.stops = stop.subspan(t0, tn);
    }
    // A second pass, because marker glyphs lie after the glyphs of all segments: next_glyph has to
    // pass every line's segments before the first marker takes its share.
    for (Line& line : l) {
        if (!line.marker) continue;
        if (next_marker == mark.size()) {
            // Without a marker left, the copied pointer would still lead outside the block, so it
            // is cleared.
            line.marker = nullptr;
            continue;
        }
        ListMarker& m = mark[next_marker++];
        const auto [g0, gn] = take(next_glyph, m.glyphs.size(), glyph.size());
        m.glyphs = glyph.subspan(g0, gn);
        line.marker = &m;
    }
}

std::byte* allocate(std::size_t bytes) {
    // malloc may return null for a size of 0, which would look like a failure, so at least one
    // byte is asked for.
    void* p = std::malloc(std::max<std::size_t>(bytes, 1));
    if (!p) throw std::bad_alloc();
    return static_cast<std::byte*>(p);
}

}  // namespace

// The block comes from malloc or realloc, so it has to go back through free and not delete[].
void ParagraphLines::Free::operator()(std::byte* p) const { std::free(p); }

bool Segment::operator==(const Segment& o) const {
    // The cast selects the comparison of the base attributes; comparing the segments directly
    // would call this operator again. Glyphs are compared by value, not by address.
    return static_cast<const SegmentAttrs&>(*this) == o && std::ranges::equal(glyphs, o.glyphs);
}

bool ListMarker::operator==(const ListMarker& o) const {
    return static_cast<const MarkerAttrs&>(*this) == o && std::ranges::equal(glyphs, o.glyphs);
}

// Two markers are compared by content. If either is missing, the pointers are compared, which are
// equal only when both are null.
bool Line::operator==(const Line& o) const {
    return baseline == o.baseline && ascent == o.ascent && descent == o.descent && start == o.start &&
           std::ranges::equal(segments, o.segments) && std::ranges::equal(stops, o.stops) &&
           (marker && o.marker ? *marker == *o.marker : marker == o.marker);
}

ParagraphLines::ParagraphLines(std::span<const Line> lines, std::span<const Segment> segments,
                               std::span<const PlacedGlyph> glyphs, std::span<const CaretStop> stops,
                               std::span<const ListMarker> markers) {
    // Without lines there is no block, whatever the other arrays hold.
    if (lines.empty()) return;
    std::size_t used = 0;
    const std::size_t at_lines = place<Line>(used, lines.size());
    const std::size_t at_segments = place<Segment>(used, segments.size());
    const std::size_t at_markers = place<ListMarker>(used, markers.size());
    const std::size_t at_glyphs = place<PlacedGlyph>(used, glyphs.size());
    const std::size_t at_stops = place<CaretStop>(used, stops.size());
    block_.reset(allocate(used));
    std::byte* const b = block_.get();
    Line* const l = copy_to(b, at_lines, lines);
    Segment* const seg = copy_to(b, at_segments, segments);
    ListMarker* const mark = copy_to(b, at_markers, markers);
    const PlacedGlyph* const glyph = copy_to(b, at_glyphs, glyphs);
    const CaretStop* const stop = copy_to(b, at_stops, stops);
    point_views({l, lines.size()}, {seg, segments.size()}, {mark, markers.size()}, {glyph, glyphs.size()},
                {stop, stops.size()});
    lines_ = {l, lines.size()};
}

ParagraphLines::ParagraphLines(std::size_t lines, std::size_t segments, std::size_t markers, std::size_t glyphs,
                               std::size_t stops, Room& room) {
    if (lines == 0) return;
    std::size_t used = 0;
    const std::size_t at_lines = place<Line>(used, lines);
    const std::size_t at_segments = place<Segment>(used, segments);
    const std::size_t at_markers = place<ListMarker>(used, markers);
    const std::size_t at_glyphs = place<PlacedGlyph>(used, glyphs);
    const std::size_t at_stops = place<CaretStop>(used, stops);
    block_.reset(allocate(used));
    std::byte* const b = block_.get();
    room.lines = reinterpret_cast<Line*>(b + at_lines);
    room.segments = reinterpret_cast<Segment*>(b + at_segments);
    room.markers = reinterpret_cast<ListMarker*>(b + at_markers);
    room.glyphs = reinterpret_cast<PlacedGlyph*>(b + at_glyphs);
    room.stops = reinterpret_cast<CaretStop*>(b + at_stops);
    // Covers the lines before they are written, so size() is right at once but the contents can be
    // read only after the maker has filled them.
    lines_ = {room.lines, lines};
}

// Glyphs start at offset 0 and stops come last, so the stops can grow at the end and close can add
// its arrays behind them. Until close runs, the paragraph reads as empty.
ParagraphLines::ParagraphLines(std::size_t glyphs, std::size_t stops, Room& room) {
    std::size_t used = 0;
    place<PlacedGlyph>(used, glyphs);
    at_stops_ = place<CaretStop>(used, stops);
    stop_room_ = stops;
    block_.reset(allocate(used));
    room.glyphs = reinterpret_cast<PlacedGlyph*>(block_.get());
    room.stops = reinterpret_cast<CaretStop*>(block_.get() + at_stops_);
}

void ParagraphLines::grow_stops(std::size_t stops, Room& room) {
    if (stops <= stop_room_) return;
    // realloc keeps the contents and frees the old block if it moves them. The old pointer is
    // therefore released, not reset, or it would be freed a second time. On failure the old block
    // is untouched and still owned when the exception leaves.
    void* const p = std::realloc(block_.get(), at_stops_ + stops * sizeof(CaretStop));
    if (!p) throw std::bad_alloc();
    (void)block_.release();
    block_.reset(static_cast<std::byte*>(p));
    stop_room_ = stops;
    room.glyphs = reinterpret_cast<PlacedGlyph*>(block_.get());
    room.stops = reinterpret_cast<CaretStop*>(block_.get() + at_stops_);
}

void ParagraphLines::close(std::span<const Line> lines, std::span<const Segment> segments,
                           std::span<const ListMarker> markers, std::size_t glyphs, std::size_t stops) {
    stops = std::min(stops, stop_room_);
    // The new arrays begin right after the stops written, reusing spare room. With stops at byte
    // 160, room for 10 of 16 bytes each and 4 written, they start from byte 224 instead of 320.
    std::size_t used = at_stops_ + stops * sizeof(CaretStop);
    const std::size_t at_lines = place<Line>(used, lines.size());
    const std::size_t at_segments = place<Segment>(used, segments.size());
    const std::size_t at_markers = place<ListMarker>(used, markers.size());
    // Shrinking leaves the glyphs and stops where they are, growing may move them.
    void* const p = std::realloc(block_.get(), used);
    // A failed realloc leaves the old block in place. If the finished arrays fit in it, work goes
    // on there and only the unused room is not given back; otherwise the failure is reported.
    if (p) {
        (void)block_.release();
        block_.reset(static_cast<std::byte*>(p));
    } else if (used > at_stops_ + stop_room_ * sizeof(CaretStop)) {
        throw std::bad_alloc();
    }
    stop_room_ = 0;
    std::byte* const b = block_.get();
    Line* const l = copy_to(b, at_lines, lines);
    Segment* const seg = copy_to(b, at_segments, segments);
    ListMarker* const mark = copy_to(b, at_markers, markers);
    point_views({l, lines.size()}, {seg, segments.size()}, {mark, markers.size()},
                {reinterpret_cast<const PlacedGlyph*>(b), glyphs},
                {reinterpret_cast<const CaretStop*>(b + at_stops_), stops});
    lines_ = {l, lines.size()};
}

// Compares line by line through the views, so two paragraphs built in different ways are equal
// when they hold the same content.
bool ParagraphLines::operator==(const ParagraphLines& o) const { return std::ranges::equal(lines_, o.lines_); }

}  // namespace text_layout
