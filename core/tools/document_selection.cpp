// The page's brushes and the edits that reach every selected path at once.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include <fmt/format.h>

#include "model/document.h"
#include "tools/tools.h"

namespace document {

namespace {

// sRGB (30, 30, 30): the stroke colour of a page whose stroke is switched on without one.
color::Hsva default_stroke() { return color::Hsva::from_srgb(30, 30, 30); }

// Calls f on every path inside obj: the object itself, or the children of a group at any depth.
template <class Obj, class F>
void for_paths_in(Obj& obj, F& f) {
    using Path = std::conditional_t<std::is_const_v<Obj>, const VectorPath, VectorPath>;
    if (auto* p = obj.template get_if<VectorPath>()) {
        // The cast gives f a const path in a const walk and a mutable one otherwise, so counting
        // and editing share this code.
        f(static_cast<Path&>(*p));
    } else if (auto* g = obj.template get_if<Group>()) {
        // f is passed on by reference, so one callback sees the whole tree and may keep a running
        // count.
        for (auto& child : g->children) for_paths_in(child, f);
    }
}

// The selection walk: selected objects in selection order, indices past the list skipped.
template <class Doc, class F>
void for_selected(Doc& doc, F&& f) {
    // Walks the live selection, so f must not change the selection or the object list.
    for (std::size_t i : doc.selection)
        if (i < doc.objects.size()) f(doc.objects[i]);
}

// A selected group stands for every path within it, so edits made through here reach paths that
// are not selected themselves.
template <class Doc, class F>
void for_selected_paths(Doc& doc, F&& f) {
    for_selected(doc, [&](auto& obj) { for_paths_in(obj, f); });
}

// Looks through whole groups, whether selected or not; edit_current_brush relies on this to notice
// users outside the selection.
std::size_t count_paths_with(const std::vector<Object>& objects, std::uint32_t id) {
    std::size_t n = 0;
    auto f = [&](const VectorPath& p) {
        if (p.brush == id) ++n;
    };
    for (const Object& o : objects) for_paths_in(o, f);
    return n;
}

// The index also serves as the slot in last_brush, so the order of the variant's alternatives
// matters.
std::size_t kind_of(const brush::BrushDef& def) { return def.kind.index(); }  // 0 calligraphic, 1 spray

// Spacing, size and scatter exist only on a spray brush, and on a calligraphic one those edits do
// nothing. The remaining edits apply to both kinds.
void apply_brush_edit(brush::BrushDef& def, const BrushEdit& edit) {
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, brush_edit::Spacing>) {
                if (auto* s = std::get_if<brush::Spray>(&def.kind)) s->spacing = e.value;
            } else if constexpr (std::is_same_v<E, brush_edit::Size>) {
                if (auto* s = std::get_if<brush::Spray>(&def.kind)) s->size = e.value;
            } else if constexpr (std::is_same_v<E, brush_edit::Scatter>) {
                if (auto* s = std::get_if<brush::Spray>(&def.kind)) s->scatter = e.value;
            } else if constexpr (std::is_same_v<E, brush_edit::Angle>) {
                // Degrees to radians: 90 becomes about 1.5708.
                def.angle = e.degrees * 0.017453292519943295;
            } else if constexpr (std::is_same_v<E, brush_edit::ProfileSample>) {
                // A sample index past the profile is ignored; the profile does not grow.
                if (e.index < def.profile.size()) def.profile[e.index] = e.value;
            } else if constexpr (std::is_same_v<E, brush_edit::Min>) {
                def.min = e.value;
            } else if constexpr (std::is_same_v<E, brush_edit::Roundness>) {
                def.roundness = e.value;
            } else {
                // Makes a newly added kind of edit fail to compile until it has a branch here,
                // instead of being taken for a name.
                static_assert(std::is_same_v<E, brush_edit::Name>);
                def.name = e.text;
            }
        },
        edit);
}

// The primary object is asked first, then the selection in order. A primary without a path, such
// as a text frame, does not end the search.
const VectorPath* representative_in(const std::vector<Object>& objects, std::optional<std::size_t> primary,
                                    const std::vector<std::size_t>& selection) {
    if (primary && *primary < objects.size())
        if (const VectorPath* p = first_path_in(objects[*primary])) return p;
    for (std::size_t i : selection)
        if (i < objects.size())
            if (const VectorPath* p = first_path_in(objects[i])) return p;
    return nullptr;
}

}  // namespace

