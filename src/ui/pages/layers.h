// The Layers window: the current page's objects from the topmost down, selected by a click and
// restacked by dragging one row onto another. The decisions are the plain functions below.
#pragma once

#include <cstddef>

#include "base/geom.h"
#include "model/document.h"
#include "model/view.h"

namespace ui {

// The canvas offset that brings a page box into the work area: per axis, a box not wholly
// inside is moved to the work area narrowed by 24 on both sides, its near edge to the near
// edge when it is larger than that area or lies before it, else its far edge to the far edge.
geom::Point scroll_into_view(const view::Viewport& view, const geom::Rect& box);

// A click on a row: with Shift or the command key the object joins or leaves the selection,
// else it is selected alone; then the canvas scrolls to it. Nothing for an index past the end.
void layers_click(document::Document& page, view::Viewport& view, std::size_t index, bool toggle);

// The object a row shows: row 0 is the topmost object.
inline std::size_t layer_object(std::size_t count, std::size_t row) { return count - 1 - row; }

}  // namespace ui
