#include "ui/shell/input.h"

namespace ui {

FrameEvent event_of(const KeyPress& k) {
    // The same keys as the object clipboard's shortcuts.
    const bool plain_ctrl = k.ctrl;
    if (k.key == kKeyCopy || (plain_ctrl && k.key == 'c')) return {FrameEvent::Kind::Copy, {}, k};
    if (k.key == kKeyCut || (plain_ctrl && k.key == 'x')) return {FrameEvent::Kind::Cut, {}, k};
    if (k.key == kKeyPaste || (plain_ctrl && k.key == 'v')) return {FrameEvent::Kind::Paste, {}, k};
    return FrameEvent::pressed(k);
}

}  // namespace ui
