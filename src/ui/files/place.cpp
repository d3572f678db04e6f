/*
 * Decodes image or SVG bytes and puts the result on a page at the point under the view's centre.
 * The menu picks a file through the dialogs, reads it under the size cap and hands its bytes to
 * the matching placing function, while the whole-document imports only set the caller's action.
 * Decoding comes before any change, so bytes that fail to decode leave the page as it was.
 */
#include "ui/files/place.h"

#include "base/atomic_file.h"
#include "file/svg_io.h"
#include "render/image_io.h"
#include "tools/place.h"
#include "ui/files/dialogs.h"

#include <imgui.h>

namespace ui {

geom::Point placement_point(const view::Viewport& view) {
    return view.to_page(view.view_centre.x, view.view_centre.y);
}

bool place_image_bytes(document::Document& page, const view::Viewport& view, std::vector<std::uint8_t> bytes) {
    auto image = image_io::decode(bytes);
    if (!image) return false;
    const geom::Point at = placement_point(view);
    // Must run before the next statement, which moves `bytes` into the shared copy and would leave
    // nothing to tell the extension from.
    std::string ext = tools::image_ext(bytes);
    tools::place_image(page, std::move(*image), std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)),
                       std::move(ext), at.x, at.y, kPlaceImageMax);
    return true;
}

bool place_svg_bytes(document::Document& page, const view::Viewport& view, std::span<const std::uint8_t> bytes) {
    const auto paths = svg_io::decode(bytes);
    if (!paths) return false;
    const geom::Point at = placement_point(view);
    tools::place_svg(page, *paths, at.x, at.y, kPlaceSvgSize);
    return true;
}

void import_menu(std::optional<FileAction>& action, const view::Viewport& view, document::Document& page,
                 Dialogs* dialogs) {
    if (ImGui::MenuItem("PDF\u2026")) action = file_action::ImportPdf{};
    if (ImGui::MenuItem("Word (.docx)\u2026")) action = file_action::ImportDocx{};
    if (ImGui::MenuItem("Text (.txt)\u2026")) action = file_action::ImportText{};
    ImGui::Separator();
    // A cancelled dialog or a file that cannot be used ends the item silently.
    if (ImGui::MenuItem("Image\u2026") && dialogs)
        if (const auto p = dialogs->open_file({"Image", {"png", "jpg", "jpeg"}}))
            if (auto bytes = atomic_file::read(*p, kMaxPlaceBytes)) place_image_bytes(page, view, std::move(*bytes));
    // The item is tested first so that it is still drawn when `dialogs` is null; a click then does
    // nothing.
    if (ImGui::MenuItem("SVG\u2026") && dialogs)
        if (const auto p = dialogs->open_file({"SVG", {"svg"}}))
            if (const auto bytes = atomic_file::read(*p, kMaxPlaceBytes)) place_svg_bytes(page, view, *bytes);
}

}  // namespace ui
