// What the Font and Paragraph dialogs share: their closing buttons.
#pragma once

#include <cstdint>

namespace ui {

enum class DialogEnd : std::uint8_t { None, Ok, Apply, Cancel };
// "OK", "Apply" and "Cancel" laid out from the right edge leftwards (they read Cancel, Apply,
// OK), on the current line after what it holds; which one was pressed in this frame.
DialogEnd dialog_end_buttons();

}  // namespace ui
