// A list kept page by page in one flat vector, with where each page's stretch starts (and one
// past the last page's): one page's stretch replaced, the later pages' starts moved.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace page_stretches {

template <class T>
void replace(std::vector<T>& items, std::vector<std::size_t>& first, std::size_t page, std::span<const T> with) {
    const std::size_t a = first[page], b = first[page + 1];
    if (with.size() == b - a) {
        std::copy(with.begin(), with.end(), items.begin() + std::ptrdiff_t(a));
        return;
    }
    items.erase(items.begin() + std::ptrdiff_t(a), items.begin() + std::ptrdiff_t(b));
    items.insert(items.begin() + std::ptrdiff_t(a), with.begin(), with.end());
    const std::ptrdiff_t moved = std::ptrdiff_t(with.size()) - std::ptrdiff_t(b - a);
    for (std::size_t q = page + 1; q < first.size(); ++q) first[q] = std::size_t(std::ptrdiff_t(first[q]) + moved);
}

}  // namespace page_stretches
