// Bookmarks: names that count the list, going to a bookmark (pages that went, objects that went,
// zoom and pan values no view can use, master editing) and deleting.
#include "ui/windows/bookmarks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/pages/master_edit.h"

namespace {

// Squares are 50 wide, so the steps of 60 used below keep neighbours apart.
document::Object square(double x) {
    return document::Object(document::VectorPath::rect({x, 10}, {x + 50, 60}, std::nullopt, std::nullopt, 1));
}

std::vector<std::string> names(const std::vector<file_io::Bookmark>& l) {
    std::vector<std::string> out;
    for (const auto& b : l) out.push_back(b.name);
    return out;
}

TEST(Bookmarks, NamesCountTheList) {
    document::Document page;
    page.push_object(square(0));
    page.push_object(square(60));
    page.select_only(1);
    view::Viewport v;
    v.offset = {12, 34};
    v.zoom = 1.5;
    std::vector<file_io::Bookmark> list;
    ui::add_bookmark(list, page, 3, v);
    ASSERT_EQ(list.size(), 1u);
    // A bookmark refers to the selected object by its sequence number, not its index, and takes
    // offset and zoom from the view.
    EXPECT_EQ(list[0], (file_io::Bookmark{"Bookmark 1", 3, page.objects[1].seq(), {12, 34}, 1.5}));
    // Sequence number 0 means that no object was selected, so a real object must not have it.
    EXPECT_NE(list[0].seq, 0u);

    list.clear();
    page.select_none();
    for (int i = 0; i < 2; ++i) ui::add_bookmark(list, page, 0, v);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Bookmark 1", "Bookmark 2"}));
    EXPECT_EQ(list[0].seq, 0u);
    ui::add_bookmark(list, page, 0, v);
    // A new name is the list's length plus one. With the middle of three entries erased, two are
    // left, so the next is again "Bookmark 3": names can repeat and do not identify an entry.
    list.erase(list.begin() + 1);
    ui::add_bookmark(list, page, 0, v);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Bookmark 1", "Bookmark 3", "Bookmark 3"}));
    // Pages are stored counted from 0 and shown counted from 1, so 11 reads "p12".
    EXPECT_EQ(ui::bookmark_page_label(list[0]), "p1");
    EXPECT_EQ(ui::bookmark_page_label(file_io::Bookmark{"", 11}), "p12");
}

struct Doc {
    std::vector<ui::Page> pages;
    std::size_t current = 0;
    view::Viewport view;
    ui::Shell shell;
    Doc() {
        for (int p = 0; p < 3; ++p) {
            document::Document d;
            // Page p gets p + 1 objects, so the object count tells the pages apart.
            for (int k = 0; k <= p; ++k) d.push_object(square(k * 60));
            pages.emplace_back(std::move(d));
        }
    }
};

TEST(Bookmarks, GoingToABookmarkAppliesWhatStillExists) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    // An empty want_selection means that the selection is not checked, not that it must be empty.
    struct Case {
        const char* name;
        file_io::Bookmark b;
        std::size_t want_page;
        geom::Point want_offset;
        double want_zoom;
        std::vector<std::size_t> want_selection;
    } cases[] = {
        {"page, view and object", {"b", 2, 0, {5, 6}, 2}, 2, {5, 6}, 2, {}},
        {"deleted page keeps the page", {"b", 9, 0, {7, 8}, 0.5}, 1, {7, 8}, 0.5, {0}},
        {"zoom 0 is kept to the least", {"b", 0, 0, {1, 1}, 0}, 0, {1, 1}, view::kMinZoom, {}},
        {"negative zoom", {"b", 0, 0, {1, 1}, -3}, 0, {1, 1}, view::kMinZoom, {}},
        {"huge zoom", {"b", 0, 0, {1, 1}, 1e9}, 0, {1, 1}, view::kMaxZoom, {}},
        {"zoom not a number keeps the zoom", {"b", 0, 0, {nan, 4}, nan}, 0, {220, 4}, 1.25, {}},
        {"infinite pan keeps the offset", {"b", 0, 0, {inf, -inf}, 1}, 0, {220, 90}, 1, {}},
    };
    // Page, offset and zoom are judged separately, and the two parts of the offset as well: with
    // an offset of (NaN, 4) the view keeps its 220 across but takes the 4 down. A finite zoom is
    // held within the view's limits, while NaN leaves 1.25.
    for (const Case& c : cases) {
        Doc d;
        // Starting on page 1 with a selection shows that a bookmark for page 9 of three stays
        // there and keeps the selection, yet still applies its view.
        d.current = 1;
        d.view.zoom = 1.25;
        d.pages[1].doc.select_only(0);
        ui::go_to_bookmark(c.b, d.pages, d.current, d.view, d.shell);
        EXPECT_EQ(d.current, c.want_page) << c.name;
        EXPECT_EQ(d.view.offset, c.want_offset) << c.name;
        EXPECT_EQ(d.view.zoom, c.want_zoom) << c.name;
        if (!c.want_selection.empty()) EXPECT_EQ(d.pages[d.current].doc.selection, c.want_selection) << c.name;
    }
}

