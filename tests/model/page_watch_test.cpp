// Which pages a look reads again: the pages around the current one when every revision handed
// out since the last look stands there, every page otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/document.h"
#include "model/page_watch.h"
#include "model/revision.h"
#include "model/superseded.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;

Object frame(const std::string& text) {
    ParagraphText f;
    f.content = richtext::RichText::plain(text, 0, 12, richtext::default_text_color());
    return Object(std::move(f));
}

// Needs a ParagraphText as the page's first object, since the result of get_if is dereferenced
// unchecked. The thirty starting pages get one before the first step; the page added later starts
// empty and is not passed here.
ParagraphText& frame_on(std::vector<Document>& pages, std::size_t p) { return *pages[p].objects[0].get_if<ParagraphText>(); }

// Pages read again, or every page (nullopt).
using Reading = std::optional<std::vector<std::size_t>>;

// Both ends are included, so range(14, 16) is three pages.
std::vector<std::size_t> range(std::size_t from, std::size_t to) {
    std::vector<std::size_t> out;
    for (std::size_t p = from; p <= to; ++p) out.push_back(p);
    return out;
}

TEST(PageWatch, ReadsThePagesAroundTheCurrentOneOnlyWhenTheyHoldEveryNewRevision) {
    std::vector<Document> pages(30);
    for (std::size_t p = 0; p < pages.size(); ++p) pages[p].push_object(frame("page " + std::to_string(p)));
    // Captured by reference, like pages, so a step can move to another page and the look after it
    // sees the new value.
    std::size_t current = 15;
    struct Step {
        const char* name;
        std::function<void()> edit;
        Reading read;
    };
    // The steps run in order against one watch, and each is judged by what happened since the look
    // before it, so moving or removing a step can change the results after it. The readings widen
    // with the distance of the change: one page away by default, four for page 19, eight for pages
    // 7 and 23. Eight is the furthest reach.
    const std::vector<Step> steps = {
        {"the first look", [] {}, std::nullopt},
        {"nothing handed out since: every page, so that a change without a revision is seen", [] {}, std::nullopt},
        {"the current page's text written", [&] { document::mark_changed(frame_on(pages, 15)); }, range(14, 16)},
        {"a text four pages on", [&] { document::mark_changed(frame_on(pages, 19)); }, range(11, 19)},
        {"texts at the edge of reach on both sides",
         [&] {
             document::mark_changed(frame_on(pages, 7));
             document::mark_changed(frame_on(pages, 23));
         },
         range(7, 23)},
        {"a text beyond reach", [&] { document::mark_changed(frame_on(pages, 2)); }, std::nullopt},
        {"a revision handed out to no page", [&] {
             // Two revisions are handed out but one is found on the pages. The other might belong
             // to a page out of reach, so the look falls back to reading everything.
             document::mark_changed(frame_on(pages, 15));
             (void)document::next_revision();
         },
         std::nullopt},
        {"a text written twice: one revision found of two handed out", [&] {
             document::mark_changed(frame_on(pages, 15));
             document::mark_changed(frame_on(pages, 15));
         },
         std::nullopt},
        // As the body's settling writes a frame the editor wrote.
        {"written twice, the first revision declared superseded", [&] {
             document::mark_changed(frame_on(pages, 15));
             // The frame takes a new revision and exchange hands back the old one to be declared.
             // Both are then accounted for: one found on the page, one superseded.
             document::superseded(std::exchange(frame_on(pages, 15).revision, document::next_revision()));
         },
         range(14, 16)},
        {"a revision declared superseded twice (copies of one text) counts once", [&] {
             // Three revisions are handed out. In reach of page 15 the look finds the second, and
             // the first is declared superseded, which makes two. Page 25 is ten pages away, so
             // the third is missed. Counting the repeated declaration again would make three and
             // hide that change.
             document::mark_changed(frame_on(pages, 15));
             const std::uint64_t first = frame_on(pages, 15).revision;
             frame_on(pages, 15).revision = document::next_revision();
             document::superseded(first);
             document::superseded(first);
             document::mark_changed(frame_on(pages, 25));
         },
         std::nullopt},
        {"a new frame on the current page", [&] { pages[15].push_object(frame("new")); }, range(14, 16)},
        {"a point text, a table cell and a grouped frame nearby",
         [&] {
             // Revisions must be found in other places than a top-level frame: in a point text,
             // inside a table's cells and among a group's children.
             pages[14].push_object(Object(document::TextObject{}));
             document::TableObject t;
             t.col_widths = {50};
             t.cells.resize(1, std::vector<document::TableCell>(1));
             pages[16].push_object(Object(std::move(t)));
             document::Group g;
             g.children = {frame("grouped")};
             pages[15].push_object(Object(std::move(g)));
         },
         range(14, 16)},
        {"a note area on the next page", [&] {
             Object o = frame("note");
             o.get_if<ParagraphText>()->frame.note_area = true;
             pages[16].push_object(std::move(o));
         },
         range(14, 16)},
        {"another page current", [&] {
             // The change is on the new current page, yet the move from page 15 alone forces a
             // full reading; the same edit in the next step reads just three pages.
             current = 3;
             document::mark_changed(frame_on(pages, 3));
         },
         std::nullopt},
        {"typed there, near the first page", [&] { document::mark_changed(frame_on(pages, 3)); }, range(2, 4)},
        {"a page added", [&] {
             // The same edit read pages 2 to 4 in the step before; the changed page count is what
             // makes the difference.
             pages.emplace_back();
             document::mark_changed(frame_on(pages, 3));
         },
         std::nullopt},
        {"the page list moved to other memory", [&] {
             // Doubling the capacity forces a reallocation, so the documents get new addresses
             // while their number and the current page stay the same.
             pages.reserve(pages.capacity() * 2);
             document::mark_changed(frame_on(pages, 3));
         },
         std::nullopt},
        {"the last page current", [&] { current = pages.size() - 1; }, std::nullopt},
        {"a frame added there: no page after it", [&] { pages.back().push_object(frame("end")); }, range(29, 30)},
    };
    document::PageWatch watch;
    for (const Step& s : steps) {
        s.edit();
        const auto look = watch.look(pages.size(), current, [&](std::size_t i) -> const Document& { return pages[i]; });
        // Copied into a plain vector to compare with the expected list; an empty look stays
        // nullopt, which stands for every page.
        const Reading got = look ? Reading(std::vector<std::size_t>(look->begin(), look->end())) : std::nullopt;
        EXPECT_EQ(got, s.read) << s.name;
    }
    // Forgotten: the next look reads every page, whatever was written.
    document::mark_changed(frame_on(pages, 3));
    watch.forget();
    EXPECT_FALSE(watch.look(pages.size(), current, [&](std::size_t i) -> const Document& { return pages[i]; }));
}

}  // namespace
