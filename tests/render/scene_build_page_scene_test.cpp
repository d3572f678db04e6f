// The page scene: the order of its steps, the view-dependent sizes of its marks, the other pages
// of the stack and the master objects behind a page.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/document.h"
#include "model/page.h"
#include "render/scene_build.h"
#include "render/scene_test_util.h"
#include "text/laid_out.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "tools/tool_states.h"

namespace {

using geom::Affine;
using geom::Point;
using geom::Rect;
using scene_test::all;
using scene_test::box;
using scene_test::rgba;

// The tests find commands by exact colour, alpha included. kPort, kSelFill and kBlue share one
// red, green and blue and differ in alpha alone (235, 70 and opaque), so a lookup for one does not
// return the others.
const vg::Color kSheetWhite = rgba(255, 255, 255);
const vg::Color kBorder = rgba(170, 170, 170);
const vg::Color kMargin = rgba(120, 170, 230);
const vg::Color kPort = rgba(40, 120, 230, 235);
const vg::Color kOverflow = rgba(220, 60, 60);
const vg::Color kWire = rgba(90, 140, 200, 140);
const vg::Color kSelFill = rgba(40, 120, 230, 70);
const vg::Color kBlue = rgba(40, 120, 230);

// Adds a single solid fill to the scene, which the fill counts in the focus test rely on.
document::Object rect(Rect r, const color::Hsva& c) {
    return document::VectorPath::rect({r.x0, r.y0}, {r.x1, r.y1}, document::FillStyle::solid(c),
                                      std::nullopt, 1.0);
}

// A frame of `width` at `at` whose text is `text` in the square font (embedded font 0), 10 pt:
// each letter 5 points wide, lines 10 high or so.
document::Object frame(const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                       Point at, double width, std::string text, std::optional<double> height = {},
                       document::FrameKind kind = document::FrameKind::Box{}) {
    document::ParagraphText f;
    // The width belongs to the alternative the variant holds, so a default-made Box or Page passed
    // as `kind` gets its width here. This has to come before usable_width() is read for the
    // layout.
    if (auto* b = std::get_if<document::FrameKind::Box>(&kind.kind)) b->width = width;
    if (auto* p = std::get_if<document::FrameKind::Page>(&kind.kind)) p->width = width;
    f.frame.kind = kind;
    f.frame.height = height;
    f.xform = Affine::translate(at.x, at.y);
    f.content = richtext::RichText::plain(std::move(text), 0, 10, scene_test::kBlack);
    // The runs must point at embedded font 0 before the layout call, which works from this
    // content.
    for (auto& p : f.content.paragraphs)
        for (auto& r : p.runs) r.embedded = 0;
    // The stored layout is a snapshot: changing the text, width or kind of the returned object
    // afterwards does not lay it out again.
    f.layout = std::make_shared<const text_layout::LaidOut>(
        text_layout::layout(f.content, fonts, embedded, f.frame.usable_width()));
    return document::Object(std::move(f));
}

// Holds the inputs of a page scene; a test changes some of them and builds again into the same
// `scene`. The counts after a second build cover that build alone, so pointers taken from the
// scene earlier must be fetched again after each build.
struct Scene {
    text::FontLibrary fonts;
    std::vector<text::FontData> embedded{scene_test::square_font()};
    document::Document page;
    page::Margins margins;
    // Page point (x, y) lands at (100 + 2x, 50 + 2y), so (10, 20) goes to (120, 90). The second
    // value repeats the transform's scale as the zoom, and the two have to be changed together;
    // 612 by 792 is the page size.
    scene_build::PageView view{Affine::translate(100, 50) * Affine::scale(2), 2.0, 612, 792};
    tools::Tool tool = tools::Tool::Select;
    std::vector<document::Object> masters;
    vg::Scene scene;

    // The page gets its own copy of the face bytes at index 0, so the index frame() writes into
    // the runs means the same face for the page as for `embedded`.
    Scene() { page.embedded_fonts.push_back(std::make_shared<const std::vector<std::uint8_t>>(*embedded[0].bytes)); }

