// Word documents imported and exported again, each export read back by an outside reader
// (pdftotext, pandoc) and compared word for word with the document's own text: list labels in
// the PDF, every section in the EPUB, pages with tables in the PDF and SVG, fonts found by their
// names, and characters a face lacks drawn from a face that has them.
#include "source_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "docx/docx_export.h"
#include "docx/docx_import.h"
#include "docx/docx_builder_fixture.h"
#include "docx/docx_fixture.h"
#include "exchange/epub_export.h"
#include "exchange/plaintext.h"
#include "exchange/svg_export.h"
#include "file/file_io.h"
#include "flow/document_frame.h"
#include "file/zip_archive.h"
#include "model/document_object.h"
#include "pdf/pdf_export.h"
#include "pdf/words_fixture.h"
#include "platform/spawn.h"
#include "base/vg.h"
#include "render/scene_build.h"
#include "temp_dir.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

namespace fs = std::filesystem;
using docx_fixture::Bytes;
using words_fixture::Words;

constexpr const char* kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Binds just the w and r prefixes. A body that also uses wp, a, wps, v, w10 or m needs the doc_xml
// lambda of the text box test, since an undeclared prefix makes the XML ill-formed. The body goes
// in unescaped.
std::string document_xml(const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document") + kNamespaces + "><w:body>" + body +
           "</w:body></w:document>";
}

