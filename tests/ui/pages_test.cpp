// The page list as the body flow reaches it, and the text-thread commands across its pages.
#include "ui/pages/pages.h"

#include <gtest/gtest.h>

#include "text/text.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;

// Positions run from 0 to n − 1, so a page's tag equals its original index.
std::vector<ui::Page> pages_of(std::size_t n) {
    std::vector<ui::Page> pages;
    for (std::size_t i = 0; i < n; ++i) {
        Document d;
        d.guides.push_back({true, double(i)});  // tells the pages apart
        pages.emplace_back(std::move(d));
    }
    return pages;
}

// Works only for pages with at least one guide, since at() throws on an empty list.
double tag(const ui::Page& p) { return p.doc.guides.at(0).pos; }

// Inserting at or before the current index raises it by one, and inserting after it leaves it
// alone. With page 2 current, an insertion at 0 makes it 3. An index equal to the page count
// appends.
TEST(UiPages, InsertKeepsTheSamePageCurrent) {
    struct Case {
        const char* what;
        std::size_t current, at, current_after;
    };
    const Case cases[] = {
        {"at the current index", 1, 1, 2},
        {"before it", 2, 0, 3},
        {"after it", 1, 2, 1},
        {"appended", 2, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ui::Page> pages = pages_of(3);
        std::size_t current = c.current;
        ui::UiPages list(pages, current);
        Document inserted;
        inserted.guides.push_back({true, 99});
        list.insert(c.at, inserted);
        ASSERT_EQ(pages.size(), 4u);
        EXPECT_EQ(tag(pages[c.at]), 99);
        EXPECT_EQ(current, c.current_after);
        // Tags equal the original indices, so the page that is current now must carry the index
        // that was current before the insertion.
        EXPECT_EQ(tag(pages[current]), double(c.current)) << "the same page stays current";
        EXPECT_FALSE(pages[c.at].history.can_undo()) << "a new page is its own baseline";
    }
}

// A page that pagination added and that fell empty: an empty body frame.
ui::Page empty_auto_page() {
    Document d;
    ParagraphText f;
    f.frame.kind = document::FrameKind::Page{400};
    d.push_object(f);
    // The flag is needed as well as the empty body frame: it marks the page as pagination's own.
    // Pages made by new_page() stay in every case below.
    d.auto_page = true;
    return ui::Page(std::move(d));
}

// Removing a page before the current one lowers the index, and removing the current one leaves the
// index on its successor. With pages 1 and 2 of four gone, current 3 becomes 1. When the last page
// goes while it is current, the index drops to the new last page. A lone page stays even though it
// qualifies.
TEST(UiPages, EmptyAutoPagesGoInOnePass) {
    struct Case {
        const char* what;
        std::vector<bool> empty_auto;  // per page
        std::size_t current;
        std::size_t pages_after, current_after;
    };
    const Case cases[] = {
        {"a single page is never removed", {true}, 0, 1, 0},
        {"two in a row both go", {false, true, true, false}, 3, 2, 1},
        {"one before the current page lowers it", {false, true, false}, 2, 2, 1},
        {"the current page gone: the next one", {false, true, false}, 1, 2, 1},
        {"the current last page gone: clamped", {false, true}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ui::Page> pages;
        for (bool e : c.empty_auto) pages.push_back(e ? empty_auto_page() : ui::new_page());
        std::size_t current = c.current;
        ui::UiPages list(pages, current);
        body::remove_empty_auto_pages(list);
        EXPECT_EQ(pages.size(), c.pages_after);
        EXPECT_EQ(current, c.current_after);
    }
}

// A box frame rather than a body frame, with a set height of 100. A command that lets a frame grow
// with its text clears that height, so the tests can see which frames were refitted. An empty flow
// makes a loose frame that belongs to no chain.
ParagraphText text_frame(std::optional<std::uint32_t> flow, const char* text = "Some words to set") {
    ParagraphText f;
    f.frame.kind = document::FrameKind::Box{200};
    f.frame.height = 100;
    f.flow = flow;
    f.content = richtext::RichText::plain(text, 0, 12, {});
    return f;
}

// Flows 3 and 7 on different pages give 8. With no flows, or no pages at all, numbering starts at
// 1.
TEST(FreshFlow, OneMoreThanAnyTopLevelFlow) {
    std::vector<ui::Page> pages = pages_of(3);
    EXPECT_EQ(ui::fresh_flow(pages), 1u);
    EXPECT_EQ(ui::fresh_flow({}), 1u);
    pages[0].doc.push_object(text_frame(3));
    pages[2].doc.push_object(text_frame(7));
    document::Group g;
    g.children.emplace_back(text_frame(40));  // frames in groups are not looked at
    pages[1].doc.push_object(Object(std::move(g)));
    EXPECT_EQ(ui::fresh_flow(pages), 8u);
}

TEST(SelectedFrames, KindsAndFlowsInSelectionOrder) {
    Document d;
    d.push_object(text_frame(4));
    d.push_object(text_frame(std::nullopt));
    ParagraphText body = text_frame(9);
    body.frame.kind = document::FrameKind::Page{300};
    d.push_object(body);
    d.push_object(document::VectorPath::rect({0, 0}, {1, 1}, std::nullopt, std::nullopt, 1));
    d.push_object(text_frame(4));
    // Index 2 is a body frame: it is missing from the frames, but its flow 9 is listed. Index 1
    // has no flow, so it appears only among the frames. The path at 3 and the index 12, beyond the
    // last object, are skipped by both. Flow 4 is listed twice because repeats are kept.
    d.selection = {4, 2, 3, 1, 0, 12};
    EXPECT_EQ(ui::selected_text_frames(d), (std::vector<std::size_t>{4, 1, 0}));
    EXPECT_EQ(ui::selected_flow_ids(d), (std::vector<std::uint32_t>{4, 9, 4}));
}

// Three frames of flow 5: pages 0 and 1 hold one each, page 1 a second one after it.
std::vector<ui::Page> chain_of_three() {
    std::vector<ui::Page> pages = pages_of(2);
    pages[0].doc.push_object(text_frame(5));
    pages[1].doc.push_object(text_frame(5));
    pages[1].doc.push_object(text_frame(5));
    return pages;
}

// The object must be a text frame, since the pointer from get_if is used without a check. The same
// holds for height_of below.
std::optional<std::uint32_t> flow_of(const std::vector<ui::Page>& pages, std::size_t p, std::size_t o) {
    return pages[p].doc.objects[o].get_if<ParagraphText>()->flow;
}
// An empty result means that the frame has no set height and grows with its text.
std::optional<double> height_of(const std::vector<ui::Page>& pages, std::size_t p, std::size_t o) {
    return pages[p].doc.objects[o].get_if<ParagraphText>()->frame.height;
}

TEST(ThreadCommands, ThreadTextBlocksJoinsTwoOrMoreFrames) {
    const text::FontLibrary fonts;
    // Too few frames, or only body frames: nothing.
    for (bool body : {false, true}) {
        std::vector<ui::Page> pages = pages_of(1);
        ParagraphText f = text_frame(std::nullopt);
        if (body) f.frame.kind = document::FrameKind::Page{300};
        pages[0].doc.push_object(f);
        pages[0].doc.push_object(f);
        // The body case selects both frames, so only their kind can stop the command. In the other
        // case the frames would qualify, but just one is selected.
        pages[0].doc.selection = body ? std::vector<std::size_t>{0, 1} : std::vector<std::size_t>{1};
        bool unsaved = false;
        ui::thread_text_blocks(pages, 0, fonts, unsaved);
        EXPECT_FALSE(unsaved);
        EXPECT_FALSE(flow_of(pages, 0, 1));
    }

    // A frame of an old chain and a loose frame, selected last-first: one new chain in object
    // order, and the old chain's remaining frame refitted.
    std::vector<ui::Page> pages = chain_of_three();
    ParagraphText loose = text_frame(std::nullopt);
    loose.frame.height.reset();
    pages[1].doc.push_object(loose);
    // Last-first on purpose. If the chain followed the selection, frame 1 would be its last and
    // lose its set height, so the height checks below also prove the object order.
    pages[1].doc.selection = {2, 1};
    bool unsaved = false;
    ui::thread_text_blocks(pages, 1, fonts, unsaved);
    EXPECT_TRUE(unsaved);
    // Flow 5 was the highest in use, so the new chain gets 6.
    EXPECT_EQ(flow_of(pages, 1, 1), 6u);
    EXPECT_EQ(flow_of(pages, 1, 2), 6u);
    EXPECT_EQ(height_of(pages, 1, 1), 100.0) << "a set height stays";
    EXPECT_FALSE(height_of(pages, 1, 2)) << "the chain's last frame grows with its text";
    EXPECT_EQ(flow_of(pages, 0, 0), 5u);
    EXPECT_EQ(flow_of(pages, 1, 0), 5u);
    // This frame had a set height of 100 while it stood in the middle of the chain. Its follower
    // has left, so it is now the last one and its height is cleared.
    EXPECT_FALSE(height_of(pages, 1, 0)) << "the old chain's last frame grows now";
}

// A split gives the named frame and those after it the next free flow, 6. At (1,0) that turns 5,
// 5, 5 into 5, 6, 6. On the first frame the numbers stay the same, yet the project is still marked
// unsaved. Excluding clears the flow of the named frame alone, and its neighbours remain one
// chain.
TEST(ThreadCommands, SplitAndExclude) {
    const text::FontLibrary fonts;
    struct Case {
        const char* what;
        bool exclude;
        std::size_t page, object;  // the primary frame
        bool edited;               // named by the edit target instead
        std::vector<std::optional<std::uint32_t>> flows;  // (0,0), (1,0), (1,1) afterwards
        bool unsaved;
    };
    const Case cases[] = {
        {"split on the first frame keeps the chain", false, 0, 0, false, {5, 5, 5}, true},
        {"split in the middle", false, 1, 0, false, {5, 6, 6}, true},
        {"split on the edited frame", false, 1, 1, true, {5, 5, 6}, true},
        {"exclude the middle frame", true, 1, 0, false, {5, std::nullopt, 5}, true},
        {"exclude the first frame", true, 0, 0, true, {std::nullopt, 5, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ui::Page> pages = chain_of_three();
        Document& page = pages[c.page].doc;
        if (c.edited) {
            page.edit_para = c.object;
            // The primary index is made to point elsewhere, so a command that used it instead of
            // the edit target would give other flows. On page 0 it is 1, which is past that page's
            // only object.
            page.primary = c.object == 0 ? 1 : 0;  // the edit target wins
        } else {
            page.select_only(c.object);
        }
        bool unsaved = false;
        (c.exclude ? ui::exclude_from_chain : ui::split_chain_here)(pages, c.page, fonts, unsaved);
        EXPECT_EQ(unsaved, c.unsaved);
        EXPECT_EQ(flow_of(pages, 0, 0), c.flows[0]);
        EXPECT_EQ(flow_of(pages, 1, 0), c.flows[1]);
        EXPECT_EQ(flow_of(pages, 1, 1), c.flows[2]);
        if (c.exclude) {
            EXPECT_FALSE(height_of(pages, c.page, c.object)) << "the excluded frame grows with its text";
            EXPECT_FALSE(pages[c.page].doc.objects[c.object].get_if<ParagraphText>()->has_next);
            // Frame (1,1) ends the remaining chain in both exclude cases, so its height of 100
            // must be cleared as well.
            EXPECT_FALSE(height_of(pages, 1, 1)) << "the chain's last frame grows";
        }
    }
}

TEST(ThreadCommands, BodyChainsAndLooseFramesAreLeftAlone) {
    const text::FontLibrary fonts;
    for (bool exclude : {false, true}) {
        std::vector<ui::Page> pages = chain_of_three();
        // Only the frame on page 0 becomes a body frame, while target 1 on the other page is still
        // a box. The commands must therefore judge the whole chain across pages, not just the
        // named frame. Target 2 is the loose frame.
        pages[0].doc.objects[0].get_if<ParagraphText>()->frame.kind = document::FrameKind::Page{300};
        pages[1].doc.push_object(text_frame(std::nullopt));
        for (std::size_t target : {1u, 2u}) {
            pages[1].doc.select_only(target);
            // A full copy is taken before each call, so the comparison covers both pages,
            // including the one the command was not pointed at.
            const std::vector<ui::Page> before = pages;
            bool unsaved = false;
            (exclude ? ui::exclude_from_chain : ui::split_chain_here)(pages, 1, fonts, unsaved);
            EXPECT_FALSE(unsaved);
            for (std::size_t p = 0; p < 2; ++p) EXPECT_EQ(pages[p].doc.objects, before[p].doc.objects);
        }
    }
}

}  // namespace
