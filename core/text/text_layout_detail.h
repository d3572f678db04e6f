// Internals of the line breaker shared by its source files and its tests:
// the pieces line assembly places, the font seam, list numbering and the
// drop capital run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "text/richtext.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace hyphen {
class Dictionary;
}

namespace text_layout::detail {

// A run shaped one glyph per character (glyph x from the run's start, in points).
using ShapedText = text::ShapedRun;

// What the line breaker asks of the fonts. The real one reads the font
// library and the embedded fonts; tests substitute fixed metrics.
class Shaper {
public:
    virtual ~Shaper() = default;
    // A handle of the face a run is set in; none when it cannot be had.
    virtual std::optional<std::size_t> face(const richtext::TextRun& run) = 0;
    virtual ShapedText shape(std::size_t face, std::string_view text, double size) = 0;
    // The same into a buffer the caller reuses from run to run.
    virtual void shape_into(std::size_t face, std::string_view text, double size, ShapedText& out) {
        out = shape(face, text, size);
    }
    // How far a glyph's outline reaches above the baseline at a size; none without an outline.
    virtual std::optional<double> glyph_top(std::size_t face, std::uint32_t glyph, double size) = 0;
    // Where in the run's text the first character its face does not draw lies; npos when the
    // face draws them all (or no other face could stand in).
    virtual std::size_t first_undrawn(const richtext::TextRun&) { return std::string_view::npos; }
    // The library face that draws `c` in place of the run's face, which does not.
    virtual std::optional<std::uint64_t> stand_in(const richtext::TextRun&, char32_t, std::string_view /*language*/) {
        return std::nullopt;
    }
    // Whether the run's face draws `c`.
    virtual bool draws(const richtext::TextRun&, char32_t) { return true; }
};

// What a piece takes from its run, kept once per run.
struct RunStyle {
    // What a segment of the run is drawn with; its glyphs, x, width, shift
    // and fill are left for line assembly. The size is the shaped size,
    // already reduced for superscript and subscript.
    SegmentAttrs look;
    double baseline_shift = 0;
    double ascent = 0;
    double descent = 0;
    double cap_height = 0;  // a piece's reach above the baseline unless it has its own
    double tracking = 0;
    double hyphen_width = 0;  // the run's hyphen; 0 when the run has no break points
    std::uint32_t hyphen_glyph = 0;
    // The run's pieces: pieces[first_piece, end_piece), all of this style.
    std::uint32_t first_piece = 0;
    std::uint32_t end_piece = 0;
    // Every piece of the run counts for the line height and none has an
    // extra, so that line assembly takes its metrics once for the whole run.
    bool uniform = false;
};

enum PieceFlag : std::uint8_t {
    kSpace = 1,
    kBreakPoint = 2,
    kForcedBreak = 4,
    kVirtual = 8,  // a hyphenation point between two characters rather than a character of the text
    kTopAlign = 16,
    kNoLineHeight = 32,
    kFill = 64,  // a leader or spring: drawn by repeating PieceExtra::fill
    kPlain = 128,  // an ordinary character (a space too): no break point, no fill, no extra
};

inline constexpr std::uint32_t kNoExtra = 0xFFFFFFFF;

// What only tabs and top-aligned pieces carry, kept apart so that the pieces
// every character makes stay small.
struct PieceExtra {
    double tab_pos = 0;
    double top = 0;  // reach above the baseline for top alignment
    // Room after the last piece of a top-aligned stretch (a drop capital's gap):
    // line assembly places it and breaking counts it, so the line fits.
    double gap_after = 0;
    char32_t fill = 0;
};

// One character of a paragraph, or a virtual break point.
struct Piece {
    double advance = 0;
    std::uint32_t flat = 0;
    std::uint32_t glyph = 0;
    std::uint32_t style = 0;  // index into Pieces::styles
    char32_t ch = 0;
    std::uint32_t extra = kNoExtra;  // index into Pieces::extras
    std::uint8_t flags = 0;
    std::uint8_t tab_align = 0;  // 0 for none, else richtext::TabAlign + 1

