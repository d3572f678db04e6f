// What the pass keeps from frame to frame: the match count, the note placement and the
// full-text column are each equal to what is computed afresh, through a series of edits, and are
// not computed again while nothing they read changed.
#include "ui/shell/pass.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "editing/find.h"
#include "editing/para_edit.h"
#include "flow/document_frame.h"
#include "test_layout.h"
#include "text/text.h"
#include "tools/body.h"
#include "ui/text/body_commands.h"
#include "ui/fake_window.h"
#include "ui/pages/pages.h"
#include "ui/pages/pages_panel.h"
#include "ui/pass_rig.h"
#include "ui/files/project_files.h"
#include "ui/shell/memory.h"
#include "ui/shell/shortcuts.h"
#include "ui/files/text_import.h"
#include "ui/canvas/text_input.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;

const color::Hsva kInk = richtext::default_text_color();

Object frame(const std::string& text) {
    ParagraphText f;
    f.frame.kind.kind = document::FrameKind::Box{200};
    f.frame.height = 200;
    f.content = richtext::RichText::plain(text, 0, 12, kInk);
    return Object(std::move(f));
}

// A frame's text for writing: as every writer does, its layout goes and it takes a new revision.
richtext::RichText& text_of(std::vector<ui::Page>& pages, std::size_t p, std::size_t o) {
    // The object must be a text frame, or the pointer is null. The revision is taken before the
    // caller writes, which is fine as long as no cache looks in between; it is taken even if the
    // caller then writes nothing.
    ParagraphText& f = *pages[p].doc.objects[o].get_if<ParagraphText>();
    document::mark_changed(f);
    return f.content;
}

std::vector<ui::Page> three_pages() {
    std::vector<ui::Page> pages;
    // "cat" stands once on each of the first two pages and not on the third, so the count starts
    // at 2.
    for (const char* t : {"a cat and a hat", "the cat sat", "no match here"}) {
        Document d;
        d.push_object(frame(t));
        pages.emplace_back(std::move(d));
    }
    return pages;
}

// Edits made between two frames, each followed by a comparison with a fresh result.
using Edit = std::function<void(std::vector<ui::Page>&, ui::Shell&)>;

TEST(MatchCountCache, EqualsAFreshCountThroughEdits) {
    // One edit below fills this and a later one reads it, so those two must keep their order. It
    // is declared before the list because the edits hold a reference to it.
    Document older;  // a page as it was before an edit, for an undo
    // The edits build on each other. The count of 2 goes to 3 with the text on the third page, to
    // 5 with the new frame's two matches, to 4 when "the cat sat" goes, and to 3 when the first
    // page goes.
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"nothing", [](auto&, auto&) {}},
        {"text on another page", [](auto& p, auto&) { text_of(p, 2, 0) = richtext::RichText::plain("cat", 0, 12, kInk); }},
        {"a new frame", [](auto& p, auto&) { p[1].doc.push_object(frame("cat cat")); }},
        {"a frame removed", [](auto& p, auto&) { p[1].doc.objects.erase(p[1].doc.objects.begin()); }},
        {"a page removed", [](auto& p, auto&) { p.erase(p.begin()); }},
        {"another query", [](auto&, auto& s) { s.find.query = "at"; }},
        {"case", [](auto&, auto& s) { s.find.query = "CAT"; s.find.match_case = true; }},
        {"case again", [](auto&, auto& s) { s.find.match_case = false; }},
        {"a style only", [](auto& p, auto&) { text_of(p, 0, 0).paragraphs[0].runs[0].size = 30; }},
        // Pages as wholes: what a count kept per page must notice.
        {"a page copied aside, then written",
         [&](auto& p, auto&) {
             // The copy keeps the text's old revision while the page goes on to a newer one. When
             // the copy comes back, the count must drop from 6 to 3, though the revision it sees
             // is one it has met before.
             older = p[1].doc;
             text_of(p, 1, 0) = richtext::RichText::plain("cat cat cat cat", 0, 12, kInk);
         }},
        {"the page back as that older copy, as an undo gives it", [&](auto& p, auto&) { p[1].doc = older; }},
        {"a page inserted between",
         [](auto& p, auto&) {
             // Three matches arrive between pages holding two and one, giving 6. The inserted page
             // also shifts the index of the page behind it, so a count remembered by index alone
             // would go to the wrong page.
             Document d;
             d.push_object(frame("cat and cat and cat"));
             p.insert(p.begin() + 1, ui::Page(std::move(d)));
         }},
        {"pages swapped", [](auto& p, auto&) { std::swap(p[0], p[2]); }},
        {"the first page removed", [](auto& p, auto&) { p.erase(p.begin()); }},
        {"a frame moved to the next page",
         [](auto& p, auto&) {
             // The total stays at 5, but both pages' shares change: the frame keeps its revision
             // and only its page is new.
             p[1].doc.push_object(p[0].doc.objects[0]);
             p[0].doc.objects.erase(p[0].doc.objects.begin());
         }},
        {"a frame replaced in place by a copy of its neighbour",
         [](auto& p, auto&) { p[1].doc.objects[0] = p[1].doc.objects[1]; }},
    };
    std::vector<ui::Page> pages = three_pages();
    ui::Shell shell;
    shell.find.open = true;
    shell.find.query = "cat";
    // One set of caches lives through all the edits. With a new one for each edit, nothing stale
    // could ever show.
    ui::PassCaches caches;
    for (const auto& [name, edit] : edits) {
        edit(pages, shell);
        // Collected again after each edit, since edits that insert or erase pages leave old
        // document pointers invalid.
        std::vector<const Document*> docs;
        for (const ui::Page& p : pages) docs.push_back(&p.doc);
        const std::size_t fresh = find::all_matches(docs, shell.find.query, shell.find.match_case).size();
        EXPECT_EQ(ui::match_count(pages, 0, shell.find, caches), fresh) << name;
    }
    shell.find.open = false;
    // The query is still set here, so the closed bar alone must give 0, without the count from the
    // last open look.
    EXPECT_EQ(ui::match_count(pages, 0, shell.find, caches), 0u);
    shell.find.open = true;
    shell.find.query.clear();
    // An empty query with the bar open must give 0 too, not a match at each position.
    EXPECT_EQ(ui::match_count(pages, 0, shell.find, caches), 0u);
}

