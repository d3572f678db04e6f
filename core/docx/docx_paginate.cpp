// Imported body text into pages: laid out once and cut into frame-sized chunks, which are then
// handed out frame by frame to new pages whose body frames thread one flow.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "docx/docx_import.h"
#include "flow/story.h"

namespace docx_import {

namespace {

constexpr double kColumnGap = 12;

document::ParagraphText body_frame(const page::BodyRect& area, richtext::RichText content) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Page{area.w};
    f.frame.height = area.h;
    f.frame.inset = 0;
    f.frame.columns = 1;
    f.frame.column_gap = kColumnGap;
    f.content = std::move(content);
    f.xform = geom::Affine::translate(area.x, area.y);
    // Every body frame carries the same flow number; the ids and the has_next and has_prev flags
    // set in paginate_body give the order within it.
    f.flow = 1;
    return f;
}

richtext::RichText empty_text() {
    richtext::RichText t;
    t.paragraphs.emplace_back();
    return t;
}

}  // namespace

std::vector<document::Document> paginate_body(std::vector<richtext::Paragraph> body, const text::FontLibrary& fonts,
                                              const page::PageLayout& layout, const page::PageTemplate& tmpl,
                                              double text_width, double text_height, double first_x, double first_y,
                                              double page_width, double page_height) {
    // A template without body areas would drop the text; its pages take the margins' frame.
    const page::PageTemplate templ = tmpl.has_body() ? tmpl : page::PageTemplate{};
    // The first area of page 0 sets the width and height to which all the text is cut, whatever
    // areas later pages have.
    const std::vector<page::BodyRect> first = templ.body_blocks(layout.margins, 0, page_width, page_height);
    // At least 1, because the page count below divides by it.
    const std::size_t per_page = std::max<std::size_t>(first.size(), 1);
    const double col_w = first.empty() ? text_width : first.front().w;
    const double col_h = first.empty() ? text_height : first.front().h;

    // An empty body has no chunk: its frames hold the empty paragraph like any frame past the text.
    std::vector<richtext::RichText> chunks;
    if (!body.empty()) {
        richtext::RichText story;
        story.paragraphs = std::move(body);
        chunks = story::reflow_pages(story, fonts, {}, col_w, col_h);
    }

    // Rounds up, and gives one page even without chunks. Five chunks at two frames per page make
    // (5 + 2 - 1) / 2 = 3 pages with 6 frames, the last of which gets empty_text.
    const std::size_t page_count = (std::max<std::size_t>(chunks.size(), 1) + per_page - 1) / per_page;
    // has_next is worked out from this total, so it relies on each page giving as many areas as
    // page 0.
    const std::size_t total = per_page * page_count;
    std::size_t f = 0;
    std::vector<document::Document> pages;
    pages.reserve(page_count);
    for (std::size_t p = 0; p < page_count; ++p) {
        document::Document& d = pages.emplace_back();
        d.page_size = page::PageSize::Custom;
        // The custom size is stored short side first and the orientation tells which way it lies:
        // a 792 × 612 page is kept as 612 × 792, Landscape. A square page counts as Portrait.
        d.page_custom = {std::min(page_width, page_height), std::max(page_width, page_height)};
        d.orientation = page_width > page_height ? page::Orientation::Landscape : page::Orientation::Portrait;
        d.auto_page = p != 0;
        d.body_template = templ;
        d.body_text = true;

        page::Margins m = layout.margins;
        // p counts from 0, so the second, fourth and later even pages are mirrored: margins of 90
        // left and 54 right become 54 and 90.
        if (layout.two_sided && p % 2 == 1) std::swap(m.left, m.right);
        std::vector<page::BodyRect> areas = templ.body_blocks(m, p, page_width, page_height);
        if (areas.empty()) areas.push_back({m.left, m.top, text_width, text_height});
        for (page::BodyRect area : areas) {
            // Only the very first frame moves to the position the caller gives; it keeps the
            // area's width and height.
            if (f == 0) {
                area.x = first_x;
                area.y = first_y;
            }
            // f runs on across pages and rises once per frame, so each chunk is moved out just
            // once.
            document::ParagraphText frame = body_frame(area, f < chunks.size() ? std::move(chunks[f]) : empty_text());
            // Ids count from 1 through all pages, while seq comes from each page's own counter.
            frame.id = static_cast<std::uint32_t>(f + 1);
            frame.seq = d.next_seq++;
            frame.has_next = f + 1 < total;
            frame.has_prev = f > 0;
            d.objects.emplace_back(std::move(frame));
            ++f;
        }
    }
    return pages;
}

}  // namespace docx_import
