/*
 * Checks embedded fonts by writing them and reading them back. Glyphs enter a FontSet, either
 * directly through `record` or from laid-out objects through `collect_text_fonts`; `finalize` then
 * settles the subsets, codes and Type0 numbers, and `write_fonts` puts the set into a one-page
 * PDF. The same counter must serve both steps, in that order, so that object numbers do not
 * collide. From the reopened file the helpers follow each font's objects, and the embedded program
 * is compared with its source face glyph by glyph. Two global flags-of-failure style tests are
 * avoided: one flag, cleared at once, forces the fallback path.
 */
#include "source_paths.h"
#include "pdf/pdf_fonts.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "font_builder.h"
#include "model/document_object.h"
#include "pdf/pdf_reader.h"
#include "pdf/pdf_writer.h"
#include "pdf_check.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using pdf_reader::Obj;

const fs::path kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
// A face with CFF outlines, which the DejaVu files and the built fonts do not provide; the one
// test that needs it skips when the file is absent.
const fs::path kOtf = fs::path(PAGERA_CORPUS_DIR) / "fonts/LinLibertine_R.otf";

// A file that cannot be opened gives an empty vector and no error, so callers check that it exists
// first.
std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A file holding the fonts of `set` and one page that shows each font's first code.
struct Written {
    // The bytes are held twice: `bytes` for the checkers that take a plain vector, `shared` as the
    // storage `doc` was opened on.
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<const pdf_reader::Bytes> shared;
    pdf_reader::Doc doc;
};

// `set` must already be finalized with this same `counter`. The page and its content take the next
// two numbers, and the fonts' remaining objects take theirs in `write_objects`, so a counter at 5
// gives page 5, content 6 and fonts from 7.
Written write_fonts(const pdf_fonts::FontSet& set, pdf_writer::Counter& counter) {
    using pdf_writer::Value;
    pdf_writer::Writer w;
    const auto list = set.font_list();
    const pdf_writer::ObjNum page = counter.next(), content = counter.next();
    Value pg = pdf_check::page_tree(w, page, content);
    pg.key("Font").dict();
    for (const auto& [name, ref] : list) pg.key(name).ref(ref);
    // The first call closes the Font dictionary opened here; the other two close the dictionaries
    // that page_tree left open for the caller.
    pg.end_dict().end_dict().end_dict();
    w.object(page, pg);
    pdf_writer::Content c;
    for (const auto& e : set.entries()) {
        c.op("BT").font(e.name, 12).op("Td", {10, 10});
        // Entry 0 of a subset is .notdef, so the first real glyph is entry 1. A program with no
        // more than one entry falls back to code 0.
        const std::uint16_t code = e.program.size() > 1 ? e.program[1].first : 0;
        c.codes(std::vector<std::uint16_t>{code}, "Tj").op("ET");
    }
    w.stream(content, Value{}, c.str());
    set.write_objects(w, counter);
    auto bytes = std::move(w).finish(1).value();
    auto shared = std::make_shared<const pdf_reader::Bytes>(bytes);
    auto doc = pdf_reader::Doc::open(shared);
    // Opening must succeed before the value is moved out of `doc` below.
    EXPECT_TRUE(doc.has_value());
    return {bytes, shared, std::move(*doc)};
}

// The parts of one written font, followed from its Type0 dictionary.
struct FontObjs {
    // Type0 font, its CID font, the descriptor, the font program and the ToUnicode map: the five
    // objects written for one face.
    Obj type0, cid, desc, program, cmap;
};
FontObjs font_objs(const pdf_reader::Doc& doc, pdf_writer::ObjNum type0) {
    FontObjs f;
    // Starts from the object number alone, with generation 0; everything else is found through
    // references, so a wrong reference in the file shows up here.
    f.type0 = doc.fetch(doc.object({static_cast<int>(type0), 0}));
    f.cid = doc.fetch(f.type0.get("DescendantFonts").at(0));
    f.desc = doc.fetch(f.cid.get("FontDescriptor"));
    // TrueType programs are stored under FontFile2 and OpenType ones with CFF outlines under
    // FontFile3. Taking whichever is present lets the same helper serve both kinds.
    f.program = doc.fetch(f.desc.get("FontFile2") ? f.desc.get("FontFile2") : f.desc.get("FontFile3"));
    f.cmap = doc.fetch(f.type0.get("ToUnicode"));
    return f;
}

