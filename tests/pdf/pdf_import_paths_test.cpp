/*
 * Feeds path operators straight into an interpreter and checks the page objects, clips and pixels
 * that result. The drawing calls collect subpaths in the interpreter; paint then turns them into
 * an object, or end_path drops them, and with clip_pending set either one also makes the path the
 * clip in the graphics state. An object carries the clip that was in force when it was painted,
 * and clip_groups later turns runs of such objects into groups with a mask outline. Most checks
 * compare anchors and style fields; the even-odd tests also render through Cairo and read back
 * alpha.
 */
#include <gtest/gtest.h>

#include <functional>

#include "interp_fixture.h"
#include "render/scene_build.h"
#include "render/scene_test_util.h"

namespace {

using namespace interp_fixture;
using namespace pdf_import;
using document::Group;
using document::VectorPath;

// The produced paths: the object itself, or a group's children.
std::vector<const VectorPath*> paths_of(const document::Object& o) {
    // The pointers refer into the object passed in, so it has to outlive the result. Only direct
    // children are looked at: a group nested in a group would add nothing, and the path counts
    // below would then fail.
    std::vector<const VectorPath*> out;
    if (const auto* p = o.get_if<VectorPath>()) out.push_back(p);
    if (const auto* g = o.get_if<Group>())
        for (const auto& c : g->children)
            if (const auto* p = c.get_if<VectorPath>()) out.push_back(p);
    return out;
}

TEST(PdfImportPaths, PaintingTurnsSubpathsIntoPathsAndGroups) {
    struct Case {
        const char* name;
        std::function<void(Interp&)> draw;
        bool fill, stroke;
        std::size_t objects;    // 0 or 1
        bool group;             // the object is a group of paths
        std::vector<std::size_t> anchors;  // per path
        std::vector<bool> closed;          // per path
        // Counts only the further outlines held beside the path's own anchors, so two filled
        // rectangles give 4 anchors and 1 here.
        std::size_t holes = 0;             // subpaths of the first path
    };
    // A fill rule has to see all outlines together, so two filled rectangles stay one path, while
    // stroking can split them into a group of two. For the zero rectangle, all four corners fall
    // on (3, 3); the last merges into the first and 3 anchors remain.
    const std::vector<Case> cases = {
        {"a lone move paints nothing", [](Interp& in) { move_to(in, 1, 1); }, true, false, 0, false, {}, {}},
        {"move and line stroked: one open path", [](Interp& in) { move_to(in, 1, 1), line_to(in, 5, 1); }, false,
         true, 1, false, {2}, {false}},
        {"triangle closed by h", [](Interp& in) { move_to(in, 0, 0), line_to(in, 10, 0), line_to(in, 5, 8), in.flush_subpath(); },
         true, false, 1, false, {3}, {true}},
        {"zero rectangle: the fourth anchor merges", [](Interp& in) { rect(in, 3, 3, 0, 0); }, true, false, 1, false,
         {3}, {true}},
        {"two rectangles filled: one compound path", [](Interp& in) { rect(in, 0, 0, 10, 10), rect(in, 20, 0, 10, 10); },
         true, false, 1, false, {4}, {true}, 1},
        {"two rectangles stroked: a group of two", [](Interp& in) { rect(in, 0, 0, 10, 10), rect(in, 20, 0, 10, 10); },
         false, true, 1, true, {4, 4}, {true, true}},
        {"an open path filled is closed", [](Interp& in) { move_to(in, 0, 0), line_to(in, 10, 0), line_to(in, 10, 10); },
         true, false, 1, false, {3}, {true}},
        {"an open path stroked stays open", [](Interp& in) { move_to(in, 0, 0), line_to(in, 10, 0), line_to(in, 10, 10); },
         false, true, 1, false, {3}, {false}},
        {"a one-anchor subpath before a line is dropped",
         [](Interp& in) { move_to(in, 0, 0), move_to(in, 5, 5), line_to(in, 9, 9); }, false, true, 1, false, {2}, {false}},
    };
    for (const Case& c : cases) {
        PageRun run;
        // Most cases leave their last subpath unflushed, so paint has to take it in by itself;
        // only the triangle closed by h flushes first.
        c.draw(*run);
        run->paint(c.fill, c.stroke);
        ASSERT_EQ(run->objects.size(), c.objects) << c.name;
        // Painting uses up the path even when it yields no object, as after a lone move. Anything
        // left over would turn up in the next painted path.
        EXPECT_TRUE(run->subpath.empty() && run->subpaths.empty()) << c.name;
        if (c.objects == 0) continue;
        const document::Object& o = run->objects[0].object;
        EXPECT_EQ(o.get_if<Group>() != nullptr, c.group) << c.name;
        const auto paths = paths_of(o);
        // Stops the case on a mismatch, because the loop below indexes the expected lists by path
        // number.
        ASSERT_EQ(paths.size(), c.anchors.size()) << c.name;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(paths[i]->anchors.size(), c.anchors[i]) << c.name << " path " << i;
            EXPECT_EQ(paths[i]->closed, c.closed[i]) << c.name << " path " << i;
            // Paint is recorded in two ways: an absent fill means unfilled, whereas the stroke has
            // its own on/off flag.
            EXPECT_EQ(paths[i]->fill.has_value(), c.fill) << c.name;
            EXPECT_EQ(paths[i]->stroke_on, c.stroke) << c.name;
        }
        EXPECT_EQ(paths[0]->subpaths.size(), c.holes) << c.name;
        if (const auto* g = o.get_if<Group>()) {
            // A group made by stroking several subpaths has no mask of its own; masks appear on
            // the groups that clip_groups builds.
            EXPECT_FALSE(g->clip) << c.name;
            EXPECT_EQ(g->wrap_margins, (std::array<double, 4>{6, 6, 6, 6})) << c.name;
        }
    }
}

