// What the Font and Paragraph dialogs share: the window over a working copy kept in the memory,
// and their closing buttons.
#pragma once

#include <cfloat>
#include <cstdint>

#include <imgui.h>

#include "editing/para_edit.h"
#include "ui/shell/memory.h"
#include "ui/windows/windows.h"

namespace ui {

// "OK", "Apply" and "Cancel" laid out from the right edge leftwards (they read Cancel, Apply,
// OK), on the current line after what it holds. True when the copy is to be written now (OK or
// Apply); `done` is set by OK and Cancel.
bool dialog_end_buttons(bool& done);

// The window of the working copy under `slot`, `width` wide, while the page edits a paragraph
// frame; `body(copy, done)` draws its controls. The copy is dropped when no frame is edited, on
// OK and Cancel (`done`) and by the close button; else the edited copy is kept.
template <class Copy, class Body>
void working_copy_window(Memory& memory, Slot<Copy> slot, const document::Document& doc, const WindowPlace& place,
                         float width, Body&& body) {
    const Copy* stored = memory.find(slot);
    if (!stored) return;
    if (!para_edit::editing_paragraph(doc)) {
        memory.remove(slot);
        return;
    }
    Copy copy = *stored;
    bool open = true, done = false;
    ImGui::SetNextWindowSizeConstraints({width, 0}, {width, FLT_MAX});
    {
        Window w(place, &open);
        if (w.body()) body(copy, done);
    }
    if (done || !open) memory.remove(slot);
    else memory.set(slot, std::move(copy));
}

}  // namespace ui
