// Graphic styles: the names new styles get, making one from the selection, applying it to the
// selected paths only, and redefining, renaming and deleting it on every page, the page set
// aside while a master is edited and every master variant. Then the window itself, pressed
// where it drew its buttons.
#include "ui/styles/graphic_styles.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "model/document.h"
#include "ui/pages/master_edit.h"
#include "ui/pass_rig.h"
#include "ui/shell/shell.h"
#include "ui/ui_probe.h"

namespace {

using document::Document;
using document::GraphicStyle;
using document::Object;
using document::VectorPath;

// Neither page() nor the styles of Project use red, so a red fill in a test proves that a style
// reached the path.
const color::Hsva kRed = document::paint_srgb(255, 0, 0);
const color::Hsva kBlue = document::paint_srgb(0, 0, 255);
const color::Hsva kGreen = document::paint_srgb(0, 160, 0);

VectorPath square(std::optional<color::Hsva> fill, std::optional<color::Hsva> stroke = std::nullopt, double width = 1) {
    std::optional<document::FillStyle> f;
    // Without a colour the fill stays empty, which is different from a fill that is transparent.
    if (fill) f = document::FillStyle::solid(*fill);
    return VectorPath::rect({10, 10}, {60, 60}, f, stroke, width);
}

VectorPath tagged(std::optional<color::Hsva> fill, const char* tag) {
    VectorPath p = square(fill);
    // Sets the tag alone and does not look up a style. The caller has to give the fill that
    // belongs to it, as page() does with blue for A and green for B.
    p.gstyle = tag;
    return p;
}

GraphicStyle style(std::string name, const color::Hsva& fill) {
    return GraphicStyle::from_path(std::move(name), square(fill));
}

std::optional<color::Hsva> fill_of(const VectorPath& p) {
    // No fill and a fill that is not solid both give nullopt. The emptiness test has to come
    // first, and std::get would throw on another kind of fill.
    if (!p.fill || !p.fill->is_solid()) return std::nullopt;
    return std::get<document::FillStyle::Solid>(p.fill->kind).color;
}

// Dereferences the result of get_if without a test, so the index must name a path: 0, 2 or 3 on a
// page from page().
const VectorPath& path(const Document& d, std::size_t i) { return *d.objects[i].get_if<VectorPath>(); }
const VectorPath& child(const Document& d, std::size_t group, std::size_t i) {
    return *d.objects[group].get_if<document::Group>()->children[i].get_if<VectorPath>();
}

// A page of: a path tagged "A", a group holding a path tagged "A" inside another group, a path
// tagged "B", an untagged path and a text frame.
Document page() {
    // The tests address these objects by position: 0 is the path tagged A, 1 the group, 2 the path
    // tagged B, 3 the untagged path and 4 the text frame. A new object belongs at the end.
    Document d;
    d.push_object(tagged(kBlue, "A"));
    document::Group inner;
    inner.children.push_back(Object(tagged(kBlue, "A")));
    document::Group outer;
    outer.children.push_back(Object(std::move(inner)));
    d.push_object(outer);
    d.push_object(tagged(kGreen, "B"));
    d.push_object(square(kGreen));
    document::ParagraphText frame;
    frame.content = richtext::RichText::plain("x", 0, 12, richtext::default_text_color());
    d.push_object(frame);
    return d;
}

const VectorPath& deep(const Document& d) {
    // Takes the fixed way down from object 1 through two groups, so it works on documents that
    // keep the order of page().
    const auto& outer = *d.objects[1].get_if<document::Group>();
    return *outer.children[0].get_if<document::Group>()->children[0].get_if<VectorPath>();
}

// Three pages and a master with all three variants, styles A (blue) and B (green).
struct Project {
    std::vector<ui::Page> pages;
    ui::Shell shell;
    Project() {
        for (int i = 0; i < 3; ++i) pages.emplace_back(page());
        document::Master m;
        m.page = page();
        m.even = page();
        m.first = page();
        shell.masters.emplace_back("A-Master", std::move(m));
        // The fills match those of the tagged paths in page(), so styles and paths agree before a
        // test changes something.
        shell.gstyles = {style("A", kBlue), style("B", kGreen)};
    }
    // Gives six documents with or without a master being edited: three pages and three variants,
    // or three pages, the one set aside and two variants. The pointers lead into the lists
    // themselves, so fetch them again after pages or variants have moved.
    std::vector<Document*> all() {
        std::vector<Document*> out;
        for (ui::Page& p : pages) out.push_back(&p.doc);
        if (shell.parked_page) out.push_back(&shell.parked_page->doc);
        // The variant being edited stands in the page list; its slot is left empty meanwhile.
        for (Document* d : shell.masters[0].second.documents_mut())
            if (!d->objects.empty()) out.push_back(d);
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const GraphicStyle& s : shell.gstyles) out.push_back(s.name);
        return out;
    }
};

