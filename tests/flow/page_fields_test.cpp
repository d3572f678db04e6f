#include "flow/page_fields.h"

#include "model/document.h"

#include <gtest/gtest.h>

namespace {

using document::Document;
using document::Master;
using document::Object;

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
    f.layout = std::make_shared<const text_layout::LaidOut>();
    return Object(std::move(f));
}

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
        EXPECT_FALSE(o.get_if<document::ParagraphText>()->layout);
    }
}

TEST(PageFields, ReachTableCellsInNestedGroupsAndPointText) {
    document::TableObject table;
    table.cells = {{document::TableCell{}}};
    table.cells[0][0].content = runs({"p. {#}"});
    table.cells[0][0].layout = std::make_shared<const text_layout::LaidOut>();
    document::Group inner, outer;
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
    const Document* d = document::master_for_page(
        index, [&](std::size_t i) -> const std::optional<std::string>& { return names[i]; }, masters, two_sided,
        editing);
    return d ? d->objects.size() : 999;
}

TEST(PageFields, MasterLookup) {
    using Names = std::vector<std::optional<std::string>>;
    const std::vector<std::pair<std::string, Master>> masters{{"A", master(1, true)}, {"B", master(2, false, true)}};
    const Names seven(7);
    // Two-sided: odd indices take the even variant of the first master.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(tag_for(i, seven, masters, true), i % 2 ? 101u : 1u) << i;
    EXPECT_EQ(tag_for(3, seven, masters, false), 1u);
    // B assigned on page 4 (with a first variant), A named on page 0.
    Names named(7);
    named[0] = "A";
    named[4] = "B";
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

}  // namespace