    bool is(PieceFlag f) const { return (flags & f) != 0; }
    bool is_space() const { return is(kSpace); }
    bool is_break_point() const { return is(kBreakPoint); }
    std::optional<richtext::TabAlign> align() const {
        if (tab_align == 0) return std::nullopt;
        return richtext::TabAlign(tab_align - 1);
    }
};

struct Pieces {
    std::vector<Piece> list;
    std::vector<RunStyle> styles;
    std::vector<PieceExtra> extras;

    // The room the visible hyphen takes when a line ends at the break point p.
    double hyphen_advance(const Piece& p) const {
        const RunStyle& s = styles[p.style];
        return p.ch == U'\u200B' ? s.tracking : s.hyphen_width + s.tracking;
    }
    double top(const Piece& p) const { return p.extra != kNoExtra ? extras[p.extra].top : styles[p.style].cap_height; }
    double tab_pos(const Piece& p) const { return p.extra != kNoExtra ? extras[p.extra].tab_pos : 0.0; }
    std::optional<char32_t> fill(const Piece& p) const {
        if (!p.is(kFill)) return std::nullopt;
        return extras[p.extra].fill;
    }
    PieceExtra& extra_of(Piece& p) {
        p.flags &= std::uint8_t(~kPlain);
        if (p.extra == kNoExtra) {
            p.extra = std::uint32_t(extras.size());
            extras.push_back({0, styles[p.style].cap_height, 0, 0});
        }
        return extras[p.extra];
    }
};

// Drop capital exclusion, in layout coordinates.
struct Exclusion {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool operator==(const Exclusion&) const = default;
};

// Where line assembly puts the text after the aligned tab pieces[j]: the tab's
// stop moved back by the width of pieces (j, end) up to the next aligned tab
// (all of it for Right, half for Center, up to the first '.' or ',' for Decimal).
double tab_target(const Pieces& pieces, std::size_t j, std::size_t end);

// What line assembly decides about pieces[start, end) in one free segment
// before placing them: its metrics, where its content starts and what its
// placing writes at most.
struct LinePlan {
    std::size_t start = 0, end = 0;
    std::size_t lead = 0, trail = 0;  // the pieces with content: no leading or trailing spaces
    double x = 0;  // where pieces[lead] is placed
    double spring_share = 0;  // the room each spring takes
    double justify_extra = 0;  // the room Justify adds to each space
    double baseline = 0, ascent = 0, descent = 0;
    bool top_aligned = false;
    std::size_t seg_bound = 0;  // at most this many segments
    std::size_t glyph_bound = 0;  // at most this many glyphs
    std::size_t stops() const { return end - lead + 1; }  // exactly
};

// Plans pieces[start, end) placed in one free segment as a line, moving `y`
// by the line's advance. Positions and y are those of the paragraph being
// laid out. `content_width`, when given, is the sum of the advances (and
// gaps) of the pieces from start to the last one that is not a space, as the
// breaker summed them, and `content_spaces` the spaces among those pieces:
// line assembly then need not go over them again.
LinePlan plan_line(const Pieces& pieces, std::size_t start, std::size_t end, richtext::Align align, double seg_x,
                   double seg_width, double spacing, std::optional<double> exact, double& y, bool last_line,
                   std::optional<double> content_width = std::nullopt,
                   std::optional<std::size_t> content_spaces = std::nullopt);

// Where placed lines write: each pointer has room for what the plans placed
// through it allow, and is moved past what a line wrote.
struct LineSink {
    Segment* segment = nullptr;
    PlacedGlyph* glyph = nullptr;
    CaretStop* stop = nullptr;