// Text and properties are pasted in as raw XML, so a caller must escape markup characters itself.
// An empty ppr or rpr leaves the whole property element out. xml:space="preserve" keeps spaces at
// the ends of the text.
std::string para(const std::string& text, const std::string& ppr = "", const std::string& rpr = "") {
    return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") + "<w:r>" +
           (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Distinct words, so that a lost one shows: "w" and the number in letters.
std::string word(int n) {
    std::string s;
    // Base 26 with the lowest digit found first, so each letter goes in at the front. The loop
    // runs at least once, which gives 0 a letter: 0 is "wa", 25 is "wz", 26 is "wba" and 80 (3 *
    // 26 + 2) is "wdc". No number above 0 starts with the digit "a", so no two numbers share a
    // word.
    do {
        s.insert(s.begin(), char('a' + n % 26));
        n /= 26;
    } while (n > 0);
    return "w" + s;
}

// The counter is the caller's and moves on with each word, so sentences made from one counter
// never repeat a word. From next = 0, three words give "wa wb wc." and leave next at 3.
std::string sentence(int& next, int words) {
    std::string s;
    for (int i = 0; i < words; ++i) s += (i ? " " : "") + word(next++);
    return s + ".";
}

const text::FontLibrary& system_fonts() {
    // Scanned at the first call and kept for the whole run. Tests may therefore hold the
    // reference, and font numbers taken from it stay comparable between import, layout and export.
    static const text::FontLibrary lib = text::FontLibrary::scan();
    return lib;
}

// True only if the tool starts and leaves with exit code 0 when asked for its version. Callers
// skip their outside checks otherwise, so a tool missing on one machine does not count as a
// failure there.
bool have(const char* tool) {
    const auto done = platform::run_capture(tool, {"-v"}, {.quiet = true});
    return done && done->exit_code == 0;
}

struct ExportWords : ::testing::Test {
    // Both lines touch state that outlives a single test: the wrap minimum goes back to 2.0, and
    // the font substitutions taken here are thrown away, so that neither carries over into the
    // next test.
    void TearDown() override {
        text_layout::WRAP_MIN_EM = 2.0;
        (void)text::take_font_substitutions();
    }
};

docx_import::Imported import(const Bytes& bytes) {
    auto doc = docx_import::import_project(bytes, system_fonts());
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void. After a failed import the caller goes on with an empty document, so tests
    // that read pages must check for them first.
    EXPECT_TRUE(doc) << (doc ? "" : doc.error());
    return doc ? std::move(*doc) : docx_import::Imported{};
}

// Copies the parts instead of moving them, because the tests still read the imported document
// afterwards, to compare its words with what the export gave.
file_io::Project project_of(const docx_import::Imported& doc) {
    file_io::Project p;
    p.layout = doc.layout;
    p.pages = doc.pages;
    p.masters = doc.masters;
    p.notes = doc.notes;
    p.comments = doc.comments;
    return p;
}

// The text of every page object, as the project holds it (of its text frames alone when
// `frames_only`).
Words project_words(const docx_import::Imported& doc, bool frames_only = false) {
    // Walks the objects of the pages alone, not those of the masters. Repeated words are kept as
    // often as they occur, which the counting in missing() and recall() relies on.
    Words out;
    for (const auto& page : doc.pages)
        for (const auto& o : page.objects) {
            if (frames_only && !o.get_if<document::ParagraphText>()) continue;
            // A new list for each object, so that the texts gathered from one are not read again
            // with the next. The pointers lead into the document, which must outlive the loop.
            std::vector<const richtext::RichText*> texts;
            o.rich_contents(texts);
            for (const auto* t : texts) words_fixture::rich_words(*t, out);
        }
    return out;
}

// What an outside program prints for a file it is given; none when it cannot be run.
std::optional<std::string> tool_text(const std::string& tool, std::vector<std::string> args, const std::string& ext,
                                     const std::vector<std::uint8_t>& bytes) {
    // Must live until the tool has finished, since the tool opens the file inside it. The result
    // is plain captured output and does not depend on the directory.
    test_files::TempDir dir;
    const fs::path file = dir.write("file." + ext, bytes);
    // An argument is replaced only if it is exactly "{}"; the mark inside a longer argument stays
    // as it is. The list is taken by value so that it can be rewritten here.
    for (auto& a : args)
        if (a == "{}") a = file.string();
    const auto done = platform::run_capture(tool, args, {.quiet = true, .timeout = std::chrono::seconds(120)});
    // Output from a run that ended with an error is dropped, not returned in part, so a reader
    // that fails halfway cannot pass for one that merely lost words.
    if (!done || done->exit_code != 0) return std::nullopt;
    return done->out;
}

std::optional<std::string> pdf_text(const std::vector<std::uint8_t>& pdf) {
    // The final "-" sends the text to standard output, where run_capture picks it up. UTF-8 is
    // asked for because the tests search the result for UTF-8 strings such as the bullet and the
    // Chinese text.
    return tool_text("pdftotext", {"-enc", "UTF-8", "{}", "-"}, "pdf", pdf);
}

std::optional<std::string> pandoc_text(const std::vector<std::uint8_t>& bytes, const std::string& from) {
    // The format name doubles as the file extension, which works for the two used here, "docx" and
    // "epub". Without --wrap=none pandoc would break long paragraphs over several lines.
    return tool_text("pandoc", {"-f", from, "-t", "plain", "--wrap=none", "{}"}, from, bytes);
}

Words words_of(std::string_view text) {
    Words w;
    words_fixture::append_words(text, w);
    return w;
}

// The project's words the reader does not give back.
Words missing(const Words& ours, const Words& theirs) {
    // A difference that counts repeats: each word the reader gave can answer for one of ours. With
    // ours {a, a, b} and theirs {a, c}, the first a takes the count from 1 to 0, the second to -1,
    // and b, absent and so starting at 0, to -1; the result is {a, b}. Extra words such as c are
    // ignored. The keys are views into the two lists, which outlive the map.
    std::map<std::string_view, long> count;
    for (const auto& w : theirs) ++count[w];
    Words out;
    for (const auto& w : ours)
        if (--count[w] < 0) out.push_back(w);
    return out;
}

std::string joined(const Words& w) {
    std::string s;
    // At most 30 words go into a failure message, so a badly broken export does not flood the log.
    // Messages that need the full number print size() beside this.
    for (std::size_t i = 0; i < w.size() && i < 30; ++i) s += w[i] + " ";
    return s;
}

// The text of every <text> element of an SVG file.
std::string svg_text(const std::string& svg) {
    std::string out;
    for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at)) {
        // The first '>' ends the opening tag whatever attributes it has. If the tag or its closing
        // partner is not found the scan stops, keeping what was gathered before.
        const std::size_t open = svg.find('>', at);
        const std::size_t close = svg.find("</text>", open);
        if (open == std::string::npos || close == std::string::npos) break;
        std::string t = svg.substr(open + 1, close - open - 1);
        // The ampersand comes last on purpose. Written text "&lt;" is stored as "&amp;lt;"; the
        // passes before leave that alone and the last one gives "&lt;" back. With the ampersand
        // first, a later pass would turn it into "<". Searching on from k + 1 also keeps a
        // replaced character from being read a second time.
        for (const auto& [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"},
                                       {"&amp;", "&"}})
            for (std::size_t k = t.find(from); k != std::string::npos; k = t.find(from, k + 1)) t.replace(k, std::strlen(from), to);
        // The line break keeps the last word of one element from joining the first word of the
        // next.
        out += t + "\n";
        // Going on from the closing tag is enough to move forward, because "</text>" does not
        // itself match "<text".
        at = close;
    }
    return out;
}

