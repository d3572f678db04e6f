// The find bar's steps over the pages: where Next and Previous go, what Replace and Replace All
// change, case rules and the texts that are not searched.
#include "ui/text/find.h"

#include <gtest/gtest.h>

#include "model/document.h"
#include "ui/pages/master_edit.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;
using ui::FindStep;

Object frame(std::string text) {
    ParagraphText f;
    f.frame.kind = document::FrameKind::Box{200};
    f.content = richtext::RichText::plain(std::move(text), 0, 12, richtext::default_text_color());
    return Object(std::move(f));
}

// Point text is edited through `edit_text` and a frame through `edit_para`, so the tests need both
// kinds to see that a step picks the right one.
Object point_text(std::string text) {
    document::TextObject t;
    t.content = richtext::RichText::plain(std::move(text), 0, 12, richtext::default_text_color());
    return Object(std::move(t));
}

// Pages of texts: each inner list is one page's objects.
struct Doc {
    // Objects are pushed in the order listed, so an object's place in the inner list is the index
    // that `text()` takes and `at()` reports. No page starts with an edited object, so a first
    // Next has no position to go on from.
    explicit Doc(std::vector<std::vector<Object>> content, std::string query, std::string replacement = "") {
        for (auto& objects : content) {
            Document d;
            for (auto& o : objects) d.push_object(std::move(o));
            pages.emplace_back(std::move(d));
        }
        shell.find.query = std::move(query);
        shell.find.replacement = std::move(replacement);
        shell.find.open = true;
    }
    void step(FindStep s) { ui::run_find_step(s, pages, current, shell); }
    // (page, object, anchor, caret) of the edited text.
    std::tuple<std::size_t, std::size_t, std::size_t, std::size_t> at() const {
        const Document& d = pages[current].doc;
        // 99 stands for "nothing edited", an index no page here reaches. Anchor and caret are
        // reported even then, so they mean something only next to a real object index.
        const std::size_t o = d.edit_para ? *d.edit_para : d.edit_text ? *d.edit_text : 99;
        return {current, o, d.anchor, d.caret};
    }
    // The object must be a frame or point text: for other kinds the second `get_if` has nothing to
    // point at. Groups and tables are therefore read directly in the test that uses them.
    std::string text(std::size_t page, std::size_t object) const {
        const Object& o = pages[page].doc.objects[object];
        if (const auto* f = o.get_if<ParagraphText>()) return f->content.plain_text();
        return o.get_if<document::TextObject>()->text();
    }

    std::vector<ui::Page> pages;
    // Index of the page shown. A step moves it along with the selection when the match lies on
    // another page.
    std::size_t current = 0;
    ui::Shell shell;
};

using At = std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>;

// Three matches in document order: 0 to 3 and 8 to 11 on the first page, 2 to 5 on the second. The
// fourth Next has to come back to the first, and Previous from there has to go to the last.
TEST(FindStep, NextAndPreviousWrapAroundTheDocument) {
    Doc d({{frame("cat and cat")}, {point_text("a cat")}}, "cat");
    d.step(FindStep::Next);
    EXPECT_EQ(d.at(), (At{0, 0, 0, 3})) << "nothing edited: the first match";
    EXPECT_TRUE(d.shell.keep_editing);
    d.step(FindStep::Next);
    EXPECT_EQ(d.at(), (At{0, 0, 8, 11})) << "from a selected match, the following one";
    d.step(FindStep::Next);
    EXPECT_EQ(d.at(), (At{1, 0, 2, 5}));
    EXPECT_TRUE(d.pages[1].doc.edit_text) << "point text edited as point text";
    d.step(FindStep::Next);
    EXPECT_EQ(d.at(), (At{0, 0, 0, 3})) << "after the last, the first";
    d.step(FindStep::Previous);
    EXPECT_EQ(d.at(), (At{1, 0, 2, 5})) << "before the first, the last";
    d.step(FindStep::Previous);
    EXPECT_EQ(d.at(), (At{0, 0, 8, 11}));
}

