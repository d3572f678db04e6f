// The pages panel, "Delete page?", Page Layout and Page Setup.
#include "ui/slots.h"

namespace ui {

void pages_panel(Pass&) {}
void delete_page_window(Pass&, DeleteAnswer&) {}
void page_layout_window(Pass&) {}
void page_setup_window(Pass&) {}

}  // namespace ui
