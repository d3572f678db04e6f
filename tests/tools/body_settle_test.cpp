// Settling an edit near it must leave every page exactly as settling the whole flow does:
// the same text in every frame, the same pages, the same caret.
#include "tools/body.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editing/para_edit.h"
#include "flow/story.h"
#include "flow/flow_fixtures.h"
#include "model/document_path.h"
#include "model/page_watch.h"
#include "model/revision.h"
#include "test_layout.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using body::PageList;
using document::Document;
using document::ParagraphText;
using richtext::RichText;
using thread::CaretLoc;

enum class Edit { Char, Space, Enter, Backspace, DeleteHalf, PasteLong, DeleteAll };

struct EditCase {
    const char* name;
    Edit edit;
    int page;    // from the front, or from the back when negative
    double at;   // where in the frame's text, 0 to 1
};

// Cuts of every kind: inside a paragraph, at a frame's first character, at its end, on the
// first and the last page, edits that move no frame boundary and edits that move all.
const EditCase kEdits[] = {
    {"char in the middle", Edit::Char, 3, 0.5},
    {"char at a frame's start", Edit::Char, 4, 0.0},
    {"char at a frame's end", Edit::Char, 2, 1.0},
    {"space at a frame's start", Edit::Space, 3, 0.0},
    {"space early in a frame", Edit::Space, 5, 0.02},
    {"enter in the middle", Edit::Enter, 2, 0.4},
    {"enter at a frame's start", Edit::Enter, 3, 0.0},
    {"backspace in the middle", Edit::Backspace, 4, 0.6},
    {"backspace of a frame's first character", Edit::Backspace, 3, 0.001},
    {"half a frame deleted", Edit::DeleteHalf, 2, 0.2},
    {"long paste in the middle", Edit::PasteLong, 2, 0.5},
    {"frame emptied", Edit::DeleteAll, 4, 0.0},
    {"char on the first page", Edit::Char, 0, 0.3},
    {"enter on the first page", Edit::Enter, 0, 0.1},
    {"char on the last page", Edit::Char, -1, 0.5},
    {"enter on the last page", Edit::Enter, -1, 0.9},
    {"backspace on the last page", Edit::Backspace, -1, 0.5},
    {"last page emptied", Edit::DeleteAll, -1, 0.0},
    {"long paste on the last page", Edit::PasteLong, -1, 0.5},
};

struct Words {
    unsigned seed = 99;
    std::string next(int n) {
        static const char* const kWords[] = {"a", "line", "of", "text", "flows", "from", "page", "to",
                                             "the", "next", "extraordinarily", "long", "words", "wrap"};
        std::string t;
        for (int w = 0; w < n; ++w) {
            seed = seed * 1103515245u + 12345u;
            if (w > 0) t += ' ';
            t += kWords[((seed >> 16) & 0x7fff) % std::size(kWords)];
        }
        return t;
    }
};

// Paragraphs of very different lengths (empty ones, ones longer than a page), some with
// widow control or kept with the next.
RichText story_of(int paragraphs, double size, Words& w) {
    static const int kLengths[] = {9, 1, 40, 0, 120, 4, 15, 2, 70, 22, 1, 33};
    RichText rt;
    for (int p = 0; p < paragraphs; ++p) {
        richtext::Paragraph para;
        para.style.widow_orphan = p % 3 == 0;
        para.style.keep_with_next = p % 7 == 3;
        richtext::TextRun run;
        run.size = size;
        run.text = w.next(kLengths[p % std::size(kLengths)]);
        para.runs.push_back(std::move(run));
        rt.paragraphs.push_back(std::move(para));
    }
    return rt;
}

struct Setup {
    const char* name;
    bool two_columns;
    int obstacle;   // the page of an object the body wraps around, from the back when negative; none at 0
    bool editing;   // the edited frame is in text editing (cutting rules off)
};

const Setup kSetups[] = {
    {"one column", false, 0, true},
    {"one column, cutting rules on", false, 0, false},
    {"two columns", true, 0, true},
    {"around an object", false, 1, true},
    {"two columns around an object, cutting rules on", true, 1, false},
    // Far from every edit but those on the last page: the whole flow is still cut frame by frame.
    {"around an object near the end", false, -2, true},
    {"around an object near the end, cutting rules on", false, -2, false},
};

struct Env {
    const text::FontLibrary& fonts;
    page::PageLayout layout;
    double size;
    int paragraphs;
};

PageList build(const Env& env, const Setup& s) {
    Words w;
    PageList pages({Document{}});
    if (s.two_columns) pages.doc_mut(0).body_template = page::PageTemplate::TwoColumn{};
    body::BodyDefaults d;
    body::ensure_body_through(pages, 0, env.layout, [&](std::size_t) { return env.layout.margins; }, d);
    pages.doc_mut(0).objects[0].get_if<ParagraphText>()->content = story_of(env.paragraphs, env.size, w);
    body::paginate(pages, env.layout, std::nullopt, env.fonts, {});
    const std::size_t n = pages.len();
    if (s.obstacle != 0 && n > 1) {
        const std::size_t at = s.obstacle > 0 ? std::min<std::size_t>(std::size_t(s.obstacle), n - 1)
                                              : n - std::min<std::size_t>(std::size_t(-s.obstacle), n - 1);
        Document& holder = pages.doc_mut(at);
        const auto [pw, ph] = holder.page_dims(env.layout);
        document::VectorPath box = document::VectorPath::rect({pw * 0.3, ph * 0.3}, {pw * 0.6, ph * 0.45},
                                                              std::nullopt, std::nullopt, 0);
        box.seq = 900;
        holder.objects.emplace_back(std::move(box));
        body::reflow_and_clean(pages, env.layout, std::nullopt, env.fonts, {});
    }
    return pages;
}

