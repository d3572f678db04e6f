/*
 * Draws small scenes through the Cairo renderer and checks single pixels against values worked out
 * by hand, then tests the scene's own recording, comparing and copying. A scene is a list of
 * commands with transforms; the renderer turns it and a target into a raster, and keeps image
 * surfaces and the last frame between calls. Several tests depend on that memory: an unchanged
 * scene and target are skipped, so a test that needs a second drawing must change something or
 * call invalidate(). Picture tests use sources that count their calls, to show which pixels were
 * made and how often.
 */
#include "base/vg.h"

#include <gtest/gtest.h>

#include "meeting_source.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using geom::Affine;
using geom::BezPath;

struct Px {
    int r, g, b, a;
};

// The word is read in native byte order with alpha on top, so the shifts work on any machine.
// `stride` counts bytes, not pixels, and x and y are not checked against the raster's size.
Px pixel(const vg::Raster& r, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, r.pixels.data() + std::size_t(y) * r.stride + std::size_t(x) * 4, 4);
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), int(v >> 24)};
}

// Builds the path by hand as a move, three lines and a close, always in the same direction. The
// even-odd test depends on that direction, and the scene's rectangle shorthands are compared with
// exactly this sequence.
BezPath rect(double x0, double y0, double x1, double y1) {
    BezPath p;
    p.move_to({x0, y0});
    p.line_to({x1, y0});
    p.line_to({x1, y1});
    p.line_to({x0, y1});
    p.close_path();
    return p;
}

const vg::Color kWhite{1, 1, 1, 1};
const vg::Color kRed{1, 0, 0, 1};
const vg::Color kBlack{0, 0, 0, 1};

vg::RenderTarget target(int w, int h, vg::Color base = kWhite, Affine device = {}) {
    return {w, h, base, device};
}

}  // namespace

