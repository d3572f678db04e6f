/*
 * Turns the object panels' reads and edits into plain operations on a page, with no drawing and no
 * state of its own beyond two reusable lookup sets. Most functions walk the page's selection, skip
 * indices past the end of the object list, and act on the objects whose kind fits. With nothing
 * selected, the fill and stroke setters change the page's current values instead. The wrap and
 * border parts work in two steps: one function collects the targets, and the others take that list
 * to read the value shown or to write the edited one. The value shown comes from one object, while
 * a write goes to the whole list.
 */
#include "ui/canvas/object_edits.h"

#include "editing/para_edit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

using document::Document;
using document::FillStyle;
using document::Object;

namespace {

// Null for an index past the end, so callers can pass selection entries, the edited paragraph or a
// cell's table index without checking them first.
const Object* object_at(const Document& page, std::size_t i) {
    return i < page.objects.size() ? &page.objects[i] : nullptr;
}

// A set of sequence numbers as a sorted list, so that testing a thousand selected objects against
// the page's wrap lists is not a scan of a list per object. Each set keeps its storage from call
// to call (one per use, never two uses at once): the Wrap window's frame allocates nothing.
class SeqSet {
public:
    // Replaces the earlier contents and returns the set itself, so a reference taken from one call
    // shows the new numbers after the next. Duplicates stay in the list and do not disturb the
    // binary search.
    SeqSet& of(std::span<const std::uint32_t> list) {
        seqs_.assign(list.begin(), list.end());
        std::ranges::sort(seqs_);
        return *this;
    }
    bool contains(std::uint32_t seq) const { return std::ranges::binary_search(seqs_, seq); }

private:
    std::vector<std::uint32_t> seqs_;
};

// Shared by remove_listed and set_wrap_clearances. Each finishes its erase before returning and
// must not call the other while it still holds the reference, since refilling would change the set
// under it.
SeqSet& listed_set() {
    thread_local SeqSet set;
    return set;
}

void remove_listed(std::vector<std::uint32_t>& list, std::span<const std::uint32_t> listed) {
    const SeqSet& doomed = listed_set().of(listed);
    std::erase_if(list, [&](std::uint32_t s) { return doomed.contains(s); });
}

// The ends of a gradient made where there was no fill; the first is also the solid colour in that
// case.
const color::Hsva kNoFillStart = document::paint_srgb(200, 200, 200);
const color::Hsva kNoFillEnd = document::paint_srgb(40, 40, 60);
// Stands in wherever a stroke colour is needed and neither a path nor the page supplies one.
const color::Hsva kStrokeFallback = document::paint_srgb(30, 30, 30);

// A frame that takes a block border: a paragraph frame outside the page's body flow.
bool text_block(const Object* o) { return o && o->get_if<document::ParagraphText>() && !document::is_body_frame(*o); }

// Accepts null, which gives false, so results of object_at can be passed straight in.
bool border_object(const Object* o) {
    return o && (o->get_if<document::ImageObject>() || o->get_if<document::TableObject>() || text_block(o));
}

}  // namespace

// ---- Fill -------------------------------------------------------------------------------------

std::uint8_t fill_kind(const std::optional<FillStyle>& fill) {
    if (!fill) return kFillNone;
    if (std::holds_alternative<FillStyle::Solid>(fill->kind)) return kFillSolid;
    // Radial is what remains once the other two are ruled out; a new kind of fill added to the
    // variant would be reported as radial until it gets a test here.
    return std::holds_alternative<FillStyle::Linear>(fill->kind) ? kFillLinear : kFillRadial;
}

