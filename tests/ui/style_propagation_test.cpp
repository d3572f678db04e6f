// Named styles spread over every page and master variant: defines, renames and deletes of
// paragraph and character styles, with the page set aside while a master is edited.
#include "ui/styles/style_propagation.h"

#include <gtest/gtest.h>

#include "model/document.h"
#include "ui/pages/master_edit.h"
#include "ui/shell/shell.h"

namespace {

using document::Document;
using richtext::CharStyle;
using richtext::NamedStyle;
using richtext::Paragraph;
using richtext::RichText;
using richtext::TextRun;

// Checks that one change to a named style reaches all the places where the style is held or used.
// Each test builds the same small world of pages and a master, calls one of the spreading
// functions, then reads registries and tagged text back. Registries and text follow different
// rules: text in master variants is changed along with the pages, while the masters' own
// registries are left alone. Paragraph styles mark the shell unsaved and character styles do not.
// The last test repeats the work while a master stands in a page's place.
NamedStyle named(std::string name, double size) {
    NamedStyle s;
    s.name = std::move(name);
    s.run.size = size;
    return s;
}

RichText tagged_text(const char* style, const char* char_style = nullptr) {
    RichText t;
    Paragraph p;
    p.style_name = style;
    TextRun r;
    r.text = "x";
    // A size that none of the styles defined in these tests has, so an untouched run can be told
    // from a restyled one by its size.
    r.size = 10;
    if (char_style) r.char_style = char_style;
    p.runs.push_back(r);
    t.paragraphs.push_back(p);
    return t;
}

// A page whose tagged text lies in a frame, point text, a group and a table cell.
Document page_with(const char* style, const char* char_style = nullptr) {
    Document d;
    // Starts from an empty registry, whatever a new document holds, so a master variant has no
    // styles unless a test gives it some.
    d.named_styles.clear();
    document::ParagraphText frame;
    frame.content = tagged_text(style, char_style);
    d.push_object(frame);
    document::TextObject point;
    point.content = tagged_text(style, char_style);
    // The order of the pushes matters: paragraphs() looks for the point text at index 1.
    d.push_object(point);
    document::Group g;
    document::ParagraphText inner;
    inner.content = tagged_text(style, char_style);
    g.children.push_back(document::Object(inner));
    d.push_object(g);
    document::TableObject table;
    table.cells.resize(1);
    table.cells[0].resize(1);
    table.cells[0][0].content = tagged_text(style, char_style);
    d.push_object(table);
    return d;
}

// Every tagged paragraph's first run of the page, as the walker reaches them.
std::vector<const Paragraph*> paragraphs(const Document& d) {
    std::vector<const richtext::RichText*> texts;
    // Collects the texts of frames, groups and cells. The point text is added by the next line,
    // which brings the total to the four that the tests insist on. The pointers lead into the
    // document, so they must not be kept across a change to it.
    for (const document::Object& o : d.objects) o.rich_contents(texts);
    if (const auto* t = d.objects[1].get_if<document::TextObject>()) texts.push_back(&t->content);
    std::vector<const Paragraph*> out;
    for (const RichText* t : texts)
        for (const Paragraph& p : t->paragraphs) out.push_back(&p);
    return out;
}

// Three pages and a master with default, even and first variants.
struct Doc {
    std::vector<ui::Page> pages;
    ui::Shell shell;
    Doc() {
        for (int i = 0; i < 3; ++i) pages.emplace_back(page_with("Heading 1", "Em"));
        // The three registries differ on purpose: the first holds Heading 1 once, the second lacks
        // it, and the third holds it twice with sizes 20 and 30, which tells "first entry" from
        // "every entry".
        pages[0].doc.named_styles = {named("Normal", 12), named("Heading 1", 20), named("Quote", 11)};
        pages[1].doc.named_styles = {named("Quote", 11)};
        pages[2].doc.named_styles = {named("Heading 1", 20), named("Heading 1", 30)};
        // A doubled entry, needed to see that a rename stops at the first one and a delete does
        // not.
        for (ui::Page& p : pages) p.doc.char_styles = {CharStyle{.name = "Em"}, CharStyle{.name = "Em"}};
        document::Master m;
        m.page = page_with("Heading 1", "Em");
        m.even = page_with("Heading 1", "Em");
        m.first = page_with("Heading 1", "Em");
        // 99 is a marker: if a define reached the master's registry, this size would change.
        m.page.named_styles = {named("Heading 1", 99)};
        shell.masters.emplace_back("A", std::move(m));
    }
    // Pages first, then the master's variants. The pointers stay good only while neither the page
    // list nor the master list is resized.
    std::vector<Document*> all() {
        std::vector<Document*> out;
        for (ui::Page& p : pages) out.push_back(&p.doc);
        for (Document* d : shell.masters[0].second.documents_mut()) out.push_back(d);
        return out;
    }
    std::vector<std::string> names(std::size_t page) const {
        std::vector<std::string> out;
        for (const NamedStyle& s : pages[page].doc.named_styles) out.push_back(s.name);
        return out;
    }
};

TEST(StylePropagation, DefineReplacesInPlaceOrAppendsAndRestylesEveryTaggedParagraph) {
    Doc d;
    // Size 40 occurs nowhere in the fixture, so finding it proves that the new definition was
    // applied.
    ui::define_style_everywhere(d.pages, d.shell, named("Heading 1", 40));
    EXPECT_EQ(d.names(0), (std::vector<std::string>{"Normal", "Heading 1", "Quote"})) << "replaced in place";
    EXPECT_EQ(d.pages[0].doc.named_styles[1].run.size, 40);
    EXPECT_EQ(d.names(1), (std::vector<std::string>{"Quote", "Heading 1"})) << "appended where missing";
    EXPECT_EQ(d.pages[2].doc.named_styles[0].run.size, 40) << "the first entry of the name";
    EXPECT_EQ(d.pages[2].doc.named_styles[1].run.size, 30);
    EXPECT_EQ(d.shell.masters[0].second.page.named_styles[0].run.size, 99) << "master registries stay";
    for (Document* doc : d.all()) {
        const auto ps = paragraphs(*doc);
        // Without the exact count, a place the walker failed to reach would pass unnoticed,
        // because the loop below would have nothing to compare there.
        ASSERT_EQ(ps.size(), 4u);
        for (const Paragraph* p : ps) EXPECT_EQ(p->runs[0].size, 40) << "frame, point text, group and cell";
    }
    EXPECT_TRUE(d.shell.unsaved);

    // A name nobody holds and no text uses still has to be offered on each page, so it is appended
    // to all three registries.
    Doc fresh;
    ui::define_style_everywhere(fresh.pages, fresh.shell, named("Caption", 9));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(fresh.names(i).back(), "Caption") << "added to page " << i;
}

TEST(StylePropagation, RenameFollowsReferencesAndTagsButNotOnEmptyOrSameName) {
    struct Case {
        const char* to;
        bool changes;
    };
    // An empty target and the style's own name must be complete no-ops, down to leaving the
    // unsaved mark clear.
    for (const Case c : {Case{"", false}, Case{"Heading 1", false}, Case{"Title", true}}) {
        Doc d;
        // These references sit on a page whose registry has no Heading 1 of its own. They must
        // follow the rename anyway, so the work cannot be skipped for pages lacking the entry.
        d.pages[1].doc.named_styles[0].based_on = "Heading 1";
        d.pages[1].doc.named_styles[0].next_style = "Heading 1";
        // Makes the new name already taken on the first page. Renaming does not merge: the result
        // there is two "Title" entries, and checking for a clash is left to the caller.
        d.pages[0].doc.named_styles.push_back(named("Title", 5));
        const auto before = d.pages[1].doc.named_styles;
        ui::rename_style_everywhere(d.pages, d.shell, "Heading 1", c.to);
        EXPECT_EQ(d.shell.unsaved, c.changes) << c.to;
        const std::string expect = c.changes ? c.to : "Heading 1";
        EXPECT_EQ(d.pages[1].doc.named_styles[0].based_on, expect);
        EXPECT_EQ(d.pages[1].doc.named_styles[0].next_style, expect);
        for (Document* doc : d.all())
            for (const Paragraph* p : paragraphs(*doc)) EXPECT_EQ(p->style_name, expect);
        if (c.changes) {
            EXPECT_EQ(d.names(0), (std::vector<std::string>{"Normal", "Title", "Quote", "Title"}))
                << "a page already holding the name keeps both entries";
            EXPECT_EQ(d.names(2), (std::vector<std::string>{"Title", "Title"})) << "every entry of the old name";
            // The registry entry keeps its old name although the text in the same master variant
            // now carries the new one.
            EXPECT_EQ(d.shell.masters[0].second.page.named_styles[0].name, "Heading 1");
        } else {
            EXPECT_EQ(d.pages[1].doc.named_styles, before);
        }
    }
}

TEST(StylePropagation, DeleteUntagsKeepingTheLookAndUnsetsReferences) {
    Doc d;
    // Quote is third now and second after the delete, which is why the checks below read index 1.
    d.pages[0].doc.named_styles[2].based_on = "Heading 1";
    d.pages[0].doc.named_styles[2].next_style = "Heading 1";
    ui::delete_style_everywhere(d.pages, d.shell, "Heading 1");
    EXPECT_EQ(d.names(0), (std::vector<std::string>{"Normal", "Quote"}));
    EXPECT_TRUE(d.names(2).empty()) << "every entry of the name";
    EXPECT_FALSE(d.pages[0].doc.named_styles[1].based_on);
    EXPECT_FALSE(d.pages[0].doc.named_styles[1].next_style);
    for (Document* doc : d.all())
        for (const Paragraph* p : paragraphs(*doc)) {
            EXPECT_FALSE(p->style_name);
            // The runs were given size 10 directly, and deleting the style must not fall back to
            // 12 or 20.
            EXPECT_EQ(p->runs[0].size, 10) << "the look stays";
        }
    // The master still holds its own Heading 1 entry; just the tags in its text are gone.
    EXPECT_EQ(d.shell.masters[0].second.page.named_styles.size(), 1u);
    EXPECT_TRUE(d.shell.unsaved);
}

TEST(StylePropagation, CharacterStylesRenameFirstEntryDeleteAllAndLeaveUnsavedAlone) {
    Doc d;
    // Unlike a paragraph style's rename, which changes all entries of the name, this one leaves
    // the duplicate behind. Tags in text follow in pages and master variants alike.
    ui::rename_char_style_everywhere(d.pages, d.shell, "Em", "Strong");
    for (ui::Page& p : d.pages) {
        ASSERT_EQ(p.doc.char_styles.size(), 2u);
        EXPECT_EQ(p.doc.char_styles[0].name, "Strong");
        EXPECT_EQ(p.doc.char_styles[1].name, "Em") << "only the first entry";
    }
    for (Document* doc : d.all())
        for (const Paragraph* p : paragraphs(*doc)) EXPECT_EQ(p->runs[0].char_style, "Strong");

    // Sets bold and leaves the size unset, so applying it must turn runs bold without touching
    // their size of 10.
    CharStyle bold{.name = "Strong"};
    bold.bold = true;
    ui::upsert_char_style_everywhere(d.pages, d.shell, bold);
    for (Document* doc : d.all())
        for (const Paragraph* p : paragraphs(*doc)) {
            EXPECT_TRUE(p->runs[0].bold);
            EXPECT_EQ(p->runs[0].size, 10) << "attributes the style leaves unset stay";
        }
    EXPECT_TRUE(d.shell.masters[0].second.page.char_styles.empty()) << "master registries stay";

    // Removes the duplicate left by the rename, which takes each page from two entries to one.
    ui::delete_char_style_everywhere(d.pages, d.shell, "Em");
    for (ui::Page& p : d.pages) EXPECT_EQ(p.doc.char_styles.size(), 1u);
    ui::delete_char_style_everywhere(d.pages, d.shell, "Strong");
    for (Document* doc : d.all())
        for (const Paragraph* p : paragraphs(*doc)) {
            EXPECT_FALSE(p->runs[0].char_style);
            EXPECT_TRUE(p->runs[0].bold) << "untagged runs keep their look";
        }
    // Holds after a rename, an update and two deletes, so a caller that wants the document marked
    // as changed has to do it itself.
    EXPECT_FALSE(d.shell.unsaved);
}

TEST(StylePropagation, WhileAMasterIsEditedThePageSetAsideChangesAndTheEditedMasterIsAPage) {
    Doc d;
    // Editing the master from page 1 moves that page's document to parked_page and puts the
    // master's document in its slot. From here pages[1] is the master, and code that walks the
    // pages alone would miss the parked one.
    ui::apply_master_action(ui::master_action::Edit{0, 0}, d.pages, 1, d.shell);
    ASSERT_TRUE(d.shell.parked_page);
    ui::rename_style_everywhere(d.pages, d.shell, "Heading 1", "Title");
    ui::define_style_everywhere(d.pages, d.shell, named("Title", 44));
    const Document& parked = d.shell.parked_page->doc;
    ASSERT_FALSE(parked.named_styles.empty());
    // The parked page held just Quote, so the rename finds no entry there and the define appends
    // "Title" at the end.
    EXPECT_EQ(parked.named_styles.back().name, "Title");
    for (const Paragraph* p : paragraphs(parked)) {
        EXPECT_EQ(p->style_name, "Title");
        EXPECT_EQ(p->runs[0].size, 44);
    }
    // Outside editing, a master's registry is skipped. While it is being edited it counts as a
    // page, and its Heading 1 entry is renamed.
    EXPECT_EQ(d.pages[1].doc.named_styles[0].name, "Title") << "the edited master's registry changes";
    EXPECT_TRUE(ui::para_style_name_taken(d.pages, d.shell, "Quote"));
    // The name is held by the first page and the parked one. It becomes free again only if the
    // delete reaches both.
    ui::delete_style_everywhere(d.pages, d.shell, "Quote");
    EXPECT_FALSE(ui::para_style_name_taken(d.pages, d.shell, "Quote")) << "gone from the page set aside too";
}

}  // namespace
