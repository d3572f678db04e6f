// The full-text column as a scene: background and clip per theme, separators, labels, frame
// backgrounds, text colours, skipped blocks, and the caret and selection of the edited block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_builder.h"
#include "model/document.h"
#include "render/immersive.h"
#include "render/scene_build.h"
#include "render/scene_test_util.h"
#include "temp_dir.h"
#include "text/richtext.h"
#include "text/text.h"

namespace {

using document::Document;
using document::FrameKind;
using document::Object;
using document::ParagraphText;
using geom::Affine;
using geom::Rect;
using immersive::ImmersiveTheme;
using immersive::Placed;
using scene_test::all;
using scene_test::box;
using scene_test::kinds;
using scene_test::rgba;

Object frame(std::string text, FrameKind kind, std::optional<document::FillStyle> background) {
    ParagraphText f;
    f.frame.kind = std::move(kind);
    f.frame.background = std::move(background);
    f.content = richtext::RichText::plain(std::move(text), 0, 10, scene_test::kBlue);
    f.content.paragraphs[0].runs[0].embedded = 0;
    return f;
}

// Two pages: a boxed frame with a red background and a body-kind frame (no flow, so both are
// shown) with a green one; then a frame on the second page. Text in the square test face,
// labels in the library's face, which is the same square face read from a file.
struct ImmersiveStack : ::testing::Test {
    test_files::TempDir dir;
    std::vector<std::uint8_t> face_bytes = [] {
        fontfix::FontRecipe s;
        s.glyphs = fontfix::basic_glyphs();
        return fontfix::build_font(s);
    }();
    text::FontLibrary fonts{{text::FontFace{"Square", dir.write("square.ttf", face_bytes), 0}}};
    std::vector<Document> pages = [this] {
        std::vector<Document> p(2);
        const auto blob = std::make_shared<const std::vector<std::uint8_t>>(face_bytes);
        for (Document& d : p) d.embedded_fonts = {blob};
        p[0].objects = {frame("AB AB", FrameKind::Box{100}, document::FillStyle::solid(scene_test::kRed)),
                        frame("BA", FrameKind::Page{100}, document::FillStyle::solid(scene_test::kGreen))};
        p[1].objects = {frame("VAV", FrameKind::Box{100}, std::nullopt)};
        return p;
    }();
    std::vector<const Document*> views{&pages[0], &pages[1]};
    immersive::LayoutCache cache;
    static constexpr double kS = 2, kW = 400, kH = 600, kOrigin = 40, kScale = 1.5;
    // Blocks at 40, 104 and 168 (24 high each).
    std::vector<Placed> blocks = immersive::placements(views, fonts, 200, kS, cache);

