// The application object: owns everything for the whole run and reacts to the
// windowing layer's calls (resume, window events, redraws).
#pragma once

#include "base/geom.h"
#include "base/vg.h"
#include "render/tiles.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class EventLoop;
class Window;
class GpuSurface;
struct WindowEvent;
}  // namespace platform

namespace app {

inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 800;
inline constexpr vg::Color kBaseDark = vg::Color::rgb8(46, 46, 48);
inline constexpr vg::Color kBaseLight = vg::Color::rgb8(222, 222, 224);

// The toolkit's windowing bridge state, which owns the toolkit context.
struct UiState {
    UiState(const platform::Window& window, void* gl_context);
    ~UiState();
    UiState(const UiState&) = delete;
    UiState& operator=(const UiState&) = delete;
};

// The toolkit's GPU renderer.
struct UiRenderer {
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;
};

// Window and GPU state, made on the first resume; members are released in
// reverse order of declaration.
struct Active {
    std::shared_ptr<platform::Window> window;
    std::unique_ptr<platform::GpuSurface> surface;
    tiles::TileCache tiles;
    std::unique_ptr<UiState> ui_state;
    std::unique_ptr<UiRenderer> ui_renderer;

    Active();
    ~Active();
    Active(Active&&) = delete;
};

// Builds the scene of one frame in canvas space (device pixels at `scale` per logical pixel, the
// page's top-left corner at the origin) and returns where that corner lands in the window, in
// device pixels: the page is centred at zoom 1 in a window of the given logical size.
geom::Point build_frame_scene(vg::Scene& scene, double window_w, double window_h, double scale);

class App {
public:
    App();
    ~App();

    void resumed(platform::EventLoop& loop);
    void window_event(platform::EventLoop& loop, std::uint32_t window_id, const platform::WindowEvent& event);
    void render();

    std::unique_ptr<Active> active;
    vg::Scene scene;
    bool quit = false;
};

}  // namespace app
