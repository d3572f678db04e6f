// The Object menu's operations on selected paths: Boolean combinations, Offset Path and Outline
// Stroke (new outlines computed from the selected ones), and the anchor-list rearrangements that
// need no geometry: compound paths, Join, Cut at Anchor and Average.
//
// They work on the page's selection, skip entries that index no object, report nothing and leave
// the page unchanged when their conditions do not hold. Every path they create takes the page's
// next seq number.
#pragma once

#include <cstdint>

#include "base/geom.h"
#include "base/geom_boolean.h"

namespace document {
struct Document;
}  // namespace document

namespace tools {

// ---- Converters ------------------------------------------------------------------------------

// Contours of cubics from a Bézier path: a line becomes a straight cubic (geom::line_as_cubic), a
// quadratic is raised exactly, a close adds the closing line only when the point lies more than
// 1e-6 from the contour's start. A drawing element after a close (before the next move) only
// moves the point; a move appends the contour in progress even when it has no segment.
geom::CubicContours bez_to_cubics(const geom::BezPath& path);
// Every contour as a move, its cubics and a close.
geom::BezPath cubics_to_bez(const geom::CubicContours& contours);

// ---- Boolean combinations, Offset Path and Outline Stroke ------------------------------------

enum BooleanKind : std::uint8_t { kUnite = 0, kMinusFront = 1, kIntersect = 2, kExclude = 3 };

// Combines the selected paths (at least two; other selected objects stay where they are) into
// one path at the place of the backmost, with its fill, stroke colour, stroke on/off, width and
// dash; the other attributes are a new path's. The operands are removed and the result becomes
// the only selection. An empty result changes nothing.
void boolean_paths(document::Document& page, std::uint8_t kind);
void unite_paths(document::Document& page);
// At least two selection entries index paths (a repeated entry counts each time).
bool can_unite_paths(const document::Document& page);

// Adds above each selected closed path its outline grown (d > 0) or shrunk (d < 0) by |d| points,
// with round corners; the sources stay. Nothing for |d| < 0.05 or a non-finite d, or without a
// closed path selected. The selection becomes the new paths (none when every one vanished).
void offset_path(document::Document& page, double d);
// Turns the stroke of each selected stroked path (width above 0.05) into a filled outline, solid
// in the stroke colour, drawn without dashes. A source without fill is replaced by its outline; a
// filled one keeps its place with the stroke turned off and the outline above it. The selection
// becomes the outlines and the kept sources.
void outline_stroke(document::Document& page);

// ---- Compound paths and anchor edits ---------------------------------------------------------

// The selected paths become one even-odd path in the backmost one's style: the others' contours
// are appended to its subpaths in stacking order and they are removed.
void make_compound(document::Document& page);
// The primary path's subpaths become paths of their own in its style, directly above it and in
// order; its fill rule becomes non-zero. The selection becomes the path and the new ones, the
// path staying primary.
void release_compound(document::Document& page);
// Two selected open paths become one (the lower one, joined at their nearest ends, reversed where
// needed); or the one selected open path is closed when the anchor selection is exactly its
// first and last anchors. False when nothing changed.
bool join_selected(document::Document& page);
// Cuts the primary path at its one selected main anchor: a closed path opens there (starting and
// ending at the anchor); an open one splits into two at an inner anchor. False when nothing
// changed.
bool cut_at_selected_anchor(document::Document& page);
// Moves the selected main anchors of the primary path, with their handles, to their mean point.
// False with fewer than two of them.
bool average_selected(document::Document& page);

}  // namespace tools
