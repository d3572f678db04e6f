/*
 * Answers questions about a finished layout: which line holds a text position, where its caret
 * stands and which position lies nearest a point. Lines live in paragraph blocks and keep their
 * starts, stops and baselines relative to the block, so a lookup picks a block first and then a
 * line inside it. Positions are found by bisection, which needs blocks, lines and stops in
 * ascending order. Bezier paths become wrap obstacles here too, and a finished layout is shared
 * through a pointer that changes only when its content does.
 */
#include "text/text_layout.h"

#include <algorithm>
#include <cmath>

namespace text_layout {

// ---- Lines ------------------------------------------------------------------------------------

LineRef Lines::operator[](std::size_t i) const {
    // The last block whose first line is at or before i holds it: a block
    // without lines shares its first line index with the next one.
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), i,
                                     [](std::size_t k, const Block& b) { return k < b.first_line; });
    const Block& b = *std::prev(it);
    return {b, (*b.lines)[i - b.first_line]};
}

const Block* Lines::block_at(std::uint32_t pos) const {
    if (blocks_.empty()) return nullptr;
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), pos,
                                     [](std::uint32_t p, const Block& b) { return p < b.start; });
    // A position before the first block still gets that block, so null means only that there are
    // no blocks.
    return it == blocks_.begin() ? &blocks_.front() : &*std::prev(it);
}

void Lines::add(std::shared_ptr<const ParagraphLines> lines, double y, std::uint32_t start,
                std::uint32_t paragraph) {
    // The size is read before the pointer is moved into the block; afterwards lines is empty.
    const std::size_t n = lines->size();
    blocks_.push_back({std::move(lines), y, start, paragraph, std::uint32_t(count_)});
    count_ += n;
}

void Lines::push_back(const LineData& placed, std::uint32_t paragraph) {
    // A paragraph number other than the last block's opens a new block at y 0, starting at this
    // line's own start, so the line's local start is 0.
    if (blocks_.empty() || blocks_.back().paragraph != paragraph)
        add(std::make_shared<const ParagraphLines>(), 0, placed.start, paragraph);
    Block& b = blocks_.back();
    // The paragraph's lines are made again with the new one: lines given one
    // by one are few (tests, hand-made layouts).
    std::vector<Line> lines(b.lines->begin(), b.lines->end());
    std::vector<Segment> segments;
    std::vector<PlacedGlyph> glyphs, marker_glyphs;
    std::vector<CaretStop> stops;
    std::vector<ListMarker> markers;
    for (const Line& l : lines) {
        segments.insert(segments.end(), l.segments.begin(), l.segments.end());
        for (const Segment& s : l.segments) glyphs.insert(glyphs.end(), s.glyphs.begin(), s.glyphs.end());
        stops.insert(stops.end(), l.stops.begin(), l.stops.end());
        if (l.marker) {
            markers.push_back(*l.marker);
            marker_glyphs.insert(marker_glyphs.end(), l.marker->glyphs.begin(), l.marker->glyphs.end());
        }
    }
    // Positions are kept from the paragraph's start; unsigned arithmetic takes
    // any of them there and back.
    Line& local = lines.emplace_back();
    // In a block starting at 100, a line placed at 130 is kept as 30.
    local.start = placed.start - b.start;
    local.baseline = placed.baseline - b.y;
    local.ascent = placed.ascent;
    local.descent = placed.descent;
    const std::size_t first_segment = segments.size(), first_glyph = glyphs.size(), first_stop = stops.size();
    for (const SegmentData& s : placed.segments) {
        glyphs.insert(glyphs.end(), s.glyphs.begin(), s.glyphs.end());
        segments.push_back(Segment{s, {}});
    }
    // The new segments take their glyphs in order, by the counts in placed: with 3 and 2 glyphs
    // the runs begin at first_glyph and first_glyph + 3.
    for (std::size_t k = first_segment, g = first_glyph; k < segments.size(); ++k) {
        const std::size_t n = placed.segments[k - first_segment].glyphs.size();
        segments[k].glyphs = std::span(glyphs).subspan(g, n);
        g += n;
    }
    for (CaretStop s : placed.stops) {
        s.pos -= b.start;
        stops.push_back(s);
    }
    local.segments = std::span(segments).subspan(first_segment);
    local.stops = std::span(stops).subspan(first_stop);
    if (placed.marker) {
        const std::size_t g = marker_glyphs.size();
        marker_glyphs.insert(marker_glyphs.end(), placed.marker->glyphs.begin(), placed.marker->glyphs.end());
        markers.push_back(ListMarker{*placed.marker, std::span(marker_glyphs).subspan(g)});
        local.marker = &markers.back();
    }
    // Marker glyphs go behind all segment glyphs, so the offsets of the segment glyphs stay as
    // they were.
    glyphs.insert(glyphs.end(), marker_glyphs.begin(), marker_glyphs.end());
    // The block gets a new object; whoever shares the old one keeps its lines unchanged.
    b.lines = std::make_shared<const ParagraphLines>(lines, segments, glyphs, stops, markers);
    ++count_;
}

// ---- Caret geometry ---------------------------------------------------------------------------

std::size_t LaidOut::line_of(std::uint32_t pos) const {
    // Lines are ordered by start: count those starting at or before pos.
    const auto it = std::upper_bound(lines.begin(), lines.end(), pos,
                                     [](std::uint32_t p, const LineRef& l) { return p < l.start(); });
    const std::size_t n = std::size_t(it - lines.begin());
    return n == 0 ? 0 : n - 1;
}

