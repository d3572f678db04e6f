// The menu bar: shortcut labels, the characters of every fixed label of the menus and panels in
// the interface's font, which titles the row holds and when, and menus opened and closed with
// the pointer.
#include "ui/menus/menus.h"

#include <gtest/gtest.h>

#include "file/file_io.h"
#include "temp_dir.h"
#include "ui/canvas/full_text_bar.h"
#include "ui/canvas/tool_palette.h"
#include "ui/menu_rig.h"
#include "ui/pages/master_edit.h"
#include "ui/pages/pages_panel.h"
#include "ui/shell/start_screen.h"

namespace {

using tools::Tool;
using ui_test::MenuRig;

// The square spans x to x + 50, has neither fill nor stroke, and spares each test from spelling
// out a path. The recent-files test places them at 60.0 * k, so k = 0 and k = 1 cover 0..50 and
// 60..110 and do not overlap.
document::Object square(double x) {
    return document::Object(document::VectorPath::rect({x, 10}, {x + 50, 60}, std::nullopt, std::nullopt, 1));
}

// One row of two columns. The cell grid is sized by hand to match the widths and heights, so row
// 0, columns 0 and 1 are both real cells that a CellEdit may name.
document::Object table() {
    document::TableObject t;
    t.col_widths = {40, 40};
    t.row_heights = {20};
    t.cells.assign(1, std::vector<document::TableCell>(2));
    return document::Object(std::move(t));
}

// ---- Shortcut labels ----------------------------------------------------------------------------

TEST(ShortcutLabels, GlyphsBecomeModifierNamesInOneOrder) {
    // U+2318 and U+2303 both stand for Ctrl, U+21E7 for Shift and U+2325 for Alt. The shown order
    // is Ctrl, Shift, Alt whatever the stored order, so both spellings of Redo give Ctrl+Shift+Z.
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"Undo  \u2318Z", "Undo  Ctrl+Z"},
        {"Redo  \u21E7\u2318Z", "Redo  Ctrl+Shift+Z"},
        {"Redo  \u2318\u21E7Z", "Redo  Ctrl+Shift+Z"},
        {"Average  \u2325\u2318J", "Average  Ctrl+Alt+J"},
        {"Release Clipping Mask  \u2325\u23187", "Release Clipping Mask  Ctrl+Alt+7"},
        {"Bigger  \u21E7\u2318.", "Bigger  Ctrl+Shift+."},
        {"\u21E7\u2318]", "Ctrl+Shift+]"},
        {"Center  \u2318|", "Center  Ctrl+|"},
        {"Justify", "Justify"},
        {"", ""},
        {"\u2318", "Ctrl+"},
        {"\u2303\u2318K", "Ctrl+K"},  // control and command give one "Ctrl+"
        {"\u2325\u21E7\u2303X", "Ctrl+Shift+Alt+X"},
        {"Rotate by the angle (about the selection centre); \u21E7\u2318D repeats",
         "Rotate by the angle (about the selection centre); Ctrl+Shift+D repeats"},
        {"Repeat the last move / scale / rotate (a \u2318D duplicate chain repeats its spacing)",
         "Repeat the last move / scale / rotate (a Ctrl+D duplicate chain repeats its spacing)"},
        // Later glyphs add their modifiers where the first stood; the words between follow.
        {"a \u2318b \u21E7c", "a Ctrl+Shift+b c"},
        // Other characters, multi-byte ones too, pass through.
        {"Find\u2026  \u2318F", "Find\u2026  Ctrl+F"},
        {"\u00B6 \u2318\u00B6", "\u00B6 Ctrl+\u00B6"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::sc(c.stored), c.shown) << c.stored;
}

// ---- The interface's font -------------------------------------------------------------------------

// The menus' labels and hover texts, and the panels' tables of them: the tool palette, the
// full-text bar, the start screen's tiles and a page thumbnail's hover text.
std::vector<std::string> fixed_texts() {
    // The menus' texts start the list and the panels' tables are appended to it. A panel whose
    // labels are missing here is not covered by the font test below, so a new table of fixed
    // labels has to be added as well.
    std::vector<std::string> texts = ui::shown_menu_texts();
    // A recent file whose name is not UTF-8 shows the replacement character.
    texts.push_back(ui::recent_menu_label("/tmp/caf\xE9.pgr"));
    for (const char* t : ui::tool_palette_texts()) texts.emplace_back(t);
    for (const char* t : ui::full_text_bar_texts()) texts.emplace_back(t);
    for (const ui::StartTemplate& t : ui::start_templates()) {
        texts.emplace_back(t.name);
        texts.emplace_back(t.description);
    }
    // One sample call stands for the hover text of all thumbnails: its fixed words are what
    // matters, not the page or the master named.
    texts.push_back(ui::thumbnail_tooltip(0, "Master 1"));
    return texts;
}