std::optional<FillStyle> fill_of_kind(const std::optional<FillStyle>& before, std::uint8_t kind) {
    // Choosing the kind already shown must return the fill untouched: going through the rebuild
    // below would drop a gradient's geometry.
    if (kind == fill_kind(before)) return before;
    // The two colours and interior stops a new gradient starts from.
    color::Hsva a = kNoFillStart, b = kNoFillEnd;
    // Stays at its default when the fill before was none or solid, as neither has interior stops
    // to pass on.
    document::MidStops mid;
    if (before) {
        std::visit(
            [&](const auto& f) {
                using F = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<F, FillStyle::Solid>) {
                    // Both ends take the one colour, so a solid red turned linear still looks
                    // plain red until an end is edited.
                    a = b = f.color;
                } else {
                    a = f.a;
                    b = f.b;
                    mid = f.mid;
                }
            },
            before->kind);
    }
    switch (kind) {
        case kFillNone: return std::nullopt;
        case kFillSolid: return FillStyle::solid(before ? a : kNoFillStart);
        // The last member, the geometry, is left unset: the line of a linear gradient does not
        // carry over to a radial one, or the reverse.
        case kFillLinear: return FillStyle(FillStyle::Linear{a, b, mid, std::nullopt});
        case kFillRadial: return FillStyle(FillStyle::Radial{a, b, mid, std::nullopt});
        // A number outside the four kinds changes nothing.
        default: return before;
    }
}

FillStyle with_gradient_colors(const FillStyle& fill, const color::Hsva& a, const color::Hsva& b) {
    // Works on a copy and overwrites just the two end colours, so whatever else the gradient holds
    // comes through unchanged.
    FillStyle out = fill;
    std::visit(
        [&](auto& f) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(f)>, FillStyle::Solid>) {
                f.a = a;
                f.b = b;
            }
        },
        out.kind);
    return out;
}

void write_fill(Document& page, bool has_selection, const std::optional<FillStyle>& fill) {
    if (has_selection) page.set_selection_fill(fill);
    else page.current_fill = fill;
}

// ---- Stroke -----------------------------------------------------------------------------------

bool stroke_shown_on(const Document& page, bool has_selection) {
    if (!has_selection) return page.current_stroke.has_value();
    const document::VectorPath* p = page.representative_path();
    return p && p->stroke_on;
}

void set_stroke_none(Document& page, bool has_selection, bool none) {
    if (has_selection) {
        page.set_selection_stroke_on(!none);
        return;
    }
    // Clearing drops the colour along with the switch: a red current stroke turned off and on
    // again comes back as the fallback. Turning on a stroke that is already there leaves its
    // colour alone.
    if (none) page.current_stroke.reset();
    else if (!page.current_stroke) page.current_stroke = kStrokeFallback;
}

void set_selected_path_end(Document& page, PathEnd field, std::uint8_t value) {
    for (std::size_t i : page.selection) {
        if (i >= page.objects.size()) continue;
        // Looks at the object's own kind and does not descend, which is why a path inside a
        // selected group is not reached.
        auto* p = page.objects[i].get_if<document::VectorPath>();
        if (!p) continue;
        switch (field) {
            case PathEnd::Cap: p->cap = value; break;
            case PathEnd::Join: p->join = value; break;
            case PathEnd::ArrowStart: p->arrow_start = value; break;
            case PathEnd::ArrowEnd: p->arrow_end = value; break;
        }
    }
}

// ---- Opacity, blend, shadow, rotation -----------------------------------------------------------

std::vector<std::size_t> selected_indices(const Document& page) {
    std::vector<std::size_t> out;
    for (std::size_t i : page.selection)
        if (i < page.objects.size()) out.push_back(i);
    return out;
}

// Null both when there is no primary and when its index is past the end of the object list.
const Object* primary_object(const Document& page) { return page.primary ? object_at(page, *page.primary) : nullptr; }

void set_selection_opacity(Document& page, float opacity) {
    for (std::size_t i : page.selection)
        if (i < page.objects.size()) page.objects[i].set_opacity(opacity);
}

void set_selection_blend(Document& page, std::uint8_t blend) {
    for (std::size_t i : page.selection)
        if (i < page.objects.size()) page.objects[i].set_blend(blend);
}

const std::optional<document::Shadow>& shadow_of(const Object& obj) {
    // The spelled-out reference return type matters: without it the lambda would return a copy,
    // and the function would hand out a reference to a temporary. It also requires every kind of
    // object to have a shadow member of this type.
    return std::visit([](const auto& o) -> const std::optional<document::Shadow>& { return o.shadow; }, obj.kind);
}

namespace {
// The writable twin of shadow_of, kept local so that changes to shadows go through the setters
// below.
std::optional<document::Shadow>& shadow_mut(Object& obj) {
    return std::visit([](auto& o) -> std::optional<document::Shadow>& { return o.shadow; }, obj.kind);
}
}  // namespace

