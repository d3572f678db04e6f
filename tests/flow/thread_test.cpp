#include "flow/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flow/story.h"
#include "flow_fixtures.h"
#include "test_layout.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using document::Document;
using document::FrameKind;
using document::Object;
using document::ParagraphText;
using richtext::Paragraph;
using richtext::RichText;
using thread::FramePos;

// Under the fixed layout at size 10 a character is 5 wide and a line 10 high: a frame 50
// wide holds 10 characters a line.
Paragraph para(std::size_t chars, char fill = 'a', std::optional<std::uint32_t> embedded = std::nullopt) {
    Paragraph p;
    richtext::TextRun r;
    r.text = std::string(chars, fill);
    r.size = 10;
    r.embedded = embedded;
    p.runs.push_back(r);
    return p;
}

RichText text_of(std::size_t chars) { return RichText{{para(chars)}}; }

RichText empty_text() { return RichText{{para(0)}}; }

ParagraphText frame(double width, std::optional<double> height, RichText content, std::optional<std::uint32_t> flow,
                    std::uint32_t id = 0, bool body = false, double x = 0, double y = 0) {
    ParagraphText f;
    if (body) f.frame.kind = FrameKind::Page{width};
    else f.frame.kind = FrameKind::Box{width};
    f.frame.height = height;
    f.content = std::move(content);
    f.flow = flow;
    f.id = id;
    f.xform = geom::Affine::translate(x, y);
    return f;
}

ParagraphText& at(std::vector<Object>& objects, std::size_t i) { return *objects[i].get_if<ParagraphText>(); }

std::size_t chars(const ParagraphText& f) { return story::flat_len(f.content); }

struct Linked : ::testing::Test {
    test_layout::FixedLayout fixed;
    text::FontLibrary fonts;
};

TEST_F(Linked, ThreadFillsFramesInOrder) {
    std::vector<Object> objects;
    objects.emplace_back(frame(50, 40, text_of(150), 1));
    objects.emplace_back(frame(50, 40, empty_text(), 1));
    objects.emplace_back(frame(50, 40, empty_text(), 1));
    thread::reflow_threads(objects, fonts, {});
    EXPECT_EQ(chars(at(objects, 0)), 40u);
    EXPECT_EQ(chars(at(objects, 1)), 40u);
    EXPECT_EQ(chars(at(objects, 2)), 70u);  // beyond its height: the last frame takes the rest
    EXPECT_TRUE(at(objects, 0).has_next && at(objects, 1).has_next && !at(objects, 2).has_next);
    EXPECT_TRUE(!at(objects, 0).has_prev && at(objects, 1).has_prev && at(objects, 2).has_prev);

    // Nothing changed: every cached layout stays.
    std::vector<std::shared_ptr<const text_layout::LaidOut>> kept;
    for (std::size_t i = 0; i < 3; ++i) {
        at(objects, i).layout = std::make_shared<text_layout::LaidOut>();
        kept.push_back(at(objects, i).layout);
    }
    thread::reflow_threads(objects, fonts, {});
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(at(objects, i).layout, kept[i]);

    // A frame without a height takes everything.
    at(objects, 0).frame.height.reset();
    thread::reflow_threads(objects, fonts, {});
    EXPECT_EQ(chars(at(objects, 0)), 150u);
    EXPECT_EQ(chars(at(objects, 1)), 0u);
    EXPECT_EQ(at(objects, 1).layout, nullptr);
}

TEST_F(Linked, EditedAndSingleThreadsStay) {
    std::vector<Object> objects;
    objects.emplace_back(frame(50, 40, text_of(90), 3));
    objects.emplace_back(frame(50, 20, text_of(5), 1));
    objects.emplace_back(frame(50, 40, text_of(10), 3));
    at(objects, 1).has_next = at(objects, 1).has_prev = true;
    at(objects, 2).editing = true;
    at(objects, 0).frame.height = 10;
    thread::reflow_threads(objects, fonts, {});
    // Flow 3 is being edited: untouched however its frames were resized.
    EXPECT_EQ(chars(at(objects, 0)), 90u);
    EXPECT_EQ(chars(at(objects, 2)), 10u);
    // Flow 1 has one frame: flags cleared, text kept.
    EXPECT_FALSE(at(objects, 1).has_next || at(objects, 1).has_prev);
    EXPECT_EQ(chars(at(objects, 1)), 5u);
    // Both threads are cut once nothing is edited.
    at(objects, 2).editing = false;
    thread::reflow_threads(objects, fonts, {});
    EXPECT_EQ(chars(at(objects, 0)), 10u);
    EXPECT_EQ(chars(at(objects, 2)), 90u);
}