    vg::Scene draw(ImmersiveTheme theme, double scroll = 0, immersive::Current current = {},
                   std::size_t caret = 0, std::size_t sel_start = 0, std::size_t sel_end = 0) {
        vg::Scene scene;
        scene_build::immersive_stack(scene, views, blocks, current, scroll, kOrigin, kW, kH, kS, kScale, caret,
                                     sel_start, sel_end, theme, fonts);
        return scene;
    }
    void TearDown() override { scene_build::set_caret_visible(true); }
};

TEST_F(ImmersiveStack, ThemesColourBackgroundSeparatorsLabelsAndText) {
    ASSERT_EQ(blocks.size(), 3u);
    ASSERT_DOUBLE_EQ(blocks[1].top, 104);
    struct Case {
        ImmersiveTheme theme;
        vg::Color background, separator, label, text;
        bool frame_fill;
    };
    const Case cases[] = {
        {ImmersiveTheme::Colored, rgba(250, 250, 250), rgba(190, 190, 196), rgba(150, 150, 156), rgba(0, 0, 255), true},
        {ImmersiveTheme::Light, rgba(252, 252, 252), rgba(200, 200, 206), rgba(150, 150, 156), rgba(28, 28, 30), false},
        {ImmersiveTheme::Dark, rgba(30, 30, 34), rgba(78, 78, 88), rgba(140, 140, 150), rgba(222, 222, 228), false},
    };
    const Affine T = Affine::scale(kScale);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.theme));
        const vg::Scene scene = draw(c.theme);
        const std::vector<std::string> k = kinds(scene);
        ASSERT_GE(k.size(), 3u);
        EXPECT_EQ(k[0], "fill");
        EXPECT_EQ(k[1], "push");
        EXPECT_EQ(k.back(), "pop");
        const auto fills = all<vg::FillCmd>(scene);
        EXPECT_EQ(std::get<vg::Color>(fills[0]->paint), c.background);
        EXPECT_EQ(fills[0]->transform, T);
        EXPECT_EQ(box(fills[0]->path), (Rect{0, 0, kW, kH}));
        const auto push = all<vg::PushLayerCmd>(scene);
        ASSERT_EQ(push.size(), 1u);
        EXPECT_EQ(push[0]->transform, T);
        EXPECT_EQ(box(push[0]->clip), (Rect{0, kOrigin, kW, kH}));

        // One dashed separator per block, 18 above it, across the insets.
        const auto strokes = all<vg::StrokeCmd>(scene);
        ASSERT_EQ(strokes.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const vg::StrokeCmd& s = *strokes[i];
            EXPECT_EQ(std::get<vg::Color>(s.paint), c.separator);
            EXPECT_EQ(s.style.dashes, (std::vector<double>{5, 4}));
            EXPECT_EQ(s.style.cap, vg::Cap::Round);
            EXPECT_EQ(s.style.width, 1);
            const double y = blocks[i].top + kOrigin - 18;
            EXPECT_EQ(box(s.path), (Rect{48, y, kW - 48, y}));
            EXPECT_EQ(s.transform, T);
        }

        // Labels at 11 points, unscaled; text at its own size under the block's scale.
        std::size_t labels = 0, texts = 0;
        for (const vg::GlyphRunCmd* g : all<vg::GlyphRunCmd>(scene)) {
            if (g->size == 11.0f) {
                ++labels;
                EXPECT_EQ(g->color, c.label);
                EXPECT_DOUBLE_EQ(g->transform.a, kScale);
            } else {
                ++texts;
                EXPECT_EQ(g->size, 10.0f);
                EXPECT_EQ(g->color, c.text);
                EXPECT_DOUBLE_EQ(g->transform.a, kScale * kS);
                EXPECT_DOUBLE_EQ(g->transform.e, kScale * 48);
            }
        }
        EXPECT_GE(labels, 3u);
        EXPECT_GE(texts, 3u);

        // The boxed frame's background behind its block; never the body frame's.
        std::vector<Rect> painted;
        for (std::size_t i = 1; i < fills.size(); ++i)
            if (std::get_if<vg::Color>(&fills[i]->paint) &&
                std::get<vg::Color>(fills[i]->paint) == rgba(255, 0, 0))
                painted.push_back(box(fills[i]->path));
        if (c.frame_fill) EXPECT_EQ(painted, (std::vector<Rect>{{48, 80, kW - 48, 104}}));
        else EXPECT_TRUE(painted.empty());
        for (std::size_t i = 1; i < fills.size(); ++i)
            if (const auto* col = std::get_if<vg::Color>(&fills[i]->paint)) EXPECT_NE(*col, rgba(0, 255, 0));
    }
    // An unknown theme code draws as Colored.
    EXPECT_EQ(draw(immersive::theme_of(7)), draw(ImmersiveTheme::Colored));
}

TEST_F(ImmersiveStack, ClipLayerClosesWithoutBlocks) {
    blocks.clear();
    EXPECT_EQ(kinds(draw(ImmersiveTheme::Dark)), (std::vector<std::string>{"fill", "push", "pop"}));
}

