// Opening a project into the shell: the pages, the layout and the project-wide lists replaced
// by the file's, and the note areas brought up to date with the notes' references.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "model/page.h"
#include "ui/shell.h"

namespace text {
class FontLibrary;
}

namespace ui {

// Opens the project file and installs it with its first page current, fresh histories, the path
// set, nothing unsaved and the path first among the recent files. On failure writes one
// "Open failed: " line to standard error, changes nothing and returns false.
bool load_document(const std::filesystem::path& path, std::vector<Page>& pages, std::size_t& current,
                   page::PageLayout& layout, const text::FontLibrary& fonts, Shell& shell);

// Places the note areas of all pages anew when the notes' references moved since the last
// placement. Notes no reference reaches are kept (an undo or a paste may bring the reference
// back); nothing is done while a master page is edited, since its page is not in the list.
void recompose_notes(std::vector<Page>& pages, Shell& shell, const page::PageLayout& layout);

}  // namespace ui