double stop_x(const LineRef& line, std::uint32_t pos) {
    const Stops stops = line.stops();
    if (stops.empty()) return 0.0;
    // The last stop at pos, else the first after it, else the last one.
    const auto after = std::upper_bound(stops.begin(), stops.end(), pos,
                                        [](std::uint32_t p, const CaretStop& s) { return p < s.pos; });
    // With stops at 0, 2, 2 and 5, position 2 takes the second of the pair, 3 takes the stop at 5,
    // and 9 falls back to the last stop.
    if (after != stops.begin() && (*std::prev(after)).pos == pos) return (*std::prev(after)).x;
    if (after != stops.end()) return (*after).x;
    return stops.back().x;
}

namespace {

// The stop nearest to x on one line, the earlier one on ties; none without stops.
void nearest_stop(const LineRef& line, double x, std::optional<CaretStop>& best, double& best_d) {
    for (const CaretStop s : line.stops()) {
        const double d = std::abs(x - s.x);
        // The caller keeps best and best_d between calls, so one search can run over several
        // lines; best_d counts only once best is set.
        if (!best || d < best_d) {
            best = s;
            best_d = d;
        }
    }
}

}  // namespace

std::optional<CaretBox> LaidOut::caret_at(std::uint32_t pos) const {
    if (lines.empty()) return std::nullopt;
    const LineRef line = lines[line_of(pos)];
    return CaretBox{stop_x(line, pos), line.top(), line.height()};
}

std::uint32_t LaidOut::index_at(double x, double y) const {
    if (lines.empty()) return 0;
    auto distance = [y](const LineRef& l) {
        if (y < l.top()) return l.top() - y;
        if (y > l.bottom()) return y - l.bottom();
        return 0.0;
    };
    double d = distance(lines.front());
    // The first pass finds the least vertical distance over all lines; the second compares stops
    // by x only on lines within 0.5 of it. With distances 0, 0.4 and 12, the first two lines
    // compete.
    for (const LineRef l : lines) d = std::min(d, distance(l));
    std::optional<CaretStop> best;
    double best_d = 0;
    for (const LineRef l : lines)
        if (distance(l) <= d + 0.5) nearest_stop(l, x, best, best_d);
    return best ? best->pos : lines.front().start();
}

std::uint32_t LaidOut::move_vertical(std::uint32_t pos, std::int32_t delta) const {
    if (lines.empty()) return pos;
    const std::size_t c = line_of(pos);
    // The x comes from pos on each call; no column is remembered from one move to the next.
    const double x = caret_at(pos) ? caret_at(pos)->x : 0.0;
    // In 64 bits: a line index plus any 32-bit delta cannot overflow here.
    const std::int64_t t = std::int64_t(c) + delta;
    // Moving above the first line goes to its start; moving below the last goes to that line's
    // last stop.
    if (t < 0) return lines.front().start();
    if (t >= std::int64_t(lines.size())) {
        const LineRef last = lines.back();
        return last.stops().empty() ? pos : last.stops().back().pos;
    }
    const LineRef target = lines[std::size_t(t)];
    std::optional<CaretStop> best;
    double best_d = 0;
    nearest_stop(target, x, best, best_d);
    return best ? best->pos : target.start();
}

std::optional<WrapObstacle> WrapObstacle::from_bez(const geom::BezPath& path, const Margins& margins) {
    WrapObstacle ob;
    ob.margins = margins;
    for (const geom::Polyline& pl : geom::flatten(path, 0.25)) {
        const auto& pts = pl.points;
        for (std::size_t i = 1; i < pts.size(); ++i)
            ob.edges.push_back({pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y});
        // A close adds its edge even when it has no length.
        if (pl.closed && !pts.empty())
            ob.edges.push_back({pts.back().x, pts.back().y, pts.front().x, pts.front().y});
    }
    // A path that flattens to no edges makes no obstacle, and the bounds below can rely on
    // edges[0].
    if (ob.edges.empty()) return std::nullopt;
    double x0 = ob.edges[0].x0, y0 = ob.edges[0].y0, x1 = x0, y1 = y0;
    for (const Edge& e : ob.edges) {
        x0 = std::min({x0, e.x0, e.x1});
        y0 = std::min({y0, e.y0, e.y1});
        x1 = std::max({x1, e.x0, e.x1});
        y1 = std::max({y1, e.y0, e.y1});
    }
    // Only the bounds grow by the margins, not the edges: x from 10 to 50 with left 5 and right 8
    // gives 5 to 58.
    ob.bounds = {x0 - margins.left, y0 - margins.top, x1 + margins.right, y1 + margins.bottom};
    return ob;
}

void store_layout(std::shared_ptr<const LaidOut>& slot, LaidOut layout) {
    // An equal layout keeps the old object, so holders of the pointer see a change only when the
    // content differs.
    if (slot && *slot == layout) return;
    slot = std::make_shared<const LaidOut>(std::move(layout));
}

namespace testing {

namespace {
thread_local LayoutFn installed = nullptr;
}

LayoutFn active_layout() noexcept { return installed; }

// Scopes nest because each restores what it found; they must end in reverse order, on the thread
// that made them, as installed is per thread.
ScopedLayout::ScopedLayout(LayoutFn fn) noexcept : previous_(installed) { installed = fn; }
ScopedLayout::~ScopedLayout() { installed = previous_; }

}  // namespace testing

}  // namespace text_layout
