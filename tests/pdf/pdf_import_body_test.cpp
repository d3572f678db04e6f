// Imported pages into one flowing body story: reading order of the frames, what stays on the
// pages, pages added for the text, and the embedded fonts of moved text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/flow_fixtures.h"
#include "import_fixture.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_project.h"
#include "test_layout.h"
#include "tools/body.h"
#include "words_fixture.h"

namespace {

using namespace pdf_import;
using document::Document;
using document::Object;
using document::ParagraphText;

Object frame(std::string text, double x, double y, geom::Affine linear = {}, double height = 12, double width = 100) {
    ParagraphText f;
    f.content = richtext::RichText::plain(std::move(text), 0, 10, color::Hsva::from_srgb(0, 0, 0));
    f.frame.kind = document::FrameKind::Box{width};
    f.frame.height = height;
    f.xform = geom::Affine::translate(x, y) * linear;
    return f;
}

std::vector<std::string> texts_in_order(const Document& page) {
    std::vector<std::string> out;
    for (std::size_t i : body_reading_order(page))
        out.push_back(page.objects[i].get_if<ParagraphText>()->content.plain_text());
    return out;
}

TEST(PdfBody, ReadingOrderColumnByColumn) {
    struct Case {
        const char* name;
        std::vector<Object> objects;
        std::vector<std::string> order;
    };
    document::TextObject point;
    document::Group group;
    group.children.push_back(frame("grouped", 10, 10));
    ParagraphText body_frame = *frame("body", 0, 0).get_if<ParagraphText>();
    body_frame.frame.kind = document::FrameKind::Page{100};
    const std::vector<Case> cases = {
        {"two columns read down each",
         {frame("c", 320, 100, {}, 190), frame("b", 50, 300, {}, 190), frame("d", 320, 300, {}, 190),
          frame("a", 50, 100, {}, 190)},
         {"a", "b", "c", "d"}},
        {"in columns: within 24 points one column, beyond it the next",
         {frame("late", 275, 10, {}, 380), frame("third", 24, 300, {}, 90), frame("first", 0, 100, {}, 90),
          frame("second", 10, 200, {}, 90)},
         {"first", "second", "third", "late"}},
        // Frames over one another are one column however far each is indented or centred: a
        // title, an indented list, a form's fields read down the page.
        {"frames over one another read down the page",
         {frame("late", 75, 10), frame("third", 74, 300), frame("first", 50, 100), frame("second", 60, 200)},
         {"late", "first", "second", "third"}},
        // Across the gutter: a title over both columns ends the band above them, a line across
        // the foot starts the one below.
        {"a title over both columns first, a line across the foot last",
         {frame("c", 320, 100, {}, 190), frame("foot", 40, 520, {}, 12, 500), frame("b", 50, 300, {}, 190),
          frame("d", 320, 300, {}, 190), frame("title", 100, 40, {}, 20, 400), frame("a", 50, 100, {}, 190)},
         {"title", "a", "b", "c", "d", "foot"}},
        {"a running head above the other column's text first",
         {frame("c", 320, 100, {}, 190), frame("b", 50, 300, {}, 190), frame("head", 400, 60, {}, 12, 150),
          frame("d", 320, 300, {}, 190), frame("a", 50, 100, {}, 190)},
         {"head", "a", "b", "c", "d"}},
        // A column's first line level with a head across the columns, running on below it, is
        // read after the head; a page number beside the head and no lower than it, before it.
        {"a column starting level with a head across it comes after the head",
         {frame("b", 320, 130, {}, 160), frame("head", 100, 100, {}, 12, 400), frame("a", 50, 99, {}, 190),
          frame("7", 20, 99, {}, 12, 20)},
         {"7", "head", "a", "b"}},
        // Frames level with one across a gutter read as a line does: one right of it after it.
        {"a frame level with one across a gutter and right of it comes after it",
         {frame("right", 340, 100, {}, 190), frame("across", 50, 100, {}, 190, 275), frame("below", 50, 300, {}, 190),
          frame("d", 320, 300, {}, 190)},
         {"across", "below", "right", "d"}},
        // A column's paragraphs standing higher than the other column's text are no running head.
        {"a column starting higher keeps its place",
         {frame("c", 320, 60, {}, 230), frame("b", 50, 300, {}, 190), frame("d", 320, 300, {}, 190),
          frame("a", 50, 100, {}, 190)},
         {"a", "b", "c", "d"}},
        {"a caption right of a column's start is read in that column",
         {frame("c", 320, 100, {}, 190), frame("caption", 120, 295, {}, 12, 60), frame("b", 50, 310, {}, 190),
          frame("d", 320, 300, {}, 190), frame("a", 50, 100, {}, 190)},
         {"a", "caption", "b", "c", "d"}},
        {"a frame beside a short stretch of the text is no column",
         {frame("title", 200, 10), frame("body", 50, 40, {}, 300), frame("aside", 160, 100, {}, 20),
          frame("after", 50, 360, {}, 100)},
         {"title", "body", "aside", "after"}},
        // Outside columns, frames whose tops stand level read as a line does: a paragraph's end
        // beside the next one's start under a figure, the right one a fraction of a point higher.
        {"frames level with each other read left to right",
         {frame("intro", 50, 100, {}, 300), frame("right", 222, 602.0, {}, 40), frame("left", 45, 602.4, {}, 40),
          frame("after", 45, 700)},
         {"intro", "left", "right", "after"}},
        {"one lower by half its size or more reads after",
         {frame("intro", 50, 100, {}, 300), frame("right", 222, 600, {}, 40), frame("left", 45, 605.5, {}, 40)},
         {"intro", "right", "left"}},
        {"equal places keep page order", {frame("one", 50, 100), frame("two", 50, 100)}, {"one", "two"}},
        {"turned, scaled and skewed frames stay",
         {frame("turned", 50, 10, geom::Affine::rotate(0.3)), frame("scaled", 50, 20, geom::Affine::scale(1.01)),
          frame("skewed", 50, 30, {1, 0, 0.01, 1, 0, 0}), frame("almost", 50, 40, {1 + 1e-7, 0, 0, 1, 0, 0})},
         {"almost"}},
        {"point text, groups and body frames stay", {Object(point), Object(group), Object(body_frame)}, {}},
    };
    for (const Case& c : cases) {
        Document page;
        page.objects = c.objects;
        EXPECT_EQ(texts_in_order(page), c.order) << c.name;
    }
}

// A page of three columns under a running head that reaches over the first gutter, with the
// page number at the left of the head's row: the number stands near enough above the first
// column to be taken into its frame, whose top is then the highest on the page. The head is
// still read first, then the columns in turn.
TEST(PdfBody, ARunningHeadIsReadBeforeAColumnThatTookThePageNumber) {
    std::string content = "BT /F1 12 Tf 1 0 0 1 45 750 Tm (4702) Tj ET "
                          "BT /F1 9 Tf 1 0 0 1 120 750 Tm (Gazette of Notices / Proposed Rules) Tj ET ";
    const char* columns[] = {"first", "second", "third"};
    for (int c = 0; c < 3; ++c)
        for (int line = 0; line < 10; ++line)
            content += "BT /F1 8 Tf 1 0 0 1 " + std::to_string(45 + 177 * c) + " " + std::to_string(726 - 9 * line) +
                       " Tm (" + columns[c] + " column runs on down its own measure) Tj ET ";
    const std::string pdf = import_fixture::pages_pdf(
        {{"/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>", content}}, "", "",
        {import_fixture::kHelvetica});
    const text::FontLibrary library;
    const auto r = import_project(import_fixture::bytes(pdf), library);
    ASSERT_TRUE(r) << r.error();
    const words_fixture::Words words = words_fixture::shown_words(r->pages, 0, r->masters, r->layout.two_sided);
    const auto at = [&](const std::string& w) { return std::ranges::find(words, w) - words.begin(); };
    const auto size = static_cast<std::ptrdiff_t>(words.size());
    ASSERT_LT(at("gazette"), size) << testing::PrintToString(words);
    EXPECT_LT(at("rules"), at("first")) << testing::PrintToString(words);
    EXPECT_LT(at("first"), at("second"));
    EXPECT_LT(at("second"), at("third"));
    EXPECT_LT(at("third"), size);
    // Each column whole before the next: its ten lines' words follow one another.
    const auto first = at("first");
    for (std::ptrdiff_t k = 0; k < 10; ++k) EXPECT_EQ(words[static_cast<std::size_t>(first + 8 * k)], "first") << k;
}

struct PdfBodyFlow : ::testing::Test {
    test_layout::FixedLayout fixed;  // 20 characters a line, 10 lines a page at 10 points
    text::FontLibrary fonts;
    page::PageLayout layout = flow_test::small_layout();

