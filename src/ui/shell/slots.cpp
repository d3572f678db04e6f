// Panels, windows and steps of the pass that are not built yet: each shows nothing or does
// nothing until its own code takes its place here.
#include "ui/shell/slots.h"

namespace ui {

void font_editor_window(Pass&) {}
void document_fonts_window(Pass&) {}
void missing_fonts_window(Pass&) {}


}  // namespace ui
