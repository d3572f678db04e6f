// The run and paragraph changes that the formatting controls pass to set_run_attr and
// set_para_attr.
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/color.h"
#include "editing/para_edit.h"

namespace para_edit::change {

// Function objects that overwrite fields of one run or one paragraph style in place. The caller
// runs them over a selection, or once over the typing template when nothing is selected, so they
// see neither positions nor neighbours. The strike and caps toggles clear the attribute they
// exclude, the tab changes keep the stops in order of position, and the two dialog changes write
// their whole set of fields at once.
void Font::operator()(TextRun& r) const {
    r.font = font;
    r.embedded.reset();
}

void Strike::operator()(TextRun& r) const {
    r.strikethrough = on;
    // Turning this on clears the double line; turning it off leaves the other flag alone.
    if (on) r.dstrike = false;
}

void DoubleStrike::operator()(TextRun& r) const {
    r.dstrike = on;
    if (on) r.strikethrough = false;
}

void AllCaps::operator()(TextRun& r) const {
    r.all_caps = on;
    if (on) r.small_caps = false;
}

void SmallCaps::operator()(TextRun& r) const {
    r.small_caps = on;
    if (on) r.all_caps = false;
}

double scale_from_percent(double percent) noexcept {
    // NaN is tested before the clamp because min and max would pass it through. 150 gives 1.5, 5
    // is raised to 0.1 and 900 is cut to 6.0.
    const double x = percent / 100.0;
    if (std::isnan(x)) return 1.0;  // an unreadable field leaves text unscaled
    return std::min(std::max(x, 0.1), 6.0);
}

void Scale::operator()(TextRun& r) const { r.scale_x = scale_from_percent(percent); }

// A size already past the limit in the step's direction stays: stepping never goes the other way.
double bigger(double size) noexcept { return size > 400.0 ? size : std::min(size + 1.0, 400.0); }
double smaller(double size) noexcept { return size < 4.0 ? size : std::max(size - 1.0, 4.0); }

void FontDialog::operator()(TextRun& r) const {
    // Compared before the font is overwritten: the embedded data is dropped only when the font
    // really changes.
    if (font != r.font) r.embedded.reset();
    r.font = font;
    r.size = size;
    r.color = color;
    r.tracking = tracking;
    // Superscript wins over subscript, and both are measured from the new size: size 10 gives 3.3
    // and -2.
    r.baseline_shift = superscript ? 0.33 * size : subscript ? -0.2 * size : baseline_shift;
    r.scale_x = scale_from_percent(scale_percent);
    r.underline_color = underline_color;
    r.bold = bold;
    r.italic = italic;
    r.underline = underline;
    r.strikethrough = strikethrough;
    r.dstrike = dstrike;
    r.top_align = top_align;
    r.all_caps = all_caps;
    r.small_caps = small_caps;
    r.hidden = hidden;
    r.underline_style = underline_style;
    r.effect = effect;
}

void StylePaste::operator()(TextRun& r) const {
    // Text, note and comment are left out, so the target keeps its words and marks.
    r.embedded = from.embedded;
    r.font = from.font;
    r.size = from.size;
    r.color = from.color;
    r.tracking = from.tracking;
    r.baseline_shift = from.baseline_shift;
    r.scale_x = from.scale_x;
    r.underline_color = from.underline_color;
    r.bold = from.bold;
    r.italic = from.italic;
    r.underline = from.underline;
    r.strikethrough = from.strikethrough;
    r.all_caps = from.all_caps;
    r.small_caps = from.small_caps;
    r.dstrike = from.dstrike;
    r.underline_style = from.underline_style;
    r.effect = from.effect;
}

void sort_tab_stops(std::vector<richtext::TabStop>& stops) {
    // IEEE total order: -NaN < -inf < … < -0 < +0 < … < +inf < +NaN.
    const auto key = [](double d) {
        // For a negative number the shifts give ones in all bits below the sign, so the XOR
        // reverses the order among negatives: -2.0 has larger raw bits than -1.0 but must sort
        // first. Positive values pass unchanged.
        auto i = std::bit_cast<std::int64_t>(d);
        return i ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(i >> 63) >> 1);
    };
    std::stable_sort(stops.begin(), stops.end(),
                     [&](const richtext::TabStop& a, const richtext::TabStop& b) { return key(a.pos) < key(b.pos); });
}

void AddTab::operator()(ParagraphStyle& p) const {
    p.tab_stops.push_back(richtext::TabStop{pos, richtext::TabAlign::Left, richtext::TabLeader::None});
    sort_tab_stops(p.tab_stops);
}

void MoveTab::operator()(ParagraphStyle& p) const {
    // The index counts in the list before sorting. With stops at 10, 20 and 30, moving index 0 to
    // 25 gives 20, 25, 30, so that stop is now index 1.
    if (index < p.tab_stops.size()) p.tab_stops[index].pos = pos;
    sort_tab_stops(p.tab_stops);
}

void RemoveTab::operator()(ParagraphStyle& p) const {
    if (index < p.tab_stops.size()) p.tab_stops.erase(p.tab_stops.begin() + static_cast<std::ptrdiff_t>(index));
}

void Language::operator()(ParagraphStyle& p) const {
    if (code.empty()) p.language.reset();
    else p.language = code;
}

void ParagraphDialog::operator()(ParagraphStyle& p) const {
    p.align = align;
    p.leading = leading;
    p.space_before = space_before;
    p.space_after = space_after;
    p.first_indent = first_indent;
    p.left_indent = left_indent;
    p.right_indent = right_indent;
    p.page_break_before = page_break_before;
    p.auto_hyphenate = auto_hyphenate;
    p.widow_orphan = widow_orphan;
    p.keep_lines = keep_lines;
    p.keep_with_next = keep_with_next;
    p.drop_lines = drop_lines;
    // A pitch of 0.5 or less, or NaN, means no exact line pitch; above that, 2 becomes 4 and 300
    // becomes 200.
    if (exact_pitch > 0.5) p.line_exact = std::min(std::max(exact_pitch, 4.0), 200.0);
    else p.line_exact.reset();
    if (language.empty()) p.language.reset();
    else p.language = language;
    if (shading) p.background = document::FillStyle(document::FillStyle::Solid{document::paint_srgb(shading_rgb)});
    else p.background.reset();
}

}  // namespace para_edit::change
