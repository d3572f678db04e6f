/*
 * Creates the page text frames that share one flow number, spreads their text over the pages, and
 * keeps the caret and the current page right while pages come and go. An edit ends in settle_edit,
 * which redistributes the text, lets paginate insert pages for what does not fit and then removes
 * auto-added pages left empty. The current page is a plain index held by Pages, so code that
 * inserts or removes a page before it must correct it. Frames are addressed by page and object
 * index, and such positions go stale once pages move.
 */
#include "tools/body.h"

#include <algorithm>

#include "base/utf8.h"
#include "editing/para_edit.h"
#include "flow/story.h"
#include "tools/place.h"

namespace body {

using document::Document;
using document::Object;
using document::is_body_frame;
using document::ParagraphText;

namespace {

// Bounds the loop in paginate, so a layout that asks for another page on every pass still comes to
// an end.
constexpr std::size_t kMaxPaginationPasses = 256;

// Null when the index is past the end or the object is not a text frame.
const ParagraphText* frame_of(const Document& page, std::size_t o) {
    return o < page.objects.size() ? page.objects[o].get_if<ParagraphText>() : nullptr;
}

ParagraphText* frame_of(Document& page, std::size_t o) {
    return o < page.objects.size() ? page.objects[o].get_if<ParagraphText>() : nullptr;
}

// Unicode White_Space.
bool white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Text without paragraphs, runs or characters counts as white space too.
bool only_white_space(const richtext::RichText& t) {
    for (const richtext::Paragraph& p : t.paragraphs)
        for (const richtext::TextRun& r : p.runs)
            for (char32_t c : utf8::chars(r.text))  // stops at the first mark, decoding nothing more
                if (!white_space(c)) return false;
    return true;
}

// Removes the empty auto-added pages among `only` (ascending indices; every page when none); the
// page `keep` (an index before removal) stays whatever it holds. How many pages went before `keep`.
std::size_t remove_empty(Pages& pages, std::optional<std::size_t> keep,
                         std::optional<std::span<const std::size_t>> only = std::nullopt) {
    std::size_t removed_before = 0, removed = 0;
    const std::size_t count = only ? only->size() : pages.len();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t original = only ? (*only)[k] : k;
        // Each removal shifts the later pages down by one. If pages 2 and 4 are named and 2 has
        // been removed, the former page 4 now stands at 3; ascending order is what makes this
        // subtraction right.
        const std::size_t i = original - removed;  // where it stands now
        if (i >= pages.len()) break;
        const Document& d = pages.doc(i);
        // The last remaining page and pages not marked auto_page are never removed. With no page
        // to keep, the comparison matches none. The text scan comes last because it costs the
        // most.
        if (pages.len() <= 1 || !d.auto_page || original == keep || !page_empty(d)) continue;
        pages.remove(i);
        ++removed;
        // Keeps the same page current when one before it goes. If the current page itself goes,
        // the index stays and names the page that followed.
        if (i < pages.current()) pages.set_current(pages.current() - 1);
        if (keep && original < *keep) ++removed_before;
    }
    // Needed when the current page was the last one and was removed.
    if (pages.current() >= pages.len()) pages.set_current(pages.len() == 0 ? 0 : pages.len() - 1);
    return removed_before;
}

// remove_empty over the pages a watch names around the current page, or over every page when
// it names none. A page it does not name holds the texts it held at the watch's last look, and
// every settling since left no empty page but the caret's.
std::size_t remove_empty_watched(Pages& pages, std::size_t keep, document::PageWatch* watch) {
    if (!watch) return remove_empty(pages, keep);
    return remove_empty(pages, keep,
                        watch->look(pages.len(), pages.current(),
                                    [&](std::size_t i) -> const Document& { return pages.doc(i); }));
}

// True only when the frame's flow has at least two frames, since text can move between frames only
// then.
bool in_long_flow(Pages& pages, std::size_t p, std::size_t o) {
    const ParagraphText* f = frame_of(pages.doc(p), o);
    if (!f || !f->flow) return false;
    const std::vector<const Document*> views = pages.page_docs(0, pages.len());
    return flow_frames(views, *f->flow).size() > 1;
}

void drop_layout(Pages& pages, std::size_t p, std::size_t o) {
    if (ParagraphText* f = frame_of(pages.doc_mut(p), o)) document::mark_changed(*f);
}

}  // namespace

