// Drawing pieces the Styles window shares with its style editor.
#pragma once

#include "base/color.h"
#include "text/richtext.h"

namespace ui {

// A framed sample: a dimmed previous paragraph, "Sample Text …" at the size (held to 8 … 24), in
// the colour and flags, aligned as given, and a dimmed following paragraph. The interface font
// stands in for the style's.
void style_sample_preview(bool bold, bool italic, bool underline, double size, const color::Hsva& colour,
                          richtext::Align align);

}  // namespace ui