void set_selection_shadow(Document& page, bool on) {
    for (std::size_t i : page.selection) {
        if (i >= page.objects.size()) continue;
        std::optional<document::Shadow>& s = shadow_mut(page.objects[i]);
        if (!on) s.reset();
        else if (!s) s = document::Shadow::default_shadow();
    }
}

void spread_shadow(Document& page, const document::Shadow& shadow) {
    for (std::size_t i : page.selection) {
        if (i >= page.objects.size()) continue;
        if (std::optional<document::Shadow>& s = shadow_mut(page.objects[i])) s = shadow;
    }
}

// The sign does not count: -5 enables the button, while 0.01 and -0.01 do not.
bool rotate_enabled(double degrees) { return std::abs(degrees) > 0.01; }

bool strip_offers_wrap(const Document& page) {
    for (std::size_t i : page.selection)
        if (const Object* o = object_at(page, i); o && !document::is_body_frame(*o)) return true;
    return page.selected_wrap_group();
}

bool strip_offers_borders(const Document& page) {
    if (page.edit_cell) return true;
    for (std::size_t i : page.selection)
        if (border_object(object_at(page, i))) return true;
    // Covers text being edited in a frame that is not itself selected. A null result is fine, as
    // border_object answers false to it.
    return border_object(para_edit::editing_paragraph(page));
}

// ---- Stroke window ----------------------------------------------------------------------------

std::uint8_t dash_style(const document::VectorPath* path, std::uint8_t preset) {
    if (!path) return preset;
    if (!path->dash) return kDashSolid;
    const std::vector<double>& d = *path->dash;
    if (d.empty()) return kDashDashed;
    // A missing gap counts as 0, so a list of just {5} is dashed, since 5 <= 0 fails, while {0} is
    // dotted.
    const double gap = d.size() > 1 ? d[1] : 0.0;
    // With {0, 4} the test is 0 <= 0.4, giving dotted; with {6, 3} it is 6 <= 0.3, giving dashed.
    return d[0] <= 0.1 * gap ? kDashDotted : kDashDashed;
}

void choose_dash(Document& page, std::uint8_t style) {
    if (!page.selection.empty()) {
        // The page's preset and current brush are left alone here; they change only when nothing
        // is selected.
        page.set_selection_dash(style);
        return;
    }
    page.current_dash = style;
    page.current_brush.reset();
}

void stroke_window_color(Document& page, const color::Hsva& colour) {
    if (page.selection.empty()) {
        page.current_stroke = colour;
        return;
    }
    page.set_selection_stroke_on(true);
    page.set_selection_stroke_color(colour);
}

void stroke_window_width(Document& page, double width) {
    if (page.selection.empty()) {
        page.current_stroke_width = width;
        return;
    }
    page.set_selection_stroke_on(true);
    page.set_selection_stroke_width(width);
}

color::Hsva stroke_window_shown_color(const Document& page) {
    if (page.selection.empty()) return page.current_stroke.value_or(kStrokeFallback);
    const document::VectorPath* p = page.representative_path();
    // A selection without a representative path shows the fallback, not the page's current stroke.
    return p ? p->stroke : kStrokeFallback;
}

double stroke_window_shown_width(const Document& page) {
    const document::VectorPath* p = page.selection.empty() ? nullptr : page.representative_path();
    // Unlike the colour, the width falls back to the page's current one both without a selection
    // and when the selection has no representative path.
    return p ? p->stroke_width : page.current_stroke_width;
}

// The factor is 180 / pi, so a quarter of pi gives 45.
double nib_degrees(double radians) { return radians * 57.29577951308232; }

// ---- Object ribbon ------------------------------------------------------------------------------

ObjectRibbonParts object_ribbon_parts(bool gradient_tool, std::size_t selected) {
    // Two selected objects show the Align section with Distribute greyed out; a third enables it.
    return {gradient_tool, selected >= 2, selected > 2};
}

// ---- Wrap -------------------------------------------------------------------------------------

void wrap_objects(const Document& page, std::vector<std::uint32_t>& out) {
    // Clearing keeps the vector's capacity, which is what lets a caller reuse it each frame
    // without allocating.
    out.clear();
    for (std::size_t i : page.selection)
        if (const Object* o = object_at(page, i); o && !document::is_body_frame(*o)) out.push_back(o->seq());
}

