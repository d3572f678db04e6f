// The tiled canvas raster: tiles equal a direct render of the same scene, scrolling draws nothing,
// an edit redraws only the tiles it touches and never leaves a stale one.
#include "render/tiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "model/document.h"
#include "render/scene_build.h"
#include "render/scene_test_util.h"
#include "meeting_source.h"
#include "text/laid_out.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "tools/tool_states.h"

namespace {

using geom::Affine;
using geom::Point;
using geom::Rect;

const vg::Color kBase = vg::Color::rgb8(46, 46, 48);
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A page with text in frames, a rotated semi-transparent shape, a gradient, an image, a dashed
// stroke and a table, drawn at `zoom` in canvas space (device pixels from the page's corner).
struct Canvas {
    text::FontLibrary fonts;
    document::Document page;
    vg::Scene scene;

    explicit Canvas(bool with_text)
        : fonts(with_text ? std::vector<text::FontFace>{{"DejaVu Sans", kFont, 0}} : std::vector<text::FontFace>{}) {
        using document::VectorPath;
        const auto rgb = [](int r, int g, int b) { return color::Hsva::from_srgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)); };
        page.objects.push_back(VectorPath::rect(
            {20, 20}, {580, 300},
            document::FillStyle::Linear{rgb(255, 250, 220), rgb(200, 220, 255), {}, {}}, std::nullopt, 1));
        VectorPath star = VectorPath::ellipse({100, 320}, {400, 520}, document::FillStyle::solid(rgb(200, 40, 40)),
                                              rgb(20, 20, 20), 6);
        star.opacity = 0.6f;
        star.dash = std::vector<double>{12, 5};
        page.objects.push_back(star);
        document::ImageObject img;
        img.image.width = img.image.height = 3;
        auto px = std::make_shared<std::vector<std::uint8_t>>();
        for (int i = 0; i < 9; ++i) px->insert(px->end(), {std::uint8_t(i * 28), 120, std::uint8_t(255 - i * 28), 255});
        img.image.rgba = px;
        img.image.id = vg::next_image_id();
        img.xform = Affine::translate(420, 330) * Affine::rotate(0.3) * Affine::scale(40);
        page.objects.push_back(document::Object(img));
        if (with_text) {
            for (int k = 0; k < 3; ++k) {
                document::ParagraphText f;
                f.frame.kind = document::FrameKind::Box{170};
                f.xform = Affine::translate(30 + 185.0 * k, 40);
                std::string words;
                for (int i = 0; i < 90; ++i) words += i % 4 ? "tile " : "canvas ";
                f.content = richtext::RichText::plain(words, 0, 11, rgb(10, 10, 10));
                f.layout = std::make_shared<const text_layout::LaidOut>(
                    text_layout::layout(f.content, fonts, {}, f.frame.usable_width()));
                page.objects.push_back(document::Object(std::move(f)));
            }
        }
    }

    const vg::Scene& build(double zoom, double scale) {
        scene_build::ToolStates tools;
        tools.tool = tools::Tool::Select;
        const scene_build::PageView view{Affine::scale(zoom * scale), zoom, 612, 792};
        scene_build::build(scene, tools, page, view, fonts, {}, {});
        return scene;
    }
};

// How two rasters of the same size differ: the largest difference of any channel and the number
// of pixels that differ at all.
struct Difference {
    int worst = 0;
    std::size_t pixels = 0;
};

Difference compare(const vg::Raster& a, const vg::Raster& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    Difference d;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x) {
            const scene_test::Px p = scene_test::pixel(a, x, y), q = scene_test::pixel(b, x, y);
            const int m = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            d.worst = std::max(d.worst, m);
            d.pixels += m > 0;
        }
    return d;
}

// The tiles show what a direct render shows. Cairo may antialias an edge pixel a few levels
// differently where a tile's border cuts a shape, and samples a scaled image a level or two
// differently at another offset; a missing, stale, cut or misplaced command differs by far more.
void expect_same(const vg::Raster& tiled, const vg::Raster& direct, const std::string& what) {
    const Difference d = compare(tiled, direct);
    EXPECT_LE(d.worst, 16) << what << ": " << d.pixels << " pixels differ";
}

vg::Raster direct(const vg::Scene& scene, int w, int h, Point origin) {
    return vg::render_to_raster(scene, {w, h, kBase, Affine::translate(std::round(origin.x), std::round(origin.y))});
}

}  // namespace

