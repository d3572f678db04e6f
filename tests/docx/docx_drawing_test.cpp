/*
 * Feeds small WordprocessingML fragments to the importer and checks the pictures, text boxes,
 * places and sizes it reads from them. A fragment is parsed by the fixture, handed to the
 * environment's builder, and comes back as an optional Drawing; its relationship ids are looked up
 * in the environment's media map, so that map has to be filled before the read. The axis rules and
 * the SVG conversion are called directly, without a drawing around them. The last test walks a
 * whole body instead, to check where boxes land among paragraphs and table cells. Lengths in the
 * XML are in EMU, 12700 to the point, while expected values are in points.
 */
#include "docx/docx_import.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "docx_builder_fixture.h"
#include "file/svg_io.h"
#include "model/document_object.h"

namespace {

using namespace docx_import;
using docx_fixture::Env;

// The root tag decides which element the fixture looks up. The rfind with position 0 is a
// starts-with test, so a fragment must begin with its tag: leading white space before a w:pict
// would send it down the "drawing" branch.
std::optional<Drawing> read(Env& env, const std::string& xml) {
    const auto e = docx_fixture::element(xml, xml.rfind("<w:pict", 0) == 0 ? "pict" : "drawing");
    return env.builder.read_drawing(e.node);
}

// An environment with three relationship ids that resolve. The bytes are placeholders rather than
// real pictures, so tests using it can check the extension and the identity of the data but not
// decode anything. The id rNone is left out on purpose and stands for a reference that leads
// nowhere.
struct Media3 : Env {
    Media3() {
        media["rPng"] = Media{"png", docx_fixture::shared_bytes("png")};
        media["rJpg"] = Media{"jpg", docx_fixture::shared_bytes("jpg")};
        media["rSvg"] = Media{"svg", docx_fixture::shared_bytes("<svg/>")};
    }
};

// An inline drawing sits in the text line, so it must come back without a position, with wrap 0
// and zero distances. The picture itself takes the size of the extent, 72 by 36 points.
TEST(DocxDrawing, InlinePictureHasItsExtentOnly) {
    Media3 env;
    const auto d = read(env, docx_fixture::inline_drawing("rPng"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width, 72);
    EXPECT_EQ(d->height, 36);
    EXPECT_FALSE(d->position);
    EXPECT_EQ(d->wrap, 0);
    EXPECT_EQ(d->dist, (std::array<float, 4>{0, 0, 0, 0})) << "an inline placement's distances do not count";
    ASSERT_EQ(d->imgs.size(), 1u);
    EXPECT_EQ(d->imgs[0].ext, "png");
    EXPECT_EQ(d->imgs[0].data, env.media["rPng"].data) << "the media's bytes are shared, not copied";
    EXPECT_EQ(d->imgs[0].w, 72);
    EXPECT_EQ(d->imgs[0].h, 36);
}

// The first half reads a complete anchor; the table after it varies the position and wrap
// elements, to show that a drawing survives when one of them is incomplete.
TEST(DocxDrawing, AnchorPositionWrapAndDistances) {
    Media3 env;
    const auto d = read(env, docx_fixture::anchor_drawing(
                                 "rPng", "distL=\"114300\" distT=\"0\" distR=\"38100\" distB=\"139700\"",
                                 docx_fixture::kPagePosition + std::string("<wp:wrapSquare wrapText=\"bothSides\"/>")));
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->position);
    // The position is a pair, horizontal first, and each axis holds either an offset or an
    // alignment. get_if gives null for the other alternative, so the assertion below checks both
    // kinds before either pointer is used.
    const auto* h = std::get_if<AxisOffset>(&d->position->first);
    const auto* v = std::get_if<AxisAlign>(&d->position->second);
    ASSERT_TRUE(h && v);
    EXPECT_TRUE(h->page_relative);
    EXPECT_EQ(h->value, 72);
    EXPECT_EQ(v->align, 1);
    EXPECT_FALSE(v->page_relative);
    // The wrap codes seen in these tests: 2 for square, 1 for none, and 0 for top-and-bottom, for
    // tight, and where no wrap applies.
    EXPECT_EQ(d->wrap, 2);
    // The order is left, top, right, bottom. Left is 114300 / 12700 = 9, less 6 gives 3; top is 0
    // and right 3, which both end at 0 after the subtraction; bottom is 11 less 6, so 5.
    EXPECT_EQ(d->dist, (std::array<float, 4>{3, 0, 0, 5})) << "distances less Word's 6 points, never below 0";

    struct Case {
        std::string inner;
        bool positioned;
        std::uint8_t wrap;
    };
    // One axis alone. A position needs both, so the cases built on this string must come back
    // unpositioned.
    const std::string h_only = "<wp:positionH relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset></wp:positionH>";
    // The first case lacks the vertical axis. The second has one, but "middle" is no accepted
    // alignment, so the position is dropped just the same. A missing position does not disturb the
    // wrap, which is still 1 for wrapNone. In the last case the wrapSquare that follows wrapNone
    // does not replace it.
    const Case cases[] = {
        {h_only + "<wp:wrapNone/>", false, 1},
        {h_only + "<wp:positionV><wp:align>middle</wp:align></wp:positionV><wp:wrapTight/>", false, 0},
        {docx_fixture::kPagePosition + std::string("<wp:wrapTopAndBottom/>"), true, 0},
        {docx_fixture::kPagePosition + std::string("<wp:wrapNone/><wp:wrapSquare/>"), true, 1},
    };
    for (const auto& c : cases) {
        // The left distance is no number here; it must count as 0 and not make the whole drawing
        // fail.
        const auto dd = read(env, docx_fixture::anchor_drawing("rPng", "distL=\"x\"", c.inner));
        ASSERT_TRUE(dd) << c.inner;
        EXPECT_EQ(dd->position.has_value(), c.positioned) << c.inner;
        EXPECT_EQ(dd->wrap, c.wrap) << c.inner;
        EXPECT_EQ(dd->dist[0], 0) << c.inner;
    }
}

// The rule as text, to compare and print.
std::string show(const std::optional<AxisPos>& a) {
    if (!a) return "none";
    if (const auto* o = std::get_if<AxisOffset>(&*a))
        return std::string("offset ") + (o->page_relative ? "page " : "area ") + std::to_string(o->value);
    // Whatever is not an offset has to be an alignment at this point, since std::get throws on any
    // other alternative.
    const auto& al = std::get<AxisAlign>(*a);
    return std::string("align ") + (al.page_relative ? "page " : "area ") + std::to_string(al.align);
}

// Checks one axis at a time through axis_pos, without a drawing around it.
TEST(DocxDrawing, AxisRules) {
    struct Case {
        std::string xml;
        std::optional<AxisPos> want;
    };
    // Mind the field order: AxisOffset starts with the page flag, AxisAlign with the alignment.
    // Offsets are divided by 12700, so 914400 gives 72 and -457200 gives -36, with surrounding
    // spaces ignored. The page flag needs the exact word "page", so "Page" counts as the area.
    // Left, top and inside give 0, center 1, right, bottom and outside 2. An unreadable offset
    // lets a following alignment speak; with nothing usable, the axis is none.
    const Case cases[] = {
        {"<wp:positionH relativeFrom=\"page\"><wp:posOffset> 914400 </wp:posOffset></wp:positionH>",
         AxisOffset{true, 72}},
        {"<wp:positionH relativeFrom=\"margin\"><wp:posOffset>-457200</wp:posOffset></wp:positionH>",
         AxisOffset{false, -36}},
        {"<wp:positionV relativeFrom=\"Page\"><wp:align>top</wp:align></wp:positionV>", AxisAlign{0, false}},
        {"<wp:positionH relativeFrom=\"page\"><wp:align>inside</wp:align></wp:positionH>", AxisAlign{0, true}},
        {"<wp:positionH><wp:align>left</wp:align></wp:positionH>", AxisAlign{0, false}},
        {"<wp:positionH><wp:align>center</wp:align></wp:positionH>", AxisAlign{1, false}},
        {"<wp:positionH><wp:align> right\n</wp:align></wp:positionH>", AxisAlign{2, false}},
        {"<wp:positionV><wp:align>bottom</wp:align></wp:positionV>", AxisAlign{2, false}},
        {"<wp:positionH><wp:align>outside</wp:align></wp:positionH>", AxisAlign{2, false}},
        {"<wp:positionH><wp:posOffset>abc</wp:posOffset><wp:align>center</wp:align></wp:positionH>",
         AxisAlign{1, false}},
        {"<wp:positionH><wp:posOffset>nan</wp:posOffset></wp:positionH>", std::nullopt},
        {"<wp:positionH><wp:align>Center</wp:align></wp:positionH>", std::nullopt},
        {"<wp:positionH><wp:pctPosHOffset>5000</wp:pctPosHOffset></wp:positionH>", std::nullopt},
    };
    for (const auto& c : cases) {
        // The element to look up is taken from the fragment's own text, so one table can hold
        // horizontal and vertical cases.
        const auto e = docx_fixture::element(c.xml, c.xml.find("positionH") != std::string::npos ? "positionH" : "positionV");
        EXPECT_EQ(show(axis_pos(e.node)), show(c.want)) << c.xml;
    }
    // A default-made node stands for an element that is not there; asking for its axis must give
    // none and not fail.
    EXPECT_EQ(show(axis_pos(XmlNode{})), "none");
}

// Checks which reference wins when a drawing offers several, and that a drawing whose references
// lead nowhere is no drawing at all.
TEST(DocxDrawing, WhichPicturesAreFound) {
    struct Case {
        std::string xml;
        std::vector<std::string> exts;
    };
    // The extent is 12700 EMU, one point, on both axes, as only the choice of picture matters
    // here. The second argument goes inside the blip, where the extension list with an SVG
    // belongs.
    const auto blip = [](const std::string& attrs, const std::string& ext = "") {
        return "<w:drawing><wp:inline><wp:extent cx=\"12700\" cy=\"12700\"/><pic:pic><pic:blipFill><a:blip " + attrs +
               ">" + ext + "</a:blip></pic:blipFill></pic:pic></wp:inline></w:drawing>";
    };
    // The SVG reference as it hangs in a blip's extension list, beside the raster picture that the
    // blip itself names.
    const auto svg_ext = [](const std::string& rid) {
        return "<a:extLst><a:ext uri=\"{96DAC541}\"><asvg:svgBlip r:embed=\"" + rid + "\"/></a:ext></a:extLst>";
    };
    // An embedded picture wins over a linked one. The SVG of the extension list wins over the
    // blip's own picture, but just when its id resolves to media with the extension svg: pointed
    // at rJpg or rNone, the PNG stays. Among legacy elements, an imagedata without an id is passed
    // over and the next one is read.
    const Case cases[] = {
        {blip("r:embed=\"rPng\""), {"png"}},
        {blip("r:link=\"rJpg\""), {"jpg"}},
        {blip("r:embed=\"rPng\" r:link=\"rJpg\""), {"png"}},
        {blip("r:embed=\"rNone\""), {}},
        {blip(""), {}},
        {blip("r:embed=\"rPng\"", svg_ext("rSvg")), {"svg"}},
        {blip("r:embed=\"rPng\"", svg_ext("rJpg")), {"png"}},
        {blip("r:embed=\"rPng\"", svg_ext("rNone")), {"png"}},
        {"<w:pict><v:shape><v:imagedata r:id=\"rJpg\" o:title=\"\"/></v:shape></w:pict>", {"jpg"}},
        {"<w:pict><v:shape><v:imagedata o:title=\"\"/><v:imagedata r:id=\"rPng\"/></v:shape></w:pict>", {"png"}},
        {"<w:pict><v:shape><v:imagedata r:id=\"rNone\"/></v:shape></w:pict>", {}},
        {"<w:pict><v:rect><v:textbox/></v:rect></w:pict>", {}},
        // A picture nested in a picture is not one of its own.
        {"<w:drawing><pic:pic><a:blip r:embed=\"rPng\"/><pic:pic><a:blip r:embed=\"rJpg\"/></pic:pic></pic:pic>"
         "<pic:pic><a:blip r:embed=\"rJpg\"/></pic:pic></w:drawing>",
         {"png", "jpg"}},
        // A DrawingML picture found makes the legacy one unread.
        {"<w:drawing>" + docx_fixture::pic("rJpg") + "<v:imagedata r:id=\"rPng\"/></w:drawing>", {"jpg"}},
    };
    for (const auto& c : cases) {
        Media3 env;
        const auto d = read(env, c.xml);
        std::vector<std::string> exts;
        if (d)
            for (const auto& img : d->imgs) exts.push_back(img.ext);
        // Without a picture the reader must return nothing at all, not a Drawing with an empty
        // list. The extensions are compared in document order.
        EXPECT_EQ(d.has_value(), !c.exts.empty()) << c.xml;
        EXPECT_EQ(exts, c.exts) << c.xml;
    }
}

// Separates two sizes that are easy to mix up: the one of each placed picture, and the one of the
// drawing that holds them.
TEST(DocxDrawing, PictureSizesAndOffsets) {
    Media3 env;
    // Builds a picture's transform from EMU values: its offset in the drawing first, then its
    // size.
    const auto xfrm = [](long x, long y, long cx, long cy) {
        return "<a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
               std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
    };
    // A group without an extent: the size is the union of the pictures' far edges.
    const auto group = read(env, "<w:drawing><wp:inline><a:graphic><wpg:wgp>" + docx_fixture::pic("rPng", xfrm(0, 0, 254000, 127000)) +
                                     docx_fixture::pic("rJpg", xfrm(127000, 254000, 127000, 127000)) +
                                     "</wpg:wgp></a:graphic></wp:inline></w:drawing>");
    ASSERT_TRUE(group);
    ASSERT_EQ(group->imgs.size(), 2u);
    EXPECT_EQ(group->imgs[1].x, 10);
    EXPECT_EQ(group->imgs[1].y, 20);
    EXPECT_EQ(group->imgs[1].w, 10);
    // The first picture covers 20 by 10 points from the origin, the second 10 by 10 from (10, 20).
    // The far edges are max(20, 10 + 10) = 20 across and max(10, 20 + 10) = 30 down.
    EXPECT_EQ(group->width, 20);
    EXPECT_EQ(group->height, 30);

    // Here w, h, x and y belong to the picture, dw and dh to the drawing as a whole.
    struct Case {
        std::string extent, pic_inner;
        double w, h, x, y, dw, dh;
    };
    // Sizes are settled axis by axis. With cx "bad" and cy 254000, the width falls to 0 while the
    // height is still 20. In the case without an extent, the picture has no size but an offset of
    // 1 point down, so the drawing's far edge, and with it its height, is 1.
    const Case cases[] = {
        // The picture's own size wins over the extent; the drawing keeps the extent.
        {"<wp:extent cx=\"127000\" cy=\"254000\"/>", xfrm(0, 0, 254000, 381000), 20, 30, 0, 0, 10, 20},
        // An extension list's "ext" before the transform has no size: the extent stands.
        {"<wp:extent cx=\"127000\" cy=\"254000\"/>",
         "<pic:blipFill><a:blip><a:extLst><a:ext uri=\"x\"/></a:extLst></a:blip></pic:blipFill>" +
             xfrm(12700, 25400, 254000, 381000),
         10, 20, 1, 2, 10, 20},
        {"<wp:extent cx=\"bad\" cy=\"254000\"/>", "<a:ext cx=\"bad\"/>", 0, 20, 0, 0, 0, 20},
        {"", "<a:off x=\"nan\" y=\"12700\"/>", 0, 0, 0, 1, 0, 1},
        // An extent of a point or less gives way to the pictures.
        {"<wp:extent cx=\"12700\" cy=\"6350\"/>", xfrm(0, 0, 63500, 63500), 5, 5, 0, 0, 5, 5},
    };
    for (const auto& c : cases) {
        const std::string pic = "<pic:pic><pic:blipFill><a:blip r:embed=\"rPng\"/></pic:blipFill>" + c.pic_inner +
                                "</pic:pic>";
        const auto d = read(env, "<w:drawing><wp:inline>" + c.extent + pic + "</wp:inline></w:drawing>");
        ASSERT_TRUE(d) << c.pic_inner;
        ASSERT_EQ(d->imgs.size(), 1u);
        const PlacedImg& img = d->imgs[0];
        // One list for each side makes a failure print the six values together. Exact comparison
        // works because the lengths that reach the result are whole multiples of 12700.
        EXPECT_EQ((std::vector<double>{img.w, img.h, img.x, img.y, d->width, d->height}),
                  (std::vector<double>{c.w, c.h, c.x, c.y, c.dw, c.dh}))
            << c.extent << c.pic_inner;
    }

    // Legacy pictures carry no extent.
    const auto vml = read(env, "<w:pict><v:shape style=\"width:100pt\"><v:imagedata r:id=\"rPng\"/></v:shape></w:pict>");
    // The shape's style names a width of 100pt, yet the sizes stay 0: for a legacy picture that
    // style is not used, unlike for the legacy text boxes tested further down.
    ASSERT_TRUE(vml);
    EXPECT_EQ((std::vector<double>{vml->imgs[0].w, vml->imgs[0].h, vml->width, vml->height}),
              (std::vector<double>{0, 0, 0, 0}));
}

// A view of the string's characters as bytes. It owns nothing, so the string must outlive the
// span.
std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The smallest rectangle around the given paths. Each object must be a VectorPath, or std::get
// throws. A path without a box fails the test but is skipped, so the others are still measured; an
// empty list gives a default rectangle.
geom::Rect union_box(const std::vector<document::Object>& objects) {
    std::optional<geom::Rect> box;
    for (const auto& o : objects) {
        const auto b = geom::bounding_box(std::get<document::VectorPath>(o.kind).to_bez());
        EXPECT_TRUE(b);
        if (!b) continue;
        box = box ? geom::Rect(std::min(box->x0, b->x0), std::min(box->y0, b->y0), std::max(box->x1, b->x1),
                               std::max(box->y1, b->y1))
                  : *b;
    }
    return box.value_or(geom::Rect{});
}

// Compares svg_objects with the paths that svg_io::decode finds in the same bytes, so the test
// does not depend on how many paths a shape turns into.
TEST(DocxDrawing, SvgPicturesBecomePathsInTheirBox) {
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
        "<rect x='10' y='20' width='30' height='10' fill='red'/>"
        "<circle cx='50' cy='60' r='10' fill='blue'/></svg>";
    const auto paths = svg_io::decode(bytes(svg));
    ASSERT_TRUE(paths);

    // The arguments after the bytes are x, y, width and height of the target box. The rectangle
    // spans 10 to 40 by 20 to 30 and the circle 40 to 60 by 50 to 70, so the ink covers 50 by 50
    // units. It is this ink that fills the 80 by 100 box, not the 100 by 100 canvas, and each axis
    // is scaled on its own.
    const auto sized = svg_objects(bytes(svg), 100, 200, 80, 100);
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->objects.size(), paths->size());
    EXPECT_EQ(sized->height, 100);
    const geom::Rect b = union_box(sized->objects);
    EXPECT_NEAR(b.x0, 100, 1e-4);
    EXPECT_NEAR(b.y0, 200, 1e-4);
    EXPECT_NEAR(b.x1, 180, 1e-4);
    EXPECT_NEAR(b.y1, 300, 1e-4);