    // Three imported pages; the first holds `lines` one-line paragraphs in one frame, the
    // others a path and a turned frame.
    std::vector<Document> imported(std::size_t lines) {
        std::vector<Document> pages(3);
        ParagraphText f = *frame("", 40, 40).get_if<ParagraphText>();
        f.content.paragraphs.clear();
        for (std::size_t i = 0; i < lines; ++i)
            f.content.paragraphs.push_back(
                richtext::RichText::plain("line " + std::to_string(i), 0, 10, {}).paragraphs[0]);
        pages[0].objects.emplace_back(std::move(f));
        pages[1].objects.emplace_back(document::VectorPath{});
        pages[2].objects.emplace_back(frame("turned", 50, 50, geom::Affine::rotate(1)));
        for (Document& d : pages) d.master = "Imported";
        return pages;
    }

    static std::size_t body_frames(const Document& d) {
        std::size_t n = 0;
        for (const Object& o : d.objects) n += document::is_body_frame(o);
        return n;
    }
};

TEST_F(PdfBodyFlow, PagesAddedForTheTextAndKept) {
    struct Case {
        std::size_t lines;
        std::size_t pages;
    };
    for (const Case& c : std::vector<Case>{{100, 10}, {5, 3}, {0, 3}}) {
        std::vector<Document> pages = imported(c.lines);
        const bool any = c.lines > 0;
        convert_blocks_to_body(layout, pages, fonts);
        ASSERT_EQ(pages.size(), c.pages) << c.lines;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(body_frames(pages[i]), any ? 1u : 0u) << c.lines;
            if (i < 3) EXPECT_EQ(pages[i].master, "Imported") << c.lines;
        }
        // Art and turned frames stay on their pages.
        EXPECT_TRUE(pages[1].objects.front().get_if<document::VectorPath>()) << c.lines;
        EXPECT_TRUE(pages[2].objects.front().get_if<ParagraphText>() &&
                    !pages[2].objects.front().get_if<ParagraphText>()->frame.kind.is_page())
            << c.lines;
        if (!any) continue;
        std::vector<const Document*> views;
        for (const Document& d : pages) views.push_back(&d);
        const auto story = body::body_story(views, *body::find_body_flow(views));
        ASSERT_EQ(story.paragraphs.size(), c.lines);
        EXPECT_EQ(story.paragraphs.back().plain_text(), "line " + std::to_string(c.lines - 1));
    }
}

