// Writes small seed inputs for the font fuzz targets into <dir>/<target>/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "file/file_io.h"
#include "file/sample_records.h"
#include "file/zip_archive.h"
#include "render/image_io.h"
#include "cff_builder.h"
#include "pdf/import_fixture.h"
#include "font_builder.h"
#include "text/text.h"

using namespace fontfix;
namespace fs = std::filesystem;

namespace {

// The left operand comes by value, so the sum grows a copy and leaves the caller's bytes as they
// were. The repair seeds use it to set a header before a font, the function seeds to set two bytes
// before the text.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Makes the directory when it is missing and truncates an existing file, so a second run replaces
// a seed of the same name and leaves other files in the directory alone.
void write(const fs::path& dir, const std::string& name, const Bytes& b) {
    fs::create_directories(dir);
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace

// Needs exactly one argument, the corpus root. With any other count it returns 2 before anything
// is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus dir>\n");
        return 2;
    }
    const fs::path root = argv[1];

    // The base recipe: the fonts below copy it and change only their extra tables, so a difference
    // between two seeds comes from those tables.
    FontRecipe plain;
    plain.glyphs = basic_glyphs();
    plain.name = "Seed Sans";
    plain.cap_height = 700;

    // Glyph pairs with their adjustment: 1 followed by 2 gets -80, the reverse order -40.
    const Bytes f1 = pairpos1({{1, 2, -80}, {2, 1, -40}});
    // Class pairs. Glyphs 1, 2 and 4 are covered; 1 is in first class 1, 4 in first class 2, and
    // 2, not listed, falls to class 0. Three first classes times two second classes need six
    // values. Read row by row, the pair 1, 2 has classes 1 and 1, so it takes index 1 × 2 + 1 = 3,
    // which is -30.
    const Bytes f2 = pairpos2({1, 2, 4}, {{1, 1}, {4, 2}}, {{2, 1}}, 3, 2, {5, 6, -7, -30, 9, 11});
    FontRecipe gpos_font = plain;
    // Lookup 0 is of type 2 with both subtables, lookup 1 is of type 9 and wraps the class pairs
    // as an extension. The kern feature names both by index, so the indices must follow the order
    // of this list.
    gpos_font.extra = {{"GPOS", gpos({{2, {f1, f2}}, {9, {extension(2, f2)}}}, {{"kern", {0, 1}}})}};
    FontRecipe kern_font = plain;
    kern_font.extra = {{"kern", kern_ot({{0x0001, {{1, 2, -50}, {2, 1, -5}}}})}};
    FontRecipe apple_font = plain;
    // The Apple layout of the table has its own coverage bits: 0x8000 marks the second subtable as
    // vertical, the first is horizontal.
    apple_font.extra = {{"kern", kern_apple({{0x0000, {{1, 2, -45}}}, {0x8000, {{1, 4, -3}}}})}};
    FontRecipe bitmaps = plain;
    // The round brackets matter: Bytes(8, 1) is eight bytes of value 1, where braces would give
    // the two bytes 8 and 1. The contents are filler, only the tags make these bitmap tables.
    bitmaps.extra = {{"EBDT", Bytes(8, 1)}, {"EBLC", Bytes(8, 2)}};
    // Started afresh rather than copied from the base recipe, which would bring its name along.
    FontRecipe nameless;
    nameless.glyphs = basic_glyphs();

    const fs::path names = root / "font_names_fuzz";
    // Each record is a platform, a name id and the raw bytes: a full name (id 4) in UTF-16 for
    // platform 3, and a family name (id 1) in single bytes for platform 1.
    write(names, "full", name_table({{3, 4, utf16be(u"Full Name")}, {1, 1, {'F', 'a', 'm'}}}));
    // The character outside the basic plane takes a surrogate pair, so the name is four code
    // units, or eight bytes, with a space at its end.
    write(names, "family", name_table({{0, 1, utf16be(u"A\U0001F600 ")}}));

    const fs::path ttc = root / "font_collection_fuzz";
    // The second member has no name of its own set, so one file holds both cases.
    write(ttc, "named", build_collection({font_tables(plain), font_tables(nameless)}));
    write(ttc, "nameless", build_collection({font_tables(nameless)}));

    const fs::path kern = root / "font_kern_fuzz";
    write(kern, "gpos", build_font(gpos_font));
    write(kern, "kern", build_font(kern_font));
    write(kern, "apple", build_font(apple_font));
    // Bare subtables without a font around them: the target also hands its whole input to
    // push_pairpos, which these reach directly.
    write(kern, "pairpos1", f1);
    write(kern, "pairpos2", f2);

