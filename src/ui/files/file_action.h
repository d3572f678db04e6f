// The file action a frame asks for: stored by menus, the start screen and the Unsaved changes
// window, carried out once per frame by `run_file_action`. Storing a new one replaces the one
// pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "model/page.h"
#include "tools/tool_states.h"
#include "ui/shell/shell.h"

namespace text {
class FontLibrary;
}

namespace ui {

namespace file_action {
struct New {};
struct NewFromTemplate {
    bool two_sided = false;
    std::uint8_t kind = 0;  // 1 Blank, 2 TwoColumn, 3 Magazine, else Margins
};
struct Open {};
struct OpenPath {
    std::filesystem::path path;
};
struct Save {};
struct SaveAs {};
struct ExportPdf {};
struct Print {};
struct ExportDocx {};
struct ExportEpub {};
struct ExportSvg {};
struct ExportMarkdown {};
struct ExportText {};
struct ImportPdf {};
struct ImportDocx {};
struct ImportText {};
struct Quit {};
}  // namespace file_action

using FileAction =
    std::variant<file_action::New, file_action::NewFromTemplate, file_action::Open, file_action::OpenPath,
                 file_action::Save, file_action::SaveAs, file_action::ExportPdf, file_action::Print,
                 file_action::ExportDocx, file_action::ExportEpub, file_action::ExportSvg,
                 file_action::ExportMarkdown, file_action::ExportText, file_action::ImportPdf,
                 file_action::ImportDocx, file_action::ImportText, file_action::Quit>;

struct FileServices;

// Carries out the pending action, if any, with the system's dialogs and formats; a failure goes
// to standard error as one line and is kept in the shell's `file_failure` until the next action. Master editing is left first. New, the templates and opening ask
// "Save it first?" while there are unsaved changes, the imports also while any page holds an
// object; Yes saves where the document lives (or asks where), and a cancelled or failed save
// then ends the action.
void run_file_action(std::optional<FileAction> action, std::vector<Page>& pages, std::size_t& current,
                     page::PageLayout& layout, const text::FontLibrary& fonts, Shell& shell, tools::Tool& tool);
void run_file_action(std::optional<FileAction> action, std::vector<Page>& pages, std::size_t& current,
                     page::PageLayout& layout, const text::FontLibrary& fonts, Shell& shell, tools::Tool& tool,
                     FileServices& services);

}  // namespace ui
