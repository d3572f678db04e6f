/*
 * Builds small document models in memory, runs the pdf_io collectors over them and compares the
 * images, gradients and graphics states they find with worked-out names, keys and object numbers.
 * The collectors draw those numbers from one shared Counter in the order of the walk, so the tests
 * fix both the order within a page and the order of pages. Several tests then pass the collected
 * lists to write_page, which makes a one-page file using each resource. That file goes through
 * pdf_check, and some tests also open it with pdf_reader and look objects up by the numbers
 * reserved earlier. Collecting has to come before writing, because the page refers to objects by
 * number.
 */
#include "pdf/pdf_resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "model/brush.h"
#include "model/document_object.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_reader.h"
#include "pdf/pdf_writer.h"
#include "pdf_check.h"
#include "render/image_io.h"
#include "text/text.h"

namespace {

using document::Object;
using document::VectorPath;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The alpha is set after the conversion because from_srgb takes only the three colour channels.
color::Hsva rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a) {
    auto c = color::Hsva::from_srgb(r, g, b);
    c.a = a;
    return c;
}

// Pixel i holds i, 3i and 7i, each cut to a byte, so pixel 100 is 100, 44 (300 − 256) and 188 (700
// − 512). The channels differ from pixel 1 on, so swapped channels or shifted pixels show up in a
// comparison. The alpha is the same throughout.
document::ImageObject image(std::uint32_t w, std::uint32_t h, std::uint8_t alpha, geom::Affine xform = {}) {
    document::ImageObject im;
    auto px = std::make_shared<std::vector<std::uint8_t>>(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        (*px)[4 * i] = static_cast<std::uint8_t>(i);
        (*px)[4 * i + 1] = static_cast<std::uint8_t>(i * 3);
        (*px)[4 * i + 2] = static_cast<std::uint8_t>(i * 7);
        (*px)[4 * i + 3] = alpha;
    }
    // Only the decoded pixels are set and the encoded data stays empty, the reverse of the
    // file-backed image built further down.
    im.image.width = w;
    im.image.height = h;
    im.image.rgba = px;
    im.xform = xform;
    return im;
}

VectorPath box_path(double x0, double y0, double x1, double y1, std::optional<document::FillStyle> fill) {
    return VectorPath::rect({x0, y0}, {x1, y1}, std::move(fill), std::nullopt, 0);
}

// Red to blue with no geometry of its own, so the collector has to derive the axis from the path's
// box. A test wanting explicit geometry sets it on the finished path.
document::FillStyle linear(std::vector<document::GradStop> mid = {}) {
    document::FillStyle::Linear l;
    l.a = rgba(255, 0, 0, 1);
    l.b = rgba(0, 0, 255, 1);
    l.mid = document::MidStops::from_list(mid);
    return document::FillStyle(l);
}
document::FillStyle radial() {
    document::FillStyle::Radial r;
    r.a = rgba(255, 255, 255, 1);
    r.b = rgba(0, 0, 0, 1);
    return document::FillStyle(r);
}

// The object is taken by value, so one path can serve as the base of many cases without changing.
// The visitor sets both fields on whatever kind is held, so it compiles only while each kind of
// object has an opacity and a blend.
Object with_opacity(Object o, float opacity, std::uint8_t blend = 0) {
    std::visit([&](auto& k) { k.opacity = opacity; k.blend = blend; }, o.kind);
    return o;
}

Object group(std::vector<Object> children, float opacity = 1.0f) {
    document::Group g;
    g.children = std::move(children);
    g.opacity = opacity;
    return Object(std::move(g));
}

// Names come out in the order of the container's keys, not in the order the states were met. The
// object numbers have to be compared separately to prove the order of the walk.
std::vector<std::string> names(const auto& states) {
    std::vector<std::string> out;
    for (const auto& [k, st] : states) out.push_back(st.name);
    return out;
}

