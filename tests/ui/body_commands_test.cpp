// The body flow's upkeep in the pass: pages added and removed as typed text grows and shrinks,
// templates, the document-wide switches, body-text entry and the body paste; with a fixed line
// breaker, so that nothing depends on fonts.
#include "ui/text/body_commands.h"

#include <gtest/gtest.h>

#include "editing/para_edit.h"
#include "flow/story.h"
#include "model/document.h"
#include "test_layout.h"
#include "tools/body.h"
#include "ui/pages/master_edit.h"
#include "ui/pass_rig.h"
#include "ui/shell/shortcuts.h"
#include "ui/canvas/text_input.h"

namespace {

using document::Document;
using document::ParagraphText;
using tools::Tool;
using ui_test::PassRig;

// 80 lines of 40 characters: more than one Letter body frame holds (45 lines of 16 points).
std::string long_text(int lines = 80) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += std::string(40, 'x') + (i + 1 < lines ? "\n" : "");
    return s;
}

struct BodyRig : PassRig {
    explicit BodyRig(std::size_t pages = 1, page::PageLayout layout = {}) : PassRig(pages) {
        app.layout = layout;
        ui::UiPages list(app.pages, app.current);
        body::ensure_body_through(
            list, 0, app.layout, [&](std::size_t i) { return body::mirrored_margins(app.layout, i); },
            ui::body_defaults(app.pages[0].doc));
    }
    ParagraphText& body_frame(std::size_t page) {
        Document& d = app.pages[page].doc;
        return *d.objects[*body::body_frame_index(d)].get_if<ParagraphText>();
    }
    // The canvas typed into the current page's body frame: its text is now `text`, the caret at
    // its end.
    void typed(const std::string& text) {
        const std::size_t frame = *body::body_frame_index(doc());
        ui::enter_para_edit(doc(), frame, 0);
        para_edit::select_all(doc());
        para_edit::delete_selection(doc());
        if (!text.empty()) para_edit::insert(doc(), text);
        const std::size_t caret = doc().caret;
        at_step(22, [=](ui::Pass& p) { p.requests.body_edit = std::pair{frame, caret}; });
        pass();
        ui.memory().on_step = nullptr;
    }
    test_layout::FixedLayout fixed;
};

TEST(BodySettlement, TypingPastTheLastFrameAddsAPageAndFollowsTheCaret) {
    BodyRig rig;
    rig.typed(long_text());
    ASSERT_EQ(rig.app.pages.size(), 2u);
    EXPECT_EQ(rig.app.current, 1u) << "in the same pass";
    EXPECT_TRUE(rig.app.pages[1].doc.auto_page);
    EXPECT_TRUE(rig.doc().edit_para);
    EXPECT_EQ(rig.doc().caret, rig.doc().anchor);

    // Deleting the text of the first page pulls the rest of the story back: the added page falls
    // empty and goes.
    rig.app.current = 0;
    rig.typed("");
    EXPECT_EQ(rig.app.pages.size(), 1u);
    EXPECT_EQ(rig.app.current, 0u);
    EXPECT_TRUE(rig.doc().edit_para);
}

// Enter at the foot of page 1 puts the caret on an added page; Backspace there reaches back over
// the page's edge: the paragraphs join, the caret goes back to page 1's end and the added page
// goes.
TEST(BodySettlement, BackspaceAtTheStartOfAnAddedPageTakesItAway) {
    BodyRig rig;
    rig.typed(long_text(45) + "\n");
    ASSERT_EQ(rig.app.pages.size(), 2u);
    ASSERT_EQ(rig.app.current, 1u);
    ASSERT_EQ(rig.doc().caret, 0u);
    const std::size_t frame = *body::body_frame_index(rig.doc());
    rig.at_step(22, [=](ui::Pass& p) { p.requests.body_back = std::pair{frame, std::size_t{1}}; });
    rig.pass();
    EXPECT_EQ(rig.app.pages.size(), 1u);
    EXPECT_EQ(rig.app.current, 0u);
    EXPECT_TRUE(rig.doc().edit_para);
    EXPECT_EQ(rig.body_frame(0).content.plain_text(), long_text(45));
    EXPECT_EQ(rig.doc().caret, story::flat_len(rig.body_frame(0).content));
    EXPECT_TRUE(rig.app.shell.unsaved);
}

TEST(BodySettlement, APageTheUserAddedStaysWhenEmpty) {
    BodyRig rig;
    rig.app.pages.emplace_back(Document{});  // not added by the flow
    rig.typed("short");
    EXPECT_EQ(rig.app.pages.size(), 2u);
    EXPECT_EQ(rig.app.current, 0u);
}

