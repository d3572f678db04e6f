/*
 * Checks plain text going into and out of rich text, and its import as whole pages. Conversion is
 * tested on short strings: line ends become paragraphs, and paragraphs and line separators become
 * newlines. Import is tested by reading the body story back across the pages and comparing it with
 * the lines that went in. The last test builds a font library of its own to tell the default face
 * from face 0.
 */
#include "exchange/plaintext.h"

#include "model/document_style.h"
#include "text/text.h"
#include "tools/body.h"

#include <gtest/gtest.h>

#include "font_builder.h"
#include "temp_dir.h"

namespace {

std::vector<std::string> lines_of(const richtext::RichText& rt) {
    std::vector<std::string> out;
    for (const auto& p : rt.paragraphs) out.push_back(p.plain_text());
    return out;
}

// Each of CRLF, CR and LF ends a line once, and what follows the last one is still a paragraph:
// "x\r\ny\rz\n" gives x, y, z and an empty fourth. For the same reason empty input gives one empty
// paragraph, not none. Tabs and form feeds stay in the text.
TEST(PlainText, FromTextMakesOneParagraphPerLine) {
    struct Case {
        std::string in;
        std::vector<std::string> want;
    } cases[] = {
        {"x\r\ny\rz\n", {"x", "y", "z", ""}},
        {"", {""}},
        {"a\n\nb", {"a", "", "b"}},
        {"tab\there\fform", {"tab\there\fform"}},
    };
    const color::Hsva red = color::Hsva::from_srgb(255, 0, 0);
    for (const Case& c : cases) {
        const richtext::RichText rt = plaintext::from_text(c.in, 3, 11.0, red);
        EXPECT_EQ(lines_of(rt), c.want) << c.in;
        for (const auto& p : rt.paragraphs) {
            // Holds for empty lines too: their one run carries the font, size and colour. The
            // assertion also guards the runs[0] reads below.
            ASSERT_EQ(p.runs.size(), 1u);
            EXPECT_EQ(p.runs[0].font, 3u);
            EXPECT_EQ(p.runs[0].size, 11.0);
            EXPECT_EQ(p.runs[0].color, red);
            EXPECT_FALSE(p.style_name);
            EXPECT_EQ(p.style, richtext::ParagraphStyle{});
        }
    }
}

TEST(PlainText, ToTextJoinsParagraphsAndBreaksLineSeparators) {
    const color::Hsva c;
    richtext::RichText rt;
    rt.paragraphs.push_back(plaintext::from_text_detail::line_paragraph("a\u2028rest", 0, 12, c));
    rt.paragraphs.push_back(plaintext::from_text_detail::line_paragraph("b", 0, 12, c));
    EXPECT_EQ(plaintext::to_text(rt), "a\nrest\nb");
    // The third paragraph adds the joining newline, two for its leading separators, then c and one
    // more newline.
    rt.paragraphs.push_back(plaintext::from_text_detail::line_paragraph("\u2028\u2028c\u2028", 0, 12, c));
    EXPECT_EQ(plaintext::to_text(rt), "a\nrest\nb\n\n\nc\n");
    EXPECT_EQ(plaintext::to_text(richtext::RichText{}), "");
    EXPECT_EQ(plaintext::to_text(plaintext::from_text("", 0, 12, c)), "");
}

// The body story of the imported pages, in page order.
std::vector<std::string> body_lines(const plaintext::Imported& im) {
    // Pointers into im.pages, so they are good only while im is alive. The result is built of
    // strings of its own. Without a body flow it is an empty list, which differs from the single
    // empty line of an empty import.
    std::vector<const document::Document*> views;
    for (const auto& d : im.pages) views.push_back(&d);
    const auto flow = body::find_body_flow(views);
    if (!flow) return {};
    return lines_of(body::body_story(views, *flow));
}

TEST(PlainText, ImportFlowsEveryLineThroughLetterPages) {
    text::FontLibrary fonts;
    const plaintext::Imported empty = plaintext::import("", fonts);
    EXPECT_EQ(empty.layout, page::PageLayout{});
    EXPECT_EQ(empty.layout.margins, (page::Margins{36, 36, 36, 36}));
    ASSERT_EQ(empty.pages.size(), 1u);
    EXPECT_EQ(empty.pages[0].page_dims(empty.layout), (std::pair{612.0, 792.0}));
    EXPECT_EQ(body_lines(empty), std::vector<std::string>{""});
    const auto styles = document::default_named_styles(fonts.default_index());
    EXPECT_EQ(styles.size(), 5u);
    EXPECT_EQ(empty.pages[0].named_styles, styles);

    std::string text;
    std::vector<std::string> want;
    for (int i = 1; i <= 300; ++i) {
        want.push_back("Line number " + std::to_string(i));
        text += want.back() + "\r\n";
    }
    // The last "\r\n" leaves an empty line after it, so 301 lines are expected.
    want.push_back("");
    const plaintext::Imported im = plaintext::import(text, fonts);
    EXPECT_GT(im.pages.size(), 1u);
    EXPECT_EQ(body_lines(im), want);
    for (const auto& page : im.pages) EXPECT_EQ(page.named_styles, styles);
    // The lines take the "Normal" style's look.
    const auto normal = std::find_if(styles.begin(), styles.end(), [](auto& s) { return s.name == "Normal"; });
    // Must hold before normal is dereferenced below.
    ASSERT_NE(normal, styles.end());
    const auto frame = body::body_frame_index(im.pages[0]);
    ASSERT_TRUE(frame);
    const auto& run = im.pages[0].objects[*frame].get_if<document::ParagraphText>()->content.paragraphs[0].runs[0];
    EXPECT_EQ(run.size, normal->run.size);
    EXPECT_EQ(run.font, normal->run.font);
}

// With a library whose default face is not its first, the pages' font of new text must be that
// default too, not face 0.
TEST(PlainText, ImportedPagesTypeInTheDefaultFace) {
    test_files::TempDir dir;
    fontfix::FontRecipe font_def;
    font_def.glyphs = fontfix::basic_glyphs();
    // Both files come from the same recipe, so their names are what sets them apart.
    dir.write("Aardvark Bold.ttf", fontfix::build_font(font_def));
    dir.write("Plain.ttf", fontfix::build_font(font_def));
    const std::vector<std::filesystem::path> dirs = {dir.path()};
    const text::FontLibrary fonts(text::FontLibrary::scan_dirs(dirs));
    ASSERT_EQ(fonts.name(fonts.default_index()), "Plain");
    // If the default were face 0, the final check would also pass for pages that simply kept index
    // 0.
    ASSERT_NE(fonts.default_index(), 0u);
    std::string text;
    // Enough lines for more than one page, so that pages after the first are checked as well.
    for (int i = 0; i < 120; ++i) text += "A line that takes some room on the page\n";
    const plaintext::Imported im = plaintext::import(text, fonts);
    ASSERT_GT(im.pages.size(), 1u);
    for (const auto& page : im.pages) EXPECT_EQ(page.current_font, fonts.default_index());
}

}  // namespace