// /W as code → width.
std::map<int, double> widths_of(const Obj& w) {
    // Reads the form "first [w w …]", two array items at a time. "[ 0 [ 600 ] 4 [ 500 ] 2 [ 500 ]
    // ]" gives 0→600, 4→500 and 2→500; a longer run numbers its widths upwards from `first`. PDF's
    // other form, a range with one width, is not handled.
    std::map<int, double> out;
    for (std::size_t i = 0; i + 1 < w.size(); i += 2) {
        const int first = static_cast<int>(*w.at(i).int_value());
        const Obj run = w.at(i + 1);
        for (std::size_t k = 0; k < run.size(); ++k) out[first + static_cast<int>(k)] = *run.at(k).number();
    }
    return out;
}

// The bfchar lines of a ToUnicode map as code → UTF-16 digits, and the block sizes.
struct CMap {
    std::map<int, std::string> map;
    std::vector<int> blocks;
};
CMap parse_cmap(const std::string& s) {
    CMap c;
    std::size_t at = 0;
    while ((at = s.find(" beginbfchar\n", at)) != std::string::npos) {
        // Steps back to the start of the line to read the declared count. If there is no newline
        // before it, npos + 1 wraps to 0, the start of the text.
        std::size_t line = s.rfind('\n', at) + 1;
        c.blocks.push_back(std::stoi(s.substr(line, at - line)));
        // 13 is the length of " beginbfchar\n", so `at` now stands on the first "<" of the block.
        at += 13;
        while (s.compare(at, 9, "endbfchar") != 0) {
            const std::size_t close = s.find('>', at);
            // For the line "<0004> <0042>" the digits between the first brackets are read as
            // hexadecimal, giving code 4, and the second pair is kept as the text "0042".
            const int code = std::stoi(s.substr(at + 1, close - at - 1), nullptr, 16);
            const std::size_t open2 = s.find('<', close), close2 = s.find('>', open2);
            c.map[code] = s.substr(open2 + 1, close2 - open2 - 1);
            // Moves to the next line, which is either another pair or the "endbfchar" that ends
            // the loop.
            at = s.find('\n', close2) + 1;
        }
    }
    return c;
}

std::string utf16_hex(char32_t c) {
    // Runs the real map writer on a single character with code 0 and reads the result back. Tests
    // that compare with this therefore depend on the literal values checked in PdfToUnicode.
    std::vector<std::pair<std::uint16_t, char32_t>> one{{0, c}};
    auto cm = parse_cmap(pdf_fonts::to_unicode_cmap(one));
    return cm.map[0];
}

// Each call makes a face with an identity of its own, even from equal bytes. A test must keep
// using the same FontData for `record` and `code`. `index` picks the member of a collection.
text::FontData face_of(const std::vector<std::uint8_t>& bytes, std::uint32_t index = 0) {
    return text::FontData::from_bytes(bytes, index);
}

