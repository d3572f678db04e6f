// Pieces of the SVG reader shared by its files: number and colour syntax, the style sheet and
// the expansion of the file's own entities.
#pragma once

#include "file/svg_io.h"

#include <pugixml.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svg_io::detail {

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
constexpr bool is_sep(char c) { return is_space(c) || c == ','; }

std::string_view trim(std::string_view s);  // white space only
std::string_view local_name(std::string_view n);

// A number at the front of s (after separators), which it leaves after the number and the
// separators after it. A leading "+" is read; infinities, NaN and overflow count as no number.
std::optional<double> number(std::string_view& s);
// An arc flag: one '0' or '1', which need not be followed by a separator ("a5 5 0 0110 0").
std::optional<bool> flag(std::string_view& s);

// A CSS colour: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba(), hsl(), hsla() and the named
// colours, without regard to case; alpha is read and dropped. "currentColor", "none" and
// "transparent" are the callers' to handle.
std::optional<Rgb> color(std::string_view s);

// Calls f(name, value) for every "name: value" of an inline declaration block, in order, with
// "!important" dropped.
template <class F>
void each_decl(std::string_view css, F&& f) {
    while (!css.empty()) {
        const std::size_t semi = std::min(css.find(';'), css.size());
        const std::string_view decl = css.substr(0, semi);
        if (const std::size_t colon = decl.find(':'); colon != std::string_view::npos) {
            std::string_view value = trim(decl.substr(colon + 1));
            if (const std::size_t bang = value.find('!'); bang != std::string_view::npos &&
                                                          trim(value.substr(bang + 1)) == "important")
                value = trim(value.substr(0, bang));
            f(trim(decl.substr(0, colon)), value);
        }
        css.remove_prefix(std::min(semi + 1, css.size()));
    }
}

struct Decl {
    std::string name, value;
};

// The rules of the drawing's <style> elements with simple selectors: a type or "*", then any
// ".class", "#id", "[attr]" and "[attr=value]". Rules with combinators or pseudo-classes, and
// at-rules, are skipped.
class StyleSheet {
public:
    void add(std::string_view css);
    bool empty() const { return rules_.empty(); }
    // The declarations of the rules matching the element, lowest priority first (specificity,
    // then order in the sheet).
    void matching(pugi::xml_node n, std::vector<const Decl*>& out) const;

private:
    struct Attr {
        std::string name, value;
        bool has_value = false;
    };
    struct Selector {
        std::string type;  // empty: any
        std::vector<std::string> ids, classes;
        std::vector<Attr> attrs;
        int specificity = 0;
    };
    struct Rule {
        Selector sel;
        std::size_t order = 0;
        std::vector<Decl> decls;
    };
    static std::optional<Selector> parse_selector(std::string_view s);
    static bool matches(const Selector& s, pugi::xml_node n, std::string_view name);

    std::vector<Rule> rules_;
    // Rules by what a match needs first, so each element looks at its own candidates only.
    std::map<std::string, std::vector<std::size_t>, std::less<>> by_id_, by_class_, by_type_;
    std::vector<std::size_t> universal_;
};

// The bytes with references to the entities declared in the document's internal subset replaced
// by their text. Nothing to replace gives the bytes unchanged in `out` left empty and true;
// more than kMaxEntityBytes of added text gives false. External entities are never read: a
// reference to one stays as it is.
bool expand_entities(std::span<const std::uint8_t> bytes, std::string& out);

}  // namespace svg_io::detail