TEST_F(ImmersiveStack, BlocksOutOfViewAreSkipped) {
    // On screen a block's top is at top + 40 − scroll; it is drawn unless that lies below 600 or
    // the block ends more than 40 above the origin (above 0).
    struct Case {
        double scroll;
        std::vector<double> separators;  // y of the separators drawn
    };
    const Case cases[] = {
        {0, {62, 126, 190}},
        {104, {-42, 22, 86}},  // the first block ends exactly at 0
        {105, {21, 85}},
        {-520, {582}},         // the first block's top exactly at the bottom
        {-521, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> got;
        const vg::Scene scene = draw(ImmersiveTheme::Light, c.scroll);
        for (const vg::StrokeCmd* s : all<vg::StrokeCmd>(scene))
            got.push_back(box(s->path).y0);
        EXPECT_EQ(got, c.separators) << c.scroll;
    }
}

TEST_F(ImmersiveStack, EditedBlockShowsSelectionAndCaret) {
    const immersive::Current current{0, immersive::Path{0}};
    auto carets = [](const vg::Scene& scene) {
        std::vector<const vg::StrokeCmd*> out;
        for (const vg::StrokeCmd* s : all<vg::StrokeCmd>(scene))
            if (s->style.dashes.empty()) out.push_back(s);
        return out;
    };
    const vg::Scene with_caret = draw(ImmersiveTheme::Colored, 0, current, 2);
    const auto c = carets(with_caret);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->style.width, 1.2);
    EXPECT_EQ(c[0]->style.cap, vg::Cap::Round);
    EXPECT_EQ(std::get<vg::Color>(c[0]->paint), rgba(40, 120, 230));
    EXPECT_EQ(c[0]->transform, Affine::scale(kScale) * Affine::translate(48, 80) * Affine::scale(kS));
    const Rect caret_box = box(c[0]->path);
    EXPECT_GT(caret_box.x0, 0);  // after two characters
    EXPECT_GT(caret_box.y1, caret_box.y0);

    scene_build::set_caret_visible(false);
    EXPECT_TRUE(carets(draw(ImmersiveTheme::Colored, 0, current, 2)).empty());
    // A selection is drawn whatever the blink.
    const vg::Scene selected = draw(ImmersiveTheme::Colored, 0, current, 4, 1, 4);
    std::size_t selection_fills = 0;
    for (const vg::FillCmd* f : all<vg::FillCmd>(selected))
        if (std::get<vg::Color>(f->paint) == rgba(40, 120, 230, 70)) ++selection_fills;
    EXPECT_EQ(selection_fills, 1u);
    scene_build::set_caret_visible(true);

    // Only the block at the current page and path is the edited one.
    EXPECT_TRUE(carets(draw(ImmersiveTheme::Colored, 0, {2, immersive::Path{0}}, 2)).empty());
    EXPECT_TRUE(carets(draw(ImmersiveTheme::Colored, 0, {0, std::nullopt}, 2)).empty());
    EXPECT_TRUE(carets(draw(ImmersiveTheme::Colored, 0, {0, immersive::Path{0, 1}}, 2)).empty());
    const vg::Scene on_second_page = draw(ImmersiveTheme::Dark, 0, {1, immersive::Path{0}}, 1);
    const auto second_page = carets(on_second_page);
    ASSERT_EQ(second_page.size(), 1u);
    EXPECT_EQ(second_page[0]->transform, Affine::scale(kScale) * Affine::translate(48, 208) * Affine::scale(kS));
}

TEST_F(ImmersiveStack, BlockOfAMissingPageDrawsWithoutFontsOrBackground) {
    blocks[0].page = 9;
    const vg::Scene scene = draw(ImmersiveTheme::Colored);
    for (const vg::FillCmd* f : all<vg::FillCmd>(scene))
        if (const auto* col = std::get_if<vg::Color>(&f->paint)) EXPECT_NE(*col, rgba(255, 0, 0));
    // Its separator and label are still there.
    EXPECT_EQ(all<vg::StrokeCmd>(scene).size(), 3u);
}

}  // namespace
