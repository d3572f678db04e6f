// The object clipboard: cut, copy, paste, duplicate; and Create Outlines on a page.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "font_builder.h"
#include "model/document.h"
#include "text/text.h"
#include "tools/edit.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;
using geom::Affine;

// Ten units on a side with no stroke, so the left edge of its box is x and can stand for the
// object in the checks.
Object square(double x, double y) {
    return document::VectorPath::rect({x, y}, {x + 10, y + 10}, document::FillStyle::solid({}), std::nullopt, 1);
}

// Five squares at x = 0, 20, 40 … with seqs 1 … 5.
Document five() {
    Document d;
    for (int i = 0; i < 5; ++i) d.push_object(square(20.0 * i, 0));
    return d;
}

// Left edges in the order given, so one comparison checks both which objects came back and how
// they are stacked. Comparing the doubles exactly works because the coordinates are small whole
// numbers.
std::vector<double> xs(const std::vector<Object>& objs) {
    std::vector<double> out;
    for (const Object& o : objs) out.push_back(o.bbox().x0);
    return out;
}

// Every seq on the page, through groups.
void seqs_of(const Object& o, std::vector<std::uint32_t>& out) {
    out.push_back(o.seq());
    if (const auto* g = o.get_if<document::Group>())
        for (const Object& c : g->children) seqs_of(c, out);
}

bool seqs_unique(const Document& d) {
    std::vector<std::uint32_t> all;
    for (const Object& o : d.objects) seqs_of(o, all);
    // The set folds repeats together, so its size falls short of the list's as soon as two objects
    // share a seq at any depth.
    return std::set<std::uint32_t>(all.begin(), all.end()).size() == all.size();
}

TEST(ObjectClipboard, WhatCutAndCopyTake) {
    struct Case {
        const char* what;
        std::vector<std::size_t> selection;
        std::optional<std::size_t> primary;
        std::vector<double> taken;  // x of the objects taken, in order
    };
    // The squares sit 20 apart, so index 3 is x = 60 and index 1 is x = 20. In the fourth case 9
    // lies past the five objects and 4 comes twice, which leaves indices 0 and 4, at x = 0 and 80.
    const Case cases[] = {
        {"nothing selected", {}, std::nullopt, {}},
        {"only a primary selection", {}, 2, {40}},
        {"selected 3 then 1: stacking order", {3, 1}, 1, {20, 60}},
        {"repeats and indices past the end are dropped", {4, 9, 0, 4}, 4, {0, 80}},
        {"a primary past the end", {}, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = five();
        d.selection = c.selection;
        d.primary = c.primary;
        const Document before = d;
        EXPECT_EQ(xs(edit::copy(d)), c.taken);
        EXPECT_EQ(d.objects, before.objects);

        d.selected_anchors = {1};
        const std::vector<Object> cut = edit::cut(d);
        EXPECT_EQ(xs(cut), c.taken);
        EXPECT_EQ(d.objects.size(), 5 - c.taken.size());
        for (const Object& o : d.objects)
            EXPECT_EQ(std::count(c.taken.begin(), c.taken.end(), o.bbox().x0), 0) << "cut objects leave the page";
        // A cut with nothing to take keeps even a stale primary such as 7 instead of resetting the
        // selection.
        if (c.taken.empty()) {
            EXPECT_EQ(d.selection, before.selection);
            EXPECT_EQ(d.primary, before.primary);
        } else {
            EXPECT_TRUE(d.selection.empty());
            EXPECT_FALSE(d.primary);
            EXPECT_TRUE(d.selected_anchors.empty());
        }
    }
}

TEST(ObjectClipboard, PastesLandAtTheSamePlaceWithNewSeqs) {
    Document d = five();
    d.selection = {1, 3};
    const std::vector<Object> clip = edit::copy(d);
    edit::paste(d, clip);
    edit::paste(d, clip);
    ASSERT_EQ(d.objects.size(), 9u);
    // Copies of the squares at 20 and 60 land 14 to the right and 14 down. The second paste gives
    // 34 and 74 again because the offset is added to the clipboard's own positions and does not
    // build up from paste to paste.
    EXPECT_EQ(xs({d.objects.begin() + 5, d.objects.end()}), (std::vector<double>{34, 74, 34, 74}));
    EXPECT_EQ(d.objects[5].bbox().y0, 14);
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{7, 8})) << "the second paste covers the first";
    EXPECT_EQ(d.primary, 8u);
    EXPECT_TRUE(seqs_unique(d));
    EXPECT_EQ(clip.size(), 2u);

    const Document before = d;
    edit::paste(d, {});
    EXPECT_EQ(d.objects, before.objects);
    EXPECT_EQ(d.selection, before.selection);
}

ParagraphText threaded_frame(std::uint32_t id) {
    ParagraphText f;
    f.frame.kind = document::FrameKind::Box{100};
    f.id = id;
    f.flow = 5;
    // A value to recognise later: paste takes a frame out of its chain by clearing has_next and
    // leaves next itself alone.
    f.next = 99;
    f.has_next = true;
    f.has_prev = true;
    return f;
}