// Pages with footnote references, and a shell holding those notes.
struct Notes {
    Notes() {
        pages = three_pages();
        // The note's id doubles as the index of the page that refers to it: note 1 on page 1, note
        // 2 on page 2. Page 0 starts without a reference.
        for (std::uint32_t id : {1u, 2u}) {
            shell.notes[id] = notes::Note{richtext::RichText::plain("note", 0, 9, kInk), 1};
            // A reference is a run that carries a note id. It is copied from the text's first run,
            // so it has that run's font settings and repeats its text.
            richtext::TextRun ref = text_of(pages, id, 0).paragraphs[0].runs[0];
            ref.note = id;
            text_of(pages, id, 0).paragraphs[0].runs.push_back(ref);
        }
        shell.next_note_id = 3;
    }
    std::vector<ui::Page> pages;
    ui::Shell shell;
    page::PageLayout layout;
};

TEST(NoteRefsWatch, PlacesAsAFreshCompositionThroughEdits) {
    // Each edit is run on two separate sets of pages, so it must find its pages by index and build
    // its own objects instead of sharing any between the sets.
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"nothing", [](auto&, auto&) {}},
        {"a reference removed", [](auto& p, auto&) { text_of(p, 1, 0).paragraphs[0].runs.pop_back(); }},
        {"nothing again", [](auto&, auto&) {}},
        {"a reference moved to page 0",
         [](auto& p, auto&) {
             // The reference to note 1 was taken off page 1 two steps earlier, so adding it here
             // completes the move.
             richtext::TextRun r = text_of(p, 0, 0).paragraphs[0].runs[0];
             r.note = 1;
             text_of(p, 0, 0).paragraphs[0].runs.push_back(r);
         }},
        {"a note dropped from the map", [](auto&, auto& s) { s.notes.erase(2); }},
        {"the note back", [](auto&, auto& s) { s.notes[2] = notes::Note{richtext::RichText::plain("back", 0, 9, kInk), 1}; }},
        {"the placement forgotten", [](auto&, auto& s) { s.note_layout_key.clear(); }},
        {"a page inserted before", [](auto& p, auto&) { p.insert(p.begin(), ui::Page(Document{})); }},
        {"pages swapped", [](auto& p, auto&) { std::swap(p[1], p[3]); }},
        {"a reference removed, the step kept in the page's history",
         [](auto& p, auto&) {
             // One checkpoint before the change and one after it give the undo in the next edit a
             // step to go back over.
             p[1].history.checkpoint(p[1].doc, false);
             text_of(p, 1, 0).paragraphs[0].runs.pop_back();
             p[1].history.checkpoint(p[1].doc, false);
         }},
        {"undone: the page back as its older copy", [](auto& p, auto&) { ASSERT_TRUE(p[1].history.undo(p[1].doc)); }},
        {"a frame with a reference moved to another page",
         [](auto& p, auto&) {
             // The same frame, with its revision unchanged, turns up on another page. What has
             // been read from a text must follow it there instead of staying with the page.
             p[0].doc.push_object(p[3].doc.objects[0]);
             p[3].doc.objects.erase(p[3].doc.objects.begin());
         }},
        {"a copy of a frame with another reference pasted after it",
         [](auto& p, auto&) { p[0].doc.push_object(p[1].doc.objects[0]); }},
        {"the page's first and last objects exchanged in place",
         [](auto& p, auto&) { std::swap(p[0].doc.objects.front(), p[0].doc.objects.back()); }},
        {"a page deleted from the middle", [](auto& p, auto&) { p.erase(p.begin() + 2); }},
    };
    Notes watched, fresh;
    // The watch carries over from edit to edit, while the other set is composed without one. A
    // reference remembered wrongly therefore shows as a difference between the two.
    ui::NoteRefsWatch watch;
    for (const auto& [name, edit] : edits) {
        edit(watched.pages, watched.shell);
        edit(fresh.pages, fresh.shell);
        ui::recompose_notes(watched.pages, watched.shell, watched.layout, watch);
        ui::recompose_notes(fresh.pages, fresh.shell, fresh.layout);
        EXPECT_EQ(watched.shell.note_layout_key, fresh.shell.note_layout_key) << name;
        // An ASSERT, because the loop below uses one set's page count to index the other.
        ASSERT_EQ(watched.pages.size(), fresh.pages.size());
        for (std::size_t i = 0; i < fresh.pages.size(); ++i)
            EXPECT_EQ(watched.pages[i].doc.objects, fresh.pages[i].doc.objects) << name << " page " << i;
    }
}

// A frame holding a reference to a note, as the page's last run.
Object frame_with_ref(const std::string& text, std::uint32_t note) {
    Object o = frame(text);
    auto& runs = o.get_if<ParagraphText>()->content.paragraphs[0].runs;
    // The run is copied out before it is added, since push_back may move the vector's storage and
    // leave a reference into it dangling.
    richtext::TextRun ref = runs[0];
    ref.note = note;
    runs.push_back(ref);
    return o;
}

