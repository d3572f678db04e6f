// Typing into the body of a long book, entered as the window enters it: every keystroke leaves
// the pages exactly as settling the whole flow would, and lays out again only the frames whose
// text it moved, not every page after the one typed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/para_edit.h"
#include "flow/document_frame.h"
#include "flow/story.h"
#include "model/document.h"
#include "model/document_path.h"
#include "test_layout.h"
#include "tools/body.h"
#include "ui/pass_rig.h"
#include "ui/text/body_commands.h"

namespace {

using document::Document;
using document::ParagraphText;

// Paragraphs of a few lines each, every second one with widow control; about sixteen a page.
richtext::RichText book_story(int paragraphs) {
    richtext::RichText rt;
    for (int p = 0; p < paragraphs; ++p) {
        richtext::Paragraph para;
        para.style.space_after = 6;
        para.style.widow_orphan = p % 2 == 0;
        richtext::TextRun run;
        run.size = 10;
        run.text = std::string(std::size_t(300 + (p * 37) % 200), char('a' + p % 26));
        para.runs.push_back(std::move(run));
        rt.paragraphs.push_back(std::move(para));
    }
    return rt;
}

// A book whose body is being edited: paginated, a drawing on every seventh page, and the body
// cut around those drawings under the cutting rules of text editing.
std::vector<Document> long_book(const page::PageLayout& layout, const text::FontLibrary& fonts) {
    body::PageList list({Document{}});
    body::ensure_body_through(list, 0, layout, [&](std::size_t) { return layout.margins; }, body::BodyDefaults{});
    list.doc_mut(0).objects[0].get_if<ParagraphText>()->content = book_story(400);
    body::paginate(list, layout, std::nullopt, fonts, {});
    for (std::size_t p = 3; p < list.len(); p += 7) {
        Document& page = list.doc_mut(p);
        document::VectorPath box =
            document::VectorPath::rect({200, 300}, {420, 420}, std::nullopt, std::nullopt, 0);
        box.seq = page.next_seq++;
        page.objects.emplace_back(std::move(box));
    }
    for (std::size_t p = 0; p < list.len(); ++p)
        if (const auto o = body::body_frame_index(list.doc(p)))
            list.doc_mut(p).objects[*o].get_if<ParagraphText>()->editing = true;
    body::paginate(list, layout, std::nullopt, fonts, {});
    return std::move(list.pages());
}

struct BookRig : ui_test::PassRig {
    explicit BookRig(const std::vector<Document>& book) {
        app.pages.clear();
        for (const Document& d : book) app.pages.emplace_back(d);
    }
    // The frame's own steps after the interface: the edited frame marked, the page laid out.
    void frame() {
        pass();
        ui.memory().on_step = nullptr;
        Document& d = doc();
        if (d.edit_para) document::mark_editing(d.objects, std::vector<std::size_t>{*d.edit_para});
        document::relayout_doc_body(d, app.fonts, {});
    }
    // "¶ Body Text" on page p: the body entered with the caret at the page's end.
    void enter_body(std::size_t p) {
        app.current = p;
        at_step(22, [](ui::Pass& pass) { pass.requests.body_entry = true; });
        frame();
    }
    void key(const std::function<void(Document&)>& edit) {
        edit(doc());
        const std::pair<std::size_t, std::size_t> settled{*doc().edit_para, doc().caret};
        at_step(22, [=](ui::Pass& pass) { pass.requests.body_edit = settled; });
        frame();
    }
};

const ParagraphText* body_of(const Document& d) {
    const auto o = body::body_frame_index(d);
    return o ? d.objects[*o].get_if<ParagraphText>() : nullptr;
}

struct KeyCase {
    const char* name;
    int page;  // counted from the end when negative
    std::function<void(Document&)> edit;
    bool moves_later_pages;  // a line more or less: every later page break moves
};

TEST(LongBookTyping, EachKeystrokeSettlesAsTheWholeFlowAndRelaysOnlyNearIt) {
    test_layout::FixedLayout fixed;
    const page::PageLayout layout;
    const text::FontLibrary no_fonts;
    const std::vector<Document> book = long_book(layout, no_fonts);
    ASSERT_GT(book.size(), 20u);

    const auto type = [](const char* s) { return [s](Document& d) { para_edit::insert(d, s); }; };
    const std::vector<KeyCase> cases = {
        {"a character on the first page", 0, type("x"), false},
        {"a word on a page with a drawing", 10, type("word "), false},
        {"Return in the middle of the book", 12, [](Document& d) { para_edit::insert_newline(d); }, true},
        {"Backspace in the middle of the book", 12, [](Document& d) { para_edit::backspace(d); }, false},
        {"a character on the last page", -1, type("x"), false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t p = c.page >= 0 ? std::size_t(c.page) : book.size() - std::size_t(-c.page);
        BookRig near(book), whole(book);
        near.enter_body(p);
        whole.enter_body(p);
        for (int stroke = 1; stroke <= 2; ++stroke) {
            SCOPED_TRACE("keystroke " + std::to_string(stroke));
            // Every page laid out, as after scrolling through the book.
            for (ui::Page& page : near.app.pages) document::relayout_doc_body(page.doc, near.app.fonts, {});
            near.key(c.edit);
            body::SETTLE_NEAR = false;
            whole.key(c.edit);
            body::SETTLE_NEAR = true;

            ASSERT_EQ(near.app.pages.size(), whole.app.pages.size());
            EXPECT_EQ(near.app.current, whole.app.current);
            EXPECT_EQ(near.doc().caret, whole.doc().caret);
            std::size_t relaid = 0;
            for (std::size_t k = 0; k < near.app.pages.size(); ++k) {
                const ParagraphText* a = body_of(near.app.pages[k].doc);
                const ParagraphText* b = body_of(whole.app.pages[k].doc);
                ASSERT_TRUE(a && b) << "page " << k;
                EXPECT_EQ(a->content, b->content) << "page " << k;
                EXPECT_EQ(a->has_next, b->has_next) << "page " << k;
                EXPECT_EQ(a->has_prev, b->has_prev) << "page " << k;
                relaid += a->layout ? 0 : 1;
            }
            if (!c.moves_later_pages) EXPECT_LE(relaid, 4u) << "of " << near.app.pages.size() << " pages";
        }
    }
    story::PAGINATION_CONTROLS = true;
}

}  // namespace
