// The pass's handling of floating windows' answers: the Stroke tab following the selection,
// deleting and going to comments, the font editor's names, switches and closing, and taken
// style names.
#include "ui/windows/window_results.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/brush.h"
#include "model/document_style.h"
#include "model/history.h"
#include "text/laid_out.h"
#include "text/text.h"
#include "ui/headless_ui.h"
#include "ui/pages/master_edit.h"

namespace {

// Builds a 10 by 10 rectangle path whose brush is set directly. The id isn't checked against any
// document here, so a test can pass one that was never added, and nullopt gives a path without a
// brush.
document::Object path_with_brush(std::optional<std::uint32_t> brush) {
    auto p = document::VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1);
    p.brush = brush;
    return document::Object(std::move(p));
}

// One Memory and one Document serve the whole test, because follow_stroke_tab works from what
// earlier calls left behind. The order of the calls is therefore part of what is tested.
TEST(StrokeTab, FollowsTheSelectionAndKeepsTheUsersChoice) {
    ui_test::HeadlessUi headless;
    ui::Memory& m = headless.memory();
    document::Document d;
    brush::BrushDef spray;
    spray.name = "Spray";
    // The kind decides the tab: this spray brush is expected to lead to the Pattern tab, while the
    // nib below keeps the default kind and leads to the Brush tab.
    spray.kind = brush::Spray{};
    const std::uint32_t spray_id = d.add_brush(spray);
    brush::BrushDef nib;
    nib.name = "Nib";
    const std::uint32_t nib_id = d.add_brush(nib);
    d.push_object(path_with_brush(spray_id));  // 0
    d.push_object(path_with_brush(nib_id));    // 1
    d.push_object(path_with_brush(9999));      // 2: a brush the page cannot resolve
    d.push_object(path_with_brush(std::nullopt));  // 3
    d.push_object(document::Object(document::TextObject{}));  // 4

    EXPECT_EQ(ui::follow_stroke_tab(m, d), ui::kStrokeTabStroke);  // nothing selected
    d.select_only(0);
    EXPECT_EQ(ui::follow_stroke_tab(m, d), ui::kStrokeTabPattern);
    // Writes the tab straight into memory while object 0 stays selected. The two calls that follow
    // must both return Stroke, so an unchanged selection doesn't pull the tab back to Pattern, not
    // even one frame later.
    m.set(ui::mem::kStrokeTab, ui::kStrokeTabStroke);  // the user picks "Stroke"
    EXPECT_EQ(ui::follow_stroke_tab(m, d), ui::kStrokeTabStroke);
    EXPECT_EQ(ui::follow_stroke_tab(m, d), ui::kStrokeTabStroke);
    struct Step {
        std::size_t select;
        // The order of the steps gives each answer its meaning. Object 2 comes after a Brush step,
        // so its fallback to Stroke is a visible change. Text object 4 comes after a Pattern step,
        // so Pattern can only have been kept. Returning to object 0 gives Pattern again, although
        // the user had picked Stroke for it earlier: the choice ends when the selection changes.
        std::uint8_t want;
    } steps[] = {{1, ui::kStrokeTabBrush}, {2, ui::kStrokeTabStroke}, {0, ui::kStrokeTabPattern},
                 {4, ui::kStrokeTabPattern},  // point text keeps the tab
                 {3, ui::kStrokeTabStroke}};
    for (const Step& s : steps) {
        d.select_only(s.select);
        EXPECT_EQ(ui::follow_stroke_tab(m, d), s.want) << s.select;
    }
}

// Makes a text of one paragraph with two runs: "ab" without a mark, then the given text carrying
// the comment id. The second run is a copy of the first, so the two differ in text and comment
// alone. The marked range starts at offset 2; for "cd" it is 2 to 4.
document::Object commented(std::string text, std::optional<std::uint32_t> id) {
    document::TextObject t;
    t.content = richtext::RichText::plain("x", 0, 12, richtext::default_text_color());
    t.content.paragraphs[0].runs[0].text = "ab";
    richtext::TextRun r = t.content.paragraphs[0].runs[0];
    r.text = std::move(text);
    r.comment = id;
    t.content.paragraphs[0].runs.push_back(r);
    return document::Object(std::move(t));
}

// Tells whether comment id is live in one object. The object is passed as a span of length one
// because live_ids takes a run of objects and adds what it finds to a set.
bool marked(const document::Object& o, std::uint32_t id) {
    std::set<std::uint32_t> ids;
    comments::live_ids(std::span(&o, 1), ids);
    return ids.contains(id);
}

