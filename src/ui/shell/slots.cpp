// Panels, windows and steps of the pass that are not built yet: each shows nothing or does
// nothing until its own code takes its place here.
#include "ui/shell/slots.h"

namespace ui {

void find_bar(Pass&) {}
void text_toolbar(Pass&) {}
void control_strip(Pass&) {}
void table_ribbon(Pass&) {}
void view_ribbon(Pass&) {}
void object_ribbon(Pass&) {}
void master_bar(Pass&) {}

void stroke_window(Pass&) {}
void layers_panel(Pass&) {}
void wrap_window(Pass&) {}
void borders_window(Pass&) {}
void document_colors_window(Pass&) {}
void comments_window(Pass&) {}
void swatches_window(Pass&) {}
void graphic_styles_window(Pass&) {}
void notes_window(Pass&) {}
void styles_dialog_window(Pass&) {}


}  // namespace ui