TEST(GraphicStyles, NewNamesAreTrimmedDefaultedAndNumberedPastTakenOnes) {
    struct Case {
        const char* field;
        std::vector<std::string> taken;
        const char* name;
    };
    // An empty field becomes "Style", but one holding just blanks is trimmed to nothing and
    // becomes "Untitled". A taken name gets the lowest free number from 2 up, so "Style" and
    // "Style 3" lead to "Style 2". Case counts: "red" is free beside "Red".
    const Case cases[] = {
        {"", {}, "Style"},
        {"", {"Style"}, "Style 2"},
        {"", {"Style", "Style 2"}, "Style 3"},
        {"", {"Style", "Style 3"}, "Style 2"},
        {"   ", {}, "Untitled"},
        {" \t ", {"Untitled"}, "Untitled 2"},
        {"Red", {"Red"}, "Red 2"},
        {"  Red  ", {"Red", "Red 2"}, "Red 3"},
        {"red", {"Red"}, "red"},
    };
    for (const Case& c : cases) {
        std::vector<GraphicStyle> list;
        for (const std::string& n : c.taken) list.push_back(style(n, kBlue));
        EXPECT_EQ(ui::new_gstyle_name(c.field, list), c.name) << "field \"" << c.field << "\"";
    }
}

TEST(GraphicStyles, NewFromSelectionTagsTheSelectedPathsAndEmptiesTheField) {
    Project p;
    Document& d = p.pages[0].doc;
    d.objects.clear();
    d.push_object(square(kRed, kBlue, 2.5));
    d.push_object(square(kGreen));
    document::Group g;
    g.children.push_back(Object(square(kGreen)));
    d.push_object(g);
    d.push_object(square(kGreen));
    // Object 2 is a group and object 3 is left out, so the call meets a selected path, a path
    // within a selected group and an unselected path.
    d.selection = {0, 1, 2};
    d.primary = 0;
    // Trimmed this is "A", which Project already has, so the new style becomes "A 2".
    p.shell.gstyle_name = "  A ";
    ui::new_gstyle_from_selection(p.pages, 0, p.shell);

    ASSERT_EQ(p.names(), (std::vector<std::string>{"A", "B", "A 2"})) << "appended under a free name";
    // Refers to an element of the style list, so it holds good only until another style is added.
    const GraphicStyle& made = p.shell.gstyles.back();
    EXPECT_EQ(made.fill, document::FillStyle::solid(kRed));
    EXPECT_EQ(made.stroke, kBlue);
    EXPECT_EQ(made.stroke_width, 2.5);
    EXPECT_TRUE(p.shell.gstyle_name.empty());
    EXPECT_EQ(path(d, 0).gstyle, "A 2");
    EXPECT_EQ(path(d, 1).gstyle, "A 2");
    EXPECT_EQ(fill_of(path(d, 1)), kRed) << "the second selected path takes the look";
    EXPECT_EQ(child(d, 2, 0).gstyle, std::nullopt) << "paths inside a selected group are left alone";
    EXPECT_EQ(fill_of(child(d, 2, 0)), kGreen);
    EXPECT_EQ(path(d, 3).gstyle, std::nullopt) << "not selected";
    EXPECT_EQ(ui::current_gstyle_tag(d), "A 2") << "its button shows selected";

    // A text frame as primary selection makes nothing and keeps what was typed.
    d.push_object(document::ParagraphText{});
    d.select_only(d.objects.size() - 1);
    p.shell.gstyle_name = "Kept";
    EXPECT_FALSE(ui::primary_is_path(d)) << "the button is disabled";
    // Called although the button would be disabled: the function has to refuse by itself and must
    // not empty the field.
    ui::new_gstyle_from_selection(p.pages, 0, p.shell);
    EXPECT_EQ(p.shell.gstyles.size(), 3u);
    EXPECT_EQ(p.shell.gstyle_name, "Kept");
}

