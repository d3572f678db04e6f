/*
 * Looks for the regular face at a few fixed paths, in order, and returns the first that is a
 * regular file; the result points to a string literal and needs no freeing.
 */
#include "ui/shell/ui_font.h"

#include <imgui.h>

#include <filesystem>
#include <system_error>
#include <type_traits>

namespace ui {

static_assert(std::is_same_v<ImWchar, unsigned short>, "the ranges are written for 16-bit characters");

const char* find_ui_font() {
    static const char* const candidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
        "/usr/local/share/fonts/DejaVuSans.ttf",
    };
    std::error_code ec;
    for (const char* c : candidates)
        if (std::filesystem::is_regular_file(c, ec)) return c;
    return nullptr;
}

}  // namespace ui
