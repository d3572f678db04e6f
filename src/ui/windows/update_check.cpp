/*
 * Looks for a newer release in the background and draws the update and about windows.
 * start_update_check marks the shared state as checking and starts a detached thread, which runs
 * curl, reads the manifest, stores the result under the state's mutex and pokes the Wake for a new
 * frame. The thread owns shared pointers to the state and the Wake, so it does not depend on the
 * shell or the ImGui context staying alive. Each frame update_window copies the state under the
 * same mutex and draws the texts update_view derives from the copy.
 */
#include "ui/windows/update_check.h"

#include "base/utf8.h"
#include "text/text_detail.h"
#include "platform/spawn.h"
#include "ui/menus/menus.h"
#include "ui/shell/memory.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

#include <imgui.h>

#include <charconv>
#include <cmath>
#include <system_error>
#include <thread>

namespace ui {

// ---- Wake ---------------------------------------------------------------------------------------

void Wake::poke() {
    // The request runs with the lock held, so retire() waits for a call in progress, and once it
    // has returned no further call is made. A late worker may therefore still poke.
    std::lock_guard lock(mutex_);
    if (alive_ && request_) request_();
}

void Wake::retire() {
    std::lock_guard lock(mutex_);
    alive_ = false;
    request_ = nullptr;
}

std::shared_ptr<Wake> wake_of(ImGuiContext* ctx) {
    if (!ctx) return nullptr;
    // The pointer is copied out, so the caller shares ownership; null means no wake was set, and
    // the worker then skips the poke.
    const auto* w = memory(ctx).find(mem::kWake);
    return w ? *w : nullptr;
}

void set_wake(ImGuiContext* ctx, std::shared_ptr<Wake> wake) { memory(ctx).set(mem::kWake, std::move(wake)); }

// ---- Manifest -----------------------------------------------------------------------------------

std::optional<std::string> json_str_field(std::string_view text, std::string_view name) {
    // The quotes are part of the search, so looking for "version" does not stop inside a longer
    // key such as "min_version".
    const std::string needle = "\"" + std::string(name) + "\"";
    const std::size_t at = text.find(needle);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t open = text.find('"', at + needle.size());
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    // For "version": "1.2" at the start of the text, the key takes 9 bytes, `open` is 11 and
    // `close` 15, so 3 bytes from 12 on are returned: 1.2.
    return std::string(text.substr(open + 1, close - open - 1));
}

namespace {

// Splits at the dots and turns each part into a number, with 0 for a part that is not one: "1.2.x"
// gives 1, 2, 0. Empty text gives a single 0, so the result has at least one part.
std::vector<std::uint64_t> version_parts(std::string_view v) {
    const std::string t = text::detail::trim_unicode(v);
    std::vector<std::uint64_t> parts;
    std::size_t i = 0;
    while (true) {
        // When no dot is left, find returns npos and the minimum makes the part run to the end,
        // which also ends the loop below.
        const std::size_t dot = std::min(t.find('.', i), t.size());
        const std::string part = text::detail::trim_unicode(std::string_view(t).substr(i, dot - i));
        std::string_view digits = part;
        // from_chars rejects a leading plus, so one is removed: "+3" counts as 3, "++3" as 0.
        if (digits.starts_with('+')) digits.remove_prefix(1);
        std::uint64_t n = 0;
        const bool all_digits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
        // from_chars alone would read "3beta" as 3, hence the check for digits throughout. A
        // number too big for 64 bits reports an error and becomes 0 too.
        if (!all_digits || std::from_chars(digits.data(), digits.data() + digits.size(), n).ec != std::errc()) n = 0;
        parts.push_back(n);
        if (dot == t.size()) break;
        i = dot + 1;
    }
    return parts;
}

}  // namespace

bool version_newer(std::string_view candidate, std::string_view own) {
    const auto a = version_parts(candidate), b = version_parts(own);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // Missing parts count as 0, so "1.2" and "1.2.0" are equal and neither is newer. Parts
        // compare as numbers, which puts 1.10 above 1.9.
        const std::uint64_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

UpdateCheck read_manifest(std::string_view text) {
    const std::string repaired = utf8::repair(text);
    auto version = json_str_field(repaired, "version");
    if (!version) return {UpdateCheck::Failed{std::string(kUnexpected)}};
    std::string built = json_str_field(repaired, "built").value_or("");
    // Worked out before `version` is moved into the result; after the move its content could not
    // be relied on.
    const bool newer = version_newer(*version, kVersion);
    return {UpdateCheck::Done{std::move(*version), std::move(built), newer}};
}

UpdateCheck fetch_update() {
    // Its error reports are dropped: the check never writes to standard error.
    // A manifest is a few hundred bytes; a server sending without end is cut off.
    constexpr std::size_t kMaxManifestBytes = std::size_t(1) << 20;
    // With -f an HTTP error gives a non-zero exit code, so an error page is not read as a
    // manifest. -L follows redirects, and the transfer is limited to 6 seconds.
    const auto out = platform::run_capture("curl", {"-fsSL", "--max-time", "6", std::string(kManifestUrl)},
                                           {.quiet = true, .max_bytes = kMaxManifestBytes});
    if (!out || out->exit_code != 0) return {UpdateCheck::Failed{std::string(kUnreachable)}};
    return read_manifest(out->out);
}

void start_update_check(ImGuiContext* ctx, Shell& shell) { start_update_check(ctx, shell, fetch_update); }

void start_update_check(ImGuiContext* ctx, Shell& shell, std::function<UpdateCheck()> fetch) {
    if (!fetch) fetch = fetch_update;
    std::shared_ptr<SharedUpdateCheck> state = shell.update;
    {
        std::lock_guard lock(state->mutex);
        // Set before the thread starts. Done afterwards, it could overwrite a result already
        // stored and leave the spinner turning.
        state->value.state = UpdateCheck::Checking{};
    }
    std::shared_ptr<Wake> wake = wake_of(ctx);
    try {
        std::thread([state, wake, fetch = std::move(fetch)] {
            // Fetched without the lock: update_window takes the same mutex each frame and would
            // freeze for as long as the fetch lasts.
            UpdateCheck result = fetch();
            {
                std::lock_guard lock(state->mutex);
                state->value = std::move(result);
            }
            // Poked after the result is stored and the lock released, so the frame it asks for
            // finds the new state.
            if (wake) wake->poke();
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the check cannot run, which the user sees as a failed one.
        std::lock_guard lock(state->mutex);
        state->value.state = UpdateCheck::Failed{std::string(kUnreachable)};
    }
}

std::expected<void, std::string> open_url(std::string_view address, const ProgramStarter& start) {
    if (!start) return std::unexpected(std::string("nothing to start programs with"));
    return start("xdg-open", {std::string(address)});
}

// ---- Views --------------------------------------------------------------------------------------

std::string_view cut_bytes(std::string_view s, std::size_t n) {
    // Past this line s[n] exists. If it is a UTF-8 continuation byte the cut would split a
    // character, so n moves back to that character's first byte: a three-byte "aé" cut at 2 gives
    // "a".
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// The texts also steer update_window: no button ends the window early, and a footnote tells "Open
// download page" from "Try again". A footnote added to the failed case would turn its retry into
// opening the page.
UpdateView update_view(const UpdateCheck& check) {
    UpdateView v;
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, UpdateCheck::Checking>) {
                v.spinner = true;
                v.headline = "Checking for updates\u2026";
            } else if constexpr (std::is_same_v<S, UpdateCheck::Done>) {
                if (s.newer) {
                    v.headline = "A new version is available: " + s.version;
                    if (!s.built.empty()) v.built = "Built " + std::string(cut_bytes(s.built, 10));
                    v.button = "Open download page";
                    v.footnote = "You have " + std::string(kVersion);
                } else {
                    v.headline = "You're up to date.";
                    v.detail = "Pagera " + std::string(kVersion) + " is the latest version.";
                }
            } else if constexpr (std::is_same_v<S, UpdateCheck::Failed>) {
                v.headline = "Update check failed";
                v.detail = s.message;
                v.button = "Try again";
            }
        },
        check.state);
    return v;
}

// ---- Window bodies ------------------------------------------------------------------------------

namespace {

ImVec4 weak_colour() { return ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]; }

void spinner() {
    const float r = ImGui::GetTextLineHeight() * 0.4f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The reserved square is 2.5 r wide with the circle of radius r at its centre, which leaves r
    // / 4 around it for the stroke.
    ImGui::Dummy(ImVec2(r * 2.5f, r * 2.5f));
    const ImVec2 c(at.x + r * 1.25f, at.y + r * 1.25f);
    const float t = float(ImGui::GetTime()) * 6.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The angle grows by 6 radians a second, close to one turn. The arc covers 4.2 radians, about
    // two thirds of the circle.
    dl->PathArcTo(c, r, t, t + 4.2f, 16);
    dl->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
}

void centred_text(const char* s) {
    const float w = ImGui::CalcTextSize(s).x;
    // Text of width 100 in a region ending at 300 starts at 100. Text wider than the region would
    // get a negative start, so the cursor's present position is the least allowed.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), (ImGui::GetWindowContentRegionMax().x - w) * 0.5f));
    ImGui::TextUnformatted(s);
}

}  // namespace

void update_window(Pass& pass) {
    UpdateCheck snapshot;
    {
        std::lock_guard lock(pass.shell.update->mutex);
        // Copied so that the lock is released before drawing; the button below may start a check,
        // which locks the same mutex.
        snapshot = pass.shell.update->value;
    }
    const UpdateView v = update_view(snapshot);
    if (v.spinner) {
        spinner();
        ImGui::SameLine();
        ImGui::TextUnformatted(v.headline.c_str());
        return;
    }
    bold_text(v.headline.c_str());
    if (!v.built.empty()) ImGui::TextColored(weak_colour(), "%s", v.built.c_str());
    if (!v.detail.empty()) ImGui::TextColored(weak_colour(), "%s", v.detail.c_str());
    if (v.button.empty()) return;
    ImGui::Dummy(ImVec2(0, v.footnote.empty() ? 4 : 6));
    if (ImGui::Button(v.button.c_str())) {
        const MenuServices& services = menu_services(pass.memory);
        if (v.footnote.empty()) start_update_check(pass.ctx, pass.shell, services.fetch_update);
        else (void)open_url(kDownloadPage, services.start);
    }
    if (!v.footnote.empty()) {
        ImGui::SetWindowFontScale(10.5f / 13.0f);
        ImGui::TextColored(weak_colour(), "%s", v.footnote.c_str());
        // The scale stays with the window until it is set again, so it is put back for whatever is
        // drawn next.
        ImGui::SetWindowFontScale(1.0f);
    }
}

void about_window(Pass& pass) {
    ImGui::Dummy(ImVec2(0, 6));
    centred_text("Pagera");
    const std::string version = "Version " + std::string(kVersion);
    centred_text(version.c_str());
    ImGui::Dummy(ImVec2(0, 6));
    centred_text("A page-oriented text & vector document editor.");
    ImGui::Dummy(ImVec2(0, 10));
    const std::string label(kWebSiteLabel);
    // A button is wider than its label by the frame padding on both sides, so the centring is
    // worked out here and not by centred_text.
    const float w = ImGui::CalcTextSize(label.c_str()).x + ImGui::GetStyle().FramePadding.x * 2;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), (ImGui::GetWindowContentRegionMax().x - w) * 0.5f));
    if (ImGui::Button(label.c_str())) (void)open_url(kWebSite, menu_services(pass.memory).start);
    ImGui::Dummy(ImVec2(0, 6));
}

}  // namespace ui
