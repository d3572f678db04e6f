// A window for the frame without a display: a presenter that counts what the frame asks of it
// (and draws the canvas tiles when given a cache) and a toolkit whose input the test sets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app.h"
#include "render/tiles.h"

namespace app_test {

struct FakePresenter final : app::Presenter {
    bool acquire_ok = true;
    int acquired = 0, canvases = 0, presented = 0, redraws = 0;
    std::vector<std::pair<int, int>> resized;
    std::vector<std::string> titles;
    std::vector<vg::Color> bases;
    std::vector<bool> skippable;  // what each canvas was told of the frame's interface shapes
    bool skip_same = false;       // a skippable canvas is taken to show what the window shows
    std::vector<double> timed;  // the delays of the redraws asked for later
    tiles::TileCache* tiles = nullptr;  // when set, the canvas is drawn into it as the window would
    // Off in benchmarks: the lists above would grow frame after frame and count as the program's
    // allocations.
    bool keep_lists = true;

    bool acquire() override {
        ++acquired;
        return acquire_ok;
    }
    void resize(int w, int h) override {
        if (keep_lists) resized.emplace_back(w, h);
    }
    int width() const override { return 1280; }
    int height() const override { return 800; }
    void set_title(const std::string& t) override {
        if (keep_lists) titles.push_back(t);
    }
    void request_redraw() override { ++redraws; }
    void request_redraw_after(double seconds) override {
        if (keep_lists) timed.push_back(seconds);
    }
    bool draw_canvas(const vg::Scene& scene, std::uint32_t anchor, double zoom, double scale, geom::Point origin,
                     const vg::Color& base, bool may_skip) override {
        ++canvases;
        if (keep_lists) {
            bases.push_back(base);
            skippable.push_back(may_skip);
        }
        if (tiles) tiles->frame(anchor, zoom, scale, scene, geom::Affine::identity(), origin, width(), height(), base);
        return !(may_skip && skip_same);
    }
    void present() override { ++presented; }
};

struct FakeToolkit final : app::Toolkit {
    app::FrameInput input;  // what the previous pass saw
    double time = 0;
    bool pointer = false;
    int passes = 0, events = 0;
    std::function<void(app::App&)> on_pass;

    void on_event(const platform::WindowEvent&) override { ++events; }
    const app::FrameInput& previous_input() const override { return input; }
    double now() const override { return time; }
    void run_pass(app::App& a) override {
        ++passes;
        if (on_pass) on_pass(a);
    }
    bool same_shapes = false;  // what tessellate answers
    bool tessellate() override { return same_shapes; }
    bool pointer_down() const override { return pointer; }
    float pixels_per_point() const override { return 1; }
    bool dark() const override { return true; }
    void draw(int, int) override {}
};

// Gives the app a fake window; the presenter and toolkit are the app's, reached through these.
struct FakeWindow {
    FakePresenter* presenter = nullptr;
    FakeToolkit* toolkit = nullptr;
};
inline FakeWindow attach_fake_window(app::App& app) {
    auto active = std::make_unique<app::Active>();
    auto presenter = std::make_unique<FakePresenter>();
    auto toolkit = std::make_unique<FakeToolkit>();
    const FakeWindow w{presenter.get(), toolkit.get()};
    active->presenter = std::move(presenter);
    active->toolkit = std::move(toolkit);
    app.active = std::move(active);
    return w;
}

}  // namespace app_test
