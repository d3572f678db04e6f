// The passes over all imported pages: heading styles on large short paragraphs, and running
// headers and footers moved onto the master page "Imported" and drawn from there.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

#include "flow/page_fields.h"
#include "model/document.h"
#include "pdf/pdf_import_project.h"
#include "text/text.h"

namespace {

using namespace pdf_import;
using Names = std::vector<std::optional<std::string>>;

richtext::TextRun run(double size, std::string text) {
    richtext::TextRun r;
    r.size = size;
    r.text = std::move(text);
    return r;
}

// The Box kind matters: the same text in a Page frame is not taken as a running header or footer,
// as the "a body frame" case shows. The position is the translation in xform.
document::Object frame_at(richtext::RichText content, double x, double y) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{300};
    f.xform = geom::Affine::translate(x, y);
    f.content = std::move(content);
    return document::Object(std::move(f));
}

document::Object text_at(std::string text, double x, double y, double size = 10) {
    return frame_at(richtext::RichText{{richtext::Paragraph{{}, {run(size, std::move(text))}, {}}}}, x, y);
}

// The height sets the bands for running headers and footers: with limits at 18 % and 82 %, the top
// band of a 792-point page ends near 143 points and the bottom one starts near 649.
document::Document letter_page() {
    document::Document page;
    page.page_size = page::PageSize::Custom;
    page.page_custom = {612, 792};
    return page;
}

// At 79 characters this is short enough to pass the 80-character limit of a running header or
// footer. Tests of those place it 300 points down, between the two bands; moved into a band, it
// would itself repeat on every page and go to the master. It has 65 characters that are not white
// space, which is what counts toward the body size.
const std::string kBody = "Body text long enough to outweigh every heading on the page, as body text does.";

// ---- heading styles ---------------------------------------------------------------------------

