// The pass's full-text steps (paging keeps the mode and lands on the page's first block, page
// scrolling, navigation, pointer presses and drags) and the spans of the scroll bars.
#include "ui/canvas/fulltext.h"

#include <gtest/gtest.h>

#include <string>

#include "editing/para_edit.h"
#include "test_layout.h"
#include "text/text.h"
#include "ui/headless_ui.h"
#include "ui/shell/slots.h"

namespace {

using document::Document;
using ui_test::HeadlessUi;
using document::Object;
using document::ParagraphText;

// The width goes both to the events and to blocks(), so the points a test computes agree with the
// layout the events see.
constexpr double kW = 1280, kH = 800;

Object frame(const std::string& text) {
    ParagraphText f;
    // The frame is 200 wide and the text has size 16. The drag test uses that 16 to work out how
    // far down three lines are.
    f.frame.kind.kind = document::FrameKind::Box{200};
    f.content = richtext::RichText::plain(text, 0, 16, richtext::default_text_color());
    return Object(std::move(f));
}

// Three pages of two blocks each, long enough that the column scrolls; page 0 in full-text mode
// and current.
struct Column : test_layout::FixedLayout {
    Column() {
        std::string text;
        // U+2028 breaks the line without ending the paragraph, so a block is one paragraph of many
        // lines.
        for (int i = 0; i < 12; ++i) text += "line of text\u2028";
        for (int p = 0; p < 3; ++p) {
            Document d;
            d.push_object(frame(text));
            d.push_object(frame(text));
            pages.emplace_back(std::move(d));
        }
        doc().full_text = true;
        doc().full_text_theme = 2;
        doc().full_text_inset = 60;
    }
    // Follows current, so after a step that turns the page this is the new page's document.
    Document& doc() { return pages[current].doc; }
    std::span<const immersive::Placed> blocks() { return column.blocks(pages, current, layout, fonts, kW); }
    void run(std::optional<ui::FullTextEvent> e, bool carried = false) {
        // Every run stands for one pass of the interface, so the column is told that a pass begins
        // before the events reach it.
        column.begin_pass();
        ui::full_text_events(pages, current, layout, fonts, shell, kW, kH, e, carried, column);
    }
    // A screen point inside a block, `into` points below its top.
    std::pair<float, float> inside(std::size_t block, double into = 5) {
        const immersive::Placed& b = blocks()[block];
        // Turns a position in the column into one on the screen: the inset and the gap above the
        // column push it down, and the scroll pulls it up. With the scroll at 30 the same block is
        // found 30 higher than with 0.
        const double y = doc().full_text_inset + immersive::kTopGap + b.top + into - doc().full_text_scroll;
        return {float(immersive::kInset + 10), float(y)};
    }

