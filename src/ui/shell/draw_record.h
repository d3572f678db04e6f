// What the toolkit drew last, kept so that a frame drawing the same can be left unpresented: an
// interface that settles after input repeats its last frame many times over, and every repeat
// costs a whole window's rasterizing on a software GL driver.
#pragma once

#include <vector>

struct ImDrawData;

namespace ui {

class DrawRecord {
public:
    // True when `data` draws exactly what the data of the last call drew (shapes, colours,
    // textures, clips and the display's size); `data` is kept for the next call. Invalid data is
    // never the same. Allocates only while the frames grow.
    bool same_as_last(const ImDrawData& data);

private:
    std::vector<unsigned char> last_, now_;
};

}  // namespace ui
