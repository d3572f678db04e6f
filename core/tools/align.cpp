/*
 * Measures the boxes of the selected objects, works out a signed distance for each and moves it by
 * that distance along one axis. Both entry points gather index and box pairs before the first
 * move, so each distance comes from the original positions. Objects are replaced in place, which
 * keeps the indices and the selection valid throughout.
 */
#include "tools/align.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/document.h"

namespace align {

namespace {

using Pairs = std::vector<std::pair<std::size_t, geom::Rect>>;

Pairs selected_boxes(const document::Document& page) {
    Pairs out;
    for (std::size_t i : page.selection)
        if (i < page.objects.size()) out.emplace_back(i, page.objects[i].bbox());
    return out;
}

void shift(document::Document& page, std::size_t index, bool vertical, double delta) {
    if (delta == 0) return;
    const geom::Affine t = vertical ? geom::Affine::translate(0, delta) : geom::Affine::translate(delta, 0);
    page.objects[index] = page.objects[index].transformed(t);
}

}  // namespace

void align(document::Document& page, std::uint8_t kind) {
    const Pairs pairs = selected_boxes(page);
    if (pairs.size() < 2 || kind > 5) return;
    const geom::Rect u = *page.selection_bbox();
    for (const auto& [i, b] : pairs) {
        double delta = 0;
        switch (kind) {
            case 0: delta = u.x0 - b.x0; break;
            case 1: delta = (u.x0 + u.x1) / 2 - (b.x0 + b.x1) / 2; break;
            case 2: delta = u.x1 - b.x1; break;
            case 3: delta = u.y0 - b.y0; break;
            case 4: delta = (u.y0 + u.y1) / 2 - (b.y0 + b.y1) / 2; break;
            default: delta = u.y1 - b.y1; break;
        }
        shift(page, i, kind >= 3, delta);
    }
}

void distribute(document::Document& page, std::uint8_t axis) {
    Pairs pairs = selected_boxes(page);
    if (pairs.size() < 3 || axis > 1) return;
    const bool vertical = axis == 1;
    auto centre = [vertical](const geom::Rect& b) { return vertical ? (b.y0 + b.y1) / 2 : (b.x0 + b.x1) / 2; };
    // The step below needs the outermost centres at the two ends; objects with equal centres keep
    // their selection order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&](const auto& a, const auto& b) { return centre(a.second) < centre(b.second); });
    const double c0 = centre(pairs.front().second);
    // Centres 10, 20 and 70 give a step of (70 - 10) / 2 = 30, so the middle object goes to 40, a
    // move of 20.
    const double step = (centre(pairs.back().second) - c0) / static_cast<double>(pairs.size() - 1);
    for (std::size_t k = 0; k < pairs.size(); ++k)
        shift(page, pairs[k].first, vertical, c0 + static_cast<double>(k) * step - centre(pairs[k].second));
}

}  // namespace align
