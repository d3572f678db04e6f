// The Font dialog: its working copy seeded from the caret and written by OK and Apply, the
// sample preview's key, size and decorations, and the window in headless passes.
#include "ui/text/font_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/dialog_rig.h"
#include "ui/shell/memory.h"
#include "ui/text/para_dialog.h"

namespace {

using document::ParagraphText;
using richtext::RichText;
using richtext::TextRun;
using ui_test::Dialogs;
using ui_test::run;
using ui_test::text_of;

// A page editing one frame holding these runs, its selection from `anchor` to `caret`.
document::Document page(std::vector<TextRun> runs, std::size_t anchor, std::size_t caret) {
    document::Document d;
    ParagraphText f;
    f.frame.kind = document::FrameKind::Box{400};
    f.content = text_of(std::move(runs));
    // The editing state is spread over the frame's own flag, the path, the paragraph object's
    // index and the selection. They are set together here so that they agree on object 0.
    f.editing = true;
    d.push_object(document::Object(std::move(f)));
    d.edit_path = {0};
    d.edit_para = 0;
    d.anchor = anchor;
    d.caret = caret;
    return d;
}

// Reads the first paragraph of the first object. The reference points into `d`, so the tests call
// this again after a change instead of keeping an earlier result.
const std::vector<TextRun>& runs_of(const document::Document& d) {
    return d.objects[0].get_if<ParagraphText>()->content.paragraphs[0].runs;
}

// Writes the working copy to the selection without any window, so the tests of the written values
// need no passes.
void apply(document::Document& d, const ui::FontDlg& dlg) { para_edit::set_run_attr(d, dlg.change()); }

// ---- Working copy -------------------------------------------------------------------------------

TEST(FontDlgSeed, WithoutAnEditedBlockTheDefaults) {
    // The default size 16 differs from the 12 of the runs these tests build, so a seed that really
    // came from a run can be told from the defaults.
    const ui::FontDlg d = ui::FontDlg::seed(document::Document{});
    EXPECT_EQ(d.font, 0u);
    EXPECT_EQ(d.size, 16);
    EXPECT_EQ(d.color.to_srgba_unmultiplied(), (std::array<std::uint8_t, 4>{20, 20, 20, 255}));
    EXPECT_FALSE(d.bold || d.superscript || d.subscript || d.underline_color);
    EXPECT_EQ(d.scale_percent, 100);
}

// A run shifted up or down seeds the matching box; OK writes the shift the box stands for.
TEST(FontDlgApply, SuperAndSubscriptWriteShiftsOfTheSize) {
    struct Case {
        double shift, size;
        bool untick;  // the seeded box cleared before OK
        bool super, sub;
        // Superscript writes 0.33 of the size, 16 giving 5.28, and subscript writes -0.2 of it, 10
        // giving -2. The seeded shift is thus replaced even if the user touches nothing. With the
        // box cleared, the shift of 3 kept in `baseline_shift` is written back.
        double written;
    };
    const Case cases[] = {
        {3, 16, false, true, false, 5.28},
        {3, 16, true, true, false, 3},
        {-1, 10, false, false, true, -2},
        {0, 12, false, false, false, 0},
    };
    for (const Case& c : cases) {
        TextRun r = run("Hello");
        r.baseline_shift = c.shift;
        r.size = c.size;
        document::Document d = page({r}, 0, 5);
        ui::FontDlg dlg = ui::FontDlg::seed(d);
        EXPECT_EQ(dlg.superscript, c.super) << c.shift;
        EXPECT_EQ(dlg.subscript, c.sub) << c.shift;
        EXPECT_EQ(dlg.baseline_shift, c.shift);
        // Clearing the boxes leaves `baseline_shift` as it was seeded, and that is the value the
        // write falls back to.
        if (c.untick) dlg.superscript = dlg.subscript = false;
        apply(d, dlg);
        EXPECT_NEAR(runs_of(d)[0].baseline_shift, c.written, 1e-9) << c.shift << " " << c.untick;
    }
}

// The run carries attributes the dialog has no field for, and they must survive an OK. `embedded`
// is the exception: it belongs to the chosen font, so it stays when bold alone changes and is
// dropped when font 3 is picked.
TEST(FontDlgApply, KeepsWhatTheDialogDoesNotEdit) {
    TextRun r = run("Hello");
    r.embedded = 2;
    r.highlight = document::paint_srgb(255, 245, 120);
    r.char_style = "Emphasis";
    r.note = 4;
    r.comment = 9;
    for (const bool other_font : {false, true}) {
        document::Document d = page({r}, 0, 5);
        ui::FontDlg dlg = ui::FontDlg::seed(d);
        dlg.bold = true;
        if (other_font) dlg.font = 3;
        apply(d, dlg);
        const TextRun& out = runs_of(d)[0];
        EXPECT_TRUE(out.bold);
        EXPECT_EQ(out.embedded.has_value(), !other_font);
        EXPECT_EQ(out.highlight, r.highlight);
        EXPECT_EQ(out.char_style, r.char_style);
        EXPECT_EQ(out.note, r.note);
        EXPECT_EQ(out.comment, r.comment);
    }
}

// With anchor and caret both at 2 there is no text to change. The bold and the size 30 go to
// `typing_style`, while the run around the caret keeps its size 12.
TEST(FontDlgApply, AnEmptySelectionChangesOnlyTheTypingStyle) {
    document::Document d = page({run("Hello")}, 2, 2);
    ui::FontDlg dlg = ui::FontDlg::seed(d);
    dlg.bold = true;
    dlg.size = 30;
    apply(d, dlg);
    EXPECT_FALSE(runs_of(d)[0].bold);
    EXPECT_EQ(runs_of(d)[0].size, 12);
    ASSERT_TRUE(d.typing_style);
    EXPECT_TRUE(d.typing_style->bold);
    EXPECT_EQ(d.typing_style->size, 30);
}

// ---- Preview ------------------------------------------------------------------------------------

TEST(FontSample, KeyTextAndCapitals) {
    struct Case {
        double size;
        bool small_caps, all_caps, bold;
        // Equal keys share one preview texture, so whatever changes the picture has to show up
        // here. Small capitals are drawn as capitals at 0.8 of the size, 16 giving 12.8 and 20
        // giving 16. All capitals change the text and keep the size.
        std::string key;
    };
    const Case cases[] = {
        {16, false, false, false, "0 16 [20, 20, 20, 255] false false The quick brown fox 123 0"},
        {16, true, false, true, "0 12.8 [20, 20, 20, 255] true false THE QUICK BROWN FOX 123 0"},
        {20, false, true, false, "0 20 [20, 20, 20, 255] false false THE QUICK BROWN FOX 123 0"},
        {20, true, false, false, "0 16 [20, 20, 20, 255] false false THE QUICK BROWN FOX 123 0"},
    };
    for (const Case& c : cases) {
        ui::FontDlg d = ui::FontDlg::seed(document::Document{});
        d.size = c.size;
        d.small_caps = c.small_caps;
        d.all_caps = c.all_caps;
        d.bold = c.bold;
        EXPECT_EQ(ui::font_sample_key(ui::font_sample(d)), c.key);
    }
}

// The scale is held between 25% and 300%. The width takes all of it and the height its square
// root: 400 counts as 3, so 100x40 becomes 300 by about 69.3, and 10 counts as 0.25, giving 25 by
// 20. The height limit of 44 applies before the scale, which is why that 69.3 may exceed it. The
// width limit of 388 comes last and leaves the height alone.
TEST(FontSample, ImageHeightAndWidthFollowTheScale) {
    const ui::SampleBox box{0, 0, 400, 56};
    struct Case {
        int w, h;
        double scale;
        float width, height;
    };
    const Case cases[] = {
        {200, 40, 100, 200, 40},                            // small: drawn at its size
        {300, 144, 100, 300 * 44.f / 144, 44},              // tall: at most 44 high
        {100, 40, 400, 300, 40 * std::sqrt(3.f)},           // 3× wide, √3 high
        {100, 40, 10, 25, 20},                              // a quarter at the least
        {600, 40, 100, 388, 40},                            // never wider than the box less 12
    };
    for (const Case& c : cases) {
        const ui::SampleBox r = ui::sample_rect(box, c.w, c.h, c.scale);
        EXPECT_NEAR(r.x1 - r.x0, c.width, 1e-3) << c.w << "x" << c.h << " at " << c.scale;
        EXPECT_NEAR(r.y1 - r.y0, c.height, 1e-3) << c.w << "x" << c.h << " at " << c.scale;
        // Whatever its size, the picture is centred in the box, whose middle is at 200, 28.
        EXPECT_NEAR((r.x0 + r.x1) / 2, 200, 1e-3);
        EXPECT_NEAR((r.y0 + r.y1) / 2, 28, 1e-3);
    }
}

TEST(FontSample, UnderlineShapes) {
    for (const double size : {10.0, 40.0}) {
        // The line thickness the shapes are measured in: a twentieth of the size but at least 1.
        // Size 10 would give 0.5 and gets 1, size 40 gets 2, so the two sizes cover both sides of
        // that limit.
        const float t = float(std::max(0.05 * size, 1.0));
        const float left = 10, right = 110, y = 50;
        std::vector<ui::Stroke> s;
        ui::underline_segments(1, size, left, right, y, s);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_NEAR(s[1].y0 - s[0].y0, 1.8f * t, 1e-4);
        EXPECT_NEAR(s[0].width, 0.7f * t, 1e-4);
        EXPECT_EQ(s[0].x0, left);
        EXPECT_EQ(s[0].x1, right);
        // Styles 2 and 3 are rows of marks that differ in length and spacing. At size 40 the marks
        // of style 2 are 2 long and start 5.2 apart, those of style 3 are 7 long and start 11
        // apart. No mark may run past the right end, even where a full one does not fit.
        for (const std::uint8_t style : {2, 3}) {
            s.clear();
            ui::underline_segments(style, size, left, right, y, s);
            ASSERT_FALSE(s.empty());
            EXPECT_EQ(s.front().x0, left);
            for (const ui::Stroke& d : s) EXPECT_LE(d.x1, right);
            const float period = style == 2 ? 2.6f * t : 5.5f * t;
            ASSERT_GT(s.size(), 1u);
            EXPECT_NEAR(s[1].x0 - s[0].x0, period, 1e-3);
            EXPECT_NEAR(s[0].x1 - s[0].x0, style == 2 ? t : 3.5f * t, 1e-3);
        }
        s.clear();
        // The wave is a zigzag that starts low, at y + t, and rises to y - t. At size 40 a piece
        // is 4.8 wide. Every piece starts where the one before it ended, so there are no gaps, and
        // the last one is cut to finish exactly at the right end.
        ui::underline_segments(4, size, left, right, y, s);
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s.back().x1, right);
        EXPECT_NEAR(s[0].y0, y + t, 1e-4);
        EXPECT_NEAR(s[0].y1, y - t, 1e-4);
        EXPECT_NEAR(s[1].y1, y + t, 1e-4);
        EXPECT_NEAR(s[0].x1 - s[0].x0, std::max(2.4f * t, 2.0f), 1e-4);
        for (std::size_t i = 1; i < s.size(); ++i) EXPECT_EQ(s[i].x0, s[i - 1].x1);
        // Above Wavy: Single.
        s.clear();
        ui::underline_segments(9, size, left, right, y, s);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].width, t);
    }
}

