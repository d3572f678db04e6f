#include "app.h"
#include "platform/event_loop.h"
#include "platform/log.h"
#include "platform/memory.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

int main() {
    platform::tune_allocator();
    platform::setup_logging();

    // Say plainly why there is no window, before the display libraries print
    // their own less helpful complaints.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        std::fprintf(stderr,
                     "pagera: cannot start: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    auto loop = platform::EventLoop::create();
    if (!loop) {
        std::fprintf(stderr, "pagera: create event loop: %s\n", loop.error().c_str());
        return 1;
    }

    app::App app;
    const platform::EventLoop::Handler handler{
        [&](platform::EventLoop& l) { app.resumed(l); },
        [&](platform::EventLoop& l, std::uint32_t id, const platform::WindowEvent& e) {
            app.window_event(l, id, e);
        }};
    if (auto r = (*loop)->run(handler); !r) {
        std::fprintf(stderr, "pagera: run app: %s\n", r.error().c_str());
        return 1;
    }
    return 0;
}
