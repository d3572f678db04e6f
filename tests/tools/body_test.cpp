#include "tools/body.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/story.h"
#include "flow/flow_fixtures.h"
#include "test_layout.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "flow/document_frame.h"
#include "tools/place.h"

namespace {

using body::PageList;
using document::Document;
using document::FrameKind;
using document::Object;
using document::ParagraphText;
using richtext::Paragraph;
using richtext::RichText;
using thread::CaretLoc;
using thread::FramePos;

Paragraph para(std::size_t chars, char fill = 'a') {
    Paragraph p;
    richtext::TextRun r;
    r.text = std::string(chars, fill);
    r.size = 10;
    p.runs.push_back(r);
    return p;
}

RichText text_of(std::size_t chars) { return RichText{{para(chars)}}; }

ParagraphText body_frame(RichText content, std::optional<std::uint32_t> flow, std::uint32_t id, double x = 36,
                         double w = 100) {
    ParagraphText f;
    f.frame.kind = FrameKind::Page{w};
    f.frame.height = 100;
    f.content = std::move(content);
    f.flow = flow;
    f.id = id;
    f.xform = geom::Affine::translate(x, 36);
    return f;
}

ParagraphText& at(Document& d, std::size_t o) { return *d.objects[o].get_if<ParagraphText>(); }

std::vector<const Document*> views(const PageList& pages) { return pages.page_docs(0, pages.len()); }

RichText whole_body(const PageList& pages) {
    const auto v = views(pages);
    return body::body_story(v, *body::find_body_flow(v));
}

struct Body : ::testing::Test {
    test_layout::FixedLayout fixed;
    text::FontLibrary fonts;
    page::PageLayout layout = flow_test::small_layout();  // 20 characters a line, 10 lines
    body::BodyDefaults defaults{0, 12, {}, page::PageTemplate{}};
    void TearDown() override { story::PAGINATION_CONTROLS = true; }

