// The window's pointer shapes: the system's own, and an open and a closed hand drawn here, which
// the system set lacks. Made once the window exists; shown on request.
#pragma once

#include <array>
#include <cstdint>

struct SDL_Cursor;

namespace platform {

enum class CursorShape : std::uint8_t {
    Arrow,
    TextBeam,
    Move,
    ResizeVertical,
    ResizeHorizontal,
    ResizeNeSw,
    ResizeNwSe,
    PointingHand,
    NotAllowed,
    Crosshair,
    OpenHand,
    ClosedHand,
    Hidden,
    Count,
};

// Straight RGBA pixels of a hand, `size` × `size`, white with a black outline; open or closed.
std::array<std::uint8_t, 32 * 32 * 4> hand_pixels(bool open);
inline constexpr int kHandSize = 32;

class Cursors {
public:
    Cursors();
    ~Cursors();
    Cursors(const Cursors&) = delete;
    Cursors& operator=(const Cursors&) = delete;

    // Shows the shape, when it is not the one shown already.
    void show(CursorShape shape);

private:
    std::array<SDL_Cursor*, std::size_t(CursorShape::Count)> cursors_{};
    CursorShape shown_ = CursorShape::Count;
};

}  // namespace platform
