// The Help menu: the About window, one update check per click, and the web site opened through
// a program started with an argument vector; the buttons of the update window, the About window
// and the start screen that open the site or check again, and the windows' close buttons.
#include "ui/menus/menus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ui/menu_rig.h"
#include "ui/windows/update_check.h"

namespace {

using ui_test::EnvRig;
using ui_test::MenuRig;

// Waits (a bounded while) until the count is reached; the check's threads are detached.
bool reaches(const std::atomic<int>& n, int want) {
    for (int i = 0; i < 500 && n.load() < want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return n.load() >= want;
}

TEST(HelpMenu, AboutOpensTheWindowAndLeavesItOpen) {
    EnvRig r;
    r.act(ui::help_menu_items(), "About Pagera");
    EXPECT_TRUE(r.app.shell.show_about);
    r.act(ui::help_menu_items(), "About Pagera");
    EXPECT_TRUE(r.app.shell.show_about);
}

TEST(HelpMenu, TheSiteIsOpenedWithAnArgumentVectorAndAFailureShowsNothing) {
    for (bool fails : {false, true}) {
        EnvRig r;
        r.fake.start_fails = fails;
        testing::internal::CaptureStderr();
        r.act(ui::help_menu_items(), ui::kWebSiteLabel);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(r.fake.started.size(), 1u);
        EXPECT_EQ(r.fake.started[0].first, "xdg-open");
        EXPECT_EQ(r.fake.started[0].second, std::vector<std::string>{std::string(ui::kWebSite)});
        EXPECT_FALSE(r.app.shell.show_about);
        std::lock_guard lock(r.app.shell.update->mutex);
        EXPECT_TRUE(std::holds_alternative<ui::UpdateCheck::Idle>(r.app.shell.update->value.state));
    }
}

TEST(HelpMenuPass, TwoClicksOnCheckForUpdatesStartTwoChecks) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.pass();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(r.open_menu("Help"));
        ASSERT_TRUE(r.click_text("Check for Updates\u2026"));
        EXPECT_FALSE(r.popup_open());
    }
    ASSERT_TRUE(reaches(*r.fake.fetches, 2));
    // Each check stores its result; the window shows it.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard lock(r.app.shell.update->mutex);
            if (std::holds_alternative<ui::UpdateCheck::Done>(r.app.shell.update->value.state)) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.pass();
    EXPECT_TRUE(r.ui.shown("Check for Updates"));
    EXPECT_EQ(r.fake.fetches->load(), 2);
}

TEST(HelpMenuPass, AboutPageraOpensTheAboutWindow) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.pass();
    ASSERT_TRUE(r.open_menu("Help"));
    ASSERT_TRUE(r.click_text("About Pagera"));
    EXPECT_TRUE(r.app.shell.show_about);
    EXPECT_TRUE(r.ui.shown("About Pagera"));
}

// The programs started, each with its arguments after it.
std::vector<std::vector<std::string>> started(const MenuRig& r) {
    std::vector<std::vector<std::string>> out;
    for (const auto& [program, args] : r.fake.started) {
        out.push_back({program});
        out.back().insert(out.back().end(), args.begin(), args.end());
    }
    return out;
}

void set_update(MenuRig& r, ui::UpdateCheck check) {
    std::lock_guard lock(r.app.shell.update->mutex);
    r.app.shell.update->value = std::move(check);
}

bool update_idle(MenuRig& r) {
    std::lock_guard lock(r.app.shell.update->mutex);
    return std::holds_alternative<ui::UpdateCheck::Idle>(r.app.shell.update->value.state);
}

TEST(HelpWindowsPass, UpdateWindowButtonsOpenTheDownloadPageOrCheckAgainAndCloseEndsTheCheck) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    set_update(r, ui::UpdateCheck{ui::UpdateCheck::Done{"1.0.0", "", true}});
    r.pass();
    r.pass();  // a window is measured in the frame it appears and drawn from the next
    ASSERT_TRUE(r.ui.shown("Check for Updates"));
    ASSERT_TRUE(r.click_text("Open download page", 0, "Check for Updates"));
    EXPECT_EQ(started(r), (std::vector<std::vector<std::string>>{{"xdg-open", std::string(ui::kDownloadPage)}}));
    EXPECT_EQ(r.fake.fetches->load(), 0);

    // A failed check offers to try again: one more fetch through the same services.
    set_update(r, ui::UpdateCheck{ui::UpdateCheck::Failed{std::string(ui::kUnreachable)}});
    r.pass();
    ASSERT_TRUE(r.click_text("Try again", 0, "Check for Updates"));
    ASSERT_TRUE(reaches(*r.fake.fetches, 1));
    EXPECT_EQ(r.fake.started.size(), 1u) << "trying again opens nothing";

    // The close button hides the window and forgets the result.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard lock(r.app.shell.update->mutex);
            if (std::holds_alternative<ui::UpdateCheck::Done>(r.app.shell.update->value.state)) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.pass();
    ASSERT_TRUE(r.click_close("Check for Updates"));
    EXPECT_TRUE(update_idle(r));
    r.pass();
    EXPECT_FALSE(r.ui.shown("Check for Updates"));
}

TEST(HelpWindowsPass, AboutWindowOpensTheSiteAndItsCloseButtonClosesIt) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.app.shell.show_about = true;
    r.pass();
    r.pass();
    ASSERT_TRUE(r.click_text(ui::kWebSiteLabel, 0, "About Pagera"));
    EXPECT_EQ(started(r), (std::vector<std::vector<std::string>>{{"xdg-open", std::string(ui::kWebSite)}}));
    EXPECT_TRUE(r.app.shell.show_about) << "the window stays open";
    ASSERT_TRUE(r.click_close("About Pagera"));
    EXPECT_FALSE(r.app.shell.show_about);
    EXPECT_FALSE(r.ui.shown("About Pagera"));
    EXPECT_EQ(r.fake.started.size(), 1u);
}

TEST(HelpWindowsPass, TheStartScreensSiteButtonOpensTheSiteAndStays) {
    MenuRig r(1, ui::Shell{});
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    ASSERT_TRUE(r.app.shell.show_start);
    r.pass();
    ASSERT_TRUE(r.ui.shown("##start"));
    ASSERT_TRUE(r.click_text(ui::kWebSiteLabel));
    EXPECT_EQ(started(r), (std::vector<std::vector<std::string>>{{"xdg-open", std::string(ui::kWebSite)}}));
    EXPECT_TRUE(r.app.shell.show_start);
    EXPECT_FALSE(r.app.shell.show_about);
}

}  // namespace