// The references are read again only from the texts an edit changed (known by their revisions),
// and the placement equals one composed afresh after every kind of edit.
TEST(NoteRefsWatch, ReadsOnlyTheChangedTextsAndPlacesAsAFreshComposition) {
    struct Case {
        const char* name;
        Edit edit;
        std::size_t reread;  // texts whose runs the next look reads
    };
    // Only the note's text goes into the map. Nothing places the note until some page's text holds
    // a run with its id.
    const auto add_note = [](ui::Shell& s, std::uint32_t id) {
        s.notes[id] = notes::Note{richtext::RichText::plain("note", 0, 9, kInk), 1};
    };
    // The number counts texts with a revision the watch has not read, not pages touched. A copied
    // or moved frame brings a known revision with it and costs nothing, while a group or a table
    // costs one for each text inside.
    const std::vector<Case> edits = {
        {"nothing", [](std::vector<ui::Page>&, ui::Shell&) {}, 0},
        {"typed into a text without references",
         [](std::vector<ui::Page>& p, ui::Shell&) {
             // This edit goes through the editor's own insert, not text_of, to show that typing
             // gives the text a new revision as well.
             Document& d = p[0].doc;
             d.edit_para = 0;
             d.edit_path = {0};
             d.caret = d.anchor = 1;
             para_edit::insert(d, "x");
         },
         1},
        {"typed into a text with a reference",
         [](std::vector<ui::Page>& p, ui::Shell&) { text_of(p, 1, 0).paragraphs[0].runs[0].text += "y"; }, 1},
        {"a style change", [](std::vector<ui::Page>& p, ui::Shell&) { text_of(p, 2, 0).paragraphs[0].runs[0].size = 20; }, 1},
        {"a footnote added",
         [&](std::vector<ui::Page>& p, ui::Shell& s) {
             add_note(s, 3);
             p[0].doc.push_object(frame_with_ref("new", 3));
         },
         1},
        {"a footnote's reference removed", [](std::vector<ui::Page>& p, ui::Shell&) { text_of(p, 1, 0).paragraphs[0].runs.pop_back(); }, 1},
        {"pasted: a copy of a frame with a reference on another page",
         [](std::vector<ui::Page>& p, ui::Shell&) { p[1].doc.push_object(p[2].doc.objects[0]); }, 0},
        {"undone and redone through the page's history",
         [](std::vector<ui::Page>& p, ui::Shell&) {
             // The removal and its undo both happen before the next look, so the watch meets only
             // the old revision again and reads nothing. The redo that follows brings the text
             // without the reference, which it has never read, and costs 1.
             p[2].history.checkpoint(p[2].doc, false);
             text_of(p, 2, 0).paragraphs[0].runs.pop_back();
             p[2].history.checkpoint(p[2].doc, false);
             ASSERT_TRUE(p[2].history.undo(p[2].doc));
         },
         0},
        {"redone", [](std::vector<ui::Page>& p, ui::Shell&) { ASSERT_TRUE(p[2].history.redo(p[2].doc)); }, 1},
        {"texts moved between the frames of two pages",
         [](std::vector<ui::Page>& p, ui::Shell&) {
             // Copied out first, because the next line overwrites this text. Both frames take new
             // revisions although neither text is new to the document, so both are read.
             richtext::RichText first = p[0].doc.objects[0].get_if<ParagraphText>()->content;
             text_of(p, 0, 0) = p[1].doc.objects[0].get_if<ParagraphText>()->content;
             text_of(p, 1, 0) = std::move(first);
         },
         2},
        {"a page deleted", [](std::vector<ui::Page>& p, ui::Shell&) { p.erase(p.begin()); }, 0},
        {"a page inserted before the others", [](std::vector<ui::Page>& p, ui::Shell&) { p.insert(p.begin(), ui::Page(Document{})); }, 0},
        {"a reference in a grouped frame",
         [&](std::vector<ui::Page>& p, ui::Shell& s) {
             add_note(s, 4);
             document::Group g;
             // Both children are new to the watch, so both are read, although only the second
             // holds a reference.
             g.children = {frame("in a group"), frame_with_ref("grouped", 4)};
             p[1].doc.push_object(Object(std::move(g)));
         },
         2},
        {"a reference in a table cell",
         [&](std::vector<ui::Page>& p, ui::Shell& s) {
             add_note(s, 5);
             document::TableObject t;
             t.col_widths = {50, 50};
             // One row of two cells. The cell left empty is a text too and is read with the other,
             // which gives 2.
             t.cells.resize(1, std::vector<document::TableCell>(2));
             t.cells[0][1].content = frame_with_ref("cell", 5).get_if<ParagraphText>()->content;
             p[2].doc.push_object(Object(std::move(t)));
         },
         2},
    };
    Notes watched, fresh;
    ui::NoteRefsWatch watch;
    const auto look = [&] { ui::recompose_notes(watched.pages, watched.shell, watched.layout, watch); };
    // The first look reads all the texts and places the notes, and the second takes in whatever
    // that placement wrote. Only then does the first case start from a settled state.
    look();
    look();
    for (const Case& c : edits) {
        c.edit(watched.pages, watched.shell);
        c.edit(fresh.pages, fresh.shell);
        look();
        // Checked straight after the look, because the number belongs to the latest look and the
        // ones below replace it.
        EXPECT_EQ(watch.reread, c.reread) << c.name;
        ui::recompose_notes(fresh.pages, fresh.shell, fresh.layout);
        EXPECT_EQ(watched.shell.note_layout_key, fresh.shell.note_layout_key) << c.name;
        EXPECT_EQ(watched.shell.notes.size(), fresh.shell.notes.size()) << c.name;
        ASSERT_EQ(watched.pages.size(), fresh.pages.size());
        for (std::size_t i = 0; i < fresh.pages.size(); ++i)
            EXPECT_EQ(watched.pages[i].doc.objects, fresh.pages[i].doc.objects) << c.name << " page " << i;
        // The placement may have written marks into the texts: once those are read, a look over
        // unchanged pages reads nothing.
        look();
        look();
        EXPECT_EQ(watch.reread, 0u) << c.name;
    }
}

class FullTextColumnCache : public ::testing::Test, public test_layout::FixedLayout {
protected:
    FullTextColumnCache() : pages(three_pages()) {}
    // What the column should hold, worked out with a new layout cache on each call so that nothing
    // carries over. The width comes from page 0 and the scale from 1000, as in kept(), or the two
    // could not be compared.
    std::vector<immersive::Placed> fresh() {
        std::vector<const Document*> docs;
        for (const ui::Page& p : pages) docs.push_back(&p.doc);
        immersive::LayoutCache cache;
        const double column = immersive::page_column_width(pages[0].doc, layout, 0);
        return immersive::placements(docs, fonts, column, ui::FullTextColumn::scale(1000, column), cache);
    }
    // What the column gives when asked as a new frame would ask it. The blocks are copied out, so
    // that the comparison does not depend on the column's own storage.
    std::vector<immersive::Placed> kept() {
        column.begin_pass();
        const auto b = column.blocks(pages, 0, layout, fonts, 1000);
        return {b.begin(), b.end()};
    }
    std::vector<ui::Page> pages;
    page::PageLayout layout;
    text::FontLibrary fonts;
    ui::FullTextColumn column;
    Object saved;  // an object as it was before an edit, for an undo
    Document saved_page;  // a page as it was before an edit, for an undo
};