    // A size of a point or less takes the drawing's own extent on that axis.
    std::optional<geom::Rect> own;
    // Measures the decoded paths before any placing, as the reference for the unscaled size.
    for (const auto& p : *paths) {
        const auto pb = geom::bounding_box(p.to_bez());
        ASSERT_TRUE(pb);
        own = own ? geom::Rect(std::min(own->x0, pb->x0), std::min(own->y0, pb->y0), std::max(own->x1, pb->x1),
                               std::max(own->y1, pb->y1))
                  : *pb;
    }
    // The width of 1 and the height of 0 both fall under the rule, so neither axis is scaled, and
    // the ink is moved until its left edge is at x = 0.
    const auto natural = svg_objects(bytes(svg), 0, 0, 1, 0);
    ASSERT_TRUE(natural);
    EXPECT_NEAR(natural->height, own->y1 - own->y0, 1e-4);
    const geom::Rect n = union_box(natural->objects);
    EXPECT_NEAR(n.x1 - n.x0, own->x1 - own->x0, 1e-4);
    EXPECT_NEAR(n.x0, 0, 1e-4);

    // Bytes that are no SVG, and an SVG without a single path, give no objects. The loop variable
    // is a std::string so that the span made from it stays valid through the body.
    for (const std::string bad : {"not svg", "<svg xmlns='http://www.w3.org/2000/svg'><text>t</text></svg>", ""})
        EXPECT_FALSE(svg_objects(bytes(bad), 0, 0, 10, 10)) << bad;
}

