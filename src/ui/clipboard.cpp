/*
 * Turns what the system clipboard holds into a fingerprint, a string or a pasted object.
 * Fingerprinting and pasting reach it through one replaceable pointer, while the text reader takes
 * the clipboard it is given. Each of the three checks that the clipboard opened before asking for
 * content. The fingerprint looks for text first and the paste looks for an image first, so content
 * offering both is treated differently by the two.
 */
#include "ui/clipboard.h"

#include "base/siphash.h"
#include "model/document.h"
#include "model/view.h"
#include "render/image_io.h"
#include "tools/place.h"

namespace ui {

namespace {

// Not owned; null selects the desktop clipboard, and an installed object must stay alive until it
// is replaced.
SystemClipboard* installed = nullptr;

}  // namespace

SystemClipboard& desktop_clipboard();  // clipboard_desktop.cpp

SystemClipboard& system_clipboard() { return installed ? *installed : desktop_clipboard(); }

void set_system_clipboard(SystemClipboard* clipboard) { installed = clipboard; }

std::uint64_t fp_text(std::string_view text) {
    // The leading 0x01, against 0x02 for images, separates the two kinds and gives even empty text
    // different input from fp_nothing, which hashes no bytes.
    return siphash::Hasher(0, 0, 1, 3).write_u8(0x01).write(text).write_u8(0xFF).finish();
}

std::uint64_t fp_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    siphash::Hasher h(0, 0, 1, 3);
    h.write_u8(0x02).write_u64_le(width).write_u64_le(height).write_u64_le(rgba.size());
    // Samples the first byte of every 256th RGBA pixel: a 1000 × 1000 image has 4,000,000 bytes,
    // of which 3,907 are hashed.
    for (std::size_t i = 0; i < rgba.size(); i += 1024) h.write_u8(rgba[i]);
    return h.finish();
}

std::uint64_t fp_nothing() { return siphash::Hasher(0, 0, 1, 3).finish(); }

std::uint64_t os_clip_fingerprint() {
    OpenClipboard clip(system_clipboard());
    if (!clip) return fp_nothing();
    if (std::optional<std::string> t = clip->text()) return fp_text(*t);
    if (std::optional<ClipImage> im = clip->image()) return fp_image(im->width, im->height, im->rgba);
    return fp_nothing();
}

std::expected<std::string, std::string> clipboard_text(SystemClipboard& clipboard) {
    OpenClipboard clip(clipboard);
    if (!clip) return std::unexpected(std::string("the clipboard cannot be opened"));
    std::optional<std::string> t = clip->text();
    if (!t) return std::unexpected(std::string("the clipboard holds no text"));
    return std::move(*t);
}

void system_paste(document::Document& page, const view::Viewport& view) {
    OpenClipboard clip(system_clipboard());
    if (!clip) return;
    const geom::Point at = view.to_page(view.view_centre.x, view.view_centre.y);
    if (std::optional<ClipImage> im = clip->image();
        im && std::uint64_t(im->rgba.size()) >= std::uint64_t(im->width) * im->height * 4) {
        // Only the pixels the size names; a longer buffer's rest is not part of the picture.
        const std::span<const std::uint8_t> pixels(im->rgba.data(), std::size_t(im->width) * im->height * 4);
        // If encoding or decoding fails, control falls through to the text below. The PNG bytes
        // are moved only after decoding has read them.
        if (auto png = image_io::encode_png(pixels, im->width, im->height)) {
            if (std::optional<vg::Image> decoded = image_io::decode(*png)) {
                tools::place_image(page, std::move(*decoded),
                                   std::make_shared<const std::vector<std::uint8_t>>(std::move(*png)), "png", at.x,
                                   at.y, kPasteImageMaxSide);
                return;
            }
        }
    }
    if (std::optional<std::string> t = clip->text()) tools::paste_text(page, *t, at.x, at.y);
}

}  // namespace ui
