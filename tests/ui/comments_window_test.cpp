// Comments on text: who and when a comment is by, where its marks lie, adding, replying,
// deleting with undo, going to it across pages and out of master editing, and what the window
// lists.
#include "ui/text/comments_window.h"

#include <gtest/gtest.h>

#include <map>

#include "base/utf8.h"
#include "model/comments.h"
#include "ui/pages/master_edit.h"
#include "ui/drawn_at.h"
#include "ui/pass_rig.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;

// The tests set marks by hand through paragraphs[0].runs[0] of the result, so the text should be
// one that yields at least one run.
Object frame(std::string text) {
    ParagraphText f;
    f.frame.kind = document::FrameKind::Box{200};
    f.content = richtext::RichText::plain(std::move(text), 0, 12, richtext::default_text_color());
    return Object(std::move(f));
}

// Only a ParagraphText or a TextObject may come in: the second lookup is dereferenced unchecked,
// so a group or a table would be a null pointer here. The reference points into the object and
// lasts no longer than it.
const richtext::RichText& text_of(const Object& o) {
    if (const auto* f = o.get_if<ParagraphText>()) return f->content;
    return o.get_if<document::TextObject>()->content;
}

// The marked stretches of a top-level text.
std::vector<comments::Range> marks(const Document& d, std::size_t object) { return comments::ranges(text_of(d.objects[object])); }

// Both lookups capture their data by value, so the result outlives the arguments. A name missing
// from the map gives nullopt while an empty value is handed over as it is, and the byline cases
// rely on that difference.
ui::BylineSources sources(std::map<std::string, std::string> env, std::int64_t now) {
    return {[env](const char* name) -> std::optional<std::string> {
                if (auto it = env.find(name); it != env.end()) return it->second;
                return std::nullopt;
            },
            [now] { return now; }};
}

// 86400 seconds is one day after the epoch, so each comment or reply made with these sources is
// dated 1970-01-02T00:00:00Z.
const ui::BylineSources kTestSources = sources({{"USER", "ann"}}, 86400);

// Pages of frames, the first frame of the current page edited with [anchor, caret) selected.
struct Comments {
    // Every text becomes a page of its own with the frame as object 0, so the page index in a test
    // is the position of its text in the list.
    explicit Comments(std::vector<std::string> texts) {
        for (std::string& t : texts) {
            Document d;
            d.push_object(frame(std::move(t)));
            pages.emplace_back(std::move(d));
        }
    }
    // Object 0 is the frame that the constructor pushed. The offsets are half open: 6 to 11 in
    // "hello world" selects "world", and equal offsets leave a bare caret. The page also becomes
    // the current one, which is where add() puts its comment.
    void select(std::size_t page, std::size_t from, std::size_t to) {
        current = page;
        Document& d = pages[page].doc;
        d.edit_para = 0;
        d.anchor = from;
        d.caret = to;
    }
    // The text goes through the shell's draft, as typed text does, so a refused comment leaves it
    // there for the test to look at. Call select() first, since the mark goes on the selection of
    // the current page.
    void add(std::string text) {
        shell.comment_draft = std::move(text);
        ui::add_comment(pages[current], shell, kTestSources);
    }
    // Worked out afresh from the marks on each call; a list taken before a change does not follow
    // it.
    std::vector<std::uint32_t> live() { return ui::live_comments(ui::page_documents(pages, current, shell), shell); }

    std::vector<ui::Page> pages;
    std::size_t current = 0;
    ui::Shell shell;
};