// ---- list labels ---------------------------------------------------------------------------------

TEST_F(ExportWords, ListLabelsOfEveryKindReachThePdfText) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    // Two levels of indirection: a paragraph names a num, which names an abstractNum. Here num 1
    // uses abstract 0, with decimals at level 0 and letters at level 1, and num 2 uses abstract 1,
    // with bullets.
    const std::string numbering = docx_fixture::part(
        "numbering",
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>");
    const auto item = [](const std::string& text, int num, int level) {
        return para(text, "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
                              std::to_string(num) + "\"/></w:numPr>");
    };
    std::string body = para("Shopping list");
    // The order and levels decide the labels looked for below: the first item is 1., its two
    // sub-items are a. and b., and the next item at level 0 goes on with 2. although the letters
    // came between.
    body += item("First paragraph", 1, 0) + item("Sub paragraph", 1, 1) + item("Another sub paragraph", 1, 1);
    body += item("Second paragraph", 1, 0) + item("Bullet point", 2, 0) + item("Bullet again", 2, 0);
    const auto doc = import(docx_fixture::pack({{"word/document.xml", document_xml(body)},
                                                {"word/numbering.xml", numbering}}));
    const auto pdf = pdf_io::export_pdf(project_of(doc), system_fonts());
    ASSERT_TRUE(pdf) << pdf.error();
    const auto text = pdf_text(*pdf);
    ASSERT_TRUE(text);
    const Words theirs = words_of(*text);
    const Words lost = missing(project_words(doc), theirs);
    EXPECT_TRUE(lost.empty()) << joined(lost) << "\n" << *text;
    // The labels, letters and digits and bullets, as the page shows them.
    for (std::string_view label : {"1.", "2.", "a.", "b.", "\u2022"})
        EXPECT_NE(text->find(label), std::string::npos) << label << " in\n" << *text;
    // The word comparison ignores order and place, so this looks for two neighbouring words as one
    // string: they must come out side by side with a single space.
    EXPECT_NE(text->find("Sub paragraph"), std::string::npos) << *text;
}

// ---- sections in the book -------------------------------------------------------------------------

TEST_F(ExportWords, EverySectionOfAWordDocumentIsInItsBook) {
    if (!have("pandoc")) GTEST_SKIP() << "pandoc is not installed";
    int next = 0;
    std::string body;
    // In WordprocessingML a section's properties sit in its last paragraph, so each call writes
    // six paragraphs and then an empty one that closes the section. The first section is portrait
    // and the second landscape.
    const auto section = [&](const std::string& sect_pr) {
        for (int i = 0; i < 6; ++i) body += para(sentence(next, 12));
        body += "<w:p><w:pPr><w:sectPr>" + sect_pr + "</w:sectPr></w:pPr></w:p>";
    };
    section("<w:pgSz w:w=\"12240\" w:h=\"15840\"/>");
    section("<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>");
    for (int i = 0; i < 6; ++i) body += para(sentence(next, 12));
    // The last section has no closing paragraph; its properties stand directly at the end of the
    // body. It goes back to portrait and has two columns, so all three sections differ in their
    // layout.
    body += "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:cols w:num=\"2\" w:space=\"720\"/></w:sectPr>";
    const auto doc = import(docx_fixture::pack({{"word/document.xml", document_xml(body)}}));
    // A set, because several frames may carry the same flow number; only the different numbers are
    // counted. There must be one flow for each section before the export is worth testing,
    // otherwise the book would not be built from three separate texts.
    std::set<std::uint32_t> flows;
    for (const auto& page : doc.pages)
        for (const auto& o : page.objects)
            if (const auto* t = o.get_if<document::ParagraphText>(); t && t->flow) flows.insert(*t->flow);
    ASSERT_EQ(flows.size(), 3u);

    const auto epub = epub_export::export_epub(doc.layout, doc.pages, doc.masters, doc.notes,
                                               notes::default_outlets(), system_fonts());
    ASSERT_TRUE(epub) << epub.error();
    const auto text = pandoc_text(*epub, "epub");
    ASSERT_TRUE(text);
    const Words lost = missing(project_words(doc), words_of(*text));
    EXPECT_TRUE(lost.empty()) << lost.size() << " lost: " << joined(lost);
    // One word from each section. Each has 6 * 12 = 72 words, so 0 lies in the first, 80 in the
    // second (72 to 143) and next - 1 = 215 in the third (144 to 215). A section dropped as a
    // whole is then named directly.
    for (int n : {0, 80, next - 1}) EXPECT_NE(text->find(word(n)), std::string::npos) << word(n);

    const fs::path jar = "/usr/bin/epubcheck", java = "/usr/bin/java";
    // A plain return, not a skip: the word checks above have already run and their result must
    // stand. The validator is an extra check where both files exist at these paths.
    if (!fs::exists(jar) || !fs::exists(java)) return;
    test_files::TempDir dir;
    const fs::path file = dir.write("book.epub", *epub);
    const auto check = platform::run_capture(java.string(), {"-jar", jar.string(), file.string()},
                                             {.quiet = true, .timeout = std::chrono::seconds(300)});
    ASSERT_TRUE(check);
    EXPECT_EQ(check->exit_code, 0) << check->out;
}

