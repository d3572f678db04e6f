/*
 * Checks three steps that put a master behind a page: filling the {#} and {##} fields with page
 * number and page count, choosing the master that serves a page index, and preparing a master's
 * objects, with or without a cache. Small builders make the texts, frames and masters, and
 * MasterPage is the shared input of the MasterObjects tests. Those tests also depend on
 * process-wide text settings, so a test that changes one has to put it back.
 */
#include "flow/page_fields.h"

#include "model/document.h"

#include <gtest/gtest.h>

#include <functional>

#include "flow_fixtures.h"
#include "font_builder.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using document::Document;
using document::Master;
using document::Object;

// Gives one paragraph with one run per string, so a case can place a run boundary inside a field,
// as {"{", "#}"} does.
richtext::RichText runs(std::vector<std::string> texts) {
    richtext::Paragraph p;
    for (auto& t : texts) {
        richtext::TextRun r;
        r.text = std::move(t);
        p.runs.push_back(r);
    }
    return richtext::RichText{{p}};
}

Object frame(richtext::RichText rt) {
    document::ParagraphText f;
    f.content = std::move(rt);
    // An empty layout is enough: it only has to be non-null, so that a test can see substitution
    // drop it.
    f.layout = std::make_shared<const text_layout::LaidOut>();
    return Object(std::move(f));
}

// The object must hold a ParagraphText, since the pointer from get_if is used unchecked.
std::string text_of(const Object& o) { return o.get_if<document::ParagraphText>()->content.plain_text(); }

TEST(PageFields, Substitution) {
    struct Case { std::vector<std::string> runs; const char* number; const char* count; const char* expected; };
    const Case cases[] = {
        {{"Page {#} of {##}"}, "3", "7", "Page 3 of 7"},
        {{"{##}{#}"}, "1", "12", "121"},
        {{"{", "#}"}, "1", "2", "{#}"},          // split over two runs: not a field
        {{"{###} {#"}, "1", "2", "{###} {#"},    // no complete field
        {{"a", "{#}", "b"}, "10", "20", "a10b"},
    };
    for (const Case& c : cases) {
        Object o = frame(runs(c.runs));
        document::substitute_page_fields(o, c.number, c.count);
        EXPECT_EQ(text_of(o), c.expected);
        // The layout has to go in every case, even where no field was found and the text stays as
        // it was.
        EXPECT_FALSE(o.get_if<document::ParagraphText>()->layout);
    }
}

TEST(PageFields, ReachTableCellsInNestedGroupsAndPointText) {
    document::TableObject table;
    table.cells = {{document::TableCell{}}};
    table.cells[0][0].content = runs({"p. {#}"});
    // Set for the same reason as in frame(): the cell's own layout must be seen to go.
    table.cells[0][0].layout = std::make_shared<const text_layout::LaidOut>();
    document::Group inner, outer;
    // Built from the inside out: the table is complete before it goes into the inner group, and
    // that group before it goes into the outer one.
    inner.children.push_back(Object(table));
    outer.children.push_back(Object(inner));
    document::TextObject point;
    point.content = runs({"{##}"});
    Object g(outer), pt(point);
    document::substitute_page_fields(g, "4", "9");
    document::substitute_page_fields(pt, "4", "9");
    const auto& cell = g.get_if<document::Group>()->children[0].get_if<document::Group>()->children[0]
                           .get_if<document::TableObject>()->cells[0][0];
    EXPECT_EQ(cell.content.plain_text(), "p. 4");
    EXPECT_FALSE(cell.layout);
    EXPECT_EQ(pt.get_if<document::TextObject>()->content.plain_text(), "9");
}

// Masters told apart by the number of objects on their default page.
Master master(std::size_t tag, bool even = false, bool first = false) {
    Master m;
    m.page.objects.resize(tag);
    if (even) {
        m.even.emplace();
        // The offsets let one size name both master and variant: with tag 1 the default page has 1
        // object and the even page 101; with tag 2 a first page has 202.
        m.even->objects.resize(100 + tag);
    }
    if (first) {
        m.first.emplace();
        m.first->objects.resize(200 + tag);
    }
    return m;
}