    text::FontLibrary fonts;
    page::PageLayout layout;
    ui::Shell shell;
    std::vector<ui::Page> pages;
    std::size_t current = 0;
    // Kept from one run to the next, so last_scale() can be read between two events.
    ui::FullTextColumn column;
};

class FullTextSteps : public ::testing::Test, public Column {};

TEST_F(FullTextSteps, ReadingScaleKeepsAColumnOfAtLeast40) {
    struct Case {
        double W, column, scale;
    };
    // The width loses 96 before it is divided by the column: 1280 leaves 1184 and 136 leaves
    // exactly 40. A width of 100 would leave 4 and is raised to 40. A column of 0 divides by 1, so
    // 500 gives 404.
    for (const Case c : {Case{1280, 540, 1184.0 / 540}, Case{136, 540, 40.0 / 540}, Case{100, 540, 40.0 / 540},
                         Case{500, 0, 404.0}})
        EXPECT_DOUBLE_EQ(ui::FullTextColumn::scale(c.W, c.column), c.scale) << c.W;
}

TEST_F(FullTextSteps, PagingInFullTextKeepsModeAndThemeAndShowsThePagesFirstBlock) {
    HeadlessUi gui;
    app::App a(text::FontLibrary{}, ui::Shell{});
    a.shell.show_start = false;
    // The fixture's pages move into the application, so from here on the test reads a.pages and
    // not doc() or blocks().
    a.pages = std::move(pages);
    a.pages[0].doc.full_text = true;
    a.pages[0].doc.full_text_theme = 2;
    // Turns the page in the middle of a pass, at step 2, as a control would. What is left of that
    // same pass has to carry the mode over and set the scroll.
    gui.memory().on_step = [](ui::Pass& p, int s) {
        if (s == 2) p.current = 2;
    };
    gui.pass(a);
    ASSERT_EQ(a.current, 2u);
    const Document& now = a.pages[2].doc;
    EXPECT_TRUE(now.full_text);
    EXPECT_EQ(now.full_text_theme, 2);
    // The page's first block 40 below the top of the column.
    const auto blocks = ui::memory(gui.ctx()).find(ui::mem::kPassCaches)->get()->column.blocks(a.pages, 2, a.layout,
                                                                                               a.fonts, kW);
    // The column holds the blocks of several pages, so the first one that belongs to page 2 is
    // searched for.
    const auto first = std::find_if(blocks.begin(), blocks.end(), [](const immersive::Placed& b) { return b.page == 2; });
    ASSERT_NE(first, blocks.end());
    EXPECT_DOUBLE_EQ(first->top - now.full_text_scroll, 40);
}

TEST_F(FullTextSteps, PageScrollStepIsOneVisibleHeightLessMarginsAtLeast40) {
    struct Case {
        double H, top, step;
    };
    // The height loses the inset plus 28 at the top and 28 at the bottom: 800 with an inset of 60
    // gives 684, with 0 it gives 744. A height of 120 would give 4 and a height of 0 a negative
    // step, so both become 40.
    for (const Case c : {Case{800, 60, 800 - 88 - 28}, Case{800, 0, 800 - 28 - 28}, Case{120, 60, 40}, Case{0, 0, 40}})
        EXPECT_DOUBLE_EQ(ui::page_scroll_step(c.H, c.top), c.step) << c.H << " " << c.top;

    ui::FullTextEvent e;
    e.kind = ui::FullTextEvent::Kind::Navigation;
    e.page_scroll_steps = 1;
    run(e);
    // The fixture's inset is 60, so one step scrolls by 684.
    EXPECT_DOUBLE_EQ(doc().full_text_scroll, ui::page_scroll_step(kH, 60));
    e.page_scroll_steps = -3;  // back past the start: clamped
    run(e);
    EXPECT_DOUBLE_EQ(doc().full_text_scroll, 0);
    // The event is reused, so the page steps are cleared first; otherwise they would scroll along
    // with the wheel.
    e.page_scroll_steps = 0;
    e.scroll_delta = -30;  // the wheel's delta is negated
    run(e);
    EXPECT_DOUBLE_EQ(doc().full_text_scroll, 30);
}

TEST_F(FullTextSteps, BlockAndPageStepsFocusTheirTarget) {
    struct Case {
        std::int32_t blocks, pages;
        std::size_t page;
        std::size_t object;
    };
    // Blocks count through the pages in order, two to a page, so the third is object 0 of page 1.
    // With nothing edited the first step lands on the first block or page, which is why two page
    // steps reach page 1 and not page 2.
    const Case cases[] = {
        {1, 0, 0, 0},   // nothing edited: the first block
        {2, 0, 0, 1},
        {3, 0, 1, 0},   // on to the next page, which becomes current
        {0, 1, 0, 0},
        {0, 2, 1, 0},
        {-1, 0, 2, 1},  // backwards from nothing: the last block
    };
    for (const Case& c : cases) {
        // A fresh column for every case, because the steps count from the edited block and an
        // earlier case would leave one behind.
        Column col;
        ui::FullTextEvent e;
        e.kind = ui::FullTextEvent::Kind::Navigation;
        e.block_steps = c.blocks;
        e.page_steps = c.pages;
        col.run(e);
        EXPECT_EQ(col.current, c.page) << c.blocks << " " << c.pages;
        EXPECT_EQ(col.doc().edit_para, c.object) << c.blocks << " " << c.pages;
        EXPECT_TRUE(col.doc().full_text);  // the view went along
        EXPECT_EQ(col.doc().full_text_theme, 2);
    }
}

TEST_F(FullTextSteps, ATargetOnAnotherPageIsIgnoredWhileAMasterIsEdited) {
    shell.master_edit = std::pair<std::size_t, std::uint8_t>{0, 0};
    ui::FullTextEvent e;
    e.kind = ui::FullTextEvent::Kind::Navigation;
    // Two page steps would lead to page 1, as in the cases above, so the event must leave both the
    // page and the editing as they are.
    e.page_steps = 2;
    run(e);
    EXPECT_EQ(current, 0u);
    EXPECT_FALSE(doc().edit_para);
    e.page_steps = 0;
    // The second block is object 1 of page 0, which is the page already current.
    e.block_steps = 2;  // on the same page: taken
    run(e);
    EXPECT_EQ(current, 0u);
    EXPECT_EQ(doc().edit_para, 1u);
}

TEST_F(FullTextSteps, PressFocusesAndDragExtendsOnlyInsideTheEditedBlock) {
    ui::FullTextEvent press;
    press.kind = ui::FullTextEvent::Kind::Pointer;
    press.pressed = true;
    std::tie(press.x, press.y) = inside(0);
    run(press);
    ASSERT_EQ(doc().edit_para, 0u);
    // A press puts caret and anchor at the same place. The drags below are measured against it.
    const std::size_t anchor = doc().anchor;
    EXPECT_EQ(doc().caret, anchor);

    ui::FullTextEvent drag;
    drag.kind = ui::FullTextEvent::Kind::Pointer;
    drag.dragged = true;
    std::tie(drag.x, drag.y) = inside(1);  // into the next block: nothing
    run(drag);
    EXPECT_EQ(doc().edit_para, 0u);
    EXPECT_EQ(doc().caret, anchor);
    EXPECT_EQ(doc().anchor, anchor);

    // The size is in page points and the pointer in screen points, so the distance is multiplied
    // by the scale the column last used: at a scale of 2, three lines are 96 further down.
    std::tie(drag.x, drag.y) = inside(0, 16 * column.last_scale() * 3);  // three lines further down
    run(drag);
    EXPECT_EQ(doc().anchor, anchor);
    EXPECT_GT(doc().caret, anchor);
}

TEST(ScrollStackSpan, OnePageAloneWithOnePageInFocusOrMasterEditing) {
    struct Case {
        std::size_t count;
        bool focus, master;
        bool alone;
    };
    // A single page stands alone without further conditions. Three pages do so in focus or while a
    // master is edited, and otherwise the span covers the stack.
    const Case cases[] = {
        {1, false, false, true}, {3, true, false, true}, {3, false, true, true}, {3, false, false, false}};
    for (const Case& c : cases) {
        const ui::StackSpan s = ui::scroll_stack_span(1, c.count, c.focus, c.master, false, 612, 792, 2);
        if (c.alone) {
            // A page alone starts at its own origin, even though the current page is index 1.
            EXPECT_EQ(s, (ui::StackSpan{0, 0, 612, 792})) << c.count << c.focus << c.master;
        } else {
            const geom::Rect r = view::stack_span(1, 3, false, 612, 792);
            EXPECT_EQ(s, (ui::StackSpan{r.x0, r.y0 - 9, r.width(), r.height()}));
            EXPECT_GT(s.height, 3 * 792);  // the whole stack, gaps included
        }
    }
}

TEST(ScrollBars, ACanvasWithoutWidthShowsNone) {
    struct Case {
        ui::Rect canvas;
        bool shown;
    };
    // Widths of 0 and 1 both count as no width; the 800 wide canvas shows that the bar does appear
    // under otherwise equal conditions.
    for (const Case c : {Case{{0, 0, 0, 600}, false}, Case{{0, 0, 1, 600}, false}, Case{{0, 0, 800, 600}, true}}) {
        HeadlessUi gui;
        std::vector<ui::Page> pages;
        pages.emplace_back(Document{});
        pages.emplace_back(Document{});
        const page::PageLayout layout;
        const text::FontLibrary fonts;
        const ui::Shell shell;
        view::Viewport view;
        view.set_work(c.canvas.x0, c.canvas.y0, c.canvas.width(), c.canvas.height(), 612, 792);
        ui::FullTextColumn column;
        gui.frame([&] { ui::scroll_bars(gui.ctx(), pages, 0, layout, fonts, shell, view, c.canvas, column); });
        // shown() returns null unless the window was drawn in the last frame, so a bar that was
        // left out reads as false.
        EXPECT_EQ(bool(gui.shown("##layer_vscroll")), c.shown) << c.canvas.x1;
    }
}

TEST(ScrollBars, DraggingTheVerticalBarMovesTheView) {
    HeadlessUi gui;
    std::vector<ui::Page> pages;
    pages.emplace_back(Document{});
    const page::PageLayout layout;
    const text::FontLibrary fonts;
    const ui::Shell shell;
    view::Viewport view;
    const ui::Rect canvas{0, 0, 800, 433};  // one page 792 high: the bar's track is 400
    view.set_work(0, 0, 800, 433, 612, 792);
    ui::FullTextColumn column;
    ImGuiIO& io = ImGui::GetIO();
    for (int i = 0; i < 3; ++i) {
        io.MousePos = {795, 22 + 398};  // the end of the track
        // Three frames at one spot: the pointer arrives, presses, then lets go. The press alone
        // has to bring the view to the end.
        io.MouseDown[0] = i == 1;
        gui.frame([&] { ui::scroll_bars(gui.ctx(), pages, 0, layout, fonts, shell, view, canvas, column); });
    }
    // Scrolled to the bottom: the page's foot at the bottom of the work area.
    EXPECT_DOUBLE_EQ(view.offset.y, 433 - 792 * view.zoom);
}

// A 100-page stack at 100 % in a work area 600 high, the view's top at page point y of the
// current page (page 100).
view::Viewport stack_view(double y) {
    view::Viewport v;
    v.set_work(0, 0, 800, 600, 612, 792);
    // Set after the work area, so the zoom and offset the tests rely on hold whatever set_work
    // chose.
    v.zoom = 1;
    // The offset is where the page's origin lies on the screen, so -y puts page point y at the top
    // edge.
    v.offset = {100, -y};
    return v;
}

TEST(FollowScroll, TheCurrentPageFollowsOnlyOnceItIsScrolledAway) {
    // Page i starts at (i - 99) * 816 in the points of page 100, which is how the tops below are
    // written.
    constexpr double kStep = 792 + 24;  // a page and the gap below it
    struct Case {
        const char* what;
        double top;  // the view's top, in page points of page 100 (index 99)
        std::optional<std::size_t> to;
    };
    // The view is 600 high, so its middle is 300 below its top. From -599 it still reaches 1 point
    // into page 100, and nothing changes. From 600 into page 4 the middle is at 900, past the 816
    // where page 5 starts, so the answer is index 4. From 290 above the foot of page 1 the middle
    // lies 10 into the gap of 24, nearer to page 1.
    const Case cases[] = {
        {"page 100 shows", 0, std::nullopt},
        {"a sliver of page 100 still shows", -599, std::nullopt},
        {"pages 4 and 5: the one across the middle", (3 - 99) * kStep + 600, 4},
        {"page 4 alone", (3 - 99) * kStep + 100, 3},
        {"in the gap below page 1: the nearer page", 792 - 99 * kStep - 290, 0},
        {"beyond the stack", 200 * kStep, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::page_scrolled_to(stack_view(c.top), 99, 100, false, 612, 792), c.to);
    }
    // A lone page has no other to go to, however far away the view is.
    EXPECT_EQ(ui::page_scrolled_to(stack_view(-5000), 0, 1, false, 612, 792), std::nullopt);
}

TEST(FollowScroll, TheNewPageStaysWhereItShowedAndTheFrameKnowsTheViewIsOnIt) {
    std::vector<ui::Page> pages;
    for (int i = 0; i < 100; ++i) pages.emplace_back(Document{});
    const page::PageLayout layout;
    ui::Shell shell;
    std::size_t current = 99;
    view::Viewport view = stack_view((3 - 99) * (792.0 + 24) + 100);
    // The middle of the 800 by 600 work area, taken before the page changes, since the call
    // rewrites the offset.
    const geom::Point before = view.to_page(400, 300);
    ui::follow_scroll(pages, current, layout, shell, view);
    EXPECT_EQ(current, 3u);
    EXPECT_EQ(shell.view_page, std::optional<std::size_t>(3));
    // The same spot of page 4 under the same screen point, now in page 4's own points.
    const geom::Point after = view.to_page(400, 300);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    // Page 4 starts 96 * 816 = 78336 above page 100, so the point at -77936 becomes 400, which is
    // 100 + 300 into page 4. The tolerance covers rounding in the subtraction.
    EXPECT_NEAR(after.y, before.y - (3 - 99) * (792.0 + 24), 1e-9);

    // Views that show one page do not follow.
    for (int mode = 0; mode < 3; ++mode) {
        std::size_t at = 99;
        ui::Shell s;
        view::Viewport v = stack_view((3 - 99) * (792.0 + 24) + 100);
        // Both flags are written in every round, so the mode of the round before is switched off
        // again. The view is the one that did change the page above.
        pages[99].doc.full_text = mode == 0;
        pages[99].doc.focus = mode == 1;
        if (mode == 2) s.master_edit.emplace();
        ui::follow_scroll(pages, at, layout, s, v);
        EXPECT_EQ(at, 99u) << mode;
        EXPECT_FALSE(s.view_page) << mode;
    }
}

}  // namespace