std::vector<const Document*> Pages::page_docs(std::size_t a, std::size_t b) const {
    std::vector<const Document*> out;
    // The sizes are unsigned, so an inverted range would otherwise ask for an enormous reserve.
    out.reserve(b > a ? b - a : 0);
    for (std::size_t i = a; i < b; ++i) out.push_back(&doc(i));
    return out;
}

// The pointers refer to the stored pages, so callers gather them again after inserting or removing
// a page.
std::vector<Document*> Pages::all_docs_mut() {
    std::vector<Document*> out;
    out.reserve(len());
    for (std::size_t i = 0; i < len(); ++i) out.push_back(&doc_mut(i));
    return out;
}

// An index past the end appends. The current page is not adjusted here; that is left to the
// caller.
void PageList::insert(std::size_t i, Document doc) {
    pages_.insert(pages_.begin() + std::ptrdiff_t(std::min(i, pages_.size())), std::move(doc));
}

void PageList::remove(std::size_t i) {
    if (i < pages_.size()) pages_.erase(pages_.begin() + std::ptrdiff_t(i));
}

// The first match in page order, then object order, decides; frames that are not of the page kind
// are passed over even if they have a flow.
std::optional<std::uint32_t> find_body_flow(Views views) {
    for (const Document* d : views)
        for (const Object& o : d->objects)
            if (const auto* f = o.get_if<ParagraphText>(); f && f->frame.kind.is_page() && f->flow) return f->flow;
    return std::nullopt;
}

// One above the highest flow number in use by any text frame, page kind or not; 1 when there is
// none.
std::uint32_t fresh_flow(Views views) {
    std::uint32_t top = 0;
    for (const Document* d : views)
        for (const Object& o : d->objects)
            if (const auto* f = o.get_if<ParagraphText>(); f && f->flow) top = std::max(top, *f->flow);
    return top + 1;
}

std::uint32_t max_para_id(Views views) {
    std::uint32_t top = 0;
    for (const Document* d : views)
        for (const Object& o : d->objects)
            if (const auto* f = o.get_if<ParagraphText>()) top = std::max(top, f->id);
    return top;
}

// Expects the frames in page order and takes the last one at or before the page, or the first when
// all come later. With frames on pages 2 and 5, page 4 gives the one on 2, and page 0 also gives
// the one on 2.
std::optional<FramePos> frame_for_page(std::span<const FramePos> frames, std::size_t p) {
    if (frames.empty()) return std::nullopt;
    std::optional<FramePos> best;
    for (const FramePos& f : frames)
        if (f.page <= p) best = f;
    return best ? best : frames.front();
}

std::optional<std::size_t> body_frame_index(const Document& page) {
    for (std::size_t o = 0; o < page.objects.size(); ++o)
        if (is_body_frame(page.objects[o])) return o;
    return std::nullopt;
}

richtext::RichText body_story(Views views, std::uint32_t flow) {
    std::vector<richtext::RichText> chunks;
    for (const FramePos& f : flow_frames(views, flow))
        if (const auto* t = views[f.page]->objects[f.object].get_if<ParagraphText>()) chunks.push_back(t->content);
    return story::concat(std::move(chunks));
}

// Indices count from zero, so the second, fourth and later even-numbered pages are the ones
// swapped.
page::Margins mirrored_margins(const page::PageLayout& layout, std::size_t index) {
    page::Margins m = layout.margins;
    if (layout.two_sided && index % 2 == 1) std::swap(m.left, m.right);
    return m;
}