    // The tool states are made afresh for every build, so nothing but `tool` carries over. Masters
    // are passed with empty font and brush lists; a test whose masters need either calls
    // scene_build::build itself.
    const vg::Scene& build() {
        scene_build::ToolStates t;
        t.tool = tool;
        scene_build::build(scene, t, page, view, fonts, margins, {masters, {}, {}});
        return scene;
    }
    // Solid fills in order, by colour.
    std::vector<vg::Color> fill_colors() const {
        // Fills with another kind of paint are left out, so an index here matches the index among
        // all fills only while every fill in the scene is a solid colour.
        std::vector<vg::Color> out;
        for (const vg::FillCmd* f : all<vg::FillCmd>(scene))
            if (const auto* c = std::get_if<vg::Color>(&f->paint)) out.push_back(*c);
        return out;
    }
    // Keeps drawing order, which the tests use to tell equal-coloured strokes apart. std::get
    // throws if a stroke's paint is not a plain colour, so this suits scenes with solid strokes;
    // fills_of skips other paints instead.
    std::vector<const vg::StrokeCmd*> strokes_of(const vg::Color& c) const {
        std::vector<const vg::StrokeCmd*> out;
        for (const vg::StrokeCmd* s : all<vg::StrokeCmd>(scene))
            if (std::get<vg::Color>(s->paint) == c) out.push_back(s);
        return out;
    }
    std::vector<const vg::FillCmd*> fills_of(const vg::Color& c) const {
        std::vector<const vg::FillCmd*> out;
        for (const vg::FillCmd* f : all<vg::FillCmd>(scene))
            if (const auto* pc = std::get_if<vg::Color>(&f->paint); pc && *pc == c) out.push_back(f);
        return out;
    }
};

}  // namespace

TEST(PageScene, SheetInWhiteOrItsBackgroundThenItsOutline) {
    Scene s;
    s.page.margins_visible = false;
    s.build();
    ASSERT_GE(s.scene.commands().size(), 2u);
    const auto* sheet = std::get_if<vg::FillCmd>(&s.scene.commands()[0]);
    const auto* outline = std::get_if<vg::StrokeCmd>(&s.scene.commands()[1]);
    ASSERT_TRUE(sheet && outline);
    EXPECT_EQ(std::get<vg::Color>(sheet->paint), kSheetWhite);
    // The path stays in page units and the view is carried by the command's transform, so the box
    // is the bare page size at any zoom.
    EXPECT_EQ(box(sheet->path), Rect(0, 0, 612, 792));
    EXPECT_EQ(sheet->transform, s.view.transform);
    EXPECT_EQ(std::get<vg::Color>(outline->paint), kBorder);
    // At zoom 2 this is still 1.0: the sheet's outline is not divided by the zoom, unlike the
    // wireframes and frame outlines tested below.
    EXPECT_EQ(outline->style.width, 1.0);

    s.page.background = color::Hsva::from_srgb(250, 240, 200);
    s.build();
    EXPECT_EQ(std::get<vg::Color>(std::get<vg::FillCmd>(s.scene.commands()[0]).paint), rgba(250, 240, 200));
}

TEST(PageScene, FocusVeilOnlyWithASelectionAndSelectedObjectsAbove) {
    Scene s;
    s.page.background = color::Hsva::from_srgb(250, 240, 200);
    s.page.objects.push_back(rect({10, 10, 100, 100}, scene_test::kRed));   // selected, below
    s.page.objects.push_back(rect({50, 50, 150, 150}, scene_test::kBlue));  // over it
    s.page.focus = true;
    s.tool = tools::Tool::Hand;  // no selection handles among the fills

    s.build();  // nothing selected: drawn as usual, no veil
    EXPECT_EQ(s.fill_colors(), (std::vector{rgba(250, 240, 200), rgba(255, 0, 0), rgba(0, 0, 255)}));

    // The lower of the two overlapping objects is selected, so that lifting it above the other
    // changes the order of the fills.
    s.page.select_only(0);
    s.build();
    // Four fills in order: the sheet, the unselected blue object, the veil, the selected red one.
    // The veil takes the page's background colour with alpha 0.78, so the unselected object fades
    // towards the sheet.
    const auto fills = s.fill_colors();
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[1], rgba(0, 0, 255));
    EXPECT_FLOAT_EQ(fills[2].a, 0.78f);
    EXPECT_FLOAT_EQ(fills[2].r, 250 / 255.0f);
    EXPECT_EQ(fills[3], rgba(255, 0, 0)) << "the selected object stands above the one over it";
    // The veil reaches far beyond the page: E = 2 × max(w + h, 1000).
    const auto veil = all<vg::FillCmd>(s.scene)[2];
    // Here w + h = 612 + 792 = 1404, which is above 1000, so E = 2808 and the veil runs from -2808
    // to 3420 across and to 3600 down.
    EXPECT_EQ(box(veil->path), Rect(-2808, -2808, 612 + 2808, 792 + 2808));

    s.page.focus = false;  // a selection alone veils nothing
    s.build();
    EXPECT_EQ(s.fill_colors().size(), 3u);
}

