// The find bar's match count kept per searched text: after every kind of change it equals a
// count made afresh over all pages, and only the texts the change touched are searched again.
#include "ui/shell/pass.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editing/find.h"
#include "model/history.h"
#include "text/laid_out.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;

const color::Hsva kInk = richtext::default_text_color();

// Object o must be a text frame: get_if gives a null pointer for another kind, and it is
// dereferenced here unchecked.
ParagraphText& frame_of(std::vector<ui::Page>& pages, std::size_t p, std::size_t o = 0) {
    return *pages[p].doc.objects[o].get_if<ParagraphText>();
}

// A frame as the reflow leaves it: with a layout of its text.
Object laid_out_frame(const std::string& text) {
    ParagraphText f;
    f.frame.kind.kind = document::FrameKind::Box{200};
    f.frame.height = 200;
    f.content = richtext::RichText::plain(text, 0, 12, kInk);
    // An empty layout is enough, since these helpers look only at whether one is set.
    f.layout = std::make_shared<const text_layout::LaidOut>();
    return Object(std::move(f));
}

Document page_of(const std::string& text) {
    Document d;
    d.push_object(laid_out_frame(text));
    return d;
}

// What a writer does: new characters, the layout dropped and a new revision.
void write(ParagraphText& f, const std::string& text) {
    f.content = richtext::RichText::plain(text, 0, 12, kInk);
    document::mark_changed(f);
}

// What the reflow does afterwards for every frame without a layout.
void relayout(std::vector<ui::Page>& pages) {
    for (ui::Page& p : pages)
        for (Object& o : p.doc.objects)
            if (auto* f = o.get_if<ParagraphText>(); f && !f->layout)
                f->layout = std::make_shared<const text_layout::LaidOut>();
}

// The reference to compare with: it searches all pages in one call and goes past the caches. It
// reads the query and the case setting from find, so it follows the changes made to them.
std::size_t fresh_count(const std::vector<ui::Page>& pages, const ui::FindState& find) {
    std::vector<const Document*> docs;
    for (const ui::Page& p : pages) docs.push_back(&p.doc);
    return find::all_matches(docs, find.query, find.match_case).size();
}

// histories runs parallel to pages, index by index, so a change that inserts, erases or swaps a
// page does the same to its history. Each page starts with three matches, Cat, cat and CAT, which
// makes 60 for the first count.
struct Book {
    std::vector<ui::Page> pages;
    std::vector<history::History> histories;
    ui::FindState find;
    ui::PassCaches caches;
    std::size_t current = 0;

    Book() {
        for (int i = 0; i < 20; ++i)
            pages.emplace_back(page_of("Cat " + std::to_string(i) + ": the cat sat on the CAT mat."));
        for (const ui::Page& p : pages) histories.emplace_back(p.doc);
        find.open = true;
        find.query = "cat";
    }
    // Every call uses the same caches, so what one count keeps is there for the next, and
    // caches.matches.recounted tells how many texts the latest call searched.
    std::size_t count() { return ui::match_count(pages, current, find, caches); }
};

// A change is applied to the book as the changes before it left it, so the order of the table
// matters.
struct Change {
    const char* name;
    std::function<void(Book&)> apply;
    bool relaid;             // the reflow runs before the count
    std::size_t recounted;   // texts searched again
};

