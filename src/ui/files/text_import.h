// The Import Text File window: a preview of the chosen file in the encoding the user picks, and
// the import that replaces the open document with the text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/page.h"
#include "ui/shell/shell.h"

namespace text {
class FontLibrary;
}

namespace ui {

inline constexpr std::size_t kPreviewLines = 40;

// The combo box's text for an encoding key: "Auto-detect — " and the detected label for "auto",
// the encoding's label for the others, nothing for a key that names none.
std::string encoding_combo_text(std::string_view key, std::string_view detected);

// The preview of the chosen encoding, made again only when the choice changed.
const std::string& import_preview(TextImport& import);

// Decodes the pending file in the chosen encoding and replaces the open document with the text:
// unsaved, without a path, with the project-wide lists of a new document. Master editing is
// left first, so that no parked page outlives the document it came from. Nothing happens while
// no import is pending.
void import_text(std::vector<Page>& pages, std::size_t& current, page::PageLayout& layout,
                 const text::FontLibrary& fonts, Shell& shell);

}  // namespace ui
