// The bridge to the system clipboard: fingerprints of what it holds, so that a paste can tell the
// program's own copy from another program's, and the paste of its text or image onto a page. The
// clipboard is reached through `SystemClipboard`, opened and closed within one call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/input.h"

namespace document {
struct Document;
}
namespace view {
struct Viewport;
}

namespace ui {

// 8-bit RGBA pixels as the clipboard gives them; the byte count may disagree with the size.
struct ClipImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // The same pixels already encoded as PNG, when the giver has them (the desktop's clipboard
    // takes PNG): empty means encode the pixels.
    std::vector<std::uint8_t> png;
    friend bool operator==(const ClipImage&, const ClipImage&) = default;
};

class SystemClipboard {
public:
    virtual ~SystemClipboard() = default;
    // False when the clipboard cannot be reached; nothing else is then asked of it.
    virtual bool open() = 0;
    virtual void close() = 0;
    // None when it holds no text (or the text cannot be read).
    virtual std::optional<std::string> text() = 0;
    virtual std::optional<ClipImage> image() = 0;
    virtual bool set_text(std::string_view text) = 0;
    virtual bool set_image(const ClipImage& image) = 0;
};

// The clipboard the program uses: the desktop's, unless a stand-in was installed.
SystemClipboard& system_clipboard();
// Installs a stand-in (tests); null puts the desktop's back.
void set_system_clipboard(SystemClipboard* clipboard);

// An open clipboard for the length of a scope.
class OpenClipboard {
public:
    explicit OpenClipboard(SystemClipboard& c) : c_(c), open_(c.open()) {}
    ~OpenClipboard() {
        if (open_) c_.close();
    }
    OpenClipboard(const OpenClipboard&) = delete;
    OpenClipboard& operator=(const OpenClipboard&) = delete;
    explicit operator bool() const { return open_; }
    SystemClipboard* operator->() const { return &c_; }

private:
    SystemClipboard& c_;
    bool open_;
};

// ---- Fingerprints: SipHash-1-3 with a zero key over a stream that tells the kinds apart -------

// 0x01, the UTF-8 bytes, 0xFF.
std::uint64_t fp_text(std::string_view text);
// 0x02, width, height and byte count as 64-bit little-endian numbers, then every 1024th byte.
std::uint64_t fp_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);
// The empty stream: a clipboard that cannot be read or holds neither text nor image.
std::uint64_t fp_nothing();
// What the system clipboard holds now: its text, else its image, else nothing.
std::uint64_t os_clip_fingerprint();

// The clipboard opened and read once for one paste, closed at the end of the scope: its text
// at once, its image (which the desktop fetches through a helper program and decodes) at the
// first asking only.
class ClipReading {
public:
    explicit ClipReading(SystemClipboard& clipboard);
    ClipReading(const ClipReading&) = delete;
    ClipReading& operator=(const ClipReading&) = delete;
    bool reachable() const { return bool(clip_); }
    const std::optional<std::string>& text() const { return text_; }
    const std::optional<ClipImage>& image();
    // The text's fingerprint, else the image's, else nothing's (as os_clip_fingerprint).
    std::uint64_t fingerprint();

private:
    OpenClipboard clip_;
    std::optional<std::string> text_;
    std::optional<ClipImage> image_;
    bool image_read_ = false;
};

// Pastes the clipboard's image (its longer side at most 320 points, never enlarged), else its
// text as point text, centred on the page point under the view centre.
void system_paste(document::Document& page, const view::Viewport& view);
// The same from a reading already made.
void system_paste(document::Document& page, const view::Viewport& view, ClipReading& held);

inline constexpr double kPasteImageMaxSide = 320;

// Gives every Paste event of a pass the system clipboard's text, read once.
void read_paste_texts(std::vector<FrameEvent>& events);

}  // namespace ui
