// Paragraph and run properties of a Word document as optional fields, laid over one another
// from the document defaults through the style chain to the direct formatting, and only then
// turned into the model's paragraph style and text run. Also the theme's fonts and colour
// scheme, and theme colours with tint and shade.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx/docx_xml.h"
#include "text/richtext.h"

namespace text {
class FontLibrary;
}

namespace docx_import {

using Rgb = std::array<std::uint8_t, 3>;

// Paragraph properties, every field optional; lengths in points.
struct PPr {
    std::optional<double> space_before;
    std::optional<double> space_after;
    std::optional<double> line;  // multiple of single spacing
    std::optional<double> left;
    std::optional<double> right;
    std::optional<double> first_line;  // negative: hanging
    std::vector<richtext::TabStop> tabs;  // empty: none given
    std::optional<std::string> style;
    std::optional<std::string> num_id;
    std::optional<std::uint8_t> ilvl;
    std::optional<std::uint8_t> drop_lines;
    std::optional<bool> page_break_before;
    std::optional<richtext::Align> align;

    // Lays `upper` over this record: its set fields win; its tab list only when it has stops,
    // so that cleared stops never remove inherited ones.
    void merge(const PPr& upper);

    friend bool operator==(const PPr&, const PPr&) = default;
};

// Run properties, every field optional. The colour fields and the font fields each move as a
// group when merged.
struct RPr {
    std::optional<double> size;     // points
    std::optional<double> spacing;  // tracking, points
    std::optional<double> scale;    // horizontal scale, 1 = 100 %
    std::optional<std::string> theme_color;
    std::optional<std::string> font;
    std::optional<std::string> theme_font;
    // The faces of Chinese, Japanese and Korean text, and of complex scripts (Arabic, Hebrew,
    // Thai …); each merged by itself.
    std::optional<std::string> east_asia_font;
    std::optional<std::string> cs_font;
    std::optional<Rgb> color;
    std::optional<Rgb> underline_color;
    std::optional<std::uint8_t> theme_tint;
    std::optional<std::uint8_t> theme_shade;
    std::optional<std::int8_t> vert_align;        // 1 super, -1 sub, 0 baseline
    std::optional<std::uint8_t> underline_style;  // 0 single, 1 double, 2 dotted, 3 dashed, 4 wave
    std::optional<std::uint8_t> effect;           // 1 shadow, 2 outline, 3 emboss, 4 imprint
    std::optional<bool> bold, italic, underline, strike, caps, small_caps, vanish, dstrike;

    // Lays `upper` over this record: set fields win one by one, except that an upper colour
    // (explicit or theme) replaces the whole colour group and an upper font (named or theme)
    // the whole font group.
    void merge(const RPr& upper);

    friend bool operator==(const RPr&, const RPr&) = default;
};

// The theme's latin fonts and colour scheme.
struct Theme {
    std::optional<std::string> major_font;
    std::optional<std::string> minor_font;
    std::map<std::string, Rgb, std::less<>> colors;  // by slot name as written ("dk1", "accent1")

    // The colour of a scheme slot (aliases such as "text1" and "background2" accepted), darkened
    // by the shade and then lightened by the tint; none when the theme lacks the slot.
    std::optional<Rgb> color(std::string_view name, std::optional<std::uint8_t> tint,
                             std::optional<std::uint8_t> shade) const;

    friend bool operator==(const Theme&, const Theme&) = default;
};

// The value of an on/off element: on unless its "val" is exactly "0", "off" or "false".
bool toggle(XmlNode el) noexcept;
// Six hexadecimal digits of either case as red, green, blue; anything else gives none.
std::optional<Rgb> parse_color(std::string_view s) noexcept;

PPr parse_ppr(XmlNode ppr);
RPr parse_rpr(XmlNode rpr);

// The theme of a parsed theme part (its first "fontScheme" and "clrScheme"); an empty node
// gives the empty theme.
Theme read_theme(XmlNode doc);

// The model's paragraph style of merged properties; what is not set takes the import's
// defaults (leading 1.15, no spacing or indents).
richtext::ParagraphStyle para_style(const PPr& p);
// A run of merged properties: the named or theme font resolved in the library (substitutions
// logged), 11 points unless set, sizes of raised and lowered text reduced and shifted, black
// unless an explicit or theme colour applies.
richtext::TextRun make_run(std::string text, const RPr& r, const Theme& theme, const text::FontLibrary& fonts);

// The face index for a font name, through the library's logged substitution.
std::uint64_t resolve_font(const text::FontLibrary& fonts, std::string_view name);
// The theme's font for a slot name: the major font for names beginning with "major", else the
// minor one.
const std::optional<std::string>& theme_font_for(const Theme& theme, std::string_view slot) noexcept;

}  // namespace docx_import
