// Object drawing: what draw_object and its helpers record into the scene.
#include "render/scene_build.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/brush.h"
#include "model/document_object.h"
#include "render/scene_test_util.h"
#include "text/text.h"

namespace {

using geom::Affine;
using geom::Point;
using geom::Rect;
using scene_test::kRed;
using scene_test::kBlue;
using scene_test::kBlack;
using scene_test::all;
using scene_test::box;
using scene_test::kinds;
using Kinds = std::vector<std::string>;


struct Drawer {
    text::FontLibrary fonts;
    // Stays empty in these tests: the brush ids 0, 1 and 12 resolve without an entry here, and 999
    // is an id that nothing defines.
    std::vector<brush::BrushDef> brushes;
    vg::Scene scene;

    // The returned scene is overwritten by the next draw. With the default identity view, recorded
    // transforms hold just what the object itself contributes.
    const vg::Scene& draw(const document::Object& obj, const Affine& view = {}) {
        scene.reset();
        scene_build::draw_object(scene, obj, fonts, {}, view, brushes);
        return scene;
    }
};

document::VectorPath filled_rect(Rect r) {
    return document::VectorPath::rect({r.x0, r.y0}, {r.x1, r.y1}, document::FillStyle::solid(kRed),
                                      std::nullopt, 1.0);
}

// An open corner: right along y = 30, then down, stroked 10 wide.
document::VectorPath corner_path() {
    // There is no fill, so a fill recorded for this path comes from an arrowhead, a brush or a
    // shadow. The curve's box is 30 to 90 both ways, and the stroke reaches 5 further.
    document::VectorPath p;
    p.anchors = {{{30, 30}}, {{90, 30}}, {{90, 90}}};
    p.stroke = kBlack;
    p.stroke_on = true;
    p.stroke_width = 10;
    return p;
}

document::Object with_opacity(document::Object o, float opacity, std::uint8_t blend = 0) {
    // Changes the copy passed in, so the caller's object stays as it was. The generic lambda needs
    // an opacity and a blend member in every kind of object to compile.
    std::visit([&](auto& v) {
        v.opacity = opacity;
        v.blend = blend;
    }, o.kind);
    return o;
}

}  // namespace

TEST(ObjectDrawing, LayerOnlyBelowFullOpacityOrForABlend) {
    struct Case {
        float opacity;
        std::uint8_t blend;
        bool layer;
        vg::BlendMode mode;
        float alpha;
    };
    // The switch lies between 0.998 and 0.999: from 0.999 up the object is recorded directly,
    // below that it gets a layer. A blend code other than 0 forces a layer even at full opacity,
    // and so does the unknown code 9. In the cases without a layer, mode and alpha are not read.
    const Case cases[] = {
        {1.0f, 0, false, {}, 0},
        {0.9995f, 0, false, {}, 0},
        {0.999f, 0, false, {}, 0},
        {0.998f, 0, true, vg::BlendMode::Normal, 0.998f},
        {0.5f, 3, true, vg::BlendMode::Overlay, 0.5f},
        {1.0f, 1, true, vg::BlendMode::Multiply, 1.0f},
        {1.0f, 5, true, vg::BlendMode::Lighten, 1.0f},
        {1.0f, 9, true, vg::BlendMode::Normal, 1.0f},  // codes above 5 draw as Normal
    };
    Drawer d;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opacity << " blend " << int(c.blend));
        const vg::Scene& s = d.draw(with_opacity(filled_rect({10, 20, 50, 40}), c.opacity, c.blend));
        if (!c.layer) {
            EXPECT_EQ(kinds(s), (Kinds{"fill"}));
            continue;
        }
        ASSERT_EQ(kinds(s), (Kinds{"push", "fill", "pop"}));
        const auto* push = all<vg::PushLayerCmd>(s)[0];
        EXPECT_EQ(push->blend, c.mode);
        EXPECT_FLOAT_EQ(push->alpha, c.alpha);
    }
}

