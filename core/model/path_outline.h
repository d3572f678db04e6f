// A path's outline written into a caller's buffer, for drawing that reuses one buffer from path
// to path instead of building a fresh outline each time.
#pragma once

#include "model/document_path.h"

namespace document {

// Appends the outline VectorPath::to_bez gives: the anchors' contour, then each subpath closed.
void append_outline(geom::BezPath& out, const VectorPath& path);

}  // namespace document
