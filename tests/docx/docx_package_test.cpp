/*
 * Checks the layer that opens a package, reads its parts as text, turns relationship targets into
 * part paths and parses XML and numbers. The package tests build small archives in memory with
 * pack() and read them back through Package, while the XML and number tests work on literal
 * strings. Failure is an expected result throughout: a missing part, refused markup or a malformed
 * number has to come back as an empty value or an error that the caller can test.
 */
#include "docx/docx_package.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "docx/docx_xml.h"
#include "docx_fixture.h"

namespace {

using namespace docx_import;
using docx_fixture::pack;

// Gives a tree exactly as deep as the argument, with one element per level, so the depth and the
// element count are the same number.
std::string nested(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "<e>";
    for (int i = 0; i < levels; ++i) s += "</e>";
    return s;
}

TEST(DocxPackage, ReadPartGivesTextOrNothing) {
    const std::string preserved = docx_fixture::part("document", "<w:body><w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p></w:body>");
    const std::string doctype = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"x\">]><w:document/>";
    // The depths 192 and 193 stand on either side of the limit read_part applies. In the last
    // entry \xC3 starts a two-byte sequence that "(" cannot complete, and \xFF is never valid in
    // UTF-8. Each bad byte becomes one U+FFFD, and the "(" after the first is kept.
    const docx_fixture::Bytes bytes = pack({
        {"word/preserved.xml", preserved},
        {"word/doctype.xml", doctype},
        {"word/deep192.xml", nested(192)},
        {"word/deep193.xml", nested(193)},
        {"word/bad-utf8.xml", std::string("<a>x\xC3(\xFFy</a>")},
    });
    Package pkg = docx_fixture::open(bytes);

    // A single preserved space is a run's whole text; the parser must keep it.
    const auto text = read_part(pkg, "word/preserved.xml");
    ASSERT_TRUE(text);
    const auto doc = parse_xml(*text);
    ASSERT_TRUE(doc);
    EXPECT_EQ(text_of(find_first(doc->node(), "t")), " ");

    // The document type is read as text, but refused as a tree: the part then counts as missing.
    const auto dt = read_part(pkg, "word/doctype.xml");
    ASSERT_TRUE(dt);
    const auto refused = parse_xml(*dt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "document type declaration not allowed");
    EXPECT_FALSE(parse_optional(dt));

    EXPECT_TRUE(read_part(pkg, "word/deep192.xml"));
    EXPECT_FALSE(read_part(pkg, "word/deep193.xml"));
    EXPECT_FALSE(read_part(pkg, "word/missing.xml"));
    EXPECT_FALSE(read_part(pkg, "Word/preserved.xml")) << "names are exact";

    EXPECT_EQ(read_part(pkg, "word/bad-utf8.xml"), "<a>x\uFFFD(\uFFFDy</a>");
}

TEST(DocxPackage, NestingGuardCountsTags) {
    struct Case {
        std::string text;
        std::size_t max;
        bool within;
    };
    // The limit applies to the greatest depth, not to the number of tags. In "<a><b></b></a>" the
    // second open tag reaches level 2 and fails a limit of 1, while three siblings each return to
    // 0 and pass. Self-closing tags and the XML declaration open no level, closing tags with
    // nothing open do no harm, and a lone "<" at the end of the text passes even a limit of 0.
    const Case cases[] = {
        {"<a><b/></a>", 1, true},
        {"<a><b></b></a>", 1, false},
        {"<a></a><b></b><c></c>", 1, true},
        {"<?xml version=\"1.0\"?><a></a>", 1, true},
        // A tag inside a comment counts like any other: the guard reads no syntax.
        {"<a><!-- <x> --></a>", 1, false},
        {"<a><!-- <x/> --></a>", 1, true},
        // Unclosed "<" open a level each, so a part of them is refused without a quadratic scan.
        {std::string(100000, '<'), 192, false},
        {"</a></a><a>", 1, true},
        {"<", 0, true},
        {"", 0, true},
    };
    // The message is cut to 40 characters because one case is 100000 characters long.
    for (const auto& c : cases) EXPECT_EQ(nesting_within(c.text, c.max), c.within) << c.text.substr(0, 40);
}

TEST(DocxPackage, RelationshipTargetsResolveToPartPaths) {
    // Without a second argument, targets are relative to the folder "word"; a leading slash starts
    // from the root instead. Empty and "." segments vanish, and ".." removes one folder but stops
    // at the root. "a/../../../b.xml" goes from word/a to word, then to the root, stays there for
    // the third "..", and ends as "b.xml". An empty target is the folder itself.
    const std::pair<const char*, const char*> cases[] = {
        {"media/image1.png", "word/media/image1.png"},
        {"./media/a.png", "word/media/a.png"},
        {"../customXml/item1.xml", "customXml/item1.xml"},
        {"../../x.xml", "x.xml"},
        {"/customXml/item1.xml", "customXml/item1.xml"},
        {"/word/header1.xml", "word/header1.xml"},
        {"media//b.png", "word/media/b.png"},
        {"a/../../../b.xml", "b.xml"},
        {"", "word"},
    };
    for (const auto& [target, path] : cases) EXPECT_EQ(resolve_part_path(target), path) << target;

    // Targets of the package's own relationships and of a main part in another folder.
    EXPECT_EQ(resolve_part_path("word/main.xml", ""), "word/main.xml");
    EXPECT_EQ(resolve_part_path("./doc.xml", ""), "doc.xml");
    EXPECT_EQ(resolve_part_path("../x.xml", ""), "x.xml");
    EXPECT_EQ(resolve_part_path("styles.xml", "content/text"), "content/text/styles.xml");
    EXPECT_EQ(resolve_part_path("../media/a.png", "content/text"), "content/media/a.png");

    // The relationships of a part lie in a _rels folder beside it, under the part's full name plus
    // ".rels". For a part at the root the folder is empty, and the path must not begin with a
    // slash.
    EXPECT_EQ(part_folder("word/document.xml"), "word");
    EXPECT_EQ(part_folder("main.xml"), "");
    EXPECT_EQ(part_rels_path("word/main.xml"), "word/_rels/main.xml.rels");
    EXPECT_EQ(part_rels_path("main.xml"), "_rels/main.xml.rels");
}

TEST(DocxPackage, TheMainPartIsTheOneThePackageNames) {
    const auto rels = [](const std::string& entries) {
        return "<?xml version=\"1.0\"?><Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
               entries + "</Relationships>";
    };
    // The extra text is pasted straight after the quote that closes Target, so it has to begin
    // with a space.
    const auto rel = [](const std::string& type, const std::string& target, const std::string& extra = "") {
        return "<Relationship Id=\"rId1\" Type=\"" + type + "\" Target=\"" + target + "\"" + extra + "/>";
    };
    const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
    const std::string props = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string main;
    };
    // The relationship wins only if its type is one of the two office document types, it is not
    // external, and the part it names is in the archive. Otherwise the answer is
    // "word/document.xml". That fallback is only a name: none of these archives contains such a
    // part, so getting a path back does not prove that it can be read.
    const Case cases[] = {
        {"named in word", {{"_rels/.rels", rels(rel(office, "word/main.xml"))}, {"word/main.xml", "x"}}, "word/main.xml"},
        {"absolute target", {{"_rels/.rels", rels(rel(office, "/doc/body.xml"))}, {"doc/body.xml", "x"}}, "doc/body.xml"},
        {"strict type", {{"_rels/.rels", rels(rel(strict, "word/main.xml"))}, {"word/main.xml", "x"}}, "word/main.xml"},
        {"after other relationships",
         {{"_rels/.rels", rels(rel(props, "docProps/core.xml") + rel(office, "word/main.xml"))}, {"word/main.xml", "x"}},
         "word/main.xml"},
        {"named but missing", {{"_rels/.rels", rels(rel(office, "word/gone.xml"))}}, "word/document.xml"},
        {"outside the package",
         {{"_rels/.rels", rels(rel(office, "word/main.xml", " TargetMode=\"External\""))}, {"word/main.xml", "x"}},
         "word/document.xml"},
        {"no package relationships", {{"word/main.xml", "x"}}, "word/document.xml"},
        {"relationships not XML", {{"_rels/.rels", "<Relationships"}, {"word/main.xml", "x"}}, "word/document.xml"},
    };
    for (const Case& c : cases) {
        const auto bytes = docx_fixture::pack(c.entries);
        Package pkg = docx_fixture::open(bytes);
        EXPECT_EQ(main_part_path(pkg), c.main) << c.what;
    }
}

