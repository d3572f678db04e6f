/*
 * Checks the SVG export of pages, from single attributes up to a full picture. Most tests build a
 * few objects, export them through page_svg and look for exact fragments of markup, so a change in
 * number format, attribute order or line breaks shows up here. Embedded images are decoded again
 * to look at their pixels, and one test reads a written path back with the SVG reader. The last
 * test draws a mixed page both with rsvg-convert and with the program's own renderer and compares
 * the two block by block. Tests that set text skip themselves when DejaVu Sans is not installed.
 */
#include "exchange/svg_export.h"

#include "base/color.h"
#include "file/svg_io.h"
#include "flow/document_frame.h"
#include "model/document.h"
#include "render/image_io.h"
#include "render/scene_build.h"
#include "text/text.h"
#include "jpeg_fixture.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using document::FillStyle;
using document::Object;
using document::VectorPath;
using geom::Affine;

// Tests that need real glyphs look for this file first and skip when it is absent.
const fs::path kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

color::Hsva rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return color::Hsva::from_srgb(r, g, b); }

// Exports the objects on an otherwise default page of 612 by 792. The default font library is a
// temporary that lives until the end of the calling expression, which is long enough because the
// result is a string of its own.
std::string page_svg(std::vector<Object> objects, const text::FontLibrary& fonts = text::FontLibrary{}) {
    document::Document page;
    page.objects = std::move(objects);
    return svg_io::export_svg(page, fonts, 612, 792);
}

// A square with no stroke, so that its markup depends on the fill alone.
Object square(double x, double y, double side, std::optional<FillStyle> fill) {
    return Object(VectorPath::rect({x, y}, {x + side, y + side}, std::move(fill), std::nullopt, 0));
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// Returns the text between the first open and the first close after it. The result is empty when
// either is absent, just as when nothing stands between them, so callers check the content and not
// only the call.
std::string between(const std::string& s, const std::string& open, const std::string& close) {
    const std::size_t a = s.find(open);
    if (a == std::string::npos) return {};
    const std::size_t b = s.find(close, a + open.size());
    return b == std::string::npos ? std::string() : s.substr(a + open.size(), b - a - open.size());
}

// Collects six bits per character and gives out a byte whenever eight are ready. For "TWFu", T is
// 19 and W is 22, so twelve bits hold 1238; shifting off the lowest four gives 77, the letter M,
// and those four bits wait for the next character.
std::vector<std::uint8_t> unbase64(std::string_view s) {
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+' ? 62 : c == '/' ? 63 : -1;
        // Stops at the first character outside the alphabet, which includes the "=" padding;
        // leftover bits are dropped.
        if (v < 0) break;
        acc = acc << 6 | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Bytes already given out stay in the upper bits of acc, so the mask is needed. They
            // later shift out of the unsigned value without harm.
            out.push_back(std::uint8_t(acc >> bits & 0xFF));
        }
    }
    return out;
}

// Only asks whether pugixml can parse the text; it says nothing about whether the elements are
// valid SVG.
bool well_formed(const std::string& svg) {
    pugi::xml_document doc;
    return bool(doc.load_buffer(svg.data(), svg.size()));
}

// Compares the whole output, which fixes that the defs element is written even with nothing in it.
// The second export shows that fractional page sizes keep their digits in width, height and
// viewBox alike.
TEST(SvgExport, EmptyPageIsThePrologueAndEmptyDefinitions) {
    EXPECT_EQ(page_svg({}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"612\" "
              "height=\"792\" viewBox=\"0 0 612 792\">\n<defs>\n</defs>\n</svg>\n");
    document::Document a4;
    EXPECT_NE(svg_io::export_svg(a4, text::FontLibrary{}, 595.5, 842.25).find(
                  "width=\"595.5\" height=\"842.25\" viewBox=\"0 0 595.5 842.25\""),
              std::string::npos);
}

// shortest gives the fewest digits that still name the same double, without an exponent even for
// 1e21 and 1e-7. The fixed forms round to two or three places. NaN and infinity become zero in all
// three, since they have no valid spelling in SVG. Minus zero loses its sign in the shortest form
// only.
TEST(SvgExport, NumberForms) {
    struct Case {
        double v;
        const char *shortest, *two, *three;
    } cases[] = {
        {612, "612", "612.00", "612.000"},
        {0.5, "0.5", "0.50", "0.500"},
        {-3.25, "-3.25", "-3.25", "-3.250"},
        {1e21, "1000000000000000000000", "1000000000000000000000.00", "1000000000000000000000.000"},
        {1e-7, "0.0000001", "0.00", "0.000"},
        {0.1 + 0.2, "0.30000000000000004", "0.30", "0.300"},
        {2.675, "2.675", "2.67", "2.675"},  // the double below 2.675 rounds down
        {double(0.38f), "0.3799999952316284", "0.38", "0.380"},
        {-0.0, "0", "-0.00", "-0.000"},
        {std::nan(""), "0", "0.00", "0.000"},
        {HUGE_VAL, "0", "0.00", "0.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(svg_io::shortest(c.v), c.shortest) << c.shortest;
        EXPECT_EQ(svg_io::fixed2(c.v), c.two) << c.shortest;
        EXPECT_EQ(svg_io::fixed3(c.v), c.three) << c.shortest;
    }
}

// Escaping does not look for entities already present, so "&amp;" gains a second "amp;" and reads
// back as the text it was. Characters that XML 1.0 forbids are dropped, while tabs and other UTF-8
// text pass through. The literal with \x0C and \x01 is split because the b and c after them are
// hexadecimal digits and would otherwise join the escape.
TEST(SvgExport, EscapingAndCharactersXmlForbids) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"<&\"'>", "&lt;&amp;&quot;'&gt;"},
        {"&amp;", "&amp;amp;"},
        {"a\x0C" "b\x01" "c\td", "abc\td"},
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},  // U+FFFE, U+FFFF
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const Case& c : cases) EXPECT_EQ(svg_export_escape(c.in), c.out) << c.in;
}