// Three anchors go in: (0, 0), (10, 0) and (0, 0) again. Merging drops the last one but must hand
// its incoming handle (3, 4) to the first anchor, otherwise the closing curve would lose its
// shape. The outgoing handle (10, 5) belongs to the middle anchor and stays there.
TEST(PdfImportPaths, ClosingOnTheStartMergesTheLastAnchorIntoTheFirst) {
    PageRun run;
    Interp& in = *run;
    move_to(in, 0, 0);
    line_to(in, 10, 0);
    curve_to(in, {10, 5}, {3, 4}, {0, 0});  // back to the start, with an in-handle
    in.flush_subpath();
    in.paint(true, false);
    // All reads through this pointer come before the second paint, since appending another object
    // may move the first.
    const auto* p = in.objects.at(0).object.get_if<VectorPath>();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->anchors.size(), 2u);  // two distinct points; a 3-anchor subpath merged its last
    EXPECT_EQ(p->anchors[0].handle_in, geom::Point(3, 4));
    EXPECT_EQ(p->anchors[1].handle_out, geom::Point(10, 5));

    // A two-anchor subpath that returns to its start is never merged.
    move_to(in, 0, 0);
    // Start and end are both (0, 0) here. Merging them would leave a single anchor and no segment
    // to stroke, so both are kept.
    line_to(in, 0, 0);
    in.flush_subpath();
    in.paint(false, true);
    EXPECT_EQ(in.objects.at(1).object.get_if<VectorPath>()->anchors.size(), 2u);
}

TEST(PdfImportPaths, TriangleBackOnItsStartKeepsThreeAnchors) {
    PageRun run;
    Interp& in = *run;
    move_to(in, 0, 0);
    line_to(in, 10, 0);
    line_to(in, 5, 8);
    // Ends 1e-7 away from the start, so the merge must compare with a tolerance and not exactly.
    // Four anchors become three, and the first takes over the handle (1, 2).
    curve_to(in, {4, 4}, {1, 2}, {0, 1e-7});
    in.flush_subpath();
    in.paint(true, false);
    const auto* p = in.objects.at(0).object.get_if<VectorPath>();
    ASSERT_EQ(p->anchors.size(), 3u);
    EXPECT_EQ(p->anchors[0].handle_in, geom::Point(1, 2));
    EXPECT_TRUE(p->closed);
}