    const fs::path edit = root / "font_edit_fuzz";
    write(edit, "gpos", build_font(gpos_font));
    write(edit, "kern", build_font(kern_font));
    write(edit, "apple", build_font(apple_font));

    const fs::path run = root / "font_glyph_run_fuzz";
    // One face without pair kerning and one with it, since the target turns kerning on for both.
    write(run, "plain", build_font(plain));
    write(run, "gpos", build_font(gpos_font));

    // Font repair: a header (space request flag and width count, widths, space width), then the font.
    const fs::path repair = root / "font_repair_fuzz";
    // The first byte 0x05 is binary 101: bit 0 asks for a space, and 5 >> 1 = 2 entries follow.
    // They give code 0x41 the width 0x01F4 = 500 and code 0x20 the width 0x00FA = 250. The last
    // two bytes are the space width, 250 again. That is 1 + 2 × 4 + 2 = 11 bytes; a changed entry
    // count needs a changed first byte.
    const Bytes widths = {0x05, 0x00, 0x41, 0x01, 0xF4, 0x00, 0x20, 0x00, 0xFA, 0x00, 0xFA};
    write(repair, "truetype", widths + build_font(plain));
    // A bare CFF program behind the same header, for the target's cff_to_otf branch. Its code 0x41
    // is one the header gives a width for.
    write(repair, "cff", widths + cfffix::build_cff({{"A", "B", "uni0043"}, {0x41, 0x42, 0x43}, "0.001"}));

    const fs::path strip = root / "font_strip_fuzz";
    write(strip, "single", build_font(bitmaps));
    // Face 0 has no bitmap tables and face 1 has them. The target also asks for face 2, which lies
    // past the end here.
    write(strip, "collection", build_collection({font_tables(plain), font_tables(bitmaps)}));

    // Project JSON: the first byte picks the record (see project_json_fuzz.cpp).
    auto json_seed = [](char selector, const std::string& text) {
        // Braces make a vector of one byte holding the selector; round brackets would make that
        // many zero bytes, and none at all for selector 0.
        Bytes b{static_cast<std::uint8_t>(selector)};
        b.insert(b.end(), text.begin(), text.end());
        return b;
    };
    const fs::path pj = root / "project_json_fuzz";
    // The accented letter takes two bytes in UTF-8, so the text has more bytes than characters.
    // The second paragraph is a copy of the first with one default tab stop added.
    richtext::RichText rt = richtext::RichText::plain("Hello\u00e9 world", 3, 12.5, color::Hsva{0.5f, 1, 1, 1});
    rt.paragraphs.push_back(rt.paragraphs.front());
    rt.paragraphs.back().style.tab_stops.push_back({});
    // The selectors 0 to 5 are raw byte values, not digits, and must keep to the order the target
    // reads them in.
    write(pj, "richtext", json_seed(0, json::to_text(rt)));
    write(pj, "run", json_seed(1, json::to_text(rt.paragraphs.front().runs.front())));
    write(pj, "style", json_seed(2, json::to_text(rt.paragraphs.back().style)));
    document::FillStyle fill = document::FillStyle::solid(color::Hsva{0.1f, 0.2f, 0.3f, 1});
    write(pj, "fill", json_seed(3, json::to_text(fill)));
    write(pj, "named", json_seed(4, json::to_text(richtext::NamedStyle{})));
    write(pj, "char", json_seed(5, json::to_text(richtext::CharStyle{})));

    // Project files: the sample project with its image and font assets, and an empty one.
    const fs::path po = root / "project_open_fuzz";
    {
        const std::string doc = json::to_text(samples::project_dto());
        // Four by four pixels of four channels, 64 bytes.
        const std::vector<std::uint8_t> rgba(4 * 4 * 4, 128);
        const Bytes png = *image_io::encode_png(rgba, 4, 4);
        const Bytes font = build_font(plain);
        // The document entry is a view of the string above, which must therefore live until the
        // archive is written. One entry is deflated and two are stored, so both ways of reading an
        // entry are met.
        const zip_archive::Entry entries[] = {
            {"document.json", std::span(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()),
             zip_archive::Method::Deflate},
            {"assets/img_0.png", png, zip_archive::Method::Store},
            {"assets/font_0.bin", font, zip_archive::Method::Store},
        };
        write(po, "sample", *zip_archive::write(entries));
        // Empty of objects, but with one page.
        file_io::Project empty;
        empty.pages.emplace_back();
        write(po, "empty", *file_io::save(empty, text::FontLibrary()));
        // A document entry of over a megabyte, which the reader inflates in one call; alike pages
        // keep the archive far below the fuzzer's input size.
        file_io::Project long_one;
        // The size comes from the number of pages alone. Should a blank page's JSON get shorter,
        // this count and the one below must grow to stay above the sizes named.
        long_one.pages.resize(120);
        write(po, "long", *file_io::save(long_one, text::FontLibrary()));
        // Over 4 MiB: its groups listed in the directory, which the reader inflates side by side.
        file_io::Project longer;
        longer.pages.resize(560);
        write(po, "groups", *file_io::save(longer, text::FontLibrary()));
    }