// The edit, made on the frame's text at the fraction `at` of it; the caret after it.
std::size_t apply(Edit e, RichText& t, double at, const RichText& clip) {
    const std::size_t len = story::flat_len(t);
    std::size_t pos = std::min(len, std::size_t(double(len) * at + 0.5));
    switch (e) {
        case Edit::Char: return para_edit::rt_insert(t, pos, "x", nullptr);
        case Edit::Space: return para_edit::rt_insert(t, pos, " ", nullptr);
        case Edit::Enter:
            para_edit::split_at(t, pos);
            return pos + 1;
        case Edit::Backspace:
            pos = std::max<std::size_t>(pos, 1);
            if (len == 0) return 0;
            para_edit::remove_range(t, pos - 1, pos);
            return pos - 1;
        case Edit::DeleteHalf: {
            const std::size_t end = std::min(len, pos + len / 2);
            para_edit::remove_range(t, pos, end);
            return pos;
        }
        case Edit::PasteLong: return para_edit::paste_at(t, pos, clip);
        case Edit::DeleteAll:
            para_edit::remove_range(t, 0, len);
            return 0;
    }
    return pos;
}

struct Settled {
    PageList pages;
    CaretLoc caret;
};

// The pages before any edit; once text editing began in the flow, cut under its rules.
PageList start(const Env& env, const Setup& s) {
    PageList pages = build(env, s);
    if (s.editing) {
        for (std::size_t p = 0; p < pages.len(); ++p)
            if (const auto o = body::body_frame_index(pages.doc(p)))
                pages.doc_mut(p).objects[*o].get_if<ParagraphText>()->editing = true;
        body::reflow_and_clean(pages, env.layout, std::nullopt, env.fonts, {});
    }
    return pages;
}

// Three edits in a row on the same pages, each settled; near or whole as asked.
std::vector<Settled> run(const Env& env, PageList pages, const EditCase& c, bool near) {
    Words w{7};
    const RichText clip = story_of(env.paragraphs / 2, env.size, w);
    std::vector<Settled> out;
    // Near, as the editor settles: with a watch kept from edit to edit.
    document::PageWatch watch;
    for (int round = 0; round < 3; ++round) {
        const std::size_t n = pages.len();
        const std::size_t p = c.page >= 0 ? std::min<std::size_t>(std::size_t(c.page), n - 1)
                                          : n - std::min<std::size_t>(std::size_t(-c.page), n);
        pages.set_current(p);
        const std::optional<std::size_t> o = body::body_frame_index(pages.doc(p));
        if (!o) break;
        ParagraphText& f = *pages.doc_mut(p).objects[*o].get_if<ParagraphText>();
        const std::size_t caret = apply(c.edit, f.content, c.at, clip);
        body::SETTLE_NEAR = near;
        document::mark_changed(f);
        const CaretLoc loc =
            body::settle_edit(pages, *o, caret, env.layout, std::nullopt, env.fonts, {}, near ? &watch : nullptr);
        body::SETTLE_NEAR = true;
        out.push_back({pages, loc});
    }
    return out;
}

void expect_same(const PageList& near, const PageList& whole) {
    ASSERT_EQ(near.len(), whole.len());
    EXPECT_EQ(near.current(), whole.current());
    for (std::size_t p = 0; p < near.len(); ++p) {
        const Document& a = near.doc(p);
        const Document& b = whole.doc(p);
        ASSERT_EQ(a.objects.size(), b.objects.size()) << "page " << p;
        EXPECT_EQ(a.embedded_fonts, b.embedded_fonts) << "page " << p;
        for (std::size_t o = 0; o < a.objects.size(); ++o) {
            const auto* fa = a.objects[o].get_if<ParagraphText>();
            const auto* fb = b.objects[o].get_if<ParagraphText>();
            ASSERT_EQ(fa == nullptr, fb == nullptr);
            if (!fa) continue;
            EXPECT_EQ(fa->content, fb->content) << "page " << p << " object " << o;
            EXPECT_EQ(fa->has_next, fb->has_next) << "page " << p << " object " << o;
            EXPECT_EQ(fa->has_prev, fb->has_prev) << "page " << p << " object " << o;
        }
    }
}