TEST(PdfImportPaths, WidthsDashesAndColoursFollowTheGraphicsState) {
    struct Case {
        const char* name;
        geom::Affine ctm;
        double line_width;
        std::optional<std::vector<double>> dash;
        bool fill, stroke;
        // Expected stroke_width in page units; it is checked for the fill-only case too, which
        // still stores 2.
        double width;
        std::optional<std::vector<double>> want_dash;
    };
    // Widths and dashes are multiplied by the mean of the two axis scales. For scale(1, 3) that is
    // (1 + 3) / 2 = 2, so width 2 becomes 4; a geometric mean would give about 3.46. A dash of {3,
    // 2} at scale 2 becomes {6, 4}.
    const std::vector<Case> cases = {
        {"width 3 at scale 2", geom::Affine::scale(2), 3, std::nullopt, false, true, 6, std::nullopt},
        {"width 0 paints 0.1", geom::Affine::identity(), 0, std::nullopt, false, true, 0.1, std::nullopt},
        {"dash scales with the matrix", geom::Affine::scale(2), 1, std::vector<double>{3, 2}, false, true, 2,
         std::vector<double>{6, 4}},
        {"fill-only paths have no dash", geom::Affine::scale(2), 1, std::vector<double>{3, 2}, true, false, 2,
         std::nullopt},
        {"negative dash values become 0", geom::Affine::identity(), 1, std::vector<double>{-1, 2}, false, true, 1,
         std::vector<double>{0, 2}},
        {"scale from the shorter and longer axis", geom::Affine::scale(1, 3), 2, std::nullopt, false, true, 4,
         std::nullopt},
    };
    for (const Case& c : cases) {
        PageRun run;
        run.restart(c.ctm);
        run->gs.line_width = c.line_width;
        run->gs.dash = c.dash;
        rect(*run, 0, 0, 10, 10);
        run->paint(c.fill, c.stroke);
        const auto* p = run->objects.at(0).object.get_if<VectorPath>();
        ASSERT_TRUE(p) << c.name;
        EXPECT_DOUBLE_EQ(p->stroke_width, c.width) << c.name;
        EXPECT_EQ(p->dash, c.want_dash) << c.name;
        EXPECT_EQ(p->cap, 1) << c.name;  // butt
        EXPECT_EQ(p->join, 1) << c.name;  // miter
        // The stored width already includes the matrix scale.
        EXPECT_FALSE(p->scale_stroke) << c.name;
        EXPECT_TRUE(p->scale_gradient) << c.name;
    }
}

TEST(PdfImportPaths, OpacityGoesIntoTheColoursAndPointsIntoPageSpace) {
    PageRun run;
    run.base = geom::Affine{1, 0, 0, -1, 0, 792};  // PDF user space, y up
    run.restart(geom::Affine::translate(10, 20));
    Interp& in = *run;
    const color::Hsva red = color::Hsva::from_srgb(255, 0, 0), blue = color::Hsva::from_srgb(0, 0, 255);
    in.gs.fill = red;
    in.gs.stroke = blue;
    // The two alphas differ, so mixing up fill and stroke would show. Both 0.5 and 0.25 are exact
    // in a float, which lets the checks below compare with plain equality.
    in.gs.fill_alpha = 0.5;
    in.gs.stroke_alpha = 0.25;
    rect(in, 0, 0, 5, 5);
    in.paint(true, false);
    rect(in, 0, 0, 5, 5);
    in.paint(false, true);
    const auto* filled = in.objects.at(0).object.get_if<VectorPath>();
    const auto* stroked = in.objects.at(1).object.get_if<VectorPath>();
    ASSERT_TRUE(filled && stroked);
    color::Hsva half_red = red;
    half_red.a = 0.5f;
    EXPECT_EQ(filled->fill, document::FillStyle::solid(half_red));
    // The alpha sits in the colour alone. If the path's opacity carried it as well, it would be
    // applied twice and 0.5 would show as 0.25.
    EXPECT_EQ(filled->opacity, 1.0f);
    EXPECT_FALSE(filled->stroke_on);
    // An unstroked path does not pick up the blue from the graphics state; it holds this dark grey
    // instead.
    EXPECT_EQ(filled->stroke, color::Hsva::from_srgb(30, 30, 30));
    // The value is in linear light: 30 / 255 is about 0.118 as sRGB and about 0.013 after the sRGB
    // curve is undone.
    EXPECT_FLOAT_EQ(filled->stroke.v, 0.012983031f);
    EXPECT_EQ(stroked->stroke.a, 0.25f);
    EXPECT_FALSE(stroked->fill);
    // The corner (0, 0) is first moved to (10, 20) by the matrix and then flipped by the base to y
    // = 792 - 20 = 772. The rectangle's top corners at y = 25 land on 767, so the path runs
    // upwards on the page.
    EXPECT_EQ(points(filled->anchors),
              (std::vector<geom::Point>{{10, 772}, {15, 772}, {15, 767}, {10, 767}}));
}