// ---- pages with tables -------------------------------------------------------------------------------

TEST_F(ExportWords, APageWithATableKeepsEveryWordOfItsBodyInPdfAndSvg) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    int next = 0;
    std::string rows;
    // The rows are built before the opening paragraph, so they take the first numbers: 12 rows * 2
    // cells * 3 words are 0 to 71, the opening paragraph has 72 to 77, and the body after the
    // table starts at 78.
    for (int r = 0; r < 12; ++r) {
        rows += "<w:tr>";
        for (int c = 0; c < 2; ++c)
            rows += "<w:tc><w:tcPr><w:tcW w:w=\"4500\" w:type=\"dxa\"/></w:tcPr>" + para(sentence(next, 3)) + "</w:tc>";
        rows += "</w:tr>";
    }
    std::string body = para(sentence(next, 6));
    body += "<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4500\"/>"
            "<w:gridCol w:w=\"4500\"/></w:tblGrid>" + rows + "</w:tbl>";
    // More body than one page holds below the table.
    for (int i = 0; i < 40; ++i) body += para(sentence(next, 14));
    body += "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
            "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>";
    const auto doc = import(docx_fixture::pack({{"word/document.xml", document_xml(body)}}));
    const Words ours = project_words(doc);
    // The body is written with 72 + 6 + 40 * 14 = 638 words. The floor guards the comparisons
    // below: they measure exports against the imported text, so an import that lost most of it
    // would otherwise pass unnoticed.
    ASSERT_GT(ours.size(), 600u);

    const auto pdf = pdf_io::export_pdf(project_of(doc), system_fonts());
    ASSERT_TRUE(pdf) << pdf.error();
    const auto text = pdf_text(*pdf);
    ASSERT_TRUE(text);
    const Words lost_pdf = missing(ours, words_of(*text));
    EXPECT_TRUE(lost_pdf.empty()) << lost_pdf.size() << " lost in the PDF: " << joined(lost_pdf);

    std::string svg_words;
    // Each page is exported as its own SVG at its own size, and the texts are put together before
    // comparing, because a word may stand on any page and only its presence somewhere matters.
    for (const auto& page : doc.pages) {
        const auto [w, h] = page.page_dims(doc.layout);
        svg_words += svg_text(svg_io::export_svg(page, system_fonts(), w, h));
    }
    // The SVG draws a table as a picture of itself: its frames' text is what reads as text.
    const Words lost_svg = missing(project_words(doc, true), words_of(svg_words));
    EXPECT_TRUE(lost_svg.empty()) << lost_svg.size() << " lost in the SVG: " << joined(lost_svg);
}

// ---- fonts by name ------------------------------------------------------------------------------------