    // Whole PDF files as the import tests make them, one with a project of its own embedded.
    {
        const fs::path pi = root / "pdf_import_fuzz";
        // Copies by iterator, so zero bytes inside the PDF are kept.
        auto file = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
        write(pi, "report", file(import_fixture::report_pdf()));
        write(pi, "odd-boxes", file(import_fixture::odd_boxes_pdf()));
        file_io::Project project;
        project.pages.emplace_back();
        project.pages[0].push_object(document::Object(document::TextObject{}));
        const Bytes zip = *file_io::save(project, text::FontLibrary());
        write(pi, "payload", file(import_fixture::payload_pdf(pdf_fixture::stream(std::string(zip.begin(), zip.end())))));
        // Four bytes that begin like a zip file under a dictionary that promises Flate data. They
        // are no zlib stream: the low half of the first byte, 0x50, would have to be 8.
        write(pi, "payload-broken", file(import_fixture::payload_pdf(pdf_fixture::stream("PK\x03\x04", "/Filter /FlateDecode"))));
    }

    // Word packages as the import tests zip them: a bare document part, and one with sections,
    // a merged table, a picture, notes, a comment and a footer.
    {
        const fs::path di = root / "docx_import_fuzz";
        // Starts with a space because it is set straight after the root element's name.
        const std::string ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
                               " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        // The entries view the text of the parts, so the loop must bind by reference: a copy would
        // be gone after its round, leaving the span dangling. The caller's temporary list lives
        // until the call is over. When zipping fails the seed is an empty file.
        auto docx = [&](const std::vector<std::pair<std::string, std::string>>& parts) {
            std::vector<zip_archive::Entry> list;
            for (const auto& [name, text] : parts)
                list.push_back({name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                zip_archive::Method::Deflate});
            return zip_archive::write(list).value_or(Bytes{});
        };
        const auto part = [&](const std::string& root_name, const std::string& body) {
            return "<w:" + root_name + ns + ">" + body + "</w:" + root_name + ">";
        };
        write(di, "bare", docx({{"word/document.xml", part("document", "<w:body><w:p><w:r><w:t>a</w:t></w:r></w:p></w:body>")}}));
        const Bytes png = image_io::encode_png(std::vector<std::uint8_t>(16, 200), 2, 2).value_or(Bytes{});
        // The ids tie this body to the parts below and must change together: style H, numbering 1,
        // footnote 2, comment 3, rId1 for the picture and rId2 for the footer. The section
        // properties inside a paragraph end the first section, those at the end of the body belong
        // to the last. Lengths are in twips, 1440 to the inch, except in the drawing, where 914400
        // make an inch.
        const std::string body =
            "<w:body><w:p><w:pPr><w:pStyle w:val=\"H\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>"
            "</w:numPr></w:pPr><w:commentRangeStart w:id=\"3\"/><w:r><w:t>x</w:t></w:r><w:r><w:footnoteReference "
            "w:id=\"2\"/></w:r><w:commentRangeEnd w:id=\"3\"/><w:r><w:br w:type=\"page\"/><w:t>y</w:t></w:r></w:p>"
            "<w:tbl><w:tblGrid><w:gridCol w:w=\"900\"/></w:tblGrid><w:tr><w:trPr><w:trHeight w:val=\"720\"/></w:trPr>"
            "<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p/></w:tc></w:tr><w:tr><w:tc><w:tcPr><w:vMerge/>"
            "</w:tcPr><w:p/></w:tc></w:tr></w:tbl><w:p><w:pPr><w:framePr w:x=\"1440\" w:y=\"2880\"/></w:pPr>"
            "<w:r><w:t>f</w:t></w:r></w:p><w:p><w:r><w:drawing><wp:anchor distL=\"114300\"><wp:positionH "
            "relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset></wp:positionH><wp:positionV><wp:align>center"
            "</wp:align></wp:positionV><wp:extent cx=\"914400\" cy=\"457200\"/><wp:wrapSquare/><pic:pic><a:blip "
            "r:embed=\"rId1\"/></pic:pic></wp:anchor></w:drawing></w:r></w:p><w:p><w:pPr><w:sectPr><w:footerReference "
            "w:type=\"first\" r:id=\"rId2\"/><w:pgSz w:w=\"16840\" w:h=\"11900\"/><w:cols w:num=\"2\"/></w:sectPr>"
            "</w:pPr></w:p><w:p><w:r><w:t>z</w:t></w:r></w:p><w:sectPr><w:pgMar w:top=\"1440\" w:left=\"720\"/>"
            "</w:sectPr></w:body>";
        // The relationship targets are relative to the word folder, so media/image1.png is the
        // entry word/media/image1.png. The picture passes through a string built from iterators,
        // which keeps its zero bytes.
        write(di, "full", docx({{"word/document.xml", part("document", body)},
                                {"word/styles.xml", part("styles", "<w:style w:type=\"paragraph\" w:styleId=\"H\">"
                                                                   "<w:name w:val=\"heading 1\"/></w:style>")},
                                {"word/numbering.xml", part("numbering", "<w:abstractNum w:abstractNumId=\"0\"><w:lvl "
                                                                         "w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
                                                                         "</w:lvl></w:abstractNum><w:num w:numId=\"1\">"
                                                                         "<w:abstractNumId w:val=\"0\"/></w:num>")},
                                {"word/footnotes.xml", part("footnotes", "<w:footnote w:id=\"2\"><w:p><w:r><w:t>n</w:t>"
                                                                         "</w:r></w:p></w:footnote>")},
                                {"word/comments.xml", part("comments", "<w:comment w:id=\"3\" w:author=\"A\"><w:p>"
                                                                       "<w:r><w:t>c</w:t></w:r></w:p></w:comment>")},
                                {"word/footer1.xml", part("ftr", "<w:p><w:fldSimple w:instr=\"PAGE\"/></w:p>")},
                                {"word/media/image1.png", std::string(png.begin(), png.end())},
                                {"word/_rels/document.xml.rels",
                                 "<Relationships><Relationship Id=\"rId1\" Target=\"media/image1.png\"/>"
                                 "<Relationship Id=\"rId2\" Target=\"footer1.xml\"/></Relationships>"}}));
    }