TEST(PdfImportPaths, WholePageClipsRemoveTheClip) {
    struct Case {
        const char* name;
        double page_w, page_h;
        geom::Rect clip;
        bool clipped;
    };
    // A clip that misses the page edges by half a point counts as the whole page, one that misses
    // by two points does not. On the 1 × 1 page even an exact match stays a clip.
    const std::vector<Case> cases = {
        {"half a point inside the page", 600, 800, {0.5, 0.5, 599.5, 799.5}, false},
        {"larger than the page", 600, 800, {-10, -10, 700, 900}, false},
        {"two points inside the page", 600, 800, {2, 2, 598, 798}, true},
        {"a 1 × 1 page never takes the test", 1, 1, {0, 0, 1, 1}, true},
    };
    for (const Case& c : cases) {
        PageRun run(pdf_fixture::build_pdf({"<< /Type /Catalog >>"}), c.page_w, c.page_h);
        Interp& in = *run;
        rect(in, 10, 10, 5, 5);  // a smaller clip in force first
        in.clip_pending = true;
        end_path(in);
        // Without a clip in force beforehand, the cases expecting none could pass even if a
        // whole-page clip were merely ignored. On the 1 × 1 page this rectangle lies fully outside
        // and still becomes a clip.
        ASSERT_TRUE(in.gs.clip) << c.name;
        rect(in, c.clip.x0, c.clip.y0, c.clip.width(), c.clip.height());
        in.clip_pending = true;
        in.paint(true, false);  // "W" then "f": the filled path carries the new clip
        // The request must end with the path that used it, or the next painted path would become a
        // clip too.
        EXPECT_FALSE(in.clip_pending);
        EXPECT_EQ(in.gs.clip != nullptr, c.clipped) << c.name;
        // Holds in both outcomes: the object and the state share one clip, or both have none.
        EXPECT_EQ(in.objects.back().clip, in.gs.clip) << c.name;
        if (c.clipped) {
            EXPECT_EQ(points(in.gs.clip->paths.at(0).anchors).at(0), geom::Point(c.clip.x0, c.clip.y0)) << c.name;
        }
    }
}

TEST(PdfImportPaths, AClipReplacesTheOneBeforeAndEmptyPathsKeepIt) {
    PageRun run;
    Interp& in = *run;
    rect(in, 0, 0, 100, 100);
    in.clip_pending = true;
    end_path(in);  // "W n"
    // Kept to compare by identity later: an empty path must leave this very reference in place,
    // not an equal copy.
    const ClipRef outer = in.gs.clip;
    ASSERT_TRUE(outer);
    in.clip_pending = true;
    end_path(in);  // no path: the clip stays
    EXPECT_EQ(in.gs.clip, outer);
    rect(in, 10, 10, 5, 5);
    in.clip_pending = true;
    end_path(in);
    ASSERT_TRUE(in.gs.clip);
    EXPECT_NE(in.gs.clip, outer);
    // One path means the new clip took the place of the outer one and was not added to it. Corner
    // 2 of the rectangle at (10, 10) with side 5 is (15, 15).
    ASSERT_EQ(in.gs.clip->paths.size(), 1u);
    EXPECT_EQ(points(in.gs.clip->paths[0].anchors).at(2), geom::Point(15, 15));  // only the smaller one clips
    // Paths ended by end_path leave no objects behind, whether or not they set a clip.
    EXPECT_TRUE(in.objects.empty());
}