TEST_F(ExportWords, WordFontsLayOutInTheirStandInsAndKeepTheirNamesInTheExport) {
    const text::FontLibrary& fonts = system_fonts();
    const auto face = [&](std::string_view name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < fonts.faces().size(); ++i)
            if (fonts.faces()[i].name == name) return i;
        return std::nullopt;
    };
    if (!face("LiberationSerif-Regular") || !face("LiberationSans-Regular") || !face("LiberationMono-Regular"))
        GTEST_SKIP() << "the Liberation faces are not installed";
    const auto run = [](const std::string& font, const std::string& text) {
        return para(text, "", "<w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\"/>");
    };
    const std::string body = run("Times New Roman", "Serif words") + run("Arial", "Sans words") +
                             run("Courier New", "Mono words");
    const auto doc = import(docx_fixture::pack({{"word/document.xml", document_xml(body)}}));
    ASSERT_FALSE(doc.pages.empty());
    const document::ParagraphText* frame = nullptr;
    // No break, so the last page frame on the first page wins. The pointer leads into doc.pages,
    // so doc must stay alive and unchanged while it is used.
    for (const auto& o : doc.pages.front().objects)
        if (const auto* t = o.get_if<document::ParagraphText>(); t && t->frame.kind.is_page()) frame = t;
    ASSERT_TRUE(frame);
    ASSERT_GE(frame->content.paragraphs.size(), 3u);
    // In the order of the paragraphs in the body, since the loop below pairs entry k with
    // paragraph k. The left name is the one the document asks for, the right one the face that is
    // to draw it.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"Times New Roman", "LiberationSerif-Regular"}, {"Arial", "LiberationSans-Regular"},
        {"Courier New", "LiberationMono-Regular"}};
    const text_layout::LaidOut laid = text_layout::layout(frame->content, fonts, {}, 400);
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& r = frame->content.paragraphs[k].runs.front();
        EXPECT_EQ(fonts.name(r.font), expected[k].first);
        EXPECT_EQ(fonts.name(fonts.face_of(r.font)), expected[k].second);
        // Laid out in the stand-in's own metrics.
        for (const text_layout::LineRef line : laid.lines) {
            if (line.paragraph() != k) continue;
            for (const auto& seg : line.segments())
                EXPECT_EQ(*fonts.font_data(seg.font), *fonts.font_data(*face(expected[k].second)));
        }
    }
    const auto docx = docx_export::export_docx(doc.layout, doc.pages, doc.masters, doc.notes,
                                               notes::default_outlets(), doc.comments, fonts);
    ASSERT_TRUE(docx) << docx.error();
    auto archive = zip_archive::Archive::open(*docx);
    ASSERT_TRUE(archive);
    std::string xml;
    for (std::size_t i = 0; i < archive->size(); ++i)
        if (archive->name(i) == "word/document.xml")
            if (auto entry = archive->open_entry(i))
                if (auto read = zip_archive::read_entry(std::move(*entry), 1 << 24, true))
                    xml.assign(read->bytes.begin(), read->bytes.end());
    for (const auto& [asked, used] : expected) {
        EXPECT_NE(xml.find("w:ascii=\"" + std::string(asked) + "\""), std::string::npos) << asked;
        EXPECT_EQ(xml.find(std::string(used)), std::string::npos) << used;
    }
}

// ---- scripts the face lacks ------------------------------------------------------------------------

document::ParagraphText text_frame(const std::string& text, std::uint64_t font) {
    // Gives a frame that has not been laid out: one paragraph with one run of size 24. The PDF
    // test hands it over in this state, while drawing on screen goes through laid_frame, which
    // runs the layout first.
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{300};
    f.xform = geom::Affine::translate(40, 40);
    f.content.paragraphs.emplace_back();
    richtext::TextRun r;
    r.text = text;
    r.font = font;
    r.size = 24;
    f.content.paragraphs.back().runs.push_back(r);
    return f;
}

document::ParagraphText laid_frame(const std::string& text, std::uint64_t font) {
    document::ParagraphText f = text_frame(text, font);
    document::relayout(f, system_fonts(), {});
    return f;
}

