// Word Count, the status bar's texts and the ribbon tabs.
#include "ui/shell/status.h"

#include <gtest/gtest.h>

#include "ui/menu_rig.h"

#include "ui/canvas/fulltext.h"
#include "ui/headless_ui.h"

namespace {

// Checks the texts and numbers behind the status bar, mostly by calling plain functions with fixed
// inputs. Word counts are taken over pages built here from lists of strings, first directly and
// then through a memory that keeps its result for a while. Pointer and zoom texts are compared
// character by character, so padding matters as much as the digits. The last test instead runs a
// headless interface, clicks a drawn label and reads the view back.
document::Object frame(std::vector<std::string> paragraphs) {
    document::ParagraphText f;
    // Drops whatever a new frame starts with, so the paragraph count comes from the strings alone.
    f.content.paragraphs.clear();
    for (const std::string& p : paragraphs)
        f.content.paragraphs.push_back(richtext::RichText::plain(p, 0, 12, richtext::default_text_color()).paragraphs[0]);
    return document::Object(std::move(f));
}

// Each expectation lists words, characters, characters without spaces and paragraphs, then pages.
// "one two" and "three" give 7 + 5 characters plus 1 for the break between them, so 13, and 6 + 5
// = 11 without spaces. A paragraph of blanks adds its 2 characters but is not counted as a
// paragraph.
TEST(WordCount, CountsEveryPageAndShowsFiveRows) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::vector<std::string>>> pages;  // frames of paragraphs per page
        ui::WordCount want;
    } cases[] = {
        {"empty document", {{}}, {{0, 0, 0, 0}, 1}},
        {"one frame, two paragraphs", {{{"one two", "three"}}}, {{3, 13, 11, 2}, 1}},
        {"frames on two pages", {{{"a b"}}, {{"  ", "c"}}}, {{3, 3 + 4, 3, 2}, 2}},
    };
    for (const Case& c : cases) {
        std::vector<ui::Page> pages;
        for (const auto& frames : c.pages) {
            document::Document d;
            for (const auto& f : frames) d.push_object(frame(f));
            pages.emplace_back(std::move(d));
        }
        EXPECT_EQ(ui::count_words(pages), c.want) << c.name;
    }
    const auto rows = ui::word_count_rows({{3, 13, 11, 2}, 1});
    const std::vector<std::pair<std::string, std::uint64_t>> want{
        {"Words", 3}, {"Characters", 13}, {"Characters (no spaces)", 11}, {"Paragraphs", 2}, {"Pages", 1}};
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rows[i].first, want[i].first);
        EXPECT_EQ(rows[i].second, want[i].second);
    }
}

// The clock is passed in, so no waiting is needed. The count made at 10.0 is still returned at
// 10.9 and replaced at 11.0, which starts a new second: the page added after that shows at 12.0,
// not at 11.5.
TEST(WordCount, KeepsItsCountForASecond) {
    ui_test::HeadlessUi headless;
    ui::Memory& memory = headless.memory();
    std::vector<ui::Page> pages;
    pages.emplace_back(document::Document{});
    pages[0].doc.push_object(frame({"one two"}));
    EXPECT_EQ(ui::word_count_at(memory, pages, 10.0).stats.words, 2u);
    pages[0].doc.push_object(frame({"three"}));
    EXPECT_EQ(ui::word_count_at(memory, pages, 10.9).stats.words, 2u);  // typing within the second
    EXPECT_EQ(ui::word_count_at(memory, pages, 11.0).stats.words, 3u);
    pages.emplace_back(document::Document{});
    EXPECT_EQ(ui::word_count_at(memory, pages, 11.5).pages, 1u);
    EXPECT_EQ(ui::word_count_at(memory, pages, 12.0).pages, 2u);
}

// A shown coordinate is (pointer − offset) ÷ zoom, so 124.68 gives (124.68 − 100) ÷ 2 = 12.34,
// shown as 12.3. Numbers are padded to seven characters; 123456.0 needs eight and widens the text
// instead of being cut.
TEST(StatusBar, PointerAndZoomTexts) {
    view::Viewport v;
    v.offset = {100, 50};
    v.zoom = 2;
    struct Case {
        std::optional<geom::Point> pointer;
        std::string want;
    } cases[] = {
        {geom::Point{100 + 12.34 * 2, 50 + 5 * 2}, "X:    12.3   Y:     5.0"},
        {std::nullopt, "X:       \u2014   Y:       \u2014"},
        {geom::Point{0, 0}, "X:   -50.0   Y:   -25.0"},
        {geom::Point{100 + 2 * 123456.0, 50}, "X: 123456.0   Y:     0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::pointer_text(c.pointer, v), c.want);
    struct Zoom {
        double scale;
        const char* want;
    } zooms[] = {{1.5, "Zoom: 150%"}, {1.0, "Zoom: 100%"}, {0.05, "Zoom: 5%"}, {0.333, "Zoom: 33%"}, {64, "Zoom: 6400%"}};
    for (const Zoom& z : zooms) EXPECT_EQ(ui::zoom_text(z.scale), z.want);
}

// The full-text zoom is the screen width less 96 points of margin (at least 40) over the column
// width (at least 1), as the column is drawn.
TEST(StatusBar, FullTextZoomIsTheScaleTheColumnIsDrawnAt) {
    struct Case {
        double W, column;
        const char* want;
    } cases[] = {
        {1280, 592, "Zoom: 200%"},    // (1280 − 96) ÷ 592
        {1280, 540, "Zoom: 219%"},    // 1184 ÷ 540
        {2000, 1000, "Zoom: 190%"},   // 1904 ÷ 1000
        {100, 540, "Zoom: 7%"},       // a screen narrower than its margins: 40 ÷ 540
        {600, 0, "Zoom: 50400%"},     // a column of no width counts as 1 point
    };
    for (const Case& c : cases) EXPECT_EQ(ui::zoom_text(ui::full_text_zoom(c.W, c.column)), c.want) << c.W;
}

// "Fit Width" makes the page as wide as the canvas and keeps fitting it.
TEST(StatusBarPass, FitWidthMakesThePageAsWideAsTheCanvas) {
    ui_test::MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    // A zoom the fit would not produce by itself, so the later comparison with 3 proves that the
    // click changed it.
    r.app.view.zoom = 3;
    r.pass();
    r.pass();
    ASSERT_EQ(r.app.view.fit, view::Fit::None);
    ASSERT_TRUE(r.click_text("Fit Width"));
    EXPECT_EQ(r.app.view.fit, view::Fit::PageWidth);
    EXPECT_NE(r.app.view.zoom, 3.0);
    EXPECT_NEAR(r.app.view.zoom * r.app.view.page_w, r.app.view.work.width(), 1e-6);
}

}  // namespace
