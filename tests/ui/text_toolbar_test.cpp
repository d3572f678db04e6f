// The point-text toolbar: which target it serves, what it shows of it, what a changed control
// writes there, Create Outlines, and the bar in headless passes.
#include "ui/text/text_toolbar.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "editing/para_edit.h"
#include "font_builder.h"
#include "model/document.h"
#include "text/text.h"
#include "tools/tool_states.h"
#include "ui/pass_rig.h"
#include "ui/ui_probe.h"

namespace {

using document::Document;
using document::Object;
using document::TextObject;
using richtext::TextRun;
using tools::Tool;
using ui::ToolbarTarget;

// The size of 20 is what later checks compare with when a size must be shown or left alone.
TextRun run(std::string text, bool bold = false) {
    TextRun r;
    r.text = std::move(text);
    r.size = 20;
    r.bold = bold;
    return r;
}

// Puts all runs into a single paragraph, which is why the tests read paragraph 0 throughout.
TextObject point(std::vector<TextRun> runs) {
    TextObject t;
    t.content.paragraphs.resize(1);
    t.content.paragraphs[0].runs = std::move(runs);
    t.xform = geom::Affine::translate(100, 100);
    return t;
}

// Text of the other kind: selecting it leaves the toolbar on the defaults, and editing it hides
// the toolbar.
Object frame() {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{200};
    f.content = richtext::RichText::plain("frame", 0, 12, {});
    return Object(std::move(f));
}

Object square() {
    return document::VectorPath::rect({0, 0}, {10, 10}, document::FillStyle::solid({}), std::nullopt, 1);
}

// A page of a square, a paragraph frame and a point text of a bold run and a plain one.
Document page() {
    // The order is relied on: the square is object 0, the frame 1 and the point text 2, and both
    // the case table and runs_of use these numbers.
    Document d;
    d.push_object(square());
    d.push_object(frame());
    d.push_object(Object(point({run("Bold", true), run(" plain")})));
    return d;
}

// Works only on a document built by page(), as it takes object 2 to be a point text. The reference
// points into the document, so it must not be kept once the objects are replaced.
const std::vector<TextRun>& runs_of(const Document& d) {
    return d.objects[2].get_if<TextObject>()->content.paragraphs[0].runs;
}

// The bar shows for the type tool or a selected point text, unless a frame is being edited. The
// target is chosen separately: typing comes first, then a selected point text, then the defaults.
// In the last row the bar is therefore hidden while the target is still Object.
TEST(TextToolbar, ShownAndTargetByPriority) {
    struct Case {
        const char* what;
        Tool tool;
        // Both are object numbers in page(), empty when nothing is selected or typed into.
        std::optional<std::size_t> primary, typing;
        bool editing_frame;
        bool shown;
        ToolbarTarget target;
        bool outlines;
    };
    const Case cases[] = {
        {"type tool, nothing selected", Tool::Type, {}, {}, false, true, ToolbarTarget::Defaults, false},
        {"select tool, nothing selected", Tool::Select, {}, {}, false, false, ToolbarTarget::Defaults, false},
        {"point text selected", Tool::Select, 2, {}, false, true, ToolbarTarget::Object, true},
        {"typing into point text", Tool::Type, 2, 2, false, true, ToolbarTarget::Typing, true},
        {"a frame selected", Tool::Type, 1, {}, false, true, ToolbarTarget::Defaults, false},
        {"a path selected", Tool::Type, 0, {}, false, true, ToolbarTarget::Defaults, false},
        {"a frame edited", Tool::Type, 2, {}, true, false, ToolbarTarget::Object, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = page();
        // Tests whether there is a value, not what it is, since object 0 is a valid selection.
        if (c.primary) d.select_only(*c.primary);
        d.edit_text = c.typing;
        if (c.editing_frame) {
            // Editing a frame is recorded in three places, the frame's own flag, edit_para and
            // edit_path, and the case sets them together.
            d.objects[1].get_if<document::ParagraphText>()->editing = true;
            d.edit_para = 1;
            d.edit_path = {1};
        }
        EXPECT_EQ(ui::text_toolbar_shown(d, c.tool), c.shown);
        EXPECT_EQ(ui::toolbar_target(d), c.target);
        EXPECT_EQ(ui::can_create_outlines(d), c.outlines);
    }
}

// The defaults live in the document's current font, size and colour. They have no place for bold,
// italic or underline, so those are dropped even when marked as changed, and they read as off
// afterwards.
TEST(TextToolbar, DefaultsTakeFontSizeAndColourOnly) {
    Document d = page();
    // A full copy, to show that writing defaults touches no object on the page.
    const auto objects = d.objects;
    ui::ToolbarValues v = ui::toolbar_values(d, ToolbarTarget::Defaults);
    EXPECT_FALSE(v.bold || v.italic || v.underline);
    v.font = 3;
    v.size = 48;
    v.color = document::paint_srgb(200, 0, 0);
    v.bold = v.italic = v.underline = true;
    // Every change flag is set, so what is not written was left out because of the target and not
    // because of the flags.
    ui::apply_toolbar(d, ToolbarTarget::Defaults, v, {true, true, true, true, true, true});
    EXPECT_EQ(d.current_font, 3u);
    EXPECT_EQ(d.current_text_size, 48);
    EXPECT_EQ(d.current_text_color, v.color);
    EXPECT_EQ(d.objects, objects);
    EXPECT_FALSE(ui::toolbar_values(d, ToolbarTarget::Defaults).bold);
}

// The text holds a bold run and a plain one. The values come from the first run alone, while a
// write goes to both.
TEST(TextToolbar, ObjectShowsItsFirstRunAndClicksWriteEveryRun) {
    Document d = page();
    d.select_only(2);
    ui::ToolbarValues v = ui::toolbar_values(d, ToolbarTarget::Object);
    EXPECT_TRUE(v.bold);
    EXPECT_EQ(v.size, 20);
    // False comes first because the shown state is bold: that write changes the first run, and the
    // following true changes both, so neither write can pass by doing nothing.
    for (const bool bold : {false, true}) {
        v.bold = bold;
        // Only the bold flag is named, so the other flags stay false and their values are ignored.
        ui::apply_toolbar(d, ToolbarTarget::Object, v, {.bold = true});
        for (const TextRun& r : runs_of(d)) EXPECT_EQ(r.bold, bold) << r.text;
    }
    // Only what changed is written: the size of every run stays.
    v.size = 99;
    // The values carry a size of 99, but only italic is flagged, so the runs must stay at 20.
    ui::apply_toolbar(d, ToolbarTarget::Object, v, {.italic = true});
    for (const TextRun& r : runs_of(d)) EXPECT_EQ(r.size, 20);
}

// With the caret at 6 and nothing selected, the single run stays plain and the typing style turns
// bold. With 0 to 3 selected, "Plain text" splits into a bold "Pla" and a plain "in text", and the
// typing style does not become bold.
TEST(TextToolbar, TypingChangesTheSelectionOrTheTypingStyle) {
    struct Case {
        std::size_t anchor, caret;
        std::vector<bool> bold_after;  // per run
        bool typing_bold;
    };
    const Case cases[] = {{6, 6, {false}, true}, {0, 3, {true, false}, false}};
    for (const Case& c : cases) {
        Document d;
        d.push_object(Object(point({run("Plain text")})));
        d.select_only(0);
        d.edit_text = 0;
        d.anchor = c.anchor;
        d.caret = c.caret;
        ui::ToolbarValues v = ui::toolbar_values(d, ToolbarTarget::Typing);
        EXPECT_FALSE(v.bold);
        v.bold = true;
        ui::apply_toolbar(d, ToolbarTarget::Typing, v, {.bold = true});
        const auto& runs = d.objects[0].get_if<TextObject>()->content.paragraphs[0].runs;
        // Checked before the loop, which uses the same index for both lists.
        ASSERT_EQ(runs.size(), c.bold_after.size());
        for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].bold, c.bold_after[i]) << i;
        // A missing typing style counts as not bold, so the second case does not depend on whether
        // one exists.
        EXPECT_EQ(d.typing_style && d.typing_style->bold, c.typing_bold);
    }
}

