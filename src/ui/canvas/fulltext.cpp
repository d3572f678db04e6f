/*
 * Lays out the full-text column, applies the user's scrolling, block steps and pointer actions to
 * it, and drives the scroll bars of both the column and the ordinary page view. The event step and
 * the column's bar read the same `FullTextColumn`, which compares page contents once per pass and
 * otherwise hands back the blocks it has. Focus changes go through `immersive_focus`, which may
 * switch the current page. In the ordinary view it is scrolling that can switch the page, with the
 * view's offset corrected so that the picture stays still.
 */
#include "ui/canvas/fulltext.h"

#include "editing/para_edit.h"
#include "model/view.h"
#include "text/text.h"
#include "ui/shell/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>

namespace ui {

// ---- The column -------------------------------------------------------------------------------

double FullTextColumn::scale(double W, double column_width) {
    // A width of 1096 and a column of 500 give 1000 / 500 = 2. The two lower bounds keep the
    // result positive and the divisor away from zero.
    return std::max(W - 96, 40.0) / std::max(column_width, 1.0);
}

// `current` must be a valid index, as it is used before any check. The returned span points into
// `blocks_`, so a later call that remakes the blocks can invalidate it.
std::span<const immersive::Placed> FullTextColumn::blocks(std::span<const Page> pages, std::size_t current,
                                                          const page::PageLayout& layout,
                                                          const text::FontLibrary& fonts, double W) {
    const double column = immersive::page_column_width(pages[current].doc, layout, current);
    const double s = scale(W, column);
    // The views point into the page list: while it stays in its memory at its length, every view
    // points where it did (what the pages hold is compared below).
    const bool same_list = views_.size() == pages.size() && (pages.empty() || views_.front() == &pages.front().doc);
    bool same = valid_ && s == scale_ && column == column_ && same_list;
    // Runs once per pass. A later call in the same pass with the same scale, column width and page
    // list returns the blocks without looking at page contents, so an edit made in between shows
    // only after `begin_pass`.
    if (!checked_) {
        const std::optional<std::span<const std::size_t>> looked = watch_.look(
            pages.size(), current, [&](std::size_t i) -> const document::Document& { return pages[i].doc; });
        if (same) {
            // Three outcomes: no value means the blocks could not be kept and are made in full
            // below, true means they were updated and counts as a making, false means they stand
            // as they are.
            const std::optional<bool> changed = immersive::refresh(views_, fonts, column, s, cache_, blocks_, looked);
            same = changed.has_value();
            if (changed.value_or(false)) ++made_;
        }
    }
    if (!same) {
        views_.clear();
        for (const Page& p : pages) views_.push_back(&p.doc);
        blocks_ = immersive::placements(views_, fonts, column, s, cache_, std::move(blocks_));
        scale_ = s;
        column_ = column;
        valid_ = true;
        ++made_;
    }
    checked_ = true;
    return blocks_;
}

// ---- Focus and events -------------------------------------------------------------------------

void immersive_focus(std::vector<Page>& pages, std::size_t& current, std::size_t target, immersive::Path path,
                     std::size_t pos) {
    // The view settings travel with the focus, so the column keeps its mode, theme and scroll
    // position when another page becomes current. An empty path still switches the page but leaves
    // its selection and caret alone.
    if (target < pages.size() && target != current && current < pages.size()) {
        const document::Document& from = pages[current].doc;
        document::Document& to = pages[target].doc;
        to.full_text = from.full_text;
        to.full_text_theme = from.full_text_theme;
        to.full_text_scroll = from.full_text_scroll;
        to.full_text_inset = from.full_text_inset;
        to.show_columns = from.show_columns;
        to.show_invisibles = from.show_invisibles;
        current = target;
    }
    if (path.empty() || current >= pages.size()) return;
    document::Document& doc = pages[current].doc;
    // Read before `path` is moved from below. The first element is the top-level block, which is
    // what gets selected, while the whole path names the edited place inside it.
    const std::size_t top = path.front();
    doc.select_only(top);
    doc.edit_para = top;
    doc.edit_path = std::move(path);
    para_edit::set_cursor(doc, pos);
}

double page_scroll_step(double H, double canvas_top) {
    return std::max(H - (canvas_top + immersive::kTopGap) - immersive::kBottomBand, 40.0);
}

namespace {

// A target that would make another page current is not taken while a master page is edited.
bool may_focus(const immersive::Target& t, std::size_t current, const Shell& shell) {
    return !shell.master_edit || t.page == current;
}

}  // namespace

void full_text_events(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                      const text::FontLibrary& fonts, const Shell& shell, double W, double H,
                      const std::optional<FullTextEvent>& event, bool carried, FullTextColumn& column) {
    // One set of blocks serves the whole step, laid out for the page that is current on entry,
    // even if a focus change below makes another page current.
    const std::span<const immersive::Placed> blocks = column.blocks(pages, current, layout, fonts, W);
    const double s = column.last_scale();

    // Done before the event is examined, so a page change without any event still brings the
    // column to the new page's top.
    if (carried) {
        document::Document& doc = pages[current].doc;
        doc.full_text_scroll = immersive::page_top_scroll(blocks, current);
        immersive::scroll_by(doc, blocks, 0, W, H);
    }
    if (!event || event->kind == FullTextEvent::Kind::None) return;

    {
        document::Document& doc = pages[current].doc;
        // The wheel amount is negated and page steps are not: a `scroll_delta` of 30 scrolls by
        // -30, while one positive page step scrolls by a positive distance.
        if (event->scroll_delta != 0) immersive::scroll_by(doc, blocks, -event->scroll_delta, W, H);
        if (event->page_scroll_steps != 0)
            immersive::scroll_by(doc, blocks, event->page_scroll_steps * page_scroll_step(H, doc.full_text_inset), W,
                                 H);
    }

    // Block steps, else page steps, one step at a time from the edited block.
    const bool by_block = event->block_steps != 0;
    const std::int32_t steps = by_block ? event->block_steps : event->page_steps;
    std::optional<immersive::Target> target;
    // The edited path is copied only for a step: a pointer move alone allocates nothing.
    immersive::Current at{current, steps != 0 ? immersive::editing_path(pages[current].doc) : std::nullopt};
    // Each step starts from where the last one landed, and only the final target gets the focus.
    // If three steps are asked for and the third finds nothing, the second target is used.
    for (std::int32_t i = 0, n = std::abs(steps); i < n; ++i) {
        const int dir = steps > 0 ? 1 : -1;
        auto next = by_block ? immersive::nav_block(blocks, at, dir) : immersive::nav_page(blocks, at, dir);
        if (!next) break;
        at = {next->page, next->path};
        target = std::move(next);
    }
    if (target && may_focus(*target, current, shell))
        immersive_focus(pages, current, target->page, std::move(target->path), target->pos);

    if (event->kind != FullTextEvent::Kind::Pointer) return;
    // Looked up again, because the focus change above may have made another page current.
    document::Document& doc = pages[current].doc;
    if (event->pressed) {
        auto hit = immersive::hit(doc, blocks, event->x, event->y, s);
        if (hit && !hit->path.empty() && may_focus(*hit, current, shell))
            immersive_focus(pages, current, hit->page, std::move(hit->path), hit->pos);
    } else if (event->dragged) {
        auto hit = immersive::hit(doc, blocks, event->x, event->y, s);
        // A drag extends the selection only within the block being edited. Over another block or
        // page the selection stays as it was.
        if (hit && hit->page == current && immersive::editing_path(doc) == hit->path) para_edit::select_to(doc, hit->pos);
    }
}

// ---- Scroll bars ------------------------------------------------------------------------------

StackSpan scroll_stack_span(std::size_t current, std::size_t count, bool focus, bool master_edit, bool spread,
                            double page_w, double page_h, double zoom) {
    if (master_edit || focus || count < 2) return {0, 0, page_w, page_h};
    const geom::Rect r = view::stack_span(std::uint32_t(std::min<std::size_t>(current, UINT32_MAX)),
                                          std::uint32_t(std::min<std::size_t>(count, UINT32_MAX)), spread, page_w,
                                          page_h);
    // The 18 is divided by the zoom because the span is in page units and is scaled again when
    // used: at zoom 2 it is 9 units, which comes back as 18 on screen.
    return {r.x0, r.y0 - 18 / std::max(zoom, 0.01), r.width(), r.height()};
}

namespace {

// Caps instead of wrapping: an index of 2^32 becomes `UINT32_MAX`, not 0.
std::uint32_t index32(std::size_t i) { return std::uint32_t(std::min<std::size_t>(i, UINT32_MAX)); }

}  // namespace

std::optional<std::size_t> page_scrolled_to(const view::Viewport& view, std::size_t current, std::size_t count,
                                            bool spread, double page_w, double page_h) {
    // Written as a negated comparison so that a NaN zoom is turned away along with zero and
    // negative ones.
    if (count < 2 || current >= count || !(view.zoom > 0)) return std::nullopt;
    const geom::Point a = view.to_page(view.work.x0, view.work.y0), b = view.to_page(view.work.x1, view.work.y1);
    const geom::Rect seen{a.x, a.y, b.x, b.y};
    const std::vector<std::uint32_t> shown =
        view::stack_visible_pages(seen, index32(current), index32(count), spread, page_w, page_h);
    if (shown.empty() || std::ranges::find(shown, index32(current)) != shown.end()) return std::nullopt;
    const double mx = (seen.x0 + seen.x1) / 2, my = (seen.y0 + seen.y1) / 2;
    // Squared distance from the view's middle to the page's rectangle, zero inside it. For a page
    // spanning 100 to 300 across, a middle at 350 gives dx = 50 and one at 200 gives 0. The square
    // orders pages as the true distance would, so no root is needed.
    const auto distance = [&](std::uint32_t i) {
        const geom::Point o = view::stack_page_origin(i, index32(current), spread, page_w, page_h);
        const double dx = std::max({o.x - mx, mx - (o.x + page_w), 0.0});
        const double dy = std::max({o.y - my, my - (o.y + page_h), 0.0});
        return dx * dx + dy * dy;
    };
    return *std::ranges::min_element(shown, {}, distance);
}

void follow_scroll(std::span<const Page> pages, std::size_t& current, const page::PageLayout& layout, Shell& shell,
                   view::Viewport& view) {
    if (current >= pages.size() || shell.master_edit) return;
    const document::Document& doc = pages[current].doc;
    if (doc.full_text || doc.focus) return;
    const auto [w, h] = doc.page_dims(layout);
    const auto to = page_scrolled_to(view, current, pages.size(), shell.spread_view, w, h);
    if (!to) return;
    // The new page's origin is measured relative to the old current page, so it must be taken
    // before `current` changes. At zoom 2, an origin 800 units down adds 1600 to the vertical
    // offset, which puts the new page's own origin where it was already drawn.
    const geom::Point at = view::stack_page_origin(index32(*to), index32(current), shell.spread_view, w, h);
    view.offset.x += view.zoom * at.x;
    view.offset.y += view.zoom * at.y;
    current = *to;
    shell.view_page = current;
}

void scroll_bars(ImGuiContext* ctx, std::vector<Page>& pages, std::size_t current, const page::PageLayout& layout,
                 const text::FontLibrary& fonts, const Shell& shell, view::Viewport& view, const Rect& canvas,
                 FullTextColumn& column) {
    if (!(canvas.width() > 1)) return;
    ImGui::SetCurrentContext(ctx);
    document::Document& doc = pages[current].doc;
    if (doc.full_text) {
        const ImVec2 screen = ImGui::GetIO().DisplaySize;
        const double W = screen.x, H = screen.y;
        const auto blocks = column.blocks(pages, current, layout, fonts, W);
        const immersive::ScrollMetrics m = immersive::scroll_metrics(blocks, doc, H);
        const Rect bar{canvas.x1 - 11, canvas.y0, canvas.x1, canvas.y1};
        if (auto v = scrollbar(ctx, "imm_vscroll", bar, true, m.content, m.visible, m.offset))
            immersive::set_scroll(doc, blocks, *v, W, H);
        return;
    }
    const auto [w, h] = doc.page_dims(layout);
    const StackSpan span = scroll_stack_span(current, pages.size(), doc.focus, shell.master_edit.has_value(),
                                             shell.spread_view, w, h, view.zoom);
    const view::ScrollSpan vs = view.v_scroll_span(span.top, span.top + span.height);
    // The two bars are 11 thick and stop 11 short of the shared corner, so they don't overlap. On
    // an 800 by 600 canvas at the origin this one covers y 22 to 589 and the horizontal one x 22
    // to 789.
    const Rect vbar{canvas.x1 - 11, canvas.y0 + 22, canvas.x1, canvas.y1 - 11};
    // The bar's value is turned back into an offset that puts the span's top that far above the
    // work area's top. With a work top of 50, a value of 200, a span top of -9 and zoom 2, the
    // offset is 50 - 200 + 18 = -132, and the span's top lands at -132 - 18 = -150. The horizontal
    // bar works the same way.
    if (auto v = scrollbar(ctx, "vscroll", vbar, true, vs.content, vs.visible, vs.position))
        view.offset.y = view.work.y0 - *v - span.top * view.zoom;
    const view::ScrollSpan hs = view.h_scroll_span(span.left, span.left + span.width);
    const Rect hbar{canvas.x0 + 22, canvas.y1 - 11, canvas.x1 - 11, canvas.y1};
    if (auto v = scrollbar(ctx, "hscroll", hbar, false, hs.content, hs.visible, hs.position))
        view.offset.x = view.work.x0 - *v - span.left * view.zoom;
}

}  // namespace ui