// ---- Representative path and fill -----------------------------------------------------------

const VectorPath* first_path_in(const Object& obj) {
    // Depth first, children in their stored order, so a nested group is searched fully before its
    // next sibling. An empty group yields null.
    if (const auto* p = obj.get_if<VectorPath>()) return p;
    if (const auto* g = obj.get_if<Group>())
        for (const Object& child : g->children)
            if (const VectorPath* p = first_path_in(child)) return p;
    return nullptr;
}

// Two levels of optional: an empty outer one means nothing here can be filled, while an empty
// inner one means a fillable object that has no fill. Callers must not merge the two.
std::optional<std::optional<FillStyle>> first_fill_in(const Object& obj) {
    if (const auto* p = obj.get_if<VectorPath>()) return p->fill;
    if (const auto* f = obj.get_if<ParagraphText>()) {
        // Body frames report nothing fillable, matching fill_in, which never fills them.
        if (!f->frame.kind.is_page()) return f->frame.background;
        return std::nullopt;
    }
    if (const auto* g = obj.get_if<Group>())
        for (const Object& child : g->children)
            if (auto slot = first_fill_in(child)) return slot;
    return std::nullopt;
}

const VectorPath* Document::representative_path() const {
    return representative_in(objects, primary, selection);
}

std::optional<std::optional<FillStyle>> Document::representative_fill() const {
    // Same order as representative_in, but text frames can answer here too, so the fill may come
    // from an object that representative_path passes over.
    if (primary && *primary < objects.size())
        if (auto slot = first_fill_in(objects[*primary])) return slot;
    for (std::size_t i : selection)
        if (i < objects.size())
            if (auto slot = first_fill_in(objects[i])) return slot;
    return std::nullopt;
}

std::optional<LiveShape> Document::selection_shape() const {
    const VectorPath* p = representative_path();
    if (!p) return std::nullopt;
    // None covers both no path at all and a path without a live shape.
    return p->shape;
}

std::optional<double> Document::selection_rect_radius() const {
    const VectorPath* p = representative_path();
    if (!p) return std::nullopt;
    return p->detect_rect();
}

// ---- Brushes ----------------------------------------------------------------------------------

std::optional<std::uint32_t> Document::active_brush_id() const {
    // A selected path answers even when it has no brush; the page's current brush counts only when
    // no path is selected.
    if (const VectorPath* p = representative_path()) return p->brush;
    return current_brush;
}

std::optional<brush::BrushDef> Document::brush_def(std::uint32_t id) const { return brush::def(brushes, id); }

std::optional<brush::BrushDef> Document::current_brush_def() const {
    const auto id = active_brush_id();
    if (!id) return std::nullopt;
    return brush_def(*id);
}

std::string Document::brush_name(std::uint32_t id) const {
    if (auto d = brush_def(id)) return d->name;
    // Stands in for an id that resolves to no brush.
    return "Brush";
}

std::uint32_t Document::brush_count() const {
    // Added in 64 bits and capped, so a huge list cannot wrap round to a small count.
    const std::uint64_t n = std::uint64_t{brush::builtin_count()} + brushes.size();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, UINT32_MAX));
}

bool Document::brush_is_listed(std::uint32_t id) const {
    const std::uint32_t b = brush::builtin_count();
    if (id < b) return true;
    // Ids below the builtin count belong to the library and the rest are positions in brushes:
    // with 10 builtins, id 12 is brushes[2]. The test above keeps the subtraction from wrapping.
    const std::size_t i = id - b;
    return i < brushes.size() && brushes[i].saved;
}

std::size_t Document::brush_use_count(std::uint32_t id) const { return count_paths_with(objects, id); }

std::uint32_t Document::add_brush(brush::BrushDef def) {
    def.builtin = false;
    brushes.push_back(std::move(def));
    // The id is the position just filled, so taking out or reordering earlier brushes would change
    // what stored ids refer to.
    return brush::builtin_count() + static_cast<std::uint32_t>(brushes.size() - 1);
}

