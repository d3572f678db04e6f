// The desktop's clipboard: text through SDL, images as PNG through the clipboard commands of the
// session (wl-copy and wl-paste under Wayland, xclip under X11) when they are installed.
#include "ui/clipboard.h"

#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "render/image_io.h"

extern char** environ;

namespace ui {

namespace {

struct Output {
    int status = -1;
    std::vector<std::uint8_t> out;
};

struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

constexpr auto kCommandTimeout = std::chrono::seconds(3);

// Runs a command found on PATH with this argument vector (no shell), feeding it `in` and keeping
// what it writes; none when it cannot be started or does not finish in time (it is then killed).
std::optional<Output> run(const std::vector<std::string>& argv, std::span<const std::uint8_t> in, bool read_out) {
    int in_pipe[2], out_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) return std::nullopt;
    Fd in_r{in_pipe[0]}, in_w{in_pipe[1]};
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::nullopt;
    Fd out_r{out_pipe[0]}, out_w{out_pipe[1]};
    Fd null{::open("/dev/null", O_WRONLY | O_CLOEXEC)};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_r.fd, 0);
    // A command that stays in the background to serve the clipboard must not hold our pipe.
    posix_spawn_file_actions_adddup2(&actions, read_out ? out_w.fd : null.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, null.fd, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The command starts with the default action for a broken pipe, which we ignore ourselves.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    in_r.reset();
    out_w.reset();
    null.reset();

    Output result;
    const auto deadline = std::chrono::steady_clock::now() + kCommandTimeout;
    std::size_t written = 0;
    if (in.empty()) in_w.reset();
    bool timed_out = false;
    while (in_w.fd >= 0 || out_r.fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd fds[2];
        nfds_t n = 0;
        if (in_w.fd >= 0) fds[n++] = {in_w.fd, POLLOUT, 0};
        if (out_r.fd >= 0) fds[n++] = {out_r.fd, POLLIN, 0};
        if (::poll(fds, n, int(left.count())) < 0) {
            timed_out = true;
            break;
        }
        for (nfds_t k = 0; k < n; ++k) {
            if (!fds[k].revents) continue;
            if (fds[k].fd == in_w.fd) {
                const ssize_t w = ::write(in_w.fd, in.data() + written, in.size() - written);
                if (w > 0) written += std::size_t(w);
                if (w <= 0 || written == in.size()) in_w.reset();
            } else {
                std::uint8_t buf[65536];
                const ssize_t r = ::read(out_r.fd, buf, sizeof buf);
                if (r > 0) result.out.insert(result.out.end(), buf, buf + r);
                else out_r.reset();
            }
        }
    }
    if (timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out) return std::nullopt;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool wayland() {
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return w && *w;
}

class DesktopClipboard final : public SystemClipboard {
public:
    // A command that exits before reading all of its input must not end the program.
    DesktopClipboard() { ::signal(SIGPIPE, SIG_IGN); }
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
        std::optional<Output> o = run(argv, {}, true);
        if (!o || o->status != 0 || o->out.empty()) return std::nullopt;
        std::optional<vg::Image> im = image_io::decode(o->out);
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
        std::optional<Output> o = run(argv, *png, false);
        return o && o->status == 0;
    }
};

}  // namespace

SystemClipboard& desktop_clipboard() {
    static DesktopClipboard clipboard;
    return clipboard;
}

}  // namespace ui
