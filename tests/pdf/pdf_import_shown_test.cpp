// The import reads and draws what the page shows: subsets whose character maps are keyed by the
// PDF's codes, fonts without a Unicode map of their own, invisible text, raised and lowered
// text and runs that follow the text rather than its fragments. Small PDFs written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/utf8.h"
#include "export_fixture.h"
#include "font_builder.h"
#include "import_fixture.h"
#include "pdf/pdf_export.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_project.h"
#include "platform/spawn.h"
#include "project_fixture.h"
#include "source_paths.h"
#include "raster_fixture.h"
#include "temp_dir.h"
#include "text/char_map.h"
#include "text/cff_wrap.h"
#include "text/font_encoding.h"
#include "text/hmtx_fix.h"
#include "text/script_scale.h"
#include "text/sfnt.h"
#include "text/text.h"
#include "type1_fixture.h"
#include "words_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace pdf_import;
using fontfix::be16;
using fontfix::be32;
using fontfix::Bytes;

// ---- a subset keyed by codes ------------------------------------------------------------

// A TrueType subset as producers embed them: glyphs 1 to 3 (advance 500 each) reached only
// through a Windows symbol map by the codes 1 to 3 (U+F001 … U+F003), named in a "post" table
// of format 2 when `names` are given.
Bytes symbol_subset(const std::vector<std::string>& names = {}) {
    fontfix::FontRecipe font;
    font.glyphs = {{0, 600, false}, {0, 500, false}, {0, 500, false}, {0, 500, false}};
    std::vector<fontfix::Table> tables = fontfix::font_tables(font);
    Bytes sub;
    be16(sub, 4);
    be16(sub, 16 + 2 * 4 * 2);
    be16(sub, 0);
    be16(sub, 4);  // two segments
    be16(sub, 4);
    be16(sub, 1);
    be16(sub, 0);
    for (std::uint32_t v : {0xF003u, 0xFFFFu}) be16(sub, v);
    be16(sub, 0);
    for (std::uint32_t v : {0xF001u, 0xFFFFu}) be16(sub, v);
    for (std::uint32_t v : {(1u - 0xF001u) & 0xFFFFu, 1u}) be16(sub, v);
    for (int i = 0; i < 2; ++i) be16(sub, 0);
    Bytes cmap;
    be16(cmap, 0);
    be16(cmap, 1);
    be16(cmap, 3);
    be16(cmap, 0);  // symbol
    be32(cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());
    Bytes post;
    be32(post, names.empty() ? 0x00030000 : 0x00020000);
    post.resize(32, 0);
    if (!names.empty()) {
        be16(post, 4);
        be16(post, 0);
        for (std::uint32_t i = 0; i < 3; ++i) be16(post, 258 + i);
        for (const std::string& n : names) {
            post.push_back(static_cast<std::uint8_t>(n.size()));
            post.insert(post.end(), n.begin(), n.end());
        }
    }
    for (auto& [tag, data] : tables) {
        if (tag == "cmap") data = cmap;
        if (tag == "post") data = post;
    }
    return fontfix::build_sfnt(tables);
}

const char* kCodesToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
    "endcodespacerange 3 beginbfchar <01> <004F> <02> <0056> <03> <0045> endbfchar endcmap";

// A one-page file showing the codes 1, 2, 3 in a TrueType font embedding `program`; object 5 is
// the font, 6 its descriptor, 7 the program, 8 its ToUnicode map when `tounicode` is given.
std::string subset_pdf(const Bytes& program, bool tounicode, const std::string& content = "") {
    const std::string shown = content.empty() ? "BT /F1 20 Tf 1 0 0 1 72 700 Tm <010203> Tj ET" : content;
    std::vector<std::string> extra = {
        "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Subset /FirstChar 1 /LastChar 3 "
        "/Widths [600 700 800] /FontDescriptor 6 0 R " +
            std::string(tounicode ? "/ToUnicode 8 0 R " : "") + ">>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+Subset /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
        pdf_fixture::stream(std::string(program.begin(), program.end()))};
    if (tounicode) extra.push_back(pdf_fixture::stream(kCodesToUnicode));
    return import_fixture::pages_pdf({{"/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>", shown}}, "",
                                     "", extra);
}

std::shared_ptr<const LoadedFont> load_font(const std::string& pdf, int object) {
    static const text::FontLibrary library;
    const Doc doc = pdf_fixture::open_pdf(pdf);
    ImportFonts fonts(library);
    return fonts.load(doc, doc.object({object, 0}));
}

// The advance of a glyph in a program, in thousandths of the size.
double advance_of(const document::FontBlob& program, const std::string& text) {
    const text::FontData face = text::FontData::from_bytes(program, 0);
    return text::layout(face, text, 1000.0f).advance;
}

