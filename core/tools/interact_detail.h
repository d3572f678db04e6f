// What the canvas tools share inside the interact module.
#pragma once

#include <cmath>
#include <optional>

#include "base/geom.h"
#include "model/document.h"
#include "model/view.h"
#include "tools/tool_states.h"

namespace interact::detail {

// Extents below this give a scale factor of 1.
inline constexpr double kFlat = 1e-6;

// How far a handle dragged to p scales the extent from the fixed point: 1 for a flat extent.
inline double factor(double p, double handle, double fixed) {
    const double extent = handle - fixed;
    return std::abs(extent) < kFlat ? 1.0 : (p - fixed) / extent;
}

// Screen pixels around an object within which a click finds it.
inline constexpr double kObjectReach = 4.0;

// The primary object when it names one, else null; const with a const page.
template <class Doc>
auto* primary_object(Doc& page) {
    return page.primary && *page.primary < page.objects.size() ? &page.objects[*page.primary] : nullptr;
}

// A scale drag of one frame (not a body frame), table or text-wrap group: sizes their own fields
// from the press copy so that their text is laid out anew, not stretched. False when the drag is
// no such drag and the selection is to be scaled as a whole.
bool resize_single(document::Document& page, const tools::SelectDrag::Scale& sc, geom::Point at);
// A press on a member of the one selected text-wrap group (paragraph frames excepted): near its
// box's bottom-right corner it resizes that member, inside its box it moves it.
std::optional<tools::SelectDrag> begin_wrap_member(const document::Document& page, const view::Viewport& vp,
                                                   double sx, double sy);
// One step of such a drag; the group's frames lose their layouts so that their text wraps anew.
void apply_wrap_member(document::Document& page, const tools::SelectDrag::WrapMember& m, geom::Point at);

}  // namespace interact::detail
