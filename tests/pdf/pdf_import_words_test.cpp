// What a reader sees survives the way through a PDF without our embedded project: the exported
// pages, interpreted again, show the same words in the same reading order, and turned into one
// body story keep them in that order. Also the word-measure helpers the corpus figures rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "file/file_io.h"
#include "pdf/pdf_export.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_project.h"
#include "text/text.h"
#include "words_fixture.h"

namespace {

using words_fixture::Words;

document::Object frame(double x, double y, double width, const std::vector<std::string>& paragraphs, std::uint64_t font) {
    document::ParagraphText p;
    p.frame.kind = document::FrameKind::Box{width};
    p.xform = geom::Affine::translate(x, y);
    for (const auto& text : paragraphs) {
        richtext::Paragraph para;
        richtext::TextRun run;
        run.text = text;
        run.font = font;
        run.size = 11;
        run.color = export_fixture::black();
        para.runs.push_back(std::move(run));
        p.content.paragraphs.push_back(std::move(para));
    }
    return document::Object(std::move(p));
}

// Three Letter pages under a master with a running head and "page {#} of {##}": a page of two
// paragraphs, a page of two columns whose left one is longer than the right, and a page with a
// ruled table under a paragraph.
file_io::Project three_pages(const text::FontLibrary& fonts) {
    file_io::Project p;
    p.masters.push_back(export_fixture::master());
    p.pages.resize(3);
    p.pages[0].push_object(frame(72, 100, 468,
                                 {"Reports travel as files nobody here wrote, and come back as words.",
                                  "A second paragraph follows the first one, with figures 1989 and 2024."},
                                 0));
    p.pages[1].push_object(frame(320, 100, 220, {"Right column text is read after the whole left column."}, 1));
    p.pages[1].push_object(frame(72, 100, 220,
                                 {"Left column opens the page.", "Its second paragraph runs on below the first.",
                                  "A third closes the column."},
                                 0));
    p.pages[2].push_object(frame(72, 100, 468, {"The table below keeps its cells in rows."}, 1));
    p.pages[2].push_object(export_fixture::table(2));
    for (auto& page : p.pages) document::relayout_doc_body(page, fonts, page.embedded_font_data());
    return p;
}

// The exported bytes without the embedded project: its catalog key renamed in place, so every
// offset stays right and the importer interprets the pages.
std::vector<std::uint8_t> without_payload(std::vector<std::uint8_t> pdf) {
    const std::string key = "/" + std::string(pdf_io::kSourceKey);
    const auto at = std::search(pdf.begin(), pdf.end(), key.begin(), key.end());
    if (at != pdf.end()) *(at + std::ptrdiff_t(key.size()) - 1) = 'X';
    return pdf;
}

Words sorted(Words w) {
    std::sort(w.begin(), w.end());
    return w;
}

TEST(PdfImportWords, ExportedPagesWithoutTheirProjectShowTheSameWords) {
    if (!export_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary fonts = export_fixture::two_faces();
    const file_io::Project original = three_pages(fonts);
    const auto pdf = pdf_io::export_pdf(original, fonts);
    ASSERT_TRUE(pdf);
    const auto bytes = without_payload(*pdf);
    ASSERT_NE(bytes, *pdf);

    testing::internal::CaptureStderr();
    auto imported = pdf_import::import_project(bytes, fonts);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_FALSE(imported->restored);
    ASSERT_EQ(imported->pages.size(), 3u);

    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const Words want = words_fixture::shown_words(original.pages, i, original.masters, original.layout.two_sided);
        const Words got =
            words_fixture::shown_words(imported->pages, i, imported->masters, imported->layout.two_sided);
        EXPECT_EQ(sorted(got), sorted(want));
    }
    // Reading order where the page has no running head to move: the body text of each page.
    const auto body_words = [](const std::vector<document::Document>& pages, std::size_t i) {
        Words out;
        for (std::size_t k : pdf_import::body_reading_order(pages[i]))
            words_fixture::object_words(pages[i].objects[k], out);
        return out;
    };
    for (std::size_t i = 0; i < 3; ++i) {
        Words got = body_words(imported->pages, i);
        // A running head left on the page (none moved to a master) reads first: drop its words.
        const Words want = body_words(original.pages, i);
        ASSERT_GE(got.size(), want.size());
        got.erase(got.begin(), got.end() - std::ptrdiff_t(want.size()));
        EXPECT_EQ(got, want) << "page " << i + 1;
    }

    // As one body story: every paragraph in reading order, page after page; the table stays.
    pdf_import::convert_blocks_to_body(imported->layout, imported->pages, fonts);
    Words story, want;
    for (const auto& page : imported->pages)
        for (const auto& o : page.objects)
            if (const auto* f = o.get_if<document::ParagraphText>();
                f && f->frame.kind.is_page())
                words_fixture::rich_words(f->content, story);
    for (std::size_t i = 0; i < 3; ++i) {
        const Words w = body_words(original.pages, i);
        want.insert(want.end(), w.begin(), w.end());
    }
    // A running head that stayed on its page flows too; the body's own words are in order.
    EXPECT_EQ(words_fixture::lcs(story, want), want.size());
    const auto tables = std::count_if(imported->pages[2].objects.begin(), imported->pages[2].objects.end(),
                                      [](const document::Object& o) { return o.get_if<document::TableObject>(); });
    EXPECT_EQ(tables, 1);
}

TEST(PdfImportWords, WordsAreFoldedRunsOfLettersAndDigits) {
    struct Case {
        std::string text;
        Words words;
    } cases[] = {
        {"Hello, World!", {"hello", "world"}},
        {"ﬁne ﬂow", {"fine", "flow"}},          // ligatures unfolded by NFKC
        {"STRASSE straße", {"strasse", "strasse"}},
        {"page 12 of 3", {"page", "12", "of", "3"}},
        {"hyphen-\u200Bated re-use", {"hyphenated", "re", "use"}},  // a rejoined line end is one word
        {"— … ", {}},
    };
    for (const auto& c : cases) {
        Words got;
        words_fixture::append_words(c.text, got);
        EXPECT_EQ(got, c.words) << c.text;
    }
}

// A running head the import moved to the master reads where the master draws it: above the
// page's text before it, below after it, the page's number filled in.
TEST(PdfImportWords, MasterTextReadsWhereTheMasterDrawsIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::string>> master;  // frames: y, text
        std::vector<std::pair<double, std::string>> page;
        Words words;
    } cases[] = {
        {"a head above", {{36, "head {#}"}}, {{100, "body"}}, {"head", "2", "body"}},
        {"a foot below", {{750, "foot {#} of {##}"}}, {{100, "body"}}, {"body", "foot", "2", "of", "3"}},
        {"head and foot around two frames",
         {{750, "foot"}, {36, "head"}},
         {{400, "lower"}, {100, "upper"}},
         {"head", "upper", "lower", "foot"}},
        {"a note between the page's frames reads after them", {{300, "note"}}, {{100, "upper"}, {500, "lower"}},
         {"upper", "lower", "note"}},
        {"a page without text shows the master's", {{750, "foot"}, {36, "head"}}, {}, {"head", "foot"}},
    };
    for (const Case& c : cases) {
        std::pair<std::string, document::Master> master{"M", {}};
        for (const auto& [y, t] : c.master) master.second.page.objects.push_back(frame(72, y, 468, {t}, 0));
        std::vector<document::Document> pages(3);
        for (auto& p : pages) p.master = "M";
        for (const auto& [y, t] : c.page) pages[1].objects.push_back(frame(72, y, 468, {t}, 0));
        EXPECT_EQ(words_fixture::shown_words(pages, 1, std::span(&master, 1), false), c.words) << c.name;
    }
}

