// The text ribbon in headless passes over a page that edits a text frame, pressed where its
// controls were drawn: what the Font group shows of the caret, what a click or a drag writes to
// the selection or the pending typing style, and what each group draws.
#include "ui/text/ribbon.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cstring>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/pass_rig.h"
#include "ui/ribbon_rig.h"
#include "ui/shell/widgets.h"
#include "ui/styles/font_picker.h"
#include "ui/ui_probe.h"

namespace {

using document::ParagraphText;
using richtext::RichText;
using richtext::TextRun;
using ui_test::PassRig;
using ui_test::Ribbon;
using ui_test::Where;
using ui_test::run;
using ui_test::text_at;
using ui_test::text_of;

// ---- The character row ------------------------------------------------------------------------

// The labels of the emphasis toggles, drawn one after another, and of the effects row's toggles.
const std::u32string kEmphasis = U"BIUZ";
// Positions counted in letters of the label string above. Clicks, highlight checks and font checks
// take them to pick one toggle out of a row that is found as a whole.
constexpr std::size_t kBold = 0, kItalic = 1;
const std::u32string kEffects = U"SSABSCH";
// These count letters, not buttons: the all capitals toggle starts at letter 2 and the small
// capitals toggle at letter 4, so no constant points at 3 or 5.
constexpr std::size_t kStrike = 0, kDoubleStrike = 1, kAllCaps = 2, kSmallCaps = 4, kHidden = 6;

// The selection covers a bold "He" and a plain "llo world", 2 + 9 = 11 characters. The toggle
// takes its state from the first character, so it starts lit, and a click writes the opposite of
// the shown state to the whole selection instead of flipping each run.
TEST(TextRibbon, BoldFollowsTheFirstSelectedCharacterAndOneClickMakesOneStep) {
    TextRun bold = run("He");
    bold.bold = true;
    Ribbon r(text_of({bold, run("llo world")}), 0, 11);
    EXPECT_TRUE(r.shows_selected(kEmphasis, kBold));
    EXPECT_FALSE(r.shows_selected(kEmphasis, kItalic));
    // Counted just before the click, so the later check measures the click alone, whatever the
    // setup may have recorded.
    const std::size_t steps = r.undo_steps();

    r.click(kEmphasis, false, kBold);
    // Looping over the runs holds whether or not two runs of equal style have been joined into
    // one.
    for (const TextRun& t : r.runs()) EXPECT_FALSE(t.bold) << t.text;
    EXPECT_FALSE(r.shows_selected(kEmphasis, kBold));
    EXPECT_EQ(r.undo_steps(), steps + 1);

    // A single undo must bring back the mixed state, which shows that both runs were changed
    // within the same step.
    ASSERT_TRUE(r.rig.app.pages[0].history.undo(r.rig.doc()));
    EXPECT_TRUE(r.runs().front().bold);
}

// Anchor and caret are both 3, so there is no text to write to. The bold has to wait in the typing
// style while the text stays one plain run, and the next insertion picks it up.
TEST(TextRibbon, WithAnEmptySelectionBoldGoesToTheTypingStyle) {
    Ribbon r(text_of({run("Hello")}), 3, 3);
    EXPECT_FALSE(r.shows_selected(kEmphasis, kBold));
    r.click(kEmphasis, false, kBold);
    EXPECT_EQ(r.runs().size(), 1u);
    EXPECT_FALSE(r.runs()[0].bold);
    ASSERT_TRUE(r.rig.doc().typing_style);
    EXPECT_TRUE(r.rig.doc().typing_style->bold);
    // The run under the caret is still plain, so a lit toggle shows that the pending style is read
    // ahead of the text.
    EXPECT_TRUE(r.shows_selected(kEmphasis, kBold));
    // Inserting at 3 splits "Hello" into "Hel", "x" and "lo", and only the middle run takes the
    // pending bold.
    para_edit::insert(r.rig.doc(), "x");
    const auto& runs = r.runs();
    // An ASSERT, because the lines below index the second run.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "x");
    EXPECT_TRUE(runs[1].bold);
}

TEST(TextRibbon, StrongAndItalicLabelsUseTheirOwnFaces) {
    Ribbon r(text_of({run("Hello")}), 0, 5);
    // If a face were missing, the comparisons below would be made against a null pointer and say
    // nothing about the labels.
    ASSERT_TRUE(r.theme.strong && r.theme.italic) << "DejaVu Sans Bold and Oblique are not installed";
    EXPECT_EQ(ui_test::font_at(r.window(), kEmphasis, kBold), r.theme.strong);
    EXPECT_EQ(ui_test::font_at(r.window(), kEmphasis, kItalic), r.theme.italic);
    EXPECT_EQ(ui_test::font_at(r.window(), kEffects, kDoubleStrike), r.theme.strong);
    // Both strike toggles begin with the same letter S, so the face is what tells the double one
    // from the single one.
    EXPECT_NE(ui_test::font_at(r.window(), kEffects, kStrike), r.theme.strong);
}

// The field shows a hundred times the stored scale_x: 1.0 reads 100%, 0.25 reads 25% and 6.0 reads
// 600%.
TEST(TextRibbon, ScaleShowsPerCentAndStoresAFraction) {
    Ribbon r(text_of({run("Hello")}), 0, 5);
    const auto shown = text_at(r.window(), U"100%");
    ASSERT_TRUE(shown);
    struct Case {
        float dx;
        double scale_x;
    };
    // Dragged past either end of 25 … 600, the field stops there.
    for (const Case c : {Case{-2000, 0.25}, Case{4000, 6.0}}) {
        // The press must land on the number as it is drawn now. The first drag starts at 100% and
        // leaves 25%, which is where the second starts, so the order of the cases matters and a
        // case added between them would need its own label here.
        const auto at = *text_at(r.window(), r.runs()[0].scale_x == 1.0 ? U"100%" : U"25%");
        ui_test::drag([&] { r.pass(); }, at, {at.x + c.dx, at.y});
        r.settle();
        // Exact comparison works because 0.25 and 6.0 both have exact binary representations.
        EXPECT_EQ(r.runs()[0].scale_x, c.scale_x) << c.dx;
    }
    EXPECT_TRUE(text_at(r.window(), U"600%"));
}

// The 12pt preset is marked by distance, not by the rounded label. 12.004 and 11.995 lie within
// 0.01 of 12, while 12.02 does not, although all three read "12.0pt" in the field.
TEST(TextRibbon, SizePresetsMarkWhatIsWithinAHundredth) {
    struct Case {
        double size;
        bool twelve;
    };
    for (const Case c : {Case{12.004, true}, Case{12.02, false}, Case{11.995, true}}) {
        TextRun t = run("Hello");
        t.size = c.size;
        Ribbon r(text_of({t}), 0, 5);
        // The presets' arrow stands right after the size field, whose text is centred in it.
        const auto number = ui_test::text_box(r.window(), U"12.0pt");
        ASSERT_TRUE(number) << c.size;
        const float centre = (number->min.x + number->max.x) / 2;
        // From the middle of the number, 32 reaches the right edge of the field and half a control
        // height more reaches the middle of the arrow. A change to the field's width has to be
        // carried over to this number.
        r.click_at({centre + 32 + ImGui::GetFrameHeight() / 2, (number->min.y + number->max.y) / 2});
        const ImGuiWindow* list = r.popup();
        ASSERT_NE(list, nullptr) << c.size;
        const auto twelve = text_at(list, U"12pt");
        ASSERT_TRUE(twelve);
        // ImGui fills a selected entry with the Header colour and a hovered one with another, so
        // this check relies on the pointer not resting on the entry.
        EXPECT_EQ(ui_test::filled_at(list, *twelve, ImGui::GetColorU32(ImGuiCol_Header)), c.twelve) << c.size;
        // Picking one writes it.
        r.click(U"14pt", true);
        EXPECT_EQ(r.runs()[0].size, 14) << c.size;
    }
}

// The middles of the swatches the ribbon drew in this colour (squares one control high).
std::vector<ImVec2> swatches_of(const ImGuiWindow* w, std::array<std::uint8_t, 3> srgb) {
    // Only fully opaque vertices of exactly this colour match, so a swatch drawn with transparency
    // would not be found.
    const ImU32 colour = IM_COL32(srgb[0], srgb[1], srgb[2], 255);
    const ImVector<ImDrawVert>& v = w->DrawList->VtxBuffer;
    std::vector<ImVec2> out;
    // ImGui writes a plain filled rectangle as four vertices: top left, top right, bottom right,
    // bottom left. Vertices i and i + 2 are therefore opposite corners. The index moves by one
    // because shapes before the rectangle may use any number of vertices; starting at its second
    // corner gives a negative width, which the size test below drops.
    for (int i = 0; i + 3 < v.Size; ++i) {
        if (v[i].col != colour || v[i + 2].col != colour) continue;
        const float width = v[i + 2].pos.x - v[i].pos.x, height = v[i + 2].pos.y - v[i].pos.y;
        // The shape must be square to within a point and nearly as high as a control, which keeps
        // out smaller quads in the same colour, such as glyphs.
        if (std::abs(width - height) < 1 && width > ImGui::GetFrameHeight() - 3)
            out.emplace_back(v[i].pos.x + width / 2, v[i].pos.y + height / 2);
    }
    return out;
}
int swatches(const ImGuiWindow* w, std::array<std::uint8_t, 3> srgb) { return int(swatches_of(w, srgb).size()); }

// Opens the text colour's picker from its swatch, drawn in `shown`, and clicks inside the
// picker's saturation and value square, which starts its content.
void pick_text_colour(Ribbon& r, std::array<std::uint8_t, 3> shown) {
    const std::vector<ImVec2> at = swatches_of(r.window(), shown);
    // The count must be exactly one, or the click could go to another control that shows the same
    // colour. ASSERT returns from the function it stands in, so it ends this helper and not the
    // test that called it.
    ASSERT_EQ(at.size(), 1u) << "the text colour's swatch, the highlight's being pale yellow";
    r.click_at(at.front());
    const ImGuiWindow* picker = r.popup();
    ASSERT_NE(picker, nullptr) << "the swatch opens its picker";
    const ImVec2 sv = picker->DC.CursorStartPos;
    // The point 37 right and 22 down from the start of the picker's content lies inside the
    // square, where both saturation and value differ from those of the starting red.
    ui_test::click_at([&] { r.pass(); }, {sv.x + 37, sv.y + 22});
}

// Selecting 0 to 5 of "Hello world" makes the write split the run into "Hello" and " world". The
// second half of the test repeats the press with a caret only, where nothing may be split.
TEST(TextRibbon, AColourPickedAtTheTextColourReachesTheSelectedRunOnly) {
    const color::Hsva red = document::paint_srgb(200, 0, 0);
    TextRun t = run("Hello world");
    t.color = red;
    Ribbon r(text_of({t}), 0, 5);
    pick_text_colour(r, {200, 0, 0});
    ASSERT_EQ(r.runs().size(), 2u);
    EXPECT_EQ(r.runs()[0].text, "Hello");
    // Kept for the caret case below, where the same press on the same starting colour has to give
    // the same result.
    const color::Hsva picked = r.runs()[0].color;
    EXPECT_EQ(picked.h, red.h) << "the square keeps the hue";
    EXPECT_NE(picked.s, red.s);
    EXPECT_NE(picked.v, red.v);
    EXPECT_EQ(r.runs()[1].color, red) << "the unselected words keep their colour";

    // With only a caret the colour waits in the typing style.
    Ribbon caret(text_of({t}), 3, 3);
    pick_text_colour(caret, {200, 0, 0});
    EXPECT_EQ(caret.runs().size(), 1u);
    // The run keeps its red, since the new colour applies only to what is typed next.
    EXPECT_EQ(caret.runs()[0].color, red);
    ASSERT_TRUE(caret.rig.doc().typing_style);
    EXPECT_EQ(caret.rig.doc().typing_style->color, picked);
}

// A run without a highlight stores no colour, and the swatch then shows a default of 255, 245, 120
// that belongs to the drawing only. The cross is drawn only while there is a highlight to clear.
TEST(TextRibbon, ClearingTheHighlightShowsThePaleYellowDefault) {
    TextRun t = run("Hello");
    t.highlight = document::paint_srgb(0, 200, 0);
    Ribbon r(text_of({t}), 0, 5);
    EXPECT_EQ(swatches(r.window(), {0, 200, 0}), 1);
    EXPECT_EQ(swatches(r.window(), {255, 245, 120}), 0);
    r.click(U"✖");
    EXPECT_FALSE(r.runs()[0].highlight);
    EXPECT_FALSE(text_at(r.window(), U"✖"));
    EXPECT_EQ(swatches(r.window(), {255, 245, 120}), 1);
}

// A field that limited its value while drawing would change the document without any input. A
// scale_x of 10, for example, is 1000%, well past the 600% at which a drag stops. The loop covers
// a full selection and a bare caret because a stray write would land in the runs in one case and
// in the typing style in the other.
TEST(TextRibbon, DrawingOverValuesBeyondTheRangesWritesNothing) {
    TextRun t = run("Huge");
    t.size = 2000;
    t.tracking = 150;
    t.baseline_shift = -500;
    t.scale_x = 10;
    for (const auto& [anchor, caret] : {std::pair<std::size_t, std::size_t>{0, 4}, {2, 2}}) {
        Ribbon r(text_of({t}), anchor, caret);
        // A copy and not a reference, so that later passes cannot change both sides of the
        // comparison.
        const RichText before = r.text();
        for (int i = 0; i < 5; ++i) r.pass();
        EXPECT_EQ(r.text(), before);
        EXPECT_FALSE(r.rig.doc().typing_style);
        // The field shows the stored size itself, not the nearest size a drag could reach.
        EXPECT_TRUE(text_at(r.window(), U"2000.0pt"));
    }
}

// ---- The effects row --------------------------------------------------------------------------

TEST(EffectsRow, StrikesAndCapitalsExcludeTheirPartners) {
    // The complete state expected after a click on the toggle, so a partner that should have been
    // left alone is checked as well.
    struct Step {
        std::size_t toggle;
        bool strike, dstrike, all_caps, small_caps;
    };
    TextRun t = run("Hello");
    t.strikethrough = true;
    t.small_caps = true;
    Ribbon r(text_of({t}), 0, 5);
    // The steps build on each other and cannot be reordered. The run starts with single strike and
    // small capitals; the first two clicks change only the strikes, and the last two only the
    // capitals.
    const Step steps[] = {
        {kDoubleStrike, false, true, false, true},   // double over single: double only
        {kDoubleStrike, false, false, false, true},  // again: neither
        {kAllCaps, false, false, true, false},       // all caps over small caps: all caps only
        {kSmallCaps, false, false, false, true},     // small caps: small caps only
    };
    for (const Step& s : steps) {
        r.click(kEffects, false, s.toggle);
        // Fetched again after each click, so that no reference to a run is held across an edit.
        const TextRun& got = r.runs()[0];
        EXPECT_EQ(got.strikethrough, s.strike) << s.toggle;
        EXPECT_EQ(got.dstrike, s.dstrike) << s.toggle;
        EXPECT_EQ(got.all_caps, s.all_caps) << s.toggle;
        EXPECT_EQ(got.small_caps, s.small_caps) << s.toggle;
    }
}

// Hiding 0 to 2 splits "Hello" into "He" and "llo". The selection stays on the two hidden letters,
// which is what lets the second click find them and show them again.
TEST(EffectsRow, HiddenHidesTheSelectionAndASecondClickShowsItAgain) {
    Ribbon r(text_of({run("Hello")}), 0, 2);
    EXPECT_FALSE(r.shows_selected(kEffects, kHidden));
    r.click(kEffects, false, kHidden);
    ASSERT_EQ(r.runs().size(), 2u);
    EXPECT_EQ(r.runs()[0].text, "He");
    EXPECT_TRUE(r.runs()[0].hidden);
    EXPECT_FALSE(r.runs()[1].hidden) << "the unselected letters still show";
    EXPECT_TRUE(r.shows_selected(kEffects, kHidden));

    r.click(kEffects, false, kHidden);
    for (const TextRun& t : r.runs()) EXPECT_FALSE(t.hidden) << t.text;
    EXPECT_FALSE(r.shows_selected(kEffects, kHidden));
}

// The underline colour is optional, and while unset the underline takes the colour of the text.
// Ticking the box stores a copy of the text's red, so the number of red swatches goes from one to
// two, and clearing the box brings it back to one.
TEST(EffectsRow, UnderlineColourFollowsTheTextUntilTicked) {
    const color::Hsva red = document::paint_srgb(255, 0, 0);
    TextRun t = run("Hello");
    t.color = red;
    Ribbon r(text_of({t}), 0, 5);
    EXPECT_EQ(swatches(r.window(), {255, 0, 0}), 1);  // the text colour only

    // The release frame applies the tick and shows the underline colour's swatch at once.
    const auto box = text_at(r.window(), U"Ucolour");
    ASSERT_TRUE(box);
    ImGuiIO& io = ImGui::GetIO();
    // Pointer move, press and release are written out as one pass each, because the checks must
    // see the state right after the release pass, with no further pass to hide a late update.
    io.MousePos = *box;
    r.pass();
    io.MouseDown[0] = true;
    r.pass();
    io.MouseDown[0] = false;
    r.pass();
    EXPECT_EQ(r.runs()[0].underline_color, red);
    EXPECT_EQ(swatches(r.window(), {255, 0, 0}), 2);

    ui_test::pointer_away();
    r.pass();
    // The second click empties the optional again instead of storing some neutral colour.
    r.click(U"Ucolour");
    EXPECT_FALSE(r.runs()[0].underline_color);
    EXPECT_EQ(swatches(r.window(), {255, 0, 0}), 1);
}

// Each list stores the position of the chosen entry as its code, counted from 0: Wavy is 4 and
// Emboss is 3. The pointer to member lets one loop check both fields.
TEST(EffectsRow, ChoiceListsStoreCodes) {
    struct Case {
        const char* what;
        std::size_t anchor, caret;
        // The face is the label on the closed list, clicked to open it, and the entry is the label
        // clicked inside the opened list.
        std::u32string face, entry;
        std::uint8_t TextRun::*field;
        std::uint8_t code;
    };
    const Case cases[] = {
        {"Wavy on text not underlined", 0, 5, U"Single", U"Wavy", &TextRun::underline_style, 4},
        {"Emboss in the typing style", 2, 2, U"None", U"Emboss", &TextRun::effect, 3},
    };
    for (const Case& c : cases) {
        Ribbon r(text_of({run("Hello")}), c.anchor, c.caret);
        r.click(c.face);
        r.click(c.entry, true);
        if (c.anchor == c.caret) {
            ASSERT_TRUE(r.rig.doc().typing_style) << c.what;
            EXPECT_EQ((*r.rig.doc().typing_style).*c.field, c.code) << c.what;
            // With a caret only, the existing run keeps code 0 and the choice waits in the typing
            // style.
            EXPECT_EQ(r.runs()[0].*c.field, 0) << c.what;
        } else {
            EXPECT_EQ(r.runs()[0].*c.field, c.code) << c.what;
            // The underline style and the underline flag are separate, so choosing Wavy does not
            // switch underlining on.
            EXPECT_FALSE(r.runs()[0].underline) << c.what;
        }
    }
}

// The lists hold five labels, codes 0 to 4. For the label a larger code is held to the last one,
// so 7 reads Wavy and 9 reads Engrave, but the marked entry is found from the code itself, so no
// entry is marked.
TEST(EffectsRow, CodesAboveFourShowTheLastLabelAndSelectNoEntry) {
    TextRun t = run("Hello");
    t.underline_style = 7;
    t.effect = 9;
    Ribbon r(text_of({t}), 0, 5);
    EXPECT_TRUE(text_at(r.window(), U"Wavy"));
    EXPECT_TRUE(text_at(r.window(), U"Engrave"));
    for (const std::u32string face : {U"Wavy", U"Engrave"}) {
        r.click(face);
        const ImGuiWindow* list = r.popup();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(text_at(list, face)) << "the list holds the five labels";
        int selected = 0;
        // The centre of each glyph in the list is tested for the selection fill, so a marked entry
        // would add one for each letter drawn over it.
        for (const ui_test::DrawnGlyph& g : ui_test::drawn_glyphs(list))
            selected += ui_test::filled_at(list, {(g.min.x + g.max.x) / 2, (g.min.y + g.max.y) / 2},
                                           ImGui::GetColorU32(ImGuiCol_Header));
        EXPECT_EQ(selected, 0);
        r.click_at({1200, 700});  // closes the list
    }
    // Opening and closing the lists must leave the unknown codes as they were, not replace them
    // with the 4 that the label suggests.
    EXPECT_EQ(r.runs()[0].underline_style, 7);
    EXPECT_EQ(r.runs()[0].effect, 9);
}

// ---- Groups -----------------------------------------------------------------------------------

TEST(TextRibbon, TheBorderGroupShowsItsNoteForBodyAndGroupedFrames) {
    struct Case {
        Where where;
        bool note;
    };
    for (const Case c : {Case{Where::Body, true}, Case{Where::InGroup, true}, Case{Where::Box, false}}) {
        Ribbon r(text_of({run("Hello")}), 0, 0, c.where);
        r.choose_group("Border");
        EXPECT_EQ(bool(text_at(r.window(), U"The page body takes no block border — borders apply to text boxes.")),
                  c.note);
        // The groups are numbered 0 to 3, so the fallback 9 can only come back if nothing was
        // stored. Border is stored as 2 whether or not the note is shown.
        EXPECT_EQ(r.rig.ui.memory().get(ui::mem::kRibbonGroup, std::uint8_t(9)), 2);
    }
}

TEST(TextRibbon, EveryGroupDrawsAndTheChoiceSurvivesAPageChange) {
    Ribbon r(text_of({run("Hello")}), 0, 5);
    // The group is written straight into the UI memory, in the same type it is read back with, so
    // drawing each group does not depend on clicking its tab.
    for (std::uint8_t group = 0; group < 4; ++group) {
        r.rig.ui.memory().set(ui::mem::kRibbonGroup, group);
        r.pass();
        ASSERT_NE(r.window(), nullptr);
        // The four group labels are drawn next to each other, so one search finds the whole strip,
        // whichever group is open.
        EXPECT_TRUE(text_at(r.window(), U"FontParagraphBorderStyles")) << int(group);
    }
    r.choose_group("Border");
    // Another page, editing a frame of its own, shows the same group.
    document::Document other;
    ParagraphText f;
    f.frame.kind = document::FrameKind::Page{400};
    f.content = text_of({run("Other")});
    other.push_object(document::Object(std::move(f)));
    // Both fields name object 0, so the new page is already editing its frame when it is first
    // drawn.
    other.edit_para = 0;
    other.edit_path = {0};
    r.rig.app.pages.emplace_back(std::move(other));
    r.rig.app.current = 1;
    r.pass();
    r.pass();
    // The note appears only in the Border group and, among frames, for a page body, so finding it
    // shows both that the choice was kept and that the new page's frame is the one served.
    EXPECT_TRUE(text_at(r.window(), U"The page body takes no block border"));
}

// Point text has a toolbar of its own: the ribbon's rows stay away and keep what they stored.
TEST(TextRibbon, PointTextShowsItsOwnToolbarOnly) {
    // The plain rig is used here because this test edits a point text and no paragraph frame.
    PassRig rig;
    document::TextObject t;
    t.content = text_of({run("Point")});
    rig.doc().push_object(document::Object(std::move(t)));
    rig.doc().edit_text = 0;
    rig.app.tool = tools::Tool::Type;  // any other tool ends the typing
    rig.ui.memory().set(ui::mem::kRibbonGroup, std::uint8_t(2));  // chosen while editing a frame before
    ui_test::pointer_away();
    rig.pass();
    rig.pass();
    const ImGuiWindow* body = rig.ui.shown("##ribbon_body");
    ASSERT_NE(body, nullptr);  // the Text tab is shown, for the point text
    const std::u32string drawn = ui_test::drawn_text(body);
    EXPECT_EQ(rig.doc().edit_text, std::optional<std::size_t>(0));
    // The fallback is View, so getting Text back means the tab really was stored.
    EXPECT_EQ(rig.ui.memory().get(ui::mem::kRibbonTab, ui::RibbonTab::View), ui::RibbonTab::Text);
    // The collected text has no blanks between words, so the label is searched for as one word.
    EXPECT_NE(drawn.find(U"CreateOutlines"), std::u32string::npos);
    EXPECT_EQ(drawn.find(kEmphasis), std::u32string::npos);
    EXPECT_EQ(drawn.find(kEffects), std::u32string::npos);
    EXPECT_EQ(rig.ui.memory().get(ui::mem::kRibbonGroup, std::uint8_t(9)), 2);
    // The drawn text could miss work done out of sight. The absence of these entries shows that
    // the state for the font list was not created either.
    EXPECT_FALSE(rig.ui.memory().find(ui::mem::kFontOrder));
    EXPECT_FALSE(rig.ui.memory().find(ui::mem::kFontPreviews));
    EXPECT_FALSE(rig.ui.memory().find(ui::mem::kPreviewBudget));
}

}  // namespace