TEST(CanvasTiles, TiledRenderEqualsADirectRenderAtAnyOffsetAndZoom) {
    const bool text = std::filesystem::exists(kFont);
    Canvas c(text);
    struct Case {
        double zoom, scale;
        Point origin;
    };
    const Case cases[] = {
        {1.0, 1.0, {100, 40}},
        {1.0, 1.0, {-300.4, -257.6}},  // a part of the page, rounded to whole pixels
        {1.7, 1.0, {13, 7}},
        {0.6, 2.0, {255.5, 256.5}},
        {3.0, 1.0, {-900, -1000}},
    };
    constexpr int W = 700, H = 520;
    for (const Case& k : cases) {
        tiles::TileCache cache;
        const vg::Scene& s = c.build(k.zoom, k.scale);
        const auto placed = cache.frame(0, k.zoom, k.scale, s, {}, k.origin, W, H, kBase);
        // Every pixel of the window is covered once: whole tiles from the rounded origin.
        EXPECT_EQ(cache.stats().rendered, placed.size());
        const vg::Raster tiled = tiles::composite(placed, W, H, kBase);
        expect_same(tiled, direct(s, W, H, k.origin), "zoom " + std::to_string(k.zoom) + " at " + std::to_string(k.origin.x));
    }
}

TEST(CanvasTiles, ScrollingDrawsNothingAndAnEditOnlyTheTilesItTouches) {
    Canvas c(std::filesystem::exists(kFont));
    tiles::TileCache cache;
    constexpr int W = 1024, H = 768;
    c.build(1.5, 1.0);
    cache.frame(0, 1.5, 1.0, c.scene, {}, {50, 20}, W, H, kBase);
    const std::size_t first = cache.stats().rendered;
    EXPECT_GT(first, 10u);

    // Scroll by whole tiles and by odd amounts: the tiles already drawn are only moved.
    for (const Point o : {Point{50, -236}, Point{50.4, -300.2}, Point{-1, -330}}) {
        c.build(1.5, 1.0);
        const auto placed = cache.frame(0, 1.5, 1.0, c.scene, {}, o, W, H, kBase);
        const std::size_t fresh = cache.stats().rendered;
        EXPECT_LE(fresh, 2u * (W / tiles::kTileSize + 2)) << "only the rows scrolled into view";
        expect_same(tiles::composite(placed, W, H, kBase), direct(c.scene, W, H, o), "scrolled");
    }
    c.build(1.5, 1.0);
    cache.frame(0, 1.5, 1.0, c.scene, {}, {-1, -330}, W, H, kBase);
    EXPECT_EQ(cache.stats().rendered, 0u) << "an unchanged frame draws nothing";

    // A small edit (the image moves a little) redraws the tiles around it, and they show it.
    auto& img = *c.page.objects[2].get_if<document::ImageObject>();
    img.xform = Affine::translate(4, 3) * img.xform;
    c.build(1.5, 1.0);
    const auto placed = cache.frame(0, 1.5, 1.0, c.scene, {}, {-1, -330}, W, H, kBase);
    EXPECT_GE(cache.stats().rendered, 1u);
    EXPECT_LE(cache.stats().rendered, 9u);
    expect_same(tiles::composite(placed, W, H, kBase), direct(c.scene, W, H, {-1, -330}), "after the edit");

    // A selection changes marks over the whole page box: still exact.
    c.page.select_only(1);
    c.build(1.5, 1.0);
    const auto selected = cache.frame(0, 1.5, 1.0, c.scene, {}, {-1, -330}, W, H, kBase);
    expect_same(tiles::composite(selected, W, H, kBase), direct(c.scene, W, H, {-1, -330}), "selected");

    // A new zoom or another page starts over.
    c.build(2.0, 1.0);
    cache.frame(0, 2.0, 1.0, c.scene, {}, {-1, -330}, W, H, kBase);
    EXPECT_EQ(cache.stats().rendered, cache.stats().visible);
    cache.frame(1, 2.0, 1.0, c.scene, {}, {-1, -330}, W, H, kBase);
    EXPECT_EQ(cache.stats().rendered, cache.stats().visible);
}

