// A whole page through the scene builder and the Cairo renderer: frames, a table, a gradient and
// a shadowed image, with real text in DejaVu Sans.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/document_object.h"
#include "render/scene_build.h"
#include "render/scene_test_util.h"
#include "text/laid_out.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using geom::Affine;
using geom::Rect;

// Builds a 600 by 400 page of document objects, turns them into one vector scene, renders it and
// judges the result by counting dark pixels. The text is black and the other colours set here are
// light, so a dark pixel stands for text, and its position tells which object drew it. The helpers
// lay text out before an object joins the page, because drawing takes the finished layout from the
// object. A second render of the same commands without the glyph runs then shows that the darkness
// came from the text.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Repeats "words page page" in a cycle of three, so the spaces give the layout places to break
// lines; a count of 2 gives "words page ".
richtext::RichText words(int count, double size) {
    std::string text;
    for (int i = 0; i < count; ++i) text += i % 3 ? "page " : "words ";
    return richtext::RichText::plain(text, 0, size, color::Hsva::from_srgb(0, 0, 0));
}

// The height comes from the height argument and not from the rectangle, whose bottom edge is
// ignored here. With no height the frame follows its text, which is why the caller can pass a
// rectangle with equal top and bottom.
document::Object text_frame(const text::FontLibrary& fonts, Rect at, std::optional<double> height,
                            richtext::RichText content) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{at.width()};
    f.frame.height = height;
    f.frame.inset = 4;
    f.frame.border = document::FrameBorder{color::Hsva::from_srgb(160, 160, 160), 1, 0, 0};
    f.xform = Affine::translate(at.x0, at.y0);
    f.content = std::move(content);
    // The layout is made from the content already stored in the frame and at the frame's usable
    // width, so the kind and inset must be set before this step.
    f.layout = std::make_shared<const text_layout::LaidOut>(
        text_layout::layout(f.content, fonts, {}, f.frame.usable_width()));
    return document::Object(std::move(f));
}

// All three channels must be below 80. The grey borders at 160 and 150 fail this, as do the pale
// fills, while the solid parts of black glyphs pass.
bool dark(const scene_test::Px& p) { return p.r < 80 && p.g < 80 && p.b < 80; }

}  // namespace