// Path data has two decimals, no space after a command letter and one space between numbers.
TEST(SvgExport, PathDataAndStrokeAttributes) {
    EXPECT_EQ(svg_io::path_d(geom::rect_path({0, 0, 10, 10})), "M0.00 0.00L10.00 0.00L10.00 10.00L0.00 10.00Z");
    geom::BezPath curves;
    curves.move_to({0, 0});
    curves.quad_to({1, 2}, {3, 4});
    curves.curve_to({5, 6}, {7, 8}, {9.005, -1.5});
    EXPECT_EQ(svg_io::path_d(curves), "M0.00 0.00Q1.00 2.00 3.00 4.00C5.00 6.00 7.00 8.00 9.01 -1.50");

    // In the model, cap 0, 1 and 2 mean round, butt and square, and join 0, 1 and 2 mean round,
    // miter and bevel. An empty dash list is written like no dash at all, without the attribute.
    VectorPath p = VectorPath::rect({0, 0}, {1, 1}, std::nullopt, rgb(30, 30, 30), 1.5);
    struct Case {
        std::uint8_t cap, join;
        std::optional<std::vector<double>> dash;
        const char* want;
    } cases[] = {
        {0, 0, std::nullopt,
         " stroke=\"#1E1E1E\" stroke-opacity=\"1.000\" stroke-width=\"1.50\" stroke-linecap=\"round\" stroke-linejoin=\"round\""},
        {1, 1, std::vector<double>{4, 2.5},
         " stroke=\"#1E1E1E\" stroke-opacity=\"1.000\" stroke-width=\"1.50\" stroke-linecap=\"butt\" stroke-linejoin=\"miter\""
         " stroke-dasharray=\"4.00 2.50\""},
        {2, 2, std::vector<double>{},
         " stroke=\"#1E1E1E\" stroke-opacity=\"1.000\" stroke-width=\"1.50\" stroke-linecap=\"square\" stroke-linejoin=\"bevel\""},
    };
    for (const Case& c : cases) {
        p.cap = c.cap;
        p.join = c.join;
        p.dash = c.dash;
        EXPECT_EQ(svg_io::stroke_attrs(p), c.want);
    }
    p.stroke_width = 0;
    EXPECT_EQ(svg_io::stroke_attrs(p), "");
    // The width is put back first, so that the next check sees the effect of stroke_on alone.
    p.stroke_width = 2;
    p.stroke_on = false;
    EXPECT_EQ(svg_io::stroke_attrs(p), "");
}

// Opacity is left out when it is close enough to one: 0.999 counts as opaque and 0.998 is still
// written. Blend 0 writes no style, so an ordinary object gets no extra attributes at all.
TEST(SvgExport, AppearanceAttributes) {
    struct Case {
        float opacity;
        std::uint8_t blend;
        const char* want;
    } cases[] = {
        {1.0f, 0, ""},
        {0.999f, 0, ""},
        {0.5f, 0, " opacity=\"0.500\""},
        {0.998f, 0, " opacity=\"0.998\""},
        {1.0f, 1, " style=\"mix-blend-mode:multiply\""},
        {0.25f, 5, " opacity=\"0.250\" style=\"mix-blend-mode:lighten\""},
        {1.0f, 3, " style=\"mix-blend-mode:overlay\""},
    };
    for (const Case& c : cases) {
        Object o = square(0, 0, 1, std::nullopt);
        o.set_opacity(c.opacity);
        o.set_blend(c.blend);
        EXPECT_EQ(svg_io::appearance_attrs(o), c.want) << c.opacity << " " << int(c.blend);
    }
}

