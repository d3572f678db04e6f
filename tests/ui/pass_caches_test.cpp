// What the pass keeps from frame to frame: the match count, the note placement and the
// full-text column are each equal to what is computed afresh, through a series of edits, and are
// not computed again while nothing they read changed.
#include "ui/pass.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editing/find.h"
#include "test_layout.h"
#include "text/text.h"
#include "ui/project_files.h"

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

richtext::RichText& text_of(std::vector<ui::Page>& pages, std::size_t p, std::size_t o) {
    return pages[p].doc.objects[o].get_if<ParagraphText>()->content;
}

std::vector<ui::Page> three_pages() {
    std::vector<ui::Page> pages;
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
    };
    std::vector<ui::Page> pages = three_pages();
    ui::Shell shell;
    shell.find.open = true;
    shell.find.query = "cat";
    ui::PassCaches caches;
    for (const auto& [name, edit] : edits) {
        edit(pages, shell);
        std::vector<const Document*> docs;
        for (const ui::Page& p : pages) docs.push_back(&p.doc);
        const std::size_t fresh = find::all_matches(docs, shell.find.query, shell.find.match_case).size();
        EXPECT_EQ(ui::match_count(pages, shell.find, caches), fresh) << name;
    }
    shell.find.open = false;
    EXPECT_EQ(ui::match_count(pages, shell.find, caches), 0u);
    shell.find.open = true;
    shell.find.query.clear();
    EXPECT_EQ(ui::match_count(pages, shell.find, caches), 0u);
}

// Pages with footnote references, and a shell holding those notes.
struct Notes {
    Notes() {
        pages = three_pages();
        for (std::uint32_t id : {1u, 2u}) {
            shell.notes[id] = notes::Note{richtext::RichText::plain("note", 0, 9, kInk), 1};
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
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"nothing", [](auto&, auto&) {}},
        {"a reference removed", [](auto& p, auto&) { text_of(p, 1, 0).paragraphs[0].runs.pop_back(); }},
        {"nothing again", [](auto&, auto&) {}},
        {"a reference moved to page 0",
         [](auto& p, auto&) {
             richtext::TextRun r = text_of(p, 0, 0).paragraphs[0].runs[0];
             r.note = 1;
             text_of(p, 0, 0).paragraphs[0].runs.push_back(r);
         }},
        {"a note dropped from the map", [](auto&, auto& s) { s.notes.erase(2); }},
        {"the note back", [](auto&, auto& s) { s.notes[2] = notes::Note{richtext::RichText::plain("back", 0, 9, kInk), 1}; }},
        {"the placement forgotten", [](auto&, auto& s) { s.note_layout_key.clear(); }},
        {"a page inserted before", [](auto& p, auto&) { p.insert(p.begin(), ui::Page(Document{})); }},
    };
    Notes watched, fresh;
    ui::NoteRefsWatch watch;
    for (const auto& [name, edit] : edits) {
        edit(watched.pages, watched.shell);
        edit(fresh.pages, fresh.shell);
        ui::recompose_notes(watched.pages, watched.shell, watched.layout, watch);
        ui::recompose_notes(fresh.pages, fresh.shell, fresh.layout);
        EXPECT_EQ(watched.shell.note_layout_key, fresh.shell.note_layout_key) << name;
        ASSERT_EQ(watched.pages.size(), fresh.pages.size());
        for (std::size_t i = 0; i < fresh.pages.size(); ++i)
            EXPECT_EQ(watched.pages[i].doc.objects, fresh.pages[i].doc.objects) << name << " page " << i;
    }
}

class FullTextColumnCache : public ::testing::Test, public test_layout::FixedLayout {
protected:
    FullTextColumnCache() : pages(three_pages()) {}
    std::vector<immersive::Placed> fresh() {
        std::vector<const Document*> docs;
        for (const ui::Page& p : pages) docs.push_back(&p.doc);
        immersive::LayoutCache cache;
        const double column = immersive::page_column_width(pages[0].doc, layout, 0);
        return immersive::placements(docs, fonts, column, ui::FullTextColumn::scale(1000, column), cache);
    }
    std::vector<immersive::Placed> kept() {
        column.begin_pass();
        const auto b = column.blocks(pages, 0, layout, fonts, 1000);
        return {b.begin(), b.end()};
    }
    std::vector<ui::Page> pages;
    page::PageLayout layout;
    text::FontLibrary fonts;
    ui::FullTextColumn column;
};

TEST_F(FullTextColumnCache, KeptWhileNothingChangesAndEqualToFreshBlocks) {
    struct Case {
        const char* name;
        std::function<void()> edit;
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
             Object o = frame("area");
             o.get_if<ParagraphText>()->frame.note_area = true;
             pages[0].doc.push_object(std::move(o));
         },
         false},
        {"a page removed", [&] { pages.pop_back(); }, true},
        {"the selection only", [&] { pages[0].doc.select_only(0); }, false},
    };
    (void)kept();
    for (const Case& c : edits) {
        const std::size_t before = column.made();
        c.edit();
        EXPECT_EQ(kept(), fresh()) << c.name;
        EXPECT_EQ(column.made(), before + (c.made ? 1 : 0)) << c.name;
        // Asked again in the next pass: nothing is made.
        EXPECT_EQ(kept(), fresh()) << c.name;
        EXPECT_EQ(column.made(), before + (c.made ? 1 : 0)) << c.name;
    }
    // Another width makes them again.
    const std::size_t before = column.made();
    column.begin_pass();
    (void)column.blocks(pages, 0, layout, fonts, 800);
    EXPECT_EQ(column.made(), before + 1);
}

}  // namespace
