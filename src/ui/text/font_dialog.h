// The Font dialog: every character attribute of the selection (with an empty selection, of the
// typing style at the caret) on a working copy, shown in a rendered preview and written to the
// text only on Apply or OK. The dialog is open exactly while a copy is kept under
// `mem::kFontDialog`; an opener stores a freshly seeded copy, replacing one that is open.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/color.h"
#include "text/richtext.h"
#include "ui/shell/memory.h"
#include "ui/shell/texture_sink.h"

namespace document {
struct Document;
}
namespace text {
class FontLibrary;
}
namespace para_edit::change {
struct FontDialog;
}

namespace ui {

struct FontDlg {
    std::uint64_t font = 0;
    double size = 16;
    color::Hsva color = richtext::default_text_color();
    double tracking = 0;
    double baseline_shift = 0;  // used only while neither superscript nor subscript is set
    double scale_percent = 100;
    std::optional<color::Hsva> underline_color;
    bool bold = false, italic = false, underline = false, strikethrough = false, dstrike = false;
    bool superscript = false, subscript = false;
    bool top_align = false, all_caps = false, small_caps = false, hidden = false;
    std::uint8_t underline_style = 0;  // 0 Single, 1 Double, 2 Dotted, 3 Dashed, 4 Wavy
    std::uint8_t effect = 0;           // 0 None, 1 Shadow, 2 Outline, 3 Emboss, 4 Engrave

    // The copy of the character style at the page's caret; without an edited text block,
    // font 0 at 16 pt in sRGB(20, 20, 20) with nothing else set.
    static FontDlg seed(const document::Document& doc);
    // The run change OK and Apply write: every value of the copy.
    para_edit::change::FontDialog change() const;
    friend bool operator==(const FontDlg&, const FontDlg&) = default;
};

// Opens the dialog on the page: a fresh seed replaces any copy that was open.
void open_font_dialog(Memory& memory, const document::Document& doc);

// ---- Preview ------------------------------------------------------------------------------------

inline constexpr std::string_view kFontSample = "The quick brown fox 123";
inline constexpr float kFontPreviewHeight = 56;
inline constexpr float kFontPreviewMinWidth = 240;
inline constexpr std::size_t kMaxFontDialogTextures = 32;

// What the texture bakes in: the sample as set, at its size, colour, weight, slant and effect.
struct FontSample {
    std::uint64_t font = 0;
    double size = 16;  // points: the dialog's size, 0.8 × that with small capitals
    std::array<std::uint8_t, 4> rgba{};
    bool bold = false, italic = false;
    std::string_view text;  // the sample, or its capitals
    std::uint8_t effect = 0;
};
FontSample font_sample(const FontDlg& d);
// The cache's key text: "0 16 [20, 20, 20, 255] false false The quick brown fox 123 0".
std::string font_sample_key(const FontSample& s);

// Renders a sample as straight RGBA pixels (the rasteriser, unless a test stands in); none
// when the font has no data or nothing could be drawn.
struct FontSampleRaster {
    std::function<std::optional<RgbaPixels>(const text::FontLibrary&, const FontSample&)> render;
};
// The sample as one point text at min(max(size, 6), 72) points, rasterised at 2 pixels a point.
std::optional<RgbaPixels> render_font_sample(const text::FontLibrary& lib, const FontSample& s);

// The sample textures by key, at most kMaxFontDialogTextures: the one drawn longest ago goes
// first, its texture deleted.
struct FontSampleTextures {
    struct Entry {
        TextureId texture = 0;
        int width = 0, height = 0;
        std::uint64_t used = 0;
    };
    std::unordered_map<std::uint64_t, Entry> textures;
    std::uint64_t clock = 0;
    std::string key;  // room for the key text, reused frame after frame
};

namespace mem {
inline constexpr Slot<FontSampleTextures> kFontSampleTextures{160};
inline constexpr Slot<FontSampleRaster> kFontSampleRaster{161};
}  // namespace mem

struct SampleBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const SampleBox&, const SampleBox&) = default;
};
// Where a w × h texture is drawn in the box: its height scaled to at most 44 pixels times
// √(scale), its width following the scale (at most 3×) but never wider than the box less 12,
// centred.
SampleBox sample_rect(const SampleBox& box, int w, int h, double scale_percent);

// One straight stroke of a decoration, in screen pixels.
struct Stroke {
    float x0, y0, x1, y1, width;
};
// The underline of a style under the image from `left` to `right` at `y`; the text size sets
// the thickness. The strikethrough through `ym`: double when `dstrike`, else single.
void underline_segments(std::uint8_t style, double size, float left, float right, float y,
                        std::vector<Stroke>& out);
void strike_segments(bool dstrike, double size, float left, float right, float ym, std::vector<Stroke>& out);

// ---- Window -------------------------------------------------------------------------------------

// The "Font" window while a copy is stored and the page edits a paragraph frame: the copy is
// dropped when the frame is no longer edited, or on OK, Cancel and the close button.
void font_dialog(Memory& memory, document::Document& doc, const text::FontLibrary& fonts);

}  // namespace ui