TEST(GraphicStyles, ApplyRestylesTheSelectedPathsOnlyAndOnlyThisPage) {
    Project p;
    Document& d = p.pages[0].doc;
    // The primary object is the group, so this also shows that applying does not need a path as
    // the primary selection.
    d.selection = {1, 3, 0};  // a group, an untagged path and a path of style A
    d.primary = 1;
    ui::apply_gstyle(p.shell, d, 1);
    EXPECT_EQ(fill_of(path(d, 3)), kGreen);
    EXPECT_EQ(path(d, 3).gstyle, "B");
    EXPECT_EQ(fill_of(path(d, 0)), kGreen);
    EXPECT_EQ(path(d, 0).gstyle, "B") << "a path of another style is retagged";
    EXPECT_EQ(fill_of(deep(d)), kBlue);
    EXPECT_EQ(deep(d).gstyle, "A") << "the group's path keeps what it had";
    EXPECT_EQ(path(p.pages[1].doc, 0).gstyle, "A") << "other pages are not selected";

    // A full copy, because the page itself is what the next call might change. Index 2 is the
    // first one past the two styles.
    const Document before = d;
    ui::apply_gstyle(p.shell, d, 2);
    EXPECT_EQ(path(d, 3), path(before, 3)) << "a position past the list does nothing";
}

TEST(GraphicStyles, RedefineRestylesTaggedPathsEverywhereOnlyFromAPath) {
    Project p;
    // A text frame as primary selection: nothing changes.
    Document& d = p.pages[1].doc;
    // Object 4 is the text frame, which has no look a style could take over.
    d.select_only(4);
    ui::redefine_gstyle(p.pages, 1, p.shell, 0);
    EXPECT_EQ(p.shell.gstyles[0], style("A", kBlue));
    EXPECT_EQ(fill_of(path(p.pages[0].doc, 0)), kBlue);

    // The untagged red path of the current page redefines A, while a master is edited.
    ui::apply_master_action(ui::master_action::Edit{0, 0}, p.pages, 2, p.shell);
    // Page 2 is set aside and the master's variant stands in its place. Without this the loop
    // below would pass without having looked at a page set aside.
    ASSERT_TRUE(p.shell.parked_page);
    Document& cur = p.pages[1].doc;
    // The new path lands at index 5, so objects 0 to 4 keep their positions for the checks below.
    cur.push_object(square(kRed, kGreen, 3));
    cur.select_only(cur.objects.size() - 1);
    ui::redefine_gstyle(p.pages, 1, p.shell, 0);
    ASSERT_EQ(p.names(), (std::vector<std::string>{"A", "B"})) << "same place, same name";
    EXPECT_EQ(p.shell.gstyles[0].fill, document::FillStyle::solid(kRed));
    EXPECT_EQ(p.shell.gstyles[0].stroke, kGreen);
    // Fetched after the master was opened, since that moves documents between the pages, the shell
    // and the master.
    const std::vector<Document*> docs = p.all();
    ASSERT_EQ(docs.size(), 6u) << "three pages (one the edited master), the page set aside, two other variants";
    for (const Document* doc : docs) {
        EXPECT_EQ(fill_of(path(*doc, 0)), kRed);
        EXPECT_EQ(fill_of(deep(*doc)), kRed) << "at any depth";
        EXPECT_EQ(deep(*doc).stroke_width, 3);
        EXPECT_EQ(fill_of(path(*doc, 2)), kGreen) << "style B's path stays";
        EXPECT_EQ(fill_of(path(*doc, 3)), kGreen) << "an untagged path stays";
    }
}

TEST(GraphicStyles, RenameNumbersTakenNamesAndRetagsEverywhere) {
    struct Case {
        std::size_t index;
        const char* typed;
        std::vector<std::string> names;
        const char* a_tag;  // the tag paths of A carry afterwards
    };
    // A style's own name does not count as taken: " A " is trimmed and stays "A" instead of
    // becoming "A 2". Renaming B to "A" does give "A 2", and the paths of A keep their tag. Index
    // 5 is past the list, so no name changes.
    const Case cases[] = {
        {0, "Bold", {"Bold", "B"}, "Bold"},
        {0, "B", {"B 2", "B"}, "B 2"},
        {0, "  ", {"Untitled", "B"}, "Untitled"},
        {0, " A ", {"A", "B"}, "A"},
        {1, "A", {"A", "A 2"}, "A"},
        {5, "Gone", {"A", "B"}, "A"},
    };
    for (const Case& c : cases) {
        Project p;
        // Variant 1 is opened in place of page 0, so the new tag also has to reach the page that
        // was set aside.
        ui::apply_master_action(ui::master_action::Edit{0, 1}, p.pages, 0, p.shell);
        // The pair holds the style's position and the text typed so far, and the commit reads both
        // from the shell.
        p.shell.gstyle_edit = std::pair{std::uint64_t(c.index), std::string(c.typed)};
        ui::commit_gstyle_rename(p.pages, p.shell);
        EXPECT_EQ(p.names(), c.names) << "typed \"" << c.typed << "\"";
        EXPECT_FALSE(p.shell.gstyle_edit) << "the rename ends in every case";
        for (const Document* doc : p.all()) {
            EXPECT_EQ(path(*doc, 0).gstyle, c.a_tag);
            EXPECT_EQ(deep(*doc).gstyle, c.a_tag);
        }
    }
}