TEST(ObjectDrawing, LayerClipIsTheDrawnAreaGrownByTwoPoints) {
    auto stroked = [](double width, std::uint8_t join, std::uint8_t cap) {
        document::VectorPath p = filled_rect({10, 20, 50, 40});
        p.stroke_on = true;
        p.stroke = kBlack;
        p.stroke_width = width;
        p.join = join;
        p.cap = cap;
        return p;
    };
    document::VectorPath open_square_cap = corner_path();
    open_square_cap.cap = 2;
    struct Case {
        const char* name;
        document::VectorPath path;
        Rect clip;
    };
    // A square cap goes 5 past the end and 5 to each side, so its corner lies 5 × √2 ≈ 7.07 from
    // the end point. That bound holds for an end pointing in any direction.
    const double sq = 5 * std::sqrt(2.0);
    // Each clip is the path's box, plus the stroke's reach, plus 2. At width 10, round and bevel
    // joins reach 5, so x0 is 10 - 5 - 2 = 3. A mitre is allowed its full limit of 4 × 5 = 20, so
    // x0 is 10 - 20 - 2 = -12, although right-angled corners need less.
    const Case cases[] = {
        {"fill only", filled_rect({10, 20, 50, 40}), {8, 18, 52, 42}},
        {"hairline", stroked(0, 0, 0), {8, 18, 52, 42}},
        {"round joins", stroked(10, 0, 0), {3, 13, 57, 47}},
        {"bevel joins", stroked(10, 2, 1), {3, 13, 57, 47}},
        {"mitred joins reach 4 half-widths", stroked(10, 1, 0), {-12, -2, 72, 62}},
        {"square caps", open_square_cap, {30 - sq - 2, 30 - sq - 2, 90 + sq + 2, 90 + sq + 2}},
    };
    Drawer d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vg::Scene& s = d.draw(with_opacity(c.path, 0.5f));
        ASSERT_EQ(kinds(s).front(), "push");
        const Rect clip = box(all<vg::PushLayerCmd>(s)[0]->clip);
        EXPECT_NEAR(clip.x0, c.clip.x0, 1e-9);
        EXPECT_NEAR(clip.y0, c.clip.y0, 1e-9);
        EXPECT_NEAR(clip.x1, c.clip.x1, 1e-9);
        EXPECT_NEAR(clip.y1, c.clip.y1, 1e-9);
    }

    // Arrowheads lie inside the clip, 2 points in.
    document::VectorPath arrow = corner_path();
    arrow.arrow_end = 1;
    const auto heads = arrow.arrowheads();
    ASSERT_EQ(heads.size(), 1u);
    const Rect head = box(heads[0]);
    const Rect clip = box(all<vg::PushLayerCmd>(d.draw(with_opacity(arrow, 0.5f)))[0]->clip);
    // Inequalities, as the clip must hold the stroke as well and may be larger than the arrowhead
    // needs.
    EXPECT_LE(clip.x0, head.x0 - 2);
    EXPECT_LE(clip.y0, head.y0 - 2);
    EXPECT_GE(clip.x1, head.x1 + 2);
    EXPECT_GE(clip.y1, head.y1 + 2);
}

TEST(ObjectDrawing, GroupLayerClipHoldsChildrenStrokesAndShadows) {
    document::VectorPath child = corner_path();
    child.shadow = document::Shadow{6, 8, 2, kBlack};
    document::Group g;
    g.children = {document::Object(child)};
    g.opacity = 0.5f;
    Drawer d;
    const vg::Scene& s = d.draw(document::Object(g));
    ASSERT_EQ(kinds(s).front(), "push");
    const Rect clip = box(all<vg::PushLayerCmd>(s)[0]->clip);
    // The stroke reaches 5 beyond the corner; its shadow 6 and 8 further, plus its blur.
    EXPECT_LE(clip.x1, 90 + 5 + 6 + 2 + 2 + 1e-9);
    EXPECT_GE(clip.x1, 90 + 5 + 6 + 2 + 2 - 1e-9);
    EXPECT_NEAR(clip.y1, 90 + 5 + 8 + 2 + 2, 1e-9);
    // The shadow moves right and down: its left edge, 30 - 5 + 6 - 2 = 29, lies inside the
    // stroke's edge at 25. So this side is set by the stroke and the margin alone, 25 - 2 = 23.
    EXPECT_NEAR(clip.x0, 30 - 5 - 2, 1e-9);
}