std::optional<std::uint32_t> Document::save_current_brush() {
    const auto id = active_brush_id();
    const std::uint32_t b = brush::builtin_count();
    // Only the page's own brushes can be marked saved; a library brush or an id past the list
    // gives none. The test against b must precede the subtraction.
    if (!id || *id < b || *id - b >= brushes.size()) return std::nullopt;
    brushes[*id - b].saved = true;
    return id;
}

void Document::set_brush(std::optional<std::uint32_t> brush) {
    current_brush = brush;
    if (brush) {
        // Remembered by kind, so switch_stroke_family can come back to this brush later.
        if (auto d = brush_def(*brush)) last_brush[kind_of(*d)] = *brush;
        current_dash = 0;
    }
    for_selected_paths(*this, [&](VectorPath& p) {
        p.brush = brush;
        // A brush and a dash exclude each other, as set_selection_dash keeps from its side.
        // Clearing the brush leaves any dash alone.
        if (brush) p.dash.reset();
    });
}

void Document::switch_stroke_family(bool spray) {
    const std::size_t want = spray ? 1 : 0;
    // Nothing changes when the active brush is already of the wanted kind. Otherwise the last
    // brush used of that kind is tried, then the first such one in the library, then brush 0.
    if (const auto id = active_brush_id())
        if (const auto d = brush_def(*id); d && kind_of(*d) == want) return;
    // The remembered id is resolved and its kind checked again before it is used.
    if (const auto last = last_brush[want])
        if (const auto d = brush_def(*last); d && kind_of(*d) == want) {
            set_brush(*last);
            return;
        }
    const auto& lib = brush::builtins::lib();
    for (std::size_t i = 0; i < lib.size(); ++i)
        if (kind_of(lib[i]) == want) {
            set_brush(static_cast<std::uint32_t>(i));
            return;
        }
    set_brush(0);
}

std::size_t Document::selected_paths_count() const {
    std::size_t n = 0;
    for_selected_paths(*this, [&](const VectorPath&) { ++n; });
    return n;
}

// Edits the active brush, first copying it when others depend on it, and returns the id that now
// carries the edit. None when there is no active brush, or when one that needs copying cannot be
// resolved.
std::optional<std::uint32_t> Document::edit_current_brush(const BrushEdit& edit) {
    const std::size_t selected = selected_paths_count();
    auto id = active_brush_id();
    if (!id) return std::nullopt;
    const std::optional<brush::BrushDef> def = brush_def(*id);
    const bool saved = def && def->saved;
    // Both counts are taken before any path is changed, as they decide whether to copy.
    const std::size_t used = brush_use_count(*id);
    std::size_t used_by_selected = 0;
    for_selected_paths(*this, [&](const VectorPath& p) {
        if (p.brush == id) ++used_by_selected;
    });
    const std::uint32_t b = brush::builtin_count();
    // Copy on write: the edit must not reach the library, a saved brush, or paths that did not
    // ask for it.
    const bool copy = *id < b || saved || (selected == 0 && used > 0) || (selected > 0 && used_by_selected < used);
    if (copy) {
        if (!def) return std::nullopt;
        brush::BrushDef c = *def;
        // Numbered from the list's length: with 4 page brushes the copy is named "Custom 5".
        c.name = fmt::format("Custom {}", brushes.size() + 1);
        c.builtin = false;
        c.saved = false;
        id = add_brush(std::move(c));
        current_brush = id;
        // Points the remembered brush at the copy, so switching kinds and back returns to the
        // edited one.
        last_brush[kind_of(*def)] = id;
    }
    if (selected > 0)
        for_selected_paths(*this, [&](VectorPath& p) {
            // All selected paths take the edited brush, including those that had another brush or
            // none.
            p.brush = id;
            p.dash.reset();
        });
    // A copy always passes this test. An id past the list is returned with nothing edited.
    if (*id >= b && *id - b < brushes.size()) {
        brush::BrushDef& target = brushes[*id - b];
        apply_brush_edit(target, edit);
        target.builtin = false;
    }
    return id;
}

// ---- Selection-wide path edits ----------------------------------------------------------------

namespace {

// An empty fill clears the existing one. Groups hand it down to all their children.
void fill_in(Object& obj, const std::optional<FillStyle>& fill) {
    if (auto* p = obj.get_if<VectorPath>()) {
        p->fill = fill;
    } else if (auto* f = obj.get_if<ParagraphText>()) {
        // The page's body frames are never filled.
        if (!f->frame.kind.is_page()) f->frame.background = fill;
    } else if (auto* g = obj.get_if<Group>()) {
        for (Object& child : g->children) fill_in(child, fill);
    }
}

}  // namespace

