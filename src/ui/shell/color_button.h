// The colour control of the panels that edit a `color::Hsva`: a swatch that opens the toolkit's
// picker on the colour's four numbers as they are. The toolkit's HSV colour means what `Hsva`
// means (hue, saturation and value over linear light, straight alpha), so nothing is converted
// on the way in or out; only the swatch is drawn through the sRGB curve, since the toolkit
// shows its colours as sRGB.
#pragma once

#include "base/color.h"

namespace ui {

// True exactly in a frame in which the picker changed the colour (some component differs,
// compared exactly); `colour` then holds the picker's four numbers. Otherwise `colour` is not
// written. `salt` makes the button's scope within the enclosing one, so two buttons of a panel
// need two salts while one salt may serve in several windows.
bool color_button(const char* salt, color::Hsva& colour);

// The swatch's colour: the colour's sRGB bytes with straight alpha, as the toolkit's floats.
struct SwatchColor {
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const SwatchColor&, const SwatchColor&) = default;
};
SwatchColor swatch_color(const color::Hsva& colour);

}  // namespace ui