TEST(VgRender, FilledSquareCoversExactlyItsPixels) {
    vg::Scene s;
    s.fill(vg::FillRule::NonZero, Affine::translate(2, 3), kRed, std::nullopt, rect(0, 0, 4, 4));
    const vg::Raster r = vg::render_to_raster(s, target(10, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // The edges lie on whole pixels, so there is no partial coverage and exact values can
            // be expected. Red on white differs only in green and blue, which is why green tells
            // inside from outside.
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            const Px p = pixel(r, x, y);
            EXPECT_EQ(p.g, inside ? 0 : 255) << x << "," << y;
            EXPECT_EQ(p.r, 255) << x << "," << y;
        }
}

TEST(VgRender, DeviceTransformScalesTheScene) {
    vg::Scene s;
    s.fill(vg::FillRule::NonZero, {}, kBlack, std::nullopt, rect(1, 1, 2, 2));
    // The device transform applies after the scene's own coordinates: the square 1..2 becomes 2..4
    // and covers pixels 2 and 3.
    const vg::Raster r = vg::render_to_raster(s, target(8, 8, kWhite, Affine::scale(2)));
    EXPECT_EQ(pixel(r, 2, 2).r, 0);
    EXPECT_EQ(pixel(r, 3, 3).r, 0);
    EXPECT_EQ(pixel(r, 4, 4).r, 255);
    EXPECT_EQ(pixel(r, 1, 1).r, 255);
}

TEST(VgRender, EvenOddLeavesTheHoleOpen) {
    BezPath p = rect(0, 0, 10, 10);
    // Both squares run in the same direction, so points in the inner one have winding number 2.
    // Non-zero fills them, while even-odd counts two crossings and leaves them white.
    p.append(rect(3, 3, 7, 7));
    for (auto [rule, hole] : {std::pair{vg::FillRule::EvenOdd, 255}, {vg::FillRule::NonZero, 0}}) {
        vg::Scene s;
        s.fill(rule, {}, kBlack, std::nullopt, p);
        const vg::Raster r = vg::render_to_raster(s, target(10, 10));
        EXPECT_EQ(pixel(r, 5, 5).r, hole);
        EXPECT_EQ(pixel(r, 1, 1).r, 0);
    }
}

TEST(VgRender, LinearGradientEndsWhereTheyShould) {
    vg::LinearGradient g{{0, 0}, {100, 0}, {{0, kBlack}, {1, kWhite}}};
    vg::Scene s;
    s.fill(vg::FillRule::NonZero, {}, g, std::nullopt, rect(0, 0, 100, 4));
    const vg::Raster r = vg::render_to_raster(s, target(100, 4, kRed));
    // Colours are taken at pixel centres: pixel 0 lies at 0.5% (about 1), pixel 99 at 99.5% (about
    // 254) and pixel 50 at 50.5% (about 129). The red base has no green, so an undrawn right end
    // would read 0 and fail.
    EXPECT_LE(pixel(r, 0, 1).g, 3);
    EXPECT_GE(pixel(r, 99, 1).g, 252);
    EXPECT_NEAR(pixel(r, 50, 1).g, 129, 3);
    // A paint transform rotates the gradient: it now runs downwards.
    vg::Scene v;
    // The paint transform acts on the gradient and not on the shape. A quarter turn takes its end
    // point (100, 0) to (0, 100), while the rectangle stays where it is.
    v.fill(vg::FillRule::NonZero, {}, g, Affine::rotate(M_PI / 2), rect(0, 0, 4, 100));
    const vg::Raster rv = vg::render_to_raster(v, target(4, 100, kRed));
    EXPECT_LE(pixel(rv, 1, 0).g, 3);
    EXPECT_GE(pixel(rv, 1, 99).g, 252);
}

TEST(VgRender, RadialGradientIsDarkAtTheCentre) {
    vg::RadialGradient g{{50, 50}, 0, {50, 50}, 50, {{0, kBlack}, {1, kWhite}}};
    vg::Scene s;
    s.fill(vg::FillRule::NonZero, {}, g, std::nullopt, rect(0, 0, 100, 100));
    const vg::Raster r = vg::render_to_raster(s, target(100, 100, kRed));
    // The centre of pixel (50, 50) is about 0.7 from the gradient's centre, 1.4% of the radius, so
    // it reads about 4 and not 0. Pixel (99, 50) is 49.5 away, at 99%.
    EXPECT_LE(pixel(r, 50, 50).g, 8);
    EXPECT_GE(pixel(r, 99, 50).g, 245);
    EXPECT_GE(pixel(r, 0, 0).g, 250);  // padded beyond the end circle
}

TEST(VgRender, LayerOpacityHalvesCoverage) {
    vg::Scene s;
    // Opacity belongs to the layer as a whole and is applied at the pop. Applied to each fill it
    // would leave 255 × 0.25, about 64.
    s.push_layer(vg::BlendMode::Normal, 0.5f, {}, rect(0, 0, 10, 10));
    s.fill(vg::FillRule::NonZero, {}, kBlack, std::nullopt, rect(0, 0, 10, 10));
    s.fill(vg::FillRule::NonZero, {}, kBlack, std::nullopt, rect(0, 0, 10, 10));
    s.pop_layer();
    const vg::Raster r = vg::render_to_raster(s, target(10, 10));
    // The two fills compose inside the layer first, so the result is one half, not three quarters.
    EXPECT_NEAR(pixel(r, 5, 5).r, 128, 1);
}

TEST(VgRender, LayerClipRemovesWhatLiesOutside) {
    vg::Scene s;
    s.push_layer(vg::BlendMode::Normal, 1.0f, Affine::translate(0, 0), rect(0, 0, 5, 10));
    s.fill(vg::FillRule::NonZero, {}, kBlack, std::nullopt, rect(0, 0, 10, 10));
    s.pop_layer();
    s.fill(vg::FillRule::NonZero, {}, kRed, std::nullopt, rect(8, 8, 10, 10));  // after the layer: unclipped
    const vg::Raster r = vg::render_to_raster(s, target(10, 10));
    EXPECT_EQ(pixel(r, 2, 5).r, 0);
    // Red alone could not tell white from the red fill, so green is read as well. At (9, 9) the
    // missing green shows that the clip ended with the layer.
    EXPECT_EQ(pixel(r, 7, 5).r, 255);
    EXPECT_EQ(pixel(r, 7, 5).g, 255);
    EXPECT_EQ(pixel(r, 9, 9).g, 0);
}

TEST(VgRender, MultiplyBlendDarkens) {
    vg::Scene s;
    s.fill(vg::FillRule::NonZero, {}, vg::Color{0.5f, 0.5f, 1, 1}, std::nullopt, rect(0, 0, 4, 4));
    s.push_layer(vg::BlendMode::Multiply, 1.0f, {}, rect(0, 0, 4, 4));
    s.fill(vg::FillRule::NonZero, {}, vg::Color{1, 0.5f, 0, 1}, std::nullopt, rect(0, 0, 4, 4));
    s.pop_layer();
    const Px p = pixel(vg::render_to_raster(s, target(4, 4)), 1, 1);
    // Each channel is the product of the two colours: red 0.5 × 1 gives 128, green 0.5 × 0.5 gives
    // 64 and blue 1 × 0 gives 0.
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_NEAR(p.g, 64, 1);
    EXPECT_EQ(p.b, 0);
}

TEST(VgRender, StrokeWidthIsInPathSpace) {
    BezPath line;
    line.move_to({0, 5});
    line.line_to({20, 5});
    vg::Scene s;
    s.stroke({.width = 2}, Affine::scale(0.5), kBlack, std::nullopt, line);  // 1 device pixel wide
    const vg::Raster r = vg::render_to_raster(s, target(10, 6));
    // Centred on y = 2.5 and one device pixel thick, the line fills row 2 exactly; a width
    // taken in device space (two pixels) would spill half into rows 1 and 3.
    EXPECT_LT(pixel(r, 5, 2).r, 10);
    EXPECT_GT(pixel(r, 5, 1).r, 245);
    EXPECT_GT(pixel(r, 5, 3).r, 245);
}

TEST(VgRender, DashesLeaveGapsAndBadDashesDrawSolid) {
    BezPath line;
    line.move_to({0, 5});
    line.line_to({20, 5});
    // Dashes of 4 on, 4 off from x = 0, in path space: pixels 0-3 drawn, 4-7 empty, 8-11 drawn.
    vg::Scene s;
    s.stroke({.width = 2, .dashes = {4, 4}}, {}, kBlack, std::nullopt, line);
    const vg::Raster r = vg::render_to_raster(s, target(20, 10));
    EXPECT_LT(pixel(r, 2, 5).r, 10);
    EXPECT_GT(pixel(r, 6, 5).r, 245);
    EXPECT_LT(pixel(r, 10, 5).r, 10);
    // A negative or non-finite length would put the renderer in its error state: drawn solid.
    for (const double bad : {-1.0, std::numeric_limits<double>::infinity()}) {
        vg::Scene t;
        t.stroke({.width = 2, .dashes = {4, bad}}, {}, kBlack, std::nullopt, line);
        EXPECT_LT(pixel(vg::render_to_raster(t, target(20, 10)), 6, 5).r, 10) << bad;
    }
}

TEST(VgRender, ImagesAreDrawnWithTheirTransform) {
    // Bytes are in R, G, B, A order: red and green on top, blue and a clear pixel below. Scaled by
    // 4, each becomes a 4 × 4 block, and the samples stay away from the seams at 4, where
    // filtering could mix neighbours. Swapped channels would show up as red and blue changing
    // places.
    auto px = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
        255, 0, 0, 255, 0, 255, 0, 255,  //
        0, 0, 255, 255, 0, 0, 0, 0});
    vg::Image img{2, 2, px, vg::next_image_id()};
    vg::Scene s;
    s.draw_image(img, Affine::scale(4));
    vg::CairoRenderer renderer;
    renderer.render(s, target(8, 8));
    const vg::Raster& r = renderer.raster();
    EXPECT_EQ(pixel(r, 1, 1).r, 255);
    EXPECT_EQ(pixel(r, 1, 1).g, 0);
    EXPECT_EQ(pixel(r, 6, 1).g, 255);
    EXPECT_EQ(pixel(r, 1, 6).b, 255);
    const Px clear = pixel(r, 6, 6);  // transparent pixel shows the white base
    EXPECT_EQ(clear.r + clear.g + clear.b, 3 * 255);
}