TEST(ObjectDrawing, SemiTransparentWideStrokeIsNotCut) {
    // Mitred corner and an arrowhead, both well beyond the curve's box grown by 2.
    document::VectorPath p = corner_path();
    p.join = 1;
    p.cap = 1;
    p.arrow_end = 1;
    Drawer d;
    // Renders on white at one pixel per point. The raster is returned by value, so the three
    // results can be compared although each draw clears the shared scene.
    auto render = [&](float opacity) {
        return vg::render_to_raster(d.draw(with_opacity(p, opacity)),
                                    {130, 130, {1, 1, 1, 1}, Affine::identity()});
    };
    const vg::Raster opaque = render(1.0f), almost = render(0.99f), half = render(0.5f);
    int outside_old_clip = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 130; ++x) {
            const int v = scene_test::pixel(opaque, x, y).r;
            // Black at 0.99 over white gives about 2.55 instead of 0, hence the tolerance of 3. At
            // 0.5 the distance from white is halved: 0 becomes 127.5 and 255 stays 255. A stroke
            // cut by its layer would leave white there and miss by far.
            ASSERT_NEAR(scene_test::pixel(almost, x, y).r, v, 3) << x << "," << y;
            ASSERT_NEAR(scene_test::pixel(half, x, y).r, 255 - (255 - v) / 2.0, 2) << x << "," << y;
            // Counts dark pixels, taken at their centres, outside the box of 28 to 92. Without
            // enough of them the comparisons above would prove nothing about the clip.
            if (v < 128 && !Rect(28, 28, 92.0001, 92.0001).contains({x + 0.5, y + 0.5})) ++outside_old_clip;
        }
    EXPECT_GT(outside_old_clip, 20) << "the stroke reaches beyond the curve's box grown by 2";
}

TEST(ObjectDrawing, ShadowFillThenFourHaloStrokesAboveBlur005) {
    struct Case {
        double blur;
        Kinds expected;
    };
    // The first fill is the shadow and the last is the object, with the halo between them. A blur
    // of 0.05 or a negative one gives no halo.
    const Case cases[] = {
        {0.05, {"fill", "fill"}},
        {-3, {"fill", "fill"}},
        {0.06, {"fill", "stroke", "stroke", "stroke", "stroke", "fill"}},
    };
    Drawer d;
    const Affine view = Affine::scale(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blur);
        document::VectorPath p = filled_rect({10, 20, 50, 40});
        p.shadow = document::Shadow{3, 4, c.blur, color::Hsva{0, 0, 0, 0.38f}};
        const vg::Scene& s = d.draw(document::Object(p), view);
        ASSERT_EQ(kinds(s), c.expected);
        const auto* shadow = all<vg::FillCmd>(s)[0];
        // The offset is applied before the view, in document units, so at scale 2 it moves the
        // shadow by 6 and 8 pixels.
        EXPECT_EQ(shadow->transform, view * Affine::translate(3, 4));
        // The alpha is 0.38 × 255 = 96.9, rounded to 97.
        EXPECT_EQ(std::get<vg::Color>(shadow->paint), scene_test::rgba(0, 0, 0, 97));
        const auto strokes = all<vg::StrokeCmd>(s);
        // For blur 0.06 the widths are 0.03, 0.06, 0.09 and 0.12: the widest is twice the blur, so
        // it reaches one blur beyond the edge. The weights fall from 0.8 to 0.2, which gives the
        // first halo an alpha of 0.8 × 0.380 × 0.45 ≈ 0.137.
        for (std::size_t k = 0; k < strokes.size(); ++k) {
            EXPECT_NEAR(strokes[k]->style.width, (k + 1) * 0.5 * c.blur, 1e-12);
            EXPECT_FLOAT_EQ(std::get<vg::Color>(strokes[k]->paint).a,
                            float((1 - (k + 1) / 5.0) * (97 / 255.0) * 0.45));
            EXPECT_EQ(strokes[k]->transform, shadow->transform);
        }
    }

    // A semi-transparent object's shadow is drawn outside its layer, at full alpha.
    document::VectorPath p = filled_rect({10, 20, 50, 40});
    p.shadow = document::Shadow{3, 4, 0, color::Hsva{0, 0, 0, 0.38f}};
    const vg::Scene& s = d.draw(with_opacity(document::Object(p), 0.5f));
    EXPECT_EQ(kinds(s), (Kinds{"fill", "push", "fill", "pop"}));
    EXPECT_EQ(std::get<vg::Color>(all<vg::FillCmd>(s)[0]->paint).a, 97 / 255.0f);
}

