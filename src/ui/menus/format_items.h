// The Format menu's character and alignment commands: Bold, Italic, Underline and Strikethrough
// toggles, Bigger and Smaller, and the four alignments. Drawn inside an open menu; each item
// acts and closes the menu. The keys the labels show act the same way while a frame is edited.
#pragma once

#include <optional>

namespace document {
struct Document;
}

namespace ui {

class FrameKeys;

// Bigger and Smaller step the caret run's size by one point within 4 … 400. A size already
// beyond the limit in the step's direction is left as it is: Bigger does not shrink 1000-point
// text, Smaller does not enlarge 2-point text. None: nothing to apply.
inline constexpr double kStepMax = 400, kStepMin = 4;
std::optional<double> bigger_size(double size) noexcept;
std::optional<double> smaller_size(double size) noexcept;

// The items, disabled (shown, greyed, not clickable) unless `enabled`: true exactly while the
// page edits a paragraph frame.
void format_character_items(bool enabled, document::Document& doc);

// The items' keys (Cmd+B, Cmd+I, Cmd+U; Shift+Cmd+. and Shift+Cmd+,; Cmd+{, Cmd+| and Cmd+},
// typed with Shift on the bracket and backslash keys) act as their items do, each press once,
// while the page edits a paragraph frame; otherwise they are left untaken.
void format_character_keys(FrameKeys& keys, document::Document& doc);

}  // namespace ui