// Runs on a bare ImGui context without MenuRig, since only the glyph tables are needed and no pass
// is drawn.
TEST(MenuFont, TheAtlasHoldsEveryCharacterOfTheFixedLabels) {
    const char* file = ui::find_ui_font();
    // Skips before the context exists, so this early way out has nothing to destroy.
    if (!file) GTEST_SKIP() << "the interface font is not installed";
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // The atlas as the window builds it.
    (void)ui::load_interface_fonts(*io.Fonts);
    ASSERT_FALSE(io.Fonts->Fonts.empty());
    ImFont* font = io.Fonts->Fonts[0];
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels is what builds the atlas. The font's glyph tables are filled during
    // that build, so the lookups below need this call even though the pixels and their size are
    // not read.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    const std::vector<std::string> texts = fixed_texts();
    // Guards against an empty pass: with a short or empty list the loop below would check next to
    // nothing and still succeed.
    ASSERT_GT(texts.size(), 90u);
    // Each label is decoded from UTF-8 first, so a multi-byte character such as the ellipsis is
    // looked up once as a single code point. The lookup without fallback returns null for an
    // absent glyph, where the ordinary one would hand back a substitute and hide the gap.
    for (const std::string& t : texts)
        for (char32_t c : utf8::to_u32(t))
            EXPECT_NE(font->FindGlyphNoFallback(ImWchar(c)), nullptr)
                << "U+" << std::hex << std::uint32_t(c) << " of \"" << t << "\"";
    ImGui::DestroyContext(ctx);
}

// ---- Titles -------------------------------------------------------------------------------------

TEST(MenuTitles, TheTableMenuFollowsTheEditedCellTheSelectedTableAndTheTool) {
    // An empty want means no Table menu. Otherwise it is shown together with the cell it acts on,
    // as object, row and column: {1, 0, 0} is the first cell of the table at index 1. The Table
    // tool shows the menu with no cell at all.
    struct Case {
        const char* name;
        std::function<void(document::Document&)> set;
        Tool tool;
        ui::TableMenu want;
    } cases[] = {
        {"nothing", [](document::Document&) {}, Tool::Select, {}},
        {"a square selected", [](document::Document& d) { d.select_only(0); }, Tool::Select, {}},
        {"the table selected", [](document::Document& d) { d.select_only(1); }, Tool::Select, {true, {{1, 0, 0}}}},
        {"a cell edited", [](document::Document& d) { d.edit_cell = document::CellEdit{1, 0, 1}; }, Tool::Select,
         {true, {{1, 0, 1}}}},
        {"the edited cell wins over the selection",
         [](document::Document& d) {
             // The square alone would hide the menu, as the second case shows, so the menu here
             // can only come from the edited cell.
             d.select_only(0);
             d.edit_cell = document::CellEdit{1, 0, 1};
         },
         Tool::Select, {true, {{1, 0, 1}}}},
        {"a primary past the objects", [](document::Document& d) { d.primary = 7; }, Tool::Select, {}},
        {"the Table tool", [](document::Document&) {}, Tool::Table, {true, std::nullopt}},
    };
    for (const Case& c : cases) {
        // A new document for each case, so that a selection or an edited cell set by one does not
        // reach the next. The square is object 0 and the table object 1, which the cases' indices
        // rely on.
        document::Document d;
        d.push_object(square(0));
        d.push_object(table());
        c.set(d);
        EXPECT_EQ(ui::table_menu(d, c.tool), c.want) << c.name;
        const auto titles = ui::menu_titles(d, c.tool);
        const std::vector<std::string_view> got(titles.begin(), titles.end());
        std::vector<std::string_view> want(ui::kMenuTitles.begin(), ui::kMenuTitles.end());
        // The expected row is the full list less this one title, so the check also covers the
        // order of the titles and that no other one comes or goes with the table.
        if (!c.want.shown) std::erase(want, "Table");
        EXPECT_EQ(got, want) << c.name;
    }
}

// The titles drawn in the bar, left to right. The view controls follow the titles, so the first
// "Text" is the title and later ones are words of the controls.
std::vector<std::string_view> drawn_titles(MenuRig& r) {
    std::vector<std::pair<float, std::string_view>> at;
    for (std::string_view t : ui::kMenuTitles)
        for (const ui_test::Drawn& d : r.drawn(t))
            if (std::string_view(d.window->Name) == "##menu_bar") {
                at.emplace_back(d.x0, t);
                break;
            }
    // The titles were gathered in the order of kMenuTitles. Sorting by the left edge replaces that
    // with the order on screen, without which a comparison of order would prove nothing.
    std::sort(at.begin(), at.end());
    std::vector<std::string_view> out;
    for (const auto& [x, t] : at) out.push_back(t);
    return out;
}