TEST(ObjectDrawing, BrushReplacesStrokeArrowheadsAndDashes) {
    document::VectorPath base = corner_path();
    base.stroke = kBlue;
    base.arrow_end = 1;
    base.dash = std::vector<double>{4, 2};
    struct Case {
        const char* name;
        std::optional<std::uint32_t> brush;
        bool stroke_on;
        Kinds expected;
    };
    const std::uint32_t tapered = 1, plain = 0, spray = 12;
    // A brush that resolves is drawn even with stroke_on false. The calligraphic and spray brushes
    // yield one fill, the plain one a stroke, and none of them adds the arrowhead. An unknown id
    // falls back to the ordinary dashed stroke, where the extra fill is the arrowhead.
    const Case cases[] = {
        {"calligraphic, stroke off", tapered, false, {"fill"}},
        {"calligraphic, stroke on", tapered, true, {"fill"}},
        {"plain round brush", plain, false, {"stroke"}},
        {"spray", spray, false, {"fill"}},
        {"unknown brush id", 999, true, {"stroke", "fill"}},
        {"no brush, stroke off", std::nullopt, false, {}},
    };
    // Guards the spray case: if id 12 were another kind of brush, the single fill expected there
    // would say nothing about spraying.
    ASSERT_TRUE(std::holds_alternative<brush::Spray>(brush::def({}, spray)->kind));
    Drawer d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document::VectorPath p = base;
        p.brush = c.brush;
        p.stroke_on = c.stroke_on;
        const vg::Scene& s = d.draw(document::Object(p));
        ASSERT_EQ(kinds(s), c.expected);
        for (const auto* f : all<vg::FillCmd>(s)) EXPECT_EQ(std::get<vg::Color>(f->paint), scene_build::col(kBlue));
        for (const auto* st : all<vg::StrokeCmd>(s)) {
            EXPECT_EQ(std::get<vg::Color>(st->paint), scene_build::col(kBlue));
            EXPECT_EQ(st->style.width, 10);
            // An empty optional compares unequal to a value. The other branch is reached by the
            // unknown id, the one other case that records a stroke, and there the path's own
            // dashes must survive.
            if (c.brush == plain) {
                EXPECT_TRUE(st->style.dashes.empty());
                EXPECT_EQ(st->style.join, vg::Join::Round);
                EXPECT_EQ(st->style.cap, vg::Cap::Round);
            } else {
                EXPECT_EQ(st->style.dashes, (std::vector<double>{4, 2}));
            }
        }
    }
}

TEST(ObjectDrawing, PathCodesMapToStrokeStyles) {
    struct Case {
        std::uint8_t code;
        vg::Cap cap;
        vg::Join join;
    };
    const Case cases[] = {{0, vg::Cap::Round, vg::Join::Round},
                          {1, vg::Cap::Butt, vg::Join::Miter},
                          {2, vg::Cap::Square, vg::Join::Bevel},
                          {7, vg::Cap::Round, vg::Join::Round}};
    Drawer d;
    for (const Case& c : cases) {
        document::VectorPath p = corner_path();
        // One code feeds both settings, although it means different things: 1 is Butt as a cap and
        // Miter as a join. Code 7 is outside the table and falls back to Round. The mitre limit is
        // 4 whatever the join, which matches the 4 half-widths in the layer clip test.
        p.cap = p.join = c.code;
        const auto strokes = all<vg::StrokeCmd>(d.draw(document::Object(p)));
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0]->style.cap, c.cap) << int(c.code);
        EXPECT_EQ(strokes[0]->style.join, c.join) << int(c.code);
        EXPECT_EQ(strokes[0]->style.miter_limit, 4.0);
    }
    document::VectorPath eo = filled_rect({0, 0, 10, 10});
    eo.even_odd = true;
    EXPECT_EQ(all<vg::FillCmd>(d.draw(document::Object(eo)))[0]->rule, vg::FillRule::EvenOdd);
}