TEST_F(FullTextColumnCache, KeptWhileNothingChangesAndEqualToFreshBlocks) {
    struct Case {
        const char* name;
        std::function<void()> edit;
        // True when the blocks must be made again. A new revision alone is not enough: a text
        // marked as written but left as it was counts as unchanged.
        bool made;  // what the column reads changed
    };
    const std::vector<Case> edits = {
        {"nothing", [] {}, false},
        {"text", [&] { text_of(pages, 1, 0) = richtext::RichText::plain("longer text here", 0, 12, kInk); }, true},
        {"a frame grouped",
         [&] {
             document::Group g;
             g.children = {frame("in a group")};
             pages[2].doc.push_object(Object(std::move(g)));
         },
         true},
        {"a note area, which the column leaves out",
         [&] {
             // The frame is added to the document but flagged as a note area, so neither the
             // blocks nor the number of makings may change.
             Object o = frame("area");
             o.get_if<ParagraphText>()->frame.note_area = true;
             pages[0].doc.push_object(std::move(o));
         },
         false},
        {"a page removed", [&] { pages.pop_back(); }, true},
        {"the selection only", [&] { pages[0].doc.select_only(0); }, false},
        {"a named style applied in the editor",
         [&] {
             // Applying a style needs a text being edited and a range, here the first three
             // characters. The edited text stays set afterwards, and the later case that types
             // depends on it.
             Document& d = pages[0].doc;
             d.edit_para = 0;
             d.anchor = 0;
             d.caret = 3;
             para_edit::Session s = para_edit::session(d);
             para_edit::apply_named_style(s, d.named_styles.back());
         },
         true},
        {"the caret only", [&] { pages[0].doc.caret = 1; }, false},
        {"typed", [&] { para_edit::insert(pages[0].doc, "x"); }, true},
        {"the first frame grown by lines, moving every block below it",
         [&] {
             // Saved with its present revision. Putting it back gives the frame a lower revision
             // than the column last saw, so the column must take any difference as a change, not
             // only a higher number.
             saved = pages[0].doc.objects[0];
             text_of(pages, 0, 0) = richtext::RichText::plain("one\ntwo\nthree\nfour\nfive", 0, 12, kInk);
         },
         true},
        {"undone: the frame back as it was, with its old revision",
         [&] { pages[0].doc.objects[0] = saved; }, true},
        {"texts moved between frames of two pages",
         [&] {
             richtext::RichText first = pages[1].doc.objects[0].get_if<ParagraphText>()->content;
             // Each text moves into a frame that had another one, so the set of texts is the same
             // as before and only their places differ.
             text_of(pages, 1, 0) = pages[0].doc.objects[0].get_if<ParagraphText>()->content;
             text_of(pages, 0, 0) = std::move(first);
         },
         true},
        {"a text written again as it was", [&] { (void)text_of(pages, 1, 0); }, false},
        {"texts changed, then a frame added on a page after them",
         [&] {
             // Two texts of different heights change and a frame is added behind them in one edit.
             // The column must put all three right in a single making.
             text_of(pages, 0, 0) = richtext::RichText::plain("short", 0, 12, kInk);
             text_of(pages, 1, 0) = richtext::RichText::plain("a\nb\nc", 0, 12, kInk);
             pages[1].doc.push_object(frame("new"));
         },
         true},
        {"pages swapped", [&] { std::swap(pages[0], pages[1]); }, true},
        {"a page copied aside, then written",
         [&] {
             saved_page = pages[0].doc;
             text_of(pages, 0, 0) = richtext::RichText::plain("written after the copy", 0, 12, kInk);
         },
         true},
        {"the page back as that older copy, as an undo gives it", [&] { pages[0].doc = saved_page; }, true},
        {"a frame moved to the other page",
         [&] {
             // Page 0 has a second frame only because of the earlier case that added "new" and the
             // page swap after it, so these cases cannot be reordered freely.
             pages[1].doc.push_object(pages[0].doc.objects[1]);
             pages[0].doc.objects.erase(pages[0].doc.objects.begin() + 1);
         },
         true},
        {"two frames of a page exchanged in place",
         [&] { std::swap(pages[1].doc.objects[0], pages[1].doc.objects[2]); }, true},
        {"a page inserted before the others",
         [&] {
             Document d;
             d.push_object(frame("first"));
             pages.insert(pages.begin(), ui::Page(std::move(d)));
         },
         true},
        {"a page deleted from the middle", [&] { pages.erase(pages.begin() + 1); }, true},
    };
    (void)kept();
    for (const Case& c : edits) {
        // The counter is read before the edit, and one look may raise it by one at most, however
        // many texts the edit wrote.
        const std::size_t before = column.made();
        c.edit();
        EXPECT_EQ(kept(), fresh()) << c.name;
        EXPECT_EQ(column.made(), before + (c.made ? 1 : 0)) << c.name;
        // Asked again in the next pass: nothing is made.
        EXPECT_EQ(kept(), fresh()) << c.name;
        // Still the same total: the second look must be answered from what the first one made.
        EXPECT_EQ(column.made(), before + (c.made ? 1 : 0)) << c.name;
    }
    // Another width makes them again.
    const std::size_t before = column.made();
    // The available width goes from 1000 to 800 with no text changed, so the width must be part of
    // what the column compares.
    column.begin_pass();
    (void)column.blocks(pages, 0, layout, fonts, 800);
    EXPECT_EQ(column.made(), before + 1);
}

// A long document written into in its middle. When every text written since the last look
// stands near the current page, the count, the note placement and the column read only the pages
// around it; whatever else changed, each equals what is computed afresh over every page.
class AroundTheCurrentPage : public ::testing::Test, public test_layout::FixedLayout {
protected:
    // The middle of 30 pages, with room on both sides for pages that count as far away. It is also
    // one of the pages that begin with a footnote reference.
    static constexpr std::size_t kCurrent = 15;

