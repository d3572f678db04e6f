/*
 * Answers the questions a frame asks from plain values: what a shortcut means, whether the caret
 * shows and when it next changes, where a page lands after a page change, which master objects lie
 * behind it, and whether the canvas differs from the one last shown. The functions keep nothing
 * between calls; they read, or change in place, the viewport and document handed to them.
 * ShownCanvas alone has memory: same compares against whatever the latest keep stored. The reports
 * at the end only build strings and leave the writing to the caller.
 */
#include "app_frame.h"

#include "flow/page_fields.h"
#include "model/history.h"
#include "render/tiles.h"
#include "ui/shell/shell.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace app {

// ---- Keys ---------------------------------------------------------------------------------------

HistoryKey history_key(std::span<const KeyPress> pressed) {
    bool undo = false, redo = false;
    for (const KeyPress& k : pressed) {
        if (!k.ctrl) continue;
        // Shift is read from its flag because the key code stays lower-case. Both flags are
        // gathered over the whole span before the choice, so the order of the presses does not
        // matter.
        if (k.key == 'z') (k.shift ? redo : undo) = true;
        if (k.key == 'y') redo = true;
    }
    return undo ? HistoryKey::Undo : redo ? HistoryKey::Redo : HistoryKey::None;
}

std::optional<tools::Tool> tool_key(std::span<const KeyPress> pressed) {
    using tools::Tool;
    static constexpr std::pair<char, Tool> kKeys[] = {
        {'v', Tool::Select}, {'a', Tool::Direct}, {'p', Tool::Pen},      {'l', Tool::LinePen},
        {'o', Tool::Ellipse}, {'m', Tool::Shapes}, {'b', Tool::Brush},    {'t', Tool::Type},
        {'h', Tool::Hand},   {'g', Tool::Gradient}, {'i', Tool::Eyedropper},
    };
    std::optional<Tool> tool;
    // The outer loop walks the table, not the presses, so table order decides: G and V in one pass
    // give Gradient, whichever came first. Shift is not looked at.
    for (const auto& [key, code] : kKeys)
        if (std::ranges::any_of(pressed, [&](const KeyPress& k) { return !k.ctrl && k.key == key; })) tool = code;
    return tool;
}

// The targets are optionals tested for presence, so a target at index 0 counts as well.
bool editing_text(const document::Document& page) {
    return page.edit_text || page.edit_para || page.edit_cell;
}

// ---- Caret blink --------------------------------------------------------------------------------

CaretKey caret_key_of(const document::Document& page, std::size_t index) {
    CaretKey k;
    k.text = page.edit_text;
    k.para = page.edit_para;
    if (page.edit_cell) k.cell = page.edit_cell->table;
    // The page index is part of the key, so the same caret position on another page compares as
    // different.
    k.page = index;
    k.caret = page.caret;
    k.anchor = page.anchor;
    return k;
}

bool caret_shown(const document::Document& page) { return editing_text(page) || page.full_text; }

// Reduces the elapsed time to a place within one period and returns the time left in that phase.
// At 1.30 s, t is 0.24, so the caret is visible for another 0.29 s; at 0.80 s it is hidden for
// another 0.26 s.
Blink caret_blink(bool shown, double elapsed) {
    // A default Blink has no repaint_after, so a page without a caret schedules no redraw.
    if (!shown) return {};
    double t = std::fmod(elapsed, kBlinkPeriod);
    // An infinite or NaN elapsed time makes fmod return NaN, which would fail every comparison
    // below; the blink starts over instead.
    if (!std::isfinite(t)) t = 0;
    // fmod keeps the sign of its first argument, so -0.2 becomes 0.86 here.
    if (t < 0) t += kBlinkPeriod;
    const bool visible = t < kBlinkVisible;
    const double next = visible ? kBlinkVisible - t : kBlinkPeriod - t;
    // Just before a phase change the remainder can be close to zero; the lower bound keeps such
    // redraws from following each other without a pause.
    return {visible, std::max(next, kMinBlinkRepaint)};
}

// ---- The page stack -----------------------------------------------------------------------------

page::Margins shown_margins(const page::PageLayout& layout, std::size_t current) {
    page::Margins m = layout.margins;
    // Indices count from 0, so the exchange falls on the second, fourth and so on. It works on a
    // copy and leaves the layout as it is.
    if (layout.two_sided && current % 2 == 1) std::swap(m.left, m.right);
    return m;
}

// Inverts screen = offset + zoom * page, so zoom must not be zero. With a work edge at 100, an
// offset of 40 and a zoom of 2, the edge lies at 30 on the page.
geom::Rect visible_page_rect(const view::Viewport& v) {
    return {(v.work.x0 - v.offset.x) / v.zoom, (v.work.y0 - v.offset.y) / v.zoom, (v.work.x1 - v.offset.x) / v.zoom,
            (v.work.y1 - v.offset.y) / v.zoom};
}

