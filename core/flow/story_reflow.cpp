#include "flow/story.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "text/text_layout.h"

namespace story {
namespace {

using richtext::RichText;
using text_layout::LaidOut;
using text_layout::WrapObstacle;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The line geometry cutting reads: flat starts in story positions, tops and bottoms in the
// layout's y.
struct LineGeo {
    std::vector<std::size_t> starts;
    std::vector<double> tops, bottoms;
    std::size_t size() const { return starts.size(); }
};

LineGeo geometry(const LaidOut& lo, std::size_t offset) {
    LineGeo g;
    g.starts.reserve(lo.lines.size());
    g.tops.reserve(lo.lines.size());
    g.bottoms.reserve(lo.lines.size());
    for (const text_layout::Block& b : lo.lines.blocks())
        for (const text_layout::Line& l : *b.lines) {
            g.starts.push_back(offset + b.start + l.start);
            g.tops.push_back(b.y + l.baseline - l.ascent);
            g.bottoms.push_back(b.y + l.baseline + l.descent);
        }
    return g;
}

// Forced breaks of the text being cut: the story's, less one at the rest's own start (the
// first paragraph of a text never breaks before itself).
struct Forced {
    std::span<const std::size_t> breaks;
    std::size_t own_start;
    bool contains(std::size_t pos) const {
        return pos != own_start && std::binary_search(breaks.begin(), breaks.end(), pos);
    }
};

struct Candidate {
    std::size_t line;
    bool forced;
};

// The first line after i that passes the height or starts at a forced break.
std::optional<Candidate> candidate(const LineGeo& g, std::size_t i, double h, const Forced& forced) {
    for (std::size_t k = i + 1; k < g.size(); ++k) {
        if (forced.contains(g.starts[k])) return Candidate{k, true};
        if (g.bottoms[k] - g.tops[i] > h) return Candidate{k, false};
    }
    return std::nullopt;
}

std::size_t cut_at(const StoryIndex& si, const LineGeo& g, std::size_t lo, const Candidate& c, bool end_known) {
    return c.forced ? c.line : adjust_cut(si.meta, g.starts, lo, c.line, end_known);
}

// ---- Layouts of the story, kept from one cut to the next ----

// A few memos of whole-story layouts: typing cuts the same story again and again, and all its
// paragraphs but the edited one are taken from the last layout.
struct StoryMemo {
    std::shared_ptr<const text_layout::LayoutMemo> memo;
    std::vector<std::size_t> hashes;  // of each paragraph it holds
};
constexpr std::size_t kStoryMemos = 4;
thread_local std::array<StoryMemo, kStoryMemos> story_memos;

// A long text by its length and three samples of it: the hashes only choose which memo to
// offer, and the layout compares every paragraph it takes from one, so an edit the samples
// miss costs a layout kept less well, never a wrong one. Hashing every character of the
// story for each cut cost as much as the rest of choosing.
std::size_t text_hash(std::string_view t) {
    constexpr std::size_t kSample = 16;
    if (t.size() <= 3 * kSample) return std::hash<std::string_view>{}(t);
    char probe[3 * kSample];
    std::memcpy(probe, t.data(), kSample);
    std::memcpy(probe + kSample, t.data() + t.size() / 2 - kSample / 2, kSample);
    std::memcpy(probe + 2 * kSample, t.data() + t.size() - kSample, kSample);
    return std::hash<std::string_view>{}(std::string_view(probe, sizeof probe)) ^ (t.size() * 0x9E3779B97F4A7C15u);
}

std::size_t para_hash(const richtext::Paragraph& p) {
    std::size_t h = p.runs.size();
    for (const richtext::TextRun& r : p.runs) h = h * 1099511628211u ^ text_hash(r.text);
    return h;
}

// How well a memo serves a story. Laid out from one memo, a paragraph is found at its own index
// in it, or at its index from the end: `aligned` when the story's first and last whole
// paragraphs are found so (an edit that adds or removes paragraphs in a story the memo holds
// more of than this one is not). Then holding all of the story (a layout cut short, or of the
// first frames only, serves little of a longer story), then nearest in size.
struct MemoFit {
    bool aligned = false, covers = false;
    std::size_t dist = 0;
    bool better_than(const MemoFit& o) const {
        if (aligned != o.aligned) return aligned;
        if (covers != o.covers) return covers;
        return dist < o.dist;
    }
};

MemoFit fit_of(std::span<const std::size_t> memo, std::span<const std::size_t> story) {
    const std::size_t m = memo.size(), n = story.size();
    MemoFit f;
    f.covers = m >= n;
    f.dist = m > n ? m - n : n - m;
    if (n == 0 || m == 0) return f;
    const auto found = [&](std::size_t k) {
        if (k < m && memo[k] == story[k]) return true;
        const std::size_t j = k + m - n;  // wraps past the start when the memo holds fewer
        return m != n && j < m && memo[j] == story[k];
    };
    if (m == n) {
        f.aligned = true;  // every paragraph but the edited ones in place
        return f;
    }
    // Probed at the first two and the last few whole paragraphs, so that the edited ones (an
    // Enter makes two) cannot hide how the rest lies.
    const auto any_found = [&](std::size_t lo, std::size_t hi) {
        for (std::size_t k = lo; k < hi && k < n; ++k)
            if (found(k)) return true;
        return false;
    };
    const std::size_t tail = n > 4 ? n - 4 : 0;
    f.aligned = any_found(0, 2) && any_found(tail, n > 1 ? n - 1 : n);
    return f;
}

LaidOut lay_whole(const RichText& story, const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                  double width, double limit, bool stop) {
    std::vector<std::size_t> hashes;
    hashes.reserve(story.paragraphs.size());
    for (const richtext::Paragraph& p : story.paragraphs) hashes.push_back(para_hash(p));
    std::size_t best = kStoryMemos;
    MemoFit best_fit;
    for (std::size_t k = 0; k < kStoryMemos; ++k) {
        if (!story_memos[k].memo) continue;
        const MemoFit fit = fit_of(story_memos[k].hashes, hashes);
        if (best == kStoryMemos || fit.better_than(best_fit)) {
            best = k;
            best_fit = fit;
        }
    }
    // Without a memo whose paragraphs fall in place, paragraphs are found by their content in
    // the best one and in the largest other.
    const text_layout::LayoutMemo* previous[2] = {best < kStoryMemos ? story_memos[best].memo.get() : nullptr,
                                                  nullptr};
    std::size_t used = best < kStoryMemos ? 1 : 0;
    if (best < kStoryMemos && !best_fit.aligned) {
        std::size_t other = best;
        for (std::size_t k = 0; k < kStoryMemos; ++k)
            if (k != best && story_memos[k].memo &&
                (other == best || story_memos[k].hashes.size() > story_memos[other].hashes.size()))
                other = k;
        previous[used++] = story_memos[other].memo.get();  // the best twice: still by content
    }
    text_layout::MemoLayout r =
        text_layout::layout_excl_memo(story, fonts, embedded, {}, width, limit, stop,
                                      std::span<const text_layout::LayoutMemo* const>(previous, used));
    if (r.memo) {
        hashes.resize(std::min(hashes.size(), r.layout.lines.blocks().size()));  // one block a paragraph laid out
        const auto held = [&](std::size_t k) { return story_memos[k].hashes.size(); };
        std::size_t slot = best;
        if (best == kStoryMemos || hashes.size() < held(best)) {
            // A layout of the first frames only, or cut short, or of another story: it takes the
            // slot holding least, never the one holding most, which the next whole cut needs.
            std::size_t most = kStoryMemos;
            for (std::size_t k = 0; k < kStoryMemos; ++k)
                if (story_memos[k].memo && (most == kStoryMemos || held(k) > held(most))) most = k;
            slot = kStoryMemos;
            for (std::size_t k = 0; k < kStoryMemos; ++k) {
                if (k == most && hashes.size() < held(k)) continue;
                if (slot == kStoryMemos || !story_memos[k].memo || (story_memos[slot].memo && held(k) < held(slot)))
                    slot = k;
            }
        }
        story_memos[slot] = {std::move(r.memo), std::move(hashes)};
    }
    return std::move(r.layout);
}

// The layout of the story's text from `from` on, as `layout_excl` gives it for that rest as a
// text of its own with an early stop at `limit`: only a window of the rest is cut out, grown
// until the stop falls inside it.
LaidOut lay_rest(const RichText& story, const StoryIndex& si, std::size_t from,
                 std::span<const WrapObstacle> obstacles, double width, double limit, const text::FontLibrary& fonts,
                 std::span<const text::FontData> embedded) {
    const std::size_t total = si.positions.text_len();
    const bool stop = std::isfinite(limit);
    if (from == 0 && obstacles.empty()) return lay_whole(story, fonts, embedded, width, stop ? limit : 0, stop);
    std::size_t budget = 8192;
    while (true) {
        const std::size_t end = (!stop || total - from <= budget) ? total : from + budget;
        const RichText window = slice(story, si.positions, from, end);
        LaidOut lo = text_layout::layout_excl(window, fonts, embedded, obstacles, width, stop ? limit : 0, stop);
        if (end == total) return lo;
        // A stop before the window's last (cut) paragraph leaves lines the whole rest would give.
        std::size_t last_start = 0;
        {
            const std::size_t n = window.paragraphs.size();
            std::size_t s = 0;
            for (std::size_t k = 0; k + 1 < n; ++k) s += window.paragraphs[k].char_len() + 1;
            last_start = s;
        }
        if (lo.stopped_at && *lo.stopped_at <= last_start) return lo;
        budget *= 4;
    }
}

// ---- The cutting rules ----

// Whether cuts slice the overflow out; off while continuation pages are cut one by one.
thread_local bool slice_overflow = true;
// Whether cuts slice the chunks out; off for callers that slice only the chunks they keep.
thread_local bool slice_chunks = true;

Reflow finish(const RichText& story, const StoryIndex& si, std::size_t from, std::vector<std::size_t> ends,
              std::vector<bool> continued, bool forced_last) {
    Reflow r;
    const std::size_t total = si.positions.text_len();
    std::size_t e = from;
    if (slice_chunks) r.chunks.reserve(ends.size());
    r.starts.reserve(ends.size());
    for (std::size_t m : ends) {
        r.starts.push_back(e - from);
        if (slice_chunks) r.chunks.push_back(slice(story, si.positions, e, m));
        e = m;
    }
    r.continued = std::move(continued);
    if (e < total || forced_last) {
        r.overflow = slice_overflow && slice_chunks ? slice(story, si.positions, e, total) : RichText{};
        r.overflow_start = e - from;
    }
    return r;
}

// One layout of the rest at one width, cut by each height. Frames after the given ones repeat
// `repeat` for as long as text is left, the last repetition completed with empty chunks.
Reflow cut_one_width(const RichText& story, const StoryIndex& si, std::size_t from,
                     std::span<const std::optional<double>> heights, double width, const text::FontLibrary& fonts,
                     std::span<const text::FontData> embedded, std::span<const std::optional<double>> repeat = {}) {
    const std::size_t total = si.positions.text_len();
    const Forced forced{si.forced, from};
    const std::size_t fixed = heights.size();
    const auto height_at = [&](std::size_t j) -> const std::optional<double>& {
        return j < fixed ? heights[j] : repeat[(j - fixed) % repeat.size()];
    };
    // Lines are needed only as far as the limited frames before the first unlimited one reach;
    // a layout stopped there gives the same lines as a whole one.
    double reach = 0;
    for (const std::optional<double>& h : heights) {
        if (!h) break;
        reach += std::isfinite(*h) ? std::max(*h, 0.0) : kInf;
    }
    double limit = reach > 0 ? reach * 1.25 + 64 : 0;
    if (!std::isfinite(limit) || !repeat.empty()) limit = kInf;
    while (true) {
        const bool any_limited = (fixed > 0 || !repeat.empty()) && height_at(0).has_value();
        LaidOut lo;
        if (any_limited) lo = lay_rest(story, si, from, {}, width, limit, fonts, embedded);
        const bool stopped = lo.stopped_at.has_value();
        const LineGeo g = geometry(lo, from);
        const std::size_t n = g.size();
        std::vector<std::size_t> ends;
        std::vector<bool> continued;
        bool need_more = false;
        bool forced_last = false;
        std::size_t i = 0;
        for (std::size_t j = 0; j < fixed || (!repeat.empty() && i < n); ++j) {
            const std::optional<double>& h = height_at(j);
            std::size_t cut = n;
            bool at_end = true;
            if (h && i < n) {
                if (auto c = candidate(g, i, *h, forced)) {
                    cut = cut_at(si, g, i, *c, true);
                    at_end = false;
                } else if (stopped) {
                    need_more = true;
                    break;
                }
            } else if (h && stopped) {
                need_more = true;
                break;
            }
            continued.push_back(!at_end);
            ends.push_back(at_end ? total : g.starts[cut]);
            forced_last = !at_end && forced.contains(g.starts[cut]);
            i = at_end ? n : cut;
            if (at_end) {
                // Every later frame gets the empty end of the story.
                std::size_t upto = fixed;
                if (ends.size() > fixed) {
                    // The repetition the text ends in is completed.
                    const std::size_t into = (ends.size() - fixed) % repeat.size();
                    upto = ends.size() + (into == 0 ? 0 : repeat.size() - into);
                }
                for (std::size_t k = ends.size(); k < upto; ++k) {
                    ends.push_back(total);
                    continued.push_back(false);
                }
                forced_last = false;
                break;
            }
        }
        if (need_more) {
            limit = limit * 4 + 1024;
            if (limit > 1e12) limit = kInf;
            continue;
        }
        return finish(story, si, from, std::move(ends), std::move(continued), forced_last);
    }
}

// Each frame laid out by itself from where the one before ended.
Reflow cut_each(const RichText& story, const StoryIndex& si, std::size_t from, std::span<const double> widths,
                std::span<const std::optional<double>> heights,
                std::span<const std::vector<WrapObstacle>> obstacles, const text::FontLibrary& fonts,
                std::span<const text::FontData> embedded) {
    const std::size_t total = si.positions.text_len();
    const Forced forced{si.forced, from};
    const std::size_t frames = std::min(widths.size(), heights.size());
    std::vector<std::size_t> ends;
    std::vector<bool> continued;
    std::size_t w = from;
    bool forced_flag = false;
    for (std::size_t j = 0; j < frames; ++j) {
        if (w == total) {
            ends.push_back(w);
            continued.push_back(false);
            forced_flag = false;
            continue;
        }
        std::size_t end = total;
        if (heights[j]) {
            double h = *heights[j];
            const std::span<const WrapObstacle> obs =
                j < obstacles.size() ? std::span<const WrapObstacle>(obstacles[j]) : std::span<const WrapObstacle>();
            // An obstacle across the whole width at the foot ends the frame at its top.
            const double given = h;
            for (const WrapObstacle& o : obs)
                if (o.bounds.x0 <= 1 && o.bounds.x1 >= widths[j] - 1 && o.bounds.y1 >= given - 1)
                    h = std::min(h, std::max(o.bounds.y0, 0.0));
            const LaidOut lo = lay_rest(story, si, w, obs, widths[j], h, fonts, embedded);
            const LineGeo g = geometry(lo, w);
            std::optional<Candidate> c;
            if (g.size() >= 2) c = candidate(g, 0, h, forced);
            if (c) {
                end = g.starts[cut_at(si, g, 0, *c, !lo.stopped_at)];
            } else if (lo.stopped_at) {
                end = std::min(total, w + *lo.stopped_at);
            }
        }
        continued.push_back(end < total);
        forced_flag = heights[j].has_value() && forced.contains(end);
        ends.push_back(end);
        w = end;
    }
    return finish(story, si, from, std::move(ends), std::move(continued), forced_flag);
}

bool all_equal(std::span<const double> widths) {
    return std::all_of(widths.begin(), widths.end(), [&](double x) { return x == widths.front(); });
}

bool any_obstacle(std::span<const std::vector<WrapObstacle>> obstacles) {
    return std::any_of(obstacles.begin(), obstacles.end(), [](const auto& v) { return !v.empty(); });
}

Reflow cut_as(const RichText& story, const StoryIndex& si, std::size_t from, std::span<const double> widths,
              std::span<const std::optional<double>> heights, std::span<const std::vector<WrapObstacle>> obstacles,
              bool each_frame, const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    if (!each_frame)
        return cut_one_width(story, si, from, heights, widths.empty() ? 0.0 : widths.front(), fonts, embedded);
    return cut_each(story, si, from, widths, heights, any_obstacle(obstacles) ? obstacles : decltype(obstacles){},
                    fonts, embedded);
}

Reflow dispatch(const RichText& story, const StoryIndex& si, std::size_t from, std::span<const double> widths,
                std::span<const std::optional<double>> heights,
                std::span<const std::vector<WrapObstacle>> obstacles, const text::FontLibrary& fonts,
                std::span<const text::FontData> embedded) {
    return cut_as(story, si, from, widths, heights, obstacles, cuts_each_frame(widths, obstacles), fonts, embedded);
}

}  // namespace

void forget_layouts() {
    for (StoryMemo& m : story_memos) m = {};
}

bool cuts_each_frame(std::span<const double> widths, std::span<const std::vector<WrapObstacle>> obstacles) {
    return any_obstacle(obstacles) || (widths.size() >= 2 && !all_equal(widths));
}

Reflow reflow_part(const RichText& story, const StoryIndex& index, std::span<const double> widths,
                   std::span<const std::optional<double>> heights, std::span<const std::vector<WrapObstacle>> obstacles,
                   bool each_frame, const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                   bool with_chunks) {
    slice_chunks = with_chunks;
    Reflow r = cut_as(story, index, 0, widths, heights, obstacles, each_frame, fonts, embedded);
    slice_chunks = true;
    return r;
}

// The paragraph rules and breaks from the lengths the position index already holds, rather
// than measuring every paragraph twice more.
StoryIndex::StoryIndex(const RichText& story) : positions(story) {
    meta.reserve(story.paragraphs.size());
    for (std::size_t k = 0; k < story.paragraphs.size(); ++k) {
        const richtext::ParagraphStyle& st = story.paragraphs[k].style;
        const std::size_t start = positions.para_start(k);
        meta.push_back({start, st.widow_orphan, st.keep_lines, st.keep_with_next});
        if (k > 0 && st.page_break_before) forced.push_back(start);
    }
}

std::vector<ParaMeta> para_meta(std::span<const richtext::Paragraph> paragraphs) {
    std::vector<ParaMeta> out;
    out.reserve(paragraphs.size());
    std::size_t start = 0;
    for (const richtext::Paragraph& p : paragraphs) {
        out.push_back({start, p.style.widow_orphan, p.style.keep_lines, p.style.keep_with_next});
        start += p.char_len() + 1;
    }
    return out;
}

std::vector<std::size_t> forced_breaks(const RichText& story) {
    std::vector<std::size_t> out;
    std::size_t start = 0;
    for (std::size_t k = 0; k < story.paragraphs.size(); ++k) {
        if (k > 0 && story.paragraphs[k].style.page_break_before) out.push_back(start);
        start += story.paragraphs[k].char_len() + 1;
    }
    return out;
}

std::size_t adjust_cut(std::span<const ParaMeta> meta, std::span<const std::size_t> line_starts, std::size_t lo,
                       std::size_t c, bool end_known) {
    const std::size_t n = line_starts.size();
    if (meta.empty() || c == 0 || c >= n || !PAGINATION_CONTROLS) return c;
    const auto first_line_from = [&](std::size_t pos) {
        return std::size_t(std::lower_bound(line_starts.begin(), line_starts.end(), pos) - line_starts.begin());
    };
    std::size_t x = c;
    for (int pass = 0; pass < 8; ++pass) {
        const auto it = std::upper_bound(meta.begin(), meta.end(), line_starts[x],
                                         [](std::size_t pos, const ParaMeta& m) { return pos < m.start; });
        const std::size_t p = it == meta.begin() ? 0 : std::size_t(it - meta.begin()) - 1;
        const std::size_t a = first_line_from(meta[p].start);
        const std::size_t b = p + 1 < meta.size() ? first_line_from(meta[p + 1].start) : n;
        std::size_t next = x;
        if (a < x && x < b) {
            if (meta[p].keep_lines) next = a;
            else if (!meta[p].widow_orphan) break;
            else if (x - a == 1) next = a;
            else if (b - x == 1 && (b < n || end_known)) next = std::max(b - 2, a);
            else break;
        } else if (x == a && p > 0 && meta[p - 1].keep_with_next) {
            std::size_t k = p - 1;
            while (k > 0 && meta[k - 1].keep_with_next) --k;
            next = first_line_from(meta[k].start);
        } else {
            break;
        }
        if (next == x) break;
        x = next;
    }
    return x > lo ? x : c;
}

Reflow reflow(const RichText& story, std::span<const std::optional<double>> heights, const text::FontLibrary& fonts,
              std::span<const text::FontData> embedded, double width) {
    const StoryIndex si(story);
    return cut_one_width(story, si, 0, heights, width, fonts, embedded);
}

Reflow reflow_widths(const RichText& story, std::span<const double> widths,
                     std::span<const std::optional<double>> heights, const text::FontLibrary& fonts,
                     std::span<const text::FontData> embedded) {
    const StoryIndex si(story);
    return dispatch(story, si, 0, widths, heights, {}, fonts, embedded);
}

Reflow reflow_widths_excl(const RichText& story, std::span<const double> widths,
                          std::span<const std::optional<double>> heights,
                          std::span<const std::vector<WrapObstacle>> obstacles, const text::FontLibrary& fonts,
                          std::span<const text::FontData> embedded) {
    const StoryIndex si(story);
    return dispatch(story, si, 0, widths, heights, obstacles, fonts, embedded);
}

Reflow reflow_from(const RichText& story, const StoryIndex& index, std::size_t from, std::span<const double> widths,
                   std::span<const std::optional<double>> heights,
                   std::span<const std::vector<WrapObstacle>> obstacles, const text::FontLibrary& fonts,
                   std::span<const text::FontData> embedded, bool with_overflow) {
    from = std::min(from, index.positions.text_len());
    slice_overflow = with_overflow;
    Reflow r = dispatch(story, index, from, widths, heights, obstacles, fonts, embedded);
    slice_overflow = true;
    return r;
}

std::optional<Reflow> reflow_repeating(const RichText& story, const StoryIndex& index, std::span<const double> widths,
                                       std::span<const std::optional<double>> heights,
                                       std::span<const std::vector<WrapObstacle>> obstacles,
                                       std::span<const double> repeat_widths,
                                       std::span<const std::optional<double>> repeat_heights,
                                       const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    if (widths.empty() || repeat_heights.empty() || repeat_widths.size() != repeat_heights.size() ||
        cuts_each_frame(widths, obstacles))
        return std::nullopt;
    const double w = widths.front();
    if (!std::all_of(repeat_widths.begin(), repeat_widths.end(), [&](double x) { return x == w; })) return std::nullopt;
    return cut_one_width(story, index, 0, heights, w, fonts, embedded, repeat_heights);
}

std::pair<Reflow, std::size_t> apply_edit_widths(std::vector<RichText> chunks, std::size_t caret,
                                                 std::span<const double> widths,
                                                 std::span<const std::optional<double>> heights,
                                                 std::span<const std::vector<WrapObstacle>> obstacles,
                                                 const text::FontLibrary& fonts,
                                                 std::span<const text::FontData> embedded) {
    const RichText story = concat(std::move(chunks));
    Reflow r = reflow_widths_excl(story, widths, heights, obstacles, fonts, embedded);
    return {std::move(r), std::min(caret, flat_len(story))};
}

std::pair<std::size_t, std::size_t> Reflow::locate(std::size_t pos) const {
    std::size_t i = 0;
    for (std::size_t k = 0; k < starts.size() && starts[k] <= pos; ++k) i = k;
    // A chunk is empty when the next starts where it does (the last one is measured).
    const auto empty = [&](std::size_t k) {
        return k + 1 < starts.size() ? starts[k + 1] == starts[k] : k < chunks.size() && flat_len(chunks[k]) == 0;
    };
    while (i > 0 && i < starts.size() && starts[i] == pos && empty(i) && !continued[i - 1]) --i;
    return {i, starts.empty() ? pos : pos - starts[i]};
}

std::vector<RichText> reflow_pages(const RichText& story, const text::FontLibrary& fonts,
                                   std::span<const text::FontData> embedded, double width, double page_height) {
    const StoryIndex si(story);
    const std::size_t total = si.positions.text_len();
    const LaidOut lo = lay_whole(story, fonts, embedded, width, 0, false);
    const LineGeo g = geometry(lo, 0);
    std::vector<RichText> out;
    if (g.size() == 0) {
        out.push_back(slice(story, si.positions, 0, total));
        return out;
    }
    const Forced forced{si.forced, 0};
    std::size_t i = 0, e = 0;
    while (true) {
        const std::optional<Candidate> c = candidate(g, i, page_height, forced);
        if (!c) {
            out.push_back(slice(story, si.positions, e, total));
            return out;
        }
        const std::size_t cut = cut_at(si, g, i, *c, true);
        out.push_back(slice(story, si.positions, e, g.starts[cut]));
        e = g.starts[cut];
        i = cut;
    }
}

}  // namespace story