TEST(PageScene, MarginsOnlyWhenTheyLeaveRoom) {
    struct Case {
        page::Margins m;
        bool drawn;
    };
    // The first and third values are the vertical margins, the second and fourth the horizontal
    // ones: 400 + 300 = 700 exceeds the width of 612, and 500 + 300 = 800 exceeds the height of
    // 792. All zeros draw nothing, yet a single margin of 1 is enough for the rectangle.
    const Case cases[] = {
        {{72, 54, 72, 54}, true},
        {{0, 0, 0, 0}, false},
        {{10, 400, 10, 300}, false},  // wider than the page
        {{500, 10, 300, 10}, false},  // taller than the page
        {{0, 0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        Scene s;
        s.page.margins_visible = true;
        s.margins = c.m;
        s.build();
        const auto lines = s.strokes_of(kMargin);
        ASSERT_EQ(lines.size(), c.drawn ? 1u : 0u) << c.m.left << " " << c.m.right;
        if (c.drawn) {
            EXPECT_EQ(lines[0]->style.width, 0.75);
            EXPECT_EQ(box(lines[0]->path), Rect(c.m.left, c.m.top, 612 - c.m.right, 792 - c.m.bottom));
        }
    }
    Scene off;  // not shown
    off.page.margins_visible = false;
    off.margins = {72, 72, 72, 72};
    off.build();
    EXPECT_TRUE(off.strokes_of(kMargin).empty());
}

TEST(PageScene, BodyWireframesAreOneLogicalPixelAndTheTemplateOnlyWithoutABodyFrame) {
    Scene s;
    s.page.body_outlines = true;
    s.margins = {72, 72, 72, 72};
    s.page.body_template = page::PageTemplate(page::PageTemplate::Columns{2});
    s.build();
    // The expected blocks come from the template itself, with the same margins and page size, so
    // the test checks how they are drawn and leaves their geometry to body_blocks.
    const auto expected = s.page.body_template.body_blocks(s.margins, 0, 612, 792);
    auto wires = s.strokes_of(kWire);
    ASSERT_EQ(wires.size(), expected.size());
    ASSERT_EQ(wires.size(), 2u);
    for (std::size_t i = 0; i < wires.size(); ++i) {
        const page::BodyRect& r = expected[i];
        EXPECT_EQ(box(wires[i]->path), Rect(r.x, r.y, r.x + r.w, r.y + r.h));
        EXPECT_EQ(wires[i]->style.width, 0.5) << "1 logical px at zoom 2";
        // Dash lengths are in page units as well; at zoom 2 they measure 5 and 4 pixels on screen.
        EXPECT_EQ(wires[i]->style.dashes, (std::vector<double>{2.5, 2.0}));
    }

    // It is the Page kind that makes this a body frame. Its single outline replaces the two column
    // blocks, so the count drops from 2 to 1.
    s.page.objects.push_back(frame(s.fonts, s.embedded, {72, 72}, 200, "AB", 300.0, document::FrameKind::Page{}));
    s.build();
    wires = s.strokes_of(kWire);
    ASSERT_EQ(wires.size(), 1u) << "the body frame, not the template";
    EXPECT_EQ(box(wires[0]->path), s.page.objects[0].bbox());

    s.page.body_outlines = false;
    s.build();
    EXPECT_TRUE(s.strokes_of(kWire).empty());
}

TEST(PageScene, ThreadPortsAreNineDevicePixelsAndTheOutPortWinsOverOverflow) {
    Scene s;
    s.tool = tools::Tool::Paragraph;
    // The transform's scale and the zoom are both 3 here, so a mark sized in page units would come
    // out three times too large and fail the 9-pixel boxes.
    s.view = {Affine::translate(100, 50) * Affine::scale(3), 3.0, 612, 792};
    // Sixty letters of 5 points make 300 points of text; a frame 50 wide needs about six lines for
    // them, far more than a height of 20 can show.
    const std::string lots(60, 'A');
    // 0: continues in a next frame and overflows; 1: follows another, last of the thread and fits;
    // 2: alone, overflows; 3: alone and fits; 4: a body frame, no ports.
    s.page.objects.push_back(frame(s.fonts, s.embedded, {10, 10}, 50, lots, 20.0));
    s.page.objects.push_back(frame(s.fonts, s.embedded, {10, 100}, 50, "AB", 40.0));
    s.page.objects.push_back(frame(s.fonts, s.embedded, {100, 10}, 50, lots, 20.0));
    s.page.objects.push_back(frame(s.fonts, s.embedded, {100, 100}, 50, "AB", 40.0));
    s.page.objects.push_back(frame(s.fonts, s.embedded, {200, 100}, 50, lots, 20.0, document::FrameKind::Page{}));
    // Looks the frame up on every call instead of keeping pointers, since adding to the objects
    // vector may move its elements.
    auto para = [&](std::size_t i) { return s.page.objects[i].get_if<document::ParagraphText>(); };
    // The thread is put together by hand: a shared flow number plus the has_next and has_prev
    // flags. Frame 0 has no has_prev and so gets no in-port; frame 1 has no has_next, which makes
    // its out-port an open one.
    para(0)->flow = para(1)->flow = 7;
    para(0)->has_next = true;
    para(1)->has_prev = true;
    s.build();

    const Affine& t = s.view.transform;
    const auto ports = s.fills_of(kPort);
    ASSERT_EQ(ports.size(), 2u);
    const Point out_corner = t.apply({60, 30});  // frame 0's bottom-right
    // An identity transform means the path is already in device pixels, which keeps the port at 9
    // pixels whatever the zoom. Frame 0's corner (60, 30) maps to (280, 140), so its port covers
    // 271 to 280 by 131 to 140, inside the corner.
    EXPECT_EQ(ports[0]->transform, Affine::identity());
    EXPECT_EQ(box(ports[0]->path), Rect(out_corner.x - 9, out_corner.y - 9, out_corner.x, out_corner.y));
    const Point in_corner = t.apply({10, 100});
    EXPECT_EQ(box(ports[1]->path), Rect(in_corner.x, in_corner.y, in_corner.x + 9, in_corner.y + 9));

    const auto overflow = s.fills_of(kOverflow);
    // Frames 0 and 4 overflow too but are not marked: frame 0 shows its out-port instead, and
    // frame 4 is a body frame.
    ASSERT_EQ(overflow.size(), 1u) << "only the lone frame whose text does not fit";
    const Point br = t.apply({150, 30});
    // The mark hangs below the frame, starting 4 pixels under the corner: (150, 30) maps to (550,
    // 140), giving 541 to 550 by 144 to 153.
    EXPECT_EQ(box(overflow[0]->path), Rect(br.x - 9, br.y + 4, br.x, br.y + 13));

    // The open out-port of the thread's last frame, outlined 1.3 device px.
    const auto open = s.strokes_of(kPort);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->style.width, 1.3);
    // Frame 1 ends at (10 + 50, 100 + 40). Its open port hangs below the corner as the overflow
    // mark does, while a filled out-port lies inside it.
    const Point last = t.apply({60, 140});
    EXPECT_EQ(box(open[0]->path), Rect(last.x - 9, last.y + 4, last.x, last.y + 13));

    // Outlines of the four box frames, 1 logical px.
    const auto outlines = s.strokes_of(rgba(90, 140, 200, 90));
    ASSERT_EQ(outlines.size(), 4u);
    EXPECT_DOUBLE_EQ(outlines[0]->style.width, 1.0 / 3);

    // The link line shares the port colour, so it turns up as a second stroke after the open
    // out-port. Its width of 2/3 is 2 logical pixels at zoom 3.
    s.page.link_line = std::array<Point, 2>{Point{0, 0}, Point{50, 50}};
    s.build();
    ASSERT_EQ(s.strokes_of(kPort).size(), 2u);
    EXPECT_DOUBLE_EQ(s.strokes_of(kPort)[1]->style.width, 2.0 / 3);

    s.tool = tools::Tool::Select;  // ports only with the paragraph-text tool
    s.build();
    EXPECT_TRUE(s.fills_of(kPort).empty());
    EXPECT_TRUE(s.fills_of(kOverflow).empty());
}

TEST(PageScene, HiddenBodyOnThePageAndOnTheStack) {
    Scene s;
    s.page.objects.push_back(frame(s.fonts, s.embedded, {72, 72}, 200, "AB", 300.0, document::FrameKind::Page{}));
    s.page.objects.push_back(frame(s.fonts, s.embedded, {72, 500}, 200, "AV", 30.0));
    auto glyph_runs = [&] { return all<vg::GlyphRunCmd>(s.scene).size(); };
    s.build();
    EXPECT_EQ(glyph_runs(), 2u);
    s.page.hide_body = true;
    s.build();
    EXPECT_EQ(glyph_runs(), 1u);

    // Emptied first so that the count covers what append_page adds and nothing from the build
    // above.
    s.scene.reset();
    scene_build::append_page(s.scene, s.page, s.fonts, s.view, {});
    EXPECT_EQ(glyph_runs(), 1u);
    // Another page: the sheet and its outline, then the objects; no margins, guides or marks.
    s.page.margins_visible = true;
    // Guides, a selection and margins are set so that their absence from the result means
    // something. hide_body is still on, so the box frame is the one object left to draw.
    s.page.guides = {{true, 100}};
    s.page.select_only(1);
    s.margins = {72, 72, 72, 72};
    s.scene.reset();
    scene_build::append_page(s.scene, s.page, s.fonts, s.view, {});
    // The fixed-height frame clips its text in a layer of its own.
    EXPECT_EQ(scene_test::kinds(s.scene), (std::vector<std::string>{"fill", "stroke", "push", "glyphs", "pop"}));
}

TEST(PageScene, ActivePageOutlineIsTwoLogicalPixelsAtEveryZoom) {
    for (const double zoom : {0.5, 1.0, 4.0, 0.001}) {
        vg::Scene s;
        scene_build::draw_active_page_outline(s, Affine::scale(zoom), 612, 792, zoom);
        const auto strokes = all<vg::StrokeCmd>(s);
        ASSERT_EQ(strokes.size(), 1u);
        // The zoom is held at 0.01 or more, so 0.001 gives a width of 200 and not 2000. The
        // rectangle is grown by half the width, which puts the stroke's inner edge on the page
        // edge: at zoom 4 the width is 0.5 and the stroke covers -0.5 to 0.
        const double w = 2 / std::max(zoom, 0.01);
        EXPECT_DOUBLE_EQ(strokes[0]->style.width, w);
        EXPECT_EQ(std::get<vg::Color>(strokes[0]->paint), kBlue);
        EXPECT_EQ(box(strokes[0]->path), Rect(-w / 2, -w / 2, 612 + w / 2, 792 + w / 2));
    }
}

TEST(PageScene, StorySelectionOverThreeFramesFillsTheMiddleOne) {
    Scene s;
    // Three linked frames of 4 characters each: flat lengths 4, so starts 0, 4, 8.
    for (int i = 0; i < 3; ++i) {
        s.page.objects.push_back(frame(s.fonts, s.embedded, {10, 10 + 50.0 * i}, 100, "ABAB", 40.0));
        s.page.objects.back().get_if<document::ParagraphText>()->flow = 3;
    }
    // The caret counts within the edited frame, whereas flow_anchor counts through the whole
    // story. Positions 1 to 10 therefore split into 1..4, 0..4 and 0..2 of the three frames, and
    // at 5 points a letter the last part ends at x = 10.
    s.page.edit_para = 2;
    s.page.caret = 2;       // story position 10
    s.page.flow_anchor = 1;  // in the first frame
    // The blink flag is shared by all scenes, so it is switched back on at the end for the tests
    // that expect a caret.
    scene_build::set_caret_visible(false);
    s.build();
    auto sel = s.fills_of(kSelFill);
    ASSERT_EQ(sel.size(), 3u);
    auto space = [&](std::size_t i) {
        const auto& f = *s.page.objects[i].get_if<document::ParagraphText>();
        return s.view.transform * f.xform * Affine::translate(0, f.content_dy());
    };
    EXPECT_EQ(sel[0]->transform, space(0));
    EXPECT_EQ(box(sel[0]->path).x0, 5);   // from position 1
    EXPECT_EQ(sel[1]->transform, space(1));
    EXPECT_EQ(box(sel[1]->path).x0, 0);   // the whole middle frame
    EXPECT_EQ(box(sel[1]->path).x1, 20);
    EXPECT_EQ(sel[2]->transform, space(2));
    EXPECT_EQ(box(sel[2]->path).x1, 10);  // up to the caret

    // A story selection ending exactly at a frame's start draws nothing in that frame.
    s.page.edit_para = 0;
    s.page.caret = 1;
    // The anchor now lies after the caret, so the selection runs from 1 to 4. Position 4 is both
    // the end of the first frame and the start of the second, whose share is empty.
    s.page.flow_anchor = 4;
    s.build();
    sel = s.fills_of(kSelFill);
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0]->transform, space(0));
    scene_build::set_caret_visible(true);
}

