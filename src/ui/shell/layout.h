// Panels on the sides of the window. The toolkit has windows only, so the pass carves strips
// from the window's rectangle in the order panels are added (an earlier panel lies further out
// on its side) and shows each panel as an undecorated window fixed over its strip; the canvas
// takes what is left. A panel sized by its content learns that size one pass late.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/shell/memory.h"

namespace ui {

enum class Side : std::uint8_t { Top, Bottom, Left, Right };

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Panels that take their content's size are never smaller than this.
inline constexpr float kMinPanelSize = 20;

class Carve {
public:
    explicit Carve(Rect window) : free_(window) {}
    // The strip of `size` along the side of what is still free (never more than is free).
    Rect take(Side side, float size);
    const Rect& rest() const { return free_; }

private:
    Rect free_;
};

// One panel, shown while the object lives. `fixed`: its size across the side; without it the
// height its content took in the last pass (at least 20); side panels are always given a size.
class Panel {
public:
    Panel(Memory& memory, Carve& carve, const char* name, std::uint32_t id, Side side,
          std::optional<float> fixed = std::nullopt, int extra_flags = 0);
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    const Rect& rect() const { return rect_; }

private:
    Memory& memory_;
    std::uint32_t id_;
    Side side_;
    bool measured_;
    Rect rect_;
};

// The central area left after the panels: a window without background or frame.
class CentralPanel {
public:
    CentralPanel(const Carve& carve, const char* name);
    ~CentralPanel();
    CentralPanel(const CentralPanel&) = delete;
    CentralPanel& operator=(const CentralPanel&) = delete;

    const Rect& rect() const { return rect_; }

private:
    Rect rect_;
};

// Panel identifiers for the measured sizes.
namespace panel {
inline constexpr std::uint32_t kPages = 1, kMenuBar = 2, kFindBar = 3, kFullTextBar = 4, kRibbonTabs = 5,
                               kRibbonBody = 6, kToolPalette = 7, kObjectRibbon = 8, kStatusBar = 9,
                               kMasterBar = 10;
}

}  // namespace ui
