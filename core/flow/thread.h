// Threads: paragraph frames that carry one flow id share one story, cut into one chunk per
// frame in page order and, on a page, in object order. The linked frames of one page are
// reflowed every frame; a thread across pages (above all the body) is a paged flow, whose
// overflow past a body frame asks for continuation pages.
//
// Runs name embedded fonts by index into their own page's list. Text moved between pages is
// given the index of the same font in the target page's list (the font is added there when
// missing), so text never changes font or vanishes by moving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "model/document.h"
#include "text/laid_out.h"

namespace text {
class FontLibrary;
struct FontData;
}  // namespace text

namespace thread {

// A top-level paragraph frame of a page.
struct FramePos {
    std::size_t page = 0;
    std::size_t object = 0;
    bool operator==(const FramePos&) const = default;
};

// A caret in a frame's own content.
struct CaretLoc {
    std::size_t page = 0;
    std::size_t object = 0;
    std::size_t pos = 0;
    bool operator==(const CaretLoc&) const = default;
};

// A new page that belongs right after the page at `after` of the list as it stands when the
// requests are inserted one by one in order.
struct Continuation {
    std::size_t after = 0;
    document::Document page;
};

// ---- Linked frames of one page ----

// Every thread of the page, by ascending flow id. `body_no_wrap` is the page's list of objects
// body text does not flow around: body frames are cut around the others, as they are laid out.
void reflow_threads(std::vector<document::Object>& objects, const text::FontLibrary& fonts,
                    std::span<const text::FontData> embedded, std::span<const std::uint32_t> body_no_wrap = {});
// Every thread of a page, body columns cut around its objects as the page lays them out (its
// no-wrap, box-wrap and wrap-margin settings).
void reflow_threads(document::Document& page, const text::FontLibrary& fonts, std::span<const text::FontData> embedded);
// One thread: left alone while one of its frames is edited; the last frame takes what the
// others leave. Frames whose chunk is unchanged keep their layout.
void reflow_one(std::vector<document::Object>& objects, std::uint32_t id, const text::FontLibrary& fonts,
                std::span<const text::FontData> embedded, std::span<const std::uint32_t> body_no_wrap = {});
// Puts frames a and b into a's flow (a new one when a has none); the flow used, none when
// nothing was joined.
std::optional<std::uint32_t> join_flow(std::vector<document::Object>& objects, std::size_t a, std::size_t b);
// The obstacles each frame flows around in its text area: for a body frame its page's wrap
// outlines with 6 points more on every side; none for other frames.
std::vector<std::vector<text_layout::WrapObstacle>> flow_exclusions(std::span<const document::Document* const> pages,
                                                                    std::span<const FramePos> frames);
// The same for one frame.
std::vector<text_layout::WrapObstacle> frame_exclusions(std::span<const document::Document* const> pages,
                                                        const FramePos& frame);
// Whether any frame has an obstacle, looking no further than the first.
bool any_flow_exclusion(std::span<const document::Document* const> pages, std::span<const FramePos> frames);

// ---- Paged flows ----

// The frames of one flow across the pages, in page and object order.
std::vector<FramePos> flow_frames(std::span<const document::Document* const> pages, std::uint32_t flow);

// The frames of every flow across the pages, body frames of pages without body text excepted.
std::map<std::uint32_t, std::vector<FramePos>> paged_flow_frames(std::span<const document::Document* const> pages);

// Refills every paged flow and makes the continuation pages the overflow of a flow ending in a
// body frame needs, filled. A page that would take nothing is not made: the rest stays in the
// flow's last frame.
std::vector<Continuation> extend_paged(std::span<document::Document* const> pages, const page::PageLayout& layout,
                                       const std::optional<page::Margins>& margins, const text::FontLibrary& fonts,
                                       std::span<const text::FontData> embedded);
// Refills every paged flow over its frames; never makes pages.
void reflow_paged(std::span<document::Document* const> pages, const text::FontLibrary& fonts,
                  std::span<const text::FontData> embedded);
// A page after `tmpl` holding body frames of the flow, the first with `content`. A template
// without a body gives the margins' frame.
document::Document continuation_page_with(const document::Document& tmpl, const page::PageLayout& layout,
                                          const std::optional<page::Margins>& margins, std::size_t index,
                                          std::uint32_t flow, std::uint32_t first_id, richtext::RichText content);
// Settles the flow of frame (p, o) after an edit with the caret at c in it; where the caret
// is now. None for a frame in no flow of two frames or more.
std::optional<CaretLoc> flow_edit_paged(std::span<document::Document* const> pages, std::size_t p, std::size_t o,
                                        std::size_t c, const text::FontLibrary& fonts,
                                        std::span<const text::FontData> embedded);

// The same when it can be settled near the edit: the frames from the one before the edited
// paragraph's on are cut again until one starts where it did (text after it unchanged, so
// every later frame would be cut as it is), or to the flow's end when its last frame keeps
// what it is given. None when the whole flow must be settled: a flow not only of body
// frames, or an end that overflows into new pages.
std::optional<CaretLoc> flow_edit_near(std::span<document::Document* const> pages, std::size_t p, std::size_t o,
                                       std::size_t c, const text::FontLibrary& fonts,
                                       std::span<const text::FontData> embedded);

}  // namespace thread