TEST(PdfImportPaths, ClipGroupsFollowRunsOfTheSameClip) {
    PageRun run;
    Interp& in = *run;
    // Builds a new clip on each call and returns the reference the state now holds, so calls with
    // the same x can be told apart.
    auto clip_to = [&](double x) {
        rect(in, x, 0, 50, 50);
        in.clip_pending = true;
        end_path(in);
        return in.gs.clip;
    };
    auto fill_one = [&] {
        rect(in, 1, 1, 2, 2);
        in.paint(true, false);
    };
    const ClipRef a = clip_to(0);
    for (int i = 0; i < 3; ++i) fill_one();
    // The saved copy of the state includes the clip reference, so restoring it brings back the
    // same clip and not a rebuilt one.
    in.stack.push_back(in.gs);  // "q"
    clip_to(100);
    fill_one();
    in.gs = in.stack.back();  // "Q": back to clip A
    in.stack.pop_back();
    EXPECT_EQ(in.gs.clip, a);
    fill_one();
    fill_one();
    in.gs.clip.reset();
    fill_one();  // no clip: stays as it is

    // Seven objects go in as runs of 3, 1, 2 and 1 and come out as four. The second run under clip
    // A is not joined to the first, which would paint it before the object under the other clip.
    // The objects are moved out, so only the graphics state is used afterwards.
    const auto out = clip_groups(std::move(in.objects));
    ASSERT_EQ(out.size(), 4u);
    const std::vector<std::size_t> sizes = {3, 1, 2};
    const std::vector<double> clip_x = {0, 100, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* g = out[i].get_if<Group>();
        ASSERT_TRUE(g) << i;
        EXPECT_EQ(g->children.size(), sizes[i]) << i;
        ASSERT_TRUE(g->clip) << i;
        EXPECT_EQ(g->clip->anchors.at(0).point, geom::Point(clip_x[i], 0)) << i;
        EXPECT_TRUE(g->clip->closed);
        // The mask is bare geometry: it has neither fill nor stroke and would paint nothing by
        // itself.
        EXPECT_FALSE(g->clip->fill);
        EXPECT_FALSE(g->clip->stroke_on);
        EXPECT_EQ(g->clip->stroke_width, 1.0);
        EXPECT_EQ(g->wrap_margins, (std::array<double, 4>{6, 6, 6, 6}));
    }
    EXPECT_TRUE(out[3].get_if<VectorPath>());
    // Equal geometry built twice is two clips.
    EXPECT_EQ(*clip_to(0), *a);
    // The contents compare equal through the dereference above, yet the references differ.
    EXPECT_NE(in.gs.clip, a);
}

// The first subpath supplies the anchors of the outline and the rest go into its subpaths in
// order. The second one here is open and has just two points, but it is carried over all the same.
TEST(PdfImportPaths, ClipOutlineKeepsTheOtherSubpathsAsHoles) {
    ClipList clip;
    clip.paths.push_back({{{{0, 0}, {}, {}}, {{10, 0}, {}, {}}, {{10, 10}, {}, {}}}, true});
    clip.paths.push_back({{{{2, 2}, {}, {}}, {{4, 2}, {}, {}}}, false});
    const VectorPath p = clip_mask_path(clip);
    EXPECT_EQ(p.anchors.size(), 3u);
    ASSERT_EQ(p.subpaths.size(), 1u);
    EXPECT_EQ(p.subpaths[0].size(), 2u);
    EXPECT_TRUE(p.closed);
    EXPECT_FALSE(p.even_odd);
    // A clip without paths gives an empty outline, so the first subpath must not be read
    // unchecked.
    EXPECT_TRUE(clip_mask_path(ClipList{}).anchors.empty());
    clip.even_odd = true;
    EXPECT_TRUE(clip_mask_path(clip).even_odd);
}

