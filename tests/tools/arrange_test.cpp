/*
 * Checks the arranging operations on a page: grouping, ungrouping, clipping masks, text wrap and
 * stacking order. Tests build a small page with known seq numbers, run one operation on it, and
 * compare seqs in stacking order, so they see which object went where and not just how many
 * remain. Where nothing should happen, a copy of the page taken beforehand is the reference.
 * Selections are deliberately given out of order, repeated or past the end, because the operations
 * must work from stacking order and ignore entries that name no object.
 */
#include "tools/arrange.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/document.h"
#include "numbered_page.h"

namespace {

using document::Document;
using document::FillStyle;
using document::Group;
using document::ImageObject;
using document::Object;
using document::ParagraphText;
using document::TextObject;
using document::VectorPath;

// A filled square 10 units wide with no stroke, its left edge at x.
VectorPath box(double x) {
    return VectorPath::rect({x, 0}, {x + 10, 10}, FillStyle::solid(color::Hsva::from_srgb(255, 0, 0)), std::nullopt, 1);
}

// Objects numbered by seq 100, 101, … in stacking order; next_seq 500.
Document numbered(std::vector<Object> objs, std::vector<std::size_t> sel, std::vector<std::size_t> anchors = {}) {
    return numbered_page::make(std::move(objs), std::move(sel), std::move(anchors));
}

// The boxes stand 20 apart and are 10 wide, so they never overlap: box 3 spans 60 to 70.
Document boxes(std::size_t n, std::vector<std::size_t> sel) {
    std::vector<Object> objs;
    for (std::size_t i = 0; i < n; ++i) objs.emplace_back(box(20.0 * double(i)));
    return numbered(std::move(objs), std::move(sel));
}

// A seq stays with its object when indices shift, so a list of seqs shows both the order and the
// identity of what is left.
std::vector<std::uint32_t> seqs(const std::vector<Object>& objs) {
    std::vector<std::uint32_t> out;
    for (const Object& o : objs) out.push_back(o.seq());
    return out;
}

// The layout is empty but not null, so a test can tell whether an operation dropped it.
ParagraphText frame() {
    ParagraphText p;
    p.layout = std::make_shared<const text_layout::LaidOut>();
    return p;
}

// ---- Group and ungroup -----------------------------------------------------------------------------

TEST(Group, TakesTheSelectionIntoANewGroupAtTheLowestIndex) {
    struct Case {
        const char* what;
        std::vector<std::size_t> sel;
        std::vector<std::uint32_t> order;     // 0 stands for the new group
        std::vector<std::uint32_t> children;
    };
    // In the second row, 9 is past the five objects and the second 4 is a repeat, which leaves 0
    // and 4. The group takes index 0, the lowest of them, and its children follow stacking order,
    // not the order of selection.
    const Case cases[] = {
        {"objects 1 and 3 of five", {3, 1}, {100, 0, 102, 104}, {101, 103}},
        {"stray and repeated entries", {4, 9, 0, 4}, {0, 101, 102, 103}, {100, 104}},
        {"all", {2, 0, 1, 3, 4}, {0}, {100, 101, 102, 103, 104}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = boxes(5, c.sel);
        tools::group(d);
        std::vector<std::uint32_t> order = seqs(d.objects);
        // The new group takes the page's next seq, 500, which no box has, so it can be found
        // without knowing its index.
        const std::size_t at = std::size_t(std::find(order.begin(), order.end(), 500u) - order.begin());
        // Must stop the test here: if no group was made, at equals the size and the write below
        // would run past the end.
        ASSERT_LT(at, order.size());
        order[at] = 0;
        EXPECT_EQ(order, c.order);
        const Group& g = *d.objects[at].get_if<Group>();
        EXPECT_EQ(seqs(g.children), c.children);
        EXPECT_EQ(g.opacity, 1.0f);
        EXPECT_EQ(g.blend, 0);
        EXPECT_FALSE(g.shadow);
        EXPECT_FALSE(g.clip);
        EXPECT_FALSE(g.wrap);
        EXPECT_FALSE(g.wrap_box);
        EXPECT_EQ(g.wrap_margins, (std::array<double, 4>{6, 6, 6, 6}));
        // One seq is used up, for the group itself; the children keep theirs.
        EXPECT_EQ(d.next_seq, 501u);
        EXPECT_EQ(d.selection, std::vector<std::size_t>{at});
        EXPECT_EQ(d.primary, at);
    }
}

TEST(Group, OneObjectGroupsNothing) {
    // {2, 2} is one object named twice, and {1, 7} has one entry beyond the three boxes, so both
    // come down to a single object. The first list spells out its type because the bare braces
    // after it give the compiler nothing to deduce from.
    for (const std::vector<std::size_t>& sel : {std::vector<std::size_t>{2}, {2, 2}, {1, 7}, {}}) {
        Document d = boxes(3, sel);
        const Document before = d;
        tools::group(d);
        EXPECT_EQ(d.objects, before.objects);
        // A refused grouping must not use up a seq either.
        EXPECT_EQ(d.next_seq, before.next_seq);
    }
}

// A page of [box, group(box, box) with a clip path, box]; the group has its own look.
Document clip_group_page() {
    Group g;
    g.children = {box(0), box(20)};
    // Only the top-level objects are numbered when the page is made, so the children and the clip
    // path get seqs of their own here, apart from the 100s.
    g.children[0].get_if<VectorPath>()->seq = 200;
    g.children[1].get_if<VectorPath>()->seq = 201;
    VectorPath clip = VectorPath::rect({0, 0}, {30, 30}, FillStyle::solid(color::Hsva::from_srgb(0, 0, 255)),
                                       color::Hsva::from_srgb(0, 255, 0), 3);
    clip.seq = 202;
    g.clip = clip;
    g.opacity = 0.5f;
    g.wrap = true;
    // The group lands at index 1 with seq 101 and is the only object selected.
    Document d = numbered({box(100), g, box(200)}, {1});
    return d;
}

TEST(Ungroup, PutsChildrenAndClipPathBack) {
    struct Case {
        const char* what;
        void (*op)(Document&);
    };
    // All three must give the same result on this page. Explode is told which object to take by
    // index, while the other two work from the selection.
    const Case cases[] = {
        {"ungroup", &tools::ungroup},
        {"release clip", &tools::release_clip},
        {"explode", [](Document& d) { tools::explode_group(d, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = clip_group_page();
        // Set beforehand so that the check for no selected anchors at the end proves they were
        // cleared.
        d.selected_anchors = {3};
        // Copied out of a second page, which lasts only until the end of this statement; a
        // reference into it would dangle.
        const VectorPath clip = *clip_group_page().objects[1].get_if<Group>()->clip;
        c.op(d);
        // The group's 101 is gone. Its children take its place in order, the clip path goes
        // directly above them, and the box that was on top stays on top.
        EXPECT_EQ(seqs(d.objects), (std::vector<std::uint32_t>{100, 200, 201, 202, 102}));
        // The clip path comes back as an ordinary path with its own fill and stroke.
        EXPECT_EQ(*d.objects[3].get_if<VectorPath>(), clip);
        // Everything released is selected, and the primary is the topmost of it, the clip path.
        EXPECT_EQ(d.selection, (std::vector<std::size_t>{1, 2, 3}));
        EXPECT_EQ(d.primary, 3u);
        EXPECT_TRUE(d.selected_anchors.empty());
    }
}

TEST(Ungroup, WhatEachOneAcceptsOnly) {
    Group plain;
    plain.children = {box(0)};
    struct Case {
        const char* what;
        Document page;
        void (*op)(Document&);
        bool changes;
    };
    // Both explode rows keep the group selected but pass another index, so exploding whatever is
    // selected would fail them. Index 2 is one past the end of the two objects.
    const Case cases[] = {
        {"ungroup a plain group", numbered({box(50), plain}, {1}), &tools::ungroup, true},
        {"release clip of a plain group", numbered({box(50), plain}, {1}), &tools::release_clip, false},
        {"ungroup a path", numbered({box(50), plain}, {0}), &tools::ungroup, false},
        {"ungroup without a primary", numbered({box(50), plain}, {}), &tools::ungroup, false},
        {"explode a path", numbered({box(50), plain}, {1}), [](Document& d) { tools::explode_group(d, 0); }, false},
        {"explode past the end", numbered({box(50), plain}, {1}), [](Document& d) { tools::explode_group(d, 2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = c.page;
        c.op(d);
        EXPECT_EQ(d.objects != c.page.objects, c.changes);
    }
}

TEST(Ungroup, AnEmptyGroupLeavesNothingSelected) {
    // With no children to put back, the group just disappears, and neither a selection nor a
    // primary may be left pointing at its old index.
    Document d = numbered({box(0), Group{}, box(40)}, {1});
    tools::ungroup(d);
    EXPECT_EQ(seqs(d.objects), (std::vector<std::uint32_t>{100, 102}));
    EXPECT_TRUE(d.selection.empty());
    EXPECT_FALSE(d.primary);
}

// ---- Clipping mask -----------------------------------------------------------------------------

TEST(MakeClip, TheTopmostPathClipsTheOthers) {
    // The clipping path is the highest in the stack, index 3, although it is listed first in the
    // selection. Text may be among the objects being clipped.
    Document d = numbered({box(0), box(20), TextObject{}, box(40), box(60)}, {3, 1, 2});
    tools::make_clip(d);
    EXPECT_EQ(seqs(d.objects), (std::vector<std::uint32_t>{100, 500, 104}));
    const Group& g = *d.objects[1].get_if<Group>();
    EXPECT_EQ(seqs(g.children), (std::vector<std::uint32_t>{101, 102}));
    ASSERT_TRUE(g.clip);
    EXPECT_EQ(g.clip->seq, 103u);
    // The whole path is compared with a freshly built one, so becoming a clip must leave its seq,
    // shape and fill as they were.
    EXPECT_EQ(*g.clip, *numbered({box(0), box(20), TextObject{}, box(40)}, {}).objects[3].get_if<VectorPath>());
    EXPECT_EQ(d.selection, std::vector<std::size_t>{1});
}

TEST(MakeClip, NothingWithoutAPathOnTop) {
    struct Case {
        const char* what;
        Document page;
    };
    // The image row lists the image first, yet it still counts as on top, since only its index
    // matters.
    const Case cases[] = {
        {"text on top", numbered({box(0), TextObject{}}, {0, 1})},
        {"image on top", numbered({box(0), ImageObject{}}, {1, 0})},
        {"one object", numbered({box(0), box(20)}, {1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = c.page;
        tools::make_clip(d);
        EXPECT_EQ(d.objects, c.page.objects);
    }
}

// ---- Text wrap -------------------------------------------------------------------------------------

TEST(MakeTextWrap, WhenItCanAct) {
    Group wrap_group;
    wrap_group.wrap = true;
    struct Case {
        const char* what;
        Document page;
        bool can;
    };
    // One side must be a frame or a wrap group and the other something that can join it; two
    // frames do not qualify. Index 5 does not exist, so that row really has the frame alone.
    const Case cases[] = {
        {"a frame and an image", numbered({frame(), ImageObject{}}, {0, 1}), true},
        {"a frame and a path", numbered({box(0), frame()}, {1, 0}), true},
        {"a wrap group and a path", numbered({box(0), wrap_group}, {0, 1}), true},
        {"a wrap group and a frame", numbered({wrap_group, frame()}, {0, 1}), true},
        {"two paths", numbered({box(0), box(20)}, {0, 1}), false},
        {"two frames", numbered({frame(), frame()}, {0, 1}), false},
        {"a frame alone", numbered({frame(), box(0)}, {0, 5}), false},
        {"a plain group and a path", numbered({box(0), Group{}}, {0, 1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The query and the action are held to the same answer, so a command enabled by the one
        // never turns out to do nothing in the other.
        EXPECT_EQ(tools::can_make_text_wrap(c.page), c.can);
        Document d = c.page;
        tools::make_text_wrap(d);
        EXPECT_EQ(d.objects != c.page.objects, c.can);
    }
}

TEST(MakeTextWrap, GroupsAFrameWithAnImage) {
    Document d = numbered({box(0), ImageObject{}, frame()}, {2, 1});
    tools::make_text_wrap(d);
    ASSERT_EQ(d.objects.size(), 2u);
    const Group& g = *d.objects[1].get_if<Group>();
    EXPECT_TRUE(g.wrap);
    // Children keep stacking order, image below frame, though the frame was selected first.
    EXPECT_EQ(seqs(g.children), (std::vector<std::uint32_t>{101, 102}));
    EXPECT_FALSE(g.children[1].get_if<ParagraphText>()->layout) << "the frame lays its text out again";
    EXPECT_EQ(d.selection, std::vector<std::size_t>{1});
}

TEST(MakeTextWrap, AddsToAWrapGroupOnTop) {
    Group g;
    g.wrap = true;
    // The frame is given no seq, so it shows as 0 in the list of children below.
    g.children = {frame(), box(300)};
    g.children[1].get_if<VectorPath>()->seq = 300;
    // A path below the group and one above it join; the box in between stays.
    Document d = numbered({box(0), box(20), g, box(40)}, {3, 2, 0});
    tools::make_text_wrap(d);
    EXPECT_EQ(seqs(d.objects), (std::vector<std::uint32_t>{101, 102}));
    const Group& got = *d.objects[1].get_if<Group>();
    // The group's own children stay first, then the joining paths follow from the lowest up.
    // Taking out object 100 below it moves the group from index 2 to 1.
    EXPECT_EQ(seqs(got.children), (std::vector<std::uint32_t>{0, 300, 100, 103}));
    EXPECT_FALSE(got.children[0].get_if<ParagraphText>()->layout);
    EXPECT_EQ(got.seq, 102u) << "the group stays the same object";
    // No new group is made, so no seq is used.
    EXPECT_EQ(d.next_seq, 500u);
    EXPECT_EQ(d.selection, std::vector<std::size_t>{1});
    EXPECT_EQ(d.primary, 1u);
}

// ---- Stacking order --------------------------------------------------------------------------------

TEST(Restack, EachKind) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::vector<std::size_t> sel;
        std::vector<std::uint32_t> order;  // seq − 100 of the objects in their new order
        std::vector<std::size_t> want_sel;
        std::optional<std::size_t> primary;
    };
    // Forward goes from the top down: for {1, 2}, object 2 passes 3, then 1 passes 3, giving 0, 3,
    // 1, 2. That is why the new selection lists the higher index first. Backward goes from the
    // bottom up. An object whose neighbour is selected and cannot move stays too, so selected
    // objects never pass each other. The primary is the last entry of the new selection.
    const Case cases[] = {
        {"front {0, 2}", tools::kBringToFront, {2, 0}, {1, 3, 0, 2}, {2, 3}, 3},
        {"back {1, 3}", tools::kSendToBack, {3, 1}, {1, 3, 0, 2}, {0, 1}, 1},
        {"forward {0, 2}", tools::kBringForward, {0, 2}, {1, 0, 3, 2}, {3, 1}, 1},
        {"forward moves a run as a block", tools::kBringForward, {1, 2}, {0, 3, 1, 2}, {3, 2}, 2},
        {"forward at the top stays", tools::kBringForward, {3}, {0, 1, 2, 3}, {3}, 3},
        {"forward under a stuck one stays", tools::kBringForward, {2, 3}, {0, 1, 2, 3}, {3, 2}, 2},
        {"backward {1, 3}", tools::kSendBackward, {3, 1}, {1, 0, 3, 2}, {0, 2}, 2},
        {"backward {0, 1} stays", tools::kSendBackward, {0, 1}, {0, 1, 2, 3}, {0, 1}, 1},
        {"stray and repeated entries", tools::kBringToFront, {9, 0, 0}, {1, 2, 3, 0}, {3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = boxes(4, c.sel);
        tools::restack_selection(d, c.kind);
        std::vector<std::uint32_t> order;
        for (std::uint32_t s : seqs(d.objects)) order.push_back(s - 100);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(d.selection, c.want_sel);
        EXPECT_EQ(d.primary, c.primary);
    }
}

TEST(Restack, NothingToMove) {
    // The last row has a usable selection but a kind of 4, which must change nothing.
    for (const auto& [kind, sel] : {std::pair<std::uint8_t, std::vector<std::size_t>>{tools::kBringToFront, {}},
                                    {tools::kSendToBack, {7}},
                                    {4, {0, 2}}}) {
        Document d = boxes(4, sel);
        const Document before = d;
        tools::restack_selection(d, kind);
        EXPECT_EQ(d.objects, before.objects);
        // Even the stray 7 stays in the selection when nothing moves.
        EXPECT_EQ(d.selection, before.selection);
    }
}

TEST(Reorder, MovesOneObjectAndSelectsIt) {
    struct Case {
        std::size_t from, to;
        std::vector<std::uint32_t> order;
        std::optional<std::size_t> selected;
    };
    // The target is the index the object has after the move: 0 to 2 gives 1, 2, 0, 3. A move to
    // the same place, or from an index that does not exist, selects nothing.
    const Case cases[] = {
        {0, 2, {1, 2, 0, 3}, 2},
        {3, 0, {3, 0, 1, 2}, 0},
        {1, 99, {0, 2, 3, 1}, 3},  // beyond the end: on top
        {2, 2, {0, 1, 2, 3}, std::nullopt},
        {4, 0, {0, 1, 2, 3}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Document d = boxes(4, {});
        tools::reorder(d, c.from, c.to);
        std::vector<std::uint32_t> order;
        for (std::uint32_t s : seqs(d.objects)) order.push_back(s - 100);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(d.primary, c.selected);
    }
}

TEST(Reorder, TextTargetsFollowTheirObjects) {
    struct Case {
        std::size_t from, to;
        std::size_t edited;    // the object whose text is being edited, before the move
        std::uint32_t seq;     // its seq, which the target must still name after it
    };
    // Targets are indices, so they shift when an object passes them. Moving 0 to 3 while editing 2
    // drops the edited object to index 1, and moving 3 to 0 while editing 1 lifts it to 2.
    const Case cases[] = {
        {0, 3, 0, 100},  // the edited object itself goes on top
        {0, 3, 2, 102},  // one below the edited object goes above it
        {3, 0, 1, 101},  // the top object goes to the bottom under the edited one
        {3, 0, 3, 103},
        {1, 2, 3, 103},  // a move that does not pass the edited object leaves it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << ", editing " << c.edited);
        Document d = boxes(4, {});
        d.edit_para = c.edited;
        d.edit_text = c.edited;
        d.edit_path = {c.edited};
        tools::reorder(d, c.from, c.to);
        // Both must still be set before they are dereferenced below.
        ASSERT_TRUE(d.edit_para && d.edit_text);
        EXPECT_EQ(seqs(d.objects)[*d.edit_para], c.seq);
        EXPECT_EQ(seqs(d.objects)[*d.edit_text], c.seq);
        ASSERT_EQ(d.edit_path.size(), 1u);
        // The path to the edited object starts with its top-level index, so it has to shift along
        // with the other two targets.
        EXPECT_EQ(d.edit_path.front(), *d.edit_para);
    }
}

}  // namespace
