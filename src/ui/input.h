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
    // The first untaken press of the key with Ctrl held, taken.
    const KeyPress* take_command(std::int32_t key) {
        for (std::size_t i = 0; i < pressed_.size(); ++i)
            if (!taken_[i] && pressed_[i].key == key && pressed_[i].ctrl) {
                taken_[i] = true;
                return &pressed_[i];
            }
        return nullptr;
    }

private:
    std::vector<KeyPress> pressed_;
    std::vector<bool> taken_;
};

}  // namespace ui
