/*
 * Checks the readers that turn the smaller parts of a package, such as settings, numbering,
 * relationships, media and comments, into plain values, lists and maps. Most tests parse a piece
 * of markup and hand its tree to one reader; the media test works from an archive and a
 * relationship list instead. Entries that are malformed or incomplete are skipped one at a time,
 * so a bad entry does not cost the good ones around it. Where a reader is given an empty XmlNode,
 * it returns its empty value.
 */
#include "docx/docx_parts.h"

#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"

namespace {

using namespace docx_import;
using docx_fixture::part;
using docx_fixture::xml;

TEST(DocxSettings, EvenAndOddHeaders) {
    struct Case {
        std::string body;
        bool on;
    };
    // The element alone means on, and "0", "false" or "off" turns it off. The search also looks
    // below the top level, as the nested element shows.
    const Case cases[] = {
        {"<w:evenAndOddHeaders/>", true},
        {"<w:evenAndOddHeaders w:val=\"0\"/>", false},
        {"<w:evenAndOddHeaders w:val=\"false\"/>", false},
        {"<w:evenAndOddHeaders w:val=\"1\"/>", true},
        // An "off" element is passed over and the search goes on.
        {"<w:evenAndOddHeaders w:val=\"off\"/><w:x><w:evenAndOddHeaders/></w:x>", true},
        {"<w:zoom w:percent=\"100\"/>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(read_even_and_odd(xml(part("settings", c.body)).node()), c.on) << c.body;
    EXPECT_FALSE(read_even_and_odd(XmlNode{})) << "no settings part";
}

TEST(DocxNumbering, InstancesAndLevels) {
    // A level index has to fit an 8-bit number, so "x", "256" and "-1" are dropped while "+2" is
    // level 2. Definitions without an id are skipped, and so are instances that lack an id or a
    // value for their definition. Instance 7 appears twice and keeps the later definition, "5".
    const auto doc = xml(part("numbering",
                              "<w:abstractNum w:abstractNumId=\"0\">"
                              "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
                              "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/></w:lvl>"
                              "<w:lvl w:ilvl=\"x\"><w:numFmt w:val=\"upperRoman\"/></w:lvl>"
                              "<w:lvl w:ilvl=\"+2\"><w:numFmt w:val=\"lowerLetter\"/></w:lvl>"
                              "<w:lvl w:ilvl=\"256\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
                              "<w:lvl w:ilvl=\"-1\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
                              "<w:lvl w:ilvl=\"3\"><w:numFmt/></w:lvl>"
                              "</w:abstractNum>"
                              "<w:abstractNum><w:lvl w:ilvl=\"0\"/></w:abstractNum>"
                              "<w:abstractNum w:abstractNumId=\"5\"/>"
                              "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/></w:num>"
                              "<w:num><w:abstractNumId w:val=\"0\"/></w:num>"
                              "<w:num w:numId=\"4\"><w:abstractNumId/></w:num>"
                              "<w:num w:numId=\"6\"/>"
                              "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"1\"/></w:num>"
                              "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"5\"/></w:num>"));
    const Numbering n = read_numbering(doc.node());
    const std::map<std::string, std::string> instances{{"3", "0"}, {"7", "5"}};
    EXPECT_EQ(n.instances, instances);
    // Levels 1 and 3 come out as "bullet" because one has no number format and the other has a
    // format element without a value.
    const std::map<std::uint8_t, std::string> levels{{0, "decimal"}, {1, "bullet"}, {2, "lowerLetter"}, {3, "bullet"}};
    ASSERT_EQ(n.definitions.size(), 2u);
    EXPECT_EQ(n.definitions.at("0"), levels);
    EXPECT_TRUE(n.definitions.at("5").empty()) << "an empty definition is still stored";
    EXPECT_EQ(read_numbering(XmlNode{}), Numbering{});
}

TEST(DocxRelationships, InternalTargetsResolvedInOrder) {
    // The external link, the entry without a target and the entry without an id are all left out,
    // while an explicit "Internal" mode counts like none. The id rId1 occurs twice on purpose: the
    // list keeps both entries in document order, and the map keeps the later one.
    const auto doc = xml(
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"t/image\" Target=\"media/image1.png\"/>"
        "<Relationship Id=\"rId2\" Type=\"t/hyperlink\" Target=\"https://example.com/\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rId3\" Type=\"t/customXml\" Target=\"../customXml/item1.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"t/header\" Target=\"/word/header1.xml\"/>"
        "<Relationship Id=\"rId5\"/>"
        "<Relationship Target=\"x.xml\"/>"
        "<Relationship Id=\"rId1\" Target=\"media/image9.png\" TargetMode=\"Internal\"/>"
        "</Relationships>");
    const Relationships r = read_relationships(doc.node());
    const std::vector<std::pair<std::string, std::string>> list{{"rId1", "word/media/image1.png"},
                                                                {"rId3", "customXml/item1.xml"},
                                                                {"rId4", "word/header1.xml"},
                                                                {"rId1", "word/media/image9.png"}};
    EXPECT_EQ(r.list, list);
    const std::map<std::string, std::string> map{
        {"rId1", "word/media/image9.png"}, {"rId3", "customXml/item1.xml"}, {"rId4", "word/header1.xml"}};
    EXPECT_EQ(r.map, map);
    // A part found by its kind: the first of each type, by the type's last segment.
    const std::map<std::string, std::string> by_type{
        {"image", "word/media/image1.png"}, {"customXml", "customXml/item1.xml"}, {"header", "word/header1.xml"}};
    EXPECT_EQ(r.by_type, by_type);
    // A main part elsewhere has its targets relative to its own folder.
    EXPECT_EQ(read_relationships(doc.node(), "doc").list.front().second, "doc/media/image1.png");
}

TEST(DocxMedia, PicturesByExtensionReadOnce) {
    const auto bytes = docx_fixture::pack({
        {"word/media/Photo.JPEG", "jpeg bytes"},
        {"word/media/image2.gif", "gif bytes"},
        {"word/media/a.png", "png bytes"},
        {"word/media/d.svg", "<svg/>"},
        {"word/media/noext", "x"},
    });
    Package pkg = docx_fixture::open(bytes);
    // Only the list is filled in, so read_media has to take its ids and paths from there and not
    // from the map.
    Relationships rels;
    rels.list = {{"r1", "word/media/Photo.JPEG"}, {"r2", "word/media/image2.gif"}, {"r3", "word/media/a.png"},
                 {"r4", "word/media/missing.png"}, {"r5", "word/media/a.png"}, {"r6", "word/media/d.svg"},
                 {"r7", "word/media/noext"}};
    const MediaMap media = read_media(rels, pkg);
    // The four ids are r1, r3, r5 and r6. The extension is compared without regard to case and
    // "JPEG" is stored as "jpg". The GIF, the entry without an extension and the part that is not
    // in the archive are passed over without an error.
    ASSERT_EQ(media.size(), 4u);
    EXPECT_EQ(media.at("r1").ext, "jpg");
    EXPECT_EQ(std::string(media.at("r1").data->begin(), media.at("r1").data->end()), "jpeg bytes");
    EXPECT_EQ(media.at("r3").ext, "png");
    EXPECT_EQ(media.at("r6").ext, "svg");
    // This compares the pointers and not the bytes, so two separate copies of the same picture
    // would fail it.
    EXPECT_EQ(media.at("r3").data, media.at("r5").data) << "one entry read once, shared by both ids";
    EXPECT_FALSE(media.contains("r2"));
    EXPECT_FALSE(media.contains("r4"));
}

TEST(DocxComments, TextAuthorDateById) {
    // Only comments directly below the root count, so id 5 inside w:x is ignored, and "7a" is not
    // a number. "+9" and "9" are the same id, which leaves two comments in all.
    const auto doc = xml(part("comments",
                              "<w:comment w:id=\"0\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:05Z\" w:initials=\"A\">"
                              "<w:p><w:r><w:t>First</w:t></w:r></w:p><w:p/>"
                              "<w:p><w:r><w:t>Sec</w:t></w:r><w:ins><w:r><w:t>ond</w:t></w:r></w:ins></w:p>"
                              "</w:comment>"
                              "<w:comment w:id=\"7a\"><w:p><w:r><w:t>skipped</w:t></w:r></w:p></w:comment>"
                              "<w:comment w:id=\"+9\"><w:p><w:r><w:t>nine</w:t></w:r></w:p></w:comment>"
                              "<w:comment w:id=\"9\"><w:p><w:r><w:t>later</w:t></w:r></w:p></w:comment>"
                              "<w:x><w:comment w:id=\"5\"/></w:x>"));
    const auto c = read_comments(doc.node());
    ASSERT_EQ(c.size(), 2u);
    // Paragraphs are joined by one line break each, so the empty paragraph in the middle shows up
    // as a blank line. Text inside an insertion belongs to the comment and continues "Sec" to
    // "Second".
    EXPECT_EQ(c.at(0).text, "First\n\nSecond");
    EXPECT_EQ(c.at(0).author, "Ann");
    EXPECT_EQ(c.at(0).date, "2024-01-02T03:04:05Z");
    EXPECT_TRUE(c.at(0).replies.empty());
    EXPECT_FALSE(c.at(0).resolved);
    EXPECT_EQ(c.at(9).text, "later") << "a later comment with the same id replaces the earlier";
    EXPECT_EQ(c.at(9).author, "");
    EXPECT_TRUE(read_comments(XmlNode{}).empty());
}

}  // namespace
