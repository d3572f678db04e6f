/*
 * Checks how a style sheet is read into a table keyed by style id, how a chain of basedOn links is
 * folded into one property record, and how the table becomes lists of paragraph and character
 * styles. Each chain can be folded by a kept form or a direct one, and the two must agree for any
 * target record. Paragraph lookups start from the document defaults and lay the chain over them,
 * whereas character styles leave the defaults out. Theme and fonts are needed only for the final
 * lists.
 */
#include "docx/docx_styles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "docx_fixture.h"
#include "text/text.h"

namespace {

using namespace docx_import;
using docx_fixture::part;
using docx_fixture::xml;

Styles styles_of(const std::string& body) { return read_styles(xml(part("styles", body)).node()); }

// The attributes are pasted in as they stand, so an empty string gives a style with no type, which
// is read as a paragraph style. A style without an id has to be written out by hand.
std::string style(const std::string& id, const std::string& attrs, const std::string& children) {
    return "<w:style w:styleId=\"" + id + "\" " + attrs + ">" + children + "</w:style>";
}

TEST(DocxStyles, ReadsDefaultsAndStyles) {
    // The sheet mixes good and awkward entries: a character style marked as default, a default
    // written as "true", an id used twice and a style with no id.
    const Styles s = styles_of(
        "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/><w:kern w:val=\"16\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault></w:docDefaults>" +
        style("Normal", "w:type=\"paragraph\" w:default=\"1\"", "<w:name w:val=\"Normal\"/><w:qFormat/>") +
        style("Strong", "w:type=\"character\" w:default=\"1\"", "<w:name w:val=\"Strong\"/><w:rPr><w:b/></w:rPr>") +
        style("Plain", "w:default=\"true\"", "") +
        style("Grid", "w:type=\"table\"", "<w:basedOn w:val=\"Normal\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>") +
        style("Dup", "", "<w:name w:val=\"first\"/>") + style("Dup", "w:type=\"character\"", "<w:name w:val=\"second\"/>") +
        "<w:style w:type=\"paragraph\"><w:name w:val=\"no id\"/></w:style>");
    EXPECT_EQ(s.rpr_default.size, 11.0);
    EXPECT_EQ(s.ppr_default.space_after, 8.0);
    EXPECT_TRUE(s.kerning);
    EXPECT_EQ(s.default_paragraph_style, "Normal") << "only a paragraph style with \"1\" is the default";
    // Seven style elements leave five entries: the two named Dup share one, and the element
    // without an id is dropped because nothing could refer to it.
    ASSERT_EQ(s.styles.size(), 5u);
    EXPECT_TRUE(s.styles.at("Normal").is_paragraph);
    EXPECT_TRUE(s.styles.at("Plain").is_paragraph) << "no type is a paragraph style";
    EXPECT_TRUE(s.styles.at("Strong").is_character);
    // A table style stays in the table with neither flag set, so its basedOn link can still be
    // followed.
    EXPECT_FALSE(s.styles.at("Grid").is_paragraph || s.styles.at("Grid").is_character);
    EXPECT_EQ(s.styles.at("Grid").based_on, "Normal");
    EXPECT_EQ(s.styles.at("Dup").name, "second") << "the later style with an id wins";
    EXPECT_EQ(s.display_name("Dup"), "second");
    // A style without a name shows its id, and an id that is not in the table shows as itself, so
    // callers get a usable text in both cases.
    EXPECT_EQ(s.display_name("Plain"), "Plain");
    EXPECT_EQ(s.display_name("Unknown"), "Unknown");

    EXPECT_EQ(read_styles(XmlNode{}).styles.size(), 0u);
    EXPECT_FALSE(read_styles(XmlNode{}).kerning);
}

TEST(DocxStyles, KerningOnlyFromTheDefaults) {
    // Kerning is on when the defaults hold a readable value other than zero. The last row puts the
    // same 16 into a style, where it must not count.
    const std::pair<std::string, bool> cases[] = {
        {"<w:docDefaults><w:rPrDefault><w:rPr><w:kern w:val=\"0\"/></w:rPr></w:rPrDefault></w:docDefaults>", false},
        {"<w:docDefaults><w:rPrDefault><w:rPr><w:kern w:val=\"16\"/></w:rPr></w:rPrDefault></w:docDefaults>", true},
        {"<w:docDefaults><w:rPrDefault><w:rPr><w:kern w:val=\"x\"/></w:rPr></w:rPrDefault></w:docDefaults>", false},
        {"<w:docDefaults><w:rPrDefault><w:rPr/></w:rPrDefault></w:docDefaults>", false},
        {style("S", "", "<w:rPr><w:kern w:val=\"16\"/></w:rPr>"), false},
    };
    for (const auto& [body, on] : cases) EXPECT_EQ(styles_of(body).kerning, on) << body;
}

// A chain S0 → S1 → … → S29 in which only S<k> makes the text bold.
Styles long_chain(int bold_at) {
    std::string body;
    // S29 names S30, which is never defined, so even the far end of the chain is a link to a
    // missing style.
    for (int i = 0; i < 30; ++i)
        body += style("S" + std::to_string(i), "", "<w:basedOn w:val=\"S" + std::to_string(i + 1) + "\"/>" +
                                                      (i == bold_at ? "<w:rPr><w:b/></w:rPr>" : ""));
    return styles_of(body);
}

TEST(DocxStyles, ChainsStopAfterSeventeenStyles) {
    // S0 to S16 are seventeen styles, so bold at S16 still arrives, while S17 is the eighteenth
    // and is not reached.
    const std::pair<int, bool> cases[] = {{0, true}, {16, true}, {17, false}, {29, false}};
    for (const auto& [at, bold] : cases) {
        const Styles s = long_chain(at);
        RPr kept, direct;
        s.fold_rpr("S0", kept, 0);
        s.fold_rpr_direct("S0", direct, 0);
        // Beyond the limit bold must be unset rather than false, which is why the test asks
        // whether it has a value.
        EXPECT_EQ(kept.bold.has_value(), bold) << "bold at S" << at;
        EXPECT_EQ(kept, direct);
    }

    // A based on B based on A ends at the limit without error: B first, A last.
    const Styles cycle = styles_of(style("A", "", "<w:basedOn w:val=\"B\"/><w:rPr><w:sz w:val=\"20\"/></w:rPr>") +
                                   style("B", "", "<w:basedOn w:val=\"A\"/><w:rPr><w:sz w:val=\"30\"/><w:i/></w:rPr>"));
    RPr r;
    cycle.fold_rpr("A", r, 0);
    // Both styles set a size. A, as the starting style, is laid on last, so its 20 half points win
    // over the 30 of B. Italics are stated by B alone and come through.
    EXPECT_EQ(r.size, 10.0);
    EXPECT_EQ(r.italic, true);
    RPr unknown;
    // An id that is not in the table leaves the target record exactly as it was.
    cycle.fold_rpr("Z", unknown, 0);
    EXPECT_EQ(unknown, RPr{});
}

TEST(DocxStyles, KeptFoldsEqualFoldingEachTime) {
    // Random forests of styles with random properties; the kept fold laid over a random target
    // must equal the chain folded into that target step by step.
    std::mt19937 rng(7);
    // The modulo numbers used below, 10 here and 7 for the paragraph list, are the lengths of
    // these arrays and have to change with them. The fragments favour properties that merge as
    // groups or lists, where a kept fold could most easily go astray.
    const char* rprs[] = {"<w:b/>", "<w:b w:val=\"0\"/>", "<w:sz w:val=\"30\"/>", "<w:color w:val=\"FF0000\"/>",
                          "<w:color w:val=\"auto\" w:themeColor=\"accent1\" w:themeTint=\"40\"/>",
                          "<w:rFonts w:ascii=\"A\"/>", "<w:rFonts w:asciiTheme=\"majorHAnsi\"/>",
                          "<w:u w:val=\"double\"/>", "<w:vertAlign w:val=\"subscript\"/>", ""};
    const char* pprs[] = {"<w:jc w:val=\"center\"/>", "<w:ind w:left=\"720\"/>", "<w:tabs><w:tab w:pos=\"100\"/></w:tabs>",
                          "<w:tabs><w:tab w:val=\"clear\" w:pos=\"100\"/></w:tabs>", "<w:spacing w:line=\"480\"/>",
                          "<w:numPr><w:numId w:val=\"2\"/></w:numPr>", ""};
    // The generator starts from a fixed seed, so a failing id and round can be reproduced by
    // running the same build again.
    for (int round = 0; round < 20; ++round) {
        const int n = 40;
        std::string body;
        for (int i = 0; i < n; ++i) {
            std::string children;
            // Parents anywhere, cycles and missing ids included.
            if (rng() % 5) children += "<w:basedOn w:val=\"S" + std::to_string(rng() % (n + 5)) + "\"/>";
            // Two fragments are drawn for each record, so one can repeat, add to or contradict the
            // other, as bold on followed by bold off does.
            children += "<w:pPr>" + std::string(pprs[rng() % 7]) + pprs[rng() % 7] + "</w:pPr>";
            children += "<w:rPr>" + std::string(rprs[rng() % 10]) + rprs[rng() % 10] + "</w:rPr>";
            body += style("S" + std::to_string(i), "", children);
        }
        const Styles s = styles_of(body);
        // The ids run five past the last style, so folding a missing id is compared as well.
        for (int i = 0; i < n + 5; ++i) {
            const std::string id = "S" + std::to_string(i);
            // The target already holds something. Laying a finished fold over it gives the same
            // result as folding step by step only if merge does not depend on how the layers are
            // grouped, and an empty target could not show that.
            RPr base_r = parse_rpr(docx_fixture::element(std::string("<w:rPr>") + rprs[rng() % 10] + "</w:rPr>", "rPr").node);
            PPr base_p = parse_ppr(docx_fixture::element(std::string("<w:pPr>") + pprs[rng() % 7] + "</w:pPr>", "pPr").node);
            // Folding writes into its target, so both ways need their own copy of the same
            // starting record.
            RPr kept_r = base_r, direct_r = base_r;
            PPr kept_p = base_p, direct_p = base_p;
            s.fold_rpr(id, kept_r, 0);
            s.fold_rpr_direct(id, direct_r, 0);
            s.fold_ppr(id, kept_p, 0);
            s.fold_ppr_direct(id, direct_p, 0);
            EXPECT_EQ(kept_r, direct_r) << id << " in round " << round;
            EXPECT_EQ(kept_p, direct_p) << id << " in round " << round;
        }
    }
}

TEST(DocxStyles, ParagraphLookupsLayDefaultsUnderTheChain) {
    const Styles s = styles_of(
        "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/><w:b/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/><w:jc w:val=\"both\"/></w:pPr></w:pPrDefault></w:docDefaults>" +
        style("H", "", "<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b w:val=\"0\"/></w:rPr>"));
    // The style's "center" lies over the "both" of the defaults, while the space after of 160 / 20
    // = 8 shows through because the style says nothing about it.
    EXPECT_EQ(s.paragraph_ppr("H").align, richtext::Align::Center);
    EXPECT_EQ(s.paragraph_ppr("H").space_after, 8.0);
    // The default is bold, and the style's stated "0" has to switch it off; treating that as unset
    // would leave the text bold.
    EXPECT_EQ(s.paragraph_rpr("H").bold, false);
    EXPECT_EQ(s.paragraph_rpr("H").size, 11.0);
    // An unknown style id is no error: the lookup returns the document defaults alone.
    EXPECT_EQ(s.paragraph_ppr("missing").align, richtext::Align::Justify);
    EXPECT_EQ(s.paragraph_rpr("missing").bold, true);
}

TEST(DocxStyles, NamedParagraphStyles) {
    const auto& fonts = docx_fixture::fonts();
    Theme theme;
    theme.minor_font = "Calibri Test";
    // Heading1 is defined twice with different names and next styles, and Normal comes after the
    // styles based on it, so the result must not depend on a parent being read first.
    const Styles s = styles_of(
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/><w:sz w:val=\"22\"/></w:rPr>"
        "</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\"/></w:pPr></w:pPrDefault>"
        "</w:docDefaults>" +
        style("body", "", "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"nobody\"/>") +
        style("Title", "", "<w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/>"
                           "<w:rPr><w:sz w:val=\"56\"/></w:rPr>") +
        style("Heading1", "", "<w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/>"
                              "<w:pPr><w:keepNext/><w:spacing w:before=\"240\"/></w:pPr><w:rPr><w:b/></w:rPr>") +
        style("Heading1", "", "<w:name w:val=\"Heading 1\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Heading1\"/>"
                              "<w:pPr><w:spacing w:before=\"240\"/></w:pPr><w:rPr><w:b/></w:rPr>") +
        style("Normal", "w:default=\"1\"", "<w:name w:val=\"Normal\"/>") +
        style("Emph", "w:type=\"character\"", "<w:name w:val=\"Emphasis\"/>"));
    const auto named = named_styles(s, theme, fonts);
    std::vector<std::string> names;
    for (const auto& n : named) names.push_back(n.name);
    // The default style leads although it is defined near the end, and the others are sorted with
    // capitals before small letters, not listed in file order. The character style is left out,
    // and of the two Heading1 entries just the later one appears.
    EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Heading 1", "Title", "body"}));

    const auto& h1 = named[1];
    EXPECT_EQ(h1.paragraph.space_before, 12.0);
    EXPECT_EQ(h1.paragraph.space_after, 8.0) << "the defaults lie under the chain";
    EXPECT_TRUE(h1.run.bold);
    // The heading states no size of its own, so the 22 half points of the defaults give 11.
    EXPECT_EQ(h1.run.size, 11.0);
    EXPECT_EQ(h1.run.font, 2u) << "the theme's minor font";
    EXPECT_EQ(h1.based_on, "Normal");
    EXPECT_FALSE(h1.next_style) << "a next style naming itself gives none";
    EXPECT_EQ(named[2].next_style, "Normal");
    EXPECT_EQ(named[2].run.size, 28.0);
    EXPECT_EQ(named[3].next_style, "nobody") << "an id not in the table shows as itself";
    EXPECT_FALSE(named[0].based_on);
    // 259 / 240 is about 1.079 and has no exact binary form, hence the comparison with a
    // tolerance.
    EXPECT_DOUBLE_EQ(named[0].paragraph.leading, 259.0 / 240.0);
}

TEST(DocxStyles, CharacterStyles) {
    const auto& fonts = docx_fixture::fonts();
    Theme with_major;
    with_major.major_font = "Cambria Test";
    with_major.colors = {{"accent1", {0x44, 0x72, 0xC4}}};
    // The styles are written in the reverse of their sorted order, and Derived takes its font and
    // colour from Major, so both the sorting and the chain are put to the test.
    const Styles s = styles_of(
        "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>" +
        style("Minor", "w:type=\"character\"", "<w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/></w:rPr>") +
        style("Major", "w:type=\"character\"", "<w:name w:val=\"Major\"/><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\"/>"
                                               "<w:color w:val=\"auto\" w:themeColor=\"accent1\"/></w:rPr>") +
        style("Derived", "w:type=\"character\"", "<w:basedOn w:val=\"Major\"/><w:rPr><w:b/><w:vertAlign w:val=\"superscript\"/>"
                                                 "<w:vanish/><w:sz w:val=\"18\"/><w:caps w:val=\"0\"/></w:rPr>"));
    const auto cs = char_styles(s, with_major, fonts);
    // Stops the test if the count is wrong, since the lines below index the list directly.
    ASSERT_EQ(cs.size(), 3u);
    EXPECT_EQ(cs[0].name, "Derived");
    EXPECT_EQ(cs[1].name, "Major");
    EXPECT_EQ(cs[2].name, "Minor");
    EXPECT_FALSE(cs[2].font) << "the theme has no minor font";
    EXPECT_FALSE(cs[2].size) << "document defaults are not part of a character style";
    EXPECT_EQ(cs[1].font, 1u);
    EXPECT_EQ(cs[1].color, color::Hsva::from_srgb(0x44, 0x72, 0xC4));
    // Derived names no font; index 1 reaches it through Major and the theme's major slot.
    EXPECT_EQ(cs[0].font, 1u);
    EXPECT_EQ(cs[0].bold, true);
    // A stated "0" is kept as false, which differs from italics below: nothing in the chain
    // mentions them, so they stay unset.
    EXPECT_EQ(cs[0].all_caps, false);
    EXPECT_EQ(cs[0].size, 9.0);
    EXPECT_FALSE(cs[0].baseline_shift) << "raised text is not carried into character styles";
    EXPECT_FALSE(cs[0].italic);

    // Without a theme the major slot gives no font either.
    EXPECT_FALSE(char_styles(s, Theme{}, fonts)[1].font);
}

}  // namespace
