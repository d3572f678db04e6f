// Pieces the text ribbon's groups share: labels with hover texts of their own, separators
// between clusters of a wrapping row, and the width of a label with its control.
#pragma once

namespace ui {

class WrapRow;

namespace ribbon {

// A label whose hover text is its own (not the control's after it).
void label(const char* text, const char* hover);
// A short vertical line between clusters of the row.
void separator(WrapRow& row);
// A label and its control, kept on one line.
float pair_width(const char* text, float control);

}  // namespace ribbon
}  // namespace ui
