#include "app.h"
#include "platform/event_loop.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "start_open.h"
#include "text/text.h"
#include "ui/shell/interface_fonts.h"
#include "ui/shell/shell.h"

#include <clocale>
#include <cstdio>
#include <langinfo.h>
#include <string_view>
#include <cstdlib>

namespace {

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The window title is UTF-8 (the em dash, the unsaved bullet, file names) and the X11 layer
// converts it through the C library's character type: that must be a UTF-8 one, also where the
// environment names none.
void use_utf8_ctype() {
    if (std::setlocale(LC_CTYPE, "") && std::string_view(nl_langinfo(CODESET)) == "UTF-8") return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

int main() {
    platform::tune_allocator();
    platform::setup_logging();
    use_utf8_ctype();

    // Say plainly why there is no window, before the display libraries print
    // their own less helpful complaints.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        std::fprintf(stderr,
                     "pagera: cannot start: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    // Before the event loop, so that the fonts are ready by the time the window is; after the
    // locale is set (formatting reads it) and after the one failure that needs no fonts.
    auto interface_fonts = ui::prepare_interface_fonts();
    auto loop = platform::EventLoop::create();
    if (!loop) {
        std::fprintf(stderr, "pagera: create event loop: %s\n", loop.error().c_str());
        return 1;
    }

    app::App app(text::FontLibrary::scan(), ui::Shell::make_default());
    app.interface_fonts = std::move(interface_fonts);
    // Set also when empty: an empty path fails to open like any other.
    app::StartOpen opening(std::getenv("PAGERA_OPEN"), app.fonts);
    const platform::EventLoop::Handler handler{
        [&](platform::EventLoop& l) { app.resumed(l); },
        [&](platform::EventLoop& l, std::uint32_t id, const platform::WindowEvent& e) {
            if (e.kind == platform::WindowEvent::Kind::RedrawRequested) opening.finish(app);
            if (app.window_event(id, e)) l.exit();
        }};
    if (auto r = (*loop)->run(handler); !r) {
        std::fprintf(stderr, "pagera: run app: %s\n", r.error().c_str());
        return 1;
    }
    return 0;
}