// The font is built in memory and embedded in the document, and the library passed in is empty, so
// the outlines do not depend on the fonts installed on the machine.
TEST(TextToolbar, CreateOutlinesTurnsPointTextIntoSelectedPaths) {
    fontfix::FontRecipe font;
    font.upem = 1000;
    font.glyphs = fontfix::basic_glyphs();
    Document d;
    d.embedded_fonts = {std::make_shared<const std::vector<std::uint8_t>>(fontfix::build_font(font))};
    TextObject t = point({run("AB")});
    // An index into embedded_fonts, so the font must be stored there at position 0.
    t.content.paragraphs[0].runs[0].embedded = 0;
    d.push_object(Object(std::move(t)));
    d.select_only(0);
    // Typing is left on to check that it ends: the text object is gone afterwards, and edit_text
    // would otherwise name a path.
    d.edit_text = 0;
    ui::create_outlines(d, text::FontLibrary{});
    // Without this check the loop below would also pass if the text had simply been deleted.
    ASSERT_FALSE(d.objects.empty());
    for (const Object& o : d.objects) EXPECT_EQ(o.get_if<TextObject>(), nullptr);
    EXPECT_FALSE(d.selection.empty());
    EXPECT_FALSE(d.edit_text);
}

// ---- The bar in headless passes -----------------------------------------------------------------

