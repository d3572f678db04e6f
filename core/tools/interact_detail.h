// What the canvas tools share inside the interact module.
#pragma once

#include "model/document.h"

namespace interact::detail {

// Screen pixels around an object within which a click finds it.
inline constexpr double kObjectReach = 4.0;

// The primary object when it names one, else null; const with a const page.
template <class Doc>
auto* primary_object(Doc& page) {
    return page.primary && *page.primary < page.objects.size() ? &page.objects[*page.primary] : nullptr;
}

}  // namespace interact::detail
