// The menus' tables and what their items do. Nothing here draws: the toolkit layer reads the
// tables, and tests act on them directly.
//
// [SECTION] Items and titles
// [SECTION] File
// [SECTION] Edit
// [SECTION] View
// [SECTION] Help
// [SECTION] View controls
#include "ui/menus/menus.h"

#include "platform/spawn.h"
#include "tools/edit.h"
#include "tools/object_list.h"
#include "ui/canvas/canvas_panel.h"
#include "ui/canvas/full_text_bar.h"
#include "ui/files/file_action.h"
#include "ui/files/file_services.h"
#include "ui/files/recent.h"
#include "ui/shell/clipboard.h"
#include "ui/windows/update_check.h"

#include <cmath>

namespace ui {

// ---- [SECTION] Items and titles ----------------------------------------------------------------

bool item_enabled(const MenuItem& item, const MenuEnv& env) { return !item.enabled || item.enabled(env); }

// Labels are compared as stored, shortcut glyphs included: "Undo" alone does not find the Undo
// item. The result points into the table passed in, and the first match wins.
const MenuItem* find_item(std::span<const MenuItem> items, std::string_view label) {
    for (const MenuItem& it : items)
        if (it.kind != ItemKind::Separator && it.label == label) return &it;
    return nullptr;
}

// One shared instance, built on the first call. The reference is mutable, so a service replaced
// through it is replaced for later callers too.
MenuServices& system_menu_services() {
    static MenuServices services{system_file_services().dialogs, platform::start_detached, fetch_update};
    return services;
}

// The first case that fits decides. A cell being edited outranks the selection, so commands act at
// that cell; a selected table is targeted at its cell 0, 0; the Table tool alone shows the menu
// without a target.
TableMenu table_menu(const document::Document& page, tools::Tool tool) {
    if (page.edit_cell) return {true, TableTarget{page.edit_cell->table, page.edit_cell->row, page.edit_cell->col}};
    // The primary index is checked against the object count before it is used, so a stale one
    // falls through to the tool test.
    if (page.primary && *page.primary < page.objects.size() &&
        page.objects[*page.primary].get_if<document::TableObject>())
        return {true, TableTarget{*page.primary, 0, 0}};
    if (tool == tools::Tool::Table) return {true, std::nullopt};
    return {};
}

namespace {
// Has to match kMenuTitles in titles and order apart from "Table"; nothing derives one from the
// other.
constexpr std::array<std::string_view, 8> kTitlesWithoutTable = {"File", "Edit",   "Format", "View",
                                                                  "Page", "Object", "Text",   "Help"};
}  // namespace

// Returns a view of one of two constant arrays, nine titles or eight, so the result outlives the
// call.
std::span<const std::string_view> menu_titles(const document::Document& page, tools::Tool tool) {
    if (table_menu(page, tool).shown) return kMenuTitles;
    return kTitlesWithoutTable;
}

namespace {

constexpr MenuItem kSeparator{.kind = ItemKind::Separator};

// Tests that a primary selection exists, not that its index is still in range.
bool has_primary(const MenuEnv& e) { return e.page().primary.has_value(); }

// ---- [SECTION] File ----------------------------------------------------------------------------

template <class Action>
void store(MenuEnv& e) {
    // A later choice replaces the pending one, and with it any path it held.
    e.requests.file_action = Action{};
}

// The file commands just leave a request in e.requests for its reader to carry out; choosing Save
// and then Open before it is read leaves Open alone. Page Layout instead sets a flag in the
// memory, and the submenu entries carry no action.
constexpr MenuItem kFileMenu[] = {
    {.label = "New Document", .act = store<file_action::New>},
    {.label = "Open\u2026", .act = store<file_action::Open>},
    {.kind = ItemKind::Submenu,
     .label = "Open Recent",
     .enabled = [](const MenuEnv& e) { return !e.shell.recent.empty(); },
     .sub = Submenu::OpenRecent},
    kSeparator,
    {.label = "Save", .act = store<file_action::Save>},
    {.label = "Save As\u2026", .act = store<file_action::SaveAs>},
    kSeparator,
    {.kind = ItemKind::Submenu, .label = "Import", .sub = Submenu::Import},
    {.kind = ItemKind::Submenu, .label = "Export", .sub = Submenu::Export},
    kSeparator,
    kSeparator,
    {.label = "Print\u2026",
     .hover = "Renders the document to PDF and opens the system print path",
     .act = store<file_action::Print>},
    kSeparator,
    {.label = "Page Layout\u2026", .act = [](MenuEnv& e) { e.memory.set(mem::kPageLayoutOpen, true); }},
    kSeparator,
    {.label = "Exit", .hover = "Quit Pagera (prompts if there are unsaved changes)", .act = store<file_action::Quit>},
};

constexpr MenuItem kExportMenu[] = {
    {.label = "PDF\u2026", .act = store<file_action::ExportPdf>},
    {.label = "Word (.docx)\u2026", .act = store<file_action::ExportDocx>},
    {.label = "EPUB (.epub)\u2026", .act = store<file_action::ExportEpub>},
    {.label = "SVG (current page)\u2026", .act = store<file_action::ExportSvg>},
    {.label = "Markdown\u2026", .act = store<file_action::ExportMarkdown>},
    {.label = "Plain Text\u2026", .act = store<file_action::ExportText>},
};

// ---- [SECTION] Edit ----------------------------------------------------------------------------

void cut(MenuEnv& e) {
    document::Document& page = e.page();
    // Taken out through the removal that keeps editing targets right: text being edited in a
    // frame that goes ends, and one above it follows its frame down.
    e.clipboard = edit::copy(page);
    // The copy above comes first, while the objects still exist. The indices are held in a list of
    // their own, so removal does not depend on the page's selection, which changes as objects go.
    const std::vector<std::size_t> taken = edit::selection_indices(page);
    tools::delete_objects(page, taken);
}

void paste(MenuEnv& e) {
    // The program's own objects win over whatever another program put on the system clipboard.
    if (!e.clipboard.empty()) edit::paste(e.page(), e.clipboard);
    else system_paste(e.page(), e.view);
}

// Without `replace` the replace mode is left as it was, so Find on a panel already showing Replace
// does not fold it.
void open_find(MenuEnv& e, bool replace) {
    e.shell.find.open = true;
    e.shell.find.focus_request = true;
    if (replace) e.shell.find.replace_mode = true;
}

// Undo and Redo leave a request, while the editing items below act at once. Paste has no enabled
// test: with the program's clipboard empty it still tries the system's.
constexpr MenuItem kEditMenu[] = {
    {.label = "Undo  \u2318Z", .act = [](MenuEnv& e) { e.requests.history = HistoryRequest::Undo; }},
    {.label = "Redo  \u21E7\u2318Z", .act = [](MenuEnv& e) { e.requests.history = HistoryRequest::Redo; }},
    kSeparator,
    {.label = "Cut  \u2318X", .enabled = has_primary, .act = cut},
    {.label = "Copy  \u2318C", .enabled = has_primary, .act = [](MenuEnv& e) { e.clipboard = edit::copy(e.page()); }},
    {.label = "Paste  \u2318V", .act = paste},
    {.label = "Duplicate  \u2318D", .enabled = has_primary, .act = [](MenuEnv& e) { edit::duplicate(e.page()); }},
    {.label = "Delete", .enabled = has_primary, .act = [](MenuEnv& e) { tools::delete_selection(e.page()); }},
    kSeparator,
    {.label = "Select All  \u2318A",
     .enabled = [](const MenuEnv& e) { return !e.page().objects.empty(); },
     .act = [](MenuEnv& e) { select_all(e.page()); }},
    kSeparator,
    {.label = "Find\u2026  \u2318F", .act = [](MenuEnv& e) { open_find(e, false); }},
    {.label = "Find & Replace\u2026  \u21E7\u2318F", .act = [](MenuEnv& e) { open_find(e, true); }},
};

// ---- [SECTION] View ----------------------------------------------------------------------------

void zoom_by(MenuEnv& e, double factor) { e.view.zoom_at(e.view.view_centre.x, e.view.view_centre.y, factor); }
// This factor and zoom_out's 0.8 are reciprocals, so a step in and a step out cancel: 1.25 × 0.8 =
// 1.
void zoom_in(MenuEnv& e) { zoom_by(e, 1.25); }
void zoom_out(MenuEnv& e) { zoom_by(e, 0.8); }
// zoom_by multiplies, so reaching 1 takes the inverse of the current zoom: at 2 the factor is 0.5.
// The zoom must not be zero.
void actual_size(MenuEnv& e) { zoom_by(e, 1.0 / e.view.zoom); }

// The percentage is a template argument rather than a captured value, so each preset has functions
// of its own that a constexpr table can hold.
template <int Percent>
bool preset_on(const MenuEnv& e) {
    return zoom_preset_on(e.view.zoom, Percent);
}
template <int Percent>
void preset(MenuEnv& e) {
    // Divides the target by the current zoom: going to 150% from 0.5 gives 1.5 / 0.5 = 3, applied
    // about the view's centre.
    zoom_by(e, Percent / 100.0 / e.view.zoom);
}

// Builds an item that shows and flips one bool of the shell. The member is a template argument, so
// the lambdas capture nothing and fit the constant table.
template <bool Shell::*Flag>
constexpr MenuItem shell_window(std::string_view label) {
    return {.kind = ItemKind::Selectable,
            .label = label,
            .on = [](const MenuEnv& e) { return e.shell.*Flag; },
            .act = [](MenuEnv& e) { e.shell.*Flag = !(e.shell.*Flag); }};
}

// The counterpart for a flag stored in the page: it flips on the page that e.page() returns, and
// the menu stays open so several boxes can be ticked in a row.
template <bool document::Document::*Flag>
constexpr MenuItem page_checkbox(std::string_view label) {
    return {.kind = ItemKind::Checkbox,
            .label = label,
            .on = [](const MenuEnv& e) { return e.page().*Flag; },
            .act = [](MenuEnv& e) { e.page().*Flag = !(e.page().*Flag); },
            .stays_open = true};
}

template <int Percent>
constexpr MenuItem zoom_preset(std::string_view label) {
    return {.kind = ItemKind::Selectable, .label = label, .on = preset_on<Percent>, .act = preset<Percent>};
}

// Invisibles and margins are read from the page but toggled through a request, unlike the guide
// checkboxes, which flip the page's flag directly. The three zoom actions keep the menu open, so
// steps can be repeated.
constexpr MenuItem kViewMenu[] = {
    {.kind = ItemKind::Selectable,
     .label = "Full Text Mode",
     .on = [](const MenuEnv& e) { return e.page().full_text; },
     .act =
         [](MenuEnv& e) {
             document::Document& page = e.page();
             // Both directions start from the page's own flag. On leaving, the scroll is cleared
             // after leave_full_text, which therefore still finds the old position.
             if (!page.full_text) return enter_full_text(page);
             leave_full_text(page);
             page.full_text_scroll = 0;
         }},
    kSeparator,
    {.kind = ItemKind::Selectable,
     .label = "Single Page",
     .on = [](const MenuEnv& e) { return !e.shell.spread_view; },
     .act = [](MenuEnv& e) { show_single_page(e.shell, e.view); }},
    {.kind = ItemKind::Selectable,
     .label = "Two-Page Spread",
     .on = [](const MenuEnv& e) { return e.shell.spread_view; },
     .act = [](MenuEnv& e) { show_spread(e.shell, e.view, e.page().page_dims(e.layout).first, e.current); }},
    kSeparator,
    {.kind = ItemKind::Selectable,
     .label = "Show Invisibles",
     .hover = "Formatting marks: \u00B6, spaces, tabs",
     .on = [](const MenuEnv& e) { return e.page().show_invisibles; },
     .act = [](MenuEnv& e) { e.requests.toggle_invisibles = true; }},
    {.kind = ItemKind::Selectable,
     .label = "Show Margins",
     .on = [](const MenuEnv& e) { return e.page().margins_visible; },
     .act = [](MenuEnv& e) { e.requests.toggle_margins = true; }},
    kSeparator,
    page_checkbox<&document::Document::guides_visible>("Show Guides"),
    page_checkbox<&document::Document::snap_to_guides>("Snap to Guides"),
    {.label = "Clear Guides",
     .enabled = [](const MenuEnv& e) { return !e.page().guides.empty(); },
     .act = [](MenuEnv& e) { e.page().guides.clear(); }},
    kSeparator,
    {.kind = ItemKind::Selectable,
     .label = "Layers",
     .on = [](const MenuEnv& e) { return layers_open(e.memory); },
     .act = [](MenuEnv& e) { set_layers_open(e.memory, !layers_open(e.memory)); }},
    shell_window<&Shell::show_swatches>("Swatches"),
    shell_window<&Shell::show_gstyles>("Graphic Styles"),
    shell_window<&Shell::show_comments>("Comments"),
    shell_window<&Shell::show_bookmarks>("Bookmarks"),
    kSeparator,
    {.label = "Zoom In", .act = zoom_in, .stays_open = true},
    {.label = "Zoom Out", .act = zoom_out, .stays_open = true},
    {.label = "Actual Size (100%)", .act = actual_size, .stays_open = true},
    kSeparator,
    zoom_preset<50>("50%"),
    zoom_preset<75>("75%"),
    zoom_preset<100>("100%"),
    zoom_preset<150>("150%"),
    zoom_preset<200>("200%"),
    zoom_preset<400>("400%"),
};

// ---- [SECTION] Format --------------------------------------------------------------------------

constexpr MenuItem kFormatMenu[] = {
    {.label = "Document Fonts\u2026", .act = [](MenuEnv& e) { e.shell.show_doc_fonts = true; }},
    kSeparator,
    {.label = "Edit Font\u2026", .act = [](MenuEnv& e) { e.shell.show_font_editor = true; }},
};

// ---- [SECTION] Help ----------------------------------------------------------------------------

constexpr MenuItem kHelpMenu[] = {
    {.label = "About Pagera", .act = [](MenuEnv& e) { e.shell.show_about = true; }},
    {.label = "Check for Updates\u2026",
     .act = [](MenuEnv& e) { start_update_check(e.ctx, e.shell, e.services.fetch_update); }},
    // Without a browser nothing shows: the failure to start one is not reported.
    {.label = kWebSiteLabel, .act = [](MenuEnv& e) { (void)open_url(kWebSite, e.services.start); }},
};

// ---- [SECTION] View controls -------------------------------------------------------------------

bool body_tool(const MenuEnv& e) { return e.tool == tools::Tool::BodyText; }

// Listed in the reverse of the order shown_controls returns. An entry without `shown` is left out
// in full-text mode alone, which is why Full Text needs no `on`. Columns and Hide Body exclude
// each other through body_tool, and Hide Body has no action here because its kind sets it apart
// for the drawing.
constexpr ViewControl kViewControls[] = {
    {.label = "+", .hover = "Zoom in", .act = zoom_in},
    {.kind = ControlKind::Zoom, .hover = "Reset to 100%", .act = actual_size},
    {.label = "-", .hover = "Zoom out", .act = zoom_out},
    {.kind = ControlKind::Separator},
    {.kind = ControlKind::Selectable,
     .label = "Full Text",
     .hover = "Full-text mode \u2014 edit the whole document as one continuous column",
     .act = [](MenuEnv& e) { enter_full_text(e.page()); }},
    {.kind = ControlKind::Selectable,
     .label = "Focus",
     .hover = "Fade everything but the selection (deselect to restore)",
     .on = [](const MenuEnv& e) { return e.page().focus; },
     .act = [](MenuEnv& e) { e.page().focus = !e.page().focus; }},
    {.kind = ControlKind::Selectable,
     .label = "Columns",
     .hover = "Show the body-container wireframes (the dashed column boxes)",
     .shown = body_tool,
     .on = [](const MenuEnv& e) { return e.shell.show_columns; },
     .act = [](MenuEnv& e) { e.shell.show_columns = !e.shell.show_columns; }},
    {.kind = ControlKind::HideBody,
     .label = "Hide Body",
     .shown = [](const MenuEnv& e) { return !body_tool(e) && !e.shell.master_edit; }},
    {.kind = ControlKind::Selectable,
     .label = "\u00B6 Body Text",
     .hover = "Body-text mode \u2014 write the page's body text (graphics stay visible)",
     .shown = [](const MenuEnv& e) { return !e.shell.master_edit; },
     .on = body_tool,
     .act = toggle_body_text},
};

}  // namespace

// These spans cover constant tables that last as long as the program, so item pointers taken from
// them stay valid.
std::span<const MenuItem> file_menu_items() { return kFileMenu; }
std::span<const MenuItem> export_menu_items() { return kExportMenu; }
std::span<const MenuItem> edit_menu_items() { return kEditMenu; }
std::span<const MenuItem> view_menu_items() { return kViewMenu; }
std::span<const MenuItem> format_menu_items() { return kFormatMenu; }
std::span<const MenuItem> help_menu_items() { return kHelpMenu; }
std::span<const ViewControl> view_controls() { return kViewControls; }

void open_recent(MenuEnv& e, std::size_t index) {
    // An index past the end, such as 3 in a list of three, requests nothing.
    if (index < e.shell.recent.size()) e.requests.file_action = file_action::OpenPath{e.shell.recent[index]};
}

void clear_recent(MenuEnv& e) {
    e.shell.recent.clear();
    // Writing the emptied list replaces the file as well; otherwise the old entries would return
    // with the next load.
    recent::save(e.shell.recent);
}

// Indices are stored ascending and the last object, the topmost, becomes primary: three objects
// give 0, 1, 2 with primary 2. On an empty page the primary stays as select_none left it.
void select_all(document::Document& page) {
    page.select_none();
    const std::size_t n = page.objects.size();
    page.selection.resize(n);
    for (std::size_t i = 0; i < n; ++i) page.selection[i] = i;
    if (n > 0) page.primary = n - 1;
}

namespace {

// The three fields describe one paragraph edit and are cleared together, so no path or flow anchor
// is left pointing into a frame no longer edited. Caret and anchor are not touched.
void end_paragraph_edit(document::Document& page) {
    page.edit_para.reset();
    page.edit_path.clear();
    page.flow_anchor.reset();
}

}  // namespace

// Text and cell editing end in every case, but a paragraph edit survives when its top-level object
// is a body frame, so the caret stays where the user was writing.
void enter_full_text(document::Document& page) {
    page.full_text = true;
    page.full_text_scroll = 0;
    page.edit_text.reset();
    page.edit_cell.reset();
    page.selected_anchors.clear();
    if (!page.edit_para) return;
    const std::size_t top = *page.edit_para;
    // The range test comes first because the index may be stale; a stale index ends the edit just
    // as a frame outside the body does.
    if (top < page.objects.size() && document::is_body_frame(page.objects[top])) return;
    end_paragraph_edit(page);
    // Collapses the text selection, so no range from the abandoned frame remains.
    page.anchor = page.caret;
}

namespace {

// Centred on the fixed anchor or the work area's middle; a span wider than the work area keeps
// the offset it has.
void centre_span(view::Viewport& view, std::pair<double, double> span) {
    const double width = view.work.width();
    // Lengths in the span are page units and become screen units through the zoom. A span of 0 to
    // 600 in a work area 1000 wide moves at zoom 1 but not at zoom 2, where it measures 1200.
    if ((span.second - span.first) * view.zoom > width) return;
    const double centre = view.anchor_x.value_or(view.work.x0 + 0.5 * width);
    // Puts the span's middle on the centre: for that span at zoom 1 and a centre of 500, the
    // offset is 500 - 300 = 200.
    view.offset.x = centre - 0.5 * (span.first + span.second) * view.zoom;
}

}  // namespace

void show_single_page(Shell& shell, view::Viewport& view) {
    // Choosing the view already shown changes nothing, so the user's scroll position is kept.
    if (!shell.spread_view) return;
    shell.spread_view = false;
    view.content_span.reset();
    centre_span(view, {0, view.page_w});
}

void show_spread(Shell& shell, view::Viewport& view, double page_w, std::size_t index) {
    // Returning here also means content_span is not recomputed for another page index while the
    // spread is showing.
    if (shell.spread_view) return;
    shell.spread_view = true;
    view.content_span = spread_span(true, index, page_w);
    // When spread_span gives no span, the view switches but the offset is left alone.
    if (view.content_span) centre_span(view, *view.content_span);
}

bool zoom_preset_on(double zoom, int percent) { return std::abs(zoom * 100 - percent) < 0.5; }

// Rounds to the nearest whole percent: 0.666 gives 67.
long zoom_percent(double zoom) { return std::lround(zoom * 100); }

// Collects pointers into the constant table, so the result can be kept without copying controls.
// Full-text mode yields an empty list, and a control beyond the array's capacity is dropped rather
// than written past its end.
ShownControls shown_controls(const MenuEnv& env) {
    ShownControls out;
    if (env.page().full_text) return out;
    for (const ViewControl& c : kViewControls)
        if ((!c.shown || c.shown(env)) && out.count < out.at.size()) out.at[out.count++] = &c;
    // Reverses the filled part alone, leaving unused slots at the end. The table starts with "+",
    // the zoom and "-", so the result ends with "-", the zoom and "+".
    std::reverse(out.at.begin(), out.at.begin() + std::ptrdiff_t(out.count));
    return out;
}

// Entering switches the tool and leaves the placing of the caret to whoever reads body_entry.
// Leaving ends the paragraph edit here and goes to Select, not to the tool used before.
void toggle_body_text(MenuEnv& e) {
    if (e.tool != tools::Tool::BodyText) {
        e.tool = tools::Tool::BodyText;
        e.requests.body_entry = true;
        return;
    }
    end_paragraph_edit(e.page());
    e.tool = tools::Tool::Select;
}

}  // namespace ui