// Gradients and clips share one counter, so the third definition is clip3 and not clip1. The
// references in the drawing have to use the same numbers as the definitions.
TEST(SvgExport, GradientsAndClipsAreNumberedInWritingOrder) {
    // Without stored geometry the linear gradient runs along the top edge of its box, from (10,
    // 20) to (40, 20) for this square of side 30.
    FillStyle::Linear lin{rgb(255, 0, 0), rgb(0, 0, 255), {}, std::nullopt};
    // The second stop lies beyond the end on purpose: 1.5 is written as offset 1.000, ahead of the
    // gradient's own end stop. Its colour is white at alpha 0.4.
    const document::GradStop mids[] = {{0.25, rgb(0, 255, 0)}, {1.5, color::Hsva{0, 0, 1, 0.4f}}};
    lin.mid = document::MidStops::from_list(mids);
    FillStyle::Radial rad{rgb(255, 255, 255), rgb(0, 0, 0), {}, document::RadialGeom{{5, 6}, 7}};
    document::Group g;
    g.children = {square(0, 0, 5, FillStyle::solid(rgb(0, 128, 0)))};
    g.clip = VectorPath::rect({1, 1}, {4, 4}, std::nullopt, std::nullopt, 0);
    Object clipped(g);
    clipped.set_opacity(0.5f);
    const std::string svg = page_svg({square(10, 20, 30, FillStyle(lin)), square(0, 0, 4, FillStyle(rad)), clipped});
    ASSERT_TRUE(well_formed(svg));
    const std::string defs = between(svg, "<defs>\n", "</defs>\n");
    EXPECT_EQ(defs,
              "<linearGradient id=\"g1\" gradientUnits=\"userSpaceOnUse\" x1=\"10.00\" y1=\"20.00\" x2=\"40.00\" y2=\"20.00\">"
              "<stop offset=\"0.000\" stop-color=\"#FF0000\" stop-opacity=\"1.000\"/>"
              "<stop offset=\"0.250\" stop-color=\"#00FF00\" stop-opacity=\"1.000\"/>"
              "<stop offset=\"1.000\" stop-color=\"#FFFFFF\" stop-opacity=\"0.400\"/>"
              "<stop offset=\"1.000\" stop-color=\"#0000FF\" stop-opacity=\"1.000\"/></linearGradient>\n"
              "<radialGradient id=\"g2\" gradientUnits=\"userSpaceOnUse\" cx=\"5.00\" cy=\"6.00\" r=\"7.00\">"
              "<stop offset=\"0.000\" stop-color=\"#FFFFFF\" stop-opacity=\"1.000\"/>"
              "<stop offset=\"1.000\" stop-color=\"#000000\" stop-opacity=\"1.000\"/></radialGradient>\n"
              "<clipPath id=\"clip3\"><path d=\"M1.00 1.00L4.00 1.00L4.00 4.00L1.00 4.00L1.00 1.00Z\"/></clipPath>\n");
    EXPECT_NE(svg.find("<path d=\"M10.00 20.00L40.00 20.00L40.00 50.00L10.00 50.00L10.00 20.00Z\" fill=\"url(#g1)\"/>\n"), std::string::npos);
    EXPECT_NE(svg.find("<g clip-path=\"url(#clip3)\" opacity=\"0.500\">\n<path d=\"M0.00 0.00L5.00 0.00L5.00 5.00L0.00 5.00L0.00 0.00Z\" "
                       "fill=\"#008000\" fill-opacity=\"1.000\"/>\n</g>\n"),
              std::string::npos);
    // The leading newline in the search skips the path inside clipPath, which follows its tag on
    // the same line. What it finds is the first drawn path, and that must come after the
    // definitions.
    EXPECT_LT(svg.find("</defs>"), svg.find("\n<path d="));

    // A radial gradient without stored geometry: the box's centre to half its diagonal, as drawn.
    FillStyle::Radial free{rgb(255, 255, 255), rgb(0, 0, 0), {}, std::nullopt};
    // A box of 30 by 40 has a diagonal of 50, so the radius is 25 around (15, 20).
    const std::string r = page_svg({Object(VectorPath::rect({0, 0}, {30, 40}, FillStyle(free), std::nullopt, 0))});
    EXPECT_NE(r.find("cx=\"15.00\" cy=\"20.00\" r=\"25.00\""), std::string::npos) << r;
}

