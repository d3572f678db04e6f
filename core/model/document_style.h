// Live styles: paragraphs, runs and paths carry the name of the style last given to them (a
// tag), and follow when the style is redefined, renamed or deleted. Also the graphic-style
// record, the named paragraph styles every new page starts with, and unique naming.
//
// A tag matches a name when it is present and equal byte for byte; an absent tag matches
// nothing, not even the empty name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/document_fill.h"
#include "base/document_look.h"
#include "base/saved.h"

namespace richtext {
struct Paragraph;
struct NamedStyle;
struct CharStyle;
}  // namespace richtext

namespace document {

struct VectorPath;
struct Object;

struct GraphicStyle {
    std::string name;
    std::optional<FillStyle> fill;      // none: no fill
    std::optional<color::Hsva> stroke;  // none: no stroke
    double stroke_width = 0.0;
    std::uint8_t cap = 0;
    std::uint8_t join = 0;
    std::optional<std::vector<double>> dash;  // none: solid
    float opacity = 1.0f;
    std::uint8_t blend = 0;
    std::optional<Shadow> shadow;

    // A gradient is captured without its placement, so that it takes the default placement on
    // whatever path it is later applied to.
    static GraphicStyle from_path(std::string name, const VectorPath& path);
    // Sets the path's look and tags it; anchors, arrowheads, brush, live shape, scaling flags
    // and name stay. Without a stroke the path's stroke is turned off but its colour kept.
    void apply_to(VectorPath& path) const;

    friend bool operator==(const GraphicStyle&, const GraphicStyle&) = default;
};

// The proposed name trimmed (nothing left gives "Untitled"); when taken, the first of
// "{name} 2", "{name} 3", … that is not. Exact, case-sensitive comparison.
std::string uniquify_name(std::string_view proposed, std::span<const std::string> taken);

// Normal, Title, Heading 1, Heading 2, Heading 3, all in the given library font.
std::vector<richtext::NamedStyle> default_named_styles(std::uint64_t font);

// ---- Walkers over a page's objects -------------------------------------------------------------

// Hands the paragraphs of every point text, paragraph frame and table cell (covered cells
// included, row by row) to `action`, descending into groups depth first; paths, images and
// clipping paths are skipped. Every visited text drops its cached layout afterwards, changed or
// not.
void walk_richtext(std::vector<Object>& objects,
                   const std::function<void(std::vector<richtext::Paragraph>&)>& action);
// Every path object, groups walked depth first; clipping paths and frame shapes are not paths
// of the page. Nothing is dropped.
void walk_paths_mut(std::vector<Object>& objects, const std::function<void(VectorPath&)>& action);

void retag_style(std::vector<Object>& objects, std::string_view old_name,
                 std::string_view new_name);
void untag_style(std::vector<Object>& objects, std::string_view name);
// Gives every tagged paragraph the style's paragraph formatting and ten run attributes; true when
// some paragraph carried the tag.
bool reapply_style(std::vector<Object>& objects, const richtext::NamedStyle& style);
std::size_t count_style_tags(const std::vector<Object>& objects, std::string_view name);

void retag_char_style(std::vector<Object>& objects, std::string_view old_name,
                      std::string_view new_name);
void untag_char_style(std::vector<Object>& objects, std::string_view name);
bool reapply_char_style(std::vector<Object>& objects, const richtext::CharStyle& style);

void retag_gstyle(std::vector<Object>& objects, std::string_view old_name,
                  std::string_view new_name);
void untag_gstyle(std::vector<Object>& objects, std::string_view name);
bool reapply_gstyle(std::vector<Object>& objects, const GraphicStyle& style);

}  // namespace document

template <>
struct saved::Fields<document::GraphicStyle> {
    using G = document::GraphicStyle;
    static constexpr std::tuple list{
        key<&G::name>("name", kRequired),
        key<&G::fill>("fill"),
        key<&G::stroke>("stroke"),
        key<&G::stroke_width>("stroke_width", kRequired, 1.0),
        key<&G::cap>("cap", kRequired),
        key<&G::join>("join", kRequired),
        key<&G::dash>("dash"),
        key<&G::opacity>("opacity", 0, 1.0),
        key<&G::blend>("blend"),
        key<&G::shadow>("shadow"),
    };
};

