// Syntax the SVG reader shares: numbers, CSS colours, the <style> sheet and the file's own
// entities.
#include "file/svg_io_detail.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace svg_io::detail {

// Reads the small languages inside an SVG file and reports bad input through an empty result or by
// skipping it. The number and flag readers take a view by reference and move it past what they
// used, so callers can chain them along one string; colour parsing builds on them. A style sheet
// is filled by add(), which files each rule under a single lookup key, and matching() then gathers
// candidates by key, tests them in full and orders them for the cascade. Entity expansion stands
// apart: it works on the raw document bytes and shares no state with the rest.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Drops a namespace prefix, so "svg:rect" gives "rect". A name without a colon comes back whole.
// The result is a view into the argument.
std::string_view local_name(std::string_view n) {
    const std::size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

namespace {
void skip_seps(std::string_view& s) {
    while (!s.empty() && is_sep(s.front())) s.remove_prefix(1);
}
}  // namespace

// Reads one number from the front of s and moves s past it and the separators on both sides. On
// failure only the leading separators are gone, so the caller can still look at the text that did
// not parse.
std::optional<double> number(std::string_view& s) {
    skip_seps(s);
    if (s.empty()) return std::nullopt;
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars accepts a leading minus but no plus, so the plus has to be stepped over by hand.
    if (*b == '+') {
        ++b;
        // "+-1" and "++1" are no numbers.
        if (b == e || *b == '+' || *b == '-') return std::nullopt;
    }
    // from_chars reads "inf" and "nan"; neither is a coordinate.
    if (b != e && (std::isalpha(static_cast<unsigned char>(*b)) ||
                   (*b == '-' && b + 1 != e && std::isalpha(static_cast<unsigned char>(b[1])))))
        return std::nullopt;
    double v = 0;
    // Stops at the first character that cannot belong to the number and ignores the locale: "10px"
    // gives 10 and leaves "px" for the caller.
    const auto r = std::from_chars(b, e, v);
    // A value too large for a double, such as "1e999", comes back as an error code and is refused
    // here.
    if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    // The distance is measured from s.data(), not from b, so that a skipped plus sign is removed
    // as well.
    s.remove_prefix(std::size_t(r.ptr - s.data()));
    skip_seps(s);
    return v;
}

// Takes exactly one character, which lets flags be packed without separators: "01" gives false and
// leaves "1" for the next call. number() would read the same text as a single value.
std::optional<bool> flag(std::string_view& s) {
    skip_seps(s);
    if (s.empty() || (s.front() != '0' && s.front() != '1')) return std::nullopt;
    const bool v = s.front() == '1';
    s.remove_prefix(1);
    skip_seps(s);
    return v;
}

// ---- Colours ----------------------------------------------------------------------------------

namespace {

// A table entry for color(). The name must be in lower case, because the text it is compared with
// has been lowered first.
struct Named {
    std::string_view name;
    Rgb rgb;
};

// CSS's named colours, sorted for binary search.
constexpr Named kNamed[] = {
    {"aliceblue", {240, 248, 255}},
    {"antiquewhite", {250, 235, 215}},
    {"aqua", {0, 255, 255}},
    {"aquamarine", {127, 255, 212}},
    {"azure", {240, 255, 255}},
    {"beige", {245, 245, 220}},
    {"bisque", {255, 228, 196}},
    {"black", {0, 0, 0}},
    {"blanchedalmond", {255, 235, 205}},
    {"blue", {0, 0, 255}},
    {"blueviolet", {138, 43, 226}},
    {"brown", {165, 42, 42}},
    {"burlywood", {222, 184, 135}},
    {"cadetblue", {95, 158, 160}},
    {"chartreuse", {127, 255, 0}},
    {"chocolate", {210, 105, 30}},
    {"coral", {255, 127, 80}},
    {"cornflowerblue", {100, 149, 237}},
    {"cornsilk", {255, 248, 220}},
    {"crimson", {220, 20, 60}},
    {"cyan", {0, 255, 255}},
    {"darkblue", {0, 0, 139}},
    {"darkcyan", {0, 139, 139}},
    {"darkgoldenrod", {184, 134, 11}},
    {"darkgray", {169, 169, 169}},
    {"darkgreen", {0, 100, 0}},
    {"darkgrey", {169, 169, 169}},
    {"darkkhaki", {189, 183, 107}},
    {"darkmagenta", {139, 0, 139}},
    {"darkolivegreen", {85, 107, 47}},
    {"darkorange", {255, 140, 0}},
    {"darkorchid", {153, 50, 204}},
    {"darkred", {139, 0, 0}},
    {"darksalmon", {233, 150, 122}},
    {"darkseagreen", {143, 188, 143}},
    {"darkslateblue", {72, 61, 139}},
    {"darkslategray", {47, 79, 79}},
    {"darkslategrey", {47, 79, 79}},
    {"darkturquoise", {0, 206, 209}},
    {"darkviolet", {148, 0, 211}},
    {"deeppink", {255, 20, 147}},
    {"deepskyblue", {0, 191, 255}},
    {"dimgray", {105, 105, 105}},
    {"dimgrey", {105, 105, 105}},
    {"dodgerblue", {30, 144, 255}},
    {"firebrick", {178, 34, 34}},
    {"floralwhite", {255, 250, 240}},
    {"forestgreen", {34, 139, 34}},
    {"fuchsia", {255, 0, 255}},
    {"gainsboro", {220, 220, 220}},
    {"ghostwhite", {248, 248, 255}},
    {"gold", {255, 215, 0}},
    {"goldenrod", {218, 165, 32}},
    {"gray", {128, 128, 128}},
    {"green", {0, 128, 0}},
    {"greenyellow", {173, 255, 47}},
    {"grey", {128, 128, 128}},
    {"honeydew", {240, 255, 240}},
    {"hotpink", {255, 105, 180}},
    {"indianred", {205, 92, 92}},
    {"indigo", {75, 0, 130}},
    {"ivory", {255, 255, 240}},
    {"khaki", {240, 230, 140}},
    {"lavender", {230, 230, 250}},
    {"lavenderblush", {255, 240, 245}},
    {"lawngreen", {124, 252, 0}},
    {"lemonchiffon", {255, 250, 205}},
    {"lightblue", {173, 216, 230}},
    {"lightcoral", {240, 128, 128}},
    {"lightcyan", {224, 255, 255}},
    {"lightgoldenrodyellow", {250, 250, 210}},
    {"lightgray", {211, 211, 211}},
    {"lightgreen", {144, 238, 144}},
    {"lightgrey", {211, 211, 211}},
    {"lightpink", {255, 182, 193}},
    {"lightsalmon", {255, 160, 122}},
    {"lightseagreen", {32, 178, 170}},
    {"lightskyblue", {135, 206, 250}},
    {"lightslategray", {119, 136, 153}},
    {"lightslategrey", {119, 136, 153}},
    {"lightsteelblue", {176, 196, 222}},
    {"lightyellow", {255, 255, 224}},
    {"lime", {0, 255, 0}},
    {"limegreen", {50, 205, 50}},
    {"linen", {250, 240, 230}},
    {"magenta", {255, 0, 255}},
    {"maroon", {128, 0, 0}},
    {"mediumaquamarine", {102, 205, 170}},
    {"mediumblue", {0, 0, 205}},
    {"mediumorchid", {186, 85, 211}},
    {"mediumpurple", {147, 112, 219}},
    {"mediumseagreen", {60, 179, 113}},
    {"mediumslateblue", {123, 104, 238}},
    {"mediumspringgreen", {0, 250, 154}},
    {"mediumturquoise", {72, 209, 204}},
    {"mediumvioletred", {199, 21, 133}},
    {"midnightblue", {25, 25, 112}},
    {"mintcream", {245, 255, 250}},
    {"mistyrose", {255, 228, 225}},
    {"moccasin", {255, 228, 181}},
    {"navajowhite", {255, 222, 173}},
    {"navy", {0, 0, 128}},
    {"oldlace", {253, 245, 230}},
    {"olive", {128, 128, 0}},
    {"olivedrab", {107, 142, 35}},
    {"orange", {255, 165, 0}},
    {"orangered", {255, 69, 0}},
    {"orchid", {218, 112, 214}},
    {"palegoldenrod", {238, 232, 170}},
    {"palegreen", {152, 251, 152}},
    {"paleturquoise", {175, 238, 238}},
    {"palevioletred", {219, 112, 147}},
    {"papayawhip", {255, 239, 213}},
    {"peachpuff", {255, 218, 185}},
    {"peru", {205, 133, 63}},
    {"pink", {255, 192, 203}},
    {"plum", {221, 160, 221}},
    {"powderblue", {176, 224, 230}},
    {"purple", {128, 0, 128}},
    {"rebeccapurple", {102, 51, 153}},
    {"red", {255, 0, 0}},
    {"rosybrown", {188, 143, 143}},
    {"royalblue", {65, 105, 225}},
    {"saddlebrown", {139, 69, 19}},
    {"salmon", {250, 128, 114}},
    {"sandybrown", {244, 164, 96}},
    {"seagreen", {46, 139, 87}},
    {"seashell", {255, 245, 238}},
    {"sienna", {160, 82, 45}},
    {"silver", {192, 192, 192}},
    {"skyblue", {135, 206, 235}},
    {"slateblue", {106, 90, 205}},
    {"slategray", {112, 128, 144}},
    {"slategrey", {112, 128, 144}},
    {"snow", {255, 250, 250}},
    {"springgreen", {0, 255, 127}},
    {"steelblue", {70, 130, 180}},
    {"tan", {210, 180, 140}},
    {"teal", {0, 128, 128}},
    {"thistle", {216, 191, 216}},
    {"tomato", {255, 99, 71}},
    {"turquoise", {64, 224, 208}},
    {"violet", {238, 130, 238}},
    {"wheat", {245, 222, 179}},
    {"white", {255, 255, 255}},
    {"whitesmoke", {245, 245, 245}},
    {"yellow", {255, 255, 0}},
    {"yellowgreen", {154, 205, 50}},
};

// Gives the value of a hex digit, or -1 for any other character, so callers can test for a
// negative result.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Clamps before rounding, so out-of-range channels saturate instead of wrapping: 300 gives 255 and
// -5 gives 0. Halves round up, so 127.5 gives 128.
std::uint8_t byte(double x) { return std::uint8_t(std::lround(std::clamp(x, 0.0, 255.0))); }

// The arguments of rgb()/hsl(): three numbers, each maybe with "%" or an angle unit, separated by
// commas or spaces, then an optional alpha after "," or "/".
std::optional<std::array<std::pair<double, bool>, 3>> color_args(std::string_view a) {
    std::array<std::pair<double, bool>, 3> out{};
    for (auto& [v, percent] : out) {
        const auto n = number(a);
        if (!n) return std::nullopt;
        v = *n;
        percent = false;
        if (a.starts_with('%')) {
            percent = true;
            a.remove_prefix(1);
        } else if (a.starts_with("deg")) {
            a.remove_prefix(3);
        }
        // number() skipped the separators before the unit, but not those after it. For "50% / 0.5"
        // the blank has to go here, or the test for "/" below would miss the slash.
        skip_seps(a);
    }
    if (a.starts_with('/')) a.remove_prefix(1);
    // Three arguments alone are complete; only when something is left must it be a number with an
    // optional "%".
    if (!trim(a).empty()) {
        if (!number(a)) return std::nullopt;
        if (a.starts_with('%')) a.remove_prefix(1);
        if (!trim(a).empty()) return std::nullopt;
    }
    return out;
}

// Takes the hue in degrees, at any number of turns, and the other two as fractions. For 120, 1,
// 0.25: c is 0.5, hp is 2 and x is 0, so g takes c; m is 0, and the result is {0, 128, 0}.
Rgb hsl_to_rgb(double h, double s, double l) {
    h = std::fmod(h, 360.0);
    // fmod keeps the sign of its first argument, so -30 stays -30 and needs a full turn added to
    // become 330.
    if (h < 0) h += 360;
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    const double c = (1 - std::abs(2 * l - 1)) * s;
    const double hp = h / 60;
    const double x = c * (1 - std::abs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) r = c, g = x;
    else if (hp < 2) r = x, g = c;
    else if (hp < 3) g = c, b = x;
    else if (hp < 4) g = x, b = c;
    else if (hp < 5) r = x, b = c;
    else r = c, b = x;
    // The branches above set the channels relative to zero; adding m to all three shifts them to
    // the requested lightness without changing the hue.
    const double m = l - c / 2;
    return {byte((r + m) * 255), byte((g + m) * 255), byte((b + m) * 255)};
}

}  // namespace

// Accepts hex notation, rgb() and hsl() with their alpha forms, and named colours. Anything else
// gives nullopt, which callers must keep apart from black.
std::optional<Rgb> color(std::string_view s) {
    s = trim(s);
    if (s.starts_with('#')) {
        s.remove_prefix(1);
        // Only these lengths go on, which also keeps the digit loop within d[8]. With 4 or 8
        // digits the alpha digits must be valid hex but do not reach the result.
        if (s.size() != 3 && s.size() != 4 && s.size() != 6 && s.size() != 8) return std::nullopt;
        int d[8];
        for (std::size_t i = 0; i < s.size(); ++i)
            if ((d[i] = hex(s[i])) < 0) return std::nullopt;
        // Multiplying by 17 doubles a digit, as 17 is 16 + 1: in "#f80" the 8 becomes 136, which
        // is 0x88.
        if (s.size() <= 4) return Rgb{std::uint8_t(d[0] * 17), std::uint8_t(d[1] * 17), std::uint8_t(d[2] * 17)};
        return Rgb{std::uint8_t(d[0] * 16 + d[1]), std::uint8_t(d[2] * 16 + d[3]), std::uint8_t(d[4] * 16 + d[5])};
    }
    // Function names and colour names match in either case because all the text is lowered here.
    // The string l must stay in scope, since lv and the views cut from it point into it.
    const std::string l = lower(s);
    const std::string_view lv = l;
    if (const std::size_t open = lv.find('('); open != std::string_view::npos && lv.ends_with(')')) {
        const std::string_view fn = trim(lv.substr(0, open));
        const auto args = color_args(lv.substr(open + 1, lv.size() - open - 2));
        if (!args) return std::nullopt;
        if (fn == "rgb" || fn == "rgba") {
            Rgb c;
            std::uint8_t* out[3] = {&c.r, &c.g, &c.b};
            // A percentage is scaled so that 100% is 255: 50% gives 127.5, which byte() rounds to
            // 128. Plain numbers are taken as channel values.
            for (int i = 0; i < 3; ++i) *out[i] = byte((*args)[i].second ? (*args)[i].first * 255 / 100 : (*args)[i].first);
            return c;
        }
        if (fn == "hsl" || fn == "hsla") return hsl_to_rgb((*args)[0].first, (*args)[1].first / 100, (*args)[2].first / 100);
        return std::nullopt;
    }
    // The search relies on kNamed staying in byte order, so a new colour has to be inserted at its
    // sorted place or lookups can miss entries.
    const auto it = std::lower_bound(std::begin(kNamed), std::end(kNamed), lv,
                                     [](const Named& n, std::string_view k) { return n.name < k; });
    // lower_bound gives the first name not less than the key, which need not be equal, so an
    // unknown word still has to be ruled out.
    if (it != std::end(kNamed) && it->name == lv) return it->rgb;
    return std::nullopt;
}

// ---- Style sheet ------------------------------------------------------------------------------

namespace {

// Returns css itself when it holds no comment and otherwise a view of buf, so buf must outlive the
// result and stay unchanged while it is used. An unclosed comment drops the rest of the text.
std::string_view strip_comments(std::string_view css, std::string& buf) {
    if (css.find("/*") == std::string_view::npos) return css;
    buf.clear();
    while (!css.empty()) {
        const std::size_t open = css.find("/*");
        buf.append(css.substr(0, open));
        if (open == std::string_view::npos) break;
        const std::size_t close = css.find("*/", open + 2);
        if (close == std::string_view::npos) break;
        css.remove_prefix(close + 2);
    }
    return buf;
}

// Bytes from 0x80 up are accepted so that names in UTF-8 pass whole. The casts are needed because
// isalnum is undefined for negative char values.
bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

// Parses one compound selector: an optional type or "*", then any run of classes, ids and
// attribute tests. The weights 1, 100 and 10000 pack the three CSS levels into one number, so
// "rect.a#b" adds 1 + 100 + 10000 = 10101.
std::optional<StyleSheet::Selector> StyleSheet::parse_selector(std::string_view s) {
    s = trim(s);
    if (s.empty()) return std::nullopt;
    Selector sel;
    auto ident = [&] {
        std::size_t n = 0;
        while (n < s.size() && ident_char(s[n])) ++n;
        std::string out(s.substr(0, n));
        s.remove_prefix(n);
        return out;
    };
    // "*" leaves the type empty, which matches() takes as any element, and it adds no weight.
    if (s.front() == '*') {
        s.remove_prefix(1);
    } else if (ident_char(s.front())) {
        sel.type = ident();
        sel.specificity += 1;
    }
    // White space inside the selector is not skipped, so "g rect" reaches the last branch at the
    // blank and is refused rather than read as a single element test.
    while (!s.empty()) {
        const char c = s.front();
        s.remove_prefix(1);
        if (c == '.' || c == '#') {
            std::string name = ident();
            if (name.empty()) return std::nullopt;
            (c == '.' ? sel.classes : sel.ids).push_back(std::move(name));
            sel.specificity += c == '.' ? 100 : 10000;
        } else if (c == '[') {
            const std::size_t close = s.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            const std::string_view inner = trim(s.substr(0, close));
            s.remove_prefix(close + 1);
            Attr a;
            // The split is at the first "=". For "~=" the "~" therefore ends up in the name, where
            // the character check below refuses it.
            if (const std::size_t eq = inner.find('='); eq != std::string_view::npos) {
                a.name = std::string(trim(inner.substr(0, eq)));
                std::string_view v = trim(inner.substr(eq + 1));
                if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                    v = v.substr(1, v.size() - 2);
                a.value = std::string(v);
                // Keeps a test for an empty value apart from a test that the attribute is merely
                // present.
                a.has_value = true;
            } else {
                a.name = std::string(inner);
            }
            // Only exact matches; "~=", "|=" and the like are not simple enough.
            if (a.name.empty() || !std::all_of(a.name.begin(), a.name.end(), [](char ch) { return ident_char(ch) || ch == ':'; }))
                return std::nullopt;
            sel.attrs.push_back(std::move(a));
            sel.specificity += 100;
        } else {
            return std::nullopt;  // a combinator, a pseudo-class or something unknown
        }
    }
    return sel;
}

// Can be called several times; rules are appended, so later sheets count as later in source order.
// Each pass of the loop removes what it handled from the front, and a construct that is never
// closed ends the reading with the earlier rules kept.
void StyleSheet::add(std::string_view css_in) {
    std::string buf;
    std::string_view css = strip_comments(css_in, buf);
    while (true) {
        css = trim(css);
        if (css.empty()) return;
        if (css.front() == '@') {
            // At-rules: a statement up to ";" or a block, nested blocks included.
            const std::size_t semi = css.find(';'), open = css.find('{');
            // A ";" before any "{" marks a statement such as @import; otherwise the rule has a
            // block.
            if (open == std::string_view::npos || (semi != std::string_view::npos && semi < open)) {
                if (semi == std::string_view::npos) return;
                css.remove_prefix(semi + 1);
                continue;
            }
            // Counts braces to find the matching end. In "@media print { a { } }" the depth goes
            // 1, 2, 1, 0, and the whole block is dropped, including the rules inside it.
            std::size_t depth = 0, i = open;
            for (; i < css.size(); ++i) {
                if (css[i] == '{') ++depth;
                else if (css[i] == '}' && --depth == 0) break;
            }
            if (i >= css.size()) return;
            css.remove_prefix(i + 1);
            continue;
        }
        const std::size_t open = css.find('{');
        if (open == std::string_view::npos) return;
        const std::size_t close = css.find('}', open);
        if (close == std::string_view::npos) return;
        const std::string_view selectors = css.substr(0, open);
        const std::string_view body = css.substr(open + 1, close - open - 1);
        css.remove_prefix(close + 1);
        std::vector<Decl> decls;
        // Copies keys and values into strings, because the views may point into buf, which ends
        // with this call.
        each_decl(body, [&](std::string_view k, std::string_view v) { decls.push_back({std::string(k), std::string(v)}); });
        if (decls.empty()) continue;
        std::string_view list = selectors;
        while (!list.empty()) {
            // Without a further comma find gives npos, and min turns that into the end of the
            // list, so the last selector needs no special case.
            const std::size_t comma = std::min(list.find(','), list.size());
            const auto sel = parse_selector(list.substr(0, comma));
            list.remove_prefix(std::min(comma + 1, list.size()));
            // An unsupported selector is dropped alone; the others in the same list keep the
            // declarations.
            if (!sel) continue;
            // The index serves both as the reference held in the lookup tables and as the source
            // order that matching() sorts by, so rules must not be reordered or erased.
            const std::size_t idx = rules_.size();
            rules_.push_back({*sel, idx, decls});
            const Selector& s = rules_.back().sel;
            // Each rule goes into exactly one table, under its narrowest key. For "rect.a" that is
            // the class a; the type is checked later by matches(). Selectors with only attribute
            // tests land in universal_ and are tried for every element.
            if (!s.ids.empty()) by_id_[s.ids.front()].push_back(idx);
            else if (!s.classes.empty()) by_class_[s.classes.front()].push_back(idx);
            else if (!s.type.empty()) by_type_[s.type].push_back(idx);
            else universal_.push_back(idx);
        }
    }
}

// Tests every part of the selector, since being found under one key proves only that part. The
// name must already be free of its prefix, as matching() passes it.
bool StyleSheet::matches(const Selector& s, pugi::xml_node n, std::string_view name) {
    if (!s.type.empty() && s.type != name) return false;
    for (const std::string& id : s.ids)
        if (id != n.attribute("id").value()) return false;
    if (!s.classes.empty()) {
        const std::string_view cls = n.attribute("class").value();
        for (const std::string& want : s.classes) {
            bool found = false;
            std::string_view rest = cls;
            while (!rest.empty() && !found) {
                while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
                std::size_t e = 0;
                while (e < rest.size() && !is_space(rest[e])) ++e;
                // Compares whole words of the class list, so "a" does not match class="ab". A
                // trailing blank yields an empty word, which cannot equal a class name because the
                // parser refuses empty ones.
                found = rest.substr(0, e) == want;
                rest.remove_prefix(e);
            }
            if (!found) return false;
        }
    }
    for (const Attr& a : s.attrs) {
        // A missing attribute gives a null handle, which tests false, so [x=""] does not match an
        // element without x.
        const pugi::xml_attribute at = n.attribute(a.name.c_str());
        if (!at || (a.has_value && a.value != at.value())) return false;
    }
    return true;
}

// Fills out with the declarations that apply to n, weakest first, so a caller applying them in
// order lets the stronger ones win. The pointers refer to data held in rules_, so the sheet must
// outlive them.
void StyleSheet::matching(pugi::xml_node n, std::vector<const Decl*>& out) const {
    out.clear();
    if (rules_.empty()) return;
    const std::string_view name = local_name(n.name());
    // Starts from a copy of the rules that have no key; the lookups below add to it.
    std::vector<std::size_t> cand(universal_);
    auto take = [&](const auto& map, std::string_view key) {
        if (auto it = map.find(key); it != map.end()) cand.insert(cand.end(), it->second.begin(), it->second.end());
    };
    if (const char* id = n.attribute("id").value(); *id) take(by_id_, id);
    take(by_type_, name);
    std::string_view cls = n.attribute("class").value();
    while (!cls.empty()) {
        while (!cls.empty() && is_space(cls.front())) cls.remove_prefix(1);
        std::size_t e = 0;
        while (e < cls.size() && !is_space(cls[e])) ++e;
        if (e) take(by_class_, cls.substr(0, e));
        cls.remove_prefix(e);
    }
    // class="a a" collects the same rules twice, and unique removes only neighbours, so sorting
    // has to come first. It also restores source order, on which the stable sort below depends.
    std::sort(cand.begin(), cand.end());
    cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
    std::erase_if(cand, [&](std::size_t i) { return !matches(rules_[i].sel, n, name); });
    // Stability keeps source order among equal weights. With rules 0 ".a", 1 "rect" and 2 ".b", an
    // element <rect class="a b"> gets the order 1, 0, 2.
    std::stable_sort(cand.begin(), cand.end(), [&](std::size_t a, std::size_t b) {
        return rules_[a].sel.specificity < rules_[b].sel.specificity;
    });
    for (std::size_t i : cand)
        for (const Decl& d : rules_[i].decls) out.push_back(&d);
}

// ---- Entities ---------------------------------------------------------------------------------

namespace {

// Skips a quoted string or up to the end of a markup declaration.
std::size_t skip_decl(std::string_view s, std::size_t i) {
    while (i < s.size() && s[i] != '>') {
        if (s[i] == '"' || s[i] == '\'') {
            const std::size_t q = s.find(s[i], i + 1);
            if (q == std::string_view::npos) return std::string_view::npos;
            i = q;
        }
        ++i;
    }
    return i < s.size() ? i + 1 : std::string_view::npos;
}

bool name_char(char c) { return ident_char(c) || c == '.' || c == ':'; }

}  // namespace

// Returns false only when the expanded text grows past the limit, and out then holds a partial
// result. When there are no usable entities or the prolog is cut short, it returns true with out
// empty.
bool expand_entities(std::span<const std::uint8_t> bytes, std::string& out) {
    out.clear();
    const std::string_view doc(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Only the prolog may hold the declaration: after the XML declaration, comments and white space.
    std::size_t i = doc.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (true) {
        while (i < doc.size() && is_space(doc[i])) ++i;
        if (doc.compare(i, 5, "<?xml") == 0 || doc.compare(i, 2, "<?") == 0) {
            const std::size_t e = doc.find("?>", i);
            if (e == std::string_view::npos) return true;
            i = e + 2;
        } else if (doc.compare(i, 4, "<!--") == 0) {
            const std::size_t e = doc.find("-->", i);
            if (e == std::string_view::npos) return true;
            i = e + 3;
        } else {
            break;
        }
    }
    // An index equal to the size is still valid for compare and simply fails to match, so a
    // document that ends after its prolog is handled here too.
    if (doc.compare(i, 9, "<!DOCTYPE") != 0) return true;
    // The internal subset, if any, between '[' and ']' before the declaration's '>'.
    std::size_t j = i + 9;
    // Quoted identifiers are stepped over whole, as a "[" or ">" inside them does not belong to
    // the declaration.
    while (j < doc.size() && doc[j] != '[' && doc[j] != '>') {
        if (doc[j] == '"' || doc[j] == '\'') {
            const std::size_t q = doc.find(doc[j], j + 1);
            if (q == std::string_view::npos) return true;
            j = q;
        }
        ++j;
    }
    if (j >= doc.size() || doc[j] != '[') return true;
    ++j;
    // The transparent comparator allows lookups by string_view without building a string. The map
    // is complete before expansion starts, so views into its values stay valid throughout.
    std::map<std::string, std::string, std::less<>> entities;
    while (j < doc.size() && doc[j] != ']') {
        if (is_space(doc[j])) {
            ++j;
        } else if (doc.compare(j, 4, "<!--") == 0) {
            const std::size_t e = doc.find("-->", j);
            if (e == std::string_view::npos) return true;
            j = e + 3;
        } else if (doc.compare(j, 8, "<!ENTITY") == 0) {
            std::size_t k = j + 8;
            const std::size_t end = skip_decl(doc, j + 2);
            if (end == std::string_view::npos) return true;
            while (k < end && is_space(doc[k])) ++k;
            const bool parameter = k < end && doc[k] == '%';
            std::size_t n = k;
            while (n < end && name_char(doc[n])) ++n;
            const std::string_view name = doc.substr(k, n - k);
            while (n < end && is_space(doc[n])) ++n;
            // Only internal general entities: a quoted value. SYSTEM and PUBLIC ones are never read.
            if (!parameter && !name.empty() && n < end && (doc[n] == '"' || doc[n] == '\'')) {
                const std::size_t q = doc.find(doc[n], n + 1);
                // The first declaration of a name is binding in XML, so later ones are ignored.
                if (q != std::string_view::npos && q < end && !entities.contains(name))
                    entities.emplace(std::string(name), std::string(doc.substr(n + 1, q - n - 1)));
            }
            j = end;
        } else if (doc[j] == '<') {
            const std::size_t end = skip_decl(doc, j + 1);
            if (end == std::string_view::npos) return true;
            j = end;
        } else {
            ++j;  // parameter entity references and stray text
        }
    }
    if (entities.empty()) return true;
    const std::size_t body = doc.find('>', j);
    if (body == std::string_view::npos) return true;

    out.reserve(doc.size());
    // Everything up to the end of the DOCTYPE is copied unchanged; only the text after it is
    // expanded.
    out.append(doc.substr(0, body + 1));
    // Bounds the whole output, not each entity, because nested references can multiply a short
    // text many times over.
    const std::size_t limit = doc.size() + kMaxEntityBytes;
    // Replacement text may itself name entities; an entity inside its own expansion stays as
    // written, which also ends any cycle.
    std::vector<std::string_view> active;
    bool ok = true;
    // The lambda receives itself as an argument because it cannot name itself within its own
    // initialiser.
    auto expand = [&](auto& self, std::string_view text) -> void {
        std::size_t p = 0;
        while (ok && p < text.size()) {
            const std::size_t amp = text.find('&', p);
            out.append(text.substr(p, amp == std::string_view::npos ? std::string_view::npos : amp - p));
            if (amp == std::string_view::npos) break;
            std::size_t e = amp + 1;
            while (e < text.size() && name_char(text[e])) ++e;
            const std::string_view name = text.substr(amp + 1, e - amp - 1);
            // A reference needs its closing ";" and a declared name. Others, such as "&#65;" or an
            // undeclared "&amp;", keep their spelling for the XML parser to resolve.
            const auto it = e < text.size() && text[e] == ';' ? entities.find(name) : entities.end();
            if (it == entities.end() || std::find(active.begin(), active.end(), name) != active.end() ||
                active.size() >= 16) {
                // Emits only the ampersand; the next pass copies the name as ordinary text. With a
                // = "x&b;" and b = "y&a;", the reference "&a;" becomes "xy&a;". The depth of 16
                // also bounds the recursion.
                out.push_back('&');
                p = amp + 1;
            } else {
                active.push_back(name);
                self(self, it->second);
                active.pop_back();
                p = e + 1;
            }
            if (out.size() > limit) ok = false;
        }
        // The break after the last piece of text bypasses the check inside the loop, so the size
        // is tested once more here.
        if (out.size() > limit) ok = false;
    };
    expand(expand, doc.substr(body + 1));
    return ok;
}

}  // namespace svg_io::detail
