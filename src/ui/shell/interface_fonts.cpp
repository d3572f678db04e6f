/*
 * Loads and rasterises the interface's faces on a separate thread, handing back atlas and theme
 * together through a future.
 */
#include "ui/shell/interface_fonts.h"

#include <system_error>

namespace ui {

std::future<std::shared_ptr<InterfaceFonts>> prepare_interface_fonts() {
    try {
        return std::async(std::launch::async, [] {
            auto f = std::make_shared<InterfaceFonts>();
            f->theme = load_interface_fonts(f->atlas);
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            f->atlas.GetTexDataAsRGBA32(&pixels, &w, &h);  // the rasterising; the GL back end uploads it
            return f;
        });
    } catch (const std::system_error&) {
        // Test valid() before get(), which is undefined on this empty future.
        return {};
    }
}

}  // namespace ui
