// The font editor's decisions: the canvas's view, the arrow-key nudge, presses on the canvas,
// advance and kerning drags, the "Try:" pairs, the glyph list and jump field, the sample line,
// embedding rights, document-font names, saving after a page change, and the Document Fonts list.
#include "ui/styles/font_editor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "text/text.h"
#include "ui/square_glyph.h"
#include "ui/windows/window_results.h"

namespace {

// Drives the font editor's decision functions with plain values and checks what they leave behind,
// without drawing an ImGui frame. The helpers build a font in memory and wrap it in a ui::Shell; a
// test then calls one ui function and reads the result back from the shell's editable font, glyph
// editor and undo history. The history is the state these calls share, so several tests count its
// steps and then undo to see that a step holds the font as it was before the edit. The saving
// tests go further and turn such a font into file bytes embedded in a document page.
font_edit::EditGlyph square() { return ui_test::square_glyph(); }

// Every character gets the same square, so glyphs differ only by their code point. The descender
// is given as a positive depth below the baseline, which makes the em box ascender + descender:
// 800 + 200 = 1000 by default.
font_edit::EditableFont font_of(std::u32string_view chars, std::int16_t ascender = 800, std::int16_t descender = 200) {
    font_edit::EditableFont f;
    f.name = "Test Sans";
    f.ascender = ascender;
    f.descender = descender;
    for (char32_t c : chars) f.glyphs[c] = square();
    return f;
}

// The glyph need not exist in the font: tests pass or set U'Q' to reach the paths for a character
// without an outline. The kerning pair keeps the shell's default, which the metrics tests expect
// to be A and V.
ui::Shell shell_with(font_edit::EditableFont font, char32_t glyph = U'A') {
    ui::Shell shell;
    shell.editable_font = std::move(font);
    shell.glyph_char = glyph;
    return shell;
}

// Positions come in outline order, so an index here is the same index a selection uses. The lookup
// is by at(), which throws when the current character has no glyph.
std::vector<geom::Point> points_of(const ui::Shell& shell) {
    std::vector<geom::Point> out;
    for (const auto& p : font_edit::path_points(shell.editable_font->glyphs.at(shell.glyph_char).outline))
        out.push_back(p.pos);
    return out;
}

// The 280 px canvas keeps a 12 px margin at top and bottom, leaving 256 px for the em box, so zoom
// 1 gives 0.256 px per unit. The baseline then lies at 30 + 12 + 800 * 0.256 = 246.8. Pan is in
// font units: with {100, -50} the point (100, 750) takes the corner where (0, 800) was, at zoom 2
// as well.
TEST(GlyphCanvas, ViewPlacesTheMetricsAndKeepsTheToleranceInPixels) {
    const font_edit::EditableFont font = font_of(U"A");  // em box 1000
    struct Case {
        double zoom;
        geom::Point pan;
        geom::Point font_point;
        geom::Point screen;  // canvas at (50, 30), 280 high
    } cases[] = {
        {1, {0, 0}, {0, 800}, {62, 42}},     // ascender 12 px below the top, x = 0 12 px from the left
        {1, {0, 0}, {0, -200}, {62, 298}},   // descender 12 px above the bottom
        {1, {0, 0}, {1000, 0}, {318, 246.8}},  // 256 px per em
        {2, {0, 0}, {0, 800}, {62, 42}},
        {2, {100, -50}, {100, 750}, {62, 42}},
    };
    for (const Case& c : cases) {
        font_edit::GlyphEditor ed;
        ed.zoom = c.zoom;
        ed.pan = c.pan;
        const ui::GlyphView v = ui::glyph_view(font, ed, 50, 30, 280);
        const geom::Point s = v.to_screen(c.font_point);
        EXPECT_NEAR(s.x, c.screen.x, 1e-9) << c.zoom;
        EXPECT_NEAR(s.y, c.screen.y, 1e-9) << c.zoom;
        // Presses and drags arrive in screen pixels and are applied in font units, so the two
        // mappings must be exact inverses at each zoom and pan.
        const geom::Point back = v.to_font(s);
        EXPECT_NEAR(back.x, c.font_point.x, 1e-9);
        EXPECT_NEAR(back.y, c.font_point.y, 1e-9);
        // Ten pixels whatever the zoom; the knob three tolerances above the box is 30 px.
        EXPECT_NEAR(v.tolerance() * v.scale, 10, 1e-9);
        EXPECT_NEAR(3 * v.tolerance() * v.scale, 30, 1e-9);
    }
    // Metrics under 2 units count as an em box of 1: drawn large, never a division by zero.
    const ui::GlyphView big = ui::glyph_view(font_of(U"A", 1, 0), font_edit::GlyphEditor{}, 0, 0, 280);
    EXPECT_DOUBLE_EQ(big.scale, 256);
}

// Opposite keys cancel and Shift multiplies the step by ten. Up is positive because font units
// grow upwards, unlike screen pixels: two Ups and one Down give +1, three Downs with Shift give
// -30.
TEST(GlyphCanvas, ArrowKeysMakeOneDelta) {
    struct Case {
        ui::ArrowPresses keys;
        geom::Point delta;
    } cases[] = {
        {{.left = 1}, {-1, 0}},
        {{.right = 2}, {2, 0}},
        {{.up = 1, .shift = true}, {0, 10}},
        {{.down = 3, .shift = true}, {0, -30}},
        {{.left = 1, .right = 1}, {0, 0}},
        {{.left = 1, .right = 1, .up = 2, .down = 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        const geom::Point d = ui::nudge_delta(c.keys);
        EXPECT_EQ(d.x, c.delta.x);
        EXPECT_EQ(d.y, c.delta.y);
    }
}

// Three nudges of 10 units in a row must add up to 30 on the selected points alone while sharing
// one undo step. A selection can hold an index the outline lacks, and it has to be passed over
// rather than read.
TEST(GlyphCanvas, NudgesMoveTheSelectedPointsAsOneUndoStep) {
    ui::Shell shell = shell_with(font_of(U"A"));
    const std::vector<geom::Point> before = points_of(shell);
    shell.glyph_editor.selection = {2, 3, 99};  // 99 lies past the outline's points
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(ui::nudge_points(shell, ui::nudge_delta({.up = 1, .shift = true})));
    const std::vector<geom::Point> after = points_of(shell);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const double dy = (i == 2 || i == 3) ? 30 : 0;
        EXPECT_EQ(after[i].x, before[i].x) << i;
        EXPECT_EQ(after[i].y, before[i].y + dy) << i;
    }
    EXPECT_EQ(shell.font_history.undo_steps.size(), 1u);
    // The single step holds the glyph from before the first nudge, so one undo takes back all
    // three.
    ASSERT_TRUE(shell.font_history.undo(*shell.editable_font));
    EXPECT_EQ(points_of(shell), before);

    // Left and Right together, no selection, or no glyph: nothing moves and nothing is recorded.
    ui::Shell idle = shell_with(font_of(U"A"));
    idle.glyph_editor.selection = {0};
    // The two keys cancel to a delta of {0, 0}; recording it would leave an undo step that changes
    // nothing.
    EXPECT_FALSE(ui::nudge_points(idle, ui::nudge_delta({.left = 1, .right = 1})));
    idle.glyph_editor.selection.clear();
    EXPECT_FALSE(ui::nudge_points(idle, {1, 0}));
    idle.glyph_editor.selection = {0};
    // The selection is still {0}, so the missing glyph is the only reason left for the refusal.
    idle.glyph_char = U'Q';
    EXPECT_FALSE(ui::nudge_points(idle, {1, 0}));
    EXPECT_TRUE(idle.font_history.undo_steps.empty());
}

// The return value of canvas_press says whether an undo step was recorded. Pressing a point or the
// shape records one although nothing has moved yet, because the drag that may follow reshapes the
// outline without recording anything itself. A marquee, a pan and an added point that misses the
// outline record none.
TEST(GlyphCanvas, PressesRecordOnlyWhatReshapesTheOutline) {
    struct Case {
        const char* what;
        font_edit::EditMode mode;
        bool add_point;
        geom::Point at;
        bool recorded;
        bool outline_changed;
    } cases[] = {
        {"add point off the outline", font_edit::EditMode::Points, true, {300, 350}, false, false},
        {"add point on the outline", font_edit::EditMode::Points, true, {300, 2}, true, true},
        {"press on a point", font_edit::EditMode::Points, false, {500, 700}, true, false},
        {"marquee", font_edit::EditMode::Points, false, {900, 900}, false, false},
        {"pan", font_edit::EditMode::Zoom, false, {300, 350}, false, false},
        {"move the shape", font_edit::EditMode::Select, false, {300, 350}, true, false},
    };
    for (const Case& c : cases) {
        ui::Shell shell = shell_with(font_of(U"A"));
        shell.glyph_editor.mode = c.mode;
        shell.font_edit_switch = c.add_point;
        // A full copy, since the press and the drag below both work on the shell's own glyph in
        // place.
        const font_edit::EditGlyph before = shell.editable_font->glyphs.at(U'A');
        EXPECT_EQ(ui::canvas_press(shell, c.at, false, false, 10), c.recorded) << c.what;
        // Adding a point is good for one press: the switch goes off even when the press missed the
        // outline and added nothing.
        EXPECT_FALSE(shell.font_edit_switch) << c.what;
        EXPECT_EQ(shell.font_history.undo_steps.size(), c.recorded ? 1u : 0u) << c.what;
        EXPECT_EQ(shell.editable_font->glyphs.at(U'A') != before, c.outline_changed) << c.what;
        if (!c.recorded) continue;
        // The step holds the glyph as it was before the press: undo gives it back.
        shell.glyph_editor.pointer_drag(shell.editable_font->glyphs.at(U'A').outline, {c.at.x + 40, c.at.y});
        ASSERT_TRUE(shell.font_history.undo(*shell.editable_font)) << c.what;
        EXPECT_EQ(shell.editable_font->glyphs.at(U'A'), before) << c.what;
    }
}

// The DragStep passed by the caller decides how edits are grouped: calls sharing one object fall
// into one undo step, and a fresh object starts another.
TEST(MetricsPanel, ADragIsOneUndoStepAndATypedValueAnother) {
    ui::Shell shell = shell_with(font_of(U"AV"));
    ui::DragStep drag;
    for (int frame = 1; frame <= 120; ++frame) ui::edit_advance(shell, 600 + frame * 5, drag);
    EXPECT_EQ(shell.editable_font->glyphs.at(U'A').advance, 1200);
    // Resetting the object in the argument makes each call a new drag, so these 120 calls add 120
    // steps to the one from the advance drag. The pair ends at -120.
    for (int frame = 1; frame <= 120; ++frame) ui::edit_kerning(shell, -frame, drag = {});
    EXPECT_EQ(shell.font_history.undo_steps.size(), 121u);  // a new drag every frame: one step each
    // Only the history is emptied; the font keeps its kerning of -120, which is the value the last
    // undo below must return to.
    shell.font_history.clear();

    ui::DragStep kern;
    // The last frame asks for -120 * 2.4 = -288, and only that final value remains in the font.
    for (int frame = 1; frame <= 120; ++frame) ui::edit_kerning(shell, -frame * 2.4, kern);
    EXPECT_EQ(ui::kerning_of(*shell.editable_font, {U'A', U'V'}), -288);
    ASSERT_EQ(shell.font_history.undo_steps.size(), 1u);
    ui::DragStep typed;
    // A zero is stored by erasing the pair, so the map holds no entries without effect; kerning_of
    // reads an absent pair as 0.
    ui::edit_kerning(shell, 0, typed);  // back to 0: the pair goes
    EXPECT_FALSE(shell.editable_font->kerning.contains({U'A', U'V'}));
    EXPECT_EQ(ui::kerning_of(*shell.editable_font, {U'A', U'V'}), 0);
    EXPECT_EQ(shell.font_history.undo_steps.size(), 2u);
    ASSERT_TRUE(shell.font_history.undo(*shell.editable_font));
    EXPECT_EQ(ui::kerning_of(*shell.editable_font, {U'A', U'V'}), -288);
    ASSERT_TRUE(shell.font_history.undo(*shell.editable_font));
    EXPECT_EQ(ui::kerning_of(*shell.editable_font, {U'A', U'V'}), -120);  // before the long drag
}

// Values are rounded first and then clamped: an advance to 0..65535, kerning to -32768..32767. So
// 70000 becomes 65535 as an advance and 32767 as kerning, where a plain 16-bit cast would wrap
// round. A negative advance becomes 0, while -3.4 is kept as a kerning of -3.
TEST(MetricsPanel, ValuesAreRoundedAndHeldToTheirTypes) {
    struct Case {
        double value;
        int advance;
        int kerning;
    } cases[] = {
        {12.5, 13, 13}, {-3.4, 0, -3}, {70000, 65535, 32767}, {-40000, 0, -32768},
    };
    for (const Case& c : cases) {
        ui::Shell shell = shell_with(font_of(U"AV"));
        ui::DragStep a, k;
        ui::edit_advance(shell, c.value, a);
        ui::edit_kerning(shell, c.value, k);
        EXPECT_EQ(shell.editable_font->glyphs.at(U'A').advance, c.advance) << c.value;
        EXPECT_EQ(ui::kerning_of(*shell.editable_font, {U'A', U'V'}), c.kerning) << c.value;
    }
    // A character without a glyph has no advance to set; its kerning is still stored.
    ui::Shell shell = shell_with(font_of(U"AV"), U'Q');
    shell.kern_pair = {U'Q', U'x'};
    ui::DragStep a, k;
    ui::edit_advance(shell, 300, a);
    // Looking the glyph up with operator[] would insert an empty one, so setting an advance must
    // check for it first.
    EXPECT_FALSE(shell.editable_font->glyphs.contains(U'Q'));
    ui::edit_kerning(shell, -20, k);
    EXPECT_EQ(ui::kerning_of(*shell.editable_font, {U'Q', U'x'}), -20);
}

// The last character counts, so typing into a filled field replaces its side. It is a whole UTF-8
// character, not a byte: the two bytes of é give one result. A sequence cut short, as in x
// followed by a lone lead byte, gives nothing instead of falling back to x.
TEST(MetricsPanel, TypedPairSidesTakeTheLastCharacter) {
    struct Case {
        std::string typed;
        std::optional<char32_t> side;
    } cases[] = {{"To", U'o'}, {"V", U'V'}, {"", std::nullopt}, {"a\u00E9", U'\u00E9'}, {"x\xC3", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(ui::last_character(c.typed), c.side) << c.typed;
}

// A pair is offered only when the font has both characters, and the limit applies after that
// filter. Dropping A removes 11 of the 28 pairs, yet the row is still full because later pairs
// move up.
TEST(MetricsPanel, TryRowOffersTheFirst28PairsTheFontHas) {
    const std::u32string all = U"AFLPTVWYavwyoertu,.f";
    const std::vector<std::string> full = ui::try_pairs(font_of(all));
    const std::vector<std::string> expected = {"AV", "AW", "AY", "AT", "Av", "Aw", "Ay", "FA", "Fa", "Fe",
                                               "Fo", "LT", "LV", "LW", "LY", "Ly", "PA", "Pa", "Pe", "Po",
                                               "TA", "Ta", "Te", "To", "Tr", "Tu", "Ty", "VA"};
    EXPECT_EQ(full, expected);
    std::u32string no_a = all;
    std::erase(no_a, U'A');
    const std::vector<std::string> without = ui::try_pairs(font_of(no_a));
    ASSERT_EQ(without.size(), ui::kTryPairs);
    for (const std::string& p : without) EXPECT_EQ(p.find('A'), std::string::npos) << p;
    // FA went with the A, which leaves Fa as the first pair that can still be shown.
    EXPECT_EQ(without.front(), "Fa");
    EXPECT_TRUE(ui::try_pairs(font_of(U"xz")).empty());
}

TEST(GlyphList, ListsTheLowest1200AndTheJumpFieldReachesTheRest) {
    font_edit::EditableFont font = font_of(U"");
    // With the A added below, the font holds 1501 glyphs. Sorted by code point the list is A
    // followed by 1199 of these, so its last entry is 0x4E00 + 1198.
    for (char32_t c = 0x4E00; c < 0x4E00 + 1500; ++c) font.glyphs[c] = square();
    font.glyphs[U'A'] = square();
    const std::vector<char32_t> listed = ui::listed_glyphs(font);
    ASSERT_EQ(listed.size(), 1200u);
    EXPECT_EQ(listed.front(), U'A');
    EXPECT_EQ(listed.back(), char32_t(0x4E00 + 1198));

    ui::Shell shell = shell_with(std::move(font));
    struct Case {
        std::string typed;
        char32_t current;
    } cases[] = {
        {"Q", U'A'},                  // no glyph for Q: nothing changes
        {"", U'A'},                   // an emptied field changes nothing
        {"A\u4F00", U'\u4F00'},       // past the list, reached by typing; the last character counts
        {"\u4F00A", U'A'},
    };
    // The rows share one shell, so their order matters: each starts from the glyph the row before
    // it left. The last one shows a real move back to A, not a field that was ignored.
    for (const Case& c : cases) {
        ui::jump_to_glyph(shell, c.typed);
        EXPECT_EQ(shell.glyph_char, c.current) << c.typed;
    }
}

// Pens are the x positions where glyphs start, in pixels from a margin of 3. The scale is 36 px
// over the em box of ascender + descender, here 36 / 1200 = 0.03, so A at 600 units puts V at 3 +
// 18 = 21.
TEST(SampleLine, KerningMovesTheFollowingGlyphAndMissingOnesTakeHalfAnEm) {
    font_edit::EditableFont font = font_of(U"AV", 900, 300);  // em box 1200
    // Set apart from the em box of 1200 on purpose: the scale must come from the metrics, and the
    // width of a missing glyph from half of this value, 1024 units or 30.72 px.
    font.units_per_em = 2048;
    const double r = 36.0 / 1200;
    const std::vector<double> plain = ui::sample_pens(font, U"AV A");
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_DOUBLE_EQ(plain[0], 3);
    EXPECT_DOUBLE_EQ(plain[1], 3 + 600 * r);
    EXPECT_DOUBLE_EQ(plain[3], plain[2] + 2048 * 0.5 * r);  // a space without a glyph
    font.kerning[{U'A', U'V'}] = -80;
    font.kerning[{U' ', U'A'}] = 40;  // a character without a glyph still kerns
    const std::vector<double> kerned = ui::sample_pens(font, U"AV A");
    // Negative kerning pulls V left by 80 * 0.03 = 2.4 px.
    EXPECT_NEAR(plain[1] - kerned[1], 80 * r, 1e-9);
    // Compares the gap, not the position, since every pen after V has already moved by the same
    // 2.4 px.
    EXPECT_NEAR(kerned[3] - kerned[2], (2048 * 0.5 + 40) * r, 1e-9);
    EXPECT_TRUE(ui::sample_pens(font, U"").empty());
}

// The value is a set of flags: 6 carries both 2 and 4 and is expected to read as restricted, so
// comparing with exactly 2 would miss it.
TEST(Saving, EmbeddingRightsFromFsType) {
    struct Case {
        std::uint16_t fs_type;
        std::string text;
        bool restricted;
    } cases[] = {
        {0, "Installable embedding", false}, {4, "Embedding allowed", false}, {8, "Embedding allowed", false},
        {2, "Embedding restricted", true},   {6, "Embedding restricted", true},
    };
    for (const Case& c : cases) {
        const ui::EmbeddingRights r = ui::embedding_rights(c.fs_type);
        EXPECT_EQ(r.text, c.text) << c.fs_type;
        EXPECT_EQ(r.restricted, c.restricted) << c.fs_type;
    }
}

// A gtest ASSERT cannot be used in a function that returns a value, so a failed build is reported
// by EXPECT and yields an empty blob instead of reading an empty result.
document::FontBlob built(const std::string& family) {
    auto bytes = font_of(U"AV").build(family);
    EXPECT_TRUE(bytes);
    return std::make_shared<const std::vector<std::uint8_t>>(bytes.value_or(std::vector<std::uint8_t>{}));
}

TEST(Saving, DocumentFontNamesNameOrNumberTheEntries) {
    document::Document page;
    page.embedded_fonts = {built("Mine"),
                           std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3})};
    // The three bytes are no font and have no name to read, so the entry is called by its
    // position, counted from one.
    EXPECT_EQ(ui::document_font_names(page), (std::vector<std::string>{"Mine (doc)", "Embedded 2"}));
}

// The edited font stays loaded across a page change: Save must not overwrite the other page's
// font that sits at the same position.
TEST(Saving, SaveAfterAPageChangeLeavesThatPagesFonts) {
    document::Document one, two;
    one.embedded_fonts = {built("First")};
    two.embedded_fonts = {built("Second")};
    // Keeps the shared pointer itself, so the later comparison notices a replaced font even if the
    // new bytes were equal.
    const document::FontBlob second = two.embedded_fonts[0];
    const text::FontLibrary fonts;
    ui::Shell shell;
    shell.show_font_editor = true;
    // Index 0 exists on both pages, so the position alone cannot tell the two fonts apart; the
    // blob noted in loaded can.
    shell.font_edit_target = ui::FontSource{ui::kFontSourceEmbedded, 0};
    document::FontBlob loaded;
    ui::load_font_source(shell, one, fonts, &loaded);
    ASSERT_TRUE(shell.editable_font);
    EXPECT_EQ(loaded, one.embedded_fonts[0]);
    shell.editable_font->glyphs[U'A'].advance = 900;
    // The advance was written straight into the glyph, past edit_advance, so the step is recorded
    // by hand. The check after the refused save needs a history that is not empty.
    shell.font_history.record_glyph_pre(U'A', square());

    EXPECT_FALSE(ui::save_font(shell, two, 0, "", &loaded));
    EXPECT_EQ(two.embedded_fonts[0], second);
    EXPECT_FALSE(shell.unsaved);
    EXPECT_FALSE(shell.font_history.undo_steps.empty());

    // Back on its own page Save replaces it, and a second Save still finds it.
    ASSERT_TRUE(ui::save_font(shell, one, 0, "", &loaded));
    // Saving puts a new blob in the page, so loaded has to follow it; left on the old one, the
    // next Save would no longer recognise its own font.
    EXPECT_EQ(loaded, one.embedded_fonts[0]);
    const auto saved = font_edit::EditableFont::from_font(text::FontData::from_bytes(one.embedded_fonts[0], 0));
    ASSERT_TRUE(saved);
    // An empty name keeps the one the font already has.
    EXPECT_EQ(saved->name, "First");
    EXPECT_EQ(saved->glyphs.at(U'A').advance, 900);
    EXPECT_TRUE(ui::save_font(shell, one, 0, "Renamed", &loaded));
    // Save as New still works on any page.
    EXPECT_TRUE(ui::save_font_as_new(shell, two, ""));
    EXPECT_EQ(two.embedded_fonts.size(), 2u);
}

// Entries are compared as exact strings, case included. Ticking appends only when no equal entry
// exists, and unticking erases each equal one: A, B, A without A leaves B. Names the library does
// not have are therefore never touched by ticking others.
TEST(DocumentFonts, TickingAppendsTheLibrarysFormAndUntickingRemovesOnlyIt) {
    using List = std::vector<std::string>;
    struct Step {
        std::string name;
        bool ticked;
    };
    struct Case {
        const char* what;
        List start;
        std::vector<Step> steps;
        List end;
    } cases[] = {
        {"ticking keeps the order", {}, {{"C", true}, {"A", true}, {"B", true}}, {"C", "A", "B"}},
        {"ticking twice adds once", {"A"}, {{"A", true}}, {"A"}},
        {"a case variant is another entry", {"dejavu sans"}, {{"DejaVu Sans", true}}, {"dejavu sans", "DejaVu Sans"}},
        {"unticking removes only that form", {"dejavu sans", "DejaVu Sans"}, {{"DejaVu Sans", false}}, {"dejavu sans"}},
        {"unticking removes every equal entry", {"A", "B", "A"}, {{"A", false}}, {"B"}},
        {"an uninstalled entry stays", {"Missing Face", "A"}, {{"A", false}}, {"Missing Face"}},
    };
    for (const Case& c : cases) {
        List list = c.start;
        for (const Step& s : c.steps) ui::set_doc_font(list, s.name, s.ticked);
        EXPECT_EQ(list, c.end) << c.what;
    }
    const List list = {"dejavu sans", "Serif"};
    EXPECT_FALSE(ui::doc_font_ticked(list, "DejaVu Sans"));
    EXPECT_TRUE(ui::doc_font_ticked(list, "Serif"));
}

}  // namespace
