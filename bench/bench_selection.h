// A page of many small squares with every other one selected, for measuring commands over a
// large selection.
#pragma once

#include <cstddef>
#include <optional>

#include "model/document.h"

namespace bench_selection {

// n squares in rows of 100, every other one selected, the topmost selected one primary.
inline document::Document half_selected(int n) {
    document::Document d;
    for (int i = 0; i < n; ++i) {
        const double x = (i % 100) * 6.0, y = (i / 100) * 6.0;
        d.push_object(document::VectorPath::rect({x, y}, {x + 5, y + 5}, document::FillStyle::solid({}), std::nullopt, 1));
        if (i % 2 == 1) d.selection.push_back(std::size_t(i));
    }
    if (!d.selection.empty()) d.primary = d.selection.back();
    return d;
}

}  // namespace bench_selection