// A shadow is written as a filled silhouette and up to four strokes of growing width and falling
// opacity. The widths are multiples of half the blur: a blur of 4 gives 2, 4, 6 and 8. At 0.05 the
// strokes are dropped and the silhouette alone remains, while 0.06 still has them.
TEST(SvgExport, ShadowsAndArrowheads) {
    struct Case {
        double blur;
        std::vector<std::string> widths;
    } cases[] = {{0.05, {}}, {0.06, {"0.03", "0.06", "0.09", "0.12"}}, {4, {"2.00", "4.00", "6.00", "8.00"}}};
    for (const Case& c : cases) {
        Object o = square(0, 0, 10, FillStyle::solid(rgb(255, 0, 0)));
        o.get_if<VectorPath>()->shadow = document::Shadow{2, 3, c.blur, color::Hsva{0, 0, 0, 0.38f}};
        const std::string svg = page_svg({o});
        // The 8 is the length of "</defs>\n", so body starts at the first drawn element.
        const std::string body = svg.substr(svg.find("</defs>\n") + 8);
        // The silhouette moved by the offset, then the widening strokes, then the path.
        EXPECT_TRUE(body.starts_with("<path d=\"M2.00 3.00L12.00 3.00L12.00 13.00L2.00 13.00L2.00 3.00Z\" fill=\"#000000\" "
                                     "fill-opacity=\"0.380\"/>\n"))
            << body;
        EXPECT_EQ(count(body, "fill=\"none\" stroke="), c.widths.size()) << c.blur;
        // In the formula k runs from 1 to 4, one more than the index used below. For k = 1 it
        // gives 0.8 × 0.38 × 0.45 = 0.1368, written as 0.137.
        const char* opacities[] = {"0.137", "0.103", "0.068", "0.034"};  // (1 − k/5) × 0.38 × 0.45
        for (std::size_t k = 0; k < c.widths.size(); ++k)
            EXPECT_NE(body.find("stroke-opacity=\"" + std::string(opacities[k]) + "\" stroke-width=\"" + c.widths[k] + "\""),
                      std::string::npos)
                << c.blur << " " << k;
        EXPECT_NE(body.find("fill=\"#FF0000\""), std::string::npos);
    }

    // With arrowheads the appearance moves to a group around the path and its heads.
    VectorPath line;
    line.anchors = {{{0, 0}, std::nullopt, std::nullopt}, {{100, 0}, std::nullopt, std::nullopt}};
    line.stroke_on = true;
    line.stroke = rgb(0, 0, 255);
    line.stroke_width = 2;
    Object plain(line);
    // Without heads the opacity belongs on the path itself, with no group around it.
    plain.set_opacity(0.5f);
    const std::string a = page_svg({plain});
    EXPECT_NE(a.find("<path d=\"M0.00 0.00L100.00 0.00\" fill=\"none\" stroke=\"#0000FF\" stroke-opacity=\"1.000\" "
                     "stroke-width=\"2.00\" stroke-linecap=\"round\" stroke-linejoin=\"round\" opacity=\"0.500\"/>"),
              std::string::npos)
        << a;
    // A head overlaps the end of its line. With opacity on the group the two blend as one shape,
    // whereas opacity on each of them would show the overlap darker.
    line.arrow_end = 1;
    Object arrow(line);
    arrow.set_opacity(0.5f);
    const std::string b = page_svg({arrow});
    EXPECT_NE(b.find("<g opacity=\"0.500\">\n<path d=\"M0.00 0.00L100.00 0.00\" fill=\"none\" stroke=\"#0000FF\" "
                     "stroke-opacity=\"1.000\" stroke-width=\"2.00\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
                     "<path d=\""),
              std::string::npos)
        << b;
    // Only the end has a head, so there is exactly one shape filled with the stroke's colour.
    EXPECT_EQ(count(b, "fill=\"#0000FF\" fill-opacity=\"1.000\"/>"), 1u);
    EXPECT_TRUE(well_formed(b));
}

// Makes an image whose file bytes and decoded pixels are independent: every byte of the pixels is
// 200, whatever the file bytes hold. Tests can tell from this which of the two the writer used.
// The matrix scales by 0.5 and 0.25 and moves to (10, 20.5).
Object image_object(std::vector<std::uint8_t> bytes, std::string ext, std::uint32_t w, std::uint32_t h) {
    document::ImageObject img;
    img.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    img.ext = std::move(ext);
    img.image.width = w;
    img.image.height = h;
    img.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::size_t(w) * h * 4, std::uint8_t(200));
    img.xform = Affine{0.5, 0, 0, 0.25, 10, 20.5};
    return Object(std::move(img));
}

// The media type follows the content of the file and not its extension, so a JPEG named png is
// still image/jpeg. JPEG and PNG bytes are embedded unchanged, and other formats are encoded anew
// as PNG from the decoded pixels.
TEST(SvgExport, ImagesAreLabelledByTheirBytes) {
    const std::vector<std::uint8_t> rgb_px(4 * 3 * 3, 90);
    const auto jpeg = jpeg_fixture::encode(rgb_px, 4, 3, 3);
    ASSERT_FALSE(jpeg.empty());
    const auto png = image_io::encode_png(std::vector<std::uint8_t>(4 * 3 * 4, 120), 4, 3);
    ASSERT_TRUE(png);
    // This has little more than a GIF header, so a picture can only come from the pixels set by
    // image_object.
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, 0, 0, 0, ';'};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* ext;
        const char* media;
        bool same_bytes;
    } cases[] = {
        {"JPEG named JPG", jpeg, "JPG", "image/jpeg", true},
        {"JPEG named png", jpeg, "png", "image/jpeg", true},
        {"PNG named jpeg", *png, "jpeg", "image/png", true},
        {"GIF as PNG from its pixels", gif, "gif", "image/png", false},
    };
    for (const Case& c : cases) {
        const std::string svg = page_svg({image_object(c.bytes, c.ext, 4, 3)});
        ASSERT_TRUE(well_formed(svg)) << c.name;
        EXPECT_NE(svg.find("<image width=\"4\" height=\"3\" transform=\"matrix(0.5 0 0 0.25 10 20.5)\" xlink:href=\"data:" +
                           std::string(c.media) + ";base64,"),
                  std::string::npos)
            << c.name;
        const auto data = unbase64(between(svg, ";base64,", "\""));
        if (c.same_bytes) {
            EXPECT_EQ(data, c.bytes) << c.name;
        } else {
            const auto decoded = image_io::decode(data);
            ASSERT_TRUE(decoded) << c.name;
            EXPECT_EQ(decoded->width, 4u);
            EXPECT_EQ(decoded->height, 3u);
            // The value 200 comes from those pixels, which shows where the new PNG was made from.
            EXPECT_EQ((*decoded->rgba)[0], 200);
        }
    }
    // Bytes that are no picture and no pixels: the grey box the page shows.
    Object bare = image_object(gif, "gif", 4, 3);
    // With the pixels gone too, nothing is left to embed. The box is the image's size through its
    // matrix: 4 × 0.5 = 2 wide and 3 × 0.25 = 0.75 high, from (10, 20.5) to (12, 21.25).
    bare.get_if<document::ImageObject>()->image.rgba.reset();
    const std::string svg = page_svg({bare});
    EXPECT_EQ(count(svg, "<image"), 0u);
    EXPECT_NE(svg.find("<polygon points=\"10.00,20.50 12.00,20.50 12.00,21.25 10.00,21.25\" fill=\"#B4B4B4\""), std::string::npos)
        << svg;
}