// A one-page file with the page's resources (and fonts elsewhere), for reading back.
pdf_writer::Bytes write_page(const std::vector<pdf_io::Img>& images, const std::vector<pdf_io::Grad>& grads,
                             const pdf_io::AlphaStates& alphas, const pdf_io::ObjectStates& objs,
                             pdf_writer::ObjNum page, pdf_writer::ObjNum content,
                             const pdf_fonts::FontSet* fonts = nullptr, pdf_writer::Counter* counter = nullptr) {
    using pdf_writer::Value;
    // When fonts are given the counter must be given too, since it is dereferenced below for the
    // fonts' own objects. It has to be the counter the other numbers came from, or two objects
    // could share a number.
    pdf_writer::Writer w;
    // The value comes back with two dictionaries still open, the inner one taking the resource
    // categories. The pair of end_dict calls before w.object closes them.
    Value pg = pdf_check::page_tree(w, page, content);
    pg.key("XObject").dict();
    for (const auto& i : images) pg.key(i.name).ref(i.image_ref);
    pg.end_dict().key("Shading").dict();
    for (const auto& g : grads) pg.key(g.name).ref(g.shading_ref);
    pg.end_dict();
    // Both sorts of state share one ExtGState dictionary. Their names cannot clash because alpha
    // states begin with GA and object states with GO.
    if (!alphas.empty() || !objs.empty()) {
        pg.key("ExtGState").dict();
        for (const auto& [k, s] : alphas) pg.key(s.name).ref(s.ref);
        for (const auto& [k, s] : objs) pg.key(s.name).ref(s.ref);
        pg.end_dict();
    }
    if (fonts) {
        pg.key("Font").dict();
        for (const auto& [name, ref] : fonts->font_list()) pg.key(name).ref(ref);
        pg.end_dict();
    }
    pg.end_dict().end_dict();
    w.object(page, pg);
    pdf_writer::Content c;
    // Turns the y axis over: a model point at y = 20, counted from the top, lands at 300 − 20 =
    // 280 in the PDF's upward coordinates.
    c.op("cm", {1, 0, 0, -1, 0, 300});
    // cm multiplies onto the current matrix, so each image needs its own q and Q; without them the
    // second image would be placed inside the space of the first. The same name is used here and
    // in the resource dictionary, which is what lets Do find the image.
    for (const auto& i : images) c.op("q").op("cm", i.matrix).name_op(i.name, "Do").op("Q");
    for (const auto& g : grads) c.name_op(g.name, "sh");
    // The states are set one after another with no q and Q around them. They are here so that
    // every name in the resources is also used by the content.
    for (const auto& [k, s] : alphas) c.name_op(s.name, "gs");
    for (const auto& [k, s] : objs) c.name_op(s.name, "gs");
    if (fonts)
        for (const auto& e : fonts->entries())
            c.op("BT").font(e.name, 12).codes(std::vector<std::uint16_t>{1, 2}, "Tj").op("ET");
    const std::string text = c.take();
    pdf_writer::Value cd;
    cd.key("Filter").name("FlateDecode");
    // The data is deflated here by hand, so it has to agree with the Filter entry set just above.
    w.stream(content, cd, pdf_writer::deflate(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 7));
    if (fonts) fonts->write_objects(w, *counter);
    pdf_io::write_images(w, images);
    pdf_io::write_gradients(w, grads);
    pdf_io::write_states(w, alphas, objs);
    return std::move(w).finish(1).value();
}

// The bytes are copied into shared storage, so the Doc does not depend on the caller's buffer
// staying alive.
pdf_reader::Doc open(const pdf_writer::Bytes& b) {
    return std::move(pdf_reader::Doc::open(std::make_shared<const pdf_reader::Bytes>(b)).value());
}