TEST(Comments, DeletingCheckpointsStripsEverywhereAndMarksUnsaved) {
    std::vector<ui::Page> pages;
    for (int i = 0; i < 2; ++i) pages.emplace_back(document::Document{});
    // Puts one mark of comment 5 inside a group on page 0, while the deletion is called with page
    // 1 as the current page. Both another page and a nested child must then be reached.
    document::Group g;
    g.children.push_back(commented("cd", 5));
    pages[0].doc.push_object(document::Object(std::move(g)));
    pages[1].doc.push_object(commented("cd", 5));
    pages[1].doc.push_object(commented("ef", 6));
    ui::Shell shell;
    shell.comments[5] = comments::Comment{"A", "2026-01-01T00:00:00Z", "note", {}, false};
    shell.comments[6] = comments::Comment{};
    // The history starts from the page as it is with its marks, so this has to come after the
    // pushes and before the deletion. The plain copy below is what the undone page is compared
    // with.
    pages[1].history = history::History(pages[1].doc);
    const document::Document before = pages[1].doc;

    ui::delete_comment(pages, 1, shell, 5);
    EXPECT_EQ(shell.comments.at(5).text, "note") << "the thread is kept for undo";
    EXPECT_TRUE(shell.comments.contains(6));
    EXPECT_TRUE(shell.unsaved);
    EXPECT_FALSE(marked(pages[0].doc.objects[0], 5));
    EXPECT_FALSE(marked(pages[1].doc.objects[0], 5));
    // Comment 6 sits on the same page as a deleted mark, so its survival shows that the stripping
    // goes by id and not by page.
    EXPECT_TRUE(marked(pages[1].doc.objects[1], 6));
    // Undo brings the marks back on the current page, and with them the kept thread.
    ASSERT_TRUE(pages[1].history.checkpoint(pages[1].doc, false));
    // Undo rewrites the page's document in place, so the checks below read the restored objects
    // from the same page.
    ASSERT_TRUE(pages[1].history.undo(pages[1].doc));
    EXPECT_TRUE(history::edited_eq(pages[1].doc, before));
    EXPECT_TRUE(marked(pages[1].doc.objects[0], 5));
    EXPECT_EQ(shell.comments.at(5).text, "note");
}

// A text laid out with the mark must be laid out again without it; texts without it keep theirs.
TEST(Comments, DeletingDropsTheLayoutsOfTheTextsItChanged) {
    // One empty layout is shared by all the texts as a marker. Its content doesn't matter: a null
    // pointer later means the layout was dropped, and the same pointer means it was kept.
    const auto laid = std::make_shared<const text_layout::LaidOut>();
    // Makes a paragraph frame that carries the given comment id and the shared layout, as if it
    // had already been laid out with the mark.
    auto frame = [&](std::uint32_t id) {
        document::ParagraphText f;
        f.content = commented("cd", id).get_if<document::TextObject>()->content;
        f.layout = laid;
        return document::Object(std::move(f));
    };
    document::Object point = commented("cd", 5);
    point.get_if<document::TextObject>()->layout = laid;
    document::TableObject table;
    table.col_widths = {100};
    table.row_heights = {22, 22};
    // Two rows of one cell each. Row 0 gets the marked text and row 1 stays unmarked, yet both
    // hold the layout, so the test can tell dropping per cell from dropping for the whole table.
    table.cells.assign(2, std::vector<document::TableCell>(1));
    table.cells[0][0].content = commented("cd", 5).get_if<document::TextObject>()->content;
    table.cells[0][0].layout = laid;
    table.cells[1][0].layout = laid;
    document::Group g;
    g.children.push_back(frame(5));
    std::vector<ui::Page> pages;
    pages.emplace_back(document::Document{});
    // The order of these pushes fixes the indices read after the deletion: 0 the point text, 1 the
    // frame with comment 6, 2 the table, 3 the group.
    pages[0].doc.push_object(std::move(point));
    pages[0].doc.push_object(frame(6));
    pages[0].doc.push_object(document::Object(std::move(table)));
    pages[0].doc.push_object(document::Object(std::move(g)));
    ui::Shell shell;
    ui::delete_comment(pages, 0, shell, 5);
    const auto& objs = pages[0].doc.objects;
    EXPECT_FALSE(objs[0].get_if<document::TextObject>()->layout);
    // Compares with the shared pointer instead of testing for non-null, so a layout that was
    // rebuilt or replaced would fail too.
    EXPECT_EQ(objs[1].get_if<document::ParagraphText>()->layout, laid);
    const auto* t = objs[2].get_if<document::TableObject>();
    EXPECT_FALSE(t->cells[0][0].layout);
    EXPECT_EQ(t->cells[1][0].layout, laid);
    EXPECT_FALSE(objs[3].get_if<document::Group>()->children[0].get_if<document::ParagraphText>()->layout);
}

