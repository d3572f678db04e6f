// The canvas view the tool tests press and drag through: page points go to the screen and back
// through a viewport that is neither at the origin nor at zoom 1, so that mixing up the two spaces
// shows.
#pragma once

#include <vector>

#include "base/geom.h"
#include "model/document_object.h"
#include "model/view.h"

namespace canvas_fixture {

inline view::Viewport viewport(double zoom) {
    view::Viewport vp;
    vp.offset = {100, 50};
    vp.zoom = zoom;
    return vp;
}

// An image of w × h pixels, one point each, with its top-left corner at (x, y).
inline document::ImageObject image(double x, double y, std::uint32_t w, std::uint32_t h) {
    document::ImageObject i;
    i.image.width = w;
    i.image.height = h;
    i.xform = geom::Affine::translate(x, y);
    return i;
}

// A press at a page point, then the drag steps, each handed over as screen coordinates; the drag
// record the press returned.
template <class Begin, class Step>
auto press_and_drag(const view::Viewport& vp, geom::Point press, const std::vector<geom::Point>& steps, Begin&& begin,
                    Step&& step) {
    const geom::Point s = vp.to_screen(press);
    auto drag = begin(s.x, s.y);
    for (geom::Point p : steps) {
        const geom::Point q = vp.to_screen(p);
        step(drag, q.x, q.y);
    }
    return drag;
}

}  // namespace canvas_fixture
