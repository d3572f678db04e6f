// An application without a window whose interface passes a test runs, with the per-user files
// and the system clipboard kept away from the machine's.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app.h"
#include "text/text.h"
#include "ui/config_env.h"
#include "ui/fake_clipboard.h"
#include "ui/headless_ui.h"
#include "ui/shell/slots.h"

namespace ui_test {

struct PassRig {
    explicit PassRig(std::size_t pages = 1, ui::Shell shell = editor_shell())
        : app(text::FontLibrary{}, std::move(shell)) {
        for (std::size_t i = 1; i < pages; ++i) app.pages.emplace_back(document::Document{});
    }
    static ui::Shell editor_shell() {
        ui::Shell s;
        s.show_start = false;
        return s;
    }
    document::Document& doc() { return app.pages[app.current].doc; }
    void pass(const std::vector<ui::KeyPress>& keys = {}) { ui.pass(app, keys); }
    // Runs `f` before the pass's numbered step `n`, in every pass until replaced.
    void at_step(int n, std::function<void(ui::Pass&)> f) {
        ui.memory().on_step = [n, f = std::move(f)](ui::Pass& p, int s) {
            if (s == n) f(p);
        };
    }

    test_files::ConfigHome home;
    FakeClipboard clipboard;
    HeadlessUi ui;
    app::App app;
};

}  // namespace ui_test
