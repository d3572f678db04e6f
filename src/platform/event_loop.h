// The windowing and event-loop layer (SDL2): one window, events delivered to
// the application, redraws on request, sleeping while there is nothing to do.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace platform {

class EventLoop;

struct WindowAttributes {
    std::string title;
    int width = 0, height = 0;        // logical pixels
    std::string app_id;               // X11 class (both parts) and Wayland app id
    const std::uint8_t* icon_rgba = nullptr;  // straight RGBA, icon_size × icon_size
    int icon_size = 0;
};

class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    std::uint32_t id() const { return id_; }
    void request_redraw();
    // A redraw once `seconds` have passed, unless an event or a redraw request comes first.
    void request_redraw_after(double seconds);
    void set_title(const std::string& title);
    // Inner size in physical pixels; each side at least 1.
    void drawable_size(int& w, int& h) const;
    // Physical pixels per logical pixel.
    float scale_factor() const;

private:
    friend class EventLoop;
    Window(SDL_Window* w, EventLoop* loop);
    SDL_Window* window_;
    std::uint32_t id_;
    EventLoop* loop_;
};

struct WindowEvent {
    enum class Kind { Resized, CloseRequested, RedrawRequested, Other };
    Kind kind = Kind::Other;
    int width = 0, height = 0;       // Resized: physical pixels
    const SDL_Event* sdl = nullptr;  // the raw event, absent for RedrawRequested
};

class EventLoop {
public:
    // Fails with the windowing layer's message (for example when there is no display).
    static std::expected<std::unique_ptr<EventLoop>, std::string> create();
    ~EventLoop();

    std::expected<std::shared_ptr<Window>, std::string> create_window(const WindowAttributes& attrs);

    struct Handler {
        std::function<void(EventLoop&)> resumed;
        std::function<void(EventLoop&, std::uint32_t window_id, const WindowEvent&)> window_event;
    };
    // Runs until exit() is called. Sleeps in the windowing layer while no event
    // is pending and no redraw has been requested.
    std::expected<void, std::string> run(const Handler& handler);
    void exit() { exiting_ = true; }
    bool exiting() const { return exiting_; }

private:
    friend class Window;
    EventLoop() = default;
    bool exiting_ = false;
    bool redraw_requested_ = false;
    std::uint64_t redraw_deadline_ = 0;  // performance-counter ticks; 0: none
    std::uint32_t window_id_ = 0;
    double min_frame_seconds_ = 1.0 / 60.0;
};

}  // namespace platform
