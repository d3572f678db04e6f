/*
 * Turns small objects into pictures and compares their size, origin and single pixels with values
 * worked out from the geometry. The shape tests go through picture(), which rasterizes to PNG and
 * decodes it again, so they check the encoded result. The text tests call the rasterizer directly
 * with a library that holds one installed font, and do without the text when that font is missing.
 * Origins are in page points and sizes in pixels, so an expected size is the extent in points
 * times the scale.
 */
#include "render/raster.h"

#include "model/document_object.h"
#include "model/document_path.h"
#include "model/document_text.h"
#include "render/image_io.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using document::FillStyle;
using document::Object;
using document::VectorPath;

const color::Hsva kRed = color::Hsva::from_srgb(255, 0, 0);
const color::Hsva kBlue = color::Hsva::from_srgb(0, 0, 255);

struct Decoded {
    raster::Picture pic;
    vg::Image img;
    // Pixels lie row by row with four bytes each. The indexes are not checked, so x and y must be
    // inside the picture: in one 200 wide, (0, 1) starts at byte 800.
    std::array<std::uint8_t, 4> at(std::uint32_t x, std::uint32_t y) const {
        const auto& p = *img.rgba;
        const std::size_t i = (std::size_t{y} * img.width + x) * 4;
        return {p[i], p[i + 1], p[i + 2], p[i + 3]};
    }
};

// Empty both when the object gives no picture and when the PNG cannot be decoded. The size in the
// PNG must agree with the one reported beside it. The library has no fonts and is made once for
// all calls, so this helper is for objects without text.
std::optional<Decoded> picture(const Object& o, double scale = 2,
                               std::span<const text::FontData> embedded = {}) {
    static const text::FontLibrary fonts;
    auto pic = raster::rasterize(o, fonts, embedded, scale);
    if (!pic) return std::nullopt;
    auto img = image_io::decode(pic->png);
    if (!img) return std::nullopt;
    EXPECT_EQ(img->width, pic->width);
    EXPECT_EQ(img->height, pic->height);
    return Decoded{std::move(*pic), *img};
}

Object rect(double x0, double y0, double x1, double y1, std::optional<FillStyle> fill,
            std::optional<color::Hsva> stroke = std::nullopt, double width = 0) {
    return Object(VectorPath::rect({x0, y0}, {x1, y1}, std::move(fill), stroke, width));
}

// A horizontal line from (10, 20). It has no height of its own, so whatever height its picture has
// comes from the stroke or an arrowhead.
Object line(double len, bool stroke_on, double width) {
    VectorPath p;
    p.anchors = {document::Anchor{{10, 20}, std::nullopt, std::nullopt},
                 document::Anchor{{10 + len, 20}, std::nullopt, std::nullopt}};
    p.closed = false;
    p.stroke = kBlue;
    p.stroke_on = stroke_on;
    p.stroke_width = width;
    p.cap = 1;  // butt: the line ends where it ends
    return Object(p);
}

