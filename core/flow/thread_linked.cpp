#include "flow/thread.h"

#include <algorithm>

#include "flow/document_frame.h"
#include "flow/document_wrap.h"
#include "flow/story.h"
#include "flow/thread_detail.h"

namespace thread {

using document::Document;
using document::Object;
using document::ParagraphText;
using richtext::RichText;
using text_layout::WrapObstacle;

namespace detail {

double text_width(const ParagraphText& f) { return f.frame.usable_width(); }

std::optional<double> height_limit(const ParagraphText& f) {
    if (!f.frame.height) return std::nullopt;
    return std::max(*f.frame.height - 2 * f.frame.inset, 1.0);
}

void set_chunk(ParagraphText& f, RichText&& chunk) {
    if (f.content == chunk) return;
    f.content = std::move(chunk);
    f.layout.reset();
}

std::vector<WrapObstacle> body_exclusions(const ParagraphText& frame, std::span<const Object> objects,
                                          std::span<const std::uint32_t> body_no_wrap) {
    const std::vector<std::uint32_t> seqs = document::body_wrap_seqs(objects, body_no_wrap);
    const std::vector<document::WrapOutline> outlines = document::body_obstacles(objects, seqs);
    const text_layout::Margins extra{kBodyExtra, kBodyExtra, kBodyExtra, kBodyExtra};
    return document::wrap_exclusions(frame, outlines, extra);
}

}  // namespace detail

void reflow_one(std::vector<Object>& objects, std::uint32_t id, const text::FontLibrary& fonts,
                std::span<const text::FontData> embedded, std::span<const std::uint32_t> body_no_wrap) {
    std::vector<ParagraphText*> frames;
    for (Object& o : objects)
        if (auto* f = o.get_if<ParagraphText>(); f && f->flow == id) frames.push_back(f);
    if (frames.empty()) return;
    if (std::any_of(frames.begin(), frames.end(), [](const ParagraphText* f) { return f->editing; })) return;
    if (frames.size() == 1) {
        frames[0]->has_next = frames[0]->has_prev = false;
        return;
    }
    const std::size_t n = frames.size();
    std::vector<RichText> chunks;
    std::vector<double> widths;
    std::vector<std::optional<double>> limits;
    std::vector<std::vector<WrapObstacle>> obstacles(n);
    chunks.reserve(n);
    bool any_body = false;
    for (std::size_t k = 0; k < n; ++k) {
        chunks.push_back(frames[k]->content);
        widths.push_back(detail::text_width(*frames[k]));
        limits.push_back(detail::height_limit(*frames[k]));
        // Body columns are cut around what they are laid out around, or lines would come back
        // into a column an object blocks and be clipped from sight.
        if (frames[k]->frame.kind.is_page()) {
            obstacles[k] = detail::body_exclusions(*frames[k], objects, body_no_wrap);
            any_body = true;
        }
    }
    limits.back().reset();
    const RichText story = story::concat(std::move(chunks));
    story::Reflow r = any_body ? story::reflow_widths_excl(story, widths, limits, obstacles, fonts, embedded)
                               : story::reflow_widths(story, widths, limits, fonts, embedded);
    for (std::size_t k = 0; k < n; ++k) {
        frames[k]->has_next = k + 1 < n;
        frames[k]->has_prev = k > 0;
        if (k < r.chunks.size()) detail::set_chunk(*frames[k], std::move(r.chunks[k]));
    }
}

void reflow_threads(std::vector<Object>& objects, const text::FontLibrary& fonts,
                    std::span<const text::FontData> embedded, std::span<const std::uint32_t> body_no_wrap) {
    // Kept between frames: an idle frame allocates nothing here.
    thread_local std::vector<std::uint32_t> ids;
    ids.clear();
    for (const Object& o : objects)
        if (const auto* f = o.get_if<ParagraphText>(); f && f->flow) ids.push_back(*f->flow);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (std::uint32_t id : ids) reflow_one(objects, id, fonts, embedded, body_no_wrap);
}

std::optional<std::uint32_t> join_flow(std::vector<Object>& objects, std::size_t a, std::size_t b) {
    if (a == b || a >= objects.size() || b >= objects.size()) return std::nullopt;
    auto* fa = objects[a].get_if<ParagraphText>();
    auto* fb = objects[b].get_if<ParagraphText>();
    if (!fa || !fb) return std::nullopt;
    if (!fa->flow) {
        std::uint32_t top = 0;
        for (const Object& o : objects)
            if (const auto* f = o.get_if<ParagraphText>(); f && f->flow) top = std::max(top, *f->flow);
        fa->flow = top + 1;
    }
    fb->flow = fa->flow;
    return fa->flow;
}

std::vector<std::vector<WrapObstacle>> flow_exclusions(std::span<const Document* const> pages,
                                                       std::span<const FramePos> frames) {
    std::vector<std::vector<WrapObstacle>> out(frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const Document& page = *pages[frames[k].page];
        const auto* f = page.objects[frames[k].object].get_if<ParagraphText>();
        if (f && f->frame.kind.is_page()) out[k] = detail::body_exclusions(*f, page.objects, page.body_no_wrap);
    }
    return out;
}

}  // namespace thread