namespace {

// How far to move a page's extent [lo, hi] so that it shows in [a0, a1] with the inset kept.
double scroll_delta(double lo, double hi, double a0, double a1) {
    // A page that already fits entirely is left alone, even when it is nearer to an edge than the
    // inset.
    if (lo >= a0 && hi <= a1) return 0;
    const double b0 = a0 + kScrollInset, b1 = a1 - kScrollInset;
    // A page too long for the inset area, or starting before it, is aligned by its start;
    // otherwise its end is pulled in. In an area of 0 to 800, a page at 700 to 900 moves by 776 -
    // 900 = -124. The floor of 1.0 covers areas smaller than the two insets.
    if (hi - lo > std::max(b1 - b0, 1.0) || lo < b0) return b0 - lo;
    return b1 - hi;
}

std::uint32_t index32(std::size_t i) { return std::uint32_t(std::min<std::size_t>(i, UINT32_MAX)); }

}  // namespace

// Expects v.offset to be still that of page p, and leaves it as that of page c. When c is not
// among the shown pages the offset is not shifted, so before any spread centring c takes the place
// where p was.
std::optional<PageFlip> bring_into_view(view::Viewport& v, std::size_t c, std::size_t p, std::size_t n, double w,
                                        double h, bool spread, double now) {
    std::optional<PageFlip> flip;
    const std::vector<std::uint32_t> shown =
        view::stack_visible_pages(visible_page_rect(v), index32(p), index32(n), spread, w, h);
    if (std::ranges::find(shown, index32(c)) != shown.end()) {
        const geom::Point at = view::stack_page_origin(index32(c), index32(p), spread, w, h);
        // Moving the offset to c's origin comes first: it keeps c where it already stands on the
        // screen, and the scrolling below then measures from that place.
        v.offset.x += v.zoom * at.x;
        v.offset.y += v.zoom * at.y;
        v.offset.x += scroll_delta(v.offset.x, v.offset.x + w * v.zoom, v.work.x0, v.work.x1);
        v.offset.y += scroll_delta(v.offset.y, v.offset.y + h * v.zoom, v.work.y0, v.work.y1);
    } else if (std::ranges::all_of(shown, [&](std::uint32_t i) { return i == index32(p); })) {
        flip = PageFlip{now, c > p ? 1.0 : -1.0, p};
    }
    if (spread) {
        // The span is relative to the current page's left edge, with 12 between the pages. Index 0
        // stands alone, odd indices have their partner to the right, other even ones to the left.
        // For w = 600 the spans are 0 to 600, 0 to 1212 and -612 to 600.
        std::pair<double, double> span{0, w};
        if (c % 2 == 1)
            span = {0, 2 * w + 12};
        else if (c != 0)
            span = {-(w + 12), w};
        v.content_span = span;
        // Centring replaces the horizontal scroll only when the whole span fits. With w = 600,
        // zoom 1 and a centre of 500, index 1 gets the offset -106 and index 2 gets 506, exactly
        // 612 apart, so the spread stays put when the current page changes within it.
        if (v.work.width() >= (span.second - span.first) * v.zoom) {
            const double centre = v.anchor_x.value_or(v.work.x0 + v.work.width() / 2);
            v.offset.x = centre - (span.first + span.second) / 2 * v.zoom;
        }
    }
    return flip;
}

void end_text_editing(document::Document& page) {
    page.edit_text.reset();
    page.edit_para.reset();
    page.edit_cell.reset();
    page.edit_path.clear();
    page.cell_range.reset();
    // The primary index is checked against the object count before use, and get_if yields null for
    // other kinds of object; in both cases the selection stays.
    if (page.primary && *page.primary < page.objects.size()) {
        const auto* frame = page.objects[*page.primary].get_if<document::ParagraphText>();
        if (frame && frame->frame.kind.is_page()) {
            page.primary.reset();
            page.selection.clear();
            page.selected_anchors.clear();
        }
    }
}

// ---- Master objects -----------------------------------------------------------------------------

MasterBehind master_behind_for(std::span<const ui::Page> pages, const ui::Shell& shell, bool two_sided,
                               const text::FontLibrary& fonts, std::size_t index,
                               document::MasterObjectCache& cache) {
    MasterBehind out;
    if (index >= pages.size()) return out;
    // The lambda spells out its reference return type, since a deduced one would copy the string
    // at each call.
    const document::Document* master = document::master_for_page(
        index, [&](std::size_t i) -> const std::optional<std::string>& { return pages[i].doc.master; },
        shell.masters, two_sided, shell.master_edit.has_value());
    if (!master) return out;
    out.master = master;
    // Page numbers count from 1, hence index + 1; both numbers are capped before narrowing so that
    // they cannot wrap.
    out.objects = cache.get(*master, unsigned(std::min<std::size_t>(index + 1, UINT32_MAX)),
                            unsigned(std::min<std::size_t>(pages.size(), UINT32_MAX)), fonts);
    out.embedded = master->embedded_font_data();
    return out;
}

// ---- What the window shows -----------------------------------------------------------------------

ShownCanvas::Tile ShownCanvas::tile_of(const tiles::Placed& p) {
    // A tile without a raster is recorded as 0 by 0, so it compares as changed once a raster with
    // a real size arrives.
    return {p.id, p.generation, p.x, p.y, p.raster ? p.raster->width : 0, p.raster ? p.raster->height : 0};
}

