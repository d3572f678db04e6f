// The Object, Table, Format, Text and Page menus: what is greyed when, what the items change on
// the page and in the shell, and the mended cases (edit targets that follow their object, stale
// table targets, embedded fonts across pages, master names, deletion and unsaved changes).
#include "ui/menus/document_menus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "editing/para_edit.h"
#include "ui/canvas/text_input.h"
#include "ui/files/recent.h"
#include "ui/menu_rig.h"
#include "ui/styles/styles_state.h"

namespace {

using document::Document;
using document::Object;
using document::VectorPath;
using ui_test::EnvRig;

// Tests the document menus at two levels. With an EnvRig, items are found by label in the menu
// tables, asked whether they are enabled and acted on, and then the document, the shell and the
// waiting requests are inspected. With a MenuRig, later on, menus are opened and clicked in real
// passes, and those tests are skipped where the interface font is missing. Commands that belong to
// a later step leave just a request, so their tests look there and not at the page. The small
// builders up here make the objects; an open path is stroked only when its width is above 0.
Object open_path(double x, double stroke_width = 0) {
    VectorPath p = VectorPath::rect({x, 10}, {x + 50, 60}, std::nullopt, std::nullopt, stroke_width);
    p.closed = false;
    p.stroke_on = stroke_width > 0;
    return Object(std::move(p));
}

// The box is 50 by 50 with its left edge at x, so x values 60 apart keep two of them from
// touching.
Object closed_path(double x) { return Object(VectorPath::rect({x, 10}, {x + 50, 60}, std::nullopt, std::nullopt, 1)); }

// Splits the text at line breaks into paragraphs, so "one\ntwo\nthree" gives three. An empty text
// gives one empty paragraph, and a break at the end adds an empty one.
Object frame(std::string_view text, std::optional<std::uint32_t> flow = std::nullopt) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{200};
    f.xform = geom::Affine::translate(20, 300);
    // One paragraph per line.
    std::size_t start = 0;
    for (;;) {
        // On the last line find() returns npos, which min() turns into the end of the text: for
        // "one\ntwo" the ends are 3 and then 7.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        richtext::RichText line =
            richtext::RichText::plain(std::string(text.substr(start, end - start)), 0, 12, richtext::default_text_color());
        f.content.paragraphs.push_back(std::move(line.paragraphs.front()));
        // The test comes after the push, so the last line is kept before the loop ends.
        if (end == text.size()) break;
        start = end + 1;
    }
    f.flow = flow;
    return Object(std::move(f));
}

// An image without data is enough here, because the menus are asked about the kind of the object.
Object image() {
    document::ImageObject i;
    return Object(std::move(i));
}

// A rows × cols table whose cell (r, c) reads "r,c".
Object table(std::size_t rows, std::size_t cols) {
    document::TableObject t;
    // The widths and heights need one element per column and row, in step with the grid of cells
    // below.
    t.col_widths.assign(cols, 40);
    t.row_heights.assign(rows, 20);
    t.cells.assign(rows, std::vector<document::TableCell>(cols));
    // Each text records where its cell began, so after an insertion it tells which old row or
    // column has moved where.
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c)
            t.cells[r][c].content = richtext::RichText::plain(std::to_string(r) + "," + std::to_string(c), 0, 12,
                                                              richtext::default_text_color());
    return Object(std::move(t));
}

// The object must exist and be a table, since the pointer is dereferenced without a test.
const document::TableObject& table_at(const Document& d, std::size_t i) {
    return *d.objects[i].get_if<document::TableObject>();
}

std::string cell_text(const document::TableObject& t, std::size_t r, std::size_t c) {
    return t.cells[r][c].content.plain_text();
}

// Labels of the enabled items of a table, in order.
std::vector<std::string> enabled_labels(EnvRig& r, std::span<const ui::MenuItem> items) {
    std::vector<std::string> out;
    // The enabled state is asked for against the rig as it is now; separators are passed over as
    // they are no commands.
    for (const ui::MenuItem& it : items)
        if (it.kind != ui::ItemKind::Separator && ui::item_enabled(it, r.env())) out.emplace_back(it.label);
    return out;
}

// The bar after each paragraph makes empty ones and wrong splits visible: "one|two" and "onetwo"
// cannot be mistaken for each other.
std::string paragraph_texts(const richtext::RichText& rt) {
    std::string out;
    for (const auto& p : rt.paragraphs) out += p.plain_text() + "|";
    return out;
}

// The reference points into the document, so it must not be kept across a command that may replace
// or move objects.
const richtext::RichText& frame_text(const Document& d, std::size_t i) {
    return d.objects[i].get_if<document::ParagraphText>()->content;
}

// ---- Object --------------------------------------------------------------------------------------

