// The menus under test: their tables acted on without the toolkit (`EnvRig`), and the whole pass
// run headless with the interface's own font, where a test finds a label where it is drawn and
// clicks it as a user would (`MenuRig`).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app.h"
#include "base/utf8.h"
#include "text/text.h"
#include "ui/config_env.h"
#include "ui/drawn_at.h"
#include "ui/fake_clipboard.h"
#include "ui/menus/menus.h"
#include "ui/pass_rig.h"
#include "ui/shell/theme.h"
#include "ui/shell/ui_font.h"

namespace ui_test {

// Services that start nothing: they note what they were asked.
struct FakeMenuServices {
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    bool start_fails = false;
    std::shared_ptr<std::atomic<int>> fetches = std::make_shared<std::atomic<int>>(0);
    ui::MenuServices services;

    FakeMenuServices() {
        services.start = [this](const std::string& program,
                                const std::vector<std::string>& args) -> std::expected<void, std::string> {
            started.emplace_back(program, args);
            if (start_fails) return std::unexpected(std::string("No such file or directory"));
            return {};
        };
        services.fetch_update = [n = fetches] {
            ++*n;
            return ui::UpdateCheck{ui::UpdateCheck::Done{"9.9.9", "", true}};
        };
    }
    FakeMenuServices(const FakeMenuServices&) = delete;
    FakeMenuServices& operator=(const FakeMenuServices&) = delete;
};

// An application and the frame's requests, for acting on the tables.
struct EnvRig {
    explicit EnvRig(std::size_t pages = 1) : app(text::FontLibrary{}, PassRig::editor_shell()) {
        for (std::size_t i = 1; i < pages; ++i) app.pages.emplace_back(document::Document{});
    }
    ui::MenuEnv env() {
        return {nullptr,   app.pages, app.current, app.layout,     app.tool,         app.clipboard,
                app.view,  app.shell, memory,      requests,       fake.services};
    }
    document::Document& doc() { return app.pages[app.current].doc; }
    // Acts on the item of `items` with this stored label; fails the test when there is none.
    void act(std::span<const ui::MenuItem> items, std::string_view label) {
        const ui::MenuItem* it = ui::find_item(items, label);
        ASSERT_NE(it, nullptr) << label;
        ASSERT_NE(it->act, nullptr) << label;
        ui::MenuEnv e = env();
        it->act(e);
    }
    bool enabled(std::span<const ui::MenuItem> items, std::string_view label) {
        const ui::MenuItem* it = ui::find_item(items, label);
        EXPECT_NE(it, nullptr) << label;
        return it && ui::item_enabled(*it, env());
    }
    bool on(std::span<const ui::MenuItem> items, std::string_view label) {
        const ui::MenuItem* it = ui::find_item(items, label);
        EXPECT_NE(it, nullptr) << label;
        return it && it->on && it->on(env());
    }

    test_files::ConfigHome home;
    FakeClipboard clipboard;
    app::App app;
    ui::Memory memory;
    ui::Requests requests;
    FakeMenuServices fake;
};

// The whole interface run headless with the program's font, the system's services replaced.
struct MenuRig : PassRig {
    explicit MenuRig(std::size_t pages = 1, ui::Shell shell = editor_shell()) : PassRig(pages, std::move(shell)) {
        ImGui::SetCurrentContext(ui.ctx());
        ui.memory().set(ui::mem::kMenuServices, &fake.services);
        const char* file = ui::find_ui_font();
        if (!file) return;
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->Clear();
        ui.memory().set(ui::mem::kTheme, ui::load_interface_fonts(*io.Fonts));
        font_ok = !io.Fonts->Fonts.empty();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }

    // One pass with the pointer at `at` and the primary button as given.
    void frame(ImVec2 at, bool down) {
        ImGui::SetCurrentContext(ui.ctx());
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        io.MouseDown[0] = down;
        pass();
    }
    // Moves there, presses, lets go: a pass for each.
    void click(ImVec2 at) {
        frame(at, false);
        frame(at, true);
        frame(at, false);
    }
    void hover(ImVec2 at) {
        frame(at, false);
        frame(at, false);
    }
    std::vector<Drawn> drawn(std::string_view text) { return find_drawn(ui.ctx(), text); }
    // A control of the menu bar's row, by its label.
    bool click_in_bar(std::string_view text) { return click_text(text, 0, "##menu_bar"); }
    // The n-th place where the text is drawn (in the window of that name, when one is given);
    // fails the test when there is none.
    std::optional<Drawn> at(std::string_view text, std::size_t n = 0, std::string_view window = {}) {
        auto all = drawn(text);
        if (!window.empty())
            std::erase_if(all, [&](const Drawn& d) { return std::string_view(d.window->Name) != window; });
        if (n >= all.size()) {
            ADD_FAILURE() << "\"" << text << "\" is not drawn (" << all.size() << " times)";
            return std::nullopt;
        }
        return all[n];
    }
    // Clicks where the text is drawn, then lets a pass show what followed.
    bool click_text(std::string_view text, std::size_t n = 0, std::string_view window = {}) {
        const auto d = at(text, n, window);
        if (!d) return false;
        click(d->centre());
        frame(d->centre(), false);
        return true;
    }
    // Opens a menu of the bar by its title.
    bool open_menu(std::string_view title) { return click_text(title, 0, "##menu_bar"); }
    // Hovers a submenu's title until its list shows.
    bool open_submenu(std::string_view title) {
        const auto d = at(title);
        if (!d) return false;
        hover(d->centre());
        frame(d->centre(), false);
        return true;
    }
    bool popup_open() const { return !ui.ctx()->OpenPopupStack.empty(); }
    // Clicks the close button at the right end of the window's title bar.
    bool click_close(const char* window) {
        const ImGuiWindow* w = ui.shown(window);
        if (!w) {
            ADD_FAILURE() << "no window " << window;
            return false;
        }
        const ImRect title = w->TitleBarRect();
        const ImVec2 at(title.Max.x - ImGui::GetFontSize() / 2 - ImGui::GetStyle().FramePadding.x, title.GetCenter().y);
        click(at);
        frame(at, false);
        return true;
    }

    FakeMenuServices fake;
    bool font_ok = false;
};

}  // namespace ui_test
