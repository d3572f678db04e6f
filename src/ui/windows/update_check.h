// The product's own version and addresses, the update check against the release manifest and
// the bodies of the "Check for Updates" and About windows.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/shell.h"

struct ImGuiContext;

namespace ui {

struct Pass;
struct MenuServices;
class Memory;

// ---- The product (every address of it is set here) --------------------------------------------

inline constexpr std::string_view kVersion = "0.2.3";
inline constexpr std::string_view kWebSite = "https://pagera.app/";
inline constexpr std::string_view kWebSiteLabel = "pagera.app";
inline constexpr std::string_view kDownloadPage = "https://pagera.app/pagera/download";
inline constexpr std::string_view kManifestUrl = "https://static.pagera.app/pagera-downloads/releases.json";

inline constexpr std::string_view kUnreachable = "Couldn't reach the update server \u2014 check your connection.";
inline constexpr std::string_view kUnexpected = "Unexpected response from the update server.";

// ---- Waking the interface from another thread -------------------------------------------------

// Asks the event loop for a frame. Threads that outlive the window hold it: once retired (the
// window and the toolkit are going) it does nothing, and the check of the flag and the request
// happen under one lock, so no request is made after retiring.
class Wake {
public:
    explicit Wake(std::function<void()> request) : request_(std::move(request)) {}
    void poke();
    void retire();

private:
    std::mutex mutex_;
    bool alive_ = true;
    std::function<void()> request_;
};

// The wake handle of a toolkit context; none where nothing is there to wake (headless passes).
std::shared_ptr<Wake> wake_of(ImGuiContext* ctx);
void set_wake(ImGuiContext* ctx, std::shared_ptr<Wake> wake);

// ---- The check ----------------------------------------------------------------------------------

// The string value of the first `"name"` in the text: what lies between the next two double
// quotes after it, unchanged. No JSON parsing.
std::optional<std::string> json_str_field(std::string_view text, std::string_view name);

// Whether version `candidate` is newer than `own`: dot-separated unsigned numbers compared part by
// part, missing and unreadable parts counting as 0.
bool version_newer(std::string_view candidate, std::string_view own);

// The result for a manifest's text.
UpdateCheck read_manifest(std::string_view text);
// Runs `curl` on the manifest and reads its answer; blocks for up to the transfer's time limit.
UpdateCheck fetch_update();

// Sets the shared state to Checking and starts one detached thread that fetches the manifest,
// stores the result and wakes the interface. The thread holds nothing but the shared state and
// the wake handle.
void start_update_check(ImGuiContext* ctx, Shell& shell);
// The same with the fetch given: every call starts one more, whatever the state shows.
void start_update_check(ImGuiContext* ctx, Shell& shell, std::function<UpdateCheck()> fetch);

// The menus' services that a test put in the memory, else the system's (with the menus).
MenuServices& menu_services(Memory& memory);

// Starts `xdg-open` on the address through `start` (a program and its arguments, started
// without a shell and without waiting: the menus' services); the error that kept it from starting.
using ProgramStarter =
    std::function<std::expected<void, std::string>(const std::string&, const std::vector<std::string>&)>;
std::expected<void, std::string> open_url(std::string_view address, const ProgramStarter& start);

// ---- What the window shows --------------------------------------------------------------------

struct UpdateView {
    bool spinner = false;
    std::string headline;  // bold, except beside the spinner
    std::string built;     // "Built " and the date, when there is one
    std::string detail;    // weak
    std::string button;    // "Open download page", "Try again" or none
    std::string footnote;  // "You have …", small and weak
    friend bool operator==(const UpdateView&, const UpdateView&) = default;
};
UpdateView update_view(const UpdateCheck& state);

// At most the first `n` bytes of the text, shortened to end on a whole character.
std::string_view cut_bytes(std::string_view s, std::size_t n);

}  // namespace ui