    // Ends a line written from where the sink stands up to these ends: `line`
    // views its segments and stops, with its metrics, and the sink moves past.
    void seal(Line& line, Segment* segment_end, PlacedGlyph* glyph_end, CaretStop* stop_end, double baseline,
              double ascent, double descent, std::uint32_t start);
};

// Places a planned line: its segments, glyphs and stops go to `sink`, drop
// capital exclusions to `exclusions`; `line` is set to view what it wrote.
void place_line(const Pieces& pieces, const LinePlan& plan, LineSink& sink, Line& line,
                std::vector<Exclusion>& exclusions);

// Whether a character is white space to the line breaker: a space piece.
bool white_space(char32_t c);

// Whether two segments are drawn alike: everything a segment takes from its run.
bool same_look(const SegmentAttrs& a, const SegmentAttrs& b);

// The baseline of a line of these extents whose top is `y`, which moves on to the next line's top.
inline double line_baseline(double& y, double ascent, double descent, double spacing, std::optional<double> exact) {
    double advance = spacing * (ascent + descent);
    if (exact && *exact > 0.5) advance = *exact;
    const double top = y;
    y += advance;
    return top + (advance - ascent - descent) / 2 + ascent;
}

// ---- plain paragraphs ----
//
// Most paragraphs hold nothing but characters that are drawn or are spaces,
// and hyphenation points: no tab, soft hyphen, zero-width space or line
// separator, no capitals, drop capital or top-aligned run. Such a paragraph is laid out
// straight from its shaped runs, without making a piece of every character;
// its lines are the very lines the pieces would give, bit for bit.

// When set, every paragraph on this thread is laid out through pieces, so that
// tests can hold the two ways against each other.
inline thread_local bool PIECES_ONLY = false;
// The paragraphs this thread laid out the plain way, so that those tests can
// tell that the plain way was taken.
inline thread_local std::size_t PLAIN_PARAGRAPHS = 0;

// One run of a plain paragraph, shaped: one glyph per character.
struct PlainRun {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;  // bytes
    const text::Glyph* glyphs = nullptr;
    float end = 0;  // the pen after the last glyph
    double tracking = 0, scale = 1;
    std::uint32_t first = 0;  // its first character's index in the paragraph
    std::uint32_t chars = 0;
    std::uint32_t style = 0;  // index into the paragraph's run styles
    bool ascii = false;  // one byte a character
};

// A character of a plain paragraph: its run, byte and glyph in the run, and its index.
struct PlainAt {
    std::uint32_t run = 0;
    std::uint32_t k = 0;
    std::size_t pos = 0;
    std::uint32_t i = 0;
};

// The runs of a plain paragraph that hold characters, in order.
struct PlainText {
    std::span<const PlainRun> runs;
    std::span<const RunStyle> styles;
    std::uint32_t chars = 0;
    // The hyphenation points, ascending: a point p lies between characters
    // p - 1 and p, both letters of one word. The element past the last is
    // readable and greater than any character's index.
    std::span<const std::uint32_t> points;

