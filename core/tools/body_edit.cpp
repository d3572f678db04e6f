/*
 * Places the caret where a click lands in the body, padding the story with empty paragraphs when
 * the click falls below its text, and swaps the body template under an existing story. Both click
 * functions map the click into a frame, measure the laid-out text, pad the last frame of the flow
 * and settle the flow before measuring again. Settling can move text between frames and change the
 * page list, so frames are looked up again by index or id after it. The template change saves the
 * story first, then removes the old frames, pours the story into new ones and paginates.
 */
#include <algorithm>
#include <cmath>

#include "editing/para_edit.h"
#include "flow/document_frame.h"
#include "flow/document_wrap.h"
#include "flow/story.h"
#include "tools/body.h"

namespace body {

using document::Document;
using document::Object;
using document::ParagraphText;
using richtext::Align;
using richtext::RichText;
using richtext::TextRun;

namespace {

// Bounds the measure, pad and paginate rounds of one click in click_type.
constexpr std::size_t kMaxClickPasses = 300;
// Checked against the paragraphs already added plus those about to be, so a far click stops before
// the round that would exceed it.
constexpr std::size_t kMaxClickParagraphs = 2000;
constexpr std::size_t kMaxColumnParagraphs = 800;
constexpr double kBodyExtra = 6.0;

// The click in the frame's text area; none when the frame's transform has no inverse.
std::optional<geom::Point> local_point(const ParagraphText& f, geom::Point click) {
    // The transform takes frame points to the page, so its inverse brings the click back; taking
    // off the inset makes (0, 0) the corner of the text area.
    const std::optional<geom::Affine> inv = f.xform.inverse();
    if (!inv) return std::nullopt;
    const geom::Point q = inv->apply(click);
    return geom::Point{q.x - f.frame.inset, q.y - f.frame.inset};
}

// The clicked third of the width picks the alignment: with a width of 300, x = 99 gives Left, 100
// gives Center and 200 gives Right. Points outside the frame fall to the nearer side.
Align third(const ParagraphText& f, double x) {
    const double w = f.frame.usable_width();
    if (x < w / 3) return Align::Left;
    if (x < 2 * w / 3) return Align::Center;
    return Align::Right;
}

// The run new empty paragraphs take: the content's last run, else one of the given look.
TextRun template_run(const RichText& content, std::uint64_t font, double size, color::Hsva color) {
    // Only the last paragraph is looked at; when it has no runs the given look applies, even if
    // earlier paragraphs have some.
    if (!content.paragraphs.empty() && !content.paragraphs.back().runs.empty())
        return content.paragraphs.back().runs.back();
    TextRun r;
    r.font = font;
    r.size = size;
    r.color = color;
    return r;
}

double line_estimate(const RichText& content) {
    if (content.paragraphs.empty()) return 19.2;
    const richtext::Paragraph& p = content.paragraphs.front();
    const double size = p.runs.empty() ? 16.0 : p.runs.front().size;
    return std::max(size * p.style.leading, 1.0);
}

// The frame laid out as the body lays it out: around the page's body wrap outlines.
text_layout::LaidOut body_layout(const Document& page, const ParagraphText& f, const text::FontLibrary& fonts,
                                 std::span<const text::FontData> embedded) {
    const std::vector<std::uint32_t> seqs = document::body_wrap_seqs(page.objects, page.body_no_wrap);
    const std::vector<document::WrapOutline> outlines =
        document::body_obstacles_cfg(page.objects, seqs, page.body_wrap_box, page.body_wrap_margin);
    // The result goes to the caller and is not stored in the frame, so code that needs
    // frame->layout still calls relayout.
    return document::layout_wrapped(f, fonts, embedded, outlines, {kBodyExtra, kBodyExtra, kBodyExtra, kBodyExtra});
}

// Rounds to the nearest whole line, never below one: a height of 50 with lines of 19.2 is 2.6, so
// 3, and a height of 0 counts as 1.
std::size_t count_lines(double height, double line) {
    return std::size_t(std::max(std::round(height / line), 1.0));
}

// The pointer leads into the page's own object list, so it must be fetched again after anything
// that may change the pages or their objects. Only o is range-checked; p must be a valid page.
ParagraphText* frame_at(Pages& pages, std::size_t p, std::size_t o) {
    Document& d = pages.doc_mut(p);
    return o < d.objects.size() ? d.objects[o].get_if<ParagraphText>() : nullptr;
}

// The flow's last frame, when it is a paragraph frame.
ParagraphText* last_flow_frame(Pages& pages, std::uint32_t flow) {
    const std::vector<FramePos> frames = flow_frames(pages.page_docs(0, pages.len()), flow);
    if (frames.empty()) return nullptr;
    return frame_at(pages, frames.back().page, frames.back().object);
}

}  // namespace

std::optional<CaretLoc> click_type(Pages& pages, const page::PageLayout& layout, const BodyDefaults& defaults,
                                   const text::FontLibrary& fonts, geom::Point click,
                                   std::span<const text::FontData> embedded) {
    // A page appended to an odd number of pages gets an odd index, the side whose margins are
    // mirrored: after pages 0 to 2 comes page 3. With two pages the next is page 2, which takes
    // the plain margins.
    const std::optional<page::Margins> margins =
        (layout.two_sided && pages.len() % 2 == 1) ? mirrored_margins(layout, 1) : layout.margins;
    std::size_t p = pages.current();
    std::optional<std::size_t> f = body_frame_index(pages.doc(p));
    if (!f) {
        ensure_body_through(pages, p, layout, [&](std::size_t i) { return mirrored_margins(layout, i); }, defaults);
        f = body_frame_index(pages.doc(p));
        if (!f) return std::nullopt;
    }
    ParagraphText* frame = frame_at(pages, p, *f);
    if (!frame) return std::nullopt;
    const double H = frame->layout ? frame->layout->height : 0.0;
    const double L = line_estimate(frame->content);
    // Copied before any padding, so every paragraph this click adds has the same look.
    const TextRun tmpl = template_run(frame->content, defaults.font, 16.0, defaults.color);
    const std::optional<geom::Point> local = local_point(*frame, click);
    if (!local) return std::nullopt;
    const Align align = third(*frame, local->x);
    const std::size_t lines = count_lines(H, L);
    const std::size_t last = lines - 1;
    const std::size_t target = std::size_t(std::max(std::floor(local->y / L), 0.0));
    std::size_t pos = 0;
    if (target <= last) {
        // index_at reads the stored layout, which may be absent, so the frame is laid out first.
        document::relayout(*frame, fonts, embedded);
        pos = frame->layout ? frame->layout->index_at(local->x, local->y) : 0;
        para_edit::align_caret_paragraph_if_empty(frame->content, pos, align);
    } else if (!frame->flow) {
        // Without a flow there are no other frames to settle, so the padding goes straight into
        // this frame: 4 − 2 = 2 paragraphs in the example above.
        pos = para_edit::click_type_pad(frame->content, target - last, align, tmpl);
    } else {
        const std::uint32_t flow = *frame->flow;
        // A line count, where target is an index: target 4 needs 5 lines.
        const std::size_t need = target + 1;
        std::size_t added = 0, passes = 0, prev_w = 0;
        bool prev_added_page = false;
        while (true) {
            const ParagraphText* cur = frame_at(pages, p, *f);
            std::size_t w = 1;
            if (cur) w = count_lines(body_layout(pages.doc(p), *cur, fonts, embedded).height, L);
            // The first test must come first, since need − w is unsigned and would wrap. The last
            // one ends the loop when the previous round added a page without making this frame any
            // longer: the frame is full and more padding would only run on to later pages.
            if (w >= need || passes >= kMaxClickPasses || added + (need - w) > kMaxClickParagraphs ||
                (passes > 0 && prev_added_page && w <= prev_w))
                break;
            added += need - w;
            // The story ends in the flow's last frame, which need not be the clicked one, so the
            // padding is appended there.
            ParagraphText* tail = last_flow_frame(pages, flow);
            if (!tail) break;
            para_edit::click_type_pad(tail->content, need - w, align, tmpl);
            document::mark_changed(*tail);
            prev_added_page = paginate(pages, layout, margins, fonts, embedded).first > 0;
            prev_w = w;
            // Pagination may have changed the page list, so both the page and the frame index are
            // read again.
            p = pages.current();
            f = body_frame_index(pages.doc(p));
            if (!f) break;
            ++passes;
        }
        if (!f) return std::nullopt;
        frame = frame_at(pages, p, *f);
        if (!frame) return std::nullopt;
        // After padding, the caret goes to the end of this frame's text rather than to the point
        // clicked.
        pos = story::flat_len(frame->content);
        para_edit::align_caret_paragraph_if_empty(frame->content, pos, align);
    }
    frame = frame_at(pages, p, *f);
    document::mark_changed(*frame);
    document::relayout(*frame, fonts, embedded);
    return CaretLoc{p, *f, pos};
}

// Pads the flow one paragraph at a time until the clicked column's text reaches the click. None
// when no body frame lies under the click, when the frame has no flow, or when the paragraph limit
// is reached.
std::optional<CaretLoc> click_into_column(Pages& pages, const text::FontLibrary& fonts,
                                          std::span<const text::FontData> embedded, geom::Point click) {
    const std::size_t p = pages.current();
    const Document& page = pages.doc(p);
    const ParagraphText* column = nullptr;
    for (const Object& o : page.objects) {
        const auto* f = o.get_if<ParagraphText>();
        if (!f || !f->frame.kind.is_page()) continue;
        const geom::Rect box = o.bbox();
        // Half-open on both axes, so a click on an edge shared by two columns belongs to one of
        // them only.
        if (box.x0 <= click.x && click.x < box.x1 && box.y0 <= click.y && click.y < box.y1) {
            column = f;
            break;
        }
    }
    if (!column || !column->flow) return std::nullopt;
    const std::uint32_t flow = *column->flow;
    // The id finds the column again after each reflow, when pointers and indices taken earlier may
    // no longer hold.
    const std::uint32_t id = column->id;
    const std::optional<geom::Point> local = local_point(*column, click);
    if (!local) return std::nullopt;
    const Align align = third(*column, local->x);
    const TextRun tmpl = template_run(column->content, page.current_font, page.current_text_size,
                                      page.current_text_color);
    // Used only for comparing with the text height; index_at still gets the unclamped point.
    const double y = std::max(local->y, 0.0);
    reflow(pages, fonts, embedded);
    for (std::size_t filled = 0;; ++filled) {
        std::optional<std::size_t> at;
        const Document& d = pages.doc(p);
        for (std::size_t o = 0; o < d.objects.size() && !at; ++o)
            if (const auto* f = d.objects[o].get_if<ParagraphText>(); f && f->frame.kind.is_page() && f->id == id)
                at = o;
        if (!at) return std::nullopt;
        ParagraphText& col = *frame_at(pages, p, *at);
        if (body_layout(pages.doc(p), col, fonts, embedded).height >= y) {
            document::relayout(col, fonts, embedded);
            const std::size_t pos = col.layout ? col.layout->index_at(local->x, local->y) : story::flat_len(col.content);
            para_edit::align_caret_paragraph_if_empty(col.content, pos, align);
            document::mark_changed(col);
            document::relayout(col, fonts, embedded);
            return CaretLoc{p, *at, pos};
        }
        if (filled >= kMaxColumnParagraphs) return std::nullopt;
        ParagraphText* tail = last_flow_frame(pages, flow);
        if (!tail) return std::nullopt;
        // One paragraph a round, because text added at the tail may first fill other columns;
        // measuring after each shows when the clicked one is reached.
        para_edit::click_type_pad(tail->content, 1, align, tmpl);
        document::mark_changed(*tail);
        reflow(pages, fonts, embedded);
    }
}

void apply_body_template(Pages& pages, const page::PageTemplate& tmpl, const page::PageLayout& layout,
                         const std::optional<page::Margins>& new_margins, const BodyDefaults& defaults,
                         const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    // Page 0 is used unconditionally further down.
    if (pages.len() == 0) return;
    const std::optional<std::uint32_t> flow = find_body_flow(pages.page_docs(0, pages.len()));
    std::optional<RichText> saved;
    // Must be read before the frames are erased, as they hold the story's text.
    if (flow) saved = body_story(pages.page_docs(0, pages.len()), *flow);
    // Only the body flow's frames go: body frames of other flows (a split chain) or of none
    // keep their text, which nothing here would save.
    for (std::size_t i = 0; i < pages.len(); ++i) {
        Document& d = pages.doc_mut(i);
        const std::size_t gone = std::erase_if(d.objects, [&](const Object& o) {
            const auto* f = o.get_if<ParagraphText>();
            return f && f->frame.kind.is_page() && flow && f->flow == flow;
        });
        // The selection and primary are indices into objects, which erasing shifts: with object 1
        // gone, the old object 3 stands at 2.
        if (gone > 0) {
            d.selection.clear();
            d.primary.reset();
        }
    }
    remove_empty_auto_pages(pages);
    pages.set_current(0);
    Document& first = pages.doc_mut(0);
    first.body_template = tmpl;
    first.body_text = tmpl.has_body();
    if (tmpl.has_body()) {
        BodyDefaults d = defaults;
        d.template_ = tmpl;
        // create_body_on returns 0 both for a frame at index 0 and for none placed, so a growth in
        // the object count is what tells them apart.
        const std::size_t placed_before = first.objects.size();
        // Page 0 is even, so its margins are never mirrored.
        const std::size_t idx = create_body_on(pages, 0, layout, layout.margins, d);
        // The new frames carry the body's flow on, not that of a body frame left standing.
        if (flow)
            for (std::size_t k = placed_before; k < pages.doc(0).objects.size(); ++k)
                if (ParagraphText* f = frame_at(pages, 0, k)) f->flow = flow;
        if (saved && pages.doc(0).objects.size() > placed_before) {
            ParagraphText& f = *frame_at(pages, 0, idx);
            // The whole story goes into the first new frame; the paginate call below spreads it
            // over the rest and adds pages as needed.
            f.content = std::move(*saved);
            document::mark_changed(f);
        }
    }
    paginate(pages, layout, new_margins, fonts, embedded);
    remove_empty_auto_pages(pages);
}

}  // namespace body