std::vector<std::uint32_t> wrap_objects(const Document& page) {
    std::vector<std::uint32_t> out;
    wrap_objects(page, out);
    return out;
}

std::uint8_t wrap_mode(const Document& page, std::span<const std::uint32_t> listed) {
    // Separate from listed_set and refilled by each all_in call; the first test has finished with
    // it before the second one starts.
    thread_local SeqSet list_set;
    const auto all_in = [&](const std::vector<std::uint32_t>& list) {
        const SeqSet& set = list_set.of(list);
        return std::ranges::all_of(listed, [&](std::uint32_t s) { return set.contains(s); });
    };
    // No-wrap is tested first, so it wins for objects found in both lists. With 5 and 9 listed, 5
    // alone in the no-wrap list and both in the box list, the answer is Box; if the box list held
    // only 9 it would be Full. An empty list passes this test and gives None.
    if (all_in(page.body_no_wrap)) return kWrapNone;
    if (all_in(page.body_wrap_box)) return kWrapBox;
    return kWrapFull;
}

void set_wrap_mode(Document& page, std::span<const std::uint32_t> listed, std::uint8_t mode) {
    // Leaving both lists first keeps an object from being in two modes or entered twice. The span
    // must not view either of these lists, because they are changed while it is still needed.
    remove_listed(page.body_no_wrap, listed);
    remove_listed(page.body_wrap_box, listed);
    if (mode == kWrapNone) page.body_no_wrap.insert(page.body_no_wrap.end(), listed.begin(), listed.end());
    if (mode == kWrapBox) page.body_wrap_box.insert(page.body_wrap_box.end(), listed.begin(), listed.end());
}

std::array<float, 4> wrap_clearances(const Document& page, std::span<const std::uint32_t> listed) {
    if (listed.empty()) return {};
    // The first matching entry decides, and the other listed objects' clearances are not looked at
    // even where they differ.
    for (const auto& [seq, margins] : page.body_wrap_margin)
        if (seq == listed.front()) return margins;
    return {};
}

void set_wrap_clearances(Document& page, std::span<const std::uint32_t> listed, const std::array<float, 4>& values) {
    const SeqSet& replaced = listed_set().of(listed);
    std::erase_if(page.body_wrap_margin, [&](const document::WrapMargin& m) { return replaced.contains(m.first); });
    // Zero on all four sides is stored as no entry, which wrap_clearances reads back as four
    // zeros.
    if (std::ranges::all_of(values, [](float v) { return v == 0; })) return;
    for (std::uint32_t seq : listed) page.body_wrap_margin.emplace_back(seq, values);
}

// ---- Borders ----------------------------------------------------------------------------------

bool border_empty(const document::FrameBorder& border) { return border.width <= 1e-6 && border.corner <= 1e-6; }

BorderTargets border_targets(const Document& page) {
    BorderTargets t;
    const auto is_table = [&](std::size_t i) {
        const Object* o = object_at(page, i);
        return o && o->get_if<document::TableObject>();
    };
    // The table being worked in comes before the one with a cell range, and that before the first
    // selected table. Each candidate is checked to exist and to be a table, so a table index in
    // the result can be used on the object list directly while the page stays unchanged.
    if (page.edit_cell && is_table(page.edit_cell->table)) t.table = page.edit_cell->table;
    else if (page.cell_range && is_table(page.cell_range->table)) t.table = page.cell_range->table;
    else if (auto it = std::ranges::find_if(page.selection, is_table); it != page.selection.end()) t.table = *it;
    // The first entry supplies the values shown, so the frame being edited takes precedence. If it
    // is also selected it appears twice, and the setters then write the same values to it again.
    if (page.edit_para && text_block(object_at(page, *page.edit_para))) t.text_blocks.push_back(*page.edit_para);
    for (std::size_t i : page.selection) {
        const Object* o = object_at(page, i);
        if (text_block(o)) t.text_blocks.push_back(i);
        if (o && o->get_if<document::ImageObject>()) t.images.push_back(i);
    }
    return t;
}