// A text frame 300 wide with an inset of 4, so its text starts 4 to the right of x and 4 below y.
// The text uses font index 0, the first face of the library given to the export.
Object text_frame(std::string text, double x, double y, double size) {
    document::ParagraphText p;
    p.frame.kind = document::FrameKind::Box{300};
    p.frame.inset = 4;
    p.xform = Affine::translate(x, y);
    p.content = richtext::RichText::plain(std::move(text), 0, size, rgb(0, 0, 0));
    return Object(std::move(p));
}

// Neither object is laid out before the export, so the writer has to work out line positions and
// row heights from the content and the fonts.
TEST(SvgExport, TextFramesAndTablesAreWrittenWithoutACachedLayout) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu Sans is not installed";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    Object f = text_frame("Fish & <chips> \"x\"", 100, 200, 12);
    auto& runs = f.get_if<document::ParagraphText>()->content.paragraphs[0].runs;
    runs[0].bold = true;
    runs[0].highlight = rgb(255, 255, 0);
    f.set_opacity(0.5f);
    document::TableObject t;
    t.col_widths = {60, 40};
    t.row_heights = {20, 20};
    // Two rows of two cells each; the sizes have to agree with col_widths and row_heights above.
    t.cells.assign(2, std::vector<document::TableCell>(2));
    t.cells[0][0].content = richtext::RichText::plain("Cell", 0, 10, rgb(0, 0, 0));
    t.xform = Affine::translate(300, 400);
    const std::string svg = page_svg({f, Object(t)}, fonts);
    ASSERT_TRUE(well_formed(svg)) << svg;

    // The frame: its run at the inset, escaped, bold, over its highlight; the group carries the opacity.
    const std::regex text_re("<text x=\"104\\.00\" y=\"(\\d+\\.\\d\\d)\" font-family=\"DejaVu Sans\" font-size=\"12\\.00\" "
                             "fill=\"#000000\" fill-opacity=\"1\\.000\" font-weight=\"bold\"> Fish &amp; &lt;chips&gt; "
                             "&quot;x&quot;</text>");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, text_re)) << svg;
    const double baseline = std::stod(m[1]);
    // The text area starts at 204, the frame's 200 plus the inset of 4. The baseline lies below
    // that by about the ascent of a 12-point face, so the range allows 8 to 16 and does not depend
    // on exact font metrics.
    EXPECT_GT(baseline, 204 + 8);
    EXPECT_LT(baseline, 204 + 16);
    EXPECT_NE(svg.find("<g opacity=\"0.500\">\n<polygon points=\"104.00,"), std::string::npos) << svg;
    // The highlight has to come directly before its text, because later elements paint over
    // earlier ones in SVG.
    EXPECT_NE(svg.find("fill=\"#FFFF00\" fill-opacity=\"1.000\"/>\n<text"), std::string::npos) << svg;

    // The table: a PNG at its box, two pixels per point, whose cells show dark text.
    const std::regex img_re("<image width=\"(\\d+)\" height=\"(\\d+)\" transform=\"matrix\\(0\\.5 0 0 0\\.5 ([0-9.]+) ([0-9.]+)\\)\" "
                            "xlink:href=\"data:image/png;base64,([A-Za-z0-9+/=]+)\"/>");
    ASSERT_TRUE(std::regex_search(svg, m, img_re)) << svg;
    EXPECT_NEAR(std::stod(m[3]), 300, 1.5);
    EXPECT_NEAR(std::stod(m[4]), 400, 1.5);
    // The columns add up to 100 points, which makes 200 pixels at two per point, and the matrix's
    // 0.5 scales them back. The two rows grow from the 20 asked for to 22, giving 44 points and 88
    // pixels. The tolerances leave room for a margin around the table.
    EXPECT_NEAR(std::stod(m[1]), 200, 6);
    EXPECT_NEAR(std::stod(m[2]), 88, 6);  // rows at their least height, 22
    const auto pic = image_io::decode(unbase64(m[5].str()));
    ASSERT_TRUE(pic);
    std::size_t dark = 0;
    for (std::size_t i = 0; i < std::size_t(pic->width) * pic->height; ++i) {
        const std::uint8_t* px = pic->rgba->data() + i * 4;
        // The alpha test matters because a fully transparent pixel may well hold zero colour and
        // would otherwise count as dark.
        if (px[3] > 128 && px[0] < 100) ++dark;
    }
    EXPECT_GT(dark, 50u);
}