TEST(Comments, GoingToACommentFindsItsFirstMarkAndLeavesMasterEditing) {
    std::vector<ui::Page> pages;
    for (int i = 0; i < 3; ++i) pages.emplace_back(document::Document{});
    // An unmarked text comes first so that the object index in the anchor has to be 1 and can't be
    // right by default.
    pages[2].doc.push_object(commented("x", std::nullopt));
    pages[2].doc.push_object(commented("cd", 7));
    // The anchor reads as page 2, object 1, characters 2 to 4: "ab" takes up offsets 0 to 2 and
    // the marked "cd" the next two.
    EXPECT_EQ(ui::comment_anchor(pages, 7), (ui::CommentAnchor{2, 1, 2, 4}));
    EXPECT_FALSE(ui::comment_anchor(pages, 8));
    // A mark that goes on over a paragraph break is one range, as the comment list shows it.
    document::Object across = commented("cd", 9);
    auto& rt = across.get_if<document::TextObject>()->content;
    rt.paragraphs.push_back(rt.paragraphs[0]);
    // Without its "ab" run the second paragraph starts with the mark, so the two marked runs touch
    // at the break. The break counts as one character: "cd" is 2 to 4, the break 4 to 5, the
    // second "cd" 5 to 7, which gives the range 2 to 7.
    rt.paragraphs[1].runs.erase(rt.paragraphs[1].runs.begin());
    pages[1].doc.push_object(across);
    EXPECT_EQ(ui::comment_anchor(pages, 9), (ui::CommentAnchor{1, 0, 2, 7}));

    ui::Shell shell;
    shell.masters.emplace_back("A", document::Master{});
    std::size_t current = 0;
    // Master editing is entered from page 0, so the jump has two things to change: it must end
    // that mode and move the current page from 0 to 2.
    ui::enter_master_edit(pages, current, shell, 0, 0);
    EXPECT_TRUE(ui::go_to_comment(pages, current, shell, 7));
    EXPECT_FALSE(shell.master_edit);
    EXPECT_EQ(current, 2u);
    EXPECT_EQ(pages[2].doc.selection, std::vector<std::size_t>{1});
    // Its marked range is selected in the text, as a find match is.
    EXPECT_EQ(pages[2].doc.edit_text, std::optional<std::size_t>{1});
    // Anchor and caret are the two ends of the comment's range, the same 2 and 4 that
    // comment_anchor gave above.
    EXPECT_EQ(pages[2].doc.anchor, 2u);
    EXPECT_EQ(pages[2].doc.caret, 4u);
    EXPECT_TRUE(shell.keep_editing);
    // An id without a mark returns false and leaves the current page where the last successful
    // jump put it.
    EXPECT_FALSE(ui::go_to_comment(pages, current, shell, 8));
    EXPECT_EQ(current, 2u);
    // A mark only in a table cell or a grouped frame has no anchor: nothing happens.
    document::TableObject table;
    table.col_widths = {100};
    table.row_heights = {22};
    table.cells.assign(1, std::vector<document::TableCell>(1));
    table.cells[0][0].content = commented("cd", 11).get_if<document::TextObject>()->content;
    pages[0].doc.push_object(document::Object(std::move(table)));
    document::Group g;
    g.children.push_back(commented("cd", 12));
    pages[0].doc.push_object(document::Object(std::move(g)));
    // Both marks are on page 0 while page 2 is current. An unchanged page and an empty selection
    // on page 0 show that the jump gives up before it touches either.
    for (std::uint32_t id : {11u, 12u}) {
        EXPECT_FALSE(ui::comment_anchor(pages, id)) << id;
        EXPECT_FALSE(ui::go_to_comment(pages, current, shell, id)) << id;
        EXPECT_EQ(current, 2u);
        EXPECT_TRUE(pages[0].doc.selection.empty());
    }
}

// The typed name is trimmed first. If nothing is left, Save falls back to the font's own name and
// Save as New adds " (edited)" to it; a typed name is used by both without the suffix.
TEST(FontEditor, NamesWhenSaving) {
    font_edit::EditableFont f;
    f.name = "Serif";
    struct Case {
        const char* typed;
        const char* save;
        const char* save_as_new;
    } cases[] = {{"", "Serif", "Serif (edited)"}, {"   ", "Serif", "Serif (edited)"}, {" Mine ", "Mine", "Mine"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ui::font_save_name(c.typed, f), c.save) << c.typed;
        EXPECT_EQ(ui::font_save_as_new_name(c.typed, f), c.save_as_new) << c.typed;
    }
}

