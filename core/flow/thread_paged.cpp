#include <algorithm>
#include <memory>
#include <utility>

#include "flow/story.h"
#include "flow/thread.h"
#include "flow/thread_detail.h"
#include "model/document_fonts.h"
#include "model/superseded.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace thread {

using document::Document;
using document::FontBlob;
using document::Object;
using document::ParagraphText;
using richtext::RichText;
using text_layout::WrapObstacle;

namespace {

ParagraphText& frame_at(std::span<Document* const> pages, const FramePos& f) {
    return *pages[f.page]->objects[f.object].get_if<ParagraphText>();
}

void set_layout_settings(std::span<Document* const> pages) {
    if (pages.empty()) document::use_layout_settings(document::Document{});
    else document::use_layout_settings(*pages.front());
}

// The embedded fonts a story's runs name while it is joined: the fonts of all its frames'
// pages in one list. Without embedded fonts on any of those pages nothing is mapped and the
// caller's font handles are used as they come.
class StoryFonts {
public:
    StoryFonts(std::span<Document* const> pages, std::span<const FramePos> frames,
               std::span<const text::FontData> embedded)
        : given_(embedded) {
        for (const FramePos& f : frames)
            if (!pages[f.page]->embedded_fonts.empty()) active_ = true;
    }

    RichText to_story(RichText t, const Document& page) {
        if (active_) remap(t, [&](std::uint32_t i) -> std::uint32_t {
                if (i >= page.embedded_fonts.size()) return kMissing;
                return index_in(blobs_, page.embedded_fonts[i]);
            });
        return t;
    }

    RichText to_page(RichText t, Document& page) const {
        if (active_) remap(t, [&](std::uint32_t i) -> std::uint32_t {
                if (i >= blobs_.size()) return kMissing;
                return index_in(page.embedded_fonts, blobs_[i]);
            });
        return t;
    }

    // Whether runs are mapped between the pages' font lists on the way in and out.
    bool active() const { return active_; }

    // The handles to lay the joined story out with.
    std::span<const text::FontData> handles() {
        if (!active_) return given_;
        if (handles_.size() != blobs_.size()) handles_ = document::embedded_font_handles(blobs_);
        return handles_;
    }

private:
    // An index that names no font on any page: its runs stay without a face, as before.
    static constexpr std::uint32_t kMissing = 0xFFFFFFFFu;

    // The blob's index in the list, by identity; appended when missing.
    static std::uint32_t index_in(std::vector<FontBlob>& list, const FontBlob& blob) {
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k] == blob) return std::uint32_t(k);
        list.push_back(blob);
        return std::uint32_t(list.size() - 1);
    }

    template <class F>
    static void remap(RichText& t, F&& map) {
        for (richtext::Paragraph& p : t.paragraphs)
            for (richtext::TextRun& r : p.runs)
                if (r.embedded && *r.embedded != kMissing) r.embedded = map(*r.embedded);
    }

    std::span<const text::FontData> given_;
    bool active_ = false;
    std::vector<FontBlob> blobs_;
    std::vector<text::FontData> handles_;
};

// One flow joined and cut over its frames.
struct Refill {
    RichText story;
    std::unique_ptr<story::StoryIndex> index;
    story::Reflow cut;
    // The chunks past the flow's frames, one page's frames after another, when the rest was cut
    // over repeated new pages.
    std::size_t repeated = 0;
};

bool skip_flow(std::span<Document* const> pages, std::span<const FramePos> frames) {
    return std::any_of(frames.begin(), frames.end(), [&](const FramePos& f) {
        const ParagraphText& t = frame_at(pages, f);
        return t.editing && !t.frame.kind.is_page();
    });
}

// The frames of a new page of the flow, when every new page would give the flow the same ones.
struct PageFrames {
    std::vector<double> widths;
    std::vector<std::optional<double>> limits;
    bool operator==(const PageFrames&) const = default;
};