// The window that drew this text in the last frame.
const ImGuiWindow* window_with(const std::u32string& text) {
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->Active && ui_test::text_at(w, text)) return w;
    return nullptr;
}

TEST(TextToolbarBar, AnEmptyLibraryShowsNoneAndDrawingWritesNothing) {
    // A very small and a very large size, so that a control which limited its value while drawing
    // would be noticed.
    for (const double size : {4.0, 400.0}) {
        ui_test::PassRig rig;
        ui_test::use_interface_fonts(rig.ui);
        Document& d = rig.doc();
        TextObject t = point({run("Tiny")});
        t.content.paragraphs[0].runs[0].size = size;
        d.push_object(Object(std::move(t)));
        d.select_only(0);
        rig.app.tool = Tool::Type;
        ui_test::pointer_away();
        for (int i = 0; i < 3; ++i) rig.pass();
        // With no fonts to list, the font control still needs a label, and it shows this one.
        EXPECT_NE(window_with(U"(none)"), nullptr);
        EXPECT_NE(window_with(U"CreateOutlines"), nullptr);
        EXPECT_EQ(d.objects[0].get_if<TextObject>()->content.paragraphs[0].runs[0].size, size);
    }
}

// The first run is bold, so the button shows bold and a click writes plain to both runs. The
// second run was plain already, so it is the shown state that flips, not each run on its own.
TEST(TextToolbarBar, BoldClickFlipsEveryRunOfTheSelectedText) {
    ui_test::PassRig rig;
    ui_test::use_interface_fonts(rig.ui);
    Document& d = rig.doc();
    d.push_object(Object(point({run("Bold", true), run(" plain")})));
    d.select_only(0);
    ui_test::pointer_away();
    for (int i = 0; i < 3; ++i) rig.pass();
    const ImGuiWindow* bar = window_with(U"CreateOutlines");
    ASSERT_NE(bar, nullptr);
    const auto b = ui_test::text_at(bar, U"B");
    ASSERT_TRUE(b);
    // Each step of the click needs a drawn pass, so the helper is given the function that runs
    // one.
    ui_test::click_at([&] { rig.pass(); }, *b);
    for (const TextRun& r : d.objects[0].get_if<TextObject>()->content.paragraphs[0].runs) EXPECT_FALSE(r.bold);
}

}  // namespace