void table_preset(document::TableObject& table, std::uint8_t preset) {
    const bool outer = preset == kTableAll || preset == kTableOuter;
    const bool grid = preset == kTableAll || preset == kTableGrid;
    // A line already wider than 1 keeps its width: 2.5 stays 2.5, while 0 or 0.5 becomes 1. Colour
    // and style survive even when the line is switched off.
    table.external.width = outer ? std::max(table.external.width, 1.0) : 0.0;
    table.internal.width = grid ? std::max(table.internal.width, 1.0) : 0.0;
    // Dropping the separate row and column lines makes both follow the grid line again; otherwise
    // an earlier override would still show after "None".
    table.internal_h.reset();
    table.internal_v.reset();
}

const document::FrameBorder& table_inner_line(const document::TableObject& table, bool rows) {
    const auto& own = rows ? table.internal_h : table.internal_v;
    // The result refers into the table, so it is only good until that line is assigned or reset.
    return own ? *own : table.internal;
}

document::FrameBorder border_switched(document::FrameBorder border, bool on) {
    border.width = on ? 1.0 : 0.0;
    return border;
}

namespace {
// Null for an index past the end or an object of another kind, which the callers treat as nothing
// to read or write.
document::ParagraphText* frame_at(Document& page, std::size_t i) {
    return i < page.objects.size() ? page.objects[i].get_if<document::ParagraphText>() : nullptr;
}
const document::ParagraphText* frame_at(const Document& page, std::size_t i) {
    return i < page.objects.size() ? page.objects[i].get_if<document::ParagraphText>() : nullptr;
}
}  // namespace

ShownBorder text_block_shown_border(const Document& page, std::span<const std::size_t> listed) {
    // Without a stored border the row starts from black at width 0, so its switch shows off.
    ShownBorder shown{document::FrameBorder{color::Hsva::from_srgb(0, 0, 0), 0.0, 0, 0.0}, true};
    const document::ParagraphText* f = listed.empty() ? nullptr : frame_at(page, listed.front());
    if (f && f->frame.border) {
        shown.border = *f->frame.border;
        shown.was_empty = border_empty(*f->frame.border);
    }
    return shown;
}

void set_text_block_border(Document& page, std::span<const std::size_t> listed, const document::FrameBorder& edited,
                           bool was_empty) {
    const bool empty = border_empty(edited);
    for (std::size_t i : listed) {
        document::ParagraphText* f = frame_at(page, i);
        if (!f) continue;
        f->frame.border = empty ? std::nullopt : std::optional(edited);
        // Only the step from empty to visible raises the padding, so a user can later bring it
        // below 2 and keep it there while restyling the line. Going from no border to width 1, an
        // inset of 0 becomes 6 and one of 3 stays. The flag comes from the first listed frame but
        // applies to them all.
        if (!empty && was_empty && f->frame.inset < 2) {
            f->frame.inset = 6;
            document::mark_changed(*f);
        }
    }
}

double text_block_padding(const Document& page, std::span<const std::size_t> listed) {
    const document::ParagraphText* f = listed.empty() ? nullptr : frame_at(page, listed.front());
    return f ? f->frame.inset : 0.0;
}

void set_text_block_padding(Document& page, std::span<const std::size_t> listed, double padding) {
    for (std::size_t i : listed) {
        if (document::ParagraphText* f = frame_at(page, i)) {
            // Negative padding is stored as 0, whatever range the calling control allows.
            f->frame.inset = std::max(padding, 0.0);
            document::mark_changed(*f);
        }
    }
}

document::FrameBorder image_shown_border(const Document& page, std::span<const std::size_t> images) {
    if (!images.empty() && images.front() < page.objects.size())
        if (const auto* img = page.objects[images.front()].get_if<document::ImageObject>(); img && img->border)
            return *img->border;
    return document::FrameBorder{color::Hsva::from_srgb(0, 0, 0), 1.0, 0, 0.0};
}

void set_image_border(Document& page, std::span<const std::size_t> images, const document::FrameBorder& edited) {
    // Worked out once for the whole list. Width 0 with radius 12 is still stored, so a picture can
    // have rounded corners without a line.
    const std::optional<document::FrameBorder> stored = border_empty(edited) ? std::nullopt : std::optional(edited);
    for (std::size_t i : images)
        if (i < page.objects.size())
            if (auto* img = page.objects[i].get_if<document::ImageObject>()) img->border = stored;
}

}  // namespace ui