TEST(PageScene, EditedFrameGetsCaretAndSelectionInItsTextSpace) {
    Scene s;
    s.page.objects.push_back(frame(s.fonts, s.embedded, {40, 40}, 100, "ABAB", 40.0));
    s.page.edit_para = 0;
    s.page.caret = 3;
    // This frame belongs to no thread, so the selection starts from `anchor`, counted within the
    // frame like the caret. Positions 1 and 3 lie at x = 5 and 15.
    s.page.anchor = 1;
    s.build();
    const auto& f = *s.page.objects[0].get_if<document::ParagraphText>();
    const Affine m = s.view.transform * f.xform * Affine::translate(0, f.content_dy());
    const auto sel = s.fills_of(kSelFill);
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0]->transform, m);
    EXPECT_EQ(box(sel[0]->path).x0, 5);
    EXPECT_EQ(box(sel[0]->path).x1, 15);
    const auto carets = s.strokes_of(kBlue);
    ASSERT_FALSE(carets.empty());
    EXPECT_EQ(carets[0]->transform, m);
    EXPECT_EQ(carets[0]->style.width, 1.2);
    EXPECT_EQ(box(carets[0]->path).x0, 15);

    scene_build::set_caret_visible(false);  // blinked off: the selection stays
    s.build();
    EXPECT_EQ(s.fills_of(kSelFill).size(), 1u);
    // Other marks may be drawn in the same blue, so the caret is recognised by the frame's text
    // transform and not by colour alone.
    for (const vg::StrokeCmd* c : s.strokes_of(kBlue)) EXPECT_NE(c->transform, m);
    scene_build::set_caret_visible(true);
}