// Left and right are both 50. The marks and the wave are laid out along the width, so a line
// without width must give an empty list rather than one stray stroke.
TEST(FontSample, DashedShapesDrawNothingWithoutWidth) {
    for (const std::uint8_t style : {2, 3, 4}) {
        std::vector<ui::Stroke> s;
        ui::underline_segments(style, 10, 50, 50, 20, s);
        EXPECT_TRUE(s.empty()) << int(style);
    }
}

// At size 40 the double strike lies 2 above and 2 below the given height, and the single one lies
// on it. At size 10 the stroke is 1 wide.
TEST(FontSample, StrikesSingleOrDouble) {
    std::vector<ui::Stroke> s;
    ui::strike_segments(true, 40, 0, 100, 30, s);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].y0, 28);
    EXPECT_EQ(s[1].y0, 32);
    EXPECT_EQ(s[0].width, 1.5f);
    s.clear();
    ui::strike_segments(false, 10, 0, 100, 30, s);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].y0, 30);
    EXPECT_EQ(s[0].width, 1);
}

// ---- Window -------------------------------------------------------------------------------------

// Records textures; renders every sample as a w × (2 × size) picture unless its font fails.
struct Fake {
    // Keeps the textures that exist now, by id, and the largest number that existed at once. Ids
    // start at 1 and are never given out twice, so a dropped texture cannot be mistaken for a
    // newer one.
    struct Sink final : ui::TextureSink {
        std::map<ui::TextureId, std::string> live;
        std::size_t most = 0;
        ui::TextureId next = 1;
        ui::TextureId make(std::string_view name, std::span<const std::uint8_t>, int, int) override {
            live[next] = std::string(name);
            // The peak is taken inside a pass, where a texture made before an old one is dropped
            // would show. The size of `live` after the pass would hide that.
            most = std::max(most, live.size());
            return next++;
        }
        void drop(ui::TextureId t) override { live.erase(t); }
    };
    // Shared with the window's memory, which holds the sink too, so the tests can still read it
    // here while the dialog uses it.
    std::shared_ptr<Sink> sink = std::make_shared<Sink>();
    std::vector<ui::FontSample> asked;
    // No test picks font 99, so by default every sample succeeds.
    std::uint64_t failing = 99;

