// The table ribbon and Layers drawn by headless passes and pressed where their controls were
// drawn: "Split" starts from two columns and two rows, and a row of Layers dragged onto another
// restacks the page.
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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
