// The whole export read back: object numbers and file order, pages and resources, masters, the
// embedded project opened again, and the outside checkers (qpdf, pdftotext, pdffonts, pdftoppm)
// when they are installed.
#include "pdf/pdf_export.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "file/file_io.h"
#include "flow/document_frame.h"
#include "model/document.h"
#include "model/document_object.h"
#include "pdf/export_fixture.h"
#include "pdf/pdf_reader.h"
#include "pdf_check.h"
#include "raster_fixture.h"
#include "render/raster.h"
#include "render/scene_build.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The tests that name these files check that they exist and skip when one is absent, since the
// font names, extracted text and pixels they compare come from these faces.
const fs::path kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

color::Hsva rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return color::Hsva::from_srgb(r, g, b); }

// Puts the text in a box frame 400 wide, in black, with its origin at (x, y). `font` counts from 0
// in the list of faces the FontLibrary was built with, so 1 needs a library of two faces. The
// frame has no layout yet; the round-trip test relies on that.
document::Object frame(std::string text, std::uint64_t font = 0, double x = 72, double y = 72, double size = 12) {
    document::ParagraphText p;
    p.frame.kind = document::FrameKind::Box{400};
    p.xform = geom::Affine::translate(x, y);
    p.content = richtext::RichText::plain(std::move(text), font, size, rgb(0, 0, 0));
    return document::Object(std::move(p));
}

// A filled square of side 20 with its corner at (x, y). It has no stroke, so it adds one fill
// colour to a page and nothing else that fill_colours would count.
document::Object rect(double x, double y, const color::Hsva& c) {
    return document::Object(document::VectorPath::rect({x, y}, {x + 20, y + 20}, document::FillStyle::solid(c), std::nullopt, 0));
}

