// The per-thread layout override that model tests install in place of the line breaker.
#include "text/text_layout.h"

#include <gtest/gtest.h>

#include <thread>

#include "text/richtext.h"

#include "text/text.h"

namespace {

text_layout::LaidOut width_echo(const richtext::RichText&, std::span<const text_layout::WrapObstacle>, double width,
                                double, bool) {
    text_layout::LaidOut lo;
    lo.width = width;
    return lo;
}

text_layout::LaidOut one_line(const richtext::RichText&, std::span<const text_layout::WrapObstacle>, double, double,
                              bool) {
    text_layout::LaidOut lo;
    lo.lines.push_back({});
    lo.height = 42;
    return lo;
}

}  // namespace

TEST(LayoutOverride, NestsAndStaysOnItsThread) {
    const text::FontLibrary fonts;
    const richtext::RichText rt = richtext::RichText::plain("abc", 0, 10, {});
    EXPECT_EQ(text_layout::testing::active_layout(), nullptr);
    {
        text_layout::testing::ScopedLayout outer(&width_echo);
        EXPECT_EQ(text_layout::layout(rt, fonts, {}, 123).width, 123);
        {
            text_layout::testing::ScopedLayout inner(&one_line);
            EXPECT_EQ(text_layout::layout(rt, fonts, {}, 123).height, 42);
            EXPECT_EQ(text_layout::layout_excl(rt, fonts, {}, {}, 5, 0, false).height, 42);
            // Another thread sees no override.
            text_layout::testing::LayoutFn seen = &one_line;
            // Starts out non-null, so the null found afterwards can only have come from the other
            // thread.
            std::thread([&seen] { seen = text_layout::testing::active_layout(); }).join();
            EXPECT_EQ(seen, nullptr);
        }
        // The outer override answers again once the inner one is gone.
        EXPECT_EQ(text_layout::layout(rt, fonts, {}, 7).width, 7);
    }
    EXPECT_EQ(text_layout::testing::active_layout(), nullptr);
}

