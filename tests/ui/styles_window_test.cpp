// The Styles window's Delete, Apply and Cancel, the style editor's Cancel, Apply's hover text and
// the character-style name form's OK, pressed where a headless pass drew them and each checked on
// the pages afterwards.
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <functional>

#include "model/document.h"
#include "text/laid_out.h"
#include "ui/pass_rig.h"
#include "ui/shell/memory.h"
#include "ui/shell/shell.h"
#include "ui/styles/char_styles.h"
#include "ui/styles/styles_state.h"
#include "ui/ui_probe.h"

namespace {

using document::Document;
using richtext::CharStyle;
using richtext::NamedStyle;
using richtext::Paragraph;
using richtext::RichText;
using richtext::TextRun;

// Drives the Styles window as a user would: passes are run without a display, labels are searched
// among the drawn glyphs, and clicks are sent to where they were found. After each press the tests
// read the window's state from memory and the documents on the pages. The later tests leave the
// window out and call the functions behind it, first the usage count with its cache, then the
// naming, capture and redefinition of character styles. This colour marks text that differs from
// the default.
const color::Hsva kRed = document::paint_srgb(220, 0, 0);

NamedStyle named(std::string name, double size) {
    NamedStyle s;
    s.name = std::move(name);
    s.run.size = size;
    return s;
}

Paragraph paragraph(const char* style, const char* text, double size) {
    Paragraph p;
    p.style_name = style;
    TextRun r;
    r.text = text;
    r.size = size;
    p.runs.push_back(r);
    return p;
}

// A page with one frame: "Title" in Heading 1, then "Body" in Normal; its registry holds Normal,
// Heading 1 and Quote.
Document page() {
    Document d;
    d.named_styles = {named("Normal", 12), named("Heading 1", 20), named("Quote", 11)};
    document::ParagraphText f;
    // A box of fixed width, so the frame has the same shape on each page built here.
    f.frame.kind = document::FrameKind::Box{300};
    f.content.paragraphs = {paragraph("Heading 1", "Title", 20), paragraph("Normal", "Body", 12)};
    d.push_object(f);
    return d;
}

// Needs a paragraph frame as the first object, since the lookup result is used without a test;
// code that adds objects must append them. The reference points into the document, so one taken
// from a temporary page() is good until the end of that expression.
const RichText& text(const Document& d) { return d.objects[0].get_if<document::ParagraphText>()->content; }

std::vector<std::string> names(const Document& d) {
    std::vector<std::string> out;
    for (const NamedStyle& s : d.named_styles) out.push_back(s.name);
    return out;
}

// Two pages of `page()`, the Styles window open on the first with `selected` highlighted.
struct StylesRig {
    explicit StylesRig(const char* selected) : rig(2) {
        ui_test::use_interface_fonts(rig.ui);
        // The documents are put in place before the window opens, because opening reads the page
        // it is given.
        rig.app.pages[0].doc = page();
        rig.app.pages[1].doc = page();
        // The Borders window, shown for an edited frame, would lie over the window's buttons.
        rig.ui.memory().set(ui::mem::kBordersOpen, false);
        ui::open_styles_window(rig.ui.memory(), rig.doc());
        // Set after opening, since the state does not exist before and opening may choose a
        // selection of its own.
        state()->selected_para = selected;
        settle();
    }
    // Null once the window is closed. Ask again after each press rather than keeping the pointer,
    // because a press can remove the state it leads to.
    ui::StylesDlgState* state() { return rig.ui.memory().find(ui::mem::kStylesDialog); }
    // Moves the pointer off the window, so no hover or tooltip is left over, and runs three passes
    // to let the layout come to rest. The result is null when the window is not shown.
    const ImGuiWindow* settle() {
        ui_test::pointer_away();
        for (int i = 0; i < 3; ++i) rig.pass();
        return rig.ui.shown("Styles");
    }
    // Where the last button drawn with the label lies (the character section's "Apply" and
    // "New…" come before the window's own), or the first with `first`; in the Styles window
    // unless another is named.
    std::optional<ImVec2> find(std::u32string label, bool first = false, const char* window = "Styles") {
        // Positions are taken after the layout has settled. A click aimed with older ones could
        // miss a button that has moved.
        settle();
        const ImGuiWindow* w = rig.ui.shown(window);
        if (!w) return std::nullopt;
        const std::vector<ui_test::DrawnGlyph> g = ui_test::drawn_glyphs(w);
        std::optional<ImVec2> at;
        // Written as an addition because the sizes are unsigned: subtracting a long label from a
        // short glyph list would wrap round to a huge bound.
        for (std::size_t i = 0; i + label.size() <= g.size(); ++i) {
            bool same = true;
            for (std::size_t k = 0; k < label.size() && same; ++k) same = g[i + k].c == label[k];
            // Aims at the middle of the label's first glyph. Later matches overwrite earlier ones,
            // which is how the last one wins unless the loop is left early.
            if (same) at = ImVec2((g[i].min.x + g[i].max.x) / 2, (g[i].min.y + g[i].max.y) / 2);
            if (same && first) break;
        }
        return at;
    }
    void press(std::u32string label, bool first = false, const char* window = "Styles") {
        const std::optional<ImVec2> at = find(std::move(label), first, window);
        // A failed assertion returns from this helper and not from the test that called it, so the
        // test goes on and may report further failures that follow from this one.
        ASSERT_TRUE(at) << "no button drawn for it";
        // The click is given a way to run passes, because a button reacts over several frames and
        // not at once.
        ui_test::click_at([&] { rig.pass(); }, *at);
    }
    // Presses the item of the open popup menu; false when no popup shows it.
    bool press_in_popup(std::u32string label) {
        // Blanks are not among the drawn glyphs, so a label with spaces would never match as
        // written.
        std::erase(label, U' ');
        // A menu is measured on the frame it opens and drawn whole from the next.
        for (int i = 0; i < 2; ++i) rig.pass();
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            // ImGui keeps windows in its list after they close, so the active flag is needed as
            // well as the name. Popups are recognised by the prefix ImGui gives them.
            if (!w->Active || std::string_view(w->Name).rfind("##Popup_", 0) != 0) continue;
            if (const auto at = ui_test::text_at(w, label)) {
                ui_test::click_at([&] { rig.pass(); }, *at);
                // Says that the item was found and clicked, not that it did anything: a disabled
                // item gives true as well.
                return true;
            }
        }
        return false;
    }
    // The text of the tooltip shown while the pointer rests on the button, empty when none shows.
    std::u32string hover_text(std::u32string label) {
        const std::optional<ImVec2> at = find(std::move(label));
        // A text no tooltip has, so a missing button is not mistaken for a button without a
        // tooltip.
        if (!at) return U"(no button)";
        ImGui::GetIO().MousePos = *at;
        // A tooltip needs a few frames with the pointer at rest before it is up and drawn.
        for (int i = 0; i < 3; ++i) rig.pass();
        std::u32string out;
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if (!w->WasActive || std::string_view(w->Name).rfind("##Tooltip_", 0) != 0) continue;
            // Joins the glyphs without the blanks, which is why the expected tooltips below are
            // written as one word.
            for (const ui_test::DrawnGlyph& g : ui_test::drawn_glyphs(w)) out += g.c;
        }
        // Leaves the pointer off the button, so the tooltip does not linger into the next step.
        ui_test::pointer_away();
        return out;
    }
    ui_test::PassRig rig;
};