TEST_F(Linked, JoinFlow) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::uint32_t>> flows;  // none for a path object when `path_at`
        std::size_t a, b;
        std::optional<std::uint32_t> joined;
    };
    const Case cases[] = {
        {"no flows yet", {std::nullopt, std::nullopt}, 0, 1, 1},
        {"after the largest", {2, 7, std::nullopt, std::nullopt}, 2, 3, 8},
        {"a's own flow", {2, 7}, 0, 1, 2},
        {"same frame", {std::nullopt, std::nullopt}, 1, 1, std::nullopt},
        {"past the end", {std::nullopt, std::nullopt}, 0, 5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Object> objects;
        for (auto f : c.flows) objects.emplace_back(frame(50, 40, empty_text(), f));
        const std::vector<Object> before = objects;
        const auto got = thread::join_flow(objects, c.a, c.b);
        EXPECT_EQ(got, c.joined);
        if (c.joined) {
            EXPECT_EQ(at(objects, c.a).flow, c.joined);
            EXPECT_EQ(at(objects, c.b).flow, c.joined);
        } else {
            EXPECT_EQ(objects, before);
        }
    }
    std::vector<Object> with_path;
    with_path.emplace_back(frame(50, 40, empty_text(), std::nullopt));
    with_path.emplace_back(document::VectorPath{});
    EXPECT_FALSE(thread::join_flow(with_path, 0, 1));
    EXPECT_FALSE(at(with_path, 0).flow);
}

// The fixed layout, counted: what an unchanged thread must not ask for again.
int layouts = 0;
text_layout::LaidOut counted_layout(const RichText& rt, std::span<const text_layout::WrapObstacle> obstacles,
                                    double width, double limit, bool stop) {
    ++layouts;
    return test_layout::fixed_layout(rt, obstacles, width, limit, stop);
}