// The numbers of "n 0 obj" in file order.
std::vector<int> object_order(const Bytes& pdf) {
    const std::string s(pdf.begin(), pdf.end());
    std::vector<int> out;
    // A number counts at the start of the data or straight after a newline, so a reference such as
    // "3 0 R" or an "obj" further along a line is not taken for an object.
    static const std::regex re("(?:^|\n)(\\d+) 0 obj");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// The parsed document is kept together with the bytes it was opened from and the page objects
// found in it, so a test can go on following references for as long as it holds this value.
struct Read {
    std::shared_ptr<const pdf_reader::Bytes> bytes;
    pdf_reader::Doc doc;
    std::vector<pdf_reader::Obj> pages;
};

// Opens an exported file for reading; every one must first read cleanly and pass `qpdf --check`.
Read read(const Bytes& pdf) {
    EXPECT_EQ(pdf_check::problems(pdf), "");
    // qpdf_check gives an empty optional when there is no result to judge, and the test then goes
    // on with the reader's own checks alone.
    if (auto check = pdf_check::qpdf_check(pdf)) {
        EXPECT_EQ(check->first, 0) << check->second;
    }
    auto shared = std::make_shared<const pdf_reader::Bytes>(pdf);
    auto doc = pdf_reader::Doc::open(shared);
    EXPECT_TRUE(doc) << (doc ? "" : doc.error());
    Read r{shared, std::move(*doc), {}};
    // The pages are asked of the Doc now held in `r`: the local `doc` was moved from one line
    // earlier and must not be used again.
    r.pages = r.doc.pages();
    return r;
}

// Text of the page's content stream. Data that cannot be read gives an empty string, which then
// fails the caller's comparison instead of ending the test here.
std::string content_of(const pdf_reader::Obj& page) {
    auto data = page.get("Contents").stream_data();
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// The "rg" colours a content stream sets, as "r g b".
std::vector<std::string> fill_colours(const std::string& content) {
    // Relies on one operator per line. "1 0 0 rg" has 8 characters and loses the last 3, leaving
    // "1 0 0". The match is case sensitive, so stroke colours set with "RG" are passed over;
    // repeated colours are kept, in drawing order, so callers can count fills.
    std::vector<std::string> out;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 3 && line.ends_with(" rg")) out.push_back(line.substr(0, line.size() - 3));
    return out;
}

// Writes the PDF to a file named for this test process, runs a command on it ("{}" is the
// file) and gives its exit status and output; none when the tool is not installed.
std::optional<std::pair<int, std::string>> run_tool(const char* tool, const std::string& args, const Bytes& pdf) {
    // The shell's `command -v` fails for a tool that is not on the path. The empty result lets
    // callers skip the outside check, which is different from a tool that ran and failed.
    if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) return std::nullopt;
    // The process id keeps test processes that run at the same time out of each other's files.
    // Calls within one process share the directory, so they must not overlap.
    const auto dir = fs::temp_directory_path() / ("pagera-export-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto file = dir / "out.pdf";
    {
        // The inner block ends the stream's life before the command starts, so the whole file is
        // flushed and closed when the tool opens it.
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    }
    // For example "-f 3 -l 3 -layout {} -" becomes the tool name, the same options, the quoted
    // path of out.pdf and "-". That last dash makes pdftotext write to standard output, which the
    // redirection below catches together with the error output.
    std::string cmd = std::string(tool) + " " + std::regex_replace(args, std::regex("\\{\\}"), "'" + file.string() + "'");
    cmd += " > '" + (dir / "log").string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(dir / "log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The log is already in `text`, so the directory can go before the result is returned.
    fs::remove_all(dir);
    // std::system gives a wait status, not an exit code. A command that did not exit normally, for
    // instance one ended by a signal, is reported as -1, so a comparison with 0 fails.
    return std::pair{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text};
}

// pdffonts lists `faces` fonts, every one a CID TrueType font embedded as a subset with a
// ToUnicode map.
void expect_embedded_subsets(const Bytes& pdf, int faces) {
    const auto listed = run_tool("pdffonts", "{}", pdf);
    // Without pdffonts there is nothing to compare, and the caller's test goes on.
    if (!listed) return;
    ASSERT_EQ(listed->first, 0) << listed->second;
    std::istringstream in(listed->second);
    std::string line;
    std::getline(in, line);  // the heading and its rule
    std::getline(in, line);
    int rows = 0;
    for (; std::getline(in, line); ++rows) {
        EXPECT_NE(line.find("CID TrueType"), std::string::npos) << line;
        // The three words are pdffonts' neighbouring columns "emb", "sub" and "uni", so one search
        // covers embedding, subsetting and the ToUnicode map.
        EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;
    }
    // The count catches a face that is missing or embedded twice, which the checks on single rows
    // would let through.
    EXPECT_EQ(rows, faces) << listed->second;
}

TEST(PdfExportStructure, ObjectNumbersAndFileOrder) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    file_io::Project project;
    project.pages.resize(2);
    project.pages[0].objects.push_back(frame("First page"));
    project.pages[1].objects.push_back(frame("Second page"));

    // `order` lists the object numbers as they stand in the file. Numbers are reserved before the
    // objects are written, which is why 5 comes before 4. The saved project is one more object: it
    // takes number 8, stands second in the file, and moves the last four numbers from 8–11 to
    // 9–12.
    struct Case {
        bool fail_save;
        std::vector<int> order;
    };
    for (const Case& c : {Case{false, {1, 8, 2, 3, 5, 4, 6, 7, 9, 10, 11, 12}},
                          Case{true, {1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11}}}) {
        // The flag is global, so it is set for the one call and cleared before the ASSERT below;
        // an early return must not leave it on for later tests.
        pdf_io::detail::FAIL_PROJECT_SAVE = c.fail_save;
        const auto pdf = pdf_io::export_pdf(project, fonts);
        pdf_io::detail::FAIL_PROJECT_SAVE = false;
        // A project that cannot be saved does not fail the export: the PDF is still produced, and
        // the root just lacks the source key, as checked below.
        ASSERT_TRUE(pdf) << pdf.error();
        EXPECT_EQ(object_order(*pdf), c.order);
        EXPECT_EQ(pdf_check::problems(*pdf), "");
        const auto r = read(*pdf);
        ASSERT_EQ(r.pages.size(), 2u);
        EXPECT_EQ(bool(r.doc.root().get(pdf_io::kSourceKey)), !c.fail_save);
        for (const auto& page : r.pages) {
            EXPECT_EQ(page.get("MediaBox").unparse(), "[ 0 0 612 792 ]");
            const auto res = page.get("Resources");
            // XObject and Shading are present as dictionaries although these pages draw no image
            // or gradient, while ExtGState is left out altogether.
            EXPECT_TRUE(res.get("XObject").is_dict());
            EXPECT_TRUE(res.get("Shading").is_dict());
            EXPECT_FALSE(res.get("ExtGState"));
            EXPECT_TRUE(res.get("Font").get("RF0"));
            // The model's y grows downwards and PDF's upwards, so the first operator flips the
            // page: y' = 792 - y. A frame at y = 72 lands at 720.
            EXPECT_TRUE(content_of(page).starts_with("1 0 0 -1 0 792 cm\n"));
        }
        if (auto check = pdf_check::qpdf_check(*pdf)) {
            EXPECT_EQ(check->first, 0) << check->second;
        }
    }
}

TEST(PdfExportStructure, EmptyPageListGivesOneBlankPageOfTheLayoutsSize) {
    // The empty font library is enough here, as there is no text to lay out.
    const text::FontLibrary fonts(std::vector<text::FontFace>{});
    file_io::Project project;
    project.layout.size = page::PageSize::A5;
    const auto pdf = pdf_io::export_pdf(project, fonts);
    ASSERT_TRUE(pdf) << pdf.error();
    const auto r = read(*pdf);
    ASSERT_EQ(r.pages.size(), 1u);
    // A5 is 148 × 210 mm; at 72 points to 25.4 mm that is 419.52756 × 595.2756 points.
    EXPECT_EQ(r.pages[0].get("MediaBox").unparse(), "[ 0 0 419.52756 595.2756 ]");
    // Nothing follows the flip, not even a newline. On a page with content the same line ends in a
    // newline, as the test above expects.
    EXPECT_EQ(content_of(r.pages[0]), "1 0 0 -1 0 595.2756 cm");
    // The embedded project opens again, with no pages.
    const auto source = r.doc.root().get(pdf_io::kSourceKey).stream_data();
    ASSERT_TRUE(source);
    const auto reopened = file_io::open(*source, fonts);
    ASSERT_TRUE(reopened) << reopened.error();
    // Opening gives at least one page: a blank one.
    ASSERT_LE(reopened->pages.size(), 1u);
    if (!reopened->pages.empty()) {
        EXPECT_TRUE(reopened->pages[0].objects.empty());
    }
    if (auto check = pdf_check::qpdf_check(*pdf)) {
        EXPECT_EQ(check->first, 0) << check->second;
    }
}

// A master whose three variants each draw one square of their own colour.
std::pair<std::string, document::Master> master_abc(std::string name) {
    document::Master m;
    m.page.objects.push_back(rect(10, 10, rgb(255, 0, 0)));
    // `even` and `first` are optional documents and must be given a value before objects can be
    // added through them. `page` is the plain variant, used where neither of the others applies.
    m.even = document::Document{};
    m.even->objects.push_back(rect(10, 10, rgb(0, 255, 0)));
    m.first = document::Document{};
    m.first->objects.push_back(rect(10, 10, rgb(0, 0, 255)));
    return {std::move(name), std::move(m)};
}

// A page without a master name goes on with the one before it. The `first` variant belongs to the
// page where a master's run starts, and `even` is used only in two-sided layouts. Each page is
// identified by the one colour its variant draws.
TEST(PdfExportMasters, PagesTakeTheVariantsTheScreenShows) {
    const text::FontLibrary fonts(std::vector<text::FontFace>{});
    const std::string kPage = "1 0 0", kEven = "0 1 0", kFirst = "0 0 1";
    struct Case {
        bool two_sided;
        std::vector<std::string> variants;
    };
    for (const Case& c : {Case{false, {kFirst, kPage, kPage, kPage}}, Case{true, {kFirst, kEven, kPage, kEven}}}) {
        file_io::Project project;
        project.layout.two_sided = c.two_sided;
        project.masters.push_back(master_abc("Other"));
        project.masters.push_back(master_abc("A"));
        // Only the plain variant of "Other" is recoloured, so it can be told from the red of "A".
        // Its even and first squares stay the same green and blue.
        project.masters[0].second.page.objects[0] = rect(10, 10, rgb(9, 9, 9));
        project.pages.resize(4);
        project.pages[0].master = "A";
        project.pages[2].master = "Deleted";  // an unknown name: the screen shows the first master, no new run
        const auto pdf = pdf_io::export_pdf(project, fonts);
        ASSERT_TRUE(pdf) << pdf.error();
        const auto r = read(*pdf);
        ASSERT_EQ(r.pages.size(), 4u);
        // Pages 3 and 4 follow the unknown name: the first master ("Other"), whose range did not
        // start there.
        const std::string kOther = "0.03529412 0.03529412 0.03529412";
        // The case table describes master "A" for all four pages; the entries from the third page
        // on are replaced because the unknown name switches those pages to "Other".
        std::vector<std::string> expect = c.variants;
        expect[2] = kOther;
        // Page 4 is even, so a two-sided layout shows the green even variant of "Other"; a
        // one-sided one shows its plain square.
        expect[3] = c.two_sided ? kEven : kOther;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto colours = fill_colours(content_of(r.pages[i]));
            // The pages have no objects of their own, so exactly one fill means exactly one master
            // variant was drawn.
            ASSERT_EQ(colours.size(), 1u) << i;
            EXPECT_EQ(colours[0], expect[i]) << "page " << i + 1 << " two-sided " << c.two_sided;
        }
    }
}