// Owns a HarfBuzz blob, face and font over bytes it does not copy, so the vector passed in must
// outlive it.
struct HbFace {
    hb_blob_t* blob;
    hb_face_t* face;
    hb_font_t* font;
    explicit HbFace(const std::vector<std::uint8_t>& b, unsigned index = 0) {
        blob = hb_blob_create(reinterpret_cast<const char*>(b.data()), static_cast<unsigned>(b.size()),
                              HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face = hb_face_create(blob, index);
        font = hb_font_create(face);
    }
    // Each create call returned one reference, and each is given back once, with the font going
    // before the face and the face before the blob.
    ~HbFace() {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
};

// Every code of the entry selects, in the embedded program, the glyph whose advance and outline
// are the source glyph's; /W covers every glyph of the program.
void expect_program_matches_source(const pdf_fonts::Entry& e, const FontObjs& objs) {
    auto program = objs.program.stream_data();
    ASSERT_TRUE(program);
    // The stream in the file must be the very bytes the entry holds; the glyph checks below then
    // speak for both.
    EXPECT_EQ(*program, e.subset);
    HbFace embedded(*program);
    const unsigned count = hb_face_get_glyph_count(embedded.face);
    ASSERT_GT(count, 0u);
    const auto emb = face_of(*program);
    const auto widths = widths_of(objs.cid.get("W"));
    auto metrics = text::face_metrics(e.font);
    ASSERT_TRUE(metrics);
    // /W is in thousandths of an em whatever the face's own units: at 2048 units an advance of
    // 1229 becomes about 600.1.
    const float s = 1000.0f / static_cast<float>(metrics->upem);
    for (auto [code, source] : e.program) {
        ASSERT_LT(code, count);
        // The measuring call takes a list of 32-bit glyph ids, so each 16-bit id is copied into a
        // variable that can be passed as a list of one.
        const std::uint32_t src = source, cd = code;
        EXPECT_EQ(text::advance_units(emb, {&cd, 1}), text::advance_units(e.font, {&src, 1})) << code;
        // Outlines are compared at size 100 in both faces, which catches a code that leads to a
        // different glyph with the same advance.
        EXPECT_EQ(text::glyph_outline(emb, code, 100), text::glyph_outline(e.font, source, 100)) << code;
        ASSERT_TRUE(widths.count(code)) << code;
        // The reader returns doubles; narrowing to float lets the value be compared exactly with
        // the float computed here.
        EXPECT_EQ(static_cast<float>(widths.at(code)),
                  static_cast<float>(text::advance_units(e.font, {&src, 1})[0]) * s)
            << code;
    }
    // Holds for a subset, where all glyphs get a width. When the whole face is embedded, /W lists
    // only .notdef and the recorded glyphs, so the counts differ.
    if (e.subset_ok) EXPECT_EQ(widths.size(), count);
}

// The tag counts in base 26 with A as 0: 25 would end in Z and 26 carries to "AAAABA". Family
// names keep ASCII letters and digits, and a name with none left, such as the Greek one or the
// empty one, becomes "EmbeddedFont".
TEST(PdfFontNames, TagsAreDistinctAndNamesKeepLettersAndDigits) {
    struct Case {
        std::size_t index;
        const char* family;
        const char* name;
    };
    const Case cases[] = {
        {0, "DejaVu Sans", "AAAAAA+DejaVuSans"},
        {1, "DejaVu Sans", "AAAAAB+DejaVuSans"},
        {26, "Noto Sans-CJK 2", "AAAABA+NotoSansCJK2"},
        {27, "Ελληνικά", "AAAABB+EmbeddedFont"},
        {3, "", "AAAAAD+EmbeddedFont"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_fonts::base_font_name(c.index, c.family), c.name);
    std::set<std::string> tags;
    // 2000 goes past 26 × 26 = 676, so the carry into the third letter from the end is covered
    // too: 1999 = 2 × 676 + 24 × 26 + 23 gives "AAACYX".
    for (std::size_t i = 0; i < 2000; ++i) {
        const auto t = pdf_fonts::subset_tag(i);
        ASSERT_EQ(t.size(), 6u);
        for (char ch : t) ASSERT_TRUE(ch >= 'A' && ch <= 'Z') << t;
        tags.insert(t);
    }
    EXPECT_EQ(tags.size(), 2000u);
}

TEST(PdfToUnicode, SurrogatePairsAndBlocksOfAHundred) {
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, added to D800 give D83D, and its lower
    // ten, 0x200, added to DC00 give DE00.
    EXPECT_EQ(utf16_hex(U'\U0001F600'), "D83DDE00");
    EXPECT_EQ(utf16_hex(U'A'), "0041");
    EXPECT_EQ(utf16_hex(U'\uFFFD'), "FFFD");

    struct Case {
        std::size_t n;
        std::vector<int> blocks;
    };
    // A block holds at most 100 pairs, so 101 spills a single pair into a second block. With no
    // characters there is no block at all, yet the header and ending below are still written.
    for (const auto& c : {Case{0, {}}, Case{1, {1}}, Case{100, {100}}, Case{101, {100, 1}}, Case{250, {100, 100, 50}}}) {
        std::vector<std::pair<std::uint16_t, char32_t>> m;
        for (std::size_t i = 0; i < c.n; ++i) m.emplace_back(static_cast<std::uint16_t>(i), U'a' + i);
        const auto text = pdf_fonts::to_unicode_cmap(m);
        const auto parsed = parse_cmap(text);
        EXPECT_EQ(parsed.blocks, c.blocks) << c.n;
        EXPECT_EQ(parsed.map.size(), c.n);
        EXPECT_TRUE(text.starts_with("%!PS-Adobe-3.0 Resource-CMap\n"));
        EXPECT_TRUE(text.ends_with("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n%%EndResource\n%%EOF"));
    }
}

// Text in a frame at the origin; its place does not matter because these tests look at the
// recorded glyphs alone.
document::Object frame(std::string text, std::uint64_t font) {
    document::ParagraphText p;
    p.frame.kind = document::FrameKind::Box{400};
    p.content = richtext::RichText::plain(std::move(text), font, 12, color::Hsva{});
    return document::Object(std::move(p));
}

TEST(PdfFontSet, TwoLibraryFacesGiveFiveObjectsEachInOrderOfFirstUse) {
    if (!fs::exists(kSans) || !fs::exists(kSerif)) GTEST_SKIP() << "DejaVu fonts missing";
    // Library order Sans, Serif; first use Serif.
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}, text::FontFace{"DejaVu Serif", kSerif, 0}});
    std::vector<document::Object> page;
    page.push_back(frame("Serif fi \U0001F600 éA", 1));
    // The sans text sits inside a group, so its face is found only if collecting goes down into
    // children.
    document::Group g;
    g.children.push_back(frame("Sans text, Ω and ÅÅ", 0));
    page.push_back(document::Object(std::move(g)));

