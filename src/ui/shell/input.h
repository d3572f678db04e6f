// The input of one toolkit pass that the toolkit does not keep in order: the key presses, by
// the keyboard layout's key code so that shortcuts follow the layout, and the ordered list of
// text, key and clipboard events that text editing reads. A shortcut that acts takes its press,
// so that no later one acts on it too.
#pragma once

#include <cstdint>
#include <string>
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

// The windowing layer's key codes of the keys the interface reads by name.
inline constexpr std::int32_t kKeyBackspace = 8;
inline constexpr std::int32_t kKeyTab = 9;
inline constexpr std::int32_t kKeyEnter = 13;
inline constexpr std::int32_t kKeyEscape = 27;
inline constexpr std::int32_t kKeySpace = 32;
inline constexpr std::int32_t kKeyDelete = 127;
inline constexpr std::int32_t kKeyRight = 0x4000004F;
inline constexpr std::int32_t kKeyLeft = 0x40000050;
inline constexpr std::int32_t kKeyDown = 0x40000051;
inline constexpr std::int32_t kKeyUp = 0x40000052;
inline constexpr std::int32_t kKeyHome = 0x4000004A;
inline constexpr std::int32_t kKeyPageUp = 0x4000004B;
inline constexpr std::int32_t kKeyEnd = 0x4000004D;
inline constexpr std::int32_t kKeyPageDown = 0x4000004E;
inline constexpr std::int32_t kKeyPadMinus = 0x40000056;
inline constexpr std::int32_t kKeyPadPlus = 0x40000057;
inline constexpr std::int32_t kKeyPadEnter = 0x40000058;
// The keyboard's own Cut, Copy and Paste keys, by the windowing layer's key codes.
inline constexpr std::int32_t kKeyCut = 0x4000007B;
inline constexpr std::int32_t kKeyCopy = 0x4000007C;
inline constexpr std::int32_t kKeyPaste = 0x4000007D;

// One event of the pass, in the order it arrived. Copy, Cut and Paste stand for the shortcuts and
// the keyboard's own keys; a Paste carries the system clipboard's text as it was read for it.
struct FrameEvent {
    enum class Kind : std::uint8_t { Copy, Cut, Paste, Text, Key };
    Kind kind = Kind::Key;
    std::string text;  // Paste and Text
    KeyPress key;      // Key: a press (releases are not listed)

    static FrameEvent typed(std::string t) { return {Kind::Text, std::move(t), {}}; }
    static FrameEvent pressed(KeyPress k) { return {Kind::Key, {}, k}; }
    static FrameEvent paste(std::string t) { return {Kind::Paste, std::move(t), {}}; }
    friend bool operator==(const FrameEvent&, const FrameEvent&) = default;
};
using FrameEvents = std::vector<FrameEvent>;

// The event a key press makes: Copy, Cut or Paste for their shortcuts and keys, else the key.
// A Paste's text is read when the pass starts.
FrameEvent event_of(const KeyPress& k);

// The pointer wheel and touch gestures of one pass, summed: the smooth scroll in points (positive
// y scrolls towards the top, positive x towards the left) and the zoom factor of a pinch.
struct WheelInput {
    double dx = 0, dy = 0;
    double pinch = 1;
    friend bool operator==(const WheelInput&, const WheelInput&) = default;
};

// Points scrolled per notch of a wheel.
inline constexpr double kWheelNotch = 50;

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
