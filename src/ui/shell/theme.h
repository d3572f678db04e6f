// The interface's looks that the toolkit's style has no role for: whether the theme is dark (the
// previews of font names are drawn for it), the accent colour of links, and the faces of strong
// and italic labels, which the toolkit's one font cannot show.
#pragma once

#include "ui/shell/ui_font.h"

#include <cstdint>

#include "ui/shell/memory.h"

struct ImFont;
struct ImFontAtlas;
struct ImGuiStyle;

namespace ui {

struct Theme {
    bool dark = true;
    std::uint32_t link = 0xFFFA9642;  // the toolkit's packed colour (alpha, blue, green, red)
    ImFont* strong = nullptr;         // none: labels fall back to the regular face
    ImFont* italic = nullptr;
};

// The theme of the interface; the default one until the application stores its own.
Theme theme(const Memory& memory);

// Loads the interface font (DejaVu Sans) with the glyph ranges the panels show, then its bold
// and oblique faces, into the atlas, the regular face first so that it is the default. The
// faces not installed are left out; the theme names those that were loaded.
Theme load_interface_fonts(ImFontAtlas& atlas, float size = kUiFontSize);

// The toolkit's dark colours with opaque backgrounds: the page is drawn under the whole window,
// and bars, windows and menus that let it show through would mix page text into their labels.
void dark_style(ImGuiStyle& style);

}  // namespace ui
