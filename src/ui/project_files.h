// Opening a project into the shell: the pages, the layout and the project-wide lists replaced
// by the file's, and the note areas brought up to date with the notes' references.
#pragma once

#include <cstddef>
#include <filesystem>
#include <utility>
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

// What decided the last placement of a frame-to-frame caller: the note references of the pages
// in reading order, the notes there were and the placement they gave.
struct NoteRefsWatch {
    std::vector<std::pair<std::size_t, std::uint32_t>> refs;  // page, note id of every reference run
    std::vector<std::uint32_t> ids;                            // the notes' ids
    std::vector<std::pair<std::uint32_t, std::size_t>> key;    // the shell's note-layout key after it
    bool valid = false;
    // Kept for their capacity.
    std::vector<std::pair<std::size_t, std::uint32_t>> scratch;
    std::vector<const richtext::RichText*> texts;
};

// The same, but looks for the references first: while they, the notes and the placement are as
// the watch last saw them, nothing is moved or placed.
void recompose_notes(std::vector<Page>& pages, Shell& shell, const page::PageLayout& layout, NoteRefsWatch& watch);

}  // namespace ui