// Renders objects on a 100 × 100 transparent canvas.
vg::Raster render(const std::vector<document::Object>& objects) {
    // An empty font library is enough, as the objects drawn here are paths. The background has
    // alpha 0, so a pixel's alpha tells directly whether something was painted there.
    const text::FontLibrary fonts;
    vg::Scene scene;
    for (const auto& o : objects) scene_build::draw_object(scene, o, fonts, {}, geom::Affine::identity(), {});
    vg::CairoRenderer renderer;
    renderer.render(scene, vg::RenderTarget{100, 100, {0, 0, 0, 0}, geom::Affine::identity()});
    return renderer.raster();
}

TEST(PdfImportPaths, EvenOddFillsLeaveTheirHolesOpen) {
    struct Case {
        const char* name;
        bool even_odd;
        int centre_alpha;
    };
    // The rectangles span 10 to 90 and 30 to 70 and run in the same direction. The centre lies
    // inside both, so its count is 2: even, hence open under even-odd, but nonzero, hence filled
    // otherwise. The point (20, 50) is inside the outer one only and is filled under both rules.
    for (const Case c : {Case{"f*", true, 0}, Case{"f", false, 255}}) {
        PageRun run(pdf_fixture::build_pdf({"<< /Type /Catalog >>"}), 100, 100);
        Interp& in = *run;
        rect(in, 10, 10, 80, 80);
        rect(in, 30, 30, 40, 40);
        in.paint(true, false, c.even_odd);
        const auto* p = in.objects.at(0).object.get_if<VectorPath>();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->even_odd, c.even_odd);
        const vg::Raster r = render({in.objects.at(0).object});
        EXPECT_EQ(scene_test::pixel(r, 50, 50).a, c.centre_alpha) << c.name;
        EXPECT_EQ(scene_test::pixel(r, 20, 50).a, 255) << c.name;
        EXPECT_EQ(scene_test::pixel(r, 5, 5).a, 0) << c.name;
    }
}

TEST(PdfImportPaths, EvenOddClipsKeepTheirRuleOnTheirOutline) {
    PageRun run(pdf_fixture::build_pdf({"<< /Type /Catalog >>"}), 100, 100);
    Interp& in = *run;
    rect(in, 10, 10, 80, 80);
    rect(in, 30, 30, 40, 40);
    in.clip_pending = true;
    // Has to be set before end_path, which builds the clip and stores the rule in it.
    in.clip_even_odd = true;  // "W*"
    end_path(in);
    ASSERT_TRUE(in.gs.clip);
    EXPECT_TRUE(in.gs.clip->even_odd);
    // The fill covers the whole page, so it passes under the clip and gives clip_groups one object
    // to wrap.
    rect(in, 0, 0, 100, 100);
    in.paint(true, false);
    const auto groups = clip_groups(std::move(in.objects));
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_TRUE(groups[0].get_if<Group>()->clip);
    EXPECT_TRUE(groups[0].get_if<Group>()->clip->even_odd);

    // The outline filled, as a shading inside the clip paints it, keeps the hole.
    VectorPath shade = clip_mask_path(*in.gs.clip);
    // The mask outline comes without a fill, so rendering it as it is would leave all pixels
    // transparent.
    shade.fill = document::FillStyle::solid(color::Hsva::from_srgb(0, 0, 0));
    const vg::Raster r = render({document::Object(shade)});
    EXPECT_EQ(scene_test::pixel(r, 50, 50).a, 0);
    EXPECT_EQ(scene_test::pixel(r, 20, 50).a, 255);

    // "W" after "W*" clips by the nonzero rule again.
    rect(in, 10, 10, 20, 20);
    in.clip_pending = true;
    // The rule is stored with each clip, so the earlier even-odd clip must not affect this one.
    in.clip_even_odd = false;
    end_path(in);
    EXPECT_FALSE(in.gs.clip->even_odd);
}

}  // namespace
