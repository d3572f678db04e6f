// Walking a Word document's body into import items: generated bodies of n paragraphs with
// styles, character styles, lists, note references, comment ranges, page breaks, tables and
// pictures, at two sizes so that the time per paragraph shows whether the walk stays linear;
// and one paragraph of n runs cut at a page break every tenth run.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <memory>
#include <string>
#include <vector>

#include "docx/docx_import.h"
#include "text/text.h"

namespace {

// Opens both the document and the body element and leaves them open, so whoever builds on it has
// to append "</w:body></w:document>" itself, as body_xml and the long-paragraph benchmark do.
const char* kRoot =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";

const text::FontLibrary& fonts() {
    // The face name matches the one the Normal style in styles_xml asks for. Being static, the
    // library is built on the first call and shared by the benchmarks.
    static const text::FontLibrary lib({{"Calibri", "/nonexistent/a.ttf", 0}});
    return lib;
}

// The ids Heading1 and Strong are the ones body_xml refers to, so a rename has to be made in both
// places. Sizes are in half-points: 22 is 11 points and 32 is 16.
std::string styles_xml() {
    return "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
           "<w:rPr><w:rFonts w:ascii=\"Calibri\"/><w:sz w:val=\"22\"/></w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
           "<w:basedOn w:val=\"Normal\"/><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
           "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:rPr><w:b/></w:rPr></w:style>"
           "</w:styles>";
}

// Defines the one list body_xml uses: numId 1 leads to abstractNum 0, whose level 0 counts in
// decimals.
std::string numbering_xml() {
    return "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
           "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
}

// Each feature hangs on the paragraph's index, so the mix stays the same at both sizes and only
// the length changes. Paragraph 0 gets nearly everything at once.
std::string body_xml(std::int64_t paragraphs) {
    std::string s = kRoot;
    for (std::int64_t i = 0; i < paragraphs; ++i) {
        const std::string n = std::to_string(i);
        // A comment range opens at every twentieth paragraph and closes ten paragraphs later under
        // the same id: the one opened in paragraph 20 ends in paragraph 30, where i - 10 gives 20
        // again.
        if (i % 20 == 0) s += "<w:p><w:commentRangeStart w:id=\"" + n + "\"/>";
        else s += "<w:p>";
        // The heading test comes first, so an index divisible by both, such as 175, becomes a
        // heading and no list item.
        if (i % 25 == 0) s += "<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>";
        else if (i % 7 == 0) s += "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>";
        s += "<w:r><w:t xml:space=\"preserve\">Paragraph " + n + " of the body, with some words in it </w:t></w:r>"
             "<w:r><w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr><w:t>strong words</w:t></w:r>"
             "<w:hyperlink r:id=\"rId9\"><w:r><w:t xml:space=\"preserve\"> and a link.</w:t></w:r></w:hyperlink>";
        // Note ids run from 1 without gaps: paragraph 0 refers to note 1, paragraph 30 to note 4.
        if (i % 10 == 0) s += "<w:r><w:footnoteReference w:id=\"" + std::to_string(i / 10 + 1) + "\"/></w:r>";
        if (i % 30 == 0) s += "<w:r><w:br w:type=\"page\"/></w:r>";
        // The extent is in EMU, 914400 to the inch, so the picture is 1 inch by half an inch. Its
        // rId1 has to be a key of the media map in Setting.
        if (i % 100 == 0)
            s += "<w:r><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic><a:graphicData>"
                 "<pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
                 "y=\"0\"/><a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm></pic:spPr></pic:pic></a:graphicData>"
                 "</a:graphic></wp:inline></w:drawing></w:r>";
        if (i % 20 == 10) s += "<w:commentRangeEnd w:id=\"" + std::to_string(i - 10) + "\"/>";
        s += "</w:p>";
        // A table of three rows and two cells follows paragraphs 49, 99 and so on; it stands
        // between paragraphs, as a child of the body.
        if (i % 50 == 49) {
            s += "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
            for (int r = 0; r < 3; ++r)
                s += "<w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc>"
                     "<w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr>";
            s += "</w:tbl>";
        }
    }
    return s + "</w:body></w:document>";
}

struct Setting {
    docx_import::Styles styles;
    docx_import::Numbering numbering;
    docx_import::Theme theme;
    docx_import::MediaMap media;
    Setting() {
        // The parsed document is a temporary that lives to the end of the statement, so its node
        // is valid while read_styles runs but must not be kept beyond it.
        styles = docx_import::read_styles(docx_import::parse_xml(styles_xml()).value().node());
        numbering = docx_import::read_numbering(docx_import::parse_xml(numbering_xml()).value().node());
        media["rId1"] = {"png", std::make_shared<const std::vector<std::uint8_t>>(64, 0)};
    }
};

// Settings and XML are parsed once before the loop, so only the Builder and its walk are timed.
// doc stays in scope for the whole function because body is a node found in it.
void walk(benchmark::State& state, const std::string& xml, std::int64_t units) {
    const Setting s;
    const auto doc = docx_import::parse_xml(xml).value();
    const auto body = docx_import::find_first(doc.node(), "body");
    std::size_t items = 0;
    for (auto _ : state) {
        // A new Builder for each pass, so that items holds the result of one walk when it is
        // counted.
        docx_import::Builder b(fonts(), s.styles, s.numbering, s.theme, s.media);
        b.walk_block(body, 0);
        items = b.items.size();
        benchmark::DoNotOptimize(b.items.data());
        (void)text::take_font_substitutions();
    }
    state.counters["items"] = double(items);
    state.counters["xml_bytes"] = double(xml.size());
    // The rate is in units per second. A linear walk shows about the same rate at both sizes,
    // while a falling one means the cost per paragraph or run grows.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * units);
}

void BM_DocxBodyWalk(benchmark::State& state) { walk(state, body_xml(state.range(0)), state.range(0)); }
BENCHMARK(BM_DocxBodyWalk)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// One paragraph of n runs with a page break every tenth: cut into n / 10 paragraphs.
void BM_DocxBodyLongParagraphPageBreaks(benchmark::State& state) {
    // The break sits inside the run, after its text, in runs 9, 19, 29 and so on. With 20 000 runs
    // that makes 2 000 breaks, the last of them at the very end of the paragraph.
    std::string xml = std::string(kRoot) + "<w:p>";
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        xml += "<w:r><w:t xml:space=\"preserve\">Words of run " + std::to_string(i) + " </w:t>";
        if (i % 10 == 9) xml += "<w:br w:type=\"page\"/>";
        xml += "</w:r>";
    }
    xml += "</w:p></w:body></w:document>";
    walk(state, xml, state.range(0));
}
BENCHMARK(BM_DocxBodyLongParagraphPageBreaks)->Arg(20'000)->Arg(80'000)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