TEST(Headings, DominantSizeOfAParagraph) {
    struct Case {
        const char* name;
        std::vector<richtext::TextRun> runs;
        // The size that wins, then the number of characters of all sizes together, not just of the
        // winning one. Nothing when there is no visible character.
        std::optional<std::pair<double, std::size_t>> expected;
    };
    // In the first case 10 wins by three characters to two and the count is 5. Sizes are rounded
    // to half points before they are compared: 10.25 and 10.3 become 10.5 and 10.2 becomes 10, so
    // 10.5 wins two to one. The control characters 0x08 and 0x0E lie just outside the ASCII white
    // space range 0x09 to 0x0D and count, which makes 4 with the letters a and b.
    const Case cases[] = {
        {"the size with most characters", {run(10, "abc"), run(12, "de")}, std::pair{10.0, std::size_t{5}}},
        {"a tie goes to the larger", {run(10, "ab"), run(12, "cd")}, std::pair{12.0, std::size_t{4}}},
        {"white space does not count", {run(10, "a \u00A0\u2003b\n"), run(12, "  c  ")}, std::pair{10.0, std::size_t{3}}},
        {"sizes to the nearest half point", {run(10.25, "a"), run(10.2, "b"), run(10.3, "c")},
         std::pair{10.5, std::size_t{3}}},
        {"a size that is no number counts as 0", {run(std::nan(""), "ab")}, std::pair{0.0, std::size_t{2}}},
        {"ASCII white space is tab to carriage return and the space", {run(10, "a\t\n\v\f\r b\x08\x0E")},
         std::pair{10.0, std::size_t{4}}},
        {"only white space", {run(10, " \t ")}, std::nullopt},
        {"no runs", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(headings::dom_size(c.runs), c.expected);
    }
}

TEST(Headings, LargeShortParagraphsGetTheirStyles) {
    struct Para {
        double size;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<Para> paras;  // after three body paragraphs at 10 points
        Names expected;
    };
    // At 130 characters this is too long for a heading. The three body paragraphs hold 195 visible
    // characters together, enough to keep 10 points the body size against the 135 at 16 points in
    // that case.
    const std::string long_text(130, 'x');
    // The largest size gives Title when one paragraph uses it; shared by two, it gives Heading 1
    // and the smaller sizes follow from there. There are three heading levels, so a fourth size
    // gets no style. With a body of 10 points, 11 and 11.5 are too close to it and 12 is large
    // enough. A paragraph that is too long does not count toward its size: "Short" is then alone
    // at 16 and becomes the title.
    const Case cases[] = {
        {"a title line and headings",
         {{24, "The title"}, {16, "First part"}, {16, "Second part"}, {16, "Third part"}},
         {"Title", "Heading 1", "Heading 1", "Heading 1"}},
        {"two at the largest size", {{24, "One"}, {24, "Two"}, {16, "Sub"}}, {"Heading 1", "Heading 1", "Heading 2"}},
        {"just above the body", {{11, "Eleven"}, {11.5, "Eleven and a half"}, {12, "Twelve"}}, {{}, {}, "Title"}},
        {"too long", {{16, long_text}, {16, "Short"}}, {{}, "Title"}},
        {"a fourth size below a title",
         {{30, "T"}, {24, "A"}, {20, "B"}, {16, "C"}, {14, "D"}},
         {"Title", "Heading 1", "Heading 2", "Heading 3", {}}},
        {"a fourth size below a shared top size",
         {{30, "T"}, {30, "U"}, {24, "A"}, {20, "B"}, {16, "C"}},
         {"Heading 1", "Heading 1", "Heading 2", "Heading 3", {}}},
        {"nothing large", {{10, "Plain"}}, {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body text is on the first page and the candidates are on the second, so the body
        // size has to come from all pages together. Judged alone, the second page would take one
        // of its own sizes as the body.
        std::vector<document::Document> pages(2, letter_page());
        for (int i = 0; i < 3; ++i) pages[0].push_object(text_at(kBody, 72, 100 + 20 * i));
        for (const Para& p : c.paras) pages[1].push_object(text_at(p.text, 72, 100, p.size));
        classify_headings(pages);
        Names got;
        for (const auto& o : pages[1].objects) got.push_back(o.get_if<document::ParagraphText>()->content.paragraphs[0].style_name);
        EXPECT_EQ(got, c.expected);
        for (const auto& o : pages[0].objects)
            EXPECT_FALSE(o.get_if<document::ParagraphText>()->content.paragraphs[0].style_name);
    }
}

TEST(Headings, BodyIsTheSizeOfMostCharactersTheLargerOnATie) {
    std::vector<document::Document> pages(1, letter_page());
    pages[0].push_object(text_at(std::string(50, 'a'), 72, 100, 10));
    pages[0].push_object(text_at(std::string(50, 'b'), 72, 200, 12));
    pages[0].push_object(text_at("Big", 72, 300, 20));
    classify_headings(pages);
    // With 10 as the body the 12-point text would be a heading too.
    const auto name = [&](std::size_t i) { return pages[0].objects[i].get_if<document::ParagraphText>()->content.paragraphs[0].style_name; };
    EXPECT_FALSE(name(0));
    EXPECT_FALSE(name(1));
    EXPECT_EQ(name(2), "Title");
}

// Both passes take the text as read once for them; what it names that is gone from the pages
// (fewer pages, fewer objects, another kind of object) is passed over.
TEST(Headings, TextReadOfOtherPagesNamesNothing) {
    std::vector<document::Document> pages = std::vector<document::Document>(3, letter_page());
    for (auto& page : pages) {
        page.push_object(text_at(kBody, 72, 300));
        page.push_object(text_at("Big", 72, 400, 20));
        page.push_object(text_at("Head", 72, 30));
    }
    // The text is read while all three pages are whole. Each change below then removes something
    // it names: the last page, two objects of the first page, and the "Big" frame of the middle
    // one.
    const std::vector<PageText> texts = read_page_texts(pages, page::PageLayout{});
    ASSERT_EQ(texts.size(), 3u);
    ASSERT_FALSE(texts[0].candidates.empty());
    pages.pop_back();
    pages[0].objects.resize(1);
    pages[1].objects[1] = document::Object(document::VectorPath{});
    classify_headings(pages, texts);
    EXPECT_FALSE(pages[0].objects[0].get_if<document::ParagraphText>()->content.paragraphs[0].style_name);
    // Of the three "Head" lines only the one on the second page is left, on one of two pages,
    // which is too few for a master.
    EXPECT_TRUE(extract_furniture_masters(pages, texts).empty());
    EXPECT_EQ(pages[0].objects.size(), 1u);
    EXPECT_EQ(pages[1].objects.size(), 3u);
}

// A running header read on three pages, one of which has since put another object in its place:
// the other two still make the master, and that object stays where it is.
TEST(Furniture, ObjectOfAnotherKindSinceTheReadingStays) {
    std::vector<document::Document> pages(3, letter_page());
    for (auto& page : pages) page.push_object(text_at("Head", 72, 30));
    const std::vector<PageText> texts = read_page_texts(pages, page::PageLayout{});
    // Two of three pages still carry the line, which is more than half and so enough for a master.
    pages[2].objects[0] = document::Object(document::VectorPath{});
    const auto masters = extract_furniture_masters(pages, texts);
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_TRUE(pages[0].objects.empty());
    EXPECT_TRUE(pages[1].objects.empty());
    ASSERT_EQ(pages[2].objects.size(), 1u);
    EXPECT_TRUE(pages[2].objects[0].get_if<document::VectorPath>());
}

TEST(Headings, OnlyTopLevelFramesAreConsidered) {
    std::vector<document::Document> pages(1, letter_page());
    pages[0].push_object(text_at(kBody, 72, 100));
    document::Group g;
    g.children.push_back(text_at("Grouped", 72, 200, 24));
    pages[0].push_object(document::Object(std::move(g)));
    document::TextObject point;
    point.content = richtext::RichText{{richtext::Paragraph{{}, {run(24, "Point")}, {}}}};
    pages[0].push_object(document::Object(std::move(point)));
    // At 24 points both texts are well above the 10-point body, so it is the group and the point
    // text, not the size, that keep them from being styled. Running headers differ here: a point
    // text can be one, as the "point text" case below shows.
    classify_headings(pages);
    EXPECT_FALSE(pages[0].objects[1].get_if<document::Group>()->children[0].get_if<document::ParagraphText>()->content.paragraphs[0].style_name);
    EXPECT_FALSE(pages[0].objects[2].get_if<document::TextObject>()->content.paragraphs[0].style_name);
}

TEST(Headings, StylesOnEveryPageLookLikeTheirFirstText) {
    // Every call makes a new buffer, so two blobs of the same byte are equal in content and differ
    // in address. Matching fonts across pages by pointer would fail here.
    const auto blob = [](std::uint8_t b) { return std::make_shared<const std::vector<std::uint8_t>>(4, b); };
    std::vector<document::Document> pages(3, letter_page());
    for (int i = 0; i < 3; ++i) pages[0].push_object(text_at(kBody, 72, 100 + 20 * i));
    pages[0].embedded_fonts = {blob(7)};
    pages[1].embedded_fonts = {blob(9), blob(7)};  // the same program, in another slot and buffer
    richtext::TextRun title = run(24, "The title");
    title.font = 3;
    title.embedded = 0;
    title.bold = true;
    title.color = color::Hsva::from_srgb(200, 0, 0);
    // The blank run comes first and has default attributes. The Title style must take its look
    // from the run with visible text, or it would lose the font, weight and colour set above.
    richtext::TextRun blank = run(24, "  ");
    pages[0].push_object(frame_at(richtext::RichText{{richtext::Paragraph{{}, {blank, title}, {}}}}, 72, 40));
    richtext::TextRun heading = run(16, "A part");
    heading.font = 2;
    heading.italic = true;
    pages[1].push_object(frame_at(richtext::RichText{{richtext::Paragraph{{}, {heading}, {}}}}, 72, 40));
    // Same size as the heading on the second page, with another font. Heading 1 takes the look of
    // the first text of its size in page order, so font 5 must not show up in the style.
    richtext::TextRun later = run(16, "Later part");
    later.font = 5;
    pages[2].push_object(frame_at(richtext::RichText{{richtext::Paragraph{{}, {later}, {}}}}, 72, 40));
    pages[2].named_styles.erase(pages[2].named_styles.begin() + 1);  // no "Title" there
    // Copied before the pass runs, to compare with afterwards. With "Title" erased, index 2 is
    // "Heading 2", which no paragraph uses and which must keep its run.
    const std::vector<richtext::NamedStyle> untouched = pages[2].named_styles;

    classify_headings(pages);
    // Gives a pointer into the page's own list, valid as long as that list is not changed; null
    // when the page has no style of that name.
    auto style = [&](std::size_t p, const char* name) -> const richtext::NamedStyle* {
        for (const auto& s : pages[p].named_styles)
            if (s.name == name) return &s;
        return nullptr;
    };
    struct Expect {
        std::size_t page;
        const char* name;
        double size;
        std::uint64_t font;
        std::optional<std::uint32_t> embedded;
        bool bold, italic;
    };
    // The embedded index belongs to a page, not to the whole document. The title was set with slot
    // 0 of the first page; the second page holds the same bytes in slot 1, so its Title must say
    // 1. Heading 1 has no embedded program and looks the same on all three pages.
    for (const Expect& e : {Expect{0, "Title", 24, 3, 0, true, false}, Expect{1, "Title", 24, 3, 1, true, false},
                            Expect{0, "Heading 1", 16, 2, {}, false, true}, Expect{1, "Heading 1", 16, 2, {}, false, true},
                            Expect{2, "Heading 1", 16, 2, {}, false, true}}) {
        SCOPED_TRACE(std::to_string(e.page) + " " + e.name);
        const auto* s = style(e.page, e.name);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->run.size, e.size);
        EXPECT_EQ(s->run.font, e.font);
        EXPECT_EQ(s->run.embedded, e.embedded);
        EXPECT_EQ(s->run.bold, e.bold);
        EXPECT_EQ(s->run.italic, e.italic);
    }
    EXPECT_EQ(style(0, "Title")->run.color, title.color);
    EXPECT_EQ(style(0, "Normal")->run, style(1, "Normal")->run);
    // A style that the page does not have is not added to it.
    EXPECT_FALSE(style(2, "Title"));
    EXPECT_EQ(style(2, "Heading 2")->run, untouched[2].run);
    // Paragraph attributes and runs of the styled paragraphs stay as they were.
    EXPECT_EQ(pages[1].objects[0].get_if<document::ParagraphText>()->content.paragraphs[0].runs[0], heading);
}

// ---- running headers and footers --------------------------------------------------------------

TEST(Furniture, NumberSplit) {
    using furniture::NumberSplit;
    struct Case {
        std::string text;
        std::optional<NumberSplit> expected;
    };
    // The text has to hold exactly one run of ASCII digits. The number is stored as a value, so
    // leading zeros are gone: "007x" gives 7 and "x". The largest signed 64-bit value still fits;
    // one more gives nothing instead of wrapping.
    const Case cases[] = {
        {"Page 12", NumberSplit{"Page ", 12, ""}},
        {"12", NumberSplit{"", 12, ""}},
        {"- 3 -", NumberSplit{"- ", 3, " -"}},
        {"007x", NumberSplit{"", 7, "x"}},
        {"9223372036854775807", NumberSplit{"", std::numeric_limits<std::int64_t>::max(), ""}},
        {"9223372036854775808", std::nullopt},
        {"Chapter 2 page 7", std::nullopt},
        {"no digits", std::nullopt},
        {"\u0663 Arabic-Indic three is no ASCII digit", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(furniture::number_of(c.text), c.expected);
    }
}

// What each page holds: (text, x, y) of the candidates, beside a body paragraph mid-page.
using Placed = std::vector<std::tuple<std::string, double, double>>;

// The body is pushed first, so it is object 0 on every page and the candidates start at 1; tests
// below rely on that order. on_page gets the index from 0, so a printed page number is p + 1.
std::vector<document::Document> furnished(std::size_t n, const std::function<Placed(std::size_t)>& on_page) {
    std::vector<document::Document> pages(n, letter_page());
    for (std::size_t p = 0; p < n; ++p) {
        pages[p].push_object(text_at(kBody, 72, 300));
        for (const auto& [text, x, y] : on_page(p)) pages[p].push_object(text_at(text, x, y));
    }
    return pages;
}

// Lists the texts in the order of the objects on the master pages and does not look at first-page
// variants. Each object there has to be a ParagraphText, since the pointer from get_if is used
// directly.
std::vector<std::string> master_texts(const std::vector<std::pair<std::string, document::Master>>& masters) {
    std::vector<std::string> out;
    for (const auto& [name, m] : masters)
        for (const auto& o : m.page.objects) out.push_back(o.get_if<document::ParagraphText>()->content.plain_text());
    return out;
}

// A text moves when it is found at about the same place on more than half of the pages, and on at
// least two: 3 of 5, 2 of 2 and 6 of 10 are enough; 2 of 5, 5 of 10 and a single page are not. A
// page number has to meet a further rule, since the master prints it through the field {#}.
TEST(Furniture, RepeatedTextMovesToTheMaster) {
    struct Case {
        const char* name;
        std::size_t pages;
        std::function<Placed(std::size_t)> on_page;
        std::vector<std::string> expected;  // the master's texts; none: nothing moved
    };
    const double top = 30, bottom = 760;
    // The returned function is called after this one has ended, so text, x and y have to be
    // captured by value.
    auto every = [](std::function<std::string(std::size_t)> text, double x, double y) {
        return [=](std::size_t p) { return Placed{{text(p), x, y}}; };
    };
    auto on = [](std::set<std::size_t> which, std::string text, double x, double y) {
        return [=](std::size_t p) { return which.contains(p) ? Placed{{text, x, y}} : Placed{}; };
    };
    const Case cases[] = {
        {"the same title on ten pages", 10, every([](auto) { return "Annual report"; }, 72, top), {"Annual report"}},
        {"Page 1 … Page 10", 10, every([](auto p) { return "Page " + std::to_string(p + 1); }, 300, bottom),
         {"Page {#}"}},
        // "{#}" would print 1 … 10 there: numbers at another offset stay as printed.
        {"numbers 3 … 12", 10, every([](auto p) { return std::to_string(p + 3); }, 300, bottom), {}},
        {"numbers 0 … 9", 10, every([](auto p) { return std::to_string(p); }, 300, bottom), {}},
        {"numbers 2 … 10 from the second page", 10,
         [=](auto p) { return p == 0 ? Placed{} : Placed{{std::to_string(p + 1), 300, bottom}}; }, {"{#}"}},
        {"a number that jumps", 10, every([](auto p) { return std::to_string(p == 2 ? 7 : p + 1); }, 300, bottom), {}},
        {"two numbers", 10, every([](auto p) { return "Chapter 1 page " + std::to_string(p + 1); }, 300, bottom), {}},
        {"prefixes that differ", 10, every([](auto p) { return (p % 2 ? "p. " : "P. ") + std::to_string(p + 1); }, 300, bottom), {}},
        {"3 of 5 pages", 5, on({0, 2, 4}, "Head", 72, top), {"Head"}},
        {"2 of 5 pages", 5, on({1, 3}, "Head", 72, top), {}},
        {"2 of 2 pages", 2, on({0, 1}, "Head", 72, top), {"Head"}},
        {"6 of 10 pages", 10, on({0, 1, 2, 3, 4, 9}, "Head", 72, top), {"Head"}},
        {"5 of 10 pages", 10, on({0, 1, 2, 3, 4}, "Head", 72, top), {}},
        {"4 points off joins", 10, [](auto p) { return Placed{{"Head", p < 5 ? 72.0 : 76.0, p < 5 ? 30.0 : 26.0}}; },
         {"Head"}},
        {"4.5 points off starts a group", 10, [](auto p) { return Placed{{"Head", p < 5 ? 72.0 : 76.5, 30.0}}; }, {}},
        {"19 % down is outside the band", 10, every([](auto) { return "Head"; }, 72, 0.19 * 792), {}},
        {"17 % down is inside", 10, every([](auto) { return "Head"; }, 72, 0.17 * 792), {"Head"}},
        {"83 % down is inside", 10, every([](auto) { return "Foot"; }, 72, 0.83 * 792), {"Foot"}},
        {"81 % down is not", 10, every([](auto) { return "Foot"; }, 72, 0.81 * 792), {}},
        {"one page", 1, every([](auto) { return "Head"; }, 72, top), {}},
        {"far off to the left", 4, every([](auto) { return "Head"; }, -1e300, top), {"Head"}},
        {"infinitely far", 4, every([](auto) { return "Head"; }, -HUGE_VAL, top), {}},
        {"81 characters", 4, every([](auto) { return std::string(81, 'h'); }, 72, top), {}},
        {"header and footer", 4,
         [](auto p) { return Placed{{"Head", 72, 30}, {"- " + std::to_string(p + 1) + " -", 300, 770}}; },
         {"Head", "- {#} -"}},
        {"two candidates of one page form two groups", 3,
         [](auto) { return Placed{{"A", 72, 30}, {"B", 73, 31}}; }, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<document::Document> pages = furnished(c.pages, c.on_page);
        std::size_t before = 0;
        for (const auto& p : pages) before += p.objects.size();
        const page::PageLayout layout;
        const auto masters = extract_furniture_masters(pages, layout);
        EXPECT_EQ(master_texts(masters), c.expected);
        std::size_t after = 0;
        for (const auto& p : pages) after += p.objects.size();
        if (c.expected.empty()) {
            EXPECT_TRUE(masters.empty());
            EXPECT_EQ(after, before);
            for (const auto& p : pages) EXPECT_FALSE(p.master);
        } else {
            ASSERT_EQ(masters.size(), 1u);
            EXPECT_EQ(masters[0].first, "Imported");
            EXPECT_FALSE(masters[0].second.even);
            EXPECT_LT(after, before);
            for (const auto& p : pages) EXPECT_EQ(p.objects.front().get_if<document::ParagraphText>()->content.plain_text(), kBody);
        }
    }
}

TEST(Furniture, OtherObjectsAndPlacementsAreNoCandidates) {
    struct Case {
        const char* name;
        std::function<document::Object()> make;
        bool moved;
    };
    // A candidate has one paragraph with visible text; blank paragraphs after it are ignored. Its
    // transform may scale a little, as 1.005 does, but may not turn. White space inside the text
    // counts toward the 80-character limit, unlike in dom_size: 40 letters, two spaces and 40
    // letters make 82.
    const Case cases[] = {
        {"point text", [] {
             document::TextObject t;
             t.xform = geom::Affine::translate(72, 30);
             t.content = richtext::RichText{{richtext::Paragraph{{}, {run(10, "Head")}, {}}}};
             return document::Object(std::move(t));
         }, true},
        {"a body frame", [] {
             document::Object o = text_at("Head", 72, 30);
             o.get_if<document::ParagraphText>()->frame.kind = document::FrameKind::Page{300};
             return o;
         }, false},
        {"a turned frame", [] {
             document::Object o = text_at("Head", 72, 30);
             o.get_if<document::ParagraphText>()->xform.b = 0.5;
             return o;
         }, false},
        {"a frame scaled a little", [] {
             document::Object o = text_at("Head", 72, 30);
             o.get_if<document::ParagraphText>()->xform.a = 1.005;
             return o;
         }, true},
        {"two paragraphs", [] {
             return frame_at(richtext::RichText{{richtext::Paragraph{{}, {run(10, "Head")}, {}},
                                                 richtext::Paragraph{{}, {run(10, "more")}, {}}}},
                             72, 30);
         }, false},
        {"an empty trailing paragraph", [] {
             return frame_at(richtext::RichText{{richtext::Paragraph{{}, {run(10, "Head")}, {}}, richtext::Paragraph{}}}, 72, 30);
         }, true},
        {"white space only", [] { return text_at(" \u00A0 ", 72, 30); }, false},
        {"a paragraph of white space after the text", [] {
             return frame_at(richtext::RichText{{richtext::Paragraph{{}, {run(10, "Head")}, {}},
                                                 richtext::Paragraph{{}, {run(10, " \u00A0 ")}, {}}}},
                             72, 30);
         }, true},
        {"80 characters", [] { return text_at(std::string(80, 'h'), 72, 30); }, true},
        {"80 visible characters, 82 in all", [] { return text_at(std::string(40, 'h') + "  " + std::string(40, 'h'), 72, 30); },
         false},
        // Runs read apart would count the halves of a character split between them as several:
        // the joined text is what counts.
        {"80 characters, one split between runs", [] {
             // The bytes E2 80 and 94 together are one UTF-8 character, so the text is 79 + 1 = 80
             // characters long.
             return frame_at(richtext::RichText{{richtext::Paragraph{
                                 {}, {run(10, std::string(79, 'h') + "\xE2\x80"), run(10, "\x94")}, {}}}},
                             72, 30);
         }, true},
        {"a white character split between runs after the text", [] {
             // E3 80 80 is U+3000, the ideographic space. Joined, the second paragraph is blank
             // and ignored; read run by run, its pieces are no valid characters and would not look
             // blank.
             return frame_at(richtext::RichText{{richtext::Paragraph{{}, {run(10, "Head")}, {}},
                                                 richtext::Paragraph{{}, {run(10, "\xE3\x80"), run(10, "\x80")}, {}}}},
                             72, 30);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<document::Document> pages(3, letter_page());
        for (auto& p : pages) p.push_object(c.make());
        const auto masters = extract_furniture_masters(pages, page::PageLayout{});
        EXPECT_EQ(masters.size(), c.moved ? 1u : 0u);
        for (const auto& p : pages) EXPECT_EQ(p.objects.size(), c.moved ? 0u : 1u);
    }
}

TEST(Furniture, EachPageMeasuresTheBandsOnItsOwnHeight) {
    // Landscape pages are 612 high when turned: 0.18 × 612 ≈ 110, so 120 points down is outside
    // there and inside on an upright Letter page (0.18 × 792 ≈ 143).
    std::vector<document::Document> pages = furnished(4, [](auto) { return Placed{{"Head", 72, 120}}; });
    for (auto& p : pages) p.orientation = page::Orientation::Landscape;
    EXPECT_TRUE(extract_furniture_masters(pages, page::PageLayout{}).empty());
    pages = furnished(4, [](auto) { return Placed{{"Head", 72, 120}}; });
    EXPECT_EQ(extract_furniture_masters(pages, page::PageLayout{}).size(), 1u);

    // A landscape first page keeps its line; the three upright pages still give theirs up.
    pages = furnished(4, [](auto) { return Placed{{"Head", 72, 120}}; });
    pages[0].orientation = page::Orientation::Landscape;
    // Three of four pages is still more than half, so one page whose line lies outside its band
    // does not stop the master.
    EXPECT_EQ(extract_furniture_masters(pages, page::PageLayout{}).size(), 1u);
    EXPECT_EQ(pages[0].objects.size(), 2u);
    for (std::size_t p = 1; p < pages.size(); ++p) EXPECT_EQ(pages[p].objects.size(), 1u);

    // A small cover does not stretch the bottom band of the Letter pages up into their bodies: a
    // paragraph repeated 500 points down on them (more than 82 % of the cover's 400) stays.
    pages = furnished(6, [](auto p) { return p == 0 ? Placed{} : Placed{{"Repeated body line", 72, 500}}; });
    pages[0].page_custom = {300, 400};
    EXPECT_TRUE(extract_furniture_masters(pages, page::PageLayout{}).empty());
    for (std::size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(pages[p].objects.size(), p == 0 ? 1u : 2u);
}

// A footer set in two runs, "Page " in bold and the number: the master's field stands for the
// whole text, so each page shows its number once.
TEST(Furniture, ANumberInARunOfItsOwnIsNotDrawnBesideTheField) {
    std::vector<document::Document> pages(4, letter_page());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        richtext::TextRun page_word = run(10, "Page ");
        page_word.bold = true;
        pages[p].push_object(text_at(kBody, 72, 300));
        // The text to match is that of the runs joined. The last run adds a trailing space, which
        // is not part of the master's "Page {#}".
        pages[p].push_object(frame_at(
            richtext::RichText{{richtext::Paragraph{{}, {page_word, run(10, std::to_string(p + 1)), run(10, " ")}, {}}}},
            300, 770));
    }
    const auto masters = extract_furniture_masters(pages, page::PageLayout{});
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(master_texts(masters), (std::vector<std::string>{"Page {#}"}));
    const text::FontLibrary fonts;
    for (unsigned number : {1u, 3u}) {
        // Resolving puts the page's number where {#} stands. Had the number's own run been kept
        // beside the field, the text would show a number twice.
        const auto objects = document::resolve_master_objects(masters[0].second.page, number, 4, fonts);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].get_if<document::ParagraphText>()->content.plain_text(), "Page " + std::to_string(number));
    }
}

// A header and a page-number footer on pages 2 … 10, both set in the same embedded program
// that every page holds in its second slot.
TEST(Furniture, MovedHeadersAreDrawnThroughTheMasterInTheirOwnFonts) {
    const auto other = std::make_shared<const std::vector<std::uint8_t>>(8, 1);
    const auto program = std::make_shared<const std::vector<std::uint8_t>>(8, 2);
    // The footer is pushed before the header, and the master keeps that order, not the order down
    // the page.
    std::vector<document::Document> pages = furnished(10, [](std::size_t p) {
        if (p == 0) return Placed{};
        return Placed{{"Page " + std::to_string(p + 1), 300, 770}, {"Running head", 72, 30}};
    });
    for (auto& page : pages) {
        // Each page its own copy of the bytes, as pages read from a file have.
        page.embedded_fonts = {other, std::make_shared<const std::vector<std::uint8_t>>(*program)};
        for (std::size_t i = 1; i < page.objects.size(); ++i)
            page.objects[i].get_if<document::ParagraphText>()->content.paragraphs[0].runs[0].embedded = 1;
    }
    const auto masters = extract_furniture_masters(pages, page::PageLayout{});
    ASSERT_EQ(masters.size(), 1u);
    const document::Master& m = masters[0].second;
    EXPECT_EQ(master_texts(masters), (std::vector<std::string>{"Page {#}", "Running head"}));

    // The master's own fonts: the one program, once; its runs point there.
    ASSERT_EQ(m.page.embedded_fonts.size(), 1u);
    // Nine pages bring nine separate buffers of equal bytes, and comparing by content folds them
    // into one. The program in slot 0 is not used by a moved run, so it is left out, and the runs
    // that said 1 have to say 0 now.
    EXPECT_EQ(*m.page.embedded_fonts[0], *program);
    for (const auto& o : m.page.objects)
        EXPECT_EQ(o.get_if<document::ParagraphText>()->content.paragraphs[0].runs[0].embedded, 0u);
    // Distinct seqs, from the master page's own count.
    ASSERT_EQ(m.page.objects.size(), 2u);
    EXPECT_EQ(m.page.objects[0].seq(), 1u);
    EXPECT_EQ(m.page.objects[1].seq(), 2u);
    EXPECT_EQ(m.page.next_seq, 3u);

    // The first page names the master and the others follow it; nothing moved lay on page 1, so
    // its first-page variant is empty, and the lookup shows header and footer on pages 2 … 10 only.
    EXPECT_EQ(pages[0].master, "Imported");
    ASSERT_TRUE(m.first);
    EXPECT_TRUE(m.first->objects.empty());
    const text::FontLibrary fonts;
    auto name_of = [&](std::size_t i) -> const std::optional<std::string>& { return pages[i].master; };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) EXPECT_FALSE(pages[i].master);
        // Pages after the first name no master and still get one, so the name set on page 1
        // carries forward. The lookup takes the index from 0, while the field needs the printed
        // number i + 1.
        const document::Document* shown = document::master_for_page(i, name_of, masters, false, false);
        ASSERT_TRUE(shown);
        const auto objects = document::resolve_master_objects(*shown, static_cast<unsigned>(i + 1), 10, fonts);
        std::vector<std::string> texts;
        for (const auto& o : objects) texts.push_back(o.get_if<document::ParagraphText>()->content.plain_text());
        if (i == 0) {
            EXPECT_TRUE(texts.empty());
        } else {
            EXPECT_EQ(texts, (std::vector<std::string>{"Page " + std::to_string(i + 1), "Running head"}));
        }
        EXPECT_EQ(pages[i].objects.size(), 1u);  // the body alone is left
    }
}

// The first page shows what each repeated group showed there: a running head on every page
// stays on it, a table's header repeated from page 2 on is not drawn over page 1.
TEST(Furniture, TheFirstPageVariantIsDecidedPerGroup) {
    std::vector<document::Document> pages = furnished(5, [](std::size_t p) {
        Placed placed{{"Running head", 72, 30}};
        // At 80 points down, inside the top band, and on four of five pages, the table header
        // qualifies for the master; only the first-page variant leaves it out.
        if (p > 0) placed.emplace_back("Issue Owner Status", 72, 80);
        return placed;
    });
    const auto masters = extract_furniture_masters(pages, page::PageLayout{});
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(master_texts(masters), (std::vector<std::string>{"Running head", "Issue Owner Status"}));
    const text::FontLibrary fonts;
    auto name_of = [&](std::size_t i) -> const std::optional<std::string>& { return pages[i].master; };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const document::Document* shown = document::master_for_page(i, name_of, masters, false, false);
        ASSERT_TRUE(shown);
        std::vector<std::string> texts;
        for (const auto& o : document::resolve_master_objects(*shown, static_cast<unsigned>(i + 1), 5, fonts))
            texts.push_back(o.get_if<document::ParagraphText>()->content.plain_text());
        if (i == 0) {
            EXPECT_EQ(texts, (std::vector<std::string>{"Running head"}));
        } else {
            EXPECT_EQ(texts, (std::vector<std::string>{"Running head", "Issue Owner Status"}));
        }
    }
}

TEST(Furniture, AHeaderOnTheFirstPageLeavesNoFirstVariant) {
    std::vector<document::Document> pages = furnished(4, [](auto) { return Placed{{"Head", 72, 30}}; });
    const auto masters = extract_furniture_masters(pages, page::PageLayout{});
    ASSERT_EQ(masters.size(), 1u);
    // The one group was on page 1 too, so the main variant already suits that page and a separate
    // one would hold the same objects.
    EXPECT_FALSE(masters[0].second.first);
    auto name_of = [&](std::size_t i) -> const std::optional<std::string>& { return pages[i].master; };
    // Comparing addresses shows that each page, the first included, gets the main variant itself
    // and not a copy.
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(document::master_for_page(i, name_of, masters, false, false), &masters[0].second.page);
}

}  // namespace