    pdf_fonts::FontSet set;
    pdf_io::collect_text_fonts(page, fonts, {}, set);
    ASSERT_EQ(set.entries().size(), 2u);
    EXPECT_EQ(set.entries()[0].name, "RF0");
    EXPECT_EQ(set.entries()[1].name, "RF1");
    // Number 1 in the library becomes entry 0 here: entries follow first use on the page, not the
    // library's order.
    EXPECT_EQ(set.entries()[0].font, *fonts.font_data(1));

    // Starting at 3 leaves 1 and 2 free. `finalize` takes one number for each face's Type0
    // dictionary, 3 and 4, so pages can refer to the fonts before their other objects exist.
    pdf_writer::Counter counter(3);
    set.finalize(counter);
    EXPECT_EQ(set.entries()[0].type0_ref, 3u);
    EXPECT_EQ(set.entries()[1].type0_ref, 4u);
    for (const auto& e : set.entries()) EXPECT_TRUE(e.subset_ok) << e.name;
    auto w = write_fonts(set, counter);
    // Page 5, content 6, then four more per face: 7 … 14.
    EXPECT_EQ(counter.peek(), 15u);
    EXPECT_EQ(pdf_check::problems(w.bytes), "");

    const char* names[] = {"AAAAAA+DejaVuSerif", "AAAAAB+DejaVuSans"};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& e = set.entries()[i];
        auto objs = font_objs(w.doc, e.type0_ref);
        // The five objects and their numbers: Type0, then c … c + 3.
        const int c = 7 + 4 * static_cast<int>(i);
        EXPECT_EQ(objs.cid.id().num, c);
        EXPECT_EQ(objs.desc.id().num, c + 1);
        EXPECT_EQ(objs.program.id().num, c + 2);
        EXPECT_EQ(objs.cmap.id().num, c + 3);
        EXPECT_TRUE(objs.type0.get("Subtype").is_name("Type0"));
        EXPECT_TRUE(objs.type0.get("Encoding").is_name("Identity-H"));
        EXPECT_EQ(objs.type0.get("BaseFont").name(), names[i]);
        EXPECT_EQ(objs.cid.get("BaseFont").name(), names[i]);
        EXPECT_EQ(objs.desc.get("FontName").name(), names[i]);
        EXPECT_TRUE(objs.cid.get("Subtype").is_name("CIDFontType2"));
        EXPECT_TRUE(objs.cid.get("CIDToGIDMap").is_name("Identity"));
        // Length1 is the size of the font program itself, before any stream filter.
        EXPECT_EQ(objs.program.get("Length1").int_value(), static_cast<std::int64_t>(e.subset.size()));
        // The subset must be under a quarter of the source file, which shows that unused glyphs
        // were really dropped.
        EXPECT_LT(e.subset.size(), text::FontData(e.font).data().size() / 4);
        expect_program_matches_source(e, objs);