// The codes' glyphs are drawn for the characters the page reads, whether the characters come
// from the ToUnicode map or from the glyph names; with neither, the codes (controls here) give no
// text at all.
TEST(PdfImportShown, SubsetsKeyedByCodesDrawTheGlyphsThePageDrew) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        bool tounicode;
        std::optional<std::string> text;  // none: no character for any code
    };
    const std::vector<Case> cases = {
        {"ToUnicode map", {}, true, "OVE"},
        {"glyph names of the post table", {"O", "V", "E"}, false, "OVE"},
        {"the ToUnicode map wins over the names", {"x", "y", "z"}, true, "OVE"},
        {"neither", {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = subset_pdf(symbol_subset(c.names), c.tounicode);
        const auto font = load_font(pdf, 5);
        ASSERT_TRUE(font);
        ASSERT_TRUE(font->program);
        if (!c.text) {
            EXPECT_FALSE(font->byte_map);
        } else {
            ASSERT_TRUE(font->byte_map);
            EXPECT_EQ(font->byte_map->at(1), "O");
            EXPECT_EQ(font->byte_map->at(3), "E");
            // Each character is drawn with its code's glyph, at its code's width.
            const auto program = char_map::read_program(*font->program);
            ASSERT_TRUE(program);
            EXPECT_EQ(program->map.glyph(U'O'), 1);
            EXPECT_EQ(program->map.glyph(U'V'), 2);
            EXPECT_EQ(program->map.glyph(U'E'), 3);
            EXPECT_NEAR(advance_of(font->program, "V"), 700, 1);
            EXPECT_NEAR(advance_of(font->program, "E"), 800, 1);
        }

        // The whole import: the page's text, with no control character in it.
        testing::internal::CaptureStderr();
        const auto r = import_project(import_fixture::bytes(pdf), text::FontLibrary{});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(r) << r.error();
        std::string all;
        for (const auto& o : r->pages[0].objects)
            if (const auto* p = o.get_if<document::ParagraphText>())
                for (const auto& para : p->content.paragraphs)
                    for (const auto& run : para.runs) all += run.text;
        EXPECT_TRUE(std::ranges::none_of(all, [](char ch) { return static_cast<unsigned char>(ch) < 0x20 && ch != '\t'; }))
            << all;
        if (c.text) {
            EXPECT_EQ(all, *c.text);
        }
    }
}

// ---- Type 1 programs -------------------------------------------------------------------------

// A one-page file showing `codes` in a symbolic Type 1 font embedding `program` as /FontFile,
// 600 wide each; object 5 is the font, 6 its descriptor, 7 the program.
std::string type1_pdf(const Bytes& program, const std::vector<std::uint8_t>& codes) {
    std::string hex, widths;
    const std::uint8_t first = std::ranges::min(codes), last = std::ranges::max(codes);
    for (std::uint8_t c : codes) {
        hex += "0123456789ABCDEF"[c >> 4];
        hex += "0123456789ABCDEF"[c & 15];
    }
    for (int c = first; c <= last; ++c) widths += " 600";
    return import_fixture::pages_pdf(
        {{"/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>",
          "BT /F1 20 Tf 1 0 0 1 72 700 Tm <" + hex + "> Tj ET"}},
        "", "",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Program /FirstChar " + std::to_string(first) +
             " /LastChar " + std::to_string(last) + " /Widths [" + widths + "] /FontDescriptor 6 0 R >>",
         "<< /Type /FontDescriptor /FontName /ABCDEF+Program /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
         "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>",
         pdf_fixture::stream(std::string(program.begin(), program.end()))});
}

