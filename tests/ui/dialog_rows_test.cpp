// Labelled dialog rows, rows that wrap and number fields, drawn headless.
#include "ui/shell/widgets.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cmath>

#include "ui/headless_ui.h"
#include "ui/ui_probe.h"

namespace {

using ui_test::HeadlessUi;

struct Box {
    ImVec2 min, max;
};
Box last_item() { return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}; }

// One window of the test's content, fixed in place.
void in_window(HeadlessUi& ui, float width, const std::function<void()>& body) {
    ui.frame([&] {
        ImGui::SetNextWindowPos({10, 10});
        ImGui::SetNextWindowSize({width, 300});
        ImGui::Begin("Dialog", nullptr, ImGuiWindowFlags_NoDecoration);
        body();
        ImGui::End();
    });
}

TEST(Labeled, ACaptionStandsWithoutItsControl) {
    HeadlessUi ui;
    Box group, caption_only;
    in_window(ui, 400, [&] {
        ui::labeled("Exactly", [] {});
        caption_only = last_item();
        ui::labeled("Exactly", [] { ImGui::Button("x"); });
        group = last_item();
    });
    const float line = ImGui::GetTextLineHeight();
    // The caption alone is one small line; with the control the group reaches under it.
    EXPECT_GT(caption_only.max.y - caption_only.min.y, 0.5f * ui::kCaptionSize);
    EXPECT_LT(caption_only.max.y - caption_only.min.y, line);
    EXPECT_GT(group.max.y - group.min.y, caption_only.max.y - caption_only.min.y + ImGui::GetFrameHeight() - 1);
    EXPECT_TRUE(ui_test::text_at(ui.shown("Dialog"), U"Exactly"));
}

TEST(Labeled, CaptionsOfARowShareOneLine) {
    HeadlessUi ui;
    Box tall, short_one, first_caption, second_caption;
    in_window(ui, 600, [&] {
        ui::labeled("Left", [&] {
            ImGui::Button("one");
            ImGui::Button("two");
            ImGui::Button("three");
        });
        tall = last_item();
        ImGui::SameLine(0, 10);
        ui::labeled("Right", [] { ImGui::Button("four"); });
        short_one = last_item();
    });
    const ImGuiWindow* w = ui.shown("Dialog");
    const auto left = ui_test::text_at(w, U"Left"), right = ui_test::text_at(w, U"Right");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->y, right->y);
    EXPECT_EQ(tall.min.y, short_one.min.y);
    EXPECT_GT(tall.max.y, short_one.max.y);
    EXPECT_EQ(short_one.min.x, tall.max.x + 10);  // the caller's space, none of the group's own
}

TEST(Labeled, ALongCaptionDoesNotStretchItsControl) {
    HeadlessUi ui;
    Box button, group;
    in_window(ui, 600, [&] {
        ui::labeled("Style for following paragraph", [&] {
            ImGui::Button("x");
            button = last_item();
        });
        group = last_item();
    });
    EXPECT_NEAR(button.max.x - button.min.x, ui::button_width("x"), 0.5f);
    EXPECT_GT(group.max.x - group.min.x, 3 * (button.max.x - button.min.x));
    EXPECT_EQ(button.min.x, group.min.x);
}

TEST(WrapRow, ItemsGoOnTheNextLineWhenTheyDoNotFit) {
    struct Case {
        float buttons_across;  // the window's width, in buttons
        int lines;
    };
    // Five buttons side by side: a wide window holds them on one line, narrower ones wrap.
    for (const Case c : {Case{8, 1}, Case{3.5f, 2}, Case{1.5f, 5}}) {
        HeadlessUi ui;
        float item = 0;
        in_window(ui, 100, [&] { item = ui::button_width("item") + ui::spacing(); });
        const float width = item * c.buttons_across + 2 * ImGui::GetStyle().WindowPadding.x;
        std::vector<float> tops;
        in_window(ui, width, [&] {
            ui::WrapRow row;
            for (int i = 0; i < 5; ++i) {
                ImGui::PushID(i);
                row.item(ui::button_width("item"));
                ImGui::Button("item");
                ImGui::PopID();
                tops.push_back(ImGui::GetItemRectMin().y);
                EXPECT_LE(ImGui::GetItemRectMax().x, 10 + width) << c.buttons_across;
            }
        });
        std::sort(tops.begin(), tops.end());
        EXPECT_EQ(std::unique(tops.begin(), tops.end()) - tops.begin(), c.lines) << c.buttons_across;
    }
}