// ---- text boxes -----------------------------------------------------------------------------

std::string box_para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// The box's paragraphs as plain strings, in the order the reader put them.
std::vector<std::string> box_texts(const Drawing& d) {
    std::vector<std::string> out;
    for (const auto& p : d.text) out.push_back(p.plain_text());
    return out;
}

// Text boxes go through the same read_drawing as pictures. A drawing that holds words and no
// picture must still be returned, with its size, place and wrap read by the same rules.
TEST(DocxTextBox, DrawingMLBoxesKeepTheirParagraphsPlaceAndWrap) {
    Media3 env;
    const auto anchored = read(env, docx_fixture::text_box(
                                        "anchor distL=\"114300\" distT=\"0\" distR=\"114300\" distB=\"0\"",
                                        docx_fixture::kPagePosition + std::string("<wp:wrapSquare wrapText=\"bothSides\"/>"),
                                        box_para("First line") + box_para("Second line"),
                                        "<wps:bodyPr lIns=\"0\" tIns=\"0\"/>"));
    ASSERT_TRUE(anchored);
    EXPECT_TRUE(anchored->imgs.empty());
    EXPECT_EQ(box_texts(*anchored), (std::vector<std::string>{"First line", "Second line"}));
    EXPECT_EQ(anchored->width, 144);
    EXPECT_EQ(anchored->height, 72);
    ASSERT_TRUE(anchored->position);
    EXPECT_EQ(anchored->wrap, 2);
    // Left and right are 114300 / 12700 = 9 points, less 6 gives 3.
    EXPECT_EQ(anchored->dist, (std::array<float, 4>{3, 0, 3, 0}));
    EXPECT_EQ(anchored->text_inset, 0);
    EXPECT_FALSE(anchored->text_grows);

    const auto inline_box = read(env, docx_fixture::text_box("inline", "", box_para("Inline words"),
                                                             "<wps:bodyPr><a:spAutoFit/></wps:bodyPr>", 914400, 457200));
    ASSERT_TRUE(inline_box);
    EXPECT_EQ(box_texts(*inline_box), std::vector<std::string>{"Inline words"});
    EXPECT_FALSE(inline_box->position);
    EXPECT_EQ(inline_box->width, 72);
    EXPECT_EQ(inline_box->height, 36);
    // No inset is written in this box, so the default applies: 91440 EMU / 12700 = 7.2 points.
    EXPECT_EQ(inline_box->text_inset, 7.2) << "Word's default inset";
    EXPECT_TRUE(inline_box->text_grows);

    // An inline box is not anchored by a picture anchored inside it.
    const auto holder = read(env, docx_fixture::text_box("inline", "",
                                                         "<w:p><w:r>" +
                                                             docx_fixture::anchor_drawing("rPng", "", docx_fixture::kPagePosition) +
                                                             "</w:r></w:p>"));
    ASSERT_TRUE(holder);
    EXPECT_FALSE(holder->position);
    // The picture inside the box still belongs to the result; just its anchor is kept from placing
    // the box.
    EXPECT_EQ(holder->imgs.size(), 1u);

    // A group of a picture and a text box keeps both.
    const auto group = read(env, "<w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"914400\"/><wpg:wgp>" +
                                     docx_fixture::pic("rPng") + "<wps:wsp><wps:txbx><w:txbxContent>" +
                                     box_para("Caption") + "</w:txbxContent></wps:txbx></wps:wsp></wpg:wgp></wp:inline>"
                                     "</w:drawing>");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->imgs.size(), 1u);
    EXPECT_EQ(box_texts(*group), std::vector<std::string>{"Caption"});
}