TEST(PageRendering, TextIsDrawnFromGlyphRunsInsideItsFrames) {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "DejaVu Sans is not installed";
    const text::FontLibrary fonts(std::vector<text::FontFace>{{"DejaVu Sans", kFont, 0}});
    // Stops here if the font file exists but gives no data, since the pixel counts below would
    // then fail for an unrelated reason.
    ASSERT_TRUE(fonts.font_data(0));

    // Objects are drawn in the order they are added, so the gradient has to come first or it would
    // cover the rest.
    std::vector<document::Object> page;
    // A light gradient behind everything.
    page.push_back(document::VectorPath::rect(
        {0, 0}, {600, 400},
        document::FillStyle::Linear{color::Hsva::from_srgb(255, 250, 220), color::Hsva::from_srgb(220, 235, 255), {}, {}},
        std::nullopt, 1));
    // A light image with a drop shadow.
    document::ImageObject img;
    img.image.width = img.image.height = 4;
    // 64 bytes are 4 by 4 pixels with 4 channels each. Every byte is 210, alpha included, so the
    // image is slightly see-through.
    img.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(64, std::uint8_t(210));
    img.image.id = vg::next_image_id();
    img.xform = Affine::translate(420, 250) * Affine::scale(30);
    img.shadow = document::Shadow{};
    page.push_back(document::Object(img));

    // A frame as tall as its text, and one 30 high whose text mostly overflows.
    page.push_back(text_frame(fonts, {30, 20, 250, 20}, std::nullopt, words(40, 11)));
    // The height is known only after layout, so the box is read back from the object; it is a copy
    // and survives later growth of the page vector.
    const Rect free_frame = page.back().bbox();
    const Rect fixed_frame{30, 200, 250, 230};
    page.push_back(text_frame(fonts, fixed_frame, 30.0, words(80, 11)));
    // Makes sure that the text is far taller than the 30 high frame. Otherwise the check for dark
    // pixels outside the frames would say nothing about clipping.
    ASSERT_GT(page.back().get_if<document::ParagraphText>()->layout->height, 100);

    document::TableObject table;
    table.col_widths = {90, 90};
    table.row_heights = {40, 40};
    for (int r = 0; r < 2; ++r) {
        table.cells.emplace_back();
        for (int c = 0; c < 2; ++c) {
            document::TableCell cell;
            cell.content = words(2, 10);
            cell.layout = std::make_shared<const text_layout::LaidOut>(
                text_layout::layout(cell.content, fonts, {}, 84));
            // Only the cells (0,1) and (1,0) get a background, so text is drawn both with and
            // without a cell fill.
            if ((r + c) % 2) cell.bg = document::FillStyle::solid(color::Hsva::from_srgb(230, 240, 230));
            table.cells.back().push_back(cell);
        }
    }
    table.internal = table.external = document::FrameBorder{color::Hsva::from_srgb(150, 150, 150), 1, 0, 4};
    table.xform = Affine::translate(300, 40);
    page.push_back(document::Object(table));
    // Two columns of 90 from x 300 end at 480, and two rows of 40 from y 40 end at 120.
    const Rect table_box{300, 40, 480, 120};

    vg::Scene scene;
    for (const auto& obj : page) scene_build::draw_object(scene, obj, fonts, {}, Affine::identity(), {});
    // Two frames and four table cells hold text, and each must give at least one glyph run.
    EXPECT_GE(scene_test::all<vg::GlyphRunCmd>(scene).size(), 6u);

    vg::CairoRenderer renderer;
    const vg::RenderTarget target{600, 400, {1, 1, 1, 1}, Affine::identity()};
    ASSERT_TRUE(renderer.render(scene, target));
    const vg::Raster& r = renderer.raster();

    int in_free = 0, in_fixed = 0, in_table = 0, elsewhere = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            if (!dark(scene_test::pixel(r, x, y))) continue;
            // Tests the centre of the pixel, so a pixel on a box edge is counted by where its
            // middle lies.
            const geom::Point p{x + 0.5, y + 0.5};
            if (free_frame.contains(p)) ++in_free;
            else if (fixed_frame.contains(p)) ++in_fixed;
            else if (table_box.contains(p)) ++in_table;
            else ++elsewhere;
        }
    // These are loose lower limits, not exact counts, so small differences in glyph rendering
    // don't matter.
    EXPECT_GT(in_free, 300);
    EXPECT_GT(in_fixed, 100);
    EXPECT_GT(in_table, 50);
    EXPECT_EQ(elsewhere, 0) << "nothing dark outside the frames: the fixed frame's overflow is cut";

    // Without its glyph runs the page has no dark pixel at all: the text is drawn from them.
    vg::Scene no_glyphs;
    // Copies the commands in order and keeps the layers, so each push still has its pop. The last
    // branch takes whatever is left as a pop, so a new command type needs its own branch here.
    for (const vg::Command& c : scene.commands())
        if (!std::holds_alternative<vg::GlyphRunCmd>(c)) {
            if (const auto* f = std::get_if<vg::FillCmd>(&c)) no_glyphs.fill(f->rule, f->transform, f->paint, f->paint_transform, f->path);
            else if (const auto* s = std::get_if<vg::StrokeCmd>(&c)) no_glyphs.stroke(s->style, s->transform, s->paint, s->paint_transform, s->path);
            else if (const auto* i = std::get_if<vg::ImageCmd>(&c)) no_glyphs.draw_image(i->image, i->transform);
            else if (const auto* l = std::get_if<vg::PushLayerCmd>(&c)) no_glyphs.push_layer(l->blend, l->alpha, l->transform, l->clip);
            else no_glyphs.pop_layer();
        }
    ASSERT_TRUE(renderer.render(no_glyphs, target));
    int remaining = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) remaining += dark(scene_test::pixel(renderer.raster(), x, y));
    EXPECT_EQ(remaining, 0);
}