TEST(Bookmarks, GoingSelectsTheObjectOrKeepsTheSelection) {
    Doc d;
    const std::uint32_t second = d.pages[2].doc.objects[1].seq();
    // Another object is selected first, so ending up with index 1 proves that the sequence number
    // was looked up and replaced the selection.
    d.pages[2].doc.select_only(2);
    ui::go_to_bookmark({"b", 2, second, {0, 0}, 1}, d.pages, d.current, d.view, d.shell);
    EXPECT_EQ(d.current, 2u);
    EXPECT_EQ(d.pages[2].doc.selection, std::vector<std::size_t>{1});
    // Its object deleted: the selection stays.
    ui::go_to_bookmark({"b", 2, 9999, {0, 0}, 1}, d.pages, d.current, d.view, d.shell);
    EXPECT_EQ(d.pages[2].doc.selection, std::vector<std::size_t>{1});
}

TEST(Bookmarks, GoingLeavesMasterEditingFirst) {
    Doc d;
    d.shell.masters.emplace_back("A", document::Master{});
    d.current = 1;
    ui::enter_master_edit(d.pages, d.current, d.shell, 0, 0);
    ASSERT_TRUE(d.shell.master_edit);
    // While the master is edited, the page's own document is in parked_page, so its objects are
    // counted there.
    const auto page_before = d.shell.parked_page->doc.objects.size();
    ui::go_to_bookmark({"b", 2, 0, {0, 0}, 1}, d.pages, d.current, d.view, d.shell);
    EXPECT_FALSE(d.shell.master_edit);
    EXPECT_FALSE(d.shell.parked_page);
    EXPECT_EQ(d.current, 2u);
    // The page that was set aside is back in its own place, not written over another.
    EXPECT_EQ(d.pages[1].doc.objects.size(), page_before);
    // Had the current page changed before master editing ended, page 1 with its two objects could
    // have landed here; three shows that page 2 is untouched.
    EXPECT_EQ(d.pages[2].doc.objects.size(), 3u);
}

TEST(Bookmarks, AnswersGoBeforeTheyDelete) {
    Doc d;
    d.shell.bookmarks = {{"a", 0, 0, {1, 1}, 1}, {"b", 2, 0, {2, 2}, 2}, {"c", 1, 0, {3, 3}, 3}};
    // Both answers name the same entry. Deleting first would move "c" to index 1, and the jump
    // would end on page 1 at zoom 3 instead of page 2 at zoom 2.
    ui::answer_bookmarks({.go = 1, .remove = 1}, d.pages, d.current, d.view, d.shell);
    EXPECT_EQ(d.current, 2u);
    EXPECT_EQ(d.view.zoom, 2);
    EXPECT_EQ(names(d.shell.bookmarks), (std::vector<std::string>{"a", "c"}));
    // Indexes past the end are ignored for going and deleting alike.
    ui::answer_bookmarks({.go = 7, .remove = 7}, d.pages, d.current, d.view, d.shell);  // no such entries
    EXPECT_EQ(d.shell.bookmarks.size(), 2u);
    EXPECT_EQ(d.current, 2u);
}

// Bookmarks are saved in the project: every change to the list must leave it unsaved, or quitting
// loses it without asking; going to one changes nothing that is saved.
TEST(Bookmarks, ChangingTheListLeavesTheProjectUnsaved) {
    struct Case {
        const char* name;
        ui::BookmarkAnswers a;
        bool want_unsaved;
        // The added name counts the two entries already there, hence "Bookmark 3". A renaming
        // answer is only a flag and carries no name, so the list here stays the same but still
        // counts as changed. Removing index 0 is a real request, distinct from no request at all.
        std::vector<std::string> want_names;
    } cases[] = {
        {"nothing asked", {}, false, {"a", "b"}},
        {"going to one", {.go = 1}, false, {"a", "b"}},
        {"deleting one that is not there", {.remove = 5}, false, {"a", "b"}},
        {"adding one", {.add = true}, true, {"a", "b", "Bookmark 3"}},
        {"renaming one", {.renamed = true}, true, {"a", "b"}},
        {"deleting one", {.remove = 0}, true, {"b"}},
    };
    for (const Case& c : cases) {
        Doc d;
        // Page 2 and object 1 differ from the defaults of 0, so the new bookmark can match them
        // only by reading the current page and its selection.
        d.current = 2;
        d.pages[2].doc.select_only(1);
        d.shell.bookmarks = {{"a", 0, 0, {1, 1}, 1}, {"b", 1, 0, {2, 2}, 2}};
        ui::answer_bookmarks(c.a, d.pages, d.current, d.view, d.shell);
        EXPECT_EQ(d.shell.unsaved, c.want_unsaved) << c.name;
        EXPECT_EQ(names(d.shell.bookmarks), c.want_names) << c.name;
        if (c.a.add) {
            // The new bookmark is of the view and selection it was added from.
            const file_io::Bookmark& b = d.shell.bookmarks.back();
            EXPECT_EQ(b.page, 2u) << c.name;
            EXPECT_EQ(b.seq, d.pages[2].doc.objects[1].seq()) << c.name;
        }
    }
}

}  // namespace