TEST_F(ExportWords, ChineseAndArabicInALatinFaceAreDrawnFromAFaceThatHasThem) {
    const text::FontLibrary& fonts = system_fonts();
    // It need not end up as Liberation Sans, since the default face is passed along as the
    // alternative. What the test needs is a face without the Chinese character, and the assertion
    // further down checks that for whichever face was chosen.
    const std::size_t latin = fonts.resolve_logged("Liberation Sans", fonts.default_index());
    const std::string chinese = "\u4E2D\u6587\u5B57\u4F53", arabic = "\u0645\u0631\u062D\u0628\u0627";
    // One character stands for each script, the first of its string. The number found for Chinese
    // is used again below as the face to compare with.
    const auto han = fonts.fallback_for(latin, U'\u4E2D', "");
    const auto ar = fonts.fallback_for(latin, U'\u0645', "");
    if (!han || !ar) GTEST_SKIP() << "no installed face has Chinese and Arabic characters";
    ASSERT_FALSE(text::draws_char(*fonts.font_data(latin), U'\u4E2D'));

    // On screen: the Chinese text in the Latin face draws exactly as the same text in the face
    // that has it, and draws something.
    const auto pixels = [&](std::uint64_t font) {
        vg::Scene scene;
        scene_build::draw_paragraph(scene, laid_frame(chinese, font), fonts, {}, geom::Affine::identity());
        return vg::render_to_raster(scene, {400, 120, {1, 1, 1, 1}, geom::Affine::identity()}).pixels;
    };
    const auto drawn = pixels(latin);
    EXPECT_EQ(drawn, pixels(*han));
    // Two blank pictures would be equal as well. The background is white, so a value below 128
    // shows that something dark was really drawn.
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](std::uint8_t v) { return v < 128; }));

    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    file_io::Project p;
    p.pages.emplace_back();
    p.pages.back().objects.emplace_back(text_frame(chinese, latin));
    p.pages.back().objects.emplace_back(text_frame(arabic, latin));
    // Moves the second frame down from y = 40 to y = 200, so that the two texts do not lie on top
    // of each other and the reader can tell them apart.
    std::get<document::ParagraphText>(p.pages.back().objects.back().kind).xform = geom::Affine::translate(40, 200);
    const auto pdf = pdf_io::export_pdf(p, fonts);
    ASSERT_TRUE(pdf) << pdf.error();
    const auto text = pdf_text(*pdf);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(chinese), std::string::npos) << *text;
    // A right-to-left reader may give the letters in either order: each is there.
    for (const char32_t c : utf8::chars(arabic)) EXPECT_NE(text->find(utf8::encode(c)), std::string::npos) << *text;
}

// ---- text boxes, equations and the main part -------------------------------------------------------

// The project's plain text of every page object, object after object.
std::string plain_text_of(const std::vector<document::Document>& pages) {
    std::string out;
    for (const auto& page : pages)
        for (const auto& o : page.objects) {
            std::vector<const richtext::RichText*> texts;
            o.rich_contents(texts);
            // Keeps the order of pages, objects and texts, unlike a bag of words. The check after
            // saving and opening compares this string as a whole, so a changed order fails there.
            for (const auto* t : texts) out += plaintext::to_text(*t) + "\n";
        }
    return out;
}

Words sorted_words(std::string_view text) {
    // Sorting makes two lists equal whenever they hold the same words equally often. The trip
    // through Word is compared this way, so objects may come back in another order, but a lost or
    // doubled word still shows.
    Words w = words_of(text);
    std::sort(w.begin(), w.end());
    return w;
}