void Document::apply_to_selected_fills(const std::optional<FillStyle>& fill) {
    for_selected(*this, [&](Object& obj) { fill_in(obj, fill); });
}

void Document::set_selection_fill(const std::optional<FillStyle>& fill) {
    // With nothing selected, only the fill for later use changes.
    if (selection.empty()) {
        current_fill = fill;
        return;
    }
    apply_to_selected_fills(fill);
    // The current fill follows only when the selection holds a path; filling a text frame's
    // background alone leaves it as it was.
    if (representative_path()) current_fill = fill;
}

void Document::set_selection_stroke_on(bool on) {
    // Only the flag changes, so a path switched off and on again keeps its colour.
    for_selected_paths(*this, [&](VectorPath& p) { p.stroke_on = on; });
    if (on) {
        // A colour already chosen is kept; the default only fills a gap.
        if (!current_stroke) current_stroke = default_stroke();
    } else {
        current_stroke.reset();
    }
}

void Document::set_selection_stroke_color(const color::Hsva& color) {
    current_stroke = color;
    // stroke_on is left alone, so a path whose stroke is off gets the colour without showing it.
    for_selected_paths(*this, [&](VectorPath& p) { p.stroke = color; });
}

void Document::set_selection_stroke_width(double width) {
    current_stroke_width = width;
    for_selected_paths(*this, [&](VectorPath& p) {
        // Dashes scale with the width to keep their proportions: going from 2 to 3 turns dashes of
        // 4 and 2 into 6 and 3. A width near zero gives no usable ratio, so the dashes then stay
        // as they are.
        if (p.dash && p.stroke_width > 1e-9) {
            const double k = width / p.stroke_width;
            for (double& d : *p.dash) d *= k;
        }
        // Set last, since the ratio above needs the old width.
        p.stroke_width = width;
    });
}

void Document::set_selection_dash(std::uint8_t pattern) {
    current_dash = pattern;
    current_brush.reset();
    for_selected_paths(*this, [&](VectorPath& p) {
        p.brush.reset();
        // Worked out from each path's own width, so one pattern can give different lengths across
        // the selection.
        p.dash = tools::pattern_dashes(pattern, p.stroke_width);
    });
}

void Document::set_selection_corner_radius(double radius) {
    for_selected_paths(*this, [&](VectorPath& p) {
        // Paths not recognised as rectangles are left alone, so a mixed selection changes only
        // where a corner radius has meaning.
        if (p.detect_rect()) p.set_corner_radius(radius);
    });
}

void Document::apply_to_selected_paths(const ShapeEdit& edit) {
    for_selected_paths(*this, [&](VectorPath& p) {
        // Paths without a live shape are skipped, as there are no parameters to rebuild an outline
        // from.
        if (!p.shape) return;
        // Edited as a copy, so the path receives the shape and its outline together, after the
        // limits below are applied.
        LiveShape s = *p.shape;
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, shape_edit::Count>) s.count = e.value;
                else if constexpr (std::is_same_v<E, shape_edit::Corner>) s.corner = e.value;
                else if (!std::isnan(e.value)) s.ratio = e.value;  // a NaN ratio would void the outline
            },
            edit);
        if (s.kind == LiveShapeKind::Polygon || s.kind == LiveShapeKind::Star) {
            // Polygons and stars need at least 3 corners, so a count of 2 becomes 3, and a ratio
            // of 1 is held to 0.98. Other kinds keep their values.
            s.count = std::max<std::uint32_t>(s.count, 3);
            s.ratio = std::clamp(s.ratio, 0.02, 0.98);
        }
        // Written as a negation so that a NaN is caught along with negative values; both become 0.
        if (!(s.corner > 0)) s.corner = 0;
        p.anchors = s.anchors();
        p.shape = s;
        // The new anchors are the whole outline, so subpaths left from before must not remain
        // beside them.
        p.subpaths.clear();
    });
}

void Document::edit_selection_shape(double ratio) { apply_to_selected_paths(shape_edit::Ratio{ratio}); }

}  // namespace document