// Bytes that are no zip archive must come back as an error with a message, not as a package
// without parts.
TEST(DocxPackage, NotAnArchiveIsAnError) {
    const docx_fixture::Bytes junk{'n', 'o', 't', ' ', 'z', 'i', 'p'};
    const auto pkg = Package::open(junk);
    ASSERT_FALSE(pkg);
    EXPECT_FALSE(pkg.error().empty());
}

TEST(DocxXml, ParsesAndNamesLocally) {
    const auto bad = parse_xml("<a><b></a>");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("offset"), std::string::npos) << bad.error();

    // Lookups ignore the namespace prefix, so x:id and id compete and document order decides. The
    // first b has no n, and the lookup does not move on to the second b, which has one.
    const auto doc = parse_xml("<x:a xmlns:x='u' x:id='1' id='2'><x:b/><c/><x:b n='2'/></x:a>");
    ASSERT_TRUE(doc);
    const XmlNode a = doc->root();
    EXPECT_EQ(local_name(a), "a");
    EXPECT_EQ(attr(a, "id"), "1") << "the first attribute with the local name";
    EXPECT_FALSE(attr(a, "missing"));
    EXPECT_FALSE(attr(child(a, "b"), "n")) << "the first child named b";
    EXPECT_FALSE(child(a, "z"));
}

