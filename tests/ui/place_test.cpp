// Placing images and SVG drawings from the Import submenu: size limits, the view's centre, the
// stored format, unusable files, and one undo step for what was placed.
#include "ui/files/place.h"

#include <gtest/gtest.h>

#include "model/history.h"
#include "render/image_io.h"

namespace {

// Fills every channel of every pixel, alpha included, with 200 and returns the encoded PNG. The
// width is widened to size_t before multiplying, so the buffer size is not computed in 32 bits.
// The encoder's result is dereferenced unchecked, so a failed encoding is not reported as a test
// failure here.
std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4, 200);
    return *image_io::encode_png(px, w, h, 1);
}

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// The view: zoomed 4× and scrolled, so that the centre of the view is not the page's.
view::Viewport zoomed() {
    // The page point under the centre is (view_centre - offset) / zoom, here (640 + 400) / 4 = 260
    // and (400 + 800) / 4 = 300.
    view::Viewport v;
    v.zoom = 4;
    v.offset = {-400, -800};
    v.view_centre = {640, 400};
    return v;
}

// Unites the boxes of the objects from index `from` to the end, so a test can leave out what the
// document held before placing.
geom::Rect bounds(const document::Document& d, std::size_t from) {
    // Starts inside out, so the first box replaces all four sides. With no objects in range the
    // inverted rectangle is returned as it is.
    geom::Rect r{1e9, 1e9, -1e9, -1e9};
    for (std::size_t i = from; i < d.objects.size(); ++i) {
        const geom::Rect b = d.objects[i].bbox();
        r = {std::min(r.x0, b.x0), std::min(r.y0, b.y0), std::max(r.x1, b.x1), std::max(r.y1, b.y1)};
    }
    return r;
}

TEST(Place, PlacementIsThePagePointUnderTheViewCentre) {
    EXPECT_EQ(ui::placement_point(zoomed()), (geom::Point{(640 + 400) / 4.0, (400 + 800) / 4.0}));
}

TEST(Place, ImagesShrinkToTheLimitAndKeepTheirBytes) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        // An image is fitted so that its longer side is at most 320, and is never enlarged: 2000 x
        // 1000 scales by 0.16 to 320 x 160, 10 x 640 by 0.5 to 5 x 320, and 100 x 50 stays as it
        // is.
        double want_w, want_h;
    } cases[] = {{"photo", 2000, 1000, 320, 160}, {"icon", 100, 50, 100, 50}, {"tall", 10, 640, 5, 320}};
    const view::Viewport v = zoomed();
    const geom::Point c = ui::placement_point(v);
    for (const Case& k : cases) {
        document::Document d;
        const auto file = png(k.w, k.h);
        ASSERT_TRUE(ui::place_image_bytes(d, v, file)) << k.name;
        ASSERT_EQ(d.objects.size(), 1u);
        const geom::Rect b = bounds(d, 0);
        EXPECT_NEAR(b.x1 - b.x0, k.want_w, 1e-9) << k.name;
        EXPECT_NEAR(b.y1 - b.y0, k.want_h, 1e-9) << k.name;
        EXPECT_NEAR((b.x0 + b.x1) / 2, c.x, 1e-9) << k.name;
        EXPECT_NEAR((b.y0 + b.y1) / 2, c.y, 1e-9) << k.name;
        const auto* img = d.objects[0].get_if<document::ImageObject>();
        ASSERT_TRUE(img);
        EXPECT_EQ(img->ext, "png");  // by its bytes, whatever the file was called
        // The stored data must equal the input byte for byte, so shrinking changes only the size
        // on the page and not the pixels.
        EXPECT_EQ(*img->data, file);
        EXPECT_EQ(d.selection, std::vector<std::size_t>{0});
    }
}

TEST(Place, SvgDrawingsScaleToFourHundred) {
    struct Case {
        const char* svg;
        // Drawings, unlike images, are also enlarged: 20 x 10 grows 20 times to 400 x 200. The two
        // rectangles of the second case cover 2000 x 1000 together and shrink to a fifth, so the
        // scale comes from the union of the shapes and not from each one.
        double want_w, want_h;
    } cases[] = {
        {"<svg xmlns='http://www.w3.org/2000/svg'><rect width='20' height='10'/></svg>", 400, 200},
        {"<svg xmlns='http://www.w3.org/2000/svg'><rect width='1000' height='1000'/>"
         "<rect x='1000' y='0' width='1000' height='500'/></svg>",
         400, 200},
    };
    const view::Viewport v = zoomed();
    const geom::Point c = ui::placement_point(v);
    for (const Case& k : cases) {
        document::Document d;
        // An object already on the page, at index 0. Measuring from index 1 keeps it out of the
        // box, which it would otherwise stretch towards the origin.
        d.push_object(document::Object(document::VectorPath::rect({0, 0}, {5, 5}, std::nullopt, std::nullopt, 1)));
        ASSERT_TRUE(ui::place_svg_bytes(d, v, bytes(k.svg)));
        const geom::Rect b = bounds(d, 1);
        EXPECT_NEAR(b.x1 - b.x0, k.want_w, 1e-3) << k.svg;
        EXPECT_NEAR(b.y1 - b.y0, k.want_h, 1e-3) << k.svg;
        EXPECT_NEAR((b.x0 + b.x1) / 2, c.x, 1e-3);
        EXPECT_NEAR((b.y0 + b.y1) / 2, c.y, 1e-3);
    }
}

TEST(Place, UnusableFilesChangeNothing) {
    document::Document d;
    const document::Document before = d;
    const view::Viewport v;
    EXPECT_FALSE(ui::place_image_bytes(d, v, bytes("just some text\n")));
    EXPECT_FALSE(ui::place_image_bytes(d, v, {}));
    EXPECT_FALSE(ui::place_svg_bytes(d, v, bytes("just some text\n")));
    // Well-formed SVG whose only content is text also counts as unusable, so the call must fail
    // and not place an empty drawing.
    EXPECT_FALSE(ui::place_svg_bytes(d, v, bytes("<svg xmlns='http://www.w3.org/2000/svg'><text>t</text></svg>")));
    EXPECT_TRUE(history::edited_eq(d, before));
    EXPECT_EQ(d.objects.size(), 0u);
}

TEST(Place, OneUndoRemovesWhatWasPlaced) {
    document::Document d;
    d.push_object(document::Object(document::VectorPath::rect({0, 0}, {5, 5}, std::nullopt, std::nullopt, 1)));
    // Built after the first push, so that rectangle belongs to the baseline and the undo below
    // must leave it in place.
    history::History h(d);
    const std::size_t before = d.objects.size();
    ASSERT_TRUE(ui::place_svg_bytes(
        d, view::Viewport{},
        bytes("<svg xmlns='http://www.w3.org/2000/svg'><rect width='2' height='2'/><circle cx='5' cy='5' r='1'/>"
              "<path d='M0 0 L4 4'/></svg>")));
    // Each of the three shapes becomes an object of its own, yet the single checkpoint below
    // gathers them into one step, so one undo goes from 4 objects back to 1.
    EXPECT_EQ(d.objects.size(), before + 3);
    ASSERT_TRUE(h.checkpoint(d, false));  // the frame's checkpoint
    ASSERT_TRUE(h.undo(d));
    EXPECT_EQ(d.objects.size(), before);
}

}  // namespace