// Neighbouring paragraphs with equal solid backgrounds share one polygon, while different colours
// get one each. A gradient background adds none, so the last case counts only the solid paragraph.
TEST(SvgExport, ParagraphBackgroundsSolidAsPolygonsGradientsLeftOut) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu Sans is not installed";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    struct Case {
        const char* name;
        std::optional<FillStyle> first, second;
        std::size_t polygons;
    } cases[] = {
        {"no backgrounds", std::nullopt, std::nullopt, 0},
        {"two different solid ones", FillStyle::solid(rgb(255, 0, 0)), FillStyle::solid(rgb(0, 0, 255)), 2},
        {"one solid band over two paragraphs", FillStyle::solid(rgb(255, 0, 0)), FillStyle::solid(rgb(255, 0, 0)), 1},
        {"a gradient band is not written", FillStyle::solid(rgb(255, 0, 0)),
         FillStyle(FillStyle::Linear{rgb(0, 0, 0), rgb(255, 255, 255), {}, std::nullopt}), 1},
    };
    for (const Case& c : cases) {
        Object f = text_frame("one", 10, 10, 12);
        auto& content = f.get_if<document::ParagraphText>()->content;
        // The second paragraph is a copy of the first, so the two differ only in the backgrounds
        // set next.
        content.paragraphs.push_back(content.paragraphs[0]);
        content.paragraphs[0].style.background = c.first;
        content.paragraphs[1].style.background = c.second;
        const std::string svg = page_svg({f}, fonts);
        EXPECT_EQ(count(svg, "<polygon"), c.polygons) << c.name;
        // A band spans the frame's width: from its left edge (the inset undone) to its right.
        if (c.polygons) EXPECT_TRUE(std::regex_search(svg, std::regex("<polygon points=\"10\\.00,[0-9.]+ 310\\.00,"))) << svg;
    }
}

// Fixes how a rotation is written: the start point of the run goes through the frame's matrix, the
// font size stays 20, and no transform attribute appears.
TEST(SvgExport, ARotatedFrameMovesItsRunsNotItsSize) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu Sans is not installed";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    Object f = text_frame("Turned", 0, 0, 20);
    // The right-hand factor applies first, so the frame turns about its own origin and is then
    // moved to (100, 100). A local point (x, y) ends up at (100 − y, 100 + x).
    f.get_if<document::ParagraphText>()->xform = Affine::translate(100, 100) * Affine::rotate(M_PI / 2);
    const std::string svg = page_svg({f}, fonts);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, std::regex("<text x=\"([0-9.-]+)\" y=\"([0-9.-]+)\" [^>]* font-size=\"20\\.00\"")))
        << svg;
    // The run's start (4, 4 + baseline) turned a quarter: x = 100 − (4 + baseline), y = 100 + 4.
    EXPECT_LT(std::stod(m[1]), 100 - 4 - 10);
    EXPECT_NEAR(std::stod(m[2]), 104, 1e-9);
    EXPECT_EQ(svg.find("transform"), std::string::npos);
}

