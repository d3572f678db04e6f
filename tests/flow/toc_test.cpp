/*
 * Checks the two steps behind a table of contents: collecting heading entries from pages, and
 * turning entries into rich text. Three tests hand entries straight to build_toc_content and look
 * at the text, style, indent and tab stop of the paragraphs that come back. The last one builds
 * two pages in memory and lets collect_toc_headings fetch them by index through a callback. An
 * entry holds its text, a level counted from 0 and a page number counted from 1.
 */
#include "flow/toc.h"

#include "model/document.h"

#include <gtest/gtest.h>

namespace {

using document::TocEntry;

const color::Hsva kBlue{0.6f, 1, 1, 1};

TEST(TableOfContents, NoHeadings) {
    const auto rt = document::build_toc_content({}, document::default_toc_config(), {}, 420, 3, kBlue);
    ASSERT_EQ(rt.paragraphs.size(), 1u);
    EXPECT_EQ(rt.plain_text(), "(no headings found)");
    EXPECT_FALSE(rt.paragraphs[0].style_name);
    EXPECT_EQ(rt.paragraphs[0].runs[0].size, 14);
    EXPECT_EQ(rt.paragraphs[0].runs[0].font, 3u);
    EXPECT_EQ(rt.paragraphs[0].runs[0].color, kBlue);
}

TEST(TableOfContents, EntriesTakeTheirLevelsStyleIndentAndTab) {
    richtext::NamedStyle normal;
    normal.name = "Normal";
    normal.paragraph.left_indent = 5;
    normal.run.size = 11;
    const std::vector<richtext::NamedStyle> styles{normal};
    const std::vector<TocEntry> entries{{"  Intro ", 1, 3}, {"Later", 1, 5}, {"Deep", 7, 9}};
    const auto rt = document::build_toc_content(entries, document::default_toc_config(), styles, 420, 0, kBlue);
    ASSERT_EQ(rt.paragraphs.size(), 3u);
    EXPECT_EQ(rt.paragraphs[0].runs[0].text, "Intro\t3");
    EXPECT_EQ(rt.paragraphs[1].runs[0].text, "Later\t5");
    for (int i : {0, 1}) {
        // The indent adds 16 per level to the 5 of "Normal", so level 1 gives 5 + 16 * 1 = 21. The
        // tab below sits 2 short of the 420 width.
        EXPECT_EQ(rt.paragraphs[i].style.left_indent, 21);
        EXPECT_EQ(rt.paragraphs[i].runs[0].size, 11);
        EXPECT_EQ(rt.paragraphs[i].style_name, "Normal");
        EXPECT_EQ(rt.paragraphs[i].style.tab_stops,
                  (std::vector<richtext::TabStop>{{418, richtext::TabAlign::Right, richtext::TabLeader::Dots}}));
    }
    // A level beyond the configuration falls back to "Normal" with its own indent.
    EXPECT_EQ(rt.paragraphs[2].style.left_indent, 5 + 16 * 7);
}

TEST(TableOfContents, MissingStyleKeepsItsNameAndNarrowFramesTabAt40) {
    document::TocConfig cfg{{{"Heading 1", "TOC 1"}}};
    const std::vector<TocEntry> entries{{"A", 0, 1}};
    const auto rt = document::build_toc_content(entries, cfg, {}, 30, 2, kBlue);
    EXPECT_EQ(rt.paragraphs[0].style_name, "TOC 1");
    EXPECT_EQ(rt.paragraphs[0].runs[0].size, 14);
    EXPECT_EQ(rt.paragraphs[0].runs[0].font, 2u);
    // A width of 30 less 2 would put the tab at 28, so the lower limit of 40 applies.
    EXPECT_EQ(rt.paragraphs[0].style.tab_stops[0].pos, 40);
}

TEST(TableOfContents, HeadingsAreCollectedFromFramesAndCellsButNotFromATable) {
    auto heading = [](const char* text, const char* style) {
        richtext::Paragraph p;
        richtext::TextRun r;
        r.text = text;
        p.runs.push_back(r);
        p.style_name = style;
        return p;
    };
    document::Document p1, p2;
    document::ParagraphText f;
    f.content.paragraphs = {heading("One", "Heading 1"), heading("body", "Normal"), heading("   ", "Heading 2")};
    p1.objects.push_back(document::Object(f));
    document::ParagraphText toc = f;
    // A set toc makes this frame a table of contents, so its "Heading 1" paragraph must stay out
    // of the result.
    toc.toc = document::default_toc_config();
    toc.content.paragraphs = {heading("Fake", "Heading 1")};
    p1.objects.push_back(document::Object(toc));
    document::TableObject t;
    t.cells = {{document::TableCell{}}};
    t.cells[0][0].content.paragraphs = {heading(" Two ", "Heading 3")};
    document::Group g;
    g.children.push_back(document::Object(t));
    p2.objects.push_back(document::Object(g));
    const std::vector<const document::Document*> pages{&p1, &p2};
    const auto got = document::collect_toc_headings(2, [&](std::size_t i) -> const document::Document& { return *pages[i]; });
    // The blank "Heading 2" is dropped, " Two " is trimmed, and the table is reached through its
    // group. Page index 1 becomes page 2.
    EXPECT_EQ(got, (std::vector<TocEntry>{{"One", 0, 1}, {"Two", 2, 2}}));
}

}  // namespace
