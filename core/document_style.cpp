/*
 * Copies a path's look into a named style and back, makes names unique, and builds a starting set
 * of text styles. from_path and apply_to carry the same properties, so one added to either must be
 * added to both. Both drop gradient placement, so a path given a gradient style ends up with no
 * geometry from its old fill or from the style.
 */
#include "document_style.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <variant>

#include "document_path.h"
#include "richtext.h"
#include "utf8.h"

namespace document {

namespace {

// A style carries a gradient's colours and stops but never its placement.
std::optional<FillStyle> without_geometry(std::optional<FillStyle> fill) {
    if (!fill) return fill;
    if (auto* l = std::get_if<FillStyle::Linear>(&fill->kind)) l->geom.reset();
    if (auto* r = std::get_if<FillStyle::Radial>(&fill->kind)) r->geom.reset();
    return fill;
}

// Unicode White_Space at both ends, as the names typed into dialogs may carry any of them.
std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const utf8::Decoded d = utf8::decode(s, begin);
        if (!u_isUWhiteSpace(static_cast<UChar32>(d.cp))) break;
        begin += d.len;
    }
    // Scanning forward keeps decoding on character boundaries. The end moves only past non-space
    // characters, so inner spaces stay, trailing ones drop, and all-space input gives an empty
    // view.
    std::size_t end = begin;
    for (std::size_t i = begin; i < s.size();) {
        const utf8::Decoded d = utf8::decode(s, i);
        i += d.len;
        if (!u_isUWhiteSpace(static_cast<UChar32>(d.cp))) end = i;
    }
    return s.substr(begin, end - begin);
}

bool is_taken(std::string_view name, std::span<const std::string> taken) {
    return std::find(taken.begin(), taken.end(), name) != taken.end();
}

}  // namespace

GraphicStyle GraphicStyle::from_path(std::string name, const VectorPath& path) {
    GraphicStyle s;
    s.name = std::move(name);
    s.fill = without_geometry(path.fill);
    // An unset stroke records that stroking was off; width, cap, join and dash are copied either
    // way.
    if (path.stroke_on) s.stroke = path.stroke;
    s.stroke_width = path.stroke_width;
    s.cap = path.cap;
    s.join = path.join;
    s.dash = path.dash;
    s.opacity = path.opacity;
    s.blend = path.blend;
    s.shadow = path.shadow;
    return s;
}

void GraphicStyle::apply_to(VectorPath& path) const {
    path.fill = without_geometry(fill);
    if (stroke) {
        path.stroke = *stroke;
        path.stroke_on = true;
    } else {
        // The path's old stroke value stays in place, merely switched off.
        path.stroke_on = false;
    }
    path.stroke_width = stroke_width;
    path.cap = cap;
    path.join = join;
    path.opacity = opacity;
    path.blend = blend;
    path.shadow = shadow;
    path.dash = dash;
    path.gstyle = name;
}

std::string uniquify_name(std::string_view proposed, std::span<const std::string> taken) {
    std::string base(trim(proposed));
    // The fallback name goes through the same check, so a second blank name becomes "Untitled 2".
    if (base.empty()) base = "Untitled";
    if (!is_taken(base, taken)) return base;
    // At most taken.size() candidates can be taken, so this ends.
    for (std::size_t n = 2;; ++n) {
        std::string candidate = base + " " + std::to_string(n);
        if (!is_taken(candidate, taken)) return candidate;
    }
}

std::vector<richtext::NamedStyle> default_named_styles(std::uint64_t font) {
    struct Row {
        const char* name;
        double size;
        bool bold;
        double space_before;
        double space_after;
    };
    static constexpr Row rows[] = {
        {"Normal", 16, false, 0, 0},       {"Title", 32, true, 0, 10},
        {"Heading 1", 24, true, 12, 6},    {"Heading 2", 20, true, 10, 4},
        {"Heading 3", 17, true, 8, 3},
    };
    std::vector<richtext::NamedStyle> out;
    out.reserve(std::size(rows));
    for (const Row& r : rows) {
        richtext::NamedStyle s;
        s.name = r.name;
        s.paragraph.leading = 1.2;
        s.paragraph.space_before = r.space_before;
        s.paragraph.space_after = r.space_after;
        s.paragraph.drop_lines = 0;
        s.paragraph.drop_chars = 1;
        // The styles share the caller's font and differ only in name, size, weight and paragraph
        // spacing.
        s.run.font = font;
        s.run.size = r.size;
        s.run.bold = r.bold;
        s.run.color = richtext::default_text_color();
        s.run.scale_x = 1.0;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace document