// Anchor and caret are equal, so no match is selected and Replace takes the document's first
// match, not the nearest one. "one two one" becomes "1 two one", which moves the remaining "one"
// from 8 to 6, hence the selection 6 to 9. The second call finds that match selected, replaces it
// and moves on to page index 1.
TEST(FindStep, ReplaceWithNothingSelectedReplacesTheFirstMatchAndSelectsTheNext) {
    Doc d({{frame("one two one")}, {frame("one")}}, "one", "1");
    d.pages[1].doc.edit_para = 0;  // the caret is past the first match, on page 2
    d.pages[1].doc.caret = d.pages[1].doc.anchor = 3;
    d.current = 1;
    d.step(FindStep::Replace);
    EXPECT_EQ(d.text(0, 0), "1 two one");
    EXPECT_EQ(d.at(), (At{0, 0, 6, 9}));
    d.step(FindStep::Replace);
    EXPECT_EQ(d.text(0, 0), "1 two 1");
    EXPECT_EQ(d.at(), (At{1, 0, 0, 3}));
}

// The replacement contains the query, so a search that looked again at what it had just written
// would find new matches without end. "bab" must become "baab": one "a" turned into two, and
// neither of those replaced again.
TEST(FindStep, ReplaceAllReplacesEachOriginalMatchOnce) {
    Doc d({{frame("a-a"), point_text("xa")}, {frame("bab")}}, "a", "aa");
    d.step(FindStep::ReplaceAll);
    EXPECT_EQ(d.text(0, 0), "aa-aa");
    EXPECT_EQ(d.text(0, 1), "xaa");
    EXPECT_EQ(d.text(1, 0), "baab");
    EXPECT_TRUE(d.shell.unsaved) << "pages besides the current one changed";
}

