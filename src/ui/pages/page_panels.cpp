// The pages panel, "Delete page?", Page Layout and Page Setup at their places in the pass.
#include "ui/pages/pages_panel.h"
#include "ui/shell/slots.h"

namespace ui {

void pages_panel(Pass& pass) {
    const PagesPanelRequests r = draw_pages_panel(pass.pages, pass.current, pass.layout, pass.shell.unsaved);
    if (r.delete_page) pass.memory.set(mem::kDeletePage, true);
    if (r.page_setup) pass.memory.set(mem::kPageSetupOpen, true);
}

void delete_page_window(Pass& pass, DeleteAnswer& answer) {
    switch (draw_delete_page_prompt(pass.current)) {
        case DeleteChoice::Delete: answer = DeleteAnswer::Delete; break;
        case DeleteChoice::Cancel: answer = DeleteAnswer::Cancel; break;
        case DeleteChoice::None: break;
    }
}

void page_layout_window(Pass& pass) { draw_page_layout(pass.layout, pass.shell.unsaved); }

void page_setup_window(Pass& pass) { draw_page_setup(pass.page()); }

}  // namespace ui
