// The Paragraph dialog's working copy: the block settings of the paragraph at the selection
// start, edited in the dialog and written to the selected paragraphs only on Apply or OK. The
// dialog is open exactly while a copy is kept under `mem::kParagraphDialog`; an opener stores a
// freshly seeded copy, replacing one that is open.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "text/richtext.h"

namespace document {
struct Document;
}

namespace ui {

class Memory;

struct ParaDlg {
    std::string language;  // empty: automatic
    // The band behind the paragraph as the toolkit's colour: sRGB bytes with alpha, the alpha
    // multiplied into the colour channels; none: no band (a gradient background seeds none).
    std::optional<std::array<std::uint8_t, 4>> shading;
    double left_indent = 0, right_indent = 0, first_indent = 0;
    double space_before = 0, space_after = 0;
    double leading = 1.2;
    double line_exact = 0;  // up to 0.5: no exact pitch
    bool widow_orphan = false, keep_lines = false, keep_with_next = false, page_break_before = false;
    bool auto_hyphenate = false;
    richtext::Align align = richtext::Align::Left;
    std::uint8_t drop_lines = 0;

    // The copy for the paragraph at the page's selection start; the default paragraph's values
    // when no text block is edited.
    static ParaDlg seed(const document::Document& doc);
    friend bool operator==(const ParaDlg&, const ParaDlg&) = default;
};

// Opens the dialog on the page: a fresh seed replaces any copy that was open.
void open_paragraph_dialog(Memory& memory, const document::Document& doc);

}  // namespace ui