std::size_t create_body_on(Pages& pages, std::size_t i, const page::PageLayout& layout, const page::Margins& margins,
                           const BodyDefaults& defaults) {
    const std::vector<const Document*> views = pages.page_docs(0, pages.len());
    // Joins the body flow already present on any page, so the new frames continue the same story;
    // a new number is used only when there is no body yet.
    const std::uint32_t flow = find_body_flow(views).value_or(fresh_flow(views));
    // Read before frames are added, so the new ids run on from it: with a highest id of 7, two
    // blocks get 8 and 9.
    const std::uint32_t base = max_para_id(views);
    Document& page = pages.doc_mut(i);
    const auto [w, h] = page.page_dims(layout);
    // The page's own template wins, then the caller's default, then a default-constructed one. The
    // choice is stored on the page, so a later call finds it there.
    const page::PageTemplate tmpl = page.body_template.has_body() ? page.body_template
                                    : defaults.template_.has_body() ? defaults.template_
                                                                    : page::PageTemplate{};
    const std::vector<page::BodyRect> rects = tmpl.body_blocks(margins, i, w, h);
    page.body_template = tmpl;
    page.body_text = true;
    std::size_t first = 0;
    for (std::size_t k = 0; k < rects.size(); ++k) {
        const std::size_t idx = tools::place_body(page, rects[k].x, rects[k].y, rects[k].w, rects[k].h);
        // Looked up by index in every round, because placing the next frame can move the objects
        // in memory.
        ParagraphText& f = *page.objects[idx].get_if<ParagraphText>();
        f.flow = flow;
        f.id = base + 1 + std::uint32_t(k);
        if (k == 0) first = idx;
    }
    // The index of the first block's frame, or 0 when the template gave no blocks.
    return first;
}

std::optional<std::size_t> ensure_body_through(Pages& pages, std::size_t n, const page::PageLayout& layout,
                                               const std::function<page::Margins(std::size_t)>& margins_for,
                                               const BodyDefaults& defaults) {
    if (pages.len() == 0) return std::nullopt;
    // The empty case has already returned, so the subtraction cannot wrap.
    n = std::min(n, pages.len() - 1);
    // Every page up to n gets a body, not just n, so that the flow has no gap before it. Pages
    // that already have a body frame are left alone.
    for (std::size_t i = 0; i <= n; ++i)
        if (!body_frame_index(pages.doc(i))) create_body_on(pages, i, layout, margins_for(i), defaults);
    return body_frame_index(pages.doc(n));
}

void reflow(Pages& pages, const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    const std::vector<Document*> all = pages.all_docs_mut();
    thread::reflow_paged(all, fonts, embedded);
}

std::pair<std::size_t, bool> paginate(Pages& pages, const page::PageLayout& layout,
                                      const std::optional<page::Margins>& new_margins, const text::FontLibrary& fonts,
                                      std::span<const text::FontData> embedded) {
    std::size_t added = 0;
    bool before_end = false;
    for (std::size_t pass = 0; pass < kMaxPaginationPasses; ++pass) {
        // Gathered anew in each pass, because the insertions below make the earlier pointers
        // invalid.
        const std::vector<Document*> all = pages.all_docs_mut();
        std::vector<thread::Continuation> more = thread::extend_paged(all, layout, new_margins, fonts, embedded);
        if (more.empty()) break;
        for (thread::Continuation& c : more) {
            const std::size_t at = std::min(c.after + 1, pages.len());
            // Checked before the insertion: true once some new page lands in front of an existing
            // one instead of at the end.
            if (at < pages.len()) before_end = true;
            pages.insert(at, std::move(c.page));
            // A page inserted at or before the current one pushes it up. With page 3 current and
            // an insertion after 2, the current page becomes 4; an insertion after 3 leaves it.
            if (c.after < pages.current()) pages.set_current(pages.current() + 1);
            ++added;
        }
    }
    return {added, before_end};
}

// A page without objects is empty. Any object other than a text frame keeps the page, and so does
// a paragraph that asks for a page break, even when its text is blank.
bool page_empty(const Document& page) {
    for (const Object& o : page.objects) {
        const auto* f = o.get_if<ParagraphText>();
        if (!f) return false;
        if (!only_white_space(f->content)) return false;
        for (const richtext::Paragraph& p : f->content.paragraphs)
            if (p.style.page_break_before) return false;
    }
    return true;
}

void remove_empty_auto_pages(Pages& pages) { remove_empty(pages, std::nullopt); }