namespace {

// A new document that opens with its body edited (as the templates do) is framed below the
// ribbon, which takes its height only once drawn.
TEST(TextRibbon, ANewDocumentEditingItsBodyIsFramedBelowTheRibbon) {
    PassRig rig;
    ui_test::use_interface_fonts(rig.ui);
    ParagraphText f;
    f.frame.kind = document::FrameKind::Page{400};
    f.content = text_of({run("Body")});
    rig.doc().push_object(document::Object(std::move(f)));
    ui_test::pointer_away();
    rig.pass();
    rig.pass();
    // Measured while nothing is edited, so it gives the top of the work area without the ribbon's
    // rows.
    const double top_before = rig.app.view.work.y0;
    // What a template leaves: the body edited and the page to be framed at its top.
    rig.doc().edit_para = 0;
    rig.doc().edit_path = {0};
    rig.app.shell.reframe = true;
    // The ribbon has to be drawn before its height is known, so the framing cannot be settled in
    // the first pass.
    for (int i = 0; i < 4; ++i) rig.pass();
    // The work area must start more than one control height lower than before; otherwise the check
    // after it would pass without any rows having appeared.
    ASSERT_GT(rig.app.view.work.y0, top_before + ImGui::GetFrameHeight()) << "the Font group's rows";
    // An offset above the top of the work area would put the start of the page under the ribbon.
    EXPECT_GE(rig.app.view.offset.y, rig.app.view.work.y0);
    // The request is cleared once served; left set, it would go on framing the page.
    EXPECT_FALSE(rig.app.shell.reframe);
}

}  // namespace