std::size_t tag_for(std::size_t index, const std::vector<std::optional<std::string>>& names,
                    const std::vector<std::pair<std::string, Master>>& masters, bool two_sided, bool editing = false) {
    // The lambda spells out its return type to hand on a reference to the element; a deduced type
    // would return a copy. The index is not checked, so names needs an entry for each page looked
    // up.
    const Document* d = document::master_for_page(
        index, [&](std::size_t i) -> const std::optional<std::string>& { return names[i]; }, masters, two_sided,
        editing);
    // 999 stands for "no master" and lies outside the sizes master() gives for the tags used here.
    return d ? d->objects.size() : 999;
}

TEST(PageFields, MasterLookup) {
    using Names = std::vector<std::optional<std::string>>;
    const std::vector<std::pair<std::string, Master>> masters{{"A", master(1, true)}, {"B", master(2, false, true)}};
    const Names seven(7);
    // Two-sided: odd indices take the even variant of the first master.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(tag_for(i, seven, masters, true), i % 2 ? 101u : 1u) << i;
    // Index 3 gave 101 in the two-sided loop; one-sided, the even variant is not used.
    EXPECT_EQ(tag_for(3, seven, masters, false), 1u);
    // B assigned on page 4 (with a first variant), A named on page 0.
    Names named(7);
    named[0] = "A";
    named[4] = "B";
    // Pages without a name go on with the last one named: A serves 0 to 3, page 4 takes B's first
    // variant (200 + 2), and 5 and 6 take B's default page.
    const std::size_t expect[] = {1, 1, 1, 1, 202, 2, 2};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(tag_for(i, named, masters, false), expect[i]) << i;
    // An unknown name serves the first master from page 0.
    Names gone(3);
    gone[2] = "Z";
    EXPECT_EQ(tag_for(2, gone, masters, true), 1u);
    EXPECT_EQ(tag_for(1, gone, masters, true), 101u);
    // None while editing a master, or without masters.
    EXPECT_EQ(tag_for(0, seven, masters, false, true), 999u);
    EXPECT_EQ(tag_for(0, seven, {}, false), 999u);
}

// A master in an embedded test face ('A' advances half the size): a body frame reading
// "{#}/{##}" over an image that would push body text aside, and a point text "AAAA".
struct MasterPage {
    text::FontLibrary library;
    Document master;
    MasterPage() {
        fontfix::FontRecipe recipe;
        recipe.glyphs = fontfix::basic_glyphs();
        master.embedded_fonts.push_back(std::make_shared<const std::vector<std::uint8_t>>(fontfix::build_font(recipe)));
        // The order of the objects matters: body() reads index 1, and the layout test reads the
        // point text at index 2.
        master.objects.push_back(Object(flow_test::image(0, 0, 50, 50, 1)));
        document::ParagraphText body;
        body.frame.kind = document::FrameKind::Page{200};
        body.content = sized(runs({"A{#}/{##}"}));
        body.seq = 2;
        master.objects.push_back(Object(std::move(body)));
        document::TextObject point;
        point.content = sized(runs({"AAAA"}));
        point.seq = 3;
        master.objects.push_back(Object(std::move(point)));
    }
    static richtext::RichText sized(richtext::RichText rt) {
        for (auto& p : rt.paragraphs)
            for (auto& r : p.runs) {
                // At size 10 an 'A' advances 5, which is where the 20 for "AAAA" comes from.
                r.size = 10;
                // Index 0 is the face pushed into embedded_fonts by the constructor.
                r.embedded = 0;
            }
        return rt;
    }
    // Takes the list as an argument so that it reads both the master's own objects and the
    // prepared ones, which keep the same order.
    const document::ParagraphText& body(const std::vector<Object>& objects) const {
        return *objects[1].get_if<document::ParagraphText>();
    }
};

TEST(MasterObjects, FilledAndLaidOutInTheMastersOwnFontsAroundNothing) {
    MasterPage m;
    const std::vector<Object> objects = document::resolve_master_objects(m.master, 3, 7, m.library);
    ASSERT_EQ(objects.size(), 3u);
    const auto& body = m.body(objects);
    EXPECT_EQ(body.content.plain_text(), "A3/7");
    ASSERT_TRUE(body.layout);
    // Master text flows around nothing: the body's line starts at 0 over the image.
    ASSERT_EQ(body.layout->lines.size(), 1u);
    EXPECT_DOUBLE_EQ(body.layout->lines.front().stops().front().x, 0.0);
    // Set in the master's embedded face, not a library face: four 'A's are 20 wide.
    const auto* point = objects[2].get_if<document::TextObject>();
    ASSERT_TRUE(point && point->layout);
    ASSERT_EQ(point->layout->lines.size(), 1u);
    EXPECT_DOUBLE_EQ(point->layout->lines.front().stops().back().x, 20.0);
    // The master keeps its fields and lays out nothing.
    EXPECT_EQ(m.body(m.master.objects).content.plain_text(), "A{#}/{##}");
    EXPECT_FALSE(m.body(m.master.objects).layout);
}