TEST(ObjectClipboard, PastedFramesLeaveTheirStory) {
    Document d;
    // The highest id comes first, so new ids have to follow the maximum, 7, and not the id of the
    // last frame, 2.
    d.push_object(threaded_frame(7));
    d.push_object(threaded_frame(2));
    // One frame inside a group is renumbered as well.
    document::Group g;
    g.children.emplace_back(threaded_frame(3));
    const std::vector<Object> clip{Object(threaded_frame(1)), Object(threaded_frame(2)), Object(std::move(g))};
    edit::paste(d, clip);
    ASSERT_EQ(d.objects.size(), 5u);
    const ParagraphText* pasted[] = {d.objects[2].get_if<ParagraphText>(), d.objects[3].get_if<ParagraphText>(),
                                     d.objects[4].get_if<document::Group>()->children[0].get_if<ParagraphText>()};
    // One more than the highest id on the page; the pasted frames then get 8, 9 and 10 in
    // clipboard order, with the group's child last.
    std::uint32_t id = 8;
    for (const ParagraphText* f : pasted) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->id, id++);
        EXPECT_FALSE(f->flow);
        EXPECT_FALSE(f->has_next);
        EXPECT_FALSE(f->has_prev);
        EXPECT_EQ(f->next, 99u);
    }
    EXPECT_EQ(d.objects[0].get_if<ParagraphText>()->flow, 5u) << "the originals keep their story";
}

TEST(ObjectClipboard, DuplicateRecordsItsStepAndRenewsGroupSeqs) {
    Document d = five();
    document::Group g;
    g.children = {square(0, 100), square(20, 100)};
    Object group(std::move(g));
    // A plain push_back on objects gives out no seqs, so the group and its children get theirs
    // here; otherwise the uniqueness check could fail on the setup alone.
    d.assign_fresh_seqs(group);
    d.objects.push_back(std::move(group));
    d.select_only(5);
    edit::duplicate(d);
    ASSERT_EQ(d.objects.size(), 7u);
    EXPECT_TRUE(seqs_unique(d));
    EXPECT_EQ(d.objects[6].bbox().y0, 114);
    EXPECT_EQ(d.last_xform, (document::LastXform{Affine::translate(14, 14), true}));
    EXPECT_EQ(d.dup_selection, (std::vector<std::size_t>{6}));

    // In place: on top, unmoved, the record untouched.
    d.last_xform.reset();
    // Works on the copy, which the first duplicate left selected: object 7 matches object 6 at y =
    // 114, not the source at y = 100.
    edit::duplicate_in_place(d);
    ASSERT_EQ(d.objects.size(), 8u);
    EXPECT_EQ(d.objects[7].bbox(), d.objects[6].bbox());
    EXPECT_FALSE(d.last_xform);
    EXPECT_TRUE(seqs_unique(d));

    // With nothing selected nothing is copied, but the step is recorded.
    d.select_none();
    edit::duplicate(d);
    EXPECT_EQ(d.objects.size(), 8u);
    EXPECT_EQ(d.last_xform, (document::LastXform{Affine::translate(14, 14), true}));
}

document::FontBlob test_font() {
    fontfix::FontRecipe s;
    s.upem = 1000;
    s.glyphs = fontfix::basic_glyphs();
    return std::make_shared<const std::vector<std::uint8_t>>(fontfix::build_font(s));
}

// The run names its font by index 0, so a document holding this text needs the font at that place
// in embedded_fonts.
document::TextObject text_in_embedded_font(const char* text) {
    document::TextObject t;
    t.content = richtext::RichText::plain(text, 0, 20, {});
    t.content.paragraphs[0].runs[0].embedded = 0;
    t.xform = Affine::translate(100, 100);
    return t;
}

TEST(CreateOutlines, TextBecomesPathsWithSeqsOfTheirOwn) {
    const text::FontLibrary fonts;
    struct Case {
        const char* what;
        Object primary;
        std::size_t paths;  // 0: the page stays as it was
    };
    ParagraphText frame;
    frame.content = richtext::RichText::plain("AB", 0, 20, {});
    const Case cases[] = {
        {"one letter is one path", Object(text_in_embedded_font("A")), 1},
        {"spaces make no path", Object(text_in_embedded_font("A B A")), 3},
        {"a paragraph frame is left as it is", Object(frame), 0},
        {"a text without glyphs", Object(text_in_embedded_font("  ")), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = five();
        d.embedded_fonts = {test_font()};
        d.push_object(c.primary);
        // Lies above the text, so the outlines have to take over index 5; appending them on top
        // would change the stacking order.
        d.push_object(square(0, 50));
        d.select_only(5);
        const Document before = d;
        edit::create_outlines(d, fonts);
        if (c.paths == 0) {
            EXPECT_EQ(d.objects, before.objects);
            continue;
        }
        ASSERT_EQ(d.objects.size(), 7u);
        EXPECT_EQ(d.selection, (std::vector<std::size_t>{5}));
        // next_seq was read before the call, so a seq at or above it was handed out by the call
        // and is not the text's old one.
        EXPECT_GE(d.objects[5].seq(), before.next_seq);
        EXPECT_TRUE(seqs_unique(d));
        if (c.paths == 1) {
            const auto* p = d.objects[5].get_if<document::VectorPath>();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->name, "A - A");
        } else {
            const auto* g = d.objects[5].get_if<document::Group>();
            ASSERT_NE(g, nullptr);
            ASSERT_EQ(g->children.size(), c.paths);
            // Spaces get no child, so index 1 is the B. The name is the glyph's letter followed by
            // the whole text.
            EXPECT_EQ(g->children[1].get_if<document::VectorPath>()->name, "B - A B A");
        }
    }
}

}  // namespace