TEST_F(Linked, AnUnchangedThreadIsNotCutAgain) {
    const text_layout::testing::ScopedLayout counting(&counted_layout);
    std::vector<Object> objects;
    objects.emplace_back(frame(50, 40, text_of(150), 4));
    objects.emplace_back(frame(50, 40, empty_text(), 4));
    objects.emplace_back(frame(50, 100, empty_text(), 4, 0, true, 0, 200));
    objects.emplace_back(frame(50, 100, empty_text(), 4, 0, true, 60, 200));
    thread::reflow_threads(objects, fonts, {});
    const std::vector<std::size_t> first{chars(at(objects, 0)), chars(at(objects, 1)), chars(at(objects, 2))};
    EXPECT_EQ(first, (std::vector<std::size_t>{40, 40, 70}));

    layouts = 0;
    thread::reflow_threads(objects, fonts, {});
    EXPECT_EQ(layouts, 0) << "nothing changed since the last cut";

    // Whatever changes is cut again: text put into a frame (270 characters in all from then
    // on), a frame's size, an obstacle.
    struct Case {
        const char* what;
        std::function<void(std::vector<Object>&)> change;
        std::vector<std::size_t> chars;
    };
    const Case cases[] = {
        {"text added to the first frame",
         [](std::vector<Object>& o) { at(o, 0).content = text_of(160); }, {40, 40, 100, 90}},
        {"the second frame made taller", [](std::vector<Object>& o) { at(o, 1).frame.height = 60; }, {40, 60, 100, 70}},
        // Covered whole, the third column keeps only the one line a frame always takes.
        {"an image over the third", [](std::vector<Object>& o) { o.emplace_back(flow_test::image(0, 200, 50, 100, 5)); },
         {40, 60, 10, 160}},
        {"the image moved clear of the columns",
         [](std::vector<Object>& o) { o[4].get_if<document::ImageObject>()->xform = geom::Affine::translate(300, 200); },
         {40, 60, 100, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(objects);
        layouts = 0;
        thread::reflow_threads(objects, fonts, {});
        EXPECT_GT(layouts, 0);
        const std::vector<std::size_t> got{chars(at(objects, 0)), chars(at(objects, 1)), chars(at(objects, 2)),
                                           chars(at(objects, 3))};
        EXPECT_EQ(got, c.chars);
    }
}

// Threads of different lengths and widths cut in one pass, one after another, each come out as
// the same thread cut on its own: what one thread's cut keeps for the next frame leaves nothing
// in the next thread's.
TEST_F(Linked, ThreadsCutTogetherEqualEachCutAlone) {
    const auto wide = [] {
        std::vector<Object> o;
        o.emplace_back(frame(80, 30, text_of(400), 1));
        o.emplace_back(frame(80, 30, empty_text(), 1));
        o.emplace_back(frame(80, 30, empty_text(), 1));
        return o;
    };
    const auto narrow = [] {
        std::vector<Object> o;
        o.emplace_back(frame(30, 50, text_of(120), 2));
        o.emplace_back(frame(30, 50, empty_text(), 2));
        return o;
    };
    const auto cut = [&](std::vector<Object> o) {
        thread::reflow_threads(o, fonts, {});
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < o.size(); ++i) out.push_back(chars(at(o, i)));
        return out;
    };
    std::vector<std::size_t> alone = cut(wide());
    const std::vector<std::size_t> narrow_alone = cut(narrow());
    alone.insert(alone.end(), narrow_alone.begin(), narrow_alone.end());
    for (int order = 0; order < 2; ++order) {
        std::vector<Object> both = order ? narrow() : wide(), second = order ? wide() : narrow();
        both.insert(both.end(), second.begin(), second.end());
        std::vector<std::size_t> got = cut(both);
        // Listed as the wide thread's frames, then the narrow one's.
        if (order) std::rotate(got.begin(), got.begin() + 2, got.end());
        EXPECT_EQ(got, alone) << (order ? "narrow first" : "wide first");
    }
    // The fixed layout sets a character in 5 points and a line in 10: 16 × 3 in the wide frames, 6 × 5
    // in the narrow ones, and the last frame of each takes the rest.
    EXPECT_EQ(alone, (std::vector<std::size_t>{48, 48, 304, 30, 90}));
}

TEST_F(Linked, BodyColumnsAreCutAroundTheirObstacles) {
    // Two body columns; an image across the foot of the first (with the body's 6 points to
    // spare it reaches from 54 down past the column's end).
    std::vector<Object> objects;
    objects.emplace_back(frame(50, 100, text_of(300), 1, 1, true, 0, 0));
    objects.emplace_back(frame(50, 100, empty_text(), 1, 2, true, 60, 0));
    objects.emplace_back(flow_test::image(0, 60, 50, 40, 9));
    thread::reflow_threads(objects, fonts, {});
    EXPECT_EQ(chars(at(objects, 0)), 50u);  // 5 lines above the image
    EXPECT_EQ(chars(at(objects, 1)), 250u);
    // Told not to wrap around the image, the column fills to its foot.
    const std::uint32_t no_wrap[] = {9};
    thread::reflow_threads(objects, fonts, {}, no_wrap);
    EXPECT_EQ(chars(at(objects, 0)), 100u);

    // A page cuts its columns around its objects as it lays them out: with their own margins
    // and as boxes where it says so.
    struct Case {
        const char* what;
        std::vector<document::WrapMargin> margins;
        std::size_t first;
    };
    const Case cases[] = {
        {"no settings", {}, 50},
        {"20 points above the image", {{9, {0, 20, 0, 0}}}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document page;
        page.objects = objects;
        at(page.objects, 0).content = text_of(300);
        at(page.objects, 1).content = empty_text();
        page.body_wrap_margin = c.margins;
        page.kerning = true;
        text::KERNING = false;
        thread::reflow_threads(page, fonts, {});
        EXPECT_TRUE(text::KERNING) << "the page's settings, not the last page's";
        text::KERNING = false;
        EXPECT_EQ(chars(at(page.objects, 0)), c.first);
        EXPECT_EQ(chars(at(page.objects, 0)) + chars(at(page.objects, 1)), 300u);
    }
}

TEST_F(Linked, FlowExclusions) {
    Document page;
    page.objects.emplace_back(frame(200, 300, empty_text(), 1, 1, true, 10, 20));
    page.objects.emplace_back(flow_test::image(50, 60, 40, 30, 7));
    Document boxes;
    boxes.objects.emplace_back(frame(200, 300, empty_text(), 2, 2, false, 10, 20));
    boxes.objects.emplace_back(flow_test::image(50, 60, 40, 30, 7));
    const Document* views[] = {&page, &boxes};
    const FramePos frames[] = {{0, 0}, {1, 0}};
    const auto ex = thread::flow_exclusions(views, frames);
    ASSERT_EQ(ex.size(), 2u);
    ASSERT_EQ(ex[0].size(), 1u);
    EXPECT_EQ(ex[0][0].margins, (text_layout::Margins{6, 6, 6, 6}));
    // In the frame's own coordinates.
    EXPECT_DOUBLE_EQ(ex[0][0].bounds.x0, 40 - 6);
    EXPECT_DOUBLE_EQ(ex[0][0].bounds.y0, 40 - 6);
    EXPECT_TRUE(ex[1].empty());
}

// ---- Paged flows ----

Document body_page(RichText content, std::uint32_t flow = 1, std::uint32_t id = 1) {
    Document d;
    d.objects.emplace_back(frame(100, 100, std::move(content), flow, id, true, 36, 36));
    return d;
}

std::vector<Document*> views_of(std::vector<Document>& pages) {
    std::vector<Document*> out;
    for (Document& d : pages) out.push_back(&d);
    return out;
}

// The flow's story across the pages, in page and object order.
RichText story_of(const std::vector<Document>& pages, std::uint32_t flow) {
    std::vector<RichText> chunks;
    for (const Document& d : pages)
        for (const Object& o : d.objects)
            if (const auto* f = o.get_if<ParagraphText>(); f && f->flow == flow) chunks.push_back(f->content);
    return story::concat(std::move(chunks));
}

// Inserts the requests in order, as pagination does.
void insert_all(std::vector<Document>& pages, std::vector<thread::Continuation>& more) {
    for (thread::Continuation& c : more) pages.insert(pages.begin() + std::ptrdiff_t(c.after + 1), std::move(c.page));
}

struct Paged : ::testing::Test {
    test_layout::FixedLayout fixed;
    text::FontLibrary fonts;
    page::PageLayout layout = flow_test::small_layout();  // 20 characters a line, 10 lines
    void TearDown() override { story::PAGINATION_CONTROLS = true; }
};

TEST_F(Paged, TextForFourPages) {
    std::vector<Document> pages{body_page(text_of(700))};
    auto more = thread::extend_paged(views_of(pages), layout, std::nullopt, fonts, {});
    ASSERT_EQ(more.size(), 3u);
    const ParagraphText& first = at(pages[0].objects, 0);
    EXPECT_TRUE(first.has_next);
    EXPECT_FALSE(first.has_prev);
    EXPECT_EQ(chars(first), 200u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(more[k].after, k);
        EXPECT_TRUE(more[k].page.auto_page);
        const ParagraphText& f = at(more[k].page.objects, 0);
        EXPECT_TRUE(f.has_prev);
        EXPECT_EQ(f.has_next, k < 2);
        EXPECT_EQ(f.id, 2 + k);
        EXPECT_EQ(f.flow, 1u);
        EXPECT_EQ(f.xform, geom::Affine::translate(36, 36));
    }
    EXPECT_EQ(chars(at(more[2].page.objects, 0)), 100u);
    insert_all(pages, more);
    EXPECT_EQ(story_of(pages, 1), text_of(700));
    // Now it fits: no request, and no frame loses its layout.
    for (Document& d : pages) at(d.objects, 0).layout = std::make_shared<text_layout::LaidOut>();
    EXPECT_TRUE(thread::extend_paged(views_of(pages), layout, std::nullopt, fonts, {}).empty());
    for (Document& d : pages) EXPECT_NE(at(d.objects, 0).layout, nullptr);
}

TEST_F(Paged, WhichFramesAndFlowsTakePart) {
    // Box frames never overflow: the rest stays in the last one.
    Document boxes;
    boxes.objects.emplace_back(frame(50, 20, text_of(100), 4));
    boxes.objects.emplace_back(frame(50, 20, empty_text(), 4));
    std::vector<Document> pages{boxes};
    EXPECT_TRUE(thread::extend_paged(views_of(pages), layout, std::nullopt, fonts, {}).empty());
    EXPECT_EQ(chars(at(pages[0].objects, 1)), 80u);

    // A body frame on a page without body text is in no paged flow.
    Document plain = body_page(text_of(10), 2);
    plain.body_text = false;
    const Document* views[] = {&pages[0], &plain};
    const auto flows = thread::paged_flow_frames(views);
    EXPECT_EQ(flows.size(), 1u);
    EXPECT_EQ(flows.count(4), 1u);

    // While a box frame of a flow is edited the flow is left alone.
    at(pages[0].objects, 0).content = text_of(100);
    at(pages[0].objects, 1).editing = true;
    thread::reflow_paged(views_of(pages), fonts, {});
    EXPECT_EQ(chars(at(pages[0].objects, 0)), 100u);
    // While a body frame of it is edited the keep rules are off.
    std::vector<Document> body{body_page(text_of(50))};
    at(body[0].objects, 0).editing = true;
    thread::extend_paged(views_of(body), layout, std::nullopt, fonts, {});
    EXPECT_FALSE(story::PAGINATION_CONTROLS);
    at(body[0].objects, 0).editing = false;
    thread::extend_paged(views_of(body), layout, std::nullopt, fonts, {});
    EXPECT_TRUE(story::PAGINATION_CONTROLS);

    // A flow of one frame: flags cleared, text kept.
    at(body[0].objects, 0).has_next = true;
    at(body[0].objects, 0).content = text_of(500);
    thread::reflow_paged(views_of(body), fonts, {});
    EXPECT_FALSE(at(body[0].objects, 0).has_next);
    EXPECT_EQ(chars(at(body[0].objects, 0)), 500u);
}

TEST_F(Paged, ContinuationPages) {
    page::PageLayout two = layout;
    two.two_sided = true;
    two.margins = {36, 50, 36, 10};  // top, right, bottom, left
    Document tmpl = body_page(empty_text());
    tmpl.current_font = 3;
    struct Case {
        std::optional<page::Margins> given;
        std::size_t index;
        double x;
    };
    const Case cases[] = {{std::nullopt, 2, 10}, {std::nullopt, 3, 50}, {page::Margins{36, 20, 36, 30}, 3, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Document d = thread::continuation_page_with(tmpl, two, c.given, c.index, 5, 9, text_of(3));
        ASSERT_EQ(d.objects.size(), 1u);
        const ParagraphText& f = *d.objects[0].get_if<ParagraphText>();
        EXPECT_EQ(f.xform, geom::Affine::translate(c.x, 36));
        EXPECT_EQ(f.flow, 5u);
        EXPECT_EQ(f.id, 9u);
        EXPECT_EQ(f.content, text_of(3));
    }
    // Two columns: ids next and next + 1; the second starts as an empty 16-point paragraph.
    tmpl.body_template = page::PageTemplate::TwoColumn{};
    const Document d = thread::continuation_page_with(tmpl, layout, std::nullopt, 1, 5, 9, text_of(3));
    ASSERT_EQ(d.objects.size(), 2u);
    const ParagraphText& second = *d.objects[1].get_if<ParagraphText>();
    EXPECT_EQ(second.id, 10u);
    EXPECT_EQ(second.flow, 5u);
    EXPECT_EQ(second.content.paragraphs.at(0).runs.at(0).size, 16.0);
    EXPECT_EQ(second.content.paragraphs.at(0).runs.at(0).font, 3u);
}

TEST_F(Paged, OverflowIsNeverDropped) {
    // A template without a body still gives its continuation pages the margins' frame.
    {
        std::vector<Document> pages{body_page(text_of(300))};
        pages[0].body_template = page::PageTemplate::Blank{};
        auto more = thread::extend_paged(views_of(pages), layout, std::nullopt, fonts, {});
        ASSERT_EQ(more.size(), 1u);
        ASSERT_EQ(more[0].page.objects.size(), 1u);
        insert_all(pages, more);
        EXPECT_EQ(story_of(pages, 1), text_of(300));
    }
}

TEST_F(Paged, SeveralFlowsOverflowInPageOrder) {
    std::vector<Document> pages{body_page(text_of(300), 1, 1), body_page(text_of(300), 2, 2)};
    auto more = thread::extend_paged(views_of(pages), layout, std::nullopt, fonts, {});
    ASSERT_EQ(more.size(), 2u);
    insert_all(pages, more);
    std::vector<std::uint32_t> order;
    for (Document& d : pages) order.push_back(*at(d.objects, 0).flow);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 1, 2, 2}));
    EXPECT_EQ(story_of(pages, 1), text_of(300));
    EXPECT_EQ(story_of(pages, 2), text_of(300));
    // Ids never collide across the flows' new pages.
    std::vector<std::uint32_t> ids;
    for (Document& d : pages) ids.push_back(at(d.objects, 0).id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_F(Paged, EmbeddedFontsFollowTheText) {
    const auto blob = [](std::uint8_t b) { return std::make_shared<const std::vector<std::uint8_t>>(8, b); };
    const document::FontBlob A = blob(1), B = blob(2);
    Document p0 = body_page(RichText{{para(20, 'a', 0), para(20, 'b', 1), para(20, 'c', 0), para(20, 'd', 1)}});
    at(p0.objects, 0).frame.height = 20;  // two lines: the first two paragraphs
    p0.embedded_fonts = {A, B};
    Document p1 = body_page(empty_text(), 1, 2);
    p1.embedded_fonts = {B};
    std::vector<Document> pages{p0, p1};
    thread::reflow_paged(views_of(pages), fonts, {});
    const RichText& moved = at(pages[1].objects, 0).content;
    ASSERT_EQ(moved.paragraphs.size(), 2u);
    // 'c' was in A, which page 1 did not have; 'd' in B, its first font.
    EXPECT_EQ(pages[1].embedded_fonts, (std::vector<document::FontBlob>{B, A}));
    EXPECT_EQ(moved.paragraphs[0].runs[0].embedded, 1u);
    EXPECT_EQ(moved.paragraphs[1].runs[0].embedded, 0u);
    EXPECT_EQ(at(pages[0].objects, 0).content.paragraphs[1].runs[0].embedded, 1u);

    // Continuation pages share the template page's fonts.
    std::vector<Document> one{p0};
    at(one[0].objects, 0).content = RichText{{para(300, 'x', 1)}};
    auto more = thread::extend_paged(views_of(one), layout, std::nullopt, fonts, {});
    ASSERT_FALSE(more.empty());
    EXPECT_EQ(more[0].page.embedded_fonts, p0.embedded_fonts);
    EXPECT_EQ(at(more[0].page.objects, 0).content.paragraphs[0].runs[0].embedded, 1u);
}

TEST_F(Paged, EditSettlesTheFlowAndFindsTheCaret) {
    std::vector<Document> pages{Document{}};
    for (std::uint32_t k = 0; k < 3; ++k) pages[0].objects.emplace_back(frame(50, 40, empty_text(), 1, k + 1));
    at(pages[0].objects, 0).content = text_of(100);
    thread::reflow_paged(views_of(pages), fonts, {});
    ASSERT_EQ(chars(at(pages[0].objects, 1)), 40u);
    // Fifteen characters deleted in the first frame; the caret at 10 in the second frame is at
    // 35 of the story, which the first frame now holds.
    at(pages[0].objects, 0).content = text_of(25);
    const auto loc = thread::flow_edit_paged(views_of(pages), 0, 1, 10, fonts, {});
    ASSERT_TRUE(loc);
    EXPECT_EQ(*loc, (thread::CaretLoc{0, 0, 35}));
    EXPECT_EQ(chars(at(pages[0].objects, 0)), 40u);
    EXPECT_EQ(chars(at(pages[0].objects, 2)), 5u);
    // Beyond the story: clamped to its end.
    EXPECT_EQ(thread::flow_edit_paged(views_of(pages), 0, 0, 500, fonts, {}), (thread::CaretLoc{0, 2, 5}));
    // A frame in no flow of two: none.
    pages[0].objects.emplace_back(frame(50, 40, empty_text(), 9));
    EXPECT_FALSE(thread::flow_edit_paged(views_of(pages), 0, 3, 0, fonts, {}));
    EXPECT_FALSE(thread::flow_edit_paged(views_of(pages), 0, 9, 0, fonts, {}));
}

}  // namespace
