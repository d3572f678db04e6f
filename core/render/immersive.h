// The full-text view: the text of the document's paragraph frames as one scrolling column (only
// the body frames when the document has a body flow, never note areas), laid out at one column
// width and scaled to the window. This module computes the column, its scrolling, hit testing,
// block and page navigation and the status line; scene_build::immersive_stack draws it.
//
// Lengths are logical pixels of the window, except inside a block's laid-out text, which is in
// points of the column layout and drawn scaled by the column scale `s`. The view's state lives
// in run-time fields of the current page: `full_text_scroll` (the scroll offset),
// `full_text_inset` (the top of the area the column may use), `full_text_theme`, and
// `follow_path` / `follow_caret` (what follow_caret last followed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "text/laid_out.h"

namespace text {
class FontLibrary;
}
namespace document {
struct Document;
struct Object;
struct ParagraphText;
}  // namespace document
namespace page {
struct PageLayout;
}

namespace immersive {

// Where a frame lies in its page: index among the page's objects, then among the children of
// each group on the way down.
using Path = std::vector<std::size_t>;

// Fixed geometry of the column, logical pixels.
inline constexpr double kInset = 48;        // left and right inset of text and separators
inline constexpr double kTopGap = 28;       // column origin below the top of the usable area
inline constexpr double kBottomBand = 28;   // after the last block; also left out at the bottom
inline constexpr double kBlockGap = 40;     // above each block: its label and separator
inline constexpr double kSeparatorRise = 18;
inline constexpr double kLabelRise = 38;
inline constexpr double kLabelSize = 11;    // points
inline constexpr double kMinBlockHeight = 11;  // layout units, before scaling
inline constexpr double kMinLayoutWidth = 40;
inline constexpr double kMinColumnWidth = 120;

enum class ImmersiveTheme : std::uint8_t { Colored = 0, Light = 1, Dark = 2 };

// The page's stored theme code; an unknown code is Colored.
ImmersiveTheme theme_of(std::uint8_t code) noexcept;

// One block of the column.
struct Placed {
    text_layout::LaidOut laid;  // the frame's text at the column width, origin at the block's top-left
    Path path;
    // "Page {} · {}" (1-based page, frame label) for the first block of a page, else the label.
    std::string label;
    std::size_t page = 0;
    double top = 0;     // column coordinates: 0 is the top of the column content
    double height = 0;  // on screen: max(laid height, 11) × s

    friend bool operator==(const Placed&, const Placed&) = default;
};

// What the caller is editing: the current page index and the edit path of its edited frame.
struct Current {
    std::size_t page = 0;
    std::optional<Path> path;
};

// A place in the column to move the editing to.
struct Target {
    Path path;
    std::size_t page = 0;
    std::size_t pos = 0;  // flat character position in the frame's text
    friend bool operator==(const Target&, const Target&) = default;
};

struct ScrollMetrics {
    double content = 0;  // content extent
    double visible = 0;  // visible extent
    double offset = 0;   // current offset
    friend bool operator==(const ScrollMetrics&, const ScrollMetrics&) = default;
};

struct Status {
    std::size_t line = 1;
    std::size_t column = 1;
    std::string label;
    friend bool operator==(const Status&, const Status&) = default;
};

using Pages = std::span<const document::Document* const>;

// The column width in points: the page's width under its own size and orientation (else the
// layout's size) less the layout's left and right margins, never below 120.
double page_column_width(const document::Document& page, const page::PageLayout& layout,
                         std::size_t page_index);

// The object at a path through groups, and the paragraph frame there; null when an index is out of
// range or a step before the last meets an object that is not a group.
const document::Object* object_at(const document::Document& page, std::span<const std::size_t> path);
const document::ParagraphText* frame_at(const document::Document& page, std::span<const std::size_t> path);

// The column scale for a view W logical pixels wide, so that text spans from 48 to W − 48:
// max(W − 96, 40) / max(column width, 1).
double column_scale(double view_width, double column_width);

// The column layouts of one call of `placements`, kept for the next. A frame is laid out again
// only when its text, the column width, the fonts (library, page's embedded fonts) or the
// thread's layout settings changed; text that moved between neighbouring frames keeps its
// paragraph layouts. Holds only the frames of the last call. Owned by the caller: one per
// column that is shown (the frame loop and the user interface share it).
class LayoutCache {
public:
    LayoutCache();
    ~LayoutCache();
    LayoutCache(LayoutCache&&) noexcept;
    LayoutCache& operator=(LayoutCache&&) noexcept;
    LayoutCache(const LayoutCache&) = delete;
    LayoutCache& operator=(const LayoutCache&) = delete;

