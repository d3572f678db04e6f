#include "ui/text/find_bar.h"

#include "ui/shell/memory.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

namespace ui {

namespace {

constexpr float kFieldWidth = 220;
constexpr std::uint8_t kIconPrevious = 7;
constexpr std::uint8_t kIconNext = 8;
constexpr std::uint8_t kFocusTries = 4;

}  // namespace

std::string match_label(const FindState& find, std::size_t count) {
    if (find.query.empty()) return {};
    return fmt::format("{} match{}", count, count == 1 ? "" : "es");
}

void find_bar_rows(FindState& find, std::optional<FindStep>& request, std::size_t count, Memory& memory) {
    const bool escape = memory.keys.pressed(kKeyEscape);
    const bool enter = memory.keys.pressed(kKeyEnter) || memory.keys.pressed(kKeyPadEnter);

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Find");
    ImGui::SameLine();
    const bool asked = find.focus_request;
    if (asked) {
        ImGui::SetKeyboardFocusHere();
        find.focus_request = false;
    }
    ImGui::SetNextItemWidth(kFieldWidth);
    std::string query = find.query;
    if (ImGui::InputTextWithHint("##find_query", "Find", &query) && !escape) find.query = std::move(query);
    // A request lands in the next pass; one that did not land is made again.
    const std::uint8_t tries = memory.get(mem::kFindFocusTries);
    if (ImGui::IsItemActive()) memory.remove(mem::kFindFocusTries);
    else if (asked) memory.set(mem::kFindFocusTries, std::uint8_t(tries + 1));
    else if (tries > 0 && tries < kFocusTries) find.focus_request = true;
    else memory.remove(mem::kFindFocusTries);
    if (ImGui::IsItemDeactivated() && enter) {
        request = FindStep::Next;
        find.focus_request = true;
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(match_label(find, count).c_str());
    ImGui::SameLine();
    if (ribbon_icon_button(false, kIconPrevious, "Previous")) request = FindStep::Previous;
    ImGui::SameLine();
    if (ribbon_icon_button(false, kIconNext, "Next")) request = FindStep::Next;
    ImGui::SameLine();
    if (toggle_button("Aa", find.match_case, LabelLook::Plain, "Case sensitive")) find.match_case = !find.match_case;
    ImGui::SameLine();
    if (toggle_button("Replace\u2026", find.replace_mode, LabelLook::Plain, "Show replace"))
        find.replace_mode = !find.replace_mode;
    ImGui::SameLine();
    if (ImGui::Button("x")) find.open = false;
    hover_text("Close (Esc)");

    if (!find.replace_mode) return;
    ImGui::Dummy({22, 0});
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kFieldWidth);
    ImGui::InputTextWithHint("##find_replacement", "Replace with", &find.replacement);
    ImGui::SameLine();
    if (ImGui::Button("Replace")) request = FindStep::Replace;
    ImGui::SameLine();
    if (ImGui::Button("Replace All")) request = FindStep::ReplaceAll;
}

void find_bar(Pass& pass) { find_bar_rows(pass.shell.find, pass.requests.find_step, pass.match_count, pass.memory); }

}  // namespace ui