// Two pages share one counter but have separate lists: names start again at Im0 on the second page
// while object numbers run on. The second image sits inside a group, which shows that the walk
// goes into groups and keeps reading order.
TEST(PdfImages, NamedPerPageNumberedInPairsAndPlacedWithFirstRowOnTop) {
    std::vector<Object> page1{Object(image(4, 3, 255)), group({Object(image(2, 5, 128, {2, 0.5, -1, 3, 10, 20}))})};
    std::vector<Object> page2{Object(image(1, 1, 0))};
    pdf_writer::Counter counter(10);
    std::vector<pdf_io::Img> p1, p2;
    pdf_io::collect_images(page1, counter, p1);
    pdf_io::collect_images(page2, counter, p2);
    ASSERT_EQ(p1.size(), 2u);
    ASSERT_EQ(p2.size(), 1u);
    EXPECT_EQ(p1[0].name, "Im0");
    EXPECT_EQ(p1[1].name, "Im1");
    EXPECT_EQ(p2[0].name, "Im0");
    // Each image takes two numbers, its own and then its mask's: 10 and 11, 12 and 13. The next
    // page therefore begins at 14.
    EXPECT_EQ((std::array{p1[0].image_ref, p1[0].mask_ref, p1[1].image_ref, p1[1].mask_ref, p2[0].image_ref}),
              (std::array<pdf_writer::ObjNum, 5>{10, 11, 12, 13, 14}));
    // The identity placement of a 4 by 3 image: the unit square is scaled by 4 and −3, then moved
    // down by 3, so that the first row is on top.
    EXPECT_EQ(p1[0].matrix, (std::array<float, 6>{4, 0, 0, -3, 0, 3}));
    // [W·a, W·b, −H·c, −H·d, H·c + e, H·d + f]
    EXPECT_EQ(p1[1].matrix, (std::array<float, 6>{4, 1, 5, -15, 5, 35}));
    EXPECT_EQ(p1[0].alpha, std::vector<std::uint8_t>(12, 255));  // opaque still has its mask

    // C++ leaves open which of the two next() calls runs first. Either order will do, since the
    // page and its content only need numbers that differ.
    const auto bytes = write_page(p1, {}, {}, {}, counter.next(), counter.next());
    EXPECT_EQ(pdf_check::problems(bytes), "");
    auto doc = open(bytes);
    for (const auto& e : p1) {
        auto im = doc.object({static_cast<int>(e.image_ref), 0});
        auto mask = doc.fetch(im.get("SMask"));
        // The mask is reached through the image's SMask entry, so this proves the link as well as
        // the number.
        EXPECT_EQ(mask.id().num, static_cast<int>(e.mask_ref));
        EXPECT_TRUE(im.get("ColorSpace").is_name("DeviceRGB"));
        EXPECT_TRUE(mask.get("ColorSpace").is_name("DeviceGray"));
        EXPECT_EQ(im.get("Width").int_value(), e.width);
        EXPECT_EQ(mask.get("Height").int_value(), e.height);
        EXPECT_TRUE(im.get("Filter").is_name("FlateDecode"));
        EXPECT_EQ(im.stream_data(), std::optional(e.rgb));
        EXPECT_EQ(mask.stream_data(), std::optional(e.alpha));
    }
    // The samples are the model's bytes split, nothing converted.
    const auto& src = *std::get<document::ImageObject>(std::get<document::Group>(page1[1].kind).children[0].kind).image.rgba;
    // Ten pixels are 2 by 5. The collected colour is packed three bytes to a pixel while the model
    // has four, hence the different strides.
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(p1[1].rgb[3 * i + 2], src[4 * i + 2]);
        EXPECT_EQ(p1[1].alpha[i], src[4 * i + 3]);
    }
}

TEST(PdfImages, PixelsComeFromTheFileWhenTheModelHasNoneAndEmptyImagesAreLeftOut) {
    auto decoded = image(3, 2, 200);
    document::ImageObject from_file;
    from_file.data = std::make_shared<const std::vector<std::uint8_t>>(
        *image_io::encode_png(*decoded.image.rgba, 3, 2));
    document::ImageObject empty;
    // Three bytes that do not decode to a picture, so this image has data but no pixels.
    empty.data = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    // The empty image comes first on purpose: the one after it must still be Im0, so an image left
    // out uses up no name.
    std::vector<Object> page{Object(empty), Object(from_file)};
    EXPECT_FALSE(pdf_io::has_pixels(empty));
    pdf_writer::Counter counter;
    std::vector<pdf_io::Img> out;
    pdf_io::collect_images(page, counter, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "Im0");
    // The 3 by 2 image has six mask samples, and the alpha of 200 has to survive being encoded as
    // PNG and decoded again.
    EXPECT_EQ(out[0].alpha, std::vector<std::uint8_t>(6, 200));
}