    // The page's own frame, which the note placement leaves first among the page's texts.
    static ParagraphText& own_frame(std::vector<ui::Page>& pages, std::size_t p) {
        // The note placement adds frames of its own to a page, so the page's frame is told apart
        // by its flag and not by position.
        for (Object& o : pages[p].doc.objects)
            if (auto* f = o.get_if<ParagraphText>(); f && !f->frame.note_area) {
                document::mark_changed(*f);
                return *f;
            }
        ADD_FAILURE() << "page " << p << " has no frame";
        // The function must return a reference even after a failure, so the caller gets an empty
        // text that outlives the call, and the recorded failure explains the rest.
        static ParagraphText none;
        return none;
    }

    // A reference to note `id` typed at the end of the page's frame.
    static void add_ref(std::vector<ui::Page>& pages, std::size_t p, std::uint32_t id) {
        // Fetching the text through own_frame already gives it a new revision, as typing would.
        std::vector<richtext::TextRun>& runs = own_frame(pages, p).content.paragraphs[0].runs;
        richtext::TextRun ref = runs[0];
        ref.text = "*";
        ref.note = id;
        runs.push_back(ref);
    }

    // The document and the shell the changes are made to.
    struct Copy {
        Copy() {
            // One match on each page, so the count starts at 30.
            for (std::size_t p = 0; p < 30; ++p) {
                Document d;
                d.push_object(frame("a cat on page " + std::to_string(p)));
                pages.emplace_back(std::move(d));
            }
            // A footnote referenced from every fifth page.
            for (std::uint32_t id = 1; id <= 6; ++id) {
                shell.notes[id] = notes::Note{richtext::RichText::plain("note", 0, 9, kInk), 1};
                // Ids 1 to 6 go to pages 0, 5, 10, 15, 20 and 25, so the current page refers to
                // note 4.
                add_ref(pages, 5 * (id - 1), id);
            }
            shell.next_note_id = 7;
            shell.find.open = true;
            shell.find.query = "cat";
        }
        std::vector<ui::Page> pages;
        ui::Shell shell;
    };

    // One pass's looks.
    void look() {
        // The order is part of the test. The placement may write marks and note areas, so the
        // column is read after it; the count ran before it and meets those writes only in the next
        // look.
        ui::match_count(kept.pages, current, kept.shell.find, caches);
        ui::recompose_notes(kept.pages, kept.shell, layout, notes, current);
        column.begin_pass();
        const auto b = column.blocks(kept.pages, current, layout, fonts, 1000);
        blocks.assign(b.begin(), b.end());
    }

    // Compares everything the caches gave with a fresh result.
    void expect_fresh(const std::string& name) {
        std::vector<const Document*> docs;
        for (const ui::Page& p : kept.pages) docs.push_back(&p.doc);
        // Taken from the cache's own field, since look() drops the value that match_count returns.
        EXPECT_EQ(caches.matches.count, find::all_matches(docs, "cat", false).size()) << name;
        // Composed afresh from the references as they stand, a copy changes nothing. (A second
        // document would hand out revisions of its own, which no look here could account for.)
        Copy fresh = kept;
        // Composed without a watch, so all the pages are read. If the kept placement was right,
        // this changes neither the key nor any object.
        ui::recompose_notes(fresh.pages, fresh.shell, layout);
        EXPECT_EQ(kept.shell.note_layout_key, fresh.shell.note_layout_key) << name;
        for (std::size_t i = 0; i < fresh.pages.size(); ++i)
            EXPECT_EQ(kept.pages[i].doc.objects, fresh.pages[i].doc.objects) << name << " page " << i;
        immersive::LayoutCache cache;
        // The width is asked for the current page and its index, as the column does, since it may
        // differ from page to page.
        const double width = immersive::page_column_width(kept.pages[current].doc, layout, current);
        EXPECT_EQ(blocks, immersive::placements(docs, fonts, width, ui::FullTextColumn::scale(1000, width), cache))
            << name;
    }

    Copy kept;
    std::vector<immersive::Placed> blocks;
    std::size_t current = kCurrent;
    ui::PassCaches caches;
    ui::NoteRefsWatch notes;
    ui::FullTextColumn column;
    page::PageLayout layout;
    text::FontLibrary fonts;
};

