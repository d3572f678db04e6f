#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "font_builder.h"
#include "interp_fixture.h"
#include "temp_dir.h"

namespace {

using namespace interp_fixture;
using namespace pdf_import;

std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A face of square glyphs (advance 500, space 250) for the given characters.
std::vector<std::uint8_t> font_with(std::u32string chars) {
    fontfix::FontRecipe s;
    s.glyphs = {{0, 600, false}};
    for (char32_t c : chars) s.glyphs.push_back({c, static_cast<std::uint16_t>(c == U' ' ? 250 : 500), c == U' '});
    return fontfix::build_font(s);
}

FontWidths simple_widths(std::uint32_t first, std::vector<double> widths) {
    FontWidths fw;
    fw.first_char = first;
    fw.widths = std::move(widths);
    return fw;
}

TEST(PdfImportText, ShownBytesDecodeThroughTheFontsTables) {
    struct Case {
        const char* name;
        std::string font;  // "cid", "enc" or none: a font without tables
        std::string shown;
        std::optional<std::string> text;  // none: no fragment
    };
    const std::vector<Case> cases = {
        {"2-byte codes through the ToUnicode map", "cid", std::string("\x00\x24\x00\x25\x00\x26", 6), "AC"},
        {"an odd last byte is ignored", "cid", std::string("\x00\x24\x00", 3), "A"},
        {"a simple encoding", "enc", "A\x93", "A\u201C"},
        {"UTF-8 without a font", "", "caf\xC3\xA9", "caf\u00E9"},
        {"invalid UTF-8 becomes U+FFFD", "", "a\xFF", "a\uFFFD"},
        {"trailing NULs go", "", std::string("ab\0\0", 4), "ab"},
        {"white space only is one space", "", "\t \n", " "},
        {"tab and carriage return bound white space", "", "\t\r\x0b\x0c", " "},
        {"other controls are left out", "", "a\x08" "b\x0e", "ab"},
        {"a form feed or line break inside text reads as a space", "", "page\x0c" "one\nline", "page one line"},
        {"a tab stays", "", "a\tb", "a\tb"},
        {"controls a map gives are left out too", "cid", std::string("\x00\x24\x00\x27\x00\x26", 6), "AC"},
        {"white space after a long run of text is kept", "", "abcdefghij \t", "abcdefghij \t"},
        {"NULs only show nothing", "", std::string("\0\0", 2), std::nullopt},
        {"codes without text show nothing", "cid", std::string("\x00\x25", 2), std::nullopt},
    };
    for (const Case& c : cases) {
        PageRun run;
        run.fonts.cid_maps["cid"] = {{0x24, "A"}, {0x26, "C"}, {0x27, "\x01"}};
        run.fonts.encodings.emplace("enc", font_encoding::Encoding(font_encoding::Base::WinAnsi));
        run.fonts.names = {"cid", "enc", "plain"};
        run.restart();
        run->select_font(c.font.empty() ? "plain" : c.font, 10);
        run->show_text(bytes(c.shown));
        if (!c.text) {
            EXPECT_TRUE(run->frags.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(run->frags.size(), 1u) << c.name;
        EXPECT_EQ(run->frags[0].text, *c.text) << c.name;
    }
}

TEST(PdfImportText, AdvancesComeFromWidthsFontsOrEstimates) {
    struct Case {
        const char* name;
        std::string shown;
        std::optional<FontWidths> widths;
        double size, tc, tw, th;
        double advance;
        std::optional<double> width;  // of the fragment, when one is recorded
    };
    FontWidths cid;
    cid.is_cid = true;
    cid.cid_widths = {{0x24, 600}};
    cid.default_width = 1000;
    const std::vector<Case> cases = {
        {"CID codes: widths, Tc per code, no word spacing", std::string("\x00\x24\x00\x24", 4), cid, 10, 1, 5, 1, 14, 14},
        {"CID code without a width takes DW", std::string("\x00\x30", 2), cid, 10, 0, 0, 1, 10, std::nullopt},
        {"simple widths: one word space for the one space", "a b", simple_widths(32, std::vector<double>(70, 250)), 12,
         0, 3, 1, 12, 12},
        {"three spaces keep their three codes", "   ", simple_widths(32, {250}), 12, 0, 0, 1, 9, 9},
        {"codes outside the widths take the missing width", "A", simple_widths(32, {250}), 12, 0, 0, 1, 0, 0},
        {"no widths, no font: half the size per character", "abc", std::nullopt, 10, 0, 0, 1, 15, 15},
        {"no widths: Tc per character and Tw per space past eight bytes", "a b c d e f", std::nullopt, 10, 1, 3, 1,
         55 + 11 + 15, 81},
        {"trailing NULs are neither characters nor spaces", std::string("a b\0\0", 5), std::nullopt, 10, 1, 3, 1,
         15 + 3 + 3, 21},
        {"spaces among other characters than ASCII", "\xC3\xA9 \xC3\xA9 ", std::nullopt, 10, 0, 2, 1, 20 + 4, 24},
        {"horizontal scale applies to all of it", "abc", std::nullopt, 10, 1, 0, 0.5, 9, 9},
    };
    for (const Case& c : cases) {
        PageRun run;
        if (c.widths) run.fonts.font_widths["F"] = *c.widths;
        // CID codes read through a map of their own: without one they have no text.
        if (c.widths && c.widths->is_cid) run.fonts.cid_maps["F"] = ToUnicodeMap{{0x24, "$"}};
        run.fonts.font_slots["F"] = 7;  // a slot with no font: no measuring font
        run.fonts.names.insert("F");
        run.restart();
        Interp& in = *run;
        in.select_font("F", c.size);
        in.char_spacing = c.tc;
        in.word_spacing = c.tw;
        in.h_scale = c.th;
        in.show_text(bytes(c.shown));
        EXPECT_DOUBLE_EQ(in.tm.e, c.advance) << c.name;
        EXPECT_EQ(in.tm.f, 0) << c.name;
        if (c.width) {
            ASSERT_EQ(in.frags.size(), 1u) << c.name;
            EXPECT_DOUBLE_EQ(in.frags[0].width, *c.width) << c.name;
        }
    }
}

// The tables of the font last shown in are kept between strings: each change of font, to a
// name of the same length or to none, takes the new font's own.
TEST(PdfImportText, EachStringTakesTheTablesOfItsOwnFont) {
    PageRun run;
    run.fonts.font_widths["F1"] = simple_widths(97, {500});
    run.fonts.font_widths["F2"] = simple_widths(97, {250});
    run.fonts.font_widths["G"] = simple_widths(97, {1000});
    run.fonts.byte_maps["F2"] = {{0x61, "z"}};
    run.fonts.names = {"F1", "F2", "G"};
    run.restart();
    Interp& in = *run;
    struct Step {
        std::optional<std::string> font;
        double advance;
        std::string text;
    };
    const std::vector<Step> steps = {
        {"F1", 5, "a"}, {"F2", 2.5, "z"}, {"F1", 5, "a"}, {"G", 10, "a"}, {std::nullopt, 5, "a"}, {"F2", 2.5, "z"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.font.value_or("no font"));
        if (s.font)
            in.select_font(*s.font, 10);
        else
            in.font_name.reset();
        const double before = in.tm.e;
        in.show_text(bytes("a"));
        ASSERT_FALSE(in.frags.empty());
        EXPECT_EQ(in.frags.back().text, s.text);
        EXPECT_DOUBLE_EQ(in.tm.e - before, s.advance);
    }
}

// "q" and "Q" save and restore the text state with the rest of the graphics state: text shown
// after a "Q" is measured and placed in the state from before the "q", whatever was set inside.
TEST(PdfImportText, SavedStatesRestoreTheTextState) {
    struct Case {
        const char* name;
        std::string inside;  // text-state operators set between "q" and "Q"
    };
    const std::vector<Case> cases = {
        {"font", "/F2 10 Tf"},   {"size", "/F1 24 Tf"}, {"character spacing", "3 Tc"},
        {"word spacing", "7 Tw"}, {"scaling", "50 Tz"},  {"leading", "30 TL"},
        {"rise", "4 Ts"},         {"rendering mode", "2 Tr"},
    };
    // The probe moves to the next line (leading) and shows a string with a space in it.
    const std::string setup = "BT /F1 10 Tf 12 TL ET ";
    const std::string probe = " BT 20 500 Td T* (a a) Tj ET";
    auto shown = [&](const std::string& content) {
        PageRun run;
        run.fonts.font_widths["F1"] = simple_widths(32, std::vector<double>(70, 500));
        run.fonts.font_widths["F2"] = simple_widths(32, std::vector<double>(70, 900));
        run.fonts.names = {"F1", "F2"};
        run.restart();
        interp_fixture::run(*run, content);
        EXPECT_FALSE(run->frags.empty()) << content;
        return run->frags.empty() ? Frag{} : run->frags.back();
    };
    const Frag plain = shown(setup + probe);
    for (const Case& c : cases) {
        const Frag unsaved = shown(setup + "BT " + c.inside + " ET" + probe);
        const Frag saved = shown(setup + "q BT " + c.inside + " ET Q" + probe);
        // The case changes the shown text when it is not undone, and a "Q" undoes it.
        EXPECT_NE(unsaved, plain) << c.name;
        EXPECT_EQ(saved, plain) << c.name;
    }
    // Nested saves unwind one at a time; a "Q" without its "q" changes nothing.
    const Frag nested = shown(setup + "q /F1 20 Tf q /F2 30 Tf Q BT 0 0 Td (a) Tj ET Q Q" + probe);
    EXPECT_EQ(nested, plain);
    PageRun run;
    run.fonts.font_widths["F1"] = simple_widths(97, {500});
    run.fonts.names.insert("F1");
    run.restart();
    interp_fixture::run(*run, "BT /F1 10 Tf ET q BT /F1 20 Tf ET q BT /F1 30 Tf ET Q BT (a) Tj ET Q BT (a) Tj ET");
    ASSERT_EQ(run->frags.size(), 2u);
    EXPECT_DOUBLE_EQ(run->frags[0].size, 20);
    EXPECT_DOUBLE_EQ(run->frags[1].size, 10);
}

// Text needs a font the resources name: shown before any "Tf", after one naming a font the
// page lacks, or in a form that sets none of its own under a caller without one, it draws
// nothing and does not move on, so the next string shown in a real font starts where the
// missing one would have.
TEST(PdfImportText, TextWithoutAFontShowsNothing) {
    struct Case {
        const char* name;
        std::string content;
        std::string shown;       // the texts drawn, in order, each with "|" after it
        double first_x = 0;      // where the first drawn text starts
        std::size_t groups = 0;  // forms that drew something
    };
    const std::vector<Case> cases = {
        {"before any Tf", "BT 10 700 Td (a) Tj ET", ""},
        {"TJ before any Tf", "BT 10 700 Td [(a) -500 (b)] TJ ET", ""},
        {"quote before any Tf", "BT 10 700 Td 12 TL (a) ' 1 2 (b) \" ET", ""},
        {"a Tf without a name", "BT 12 Tf 10 700 Td (a) Tj ET", ""},
        {"missing resource name", "BT /F9 12 Tf 10 700 Td (a) Tj ET", ""},
        {"valid Tf", "BT /F1 12 Tf 10 700 Td (a) Tj [(b)] TJ ET", "a|b|", 10},
        {"valid then missing", "BT /F1 12 Tf /F9 12 Tf 10 700 Td (a) Tj ET", ""},
        {"missing then valid, not moved", "BT /F9 12 Tf 10 700 Td (aaaa) Tj [(a) -9000] TJ /F1 12 Tf (b) Tj ET",
         "b|", 10},
        {"a Q undoes the valid Tf", "q BT /F1 12 Tf ET Q BT 10 700 Td (a) Tj ET", ""},
        {"form that inherits no font", "q 1 0 0 1 10 700 cm /N Do Q", ""},
        {"form with its own font", "q 1 0 0 1 10 700 cm /O Do Q", "", 0, 1},
        // A form runs in its caller's text state: the font the page selected still shows its text.
        {"form placed after the page's Tf", "BT /F1 12 Tf ET q 1 0 0 1 10 700 cm /N Do Q", "", 0, 1},
    };
    for (const Case& c : cases) {
        PageRun run(pdf_fixture::build_pdf({
            "<< /Type /Catalog >>",
            form_xobject("BT 0 0 Td (a) Tj ET"),
            form_xobject("BT /G 10 Tf 0 0 Td (a) Tj ET",
                         "/Resources << /Font << /G << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
        }));
        run.fonts.names.insert("F1");
        run.resources.xobjects.set("N", run.doc.object({2, 0}));
        run.resources.xobjects.set("O", run.doc.object({3, 0}));
        run.restart();
        interp_fixture::run(*run, c.content);
        std::string shown;
        for (const Frag& f : run->frags) shown += f.text + "|";
        EXPECT_EQ(shown, c.shown) << c.name;
        if (!run->frags.empty()) EXPECT_DOUBLE_EQ(run->frags.front().x, c.first_x) << c.name;
        EXPECT_EQ(run->objects.size(), c.groups) << c.name;
    }
}

TEST(PdfImportText, StringsWithoutTextStillTakeTheirRoom) {
    PageRun run;
    FontWidths cid;
    cid.is_cid = true;
    cid.cid_widths = {{1, 500}, {2, 700}};
    run.fonts.font_widths["F"] = cid;
    run.fonts.cid_maps["F"] = {{2, "B"}};
    run.fonts.font_slots["F"] = 9;
    run.fonts.names.insert("F");
    run.restart();
    Interp& in = *run;
    in.select_font("F", 10);
    in.show_text(bytes(std::string("\x00\x01\x00\x01", 4)));  // no code has text
    EXPECT_TRUE(in.frags.empty());
    EXPECT_DOUBLE_EQ(in.tm.e, 10);
    in.show_text(bytes(std::string("\x00\x02", 2)));
    ASSERT_EQ(in.frags.size(), 1u);
    EXPECT_DOUBLE_EQ(in.frags[0].x, 10);  // after the first string, not on it
    EXPECT_DOUBLE_EQ(in.tm.e, 17);
}

TEST(PdfImportText, PositionDirectionAndShearFollowTheMatrices) {
    const double c45 = std::cos(std::numbers::pi / 4), s45 = std::sin(std::numbers::pi / 4);
    struct Case {
        const char* name;
        geom::Affine tm;
        double rise;
        geom::Point origin;
        double angle;
        bool skewed;
    };
    const std::vector<Case> cases = {
        {"plain", geom::Affine::translate(100, 700), 0, {100, 92}, 0, false},
        {"rise lifts the origin", geom::Affine::translate(100, 700), 5, {100, 87}, 0, false},
        {"45 degrees counter-clockwise", geom::Affine{c45, s45, -s45, c45, 100, 700}, 0, {100, 92},
         -std::numbers::pi / 4, false},
        {"a shear of 0.1", geom::Affine{1, 0, 0.1, 1, 100, 700}, 0, {100, 92}, 0, true},
    };
    for (const Case& c : cases) {
        PageRun run;
        run.base = geom::Affine{1, 0, 0, -1, 0, 792};
        run.restart();
        set_font(run);
        Interp& in = *run;
        in.tm = c.tm;
        in.rise = c.rise;
        in.show_text(bytes("x"));
        ASSERT_EQ(in.frags.size(), 1u) << c.name;
        const Frag& f = in.frags[0];
        EXPECT_NEAR(f.x, c.origin.x, 1e-9) << c.name;
        EXPECT_NEAR(f.y, c.origin.y, 1e-9) << c.name;
        EXPECT_NEAR(f.angle, c.angle, 1e-12) << c.name;
        EXPECT_EQ(f.skewed, c.skewed) << c.name;
    }
}

TEST(PdfImportText, FragmentsOffThePageAreDroppedButAdvance) {
    PageRun run;
    run.base = geom::Affine{1, 0, 0, -1, 0, 792};
    run.restart();
    set_font(run, "F", 10);
    Interp& in = *run;
    in.tm = geom::Affine::translate(100, -31);  // 3.1 sizes below the bottom
    in.show_text(bytes("ab"));
    EXPECT_TRUE(in.frags.empty());
    EXPECT_DOUBLE_EQ(in.tm.e, 110);
    in.tm.f = -19;  // 1.9 sizes below: kept
    in.show_text(bytes("c"));
    ASSERT_EQ(in.frags.size(), 1u);
    EXPECT_DOUBLE_EQ(in.frags[0].x, 110);
    // A page of 1 point culls nothing.
    PageRun tiny(pdf_fixture::build_pdf({"<< /Type /Catalog >>"}), 1, 1);
    set_font(tiny);
    tiny->tm = geom::Affine::translate(-5000, -5000);
    tiny->show_text(bytes("a"));
    EXPECT_EQ(tiny->frags.size(), 1u);
}

TEST(PdfImportText, RenderModesAndColours) {
    for (std::int64_t mode = 0; mode <= 7; ++mode) {
        PageRun run;
        set_font(run);
        Interp& in = *run;
        in.render_mode = mode;
        in.gs.fill = color::Hsva::from_srgb(255, 0, 0);
        in.gs.fill_alpha = 0.5;
        in.show_text(bytes("a"));
        ASSERT_EQ(in.frags.size(), 1u) << mode;  // invisible and clipping text too
        EXPECT_EQ(in.gs.text_clip, mode >= 4) << mode;
        EXPECT_EQ(in.frags[0].fill_stroke, mode == 2) << mode;
        // Invisible text (3, and 7 which also clips) is kept, fully transparent.
        EXPECT_EQ(in.frags[0].color.a, mode == 3 || mode == 7 ? 0.0f : 0.5f) << mode;
    }
}

TEST(PdfImportText, MeasuringFontGivesHeightsAndSpaceWidth) {
    PageRun run;
    run.embedded.push_back(text::FontData::from_bytes(font_with(U"ab "), 0));
    run.fonts.font_slots["E"] = 0;
    run.fonts.font_widths["W"] = simple_widths(32, {400});
    run.fonts.names = {"E", "W"};
    run.restart();
    Interp& in = *run;
    in.select_font("E", 12);
    EXPECT_EQ(in.embed_index, 0u);
    in.show_text(bytes(std::string("ab\0", 3)));  // a trailing NUL is not measured (.notdef is 600)
    in.tm = geom::Affine::scale(2);
    in.show_text(bytes("ab"));
    ASSERT_EQ(in.frags.size(), 2u);
    const Frag& f = in.frags[0];
    EXPECT_DOUBLE_EQ(f.width, 12);  // two glyphs of 500 units at 12
    EXPECT_NEAR(f.ascent, 9.6, 1e-5);
    EXPECT_NEAR(f.height, 12, 1e-5);
    EXPECT_NEAR(f.space_width, 3, 1e-5);
    EXPECT_EQ(f.size, 12);
    EXPECT_NEAR(in.frags[1].height, 24, 1e-5);  // scaled by the text matrix
    EXPECT_EQ(in.frags[1].size, 24);
    // Without a font, the space comes from the simple widths' code 32, else a quarter size.
    in.tm = geom::Affine::identity();
    in.select_font("W", 10);
    in.font_index = 5;  // no measuring font
    in.show_text(bytes("a"));
    EXPECT_DOUBLE_EQ(in.frags.back().space_width, 4);
    EXPECT_DOUBLE_EQ(in.frags.back().ascent, 8);
    EXPECT_DOUBLE_EQ(in.frags.back().height, 10);
    in.font_name.reset();
    in.show_text(bytes("a"));
    EXPECT_DOUBLE_EQ(in.frags.back().space_width, 2.5);
}

// The file's width for code 32 is the space, before the measuring font's: a subset program may
// lay a space out as its missing-glyph box, and every word gap of the text would then read as
// too narrow to part words. A width the array does not reach leaves the font's space.
TEST(PdfImportText, SpaceWidthFromTheFilesWidthsFirst) {
    fontfix::FontRecipe wide;
    wide.glyphs = {{0, 750, false}, {U'a', 500, false}, {U' ', 750, true}};
    struct Case {
        const char* name;
        FontWidths widths;
        double space;
    };
    const Case cases[] = {
        {"code 32 in the widths", simple_widths(32, {278, 500}), 2.78},
        {"code 32 of no width", simple_widths(32, {0, 500}), 7.5},
        {"the widths start after code 32", simple_widths(97, {500}), 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRun run;
        run.embedded.push_back(text::FontData::from_bytes(fontfix::build_font(wide), 0));
        run.fonts.font_slots["E"] = 0;
        run.fonts.font_widths["E"] = c.widths;
        run.fonts.names = {"E"};
        run.restart();
        Interp& in = *run;
        in.select_font("E", 10);
        in.show_text(bytes("a"));
        ASSERT_EQ(in.frags.size(), 1u);
        EXPECT_NEAR(in.frags[0].space_width, c.space, 1e-5);
    }
}

// Metrics, measuring font and matrix shape are kept from string to string: going back to an
// earlier size, to another font or to an earlier matrix gives each string its own again.
TEST(PdfImportText, KeptSetUpsFollowSizeFontAndMatrix) {
    auto face = [](std::int16_t ascender, std::int16_t descender, std::uint16_t space) {
        fontfix::FontRecipe f;
        f.ascender = ascender;
        f.descender = descender;
        f.glyphs = {{0, 600, false}, {U'a', 500, false}, {U' ', space, true}};
        return text::FontData::from_bytes(fontfix::build_font(f), 0);
    };
    PageRun run;
    run.embedded = {face(800, -200, 250), face(900, -300, 500)};
    run.fonts.font_slots = {{"A", 0}, {"B", 1}};
    run.fonts.names = {"A", "B"};
    run.restart();
    Interp& in = *run;
    const geom::Affine turned{0, 1, -1, 0, 0, 0};
    struct Step {
        std::string font;
        double size;
        geom::Affine tm;
        double width, height, ascent, space, angle;
    };
    const std::vector<Step> steps = {
        {"A", 10, {}, 5, 10, 8, 2.5, 0},
        {"A", 20, {}, 10, 20, 16, 5, 0},
        {"A", 10, {}, 5, 10, 8, 2.5, 0},
        {"B", 10, {}, 5, 12, 9, 5, 0},
        {"A", 10, turned, 5, 10, 8, 2.5, std::numbers::pi / 2},
        {"A", 10, geom::Affine::scale(2), 10, 20, 16, 5, 0},
        {"B", 20, turned, 10, 24, 18, 10, std::numbers::pi / 2},
        {"A", 20, {}, 10, 20, 16, 5, 0},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        in.select_font(s.font, s.size);
        in.tm = s.tm;
        in.show_text(bytes("a"));
        ASSERT_EQ(in.frags.size(), i + 1);
        const Frag& f = in.frags.back();
        EXPECT_NEAR(f.width, s.width, 1e-5);
        EXPECT_NEAR(f.height, s.height, 1e-5);
        EXPECT_NEAR(f.ascent, s.ascent, 1e-5);
        EXPECT_NEAR(f.space_width, s.space, 1e-5);
        EXPECT_NEAR(f.angle, s.angle, 1e-12);
    }
}

// Every field of a recorded fragment, each from its own source, in two set-ups: a measuring
// font (metrics, space glyph) and widths alone under a turned, sheared matrix.
TEST(PdfImportText, EveryFieldOfAFragmentComesFromItsOwnSource) {
    fontfix::FontRecipe tall;
    tall.ascender = 900;
    tall.descender = -300;
    tall.glyphs = {{0, 600, false}, {U'a', 500, false}, {U'b', 500, false}, {U' ', 250, true}};
    const double sy = std::hypot(-1.0, 0.2);
    struct Case {
        const char* name;
        std::string font, shown;
        geom::Affine tm;
        double size, tc, tw, th, rise;
        std::int64_t mode;
        Frag want;
    };
    const std::vector<Case> cases = {
        {"measured", "E", "ab a", geom::Affine{2, 0, 0, 2.5, 50, 100}, 12, 0.5, 1, 0.8, 1, 2,
         Frag{.text = "ab a",
              .embed_index = 0,
              .x = 50,
              .y = 102.5,
              .width = 2 * (21 + 4 * 0.5 + 1) * 0.8,  // glyphs, Tc per character, one Tw, Th
              .size = 30,
              .color = {0, 1, 1, 0.4f},
              .lib_font = 0,
              .height = 2.5 * 14.4,
              .ascent = 2.5 * 10.8,
              .char_spacing = 0.5 * 2.5,  // Tc at the glyphs' height: layout widens it with them
              .angle = 0,
              .space_width = 2 * 3 * 0.8,
              .fill_stroke = true,
              .skewed = false,
              .scale_x = 0.8 * 2 / 2.5}},
        {"widths only", "W", "a a", geom::Affine{0, 1, -1, 0.2, 300, 400}, 10, 0.2, 2, 1, 0, 0,
         Frag{.text = "a a",
              .embed_index = 5,
              .x = 300,
              .y = 400,
              .width = 16 + 3 * 0.2 + 2,
              .size = 10 * sy,
              .color = {0, 1, 1, 0.4f},
              .lib_font = 0,
              .height = 10 * sy,
              .ascent = 8 * sy,
              .char_spacing = 0.2 * sy,
              .angle = std::numbers::pi / 2,
              .space_width = 4,
              .fill_stroke = false,
              .skewed = true,
              .scale_x = 1 / sy}},
    };
    for (const Case& c : cases) {
        PageRun run;
        run.embedded.push_back(text::FontData::from_bytes(fontfix::build_font(tall), 0));
        run.fonts.font_slots = {{"E", 0}, {"W", 5}};
        std::vector<double> widths(66, 0);
        widths[0] = 400;   // the space
        widths[65] = 600;  // "a"
        run.fonts.font_widths["W"] = simple_widths(32, widths);
        run.fonts.names = {"E", "W"};
        run.restart();
        Interp& in = *run;
        in.select_font(c.font, c.size);
        in.tm = c.tm;
        in.char_spacing = c.tc;
        in.word_spacing = c.tw;
        in.h_scale = c.th;
        in.rise = c.rise;
        in.render_mode = c.mode;
        in.gs.fill = {0, 1, 1, 0.8f};
        in.gs.fill_alpha = 0.5;
        in.show_text(bytes(c.shown));
        ASSERT_EQ(in.frags.size(), 1u) << c.name;
        const Frag& f = in.frags[0];
        const Frag& w = c.want;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.text, w.text);
        EXPECT_EQ(f.embed_index, w.embed_index);
        EXPECT_EQ(f.lib_font, run.library.default_index());
        EXPECT_NEAR(f.x, w.x, 1e-9);
        EXPECT_NEAR(f.y, w.y, 1e-9);
        EXPECT_NEAR(f.width, w.width, 1e-5);
        EXPECT_NEAR(f.size, w.size, 1e-9);
        EXPECT_EQ(f.color, w.color);
        EXPECT_NEAR(f.height, w.height, 1e-5);
        EXPECT_NEAR(f.ascent, w.ascent, 1e-5);
        EXPECT_NEAR(f.char_spacing, w.char_spacing, 1e-9);
        EXPECT_NEAR(f.angle, w.angle, 1e-12);
        EXPECT_NEAR(f.space_width, w.space_width, 1e-5);
        EXPECT_EQ(f.fill_stroke, w.fill_stroke);
        EXPECT_EQ(f.skewed, w.skewed);
        EXPECT_NEAR(f.scale_x, w.scale_x, 1e-9);
    }
}

TEST(PdfImportText, FontSelectionPrefersALibraryFaceForDrawing) {
    test_files::TempDir dir;
    text::FontLibrary lib({{"Built", dir.write("a.ttf", font_with(U"ab")), 0}});
    PageRun run(pdf_fixture::build_pdf({"<< /Type /Catalog >>"}), 612, 792, std::move(lib));
    run.fonts.font_slots = {{"Both", 2}, {"Slot", 3}};
    run.fonts.lib_fonts = {{"Both", 0}, {"Lib", 0}};
    run.restart();
    Interp& in = *run;
    in.select_font("Both", 9);
    EXPECT_EQ(in.font_index, 2u);
    EXPECT_FALSE(in.embed_index);
    EXPECT_EQ(in.lib_font, 0u);
    EXPECT_EQ(in.font_size, 9);
    in.select_font("Slot", 8);
    EXPECT_EQ(in.embed_index, 3u);
    EXPECT_EQ(in.lib_font, run.library.default_index());
    in.select_font("None", 7);
    EXPECT_FALSE(in.font_index);
    EXPECT_FALSE(in.embed_index);
    EXPECT_EQ(map_font(run.library, run.fonts.lib_fonts, "Lib"), 0u);
}

class RenderFonts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "DejaVu Sans is not installed";
        // 0: a face lacking C; 1: DejaVu, the default; 2: a face with C and a private character.
        library = text::FontLibrary({{"Partial", dir.write("partial.ttf", font_with(U"AB ")), 0},
                                     {"DejaVu Sans", kDejaVu, 0},
                                     {"Private", dir.write("private.ttf", font_with(U"ABC \uE000")), 0}});
        ASSERT_EQ(library.default_index(), 1u);
        embedded.push_back(text::FontData::from_bytes(font_with(U"AB "), 0));  // a subset without C
    }
    Frag frag(std::string text, std::optional<std::uint32_t> embed, std::size_t lib) {
        Frag f;
        f.text = std::move(text);
        f.embed_index = embed;
        f.lib_font = lib;
        f.size = 10;
        f.width = 12;
        return f;
    }
    test_files::TempDir dir;
    text::FontLibrary library;
    std::vector<text::FontData> embedded;
};

TEST_F(RenderFonts, EachFragmentGetsAFontThatDrawsIt) {
    struct Case {
        const char* name;
        Frag in;
        std::optional<std::uint32_t> embed;
        std::size_t lib;
    };
    const std::vector<Case> cases = {
        {"the embedded subset covers", frag("AB", 0, 0), 0, 0},
        {"subset lacks C: its library face", frag("ABC", 0, 2), std::nullopt, 2},
        {"library face lacks C too: the default", frag("ABC", 0, 0), std::nullopt, 1},
        {"nor the default: the first face with the first character", frag(" \uE000A", 0, 0), std::nullopt, 2},
        {"nothing covers: unchanged", frag("A\uE001", 0, 0), 0, 0},
        {"white space is covered by any face", frag("  ", 7, 0), std::nullopt, 0},
        {"a slot past the embedded fonts", frag("ABC", 5, 2), std::nullopt, 2},
    };
    FaceFinder finder(library);
    for (const Case& c : cases) {
        std::vector<Frag> frags = {c.in};
        resolve_render_fonts(frags, library, embedded, finder);
        EXPECT_EQ(frags[0].embed_index, c.embed) << c.name;
        EXPECT_EQ(frags[0].lib_font, c.lib) << c.name;
    }
}

TEST_F(RenderFonts, ChosenFontSetsHeightAscentAndSpacing) {
    FaceFinder finder(library);
    std::vector<Frag> frags = {frag(" \uE000A", std::nullopt, 0), frag("  ", std::nullopt, 2), frag("A\uE001", 0, 0)};
    frags[2].height = 3;
    resolve_render_fonts(frags, library, embedded, finder);
    // The built faces: ascender 800, descender 200 per 1000; advances 500.
    EXPECT_NEAR(frags[0].height, 10, 1e-5);
    EXPECT_NEAR(frags[0].ascent, 8, 1e-5);
    EXPECT_NEAR(frags[0].char_spacing, (12 - 12.5) / 3, 1e-5);  // space 250 + two of 500 at size 10
    EXPECT_NEAR(frags[1].height, 10, 1e-5);
    EXPECT_EQ(frags[1].char_spacing, 0);  // white space: spacing untouched
    EXPECT_EQ(frags[2].height, 3);        // no font: unchanged
    frags = {frag("\uE000", std::nullopt, 0)};
    frags[0].width = 100;
    resolve_render_fonts(frags, library, embedded, finder);
    EXPECT_NEAR(frags[0].char_spacing, 4, 1e-9);  // clamped to 0.4 × size
}

TEST_F(RenderFonts, RepeatedTextsOnOnePageEachKeepTheirOwnFontAndMetrics) {
    struct Case {
        Frag in;
        std::optional<std::uint32_t> embed;
        std::size_t lib;
        double height, spacing;
    };
    auto sized = [](Frag f, double size, double width) {
        f.size = size;
        f.width = width;
        return f;
    };
    // The built faces draw 500 per 1000 a glyph, 1000 from descender to ascender.
    const std::vector<Case> cases = {
        {frag("AB", 0, 0), 0, 0, 10, 1},
        {frag("ABC", 0, 2), std::nullopt, 2, 10, (12 - 15) / 3.0},
        {sized(frag("AB", 0, 0), 20, 30), 0, 0, 20, 5},
        {frag("ABC", 0, 0), std::nullopt, 1, -1, -1},
        {sized(frag("ABC", 0, 2), 4, 9), std::nullopt, 2, 4, 1},
        {sized(frag("AB", 0, 0), 10, 8), 0, 0, 10, -1},
    };
    std::vector<Frag> page;
    for (const Case& c : cases) page.push_back(c.in);
    FaceFinder finder(library);
    resolve_render_fonts(page, library, embedded, finder);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(page[i].embed_index, c.embed) << i;
        EXPECT_EQ(page[i].lib_font, c.lib) << i;
        if (c.height < 0) continue;  // DejaVu's own metrics
        EXPECT_NEAR(page[i].height, c.height, 1e-5) << i;
        EXPECT_NEAR(page[i].ascent, 0.8 * c.height, 1e-5) << i;
        EXPECT_NEAR(page[i].char_spacing, c.spacing, 1e-5) << i;
    }
}

TEST_F(RenderFonts, FinderReadsEachFaceOnceAndRemembersMisses) {
    FaceFinder finder(library);
    EXPECT_EQ(finder.face_for(U'C'), 1u);  // DejaVu comes before the private face
    EXPECT_EQ(finder.face_for(U'\uE000'), 2u);
    EXPECT_EQ(finder.face_for(U'\uE001'), std::nullopt);
    EXPECT_EQ(finder.face_for(U'\uE001'), std::nullopt);
    EXPECT_EQ(finder.sets_read(), 3u);
}

// Character sets outlive an import, but a font file replaced on disk is read again.
TEST_F(RenderFonts, AFontReplacedOnDiskIsReadAgain) {
    {
        FaceFinder finder(library);
        EXPECT_EQ(finder.face_for(U'\uE000'), 2u);
        EXPECT_EQ(finder.face_for(U'\uE002'), std::nullopt);
    }
    const auto path = dir.path() / "private.ttf";
    const auto before = std::filesystem::file_size(path);
    dir.write("private.ttf", font_with(U"ABC \uE002\uE003\uE004\uE005"));
    ASSERT_NE(std::filesystem::file_size(path), before) << "the test needs a file of another size";
    // A library over the same files, as after a new scan: it reads the new bytes.
    const text::FontLibrary rescanned(library.faces());
    FaceFinder finder(rescanned);
    EXPECT_EQ(finder.face_for(U'\uE000'), std::nullopt);
    EXPECT_EQ(finder.face_for(U'\uE002'), 2u);
}

}  // namespace
