// The shared widgets: the scroll bar's thumb and offsets, drawn and clicked headless, and the
// icon button's size and look.
#include "ui/shell/widgets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/headless_ui.h"

namespace {

using ui_test::HeadlessUi;

TEST(ScrollThumb, LengthAndPlace) {
    struct Case {
        double track, content, visible, offset;
        std::optional<ui::Thumb> thumb;
    };
    const Case cases[] = {
        {400, 1000, 999.5, 0, std::nullopt},       // everything visible: no bar
        {400, 1000, 999, 0, std::nullopt},         // within one point of it
        {400, 2000, 500, 0, ui::Thumb{0, 100}},
        {400, 2000, 500, 1500, ui::Thumb{300, 100}},
        {400, 2000, 500, 750, ui::Thumb{150, 100}},
        {400, 100000, 10, 0, ui::Thumb{0, 28}},    // never shorter than 28
        {27, 2000, 500, 0, std::nullopt},          // no room for the thumb to move
        {28, 2000, 500, 0, std::nullopt},
        {0, 2000, 500, 0, std::nullopt},
        {-5, 2000, 500, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::scroll_thumb(c.track, c.content, c.visible, c.offset), c.thumb) << c.track << " " << c.content << " " << c.visible;
}

TEST(ScrollThumb, OffsetUnderThePointer) {
    struct Case {
        double q, track, content, visible, offset;
    };
    const Case cases[] = {
        {200, 400, 2000, 500, 750},   // the middle of the track: the middle of 0 … 1500
        {50, 400, 2000, 500, 0},      // the thumb's half length from the start
        {-300, 400, 2000, 500, 0},    // dragged past the start
        {350, 400, 2000, 500, 1500},
        {5000, 400, 2000, 500, 1500},  // dragged past the end
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ui::scroll_offset_at(c.q, c.track, c.content, c.visible), c.offset) << c.q;
    // A track without room gives no number that is not finite.
    EXPECT_TRUE(std::isfinite(ui::scroll_offset_at(10, 20, 2000, 500)));
}

// Presses the primary button at (x, y) and lets it go; the bar's result of each frame.
std::vector<std::optional<double>> click(HeadlessUi& ui, const ui::Rect& r, bool vertical, float x, float y) {
    std::vector<std::optional<double>> out;
    ImGuiIO& io = ImGui::GetIO();
    for (int i = 0; i < 3; ++i) {
        io.MousePos = {x, y};
        io.MouseDown[0] = i == 1;
        ui.frame([&] { out.push_back(ui::scrollbar(ui.ctx(), "vscroll", r, vertical, 2000, 500, 0)); });
    }
    return out;
}

TEST(Scrollbar, AClickCentresTheThumbOnThePointer) {
    HeadlessUi ui;
    const ui::Rect vertical{100, 50, 111, 450};
    auto got = click(ui, vertical, true, 105, 250);
    EXPECT_EQ(got, (std::vector<std::optional<double>>{std::nullopt, 750.0, std::nullopt}));
    EXPECT_TRUE(ui.shown("##layer_vscroll"));

    HeadlessUi ui2;
    const ui::Rect horizontal{100, 500, 500, 511};
    got = click(ui2, horizontal, false, 80 + 100, 505);  // 80 along the track: 30 past the half thumb
    ASSERT_TRUE(got[1]);
    EXPECT_DOUBLE_EQ(*got[1], 30.0 / 300 * 1500);
}

TEST(Scrollbar, TooShortOrEmptyTracksShowAndReturnNothing) {
    for (const ui::Rect r : {ui::Rect{100, 50, 111, 70}, ui::Rect{100, 50, 111, 50}}) {
        HeadlessUi ui;
        const auto got = click(ui, r, true, 105, 55);
        for (const auto& g : got) EXPECT_FALSE(g);
        EXPECT_FALSE(ui.shown("##layer_vscroll"));
    }
}

TEST(IconButton, SizeAndLook) {
    HeadlessUi ui;
    ImVec2 size;
    ui.frame([&] {
        ImGui::Begin("w");
        ui::ribbon_icon_button(false, 7, "Previous");
        size = ImGui::GetItemRectSize();
        ImGui::End();
    });
    EXPECT_EQ(size.x, ui::kIconButtonWidth);
    EXPECT_EQ(size.x, 24);
    EXPECT_EQ(size.y, 22);

    struct Case {
        bool selected, hovered;
        ui::IconLook look;
    };
    const Case cases[] = {
        {true, true, {ui::IconFill::Selection, true}},  // the selection colour holds under the pointer
        {true, false, {ui::IconFill::Selection, true}},
        {false, true, {ui::IconFill::Hover, false}},
        {false, false, {ui::IconFill::None, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::icon_look(c.selected, c.hovered), c.look) << c.selected << c.hovered;
}

TEST(IconButton, GlyphsLieInTheirBox) {
    for (int kind = 0; kind <= 10; ++kind) {
        const auto parts = ui::icon_glyph(std::uint8_t(kind));
        ASSERT_FALSE(parts.empty()) << kind;
        for (const ui::GlyphPart& p : parts)
            for (float v : {p.x0, p.y0, p.x1, p.y1, p.x2, p.y2}) {
                EXPECT_GE(v, 0) << kind;
                EXPECT_LE(v, 100) << kind;
            }
    }
    EXPECT_TRUE(ui::icon_glyph(11).empty());
}

TEST(IconButton, ReportsAPrimaryClick) {
    HeadlessUi ui;
    std::vector<bool> clicks;
    ImGuiIO& io = ImGui::GetIO();
    // The window exists from the first frame on; the press comes in the third.
    for (int i = 0; i < 4; ++i) {
        io.MousePos = {30, 40};
        io.MouseDown[0] = i == 2;
        ui.frame([&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::SetCursorScreenPos({20, 30});
            clicks.push_back(ui::ribbon_icon_button(true, 0, "Align left"));
            ImGui::End();
        });
    }
    EXPECT_EQ(clicks, (std::vector<bool>{false, false, false, true}));  // on release, as the toolkit's buttons
}

// The field edits its string in place at any length: typing past the string's capacity grows it,
// and the frame that changed it says so.
TEST(InputText, TypingGrowsTheString) {
    HeadlessUi ui;
    std::string text;
    const std::string typed(300, 'x');
    std::vector<bool> edited;
    for (int f = 0; f < 4; ++f) {
        if (f == 2) ImGui::GetIO().AddInputCharactersUTF8(typed.c_str());
        ui.frame([&] {
            ImGui::Begin("field");
            if (f == 0) ImGui::SetKeyboardFocusHere();
            edited.push_back(ui::input_text("##t", text));
            ImGui::End();
        });
    }
    EXPECT_EQ(text, typed);
    EXPECT_EQ(edited, (std::vector<bool>{false, false, true, false}));
}

}  // namespace
