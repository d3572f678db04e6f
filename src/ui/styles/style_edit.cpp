/*
 * Turns a named paragraph style into flat fields an editor can change, and turns those fields back
 * into a style. An edit is seeded from the caret or from an existing style, and `old_name` records
 * which. Committing renames first, then lays the fields over the current page's entry and defines
 * the result everywhere. What the fields cannot express, such as a gradient background, is carried
 * over from that entry. The remaining functions word a style's description and bound the sizes its
 * labels are drawn at.
 */
#include "ui/styles/style_edit.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <variant>

#include "editing/para_edit.h"
#include "model/document.h"
#include "text/text.h"
#include "ui/shell/shell.h"
#include "ui/styles/style_propagation.h"

namespace ui {

namespace {

// A gradient gives none, just as no background does; to_style tells the two apart again by looking
// at the existing style.
std::optional<color::Hsva> solid_of(const std::optional<document::FillStyle>& background) {
    if (!background) return std::nullopt;
    const auto* solid = std::get_if<document::FillStyle::Solid>(&background->kind);
    return solid ? std::optional(solid->color) : std::nullopt;
}

// A reference that is empty or names the style itself is unset.
std::optional<std::string> reference(std::string_view typed, std::string_view self) {
    // Trimmed before comparing, so " Body " typed in the style "Body" counts as the style itself.
    // Case matters.
    std::string t = trim_name(typed);
    if (t.empty() || t == self) return std::nullopt;
    return t;
}

// Negative and not-a-number spacing becomes 0.
double not_negative(double v) { return v > 0 ? v : 0.0; }

// Not-a-number is caught first because std::clamp would hand it back unchanged. It becomes the
// lower bound, while infinities go to the nearer end.
double clamp_or(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// Copies formatting only; the run's text and `embedded` have no field here.
void take_run(StyleEdit& e, const richtext::TextRun& r) {
    e.font = std::size_t(r.font);
    e.size = r.size;
    e.color = r.color;
    e.highlight = r.highlight;
    e.bold = r.bold;
    e.italic = r.italic;
    e.underline = r.underline;
}

void take_paragraph(StyleEdit& e, const richtext::ParagraphStyle& p) {
    e.align = std::uint8_t(p.align);
    e.leading = p.leading;
    e.space_before = p.space_before;
    e.space_after = p.space_after;
    e.left_indent = p.left_indent;
    e.keep_with_next = p.keep_with_next;
    e.keep_lines = p.keep_lines;
    e.shading = solid_of(p.background);
}

}  // namespace

// `old_name` stays absent, which marks the style as new for the commit. Without a caret run or
// paragraph, the fields keep their declared defaults, apart from the text colour, which is set to
// black.
StyleEdit StyleEdit::seed_new(const document::Document& doc, std::span<const richtext::NamedStyle> registry) {
    StyleEdit e;
    e.name = new_style_name(registry);
    e.based_on = para_edit::caret_style_name(doc).value_or(std::string{});
    if (const richtext::TextRun* r = para_edit::caret_run(doc)) take_run(e, *r);
    else e.color = document::paint_srgb(0, 0, 0);
    if (const richtext::ParagraphStyle* p = para_edit::caret_style(doc)) take_paragraph(e, *p);
    return e;
}

// `shading_touched` stays false, so a gradient that shows here as no shading is still kept by
// to_style.
StyleEdit StyleEdit::seed_from(const richtext::NamedStyle& style) {
    StyleEdit e;
    e.name = style.name;
    e.old_name = style.name;
    e.based_on = style.based_on.value_or(std::string{});
    e.next_style = style.next_style.value_or(std::string{});
    take_run(e, style.run);
    take_paragraph(e, style.paragraph);
    return e;
}

std::string StyleEdit::trimmed_name() const { return trim_name(name); }

// These ranges are narrower than those of to_style: a 1000 pt size becomes 400 here but would pass
// there, where the limit is 1600. Leading is left alone and is bounded only in to_style.
void StyleEdit::hold_to_controls() {
    size = clamp_or(size, 4, 400);
    space_before = clamp_or(space_before, 0, 200);
    space_after = clamp_or(space_after, 0, 200);
    left_indent = clamp_or(left_indent, 0, 400);
}

richtext::NamedStyle StyleEdit::to_style(const std::optional<richtext::NamedStyle>& existing) const {
    richtext::NamedStyle s;
    // Set first, because both references are compared with the trimmed name.
    s.name = trimmed_name();
    s.based_on = reference(based_on, s.name);
    s.next_style = reference(next_style, s.name);
    // Starting from the whole existing paragraph and run keeps the attributes the editor has no
    // field for; the assignments below replace the rest.
    if (existing) {
        s.paragraph = existing->paragraph;
        s.run = existing->run;
    } else {
        s.paragraph.leading = 1.2;
        s.run.text.clear();
    }
    richtext::ParagraphStyle& p = s.paragraph;
    // Values above 3 become 3, the last alignment, so the cast stays within the four.
    p.align = richtext::Align(std::min<std::uint8_t>(align, 3));
    p.leading = clamp_or(leading, 0.8, 4.0);
    p.space_before = not_negative(space_before);
    p.space_after = not_negative(space_after);
    p.left_indent = not_negative(left_indent);
    p.keep_with_next = keep_with_next;
    p.keep_lines = keep_lines;
    // A gradient stays only if shading was never touched and none is set. Removing the shading
    // sets `shading_touched` with no colour, so the background is cleared; a solid background is
    // always rewritten from `shading`.
    const bool keep_gradient = !shading_touched && !shading && p.background && p.background->is_gradient();
    if (!keep_gradient) p.background = shading ? std::optional(document::FillStyle::solid(*shading)) : std::nullopt;
    richtext::TextRun& r = s.run;
    r.font = font;
    // Drops what the existing run brought along, leaving the run with the font index chosen above.
    r.embedded.reset();
    r.size = clamp_or(size, 1, 1600);
    r.color = color;
    r.highlight = highlight;
    r.bold = bold;
    r.italic = italic;
    r.underline = underline;
    return s;
}

// Fills the lowest gap: with Style1 and Style3 present it gives Style2. It ends because a registry
// holds finitely many names.
std::string new_style_name(std::span<const richtext::NamedStyle> registry) {
    for (std::size_t n = 1;; ++n) {
        std::string name = fmt::format("Style{}", n);
        if (std::ranges::find(registry, name, &richtext::NamedStyle::name) == registry.end()) return name;
    }
}

bool style_name_clash(const StyleEdit& e, std::span<const richtext::NamedStyle> registry,
                      const std::vector<Page>& pages, const Shell& shell) {
    const std::string t = e.trimmed_name();
    // An unchanged name must not count, as the style's own entry would match it. An empty name
    // also gives false, so false does not mean the name is usable.
    if (t.empty() || t == e.old_name.value_or(std::string{})) return false;
    return std::ranges::find(registry, t, &richtext::NamedStyle::name) != registry.end() ||
           para_style_name_taken(pages, shell, t);
}

std::string commit_style_edit(const StyleEdit& e, std::vector<Page>& pages, std::size_t current, Shell& shell) {
    const std::string t = e.trimmed_name();
    // Has to come before the lookup below. When "Body" becomes "Text", the entry is then found as
    // "Text" and keeps its other attributes; looked up earlier it would be missed and built from
    // defaults.
    if (e.old_name && *e.old_name != t) rename_style_everywhere(pages, shell, *e.old_name, t);
    // Held as a copy, so it does not depend on the registry entry while styles are being
    // redefined. It stays empty when `current` is out of range or the page lacks the name.
    std::optional<richtext::NamedStyle> existing;
    if (current < pages.size()) {
        const auto& reg = pages[current].doc.named_styles;
        if (auto it = std::ranges::find(reg, t, &richtext::NamedStyle::name); it != reg.end()) existing = *it;
    }
    richtext::NamedStyle style = e.to_style(existing);
    // Copied out before the style is moved away.
    std::string name = style.name;
    define_style_everywhere(pages, shell, std::move(style));
    return name;
}

// Converting a double outside the integer's range is undefined, so both ends are tested first. The
// upper test includes equality because 2^63 is one above the largest value; the lower does not,
// since -2^63 fits exactly.
std::int64_t shown_whole(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (r < -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(r);
}

std::string style_description(const richtext::NamedStyle& style, const text::FontLibrary& fonts) {
    // Indexed by the alignment's numeric value, so the order must follow that of richtext::Align.
    static constexpr const char* kAlignWords[] = {"Left", "Centered", "Right", "Justified"};
    const richtext::TextRun& r = style.run;
    const richtext::ParagraphStyle& p = style.paragraph;
    std::string out = fmt::format("Font: {}, {} pt", fonts.name(std::size_t(r.font)), shown_whole(r.size));
    auto part = [&](std::string_view s) {
        out += ", ";
        out += s;
    };
    if (r.bold) part("Bold");
    if (r.italic) part("Italic");
    if (r.underline) part("Underline");
    part(kAlignWords[std::min<std::size_t>(std::size_t(p.align), 3)]);
    // Tested before rounding, so a space of 0.3 is still listed, as "0 pt".
    if (p.space_before > 0) part(fmt::format("Space before: {} pt", shown_whole(p.space_before)));
    if (p.space_after > 0) part(fmt::format("Space after: {} pt", shown_whole(p.space_after)));
    // Leading within 0.01 of 1.15 goes unmentioned; 1.2 gives "Line spacing: 1.20".
    if (std::abs(p.leading - 1.15) > 0.01) part(fmt::format("Line spacing: {:.2f}", p.leading));
    if (p.left_indent > 0) part(fmt::format("Indent: {} pt", shown_whole(p.left_indent)));
    if (p.keep_with_next) part("Keep with next");
    if (p.keep_lines) part("Keep lines together");
    if (style.based_on) out += "\nBased on: " + *style.based_on;
    if (style.next_style) out += "\nFollowing style: " + *style.next_style;
    return out;
}

// A 36 pt style is listed at 18 and previewed at 24, a 9 pt one at 11 and 9. Not-a-number gives
// the lower bound.
float style_list_size(double size) { return float(clamp_or(size, 11, 18)); }
float style_preview_size(double size) { return float(clamp_or(size, 8, 24)); }

}  // namespace ui
