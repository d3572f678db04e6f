// Reading what a Word document's body needs before its first paragraph: the styles, numbering
// and theme of a generated package of 2 000 styles in inheritance chains of 10, then the
// effective properties of 20 000 paragraphs and their runs. The reference is the same lookups
// with every chain folded again for each paragraph, as a reader without kept folds does.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <string>
#include <vector>

#include "docx/docx_masters.h"
#include "docx/docx_package.h"
#include "docx/docx_parts.h"
#include "docx/docx_props.h"
#include "docx/docx_styles.h"
#include "file/zip_archive.h"
#include "text/text.h"

namespace {

constexpr int kStyles = 2000;
// Chains start where the index divides by ten: S10 has no parent, and S19 reaches it through nine
// links, so a full fold visits ten styles.
constexpr int kChain = 10;
constexpr int kParagraphs = 20000;

// The leading space lets this be appended straight after an element name such as "<w:styles".
const char* kNs = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// Builds the style part as one string: document defaults first, then the styles in index order, so
// a parent is written before the style based on it.
std::string styles_xml() {
    std::string s = std::string("<?xml version=\"1.0\"?><w:styles") + kNs + ">";
    s += "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/><w:sz w:val=\"22\"/>"
         "<w:kern w:val=\"2\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" "
         "w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>";
    for (int i = 0; i < kStyles; ++i) {
        s += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) + "\"><w:name w:val=\"Style " +
             std::to_string(i) + "\"/>";
        // A nonzero remainder links the style to its predecessor. S13 is based on S12, while S20
        // starts a new chain.
        if (i % kChain) s += "<w:basedOn w:val=\"S" + std::to_string(i - 1) + "\"/>";
        // The modulo makes the last style, S1999, name S0, so no "next" points at a missing style.
        s += "<w:next w:val=\"S" + std::to_string((i + 1) % kStyles) + "\"/>";
        // The cycles of 7, 5 and 3 give neighbouring styles different values, so each link of a
        // chain has something to override. For i = 13 the spacing is 6 * 20 = 120, the indent 3 *
        // 360 = 1080 and the tab stop 721.
        s += "<w:pPr><w:spacing w:before=\"" + std::to_string(i % 7 * 20) + "\"/><w:ind w:left=\"" +
             std::to_string(i % 5 * 360) + "\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"" + std::to_string(720 + i % 3) +
             "\"/></w:tabs></w:pPr>";
        // Bold and italic alternate, so a style with a parent gets the other one by inheritance.
        // For i = 13 this writes bold, size 20 + 4 = 24 and accent 2; the accent stays within 1 to
        // 6, the range theme_xml defines.
        s += "<w:rPr>" + std::string(i % 2 ? "<w:b/>" : "<w:i/>") + "<w:sz w:val=\"" + std::to_string(20 + i % 9) +
             "\"/><w:color w:val=\"auto\" w:themeColor=\"accent" + std::to_string(1 + i % 6) + "\" w:themeShade=\"BF\"/></w:rPr>";
        s += "</w:style>";
    }
    return s + "</w:styles>";
}

// Writes 200 definitions of nine levels, then 400 instances that refer to them by id.
std::string numbering_xml() {
    std::string s = std::string("<?xml version=\"1.0\"?><w:numbering") + kNs + ">";
    for (int a = 0; a < 200; ++a) {
        s += "<w:abstractNum w:abstractNumId=\"" + std::to_string(a) + "\">";
        for (int l = 0; l < 9; ++l)
            s += "<w:lvl w:ilvl=\"" + std::to_string(l) + "\"><w:numFmt w:val=\"" + (l % 2 ? "bullet" : "decimal") +
                 "\"/></w:lvl>";
        s += "</w:abstractNum>";
    }
    // Two instances share each definition: 1 and 201 both use 1, while 200 and 400 wrap to 0. Ids
    // of definitions run from 0 to 199, so each reference resolves.
    for (int n = 1; n <= 400; ++n)
        s += "<w:num w:numId=\"" + std::to_string(n) + "\"><w:abstractNumId w:val=\"" + std::to_string(n % 200) +
             "\"/></w:num>";
    return s + "</w:numbering>";
}

// Supplies what the styles refer to by theme name: the six accent colours, and the minor font
// behind the defaults' minorHAnsi.
std::string theme_xml() {
    std::string s = "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
                    "<a:clrScheme name=\"x\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
                    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>";
    for (int k = 1; k <= 6; ++k) s += "<a:accent" + std::to_string(k) + "><a:srgbClr val=\"4472C4\"/></a:accent" + std::to_string(k) + ">";
    return s + "</a:clrScheme><a:fontScheme name=\"x\"><a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont>"
               "<a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
}

// The package is built on the first call and kept for the life of the process, so later calls
// return the same bytes.
const std::vector<std::uint8_t>& package() {
    static const std::vector<std::uint8_t> bytes = [] {
        const std::string styles = styles_xml(), numbering = numbering_xml(), theme = theme_xml();
        // The span views the string without copying it. The three strings are locals of the
        // enclosing lambda and so outlive the write call that reads them.
        const auto span = [](const std::string& s) { return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };
        const zip_archive::Entry entries[] = {{"word/styles.xml", span(styles), zip_archive::Method::Deflate},
                                              {"word/numbering.xml", span(numbering), zip_archive::Method::Deflate},
                                              {"word/theme/theme1.xml", span(theme), zip_archive::Method::Deflate}};
        return zip_archive::write(entries).value();
    }();
    return bytes;
}

