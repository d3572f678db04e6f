// The View menu: full-text mode in and out, single pages and spreads, the presets, the switches
// applied to every page, the windows' flags, and which items leave the menu open.
#include "ui/menus/menus.h"

#include <gtest/gtest.h>

#include "ui/canvas/full_text_bar.h"
#include "ui/menu_rig.h"

namespace {

using ui_test::EnvRig;
using ui_test::MenuRig;

// Tests the View menu's items and the layout and full-text functions behind them. Some tests call
// those functions on a bare Shell, Viewport or Document, others run items by label on an EnvRig,
// and the last group opens the menu in a MenuRig and presses drawn text, which also shows whether
// the menu stays open. The zoom, offset and content span live in the viewport, while the switches
// live in the shell or in each page's document. The small builders below supply the objects and
// the view from which the expected numbers are worked out.
auto view_items() { return ui::view_menu_items(); }

document::Object square(double x) {
    return document::Object(document::VectorPath::rect({x, 10}, {x + 50, 60}, std::nullopt, std::nullopt, 1));
}

// The frame's kind alone separates the two for full-text mode: Page is the body, whose edit goes
// on, and Box is a free frame, whose edit ends.
document::Object frame(bool body) {
    document::ParagraphText f;
    if (body) f.frame.kind = document::FrameKind::Page{};
    else f.frame.kind = document::FrameKind::Box{200};
    f.content = richtext::RichText::plain("some text", 0, 12, richtext::default_text_color());
    return document::Object(std::move(f));
}

// A viewport with a work area 1000 wide from x = 100, at `zoom`, for Letter pages.
view::Viewport viewport(double zoom) {
    // The work area runs from x = 100 to 1100, so its middle, 600, is the centre in the expected
    // offsets.
    view::Viewport v;
    v.set_work(100, 50, 1000, 700, 612, 792);
    v.zoom = zoom;
    // None of the centred cases gives 7, so finding it afterwards means that the offset was left
    // alone.
    v.offset.x = 7;
    return v;
}

TEST(ViewMenu, SpreadsSpanThePageAndItsPartnerAndCentreWhenTheyFit) {
    struct Case {
        std::size_t page;
        double zoom;
        std::pair<double, double> span;
        double offset;
    } cases[] = {
        {0, 1.0, {0, 612}, 600 - 306},
        {1, 0.5, {0, 1236}, 600 - 309},
        {2, 0.5, {-624, 612}, 600 - 0.5 * (-12) * 0.5},
        {1, 1.0, {0, 1236}, 7},  // wider than the work area: the offset stays
        {3, 0.8, {0, 1236}, 600 - 0.5 * 1236 * 0.8},
    };
    // The offset is 600 less the zoom times the middle of the span. Page 1 has its partner on the
    // right: 612 + 12 + 612 = 1236, middle 618, and at 0.5 the offset is 291. Page 2 has it on the
    // left: the middle of -624 and 612 is -6, which gives 603. Page 0 stands alone. At 0.8 the
    // spread is 988.8 wide and still fits in 1000.
    for (const Case& c : cases) {
        // Each case needs a new shell, because show_spread does nothing once spread_view is set.
        ui::Shell shell;
        view::Viewport v = viewport(c.zoom);
        ui::show_spread(shell, v, 612, c.page);
        EXPECT_TRUE(shell.spread_view);
        ASSERT_TRUE(v.content_span) << c.page;
        EXPECT_EQ(*v.content_span, c.span) << c.page;
        EXPECT_DOUBLE_EQ(v.offset.x, c.offset) << c.page << " at " << c.zoom;
    }
}

TEST(ViewMenu, AFixedAnchorCentresInsteadOfTheWorkArea) {
    ui::Shell shell;
    view::Viewport v = viewport(0.5);
    // The anchor takes the place of the work area's middle: 300 - 309 puts the spread at -9, and
    // the single page, 306 wide at this zoom, comes to 300 - 153 = 147.
    v.anchor_x = 300;
    ui::show_spread(shell, v, 612, 1);
    EXPECT_DOUBLE_EQ(v.offset.x, 300 - 309);
    ui::show_single_page(shell, v);
    EXPECT_FALSE(v.content_span);
    EXPECT_DOUBLE_EQ(v.offset.x, 300 - 153);
}

TEST(ViewMenu, ChoosingTheLayoutShownChangesNothing) {
    ui::Shell shell;
    view::Viewport v = viewport(1.0);
    const view::Viewport was = v;
    // Centring would move the offset from 7 to 294, so equality shows that the call returned
    // without laying anything out.
    ui::show_single_page(shell, v);
    EXPECT_EQ(v, was);
    // Only the flag is set, with no span; the whole viewport must stay equal, so the span may not
    // be filled in late either.
    shell.spread_view = true;
    ui::show_spread(shell, v, 612, 1);
    EXPECT_EQ(v, was);
}

TEST(ViewMenu, PresetsAreHighlightedWithinHalfAPerCent) {
    struct Case {
        double zoom;
        int percent;
        bool on;
    } cases[] = {{0.996, 100, true}, {0.994, 100, false}, {1.004, 100, true}, {0.5, 50, true},
                 {0.75, 50, false},  {4.0, 400, true},    {1.5, 150, true}};
    // 0.996 is 0.4 per cent away from 100 and counts, 0.994 is 0.6 away and does not. The function
    // and the menu item are both asked, so that they cannot drift apart.
    for (const Case& c : cases) {
        EXPECT_EQ(ui::zoom_preset_on(c.zoom, c.percent), c.on) << c.zoom;
        EnvRig r;
        r.app.view.zoom = c.zoom;
        EXPECT_EQ(r.on(view_items(), std::to_string(c.percent) + "%"), c.on) << c.zoom;
    }
}

TEST(ViewMenu, PresetsAndActualSizeSetTheZoomAndZoomStepsAreClamped) {
    struct Case {
        double from;
        const char* label;
        double to;
    } cases[] = {
        {1.0, "75%", 0.75},    {3.3, "400%", 4.0},  {0.3, "Actual Size (100%)", 1.0},
        {1.0, "Zoom In", 1.25}, {1.0, "Zoom Out", 0.8}, {64, "Zoom In", 64}, {0.05, "Zoom Out", 0.05},
    };
    for (const Case& c : cases) {
        EnvRig r;
        r.app.view.zoom = c.from;
        // A fit is in force beforehand, so every item has to end it, even a step at a limit that
        // leaves the zoom as it was.
        r.app.view.fit = view::Fit::PageWidth;
        r.act(view_items(), c.label);
        EXPECT_NEAR(r.app.view.zoom, c.to, 1e-12) << c.label << " from " << c.from;
        EXPECT_EQ(r.app.view.fit, view::Fit::None) << c.label;
    }
}

TEST(ViewMenu, LeavingFullTextDeselectsEnteringKeepsTheSelection) {
    EnvRig r;
    for (int i = 0; i < 3; ++i) r.doc().push_object(square(60.0 * i));
    r.doc().select_only(0);
    // Adds the third square to the first; the one toggled last becomes the primary.
    r.doc().select_toggle(2);
    r.doc().selected_anchors = {1};
    // Starts from a scroll other than 0, here and before leaving, so that the reset in each
    // direction can be seen.
    r.doc().full_text_scroll = 50;
    r.act(view_items(), "Full Text Mode");
    EXPECT_TRUE(r.doc().full_text);
    EXPECT_EQ(r.doc().full_text_scroll, 0);
    EXPECT_EQ(r.doc().selection, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(r.doc().primary, 2u);
    EXPECT_TRUE(r.doc().selected_anchors.empty());
    r.doc().full_text_scroll = 80;
    r.act(view_items(), "Full Text Mode");
    EXPECT_FALSE(r.doc().full_text);
    EXPECT_EQ(r.doc().full_text_scroll, 0);
    EXPECT_TRUE(r.doc().selection.empty());
    EXPECT_FALSE(r.doc().primary);
}

TEST(ViewMenu, EnteringFullTextKeepsOnlyTheBodysEdit) {
    struct Case {
        const char* name;
        bool body;
        bool keeps;
    } cases[] = {{"a page-body frame", true, true}, {"a free frame", false, false}};
    for (const Case& c : cases) {
        document::Document d;
        d.push_object(square(0));
        d.push_object(frame(c.body));
        d.select_only(1);
        d.edit_para = 1;
        d.edit_path = {1};
        d.caret = 4;
        d.anchor = 2;
        // A text edit and a cell edit are set besides the paragraph edit. These two end in both
        // cases; only the paragraph edit depends on the kind of frame.
        d.edit_text = 0;
        d.edit_cell = document::CellEdit{0, 0, 0};
        ui::enter_full_text(d);
        EXPECT_EQ(d.edit_para.has_value(), c.keeps) << c.name;
        EXPECT_EQ(d.edit_path.empty(), !c.keeps) << c.name;
        EXPECT_EQ(d.caret, 4u) << c.name;
        // An edit that goes on keeps its range from 2 to 4; one that ends closes the range at the
        // caret, 4.
        EXPECT_EQ(d.anchor, c.keeps ? 2u : 4u) << c.name;
        EXPECT_FALSE(d.edit_text) << c.name;
        EXPECT_FALSE(d.edit_cell) << c.name;
        EXPECT_EQ(d.selection, std::vector<std::size_t>{1}) << c.name;
    }
    // An edit that names no frame ends.
    document::Document d;
    // The document is empty, so index 5 names no object, and the frame's kind can be asked only
    // after the index is checked.
    d.edit_para = 5;
    ui::enter_full_text(d);
    EXPECT_FALSE(d.edit_para);
}

TEST(ViewMenu, LeavingFullTextEndsEveryEdit) {
    document::Document d;
    // This is the body frame, whose edit survives entering the mode; leaving makes no such
    // exception.
    d.push_object(frame(true));
    d.select_only(0);
    d.edit_para = 0;
    d.edit_path = {0};
    d.caret = 5;
    d.anchor = 1;
    d.full_text = true;
    ui::leave_full_text(d);
    EXPECT_FALSE(d.edit_para);
    EXPECT_TRUE(d.edit_path.empty());
    EXPECT_EQ(d.anchor, 5u);
    EXPECT_TRUE(d.selection.empty());
}

TEST(ViewMenu, WindowsAndGuidesFlipTheirFlags) {
    EnvRig r;
    EXPECT_TRUE(r.on(view_items(), "Layers"));  // the window is open at start
    r.act(view_items(), "Layers");
    // The Layers window keeps its open state in the interface memory and not in a shell flag, so
    // it is tested apart from the table below.
    EXPECT_FALSE(ui::layers_open(r.memory));
    EXPECT_FALSE(r.on(view_items(), "Layers"));
    struct Flag {
        const char* label;
        // Points into the rig's shell and document, so a flip made by the menu item is read at its
        // source.
        bool* flag;
    } flags[] = {
        {"Swatches", &r.app.shell.show_swatches},       {"Graphic Styles", &r.app.shell.show_gstyles},
        {"Comments", &r.app.shell.show_comments},       {"Bookmarks", &r.app.shell.show_bookmarks},
        {"Show Guides", &r.doc().guides_visible},       {"Snap to Guides", &r.doc().snap_to_guides},
    };
    for (const Flag& f : flags) {
        const bool was = *f.flag;
        EXPECT_EQ(r.on(view_items(), f.label), was) << f.label;
        r.act(view_items(), f.label);
        EXPECT_EQ(*f.flag, !was) << f.label;
    }
    // With no guides the item is disabled; one guide is enough to enable it, and running it
    // empties the list.
    EXPECT_FALSE(r.enabled(view_items(), "Clear Guides"));
    r.doc().guides.push_back(document::Guide{});
    EXPECT_TRUE(r.enabled(view_items(), "Clear Guides"));
    r.act(view_items(), "Clear Guides");
    EXPECT_TRUE(r.doc().guides.empty());
}

// ---- Through the pass -----------------------------------------------------------------------------

TEST(ViewMenuPass, ZoomStepsAndCheckboxesLeaveTheMenuOpenPresetsCloseIt) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.pass();
    ASSERT_TRUE(r.open_menu("View"));
    const double z0 = r.app.view.zoom;
    ASSERT_TRUE(r.click_text("Zoom In"));
    EXPECT_TRUE(r.popup_open());
    // The second press works without opening the menu again, which is the use of keeping it open;
    // two steps multiply the zoom by 1.5625.
    ASSERT_TRUE(r.click_text("Zoom In"));
    EXPECT_NEAR(r.app.view.zoom, z0 * 1.25 * 1.25, 1e-9);
    ASSERT_TRUE(r.click_text("Actual Size (100%)"));
    EXPECT_TRUE(r.popup_open());
    EXPECT_DOUBLE_EQ(r.app.view.zoom, 1.0);
    const bool guides = r.doc().guides_visible;
    ASSERT_TRUE(r.click_text("Show Guides"));
    EXPECT_TRUE(r.popup_open());
    EXPECT_EQ(r.doc().guides_visible, !guides);
    ASSERT_TRUE(r.click_text("200%"));
    EXPECT_FALSE(r.popup_open());
    EXPECT_DOUBLE_EQ(r.app.view.zoom, 2.0);
}

TEST(ViewMenuPass, ShowMarginsOnAPageShowingThemHidesThemOnEveryPage) {
    MenuRig r(3);
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.app.pages[0].doc.margins_visible = true;
    // The pages differ on purpose. The item turns the current page's value round and gives the
    // result to every page, so this page stays hidden, where a flip page by page would show its
    // margins.
    r.app.pages[1].doc.margins_visible = false;
    r.app.pages[2].doc.margins_visible = true;
    r.app.pages[2].doc.show_invisibles = true;
    r.pass();
    ASSERT_TRUE(r.open_menu("View"));
    ASSERT_TRUE(r.click_text("Show Margins"));
    for (const ui::Page& p : r.app.pages) {
        EXPECT_FALSE(p.doc.margins_visible);
        EXPECT_FALSE(p.doc.full_text);
    }
    EXPECT_TRUE(r.app.pages[2].doc.show_invisibles);  // the other switch is left alone
    ASSERT_TRUE(r.open_menu("View"));
    ASSERT_TRUE(r.click_text("Show Invisibles"));
    // The third page had this switch on already and must keep it, again because one value is set
    // for all pages.
    for (const ui::Page& p : r.app.pages) EXPECT_TRUE(p.doc.show_invisibles);
}

TEST(ViewMenuPass, LayersIsHighlightedAtStartAndItsFirstClickHidesTheWindow) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.pass();
    EXPECT_TRUE(r.ui.shown("Layers"));
    ASSERT_TRUE(r.open_menu("View"));
    ASSERT_TRUE(r.click_text("Layers"));
    EXPECT_FALSE(r.ui.shown("Layers"));
    ASSERT_TRUE(r.open_menu("View"));
    ASSERT_TRUE(r.click_text("Layers"));
    EXPECT_TRUE(r.ui.shown("Layers"));
}

