/*
 * Checks the document's object kinds through the common Object wrapper: transformed copies, boxes,
 * labels, opacity and blend, image borders, visits to rich text, frame geometry, wrap outlines and
 * equality. Builders at the top make small objects with known numbers; a test changes a few
 * fields, wraps the result in an Object, runs an operation and reads the outcome back with get_if.
 * Laid-out text is represented by layouts that are empty or carry just a height, so the expected
 * numbers can be worked out by hand.
 */
#include "model/document_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using document::FillStyle;
using document::FrameKind;
using document::Group;
using document::ImageObject;
using document::Object;
using document::ParagraphText;
using document::TableObject;
using document::TextObject;
using document::VectorPath;
using geom::Affine;
using geom::Point;
using geom::Rect;

namespace {

constexpr double kPi = std::numbers::pi;

// The anchors run (x0, y0), (x1, y0), (x1, y1), (x0, y1). Tests rely on that order when they take
// anchors[2] as the far corner or anchors[1] as the end of a flat baseline. The 2.0 is the stroke
// width that the stroke tests start from.
VectorPath box_path(double x0, double y0, double x1, double y1) {
    return VectorPath::rect({x0, y0}, {x1, y1}, FillStyle::solid(color::Hsva::from_srgb(1, 2, 3)),
                            color::Hsva::from_srgb(0, 0, 0), 2.0);
}

void expect_point(Point got, Point want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

void expect_rect(Rect got, Rect want, double tol = 1e-9) {
    EXPECT_NEAR(got.x0, want.x0, tol);
    EXPECT_NEAR(got.y0, want.y0, tol);
    EXPECT_NEAR(got.x1, want.x1, tol);
    EXPECT_NEAR(got.y1, want.y1, tol);
}

// Neither a layout nor a height is set, so the frame starts out with an estimated height until a
// test adds one of them. The inset of 5 counts on both sides, which gives the 10 in later height
// sums.
ParagraphText box_frame(double width, const std::string& text, double size) {
    ParagraphText f;
    f.frame.kind.kind = FrameKind::Box{width};
    f.frame.inset = 5;
    f.frame.column_gap = 12;
    f.content = richtext::RichText::plain(text, 0, size, richtext::default_text_color());
    return f;
}

// The columns add up to 60 and the rows to 12, the size the box test expects. The cell grid has to
// match the two lists: two rows of three cells, six texts in total.
TableObject small_table(std::uint32_t seq) {
    TableObject t;
    t.seq = seq;
    t.col_widths = {10, 20, 30};
    t.row_heights = {5, 7};
    t.cells.assign(2, std::vector<document::TableCell>(3));
    for (auto& row : t.cells)
        for (auto& c : row) c.content = richtext::RichText::plain("c", 0, 10, {});
    return t;
}

// The pixel size and the three bytes are unrelated. Nothing here decodes the data, so a test can
// pick a size freely and use the bytes just to compare blobs.
ImageObject image(std::uint32_t w, std::uint32_t h) {
    ImageObject i;
    i.image.width = w;
    i.image.height = h;
    i.data = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    i.ext = "png";
    return i;
}

}  // namespace

// ---- Transformed copies -----------------------------------------------------------------------

TEST(ObjectTransformed, StrokeScalesOnlyWhenAsked) {
    for (bool scale_stroke : {false, true}) {
        VectorPath p = box_path(0, 0, 10, 10);
        p.dash = std::vector<double>{3, 1};
        // With the flag on, a scale of 2 takes the width from 2 to 4 and the dash from 3, 1 to 6,
        // 2. With it off both stay, while the anchors are mapped either way.
        p.scale_stroke = scale_stroke;
        // Held in a named variable because get_if returns a pointer into the Object; taken from
        // the temporary, r would dangle after this statement.
        const Object r_obj = Object(p).transformed(Affine::scale(2));
    const auto* r = r_obj.get_if<VectorPath>();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->stroke_width, scale_stroke ? 4.0 : 2.0);
        EXPECT_EQ(*r->dash, scale_stroke ? (std::vector<double>{6, 2}) : (std::vector<double>{3, 1}));
        expect_point(r->anchors[2].point, {20, 20}, "anchor mapped");
    }
    // A degenerate transform never scales the stroke.
    VectorPath p = box_path(0, 0, 10, 10);
    p.scale_stroke = true;
    EXPECT_EQ(Object(p).transformed(Affine::scale(0)).get_if<VectorPath>()->stroke_width, 2.0);
}

