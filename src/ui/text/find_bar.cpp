#include "ui/text/find_bar.h"

#include "ui/shell/memory.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

#include <utility>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

namespace ui {

namespace {

constexpr float kFieldWidth = 220;
constexpr std::uint8_t kIconPrevious = 7;
constexpr std::uint8_t kIconNext = 8;
// Passes in which the field asks for the keyboard again after opening or a step (the count left
// is kept in mem::kFindFocusTries): a step starts text editing, and the windows that appear with
// it take the keyboard for themselves a pass or two later. Asking while the field has the
// keyboard changes nothing.
constexpr std::uint8_t kHoldPasses = 4;

// Keeps Enter from the toolkit's field while it is drawn. The field would let go of the keyboard
// on Enter, and until it had it back the next Enter reached the edited text and replaced the
// selected match; it also missed a press whose release came in the same frame. The pass's own
// key list decides the step instead.
class EnterHidden {
public:
    EnterHidden() {
        ImGuiIO& io = ImGui::GetIO();
        for (std::size_t i = 0; i < 2; ++i) {
            key_[i] = io.KeyMap[i == 0 ? ImGuiKey_Enter : ImGuiKey_KeyPadEnter];
            if (key_[i] < 0 || key_[i] >= int(IM_ARRAYSIZE(io.KeysDownDuration))) continue;
            was_[i] = std::exchange(io.KeysDownDuration[key_[i]], -1.0f);
        }
    }
    ~EnterHidden() {
        ImGuiIO& io = ImGui::GetIO();
        for (std::size_t i = 0; i < 2; ++i)
            if (key_[i] >= 0 && key_[i] < int(IM_ARRAYSIZE(io.KeysDownDuration))) io.KeysDownDuration[key_[i]] = was_[i];
    }
    EnterHidden(const EnterHidden&) = delete;
    EnterHidden& operator=(const EnterHidden&) = delete;

private:
    int key_[2] = {-1, -1};
    float was_[2] = {-1.0f, -1.0f};
};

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
    std::uint8_t hold = memory.get(mem::kFindFocusTries);
    // Another field or control the user took, or a click anywhere, ends the asking: only windows
    // appearing leave the keyboard with nobody.
    const ImGuiID active = ImGui::GetActiveID();
    if ((active != 0 && active != ImGui::GetID("##find_query")) || ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        hold = 0;
    if (std::exchange(find.focus_request, false)) hold = kHoldPasses;
    if (hold > 0) {
        ImGui::SetKeyboardFocusHere();
        --hold;
    }
    ImGui::SetNextItemWidth(kFieldWidth);
    std::string query = find.query;
    bool edited = false;
    {
        const EnterHidden hidden;
        edited = ImGui::InputTextWithHint("##find_query", "Find", &query);
    }
    if (edited && !escape) find.query = std::move(query);
    // Enter while the field has the keyboard steps on, and the field keeps it for the next one.
    if (enter && !escape && (ImGui::IsItemActive() || ImGui::IsItemDeactivated())) {
        request = FindStep::Next;
        hold = kHoldPasses;
    }
    if (hold > 0) memory.set(mem::kFindFocusTries, hold);
    else memory.remove(mem::kFindFocusTries);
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