    // Frames held.
    std::size_t size() const noexcept;
    // Frames laid out by the last call of `placements` (the others were reused).
    std::size_t laid_out_last() const noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    friend std::vector<Placed> placements(Pages, const text::FontLibrary&, double, double, LayoutCache&,
                                          std::vector<Placed>);
    friend std::optional<bool> refresh(Pages, const text::FontLibrary&, double, double, LayoutCache&,
                                       std::vector<Placed>&, std::optional<std::span<const std::size_t>>);
};

// The blocks of the column, page by page, in object order within a page. Every block is equal
// to the frame's text laid out afresh; `cache` only saves the work. `last`, the blocks the last
// call with this cache gave, may be handed back: a frame kept as it was then keeps its block
// without a copy of its layout, so that an edit costs little more than its own frame.
std::vector<Placed> placements(Pages pages, const text::FontLibrary& fonts, double column_width, double s,
                               LayoutCache& cache, std::vector<Placed> last = {});

// Brings the blocks the last call of `placements` with the cache gave (at scale `s`) up to date
// when only texts changed: the same frames at the same places with the same seqs and fonts, under
// the same layout settings. Only the changed frames are laid out again and the blocks below them
// moved, so that a keystroke costs its own frame whatever the length of the document. Whether
// any block changed; none when anything else differs, and `placements` must make them again.
// `changed`, when given, names the only pages that may differ from what the last call saw
// (ascending); the others are not read.
std::optional<bool> refresh(Pages pages, const text::FontLibrary& fonts, double column_width, double s,
                            LayoutCache& cache, std::vector<Placed>& blocks,
                            std::optional<std::span<const std::size_t>> changed = std::nullopt);

// Content extent, visible extent (H − (top + 28) − 28, at least 1) and the stored offset.
ScrollMetrics scroll_metrics(std::span<const Placed> blocks, const document::Document& page, double H);
// Stores the wanted offset clamped to [0, largest offset].
void set_scroll(document::Document& page, std::span<const Placed> blocks, double wanted, double W, double H);
// Adds delta to the offset, clamped and stored.
void scroll_by(document::Document& page, std::span<const Placed> blocks, double delta, double W, double H);
// The offset that shows a page's first block (40 above it, at least 0); 0 when the page has none.
double page_top_scroll(std::span<const Placed> blocks, std::size_t page_index);

// The edit path of the frame the page edits: its edit path when that starts at the edited
// top-level object, else that object alone; none when no paragraph frame is edited.
std::optional<Path> editing_path(const document::Document& page);
// The same as a view: of the page's own path, or of `lone` set to the edited frame's index;
// empty when nothing is edited. A frame asking each time allocates nothing.
std::span<const std::size_t> editing_path_view(const document::Document& page, std::size_t& lone);

// Scrolls just enough to show the caret's line, and only when the caret moved or another frame
// is edited since the last call, so that the user may scroll away from a resting caret.
void follow_caret(document::Document& page, std::span<const Placed> blocks, const Current& current, double W,
                  double H, double s);

// The block nearest to a point of the view (the upper one on a tie) and the text position under
// the point; none without blocks.
std::optional<Target> hit(const document::Document& page, std::span<const Placed> blocks, double x, double y,
                          double s);

// The next (dir > 0) or previous block from the edited one, at its start; without an edited
// block the first or the last block. None past either end.
std::optional<Target> nav_block(std::span<const Placed> blocks, const Current& current, int dir);
// The first block of the next or previous page that has blocks.
std::optional<Target> nav_page(std::span<const Placed> blocks, const Current& current, int dir);

// Line and column (from 1) of the caret in the edited frame's plain text, and the frame's label;
// none when nothing is edited or the edit path leads to no paragraph frame.
std::optional<Status> status(const document::Document& page);

// What the status bar shows: "Ln {}, Col {}" and "Page {} · {}" (1-based current page, label);
// "Ln —, Col —" and nothing without a status.
std::pair<std::string, std::string> status_texts(const std::optional<Status>& status, std::size_t current_page);

}  // namespace immersive
