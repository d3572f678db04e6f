// The decisions of the per-frame user-interface pass, as plain functions over the pages and the
// shell: the frame-local requests, which panels and windows show, the ribbon's tab, the page
// deletion, the carry-over of the view on a page change, Escape and the end of a save-and-quit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "base/geom.h"
#include "editing/find.h"
#include "model/document.h"
#include "model/page_watch.h"
#include "tools/tool_states.h"
#include "ui/files/file_action.h"
#include "ui/canvas/fulltext.h"
#include "ui/shell/layout.h"
#include "ui/shell/memory.h"
#include "ui/files/project_files.h"
#include "ui/shell/shell.h"
#include "ui/text/text_window_caches.h"

namespace ui {

// ---- Requests of one pass ---------------------------------------------------------------------

enum class HistoryRequest : std::uint8_t { Undo, Redo };
enum class FindStep : std::uint8_t { Next = 0, Previous = 1, Replace = 2, ReplaceAll = 3 };
enum class TocRequest : std::uint8_t { Insert, Update };
enum class FlowCommand : std::uint8_t { Thread, SplitChainHere, ExcludeFromChain };

namespace master_action {
struct Edit {
    std::size_t index = 0;
    std::uint8_t variant = 0;
};
struct ChangeVariant {
    std::uint8_t variant = 0;
};
struct Leave {};
}  // namespace master_action
using MasterAction = std::variant<master_action::Edit, master_action::ChangeVariant, master_action::Leave>;

// What menus, panels, windows and the canvas ask for during one pass; each is carried out at its
// own step of the same pass, and one set after its step has no effect.
struct Requests {
    std::optional<FileAction> file_action;
    std::optional<HistoryRequest> history;
    bool body_entry = false;
    std::optional<std::uint8_t> body_template;  // 0 Margins, 1 Blank, 2 TwoColumn, 3 Magazine
    std::optional<FindStep> find_step;
    std::optional<TocRequest> toc;
    bool toggle_invisibles = false;
    bool toggle_margins = false;
    std::optional<MasterAction> master_action;
    std::optional<FlowCommand> flow_command;
    std::optional<std::pair<std::size_t, std::size_t>> body_edit;  // frame index, caret
    std::optional<std::pair<std::size_t, std::size_t>> body_back;  // frame index, Backspaces at its start
    std::optional<std::size_t> page_change;
    std::optional<geom::Point> body_click;  // page coordinates
    std::optional<FullTextEvent> full_text;
    Rect canvas;  // empty until the canvas records it
};

// ---- What is shown ----------------------------------------------------------------------------

// The editor's panels and tool windows for the pass, from the full-text switch read once early
// in the pass, the tool and the page.
struct EditorPanels {
    bool pages = false;
    bool full_text_bar = false;
    bool body_toolbars = false;  // the Body text tool's toolbars in place of the ribbon
    bool ribbon = false;         // tabs and the body of the selected tab
    bool tool_palette = false;
    bool object_ribbon = false;
    bool tool_windows = false;  // Stroke, Layers, Wrap, Borders
    bool master_bar = false;
    friend bool operator==(const EditorPanels&, const EditorPanels&) = default;
};
EditorPanels editor_panels(bool full_text, tools::Tool tool, const document::Document& page, bool master_edit);

inline constexpr float kToolPaletteWidth = 52;
inline constexpr float kObjectRibbonWidth = 210;

// The Wrap window has something to show: a listed object that is not a page-body frame, or a
// text-wrap group as the primary selection.
bool has_wrap_target(const document::Document& page);
// The Borders window has something to show: a table (edited cell, cell range or selected), a
// text block that is not a page-body frame, or an image.
bool has_border_target(const document::Document& page);

// ---- The ribbon -------------------------------------------------------------------------------

// Table for the Table tool, an edited cell or a table as primary selection; else Text for the
// Type and Paragraph text tools, edited text or point text as primary selection; else Object.
RibbonTab wanted_ribbon_tab(tools::Tool tool, const document::Document& page);
// The tab to show: the wanted tab when it differs from the one the context chose last (which it
// then becomes), else the tab shown so far, so the user's choice holds while the context does.
RibbonTab follow_ribbon(Memory& memory, RibbonTab wanted);

// ---- Pages ------------------------------------------------------------------------------------

enum class DeleteAnswer : std::uint8_t { None, Delete, Cancel };

// The answer of "Delete page?": a delete removes the current page when there are at least two
// (the index then names the following page, or the last one) and marks the project unsaved;
// either answer closes the window. Nothing happens while a master page is edited.
void answer_delete_page(DeleteAnswer answer, std::vector<Page>& pages, std::size_t& current, Shell& shell,
                        Memory& memory);

// After the pages panel and the deletion: when the current page is not the entry page and that
// page still exists, the current page takes over its full-text switch, theme and canvas top.
// Returns the full-text switch carried over.
bool carry_page_view(std::vector<Page>& pages, std::size_t entry, std::size_t current);

// The canvas's page change: taken when no master page is edited and the index names a page.
void apply_page_change(std::optional<std::size_t> target, std::size_t count, const Shell& shell,
                       std::size_t& current);

// The View menu's two switches over every page: each page takes the opposite of the current
// page's value, so pages that differed end up alike. Flags only: nothing is laid out again.
void toggle_view_flags(std::span<Page> pages, std::size_t current, bool invisibles, bool margins);

// ---- Keys -------------------------------------------------------------------------------------

// Cmd+F opens the find bar and asks for its field's focus; with Shift or Alt also replace mode.
// It never closes the bar nor leaves replace mode.
void find_keys(FrameKeys& keys, FindState& find);

// Escape leaves master editing unless text is being edited.
std::optional<MasterAction> master_escape(bool escape, const Shell& shell, const document::Document& page);

// ---- After the file action --------------------------------------------------------------------

// A save asked for by "Save & Close" ends the program only when it cleared the unsaved flag.
void finish_save_and_quit(Shell& shell);

}  // namespace ui