TEST(VgRenderer, HoldsOnlyTheImagesOfTheLastFrame) {
    auto px = std::make_shared<std::vector<std::uint8_t>>();
    for (int i = 0; i < 16; ++i) px->insert(px->end(), {200, 200, 200, 255});
    vg::CairoRenderer renderer;
    // Each page switch gives the page's images fresh ids; the old surfaces must go.
    for (int page = 0; page < 20; ++page) {
        vg::Scene s;
        // The three images share one pixel buffer and still count as three, so the cache goes by
        // image id. Were old entries kept, the count would reach 60 after the last page.
        for (int i = 0; i < 3; ++i) s.draw_image(vg::Image{4, 4, px, vg::next_image_id()}, Affine::translate(4 * i, 0));
        renderer.render(s, target(12, 4));
        EXPECT_EQ(renderer.cached_images(), 3u) << page;
    }
    // An image drawn again in the next frame keeps its surface and still draws.
    const vg::Image kept{4, 4, px, vg::next_image_id()};
    // The image moves between the two frames so that the second is not skipped as unchanged.
    for (double x : {0.0, 4.0}) {
        vg::Scene s;
        s.draw_image(kept, Affine::translate(x, 0));
        renderer.render(s, target(12, 4));
        EXPECT_EQ(renderer.cached_images(), 1u);
        EXPECT_EQ(pixel(renderer.raster(), int(x) + 1, 1).r, 200);
    }
}