TEST(StylesWindow, DeleteUntagsOnEveryPageExceptNormalAndThenSelectsTheFirstStyle) {
    struct Case {
        const char* selected;
        std::vector<std::string> names_after;
        bool untagged;  // the paragraph of the style lost its tag
    };
    const Case cases[] = {
        {"Heading 1", {"Normal", "Quote"}, true},
        {"Quote", {"Normal", "Heading 1"}, false},
        {"Normal", {"Normal", "Heading 1", "Quote"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        // A new rig for each case, because a delete changes both pages.
        StylesRig s(c.selected);
        s.press(U"Delete");
        // The window is open on the first page alone, yet the style has to go from the second one
        // as well.
        for (const ui::Page& p : s.rig.app.pages) {
            EXPECT_EQ(names(p.doc), c.names_after);
            const Paragraph& title = text(p.doc).paragraphs[0];
            // Deleting Quote must leave this tag alone, so a delete that untags more than its own
            // style would fail here.
            EXPECT_EQ(title.style_name, c.untagged ? std::nullopt : std::optional<std::string>("Heading 1"));
            EXPECT_EQ(title.runs[0].size, 20) << "the look stays";
            EXPECT_EQ(text(p.doc).paragraphs[1].style_name, "Normal");
        }
        ASSERT_NE(s.state(), nullptr) << "Delete leaves the window open";
        // Read from the expected names: two left means that the style went, three means that
        // Normal was refused.
        const bool deleted = c.names_after.size() == 2;
        // The empty selection lasts one frame. The correction to the first remaining style comes
        // with the next pass, so code that reads the selection right after a delete must cope with
        // an empty name.
        EXPECT_EQ(s.state()->selected_para, deleted ? "" : c.selected) << "nothing selected in the frame of the delete";
        s.rig.pass();
        EXPECT_EQ(s.state()->selected_para, deleted ? "Normal" : c.selected) << "then the first remaining style";
    }
}

TEST(StylesWindow, ApplyStylesTheCaretParagraphAndClosesOnlyWhileTextIsEdited) {
    StylesRig s("Heading 1");
    s.press(U"Apply");
    ASSERT_NE(s.state(), nullptr) << "without edited text Apply is disabled";
    // Compared with a freshly built page, so any change to the text would show.
    EXPECT_EQ(text(s.rig.doc()), text(page()));

    Document& d = s.rig.doc();
    // Names object 0 as the text being edited, which is what enables Apply. The caret alone,
    // without a selected range, is enough to choose the paragraph.
    d.edit_para = 0;
    d.anchor = d.caret = 7;  // in "Body"
    // An editor left open on another style, Quote, must neither hold up Apply nor outlive the
    // window.
    s.state()->editor = ui::StyleEdit::seed_from(d.named_styles[2]);
    s.state()->selected_para = "Heading 1";
    s.press(U"Apply");
    EXPECT_EQ(s.state(), nullptr) << "Apply closes the window and its editor";
    const Paragraph& body = text(s.rig.doc()).paragraphs[1];
    EXPECT_EQ(body.style_name, "Heading 1");
    // The paragraph had size 12. Applying the style also restyles its runs, so changing the tag
    // alone would not do.
    EXPECT_EQ(body.runs[0].size, 20);
    EXPECT_EQ(text(s.rig.doc()).paragraphs[0].style_name, "Heading 1");
    EXPECT_EQ(text(s.rig.app.pages[1].doc), text(page())) << "another page is not the selection";
}

TEST(StylesWindow, CancelClosesTheWindowAndChangesNoPage) {
    StylesRig s("Heading 1");
    Document& d = s.rig.doc();
    d.edit_para = 0;
    d.anchor = d.caret = 7;  // in "Body": Apply would restyle it
    // Full copies taken before the press, since the pages themselves are what is compared
    // afterwards.
    const Document first = s.rig.app.pages[0].doc, second = s.rig.app.pages[1].doc;
    s.press(U"Cancel");
    EXPECT_EQ(s.state(), nullptr);
    // The state is already gone, but the window must also no longer be drawn after further passes.
    EXPECT_EQ(s.settle(), nullptr) << "the window is gone";
    for (const auto& [page, before] : {std::pair{&s.rig.app.pages[0].doc, &first}, {&s.rig.app.pages[1].doc, &second}}) {
        EXPECT_EQ(text(*page), text(*before));
        EXPECT_EQ(page->named_styles, before->named_styles);
    }
}

// The style editor's Cancel drops what was changed in it: the style stays as it was, and the
// Styles window stays open.
TEST(StyleEditor, CancelLeavesTheStyleAsItWasAndTheStylesWindowOpen) {
    // ImGui builds a window's identity from the part after "###", so the title in front of it can
    // vary with the style being edited.
    constexpr const char* kEditor = "###style_editor";
    StylesRig s("Quote");
    // Both pages start out equal, so one copy serves to check either of them at the end.
    const Document before = s.rig.doc();
    s.press(U"Modify\u2026");
    ASSERT_NE(s.state(), nullptr);
    ASSERT_TRUE(s.state()->editor) << "Modify… opens the editor";
    ASSERT_NE(s.rig.ui.shown(kEditor), nullptr);
    // A single letter can match other text drawn later in the editor, so the first match is asked
    // for.
    s.press(U"B", true, kEditor);
    ASSERT_TRUE(s.state()->editor);
    // Shows that the click took effect. Without this check the test would pass even if the button
    // had not been hit, as there would be nothing to drop.
    EXPECT_TRUE(s.state()->editor->bold) << "the editor's copy took the change";
    // The Styles window has a Cancel of its own, so the search is limited to the editor. Pressing
    // the other one would close both.
    s.press(U"Cancel", false, kEditor);
    ASSERT_NE(s.state(), nullptr) << "the Styles window stays";
    EXPECT_FALSE(s.state()->editor);
    EXPECT_NE(s.settle(), nullptr);
    EXPECT_EQ(s.rig.ui.shown(kEditor), nullptr);
    for (const ui::Page& p : s.rig.app.pages) {
        EXPECT_EQ(p.doc.named_styles, before.named_styles);
        EXPECT_EQ(text(p.doc), text(before));
    }
    EXPECT_EQ(s.state()->selected_para, "Quote");
}

// The window's Apply says why it is disabled, and what it does once it is not.
TEST(StylesWindow, ApplysHoverTextSaysWhyItIsDisabled) {
    StylesRig s("Heading 1");
    // Asked for before any text is being edited. The same button is asked again below, after the
    // caret has been placed, to see the text change with the state.
    EXPECT_EQ(s.hover_text(U"Apply"), U"Clickintotextfirst");
    Document& d = s.rig.doc();
    d.edit_para = 0;
    d.anchor = d.caret = 7;
    EXPECT_EQ(s.hover_text(U"Apply"), U"Applytotheselection");
}

// Without an edited frame the character section's Apply, New…, Redefine and Remove do nothing
// while Rename… still opens its form; with one, Apply stamps and New… opens the form.
TEST(StylesWindow, CharacterButtonsWaitForAnEditedFrame) {
    StylesRig s("Heading 1");
    CharStyle emphasis;
    emphasis.name = "Emphasis";
    emphasis.italic = true;
    // Replaces the registry of the first page alone, which is the one the window shows.
    s.rig.doc().char_styles = {emphasis};
    s.state()->selected_char = "Emphasis";
    const Document before = s.rig.doc();
    // The character section's button is drawn before the window's own Apply, hence the first
    // match. The last one would apply a paragraph style and close the window.
    s.press(U"Apply", true);
    s.press(U"New\u2026", true);
    ASSERT_NE(s.state(), nullptr);
    EXPECT_FALSE(s.state()->char_name_form) << "New… is disabled without an edited frame";
    EXPECT_EQ(text(s.rig.doc()), text(before)) << "Apply is disabled without an edited frame";
    // A disabled item leaves its menu open: Rename… is still there to press after them.
    s.press(U"...", true);
    // Each press also tests the one before it: an enabled item closes its menu when clicked, so
    // the next item could no longer be found.
    ASSERT_TRUE(s.press_in_popup(U"Redefine from Selection")) << "no character style menu";
    ASSERT_TRUE(s.press_in_popup(U"Remove from Selection")) << "Redefine closed the menu: it was enabled";
    ASSERT_TRUE(s.press_in_popup(U"Rename\u2026")) << "Remove closed the menu: it was enabled";
    EXPECT_EQ(s.rig.doc().char_styles, before.char_styles);
    EXPECT_EQ(text(s.rig.doc()), text(before));
    ASSERT_NE(s.state(), nullptr);
    ASSERT_TRUE(s.state()->char_name_form) << "Rename… is enabled without an edited frame";
    // The first member is true for renaming and false for a new style, the same flag that the
    // form's OK reads further down.
    EXPECT_TRUE(s.state()->char_name_form->first);
    // Clears the form by hand. Left open, it would satisfy the last check of this test without
    // New… having done anything.
    s.state()->char_name_form.reset();

    Document& d = s.rig.doc();
    d.edit_para = 0;
    d.anchor = 7;
    d.caret = 11;  // "Body" selected
    s.press(U"Apply", true);
    const auto& runs = text(s.rig.doc()).paragraphs[1].runs;
    ASSERT_FALSE(runs.empty());
    // Reads the last run, because stamping part of a paragraph can split a run and the stamped
    // part then comes after the rest.
    EXPECT_EQ(runs.back().char_style, "Emphasis") << "Apply stamps the selection while text is edited";
    s.press(U"New\u2026", true);
    ASSERT_NE(s.state(), nullptr);
    EXPECT_TRUE(s.state()->char_name_form) << "New… opens the name form while text is edited";
}

// Point text and table cells take no named paragraph style: while either is edited, Apply stays
// disabled and the page is left as it was.
TEST(StylesWindow, ApplyStaysDisabledWhilePointTextOrACellIsEdited) {
    struct Case {
        const char* what;
        std::function<void(Document&)> edit;
    };
    const Case cases[] = {
        {"point text",
         [](Document& d) {
             document::TextObject point;
             point.content.paragraphs = {paragraph("Normal", "Point", 12)};
             d.push_object(point);
             // The object just pushed is the last one. Adding it at the end also keeps the frame
             // at index 0, where text() expects it.
             d.edit_text = d.objects.size() - 1;
             d.anchor = d.caret = 2;
         }},
        {"a cell",
         [](Document& d) {
             document::TableObject table;
             table.cells.assign(1, std::vector<document::TableCell>(1));
             table.cells[0][0].content.paragraphs = {paragraph("Normal", "Cell", 12)};
             d.push_object(table);
             // The object's index, then row and column, so this names the table's single cell.
             d.edit_cell = document::CellEdit{d.objects.size() - 1, 0, 0};
             d.anchor = d.caret = 2;
         }},
    };
    for (const Case& c : cases) {
        StylesRig s("Heading 1");
        c.edit(s.rig.doc());
        // Taken after the edit was set up, so the added object belongs to the expected state and
        // only the press can make a difference.
        const Document before = s.rig.doc();
        s.press(U"Apply");
        EXPECT_NE(s.state(), nullptr) << c.what << ": Apply is disabled, the window stays";
        EXPECT_EQ(s.rig.doc().objects.size(), before.objects.size()) << c.what;
        // The frame is checked as well: with no paragraph tag to change in the edited object,
        // Apply must not fall back to the page's other text.
        EXPECT_EQ(text(s.rig.doc()), text(before)) << c.what;
        // The last object is either point text or a table, so each case runs just one of these two
        // checks.
        if (const auto* t = s.rig.doc().objects.back().get_if<document::TextObject>()) {
            EXPECT_EQ(t->content.paragraphs[0].style_name, "Normal") << c.what;
        }
        if (const auto* tb = s.rig.doc().objects.back().get_if<document::TableObject>()) {
            EXPECT_EQ(tb->cells[0][0].content.paragraphs[0].style_name, "Normal") << c.what;
        }
    }
}

// ---- The usage count kept between frames -------------------------------------------------------

// Gives every text of the page a layout of its own, as a reflow would.
void lay_out(std::vector<document::Object>& objects) {
    // Each text gets a new layout object while its content stays the same. A cache that takes a
    // layout's address as the sign of a change would notice this, one that goes by revisions would
    // not. Groups are entered by recursion, so texts nested in them are covered too.
    for (document::Object& o : objects) {
        if (auto* f = o.get_if<document::ParagraphText>()) f->layout = std::make_shared<const text_layout::LaidOut>();
        if (auto* t = o.get_if<document::TextObject>()) t->layout = std::make_shared<const text_layout::LaidOut>();
        if (auto* tb = o.get_if<document::TableObject>())
            for (auto& row : tb->cells)
                for (auto& cell : row) cell.layout = std::make_shared<const text_layout::LaidOut>();
        if (auto* g = o.get_if<document::Group>()) lay_out(g->children);
    }
}

// `page()` with Heading 1 also in a table cell and in point text inside a group.
Document busy_page() {
    Document d = page();
    document::TableObject table;
    table.cells.assign(1, std::vector<document::TableCell>(1));
    // Together with the frame's title and the grouped point text this makes three Heading 1
    // paragraphs on a page, a number the later totals build on.
    table.cells[0][0].content.paragraphs = {paragraph("Heading 1", "Cell", 12)};
    d.push_object(table);
    document::TextObject point;
    point.content.paragraphs = {paragraph("Heading 1", "Point", 12)};
    document::Group g;
    g.children.push_back(document::Object(point));
    d.push_object(g);
    lay_out(d.objects);
    return d;
}

TEST(StyleUsage, TheKeptCountEqualsAFreshOneAfterEveryKindOfChange) {
    std::vector<ui::Page> pages;
    for (int i = 0; i < 3; ++i) pages.emplace_back(busy_page());
    // Copied before any step runs, so putting it back brings content and revisions that the cache
    // has meanwhile moved past.
    const Document undone = pages[2].doc;
    // One cache lives through all the steps. Each step starts from what the earlier ones left in
    // it, so their order is part of the test.
    ui::StyleUsageCache cache;
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* name;
    };
    const Step steps[] = {
        {"nothing", [] {}, "Heading 1"},
        {"a retag on one page", [&] { document::retag_style(pages[1].doc.objects, "Heading 1", "Quote"); }, "Heading 1"},
        {"another style asked for", [] {}, "Quote"},
        {"a page laid out again", [&] { lay_out(pages[1].doc.objects); }, "Quote"},
        {"a page removed", [&] { pages.erase(pages.begin()); }, "Heading 1"},
        {"a page added", [&] { pages.emplace_back(busy_page()); }, "Heading 1"},
        {"a group's text untagged",
         [&] { document::untag_style(pages[2].doc.objects, "Heading 1"); }, "Heading 1"},
        {"a text written in place, as every writer does",
         [&] {
             auto& f = *pages[0].doc.objects[0].get_if<document::ParagraphText>();
             // The mark goes with each direct write to a text. It gives the text a new revision,
             // which is how the kept count learns that the page must be read again.
             document::mark_changed(f);
             f.content.paragraphs[1].style_name = "Heading 1";
         },
         "Heading 1"},
        {"a table cell written in place",
         [&] {
             auto& cell = pages[1].doc.objects[1].get_if<document::TableObject>()->cells[0][0];
             // A cell carries a revision of its own, so the mark goes to the cell that is written
             // and not to the table.
             document::mark_changed(cell);
             cell.content.paragraphs[0].style_name = "Quote";
         },
         "Heading 1"},
        {"a page's earlier copy put back, as an undo does",
         [&] { pages[2].doc = undone; }, "Heading 1"},
    };
    for (const Step& step : steps) {
        step.change();
        // The call without a cache counts from scratch and serves as the truth. Comparing the two
        // avoids fixed numbers that would need updating whenever a step is added.
        EXPECT_EQ(ui::style_usage(pages, step.name, cache), ui::style_usage(pages, step.name)) << step.what;
    }
}

TEST(StyleUsage, APageWhoseTextsKeepTheirRevisionsIsNotReadAgain) {
    std::vector<ui::Page> pages;
    for (int i = 0; i < 2; ++i) pages.emplace_back(busy_page());
    for (ui::Page& p : pages)
        for (document::Object& o : p.doc.objects)
            if (auto* f = o.get_if<document::ParagraphText>()) f->layout.reset();
    ui::StyleUsageCache cache;
    // Two pages with three Heading 1 paragraphs each: title, cell and grouped point text. This
    // call also fills the cache for the next one.
    ASSERT_EQ(ui::style_usage(pages, "Heading 1", cache), 6u);
    // Written behind the revision's back, which no writer does: the kept count shows the page
    // unread, though no text of it has a layout.
    auto& f = *pages[1].doc.objects[0].get_if<document::ParagraphText>();
    f.content.paragraphs[1].style_name = "Heading 1";
    EXPECT_EQ(ui::style_usage(pages, "Heading 1", cache), 6u);
    // The seventh paragraph is the frame's second one, retagged above. It appears in the count
    // only now, so a writer that leaves out this call leaves a stale number on screen.
    document::mark_changed(f);
    EXPECT_EQ(ui::style_usage(pages, "Heading 1", cache), 7u) << "a new revision has the page counted again";
}

// ---- The character-style name form --------------------------------------------------------------

// Two pages; the first edits "Hello" (bold and red, tagged Em) in a Normal paragraph, with all of
// it selected, and holds Em; the second holds Strong.
struct CharPages {
    CharPages() {
        for (int i = 0; i < 2; ++i) {
            Document d;
            d.named_styles = {named("Normal", 12)};
            document::ParagraphText f;
            f.frame.kind = document::FrameKind::Box{300};
            Paragraph p = paragraph("Normal", "Hello", 12);
            p.runs[0].bold = true;
            p.runs[0].color = kRed;
            // The second page's run carries the same tag although that page's registry has no Em,
            // so tags and registries can be checked separately.
            p.runs[0].char_style = "Em";
            f.content.paragraphs = {p};
            d.push_object(f);
            pages.emplace_back(std::move(d));
        }
        pages[0].doc.char_styles = {CharStyle{.name = "Em", .bold = true}};
        pages[1].doc.char_styles = {CharStyle{.name = "Strong", .bold = true}};
        Document& d = pages[0].doc;
        d.edit_para = 0;
        d.anchor = 0;
        d.caret = 5;
        // The style that a rename or a redefinition acts on.
        state.selected_char = "Em";
    }
    std::vector<ui::Page> pages;
    ui::Shell shell;
    ui::StylesDlgState state;
};

std::vector<std::string> char_names(const Document& d) {
    std::vector<std::string> out;
    for (const CharStyle& s : d.char_styles) out.push_back(s.name);
    return out;
}

// Names are compared after trimming blanks and tabs, and against all pages: "Strong" is held by
// the second page alone and still counts as taken. Renaming Em to itself is treated like any other
// taken name.
TEST(CharacterStyleForm, EmptyBlankAndTakenNamesChangeNothingAndCloseTheForm) {
    struct Case {
        bool renaming;
        const char* typed;
    };
    const Case cases[] = {
        {false, ""}, {false, "   "}, {false, " \t"}, {false, "Em"}, {false, " Em "}, {false, "Strong"},
        {true, ""},  {true, "  "},  {true, "Em"},   {true, "Em "},  {true, "Strong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renaming ? "rename to \"" : "new \"") + c.typed + "\"");
        CharPages p;
        // Copies the pages before the call, so registries and texts can be compared as a whole.
        const std::vector<ui::Page> before = p.pages;
        p.state.char_name_form = std::pair{c.renaming, std::string(c.typed)};
        ui::char_name_form_ok(p.state, p.pages, 0, p.shell);
        EXPECT_FALSE(p.state.char_name_form) << "the form closes";
        EXPECT_EQ(p.state.selected_char, "Em");
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(p.pages[i].doc.char_styles, before[i].doc.char_styles);
            EXPECT_EQ(text(p.pages[i].doc), text(before[i].doc));
        }
    }
}

