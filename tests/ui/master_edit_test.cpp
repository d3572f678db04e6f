// Editing master variants in the place of the current page, and leaving them again.
#include "ui/pages/master_edit.h"

#include <gtest/gtest.h>

namespace {

using document::Document;
using document::ParagraphText;

Document tagged(double t) {
    Document d;
    d.guides.push_back({true, t});  // tells the documents apart
    return d;
}

// The last guide gives the tag, so pushing another guide both stands for an edit and changes the
// tag the document is known by. A document without guides gives -1, which no fixture uses.
double tag(const Document& d) { return d.guides.empty() ? -1 : d.guides.back().pos; }

// The pages carry tags 0, 1 and 2 and the masters 100 and 200, so a tag tells which document sits
// in a place. The current page is the middle one, tag 1, which shows a swap made at the wrong
// index.
struct Fixture {
    std::vector<ui::Page> pages;
    std::size_t current = 1;
    ui::Shell shell;

    Fixture() {
        for (int i = 0; i < 3; ++i) pages.emplace_back(tagged(i));
        document::Master m;
        m.page = tagged(100);
        shell.masters.emplace_back("A", std::move(m));
        document::Master n;
        n.page = tagged(200);
        shell.masters.emplace_back("B", std::move(n));
    }
    void edit(std::size_t index, std::uint8_t variant) {
        ui::apply_master_action(ui::master_action::Edit{index, variant}, pages, current, shell);
    }
    void leave() { ui::apply_master_action(ui::master_action::Leave{}, pages, current, shell); }
};

TEST(MasterEdit, EnteringAndLeavingSwapsThePageAndStoresTheEdits) {
    Fixture f;
    f.pages[1].doc.push_object(ParagraphText{});
    // The selection is made on the page before the master takes its place, so that there is
    // something for parking to clear.
    f.pages[1].doc.select_only(0);
    f.edit(0, 0);
    ASSERT_TRUE(f.shell.master_edit);
    EXPECT_EQ(f.pages.size(), 3u);
    EXPECT_EQ(tag(f.pages[1].doc), 100) << "the master stands in for the page";
    EXPECT_FALSE(f.pages[1].history.can_undo()) << "master edits start their own history";
    ASSERT_TRUE(f.shell.parked_page);
    EXPECT_TRUE(f.shell.parked_page->doc.selection.empty()) << "the parked page keeps no selection";
    // Entering alone changes no stored document; the flag is set on leaving, when the master is
    // written back.
    EXPECT_FALSE(f.shell.unsaved);

    f.pages[1].doc.guides.push_back({false, 101});  // an edit of the master
    f.leave();
    EXPECT_FALSE(f.shell.master_edit);
    EXPECT_FALSE(f.shell.parked_page);
    EXPECT_EQ(tag(f.pages[1].doc), 1) << "the page is back in its place";
    EXPECT_EQ(tag(f.shell.masters[0].second.page), 101) << "the edit is kept in the master";
    EXPECT_TRUE(f.shell.unsaved);

    f.shell.unsaved = false;
    f.leave();  // not editing: nothing to do
    EXPECT_FALSE(f.shell.unsaved);
    EXPECT_EQ(tag(f.pages[1].doc), 1);
}

TEST(MasterEdit, VariantsAreCopiesOfTheDefaultMadeOnFirstUse) {
    struct Case {
        std::uint8_t variant;
        bool even, first;
    };
    // Variant 9 is no known variant and falls back to the default page, without creating either
    // optional one.
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{9, false, false}}) {
        SCOPED_TRACE(int(c.variant));
        document::Master m;
        m.page = tagged(100);
        // The slot is a reference into m, so a guide pushed through it changes the master itself.
        Document& slot = ui::master_variant_slot(m, c.variant);
        EXPECT_EQ(tag(slot), 100);
        EXPECT_EQ(m.even.has_value(), c.even);
        EXPECT_EQ(m.first.has_value(), c.first);
        slot.guides.push_back({true, 7});
        // For variants 0 and 9 the slot is m.page, so the 7 pushed above shows there. For 1 and 2
        // the slot is a copy and m.page keeps its tag of 100.
        EXPECT_EQ(tag(m.page) == 7, !c.even && !c.first) << "a variant is a copy, not the default itself";
    }
}

