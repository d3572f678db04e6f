// The key presses of one toolkit pass, by the keyboard layout's key code, so that shortcuts
// follow the layout. A shortcut that acts takes its press, so that no later one acts on it too.
#pragma once

#include <cstdint>
#include <vector>

namespace ui {

// Letters are their lower-case ASCII code; Ctrl is the command modifier.
struct KeyPress {
    std::int32_t key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

inline constexpr std::int32_t kKeyEscape = 27;
// The keyboard's own Cut, Copy and Paste keys, by the windowing layer's key codes.
inline constexpr std::int32_t kKeyCut = 0x4000007B;
inline constexpr std::int32_t kKeyCopy = 0x4000007C;
inline constexpr std::int32_t kKeyPaste = 0x4000007D;

class FrameKeys {
public:
    void assign(const std::vector<KeyPress>& pressed) {
        pressed_.assign(pressed.begin(), pressed.end());
        taken_.assign(pressed_.size(), false);
    }
    void clear() {
        pressed_.clear();
        taken_.clear();
    }
    const std::vector<KeyPress>& pressed() const { return pressed_; }

    // Whether the key was pressed in this pass and not yet taken, with or without modifiers.
    bool pressed(std::int32_t key) const {
        for (std::size_t i = 0; i < pressed_.size(); ++i)
            if (!taken_[i] && pressed_[i].key == key) return true;
        return false;
    }
    // The first untaken press of the key with Ctrl held, taken; with Shift and Alt held too where
    // asked (others held too do not prevent the match).
    const KeyPress* take_command(std::int32_t key, bool shift = false, bool alt = false) {
        for (std::size_t i = 0; i < pressed_.size(); ++i) {
            const KeyPress& k = pressed_[i];
            if (!taken_[i] && k.key == key && k.ctrl && (!shift || k.shift) && (!alt || k.alt)) {
                taken_[i] = true;
                return &pressed_[i];
            }
        }
        return nullptr;
    }
    // Every untaken press, in order, offered to `f`; those it accepts are taken.
    template <class F>
    void take_each(F&& f) {
        for (std::size_t i = 0; i < pressed_.size(); ++i)
            if (!taken_[i] && f(pressed_[i])) taken_[i] = true;
    }

private:
    std::vector<KeyPress> pressed_;
    std::vector<bool> taken_;
};

}  // namespace ui