// The runs of the first page, in order.
std::vector<richtext::TextRun> page_runs(const std::string& pdf) {
    testing::internal::CaptureStderr();
    const auto r = import_project(import_fixture::bytes(pdf), text::FontLibrary{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(r);
    std::vector<richtext::TextRun> out;
    if (!r) return out;
    for (const auto& o : r->pages[0].objects)
        if (const auto* p = o.get_if<document::ParagraphText>())
            for (const auto& para : p->content.paragraphs) out.insert(out.end(), para.runs.begin(), para.runs.end());
    return out;
}

// An embedded Type 1 program draws its own glyphs: the characters its codes name reach, through
// the program the import keeps, the glyphs those codes drew, 600 thousandths wide as the PDF
// says, and the page's text is drawn in that program. A /FontFile that is no Type 1 program
// leaves the font without a program and the text is still read.
TEST(PdfImportShown, Type1ProgramsDrawTheirOwnGlyphs) {
    {
        const std::string junk = "%!PS-AdobeFont-1.0: Junk\nnot a program";
        const std::string pdf = type1_pdf(Bytes(junk.begin(), junk.end()), {0x41, 0x42});
        const auto font = load_font(pdf, 5);
        ASSERT_TRUE(font);
        EXPECT_FALSE(font->program);
        const auto runs = page_runs(pdf);
        ASSERT_FALSE(runs.empty());
        EXPECT_FALSE(runs[0].embedded);
    }

    // The installed program whose own encoding gives the most characters: up to four codes
    // whose glyph names stand for one character each, not a space (a space is no glyph of the
    // text's).
    std::optional<type1_fixture::Program> type1;
    std::vector<std::uint8_t> codes;
    std::string text;
    std::vector<std::pair<char32_t, std::uint16_t>> want;
    for (auto& candidate : type1_fixture::installed_type1s()) {
        std::vector<std::uint8_t> its_codes;
        std::string its_text;
        std::vector<std::pair<char32_t, std::uint16_t>> its_want;
        const auto by_code = cff_wrap::code_glyphs(candidate.bytes);
        for (std::size_t code = 0; code < by_code.size() && its_codes.size() < 4; ++code) {
            const std::string t = font_encoding::glyph_name_text(by_code[code].name);
            if (by_code[code].glyph == 0 || t.empty() || t == " " || utf8::len(t) != 1) continue;
            const char32_t c = utf8::decode(t, 0).cp;
            if (std::ranges::any_of(its_want, [&](const auto& w) { return w.first == c; })) continue;
            its_codes.push_back(static_cast<std::uint8_t>(code));
            its_text += t;
            its_want.emplace_back(c, by_code[code].glyph);
        }
        if (its_codes.size() > codes.size()) {
            type1 = std::move(candidate);
            codes = std::move(its_codes);
            text = std::move(its_text);
            want = std::move(its_want);
            if (codes.size() == 4) break;
        }
    }
    if (!type1) GTEST_SKIP() << "no Type 1 font with an encoding of characters installed";
    SCOPED_TRACE(type1->path.string());

    const std::string pdf = type1_pdf(type1->bytes, codes);
    const auto font = load_font(pdf, 5);
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->program);
    const auto program = char_map::read_program(*font->program);
    ASSERT_TRUE(program);
    for (const auto& [c, glyph] : want) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c));
        EXPECT_EQ(program->map.glyph(c), glyph);
        EXPECT_NEAR(advance_of(font->program, utf8::encode(c)), 600, 1);
    }

    const auto runs = page_runs(pdf);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, text);
    EXPECT_TRUE(runs[0].embedded);

    // The imported page draws what pdftoppm draws of the file at 72 dpi: few inked blocks
    // differ, and the ink is as much and centred within a pixel. The codes are shown eight times
    // over for ink enough to judge; the same text two points to the right fails the measure.
    std::vector<std::uint8_t> shown;
    for (int i = 0; i < 8; ++i) shown.insert(shown.end(), codes.begin(), codes.end());
    const Bytes file = import_fixture::bytes(type1_pdf(type1->bytes, shown));
    const auto theirs = raster_fixture::pdftoppm(file);
    if (!theirs) return;
    const auto r = import_project(file, text::FontLibrary{});
    ASSERT_TRUE(r) << r.error();
    const text::FontLibrary fonts;
    const auto alike = [&](const document::Document& page) {
        const auto d = raster_fixture::compare(
            raster_fixture::draw(page, fonts, theirs->width, theirs->height), *theirs);
        EXPECT_GT(d.dark_theirs, 100);
        return raster_fixture::alike(d);
    };
    EXPECT_TRUE(alike(r->pages[0]));
    document::Document moved = r->pages[0];
    for (auto& o : moved.objects)
        if (auto* p = o.get_if<document::ParagraphText>())
            p->xform = geom::Affine::translate(2, 0) * p->xform;
    EXPECT_FALSE(alike(moved));
}

// ---- a real TrueType subset keyed by codes, drawn ------------------------------------------

// A single-face font with its character map replaced by `cmap` (added when it has none) and its
// other tables as they are, in tag order, with checksums recomputed. Empty when the directory
// cannot be read.
Bytes with_cmap(std::span<const std::uint8_t> font, const Bytes& cmap) {
    const auto dir = sfnt::Directory::open(font, 0);
    if (!dir) return {};
    std::vector<fontfix::Table> tables;
    for (std::size_t i = 0; i < dir->num_tables(); ++i) {
        const sfnt::TableRecord rec = dir->record(i);
        const std::string tag(rec.tag.begin(), rec.tag.end());
        if (tag == "cmap") continue;
        const auto data = sfnt::slice(font, rec.offset, rec.length);
        if (!data) return {};
        tables.emplace_back(tag, Bytes(data->begin(), data->end()));
        if (tag == "head" && tables.back().second.size() >= 12)
            fontfix::set32(tables.back().second, 8, 0);
    }
    tables.emplace_back("cmap", cmap);
    std::ranges::sort(tables, {}, &fontfix::Table::first);
    const auto version = sfnt::u32_at(font, 0);
    Bytes out = fontfix::build_sfnt(tables, version.value_or(0x00010000));
    std::size_t head_at = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::size_t record = 12 + 16 * i;
        const std::uint32_t at = *sfnt::u32_at(out, record + 8);
        fontfix::set32(
            out, record + 4,
            hmtx_fix::table_checksum(std::span(out).subspan(at, tables[i].second.size())));
        if (tables[i].first == "head") head_at = at;
    }
    if (head_at) fontfix::set32(out, head_at + 8, 0xB1B0AFBAu - hmtx_fix::table_checksum(out));
    return out;
}

