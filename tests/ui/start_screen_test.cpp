// The start screen: each choice's file action and flags, the recent entries' labels, the logo
// decoded once, and the screen drawn headless alone with About over it.
#include "ui/shell/start_screen.h"

#include <gtest/gtest.h>

#include "text/text.h"
#include "ui/config_env.h"
#include "ui/headless_ui.h"

namespace {

using K = ui::StartChoice::Kind;

TEST(StartScreen, ChoicesStoreTheirActionAndLeaveTheScreenOrNot) {
    struct Case {
        const char* name;
        ui::StartChoice choice;
        std::optional<ui::FileAction> want;
        bool start_after;
        bool about_after;
    } cases[] = {
        {"New", {K::New}, ui::file_action::New{}, false, false},
        // Opening leaves the screen only once the file opened (see the pass test below).
        {"Open", {K::Open}, ui::file_action::Open{}, true, false},
        {"Book", {K::Template, 0}, ui::file_action::NewFromTemplate{true, 0}, false, false},
        {"Two Columns", {K::Template, 1}, ui::file_action::NewFromTemplate{false, 2}, false, false},
        {"Magazine", {K::Template, 2}, ui::file_action::NewFromTemplate{false, 3}, false, false},
        {"Blank Canvas", {K::Template, 3}, ui::file_action::NewFromTemplate{false, 1}, false, false},
        {"recent", {K::Recent, 1}, ui::file_action::OpenPath{"/home/u/b.pgr"}, true, false},
        {"x", {K::Close}, std::nullopt, false, false},
        {"About", {K::About}, std::nullopt, true, true},
        {"web site", {K::WebSite}, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        ui::Shell shell;
        shell.recent = {"/home/u/a.pgr", "/home/u/b.pgr"};
        std::optional<ui::FileAction> action;
        std::vector<std::vector<std::string>> started;
        ui::apply_start_choice(c.choice, shell, action, [&](const std::string& program, const std::vector<std::string>& args) {
            started.push_back({program});
            started.back().insert(started.back().end(), args.begin(), args.end());
            return std::expected<void, std::string>{};
        });
        // Only the web site starts a program: the browser on the site's address.
        if (c.choice.kind == K::WebSite)
            EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", std::string(ui::kWebSite)}}));
        else
            EXPECT_TRUE(started.empty()) << c.name;
        ASSERT_EQ(action.has_value(), c.want.has_value()) << c.name;
        if (c.want) {
            ASSERT_EQ(action->index(), c.want->index()) << c.name;
            if (auto* t = std::get_if<ui::file_action::NewFromTemplate>(&*action)) {
                const auto& w = std::get<ui::file_action::NewFromTemplate>(*c.want);
                EXPECT_EQ(t->two_sided, w.two_sided) << c.name;
                EXPECT_EQ(t->kind, w.kind) << c.name;
            }
            if (auto* o = std::get_if<ui::file_action::OpenPath>(&*action))
                EXPECT_EQ(o->path, std::get<ui::file_action::OpenPath>(*c.want).path);
        }
        EXPECT_EQ(shell.show_start, c.start_after) << c.name;
        EXPECT_EQ(shell.show_about, c.about_after) << c.name;
    }
    const auto t = ui::start_templates();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_STREQ(t[0].name, "Book");
    EXPECT_STREQ(t[3].name, "Blank Canvas");
    EXPECT_FALSE(t[3].thumbnail.has_body());
}

TEST(StartScreen, TheLastChoiceOfAFrameWins) {
    ui::Shell shell;
    std::optional<ui::FileAction> action;
    const ui::ProgramStarter none;
    ui::apply_start_choice({K::Template, 0}, shell, action, none);
    ui::apply_start_choice({K::Open}, shell, action, none);
    ASSERT_TRUE(action);
    EXPECT_TRUE(std::holds_alternative<ui::file_action::Open>(*action));
    // The close button adds nothing to a choice made before it.
    ui::apply_start_choice({K::Close}, shell, action, none);
    EXPECT_TRUE(std::holds_alternative<ui::file_action::Open>(*action));
}

TEST(StartScreen, RecentEntriesReadNameThenFolder) {
    struct Case {
        std::filesystem::path path;
        std::string want;
    } cases[] = {
        {"/home/u/docs/report.pgr", "report.pgr\n        /home/u/docs"},
        {"report.pgr", "report.pgr\n        "},
        {"/", "\n        "},
        {std::string("/tmp/caf\xe9.pgr"), "caf\uFFFD.pgr\n        /tmp"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::recent_label(c.path), c.want) << c.path;
}

// The start screen alone, over an application without a window.
struct Rig {
    Rig() : app(text::FontLibrary{}, ui::Shell{}) {}
    test_files::ConfigHome home;
    ui_test::HeadlessUi ui;
    app::App app;
};

// The logo is made once per context, whether the toolkit could make its texture or not: a failed
// texture must not send the image through the decoder again every frame.
TEST(StartScreen, LogoIsMadeOnceAndReused) {
    for (const bool maker_works : {true, false}) {
        Rig rig;
        EXPECT_FALSE(ui::start_logo(rig.ui.ctx()));  // no way to make textures yet: tried again later
        int made = 0;
        rig.ui.memory().set(ui::mem::kTextureMaker, std::function<void*(const std::uint8_t*, int, int)>(
                                                        [&](const std::uint8_t*, int w, int h) -> void* {
                                                            ++made;
                                                            EXPECT_EQ(w, 256);
                                                            EXPECT_EQ(h, 256);
                                                            return maker_works ? reinterpret_cast<void*>(
                                                                                     std::uintptr_t(7))
                                                                               : nullptr;
                                                        }));
        for (int i = 0; i < 3; ++i) rig.ui.pass(rig.app);
        const auto logo = ui::start_logo(rig.ui.ctx());
        EXPECT_EQ(made, 1) << maker_works;
        if (maker_works) {
            ASSERT_TRUE(logo);
            EXPECT_EQ(logo->texture, reinterpret_cast<void*>(std::uintptr_t(7)));
        } else {
            EXPECT_FALSE(logo);
        }
    }
}

TEST(StartScreen, ShowsAloneWithAboutOverIt) {
    Rig rig;
    rig.app.shell.show_about = true;
    rig.ui.pass(rig.app);
    rig.ui.pass(rig.app);
    EXPECT_TRUE(rig.ui.shown("##start"));
    EXPECT_TRUE(rig.ui.shown("About Pagera"));
    EXPECT_TRUE(rig.ui.shown("##start_close"));
    EXPECT_FALSE(rig.ui.shown("##menu_bar"));
    EXPECT_FALSE(rig.ui.shown("##canvas"));
    EXPECT_TRUE(rig.app.shell.show_start);
    EXPECT_TRUE(rig.app.shell.show_about);
}

// The recent list and its heading are drawn only when there is something to list.
TEST(StartScreen, RecentListOnlyWithEntries) {
    // The list is a child window of the screen's, named after it.
    const auto recent_shown = [](const ui_test::HeadlessUi& ui) {
        for (ImGuiWindow* w : ui.ctx()->Windows)
            if (w->Active && std::string_view(w->Name).find("##recent") != std::string_view::npos) return true;
        return false;
    };
    for (const bool with_entries : {false, true}) {
        Rig rig;
        if (with_entries) rig.app.shell.recent = {"/home/u/docs/report.pgr"};
        rig.ui.pass(rig.app);
        rig.ui.pass(rig.app);
        ASSERT_TRUE(rig.ui.shown("##start"));
        EXPECT_EQ(recent_shown(rig.ui), with_entries);
    }
}

}  // namespace
