// Compound paths, Join, Cut at Anchor and Average: rearrangements of anchor lists.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "model/document.h"
#include "tools/object_list.h"
#include "tools/path_ops.h"

namespace tools {

using document::Anchor;
using document::Document;
using document::Object;
using document::VectorPath;
using geom::Point;

namespace {

// Null for an index past the end as well as for an object of another kind, so callers test one
// pointer. It points into page.objects and must not be used after objects are inserted or removed.
VectorPath* path_at(Document& page, std::size_t i) {
    return i < page.objects.size() ? page.objects[i].get_if<VectorPath>() : nullptr;
}

VectorPath* primary_path(Document& page) { return page.primary ? path_at(page, *page.primary) : nullptr; }

// The same curve traced the other way.
void reverse_anchors(std::vector<Anchor>& anchors) {
    std::reverse(anchors.begin(), anchors.end());
    // The segment that left an anchor now arrives at it, so its handles trade roles; reversing the
    // order alone would bend the curve differently.
    for (Anchor& a : anchors) std::swap(a.handle_in, a.handle_out);
}

// A path whose main contour was rewritten is no longer the live shape it was drawn as.
void anchors_edited(VectorPath& p) { p.shape.reset(); }

}  // namespace

// ---- Compound paths ------------------------------------------------------------------------------

void make_compound(Document& page) {
    std::vector<std::size_t> operands = selected_set(page);
    std::erase_if(operands, [&](std::size_t i) { return !path_at(page, i); });
    if (operands.size() < 2) return;
    // Taken as the backmost operand, which holds as long as selected_set lists indices in
    // ascending order. The objects taken out next then all lie above it, and base_at stays valid.
    const std::size_t base_at = operands.front();
    std::vector<Object> others = take_objects(page, std::span(operands).subspan(1));
    VectorPath& base = *page.objects[base_at].get_if<VectorPath>();
    for (Object& obj : others) {
        VectorPath& p = *obj.get_if<VectorPath>();
        // An operand's main contour goes in before its own subpaths, so one with two subpaths adds
        // three entries.
        base.subpaths.push_back(std::move(p.anchors));
        base.subpaths.insert(base.subpaths.end(), std::make_move_iterator(p.subpaths.begin()),
                             std::make_move_iterator(p.subpaths.end()));
    }
    base.even_odd = true;
    page.select_only(base_at);
}

void release_compound(Document& page) {
    VectorPath* p = primary_path(page);
    if (!p) return;
    // Done before the subpath test, so a path without subpaths also gets the non-zero rule, while
    // its selection is left alone.
    p->even_odd = false;
    if (p->subpaths.empty()) return;
    const std::size_t at = *page.primary;
    std::vector<std::vector<Anchor>> contours = std::move(p->subpaths);
    // Emptied before the copies are made, so each copy takes the style and none of the other
    // contours.
    p->subpaths.clear();
    std::vector<Object> made;
    made.reserve(contours.size());
    for (std::vector<Anchor>& c : contours) {
        VectorPath copy = *p;
        copy.anchors = std::move(c);
        // The copy inherits the live shape of the main contour, which does not describe this one.
        // The path itself keeps its shape, because its main contour is untouched.
        anchors_edited(copy);
        // A seq of its own: wrap settings and bookmarks keyed by seq must not reach two objects.
        copy.seq = page.next_seq++;
        made.emplace_back(std::move(copy));
    }
    const std::size_t n = made.size();
    insert_objects(page, at + 1, std::move(made));
    page.selection.clear();
    // The path and its n new neighbours: with the path at 3 and two contours released, the
    // selection is 3, 4, 5.
    for (std::size_t k = 0; k <= n; ++k) page.selection.push_back(at + k);
    page.primary = at;
    // Flat anchor indices past the main contour named anchors of the subpaths that left.
    page.selected_anchors.clear();
}

// ---- Join ----------------------------------------------------------------------------------------

namespace {

// Distances in a total order in which NaN is larger than any number.
bool shorter(double a, double b) {
    // False for equal distances too, so in join_selected an earlier candidate survives a tie.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Accepts null, so a result of path_at or primary_path can be passed unchecked.
bool open_path_with_anchors(const VectorPath* p, std::size_t min_anchors) {
    return p && !p->closed && p->anchors.size() >= min_anchors;
}

}  // namespace

bool join_selected(Document& page) {
    if (page.selection.size() == 2) {
        std::size_t lo = page.selection[0], hi = page.selection[1];
        if (lo > hi) std::swap(lo, hi);
        VectorPath* l = path_at(page, lo);
        VectorPath* h = path_at(page, hi);
        // The same object listed twice is refused here, since a path cannot be appended to itself.
        if (lo == hi || !open_path_with_anchors(l, 1) || !open_path_with_anchors(h, 1)) return false;
        const Point a0 = l->anchors.front().point, an = l->anchors.back().point;
        const Point b0 = h->anchors.front().point, bn = h->anchors.back().point;
        // Candidates in order of preference on ties: (aN, b0), (aN, bN), (a0, b0), (a0, bN).
        const double d[4] = {(an - b0).hypot(), (an - bn).hypot(), (a0 - b0).hypot(), (a0 - bn).hypot()};
        int best = 0;
        for (int k = 1; k < 4; ++k)
            if (shorter(d[k], d[best])) best = k;
        std::vector<Anchor> tail = std::move(h->anchors);
        // Candidates 2 and 3 join at a0, so the lower path is reversed to end there; the odd ones
        // join at bN, so the tail is reversed to start there. For best = 3 both turn, giving
        // aN…a0, bN…b0.
        if (best >= 2) reverse_anchors(l->anchors);
        if (best % 2 == 1) reverse_anchors(tail);
        // No anchors are merged, even when the ends coincide: 3 and 4 anchors make 7, with a new
        // segment between the joined ends.
        l->anchors.insert(l->anchors.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
        anchors_edited(*l);
        // Since hi is above lo, erasing it leaves lo valid for the selection.
        page.objects.erase(page.objects.begin() + static_cast<std::ptrdiff_t>(hi));
        page.select_only(lo);
        return true;
    }
    if (page.selection.size() == 1) {
        VectorPath* p = primary_path(page);
        if (!open_path_with_anchors(p, 2)) return false;
        std::vector<std::size_t> anchors = page.selected_anchors;
        std::sort(anchors.begin(), anchors.end());
        // Sorting a copy makes the order of picking irrelevant: with five anchors, {4, 0} matches
        // {0, 4}. The minimum of two anchors checked above keeps the two indices distinct.
        if (anchors != std::vector<std::size_t>{0, p->anchors.size() - 1}) return false;
        p->closed = true;
        anchors_edited(*p);
        page.selected_anchors.clear();
        return true;
    }
    return false;
}

// ---- Cut at Anchor -------------------------------------------------------------------------------

bool cut_at_selected_anchor(Document& page) {
    VectorPath* p = primary_path(page);
    if (!p || page.selected_anchors.size() != 1) return false;
    const std::size_t a = page.selected_anchors[0];
    const std::size_t n = p->anchors.size();
    // An index past the main contour names an anchor of a subpath, which cannot be cut.
    if (a >= n) return false;
    if (p->closed) {
        // Cutting A B C D at C gives C D A B, and the appended copy makes it C D A B C, so the old
        // closing segment from D to A becomes an ordinary one. The copy is made before the handles
        // are reset, because the last anchor still needs the in-handle that shapes the segment
        // from B.
        std::rotate(p->anchors.begin(), p->anchors.begin() + static_cast<std::ptrdiff_t>(a), p->anchors.end());
        p->anchors.push_back(p->anchors.front());
        p->anchors.front().handle_in.reset();
        p->anchors.back().handle_out.reset();
        p->closed = false;
        anchors_edited(*p);
        page.selected_anchors.assign(1, 0);
        return true;
    }
    // At either end of an open path there is nothing to split off; with five anchors, only 1 to 3
    // pass.
    if (a == 0 || a + 1 >= n) return false;
    VectorPath rest = *p;
    // Both pieces keep the cut anchor: five anchors cut at 2 give 2, 3, 4 here and leave 0, 1, 2
    // below. This copy must come before the resize that discards the tail.
    rest.anchors.assign(p->anchors.begin() + static_cast<std::ptrdiff_t>(a), p->anchors.end());
    rest.anchors.front().handle_in.reset();
    // The subpaths stay with the lower piece; otherwise they would be drawn twice.
    rest.subpaths.clear();
    anchors_edited(rest);
    // A seq of its own: wrap settings and bookmarks keyed by seq must not reach two objects.
    rest.seq = page.next_seq++;
    p->anchors.resize(a + 1);
    p->anchors.back().handle_out.reset();
    anchors_edited(*p);
    // Read before select_none clears the selection state; p is not used once the insertion may
    // have moved the objects.
    const std::size_t at = *page.primary;
    insert_objects(page, at + 1, {Object(std::move(rest))});
    page.select_none();
    page.selection = {at, at + 1};
    page.primary = at + 1;
    return true;
}

// ---- Average -------------------------------------------------------------------------------------

bool average_selected(Document& page) {
    VectorPath* p = primary_path(page);
    if (!p || page.selected_anchors.size() < 2) return false;
    std::vector<std::size_t> used;
    for (std::size_t i : page.selected_anchors)
        if (i < p->anchors.size()) used.push_back(i);
    if (used.size() < 2) return false;
    Point sum;
    for (std::size_t i : used) sum += p->anchors[i].point;
    // Entries 0, 1, 1 at x = 0 and x = 9 give a mean of 6, not 4.5.
    const Point m = sum / double(used.size());
    // A repeated entry weighs in the mean but moves its anchor once.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (std::size_t i : used) {
        Anchor& a = p->anchors[i];
        // Computed before the point is overwritten. Handles are stored as positions, so they need
        // the same shift to keep their direction and length.
        const Point by = m - a.point;
        a.point = m;
        if (a.handle_in) *a.handle_in += by;
        if (a.handle_out) *a.handle_out += by;
    }
    anchors_edited(*p);
    return true;
}

}  // namespace tools