// A "cmap" table of one subtable keyed by one-byte codes: a Windows symbol map (3,0) of format 4
// holding each code at U+F000 + code, or a Macintosh Roman map (1,0) of format 0 (glyphs below
// 256).
Bytes code_cmap(bool symbol, const std::map<std::uint8_t, std::uint16_t>& glyph_of_code) {
    Bytes sub;
    if (symbol) {
        const auto segs =
            static_cast<std::uint32_t>(glyph_of_code.size() + 1);  // a segment a code, and the last
        std::uint32_t range = 1;
        std::uint32_t selector = 0;
        while (range * 2 <= segs) range *= 2, ++selector;
        be16(sub, 4);
        be16(sub, 16 + 8 * segs);
        be16(sub, 0);
        be16(sub, 2 * segs);
        be16(sub, 2 * range);
        be16(sub, selector);
        be16(sub, 2 * segs - 2 * range);
        for (const auto& [code, glyph] : glyph_of_code) be16(sub, 0xF000u + code);
        be16(sub, 0xFFFF);
        be16(sub, 0);
        for (const auto& [code, glyph] : glyph_of_code) be16(sub, 0xF000u + code);
        be16(sub, 0xFFFF);
        for (const auto& [code, glyph] : glyph_of_code)
            be16(sub, (glyph - (0xF000u + code)) & 0xFFFF);
        be16(sub, 1);
        for (std::uint32_t i = 0; i < segs; ++i) be16(sub, 0);
    } else {
        be16(sub, 0);
        be16(sub, 262);
        be16(sub, 0);
        Bytes glyphs(256, 0);
        for (const auto& [code, glyph] : glyph_of_code)
            glyphs[code] = static_cast<std::uint8_t>(glyph);
        sub.insert(sub.end(), glyphs.begin(), glyphs.end());
    }
    Bytes cmap;
    be16(cmap, 0);
    be16(cmap, 1);
    be16(cmap, symbol ? 3 : 1);
    be16(cmap, 0);
    be32(cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());
    return cmap;
}

struct CodedChar {
    char32_t c = 0;
    double width = 0;  // thousandths
};

// A one-page file showing the codes `shown` at 20 points in a symbolic TrueType font without an
// encoding, embedding `program` as /FontFile2, with a ToUnicode map and widths from `codes`;
// object 5 is the font, 6 its descriptor, 7 the program, 8 its ToUnicode map.
std::string code_keyed_pdf(const Bytes& program, const std::vector<std::uint8_t>& shown,
                           const std::map<std::uint8_t, CodedChar>& codes) {
    const int first = codes.begin()->first, last = codes.rbegin()->first;
    std::string widths, bfchar, hex;
    for (int code = first; code <= last; ++code) {
        const auto it = codes.find(static_cast<std::uint8_t>(code));
        widths +=
            " " +
            std::to_string(it == codes.end() ? 0 : static_cast<int>(std::lround(it->second.width)));
    }
    const auto hex2 = [](std::uint32_t v, int digits) {
        std::string s;
        for (int i = digits - 1; i >= 0; --i) s += "0123456789ABCDEF"[(v >> (4 * i)) & 15];
        return s;
    };
    for (const auto& [code, cc] : codes)
        bfchar += "<" + hex2(code, 2) + "> <" + hex2(cc.c, 4) + "> ";
    for (std::uint8_t code : shown) hex += hex2(code, 2);
    const std::string tounicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange "
        "<00> <FF> endcodespacerange " +
        std::to_string(codes.size()) + " beginbfchar " + bfchar + "endbfchar endcmap";
    return import_fixture::pages_pdf(
        {{"/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>",
          "BT /F1 20 Tf 1 0 0 1 72 700 Tm <" + hex + "> Tj ET"}},
        "", "",
        {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Keyed /FirstChar " +
             std::to_string(first) + " /LastChar " + std::to_string(last) + " /Widths [" + widths +
             "] /FontDescriptor 6 0 R /ToUnicode 8 0 R >>",
         "<< /Type /FontDescriptor /FontName /ABCDEF+Keyed /Flags 4 /FontBBox [-200 -250 1200 950] "
         "/ItalicAngle 0 "
         "/Ascent 930 /Descent -240 /CapHeight 730 /StemV 80 /FontFile2 7 0 R >>",
         pdf_fixture::stream(std::string(program.begin(), program.end())),
         pdf_fixture::stream(tounicode)});
}