Refill refill(std::span<Document* const> pages, std::span<const FramePos> frames, bool keep_last_limit,
              const text::FontLibrary& fonts, StoryFonts& sf, const PageFrames* repeat = nullptr) {
    const std::size_t n = frames.size();
    std::vector<RichText> chunks;
    std::vector<double> widths;
    std::vector<std::optional<double>> limits;
    chunks.reserve(n);
    bool editing = false;
    for (const FramePos& f : frames) {
        const ParagraphText& t = frame_at(pages, f);
        chunks.push_back(sf.to_story(t.content, *pages[f.page]));
        widths.push_back(detail::text_width(t));
        limits.push_back(detail::height_limit(t));
        editing = editing || t.editing;
    }
    if (!keep_last_limit) limits.back().reset();
    const std::span<const Document* const> views = pages;
    const std::vector<std::vector<WrapObstacle>> obstacles = flow_exclusions(views, frames);
    story::PAGINATION_CONTROLS = !editing;
    Refill r;
    r.story = story::concat(std::move(chunks));
    r.index = std::make_unique<story::StoryIndex>(r.story);
    std::optional<story::Reflow> once;
    if (repeat)
        once = story::reflow_repeating(r.story, *r.index, widths, limits, obstacles, repeat->widths, repeat->limits,
                                       fonts, sf.handles());
    if (once) {
        r.cut = std::move(*once);
        r.repeated = r.cut.chunks.size() > n ? r.cut.chunks.size() - n : 0;
    } else {
        r.cut = story::reflow_from(r.story, *r.index, 0, widths, limits, obstacles, fonts, sf.handles());
    }
    for (std::size_t k = 0; k < n; ++k) {
        ParagraphText& t = frame_at(pages, frames[k]);
        t.has_next = k + 1 < n || r.cut.overflow.has_value() || r.repeated > 0;
        t.has_prev = k > 0;
        if (k < r.cut.chunks.size())
            detail::set_chunk(t, sf.to_page(std::move(r.cut.chunks[k]), *pages[frames[k].page]));
    }
    return r;
}

std::uint32_t max_frame_id(std::span<Document* const> pages) {
    std::uint32_t top = 0;
    for (const Document* d : pages)
        for (const Object& o : d->objects)
            if (const auto* f = o.get_if<ParagraphText>()) top = std::max(top, f->id);
    return top;
}

std::vector<std::size_t> flow_objects(const Document& page, std::uint32_t flow) {
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < page.objects.size(); ++k)
        if (const auto* f = page.objects[k].get_if<ParagraphText>(); f && f->flow == flow) out.push_back(k);
    return out;
}

}  // namespace

std::vector<FramePos> flow_frames(std::span<const Document* const> pages, std::uint32_t flow) {
    std::vector<FramePos> out;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (std::size_t o = 0; o < pages[p]->objects.size(); ++o)
            if (const auto* f = pages[p]->objects[o].get_if<ParagraphText>(); f && f->flow == flow) out.push_back({p, o});
    return out;
}

std::map<std::uint32_t, std::vector<FramePos>> paged_flow_frames(std::span<const Document* const> pages) {
    std::map<std::uint32_t, std::vector<FramePos>> out;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (std::size_t o = 0; o < pages[p]->objects.size(); ++o) {
            const auto* f = pages[p]->objects[o].get_if<ParagraphText>();
            if (!f || !f->flow) continue;
            if (f->frame.kind.is_page() && !pages[p]->body_text) continue;
            out[*f->flow].push_back({p, o});
        }
    return out;
}