TEST(VgRender, PicturesShownSmallKeepTheirColoursAndTheirPlace) {
    // Left half red, right half blue, over a stripe of one-pixel black and white lines that
    // must average to grey rather than alias.
    struct Case { std::uint32_t w, h; double scale; };
    // Covers a whole number of output pixels (64/8 and 640/80, both 8), odd sizes that end inside
    // a pixel (7.875 by 7.625), and a scale that is no power of two (19.2).
    for (const Case c : {Case{64, 64, 1.0 / 8}, Case{63, 61, 1.0 / 8}, Case{640, 640, 1.0 / 80}, Case{64, 64, 0.3}}) {
        auto px = std::make_shared<std::vector<std::uint8_t>>(std::size_t(c.w) * c.h * 4);
        for (std::uint32_t y = 0; y < c.h; ++y)
            for (std::uint32_t x = 0; x < c.w; ++x) {
                std::uint8_t* p = px->data() + (std::size_t(y) * c.w + x) * 4;
                // The top half carries the two colours, the bottom half columns that alternate
                // between black and white. Picking single source pixels there would give 0 or 255;
                // a proper average comes near 128.
                const bool stripe = y >= c.h / 2;
                const std::uint8_t line = (x % 2) ? 255 : 0;
                p[0] = stripe ? line : (x < c.w / 2 ? 255 : 0);
                p[1] = stripe ? line : 0;
                p[2] = stripe ? line : (x < c.w / 2 ? 0 : 255);
                p[3] = 255;
            }
        vg::Scene s;
        s.draw_image(vg::Image{c.w, c.h, px, vg::next_image_id()}, Affine::translate(2, 2) * Affine::scale(c.scale));
        vg::CairoRenderer renderer;
        renderer.render(s, target(40, 40, kBlack));
        const vg::Raster& r = renderer.raster();
        // Rounds down, so with a fractional size the last sample is still a fully covered pixel.
        const int w = int(c.w * c.scale), h = int(c.h * c.scale);
        const Px left = pixel(r, 2, 2), right = pixel(r, 2 + w - 1, 2);
        EXPECT_GT(left.r, 200) << c.w << " " << c.scale;
        EXPECT_LT(left.b, 60) << c.w << " " << c.scale;
        EXPECT_GT(right.b, 200) << c.w << " " << c.scale;
        const Px grey = pixel(r, 2 + w / 2, 2 + h - 1);
        EXPECT_NEAR(grey.g, 128, 40) << c.w << " " << c.scale;
        // Nothing beyond the picture's edge.
        EXPECT_EQ(pixel(r, 2 + w + 1, 2).b, 0) << c.w << " " << c.scale;
        EXPECT_EQ(pixel(r, 2, 2 + h + 1).r, 0) << c.w << " " << c.scale;
    }
}

namespace {

// A picture made whole in red, or at the levels up to `least` straight from its source in blue,
// each counted: the raster shows which one was drawn.
struct Levelled final : vg::Pixels::Source {
    std::uint32_t w = 64, h = 64;
    int least = 3;      // the smallest level made straight; 0 for none
    bool fail = false;  // makes nothing at all
    mutable std::atomic<int> whole{0};
    mutable std::mutex mu;  // the renderer may ask from several threads at once
    mutable std::vector<int> asked;
    // Opaque pixels of one colour in R, G, B, A order. The buffer starts zeroed, so green stays 0.
    static vg::Pixels::Ptr filled(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t b) {
        auto px = std::make_shared<vg::Pixels::Buffer>(std::size_t(w) * h * 4);
        for (std::size_t i = 0; i < px->size(); i += 4) (*px)[i] = r, (*px)[i + 2] = b, (*px)[i + 3] = 255;
        return px;
    }
    vg::Pixels::Ptr make() const override {
        ++whole;
        return fail ? nullptr : filled(w, h, 255, 0);
    }
    // Level n stands for n halvings, with sides rounded up: 64 at level 2 gives 16, and 63 at
    // level 3 gives 8. Null means this level is not on offer, and the renderer then tries the next
    // lower one. Each request is noted before it is answered, so refused levels appear in `asked`
    // too.
    vg::Pixels::Ptr make_reduced(int level) const override {
        {
            std::lock_guard lock(mu);
            asked.push_back(level);
        }
        if (fail || level > least) return nullptr;
        const std::uint32_t step = 1u << level;
        return filled((w + step - 1) / step, (h + step - 1) / step, 0, 255);
    }
};

}  // namespace

