// The document commands of the pass: the tools' housekeeping, point-text measurement, undo from
// the menu, the view toggles, the thread commands and the table of contents.
#include <gtest/gtest.h>

#include "flow/toc.h"
#include "model/document.h"
#include "text/text_layout.h"
#include "ui/pass_rig.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;
using tools::Tool;
using ui_test::PassRig;

// Runs whole passes of the interface over pages held by a PassRig, then checks the documents and
// the shell's unsaved flag. Menu commands enter through pass_with, which fills in ui::Requests
// from a hook inside the pass, so the code that carries them out runs in its usual place. Other
// tests set up tool, text or pen state directly and let a plain pass tidy it. The builders here
// make frames, point texts and headings; a frame starts with an empty layout already in place, so
// that a test can see when a command drops it.
Object frame(std::string text, std::optional<std::uint32_t> flow = std::nullopt, bool body = false) {
    ParagraphText f;
    if (body) f.frame.kind = document::FrameKind::Page{};
    else f.frame.kind = document::FrameKind::Box{200};
    f.content = richtext::RichText::plain(std::move(text), 0, 12, richtext::default_text_color());
    f.flow = flow;
    f.layout = std::make_shared<const text_layout::LaidOut>();
    return Object(std::move(f));
}

// No layout is made here, unlike in frame(); the measurement test relies on that for its text that
// was never laid out.
Object point_text(std::string text) {
    document::TextObject t;
    t.content = richtext::RichText::plain(std::move(text), 0, 12, richtext::default_text_color());
    return Object(std::move(t));
}

// The index must be in range and name a paragraph frame, since the pointer is dereferenced without
// a test.
const ParagraphText& frame_at(const Document& d, std::size_t i) { return *d.objects[i].get_if<ParagraphText>(); }

// Runs one pass with a request made where the menus and the canvas make theirs.
void pass_with(PassRig& rig, std::function<void(ui::Requests&)> ask) {
    // The callback holds references to this function's parameters, so it must not outlive the
    // call.
    rig.at_step(22, [&](ui::Pass& p) { ask(p.requests); });
    rig.pass();
    // Clearing the hook keeps a later pass from repeating the request through a reference that is
    // gone by then.
    rig.ui.memory().on_step = nullptr;
}