Document continuation_page_with(const Document& tmpl, const page::PageLayout& layout,
                                const std::optional<page::Margins>& margins, std::size_t index, std::uint32_t flow,
                                std::uint32_t first_id, RichText content) {
    Document d;
    d.orientation = tmpl.orientation;
    d.page_size = tmpl.page_size;
    d.page_custom = tmpl.page_custom;
    d.background = tmpl.background;
    d.body_text = tmpl.body_text;
    // A template page without a body still has body text flowing out of it: its pages take
    // the margins' frame rather than dropping the text.
    d.body_template = tmpl.body_template.has_body() ? tmpl.body_template : page::PageTemplate{};
    d.current_font = tmpl.current_font;
    d.current_text_size = tmpl.current_text_size;
    d.current_text_color = tmpl.current_text_color;
    d.named_styles = tmpl.named_styles;
    d.wrap_loose = tmpl.wrap_loose;
    d.kerning = tmpl.kerning;
    d.show_columns = tmpl.show_columns;
    d.show_invisibles = tmpl.show_invisibles;
    // The text arrives naming the template page's fonts.
    d.embedded_fonts = tmpl.embedded_fonts;
    d.auto_page = true;
    const auto [w, h] = d.page_dims(layout);
    page::Margins m = margins.value_or(layout.margins);
    if (!margins && layout.two_sided && index % 2 == 1) std::swap(m.left, m.right);
    const std::vector<page::BodyRect> rects = d.body_template.body_blocks(m, index, w, h);
    for (std::size_t k = 0; k < rects.size(); ++k) {
        ParagraphText f;
        f.frame.kind = document::FrameKind::Page{rects[k].w};
        f.frame.height = rects[k].h;
        f.frame.inset = 0;
        f.frame.column_gap = 12;
        f.frame.columns = 1;
        f.xform = geom::Affine::translate(rects[k].x, rects[k].y);
        f.content = k == 0 ? std::move(content)
                           : RichText::plain("", tmpl.current_font, 16.0, tmpl.current_text_color);
        f.flow = flow;
        f.id = first_id + std::uint32_t(k);
        d.objects.emplace_back(std::move(f));
    }
    return d;
}

