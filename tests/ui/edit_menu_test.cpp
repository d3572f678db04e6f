// The Edit menu: what is greyed when, undo and redo through the pass, the object clipboard,
// Delete and Select All, the find bar, and the labels as shown.
#include "ui/menus/menus.h"

#include <gtest/gtest.h>

#include "editing/para_edit.h"
#include "ui/menu_rig.h"
#include "ui/text/typing.h"

namespace {

using ui_test::EnvRig;
using ui_test::MenuRig;

// A 50 by 50 path from (x, 10) to (x + 50, 60). Tests that place several step x by 60, which
// leaves a gap of 10, so no two squares overlap.
document::Object square(double x) {
    return document::Object(document::VectorPath::rect({x, 10}, {x + 50, 60}, std::nullopt, std::nullopt, 1));
}

// A paragraph text in a box frame of 200, moved to (20, y). Tests with several frames step y by
// 80, giving 40, 120 and 200 for three of them.
document::Object frame(std::string_view text, double y) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{200};
    f.xform = geom::Affine::translate(20, y);
    f.content = richtext::RichText::plain(std::string(text), 0, 12, richtext::default_text_color());
    return document::Object(std::move(f));
}

// Anything but a paragraph text gives an empty string, so a comparison with the expected words
// fails instead of reading through a null pointer.
std::string text_of(const document::Object& o) {
    if (const auto* f = o.get_if<document::ParagraphText>()) return f->content.plain_text();
    return {};
}

// Lists the objects by seq in document order. An index shifts when an object below it is removed,
// while the seq still tells which object is left.
std::vector<std::uint32_t> seqs(const document::Document& d) {
    std::vector<std::uint32_t> out;
    for (const document::Object& o : d.objects) out.push_back(o.seq());
    return out;
}

auto edit_items() { return ui::edit_menu_items(); }

TEST(EditMenu, WhatIsGreyedFollowsTheSelectionAndTheObjects) {
    struct Case {
        const char* name;
        std::size_t objects;
        bool selected;
        bool cut_copy_duplicate_delete, select_all;
    } cases[] = {
        {"empty page", 0, false, false, false},
        {"objects, nothing selected", 3, false, false, true},
        {"one selected", 3, true, true, true},
    };
    for (const Case& c : cases) {
        EnvRig r;
        // With zero objects the loop adds nothing, which is the empty page. The only case that
        // selects has three objects, so index 1 exists there.
        for (std::size_t i = 0; i < c.objects; ++i) r.doc().push_object(square(60.0 * double(i)));
        if (c.selected) r.doc().select_only(1);
        for (const char* l : {"Cut  \u2318X", "Copy  \u2318C", "Duplicate  \u2318D", "Delete"})
            EXPECT_EQ(r.enabled(edit_items(), l), c.cut_copy_duplicate_delete) << c.name << ": " << l;
        EXPECT_EQ(r.enabled(edit_items(), "Select All  \u2318A"), c.select_all) << c.name;
        // These five are expected to be enabled in every case, even on the empty page where the
        // test has neither edited nor copied anything.
        for (const char* l : {"Undo  \u2318Z", "Redo  \u21E7\u2318Z", "Paste  \u2318V", "Find\u2026  \u2318F",
                              "Find & Replace\u2026  \u21E7\u2318F"})
            EXPECT_TRUE(r.enabled(edit_items(), l)) << c.name << ": " << l;
    }
}

