// The table ribbon, Layers, the control strip and the Stroke window drawn by headless passes and
// pressed where their controls were drawn: "Split" starts from two columns and two rows, a row of
// Layers dragged onto another restacks the page, the strip's corner and shape controls reach the
// selection or the tool, the tools' own options, and a brush picked from the Stroke window's list.
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/brush.h"
#include "ui/drawn_at.h"
#include "ui/pass_rig.h"
#include "ui/ui_probe.h"

namespace {

document::Object table_2x2() {
    document::TableObject t;
    t.xform = geom::Affine::translate(50, 300);
    t.col_widths = {60, 60};
    t.row_heights = {22, 22};
    t.cells.assign(2, std::vector<document::TableCell>(2, t.fresh_cell()));
    return document::Object(std::move(t));
}

TEST(TableRibbonWindow, SplitStartsFromTwoByTwoAndEndsCellEditing) {
    ui_test::PassRig rig;
    ui_test::use_interface_fonts(rig.ui);
    document::Document& d = rig.doc();
    d.push_object(table_2x2());
    d.select_only(0);
    d.edit_cell = document::CellEdit{0, 1, 1};
    ui_test::pointer_away();
    for (int i = 0; i < 3; ++i) rig.pass();
    const auto split = ui_test::text_at(rig.ui.shown("##ribbon_body"), U"Split");
    ASSERT_TRUE(split) << "the table ribbon shows no Split button";
    ui_test::click_at([&] { rig.pass(); }, *split);
    const auto& t = *rig.doc().objects[0].get_if<document::TableObject>();
    EXPECT_EQ(t.rows(), 3u);
    EXPECT_EQ(t.cols(), 3u);
    EXPECT_EQ(rig.doc().edit_cell, std::nullopt);
}

document::Object square(double x) {
    return document::Object(document::VectorPath::rect({x, 10}, {x + 50, 60}, std::nullopt, std::nullopt, 1));
}

TEST(LayersWindow, DraggingTheBottomRowOntoTheTopOneRaisesThatObject) {
    ui_test::PassRig rig;
    ui_test::use_interface_fonts(rig.ui);
    document::Document& d = rig.doc();
    for (double x : {10.0, 100.0, 200.0}) d.push_object(square(x));
    const std::uint32_t bottom = d.objects[0].seq();
    ui_test::pointer_away();
    for (int i = 0; i < 3; ++i) rig.pass();
    ASSERT_NE(rig.ui.shown("Layers"), nullptr);
    // The rows lie in the window's scrolling list, a child window of its own, topmost first.
    const ImGuiWindow* list = nullptr;
    for (const ImGuiWindow* w : GImGui->Windows)
        if (std::string_view(w->Name).starts_with("Layers/##layers_list")) list = w;
    ASSERT_NE(list, nullptr);
    const auto top = ui_test::text_at(list, U"Path 3");
    const auto low = ui_test::text_at(list, U"Path 1");
    ASSERT_TRUE(top && low);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = *low;
    rig.pass();
    io.MouseDown[0] = true;
    rig.pass();
    for (int step = 1; step <= 4; ++step) {
        io.MousePos = {low->x, low->y + (top->y - low->y) * float(step) / 4};
        rig.pass();
    }
    io.MouseDown[0] = false;
    rig.pass();
    rig.pass();
    EXPECT_EQ(rig.doc().objects.back().seq(), bottom);
    EXPECT_EQ(rig.doc().selection, (std::vector<std::size_t>{2}));
}

// ---- The control strip -------------------------------------------------------------------------

constexpr float kSlider = 90, kField = 64;  // the strip's slider and number field widths

struct Strip {
    ui_test::PassRig rig;
    Strip() {
        ui_test::use_interface_fonts(rig.ui);
        ui_test::pointer_away();
    }
    void pass() { rig.pass(); }
    void settle() {
        ui_test::pointer_away();
        for (int i = 0; i < 3; ++i) pass();
    }
    const ImGuiWindow* strip() const { return rig.ui.shown("##ribbon_body"); }
    bool shows(const char32_t* text) const { return strip() && ui_test::text_at(strip(), text).has_value(); }
    // Clicks the slider after the label near one of its ends (0 the left, 1 the right), past
    // where its grab can go, so that the slider takes its least or greatest value.
    void slide(const char32_t* label, float along) {
        const auto at = ui_test::after_label(strip(), label, kSlider, 0.02f + 0.96f * along);
        ASSERT_TRUE(at) << "no slider after its label";
        ui_test::click_at([&] { pass(); }, *at);
        settle();
    }
    void type(const char32_t* label, const char* text) {
        const auto at = ui_test::after_label(strip(), label, kField);
        ASSERT_TRUE(at);
        ui_test::type_at([&] { pass(); }, *at, text);
        settle();
    }
    void tick(const char32_t* label) {
        const auto at = ui_test::text_at(strip(), label);
        ASSERT_TRUE(at);
        ui_test::click_at([&] { pass(); }, *at);
        settle();
    }
};

document::Object live(document::LiveShapeKind kind) {
    document::LiveShape s;
    s.kind = kind;
    s.center = {200, 200};
    s.radius = 60;
    s.count = 5;
    s.ratio = 0.5;
    document::VectorPath p = document::VectorPath::rect({0, 0}, {1, 1}, std::nullopt, color::Hsva::from_srgb(0, 0, 0), 1);
    p.anchors = s.anchors();
    p.closed = true;
    p.shape = s;
    return document::Object(std::move(p));
}

TEST(ControlStripWindow, CornerOfASelectedRectangleIsTyped) {
    Strip t;
    t.rig.doc().push_object(square(10));
    t.rig.doc().select_only(0);
    t.settle();
    ASSERT_EQ(t.rig.doc().selection_rect_radius(), std::optional<double>(0));
    t.type(U"Corner", "6");
    EXPECT_EQ(t.rig.doc().selection_rect_radius(), std::optional<double>(6));
}

TEST(ControlStripWindow, ASelectedLiveShapesSlidersReachItsParameters) {
    {
        Strip t;
        t.rig.doc().push_object(live(document::LiveShapeKind::Polygon));
        t.rig.doc().select_only(0);
        t.settle();
        EXPECT_FALSE(t.shows(U"Points"));
        EXPECT_FALSE(t.shows(U"Inner"));
        t.slide(U"Sides", 1);
        ASSERT_TRUE(t.rig.doc().selection_shape());
        EXPECT_EQ(t.rig.doc().selection_shape()->count, 12u);
        EXPECT_EQ(t.rig.doc().selection_shape()->kind, document::LiveShapeKind::Polygon);
    }
    Strip t;
    t.rig.doc().push_object(live(document::LiveShapeKind::Star));
    t.rig.doc().select_only(0);
    t.settle();
    EXPECT_FALSE(t.shows(U"Sides"));
    t.slide(U"Points", 0);
    t.slide(U"Inner", 1);
    const auto s = t.rig.doc().selection_shape();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, 3u);
    EXPECT_DOUBLE_EQ(s->ratio, 0.95);
    EXPECT_EQ(s->kind, document::LiveShapeKind::Star);
}