TEST(ObjectDrawing, GradientStopsStartMiddleEnd) {
    std::vector<document::GradStop> mid;
    // Offsets run down from 0.8 to 0.1. The start and end colours are put around the eight stops
    // without sorting them, which makes 10.
    for (int i = 0; i < 8; ++i) mid.push_back({0.1 * (8 - i), kBlue});  // unsorted, kept as given
    const vg::Stops stops = scene_build::gradient_stop_buf(kRed, kBlack, mid);
    ASSERT_EQ(stops.size(), 10u);
    EXPECT_EQ(stops[0], (vg::GradientStop{0.0f, scene_build::col(kRed)}));
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(stops[i + 1].offset, float(0.1 * (8 - i)));
    EXPECT_EQ(stops[9], (vg::GradientStop{1.0f, scene_build::col(kBlack)}));
    EXPECT_EQ(scene_build::gradient_stop_buf(kRed, kBlack, {}).size(), 2u);
}

TEST(ObjectDrawing, GradientGeometryDefaultsToTheBox) {
    document::FillStyle::Linear lin{kRed, kBlue, {}, std::nullopt};
    document::FillStyle::Radial rad{kRed, kBlue, {}, std::nullopt};
    std::array<document::GradStop, 1> one{{{0.25, kBlack}}};
    lin.mid = document::MidStops::from_list(one);
    // The five fills share one scene and are looked up by index, so the order of the calls
    // matters: three with default geometry, then two with their own.
    vg::Scene s;
    scene_build::fill_shape_ruled(s, lin, {}, Rect{0, 10, 100, 30});
    scene_build::fill_shape_ruled(s, rad, {}, Rect{5, 5, 6, 6});
    scene_build::fill_shape_ruled(s, rad, {}, Rect{0, 0, 30, 40});
    lin.geom = document::LinearGeom{{1, 2}, {3, 4}};
    rad.geom = document::RadialGeom{{7, 8}, 0.5};
    scene_build::fill_shape_ruled(s, lin, {}, Rect{0, 10, 100, 30});
    scene_build::fill_shape_ruled(s, rad, {}, Rect{5, 5, 6, 6});
    const auto fills = all<vg::FillCmd>(s);
    ASSERT_EQ(fills.size(), 5u);
    const auto& l0 = std::get<vg::LinearGradient>(fills[0]->paint);
    // Without its own geometry the line runs from the middle of the box's left side to the middle
    // of its right side: y = (10 + 30) / 2 = 20.
    EXPECT_EQ(l0.start, Point(0, 20));
    EXPECT_EQ(l0.end, Point(100, 20));
    EXPECT_EQ(l0.extend, vg::Extend::Pad);
    EXPECT_EQ(l0.stops, (vg::Stops{{0, scene_build::col(kRed)}, {0.25f, scene_build::col(kBlack)},
                                   {1, scene_build::col(kBlue)}}));
    const auto& r0 = std::get<vg::RadialGradient>(fills[1]->paint);
    EXPECT_EQ(r0.start_center, Point(5.5, 5.5));
    EXPECT_EQ(r0.end_center, Point(5.5, 5.5));
    EXPECT_EQ(r0.start_radius, 0);
    EXPECT_EQ(r0.end_radius, 1) << "a 1 × 1 box gets radius 1, not 0.707";
    // The default radius is half the diagonal, √(30² + 40²) / 2 = 25.
    EXPECT_EQ(std::get<vg::RadialGradient>(fills[2]->paint).end_radius, 25);
    const auto& l1 = std::get<vg::LinearGradient>(fills[3]->paint);
    EXPECT_EQ(l1.start, Point(1, 2));
    EXPECT_EQ(l1.end, Point(3, 4));
    const auto& r1 = std::get<vg::RadialGradient>(fills[4]->paint);
    EXPECT_EQ(r1.end_center, Point(7, 8));
    // The minimum of 1 applies to the default radius; one given by the document is used as it is,
    // even 0.5.
    EXPECT_EQ(r1.end_radius, 0.5);
}

