// The text ribbon: the formatting strip across the top of the window while the user edits text
// in a paragraph frame, with the groups Font, Paragraph, Border and Styles chosen by a row of
// buttons. The Font group's controls act at once, through `para_edit::set_run_attr`: on the
// selected runs, or with an empty selection on the page's pending typing style. What the
// controls show is copied from the caret afresh in every pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/color.h"
#include "text/richtext.h"
#include "ui/shell/memory.h"

namespace document {
struct Document;
}
namespace text {
class FontLibrary;
}

namespace ui {

// ---- What the ribbon shows ----------------------------------------------------------------------

// The caret run's attributes that the Font group shows and edits; never its text.
struct CharSnapshot {
    std::uint64_t font = 0;
    double size = 16;
    color::Hsva color = richtext::default_text_color();
    std::optional<color::Hsva> highlight;
    bool bold = false, italic = false, underline = false, top_align = false;
    double tracking = 0;
    double baseline_shift = 0;
    double scale = 100;  // per cent: the run's `scale_x` × 100
    bool strikethrough = false, dstrike = false, all_caps = false, small_caps = false, hidden = false;
    std::uint8_t underline_style = 0;
    std::optional<color::Hsva> underline_color;
    std::uint8_t effect = 0;
    friend bool operator==(const CharSnapshot&, const CharSnapshot&) = default;
};
// Of the run `para_edit::caret_run` gives; the defaults without one.
CharSnapshot char_snapshot(const richtext::TextRun* run);

// The caret paragraph's settings that the Paragraph group shows.
struct ParaSnapshot {
    richtext::Align align = richtext::Align::Left;
    double leading = 1.2;
    richtext::ListKind list = richtext::ListKind::None;
    double space_before = 0, space_after = 0;
    double left_indent = 0, right_indent = 0, first_indent = 0;
    std::optional<double> line_exact;
    friend bool operator==(const ParaSnapshot&, const ParaSnapshot&) = default;
};
ParaSnapshot para_snapshot(const richtext::ParagraphStyle* style);

// The highlight colour shown while the caret run has none: sRGB(255, 245, 120).
color::Hsva default_highlight();

// ---- Groups -------------------------------------------------------------------------------------

enum class RibbonGroup : std::uint8_t { Font = 0, Paragraph = 1, Border = 2, Styles = 3 };
inline constexpr std::array<const char*, 4> kRibbonGroups = {"Font", "Paragraph", "Border", "Styles"};

inline constexpr std::array<double, 18> kSizePresets = {6,  7,  8,  9,  10, 11, 12, 14, 16,
                                                        18, 20, 24, 28, 36, 48, 60, 72, 96};
inline constexpr std::array<const char*, 18> kSizePresetLabels = {
    "6 pt",  "7 pt",  "8 pt",  "9 pt",  "10 pt", "11 pt", "12 pt", "14 pt", "16 pt",
    "18 pt", "20 pt", "24 pt", "28 pt", "36 pt", "48 pt", "60 pt", "72 pt", "96 pt"};
// A preset shows as the current size when the two differ by less than 0.01.
bool preset_selected(double size, double preset) noexcept;

inline constexpr std::array<const char*, 5> kUnderlineStyles = {"Single", "Double", "Dotted", "Dashed", "Wavy"};
inline constexpr std::array<const char*, 5> kEffects = {"None", "Shadow", "Outline", "Emboss", "Engrave"};
// The label of a stored code; a code above 4 shows the last label.
const char* choice_label(const std::array<const char*, 5>& labels, std::uint8_t code) noexcept;

inline constexpr const char* kNoBlockBorder = "The page body takes no block border — borders apply to text boxes.";
// The frame whose border the Border group edits: the edited frame when it is one of the page's
// own objects (not inside a group) and not a page-body frame.
std::optional<std::size_t> border_frame(const document::Document& doc);

// ---- Drawing ------------------------------------------------------------------------------------

// The ribbon for a page: nothing at all, and nothing stored, unless the page edits a paragraph
// frame. `ui::paragraph_toolbar` draws it into the pass's ribbon panel.
void text_ribbon(Memory& memory, document::Document& doc, const text::FontLibrary& fonts);

// The panel's body: the group buttons, a separator and the chosen group.
void ribbon_groups(Memory& memory, CharSnapshot& chars, const ParaSnapshot& para, document::Document& doc,
                   const text::FontLibrary& fonts);
// "Font", "Paragraph", "Border", "Styles": a click chooses the group at once and keeps it.
void ribbon_group_buttons(Memory& memory, std::uint8_t& group);
// The Font group's first row: face, size, colours, emphasis, spacing and scale.
void character_group(Memory& memory, const text::FontLibrary& fonts, document::Document& doc, CharSnapshot& s);
// The Font group's second row: strikes, capitals, hidden text, underline style and colour, effect.
void character_effects_row(document::Document& doc, CharSnapshot& s);

// ---- Groups of other panels ---------------------------------------------------------------------

// The Paragraph and Styles groups, and the border settings of a text frame from the object
// panels (given the path to the frame); they show nothing until built.
void paragraph_group(Memory& memory, document::Document& doc, const ParaSnapshot& para);
void styles_group(Memory& memory, document::Document& doc);
void text_block_border_ui(document::Document& doc, std::span<const std::size_t> path);

}  // namespace ui
