// Keys, text and the clipboard while text is edited on the canvas: in a table cell, a paragraph
// frame (the body's frames among them) or a point text; how a click or drag moves the caret or
// ends the editing, and how an emptied frame or point text goes away with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "editing/autocorrect.h"
#include "model/history.h"
#include "text/richtext.h"
#include "tools/tool_states.h"
#include "ui/shell/input.h"

namespace document {
struct Document;
struct Object;
struct CellEdit;
}  // namespace document
namespace text {
class FontLibrary;
}
namespace view {
struct Viewport;
}

namespace ui {

class Memory;
struct CanvasResponse;

// Makes the frame the only selection and the page's edited frame, the caret at `caret`.
void enter_para_edit(document::Document& page, std::size_t index, std::size_t caret);
// Edits a cell of a table, the caret at the end of the cell's text (0 when there is no such cell).
void enter_table_cell(document::Document& page, std::size_t table, std::size_t row, std::size_t col);

// The caret position under a screen point in a laid-out paragraph frame; 0 for anything else,
// and for a frame whose transform cannot be inverted.
std::size_t caret_from_point(std::span<const document::Object> objects, std::size_t index,
                             const view::Viewport& view, double sx, double sy);
// The caret position under a screen point in a point text; none for any other object.
std::optional<std::size_t> text_caret_from_point(const document::Document& page, std::size_t index,
                                                 const view::Viewport& view, const text::FontLibrary& fonts,
                                                 double sx, double sy);
// The topmost table cell under a page point: (table, row, column). Tables whose transform cannot
// be inverted are passed over.
std::optional<document::CellEdit> table_cell_at(std::span<const document::Object> objects, double x, double y);

// The four switches of the autocorrect option bits (quotes 1, dashes 2, lists 4, capitals 8).
autocorrect::Options autocorrect_options(std::uint8_t bits);

// What the text handlers need beside the page and the frame's events.
struct TextInputContext {
    const CanvasResponse& r;
    tools::Tool tool;
    const view::Viewport& view;
    const text::FontLibrary& fonts;
    std::optional<richtext::RichText>& clipboard;  // the rich-text clipboard
    history::History& history;
    autocorrect::Options options;
    Memory& memory;  // keeps the copy text
};

// The cell being edited; always ends the frame's handling.
void table_cell_input(document::Document& page, const FrameEvents& events, TextInputContext& cx);

// The frame being edited. Returns the body edit to settle (frame, caret) when the text of a
// flowing body frame changed; `pass_on` tells whether the tool still gets the pointer.
struct ParagraphResult {
    std::optional<std::pair<std::size_t, std::size_t>> body_edit;
    // (frame, how many) Backspaces at the start of a flowing body frame, for the pass to take
    // from the frames before it.
    std::optional<std::pair<std::size_t, std::size_t>> body_back;
    bool pass_on = false;
};
ParagraphResult paragraph_input(document::Document& page, const FrameEvents& events, TextInputContext& cx);

// The point text being edited (the Type tool's keys and text).
void point_text_input(document::Document& page, const FrameEvents& events, TextInputContext& cx);

// Removes object i when it is a paragraph frame with no text that is not one of the page's body
// frames, or a point text with no text; the selection is then cleared. True when removed.
bool remove_if_empty(document::Document& page, std::size_t i);

}  // namespace ui