TEST(PageScene, GuidesAndHighlightAfterTheObjects) {
    Scene s;
    s.page.guides = {{true, 100}, {false, 200}};
    s.page.highlight_box = Rect{10, 10, 50, 50};
    s.page.objects.push_back(rect({10, 10, 100, 100}, scene_test::kRed));
    s.build();
    const auto guides = s.strokes_of(rgba(0, 180, 200));
    ASSERT_EQ(guides.size(), 2u);
    // For a guide, true means vertical at that x and false horizontal at that y. The lines run
    // 100000 units each way, far past the page's edges.
    EXPECT_EQ(box(guides[0]->path), Rect(100, -100000, 100, 100000));
    EXPECT_EQ(box(guides[1]->path), Rect(-100000, 200, 100000, 200));
    EXPECT_EQ(guides[0]->style.width, 0.5);
    const auto amber = s.strokes_of(rgba(245, 158, 11));
    ASSERT_EQ(amber.size(), 1u);
    EXPECT_EQ(amber[0]->style.width, 1.5);
    EXPECT_EQ(amber[0]->style.dashes, (std::vector<double>{5, 3}));
    // Order: the object's fill comes before both.
    const auto& cmds = s.scene.commands();
    const auto red = std::find_if(cmds.begin(), cmds.end(), [](const vg::Command& c) {
        const auto* f = std::get_if<vg::FillCmd>(&c);
        return f && std::get<vg::Color>(f->paint) == rgba(255, 0, 0);
    });
    const auto guide = std::find_if(cmds.begin(), cmds.end(), [](const vg::Command& c) {
        const auto* st = std::get_if<vg::StrokeCmd>(&c);
        return st && std::get<vg::Color>(st->paint) == rgba(0, 180, 200);
    });
    // If the red fill were missing, its search would return end() and the comparison would fail;
    // the guides were counted above.
    EXPECT_LT(red, guide);

    s.page.guides_visible = false;
    s.build();
    EXPECT_TRUE(s.strokes_of(rgba(0, 180, 200)).empty());
}

