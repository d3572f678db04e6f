/*
 * Implements the rich-text records and the arithmetic between flat character positions, paragraph
 * offsets and run offsets. Lengths build up from runs to paragraphs to the whole text, with one
 * extra position for the break between two paragraphs, so the mapping functions have to agree on
 * that extra one. The free functions walk the paragraphs on every call, while PositionIndex makes
 * that walk once in its constructor and then answers from stored starts and lengths. Character
 * styles travel the other way round: from_diff extracts a style from two runs and apply_to writes
 * one onto a run.
 */
#include "text/richtext.h"

#include <tuple>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/utf8.h"

namespace richtext {

namespace {

// The index of the matching name becomes the enumerator value, so a name array must list its names
// in enumerator order, without gaps: "Center" sits at index 1 and gives Align::Center. Matching is
// exact, including case, and an unknown name gives none.
template <typename E, std::size_t N>
std::optional<E> parse_name(std::string_view s, const std::array<std::string_view, N>& names) noexcept {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == s) return static_cast<E>(i);
    return std::nullopt;
}

// An enum value outside the array yields the last name instead of reading past the end.
template <std::size_t N>
std::string_view name_of(std::size_t i, const std::array<std::string_view, N>& names) noexcept {
    return names[std::min(i, N - 1)];
}

}  // namespace

std::string_view name(Align v) noexcept { return name_of(static_cast<std::size_t>(v), kAlignNames); }
std::string_view name(VAlign v) noexcept { return name_of(static_cast<std::size_t>(v), kVAlignNames); }
std::string_view name(ListKind v) noexcept { return name_of(static_cast<std::size_t>(v), kListKindNames); }
std::string_view name(TabAlign v) noexcept { return name_of(static_cast<std::size_t>(v), kTabAlignNames); }
std::string_view name(TabLeader v) noexcept { return name_of(static_cast<std::size_t>(v), kTabLeaderNames); }
std::optional<Align> parse_align(std::string_view s) noexcept { return parse_name<Align>(s, kAlignNames); }
std::optional<VAlign> parse_valign(std::string_view s) noexcept { return parse_name<VAlign>(s, kVAlignNames); }
std::optional<ListKind> parse_list_kind(std::string_view s) noexcept { return parse_name<ListKind>(s, kListKindNames); }
std::optional<TabAlign> parse_tab_align(std::string_view s) noexcept {
    return parse_name<TabAlign>(s, kTabAlignNames);
}
std::optional<TabLeader> parse_tab_leader(std::string_view s) noexcept {
    return parse_name<TabLeader>(s, kTabLeaderNames);
}

// The colour is built on the first call, so a TextRun constructed during static initialisation
// still gets a ready value.
const color::Hsva& default_text_color() noexcept {
    static const color::Hsva c = color::Hsva::from_srgb(20, 20, 20);
    return c;
}

// ---- Records --------------------------------------------------------------------

std::size_t TextRun::char_len() const noexcept { return utf8::len(text); }

namespace {
// The tuple holds references into the run, not copies, so it must not outlive the run. Doubles are
// compared with ==, so a run with a NaN size does not match even itself.
auto look_of(const TextRun& r) {
    return std::tie(r.font, r.size, r.color, r.bold, r.italic, r.underline, r.strikethrough, r.tracking,
                    r.baseline_shift, r.embedded, r.top_align, r.no_line_height, r.note, r.all_caps, r.small_caps,
                    r.hidden, r.dstrike, r.underline_style, r.underline_color, r.highlight, r.scale_x, r.effect,
                    r.char_style, r.comment);
}
// A field added to TextRun must join look_of; the size pins the list to the record.
static_assert(sizeof(void*) != 8 || sizeof(TextRun) == 224, "TextRun changed: update look_of");
}  // namespace

bool same_look(const TextRun& a, const TextRun& b) noexcept { return look_of(a) == look_of(b); }

std::string Paragraph::plain_text() const {
    std::size_t bytes = 0;
    for (const TextRun& r : runs) bytes += r.text.size();
    std::string out;
    out.reserve(bytes);
    for (const TextRun& r : runs) out += r.text;
    return out;
}

std::size_t Paragraph::char_len() const noexcept {
    std::size_t n = 0;
    for (const TextRun& r : runs) n += r.char_len();
    return n;
}