TEST(Rasterize, UnstrokedRectangleFillsItsPictureExactly) {
    // 100 × 50 points at scale 2 make 200 × 100 pixels. Both opposite corner pixels are opaque, so
    // there is no margin and no softened edge.
    const auto d = picture(rect(10, 20, 110, 70, FillStyle::solid(kRed)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pic.width, 200u);
    EXPECT_EQ(d->pic.height, 100u);
    EXPECT_EQ(d->pic.origin, geom::Point(10, 20));
    EXPECT_EQ(d->at(0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(d->at(199, 99), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(Rasterize, StrokesAreInsideThePicture) {
    // A horizontal line: the stroke gives it a height; without the stroke there is nothing.
    const auto l = picture(line(100, true, 2));
    ASSERT_TRUE(l);
    // A stroke of 2 points at scale 2 is 4 pixels high. Half of it lies above the line, so the
    // origin is at 20 − 1 = 19.
    EXPECT_EQ(l->pic.height, 4u);
    EXPECT_EQ(l->pic.origin.y, 19);
    EXPECT_EQ(l->at(100, 1)[3], 255);
    EXPECT_EQ(l->at(100, 1)[2], 255);
    EXPECT_FALSE(picture(line(100, false, 2)));
    // A stroked rectangle holds its whole outer stroke: the corner pixel is stroke, and the
    // transparent margin beyond it stays transparent, not white.
    const auto r = picture(rect(0, 0, 50, 50, std::nullopt, kBlue, 10));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pic.width, 120u);  // 50 + 2 × 5 at scale 2
    EXPECT_EQ(r->pic.origin, geom::Point(-5, -5));
    // Pixel row 2 is one point below the picture's top at −5, inside the stroke that runs from −5
    // to 5. Pixel (60, 60) is the page point (25, 25), the middle of the unfilled rectangle.
    EXPECT_EQ(r->at(60, 2), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));  // top stroke
    EXPECT_EQ(r->at(60, 60)[3], 0);                                        // the empty inside
}

TEST(Rasterize, ScaleIsCappedAtTheLongestSide) {
    const auto d = picture(rect(0, 0, 10000, 100, FillStyle::solid(kRed)));
    ASSERT_TRUE(d);
    // At scale 2 the picture would be 20000 pixels wide. Held to 4000, the scale becomes 0.4, and
    // the height follows it: 100 × 0.4 = 40.
    EXPECT_EQ(d->pic.width, 4000u);
    EXPECT_EQ(d->pic.height, 40u);
    // 0.4 points at scale 2 are 0.8 pixels, less than one, so there is no picture.
    EXPECT_FALSE(picture(rect(0, 0, 0.4, 100, FillStyle::solid(kRed))));
}

TEST(Rasterize, GroupsDrawPathsButNotFramesAndNestedClipsIntersect) {
    document::Group g;
    document::ParagraphText frame;
    frame.frame.kind = document::FrameKind{document::FrameKind::Box{100}};
    frame.xform = geom::Affine::translate(0, 0);
    g.children = {Object(frame), rect(0, 0, 10, 10, FillStyle::solid(kRed))};
    // Made before the frame is erased from g, so it still holds the frame and serves again below,
    // where the search has to go down two levels.
    const Object with_frame(g);
    EXPECT_TRUE(raster::group_has_flow_content(with_frame));
    g.children.erase(g.children.begin());
    EXPECT_FALSE(raster::group_has_flow_content(Object(g)));
    document::Group deep;
    deep.children.push_back(with_frame);
    EXPECT_TRUE(raster::group_has_flow_content(Object(deep)));

    // Clip (0..60) inside clip (40..100) over a red square 0..100: only 40..60 shows.
    document::Group inner;
    inner.children = {rect(0, 0, 100, 100, FillStyle::solid(kRed))};
    inner.clip = VectorPath::rect({0, 0}, {60, 100}, std::nullopt, std::nullopt, 0);
    document::Group outer;
    outer.children = {Object(inner)};
    outer.clip = VectorPath::rect({40, 0}, {100, 100}, std::nullopt, std::nullopt, 0);
    const auto d = picture(Object(outer), 1);
    ASSERT_TRUE(d);
    // Turns a page x into a pixel column. It holds only at scale 1, and x must not lie left of the
    // origin, since the column is unsigned.
    const auto alpha_at_page_x = [&](double x) {
        return d->at(static_cast<std::uint32_t>(x - d->pic.origin.x), 50)[3];
    };
    EXPECT_EQ(alpha_at_page_x(50), 255);
    // Page x 70 is pixel 30. The outer clip lets it through, but the inner one ends at 60, so it
    // must be empty.
    EXPECT_EQ(alpha_at_page_x(70), 0);
    EXPECT_EQ(d->pic.origin.x, 40);  // the outer clip bounds the picture
}

TEST(Rasterize, GradientRules) {
    struct Case { const char* what; FillStyle fill; std::uint32_t x; std::array<std::uint8_t, 4> expected; };
    document::FillStyle::Linear same;
    same.a = kRed;
    same.b = color::Hsva{0.6f, 1, 1, 0.5f};
    // The two ends share one point, so there is no direction to blend along. Red has alpha 1
    // against 0.5 and fills the whole rectangle.
    same.geom = document::LinearGeom{{5, 5}, {5, 5}};  // coincident: the more opaque end
    document::FillStyle::Linear mid_at_end;
    mid_at_end.a = kRed;
    mid_at_end.b = kRed;
    const document::GradStop late[] = {{1.5, kBlue}};
    // Both ends are red, so blue in the picture can only come from this stop. If it were dropped
    // for lying past the end, the last pixel would be red.
    mid_at_end.mid = document::MidStops::from_list(late);  // acts at 1
    const Case cases[] = {
        {"coincident", FillStyle(same), 50, {255, 0, 0, 255}},
        // Red to the blue stop at 1 across the whole width: the last pixel is all but blue.
        {"offset past the end", FillStyle(mid_at_end), 99, {3, 0, 252, 255}},
    };
    for (const Case& c : cases) {
        const auto d = picture(rect(0, 0, 100, 10, c.fill), 1);
        ASSERT_TRUE(d) << c.what;
        const auto got = d->at(c.x, 5);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.expected[k], 3) << c.what << " channel " << k;
    }
}

TEST(Rasterize, DashesAreSolidAndArrowheadsOnTop) {
    Object o = line(100, true, 4);
    auto& p = *o.get_if<VectorPath>();
    // Dashes of 1 with gaps of 9 would leave nearly all the line empty, so samples taken every 3
    // pixels would meet gaps at once if the pattern were drawn.
    p.dash = std::vector<double>{1, 9};
    p.arrow_end = 1;
    const auto d = picture(o, 1);
    ASSERT_TRUE(d);
    // Where a dash would leave a gap, the stroke is there.
    for (std::uint32_t x = 10; x < 60; x += 3) EXPECT_EQ(d->at(x, d->pic.height / 2)[3], 255) << x;
    // The arrowhead reaches beyond the line's own stroke.
    EXPECT_GT(d->pic.height, 4u);
}

TEST(Rasterize, TextIsDrawnFromOutlines) {
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "DejaVu Sans not installed";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", dejavu, 0}});
    document::TextObject t;
    t.content = richtext::RichText::plain("A", 0, 40, kBlue);
    t.xform = geom::Affine::translate(100, 100);
    // The text is laid out with the same library that is later passed to the rasterizer.
    t.relayout(fonts, {});
    const auto pic = raster::rasterize(Object(t), fonts, {}, 2);
    ASSERT_TRUE(pic);
    const auto img = image_io::decode(pic->png);
    ASSERT_TRUE(img);
    std::size_t covered = 0;
    // Starts at byte 3 and steps by 4, so it reads only alpha. It counts pixels more than half
    // covered; the shape of the letter is not checked.
    for (std::size_t i = 3; i < img->rgba->size(); i += 4) covered += (*img->rgba)[i] > 128;
    EXPECT_GT(covered, 200u);
}

// The pixels handed to a texture as they are hold straight alpha: where a translucent colour
// covers a pixel whole, the pixel is that colour and its alpha, never the colour darkened by it.
TEST(Rasterize, PixelsHoldStraightAlpha) {
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Without the font only the text case is left out; the two fills still run, with an empty
    // library.
    const bool have_font = std::filesystem::exists(dejavu);
    const text::FontLibrary fonts(have_font ? std::vector<text::FontFace>{text::FontFace{"DejaVu Sans", dejavu, 0}}
                                            : std::vector<text::FontFace>{});
    const color::Hsva teal = color::Hsva::from_srgb(20, 140, 160);
    color::Hsva teal_60 = teal;
    teal_60.a = 0.6f;
    document::TextObject t;
    t.content = richtext::RichText::plain("HI", 0, 60, teal_60);
    t.xform = geom::Affine::translate(10, 60);
    t.relayout(fonts, {});
    color::Hsva red_40 = kRed;
    // 0.4 × 255 = 102 is the alpha expected below. The red must stay 255; multiplied by the alpha
    // it would be 102 as well.
    red_40.a = 0.4f;
    struct Case {
        const char* what;
        Object object;
        std::array<std::uint8_t, 4> covered;
    } cases[] = {
        {"translucent fill", rect(0.25, 0.5, 30.75, 10.25, FillStyle::solid(red_40)), {255, 0, 0, 102}},
        {"opaque fill", rect(0.25, 0.5, 30.75, 10.25, FillStyle::solid(teal)), {20, 140, 160, 255}},
        {"translucent text", Object(t), {20, 140, 160, 153}},
    };
    for (const Case& c : cases) {
        if (c.object.get_if<document::TextObject>() && !have_font) continue;
        const auto pixels = raster::rasterize_pixels(c.object, fonts, {}, 2);
        const auto pic = raster::rasterize(c.object, fonts, {}, 2);
        ASSERT_TRUE(pixels && pic) << c.what;
        EXPECT_EQ(pixels->width, pic->width) << c.what;
        EXPECT_EQ(pixels->height, pic->height) << c.what;
        // Has to stop the test on failure, because the loop reads four bytes at each step.
        ASSERT_EQ(pixels->rgba.size(), std::size_t{pixels->width} * pixels->height * 4) << c.what;
        std::size_t whole = 0, partial = 0;
        for (std::size_t i = 0; i < pixels->rgba.size(); i += 4) {
            const std::uint8_t* p = pixels->rgba.data() + i;
            if (std::abs(int(p[3]) - int(c.covered[3])) <= 1) {
                ++whole;
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.covered[k], 1) << c.what << " channel " << k;
            } else if (p[3] >= 48 && p[3] < c.covered[3]) {
                ++partial;  // an edge: less alpha, the colour still undarkened (faint edges round coarsely)
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.covered[k], 12) << c.what << " edge channel " << k;
            }
            // Stops after the first wrong pixel, so that one mistake does not print a message for
            // each pixel of the picture.
            if (testing::Test::HasFailure()) break;
        }
        // The two counts make sure that the colour checks above really ran, on whole pixels and on
        // edges.
        EXPECT_GT(whole, 100u) << c.what;
        EXPECT_GT(partial, 0u) << c.what;
    }
}

}  // namespace
