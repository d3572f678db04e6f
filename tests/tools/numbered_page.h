// A page for the Object-menu tests: objects told apart by their seq numbers 100, 101, … in
// stacking order, next_seq 500 (so new objects are easy to spot), a selection with its last entry
// primary, and an anchor selection.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "model/document.h"

namespace numbered_page {

inline document::Document make(std::vector<document::Object> objs, std::vector<std::size_t> sel,
                               std::vector<std::size_t> anchors = {}) {
    document::Document d;
    d.objects = std::move(objs);
    for (std::size_t i = 0; i < d.objects.size(); ++i)
        std::visit([&](auto& o) { o.seq = std::uint32_t(100 + i); }, d.objects[i].kind);
    d.next_seq = 500;
    d.selection = std::move(sel);
    if (!d.selection.empty()) d.primary = d.selection.back();
    d.selected_anchors = std::move(anchors);
    return d;
}

}  // namespace numbered_page
