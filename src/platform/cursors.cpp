/*
 * Creates the cursors up front, one slot per CursorShape value, and switches between them on
 * request. The two hands are rasterised from rounded boxes into RGBA pixels and handed to SDL as
 * colour cursors; the other shapes come from the system. Slots without a cursor stay null, and
 * show and the destructor both allow for that. SDL's video part must be running when a Cursors is
 * made and still be running when it is destroyed.
 */
#include "platform/cursors.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

struct Box {
    float x0, y0, x1, y1, radius;  // fractions of the cursor's side, radius in pixels
};

// The hand of the tool palette's icon: palm, four fingers and the thumb; a closed hand curls its
// fingers into the palm and tucks the thumb.
constexpr Box kOpenHand[] = {{0.18f, 0.50f, 0.86f, 0.97f, 4}, {0.24f, 0.18f, 0.36f, 0.62f, 3},
                             {0.40f, 0.12f, 0.52f, 0.62f, 3}, {0.56f, 0.16f, 0.68f, 0.62f, 3},
                             {0.72f, 0.24f, 0.84f, 0.62f, 3}, {0.04f, 0.52f, 0.26f, 0.68f, 3}};
// Compared with the open hand, the palm sits a little higher and the finger tops drop: the longest
// finger starts at about 10.2 pixels instead of 3.8.
constexpr Box kClosedHand[] = {{0.18f, 0.46f, 0.86f, 0.93f, 4}, {0.24f, 0.34f, 0.36f, 0.56f, 3},
                               {0.40f, 0.32f, 0.52f, 0.56f, 3}, {0.56f, 0.33f, 0.68f, 0.56f, 3},
                               {0.72f, 0.36f, 0.84f, 0.56f, 3}, {0.12f, 0.50f, 0.30f, 0.64f, 3}};

// Tests against a rounded rectangle: the point is clamped into the box shrunk by the radius, and
// must lie within the radius of that nearest point. Along the straight sides this changes nothing;
// in the corners it cuts the arc.
bool inside(const Box& b, float x, float y) {
    const float s = kHandSize;
    const float x0 = b.x0 * s, y0 = b.y0 * s, x1 = b.x1 * s, y1 = b.y1 * s;
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // The radius is limited to half of each side, because std::clamp needs its lower bound not to
    // exceed the upper. A finger 3.84 pixels wide gets 1.92 instead of 3.
    const float r = std::min({b.radius, (x1 - x0) / 2, (y1 - y0) / 2});
    const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

template <std::size_t N>
bool in_hand(const Box (&boxes)[N], int px, int py) {
    // Samples at the pixel's centre.
    const float x = px + 0.5f, y = py + 0.5f;
    return std::ranges::any_of(boxes, [&](const Box& b) { return inside(b, x, y); });
}

SDL_Cursor* system_cursor(CursorShape s) {
    switch (s) {
        case CursorShape::Arrow: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        case CursorShape::TextBeam: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
        case CursorShape::Move: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
        case CursorShape::ResizeVertical: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
        case CursorShape::ResizeHorizontal: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
        case CursorShape::ResizeNeSw: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW);
        case CursorShape::ResizeNwSe: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
        case CursorShape::PointingHand: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        case CursorShape::NotAllowed: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
        case CursorShape::Crosshair: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
        // Shapes without a system counterpart get null, as can the calls above when SDL has no
        // such cursor.
        default: return nullptr;
    }
}

SDL_Cursor* hand_cursor(bool open) {
    // The surface uses this array without copying it, so the array has to live until the surface
    // is freed.
    auto pixels = hand_pixels(open);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kHandSize, kHandSize, 32, kHandSize * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    // The hotspot is the middle of the picture, at 16, 16.
    SDL_Cursor* c = SDL_CreateColorCursor(s, kHandSize / 2, kHandSize / 2);
    SDL_FreeSurface(s);
    return c;
}

}  // namespace

std::array<std::uint8_t, 32 * 32 * 4> hand_pixels(bool open) {
    // Starts fully zero, so pixels outside the hand stay transparent.
    std::array<std::uint8_t, 32 * 32 * 4> px{};
    auto in = [&](int x, int y) {
        // Positions beyond the grid count as outside, so a hand touching the border would still
        // get its outline there.
        if (x < 0 || y < 0 || x >= kHandSize || y >= kHandSize) return false;
        return open ? in_hand(kOpenHand, x, y) : in_hand(kClosedHand, x, y);
    };
    for (int y = 0; y < kHandSize; ++y)
        for (int x = 0; x < kHandSize; ++x) {
            if (!in(x, y)) continue;
            // The test runs on the union of the boxes, so an outline appears only around the whole
            // hand and not where a finger overlaps the palm.
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            const std::uint8_t v = edge ? 0 : 255;
            // Four bytes per pixel, row by row: x = 3, y = 2 starts at (2 * 32 + 3) * 4 = 268.
            std::uint8_t* p = &px[std::size_t(y * kHandSize + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return px;
}

Cursors::Cursors() {
    for (std::size_t i = 0; i < cursors_.size(); ++i) {
        const auto s = CursorShape(i);
        cursors_[i] = s == CursorShape::OpenHand     ? hand_cursor(true)
                      : s == CursorShape::ClosedHand ? hand_cursor(false)
                                                     : system_cursor(s);
    }
}

Cursors::~Cursors() {
    for (SDL_Cursor* c : cursors_)
        if (c) SDL_FreeCursor(c);
}

void Cursors::show(CursorShape shape) {
    // shown_ starts as Count, which is no real shape, so the first request for a real one always
    // goes through.
    if (shape == shown_) return;
    shown_ = shape;
    if (shape == CursorShape::Hidden) {
        SDL_ShowCursor(SDL_FALSE);
        return;
    }
    SDL_Cursor* c = cursors_[std::size_t(shape)];
    // A shape that could not be made falls back to the arrow; if that is missing too, the current
    // cursor stays.
    if (!c) c = cursors_[std::size_t(CursorShape::Arrow)];
    if (c) SDL_SetCursor(c);
    // Needed after Hidden, since setting a cursor does not make the pointer visible again.
    SDL_ShowCursor(SDL_TRUE);
}

}  // namespace platform