// The family names match the theme's minor and major fonts, so they can be found by name; the
// paths are placeholders that lead to no font file.
const text::FontLibrary& fonts() {
    static const text::FontLibrary lib({{"Calibri", "/nonexistent/a.ttf", 0}, {"Cambria", "/nonexistent/b.ttf", 0}});
    return lib;
}

// Holds the three results after the parsed trees are gone, so nothing in it may point into those
// trees.
struct Read {
    docx_import::Styles styles;
    docx_import::Numbering numbering;
    docx_import::Theme theme;
};

// Opens the archive from memory and parses the three parts. The results are dereferenced without a
// check, which relies on package() having written these exact paths; rename a part in both places.
Read read_package() {
    auto pkg = docx_import::Package::open(package()).value();
    const auto tree = [&](const char* path) { return docx_import::parse_optional(docx_import::read_part(pkg, path)); };
    const auto styles = tree("word/styles.xml");
    const auto numbering = tree("word/numbering.xml");
    const auto theme = tree("word/theme/theme1.xml");
    return {docx_import::read_styles(styles->node()), docx_import::read_numbering(numbering->node()),
            docx_import::read_theme(theme->node())};
}

void BM_DocxReadStylesNumberingTheme(benchmark::State& state) {
    for (auto _ : state) {
        Read r = read_package();
        benchmark::DoNotOptimize(r.styles.styles.size());
    }
    // This is the size of the deflated archive, not of the XML inside it.
    state.counters["package_bytes"] = double(package().size());
}
BENCHMARK(BM_DocxReadStylesNumberingTheme)->Unit(benchmark::kMillisecond);

// Each paragraph: its style's properties over the defaults, its own properties over them, and
// one run from the merged run properties. `kept` chooses the kept folds or folding anew.
template <bool kept>
void paragraph_lookups(benchmark::State& state) {
    // Read once before the loop, so the timings cover the lookups and not the parsing.
    const Read r = read_package();
    docx_import::PPr own_p;
    // One field is set in each of the paragraph's own property sets, so the merges below have
    // something to lay over the style's values.
    own_p.align = richtext::Align::Justify;
    docx_import::RPr own_r;
    own_r.bold = true;
    double sum = 0;
    for (auto _ : state) {
        for (int k = 0; k < kParagraphs; ++k) {
            // 7 and 2000 share no factor, so 2000 paragraphs in a row visit each style once, in
            // scattered order: k = 286 gives 2002 % 2000, S2. Over the whole loop each style is
            // used ten times.
            const std::string id = "S" + std::to_string(k * 7 % kStyles);
            docx_import::PPr p;
            docx_import::RPr run;
            // Resolved at compile time, so the choice adds no branch to the measured loop.
            if constexpr (kept) {
                p = r.styles.paragraph_ppr(id);
                run = r.styles.paragraph_rpr(id);
            } else {
                // Folding changes p in place, so it must start from a fresh copy of the defaults
                // for each paragraph; the run properties below work the same way.
                p = r.styles.ppr_default;
                r.styles.fold_ppr_direct(id, p, 0);
                run = r.styles.rpr_default;
                r.styles.fold_rpr_direct(id, run, 0);
            }
            p.merge(own_p);
            run.merge(own_r);
            sum += docx_import::para_style(p).space_before;
            sum += docx_import::make_run("text", run, r.theme, fonts()).size;
        }
        (void)text::take_font_substitutions();
    }
    // The sum depends on both lookups, which keeps the compiler from dropping them.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kParagraphs);
}

void BM_DocxParagraphLookups(benchmark::State& state) { paragraph_lookups<true>(state); }
void BM_DocxParagraphLookupsFoldingEachTime(benchmark::State& state) { paragraph_lookups<false>(state); }
BENCHMARK(BM_DocxParagraphLookups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocxParagraphLookupsFoldingEachTime)->Unit(benchmark::kMillisecond);

// A header paragraph whose field sequences never end: every later run is inside them. Checking
// whether a run is shown must not walk all open fields.
void BM_DocxHeaderOpenFields(benchmark::State& state) {
    std::string p = std::string("<w:p") + kNs + ">";
    // No run writes an "end", so after run n there are n fields open at once.
    for (std::int64_t i = 0; i < state.range(0); ++i)
        p += "<w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText>PAGE</w:instrText>"
             "<w:fldChar w:fldCharType=\"separate\"/><w:t>1</w:t></w:r>";
    p += "</w:p>";
    const auto doc = docx_import::parse_xml(p).value();
    for (auto _ : state) {
        // A new string for each pass, so text does not pile up from one iteration to the next.
        std::string out;
        docx_import::collect_hf_text(doc.root(), out, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}
// Ten times the runs should take about ten times as long. A walk over the open fields at each run
// would make it nearer a hundred times, and the items rate would fall.
BENCHMARK(BM_DocxHeaderOpenFields)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