TEST(DocxXml, WalkVisitsInDocumentOrderAtAnyDepth) {
    const auto doc = parse_xml("<r><a><b><c/></b><d/></a><e/></r>");
    ASSERT_TRUE(doc);
    std::string order;
    // A parent is visited before its children and the root element comes first, hence "rabcde".
    // The document node that the walk starts from adds nothing to the string.
    walk_elements(doc->node(), [&](XmlNode n) {
        order += local_name(n);
        return true;
    });
    EXPECT_EQ(order, "rabcde");

    // Deep nesting stays off the call stack.
    const std::string deep = nested(100000);
    // parse_xml accepts this depth, so the limit of 192 seen above belongs to read_part and not to
    // the parser.
    const auto big = parse_xml(deep);
    ASSERT_TRUE(big);
    std::size_t count = 0;
    // The comma operator counts the element and then yields true as the result of the callback.
    walk_elements(big->node(), [&](XmlNode) { return ++count, true; });
    EXPECT_EQ(count, 100000u);
    EXPECT_EQ(local_name(find_first(big->node(), "e")), "e");
}

TEST(DocxXml, NumbersParseAsWordWritesThem) {
    struct Dec {
        const char* text;
        std::optional<double> value;
    };
    // The whole text has to be one finite number. A single leading plus is allowed, but spaces,
    // trailing letters, hexadecimal and the words for infinity and NaN are refused. "1e999" is too
    // large for a double and gives nothing rather than infinity.
    const Dec decimals[] = {
        {"12", 12.0},   {"+12", 12.0},  {"-1.5", -1.5}, {"1e2", 100.0}, {".5", 0.5},
        {"inf", {}},    {"nan", {}},    {"-inf", {}},   {"1e999", {}},  {"+-1", {}},
        {"++1", {}},    {"", {}},       {"+", {}},      {" 1", {}},     {"1 ", {}},
        {"12abc", {}},  {"0x10", {}},   {"Infinity", {}},
    };
    for (const auto& d : decimals) EXPECT_EQ(parse_decimal(d.text), d.value) << d.text;

    struct Uint {
        const char* text;
        std::optional<std::uint32_t> u32;
        std::optional<std::uint8_t> u8;
    };
    // Values out of range are refused, never wrapped or clamped: 256 is a valid u32 but no u8, and
    // "-1" is neither. A leading plus is accepted, as with decimals.
    const Uint uints[] = {
        {"0", 0u, 0},          {"+2", 2u, 2},          {"255", 255u, 255}, {"256", 256u, {}},
        {"-1", {}, {}},        {"4294967295", 4294967295u, {}},           {"4294967296", {}, {}},
        {"1.0", {}, {}},       {"", {}, {}},           {"+", {}, {}},      {"7a", {}, {}},
    };
    for (const auto& u : uints) {
        EXPECT_EQ(parse_u32(u.text), u.u32) << u.text;
        EXPECT_EQ(parse_u8(u.text), u.u8) << u.text;
    }

    // One or two hex digits are accepted, and a single digit is the low half, so "f" is 0x0F.
    // "0ff" is refused for its length although its value would fit a byte, and a sign is not
    // allowed here.
    const std::pair<const char*, std::optional<std::uint8_t>> hex[] = {
        {"BF", 0xBF}, {"80", 0x80}, {"f", 0x0F}, {"0ff", {}}, {"", {}}, {"G0", {}}, {"+F", {}},
    };
    for (const auto& [text, v] : hex) EXPECT_EQ(parse_hex_u8(text), v) << text;
}

}  // namespace