TEST(BodySettlement, AnAddedPageOfATwoSidedLayoutHasItsMarginsExchanged) {
    page::PageLayout layout;
    layout.two_sided = true;
    layout.margins = {36, 50, 36, 20};  // top, right, bottom, left
    BodyRig rig(1, layout);
    rig.typed(long_text());
    ASSERT_EQ(rig.app.pages.size(), 2u);
    EXPECT_DOUBLE_EQ(rig.body_frame(0).xform.apply({0, 0}).x, 20);
    EXPECT_DOUBLE_EQ(rig.body_frame(1).xform.apply({0, 0}).x, 50) << "left and right exchanged";
}

TEST(BodyTemplate, BlankLeavesTheSelectionToolOthersEnterTheBody) {
    struct Case {
        std::uint8_t choice;
        bool body;
    };
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, true}, Case{9, true}}) {
        SCOPED_TRACE(int(c.choice));
        BodyRig rig(2);
        rig.app.current = 1;
        rig.body_frame(0).content = richtext::RichText::plain("kept", 0, 16, richtext::default_text_color());
        rig.at_step(22, [&](ui::Pass& p) { p.requests.body_template = c.choice; });
        rig.pass();
        EXPECT_EQ(rig.app.current, 0u);
        EXPECT_EQ(rig.app.tool, c.body ? Tool::BodyText : Tool::Select);
        EXPECT_EQ(rig.doc().edit_para.has_value(), c.body);
        if (c.body) {
            EXPECT_EQ(rig.doc().caret, 0u);
            EXPECT_EQ(rig.body_frame(0).content.plain_text(), "kept");
        }
    }
}

TEST(WrapAndKerning, ARequestEveryPageMeetsChangesNothing) {
    BodyRig rig(2);
    for (ui::Page& p : rig.app.pages) p.doc.kerning = true;
    rig.app.shell.kerning_request = true;
    rig.pass();
    EXPECT_FALSE(rig.app.shell.unsaved);
    EXPECT_FALSE(rig.app.shell.kerning_request);

    rig.app.pages[1].doc.wrap_loose = true;
    rig.app.shell.wrap_loose_request = true;
    rig.pass();
    EXPECT_TRUE(rig.app.shell.unsaved);
    for (const ui::Page& p : rig.app.pages) EXPECT_TRUE(p.doc.wrap_loose);
}

TEST(BodyEntry, MakesFramesUpToTheCurrentPageAndEntersTheLast) {
    BodyRig rig(3);
    rig.body_frame(0).content = richtext::RichText::plain("abc", 0, 16, richtext::default_text_color());
    rig.app.current = 2;
    rig.at_step(22, [](ui::Pass& p) { p.requests.body_entry = true; });
    rig.pass();
    EXPECT_TRUE(body::body_frame_index(rig.app.pages[1].doc));
    ASSERT_TRUE(body::body_frame_index(rig.app.pages[2].doc));
    EXPECT_EQ(rig.app.current, 2u);
    EXPECT_EQ(rig.doc().edit_para, body::body_frame_index(rig.doc()));
    EXPECT_EQ(rig.doc().caret, ui::frame_text_len(rig.doc().objects[*rig.doc().edit_para]));
}

TEST(BodyPaste, TextGoesToTheEndOfTheBodyAndSettlesInTheSamePass) {
    BodyRig rig;
    rig.app.tool = Tool::BodyText;
    rig.body_frame(0).content = richtext::RichText::plain("start ", 0, 16, richtext::default_text_color());
    rig.clipboard.other_program_copies(long_text());
    rig.pass({{'v', true, false, false}});
    EXPECT_EQ(rig.body_frame(0).content.plain_text().substr(0, 8), "start xx");
    ASSERT_EQ(rig.app.pages.size(), 2u) << "settled: the overflow has its page";
    EXPECT_EQ(rig.app.current, 1u);
    EXPECT_TRUE(rig.doc().edit_para);
}

// Steps that change the page list while a master is edited leave it first, so the page set
// aside for it goes back where it was.
TEST(BodyCommands, LeaveMasterEditingBeforeChangingPages) {
    BodyRig rig(3);
    rig.app.pages[2].doc.push_object(document::Object(document::VectorPath::rect({0, 0}, {5, 5}, std::nullopt, std::nullopt, 1)));
    rig.app.current = 2;
    rig.app.shell.masters.push_back({"A", document::Master{}});
    ui::enter_master_edit(rig.app.pages, rig.app.current, rig.app.shell, 0, 0);
    ASSERT_TRUE(rig.app.shell.master_edit);
    rig.at_step(22, [](ui::Pass& p) { p.requests.body_entry = true; });
    rig.pass();
    EXPECT_FALSE(rig.app.shell.master_edit);
    EXPECT_EQ(rig.app.pages.size(), 3u);
    EXPECT_EQ(rig.app.pages[2].doc.objects.front().get_if<document::VectorPath>() != nullptr, true)
        << "the parked page is back in its place";
    EXPECT_TRUE(body::body_frame_index(rig.app.pages[2].doc));
}

}  // namespace
