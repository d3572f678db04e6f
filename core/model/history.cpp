// Edited-state comparison of the values without a saved-field list: enumerations with data,
// transforms and shared bytes; the records compare through their lists (history.h). Runs every
// frame on the whole page: no allocation.
#include "model/history.h"

#include <cstring>
#include <variant>

#include "model/brush.h"
#include "base/color.h"
#include "model/document.h"
#include "base/document_fill.h"
#include "base/document_look.h"
#include "model/document_path.h"
#include "model/document_shape.h"
#include "base/geom.h"
#include "model/page.h"
#include "text/richtext.h"

namespace history {

// Identity first: snapshots share the bytes, so an unchanged image never costs a byte compare.
bool same(const std::shared_ptr<const std::vector<std::uint8_t>>& a,
          const std::shared_ptr<const std::vector<std::uint8_t>>& b) noexcept {
    if (a == b) return true;
    // Two null pointers were already equal above, so at most one is null here. A null buffer and
    // an empty one therefore count as different.
    if (!a || !b || a->size() != b->size()) return false;
    // An empty vector's data() may be null, which memcmp must not be given even for a length of 0.
    return a->empty() || std::memcmp(a->data(), b->data(), a->size()) == 0;
}

bool same(const geom::Affine& a, const geom::Affine& b) noexcept {
    return same(a.a, b.a) && same(a.b, b.b) && same(a.c, b.c) && same(a.d, b.d) && same(a.e, b.e) &&
           same(a.f, b.f);
}

bool same(const geom::Rect& a, const geom::Rect& b) noexcept {
    return same(a.x0, b.x0) && same(a.y0, b.y0) && same(a.x1, b.x1) && same(a.y1, b.y1);
}

bool same(const page::PageTemplate& a, const page::PageTemplate& b) noexcept {
    // The index test has to come first: std::get on b throws when b holds another alternative, and
    // an exception leaving a noexcept function ends the program. The other variant comparisons
    // below rely on the same order.
    if (a.kind.index() != b.kind.index()) return false;
    if (const auto* ca = std::get_if<page::PageTemplate::Columns>(&a.kind)) {
        return ca->n == std::get<page::PageTemplate::Columns>(b.kind).n;
    }
    if (const auto* ba = std::get_if<page::PageTemplate::Blocks>(&a.kind)) {
        return same(*ba, std::get<page::PageTemplate::Blocks>(b.kind));
    }
    // For alternatives other than Columns and Blocks the equal index alone decides. One that gains
    // data needs its own branch above, or changes to that data would go unnoticed.
    return true;
}

bool same(const document::MidStops& a, const document::MidStops& b) noexcept {
    // Without this test a shorter b would be read past its end, and a longer b with the same
    // beginning would pass as equal, such as 2 stops against 3. Stops are compared by position, so
    // the same stops in another order differ.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

bool same(const document::LinearGeom& a, const document::LinearGeom& b) noexcept {
    return same(a.start, b.start) && same(a.end, b.end);
}

bool same(const document::RadialGeom& a, const document::RadialGeom& b) noexcept {
    return same(a.center, b.center) && same(a.radius, b.radius);
}

bool same(const document::FillStyle& a, const document::FillStyle& b) noexcept {
    using F = document::FillStyle;
    if (a.kind.index() != b.kind.index()) return false;
    if (const auto* s = std::get_if<F::Solid>(&a.kind)) {
        return same(s->color, std::get<F::Solid>(b.kind).color);
    }
    if (const auto* l = std::get_if<F::Linear>(&a.kind)) {
        return same(*l, std::get<F::Linear>(b.kind));
    }
    // The last kind is taken without a test. A further kind would reach this std::get, throw and
    // end the program, so it needs a branch before this line.
    return same(std::get<F::Radial>(a.kind), std::get<F::Radial>(b.kind));
}

bool same(const brush::BrushKind& a, const brush::BrushKind& b) noexcept {
    if (a.index() != b.index()) return false;
    if (const auto* sa = std::get_if<brush::Spray>(&a)) return same(*sa, std::get<brush::Spray>(b));
    // Spray is the one brush whose data is compared; for the others an equal index is enough.
    return true;
}

bool same(const document::FrameKind& a, const document::FrameKind& b) noexcept {
    using K = document::FrameKind;
    if (a.kind.index() != b.kind.index()) return false;
    if (const auto* x = std::get_if<K::Box>(&a.kind)) return same(*x, std::get<K::Box>(b.kind));
    if (const auto* x = std::get_if<K::Page>(&a.kind)) return same(*x, std::get<K::Page>(b.kind));
    // As with fills, what is neither Box nor Page must be Shape here, so a new frame kind needs
    // its own branch first.
    return same(std::get<K::Shape>(a.kind), std::get<K::Shape>(b.kind));
}

bool same(const document::Object& a, const document::Object& b) noexcept {
    if (a.kind.index() != b.kind.index()) return false;
    // Only a is visited; b is then read as the type found in a, which the index test guarantees it
    // holds. A new object type needs no branch here, only a `same` that accepts it. Reading by
    // type also requires that no type occurs twice in the variant.
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            return same(x, std::get<T>(b.kind));
        },
        a.kind);
}

// ---- The page ----------------------------------------------------------------------------------

bool edited_eq(const document::Document& a, const document::Document& b) noexcept {
    // The chain stops at the first difference, so a change among the objects ends it early, while
    // an unchanged page pays for every comparison. A field of Document takes part only if it is
    // listed here: one left out can change without the page counting as edited.
    return same(a.objects, b.objects) && same(a.guides, b.guides) &&
           same(a.background, b.background) && a.page_size == b.page_size &&
           same(a.page_custom, b.page_custom) && a.body_text == b.body_text &&
           same(a.body_template, b.body_template) && a.orientation == b.orientation &&
           a.master == b.master && a.wrap_objects == b.wrap_objects &&
           a.body_no_wrap == b.body_no_wrap && a.body_wrap_box == b.body_wrap_box &&
           same(a.body_wrap_margin, b.body_wrap_margin) && a.wrap_loose == b.wrap_loose &&
           a.kerning == b.kerning && same(a.brushes, b.brushes) &&
           same(a.named_styles, b.named_styles) &&
           // The very same shared blobs: a new blob with equal bytes is a change.
           a.embedded_fonts == b.embedded_fonts;
}

}  // namespace history