// Follows one shell through picking, discarding, closing and confirming. Each block relies on the
// target, request and history left by the one before it.
TEST(FontEditor, EditsAskBeforeSwitchingOrClosing) {
    ui::Shell shell;
    shell.show_font_editor = true;
    shell.editable_font = font_edit::EditableFont{"Serif"};
    shell.glyph_editor.selection = {1, 2};

    // Without edits: at once.
    ui::pick_font_source(shell, {ui::kFontSourceLibrary, 4});
    // With an empty undo history the pick takes effect directly: the target moves, the loaded font
    // is dropped so that the new source can be loaded, and the glyph selection that belonged to
    // the old font is cleared.
    EXPECT_EQ(shell.font_edit_target, (ui::FontSource{0, 4}));
    EXPECT_FALSE(shell.editable_font);
    EXPECT_TRUE(shell.glyph_editor.selection.empty());

    // With edits: the switch waits for an answer.
    shell.editable_font = font_edit::EditableFont{"Serif"};
    // Recording one step in the undo history is enough to count as an edit here; the font itself
    // isn't changed.
    shell.font_history.record_glyph_pre(U'a', std::nullopt);
    ui::pick_font_source(shell, {ui::kFontSourceEmbedded, 1});
    // The wanted source is parked in the request while the target still names the old one, so the
    // loaded font and its target stay in step until there is an answer.
    EXPECT_EQ(shell.font_edit_request, (ui::FontSource{1, 1}));
    EXPECT_EQ(shell.font_edit_target, (ui::FontSource{0, 4}));
    // Discarding drops the request and not the edits, which is why the close below has to ask
    // again.
    ui::discard_font_switch(shell);
    EXPECT_FALSE(shell.font_edit_request);

    ui::close_font_editor(shell);
    EXPECT_TRUE(shell.show_font_editor);
    EXPECT_TRUE(shell.editable_font);
    // A close that has to wait is stored as a request for the page's source, so closing and
    // switching share one request field and one confirm function.
    EXPECT_EQ(shell.font_edit_request, (ui::FontSource{ui::kFontSourcePage, 0}));
    // Confirming the page source shuts the window, drops the font and empties the history. The
    // empty history is also what lets the last block close without asking.
    ui::confirm_font_switch(shell, *shell.font_edit_request);
    EXPECT_FALSE(shell.show_font_editor);
    EXPECT_FALSE(shell.editable_font);
    EXPECT_TRUE(shell.font_history.undo_steps.empty());
    EXPECT_EQ(shell.font_edit_target, (ui::FontSource{ui::kFontSourcePage, 0}));

    // Closing without edits closes at once.
    shell.show_font_editor = true;
    shell.editable_font = font_edit::EditableFont{"Serif"};
    ui::close_font_editor(shell);
    EXPECT_FALSE(shell.show_font_editor);
    EXPECT_FALSE(shell.font_edit_request);
}