TEST(PdfExportMasters, MasterTextUsesTheMastersOwnFontsAndPageFields) {
    if (!fs::exists(kSans) || !fs::exists(kSerif)) GTEST_SKIP() << "DejaVu fonts missing";
    // The library holds the sans alone. The serif can therefore reach the PDF only through the
    // master's own embedded fonts.
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    std::ifstream f(kSerif, std::ios::binary);
    auto serif = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(f),
                                                                   std::istreambuf_iterator<char>());
    document::Master m;
    m.page.embedded_fonts.push_back(serif);
    auto folio = frame("Page {#} of {##}");
    // `embedded` is an index into the embedded fonts of the document that holds the text, here the
    // master's page, where the serif is number 0.
    folio.get_if<document::ParagraphText>()->content.paragraphs[0].runs[0].embedded = 0u;
    m.page.objects.push_back(std::move(folio));
    file_io::Project project;
    project.masters.emplace_back("M", std::move(m));
    project.pages.resize(7);
    for (auto& p : project.pages) p.objects.push_back(frame("Body", 0, 72, 300));
    const auto pdf = pdf_io::export_pdf(project, fonts);
    ASSERT_TRUE(pdf) << pdf.error();
    const auto r = read(*pdf);
    ASSERT_EQ(r.pages.size(), 7u);
    // Two faces: the master's embedded serif (met first, on page 1) and the library's sans.
    const auto font_dict = r.pages[0].get("Resources").get("Font");
    ASSERT_TRUE(font_dict.get("RF0") && font_dict.get("RF1"));
    // The name before "+" is the subset tag, which this test leaves open. RF0 is the serif because
    // the master's text is collected before the page's own.
    EXPECT_TRUE(font_dict.get("RF0").get("BaseFont").name()->ends_with("+DejaVuSerif"));
    EXPECT_TRUE(font_dict.get("RF1").get("BaseFont").name()->ends_with("+DejaVuSans"));
    if (auto text = run_tool("pdftotext", "-f 3 -l 3 -layout {} -", *pdf)) {
        EXPECT_EQ(text->first, 0) << text->second;
        // The fields are filled in for the page being drawn, not once for the master: {#} gives 3
        // and {##} the page count, 7.
        EXPECT_NE(text->second.find("Page 3 of 7"), std::string::npos) << text->second;
        EXPECT_NE(text->second.find("Body"), std::string::npos) << text->second;
    }
}