TEST(ObjectDrawing, BorderStrokesByStyle) {
    struct Case {
        std::uint8_t style;
        double width;
        double drawn;
        std::vector<double> dashes;
    };
    // The drawn width is at least 0.1, but the dashes follow the given width: style 1 uses 3 and 2
    // widths, style 2 uses 0.01 and 1.8, so 0.05 gives 0.0005 and 0.09. With round caps such a
    // short dash shows as a dot. The unknown style 7 is solid.
    const Case cases[] = {
        {0, 2, 2, {}},
        {1, 2, 2, {6, 4}},
        {2, 2, 2, {0.02, 3.6}},
        {2, 0.05, 0.1, {0.0005, 0.09}},
        {1, 0, 0.1, {0, 0}},
        {7, 3, 3, {}},
    };
    for (const Case& c : cases) {
        const vg::Stroke s = scene_build::border_stroke(c.style, c.width);
        EXPECT_DOUBLE_EQ(s.width, c.drawn);
        ASSERT_EQ(s.dashes.size(), c.dashes.size());
        for (std::size_t i = 0; i < c.dashes.size(); ++i) EXPECT_NEAR(s.dashes[i], c.dashes[i], 1e-15);
        EXPECT_EQ(s.join, vg::Join::Round);
        EXPECT_EQ(s.cap, vg::Cap::Round);
    }
}

TEST(ObjectDrawing, ImagesWithAndWithoutBorders) {
    document::ImageObject img;
    img.image.width = 10;
    img.image.height = 5;
    // 10 × 5 pixels of 4 bytes each make 200.
    img.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(200, std::uint8_t(255));
    img.image.id = vg::next_image_id();
    img.xform = Affine::translate(100, 50) * Affine::scale(2);
    struct Case {
        const char* name;
        std::optional<document::FrameBorder> border;
        Kinds expected;
    };
    // A corner radius above 0 brings a clip layer even with no line to draw. The border line comes
    // after the pop, so the clip does not cut off its outer half.
    const Case cases[] = {
        {"no border", std::nullopt, {"image"}},
        {"corner 0, width 0", document::FrameBorder{kRed, 0, 0, 0}, {"image"}},
        {"corner 0, width 2", document::FrameBorder{kRed, 2, 1, 0}, {"image", "stroke"}},
        {"corner 3, width 0", document::FrameBorder{kRed, 0, 0, 3}, {"push", "image", "pop"}},
        {"corner 3, width 2", document::FrameBorder{kRed, 2, 0, 3}, {"push", "image", "pop", "stroke"}},
    };
    Drawer d;
    const Affine view = Affine::scale(1.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img.border = c.border;
        const vg::Scene& s = d.draw(document::Object(img), view);
        ASSERT_EQ(kinds(s), c.expected);
        EXPECT_EQ(all<vg::ImageCmd>(s)[0]->transform, view * img.xform);
        for (const auto* push : all<vg::PushLayerCmd>(s)) {
            // The border path already includes the image's own transform, so the clip is recorded
            // with the view alone, whereas the image needs view * xform. Adding xform here would
            // move the clip twice.
            EXPECT_EQ(push->clip, *img.border_path());
            EXPECT_EQ(push->transform, view);
        }
        for (const auto* st : all<vg::StrokeCmd>(s)) {
            EXPECT_EQ(st->path, *img.border_path());
            EXPECT_EQ(st->style, scene_build::border_stroke(c.border->style, 2));
            EXPECT_EQ(std::get<vg::Color>(st->paint), scene_build::col(kRed));
        }
    }
}