// A VML box has no extent or position elements: size, place and units come out of the CSS-like
// style text, while wrap and inset sit in elements and attributes beside it.
TEST(DocxTextBox, VmlBoxesTakeTheirShapesStyle) {
    const std::string para = box_para("Legacy words");
    struct Case {
        std::string xml;
        double width, height;
        std::optional<std::pair<AxisPos, AxisPos>> position;
        std::uint8_t wrap;
        double inset;
        bool grows;
    };
    // Units are turned into points: 1in is 72, 2cm is 72 / 2.54 * 2, and 200px at 96 to the inch
    // is 150. Without position:absolute there is no position, as in the third case, and its inset
    // is the first of the two values, 3. In the last case the number is unreadable and one
    // declaration has no colon; both are passed over, leaving zeros and the default inset of 7.2.
    const Case cases[] = {
        {docx_fixture::vml_text_box("position:absolute;margin-left:36pt;margin-top:1in;width:150pt;height:2cm;"
                                    "mso-position-horizontal-relative:page;mso-position-vertical-relative:page",
                                    para, "<w10:wrap type=\"square\"/>", " inset=\"0,0,0,0\""),
         150, 72 / 2.54 * 2, std::pair<AxisPos, AxisPos>{AxisOffset{true, 36}, AxisOffset{true, 72}}, 2, 0, false},
        {docx_fixture::vml_text_box("position:absolute;mso-position-horizontal:center;width:200px;height:40pt;"
                                    "mso-position-vertical-relative:text;margin-top:12pt",
                                    para, "<w10:wrap type=\"none\"/>", " style=\"mso-fit-shape-to-text:t\""),
         150, 40, std::pair<AxisPos, AxisPos>{AxisAlign{1, false}, AxisOffset{false, 12}}, 1, 7.2, true},
        {docx_fixture::vml_text_box("width:100pt;height:50pt", para, "<w10:wrap type=\"topAndBottom\"/>",
                                    " inset=\"3pt,1pt\""),
         100, 50, std::nullopt, 0, 3, false},
        {docx_fixture::vml_text_box("width:bad; ;height", para), 0, 0, std::nullopt, 0, 7.2, false},
    };
    for (const Case& c : cases) {
        Env env;
        const auto d = read(env, c.xml);
        ASSERT_TRUE(d) << c.xml;
        EXPECT_EQ(box_texts(*d), std::vector<std::string>{"Legacy words"}) << c.xml;
        // Sizes get a tolerance because the centimetre conversion need not round the same way in
        // both places; the inset below is compared exactly.
        EXPECT_NEAR(d->width, c.width, 1e-9) << c.xml;
        EXPECT_NEAR(d->height, c.height, 1e-9) << c.xml;
        EXPECT_EQ(d->position, c.position) << c.xml;
        EXPECT_EQ(d->wrap, c.wrap) << c.xml;
        EXPECT_EQ(d->text_inset, c.inset) << c.xml;
        EXPECT_EQ(d->text_grows, c.grows) << c.xml;
    }
}