TEST(PdfExportRoundTrip, TheEmbeddedProjectOpensAsTheSameDocument) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    file_io::Project project;
    project.layout.size = page::PageSize::A4;
    // Set to something other than 0 so that the check on the reopened project shows the current
    // page is not carried over: it opens at the first page.
    project.current = 1;
    project.masters.push_back(master_abc("A"));
    project.pages.resize(2);
    auto noted = frame("Noted text");
    // The ids on the run match the keys 4 and 2 of the notes and comments below, and both next-id
    // counters stand one above the id in use.
    noted.get_if<document::ParagraphText>()->content.paragraphs[0].runs[0].note = 4u;
    noted.get_if<document::ParagraphText>()->content.paragraphs[0].runs[0].comment = 2u;
    project.pages[0].objects.push_back(std::move(noted));
    project.pages[0].objects.push_back(rect(100, 100, rgb(10, 20, 30)));
    project.pages[1].master = "A";
    project.pages[1].objects.push_back(frame("Second"));
    project.notes[4] = notes::Note{richtext::RichText::plain("A footnote", 0, 9, rgb(0, 0, 0)), 1};
    project.next_note_id = 5;
    project.comments[2] = comments::Comment{"Ann", "2026-12-14", "Check this", {}, false};
    project.next_comment_id = 3;

    const auto pdf = pdf_io::export_pdf(project, fonts);
    ASSERT_TRUE(pdf) << pdf.error();
    const auto r = read(*pdf);
    const auto source = r.doc.root().get(pdf_io::kSourceKey);
    // Checked before the stream is used, since everything below depends on the source object.
    ASSERT_TRUE(source);
    // Stored as saved: no filter, nothing but its length.
    EXPECT_EQ(source.stream_dict().entries().size(), 1u);
    const auto bytes = source.stream_data();
    ASSERT_TRUE(bytes);
    const auto reopened = file_io::open(*bytes, fonts);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(reopened->layout, project.layout);
    EXPECT_EQ(reopened->current, 0u);
    ASSERT_EQ(reopened->pages.size(), project.pages.size());
    for (std::size_t i = 0; i < project.pages.size(); ++i) {
        EXPECT_EQ(reopened->pages[i].objects, project.pages[i].objects) << i;
        EXPECT_EQ(reopened->pages[i].master, project.pages[i].master) << i;
    }
    ASSERT_EQ(reopened->masters.size(), 1u);
    EXPECT_EQ(reopened->masters[0].first, "A");
    EXPECT_EQ(reopened->masters[0].second.page.objects, project.masters[0].second.page.objects);
    // Both optional variants must have survived before they are followed with `->`.
    ASSERT_TRUE(reopened->masters[0].second.even && reopened->masters[0].second.first);
    EXPECT_EQ(reopened->masters[0].second.first->objects, project.masters[0].second.first->objects);
    EXPECT_EQ(reopened->notes, project.notes);
    EXPECT_EQ(reopened->next_note_id, 5u);
    EXPECT_EQ(reopened->comments, project.comments);
    EXPECT_EQ(reopened->next_comment_id, 3u);
    EXPECT_EQ(reopened->outlets, project.outlets);
    // The export changed nothing of its input.
    EXPECT_EQ(project.current, 1u);
    // The frame was built without a layout. The export has to lay the text out to draw it, but
    // leaves no result behind in the caller's project.
    EXPECT_FALSE(project.pages[0].objects[0].get_if<document::ParagraphText>()->layout);
}

}  // namespace

