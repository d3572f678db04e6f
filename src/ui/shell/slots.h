// Everything the pass lends to one panel, window or step, and the panels, windows and steps
// whose insides are their own: the pass decides when each is shown, where it lies and when it
// runs; the functions below draw or do the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/document.h"
#include "model/page.h"
#include "text/richtext.h"
#include "tools/tool_states.h"
#include "ui/canvas/canvas_input.h"
#include "ui/shell/pass.h"
#include "ui/shell/shell.h"

struct ImGuiContext;
namespace text {
class FontLibrary;
}
namespace view {
struct Viewport;
}

namespace ui {

struct PassCaches;

// The application's fields and the pass's own values, as lent to the panels and steps.
struct Pass {
    ImGuiContext* ctx;
    std::vector<Page>& pages;
    std::size_t& current;
    page::PageLayout& layout;
    tools::Tool& tool;
    tools::PenState& pen;
    tools::EllipseDrag& ellipse_drag;
    tools::ShapeState& shape;
    tools::TableDrag& table_tool;
    tools::BrushState& brush;
    std::optional<tools::SelectDrag>& select_drag;
    std::optional<tools::DirectDrag>& direct_drag;
    std::optional<tools::GradientDrag>& gradient_drag;
    std::vector<document::Object>& clipboard;
    std::optional<richtext::RichText>& text_clipboard;
    const text::FontLibrary& fonts;
    view::Viewport& view;
    RulerGrab& ruler_grab;
    Shell& shell;
    Memory& memory;
    PassCaches& caches;
    Requests requests;
    std::size_t entry_page = 0;       // the current page when the pass began
    std::size_t current_copy = 0;     // copies for the menu bar and the canvas, taken before them
    std::size_t page_count = 0;
    std::size_t match_count = 0;      // for the find bar
    bool full_text = false;           // the current page's switch, read once before the panels
    bool carried_full_text = false;   // the page changed from one in full-text mode
    DeleteAnswer delete_answer = DeleteAnswer::None;  // of "Delete page?" in this pass

    document::Document& page() { return pages[current].doc; }
};

// ---- Pages (the page list's panel and windows) ----------------------------------------------
void pages_panel(Pass& pass);
void delete_page_window(Pass& pass, DeleteAnswer& answer);
void page_layout_window(Pass& pass);
void page_setup_window(Pass& pass);

// ---- Bars and panels --------------------------------------------------------------------------
void menu_bar(Pass& pass);
void menu_keys(Pass& pass);
void find_bar(Pass& pass);
void full_text_bar(Pass& pass);
void paragraph_toolbar(Pass& pass);
void text_toolbar(Pass& pass);
// The tab strip; may change the tab shown.
void ribbon_tabs(Pass& pass, RibbonTab& tab);
void control_strip(Pass& pass);
void table_ribbon(Pass& pass);
void view_ribbon(Pass& pass);
void tool_palette(Pass& pass);
void object_ribbon(Pass& pass);
void status_bar(Pass& pass);
void canvas_panel(Pass& pass);
void master_bar(Pass& pass);
void start_screen(Pass& pass, std::optional<FileAction>& action);

// ---- Bodies of floating windows ---------------------------------------------------------------
void about_window(Pass& pass);
void stroke_window(Pass& pass);
void layers_panel(Pass& pass);
void wrap_window(Pass& pass);
void borders_window(Pass& pass);
void unsaved_changes_window(Pass& pass);
void bookmarks_window(Pass& pass);
void document_colors_window(Pass& pass);
void word_count_window(Pass& pass);
void text_import_window(Pass& pass);
void comments_window(Pass& pass);
void swatches_window(Pass& pass);
void graphic_styles_window(Pass& pass);
void font_editor_window(Pass& pass);
void insert_character_window(Pass& pass);
void document_fonts_window(Pass& pass);
void notes_window(Pass& pass);
void update_window(Pass& pass);
void missing_fonts_window(Pass& pass);
// The Styles window and its style editor, both shown while the dialog's state is kept.
void styles_dialog_window(Pass& pass);

// ---- Steps carried out by the pass ------------------------------------------------------------
void arrange_keys(Pass& pass);
void edit_keys(Pass& pass);
void tool_housekeeping(Pass& pass);
void measure_point_text(Pass& pass);
void zoom_keys(Pass& pass);
void history_request(Pass& pass);
void body_text_entry(Pass& pass);
void wrap_and_kerning(Pass& pass);
void view_toggles(Pass& pass);
void master_page_action(Pass& pass);
void text_flow_command(Pass& pass);
void body_template_request(Pass& pass);
void body_click(Pass& pass);
void body_edit_settlement(Pass& pass);
void find_step(Pass& pass);
void toc_request(Pass& pass);

}  // namespace ui