// Without a shape selected, the Shapes tool's own options show its kind by name and edit the
// tool's state for the next shape drawn.
TEST(ControlStripWindow, TheShapesToolsOptionsFollowItsKind) {
    struct Case {
        std::uint8_t kind;
        const char32_t* name;
        const char32_t* absent;
    } cases[] = {{0, U"Rectangle", U"Sides"}, {1, U"Polygon", U"Points"}, {2, U"Star", U"Sides"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Strip t;
        t.rig.app.tool = tools::Tool::Shapes;
        t.rig.app.shape.kind = c.kind;
        t.settle();
        EXPECT_TRUE(t.shows(c.name));
        EXPECT_FALSE(t.shows(c.absent));
        const tools::ShapeState& s = t.rig.app.shape;
        if (c.kind == 1) {
            t.slide(U"Sides", 1);
            EXPECT_EQ(s.sides, 12u);
            EXPECT_EQ(s.points, 5u) << "the star's points stay";
        } else if (c.kind == 2) {
            t.slide(U"Points", 1);
            t.slide(U"Inner", 0);
            EXPECT_EQ(s.points, 12u);
            EXPECT_DOUBLE_EQ(s.ratio, 0.05);
            EXPECT_EQ(s.sides, 8u) << "the polygon's sides stay";
        }
        t.slide(U"Corner radius", 1);
        EXPECT_DOUBLE_EQ(s.corner, 99);
        EXPECT_EQ(s.kind, c.kind);
    }
}

TEST(ControlStripWindow, PenLineAndBrushOptionsSetTheirTools) {
    for (tools::Tool tool : {tools::Tool::Pen, tools::Tool::LinePen}) {
        Strip t;
        t.rig.app.tool = tool;
        t.settle();
        t.tick(U"Close path");
        EXPECT_TRUE(t.rig.app.pen.close_path);
        t.tick(U"Close path");
        EXPECT_FALSE(t.rig.app.pen.close_path);
    }
    Strip t;
    t.rig.app.tool = tools::Tool::Brush;
    t.settle();
    EXPECT_FALSE(t.shows(U"Close path"));
    t.type(U"Fidelity", "7");
    EXPECT_DOUBLE_EQ(t.rig.app.brush.tolerance, 7);
    t.type(U"Fidelity", "50");
    EXPECT_DOUBLE_EQ(t.rig.app.brush.tolerance, 20) << "held within its range";
    t.tick(U"Close");
    EXPECT_EQ(t.rig.app.brush.closed, 1);
}

// ---- The Stroke window's brush list ---------------------------------------------------------

TEST(StrokeWindowPass, APickedBrushReachesTheSelectedPathAndTheDefaults) {
    ui_test::PassRig rig;
    ui_test::use_interface_fonts(rig.ui);
    document::Document& d = rig.doc();
    d.push_object(square(10));
    d.select_only(0);
    ui_test::pointer_away();
    for (int i = 0; i < 3; ++i) rig.pass();
    const auto click = [&](const char* text) {
        const auto at = ui_test::find_drawn(rig.ui.ctx(), text);
        std::vector<ui_test::Drawn> in_window;
        for (const ui_test::Drawn& a : at)
            if (std::string_view(a.window->Name) == "Stroke") in_window.push_back(a);
        ASSERT_FALSE(in_window.empty()) << text;
        ui_test::click_at([&] { rig.pass(); }, in_window.front().centre());
        ui_test::pointer_away();
        for (int i = 0; i < 20; ++i) rig.pass();
    };
    click("Brush");
    // The second nib brush of the list, so that the pick is not whatever the tab chose first.
    std::vector<std::uint32_t> nibs;
    for (std::uint32_t id = 0; id < d.brush_count(); ++id)
        if (const auto def = d.brush_def(id); d.brush_is_listed(id) && def && !std::holds_alternative<brush::Spray>(def->kind))
            nibs.push_back(id);
    ASSERT_GE(nibs.size(), 2u);
    const std::uint32_t want = nibs[1];
    click(d.brush_name(want).c_str());
    const auto* path = rig.doc().objects[0].get_if<document::VectorPath>();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->brush, std::optional<std::uint32_t>(want));
    EXPECT_EQ(rig.doc().current_brush, std::optional<std::uint32_t>(want));
}