TEST(MenuBar, ShownFromThePassAfterTheStartScreenCloses) {
    ui::Shell shell;
    shell.show_start = true;
    MenuRig r(1, std::move(shell));
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.pass();
    EXPECT_FALSE(r.ui.shown("##menu_bar"));
    EXPECT_TRUE(drawn_titles(r).empty());
    r.app.shell.show_start = false;  // as the start screen's close button leaves it
    r.pass();
    EXPECT_TRUE(r.ui.shown("##menu_bar"));
    // One less than the full row: nothing here selects a table or picks the Table tool, so that
    // title is left out.
    EXPECT_EQ(drawn_titles(r).size(), 8u);
}

// Every change is followed by a pass before the row is read again, because the titles are found in
// what the last pass drew.
TEST(MenuBar, NineTitlesWithATableInReachAndTheTableToolFromTheNextPass) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.doc().push_object(square(0));
    r.doc().push_object(table());
    const std::vector<std::string_view> all(ui::kMenuTitles.begin(), ui::kMenuTitles.end());
    std::vector<std::string_view> without = all;
    std::erase(without, "Table");

    r.pass();
    EXPECT_EQ(drawn_titles(r), without);
    r.doc().select_only(1);
    r.pass();
    EXPECT_EQ(drawn_titles(r), all);
    r.doc().select_only(0);
    r.pass();
    EXPECT_EQ(drawn_titles(r), without);
    // The square is still the selection, so the title returns on account of the tool alone.
    r.app.tool = Tool::Table;
    r.pass();
    EXPECT_EQ(drawn_titles(r), all);
}

TEST(MenuBar, FileIsGreyedAndStaysClosedWhileAMasterIsEdited) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.app.shell.masters.emplace_back("Master 1", document::Master{});
    ui::enter_master_edit(r.app.pages, r.app.current, r.app.shell, 0, 0);
    ASSERT_TRUE(r.app.shell.master_edit);
    r.pass();
    const auto file = r.at("File");
    const auto edit = r.at("Edit");
    // at() gives nothing when a title is not drawn, so both are checked before their alpha is
    // read.
    ASSERT_TRUE(file && edit);
    // Compared with a neighbour in the same row rather than with a fixed value, so the theme may
    // change how strongly it greys.
    EXPECT_LT(file->alpha, edit->alpha);
    r.open_menu("File");
    // open_menu only tells that the title was found and clicked. Whether a menu opened has to be
    // read from the popup stack.
    EXPECT_FALSE(r.popup_open());
    EXPECT_TRUE(r.drawn("New Document").empty());
    // The other menus still open.
    r.open_menu("Edit");
    EXPECT_TRUE(r.popup_open());
    EXPECT_FALSE(r.drawn("Select All  Ctrl+A").empty());
}

TEST(MenuBar, AClickInASubmenuClosesItAndTheMenu) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    std::optional<ui::FileAction> taken;
    r.at_step(40, [&](ui::Pass& p) {
        // The guard matters because a click runs several passes: a later pass without a request
        // would otherwise overwrite the action already caught. The exchange empties the request,
        // so the export is not left for whatever runs after this step.
        if (p.requests.file_action) taken = std::exchange(p.requests.file_action, std::nullopt);
    });
    r.pass();
    ASSERT_TRUE(r.open_menu("File"));
    ASSERT_TRUE(r.open_submenu("Export"));
    // The File menu and its Export submenu, one entry each.
    EXPECT_EQ(r.ui.ctx()->OpenPopupStack.Size, 2);
    ASSERT_TRUE(r.click_text("PDF\u2026"));
    ASSERT_TRUE(taken);
    EXPECT_TRUE(std::holds_alternative<ui::file_action::ExportPdf>(*taken));
    EXPECT_FALSE(r.popup_open());
    EXPECT_TRUE(r.drawn("Save As\u2026").empty());
}

TEST(MenuBar, TwoRecentFilesOfOneNameBothShowAndEachOpensItsOwn) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    test_files::TempDir dir;
    // Told apart by their number of objects.
    std::vector<std::filesystem::path> paths;
    // Project n holds n squares and is saved as report.pgr in its own folder, so the two menu
    // labels are equal while paths and contents differ.
    for (int n = 1; n <= 2; ++n) {
        file_io::Project project;
        project.pages.resize(1);
        for (int k = 0; k < n; ++k) project.pages[0].push_object(square(60.0 * k));
        const auto p = dir.path() / ("folder" + std::to_string(n)) / "report.pgr";
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(file_io::save_file(p, project, r.app.fonts));
        paths.push_back(p);
    }
    r.app.shell.recent = paths;
    r.pass();
    ASSERT_TRUE(r.open_menu("File"));
    ASSERT_TRUE(r.open_submenu("Open Recent"));
    ASSERT_EQ(r.drawn("report.pgr").size(), 2u);
    // Index 1 is the second place where the name is drawn, hence the second recent path. If both
    // items answered to their shared label, the first file would open and the object count would
    // be 1 instead of 2.
    ASSERT_TRUE(r.click_text("report.pgr", 1));
    EXPECT_EQ(r.app.shell.path, paths[1]);
    EXPECT_EQ(r.doc().objects.size(), 2u);
    EXPECT_FALSE(r.popup_open());
}

}  // namespace
