/*
 * Checks how run and paragraph property elements become records of optional fields, how one record
 * is laid over another, and how records turn into the rich text model's runs and paragraph styles.
 * The helpers wrap a fragment in its parent element and parse it. An empty field means the XML did
 * not state the property, which merge treats differently from a stated false or zero. Theme
 * colours and fonts stay as slot names in the record and are looked up in a Theme at conversion.
 * Paragraph conversion also replaces values that are out of range.
 */
#include "docx/docx_props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "docx_fixture.h"
#include "text/text.h"

namespace {

using namespace docx_import;
using docx_fixture::element;

// Tests pass only the children; the wrapping rPr is added here, so an empty string parses an rPr
// with no properties at all.
RPr rpr(const std::string& children) { return parse_rpr(element("<w:rPr>" + children + "</w:rPr>", "rPr").node); }
PPr ppr(const std::string& children) { return parse_ppr(element("<w:pPr>" + children + "</w:pPr>", "pPr").node); }

TEST(DocxRunProps, OnOffValues) {
    // Just the exact lower-case spellings "0", "off" and "false" switch the property off. A
    // missing, empty or capitalised value such as "False" reads as on.
    const std::pair<const char*, bool> cases[] = {
        {"<w:b/>", true},           {"<w:b w:val=\"0\"/>", false},    {"<w:b w:val=\"off\"/>", false},
        {"<w:b w:val=\"false\"/>", false}, {"<w:b w:val=\"False\"/>", true}, {"<w:b w:val=\"Off\"/>", true},
        {"<w:b w:val=\"1\"/>", true}, {"<w:b w:val=\"on\"/>", true}, {"<w:b w:val=\"\"/>", true},
    };
    // The field is optional, and an unset optional is not equal to false, so the "off" rows also
    // prove that false was stored and not merely left out.
    for (const auto& [xml, on] : cases) EXPECT_EQ(rpr(xml).bold, on) << xml;

    // An explicit "off" overrides a bold style beneath it.
    RPr style = rpr("<w:b/><w:i/>");
    style.merge(rpr("<w:b w:val=\"0\"/>"));
    EXPECT_EQ(style.bold, false);
    // The upper record says nothing about italics, so the value from below has to survive the
    // merge.
    EXPECT_EQ(style.italic, true);
}

TEST(DocxRunProps, SizesScalesAndSpacing) {
    // An empty expected field means the property must be unset, so each row also checks that its
    // element does not spill into the other two fields.
    struct Case {
        std::string xml;
        std::optional<double> size, scale, spacing;
    };
    // Sizes are half points, kept within 1 to 1600: 24 gives 12, 5000 would be 2500 and is cut to
    // 1600, 1 would be 0.5 and is raised to 1. Zero, negative and malformed sizes give nothing.
    // Widths are percentages held between 0.1 and 6, so 5 becomes 0.1 and 700 becomes 6. Spacing
    // is in twentieths of a point, so -20 is -1. In the last row a malformed second size unsets
    // the 12 read before it.
    const Case cases[] = {
        {"<w:sz w:val=\"24\"/>", 12.0, {}, {}},
        {"<w:sz w:val=\"0\"/>", {}, {}, {}},
        {"<w:sz w:val=\"-4\"/>", {}, {}, {}},
        {"<w:sz w:val=\"abc\"/>", {}, {}, {}},
        {"<w:sz w:val=\"5000\"/>", 1600.0, {}, {}},
        {"<w:sz w:val=\"1\"/>", 1.0, {}, {}},
        {"<w:sz w:val=\"+21\"/>", 10.5, {}, {}},
        {"<w:w w:val=\"5\"/>", {}, 0.1, {}},
        {"<w:w w:val=\"700\"/>", {}, 6.0, {}},
        {"<w:w w:val=\"100\"/>", {}, 1.0, {}},
        {"<w:w w:val=\"nan\"/>", {}, {}, {}},
        {"<w:spacing w:val=\"-20\"/>", {}, {}, -1.0},
        {"<w:spacing w:val=\"30\"/>", {}, {}, 1.5},
        {"<w:spacing w:val=\"inf\"/>", {}, {}, {}},
        {"<w:sz w:val=\"24\"/><w:sz w:val=\"x\"/>", {}, {}, {}},
    };
    for (const auto& c : cases) {
        const RPr r = rpr(c.xml);
        // Exact comparison works here because the halves and twentieths in the table are exact in
        // binary, and 0.1 and 6 are the limits themselves.
        EXPECT_EQ(r.size, c.size) << c.xml;
        EXPECT_EQ(r.scale, c.scale) << c.xml;
        EXPECT_EQ(r.spacing, c.spacing) << c.xml;
    }
}

TEST(DocxRunProps, UnderlinesVerticalAlignAndEffects) {
    struct Case {
        std::string xml;
        std::optional<bool> underline;
        std::optional<std::uint8_t> style;
        std::optional<Rgb> color;
    };
    // The many underline names fold into five numbers: 0 plain, 1 double, 2 dotted, 3 dashed, 4
    // wavy. Mixed names need care: "wavyDouble" counts as double, not wavy, and "dotDotDash" as
    // dashed, not dotted. "none" stores a stated false, and the colour "auto" leaves the colour
    // unset.
    const Case cases[] = {
        {"<w:u/>", true, 0, {}},
        {"<w:u w:val=\"none\"/>", false, 0, {}},
        {"<w:u w:val=\"single\" w:color=\"FF0000\"/>", true, 0, Rgb{255, 0, 0}},
        {"<w:u w:val=\"double\" w:color=\"auto\"/>", true, 1, {}},
        {"<w:u w:val=\"wavyDouble\"/>", true, 1, {}},
        {"<w:u w:val=\"dottedHeavy\"/>", true, 2, {}},
        {"<w:u w:val=\"dashLong\"/>", true, 3, {}},
        {"<w:u w:val=\"dotDotDash\"/>", true, 3, {}},
        {"<w:u w:val=\"wavyHeavy\"/>", true, 4, {}},
        {"<w:u w:val=\"words\"/>", true, 0, {}},
    };
    for (const auto& c : cases) {
        const RPr r = rpr(c.xml);
        EXPECT_EQ(r.underline, c.underline) << c.xml;
        EXPECT_EQ(r.underline_style, c.style) << c.xml;
        EXPECT_EQ(r.underline_color, c.color) << c.xml;
    }

    // An element without a value reads as 0, the same as "baseline".
    const std::pair<const char*, std::int8_t> valign[] = {
        {"<w:vertAlign w:val=\"superscript\"/>", 1}, {"<w:vertAlign w:val=\"subscript\"/>", -1},
        {"<w:vertAlign w:val=\"baseline\"/>", 0},    {"<w:vertAlign/>", 0}};
    for (const auto& [xml, v] : valign) EXPECT_EQ(rpr(xml).vert_align, v) << xml;

    // A single number holds the effect: shadow is 1 and emboss 3, while the conversion test
    // further down shows outline as 2. An element that is switched off writes nothing, so outline
    // off by itself leaves the field unset instead of storing a zero.
    EXPECT_EQ(rpr("<w:emboss/>").effect, 3);
    EXPECT_EQ(rpr("<w:shadow/><w:imprint w:val=\"0\"/>").effect, 1) << "an effect switched off leaves the last one";
    EXPECT_FALSE(rpr("<w:outline w:val=\"false\"/>").effect);
}

TEST(DocxRunProps, ColoursAndFonts) {
    // "auto" is no explicit colour, so the theme slot is used. Tint and shade are hex, read one by
    // one: "99" becomes 153, while the malformed "zz" is dropped without harming the slot or the
    // tint.
    const RPr auto_theme = rpr("<w:color w:val=\"auto\" w:themeColor=\"accent1\" w:themeTint=\"99\" w:themeShade=\"zz\"/>");
    EXPECT_FALSE(auto_theme.color);
    EXPECT_EQ(auto_theme.theme_color, "accent1");
    EXPECT_EQ(auto_theme.theme_tint, 0x99);
    EXPECT_FALSE(auto_theme.theme_shade);

    // With a real hex value present, the theme slot is dropped together with its shade. Otherwise
    // the shade 80 could later darken a colour it was not meant for.
    const RPr explicit_wins = rpr("<w:color w:val=\"1F3864\" w:themeColor=\"accent1\" w:themeShade=\"80\"/>");
    EXPECT_EQ(explicit_wins.color, (Rgb{0x1F, 0x38, 0x64}));
    EXPECT_FALSE(explicit_wins.theme_color);
    EXPECT_FALSE(explicit_wins.theme_shade);

    // A leading hash makes the value malformed. With no theme slot to fall back on, the record
    // states no colour.
    const RPr hash = rpr("<w:color w:val=\"#FF0000\"/>");
    EXPECT_FALSE(hash.color);
    EXPECT_FALSE(hash.theme_color);

    // A name in the ascii attribute beats the theme slot given beside it. Without ascii the hAnsi
    // name is used, as in the line for "B".
    const RPr named = rpr("<w:rFonts w:ascii=\"Cambria Test\" w:asciiTheme=\"majorHAnsi\"/>");
    EXPECT_EQ(named.font, "Cambria Test");
    EXPECT_FALSE(named.theme_font) << "a named font shuts the theme slot out";
    EXPECT_EQ(rpr("<w:rFonts w:hAnsi=\"B\"/>").font, "B");
    // An eastAsia name does not count as a named font, so it neither fills the font field nor
    // shuts out the theme slot.
    const RPr themed = rpr("<w:rFonts w:hAnsiTheme=\"minorHAnsi\" w:eastAsia=\"X\"/>");
    EXPECT_FALSE(themed.font);
    EXPECT_EQ(themed.theme_font, "minorHAnsi");

    // A colour is exactly six hex digits in either case. "#FF000" has six characters and "GG0000"
    // the right length, so length alone is not enough to accept a value.
    for (const char* s : {"auto", "FF00", "FF00000", "#FF000", "GG0000", ""}) EXPECT_FALSE(parse_color(s)) << s;
    EXPECT_EQ(parse_color("a0B1c2"), (Rgb{0xA0, 0xB1, 0xC2}));
}

TEST(DocxRunProps, MergeMovesColourAndFontGroups) {
    // An explicit colour above a theme colour removes the theme colour and its tint.
    RPr low = rpr("<w:color w:val=\"auto\" w:themeColor=\"accent2\" w:themeTint=\"40\"/><w:rFonts w:ascii=\"A\"/><w:sz w:val=\"20\"/>");
    // Colour, theme slot and tint are replaced as one group. If merge went field by field, accent2
    // and its tint would remain beside the new green.
    low.merge(rpr("<w:color w:val=\"00FF00\"/>"));
    EXPECT_EQ(low.color, (Rgb{0, 255, 0}));
    EXPECT_FALSE(low.theme_color);
    EXPECT_FALSE(low.theme_tint);
    // A theme font above removes the named one; fields not set above stay.
    low.merge(rpr("<w:rFonts w:asciiTheme=\"majorHAnsi\"/><w:i/>"));
    EXPECT_FALSE(low.font);
    EXPECT_EQ(low.theme_font, "majorHAnsi");
    // The size of 20 half points comes from the lowest layer and has to pass through both merges
    // untouched.
    EXPECT_EQ(low.size, 10.0);
    EXPECT_EQ(low.italic, true);
    // A tint without a colour above does not touch the group.
    RPr upper;
    // The tint is set by hand to get a record that has a tint but neither a colour nor a theme
    // slot. Merge moves the group only when one of those two is set above, so the 5 must not reach
    // the green below.
    upper.theme_tint = 5;
    low.merge(upper);
    EXPECT_EQ(low.color, (Rgb{0, 255, 0}));
    EXPECT_FALSE(low.theme_tint);
}

TEST(DocxParaProps, IndentsSpacingAlignment) {
    struct Case {
        std::string xml;
        std::optional<double> left, right, first, before, after, line;
    };
    // Indents and paragraph spacing are twentieths of a point, and a hanging indent becomes a
    // negative first line: 360 gives -18. A readable firstLine beats hanging, while a malformed
    // one falls back to it. "start" and "end" stand in for left and right when those are absent or
    // unreadable. Line spacing counts 240 to the line, so 360 is 1.5. A line value with the rule
    // "exact" is ignored, which leaves the 1.0 read before it.
    const Case cases[] = {
        {"<w:ind w:hanging=\"360\"/>", {}, {}, -18.0, {}, {}, {}},
        {"<w:ind w:firstLine=\"720\" w:hanging=\"360\"/>", {}, {}, 36.0, {}, {}, {}},
        {"<w:ind w:firstLine=\"x\" w:hanging=\"360\"/>", {}, {}, -18.0, {}, {}, {}},
        {"<w:ind w:start=\"1440\" w:end=\"-20\"/>", 72.0, -1.0, {}, {}, {}, {}},
        {"<w:ind w:left=\"abc\" w:start=\"200\"/>", 10.0, {}, {}, {}, {}, {}},
        // A later "ind" without a first-line value keeps the earlier one; margins go unset.
        {"<w:ind w:left=\"200\" w:firstLine=\"100\"/><w:ind/>", {}, {}, 5.0, {}, {}, {}},
        {"<w:spacing w:line=\"360\"/>", {}, {}, {}, {}, {}, 1.5},
        {"<w:spacing w:line=\"360\" w:lineRule=\"auto\" w:before=\"240\" w:after=\"-100\"/>", {}, {}, {}, 12.0, -5.0, 1.5},
        {"<w:spacing w:line=\"240\"/><w:spacing w:line=\"400\" w:lineRule=\"exact\"/>", {}, {}, {}, {}, {}, 1.0},
    };
    for (const auto& c : cases) {
        const PPr p = ppr(c.xml);
        EXPECT_EQ(p.left, c.left) << c.xml;
        EXPECT_EQ(p.right, c.right) << c.xml;
        EXPECT_EQ(p.first_line, c.first) << c.xml;
        EXPECT_EQ(p.space_before, c.before) << c.xml;
        EXPECT_EQ(p.space_after, c.after) << c.xml;
        EXPECT_EQ(p.line, c.line) << c.xml;
    }

    using richtext::Align;
    // A later unknown alignment unsets the earlier "center" instead of leaving it, so the last jc
    // element decides even when it cannot be read.
    const std::pair<const char*, std::optional<Align>> jc[] = {
        {"<w:jc w:val=\"distribute\"/>", Align::Justify}, {"<w:jc w:val=\"start\"/>", Align::Left},
        {"<w:jc w:val=\"end\"/>", Align::Right},           {"<w:jc w:val=\"center\"/>", Align::Center},
        {"<w:jc w:val=\"center\"/><w:jc w:val=\"mediumKashida\"/>", {}}, {"<w:jc/>", {}}};
    for (const auto& [xml, a] : jc) EXPECT_EQ(ppr(xml).align, a) << xml;

    // The level accepts a plus sign, the numbering id stays text, and an unreadable line count for
    // a drop cap falls back to 3.
    const PPr misc = ppr("<w:pStyle w:val=\"Heading1\"/><w:numPr><w:ilvl w:val=\"+1\"/><w:numId w:val=\"4\"/></w:numPr>"
                         "<w:framePr w:dropCap=\"drop\" w:lines=\"x\"/><w:pageBreakBefore/>");
    EXPECT_EQ(misc.style, "Heading1");
    EXPECT_EQ(misc.num_id, "4");
    EXPECT_EQ(misc.ilvl, 1);
    EXPECT_EQ(misc.drop_lines, 3);
    EXPECT_EQ(misc.page_break_before, true);
    // The frame has a line count, but a drop cap of "none" means that count must be ignored.
    EXPECT_FALSE(ppr("<w:framePr w:dropCap=\"none\" w:lines=\"2\"/>").drop_lines);
    EXPECT_EQ(ppr("<w:framePr w:dropCap=\"margin\" w:lines=\"2\"/>").drop_lines, 2);
    // 256 is one past the largest level that can be held; it must come out unset and not wrap
    // round to 0.
    EXPECT_FALSE(ppr("<w:numPr><w:ilvl w:val=\"256\"/></w:numPr>").ilvl);
}

TEST(DocxParaProps, TabStops) {
    using richtext::TabAlign;
    using richtext::TabLeader;
    // Seven stops go in and four come out: "clear", "bar" and the one with an unreadable position
    // are skipped. Positions are twentieths of a point, so 9360 is 468 and -200 is -10. A missing
    // kind and "num" both read as left, and "middleDot" gives the same leader as "dot".
    const PPr p = ppr("<w:tabs>"
                      "<w:tab w:val=\"right\" w:pos=\"9360\" w:leader=\"dot\"/>"
                      "<w:tab w:val=\"clear\" w:pos=\"720\"/>"
                      "<w:tab w:val=\"bar\" w:pos=\"100\"/>"
                      "<w:tab w:pos=\"-200\" w:leader=\"underscore\"/>"
                      "<w:tab w:val=\"decimal\" w:pos=\"abc\"/>"
                      "<w:tab w:val=\"center\" w:pos=\"2000\" w:leader=\"hyphen\"/>"
                      "<w:tab w:val=\"num\" w:pos=\"20\" w:leader=\"middleDot\"/>"
                      "</w:tabs>");
    const std::vector<richtext::TabStop> want{{468.0, TabAlign::Right, TabLeader::Dots},
                                              {-10.0, TabAlign::Left, TabLeader::Line},
                                              {100.0, TabAlign::Center, TabLeader::Dashes},
                                              {1.0, TabAlign::Left, TabLeader::Dots}};
    EXPECT_EQ(p.tabs, want) << "document order, not sorted";

    // A lone "clear" stop leaves the inherited stops in place.
    PPr inherited = p;
    // The cleared position 9360 is that of the first inherited stop, yet nothing is removed. The
    // parsed list is empty, and merge takes an empty list as not stated.
    inherited.merge(ppr("<w:tabs><w:tab w:val=\"clear\" w:pos=\"9360\"/></w:tabs>"));
    EXPECT_EQ(inherited.tabs, want);
    inherited.merge(ppr("<w:tabs><w:tab w:pos=\"720\"/></w:tabs>"));
    // A list with at least one stop replaces the inherited list as a whole; the four old stops are
    // not joined with the new one.
    EXPECT_EQ(inherited.tabs.size(), 1u);
}

TEST(DocxTheme, FontsAndColourScheme) {
    const auto doc = docx_fixture::xml(
        "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
        "<a:clrScheme name=\"Office\">"
        "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
        "<a:lt1><a:sysClr val=\"window\"/><a:srgbClr val=\"FEFEFE\"/></a:lt1>"
        "<a:dk2><a:srgbClr val=\"44546A\"/></a:dk2>"
        "<a:accent1><a:srgbClr val=\"bad\"/></a:accent1>"
        "<a:accent2/>"
        "<a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink>"
        "</a:clrScheme>"
        "<a:clrScheme name=\"second\"><a:accent1><a:srgbClr val=\"111111\"/></a:accent1></a:clrScheme>"
        "<a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Cambria Test\"/></a:majorFont>"
        "<a:minorFont><a:latin typeface=\"\"/></a:minorFont></a:fontScheme>"
        "</a:themeElements></a:theme>");
    const Theme t = read_theme(doc.node());
    EXPECT_EQ(t.major_font, "Cambria Test");
    // An empty typeface counts as no font, so a run asking for the minor slot can fall back to the
    // default face.
    EXPECT_FALSE(t.minor_font);
    // dk1 comes from the lastClr of its system colour. lt1 has no lastClr, so the srgbClr beside
    // it is used. The malformed accent1 and the empty accent2 must be missing from the map, not
    // black. The second scheme is ignored, or accent1 would appear as 111111.
    const std::map<std::string, Rgb, std::less<>> colors{
        {"dk1", {0, 0, 0}}, {"lt1", {0xFE, 0xFE, 0xFE}}, {"dk2", {0x44, 0x54, 0x6A}}, {"hlink", {0x05, 0x63, 0xC1}}};
    EXPECT_EQ(t.colors, colors);
    // A default-constructed node has no elements to read and yields an empty theme.
    EXPECT_EQ(read_theme(XmlNode{}), Theme{});
}

TEST(DocxTheme, ColourNamesTintAndShade) {
    Theme t;
    t.colors = {{"dk1", {200, 100, 50}}, {"lt2", {10, 20, 30}}, {"accent1", {68, 114, 196}}, {"folHlink", {1, 2, 3}}};
    // Rounds a channel to the nearest whole number, so expected values can be written as the
    // formula that produces them.
    const auto round_ch = [](double v) { return static_cast<std::uint8_t>(std::round(v)); };
    struct Case {
        std::string name;
        std::optional<std::uint8_t> tint, shade;
        std::optional<Rgb> want;
    };
    // Names such as "text1" and "dark1" both lead to the dk1 slot, and the match is
    // case-sensitive. A shade multiplies each channel by shade/255: 200 with 0xBF is 200 × 191 /
    // 255 = 149.8, so 150. A tint scales the same way and then adds 255 minus the tint. The row
    // with both at zero fixes the order, since tinting first would end in black.
    const Case cases[] = {
        {"text1", {}, 0xBF, Rgb{round_ch(200 * 191 / 255.0), round_ch(100 * 191 / 255.0), round_ch(50 * 191 / 255.0)}},
        {"dark1", 0x80, {}, Rgb{round_ch(200 * 128 / 255.0 + 127), round_ch(100 * 128 / 255.0 + 127), round_ch(50 * 128 / 255.0 + 127)}},
        {"dk1", {}, {}, Rgb{200, 100, 50}},
        {"background2", {}, {}, Rgb{10, 20, 30}},
        {"followedHyperlink", {}, {}, Rgb{1, 2, 3}},
        {"accent1", 0, 0, Rgb{255, 255, 255}},  // shade to black, then a zero tint to white
        {"accent1", 0xFF, 0xFF, Rgb{68, 114, 196}},
        {"accent2", {}, {}, {}},
        {"Text1", {}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(t.color(c.name, c.tint, c.shade), c.want) << c.name;
    // 200 × 128 / 255 + 127 = 227.39…
    EXPECT_EQ(t.color("text1", 0x80, {}).value()[0], 227);
}

TEST(DocxConvert, ParagraphStyleDefaults) {
    // With nothing stated, the conversion supplies the values itself, among them a line spacing of
    // 1.15 and one drop character.
    const richtext::ParagraphStyle empty = para_style(PPr{});
    EXPECT_EQ(empty.align, richtext::Align::Left);
    EXPECT_EQ(empty.leading, 1.15);
    EXPECT_EQ(empty.drop_chars, 1);
    EXPECT_EQ(empty.list, richtext::ListKind::None);

    // The record keeps odd values as written and the conversion corrects them: a space before of
    // -2 and a left indent of -5 become 0. The first-line indent may stay negative, since that is
    // how a hanging indent is expressed.
    const richtext::ParagraphStyle s =
        para_style(ppr("<w:jc w:val=\"both\"/><w:spacing w:line=\"96\" w:before=\"-40\" w:after=\"120\"/>"
                       "<w:ind w:left=\"-100\" w:right=\"400\" w:hanging=\"360\"/>"
                       "<w:tabs><w:tab w:pos=\"720\"/></w:tabs><w:framePr w:dropCap=\"drop\"/>"
                       "<w:pageBreakBefore w:val=\"0\"/>"));
    EXPECT_EQ(s.align, richtext::Align::Justify);
    EXPECT_EQ(s.leading, 1.15) << "0.4 lines is taken for a broken value";
    EXPECT_EQ(s.space_before, 0.0);
    EXPECT_EQ(s.space_after, 6.0);
    EXPECT_EQ(s.left_indent, 0.0);
    EXPECT_EQ(s.right_indent, 20.0);
    EXPECT_EQ(s.first_indent, -18.0);
    EXPECT_EQ(s.tab_stops.size(), 1u);
    EXPECT_EQ(s.drop_lines, 3);
    EXPECT_FALSE(s.page_break_before);
    EXPECT_EQ(para_style(ppr("<w:spacing w:line=\"360\"/>")).leading, 1.5);
}

TEST(DocxConvert, RunFromProperties) {
    const auto& fonts = docx_fixture::fonts();
    // The theme deliberately has no minor font and one colour, so the lookups below can be seen
    // both to succeed and to fail.
    Theme theme;
    theme.major_font = "Cambria Test";
    theme.colors = {{"dk2", {0x44, 0x54, 0x6A}}};
    const color::Hsva black{0, 0, 0, 1};

    const richtext::TextRun plain = make_run("x", RPr{}, theme, fonts);
    EXPECT_EQ(plain.text, "x");
    EXPECT_EQ(plain.size, 11.0);
    EXPECT_EQ(plain.color, black);
    EXPECT_EQ(plain.font, fonts.default_index());
    EXPECT_EQ(plain.scale_x, 1.0);

    // Raised and lowered text shrinks to 0.66 of its size, and the shift is taken from the reduced
    // size: 10 points become 6.6, raised by 0.45 × 6.6 = 2.97. The lowered run starts from the
    // default 11 points and goes down by a fifth of 7.26.
    const richtext::TextRun sup = make_run("", rpr("<w:sz w:val=\"20\"/><w:vertAlign w:val=\"superscript\"/>"), theme, fonts);
    EXPECT_DOUBLE_EQ(sup.size, 6.6);
    EXPECT_DOUBLE_EQ(sup.baseline_shift, 0.45 * 6.6);
    const richtext::TextRun sub = make_run("", rpr("<w:vertAlign w:val=\"subscript\"/>"), theme, fonts);
    EXPECT_DOUBLE_EQ(sub.baseline_shift, -0.2 * 11 * 0.66);

    EXPECT_EQ(make_run("", rpr("<w:rFonts w:asciiTheme=\"majorHAnsi\"/>"), theme, fonts).font, 1u);
    EXPECT_EQ(make_run("", rpr("<w:rFonts w:asciiTheme=\"minorHAnsi\"/>"), theme, fonts).font, fonts.default_index())
        << "the theme has no minor font";
    EXPECT_EQ(make_run("", rpr("<w:rFonts w:ascii=\"Calibri Test\"/>"), theme, fonts).font, 2u);
    (void)text::take_font_substitutions();
    // A face no name reaches shows in the default face and keeps the name it was asked by.
    const auto missing_face = make_run("", rpr("<w:rFonts w:ascii=\"No Such Face\"/>"), theme, fonts).font;
    // The missing name gets an index of its own, which resolves to the default face for display.
    // That keeps the requested name with the run.
    EXPECT_EQ(fonts.face_of(missing_face), fonts.default_index());
    EXPECT_EQ(fonts.name(missing_face), "No Such Face");
    const auto subs = text::take_font_substitutions();
    // The log was emptied just before the lookup, so the one entry can only come from it. The
    // assertion stops the test here if the list is empty, because the next line reads its first
    // element.
    ASSERT_EQ(subs.size(), 1u) << "the substitution is logged";
    EXPECT_EQ(subs[0].first, "No Such Face");

    EXPECT_EQ(make_run("", rpr("<w:color w:val=\"auto\" w:themeColor=\"text2\"/>"), theme, fonts).color,
              color::Hsva::from_srgb(0x44, 0x54, 0x6A));
    // A theme colour the theme lacks is black: "auto" below, not a lower layer's colour.
    RPr layered = rpr("<w:color w:val=\"FF0000\"/>");
    // The upper colour group replaces the red already in the merge, so by the time of conversion
    // no explicit colour is left to fall back on.
    layered.merge(rpr("<w:color w:val=\"auto\" w:themeColor=\"accent6\"/>"));
    EXPECT_EQ(make_run("", layered, theme, fonts).color, black);

    const richtext::TextRun styled = make_run(
        "", rpr("<w:b/><w:i/><w:u w:val=\"dash\" w:color=\"0000FF\"/><w:strike/><w:dstrike/><w:caps/><w:smallCaps/>"
                "<w:vanish/><w:spacing w:val=\"40\"/><w:w w:val=\"150\"/><w:outline/>"),
        theme, fonts);
    // Single and double strikethrough, and likewise all caps and small caps, are kept side by
    // side; neither one of a pair cancels the other.
    EXPECT_TRUE(styled.bold && styled.italic && styled.underline && styled.strikethrough && styled.dstrike &&
                styled.all_caps && styled.small_caps && styled.hidden);
    EXPECT_EQ(styled.underline_style, 3);
    EXPECT_EQ(styled.underline_color, color::Hsva::from_srgb(0, 0, 255));
    EXPECT_EQ(styled.tracking, 2.0);
    EXPECT_EQ(styled.scale_x, 1.5);
    EXPECT_EQ(styled.effect, 2);
    EXPECT_FALSE(styled.highlight);
}

}  // namespace