    auto text_seed = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    const fs::path tu = root / "parse_tounicode_fuzz";
    // The second target is a surrogate pair: D83D DE00 is the one character U+1F600.
    write(tu, "bfchar", text_seed("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                  "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                  "2 beginbfchar <0003> <0020> <0041> <D83DDE00> endbfchar endcmap"));
    // Codes 0010 to 0012 become 0041 to 0043. In the next range the last unit counts up, so 0021
    // gives 0066 0067. The third lists its targets in an array.
    write(tu, "bfrange", text_seed("2 beginbfrange <0010> <0012> <0041> <0020> <0021> <00660066>\n"
                                   "<0005> <0005> [<0041> <0042>] endbfrange"));

    // Two input-choosing bytes, then PDF object text; "\n%%\n" separates objects 2, 3, ….
    auto fn_seed = [](const std::string& objects) { return Bytes{128, 80} + Bytes(objects.begin(), objects.end()); };
    const fs::path fn = root / "pdf_function_fuzz";
    // With exponent 2 an input of 0.5 goes a quarter of the way, to 0.75 0 0.25.
    write(fn, "type2", fn_seed("<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 2 >>"));
    // The first object is number 2, so 3 0 R and 4 0 R are the two after it. An input of 0.25
    // falls to the first and is encoded from 0 … 0.5 to 0 … 1, as 0.5.
    write(fn, "stitch", fn_seed("<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] "
                                "/Functions [3 0 R 4 0 R] >>\n%%\n<< /FunctionType 2 /C0 [0] /C1 [1] >>\n%%\n"
                                "<< /FunctionType 2 /C0 [0 0 0 1] /C1 [1 1 1 0] >>"));
    // Four samples of two outputs at 12 bits are 96 bits, just the 12 bytes of the stream. Samples
    // cross byte borders: the first is 0x303, from the characters 0 and 1.
    write(fn, "sampled", fn_seed("<< /FunctionType 0 /Domain [0 1] /Size [4] /BitsPerSample 12 /Range [0 1 0 2] "
                                 "/Length 12 >>\nstream\n0123456789AB\nendstream"));
    write(fn, "colorspace", fn_seed("[/DeviceN [/A /B /C] /DeviceCMYK 3 0 R]\n%%\n<< /FunctionType 2 /C0 [0] /C1 [1] >>"));
    return 0;
}