TEST(CommentByline, AuthorFromTheEnvironmentAndTheDateInUtc) {
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so this value has to be passed over
    // for the next source.
    const std::string bad = "\xff\xfe";
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::int64_t now;
        std::string author, date;
    };
    // The times are picked for the edges of the calendar: a negative clock is held at the epoch,
    // 2000 is a leap year although it ends a century, and 1704067199 is the last second before
    // 2024. For 1709211909, 47109 seconds into 29 February 2024 make 13:05:09.
    const Case cases[] = {
        {"USER first", {{"USER", "ann"}, {"USERNAME", "bob"}}, 0, "ann", "1970-01-01T00:00:00Z"},
        {"an empty USER counts", {{"USER", ""}, {"USERNAME", "bob"}}, 1, "", "1970-01-01T00:00:01Z"},
        {"USER not UTF-8: USERNAME", {{"USER", bad}, {"USERNAME", "bob"}}, 1709211909, "bob", "2024-02-29T13:05:09Z"},
        {"neither valid", {{"USER", bad}, {"USERNAME", bad}}, -5, "User", "1970-01-01T00:00:00Z"},
        {"none set", {}, 951782400, "User", "2000-02-29T00:00:00Z"},
        {"end of a year", {{"USERNAME", "bob"}}, 1704067199, "bob", "2023-12-31T23:59:59Z"},
    };
    for (const Case& c : cases) {
        const auto [author, date] = ui::comment_byline(sources(c.env, c.now));
        EXPECT_EQ(author, c.author) << c.what;
        EXPECT_EQ(date, c.date) << c.what;
    }
}

// A full stamp loses its seconds and zone and shows a space for the T; a date without a time, or
// an empty one, comes back as it was.
TEST(CommentByline, ShortDate) {
    const std::pair<std::string, std::string> cases[] = {
        {"2024-02-29T13:05:09Z", "2024-02-29 13:05"},
        {"2024-02-29", "2024-02-29"},
        {"", ""},
    };
    for (const auto& [date, shown] : cases) EXPECT_EQ(ui::comment_short_date(date), shown) << date;
}

TEST(AddComment, MarksTheSelectionAsOneUndoStepAndListsItLast) {
    Comments c({"hello world", "other"});
    c.select(1, 0, 5);
    c.add("first");
    c.select(0, 6, 11);
    // The blanks around the draft are there to be trimmed: the stored text is "second" alone.
    c.add("  second  ");
    ASSERT_EQ(c.shell.comments.size(), 2u);
    // A range reads start, comment id, end, so this is id 2 on the characters 6 to 11.
    EXPECT_EQ(marks(c.pages[0].doc, 0), (std::vector<comments::Range>{{6, 2, 11}})) << "exactly the selection";
    const comments::Comment& made = c.shell.comments.at(2);
    EXPECT_EQ(made.text, "second");
    EXPECT_EQ(made.author, "ann");
    EXPECT_EQ(made.date, "1970-01-02T00:00:00Z");
    EXPECT_TRUE(c.shell.comment_draft.empty());
    EXPECT_TRUE(c.shell.unsaved);
    // Comment 2 lies on the earlier page and still comes second, so the list follows the ids and
    // not the order of the pages.
    EXPECT_EQ(c.live(), (std::vector<std::uint32_t>{1, 2})) << "the newer one last";

    // The frame's checkpoint records the marking; one undo takes it away again.
    ui::Page& page = c.pages[0];
    (void)page.history.checkpoint(page.doc, false);
    page.history.undo(page.doc);
    EXPECT_TRUE(marks(page.doc, 0).empty());
    EXPECT_EQ(text_of(page.doc.objects[0]).plain_text(), "hello world");
}