// Line feeds in the text stay inside the single run; they do not start new paragraphs.
RichText RichText::plain(std::string text, std::uint64_t font, double size, color::Hsva color) {
    TextRun run;
    run.text = std::move(text);
    run.font = font;
    run.size = size;
    run.color = color;
    RichText rt;
    rt.paragraphs.push_back(Paragraph{ParagraphStyle{}, {std::move(run)}, std::nullopt});
    return rt;
}

// The line feed stands for the break that text_len counts as one position: paragraphs "ab" and ""
// give "ab\n", three characters.
std::string RichText::plain_text() const {
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out.push_back('\n');
        for (const TextRun& r : paragraphs[i].runs) out += r.text;
    }
    return out;
}

// Paragraph breaks do not count as content: two empty paragraphs are empty here although their
// text_len is 1.
bool RichText::is_empty() const noexcept {
    for (const Paragraph& p : paragraphs)
        for (const TextRun& r : p.runs)
            if (!r.text.empty()) return false;
    return true;
}

double RichText::max_size() const noexcept {
    double best = 1.0;
    for (const Paragraph& p : paragraphs)
        for (const TextRun& r : p.runs)
            if (r.size > best) best = r.size;  // NaN never compares greater
    return best;
}

// Each test asks whether the style sets the attribute, not whether its value is true: a bold of
// false switches bold off, an unset bold leaves the run as it was.
void CharStyle::apply_to(TextRun& run) const {
    if (font) {
        run.font = *font;
        // An embedded font overrides the font index, so the style's font would have no effect if
        // this stayed set.
        run.embedded.reset();
    }
    if (size) run.size = *size;
    if (color) run.color = *color;
    if (bold) run.bold = *bold;
    if (italic) run.italic = *italic;
    if (underline) run.underline = *underline;
    if (underline_style) run.underline_style = *underline_style;
    if (strikethrough) run.strikethrough = *strikethrough;
    if (dstrike) run.dstrike = *dstrike;
    if (tracking) run.tracking = *tracking;
    if (baseline_shift) run.baseline_shift = *baseline_shift;
    if (all_caps) run.all_caps = *all_caps;
    if (small_caps) run.small_caps = *small_caps;
    if (scale_x) run.scale_x = *scale_x;
    if (effect) run.effect = *effect;
    // The tag is written even when the style sets no attribute.
    run.char_style = name;
}

// Attributes for which CharStyle has no slot, such as highlight or hidden, are not carried over.
CharStyle CharStyle::from_diff(std::string name, const TextRun& run, const TextRun& base) {
    CharStyle cs;
    cs.name = std::move(name);
    // The tolerance keeps rounding noise out of the style: 16.0 and 16.0000000001 count as equal.
    // A NaN on either side also counts as equal, because the comparison is then false.
    const auto differs = [](double a, double b) { return std::fabs(a - b) > 1e-9; };
    const auto capture = [](auto& slot, const auto& a, const auto& b) {
        if (a != b) slot = a;
    };
    // With an embedded font the run's font index is overridden, so it is not recorded.
    if (!run.embedded && run.font != base.font) cs.font = run.font;
    if (differs(run.size, base.size)) cs.size = run.size;
    if (differs(run.tracking, base.tracking)) cs.tracking = run.tracking;
    if (differs(run.baseline_shift, base.baseline_shift)) cs.baseline_shift = run.baseline_shift;
    if (differs(run.scale_x, base.scale_x)) cs.scale_x = run.scale_x;
    // Component-wise float inequality: a NaN component always counts as different.
    if (!(run.color == base.color)) cs.color = run.color;
    capture(cs.bold, run.bold, base.bold);
    capture(cs.italic, run.italic, base.italic);
    capture(cs.underline, run.underline, base.underline);
    capture(cs.underline_style, run.underline_style, base.underline_style);
    capture(cs.strikethrough, run.strikethrough, base.strikethrough);
    capture(cs.dstrike, run.dstrike, base.dstrike);
    capture(cs.all_caps, run.all_caps, base.all_caps);
    capture(cs.small_caps, run.small_caps, base.small_caps);
    capture(cs.effect, run.effect, base.effect);
    return cs;
}

// ---- Flat positions -------------------------------------------------------------

std::size_t text_len(const RichText& rt) noexcept {
    // Without this return the subtraction below would wrap around for zero paragraphs.
    if (rt.paragraphs.empty()) return 0;
    std::size_t n = rt.paragraphs.size() - 1;
    for (const Paragraph& p : rt.paragraphs) n += p.char_len();
    return n;
}