    // The rasteriser keeps a pointer to this object, so a `Fake` must stay in place for as long as
    // passes are run with that memory.
    void install(ui::Memory& m) {
        m.set(ui::mem::kTextureSink, std::shared_ptr<ui::TextureSink>(sink));
        m.set(ui::mem::kFontSampleRaster,
              ui::FontSampleRaster{[this](const text::FontLibrary&, const ui::FontSample& s) -> std::optional<ui::RgbaPixels> {
                  // Recorded before the failure check, so `asked` counts failed attempts as well
                  // as drawn samples.
                  asked.push_back(s);
                  if (s.font == failing) return std::nullopt;
                  // The size is limited to 6 to 72 first: size 16 gives a picture 32 high, size
                  // 100 one of 144. The pixels are opaque white, so the tint the window applies is
                  // the colour that shows.
                  const int h = int(2 * std::clamp(s.size, 6.0, 72.0));
                  return ui::RgbaPixels{std::vector<std::uint8_t>(std::size_t(200) * h * 4, 255), 200, h};
              }});
    }
};

// Runs the dialog in headless passes with the fake sink and rasteriser in place. The working copy
// in memory is what makes the dialog open: setting it opens the window and its absence means
// closed.
struct FontWindow : Dialogs {
    Fake fake;
    FontWindow(std::vector<TextRun> runs, std::size_t anchor, std::size_t caret)
        : Dialogs(text_of(std::move(runs)), anchor, caret) {
        fake.install(rig.ui.memory());
    }
    // Null once the dialog has closed. The pointer leads into the memory the passes change, so the
    // tests ask for it anew after every action.
    const ui::FontDlg* copy() { return rig.ui.memory().find(ui::mem::kFontDialog); }
    // Puts the copy straight into memory, without the ribbon button. Because two passes run, a
    // preview that is not kept between frames shows up as a second request.
    void open_with(const ui::FontDlg& d) {
        rig.ui.memory().set(ui::mem::kFontDialog, d);
        pass();
        pass();
    }
};