TEST_F(AroundTheCurrentPage, EachEqualsAFreshResultWhateverElseChanged) {
    struct Case {
        const char* name;
        std::function<void(Copy&)> edit;
        bool near;  // the count and the references read only the pages around the current one
    };
    // Adds one match to the page's own frame, so a count that missed the change is wrong by one.
    const auto typed = [](Copy& c, std::size_t p) { own_frame(c.pages, p).content.paragraphs[0].runs[0].text += " cat"; };
    const std::vector<Case> edits = {
        {"typed on the current page", [&](Copy& c) { typed(c, kCurrent); }, true},
        {"typed again", [&](Copy& c) { typed(c, kCurrent); }, true},
        {"typed on the next page", [&](Copy& c) { typed(c, kCurrent + 1); }, true},
        {"typed, and a text far away written too",
         [&](Copy& c) {
             // Two revisions were handed out and only one belongs to a text near the current page.
             // The other cannot be found there, so all the pages have to be read.
             typed(c, kCurrent);
             typed(c, 2);
         },
         false},
        {"typed, and a text a few pages on written too",
         [&](Copy& c) {
             typed(c, kCurrent);
             // Four pages on still counts as near, so both new revisions are found without reading
             // the whole document.
             typed(c, kCurrent + 4);
         },
         true},
        {"typed after a revision was handed out to no text",
         [&](Copy& c) {
             (void)document::next_revision();
             // The number handed out before this belongs to no text at all. The caches cannot tell
             // that from a text written far away, so they must read everything.
             typed(c, kCurrent);
         },
         false},
        {"nothing written: every page read, so that a change without a revision is seen", [](Copy&) {}, false},
        {"a frame removed from a far page, nothing typed", [](Copy& c) { c.pages[3].doc.objects.clear(); }, false},
        {"far pages exchanged, nothing typed", [](Copy& c) { std::swap(c.pages[1], c.pages[28]); }, false},
        {"a frame with a match added on the current page",
         [](Copy& c) { c.pages[kCurrent].doc.push_object(frame("cat")); }, true},
        {"typed on the page after it", [&](Copy& c) { typed(c, kCurrent + 1); }, true},
        {"that frame's text written",
         [&](Copy& c) {
             // Found by its text, because the placement may have put note areas on the page and
             // the frame's index is not fixed.
             for (Object& o : c.pages[kCurrent].doc.objects)
                 if (auto* f = o.get_if<ParagraphText>(); f && f->content.plain_text() == "cat") {
                     document::mark_changed(*f);
                     f->content = richtext::RichText::plain("dog", 0, 12, kInk);
                 }
         },
         true},
        {"that frame removed, and typed",
         [&](Copy& c) {
             // Looks for the "dog" that the case before last wrote. Removing a frame hands out no
             // revision, but this page is read in any case, so the removal is seen along with the
             // typing.
             std::erase_if(c.pages[kCurrent].doc.objects, [](const Object& o) {
                 const auto* f = o.get_if<ParagraphText>();
                 return f && f->content.plain_text() == "dog";
             });
             typed(c, kCurrent);
         },
         true},
        {"typed on the page after it again", [&](Copy& c) { typed(c, kCurrent + 1); }, true},
        {"a reference typed on the current page",
         [](Copy& c) {
             // The id follows the six notes made at the start, and the note goes into the map
             // before the reference to it, so the placement finds its text.
             c.shell.notes[7] = notes::Note{richtext::RichText::plain("new note", 0, 9, kInk), 1};
             add_ref(c.pages, kCurrent, 7);
         },
         true},
        // The placement that followed wrote every note area: those revisions are read first.
        {"typed on a later page with a reference", [&](Copy& c) { typed(c, kCurrent + 5); }, false},
        {"typed there again", [&](Copy& c) { typed(c, kCurrent + 5); }, true},
        {"that reference deleted", [](Copy& c) { own_frame(c.pages, kCurrent).content.paragraphs[0].runs.pop_back(); },
         true},
        {"a page inserted before the current one, and typed on",
         [&](Copy& c) {
             Document d;
             d.push_object(frame("a cat inserted"));
             c.pages.insert(c.pages.begin() + 4, ui::Page(std::move(d)));
             // The insertion at index 4 moves the later pages on by one, so the current index now
             // names the page that stood at 14, which has no reference.
             typed(c, kCurrent);
         },
         false},
        {"typed on the current page once more", [&](Copy& c) { typed(c, kCurrent); }, false},
        {"and again", [&](Copy& c) { typed(c, kCurrent); }, true},
    };
    look();
    expect_fresh("the first look");
    // The first placement's note areas are read by the next look.
    look();
    for (const Case& c : edits) {
        c.edit(kept);
        look();
        expect_fresh(c.name);
        // A value here means the look found all the new revisions near the current page and read
        // no further; without one it went through every page. The results must be right either
        // way, which is why the freshness check comes first.
        EXPECT_EQ(caches.matches.watch.last_named().has_value(), c.near) << c.name;
        EXPECT_EQ(notes.pages.last_named().has_value(), c.near) << c.name;
    }
    // Another page current: typed there.
    current = 8;
    // Here only the results are checked, not which pages were read, because the pages that count
    // as near have moved along with the current one.
    typed(kept, 8);
    look();
    expect_fresh("typed on another current page");
}

// Whole frames (the history keys, the pass, the checkpoint and the reflow that lays the texts
// out again) with the find bar open: in every pass the count the bar is given equals the matches
// counted afresh at that moment, whatever changed the texts in the frames before.
struct FindFrames : ui_test::PassRig {
    // Sets up an app that renders without a real window. Each frame goes from app.render() through
    // the fake toolkit to the interface's pass, which calls the step hook below, where the count
    // is checked and a test's edit is run.
    FindFrames() : PassRig(3) {
        auto active = std::make_unique<app::Active>();
        active->presenter = std::make_unique<app_test::FakePresenter>();
        auto toolkit = std::make_unique<app_test::FakeToolkit>();
        // The app takes ownership two lines on, so a plain pointer is kept for feeding input. It
        // stays good while app.active holds the toolkit.
        toolkit_ = toolkit.get();
        toolkit->on_pass = [this](app::App& a) { ui.pass(a); };
        active->toolkit = std::move(toolkit);
        app.active = std::move(active);
        const char* texts[] = {"a cat and a hat", "the cat sat", "no match here"};
        for (std::size_t p = 0; p < 3; ++p) {
            // As after the user has seen every page: the frame lays out only the pages in view.
            Document d = page_of(texts[p]);
            document::relayout_doc_body(d, app.fonts, {});
            app.pages[p] = ui::Page(std::move(d));
        }
        app.shell.find.open = true;
        app.shell.find.query = "cat";
        // The replacement must not contain the query, so that each replacement lowers the count.
        app.shell.find.replacement = "dog";
        ui.memory().on_step = [this](ui::Pass& p, int n) {
            // At this step the pass's count is compared with a fresh one. The check stands before
            // the edit, so an edit that runs at step 15 or later is judged by the next pass.
            if (n == 15) {
                std::vector<const Document*> docs;
                for (const ui::Page& page : p.pages) docs.push_back(&page.doc);
                const std::size_t fresh = find::all_matches(docs, p.shell.find.query, p.shell.find.match_case).size();
                EXPECT_EQ(p.match_count, fresh) << "pass " << passes;
                counts.push_back(fresh);
                ++passes;
            }
            // The edit is taken out before it is called, so it runs once even if its step is
            // reached again.
            if (edit && n == edit_step) std::exchange(edit, nullptr)(p);
        };
    }
    static Document page_of(const char* text) {
        Document d;
        d.push_object(frame(text));
        return d;
    }
    // One frame whose pass runs `f` at its step `n`, after keys the previous pass saw.
    void frame_with(int n, std::function<void(ui::Pass&)> f, std::vector<ui::KeyPress> keys = {}) {
        // The edit is only stored here and runs inside render(), when the pass reaches step `n`.
        // The input is cleared afterwards, so a key press cannot repeat in the next frame.
        edit_step = n;
        edit = std::move(f);
        toolkit_->input = {std::move(keys), false};
        app.render();
        toolkit_->input = {};
    }
    // A frame without an edit. The hook tests for the empty function before calling it.
    void tick() { frame_with(0, nullptr); }
    // Every searched text on the pages has a layout: the counts are kept by the layouts.
    bool all_laid_out() const {
        for (const ui::Page& p : app.pages)
            for (const Object& o : p.doc.objects)
                if (const auto* f = o.get_if<ParagraphText>(); f && !f->layout) return false;
        return true;
    }

