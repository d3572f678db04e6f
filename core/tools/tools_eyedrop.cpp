// The eyedropper: one object's appearance given to the selection or to the drawing defaults.
#include "model/document.h"
#include "tools/tools.h"

namespace tools {

using document::Object;
using document::VectorPath;

namespace {

std::optional<document::Shadow> shadow_of(const Object& obj) {
    // Each kind of object holds its own shadow member, so the visit covers them all; a kind
    // without one would not compile.
    return std::visit([](const auto& o) { return o.shadow; }, obj.kind);
}

void set_shadow(Object& obj, const std::optional<document::Shadow>& s) {
    std::visit([&](auto& o) { o.shadow = s; }, obj.kind);
}

// Holds only what paths have in common with each other; opacity, blend and shadow pass between any
// kinds and are set by eyedrop.
void copy_path_style(VectorPath& to, const VectorPath& from) {
    to.fill = from.fill;
    to.stroke = from.stroke;
    to.stroke_on = from.stroke_on;
    to.stroke_width = from.stroke_width;
    to.dash = from.dash;
    to.cap = from.cap;
    to.join = from.join;
    to.brush = from.brush;
}

}  // namespace

bool eyedrop(document::Document& page, double x, double y, double tolerance) {
    const std::optional<std::size_t> found = object_at(page, x, y, tolerance);
    if (!found) return false;
    const Object& source = page.objects[*found];
    const VectorPath* source_path = source.get_if<VectorPath>();
    if (page.selection.empty()) {
        if (source_path) {
            page.current_fill = source_path->fill;
            // A source whose stroke is off clears the current stroke, rather than passing on a
            // colour that is not in use.
            page.current_stroke = source_path->stroke_on ? std::optional(source_path->stroke) : std::nullopt;
            page.current_stroke_width = source_path->stroke_width;
        }
        // The result says only that an object was found: a source that is not a path returns true
        // with the defaults unchanged.
        return true;
    }
    // The source is never a target, so references to it stay valid while the targets change.
    for (std::size_t i : page.selection) {
        // An index past the end of the object list is passed over, not treated as a failure.
        if (i >= page.objects.size() || i == *found) continue;
        Object& target = page.objects[i];
        target.set_opacity(source.opacity());
        target.set_blend(source.blend());
        set_shadow(target, shadow_of(source));
        if (auto* p = target.get_if<VectorPath>(); p && source_path) copy_path_style(*p, *source_path);
    }
    return true;
}

}  // namespace tools
