// The style editor's working copy and the Styles window's plain decisions.
#include "ui/styles/style_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/document.h"
#include "text/text.h"
#include "ui/shell/shell.h"
#include "ui/styles/styles_state.h"

namespace {

using richtext::NamedStyle;

// Exercises a style's way through the editor: a working copy is seeded from a style or from
// defaults, its fields are changed, and it is then turned back into a style or committed to the
// pages. Converting back takes the original style as well, because the copy does not carry all of
// its attributes. The remaining tests cover plain helpers for free names, descriptions, rounding,
// list sizes and the selected entry. This helper supplies styles that differ from the defaults in
// name alone.
NamedStyle named(std::string name) {
    NamedStyle s;
    s.name = std::move(name);
    return s;
}

TEST(StyleEdit, NewNameIsTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> held;
        const char* expect;
    };
    // The lowest unused number wins, not the highest plus one: with "Style2" alone held the answer
    // is "Style1". The last case shows that registry order does not matter.
    for (const Case& c : {Case{{}, "Style1"}, Case{{"Style1", "Style2"}, "Style3"}, Case{{"Style2"}, "Style1"},
                          Case{{"Style2", "Style1"}, "Style3"}}) {
        std::vector<NamedStyle> reg;
        for (const std::string& n : c.held) reg.push_back(named(n));
        EXPECT_EQ(ui::new_style_name(reg), c.expect);
    }
}

TEST(StyleEdit, NewOutsideTextSeedsDefaults) {
    document::Document doc;
    // The document has no text being edited, so there is nothing to take a look from. The unset
    // old name is what marks the edit as a new style rather than a change to an existing one.
    const ui::StyleEdit e = ui::StyleEdit::seed_new(doc, doc.named_styles);
    EXPECT_EQ(e.font, 0u);
    EXPECT_EQ(e.size, 12);
    EXPECT_EQ(e.color, document::paint_srgb(0, 0, 0));
    EXPECT_EQ(e.align, 0);
    EXPECT_EQ(e.leading, 1.2);
    EXPECT_TRUE(e.based_on.empty());
    EXPECT_FALSE(e.old_name);
}

TEST(StyleEdit, DuplicateTestIsExactAfterTrimmingAndSpansEveryPage) {
    std::vector<ui::Page> pages;
    pages.emplace_back(document::Document{});
    pages.emplace_back(document::Document{});
    pages[0].doc.named_styles = {named("Heading 1"), named("Quote")};
    pages[1].doc.named_styles = {named("Elsewhere")};
    ui::Shell shell;
    struct Case {
        const char* typed;
        std::optional<std::string> old_name;
        bool clash;
    };
    // Blank names do not count as clashes, case matters, and a style may keep the name it was
    // opened with. "Quote" clashes when typed for "Heading 1" because another style holds it.
    for (const Case& c : {Case{"   ", std::nullopt, false}, Case{" Heading 1 ", std::nullopt, true},
                          Case{"heading 1", std::nullopt, false}, Case{"Heading 1", "Heading 1", false},
                          Case{"Quote", "Heading 1", true}, Case{"Elsewhere", "Heading 1", true}}) {
        ui::StyleEdit e;
        e.name = c.typed;
        e.old_name = c.old_name;
        // The registry passed is the first page's, yet "Elsewhere" must clash although it is held
        // by the second page alone. A check limited to the given registry would let two styles
        // merge under one name.
        EXPECT_EQ(ui::style_name_clash(e, pages[0].doc.named_styles, pages, shell), c.clash) << c.typed;
    }
}