    test_layout::FixedLayout fixed;
    std::function<void(ui::Pass&)> edit;
    int edit_step = 0;
    std::size_t passes = 0;
    std::vector<std::size_t> counts;  // counted afresh, one per pass

private:
    app_test::FakeToolkit* toolkit_ = nullptr;
};

// Types at the end of the current page's first frame, as the canvas does.
void type_at_end(ui::Pass& p, const std::string& text) {
    // The first object must be a text frame. The length of its plain text serves as the caret's
    // end position, which holds for the ASCII texts used here.
    Document& d = p.page();
    const std::size_t end = d.objects[0].get_if<ParagraphText>()->content.plain_text().size();
    ui::enter_para_edit(d, 0, end);
    para_edit::insert(d, text);
}

// What every writer of a text does: the new text, its layout dropped and a new revision.
void write(ui::Page& page, const char* text) {
    // The text is not laid out again, so a page out of view stays without a layout until a frame
    // shows it. Two of the cases below are about that state.
    auto& f = *page.doc.objects[0].get_if<ParagraphText>();
    f.content = richtext::RichText::plain(text, 0, 12, kInk);
    document::mark_changed(f);
}

void stop_editing(ui::Pass& p) {
    // The undo case runs this before it presses the history keys, so that no text is being edited
    // when they arrive.
    p.page().edit_para.reset();
    p.page().selection.clear();
}

TEST(MatchCountInFrames, FollowsEveryWayTheTextsChange) {
    // The directory and the saved project must outlive all the cases, because the one that opens a
    // project reads the file long after it was written. Its four matches differ from the usual
    // two.
    test_files::TempDir dir;
    const auto other = dir.path() / "other.pgr";
    {
        std::vector<ui::Page> pages;
        pages.emplace_back(FindFrames::page_of("cat cat cat cat"));
        ui::Shell s;
        ASSERT_TRUE(ui::save_to(other, pages, 0, page::PageLayout{}, text::FontLibrary{}, s));
    }
    using Frames = std::vector<std::function<void(FindFrames&)>>;
    // Each case starts again from the three pages with two matches. Its functions run one frame at
    // a time, so a frame's change has been counted before the next one is made.
    const std::vector<std::pair<const char*, Frames>> cases = {
        {"typing on the current page",
         {[](FindFrames& f) { f.frame_with(22, [](ui::Pass& p) { type_at_end(p, " cat"); }); },
          [](FindFrames& f) { f.frame_with(22, [](ui::Pass& p) { type_at_end(p, "alog"); }); }}},
        {"undo and redo on the current page",
         {[](FindFrames& f) { f.frame_with(22, [](ui::Pass& p) { type_at_end(p, " cat"); }); },
          [](FindFrames& f) { f.frame_with(22, stop_editing); },
          [](FindFrames& f) { f.frame_with(0, nullptr, {{'z', true, false}}); },
          [](FindFrames& f) { f.frame_with(0, nullptr, {{'z', true, true}}); },
          [](FindFrames& f) { f.frame_with(0, nullptr, {{'z', true, false}}); }}},
        {"a page out of view written twice before it is laid out again",
         {[](FindFrames& f) { f.frame_with(22, [](ui::Pass& p) { write(p.pages[2], "cat"); }); },
          [](FindFrames& f) {
              // The first write must have left the page without a layout, or the second would not
              // test a text that changes twice while it has none.
              ASSERT_FALSE(f.app.pages[2].doc.objects[0].get_if<ParagraphText>()->layout);
              f.frame_with(22, [](ui::Pass& p) { write(p.pages[2], "cat cat"); });
          }}},
        {"a page written out of view, then written again as it comes into view and is laid out",
         {[](FindFrames& f) { f.frame_with(22, [](ui::Pass& p) { write(p.pages[2], "cat"); }); },
          [](FindFrames& f) {
              f.frame_with(22, [](ui::Pass& p) {
                  write(p.pages[2], "cat cat");
                  // The page change brings the page into view in the same frame as the write, so
                  // the text gets its layout after the new words are in. The check below makes
                  // sure that happened.
                  p.requests.page_change = 2;
              });
              ASSERT_TRUE(f.app.pages[2].doc.objects[0].get_if<ParagraphText>()->layout);
          }}},
        {"paste",
         {[](FindFrames& f) {
             f.frame_with(22, [](ui::Pass& p) {
                 Document& d = p.page();
                 ui::enter_para_edit(d, 0, 0);
                 // The two pasted matches go in front of the page's own, which raises the count
                 // from 2 to 4.
                 para_edit::Session s = para_edit::session(d);
                 para_edit::insert_richtext(s, richtext::RichText::plain("cat cat ", 0, 12, kInk));
             });
         }}},
        {"Replace, then Replace All",
         {[](FindFrames& f) { f.frame_with(15, [](ui::Pass& p) { p.requests.find_step = ui::FindStep::Replace; }); },
          [](FindFrames& f) { f.frame_with(15, [](ui::Pass& p) { p.requests.find_step = ui::FindStep::ReplaceAll; }); }}},
        {"a page inserted, then a frame with a match put on it",
         {[](FindFrames& f) {
              // The page is added first and filled in the next frame, so a pass sees the document
              // with one page more but the same count.
              f.frame_with(2, [](ui::Pass& p) { ui::insert_page_after(p.pages, p.current, p.shell.unsaved); });
          },
          [](FindFrames& f) {
              f.frame_with(22, [](ui::Pass& p) {
                  p.page().push_object(frame("cat"));
                  stop_editing(p);
              });
          }}},
        {"pages reordered, then one deleted",
         {[](FindFrames& f) { f.frame_with(2, [](ui::Pass& p) { std::swap(p.pages[0], p.pages[2]); }); },
          [](FindFrames& f) {
              f.frame_with(2, [](ui::Pass& p) {
                  // After the swap, "the cat sat" is still the middle page. Deleting it leaves one
                  // match, on the page that moved to the end.
                  p.current = 1;
                  ui::delete_current_page(p.pages, p.current, p.shell.unsaved);
              });
          }}},
        {"another project opened",
         {[&](FindFrames& f) {
             f.frame_with(15, [&](ui::Pass& p) { p.requests.file_action = ui::file_action::OpenPath{other}; });
         }}},
        {"a text file imported",
         {[](FindFrames& f) {
             f.frame_with(42, [](ui::Pass& p) {
                 const std::string text = "cat\ncat\ncat\ncat\ncat";
                 // The import is built from bytes in memory; the path is only a name for it, and
                 // nothing has to exist there.
                 p.shell.text_import = ui::TextImport{{text.begin(), text.end()}, "/home/u/cats.txt", "utf8", "UTF-8"};
                 ui::import_text(p.pages, p.current, p.layout, p.fonts, p.shell);
             });
         }}},
    };
    for (const auto& [name, frames] : cases) {
        SCOPED_TRACE(name);
        FindFrames f;
        // Two quiet frames, so that the caches are filled and the texts laid out before the first
        // change.
        f.tick();
        f.tick();
        ASSERT_TRUE(f.all_laid_out());
        for (const auto& run : frames) run(f);
        // An edit made after step 15 is not in its own frame's count, so a further frame is needed
        // to judge it. The second one checks that the count stays right when nothing more happens.
        f.tick();
        f.tick();
        // The case changed what is found, so that a count kept too long would have shown.
        EXPECT_GT(std::set<std::size_t>(f.counts.begin(), f.counts.end()).size(), 1u)
            << ::testing::PrintToString(f.counts);
    }
}

