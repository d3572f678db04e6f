// The Swatches and Document Colors windows: the project's named fills and its plain list of
// opaque colours, taken from the selection and applied to it. Both lists belong to the project,
// so every change of either marks the project unsaved: the page's undo history never sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/document.h"
#include "ui/shell/shell.h"

namespace ui {

// ---- Swatches -----------------------------------------------------------------------------------

// The fill as a swatch stores and applies it: a gradient keeps its kind, colours and stops and
// takes the default placement of its kind.
document::FillStyle without_placement(document::FillStyle fill);

// "+ Fill": the primary path's fill, else (no primary path) the page's current fill, appended
// under a free name made from "Fill". False when there is no fill to add.
bool add_fill_swatch(Shell& shell, const document::Document& page);
// "+ Stroke": the primary path's stroke colour while its stroke is on, else (no primary path)
// the page's current stroke colour, as a solid swatch named from "Stroke". False when there is
// none.
bool add_stroke_swatch(Shell& shell, const document::Document& page);

// A click on a chip and "Apply to Fill": the swatch's fill on the selection (the current fill
// with nothing selected).
void apply_swatch_fill(document::Document& page, const document::Swatch& swatch);
// Whether "Apply to Stroke" is offered: solid swatches only.
bool offers_stroke(const document::Swatch& swatch);
// "Apply to Stroke"; false for a gradient swatch.
bool apply_swatch_stroke(document::Document& page, const document::Swatch& swatch);

// "OK" of the rename row: the name made free against the other swatches' names ("Untitled" for
// blank text). False when the swatch is gone or its name stays as it was.
bool rename_swatch(Shell& shell, std::size_t index, std::string_view text);
// The "Delete" item. False when the swatch is gone.
bool delete_swatch(Shell& shell, std::size_t index);

// ---- Document colours ---------------------------------------------------------------------------

// The colour as the list keeps it: 8-bit sRGB packed 0xRRGGBBAA with alpha 255.
std::uint32_t opaque_entry(const color::Hsva& colour);
// A list entry as the solid fill a click applies (its alpha is ignored).
document::FillStyle entry_fill(std::uint32_t entry);

// "+ Add the selection's fill colour": the primary path's solid colour or gradient start
// colour, unless the list holds it already. False when nothing was added.
bool add_document_color(Shell& shell, const document::Document& page);
// A right-click on a chip. False when the entry is gone.
bool remove_document_color(Shell& shell, std::size_t index);
// "Clear palette". False when the list was empty already.
bool clear_document_colors(Shell& shell);

}  // namespace ui