const ImGuiWindow* layers_list() {
    const ImGuiWindow* list = nullptr;
    for (const ImGuiWindow* w : GImGui->Windows)
        if (std::string_view(w->Name).starts_with("Layers/##layers_list")) list = w;
    return list;
}

// Whether the row whose label is centred at `label` carries the selection's backing: a filled
// shape of that colour reaching above and below the label's middle (a neighbour's backing reaches
// only one side).
bool row_marked(const ImGuiWindow* list, ImVec2 label, ImU32 colour) {
    const float h = ImGui::GetTextLineHeightWithSpacing();
    bool above = false, below = false;
    for (const ImDrawVert& v : list->DrawList->VtxBuffer) {
        if (v.col != colour || v.pos.x > label.x) continue;
        above |= v.pos.y < label.y - 1 && v.pos.y >= label.y - h / 2 - 0.5f;
        below |= v.pos.y > label.y + 1 && v.pos.y <= label.y + h / 2 + 0.5f;
    }
    return above && below;
}

TEST(LayersWindow, SelectedRowsAndOnlyThemAreMarked) {
    ui_test::PassRig rig;
    ui_test::use_interface_fonts(rig.ui);
    document::Document& d = rig.doc();
    for (int i = 0; i < 6; ++i) d.push_object(square(10.0 + 60 * i));
    d.selection = {1, 4, 99};  // an index past the page is ignored
    d.primary = 4;
    ui_test::pointer_away();
    for (int i = 0; i < 3; ++i) rig.pass();
    const ImGuiWindow* list = layers_list();
    ASSERT_NE(list, nullptr);
    ImVec4 backing = ImGui::GetStyle().Colors[ImGuiCol_Header];
    backing.w *= 0.5f;
    const ImU32 colour = ImGui::GetColorU32(backing);
    // The objects whose rows are marked, bottom of the stack first.
    const auto marked = [&] {
        std::vector<bool> out;
        for (const document::Object& o : d.objects) {
            const std::string name = "Path" + std::to_string(o.seq());
            const auto at = ui_test::text_at(list, std::u32string(name.begin(), name.end()));
            EXPECT_TRUE(at) << name;
            out.push_back(at && row_marked(list, *at, colour));
        }
        return out;
    };
    EXPECT_EQ(marked(), (std::vector<bool>{false, true, false, false, true, false}));
    // A change of the selection shows in the next frame.
    d.selection = {2};
    d.primary = 2;
    rig.pass();
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, true, false, false, false}));
}

}  // namespace
