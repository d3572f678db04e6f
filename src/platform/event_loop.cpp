/*
 * Wraps SDL's start-up, an OpenGL window and the event loop that drives the program. The order is
 * create, then run, whose resumed callback comes before any event and can make the window. Redraw
 * requests go through the Window but are stored in the loop, as a flag and a deadline; run turns
 * them into one RedrawRequested once the waiting events are handled. The loop must therefore
 * outlive its windows, and its end shuts SDL down.
 */
#include "platform/event_loop.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace platform {

Window::Window(SDL_Window* w, EventLoop* loop) : window_(w), id_(SDL_GetWindowID(w)), loop_(loop) {}

Window::~Window() {
    if (window_) SDL_DestroyWindow(window_);
}

// Only sets a flag, so several requests before the next frame lead to a single redraw.
void Window::request_redraw() { loop_->redraw_requested_ = true; }

void Window::request_redraw_after(double seconds) {
    // Converts seconds to counter ticks: 0.5 s at 1,000,000 ticks per second is 500,000. A new
    // deadline replaces the earlier one, and the added 1 helps keep it apart from 0, which means
    // none.
    const double ticks = std::max(seconds, 0.0) * double(SDL_GetPerformanceFrequency());
    loop_->redraw_deadline_ = SDL_GetPerformanceCounter() + std::uint64_t(ticks) + 1;
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::drawable_size(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // A window without area still reports 1 by 1, so callers can divide by the size.
    w = std::max(w, 1);
    h = std::max(h, 1);
}

float Window::scale_factor() const {
    int lw = 0, lh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &lw, &lh);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    // Physical over logical width: 2560 pixels for a width of 1280 gives 2. Without usable sizes
    // it falls back to 1.
    return lw > 0 && pw > 0 ? float(pw) / float(lw) : 1.0f;
}

std::expected<std::unique_ptr<EventLoop>, std::string> EventLoop::create() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::unexpected(std::string(SDL_GetError()));
    // Without a display SDL falls back to its invisible drivers; a window nobody
    // can see is a failure, unless someone asked for that driver by name.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(requested && *requested)) {
        // No EventLoop exists yet whose destructor would do this, so SDL is shut down here.
        SDL_Quit();
        return std::unexpected(std::string("no display to show a window on"));
    }
    return std::unique_ptr<EventLoop>(new EventLoop());
}

EventLoop::~EventLoop() { SDL_Quit(); }

std::expected<std::shared_ptr<Window>, std::string> EventLoop::create_window(
    const WindowAttributes& attrs) {
    // The class and application id must be set before the window exists.
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", attrs.app_id.c_str());
    SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", attrs.app_id.c_str());
    SDL_SetHint(SDL_HINT_APP_NAME, attrs.app_id.c_str());

    // SDL reads these attributes while creating the window, so they have to be set before it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    SDL_Window* w = SDL_CreateWindow(attrs.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     attrs.width, attrs.height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) return std::unexpected(std::string(SDL_GetError()));
    // The loop remembers one id and passes it with every event it delivers.
    window_id_ = SDL_GetWindowID(w);

    if (attrs.icon_rgba && attrs.icon_size > 0) {
        // The surface borrows the caller's pixels, and SDL keeps its own copy of the icon, so the
        // surface can be freed right after it is set.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(attrs.icon_rgba), attrs.icon_size, attrs.icon_size, 32,
            attrs.icon_size * 4, SDL_PIXELFORMAT_ABGR8888);  // byte order R, G, B, A
        if (icon) {
            SDL_SetWindowIcon(w, icon);
            SDL_FreeSurface(icon);
        }
    }

    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(w);
    // A display at 60 Hz gives about 0.0167 s per frame; when the rate is unknown the previous
    // value stays.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        min_frame_seconds_ = 1.0 / mode.refresh_rate;
    return std::shared_ptr<Window>(new Window(w, this));
}

std::expected<void, std::string> EventLoop::run(const Handler& handler) {
    handler.resumed(*this);
    const double ticks_per_second = double(SDL_GetPerformanceFrequency());
    std::uint64_t last_redraw = 0;

    auto deliver = [&](const SDL_Event& e) {
        WindowEvent ev;
        // The raw event is passed along for kinds not translated here. It points to the loop's
        // local variable, so a handler may use it only during the call.
        ev.sdl = &e;
        if (e.type == SDL_QUIT) {
            ev.kind = WindowEvent::Kind::CloseRequested;
        } else if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: ev.kind = WindowEvent::Kind::CloseRequested; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    ev.kind = WindowEvent::Kind::Resized;
                    // The surface is sized in physical pixels.
                    if (SDL_Window* w = SDL_GetWindowFromID(e.window.windowID))
                        SDL_GL_GetDrawableSize(w, &ev.width, &ev.height);
                    else
                        ev.width = e.window.data1, ev.height = e.window.data2;
                    break;
                }
                // Passed on at once, apart from the redraw flag, which it neither sets nor clears.
                case SDL_WINDOWEVENT_EXPOSED: ev.kind = WindowEvent::Kind::RedrawRequested; break;
                default: break;
            }
        }
        handler.window_event(*this, window_id_, ev);
    };

    while (!exiting_) {
        SDL_Event e;
        bool got;
        // A deadline that has passed turns into an ordinary request, so both kinds end in the same
        // redraw below.
        if (!redraw_requested_ && redraw_deadline_ && SDL_GetPerformanceCounter() >= redraw_deadline_)
            redraw_requested_ = true;
        if (!redraw_requested_ && redraw_deadline_) {
            const double left = double(redraw_deadline_ - SDL_GetPerformanceCounter()) / ticks_per_second;
            // Rounds to the nearest millisecond but waits at least 1, since 0 would make the loop
            // spin. On a timeout it goes round again, and the deadline is tested anew at the top.
            if (SDL_WaitEventTimeout(&e, std::max(1, int(left * 1000 + 0.5))) != 1) continue;
            got = true;
        } else if (!redraw_requested_) {
            // With nothing scheduled the thread sleeps until an event comes; a failure here ends
            // the run with SDL's message.
            got = SDL_WaitEvent(&e) == 1;
            if (!got) return std::unexpected(std::string(SDL_GetError()));
        } else {
            got = SDL_PollEvent(&e) == 1;
            if (!got) {
                // Where the surface does not pace presentation (no vertical sync, as on a
                // virtual display), keep to the display's rate instead of spinning.
                const double since = (SDL_GetPerformanceCounter() - last_redraw) / ticks_per_second;
                const double wait = min_frame_seconds_ - since;
                // The first frame does not wait, as last_redraw is still 0. At 60 Hz and 5 ms
                // after the last redraw, wait is about 11.7 ms and the timeout 11. An event ends
                // the wait early, and the next pass works out the remainder.
                if (last_redraw && wait > 0.001)
                    got = SDL_WaitEventTimeout(&e, std::max(1, int(wait * 1000))) == 1;
            }
        }
        if (got) {
            deliver(e);
            // Going back for more events before drawing means a burst of mouse moves costs one
            // redraw rather than one each.
            continue;
        }
        if (redraw_requested_) {
            // Flag and deadline are cleared before the handler runs, so a request made while
            // drawing survives for the next frame.
            redraw_requested_ = false;
            redraw_deadline_ = 0;
            // Taken before drawing, so the pacing above measures from start to start and the
            // drawing time counts towards the interval.
            last_redraw = SDL_GetPerformanceCounter();
            WindowEvent ev;
            ev.kind = WindowEvent::Kind::RedrawRequested;
            handler.window_event(*this, window_id_, ev);
        }
    }
    return {};
}

}  // namespace platform