    struct Char {
        double advance;
        std::uint32_t glyph;
        char32_t ch;
        std::uint32_t len;
        bool space;
    };
    // The character at `at` (before the end).
    Char read(const PlainAt& at) const;
    // The character after `at`, whose character is `len` bytes long.
    PlainAt next(PlainAt at, std::uint32_t len) const {
        at.pos += len;
        ++at.k;
        ++at.i;
        if (at.pos == runs[at.run].size) {
            ++at.run;
            at.k = 0;
            at.pos = 0;
        }
        return at;
    }
    bool space_at(const PlainAt& at) const;
};

// Where a plain line filling a segment ends (as fill_segment finds it).
struct PlainFill {
    PlainAt end;
    std::uint32_t trail = 0;  // after its last character that is not a space
    double content = 0;  // the advances up to trail
    std::size_t spaces = 0;  // the spaces before trail
    bool hyphen = false;  // it ends at a hyphenation point
    // The line would end just before a hyphenation point, which would then
    // start the next line: pieces lay such a paragraph out.
    bool point_first = false;
};
// `first_point` is the index of the first hyphenation point after `from`.
PlainFill fill_plain(const PlainText& t, PlainAt from, double width, std::size_t first_point);

// A plain line as planned (as plan_line plans it).
struct PlainLine {
    PlainAt from;
    std::size_t first_point = 0;  // the index of the first hyphenation point after `from`
    std::uint32_t end = 0, trail = 0;
    double x = 0, justify_extra = 0;
    double baseline = 0, ascent = 0, descent = 0;
    std::size_t seg_bound = 0, glyphs = 0;
    std::size_t points = 0;  // hyphenation points in it, the one it ends at included
    bool hyphen = false;  // it ends at a hyphenation point, with its hyphen
    std::size_t stops() const { return end - from.i + points + 1; }
};
PlainLine plan_plain(const PlainText& t, PlainAt from, std::size_t first_point, const PlainFill& fill,
                     richtext::Align align, double seg_x, double seg_width, double spacing,
                     std::optional<double> exact, double& y, bool last_line);

// Places a planned plain line (as place_line places it).
void place_plain(const PlainText& t, const PlainLine& plan, LineSink& sink, Line& line);

// A left-aligned line is placed as it is filled, at x: fill_place_plain
// breaks as fill_plain does and writes through `sink` what place_plain would,
// for every character it goes over, past the line's end too; `seg_from`
// takes the first character of each segment it opens. The sink needs room
// for every character and hyphenation point left in the paragraph, and for
// a segment per run left. finish_plain then cuts the line back to its end,
// as planned from the fill, and adds what follows its last character.
struct PlainPlaced {
    Segment* segment = nullptr;  // past the last segment opened
    CaretStop* stop = nullptr;   // past the last stop written
    double x = 0;                // after the last character gone over
};
PlainFill fill_place_plain(const PlainText& t, PlainAt from, double width, std::size_t first_point, double x,
                           const LineSink& sink, std::uint32_t* seg_from, PlainPlaced& placed);
void finish_plain(const PlainText& t, const PlainLine& plan, const std::uint32_t* seg_from,
                  const PlainPlaced& placed, LineSink& sink, Line& line);
// The lines of left-aligned plain paragraphs this thread placed as they were filled.
inline thread_local std::size_t PLAIN_FILLED_AND_PLACED = 0;
// The stretches of ASCII characters with hyphenation points among them that
// this thread's plain lines were filled over, and placed over, in one loop.
inline thread_local std::size_t PLAIN_POINTS_FILLED = 0;
inline thread_local std::size_t PLAIN_POINTS_PLACED = 0;

// ---- hyphenation ----

// Whether a character is a letter of a word that hyphenation looks at.
bool word_letter(char32_t c);

// The break counts of words for the runs of one layout call: a word met
// again is not matched against the patterns again.
class HyphenMemo {
public:
    // The language of the words that follow; a change empties the memo.
    void use_language(std::string_view language);
    // Appends the break counts (letters before each break, ascending, each
    // once, none 0) of one word of `length` letters, given as written in UTF-8.
    void word_points(std::string_view word, std::size_t length, std::vector<std::size_t>& out);
    // The break counts of a word the memo keeps, one byte each, as
    // word_points would append them, valid until the memo next changes;
    // false when it does not keep the word.
    bool kept_points(std::string_view word, std::string_view& counts) const;

private:
    // A word as written (UTF-8) and its break counts, one byte each. Most
    // words fit both strings in place, so a lookup touches one slot.
    struct Slot {
        std::uint64_t hash = 0;
        std::string word;  // empty: a free slot
        std::string counts;
    };
    static constexpr std::size_t kMaxSlots = 32768;  // a power of two
    const Slot* find(std::string_view word, std::uint64_t hash) const;
    void insert(std::string_view word, std::uint64_t hash, std::string counts);

