// The File menu's Import submenu: the three whole-document imports store their file action; the
// image and the SVG drawing are placed at once, centred in the view, as ordinary page changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/geom.h"
#include "model/document.h"
#include "model/view.h"
#include "ui/files/file_action.h"

namespace ui {

inline constexpr double kPlaceImageMax = 320;
inline constexpr double kPlaceSvgSize = 400;

// The page point under the centre of the view.
geom::Point placement_point(const view::Viewport& view);

// Files to place larger than this are refused before they are read.
inline constexpr std::uint64_t kMaxPlaceBytes = std::uint64_t(1) << 30;

// Places the image file's bytes, shrunk to at most 320 points and stored as read; false, with
// nothing changed, for bytes that are no decodable image.
bool place_image_bytes(document::Document& page, const view::Viewport& view, std::vector<std::uint8_t> bytes);
// Places the SVG drawing's paths scaled to 400 points; false, with nothing changed, when the file
// holds no drawing.
bool place_svg_bytes(document::Document& page, const view::Viewport& view, std::span<const std::uint8_t> bytes);

class Dialogs;

// The submenu's items, inside an open menu. `page` is the current page's document (the master's
// while a master is edited); the files to place are chosen in the native open dialog.
void import_menu(std::optional<FileAction>& action, const view::Viewport& view, document::Document& page,
                 Dialogs* dialogs);

}  // namespace ui
