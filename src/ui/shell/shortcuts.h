// The shortcuts of the pass that belong to no panel (arranging, editing, the find bar) and the
// exchange between the object clipboard and the system clipboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tools/tool_states.h"
#include "ui/shell/input.h"
#include "ui/shell/memory.h"

namespace document {
struct Document;
struct Object;
}  // namespace document
namespace text {
class FontLibrary;
}
namespace view {
struct Viewport;
}

namespace ui {

namespace mem {
// The fingerprint of what the program last put on the system clipboard.
inline constexpr Slot<std::uint64_t> kClipFingerprint{260};
}  // namespace mem

// Shift+Cmd+] / [ to front and back, Cmd+] / [ one step, Cmd+8 compound path, Alt+Cmd+J
// average, Cmd+J join; the variants with more modifiers are tried first and each press acts once.
void arrange_keys(FrameKeys& keys, document::Document& page);

struct EditFlags {
    bool copied = false;
    bool paste_requested = false;  // a paste event or Cmd+V: one paste however many came
};

// Copy, cut and paste (Cmd+C/X/V and the keyboard's own keys), duplicate, transform again,
// group and ungroup, clip and release, outlines.
EditFlags edit_keys(FrameKeys& keys, std::vector<document::Object>& clipboard, document::Document& page,
                    const text::FontLibrary& fonts);

// The program's own copy when the system clipboard still holds it, else with the Body text tool
// the clipboard's text at the end of the page's body frame (the frame and caret to settle are
// returned), else the clipboard's image or text.
std::optional<std::pair<std::size_t, std::size_t>> paste(std::span<const document::Object> clipboard,
                                                         document::Document& page, tools::Tool tool,
                                                         const view::Viewport& view, Memory& memory);

// The text a copy of these objects puts on the system clipboard: each point text and frame's
// text and a line feed.
std::string export_text(std::span<const document::Object> objects);
// The objects drawn at twice their size onto the system clipboard; the image's fingerprint.
std::optional<std::uint64_t> copy_objects_as_image(std::span<const document::Object> objects,
                                                   const document::Document& page, const text::FontLibrary& fonts);
// After a copy or cut: the text (or, for blank text, the image, else U+FFFC) goes to the system
// clipboard and its fingerprint into memory.
void export_copy(std::span<const document::Object> objects, const document::Document& page,
                 const text::FontLibrary& fonts, Memory& memory);

}  // namespace ui