    std::string language_;
    bool looked_up_ = false;
    std::shared_ptr<const hyphen::Dictionary> dict_;
    // Open addressing with linear probing, a power of two in size; emptied
    // whole when it would pass half of kMaxSlots, which bounds the memory a
    // long text of rare words takes.
    std::vector<Slot> slots_;
    std::size_t words_ = 0;
    std::u32string word_;
};

// ---- lists and drop capitals ----

// The nine per-level counters of one layout call.
struct ListCounters {
    std::array<std::uint32_t, 9> count{};
};

// Updates the counters for a paragraph and gives its marker text; none for a
// paragraph that is not a list item.
std::optional<std::string> list_marker_text(const richtext::ParagraphStyle& style, ListCounters& c);

// The style a list paragraph is laid out with: indented by 24 per level, no first indent.
richtext::ParagraphStyle list_effective_style(const richtext::ParagraphStyle& style);

// The x of a list paragraph's marker.
double list_marker_x(const richtext::ParagraphStyle& style);

std::string to_letters(std::uint32_t n);
std::string to_roman(std::uint32_t n);

// Inserts the drop capital run into runs already through preprocess_caps,
// when the paragraph asks for one and has something to drop. `own_runs` are
// the paragraph's runs as stored.
void insert_drop_cap(const richtext::ParagraphStyle& style, std::span<const richtext::TextRun> own_runs,
                     std::vector<richtext::TextRun>& runs);

// ---- keeping paragraphs from one layout to the next ----

// One paragraph as a layout laid it out, with everything its lines depend on.
struct MemoEntry {
    richtext::Paragraph para;
    std::optional<std::string> marker;  // its place in the list numbering
    double width = 0;
    std::shared_ptr<const ParagraphLines> lines;
    double advance = 0;  // from its top to the next paragraph's top
    std::uint32_t chars = 0;
    std::vector<Exclusion> exclusions;  // its own drop capitals, from its top
    // The area breaking asked about, from its top: line tops (each with its
    // probe below) from lo to hi, segments from left to right; empty (lo > hi)
    // when it asked about nothing.
    double probe_lo = 0, probe_hi = 0, probe_left = 0, probe_right = 0;
    // Where it stood and what it met there (in layout coordinates): the
    // obstacles and earlier drop capitals touching that area, in layout
    // order. One that met nothing is laid out alike wherever it stands.
    double y0 = 0;
    std::vector<WrapObstacle> met_obstacles;
    std::vector<Exclusion> met_exclusions;
};

// The line breaker over any shaper.
LaidOut layout_with(const richtext::RichText& rt, Shaper& shaper, std::span<const WrapObstacle> obstacles,
                    double width, double height_limit, bool stop_early);

// The same, taking paragraphs again from `previous` where nothing they depend
// on changed, and describing the result in `memo` when one is given. `fonts`
// names what the shaper shapes with: memos made under other fonts or other
// thread settings are passed over. The result equals that of a layout without
// memos.
LaidOut layout_with(const richtext::RichText& rt, Shaper& shaper, std::span<const WrapObstacle> obstacles,
                    double width, double height_limit, bool stop_early, std::span<const LayoutMemo* const> previous,
                    std::span<const std::uint64_t> fonts, LayoutMemo* memo, std::size_t known_same = 0);

}  // namespace text_layout::detail

namespace text_layout {

struct LayoutMemo {
    std::vector<std::uint64_t> fonts;
    double wrap_min = 0;
    bool kerning = false;
    // The rest of what the layout was made from, so that an unchanged text is known as such.
    double width = 0;  // as given
    double height_limit = 0;
    bool stop_early = false;
    bool complete = false;  // every paragraph has its entry
    std::vector<WrapObstacle> obstacles;
    // In paragraph order; shared with the memos of later layouts that keep them.
    std::vector<std::shared_ptr<const detail::MemoEntry>> entries;
};

}  // namespace text_layout
