// A text's revision names its state: every way the program writes a text gives it a new one,
// copies keep it, and undo and redo bring back the revision of the text they bring back. Caches
// that compare revisions instead of texts (the full-text column, the find bar's count) rely on it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editing/para_edit.h"
#include "model/document.h"
#include "model/document_style.h"
#include "model/history.h"
#include "model/revision.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;
using document::TextObject;

const color::Hsva kInk = richtext::default_text_color();

// A page with a paragraph frame (edited, caret at its end) and a point text.
Document page() {
    // The frame is object 0 and the point text object 1, and frame_revision() and point_revision()
    // count on that order. Caret and anchor stand at 11, the length of "the cat sat" (3 + 1 + 3 +
    // 1 + 3), so nothing is selected and typed text is added at the end.
    Document d;
    ParagraphText f;
    f.frame.kind.kind = document::FrameKind::Box{200};
    f.content = richtext::RichText::plain("the cat sat", 0, 12, kInk);
    d.push_object(Object(std::move(f)));
    TextObject t;
    t.content = richtext::RichText::plain("a point text", 0, 12, kInk);
    d.push_object(Object(std::move(t)));
    d.edit_para = 0;
    d.caret = d.anchor = 11;
    return d;
}

// The result of get_if is dereferenced without a check, so both helpers suit only documents laid
// out as page() makes them.
std::uint64_t frame_revision(const Document& d) { return d.objects[0].get_if<ParagraphText>()->revision; }
std::uint64_t point_revision(const Document& d) { return d.objects[1].get_if<TextObject>()->revision; }

TEST(TextRevision, EveryWriterRenewsIt) {
    // Names which of the two texts a writer must renew. The text left out must keep its revision,
    // so a writer that renews too much fails as well.
    enum Writes { Frame, Point, Both };
    struct Writer {
        const char* name;
        std::function<void(Document&)> write;
        Writes writes;
    };
    const std::vector<Writer> writers = {
        {"typing", [](Document& d) { para_edit::insert(d, "x"); }, Frame},
        {"a paragraph break",
         [](Document& d) {
             para_edit::Session s = para_edit::session(d);
             para_edit::insert_newline(s);
         },
         Frame},
        {"paste",
         [](Document& d) {
             para_edit::Session s = para_edit::session(d);
             para_edit::insert_richtext(s, richtext::RichText::plain("pasted", 0, 12, kInk));
         },
         Frame},
        {"a selection deleted",
         [](Document& d) {
             // The caret stays at 11, so an anchor at 0 selects the whole text.
             d.anchor = 0;
             para_edit::delete_selection(d);
         },
         Frame},
        {"Backspace", [](Document& d) { para_edit::backspace(d); }, Frame},
        {"a named style applied",
         [](Document& d) {
             // page() adds no named styles, so this writer and the page-wide one below need a new
             // Document to bring at least one.
             para_edit::Session s = para_edit::session(d);
             para_edit::apply_named_style(s, d.named_styles.back());
         },
         Frame},
        {"a style changed for the whole page",
         [](Document& d) { document::reapply_style(d.objects, d.named_styles.front()); }, Both},
        {"a mark put on every text",
         [](Document& d) {
             // The callback reports a change each time it is called, yet only the frame's revision
             // is expected to move.
             for (Object& o : d.objects) o.for_rich_contents_mut([](richtext::RichText&) { return true; });
         },
         Frame},
        {"point text made bold", [](Document& d) { d.objects[1].get_if<TextObject>()->set_bold(true); }, Point},
        {"point text resized", [](Document& d) { d.objects[1].get_if<TextObject>()->set_size(20); }, Point},
        {"point text typed into",
         [](Document& d) {
             // Typing goes to the text being edited, so the edit has to leave the frame before
             // object 1 takes it. The caret is set anew because 11 was a place in the frame's
             // text.
             d.edit_para.reset();
             d.edit_text = 1;
             d.caret = d.anchor = 0;
             para_edit::insert(d, "y");
         },
         Point},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        // A fresh page for each writer keeps one writer's changes out of the next one's
        // comparison.
        Document d = page();
        const std::uint64_t frame = frame_revision(d), point = point_revision(d);
        w.write(d);
        // Both sides are truth values: for Point the frame must be unchanged and the point text
        // changed, for Frame the reverse, and for Both the two must change.
        EXPECT_EQ(frame_revision(d) != frame, w.writes != Point);
        EXPECT_EQ(point_revision(d) != point, w.writes != Frame);
    }
}

TEST(TextRevision, NamesOneStateWhereverItIsCopied) {
    Document a = page();
    const Document b = page();
    EXPECT_NE(frame_revision(a), frame_revision(b)) << "texts made apart";
    EXPECT_NE(frame_revision(a), point_revision(a));

    // The history starts from the untouched page. The checkpoint after typing records the second
    // state, so it has to come before the undo that returns to the first.
    history::History h(a);
    const std::uint64_t before = frame_revision(a);
    para_edit::insert(a, " on the mat");
    const std::uint64_t typed = frame_revision(a);
    ASSERT_NE(typed, before);
    ASSERT_TRUE(h.checkpoint(a, false));
    const Document copy = a;
    EXPECT_EQ(frame_revision(copy), typed) << "a copy holds the same text";

    ASSERT_TRUE(h.undo(a));
    EXPECT_EQ(frame_revision(a), before) << "undo brings back the text and its revision";
    EXPECT_EQ(a.objects[0].get_if<ParagraphText>()->content.plain_text(), "the cat sat");
    ASSERT_TRUE(h.redo(a));
    EXPECT_EQ(frame_revision(a), typed);

    // The text undone and typed again differently is a new state, never an old revision.
    ASSERT_TRUE(h.undo(a));
    // Typing after the undo starts from the text of "before", so the new revision must differ from
    // that one and also from the undone "typed".
    para_edit::insert(a, "!");
    EXPECT_NE(frame_revision(a), before);
    EXPECT_NE(frame_revision(a), typed);
}

}  // namespace
