// The bar above the full-text column: the column's colour theme and the way back to the pages.
#pragma once

#include <array>
#include <vector>

namespace document {
struct Document;
}

namespace ui {

// Leaves full-text mode on the page: editing ends with the caret kept as an empty selection,
// and nothing stays selected.
void leave_full_text(document::Document& page);

// Draws the bar's row and acts on its clicks. Returns which of "Colored", "Light", "Dark" and
// "Full Text" were drawn selected: every click of the frame is taken before any button is drawn,
// so a click shows at once.
std::array<bool, 4> full_text_bar_body(document::Document& page);
// The bar's fixed labels and hover texts.
std::vector<const char*> full_text_bar_texts();

}  // namespace ui