std::vector<Continuation> extend_paged(std::span<Document* const> pages, const page::PageLayout& layout,
                                       const std::optional<page::Margins>& margins, const text::FontLibrary& fonts,
                                       std::span<const text::FontData> embedded) {
    set_layout_settings(pages);
    std::vector<Continuation> out;
    // The page each earlier flow's requests follow in the list as given, to place a later
    // flow's pages after the pages inserted before its own.
    std::vector<std::size_t> anchors;
    const std::span<const Document* const> views = pages;
    for (const auto& [flow, frames] : paged_flow_frames(views)) {
        if (skip_flow(pages, frames)) continue;
        const FramePos last = frames.back();
        StoryFonts sf(pages, frames, embedded);
        const bool body_last = frame_at(pages, last).frame.kind.is_page();
        const std::size_t L = last.page;
        const Document& tmpl = *pages[L];
        // New pages alike (left and right ones as well) are cut from the one layout the flow's
        // own frames are cut from, rather than each from a layout of the rest of its own.
        std::optional<PageFrames> alike;
        if (body_last) {
            const auto frames_of = [&](std::size_t index) {
                const Document page = continuation_page_with(tmpl, layout, margins, index, flow, 0, RichText{});
                PageFrames pf;
                for (std::size_t o : flow_objects(page, flow)) {
                    const ParagraphText& t = *page.objects[o].get_if<ParagraphText>();
                    pf.widths.push_back(detail::text_width(t));
                    pf.limits.push_back(detail::height_limit(t));
                }
                return pf;
            };
            PageFrames odd = frames_of(L + 1);
            if (!odd.widths.empty() && odd == frames_of(L + 2)) alike = std::move(odd);
        }
        Refill rf = refill(pages, frames, body_last, fonts, sf, alike ? &*alike : nullptr);
        if (!rf.cut.overflow && rf.repeated == 0) continue;
        const std::size_t before = std::size_t(std::count_if(anchors.begin(), anchors.end(),
                                                             [&](std::size_t a) { return a <= L; }));
        const std::size_t first_request = out.size();
        std::uint32_t next_id = 1 + max_frame_id(pages);
        for (const Continuation& c : out)
            for (const Object& o : c.page.objects)
                if (const auto* f = o.get_if<ParagraphText>()) next_id = std::max(next_id, f->id + 1);
        if (rf.repeated > 0) {
            const std::size_t m = alike->widths.size();
            const std::size_t count = rf.repeated / m;
            for (std::size_t made = 0; made < count; ++made) {
                RichText placeholder = RichText::plain("", tmpl.current_font, 16.0, tmpl.current_text_color);
                Document page = continuation_page_with(tmpl, layout, margins, L + 1 + made, flow, next_id,
                                                       std::move(placeholder));
                const std::vector<std::size_t> objs = flow_objects(page, flow);
                for (std::size_t j = 0; j < objs.size(); ++j) {
                    ParagraphText& t = *page.objects[objs[j]].get_if<ParagraphText>();
                    t.has_prev = true;
                    t.has_next = j + 1 < objs.size() || made + 1 < count;
                    const std::size_t k = frames.size() + made * m + j;
                    if (k < rf.cut.chunks.size()) detail::set_chunk(t, sf.to_page(std::move(rf.cut.chunks[k]), page));
                }
                out.push_back({L + made + before, std::move(page)});
                next_id += std::uint32_t(objs.size());
            }
            for (std::size_t k = first_request; k < out.size(); ++k) anchors.push_back(L);
            continue;
        }
        const std::size_t total = rf.index->positions.text_len();
        std::size_t from = *rf.cut.overflow_start;
        // Where the chunk of the flow's last frame so far begins, and that frame.
        std::size_t last_start = rf.cut.starts.empty() ? 0 : rf.cut.starts.back();
        // The request holding the last frame so far (none: the flow's own last frame), and its object.
        std::optional<std::size_t> last_request;
        std::size_t last_object = last.object;
        std::size_t made = 0;
        while (true) {
            RichText placeholder = RichText::plain("", tmpl.current_font, 16.0, tmpl.current_text_color);
            Document page = continuation_page_with(tmpl, layout, margins, L + 1 + made, flow, next_id,
                                                   std::move(placeholder));
            const std::vector<std::size_t> objs = flow_objects(page, flow);
            std::optional<story::Reflow> r;
            if (!objs.empty()) {
                std::vector<double> widths;
                std::vector<std::optional<double>> limits;
                for (std::size_t o : objs) {
                    const ParagraphText& t = *page.objects[o].get_if<ParagraphText>();
                    widths.push_back(detail::text_width(t));
                    limits.push_back(detail::height_limit(t));
                }
                r = story::reflow_from(rf.story, *rf.index, from, widths, limits, {}, fonts, sf.handles(), false);
            }
            if (!r || (r->overflow_start && *r->overflow_start == 0)) {
                // The page would take nothing: the rest stays in the flow's last frame rather
                // than in no frame at all.
                Document& holder = last_request ? out[*last_request].page : *pages[L];
                ParagraphText& last_frame = *holder.objects[last_object].get_if<ParagraphText>();
                last_frame.has_next = false;
                detail::set_chunk(last_frame,
                                  sf.to_page(story::slice(rf.story, rf.index->positions, last_start, total), holder));
                break;
            }
            const std::size_t m = objs.size();
            for (std::size_t j = 0; j < m; ++j) {
                ParagraphText& t = *page.objects[objs[j]].get_if<ParagraphText>();
                t.has_prev = true;
                t.has_next = j + 1 < m || r->overflow.has_value();
                if (j < r->chunks.size()) detail::set_chunk(t, sf.to_page(std::move(r->chunks[j]), page));
            }
            last_start = from + (r->starts.empty() ? 0 : r->starts.back());
            out.push_back({L + made + before, std::move(page)});
            last_request = out.size() - 1;
            last_object = objs.back();
            if (!r->overflow) break;
            from += *r->overflow_start;
            ++made;
            next_id += std::uint32_t(m);
        }
        for (std::size_t k = first_request; k < out.size(); ++k) anchors.push_back(L);
    }
    return out;
}