TEST(SvgExport, WrittenPathsReadBack) {
    // What the writer gives the reader takes in: the same outline, fill and stroke.
    VectorPath p;
    // Whole-number coordinates survive the two decimals of the path data, so the anchors can be
    // compared exactly. One side has handles and the others have none, which covers a curve and
    // straight lines together.
    p.anchors = {{{10, 10}, std::nullopt, geom::Point{20, 0}}, {{40, 10}, geom::Point{30, 0}, std::nullopt}, {{40, 40}, std::nullopt, std::nullopt}};
    p.closed = true;
    p.fill = FillStyle::solid(rgb(12, 34, 56));
    p.stroke_on = true;
    p.stroke = rgb(200, 100, 0);
    p.stroke_width = 3;
    const std::string svg = page_svg({Object(p)});
    const auto back = svg_io::decode(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    const VectorPath& q = (*back)[0];
    // Three anchors again: the return to the start is read as closing the path and not as a fourth
    // anchor.
    ASSERT_EQ(q.anchors.size(), 3u);
    EXPECT_TRUE(q.closed);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(q.anchors[i], p.anchors[i]) << i;
    EXPECT_EQ(q.fill, p.fill);
    EXPECT_EQ(q.stroke, p.stroke);
    EXPECT_EQ(q.stroke_width, 3.0);
}

// ---- Rendered by rsvg-convert against the program's own drawing ---------------------------------

std::optional<std::vector<std::uint8_t>> rsvg_render(const std::string& svg, int w, int h) {
    // The process id keeps test processes that run at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("pagera-svg-export-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the command reads it.
    std::ofstream(dir / "page.svg", std::ios::binary) << svg;
    const std::string cmd = "rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + " -o '" +
                            (dir / "page.png").string() + "' '" + (dir / "page.svg").string() + "' 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    std::ifstream f(dir / "page.png", std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    // The PNG is already in memory here, and removing the directory before the checks cleans up on
    // every return below.
    fs::remove_all(dir);
    if (rc != 0) return std::nullopt;
    const auto img = image_io::decode(png);
    if (!img || int(img->width) != w || int(img->height) != h) return std::nullopt;
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        const std::uint8_t* px = img->rgba->data() + i * 4;
        // Lays a pixel with straight alpha over white: c × a / 255 + 255 − a. Black at alpha 128
        // becomes 127, and a fully transparent pixel becomes 255 whatever its colour.
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = std::uint8_t(std::lround(px[c] * px[3] / 255.0 + 255 - px[3]));
    }
    return rgb;
}

// The largest difference found and the top left pixel of the block it was found in, for the
// failure message.
struct Worst {
    double value = 0;
    int x = 0, y = 0;
};

// The largest difference of a channel's mean over a 16 × 16 block between the program's raster
// (premultiplied BGRA over white) and an RGB picture.
Worst worst_mean_difference(const vg::Raster& ours, const std::vector<std::uint8_t>& theirs) {
    constexpr int kBlock = 16;
    Worst w;
    for (int by = 0; by < ours.height; by += kBlock)
        for (int bx = 0; bx < ours.width; bx += kBlock) {
            double sum[3] = {0, 0, 0};
            int n = 0;
            // Blocks at the right and bottom edges are cut short: 612 leaves a last column 4
            // pixels wide and 792 a last row 8 high. For this reason n counts the pixels actually
            // visited.
            for (int y = by; y < std::min(by + kBlock, ours.height); ++y)
                for (int x = bx; x < std::min(bx + kBlock, ours.width); ++x, ++n)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += ours.pixels[std::size_t(y) * std::size_t(ours.stride) + std::size_t(x) * 4 + std::size_t(2 - c)] -
                                  theirs[(std::size_t(y) * std::size_t(ours.width) + std::size_t(x)) * 3 + std::size_t(c)];
            for (double s : sum)
                if (std::abs(s) / n > w.value) w = {std::abs(s) / n, bx, by};
        }
    return w;
}