TEST(PdfGradients, CoordinatesFromGeometryOrTheBox) {
    struct Case {
        const char* what;
        VectorPath path;
        std::vector<float> coords;
        pdf_io::GradKind kind;
    };
    // std::get returns a reference into the path's own fill, so the assignment changes it in
    // place. It throws if the fill is of another kind.
    VectorPath with_geom = box_path(10, 20, 110, 60, linear());
    std::get<document::FillStyle::Linear>(with_geom.fill->kind).geom = document::LinearGeom{{1, 2}, {3, 4}};
    VectorPath radial_geom = box_path(10, 20, 110, 60, radial());
    std::get<document::FillStyle::Radial>(radial_geom.fill->kind).geom = document::RadialGeom{{5, 6}, 7};
    // The box runs from 10 to 110 and from 20 to 60. The linear axis crosses it left to right at
    // mid-height, 40. The radial circle is centred on (60, 40) with half the diagonal as radius,
    // √(50² + 20²) ≈ 53.85, so it reaches the corners. A box of zero size gets radius 1 instead of
    // 0, and explicit geometry takes the place of the box.
    const Case cases[] = {
        {"linear", box_path(10, 20, 110, 60, linear()), {10, 40, 110, 40}, pdf_io::GradKind::Axial},
        {"radial", box_path(10, 20, 110, 60, radial()), {60, 40, 0, 60, 40, 53.851646f}, pdf_io::GradKind::Radial},
        {"radial of zero size", box_path(5, 5, 5, 5, radial()), {5, 5, 0, 5, 5, 1}, pdf_io::GradKind::Radial},
        {"linear geometry", with_geom, {1, 2, 3, 4}, pdf_io::GradKind::Axial},
        {"radial geometry", radial_geom, {5, 6, 0, 5, 6, 7}, pdf_io::GradKind::Radial},
    };
    for (const auto& c : cases) {
        // A new counter for each case, so each gradient gets the same pair: 20 for its function
        // and 21 for its shading.
        pdf_writer::Counter counter(20);
        std::vector<pdf_io::Grad> out;
        pdf_io::collect_gradients(std::vector<Object>{Object(c.path)}, {}, counter, out);
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].coords, c.coords) << c.what;
        EXPECT_EQ(out[0].kind, c.kind) << c.what;
        EXPECT_EQ(out[0].name, "Sh0");
        EXPECT_EQ(out[0].function_ref, 20u);
        EXPECT_EQ(out[0].shading_ref, 21u);
    }
}

TEST(PdfGradients, OnlyPlainPathsWithGradientFills) {
    VectorPath brushed = box_path(0, 0, 10, 10, linear());
    brushed.brush = 0;  // a built-in brush
    VectorPath unknown_brush = box_path(0, 0, 10, 10, linear());
    // The index lies past the built-in brushes, and the collector is given no others, so it
    // resolves to nothing. The path then counts as a plain one and keeps its gradient, unlike the
    // one with brush 0.
    unknown_brush.brush = brush::builtin_count() + 5;  // names nothing on this page
    std::vector<Object> page{Object(box_path(0, 0, 10, 10, document::FillStyle::solid(rgba(1, 2, 3, 1)))),
                             Object(box_path(0, 0, 10, 10, std::nullopt)), Object(brushed),
                             group({Object(unknown_brush), Object(box_path(0, 0, 1, 1, radial()))})};
    pdf_writer::Counter counter;
    std::vector<pdf_io::Grad> out;
    pdf_io::collect_gradients(page, {}, counter, out);
    // The solid fill, the missing fill and the brushed path give nothing. The two left are both
    // inside the group and are numbered in the order of its children.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, pdf_io::GradKind::Axial);
    EXPECT_EQ(out[1].name, "Sh1");
    EXPECT_EQ(out[1].kind, pdf_io::GradKind::Radial);
}