void reflow_paged(std::span<Document* const> pages, const text::FontLibrary& fonts,
                  std::span<const text::FontData> embedded) {
    set_layout_settings(pages);
    const std::span<const Document* const> views = pages;
    for (const auto& [flow, frames] : paged_flow_frames(views)) {
        if (skip_flow(pages, frames)) continue;
        if (frames.size() == 1) {
            ParagraphText& t = frame_at(pages, frames.front());
            t.has_next = t.has_prev = false;
            continue;
        }
        StoryFonts sf(pages, frames, embedded);
        refill(pages, frames, false, fonts, sf);
    }
}

std::optional<CaretLoc> flow_edit_paged(std::span<Document* const> pages, std::size_t p, std::size_t o,
                                        std::size_t c, const text::FontLibrary& fonts,
                                        std::span<const text::FontData> embedded) {
    if (p >= pages.size() || o >= pages[p]->objects.size()) return std::nullopt;
    const auto* edited = pages[p]->objects[o].get_if<ParagraphText>();
    if (!edited || !edited->flow) return std::nullopt;
    const std::uint32_t flow = *edited->flow;
    const std::span<const Document* const> views = pages;
    const std::vector<FramePos> frames = flow_frames(views, flow);
    if (frames.size() < 2) return std::nullopt;
    const std::size_t n = frames.size();
    const std::size_t i = std::size_t(std::find(frames.begin(), frames.end(), FramePos{p, o}) - frames.begin());
    StoryFonts sf(pages, frames, embedded);
    std::vector<RichText> chunks;
    std::vector<double> widths;
    std::vector<std::optional<double>> limits;
    chunks.reserve(n);
    std::size_t caret = c;
    for (std::size_t k = 0; k < n; ++k) {
        const ParagraphText& t = frame_at(pages, frames[k]);
        chunks.push_back(sf.to_story(t.content, *pages[frames[k].page]));
        if (k < i) caret += story::flat_len(chunks.back());
        widths.push_back(t.frame.usable_width());
        limits.push_back(detail::height_limit(t));
    }
    limits.back().reset();
    const std::vector<std::vector<WrapObstacle>> obstacles = flow_exclusions(views, frames);
    auto [r, clamped] =
        story::apply_edit_widths(std::move(chunks), caret, widths, limits, obstacles, fonts, sf.handles());
    for (std::size_t k = 0; k < n; ++k) {
        ParagraphText& t = frame_at(pages, frames[k]);
        t.has_next = k + 1 < n;
        t.has_prev = k > 0;
        if (k < r.chunks.size()) detail::set_chunk(t, sf.to_page(std::move(r.chunks[k]), *pages[frames[k].page]));
    }
    auto [f, offset] = r.locate(clamped);
    f = std::min(f, n - 1);
    return CaretLoc{frames[f].page, frames[f].object, offset};
}

namespace {

// A chunk holding no text: one empty paragraph, or none.
bool blank(const RichText& t) {
    if (t.paragraphs.size() > 1) return false;
    for (const richtext::Paragraph& para : t.paragraphs)
        for (const richtext::TextRun& r : para.runs)
            if (!r.text.empty()) return false;
    return true;
}

// The paragraph of a chunk that flat position c lies in.
std::size_t paragraph_at(const RichText& t, std::size_t c) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < t.paragraphs.size(); ++k) {
        const std::size_t len = t.paragraphs[k].char_len();
        if (c <= pos + len) return k;
        pos += len + 1;
    }
    return t.paragraphs.empty() ? 0 : t.paragraphs.size() - 1;
}

}  // namespace

