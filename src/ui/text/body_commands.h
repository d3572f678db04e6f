// The body flow's upkeep in the pass, on the page list and the current page index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geom.h"
#include "model/page.h"
#include "tools/body.h"
#include "tools/tool_states.h"
#include "ui/pages/pages.h"
#include "ui/shell/shell.h"

namespace text {
class FontLibrary;
}

namespace ui {

// The layout's margins for a page the flow appends, left and right exchanged when a two-sided
// layout has an odd number of pages.
page::Margins added_page_margins(const page::PageLayout& layout, std::size_t page_count);
// The current text attributes and template of a page, for the body frames made from it.
body::BodyDefaults body_defaults(const document::Document& page);
// The characters of a paragraph frame's text; 0 for any other object.
std::size_t frame_text_len(const document::Object& o);

// Leaves master editing, whose parked page goes back at the current index, before a step that
// may change the current index or the page list.
void leave_master_for_pages(std::vector<Page>& pages, std::size_t current, Shell& shell);

// Lets the flow append the pages it needs and drops the empty ones it had added.
void repaginate_body(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                     const text::FontLibrary& fonts);

// Body frames on every page up to the current one; the caret at the end of the last of them.
void body_text_entry(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout, Shell& shell);
// The Format menu's document-wide switches; a request every page already meets does nothing.
void wrap_and_kerning(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                      const text::FontLibrary& fonts, Shell& shell);
// 0 Margins, 1 Blank, 2 TwoColumn, 3 Magazine, anything else Margins.
page::PageTemplate template_of_choice(std::uint8_t choice);
void body_template(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                   const text::FontLibrary& fonts, Shell& shell, tools::Tool& tool, std::uint8_t choice);
// A click of the Body text tool at a point of the current page.
void body_click(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                const text::FontLibrary& fonts, Shell& shell, geom::Point at);
// After typing into the current page's body frame: the flow refitted, pages added or removed and
// the caret (with the current page) where the text put it.
void body_edit_settlement(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                          const text::FontLibrary& fonts, Shell& shell, std::size_t frame, std::size_t caret);
// Backspace pressed `count` times at the start of the current page's body frame: the text before
// it, on the pages before, is deleted and the caret (with the current page) goes there; a page
// the flow added and emptied goes.
void body_backspace_before_frame(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                                 const text::FontLibrary& fonts, Shell& shell, std::size_t frame, std::size_t count);

}  // namespace ui