TEST(VgRender, PicturesShownSmallAreMadeSmallWithoutTheWhole) {
    struct Case {
        const char* what;
        double scale;
        int least;
        bool made_first;  // the whole read before drawing
        std::vector<int> asked;
        int whole;  // times made whole
        bool blue;  // drawn from the reduced pixels
    };
    const Case cases[] = {
        {"a fifth: level 2, made straight", 0.2, 3, false, {2}, 0, true},
        {"a fortieth: level 5 from level 3 halved twice", 0.025, 3, false, {5, 4, 3}, 0, true},
        {"a source that makes no level", 0.2, 0, false, {2, 1}, 1, false},
        {"shown whole", 1.0, 3, false, {}, 1, false},
        {"the whole made already", 0.2, 3, true, {}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = std::make_shared<Levelled>();
        source->least = c.least;
        const vg::Image img{source->w, source->h, vg::Pixels::deferred(source), vg::next_image_id()};
        // Reading the handle here makes the whole picture before the renderer sees it. The
        // renderer then uses those pixels and asks for no level.
        if (c.made_first) ASSERT_TRUE(img.rgba);
        vg::Scene s;
        s.draw_image(img, Affine::translate(2, 2) * Affine::scale(c.scale));
        vg::CairoRenderer renderer;
        renderer.render(s, target(70, 70, kBlack));
        // Near the middle of the picture as drawn: 2 + 6 = 8 at a fifth, and 2 + 0 at a fortieth,
        // where pixel 2 is still fully covered.
        const Px mid = pixel(renderer.raster(), 2 + int(32 * c.scale), 2 + int(32 * c.scale));
        EXPECT_EQ(source->asked, c.asked);
        EXPECT_EQ(source->whole, c.whole);
        // Reduced pixels do not count as the picture's own: the handle becomes ready only when the
        // whole was made.
        EXPECT_EQ(img.rgba.ready(), c.whole > 0);
        EXPECT_EQ(mid.b, c.blue ? 255 : 0);
        EXPECT_EQ(mid.r, c.blue ? 0 : 255);
    }
}

TEST(VgRender, TheFramesPicturesAreMadeOnceEachBeforeDrawing) {
    // Six pictures at a fifth (level 2), one of them drawn twice, and one whose source makes no
    // level (made whole); a second frame of the same pictures makes nothing more.
    std::vector<std::shared_ptr<Levelled>> sources;
    std::vector<vg::Image> images;
    for (int i = 0; i < 6; ++i) {
        sources.push_back(std::make_shared<Levelled>());
        sources.back()->least = i == 5 ? 0 : 3;
        images.push_back({64, 64, vg::Pixels::deferred(sources.back()), vg::next_image_id()});
    }
    auto frame = [&] {
        vg::Scene s;
        // The pictures are 12.8 pixels wide and 16 apart, so they do not overlap and each sample
        // belongs to one source.
        for (int i = 0; i < 6; ++i) s.draw_image(images[std::size_t(i)], Affine::translate(2 + 16 * i, 2) * Affine::scale(0.2));
        s.draw_image(images[0], Affine::translate(2, 40) * Affine::scale(0.2));
        return s;
    };
    vg::CairoRenderer renderer;
    renderer.render(frame(), target(100, 60, kBlack));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Levelled& src = *sources[std::size_t(i)];
        const std::vector<int> asked = i == 5 ? std::vector<int>{2, 1} : std::vector<int>{2};
        // Picture 0 is drawn twice in the frame, yet its source too is asked only once.
        EXPECT_EQ(src.asked, asked);
        EXPECT_EQ(src.whole, i == 5 ? 1 : 0);
        EXPECT_EQ(pixel(renderer.raster(), 2 + 16 * i + 6, 8).b, i == 5 ? 0 : 255);
    }
    EXPECT_EQ(pixel(renderer.raster(), 8, 46).b, 255);
    // Without this the equal scene would be skipped, and the unchanged counts would say nothing
    // about the surfaces kept from the first frame.
    renderer.invalidate();
    renderer.render(frame(), target(100, 60, kBlack));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sources[std::size_t(i)]->asked.size(), i == 5 ? 2u : 1u) << i;
        EXPECT_EQ(sources[std::size_t(i)]->whole, i == 5 ? 1 : 0) << i;
    }
}

TEST(VgRender, AFramesPicturesAreMadeSideBySide) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: nothing runs side by side";
    vg::Scene s;
    const auto meeting = meeting_source::draw_meeting(s, 3, 64, 2, 16, 2);
    vg::CairoRenderer renderer;
    renderer.render(s, target(60, 20, kBlack));
    EXPECT_EQ(meeting->met, 3);
    EXPECT_EQ(pixel(renderer.raster(), 2 + 32 + 6, 8).r, 255);
}

