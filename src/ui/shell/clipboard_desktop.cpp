// The desktop's clipboard: text through SDL, images as PNG through the clipboard commands of the
// session (wl-copy and wl-paste under Wayland, xclip under X11) when they are installed.
#include "ui/shell/clipboard.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <span>

#include "platform/spawn.h"
#include "render/image_io.h"

namespace ui {

namespace {

constexpr auto kCommandTimeout = std::chrono::seconds(3);
// Far above any image the clipboard holds; a command that keeps writing is stopped.
constexpr std::size_t kMaxImageBytes = std::size_t(1) << 30;

bool wayland() {
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return w && *w;
}

class DesktopClipboard final : public SystemClipboard {
public:
    bool open() override { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
    void close() override {}

    std::optional<std::string> text() override {
        if (!SDL_HasClipboardText()) return std::nullopt;
        char* t = SDL_GetClipboardText();
        if (!t) return std::nullopt;
        std::string s(t);
        SDL_free(t);
        if (s.empty()) return std::nullopt;
        return s;
    }

    std::optional<ClipImage> image() override {
        const std::vector<std::string> argv =
            wayland() ? std::vector<std::string>{"wl-paste", "--no-newline", "--type", "image/png"}
                      : std::vector<std::string>{"xclip", "-selection", "clipboard", "-target", "image/png", "-out"};
        const auto o = platform::run_capture(argv.front(), {argv.begin() + 1, argv.end()},
                                             {.quiet = true, .timeout = kCommandTimeout, .max_bytes = kMaxImageBytes});
        if (!o || o->exit_code != 0 || o->out.empty()) return std::nullopt;
        std::optional<vg::Image> im = image_io::decode(
            std::span(reinterpret_cast<const std::uint8_t*>(o->out.data()), o->out.size()));
        if (!im || !im->rgba) return std::nullopt;
        return ClipImage{im->width, im->height, *im->rgba};
    }

    bool set_text(std::string_view text) override { return SDL_SetClipboardText(std::string(text).c_str()) == 0; }

    bool set_image(const ClipImage& image) override {
        std::optional<std::vector<std::uint8_t>> png =
            image.png.empty() ? image_io::encode_png(image.rgba, image.width, image.height) : image.png;
        if (!png) return false;
        const std::vector<std::string> argv =
            wayland() ? std::vector<std::string>{"wl-copy", "--type", "image/png"}
                      : std::vector<std::string>{"xclip", "-selection", "clipboard", "-target", "image/png", "-in"};
        // wl-copy stays behind to serve the clipboard: it must not hold a pipe of ours.
        const auto o = platform::run_capture(argv.front(), {argv.begin() + 1, argv.end()},
                                             {.in = *png, .quiet = true, .drop_out = true, .timeout = kCommandTimeout});
        return o && o->exit_code == 0;
    }
};

}  // namespace

SystemClipboard& desktop_clipboard() {
    static DesktopClipboard clipboard;
    return clipboard;
}

}  // namespace ui
