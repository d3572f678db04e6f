// Panels, windows and steps of the pass that are not built yet: each shows nothing or does
// nothing until its own code takes its place here.
#include "ui/shell/slots.h"

namespace ui {

void control_strip(Pass&) {}
void object_ribbon(Pass&) {}

void stroke_window(Pass&) {}
void wrap_window(Pass&) {}
void borders_window(Pass&) {}

}  // namespace ui
