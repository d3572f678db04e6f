// The interface's fonts rasterised into an atlas of their own before the toolkit's context
// exists, so that the window's thread does not wait for them: made on that thread they took
// about a tenth of a start.
#pragma once

#include "ui/shell/theme.h"

#include <imgui.h>

#include <future>
#include <memory>

namespace ui {

struct InterfaceFonts {
    ImFontAtlas atlas;  // built: its pixels are ready to upload
    Theme theme;        // naming the atlas's faces
};

// Begins the rasterising on a thread of its own; an invalid future when no thread could be
// started. Touches no toolkit context: take the result before making one over the atlas.
std::future<std::shared_ptr<InterfaceFonts>> prepare_interface_fonts();

}  // namespace ui
