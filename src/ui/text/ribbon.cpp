/*
 * Draws the text ribbon for the paragraph being edited and passes its changes to the document.
 * Each pass takes snapshots of the caret's run and paragraph style, shows one group of controls
 * chosen by a row of buttons, and then draws the tab stops, font and paragraph windows. A control
 * that changes sends its edit through para_edit at once, so the next pass reads the new state back
 * from the document. The character snapshot is handed on by reference, and some controls update it
 * so that later ones in the same pass see the new value. The chosen group is kept in memory
 * between passes.
 */
#include "ui/text/ribbon.h"

#include <imgui.h>

#include <cmath>

#include "editing/para_edit.h"
#include "model/document.h"
#include "text/text.h"
#include "ui/shell/color_button.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"
#include "ui/styles/font_picker.h"
#include "ui/text/font_dialog.h"
#include "ui/text/para_dialog.h"
#include "ui/text/paragraph_group.h"
#include "ui/text/ribbon_parts.h"

namespace ui {

// ---- What the ribbon shows ----------------------------------------------------------------------

CharSnapshot char_snapshot(const richtext::TextRun* run) {
    CharSnapshot s;
    // Without a run at the caret the controls show the snapshot's defaults.
    if (!run) return s;
    s.font = run->font;
    s.size = run->size;
    s.color = run->color;
    s.highlight = run->highlight;
    s.bold = run->bold;
    s.italic = run->italic;
    s.underline = run->underline;
    s.top_align = run->top_align;
    s.tracking = run->tracking;
    s.baseline_shift = run->baseline_shift;
    // The run stores a factor while the Scale field shows a percentage, so 1.5 appears as 150.
    s.scale = run->scale_x * 100;
    s.strikethrough = run->strikethrough;
    s.dstrike = run->dstrike;
    s.all_caps = run->all_caps;
    s.small_caps = run->small_caps;
    s.hidden = run->hidden;
    s.underline_style = run->underline_style;
    s.underline_color = run->underline_color;
    s.effect = run->effect;
    return s;
}

// Widow control, the keep flags, hyphenation and the page break are not copied; paragraph_group
// reads those from the document itself.
ParaSnapshot para_snapshot(const richtext::ParagraphStyle* style) {
    ParaSnapshot p;
    if (!style) return p;
    p.align = style->align;
    p.leading = style->leading;
    p.list = style->list;
    p.space_before = style->space_before;
    p.space_after = style->space_after;
    p.left_indent = style->left_indent;
    p.right_indent = style->right_indent;
    p.first_indent = style->first_indent;
    p.line_exact = style->line_exact;
    return p;
}

color::Hsva default_highlight() { return document::paint_srgb(255, 245, 120); }

// The tolerance lets a size with a small rounding error still mark its preset: 12.004 matches 12,
// while 12.5 does not.
bool preset_selected(double size, double preset) noexcept { return std::abs(size - preset) < 0.01; }

// A code past the end shows the last label instead of reading outside the array: with five labels,
// 9 gives the one at index 4.
const char* choice_label(const std::array<const char*, 5>& labels, std::uint8_t code) noexcept {
    return labels[std::min<std::size_t>(code, labels.size() - 1)];
}

// Gives the index of the edited frame only when the frame sits directly in doc.objects and is not
// a body frame; the Border group shows a notice in the other cases.
std::optional<std::size_t> border_frame(const document::Document& doc) {
    const document::Object* frame = para_edit::editing_paragraph(doc);
    // The order matters: edit_para is known to hold a value before it is dereferenced, and to be
    // in range before it is used as an index below.
    if (!frame || !doc.edit_para || *doc.edit_para >= doc.objects.size()) return std::nullopt;
    // Compares addresses, so an edited frame that is not the very object at that index is turned
    // down.
    if (frame != &doc.objects[*doc.edit_para] || document::is_body_frame(*frame)) return std::nullopt;
    return *doc.edit_para;
}

// ---- Drawing ------------------------------------------------------------------------------------

namespace ribbon {

void label(const char* text, const char* hover) {
    ImGui::TextUnformatted(text);
    hover_text(hover);
}

void separator(WrapRow& row) {
    row.item(kSeparatorWidth);
    vertical_separator();
}

// Adds label, gap and control, because the row needs the full width before either part is drawn.
float pair_width(const char* text, float control) { return text_width(text) + spacing() + control; }

}  // namespace ribbon

namespace {

using ribbon::label;
using ribbon::pair_width;
using ribbon::separator;

using para_edit::set_run_attr;
using richtext::TextRun;
namespace change = para_edit::change;

constexpr float kFontComboWidth = 150;
constexpr float kFontListHeight = 360;
constexpr float kChoiceWidth = 80;
constexpr float kHighlightIconWidth = 14;

// Ranges, speeds and suffixes of the number fields.
constexpr DragLimits kSize{.min = 1, .max = 1638, .speed = 0.5f, .format = "%.1f pt", .width = 64};
constexpr DragLimits kTracking{.min = -20, .max = 100, .speed = 0.1f, .format = "%.1f pt", .width = 60};
constexpr DragLimits kBaseline{.min = -200, .max = 200, .speed = 0.1f, .format = "%.1f pt", .width = 60};
constexpr DragLimits kScale{.min = 25, .max = 600, .speed = 1, .format = "%.0f %%", .width = 56};

// The highlight's label: a marker drawn over a stroke of highlight colour (the marker character
// lies beyond what the interface font can hold).
void highlight_icon(const char* hover) {
    const float h = frame_height();
    // Reserves the icon's place in the layout, so the hover text and the rectangle read below
    // belong to this item.
    ImGui::Dummy({kHighlightIconWidth, h});
    hover_text(hover);
    const ImVec2 a = ImGui::GetItemRectMin();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    // Maps fractions of the icon's box to screen positions, so the shape follows the frame height:
    // (0, 0) is the top left corner and (1, 1) the bottom right.
    const auto at = [&](float x, float y) { return ImVec2(a.x + x * kHighlightIconWidth, a.y + y * h); };
    dl->AddQuadFilled(at(0.55f, 0.15f), at(0.85f, 0.30f), at(0.55f, 0.72f), at(0.25f, 0.57f), ink);
    dl->AddTriangleFilled(at(0.25f, 0.57f), at(0.55f, 0.72f), at(0.30f, 0.80f), ink);
    // The stroke shows the default highlight, not the current one, and is painted opaque whatever
    // alpha that colour has.
    const auto y = default_highlight().to_srgba_unmultiplied();
    dl->AddRectFilled(at(0.05f, 0.82f), at(0.95f, 0.94f), IM_COL32(y[0], y[1], y[2], 255));
}

// Returns true only when an entry was clicked, and chosen is written only then. N is deduced, but
// the labels also go to choice_label, so only arrays of five compile. A code beyond the list shows
// the last label with no entry marked.
template <std::size_t N>
bool choice_combo(const char* id, const std::array<const char*, N>& labels, std::uint8_t code, std::uint8_t& chosen) {
    ImGui::SetNextItemWidth(kChoiceWidth);
    if (!ImGui::BeginCombo(id, choice_label(labels, code))) return false;
    bool picked = false;
    for (std::size_t i = 0; i < N; ++i)
        if (ImGui::Selectable(labels[i], code == i)) {
            chosen = std::uint8_t(i);
            picked = true;
        }
    ImGui::EndCombo();
    return picked;
}

void font_and_size(Memory& memory, const text::FontLibrary& fonts, document::Document& doc, CharSnapshot& s,
                   WrapRow& row) {
    row.item(kFontComboWidth);
    // The picker works on a plain index; the snapshot and the document get it only when a face was
    // picked.
    std::size_t face = std::size_t(s.font);
    if (font_combo(memory, "##pt_font", fonts, face, kFontComboWidth, kFontListHeight)) {
        s.font = face;
        set_run_attr(doc, change::Font{face});
    }
    // The number field and the preset arrow count as one item. The combo has no preview box, which
    // leaves a square arrow one frame high, and the zero spacing below joins it to the field.
    row.item(kSize.width + frame_height());
    if (drag_value("##pt_size", s.size, kSize)) set_run_attr(doc, change::Set{&TextRun::size, s.size});
    hover_text("Font size — type a value, or pick a preset from the ▾");
    ImGui::SameLine(0, 0);
    if (ImGui::BeginCombo("##pt_size_presets", "", ImGuiComboFlags_NoPreview)) {
        for (std::size_t i = 0; i < kSizePresets.size(); ++i)
            if (ImGui::Selectable(kSizePresetLabels[i], preset_selected(s.size, kSizePresets[i]))) {
                // Updating the snapshot as well keeps the rest of this pass in line with what was
                // just written.
                s.size = kSizePresets[i];
                set_run_attr(doc, change::Set{&TextRun::size, s.size});
            }
        ImGui::EndCombo();
    }
}

void colours(document::Document& doc, CharSnapshot& s, WrapRow& row) {
    row.item(pair_width("A", frame_height()));
    label("A", "Text colour");
    ImGui::SameLine();
    if (color_button("pt_color", s.color)) set_run_attr(doc, change::Set{&TextRun::color, s.color});

    // The clear button adds its width only while a highlight is set.
    const float clear = s.highlight ? spacing() + button_width("✖") : 0;
    row.item(kHighlightIconWidth + spacing() + frame_height() + clear);
    highlight_icon("Text highlight");
    ImGui::SameLine();
    // The picker needs a concrete colour, so without a highlight it starts from the default.
    // Nothing is written until the picker reports a change, so showing it does not highlight the
    // text.
    color::Hsva highlight = s.highlight.value_or(default_highlight());
    if (color_button("pt_highlight", highlight)) {
        s.highlight = highlight;
        set_run_attr(doc, change::Set{&TextRun::highlight, s.highlight});
    }
    if (s.highlight) {
        ImGui::SameLine();
        if (ImGui::SmallButton("✖")) {
            // Writes the emptied optional, which stores no highlight at all rather than a
            // transparent colour.
            s.highlight.reset();
            set_run_attr(doc, change::Set{&TextRun::highlight, s.highlight});
        }
        hover_text("No highlight");
    }
}

// A toggle of the character row: shows the snapshot's value, and a click writes its negation to
// everything the change reaches, so a mixed selection ends uniform.
void emphasis(document::Document& doc, WrapRow& row, const char* text, LabelLook look, const char* hover,
              bool& value, bool TextRun::*field) {
    row.item(toggle_width(text, look));
    if (toggle_button(text, value, look, hover)) {
        // Flipped before the write, so the snapshot and the document receive the same new value.
        value = !value;
        set_run_attr(doc, change::Set{field, value});
    }
}

void spacing_and_scale(document::Document& doc, CharSnapshot& s, WrapRow& row) {
    row.item(pair_width("Track", kTracking.width));
    label("Track", "Character spacing (letter tracking, points)");
    ImGui::SameLine();
    if (drag_value("##pt_track", s.tracking, kTracking)) set_run_attr(doc, change::Set{&TextRun::tracking, s.tracking});
    row.item(pair_width("Base", kBaseline.width));
    label("Base", "Baseline shift (+ raises, − lowers; points)");
    ImGui::SameLine();
    if (drag_value("##pt_base", s.baseline_shift, kBaseline))
        set_run_attr(doc, change::Set{&TextRun::baseline_shift, s.baseline_shift});
    separator(row);
    row.item(pair_width("Scale", kScale.width));
    label("Scale", "Horizontal character scale (Word: Advanced ▸ Scale)");
    ImGui::SameLine();
    // Sent as its own change rather than through the member, because the snapshot holds a
    // percentage and scale_x a factor.
    if (drag_value("##pt_scale", s.scale, kScale)) set_run_attr(doc, change::Scale{s.scale});
}

}  // namespace

void character_group(Memory& memory, const text::FontLibrary& fonts, document::Document& doc, CharSnapshot& s) {
    WrapRow row;
    font_and_size(memory, fonts, doc, s, row);
    colours(doc, s, row);
    separator(row);
    emphasis(doc, row, "B", LabelLook::Strong, "Bold", s.bold, &TextRun::bold);
    emphasis(doc, row, "I", LabelLook::Italic, "Italic", s.italic, &TextRun::italic);
    emphasis(doc, row, "U", LabelLook::Underlined, "Underline", s.underline, &TextRun::underline);
    emphasis(doc, row, "Z", LabelLook::Plain, "Top-align (hang from the upper line)", s.top_align,
             &TextRun::top_align);
    separator(row);
    spacing_and_scale(doc, s, row);
    row.item(button_width("Font\u2026"));
    if (ImGui::Button("Font\u2026")) open_font_dialog(memory, doc);
    hover_text("Font dialog (all character formatting, applied on OK)");
}

void character_effects_row(document::Document& doc, CharSnapshot& s) {
    WrapRow row;
    // The snapshot keeps its values here: the next pass shows what the click changed.
    const auto toggle = [&](const char* text, LabelLook look, const char* hover, bool on) {
        row.item(toggle_width(text, look));
        return toggle_button(text, on, look, hover);
    };
    // Both strike buttons show just "S"; the part after "##" is not displayed and keeps their ids
    // apart.
    if (toggle("S##strike", LabelLook::Struck, "Strikethrough", s.strikethrough))
        set_run_attr(doc, change::Strike{!s.strikethrough});
    if (toggle("S##dstrike", LabelLook::StrongStruck, "Double strikethrough", s.dstrike))
        set_run_attr(doc, change::DoubleStrike{!s.dstrike});
    if (toggle("AB", LabelLook::Plain, "All caps (display only — the text keeps its case)", s.all_caps))
        set_run_attr(doc, change::AllCaps{!s.all_caps});
    if (toggle("SC", LabelLook::Plain, "Small caps", s.small_caps)) set_run_attr(doc, change::SmallCaps{!s.small_caps});
    if (toggle("H", LabelLook::Plain, "Hidden text — keeps its place but neither shows nor prints", s.hidden))
        set_run_attr(doc, change::Set{&TextRun::hidden, !s.hidden});
    separator(row);

    row.item(pair_width("U style", kChoiceWidth));
    ImGui::TextUnformatted("U style");
    ImGui::SameLine();
    // The variable exists only to receive a pick; its starting 0 is never written unless the user
    // chose that entry.
    if (std::uint8_t code = 0; choice_combo("##pt_ustyle", kUnderlineStyles, s.underline_style, code))
        set_run_attr(doc, change::Set{&TextRun::underline_style, code});

    const float swatch = s.underline_color ? spacing() + frame_height() : 0;
    // Adds up what ImGui lays out for a checkbox, a square box, the inner spacing and the label,
    // plus the colour swatch when one follows.
    row.item(frame_height() + ImGui::GetStyle().ItemInnerSpacing.x + text_width("U colour") + swatch);
    if (bool ticked = s.underline_color.has_value(); ImGui::Checkbox("U colour", &ticked)) {
        // Ticking starts from the text colour in the snapshot, including one picked earlier in
        // this pass, so the underline keeps matching the text until its swatch is changed.
        if (ticked) s.underline_color = s.color;
        else s.underline_color.reset();
        set_run_attr(doc, change::Set{&TextRun::underline_color, s.underline_color});
    }
    hover_text("Underline in its own colour (off = the text colour)");
    if (s.underline_color) {
        ImGui::SameLine();
        // The swatch edits the colour inside the optional in place, and the whole optional is then
        // written. The test above guarantees that it holds a value.
        if (color_button("pt_ucolor", *s.underline_color))
            set_run_attr(doc, change::Set{&TextRun::underline_color, s.underline_color});
    }
    separator(row);

    row.item(pair_width("Effect", kChoiceWidth));
    ImGui::TextUnformatted("Effect");
    ImGui::SameLine();
    if (std::uint8_t code = 0; choice_combo("##pt_effect", kEffects, s.effect, code))
        set_run_attr(doc, change::Set{&TextRun::effect, code});
}

// The button index is the stored group number, so the order of kRibbonGroups must match
// RibbonGroup. Changing group through the reference lets the caller draw the new group in the same
// pass.
void ribbon_group_buttons(Memory& memory, std::uint8_t& group) {
    for (std::size_t i = 0; i < kRibbonGroups.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        if (toggle_button(kRibbonGroups[i], group == i)) {
            group = std::uint8_t(i);
            memory.set(mem::kRibbonGroup, group);
        }
    }
}

void ribbon_groups(Memory& memory, CharSnapshot& chars, const ParaSnapshot& para, document::Document& doc,
                   const text::FontLibrary& fonts) {
    std::uint8_t group = 0;
    // The first pass finds nothing in memory and stores group 0; later passes take up the last
    // choice.
    if (const std::uint8_t* kept = memory.find(mem::kRibbonGroup)) group = *kept;
    else memory.set(mem::kRibbonGroup, group);
    ribbon_group_buttons(memory, group);
    ImGui::Separator();
    // There is no default case, so a stored number that matches no group leaves only the row of
    // buttons.
    switch (RibbonGroup(group)) {
        case RibbonGroup::Font:
            // Both rows work on the same snapshot, so a text colour picked in the first is already
            // the one the underline checkbox starts from in the second.
            character_group(memory, fonts, doc, chars);
            character_effects_row(doc, chars);
            break;
        case RibbonGroup::Paragraph: paragraph_group(memory, doc, para); break;
        case RibbonGroup::Border:
            if (const std::optional<std::size_t> frame = border_frame(doc)) {
                // The border controls take a path of indices; one element is enough because
                // border_frame returns only positions directly in doc.objects.
                const std::size_t path[] = {*frame};
                text_block_border_ui(doc, path);
            } else {
                ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
                ImGui::TextUnformatted(kNoBlockBorder);
                ImGui::PopStyleColor();
            }
            break;
        case RibbonGroup::Styles: styles_group(memory, doc); break;
    }
}

void text_ribbon(Memory& memory, document::Document& doc, const text::FontLibrary& fonts) {
    // Leaves before the windows too, so none of the three is drawn from here unless a paragraph is
    // being edited.
    if (!doc.edit_para || !para_edit::editing_paragraph(doc)) return;
    // Taken before the groups are drawn, since their controls may edit the document. The paragraph
    // snapshot is const, and paragraph_group makes its own copy to edit.
    const ParaSnapshot para = para_snapshot(para_edit::caret_style(doc));
    CharSnapshot chars = char_snapshot(para_edit::caret_run(doc));
    ribbon_groups(memory, chars, para, doc, fonts);
    // The windows follow the groups, so the tab stops flag or the dialog copy set by a ribbon
    // button is seen in the same pass.
    tab_stops_window(memory, doc);
    font_dialog(memory, doc, fonts);
    paragraph_dialog(memory, doc);
}

void paragraph_toolbar(Pass& pass) { text_ribbon(pass.memory, pass.page(), pass.fonts); }

}  // namespace ui