// Drags the field `dx` pixels in one frame; the value seen after each frame.
std::vector<double> drag_field(double start, ui::DragMode mode, float dx, bool* changed_out = nullptr) {
    HeadlessUi ui;
    double value = start;
    bool changed = false;
    const ui::DragLimits limits{.min = 1, .max = 1638, .speed = 0.5f, .format = "%.1f", .width = 80};
    const auto frame = [&] {
        in_window(ui, 400, [&] { changed |= ui::drag_value("##size", value, limits, mode); });
    };
    std::vector<double> seen;
    ui_test::pointer_away();
    frame();
    seen.push_back(value);
    frame();
    seen.push_back(value);
    if (dx != 0) {
        const ImVec2 at = ui.shown("Dialog")->DC.CursorStartPos;
        ui_test::drag(frame, {at.x + 40, at.y + 5}, {at.x + 40 + dx, at.y + 5});
        seen.push_back(value);
    }
    if (changed_out) *changed_out = changed;
    return seen;
}

TEST(DragValue, ActingAtOnceNeverWritesBecauseItWasDrawn) {
    // Values outside the range and within it stay as they are while only drawn.
    for (double v : {2000.0, 0.25, 12.004, std::nan("")}) {
        bool changed = true;
        const auto seen = drag_field(v, ui::DragMode::AtOnce, 0, &changed);
        for (double s : seen) EXPECT_TRUE(std::isnan(v) ? std::isnan(s) : s == v) << v;
        EXPECT_FALSE(changed) << v;
    }
    // The user's drag is held to the range: a run of 2000 dragged down lands on the maximum.
    bool changed = false;
    const auto seen = drag_field(2000, ui::DragMode::AtOnce, -4, &changed);
    EXPECT_EQ(seen.back(), 1638);
    EXPECT_TRUE(changed);
    EXPECT_EQ(drag_field(12, ui::DragMode::AtOnce, 10).back(), 17);
}

TEST(DragValue, WorkingCopiesAreClampedAsSoonAsDrawn) {
    struct Case {
        double start, shown;
    };
    for (const Case c : {Case{2000, 1638}, Case{0.25, 1}, Case{12.004, 12.004}, Case{std::nan(""), 1}}) {
        bool changed = true;
        const auto seen = drag_field(c.start, ui::DragMode::ClampOnDraw, 0, &changed);
        EXPECT_EQ(seen.front(), c.shown) << c.start;
        EXPECT_FALSE(changed) << c.start;  // bringing it into range is no edit of the user's
    }
}

}  // namespace

namespace {

TEST(StrongLabels, HeadingsAndBoldTextUseTheStrongFace) {
    HeadlessUi ui;
    const ui::Theme theme = ui_test::use_interface_fonts(ui);
    ASSERT_TRUE(theme.strong) << "DejaVu Sans Bold is not installed";
    in_window(ui, 400, [] {
        ui::section("Spacing");
        ui::bold_text("Recent");
        ImGui::TextUnformatted("Plain");
    });
    const ImGuiWindow* w = ui.shown("Dialog");
    EXPECT_EQ(ui_test::font_at(w, U"Spacing"), theme.strong);
    EXPECT_EQ(ui_test::font_at(w, U"Recent"), theme.strong);
    EXPECT_EQ(ui_test::font_at(w, U"Plain"), ImGui::GetIO().Fonts->Fonts[0]);
    // The heading is set at 12, smaller than the interface's 15.
    const auto heading = ui_test::text_box(w, U"S"), body = ui_test::text_box(w, U"R");
    ASSERT_TRUE(heading && body);
    EXPECT_LT(heading->max.y - heading->min.y, body->max.y - body->min.y);
}

}  // namespace
