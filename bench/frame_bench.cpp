// Cost of one frame's scene: building it, rasterising it for the whole
// window, skipping an unchanged one, and uploading the result to the GPU.
#include "app.h"
#include "platform/event_loop.h"
#include "platform/gpu.h"
#include "base/vg.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cstdlib>

namespace {

constexpr int kW = app::kWindowWidth, kH = app::kWindowHeight;

// One scene object is refilled on every pass, and the reset counts as part of the measured build.
void BM_BuildFrameScene(benchmark::State& state) {
    vg::Scene scene;
    for (auto _ : state) {
        scene.reset();
        app::build_frame_scene(scene, kW, kH, 1.0);
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_BuildFrameScene);

// Builds the scene once outside the loop, so only rasterising is timed. The argument is the scale:
// 2 doubles both sides of the target, giving four times the pixels of 1.
void BM_RenderFrameScene(benchmark::State& state) {
    const int scale = int(state.range(0));
    vg::Scene scene;
    const geom::Point origin = app::build_frame_scene(scene, kW, kH, scale);
    vg::CairoRenderer renderer;
    const vg::RenderTarget target{kW * scale, kH * scale, app::kBaseDark, geom::Affine::translate(origin.x, origin.y)};
    for (auto _ : state) {
        // Without this, later passes would meet an unchanged scene and could be skipped, the case
        // BM_UnchangedSceneSkipped measures.
        renderer.invalidate();
        renderer.render(scene, target);
        benchmark::DoNotOptimize(renderer.raster().pixels.data());
    }
    // The sizes are written out by hand, so a change to app::kWindowWidth or app::kWindowHeight
    // has to be repeated here.
    state.SetLabel(scale == 1 ? "1280x800" : "2560x1600");
}
BENCHMARK(BM_RenderFrameScene)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_UnchangedSceneSkipped(benchmark::State& state) {
    vg::Scene scene;
    const geom::Point origin = app::build_frame_scene(scene, kW, kH, 1.0);
    vg::CairoRenderer renderer;
    const vg::RenderTarget target{kW, kH, app::kBaseDark, geom::Affine::translate(origin.x, origin.y)};
    // This first render gives the renderer something to compare with; every timed pass then
    // repeats the same scene and target.
    renderer.render(scene, target);
    for (auto _ : state) benchmark::DoNotOptimize(renderer.render(scene, target));
}
BENCHMARK(BM_UnchangedSceneSkipped);

// Needs a display (Xvfb will do); skipped without one.
void BM_UploadFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    auto loop = platform::EventLoop::create();
    if (!loop) {
        state.SkipWithError(loop.error().c_str());
        return;
    }
    auto window = (*loop)->create_window({"Pagera bench", kW, kH, "pagera-bench", nullptr, 0});
    if (!window) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    auto surface = platform::GpuSurface::create(**window, kW, kH);
    if (!surface) {
        state.SkipWithError(surface.error().c_str());
        return;
    }
    vg::Scene scene;
    const geom::Point origin = app::build_frame_scene(scene, kW, kH, 1.0);
    const vg::Raster raster =
        vg::render_to_raster(scene, {kW, kH, app::kBaseDark, geom::Affine::translate(origin.x, origin.y)});
    (*surface)->upload_target(raster);
    // One upload has already been made, so any extra cost of the first stays out of the timing.
    for (auto _ : state) {
        (*surface)->upload_target(raster);
        // Waits until GL has completed the upload; otherwise a pass could end with the work merely
        // queued.
        glFinish();
    }
    // The surface goes before the window it was created on, and both go while the event loop still
    // exists.
    surface->reset();
    window->reset();
}
BENCHMARK(BM_UploadFrame)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
