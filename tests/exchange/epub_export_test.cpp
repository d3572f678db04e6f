/*
 * Builds small documents in memory, exports them as EPUB books and compares the markup, names and
 * bytes that come out. In the package tests paragraphs go into a body frame, the pages through
 * EpubExport::book() to the exporter, and open_book() unpacks the archive into a Book whose files
 * are looked up by name. The string tests call the exporter's helpers directly, without a package.
 * A fixed line breaker stands behind the fixture, so positions, widths and anchors can be worked
 * out by hand from the frame constants. Objects are tied to the page's wrapping lists by their seq
 * numbers. The last test hands a mixed book to an external validator where one is installed.
 */
#include "exchange/epub_export.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "exchange/epub_export_detail.h"
#include "file/zip_archive.h"
#include "temp_dir.h"
#include "test_layout.h"
#include "text/text.h"
#include "zip_fixture.h"

namespace {

using document::Document;
using document::FrameKind;
using document::Object;
using document::ParagraphText;
using richtext::ListKind;
using richtext::Paragraph;
using richtext::TextRun;

// ---- building documents ----

TextRun run(std::string text, double size = 10) {
    // The size of 10 gives the 10-point line distance that the anchoring tests calculate with.
    TextRun r;
    r.text = std::move(text);
    r.size = size;
    r.font = 99;  // beyond every library here: no face name
    r.color = color::Hsva::from_srgb(0, 0, 0);
    return r;
}

// The style is given by name only and no NamedStyle is needed: the exporter picks the heading
// element from names such as "Title" or "Heading 1". The list kind is set on the paragraph itself.
Paragraph para(std::string text, std::optional<std::string> style = std::nullopt, ListKind list = ListKind::None) {
    Paragraph p;
    p.runs.push_back(run(std::move(text)));
    p.style_name = std::move(style);
    p.style.list = list;
    return p;
}

// Makes two runs, the words and then a reference whose note field holds the key into the notes
// map. The literal "1" is what appears when the note has no number in the index, as the runs test
// shows with note 77.
Paragraph note_ref(std::uint32_t note, std::string before = "see") {
    Paragraph p = para(std::move(before));
    TextRun r = run("1");
    r.note = note;
    p.runs.push_back(r);
    return p;
}

// The body frame of the fixtures: 200 points wide at (50, 50), no inset. With the fixed line
// breaker and 10-point text a line holds 40 characters and lines are 10 points apart.
constexpr double kFrameX = 50, kFrameY = 50, kFrameW = 200;

// The flow number is what sets this frame apart from text_box(), which sets none: a frame in a
// flow supplies the chapter text, while a box on the same page becomes an aside. The translation
// places the frame's top left corner at (50, 50) on the page.
ParagraphText body_frame(std::vector<Paragraph> paras, std::uint32_t seq = 1) {
    ParagraphText f;
    f.frame.kind = FrameKind::Page{kFrameW};
    f.frame.height = 600;
    f.content.paragraphs = std::move(paras);
    f.flow = 1;
    f.id = seq;
    f.seq = seq;
    f.xform = geom::Affine::translate(kFrameX, kFrameY);
    return f;
}

// The body takes seq 1, so objects added to such a page get other numbers; the wrapping lists pick
// objects out by seq.
Document page_with_body(std::vector<Paragraph> paras) {
    Document d;
    d.objects.emplace_back(body_frame(std::move(paras)));
    return d;
}

// A path has no picture file of its own, so the book holds it as a PNG, which makes it the
// simplest object for testing placement.
document::VectorPath box(double x0, double y0, double x1, double y1, std::uint32_t seq) {
    document::VectorPath p = document::VectorPath::rect({x0, y0}, {x1, y1}, document::FillStyle::solid({}),
                                                        std::nullopt, 0);
    p.seq = seq;
    return p;
}

// The width belongs to the frame kind and the height is fixed at 40, whatever text is inside.
ParagraphText text_box(std::vector<Paragraph> paras, double x, double y, double w, std::uint32_t seq) {
    ParagraphText f;
    f.frame.kind = FrameKind::Box{w};
    f.frame.height = 40;
    f.content.paragraphs = std::move(paras);
    f.seq = seq;
    f.xform = geom::Affine::translate(x, y);
    return f;
}

// The column count comes from the first row, so each row needs as many cells as the first,
// counting the cells hidden under a span. Columns are 40 points wide and rows 20 high; no cells at
// all gives no columns.
document::TableObject table_of(std::vector<std::vector<document::TableCell>> cells, double x, double y,
                               std::uint32_t seq) {
    document::TableObject t;
    t.col_widths.assign(cells.empty() ? 0 : cells[0].size(), 40.0);
    t.row_heights.assign(cells.size(), 20.0);
    t.cells = std::move(cells);
    t.xform = geom::Affine::translate(x, y);
    t.seq = seq;
    return t;
}

// Spans of 0 by 0 stand for a cell covered by a neighbour's span. It still takes its place in the
// row, but the export writes no td for it.
document::TableCell cell(std::string text, std::uint32_t cols = 1, std::uint32_t rows = 1) {
    document::TableCell c;
    c.content.paragraphs.push_back(para(std::move(text)));
    c.col_span = cols;
    c.row_span = rows;
    return c;
}

// A placed picture of w × h points at (x, y): 2 × 2 pixels scaled up, with the given file bytes.
document::ImageObject picture(double x, double y, double w, double h, std::string ext,
                              std::vector<std::uint8_t> bytes, std::uint32_t seq) {
    // The buffer holds 2 × 2 pixels of four bytes, 16 in all. The picture is 2 units wide before
    // its transform, so the scale is w / 2: a width of 140 points needs a factor of 70.
    document::ImageObject i;
    i.image.width = 2;
    i.image.height = 2;
    i.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{200});
    i.xform = geom::Affine::translate(x, y) * geom::Affine::scale(w / 2, h / 2);
    i.ext = std::move(ext);
    i.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    i.seq = seq;
    return i;
}

