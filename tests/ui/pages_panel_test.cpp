// The pages panel's decisions and its windows, headless.
#include "ui/pages/pages_panel.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "model/history.h"
#include "ui/drawn_at.h"
#include "ui/pages/pages.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;

// Both sides of the limit are pinned: 8 pages still show thumbnails, 9 switch to the navigator.
// The label takes a zero-based index and prints it one-based, so index 8 of 9 reads "Page 9 / 9".
TEST(PagesPanel, ThumbnailsUpToEightThenTheNavigator) {
    EXPECT_FALSE(ui::pages_use_navigator(1));
    EXPECT_FALSE(ui::pages_use_navigator(8));
    EXPECT_TRUE(ui::pages_use_navigator(9));
    EXPECT_EQ(ui::navigator_label(0, 9), "Page 1 / 9");
    EXPECT_EQ(ui::navigator_label(8, 9), "Page 9 / 9");
}

// The expected widths are 34 × w / h, held between 18 and 85. A 3000 × 500 page would come to 204
// and is cut to 85, while 250 × 100 lands on 85 exactly. A zero height must not reach the division
// and gives the square's 34.
TEST(PagesPanel, ThumbnailWidthFollowsTheAspect) {
    struct Case {
        const char* what;
        double w, h, width;
    };
    const Case cases[] = {
        {"square", 500, 500, 34},          {"very wide", 3000, 500, 85}, {"exactly 2.5", 250, 100, 85},
        {"very tall", 100, 2000, 18},      {"letter", 612, 792, 34 * 612.0 / 792}, {"landscape letter", 792, 612, 34 * 792.0 / 612},
        {"0.5 is above the floor", 50, 100, 18},  // 17 → 18
        {"no height", 100, 0, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(ui::thumbnail_width(c.w, c.h), c.width, 1e-9);
    }
    EXPECT_EQ(ui::thumbnail_tooltip(2, std::nullopt), "Page 3");
    EXPECT_EQ(ui::thumbnail_tooltip(0, std::string("Chapter")), "Page 1 — master “Chapter” starts here");
}

// A disabled button still has a valid target, namely the current page. Previous from 0 gives 0
// rather than wrapping the unsigned index, and Next from 8 of 9 gives 8.
TEST(PagesPanel, NavigatorButtons) {
    using ui::PageNav;
    struct Case {
        PageNav nav;
        std::size_t current, count;
        bool enabled;
        std::size_t target;
    };
    const Case cases[] = {
        {PageNav::First, 4, 9, true, 0},    {PageNav::First, 0, 9, false, 0},
        {PageNav::Previous, 4, 9, true, 3}, {PageNav::Previous, 0, 9, false, 0},
        {PageNav::Next, 4, 9, true, 5},     {PageNav::Next, 8, 9, false, 8},
        {PageNav::Last, 4, 9, true, 8},     {PageNav::Last, 8, 9, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ui::kPageNavNames[std::size_t(c.nav)] << " from " << c.current);
        EXPECT_EQ(ui::page_nav_enabled(c.nav, c.current, c.count), c.enabled);
        EXPECT_EQ(ui::page_nav_target(c.nav, c.current, c.count), c.target);
    }
}

// Each page carries its original index as the position of its first guide, so later checks can
// tell which page ended up where. Page index 2 also gets settings, an object and a second guide,
// which lets the insertion test separate what is copied from what is left behind.
std::vector<ui::Page> five_pages() {
    std::vector<ui::Page> pages;
    for (int i = 0; i < 5; ++i) {
        Document d;
        d.guides.push_back({true, double(i)});
        pages.emplace_back(std::move(d));
    }
    // The reference is taken only after the loop, because growing the vector may move the pages
    // and leave an earlier reference dangling.
    Document& third = pages[2].doc;
    third.page_size = page::PageSize::Custom;
    third.orientation = page::Orientation::Landscape;
    third.page_custom = {300, 400};
    third.background = color::Hsva{0.5f, 0.5f, 0.5f, 1};
    third.master = "Chapter";
    third.current_text_size = 11;
    third.kerning = true;
    third.push_object(document::VectorPath::rect({0, 0}, {5, 5}, std::nullopt, std::nullopt, 1));
    third.guides.push_back({false, 7});
    return pages;
}

// The new page takes over size, orientation, custom sides, background, text size and kerning.
// Master, objects and guides stay with the old page. The new page lands right after the current
// one and becomes current itself, so index 2 turns into 3.
TEST(PagesPanel, PlusInsertsAPageLikeTheCurrentOne) {
    std::vector<ui::Page> pages = five_pages();
    std::size_t current = 2;
    bool unsaved = false;
    ui::insert_page_after(pages, current, unsaved);
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(current, 3u);
    EXPECT_TRUE(unsaved) << "a new page is a change to keep";
    const Document& d = pages[3].doc;
    EXPECT_EQ(d.page_size, page::PageSize::Custom);
    EXPECT_EQ(d.orientation, page::Orientation::Landscape);
    EXPECT_EQ(d.page_custom, (std::pair<double, double>{300, 400}));
    EXPECT_EQ(d.background, (color::Hsva{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(d.current_text_size, 11);
    EXPECT_TRUE(d.kerning);
    EXPECT_FALSE(d.master);
    EXPECT_TRUE(d.objects.empty());
    EXPECT_TRUE(d.guides.empty());
    EXPECT_FALSE(d.auto_page);
    EXPECT_EQ(pages[4].doc.guides.at(0).pos, 3) << "the old page 4 follows";

    // The first undo checkpoint on the new page records nothing: what was copied is its start.
    ui::Page& added = pages[3];
    EXPECT_FALSE(added.history.checkpoint(added.doc, false));
    // With no step recorded, undo returns false and the copied Custom size stays in place.
    EXPECT_FALSE(added.history.undo(added.doc));
    EXPECT_EQ(added.doc.page_size, page::PageSize::Custom);
}

// The Page kind is what makes this a body frame. A frame without it counts as content even when it
// holds no text, as the last case of the next test shows.
ParagraphText body_frame(const char* text) {
    ParagraphText f;
    f.frame.kind = document::FrameKind::Page{400};
    f.content = richtext::RichText::plain(text, 0, 12, {});
    return f;
}

// The return value says whether the user has to be asked. When it is true, nothing has happened
// yet: the page count and the unsaved flag are as before. When it is false, the page is already
// gone and the project is marked unsaved. Whitespace alone does not make a body frame worth asking
// about.
TEST(PagesPanel, MinusRemovesEmptyPagesAndAsksOtherwise) {
    struct Case {
        const char* what;
        std::vector<Object> objects;  // on page 2 (index 1) of three
        bool asks;
    };
    const Case cases[] = {
        {"no objects", {}, false},
        {"an empty body frame", {Object(body_frame(" \n "))}, false},
        {"a body frame with text", {Object(body_frame("words"))}, true},
        {"a path", {Object(document::VectorPath::rect({0, 0}, {5, 5}, std::nullopt, std::nullopt, 1))}, true},
        {"an empty frame that is no body frame", {Object(ParagraphText{})}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ui::Page> pages = five_pages();
        // The list shrinks from five pages to three, so the fill value is never used. One page
        // remains after index 1, which is why the current index stays 1 after a removal.
        pages.resize(3, ui::new_page());
        // Only the objects are replaced. The page keeps its tagging guide, so the cases without a
        // question also show that a guide alone does not hold a page back.
        pages[1].doc.objects = c.objects;
        std::size_t current = 1;
        bool unsaved = false;
        EXPECT_EQ(ui::remove_page_clicked(pages, current, unsaved), c.asks);
        EXPECT_EQ(pages.size(), c.asks ? 3u : 2u);
        EXPECT_EQ(unsaved, !c.asks);
        EXPECT_EQ(current, 1u);
        if (c.asks) {
            EXPECT_EQ(ui::delete_prompt(current), "Delete page 2 and everything on it?");
        }
    }
}

// The index alone cannot show which page survived, so the tag is compared too. Deleting index 1 of
// five leaves the index at 1, but the page there now has tag 2. Deleting index 4 falls back to
// index 3. A single page is kept and the project is not marked unsaved.
TEST(PagesPanel, DeleteKeepsACurrentPageAndNeverTheLastOne) {
    struct Case {
        const char* what;
        std::size_t count, current;
        std::size_t count_after, current_after;
        double current_tag;  // which page is current afterwards
    };
    const Case cases[] = {
        {"the last page: the new last one", 5, 4, 4, 3, 3},
        {"a middle page: the next one", 5, 1, 4, 1, 2},
        {"the only page stays", 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ui::Page> pages = five_pages();
        pages.erase(pages.begin() + std::ptrdiff_t(c.count), pages.end());
        std::size_t current = c.current;
        bool unsaved = false;
        ui::delete_current_page(pages, current, unsaved);
        EXPECT_EQ(pages.size(), c.count_after);
        EXPECT_EQ(current, c.current_after);
        EXPECT_EQ(pages[current].doc.guides.at(0).pos, c.current_tag);
        EXPECT_EQ(unsaved, c.count > 1);
        // "-" on a single page does nothing either.
        if (c.count == 1) {
            EXPECT_FALSE(ui::remove_page_clicked(pages, current, unsaved));
        }
    }
}

// The labels come in the order top, bottom, left, right, and facing pages rename only the last
// two. The background toggle works both ways: without a background the page takes the given
// colour, and with one it loses it.
TEST(PagesPanel, LabelsAndTheBackgroundToggle) {
    EXPECT_EQ(ui::margin_labels(false), (std::array<std::string_view, 4>{"Top", "Bottom", "Left", "Right"}));
    EXPECT_EQ(ui::margin_labels(true), (std::array<std::string_view, 4>{"Top", "Bottom", "Inside", "Outside"}));
    EXPECT_EQ(ui::setup_size_label(std::nullopt), "Document default");
    EXPECT_EQ(ui::setup_size_label(page::PageSize::A5), "A5");

    Document d;
    const color::Hsva red = color::Hsva::from_srgb(255, 0, 0);
    ui::toggle_no_background(d, red);
    EXPECT_EQ(d.background, red);
    ui::toggle_no_background(d, red);
    EXPECT_FALSE(d.background);
}

// A toolkit context without a renderer: frames are begun and ended, nothing is drawn.
class Headless {
public:
    // The context becomes the current one only if no other is current, and the calls below act on
    // the current context. Two of these objects must therefore not be alive at once.
    Headless() : ctx_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 800);
        // Without a settings file, window positions from an earlier run cannot leak into the
        // tests.
        io.IniFilename = nullptr;
        unsigned char* px;
        int w, h;
        // Asking for the pixels builds the font atlas, which a renderer would otherwise bring
        // about before the first frame. The pixels belong to the atlas, so nothing is freed here.
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    }
    ~Headless() { ImGui::DestroyContext(ctx_); }
    template <class F>
    void frame(F&& f) {
        // The toolkit asserts on a time step that is not positive after the first frame, and no
        // platform layer sets one here.
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        f();
        ImGui::Render();
    }

private:
    ImGuiContext* ctx_;
};

TEST(PagesPanelDrawing, WithoutInputNothingChanges) {
    Headless ui_ctx;
    std::vector<ui::Page> pages = five_pages();
    std::size_t current = 2;
    bool unsaved = false;
    // Custom sizes make both windows show their W and H fields, so a field that rewrote its value
    // merely by being drawn would show up in the comparisons below.
    page::PageLayout layout;
    layout.size = page::PageSize::Custom;
    layout.two_sided = true;
    pages[current].doc.page_size = page::PageSize::Custom;
    const page::PageLayout layout_before = layout;
    const Document page_before = pages[current].doc;
    const auto draw_all = [&] {
        ui::PagesPanelRequests asked;
        ImGui::Begin("Pages strip");
        asked = ui::draw_pages_panel(pages, current, layout, unsaved);
        ImGui::End();
        EXPECT_FALSE(asked.delete_page);
        EXPECT_FALSE(asked.page_setup);
        ImGui::Begin("Delete page?");
        EXPECT_EQ(ui::draw_delete_page_prompt(current), ui::DeleteChoice::None);
        ImGui::End();
        ImGui::Begin("Page Setup");
        ui::draw_page_setup(pages[current].doc);
        ImGui::End();
        ImGui::Begin("Page Layout");
        ui::draw_page_layout(layout, unsaved);
        ImGui::End();
        ImGui::Begin("Bar");
        ui::draw_hide_body_toggle(pages[current].doc, false);
        ImGui::End();
    };
    // Several frames are needed because a new window is only measured in the frame it first
    // appears.
    for (int i = 0; i < 3; ++i) ui_ctx.frame(draw_all);
    // Nine pages show the navigator.
    while (pages.size() < 9) pages.push_back(ui::new_page());
    ui_ctx.frame(draw_all);
    EXPECT_EQ(pages.size(), 9u);
    EXPECT_EQ(current, 2u);
    EXPECT_FALSE(unsaved);
    EXPECT_EQ(layout, layout_before);
    EXPECT_TRUE(history::edited_eq(pages[current].doc, page_before));
    EXPECT_FALSE(pages[current].doc.hide_body);
}

// "+" clicked twice where it first showed: two new pages, whether thumbnails or the navigator
// stand before it. It used to move right by a thumbnail, so that the second click chose the new
// page instead.
TEST(PagesPanelDrawing, PlusStaysUnderThePointer) {
    // Starting at 7, the first click gives 8 thumbnails and the second gives 9 pages, which
    // crosses into the navigator. Starting at 1 stays with thumbnails throughout, and 12 stays
    // with the navigator.
    for (std::size_t start : {std::size_t(1), std::size_t(7), std::size_t(12)}) {
        SCOPED_TRACE(testing::Message() << start << " pages");
        Headless ui_ctx;
        std::vector<ui::Page> pages;
        for (std::size_t i = 0; i < start; ++i) pages.push_back(ui::new_page());
        std::size_t current = 0;
        bool unsaved = false;
        const page::PageLayout layout;
        ImGuiIO& io = ImGui::GetIO();
        const auto frame = [&](bool down) {
            io.MouseDown[0] = down;
            ui_ctx.frame([&] {
                ImGui::SetNextWindowPos({0, 700});
                ImGui::SetNextWindowSize({1280, 60});
                ImGui::Begin("Pages strip");
                ui::draw_pages_panel(pages, current, layout, unsaved);
                ImGui::End();
            });
        };
        io.MousePos = {-100, -100};
        frame(false);
        const auto plus = ui_test::find_drawn(ImGui::GetCurrentContext(), "+");
        ASSERT_EQ(plus.size(), 1u);
        io.MousePos = plus[0].centre();
        // Each click takes three frames: hover, press and release. The pointer position is not
        // looked up again between the clicks.
        for (int click = 0; click < 2; ++click) {
            frame(false);
            frame(true);
            frame(false);
        }
        EXPECT_EQ(pages.size(), start + 2);
        // Each insertion moves the current page on by one, from 0 to 2. A second click that hit a
        // thumbnail would leave the page count one short.
        EXPECT_EQ(current, 2u);
    }
}

}  // namespace
