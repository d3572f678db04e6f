// The menu bar: its titles, each menu as a table of items (label, enable test, action) over the
// pages, the shell, the application's fields and the frame's requests, and the view controls at
// the right end of the row. The tables and their actions are plain data and functions; the
// toolkit only draws them (menus.cpp).
//
// [SECTION] Shortcut labels
// [SECTION] What the menus act on
// [SECTION] Items
// [SECTION] The bar's titles
// [SECTION] File, Edit, View and Help
// [SECTION] View controls
// [SECTION] Labels as shown
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/document.h"
#include "model/page.h"
#include "model/view.h"
#include "tools/tool_states.h"
#include "ui/shell/memory.h"
#include "ui/shell/pass.h"
#include "ui/shell/shell.h"

struct ImGuiContext;

namespace ui {

class Dialogs;

// ---- [SECTION] Shortcut labels ----------------------------------------------------------------

// A label with its shortcut written in glyphs (⌘ ⌃ ⇧ ⌥) as shown: from the first glyph on,
// "Ctrl+", "Shift+" and "Alt+" (in that order, each once, as the glyphs anywhere after it ask),
// then the rest without the glyphs. "Redo  ⇧⌘Z" reads "Redo  Ctrl+Shift+Z".
std::string sc(std::string_view label);

// ---- [SECTION] What the menus act on -----------------------------------------------------------

// What the menus reach outside the program: the file choosers of Import › Image and SVG, the
// program that opens the web site, and the update check's fetch (run on a thread of its own).
struct MenuServices {
    Dialogs* dialogs = nullptr;
    std::function<std::expected<void, std::string>(const std::string&, const std::vector<std::string>&)> start;
    std::function<UpdateCheck()> fetch_update;
};
// The system's.
MenuServices& system_menu_services();

// Everything a menu item reads and writes, lent for one pass.
struct MenuEnv {
    ImGuiContext* ctx;
    std::vector<Page>& pages;
    std::size_t& current;
    const page::PageLayout& layout;
    tools::Tool& tool;
    std::vector<document::Object>& clipboard;
    view::Viewport& view;
    Shell& shell;
    Memory& memory;
    Requests& requests;
    MenuServices& services;