TEST(FindStep, ReplaceAndReplaceAllResults) {
    struct Case {
        const char* what;
        FindStep step;
        std::string query, replacement;
        std::vector<std::string> before;  // one frame per page
        std::size_t selected_page;        // its first match selected first; 9: nothing edited
        std::vector<std::string> after;
        // Compared for Replace alone. After "ab ab" turns into "X ab" the next match is at 2 to 4.
        // Deleting "ab" from "xab" leaves no match, so the caret rests at 1, where the deleted
        // text began.
        At ends;
    };
    const Case cases[] = {
        {"a selected match is replaced, the following one selected", FindStep::Replace, "ab", "X",
         {"ab ab", "ab"}, 0, {"X ab", "ab"}, {0, 0, 2, 4}},
        {"the last selected match wraps to the first", FindStep::Replace, "ab", "X", {"ab ab", "ab"}, 1,
         {"ab ab", "X"}, {0, 0, 0, 2}},
        {"an empty replacement deletes", FindStep::Replace, "ab", "", {"xab", "y"}, 9, {"x", "y"}, {0, 0, 1, 1}},
        {"case off: every spelling once, none again", FindStep::ReplaceAll, "color", "Color",
         {"color COLOR", "Color color"}, 9, {"Color Color", "Color Color"}, {0, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<Object>> content;
        for (const std::string& t : c.before) {
            content.emplace_back();
            content.back().push_back(frame(t));
        }
        Doc d(std::move(content), c.query, c.replacement);
        if (c.selected_page != 9) {
            // The page's first match selected.
            d.current = c.selected_page;
            document::Document& page = d.pages[d.current].doc;
            page.edit_para = 0;
            // `find` compares exact case, so a row that selects a match must spell the query as
            // its page does. The result is the same anchor and caret that a step would leave on
            // that match.
            page.anchor = d.text(d.current, 0).find(c.query);
            page.caret = page.anchor + c.query.size();
        }
        d.step(c.step);
        for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(d.text(i, 0), c.after[i]) << "page " << i;
        if (c.step == FindStep::Replace) EXPECT_EQ(d.at(), c.ends);
    }
}

// "#" does not occur in the frame's text, so counting it gives the number of replacements: three
// for "Word word WORD" without case, one with it. The group and the table hold "Word" exactly, so
// under the query "Word" they would change too if they were searched.
TEST(FindStep, CaseRulesAndUnsearchedTexts) {
    struct Case {
        const char* what;
        bool match_case;
        std::string query;
        std::size_t replaced;
    };
    const Case cases[] = {
        {"without case, every spelling", false, "Word", 3},
        {"with case, only the same", true, "Word", 1},
        {"with case, lower", true, "word", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document::Group g;
        g.children.push_back(frame("Word"));
        document::TableObject t;
        t.col_widths = {40};
        t.cells.assign(1, std::vector<document::TableCell>(1));
        t.cells[0][0].content = richtext::RichText::plain("Word", 0, 12, richtext::default_text_color());
        Doc d({{frame("Word word WORD"), Object(std::move(g)), Object(std::move(t))}}, c.query, "#");
        d.shell.find.match_case = c.match_case;
        d.step(FindStep::ReplaceAll);
        const std::string got = d.text(0, 0);
        EXPECT_EQ(std::size_t(std::count(got.begin(), got.end(), '#')), c.replaced);
        EXPECT_EQ(d.pages[0].doc.objects[1].get_if<document::Group>()->children[0].get_if<ParagraphText>()->content.plain_text(), "Word")
            << "grouped text is not searched";
        EXPECT_EQ(d.pages[0].doc.objects[2].get_if<document::TableObject>()->cells[0][0].content.plain_text(), "Word")
            << "table text is not searched";
    }
}

// One `Doc` takes all four steps in turn, so a change made by an earlier step would still show at
// the end. An empty query must count as no match, or Replace All would put "x" into "abc".
TEST(FindStep, EmptyQueryOrNoMatchDoesNothing) {
    for (const char* q : {"", "zzz"}) {
        Doc d({{frame("abc")}}, q, "x");
        for (FindStep s : {FindStep::Next, FindStep::Previous, FindStep::Replace, FindStep::ReplaceAll}) d.step(s);
        EXPECT_EQ(d.text(0, 0), "abc");
        EXPECT_FALSE(d.pages[0].doc.edit_para);
    }
}

TEST(FindStep, ASearchWithoutMatchStaysInMasterEditing) {
    // The master's own text is not searched: "master" is found nowhere.
    document::Master master;
    // The query equals the master's text, and entering master editing puts that text in the place
    // of page 1. A search that read the pages as they stand would find it there, so it has to look
    // at the parked page instead.
    master.page.push_object(frame("master"));
    for (FindStep s : {FindStep::Next, FindStep::Previous, FindStep::Replace, FindStep::ReplaceAll}) {
        Doc d({{frame("here")}, {frame("there")}}, "master", "x");
        d.shell.masters.push_back({"A", master});
        d.current = 1;
        ui::enter_master_edit(d.pages, d.current, d.shell, 0, 0);
        d.step(s);
        EXPECT_EQ(d.shell.master_edit, (std::pair<std::size_t, std::uint8_t>{0, 0}));
        EXPECT_FALSE(d.shell.unsaved);
        EXPECT_EQ(d.text(1, 0), "master") << "the master is still in the current page's place";
        ASSERT_TRUE(d.shell.parked_page);
        EXPECT_EQ(d.shell.parked_page->doc.objects[0].get_if<ParagraphText>()->content.plain_text(), "there");
    }
}

// The master is empty and "here" does not contain "there", so the one match is in the parked page.
// Its reported place is page index 1, the slot it was parked from.
TEST(FindStep, AMatchInTheParkedPageLeavesMasterEditing) {
    Doc d({{frame("here")}, {frame("there")}}, "there");
    d.shell.masters.push_back({"A", document::Master{}});
    d.current = 1;
    ui::enter_master_edit(d.pages, d.current, d.shell, 0, 0);
    d.step(FindStep::Next);
    EXPECT_FALSE(d.shell.master_edit);
    EXPECT_EQ(d.at(), (At{1, 0, 0, 5})) << "found in the page that was parked";
}

// "there" also contains "here", at 1 to 5, but nothing is edited, so the step goes to the
// document's first match, on page 0. The parked page has to return to slot 1, the page being left,
// and not to the page the step goes to.
TEST(FindStep, LeavesMasterEditingBeforeGoingToAnotherPage) {
    Doc d({{frame("here")}, {frame("there")}}, "here");
    d.shell.masters.push_back({"A", document::Master{}});
    d.current = 1;
    ui::enter_master_edit(d.pages, d.current, d.shell, 0, 0);
    d.step(FindStep::Next);
    EXPECT_FALSE(d.shell.master_edit);
    EXPECT_EQ(d.text(1, 0), "there") << "the parked page is back where it was";
    EXPECT_EQ(d.at(), (At{0, 0, 0, 4}));
}

}  // namespace
