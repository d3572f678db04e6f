/*
 * Reads the styles part into a table by id, resolves each style's inheritance, and converts
 * paragraph and character styles into the model's form. read_styles fills the defaults and the raw
 * styles first and only then calls keep_folds, which stores each chain both alone and laid over
 * the defaults. The folding and paragraph lookups answer from that store, so it has to be rebuilt
 * after a change to the table. Paragraph styles are converted on top of the defaults, character
 * styles without them.
 */
#include "docx/docx_styles.h"

#include <algorithm>

#include "docx/docx_package.h"
#include "text/text.h"

namespace docx_import {

namespace {

std::optional<std::string> child_val(XmlNode style, std::string_view name) {
    const auto v = attr(child(style, name), "val");
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

void read_defaults(XmlNode defaults, Styles& out) {
    const XmlNode rpr_default = find_first(defaults, "rPrDefault");
    const XmlNode rpr = child(rpr_default, "rPr");
    if (rpr) out.rpr_default = parse_rpr(rpr);
    const auto kern = attr(child(rpr, "kern"), "val");
    const auto kern_val = kern ? parse_u32(*kern) : std::nullopt;
    // Only whether the kerning threshold is positive is kept, not its size. A missing or
    // unreadable one means off.
    out.kerning = kern_val && *kern_val > 0;
    const XmlNode ppr = child(find_first(defaults, "pPrDefault"), "pPr");
    if (ppr) out.ppr_default = parse_ppr(ppr);
}

void read_style(XmlNode el, Styles& out) {
    const auto id = attr(el, "styleId");
    // Without an id no paragraph, run or other style could refer to it.
    if (!id) return;
    RawStyle s;
    const auto type = attr(el, "type");
    // A missing type counts as paragraph. Other types, such as "table", set neither flag: they
    // stay in the table so that chains can pass through them, but neither conversion lists them.
    s.is_paragraph = !type || *type == "paragraph";
    s.is_character = type && *type == "character";
    if (s.is_paragraph && attr(el, "default") == std::optional<std::string_view>("1"))
        out.default_paragraph_style = std::string(*id);
    s.based_on = child_val(el, "basedOn");
    s.next = child_val(el, "next");
    s.name = child_val(el, "name");
    if (const XmlNode ppr = child(el, "pPr")) s.ppr = parse_ppr(ppr);
    if (const XmlNode rpr = child(el, "rPr")) s.rpr = parse_rpr(rpr);
    // A repeated id replaces the earlier style as a whole.
    out.styles.insert_or_assign(std::string(*id), std::move(s));
}

// Own selects the paragraph or run half of a style, so both share one walk. The parent is folded
// before the style's own record is merged, so the nearest style wins: C based on B based on A
// merges A, B, C.
template <class R, R RawStyle::*Own>
void fold_direct(const Styles& s, std::string_view id, R& target, int depth) {
    // The depth limit also ends a chain that loops back on itself. When it cuts a long chain, the
    // furthest ancestors are the ones lost.
    if (depth >= kMaxStyleChain || s.styles.empty()) return;
    const auto it = s.styles.find(id);
    if (it == s.styles.end()) return;
    if (it->second.based_on) fold_direct<R, Own>(s, *it->second.based_on, target, depth + 1);
    target.merge(it->second.*Own);
}

}  // namespace

Styles read_styles(XmlNode doc) {
    Styles out;
    walk_elements(doc, [&](XmlNode n) {
        const std::string_view name = local_name(n);
        if (name == "docDefaults") read_defaults(n, out);
        else if (name == "style") read_style(n, out);
        return true;
    });
    // Has to wait for the end of the walk, because a style may be based on one that comes later in
    // the part.
    out.keep_folds();
    return out;
}

void Styles::fold_ppr_direct(std::string_view id, PPr& target, int depth) const {
    fold_direct<PPr, &RawStyle::ppr>(*this, id, target, depth);
}

void Styles::fold_rpr_direct(std::string_view id, RPr& target, int depth) const {
    fold_direct<RPr, &RawStyle::rpr>(*this, id, target, depth);
}

const Styles::Folded* Styles::kept(std::string_view id) const {
    const auto it = folded_.find(id);
    return it == folded_.end() ? nullptr : &it->second;
}

// A kept fold holds a chain counted from depth 0. At a greater depth part of the limit is already
// used, so the chain is walked directly to respect it.
void Styles::fold_ppr(std::string_view id, PPr& target, int depth) const {
    if (const Folded* f = depth == 0 ? kept(id) : nullptr) target.merge(f->chain_ppr);
    else fold_ppr_direct(id, target, depth);
}

void Styles::fold_rpr(std::string_view id, RPr& target, int depth) const {
    if (const Folded* f = depth == 0 ? kept(id) : nullptr) target.merge(f->chain_rpr);
    else fold_rpr_direct(id, target, depth);
}

void Styles::keep_folds() {
    // Drops folds of ids no longer in the table when called again.
    folded_.clear();
    folded_.reserve(styles.size());
    for (const auto& [id, style] : styles) {
        Folded f;
        fold_ppr_direct(id, f.chain_ppr, 0);
        fold_rpr_direct(id, f.chain_rpr, 0);
        // Merging starts from a copy of the defaults, so the chain's set fields win over them.
        f.para_ppr = ppr_default;
        f.para_ppr.merge(f.chain_ppr);
        f.para_rpr = rpr_default;
        f.para_rpr.merge(f.chain_rpr);
        folded_.emplace(id, std::move(f));
    }
}

// The reference points into the kept folds or at the defaults, so it must not be held across
// another keep_folds.
const PPr& Styles::paragraph_ppr(std::string_view id) const {
    const Folded* f = kept(id);
    return f ? f->para_ppr : ppr_default;
}

const RPr& Styles::paragraph_rpr(std::string_view id) const {
    const Folded* f = kept(id);
    return f ? f->para_rpr : rpr_default;
}

std::string Styles::display_name(std::string_view id) const {
    const auto it = styles.find(id);
    if (it != styles.end() && it->second.name) return *it->second.name;
    return std::string(id);
}

std::vector<richtext::NamedStyle> named_styles(const Styles& styles, const Theme& theme, const text::FontLibrary& fonts) {
    std::vector<richtext::NamedStyle> out;
    for (const auto& [id, style] : styles.styles) {
        if (!style.is_paragraph) continue;
        richtext::NamedStyle ns;
        ns.name = styles.display_name(id);
        PPr ppr = styles.ppr_default;
        styles.fold_ppr(id, ppr, 0);
        ns.paragraph = para_style(ppr);
        RPr rpr = styles.rpr_default;
        styles.fold_rpr(id, rpr, 0);
        // The empty text counts as Latin, so the style shows its ordinary font even where it also
        // names an East Asian one.
        ns.run = make_run({}, rpr, theme, fonts);
        // Links are turned from ids into display names, matching the name given above; an id
        // without a style stays as it is.
        if (style.based_on) ns.based_on = styles.display_name(*style.based_on);
        if (style.next) {
            std::string next = styles.display_name(*style.next);
            // A style followed by itself gets no next style.
            if (next != ns.name) ns.next_style = std::move(next);
        }
        out.push_back(std::move(ns));
    }
    // Names compare by bytes. Styles sharing a name keep the table's order, which is by id.
    std::stable_sort(out.begin(), out.end(), [](const richtext::NamedStyle& a, const richtext::NamedStyle& b) {
        const bool an = a.name == "Normal", bn = b.name == "Normal";
        if (an != bn) return an;
        return a.name < b.name;
    });
    return out;
}

std::vector<richtext::CharStyle> char_styles(const Styles& styles, const Theme& theme, const text::FontLibrary& fonts) {
    std::vector<richtext::CharStyle> out;
    for (const auto& [id, style] : styles.styles) {
        if (!style.is_character) continue;
        // Starts empty and not from the document defaults, so the result holds only what the chain
        // itself sets and the rest stays unset.
        RPr r;
        styles.fold_rpr(id, r, 0);
        richtext::CharStyle cs;
        cs.name = styles.display_name(id);
        if (r.font) {
            cs.font = resolve_font(fonts, *r.font);
        } else if (r.theme_font) {
            // Unlike make_run, a theme font without a face leaves the font unset instead of
            // choosing the default, and an unresolved colour below likewise does not become black.
            if (const auto& face = theme_font_for(theme, *r.theme_font)) cs.font = resolve_font(fonts, *face);
        }
        std::optional<Rgb> rgb = r.color;
        if (!rgb && r.theme_color) rgb = theme.color(*r.theme_color, r.theme_tint, r.theme_shade);
        if (rgb) cs.color = color::Hsva::from_srgb(*rgb);
        cs.size = r.size;
        cs.tracking = r.spacing;
        cs.scale_x = r.scale;
        cs.bold = r.bold;
        cs.italic = r.italic;
        cs.underline = r.underline;
        cs.underline_style = r.underline_style;
        cs.strikethrough = r.strike;
        cs.dstrike = r.dstrike;
        cs.all_caps = r.caps;
        cs.small_caps = r.small_caps;
        cs.effect = r.effect;
        out.push_back(std::move(cs));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const richtext::CharStyle& a, const richtext::CharStyle& b) { return a.name < b.name; });
    return out;
}

}  // namespace docx_import
