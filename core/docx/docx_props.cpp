/*
 * Reads pPr and rPr elements and the theme part into records, merges the records, and converts the
 * merged result into model values. The parsers keep "not given" apart from "switched off", and
 * merging relies on that difference. para_style and make_run must come last, because they fill the
 * gaps with defaults and after that nothing can be inherited. A value that cannot be read mostly
 * becomes unset, so that a lower layer shows through. No state is held between calls; the theme
 * and the font library are passed in and only read.
 */
#include "docx/docx_props.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/utf8.h"
#include "text/text.h"

namespace docx_import {

namespace {

// Twentieths of a point.
constexpr double kTwip = 0.05;

// Copies only a set upper value, so a layer that says nothing never erases what lies below it. An
// explicit false counts as set: bold off over an inherited bold on gives off.
template <class T>
void take(std::optional<T>& lower, const std::optional<T>& upper) {
    if (upper) lower = upper;
}

// Makes an owning copy of the attribute's view, so a record does not depend on the parsed tree
// staying alive.
std::optional<std::string> attr_string(XmlNode n, std::string_view local) {
    const auto v = attr(n, local);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

// A length attribute converted to points: 720 becomes 720 * 0.05 = 36. The sign is kept, and a
// missing value stays unset instead of becoming 0, which would override an inherited length.
std::optional<double> twips(XmlNode n, std::string_view local) {
    const auto v = attr_decimal(n, local);
    return v ? std::optional<double>(*v * kTwip) : std::nullopt;
}

// "start" and "end" map to left and right whatever the direction of the text. An unknown value
// gives none, which leaves the inherited alignment in place when merged.
std::optional<richtext::Align> align_of(std::optional<std::string_view> v) {
    if (!v) return std::nullopt;
    if (*v == "left" || *v == "start") return richtext::Align::Left;
    if (*v == "center") return richtext::Align::Center;
    if (*v == "right" || *v == "end") return richtext::Align::Right;
    if (*v == "both" || *v == "distribute") return richtext::Align::Justify;
    return std::nullopt;
}

// Gives none for entries that are no stop to align at ("bar", "clear") and for those without a
// position, and parse_ppr then adds nothing. Unknown kinds and leaders fall back to a left stop
// and no leader. A position of 1440 is 72 points.
std::optional<richtext::TabStop> parse_tab(XmlNode tab) {
    const std::string_view kind = attr(tab, "val").value_or("left");
    if (kind == "bar" || kind == "clear") return std::nullopt;
    const auto pos = attr_decimal(tab, "pos");
    if (!pos) return std::nullopt;
    richtext::TabStop stop;
    stop.pos = *pos * kTwip;
    if (kind == "center") stop.align = richtext::TabAlign::Center;
    else if (kind == "right" || kind == "end") stop.align = richtext::TabAlign::Right;
    else if (kind == "decimal") stop.align = richtext::TabAlign::Decimal;
    else stop.align = richtext::TabAlign::Left;
    const std::string_view leader = attr(tab, "leader").value_or("none");
    if (leader == "dot" || leader == "middleDot") stop.leader = richtext::TabLeader::Dots;
    else if (leader == "hyphen") stop.leader = richtext::TabLeader::Dashes;
    else if (leader == "heavy" || leader == "underscore") stop.leader = richtext::TabLeader::Line;
    else stop.leader = richtext::TabLeader::None;
    return stop;
}

// Matches by prefix so that the heavy and long variants fall in with their base style: "dashLong"
// and "dotDotDashHeavy" both give 3. "wavyDouble" has to be tested before the "wav" prefix, which
// would otherwise make it a plain wave. Everything else, such as "thick" or "words", counts as
// single.
std::uint8_t underline_style_of(std::string_view v) {
    if (v.starts_with("double") || v == "wavyDouble") return 1;
    if (v.starts_with("dotted")) return 2;
    if (v.starts_with("dash") || v.starts_with("dotDash") || v.starts_with("dotDotDash")) return 3;
    if (v.starts_with("wav")) return 4;
    return 0;
}

// A positive finite value of "val", or none.
std::optional<double> positive_val(XmlNode n) {
    const auto v = attr_decimal(n, "val");
    return v && *v > 0 ? v : std::nullopt;
}

color::Hsva opaque(const Rgb& c) { return color::Hsva::from_srgb(c); }

const color::Hsva kBlack{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

// ---- Merging --------------------------------------------------------------------------------

void PPr::merge(const PPr& u) {
    take(space_before, u.space_before);
    take(space_after, u.space_after);
    take(line, u.line);
    take(left, u.left);
    take(right, u.right);
    take(first_line, u.first_line);
    // The list is replaced as a whole; stops of the two layers are not combined by position.
    if (!u.tabs.empty()) tabs = u.tabs;
    take(style, u.style);
    take(num_id, u.num_id);
    take(ilvl, u.ilvl);
    take(drop_lines, u.drop_lines);
    take(page_break_before, u.page_break_before);
    take(align, u.align);
}

void RPr::merge(const RPr& u) {
    take(size, u.size);
    take(spacing, u.spacing);
    take(scale, u.scale);
    take(underline_color, u.underline_color);
    take(vert_align, u.vert_align);
    take(underline_style, u.underline_style);
    take(effect, u.effect);
    take(bold, u.bold);
    take(italic, u.italic);
    take(underline, u.underline);
    take(strike, u.strike);
    take(caps, u.caps);
    take(small_caps, u.small_caps);
    take(vanish, u.vanish);
    take(dstrike, u.dstrike);
    // The four fields are copied even where the upper ones are unset. Taken singly, an inherited
    // explicit colour would survive under an upper theme colour and win in make_run, which looks
    // at the explicit one first, and an old tint or shade would be applied to a new theme colour.
    if (u.color || u.theme_color) {
        color = u.color;
        theme_color = u.theme_color;
        theme_tint = u.theme_tint;
        theme_shade = u.theme_shade;
    }
    // Same reason as for the colours: make_run prefers the named font, so an inherited name must
    // be cleared when the upper layer gives only a theme font.
    if (u.font || u.theme_font) {
        font = u.font;
        theme_font = u.theme_font;
    }
    take(east_asia_font, u.east_asia_font);
    take(cs_font, u.cs_font);
}

// ---- Reading --------------------------------------------------------------------------------

bool toggle(XmlNode el) noexcept {
    const auto v = attr(el, "val");
    return !v || !(*v == "0" || *v == "off" || *v == "false");
}

// "FF8000" gives 255, 128, 0. The length test alone turns away "auto", which callers rely on to
// tell an automatic colour from an explicit one.
std::optional<Rgb> parse_color(std::string_view s) noexcept {
    if (s.size() != 6) return std::nullopt;
    Rgb out{};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto b = parse_hex_u8(s.substr(2 * k, 2));
        if (!b) return std::nullopt;
        out[k] = *b;
    }
    return out;
}

// Goes through the direct children once and ignores names it does not know. Fields whose element
// is absent stay unset for merge to pass over, and an empty node gives an empty record.
PPr parse_ppr(XmlNode ppr) {
    PPr p;
    for (XmlNode c = ppr.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = local_name(c);
        if (name == "jc") {
            p.align = align_of(attr(c, "val"));
        } else if (name == "ind") {
            const auto left = twips(c, "left");
            // The direction-neutral "start" and "end" are consulted only where "left" and "right"
            // give no number.
            p.left = left ? left : twips(c, "start");
            const auto right = twips(c, "right");
            p.right = right ? right : twips(c, "end");
            if (const auto first = twips(c, "firstLine")) p.first_line = first;
            else if (const auto hanging = twips(c, "hanging")) p.first_line = -*hanging;
        } else if (name == "tabs") {
            for (XmlNode t = c.first_child(); t; t = t.next_sibling())
                if (is_named(t, "tab"))
                    if (auto stop = parse_tab(t)) p.tabs.push_back(*stop);
        } else if (name == "numPr") {
            for (XmlNode k = c.first_child(); k; k = k.next_sibling()) {
                // The id stays text because Numbering::instances is keyed by the id as text; only
                // the level is turned into a number.
                if (is_named(k, "numId")) p.num_id = attr_string(k, "val");
                else if (is_named(k, "ilvl")) {
                    const auto v = attr(k, "val");
                    p.ilvl = v ? parse_u8(*v) : std::nullopt;
                }
            }
        } else if (name == "pStyle") {
            p.style = attr_string(c, "val");
        } else if (name == "framePr") {
            const auto cap = attr(c, "dropCap");
            // A frame without a drop cap leaves the field unset. One with a drop cap whose line
            // count is missing or unreadable gets three lines.
            if (cap && *cap != "none") {
                const auto lines = attr(c, "lines");
                const auto n = lines ? parse_u8(*lines) : std::nullopt;
                p.drop_lines = n.value_or(3);
            }
        } else if (name == "spacing") {
            p.space_before = twips(c, "before");
            p.space_after = twips(c, "after");
            const auto rule = attr(c, "lineRule");
            // Only under the "auto" rule, which is also the default, is "line" counted in 240ths
            // of a single line, so 360 gives 1.5. The other rules carry a length, which a multiple
            // cannot express, so the field stays unset for them.
            if (!rule || *rule == "auto") {
                const auto line = attr_decimal(c, "line");
                p.line = line ? std::optional<double>(*line / 240.0) : std::nullopt;
            }
        } else if (name == "pageBreakBefore") {
            p.page_break_before = toggle(c);
        }
    }
    return p;
}

// Works like parse_ppr, one pass over the direct children. The toggles store an explicit false
// rather than none, so that direct formatting can switch off what a style switched on.
RPr parse_rpr(XmlNode rpr) {
    RPr r;
    for (XmlNode c = rpr.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = local_name(c);
        if (name == "b") r.bold = toggle(c);
        else if (name == "i") r.italic = toggle(c);
        else if (name == "strike") r.strike = toggle(c);
        else if (name == "dstrike") r.dstrike = toggle(c);
        else if (name == "caps") r.caps = toggle(c);
        else if (name == "smallCaps") r.small_caps = toggle(c);
        else if (name == "vanish") r.vanish = toggle(c);
        else if (name == "u") {
            const auto v = attr(c, "val");
            // The flag and the style are set together, so "none" records an explicit false that
            // cancels an inherited underline.
            r.underline = !v || *v != "none";
            r.underline_style = v ? underline_style_of(*v) : 0;
            const auto col = attr(c, "color");
            r.underline_color = col ? parse_color(*col) : std::nullopt;
        } else if (name == "sz") {
            // Sizes are in half points: 24 gives 12 points. Zero and negative values are dropped,
            // so the inherited size stays, and the rest is held within 1 to 1600 points.
            const auto v = positive_val(c);
            r.size = v ? std::optional<double>(std::clamp(*v / 2.0, 1.0, 1600.0)) : std::nullopt;
        } else if (name == "w") {
            // A percentage: 150 gives 1.5, and 1000 is held at 6.
            const auto v = positive_val(c);
            r.scale = v ? std::optional<double>(std::clamp(*v / 100.0, 0.1, 6.0)) : std::nullopt;
        } else if (name == "spacing") {
            // Read without the positive test, since negative tracking is meaningful: -20 draws the
            // letters together by one point.
            const auto v = attr_decimal(c, "val");
            r.spacing = v ? std::optional<double>(*v / 20.0) : std::nullopt;
        } else if (name == "vertAlign") {
            const std::string_view v = attr(c, "val").value_or("");
            // Any other value, "baseline" included, is stored as 0 and not as none, so it cancels
            // raised or lowered text from a style.
            r.vert_align = v == "superscript" ? 1 : v == "subscript" ? -1 : 0;
        } else if (name == "color") {
            const auto v = attr(c, "val");
            // A readable hex value ends the element here. The theme attributes count only when
            // "val" is absent or is not six hex digits, as with "auto".
            if (const auto rgb = v ? parse_color(*v) : std::nullopt) {
                r.color = rgb;
                continue;
            }
            r.color.reset();
            r.theme_color = attr_string(c, "themeColor");
            const auto tint = attr(c, "themeTint");
            r.theme_tint = tint ? parse_hex_u8(*tint) : std::nullopt;
            const auto shade = attr(c, "themeShade");
            r.theme_shade = shade ? parse_hex_u8(*shade) : std::nullopt;
        } else if (name == "rFonts") {
            const auto ascii = attr_string(c, "ascii");
            r.font = ascii ? ascii : attr_string(c, "hAnsi");
            // Theme slots are looked up only when neither plain attribute is present, so one
            // element never sets both a named and a theme font.
            if (!attr(c, "ascii") && !attr(c, "hAnsi")) {
                const auto theme = attr_string(c, "asciiTheme");
                r.theme_font = theme ? theme : attr_string(c, "hAnsiTheme");
            }
            if (auto v = attr_string(c, "eastAsia")) r.east_asia_font = std::move(v);
            if (auto v = attr_string(c, "cs")) r.cs_font = std::move(v);
        } else if (name == "shadow" || name == "outline" || name == "emboss" || name == "imprint") {
            // The four effects share one field, so if several are on, the last element in document
            // order wins.
            if (toggle(c))
                r.effect = name == "shadow" ? 1 : name == "outline" ? 2 : name == "emboss" ? 3 : 4;
        }
    }
    return r;
}

// ---- Theme ----------------------------------------------------------------------------------

Theme read_theme(XmlNode doc) {
    Theme t;
    if (!doc) return t;
    if (const XmlNode fonts = find_first(doc, "fontScheme")) {
        const auto face = [&](std::string_view which) -> std::optional<std::string> {
            const auto v = attr(child(child(fonts, which), "latin"), "typeface");
            // An empty typeface counts as no font, which sends make_run to the library's default
            // face.
            if (!v || v->empty()) return std::nullopt;
            return std::string(*v);
        };
        t.major_font = face("majorFont");
        t.minor_font = face("minorFont");
    }
    if (const XmlNode scheme = find_first(doc, "clrScheme")) {
        for (XmlNode slot = scheme.first_child(); slot; slot = slot.next_sibling()) {
            if (slot.type() != pugi::node_element) continue;
            for (XmlNode c = slot.first_child(); c; c = c.next_sibling()) {
                std::optional<Rgb> rgb;
                // A system colour has no fixed value of its own, so the last computed one stored
                // beside it is used. The first readable child settles the slot; a slot without one
                // is left out of the map, and Theme::color then gives none for it.
                if (is_named(c, "sysClr")) rgb = parse_color(attr(c, "lastClr").value_or(""));
                else if (is_named(c, "srgbClr")) rgb = parse_color(attr(c, "val").value_or(""));
                if (rgb) {
                    t.colors.insert_or_assign(std::string(local_name(slot)), *rgb);
                    break;
                }
            }
        }
    }
    return t;
}

std::optional<Rgb> Theme::color(std::string_view name, std::optional<std::uint8_t> tint,
                                std::optional<std::uint8_t> shade) const {
    // Documents name theme colours differently from the scheme's own elements, so these names are
    // mapped to the slots first. Names such as "accent1" are the same in both and are looked up as
    // they are.
    if (name == "text1" || name == "dark1") name = "dk1";
    else if (name == "text2" || name == "dark2") name = "dk2";
    else if (name == "light1" || name == "background1") name = "lt1";
    else if (name == "light2" || name == "background2") name = "lt2";
    else if (name == "hyperlink") name = "hlink";
    else if (name == "followedHyperlink") name = "folHlink";
    const auto it = colors.find(name);
    if (it == colors.end()) return std::nullopt;
    Rgb c = it->second;
    // Rounded half away from zero; the helper saturates at 0 and 255.
    const auto channel = [](double v) { return numeric::saturating_round<std::uint8_t>(v); };
    // Shade scales each channel towards black: 200 with shade 128 is 200 * 128 / 255 = 100.4, so
    // 100. A shade of 255 changes nothing.
    if (shade)
        for (auto& ch : c) ch = channel(ch * (*shade / 255.0));
    if (tint) {
        // Tint mixes with white, and 255 again changes nothing. With tint 102, u is 0.4, so a
        // channel of 100 becomes 40 + 153 = 193 and black becomes 153.
        const double u = *tint / 255.0;
        for (auto& ch : c) ch = channel(ch * u + (1.0 - u) * 255.0);
    }
    return c;
}

// ---- Into the model -------------------------------------------------------------------------

richtext::ParagraphStyle para_style(const PPr& p) {
    richtext::ParagraphStyle s;
    s.align = p.align.value_or(richtext::Align::Left);
    // Multiples of 0.5 or less are taken as unusable and replaced by the default: a "line" of 100
    // is about 0.42 and gives 1.15.
    s.leading = p.line && *p.line > 0.5 ? *p.line : 1.15;
    // Negative spacing and side indents are cut to 0, but the first line's indent below keeps its
    // sign, because a negative one means hanging.
    s.space_before = std::max(p.space_before.value_or(0.0), 0.0);
    s.space_after = std::max(p.space_after.value_or(0.0), 0.0);
    s.left_indent = std::max(p.left.value_or(0.0), 0.0);
    s.right_indent = std::max(p.right.value_or(0.0), 0.0);
    s.first_indent = p.first_line.value_or(0.0);
    s.tab_stops = p.tabs;
    s.page_break_before = p.page_break_before.value_or(false);
    s.drop_lines = p.drop_lines.value_or(0);
    s.drop_chars = 1;
    return s;
}

std::uint64_t resolve_font(const text::FontLibrary& fonts, std::string_view name) {
    return fonts.resolve_logged(name, fonts.default_index());
}

// Only the beginning of the name matters, so "minorHAnsi" and "minorEastAsia" give the same face.
// The result refers into the theme, which must outlive it.
const std::optional<std::string>& theme_font_for(const Theme& theme, std::string_view slot) noexcept {
    return slot.starts_with("major") ? theme.major_font : theme.minor_font;
}

namespace {

// Latin also stands for all scripts not listed in script_slot, such as Greek and Cyrillic.
enum class ScriptSlot { Latin, EastAsia, Complex };

// Which of the run's fonts Word sets its text in: the slot of its first letter.
ScriptSlot script_slot(std::string_view text) {
    for (const char32_t c : utf8::chars(text)) {
        const auto u = static_cast<UChar32>(c);
        // Spaces and punctuation are skipped, so an opening quotation mark does not decide. Digits
        // do count: "2024" before a Han character gives Latin, because European digits belong to
        // no particular script. Text without letters or digits is Latin too.
        if (!u_isalpha(u) && !u_isdigit(u)) continue;
        UErrorCode err = U_ZERO_ERROR;
        switch (uscript_getScript(u, &err)) {
            case USCRIPT_HAN:
            case USCRIPT_HIRAGANA:
            case USCRIPT_KATAKANA:
            case USCRIPT_HANGUL:
            case USCRIPT_BOPOMOFO:
                return ScriptSlot::EastAsia;
            case USCRIPT_ARABIC:
            case USCRIPT_HEBREW:
            case USCRIPT_SYRIAC:
            case USCRIPT_THAANA:
            case USCRIPT_NKO:
            case USCRIPT_THAI:
            case USCRIPT_LAO:
            case USCRIPT_DEVANAGARI:
            case USCRIPT_BENGALI:
            case USCRIPT_TAMIL:
                return ScriptSlot::Complex;
            default:
                return ScriptSlot::Latin;
        }
    }
    return ScriptSlot::Latin;
}

}  // namespace

richtext::TextRun make_run(std::string text, const RPr& r, const Theme& theme, const text::FontLibrary& fonts) {
    richtext::TextRun run;
    run.text = std::move(text);
    // The text is scanned only if one of the special fonts could be used. It is read from the run,
    // since the parameter has already been moved from.
    const ScriptSlot slot = r.east_asia_font || r.cs_font ? script_slot(run.text) : ScriptSlot::Latin;
    // A script's font is used only when the run names one; otherwise the text falls through to the
    // ordinary font, then the theme font, then the library's default.
    if (slot == ScriptSlot::EastAsia && r.east_asia_font) {
        run.font = resolve_font(fonts, *r.east_asia_font);
    } else if (slot == ScriptSlot::Complex && r.cs_font) {
        run.font = resolve_font(fonts, *r.cs_font);
    } else if (r.font) {
        run.font = resolve_font(fonts, *r.font);
    } else if (r.theme_font) {
        const auto& face = theme_font_for(theme, *r.theme_font);
        run.font = face ? resolve_font(fonts, *face) : fonts.default_index();
    } else {
        run.font = fonts.default_index();
    }
    double size = r.size.value_or(11.0);
    const std::int8_t va = r.vert_align.value_or(0);
    // The shift is taken from the reduced size: 12 points raised gives 7.92 points, shifted by
    // 0.45 * 7.92 = 3.56, and lowered by 0.2 * 7.92 = 1.58.
    if (va == 1 || va == -1) size *= 0.66;
    run.size = size;
    run.baseline_shift = va == 1 ? 0.45 * size : va == -1 ? -0.2 * size : 0.0;
    std::optional<Rgb> rgb = r.color;
    // A theme colour whose slot the theme lacks leaves this unset, and the run becomes black.
    if (!rgb && r.theme_color) rgb = theme.color(*r.theme_color, r.theme_tint, r.theme_shade);
    run.color = rgb ? opaque(*rgb) : kBlack;
    run.tracking = r.spacing.value_or(0.0);
    run.scale_x = r.scale.value_or(1.0);
    run.underline_color = r.underline_color ? std::optional<color::Hsva>(opaque(*r.underline_color)) : std::nullopt;
    run.highlight.reset();
    // From here on an unset flag turns into off and can no longer be told from an explicit one, so
    // the properties must be fully merged before the call.
    run.bold = r.bold.value_or(false);
    run.italic = r.italic.value_or(false);
    run.underline = r.underline.value_or(false);
    run.strikethrough = r.strike.value_or(false);
    run.all_caps = r.caps.value_or(false);
    run.small_caps = r.small_caps.value_or(false);
    run.hidden = r.vanish.value_or(false);
    run.dstrike = r.dstrike.value_or(false);
    run.underline_style = r.underline_style.value_or(0);
    run.effect = r.effect.value_or(0);
    return run;
}

}  // namespace docx_import
