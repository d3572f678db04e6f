// The Bookmarks window: saved views of the document (page, scroll position, zoom and the selected
// object), added from the current view, renamed in place, gone back to and deleted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "file/file_io.h"
#include "model/view.h"
#include "ui/shell/shell.h"

namespace ui {

// What the window asked for in one frame; carried out after it, go-to before delete.
struct BookmarkAnswers {
    bool add = false;      // a bookmark of the current view
    bool renamed = false;  // a name was edited in place
    std::optional<std::size_t> go;
    std::optional<std::size_t> remove;
};

// Appends "Bookmark n" (n the list's new length) of the current view and selection.
void add_bookmark(std::vector<file_io::Bookmark>& list, const document::Document& page, std::size_t current,
                  const view::Viewport& view);

// "p" and the 1-based page number.
std::string bookmark_page_label(const file_io::Bookmark& b);

// Goes to the bookmark: its page when that still exists, its view, and its object as the only
// selection when the page holds it. Master editing is left first, so the page list is whole. A
// zoom read from a file is kept to the viewport's range and pan values that are not numbers are
// ignored, so no screen mapping divides by zero.
void go_to_bookmark(const file_io::Bookmark& b, std::vector<Page>& pages, std::size_t& current, view::Viewport& view,
                    Shell& shell);

// Carries out the answers of one frame. Bookmarks are kept in the project, so adding, renaming
// and deleting one leave it unsaved.
void answer_bookmarks(const BookmarkAnswers& a, std::vector<Page>& pages, std::size_t& current, view::Viewport& view,
                      Shell& shell);

}  // namespace ui