namespace {

// A grey picture made at any level straight from its source, counting what it was asked for.
struct CountedSource final : vg::Pixels::Source {
    std::uint32_t side = 600;
    mutable std::mutex mu;
    mutable std::vector<int> asked;
    mutable std::atomic<int> whole{0};
    vg::Pixels::Ptr filled(std::uint32_t n) const { return std::make_shared<vg::Pixels::Buffer>(std::size_t(n) * n * 4, 200); }
    vg::Pixels::Ptr make() const override {
        ++whole;
        return filled(side);
    }
    vg::Pixels::Ptr make_reduced(int level) const override {
        std::lock_guard lock(mu);
        asked.push_back(level);
        return filled((side + (1u << level) - 1) >> level);
    }
};

}  // namespace

TEST(CanvasTiles, ThePicturesOfTheTilesDrawnAgainAreMadeSideBySide) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: nothing runs side by side";
    vg::Scene scene;
    // In three tiles apart.
    const auto meeting = meeting_source::draw_meeting(scene, 3, 600, 20, 300, 20);
    tiles::TileCache cache;
    cache.frame(0, 1.0, 1.0, scene, {}, {0, 0}, 1024, 768, kBase);
    EXPECT_EQ(meeting->met, 3);
}

TEST(CanvasTiles, PicturesSpanningTilesAreMadeOnceEachAndAsSmallAsDrawn) {
    std::vector<std::shared_ptr<CountedSource>> sources;
    vg::Scene scene;
    for (int i = 0; i < 5; ++i) {
        sources.push_back(std::make_shared<CountedSource>());
        // 120 pixels square, straddling tile edges.
        scene.draw_image({600, 600, vg::Pixels::deferred(sources.back()), vg::next_image_id()},
                         Affine::translate(200 + 130 * i, 200 + 40 * i) * Affine::scale(0.2));
    }
    tiles::TileCache cache;
    constexpr int W = 1024, H = 768;
    const auto placed = cache.frame(0, 1.0, 1.0, scene, {}, {0, 0}, W, H, kBase);
    for (const auto& src : sources) {
        EXPECT_EQ(src->asked, std::vector<int>{2});
        EXPECT_EQ(src->whole, 0);
    }
    expect_same(tiles::composite(placed, W, H, kBase), direct(scene, W, H, {0, 0}), "pictures");
}

TEST(CanvasTiles, CommandBoxesReachStrokesAndStayInsideTheirLayers) {
    vg::Scene s;
    vg::Stroke wide;
    wide.width = 10;
    wide.join = vg::Join::Miter;
    wide.miter_limit = 4;
    geom::BezPath line;
    line.move_to({100, 100});
    line.line_to({200, 100});
    s.stroke(wide, Affine::identity(), vg::Color{}, std::nullopt, line);
    s.push_layer(vg::BlendMode::Normal, 0.5f, Affine::identity(), geom::rect_path({0, 0, 50, 50}));
    s.fill(vg::FillRule::NonZero, Affine::identity(), vg::Color{}, std::nullopt, geom::rect_path({40, 40, 300, 300}));
    s.fill(vg::FillRule::NonZero, Affine::identity(), vg::Color{}, std::nullopt, geom::rect_path({100, 100, 300, 300}));
    s.pop_layer();
    s.pop_layer();  // unbalanced: paints nowhere
    geom::BezPath bad;
    bad.move_to({0, 0});
    bad.line_to({std::nan(""), 1});
    s.fill(vg::FillRule::NonZero, Affine::identity(), vg::Color{}, std::nullopt, bad);

    const auto boxes = tiles::command_boxes(s, Affine::scale(2));
    ASSERT_EQ(boxes.size(), 7u);
    // Half the width times the miter limit, doubled by the device, plus the bleed.
    EXPECT_EQ(boxes[0], Rect(200 - 40 - 2, 200 - 40 - 2, 400 + 40 + 2, 200 + 40 + 2));
    EXPECT_EQ(boxes[1], Rect(-2, -2, 102, 102));
    EXPECT_EQ(boxes[2], Rect(78, 78, 102, 102)) << "cut to the layer";
    EXPECT_TRUE(boxes[3].is_empty()) << "wholly outside its layer";
    EXPECT_EQ(boxes[4], boxes[1]);
    EXPECT_TRUE(boxes[5].is_empty());
    EXPECT_TRUE(boxes[6].is_empty());
}

