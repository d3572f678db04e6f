// The "Tab Stops" window: the caret paragraph's custom stops as rows, each edit acting at once on
// the stop at the same index in every paragraph the selection meets; adding a stop and clearing
// all act on every such paragraph whatever its stops.
#include <imgui.h>

#include <cfloat>
#include <optional>
#include <vector>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/shell/memory.h"
#include "ui/shell/widgets.h"
#include "ui/text/paragraph_group.h"
#include "ui/windows/windows.h"

namespace ui {

namespace mem {
// The Tab Stops window's copy of the caret paragraph's stops, kept so that its room is reused.
inline constexpr Slot<std::vector<richtext::TabStop>> kTabStopsCopy{154};
}  // namespace mem

using richtext::ParagraphStyle;

namespace {

template <class F>
void at_index(document::Document& doc, std::size_t index, F&& edit) {
    para_edit::set_para_attr(doc, [&](ParagraphStyle& p) {
        if (index < p.tab_stops.size()) edit(p.tab_stops[index]);
    });
}

}  // namespace

void set_tab_align(document::Document& doc, std::size_t index, richtext::TabAlign align) {
    at_index(doc, index, [align](richtext::TabStop& t) { t.align = align; });
}

void set_tab_leader(document::Document& doc, std::size_t index, richtext::TabLeader leader) {
    at_index(doc, index, [leader](richtext::TabStop& t) { t.leader = leader; });
}

void clear_tabs(document::Document& doc) {
    para_edit::set_para_attr(doc, [](ParagraphStyle& p) { p.tab_stops.clear(); });
}

namespace {

// Grows with its rows: the width is fixed, the height follows the content.
constexpr WindowPlace kTabStops{"Tab Stops", -1, -1, 0, 0, false, false, true};
constexpr float kWidth = 300;
constexpr float kCaptionSize = 10.5f;
constexpr float kChoiceWidth = 70;
constexpr DragLimits kPosition{.min = 0, .max = 2000, .speed = 1, .format = "%.1f pt", .width = 70};

struct HeaderCell {
    const char* text;
    float width, height;
};
constexpr HeaderCell kHeader[] = {{"Position", 70, 14}, {"Alignment", 78, 14}, {"Leader", 78, 14}};

void header() {
    for (std::size_t i = 0; i < std::size(kHeader); ++i) {
        if (i > 0) ImGui::SameLine();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), kCaptionSize, at, ImGui::GetColorU32(ImGuiCol_TextDisabled),
                                            kHeader[i].text);
        ImGui::Dummy({kHeader[i].width, kHeader[i].height});
    }
}

template <class Choice, std::size_t N, class T>
std::optional<T> choice(const char* id, const std::array<Choice, N>& choices, T value) {
    const char* face = "";
    for (const Choice& c : choices)
        if (c.value == value) face = c.label;
    ImGui::SetNextItemWidth(kChoiceWidth);
    if (!ImGui::BeginCombo(id, face)) return std::nullopt;
    std::optional<T> picked;
    for (const Choice& c : choices)
        if (ImGui::Selectable(c.label, c.value == value)) picked = c.value;
    ImGui::EndCombo();
    return picked;
}

void rows(document::Document& doc, const std::vector<richtext::TabStop>& stops) {
    header();
    std::optional<std::size_t> removal;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        ImGui::PushID(int(i));
        double pos = stops[i].pos;
        if (drag_value("##tab_pos", pos, kPosition)) para_edit::set_para_attr(doc, para_edit::change::MoveTab{i, pos});
        ImGui::SameLine();
        if (const auto a = choice("##tab_align", kTabAligns, stops[i].align)) set_tab_align(doc, i, *a);
        ImGui::SameLine();
        if (const auto l = choice("##tab_leader", kTabLeaders, stops[i].leader)) set_tab_leader(doc, i, *l);
        ImGui::SameLine();
        if (ImGui::Button("x")) removal = i;
        hover_text("Remove this stop");
        ImGui::PopID();
    }
    // Carried out once the rows are drawn, so that no row is removed under the loop.
    if (removal) para_edit::set_para_attr(doc, para_edit::change::RemoveTab{*removal});
}

}  // namespace

void tab_stops_window(Memory& memory, document::Document& doc) {
    bool open = memory.get(mem::kTabStopsOpen, false);
    if (!open) return;
    if (!memory.find(mem::kTabStopsCopy)) memory.set(mem::kTabStopsCopy, std::vector<richtext::TabStop>{});
    std::vector<richtext::TabStop>& stops = *memory.find(mem::kTabStopsCopy);
    if (const ParagraphStyle* p = para_edit::caret_style(doc)) stops.assign(p->tab_stops.begin(), p->tab_stops.end());
    else stops.clear();

    ImGui::SetNextWindowSizeConstraints({kWidth, 0}, {kWidth, FLT_MAX});
    {
        Window w(kTabStops, &open);
        if (w.body()) {
            if (stops.empty()) {
                // Longer than the window is wide: wrapped, not cut.
                ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
                ImGui::TextWrapped("%s", kNoCustomStops);
                ImGui::PopStyleColor();
            } else {
                rows(doc, stops);
            }
            ImGui::Separator();
            double next = memory.get(mem::kTabStopNewPos, kDefaultNewStop);
            if (drag_value("##tab_new", next, kPosition)) memory.set(mem::kTabStopNewPos, next);
            ImGui::SameLine();
            if (ImGui::Button("Add stop")) para_edit::set_para_attr(doc, para_edit::change::AddTab{next});
            ImGui::SameLine();
            ImGui::BeginDisabled(stops.empty());
            if (ImGui::Button("Clear all")) clear_tabs(doc);
            ImGui::EndDisabled();
        }
    }
    memory.set(mem::kTabStopsOpen, open);
}

}  // namespace ui
