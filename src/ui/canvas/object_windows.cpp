// The object ribbon (the gradient tool's guide, Align and Distribute), the Wrap window (how body
// text flows around the selection and a text-wrap group's settings) and the Borders window (table
// lines, text-block borders and padding, image borders); the text ribbon's "Border" group uses the
// text-block part.
#include "ui/canvas/object_edits.h"
#include "ui/canvas/object_panels.h"

#include "tools/align.h"
#include "ui/shell/color_button.h"
#include "ui/shell/memory.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"
#include "ui/text/ribbon.h"

#include <imgui.h>

#include <array>
#include <cmath>

namespace ui {

namespace {

// Passing the text through "%s" keeps a percent sign in it from being read as a format.
void weak_text(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

bool number(const char* id, double& value, double min, double max, float speed, const char* format,
            float width = 70) {
    double v = value;
    // The control edits a copy, so the caller's value changes only when this returns true; an edit
    // that ends in infinity or NaN is dropped.
    if (!drag_value(id, v, {min, max, speed, format, width}) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// The order is the index order of the clearance arrays and of the side passed to set_wrap_margin,
// so the labels cannot be rearranged on their own.
constexpr std::array<const char*, 4> kSides{"Left", "Top", "Right", "Bottom"};

// Four labelled clearance fields; true when one changed.
template <class T>
bool clearance_rows(std::array<T, 4>& values, double max) {
    bool changed = false;
    ImGui::TextUnformatted("Margins");
    for (std::size_t i = 0; i < 4; ++i) {
        // All four fields share the label "##clearance"; the pushed index is what gives each its
        // own ImGui identity.
        ImGui::PushID(int(i));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(kSides[i]);
        ImGui::SameLine(60);
        // Edited as double for both uses: the body wrap clearances are floats and the group
        // margins doubles. Only a changed side is converted back.
        double v = values[i];
        if (number("##clearance", v, 0, max, 0.5, "%.1f pt")) {
            values[i] = T(v);
            changed = true;
        }
        ImGui::PopID();
    }
    return changed;
}

}  // namespace

// ---- Object ribbon ------------------------------------------------------------------------------

void object_ribbon(Pass& pass) {
    document::Document& page = pass.page();
    const ObjectRibbonParts parts = object_ribbon_parts(pass.tool == tools::Tool::Gradient, page.selection.size());
    if (parts.gradient_guide) {
        bold_text("Gradient");
        weak_text("Click an object to select it, then drag its on-canvas handles to set the direction. Fill, "
                  "stroke and colours are in the top bar.");
        ImGui::Dummy({0, 12});
    }
    // Fewer than two selected objects leave nothing to align, so the section is not drawn at all.
    if (!parts.align) return;
    bold_text("Align");
    ImGui::Separator();
    struct AlignButton {
        std::uint8_t icon;
        const char* hover;
    };
    // The icon number and the operation are separate: align receives the position in this array,
    // so "Align top" draws icon 4 but runs operation 3. Reordering the entries would change what
    // the buttons do.
    static constexpr std::array<AlignButton, 6> kAlign{{{0, "Align left"},
                                                        {1, "Align horizontal centre"},
                                                        {2, "Align right"},
                                                        {4, "Align top"},
                                                        {5, "Align vertical centre"},
                                                        {6, "Align bottom"}}};
    for (std::uint8_t k = 0; k < kAlign.size(); ++k) {
        if (k) ImGui::SameLine();
        // Parts the three horizontal alignments from the three vertical ones.
        if (k == 3) {
            vertical_separator();
            ImGui::SameLine();
        }
        ImGui::PushID(k);
        if (ribbon_icon_button(false, kAlign[k].icon, kAlign[k].hover)) align::align(page, k);
        ImGui::PopID();
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Distribute");
    ImGui::SameLine();
    // With exactly two objects the buttons stay visible but cannot be clicked.
    ImGui::BeginDisabled(!parts.distribute);
    if (ImGui::Button("Horizontal")) align::distribute(page, 0);
    ImGui::SameLine();
    if (ImGui::Button("Vertical")) align::distribute(page, 1);
    ImGui::EndDisabled();
}

// ---- Wrap -------------------------------------------------------------------------------------

void wrap_window(Pass& pass) {
    // Lets a plain click on a drag field open it for typing. It is a setting of the whole ImGui
    // context, not of this window, and stays on after the window is drawn.
    ImGui::GetIO().ConfigDragClickToInputText = true;
    document::Document& page = pass.page();
    // Kept from frame to frame: the window allocates nothing while it only shows.
    thread_local std::vector<std::uint32_t> listed;
    wrap_objects(page, listed);
    const bool group = page.selected_wrap_group();
    if (!listed.empty()) {
        ImGui::PushID("body");
        // Read before the buttons, so a click in this frame changes the page at once while the
        // pressed button and the margin rows follow on the next frame.
        const std::uint8_t mode = wrap_mode(page, listed);
        bold_text("Body text wrap");
        struct ModeButton {
            const char* label;
            const char* hover;
        };
        // The position is the mode number handed to set_wrap_mode and has to match kWrapNone,
        // kWrapFull and kWrapBox.
        static constexpr std::array<ModeButton, 3> kModes{{{"None", "Body text ignores this object"},
                                                           {"Full", "Wrap along the object's outline"},
                                                           {"Box", "Wrap around the bounding box"}}};
        for (std::uint8_t m = 0; m < kModes.size(); ++m) {
            if (m) ImGui::SameLine();
            if (toggle_button(kModes[m].label, m == mode, LabelLook::Plain, kModes[m].hover))
                set_wrap_mode(page, listed, m);
        }
        // Clearances have no use when body text ignores the object, so they are hidden; switching
        // the mode does not erase them.
        if (mode != kWrapNone) {
            std::array<float, 4> values = wrap_clearances(page, listed);
            // Editing one side writes all four values, taken from the first object, to every
            // listed object, so differing clearances become equal.
            if (clearance_rows(values, 144)) set_wrap_clearances(page, listed, values);
        }
        ImGui::PopID();
        if (group) ImGui::Separator();
    }
    // Both parts can show together: a selected text-wrap group may also be an object that body
    // text flows around.
    if (!group) return;
    ImGui::PushID("group");
    bold_text("Text-wrap group");
    const bool box = page.wrap_box().value_or(false);
    if (toggle_button("Full", !box, LabelLook::Plain, "Wrap along the shape's outline")) page.set_wrap_box(false);
    ImGui::SameLine();
    if (toggle_button("Box", box, LabelLook::Plain, "Wrap around the bounding box")) page.set_wrap_box(true);
    std::array<double, 4> margins = page.wrap_margins().value_or(std::array<double, 4>{});
    // Compared side by side below so that only the edited margin is written. Changing "Top" from 4
    // to 6 makes a single call, for side 1.
    const std::array<double, 4> before = margins;
    if (clearance_rows(margins, 200))
        for (std::size_t side = 0; side < 4; ++side)
            if (margins[side] != before[side]) page.set_wrap_margin(side, margins[side]);
    ImGui::PopID();
}

// ---- Borders ----------------------------------------------------------------------------------

std::optional<document::FrameBorder> border_row(const char* label, const document::FrameBorder& border,
                                                bool with_radius) {
    // All edits go to this copy, and the caller decides where to store it. Nothing is returned on
    // a frame without a change, so just showing the row writes nothing.
    document::FrameBorder b = border;
    bool changed = false;
    ImGui::PushID(label);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
    // The same threshold as in border_empty, so a line shown as off here also counts as having no
    // width there.
    bool on = b.width > 1e-6;
    if (ImGui::Checkbox("##on", &on)) {
        // The checkbox has already updated the flag, so after switching on, the width field below
        // is enabled and shows 1 in the same frame.
        b = border_switched(b, on);
        changed = true;
    }
    hover_text("Line on / off");
    ImGui::SameLine();
    ImGui::BeginDisabled(!on);
    // A line thinner than the field's minimum is shown as 0.1, but its stored width changes only
    // if the field is edited. A line that is off shows its real width in a greyed field.
    double width = on ? std::max(b.width, 0.1) : b.width;
    if (number("##width", width, 0.1, 24, 0.1, "%.1f pt", 64)) {
        b.width = width;
        changed = true;
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    // The button is drawn and evaluated whatever happened before it, and an earlier change is not
    // lost when the colour stays the same.
    changed |= color_button("border_color", b.color);
    struct StyleButton {
        const char* label;
        const char* hover;
    };
    static constexpr std::array<StyleButton, 3> kStyles{
        {{"\xE2\x80\x94", "Solid"}, {"\xE2\x80\x92 \xE2\x80\x92", "Dashed"}, {"\xC2\xB7\xC2\xB7\xC2\xB7", "Dotted"}}};
    for (std::uint8_t s = 0; s < kStyles.size(); ++s) {
        ImGui::SameLine();
        ImGui::PushID(s);
        // Clicking the style already in use is not reported as an edit; otherwise the caller would
        // store the border again, and for a row or column line that would create an override.
        if (toggle_button(kStyles[s].label, b.style == s, LabelLook::Plain, kStyles[s].hover) && b.style != s) {
            b.style = s;
            changed = true;
        }
        ImGui::PopID();
    }
    // Asked for by the borders that have corners: the table's outer line, text blocks and images.
    // Row and column lines go without it.
    if (with_radius) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Radius");
        ImGui::SameLine();
        double r = b.corner;
        if (number("##radius", r, 0, 100, 0.5, "%.1f pt")) {
            b.corner = std::max(r, 0.0);
            changed = true;
        }
    }
    ImGui::PopID();
    return changed ? std::optional(b) : std::nullopt;
}

void text_block_border_ui(document::Document& page, std::span<const std::size_t> listed) {
    ImGui::GetIO().ConfigDragClickToInputText = true;
    ImGui::PushID("text_block");
    // Taken before the row is drawn because the setter needs to know whether the border was empty
    // before this edit, which it can no longer tell from the edited value.
    const ShownBorder shown = text_block_shown_border(page, listed);
    if (auto edited = border_row("Border", shown.border, true))
        set_text_block_border(page, listed, *edited, shown.was_empty);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Padding");
    ImGui::SameLine();
    // Read after the border is written, so a padding raised by switching the border on appears in
    // this same frame.
    double padding = text_block_padding(page, listed);
    if (number("##padding", padding, 0, 48, 0.5, "%.1f pt")) set_text_block_padding(page, listed, padding);
    ImGui::PopID();
}

void borders_window(Pass& pass) {
    ImGui::GetIO().ConfigDragClickToInputText = true;
    document::Document& page = pass.page();
    // Collected afresh each frame, so the indices match the page as it is now.
    const BorderTargets targets = border_targets(page);
    bool first = true;
    // Draws the separator only between sections, whichever of the three turns out to come first.
    const auto section_start = [&](const char* heading) {
        if (!first) ImGui::Separator();
        first = false;
        bold_text(heading);
    };
    if (targets.table) {
        // The index needs no range check here, as border_targets has already tested it against the
        // object list.
        if (auto* table = page.objects[*targets.table].get_if<document::TableObject>()) {
            ImGui::PushID("table");
            section_start("Table");
            struct Preset {
                const char* label;
                const char* hover;
            };
            static constexpr std::array<Preset, 4> kPresets{{{"All", "Outer border + all grid lines"},
                                                             {"Grid", "Grid lines only (no outer border)"},
                                                             {"Outer", "Outer border only"},
                                                             {"None", "No borders at all"}}};
            for (std::uint8_t p = 0; p < kPresets.size(); ++p) {
                if (p) ImGui::SameLine();
                // Applied before the rows below are drawn, so they show the preset's widths at
                // once. The position in the array is the preset number and has to match the kTable
                // constants.
                if (ImGui::Button(kPresets[p].label)) table_preset(*table, p);
                hover_text(kPresets[p].hover);
            }
            if (auto b = border_row("Outer", table->external, true)) table->external = *b;
            // The row shows the grid line until it is edited; then the edited copy becomes the
            // table's own row line and stops following the grid. With a grid 1 wide, setting Rows
            // to 2 leaves Cols showing 1, until a preset clears both overrides.
            if (auto b = border_row("Rows ", table_inner_line(*table, true), false)) table->internal_h = *b;
            if (auto b = border_row("Cols ", table_inner_line(*table, false), false)) table->internal_v = *b;
            ImGui::PopID();
        }
    }
    if (!targets.text_blocks.empty()) {
        section_start("Text block");
        text_block_border_ui(page, targets.text_blocks);
    }
    if (!targets.images.empty()) {
        // The text-block row is also labelled "Border", so this scope keeps the two rows' controls
        // apart in ImGui.
        ImGui::PushID("image");
        section_start("Image");
        if (auto b = border_row("Border", image_shown_border(page, targets.images), true))
            set_image_border(page, targets.images, *b);
        weak_text("Radius rounds the picture itself (clips the corners).");
        ImGui::PopID();
    }
}

}  // namespace ui
