// Installing a project already read from its file, for an opening that reads it elsewhere (on a
// worker at start).
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "file/file_io.h"
#include "model/page.h"
#include "ui/shell/shell.h"

namespace ui {

// A project read from its file made ready to install: its pages composed with their notes (when
// `place_notes`) and given their undo baselines, which is most of what installing a long book
// costs and touches nothing of the running program, so that it can be done on the thread that
// read the file.
struct ReadyProject {
    file_io::Project project;  // without its pages: they are in `pages`
    std::vector<Page> pages;
    // What composing the notes left: the notes no text refers to, and the references composed.
    std::map<std::uint32_t, notes::Note> purged_notes;
    std::vector<std::pair<std::uint32_t, std::size_t>> note_layout_key;
};

// The project read (or the message of its failure) made ready; never fails itself.
std::expected<ReadyProject, std::string> ready_project(std::expected<file_io::Project, std::string> opened,
                                                       bool place_notes);

// As load_document after reading the file: the project made ready installed, or the failure
// reported.
bool install_document(std::expected<ReadyProject, std::string> ready, const std::filesystem::path& path,
                      std::vector<Page>& pages, std::size_t& current, page::PageLayout& layout, Shell& shell);

}  // namespace ui