TEST(PdfGradients, InteriorStopsGiveAStitchingFunction) {
    const auto green = rgba(0, 255, 0, 1), white = rgba(255, 255, 255, 1);
    std::vector<Object> page{Object(box_path(10, 20, 110, 60, linear({{0.25, green}, {0.75, white}}))),
                             Object(box_path(10, 20, 110, 60, linear()))};
    pdf_writer::Counter counter;
    std::vector<pdf_io::Grad> grads;
    pdf_io::collect_gradients(page, {}, counter, grads);
    ASSERT_EQ(grads.size(), 2u);
    const auto bytes = write_page({}, grads, {}, {}, counter.next(), counter.next());
    EXPECT_EQ(pdf_check::problems(bytes), "");
    auto doc = open(bytes);

    // Two interior stops between red and blue make four colours and so three pieces. The stitching
    // function (type 3) splits 0 to 1 at the stops' positions, and Encode maps each part back onto
    // the full 0 to 1 of its piece.
    auto four = doc.object({static_cast<int>(grads[0].function_ref), 0});
    EXPECT_EQ(four.get("FunctionType").int_value(), 3);
    EXPECT_EQ(four.get("Bounds").unparse(), "[ 0.25 0.75 ]");
    EXPECT_EQ(four.get("Encode").unparse(), "[ 0 1 0 1 0 1 ]");
    const auto pieces = four.get("Functions");
    ASSERT_EQ(pieces.size(), 3u);
    // Each piece ends in the colour the next one begins with, so the gradient has no jump at 0.25
    // or 0.75.
    const char* c0[] = {"[ 1 0 0 ]", "[ 0 1 0 ]", "[ 1 1 1 ]"};
    const char* c1[] = {"[ 0 1 0 ]", "[ 1 1 1 ]", "[ 0 0 1 ]"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pieces.at(i).get("FunctionType").int_value(), 2);
        EXPECT_EQ(pieces.at(i).get("C0").unparse(), c0[i]) << i;
        EXPECT_EQ(pieces.at(i).get("C1").unparse(), c1[i]) << i;
    }
    // Without interior stops a single type 2 function is enough, and its exponent N of 1 makes the
    // blend linear.
    auto two = doc.object({static_cast<int>(grads[1].function_ref), 0});
    EXPECT_EQ(two.get("FunctionType").int_value(), 2);
    EXPECT_EQ(two.get("C0").unparse(), "[ 1 0 0 ]");
    EXPECT_EQ(two.get("C1").unparse(), "[ 0 0 1 ]");
    EXPECT_EQ(two.get("N").int_value(), 1);
    auto shading = doc.object({static_cast<int>(grads[0].shading_ref), 0});
    EXPECT_EQ(shading.get("ShadingType").int_value(), 2);
    EXPECT_EQ(shading.get("Coords").unparse(), "[ 10 40 110 40 ]");
    EXPECT_EQ(shading.get("Function").id().num, static_cast<int>(grads[0].function_ref));
    EXPECT_EQ(shading.get("Extend").unparse(), "[ true true ]");
}