TEST(CharacterStyleForm, AFreeNameIsTrimmedThenCapturedOrRenamedEverywhere) {
    {
        CharPages p;
        // False asks for a new style, captured from the selected text on page 0. The blanks around
        // the name must not reach the registry.
        p.state.char_name_form = std::pair{false, std::string("  Loud ")};
        ui::char_name_form_ok(p.state, p.pages, 0, p.shell);
        EXPECT_EQ(char_names(p.pages[0].doc), (std::vector<std::string>{"Em", "Loud"}));
        EXPECT_EQ(char_names(p.pages[1].doc), (std::vector<std::string>{"Strong", "Loud"}));
        // Read from the second page, which shows that the full definition was spread there and not
        // just the name.
        const CharStyle& loud = p.pages[1].doc.char_styles.back();
        // The attribute is optional, so comparing with true also fails when it is unset. Unset
        // means that the style leaves the attribute of the text alone.
        EXPECT_EQ(loud.bold, true);
        EXPECT_EQ(loud.color, kRed);
        EXPECT_EQ(loud.italic, std::nullopt) << "only how the text differs from Normal";
        EXPECT_EQ(text(p.pages[0].doc).paragraphs[0].runs[0].char_style, "Loud") << "stamped onto the selection";
        EXPECT_EQ(text(p.pages[1].doc).paragraphs[0].runs[0].char_style, "Em") << "not onto other pages' text";
        EXPECT_EQ(p.state.selected_char, "Loud");
    }
    {
        CharPages p;
        // True renames the selected style, Em, and the selection moves on to the new name.
        p.state.char_name_form = std::pair{true, std::string(" Big ")};
        ui::char_name_form_ok(p.state, p.pages, 0, p.shell);
        EXPECT_EQ(char_names(p.pages[0].doc), (std::vector<std::string>{"Big"}));
        // A page without Em gains no entry from the rename, unlike a new style, which is added to
        // each page.
        EXPECT_EQ(char_names(p.pages[1].doc), (std::vector<std::string>{"Strong"}));
        for (const ui::Page& page : p.pages)
            EXPECT_EQ(text(page.doc).paragraphs[0].runs[0].char_style, "Big") << "tagged runs follow on every page";
        EXPECT_EQ(p.state.selected_char, "Big");
    }
}