// Master objects index the master page's own embedded fonts and brushes, not the page's.
TEST(PageScene, MasterObjectsUseTheMasterPagesFontsAndBrushes) {
    Scene s;
    const text::FontData master_font = scene_test::square_font();
    const std::vector<text::FontData> master_embedded{master_font};
    // The page has no embedded font of its own at index 0 … it has a different one.
    s.page.embedded_fonts.clear();
    // Two calls of square_font() give different ids for the same face. The id check on the glyph
    // run needs this, or it could not tell the master's font from the fixture's.
    ASSERT_NE(master_font.id, s.embedded[0].id);
    document::Object text = frame(s.fonts, master_embedded, {50, 50}, 200, "AB", 30.0);
    std::vector<document::Object> masters{text};
    // A master path drawn with the master's first custom brush.
    brush::BrushDef custom;
    custom.name = "Master ink";
    custom.roundness = 0.2;  // a flat nib: the stroke becomes a filled outline
    const std::vector<brush::BrushDef> master_brushes{custom};
    document::VectorPath stroke_path;
    stroke_path.anchors = {{{10, 10}}, {{200, 10}}};
    stroke_path.stroke = scene_test::kBlack;
    stroke_path.stroke_on = true;
    stroke_path.stroke_width = 4;
    // Brush ids run through the built-in brushes first and then the custom ones, so this id means
    // entry 0 of whichever brush list the object is drawn with.
    stroke_path.brush = brush::builtin_count();
    masters.push_back(document::Object(stroke_path));

    scene_build::ToolStates t;
    scene_build::build(s.scene, t, s.page, s.view, s.fonts, s.margins, {masters, master_embedded, master_brushes});
    const auto runs = all<vg::GlyphRunCmd>(s.scene);
    ASSERT_EQ(runs.size(), 1u) << "the master text shows although the page embeds no font";
    EXPECT_EQ(runs[0]->font.id, master_font.id);
    const vg::Color black = rgba(0, 0, 0);
    // The master text is black as well, but it is drawn as a glyph run, so the brush outline is
    // the one black fill.
    EXPECT_EQ(s.fills_of(black).size(), 1u) << "the master's brush outline";
    EXPECT_TRUE(s.strokes_of(black).empty());

    // The page's brushes are not the master's: with the page's (none), the same id is no brush.
    s.page.brushes = {};
    s.scene.reset();
    // With an empty brush list the id finds nothing and the path falls back to an ordinary stroke:
    // no black fill, one black stroke.
    scene_build::build(s.scene, t, s.page, s.view, s.fonts, s.margins, {masters, master_embedded, {}});
    EXPECT_TRUE(s.fills_of(black).empty());
    EXPECT_EQ(s.strokes_of(black).size(), 1u);

    vg::Scene other;
    // Pages appended to the stack must resolve master fonts the same way; the page itself still
    // embeds none.
    scene_build::append_page(other, s.page, s.fonts, s.view, {masters, master_embedded, master_brushes});
    ASSERT_EQ(all<vg::GlyphRunCmd>(other).size(), 1u);
    EXPECT_EQ(all<vg::GlyphRunCmd>(other)[0]->font.id, master_font.id);
}
