// The bar shown while a master page is edited: which master, its variants, its header and
// footer areas, and the way back to the page. The decisions are the plain functions below.
#pragma once

#include <cstdint>
#include <string>

#include "model/document.h"
#include "model/page.h"

namespace ui {

// A variant button's label: "Default", "Even pages", "First page"; the two optional variants
// carry " +" while the master does not have them yet (no master: none exists).
std::string variant_label(const document::Master* master, std::uint8_t variant);

// Whether the document has a paragraph frame of that role.
bool has_area(const document::Document& doc, document::FrameRole role);

// A header or footer area: a text frame as wide as the page inside the layout's side margins
// (at least 50), at the left margin and 36 from the top, or with its line 36 above the bottom.
document::Object area_frame(const document::Document& doc, const page::PageLayout& layout, document::FrameRole role);

// The "Header" and "Footer" toggles: removes every frame of the role, or adds one on top.
void toggle_area(document::Document& doc, const page::PageLayout& layout, document::FrameRole role);

}  // namespace ui