TEST(PdfStates, KeysNamesAndNumbers) {
    // Keys are alphas in thousandths, rounded and held between 0 and 1000. NaN becomes 0, so it
    // cannot reach the file as a number.
    EXPECT_EQ(pdf_io::alpha_key(0.5f), 500);
    EXPECT_EQ(pdf_io::alpha_key(0.0005f), 1);  // half away from zero
    EXPECT_EQ(pdf_io::alpha_key(2.0f), 1000);
    EXPECT_EQ(pdf_io::alpha_key(-1.0f), 0);
    EXPECT_EQ(pdf_io::alpha_key(kNaN), 0);

    struct Case {
        const char* what;
        Object obj;
        // No value means the object needs no state, being opaque with the normal blend once its
        // opacity is rounded.
        std::optional<std::pair<std::uint16_t, std::uint8_t>> key;
    };
    const Object path(box_path(0, 0, 1, 1, std::nullopt));
    // The rounding decides the close cases: 0.9995 becomes 1000 and needs no state, while 0.9989
    // becomes 999 and does. A blend of 9 is brought down to 5, the highest accepted.
    const Case cases[] = {
        {"opaque normal", path, std::nullopt},
        {"half", with_opacity(path, 0.5f), std::pair<std::uint16_t, std::uint8_t>{500, 0}},
        {"multiply", with_opacity(path, 1.0f, 1), std::pair<std::uint16_t, std::uint8_t>{1000, 1}},
        {"almost opaque", with_opacity(path, 0.9995f), std::nullopt},
        {"just translucent", with_opacity(path, 0.9989f), std::pair<std::uint16_t, std::uint8_t>{999, 0}},
        {"blend past the list", with_opacity(path, 1.0f, 9), std::pair<std::uint16_t, std::uint8_t>{1000, 5}},
        {"NaN opacity", with_opacity(path, kNaN), std::pair<std::uint16_t, std::uint8_t>{0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_io::object_gs_key(c.obj), c.key) << c.what;

    // Two pages: the state met first takes its number first; a state met again keeps it.
    VectorPath shadowed = box_path(0, 0, 1, 1, std::nullopt);
    shadowed.shadow = document::Shadow::default_shadow();
    std::vector<Object> page1{with_opacity(path, 0.5f), Object(shadowed)};
    std::vector<Object> page2{with_opacity(path, 1.0f, 1), with_opacity(path, 0.5f)};
    pdf_writer::Counter counter(40);
    pdf_io::ObjectStates states;
    pdf_io::collect_object_gses(page1, counter, states);
    pdf_io::collect_object_gses(page2, counter, states);
    // The default shadow alone gives five states: its alpha 380 and the edges at 0.36, 0.27, 0.18
    // and 0.09 of it, so 136.8 rounds to 137, 102.6 to 103, 68.4 to 68 and 34.2 to 34. The numbers
    // follow the walk instead: 40 for the half-opaque path, 41 to 45 for the shadow, and 46 for
    // the second page's Multiply, whose half-opaque path reuses 40.
    EXPECT_EQ(names(states),
              (std::vector<std::string>{"GO34b0", "GO68b0", "GO103b0", "GO137b0", "GO380b0", "GO500b0", "GO1000b1"}));
    EXPECT_EQ(states.at({500, 0}).ref, 40u);
    EXPECT_EQ(states.at({380, 0}).ref, 41u);
    EXPECT_EQ(states.at({34, 0}).ref, 45u);
    EXPECT_EQ(states.at({1000, 1}).ref, 46u);
}

// Each translucent colour has an alpha of its own, so a missing state points straight at the part
// of the model that was not visited.
TEST(PdfStates, AlphaStatesOfEveryKindOfObject) {
    VectorPath p = box_path(0, 0, 1, 1, document::FillStyle::solid(rgba(0, 0, 0, 0.5f)));
    p.stroke = rgba(0, 0, 0, 0.36f);
    p.stroke_on = true;
    document::TextObject t;
    t.content = richtext::RichText::plain("x", 0, 12, rgba(0, 0, 0, 0.25f));
    document::ParagraphText frame;
    frame.frame.background = document::FillStyle::solid(rgba(0, 0, 0, 0.1f));
    frame.content = richtext::RichText::plain("y", 0, 12, rgba(0, 0, 0, 1));
    frame.content.paragraphs[0].runs[0].highlight = rgba(255, 255, 0, 0.7f);
    document::TableObject table;
    table.cells.resize(1);
    table.cells[0].resize(1);
    table.cells[0][0].content = richtext::RichText::plain("z", 0, 12, rgba(0, 0, 0, 1));
    table.cells[0][0].content.paragraphs[0].runs[0].highlight = rgba(255, 255, 0, 0.6f);
    // This alpha rounds to 1000, so the path adds no state, just like the fully opaque text in the
    // frame and the table.
    VectorPath opaque = box_path(0, 0, 1, 1, document::FillStyle::solid(rgba(0, 0, 0, 0.9995f)));

    std::vector<Object> page{Object(p), Object(t), Object(frame), Object(table), Object(opaque)};
    pdf_writer::Counter counter(100);
    pdf_io::AlphaStates states;
    pdf_io::collect_alphas(page, counter, states);
    // The first half of the key says whether the state is for strokes, and false sorts first, so
    // all fill states (GAf) come before the stroke states (GAs).
    EXPECT_EQ(names(states), (std::vector<std::string>{"GAf100", "GAf250", "GAf360", "GAf500", "GAf600", "GAf700",
                                                       "GAs250", "GAs360"}));
    // Order of the walk: the path's fill, its stroke as stroke and as fill, the text's fill and
    // stroke, the frame's background and the run's highlight, the cell's highlight.
    EXPECT_EQ(states.at({false, 500}).ref, 100u);
    EXPECT_EQ(states.at({true, 360}).ref, 101u);
    EXPECT_EQ(states.at({false, 360}).ref, 102u);
    EXPECT_EQ(states.at({false, 250}).ref, 103u);
    EXPECT_EQ(states.at({true, 250}).ref, 104u);
    EXPECT_EQ(states.at({false, 100}).ref, 105u);
    EXPECT_EQ(states.at({false, 700}).ref, 106u);
    EXPECT_EQ(states.at({false, 600}).ref, 107u);

    const auto bytes = write_page({}, {}, states, {}, counter.next(), counter.next());
    EXPECT_EQ(pdf_check::problems(bytes), "");
    auto doc = open(bytes);
    // A fill state sets only ca and a stroke state only CA, so choosing one leaves the other alpha
    // as it was.
    EXPECT_EQ(doc.object({100, 0}).get("ca").number(), 0.5);
    EXPECT_EQ(doc.object({101, 0}).get("CA").number(), 0.36);
    EXPECT_FALSE(doc.object({101, 0}).get("ca"));
}

TEST(PdfStates, NestedTransparencyMultiplies) {
    // Opacity 0.5 around a fill of alpha 0.5 prints 0.25; a group of 0.5 around a child of 0.5
    // gives the child 0.25, and a Multiply child at full opacity keeps the group's 0.5.
    const Object half_fill(box_path(0, 0, 1, 1, document::FillStyle::solid(rgba(0, 0, 0, 0.5f))));
    VectorPath shadowed = box_path(0, 0, 1, 1, std::nullopt);
    shadowed.shadow = document::Shadow::default_shadow();
    // A full alpha makes the shadow's states show the group's factor directly: 500 for the shadow,
    // then 180, 135, 90 and 45 for its edges.
    shadowed.shadow->color.a = 1.0f;
    std::vector<Object> page{with_opacity(half_fill, 0.5f),
                             group({with_opacity(half_fill, 0.5f), with_opacity(Object(box_path(0, 0, 1, 1, std::nullopt)), 1.0f, 1),
                                    Object(shadowed)},
                                   0.5f)};
    pdf_writer::Counter counter;
    pdf_io::AlphaStates alphas;
    pdf_io::ObjectStates objs;
    pdf_io::collect_alphas(page, counter, alphas);
    pdf_io::collect_object_gses(page, counter, objs);
    // The first path gives 0.5 · 0.5 = 0.25. The one in the group has three factors, group, child
    // and fill: 0.5 · 0.5 · 0.5 = 0.125.
    EXPECT_EQ(names(alphas), (std::vector<std::string>{"GAf125", "GAf250"}));
    // The shadow of alpha 1 inside the group: 0.5 and its four edges 0.36, 0.27, 0.18, 0.09 of it.
    EXPECT_EQ(names(objs), (std::vector<std::string>{"GO45b0", "GO90b0", "GO135b0", "GO180b0", "GO250b0",
                                                     "GO500b0", "GO500b1"}));
    const auto& g = page[1];
    // The group's inner alpha is what its children take as their outer factor. Passed on to the
    // Multiply child it turns the key {1000, 1} into {500, 1}.
    EXPECT_EQ(pdf_io::inner_alpha(g), 0.5f);
    EXPECT_EQ(pdf_io::object_gs_key(std::get<document::Group>(g.kind).children[1], 0.5f),
              (std::pair<std::uint16_t, std::uint8_t>{500, 1}));
}

TEST(PdfResources, EveryKindOfObjectInOneFilePassesTheCheck) {
    const std::filesystem::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(sans)) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary lib({text::FontFace{"DejaVu Sans", sans, 0}});
    document::ParagraphText frame;
    frame.content = richtext::RichText::plain("Every kind", 0, 12, rgba(0, 0, 0, 0.5f));
    VectorPath shadowed = box_path(0, 0, 50, 50, linear({{0.3, rgba(0, 255, 0, 1)}, {0.6, rgba(9, 9, 9, 1)}}));
    shadowed.shadow = document::Shadow::default_shadow();
    std::vector<Object> page{Object(frame), Object(image(8, 8, 100)), with_opacity(Object(shadowed), 0.5f, 2),
                             Object(box_path(0, 0, 9, 9, radial()))};
    pdf_writer::Counter counter;
    // Unlike the calls made inside an argument list, these two run in the order written, so the
    // page's number comes before its content's.
    const auto page_ref = counter.next(), content_ref = counter.next();
    std::vector<pdf_io::Img> images;
    std::vector<pdf_io::Grad> grads;
    pdf_io::AlphaStates alphas;
    pdf_io::ObjectStates objs;
    pdf_io::collect_images(page, counter, images);
    pdf_io::collect_gradients(page, {}, counter, grads);
    pdf_io::collect_alphas(page, counter, alphas);
    pdf_io::collect_object_gses(page, counter, objs);
    pdf_fonts::FontSet fonts;
    // The order matters: the text is gathered into the font set, then finalize is given the
    // counter, and only then does write_page read the fonts' names and numbers.
    pdf_io::collect_text_fonts(page, lib, {}, fonts);
    fonts.finalize(counter);
    const auto bytes = write_page(images, grads, alphas, objs, page_ref, content_ref, &fonts, &counter);
    EXPECT_EQ(pdf_check::problems(bytes), "");
    // No result means qpdf could not be run. The test is then reported as skipped, though the
    // project's own check above has already had its say.
    auto check = pdf_check::qpdf_check(bytes);
    if (!check) GTEST_SKIP() << "qpdf is not installed";
    EXPECT_EQ(check->first, 0) << check->second;
    // The exit code alone is not relied on; qpdf must also say that it found no errors in syntax
    // or stream encoding.
    EXPECT_NE(check->second.find("No syntax or stream encoding errors"), std::string::npos) << check->second;
}

// The file's text outside stream data.
std::string dictionaries_of(const pdf_writer::Bytes& b) {
    std::string s(b.begin(), b.end()), out;
    std::size_t at = 0;
    while (true) {
        const std::size_t st = s.find("stream\n", at);
        if (st == std::string::npos || s.compare(st - 3, 3, "end") == 0) {
            out += s.substr(at);
            break;
        }
        out += s.substr(at, st - at);
        const std::size_t end = s.find("\nendstream", st);
        at = end == std::string::npos ? s.size() : end + 1;
    }
    return out;
}

TEST(PdfResources, DamagedModelsWriteOnlyPlainNumbers) {
    struct Case {
        const char* what;
        float v;
    };
    // 3e38 is just under the largest float, so doubling it, as the width of a 2-pixel image does,
    // no longer fits one. 1e-38 is a value that ordinary formatting would print with an exponent.
    const Case cases[] = {{"NaN", kNaN}, {"infinity", kInf}, {"minus infinity", -kInf}, {"huge", 3e38f}, {"tiny", 1e-38f}};
    for (const auto& c : cases) {
        // Geometry takes doubles while colours and opacities take floats, so the same bad value is
        // kept in both widths.
        const double d = c.v;
        VectorPath lin = box_path(d, 0, 10, d, linear({{d, rgba(0, 0, 0, c.v)}}));
        VectorPath rad = box_path(0, d, d, 10, radial());
        std::get<document::FillStyle::Radial>(rad.fill->kind).geom = document::RadialGeom{{d, d}, d};
        VectorPath shadowed = box_path(0, 0, 1, 1, document::FillStyle::solid(rgba(0, 0, 0, c.v)));
        shadowed.shadow = document::Shadow::default_shadow();
        shadowed.shadow->color.a = c.v;
        shadowed.opacity = c.v;
        // The bad value goes through every collector: box, stop position, radial geometry,
        // colours, shadow, image matrix and opacity. The shadowed path comes twice, the second
        // time in a group with the bad opacity, so that the products are covered too.
        std::vector<Object> page{Object(lin), Object(rad), Object(shadowed),
                                 with_opacity(Object(image(2, 2, 9, {d, d, d, d, d, d})), c.v, 3),
                                 group({Object(shadowed)}, c.v)};
        pdf_writer::Counter counter;
        std::vector<pdf_io::Img> images;
        std::vector<pdf_io::Grad> grads;
        pdf_io::AlphaStates alphas;
        pdf_io::ObjectStates objs;
        pdf_io::collect_images(page, counter, images);
        pdf_io::collect_gradients(page, {}, counter, grads);
        pdf_io::collect_alphas(page, counter, alphas);
        pdf_io::collect_object_gses(page, counter, objs);
        const auto bytes = write_page(images, grads, alphas, objs, counter.next(), counter.next());
        EXPECT_EQ(pdf_check::problems(bytes), "") << c.what;
        const std::string text = dictionaries_of(bytes);
        EXPECT_EQ(text.find("nan"), std::string::npos) << c.what;
        EXPECT_EQ(text.find("inf"), std::string::npos) << c.what;
        // PDF numbers have no exponent form, so something like 1e-38 would be a syntax error. The
        // pattern wants a digit or a point before the e and a digit after it, which keeps ordinary
        // words from matching.
        EXPECT_FALSE(std::regex_search(text, std::regex("[0-9.][eE][-+]?[0-9]"))) << c.what << text;
        // Without qpdf this step is passed over without marking the test as skipped, so the
        // remaining values are still tried.
        if (auto check = pdf_check::qpdf_check(bytes)) EXPECT_EQ(check->first, 0) << c.what << check->second;
    }
}

}  // namespace
