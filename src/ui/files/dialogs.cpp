/*
 * Shows the native file choosers and question boxes. Both choosers go through one helper that
 * builds zenity's arguments, runs it and reads the chosen path from its output; questions go to
 * SDL's message box instead. A chooser that cannot be run leaves its line in `failure`, while a
 * cancelled one returns nothing and leaves `failure` as it was.
 */
#include "ui/files/dialogs.h"

#include "platform/spawn.h"

#include <SDL.h>

#include <array>
#include <cstdio>

namespace ui {

std::vector<std::string> zenity_args(const FileFilter& filter, std::optional<std::string_view> save_preset) {
    std::vector<std::string> args{"--file-selection"};
    if (save_preset) {
        args.emplace_back("--save");
        args.emplace_back("--confirm-overwrite");
        args.push_back("--filename=" + std::string(*save_preset));
    }
    // The name goes before the bar and the patterns after it: Text with txt and text gives "Text |
    // *.txt *.text".
    std::string filter_arg = filter.name + " |";
    for (const std::string& ext : filter.extensions) filter_arg += " *." + ext;
    args.push_back("--file-filter=" + filter_arg);
    return args;
}

namespace {

std::optional<std::filesystem::path> choose(const FileFilter& filter, std::optional<std::string_view> preset,
                                            std::optional<std::string>& failure) {
    auto done = platform::run_capture("zenity", zenity_args(filter, preset));
    if (!done) {
        failure = "File dialog failed: zenity: " + done.error();
        std::fprintf(stderr, "%s\n", failure->c_str());
        return std::nullopt;
    }
    if (done->exit_code != 0) return std::nullopt;  // cancelled
    std::string out = std::move(done->out);
    // The path comes with one newline after it, which is not part of the name; left in, it would
    // name a different file.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    if (out.empty()) return std::nullopt;
    return std::filesystem::path(out);
}

}  // namespace

std::optional<std::filesystem::path> SystemDialogs::open_file(const FileFilter& filter) {
    return choose(filter, std::nullopt, failure);
}

std::optional<std::filesystem::path> SystemDialogs::save_file(const FileFilter& filter, std::string_view preset) {
    return choose(filter, preset, failure);
}

Answer SystemDialogs::ask(MessageLevel level, std::string_view title, std::string_view text, bool with_cancel) {
    // SDL reads null-terminated strings, which a string_view need not be, so both are copied and
    // kept until the box closes.
    const std::string t(title), m(text);
    // Enter answers Yes; Escape answers Cancel, or No without it.
    std::array<SDL_MessageBoxButtonData, 3> buttons{{
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(Answer::Yes), "Yes"},
        {with_cancel ? 0u : Uint32{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT}, int(Answer::No), "No"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(Answer::Cancel), "Cancel"},
    }};
    SDL_MessageBoxData data{};
    data.flags = level == MessageLevel::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    data.title = t.c_str();
    data.message = m.c_str();
    // Cancel stands last in the array, so a count of 2 leaves it out.
    data.numbuttons = with_cancel ? 3 : 2;
    data.buttons = buttons.data();
    int hit = -1;
    // `hit` stays -1 when no button was chosen. The range check comes before the cast, so that
    // only 0 to 2 become an Answer; an SDL error counts as Cancel too.
    if (SDL_ShowMessageBox(&data, &hit) != 0 || hit < 0 || hit > int(Answer::Cancel)) return Answer::Cancel;
    return Answer(hit);
}

}  // namespace ui