TEST(VgRender, PicturesWhosePixelsCannotBeMadeKeepTheirPlaceAsAGreyBox) {
    // Full size asks for the whole picture and a fifth asks for reduced levels first, so both ways
    // of failing are covered.
    for (const double scale : {1.0, 0.2}) {
        auto source = std::make_shared<Levelled>();
        source->fail = true;
        vg::Scene s;
        s.draw_image(vg::Image{64, 64, vg::Pixels::deferred(source), vg::next_image_id()},
                     Affine::translate(4, 4) * Affine::scale(scale));
        const vg::Raster r = vg::render_to_raster(s, target(80, 80, kBlack));
        // Rounded down from 12.8 to 12 at a fifth. The outside sample is then at x 18, past the
        // true edge at 16.8.
        const int side = int(64 * scale);
        const Px inside = pixel(r, 4 + side / 2, 4 + side / 2), outside = pixel(r, 4 + side + 2, 4);
        EXPECT_EQ(inside.r, 0xB4) << scale;
        EXPECT_EQ(inside.g, 0xB4) << scale;
        EXPECT_EQ(outside.r, 0) << scale;
        EXPECT_EQ(pixel(r, 2, 2).r, 0) << scale;
    }
    // A picture with neither pixels nor a source draws nothing.
    vg::Scene s;
    s.draw_image(vg::Image{8, 8, vg::Pixels(), vg::next_image_id()}, {});
    EXPECT_EQ(pixel(vg::render_to_raster(s, target(10, 10, kBlack)), 4, 4).r, 0);
}

TEST(VgRender, NonFiniteAndSingularCommandsAreSkippedWithoutHarmingTheRest) {
    // A Cairo context that has met an error ignores all later drawing, so one bad value passed on
    // would blank the rest of the frame. The red square at the end shows that this did not happen.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    vg::Scene s;
    s.fill(vg::FillRule::NonZero, {}, kBlack, std::nullopt, rect(0, 0, nan, 4));
    s.fill(vg::FillRule::NonZero, Affine::scale(0), kBlack, std::nullopt, rect(0, 0, 4, 4));
    s.stroke({.width = nan}, {}, kBlack, std::nullopt, rect(0, 0, 4, 4));
    // The layer cannot be set up, but its push still pairs with its pop. What lies between them is
    // hidden instead of being drawn without the layer.
    s.push_layer(vg::BlendMode::Normal, 1, Affine{nan, 0, 0, 1, 0, 0}, rect(0, 0, 4, 4));
    s.fill(vg::FillRule::NonZero, {}, kBlack, std::nullopt, rect(0, 0, 4, 4));  // hidden by the bad layer
    s.pop_layer();
    // There is no layer left to close. The extra pop must do nothing, and the fill after it still
    // draws.
    s.pop_layer();  // unbalanced
    s.fill(vg::FillRule::NonZero, {}, kRed, std::nullopt, rect(2, 2, 4, 4));
    const vg::Raster r = vg::render_to_raster(s, target(4, 4));
    EXPECT_EQ(pixel(r, 0, 0).r, 255);
    EXPECT_EQ(pixel(r, 0, 0).g, 255);
    EXPECT_EQ(pixel(r, 3, 3).r, 255);
    EXPECT_EQ(pixel(r, 3, 3).g, 0);
}

TEST(VgRenderer, RendersOnlyWhenSceneOrTargetChanged) {
    vg::CairoRenderer renderer;
    // Builds a new scene object on each call, so a skipped render shows that scenes are compared
    // by content and not by address.
    auto scene_with = [](double x) {
        vg::Scene s;
        s.fill(vg::FillRule::NonZero, {}, kBlack, std::nullopt, rect(x, 0, x + 2, 2));
        return s;
    };
    EXPECT_TRUE(renderer.render(scene_with(0), target(8, 8)));
    // The generation stays the same across a skipped render, so it can tell a caller whether the
    // raster has changed.
    const std::uint64_t gen = renderer.generation();
    EXPECT_FALSE(renderer.render(scene_with(0), target(8, 8)));
    EXPECT_EQ(renderer.generation(), gen);
    EXPECT_EQ(renderer.renders_skipped(), 1u);

    // Each call changes one thing and keeps the rest from the call before, so every part of the
    // comparison is tested alone.
    EXPECT_TRUE(renderer.render(scene_with(1), target(8, 8)));               // moved
    EXPECT_TRUE(renderer.render(scene_with(1), target(9, 8)));               // resized
    EXPECT_TRUE(renderer.render(scene_with(1), target(9, 8, kRed)));         // base colour
    EXPECT_TRUE(renderer.render(scene_with(1), target(9, 8, kRed, Affine::scale(2))));
    EXPECT_FALSE(renderer.render(scene_with(1), target(9, 8, kRed, Affine::scale(2))));
    renderer.invalidate();
    EXPECT_TRUE(renderer.render(scene_with(1), target(9, 8, kRed, Affine::scale(2))));
    EXPECT_EQ(pixel(renderer.raster(), 3, 1).g, 0);
    EXPECT_EQ(pixel(renderer.raster(), 7, 1).g, 0);
}