// The editor's font comes from its source; Save puts the built font in place of the page's
// embedded one, Save as New adds it and types with it.
TEST(FontEditor, LoadsItsSourceAndSavesIntoThePage) {
    const std::filesystem::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(sans)) GTEST_SKIP() << "DejaVu Sans missing";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", sans, 0}});
    std::ifstream in(sans, std::ios::binary);
    // Braces are needed here: with parentheses this line would declare a function instead of
    // reading the file into a vector.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    document::Document page;
    // The page holds its fonts as shared pointers to const bytes, so a save has to put a new blob
    // in the slot and can't alter the existing one.
    page.embedded_fonts.push_back(std::make_shared<const std::vector<std::uint8_t>>(bytes));

    // Each source, and the ones that give no font, which close the editor.
    struct Case {
        const char* name;
        ui::FontSource source;
        // Copied to the page's current_embedded before loading. It matters to the cases with the
        // page as source: 0 leads to the embedded font, and nullopt to the page's library face.
        std::optional<std::uint32_t> chosen;
        bool loads;
    } cases[] = {
        {"library face", {ui::kFontSourceLibrary, 0}, std::nullopt, true},
        {"library face past the list", {ui::kFontSourceLibrary, 3}, std::nullopt, false},
        {"embedded font", {ui::kFontSourceEmbedded, 0}, std::nullopt, true},
        {"embedded font past the list", {ui::kFontSourceEmbedded, 1}, std::nullopt, false},
        {"page's chosen embedded font", {ui::kFontSourcePage, 0}, 0, true},
        {"page's library face", {ui::kFontSourcePage, 0}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        ui::Shell shell;
        shell.show_font_editor = true;
        shell.font_edit_target = c.source;
        // An undo step is planted before each load so that the empty history checked after a
        // successful load must come from the load itself.
        shell.font_history.record_glyph_pre(U'a', std::nullopt);
        page.current_embedded = c.chosen;
        ui::load_font_source(shell, page, fonts);
        EXPECT_EQ(shell.editable_font.has_value(), c.loads) << c.name;
        EXPECT_EQ(shell.show_font_editor, c.loads) << c.name;
        if (c.loads) EXPECT_TRUE(shell.font_history.undo_steps.empty()) << c.name;
    }
    page.current_embedded.reset();

    ui::Shell shell;
    shell.show_font_editor = true;
    shell.font_edit_target = ui::FontSource{ui::kFontSourceEmbedded, 0};
    ui::load_font_source(shell, page, fonts);
    ASSERT_TRUE(shell.editable_font);
    const std::string own_name = shell.editable_font->name;
    // Parses a stored blob again and returns its name, so the checks see what was really written
    // into the page and not the editor's state. Bytes that can't be parsed give a text that none
    // of the expected names match.
    const auto name_of = [](const document::FontBlob& blob) {
        const auto f = font_edit::EditableFont::from_font(text::FontData::from_bytes(blob, 0));
        return f ? f->name : std::string("(unreadable)");
    };

    // Save into an embedded font the page does not have: nothing changes.
    EXPECT_FALSE(ui::save_font(shell, page, 1, "X"));
    EXPECT_FALSE(shell.unsaved);
    EXPECT_EQ(*page.embedded_fonts[0], bytes);

    shell.font_history.record_glyph_pre(U'a', std::nullopt);
    ASSERT_TRUE(ui::save_font(shell, page, 0, "  "));  // an empty name keeps the font's own
    EXPECT_NE(*page.embedded_fonts[0], bytes);
    EXPECT_EQ(name_of(page.embedded_fonts[0]), own_name);
    EXPECT_TRUE(shell.unsaved);
    EXPECT_TRUE(shell.font_history.undo_steps.empty());
    // Save replaces the blob in its slot, so the page still has one embedded font afterwards.
    ASSERT_EQ(page.embedded_fonts.size(), 1u);

    // The earlier save set this flag; clearing it lets the check below show that Save as New sets
    // it too.
    shell.unsaved = false;
    ASSERT_TRUE(ui::save_font_as_new(shell, page, " Mine "));
    ASSERT_EQ(page.embedded_fonts.size(), 2u);
    EXPECT_EQ(name_of(page.embedded_fonts[1]), "Mine");
    EXPECT_EQ(page.current_embedded, std::optional<std::uint32_t>(1));
    // The target now names the new font at index 1 in place of the edited one at index 0, so the
    // load below reads "Mine" back from the page's bytes.
    EXPECT_EQ(shell.font_edit_target, (ui::FontSource{ui::kFontSourceEmbedded, 1}));
    EXPECT_FALSE(shell.editable_font);  // loaded from the new font in the next frame
    EXPECT_TRUE(shell.unsaved);
    ui::load_font_source(shell, page, fonts);
    ASSERT_TRUE(shell.editable_font);
    EXPECT_EQ(shell.editable_font->name, "Mine");
}

TEST(Styles, NameTakenAfterTrimmingButNotItsOwn) {
    const auto styles = document::default_named_styles(0);
    ASSERT_FALSE(styles.empty());
    // The name is taken from the default list, so the test holds whatever the first style is
    // called.
    const std::string normal = styles[0].name;
    struct Case {
        std::string name;
        // The name the style already has when it is being renamed, or nullopt for a new style.
        // Keeping its own name is no clash, so the same text is taken with nullopt and free with
        // itself as previous. Blank names count as not taken here.
        std::optional<std::string> previous;
        bool taken;
    } cases[] = {
        {normal, std::nullopt, true},
        {"  " + normal + " ", std::nullopt, true},
        {normal, normal, false},
        {"", std::nullopt, false},
        {"   ", std::nullopt, false},
        {"Brand new", std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::style_name_taken(c.name, c.previous, styles), c.taken) << c.name;
}

}  // namespace
