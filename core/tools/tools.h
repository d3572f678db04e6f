// Drawing tools: hit testing and selection clicks, what the pen, brush and shape tools share with
// the page's own path edits, and the eyedropper. Positions are page points; tolerances are page
// units (the canvas divides its screen-pixel tolerances by the zoom).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/geom.h"
#include "model/document_anchor.h"

namespace document {
struct Document;
struct Object;
}  // namespace document

namespace tools {

// The dash and gap lengths (points) of a dash pattern for a stroke width: none for 0 (solid),
// [3w, 2w] for 1 (dashed), [0.01w, 1.8w] for 2 (dotted) and any other pattern. The width is
// first raised to 0.5 when it is not above that (a NaN width counts as 0.5), so that hairlines
// still show their pattern.
std::optional<std::vector<double>> pattern_dashes(std::uint8_t pattern, double width);

// The anchors through the points with smooth handles: each point's handles lie along the line
// from its previous to its next point, a sixth of that distance away; on an open contour the
// first point has no in-handle and the last no out-handle.
std::vector<document::Anchor> smooth_anchors(std::span<const geom::Point> points, bool closed);
// Fewer anchors for a freehand contour: the points farther than the tolerance from the chords
// (Ramer–Douglas–Peucker), smoothed again when more than two are kept. Fewer than 3 anchors or a
// tolerance of 0 or less come back unchanged.
std::vector<document::Anchor> simplify_anchors(std::span<const document::Anchor> anchors, bool closed,
                                               double tolerance);
// Marks in `keep` the points strictly between first and last that lie farther than the
// tolerance from the chord of their range, splitting the range at the farthest one (the earliest
// on ties). Uses an explicit stack: a long stroke would recurse thousands deep.
void rdp(std::span<const geom::Point> points, std::size_t first, std::size_t last, std::vector<bool>& keep,
         double tolerance);

// ---- Hit testing and selection clicks ------------------------------------------------------------

// Whether the point hits the object. A path is hit inside when it is closed and filled (non-zero
// winding), else near its outline: within the tolerance, plus half the stroke width (at least
// 1) when it is stroked or brushed; a path with neither fill, stroke nor brush never. A group is
// hit on a child, and only inside its clip when it has one (never with an open clip). Other
// objects are hit within the tolerance around their bounding box, right and bottom edges
// excluded.
bool hit_object(const document::Object& obj, double x, double y, double tolerance);
// The distance from p to the nearest point of the path's segments (closing lines included), at
// an accuracy of 0.001; +infinity for a path without segments.
double dist_to_outline(const geom::BezPath& path, geom::Point p);
// The topmost object other than a body frame that hit_object hits; failing that, the topmost
// whose bounding box contains the point.
std::optional<std::size_t> object_at(const document::Document& page, double x, double y, double tolerance);
// A selection click: selects only the object found (toggles it with `toggle`); on empty space
// it empties the selection, unless toggling.
void select_at(document::Document& page, bool toggle, double x, double y, double tolerance);
// Adds every object (body frames excepted) whose bounding box lies wholly in the rectangle, in
// stacking order, to the selection (emptied first without `add`); the last entry becomes
// primary and the anchor selection is cleared.
void marquee_select(document::Document& page, bool add, double ax, double ay, double bx, double by);

// ---- Eyedropper -------------------------------------------------------------------------------

// Picks the appearance of the object under the point (found as object_at finds it) and gives it
// to the selected objects other than the source: opacity, blend and shadow, and between paths
// also the fill, stroke, width, dash, caps, joins and brush. With nothing selected a path source
// sets the page's current fill, stroke and width instead. False when nothing is under the point.
bool eyedrop(document::Document& page, double x, double y, double tolerance);

// ---- Recorded transforms and selection transforms ---------------------------------------------
// The page remembers the last move, scale, skew or rotation of its selection (drag, numeric
// field or Duplicate) so that Transform Again can repeat it; one recorded after a Duplicate
// duplicates first, which keeps a chain of copies evenly spaced.

// Records the drag that just ended: a step that continues a duplicate chain (the selection is
// the one the chain left) is folded into the chain's step, anything else starts a plain record.
// A drag that moved nothing records nothing.
void record_drag_end(document::Document& page);
// Repeats the record on the selection, duplicating first when it says so; false without a record
// or without a selection list.
bool transform_again(document::Document& page);
// Continues the duplicate chain when the selection is the chain's, else a plain Duplicate.
void smart_duplicate(document::Document& page);
// Transforms the selection and records the affine as a plain step.
void apply_recorded(document::Document& page, const geom::Affine& a);
// The union of the selected objects' boxes.
std::optional<geom::Rect> selection_bbox(const document::Document& page);
// Moves the selection so that its box's top-left corner lies at (x, y).
void place_selection(document::Document& page, double x, double y);
// Scales the selection about its box's top-left corner to the size (each at least 0.1 point).
void size_selection(document::Document& page, double width, double height);
// Turns the selection about its box's centre, clockwise on screen for a positive angle.
void rotate_selection(document::Document& page, double degrees);

}  // namespace tools