TEST(GraphicStyles, DeleteUntagsKeepingTheLookAndMovesLaterStylesUp) {
    Project p;
    // A third style shows that those behind the deleted one keep their order: A, B, C becomes B,
    // C.
    p.shell.gstyles.push_back(style("C", kRed));
    ui::apply_master_action(ui::master_action::Edit{0, 2}, p.pages, 1, p.shell);
    ui::delete_gstyle(p.pages, p.shell, 0);
    EXPECT_EQ(p.names(), (std::vector<std::string>{"B", "C"}));
    for (const Document* doc : p.all()) {
        // The tag is gone while the fill is still blue, so the path has become an ordinary one
        // with the same look.
        EXPECT_EQ(path(*doc, 0).gstyle, std::nullopt);
        EXPECT_EQ(deep(*doc).gstyle, std::nullopt);
        EXPECT_EQ(fill_of(deep(*doc)), kBlue) << "the look stays";
        EXPECT_EQ(path(*doc, 2).gstyle, "B");
    }
    // Two styles are left, so position 7 names none of them.
    ui::delete_gstyle(p.pages, p.shell, 7);
    EXPECT_EQ(p.names(), (std::vector<std::string>{"B", "C"})) << "past the list: nothing";
}

// ---- The window, drawn and pressed -------------------------------------------------------------

const ImGuiWindow* graphic_styles(ui_test::PassRig& rig) {
    // The pointer is moved off first, so a position left by an earlier click does not hover or
    // press something during the passes. The result is null when the last pass did not draw the
    // window.
    ui_test::pointer_away();
    for (int i = 0; i < 3; ++i) rig.pass();
    return rig.ui.shown("Graphic Styles");
}

TEST(GraphicStylesWindow, ANewStyleFromARedSquareIsAppliedToASecondShapeByAClick) {
    ui_test::PassRig rig;
    ui_test::use_interface_fonts(rig.ui);
    rig.app.shell.show_gstyles = true;
    rig.doc().push_object(square(kRed));
    rig.doc().push_object(square(kGreen));
    rig.doc().select_only(0);
    rig.app.shell.gstyle_name = "Red";
    const ImGuiWindow* w = graphic_styles(rig);
    ASSERT_NE(w, nullptr);
    const auto make = ui_test::text_at(w, U"+ New from Selection");
    // The label is found by its drawn characters and may be missing, so this check has to come
    // before the position is dereferenced.
    ASSERT_TRUE(make);
    ui_test::click_at([&] { rig.pass(); }, *make);
    ASSERT_EQ(rig.app.shell.gstyles.size(), 1u);
    EXPECT_EQ(rig.app.shell.gstyles[0].name, "Red");
    EXPECT_EQ(path(rig.doc(), 0).gstyle, "Red");

    rig.doc().select_only(1);
    // The window is drawn again because the style's button exists only since the click. Making the
    // style emptied the name field, so "Red" is no longer found there.
    w = graphic_styles(rig);
    const auto button = ui_test::text_at(w, U"Red");
    ASSERT_TRUE(button);
    ui_test::click_at([&] { rig.pass(); }, *button);
    EXPECT_EQ(fill_of(path(rig.doc(), 1)), kRed);
    EXPECT_EQ(path(rig.doc(), 1).gstyle, "Red");
}

TEST(GraphicStylesWindow, ClosingKeepsTheTypedNameAndTheRenameInProgress) {
    ui_test::PassRig rig;
    rig.app.shell.gstyles = {style("A", kBlue)};
    rig.app.shell.show_gstyles = true;
    rig.app.shell.gstyle_name = "Next";
    // A rename of style 0 that has been typed but not committed.
    rig.app.shell.gstyle_edit = std::pair{std::uint64_t(0), std::string("Half typed")};
    ASSERT_NE(graphic_styles(rig), nullptr);
    rig.app.shell.show_gstyles = false;
    // With the flag off the window is not drawn, which proves that the checks below follow a real
    // closing and reopening.
    EXPECT_EQ(graphic_styles(rig), nullptr);
    rig.app.shell.show_gstyles = true;
    ASSERT_NE(graphic_styles(rig), nullptr);
    EXPECT_EQ(rig.app.shell.gstyle_name, "Next");
    EXPECT_EQ(rig.app.shell.gstyle_edit, (std::pair{std::uint64_t(0), std::string("Half typed")}));
    // The style still has its old name, so closing neither commits the half-typed rename nor drops
    // it.
    EXPECT_EQ(rig.app.shell.gstyles[0].name, "A");
}

}  // namespace