TEST(MasterObjects, CacheServesUnchangedMastersAndPreparesChangedOnesAgain) {
    MasterPage m;
    document::MasterObjectCache cache;
    const auto first = cache.get(m.master, 1, 9, m.library);
    // Compares the handles, not the lists: an equal handle shows that nothing was prepared again.
    EXPECT_EQ(cache.get(m.master, 1, 9, m.library), first);
    EXPECT_EQ(m.body(*first).content.plain_text(), "A1/9");
    const auto other_page = cache.get(m.master, 2, 9, m.library);
    EXPECT_NE(other_page, first);
    EXPECT_EQ(m.body(*other_page).content.plain_text(), "A2/9");
    EXPECT_EQ(m.body(*cache.get(m.master, 1, 10, m.library)).content.plain_text(), "A1/10");

    // Each change that alters the prepared objects prepares them again.
    struct Change {
        const char* what;
        std::function<void(Document&)> edit;
        // Each row sets either edit or settings; the other stays an empty function, which the loop
        // tests for before calling.
        std::function<void()> settings;
    };
    // Both settings are global, so they are saved here and restored after each row; otherwise one
    // row's change would leak into the next and into later tests.
    const bool kerning = text::KERNING;
    const double wrap_min = text_layout::WRAP_MIN_EM;
    const Change changes[] = {
        {"text", [](Document& d) { d.objects[1].get_if<document::ParagraphText>()->content.paragraphs[0].runs[0].text = "B{#}"; }, {}},
        {"fonts", [](Document& d) { d.embedded_fonts.push_back(d.embedded_fonts.front()); }, {}},
        {"kerning", {}, [] { text::KERNING = !text::KERNING; }},
        {"wrap minimum", {}, [] { text_layout::WRAP_MIN_EM = 7.0; }},
    };
    for (const Change& c : changes) {
        // A new master and cache for each row keep an earlier edit from causing the difference.
        MasterPage fresh;
        document::MasterObjectCache cache2;
        const auto before = cache2.get(fresh.master, 1, 9, fresh.library);
        if (c.edit) c.edit(fresh.master);
        if (c.settings) c.settings();
        const auto after = cache2.get(fresh.master, 1, 9, fresh.library);
        EXPECT_NE(after, before) << c.what;
        // Must run before the settings are restored, because the uncached result has to be made
        // under the same settings as the cached one.
        EXPECT_EQ(*after, document::resolve_master_objects(fresh.master, 1, 9, fresh.library)) << c.what;
        text::KERNING = kerning;
        text_layout::WRAP_MIN_EM = wrap_min;
    }
    // Another library is another set of faces.
    text::FontLibrary other;
    // Master, page, count and settings match the first call again, so only the library can make
    // the handle differ.
    EXPECT_NE(cache.get(m.master, 1, 9, other), first);
}

TEST(MasterObjects, CacheStaysBoundedAndDropsTheLeastRecentlyUsed) {
    MasterPage m;
    document::MasterObjectCache cache;
    const auto kept = cache.get(m.master, 1, 500, m.library);
    const auto dropped = cache.get(m.master, 2, 500, m.library);
    // With pages 1 and 2 this asks for kCapacity + 2 different pages, two more than fit. Page 1 is
    // read again each round and stays, while page 2 is never touched and is the first to go.
    for (unsigned page = 3; page < 3 + document::MasterObjectCache::kCapacity; ++page) {
        cache.get(m.master, page, 500, m.library);
        EXPECT_EQ(cache.get(m.master, 1, 500, m.library), kept);  // in use every frame
    }
    EXPECT_EQ(cache.size(), document::MasterObjectCache::kCapacity);
    const auto again = cache.get(m.master, 2, 500, m.library);
    EXPECT_NE(again, dropped);
    // The old list is still read after its entry was dropped, so a handle must keep its objects
    // alive without the cache.
    EXPECT_EQ(*again, *dropped);
}

}  // namespace