// Only the openings of such files, with no picture data behind them. That is enough for a test of
// file types, and whatever has to be drawn comes from the pixels picture() supplies.
const std::vector<std::uint8_t> kJpegStart{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
const std::vector<std::uint8_t> kWebp{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'};

// ---- reading books ----

struct Book {
    // The names keep the archive's order, which the map loses by sorting, so tests of entry order
    // and chapter order read names and lookups go through files.
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> names;
    std::map<std::string, std::string> files;

    // An absent entry reads as an empty string, so a test can ask for a file that should not exist
    // and compare with "". The static string keeps the returned reference valid after the call.
    const std::string& operator[](const std::string& name) const {
        static const std::string none;
        const auto it = files.find(name);
        return it == files.end() ? none : it->second;
    }
    // Every chapter's text, in order.
    std::string chapters() const {
        std::string all;
        for (const auto& n : names)
            if (n.starts_with("OEBPS/c")) all += files.at(n);
        return all;
    }
};

// Reports problems as test failures but still returns what it could read. The bytes move into the
// Book first, so the archive is opened over the copy that is kept.
Book open_book(std::vector<std::uint8_t> bytes) {
    Book b;
    b.bytes = std::move(bytes);
    auto archive = zip_archive::Archive::open(b.bytes);
    // The error text is evaluated only when the expectation fails, so asking for it here does no
    // harm to a good result.
    EXPECT_TRUE(archive.has_value()) << archive.error();
    if (!archive) return b;
    for (std::size_t i = 0; i < archive->size(); ++i) {
        const std::string name(archive->name(i));
        auto entry = archive->open_entry(i);
        EXPECT_TRUE(entry.has_value());
        if (!entry) continue;
        auto got = zip_archive::read_entry(std::move(*entry), std::uint64_t{1} << 26, true);
        EXPECT_TRUE(got.has_value());
        if (!got) continue;
        // Name and content are recorded together, after both reads succeeded. That keeps each name
        // in the list present in the map, which the at() call in chapters() needs.
        b.names.push_back(name);
        b.files[name] = std::string(got->bytes.begin(), got->bytes.end());
    }
    return b;
}

// A new fixture is made for each test, and its fixed layout stays in being while the test runs.
// Line lengths and baselines in the expected results hold only with it.
struct EpubExport : ::testing::Test {
    test_layout::FixedLayout fixed;
    text::FontLibrary fonts;

    // A failed export is reported and then passed on as an empty archive, so the caller gets an
    // empty Book and its lookups give "" instead of the test stopping with an exception.
    Book book(const std::vector<Document>& pages, const std::map<std::uint32_t, notes::Note>& notes = {}) {
        auto bytes = epub_export::export_epub({}, pages, {}, notes, {}, fonts);
        EXPECT_TRUE(bytes.has_value()) << bytes.error();
        return open_book(bytes ? std::move(*bytes) : std::vector<std::uint8_t>{});
    }
};

// Where a fragment stands among the body paragraphs: the text between the <body> tags with
// every paragraph shown as "P:<text>" and every figure as "F", one per line.
std::string flow_of(const std::string& chapter) {
    // Tables are listed as "T" and text box asides as "A". Only p elements with plain text inside
    // count as paragraphs; headings, list items and paragraphs with inline markup leave no line,
    // so a chapter with the heading "Two" and the text "y" gives just "P:y". Matches come in
    // document order, which is what the callers compare.
    std::string out;
    static const std::regex item(R"(<p[^>]*>([^<]*)</p>|<figure|<table>|<aside class="tbox)");
    for (auto it = std::sregex_iterator(chapter.begin(), chapter.end(), item); it != std::sregex_iterator(); ++it) {
        const std::string m = (*it)[0];
        if (m.starts_with("<p")) out += "P:" + (*it)[1].str() + "\n";
        else if (m == "<figure") out += "F\n";
        else if (m == "<table>") out += "T\n";
        else out += "A\n";
    }
    return out;
}

// The reason is written only on failure and only if the caller gave a place for it, so the string
// stays empty for good XML.
bool well_formed(const std::string& xml, std::string* why = nullptr) {
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
    if (!r && why) *why = r.description();
    return bool(r);
}

// ---- strings ----

TEST(EpubStrings, EscapingAndClassNames) {
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // "\x0Cbreak" in one piece would read the b as part of the number.
    const std::pair<std::string, std::string> escapes[] = {
        {"a<b&c>d", "a&lt;b&amp;c&gt;d"},
        {"say \"hi\" 'there'", "say \"hi\" 'there'"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"page\x0C" "break\x01", "pagebreak"},          // controls XML forbids are dropped
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},           // U+FFFE, U+FFFF
        {"bad \xC3 byte", "bad \xEF\xBF\xBD byte"},      // broken UTF-8 becomes U+FFFD
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& [in, want] : escapes) EXPECT_EQ(epub_export::esc(in), want) << in;

    // Spaces and ASCII punctuation are dropped while letters beyond ASCII stay. A name with
    // nothing left becomes "style", so the class is never empty.
    const std::pair<std::string, std::string> ids[] = {
        {"Heading 1", "Heading1"}, {"Quote (small)", "Quotesmall"}, {".,;", "style"},
        {"", "style"}, {"\xC3\x9C" "berschrift 2", "\xC3\x9C" "berschrift2"},
    };
    for (const auto& [in, want] : ids) EXPECT_EQ(epub_export::class_id(in), want) << in;
}

TEST(EpubStrings, StyleSheetRulesOfNamedStyles) {
    // The font files need not exist, since only the face names are used. Fonts 0 and 1 are these
    // two entries; 99 is past the end and so gives no font-family.
    text::FontLibrary fonts({{"Serif & Co", "/nonexistent.ttf", 0}, {"O'Brien", "/nonexistent.ttf", 0}});
    struct Case {
        std::string name;
        double size;
        std::uint64_t font;
        color::Hsva color;
        bool bold, italic;
        richtext::Align align;
        std::string rule;
    };
    const color::Hsva black{}, red = color::Hsva::from_srgb(255, 0, 0);
    // Sizes are percentages of 16 points: 12 / 16 is 75%, and 24 / 16 is 150%. A size of 1 would
    // be 6.25% and is raised to 10%. The halves are 10 / 16 = 62.5, which goes down to 62, and 14
    // / 16 = 87.5, which goes up to 88. Black, left alignment and a font without a name write no
    // property.
    const Case cases[] = {
        {"Body", 12, 99, black, false, false, richtext::Align::Left, ".Body{font-size:75%;}"},
        {"Big", 24, 99, black, false, false, richtext::Align::Left, ".Big{font-size:150%;}"},
        {"Tiny", 1, 99, black, false, false, richtext::Align::Left, ".Tiny{font-size:10%;}"},
        // Halves round to even, as printf does.
        {"Ten", 10, 99, black, false, false, richtext::Align::Left, ".Ten{font-size:62%;}"},
        {"Fourteen", 14, 99, black, false, false, richtext::Align::Left, ".Fourteen{font-size:88%;}"},
        {"Heading 1", 16, 99, red, true, true, richtext::Align::Center,
         ".Heading1{font-size:100%;color:#FF0000;font-weight:bold;font-style:italic;text-align:center;}"},
        // The sheet is CSS, not XML: no entities; an apostrophe is escaped for the string.
        {"Amp", 16, 0, black, false, false, richtext::Align::Justify,
         ".Amp{font-family:'Serif & Co';font-size:100%;text-align:justify;}"},
        {"Irish", 16, 1, black, false, false, richtext::Align::Right,
         ".Irish{font-family:'O\\'Brien';font-size:100%;text-align:right;}"},
        // A class beginning with a digit needs an escaped selector.
        {"2 columns", 16, 99, black, false, false, richtext::Align::Left, ".\\32 columns{font-size:100%;}"},
    };
    for (const Case& c : cases) {
        richtext::NamedStyle st;
        st.name = c.name;
        st.run.size = c.size;
        st.run.font = c.font;
        st.run.color = c.color;
        st.run.bold = c.bold;
        st.run.italic = c.italic;
        st.paragraph.align = c.align;
        const std::string sheet = epub_export::css(std::span(&st, 1), fonts);
        // The sheet begins with general rules and the one named style comes last, so comparing the
        // end checks that rule whole, including the order of its properties.
        ASSERT_TRUE(sheet.ends_with(c.rule + "\n")) << c.name << "\n" << sheet;
        EXPECT_TRUE(sheet.starts_with("html{font-family:serif;}\n"));
    }
}

TEST(EpubStrings, RunsAndParagraphs) {
    text::FontLibrary fonts({{"Face", "/nonexistent.ttf", 0}, {"O'Brien & Sons", "/nonexistent.ttf", 0}});
    const color::Hsva red = color::Hsva::from_srgb(255, 0, 0);
    // Each case starts from a plain run and changes only what it tests. With font 99 and black ink
    // no span is written unless the edit asks for one.
    const auto styled = [&](std::string text, auto edit) {
        TextRun r = run(std::move(text));
        r.font = 99;
        edit(r);
        return r;
    };
    // The nesting is fixed: strong around em around the span, and u around s around sup or sub. A
    // run without text writes nothing, however it is styled, so no empty elements appear. The line
    // separator U+2028 becomes a br element, and two in a row give two.
    const std::pair<TextRun, std::string> runs[] = {
        {styled("text", [&](TextRun& r) { r.bold = r.italic = true; r.color = red; r.font = 0; }),
         R"(<strong><em><span style="color:#FF0000;font-family:'Face';">text</span></em></strong>)"},
        {styled("", [](TextRun& r) { r.bold = true; }), ""},
        {styled("x", [](TextRun& r) { r.underline = r.strikethrough = true; r.baseline_shift = 3; }),
         "<u><s><sup>x</sup></s></u>"},
        {styled("x", [](TextRun& r) { r.baseline_shift = -3; }), "<sub>x</sub>"},
        // CSS escaping first, then XML escaping for the attribute.
        {styled("a<b", [](TextRun& r) { r.font = 1; }),
         R"(<span style="font-family:'O\'Brien &amp; Sons';">a&lt;b</span>)"},
        {styled("one\xE2\x80\xA8two\xE2\x80\xA8\xE2\x80\xA8three", [](TextRun&) {}), "one<br/>two<br/><br/>three"},
        {styled("1", [](TextRun& r) { r.note = 77; }), "1"},  // a note without a number is text
    };
    // The index stays empty for this test, so the reference to note 77 finds no number.
    epub_export::NoteIndex notes;
    for (const auto& [r, want] : runs) EXPECT_EQ(epub_export::runs_html(std::span(&r, 1), fonts, notes), want);

    // Alignment set on the paragraph itself goes into a style attribute, beside the class that
    // stands for its named style.
    Paragraph centred = para("Hello", "Body Text");
    centred.style.align = richtext::Align::Center;
    // "Title" takes h1, so "Heading 2" comes out as h3. A paragraph of spaces is filled with a
    // no-break space to keep its height, but a blank list item stays an empty li because its
    // marker already holds the line.
    const std::pair<Paragraph, std::string> paras[] = {
        {para("   "), "<p class=\"blank\">\u00A0</p>"},
        {para("  ", std::nullopt, ListKind::Bullet), "<li></li>"},
        {para("item", "List", ListKind::Numbered), "<li class=\"List\">item</li>"},
        {centred, "<p class=\"BodyText\" style=\"text-align:center\">Hello</p>"},
        {para("Sub", "Heading 2"), "<h3>Sub</h3>"},
        {para("Book", "Title"), "<h1>Book</h1>"},
    };
    for (const auto& [p, want] : paras) EXPECT_EQ(epub_export::para_html(p, fonts, notes), want);
}

TEST(EpubStrings, ContentsListNestsByLevel) {
    using epub_export::detail::NavEntry;
    // Gives the entries one-letter targets A, B, C and so on, then reduces each link to that
    // letter, so the expected strings show only the nesting. The pattern matches a single
    // character, which is enough for these short lists.
    const auto items = [](std::vector<int> levels) {
        std::vector<NavEntry> e;
        for (std::size_t i = 0; i < levels.size(); ++i) e.push_back({std::string(1, char('A' + i)), levels[i], "x"});
        std::string s = epub_export::detail::nav_items(e);
        return std::regex_replace(s, std::regex(R"re(<a href="(.)">x</a>)re"), "$1");
    };
    EXPECT_EQ(items({2, 3, 3, 2}), "<li>A<ol><li>B</li><li>C</li></ol></li><li>D</li>");
    // The first entry is deeper than the one after it. There is no parent to hang it under, so
    // both stand side by side and no empty outer item is made.
    EXPECT_EQ(items({3, 1}), "<li>A</li><li>B</li>");
    // Going from level 3 back to 1 has to close two lists and their items before D begins.
    EXPECT_EQ(items({1, 2, 3, 1}), "<li>A<ol><li>B<ol><li>C</li></ol></li></ol></li><li>D</li>");
    EXPECT_EQ(items({1}), "<li>A</li>");
}

TEST(EpubStrings, ModificationTimes) {
    EXPECT_EQ(epub_export::detail::utc_stamp(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(epub_export::detail::utc_stamp(1709629622), "2024-03-05T09:07:02Z");
    // A leap day in a century year: 2000 has one because it divides by 400. The time is 11016
    // whole days after the epoch, 10957 up to the start of 2000 and 59 more.
    EXPECT_EQ(epub_export::detail::utc_stamp(951782400), "2000-02-29T00:00:00Z");
    // Times before 1970 are held at the epoch.
    EXPECT_EQ(epub_export::detail::utc_stamp(-5), "1970-01-01T00:00:00Z");
}

// ---- the package ----

TEST_F(EpubExport, ChaptersContentsAndTitle) {
    // A book with one chapter names it content.xhtml; several are numbered from chapter1.xhtml.
    // "Title" and "Heading 1" begin chapters, while "Heading 2" stays inside one and is reached by
    // its id. If no heading has text the title is "Pagera Document", and a blank heading is listed
    // as "Chapter 1". The spaces around "  One  " are trimmed in the list.
    struct Case {
        std::vector<Paragraph> body;
        std::vector<std::string> chapters;
        std::string title;
        std::string nav;  // the list items, links shown as target|label
    };
    const Case cases[] = {
        {{para("Just text")}, {"content.xhtml"}, "Pagera Document", "<li>content.xhtml|Pagera Document</li>"},
        {{para("", "Heading 2"), para("text")}, {"content.xhtml"}, "Pagera Document",
         "<li>content.xhtml#h1|Chapter 1</li>"},
        {{para("My Book", "Title"), para("intro"), para("  One  ", "Heading 1"), para("a"), para("Two", "Heading 1")},
         {"chapter1.xhtml", "chapter2.xhtml", "chapter3.xhtml"}, "My Book",
         // "Title" is level 1, "Heading 1" level 2.
         "<li>chapter1.xhtml#h1|My Book<ol><li>chapter2.xhtml#h1|One</li><li>chapter3.xhtml#h1|Two</li></ol></li>"},
        {{para("A & B", "Heading 1"), para("x"), para("Sub", "Heading 2")}, {"content.xhtml"}, "A &amp; B",
         "<li>content.xhtml#h1|A &amp; B<ol><li>content.xhtml#h2|Sub</li></ol></li>"},
    };
    for (const Case& c : cases) {
        const Book b = book({page_with_body(c.body)});
        std::vector<std::string> chapters;
        // The contents page is also an .xhtml file but no chapter. Cutting six characters removes
        // "OEBPS/".
        for (const auto& n : b.names)
            if (n.ends_with(".xhtml") && n != "OEBPS/nav.xhtml") chapters.push_back(n.substr(6));
        EXPECT_EQ(chapters, c.chapters);
        EXPECT_NE(b["OEBPS/content.opf"].find("<dc:title>" + c.title + "</dc:title>"), std::string::npos);
        const std::string& nav = b["OEBPS/nav.xhtml"];
        // Only the outer list is written with a line break after its tag, so nested lists do not
        // disturb the search. Adding 5 steps over "<ol>" and that line break.
        const auto from = nav.find("<ol>\n") + 5, to = nav.find("\n</ol></nav>");
        ASSERT_NE(to, std::string::npos);
        EXPECT_EQ(std::regex_replace(nav.substr(from, to - from), std::regex(R"re(<a href="([^"]*)">([^<]*)</a>)re"),
                                     "$1|$2"),
                  c.nav);
    }
}

TEST_F(EpubExport, IdentifierFollowsTheContent) {
    const auto id = [&](std::vector<Paragraph> body) {
        // The Book is a temporary that ends with this statement, so the text must be copied out.
        // The match below also points into this string and needs it to stay alive.
        const std::string opf = book({page_with_body(std::move(body))})["OEBPS/content.opf"];
        std::smatch m;
        EXPECT_TRUE(std::regex_search(opf, m, std::regex(R"(<dc:identifier id="pub-id">([^<]*)<)")));
        return m[1].str();
    };
    // The values are pinned, so an identifier made at random or from the clock would fail. Any
    // change to how it is derived from the text shows up here too.
    EXPECT_EQ(id({para("")}), "urn:uuid:30406ea5-23c5-4def-8954-abd66e4ab999");
    EXPECT_EQ(id({para("Title", "Title"), para("Body")}), "urn:uuid:898fa287-41bd-48f3-86d3-cb2569128a5e");
}

TEST_F(EpubExport, ContainerEntriesAndRepeatability) {
    const std::vector<Document> pages{page_with_body({para("Title", "Title"), para("text")})};
    const Book a = book(pages);
    const std::vector<std::string> names{"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                         "OEBPS/nav.xhtml", "OEBPS/style.css", "OEBPS/content.xhtml"};
    EXPECT_EQ(a.names, names);
    // "mimetype" comes first, stored, with no extra field and no data descriptor.
    ASSERT_GT(a.bytes.size(), 58u);
    // Offsets in the first ZIP local header: signature at 0, flags at 6, method at 8, extra field
    // length at 28. The name starts at 30 and takes 8 bytes, so with no extra field the content
    // runs from 38 to 58, the 20 characters of the media type. The size check above keeps these
    // reads inside the buffer.
    EXPECT_EQ(zip_fixture::le32(a.bytes, 0), 0x04034b50u);
    EXPECT_EQ(zip_fixture::le16(a.bytes, 6), 0u);   // flags
    EXPECT_EQ(zip_fixture::le16(a.bytes, 8), 0u);   // stored
    EXPECT_EQ(zip_fixture::le16(a.bytes, 28), 0u);  // extra field length
    EXPECT_EQ(std::string(a.bytes.begin() + 30, a.bytes.begin() + 58), "mimetypeapplication/epub+zip");
    for (const auto& [name, text] : a.files) {
        // These two kinds of entry are not XML.
        if (name == "mimetype" || name.ends_with(".css")) continue;
        std::string why;
        EXPECT_TRUE(well_formed(text, &why)) << name << ": " << why;
    }
    // Two exports differ only in their modification time.
    Book b = book(pages);
    // The two exports can fall in different seconds, so the stamp is taken out of both sides. The
    // pattern is first checked against the package document, since one that matched nothing would
    // leave the times in the comparison.
    const std::regex stamp(R"(<meta property="dcterms:modified">\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ</meta>)");
    ASSERT_TRUE(std::regex_search(a["OEBPS/content.opf"], stamp));
    for (auto& [name, text] : b.files) {
        const std::string mine = std::regex_replace(a[name], stamp, "");
        EXPECT_EQ(std::regex_replace(text, stamp, ""), mine) << name;
    }
}

TEST_F(EpubExport, ListsAndHeadingsInAChapter) {
    // Neighbouring items of one kind share a list, and a change of kind closes it and opens
    // another. The blank heading still gets its element and id, so the contents list has a target,
    // and the heading after it is h2 in the numbering of ids.
    const Book b = book({page_with_body({para("one", std::nullopt, ListKind::Bullet),
                                         para("two", std::nullopt, ListKind::Bullet),
                                         para("three", std::nullopt, ListKind::Numbered), para("plain"),
                                         para("", "Heading 3"), para("Back", "Heading 2")})});
    const std::string& ch = b["OEBPS/content.xhtml"];
    EXPECT_NE(ch.find("<body>\n<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n<ol>\n<li>three</li>\n</ol>\n<p>plain</p>\n"
                      "<h4 id=\"h1\"></h4>\n<h3 id=\"h2\">Back</h3>\n</body>"),
              std::string::npos)
        << ch;
}

TEST_F(EpubExport, ControlCharactersLeaveChaptersWellFormed) {
    // The form feed stands in a heading because heading text also reaches the contents page and
    // the book title, so all three documents are parsed.
    const Book b = book({page_with_body({para("page\x0C" "feed", "Heading 1"), para("bell\x07")})});
    const std::string& ch = b["OEBPS/content.xhtml"];
    std::string why;
    EXPECT_TRUE(well_formed(ch, &why)) << why;
    EXPECT_NE(ch.find("pagefeed"), std::string::npos);
    EXPECT_TRUE(well_formed(b["OEBPS/nav.xhtml"]));
    EXPECT_TRUE(well_formed(b["OEBPS/content.opf"]));
}

// ---- notes ----

TEST_F(EpubExport, FootnotesOfEveryReferenceInTheChapter) {
    // The keys are the notes' own numbers, not the ones readers see; those are given in the order
    // of reference.
    std::map<std::uint32_t, notes::Note> notes;
    notes[5].content.paragraphs = {para("Five"), para("more")};
    notes[6].content.paragraphs = {para("Six")};
    notes[7].content.paragraphs = {note_ref(5, "Seven, after")};  // a note referring to another
    notes[8].content.paragraphs = {para("Eight")};

    // The body is numbered first: note 5 gets 1 and note 7 gets 2, though it is in the second
    // chapter. Note 6, met only in the table, follows as 3. The repeated reference to note 5 takes
    // no new number.
    Document page = page_with_body({note_ref(5), note_ref(5, "again"), para("Next", "Heading 1"), note_ref(7)});
    // Note 6 is referred to only from a table cell standing beside the first chapter.
    document::TableCell c = cell("");
    // Replaces the blank paragraph that cell() made. The table's top at y = 52 is level with the
    // first line, which puts it in the first chapter.
    c.content.paragraphs[0] = note_ref(6, "cell");
    page.objects.emplace_back(table_of({{c}}, 60, 52, 20));
    const Book b = book({page}, notes);
    const std::string& one = b["OEBPS/chapter1.xhtml"];
    const std::string& two = b["OEBPS/chapter2.xhtml"];

    // Two references to one note: two ids, one footnote linking back to the first.
    EXPECT_NE(one.find(R"(href="#note-5" id="noteref-5" class="noteref"><sup>1</sup>)"), std::string::npos);
    EXPECT_NE(one.find(R"(href="#note-5" id="noteref-5-2" class="noteref"><sup>1</sup>)"), std::string::npos);
    EXPECT_NE(one.find(R"(<aside epub:type="footnote" id="note-5"><p><a href="#noteref-5" class="noteback">1.</a> )"
                       "Five<br/>more</p></aside>"),
              std::string::npos)
        << one;
    // The table's note has its footnote in the chapter the table stands in.
    EXPECT_NE(one.find(R"(<aside epub:type="footnote" id="note-6"><p><a href="#noteref-6" class="noteback">3.</a> )"),
              std::string::npos)
        << one;
    EXPECT_EQ(one.find("note-7"), std::string::npos);
    // Note 7 is numbered by the body; its text refers to note 5, whose footnote follows it there.
    const auto seven = two.find(R"(id="note-7")"), five = two.find(R"(id="note-5")");
    EXPECT_NE(seven, std::string::npos) << two;
    EXPECT_NE(five, std::string::npos) << two;
    EXPECT_LT(five, seven);  // numbering order
    EXPECT_EQ(b.chapters().find("Eight"), std::string::npos);  // never referred to
    for (const std::string* ch : {&one, &two}) {
        std::string why;
        EXPECT_TRUE(well_formed(*ch, &why)) << why;
        // Every id is written once.
        std::map<std::string, int> ids;
        // The space before id keeps the pattern from matching the end of a longer attribute name.
        // The counter gives 1 at the first sight of an id and 2 at a repeat, which fails.
        static const std::regex id_attr(R"re( id="([^"]*)")re");
        for (auto it = std::sregex_iterator(ch->begin(), ch->end(), id_attr); it != std::sregex_iterator(); ++it)
            EXPECT_EQ(++ids[(*it)[1]], 1) << (*it)[1];
    }
}

// ---- page objects ----

TEST_F(EpubExport, PicturesFloatBesideTheText) {
    // Width is the picture's share of the 200-point column: 100 / 200 is 50% and 140 / 200 is 70%,
    // while 400 is held at 100% and a single point, 0.5%, is raised to 5%. The half-width and
    // narrower pictures float, the 70 percent one does not. The side follows the picture's middle:
    // 100 lies left of 150, 200 lies right. Box wrapping keeps the float but drops the outline
    // shape.
    struct Case {
        const char* what;
        double x0, x1;  // page x of a picture at the top of the body
        bool no_wrap, box_wrap;
        std::string start;
    };
    // The column is 200 points wide, its middle at x = 150.
    const Case cases[] = {
        {"half, left", 50, 150, false, false, R"(<figure class="fl" style="width:50%;shape-outside:polygon()"},
        {"half, right", 150, 250, false, false, R"(<figure class="fr" style="width:50%;shape-outside:polygon()"},
        {"half, box-wrapped", 50, 150, false, true, R"(<figure class="fl" style="width:50%;"><img)"},
        {"70 percent", 50, 190, false, false, R"(<figure style="width:70%;"><img)"},
        {"not wrapped", 50, 150, true, false, R"(<figure style="width:50%;"><img)"},
        {"wider than the column", 0, 400, false, false, R"(<figure style="width:100%;"><img)"},
        {"tiny", 50, 51, false, false, R"(<figure class="fl" style="width:5%;)"},
    };
    for (const Case& c : cases) {
        Document page = page_with_body({para("text")});
        page.objects.emplace_back(box(c.x0, 52, c.x1, 90, 9));
        // Both lists hold seq numbers, so the 9 must be the one given to the box above.
        if (c.no_wrap) page.body_no_wrap = {9};
        if (c.box_wrap) page.body_wrap_box = {9};
        const Book b = book({page});
        EXPECT_NE(b["OEBPS/content.xhtml"].find(c.start), std::string::npos) << c.what << "\n"
                                                                             << b["OEBPS/content.xhtml"];
        EXPECT_FALSE(b["OEBPS/media/image1.png"].empty()) << c.what;
    }
}

TEST_F(EpubExport, ObjectsAnchorBesideTheirParagraph) {
    // Paragraph "A" fills three lines (baselines 7.5, 17.5 and 27.5 below the frame's top),
    // "B" one line.
    const std::string a(100, 'a');
    // The expected flows all fit one rule: a picture goes before the first paragraph whose first
    // baseline lies below the picture's top. A begins at 7.5 and B, on the fourth line, at 37.5. A
    // top of 2 comes before A; 12 and 32 are past 7.5 and come before B; 300 is past both and goes
    // to the end. A paragraph is never split around a picture.
    struct Case {
        const char* what;
        std::vector<double> tops;  // of pictures, in page order, frame-relative
        std::string flow;
    };
    const Case cases[] = {
        {"on the first line", {2}, "F\nP:" + a + "\nP:B\n"},
        {"in the middle", {12}, "P:" + a + "\nF\nP:B\n"},
        {"on the last paragraph's line", {32}, "P:" + a + "\nF\nP:B\n"},
        {"below the text", {300}, "P:" + a + "\nP:B\nF\n"},
        {"equal tops keep page order", {12, 12}, "P:" + a + "\nF\nF\nP:B\n"},
    };
    for (const Case& c : cases) {
        Document page = page_with_body({para(a), para("B")});
        std::uint32_t seq = 10;
        for (double top : c.tops) page.objects.emplace_back(box(60, kFrameY + top, 200, kFrameY + top + 20, seq++));
        // Takes the pictures out of wrapping so that they are plain figures. With one picture the
        // 11 matches nothing.
        page.body_no_wrap = {10, 11};
        const Book b = book({page});
        EXPECT_EQ(flow_of(b["OEBPS/content.xhtml"]), c.flow) << c.what;
        // Pictures are numbered from 1, so the last file number equals the count.
        EXPECT_NE(b["OEBPS/content.xhtml"].find("image" + std::to_string(c.tops.size()) + ".png"), std::string::npos);
    }
}

TEST_F(EpubExport, PageWithoutBodyFramesComesAfterTheText) {
    Document first = page_with_body({para("One", "Heading 1"), para("x"), para("Two", "Heading 1"), para("y")});
    Document second;
    // The two boxes differ in width and lie apart. Measured against a shared span of 0 to 110 they
    // would be about 36% and 9%, so the 100% expected below shows that each is measured by itself.
    second.objects.emplace_back(box(0, 0, 40, 40, 3));
    second.objects.emplace_back(box(100, 0, 110, 10, 4));
    const Book b = book({first, second});
    const std::string& last = b["OEBPS/chapter2.xhtml"];
    // The objects follow the last chapter's text. Its heading "Two" is not among the things
    // flow_of() lists.
    EXPECT_EQ(flow_of(last), "P:y\nF\nF\n");
    // Without a column of their own, objects are their own column: full width, never floats.
    EXPECT_NE(last.find(R"(<figure style="width:100%;"><img src="media/image1.png")"), std::string::npos) << last;
    EXPECT_NE(last.find(R"(<figure style="width:100%;"><img src="media/image2.png")"), std::string::npos) << last;
}

TEST_F(EpubExport, MediaFilesTakeTheirTypeFromTheirBytes) {
    // An extension that agrees with the bytes is kept in lower case, so "jpeg" stays while "JPG"
    // becomes "jpg". One that disagrees or is missing is replaced by the type the bytes show. WebP
    // data is not stored as it is.
    struct Case {
        std::string ext;
        std::vector<std::uint8_t> bytes;
        std::string file, type;
    };
    const Case cases[] = {
        {"JPG", kJpegStart, "image1.jpg", "image/jpeg"},
        {"jpeg", kJpegStart, "image1.jpeg", "image/jpeg"},
        {"png", kJpegStart, "image1.jpg", "image/jpeg"},  // a lying extension
        {"webp", kWebp, "image1.png", "image/png"},      // made a PNG from its pixels
        {"", {'G', 'I', 'F', '8', '9', 'a', 0}, "image1.gif", "image/gif"},
    };
    for (const Case& c : cases) {
        Document page = page_with_body({para("text")});
        page.objects.emplace_back(picture(60, 52, 140, 40, c.ext, c.bytes, 9));
        page.body_no_wrap = {9};
        const Book b = book({page});
        const std::string& stored = b["OEBPS/media/" + c.file];
        ASSERT_FALSE(stored.empty()) << c.ext;
        EXPECT_NE(b["OEBPS/content.opf"].find("href=\"media/" + c.file + "\" media-type=\"" + c.type + "\""),
                  std::string::npos)
            << c.ext;
        // A PNG made from pixels can only be checked by its signature; files of the other types
        // must be stored byte for byte.
        if (c.type == "image/png") EXPECT_TRUE(stored.starts_with("\x89PNG"));
        else EXPECT_EQ(stored, std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_NE(b["OEBPS/content.xhtml"].find("src=\"media/" + c.file + "\""), std::string::npos);
    }
}

TEST_F(EpubExport, TablesTextBoxesAndGroups) {
    // The first row's second cell is covered by the span of two, so that row is expected to have a
    // single td.
    Document page = page_with_body({para("text")});
    page.objects.emplace_back(table_of({{cell("wide", 2, 1), cell("", 0, 0)}, {cell("a"), cell("b")}}, 60, 55, 10));
    // The box is 40 points of the 200-point column, hence 20%, and its middle at x = 220 is right
    // of 150, hence the right float.
    page.objects.emplace_back(text_box({para("first", std::nullopt, ListKind::Bullet),
                                        para("second", std::nullopt, ListKind::Bullet), para("after")},
                                       200, 60, 40, 11));
    // A wrapping group holding a text frame, a picture, a table and a thin path.
    document::Group g;
    // In a wrapping group the children are exported one by one, each as its own kind, instead of
    // the group becoming a single picture.
    g.wrap = true;
    g.seq = 12;
    g.children.emplace_back(text_box({para("grouped")}, 60, 100, 100, 13));
    g.children.emplace_back(picture(60, 150, 40, 40, "jpg", kJpegStart, 14));
    g.children.emplace_back(table_of({{cell("in group")}}, 60, 200, 15));
    g.children.emplace_back(box(60, 250, 60.3, 300, 16));  // under half a point wide
    page.objects.emplace_back(std::move(g));
    const Book b = book({page});
    const std::string& ch = b["OEBPS/content.xhtml"];
    std::string why;
    EXPECT_TRUE(well_formed(ch, &why)) << why;
    EXPECT_NE(ch.find("<table>\n<tr><td colspan=\"2\">wide</td></tr>\n<tr><td>a</td><td>b</td></tr>\n</table>\n"),
              std::string::npos)
        << ch;
    // A bulleted text box is a list, as in the chapter.
    EXPECT_NE(ch.find(R"(<aside class="tbox fr" style="width:20%"><ul>)" "\n<li>first</li>\n<li>second</li>\n</ul>\n"
                      "<p>after</p>\n</aside>"),
              std::string::npos)
        << ch;
    EXPECT_NE(ch.find("<p>grouped</p>"), std::string::npos);
    EXPECT_NE(ch.find("<td>in group</td>"), std::string::npos);
    EXPECT_NE(ch.find(R"(<img src="media/image1.jpg" alt="image 1"/>)"), std::string::npos) << ch;
    // The thin path takes no image number.
    EXPECT_EQ(b["OEBPS/media/image2.png"], "");
    EXPECT_EQ(ch.find("image2"), std::string::npos);
}

TEST_F(EpubExport, WithoutABodyFlowFramesFormTheText) {
    Document page;
    page.objects.emplace_back(text_box({para("first frame")}, 50, 50, 100, 1));
    // The path lies above both frames, yet it is expected after the text: with no flow frame on
    // the page the text boxes become the chapter and the other objects follow.
    page.objects.emplace_back(box(50, 10, 90, 40, 2));
    page.objects.emplace_back(text_box({para("second frame")}, 50, 150, 100, 3));
    const Book b = book({page});
    EXPECT_EQ(flow_of(b["OEBPS/content.xhtml"]), "P:first frame\nP:second frame\nF\n");
}

// ---- the validator ----

std::optional<std::string> epubcheck(const std::vector<std::uint8_t>& bytes) {
    // Returns nothing when the validator or Java is absent, an empty string when the book passes,
    // and otherwise the validator's output with the status, so the caller can tell "not run" from
    // "passed".
    const std::filesystem::path jar = "/usr/bin/epubcheck", java = "/usr/bin/java";
    if (!std::filesystem::exists(jar) || !std::filesystem::exists(java)) return std::nullopt;
    // The directory has to last until the command has ended, because the validator reads the book
    // from it.
    test_files::TempDir dir;
    const auto file = dir.write("book.epub", bytes);
    // A pipe opened for reading carries standard output only, so the error stream is joined to it
    // to get the messages into the report.
    const std::string command = java.string() + " -jar " + jar.string() + " '" + file.string() + "' 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        // The output is read to its end first, since a child blocked on a full pipe would never
        // exit. On Linux pclose gives the raw wait status, so an exit code of 1 is shown as 256.
        // On success the text is dropped, and remarks that do not change the status do not fail
        // the test.
        const int status = pclose(p);
        if (status != 0) out += "\n(exit status " + std::to_string(status) + ")";
        else out.clear();
    }
    return out;
}

TEST_F(EpubExport, SampleBookPassesTheValidator) {
    // A font library of its own with an awkward face name, which is why the test calls the
    // exporter directly and not through book().
    text::FontLibrary named({{"O'Brien & Sons", "/nonexistent.ttf", 0}});
    std::map<std::uint32_t, notes::Note> notes;
    notes[1].content.paragraphs = {para("A note"), para("of two paragraphs")};
    notes[2].content.paragraphs = {para("From a cell")};
    // Brings the difficult cases together in one book: a repeated reference, a heading left blank
    // once its control character is dropped, a paragraph of spaces and a list item. The objects
    // below add a float, a converted WebP picture, a note inside a table and a bulleted text box.
    Document first = page_with_body({para("The Book", "Title"), note_ref(1), note_ref(1, "twice"),
                                     para("one", std::nullopt, ListKind::Bullet), para("\x0C", "Heading 1"),
                                     para("   "), para("Part", "Heading 2"), para("end")});
    first.named_styles.push_back({});
    // A name beginning with a digit forces an escaped selector in the sheet, and font 0 brings the
    // apostrophe and ampersand of the face name into the CSS.
    first.named_styles.back().name = "2 Irish";
    first.named_styles.back().run.font = 0;
    first.objects.emplace_back(box(50, 52, 150, 90, 9));
    first.objects.emplace_back(picture(150, 100, 100, 40, "webp", kWebp, 10));
    document::TableCell c = cell("");
    c.content.paragraphs[0] = note_ref(2, "cell");
    first.objects.emplace_back(table_of({{c, cell("x")}, {cell("wide", 2, 1), cell("", 0, 0)}}, 60, 120, 11));
    first.objects.emplace_back(text_box({para("b", std::nullopt, ListKind::Bullet)}, 200, 130, 40, 12));
    Document second;
    // A page without a body frame, so its object has to be placed after the last chapter's text.
    second.objects.emplace_back(box(0, 0, 10, 10, 3));
    auto bytes = epub_export::export_epub({}, std::vector{first, second}, {}, notes, {}, named);
    ASSERT_TRUE(bytes.has_value());
    const Book b = open_book(*bytes);
    // Parsing each XML entry here gives the test something to check even where the validator is
    // missing.
    for (const auto& [name, text] : b.files)
        if (!name.ends_with(".css") && !name.starts_with("OEBPS/media") && name != "mimetype")
            EXPECT_TRUE(well_formed(text)) << name;
    const auto report = epubcheck(*bytes);
    // Skipping comes last, so the checks above have already run and their failures still count.
    if (!report) GTEST_SKIP() << "epubcheck is not installed";
    EXPECT_EQ(*report, "");
}

}  // namespace