TEST(ObjectDrawing, GroupClipHoldsChildrenButNotItsShadow) {
    document::Group g;
    g.children = {document::Object(filled_rect({0, 0, 50, 50})), document::Object(filled_rect({60, 0, 90, 50}))};
    document::VectorPath clip = filled_rect({10, 10, 70, 40});
    g.clip = clip;
    g.shadow = document::Shadow{2, 2, 0, kBlack};
    Drawer d;
    const vg::Scene& s = d.draw(document::Object(g));
    // The first fill is the shadow, one for the whole group and in the shape of its clip path. The
    // two fills inside the layer are the children; the clip path's own red fill is not painted.
    ASSERT_EQ(kinds(s), (Kinds{"fill", "push", "fill", "fill", "pop"}));
    EXPECT_EQ(all<vg::FillCmd>(s)[0]->path, geom::rect_path({10, 10, 70, 40}));
    const auto* push = all<vg::PushLayerCmd>(s)[0];
    EXPECT_EQ(push->clip, clip.to_bez());
    // This layer is there for the clip, so it must leave colours as they are.
    EXPECT_EQ(push->alpha, 1.0f);
    EXPECT_EQ(push->blend, vg::BlendMode::Normal);

    g.clip.reset();
    EXPECT_EQ(kinds(d.draw(document::Object(g))), (Kinds{"fill", "fill", "fill"}));
}

TEST(ObjectDrawing, TransformHandles) {
    vg::Scene s;
    const Affine view = Affine::translate(10, 20) * Affine::scale(2);
    const Rect r{0, 0, 100, 50};
    scene_build::draw_transform(s, r, view, false, 2.0);
    const auto fills = all<vg::FillCmd>(s);
    const auto strokes = all<vg::StrokeCmd>(s);
    // Each handle has a fill and an outline, and so does the knob; the tenth stroke is the stem
    // between box and knob.
    ASSERT_EQ(fills.size(), 9u);  // 8 handles and the knob
    ASSERT_EQ(strokes.size(), 10u);
    // Clockwise from the top left, in device pixels. The view doubles and then shifts, so the
    // corner (100, 50) lands on (210, 120).
    const Point expected[8] = {{10, 20}, {110, 20}, {210, 20}, {210, 70},
                               {210, 120}, {110, 120}, {10, 120}, {10, 70}};
    for (int i = 0; i < 8; ++i) {
        // Positions are mapped to device pixels beforehand and recorded under the identity, so the
        // view does not enlarge the 7 × 7 pixel handles.
        EXPECT_EQ(fills[i]->transform, Affine::identity());
        EXPECT_EQ(box(fills[i]->path), Rect(expected[i].x - 3.5, expected[i].y - 3.5,
                                            expected[i].x + 3.5, expected[i].y + 3.5));
        EXPECT_EQ(std::get<vg::Color>(fills[i]->paint), scene_test::rgba(255, 255, 255));
        EXPECT_EQ(std::get<vg::Color>(strokes[i]->paint), scene_test::rgba(40, 120, 230));
        EXPECT_EQ(strokes[i]->style.width, 1.0);
    }
    // The knob: 24 logical pixels above the top middle at zoom 2 is 12 points, 24 device px.
    EXPECT_EQ(box(strokes[8]->path), Rect(110, -4, 110, 20));
    const Rect knob = box(fills[8]->path);
    // The knob is centred on the stem's upper end, (110, -4), with radius 4.5: 110 - 4.5 = 105.5
    // and -4 + 4.5 = 0.5.
    EXPECT_NEAR(knob.x0, 105.5, 1e-9);
    EXPECT_NEAR(knob.y1, 0.5, 1e-9);

    s.reset();
    scene_build::draw_transform(s, r, view, true, 2.0);
    const auto sides = all<vg::FillCmd>(s);
    ASSERT_EQ(sides.size(), 3u) << "left and right middle handles, then the knob";
    EXPECT_EQ(box(sides[0]->path).center(), expected[7]);
    EXPECT_EQ(box(sides[1]->path).center(), expected[3]);
    // The stem is recorded before the knob, so the knob covers its upper end.
    EXPECT_EQ(kinds(s), (Kinds{"fill", "stroke", "fill", "stroke", "stroke", "fill", "stroke"}));
}

