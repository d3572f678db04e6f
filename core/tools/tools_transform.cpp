// The transform record of a page and the numeric transforms of the selection.
#include <algorithm>
#include <cmath>
#include <utility>

#include "model/document.h"
#include "tools/edit.h"
#include "tools/tools.h"

namespace tools {

using document::Document;
using document::LastXform;
using geom::Affine;

namespace {

// Shared by shifts in page units, angles in degrees and the distance of scale factors from 1;
// smaller changes are neither applied nor recorded.
constexpr double kNoMove = 1e-9;
// Scaling divides by the box's size, so a box flatter than this in either direction is left alone.
constexpr double kFlat = 1e-6;
constexpr double kMinSize = 0.1;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Indexes past the end are skipped; an index listed twice would be transformed twice.
void transform_selection(Document& page, const Affine& a) {
    for (std::size_t i : page.selection)
        if (i < page.objects.size()) page.objects[i] = page.objects[i].transformed(a);
}

}  // namespace

void record_drag_end(Document& page) {
    // The pending transform is used up in any case, but a drag that moved nothing leaves the
    // record and the chain as they were.
    const std::optional<Affine> pending = std::exchange(page.pending_xform, std::nullopt);
    if (!pending || *pending == Affine::identity()) return;
    // The chain is taken off the page here and put back only on a match, so any other real drag
    // ends it.
    const std::optional<std::vector<std::size_t>> chain = std::exchange(page.dup_selection, std::nullopt);
    if (chain && *chain == page.selection) {
        const Affine previous = page.last_xform ? page.last_xform->xform : Affine::identity();
        // After a step of (10, 0), nudging the new copy by (2, 0) makes the step (12, 0) for the
        // copies that follow.
        page.last_xform = LastXform{*pending * previous, true};
        page.dup_selection = page.selection;
        return;
    }
    page.last_xform = LastXform{*pending, false};
}

bool transform_again(Document& page) {
    if (!page.last_xform || page.selection.empty()) return false;
    const LastXform rec = *page.last_xform;
    if (rec.after_duplicate) {
        edit::duplicate_in_place(page);
        // Must follow the duplication: later drags and duplicates compare their selection with
        // this one to tell whether the chain goes on.
        page.dup_selection = page.selection;
    }
    transform_selection(page, rec.xform);
    return true;
}

void smart_duplicate(Document& page) {
    // The lists are compared in order, so the same objects selected in another order do not
    // continue the chain.
    if (page.last_xform && page.last_xform->after_duplicate && page.dup_selection &&
        *page.dup_selection == page.selection) {
        transform_again(page);
        return;
    }
    edit::duplicate(page);
}

void apply_recorded(Document& page, const Affine& a) {
    transform_selection(page, a);
    page.last_xform = LastXform{a, false};
    page.dup_selection.reset();
}

std::optional<geom::Rect> selection_bbox(const Document& page) { return page.selection_bbox(); }

void place_selection(Document& page, double x, double y) {
    const auto box = selection_bbox(page);
    if (!box) return;
    const double dx = x - box->x0, dy = y - box->y0;
    // A NaN or infinite target or box would spoil every coordinate it is added to.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    if (std::abs(dx) < kNoMove && std::abs(dy) < kNoMove) return;
    apply_recorded(page, Affine::translate(dx, dy));
}

void size_selection(Document& page, double width, double height) {
    const auto box = selection_bbox(page);
    if (!box) return;
    const double bw = box->x1 - box->x0, bh = box->y1 - box->y0;
    // Written as negations so that a box with a NaN extent does nothing.
    if (!(bw >= kFlat) || !(bh >= kFlat) || !std::isfinite(width) || !std::isfinite(height)) return;
    // Raising the size to the minimum keeps a zero or negative entry from collapsing or mirroring
    // the selection.
    const double sx = std::max(width, kMinSize) / bw, sy = std::max(height, kMinSize) / bh;
    if (std::abs(sx - 1) < kNoMove && std::abs(sy - 1) < kNoMove) return;
    // The offsets hold the top-left corner still: a box from x = 10 to 30 set to width 40 has sx =
    // 2 and offset 10 - 20 = -10, so 10 stays and 30 goes to 50.
    apply_recorded(page, Affine{sx, 0, 0, sy, box->x0 - sx * box->x0, box->y0 - sy * box->y0});
}

void rotate_selection(Document& page, double degrees) {
    if (!std::isfinite(degrees) || std::abs(degrees) < kNoMove) return;
    const auto box = selection_bbox(page);
    if (!box) return;
    const double t = degrees * kRadiansPerDegree;
    const double c = std::cos(t), s = std::sin(t);
    const double cx = (box->x0 + box->x1) / 2, cy = (box->y0 + box->y1) / 2;
    // The offsets hold the centre still: a quarter turn about (5, 5) has offsets (10, 0), which
    // takes (5, 0) to (10, 5).
    apply_recorded(page, Affine{c, s, -s, c, cx - cx * c + cy * s, cy - cx * s - cy * c});
}

}  // namespace tools
