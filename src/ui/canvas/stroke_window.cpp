// The Stroke window: stroke colour and thickness, and the three stroke families by tab — a plain
// line with its dash style, a calligraphic brush, a spray pattern — over the selection or the
// page's tool defaults.
#include "ui/canvas/object_edits.h"
#include "ui/canvas/object_panels.h"

#include "ui/shell/color_button.h"
#include "ui/shell/memory.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"
#include "ui/windows/window_results.h"

#include <imgui.h>

#include <array>
#include <cmath>
#include <string>

namespace ui {

namespace {

// The text goes through "%s" because TextWrapped takes a format string; a percent sign in the text
// would otherwise be read as a conversion.
void weak_text(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// Works on a copy and writes value back only for a finite, changed number. A true result therefore
// means there is a real edit to apply, and callers can pass it straight to the page without
// recording edits that change nothing. The width of -1 stretches the slider to the right edge.
bool slider(const char* id, double& value, double min, double max, const char* format = "%.2f") {
    double v = value;
    ImGui::SetNextItemWidth(-1);
    if (!ImGui::SliderScalar(id, ImGuiDataType_Double, &v, &min, &max, format) || v == value || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

void line_tab(document::Document& page) {
    const std::uint8_t shown = dash_style(page.representative_path(), page.current_dash);
    ImGui::TextUnformatted("Style");
    static constexpr std::array<const char*, 3> kStyles{"Solid", "Dashed", "Dotted"};
    // The index doubles as the dash code, both when compared with the shown style and when passed
    // to choose_dash, so the order of the names must not change on its own.
    for (std::size_t i = 0; i < kStyles.size(); ++i) {
        if (i) ImGui::SameLine();
        if (toggle_button(kStyles[i], i == shown)) choose_dash(page, std::uint8_t(i));
    }
    ImGui::Dummy({0, 6});
    weak_text("Custom dash & gap lengths \xE2\x80\x94 coming soon.");
}

}  // namespace

// The list and the fields below it read different sources: the highlighted row prefers the primary
// path's own brush over the page's current one, while the fields edit the page's current brush.
// The caller passes primary_is_path so that primary is used as an index only when it names a path.
void stroke_tab_brush(document::Document& page, bool primary_is_path, std::size_t primary, bool pattern) {
    std::optional<std::uint32_t> active = page.current_brush;
    if (primary_is_path && primary < page.objects.size())
        if (const auto* p = page.objects[primary].get_if<document::VectorPath>(); p && p->brush) active = p->brush;
    ImGui::TextUnformatted(pattern ? "Pattern" : "Brush");
    const std::uint32_t count = page.brush_count();
    for (std::uint32_t id = 0; id < count; ++id) {
        if (!page.brush_is_listed(id)) continue;
        const std::optional<brush::BrushDef> def = page.brush_def(id);
        // Keeps sprays on the pattern tab and the other kinds on the brush tab; an id without a
        // definition is skipped.
        if (!def || std::holds_alternative<brush::Spray>(def->kind) != pattern) continue;
        // ImGui derives a row's identity from its label, so two brushes with the same name would
        // clash without the id pushed here.
        ImGui::PushID(int(id));
        if (ImGui::Selectable(page.brush_name(id).c_str(), active == id)) page.set_brush(id);
        ImGui::PopID();
    }
    ImGui::Separator();
    // A local copy for the whole frame. The fields below keep showing these values even after an
    // edit has gone to the page, and the spray pointer taken from it stays valid.
    const std::optional<brush::BrushDef> edited = page.current_brush_def();
    if (!edited) {
        weak_text("No brush selected.");
        return;
    }
    std::string name = edited->name;
    ImGui::SetNextItemWidth(-1);
    if (input_text("##brush_name", name)) page.edit_current_brush(document::brush_edit::Name{name});
    using namespace document::brush_edit;
    // The brush's kind picks the fields, not the tab, so they fit the current brush even if the
    // list above shows the other family.
    if (const auto* spray = std::get_if<brush::Spray>(&edited->kind)) {
        double spacing = spray->spacing, scatter = spray->scatter, size = spray->size;
        ImGui::TextUnformatted("Spacing");
        if (slider("##brush_spacing", spacing, 0.3, 4)) page.edit_current_brush(Spacing{spacing});
        ImGui::TextUnformatted("Scatter");
        if (slider("##brush_scatter", scatter, 0, 3)) page.edit_current_brush(Scatter{scatter});
        ImGui::TextUnformatted("Dot size");
        if (slider("##brush_size", size, 0.05, 2)) page.edit_current_brush(Size{size});
    } else {
        // The stored angle is converted to degrees for the slider, and the Angle edit is given
        // degrees as well.
        double roundness = edited->roundness, degrees = nib_degrees(edited->angle), min = edited->min;
        ImGui::TextUnformatted("Roundness");
        if (slider("##brush_round", roundness, 0, 1)) page.edit_current_brush(Roundness{roundness});
        ImGui::TextUnformatted("Nib angle");
        if (slider("##brush_angle", degrees, 0, 180, "%.0f")) page.edit_current_brush(Angle{degrees});
        ImGui::TextUnformatted("Min width");
        if (slider("##brush_min", min, 0, 1)) page.edit_current_brush(Min{min});
        ImGui::TextUnformatted("Width profile (start \xE2\x86\x92 end)");
        // Sized for five fields on one line with four gaps: 320 points available and a spacing of
        // 8 give (320 - 32) / 5 = 57.6 each. A profile of another length needs this changed.
        const float w = (ImGui::GetContentRegionAvail().x - 4 * ImGui::GetStyle().ItemSpacing.x) / 5;
        for (std::size_t i = 0; i < edited->profile.size(); ++i) {
            if (i) ImGui::SameLine();
            ImGui::PushID(int(i));
            double v = edited->profile[i];
            // Only the changed sample is sent, with its index; the rest of the profile is left
            // alone.
            if (drag_value("##profile", v, {0, 2, 0.02f, "%.2f", w}) && std::isfinite(v))
                page.edit_current_brush(ProfileSample{i, v});
            ImGui::PopID();
        }
    }
    // A custom brush that is already saved gets neither the note nor the button.
    if (edited->builtin) {
        weak_text("Editing keeps a custom copy with the drawing; Save adds it to the library.");
    } else if (!edited->saved) {
        ImGui::Separator();
        if (ImGui::Button("Save to library")) page.save_current_brush();
        ImGui::SameLine();
        weak_text("(this brush stays with the drawing)");
    }
}

void stroke_window(Pass& pass) {
    // Lets a click without movement turn a drag field into a text box. This is a setting of the
    // whole ImGui context, so it also holds for drag fields in other windows.
    ImGui::GetIO().ConfigDragClickToInputText = true;
    document::Document& page = pass.page();
    std::uint8_t tab = pass.memory.get(mem::kStrokeTab, kStrokeTabStroke);
    // The primary index is checked against the object count before use, as it may point past the
    // end. Everything but a vector path counts as "Defaults".
    const bool primary_is_path = page.primary && *page.primary < page.objects.size() &&
                                 page.objects[*page.primary].get_if<document::VectorPath>();
    weak_text(primary_is_path ? "Selection" : "Defaults");
    // Positions are compared with the kStrokeTab constants, so the labels must keep the constants'
    // order.
    static constexpr std::array<const char*, 3> kTabs{"Line", "Brush", "Pattern"};
    for (std::uint8_t i = 0; i < kTabs.size(); ++i) {
        if (i) ImGui::SameLine();
        // A click on the tab already open is ignored; otherwise it would run the switch below and
        // could replace the brush in use.
        if (!toggle_button(kTabs[i], i == tab) || i == tab) continue;
        tab = i;
        // Changing tab also changes the document: Pattern and Brush switch the stroke family, and
        // Line clears the brush. The tab is not just a view setting.
        if (i == kStrokeTabPattern) page.switch_stroke_family(true);
        else if (i == kStrokeTabBrush) page.switch_stroke_family(false);
        else page.set_brush(std::nullopt);
    }
    pass.memory.set(mem::kStrokeTab, tab);
    ImGui::Separator();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Color");
    ImGui::SameLine();
    color::Hsva colour = stroke_window_shown_color(page);
    if (color_button("stroke_panel_color", colour)) stroke_window_color(page, colour);
    ImGui::TextUnformatted("Thickness");
    double width = stroke_window_shown_width(page);
    if (slider("##stroke_thickness", width, 0.25, 40, "%.2f pt")) stroke_window_width(page, width);
    ImGui::Separator();
    // The 0 given when there is no primary object is only a filler: primary_is_path is false then,
    // so it is not used as an index.
    if (tab == kStrokeTabStroke) line_tab(page);
    else stroke_tab_brush(page, primary_is_path, page.primary.value_or(0), tab == kStrokeTabPattern);
}

}  // namespace ui