        // ToUnicode gives back each recorded character through its code.
        auto cm = objs.cmap.stream_data();
        ASSERT_TRUE(cm);
        const auto parsed = parse_cmap(std::string(cm->begin(), cm->end()));
        EXPECT_EQ(parsed.map.size(), e.unicode.size());
        for (auto [glyph, ch] : e.unicode) {
            auto code = set.code(e.font, glyph);
            // `code` is asked with the source glyph id and answers with the font's resource name
            // and the id inside the subset, the number a content stream shows.
            ASSERT_TRUE(code);
            EXPECT_EQ(code->name, e.name);
            EXPECT_EQ(parsed.map.at(code->code), utf16_hex(ch));
        }
    }
    // The smiley is outside both faces' maps (a .notdef stands for no character); the Serif
    // text's other characters are there, the spaces as the gaps the layout leaves.
    const auto& serif = set.entries()[0];
    std::set<char32_t> chars;
    for (auto [g, c] : serif.unicode) chars.insert(c);
    EXPECT_EQ(chars, (std::set<char32_t>{U'S', U'e', U'r', U'i', U'f', U'é', U'A'}));

    if (auto check = pdf_check::qpdf_check(w.bytes)) EXPECT_EQ(check->first, 0) << check->second;
}

TEST(PdfFontSet, CodesOnlyForRecordedFacesAndGlyphs) {
    fontfix::FontRecipe recipe;
    recipe.glyphs = fontfix::basic_glyphs();
    const auto f = face_of(fontfix::build_font(recipe));
    const auto other = face_of(fontfix::build_font(recipe));  // same bytes, another identity
    pdf_fonts::FontSet set;
    // Recorded in the order 4, 1 on purpose: the codes below come out by source id instead, 1→1
    // and 4→2.
    set.record(f, 4, U'B');
    set.record(f, 1, U'A');
    set.record(f, 1, U'Á');  // the first character stays
    pdf_writer::Counter counter;
    set.finalize(counter);
    ASSERT_EQ(set.entries().size(), 1u);
    const auto& e = set.entries()[0];
    ASSERT_TRUE(e.subset_ok);
    EXPECT_EQ(e.unicode.at(1), U'A');
    // The subset holds .notdef, A and B, in source order.
    EXPECT_EQ(e.program, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0, 0}, {1, 1}, {2, 4}}));
    EXPECT_EQ(set.code(f, 4)->code, 2);
    EXPECT_EQ(set.code(f, 1)->code, 1);
    EXPECT_FALSE(set.code(f, 2));       // never recorded
    EXPECT_FALSE(set.code(other, 1));   // no entry
}

TEST(PdfFontSet, WidthsFollowUnitsPerEm) {
    fontfix::FontRecipe recipe;
    // Units that are not 1000 make the scaling visible. 1229 × 1000 / 2048 = 600.09765625, and
    // .notdef's 1000 gives 488.28125 although it was not recorded.
    recipe.upem = 2048;
    recipe.glyphs = {{0, 1000, false}, {'A', 1229, false}};
    const auto f = face_of(fontfix::build_font(recipe));
    pdf_fonts::FontSet set;
    set.record(f, 1, U'A');
    pdf_writer::Counter counter;
    set.finalize(counter);
    auto w = write_fonts(set, counter);
    const auto objs = font_objs(w.doc, set.entries()[0].type0_ref);
    const auto widths = widths_of(objs.cid.get("W"));
    EXPECT_EQ(static_cast<float>(widths.at(1)), 600.09765625f);
    EXPECT_EQ(static_cast<float>(widths.at(0)), 488.28125f);
    // The vertical metrics are scaled the same way: 390.625 stands for 800 units and -97.65625 for
    // -200.
    EXPECT_EQ(objs.desc.get("Ascent").number(), 390.625);
    EXPECT_EQ(objs.desc.get("CapHeight").number(), 390.625);  // none in the face: the ascent
    EXPECT_EQ(objs.desc.get("Descent").number(), -97.65625);
    EXPECT_EQ(objs.type0.get("BaseFont").name(), "AAAAAA+EmbeddedFont");
}

