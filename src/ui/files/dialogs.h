// The native dialogs of the file actions: file choosers and Yes/No(/Cancel) questions. They are
// modal: the frame waits for the answer. Tests put a scripted set in place of the system's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

enum class Answer : std::uint8_t { Yes, No, Cancel };
enum class MessageLevel : std::uint8_t { Information, Warning };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // One existing file, or none when cancelled.
    virtual std::optional<std::filesystem::path> open_file(const FileFilter& filter) = 0;
    // A path to write, the file name preset (a path: in that folder); none when cancelled. No
    // extension is added.
    virtual std::optional<std::filesystem::path> save_file(const FileFilter& filter, std::string_view preset) = 0;
    // Buttons Yes and No, and Cancel when asked for; closing the dialog is Cancel.
    virtual Answer ask(MessageLevel level, std::string_view title, std::string_view text, bool with_cancel) = 0;

    // The "File dialog failed: " line of the last chooser that could not be shown (it is also
    // written to standard error), for the file action that asked to show.
    std::optional<std::string> failure;
};

// File choosers through `zenity`, questions through SDL's message box.
class SystemDialogs final : public Dialogs {
public:
    std::optional<std::filesystem::path> open_file(const FileFilter& filter) override;
    std::optional<std::filesystem::path> save_file(const FileFilter& filter, std::string_view preset) override;
    Answer ask(MessageLevel level, std::string_view title, std::string_view text, bool with_cancel) override;
};

// zenity's arguments for a file chooser (the save form with a preset name).
std::vector<std::string> zenity_args(const FileFilter& filter, std::optional<std::string_view> save_preset);

}  // namespace ui