// Back from the spread, the view drops the spread's span and shows the page where it was before.
TEST(ViewMenuPass, SinglePageLeavesTheSpreadAndFramesThePageAgain) {
    MenuRig r(3);
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    // The middle page of three has a partner on its right, so the spread's centre lies away from
    // the page's own.
    r.app.current = 1;
    r.app.view.zoom = 0.5;
    r.pass();
    r.pass();
    const double single_x = r.app.view.offset.x;
    ASSERT_TRUE(r.open_menu("View"));
    ASSERT_TRUE(r.click_text("Two-Page Spread"));
    ASSERT_TRUE(r.app.shell.spread_view);
    ASSERT_TRUE(r.app.view.content_span);
    // If the spread left the page in the same place, the comparison at the end would prove
    // nothing.
    ASSERT_NE(r.app.view.offset.x, single_x);
    ASSERT_TRUE(r.open_menu("View"));
    ASSERT_TRUE(r.click_text("Single Page"));
    EXPECT_FALSE(r.popup_open());
    EXPECT_FALSE(r.app.shell.spread_view);
    EXPECT_FALSE(r.app.view.content_span);
    // Going back works the offset out by centring again, so it matches only because the view was
    // centred on the page at the start and the zoom has not changed.
    EXPECT_DOUBLE_EQ(r.app.view.offset.x, single_x);
    EXPECT_DOUBLE_EQ(r.app.view.zoom, 0.5);
}

}  // namespace
