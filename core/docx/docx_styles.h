// The styles part of a DOCX package: document defaults, paragraph and character styles with
// their inheritance chains, and their conversion into the project's named paragraph styles and
// character styles.
//
// Every paragraph asks for its style's chain, so chains are folded once per style id when the
// table is read and kept; the merges are associative, so the kept result laid over a target is
// what folding the chain into it again would give.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "docx/docx_props.h"
#include "docx/docx_xml.h"
#include "text/richtext.h"

namespace text {
class FontLibrary;
}

namespace docx_import {

// One "style" element.
struct RawStyle {
    PPr ppr;
    RPr rpr;
    std::optional<std::string> based_on;
    std::optional<std::string> next;
    std::optional<std::string> name;
    bool is_paragraph = false;
    bool is_character = false;

    friend bool operator==(const RawStyle&, const RawStyle&) = default;
};

struct Styles {
    RPr rpr_default;
    PPr ppr_default;
    std::optional<std::string> default_paragraph_style;
    std::map<std::string, RawStyle, std::less<>> styles;
    bool kerning = false;

    // Lays the style's whole chain, root first, over the target; a missing id adds nothing, and
    // a chain is followed through at most kMaxStyleChain styles. Callers pass depth 0, which
    // takes the kept fold when there is one.
    void fold_ppr(std::string_view id, PPr& target, int depth) const;
    void fold_rpr(std::string_view id, RPr& target, int depth) const;
    // The same without the kept folds.
    void fold_ppr_direct(std::string_view id, PPr& target, int depth) const;
    void fold_rpr_direct(std::string_view id, RPr& target, int depth) const;

    // The style's name, else the id itself.
    std::string display_name(std::string_view id) const;

    // The paragraph properties of a paragraph of this style before its own: the defaults with
    // the chain over them. An id without a style gives the defaults.
    const PPr& paragraph_ppr(std::string_view id) const;
    // The run properties the style gives its paragraphs' runs: the defaults with the chain.
    const RPr& paragraph_rpr(std::string_view id) const;

    // Folds every style's chain once and keeps it; reading the part calls it. Changing the
    // table afterwards needs another call.
    void keep_folds();

private:
    struct Folded {
        PPr chain_ppr, para_ppr;
        RPr chain_rpr, para_rpr;
    };
    // Looked up by the paragraph's id without building a string each time.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    const Folded* kept(std::string_view id) const;
    std::unordered_map<std::string, Folded, IdHash, std::equal_to<>> folded_;
};

// The table of a parsed styles part; an empty node gives the empty table.
Styles read_styles(XmlNode doc);

// The document's paragraph styles as the project's named styles ("Normal" first, the others by
// name) and its character styles (by name).
std::vector<richtext::NamedStyle> named_styles(const Styles& styles, const Theme& theme, const text::FontLibrary& fonts);
std::vector<richtext::CharStyle> char_styles(const Styles& styles, const Theme& theme, const text::FontLibrary& fonts);

}  // namespace docx_import
