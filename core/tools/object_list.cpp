/*
 * Removes objects from a page's stacking order and inserts objects into it. Removal funnels
 * through one partition step, which closes the gaps among the survivors and can hand the removed
 * objects back. Deletion adds a second stage that renumbers the editing targets from the same
 * index list, so that list must describe the page as it was before the removal. Index lists have
 * to be ascending and free of duplicates, the form selected_set gives to the raw selection.
 */
#include "tools/object_list.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "model/document.h"

namespace tools {

using document::Document;
using document::Object;

std::vector<std::size_t> selected_set(const Document& page) {
    std::vector<std::size_t> out;
    out.reserve(page.selection.size());
    for (std::size_t i : page.selection)
        if (i < page.objects.size()) out.push_back(i);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// Keeps the objects not listed, in order, moving each at most once; the listed ones go to
// `taken` when given.
void partition_out(std::vector<Object>& objects, std::span<const std::size_t> indices, std::vector<Object>* taken) {
    if (indices.empty()) return;
    std::size_t next = 0;  // position in indices
    std::size_t keep = indices.front();
    // The first index is itself a listed one, so `keep` trails `i` before the first move and no
    // object is moved onto itself. With objects A B C D and indices {1, 3}, C moves to slot 1 and
    // two objects stay.
    for (std::size_t i = indices.front(); i < objects.size(); ++i) {
        if (next < indices.size() && indices[next] == i) {
            if (taken) taken->push_back(std::move(objects[i]));
            ++next;
        } else {
            objects[keep++] = std::move(objects[i]);
        }
    }
    objects.resize(keep);
}

}  // namespace

std::vector<Object> take_objects(Document& page, std::span<const std::size_t> indices) {
    std::vector<Object> taken;
    taken.reserve(indices.size());
    partition_out(page.objects, indices, &taken);
    return taken;
}

void remove_objects(Document& page, std::span<const std::size_t> indices) {
    partition_out(page.objects, indices, nullptr);
}

namespace {

// Where object i lands once the listed objects are gone; none for a listed one.
std::optional<std::size_t> after_removal(std::size_t i, std::span<const std::size_t> removed) {
    const auto it = std::lower_bound(removed.begin(), removed.end(), i);
    if (it != removed.end() && *it == i) return std::nullopt;
    // With {1, 3} removed, object 4 has two removed ones below it and lands at 2.
    return i - std::size_t(it - removed.begin());
}

}  // namespace

void delete_objects(Document& page, std::span<const std::size_t> indices) {
    if (indices.empty()) return;
    partition_out(page.objects, indices, nullptr);
    // Clearing the selection also ends cell editing and the cell range.
    page.select_none();
    if (page.edit_text) page.edit_text = after_removal(*page.edit_text, indices);
    if (page.edit_para) {
        const std::size_t was = *page.edit_para;
        page.edit_para = after_removal(was, indices);
        const bool path_from_frame = !page.edit_path.empty() && page.edit_path.front() == was;
        // The path survives only if its front was the edited object's index; the front is then
        // renumbered together with `edit_para`.
        if (page.edit_para && path_from_frame) page.edit_path.front() = *page.edit_para;
        else page.edit_path.clear();
        if (!page.edit_para) page.flow_anchor.reset();
    }
    // The chain of copies named the objects it left selected; with some of them gone it is over.
    page.dup_selection.reset();
}

void delete_selection(Document& page) {
    const std::vector<std::size_t> set = selected_set(page);
    if (set.empty()) {
        // delete_objects returns early on an empty list, so a selection holding nothing but
        // out-of-range indices has to be cleared here.
        page.select_none();
        return;
    }
    delete_objects(page, set);
}

void insert_objects(Document& page, std::size_t at, std::vector<Object> objs) {
    at = std::min(at, page.objects.size());
    page.objects.insert(page.objects.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(objs.begin()),
                        std::make_move_iterator(objs.end()));
}

std::vector<std::size_t> insert_above(Document& page, std::vector<std::pair<std::size_t, Object>> items) {
    std::vector<std::size_t> at;
    if (items.empty()) return at;
    at.reserve(items.size());
    std::vector<Object> merged;
    merged.reserve(page.objects.size() + items.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < page.objects.size(); ++i) {
        merged.push_back(std::move(page.objects[i]));
        // Compares with the old index `i`, so earlier insertions don't disturb later matches.
        // Items for objects 0 and 2 of three end up at 1 and 4.
        if (next < items.size() && items[next].first == i) {
            at.push_back(merged.size());
            merged.push_back(std::move(items[next].second));
            ++next;
        }
    }
    page.objects = std::move(merged);
    return at;
}

}  // namespace tools
