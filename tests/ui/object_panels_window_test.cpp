// The table ribbon drawn by headless passes and pressed where its controls were drawn: "Split"
// starts from two columns and two rows.
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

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

}  // namespace