CaretLoc settle_edit(Pages& pages, std::size_t o, std::size_t c, const page::PageLayout& layout,
                     const std::optional<page::Margins>& new_margins, const text::FontLibrary& fonts,
                     std::span<const text::FontData> embedded, document::PageWatch* watch) {
    std::size_t p = pages.current();
    if (SETTLE_NEAR) {
        const std::vector<Document*> all = pages.all_docs_mut();
        if (auto loc = thread::flow_edit_near(all, p, o, c, fonts, embedded)) {
            // Set before the clean-up, which corrects the current page for removals; the result is
            // corrected by the same count, so the two still agree.
            pages.set_current(loc->page);
            CaretLoc result = *loc;
            result.page -= remove_empty_watched(pages, result.page, watch);
            return result;
        }
    }
    // Reads p, o and c by reference, so the second call starts from wherever the first one left
    // the caret. Nothing is returned when the caret did not move, as for a frame alone in its
    // flow, where dropping its layout is enough.
    const auto settle = [&]() {
        if (in_long_flow(pages, p, o)) {
            const std::vector<Document*> all = pages.all_docs_mut();
            if (auto loc = thread::flow_edit_paged(all, p, o, c, fonts, embedded)) {
                pages.set_current(loc->page);
                return std::optional<CaretLoc>(loc);
            }
            return std::optional<CaretLoc>();
        }
        drop_layout(pages, p, o);
        return std::optional<CaretLoc>();
    };
    if (auto loc = settle()) {
        p = loc->page;
        o = loc->object;
        c = loc->pos;
    }
    paginate(pages, layout, new_margins, fonts, embedded);
    // Paginating may have inserted pages before the caret's page. The current page was corrected
    // for that, so the page index is taken from there, while object and offset still hold.
    p = pages.current();
    CaretLoc result{p, o, c};
    // A second round is needed because the added pages bring new frames, and the caret's text may
    // now belong in one of them.
    if (auto loc = settle()) result = *loc;
    // The caret's page stays even when it holds nothing yet (Enter at the foot of the last
    // page); pages removed before it move it up.
    result.page -= remove_empty(pages, result.page);
    return result;
}

std::optional<CaretLoc> backspace_before_frame(Pages& pages, std::size_t o, std::size_t count,
                                               const page::PageLayout& layout,
                                               const std::optional<page::Margins>& new_margins,
                                               const text::FontLibrary& fonts,
                                               std::span<const text::FontData> embedded) {
    const std::size_t p = pages.current();
    const ParagraphText* edited = p < pages.len() ? frame_of(pages.doc(p), o) : nullptr;
    // Only a frame within a flow has text before it to delete.
    if (!edited || !edited->flow || count == 0) return std::nullopt;
    const std::vector<const Document*> views = pages.page_docs(0, pages.len());
    const std::vector<FramePos> frames = flow_frames(views, *edited->flow);
    const auto here = std::find(frames.begin(), frames.end(), FramePos{p, o});
    if (here == frames.end()) return std::nullopt;
    // A frame's positions follow on from the one before's (chunks join at a shared seam), so
    // the story's positions before this frame are the earlier frames' last ones.
    std::optional<CaretLoc> caret;
    std::size_t frames_cut = 0;
    // Walks back from the edited frame, cutting from the end of each earlier one. To delete 5 with
    // 3 in the nearest frame and 10 in the one before, it removes all 3, then positions 8 to 10,
    // and the caret ends at 8. Any count beyond the story's start is dropped.
    for (auto it = here; it != frames.begin() && count > 0;) {
        --it;
        ParagraphText* f = frame_of(pages.doc_mut(it->page), it->object);
        if (!f) break;
        const std::size_t len = story::flat_len(f->content);
        const std::size_t taken = std::min(count, len);
        // An empty frame is stepped over without counting as cut or taking the caret.
        if (taken == 0) continue;
        para_edit::remove_range(f->content, len - taken, len);
        document::mark_changed(*f);
        count -= taken;
        ++frames_cut;
        caret = CaretLoc{it->page, it->object, len - taken};
    }
    // Nothing lay before the frame, so neither the text nor the current page has been changed.
    if (!caret) return std::nullopt;
    // settle_edit takes the caret's page from the current page, so this must come before the call.
    pages.set_current(caret->page);
    // Settling near an edit takes the frames after the edited one as they were; with more than
    // one cut the whole flow is settled.
    const bool near = std::exchange(SETTLE_NEAR, SETTLE_NEAR && frames_cut == 1);
    const CaretLoc loc = settle_edit(pages, caret->object, caret->pos, layout, new_margins, fonts, embedded);
    // Restores the setting held before the exchange, so the switch affects this one call only.
    SETTLE_NEAR = near;
    return loc;
}

void reflow_and_clean(Pages& pages, const page::PageLayout& layout, const std::optional<page::Margins>& new_margins,
                      const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    // Pagination only adds pages, so the ones left blank are removed afterwards.
    paginate(pages, layout, new_margins, fonts, embedded);
    remove_empty_auto_pages(pages);
}

}  // namespace body