TEST(ObjectTransformed, GradientGeometry) {
    const color::Hsva c0 = color::Hsva::from_srgb(255, 0, 0), c1 = color::Hsva::from_srgb(0, 0, 255);
    auto with_fill = [](FillStyle f, bool scale_gradient) {
        VectorPath p = box_path(0, 0, 100, 50);
        p.fill = std::move(f);
        p.scale_gradient = scale_gradient;
        return p;
    };
    // Returns the gradient by value, so the result stays valid after a temporary Object passed in
    // is destroyed.
    auto linear_of = [](const Object& o) { return std::get<FillStyle::Linear>(o.get_if<VectorPath>()->fill->kind); };
    auto radial_of = [](const Object& o) { return std::get<FillStyle::Radial>(o.get_if<VectorPath>()->fill->kind); };

    // Rotating by 90° gives a default-geometry gradient an explicit one, rotated with the path.
    const Affine rot = Affine::rotate(kPi / 2);
    // The gradient has no geometry of its own, so it runs across the 100 by 50 box from (0, 25) to
    // (100, 25). After a quarter turn, left to right in the new box would no longer be the rotated
    // direction, so the mapped ends have to be stored.
    const auto lin = linear_of(Object(with_fill(FillStyle::Linear{c0, c1, {}, {}}, true)).transformed(rot));
    ASSERT_TRUE(lin.geom);
    expect_point(lin.geom->start, rot.apply({0, 25}), "rotated start");
    expect_point(lin.geom->end, rot.apply({100, 25}), "rotated end");

    // Scaling without a turn leaves a default geometry to follow the new box.
    EXPECT_FALSE(linear_of(Object(with_fill(FillStyle::Linear{c0, c1, {}, {}}, true)).transformed(Affine::scale(2))).geom);

    // scale_gradient off: a scale sets the default geometry, then keeps its length.
    const auto kept = linear_of(Object(with_fill(FillStyle::Linear{c0, c1, {}, {}}, false))
                                    .transformed(Affine::translate(10, 0) * Affine::scale(2)));
    ASSERT_TRUE(kept.geom);
    // The scale runs before the move, so the default ends (0, 25) and (100, 25) land on (10, 50)
    // and (210, 50). Their midpoint (110, 50) stays, and the old length of 100 is laid around it,
    // from 60 to 160.
    expect_point(kept.geom->start, {60, 50}, "kept length start");
    expect_point(kept.geom->end, {160, 50}, "kept length end");

    // Radial: centre mapped; the radius follows the scale only with scale_gradient on.
    const FillStyle radial = FillStyle::Radial{c0, c1, {}, document::RadialGeom{{10, 10}, 5}};
    const auto on = radial_of(Object(with_fill(radial, true)).transformed(Affine::scale(3)));
    expect_point(on.geom->center, {30, 30}, "radial centre");
    EXPECT_DOUBLE_EQ(on.geom->radius, 15);
    const auto off = radial_of(Object(with_fill(radial, false)).transformed(Affine::scale(3)));
    expect_point(off.geom->center, {30, 30}, "radial centre, off");
    EXPECT_DOUBLE_EQ(off.geom->radius, 5);

    // A default radial geometry after a flip: centred in the old box, radius half its diagonal.
    const auto flipped = radial_of(Object(with_fill(FillStyle::Radial{c0, c1, {}, {}}, false)).transformed(Affine::scale(-1, 1)));
    ASSERT_TRUE(flipped.geom);
    // The old box has its centre at (50, 25), which the flip sends to (-50, 25). The radius, half
    // the diagonal or about 55.9, is not changed by a flip.
    expect_point(flipped.geom->center, {-50, 25}, "flipped centre");
    EXPECT_DOUBLE_EQ(flipped.geom->radius, std::hypot(100, 50) / 2);
}

TEST(ObjectTransformed, LiveShapesSurviveOnlySimilarities) {
    document::LiveShape star;
    star.kind = document::LiveShapeKind::Star;
    star.center = {50, 50};
    star.radius = 20;
    star.count = 5;
    star.ratio = 0.5;
    star.corner = 2;
    VectorPath p = box_path(0, 0, 1, 1);
    p.anchors = star.anchors();
    p.shape = star;
    // This extra outline works as a marker: it stays when the shape is lost and the path is just
    // mapped, and it is gone when the shape survives and supplies the anchors.
    p.subpaths.push_back(p.anchors);

    // Stretching x alone gives a figure that a single radius can no longer describe, so the shape
    // is given up and the anchors are mapped point by point.
    const Object squashed_obj = Object(p).transformed(Affine::scale(2, 1));
    const auto* squashed = squashed_obj.get_if<VectorPath>();
    EXPECT_FALSE(squashed->shape);
    expect_point(squashed->anchors[0].point, {p.anchors[0].point.x * 2, p.anchors[0].point.y}, "mapped anchor");
    EXPECT_EQ(squashed->subpaths.size(), 1u);

    const Object doubled_obj = Object(p).transformed(Affine::scale(2, 2));
    const auto* doubled = doubled_obj.get_if<VectorPath>();
    ASSERT_TRUE(doubled->shape);
    // Lengths double with the scale, and the anchors must equal those the scaled shape generates,
    // or shape and outline would drift apart.
    EXPECT_DOUBLE_EQ(doubled->shape->radius, 40);
    EXPECT_DOUBLE_EQ(doubled->shape->corner, 4);
    expect_point(doubled->shape->center, {100, 100}, "centre");
    EXPECT_EQ(doubled->anchors, doubled->shape->anchors());
    EXPECT_TRUE(doubled->subpaths.empty());

    // A rectangle survives a non-uniform scale: its sides scale apart, its corner by the smaller.
    document::LiveShape rect;
    rect.kind = document::LiveShapeKind::Rect;
    rect.center = {0, 0};
    rect.width = 10;
    rect.height = 4;
    rect.corner = 1;
    VectorPath rp = box_path(-5, -2, 5, 2);
    rp.shape = rect;
    // The scale runs first, along the rectangle's own axes, and the turn after it keeps them at
    // right angles. The width becomes 10 × 3 = 30, the height 4 × 2 = 8 and the corner 1 × min(3,
    // 2) = 2, while the turn ends up in the rotation.
    const Affine turn = Affine::rotate(kPi / 6) * Affine::scale(3, 2);
    const Object r_obj = Object(rp).transformed(turn);
    const auto* r = r_obj.get_if<VectorPath>();
    ASSERT_TRUE(r->shape);
    EXPECT_NEAR(r->shape->width, 30, 1e-9);
    EXPECT_NEAR(r->shape->height, 8, 1e-9);
    EXPECT_NEAR(r->shape->corner, 2, 1e-9);
    EXPECT_NEAR(r->shape->rotation, kPi / 6, 1e-12);
    // A shear makes the axes meet at an angle: the rectangle is gone.
    EXPECT_FALSE(Object(rp).transformed(Affine{1, 0, 0.5, 1, 0, 0}).get_if<VectorPath>()->shape);
}