TEST_F(ExportWords, TextBoxesEquationsAndANamedMainPartKeepTheirWordsThroughFileAndExport) {
    const std::string kMath = "http://schemas.openxmlformats.org/officeDocument/2006/math";
    const auto doc_xml = [&](const std::string& body) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document") + kNamespaces +
               " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
               " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
               " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
               " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
               " xmlns:m=\"" + kMath + "\"><w:body>" + body + "</w:body></w:document>";
    };
    const auto box_para = [](const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; };
    const auto in_run = [](const std::string& lead, const std::string& drawing) {
        return "<w:p><w:r><w:t xml:space=\"preserve\">" + lead + "</w:t></w:r><w:r>" + drawing + "</w:r></w:p>";
    };
    const auto mr = [](const std::string& t) { return "<m:r><m:t>" + t + "</m:t></m:r>"; };
    // The superscript has an empty base, with the letters in a run before it. The plain text
    // expected is still "E=mc^2", the raised part being joined to whatever stands before it.
    const std::string einstein = "<m:oMath>" + mr("E=mc") + "<m:sSup><m:e/><m:sup>" + mr("2") + "</m:sup></m:sSup></m:oMath>";
    const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    struct Case {
        const char* what;
        docx_fixture::Bytes bytes;
        std::vector<std::string> texts;  // found in the project's plain text
    };
    // Each expected text must appear unbroken, so line breaks and spaces count: the equation
    // inside a sentence stays on its line, while the one in m:oMathPara must stand between two
    // line breaks though all three pieces share one paragraph. The last case names its main part
    // through the package relationships, so an importer that assumed word/document.xml would find
    // no text.
    const Case cases[] = {
        {"a text box anchored beside a paragraph",
         docx_fixture::pack({{"word/document.xml",
                              doc_xml(in_run("Paragraph beside anchored box.",
                                             docx_fixture::text_box(
                                                 "anchor distL=\"114300\" distR=\"114300\" distT=\"0\" distB=\"0\"",
                                                 docx_fixture::kPagePosition + std::string("<wp:wrapSquare wrapText=\"bothSides\"/>"),
                                                 box_para("Anchored quartz words") + box_para("Second boxed line"))))}}),
         {"Paragraph beside anchored box.", "Anchored quartz words", "Second boxed line"}},
        {"an inline text box",
         docx_fixture::pack({{"word/document.xml",
                              doc_xml(in_run("Host of inline box.",
                                             docx_fixture::text_box("inline", "", box_para("Inline zephyr words"))) +
                                      para("After the box."))}}),
         {"Host of inline box.", "Inline zephyr words", "After the box."}},
        {"a VML text box",
         docx_fixture::pack({{"word/document.xml",
                              doc_xml(in_run("Legacy host.",
                                             docx_fixture::vml_text_box(
                                                 "position:absolute;margin-left:300pt;margin-top:100pt;width:150pt;"
                                                 "height:60pt;mso-position-horizontal-relative:page;"
                                                 "mso-position-vertical-relative:page",
                                                 box_para("Legacy vellum words"), "<w10:wrap type=\"square\"/>")))}}),
         {"Legacy host.", "Legacy vellum words"}},
        {"an equation in a paragraph",
         docx_fixture::pack({{"word/document.xml", doc_xml("<w:p><w:r><w:t xml:space=\"preserve\">Energy is </w:t></w:r>" +
                                                            einstein + "<w:r><w:t xml:space=\"preserve\"> exactly.</w:t></w:r></w:p>")}}),
         {"Energy is E=mc^2 exactly."}},
        {"an equation on its own line",
         docx_fixture::pack({{"word/document.xml",
                              doc_xml("<w:p><w:r><w:t>Before it.</w:t></w:r><m:oMathPara>" +
                                      std::string("<m:oMath>") + mr("a+b=c") + "</m:oMath></m:oMathPara>"
                                      "<w:r><w:t>After it.</w:t></w:r></w:p>")}}),
         {"Before it.\na+b=c\nAfter it."}},
        {"a package whose main part is word/main.xml",
         docx_fixture::pack({{"_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats."
                                             "org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                                                 office + "\" Target=\"word/main.xml\"/></Relationships>"},
                             {"word/main.xml", doc_xml(para("Words of the main part."))}}),
         {"Words of the main part."}},
    };
    const bool pandoc = have("pandoc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = import(c.bytes);
        const std::string text = plain_text_of(doc.pages);
        // Checked against fixed strings first, because every later comparison starts from the
        // imported text itself and would not notice words lost during import.
        for (const auto& t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << t << " in\n" << text;
        const Words ours = sorted_words(text);

        // Saved as a project and opened again: the same text.
        const auto saved = file_io::save(project_of(doc), system_fonts());
        ASSERT_TRUE(saved) << saved.error();
        const auto reopened = file_io::open(*saved, system_fonts());
        ASSERT_TRUE(reopened) << reopened.error();
        EXPECT_EQ(plain_text_of(reopened->pages), text);

        // Exported to Word and read back: by this program, and by pandoc where it is installed.
        const auto docx = docx_export::export_docx(doc.layout, doc.pages, doc.masters, doc.notes,
                                                   notes::default_outlets(), doc.comments, system_fonts());
        ASSERT_TRUE(docx) << docx.error();
        const auto again = import(*docx);
        EXPECT_EQ(sorted_words(plain_text_of(again.pages)), ours);
        // Only this case's last step is left out without pandoc; saving, reopening and importing
        // again have been checked by then and the loop goes on.
        if (!pandoc) continue;
        const auto theirs = pandoc_text(*docx, "docx");
        ASSERT_TRUE(theirs);
        const Words lost = missing(ours, words_of(*theirs));
        EXPECT_TRUE(lost.empty()) << lost.size() << " lost: " << joined(lost) << "\n" << *theirs;
    }
}