TEST(AddComment, WithoutSelectedTextOrDraftNothingIsAdded) {
    struct Case {
        const char* what;
        std::string draft;
        std::size_t from, to;
        bool hint;
    };
    // The two refusals differ in what they tell the user: a missing selection raises the hint, a
    // blank draft with text selected does not. Neither may spend an id or touch the draft.
    const Case cases[] = {
        {"a caret alone", "note", 3, 3, true},
        {"a blank draft", " \t ", 0, 5, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Comments c({"hello"});
        c.select(0, k.from, k.to);
        c.add(k.draft);
        EXPECT_TRUE(c.shell.comments.empty());
        EXPECT_EQ(c.shell.next_comment_id, 1u) << "no id used";
        EXPECT_EQ(c.shell.comments_hint, k.hint);
        EXPECT_EQ(c.shell.comment_draft, k.draft) << "the draft stays";
    }
    // The hint goes once a comment is added.
    Comments c({"hello"});
    // The empty selection makes the first add fail and raises the hint; the second, over two
    // characters, succeeds and has to lower it.
    c.select(0, 1, 1);
    c.add("x");
    c.select(0, 0, 2);
    c.add("x");
    EXPECT_FALSE(c.shell.comments_hint);
}

TEST(CommentAnchor, TopLevelTextsOnlyAndTheExcerpt) {
    Comments c({std::string(50, 'a'), "abcdef"});
    // The selection spans 45 characters, more than the 40 an excerpt may hold, so the cut shows.
    // The second one, 1 to 4 in "abcdef", is short enough to come back whole as "bcd".
    c.select(0, 2, 47);
    c.add("long");
    c.select(1, 1, 4);
    c.add("short");
    // Comment 3 only in a grouped frame and a table cell.
    document::Group g;
    // The marks below are set before the group and the table are moved into the document, while
    // both can still be reached by name.
    g.children.push_back(frame("grouped"));
    document::TableObject t;
    t.col_widths = {40};
    t.cells.assign(1, std::vector<document::TableCell>(1));
    t.cells[0][0].content = richtext::RichText::plain("cell", 0, 12, richtext::default_text_color());
    g.children[0].get_if<ParagraphText>()->content.paragraphs[0].runs[0].comment = 3;
    t.cells[0][0].content.paragraphs[0].runs[0].comment = 3;
    c.pages[1].doc.push_object(Object(std::move(g)));
    c.pages[1].doc.push_object(Object(std::move(t)));
    c.shell.comments[3] = comments::Comment{"x", "", "hidden", {}, false};

    const auto docs = ui::page_documents(c.pages, c.current, c.shell);
    // An anchor reads page, object, start, end, the first two counted from 0.
    EXPECT_EQ(ui::comment_anchor(docs, 1), (ui::CommentAnchor{0, 0, 2, 47}));
    EXPECT_EQ(ui::comment_excerpt(docs, *ui::comment_anchor(docs, 1)), std::string(40, 'a')) << "40 at most";
    EXPECT_EQ(ui::comment_excerpt(docs, *ui::comment_anchor(docs, 2)), "bcd") << "no longer than the anchor";
    EXPECT_FALSE(ui::comment_anchor(docs, 3)) << "groups and cells are not entered";
    EXPECT_EQ(c.live(), (std::vector<std::uint32_t>{1, 2, 3})) << "but their marks keep the comment listed";
    // The window's one walk finds the same anchors.
    const auto anchors = ui::comment_anchors(docs);
    // Comment 3 has no entry in the map at all, rather than an empty anchor, which agrees with the
    // missing result of comment_anchor for it.
    EXPECT_EQ(anchors, (std::map<std::uint32_t, ui::CommentAnchor>{{1, {0, 0, 2, 47}}, {2, {1, 0, 1, 4}}}));

    const std::size_t before = c.current;
    ui::go_to_comment(c.pages, c.current, c.shell, 3);
    EXPECT_EQ(c.current, before) << "no anchor: going to it does nothing";
}

TEST(ResolvedComments, HiddenUnlessAsked) {
    Comments c({"abcdef"});
    for (int i = 0; i < 3; ++i) {
        // Selects the single characters 0, 2 and 4. The unmarked ones between them keep the three
        // comments apart, with the ids 1, 2 and 3 in order.
        c.select(0, std::size_t(2 * i), std::size_t(2 * i + 1));
        c.add("c");
    }
    c.shell.comments.at(2).resolved = true;
    const auto live = c.live();
    EXPECT_EQ(ui::shown_comments(live, c.shell), (std::vector<std::uint32_t>{1, 3})) << "hidden at first";
    // The switch starts on and hides resolved comments; turned off, it lets them through. It
    // filters only what is shown, so the live list is the same in both checks.
    c.shell.comments_switch = false;
    EXPECT_EQ(ui::shown_comments(live, c.shell), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(DeleteComment, StripsEveryPageCellGroupAndTheSetAsidePageAndUndoBringsItBack) {
    Comments c({"one two", "three", "four"});
    c.select(0, 0, 3);
    c.add("thread");
    c.shell.comments.at(1).replies.push_back({"bob", "2024-01-01T00:00:00Z", "reply"});
    // The same id on page 2 in a group and a cell, and on page 3, which master editing sets aside.
    document::Group g;
    g.children.push_back(frame("grouped"));
    // The id is written straight into the run, because add() can only mark the top-level frame of
    // a page.
    g.children[0].get_if<ParagraphText>()->content.paragraphs[0].runs[0].comment = 1;
    document::TableObject t;
    t.col_widths = {40};
    t.cells.assign(1, std::vector<document::TableCell>(1));
    t.cells[0][0].content = richtext::RichText::plain("cell", 0, 12, richtext::default_text_color());
    t.cells[0][0].content.paragraphs[0].runs[0].comment = 1;
    c.pages[1].doc.push_object(Object(std::move(g)));
    c.pages[1].doc.push_object(Object(std::move(t)));
    c.pages[2].doc.objects[0].get_if<ParagraphText>()->content.paragraphs[0].runs[0].comment = 1;
    (void)c.pages[0].history.checkpoint(c.pages[0].doc, false);
    c.shell.masters.push_back({"A", document::Master{}});
    // From here until exit_master_edit the third page is not in its slot of the page list, so a
    // delete that walked only that list would miss the mark on it.
    ui::enter_master_edit(c.pages, 2, c.shell, 0, 0);
    c.current = 2;
    // Adding the comment has already set this flag. It is cleared so that the check further down
    // can only pass if the delete sets it again.
    c.shell.unsaved = false;

    ui::delete_comment(c.pages, c.current, c.shell, 1);
    // The set-aside page is put back in slot 2 before the marks are counted, so a mark that
    // survived on it would turn up in live().
    c.current = 0;
    ui::exit_master_edit(c.pages, 2, c.shell);
    EXPECT_TRUE(c.live().empty()) << "no mark is left anywhere";
    EXPECT_TRUE(c.shell.unsaved);
    ASSERT_TRUE(c.shell.comments.contains(1)) << "the thread is kept for undo";

    // Deleted from page 1 while it is current: one undo there brings the entry back whole.
    Comments d({"one two"});
    d.select(0, 0, 3);
    d.add("thread");
    d.shell.comments.at(1).replies.push_back({"bob", "2024-01-01T00:00:00Z", "reply"});
    ui::Page& page = d.pages[0];
    (void)page.history.checkpoint(page.doc, false);
    // The checkpoints on either side make the delete a step of its own. Without the one before,
    // the undo would go back past the marking too, to plain "one two", and the comment would not
    // return.
    ui::delete_comment(d.pages, 0, d.shell, 1);
    EXPECT_TRUE(d.live().empty());
    (void)page.history.checkpoint(page.doc, false);
    page.history.undo(page.doc);
    // The undo changes only the page, so it brings back the marks. The text and the replies are
    // there again because the delete left the entry in the shell, and a comment with an entry is
    // listed once a mark for it exists.
    EXPECT_EQ(d.live(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(d.shell.comments.at(1).replies.size(), 1u) << "with its replies";
}

TEST(GoToComment, SelectsItsTextOnItsPageAndLeavesMasterEditingFirst) {
    for (bool master : {false, true}) {
        SCOPED_TRACE(master ? "from a master" : "from a page");
        Comments c({"first page", "second page", "third"});
        c.select(1, 7, 11);
        c.add("here");
        // Editing is ended on the commented page and another page made current, so that going to
        // the comment has to change both itself.
        c.pages[1].doc.edit_para.reset();
        c.current = 2;
        if (master) {
            c.shell.masters.push_back({"A", document::Master{}});
            // Master editing takes the place of the current page, the third. Leaving it must put
            // "third" back in that slot before the jump to the second page, which the last two
            // checks look at.
            ui::enter_master_edit(c.pages, c.current, c.shell, 0, 0);
        }
        ui::go_to_comment(c.pages, c.current, c.shell, 1);
        EXPECT_FALSE(c.shell.master_edit);
        EXPECT_EQ(c.current, 1u);
        const Document& d = c.pages[1].doc;
        EXPECT_EQ(d.edit_para, std::optional<std::size_t>(0));
        EXPECT_EQ(std::pair(d.anchor, d.caret), (std::pair<std::size_t, std::size_t>{7, 11}));
        ASSERT_EQ(c.pages.size(), 3u);
        EXPECT_EQ(text_of(c.pages[2].doc.objects[0]).plain_text(), "third") << "no page lost or moved";
    }
}

TEST(Replies, AppendOnEnterCloseWhenBlankDropWhenTheCommentIsGone) {
    struct Case {
        const char* what;
        std::uint64_t to;
        std::string text;
        std::size_t replies;
    };
    // Each case starts with comment 1 alone. The reply is trimmed to "yes"; a blank text or an id
    // with no comment still closes the editor but leaves comment 1 without replies.
    const Case cases[] = {
        {"a reply", 1, "  yes ", 1},
        {"blank", 1, "  ", 0},
        {"to a comment no longer there", 7, "late", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ui::Shell shell;
        shell.comments[1] = comments::Comment{"ann", "", "c", {}, false};
        // An open reply editor is held as the id of the comment it answers and the text typed so
        // far; finish_reply takes both from here.
        shell.comment_edit = std::pair{k.to, k.text};
        ui::finish_reply(shell, kTestSources);
        EXPECT_FALSE(shell.comment_edit) << "the editor closes";
        ASSERT_EQ(shell.comments.at(1).replies.size(), k.replies);
        if (k.replies) {
            EXPECT_EQ(shell.comments.at(1).replies[0], (comments::Reply{"ann", "1970-01-02T00:00:00Z", "yes"}));
        }
    }
}

TEST(CommentsWindow, EmptyListHints) {
    struct Case {
        const char* what;
        bool resolved;
        std::u32string shown;
    };
    // The expected strings have no blanks because drawn_text gives the glyphs of a window without
    // the spaces between them.
    const Case cases[] = {
        {"no comment at all", false, U"Nocommentsyet"},
        {"only a resolved one", true, U"Noneunresolved"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ui_test::PassRig rig;
        rig.doc().push_object(frame("text"));
        rig.app.shell.show_comments = true;
        // The mark makes the comment live and the resolved flag hides it under the default switch.
        // The list is then empty for another reason than having no comments, and its hint differs.
        if (k.resolved) {
            rig.doc().objects[0].get_if<ParagraphText>()->content.paragraphs[0].runs[0].comment = 1;
            rig.app.shell.comments[1] = comments::Comment{"ann", "", "c", {}, true};
        }
        // The first pass brings the window up; the text is read after a second one, when it is no
        // longer new.
        rig.pass();
        rig.pass();
        const ImGuiWindow* w = rig.ui.shown("Comments");
        ASSERT_NE(w, nullptr);
        EXPECT_NE(ui_test::drawn_text(w).find(k.shown), std::u32string::npos);
    }
}

TEST(CommentsWindow, AnEntryShowsAuthorDatePageAndExcerpt) {
    ui_test::PassRig rig(2);
    // The comment goes on the page with index 1, which the entry shows counted from 1, as "p.2".
    rig.app.pages[1].doc.push_object(frame("the commented words"));
    rig.app.pages[1].doc.objects[0].get_if<ParagraphText>()->content.paragraphs[0].runs[0].comment = 4;
    rig.app.shell.comments[4] = comments::Comment{"ann", "2024-02-29T13:05:09Z", "look", {}, false};
    rig.app.shell.show_comments = true;
    rig.pass();
    rig.pass();
    const ImGuiWindow* w = rig.ui.shown("Comments");
    ASSERT_NE(w, nullptr);
    // The entries are drawn in the window's scroll area, a window of its own.
    std::u32string drawn = ui_test::drawn_text(w);
    // The context's window list also keeps windows that are not drawn in this frame, hence the
    // test for Active besides the one for the parent.
    for (ImGuiWindow* child : ImGui::GetCurrentContext()->Windows)
        if (child->ParentWindow == w && child->Active) drawn += ui_test::drawn_text(child);
    for (const char32_t* part : {U"ann", U"2024-02-2913:05", U"p.2", U"look", U"Del", U"[]", U"Reply"})
        EXPECT_NE(drawn.find(part), std::u32string::npos) << utf8::from_u32(part);
}

}  // namespace

namespace {

// A press of Enter whose release came in the same frame reaches the pass's key list but never
// the toolkit's field: it still adds the comment, and the field starts empty afterwards.
TEST(CommentsWindow, EnterTheToolkitDidNotSeeStillAdds) {
    ui_test::PassRig rig;
    rig.doc().push_object(frame("mark these words"));
    rig.doc().edit_para = 0;
    rig.doc().edit_path = {0};
    // Selects "these", the characters 5 to 10; without a selection the Enter would only raise the
    // hint.
    rig.doc().anchor = 5;
    rig.doc().caret = 10;
    rig.app.shell.show_comments = true;
    rig.pass();
    rig.pass();
    ImGuiIO& io = ImGui::GetIO();
    // A click at the middle of what reads `text`, moved by dx.
    const auto click = [&](std::string_view text, float dx) {
        // The place is looked up anew for each click, from what the last pass drew, so at least
        // one pass must come first. A failed ASSERT here leaves only the lambda, not the test.
        const auto at = ui_test::find_drawn(rig.ui.ctx(), text);
        ASSERT_FALSE(at.empty()) << text;
        io.MousePos = at.front().centre();
        io.MousePos.x += dx;
        // Press and release go into passes of their own, so the toolkit sees the button both down
        // and up and takes it as a click.
        io.MouseDown[0] = true;
        rig.pass();
        io.MouseDown[0] = false;
        rig.pass();
    };
    click("+", -60);  // into the field left of "+"
    // Queued characters reach the field only in the next pass, and they need the focus which the
    // click before gave it.
    io.AddInputCharactersUTF8("look");
    rig.pass();
    // The key is handed to the pass alone and no key event goes into the toolkit's input, which is
    // how the field comes to miss it.
    rig.pass({ui::KeyPress{ui::kKeyEnter}});
    ASSERT_EQ(rig.app.shell.comments.size(), 1u);
    EXPECT_EQ(rig.app.shell.comments.begin()->second.text, "look");
    EXPECT_EQ(rig.app.shell.comment_draft, "");
    // An active input field of the toolkit keeps its own copy of the text. If that copy were not
    // dropped as well, this pass would write "look" back into the draft.
    rig.pass();
    EXPECT_EQ(rig.app.shell.comment_draft, "") << "the field shows the cleared draft, not what was typed";
    // Typing again starts a new draft instead of bringing the old one back.
    io.AddInputCharactersUTF8("x");
    rig.pass();
    EXPECT_NE(rig.app.shell.comment_draft, "lookx");
}

}  // namespace

namespace {

// The window's kept list, read after every kind of change, equals the list made afresh: each
// change shows in the very next frame, and a frame with no change works nothing out again.
TEST(CommentsWatch, EveryChangeShowsAtOnce) {
    Comments c({"one two three", "four five", "six"});
    c.select(0, 4, 7);
    c.add("first");
    c.select(1, 0, 4);
    c.add("second");
    // "six" marked with 3 as "s" and "x", the unmarked "i" between them joined into the range.
    auto& six = c.pages[2].doc.objects[0].get_if<ParagraphText>()->content.paragraphs[0].runs;
    six.assign(3, six[0]);
    six[0].text = "s", six[1].text = "i", six[2].text = "x";
    six[0].comment = six[2].comment = 3;
    c.shell.comments[3] = comments::Comment{"ann", "", "third", {}, false};
    // Comment 3 was put in by hand, so the counter is moved past it; the comment added later then
    // gets the id 4.
    c.shell.next_comment_id = 4;
    // Looks the runs up on each call instead of keeping a reference, since an undo or the removal
    // of a page can replace or move them. After the marking, run 1 of the first page is the marked
    // "two", between "one " and " three".
    auto runs = [&](std::size_t page) -> std::vector<richtext::TextRun>& {
        return c.pages[page].doc.objects[0].get_if<ParagraphText>()->content.paragraphs[0].runs;
    };

    // One object is kept through all the checks, because it carries what was worked out in earlier
    // frames. A new one for each check would have nothing stale in it and would prove nothing.
    ui::CommentMarks w;
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const auto docs = ui::page_documents(c.pages, c.current, c.shell);
        // The kept list is brought up to date first and then held against the plain functions,
        // which start from the documents each time. Any change that the watch overlooks shows as a
        // difference between the two.
        const std::vector<std::uint32_t> shown = ui::watch_comments(c.pages, c.current, c.shell, w);
        const std::vector<std::uint32_t> live = ui::live_comments(docs, c.shell);
        EXPECT_EQ(w.live, live);
        EXPECT_EQ(shown, ui::shown_comments(live, c.shell));
        for (std::uint32_t id : live) {
            ASSERT_TRUE(w.listed.contains(id)) << id;
            const std::optional<ui::CommentAnchor> anchor = ui::comment_anchor(docs, id);
            EXPECT_EQ(w.listed.at(id).anchor, anchor) << id;
            // A comment marked only inside a group or a cell has no anchor and so an empty
            // excerpt.
            EXPECT_EQ(w.listed.at(id).excerpt, anchor ? ui::comment_excerpt(docs, *anchor) : "") << id;
        }
    };
    const auto excerpt = [&](std::uint32_t id) { return w.listed.at(id).excerpt; };

    check("first frame");
    EXPECT_EQ(excerpt(3), "six");
    // The count after the first frame; an idle frame has to leave it as it is, not merely give an
    // equal list.
    const std::size_t rebuilds = w.rebuilds;
    check("idle frame");
    EXPECT_EQ(w.rebuilds, rebuilds) << "nothing changed, nothing worked out again";

    (void)c.pages[0].history.checkpoint(c.pages[0].doc, false);
    runs(0)[1].text = "twoo";
    check("a character typed into the marked words");
    EXPECT_EQ(excerpt(1), "twoo");
    runs(0)[0].text = "my one ";
    check("text typed before the marks");
    // "my one " is 7 characters and "twoo" 4, so the anchor moves from 4 to 7 to 7 to 11 although
    // the marked run itself was not touched in this step.
    EXPECT_EQ(w.listed.at(1).anchor, (ui::CommentAnchor{0, 0, 7, 11}));
    (void)c.pages[0].history.checkpoint(c.pages[0].doc, false);
    // No checkpoint was made between the two edits above, so they form one step and this undo
    // takes back both.
    c.pages[0].history.undo(c.pages[0].doc);
    check("undo");
    EXPECT_EQ(excerpt(1), "two");
    runs(2)[1].text = "a";
    check("the unmarked character inside a range");
    EXPECT_EQ(excerpt(3), "sax");
    // The mark moves from "s" to the middle character. The text reads "sax" before and after, so a
    // watch that compared characters alone would miss it.
    runs(2)[1].comment = 3;
    runs(2)[0].comment.reset();
    check("a mark moved without a character changing");
    EXPECT_EQ(w.listed.at(3).anchor, (ui::CommentAnchor{2, 0, 1, 3}));

    c.select(1, 5, 9);
    c.add("fourth");
    check("a comment added");
    EXPECT_EQ(w.live.back(), 4u);
    EXPECT_EQ(excerpt(4), "five");
    // This flag is in the shell and not in a page, so the watch has to notice changes there as
    // well.
    c.shell.comments.at(1).resolved = true;
    check("a comment resolved");
    EXPECT_EQ(ui::watch_comments(c.pages, c.current, c.shell, w), (std::vector<std::uint32_t>{2, 3, 4}));
    c.shell.comments.at(1).resolved = false;
    check("and reopened");
    (void)c.pages[1].history.checkpoint(c.pages[1].doc, false);
    // The checkpoint before this closes the step that added comment 4. Otherwise the undo further
    // down would take that comment away together with the delete.
    ui::delete_comment(c.pages, 1, c.shell, 2);
    check("a comment deleted");
    EXPECT_EQ(w.live, (std::vector<std::uint32_t>{1, 3, 4}));
    (void)c.pages[1].history.checkpoint(c.pages[1].doc, false);
    c.pages[1].history.undo(c.pages[1].doc);
    check("the delete undone");
    EXPECT_EQ(w.live, (std::vector<std::uint32_t>{1, 2, 3, 4}));

    document::TableObject t;
    t.col_widths = {40};
    t.cells.assign(1, std::vector<document::TableCell>(1));
    t.cells[0][0].content = richtext::RichText::plain("cell", 0, 12, richtext::default_text_color());
    t.cells[0][0].content.paragraphs[0].runs[0].comment = 9;
    c.shell.comments[9] = comments::Comment{"ann", "", "in a cell", {}, false};
    c.pages[2].doc.push_object(Object(std::move(t)));
    check("a mark in a cell only");
    EXPECT_FALSE(w.listed.at(9).anchor);
    // Comment 1 had its only mark on this page and drops out of the live list, while its entry
    // stays in the shell. The other pages move down by one, so the anchor of comment 3 goes from
    // page 2 to page 1 with its text unchanged.
    c.pages.erase(c.pages.begin());
    c.current = 0;
    check("the first page removed");
    EXPECT_EQ(w.listed.at(3).anchor->page, 1u);
}

// The window shows a change of the marked words in the next frame, and with many comments the
// entries out of sight still take their place: the list scrolled to its end shows the last.
TEST(CommentsWindow, KeptListFollowsEditsAndScrolls) {
    ui_test::PassRig rig;
    for (std::uint32_t id = 1; id <= 40; ++id) {
        rig.doc().push_object(frame("words of " + std::to_string(id)));
        rig.doc().objects.back().get_if<ParagraphText>()->content.paragraphs[0].runs[0].comment = id;
        rig.app.shell.comments[id] = comments::Comment{"ann", "", "thread " + std::to_string(id), {}, false};
    }
    rig.app.shell.show_comments = true;
    // Looked up afresh at each use, and null while the scroll area is not drawn, which the ASSERT
    // below rules out before the first use.
    const auto list = [&]() -> ImGuiWindow* {
        for (ImGuiWindow* child : ImGui::GetCurrentContext()->Windows)
            if (child->ParentWindow == rig.ui.shown("Comments") && child->Active) return child;
        return nullptr;
    };
    rig.pass();
    rig.pass();
    ASSERT_NE(list(), nullptr);
    EXPECT_NE(ui_test::drawn_text(list()).find(U"wordsof1"), std::u32string::npos);
    EXPECT_EQ(ui_test::drawn_text(list()).find(U"thread40"), std::u32string::npos) << "out of sight";

    rig.doc().objects[0].get_if<ParagraphText>()->content.paragraphs[0].runs[0].text = "changed words";
    rig.pass();
    EXPECT_NE(ui_test::drawn_text(list()).find(U"changedwords"), std::u32string::npos);

    // ScrollMax comes from the content height of the last frame, so this reaches the end only if
    // entries out of sight count towards that height. The toolkit applies the new position when
    // the window is next begun, hence the passes that follow.
    ImGui::SetScrollY(list(), list()->ScrollMax.y);
    rig.pass();
    rig.pass();
    EXPECT_NE(ui_test::drawn_text(list()).find(U"thread40"), std::u32string::npos);
}

}  // namespace
