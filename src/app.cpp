#include "app.h"

#include "platform/event_loop.h"
#include "platform/gpu.h"
#include "platform/icon.h"
#include "ui/menus.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace app {

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "pagera: %s\n", message.c_str());
    std::exit(1);
}

// The interface font, found by path: the toolkit's bitmap font is too crude.
const char* find_ui_font() {
    static const char* const candidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
        "/usr/local/share/fonts/DejaVuSans.ttf",
    };
    std::error_code ec;
    for (const char* c : candidates)
        if (std::filesystem::is_regular_file(c, ec)) return c;
    return nullptr;
}

geom::BezPath rect_path(double x, double y, double w, double h) {
    geom::BezPath p;
    p.move_to({x, y});
    p.line_to({x + w, y});
    p.line_to({x + w, y + h});
    p.line_to({x, y + h});
    p.close_path();
    return p;
}

}  // namespace

UiState::UiState(const platform::Window& window, void* gl_context) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // window layout is not persisted
    ImGui::StyleColorsDark();
    if (const char* font = find_ui_font()) io.Fonts->AddFontFromFileTTF(font, 15.0f);
    ImGui_ImplSDL2_InitForOpenGL(window.sdl(), gl_context);
}

UiState::~UiState() {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

UiRenderer::UiRenderer() { ImGui_ImplOpenGL3_Init("#version 330 core"); }
UiRenderer::~UiRenderer() { ImGui_ImplOpenGL3_Shutdown(); }

Active::Active() = default;
Active::~Active() {
    // The toolkit's GL objects must go while the context still exists.
    if (surface) surface->acquire();
    ui_renderer.reset();
    ui_state.reset();
}

geom::Point build_frame_scene(vg::Scene& scene, double window_w, double window_h, double scale) {
    constexpr double page_w = 612, page_h = 792, zoom = 1.0;
    scene.fill(vg::FillRule::NonZero, geom::Affine::scale(zoom * scale), vg::Color{1, 1, 1, 1}, std::nullopt,
               rect_path(0, 0, page_w, page_h));
    return {(window_w - page_w * zoom) / 2 * scale, (window_h - page_h * zoom) / 2 * scale};
}

App::App() = default;
App::~App() = default;

void App::resumed(platform::EventLoop& loop) {
    if (active) return;
    const std::vector<std::uint8_t> icon = platform::make_icon_rgba(256);
    platform::WindowAttributes attrs{"Pagera", kWindowWidth, kWindowHeight, "pagera", icon.data(), 256};
    auto window = loop.create_window(attrs);
    if (!window) fail("create window: " + window.error());

    int w = 1, h = 1;
    (*window)->drawable_size(w, h);
    auto surface = platform::GpuSurface::create(**window, w, h);
    if (!surface) fail("create surface: " + surface.error());

    auto a = std::make_unique<Active>();
    a->window = std::move(*window);
    a->surface = std::move(*surface);
    a->ui_state = std::make_unique<UiState>(*a->window, a->surface->gl_context());
    a->ui_renderer = std::make_unique<UiRenderer>();
    a->window->request_redraw();
    active = std::move(a);
}

void App::window_event(platform::EventLoop& loop, std::uint32_t, const platform::WindowEvent& event) {
    if (!active) return;
    if (event.sdl) ImGui_ImplSDL2_ProcessEvent(event.sdl);
    using Kind = platform::WindowEvent::Kind;
    switch (event.kind) {
        case Kind::Resized:
            if (event.width > 0 && event.height > 0) {
                active->surface->resize(event.width, event.height);
                active->window->request_redraw();
            }
            break;
        case Kind::CloseRequested:
            loop.exit();
            break;
        case Kind::RedrawRequested:
            render();
            if (quit) loop.exit();
            break;
        case Kind::Other:
            active->window->request_redraw();
            break;
    }
}

void App::render() {
    if (!active) return;
    Active& a = *active;
    if (!a.surface->acquire()) return;  // skipped; the next event asks again

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ui::draw_menu_bar();
    ImGui::Render();

    int lw = 0, lh = 0;
    SDL_GetWindowSize(a.window->sdl(), &lw, &lh);
    const float ppp = a.window->scale_factor();
    scene.reset();
    const geom::Point origin = build_frame_scene(scene, lw, lh, ppp);
    // Scrolling moves the tiles; only what changed is drawn again.
    const auto placed = a.tiles.frame(0, 1.0, ppp, scene, geom::Affine::identity(), origin,
                                      a.surface->width(), a.surface->height(), kBaseDark);
    a.surface->draw_tiles(placed, kBaseDark);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    a.surface->present();
    a.window->request_redraw();
}

}  // namespace app
