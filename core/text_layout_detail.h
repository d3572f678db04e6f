// Internals of the line breaker shared by its source files and its tests:
// the pieces line assembly places, the font seam, list numbering and the
// drop capital run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color.h"
#include "richtext.h"
#include "text.h"
#include "text_layout.h"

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
    // How far a glyph's outline reaches above the baseline at a size; none without an outline.
    virtual std::optional<double> glyph_top(std::size_t face, std::uint32_t glyph, double size) = 0;
};

// What a piece takes from its run, kept once per run.
struct RunStyle {
    bool embedded_flag = false;
    std::uint32_t embedded = 0;
    std::uint32_t font = 0;
    double size = 0;  // already reduced for superscript and subscript
    color::Hsva color;
    double scale_x = 1;
    double baseline_shift = 0;
    double ascent = 0;
    double descent = 0;
    std::optional<color::Hsva> underline_color;
    std::optional<color::Hsva> highlight;
    bool bold = false, italic = false, underline = false, strikethrough = false, dstrike = false;
    std::uint8_t underline_style = 0;
    std::uint8_t effect = 0;
};

// One character of a paragraph, or a virtual break point.
struct Piece {
    double advance = 0;
    double hyphen_advance = 0;
    double tab_pos = 0;
    double top = 0;  // reach above the baseline for top alignment
    // Room after the last piece of a top-aligned stretch (a drop capital's gap):
    // line assembly places it and breaking counts it, so the line fits.
    double gap_after = 0;
    std::uint32_t flat = 0;
    std::uint32_t glyph = 0;
    std::uint32_t style = 0;  // index into Pieces::styles
    char32_t ch = 0;
    std::optional<char32_t> fill;
    std::optional<richtext::TabAlign> tab_align;
    bool is_space = false;
    bool is_break_point = false;
    bool is_forced_break = false;
    // A hyphenation point between two characters rather than a character of the text.
    bool is_virtual = false;
    bool top_align = false;
    bool no_line_height = false;
};

struct Pieces {
    std::vector<Piece> list;
    std::vector<RunStyle> styles;
};

// Drop capital exclusion, in layout coordinates.
struct Exclusion {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool operator==(const Exclusion&) const = default;
};

// Where line assembly puts the text after the aligned tab pieces[j]: the tab's
// stop moved back by the width of pieces (j, end) up to the next aligned tab
// (all of it for Right, half for Center, up to the first '.' or ',' for Decimal).
double tab_target(const std::vector<Piece>& pieces, std::size_t j, std::size_t end);

// Turns pieces[start, end) placed in one free segment into a Line appended to
// `out`, moving `y` by the line's advance and adding drop capital exclusions.
// `glyph_scratch` is a buffer the caller keeps across lines.
void emit_line(LaidOut& out, const Pieces& pieces, std::size_t start, std::size_t end,
               richtext::Align align, double seg_x, double seg_width, double spacing,
               std::optional<double> exact, double& y, bool last_line,
               std::vector<Exclusion>& exclusions, std::vector<PlacedGlyph>& glyph_scratch);

// ---- hyphenation ----

// hyphenation_points for the runs of one layout call: a word met again is
// not matched against the patterns again.
class HyphenMemo {
public:
    void points(std::string_view text, std::string_view language, std::vector<std::size_t>& out);

private:
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::u32string_view s) const { return std::hash<std::u32string_view>{}(s); }
    };
    static constexpr std::size_t kMaxWords = 16384;
    std::string language_;
    bool looked_up_ = false;
    std::shared_ptr<const hyphen::Dictionary> dict_;
    std::unordered_map<std::u32string, std::vector<std::size_t>, WordHash, std::equal_to<>> words_;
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

// The line breaker over any shaper.
LaidOut layout_with(const richtext::RichText& rt, Shaper& shaper, std::span<const WrapObstacle> obstacles,
                    double width, double height_limit, bool stop_early);

}  // namespace text_layout::detail
