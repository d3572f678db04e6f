// The styles and numbering parts of the Word export.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "docx/docx_export.h"
#include "docx/docx_export_detail.h"

namespace docx_export {

namespace {

using detail::kDecl;
using detail::kNsW;

// "<w:x/>" for on, "<w:x w:val="0"/>" for off: a character style states what it turns off.
void toggle(std::string& out, std::string_view element, const std::optional<bool>& v) {
    // An unset option writes no element, so the property stays as the text underneath has it. That
    // is not the same as false, which writes the "0" form.
    if (!v) return;
    out += fmt::format("<w:{}{}/>", element, *v ? "" : " w:val=\"0\"");
}

}  // namespace

// The children stand in the order the schema fixes for a style: name, basedOn, next, pPr, rPr. A
// new element has to go in at its schema place, not at the end.
std::string style_xml(const richtext::NamedStyle& style, const text::FontLibrary& fonts) {
    std::string out =
        fmt::format("<w:style w:type=\"paragraph\"{} w:styleId=\"{}\"><w:name w:val=\"{}\"/>",
                    style.name == "Normal" ? " w:default=\"1\"" : "",
                    esc_attr(detail::ref_id(style.name, false)), esc_attr(style.name));
    // The parent, like the next style below, goes through ref_id with the same false flag as this
    // style's own id. With another flag the reference could miss the id it is meant to match.
    if (style.based_on)
        out += fmt::format("<w:basedOn w:val=\"{}\"/>",
                           esc_attr(detail::ref_id(*style.based_on, false)));
    if (style.next_style)
        out += fmt::format("<w:next w:val=\"{}\"/>",
                           esc_attr(detail::ref_id(*style.next_style, false)));
    // No style name is passed, because this formatting belongs to the style itself; table_xml
    // passes the name its paragraph uses.
    out += ppr_framed(style.paragraph, std::nullopt, {});
    out += "<w:rPr>";
    out += rpr(style.run, fonts);
    out += "</w:rPr></w:style>";
    return out;
}

// Width and size are clamped as a run's are: values outside the schema's range make Word
// refuse the whole styles part.
std::string char_style_xml(const richtext::CharStyle& style, const text::FontLibrary& fonts) {
    // Character styles pass true to ref_id where paragraph styles pass false, so any reference to
    // a character style has to pass true as well.
    std::string out =
        fmt::format("<w:style w:type=\"character\" w:styleId=\"{}\"><w:name w:val=\"{}\"/><w:rPr>",
                    esc_attr(detail::ref_id(style.name, true)), esc_attr(style.name));
    // From here on the properties follow the schema's order inside rPr: fonts, b, i, caps,
    // smallCaps, strike, dstrike, color, spacing, w, sz, u.
    if (style.font) out += detail::font_attrs(*style.font, fonts);
    toggle(out, "b", style.bold);
    toggle(out, "i", style.italic);
    toggle(out, "caps", style.all_caps);
    toggle(out, "smallCaps", style.small_caps);
    toggle(out, "strike", style.strikethrough);
    toggle(out, "dstrike", style.dstrike);
    if (style.color) out += fmt::format("<w:color w:val=\"{}\"/>", detail::rrggbb(*style.color));
    if (style.tracking) out += fmt::format("<w:spacing w:val=\"{}\"/>", tw(*style.tracking));
    // The scale is a fraction and the element takes percent: 1.25 gives 125, 8.0 gives 800 and is
    // cut to 600, and 0.001 rounds to 0 and is raised to 1.
    if (style.scale_x)
        out += fmt::format("<w:w w:val=\"{}\"/>",
                           std::clamp<std::int64_t>(nearest(*style.scale_x * 100.0), 1, 600));
    // Sizes are written in half-points, so 10.5 gives 21. The floor of 2 keeps the size at one
    // point or more.
    if (style.size)
        out += fmt::format("<w:sz w:val=\"{}\"/>",
                           std::max<std::int64_t>(nearest(*style.size * 2.0), 2));
    // Underline can't use toggle, since its element names a line style instead of on or off. Unset
    // writes nothing, false writes "none", and true without a style falls back to style 0.
    if (style.underline) {
        out += *style.underline
                   ? fmt::format("<w:u w:val=\"{}\"/>",
                                 detail::underline_word(style.underline_style.value_or(0)))
                   : std::string("<w:u w:val=\"none\"/>");
    }
    out += "</w:rPr></w:style>";
    return out;
}

std::string styles_part_xml(std::span<const richtext::NamedStyle> named,
                            std::span<const richtext::CharStyle> chars, bool kerning,
                            const text::FontLibrary& fonts) {
    std::optional<StyleIds> own;
    std::optional<StyleIds::Use> use;
    // Ids already in use are kept, so that this part agrees with whatever else is written under
    // them. Otherwise a set is made from these two lists and stays in force until the function
    // returns, covering both loops below. `own` is declared before `use` so that it is destroyed
    // after it.
    if (!detail::style_ids_in_use()) {
        own = StyleIds::of(named, chars);
        use.emplace(*own);
    }
    std::string out(kDecl);
    out += fmt::format("<w:styles {}>", kNsW);
    // The kern value is the smallest font size to kern, in half-points, so 2 means from one point
    // up. The schema wants docDefaults ahead of the styles.
    if (kerning)
        out +=
            "<w:docDefaults><w:rPrDefault><w:rPr><w:kern "
            "w:val=\"2\"/></w:rPr></w:rPrDefault></w:docDefaults>";
    // A second style of one name and kind would repeat the first one's id; references reach
    // only the first.
    std::set<std::string_view> seen;
    for (const auto& s : named)
        if (seen.insert(s.name).second) out += style_xml(s, fonts);
    // Uniqueness holds within one kind only. Without this a character style sharing its name with
    // a paragraph style would be dropped.
    seen.clear();
    for (const auto& s : chars)
        if (seen.insert(s.name).second) out += char_style_xml(s, fonts);
    out += "</w:styles>";
    return out;
}

std::string numbering_part_xml() {
    static constexpr std::array<std::string_view, 3> kBullets{"\u2022", "\u25E6", "\u25AA"};
    static constexpr std::array<std::string_view, 3> kFormats{"decimal", "lowerLetter",
                                                              "lowerRoman"};
    std::string out(kDecl);
    out += fmt::format("<w:numbering {}>", kNsW);
    out += "<w:abstractNum w:abstractNumId=\"0\">";
    // Word lists have nine levels, and the three bullets repeat over them. Level 4 takes bullet 4
    // % 3 = 1 and a left indent of 480 * 5 = 2400 twentieths of a point.
    for (int i = 0; i < 9; ++i)
        out += fmt::format(
            "<w:lvl w:ilvl=\"{}\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"{}\"/><w:lvlJc "
            "w:val=\"left\"/>"
            "<w:pPr><w:ind w:left=\"{}\" w:hanging=\"480\"/></w:pPr></w:lvl>",
            i, kBullets[i % 3], 480 * (i + 1));
    out += "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\">";
    // Levels count from 0 in ilvl but from 1 in the "%n" placeholder, hence i + 1: level 4 gets
    // "%5." with lowerLetter.
    for (int i = 0; i < 9; ++i)
        out += fmt::format(
            "<w:lvl w:ilvl=\"{}\"><w:start w:val=\"1\"/><w:numFmt w:val=\"{}\"/><w:lvlText "
            "w:val=\"%{}.\"/>"
            "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"{}\" "
            "w:hanging=\"480\"/></w:pPr></w:lvl>",
            i, kFormats[i % 3], i + 1, 480 * (i + 1));
    out += "</w:abstractNum>";
    // Paragraphs refer to the num ids, not the abstract ones: 1 is the bullet list and 2 the
    // numbered one. The schema wants every abstractNum before the first num.
    out += "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
    out += "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>";
    out += "</w:numbering>";
    return out;
}

}  // namespace docx_export