TEST(VgScene, AppendTransformsEveryCommand) {
    vg::Scene page;
    page.fill(vg::FillRule::NonZero, {}, kBlack, std::nullopt, rect(0, 0, 1, 1));
    page.push_layer(vg::BlendMode::Normal, 1, {}, rect(0, 0, 1, 1));
    page.pop_layer();
    vg::Scene all;
    all.append(page, Affine::translate(5, 0));
    // The pop is a command of its own, although it has no transform to change.
    ASSERT_EQ(all.commands().size(), 3u);
    EXPECT_EQ(std::get<vg::FillCmd>(all.commands()[0]).transform, Affine::translate(5, 0));
    EXPECT_EQ(std::get<vg::PushLayerCmd>(all.commands()[1]).transform, Affine::translate(5, 0));
}

namespace {

// Every call allocates a new buffer, so two images from here are unequal even with the same id. A
// 1 × 1 opaque white picture.
vg::Image image_of(std::uint64_t id) {
    return {1, 1, std::make_shared<const std::vector<std::uint8_t>>(4, 255), id};
}

// Records one frame's worth of mixed commands; `variant` changes what each slot holds.
void record(vg::Scene& s, int variant) {
    // Resetting first is what makes the new commands go into the old slots. The two variants put
    // different kinds into the same slot: a fill or a glyph run in the first, a glyph run or a
    // layer in the second.
    s.reset();
    if (variant == 0) {
        s.fill_rect(vg::FillRule::NonZero, {}, kRed, std::nullopt, {0, 0, 4, 4});
        s.glyph_run({}, 12, {}, kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 0}, {2, 5, 0}});
        s.stroke_line({}, {}, kBlack, std::nullopt, {0, 0}, {3, 3});
    } else {
        s.glyph_run({}, 12, {}, kBlack, std::nullopt, std::vector<vg::Glyph>{{7, 1, 0}});
        s.push_layer_rect(vg::BlendMode::Normal, 0.5f, {}, {1, 1, 2, 2});
        s.pop_layer();
        static const vg::Image picture = image_of(9);  // one picture: images compare by their pixels' identity
        s.draw_image(picture, {});
    }
}

}  // namespace

// A scene recorded again into the slots of an earlier frame must equal one recorded afresh,
// whatever the old slots held; leftover slots take no part.
TEST(VgScene, RecordingAgainEqualsAFreshScene) {
    // All four orders are run, so slots are reused both for the same kind and for another, and by
    // both a shorter and a longer recording.
    for (const auto& [first, second] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
        vg::Scene reused, fresh;
        record(reused, first);
        record(reused, second);
        record(fresh, second);
        EXPECT_EQ(reused, fresh) << first << " then " << second;
        EXPECT_EQ(reused.commands().size(), fresh.commands().size());
        vg::Scene copy = reused;
        EXPECT_EQ(copy, fresh);
        vg::Scene assigned;
        // Fills the target with the other variant first, so the assignment has to overwrite slots
        // holding different commands and a different number of them.
        record(assigned, 1 - second);
        assigned = reused;
        EXPECT_EQ(assigned, fresh);
    }
    vg::Scene longer, shorter;
    record(longer, 1);   // four commands
    record(longer, 0);   // three: the fourth slot is spare
    record(shorter, 0);
    EXPECT_EQ(longer, shorter);
    longer.reset();
    EXPECT_TRUE(longer.empty());
    // Both once held the same commands, so this also shows that a reset scene is not compared by
    // what its slots used to hold.
    EXPECT_NE(longer, shorter);
}

