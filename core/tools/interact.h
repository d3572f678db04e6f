// Canvas interaction of the drawing tools: what a press, each drag step and a release of the
// selection, direct-selection and gradient tools do to the current page. Positions are screen
// pixels of the canvas, turned into page points through the viewport; tolerances are screen
// pixels, so they stay the same size whatever the zoom. Drags recompute the objects from the
// copies taken at the press at every step, so rounding never accumulates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/geom.h"
#include "model/view.h"
#include "tools/tool_states.h"

namespace document {
struct Document;
struct Object;
}  // namespace document

namespace interact {

// ---- Selection tool ----------------------------------------------------------------------------

// The handle of the box (page points) under a screen point: 0 top-left, then clockwise around
// the box to 7 left-middle, 8 the rotation knob 24 pixels above the top middle, 9 none. The
// first within 12 pixels in that order wins, so a handle beats the rotation knob.
std::uint8_t hit_knob(const geom::Rect& box, const view::Viewport& vp, double sx, double sy);
// The inner-corner knob of the one selected star under a screen point: the star's centre and
// outer radius.
std::optional<std::pair<geom::Point, double>> hit_shape_knob(const document::Document& page,
                                                             const view::Viewport& vp, double sx, double sy);
// What a press of the selection tool starts: a star's knob, a handle of the selection's box
// (Command on a side handle skews), a move when inside a selected object, else a marquee. Shift
// is accepted for the caller's sake and changes nothing.
tools::SelectDrag begin_select_drag(document::Document& page, const view::Viewport& vp, bool shift, bool command,
                                    double sx, double sy);
// One drag step: the selected objects become their press copies under the drag's affine, which
// is also stored as the page's pending transform; a move snaps to the guides and, with
// `margins`, to the margin box. A marquee only follows the pointer.
void apply_select_drag(document::Document& page, tools::SelectDrag& drag, const view::Viewport& vp,
                       const std::optional<geom::Rect>& margins, double sx, double sy);

// ---- Direct selection ---------------------------------------------------------------------------
// The path edited is the primary object's: a path object's own, or the baseline of a text on a
// path. Anchors are named by flat index: the main contour's first, then each subpath's in order.

// The anchor part under a screen point, within 7 pixels: (flat index, part) with part 1 an
// in-handle, 2 an out-handle (handles win over points), 0 an anchor point, 3 nothing. A point
// text offers its straight baseline.
std::pair<std::size_t, std::uint8_t> hit_anchor(const document::Object& obj, const view::Viewport& vp, double sx,
                                                double sy);
// A press: on an anchor it selects it (Shift toggles) and drags the selected anchors; on a
// handle it drags that handle; on the outline it inserts an anchor and drags it; elsewhere it
// selects the object under the pointer and starts a marquee. Grabbing a point text's baseline
// turns it into text on that path.
tools::DirectDrag begin_direct_drag(document::Document& page, const view::Viewport& vp, bool shift, double sx,
                                    double sy);
// One drag step: the pressed anchors or handle moved by the pointer's travel from their press
// copies; a marquee selects the anchors of the topmost path that has any inside it.
void apply_direct_drag(document::Document& page, tools::DirectDrag& drag, const view::Viewport& vp, double sx,
                       double sy);
// Inserts an anchor on the main contour of the edited path where it passes within 6 pixels of
// the point, splitting a curve so that its shape stays; the new anchor becomes the anchor
// selection. False when nothing was inserted.
bool add_anchor_at(document::Document& page, const view::Viewport& vp, double sx, double sy);
// A corner anchor becomes smooth (handles along its neighbours' direction, a third of the way to
// each), a smooth one a corner.
void toggle_anchor(document::Document& page, std::size_t index);
// The double-click: toggle_anchor on the anchor point under the pointer.
void convert_anchor_at(document::Document& page, const view::Viewport& vp, double sx, double sy);
// Removes the selected anchors; a path left with fewer than two main anchors is removed whole.
void delete_selected_anchors(document::Document& page);

// ---- Gradient tool ------------------------------------------------------------------------------
// The fill edited is the primary object's: a path's fill or the background of a frame that is not
// a body frame.

// The gradient handle under a screen point, within 9 pixels: (handle, stop index) as numbered in
// GradientDrag; handle 5 when none, or when the fill is no gradient.
std::pair<std::uint8_t, std::uint8_t> gradient_hit(const document::Document& page, const view::Viewport& vp,
                                                   double sx, double sy);
// A press: on a handle it drags that handle (the selection stays, whatever lies on top); else
// it selects what is under the pointer, and only a press on the object already primary starts a
// new gradient line.
tools::GradientDrag gradient_begin(document::Document& page, const view::Viewport& vp, double sx, double sy);
// One drag step: the dragged handle follows the pointer, or the fill becomes a gradient along the
// line from the press point (white to black from no fill, the solid colour to a near-black).
void gradient_apply(document::Document& page, const tools::GradientDrag& drag, const view::Viewport& vp,
                    double sx, double sy);

}  // namespace interact