// ---- the Word corpus -----------------------------------------------------------------------------

// Files whose exports give back fewer than 99 % of their words, and why.
const std::map<std::string_view, std::string_view> kShortFiles = {
    // The note areas' labels (i, ii … for endnotes, 1, 2 … for footnotes) are the project's
    // words; the Word and EPUB exports write real notes, which pandoc numbers in one series of
    // its own, so those label words read differently there.
    {"pydocx__footnotes.docx", "footnote labels read as pandoc's own numbers"},
    {"pydocx__notes.docx", "endnote labels i to iii read as pandoc's own numbers"},
    {"pydocx__run.docx", "note labels read as pandoc's own numbers"},
    {"pydocx__bmk-bookmarks.docx", "six words, two of them the endnote's label i and its reference"},
};

// The share of our words that the reader gave back, or -1 if it gave no text, which falls below
// any limit. A document without words counts as 1.0, avoiding 0 / 0. With 198 of 200 words found
// the result is 0.99, which just passes; extra words in the reader's text do not lower it.
double recall(const Words& ours, const std::optional<std::string>& text) {
    if (!text) return -1;
    const Words theirs = words_of(*text);
    const auto m = words_fixture::bag_match(ours, theirs);
    return ours.empty() ? 1.0 : double(m.common) / double(ours.size());
}

TEST_F(ExportWords, EveryWordPackageKeepsItsWordsInEveryExportSlow) {
    const fs::path corpus = fs::path(PAGERA_CORPUS_DIR) / "docx";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no DOCX corpus";
    if (!have("pdftotext") || !have("pandoc")) GTEST_SKIP() << "pdftotext or pandoc is not installed";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus))
        if (e.path().extension() == ".docx") files.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes the printed tables of two runs
    // comparable line by line.
    std::sort(files.begin(), files.end());
    std::printf("%-48s %7s %7s %7s %6s\n", "file", "PDF", "DOCX", "EPUB", "words");
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Calls the importer directly instead of import(), so that a failure can stop the test
        // here and not go on with an empty document, which recall() would rate as perfect.
        const auto doc = docx_import::import_project(bytes, system_fonts());
        ASSERT_TRUE(doc) << doc.error();
        Words ours = project_words(*doc);
        const auto pdf = pdf_io::export_pdf(project_of(*doc), system_fonts());
        const auto docx = docx_export::export_docx(doc->layout, doc->pages, doc->masters, doc->notes,
                                                   notes::default_outlets(), doc->comments, system_fonts());
        const auto epub = epub_export::export_epub(doc->layout, doc->pages, doc->masters, doc->notes,
                                                   notes::default_outlets(), system_fonts());
        ASSERT_TRUE(pdf && docx && epub);
        const double r_pdf = recall(ours, pdf_text(*pdf));
        const double r_docx = recall(ours, pandoc_text(*docx, "docx"));
        const double r_epub = recall(ours, pandoc_text(*epub, "epub"));
        std::printf("%-48s %7.4f %7.4f %7.4f %6zu\n", name.c_str(), r_pdf, r_docx, r_epub, ours.size());
        // Printed and recorded before the exceptions are looked up, so the listed files still show
        // their figures. They must also import and export without error; only the three limits are
        // waived for them.
        RecordProperty(name, std::to_string(r_pdf) + " " + std::to_string(r_docx) + " " + std::to_string(r_epub));
        if (kShortFiles.contains(name)) continue;
        EXPECT_GE(r_pdf, 0.99);
        EXPECT_GE(r_docx, 0.99);
        EXPECT_GE(r_epub, 0.99);
    }
}

}  // namespace
