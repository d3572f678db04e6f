/*
 * Takes fills and colours from the selection into two project lists, draws the lists as rows of
 * chips and applies a clicked chip to the page. The functions ahead of the drawing part need no
 * ImGui: they change the shell's lists or the page, and those that change a list set `unsaved` and
 * report whether anything happened. The window functions call them from clicks and menu items. A
 * deletion is noted during the chip loop and done after it, since the loop walks the list by index
 * and holds references into it. A rename runs over several frames through `swatch_edit`.
 */
#include "ui/windows/swatches.h"

#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

#include "model/document_style.h"
#include "ui/shell/color_button.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

namespace ui {

namespace {

// Null when nothing is primary, when the index no longer fits the object list, and when the
// primary object is of another kind. The two swatch adders then turn to the page's current fill or
// stroke, while add_document_color gives up. The pointer reaches into `page.objects`, so it holds
// only until that list changes.
const document::VectorPath* primary_path(const document::Document& page) {
    if (!page.primary || *page.primary >= page.objects.size()) return nullptr;
    return page.objects[*page.primary].get_if<document::VectorPath>();
}

std::vector<std::string> swatch_names(const Shell& shell, std::optional<std::size_t> except = std::nullopt) {
    std::vector<std::string> names;
    names.reserve(shell.swatches.size());
    // An empty `except` compares unequal to every index, so by default all names are collected.
    for (std::size_t i = 0; i < shell.swatches.size(); ++i)
        if (i != except) names.push_back(shell.swatches[i].name);
    return names;
}

void append_swatch(Shell& shell, std::string_view base, document::FillStyle fill) {
    std::string name = document::uniquify_name(base, swatch_names(shell));
    shell.swatches.push_back({std::move(name), without_placement(std::move(fill))});
    shell.unsaved = true;
}

}  // namespace

document::FillStyle without_placement(document::FillStyle fill) {
    // The fill came in by value, so the object or swatch it was copied from keeps its own
    // geometry. A solid matches neither test and passes through unchanged.
    if (auto* l = std::get_if<document::FillStyle::Linear>(&fill.kind)) l->geom.reset();
    if (auto* r = std::get_if<document::FillStyle::Radial>(&fill.kind)) r->geom.reset();
    return fill;
}

bool add_fill_swatch(Shell& shell, const document::Document& page) {
    const document::VectorPath* path = primary_path(page);
    // A primary path without a fill yields an empty optional and so adds nothing; it does not fall
    // back to the current fill.
    const std::optional<document::FillStyle>& source = path ? path->fill : page.current_fill;
    if (!source) return false;
    append_swatch(shell, "Fill", *source);
    return true;
}

bool add_stroke_swatch(Shell& shell, const document::Document& page) {
    std::optional<color::Hsva> colour;
    if (const document::VectorPath* path = primary_path(page)) {
        // With the stroke off, `colour` stays empty and the function returns false, even if the
        // page has a current stroke.
        if (path->stroke_on) colour = path->stroke;
    } else {
        colour = page.current_stroke;
    }
    if (!colour) return false;
    append_swatch(shell, "Stroke", document::FillStyle::solid(*colour));
    return true;
}

void apply_swatch_fill(document::Document& page, const document::Swatch& swatch) {
    // Placement is dropped here as well as on adding, so a swatch that reached the list some other
    // way with a geometry still applies with the default one.
    page.set_selection_fill(without_placement(swatch.fill));
}

bool offers_stroke(const document::Swatch& swatch) { return swatch.fill.is_solid(); }

bool apply_swatch_stroke(document::Document& page, const document::Swatch& swatch) {
    const auto* solid = std::get_if<document::FillStyle::Solid>(&swatch.fill.kind);
    if (!solid) return false;
    page.set_selection_stroke_color(solid->color);
    return true;
}

bool rename_swatch(Shell& shell, std::size_t index, std::string_view text) {
    if (index >= shell.swatches.size()) return false;
    // The swatch's own name is left out of the comparison. Otherwise confirming "Red" unchanged
    // would clash with itself and come back as a different name.
    std::string name = document::uniquify_name(text, swatch_names(shell, index));
    // Compared after the name was made free, so text that ends up as the old name does not mark
    // the project unsaved.
    if (name == shell.swatches[index].name) return false;
    shell.swatches[index].name = std::move(name);
    shell.unsaved = true;
    return true;
}

bool delete_swatch(Shell& shell, std::size_t index) {
    if (index >= shell.swatches.size()) return false;
    shell.swatches.erase(shell.swatches.begin() + std::ptrdiff_t(index));
    shell.unsaved = true;
    return true;
}

std::uint32_t opaque_entry(const color::Hsva& colour) {
    // Channels 255, 128, 0 pack to 0xFF8000FF. The colour's own alpha, c[3], is dropped and 0xFF
    // put in its place.
    const auto c = colour.to_srgba_unmultiplied();
    return std::uint32_t(c[0]) << 24 | std::uint32_t(c[1]) << 16 | std::uint32_t(c[2]) << 8 | 0xFFu;
}

document::FillStyle entry_fill(std::uint32_t entry) {
    // Each cast keeps the low 8 bits of the shifted value: 0xFF8000FF >> 16 is 0xFF80, which
    // becomes 0x80.
    return document::FillStyle::solid(
        color::Hsva::from_srgb(std::uint8_t(entry >> 24), std::uint8_t(entry >> 16), std::uint8_t(entry >> 8)));
}

bool add_document_color(Shell& shell, const document::Document& page) {
    const document::VectorPath* path = primary_path(page);
    if (!path || !path->fill) return false;
    const color::Hsva colour = std::visit(
        [](const auto& f) -> color::Hsva {
            // Chosen at compile time for each kind of fill: one with a `color` member is a solid,
            // the others give `a`, their first colour. A new kind with neither member would fail
            // to compile here and in swatch_colours.
            if constexpr (requires { f.color; }) return f.color;
            else return f.a;
        },
        path->fill->kind);
    const std::uint32_t entry = opaque_entry(colour);
    // Packed entries are compared, so two colours that differ just in alpha count as the same one.
    if (std::ranges::find(shell.doc_colors, entry) != shell.doc_colors.end()) return false;
    shell.doc_colors.push_back(entry);
    shell.unsaved = true;
    return true;
}

bool remove_document_color(Shell& shell, std::size_t index) {
    if (index >= shell.doc_colors.size()) return false;
    shell.doc_colors.erase(shell.doc_colors.begin() + std::ptrdiff_t(index));
    shell.unsaved = true;
    return true;
}

bool clear_document_colors(Shell& shell) {
    if (shell.doc_colors.empty()) return false;
    shell.doc_colors.clear();
    shell.unsaved = true;
    return true;
}

// ---- Drawing ------------------------------------------------------------------------------------

namespace {

constexpr float kSwatchChip = 26;
constexpr float kColorChip = 24;
constexpr float kChipRadius = 3;
const ImU32 kChipOutline = IM_COL32(160, 160, 160, 255);

ImU32 chip_colour(const color::Hsva& c) {
    // GetColorU32 also multiplies in the style's global alpha, so these chips fade along with the
    // rest of the interface.
    const SwatchColor s = swatch_color(c);
    return ImGui::GetColorU32(ImVec4(s.r, s.g, s.b, s.a));
}

// A clickable square filled with one colour, or two halves; the button's id is the caller's.
void chip(float side, ImU32 left, ImU32 right) {
    // The button reserves the square and takes the mouse; the rest is painted over its rectangle.
    // Painting submits no item, so after chip() returns the caller's click and popup tests still
    // refer to this button.
    ImGui::InvisibleButton("##chip", {side, side});
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // One rectangle for equal colours avoids a seam in the middle. Otherwise a 26 wide chip is
    // split at 13, each half rounded on its outer corners.
    if (left == right) {
        dl->AddRectFilled(a, b, left, kChipRadius);
    } else {
        const float mid = (a.x + b.x) / 2;
        dl->AddRectFilled(a, {mid, b.y}, left, kChipRadius, ImDrawFlags_RoundCornersLeft);
        dl->AddRectFilled({mid, a.y}, b, right, kChipRadius, ImDrawFlags_RoundCornersRight);
    }
    dl->AddRect(a, b, kChipOutline, kChipRadius, 0, 1.0f);
}

std::pair<ImU32, ImU32> swatch_colours(const document::FillStyle& fill) {
    return std::visit(
        [](const auto& f) -> std::pair<ImU32, ImU32> {
            if constexpr (requires { f.color; }) return {chip_colour(f.color), chip_colour(f.color)};
            else return {chip_colour(f.a), chip_colour(f.b)};
        },
        fill.kind);
}

// The interface font has no heavy plus sign: the hint's plus is drawn.
void empty_swatches_hint() {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted("No swatches yet \u2014 select an object and press");
    ImGui::SameLine();
    const float h = ImGui::GetTextLineHeight();
    // Reserves a square as high as the text line, so the sentence continues after the drawn plus.
    // At h = 20 the upright bar spans 8.4 to 11.6 across and 4 to 16 down, and the level bar is
    // the same turned on its side.
    ImGui::Dummy({h, h});
    const ImVec2 a = ImGui::GetItemRectMin();
    // Read while the disabled colour is pushed as the text colour, so the plus matches the words
    // around it.
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled({a.x + h * 0.42f, a.y + h * 0.2f}, {a.x + h * 0.58f, a.y + h * 0.8f}, ink);
    dl->AddRectFilled({a.x + h * 0.2f, a.y + h * 0.42f}, {a.x + h * 0.8f, a.y + h * 0.58f}, ink);
    ImGui::SameLine(0, 0);
    ImGui::TextUnformatted(".");
    ImGui::PopStyleColor();
}

void swatch_chips(Pass& pass) {
    Shell& shell = pass.shell;
    document::Document& page = pass.page();
    std::optional<std::size_t> doomed;
    WrapRow row;
    for (std::size_t i = 0; i < shell.swatches.size(); ++i) {
        const document::Swatch& s = shell.swatches[i];
        ImGui::PushID(int(i));
        row.item(kSwatchChip);
        const auto [left, right] = swatch_colours(s.fill);
        chip(kSwatchChip, left, right);
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) apply_swatch_fill(page, s);
        hover_text(s.name.c_str());
        // Opens on a right-click over the last item, so it has to follow the chip with no other
        // button between. The pushed index gives each chip a menu of its own.
        if (ImGui::BeginPopupContextItem("##swatch_menu")) {
            if (ImGui::MenuItem("Apply to Fill")) apply_swatch_fill(page, s);
            if (offers_stroke(s) && ImGui::MenuItem("Apply to Stroke")) apply_swatch_stroke(page, s);
            ImGui::Separator();
            // Starts the rename with the present name, replacing one already under way. The row
            // edits this text, and the swatch changes once it is confirmed.
            if (ImGui::MenuItem("Rename\u2026")) shell.swatch_edit.emplace(i, s.name);
            if (ImGui::MenuItem("Delete")) doomed = i;
            ImGui::EndPopup();
        }
        ImGui::PopID();
    }
    // Erasing inside the loop would leave `s` referring to a moved or destroyed swatch.
    if (doomed) delete_swatch(shell, *doomed);
}

void rename_row(Shell& shell, const FrameKeys& keys) {
    if (!shell.swatch_edit) return;
    ImGui::TextUnformatted("Rename:");
    ImGui::SameLine();
    auto& [index, text] = *shell.swatch_edit;
    input_text("##swatch_name", text);
    // The field is also deactivated by a click elsewhere, including one on "Cancel", so the Enter
    // keys are checked too. The test must come before the next button, which becomes the last
    // item.
    const bool entered = ImGui::IsItemDeactivated() &&
                         (keys.pressed(kKeyEnter) || keys.pressed(kKeyPadEnter));
    ImGui::SameLine();
    const bool ok = ImGui::Button("OK");
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel");
    if (ok || entered) {
        // The row closes whether or not the rename took effect, for example when the index no
        // longer exists.
        rename_swatch(shell, std::size_t(index), text);
        shell.swatch_edit.reset();
    } else if (cancel) {
        shell.swatch_edit.reset();
    }
}

}  // namespace

