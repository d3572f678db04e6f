// The font lists. Every place where the user picks a face of the font library shows the faces
// in one order (twenty common families first, then the rest by name, kept to the document's
// font list when it names any), each row showing the face's name set in that very face. The
// previews are rendered on the processor, a few per pass, and kept as textures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/shell/memory.h"
#include "ui/shell/texture_sink.h"

namespace text {
class FontLibrary;
}
namespace raster {
struct Picture;
}

namespace ui {

// ---- Order ------------------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 20> kCommonFamilies = {
    "Arial",         "Helvetica", "Helvetica Neue", "Times New Roman", "Times",           "Georgia",
    "Courier New",   "Verdana",   "Trebuchet MS",   "Tahoma",          "Calibri",         "Cambria",
    "Palatino",      "Garamond",  "DejaVu Sans",    "DejaVu Serif",    "Liberation Sans", "Liberation Serif",
    "Noto Sans",     "Ubuntu"};

// Names match when they are equal byte for byte once A–Z are read as a–z; nothing else folds.
bool same_font_name(std::string_view a, std::string_view b) noexcept;

// The picker order and what it was made from, kept in the memory: the library's usable faces
// and their lower-cased names do not change during a run, so the part before the document-font
// filter is made once per library, and the filter again only when that list changes.
struct FontOrder {
    std::uint64_t library = 0;
    bool made = false;
    std::vector<std::size_t> unfiltered;
    std::vector<std::string> doc_fonts;  // the list `order` was filtered by
    bool filtered = false;
    std::vector<std::size_t> order;
};

// The faces every font list shows, in order: the usable faces; for each common family the
// first face of that name, in the table's order; then the others stably sorted by their names
// in lower case (full case mapping, root locale) compared byte by byte; then, when the document
// font list (copied into the memory by the pass) is not empty, only the faces it names.
const std::vector<std::size_t>& font_order(Memory& memory, const text::FontLibrary& lib);

// ---- Preview rows -----------------------------------------------------------------------------

inline constexpr float kPreviewHeight = 16;
inline constexpr float kPreviewMaxWidth = 220;
inline constexpr float kPreviewTextSize = 14;
inline constexpr double kPreviewScale = 2;
inline constexpr int kPreviewsPerPass = 8;
inline constexpr std::size_t kMaxPreviewTextures = 512;
// A face whose preview could not be made is tried again no sooner than this: failing faces at
// the top of a list would otherwise take every pass's renders from the faces below them.
inline constexpr double kPreviewRetrySeconds = 1.0;

// Renders a face's name in that face: the rasteriser unless a test stands in.
struct PreviewRaster {
    std::function<std::optional<raster::Picture>(const text::FontLibrary&, std::size_t face, bool dark)> render;
};
// The name at 14 points in sRGB(235, 235, 235) for a dark theme or sRGB(20, 20, 20) for a light
// one, as a point text rasterised at 2 pixels a point; none without font data or picture.
std::optional<raster::Picture> render_face_name(const text::FontLibrary& lib, std::size_t face, bool dark);

// Preview textures by face and theme, at most kMaxPreviewTextures of them: the one drawn
// longest ago goes first, its texture deleted. Faces that failed wait out their retry time.
struct FontPreviews {
    struct Entry {
        TextureId texture = 0;
        int width = 0;
        int height = 0;
        std::uint64_t used = 0;  // the pass that last drew it
    };
    std::unordered_map<std::uint64_t, Entry> textures;
    std::unordered_map<std::uint64_t, double> failed;  // when the last attempt failed, toolkit seconds
};
// The renders of the pass under way (the toolkit's frame count).
struct PreviewBudget {
    int pass = -1;
    int count = 0;
};

// The cache key of a face in one theme.
std::uint64_t preview_key(std::size_t face, bool dark) noexcept;
// The texture's name: "font_preview_12_true" for face 12 in a dark theme.
std::string preview_name(std::size_t face, bool dark);

// One row of a font list: the cached preview, or one made now while the pass has renders left,
// else the face's name in the interface font. True when clicked.
bool font_preview_row(Memory& memory, const text::FontLibrary& lib, std::size_t face, bool selected);

// ---- Pickers ----------------------------------------------------------------------------------

// The rows of the picker order, those in view only; a clicked row becomes `face` (rows after it
// are shown against the new face). True when a row was clicked.
bool font_picker_body(Memory& memory, const text::FontLibrary& lib, std::size_t& face);

// A combo box whose button shows the face's name and whose popup, at most `max_height` high,
// holds the picker body. True when a face was picked.
bool font_combo(Memory& memory, const char* id, const text::FontLibrary& lib, std::size_t& face, float width,
                float max_height);

// The "Font" combo box of the dialogs, under the dialog's salt ("fd_font", "se_font").
inline constexpr float kDialogFontComboWidth = 170;
inline constexpr float kDialogFontListHeight = 320;
bool dialog_font_combo(Memory& memory, const char* salt, const text::FontLibrary& lib, std::size_t& face);

}  // namespace ui