TEST(ObjectTransformed, FrameScaleMovesIntoTheText) {
    ParagraphText f = box_frame(100, "Hi", 12);
    f.xform = Affine::translate(10, 20);
    f.frame.height = 50;
    f.content.paragraphs[0].style.left_indent = 3;
    f.content.paragraphs[0].style.leading = 1.5;
    f.content.paragraphs[0].runs[0].tracking = 1;
    // An empty layout is enough, since the test asks whether the pointer is dropped. It has to be,
    // because a layout made at the old sizes no longer fits the scaled text.
    f.layout = std::make_shared<const text_layout::LaidOut>();
    f.seq = 9;

    const Object r_obj = Object(f).transformed(Affine::scale(2));
    const auto* r = r_obj.get_if<ParagraphText>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->xform, (Affine{1, 0, 0, 1, 20, 40}));  // scale moved out, translation mapped
    EXPECT_EQ(r->content.paragraphs[0].runs[0].size, 24);
    EXPECT_EQ(r->content.paragraphs[0].runs[0].tracking, 2);
    EXPECT_EQ(r->content.paragraphs[0].style.left_indent, 6);
    // The lengths around this line double with the font size, but leading keeps its 1.5. It
    // behaves as a factor on the size, so scaling it too would apply the scale twice.
    EXPECT_EQ(r->content.paragraphs[0].style.leading, 1.5);
    EXPECT_EQ(std::get<FrameKind::Box>(r->frame.kind.kind).width, 200);
    EXPECT_EQ(*r->frame.height, 100);
    EXPECT_EQ(r->frame.inset, 10);
    EXPECT_EQ(r->frame.column_gap, 24);
    EXPECT_FALSE(r->layout);
    EXPECT_EQ(r->seq, 9u);

    // A scale within 1e-6 of 1 only changes the transform.
    const Object tiny_obj = Object(f).transformed(Affine::scale(1.0000005));
    const auto* tiny = tiny_obj.get_if<ParagraphText>();
    // The scale is off from 1 by 5e-7, which is under the limit. Contents and frame therefore
    // compare exactly equal, and the small factor stays in the matrix.
    EXPECT_EQ(tiny->content, f.content);
    EXPECT_EQ(tiny->frame, f.frame);
    EXPECT_EQ(tiny->xform, Affine::scale(1.0000005) * f.xform);

    // A body frame keeps its width.
    ParagraphText body = f;
    body.frame.kind.kind = FrameKind::Page{300};
    EXPECT_EQ(std::get<FrameKind::Page>(Object(body).transformed(Affine::scale(2)).get_if<ParagraphText>()->frame.kind.kind).width, 300);
}

TEST(ObjectTransformed, PlacedKindsComposeAndSeqStays) {
    // The turn comes first and the move second. In a * own the object's own transform runs before
    // both, so swapping the factors would give a different placement.
    const Affine a = Affine::translate(5, 6) * Affine::rotate(0.3);
    const Affine own = Affine::translate(1, 2);

    TextObject pt;
    pt.xform = own;
    pt.seq = 1;
    ImageObject img = image(4, 4);
    img.xform = own;
    img.seq = 2;
    TableObject tb = small_table(3);
    tb.xform = own;
    TextObject on_path;
    on_path.seq = 4;
    on_path.path = box_path(0, 0, 10, 0);
    on_path.path->shape = document::LiveShape{};
    Group g;
    g.seq = 5;
    g.children = {Object(pt), Object(box_path(0, 0, 1, 1))};
    g.clip = box_path(0, 0, 3, 3);
    g.clip->shape = document::LiveShape{};
    g.wrap = true;
    g.wrap_margins = {1, 2, 3, 4};

    EXPECT_EQ(Object(pt).transformed(a).get_if<TextObject>()->xform, a * own);
    EXPECT_EQ(Object(img).transformed(a).get_if<ImageObject>()->xform, a * own);
    EXPECT_EQ(Object(tb).transformed(a).get_if<TableObject>()->xform, a * own);
    EXPECT_EQ(Object(tb).transformed(a).get_if<TableObject>()->col_widths, tb.col_widths);

    // For text on a path, the transform goes into the baseline and xform stays the identity;
    // changing both would place the text twice. The baseline's live shape is dropped even though a
    // keeps lengths and angles.
    const Object p_obj = Object(on_path).transformed(a);
    const auto* p = p_obj.get_if<TextObject>();
    EXPECT_EQ(p->xform, Affine{});
    EXPECT_FALSE(p->path->shape);
    expect_point(p->path->anchors[1].point, a.apply({10, 0}), "baseline anchor");

    const Object tg_obj = Object(g).transformed(a);
    const auto* tg = tg_obj.get_if<Group>();
    // A group passes the transform down to its children and its clip, while the wrap flag and
    // margins are carried over unscaled.
    EXPECT_EQ(tg->children[0].get_if<TextObject>()->xform, a * own);
    EXPECT_FALSE(tg->clip->shape);
    expect_point(tg->clip->anchors[2].point, a.apply({3, 3}), "clip anchor");
    EXPECT_TRUE(tg->wrap);
    EXPECT_EQ(tg->wrap_margins, g.wrap_margins);

    // A scale of 3 also sends the paragraph frame through the branch that rewrites its text sizes,
    // so seq is checked there as well as in kinds that just compose a matrix.
    for (const Object& o : {Object(pt), Object(img), Object(tb), Object(on_path), Object(g), Object(box_frame(10, "x", 10))})
        EXPECT_EQ(o.transformed(Affine::scale(3)).seq(), o.seq());
}