// For paragraphs of 3 and 2 characters, position 3 is the end of the first, 4 becomes offset 0 of
// the second, and 7 is clamped to offset 2 of the second and reported as outside.
Located locate_checked(const RichText& rt, std::size_t pos) noexcept {
    const std::size_t n = rt.paragraphs.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t len = rt.paragraphs[i].char_len();
        if (pos <= len) return {{i, pos}, true};
        if (i + 1 == n) return {{i, len}, false};
        // Here pos is greater than len, so taking off the paragraph and its break cannot wrap
        // below zero.
        pos -= len + 1;
    }
    // Reached only without paragraphs, where 0 is the one position inside the text.
    return {{0, 0}, pos == 0};
}

ParaPos locate(const RichText& rt, std::size_t pos) noexcept { return locate_checked(rt, pos).at; }

std::size_t para_start(const RichText& rt, std::size_t para) noexcept {
    std::size_t pos = 0;
    const std::size_t n = std::min(para, rt.paragraphs.size());
    for (std::size_t i = 0; i < n; ++i) pos += rt.paragraphs[i].char_len() + 1;
    return pos;
}

// Undoes locate as long as the offset is within the paragraph. A larger offset runs on into the
// next one: after a paragraph of 3 characters, offset 4 is the next paragraph's start.
std::size_t flat_pos(const RichText& rt, ParaPos p) noexcept { return para_start(rt, p.para) + p.offset; }

// With runs of 3 and 2 characters, offset 3 gives run 0 at 3, where run_holding gives run 1 at 0.
std::optional<RunPos> run_ending_at(const Paragraph& para, std::size_t offset) noexcept {
    if (para.runs.empty()) return std::nullopt;
    for (std::size_t i = 0; i < para.runs.size(); ++i) {
        const std::size_t len = para.runs[i].char_len();
        if (len >= offset) return RunPos{i, offset};
        offset -= len;
    }
    const std::size_t last = para.runs.size() - 1;
    return RunPos{last, para.runs[last].char_len()};
}

std::optional<RunPos> run_holding(const Paragraph& para, std::size_t offset) noexcept {
    if (para.runs.empty()) return std::nullopt;
    for (std::size_t i = 0; i < para.runs.size(); ++i) {
        const std::size_t len = para.runs[i].char_len();
        // The strict comparison passes over empty runs and moves a boundary on to the later run.
        if (len > offset) return RunPos{i, offset};
        offset -= len;
    }
    // The paragraph's own end also lands here, since no character follows it; the result is the
    // end of the last run, even if that run is empty.
    const std::size_t last = para.runs.size() - 1;
    return RunPos{last, para.runs[last].char_len()};
}

// Needed before indexing run.text, which counts bytes while offsets count characters.
std::size_t run_byte_offset(const TextRun& run, std::size_t offset) noexcept {
    return utf8::byte_offset(run.text, offset);
}

// Keeps numbers only and no link to the text, so build a new index after an edit. Lengths 3 and 2
// give starts 0 and 4, end_ 7 and len_ 6.
PositionIndex::PositionIndex(const RichText& rt) {
    starts_.reserve(rt.paragraphs.size());
    lens_.reserve(rt.paragraphs.size());
    std::size_t pos = 0;
    for (const Paragraph& p : rt.paragraphs) {
        const std::size_t len = p.char_len();
        starts_.push_back(pos);
        lens_.push_back(len);
        pos += len + 1;
    }
    end_ = pos;
    // The loop added a break after the last paragraph too, which the text does not have.
    len_ = starts_.empty() ? 0 : pos - 1;
}

std::size_t PositionIndex::para_start(std::size_t para) const noexcept {
    return para < starts_.size() ? starts_[para] : end_;
}

std::size_t PositionIndex::para_len(std::size_t para) const noexcept {
    return para < lens_.size() ? lens_[para] : 0;
}

ParaPos PositionIndex::locate(std::size_t pos) const noexcept {
    // Must come before the next test, which reads the last length.
    if (starts_.empty()) return {0, 0};
    if (pos >= len_) return {starts_.size() - 1, lens_.back()};
    // The last paragraph starting at or before pos holds it: a position equal
    // to a paragraph's length is that paragraph's end, and the next paragraph
    // starts one later.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    // The first start is 0 and starts strictly increase, so upper_bound never returns begin and
    // the subtraction cannot wrap. With starts 0 and 4, position 3 gives paragraph 0 and position
    // 4 gives paragraph 1.
    const std::size_t i = static_cast<std::size_t>(it - starts_.begin()) - 1;
    return {i, pos - starts_[i]};
}

}  // namespace richtext