TEST(MatchCountPerText, EqualsAFreshCountAndSearchesOnlyWhatChanged) {
    // The texts number 20 at first; one page is inserted, one deleted and one frame added, which
    // leaves 21. That is the number searched again whenever the query or the case setting changes,
    // since a kept count holds for one query only. A layout added to an unchanged text costs no
    // search.
    const std::vector<Change> changes = {
        {"nothing", [](Book&) {}, true, 0},
        {"a keystroke", [](Book& b) { write(frame_of(b.pages, 7), "Cat 7: the cat sat on the CAT mat.x"); }, false, 1},
        {"the same text laid out again", [](Book&) {}, true, 0},
        {"a match typed", [](Book& b) { write(frame_of(b.pages, 7), "cat cat cat"); }, true, 1},
        {"a match typed across two frames",
         [](Book& b) {
             // The word is split over two texts, and both were written, so both are searched
             // again.
             write(frame_of(b.pages, 3), "ca");
             write(frame_of(b.pages, 4), "t");
         },
         true, 2},
        {"a page inserted",
         [](Book& b) {
             // The page goes in first, because the history on the next line is made from
             // b.pages[2], which by then is the new page.
             b.pages.insert(b.pages.begin() + 2, ui::Page(page_of("a new cat")));
             b.histories.insert(b.histories.begin() + 2, history::History(b.pages[2].doc));
         },
         true, 1},
        {"a page deleted",
         [](Book& b) {
             // Every later page moves down one index, yet nothing is searched again: a kept count
             // has to follow its text and not its place.
             b.pages.erase(b.pages.begin());
             b.histories.erase(b.histories.begin());
         },
         true, 0},
        {"pages moved", [](Book& b) { std::swap(b.pages[1], b.pages[10]); std::swap(b.histories[1], b.histories[10]); },
         true, 0},
        {"a frame added to a page", [](Book& b) { b.pages[5].doc.push_object(laid_out_frame("CATCAT")); }, true, 1},
        {"a text written and undone",
         [](Book& b) {
             b.histories[6].checkpoint(b.pages[6].doc, false);
             write(frame_of(b.pages, 6), "no match");
             b.histories[6].checkpoint(b.pages[6].doc, false);
             // This count makes the cache take in the written text. The undo then changes the text
             // once more, and the single search expected in the table is the one for the text
             // brought back.
             ASSERT_EQ(b.count(), fresh_count(b.pages, b.find));
             ASSERT_TRUE(b.histories[6].undo(b.pages[6].doc));
         },
         false, 1},
        {"a text without a layout yet", [](Book& b) { write(frame_of(b.pages, 8), "cat"); }, false, 1},
        {"that text unchanged", [](Book&) {}, false, 0},
        {"that text laid out", [](Book&) {}, true, 0},
        {"a longer query", [](Book& b) { b.find.query = "cat sat"; }, true, 21},
        {"match case", [](Book& b) { b.find.query = "CAT"; b.find.match_case = true; }, true, 21},
        {"case ignored again", [](Book& b) { b.find.match_case = false; }, true, 21},
        {"a query over a paragraph break",
         [](Book& b) {
             // The copied paragraph puts "mat." at the end of one paragraph and "Cat" at the start
             // of the next, so the query below has a match across the break.
             frame_of(b.pages, 0).content.paragraphs.push_back(frame_of(b.pages, 0).content.paragraphs[0]);
             // The content was altered directly and not through write, so the new revision has to
             // be set by hand, or the kept count would look current.
             document::mark_changed(frame_of(b.pages, 0));
             b.find.query = "mat.\nCat";
         },
         true, 21},
        {"a query with a letter of two lower-case characters", [](Book& b) { b.find.query = "İ"; write(frame_of(b.pages, 1), "i̇ İ"); },
         true, 21},
    };
    Book b;
    // This first count fills the cache; without it the change named "nothing" would search every
    // text instead of none.
    ASSERT_EQ(b.count(), fresh_count(b.pages, b.find));
    for (const Change& c : changes) {
        c.apply(b);
        // When this is skipped, the written frame still has no layout, as in the pass right after
        // a keystroke, and the count must be right all the same.
        if (c.relaid) relayout(b.pages);
        EXPECT_EQ(b.count(), fresh_count(b.pages, b.find)) << c.name;
        EXPECT_EQ(b.caches.matches.recounted, c.recounted) << c.name;
        // The next pass with nothing changed searches nothing.
        EXPECT_EQ(b.count(), fresh_count(b.pages, b.find)) << c.name;
        EXPECT_EQ(b.caches.matches.recounted, 0u) << c.name;
    }
}

// Closing the bar lets go of what was kept; opening it again counts everything afresh.
TEST(MatchCountPerText, ClosedBarKeepsNothing) {
    Book b;
    ASSERT_GT(b.count(), 0u);
    b.find.open = false;
    EXPECT_EQ(b.count(), 0u);
    EXPECT_TRUE(b.caches.matches.seen.empty());
    // The text changes while the bar is closed, so a count kept from before would be wrong on
    // reopening.
    write(frame_of(b.pages, 0), "cat cat");
    relayout(b.pages);
    b.find.open = true;
    EXPECT_EQ(b.count(), fresh_count(b.pages, b.find));
    // All 20 texts are searched and not just the one written, which shows that nothing outlived
    // the closing.
    EXPECT_EQ(b.caches.matches.recounted, b.pages.size());
}

}  // namespace
