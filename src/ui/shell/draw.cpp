#include "ui/shell/draw.h"

#include "text/text.h"
#include "ui/canvas/canvas_panel.h"
#include "ui/canvas/rulers.h"
#include "ui/shell/layout.h"
#include "ui/shell/pass.h"
#include "ui/files/project_files.h"
#include "ui/shell/slots.h"
#include "ui/windows/window_results.h"
#include "ui/windows/windows.h"

#include <imgui.h>

#include <algorithm>
#include <mutex>

namespace ui {

namespace {

constexpr float kScrollBarWidth = 11;  // the canvas's scroll bars

PassCaches& caches_of(Memory& memory) {
    if (auto* c = memory.find(mem::kPassCaches); c && *c) return **c;
    memory.set(mem::kPassCaches, std::make_shared<PassCaches>());
    return **memory.find(mem::kPassCaches);
}

// Where the tool windows are kept: left of the canvas's vertical scroll bar and above the bars
// at the bottom (as the last pass placed the canvas), where nothing lies over them.
Rect tool_window_area(const Pass& pass) {
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    const float bottom = pass.view.framed ? std::min(float(pass.view.work.y1), d.y) : d.y;
    return {0, 0, d.x - kScrollBarWidth, bottom - kScrollBarWidth};
}

// A window whose open flag is kept in the toolkit memory.
void memory_window(Pass& pass, Slot<bool> flag, bool at_start, const WindowPlace& place, bool shown_if,
                   void (*body)(Pass&), bool close_button, const Rect* within = nullptr) {
    bool open = pass.memory.get(flag, at_start);
    if (!open || !shown_if) return;
    {
        Window w(place, close_button ? &open : nullptr, within);
        if (w.body()) body(pass);
    }
    pass.memory.set(flag, open);
}

// A window whose open flag is a field of the shell; its close control clears it.
void shell_window(Pass& pass, bool& flag, const WindowPlace& place, void (*body)(Pass&)) {
    if (!flag) return;
    Window w(place, &flag);
    if (w.body()) body(pass);
}

void about(Pass& pass) { shell_window(pass, pass.shell.show_about, win::kAbout, about_window); }

void start_mode(Pass& pass) {
    about(pass);
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    Carve carve({0, 0, size.x, size.y});
    std::optional<FileAction> action;
    {
        CentralPanel central(carve, "##start");
        start_screen(pass, action);
    }
    run_file_action(std::move(action), pass.pages, pass.current, pass.layout, pass.fonts, pass.shell, pass.tool);
}

// The canvas's work area lies inside the rulers; a newly installed document is framed at its top.
void place_canvas(Pass& pass, const Rect& r) {
    document::Document& doc = pass.page();
    doc.full_text_inset = r.y0;
    const auto [w, h] = doc.page_dims(pass.layout);
    pass.view.content_span = spread_span(pass.shell.spread_view, pass.current, w);
    const auto before = pass.view.work;
    pass.view.set_work(r.x0 + kRulerDepth, r.y0 + kRulerDepth, std::max(r.width() - kRulerDepth, 1.0f),
                       std::max(r.height() - kRulerDepth, 1.0f), w, h);
    if (pass.shell.reframe) {
        // The panels above take their measured heights a pass late (the text ribbon opening on a
        // new document's body): the page is framed again until the work area has held still for
        // two passes, or it would start under them.
        const auto& now = pass.view.work;
        const bool still = now.x0 == before.x0 && now.y0 == before.y0 && now.x1 == before.x1 && now.y1 == before.y1;
        const std::uint8_t passes = still ? std::uint8_t(pass.memory.get(mem::kReframeStill) + 1) : 0;
        pass.view.reframe_to_top();
        if (passes >= 2) {
            pass.shell.reframe = false;
            pass.memory.remove(mem::kReframeStill);
        } else {
            pass.memory.set(mem::kReframeStill, passes);
        }
    }
    pass.requests.canvas = r;
}

void ribbon_body(Pass& pass, RibbonTab tab) {
    switch (tab) {
        case RibbonTab::Object: control_strip(pass); break;
        case RibbonTab::Text:
            paragraph_toolbar(pass);
            text_toolbar(pass);
            break;
        case RibbonTab::Table: table_ribbon(pass); break;
        case RibbonTab::View: view_ribbon(pass); break;
    }
}

void update_check_window(Pass& pass) {
    bool shown = false;
    {
        std::lock_guard lock(pass.shell.update->mutex);
        shown = !std::holds_alternative<UpdateCheck::Idle>(pass.shell.update->value.state);
    }
    if (!shown) return;
    bool open = true;
    {
        Window w(win::kUpdates, &open);
        if (w.body()) update_window(pass);
    }
    if (!open) {
        std::lock_guard lock(pass.shell.update->mutex);
        pass.shell.update->value.state = UpdateCheck::Idle{};
    }
}

void missing_fonts(Pass& pass) {
    if (pass.shell.font_substitutions.empty()) return;
    bool open = true;
    {
        Window w(win::kMissingFonts, &open);
        if (w.body()) missing_fonts_window(pass);
    }
    if (!open) pass.shell.font_substitutions.clear();
}

void step(Pass& pass, int n) {
    if (pass.memory.on_step) pass.memory.on_step(pass, n);
}

void editor_mode(Pass& pass) {
    Shell& shell = pass.shell;
    Memory& memory = pass.memory;
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    Carve carve({0, 0, size.x, size.y});

    about(pass);
    // 1–2. The pages panel, outermost at the bottom.
    pass.entry_page = pass.current;
    if (!shell.master_edit) {
        Panel p(memory, carve, "##pages", panel::kPages, Side::Bottom);
        step(pass, 2);
        pages_panel(pass);
    }
    // 3. "Delete page?"; not while a master page is edited, whose page is set aside.
    if (!shell.master_edit && memory.get(mem::kDeletePage, false)) {
        pass.delete_answer = DeleteAnswer::None;
        {
            Window w(win::kDeletePage, nullptr);
            step(pass, 3);
            if (w.body()) delete_page_window(pass, pass.delete_answer);
        }
        answer_delete_page(pass.delete_answer, pass.pages, pass.current, shell, memory);
    }
    // 4–5. The view follows a page change; the full-text switch is read once for the panels.
    pass.carried_full_text = carry_page_view(pass.pages, pass.entry_page, pass.current);
    pass.full_text = pass.page().full_text;
    if (pass.tool == tools::Tool::BodyText)
        for (Page& p : pass.pages) p.doc.hide_body = false;
    // 6–7. Fonts that text layout had to substitute; the curated fonts for the pickers.
    if (auto subs = text::take_font_substitutions(); !subs.empty()) shell.font_substitutions = std::move(subs);
    if (const auto* fonts = memory.find(mem::kDocFonts); !fonts || *fonts != shell.doc_fonts)
        memory.set(mem::kDocFonts, shell.doc_fonts);
    // 8.
    {
        const document::Document& doc = pass.page();
        if (!doc.edit_text && !doc.edit_para && !doc.edit_cell && !doc.selection.empty()) arrange_keys(pass);
    }
    // 9–14.
    pass.requests = Requests{};
    pass.current_copy = pass.current;
    pass.page_count = pass.pages.size();
    find_keys(memory.keys, shell.find);
    pass.match_count = match_count(pass.pages, pass.current, shell.find, pass.caches);
    {
        const document::Document& doc = pass.page();
        if (!ImGui::GetIO().WantTextInput && !doc.edit_text && !doc.edit_para && !doc.edit_cell) edit_keys(pass);
    }
    menu_keys(pass);
    tool_housekeeping(pass);
    measure_point_text(pass);
    // 15. Menu bar.
    {
        step(pass, 15);
        Panel p(memory, carve, "##menu_bar", panel::kMenuBar, Side::Top, ImGui::GetFrameHeight(),
                ImGuiWindowFlags_MenuBar);
        menu_bar(pass);
    }
    // 16. Find bar; Escape closes it.
    if (shell.find.open) {
        {
            Panel p(memory, carve, "##find_bar", panel::kFindBar, Side::Top);
            find_bar(pass);
        }
        if (memory.keys.pressed(kKeyEscape)) shell.find.open = false;
    }
    // 17.
    zoom_keys(pass);
    // 18. Ribbon area.
    const EditorPanels shown = editor_panels(pass.full_text, pass.tool, pass.page(), shell.master_edit.has_value());
    if (shown.full_text_bar) {
        Panel p(memory, carve, "##full_text_bar", panel::kFullTextBar, Side::Top);
        full_text_bar(pass);
        paragraph_toolbar(pass);
    } else if (shown.body_toolbars) {
        Panel p(memory, carve, "##ribbon_body", panel::kRibbonBody, Side::Top);
        paragraph_toolbar(pass);
        text_toolbar(pass);
    } else {
        RibbonTab tab = follow_ribbon(memory, wanted_ribbon_tab(pass.tool, pass.page()));
        {
            Panel p(memory, carve, "##ribbon_tabs", panel::kRibbonTabs, Side::Top);
            ribbon_tabs(pass, tab);
        }
        memory.set(mem::kRibbonTab, tab);
        Panel p(memory, carve, "##ribbon_body", panel::kRibbonBody, Side::Top);
        ribbon_body(pass, tab);
    }
    // 19. Tool palette and object ribbon.
    if (shown.tool_palette) {
        Panel p(memory, carve, "##tool_palette", panel::kToolPalette, Side::Left, kToolPaletteWidth);
        tool_palette(pass);
    }
    if (shown.object_ribbon) {
        Panel p(memory, carve, "##object_ribbon", panel::kObjectRibbon, Side::Right, kObjectRibbonWidth);
        object_ribbon(pass);
    }
    // 20. Status bar.
    {
        Panel p(memory, carve, "##status_bar", panel::kStatusBar, Side::Bottom);
        status_bar(pass);
    }
    // 21. Tool windows.
    if (shown.tool_windows) {
        const Rect area = tool_window_area(pass);
        {
            follow_stroke_tab(memory, pass.page());
            Window w(win::kStroke, nullptr, &area);
            if (w.body()) stroke_window(pass);
        }
        memory_window(pass, mem::kLayersOpen, kLayersOpenAtStart, win::kLayers, true, layers_panel, true, &area);
        memory_window(pass, mem::kWrapOpen, kWrapOpenAtStart, win::kWrap, has_wrap_target(pass.page()), wrap_window,
                      false, &area);
        memory_window(pass, mem::kBordersOpen, kBordersOpenAtStart, win::kBorders, has_border_target(pass.page()),
                      borders_window, false, &area);
    }
    // The master bar is carved before the canvas takes what is left: carved later, it lay over
    // the canvas's top ruler, which drew over it and took its clicks.
    if (shown.master_bar) {
        Panel p(memory, carve, "##master_bar", panel::kMasterBar, Side::Top);
        master_bar(pass);
    }
    // 22. The canvas takes what is left.
    {
        CentralPanel central(carve, "##canvas");
        place_canvas(pass, central.rect());
        step(pass, 22);
        canvas_panel(pass);
    }
    // 23–24. Full-text events and the scroll bars.
    pass.caches.column.begin_pass();
    if (pass.requests.full_text || pass.carried_full_text)
        full_text_events(pass.pages, pass.current, pass.layout, pass.fonts, shell, size.x, size.y,
                         pass.requests.full_text, pass.carried_full_text, pass.caches.column);
    if (pass.requests.canvas.width() > 1)
        scroll_bars(pass.ctx, pass.pages, pass.current, pass.layout, pass.fonts, shell, pass.view,
                    pass.requests.canvas, pass.caches.column);
    // The page the user scrolled to becomes current, so that the pages panel names it; a page
    // the canvas asked for in this frame comes first.
    if (!pass.requests.page_change) follow_scroll(pass.pages, pass.current, pass.layout, shell, pass.view);
    // 25. Page Layout and Page Setup.
    memory_window(pass, mem::kPageLayoutOpen, false, win::kPageLayout, true, page_layout_window, true);
    memory_window(pass, mem::kPageSetupOpen, false, win::kPageSetup, true, page_setup_window, true);
    // 26–28.
    history_request(pass);
    body_text_entry(pass);
    wrap_and_kerning(pass);
    // 29. Escape leaves the master unless text is edited.
    step(pass, 29);
    if (shown.master_bar) {
        if (auto leave = master_escape(memory.keys.pressed(kKeyEscape), shell, pass.page()))
            pass.requests.master_action = *leave;
        if (pass.tool == tools::Tool::BodyText) pass.tool = tools::Tool::Select;
    }
    // 30–38.
    step(pass, 30);
    view_toggles(pass);
    master_page_action(pass);
    text_flow_command(pass);
    body_template_request(pass);
    step(pass, 34);
    apply_page_change(pass.requests.page_change, pass.pages.size(), shell, pass.current);
    body_click(pass);
    body_edit_settlement(pass);
    find_step(pass);
    toc_request(pass);
    // 39–40. Unsaved changes, then the file action of the frame.
    step(pass, 39);
    if (shell.confirm_close) {
        Window w(win::kUnsaved, nullptr);
        if (w.body()) unsaved_changes_window(pass);
    }
    step(pass, 40);
    run_file_action(std::exchange(pass.requests.file_action, std::nullopt), pass.pages, pass.current, pass.layout,
                    pass.fonts, shell, pass.tool);
    finish_save_and_quit(shell);
    // 41. Note areas.
    step(pass, 41);
    recompose_notes(pass.pages, shell, pass.layout, pass.caches.notes, pass.current);
    // 42–48. The other windows.
    step(pass, 42);
    shell_window(pass, shell.show_bookmarks, win::kBookmarks, bookmarks_window);
    shell_window(pass, shell.show_doc_colors, win::kDocumentColors, document_colors_window);
    shell_window(pass, shell.show_word_count, win::kWordCount, word_count_window);
    if (shell.text_import) {
        bool open = true;
        {
            Window w(win::kImportText, &open);
            if (w.body()) text_import_window(pass);
        }
        if (!open) shell.text_import.reset();
    }
    shell_window(pass, shell.show_comments, win::kComments, comments_window);
    shell_window(pass, shell.show_swatches, win::kSwatches, swatches_window);
    shell_window(pass, shell.show_gstyles, win::kGraphicStyles, graphic_styles_window);
    if (memory.take(mem::kInsertCharRequest).value_or(false)) shell.show_insert_char = true;
    if (shell.show_font_editor && !shell.editable_font)
        load_font_source(shell, pass.page(), pass.fonts, &font_editor_blob(pass.memory));
    if (shell.show_font_editor && shell.editable_font) {
        bool open = true;
        {
            Window w(win::kFontEditor, &open);
            if (w.body()) font_editor_window(pass);
        }
        // With unsaved glyph edits the editor stays open and asks first.
        if (!open) close_font_editor(shell);
    }
    shell_window(pass, shell.show_insert_char, win::kInsertCharacter, insert_character_window);
    shell_window(pass, shell.show_doc_fonts, win::kDocumentFonts, document_fonts_window);
    shell_window(pass, shell.show_notes, win::kNotes, notes_window);
    styles_dialog_window(pass);
    update_check_window(pass);
    missing_fonts(pass);
}

}  // namespace

void draw(ImGuiContext* ctx, std::vector<Page>& pages, std::size_t& current, page::PageLayout& layout,
          tools::Tool& tool, tools::PenState& pen, tools::EllipseDrag& ellipse_drag, tools::ShapeState& shape,
          tools::TableDrag& table_tool, tools::BrushState& brush, std::optional<tools::SelectDrag>& select_drag,
          std::optional<tools::DirectDrag>& direct_drag, std::optional<tools::GradientDrag>& gradient_drag,
          std::vector<document::Object>& clipboard, std::optional<richtext::RichText>& text_clipboard,
          const text::FontLibrary& fonts, view::Viewport& view, RulerGrab& ruler_grab, Shell& shell) {
    ImGui::SetCurrentContext(ctx);
    if (pages.empty()) pages.emplace_back(document::Document{});
    current = std::min(current, pages.size() - 1);
    Memory& memory = ui::memory(ctx);
    Pass pass{ctx,           pages, current,     layout,         tool,          pen,          ellipse_drag,
              shape,         table_tool, brush,       select_drag,    direct_drag,   gradient_drag, clipboard,
              text_clipboard, fonts, view,        ruler_grab,   shell,         memory,       caches_of(memory)};
    if (shell.show_start) {
        start_mode(pass);
        // The editor's looks at the pages pause here: its next ones read every page.
        pass.caches.matches.watch.forget();
        pass.caches.notes.pages.forget();
        pass.caches.column.begin_pass();
    } else {
        editor_mode(pass);
    }
}

}  // namespace ui