TEST(EditMenu, SelectAllSelectsEveryObjectTheTopmostPrimary) {
    EnvRig r;
    for (int i = 0; i < 3; ++i) r.doc().push_object(square(60.0 * i));
    // An anchor and one toggled object are set up before the command, which has to end with the
    // full list 0, 1, 2, no anchor, and the last index, the topmost object, as primary.
    r.doc().selected_anchors = {2};
    r.doc().select_toggle(1);
    r.act(edit_items(), "Select All  \u2318A");
    EXPECT_EQ(r.doc().selection, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(r.doc().primary, 2u);
    EXPECT_TRUE(r.doc().selected_anchors.empty());
}

TEST(EditMenu, DeleteRemovesExactlyTheListedObjects) {
    struct Case {
        const char* name;
        std::vector<std::size_t> selection;
        std::vector<std::uint32_t> left;  // seqs of the objects left
    } cases[] = {
        {"3, 0, 5 of six", {3, 0, 5}, {2, 3, 5}},
        {"repeated and past the end", {4, 4, 9, 1}, {1, 3, 4, 6}},
        {"everything", {5, 4, 3, 2, 1, 0}, {}},
    };
    // In a fresh document the object at index i has seq i + 1. Deleting 3, 0 and 5 therefore takes
    // seqs 4, 1 and 6 and leaves 2, 3, 5. In the second case 4 is listed twice but removed once, 9
    // names no object, and 1 goes too, so seqs 5 and 2 are missing from the result.
    for (const Case& c : cases) {
        EnvRig r;
        for (int i = 0; i < 6; ++i) r.doc().push_object(square(60.0 * i));
        // The list is written directly, so the command meets it unsorted, repeated and out of
        // range just as the case gives it.
        r.doc().selection = c.selection;
        r.doc().primary = c.selection.front();
        r.act(edit_items(), "Delete");
        EXPECT_EQ(seqs(r.doc()), c.left) << c.name;
        EXPECT_TRUE(r.doc().selection.empty()) << c.name;
        EXPECT_FALSE(r.doc().primary) << c.name;
        EXPECT_TRUE(r.app.clipboard.empty()) << c.name;  // deleted objects are not kept
    }
}

TEST(EditMenu, APrimaryWithAnEmptyListDeletesNothingAndDeselects) {
    EnvRig r;
    for (int i = 0; i < 2; ++i) r.doc().push_object(square(60.0 * i));
    // Only the primary is set and the selection list stays empty. The list alone decides what is
    // deleted, so both squares stay, yet the primary is still cleared.
    r.doc().primary = 1;
    r.act(edit_items(), "Delete");
    EXPECT_EQ(r.doc().objects.size(), 2u);
    EXPECT_FALSE(r.doc().primary);
}

TEST(EditMenu, PasteTakesTheProgramsObjectsOverAnotherProgramsText) {
    EnvRig r;
    r.doc().push_object(square(100));
    r.doc().select_only(0);
    const geom::Rect was = r.doc().objects[0].bbox();
    r.act(edit_items(), "Copy  \u2318C");
    // This comes after the copy, so the system clipboard now holds newer text than the copied
    // object. Paste must still prefer the object, which the type check at the end confirms.
    r.clipboard.other_program_copies("from elsewhere");
    r.act(edit_items(), "Paste  \u2318V");
    ASSERT_EQ(r.doc().objects.size(), 2u);
    const geom::Rect now = r.doc().objects[1].bbox();
    // A pasted object lands 14 to the right of and 14 below the one it was copied from.
    EXPECT_DOUBLE_EQ(now.x0 - was.x0, 14);
    EXPECT_DOUBLE_EQ(now.y0 - was.y0, 14);
    EXPECT_TRUE(r.doc().objects[1].get_if<document::VectorPath>());
}

TEST(EditMenu, CutObjectsPasteAgainAndAgain) {
    EnvRig r;
    r.doc().push_object(square(100));
    r.doc().select_only(0);
    r.act(edit_items(), "Cut  \u2318X");
    EXPECT_TRUE(r.doc().objects.empty());
    r.act(edit_items(), "Paste  \u2318V");
    r.act(edit_items(), "Paste  \u2318V");
    EXPECT_EQ(r.doc().objects.size(), 2u);
    // Pasting does not use up the clipboard: the one cut object is still there after two pastes
    // have put two objects on the page.
    EXPECT_EQ(r.app.clipboard.size(), 1u);
}

TEST(EditMenu, PasteWithAnEmptyClipboardTakesTheSystemsText) {
    EnvRig r;
    r.clipboard.other_program_copies("from elsewhere");
    r.act(edit_items(), "Paste  \u2318V");
    ASSERT_EQ(r.doc().objects.size(), 1u);
    // Text from outside arrives as a text object, not as a paragraph frame.
    const auto* t = r.doc().objects[0].get_if<document::TextObject>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text(), "from elsewhere");
}

TEST(EditMenu, FindKeepsAReplaceRowAndFindAndReplaceShowsIt) {
    struct Case {
        std::vector<const char*> chosen;
        bool replace;
    } cases[] = {
        {{"Find\u2026  \u2318F"}, false},
        {{"Find & Replace\u2026  \u21E7\u2318F"}, true},
        {{"Find\u2026  \u2318F", "Find & Replace\u2026  \u21E7\u2318F"}, true},
        {{"Find & Replace\u2026  \u21E7\u2318F", "Find\u2026  \u2318F"}, true},
    };
    for (const Case& c : cases) {
        EnvRig r;
        for (const char* l : c.chosen) r.act(edit_items(), l);
        EXPECT_TRUE(r.app.shell.find.open);
        EXPECT_TRUE(r.app.shell.find.focus_request);
        EXPECT_EQ(r.app.shell.find.replace_mode, c.replace) << c.chosen.back();
    }
}

TEST(EditMenu, UndoAndRedoAreRequestsOfThePass) {
    EnvRig r;
    r.act(edit_items(), "Undo  \u2318Z");
    // The command leaves its choice in the requests, and the second command replaces the first
    // one's.
    EXPECT_EQ(r.requests.history, ui::HistoryRequest::Undo);
    r.act(edit_items(), "Redo  \u21E7\u2318Z");
    EXPECT_EQ(r.requests.history, ui::HistoryRequest::Redo);
}

// ---- Through the pass -----------------------------------------------------------------------------

TEST(EditMenuPass, LabelsReadWithTheirShortcutsSpeltOut) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.pass();
    ASSERT_TRUE(r.open_menu("Edit"));
    for (const char* shown : {"Undo  Ctrl+Z", "Redo  Ctrl+Shift+Z", "Cut  Ctrl+X", "Select All  Ctrl+A",
                              "Find & Replace\u2026  Ctrl+Shift+F"})
        EXPECT_EQ(r.drawn(shown).size(), 1u) << shown;
    EXPECT_TRUE(r.drawn("\u2318").empty());
}