// A body story over several pages: typing on the first page settles text into the frames of
// the pages after it in the same pass; the count follows in the next.
TEST(MatchCountInFrames, FollowsTheBodyFlowOntoOtherPages) {
    FindFrames f;
    // Leaves one page, which is then replaced by an empty document, so that every match counted
    // later comes from the body text.
    f.app.pages.erase(f.app.pages.begin() + 1, f.app.pages.end());
    f.app.pages[0] = ui::Page(Document{});
    ui::UiPages list(f.app.pages, f.app.current);
    // Gives the first page its body frame. Without it the typing below would dereference an empty
    // body_frame_index.
    body::ensure_body_through(
        list, 0, f.app.layout, [&](std::size_t i) { return body::mirrored_margins(f.app.layout, i); },
        ui::body_defaults(f.app.pages[0].doc));
    f.app.tool = tools::Tool::BodyText;
    // 80 lines of 40 characters with a match on each: more than one body frame holds.
    std::string text;
    // 36 letters, "cat" and a line break make 40 characters; the last line goes without a break so
    // that no empty line follows. This gives 80 matches.
    for (int i = 0; i < 80; ++i) text += std::string(36, 'x') + "cat" + (i + 1 < 80 ? "\n" : "");
    // Types into the body frame as the canvas would: `at_start` puts the text in front of what is
    // there, and otherwise the old content is selected and deleted first.
    const auto type = [&](const std::string& t, bool at_start) {
        f.frame_with(22, [t, at_start](ui::Pass& p) {
            Document& d = p.page();
            const std::size_t frame = *body::body_frame_index(d);
            ui::enter_para_edit(d, frame, 0);
            if (!at_start) {
                para_edit::select_all(d);
                para_edit::delete_selection(d);
            }
            para_edit::insert(d, t);
            // The request carries the frame and the caret as they stand after the insertion, so
            // that the pass can settle the flow from there.
            p.requests.body_edit = std::pair{frame, d.caret};
        });
    };
    f.tick();
    type(text, false);
    f.tick();
    // The later checks need text that has already flowed onto another page, so the test stops here
    // if it has not.
    ASSERT_GE(f.app.pages.size(), 2u);
    // Lines typed at the start push matches from page to page and onto a new one.
    std::string more;
    // 40 lines with two matches each add 80 to the 80 already in the story, which gives the 160
    // expected below.
    for (int i = 0; i < 40; ++i) more += "cat cat\n";
    // The earlier typing may have left another page current, and this text has to go in at the
    // start of the story.
    f.app.current = 0;
    type(more, true);
    f.tick();
    f.tick();
    EXPECT_GE(f.app.pages.size(), 3u);
    EXPECT_EQ(f.counts.back(), 160u);
    // The first count was taken while the body was still empty. If it equalled the last, a count
    // that never moved would pass.
    EXPECT_NE(f.counts.front(), f.counts.back());
    // A character typed inside a line, where no page's share of the text changes: settling
    // the body writes no text but the typed one, so the next pass reads only the pages around.
    const std::size_t pages = f.app.pages.size();
    f.app.current = 0;
    f.frame_with(22, [](ui::Pass& p) {
        Document& d = p.page();
        const std::size_t frame = *body::body_frame_index(d);
        // Position 1 lies inside the story's first "cat", so the "y" makes it "cyat" and the count
        // falls from 160 to 159.
        ui::enter_para_edit(d, frame, 1);
        para_edit::insert(d, "y");
        p.requests.body_edit = std::pair{frame, d.caret};
    });
    f.tick();
    // The same number of pages supports the premise that the letter moved no text between them, on
    // which the last check depends.
    EXPECT_EQ(f.app.pages.size(), pages);
    EXPECT_EQ(f.counts.back(), 159u);
    const auto* caches = f.ui.memory().find(ui::mem::kPassCaches);
    // The memory holds a pointer to the caches, so both the entry and what it points to have to be
    // there.
    ASSERT_TRUE(caches && *caches);
    // The last look must have found all the new revisions near the current page. Had settling the
    // body marked other texts as written, it might have had to read every page.
    EXPECT_TRUE((*caches)->matches.watch.last_named().has_value());
}

}  // namespace