// Nothing is typed or pressed, so drawing the fields is what corrects the copy in memory. Size and
// scale start below their lower limits, tracking and shift above their upper ones.
TEST(FontDialogWindow, FieldsArePulledIntoRangeWhenDrawn) {
    FontWindow w({run("Hello")}, 0, 5);
    ui::FontDlg d;
    d.size = 2;
    d.tracking = 150;
    d.scale_percent = 10;
    d.baseline_shift = 300;
    d.superscript = true;  // "Position" disabled, still pulled in
    w.open_with(d);
    ASSERT_NE(w.copy(), nullptr);
    EXPECT_EQ(w.copy()->size, 4);
    EXPECT_EQ(w.copy()->tracking, 100);
    EXPECT_EQ(w.copy()->scale_percent, 25);
    EXPECT_EQ(w.copy()->baseline_shift, 200);
}

TEST(FontDialogWindow, TickingOneOfAPairUnticksTheOther) {
    struct Case {
        const char32_t* label;
        // Member pointers let one loop cover all the pairs. `other` is switched on beforehand, so
        // finding it off afterwards can only come from the tick.
        bool ui::FontDlg::*on;
        bool ui::FontDlg::*other;
    };
    const Case cases[] = {
        {U"Superscript", &ui::FontDlg::superscript, &ui::FontDlg::subscript},
        {U"Subscript", &ui::FontDlg::subscript, &ui::FontDlg::superscript},
        {U"Doublestrikethrough", &ui::FontDlg::dstrike, &ui::FontDlg::strikethrough},
        {U"Smallcaps", &ui::FontDlg::small_caps, &ui::FontDlg::all_caps},
        {U"Allcaps", &ui::FontDlg::all_caps, &ui::FontDlg::small_caps},
    };
    for (const Case& c : cases) {
        FontWindow w({run("Hello")}, 0, 5);
        ui::FontDlg d;
        d.*(c.other) = true;
        w.open_with(d);
        w.press("Font", c.label);
        ASSERT_NE(w.copy(), nullptr);
        // The message narrows the first three characters of the label, so a label has to be plain
        // ASCII and at least three long.
        EXPECT_TRUE(w.copy()->*(c.on)) << std::string(c.label, c.label + 3);
        EXPECT_FALSE(w.copy()->*(c.other)) << std::string(c.label, c.label + 3);
    }
}

