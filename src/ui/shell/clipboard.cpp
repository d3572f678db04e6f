/*
 * Hashes the clipboard's content and pastes it onto a page, through whichever clipboard is
 * current. Fingerprinting and pasting both work on a ClipReading, so a caller that hands one
 * reading to both has the image fetched at most once. The two rank the content differently: the
 * fingerprint takes text before an image, the paste an image before text.
 */
#include "ui/shell/clipboard.h"

#include "base/siphash.h"
#include "model/document.h"
#include "model/view.h"
#include "render/image_io.h"
#include "tools/place.h"

namespace ui {

namespace {

SystemClipboard* installed = nullptr;

}  // namespace

SystemClipboard& desktop_clipboard();  // clipboard_desktop.cpp

SystemClipboard& system_clipboard() { return installed ? *installed : desktop_clipboard(); }

// Not owned: the object must outlive its installation.
void set_system_clipboard(SystemClipboard* clipboard) { installed = clipboard; }

std::uint64_t fp_text(std::string_view text) {
    return siphash::Hasher(0, 0, 1, 3).write_u8(0x01).write(text).write_u8(0xFF).finish();
}

std::uint64_t fp_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    siphash::Hasher h(0, 0, 1, 3);
    h.write_u8(0x02).write_u64_le(width).write_u64_le(height).write_u64_le(rgba.size());
    // 1024 is a multiple of 4, so with RGBA each sample is a pixel's red byte: 100 by 100 pixels
    // are 40000 bytes and give 40 samples.
    for (std::size_t i = 0; i < rgba.size(); i += 1024) h.write_u8(rgba[i]);
    return h.finish();
}

std::uint64_t fp_nothing() { return siphash::Hasher(0, 0, 1, 3).finish(); }

std::uint64_t os_clip_fingerprint() {
    ClipReading held(system_clipboard());
    return held.fingerprint();
}

ClipReading::ClipReading(SystemClipboard& clipboard) : clip_(clipboard) {
    if (clip_) text_ = clip_->text();
}

const std::optional<ClipImage>& ClipReading::image() {
    if (!image_read_ && clip_) image_ = clip_->image();
    // Set even when nothing came back, so a failed fetch is not repeated.
    image_read_ = true;
    return image_;
}

std::uint64_t ClipReading::fingerprint() {
    if (!clip_) return fp_nothing();
    if (text_) return fp_text(*text_);
    if (const std::optional<ClipImage>& im = image()) return fp_image(im->width, im->height, im->rgba);
    return fp_nothing();
}

void system_paste(document::Document& page, const view::Viewport& view) {
    ClipReading held(system_clipboard());
    system_paste(page, view, held);
}

void system_paste(document::Document& page, const view::Viewport& view, ClipReading& held) {
    if (!held.reachable()) return;
    const geom::Point at = view.to_page(view.view_centre.x, view.view_centre.y);
    // A buffer too short for its size falls through to the text: 10 by 10 pixels need 400 bytes.
    if (const std::optional<ClipImage>& im = held.image();
        im && std::uint64_t(im->rgba.size()) >= std::uint64_t(im->width) * im->height * 4) {
        // Only the pixels the size names; a longer buffer's rest is not part of the picture.
        const std::span<const std::uint8_t> pixels(im->rgba.data(), std::size_t(im->width) * im->height * 4);
        if (auto png = image_io::encode_png(pixels, im->width, im->height)) {
            if (std::optional<vg::Image> decoded = image_io::decode(*png)) {
                tools::place_image(page, std::move(*decoded),
                                   std::make_shared<const std::vector<std::uint8_t>>(std::move(*png)), "png", at.x,
                                   at.y, kPasteImageMaxSide);
                return;
            }
        }
    }
    // Also reached when encoding or decoding the image failed.
    if (const std::optional<std::string>& t = held.text()) tools::paste_text(page, *t, at.x, at.y);
}

void read_paste_texts(std::vector<FrameEvent>& events) {
    std::optional<std::string> text;
    bool read = false;
    for (FrameEvent& e : events) {
        if (e.kind != FrameEvent::Kind::Paste) continue;
        if (!read) {
            OpenClipboard clip(system_clipboard());
            if (clip) text = clip->text();
            // Set even if the clipboard did not open, so later Paste events in the list do not try
            // again.
            read = true;
        }
        // Overwrites the event's text, with an empty string when none was read.
        e.text = text.value_or(std::string{});
    }
}

}  // namespace ui