// Tables and figures (groups) read where they stand among the frames, as a frame at their top
// left corner would; turned text and point text read after them.
TEST(PdfImportWords, TablesAndFiguresReadWhereTheyStand) {
    const auto table_at = [](double x, double y, const std::string& text) {
        document::TableObject t;
        t.col_widths = {100};
        t.row_heights = {22};
        t.cells.assign(1, std::vector<document::TableCell>(1));
        t.cells[0][0].content = richtext::RichText::plain(text, 0, 10, export_fixture::black());
        t.xform = geom::Affine::translate(x, y);
        return document::Object(std::move(t));
    };
    const auto figure_at = [](double x, double y, const std::string& text) {
        document::Group g;
        g.children.push_back(frame(x, y, 100, {text}, 0));
        return document::Object(std::move(g));
    };
    const auto turned = [](double x, double y, const std::string& text) {
        document::Object o = frame(x, y, 100, {text}, 0);
        o.get_if<document::ParagraphText>()->xform = geom::Affine{0, 1, -1, 0, x, y};
        return o;
    };
    struct Case {
        const char* name;
        std::vector<document::Object> objects;
        Words words;
    } cases[] = {
        {"a table atop the right column reads before its text",
         {frame(320, 300, 220, {"right"}, 0), table_at(320, 100, "cell"), frame(72, 100, 220, {"left"}, 0)},
         {"left", "cell", "right"}},
        {"a figure between two paragraphs of a column",
         {frame(72, 600, 220, {"lower"}, 0), frame(72, 100, 220, {"upper"}, 0), figure_at(80, 400, "axis")},
         {"upper", "axis", "lower"}},
        {"a figure far right of the column's start, beside none of its text, reads where it stands",
         {frame(72, 600, 220, {"lower"}, 0), frame(72, 100, 220, {"upper"}, 0), figure_at(150, 400, "axis")},
         {"upper", "axis", "lower"}},
        {"turned text reads last",
         {turned(20, 700, "margin"), frame(72, 600, 220, {"lower"}, 0), table_at(72, 100, "cell")},
         {"cell", "lower", "margin"}},
    };
    for (Case& c : cases) {
        document::Document page;
        for (auto& o : c.objects) page.objects.push_back(std::move(o));
        EXPECT_EQ(words_fixture::page_words(page), c.words) << c.name;
    }
}

// The bit-parallel common subsequence against the plain table, across several 64-bit blocks.
TEST(PdfImportWords, CommonSubsequenceMatchesThePlainTable) {
    std::mt19937 rng(7);
    for (std::size_t n : {0u, 1u, 5u, 63u, 64u, 65u, 130u, 300u}) {
        Words a, b;
        for (std::size_t i = 0; i < n; ++i) a.push_back(std::string(1, char('a' + rng() % 4)));
        for (std::size_t i = 0; i < n + 17; ++i) b.push_back(std::string(1, char('a' + rng() % 4)));
        std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
        for (std::size_t i = 1; i <= a.size(); ++i)
            for (std::size_t j = 1; j <= b.size(); ++j)
                t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
        EXPECT_EQ(words_fixture::lcs(a, b), t[a.size()][b.size()]) << n;
        EXPECT_EQ(words_fixture::lcs(b, a), t[a.size()][b.size()]) << n;
    }
    const auto m = words_fixture::bag_match({"a", "b", "b", "c"}, {"b", "c", "c", "d", "e"});
    EXPECT_EQ(m.common, 2u);
    EXPECT_DOUBLE_EQ(words_fixture::f1(m), 4.0 / 9.0);
}

}  // namespace
