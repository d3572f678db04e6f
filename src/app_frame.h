// The steps of the frame that need neither a window nor a toolkit: the keys read outside the
// toolkit pass, the caret blink, the page change (view, page flip, end of text editing), the
// geometry of the page stack, the master objects behind a page and the diagnostics written to
// standard error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/geom.h"
#include "base/vg.h"
#include "model/document.h"
#include "model/page.h"
#include "model/view.h"
#include "text/font_data.h"
#include "tools/tool_states.h"
#include "ui/shell/input.h"

namespace text {
class FontLibrary;
}
namespace tiles {
struct Placed;
}
namespace document {
class MasterObjectCache;
}
namespace ui {
struct Page;
struct Shell;
}  // namespace ui

namespace app {

// ---- Keys that act outside the toolkit pass ---------------------------------------------------

// A key press of one toolkit pass, by the layout's key code (letters as lower-case ASCII).
using KeyPress = ui::KeyPress;

// What the frame reads of the previous toolkit pass before it runs the next one.
struct FrameInput {
    std::vector<KeyPress> pressed;
    bool wants_text_input = false;  // a text field of the interface has the keyboard
};

enum class HistoryKey : std::uint8_t { None, Undo, Redo };

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; undo wins when both are seen.
HistoryKey history_key(std::span<const KeyPress> pressed);
// V A P L O M B T H G I without Ctrl; the last of that list pressed wins.
std::optional<tools::Tool> tool_key(std::span<const KeyPress> pressed);

// The page has a point-text, paragraph-frame or table-cell editing target.
bool editing_text(const document::Document& page);

// ---- Caret blink ------------------------------------------------------------------------------

inline constexpr double kBlinkPeriod = 1.06;
inline constexpr double kBlinkVisible = 0.53;
inline constexpr double kMinBlinkRepaint = 0.02;
// After an input event the window keeps drawing this many frames back to back (the toolkit
// settles hover, popups and tooltips over a few of them); after that an unchanged window draws
// only at the caret's blinks and at this heartbeat, so that an idle window costs next to nothing.
inline constexpr int kSettleFrames = 60;
inline constexpr double kIdleHeartbeat = 2.0;

// Where the caret was when its blink last restarted.
struct CaretKey {
    std::optional<std::size_t> text, para, cell;
    std::size_t page = 0;
    std::size_t caret = 0, anchor = 0;
    friend bool operator==(const CaretKey&, const CaretKey&) = default;
};
CaretKey caret_key_of(const document::Document& page, std::size_t index);

// The caret is drawn while text is edited or the page is in full-text mode.
bool caret_shown(const document::Document& page);

struct Blink {
    bool visible = true;
    std::optional<double> repaint_after;  // seconds; only while the caret is shown
};
// `elapsed`: seconds since the blink restarted.
Blink caret_blink(bool shown, double elapsed);

// ---- The page stack ---------------------------------------------------------------------------

inline constexpr double kScrollInset = 24;

// The layout's margins, left and right exchanged on odd indices of a two-sided layout.
page::Margins shown_margins(const page::PageLayout& layout, std::size_t current);

// The work area in page coordinates of the current page.
geom::Rect visible_page_rect(const view::Viewport& view);

// The page-change animation: when it started (toolkit clock), +1 forward or −1 back, and the
// page it leaves.
struct PageFlip {
    double start = 0;
    double direction = 1;
    std::size_t from = 0;
    friend bool operator==(const PageFlip&, const PageFlip&) = default;
};

// Brings page c into view after a change from page p (n pages of w × h): a page already on
// screen keeps its place and is then scrolled to within 24 points of the work area; one off
// screen while only p shows starts a flip. Spreads set the horizontal span and centre it.
std::optional<PageFlip> bring_into_view(view::Viewport& view, std::size_t c, std::size_t p, std::size_t n,
                                        double w, double h, bool spread, double now);

// Ends the text editing of a page arrived at: editing targets, edit path and table selection;
// the selection too when its primary object is the page's body frame.
void end_text_editing(document::Document& page);

// ---- Master objects ---------------------------------------------------------------------------

// The master page objects drawn behind one page, with the master's own fonts and brushes.
struct MasterBehind {
    const document::Document* master = nullptr;
    std::shared_ptr<const std::vector<document::Object>> objects;
    std::vector<text::FontData> embedded;
    bool empty() const { return !objects || objects->empty(); }
};

// Nothing while a master page is edited or when there are no masters.
MasterBehind master_behind_for(std::span<const ui::Page> pages, const ui::Shell& shell, bool two_sided,
                               const text::FontLibrary& fonts, std::size_t index,
                               document::MasterObjectCache& cache);

// ---- What the window shows -----------------------------------------------------------------------

// The canvas as the window last showed it: its tiles and their places, the colour under them,
// the surface's size, and the count of interface textures made or deleted by then (a texture
// made again can take a deleted one's name, so its name alone does not tell new pixels).
class ShownCanvas {
public:
    // True when these tiles at these places over `base` show what was kept last.
    bool same(std::span<const tiles::Placed> placed, const vg::Color& base, int width, int height,
              std::uint64_t textures) const;
    void keep(std::span<const tiles::Placed> placed, const vg::Color& base, int width, int height,
              std::uint64_t textures);

private:
    struct Tile {
        std::uint64_t id = 0, generation = 0;
        int x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Tile&, const Tile&) = default;
    };
    static Tile tile_of(const tiles::Placed& p);
    bool kept_ = false;
    std::vector<Tile> tiles_;
    vg::Color base_;
    int width_ = 0, height_ = 0;
    std::uint64_t textures_ = 0;
};

// ---- Diagnostics ------------------------------------------------------------------------------

inline constexpr std::chrono::milliseconds kSlowFrame{31};

// The largest unit (s, ms, µs, ns) in which the duration is at least 1, with the rest as
// decimals without trailing zeros: "31.250418ms", "2s", "750ns".
std::string duration_text(std::chrono::nanoseconds d);

using Phases = std::vector<std::pair<const char*, std::chrono::nanoseconds>>;
// The slow-frame report when the phases add up to 31 ms or more, listing the phases of 1 ms or
// more; none otherwise.
std::optional<std::string> slow_frame_report(const Phases& phases);

// The "[PAGERA_DIRTY]" lines for a page against its undo baseline; empty when they are equal.
std::string dirty_report(std::size_t index, const document::Document& page, const document::Document& baseline);

}  // namespace app