// A subset of a real face whose character map is keyed by the PDF's codes, not by the characters
// they stand for (the ToUnicode map says which), is drawn on the imported page as pdftoppm draws
// the file at 72 dpi, its text read as the ToUnicode characters: a symbol map whose codes from
// 0x21 stand for the characters in turn, a Macintosh map whose letters are keyed by the letters
// thirteen on, and one keyed by the characters' own bytes (which the font reader may not read at
// all). Drawn through the program's own map instead, as the text's characters would be if the
// import kept the program as it came, the page shows other glyphs and fails the measure.
TEST(PdfImportShown, CodeKeyedTrueTypeSubsetsDrawTheGlyphsPdftoppmDraws) {
    std::optional<fs::path> path;
    for (const fs::path& p : std::vector<fs::path>{
             export_fixture::kSerif, export_fixture::kSans,
             fs::path(PAGERA_CORPUS_DIR) / "fonts" / "LiberationSerif-Regular.ttf"})
        if (fs::exists(p)) {
            path = p;
            break;
        }
    if (!path) GTEST_SKIP() << "no TrueType face to subset";
    SCOPED_TRACE(path->string());
    const text::FontLibrary source({text::FontFace{"Source", *path, 0}});
    const auto face = source.font_data(0);
    ASSERT_TRUE(face);
    const auto own = char_map::read_program(face->data());
    ASSERT_TRUE(own);

    const std::string text = "Sphinx of black quartz, judge my vow";
    std::vector<char32_t> chars;  // distinct, in order
    for (const char ch : text)
        if (std::ranges::find(chars, char32_t(ch)) == chars.end()) chars.push_back(char32_t(ch));

    // The project's own subsetter keeps the glyphs, numbered anew.
    pdf_fonts::FontSet set;
    for (char32_t c : chars) {
        const auto g = own->map.glyph(c);
        ASSERT_TRUE(g) << static_cast<std::uint32_t>(c);
        set.record(*face, *g, c);
    }
    pdf_writer::Counter counter;
    set.finalize(counter);
    ASSERT_EQ(set.entries().size(), 1u);
    const pdf_fonts::Entry& entry = set.entries()[0];
    ASSERT_TRUE(entry.subset_ok);
    std::map<char32_t, std::uint16_t> subset_glyph;
    for (char32_t c : chars) subset_glyph[c] = entry.code_of.at(*own->map.glyph(c));

    // How codes stand for the characters: codes from 0x21 in turn, letters keyed by the letters
    // thirteen on, or the characters' own bytes.
    enum class Keys { InTurn, OtherLetters, OwnBytes };
    const auto code_for = [&](Keys keys, std::size_t i) -> std::uint8_t {
        const char32_t c = chars[i];
        if (keys == Keys::InTurn) return static_cast<std::uint8_t>(0x21 + i);
        if (keys == Keys::OtherLetters && c >= 'a' && c <= 'z')
            return static_cast<std::uint8_t>('a' + (c - 'a' + 13) % 26);
        if (keys == Keys::OtherLetters && c >= 'A' && c <= 'Z')
            return static_cast<std::uint8_t>('A' + (c - 'A' + 13) % 26);
        return static_cast<std::uint8_t>(c);
    };
    struct Case {
        const char* name;
        bool symbol;  // else a Macintosh map
        Keys keys;
        bool through_own_map;  // the page drawn with the program as embedded
        bool alike;
    };
    const std::vector<Case> cases = {
        {"a symbol map, codes from 0x21", true, Keys::InTurn, false, true},
        {"a Macintosh map, letters keyed by other letters", false, Keys::OtherLetters, false, true},
        {"a Macintosh map keyed by the characters' own bytes", false, Keys::OwnBytes, false, true},
        {"the symbol-keyed program drawn through its own map", true, Keys::InTurn, true, false},
        {"the Macintosh-keyed program drawn through its own map", false, Keys::OtherLetters, true,
         false},
    };
    const text::FontLibrary none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<char32_t, std::uint8_t> code_of;
        for (std::size_t i = 0; i < chars.size(); ++i) code_of[chars[i]] = code_for(c.keys, i);
        std::map<std::uint8_t, std::uint16_t> glyph_of_code;
        std::map<std::uint8_t, CodedChar> codes;
        for (char32_t ch : chars) {
            glyph_of_code[code_of[ch]] = subset_glyph[ch];
            codes[code_of[ch]] = {ch, advance_of(face->bytes, utf8::encode(ch))};
        }
        const Bytes program = with_cmap(entry.subset, code_cmap(c.symbol, glyph_of_code));
        ASSERT_FALSE(program.empty());
        const auto keyed = char_map::read_program(program);
        ASSERT_TRUE(keyed);
        EXPECT_EQ(keyed->map.kind, c.symbol ? char_map::Kind::Symbol : char_map::Kind::MacRoman);
        // Read through Unicode, the program reaches other glyphs than the text's.
        if (c.keys != Keys::OwnBytes) {
            EXPECT_NE(keyed->map.glyph(U'S'), subset_glyph[U'S']);
        }

        std::vector<std::uint8_t> shown;
        for (char ch : text) shown.push_back(code_of[char32_t(ch)]);
        const std::string pdf = code_keyed_pdf(program, shown, codes);

        // The import draws each character with its code's glyph, through a Unicode map the font
        // reader reads.
        const auto font = load_font(pdf, 5);
        ASSERT_TRUE(font && font->program);
        const auto drawn = char_map::read_program(*font->program);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->map.kind, char_map::Kind::Unicode);
        for (char32_t ch : chars)
            EXPECT_EQ(drawn->map.glyph(ch), subset_glyph[ch]) << static_cast<std::uint32_t>(ch);

        const auto runs = page_runs(pdf);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].text, text);
        ASSERT_TRUE(runs[0].embedded);

        const Bytes file = import_fixture::bytes(pdf);
        const auto theirs = raster_fixture::pdftoppm(file);
        if (!theirs) continue;
        const auto r = import_project(file, none);
        ASSERT_TRUE(r) << r.error();
        document::Document page = r->pages[0];
        ASSERT_LT(*runs[0].embedded, page.embedded_fonts.size());
        if (c.through_own_map)
            page.embedded_fonts[*runs[0].embedded] = std::make_shared<const Bytes>(program);
        const auto d = raster_fixture::compare(
            raster_fixture::draw(page, none, theirs->width, theirs->height), *theirs);
        EXPECT_GT(d.dark_theirs, 300);
        EXPECT_EQ(raster_fixture::alike(d), c.alike)
            << "blocks differing " << d.differ << " of " << d.inked << " inked; dark "
            << d.dark_ours << " against " << d.dark_theirs << "; centre (" << d.x_ours << ", "
            << d.y_ours << ") against (" << d.x_theirs << ", " << d.y_theirs << ")";
    }
}