// Puts one of each kind of object on a page, draws it by both routes and compares them. The order
// in which objects are added matters, because the end of the test removes two of them by position.
TEST(SvgExportOutside, RsvgRendersThePageLikeTheProgram) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu Sans is not installed";
    if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is not installed";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    std::vector<Object> objs;
    objs.push_back(square(40, 40, 120, FillStyle::solid(rgb(200, 30, 30))));
    FillStyle::Linear lin{rgb(255, 200, 0), rgb(0, 60, 200), {}, std::nullopt};
    objs.push_back(Object(VectorPath::rect({200, 40}, {380, 160}, FillStyle(lin), std::nullopt, 0)));
    FillStyle::Radial rad{rgb(255, 255, 255), rgb(0, 120, 0), {}, std::nullopt};
    objs.push_back(Object(VectorPath::ellipse({420, 40}, {570, 160}, FillStyle(rad), std::nullopt, 0)));
    VectorPath dashed;
    dashed.anchors = {{{40, 200}, std::nullopt, std::nullopt}, {{560, 200}, std::nullopt, std::nullopt}};
    dashed.stroke_on = true;
    dashed.stroke = rgb(0, 0, 0);
    dashed.stroke_width = 4;
    dashed.cap = 1;
    dashed.dash = std::vector<double>{16, 8};
    objs.push_back(Object(dashed));
    // A copy of the dashed line that keeps its width and cap; the dash is cleared so that the line
    // is solid between its two heads.
    VectorPath arrow = dashed;
    arrow.dash.reset();
    arrow.anchors = {{{40, 240}, std::nullopt, std::nullopt}, {{560, 240}, std::nullopt, std::nullopt}};
    arrow.arrow_start = 1;
    arrow.arrow_end = 1;
    arrow.stroke = rgb(0, 0, 180);
    objs.push_back(Object(arrow));
    document::Group g;
    g.children = {square(40, 280, 120, FillStyle::solid(rgb(0, 0, 255)))};
    // The ellipse fills the square's box, so the clip cuts away the corners and a lost clip would
    // show there.
    g.clip = VectorPath::ellipse({40, 280}, {160, 400}, std::nullopt, std::nullopt, 0);
    Object clipped(g);
    clipped.set_opacity(0.5f);
    objs.push_back(clipped);
    // A JPEG and a PNG of coarse stripes, each pixel shown 10 points wide.
    std::vector<std::uint8_t> jpx(16 * 8 * 3), ppx(16 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Stripes four pixels wide: columns 0 to 3 are dark, 4 to 7 bright, and so on.
            const std::uint8_t v = (x / 4) % 2 ? 230 : 20;
            // The JPEG holds green constant and the PNG blue, so the two pictures differ in colour
            // and a swap of channels would show.
            for (int c = 0; c < 3; ++c) jpx[std::size_t(y * 16 + x) * 3 + c] = c == 1 ? 128 : v;
            for (int c = 0; c < 3; ++c) ppx[std::size_t(y * 16 + x) * 4 + c] = c == 2 ? 128 : v;
            ppx[std::size_t(y * 16 + x) * 4 + 3] = 255;
        }
    for (const auto& [bytes, x] : {std::pair{jpeg_fixture::encode(jpx, 16, 8, 3), 200.0},
                                   std::pair{*image_io::encode_png(ppx, 16, 8), 400.0}}) {
        document::ImageObject img;
        img.data = std::make_shared<const std::vector<std::uint8_t>>(bytes);
        img.image = *image_io::decode(bytes);
        // Given to the JPEG too, whose media type then has to come from its bytes.
        img.ext = "png";
        // Sixteen by eight pixels at 10 points each cover 160 by 80 points.
        img.xform = Affine{10, 0, 0, 10, x, 280};
        objs.push_back(Object(std::move(img)));
    }
    document::TextObject pt;
    pt.content = richtext::RichText::plain("Point text", 0, 36, rgb(120, 0, 120));
    pt.xform = Affine::translate(200, 420);
    objs.push_back(Object(std::move(pt)));
    objs.push_back(text_frame("A text frame set in DejaVu Sans at fourteen points, long enough to wrap.", 40, 500, 14));
    document::TableObject t;
    t.col_widths = {120, 120};
    t.row_heights = {30, 30};
    t.cells.assign(2, std::vector<document::TableCell>(2));
    t.cells[0][0].content = richtext::RichText::plain("Cell one", 0, 12, rgb(0, 0, 0));
    t.cells[1][1].content = richtext::RichText::plain("Cell four", 0, 12, rgb(0, 0, 0));
    t.cells[0][1].bg = FillStyle::solid(rgb(220, 220, 120));
    t.xform = Affine::translate(340, 560);
    objs.push_back(Object(std::move(t)));

    document::Document page;
    page.objects = std::move(objs);
    const auto embedded = page.embedded_font_data();
    // The layout runs once, before both the export and the scene, so both drawings start from the
    // same page.
    document::relayout_doc_body(page, fonts, embedded);
    const std::string svg = svg_io::export_svg(page, fonts, 612, 792);
    ASSERT_TRUE(well_formed(svg));
    vg::Scene scene;
    scene_build::append_page(scene, page, fonts, scene_build::PageView{}, scene_build::MasterObjects{});
    // One pixel per point on a white ground, matching the size asked of rsvg-convert and the white
    // it is laid over.
    const vg::Raster ours = vg::render_to_raster(scene, vg::RenderTarget{612, 792, vg::Color{1, 1, 1, 1}, {}});
    ASSERT_EQ(ours.width, 612);
    std::size_t ink = 0;
    for (int y = 0; y < 792; ++y)
        for (int x = 0; x < 612; ++x) ink += ours.pixels[std::size_t(y) * ours.stride + std::size_t(x) * 4] < 128;
    EXPECT_GT(ink, 20000u);  // the page is not blank

    // Every 16 × 16 block's mean per channel: text set by two shapers, and edges anti-aliased by
    // two rasterisers, stay well inside the tolerance; a missing object does not.
    constexpr double kTolerance = 20;
    // An empty result means that the outside render failed, which must not pass for a difference
    // of zero.
    const auto worst_block = [&](const std::string& text) -> std::optional<Worst> {
        const auto theirs = rsvg_render(text, 612, 792);
        if (!theirs) return std::nullopt;
        return worst_mean_difference(ours, *theirs);
    };
    const auto same = worst_block(svg);
    ASSERT_TRUE(same);
    EXPECT_LE(same->value, kTolerance) << "block at " << same->x << ", " << same->y;

    // The measure sees an object lost: the page written without its dashed line or its frame.
    for (const std::size_t drop : {std::size_t(3), page.objects.size() - 2}) {
        document::Document less = page;
        less.objects.erase(less.objects.begin() + std::ptrdiff_t(drop));
        const auto missing = worst_block(svg_io::export_svg(less, fonts, 612, 792));
        ASSERT_TRUE(missing);
        // Asks for twice the tolerance, so that a real loss stays clearly apart from the
        // differences accepted above. The raster still shows the full page, and only the SVG lacks
        // the object.
        EXPECT_GT(missing->value, 2 * kTolerance) << drop;
    }
}

}  // namespace
