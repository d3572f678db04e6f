// The one representation of formatted text: paragraphs of runs with uniform
// character formatting, plus the paragraph and character style records.
//
// Text positions ("flat positions") count Unicode scalar values over all runs,
// plus one for each paragraph break; the helpers at the end of this header are
// the only place that defines that arithmetic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/document_fill.h"
#include "base/saved.h"

namespace richtext {

enum class Align : std::uint8_t { Left, Center, Right, Justify };
enum class VAlign : std::uint8_t { Top, Middle, Bottom, Justify };
enum class ListKind : std::uint8_t { None, Bullet, Numbered };
enum class TabAlign : std::uint8_t { Left, Center, Right, Decimal };
enum class TabLeader : std::uint8_t { None, Dots, Dashes, Line };

// Variant names as stored in files, in enumerator order; parse_* accept exactly these names.
inline constexpr std::array<std::string_view, 4> kAlignNames{"Left", "Center", "Right", "Justify"};
inline constexpr std::array<std::string_view, 4> kVAlignNames{"Top", "Middle", "Bottom", "Justify"};
inline constexpr std::array<std::string_view, 3> kListKindNames{"None", "Bullet", "Numbered"};
inline constexpr std::array<std::string_view, 4> kTabAlignNames{"Left", "Center", "Right", "Decimal"};
inline constexpr std::array<std::string_view, 4> kTabLeaderNames{"None", "Dots", "Dashes", "Line"};
std::string_view name(Align v) noexcept;
std::string_view name(VAlign v) noexcept;
std::string_view name(ListKind v) noexcept;
std::string_view name(TabAlign v) noexcept;
std::string_view name(TabLeader v) noexcept;
std::optional<Align> parse_align(std::string_view s) noexcept;
std::optional<VAlign> parse_valign(std::string_view s) noexcept;
std::optional<ListKind> parse_list_kind(std::string_view s) noexcept;
std::optional<TabAlign> parse_tab_align(std::string_view s) noexcept;
std::optional<TabLeader> parse_tab_leader(std::string_view s) noexcept;

// sRGB(20, 20, 20), opaque: the colour of a default run.
const color::Hsva& default_text_color() noexcept;

struct TextRun {
    std::string text;
    std::uint64_t font = 0;  // face index in the font library
    double size = 16.0;      // points
    color::Hsva color = default_text_color();
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    double tracking = 0.0;        // points
    double baseline_shift = 0.0;  // points, positive raises
    std::optional<std::uint32_t> embedded;  // index into the page's embedded fonts; overrides `font`
    bool top_align = false;
    bool no_line_height = false;
    std::optional<std::uint32_t> note;  // footnote/endnote whose reference mark this run is
    bool all_caps = false;
    bool small_caps = false;
    bool hidden = false;
    bool dstrike = false;
    std::uint8_t underline_style = 0;  // 0 Single, 1 Double, 2 Dotted, 3 Dashed, 4 Wavy
    std::optional<color::Hsva> underline_color;  // none = the text colour
    std::optional<color::Hsva> highlight;        // none = no highlight
    double scale_x = 1.0;
    std::uint8_t effect = 0;  // 0 None, 1 Shadow, 2 Outline, 3 Emboss, 4 Engrave
    std::optional<std::string> char_style;
    std::optional<std::uint32_t> comment;

    // Characters (Unicode scalar values) of `text`.
    std::size_t char_len() const noexcept;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Whether two runs agree in every attribute but their text.
bool same_look(const TextRun& a, const TextRun& b) noexcept;

struct TabStop {
    double pos = 0.0;  // points
    TabAlign align = TabAlign::Left;
    TabLeader leader = TabLeader::None;