TEST(PdfFontSet, FailedSubsetEmbedsTheWholeFaceWithSourceIds) {
    fontfix::FontRecipe recipe;
    recipe.glyphs = fontfix::basic_glyphs();
    const auto bytes = fontfix::build_font(recipe);
    const auto f = face_of(bytes);
    pdf_fonts::FontSet set;
    set.record(f, 4, U'B');
    set.record(f, 2, U'V');
    pdf_writer::Counter counter;
    // Forces the fallback in `finalize` and is cleared right after it, before any check, so that
    // later tests subset as usual.
    pdf_fonts::detail::FAIL_SUBSET = true;
    set.finalize(counter);
    pdf_fonts::detail::FAIL_SUBSET = false;
    const auto& e = set.entries()[0];
    EXPECT_FALSE(e.subset_ok);
    EXPECT_EQ(e.subset, bytes);
    // With the whole face embedded nothing is renumbered: the code is the source glyph id.
    EXPECT_EQ(set.code(f, 4)->code, 4);
    EXPECT_EQ(set.code(f, 3)->code, 3);  // any glyph of the whole face has its own id
    auto w = write_fonts(set, counter);
    const auto objs = font_objs(w.doc, e.type0_ref);
    // One run per glyph, in first-use order after .notdef.
    EXPECT_EQ(objs.cid.get("W").unparse(), "[ 0 [ 600 ] 4 [ 500 ] 2 [ 500 ] ]");
    expect_program_matches_source(e, objs);
    // The data is held in one local variable so that both iterators belong to the same vector.
    const auto cm = parse_cmap([&] { auto d = *objs.cmap.stream_data(); return std::string(d.begin(), d.end()); }());
    // .notdef has a width but no line here, because no character was recorded for it.
    EXPECT_EQ(cm.map, (std::map<int, std::string>{{4, "0042"}, {2, "0056"}}));
    EXPECT_EQ(pdf_check::problems(w.bytes), "");
}

TEST(PdfFontSet, FailedSubsetOfACollectionMemberEmbedsThatMemberAlone) {
    fontfix::FontRecipe a, b;
    a.glyphs = {{0, 600, false}, {'A', 500, false}};
    b.glyphs = fontfix::basic_glyphs();
    // An advance the other glyphs do not share lets the width comparison tell this glyph apart,
    // and member `a` has just two glyphs, so embedding the wrong member cannot pass.
    b.glyphs[4].advance = 777;
    const auto ttc = fontfix::build_collection({fontfix::font_tables(a), fontfix::font_tables(b)});
    const auto f = face_of(ttc, 1);
    for (bool fail : {true, false}) {
        pdf_fonts::FontSet set;
        set.record(f, 4, U'B');
        pdf_writer::Counter counter;
        pdf_fonts::detail::FAIL_SUBSET = fail;
        set.finalize(counter);
        pdf_fonts::detail::FAIL_SUBSET = false;
        const auto& e = set.entries()[0];
        EXPECT_EQ(e.subset_ok, !fail);
        ASSERT_GE(e.subset.size(), 4u);
        // "ttcf" is the signature of a collection file; a single font must start with something
        // else. The size check above keeps the four-byte range within the data.
        EXPECT_NE(std::string(e.subset.begin(), e.subset.begin() + 4), "ttcf");
        HbFace one(e.subset);
        EXPECT_EQ(hb_face_count(one.blob), 1u);
        // The fallback keeps all 5 glyphs of the member, while the subset has .notdef and B.
        EXPECT_EQ(hb_face_get_glyph_count(one.face), fail ? 5u : 2u);
        auto w = write_fonts(set, counter);
        expect_program_matches_source(e, font_objs(w.doc, e.type0_ref));
        // In the whole member B keeps its source id 4; in the subset it follows .notdef as 1.
        EXPECT_EQ(set.code(f, 4)->code, fail ? 4 : 1);
    }
}