// ---- fonts without a Unicode map of their own ---------------------------------------------

TEST(PdfImportShown, CollectionTablesGiveTheCharactersOfCids) {
    const test_files::TempDir dir;
    {
        std::ofstream f(dir.path() / "Adobe-Japan1");
        // CID 0 none, 1 a no-break space, 2 "!", 3 none, 4 "あ", 5 unreadable, 6 a control.
        f << "0000\n00a0\n0021\n0\n3042\nzz\n0009\n";
    }
    const auto map = collection_map("Adobe-Japan1", dir.path().string());
    ASSERT_TRUE(map);
    const ToUnicodeMap expected = {{1, "\u00A0"}, {2, "!"}, {4, "\u3042"}};
    EXPECT_EQ(*map, expected);
    // Read once: the same table again.
    EXPECT_EQ(collection_map("Adobe-Japan1", dir.path().string()), map);
    for (const char* name : {"", "../Adobe-Japan1", "Adobe/Japan1", "Adobe-Korea1"})
        EXPECT_FALSE(collection_map(name, dir.path().string())) << name;

    // A CID font in a registered collection, without a map or a program of its own, reads its
    // CIDs through the installed table.
    if (!collection_map("Adobe-Japan1")) GTEST_SKIP() << "the collections' tables are not installed";
    const std::string pdf = import_fixture::pages_pdf(
        {{"/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>",
          "BT /F1 12 Tf 1 0 0 1 72 700 Tm <00220023> Tj ET"}},
        "", "",
        {"<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MS-Mincho /CIDSystemInfo << /Registry (Adobe) "
         "/Ordering (Japan1) /Supplement 4 >> /DW 1000 >>"});
    const auto font = load_font(pdf, 5);
    ASSERT_TRUE(font && font->cid_map);
    EXPECT_EQ(font->cid_map->at(34), "A");
    EXPECT_EQ(font->cid_map->at(35), "B");
}

// ---- CMaps other than Identity ---------------------------------------------------------------

std::vector<std::uint32_t> cids_of(const CodeCMap& m, std::string_view shown, std::size_t& spaces) {
    std::string out;
    m.to_cids(std::span(reinterpret_cast<const std::uint8_t*>(shown.data()), shown.size()), out, spaces);
    std::vector<std::uint32_t> cids;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        cids.push_back(static_cast<std::uint8_t>(out[i]) << 8 | static_cast<std::uint8_t>(out[i + 1]));
    return cids;
}