namespace {

// Limits a poppler tool to one page: 2 gives "-f 2 -l 2".
std::string fmt_page(int page) { return "-f " + std::to_string(page) + " -l " + std::to_string(page); }

// Letters and digits only, lower-cased: text compared with its line breaks, spaces and
// hyphenation aside.
std::string letters(std::string_view s) {
    // In the default C locale the bytes of non-ASCII characters are not alphanumeric, so a soft
    // hyphen or a dash disappears: "report — page" becomes "reportpage". The casts matter because
    // the character functions do not accept negative values.
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}


// Two pages that between them use plain text, capitals made by a run attribute, automatic hyphens,
// a filled shape, a second face and a table. The expected strings in the test below spell out the
// same text, so both must be changed together. Font 1 needs a library whose second face is the
// serif.
file_io::Project checked_project() {
    file_io::Project project;
    project.pages.resize(2);
    auto& p1 = project.pages[0].objects;
    p1.push_back(frame("Plain words in a frame", 0, 72, 72));
    auto caps = frame("shouted words", 0, 72, 120);
    caps.get_if<document::ParagraphText>()->content.paragraphs[0].runs[0].all_caps = true;
    p1.push_back(std::move(caps));
    auto hyph = frame("Extraordinarily incomprehensible characteristically", 0, 72, 170, 14);
    auto* hp = hyph.get_if<document::ParagraphText>();
    // Narrowed from 400 to 120 so that the long words cannot stay whole on their lines and have to
    // be hyphenated.
    hp->frame.kind = document::FrameKind::Box{120};
    hp->content.paragraphs[0].style.auto_hyphenate = true;
    p1.push_back(std::move(hyph));
    p1.push_back(rect(300, 300, rgb(200, 30, 30)));
    auto& p2 = project.pages[1].objects;
    p2.push_back(frame("Serif on the second page", 1, 72, 72, 18));
    document::TableObject t;
    t.col_widths = {100, 100};
    t.row_heights = {24, 24};
    // Two rows of two cells, matching the counts of heights and widths above. Just the two
    // diagonal cells get text, each in a different face.
    t.cells.assign(2, std::vector<document::TableCell>(2));
    t.cells[0][0].content = richtext::RichText::plain("Cell one", 0, 12, rgb(0, 0, 0));
    t.cells[1][1].content = richtext::RichText::plain("Cell four", 1, 12, rgb(0, 0, 0));
    t.xform = geom::Affine::translate(72, 200);
    p2.push_back(document::Object(std::move(t)));
    return project;
}

TEST(PdfExportOutside, CheckersReadTheTextFontsAndPixels) {
    if (!fs::exists(kSans) || !fs::exists(kSerif)) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}, text::FontFace{"DejaVu Serif", kSerif, 0}});
    const file_io::Project project = checked_project();
    const auto pdf = pdf_io::export_pdf(project, fonts);
    ASSERT_TRUE(pdf) << pdf.error();
    if (auto check = pdf_check::qpdf_check(*pdf)) {
        EXPECT_EQ(check->first, 0) << check->second;
    }

    expect_embedded_subsets(*pdf, 2);

    // Each page's text in reading order, as the model holds it.
    const std::vector<std::string> expected{
        "Plain words in a frame SHOUTED WORDS Extraordinarily incomprehensible characteristically",
        "Serif on the second page Cell one Cell four"};
    for (int page = 1; page <= 2; ++page) {
        auto text = run_tool("pdftotext", fmt_page(page) + " {} -", *pdf);
        if (!text) break;
        ASSERT_EQ(text->first, 0) << text->second;
        // letters() drops case and hyphens, so this proves that the text is complete and in order;
        // capitals and the soft hyphen need the separate checks for page 1.
        EXPECT_EQ(letters(text->second), letters(expected[page - 1])) << text->second;
        if (page == 1) {
            EXPECT_NE(text->second.find("SHOUTED"), std::string::npos) << text->second;
            // An automatic hyphen at a line end is text too: the soft hyphen it stands for.
            EXPECT_NE(text->second.find("\u00AD\n"), std::string::npos) << text->second;
        }
    }

    // The first page as pdftoppm renders it and as the program draws it: few blocks differ
    // clearly, and the dark ones (text, the square) lie where ours do.
    if (const auto theirs = raster_fixture::pdftoppm(*pdf)) {
        // One pixel per point. The size is settled first because both images are then compared
        // block by block.
        ASSERT_EQ(theirs->width, 612);
        ASSERT_EQ(theirs->height, 792);
        const auto d = raster_fixture::compare(
            raster_fixture::draw(project.pages[0], fonts, 612, 792), *theirs);
        // Guards the limits below: two nearly blank images would also differ little, so our own
        // drawing must contain enough dark blocks to mean something.
        ASSERT_GT(d.dark_ours, 500);
        // Fewer than one block in 200 may differ, which leaves room for different edge smoothing
        // in the two renderers.
        EXPECT_LT(d.differ, d.blocks / 200) << "dark " << d.dark_ours << " / " << d.dark_theirs;
        EXPECT_NEAR(d.dark_theirs, d.dark_ours, 0.2 * d.dark_ours);
        EXPECT_NEAR(d.x_theirs, d.x_ours, 3.0);
        EXPECT_NEAR(d.y_theirs, d.y_ours, 3.0);
    }
}

}  // namespace