TEST(CharacterStyleCapture, OnlyWhatDiffersFromTheBaseAndNeverAnEmbeddedFont) {
    struct Case {
        const char* what;
        std::function<void(Document&, TextRun&)> setup;
        CharStyle want;
    };
    const Case cases[] = {
        {"bold red against Normal", [](Document&, TextRun&) {}, CharStyle{.name = "S", .color = kRed, .bold = true}},
        {"an embedded font defines no font",
         [](Document&, TextRun& r) {
             // The same font number is used in two cases. With an embedded index set, the font
             // belongs to this document and would mean nothing on another page, so the captured
             // style leaves it out.
             r.font = 3;
             r.embedded = 0;
         },
         CharStyle{.name = "S", .color = kRed, .bold = true}},
        {"a font of the library does", [](Document&, TextRun& r) { r.font = 3; },
         CharStyle{.name = "S", .font = 3, .color = kRed, .bold = true}},
        {"a style the page lacks: the page's current font, size and colour are the base",
         [](Document& d, TextRun& r) {
             // Without Normal there is no style to compare with, so the page's current values step
             // in. The run has size 12, is red and no longer bold, so nothing differs and just the
             // name remains.
             d.named_styles.clear();
             d.current_text_size = 12;
             d.current_text_color = kRed;
             r.bold = false;
         },
         CharStyle{.name = "S"}},
    };
    for (const Case& c : cases) {
        CharPages p;
        Document& d = p.pages[0].doc;
        TextRun& run = d.objects[0].get_if<document::ParagraphText>()->content.paragraphs[0].runs[0];
        c.setup(d, run);
        // The whole style is compared, so an attribute captured without need fails the case as
        // surely as a missing one. Size 12 equals the base and is therefore expected unset.
        EXPECT_EQ(ui::capture_char_style(d, "S"), c.want) << c.what;
    }
}