// Shown strings of one- and two-byte codes, split by the code space ranges and read through the
// CID ranges and characters (a later character over a range wins).
TEST(PdfImportShown, CMapsSplitCodesByTheirCodeSpaceAndReadThemAsCids) {
    const std::string text =
        "%!PS (a string with ) begincidrange in it) /CIDInit /ProcSet findresource begin\n"
        "2 begincodespacerange <00> <80> <8140> <9ffc> endcodespacerange\n"
        "2 begincidrange <20> <7e> 1 <8140> <817e> 633 endcidrange\n"
        "1 begincidchar <8145> 5000 endcidchar endcmap";
    const CodeCMap m = parse_code_cmap(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    struct Case {
        std::string shown;
        std::vector<std::uint32_t> cids;
        std::size_t spaces;
    };
    const std::vector<Case> cases = {
        {"AB", {34, 35}, 0},
        {"A B", {34, 1, 35}, 1},
        {"\x81\x40\x81\x41", {633, 634}, 0},
        {"\x81\x45", {5000}, 0},                 // the character over the range
        {std::string("A\x81", 2), {34}, 0},      // a two-byte code cut off by the string's end
        {"\x81\x20", {0}, 0},                    // a lead byte before a byte out of its range: one code, no CID
        {"\xa5" "A", {0, 34}, 0},                // in no range: as long as the shortest, and no CID
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        std::size_t spaces = 99;
        EXPECT_EQ(cids_of(m, c.shown, spaces), c.cids) << c.shown;
        EXPECT_EQ(spaces, c.spaces) << c.shown;
    }

    // Names that could not be a CMap's are never looked for; Identity is no file.
    for (const char* name : {"", "../Adobe-Japan1/H", "a/b", ".hidden", "Identity-H"})
        EXPECT_FALSE(predefined_cmap(name)) << name;
    const auto rksj = predefined_cmap("90ms-RKSJ-H");
    if (!rksj) GTEST_SKIP() << "the predefined CMaps are not installed";
    EXPECT_EQ(predefined_cmap("90ms-RKSJ-H"), rksj);  // read once
    std::size_t spaces = 0;
    // "A" is one byte, 日 (Shift-JIS 93 FA) two; the half-width katakana ｱ (B1) one again.
    const auto cids = cids_of(*rksj, "A\x93\xfa\xb1", spaces);
    ASSERT_EQ(cids.size(), 3u);
    EXPECT_EQ(cids[0], 264u);  // this CMap sets ASCII in the proportional Latin CIDs from 231

    // A stream's own entries over the predefined CMap it uses: "A" its own, "B" the base's.
    const std::string own = "1 begincidchar <41> 7 endcidchar";
    const CodeCMap layered =
        parse_code_cmap(std::span(reinterpret_cast<const std::uint8_t*>(own.data()), own.size()), kCMapDir, 0, "90ms-RKSJ-H");
    EXPECT_EQ(cids_of(layered, "AB\x93\xfa", spaces), (std::vector<std::uint32_t>{7, 265, cids[1]}));
}

// A CID font named by a predefined CMap and not embedded reads its Shift-JIS codes as the
// characters they are; a font with a CMap of its own in a stream reads its ToUnicode, keyed by
// codes, through it.
TEST(PdfImportShown, FontsWithCMapsOtherThanIdentityReadTheirText) {
    if (!export_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts missing";
    if (!predefined_cmap("90ms-RKSJ-H") || !collection_map("Adobe-Japan1")) GTEST_SKIP() << "no CMaps installed";
    const text::FontLibrary library = export_fixture::two_faces();
    const std::string cmap = "begincmap 1 begincodespacerange <00> <ff> endcodespacerange "
                             "1 begincidrange <41> <5a> 100 endcidrange endcmap";
    const std::string pdf = import_fixture::pages_pdf(
        {{"/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 7 0 R >> >>",
          "BT /F1 12 Tf 1 0 0 1 72 700 Tm <48656c6c6f2093fa967b8cea> Tj ET "
          "BT /F2 12 Tf 1 0 0 1 72 600 Tm (QUIET) Tj ET"}},
        "", "",
        {"<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /90ms-RKSJ-H /DescendantFonts [6 0 R] >>",
         "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe) "
         "/Ordering (Japan1) /Supplement 2 >> /DW 1000 /W [1 [250] 34 95 500] >>",
         "<< /Type /Font /Subtype /Type0 /BaseFont /Own /Encoding 8 0 R /ToUnicode 9 0 R /DescendantFonts [10 0 R] >>",
         pdf_fixture::stream(cmap),
         pdf_fixture::stream("1 beginbfrange <41> <5a> <03b1> endbfrange"),
         "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Own /CIDSystemInfo << /Registry (Adobe) "
         "/Ordering (Identity) /Supplement 0 >> /DW 600 >>"});
    testing::internal::CaptureStderr();
    const auto r = import_project(import_fixture::bytes(pdf), library);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(r) << r.error();
    const words_fixture::Words words = words_fixture::shown_words(r->pages, 0, r->masters, r->layout.two_sided);
    // "QUIET" through the map, A..Z to alpha onwards: read as its raw bytes it would be "quiet".
    for (const char* w : {"hello", "\u65E5\u672C\u8A9E", "\u03C1\u03C5\u03B9\u03B5\u03C4"})
        EXPECT_NE(std::ranges::find(words, std::string(w)), words.end()) << w << " in " << testing::PrintToString(words);
    // No raw code reached the text.
    for (const std::string& w : words) EXPECT_EQ(w.find('\x93'), std::string::npos) << w;
}

// ---- invisible text -------------------------------------------------------------------------

// The words of a scan's text layer (mode 3) over its picture are kept, found and exported, and
// drawn by neither the screen nor the exported file.
TEST(PdfImportShown, InvisibleTextIsKeptAndStaysInvisible) {
    if (!export_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary library = export_fixture::two_faces();
    const std::string pdf = import_fixture::pages_pdf(
        {{"/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>",
          "0.8 g 50 550 400 200 re f BT 3 Tr /F1 14 Tf 1 0 0 1 72 650 Tm (scanned words) Tj ET "
          "BT 0 Tr /F1 14 Tf 1 0 0 1 72 500 Tm (visible words) Tj ET"}},
        "", "", {import_fixture::kHelvetica});
    testing::internal::CaptureStderr();
    const auto r = import_project(import_fixture::bytes(pdf), library);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(r) << r.error();
    const words_fixture::Words words = words_fixture::shown_words(r->pages, 0, r->masters, r->layout.two_sided);
    for (const char* w : {"scanned", "words", "visible"})
        EXPECT_NE(std::ranges::find(words, std::string(w)), words.end()) << w;
    std::size_t invisible = 0, visible = 0;
    for (const auto& o : r->pages[0].objects)
        if (const auto* p = o.get_if<document::ParagraphText>())
            for (const auto& para : p->content.paragraphs)
                for (const auto& run : para.runs) {
                    if (run.text.find("scanned") != std::string::npos) invisible += run.color.a == 0;
                    if (run.text.find("visible") != std::string::npos) visible += run.color.a == 1;
                }
    EXPECT_EQ(invisible, 1u);
    EXPECT_EQ(visible, 1u);

    // Exported in mode 3 again: readers find the words.
    const auto out = pdf_io::export_pdf(project_fixture::as_project(*r), library);
    ASSERT_TRUE(out) << out.error();
    const std::string written(out->begin(), out->end());
    const test_files::TempDir dir;
    const fs::path file = dir.path() / "out.pdf";
    std::ofstream(file, std::ios::binary).write(written.data(), static_cast<std::streamsize>(written.size()));
    const auto text = platform::run_capture("qpdf", {"--qdf", "--object-streams=disable", file.string(), "-"},
                                            {.quiet = true});
    if (text && text->exit_code == 0) {
        EXPECT_NE(text->out.find("3 Tr"), std::string::npos);
    }
    const auto read = platform::run_capture("pdftotext", {file.string(), "-"}, {.quiet = true});
    if (read && read->exit_code == 0) {
        EXPECT_NE(read->out.find("scanned words"), std::string::npos) << read->out;
        EXPECT_NE(read->out.find("visible words"), std::string::npos) << read->out;
    }
}

// ---- raised and lowered text, runs ----------------------------------------------------------

struct Shown {
    std::vector<std::string> paragraphs;
    std::vector<richtext::TextRun> runs;
};

Shown import_page(const std::string& content) {
    const std::string pdf = import_fixture::pages_pdf(
        {{"/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>", content}}, "", "",
        {import_fixture::kHelvetica});
    testing::internal::CaptureStderr();
    const auto r = import_project(import_fixture::bytes(pdf), text::FontLibrary{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Shown s;
    if (!r) return s;
    for (const auto& o : r->pages[0].objects)
        if (const auto* p = o.get_if<document::ParagraphText>())
            for (const auto& para : p->content.paragraphs) {
                std::string text;
                for (const auto& run : para.runs) {
                    text += run.text;
                    s.runs.push_back(run);
                }
                s.paragraphs.push_back(text);
            }
    return s;
}

// A smaller fragment raised into its line's ascent or lowered into its descent joins the line
// at its place, its offset kept as the run's baseline shift.
TEST(PdfImportShown, ScriptsJoinTheirLineWithABaselineShift) {
    struct Case {
        const char* name;
        std::string content;
        std::string text;
        std::string script;
        double shift;
    };
    const std::vector<Case> cases = {
        {"an ordinal's superscript", "BT /F1 12 Tf 1 0 0 1 72 700 Tm (The 1) Tj /F1 7 Tf 6 Ts (st) Tj 0 Ts /F1 12 Tf ( place) Tj ET",
         "The 1st place", "st", 6},
        {"a subscript", "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Water is H) Tj /F1 7 Tf -3 Ts (2) Tj 0 Ts /F1 12 Tf (O here) Tj ET",
         "Water is H2O here", "2", -3},
        {"an exponent drawn as a string of its own",
         "BT /F1 12 Tf 1 0 0 1 72 700 Tm (It is 10) Tj ET BT /F1 7 Tf 1 0 0 1 120.5 707 Tm (-22) Tj ET",
         "It is 10-22", "-22", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown s = import_page(c.content);
        ASSERT_EQ(s.paragraphs.size(), 1u) << testing::PrintToString(s.paragraphs);
        EXPECT_EQ(s.paragraphs[0], c.text);
        const auto it = std::ranges::find_if(s.runs, [&](const auto& r) { return r.text == c.script; });
        ASSERT_NE(it, s.runs.end());
        EXPECT_NEAR(it->baseline_shift, c.shift, 0.01);
        EXPECT_NEAR(it->size * richtext::kScriptScale, 7, 0.01);  // drawn at 7 points
        for (const auto& r : s.runs)
            if (r.text != c.script) {
                EXPECT_EQ(r.baseline_shift, 0) << r.text;
            }
    }
    // A small line above a body line that touches none of its words stays a line of its own.
    const Shown apart = import_page(
        "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Body line of text) Tj ET BT /F1 7 Tf 1 0 0 1 300 706 Tm (note) Tj ET");
    for (const auto& p : apart.paragraphs)
        EXPECT_FALSE(p.find("text") != std::string::npos && p.find("note") != std::string::npos) << p;
    for (const auto& r : apart.runs) EXPECT_EQ(r.baseline_shift, 0) << r.text;
}

// Fragments of one style whose letter spacing differs a little (a face standing in for the
// PDF's, fitted to each fragment) make one run; spacing that really differs keeps its own.
TEST(PdfImportShown, RunsFollowTheTextNotItsFragments) {
    const Shown merged = import_page(
        "BT /F1 10 Tf 1 0 0 1 72 700 Tm 0.1 Tc (alpha ) Tj 0.3 Tc (beta ) Tj 0.2 Tc (gamma ) Tj 0.25 Tc (delta) Tj ET");
    ASSERT_EQ(merged.paragraphs.size(), 1u) << testing::PrintToString(merged.paragraphs);
    EXPECT_EQ(merged.paragraphs[0], "alpha beta gamma delta");
    ASSERT_EQ(merged.runs.size(), 1u);
    EXPECT_GT(merged.runs[0].tracking, 0.05);
    EXPECT_LT(merged.runs[0].tracking, 0.3);

    const Shown spaced =
        import_page("BT /F1 10 Tf 1 0 0 1 72 700 Tm 0 Tc (plain ) Tj 3 Tc (SPACED) Tj 0 Tc ( plain) Tj ET");
    ASSERT_EQ(spaced.runs.size(), 3u);
    EXPECT_NEAR(spaced.runs[1].tracking, 3, 0.01);
}

}  // namespace