std::optional<CaretLoc> flow_edit_near(std::span<Document* const> pages, std::size_t p, std::size_t o, std::size_t c,
                                       const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    if (p >= pages.size() || o >= pages[p]->objects.size()) return std::nullopt;
    const auto* edited = pages[p]->objects[o].get_if<ParagraphText>();
    if (!edited || !edited->flow) return std::nullopt;
    const std::uint32_t flow = *edited->flow;
    const std::span<const Document* const> views = pages;
    const std::vector<FramePos> frames = flow_frames(views, flow);
    bool editing = false;
    std::vector<double> widths(frames.size());
    for (std::size_t j = 0; j < frames.size(); ++j) {
        const ParagraphText& t = frame_at(pages, frames[j]);
        // Pagination settles other frames by other rules; only a body flow is cut here.
        if (!t.frame.kind.is_page() || !pages[frames[j].page]->body_text) return std::nullopt;
        editing = editing || t.editing;
        widths[j] = detail::text_width(t);
    }
    const std::size_t n = frames.size();
    const std::size_t i = std::size_t(std::find(frames.begin(), frames.end(), FramePos{p, o}) - frames.begin());
    if (n < 2 || i >= n) return std::nullopt;
    set_layout_settings(pages);
    story::PAGINATION_CONTROLS = !editing;

    const auto content = [&](std::size_t j) -> const RichText& { return frame_at(pages, frames[j]).content; };
    // Whether frame j's text starts inside a paragraph an earlier frame began.
    const auto starts_mid = [&](std::size_t j) {
        for (; j > 0; --j)
            if (!blank(content(j - 1))) return content(j - 1).paragraphs.back().char_len() > 0;
        return false;
    };
    // The whole flow decides how it is cut, but only the frames cut need their height limits
    // and obstacles: a keystroke in a long book reads every page's wrap outlines only while
    // none has any.
    const bool each = story::cuts_each_frame(widths, {}) || any_flow_exclusion(views, frames);
    // Frame a + k's, for the frames [a, e] cut so far.
    std::vector<std::optional<double>> limits;
    std::vector<std::vector<WrapObstacle>> obstacles;

    // The edited paragraph begins in frame b; the frame before it may now take that
    // paragraph's first lines, so cutting starts one frame earlier, and, when the flow is cut
    // from one layout, at a paragraph's start.
    std::size_t b = i;
    bool first_paragraph = paragraph_at(content(i), c) == 0;
    while (first_paragraph && b > 0 && starts_mid(b)) {
        --b;
        first_paragraph = content(b).paragraphs.size() <= 1;
    }
    std::size_t a = b > 0 ? b - 1 : 0;
    if (!each)
        while (a > 0 && starts_mid(a)) --a;
    // The frames cut end where a paragraph ends, so every line they are cut by is whole.
    const auto to_paragraph_end = [&](std::size_t e) {
        while (e + 1 < n && starts_mid(e + 1)) ++e;
        return e;
    };
    std::size_t e = to_paragraph_end(std::min(n - 1, i + 3));

    StoryFonts sf(pages, frames, embedded);
    // The frames' text is moved into the joined story and out again rather than copied, unless
    // runs name embedded fonts, whose indices are mapped on the way.
    const bool lend = !sf.active();
    while (true) {
        const bool to_end = e + 1 == n;
        // Where each frame's text starts in the joined story.
        std::vector<std::size_t> rel{0};
        rel.reserve(e - a + 2);
        std::optional<story::Lent> lent;
        RichText copied;
        if (lend) {
            std::vector<RichText*> texts;
            texts.reserve(e - a + 1);
            for (std::size_t j = a; j <= e; ++j) texts.push_back(&frame_at(pages, frames[j]).content);
            lent.emplace(texts);
        } else {
            std::vector<RichText> chunks;
            chunks.reserve(e - a + 1);
            for (std::size_t j = a; j <= e; ++j) {
                chunks.push_back(sf.to_story(content(j), *pages[frames[j].page]));
                rel.push_back(rel.back() + story::flat_len(chunks.back()));
            }
            copied = story::concat(std::move(chunks));
        }
        RichText& joined = lent ? lent->story : copied;
        const story::StoryIndex si(joined);
        if (lent)
            for (std::size_t j = a; j <= e; ++j) rel.push_back(rel.back() + lent->lent_len(j - a, si.positions));
        const std::size_t total = rel.back();
        // Frames [from, to) get their own text again.
        const auto give_back = [&](std::size_t from, std::size_t to) {
            if (lent)
                for (std::size_t j = from; j < to; ++j) lent->give_back(j - a, frame_at(pages, frames[j]).content);
        };
        const std::span<const double> w(widths.data() + a, e - a + 1);
        for (std::size_t j = a + limits.size(); j <= e; ++j) {
            limits.push_back(detail::height_limit(frame_at(pages, frames[j])));
            obstacles.push_back(frame_exclusions(views, frames[j]));
        }
        const std::span<const std::optional<double>> h(limits.data(), e - a + 1);
        const std::span<const std::vector<WrapObstacle>> obs(obstacles.data(), e - a + 1);
        story::Reflow r = story::reflow_part(joined, si, w, h, obs, each, fonts, sf.handles(), false);
        // Frames from `upto` on keep their text.
        std::size_t upto = n;
        if (to_end) {
            // An overflow asks for new pages: pagination's work.
            if (r.overflow) {
                give_back(a, e + 1);
                return std::nullopt;
            }
        } else {
            std::optional<std::size_t> same;
            // A frame's cut reads a line or two past it: the last frame cut here only bounds.
            for (std::size_t k = i + 1; k < e && !same; ++k) {
                const std::size_t x = k - a;
                if (x < r.starts.size() && r.continued[x - 1] && r.starts[x] == rel[x] && rel[x] < total) same = k;
            }
            if (!same) {
                give_back(a, e + 1);
                // Four times as many frames: an edit that moves every later page reaches the
                // flow's end in few tries.
                e = to_paragraph_end(std::min(n - 1, e + 3 * (e - a + 1)));
                continue;
            }
            upto = *same;
        }
        // Only the chunks of the frames that change are cut out of the joined text.
        const std::size_t cut = std::min(upto, e + 1) - a;
        r.chunks.resize(std::min(cut, r.starts.size()));
        const auto end_of = [&](std::size_t x) {
            return x + 1 < r.starts.size() ? r.starts[x + 1] : r.overflow_start.value_or(total);
        };
        // Frames whose text is as it was keep their layout.
        std::vector<bool> unchanged(r.chunks.size(), false);
        if (lent) {
            // A chunk of the frame's old length may be its old text: copied and compared while
            // every paragraph is in place. The others take their paragraphs from the story.
            for (std::size_t x = 0; x < r.chunks.size(); ++x)
                if (end_of(x) - r.starts[x] == rel[x + 1] - rel[x]) {
                    r.chunks[x] = story::slice(joined, si.positions, r.starts[x], end_of(x));
                    unchanged[x] = lent->lent_equals(x, r.chunks[x]);
                }
            for (std::size_t x = 0; x < r.chunks.size(); ++x)
                if (end_of(x) - r.starts[x] != rel[x + 1] - rel[x])
                    r.chunks[x] = story::take(joined, si.positions, r.starts[x], end_of(x));
            give_back(a + r.chunks.size(), e + 1);
        } else {
            for (std::size_t x = 0; x < r.chunks.size(); ++x)
                r.chunks[x] = story::slice(joined, si.positions, r.starts[x], end_of(x));
        }
        auto [f, offset] = r.locate(std::min(rel[i - a] + c, total));
        f = std::min(a + f, n - 1);
        for (std::size_t j = a; j < upto; ++j) {
            ParagraphText& t = frame_at(pages, frames[j]);
            t.has_next = j + 1 < n;
            t.has_prev = j > 0;
            if (j - a >= r.chunks.size()) continue;
            RichText& chunk = r.chunks[j - a];
            if (!lent) {
                detail::set_chunk(t, sf.to_page(std::move(chunk), *pages[frames[j].page]));
            } else {
                // The comparison above vouches for the layout, not for every character the
                // frame held before: the text takes a new revision either way. The one it held
                // goes to no other text, which page watches are told.
                t.content = std::move(chunk);
                document::superseded(std::exchange(t.revision, document::next_revision()));
                if (!unchanged[j - a]) t.layout.reset();
            }
        }
        return CaretLoc{frames[f].page, frames[f].object, offset};
    }
}

}  // namespace thread
