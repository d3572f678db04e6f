// Page Setup and Page Layout through the whole pass: the pages panel's "Page Setup" opens its
// window, whose size, width, height and orientation edit the current page only; File › "Page
// Layout…" opens the project layout, whose size, custom sides, facing pages and margins are held
// within their ranges and mark the project unsaved.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "ui/menu_rig.h"
#include "ui/ui_probe.h"

namespace {

using ui_test::MenuRig;

constexpr float kSide = 80;  // the W and H fields' width

// Types into the field after `label` in the window.
void type_after(MenuRig& r, const char* window, const char32_t* label, float width, const char* text) {
    const auto at = ui_test::after_label(r.ui.shown(window), label, width);
    ASSERT_TRUE(at);
    ui_test::type_at([&] { r.pass(); }, *at, text);
    ui_test::pointer_away();
    r.pass();
}

// Opens the window's "Size" list by its shown value and picks an entry.
void pick_size(MenuRig& r, const char* window, std::string_view shown, std::string_view entry) {
    ASSERT_TRUE(r.click_text(shown, 0, window));
    ASSERT_TRUE(r.popup_open());
    // The list shows eight entries at a time: the wheel brings the last ones into view.
    ImGuiWindow* list = r.ui.ctx()->OpenPopupStack.back().Window;
    ASSERT_TRUE(list);
    const ImVec2 inside = list->Rect().GetCenter();
    ImGui::GetIO().MouseWheel = -20;
    r.frame(inside, false);
    r.frame(inside, false);
    const auto found = r.at(entry, 0, list->Name);
    ASSERT_TRUE(found);
    r.click(found->centre());
    r.frame(found->centre(), false);
    EXPECT_FALSE(r.popup_open());
}

TEST(PageWindowsPass, PageSetupEditsTheCurrentPageOnly) {
    MenuRig r(2);
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.app.current = 1;
    for (int i = 0; i < 3; ++i) r.pass();  // the panels take their measured heights
    ASSERT_FALSE(r.ui.shown("Page Setup"));
    ASSERT_TRUE(r.click_text("Page Setup", 0, "##pages"));
    r.pass();  // a window is measured in the frame it appears and drawn from the next  // a window is measured in the frame it appears and drawn from the next
    ASSERT_TRUE(r.ui.shown("Page Setup"));
    EXPECT_TRUE(r.ui.memory().get(ui::mem::kPageSetupOpen, false));

    pick_size(r, "Page Setup", "Document default", "A5");
    EXPECT_EQ(r.doc().page_size, std::optional(page::PageSize::A5));
    EXPECT_FALSE(r.ui.shown("Page Setup") && ui_test::text_at(r.ui.shown("Page Setup"), U"W"));
    pick_size(r, "Page Setup", "A5", "Custom");
    ASSERT_EQ(r.doc().page_size, std::optional(page::PageSize::Custom));
    type_after(r, "Page Setup", U"W", kSide, "300");
    type_after(r, "Page Setup", U"H", kSide, "20");
    EXPECT_DOUBLE_EQ(r.doc().page_custom.first, 300);
    EXPECT_DOUBLE_EQ(r.doc().page_custom.second, 36) << "held at the smallest side";

    ASSERT_TRUE(r.click_text("Landscape", 0, "Page Setup"));
    EXPECT_EQ(r.doc().orientation, page::Orientation::Landscape);
    ASSERT_TRUE(r.click_text("Portrait", 0, "Page Setup"));
    EXPECT_EQ(r.doc().orientation, page::Orientation::Portrait);

    const document::Document& other = r.app.pages[0].doc;
    EXPECT_FALSE(other.page_size);
    EXPECT_EQ(other.orientation, page::Orientation::Portrait);
}

TEST(PageWindowsPass, PageLayoutEditsTheProjectLayoutWithinItsRanges) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.app.shell.unsaved = false;
    r.pass();
    ASSERT_TRUE(r.open_menu("File"));
    ASSERT_TRUE(r.click_text("Page Layout\u2026"));
    r.pass();
    ASSERT_TRUE(r.ui.shown("Page Layout"));
    const std::string before(page::label(r.app.layout.size));

    pick_size(r, "Page Layout", before, "A4");
    EXPECT_EQ(r.app.layout.size, page::PageSize::A4);
    EXPECT_TRUE(r.app.shell.unsaved);
    pick_size(r, "Page Layout", "A4", "Custom");
    ASSERT_EQ(r.app.layout.size, page::PageSize::Custom);
    type_after(r, "Page Layout", U"W", kSide, "400");
    type_after(r, "Page Layout", U"H", kSide, "9000");
    EXPECT_DOUBLE_EQ(r.app.layout.custom.first, 400);
    EXPECT_DOUBLE_EQ(r.app.layout.custom.second, 5000) << "held at the largest side";

    ASSERT_FALSE(r.app.layout.two_sided);
    ASSERT_TRUE(r.click_text("Two-sided (facing pages)", 0, "Page Layout"));
    EXPECT_TRUE(r.app.layout.two_sided);
    const ImGuiWindow* w = r.ui.shown("Page Layout");
    ASSERT_TRUE(w);
    EXPECT_TRUE(ui_test::text_at(w, U"Inside"));
    EXPECT_TRUE(ui_test::text_at(w, U"Outside"));
    EXPECT_FALSE(ui_test::text_at(w, U"Left"));

    // A margin's field is where its value is drawn, level with its label.
    const auto margin_field = [&](const char32_t* label, double value) {
        const ImGuiWindow* lw = r.ui.shown("Page Layout");
        const auto row = ui_test::text_at(lw, label);
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.1f", value);
        for (const ui_test::Drawn& d : r.drawn(shown))
            if (d.window == lw && row && std::abs(d.centre().y - row->y) < 4) return d.centre();
        ADD_FAILURE() << "no field shows " << shown;
        return ImVec2(-1, -1);
    };
    struct Case {
        const char32_t* label;
        const char* typed;
        double page::Margins::*field;
        double want;
    } cases[] = {
        {U"Top", "30", &page::Margins::top, 30},
        {U"Inside", "45", &page::Margins::left, 45},
        {U"Bottom", "-20", &page::Margins::bottom, 0},
        {U"Outside", "900", &page::Margins::right, 600},
    };
    for (const Case& c : cases) {
        ui_test::type_at([&] { r.pass(); }, margin_field(c.label, r.app.layout.margins.*c.field), c.typed);
        ui_test::pointer_away();
        r.pass();
        EXPECT_DOUBLE_EQ(r.app.layout.margins.*c.field, c.want) << c.typed;
    }
}

}  // namespace