TEST(EditMenuPass, UndoWithNothingToUndoOnlyEndsTextEditing) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.doc().push_object(frame("kept as it is", 40));
    // The history starts from the document with the frame already in it, so there is no earlier
    // state for Undo to return to and the frame must survive.
    r.app.page().history = history::History(r.doc());
    r.doc().select_only(0);
    r.doc().edit_para = 0;
    r.doc().edit_path = {0};
    r.pass();
    ASSERT_TRUE(r.open_menu("Edit"));
    // Clicking goes by the label as drawn, with Ctrl+Z, not by the item's own name.
    ASSERT_TRUE(r.click_text("Undo  Ctrl+Z"));
    EXPECT_FALSE(r.doc().edit_para);
    EXPECT_TRUE(r.doc().edit_path.empty());
    ASSERT_EQ(r.doc().objects.size(), 1u);
    EXPECT_EQ(text_of(r.doc().objects[0]), "kept as it is");
}

// Deleting the frame whose text is edited used to leave the edit on its index, which then named
// the frame above it: the next keystroke typed into that one.
TEST(EditMenuPass, RemovingTheEditedFrameLeavesNoOtherFrameToTypeInto) {
    for (const char* command : {"Delete", "Cut  Ctrl+X"}) {
        MenuRig r;
        if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
        for (int i = 0; i < 3; ++i) r.doc().push_object(frame("frame " + std::to_string(i), 40 + 80.0 * i));
        r.doc().select_only(1);
        r.doc().edit_para = 1;
        r.doc().edit_path = {1};
        para_edit::set_cursor(r.doc(), 3);
        r.pass();
        ASSERT_TRUE(r.open_menu("Edit"));
        ASSERT_TRUE(r.click_text(command));
        ASSERT_EQ(r.doc().objects.size(), 2u) << command;
        // After the removal "frame 2" has moved from index 2 to 1, the index that was being
        // edited. An edit left there would put the x into it, so the typing must change neither
        // frame.
        ui::insert_with_split_autocorrect(r.doc(), r.app.page().history, "x", {});
        EXPECT_EQ(text_of(r.doc().objects[0]), "frame 0") << command;
        EXPECT_EQ(text_of(r.doc().objects[1]), "frame 2") << command;
        EXPECT_FALSE(r.doc().edit_para) << command;
    }
}

TEST(EditMenuPass, TheFrameAboveADeletedOneKeepsItsEdit) {
    EnvRig r;
    for (int i = 0; i < 3; ++i) r.doc().push_object(frame("frame " + std::to_string(i), 40 + 80.0 * i));
    r.doc().edit_para = 2;
    r.doc().edit_path = {2};
    // Position 7 is the end of "frame 2", so the later insert appends its mark.
    para_edit::set_cursor(r.doc(), 7);
    r.doc().select_toggle(0);
    r.act(edit_items(), "Delete");
    // Removing index 0 moves the edited frame from 2 to 1, and the edit has to follow it. The
    // insert below then shows that the cursor kept its place too.
    ASSERT_EQ(r.doc().edit_para, 1u);
    para_edit::insert(r.doc(), "!");
    EXPECT_EQ(text_of(r.doc().objects[1]), "frame 2!");
    EXPECT_EQ(text_of(r.doc().objects[0]), "frame 1");
}

TEST(EditMenuPass, DuplicatePutsAnOffsetCopyOnTopAndSelectsIt) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.doc().push_object(square(0));
    r.doc().push_object(square(100));
    r.doc().select_only(0);
    const geom::Rect from = r.doc().objects[0].bbox();
    r.pass();
    ASSERT_TRUE(r.open_menu("Edit"));
    ASSERT_TRUE(r.click_text("Duplicate  Ctrl+D"));
    EXPECT_FALSE(r.popup_open());
    ASSERT_EQ(r.doc().objects.size(), 3u);
    const geom::Rect copy = r.doc().objects[2].bbox();
    // All four edges are compared, so the copy must keep its size as well as being offset by 14.
    EXPECT_DOUBLE_EQ(copy.x0, from.x0 + 14);
    EXPECT_DOUBLE_EQ(copy.y0, from.y0 + 14);
    EXPECT_DOUBLE_EQ(copy.x1, from.x1 + 14);
    EXPECT_DOUBLE_EQ(copy.y1, from.y1 + 14);
    EXPECT_EQ(r.doc().objects[0].bbox().x0, from.x0) << "the original stays";
    // The copy is an object of its own with a new seq, not a second entry for the original.
    EXPECT_NE(r.doc().objects[2].seq(), r.doc().objects[0].seq());
    EXPECT_EQ(r.doc().selection, std::vector<std::size_t>{2});
    EXPECT_EQ(r.doc().primary, std::optional<std::size_t>(2));
}

}  // namespace
