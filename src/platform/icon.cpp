/*
 * Decodes the embedded picture anew on each call and refuses one of another size rather than
 * scaling it.
 */
#include "platform/icon.h"

#include "platform/embedded.h"
#include "render/image_io.h"

namespace platform {

std::vector<std::uint8_t> icon_rgba(int size) {
    const auto img = image_io::decode(embedded::app_image_png());
    if (!img || img->width != std::uint32_t(size) || img->height != std::uint32_t(size) || !img->rgba)
        return {};
    return *img->rgba;
}

}  // namespace platform
