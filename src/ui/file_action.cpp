#include "ui/file_action.h"

#include "ui/project_files.h"

namespace ui {

void run_file_action(std::optional<FileAction> action, std::vector<Page>& pages, std::size_t& current,
                     page::PageLayout& layout, const text::FontLibrary& fonts, Shell& shell, tools::Tool&) {
    if (!action) return;
    // Only opening a named project is carried out yet; the dialogs, saving, the exports and the
    // imports come with the rest of the file actions.
    if (auto* open = std::get_if<file_action::OpenPath>(&*action)) {
        if (load_document(open->path, pages, current, layout, fonts, shell)) shell.show_start = false;
    }
}

}  // namespace ui