TEST(CharacterStyleRedefine, RestampsTaggedRunsOnEveryPageButNotTheSelection) {
    CharPages p;
    // The second page's run is tagged Em but plain; redefining Em from the bold red selection
    // makes it bold and red.
    TextRun& other = p.pages[1].doc.objects[0].get_if<document::ParagraphText>()->content.paragraphs[0].runs[0];
    // Starts the tagged run off plain, so bold and red at the end can come only from the
    // redefinition.
    other.bold = false;
    other.color = richtext::default_text_color();
    Document& d = p.pages[0].doc;
    // Takes the tag off the selected run. It remains the source of the new look, and the check
    // below shows that serving as the source does not tag it.
    d.objects[0].get_if<document::ParagraphText>()->content.paragraphs[0].runs[0].char_style.reset();
    // The style to redefine is the one selected in the state, Em; the look comes from the
    // selection on page 0.
    ui::redefine_char_style(p.state, p.pages, 0, p.shell);
    EXPECT_EQ(other.bold, true);
    EXPECT_EQ(other.color, kRed);
    EXPECT_EQ(text(d).paragraphs[0].runs[0].char_style, std::nullopt) << "the selection is not tagged";
    EXPECT_EQ(p.pages[1].doc.char_styles.back().name, "Em") << "joins the registry that lacked it";
    // The star appears when the second argument holds the style's own name, and is absent when
    // that argument is unset.
    EXPECT_EQ(ui::char_style_label("Em", std::optional<std::string>("Em")), "Aa  Em *");
    EXPECT_EQ(ui::char_style_label("Em", std::nullopt), "Aa  Em");
}

}  // namespace