TEST(ToolHousekeeping, LeavingAToolEndsItsWork) {
    struct Case {
        const char* what;
        Tool tool;
        std::string edited_text;  // the point text being edited
        // 0 means that no pen path is set up.
        std::size_t pen_anchors;  // of the pen path in progress
        std::size_t objects;      // afterwards
        bool text_still_edited;
        bool pen_still_drawing;
    };
    // Each case begins with one point text, which the count includes. Select drops it when empty,
    // giving 0; Brush keeps "x" and adds the two-anchor path, giving 2; LinePen leaves the path in
    // progress, giving 1.
    const Case cases[] = {
        {"Selection after Type drops an empty point text", Tool::Select, "", 0, 0, false, false},
        {"a point text with text stays", Tool::Select, "hi", 0, 1, false, false},
        {"with the Type tool nothing ends", Tool::Type, "", 0, 1, true, false},
        {"a one-anchor pen path disappears", Tool::Select, "x", 1, 1, false, false},
        {"a two-anchor pen path is committed", Tool::Brush, "x", 2, 2, false, false},
        {"the Line tool keeps the pen's path", Tool::LinePen, "x", 2, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassRig rig;
        rig.app.tool = c.tool;
        rig.doc().push_object(point_text(c.edited_text));
        rig.doc().edit_text = 0;
        if (c.pen_anchors) {
            document::VectorPath p = document::VectorPath::rect({0, 0}, {1, 1}, std::nullopt, std::nullopt, 1);
            // A rectangle serves as a ready-made path: it is resized to the wanted number of
            // anchors, which are set 10 apart on a line, and then opened.
            p.anchors.resize(c.pen_anchors);
            for (std::size_t k = 0; k < c.pen_anchors; ++k) p.anchors[k].point = {double(k) * 10, 0};
            p.closed = false;
            rig.app.pen.path = p;
        }
        // A shape drag is begun in every case, so all six tools have to clear it.
        rig.app.shape.start = geom::Point{1, 1};
        rig.pass();
        EXPECT_EQ(rig.doc().objects.size(), c.objects);
        EXPECT_EQ(rig.doc().edit_text.has_value(), c.text_still_edited);
        EXPECT_EQ(rig.app.pen.path.has_value(), c.pen_still_drawing);
        EXPECT_FALSE(rig.app.shape.start) << "no tool here keeps the shape drag";
    }
}

TEST(PointTextMeasurement, LaysOutOnlyWhatIsMissingOrOutOfDate) {
    PassRig rig;
    rig.doc().push_object(point_text("fresh"));      // never laid out
    rig.doc().push_object(point_text("kept"));       // laid out, unchanged since
    rig.doc().push_object(point_text("edited"));     // laid out, its text changed since
    rig.doc().push_object(point_text("on a path"));  // measured along its path elsewhere
    // Looks the text up anew on each call and gives a pointer into the document, so changes
    // through it are made in place.
    auto text = [&](std::size_t i) { return rig.doc().objects[i].get_if<document::TextObject>(); };
    for (std::size_t i : {1u, 2u}) text(i)->relayout(rig.app.fonts, rig.doc().embedded_font_data());
    // Replacing the content directly leaves the layout and its memo as they were, which is what
    // makes them out of date.
    text(2)->content = richtext::RichText::plain("edited, longer", 0, 12, richtext::default_text_color());
    // An empty path is enough to make this a text on a path.
    text(3)->path = document::VectorPath{};
    // Copies taken before the pass let the hook tell a kept layout from one made again.
    const auto kept_memo = text(1)->layout_memo, edited_memo = text(2)->layout_memo;
    ASSERT_TRUE(kept_memo && edited_memo);

    bool seen = false;
    // Checking at step 15 shows that the layouts are ready for the steps after it, not merely by
    // the end of the pass.
    rig.at_step(15, [&](ui::Pass&) {
        seen = true;
        EXPECT_TRUE(text(0)->layout && text(0)->layout_memo) << "a text without a layout is laid out";
        EXPECT_EQ(text(1)->layout_memo, kept_memo) << "a layout that holds is not made again";
        EXPECT_NE(text(2)->layout_memo, edited_memo) << "an edited text is laid out again";
        EXPECT_FALSE(text(3)->layout);
    });
    rig.pass();
    // Had the hook not run, none of the checks in it would have been made and the test would pass
    // for nothing.
    EXPECT_TRUE(seen);
}

TEST(HistoryRequest, UndoFromTheMenuLeavesNoFrameEdited) {
    for (const auto request : {ui::HistoryRequest::Undo, ui::HistoryRequest::Redo}) {
        PassRig rig;
        rig.doc().push_object(frame("text"));
        // The checkpoint gives Undo a state to go back to. Nothing has been undone, so Redo has
        // none, yet it must end the editing as well.
        rig.app.pages[0].history.checkpoint(rig.doc(), false);
        rig.doc().edit_para = 0;
        // Editing is recorded twice, as an index in the document and as a flag on the frame, and
        // both have to be cleared.
        rig.doc().objects[0].get_if<ParagraphText>()->editing = true;
        pass_with(rig, [&](ui::Requests& r) { r.history = request; });
        EXPECT_FALSE(rig.doc().edit_para);
        // Undo may put other objects in place of the old ones, so the frames are looked up again
        // after the pass.
        for (const Object& o : rig.doc().objects) {
            if (const auto* f = o.get_if<ParagraphText>()) {
                EXPECT_FALSE(f->editing);
            }
        }
    }
}

TEST(ViewToggles, EveryPageFollowsTheCurrentOneWithoutUnsaved) {
    PassRig rig(3);
    // The current page starts with both settings off while each neighbour has one on. The toggle
    // flips the current page's value and gives it to all; if each page flipped its own, page 0
    // would lose its invisibles and page 2 its margins.
    rig.app.current = 1;
    rig.app.pages[0].doc.show_invisibles = true;
    rig.app.pages[2].doc.margins_visible = true;
    pass_with(rig, [](ui::Requests& r) {
        r.toggle_invisibles = true;
        r.toggle_margins = true;
    });
    for (const ui::Page& p : rig.app.pages) {
        EXPECT_TRUE(p.doc.show_invisibles);
        EXPECT_TRUE(p.doc.margins_visible);
    }
    // Asking for one toggle must leave the other setting as the first pass set it.
    pass_with(rig, [](ui::Requests& r) { r.toggle_margins = true; });
    for (const ui::Page& p : rig.app.pages) {
        EXPECT_TRUE(p.doc.show_invisibles);
        EXPECT_FALSE(p.doc.margins_visible);
    }
    // How a page is shown is no change to the project.
    EXPECT_FALSE(rig.app.shell.unsaved);
}

TEST(TextFlowCommands, ThreadSplitAndExclude) {
    {
        SCOPED_TRACE("three frames, two of them chained to a fourth");
        PassRig rig;
        rig.doc().push_object(frame("a"));
        rig.doc().push_object(frame("b", 5));
        rig.doc().push_object(frame("c", 5));
        rig.doc().push_object(frame("d", 5));
        // The fourth frame stays out of the selection but shares flow 5 with two frames that are
        // about to leave it.
        rig.doc().selection = {0, 1, 2};
        rig.doc().primary = 2;
        pass_with(rig, [](ui::Requests& r) { r.flow_command = ui::FlowCommand::Thread; });
        // The new chain gets 6, one above the highest number in use.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(frame_at(rig.doc(), i).flow, 6u);
        EXPECT_EQ(frame_at(rig.doc(), 3).flow, 5u);
        EXPECT_FALSE(frame_at(rig.doc(), 3).layout) << "the old chain is laid out again";
        EXPECT_TRUE(rig.app.shell.unsaved);
    }
    {
        SCOPED_TRACE("Split Chain Here on a first frame");
        PassRig rig;
        // Nothing comes before the first frame that could be split off, so both keep flow 3; the
        // project is marked unsaved all the same.
        rig.doc().push_object(frame("a", 3));
        rig.doc().push_object(frame("b", 3));
        rig.doc().select_only(0);
        pass_with(rig, [](ui::Requests& r) { r.flow_command = ui::FlowCommand::SplitChainHere; });
        EXPECT_EQ(frame_at(rig.doc(), 0).flow, 3u);
        EXPECT_EQ(frame_at(rig.doc(), 1).flow, 3u);
        EXPECT_TRUE(rig.app.shell.unsaved);
    }
    {
        SCOPED_TRACE("Exclude from Chain on the body flow");
        PassRig rig;
        // The last argument makes these page frames, the kind that carries the body text.
        rig.doc().push_object(frame("a", 1, true));
        rig.doc().push_object(frame("b", 1, true));
        rig.doc().select_only(1);
        pass_with(rig, [](ui::Requests& r) { r.flow_command = ui::FlowCommand::ExcludeFromChain; });
        // A body frame cannot be taken out of its flow, so nothing changes and the project is not
        // marked.
        EXPECT_EQ(frame_at(rig.doc(), 1).flow, 1u);
        EXPECT_FALSE(rig.app.shell.unsaved);
    }
}

// Builds one text out of pairs of style name and paragraph text. Each paragraph is made by plain()
// and then given its style name, which is what a table of contents looks for.
richtext::RichText headings(std::vector<std::pair<std::string, std::string>> paras) {
    richtext::RichText rt;
    for (auto& [style, text] : paras) {
        richtext::Paragraph p = richtext::RichText::plain(text, 0, 12, richtext::default_text_color()).paragraphs[0];
        p.style_name = style;
        rt.paragraphs.push_back(std::move(p));
    }
    return rt;
}

// Keeps one element per paragraph, nullopt where no style is set, so comparing the result also
// checks the number of entries.
std::vector<std::optional<std::string>> entry_styles(const ParagraphText& f) {
    std::vector<std::optional<std::string>> out;
    for (const richtext::Paragraph& p : f.content.paragraphs) out.push_back(p.style_name);
    return out;
}

// All levels get the same entry style, so the style of an entry tells which table's settings
// produced it.
Object toc_frame(std::string entry_style) {
    ParagraphText f;
    f.frame.kind = document::FrameKind::Box{300};
    f.toc = document::default_toc_config();
    for (document::TocLevel& l : f.toc->levels) l.entry_style = entry_style;
    return Object(std::move(f));
}

TEST(TableOfContents, UpdateRefreshesEveryTableWithItsOwnStylesAndMarksTheProject) {
    PassRig rig(2);
    ParagraphText body;
    // Of these four paragraphs two give entries: the second heading is blank and the third
    // paragraph is no heading.
    body.content = headings({{"Heading 1", "One"}, {"Heading 2", "   "}, {"Normal", "text"}, {"Heading 2", "Two"}});
    rig.app.pages[0].doc.push_object(Object(body));
    rig.app.pages[0].doc.push_object(toc_frame("TOC A"));
    rig.app.pages[1].doc.push_object(toc_frame("TOC B"));
    // The headings are on the current page and table B is on the other, so B can be filled only if
    // the update gathers from and writes to more than its own page.
    rig.app.current = 0;
    pass_with(rig, [](ui::Requests& r) { r.toc = ui::TocRequest::Update; });
    const ParagraphText& a = frame_at(rig.app.pages[0].doc, 1);
    const ParagraphText& b = frame_at(rig.app.pages[1].doc, 0);
    using S = std::optional<std::string>;
    EXPECT_EQ(entry_styles(a), (std::vector<S>{"TOC A", "TOC A"})) << "blank headings give no entry";
    EXPECT_EQ(entry_styles(b), (std::vector<S>{"TOC B", "TOC B"}));
    EXPECT_NE(b.content.plain_text().find("Two"), std::string::npos);
    EXPECT_TRUE(rig.app.shell.unsaved) << "a page other than the current one changed";

    // A second update yields the same entries, and the flag must follow a real difference rather
    // than the command itself.
    rig.app.shell.unsaved = false;
    pass_with(rig, [](ui::Requests& r) { r.toc = ui::TocRequest::Update; });
    EXPECT_FALSE(rig.app.shell.unsaved) << "nothing changed";
}

TEST(TableOfContents, InsertPlacesANewFrameAndSelectsIt) {
    PassRig rig;
    ParagraphText body;
    body.content = headings({{"Heading 1", "One"}});
    rig.doc().push_object(Object(body));
    pass_with(rig, [](ui::Requests& r) { r.toc = ui::TocRequest::Insert; });
    // Stops here if no frame was added, since frame_at would then index past the end.
    ASSERT_EQ(rig.doc().objects.size(), 2u);
    const ParagraphText& t = frame_at(rig.doc(), 1);
    EXPECT_TRUE(t.toc);
    EXPECT_EQ(t.frame.width(), 420);
    // The frame's own origin lands 72 from the left and the top, a position held in its transform
    // and not in its width.
    EXPECT_EQ(t.xform.apply({0, 0}), (geom::Point{72, 72}));
    EXPECT_NE(t.content.plain_text().find("One"), std::string::npos);
    // The new frame becomes the whole selection, by its index 1 behind the body.
    EXPECT_EQ(rig.doc().selection, std::vector<std::size_t>{1});
}

}  // namespace