TEST(StyleEdit, ToStyleKeepsHiddenAttributesHoldsRangesAndUnsetsSelfReferences) {
    NamedStyle x = named("Heading 1");
    x.paragraph.tab_stops = {{72.0}};
    x.paragraph.language = "de";
    x.paragraph.list = richtext::ListKind::Numbered;
    x.run.tracking = 3;
    x.run.embedded = 2;
    // Seeding copies what the editor shows. The tab stops, language, list kind and tracking set
    // above must come back from the original handed to to_style.
    ui::StyleEdit e = ui::StyleEdit::seed_from(x);
    e.name = " Heading 1 ";
    // Matches the style's own name only once the blanks typed around that name are trimmed, so
    // trimming has to come before the self-reference test.
    e.based_on = "Heading 1";
    e.next_style = " Body ";
    e.size = 5000;
    e.leading = 9;
    e.space_before = -3;
    // Comparisons with NaN are false, so a limit written as plain "less than" and "greater than"
    // tests would let it through. The expected result is 0.
    e.space_after = std::numeric_limits<double>::quiet_NaN();
    const NamedStyle s = e.to_style(x);
    EXPECT_EQ(s.name, "Heading 1");
    EXPECT_FALSE(s.based_on) << "its own name is stored unset";
    EXPECT_EQ(s.next_style, "Body");
    EXPECT_EQ(s.run.size, 1600);
    EXPECT_EQ(s.paragraph.leading, 4.0);
    EXPECT_EQ(s.paragraph.space_before, 0);
    EXPECT_EQ(s.paragraph.space_after, 0);
    EXPECT_EQ(s.paragraph.tab_stops, x.paragraph.tab_stops);
    EXPECT_EQ(s.paragraph.language, "de");
    EXPECT_EQ(s.paragraph.list, richtext::ListKind::Numbered);
    EXPECT_EQ(s.run.tracking, 3);
    // An embedded index left in place would make the run point at a font inside a document, while
    // a style is shared between pages.
    EXPECT_FALSE(s.run.embedded) << "the run refers to the library font";

    // The lower ends of the same ranges: size stops at 1 and leading at 0.8, against 1600 and 4.0
    // above.
    e.size = -4;
    e.leading = 0.1;
    EXPECT_EQ(e.to_style(x).run.size, 1);
    EXPECT_EQ(e.to_style(x).paragraph.leading, 0.8);
}

TEST(StyleEdit, SeededValuesAreHeldToTheControlsAndOddSpacingIsKept) {
    NamedStyle x = named("Big");
    x.run.size = 500;
    x.paragraph.space_before = 300;
    x.paragraph.leading = 1.25;
    ui::StyleEdit e = ui::StyleEdit::seed_from(x);
    // The controls have narrower ranges than to_style: 500 becomes 400 here although to_style by
    // itself would accept it, and a spacing of 300 becomes 200. Leading 1.25 lies within range and
    // is not moved to a rounder value.
    e.hold_to_controls();
    const NamedStyle s = e.to_style(x);
    EXPECT_EQ(s.run.size, 400);
    EXPECT_EQ(s.paragraph.space_before, 200);
    EXPECT_EQ(s.paragraph.leading, 1.25);
}

// An unset shading can mean two things: the background is a gradient the editor cannot show as one
// colour, or the user took the shading away. The touched flag tells them apart, so the first case
// keeps the gradient and the third removes it.
TEST(StyleEdit, AGradientBackgroundSurvivesUnlessShadingIsSet) {
    NamedStyle x = named("Band");
    document::FillStyle::Linear lin{document::paint_srgb(255, 0, 0), document::paint_srgb(0, 0, 255), {}, {}};
    x.paragraph.background = document::FillStyle(lin);
    const color::Hsva grey = document::paint_srgb(200, 200, 200);
    struct Case {
        bool touched;
        std::optional<color::Hsva> shading;
        std::optional<document::FillStyle> expect;
    };
    for (const Case& c : {Case{false, std::nullopt, x.paragraph.background},
                          Case{true, grey, document::FillStyle::solid(grey)}, Case{true, std::nullopt, std::nullopt}}) {
        ui::StyleEdit e = ui::StyleEdit::seed_from(x);
        EXPECT_FALSE(e.shading) << "a gradient seeds no shading";
        e.shading_touched = c.touched;
        e.shading = c.shading;
        EXPECT_EQ(e.to_style(x).paragraph.background, c.expect);
    }
}

// The order in the name matters. Defining "Chapter" before renaming would append a fourth entry
// beside "Heading 1", whereas renaming first lets the definition replace the entry in place and
// carries the reference held by "Sub" along.
TEST(StyleEdit, CommitRenamesThenDefinesEverywhere) {
    std::vector<ui::Page> pages;
    for (int i = 0; i < 2; ++i) pages.emplace_back(document::Document{});
    NamedStyle h = named("Heading 1");
    h.paragraph.tab_stops = {{36.0}};
    NamedStyle based = named("Sub");
    based.based_on = "Heading 1";
    for (ui::Page& p : pages) p.doc.named_styles = {named("Normal"), h, based};
    ui::Shell shell;
    ui::StyleEdit e = ui::StyleEdit::seed_from(h);
    e.name = "Chapter";
    e.size = 40;
    // The edit is committed with page 0 as the current one, and the loop below expects the same
    // registry on both pages.
    EXPECT_EQ(ui::commit_style_edit(e, pages, 0, shell), "Chapter");
    for (ui::Page& p : pages) {
        // Stops the test before the fixed indexes below could read past the end of a registry.
        ASSERT_EQ(p.doc.named_styles.size(), 3u);
        EXPECT_EQ(p.doc.named_styles[1].name, "Chapter");
        EXPECT_EQ(p.doc.named_styles[1].run.size, 40);
        EXPECT_EQ(p.doc.named_styles[1].paragraph.tab_stops, h.paragraph.tab_stops);
        EXPECT_EQ(p.doc.named_styles[2].based_on, "Chapter");
    }
}

