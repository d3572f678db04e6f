// Opening a project into the shell: the pages, the layout and the project-wide lists replaced
// by the file's, and the note areas brought up to date with the notes' references.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/page.h"
#include "model/page_watch.h"
#include "ui/shell/shell.h"

namespace text {
class FontLibrary;
}

namespace ui {

// Empties the project-wide lists before another document is installed: no masters, swatches,
// styles, colours, bookmarks, notes (nor notes set aside) or comments, the default note outlets,
// both next ids 1, the note areas not yet composed, and no document fonts (every system font);
// a new or text-imported document then takes the starter set, an opened one the file's.
void reset_project_lists(Shell& shell);

// The open project as the file writer and the PDF exporter take it: the layout, the current page,
// the page documents given and copies of the shell's project-wide lists.
file_io::Project project_of(const page::PageLayout& layout, std::size_t current,
                            std::vector<document::Document> pages, const Shell& shell);

// Opens the project file and installs it with its first page current, fresh histories, the path
// set, nothing unsaved and the path first among the recent files. On failure reports one
// "Open failed: " line (`Shell::note_failure`), changes nothing else and returns false.
bool load_document(const std::filesystem::path& path, std::vector<Page>& pages, std::size_t& current,
                   page::PageLayout& layout, const text::FontLibrary& fonts, Shell& shell);

// Saves the open project to the path, with `current` stored as its current page. On success the
// path becomes the shell's, nothing is unsaved and the path is first among the recent files. On
// failure reports one "Save failed: " line (`Shell::note_failure`); the file that was there is
// kept whole and nothing else in the shell is changed. Whether it saved.
bool save_to(const std::filesystem::path& path, const std::vector<Page>& pages, std::size_t current,
             const page::PageLayout& layout, const text::FontLibrary& fonts, Shell& shell);

// The default name of an export: the current file's name without its last extension (invalid
// UTF-8 replaced), else "document", then "." and the extension.
std::string export_name(const Shell& shell, std::string_view ext);

// Turns one text into the export's form (plain text or Markdown).
using TextConverter = std::function<std::string(const richtext::RichText&)>;

// The text of the document in reading order: pages in order, their objects in drawing order; a
// threaded flow is converted once, joined, where its first frame is met; frames without a flow
// and point texts on their own. Note areas, tables, groups, paths and images add nothing, nor
// do texts that convert to white space only. Texts are separated by a line break and the whole
// ends with one (an empty document gives "\n"). One pass over the pages.
std::string export_body_text(std::span<const Page> pages, const TextConverter& convert);

// Places the note areas of all pages anew when the notes' references moved since the last
// placement. A note no reference reaches leaves the notes map (so it is not saved) but is kept
// in the shell's purged notes for the run, and comes back when a reference reappears (an undo,
// a paste). Nothing is done while a master page is edited, since its page is not in the list.
void recompose_notes(std::vector<Page>& pages, Shell& shell, const page::PageLayout& layout);

// What decided the last placement of a frame-to-frame caller: the note references of the pages
// in reading order, the notes there were and the placement they gave.
struct NoteRefsWatch {
    std::vector<std::pair<std::size_t, std::uint32_t>> refs;  // page, note id of every reference run
    std::vector<std::uint32_t> ids;                            // the notes' ids
    std::vector<std::pair<std::uint32_t, std::size_t>> key;    // the shell's note-layout key after it
    bool valid = false;
    // Every text the references are read from, in reading order, known by its revision: a text
    // holding a revision read before holds the same references, so its runs are not read again.
    struct Text {
        std::uint64_t revision = 0;
        std::uint32_t first = 0;  // its note ids in `text_notes`
        std::uint32_t count = 0;
    };
    std::vector<Text> texts;
    std::vector<std::uint32_t> text_notes;
    std::uint64_t newest = 0;  // the highest revision in `texts`
    // Where each page's references start in `refs`, and its texts in `texts`, and one past the
    // last page's: a look that reads only some pages again takes the others' from there.
    std::vector<std::size_t> page_first;
    std::vector<std::size_t> text_page_first;
    document::PageWatch pages;
    // The references of the pages a look read again, and where each page's end; kept for their
    // capacity.
    std::vector<std::pair<std::size_t, std::uint32_t>> named_refs;
    std::vector<std::size_t> named_ends;
    // Kept for their capacity.
    std::vector<std::pair<std::size_t, std::uint32_t>> scratch;
    std::vector<Text> next_texts;
    std::vector<std::uint32_t> next_notes;
    std::vector<std::pair<std::uint64_t, std::size_t>> by_revision;
    std::size_t reread = 0;  // texts whose runs the last look read
};

// The same, but looks for the references first: while they, the notes and the placement are as
// the watch last saw them, nothing is moved or placed. When only texts on the pages around
// `current` changed, only those pages are read; any page gives the same placement.
void recompose_notes(std::vector<Page>& pages, Shell& shell, const page::PageLayout& layout, NoteRefsWatch& watch,
                     std::size_t current = 0);

}  // namespace ui
