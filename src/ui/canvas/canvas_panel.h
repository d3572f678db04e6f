// The canvas panel: the central area's interaction, read from the toolkit into the plain record
// the canvas input takes, the full-text view's input, and the rulers painted over the page.
#pragma once

#include <optional>

#include "ui/canvas/canvas_input.h"
#include "ui/canvas/fulltext.h"
#include "ui/shell/layout.h"

namespace ui {

class Memory;

// The canvas's response of this frame: an invisible button over the whole rectangle. A click is
// a release that never passed the toolkit's drag threshold; a drag starts where that threshold
// is passed and reports the press position then.
CanvasResponse canvas_response(Memory& memory, const Rect& rect);

// The full-text view's input record of the frame, from the canvas's response and the events.
FullTextEvent full_text_event(const CanvasResponse& r, const FrameEvents& events);

// The content span of the page stack that the view frames: a two-page spread's, or none.
std::optional<std::pair<double, double>> spread_span(bool spread, std::size_t current, double page_w);

}  // namespace ui