bool ShownCanvas::same(std::span<const tiles::Placed> placed, const vg::Color& base, int width, int height,
                       std::uint64_t textures) const {
    // Before the first keep nothing matches. The size test must also come before the loop, which
    // indexes tiles_ by the positions of placed; the same tiles in another order count as a
    // change.
    if (!kept_ || !(base == base_) || width != width_ || height != height_ || textures != textures_ ||
        placed.size() != tiles_.size())
        return false;
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (!(tile_of(placed[i]) == tiles_[i])) return false;
    return true;
}

// Stores exactly what same compares; a value added to one must be added to the other.
void ShownCanvas::keep(std::span<const tiles::Placed> placed, const vg::Color& base, int width, int height,
                       std::uint64_t textures) {
    kept_ = true;
    tiles_.clear();
    for (const tiles::Placed& p : placed) tiles_.push_back(tile_of(p));
    base_ = base;
    width_ = width;
    height_ = height;
    textures_ = textures;
}

// ---- Diagnostics --------------------------------------------------------------------------------

std::string duration_text(std::chrono::nanoseconds d) {
    // A negative duration counts as zero and gives "0ns".
    const std::uint64_t ns = std::uint64_t(std::max<std::int64_t>(d.count(), 0));
    struct Unit {
        std::uint64_t size;
        int digits;
        const char* name;
    };
    static constexpr Unit kUnits[] = {
        {1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "\u00b5s"}, {1, 0, "ns"}};
    for (const Unit& u : kUnits) {
        // Relies on the units running from largest to smallest; the last one is taken even for 0.
        if (ns < u.size && u.size != 1) continue;
        std::string out = std::to_string(ns / u.size);
        if (u.digits > 0) {
            // The remainder is padded to the unit's digits, or its leading zeros would be lost:
            // 2,000,050,000 ns gives "000050000" and so "2.00005s".
            std::string rest = fmt::format("{:0{}}", ns % u.size, u.digits);
            while (!rest.empty() && rest.back() == '0') rest.pop_back();
            if (!rest.empty()) out += "." + rest;
        }
        return out + u.name;
    }
    return "0ns";
}

std::optional<std::string> slow_frame_report(const Phases& phases) {
    std::chrono::nanoseconds total{0};
    for (const auto& [name, d] : phases) total += d;
    // The cast drops the fraction, so 30.9 ms counts as 30 and is not reported.
    if (std::chrono::duration_cast<std::chrono::milliseconds>(total) < kSlowFrame) return std::nullopt;
    std::string lines;
    for (const auto& [name, d] : phases) {
        // Short phases are left out of the list but remain in the total, so the listed times can
        // add up to less.
        if (d < std::chrono::milliseconds(1)) continue;
        if (!lines.empty()) lines += '\n';
        lines += fmt::format("  {}: {}", name, duration_text(d));
    }
    return fmt::format("[PAGERA_PROFILE] slow frame {}\n{}\n", duration_text(total), lines);
}

std::string dirty_report(std::size_t index, const document::Document& a, const document::Document& b) {
    using history::same;
    // The flag means equal, so the names reported are those whose flag is false.
    const std::pair<const char*, bool> fields[] = {
        {"objects", same(a.objects, b.objects)},
        {"guides", same(a.guides, b.guides)},
        {"background", same(a.background, b.background)},
        {"page_size", a.page_size == b.page_size},
        {"page_custom", same(a.page_custom, b.page_custom)},
        {"body_text", a.body_text == b.body_text},
        {"body_template", same(a.body_template, b.body_template)},
        {"orientation", a.orientation == b.orientation},
        {"master", a.master == b.master},
        {"wrap_objects", a.wrap_objects == b.wrap_objects},
        {"body_no_wrap", a.body_no_wrap == b.body_no_wrap},
        {"brushes", same(a.brushes, b.brushes)},
        {"named_styles", same(a.named_styles, b.named_styles)},
        {"embedded_fonts", a.embedded_fonts.size() == b.embedded_fonts.size()},
    };
    std::string names;
    for (const auto& [name, equal] : fields) {
        if (equal) continue;
        if (!names.empty()) names += ", ";
        names += fmt::format("\"{}\"", name);
    }
    if (names.empty()) return {};
    std::string out = fmt::format("[PAGERA_DIRTY] page {} differs from baseline: [{}]\n", index, names);
    // Objects are paired by index, which is done only for equal counts; otherwise just the two
    // counts are given, the baseline's first.
    if (a.objects.size() == b.objects.size()) {
        for (std::size_t i = 0; i < a.objects.size(); ++i)
            if (!same(a.objects[i], b.objects[i]))
                out += fmt::format("[PAGERA_DIRTY]   obj {} ({}) differs\n", i, a.objects[i].label());
    } else {
        out += fmt::format("[PAGERA_DIRTY]   objects len {} -> {}\n", b.objects.size(), a.objects.size());
    }
    return out;
}

}  // namespace app