void check_all(const Env& env) {
    for (const Setup& s : kSetups) {
        const PageList before = start(env, s);
        for (const EditCase& c : kEdits) {
            SCOPED_TRACE(std::string(s.name) + ": " + c.name);
            const std::vector<Settled> near = run(env, before, c, true);
            const std::vector<Settled> whole = run(env, before, c, false);
            ASSERT_EQ(near.size(), whole.size());
            ASSERT_FALSE(near.empty());
            for (std::size_t r = 0; r < near.size(); ++r) {
                SCOPED_TRACE("edit " + std::to_string(r + 1));
                EXPECT_EQ(near[r].caret, whole[r].caret);
                expect_same(near[r].pages, whole[r].pages);
            }
        }
    }
    story::PAGINATION_CONTROLS = true;
}

// A character typed into the body frame of page p, as the editor writes it, and settled.
CaretLoc type_at(PageList& pages, std::size_t p, const Env& env, document::PageWatch* watch) {
    pages.set_current(p);
    const std::size_t o = *body::body_frame_index(pages.doc(p));
    ParagraphText& f = *pages.doc_mut(p).objects[o].get_if<ParagraphText>();
    const std::size_t caret = apply(Edit::Char, f.content, 0.5, {});
    document::mark_changed(f);
    return body::settle_edit(pages, o, caret, env.layout, std::nullopt, env.fonts, {}, watch);
}

// Typing with a watch kept from keystroke to keystroke looks for pages fallen empty only around
// the caret when every text written since its last look stands there: it must find what looking
// at every page finds. Pages are emptied here as another writer would (their body text taken
// out, a new revision given) between two keystrokes on page 10.
TEST(BodySettleNear, AWatchFindsThePagesFallenEmptyAsLookingAtEveryPageDoes) {
    test_layout::FixedLayout fixed;
    const text::FontLibrary fonts;
    const Env env{fonts, flow_test::small_layout(), 5, 240};
    const PageList before = start(env, kSetups[0]);
    ASSERT_GE(before.len(), 30u);
    constexpr std::size_t kAt = 10;
    struct Case {
        const char* name;
        std::vector<std::size_t> emptied;  // pages
        bool empty_kept_elsewhere;         // the last page emptied with the caret on it
        bool named;                        // the watch names pages rather than reading every one
    };
    const Case cases[] = {
        {"nothing else written", {}, false, true},
        {"two pages side by side near the caret", {kAt + 6, kAt + 7}, false, true},
        // The settling pulls the text after it up: every later page changes, the last empties.
        {"a page before the caret", {kAt - 3}, false, false},
        {"a page beyond the watch's reach", {kAt + 12}, false, false},
        {"near and far", {kAt + 6, kAt + 15}, false, false},
        {"an empty page kept where the caret was", {}, true, false},
    };
    // The whole sequence on one page list: revisions handed out to another in between would be
    // texts written elsewhere, for which the watch rightly reads every page.
    struct Done {
        PageList pages;
        CaretLoc caret;
        std::size_t expected;  // pages
    };
    const auto sequence = [&](const Case& c, document::PageWatch* watch) {
        PageList pages = before;
        type_at(pages, kAt, env, watch);
        std::size_t expected = pages.len() - c.emptied.size();
        for (std::size_t p : c.emptied) {
            ParagraphText& f = *pages.doc_mut(p).objects[*body::body_frame_index(pages.doc(p))].get_if<ParagraphText>();
            f.content = RichText{};
            document::mark_changed(f);
        }
        if (c.empty_kept_elsewhere) {
            // The caret on the last page, all of whose text went: an empty page settling keeps.
            const std::size_t last = pages.len() - 1;
            pages.set_current(last);
            ParagraphText& f =
                *pages.doc_mut(last).objects[*body::body_frame_index(pages.doc(last))].get_if<ParagraphText>();
            f.content = RichText{};
            document::mark_changed(f);
            expected = pages.len() - 1;
        }
        const CaretLoc caret = type_at(pages, kAt, env, watch);
        return Done{std::move(pages), caret, expected};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document::PageWatch watch;
        const Done watched = sequence(c, &watch);
        EXPECT_EQ(watch.last_named().has_value(), c.named);
        const Done full = sequence(c, nullptr);
        EXPECT_EQ(watched.caret, full.caret);
        expect_same(watched.pages, full.pages);
        EXPECT_EQ(watched.pages.len(), watched.expected);
        for (std::size_t p = 0; p < watched.pages.len(); ++p)
            EXPECT_FALSE(p != watched.pages.current() && body::page_empty(watched.pages.doc(p))) << "page " << p;
    }
}

TEST(BodySettleNear, AgreesWithSettlingTheWholeFlowUnderFixedLines) {
    test_layout::FixedLayout fixed;
    const text::FontLibrary fonts;
    check_all({fonts, flow_test::small_layout(), 5, 30});  // 40 characters a line, 20 lines
}

TEST(BodySettleNear, AgreesWithSettlingTheWholeFlowInRealFonts) {
    const text::FontLibrary fonts(
        std::vector<text::FontFace>{{"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0}});
    if (!fonts.font_data(0)) GTEST_SKIP() << "DejaVu Sans not installed";
    page::PageLayout letter;
    letter.margins = {36, 36, 36, 36};
    check_all({fonts, letter, 11, 90});
}

}  // namespace