namespace {

TEST(PdfExportOutside, TheBenchmarkDocumentPassesTheSameChecks) {
    if (!export_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary fonts = export_fixture::two_faces();
    // The checks below fix what the arguments mean: 300 pages, and 20 images over the whole
    // document.
    const file_io::Project project = export_fixture::project(300, 20, fonts);
    const auto pdf = pdf_io::export_pdf(project, fonts);
    ASSERT_TRUE(pdf) << pdf.error();
    EXPECT_EQ(pdf_check::problems(*pdf), "");
    if (auto check = pdf_check::qpdf_check(*pdf)) {
        EXPECT_EQ(check->first, 0) << check->second;
    }
    expect_embedded_subsets(*pdf, 2);
    // Page 300's running head and body, in reading order.
    if (auto text = run_tool("pdftotext", "-f 300 -l 300 {} -", *pdf)) {
        ASSERT_EQ(text->first, 0) << text->second;
        const std::string got = letters(text->second);
        // Both sides go through letters(), so the dash, the comma and the line breaks do not
        // matter; the text must begin "annualreportpage300of300page300paragraph1".
        EXPECT_TRUE(got.starts_with(letters("Annual report — page 300 of 300 Page 300, paragraph 1."))) << text->second;
        EXPECT_NE(got.find(letters("Cell 300.12")), std::string::npos) << text->second;
    }
    const auto r = read(*pdf);
    ASSERT_EQ(r.pages.size(), 300u);
    std::size_t images = 0;
    // Adds up the XObject entries of all pages. An image listed on a page that does not draw it
    // would push the sum above 20.
    for (const auto& page : r.pages) images += page.get("Resources").get("XObject").entries().size();
    EXPECT_EQ(images, 20u);
}

}  // namespace
