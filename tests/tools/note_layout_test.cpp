/*
 * Checks how notes referenced from page text are collected, labelled, written into the text as
 * raised markers and set in note areas near the foot of pages. The tests climb in layers:
 * gathering and baking first, then building areas from ready-made groups, then choosing pages by
 * outlet scope, and last composing with a body that gives up room and reflows. A shared check ties
 * a page's wrap_objects to the areas standing on it, because composing again replaces areas. Among
 * the default outlets, id 1 acts as footnotes and id 2 as endnotes.
 */
#include "tools/note_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "flow/story.h"
#include "test_layout.h"
#include "text/text.h"
#include "tools/body.h"

namespace {

using document::Document;
using document::FrameKind;
using document::Object;
using document::ParagraphText;
using note_layout::NoteRef;
using notes::NoteOutlet;
using notes::NoteScope;
using richtext::Paragraph;
using richtext::RichText;
using richtext::TextRun;

TextRun plain(std::string text, double size = 12) {
    TextRun r;
    r.text = std::move(text);
    r.size = size;
    return r;
}

// The note id is what makes the run a reference. The text is a placeholder until baking writes the
// label over it, and the size stays at the default because baking works it out from neighbouring
// text.
TextRun ref(std::uint32_t note, std::string text = "?") {
    TextRun r;
    r.text = std::move(text);
    r.note = note;
    return r;
}

Paragraph para(std::vector<TextRun> runs) {
    Paragraph p;
    p.runs = std::move(runs);
    return p;
}

ParagraphText box(std::vector<Paragraph> paragraphs) {
    ParagraphText f;
    f.frame.kind = FrameKind::Box{200};
    f.content.paragraphs = std::move(paragraphs);
    return f;
}

// The 100 by 100 frame at (36, 36) fills the text area of the Compose fixture's page: 172 less a
// 36 pt margin on either side. A null flow makes a body frame that belongs to no section.
ParagraphText body_frame(std::vector<Paragraph> paragraphs, std::optional<std::uint32_t> flow) {
    ParagraphText f = box(std::move(paragraphs));
    f.frame.kind = FrameKind::Page{100};
    f.frame.height = 100;
    f.xform = geom::Affine::translate(36, 36);
    f.flow = flow;
    f.id = 1;
    return f;
}

notes::Note note(std::string text, std::uint32_t outlet, double size = 10) {
    return {RichText{{para({plain(std::move(text), size)})}}, outlet};
}

// The note areas of a page.
std::vector<const ParagraphText*> areas(const Document& page) {
    std::vector<const ParagraphText*> out;
    for (const Object& o : page.objects)
        if (const auto* f = o.get_if<ParagraphText>(); f && f->frame.note_area) out.push_back(f);
    return out;
}

std::size_t area_count(std::span<const Document> pages) {
    std::size_t n = 0;
    for (const Document& d : pages) n += areas(d).size();
    return n;
}

// Every area's seq is in its page's wrap_objects, and no seq there names an object that is gone.
void expect_wrap_list_matches(std::span<const Document> pages, std::span<const std::uint32_t> others = {}) {
    for (const Document& d : pages) {
        std::vector<std::uint32_t> want(others.begin(), others.end());
        for (const ParagraphText* a : areas(d)) want.push_back(a->seq);
        std::vector<std::uint32_t> got = d.wrap_objects;
        // Sorting drops the order from the comparison but keeps repeats, so a seq listed twice or
        // left behind by a removed area still fails.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

const ParagraphText& frame(const Document& d, std::size_t o) { return *d.objects.at(o).get_if<ParagraphText>(); }

// ---- Gathering, baking, markers ----

TEST(NoteRefs, ReadingOrderSectionsAndSkips) {
    // Notes 1 and 3 go to outlet 1, notes 2 and 4 to outlet 2. Note 99, referred to below, is left
    // out so that its reference has to be skipped.
    const notes::NoteMap notes{{1, note("a", 1)}, {2, note("b", 2)}, {3, note("c", 1)}, {4, note("d", 2)}};
    std::vector<Document> pages(3);
    // Page 0: a box before the body frame of flow 7; the body holds 2 then a repeat of 1.
    pages[0].objects.emplace_back(box({para({plain("x"), ref(1)}), para({ref(99)})}));
    pages[0].objects.emplace_back(body_frame({para({ref(2), ref(1)})}, 7));
    // A note area's own references never count.
    ParagraphText area = box({para({ref(4)})});
    area.frame.note_area = true;
    pages[0].objects.emplace_back(area);
    // Page 1: no body frame; a table in a group in a group.
    document::TableObject t;
    t.cells = {{document::TableCell{}, document::TableCell{}}};
    t.cells[0][1].content.paragraphs = {para({ref(3)})};
    document::Group inner;
    inner.children.emplace_back(t);
    document::Group outer;
    outer.children.emplace_back(inner);
    pages[1].objects.emplace_back(outer);
    // Page 2: a body frame with no flow id.
    pages[2].objects.emplace_back(body_frame({para({ref(4), ref(3)})}, std::nullopt));

    // A NoteRef here reads page, note, outlet, section. The section comes from the page's body
    // frame and not from the frame holding the reference: the box on page 0 gets 7 although it
    // stands before the body. Pages without a flow give section 0. Note 4 first counts on page 2,
    // which shows that the area on page 0 was passed over, and the repeats of 1 and 3 add nothing.
    EXPECT_EQ(note_layout::gather_note_refs(pages, notes),
              (std::vector<NoteRef>{{0, 1, 1, 7}, {0, 2, 2, 7}, {1, 3, 1, 0}, {2, 4, 2, 0}}));
    EXPECT_TRUE(note_layout::gather_note_refs(pages, {}).empty());
    // Pages 1 and 2 have no flow id to offer, so they add no entry, not even one for section 0.
    EXPECT_EQ(note_layout::section_last_pages(pages), (note_layout::SectionPages{{7, 0}}));
}

TEST(NoteRefs, SectionLastPages) {
    std::vector<Document> pages(5);
    pages[0].objects.emplace_back(body_frame({}, 3));
    pages[1].objects.emplace_back(body_frame({}, 3));
    // The first body frame decides: page 2's second frame of flow 3 does not.
    pages[2].objects.emplace_back(body_frame({}, 5));
    pages[2].objects.emplace_back(body_frame({}, 3));
    pages[4].objects.emplace_back(body_frame({}, 5));
    EXPECT_EQ(note_layout::section_last_pages(pages), (note_layout::SectionPages{{3, 1}, {5, 4}}));
}

TEST(NoteRefs, BakingSizesAndRaisesReferences) {
    const std::vector<NoteOutlet> outlets = notes::default_outlets();
    NoteOutlet big = outlets[0];
    big.id = 5;
    big.marker_size = 2;
    big.marker_raise = 1;
    std::vector<NoteOutlet> all = outlets;
    all.push_back(big);
    const auto omap = note_layout::outlet_map(all);
    const notes::NoteMap notes{{1, note("a", 1)}, {2, note("b", 2)}, {3, note("c", 5)}, {4, note("d", 77)}};
    const notes::Labels labels{{1, "1"}, {2, "i"}, {3, "*"}, {4, "2"}, {8, "8"}};
    struct Case {
        const char* what;
        Paragraph in;
        std::size_t run;  // the reference checked
        std::string text;
        double size, shift;
    };
    // Size and raise are factors of the neighbouring plain text, 0.75 and 0.33 by default: 12 pt
    // gives 9 and 3.96. With no plain text the base is 11, giving 8.25 and 3.63. For 4 pt text the
    // size 3 is lifted to 5, but the raise stays 4 × 0.33 = 1.32, so the floor must not feed into
    // it. Outlet 5 has factors 2 and 1, so 10 pt gives 20 and 10.
    const Case cases[] = {
        {"beside 12 pt text", para({ref(1), plain("x", 12), plain("y", 20)}), 0, "1", 9, 3.96},
        {"references only take 11 pt", para({ref(1), ref(2)}), 1, "i", 8.25, 3.63},
        {"never below 5 pt", para({plain("x", 4), ref(1)}), 1, "1", 5, 1.32},
        {"the outlet's factors", para({plain("x", 10), ref(3)}), 1, "*", 20, 10},
        {"an unknown outlet takes the default factors", para({plain("x", 12), ref(4)}), 1, "2", 9, 3.96},
        {"a note missing from the map still shows its label", para({plain("x", 12), ref(8)}), 1, "8", 9, 3.96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RichText rt{{c.in}};
        EXPECT_TRUE(note_layout::bake_rt(rt, labels, omap, notes));
        const TextRun& r = rt.paragraphs[0].runs[c.run];
        EXPECT_EQ(r.text, c.text);
        EXPECT_DOUBLE_EQ(r.size, c.size);
        EXPECT_DOUBLE_EQ(r.baseline_shift, c.shift);
        EXPECT_TRUE(r.no_line_height);
        // Plain runs are left alone, and a second bake changes nothing.
        for (std::size_t i = 0; i < rt.paragraphs[0].runs.size(); ++i)
            if (!c.in.runs[i].note) EXPECT_EQ(rt.paragraphs[0].runs[i], c.in.runs[i]);
        // A second bake must measure the plain text again and not the marker it has already
        // shrunk; otherwise 9 pt would become 6.75.
        EXPECT_FALSE(note_layout::bake_rt(rt, labels, omap, notes));
    }
}

TEST(NoteRefs, TheLaterOfTwoOutletsWithOneIdSizesTheMarkers) {
    NoteOutlet first = notes::default_outlets()[0];
    NoteOutlet later = first;
    later.marker_size = 0.5;
    later.marker_raise = 0.25;
    // The map points into this vector, so the vector must outlive it and must not be resized while
    // the map is in use.
    const std::vector<NoteOutlet> outlets{first, later};
    const auto omap = note_layout::outlet_map(outlets);
    ASSERT_EQ(omap.size(), 1u);
    EXPECT_EQ(omap.at(1), &outlets[1]);
    RichText rt{{para({plain("x", 12), ref(1)})}};
    note_layout::bake_rt(rt, {{1, "1"}}, omap, {{1, note("n", 1)}});
    EXPECT_DOUBLE_EQ(rt.paragraphs[0].runs[1].size, 6);
    EXPECT_DOUBLE_EQ(rt.paragraphs[0].runs[1].baseline_shift, 3);
}

TEST(NoteRefs, BakingEmptiesReferencesWithoutLabels) {
    const auto outlets = notes::default_outlets();
    const auto omap = note_layout::outlet_map(outlets);
    // One reference has old text and the other is empty already, so the old text is what the first
    // bake has to change.
    RichText rt{{para({plain("x"), ref(1, "old"), ref(2, "")})}};
    // No labels at all: references lose their text.
    RichText none = rt;
    EXPECT_TRUE(note_layout::bake_rt(none, {}, omap, {}));
    EXPECT_EQ(none.paragraphs[0].runs[1].text, "");
    EXPECT_FALSE(note_layout::bake_rt(none, {}, omap, {}));
    // Labels for other notes: the unlabelled reference is emptied, the other one too.
    RichText other = rt;
    EXPECT_TRUE(note_layout::bake_rt(other, {{7, "1"}}, omap, {}));
    EXPECT_EQ(other.paragraphs[0].runs[1].text, "");
    EXPECT_EQ(other.paragraphs[0].runs[0], rt.paragraphs[0].runs[0]);
}

TEST(NoteMarkers, MarkerAndSpaceLeadTheNote) {
    const color::Hsva red{0, 1, 1, 1};
    struct Case {
        const char* what;
        std::vector<Paragraph> in;
        double marker_size, raise, space_size;
        std::uint64_t font;
        color::Hsva color;
    };
    // This style tells copied from default: font and colour must pass to the marker and the space,
    // while bold and the baseline shift must not, as the expected runs below leave them at their
    // defaults.
    TextRun small = plain("tiny", 4);
    small.font = 3;
    small.color = red;
    small.bold = true;
    small.baseline_shift = 2;
    const color::Hsva black{0, 0, 0, 1};
    // Sizes follow the first run of the first paragraph; the 30 pt runs in second paragraphs are
    // there to be ignored. The 4 pt note would give a marker of 3, lifted to 6, a higher floor
    // than the 5 of references in the text, and its raise is still 4 × 0.33 = 1.32. A first
    // paragraph without runs counts as 11 pt, giving 8.25 and 3.63.
    const Case cases[] = {
        {"12 pt text", {para({plain("body", 12)}), para({plain("more", 30)})}, 9, 3.96, 12, 0, TextRun{}.color},
        {"a 4 pt note gets the 6 pt floor", {para({small})}, 6, 1.32, 4, 3, red},
        {"a first paragraph without runs", {para({}), para({plain("x", 30)})}, 8.25, 3.63, 11, 0, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Paragraph> ps = c.in;
        note_layout::prepend_marker(ps, "12", 0.75, 0.33);
        ASSERT_EQ(ps.size(), c.in.size());
        ASSERT_EQ(ps[0].runs.size(), c.in[0].runs.size() + 2);
        TextRun marker;
        marker.text = "12";
        marker.font = c.font;
        marker.color = c.color;
        marker.size = c.marker_size;
        marker.baseline_shift = c.raise;
        TextRun space;
        space.text = " ";
        space.font = c.font;
        space.color = c.color;
        space.size = c.space_size;
        EXPECT_EQ(ps[0].runs[0].text, "12");
        EXPECT_DOUBLE_EQ(ps[0].runs[0].size, c.marker_size);
        EXPECT_DOUBLE_EQ(ps[0].runs[0].baseline_shift, c.raise);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, but comparing whole runs may not,
        // so the computed size and raise go into the expected run before it is compared.
        marker.size = ps[0].runs[0].size;
        marker.baseline_shift = ps[0].runs[0].baseline_shift;
        EXPECT_EQ(ps[0].runs[0], marker);
        EXPECT_EQ(ps[0].runs[1], space);
        // The note's own text follows unchanged.
        EXPECT_TRUE(std::equal(c.in[0].runs.begin(), c.in[0].runs.end(), ps[0].runs.begin() + 2));
        for (std::size_t i = 1; i < ps.size(); ++i) EXPECT_EQ(ps[i], c.in[i]);
    }
    std::vector<Paragraph> empty;
    note_layout::prepend_marker(empty, "1", 0.75, 0.33);
    EXPECT_TRUE(empty.empty());
}

// ---- Areas ----

TEST(NoteAreas, AreaGeometry) {
    struct Case {
        const char* what;
        page::PageLayout layout;
        std::optional<page::PageSize> own_size;
        page::Orientation orientation;
        double width, x, y;
    };
    page::PageLayout letter;  // Letter, 36 pt margins
    page::PageLayout uneven = letter;
    uneven.margins = {10, 20, 50, 30};  // top, right, bottom, left
    page::PageLayout crowded = letter;
    crowded.margins = {36, 400, 36, 300};
    // Width is the page width less the side margins, x the left margin, and y the page height less
    // the bottom margin and the area's first height of 14. Letter is 612 × 792: 612 - 72 = 540 and
    // 792 - 36 - 14 = 742. Legal turned sideways is 1008 × 612, giving 936 and 562. The crowded
    // margins would leave 612 - 700 = -88, so the width is held at 36.
    const Case cases[] = {
        {"Letter with 36 pt margins", letter, std::nullopt, page::Orientation::Portrait, 540, 36, 742},
        {"the layout's margins", uneven, std::nullopt, page::Orientation::Portrait, 562, 30, 728},
        {"the page's own landscape size", letter, page::PageSize::Legal, page::Orientation::Landscape, 936, 36, 562},
        {"never narrower than 36", crowded, std::nullopt, page::Orientation::Portrait, 36, 300, 742},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Document> pages(2);
        pages[1].page_size = c.own_size;
        pages[1].orientation = c.orientation;
        // The area must take this number and move it on to 10. The 4 in wrap_objects is an earlier
        // entry that must stay in front of the new one.
        pages[1].next_seq = 9;
        pages[1].wrap_objects = {4};
        note_layout::PageGroups groups;
        groups[1] = {{5, 6}, {para({plain("n")}), para({plain("m")})}};
        groups[0] = {{7}, {}};  // no paragraphs: no area
        groups[2] = {{8}, {para({plain("gone")})}};  // beyond the last page
        EXPECT_EQ(note_layout::create_areas(pages, groups, c.layout), std::vector<std::uint32_t>{9});
        EXPECT_TRUE(pages[0].objects.empty());
        ASSERT_EQ(pages[1].objects.size(), 1u);
        const ParagraphText& a = frame(pages[1], 0);
        EXPECT_EQ(a.frame.kind, FrameKind(FrameKind::Box{c.width}));
        EXPECT_EQ(a.xform, geom::Affine::translate(c.x, c.y));
        EXPECT_EQ(a.frame.height, 14);
        // Growing at the top and not at the bottom keeps the lower edge on the bottom margin as
        // notes add lines.
        EXPECT_TRUE(a.frame.auto_grow_top);
        EXPECT_FALSE(a.frame.auto_grow_bottom);
        EXPECT_TRUE(a.frame.note_area);
        EXPECT_EQ(a.frame.inset, 0);
        EXPECT_EQ(a.frame.columns, 1u);
        EXPECT_EQ(a.frame.column_gap, 12);
        EXPECT_FALSE(a.frame.background);
        EXPECT_EQ(a.frame.role, document::FrameRole::None);
        EXPECT_EQ(a.content.paragraphs, groups[1].paragraphs);
        EXPECT_EQ(a.seq, 9u);
        EXPECT_EQ(a.id, 0u);
        EXPECT_FALSE(a.flow);
        EXPECT_EQ(a.note_ids, (std::vector<std::uint32_t>{5, 6}));
        EXPECT_EQ(pages[1].next_seq, 10u);
        EXPECT_EQ(pages[1].wrap_objects, (std::vector<std::uint32_t>{4, 9}));
    }
}

struct Placement : ::testing::Test {
    std::vector<NoteOutlet> outlets = notes::default_outlets();
    page::PageLayout layout;  // Letter, 36 pt margins
};

TEST_F(Placement, NoReferencesRemovesEveryArea) {
    std::vector<Document> pages(2);
    for (Document& d : pages) {
        d.objects.emplace_back(box({para({plain("text")})}));
        // The box is given seq 1 by hand and next_seq starts at 2, so the areas made below get a
        // number different from the box's and the wrap list can tell them apart.
        d.objects.back().get_if<ParagraphText>()->seq = 1;
        d.next_seq = 2;
        d.wrap_objects = {1};
    }
    note_layout::create_areas(pages, {{0, {{1}, {para({plain("old")})}}}, {1, {{2}, {para({plain("old")})}}}},
                              layout);
    ASSERT_EQ(area_count(pages), 2u);
    // Notes exist, but no text refers to them any longer.
    note_layout::place_note_areas(pages, outlets, {{1, note("a", 1)}}, layout);
    EXPECT_EQ(area_count(pages), 0u);
    const std::uint32_t kept[] = {1};
    expect_wrap_list_matches(pages, kept);
    for (const Document& d : pages) EXPECT_EQ(d.objects.size(), 1u);
}

TEST_F(Placement, FootnotesOnTheirPageEndnotesOnTheLast) {
    std::vector<Document> pages(3);
    pages[0].objects.emplace_back(box({para({plain("one"), ref(20)})}));
    pages[1].objects.emplace_back(box({para({plain("two"), ref(10), plain("again"), ref(10)})}));
    pages[2].objects.emplace_back(box({para({plain("three"), ref(11), ref(21)})}));
    // Footnotes and endnotes are numbered apart: 10 and 11 become 1 and 2, while 20 and 21 become
    // i and ii.
    const notes::NoteMap notes{{10, note("foot a", 1)}, {11, note("foot b", 1)}, {20, note("end a", 2)},
                               {21, note("end b", 2)}};
    note_layout::place_note_areas(pages, outlets, notes, layout);

    EXPECT_TRUE(areas(pages[0]).empty());
    // The twice-referenced note is collected once; both references show its label.
    ASSERT_EQ(areas(pages[1]).size(), 1u);
    EXPECT_EQ(areas(pages[1])[0]->note_ids, std::vector<std::uint32_t>{10});
    EXPECT_EQ(areas(pages[1])[0]->content.plain_text(), "1 foot a");
    const auto& runs = frame(pages[1], 0).content.paragraphs[0].runs;
    EXPECT_EQ(runs[1].text, "1");
    EXPECT_EQ(runs[3].text, "1");
    // The last page's footnote and both endnotes share one area, in reference order.
    ASSERT_EQ(areas(pages[2]).size(), 1u);
    // Note 20 leads because it is referred to on page 0, before 11 and 21 on page 2.
    EXPECT_EQ(areas(pages[2])[0]->note_ids, (std::vector<std::uint32_t>{20, 11, 21}));
    EXPECT_EQ(areas(pages[2])[0]->content.plain_text(), "i end a\n2 foot b\nii end b");
    EXPECT_EQ(frame(pages[0], 0).content.paragraphs[0].runs[1].text, "i");
    expect_wrap_list_matches(pages);

    // Composing again replaces the areas rather than adding to them.
    note_layout::place_note_areas(pages, outlets, notes, layout);
    // Areas kept from the first run would make this four. The references are still found although
    // they now show labels, because the note id marks them and not the text.
    EXPECT_EQ(area_count(pages), 2u);
    expect_wrap_list_matches(pages);
}

TEST_F(Placement, ScopesChooseThePage) {
    NoteOutlet section = outlets[0];
    section.id = 3;
    section.scope = NoteScope::Section;
    NoteOutlet column = outlets[0];
    column.id = 4;
    column.scope = NoteScope::Column;
    std::vector<NoteOutlet> all{outlets[0], outlets[1], section, column};
    std::vector<Document> pages(5);
    pages[0].objects.emplace_back(body_frame({para({plain("a"), ref(1)})}, 7));
    pages[1].objects.emplace_back(body_frame({para({plain("b"), ref(2)})}, 7));
    pages[2].objects.emplace_back(body_frame({para({plain("c")})}, 9));
    // No body frame: section 0, which no page ends, so the note goes to the last page.
    pages[3].objects.emplace_back(box({para({plain("d"), ref(3)})}));
    pages[4].objects.emplace_back(body_frame({para({plain("e")})}, 9));
    // A note whose outlet is gone gets no label, no text in its reference and no area.
    pages[2].objects.emplace_back(box({para({plain("f"), ref(5, "x")})}));
    const notes::NoteMap notes{{1, note("s1", 3)}, {2, note("c1", 4)}, {3, note("s0", 3)}, {5, note("lost", 42)}};
    note_layout::place_note_areas(pages, all, notes, layout);
    EXPECT_EQ(areas(pages[0]).size(), 0u);
    ASSERT_EQ(areas(pages[1]).size(), 1u);
    // Note 1 is referred to on page 0 but waits for page 1, where section 7 ends. Note 2 has
    // column scope and stays on the page of its reference, so the two meet in one area.
    EXPECT_EQ(areas(pages[1])[0]->note_ids, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(areas(pages[4]).size(), 1u);
    EXPECT_EQ(areas(pages[4])[0]->note_ids, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(area_count(pages), 2u);
    // The box is object 1 of the page, after the body frame. Its old text must go, as there is no
    // label to replace it.
    EXPECT_EQ(frame(pages[2], 1).content.paragraphs[0].runs[1].text, "");
}

// ---- Composition with the body ----

// Pages of 172 × 172 with 36 pt margins: a body of 100 × 100, 20 characters of 10 pt a line
// and 10 lines under the fixed layout.
struct Compose : ::testing::Test {
    test_layout::FixedLayout fixed;
    text::FontLibrary fonts;
    std::vector<NoteOutlet> outlets = notes::default_outlets();
    page::PageLayout layout = [] {
        page::PageLayout l;
        l.size = page::PageSize::Custom;
        l.custom = {172, 172};
        l.margins = {36, 36, 36, 36};
        return l;
    }();
    // The flag lives outside the fixture, so a test that turns it off must not leave it off for
    // the tests that run after it.
    void TearDown() override { story::PAGINATION_CONTROLS = true; }

    // One body page holding `lines` lines of 20 characters, a reference to each note id after
    // the line given with it.
    std::vector<Document> body(std::size_t lines, std::vector<std::pair<std::size_t, std::uint32_t>> refs) {
        // One paragraph holds the whole text with no breaks between the lines, so where a line
        // ends is left to the layout.
        Paragraph p;
        for (std::size_t l = 0; l < lines; ++l) {
            p.runs.push_back(plain(std::string(20, char('a' + l % 26)), 10));
            for (const auto& [after, id] : refs)
                if (after == l) p.runs.push_back(ref(id));
        }
        std::vector<Document> pages(1);
        pages[0].objects.emplace_back(body_frame({p}, 1));
        return pages;
    }

    // Joins the body's pieces from the pages back into one text, so that a test can compare
    // content without regard to page breaks.
    static RichText story(const std::vector<Document>& pages) {
        std::vector<const Document*> v;
        for (const Document& d : pages) v.push_back(&d);
        return body::body_story(v, 1);
    }
};

// Characters of the body frame's text on the page.
std::size_t body_chars(const Document& d) {
    const auto i = body::body_frame_index(d);
    return i ? frame(d, *i).content.plain_text().size() : 0;
}

TEST_F(Compose, AreaShrinksTheBodyAndPushesTextOn) {
    // Ten lines are what the page holds without notes, so an area has to push text on.
    std::vector<Document> pages = body(10, {{0, 1}});
    const notes::NoteMap notes{{1, note("n", 1)}};
    // One placement is enough: the reference is on the first line, so the reflow does not move its
    // note to another page.
    EXPECT_EQ(note_layout::compose_notes(pages, outlets, notes, layout, fonts), 1);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(areas(pages[0]).size(), 1u);
    EXPECT_TRUE(areas(pages[1]).empty());
    // The area's 14 points and the 6 points kept clear of it cost the body two lines.
    EXPECT_EQ(body_chars(pages[0]), 8u * 20u);
    // The body has 200 letters and one label, 201 characters: 160 stay and 41 move on.
    EXPECT_EQ(body_chars(pages[1]), 2u * 20u + 1u);
    // Nothing is lost: the story is the old one with the label written in.
    RichText want = body(10, {{0, 1}})[0].objects[0].get_if<ParagraphText>()->content;
    // The label stands at offset 20, right after the first line's letters, where body() put the
    // placeholder.
    EXPECT_EQ(story(pages).plain_text(), [&] {
        std::string s = want.plain_text();
        s.replace(20, 1, "1");
        return s;
    }());
    expect_wrap_list_matches(pages);
}

TEST_F(Compose, OneAreaPerPageForFootnotesAndEndnotes) {
    // A footnote and an endnote both end up on the only page: one area with both.
    std::vector<Document> pages = body(3, {{0, 1}, {1, 2}});
    const notes::NoteMap notes{{1, note("foot", 1)}, {2, note("end", 2)}};
    // The number of placements is not fixed here, just its limits: at least one because there are
    // references, at most kMaxPlacements.
    const int placed = note_layout::compose_notes(pages, outlets, notes, layout, fonts);
    EXPECT_GE(placed, 1);
    EXPECT_LE(placed, note_layout::kMaxPlacements);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(areas(pages[0]).size(), 1u);
    EXPECT_EQ(areas(pages[0])[0]->note_ids, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(areas(pages[0])[0]->content.plain_text(), "1 foot\ni end");
    expect_wrap_list_matches(pages);
}

TEST_F(Compose, EndnotesFollowTheLastPage) {
    // Fourteen lines run onto a second page; the endnote referenced on page 0 goes to the last
    // page, the footnote stays with its page.
    std::vector<Document> more = body(14, {{0, 1}, {0, 2}});
    const notes::NoteMap notes{{1, note("foot", 1)}, {2, note("end", 2)}};
    note_layout::compose_notes(more, outlets, notes, layout, fonts);
    ASSERT_GE(more.size(), 2u);
    ASSERT_EQ(areas(more[0]).size(), 1u);
    EXPECT_EQ(areas(more[0])[0]->note_ids, std::vector<std::uint32_t>{1});
    ASSERT_EQ(areas(more.back()).size(), 1u);
    EXPECT_EQ(areas(more.back())[0]->note_ids, std::vector<std::uint32_t>{2});
    for (const Document& d : more) EXPECT_LE(areas(d).size(), 1u);
    expect_wrap_list_matches(more);
}

TEST_F(Compose, RecomposingAfterAnEditEqualsComposingFresh) {
    const notes::NoteMap notes{{1, note("foot", 1)}, {2, note("end", 2)}, {3, note("third", 1)}};
    std::vector<Document> edited = body(12, {{0, 1}, {5, 2}});
    note_layout::compose_notes(edited, outlets, notes, layout, fonts);
    // The edit: a reference to note 3 goes in before the others on page 0.
    ParagraphText& f = *edited[0].objects[*body::body_frame_index(edited[0])].get_if<ParagraphText>();
    // The new run still has the placeholder text; the next composition labels it and renumbers the
    // footnote after it. `f` must not be used past that call, which may rebuild the page's
    // objects.
    f.content.paragraphs[0].runs.insert(f.content.paragraphs[0].runs.begin(), ref(3));
    note_layout::compose_notes(edited, outlets, notes, layout, fonts);

    std::vector<Document> fresh = body(12, {{0, 1}, {5, 2}});
    auto& runs = fresh[0].objects[0].get_if<ParagraphText>()->content.paragraphs[0].runs;
    runs.insert(runs.begin(), ref(3));
    note_layout::compose_notes(fresh, outlets, notes, layout, fonts);

    ASSERT_EQ(edited.size(), fresh.size());
    EXPECT_EQ(story(edited), story(fresh));
    for (std::size_t p = 0; p < fresh.size(); ++p) {
        SCOPED_TRACE(p);
        const auto a = areas(edited[p]), b = areas(fresh[p]);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            // The seq is not compared: recreated areas take numbers from next_seq, so an edited
            // page may have moved further along than a fresh one.
            EXPECT_EQ(a[i]->note_ids, b[i]->note_ids);
            EXPECT_EQ(a[i]->content, b[i]->content);
            EXPECT_EQ(a[i]->xform, b[i]->xform);
        }
        EXPECT_EQ(body_chars(edited[p]), body_chars(fresh[p]));
    }
    // Note 3 now comes first among the footnotes.
    EXPECT_EQ(areas(fresh[0])[0]->content.plain_text().substr(0, 7), "1 third");
}

TEST(NotePlacements, StopWhenSettledOrAfterTheEighth) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::size_t>> answers;  // what `where` says, call by call
        int placements;
    };
    // `where` is asked once before the first placement and again after each one, and the loop ends
    // when two answers in a row agree. For 4, 5, 6, 6 the first two placements change the answer
    // and the third gives 6 again, so the count is 3. An answer seen earlier does not count: 4, 5,
    // 4, 4 also takes 3. Eleven different answers never agree, so the limit ends that case.
    const Case cases[] = {
        {"settled at once", {{4}, {4}}, 1},
        {"nothing deferred", {{}, {}}, 1},
        {"moves twice", {{4}, {5}, {6}, {6}}, 3},
        {"returning to an earlier page is still a move", {{4}, {5}, {4}, {4}}, 3},
        {"never settles", {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}}, note_layout::kMaxPlacements},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t asked = 0;
        int placed = 0;
        // A call beyond the list repeats its last answer, so at() cannot throw however often the
        // loop asks.
        const int n = note_layout::place_until_settled([&] { return c.answers.at(std::min(asked++, c.answers.size() - 1)); },
                                                       [&] { ++placed; });
        EXPECT_EQ(n, c.placements);
        EXPECT_EQ(placed, c.placements);
    }
}

TEST_F(Compose, NoReferencesNoPlacement) {
    std::vector<Document> pages = body(3, {});
    const std::vector<Document> before = pages;
    // The map has a note, but no text refers to it, so no placement is made and even the body
    // stays untouched.
    EXPECT_EQ(note_layout::compose_notes(pages, outlets, {{1, note("unused", 1)}}, layout, fonts), 0);
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(area_count(pages), 0u);
    EXPECT_EQ(pages[0].objects, before[0].objects);
}

}  // namespace