// Apply and OK both write, but Apply leaves the working copy in memory and so the window open.
// Cancel and the window's own close remove the copy without writing, and what was edited is lost.
TEST(FontDialogWindow, OkAndCancelCloseApplyKeeps) {
    struct Case {
        const char32_t* button;
        bool written, open_after;
    };
    const Case cases[] = {{U"OK", true, false}, {U"Apply", true, true}, {U"Cancel", false, false}};
    for (const Case& c : cases) {
        FontWindow w({run("Hello")}, 0, 5);
        ui::FontDlg d = ui::FontDlg::seed(w.rig.doc());
        d.bold = true;
        w.open_with(d);
        w.press("Font", c.button);
        EXPECT_EQ(w.runs()[0].bold, c.written) << std::string(c.button, c.button + 2);
        EXPECT_EQ(w.copy() != nullptr, c.open_after) << std::string(c.button, c.button + 2);
    }
    FontWindow w({run("Hello")}, 0, 5);
    w.open_with(ui::FontDlg::seed(w.rig.doc()));
    w.close("Font");
    EXPECT_EQ(w.copy(), nullptr);
    EXPECT_EQ(w.dialog("Font"), nullptr);
}

// The copy already in memory has size 99, which the text does not have. The button must replace it
// with the caret's values, size 20 and bold, instead of leaving the open dialog as it is.
TEST(FontDialogWindow, FontButtonSeedsAndReseedsAnOpenDialog) {
    TextRun bold = run("Hello");
    bold.bold = true;
    bold.size = 20;
    FontWindow w({bold}, 0, 5);
    ui::FontDlg edited;
    edited.size = 99;
    w.rig.ui.memory().set(ui::mem::kFontDialog, edited);
    w.click(U"Font\u2026");
    ASSERT_NE(w.copy(), nullptr);
    EXPECT_EQ(w.copy()->size, 20);
    EXPECT_TRUE(w.copy()->bold);
    EXPECT_NE(w.dialog("Font"), nullptr);
}