void swatches_window(Pass& pass) {
    // Drawn ahead of the rename row, so choosing "Rename" shows the row in the same frame. The
    // hint for an empty list comes after the buttons and is gone in the frame that adds the first
    // swatch.
    swatch_chips(pass);
    rename_row(pass.shell, pass.memory.keys);
    ImGui::Separator();
    if (ImGui::Button("+ Fill")) add_fill_swatch(pass.shell, pass.page());
    hover_text("Add the selection's fill as a swatch");
    ImGui::SameLine();
    if (ImGui::Button("+ Stroke")) add_stroke_swatch(pass.shell, pass.page());
    hover_text("Add the selection's stroke colour as a swatch");
    if (pass.shell.swatches.empty()) empty_swatches_hint();
}

void document_colors_window(Pass& pass) {
    Shell& shell = pass.shell;
    std::optional<std::size_t> doomed;
    WrapRow row;
    for (std::size_t i = 0; i < shell.doc_colors.size(); ++i) {
        const std::uint32_t entry = shell.doc_colors[i];
        ImGui::PushID(int(i));
        row.item(kColorChip);
        // The list packs red in the top byte, which need not be ImGui's own order, so the channels
        // are taken apart and repacked.
        const ImU32 fill = IM_COL32(entry >> 24, (entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF);
        chip(kColorChip, fill, fill);
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) pass.page().set_selection_fill(entry_fill(entry));
        if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) doomed = i;
        hover_text("Click: apply to selection \u00B7 right-click: remove");
        ImGui::PopID();
    }
    if (doomed) remove_document_color(shell, *doomed);
    ImGui::Separator();
    if (ImGui::Button("+ Add the selection's fill colour")) add_document_color(shell, pass.page());
    if (ImGui::Button("Clear palette")) clear_document_colors(shell);
}

}  // namespace ui
