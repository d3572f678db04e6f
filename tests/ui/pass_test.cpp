// The user-interface pass run headless: its two modes, the order in which requests are carried
// out, where panels and windows are placed and when they show, the ribbon, "Delete page?",
// Escape and page changes.
#include "ui/shell/pass.h"

#include <gtest/gtest.h>

#include "file/file_io.h"
#include "temp_dir.h"
#include "text/text.h"
#include "ui/pass_rig.h"
#include "ui/shell/slots.h"

namespace {

using tools::Tool;
using ui::KeyPress;

// The square is 50 by 50, from y 10 to y 60, with its left edge at the given x. The caller chooses
// x, so that several squares on one page can be kept apart.
document::Object square(double x) {
    return document::Object(document::VectorPath::rect({x, 10}, {x + 50, 60}, std::nullopt, std::nullopt, 1));
}

// One row of two cells, to match the two column widths. The number of cells in a row and the
// number of widths have to be changed together.
document::Object table() {
    document::TableObject t;
    t.col_widths = {40, 40};
    t.cells.assign(1, std::vector<document::TableCell>(2));
    return document::Object(std::move(t));
}

// A text object with two characters of content. It is the text counterpart of table() where a test
// needs the kind of the selected object to matter.
document::Object point_text() {
    document::TextObject t;
    t.content = richtext::RichText::plain("hi", 0, 12, richtext::default_text_color());
    return document::Object(std::move(t));
}

// Each page told apart by its number of squares: page i holds i + 1.
struct Rig : ui_test::PassRig {
    // The base constructor has already made the pages, so the body only fills them. Page 0 gets a
    // square at x 0, page 1 gets squares at 0 and 60, page 2 at 0, 60 and 120. With squares 50
    // wide this leaves gaps of 10. Tests that delete or change pages rely on these counts to tell
    // which page they ended up on.
    explicit Rig(std::size_t pages = 1, ui::Shell shell = editor_shell()) : PassRig(pages, std::move(shell)) {
        for (std::size_t i = 0; i < app.pages.size(); ++i)
            for (std::size_t k = 0; k <= i; ++k) app.pages[i].doc.push_object(square(double(k) * 60));
    }
    // Turns a window's position and size into its edges, so that neighbouring panels can be
    // compared by a shared edge. A window that was not shown gives a default rectangle and no
    // failure of its own, so a test that cares whether the window is there checks shown() as well.
    ui::Rect rect(const char* name) {
        ImGuiWindow* w = ui.shown(name);
        if (!w) return {};
        return {w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y};
    }
};

// The flags after the key are command, Shift and Alt, in that order.
constexpr KeyPress kCmdF{'f', true, false, false};
constexpr KeyPress kCmdD{'d', true, false, false};
constexpr KeyPress kEscape{ui::kKeyEscape, false, false, false};

// ---- Modes --------------------------------------------------------------------------------------

TEST(PassModes, StartScreenTakesNoEditorShortcutAndShowsNoEditorPanel) {
    // The shell is built by hand because the rig's default one turns the start screen off.
    ui::Shell shell;
    shell.show_start = true;
    shell.show_about = true;
    Rig r(1, std::move(shell));
    // With an object selected, kCmdD has something to act on. Without it, the count of 1 checked
    // below would prove little about the shortcut being ignored.
    r.doc().select_only(0);
    r.pass({kCmdF, kCmdD});
    EXPECT_FALSE(r.app.shell.find.open);
    EXPECT_EQ(r.doc().objects.size(), 1u);
    // This window is expected even on the start screen, which shows that the pass really drew
    // something and that the absent panels below are not merely the result of an empty frame.
    EXPECT_TRUE(r.ui.shown("About Pagera"));
    for (const char* panel : {"##menu_bar", "##pages", "##status_bar", "##canvas", "##ribbon_tabs", "Stroke"})
        EXPECT_FALSE(r.ui.shown(panel)) << panel;
}

TEST(PassModes, CommandFOpensTheFindBarInTheEditor) {
    struct Case {
        KeyPress key;
        bool open, replace;
    };
    // The expected state is that after a single pass from a closed bar. Shift and Alt each lead to
    // replace mode on their own, and the last row shows that the letter alone does nothing.
    const Case cases[] = {
        {kCmdF, true, false},
        {{'f', true, true, false}, true, true},   // Shift: replace mode
        {{'f', true, false, true}, true, true},   // Alt: replace mode
        {{'f', false, false, false}, false, false},  // no command modifier
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, since an open bar or replace mode left by one case would
        // decide the next.
        Rig r;
        r.pass({c.key});
        EXPECT_EQ(r.app.shell.find.open, c.open) << c.key.key << c.key.shift << c.key.alt;
        EXPECT_EQ(r.app.shell.find.replace_mode, c.replace);
        EXPECT_EQ(bool(r.ui.shown("##find_bar")), c.open);
    }
    // The shortcut never leaves replace mode nor closes the bar.
    Rig r;
    // Both flags start set and the plain shortcut follows. Code that assigned replace_mode from
    // the modifiers, or toggled the bar, would clear one of them here.
    r.app.shell.find.open = r.app.shell.find.replace_mode = true;
    r.pass({kCmdF});
    EXPECT_TRUE(r.app.shell.find.open);
    EXPECT_TRUE(r.app.shell.find.replace_mode);
}

// ---- Order of the requests ----------------------------------------------------------------------

TEST(PassOrder, FileActionRunsAtItsStepAndOneSetLaterIsDropped) {
    test_files::TempDir dir;
    const auto path = dir.path() / "three.pgr";
    {
        // Three pages against the rig's single one, so the page count alone tells whether the file
        // was opened.
        file_io::Project p;
        p.pages.resize(3);
        ASSERT_TRUE(file_io::save_file(path, p, text::FontLibrary{}));
    }
    struct Case {
        int step;
        bool opened;
    };
    // The hook runs before the numbered step, so a request made before step 39 is still carried
    // out in the same pass, while one made before step 41 comes too late. Moving or renumbering
    // steps in the pass means checking these numbers again.
    for (const Case c : {Case{15, true}, Case{22, true}, Case{39, true}, Case{41, false}, Case{42, false}}) {
        Rig r;
        r.at_step(c.step, [&](ui::Pass& p) { p.requests.file_action = ui::file_action::OpenPath{path}; });
        r.pass();
        EXPECT_EQ(r.app.pages.size(), c.opened ? 3u : 1u) << "set before step " << c.step;
        // Nothing is left for the next frame.
        r.ui.memory().on_step = nullptr;
        // The hook has been removed, so it can't make the request a second time. For steps 41 and
        // 42 a count still at 1 shows that the late request was dropped and not merely put off to
        // the next pass.
        r.pass();
        EXPECT_EQ(r.app.pages.size(), c.opened ? 3u : 1u) << "set before step " << c.step;
    }
}

TEST(PassOrder, FontSubstitutionsOfTextLayoutReachMissingFonts) {
    Rig r;
    (void)text::take_font_substitutions();
    // The substitution log is reached through a free function and not through the rig, so entries
    // from earlier tests could still be in it. It is drained first, which lets the test expect
    // exactly one entry from this lookup.
    r.app.fonts.resolve_logged("No Such Face", 0);
    r.pass();
    ASSERT_EQ(r.app.shell.font_substitutions.size(), 1u);
    EXPECT_EQ(r.app.shell.font_substitutions[0].first, "No Such Face");
    EXPECT_TRUE(r.ui.shown("Missing Fonts"));
    // A pass without new substitutions keeps the list.
    r.pass();
    // A list overwritten with the empty result of this pass would have size 0, and one appended to
    // again would have size 2.
    EXPECT_EQ(r.app.shell.font_substitutions.size(), 1u);
}

TEST(PassPageChange, FromTheCanvasIsIgnoredWhileAMasterIsEdited) {
    for (const bool master : {false, true}) {
        Rig r(3);
        if (master) r.app.shell.master_edit = std::pair<std::size_t, std::uint8_t>{0, 0};
        // The request is made in mid-pass, through the same field in both cases, so master_edit is
        // the only difference between going to page 2 and staying on page 0.
        r.at_step(22, [](ui::Pass& p) { p.requests.page_change = 2; });
        r.pass();
        EXPECT_EQ(r.app.current, master ? 0u : 2u) << master;
    }
    Rig r(3);
    // Three pages have the indexes 0 to 2, so 3 is the first index out of range. The request must
    // leave the current page alone and not be clamped to the last one.
    r.at_step(22, [](ui::Pass& p) { p.requests.page_change = 3; });  // names no page
    r.pass();
    EXPECT_EQ(r.app.current, 0u);
}

// ---- Placement ----------------------------------------------------------------------------------

TEST(PassPlacement, PanelsLieInTheirOrderAndSizes) {
    Rig r;
    r.pass();
    r.pass();  // panels sized by their content learn it in the first pass
    // The rectangles are read only after the second pass, since those of the first may still have
    // provisional sizes. The numbers below assume a display of 1280 by 800.
    const ui::Rect pages = r.rect("##pages"), status = r.rect("##status_bar"), menu = r.rect("##menu_bar");
    const ui::Rect tabs = r.rect("##ribbon_tabs"), body = r.rect("##ribbon_body");
    const ui::Rect palette = r.rect("##tool_palette"), canvas = r.rect("##canvas");
    // The pages panel is outermost at the bottom, the status bar inside it.
    EXPECT_EQ(pages.y1, 800);
    EXPECT_EQ(pages.x0, 0);
    EXPECT_EQ(pages.x1, 1280);
    EXPECT_GE(pages.height(), ui::kMinPanelSize);
    EXPECT_EQ(status.y1, pages.y0);
    // Menu bar, ribbon tabs and the tab's body from the top down.
    EXPECT_EQ(menu.y0, 0);
    // The comparisons are exact: each panel begins where the one before it ends, with no gap or
    // overlap.
    EXPECT_EQ(tabs.y0, menu.y1);
    EXPECT_EQ(body.y0, tabs.y1);
    // The palette on the left, exactly 52 wide, added before the status bar: it reaches down to
    // the pages panel, and the status bar lies beside it.
    EXPECT_EQ(palette.x0, 0);
    EXPECT_EQ(palette.width(), 52);
    EXPECT_EQ(palette.y0, body.y1);
    EXPECT_EQ(palette.y1, pages.y0);
    EXPECT_EQ(status.x0, 52);
    // The canvas takes the rest.
    EXPECT_EQ(canvas, (ui::Rect{52, body.y1, 1280, status.y0}));
    // The view's work area lies inside the rulers along the canvas's top and left edges.
    EXPECT_EQ(r.app.view.work, (geom::Rect{52 + 22, body.y1 + 22, 1280, status.y0}));
    // The document is told where the ribbon ends, and this value has to follow the ribbon's lower
    // edge when the layout changes.
    EXPECT_EQ(r.doc().full_text_inset, body.y1);
    EXPECT_FALSE(r.ui.shown("##object_ribbon"));
}

TEST(PassPlacement, ObjectRibbonWithGradientToolOrTwoSelected) {
    struct Case {
        Tool tool;
        std::vector<std::size_t> selected;
        bool shown;
    };
    // The ribbon depends on tool and selection together: the gradient tool needs no selection, the
    // selection tool needs more than one object, and two selected objects are not enough under the
    // body text tool.
    const Case cases[] = {
        {Tool::Gradient, {}, true},
        {Tool::Select, {0, 1}, true},
        {Tool::Select, {1}, false},
        {Tool::Pen, {}, false},
        {Tool::BodyText, {0, 1}, false},
    };
    for (const Case& c : cases) {
        Rig r(2);
        // Page 1 is the one that holds two squares, so the indexes 0 and 1 in the cases both name
        // real objects.
        r.app.current = 1;
        r.app.tool = c.tool;
        r.doc().selection = c.selected;
        r.pass();
        const ui::Rect ribbon = r.rect("##object_ribbon");
        EXPECT_EQ(bool(r.ui.shown("##object_ribbon")), c.shown) << int(c.tool);
        if (c.shown) {
            EXPECT_EQ(ribbon.width(), 210);
            EXPECT_EQ(ribbon.x1, 1280);
            // The ribbon takes its width from the canvas instead of covering it, so the canvas
            // ends at 1280 - 210 = 1070.
            EXPECT_EQ(r.rect("##canvas").x1, 1280 - 210);
        }
    }
}

TEST(PassPlacement, BodyTextToolShowsNoToolsAndUncoversBodiesOnEveryPage) {
    Rig r(3);
    // Set on each page, not just the current one, because the pass has to clear the flag on the
    // pages that are not on view too.
    for (ui::Page& p : r.app.pages) p.doc.hide_body = true;
    r.app.tool = Tool::BodyText;
    r.doc().selection = {0};
    // Together with the selected object this would let the Wrap window show under the selection
    // tool, so its absence is due to the body text tool.
    r.ui.memory().set(ui::mem::kWrapOpen, true);
    r.pass();
    for (const char* name : {"##tool_palette", "##object_ribbon", "##ribbon_tabs", "Stroke", "Layers", "Wrap", "Borders"})
        EXPECT_FALSE(r.ui.shown(name)) << name;
    EXPECT_TRUE(r.ui.shown("##ribbon_body"));  // the body text toolbars
    for (const ui::Page& p : r.app.pages) EXPECT_FALSE(p.doc.hide_body);
}

TEST(PassPlacement, FullTextModeShowsItsBarInsteadOfTheRibbonAndTools) {
    Rig r;
    r.doc().full_text = true;
    r.pass();
    EXPECT_TRUE(r.ui.shown("##full_text_bar"));
    // The rig shows these under its default settings, so full_text alone is what hides them.
    for (const char* name : {"##tool_palette", "##ribbon_tabs", "Stroke", "Layers"}) EXPECT_FALSE(r.ui.shown(name)) << name;
}

TEST(PassPlacement, MasterEditingReplacesThePagesPanelWithTheMasterBar) {
    Rig r;
    r.app.shell.master_edit = std::pair<std::size_t, std::uint8_t>{0, 0};
    // The question is pending on purpose: the window must stay hidden because a master is edited,
    // not because nobody asked.
    r.ui.memory().set(ui::mem::kDeletePage, true);
    r.pass();
    EXPECT_FALSE(r.ui.shown("##pages"));
    EXPECT_FALSE(r.ui.shown("Delete page?"));
    EXPECT_TRUE(r.ui.shown("##master_bar"));
    // With the pages panel gone, the status bar moves down to the bottom edge of the display.
    EXPECT_EQ(r.rect("##status_bar").y1, 800);
}

TEST(PassPlacement, FloatingWindowsAtTheirPlacesUnderTheirConditions) {
    struct Case {
        const char* title;
        std::function<void(Rig&)> setup;
        float x, y, width;  // below 0: not checked
    };
    // Stroke and Layers need no setup as they are open by default. The table for Borders is pushed
    // after the square the rig already put on the page, so its index is 1.
    const Case cases[] = {
        {"Stroke", [](Rig&) {}, 1011, 110, 250},
        {"Layers", [](Rig&) {}, 1011, 420, 230},
        {"Wrap", [](Rig& r) { r.doc().selection = {0}; }, 660, 110, 200},
        {"Borders", [](Rig& r) { r.doc().push_object(table()); r.doc().selection = {1}; }, 660, 340, 250},
        {"Bookmarks", [](Rig& r) { r.app.shell.show_bookmarks = true; }, -1, -1, 240},
        {"Comments", [](Rig& r) { r.app.shell.show_comments = true; }, -1, -1, 300},
        {"Notes", [](Rig& r) { r.app.shell.show_notes = true; }, -1, -1, 320},
        {"Import Text File", [](Rig& r) { r.app.shell.text_import = ui::TextImport{}; }, -1, -1, 440},
        {"Page Layout", [](Rig& r) { r.ui.memory().set(ui::mem::kPageLayoutOpen, true); }, -1, -1, -1},
        {"Page Setup", [](Rig& r) { r.ui.memory().set(ui::mem::kPageSetupOpen, true); }, -1, -1, -1},
        {"Word Count", [](Rig& r) { r.app.shell.show_word_count = true; }, -1, -1, -1},
        {"Document Colors", [](Rig& r) { r.app.shell.show_doc_colors = true; }, -1, -1, -1},
        {"Swatches", [](Rig& r) { r.app.shell.show_swatches = true; }, -1, -1, -1},
        {"Graphic Styles", [](Rig& r) { r.app.shell.show_gstyles = true; }, -1, -1, -1},
        {"Document Fonts", [](Rig& r) { r.app.shell.show_doc_fonts = true; }, -1, -1, -1},
        {"Font Editor", [](Rig& r) { r.app.shell.show_font_editor = true; r.app.shell.editable_font.emplace(); }, -1, -1, -1},
        {"Check for Updates", [](Rig& r) { r.app.shell.update->value.state = ui::UpdateCheck::Checking{}; }, -1, -1, 300},
    };
    for (const Case& c : cases) {
        Rig r;
        c.setup(r);
        r.pass();
        ImGuiWindow* w = r.ui.shown(c.title);
        // An assertion and not an expectation, because w is dereferenced below.
        ASSERT_TRUE(w) << c.title;
        // Each value is checked on its own, so a row can fix the width and leave the position
        // open, as Bookmarks does with 240.
        if (c.x >= 0) {
            EXPECT_EQ(w->Pos.x, c.x) << c.title;
        }
        if (c.y >= 0) {
            EXPECT_EQ(w->Pos.y, c.y) << c.title;
        }
        if (c.width >= 0) {
            EXPECT_EQ(w->Size.x, c.width) << c.title;
        }
    }
}

TEST(PassPlacement, WindowsWaitForTheirConditions) {
    Rig r;
    // The flag alone must not open the window. The case in the test above that expects the Font
    // Editor also fills editable_font.
    r.app.shell.show_font_editor = true;  // no font loaded
    r.pass();
    for (const char* name : {"Wrap", "Borders", "Font Editor", "Check for Updates", "Missing Fonts", "Import Text File",
                             "Unsaved changes", "Delete page?", "Page Layout", "About Pagera"})
        EXPECT_FALSE(r.ui.shown(name)) << name;
    // Closed by their close control, the Layers and Wrap flags stay cleared.
    r.ui.memory().set(ui::mem::kLayersOpen, false);
    // The stored false has to win over the open state that Layers has by default; a pass that
    // wrote the default back would show the window again.
    r.pass();
    EXPECT_FALSE(r.ui.shown("Layers"));
}

// Missing Fonts shows while the list of substituted fonts holds any; dismissing it empties the list.
TEST(PassPlacement, DismissingMissingFontsEmptiesItsList) {
    Rig r;
    r.app.shell.font_substitutions = {{"Minion Pro", "DejaVu Serif"}, {"Myriad", "DejaVu Sans"}};
    r.pass();
    ImGuiWindow* w = r.ui.shown("Missing Fonts");
    ASSERT_TRUE(w);
    // A second pass with no input, to show that merely drawing the window doesn't use up the list.
    r.pass();
    EXPECT_EQ(r.app.shell.font_substitutions.size(), 2u) << "the list stays while the window is open";
    // ActivateItem works on the toolkit's current context, so the rig's own has to be made current
    // first.
    ImGui::SetCurrentContext(r.ui.ctx());
    // "#CLOSE" is the name the toolkit gives the close button in a title bar. The activation is
    // only queued here and takes effect in a later frame.
    ImGui::ActivateItem(w->GetID("#CLOSE"));
    // The queued click may need more than one pass to be noticed and acted on. The loop stops as
    // soon as the list is empty and gives up after two passes, so a broken close control fails the
    // check below instead of hanging.
    for (int i = 0; i < 2 && !r.app.shell.font_substitutions.empty(); ++i) r.pass();
    EXPECT_TRUE(r.app.shell.font_substitutions.empty());
    // The window may still have been drawn in the pass that emptied the list, so its absence is
    // checked after a pass that starts with an empty one.
    r.pass();
    EXPECT_FALSE(r.ui.shown("Missing Fonts"));
}

TEST(PassPlacement, CentredWindowsSitInTheMiddle) {
    Rig r;
    r.app.shell.show_about = true;
    r.app.shell.confirm_close = true;
    r.ui.memory().set(ui::mem::kDeletePage, true);
    r.pass();
    r.pass();
    for (const char* name : {"About Pagera", "Unsaved changes", "Delete page?"}) {
        // The centre is worked out from position and size, so the check holds whatever size the
        // content gives the window. The point 640, 400 is the middle of the 1280 by 800 display.
        ImGuiWindow* w = r.ui.shown(name);
        ASSERT_TRUE(w) << name;
        // Within the toolkit's rounding to whole pixels.
        EXPECT_NEAR(w->Pos.x + w->Size.x / 2, 640, 0.5) << name;
        EXPECT_NEAR(w->Pos.y + w->Size.y / 2, 400, 0.5) << name;
    }
}

// ---- Ribbon -------------------------------------------------------------------------------------

TEST(Ribbon, WantedTabFollowsToolEditingAndPrimarySelection) {
    struct Case {
        Tool tool;
        std::function<void(document::Document&)> setup;
        ui::RibbonTab tab;
    };
    // The rows also fix which sign wins: a selected table asks for the Table tab even while the
    // Type tool is active, though that tool by itself asks for Text. The Object tab is what
    // remains when nothing points to a table or to text.
    const Case cases[] = {
        {Tool::Table, [](document::Document&) {}, ui::RibbonTab::Table},
        {Tool::Select, [](document::Document& d) { d.select_only(d.push_object(table())); }, ui::RibbonTab::Table},
        {Tool::Select, [](document::Document& d) { d.edit_cell = document::CellEdit{0, 0, 0}; }, ui::RibbonTab::Table},
        {Tool::Type, [](document::Document&) {}, ui::RibbonTab::Text},
        {Tool::Paragraph, [](document::Document&) {}, ui::RibbonTab::Text},
        {Tool::Select, [](document::Document& d) { d.select_only(d.push_object(point_text())); }, ui::RibbonTab::Text},
        {Tool::Select, [](document::Document& d) { d.edit_para = 0; }, ui::RibbonTab::Text},
        {Tool::Type, [](document::Document& d) { d.select_only(d.push_object(table())); }, ui::RibbonTab::Table},
        {Tool::Select, [](document::Document& d) { d.select_only(0); }, ui::RibbonTab::Object},
        {Tool::Pen, [](document::Document&) {}, ui::RibbonTab::Object},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The function needs just a tool and a document, so no rig or pass is run. The square
        // takes index 0, and an object pushed by a case comes after it.
        document::Document d;
        d.push_object(square(0));
        cases[i].setup(d);
        EXPECT_EQ(ui::wanted_ribbon_tab(cases[i].tool, d), cases[i].tab) << "case " << i;
    }
}

TEST(Ribbon, FollowsTheContextOnceAndKeepsTheUsersChoice) {
    Rig r;
    const std::size_t t = r.doc().push_object(table());
    // Reads the stored tab afresh at each call. Object is returned if nothing has been stored yet,
    // so the first check holds whether or not the pass wrote a value.
    auto shown_tab = [&] { return r.ui.memory().get(ui::mem::kRibbonTab, ui::RibbonTab::Object); };
    r.pass();
    EXPECT_EQ(shown_tab(), ui::RibbonTab::Object);
    r.doc().select_only(t);
    r.pass();
    EXPECT_EQ(shown_tab(), ui::RibbonTab::Table);
    // The user picks View: it stays while the same table is selected.
    r.ui.memory().set(ui::mem::kRibbonTab, ui::RibbonTab::View);
    // Two passes with the same selection: the tab may be switched only when the wanted one
    // changes, or the user's choice would be overwritten in each frame.
    r.pass();
    r.pass();
    EXPECT_EQ(shown_tab(), ui::RibbonTab::View);
    // Another kind of object switches again, and so does the table after it.
    r.doc().select_only(0);
    r.pass();
    EXPECT_EQ(shown_tab(), ui::RibbonTab::Object);
    // The table was selected before, so this shows that the pass compares with the last context
    // and not with a list of those already seen.
    r.doc().select_only(t);
    r.pass();
    EXPECT_EQ(shown_tab(), ui::RibbonTab::Table);
}

// ---- Delete page? -------------------------------------------------------------------------------

TEST(DeletePage, AnswersCarriedOutAfterThePagesPanel) {
    struct Case {
        std::size_t pages, current;
        ui::DeleteAnswer answer;
        bool master;
        std::size_t pages_after, current_after;
        std::size_t squares_after;  // of the current page: which page it is
        bool unsaved, still_asking;
    };
    using A = ui::DeleteAnswer;
    // The pages hold 1, 2 and 3 squares. Deleting page 1 leaves 1 and 3, and index 1 now names the
    // page with 3. Deleting page 2 leaves 1 and 2, and the index has to drop from 2 to 1 to stay
    // in range.
    const Case cases[] = {
        {1, 0, A::Delete, false, 1, 0, 1, false, false},  // the only page stays
        {3, 1, A::Delete, false, 2, 1, 3, true, false},   // the index names the following page
        {3, 2, A::Delete, false, 2, 1, 2, true, false},   // the last page: the new last one
        {3, 1, A::Cancel, false, 3, 1, 2, false, false},
        {3, 1, A::None, false, 3, 1, 2, false, true},
        {3, 1, A::Delete, true, 3, 1, 2, false, true},    // not while a master is edited
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Rig r(c.pages);
        r.app.current = c.current;
        if (c.master) r.app.shell.master_edit = std::pair<std::size_t, std::uint8_t>{0, 0};
        r.ui.memory().set(ui::mem::kDeletePage, true);
        // The answer is put in place by the hook, as if a button had been pressed, so the test
        // doesn't depend on where the window's buttons lie.
        r.at_step(3, [&](ui::Pass& p) { p.delete_answer = c.answer; });
        r.pass();
        EXPECT_EQ(r.app.pages.size(), c.pages_after) << "case " << i;
        EXPECT_EQ(r.app.current, c.current_after) << "case " << i;
        EXPECT_EQ(r.doc().objects.size(), c.squares_after) << "case " << i;
        // Only a page that was really removed marks the project as changed; cancelling, or trying
        // to delete the only page, does not.
        EXPECT_EQ(r.app.shell.unsaved, c.unsaved) << "case " << i;
        EXPECT_EQ(r.ui.memory().get(ui::mem::kDeletePage, false), c.still_asking) << "case " << i;
    }
}

TEST(DeletePage, NoViewIsCarriedToTheFollowingPage) {
    Rig r(3);
    r.app.current = 1;
    r.doc().full_text = true;
    r.doc().full_text_theme = 2;
    r.ui.memory().set(ui::mem::kDeletePage, true);
    r.at_step(3, [](ui::Pass& p) { p.delete_answer = ui::DeleteAnswer::Delete; });
    r.pass();
    // Three squares identify the page that used to have index 2. Without this, the checks below
    // might look at the wrong page.
    ASSERT_EQ(r.doc().objects.size(), 3u);
    // The full text settings belong to each page's document, so the following page keeps its own
    // values unless the pass copies them. After a deletion it must not, unlike after a change made
    // in the pages panel.
    EXPECT_FALSE(r.doc().full_text);
    EXPECT_EQ(r.doc().full_text_theme, 0);
}

TEST(PassPageChange, ThePagesPanelCarriesTheFullTextView) {
    Rig r(3);
    r.doc().full_text = true;
    r.doc().full_text_theme = 1;
    // This writes the pass's own current page, not requests.page_change as the canvas tests do,
    // and so stands for a choice made in the pages panel.
    r.at_step(2, [](ui::Pass& p) { p.current = 2; });
    r.pass();
    EXPECT_EQ(r.app.current, 2u);
    EXPECT_TRUE(r.doc().full_text);
    EXPECT_EQ(r.doc().full_text_theme, 1);
    // Only one pass was run, so the new page is already drawn with the carried view in the same
    // frame as the change.
    EXPECT_TRUE(r.ui.shown("##full_text_bar"));
}

// ---- Escape -------------------------------------------------------------------------------------

TEST(Escape, ClosesTheFindBarAndLeavesTheMaster) {
    struct Case {
        bool find_open, master, editing_text;
        bool find_open_after, leaves;
    };
    // The fourth column is the state of the find bar after the pass; the last says whether leaving
    // the master was requested. Row five shows that the two are decided separately: text editing
    // keeps the master open, yet the bar still closes.
    const Case cases[] = {
        {true, false, false, false, false},
        {false, false, false, false, false},
        {true, true, false, false, true},  // the same Escape does both
        {false, true, false, false, true},
        {true, true, true, false, false},  // text edited: the master stays
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Rig r;
        r.app.shell.find.open = c.find_open;
        if (c.master) r.app.shell.master_edit = std::pair<std::size_t, std::uint8_t>{0, 0};
        if (c.editing_text) {
            r.doc().edit_text = 0;
            r.app.tool = Tool::Type;  // another tool ends point-text editing before Escape is read
        }
        // The request is looked at inside the pass, before step 30, so the check doesn't depend on
        // what is left of it once the pass has ended. The value stays false if the hook never
        // runs.
        bool leave = false;
        r.at_step(30, [&](ui::Pass& p) {
            leave = p.requests.master_action && std::holds_alternative<ui::master_action::Leave>(*p.requests.master_action);
        });
        r.pass({kEscape});
        EXPECT_EQ(r.app.shell.find.open, c.find_open_after) << "case " << i;
        EXPECT_EQ(leave, c.leaves) << "case " << i;
    }
    // Without Escape nothing closes.
    Rig r;
    // The counterpart to the cases above: a pass that closed the bar regardless of keys would
    // satisfy them too.
    r.app.shell.find.open = true;
    r.pass();
    EXPECT_TRUE(r.app.shell.find.open);
}

TEST(Escape, BodyTextToolGivesWayToSelectionWhileAMasterIsEdited) {
    Rig r;
    r.app.shell.master_edit = std::pair<std::size_t, std::uint8_t>{0, 0};
    r.app.tool = Tool::BodyText;
    // No key is passed: the combination of tool and master is enough for the pass to change the
    // tool.
    r.pass();
    EXPECT_EQ(r.app.tool, Tool::Select);
}

// ---- Save and quit ------------------------------------------------------------------------------

TEST(SaveAndQuit, QuitsOnlyWhenTheSaveClearedTheUnsavedFlag) {
    // An unsaved flag that is still set means the save did not go through, so quitting would lose
    // work. The request to quit is cleared either way; otherwise a later ordinary save would close
    // the application.
    for (const bool unsaved : {false, true}) {
        ui::Shell s;
        s.quit_after_save = true;
        s.unsaved = unsaved;
        ui::finish_save_and_quit(s);
        EXPECT_FALSE(s.quit_after_save);
        EXPECT_EQ(s.quit, !unsaved);
    }
    // A shell that was never asked to quit after saving must not do so just because it has nothing
    // unsaved.
    ui::Shell s;
    ui::finish_save_and_quit(s);
    EXPECT_FALSE(s.quit);
}

}  // namespace