// ---- Boxes ------------------------------------------------------------------------------------

TEST(ObjectBbox, PerKind) {
    EXPECT_EQ(Object(Group{}).bbox(), Rect{});

    Group clipped;
    clipped.clip = box_path(1, 2, 3, 4);
    // The child reaches out to 100 on all sides, yet the clip alone decides the box. The stroke
    // width of 2 from box_path adds nothing either, here or in the plain group below.
    clipped.children = {Object(box_path(-100, -100, 100, 100))};
    expect_rect(Object(clipped).bbox(), {1, 2, 3, 4});

    Group plain;
    plain.children = {Object(box_path(0, 0, 1, 1)), Object(box_path(5, -2, 6, 0))};
    expect_rect(Object(plain).bbox(), {0, -2, 6, 1});

    TextObject empty;
    empty.xform = Affine::translate(10, 10);
    expect_rect(Object(empty).bbox(), {10, 10, 11, 10});  // at least 1 point wide

    TextObject on_path;
    on_path.path = box_path(0, 10, 50, 10);
    on_path.ascent = 8;
    on_path.descent = 2;
    // The flat baseline lies at y = 10, and the box grows by the ascent of 8 both up and down, to
    // 2 and 18. The descent of 2 would have ended it at 12. The x range stays that of the
    // baseline.
    expect_rect(Object(on_path).bbox(), {0, 2, 50, 18});

    ImageObject img = image(100, 50);
    img.xform = Affine::translate(3, 4) * Affine::scale(0.5);
    // Scaled by half and then moved: 3 + 100 / 2 = 53 and 4 + 50 / 2 = 29.
    expect_rect(Object(img).bbox(), {3, 4, 53, 29});

    TableObject tb = small_table(1);
    tb.xform = Affine::rotate(kPi / 2);
    // A quarter turn sends (x, y) to (-y, x), so the 60 by 12 table spans x from -12 to 0 and y
    // from 0 to 60.
    expect_rect(Object(tb).bbox(), {-12, 0, 0, 60});

    // A frame that grows upward lies above its origin: 2·inset + 1.2 × 10 = 22 high.
    ParagraphText f = box_frame(100, "x", 10);
    f.frame.auto_grow_top = true;
    f.xform = Affine::translate(0, 100);
    expect_rect(Object(f).bbox(), {0, 78, 100, 100});
}

TEST(ObjectBbox, NanCornersAreSkipped) {
    TextObject t;
    t.width = NAN;  // the right-hand corners have NaN x
    t.ascent = 5;
    t.xform = Affine::translate(2, 3);
    // The left corners (0, 0) and (0, 5), moved by (2, 3), leave a box of zero width at x = 2. The
    // exact comparison would fail if a NaN got through, since NaN equals nothing.
    EXPECT_EQ(Object(t).bbox(), (Rect{2, 3, 2, 8}));
}

// ---- Labels and look setters ------------------------------------------------------------------

TEST(ObjectLabel, TemplatesAndSnippets) {
    TableObject tb = small_table(7);
    tb.cells.resize(2);
    Group clip;
    clip.seq = 4;
    clip.clip = box_path(0, 0, 1, 1);
    // The label shows the number of children in brackets, here 5; a table shows its columns by its
    // rows instead.
    clip.children.assign(5, Object(box_path(0, 0, 1, 1)));
    Group plain = clip;
    plain.clip.reset();
    VectorPath named = box_path(0, 0, 1, 1);
    named.name = "Logo";
    VectorPath unnamed = box_path(0, 0, 1, 1);
    unnamed.seq = 3;
    TextObject spaces;
    spaces.seq = 8;
    // White space alone yields no snippet, so the label falls back to the kind and number. The
    // text of words below does yield one, trimmed at the ends and with inner white space folded to
    // one space.
    spaces.content = richtext::RichText::plain("   ", 0, 10, {});
    TextObject words = spaces;
    words.content = richtext::RichText::plain("  two \t  words ", 0, 10, {});
    ParagraphText frame = box_frame(10, "", 10);
    frame.seq = 12;
    ImageObject img = image(1, 1);
    img.seq = 2;

    const std::pair<Object, std::string> cases[] = {
        {Object(tb), "Table 7 (3\u00d72)"},  {Object(clip), "Clip Group 4 (5)"}, {Object(plain), "Group 4 (5)"},
        {Object(named), "Logo"},             {Object(unnamed), "Path 3"},        {Object(spaces), "Text 8"},
        {Object(words), "two words"},        {Object(frame), "Paragraph 12"},    {Object(img), "Image 2"},
    };
    for (const auto& [obj, want] : cases) EXPECT_EQ(obj.label(), want);
}