TEST_F(PdfBodyFlow, MovedTextKeepsItsEmbeddedFace) {
    auto program = [](std::uint8_t b) { return std::make_shared<const std::vector<std::uint8_t>>(8, b); };
    std::vector<Document> pages(3);
    pages[0].embedded_fonts = {program(1)};
    pages[1].embedded_fonts = {program(2), program(3)};
    pages[2].embedded_fonts = {program(3)};
    auto with_slot = [](std::string text, double x, double y, std::optional<std::uint32_t> slot) {
        Object o = frame(std::move(text), x, y);
        o.get_if<ParagraphText>()->content.paragraphs[0].runs[0].embedded = slot;
        return o;
    };
    pages[0].objects.push_back(with_slot("first", 40, 40, 0));
    pages[1].objects.push_back(with_slot("second", 40, 40, 1));
    pages[2].objects.push_back(with_slot("third", 40, 40, 0));
    pages[2].objects.push_back(with_slot("lost", 40, 60, 7));  // a slot the page does not have
    convert_blocks_to_body(layout, pages, fonts);
    // Page 3's program, also on page 2, is added to the first page's list once.
    ASSERT_EQ(pages[0].embedded_fonts.size(), 2u);
    EXPECT_EQ(*pages[0].embedded_fonts[1], *program(3));
    std::vector<const Document*> views;
    for (const Document& d : pages) views.push_back(&d);
    const auto story = body::body_story(views, *body::find_body_flow(views));
    std::vector<std::pair<std::string, std::optional<std::uint32_t>>> got;
    for (const auto& p : story.paragraphs) got.emplace_back(p.plain_text(), p.runs.at(0).embedded);
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> want = {
        {"first", 0}, {"second", 1}, {"third", 1}, {"lost", std::nullopt}};
    EXPECT_EQ(got, want);
}

}  // namespace