TEST(MasterEdit, ChangingVariantStoresTheEditedOneFirst) {
    Fixture f;
    f.edit(0, 0);
    f.pages[1].doc.guides.push_back({true, 150});
    // The orientation is changed on the default, so the even variant made next must take it over
    // along with guide 150.
    f.pages[1].doc.orientation = page::Orientation::Landscape;
    ui::apply_master_action(ui::master_action::ChangeVariant{1}, f.pages, f.current, f.shell);
    // The pair holds the master's index and the variant being edited.
    ASSERT_EQ(f.shell.master_edit, (std::pair<std::size_t, std::uint8_t>{0, 1}));
    EXPECT_EQ(tag(f.pages[1].doc), 150) << "the even variant copies the default as just edited";
    // This change is made on a variant and must not last: after leaving, the even variant is
    // Landscape again, like the default.
    f.pages[1].doc.orientation = page::Orientation::Portrait;
    f.pages[1].doc.guides.push_back({true, 160});
    f.leave();
    const document::Master& m = f.shell.masters[0].second;
    ASSERT_TRUE(m.even);
    EXPECT_EQ(tag(*m.even), 160);
    EXPECT_EQ(tag(m.page), 150);
    EXPECT_EQ(m.even->orientation, page::Orientation::Landscape) << "variants share the default's orientation";
    EXPECT_EQ(tag(f.pages[1].doc), 1);

    f.edit(1, 0);
    // Variant 0 of this master is already open, so the action has nothing to store or to swap.
    ui::apply_master_action(ui::master_action::ChangeVariant{0}, f.pages, f.current, f.shell);
    EXPECT_EQ(f.shell.master_edit, (std::pair<std::size_t, std::uint8_t>{1, 0})) << "the same variant: no change";
}

TEST(MasterEdit, EditingAnotherMasterLeavesTheFirst) {
    Fixture f;
    f.edit(0, 0);
    f.pages[1].doc.guides.push_back({true, 111});
    // Going straight from one master to another has to store the first and bring the real page
    // back before parking it again. If the document in place were parked as it stands, page 1
    // would be lost and leaving would put master A among the pages.
    f.edit(1, 2);
    EXPECT_EQ(tag(f.shell.masters[0].second.page), 111);
    // The first-page variant of B does not exist yet, so it opens as a copy of B's default, tag
    // 200.
    EXPECT_EQ(tag(f.pages[1].doc), 200);
    EXPECT_EQ(tag(f.shell.parked_page->doc), 1) << "the page parked is the real page, not the first master";
    f.leave();
    EXPECT_EQ(tag(f.pages[1].doc), 1);
    EXPECT_TRUE(f.shell.masters[1].second.first);
}

TEST(MasterEdit, MissingMastersChangeNothing) {
    Fixture f;
    // There are two masters, so index 2 is one past the end.
    f.edit(2, 0);
    EXPECT_FALSE(f.shell.master_edit);
    EXPECT_EQ(tag(f.pages[1].doc), 1);

    f.edit(1, 0);
    // master_edit still names index 1, which is now past the end. Leaving has to check it against
    // the list before storing, and must not fall back to master 0.
    f.shell.masters.erase(f.shell.masters.begin() + 1);  // deleted while edited
    f.leave();
    EXPECT_EQ(tag(f.pages[1].doc), 1) << "the page comes back all the same";
    ASSERT_EQ(f.shell.masters.size(), 1u);
    EXPECT_EQ(tag(f.shell.masters[0].second.page), 100) << "the edited document is dropped, not stored elsewhere";
    EXPECT_TRUE(f.shell.unsaved);
}

TEST(MasterEdit, SnapshotEmptiesBodyFramesAndKeepsTheRest) {
    Document page = tagged(5);
    page.master = "Old";
    page.current_text_size = 14;
    ParagraphText body;
    // This kind marks the body frame, the one whose text is emptied. The second frame keeps its
    // default kind, and with it its caption.
    body.frame.kind = document::FrameKind::Page{400};
    body.content = richtext::RichText::plain("Chapter one", 0, 12, richtext::default_text_color());
    // The flow and the next frame tie this frame to a running text of the document. They are
    // dropped with the words, so that the master holds no link into that text.
    body.flow = 3;
    body.next = 4;
    body.has_next = true;
    page.push_object(body);
    ParagraphText box;
    box.content = richtext::RichText::plain("Caption", 0, 12, richtext::default_text_color());
    page.push_object(box);
    page.select_only(1);

    const Document m = ui::master_snapshot(page);
    ASSERT_EQ(m.objects.size(), 2u);
    const auto& b = *m.objects[0].get_if<ParagraphText>();
    EXPECT_EQ(b.content.plain_text(), "");
    EXPECT_FALSE(b.flow);
    EXPECT_FALSE(b.next);
    EXPECT_FALSE(b.has_next);
    EXPECT_EQ(m.objects[1].get_if<ParagraphText>()->content.plain_text(), "Caption");
    // The page's own master is not carried over, so the snapshot does not name another master
    // beneath it.
    EXPECT_FALSE(m.master);
    EXPECT_TRUE(m.selection.empty());
    EXPECT_EQ(tag(m), 5);
}

}  // namespace