TEST(ObjectLabel, NameSnippet) {
    // The limit is 20 characters, ellipsis included: 20 letters pass whole, and longer text
    // becomes 19 and the ellipsis. The accented letters take two bytes each in UTF-8, so counting
    // bytes would cut them too early. U+2028, the line separator, counts as white space.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", std::nullopt},
        {" \t\n\u00a0\u2003", std::nullopt},  // no-break and em spaces are white space too
        {"  two    words  ", "two words"},
        {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},               // 20: kept whole
        {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrs\u2026"},      // 25: 19 and an ellipsis
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u2026"},
        {"a\u2028b", "a b"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(document::name_snippet(in), want) << in;
}

// A rich text's label is read run by run and stops early: it must be the label of its plain
// text, wherever the words, the paragraph breaks and the cut fall.
TEST(ObjectLabel, NameSnippetOfARichTextIsThatOfItsPlainText) {
    const auto rich = [](std::vector<std::vector<std::string>> paragraphs) {
        richtext::RichText t;
        for (const auto& runs : paragraphs) {
            // The reference holds until the next paragraph is added, since growing the vector may
            // move its elements; the runs are filled in before that.
            richtext::Paragraph& p = t.paragraphs.emplace_back();
            for (const std::string& r : runs) p.runs.push_back(richtext::TextRun{.text = r});
        }
        return t;
    };
    // Several cases sit at the 20-character limit, where a reader that stops early must still know
    // whether more text follows. After 19 letters a break is the 20th character, but it counts
    // only because the t behind it makes a 21st, and so the text is cut.
    const richtext::RichText cases[] = {
        rich({}),
        rich({{"", " "}, {"\t"}}),
        rich({{"two"}, {"words"}}),                                 // a break is a space
        rich({{"ab", "cd"}, {"", "  "}, {"ef"}}),                   // runs join without one
        rich({{"abcdefghij", "klmnopqrst"}}),                        // 20 over two runs
        rich({{"abcdefghij", "klmnopqrst"}, {"u"}}),                 // the 21st after a break
        rich({{"abcdefghijklmnopqrs"}, {"  "}, {"t"}}),              // the break is the 20th
        rich({{"abcdefghijklmnopqrst", "uvwxyz"}, {"more words"}}),  // cut inside the text
        rich({{"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}, {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}}),
    };
    // The expected value comes from the plain text overload, which the previous test checks
    // against literal strings.
    for (const richtext::RichText& t : cases)
        EXPECT_EQ(document::name_snippet(t), document::name_snippet(t.plain_text())) << t.plain_text();
}

TEST(ObjectLook, OpacityAndBlendClamp) {
    // o is a copy, because the elements of a braced list are const and the setters need an object
    // they can change.
    for (Object o : {Object(box_path(0, 0, 1, 1)), Object(TextObject{}), Object(image(1, 1)), Object(box_frame(1, "", 1)),
                     Object(Group{}), Object(small_table(1))}) {
        o.set_opacity(-0.5f);
        EXPECT_EQ(o.opacity(), 0.0f);
        o.set_opacity(1.7f);
        EXPECT_EQ(o.opacity(), 1.0f);
        // Setting 0.25 first tells the outcomes apart: NaN has to give 1, not leave the earlier
        // value in place. A clamp built on plain comparisons can let NaN through.
        o.set_opacity(0.25f);
        o.set_opacity(NAN);
        EXPECT_EQ(o.opacity(), 1.0f);
        o.set_blend(9);
        // 9 comes out as 5, the top of the range, while 3 lies inside it and passes unchanged.
        EXPECT_EQ(o.blend(), 5);
        o.set_blend(3);
        EXPECT_EQ(o.blend(), 3);
    }
}

// ---- Image borders ----------------------------------------------------------------------------

TEST(ImageBorder, RadiusInPixelsFollowsTheScale) {
    ImageObject img = image(100, 50);
    EXPECT_FALSE(img.border_path());
    img.xform = Affine::translate(7, 8) * Affine::scale(2);
    img.border = document::FrameBorder{};
    img.border->corner = 10;
    // The corner is a length after scaling, so at scale 2 it takes 10 / 2 = 5 image pixels, and
    // the finished path is then transformed. Rounding by 10 before the transform would make the
    // corner twice as large.
    EXPECT_EQ(*img.border_path(), geom::rounded_rect({0, 0, 100, 50}, 5, 0.1).transformed(img.xform));
    img.border->corner = 1000;  // capped at half the pixel height
    EXPECT_EQ(*img.border_path(), geom::rounded_rect({0, 0, 100, 50}, 25, 0.1).transformed(img.xform));
    img.border->corner = 0;
    EXPECT_EQ(*img.border_path(), geom::rect_path({0, 0, 100, 50}).transformed(img.xform));
    img.xform = Affine::scale(0);  // no scale: no rounding
    img.border->corner = 10;
    // Turning the corner into pixels divides by the scale, so a scale of 0 needs its own answer:
    // the plain rectangle, which the transform collapses to a point.
    EXPECT_EQ(*img.border_path(), geom::rect_path({0, 0, 100, 50}).transformed(img.xform));
}

// ---- Rich contents ----------------------------------------------------------------------------

TEST(ObjectRichContents, GathersFramesAndCellsInOrder) {
    ParagraphText f = box_frame(10, "frame", 10);
    ParagraphText notes = box_frame(10, "notes", 10);
    notes.frame.note_area = true;
    TableObject tb = small_table(1);
    tb.merge(0, 0, 0, 1);  // covered cells still count
    TextObject pt;
    pt.content = richtext::RichText::plain("point", 0, 10, {});
    Group inner;
    inner.children = {Object(tb)};
    Group outer;
    // The point text, the note frame and the path contribute nothing to the list. The search for
    // live comment ids differs here, as it does look into point texts and note areas.
    outer.children = {Object(pt), Object(f), Object(inner), Object(notes), Object(box_path(0, 0, 1, 1))};

    std::vector<const richtext::RichText*> got;
    // Has to outlive got, which holds pointers to the texts inside it.
    const Object obj(outer);
    obj.rich_contents(got);
    ASSERT_EQ(got.size(), 7u);  // the frame and six cells
    EXPECT_EQ(got[0]->plain_text(), "frame");
    // got[1] is cell (0, 0) and got[2] is cell (0, 1), which the merge covers. It is emptied but
    // stays in the list, so positions follow the full grid.
    EXPECT_TRUE(got[2]->paragraphs.empty());  // the covered cell of the merge
}

TEST(ObjectRichContents, EditsDropLayoutsOfChangedTextsOnly) {
    const auto cached = std::make_shared<const text_layout::LaidOut>();
    TableObject tb = small_table(1);
    for (auto& row : tb.cells)
        for (auto& c : row) c.layout = cached;
    tb.cells[1][2].content = richtext::RichText::plain("mark", 0, 10, {});
    ParagraphText f = box_frame(10, "mark", 10);
    f.layout = cached;
    ParagraphText notes = f;
    notes.frame.note_area = true;
    Group g;
    g.children = {Object(tb), Object(f), Object(notes)};
    Object obj(g);

    int visited = 0;
    // The return value says whether the text was changed, and that decides if the layout cached
    // beside it is dropped. Editing the text and returning false would leave a layout of the old
    // text in place.
    obj.for_rich_contents_mut([&visited](richtext::RichText& rt) {
        ++visited;
        if (rt.plain_text() != "mark") return false;
        rt.paragraphs[0].runs[0].text = "[1]";
        return true;
    });
    // Six cells and one frame. The note frame is passed over, so its text stays "mark" although it
    // would match.
    EXPECT_EQ(visited, 7);
    const Group& out = *obj.get_if<Group>();
    const TableObject& t = *out.children[0].get_if<TableObject>();
    EXPECT_EQ(t.cells[1][2].content.plain_text(), "[1]");
    EXPECT_FALSE(t.cells[1][2].layout);
    EXPECT_TRUE(t.cells[0][0].layout);
    EXPECT_FALSE(out.children[1].get_if<ParagraphText>()->layout);
    EXPECT_EQ(out.children[2].get_if<ParagraphText>()->content.plain_text(), "mark");  // note areas untouched
    EXPECT_TRUE(out.children[2].get_if<ParagraphText>()->layout);
}

// ---- Frame geometry ---------------------------------------------------------------------------

namespace {

std::shared_ptr<const text_layout::LaidOut> laid_out_of_height(double h) {
    auto lo = std::make_shared<text_layout::LaidOut>();
    lo->height = h;
    return lo;
}

}  // namespace

TEST(FrameGeometry, WidthsClampTheTextColumn) {
    ParagraphText f = box_frame(100, "x", 10);
    f.frame.inset = 8;
    EXPECT_EQ(f.frame.width(), 100);
    // 100 − 2 × 8 = 84. With an inset of 60 the same sum gives −20, and the floor of 1 keeps the
    // text column from vanishing.
    EXPECT_EQ(f.frame.usable_width(), 84);
    f.frame.inset = 60;
    EXPECT_EQ(f.frame.usable_width(), 1);

    ParagraphText empty = box_frame(0, "", 10);
    empty.frame.inset = 0;
    EXPECT_EQ(empty.frame.width(), 0);
    EXPECT_EQ(empty.frame.usable_width(), 1);
    EXPECT_EQ(empty.local_corners()[1].x, 1);  // corners at least 1 wide

    ParagraphText shaped = box_frame(0, "x", 10);
    // The width comes from the path: the ellipse spans x from 30 to 130, so the frame is 100 wide
    // and the offset of 30 does not count.
    shaped.frame.kind = FrameKind::Shape{VectorPath::ellipse({30, 5}, {130, 45}, std::nullopt, std::nullopt, 0)};
    EXPECT_NEAR(shaped.frame.width(), 100, 1e-9);
    EXPECT_NEAR(shaped.frame.usable_width(), 90, 1e-9);  // inset 5 on both sides
}

TEST(FrameGeometry, ContentOffsetByAlignment) {
    using richtext::VAlign;
    struct Case {
        VAlign valign;
        bool page;
        std::optional<double> layout_height;
        double want;
    };
    // With height 200, no inset and 80 of text, 120 is free: Middle shifts by half of it and
    // Bottom by the whole. For 250 of text the free room would be −50 and is taken as 0, so the
    // text starts at the top and runs over below.
    const Case cases[] = {
        {VAlign::Middle, false, 80, 60},
        {VAlign::Bottom, false, 80, 120},
        {VAlign::Top, false, 80, 0},
        {VAlign::Justify, false, 80, 0},
        {VAlign::Middle, false, 250, 0},  // text taller than the frame
        {VAlign::Bottom, false, 250, 0},
        {VAlign::Middle, true, 80, 0},  // body frames never move their text
        {VAlign::Bottom, true, 80, 0},
        {VAlign::Bottom, false, std::nullopt, 0},  // no layout: nothing to place yet
    };
    for (const Case& c : cases) {
        ParagraphText f = box_frame(100, "x", 10);
        if (c.page) f.frame.kind = FrameKind::Page{100};
        f.frame.inset = 0;
        f.frame.height = 200;
        f.frame.valign = c.valign;
        if (c.layout_height) f.layout = laid_out_of_height(*c.layout_height);
        EXPECT_EQ(f.content_dy(), c.want) << int(c.valign) << " page " << c.page;
        EXPECT_EQ(f.content_height(), 200);  // a set height without growth holds
    }

    // Without a set height the frame fits its text, so there is nothing to align.
    ParagraphText loose = box_frame(100, "x", 10);
    loose.frame.valign = VAlign::Bottom;
    loose.layout = laid_out_of_height(80);
    EXPECT_EQ(loose.content_dy(), 0);
    EXPECT_EQ(loose.content_height(), 90);

    // The inset counts against the free room: (200 − 2·10 − 80) / 2.
    ParagraphText inset = box_frame(100, "x", 10);
    inset.frame.inset = 10;
    inset.frame.height = 200;
    inset.frame.valign = VAlign::Middle;
    inset.layout = laid_out_of_height(80);
    EXPECT_EQ(inset.content_dy(), 50);
}

TEST(FrameGeometry, GrowthMovesTheTopAndTheText) {
    struct Case {
        std::optional<double> height;
        bool top, bottom;
        double inset, layout_height;
        double total, dy;
    };
    // The frame needs the text height plus both insets, and growth is the part beyond the set
    // height. The first row has no height, so the full 50 + 2 × 4 = 58 goes upward. In the second,
    // 100 − 40 = 60 is split into 30 each way.
    const Case cases[] = {
        {std::nullopt, true, false, 4, 50, 58, -58},  // grows entirely above its origin
        {40, true, true, 0, 100, 100, -30},           // half of the growth each way
        {40, false, true, 0, 100, 100, 0},            // downward growth keeps the origin
        {40, true, false, 0, 100, 100, -60},
        {120, true, false, 0, 100, 120, 0},           // not grown while the text fits
        {40, true, false, 0, 30, 40, 0},
    };
    for (const Case& c : cases) {
        ParagraphText f = box_frame(100, "x", 10);
        f.frame.inset = c.inset;
        f.frame.height = c.height;
        f.frame.auto_grow_top = c.top;
        f.frame.auto_grow_bottom = c.bottom;
        // In the last row the text is 10 shorter than the frame, so Bottom alone would shift it by
        // 10; with growth switched on the offset stays 0.
        f.frame.valign = richtext::VAlign::Bottom;  // growth overrides the alignment
        f.layout = laid_out_of_height(c.layout_height);
        EXPECT_EQ(f.content_height(), c.total);
        EXPECT_EQ(f.content_dy(), c.dy);
        // The offset moves the frame's edges along with its text. In the second row the top edge
        // is at −30 and the bottom at −30 + 100 = 70.
        const auto k = f.local_corners();
        expect_point(k[0], {0, c.dy}, "top-left");
        expect_point(k[1], {100, c.dy}, "top-right");
        expect_point(k[2], {100, c.dy + c.total}, "bottom-right");
        expect_point(k[3], {0, c.dy + c.total}, "bottom-left");
    }
}

TEST(FrameGeometry, HeightEstimatedWithoutALayout) {
    ParagraphText f = box_frame(100, "small", 10);
    // A second run, raised to 24 below, shows that the largest run size sets the estimate. The
    // paragraph without runs must not add a further line to it.
    f.content.paragraphs[0].runs.push_back(f.content.paragraphs[0].runs[0]);
    f.content.paragraphs[0].runs[1].size = 24;
    richtext::Paragraph no_runs;
    f.content.paragraphs.push_back(no_runs);
    EXPECT_NEAR(f.content_height(), 28.8 + 10, 1e-12);  // 1.2 × 24 plus twice the inset 5

    ParagraphText tiny = box_frame(100, "x", 0.5);  // sizes below 1 count as 1
    EXPECT_NEAR(tiny.content_height(), 1.2 + 10, 1e-12);
    ParagraphText none = box_frame(100, "", 10);
    none.content.paragraphs.clear();
    // Without paragraphs there is no size to read, and the estimate falls back to the same minimum
    // of 1.
    EXPECT_NEAR(none.content_height(), 1.2 + 10, 1e-12);

    // A fixed height holds whatever the text; growth only adds to it.
    f.frame.height = 20;
    EXPECT_EQ(f.content_height(), 20);
    f.frame.auto_grow_bottom = true;
    // The estimate of 28.8 + 10 exceeds the fixed 20, so with growth on it becomes the height.
    EXPECT_NEAR(f.content_height(), 38.8, 1e-12);
}

// ---- Wrap outlines and polygons ---------------------------------------------------------------

TEST(WrapOutlines, OnePerLeafBodyFramesSkipped) {
    VectorPath stroked = box_path(0, 0, 10, 10);
    stroked.stroke_on = true;
    stroked.stroke_width = 4;
    ParagraphText body = box_frame(10, "", 10);
    body.frame.kind.kind = FrameKind::Page{200};
    Group g;
    g.children = {Object(stroked), Object(body), Object(image(2, 2))};
    std::vector<document::WrapOutline> out;
    document::collect_wrap_outlines(Object(g), out);
    ASSERT_EQ(out.size(), 2u);
    // Half of a stroke lies outside its path, so a width of 4 asks for a margin of 2 on each side.
    // The body frame leaves no entry, which puts the image second.
    EXPECT_EQ(out[0].margins, (text_layout::Margins{2, 2, 2, 2}));
    EXPECT_EQ(out[1].margins, text_layout::Margins{});
    EXPECT_EQ(out[1].path, document::quad_bez({Point{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
}

// The limit is raised to at least 3, and the step between kept points is the point count divided
// by it, rounded up. Nine points give a step of 3, but four give 2, which leaves a rectangle two
// points and so no polygon.
TEST(WrapPolygon, SampledRelativeToTheBox) {
    VectorPath p = box_path(0, 0, 1, 1);
    p.anchors.clear();
    for (Point q : {Point{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 10}, {30, 20}, {20, 20}, {10, 20}, {0, 20}})
        p.anchors.push_back({q, std::nullopt, std::nullopt});
    // Nine points, limit 2 → at least 3 kept, every third point.
    const auto poly = document::wrap_polygon(Object(p), 2);
    ASSERT_TRUE(poly);
    ASSERT_EQ(poly->size(), 3u);
    // Points 0, 3 and 6 are kept: (0, 0), (30, 0) and (20, 20). Divided by the box of 30 by 20
    // they become (0, 0), (1, 0) and (2/3, 1).
    expect_point((*poly)[0], {0, 0}, "first");
    expect_point((*poly)[1], {1, 0}, "fourth");
    expect_point((*poly)[2], {2.0 / 3.0, 1}, "seventh");

    EXPECT_FALSE(document::wrap_polygon(Object(box_path(0, 0, 0.4, 10)), 10));  // too narrow
    Group two;
    two.children = {Object(box_path(0, 0, 5, 5)), Object(box_path(6, 6, 9, 9))};
    EXPECT_FALSE(document::wrap_polygon(Object(two), 10));  // two outlines
    // A rectangle: four corners, but a limit of 2 keeps only every second one.
    EXPECT_FALSE(document::wrap_polygon(Object(box_path(0, 0, 5, 5)), 2));
    // The table's four corners fit under the limit of 8, so none is skipped.
    EXPECT_EQ(document::wrap_polygon(Object(small_table(1)), 8)->size(), 4u);

    const Object ellipse(VectorPath::ellipse({10, 10}, {110, 60}, std::nullopt, std::nullopt, 0));
    // A limit of 2 is less than a polygon needs, so 3 points are accepted there. Coordinates are
    // fractions of the box and must stay within 0 and 1 for curved outlines too.
    for (std::size_t n : {std::size_t(24), std::size_t(2)}) {
        const auto e = document::wrap_polygon(ellipse, n);
        ASSERT_TRUE(e) << n;
        EXPECT_GE(e->size(), 3u) << n;
        EXPECT_LE(e->size(), std::max<std::size_t>(n, 3)) << n;
        for (Point q : *e) {
            EXPECT_TRUE(q.x >= 0 && q.x <= 1 && q.y >= 0 && q.y <= 1) << q.x << ", " << q.y;
        }
    }
    VectorPath line = box_path(0, 5, 50, 5);
    // Keeping two anchors of the flat box leaves an open line from (0, 5) to (50, 5). Its height
    // of 0 could not serve as a divisor for the fractions.
    line.anchors.resize(2);
    line.closed = false;
    EXPECT_FALSE(document::wrap_polygon(Object(line), 24));  // no height
}

// ---- Equality ---------------------------------------------------------------------------------

TEST(ObjectEquality, CachesAndDerivedStateTakeNoPart) {
    ParagraphText a = box_frame(10, "x", 10), b = a;
    // Neither a cached layout nor the editing flag makes two frames differ, so an undisturbed text
    // stays equal to its copy while it is laid out or edited.
    b.layout = std::make_shared<const text_layout::LaidOut>();
    b.editing = true;
    EXPECT_EQ(Object(a), Object(b));

    ImageObject i = image(3, 3), j = i;
    // Image data is compared by its bytes, so a separate blob with the same contents is equal; the
    // embedded font handles go by pointer instead.
    j.data = std::make_shared<const std::vector<std::uint8_t>>(*i.data);  // equal bytes, other blob
    j.image.width = 99;                                                 // decoded pixels are derived
    EXPECT_EQ(Object(i), Object(j));
    j.data = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{9});
    EXPECT_NE(Object(i), Object(j));

    TextObject t, u;
    // width and layout are left out of the comparison, so a text that has been laid out equals one
    // that has not, while seq does take part.
    u.width = 5;
    u.layout = std::make_shared<const text_layout::LaidOut>();
    EXPECT_EQ(Object(t), Object(u));
    u.seq = 1;
    EXPECT_NE(Object(t), Object(u));
}
