/*
 * Checks the Markdown export of rich text in two ways. Small builders turn short literals into
 * paragraphs and documents, and one table of cases compares the exporter's output with fixed
 * strings, byte for byte. A second table pipes the output through pandoc as CommonMark and
 * compares the resulting HTML, so the escapes and markers are also judged by an independent
 * reader. Case names label the failures.
 */
#include "exchange/markdown.h"

#include "platform/spawn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using richtext::ListKind;

enum Look { Plain, Bold, Italic, BoldItalic };

struct Run {
    std::string text;
    Look look = Plain;
};

// Builds one paragraph from literals. The runs come by value so that their texts can be moved out,
// and an empty list gives a paragraph with no runs, as the empty-paragraph case needs.
richtext::Paragraph para(std::vector<Run> runs, std::optional<std::string> style = std::nullopt,
                         ListKind list = ListKind::None) {
    richtext::Paragraph p;
    p.style_name = std::move(style);
    p.style.list = list;
    for (Run& r : runs) {
        richtext::TextRun t;
        t.text = std::move(r.text);
        // Look is a single choice while a text run has two separate flags, so BoldItalic has to
        // set both of them.
        t.bold = r.look == Bold || r.look == BoldItalic;
        t.italic = r.look == Italic || r.look == BoldItalic;
        p.runs.push_back(std::move(t));
    }
    return p;
}

richtext::RichText doc(std::vector<richtext::Paragraph> paras) { return richtext::RichText{std::move(paras)}; }

struct Case {
    const char* name;
    richtext::RichText in;
    std::string want;
};

// Paragraphs are joined by a blank line and an empty one keeps its place, so a, nothing and c give
// four newlines in a row. Title and Heading 1 to 3 become one to four # signs, while Heading 4 is
// written as body text. Numbered items are each written as "1.", which leaves the counting to the
// reader.
TEST(Markdown, WritesPrefixesEmphasisAndEscapes) {
    const Case cases[] = {
        {"empty", doc({}), ""},
        {"an empty paragraph between two", doc({para({{"a"}}), para({}), para({{"c"}})}), "a\n\n\n\nc"},
        {"special characters", doc({para({{"use *a_b*"}})}), "use \\*a\\_b\\*"},
        {"every special character, and others left alone", doc({para({{"# * [ ] \\ _ ` < & - + ! 1."}})}),
         "\\# \\* \\[ \\] \\\\ \\_ \\` < & - + ! 1."},
        {"headings", doc({para({{"T"}}, "Title"), para({{"one"}}, "Heading 1"), para({{"two"}}, "Heading 2"),
                          para({{"three"}}, "Heading 3"), para({{"body"}}, "Normal"), para({{"four"}}, "Heading 4")}),
         "# T\n\n## one\n\n### two\n\n#### three\n\nbody\n\nfour"},
        {"a bold heading has no asterisks", doc({para({{"Big", Bold}, {" deal", BoldItalic}}, "Heading 1")}), "## Big deal"},
        {"lists", doc({para({{"dot"}}, std::nullopt, ListKind::Bullet), para({{"first"}}, std::nullopt, ListKind::Numbered),
                       para({{"second"}}, std::nullopt, ListKind::Numbered)}),
         "- dot\n\n1. first\n\n1. second"},
        {"heading before list marker", doc({para({{"x"}}, "Title", ListKind::Bullet)}), "# - x"},
        {"runs of one look are one group", doc({para({{"a", Bold}, {"b", Bold}})}), "**ab**"},
        {"bold, italic, bold", doc({para({{"a", Bold}, {"b", Italic}, {"c", Bold}})}), "**a***b***c**"},
        {"bold italic", doc({para({{"x", BoldItalic}, {" y"}})}), "***x*** y"},
        {"a bold run of spaces has no markers", doc({para({{"a"}, {"   ", Bold}, {"b"}})}), "a   b"},
        {"spaces at a group's ends stay outside its markers", doc({para({{"Note: ", Bold}, {"text"}})}), "**Note:** text"},
        {"on both ends", doc({para({{"a"}, {"  x y ", Italic}, {"b"}})}), "a  *x y* b"},
        {"line separator", doc({para({{"one\u2028two"}})}), "one  \ntwo"},
        {"line separator at the end of a bold group", doc({para({{"one\u2028", Bold}, {"two"}})}), "**one**  \ntwo"},
        {"escapes inside emphasis", doc({para({{"a_b", Bold}})}), "**a\\_b**"},
    };
    for (const Case& c : cases) EXPECT_EQ(markdown::to_markdown(c.in), c.want) << c.name;
}

// A Markdown reader sees the same text and structure: pandoc reads the export into HTML.
TEST(Markdown, PandocReadsTheExportBack) {
    // A missing pandoc fails this test instead of skipping it.
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/pandoc")) << "pandoc is installed by scripts/install-deps";
    // In the lists case the two numbered items have a blank line between them, which CommonMark
    // reads as a loose list, hence the <p> inside each <li>. The lone bullet stays tight and has
    // none.
    const Case cases[] = {
        {"bold heading", doc({para({{"Big", Bold}}, "Heading 1")}), "<h2>Big</h2>\n"},
        {"title and sub-headings", doc({para({{"T"}}, "Title"), para({{"S"}}, "Heading 3")}), "<h1>T</h1>\n<h4>S</h4>\n"},
        {"special characters", doc({para({{"use *a_b* [x] \\ ` # 5"}})}), "<p>use *a_b* [x] \\ ` # 5</p>\n"},
        {"emphasis", doc({para({{"Note: ", Bold}, {"plain "}, {"it", Italic}, {" and "}, {"both", BoldItalic}})}),
         "<p><strong>Note:</strong> plain <em>it</em> and <em><strong>both</strong></em></p>\n"},
        {"bold, italic, bold", doc({para({{"a", Bold}, {"b", Italic}, {"c", Bold}})}),
         "<p><strong>a</strong><em>b</em><strong>c</strong></p>\n"},
        {"emphasised special characters", doc({para({{"*x*", Bold}})}), "<p><strong>*x*</strong></p>\n"},
        {"hard line break", doc({para({{"one\u2028", Italic}, {"two"}})}), "<p><em>one</em><br />\ntwo</p>\n"},
        {"lists", doc({para({{"dot"}}, std::nullopt, ListKind::Bullet), para({{"a"}}, std::nullopt, ListKind::Numbered),
                       para({{"b"}}, std::nullopt, ListKind::Numbered)}),
         "<ul>\n<li>dot</li>\n</ul>\n<ol type=\"1\">\n<li><p>a</p></li>\n<li><p>b</p></li>\n</ol>\n"},
    };
    for (const Case& c : cases) {
        // Held in a named string because the child's input is given as a pointer and a length into
        // its bytes.
        const std::string md = markdown::to_markdown(c.in);
        const auto done = platform::run_capture(
            "pandoc", {"--from=commonmark", "--to=html", "--wrap=none"},
            {.in = {reinterpret_cast<const std::uint8_t*>(md.data()), md.size()}, .timeout = std::chrono::seconds(60)});
        // Stops the whole test when the process could not be run, since the lines below read
        // through the result.
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(done->exit_code, 0) << c.name;
        EXPECT_EQ(done->out, c.want) << c.name << "\n" << md;
    }
}

}  // namespace