TEST(VgScene, RectAndLineCommandsAreTheirPaths) {
    // `a` uses the shorthands and `b` spells out the same paths. Equality needs the same elements
    // in the same order, so a rectangle starting at another corner would fail here.
    vg::Scene a, b;
    a.fill_rect(vg::FillRule::EvenOdd, Affine::scale(2), kRed, std::nullopt, {1, 2, 3, 4});
    a.stroke_rect({}, {}, kRed, std::nullopt, {1, 2, 3, 4});
    a.push_layer_rect(vg::BlendMode::Multiply, 0.25f, {}, {1, 2, 3, 4});
    BezPath line;
    line.move_to({1, 2});
    line.line_to({5, 6});
    a.stroke_line({}, {}, kRed, std::nullopt, {1, 2}, {5, 6});
    b.fill(vg::FillRule::EvenOdd, Affine::scale(2), kRed, std::nullopt, rect(1, 2, 3, 4));
    b.stroke({}, {}, kRed, std::nullopt, rect(1, 2, 3, 4));
    b.push_layer(vg::BlendMode::Multiply, 0.25f, {}, rect(1, 2, 3, 4));
    b.stroke({}, {}, kRed, std::nullopt, line);
    EXPECT_EQ(a, b);
}

// Spare slots must not keep a closed picture's pixels or a font's bytes alive, whether the scene
// was reset or took a shorter scene's commands (as a renderer keeping the last frame does).
TEST(VgScene, SpareSlotsLetPixelsAndFontsGo) {
    // `img` and `font` each own one reference themselves. The use counts below are therefore 1
    // plus whatever the scene holds.
    const vg::Image img = image_of(3);
    const vg::FontRef font{std::make_shared<const std::vector<std::uint8_t>>(8, 1), 7, 0};
    const std::vector<vg::Glyph> glyphs{{1, 0, 0}};
    const std::vector<std::pair<const char*, std::function<void(vg::Scene&)>>> cases = {
        {"reset", [](vg::Scene& s) { s.reset(); }},
        {"a shorter scene assigned", [](vg::Scene& s) {
             vg::Scene shorter;
             shorter.fill_rect(vg::FillRule::NonZero, {}, kRed, std::nullopt, {0, 0, 1, 1});
             s = shorter;
             EXPECT_EQ(s, shorter);
         }},
        {"an empty scene assigned", [](vg::Scene& s) {
             const vg::Scene empty;
             s = empty;
             EXPECT_TRUE(s.empty());
         }},
    };
    for (const auto& [name, shorten] : cases) {
        SCOPED_TRACE(name);
        vg::Scene s;
        // The plain fill takes the first slot, so a scene with a single command leaves the image
        // and glyph run slots spare, and those are the ones that must let go.
        s.fill_rect(vg::FillRule::NonZero, {}, kRed, std::nullopt, {0, 0, 2, 2});
        s.draw_image(img, {});
        s.glyph_run(font, 10, {}, kBlack, std::nullopt, glyphs);
        EXPECT_EQ(img.rgba.use_count(), 2);
        EXPECT_EQ(font.bytes.use_count(), 2);
        shorten(s);
        // Back to the test's own reference. A spare slot that still held its old command would
        // keep this at 2.
        EXPECT_EQ(img.rgba.use_count(), 1);
        EXPECT_EQ(font.bytes.use_count(), 1);
    }
}

// A scene moved onto itself stays the scene it was.
TEST(VgScene, MoveAssignedToItselfKeepsItsCommands) {
    vg::Scene s;
    record(s, 1);
    const vg::Scene before = s;
    // Another name for the same scene, so source and destination of the move are one object. An
    // assignment that cleared its target before taking the commands would lose them all.
    vg::Scene& same = s;
    s = std::move(same);
    EXPECT_EQ(s.commands().size(), before.commands().size());
    EXPECT_EQ(s, before);
}

TEST(VgScene, AppendToItself) {
    vg::Scene s;
    s.fill_rect(vg::FillRule::NonZero, {}, kRed, std::nullopt, {0, 0, 1, 1});
    s.glyph_run({}, 10, {}, kBlack, std::nullopt, std::vector<vg::Glyph>{{4, 0, 0}});
    // Source and target are the same list, which grows while it is being read. Only the two
    // commands present at the start may be copied, or the loop would chase its own additions.
    s.append(s, Affine::translate(1, 0));
    ASSERT_EQ(s.commands().size(), 4u);
    EXPECT_EQ(std::get<vg::FillCmd>(s.commands()[2]).transform, Affine::translate(1, 0));
    // The original run must still have its glyphs, and the copy the same ones, even if the list's
    // storage moved as it grew.
    EXPECT_EQ(std::get<vg::GlyphRunCmd>(s.commands()[3]).glyphs, std::get<vg::GlyphRunCmd>(s.commands()[1]).glyphs);
}