    document::Document& page() const { return pages[current].doc; }
};

// ---- [SECTION] Items ---------------------------------------------------------------------------

enum class ItemKind : std::uint8_t {
    Button,      // acts and closes the menu (unless it stays open)
    Selectable,  // a button drawn highlighted while `on` holds
    Checkbox,    // bound to `on`; `act` flips it; the menu stays open
    Separator,
    Submenu,     // opens `sub`; greyed and closed while not enabled
};

enum class Submenu : std::uint8_t { None, OpenRecent, Import, Export };

struct MenuItem {
    ItemKind kind = ItemKind::Button;
    std::string_view label;        // as stored, shortcut glyphs included; shown through `sc`
    const char* hover = nullptr;   // shown while the item is enabled and hovered
    bool (*enabled)(const MenuEnv&) = nullptr;  // none: always
    bool (*on)(const MenuEnv&) = nullptr;
    void (*act)(MenuEnv&) = nullptr;
    bool stays_open = false;
    Submenu sub = Submenu::None;
};

bool item_enabled(const MenuItem& item, const MenuEnv& env);
// The item of a table by its stored label; null when there is none.
const MenuItem* find_item(std::span<const MenuItem> items, std::string_view label);

// ---- [SECTION] The bar's titles ----------------------------------------------------------------

inline constexpr std::array<std::string_view, 9> kMenuTitles = {
    "File", "Edit", "Format", "View", "Page", "Object", "Table", "Text", "Help"};

// The "Table" menu's target: the edited cell, else a selected table's first cell; none for the
// Table tool with no table in reach.
struct TableTarget {
    std::size_t table = 0;
    std::size_t row = 0, col = 0;
    friend bool operator==(const TableTarget&, const TableTarget&) = default;
};
struct TableMenu {
    bool shown = false;
    std::optional<TableTarget> target;
    friend bool operator==(const TableMenu&, const TableMenu&) = default;
};
TableMenu table_menu(const document::Document& page, tools::Tool tool);

// The titles of the row, in order: all nine, or without "Table" while there is no table menu.
std::span<const std::string_view> menu_titles(const document::Document& page, tools::Tool tool);

// ---- [SECTION] File, Edit, View and Help -------------------------------------------------------

std::span<const MenuItem> file_menu_items();
std::span<const MenuItem> export_menu_items();
std::span<const MenuItem> edit_menu_items();
std::span<const MenuItem> view_menu_items();
std::span<const MenuItem> format_menu_items();
std::span<const MenuItem> help_menu_items();

// Open Recent: an entry stores the opening of its exact path; "Clear Menu" empties the list and
// writes the empty file at once.
void open_recent(MenuEnv& env, std::size_t index);
void clear_recent(MenuEnv& env);
// An entry's label: the file name with invalid UTF-8 replaced, else the whole path so shown.
std::string recent_menu_label(const std::filesystem::path& path);

// Select All: every object, the topmost primary.
void select_all(document::Document& page);

// Full-text mode entered on the current page: the object selection is kept; point-text and
// cell editing and the anchor selection end; only a page-body frame stays edited (the text
// selection of any other collapses to the caret). Leaving it is the full-text bar's
// `leave_full_text`.
void enter_full_text(document::Document& page);

// Single pages or spreads; the view is centred again when the content fits the work area. A
// spread frames page `index` with its partner: the first page alone, an odd page with its
// partner on the right, an even one with its partner on the left.
void show_single_page(Shell& shell, view::Viewport& view);
void show_spread(Shell& shell, view::Viewport& view, double page_w, std::size_t index);

// A zoom preset (per cent) is highlighted while the zoom is within half a per cent of it.
bool zoom_preset_on(double zoom, int percent);

// ---- [SECTION] View controls -------------------------------------------------------------------

enum class ControlKind : std::uint8_t { Button, Zoom, Selectable, Separator, HideBody };

struct ViewControl {
    ControlKind kind = ControlKind::Button;
    std::string_view label;  // the zoom's is made from the zoom
    const char* hover = nullptr;
    bool (*shown)(const MenuEnv&) = nullptr;  // none: always
    bool (*on)(const MenuEnv&) = nullptr;
    void (*act)(MenuEnv&) = nullptr;
};

// In the order they are added from the row's right end: the first is the rightmost.
std::span<const ViewControl> view_controls();
// The controls of this pass, leftmost first; none in full-text mode.
struct ShownControls {
    std::array<const ViewControl*, 8> at{};
    std::size_t count = 0;
};
ShownControls shown_controls(const MenuEnv& env);

// The zoom as a whole percentage, halves away from zero: 1.5625 gives 156.
long zoom_percent(double zoom);

// Body-text mode: on, the tool becomes the Body text tool and the body is entered later in the
// pass; off, paragraph editing ends and the Selection tool returns.
void toggle_body_text(MenuEnv& env);

// ---- [SECTION] Labels as shown -----------------------------------------------------------------

// The shown forms of the fixed labels, made once: stored labels are string literals, so their
// views stay valid as keys.
struct MenuLabels {
    std::map<std::string_view, std::string, std::less<>> shown;
    const char* operator()(std::string_view stored);
};

// Open Recent's labels and hover texts, made again only when the list changes.
struct RecentLabels {
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> labels;
    std::vector<std::string> hovers;
    void follow(const std::vector<std::filesystem::path>& recent);
};

namespace mem {
inline constexpr Slot<MenuLabels> kMenuLabels{100};
inline constexpr Slot<RecentLabels> kRecentLabels{101};
// Stands in for the system's services (tests).
inline constexpr Slot<MenuServices*> kMenuServices{102};
}  // namespace mem

// Every fixed label and hover text of the menus and the view controls, as shown.
std::vector<std::string> shown_menu_texts();

}  // namespace ui
