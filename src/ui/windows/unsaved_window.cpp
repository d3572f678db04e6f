/*
 * Asks what to do with unsaved changes and turns the button pressed into flags for the rest of the
 * program. The window body collects at most one answer a frame and hands it to answer_unsaved,
 * which does no saving or quitting itself: it sets shell flags and, for a save, the frame's file
 * action.
 */
#include "ui/windows/unsaved.h"

#include "ui/shell/slots.h"

#include <fmt/format.h>
#include <imgui.h>

namespace ui {

std::string unsaved_document_name(const Shell& shell) {
    std::optional<std::string> name;
    if (shell.path) name = display_file_name(*shell.path);
    return name.value_or("Untitled");
}

void answer_unsaved(std::optional<UnsavedAnswer> answer, Shell& shell, std::optional<FileAction>& pending) {
    if (!answer) return;
    shell.confirm_close = false;
    switch (*answer) {
        case UnsavedAnswer::SaveAndClose:
            // Set together with the save request, so that quitting waits for the save and not for
            // this click.
            shell.quit_after_save = true;
            // A request of the same frame gives way: the save is what keeps the document.
            pending = file_action::Save{};
            break;
        case UnsavedAnswer::DontSave: shell.quit = true; break;
        case UnsavedAnswer::Cancel: break;
    }
}

namespace {

void unsaved_changes_buttons(std::optional<UnsavedAnswer>& answer) {
    if (ImGui::Button("Save & Close")) answer = UnsavedAnswer::SaveAndClose;
    ImGui::SameLine();
    if (ImGui::Button("Don't Save")) answer = UnsavedAnswer::DontSave;
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) answer = UnsavedAnswer::Cancel;
}

}  // namespace

void unsaved_changes_window(Pass& pass) {
    std::optional<UnsavedAnswer> answer;
    const std::string first = fmt::format("\u201C{}\u201D has unsaved changes.", unsaved_document_name(pass.shell));
    ImGui::TextUnformatted(first.c_str());
    // Plain unformatted text is used for both lines, so a percent sign in a file name is shown as
    // it is.
    ImGui::TextUnformatted("Do you want to save them before closing?");
    ImGui::Dummy(ImVec2(0, 10));
    unsaved_changes_buttons(answer);
    answer_unsaved(answer, pass.shell, pass.requests.file_action);
}

}  // namespace ui