TEST(ObjectMenu, WhatIsEnabledFollowsTheSelectionAnchorsAndEditedFrame) {
    struct Case {
        const char* name;
        std::function<void(Document&)> setup;
        // Labels with the state they must have. An empty list has a meaning of its own: the whole
        // menu must have just the plain "Release Clipping Mask" enabled.
        std::vector<std::pair<const char*, bool>> expect;
    };
    const Case cases[] = {
        {"nothing selected: only the plain Release Clipping Mask",
         [](Document& d) { d.push_object(closed_path(0)); },
         {}},
        {"a frame in a flow edited, nothing selected",
         [](Document& d) {
             // Nothing is selected, so the chain items have to find their frame through the one
             // being edited.
             d.push_object(frame("a", 7));
             d.edit_para = 0;
         },
         {{"Split Chain Here", true}, {"Exclude from Chain", true}}},
        {"a frame in a flow edited inside a group",
         [](Document& d) {
             // edit_para then holds the index of the group, and edit_path leads on to the frame
             // inside. The chain items stay off although that frame has a flow.
             document::Group g;
             g.children.push_back(frame("a", 7));
             d.push_object(Object(std::move(g)));
             d.edit_para = 0;
             d.edit_path = {0, 0};
         },
         {{"Split Chain Here", false}, {"Exclude from Chain", false}}},
        {"two open paths",
         [](Document& d) {
             // Join takes a pair of open paths, whereas Offset Path asks for a closed one; the
             // next case swaps one path for a closed one and both answers turn round.
             d.push_object(open_path(0));
             d.push_object(open_path(60));
             d.selection = {0, 1};
             d.primary = 1;
         },
         {{"Join  \u2318J", true}, {"Offset Path", false}, {"Make Compound Path  \u23188", true}}},
        {"an open and a closed path",
         [](Document& d) {
             d.push_object(open_path(0));
             d.push_object(closed_path(60));
             d.selection = {0, 1};
             d.primary = 1;
         },
         {{"Join  \u2318J", false}, {"Offset Path", true}}},
        {"one open path, two anchors",
         [](Document& d) {
             d.push_object(open_path(0));
             d.select_only(0);
             // Two selected anchors allow Join and Average, one allows Cut at Anchor; the next
             // case shows the other side.
             d.selected_anchors = {0, 3};
         },
         {{"Join  \u2318J", true}, {"Average  \u2325\u2318J", true}, {"Cut at Anchor", false}}},
        {"one open path, one anchor",
         [](Document& d) {
             d.push_object(open_path(0));
             d.select_only(0);
             d.selected_anchors = {1};
         },
         {{"Join  \u2318J", false}, {"Average  \u2325\u2318J", false}, {"Cut at Anchor", true}}},
        {"a stroke of exactly 0.05 pt", [](Document& d) { d.push_object(open_path(0, 0.05)); d.select_only(0); },
         {{"Outline Stroke", false}}},
        {"a stroke just over 0.05 pt", [](Document& d) { d.push_object(open_path(0, 0.06)); d.select_only(0); },
         {{"Outline Stroke", true}}},
        {"two objects, an image on top",
         [](Document& d) {
             // The selection lists object 1 first and the primary is 0, so neither points at the
             // top object. What is on top follows the order on the page, where the later object
             // covers the earlier one.
             d.push_object(closed_path(0));
             d.push_object(image());
             d.selection = {1, 0};
             d.primary = 0;
         },
         {{"Make Clipping Mask", true}, {"Make Clipping Mask  \u23187", false}}},
        {"two objects, a path on top",
         [](Document& d) {
             d.push_object(image());
             d.push_object(closed_path(0));
             d.selection = {1, 0};
             d.primary = 0;
         },
         {{"Make Clipping Mask  \u23187", true}}},
        {"a stale entry beside a path counts only the path",
         [](Document& d) {
             d.push_object(closed_path(0));
             // Index 9 names no object. One real object is left, too few for a compound path or a
             // mask but enough for Group.
             d.selection = {0, 9};
             d.primary = 0;
         },
         {{"Make Compound Path  \u23188", false}, {"Make Clipping Mask  \u23187", false}, {"Group  \u2318G", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvRig r;
        c.setup(r.doc());
        // This case compares the complete list of enabled items, so anything wrongly enabled
        // elsewhere in the menu shows up too.
        if (c.expect.empty()) {
            EXPECT_EQ(enabled_labels(r, ui::object_menu_items()), std::vector<std::string>{"Release Clipping Mask"});
            continue;
        }
        for (const auto& [label, on] : c.expect) EXPECT_EQ(r.enabled(ui::object_menu_items(), label), on) << label;
    }
}

TEST(ObjectMenu, SubmenusListTheirItemsInOrder) {
    std::vector<std::string> offsets;
    // Separators are left out, so the list can be compared as labels alone.
    for (const ui::MenuItem& it : ui::offset_path_menu_items())
        if (it.kind != ui::ItemKind::Separator) offsets.emplace_back(it.label);
    EXPECT_EQ(offsets, (std::vector<std::string>{"Outward 1 pt", "Outward 2 pt", "Outward 4 pt", "Outward 8 pt",
                                                 "Outward 12 pt", "Outward 20 pt", "Inward 1 pt", "Inward 2 pt",
                                                 "Inward 4 pt", "Inward 8 pt", "Inward 12 pt"}));
    // The table stores the shortcut in Mac signs, Shift before Command; sc() rewrites it with
    // names and puts Ctrl first.
    EXPECT_EQ(ui::sc(ui::arrange_menu_items().front().label), "Bring to Front  Ctrl+Shift+]");
}

TEST(ObjectMenu, OffsetItemsGrowAndShrinkTheSelectedClosedPath) {
    for (const auto& [label, grows] : {std::pair{"Outward 4 pt", true}, std::pair{"Inward 4 pt", false}}) {
        EnvRig r;
        r.doc().push_object(closed_path(100));
        r.doc().select_only(0);
        // The width is measured instead of taken as 50, so the check below does not depend on what
        // bbox() counts.
        const double before = r.doc().objects[0].bbox().width();
        r.act(ui::offset_path_menu_items(), label);
        // The offset path is added as a second object and the original stays.
        ASSERT_EQ(r.doc().objects.size(), 2u) << label;
        // 4 pt on both sides makes 8 across, so a width of 50 would become 58 outward or 42
        // inward.
        EXPECT_NEAR(r.doc().objects[1].bbox().width(), before + (grows ? 8 : -8), 0.5) << label;
    }
}

TEST(ObjectMenu, TheEditedFrameKeepsItsTextWhenTheStackingOrderChanges) {
    struct Case {
        const char* name;
        std::span<const ui::MenuItem> items;
        const char* label;
        // Whether the frame is still being edited afterwards; grouping takes it off the top level
        // and ends the editing.
        bool still_edited;
    } cases[] = {
        {"Bring to Front", ui::arrange_menu_items(), "Bring to Front  \u21E7\u2318]", true},
        {"Send to Back", ui::arrange_menu_items(), "Send to Back  \u21E7\u2318[", true},
        {"Group takes the frame in", ui::object_menu_items(), "Group  \u2318G", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvRig r;
        Document& d = r.doc();
        d.push_object(closed_path(0));
        d.push_object(frame("edited"));
        d.push_object(frame("other"));
        // Object 1 is edited with the caret at 6, behind the last letter of "edited".
        ui::enter_para_edit(d, 1, 6);
        // Both frames move together. Sent behind object 0 with their order kept, the edited one
        // goes from index 1 to 0, and an edit_para left at 1 would name "other".
        d.selection = {1, 2};
        d.primary = 1;
        r.act(c.items, c.label);
        if (!c.still_edited) {
            // The index and the path go together: a path left over would belong to an edit that
            // has ended.
            EXPECT_FALSE(d.edit_para);
            EXPECT_TRUE(d.edit_path.empty());
            continue;
        }
        ASSERT_TRUE(d.edit_para);
        EXPECT_EQ(frame_text(d, *d.edit_para).plain_text(), "edited");
        // Typing a character proves the point, since it lands in whichever frame edit_para really
        // names.
        para_edit::insert(d, "!");
        // The cases leave the frames in different orders, so the texts are compared without regard
        // to order.
        std::multiset<std::string> texts;
        for (const Object& o : d.objects)
            if (const auto* f = o.get_if<document::ParagraphText>()) texts.insert(f->content.plain_text());
        EXPECT_EQ(texts, (std::multiset<std::string>{"edited!", "other"}));
    }
}

TEST(ObjectMenu, ChainItemsLeaveTheirRequestForLaterInThePass) {
    EnvRig r;
    r.doc().push_object(frame("a", 3));
    r.doc().select_only(0);
    // act() runs the menu item alone, without the pass that carries out the request.
    r.act(ui::object_menu_items(), "Exclude from Chain");
    EXPECT_EQ(r.requests.flow_command, ui::FlowCommand::ExcludeFromChain);
    // The frame and its text are still as they were after the item has run.
    EXPECT_EQ(frame_text(r.doc(), 0).plain_text(), "a");
}

// ---- Table ---------------------------------------------------------------------------------------

TEST(TableMenu, EditsLandAtTheTargetsRowAndColumn) {
    struct Case {
        const char* name;
        // Row and column of the cell being edited, which become the target of the edit.
        std::optional<document::CellEdit> editing;  // else the table is selected
        ui::TableEdit edit;
        std::size_t rows, cols;     // afterwards
        std::size_t empty_row;      // the row (or column) inserted, npos for none
        bool row_inserted;
    } cases[] = {
        {"selected: row above", std::nullopt, ui::TableEdit::RowAbove, 6, 4, 0, true},
        {"selected: row below", std::nullopt, ui::TableEdit::RowBelow, 6, 4, 1, true},
        {"selected: column right", std::nullopt, ui::TableEdit::ColRight, 5, 5, 1, false},
        {"editing (3, 2): row below", document::CellEdit{0, 3, 2}, ui::TableEdit::RowBelow, 6, 4, 4, true},
        {"editing (3, 2): column left", document::CellEdit{0, 3, 2}, ui::TableEdit::ColLeft, 5, 5, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvRig r;
        Document& d = r.doc();
        d.push_object(table(5, 4));
        // With the table merely selected the target is row 0 and column 0, so "row below" makes
        // row 1. With cell (3, 2) being edited it makes row 4.
        if (c.editing) ui::enter_table_cell(d, 0, c.editing->row, c.editing->col);
        else d.select_only(0);
        // The target comes from table_menu and is handed on to apply_table_edit, the two halves of
        // a click on a table item.
        const ui::TableMenu menu = ui::table_menu(d, r.app.tool);
        ASSERT_TRUE(menu.shown && menu.target);
        ui::apply_table_edit(d, menu.target, c.edit);
        const document::TableObject& t = table_at(d, 0);
        EXPECT_EQ(t.rows(), c.rows);
        EXPECT_EQ(t.cols(), c.cols);
        if (c.row_inserted) {
            EXPECT_EQ(cell_text(t, c.empty_row, 0), "");
            // The old row of that number must follow right behind the new one: inserting row 4
            // moves the text "4,0" to row 5.
            EXPECT_EQ(cell_text(t, c.empty_row + 1, 0), std::to_string(c.empty_row) + ",0");
        } else {
            EXPECT_EQ(cell_text(t, 0, c.empty_row), "");
            // The same for columns: "column left" at column 2 makes an empty column 2 and moves
            // "0,2" to column 3.
            EXPECT_EQ(cell_text(t, 0, c.empty_row + 1), "0," + std::to_string(c.empty_row));
        }
        EXPECT_FALSE(d.edit_cell) << "cell editing ends";
    }
}

TEST(TableMenu, TheTableToolWithoutATableOffersOnlyANewTable) {
    EnvRig r;
    r.doc().push_object(closed_path(0));
    r.doc().select_only(0);
    // Shown but without a target: the tool alone brings up the menu, and no table is there to
    // edit.
    EXPECT_EQ(ui::table_menu(r.doc(), tools::Tool::Table), (ui::TableMenu{true, std::nullopt}));
    // With another tool and no table in the selection there is no Table menu.
    EXPECT_FALSE(ui::table_menu(r.doc(), tools::Tool::Select).shown);
}

TEST(TableMenu, TypedGridSizesStayWithinOneToFifty) {
    // The typed number is signed, so -3 is raised to 1 rather than wrapping to a huge size; 60 is
    // cut to 50, and both ends, 1 and 50, are allowed.
    for (const auto& [typed, stored] : {std::pair{0LL, 1u}, {60LL, 50u}, {-3LL, 1u}, {7LL, 7u}, {50LL, 50u}})
        EXPECT_EQ(ui::grid_size(typed), stored) << typed;
}

TEST(TableMenu, DeletesThatWouldEmptyTheTableAndStaleTargetsChangeNothing) {
    struct Case {
        const char* name;
        std::size_t rows;
        // Object, row and column, in that order.
        ui::TableTarget target;
        ui::TableEdit edit;
    } cases[] = {
        {"the only row", 1, {0, 0, 0}, ui::TableEdit::DeleteRow},
        {"a row past the end", 2, {0, 7, 0}, ui::TableEdit::RowBelow},
        {"a column past the end", 2, {0, 0, 9}, ui::TableEdit::ColRight},
        {"an object past the end", 2, {4, 0, 0}, ui::TableEdit::DeleteCol},
        {"an object that is no table", 2, {1, 0, 0}, ui::TableEdit::Split},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvRig r;
        Document& d = r.doc();
        d.push_object(table(c.rows, 2));
        d.push_object(closed_path(0));
        // A cell is being edited so that the last check can tell that editing ends even when the
        // edit itself is refused.
        d.edit_cell = document::CellEdit{0, 0, 0};
        // Copied after the setup, so any difference found later was made by the edit.
        const Document before = d;
        // The target is passed in directly, without table_menu, because here it has to disagree
        // with the document.
        ui::apply_table_edit(d, c.target, c.edit);
        EXPECT_TRUE(table_at(d, 0) == table_at(before, 0));
        EXPECT_FALSE(d.edit_cell);
    }
}

// ---- Format --------------------------------------------------------------------------------------

// A page editing a frame of three paragraphs "one", "two", "three".
struct FormatRig : EnvRig {
    // Caret positions run through the whole text and count one for each paragraph break: "one"
    // spans 0 to 3, "two" 4 to 7 and "three" 8 to 13. The tests using this rig rely on these
    // numbers.
    FormatRig() {
        doc().push_object(frame("one\ntwo\nthree"));
        ui::enter_para_edit(doc(), 0, 0);
    }
    const richtext::RichText& text() { return frame_text(doc(), 0); }
};

TEST(FormatMenu, TextCommandsNeedAParagraphFrameBeingEdited) {
    const char* text_items[] = {"Font\u2026", "Paragraph\u2026", "Copy Style"};
    struct Case {
        const char* name;
        // Runs with the frame at index 0, the table at 1 and the point text at 2, the order in
        // which the loop adds them.
        std::function<void(Document&)> setup;
        bool enabled;
    } cases[] = {
        {"a frame", [](Document& d) { ui::enter_para_edit(d, 0, 0); }, true},
        {"a table cell", [](Document& d) { ui::enter_table_cell(d, 1, 0, 0); }, false},
        {"point text", [](Document& d) { d.edit_text = 2; }, false},
        {"nothing", [](Document&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvRig r;
        r.doc().push_object(frame("a"));
        r.doc().push_object(table(1, 1));
        document::TextObject t;
        r.doc().push_object(Object(std::move(t)));
        c.setup(r.doc());
        for (const char* l : text_items) EXPECT_EQ(r.enabled(ui::format_menu_items(), l), c.enabled) << l;
        // The Block item is found by its kind rather than by a label, and must follow the same
        // condition as the text commands.
        const ui::MenuItem* block = nullptr;
        for (const ui::MenuItem& it : ui::format_menu_items())
            if (it.kind == ui::ItemKind::Block) block = &it;
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(ui::item_enabled(*block, r.env()), c.enabled);
        // Pasting stays off even with a frame being edited, since these items also need a copied
        // style.
        for (const char* l : {"Paste Style", "Paste Paragraph Style", "Paste Character Style"})
            EXPECT_FALSE(r.enabled(ui::format_menu_items(), l)) << l << ": nothing copied yet";
        // These concern the document as a whole, so they are on in all four cases.
        for (const char* l : {"Styles\u2026", "Document Fonts\u2026", "Edit Font\u2026", "Word Count\u2026"})
            EXPECT_TRUE(r.enabled(ui::format_menu_items(), l)) << l;
    }
}

TEST(FormatMenu, PasteStyleAtACaretChangesItsParagraphAndTheTypingStyleOnly) {
    FormatRig r;
    // The source: a centred, spaced paragraph with bold red text, a tab stop and a list.
    richtext::Paragraph& src = r.doc().objects[0].get_if<document::ParagraphText>()->content.paragraphs[2];
    // The reference into the third paragraph is used just for this setup, before any command
    // changes the text.
    src.style.align = richtext::Align::Center;
    src.style.space_before = 9;
    src.style.left_indent = 12;
    // The tab stop, the page break, the hidden mark and the highlight are set in order to show
    // that pasting leaves them behind.
    src.style.tab_stops.push_back({});
    src.style.page_break_before = true;
    src.runs.front().bold = true;
    src.runs.front().size = 20;
    src.runs.front().hidden = true;
    src.runs.front().highlight = color::Hsva::from_srgb(255, 255, 0);
    // "three" begins at 8, so 9 is inside it, and Copy Style takes its paragraph and character
    // style from there.
    para_edit::set_cursor(r.doc(), 9);  // in "three"
    r.act(ui::format_menu_items(), "Copy Style");
    ASSERT_TRUE(r.enabled(ui::format_menu_items(), "Paste Style"));

    // "two" covers 4 to 7, so 5 is inside the second paragraph with nothing selected.
    para_edit::set_cursor(r.doc(), 5);  // in "two"
    r.act(ui::format_menu_items(), "Paste Style");
    // Read after the paste, so the checks see the paragraphs as it left them.
    const auto& ps = r.text().paragraphs;
    EXPECT_EQ(ps[1].style.align, richtext::Align::Center);
    EXPECT_EQ(ps[1].style.space_before, 9);
    EXPECT_EQ(ps[1].style.left_indent, 12);
    EXPECT_TRUE(ps[1].style.tab_stops.empty()) << "tab stops are not pasted";
    // A page break belongs to its own paragraph; pasting it along with the style would start a new
    // page here.
    EXPECT_FALSE(ps[1].style.page_break_before);
    EXPECT_EQ(ps[0].style.align, richtext::Align::Left) << "other paragraphs keep theirs";
    EXPECT_FALSE(ps[1].runs.front().bold) << "existing text keeps its attributes at a caret";
    // With no selection there is no text to restyle, so the character style is kept in
    // typing_style for what is typed next.
    ASSERT_TRUE(r.doc().typing_style);
    EXPECT_TRUE(r.doc().typing_style->bold);
    EXPECT_EQ(r.doc().typing_style->size, 20);
    EXPECT_FALSE(r.doc().typing_style->hidden);
    EXPECT_FALSE(r.doc().typing_style->highlight);
}

TEST(FormatMenu, PasteOverThreeParagraphsSpacesAllThreeAndStylesOnlyTheSelectedText) {
    FormatRig r;
    // The copied styles are put into the shell directly, so this test does not depend on Copy
    // Style.
    r.app.shell.copied_para_style = richtext::ParagraphStyle{};
    r.app.shell.copied_para_style->align = richtext::Align::Right;
    r.app.shell.copied_para_style->space_after = 4;
    richtext::TextRun bold;
    bold.bold = true;
    r.app.shell.copied_char_style = bold;
    para_edit::set_cursor(r.doc(), 1);
    // From 1 to 10 takes in "ne", a break, "two", another break and the "th" of "three", which
    // starts at 8.
    para_edit::select_to(r.doc(), 10);  // "ne", "two", "th"
    r.act(ui::format_menu_items(), "Paste Style");
    // A paragraph style applies to whole paragraphs, so the first and the last get it although
    // they are selected in part.
    for (const auto& p : r.text().paragraphs) {
        EXPECT_EQ(p.style.align, richtext::Align::Right);
        EXPECT_EQ(p.style.space_after, 4);
    }
    std::string bold_text;
    for (const auto& p : r.text().paragraphs)
        for (const auto& run : p.runs)
            if (run.bold) bold_text += run.text;
    // The runs have to be cut at the ends of the selection, leaving "o" and "ree" plain.
    EXPECT_EQ(bold_text, "netwoth");
    // Cutting the runs must not add or lose any text.
    EXPECT_EQ(paragraph_texts(r.text()), "one|two|three|");
}

TEST(FormatMenu, ACharacterStylePastedOnAnotherPageKeepsItsFace) {
    EnvRig r(2);
    // The bytes are no real font; they just have to differ, since the test compares contents and
    // does not draw.
    const document::FontBlob a = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2});
    const document::FontBlob b = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{3, 4});
    Document& from = r.app.pages[0].doc;
    from.embedded_fonts = {a, b};
    from.push_object(frame("source"));
    // The number is a slot in this document's own font list, so 1 means b here and may mean
    // another font, or none, elsewhere.
    from.objects[0].get_if<document::ParagraphText>()->content.paragraphs[0].runs[0].embedded = 1;
    ui::enter_para_edit(from, 0, 2);
    r.act(ui::format_menu_items(), "Copy Style");

    // Copy and paste act on the current page, so it is switched between the two.
    r.app.current = 1;
    Document& to = r.app.pages[1].doc;
    // This page has a alone. The copied slot 1 does not exist here, so pasting has to add b and
    // point the run at its new place.
    to.embedded_fonts = {a};
    to.push_object(frame("target"));
    ui::enter_para_edit(to, 0, 0);
    para_edit::select_all(to);
    r.act(ui::format_menu_items(), "Paste Character Style");
    const auto& run = frame_text(to, 0).paragraphs[0].runs[0];
    ASSERT_TRUE(run.embedded);
    // The slot must be within the list before the next line uses it as an index.
    ASSERT_LT(*run.embedded, to.embedded_fonts.size());
    // Compares the bytes, so it would hold for a copy of the blob as well as for a shared one.
    EXPECT_EQ(*to.embedded_fonts[*run.embedded], *b) << "the same font file, in the slot it has here";
    // One font is added and the one already there is not stored twice.
    EXPECT_EQ(to.embedded_fonts.size(), 2u);
}

TEST(FormatMenu, StylesPreselectsTheCaretsStyleElseTheFirst) {
    FormatRig r;
    // The last check reads the first style, which needs a list that is not empty.
    ASSERT_FALSE(r.doc().named_styles.empty());
    r.act(ui::format_menu_items(), "Styles\u2026");
    // The dialog's state is kept in the interface's memory, and the pointer stays null if the item
    // has not put it there.
    const ui::StylesDlgState* s = r.memory.find(ui::mem::kStylesDialog);
    ASSERT_NE(s, nullptr);
    // The paragraph at the caret was given no style name, so the first style in the list is
    // chosen.
    EXPECT_EQ(s->selected_para, r.doc().named_styles.front().name);
}

TEST(FormatMenu, SmartQuotesOffWritesFourteen) {
    EnvRig r;
    r.app.shell.autocorrect = ui::kAutocorrectAll;
    const ui::MenuItem* it = ui::find_item(ui::autocorrect_menu_items(), "Smart Quotes");
    ASSERT_NE(it, nullptr);
    // The menu stays open after a click, so several corrections can be switched in one visit.
    EXPECT_TRUE(it->stays_open);
    r.act(ui::autocorrect_menu_items(), "Smart Quotes");
    EXPECT_EQ(r.app.shell.autocorrect, 14);
    // The setting is saved by the click itself, so the file is read back at once, without any
    // closing step.
    const auto path = ui::autocorrect_path();
    ASSERT_TRUE(path);
    std::ifstream in(*path);
    std::stringstream got;
    got << in.rdbuf();
    // The file holds the number as plain digits, with no line break after it.
    EXPECT_EQ(got.str(), "14");
}

TEST(FormatMenu, WrapAndKerningAskForTheWholeDocument) {
    EnvRig r(2);
    // One page is loose already and the current one is not. The item asks for loose wrapping all
    // the same, because the request is for the whole document.
    r.app.pages[1].doc.wrap_loose = true;
    r.act(ui::wrap_mode_menu_items(), "Loose (Word-compatible)");
    // The request carries the wanted value and not a mere "toggle", so the pages need not agree
    // beforehand.
    EXPECT_EQ(r.app.shell.wrap_loose_request, true);
    r.act(ui::format_menu_items(), "Pair Kerning");
    EXPECT_EQ(r.app.shell.kerning_request, true);
}

// ---- Text ----------------------------------------------------------------------------------------

TEST(TextMenu, InsertionsNeedAParagraphFrameBeingEdited) {
    const char* insertions[] = {"Insert Page Break", "Insert Page Number", "Insert Page Count",
                                "Insert Character\u2026", "Insert Footnote", "Insert Endnote"};
    // Runs the same menu without and with an edited frame, so the one difference between the
    // rounds is the editing.
    for (const bool edited : {false, true}) {
        EnvRig r;
        r.doc().push_object(frame("a"));
        if (edited) ui::enter_para_edit(r.doc(), 0, 0);
        for (const char* l : insertions) EXPECT_EQ(r.enabled(ui::text_menu_items(), l), edited) << l;
        // Notes and the table of contents need no caret, so they stay on in both rounds.
        for (const char* l : {"Notes\u2026", "Insert Table of Contents", "Update Table of Contents"})
            EXPECT_TRUE(r.enabled(ui::text_menu_items(), l)) << l;
    }
}

TEST(TextMenu, APageBreakOverTwoParagraphsDeletesThemAndMarksOnlyTheCaretsParagraph) {
    FormatRig r;
    para_edit::set_cursor(r.doc(), 2);
    // Deleting this selection joins what is left, "on" and "o", into one paragraph; the page break
    // then splits it again at the caret, which is at 2.
    para_edit::select_to(r.doc(), 6);  // "e", break, "tw"
    r.act(ui::text_menu_items(), "Insert Page Break");
    EXPECT_EQ(paragraph_texts(r.text()), "on|o|three|");
    std::vector<bool> marked;
    for (const auto& p : r.text().paragraphs) marked.push_back(p.style.page_break_before);
    // The mark belongs to the paragraph that starts the new page, so the text before the caret
    // must not carry it.
    EXPECT_EQ(marked, (std::vector<bool>{false, true, false}));
}

TEST(TextMenu, FieldsReplaceTheSelection) {
    for (const auto& [label, field] : {std::pair{"Insert Page Number", "{#}"}, std::pair{"Insert Page Count", "{##}"}}) {
        FormatRig r;
        // Selects 4 to 7, the whole of "two", so the field is left as the only text of its
        // paragraph.
        para_edit::set_cursor(r.doc(), 4);
        para_edit::select_to(r.doc(), 7);
        r.act(ui::text_menu_items(), label);
        // A field is kept in the text as its literal characters, and its number is not filled in
        // here.
        EXPECT_EQ(paragraph_texts(r.text()), std::string("one|") + field + "|three|");
    }
}

// ---- Page and master pages -----------------------------------------------------------------------

TEST(PageMenu, MasterItemsNeedMastersAndNoMasterBeingEdited) {
    const char* lists[] = {"Edit Master", "Master Settings", "Assign Master", "Delete Master"};
    EnvRig r;
    // With no masters there is nothing for these submenus to list, while Body Template needs none.
    for (const char* l : lists) EXPECT_FALSE(r.enabled(ui::page_menu_items(), l)) << l;
    EXPECT_TRUE(r.enabled(ui::page_menu_items(), "Body Template"));
    r.act(ui::page_menu_items(), "New Master from Current Page");
    for (const char* l : lists) EXPECT_TRUE(r.enabled(ui::page_menu_items(), l)) << l;
    // Master 0 in its default variant counts as being edited from here on.
    r.app.shell.master_edit = {0, 0};
    for (const char* l : {"Body Template", "Delete Master", "New Empty Master", "Edit Master", "Master Settings"})
        EXPECT_FALSE(r.enabled(ui::page_menu_items(), l)) << l << " while a master is edited";
    // Assigning sets a name on a page and leaves the masters alone, so it remains possible.
    EXPECT_TRUE(r.enabled(ui::page_menu_items(), "Assign Master"));
}

TEST(PageMenu, NewMastersTakeANameNoMasterHas) {
    EnvRig r;
    ui::Shell& s = r.app.shell;
    r.act(ui::page_menu_items(), "New Master from Current Page");
    r.act(ui::page_menu_items(), "New Master from Current Page");
    ASSERT_EQ(s.masters.size(), 2u);
    EXPECT_EQ(s.masters[0].first, "Master 1");
    EXPECT_EQ(s.masters[1].first, "Master 2");
    // Leaves "Master 2" alone in the list. A name taken from the count, 1 + 1, would be "Master 2"
    // a second time, so the numbering has to go on to 3.
    ui::delete_master(s, r.doc(), 0);
    r.act(ui::page_menu_items(), "New Master from Current Page");
    EXPECT_EQ(s.masters.back().first, "Master 3");
}

TEST(PageMenu, DeletingRemovesOnlyTheClickedMaster) {
    struct Case {
        const char* name;
        std::size_t deleted;
        std::size_t first_left_objects;  // of the first master left: 1 for m1, 2 for m2
    } cases[] = {
        {"the second of two named A", 1, 1},
        {"the first of two named A", 0, 2},
        {"the only B", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvRig r;
        ui::Shell& s = r.app.shell;
        document::Master m1, m2, m3;
        // The two masters named "A" hold one and two objects, which is how the survivor is
        // recognised.
        m1.page.push_object(closed_path(0));
        m2.page.push_object(closed_path(0));
        m2.page.push_object(closed_path(60));
        s.masters = {{"A", m1}, {"A", m2}, {"B", m3}};
        // The page refers to its master by name and not by index.
        r.doc().master = "A";
        s.unsaved = false;
        ui::delete_master(s, r.doc(), c.deleted);
        EXPECT_EQ(s.masters.size(), 2u);
        EXPECT_TRUE(s.unsaved);
        // At least one "A" is left in all three cases, so the page keeps its master.
        EXPECT_EQ(r.doc().master, std::optional<std::string>("A"));
        EXPECT_EQ(s.masters[0].second.page.objects.size(), c.first_left_objects);
    }
    EnvRig r;
    // Now the last master of that name goes, and the page must not keep a name that leads nowhere.
    r.app.shell.masters = {{"A", {}}};
    r.doc().master = "A";
    ui::delete_master(r.app.shell, r.doc(), 0);
    EXPECT_FALSE(r.doc().master) << "no master of the name is left";
}

TEST(PageMenu, NewEmptyMasterTakesThePageSizeAndIsEdited) {
    EnvRig r;
    // Orientation, custom size and size kind are all changed, so a new master with default page
    // settings would not match.
    r.doc().orientation = page::Orientation::Landscape;
    r.doc().page_custom = {500, 300};
    r.doc().page_size = page::PageSize::Custom;
    // This object must not reach the master, which takes the page's size and not its content.
    r.doc().push_object(closed_path(0));
    r.act(ui::page_menu_items(), "New Empty Master");
    ASSERT_EQ(r.app.shell.masters.size(), 1u);
    const Document& m = r.app.shell.masters[0].second.page;
    EXPECT_EQ(m.orientation, page::Orientation::Landscape);
    EXPECT_EQ(m.page_custom, (std::pair{500.0, 300.0}));
    EXPECT_EQ(m.page_size, page::PageSize::Custom);
    EXPECT_TRUE(m.objects.empty());
    ASSERT_TRUE(r.requests.master_action);
    // The pending action can be one of several kinds; get_if gives null for a kind other than
    // Edit.
    const auto* edit = std::get_if<ui::master_action::Edit>(&*r.requests.master_action);
    ASSERT_NE(edit, nullptr);
    // Index 0 is the master just added, and variant 0 its default page.
    EXPECT_EQ(edit->index, 0u);
    EXPECT_EQ(edit->variant, 0u);
    EXPECT_TRUE(r.app.shell.unsaved);
}

TEST(PageMenu, VariantsAreCopiesOfTheDefaultForTheirOwnMasterOnly) {
    EnvRig r;
    ui::Shell& s = r.app.shell;
    s.masters = {{"A", {}}, {"A", {}}};
    s.masters[1].second.page.push_object(closed_path(0));
    // An empty even page already exists. If switching the variant on again kept it, the count
    // below would be 0 and not 1.
    s.masters[1].second.even = Document{};
    s.unsaved = false;
    // The arguments are the master's index, the variant (1 for even pages, 2 for the first page)
    // and the wanted state. Switching off throws the variant away, and switching on copies the
    // default page.
    ui::set_master_variant(s, 1, 1, false);
    ui::set_master_variant(s, 1, 1, true);
    ASSERT_TRUE(s.masters[1].second.even);
    EXPECT_EQ(s.masters[1].second.even->objects.size(), 1u) << "the default's content, not the earlier even";
    // Both masters are named "A", so this fails if the master is looked up by name instead of by
    // index.
    EXPECT_FALSE(s.masters[0].second.even) << "the other master of the same name is untouched";
    EXPECT_TRUE(s.unsaved);
    // The first-page variant goes to the other master this time, so the two changes cannot be
    // confused.
    ui::set_master_variant(s, 0, 2, true);
    EXPECT_TRUE(s.masters[0].second.first);
    EXPECT_FALSE(s.masters[1].second.first);
}

TEST(PageMenu, UpdateReplacesTheFirstMasterOfThePagesName) {
    EnvRig r;
    ui::Shell& s = r.app.shell;
    document::Master old;
    // Both variants are present beforehand so that the update can be seen to drop them.
    old.even = Document{};
    old.first = Document{};
    s.masters = {{"A", old}, {"A", {}}};
    r.doc().master = "A";
    r.doc().push_object(closed_path(0));
    EXPECT_TRUE(ui::update_master_from_page(s, r.doc()));
    EXPECT_EQ(s.masters[0].second.page.objects.size(), 1u);
    // The page replaces the whole master: its variants belonged to the old content and go with it.
    EXPECT_FALSE(s.masters[0].second.even);
    EXPECT_FALSE(s.masters[0].second.first);
    // The second master of that name is still empty, since the search stops at the first match.
    EXPECT_TRUE(s.masters[1].second.page.objects.empty());
    r.doc().master = "none such";
    // With no master of that name there is nothing to replace, and the result says so.
    EXPECT_FALSE(ui::update_master_from_page(s, r.doc()));
}

TEST(PageMenu, BodyTemplatesAskOnlyForAChange) {
    struct Case {
        page::PageTemplate current;
        const char* label;
        // The number of the template asked for, or nullopt when the page already has it and
        // nothing should be laid out again.
        std::optional<std::uint8_t> request;
    } cases[] = {
        {page::PageTemplate{page::PageTemplate::Columns{}}, "Two columns", std::nullopt},
        {page::PageTemplate{page::PageTemplate::Blocks{}}, "Two columns", std::nullopt},
        {page::PageTemplate{page::PageTemplate::TwoColumn{}}, "Margins", 0},
        {page::PageTemplate{}, "Magazine", 3},
    };
    for (const Case& c : cases) {
        EnvRig r;
        // A default Columns or Blocks template already counts as two columns, so choosing "Two
        // columns" leaves no request.
        r.doc().body_template = c.current;
        r.act(ui::body_template_menu_items(), c.label);
        EXPECT_EQ(r.requests.body_template, c.request) << c.label;
    }
}

// ---- Through the pass -----------------------------------------------------------------------------

using ui_test::MenuRig;

TEST(DocumentMenusPass, TheTableMenuShowsTheTableEditsOnlyWithATableInReach) {
    MenuRig r;
    // These tests find menu rows by the text drawn, so they are skipped where the interface font
    // is missing.
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.app.tool = tools::Tool::Table;
    r.pass();
    // Opening the menu has to succeed first, because the empty results expected below would also
    // come from a closed menu.
    ASSERT_TRUE(r.open_menu("Table"));
    EXPECT_FALSE(r.drawn("New table").empty());
    EXPECT_FALSE(r.drawn("Drag on the canvas to place it.").empty());
    // No table is selected or edited, so the rows that edit one must not be drawn.
    EXPECT_TRUE(r.drawn("Insert Row Above").empty());

    // A fresh rig, so neither the open menu nor the Table tool carries over.
    MenuRig t;
    if (!t.font_ok) GTEST_SKIP();
    t.doc().push_object(table(2, 2));
    // The selected table is the target at row 0, so the new row is row 1 and the old row 1 moves
    // to row 2.
    t.doc().select_only(0);
    t.pass();
    ASSERT_TRUE(t.open_menu("Table"));
    ASSERT_TRUE(t.click_text("Insert Row Below"));
    EXPECT_FALSE(t.popup_open());
    const document::TableObject& got = table_at(t.doc(), 0);
    ASSERT_EQ(got.rows(), 3u);
    EXPECT_EQ(cell_text(got, 1, 0), "");
    EXPECT_EQ(cell_text(got, 2, 0), "1,0");
}

TEST(DocumentMenusPass, MasterSettingsOfTwoMastersOfOneNameChangeOnlyTheClickedOne) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    // Equal names are the hard case: checkboxes told apart by the name alone would act as one.
    r.app.shell.masters = {{"A", {}}, {"A", {}}};
    r.app.shell.unsaved = false;
    r.pass();
    ASSERT_TRUE(r.open_menu("Page"));
    ASSERT_TRUE(r.open_submenu("Master Settings"));
    // The last argument picks among equal texts, counted from 0, so 1 is the checkbox of the
    // second master.
    ASSERT_TRUE(r.click_text("Different even pages", 1));
    EXPECT_TRUE(r.popup_open()) << "the checkboxes leave the menu open";
    EXPECT_FALSE(r.app.shell.masters[0].second.even);
    EXPECT_TRUE(r.app.shell.masters[1].second.even);
    EXPECT_TRUE(r.app.shell.unsaved);
}

TEST(DocumentMenusPass, DeleteMasterRemovesTheClickedEntryOnly) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    document::Master first;
    // One object marks the first master, so the one left over can be recognised in spite of the
    // equal names.
    first.page.push_object(closed_path(0));
    r.app.shell.masters = {{"A", first}, {"A", {}}};
    r.pass();
    ASSERT_TRUE(r.open_menu("Page"));
    ASSERT_TRUE(r.open_submenu("Delete Master"));
    // The open submenu is frontmost: its two rows come first.
    const auto rows = r.drawn("A");
    // More than two hits are allowed, since "A" may also be drawn outside the submenu.
    ASSERT_GE(rows.size(), 2u);
    // Both hits must be rows of one window, the first above the second; otherwise index 1 might
    // click something other than the second master.
    ASSERT_EQ(rows[0].window, rows[1].window);
    ASSERT_LT(rows[0].y0, rows[1].y0);
    ASSERT_TRUE(r.click_text("A", 1));
    ASSERT_EQ(r.app.shell.masters.size(), 1u);
    EXPECT_EQ(r.app.shell.masters[0].second.page.objects.size(), 1u) << "the first master stays";
}

TEST(DocumentMenusPass, TheFormatMenuHostsTheCharacterCommands) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.doc().push_object(frame("plain words"));
    ui::enter_para_edit(r.doc(), 0, 0);
    para_edit::set_cursor(r.doc(), 0);
    // Selects 0 to 5, the word "plain" without the space after it.
    para_edit::select_to(r.doc(), 5);
    r.pass();
    ASSERT_TRUE(r.open_menu("Format"));
    // The label is searched for as drawn, with the shortcut spelled out as Ctrl+B.
    ASSERT_TRUE(r.click_text("Bold  Ctrl+B"));
    EXPECT_FALSE(r.popup_open());
    // Joins the bold runs, so the result does not depend on how the paragraph is cut into runs.
    std::string bold;
    for (const auto& run : frame_text(r.doc(), 0).paragraphs[0].runs)
        if (run.bold) bold += run.text;
    EXPECT_EQ(bold, "plain");
}

TEST(DocumentMenusPass, AssignMasterNamesTheClickedMasterAndInheritClearsIt) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.app.shell.masters = {{"Chapter", {}}, {"Cover", {}}};
    r.pass();
    ASSERT_TRUE(r.open_menu("Page"));
    ASSERT_TRUE(r.open_submenu("Assign Master"));
    ASSERT_TRUE(r.click_text("Cover"));
    // The page stores the name of the clicked master, "Cover", the second in the list.
    EXPECT_EQ(r.doc().master, std::optional<std::string>("Cover"));
    // Assigning must not add, copy or drop a master.
    EXPECT_EQ(r.app.shell.masters.size(), 2u);
    // The menu is opened from the top again for the second choice.
    ASSERT_TRUE(r.open_menu("Page"));
    ASSERT_TRUE(r.open_submenu("Assign Master"));
    ASSERT_TRUE(r.click_text("Inherit"));
    // Inherit leaves no name on the page at all, which differs from storing an empty one.
    EXPECT_FALSE(r.doc().master);
}

}  // namespace
