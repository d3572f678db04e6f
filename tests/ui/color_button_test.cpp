// The colour button, headless: it never writes a colour it was only drawn with, it hands the
// picker's four numbers back untouched, and its popups keep apart by salt and by window.
#include "ui/shell/color_button.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cstring>

#include "model/document.h"
#include "ui/headless_ui.h"
#include "ui/ui_probe.h"

namespace {

using ui_test::HeadlessUi;

// Equal bit for bit, so that a write of another float that reads back equal would show.
bool same_bits(const color::Hsva& a, const color::Hsva& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A colour with values the picker would not make of itself: a hue past one turn, a
// saturation beyond 1 and an alpha that no byte gives.
constexpr color::Hsva kOdd{1.3f, 1.5f, 0.42f, 0.3337f};

// One or two windows of buttons over the given colours, drawn in every frame of the test.
struct Buttons {
    HeadlessUi ui;
    struct Placed {
        const char* window;
        const char* salt;
        color::Hsva* colour;
        float x;
    };
    std::vector<Placed> placed;
    std::vector<int> changes;  // per button, the frames that reported a change

    void frame() {
        changes.resize(placed.size());
        ui.frame([&] {
            for (std::size_t i = 0; i < placed.size(); ++i) {
                const Placed& p = placed[i];
                ImGui::SetNextWindowPos({p.x, 20});
                ImGui::SetNextWindowSize({200, 80});
                ImGui::Begin(p.window);
                if (ui::color_button(p.salt, *p.colour)) ++changes[i];
                ImGui::End();
            }
        });
    }
    // The middle of button i's swatch: the first item of its window.
    ImVec2 swatch(std::size_t i) {
        if (!ImGui::FindWindowByName(placed[i].window)) frame();
        const ImGuiWindow* w = ImGui::FindWindowByName(placed[i].window);
        const ImVec2 at = w->DC.CursorStartPos;
        const float h = ImGui::GetFrameHeight();
        // Several buttons in one window stand one under another.
        std::size_t row = 0;
        for (std::size_t k = 0; k < i; ++k) row += std::strcmp(placed[k].window, placed[i].window) == 0;
        return {at.x + h / 2, at.y + h / 2 + float(row) * (h + ImGui::GetStyle().ItemSpacing.y)};
    }
    void click(ImVec2 p) {
        ui_test::click_at([&] { frame(); }, p);
        ui_test::pointer_away();
        frame();  // a popup is measured in the frame after it opens
        frame();
    }
    ImGuiWindow* popup() const {
        const ImGuiContext& g = *GImGui;
        return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
    }
};

TEST(ColorButton, DrawnWithItsPopupClosedItWritesNothing) {
    Buttons b;
    richtext::TextRun run;
    run.color = kOdd;
    const richtext::TextRun before = run;
    // The caller hands in the stored value itself, as the ribbon does with the caret's colour.
    b.placed = {{"W", "pt_color", &run.color, 20}};
    ui_test::pointer_away();
    for (int i = 0; i < 5; ++i) b.frame();
    EXPECT_TRUE(same_bits(run.color, before.color));
    EXPECT_EQ(b.changes[0], 0);

    // A click on the swatch opens the picker and changes nothing; nor do frames with it open.
    b.click(b.swatch(0));
    ASSERT_NE(b.popup(), nullptr);
    for (int i = 0; i < 3; ++i) b.frame();
    EXPECT_TRUE(same_bits(run.color, before.color));
    EXPECT_EQ(b.changes[0], 0);
}

TEST(ColorButton, APickedColourArrivesAsThePickersNumbers) {
    Buttons b;
    color::Hsva colour = kOdd;
    colour.s = 0.6f;  // a saturation the picker can show
    const color::Hsva before = colour;
    b.placed = {{"W", "pt_color", &colour, 20}};
    b.click(b.swatch(0));
    const ImGuiWindow* popup = b.popup();
    ASSERT_NE(popup, nullptr);
    // The picker's saturation and value square lies at the start of the popup's content.
    const ImVec2 sv = popup->DC.CursorStartPos;
    ui_test::click_at([&] { b.frame(); }, {sv.x + 37.3f, sv.y + 21.7f});
    EXPECT_GE(b.changes[0], 1);
    // Hue and alpha come back as they went in: nothing went through bytes of sRGB, which would
    // have turned the hue into one of its own and the alpha into a multiple of 1/255.
    EXPECT_EQ(colour.h, before.h);
    EXPECT_EQ(colour.a, before.a);
    EXPECT_NE(colour.s, before.s);
    EXPECT_NE(colour.v, before.v);
    const auto bytes = colour.to_srgba_unmultiplied();
    EXPECT_FALSE(same_bits(color::Hsva::from_srgb(bytes[0], bytes[1], bytes[2]), colour));

    // The alpha bar on the right of the picker gives a translucent colour and nothing else.
    const color::Hsva picked = colour;
    const float sq = ImGui::GetFrameHeight();
    const ImVec2 bar{sv.x + 12 * sq - sq / 2, sv.y + 40};
    ui_test::click_at([&] { b.frame(); }, bar);
    EXPECT_LT(colour.a, 1.0f);
    EXPECT_GT(colour.a, 0.0f);
    EXPECT_NE(colour.a, picked.a);
    EXPECT_EQ(colour.h, picked.h);
    EXPECT_EQ(colour.s, picked.s);
    EXPECT_EQ(colour.v, picked.v);
}

TEST(ColorButton, SaltsAndWindowsKeepPopupsApart) {
    // Two salts in one window: each swatch opens a popup of its own.
    {
        Buttons b;
        color::Hsva first = kOdd, second = kOdd;
        b.placed = {{"W", "pt_color", &first, 20}, {"W", "pt_highlight", &second, 20}};
        b.click(b.swatch(0));
        ASSERT_NE(b.popup(), nullptr);
        const ImGuiID first_popup = GImGui->OpenPopupStack.back().PopupId;
        b.click({600, 600});  // outside: closes it
        ASSERT_EQ(b.popup(), nullptr);
        b.click(b.swatch(1));
        ASSERT_NE(b.popup(), nullptr);
        EXPECT_NE(GImGui->OpenPopupStack.back().PopupId, first_popup);
    }
    // One salt in two windows: picking in the first window's popup leaves the second colour alone.
    {
        Buttons b;
        color::Hsva left = kOdd, right = kOdd;
        b.placed = {{"Left", "pt_color", &left, 20}, {"Right", "pt_color", &right, 400}};
        b.click(b.swatch(0));
        const ImGuiWindow* popup = b.popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(GImGui->OpenPopupStack.size(), 1);
        const ImVec2 sv = popup->DC.CursorStartPos;
        ui_test::click_at([&] { b.frame(); }, {sv.x + 30, sv.y + 30});
        EXPECT_GE(b.changes[0], 1);
        EXPECT_EQ(b.changes[1], 0);
        EXPECT_FALSE(same_bits(left, kOdd));
        EXPECT_TRUE(same_bits(right, kOdd));
    }
}

TEST(ColorButton, TheSwatchShowsTheColourThroughTheSrgbCurve) {
    struct Case {
        std::array<std::uint8_t, 3> srgb;
    };
    for (const Case c : {Case{{255, 245, 120}}, Case{{20, 20, 20}}, Case{{0, 128, 255}}}) {
        const ui::SwatchColor s = ui::swatch_color(document::paint_srgb(c.srgb));
        EXPECT_EQ(IM_COL32(int(s.r * 255 + 0.5f), int(s.g * 255 + 0.5f), int(s.b * 255 + 0.5f), 255),
                  IM_COL32(c.srgb[0], c.srgb[1], c.srgb[2], 255));
    }
    // Straight alpha: a translucent colour keeps its channels.
    color::Hsva half = document::paint_srgb(200, 100, 50);
    half.a = 0.5f;
    const ui::SwatchColor s = ui::swatch_color(half);
    EXPECT_EQ(int(s.r * 255 + 0.5f), 200);
    EXPECT_EQ(int(s.a * 255 + 0.5f), 128);
}

}  // namespace
