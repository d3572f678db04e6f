// The Paragraph dialog's working copy: the block settings of the paragraph at the selection
// start, edited in the dialog and written to the selected paragraphs only on Apply or OK. The
// dialog is open exactly while a copy is kept under `mem::kParagraphDialog`; an opener stores a
// freshly seeded copy, replacing one that is open.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/richtext.h"

namespace document {
struct Document;
}

namespace ui {

class Memory;

struct ParaDlg {
    std::string language;  // empty: automatic
    // The band behind the paragraph: straight sRGB bytes with their alpha; none: no band.
    std::optional<std::array<std::uint8_t, 4>> shading;
    // The seeded background is one the copy cannot hold (a gradient) and Shading was left alone:
    // writing keeps each paragraph's background as it is rather than removing it.
    bool keep_background = false;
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
    // Writes every value of the copy into a paragraph's style; lists, tab stops, the drop
    // capital's character count and the named style stay.
    void write(richtext::ParagraphStyle& p) const;
    friend bool operator==(const ParaDlg&, const ParaDlg&) = default;
};

// Shading ticked: an opaque light grey band.
inline constexpr std::array<std::uint8_t, 4> kDefaultShading = {230, 230, 230, 255};

// Opens the dialog on the page: a fresh seed replaces any copy that was open.
void open_paragraph_dialog(Memory& memory, const document::Document& doc);

// ---- Preview ------------------------------------------------------------------------------------

// One stroke of the schematic preview, in screen pixels: a ghost line of the neighbouring
// paragraphs, or an ink line of the paragraph itself.
struct PreviewStroke {
    float x0, x1, y;
    bool ink;
    friend bool operator==(const PreviewStroke&, const PreviewStroke&) = default;
};
inline constexpr float kParaPreviewHeight = 84;
// The strokes of the preview in the box from (left, top) to (right, bottom), in drawing order:
// two ghost lines, three ink lines, then ghost lines of the next paragraph down to the bottom.
std::vector<PreviewStroke> para_preview(const ParaDlg& d, float left, float top, float right, float bottom);

// ---- Window -------------------------------------------------------------------------------------

// The "Paragraph" window while a copy is stored and the page edits a paragraph frame: the copy
// is dropped when the frame is no longer edited, or on OK, Cancel and the close button.
void paragraph_dialog(Memory& memory, document::Document& doc);

}  // namespace ui
