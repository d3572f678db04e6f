// Grouping, clipping, text-wrap groups and the stacking order of the selection.
#include "tools/arrange.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "model/document.h"
#include "tools/object_list.h"

namespace tools {

using document::Document;
using document::Group;
using document::Object;
using document::ParagraphText;
using document::VectorPath;

namespace {

// Applied to all four sides of each new group, whether or not its wrap flag is set later.
constexpr double kWrapMargin = 6.0;

// Takes over the children and uses up one of the page's sequence numbers, so call it only once the
// operation is certain to go ahead.
Group new_group(Document& page, std::vector<Object> children) {
    Group g;
    g.children = std::move(children);
    g.wrap_margins = {kWrapMargin, kWrapMargin, kWrapMargin, kWrapMargin};
    g.seq = page.next_seq++;
    return g;
}

// The selection replaced by the given indices, the last primary (none when empty).
void select_list(Document& page, std::vector<std::size_t> indices) {
    page.select_none();
    if (indices.empty()) return;
    page.primary = indices.back();
    page.selection = std::move(indices);
}

// The frames of a text-wrap group lay their text out again around the changed members.
void relayout_frames(Group& g) {
    for (Object& child : g.children)
        if (ParagraphText* p = child.get_if<ParagraphText>()) document::mark_changed(*p);
}

// Null for no index, an index past the end or an object that is not a group. The pointer refers
// into page.objects, so it must not be used after that list has changed.
const Group* group_at(const Document& page, std::optional<std::size_t> i) {
    return i && *i < page.objects.size() ? page.objects[*i].get_if<Group>() : nullptr;
}

}  // namespace

// ---- Groups ------------------------------------------------------------------------------------

void group(Document& page) {
    const std::vector<std::size_t> set = selected_set(page);
    if (set.size() < 2) return;
    // The set is relied on to be ascending. Nothing below its first index is taken out, so that
    // index still marks the right place afterwards: with 1, 3 and 4 taken from six objects, the
    // group goes in at 1 among the remaining three.
    Group g = new_group(page, take_objects(page, set));
    insert_objects(page, set.front(), {Object(std::move(g))});
    page.select_only(set.front());
}

void explode_group(Document& page, std::size_t index) {
    if (!group_at(page, index)) return;
    // The group is moved out before the erase, which would otherwise destroy the children and the
    // clip with it.
    Group g = std::move(*page.objects[index].get_if<Group>());
    page.objects.erase(page.objects.begin() + static_cast<std::ptrdiff_t>(index));
    std::vector<Object> items = std::move(g.children);
    // Added last, the clip path ends up on top, and select_list then makes it the primary.
    if (g.clip) items.emplace_back(std::move(*g.clip));
    // Read before the move below, which hands the contents of items away.
    const std::size_t n = items.size();
    insert_objects(page, index, std::move(items));
    std::vector<std::size_t> sel(n);
    for (std::size_t k = 0; k < n; ++k) sel[k] = index + k;
    select_list(page, std::move(sel));
}

void ungroup(Document& page) {
    if (group_at(page, page.primary)) explode_group(page, *page.primary);
}

void release_clip(Document& page) {
    const Group* g = group_at(page, page.primary);
    if (g && g->clip) explode_group(page, *page.primary);
}

void make_clip(Document& page) {
    const std::vector<std::size_t> set = selected_set(page);
    // The topmost object is checked before anything is taken, so a selection without a path there
    // leaves the page as it was.
    if (set.size() < 2 || !page.objects[set.back()].get_if<VectorPath>()) return;
    std::vector<Object> taken = take_objects(page, set);
    // Moved out and then popped, so the path serves as the clip and is not a child as well.
    VectorPath clip = std::move(*taken.back().get_if<VectorPath>());
    taken.pop_back();
    Group g = new_group(page, std::move(taken));
    g.clip = std::move(clip);
    insert_objects(page, set.front(), {Object(std::move(g))});
    page.select_only(set.front());
}

// ---- Text wrap -----------------------------------------------------------------------------------

namespace {

bool is_wrap_group(const Object& obj) {
    const Group* g = obj.get_if<Group>();
    return g && g->wrap;
}

}  // namespace

bool can_make_text_wrap(const Document& page) {
    std::size_t n = 0;
    bool wrap_group = false, frame = false, not_frame = false;
    for (std::size_t i : page.selection) {
        // Stale entries must not count towards the two objects needed.
        if (i >= page.objects.size()) continue;
        ++n;
        const Object& obj = page.objects[i];
        wrap_group = wrap_group || is_wrap_group(obj);
        (obj.get_if<ParagraphText>() ? frame : not_frame) = true;
    }
    return n >= 2 && (wrap_group || (frame && not_frame));
}

void make_text_wrap(Document& page) {
    if (!can_make_text_wrap(page)) return;
    // The first wrap group in selection order receives the others; a second selected wrap group
    // becomes a child of it.
    const auto it = std::find_if(page.selection.begin(), page.selection.end(), [&](std::size_t i) {
        return i < page.objects.size() && is_wrap_group(page.objects[i]);
    });
    if (it == page.selection.end()) {
        group(page);
        // group() has just made the new group the primary, so the index is read back from there.
        Group& g = *page.objects[*page.primary].get_if<Group>();
        g.wrap = true;
        relayout_frames(g);
        return;
    }
    const std::size_t at = *it;
    std::vector<std::size_t> others = selected_set(page);
    std::erase(others, at);
    // Counts the taken objects that lay under the wrap group, since it sinks by that many. With
    // the group at 4 and the others at 1, 2 and 6, two lie below and it is found at 2 afterwards.
    const std::size_t below = std::size_t(std::lower_bound(others.begin(), others.end(), at) - others.begin());
    std::vector<Object> taken = take_objects(page, others);
    Group& g = *page.objects[at - below].get_if<Group>();
    g.children.insert(g.children.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    relayout_frames(g);
    page.select_only(at - below);
}

// ---- Stacking order ----------------------------------------------------------------------------

namespace {

// One step up (dir 1) or down (dir −1) past an unselected neighbour, visiting the selected
// objects from the leading end, so that a run of selected objects moves as a block.
void step_selection(Document& page, const std::vector<std::size_t>& set, bool up) {
    // The flags follow the objects through the swaps, so each visit sees where the selected ones
    // stand now.
    std::vector<char> selected(page.objects.size(), 0);
    for (std::size_t i : set) selected[i] = 1;
    std::vector<std::size_t> visited;
    visited.reserve(set.size());
    const auto visit = [&](std::size_t k) {
        // An object at the end of the list stays, and so does one directly behind a selected
        // neighbour. Of four objects with 1 and 3 selected, a step up leaves 3 in place and moves
        // 1 to 2; a further step moves nothing.
        const bool can = up ? k + 1 < page.objects.size() && !selected[k + 1] : k > 0 && !selected[k - 1];
        if (can) {
            const std::size_t to = up ? k + 1 : k - 1;
            std::swap(page.objects[k], page.objects[to]);
            selected[k] = 0;
            selected[to] = 1;
            k = to;
        }
        visited.push_back(k);
    };
    // The leading object has to go first to free the place for the next: with 1 and 2 selected, 2
    // moves to 3 and then 1 to 2. Visited in the other order, 1 would be blocked by 2.
    if (up)
        for (auto i = set.rbegin(); i != set.rend(); ++i) visit(*i);
    else
        for (std::size_t i : set) visit(i);
    select_list(page, std::move(visited));
}

}  // namespace

void restack_selection(Document& page, std::uint8_t kind) {
    const std::vector<std::size_t> set = selected_set(page);
    if (set.empty() || kind > kSendToBack) return;
    const std::size_t n = set.size();
    switch (kind) {
        case kBringToFront:
        case kSendToBack: {
            std::vector<Object> taken = take_objects(page, set);
            // The size is read after the objects were taken out: with two of five taken, they go
            // in at 3 and the new selection is 3 and 4.
            const std::size_t at = kind == kSendToBack ? 0 : page.objects.size();
            insert_objects(page, at, std::move(taken));
            std::vector<std::size_t> sel(n);
            for (std::size_t k = 0; k < n; ++k) sel[k] = at + k;
            select_list(page, std::move(sel));
            break;
        }
        case kBringForward:
            step_selection(page, set, true);
            break;
        case kSendBackward:
            step_selection(page, set, false);
            break;
    }
}

void reorder(Document& page, std::size_t from, std::size_t to) {
    if (from == to || from >= page.objects.size()) return;
    Object obj = std::move(page.objects[from]);
    page.objects.erase(page.objects.begin() + static_cast<std::ptrdiff_t>(from));
    // The target counts places in the list without the moved object, hence the clamp after the
    // erase.
    const std::size_t at = std::min(to, page.objects.size());
    page.objects.insert(page.objects.begin() + static_cast<std::ptrdiff_t>(at), std::move(obj));
    // The text targets name objects by index: they follow their objects, or typing would go
    // into whatever object took the old place.
    const auto moved = [&](std::size_t i) {
        // Moving 1 to 3 turns index 1 into 3, 2 into 1 and 3 into 2; moving 3 to 1 turns 1 into 2
        // and 2 into 3. Indices outside that span keep their value.
        if (i == from) return at;
        if (from < at && i > from && i <= at) return i - 1;
        if (at < from && i >= at && i < from) return i + 1;
        return i;
    };
    if (page.edit_text) page.edit_text = moved(*page.edit_text);
    if (page.edit_para) page.edit_para = moved(*page.edit_para);
    // Only the first entry is remapped; deeper entries are left as they are.
    if (!page.edit_path.empty()) page.edit_path.front() = moved(page.edit_path.front());
    page.select_only(at);
}

}  // namespace tools
