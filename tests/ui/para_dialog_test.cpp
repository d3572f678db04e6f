// The Paragraph dialog: what its working copy writes to the paragraphs, the schematic preview's
// lines, and the window in headless passes.
#include "ui/text/para_dialog.h"

#include <gtest/gtest.h>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/dialog_rig.h"
#include "ui/shell/memory.h"

namespace {

using richtext::Align;
using richtext::ParagraphStyle;
using richtext::RichText;
using ui_test::Dialogs;
using ui_test::run;

RichText paragraphs(std::vector<ParagraphStyle> styles) {
    RichText t;
    for (std::size_t i = 0; i < styles.size(); ++i) {
        richtext::Paragraph p;
        p.style = styles[i];
        p.runs.push_back(run("Line " + std::to_string(i)));
        t.paragraphs.push_back(std::move(p));
    }
    return t;
}

// copy() looks at the dialog's working values and style() at the document, so a test can tell an
// edit still pending in the window from one already written. copy() returns null once the dialog
// is closed.
struct ParaWindow : Dialogs {
    using Dialogs::Dialogs;
    const ui::ParaDlg* copy() { return rig.ui.memory().find(ui::mem::kParagraphDialog); }
    // Seeds the working copy from the document as a user's opening would. The second pass is
    // needed because a window is only measured in the frame it appears.
    void open() {
        ui::open_paragraph_dialog(rig.ui.memory(), rig.doc());
        pass();
        pass();
    }
    // Puts a prepared working copy straight into memory, past the seeding, so that the window can
    // start with values outside its ranges.
    void open_with(const ui::ParaDlg& d) {
        rig.ui.memory().set(ui::mem::kParagraphDialog, d);
        pass();
        pass();
    }
    const ParagraphStyle& style(std::size_t i) { return text().paragraphs[i].style; }
};

// ---- Writing ------------------------------------------------------------------------------------

TEST(ParaDlgWrite, ExactPitchLanguageAndDropCap) {
    struct Case {
        double exact;
        std::optional<double> written;
    };
    // A pitch of 0.5 or less means none and writes an empty value. Above that it is held between 4
    // and 200, so 2 becomes 4 and 300 becomes 200, while 14 passes unchanged.
    const Case cases[] = {{2, 4}, {0.4, std::nullopt}, {0.5, std::nullopt}, {14, 14}, {300, 200}};
    for (const Case& c : cases) {
        ui::ParaDlg d;
        d.line_exact = c.exact;
        d.language = "sv";
        ParagraphStyle p;
        p.language = "de";
        d.write(p);
        EXPECT_EQ(p.line_exact, c.written) << c.exact;
        EXPECT_EQ(p.language, "sv");
    }
    // A dialog without a language must clear the paragraph's own one rather than leave "de"
    // standing.
    ui::ParaDlg autolang;
    ParagraphStyle p;
    p.language = "de";
    autolang.write(p);
    EXPECT_FALSE(p.language);
}

// The band: a gradient the user left alone stays; a translucent colour keeps colour and alpha.
TEST(ParaDlgWrite, BackgroundsTheUserDidNotTouchSurvive) {
    ParagraphStyle gradient;
    gradient.background = document::FillStyle(document::FillStyle::Linear{});
    color::Hsva half = document::paint_srgb(40, 120, 200);
    half.a = 0.5f;
    ParagraphStyle translucent;
    translucent.background = document::FillStyle::solid(half);
    for (const ParagraphStyle& start : {gradient, translucent}) {
        ui::ParaDlg d;
        document::Document doc;
        document::ParagraphText f;
        f.content = paragraphs({start});
        doc.push_object(document::Object(std::move(f)));
        // Seeding reads the frame under edit, so both the edit target and its path have to name
        // object 0 first.
        doc.edit_para = 0;
        doc.edit_path = {0};
        d = ui::ParaDlg::seed(doc);
        // An unrelated field is changed, so the check on the indent proves that write() ran and
        // the background survived a real write.
        d.left_indent = 30;
        ParagraphStyle p = start;
        d.write(p);
        EXPECT_EQ(p.left_indent, 30);
        ASSERT_TRUE(p.background);
        if (std::holds_alternative<document::FillStyle::Linear>(start.background->kind)) {
            EXPECT_EQ(p.background, start.background);
        } else {
            const auto* solid = std::get_if<document::FillStyle::Solid>(&p.background->kind);
            ASSERT_NE(solid, nullptr);
            // The dialog holds its shading as four bytes, so the colour is compared as bytes with
            // its alpha. The floating-point original need not come back bit for bit.
            EXPECT_EQ(solid->color.to_srgba_unmultiplied(), half.to_srgba_unmultiplied());
        }
    }
}

// ---- Preview ------------------------------------------------------------------------------------

TEST(ParaPreview, LineStepsAndAlignment) {
    struct Case {
        double leading, exact;
        float step;
    };
    // Without an exact pitch the steps fit 7 + 6 × (leading − 1): 1.2 gives 8.2 and 0.8 gives 5.8.
    // A leading of 3 would give 19 but is held at 15. An exact pitch of 20 replaces the leading,
    // while 0.5 counts as none and leaves the 7 of leading 1.0.
    const Case cases[] = {{1.2, 20, 9.4f}, {3, 0, 15}, {1.2, 0, 8.2f}, {0.8, 0, 5.8f}, {1.0, 0.5, 7}};
    for (const Case& c : cases) {
        ui::ParaDlg d;
        d.leading = c.leading;
        d.line_exact = c.exact;
        // Strokes 0 and 1 belong to the paragraph before, 2 to 4 are the edited paragraph's three
        // lines, and the rest belong to the paragraph after. The differences taken here lie within
        // the middle group.
        const auto s = ui::para_preview(d, 0, 0, 520, ui::kParaPreviewHeight);
        ASSERT_GE(s.size(), 5u);
        EXPECT_NEAR(s[3].y - s[2].y, c.step, 1e-4) << c.leading << " " << c.exact;
        EXPECT_NEAR(s[4].y - s[3].y, c.step, 1e-4);
    }
    struct Extent {
        Align align;
        float second0, second1, third0, third1;
    };
    // Box 0 … 520: text edges 10 and 510 without indents.
    const Extent extents[] = {{Align::Left, 10, 510, 10, 470},
                              {Align::Center, 22, 498, 22, 498},
                              {Align::Right, 34, 510, 34, 510},
                              {Align::Justify, 10, 510, 10, 510}};
    for (const Extent& e : extents) {
        ui::ParaDlg d;
        d.align = e.align;
        const auto s = ui::para_preview(d, 0, 0, 520, ui::kParaPreviewHeight);
        // The stroke's own y is fed back in, so only the two ends and the ink flag are checked
        // here.
        EXPECT_EQ(s[3], (ui::PreviewStroke{e.second0, e.second1, s[3].y, true}));
        EXPECT_EQ(s[4], (ui::PreviewStroke{e.third0, e.third1, s[4].y, true}));
    }
}

TEST(ParaPreview, IndentsAndNeighbours) {
    ui::ParaDlg d;
    d.left_indent = 50;    // 50 px at 1 px a point
    d.right_indent = 400;  // held to 0.4 of the width
    d.first_indent = -100; // not left of the inner edge
    d.space_before = 100;  // 10 px at the most
    // The first line would start at 10 + 50 − 100 = −40 and is held at 10, while the second starts
    // at 60. The right indent is held to 0.4 × 500 = 200, which puts the right end at 510 − 200 =
    // 310. The first line's y is the previous 17 plus a step of 7 plus the capped space of 10, so
    // 34.
    const auto s = ui::para_preview(d, 0, 0, 520, ui::kParaPreviewHeight);
    EXPECT_EQ(s[0], (ui::PreviewStroke{10, 510, 10, false}));
    EXPECT_EQ(s[1], (ui::PreviewStroke{10, 510, 17, false}));
    EXPECT_EQ(s[2], (ui::PreviewStroke{10, 310, 34, true}));
    EXPECT_EQ(s[3].x0, 60);
    // The lines after the paragraph are not in ink, keep a fixed step of 7, and must stop before
    // the bottom margin of 10.
    for (std::size_t i = 5; i < s.size(); ++i) {
        EXPECT_FALSE(s[i].ink);
        EXPECT_LT(s[i].y, ui::kParaPreviewHeight - 10);
        if (i > 5) EXPECT_NEAR(s[i].y - s[i - 1].y, 7, 1e-4);
    }
}

// ---- Window -------------------------------------------------------------------------------------

TEST(ParagraphDialogWindow, FieldsArePulledIntoRangeWhenDrawn) {
    struct Case {
        double leading, exact;
        double shown_leading, shown_exact;
    };
    // Leading is held between 0.8 and 4, even when an exact pitch is set beside it. An exact pitch
    // of 0 means off and must stay 0 instead of being lifted to a minimum. Above 200 it is cut to
    // 200.
    const Case cases[] = {{5.0, 0, 4.0, 0}, {0.5, 0, 0.8, 0}, {5.0, 12, 4.0, 12}, {1.2, 300, 1.2, 200}};
    for (const Case& c : cases) {
        ParaWindow w(paragraphs({ParagraphStyle{}}), 0, 0);
        ui::ParaDlg d;
        d.leading = c.leading;
        d.line_exact = c.exact;
        w.open_with(d);
        ASSERT_NE(w.copy(), nullptr);
        // Checked before any button is pressed: drawing alone has corrected the working copy, and
        // Apply then writes the corrected value.
        EXPECT_EQ(w.copy()->leading, c.shown_leading) << c.leading << " " << c.exact;
        EXPECT_EQ(w.copy()->line_exact, c.shown_exact);
        w.press("Paragraph", U"Apply");
        EXPECT_EQ(w.style(0).leading, c.shown_leading);
    }
}

TEST(ParagraphDialogWindow, DropCapAndShadingTicks) {
    ParaWindow w(paragraphs({ParagraphStyle{}}), 0, 0);
    w.open();
    w.press("Paragraph", U"Dropcap");
    ASSERT_NE(w.copy(), nullptr);
    // Ticking the box starts the drop cap at three lines. Only the working copy has it until OK
    // writes it to the paragraph.
    EXPECT_EQ(w.copy()->drop_lines, 3);
    EXPECT_TRUE(ui_test::text_at(w.dialog("Paragraph"), U"3lines"));
    w.press("Paragraph", U"OK");
    EXPECT_EQ(w.style(0).drop_lines, 3);
}

TEST(ParagraphDialogWindow, TickingShadingGivesALightGreyBand) {
    ParaWindow w(paragraphs({ParagraphStyle{}}), 0, 0);
    w.open();
    const auto caption = ui_test::text_box(w.dialog("Paragraph"), U"Shading");
    ASSERT_TRUE(caption);
    // The checkbox stands under its caption, at the group's left edge.
    w.click_at({caption->min.x + ImGui::GetFrameHeight() / 2, caption->max.y + ImGui::GetFrameHeight()});
    ASSERT_NE(w.copy(), nullptr);
    ASSERT_TRUE(w.copy()->shading);
    EXPECT_EQ(*w.copy()->shading, (std::array<std::uint8_t, 4>{230, 230, 230, 255}));
    w.press("Paragraph", U"OK");
    ASSERT_TRUE(w.style(0).background);
    const auto* solid = std::get_if<document::FillStyle::Solid>(&w.style(0).background->kind);
    ASSERT_NE(solid, nullptr);
    // The same four bytes come back after the conversion to the document's colour type, so opening
    // the dialog again would not shift the grey.
    EXPECT_EQ(solid->color.to_srgba_unmultiplied(), (std::array<std::uint8_t, 4>{230, 230, 230, 255}));
}

TEST(ParagraphDialogWindow, AnUnlistedLanguageShowsItselfAndIsKept) {
    ParagraphStyle sv;
    sv.language = "sv";
    sv.left_indent = 5;
    ParaWindow w(paragraphs({sv}), 0, 0);
    w.open();
    EXPECT_TRUE(ui_test::text_at(w.dialog("Paragraph"), U"sv"));
    w.press("Paragraph", U"Right", 1);  // the alignment toggle, not the indent's caption
    w.press("Paragraph", U"OK");
    EXPECT_EQ(w.style(0).language, "sv");
    EXPECT_EQ(w.style(0).align, Align::Right);
    // The indent of 5 shows that the press hit the alignment toggle and that OK left the other
    // values as they were.
    EXPECT_EQ(w.style(0).left_indent, 5);
}

TEST(ParagraphDialogWindow, ThreeParagraphsTakeTheFirstOnesValues) {
    std::vector<ParagraphStyle> styles(3);
    // The indents are 10, 20 and 30. The dialog is seeded from the first, and OK writes its values
    // to every paragraph in the range, even though no field was edited.
    for (std::size_t i = 0; i < 3; ++i) styles[i].left_indent = 10.0 * double(i + 1);
    ParaWindow w(paragraphs(styles), 0, 20);
    w.open();
    w.press("Paragraph", U"OK");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(w.style(i).left_indent, 10) << i;
}

TEST(ParagraphDialogWindow, ApplyGoesToWhereTheCaretIsNow) {
    std::vector<ParagraphStyle> styles(2);
    // The dialog is seeded from the first paragraph, whose indent is 0. Finding 0 in the second
    // one afterwards shows that the target is looked up when Apply is pressed, not when the dialog
    // opens.
    styles[1].left_indent = 70;
    ParaWindow w(paragraphs(styles), 0, 0);
    w.open();
    para_edit::set_cursor(w.rig.doc(), 9);  // into the second paragraph
    w.press("Paragraph", U"Apply");
    EXPECT_EQ(w.style(1).left_indent, 0);
    // Apply writes but leaves the dialog open, whereas Cancel drops the working copy.
    ASSERT_NE(w.copy(), nullptr);
    w.press("Paragraph", U"Cancel");
    EXPECT_EQ(w.copy(), nullptr);
}

TEST(ParagraphDialogWindow, AGradientSurvivesOk) {
    ParagraphStyle g;
    g.background = document::FillStyle(document::FillStyle::Linear{});
    ParaWindow w(paragraphs({g}), 0, 0);
    w.open();
    ASSERT_NE(w.copy(), nullptr);
    // The dialog has no shading value for a gradient. OK must take that as "leave it alone" and
    // not as "remove the background".
    EXPECT_FALSE(w.copy()->shading);
    w.press("Paragraph", U"OK");
    EXPECT_EQ(w.style(0).background, g.background);
}

}  // namespace
