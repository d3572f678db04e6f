// The body: one story flowing through the body frames of consecutive pages, on to pages added
// while it grows and removed again when they fall empty. Everything here reaches the page list
// through `Pages`, which the application's page list and the importers' plain lists implement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "flow/thread.h"
#include "model/document.h"
#include "model/page_watch.h"

namespace text {
class FontLibrary;
struct FontData;
}  // namespace text

namespace body {

using thread::CaretLoc;
using thread::FramePos;

// An ordered page list with a current page.
class Pages {
public:
    virtual ~Pages() = default;
    virtual std::size_t len() const = 0;
    virtual const document::Document& doc(std::size_t i) const = 0;
    virtual document::Document& doc_mut(std::size_t i) = 0;
    virtual void insert(std::size_t i, document::Document doc) = 0;
    virtual void remove(std::size_t i) = 0;
    virtual std::size_t current() const = 0;
    virtual void set_current(std::size_t i) = 0;

    // Pages a … b−1.
    std::vector<const document::Document*> page_docs(std::size_t a, std::size_t b) const;
    std::vector<document::Document*> all_docs_mut();
};

// A plain list of pages.
class PageList final : public Pages {
public:
    PageList() = default;
    explicit PageList(std::vector<document::Document> pages) : pages_(std::move(pages)) {}

    std::size_t len() const override { return pages_.size(); }
    const document::Document& doc(std::size_t i) const override { return pages_[i]; }
    document::Document& doc_mut(std::size_t i) override { return pages_[i]; }
    void insert(std::size_t i, document::Document doc) override;
    void remove(std::size_t i) override;
    std::size_t current() const override { return current_; }
    void set_current(std::size_t i) override { current_ = i; }

    std::vector<document::Document>& pages() { return pages_; }

private:
    std::vector<document::Document> pages_;
    std::size_t current_ = 0;
};

struct BodyDefaults {
    std::size_t font = 0;
    double size = 16.0;
    color::Hsva color;
    page::PageTemplate template_;  // the fallback for a page whose own template has no body
};

using Views = std::span<const document::Document* const>;

std::optional<std::uint32_t> find_body_flow(Views views);
std::uint32_t fresh_flow(Views views);
std::uint32_t max_para_id(Views views);
using thread::flow_frames;
// The last frame on page p or before it, else the first.
std::optional<FramePos> frame_for_page(std::span<const FramePos> frames, std::size_t p);
std::optional<std::size_t> body_frame_index(const document::Document& page);
richtext::RichText body_story(Views views, std::uint32_t flow);

// The layout's margins, left and right exchanged on odd pages of a two-sided layout.
page::Margins mirrored_margins(const page::PageLayout& layout, std::size_t index);

// Gives page i the body frames of its template (or the fallback); the first one's index, 0
// when none was placed.
std::size_t create_body_on(Pages& pages, std::size_t i, const page::PageLayout& layout, const page::Margins& margins,
                           const BodyDefaults& defaults);
// Body frames for every page 0 … n that has none; the first body frame of page n.
std::optional<std::size_t> ensure_body_through(Pages& pages, std::size_t n, const page::PageLayout& layout,
                                               const std::function<page::Margins(std::size_t)>& margins_for,
                                               const BodyDefaults& defaults);

void reflow(Pages& pages, const text::FontLibrary& fonts, std::span<const text::FontData> embedded);
// (pages added, whether one went in before the last page). At most 256 adding passes.
std::pair<std::size_t, bool> paginate(Pages& pages, const page::PageLayout& layout,
                                      const std::optional<page::Margins>& new_margins, const text::FontLibrary& fonts,
                                      std::span<const text::FontData> embedded);
// Whether a page holds nothing but white space in frames and no forced page break.
bool page_empty(const document::Document& page);
// Removes the pages pagination added that fell empty, never the only one.
void remove_empty_auto_pages(Pages& pages);
// Off: every edit settles the whole flow (what settling near an edit must agree with).
inline thread_local bool SETTLE_NEAR = true;
// Settles the body after an edit in object o of the current page with the caret at c; the
// caret's place now. The caret's page is never removed as empty. Most edits are settled near
// the edit (thread::flow_edit_near); the rest settle the whole flow and paginate. With `watch`
// (kept by the caller from one edit to the next), an edit settled near looks for pages fallen
// empty only on the pages around the caret when every text written since the watch's last look
// stands there; a page emptied elsewhere without a text written, in the same edit, is then
// removed by the first edit after it that reads every page.
CaretLoc settle_edit(Pages& pages, std::size_t o, std::size_t c, const page::PageLayout& layout,
                     const std::optional<page::Margins>& new_margins, const text::FontLibrary& fonts,
                     std::span<const text::FontData> embedded, document::PageWatch* watch = nullptr);
// Backspace pressed `count` times at the start of frame o of the current page: the positions
// before it are taken from the end of the flow's earlier frames (a paragraph break joins the
// paragraphs on both sides, across pages), and the body is settled with the caret where the
// deletion ended, which may put it on an earlier page and let the emptied page go. None, and
// nothing changed, for a frame in no flow or at the start of its story.
std::optional<CaretLoc> backspace_before_frame(Pages& pages, std::size_t o, std::size_t count,
                                               const page::PageLayout& layout,
                                               const std::optional<page::Margins>& new_margins,
                                               const text::FontLibrary& fonts,
                                               std::span<const text::FontData> embedded);
void reflow_and_clean(Pages& pages, const page::PageLayout& layout, const std::optional<page::Margins>& new_margins,
                      const text::FontLibrary& fonts, std::span<const text::FontData> embedded);

// ---- Editing the body ----

// The caret where the body of the current page is clicked (page point), filling the body with
// empty paragraphs down to a click below its text.
std::optional<CaretLoc> click_type(Pages& pages, const page::PageLayout& layout, const BodyDefaults& defaults,
                                   const text::FontLibrary& fonts, geom::Point click,
                                   std::span<const text::FontData> embedded);
// The same for a body of several columns: fills until the clicked column reaches the click.
std::optional<CaretLoc> click_into_column(Pages& pages, const text::FontLibrary& fonts,
                                          std::span<const text::FontData> embedded, geom::Point click);
// A new body template for the document, the body story poured into frames made from it.
void apply_body_template(Pages& pages, const page::PageTemplate& tmpl, const page::PageLayout& layout,
                         const std::optional<page::Margins>& new_margins, const BodyDefaults& defaults,
                         const text::FontLibrary& fonts, std::span<const text::FontData> embedded);

}  // namespace body
