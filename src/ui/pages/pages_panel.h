// The pages panel (thumbnails or a navigator, "+", "-" and "Page Setup"), the "Delete page?"
// confirmation, the Page Layout and Page Setup windows and the "Hide Body" toggle. The decisions
// are plain functions over the page list; the drawing functions are a thin layer over them that
// the frame's user-interface pass places and calls.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "model/page.h"
#include "ui/shell/shell.h"

namespace ui {

// ---- Decisions ----------------------------------------------------------------------------------

inline constexpr std::size_t kMaxThumbnails = 8;
inline constexpr double kThumbnailHeight = 34.0;

// More pages than thumbnails fit: the navigator replaces them.
bool pages_use_navigator(std::size_t count);
// A thumbnail's width for a page of that size: the aspect clamped to 0.4 … 2.5, at least 18.
double thumbnail_width(double page_width, double page_height);
// The width kept for the thumbnails or the navigator before "+": as many thumbnails as are ever
// shown, each `thumbnail` wide with `spacing` after it. "+" then stays under the pointer while
// pages are added; a second click there used to land on the new page's thumbnail.
double page_strip_width(double thumbnail, double spacing);
// "Page {} / {}".
std::string navigator_label(std::size_t current, std::size_t count);
// "Page {}", or where a master's use starts "Page {} — master “{}” starts here".
std::string thumbnail_tooltip(std::size_t index, const std::optional<std::string>& master);

enum class PageNav { First, Previous, Next, Last };
inline constexpr std::array<std::string_view, 4> kPageNavNames{"First", "Previous", "Next", "Last"};
bool page_nav_enabled(PageNav nav, std::size_t current, std::size_t count);
// The page the button goes to; the current one when it is disabled.
std::size_t page_nav_target(PageNav nav, std::size_t current, std::size_t count);

// "+": a page after the current one with its size, orientation, background, text attributes,
// body template and wrap and kerning switches, and nothing else; it becomes current. Its undo
// history starts from it as inserted, so a first undo there never resets what was copied.
void insert_page_after(std::vector<Page>& pages, std::size_t& current, bool& unsaved);
// Whether a page can go without asking: it holds nothing but body frames without text.
bool page_removable_at_once(const document::Document& page);
// "-": removes an empty current page at once, else asks. True when the "Delete page?" window is
// to open. Nothing happens with a single page.
bool remove_page_clicked(std::vector<Page>& pages, std::size_t& current, bool& unsaved);
// The current page and its history dropped, the current index kept in the list; never the only
// page.
void delete_current_page(std::vector<Page>& pages, std::size_t& current, bool& unsaved);
// "Delete page {} and everything on it?".
std::string delete_prompt(std::size_t current);

// The margin rows: "Top", "Bottom", then "Left" and "Right", or "Inside" and "Outside" for facing
// pages.
std::array<std::string_view, 4> margin_labels(bool two_sided);
// "Document default" for a page that follows the layout's size, else the size's label.
std::string_view setup_size_label(const std::optional<page::PageSize>& size);
// The "None" toggle: a background goes; without one, the colour shown becomes the background.
void toggle_no_background(document::Document& page, const color::Hsva& shown);

// ---- Drawing (inside a toolkit frame) -----------------------------------------------------------
// The insides only: the user-interface pass places the panel, opens and closes the windows and
// keeps their open flags.

// What the pages panel asks the pass to open.
struct PagesPanelRequests {
    bool delete_page = false;  // "Delete page?" for a page with content
    bool page_setup = false;
};
// The row of the pages panel, drawn into the current window: the label, thumbnails or the
// navigator, "+", "-" and "Page Setup".
PagesPanelRequests draw_pages_panel(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                                    bool& unsaved);
enum class DeleteChoice { None, Delete, Cancel };
// The body of "Delete page?": the question and its two buttons.
DeleteChoice draw_delete_page_prompt(std::size_t current);
// The body of Page Setup, on the current page.
void draw_page_setup(document::Document& page);
// The body of Page Layout, on the project layout; a change marks the document unsaved.
void draw_page_layout(page::PageLayout& layout, bool& unsaved);
// "Hide Body" for the current page; `enabled` as the hosting bar says.
void draw_hide_body_toggle(document::Document& page, bool enabled);

}  // namespace ui
