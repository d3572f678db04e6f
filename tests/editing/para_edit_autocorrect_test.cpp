/*
 * Runs autocorrection through the paragraph editor and the undo history together. A helper follows
 * the typing path: it inserts the text, asks whether a correction applies at the caret and records
 * checkpoints, and the tests then look at the text and caret or undo step by step to see what was
 * recorded.
 */
#include <gtest/gtest.h>

#include "model/document.h"
#include "model/history.h"
#include "editing/para_edit.h"

namespace {

using document::Document;

Document editing(std::string text) {
    Document doc;
    document::ParagraphText f;
    f.content = richtext::RichText::plain(std::move(text), 0, 16.0, richtext::default_text_color());
    doc.objects.push_back(document::Object(std::move(f)));
    doc.edit_para = 0;
    // The edit target must be set before this, because block_ref looks it up. Caret and anchor
    // meet at the end, so nothing is selected.
    doc.caret = doc.anchor = richtext::text_len(*para_edit::block_ref(doc));
    return doc;
}

std::string block_text(const Document& doc) { return para_edit::block_ref(doc)->plain_text(); }

// The typing path: insert, test, checkpoint, correct; the frame's own checkpoint follows.
void type(Document& doc, history::History& h, std::string_view s, const autocorrect::Options& o = {}) {
    para_edit::insert(doc, s);
    if (para_edit::would_autocorrect(doc, s, o)) {
        // Saves the text as typed before the correction touches it. Without this step one undo
        // would take away the correction and the typed character together.
        h.checkpoint(doc, false);
        para_edit::autocorrect_at_caret(doc, s, o);
    }
    h.checkpoint(doc, false);
}

TEST(AutocorrectAtCaret, TypedTextAndItsCorrectionAreTwoUndoSteps) {
    Document doc = editing("say");
    history::History h(doc);
    type(doc, h, " ");
    type(doc, h, "\"");
    EXPECT_EQ(block_text(doc), "say \u201C");
    EXPECT_EQ(doc.caret, 5u);
    ASSERT_TRUE(h.undo(doc));
    EXPECT_EQ(block_text(doc), "say \"");  // exactly what was typed
    ASSERT_TRUE(h.undo(doc));
    EXPECT_EQ(block_text(doc), "say ");
}

TEST(AutocorrectAtCaret, ListRuleLeavesTheCaretAtTheParagraphStart) {
    Document doc = editing("x");
    history::History h(doc);
    para_edit::insert_newline(doc);
    h.checkpoint(doc, false);
    type(doc, h, "1");
    type(doc, h, ".");
    type(doc, h, " ");
    EXPECT_EQ(block_text(doc), "x\n");
    EXPECT_EQ(doc.caret, 2u);
    EXPECT_EQ(doc.anchor, 2u);
    EXPECT_EQ(para_edit::block_ref(doc)->paragraphs[1].style.list, richtext::ListKind::Numbered);
}

TEST(AutocorrectAtCaret, NothingWithoutAnEditBlockOrWithSwitchesOff) {
    Document doc = editing("a");
    doc.edit_para.reset();
    EXPECT_FALSE(para_edit::would_autocorrect(doc, "\"", {}));
    para_edit::autocorrect_at_caret(doc, "\"", {});  // must not crash
    Document on = editing("\"");
    EXPECT_TRUE(para_edit::would_autocorrect(on, "\"", {}));
    EXPECT_FALSE(para_edit::would_autocorrect(on, "\"", autocorrect::Options::from_bits(0)));
}

TEST(AutocorrectAtCaret, SplitHyphensRecordTheTypedStepAndChangeNothing) {
    Document doc = editing("a-");
    auto& runs = doc.objects[0].get_if<document::ParagraphText>()->content.paragraphs[0].runs;
    runs.push_back(richtext::TextRun{.text = "-", .bold = true});
    // The hyphen was added without the editor, so the caret is moved past it by hand. The history
    // starts afterwards and has no step for this setup.
    doc.caret = doc.anchor = 3;
    history::History h(doc);
    type(doc, h, " ");
    EXPECT_EQ(block_text(doc), "a-- ");
    EXPECT_EQ(doc.caret, 4u);
    ASSERT_TRUE(h.undo(doc));
    EXPECT_EQ(block_text(doc), "a--");
    // One undo used up the history: the correction changed nothing, so the checkpoint after it
    // added no step.
    EXPECT_FALSE(h.can_undo());
}

}  // namespace
