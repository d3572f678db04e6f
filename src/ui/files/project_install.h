// Installing a project already read from its file, for an opening that reads it elsewhere (on a
// worker at start).
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "file/file_io.h"
#include "model/page.h"
#include "ui/shell/shell.h"

namespace ui {

// As load_document after reading the file: the project read from the path (or the message of
// its failure) installed, or the failure reported.
bool install_document(std::expected<file_io::Project, std::string> opened, const std::filesystem::path& path,
                      std::vector<Page>& pages, std::size_t& current, page::PageLayout& layout, Shell& shell);

}  // namespace ui
