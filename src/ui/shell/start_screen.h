// The start screen: the logo and name, New and Open, four templates as page thumbnails, the
// recent projects and a footer with About and the web site. It changes nothing itself: every
// choice stores a file action for the end of the frame or sets a flag.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "model/page.h"
#include "ui/files/file_action.h"
#include "ui/shell/shell.h"
#include "ui/windows/update_check.h"

struct ImGuiContext;

namespace ui {

struct StartTemplate {
    const char* name;
    const char* description;  // the tile's tooltip
    page::PageTemplate thumbnail;
    std::uint8_t kind;  // passed to NewFromTemplate
    bool two_sided;
};
std::span<const StartTemplate> start_templates();

// What the user chose on the start screen in one frame.
struct StartChoice {
    enum class Kind : std::uint8_t { New, Open, Template, Recent, Close, About, WebSite } kind;
    std::size_t index = 0;  // of the template or the recent entry
};

// Stores the choice's file action (replacing one pending) and clears `show_start` for the choices
// that lead to the editor (opening a file clears it only when the file opens); About sets
// `show_about`; the web site opens the site's home page through `start`.
void apply_start_choice(const StartChoice& c, Shell& shell, std::optional<FileAction>& action,
                        const ProgramStarter& start);

// One template as a 140 × 168 tile with its page thumbnail and body blocks; true when clicked in
// this frame.
bool template_tile(const StartTemplate& t);

// The recent entry's two lines: the file name, a line break, eight spaces and the folder.
std::string recent_label(const std::filesystem::path& p);

// The logo as a toolkit texture, decoded from the embedded image once per context; none when it
// cannot be decoded or made into a texture (not tried again), or while the toolkit has no way to
// make textures (tried again next time).
struct LogoTexture {
    void* texture = nullptr;
    int width = 0, height = 0;
};
std::optional<LogoTexture> start_logo(ImGuiContext* ctx);

}  // namespace ui