TEST(CanvasTiles, HashesTellCommandsApart) {
    vg::Scene s;
    const geom::BezPath r = geom::rect_path({0, 0, 10, 10});
    s.fill(vg::FillRule::NonZero, Affine::identity(), vg::Color{1, 0, 0, 1}, std::nullopt, r);
    s.fill(vg::FillRule::NonZero, Affine::identity(), vg::Color{1, 0, 0, 1}, std::nullopt, r);
    s.fill(vg::FillRule::EvenOdd, Affine::identity(), vg::Color{1, 0, 0, 1}, std::nullopt, r);
    s.fill(vg::FillRule::NonZero, Affine::translate(0.001, 0), vg::Color{1, 0, 0, 1}, std::nullopt, r);
    s.fill(vg::FillRule::NonZero, Affine::identity(), vg::Color{1, 0, 0, 0.99f}, std::nullopt, r);
    s.stroke(vg::Stroke{}, Affine::identity(), vg::Color{1, 0, 0, 1}, std::nullopt, r);
    const auto& c = s.commands();
    EXPECT_EQ(tiles::command_hash(c[0]), tiles::command_hash(c[1]));
    for (std::size_t i = 2; i < c.size(); ++i) EXPECT_NE(tiles::command_hash(c[0]), tiles::command_hash(c[i])) << i;
}

// One cache draws scene after scene (a new anchor each time, so every tile is drawn again) with
// the renderer's kept working state: layers left open, popped once too often or nested in the
// scene before must leave nothing behind, each scene's tiles equal a fresh cache's exactly.
TEST(CanvasTiles, AKeptRendererDrawsWhatAFreshOneDraws) {
    const auto fill = [](vg::Scene& s, Rect r, vg::Color c) {
        s.fill_rect(vg::FillRule::NonZero, Affine::identity(), c, std::nullopt, r);
    };
    const vg::Color red = vg::Color::rgb8(220, 30, 30), blue = vg::Color::rgb8(30, 30, 220);
    const std::function<void(vg::Scene&)> scenes[] = {
        // A half-transparent layer left open at the end.
        [&](vg::Scene& s) {
            fill(s, {0, 0, 300, 300}, red);
            s.push_layer(vg::BlendMode::Normal, 0.5f, Affine::identity(), geom::rect_path({20, 20, 280, 280}));
            fill(s, {0, 0, 300, 300}, blue);
        },
        // Plain fills, no layer.
        [&](vg::Scene& s) {
            fill(s, {10, 10, 200, 120}, blue);
            fill(s, {100, 60, 400, 300}, red);
        },
        // A pop with no push, then layers two deep, both closed.
        [&](vg::Scene& s) {
            s.pop_layer();
            s.push_layer(vg::BlendMode::Multiply, 0.8f, Affine::identity(), geom::rect_path({0, 0, 260, 260}));
            fill(s, {0, 0, 300, 300}, red);
            s.push_layer(vg::BlendMode::Normal, 0.3f, Affine::identity(), geom::rect_path({50, 50, 200, 200}));
            fill(s, {0, 0, 300, 300}, blue);
            s.pop_layer();
            s.pop_layer();
            fill(s, {240, 240, 300, 300}, blue);
        },
        // A layer whose clip cannot be drawn hides what it holds, and is closed.
        [&](vg::Scene& s) {
            s.push_layer(vg::BlendMode::Normal, 1.0f, Affine::scale(0), geom::rect_path({0, 0, 100, 100}));
            fill(s, {0, 0, 300, 300}, red);
            s.pop_layer();
            fill(s, {0, 0, 40, 40}, blue);
        },
    };
    constexpr int W = 520, H = 400;
    tiles::TileCache kept;
    std::uint32_t anchor = 0;
    for (int round = 0; round < 2; ++round)
        for (std::size_t k = 0; k < std::size(scenes); ++k) {
            vg::Scene s;
            scenes[k](s);
            const vg::Raster again = tiles::composite(kept.frame(++anchor, 1, 1, s, {}, {7, 9}, W, H, kBase), W, H, kBase);
            tiles::TileCache fresh;
            const vg::Raster first = tiles::composite(fresh.frame(0, 1, 1, s, {}, {7, 9}, W, H, kBase), W, H, kBase);
            const Difference d = compare(again, first);
            EXPECT_EQ(d.pixels, 0u) << "scene " << k << " in round " << round;
        }
}
