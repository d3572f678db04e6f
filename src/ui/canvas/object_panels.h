// Controls the object panels share with other panels: the row that edits one border line, and
// the Stroke window's brush tabs.
#pragma once

#include <cstddef>
#include <optional>

#include "model/document.h"

namespace ui {

// One border line: a switch, its width, colour and style, and with `with_radius` its corner
// radius on a second row. The edited border when anything changed in this frame.
std::optional<document::FrameBorder> border_row(const char* label, const document::FrameBorder& border,
                                                bool with_radius);

// The "Brush" (calligraphic) or "Pattern" (spray) tab of the Stroke window: the family's listed
// brushes, the active brush's parameters and its place in the library.
void stroke_tab_brush(document::Document& page, bool primary_is_path, std::size_t primary, bool pattern);

}  // namespace ui