// Both dialogs are drawn with the Text tab alone, yet their working copies stay in memory while
// another tab is shown. Coming back must bring up the same edits, 33 and 44, and not a fresh seed.
TEST(FontDialogWindow, BothDialogsOutliveAnotherRibbonTab) {
    FontWindow w({run("Hello")}, 0, 5);
    ui::FontDlg f;
    f.size = 33;
    w.rig.ui.memory().set(ui::mem::kFontDialog, f);
    ui::ParaDlg p;
    p.left_indent = 44;
    w.rig.ui.memory().set(ui::mem::kParagraphDialog, p);
    w.pass();
    w.rig.ui.memory().set(ui::mem::kRibbonTab, ui::RibbonTab::Object);
    w.pass();
    w.pass();
    EXPECT_EQ(w.dialog("Font"), nullptr);
    EXPECT_EQ(w.dialog("Paragraph"), nullptr);
    w.rig.ui.memory().set(ui::mem::kRibbonTab, ui::RibbonTab::Text);
    w.pass();
    w.pass();
    EXPECT_NE(w.dialog("Font"), nullptr);
    EXPECT_NE(w.dialog("Paragraph"), nullptr);
    ASSERT_NE(w.copy(), nullptr);
    EXPECT_EQ(w.copy()->size, 33);
    ASSERT_NE(w.rig.ui.memory().find(ui::mem::kParagraphDialog), nullptr);
    EXPECT_EQ(w.rig.ui.memory().find(ui::mem::kParagraphDialog)->left_indent, 44);
}

// The colour of the sample image's vertices as drawn by the window, none when no image is drawn.
std::optional<ImU32> image_tint(const ImGuiWindow* w) {
    if (!w) return std::nullopt;
    const ImDrawList& dl = *w->DrawList;
    // Text and plain shapes are drawn with the font atlas, so a command with another texture is
    // the sample image. Empty commands are passed over because their index offset may lie past the
    // end of the buffer. The first vertex is enough, as the tint is the same over the whole image.
    for (const ImDrawCmd& c : dl.CmdBuffer)
        if (c.TextureId != ImGui::GetIO().Fonts->TexID && c.ElemCount > 0)
            return dl.VtxBuffer[dl.IdxBuffer[c.IdxOffset]].col;
    return std::nullopt;
}

TEST(FontDialogPreview, RendersOncePerKeyAtTheClampedSize) {
    struct Case {
        double size;
        bool small_caps;
        double rendered;
    };
    const Case cases[] = {{20, true, 16}, {100, false, 72}, {3, false, 6}};
    for (const Case& c : cases) {
        FontWindow w({run("Hello")}, 0, 5);
        ui::FontDlg d;
        d.size = c.size;
        d.small_caps = c.small_caps;
        w.open_with(d);
        // Two passes have run and one sample was asked for, so the second frame took the texture
        // made by the first.
        ASSERT_EQ(w.fake.asked.size(), 1u) << c.size;
        // The fake draws the sample at the size it was asked for, clamped as the rasteriser is.
        EXPECT_EQ(std::clamp(w.fake.asked[0].size, 6.0, 72.0), c.rendered);
        EXPECT_EQ(w.fake.asked[0].text, c.small_caps ? "THE QUICK BROWN FOX 123" : "The quick brown fox 123");
        EXPECT_EQ(w.fake.sink->live.size(), 1u);
    }
}