namespace ui {

// What the pass keeps between frames to save work; every result equals the one computed afresh.
struct PassCaches {
    FullTextColumn column;
    NoteRefsWatch notes;
    CommentMarks comments;
    NoteTexts note_texts;
    // The match count with the query and, per searched text, the matches it holds, so that an
    // edit counts again only the texts it changed.
    struct Matches {
        // A searched text as it was counted, known by its revision: every writer renews a
        // text's revision and copies keep it, so a text that holds the revision counted is the
        // text counted, wherever it stands now.
        struct Seen {
            std::uint64_t revision = 0;
            std::size_t count = 0;
        };
        std::string query;
        bool match_case = false;
        bool valid = false;
        std::size_t count = 0;
        std::size_t recounted = 0;  // texts searched again by the last count
        std::vector<Seen> seen;
        std::uint64_t newest = 0;  // the highest revision in `seen`
        // Where each page's texts start in `seen`, and one past the last page's; a count that
        // reads only some pages again changes only theirs.
        std::vector<std::size_t> page_first;
        document::PageWatch watch;
        // Kept from count to count so that a count allocates nothing while the texts stay.
        std::vector<Seen> next;
        std::vector<std::pair<std::uint64_t, std::size_t>> by_revision;
        std::vector<std::size_t> starts;
        std::optional<find::Matcher> matcher;
    } matches;
};

// The number of matches of the find bar's query over all pages; 0 while the bar is closed or
// the query empty (what was kept for the count is then let go). Only the texts that changed since
// the last count are searched again, and finding out which compares revisions, not texts; when
// only texts on the pages around `current` changed, only those pages are read.
std::size_t match_count(std::span<const Page> pages, std::size_t current, const FindState& find, PassCaches& caches);

}  // namespace ui