    PageList one_page(RichText content) {
        Document d;
        d.objects.emplace_back(body_frame(std::move(content), 1, 1));
        return PageList({d});
    }
};

TEST(PlaceBody, EmptyBodyFrame) {
    Document page;
    page.current_font = 4;
    page.next_seq = 7;
    const std::size_t i = tools::place_body(page, 10, 20, 10, 500);
    const ParagraphText& f = *page.objects.at(i).get_if<ParagraphText>();
    EXPECT_TRUE(f.frame.kind.is_page());
    EXPECT_EQ(f.frame.width(), 24);
    EXPECT_EQ(f.frame.height, 500);
    EXPECT_EQ(f.frame.column_gap, 12);
    EXPECT_EQ(f.xform, geom::Affine::translate(10, 20));
    EXPECT_EQ(f.id, 0u);
    EXPECT_FALSE(f.flow);
    EXPECT_EQ(f.seq, 7u);
    EXPECT_EQ(f.content, RichText::plain("", 4, 16, page.current_text_color));
    EXPECT_EQ(page.selection, std::vector<std::size_t>{i});
}

TEST_F(Body, QueriesOverThePages) {
    PageList none({Document{}});
    EXPECT_FALSE(body::find_body_flow(views(none)));
    EXPECT_EQ(body::fresh_flow(views(none)), 1u);
    EXPECT_EQ(body::max_para_id(views(none)), 0u);
    // Flows and ids of frames that are not body frames count too.
    Document d;
    ParagraphText box;
    box.flow = 6;
    box.id = 11;
    d.objects.emplace_back(box);
    d.objects.emplace_back(body_frame(text_of(1), 3, 2));
    PageList some({Document{}, d});
    EXPECT_EQ(body::find_body_flow(views(some)), 3u);
    EXPECT_EQ(body::fresh_flow(views(some)), 7u);
    EXPECT_EQ(body::max_para_id(views(some)), 11u);
    EXPECT_EQ(body::flow_frames(views(some), 3), (std::vector<FramePos>{{1, 1}}));

    const std::vector<FramePos> frames{{2, 0}, {5, 1}};
    for (std::size_t p : {0u, 1u, 4u}) EXPECT_EQ(body::frame_for_page(frames, p), (FramePos{2, 0}));
    for (std::size_t p : {5u, 9u}) EXPECT_EQ(body::frame_for_page(frames, p), (FramePos{5, 1}));
    EXPECT_FALSE(body::frame_for_page({}, 0));
}

TEST_F(Body, BodyFramesForPages) {
    PageList pages({Document{}, Document{}, Document{}});
    pages.doc_mut(1).body_template = page::PageTemplate::TwoColumn{};
    pages.doc_mut(2).body_template = page::PageTemplate::Blank{};
    Document& p2 = pages.doc_mut(2);
    p2.objects.emplace_back(document::ImageObject{});
    body::BodyDefaults blank = defaults;
    blank.template_ = page::PageTemplate::Blank{};
    page::PageLayout two = layout;
    two.two_sided = true;
    two.margins = {36, 50, 36, 10};
    const auto first = body::ensure_body_through(pages, 99, two,
                                                 [&](std::size_t i) { return body::mirrored_margins(two, i); }, blank);
    // Page 0: one frame, flow 1, id 1. Page 1: two columns, ids 2 and 3, mirrored. Page 2:
    // Blank with a Blank fallback gives the margins' frame after the image.
    EXPECT_EQ(at(pages.doc_mut(0), 0).flow, 1u);
    EXPECT_EQ(at(pages.doc_mut(0), 0).id, 1u);
    ASSERT_EQ(pages.doc(1).objects.size(), 2u);
    EXPECT_EQ(at(pages.doc_mut(1), 0).id, 2u);
    EXPECT_EQ(at(pages.doc_mut(1), 1).id, 3u);
    EXPECT_EQ(at(pages.doc_mut(1), 1).flow, 1u);
    EXPECT_EQ(at(pages.doc_mut(0), 0).xform.e, 10);
    EXPECT_EQ(at(pages.doc_mut(1), 0).xform.e, 50);
    EXPECT_EQ(first, 1u);
    EXPECT_TRUE(pages.doc(2).body_text);
    EXPECT_TRUE(std::holds_alternative<page::PageTemplate::Margins>(pages.doc(2).body_template.kind));
    // Pages that have a body frame are left alone.
    const Document before = pages.doc(1);
    body::ensure_body_through(pages, 2, two, [&](std::size_t i) { return body::mirrored_margins(two, i); }, blank);
    EXPECT_EQ(pages.doc(1).objects, before.objects);
}

TEST_F(Body, PaginateAndClean) {
    PageList pages = one_page(text_of(700));
    pages.insert(1, Document{});  // a page of the user's after the body
    pages.set_current(1);
    const auto [added, before_end] = body::paginate(pages, layout, std::nullopt, fonts, {});
    EXPECT_EQ(added, 3u);
    EXPECT_TRUE(before_end);
    EXPECT_EQ(pages.len(), 5u);
    EXPECT_EQ(pages.current(), 4u);  // inserted before it
    EXPECT_EQ(whole_body(pages), text_of(700));

    // Deleting text empties the added pages; they go, the user's page stays.
    at(pages.doc_mut(0), 0).content = text_of(150);
    for (std::size_t k = 1; k < 4; ++k) at(pages.doc_mut(k), 0).content = RichText{{para(0)}};
    body::reflow(pages, fonts, {});
    body::remove_empty_auto_pages(pages);
    EXPECT_EQ(pages.len(), 2u);
    EXPECT_EQ(pages.current(), 1u);
}

// A story poured into one frame and paginated fills the pages exactly as cutting it over all
// their frames at once does (new pages are cut from one layout when they are alike), and a
// second pagination finds nothing to add or move.
TEST_F(Body, PaginationIsOneCutOfTheWholeFlow) {
    const auto sized = [](std::size_t chars, double size) {
        Paragraph p = para(chars, 'b');
        p.runs.front().size = size;
        return p;
    };
    RichText plain;
    for (std::size_t k = 0; k < 40; ++k) plain.paragraphs.push_back(sized(15 + 37 * k % 90, k % 3 == 0 ? 12 : 10));
    RichText kept = plain;
    for (std::size_t k = 0; k < kept.paragraphs.size(); ++k) {
        richtext::ParagraphStyle& st = kept.paragraphs[k].style;
        st.widow_orphan = k % 2 == 0;
        st.keep_lines = k % 7 == 3;
        st.keep_with_next = k % 5 == 1;
    }
    RichText breaks = plain;
    for (std::size_t k = 4; k < breaks.paragraphs.size(); k += 9) breaks.paragraphs[k].style.page_break_before = true;
    Paragraph trailing = para(0);
    trailing.style.page_break_before = true;
    breaks.paragraphs.push_back(trailing);

    struct Case {
        const char* name;
        page::PageTemplate tmpl;
        bool two_sided;
        const RichText& story;
    };
    const Case cases[] = {
        {"one column", page::PageTemplate{}, false, plain},
        {"keep and widow rules", page::PageTemplate{}, false, kept},
        {"page breaks, one trailing", page::PageTemplate{}, false, breaks},
        {"two columns", page::PageTemplate{page::PageTemplate::TwoColumn{}}, false, kept},
        {"left and right pages", page::PageTemplate{}, true, breaks},
        {"frames of three widths", page::PageTemplate{page::PageTemplate::Magazine{}}, false, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page::PageLayout l = layout;
        l.two_sided = c.two_sided;
        l.margins.left = 30;  // mirrored pages place their frames elsewhere
        PageList pages({Document{}});
        pages.doc_mut(0).body_template = c.tmpl;
        const auto margins = [&](std::size_t i) { return body::mirrored_margins(l, i); };
        body::ensure_body_through(pages, 0, l, margins, defaults);
        at(pages.doc_mut(0), *body::body_frame_index(pages.doc(0))).content = c.story;
        body::paginate(pages, l, std::nullopt, fonts, {});

        const auto v = views(pages);
        const std::vector<FramePos> frames = body::flow_frames(v, *body::find_body_flow(v));
        ASSERT_GT(pages.len(), 3u);
        std::vector<double> widths;
        std::vector<std::optional<double>> heights;
        std::vector<RichText> held;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const ParagraphText& t = *v[frames[k].page]->objects[frames[k].object].get_if<ParagraphText>();
            widths.push_back(t.frame.usable_width());
            heights.push_back(std::max(*t.frame.height - 2 * t.frame.inset, 1.0));
            held.push_back(t.content);
            EXPECT_EQ(t.has_next, k + 1 < frames.size()) << k;
            EXPECT_EQ(t.has_prev, k > 0) << k;
        }
        EXPECT_EQ(story::concat(held), c.story);
        const story::Reflow whole = story::reflow_widths(c.story, widths, heights, fonts, {});
        EXPECT_FALSE(whole.overflow.has_value());
        EXPECT_EQ(whole.chunks, held);

        const PageList settled = pages;
        EXPECT_EQ(body::paginate(pages, l, std::nullopt, fonts, {}).first, 0u);
        ASSERT_EQ(pages.len(), settled.len());
        for (std::size_t p = 0; p < pages.len(); ++p) EXPECT_EQ(pages.doc(p).objects, settled.doc(p).objects) << p;
    }
}

TEST_F(Body, EmptyPages) {
    struct Case {
        const char* name;
        std::vector<Object> objects;
        bool empty;
    };
    Paragraph br = para(0);
    br.style.page_break_before = true;
    std::vector<Case> cases;
    cases.push_back({"nothing", {}, true});
    cases.push_back({"white space", {}, true});
    Paragraph blank = para(0);
    blank.runs[0].text = " \t\u00a0";
    cases.back().objects.emplace_back(body_frame(RichText{{para(0), blank}}, 1, 1));
    cases.push_back({"a break", {}, false});
    cases.back().objects.emplace_back(body_frame(RichText{{br}}, 1, 1));
    cases.push_back({"an image", {}, false});
    cases.back().objects.emplace_back(document::ImageObject{});
    cases.push_back({"text", {}, false});
    cases.back().objects.emplace_back(body_frame(text_of(1), 1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        d.objects = c.objects;
        EXPECT_EQ(body::page_empty(d), c.empty);
    }
    // Only added pages go, never the only page; the current index follows.
    Document added;
    added.auto_page = true;
    PageList pages({added, Document{}, added, added});
    pages.set_current(3);
    body::remove_empty_auto_pages(pages);
    EXPECT_EQ(pages.len(), 1u);
    EXPECT_EQ(pages.current(), 0u);
    PageList only({added});
    body::remove_empty_auto_pages(only);
    EXPECT_EQ(only.len(), 1u);
}

// A one-page list that never takes the pages it is given but keeps their text in its own
// frame: the body always asks for more.
class RefusingPages final : public body::Pages {
public:
    explicit RefusingPages(std::vector<Document> pages) : list_(std::move(pages)) {}
    std::size_t len() const override { return list_.len(); }
    const Document& doc(std::size_t i) const override { return list_.doc(i); }
    Document& doc_mut(std::size_t i) override { return list_.doc_mut(i); }
    void insert(std::size_t, Document page) override {
        ++offered;
        ParagraphText& mine = *list_.doc_mut(0).objects[0].get_if<ParagraphText>();
        for (const Object& o : page.objects)
            if (const auto* f = o.get_if<ParagraphText>()) mine.content = story::join(mine.content, f->content);
    }
    void remove(std::size_t i) override { list_.remove(i); }
    std::size_t current() const override { return list_.current(); }
    void set_current(std::size_t i) override { list_.set_current(i); }
    std::size_t offered = 0;

private:
    PageList list_;
};

TEST_F(Body, PaginationStopsAfterItsLastPass) {
    Document d;
    d.objects.emplace_back(body_frame(text_of(300), 1, 1));  // a page and a half
    RefusingPages pages({d});
    const auto [added, before_end] = body::paginate(pages, layout, std::nullopt, fonts, {});
    EXPECT_EQ(pages.offered, 256u);
    EXPECT_EQ(added, 256u);
    EXPECT_FALSE(before_end);
    EXPECT_EQ(pages.len(), 1u);
}

TEST_F(Body, SettleEdit) {
    // A frame in no flow: its layout is dropped and the caret stays.
    {
        Document d;
        d.objects.emplace_back(body_frame(text_of(20), std::nullopt, 1));
        at(d, 0).layout = std::make_shared<text_layout::LaidOut>();
        PageList pages({d});
        EXPECT_EQ(body::settle_edit(pages, 0, 7, layout, std::nullopt, fonts, {}), (CaretLoc{0, 0, 7}));
        EXPECT_EQ(at(pages.doc_mut(0), 0).layout, nullptr);
    }
    // Text deleted in the first of three pages: the caret, on page 1, now lies on page 0 and
    // the emptied last page goes.
    {
        PageList pages = one_page(text_of(500));
        body::paginate(pages, layout, std::nullopt, fonts, {});
        ASSERT_EQ(pages.len(), 3u);
        at(pages.doc_mut(0), 0).content = text_of(50);
        pages.set_current(1);
        const CaretLoc loc = body::settle_edit(pages, 0, 30, layout, std::nullopt, fonts, {});
        EXPECT_EQ(loc, (CaretLoc{0, 0, 80}));
        EXPECT_EQ(pages.len(), 2u);
        EXPECT_EQ(pages.current(), 0u);
        EXPECT_EQ(whole_body(pages), text_of(350));
    }
    // Enter twice at the foot of the last page: the new page holds only empty paragraphs and
    // the caret, and stays.
    {
        PageList pages = one_page(RichText{});
        for (int k = 0; k < 10; ++k) at(pages.doc_mut(0), 0).content.paragraphs.push_back(para(5));
        at(pages.doc_mut(0), 0).content.paragraphs.push_back(para(0));
        at(pages.doc_mut(0), 0).content.paragraphs.push_back(para(0));
        const CaretLoc loc = body::settle_edit(pages, 0, 61, layout, std::nullopt, fonts, {});
        ASSERT_EQ(pages.len(), 2u);
        EXPECT_EQ(loc, (CaretLoc{1, 0, 1}));
        EXPECT_EQ(pages.current(), 1u);
        EXPECT_EQ(story::flat_len(whole_body(pages)), 61u);
        EXPECT_EQ(whole_body(pages).paragraphs.size(), 12u);
    }
}

// Backspace at the start of a page's body reaches back over the page's edge: a paragraph break
// there joins the paragraphs on both sides, a paragraph cut by the page loses its last
// character on the page before, and a page the flow added and left empty goes.
TEST_F(Body, BackspaceBeforeAFrame) {
    // Ten lines fill page 0; the eleventh paragraph, "bbbbb", is page 1's.
    const auto lines_and_overleaf = [&] {
        RichText rt;
        for (int k = 0; k < 10; ++k) rt.paragraphs.push_back(para(5));
        rt.paragraphs.push_back(para(5, 'b'));
        PageList pages = one_page(std::move(rt));
        body::paginate(pages, layout, std::nullopt, fonts, {});
        pages.set_current(1);
        return pages;
    };
    {
        PageList pages = lines_and_overleaf();
        ASSERT_EQ(pages.len(), 2u);
        const auto loc = body::backspace_before_frame(pages, 0, 1, layout, std::nullopt, fonts, {});
        EXPECT_EQ(loc, (CaretLoc{0, 0, 59}));  // after the tenth paragraph's "aaaaa"
        EXPECT_EQ(pages.len(), 1u);
        EXPECT_EQ(pages.current(), 0u);
        const RichText story = whole_body(pages);
        ASSERT_EQ(story.paragraphs.size(), 10u);
        const std::string plain = story.plain_text();
        EXPECT_EQ(plain.substr(plain.size() - 11), "\naaaaabbbbb");
    }
    // Three at once: the break and two characters before it.
    {
        PageList pages = lines_and_overleaf();
        const auto loc = body::backspace_before_frame(pages, 0, 3, layout, std::nullopt, fonts, {});
        EXPECT_EQ(loc, (CaretLoc{0, 0, 57}));
        EXPECT_EQ(pages.len(), 1u);
        const std::string plain = whole_body(pages).plain_text();
        EXPECT_EQ(plain.substr(plain.size() - 9), "\naaabbbbb");
    }
    // One paragraph over two pages: the character before the cut goes, both pages stay.
    {
        PageList pages = one_page(text_of(300));
        body::paginate(pages, layout, std::nullopt, fonts, {});
        ASSERT_EQ(pages.len(), 2u);
        pages.set_current(1);
        const std::size_t first = story::flat_len(at(pages.doc_mut(0), 0).content);
        const auto loc = body::backspace_before_frame(pages, 0, 1, layout, std::nullopt, fonts, {});
        ASSERT_TRUE(loc);
        EXPECT_EQ(loc->page, 0u);
        EXPECT_EQ(loc->pos, first - 1);
        EXPECT_EQ(pages.len(), 2u);
        EXPECT_EQ(whole_body(pages), text_of(299));
    }
    // At the story's start, and in a frame of no flow, nothing happens.
    {
        PageList pages = lines_and_overleaf();
        pages.set_current(0);
        const RichText before = whole_body(pages);
        EXPECT_EQ(body::backspace_before_frame(pages, 0, 1, layout, std::nullopt, fonts, {}), std::nullopt);
        EXPECT_EQ(whole_body(pages), before);
        EXPECT_EQ(pages.len(), 2u);

        Document d;
        d.objects.emplace_back(body_frame(text_of(20), std::nullopt, 1));
        PageList lone({d});
        EXPECT_EQ(body::backspace_before_frame(lone, 0, 1, layout, std::nullopt, fonts, {}), std::nullopt);
        EXPECT_EQ(at(lone.doc_mut(0), 0).content, text_of(20));
    }
}

TEST_F(Body, ClickBelowTheText) {
    RichText one_line = text_of(20);
    one_line.paragraphs[0].style.leading = 1.0;  // the estimate is the line's height, 10
    PageList pages = one_page(one_line);
    Document& d = pages.doc_mut(0);
    document::relayout(at(d, 0), fonts, {});
    // A click at y 36 + 35 is line 3, three below the last.
    const auto loc = body::click_type(pages, layout, defaults, fonts, {36 + 90, 36 + 35}, {});
    ASSERT_TRUE(loc);
    const RichText& c = at(pages.doc_mut(0), 0).content;
    ASSERT_EQ(c.paragraphs.size(), 4u);
    EXPECT_EQ(c.paragraphs[3].style.align, richtext::Align::Right);
    EXPECT_EQ(c.paragraphs[1].style.align, richtext::Align::Left);
    EXPECT_EQ(*loc, (CaretLoc{0, 0, 23}));
    EXPECT_NE(at(pages.doc_mut(0), 0).layout, nullptr);

    // The thirds: w/3 is Center, 2w/3 Right.
    for (auto [x, align] : {std::pair{100.0 / 3, richtext::Align::Center}, {200.0 / 3, richtext::Align::Right},
                            {10.0, richtext::Align::Left}}) {
        PageList p = one_page(RichText{{para(0)}});
        body::click_type(p, layout, defaults, fonts, {36 + x, 36 + 2}, {});
        EXPECT_EQ(at(p.doc_mut(0), 0).content.paragraphs[0].style.align, align);
    }
}

TEST_F(Body, ClickIntoColumn) {
    Document d;
    d.objects.emplace_back(body_frame(text_of(20), 1, 1, 36, 45));
    d.objects.emplace_back(body_frame(RichText{{para(0)}}, 1, 2, 91, 45));
    PageList pages({d});
    const Document before = pages.doc(0);
    EXPECT_FALSE(body::click_into_column(pages, fonts, {}, {20, 20}));
    EXPECT_EQ(pages.doc(0).objects, before.objects);
    // In the second column, 35 below its top: filled until it reaches the click.
    const auto loc = body::click_into_column(pages, fonts, {}, {100, 36 + 35});
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->object, 1u);
    EXPECT_GE(at(pages.doc_mut(0), 1).layout->height, 35);
    EXPECT_EQ(pages.len(), 1u);
}

TEST_F(Body, ApplyBodyTemplate) {
    PageList pages = one_page(text_of(500));
    body::paginate(pages, layout, std::nullopt, fonts, {});
    // A page of the user's after the body, holding a body frame of another flow: its text stays.
    Document split;
    split.objects.emplace_back(body_frame(text_of(7), 9, 20));
    pages.insert(pages.len(), split);
    body::apply_body_template(pages, page::PageTemplate::TwoColumn{}, layout, std::nullopt, defaults, fonts, {});
    EXPECT_TRUE(std::holds_alternative<page::PageTemplate::TwoColumn>(pages.doc(0).body_template.kind));
    EXPECT_EQ(whole_body(pages), text_of(500));
    std::size_t other = 0;
    for (std::size_t p = 0; p < pages.len(); ++p)
        for (const Object& o : pages.doc(p).objects)
            if (const auto* f = o.get_if<ParagraphText>(); f && f->flow == 9u) other += story::flat_len(f->content);
    EXPECT_EQ(other, 7u);

    body::apply_body_template(pages, page::PageTemplate::Blank{}, layout, std::nullopt, defaults, fonts, {});
    EXPECT_FALSE(pages.doc(0).body_text);
    EXPECT_EQ(body::find_body_flow(views(pages)), 9u);  // only the other flow's frame is left
    EXPECT_EQ(pages.len(), 2u);
}

}  // namespace
