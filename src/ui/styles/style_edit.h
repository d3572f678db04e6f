// The style editor's working copy of a named paragraph style, and the plain decisions of the
// Styles window around it: seeding, the name proposed for a new style, the duplicate test, the
// finished style, and the style's description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "text/richtext.h"

namespace document {
struct Document;
}
namespace text {
class FontLibrary;
}

namespace ui {

struct Page;
struct Shell;

struct StyleEdit {
    std::string name;        // as typed; trimmed wherever it is used
    std::string based_on;    // empty: none
    std::string next_style;  // empty: the same style
    std::optional<std::string> old_name;  // absent for a new style
    std::size_t font = 0;
    double size = 12.0;
    color::Hsva color;
    double leading = 1.2;
    double space_before = 0;
    double space_after = 0;
    double left_indent = 0;
    std::optional<color::Hsva> highlight;
    std::optional<color::Hsva> shading;
    // The user set or removed the shading in this editor: only then does the style's background
    // give way to it, so a gradient background survives an edit that never touched shading.
    bool shading_touched = false;
    bool bold = false, italic = false, underline = false;
    bool keep_with_next = false, keep_lines = false;
    std::uint8_t align = 0;  // Left, Center, Right, Justify

    // A new style from the caret of the page: the first free "StyleN" of the registry, based on
    // the caret paragraph's style, with the caret run's and paragraph's formatting.
    static StyleEdit seed_new(const document::Document& doc, std::span<const richtext::NamedStyle> registry);
    // An existing style, to be modified.
    static StyleEdit seed_from(const richtext::NamedStyle& style);

    // The trimmed name.
    std::string trimmed_name() const;
    // Brings the values the editor's drag fields hold into their ranges, as shown and stored.
    void hold_to_controls();
    // The finished style over the existing one (whose other attributes it keeps), or over
    // defaults for a new one.
    richtext::NamedStyle to_style(const std::optional<richtext::NamedStyle>& existing) const;

    friend bool operator==(const StyleEdit&, const StyleEdit&) = default;
};

// "Style1", "Style2", …: the first not in the registry.
std::string new_style_name(std::span<const richtext::NamedStyle> registry);

// The trimmed name differs from the name the style had and is held by the registry copy or by
// any page's registry (the page set aside included).
bool style_name_clash(const StyleEdit& e, std::span<const richtext::NamedStyle> registry,
                      const std::vector<Page>& pages, const Shell& shell);

// The editor's OK: renames first when the name changed, then defines the finished style over
// the current page's entry of that name everywhere. Returns the style's name.
std::string commit_style_edit(const StyleEdit& e, std::vector<Page>& pages, std::size_t current, Shell& shell);

// "Font: DejaVu Sans, 12 pt, Bold, Left, …", then "Based on" and "Following style" lines.
std::string style_description(const richtext::NamedStyle& style, const text::FontLibrary& fonts);
// A value as the description shows it: nearest whole number, halves away from zero; too large
// gives the largest, not a number gives 0.
std::int64_t shown_whole(double v);

// The list's label size (11 … 18) and the preview's (8 … 24) of a style run's size.
float style_list_size(double size);
float style_preview_size(double size);

}  // namespace ui