// Cancel removes the working copy but not the texture, so opening with equal values finds the key
// again. Underline, hiding and scale are not part of the key and must not cause a new rendering
// either.
TEST(FontDialogPreview, ReopeningWithEqualValuesRendersNothing) {
    FontWindow w({run("Hello")}, 0, 5);
    const ui::FontDlg d = ui::FontDlg::seed(w.rig.doc());
    w.open_with(d);
    w.press("Font", U"Cancel");
    EXPECT_EQ(w.fake.asked.size(), 1u);
    w.open_with(d);
    EXPECT_EQ(w.fake.asked.size(), 1u);
    // Scale, hiding and lines are drawn over the same texture.
    ui::FontDlg lines = d;
    lines.underline = lines.hidden = true;
    lines.scale_percent = 300;
    w.open_with(lines);
    EXPECT_EQ(w.fake.asked.size(), 1u);
}

TEST(FontDialogPreview, HiddenDrawsAtAQuarter) {
    for (const bool hidden : {false, true}) {
        FontWindow w({run("Hello")}, 0, 5);
        ui::FontDlg d;
        d.hidden = hidden;
        w.open_with(d);
        const std::optional<ImU32> tint = image_tint(w.dialog("Font"));
        ASSERT_TRUE(tint);
        // The shift leaves the alpha byte. A quarter of 255 is 63.75, which rounds to 64.
        EXPECT_EQ(*tint >> IM_COL32_A_SHIFT, hidden ? 64u : 255u);
    }
}

// A failed sample leaves no texture and is not remembered as failed, so the next frame asks again
// and the preview appears once the font can be drawn. Until then an ellipsis takes its place. The
// failure concerns the preview alone: OK still writes font 7 to the run.
TEST(FontDialogPreview, AFontWithoutDataIsTriedAgainAndStillApplied) {
    FontWindow w({run("Hello")}, 0, 5);
    w.fake.failing = 7;
    ui::FontDlg d = ui::FontDlg::seed(w.rig.doc());
    d.font = 7;
    w.open_with(d);
    const std::size_t tries = w.fake.asked.size();
    EXPECT_GE(tries, 2u);  // one per frame
    EXPECT_TRUE(w.fake.sink->live.empty());
    EXPECT_FALSE(image_tint(w.dialog("Font")));
    EXPECT_TRUE(ui_test::text_at(w.dialog("Font"), U"\u2026"));
    w.pass();
    EXPECT_EQ(w.fake.asked.size(), tries + 1);
    w.press("Font", U"OK");
    EXPECT_EQ(w.runs()[0].font, 7u);
}

TEST(FontDialogPreview, KeepsAtMostThirtyTwoTextures) {
    FontWindow w({run("Hello")}, 0, 5);
    ui::FontDlg d;
    for (int i = 0; i < 40; ++i) {
        // Sizes 10 to 49 give 40 different keys, one pass each, so there are 40 renderings and
        // more textures than may be kept.
        d.size = 10 + i;
        w.rig.ui.memory().set(ui::mem::kFontDialog, d);
        w.pass();
        EXPECT_LE(w.fake.sink->live.size(), ui::kMaxFontDialogTextures);
    }
    EXPECT_EQ(w.fake.sink->live.size(), ui::kMaxFontDialogTextures);
    // The peak equals the limit and does not pass it by one, so an old texture is dropped before
    // the new one is made.
    EXPECT_EQ(w.fake.sink->most, ui::kMaxFontDialogTextures);
    EXPECT_EQ(w.fake.asked.size(), 40u);
    for (const auto& [id, name] : w.fake.sink->live) EXPECT_EQ(name, "font_dlg_preview");
}

}  // namespace