// Follows nested content through the whole body walk, where a box's words could easily be read
// twice or land in the wrong paragraph.
TEST(DocxTextBox, BoxesInBoxesAndCellsAreReadOnceInOrder) {
    Env env;
    // A box inside a box's paragraph follows that paragraph; Word's fallback copy is not read.
    const std::string inner = docx_fixture::text_box("inline", "", box_para("Inner"));
    const std::string outer = docx_fixture::text_box(
        "inline", "",
        "<w:p><w:r><w:t>Outer one</w:t></w:r><w:r>" + inner + "</w:r></w:p>" + box_para("Outer two") +
            "<w:tbl><w:tr><w:tc>" + box_para("Cell in box") + "</w:tc></w:tr></w:tbl>");
    const std::string body =
        "<w:p><w:r><w:t>Host</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">" + outer +
        "</mc:Choice><mc:Fallback>" + docx_fixture::vml_text_box("width:10pt", box_para("Fallback copy")) +
        "</mc:Fallback></mc:AlternateContent></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cell</w:t></w:r><w:r>" +
        docx_fixture::vml_text_box("width:10pt", box_para("Box in cell")) + "</w:r></w:p></w:tc></w:tr></w:tbl>";
    const auto& items = env.walk(body);
    // One letter for each item: the host paragraph, the drawing split off from it, then the table.
    ASSERT_EQ(docx_fixture::kinds(items), "PDT");
    EXPECT_EQ(docx_fixture::texts(items), std::vector<std::string>{"Host"}) << "the box's text is not the host's";
    // The inner box comes right after the paragraph that holds it, and the table inside the box is
    // flattened into the paragraph of its cell, since a box keeps a plain list of paragraphs.
    EXPECT_EQ(box_texts(std::get<Item::Drawing>(items[1].v).drawing),
              (std::vector<std::string>{"Outer one", "Inner", "Outer two", "Cell in box"}));
    // Inside a table cell the box does not become an item of its own: its words follow as a
    // further paragraph of the cell.
    const auto& cell = std::get<Item::Table>(items[2].v).table.cells[0][0].content;
    ASSERT_EQ(cell.paragraphs.size(), 2u);
    EXPECT_EQ(cell.paragraphs[0].plain_text(), "Cell");
    EXPECT_EQ(cell.paragraphs[1].plain_text(), "Box in cell");

    // A paragraph holding only a box leaves no empty paragraph behind.
    Env alone;
    // The result is a single drawing. A paragraph item next to it would show up as a "P".
    EXPECT_EQ(docx_fixture::kinds(alone.walk("<w:p><w:r>" + docx_fixture::vml_text_box("width:10pt", box_para("x")) +
                                             "</w:r></w:p>")),
              "D");
}

}  // namespace
