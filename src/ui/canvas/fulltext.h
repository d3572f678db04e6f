// What the user did in the full-text column, applied after the canvas, and the scroll bars of
// the canvas and of the column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/page.h"
#include "model/page_watch.h"
#include "render/immersive.h"
#include "ui/shell/layout.h"
#include "ui/shell/shell.h"

struct ImGuiContext;
namespace text {
class FontLibrary;
}
namespace view {
struct Viewport;
}

namespace ui {

// Filled by the canvas in full-text mode.
struct FullTextEvent {
    enum class Kind : std::uint8_t { Navigation = 0, Pointer = 1, None = 2 };
    Kind kind = Kind::None;
    double scroll_delta = 0;  // points
    float x = 0, y = 0;       // pointer, screen points
    std::int32_t page_scroll_steps = 0;  // positive forward
    std::int32_t block_steps = 0;
    std::int32_t page_steps = 0;
    bool pressed = false;
    bool dragged = false;
};

// The column's layout, shared by the event step and the scroll bar of a pass and kept from pass
// to pass: the blocks are made again only when the pages' frames, the fonts, the column width
// or the scale changed, and are then the same as made afresh.
class FullTextColumn {
public:
    // The reading scale for a screen rectangle W wide: max(W − 96, 40) ÷ max(column width, 1).
    static double scale(double W, double column_width);

    // A new pass: the pages are compared with the blocks before these are used again. Called
    // every pass; after a pass that did not look at the pages, the next look reads them all.
    void begin_pass() {
        if (!checked_) watch_.forget();
        checked_ = false;
    }

    // The blocks of all pages at the current page's column width and the scale of a screen W
    // wide.
    std::span<const immersive::Placed> blocks(std::span<const Page> pages, std::size_t current,
                                              const page::PageLayout& layout, const text::FontLibrary& fonts,
                                              double W);
    double last_scale() const { return scale_; }
    // The pages the blocks were made of, as `blocks` last saw them.
    std::span<const document::Document* const> views() const { return views_; }
    // How many times the blocks were made.
    std::size_t made() const { return made_; }

private:
    immersive::LayoutCache cache_;
    document::PageWatch watch_;
    std::vector<const document::Document*> views_;
    std::vector<immersive::Placed> blocks_;
    double scale_ = 0, column_ = 0;
    bool valid_ = false;
    bool checked_ = false;  // compared with the pages in this pass
    std::size_t made_ = 0;
};

// Moves the full-text focus to a block: page `target` takes over the view of the current page
// and becomes current (when it is another valid page); a non-empty path is then selected and
// edited with the caret at `pos`.
void immersive_focus(std::vector<Page>& pages, std::size_t& current, std::size_t target, immersive::Path path,
                     std::size_t pos);

// The pass's full-text step over a screen W × H, the column's area as the frame draws it.
// `carried`: the page changed in this pass from a page in full-text mode. A target on another
// page is not taken while a master page is edited (its page is set aside, and the list must not
// move under it).
void full_text_events(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                      const text::FontLibrary& fonts, const Shell& shell, double W, double H,
                      const std::optional<FullTextEvent>& event, bool carried, FullTextColumn& column);

// One page-scroll step of the column: one visible height less its margins, at least 40.
double page_scroll_step(double H, double canvas_top);

// The span the editing view's scroll bars show: the page stack with its left, top offset and
// extent, or the current page alone with one page, in focus mode or while a master is edited.
struct StackSpan {
    double left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const StackSpan&, const StackSpan&) = default;
};
StackSpan scroll_stack_span(std::size_t current, std::size_t count, bool focus, bool master_edit, bool spread,
                            double page_w, double page_h, double zoom);

// The page to make current once the view no longer shows the current page at all (the user
// scrolled away from it): of the pages the view shows, the one nearest the view's middle. None
// while any of the current page shows, or when the view shows no page.
std::optional<std::size_t> page_scrolled_to(const view::Viewport& view, std::size_t current, std::size_t count,
                                            bool spread, double page_w, double page_h);

// The current page follows the scrolled editing view (`page_scrolled_to`), without moving
// anything on screen: the view is re-based on the new page, which the shell's `view_page` tells
// the frame's page change. Not in full-text or focus mode, nor while a master page
// is edited: those show one page.
void follow_scroll(std::span<const Page> pages, std::size_t& current, const page::PageLayout& layout, Shell& shell,
                   view::Viewport& view);

// The pass's scroll bars, only for a canvas wider than 1 point. The column's bar measures the
// column over the whole screen, as the frame draws it.
void scroll_bars(ImGuiContext* ctx, std::vector<Page>& pages, std::size_t current, const page::PageLayout& layout,
                 const text::FontLibrary& fonts, const Shell& shell, view::Viewport& view, const Rect& canvas,
                 FullTextColumn& column);

}  // namespace ui