TEST(StyleDescription, PartsAppearOnlyWhenTheyHold) {
    const text::FontLibrary fonts = text::FontLibrary::scan();
    const auto sans = fonts.find("DejaVu Sans");
    if (!sans) GTEST_SKIP() << "DejaVu Sans is not installed";
    // The name is read back from the library, so the expected text follows the library's own
    // spelling of the font.
    const std::string font = "Font: " + fonts.name(*sans);
    struct Case {
        double leading;
        std::uint64_t font;
        std::string expect;
    };
    // Leading is mentioned when it differs noticeably from 1.15: 1.5 is, 1.155 is not. A font id
    // the library does not hold leaves the name empty and does not drop the font part.
    for (const Case& c : {Case{1.15, *sans, font + ", 12 pt, Left"},
                          Case{1.5, *sans, font + ", 12 pt, Left, Line spacing: 1.50"},
                          Case{1.155, *sans, font + ", 12 pt, Left"},
                          Case{1.15, 1u << 30, "Font: , 12 pt, Left"}}) {
        NamedStyle s = named("S");
        s.run.size = 12;
        s.run.font = c.font;
        s.paragraph.leading = c.leading;
        EXPECT_EQ(ui::style_description(s, fonts), c.expect);
    }
    NamedStyle s = named("S");
    s.run.font = *sans;
    // A half point shows that sizes are printed as whole numbers: 12.5 reads 13 pt, and the 2.5 of
    // space before reads 3 pt.
    s.run.size = 12.5;
    s.run.bold = true;
    s.paragraph.leading = 1.15;
    s.paragraph.align = richtext::Align::Center;
    s.paragraph.space_before = 2.5;
    s.paragraph.left_indent = 10;
    s.paragraph.keep_lines = true;
    s.based_on = "Normal";
    s.next_style = "Body";
    // The parts come in a fixed order separated by commas, then each style reference has a line of
    // its own. Leading is 1.15 here, so no line spacing part appears between them.
    EXPECT_EQ(ui::style_description(s, fonts),
              font + ", 13 pt, Bold, Centered, Space before: 3 pt, Indent: 10 pt, Keep lines together\n"
              "Based on: Normal\nFollowing style: Body");
}

// Halves go away from zero in both directions, so 2.5 gives 3 where rounding to even would give 2.
// NaN and 1e300 need handling before the conversion, since casting a double that does not fit an
// integer is undefined behaviour in C++.
TEST(StyleDescription, WholeNumbersRoundAwayFromZeroAndSaturate) {
    EXPECT_EQ(ui::shown_whole(2.5), 3);
    EXPECT_EQ(ui::shown_whole(-2.5), -3);
    EXPECT_EQ(ui::shown_whole(std::nan("")), 0);
    EXPECT_EQ(ui::shown_whole(1e300), std::numeric_limits<std::int64_t>::max());
}

TEST(StylesWindow, ListAndPreviewSizesAndSelectionCorrection) {
    // A style's own size is used within limits so that list rows stay readable: 40 is cut to 18 in
    // the list and 24 in the preview, while 6 is raised to 11 and 8.
    EXPECT_EQ(ui::style_list_size(40), 18);
    EXPECT_EQ(ui::style_preview_size(40), 24);
    EXPECT_EQ(ui::style_list_size(6), 11);
    EXPECT_EQ(ui::style_preview_size(6), 8);

    struct Case {
        const char* selected;
        std::vector<std::string> reg;
        const char* expect;
    };
    for (const Case& c : {Case{"", {"Normal", "Title"}, "Normal"}, Case{"Title", {"Normal", "Title"}, "Title"},
                          Case{"Gone", {"Normal"}, "Normal"}, Case{"Normal", {}, ""}}) {
        ui::StylesDlgState st;
        st.selected_para = c.selected;
        std::vector<NamedStyle> reg;
        for (const std::string& n : c.reg) reg.push_back(named(n));
        // A selection that is still in the registry is kept. An empty or vanished one falls back
        // to the first entry, and an empty registry leaves the selection empty, so callers must
        // expect an empty name.
        ui::correct_para_selection(st, reg);
        EXPECT_EQ(st.selected_para, c.expect);
    }
}

}  // namespace
