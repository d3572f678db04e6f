#include "app_frame.h"

#include <gtest/gtest.h>

#include <functional>

#include "flow/page_fields.h"
#include "model/document.h"
#include "render/tiles.h"
#include "text/text.h"
#include "ui/shell/shell.h"

namespace {

using namespace std::chrono_literals;
using app::KeyPress;
using tools::Tool;

TEST(FrameKeys, HistoryKeys) {
    struct Case {
        std::vector<KeyPress> pressed;
        app::HistoryKey expected;
    };
    const Case cases[] = {
        {{{'z', true, false}}, app::HistoryKey::Undo},
        {{{'z', true, true}}, app::HistoryKey::Redo},
        {{{'y', true, false}}, app::HistoryKey::Redo},
        {{{'y', true, true}}, app::HistoryKey::Redo},
        {{{'z', true, false}, {'y', true, false}}, app::HistoryKey::Undo},
        {{{'y', true, false}, {'z', true, false}}, app::HistoryKey::Undo},
        {{{'z', false, false}}, app::HistoryKey::None},
        {{{'y', false, false}}, app::HistoryKey::None},
        {{{'x', true, false}}, app::HistoryKey::None},
        {{}, app::HistoryKey::None},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(app::history_key(cases[i].pressed), cases[i].expected) << "case " << i;
}

TEST(FrameKeys, ToolKeys) {
    struct Case {
        std::vector<KeyPress> pressed;
        std::optional<Tool> expected;
    };
    const Case cases[] = {
        {{{'v'}}, Tool::Select},  {{{'a'}}, Tool::Direct},   {{{'p'}}, Tool::Pen},     {{{'l'}}, Tool::LinePen},
        {{{'o'}}, Tool::Ellipse}, {{{'m'}}, Tool::Shapes},   {{{'b'}}, Tool::Brush},   {{{'t'}}, Tool::Type},
        {{{'h'}}, Tool::Hand},    {{{'g'}}, Tool::Gradient}, {{{'i'}}, Tool::Eyedropper},
        // The later key of the list wins, whatever the order of the presses.
        {{{'i'}, {'v'}}, Tool::Eyedropper},
        {{{'t'}, {'h'}}, Tool::Hand},
        // Shift does not matter; the command modifier does.
        {{{'v', false, true}}, Tool::Select},
        {{{'v', true, false}}, std::nullopt},
        {{{'x'}}, std::nullopt},
        {{{'V'}}, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(app::tool_key(cases[i].pressed), cases[i].expected) << "case " << i;
}

TEST(FrameCaret, BlinkTimes) {
    struct Case {
        double t;
        bool visible;
    };
    const Case cases[] = {{0, true},     {0.52, true},  {0.53, false}, {1.05, false},
                          {1.06, true},  {1.58, true},  {1.60, false}, {106.0 + 0.1, true}};
    for (const Case& c : cases) {
        const app::Blink b = app::caret_blink(true, c.t);
        EXPECT_EQ(b.visible, c.visible) << c.t;
        ASSERT_TRUE(b.repaint_after) << c.t;
        EXPECT_GE(*b.repaint_after, app::kMinBlinkRepaint - 1e-12) << c.t;
    }
    // The next change is asked for: 0.53 after a restart, the rest of the period when hidden.
    EXPECT_NEAR(*app::caret_blink(true, 0).repaint_after, 0.53, 1e-9);
    EXPECT_NEAR(*app::caret_blink(true, 0.8).repaint_after, 0.26, 1e-9);
    EXPECT_NEAR(*app::caret_blink(true, 0.52).repaint_after, 0.02, 1e-9);
    // Without a caret: visible, and no repaint asked for.
    const app::Blink none = app::caret_blink(false, 0.7);
    EXPECT_TRUE(none.visible);
    EXPECT_FALSE(none.repaint_after);
}

TEST(FrameCaret, ShownWhileEditingOrInFullText) {
    document::Document d;
    EXPECT_FALSE(app::caret_shown(d));
    d.full_text = true;
    EXPECT_TRUE(app::caret_shown(d));
    d.full_text = false;
    d.edit_cell = document::CellEdit{2, 0, 1};
    EXPECT_TRUE(app::caret_shown(d));
    EXPECT_EQ(app::caret_key_of(d, 4).cell, 2u);
    EXPECT_EQ(app::caret_key_of(d, 4).page, 4u);
}

TEST(FrameMargins, TwoSidedMarginsSwapOnOddIndices) {
    page::PageLayout layout;
    layout.margins = {10, 20, 30, 40};  // top, right, bottom, left
    struct Case {
        bool two_sided;
        std::size_t index;
        page::Margins expected;
    };
    const Case cases[] = {
        {false, 0, {10, 20, 30, 40}}, {false, 1, {10, 20, 30, 40}}, {true, 0, {10, 20, 30, 40}},
        {true, 1, {10, 40, 30, 20}},  {true, 2, {10, 20, 30, 40}},  {true, 7, {10, 40, 30, 20}},
    };
    for (const Case& c : cases) {
        layout.two_sided = c.two_sided;
        EXPECT_EQ(app::shown_margins(layout, c.index), c.expected) << c.two_sided << " " << c.index;
    }
}

constexpr double kW = 612, kH = 792;

view::Viewport viewport(geom::Point offset, double zoom) {
    view::Viewport v;
    v.work = {0, 0, 1000, 700};
    v.offset = offset;
    v.zoom = zoom;
    return v;
}

TEST(FramePageChange, VisiblePageKeepsItsPlaceThenScrollsIn) {
    // Half size: pages 1 and 2 are both on screen, page 1 whole.
    view::Viewport v = viewport({100, -200}, 0.5);
    EXPECT_FALSE(app::bring_into_view(v, 1, 0, 5, kW, kH, false, 3.0));
    EXPECT_EQ(v.offset, (geom::Point{100, -200 + 0.5 * (kH + 24)}));

    // Full size: page 1 starts at 316 and is taller than the work area less the insets, so its
    // top goes to 24.
    v = viewport({220, -500}, 1);
    EXPECT_FALSE(app::bring_into_view(v, 1, 0, 5, kW, kH, false, 3.0));
    EXPECT_EQ(v.offset, (geom::Point{220, 24}));

    // Back up: page 0 shows partly above page 1 and comes down to 24 below the work area's top.
    v = viewport({220, 300}, 0.5);
    EXPECT_FALSE(app::bring_into_view(v, 0, 1, 5, kW, kH, false, 3.0));
    EXPECT_EQ(v.offset, (geom::Point{220, 24}));

    // Horizontally: a page hanging off the left edge moves right to the inset.
    v = viewport({-100, -200}, 0.5);
    EXPECT_FALSE(app::bring_into_view(v, 1, 0, 5, kW, kH, false, 3.0));
    EXPECT_EQ(v.offset.x, 24);
}

TEST(FramePageChange, PageOffScreenFlips) {
    // Only page 0 shows: going forward slides the new page in from below.
    view::Viewport v = viewport({220, 90}, 1);
    const auto flip = app::bring_into_view(v, 3, 0, 5, kW, kH, false, 7.5);
    ASSERT_TRUE(flip);
    EXPECT_EQ(*flip, (app::PageFlip{7.5, 1.0, 0}));
    EXPECT_EQ(v.offset, (geom::Point{220, 90}));

    // Only page 4 shows (at 90 down the end of page 3 would show too): going back comes from above.
    v = viewport({220, 20}, 1);
    const auto back = app::bring_into_view(v, 1, 4, 5, kW, kH, false, 2.0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->direction, -1.0);
    EXPECT_EQ(back->from, 4u);

    // Nothing on screen at all (scrolled far away) flips as well.
    v = viewport({220, 90000}, 1);
    EXPECT_TRUE(app::bring_into_view(v, 2, 0, 5, kW, kH, false, 0));

    // Other pages show, the new one does not: nothing happens.
    v = viewport({100, -200}, 0.5);
    EXPECT_FALSE(app::bring_into_view(v, 4, 0, 5, kW, kH, false, 0));
    EXPECT_EQ(v.offset, (geom::Point{100, -200}));
}

TEST(FramePageChange, SpreadSpanIsCentred) {
    struct Case {
        std::size_t page;
        std::pair<double, double> span;
    };
    const Case cases[] = {{0, {0, kW}}, {1, {0, 2 * kW + 12}}, {2, {-(kW + 12), kW}}, {3, {0, 2 * kW + 12}}};
    for (const Case& c : cases) {
        view::Viewport v = viewport({220, 90000}, 0.5);  // nothing on screen: no other move
        app::bring_into_view(v, c.page, 0, 5, kW, kH, true, 0);
        ASSERT_TRUE(v.content_span) << c.page;
        EXPECT_EQ(*v.content_span, c.span) << c.page;
        EXPECT_EQ(v.offset.x, 500 - (c.span.first + c.span.second) / 2 * 0.5) << c.page;
    }
    // A fixed anchor is the centre; a span wider than the work area is not centred.
    view::Viewport v = viewport({220, 90000}, 0.5);
    v.anchor_x = 300;
    app::bring_into_view(v, 0, 1, 5, kW, kH, true, 0);
    EXPECT_EQ(v.offset.x, 300 - kW / 4);
    v = viewport({220, 90000}, 2);
    app::bring_into_view(v, 1, 0, 5, kW, kH, true, 0);
    EXPECT_EQ(v.offset.x, 220);
}

TEST(FramePageChange, SpreadStackPositions) {
    // Page 0 alone on the right of the first row; odd pages left, even pages right.
    struct Case {
        std::uint32_t page, current;
        geom::Point at;
    };
    const Case cases[] = {
        {2, 1, {kW + 12, 0}},
        {0, 1, {kW + 12, -(kH + 24)}},
        {3, 1, {0, kH + 24}},
        {4, 3, {kW + 12, 0}},
        {1, 4, {-(kW + 12), -(kH + 24)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view::stack_page_origin(c.page, c.current, true, kW, kH), c.at) << c.page << " from " << c.current;
}

document::Object body_frame() {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Page{kW - 72};
    return document::Object(f);
}

TEST(FramePageChange, EndTextEditing) {
    document::Document d;
    d.objects.push_back(body_frame());
    d.objects.push_back(document::Object(document::VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1)));
    d.edit_para = 0;
    d.edit_path = {0};
    d.edit_text = 1;
    d.edit_cell = document::CellEdit{1, 0, 0};
    d.cell_range = document::CellRange{1, 0, 0, 1, 1};
    d.select_only(0);
    d.selected_anchors = {3};
    app::end_text_editing(d);
    EXPECT_FALSE(d.edit_para || d.edit_text || d.edit_cell || d.cell_range);
    EXPECT_TRUE(d.edit_path.empty());
    EXPECT_FALSE(d.primary);
    EXPECT_TRUE(d.selection.empty());
    EXPECT_TRUE(d.selected_anchors.empty());

    // Another primary object keeps its selection.
    d.select_only(1);
    d.edit_para = 0;
    app::end_text_editing(d);
    EXPECT_FALSE(d.edit_para);
    EXPECT_EQ(d.primary, 1u);
    EXPECT_EQ(d.selection, std::vector<std::size_t>{1});
}

// A master page whose one object is named after it, so that the tests can tell them apart.
document::Document master_page(const std::string& name) {
    document::Document d;
    auto p = document::VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1);
    p.name = name;
    d.objects.push_back(document::Object(p));
    return d;
}

std::string shown(const app::MasterBehind& m) {
    if (m.empty()) return "";
    return m.objects->front().label();
}

TEST(FrameMasters, NearestAssignmentAndVariants) {
    text::FontLibrary fonts;
    ui::Shell shell;
    document::Master a{master_page("A"), std::nullopt, master_page("A first")};
    document::Master b{master_page("B"), master_page("B even"), master_page("B first")};
    shell.masters = {{"A", a}, {"B", b}};
    std::vector<ui::Page> pages;
    for (int i = 0; i < 8; ++i) pages.emplace_back(document::Document{});
    pages[3].doc.master = "B";
    pages[6].doc.master = "nobody";
    document::MasterObjectCache cache;

    struct Case {
        std::size_t page;
        bool two_sided;
        std::string expected;
    };
    const Case cases[] = {
        {0, false, "A first"},  // no assignment: the first master, its first-page variant on page 0
        {2, false, "A"},
        {3, false, "B first"},  // the page that assigns it
        {4, false, "B"},
        {5, false, "B"},        // from page 3's master
        {5, true, "B even"},    // odd index of a two-sided layout
        {4, true, "B"},
        {6, false, "A"},        // an unknown name: the first master, not its first page
        {7, true, "A"},         // A has no even variant
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(app::master_behind_for(pages, shell, c.two_sided, fonts, c.page, cache)), c.expected)
            << "page " << c.page;

    shell.master_edit = std::pair<std::size_t, std::uint8_t>{0, 0};
    EXPECT_TRUE(app::master_behind_for(pages, shell, false, fonts, 5, cache).empty());
    shell.master_edit.reset();
    shell.masters.clear();
    EXPECT_TRUE(app::master_behind_for(pages, shell, false, fonts, 5, cache).empty());
}

// Whatever changes the window's pixels makes the canvas differ from the one kept; the same
// tiles at the same places over the same colour do not.
TEST(FrameShownCanvas, EveryChangeOfThePixelsIsSeen) {
    const vg::Raster small{64, 64, 256, {}}, wide{128, 64, 512, {}};
    const std::vector<tiles::Placed> shown{{1, 10, &small, 0, 0}, {2, 20, &small, 64, 0}};
    const vg::Color base{0.2f, 0.2f, 0.2f, 1};
    struct Case {
        const char* name;
        std::function<void(std::vector<tiles::Placed>&, vg::Color&, int&, int&, std::uint64_t&)> change;
        bool same;
    };
    const Case cases[] = {
        {"nothing", [](auto&, auto&, int&, int&, std::uint64_t&) {}, true},
        {"a tile redrawn", [](auto& p, auto&, int&, int&, std::uint64_t&) { p[1].generation = 21; }, false},
        {"a tile moved", [](auto& p, auto&, int&, int&, std::uint64_t&) { p[0].y = 1; }, false},
        {"a tile replaced", [](auto& p, auto&, int&, int&, std::uint64_t&) { p[0].id = 3; }, false},
        {"a tile resized", [&](auto& p, auto&, int&, int&, std::uint64_t&) { p[1].raster = &wide; }, false},
        {"a tile gone", [](auto& p, auto&, int&, int&, std::uint64_t&) { p.pop_back(); }, false},
        {"the base", [](auto&, vg::Color& b, int&, int&, std::uint64_t&) { b.g = 0.3f; }, false},
        {"the surface", [](auto&, auto&, int& w, int&, std::uint64_t&) { w = 801; }, false},
        {"a texture", [](auto&, auto&, int&, int&, std::uint64_t& t) { ++t; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::ShownCanvas kept;
        EXPECT_FALSE(kept.same(shown, base, 800, 600, 5));  // nothing shown yet
        kept.keep(shown, base, 800, 600, 5);
        std::vector<tiles::Placed> now = shown;
        vg::Color b = base;
        int w = 800, h = 600;
        std::uint64_t textures = 5;
        c.change(now, b, w, h, textures);
        EXPECT_EQ(kept.same(now, b, w, h, textures), c.same);
    }
}

TEST(FrameDiagnostics, DurationText) {
    struct Case {
        std::chrono::nanoseconds d;
        const char* text;
    };
    const Case cases[] = {
        {31250418ns, "31.250418ms"}, {2s, "2s"},          {750ns, "750ns"},  {0ns, "0ns"},
        {1500ns, "1.5\u00b5s"},      {1us, "1\u00b5s"},   {1ms, "1ms"},      {30900us, "30.9ms"},
        {1000000001ns, "1.000000001s"}, {61s + 250ms, "61.25s"}, {999ns, "999ns"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::duration_text(c.d), c.text) << c.d.count();
}

TEST(FrameDiagnostics, SlowFrameReport) {
    const app::Phases fast = {{"pre_ui", 900us}, {"ui_draw(canvas+panels)", 30ms}};  // 30.9 ms
    EXPECT_FALSE(app::slow_frame_report(fast));

    const app::Phases slow = {{"pre_ui", 999us},
                              {"ui_draw(canvas+panels)", 20ms},
                              {"tessellate", 1ms},
                              {"scene_build", 9001us}};  // 31.0 ms
    const auto report = app::slow_frame_report(slow);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report,
              "[PAGERA_PROFILE] slow frame 31ms\n"
              "  ui_draw(canvas+panels): 20ms\n"
              "  tessellate: 1ms\n"
              "  scene_build: 9.001ms\n");
}

TEST(FrameDiagnostics, DirtyReport) {
    document::Document base;
    base.objects.push_back(document::Object(document::VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1)));
    base.objects.back().get_if<document::VectorPath>()->seq = 4;
    EXPECT_EQ(app::dirty_report(0, base, base), "");

    // Run-time state is not part of the comparison.
    document::Document page = base;
    page.select_only(0);
    page.caret = 9;
    EXPECT_EQ(app::dirty_report(0, page, base), "");

    page.guides.push_back({true, 20});
    page.objects[0].get_if<document::VectorPath>()->stroke_width = 5;
    page.master = "A";
    EXPECT_EQ(app::dirty_report(2, page, base),
              "[PAGERA_DIRTY] page 2 differs from baseline: [\"objects\", \"guides\", \"master\"]\n"
              "[PAGERA_DIRTY]   obj 0 (Path 4) differs\n");

    page = base;
    page.objects.push_back(page.objects[0]);
    EXPECT_EQ(app::dirty_report(1, page, base),
              "[PAGERA_DIRTY] page 1 differs from baseline: [\"objects\"]\n"
              "[PAGERA_DIRTY]   objects len 1 -> 2\n");
}

}  // namespace