TEST(PdfFontSet, CffFlavouredFaceIsACidFontType0) {
    if (!fs::exists(kOtf)) GTEST_SKIP() << "corpus font missing";
    const auto f = face_of(read_file(kOtf));
    pdf_fonts::FontSet set;
    for (char32_t c : std::u32string(U"Libertine")) {
        // The word is plain ASCII, so narrowing each character to one byte gives valid UTF-8. The
        // letters "i" and "e" occur twice and record the same glyph again.
        auto m = text::map_characters(f, std::string(1, static_cast<char>(c)));
        ASSERT_TRUE(m && m->size() == 1);
        set.record(f, static_cast<std::uint16_t>((*m)[0].second), c);
    }
    pdf_writer::Counter counter;
    set.finalize(counter);
    const auto& e = set.entries()[0];
    EXPECT_TRUE(e.subset_ok);
    auto w = write_fonts(set, counter);
    const auto objs = font_objs(w.doc, e.type0_ref);
    EXPECT_TRUE(objs.cid.get("Subtype").is_name("CIDFontType0"));
    // CIDToGIDMap belongs to CIDFontType2 alone, so it has to be absent here, and the program
    // moves from FontFile2 to FontFile3.
    EXPECT_FALSE(objs.cid.get("CIDToGIDMap"));
    EXPECT_TRUE(objs.desc.get("FontFile3"));
    EXPECT_FALSE(objs.desc.get("FontFile2"));
    EXPECT_TRUE(objs.program.get("Subtype").is_name("OpenType"));
    expect_program_matches_source(e, objs);
    EXPECT_EQ(pdf_check::problems(w.bytes), "");
}

TEST(PdfCollectTextFonts, WhatEachObjectRecords) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}, text::FontFace{"Missing", "/nonexistent.ttf", 0}});
    fontfix::FontRecipe recipe;
    recipe.glyphs = fontfix::basic_glyphs();
    const std::vector<text::FontData> embedded{face_of(fontfix::build_font(recipe))};

    // `emb` is an index into the document's embedded fonts and `font` one into the library; with
    // no `emb` the library face is used.
    auto run_in = [](std::string text, std::optional<std::uint32_t> emb, std::uint64_t font) {
        richtext::TextRun r;
        r.text = std::move(text);
        r.embedded = emb;
        r.font = font;
        return r;
    };
    document::ParagraphText p;
    p.content.paragraphs.resize(1);
    // Three cases in one paragraph: embedded font 0 exists, 7 is past the end of the one-element
    // list, and library face 1 has a file that does not exist.
    p.content.paragraphs[0].runs = {run_in("AB", 0u, 0), run_in("V", 7u, 0), run_in("x", std::nullopt, 1)};
    document::TextObject point;
    point.content = richtext::RichText::plain("pq", 0, 12, color::Hsva{});
    point.content.paragraphs.push_back(point.content.paragraphs[0]);
    point.content.paragraphs[1].runs[0].text = "r";
    point.content.paragraphs[1].runs[0].font = 1;  // each run in its own face: this one is missing
    // Copied before `point` is moved into the object list, then given its own text, so any "z" in
    // the result would come from the path text.
    document::TextObject on_path = point;
    on_path.content = richtext::RichText::plain("zzz", 0, 12, color::Hsva{});
    on_path.path = document::VectorPath{};
    document::TableObject table;
    table.cells.resize(1);
    table.cells[0].resize(2);
    table.cells[0][1].content = richtext::RichText::plain("s", 0, 12, color::Hsva{});
    table.col_widths = {50, 50};
    table.row_heights = {20};
    // The cells are laid out here, while the table is still a local variable, before it is moved
    // into the object list.
    table.relayout_cells(fonts, embedded);

    std::vector<document::Object> objs{document::Object(std::move(p)), document::Object(std::move(point)),
                                       document::Object(std::move(on_path)), document::Object(std::move(table))};
    pdf_fonts::FontSet set;
    pdf_io::collect_text_fonts(objs, fonts, embedded, set);
    ASSERT_EQ(set.entries().size(), 2u);
    auto chars = [](const pdf_fonts::Entry& e) {
        std::u32string s;
        // Goes through the glyphs in the order they were first recorded and skips those without a
        // character, such as .notdef, so the result can be compared with the text as typed.
        for (std::uint16_t g : e.remapper.glyphs)
            if (auto u = e.unicode.find(g); u != e.unicode.end()) s += u->second;
        return s;
    };
    EXPECT_EQ(set.entries()[0].font, embedded[0]);
    EXPECT_EQ(chars(set.entries()[0]), U"AB");
    // Point text "pq", then the cell, as laid out; "r" in the missing face, the path text (drawn as
    // outlines) and the run past the embedded fonts record nothing.
    EXPECT_EQ(chars(set.entries()[1]), U"pqs");
}

}  // namespace