TEST(ObjectDrawing, LayerClipCoversBordersOfImagesFramesAndTables) {
    document::ImageObject img;
    img.image.width = 10;
    img.image.height = 10;
    img.xform = Affine::translate(20, 30);
    img.border = document::FrameBorder{kRed, 4, 0, 0};

    document::ParagraphText frame;
    frame.frame.kind = document::FrameKind::Box{50};
    frame.frame.height = 20;
    frame.frame.border = document::FrameBorder{kRed, 3, 0, 0};
    frame.xform = Affine::translate(20, 30);

    document::TableObject table;
    table.col_widths = {10};
    table.row_heights = {10};
    table.cells = {{document::TableCell{}}};
    table.internal.width = 0;
    table.external = document::FrameBorder{kRed, 6, 0, 0};
    table.xform = Affine::translate(20, 30) * Affine::scale(2);

    struct Case {
        const char* name;
        document::Object obj;
        double grow;  // beyond the bounding box
    };
    // Half the border lies outside the bounding box, and 2 more is the margin: 4 / 2 + 2 = 4 for
    // the image, 3 / 2 + 2 = 3.5 for the frame. The table's line is scaled by its transform, 6 / 2
    // × 2 = 6, while the margin stays 2.
    const Case cases[] = {
        {"image border, half its width", document::Object(img), 2 + 2},
        {"frame border", document::Object(frame), 1.5 + 2},
        {"table border, scaled with the table", document::Object(table), 6 + 2},
    };
    Drawer d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vg::Scene& s = d.draw(with_opacity(c.obj, 0.5f));
        ASSERT_FALSE(all<vg::PushLayerCmd>(s).empty());
        const Rect clip = box(all<vg::PushLayerCmd>(s)[0]->clip);
        const Rect b = c.obj.bbox();
        EXPECT_NEAR(clip.x0, b.x0 - c.grow, 1e-9);
        EXPECT_NEAR(clip.y0, b.y0 - c.grow, 1e-9);
        EXPECT_NEAR(clip.x1, b.x1 + c.grow, 1e-9);
        EXPECT_NEAR(clip.y1, b.y1 + c.grow, 1e-9);
    }
}

// Paths drawn one after another, long after short and short after long, each record exactly
// their own outline in fill and stroke: the outline is built in a buffer kept between paths.
TEST(ObjectDrawing, EachPathRecordsItsOwnOutline) {
    document::VectorPath holed = filled_rect({0, 0, 200, 200});
    holed.subpaths.push_back({{{50, 50}}, {{150, 50}}, {{150, 150}}, {{50, 150}}});
    holed.stroke = kBlack;
    holed.stroke_on = true;
    document::VectorPath curved = corner_path();
    curved.anchors[1].handle_out = Point{120, 10};
    curved.anchors[2].handle_in = Point{110, 60};
    document::VectorPath dot;
    dot.anchors = {{{5, 5}}};
    dot.fill = document::FillStyle::solid(kBlue);
    // A short outline after a longer one would show elements left over in the buffer. The holed
    // path comes twice so that it also follows a shorter one, and the single point gives the
    // shortest outline.
    const document::VectorPath paths[] = {holed, filled_rect({10, 10, 20, 20}), corner_path(), holed, curved, dot,
                                          filled_rect({-5, -5, 5, 5})};
    Drawer d;
    for (const document::VectorPath& p : paths) {
        const vg::Scene& s = d.draw(document::Object(p));
        const geom::BezPath want = p.to_bez();
        for (const auto* f : all<vg::FillCmd>(s)) EXPECT_EQ(f->path, want) << want.size() << " elements";
        for (const auto* st : all<vg::StrokeCmd>(s)) EXPECT_EQ(st->path, want) << want.size() << " elements";
        // The counts keep the loops above from passing on an empty scene. Even the path with a
        // single anchor must record its fill.
        EXPECT_EQ(all<vg::FillCmd>(s).size(), p.fill ? 1u : 0u);
        EXPECT_EQ(all<vg::StrokeCmd>(s).size(), p.stroke_on ? 1u : 0u);
    }
}