    friend bool operator==(const TabStop&, const TabStop&) = default;
};

struct ParagraphStyle {
    Align align = Align::Left;
    double leading = 1.2;
    double space_before = 0.0;
    double space_after = 0.0;
    double first_indent = 0.0;  // negative = hanging indent
    double left_indent = 0.0;
    double right_indent = 0.0;
    ListKind list = ListKind::None;
    std::uint8_t list_level = 0;
    std::vector<TabStop> tab_stops;
    bool page_break_before = false;
    bool auto_hyphenate = false;
    std::optional<std::string> language;  // none = the layout's default language
    bool widow_orphan = false;
    bool keep_lines = false;
    bool keep_with_next = false;
    std::optional<double> line_exact;  // exact line pitch, points; none = use `leading`
    std::uint8_t drop_lines = 0;
    std::uint8_t drop_chars = 1;
    std::optional<document::FillStyle> background;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct Paragraph {
    ParagraphStyle style;
    std::vector<TextRun> runs;
    std::optional<std::string> style_name;

    // The runs' text concatenated, nothing between runs.
    std::string plain_text() const;
    // Characters of all runs; counts in place, builds no string.
    std::size_t char_len() const noexcept;

    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

struct RichText {
    std::vector<Paragraph> paragraphs;

    // One paragraph with one run of `text` in the given font, size and colour.
    static RichText plain(std::string text, std::uint64_t font, double size, color::Hsva color);

    // Paragraphs joined by "\n", no trailing line feed.
    std::string plain_text() const;
    // True when no run holds any character (also without paragraphs).
    bool is_empty() const noexcept;
    // The largest run size (NaN sizes skipped), never below 1.0.
    double max_size() const noexcept;

    friend bool operator==(const RichText&, const RichText&) = default;
};

// A named character style: each attribute it does not set is none.
struct CharStyle {
    std::string name;
    std::optional<std::uint64_t> font;
    std::optional<double> size;
    std::optional<color::Hsva> color;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<std::uint8_t> underline_style;
    std::optional<bool> strikethrough;
    std::optional<bool> dstrike;
    std::optional<double> tracking;
    std::optional<double> baseline_shift;
    std::optional<bool> all_caps;
    std::optional<bool> small_caps;
    std::optional<double> scale_x;
    std::optional<std::uint8_t> effect;

    // Overwrites the run attributes the style sets (a font also clears
    // `embedded`) and tags the run with the style's name.
    void apply_to(TextRun& run) const;
    // A style that sets exactly the attributes in which `run` differs from `base`.
    static CharStyle from_diff(std::string name, const TextRun& run, const TextRun& base);

    friend bool operator==(const CharStyle&, const CharStyle&) = default;
};

// A named paragraph style.
struct NamedStyle {
    std::string name;
    ParagraphStyle paragraph;
    TextRun run;  // character formatting; its text is ignored
    std::optional<std::string> based_on;
    std::optional<std::string> next_style;

    friend bool operator==(const NamedStyle&, const NamedStyle&) = default;
};

}  // namespace richtext

// The saved fields of the rich-text records.
template <>
struct saved::Fields<richtext::TextRun> {
    using R = richtext::TextRun;
    static constexpr std::tuple list{
        key<&R::text>("text", kRequired),
        key<&R::font>("font", kRequired),
        key<&R::size>("size", kRequired, 16.0),
        key<&R::color>("color", kRequired),
        key<&R::bold>("bold", kRequired),
        key<&R::italic>("italic", kRequired),
        key<&R::underline>("underline", kRequired),
        key<&R::strikethrough>("strikethrough", kRequired),
        key<&R::tracking>("tracking"),
        key<&R::baseline_shift>("baseline_shift"),
        key<&R::embedded>("embedded"),
        key<&R::top_align>("top_align"),
        key<&R::no_line_height>("no_line_height"),
        key<&R::note>("note"),
        key<&R::all_caps>("all_caps"),
        key<&R::small_caps>("small_caps"),
        key<&R::hidden>("hidden"),
        key<&R::dstrike>("dstrike"),
        key<&R::underline_style>("underline_style"),
        key<&R::underline_color>("underline_color"),
        key<&R::highlight>("highlight"),
        key<&R::scale_x>("scale_x", 0, 1.0),
        key<&R::effect>("effect"),
        key<&R::char_style>("char_style"),
        key<&R::comment>("comment"),
    };
};

template <>
struct saved::Fields<richtext::TabStop> {
    using T = richtext::TabStop;
    static constexpr std::tuple list{
        key<&T::pos>("pos", kRequired),
        key<&T::align>("align"),
        key<&T::leader>("leader"),
    };
};

template <>
struct saved::Fields<richtext::ParagraphStyle> {
    using S = richtext::ParagraphStyle;
    static constexpr std::tuple list{
        key<&S::align>("align", kRequired),
        key<&S::leading>("leading", kRequired, 1.2),
        key<&S::space_before>("space_before", kRequired),
        key<&S::space_after>("space_after", kRequired),
        key<&S::first_indent>("first_indent", kRequired),
        key<&S::left_indent>("left_indent", kRequired),
        key<&S::right_indent>("right_indent", kRequired),
        key<&S::list>("list"),
        key<&S::list_level>("list_level"),
        key<&S::tab_stops>("tab_stops"),
        key<&S::page_break_before>("page_break_before"),
        key<&S::auto_hyphenate>("auto_hyphenate"),
        key<&S::language>("language"),
        key<&S::widow_orphan>("widow_orphan"),
        key<&S::keep_lines>("keep_lines"),
        key<&S::keep_with_next>("keep_with_next"),
        key<&S::line_exact>("line_exact"),
        key<&S::drop_lines>("drop_lines"),
        key<&S::drop_chars>("drop_chars"),
        key<&S::background>("background"),
    };
};

template <>
struct saved::Fields<richtext::Paragraph> {
    using P = richtext::Paragraph;
    static constexpr std::tuple list{
        key<&P::style>("style", kRequired),
        key<&P::runs>("runs", kRequired),
        key<&P::style_name>("style_name"),
    };
};

template <>
struct saved::Fields<richtext::RichText> {
    static constexpr std::tuple list{
        key<&richtext::RichText::paragraphs>("paragraphs", kRequired),
    };
};

template <>
struct saved::Fields<richtext::CharStyle> {
    using C = richtext::CharStyle;
    static constexpr std::tuple list{
        key<&C::name>("name", kRequired),
        key<&C::font>("font"),
        key<&C::size>("size", 0, 16.0),
        key<&C::color>("color"),
        key<&C::bold>("bold"),
        key<&C::italic>("italic"),
        key<&C::underline>("underline"),
        key<&C::underline_style>("underline_style"),
        key<&C::strikethrough>("strikethrough"),
        key<&C::dstrike>("dstrike"),
        key<&C::tracking>("tracking"),
        key<&C::baseline_shift>("baseline_shift"),
        key<&C::all_caps>("all_caps"),
        key<&C::small_caps>("small_caps"),
        key<&C::scale_x>("scale_x", 0, 1.0),
        key<&C::effect>("effect"),
    };
};

template <>
struct saved::Fields<richtext::NamedStyle> {
    using N = richtext::NamedStyle;
    static constexpr std::tuple list{
        key<&N::name>("name", kRequired),
        key<&N::paragraph>("paragraph", kRequired),
        key<&N::run>("run", kRequired),
        key<&N::based_on>("based_on"),
        key<&N::next_style>("next_style"),
    };
};

namespace richtext {

// ---- Flat positions -------------------------------------------------------------

// A position inside one paragraph.
struct ParaPos {
    std::size_t para = 0;
    std::size_t offset = 0;  // characters from the paragraph's start
    friend bool operator==(const ParaPos&, const ParaPos&) = default;
};

// A position inside one run of a paragraph.
struct RunPos {
    std::size_t run = 0;
    std::size_t offset = 0;  // characters from the run's start, at most its length
    friend bool operator==(const RunPos&, const RunPos&) = default;
};

// Characters of all paragraphs plus one per paragraph break; 0 without paragraphs.
std::size_t text_len(const RichText& rt) noexcept;

// Paragraph and offset of a flat position. A position equal to a paragraph's
// length is that paragraph's end; the next paragraph starts one later. Beyond
// the end: the last paragraph at its length. Without paragraphs: (0, 0).
ParaPos locate(const RichText& rt, std::size_t pos) noexcept;

struct Located {
    ParaPos at;
    bool inside;  // false when the position lay beyond the end and was clamped
};
// locate, also telling whether the position was within the text.
Located locate_checked(const RichText& rt, std::size_t pos) noexcept;

// Flat position of the start of paragraph `para`; past the last paragraph,
// where one more paragraph would start (text_len + 1, or 0 without paragraphs).
std::size_t para_start(const RichText& rt, std::size_t para) noexcept;

// Flat position of an offset in a paragraph (the offset is not clamped).
std::size_t flat_pos(const RichText& rt, ParaPos p) noexcept;

// The run ending at a character offset of a paragraph: at a boundary between
// two runs the earlier one; at offset 0 the first run, even an empty one;
// beyond the end the last run. None when the paragraph has no runs.
std::optional<RunPos> run_ending_at(const Paragraph& para, std::size_t offset) noexcept;

// The run holding the character at an offset: at a boundary the later run;
// empty runs never hold a character; beyond the end the last run. None when
// the paragraph has no runs.
std::optional<RunPos> run_holding(const Paragraph& para, std::size_t offset) noexcept;

// Byte offset in run.text of a character offset (clamped to the text's end).
std::size_t run_byte_offset(const TextRun& run, std::size_t offset) noexcept;

// Paragraph starts of one text computed once, for callers that map many
// positions over a long text without editing it in between; locate is then
// O(log paragraphs). Results equal those of the free functions.
class PositionIndex {
public:
    PositionIndex() = default;
    explicit PositionIndex(const RichText& rt);

    std::size_t text_len() const noexcept { return len_; }
    std::size_t paragraph_count() const noexcept { return starts_.size(); }
    std::size_t para_start(std::size_t para) const noexcept;
    std::size_t para_len(std::size_t para) const noexcept;
    ParaPos locate(std::size_t pos) const noexcept;

private:
    std::vector<std::size_t> starts_;  // flat start of each paragraph
    std::vector<std::size_t> lens_;    // character count of each paragraph
    std::size_t len_ = 0;
    std::size_t end_ = 0;  // where a paragraph after the last would start
};

}  // namespace richtext
