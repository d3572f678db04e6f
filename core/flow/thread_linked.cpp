#include "flow/thread.h"

#include <algorithm>
#include <array>

#include "flow/document_frame.h"
#include "flow/document_wrap.h"
#include "flow/story.h"
#include "flow/thread_detail.h"
#include "text/text.h"
#include "text/text_layout.h"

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
    document::mark_changed(f);
}

std::vector<document::WrapOutline> body_outlines(std::span<const Object> objects, const BodyWrap& wrap) {
    const std::vector<std::uint32_t> seqs = document::body_wrap_seqs(objects, wrap.no_wrap);
    return document::body_obstacles_cfg(objects, seqs, wrap.box, wrap.margins);
}

std::vector<WrapObstacle> body_exclusions(const ParagraphText& frame, std::span<const document::WrapOutline> outlines) {
    const text_layout::Margins extra{kBodyExtra, kBodyExtra, kBodyExtra, kBodyExtra};
    return document::wrap_exclusions(frame, outlines, extra);
}

}  // namespace detail

namespace {

// The last cut of a few threads: a frame where nothing changed cuts nothing again, and an idle
// page with linked frames or body columns lays out nothing.
struct ThreadMemo {
    std::uint32_t id = 0;
    std::vector<std::uint64_t> fonts;  // the library, then each embedded font's id and index
    double wrap_min = 0;
    bool kerning = false;
    bool controls = true;
    text_layout::testing::LayoutFn layout_fn = nullptr;
    std::vector<double> widths;
    std::vector<std::optional<double>> limits;
    std::vector<std::vector<WrapObstacle>> obstacles;
    std::vector<RichText> chunks;  // what each frame holds after the cut
};
constexpr std::size_t kThreadMemos = 8;
thread_local std::array<ThreadMemo, kThreadMemos> thread_memos;
thread_local std::size_t next_thread_memo = 0;

bool same_fonts(const ThreadMemo& m, const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    if (m.fonts.size() != 1 + 2 * embedded.size() || m.fonts[0] != fonts.id()) return false;
    for (std::size_t i = 0; i < embedded.size(); ++i)
        if (m.fonts[1 + 2 * i] != embedded[i].id || m.fonts[2 + 2 * i] != embedded[i].index) return false;
    return true;
}

// A frame's obstacles as kept; none for a frame that is not a body column.
using KeptObstacles = std::shared_ptr<const std::vector<WrapObstacle>>;

bool same_obstacles(const std::vector<WrapObstacle>& memo, const KeptObstacles& now) {
    return now ? memo == *now : memo.empty();
}

const ThreadMemo* find_memo(std::uint32_t id, std::span<ParagraphText* const> frames, std::span<const double> widths,
                            std::span<const std::optional<double>> limits, std::span<const KeptObstacles> obstacles,
                            const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    for (const ThreadMemo& m : thread_memos) {
        if (m.id != id || m.chunks.size() != frames.size() || m.wrap_min != text_layout::WRAP_MIN_EM ||
            m.kerning != text::KERNING || m.controls != story::PAGINATION_CONTROLS ||
            m.layout_fn != text_layout::testing::active_layout() || !same_fonts(m, fonts, embedded) ||
            !std::ranges::equal(m.widths, widths) || !std::ranges::equal(m.limits, limits) ||
            !std::ranges::equal(m.obstacles, obstacles, same_obstacles))
            continue;
        bool same = true;
        for (std::size_t k = 0; k < frames.size() && same; ++k) same = frames[k]->content == m.chunks[k];
        if (same) return &m;
    }
    return nullptr;
}

}  // namespace

namespace {

// The outlines body columns are cut around, asked for once for all the page's threads and only
// when a thread has a body column; kept between frames with the obstacles each column makes of
// them, so that an idle page maps no outline.
class PageOutlines {
public:
    PageOutlines(std::span<const Object> objects, const detail::BodyWrap& wrap) : objects_(objects), wrap_(wrap) {}
    KeptObstacles exclusions(const ParagraphText& frame) {
        if (!made_) {
            outlines_ = document::kept_body_obstacles(objects_, wrap_.no_wrap, wrap_.box, wrap_.margins);
            made_ = true;
        }
        const text_layout::Margins extra{detail::kBodyExtra, detail::kBodyExtra, detail::kBodyExtra,
                                         detail::kBodyExtra};
        return document::kept_exclusions(frame, outlines_, extra);
    }

private:
    std::span<const Object> objects_;
    const detail::BodyWrap& wrap_;
    document::KeptOutlines outlines_;
    bool made_ = false;
};

void reflow_with(std::vector<Object>& objects, std::uint32_t id, const text::FontLibrary& fonts,
                 std::span<const text::FontData> embedded, PageOutlines& outlines) {
    // Kept from call to call: every frame asks again of every thread, most often to find nothing
    // to do, and a fresh list each time is an allocation per idle frame.
    thread_local std::vector<ParagraphText*> kept_frames;
    std::vector<ParagraphText*>& frames = kept_frames;
    frames.clear();
    for (Object& o : objects)
        if (auto* f = o.get_if<ParagraphText>(); f && f->flow == id) frames.push_back(f);
    if (frames.empty()) return;
    if (std::any_of(frames.begin(), frames.end(), [](const ParagraphText* f) { return f->editing; })) return;
    if (frames.size() == 1) {
        frames[0]->has_next = frames[0]->has_prev = false;
        return;
    }
    const std::size_t n = frames.size();
    // Kept as the list above: an idle page with body columns asks each frame again.
    thread_local std::vector<double> widths;
    thread_local std::vector<std::optional<double>> limits;
    thread_local std::vector<KeptObstacles> obstacles;
    widths.clear();
    limits.clear();
    obstacles.assign(n, nullptr);
    bool any_body = false;
    for (std::size_t k = 0; k < n; ++k) {
        widths.push_back(detail::text_width(*frames[k]));
        limits.push_back(detail::height_limit(*frames[k]));
        // Body columns are cut around what they are laid out around, or lines would come back
        // into a column an object blocks and be clipped from sight.
        if (frames[k]->frame.kind.is_page()) {
            obstacles[k] = outlines.exclusions(*frames[k]);
            any_body = true;
        }
    }
    limits.back().reset();
    if (find_memo(id, frames, widths, limits, obstacles, fonts, embedded)) {
        for (std::size_t k = 0; k < n; ++k) {
            frames[k]->has_next = k + 1 < n;
            frames[k]->has_prev = k > 0;
        }
        return;
    }
    std::vector<RichText> chunks;
    chunks.reserve(n);
    for (const ParagraphText* f : frames) chunks.push_back(f->content);
    const RichText story = story::concat(std::move(chunks));
    std::vector<std::vector<WrapObstacle>> cut_around(n);
    for (std::size_t k = 0; k < n; ++k)
        if (obstacles[k]) cut_around[k] = *obstacles[k];
    story::Reflow r = any_body ? story::reflow_widths_excl(story, widths, limits, cut_around, fonts, embedded)
                               : story::reflow_widths(story, widths, limits, fonts, embedded);
    for (std::size_t k = 0; k < n; ++k) {
        frames[k]->has_next = k + 1 < n;
        frames[k]->has_prev = k > 0;
        if (k < r.chunks.size()) detail::set_chunk(*frames[k], std::move(r.chunks[k]));
    }
    // Only a cut that gave every frame its chunk leaves the frames as a cut of them gives them.
    if (r.chunks.size() != n) return;
    ThreadMemo* slot = nullptr;
    for (ThreadMemo& t : thread_memos)
        if (t.id == id && !t.chunks.empty()) slot = &t;
    ThreadMemo& m = slot ? *slot : thread_memos[next_thread_memo++ % kThreadMemos];
    m.id = id;
    m.controls = story::PAGINATION_CONTROLS;
    m.layout_fn = text_layout::testing::active_layout();
    m.fonts.assign(1, fonts.id());
    for (const text::FontData& f : embedded) {
        m.fonts.push_back(f.id);
        m.fonts.push_back(f.index);
    }
    m.wrap_min = text_layout::WRAP_MIN_EM;
    m.kerning = text::KERNING;
    m.widths = widths;
    m.limits = limits;
    m.obstacles = std::move(cut_around);
    m.chunks.resize(n);
    for (std::size_t k = 0; k < n; ++k) m.chunks[k] = frames[k]->content;
}

void reflow_all(std::vector<Object>& objects, const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                const detail::BodyWrap& wrap) {
    // Kept between frames: an idle frame allocates nothing here.
    thread_local std::vector<std::uint32_t> ids;
    ids.clear();
    for (const Object& o : objects)
        if (const auto* f = o.get_if<ParagraphText>(); f && f->flow) ids.push_back(*f->flow);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    PageOutlines outlines(objects, wrap);
    for (std::uint32_t id : ids) reflow_with(objects, id, fonts, embedded, outlines);
}

}  // namespace

void reflow_one(std::vector<Object>& objects, std::uint32_t id, const text::FontLibrary& fonts,
                std::span<const text::FontData> embedded, std::span<const std::uint32_t> body_no_wrap) {
    const detail::BodyWrap wrap{body_no_wrap, {}, {}};
    PageOutlines outlines(objects, wrap);
    reflow_with(objects, id, fonts, embedded, outlines);
}

void reflow_threads(std::vector<Object>& objects, const text::FontLibrary& fonts,
                    std::span<const text::FontData> embedded, std::span<const std::uint32_t> body_no_wrap) {
    reflow_all(objects, fonts, embedded, {body_no_wrap, {}, {}});
}

void reflow_threads(Document& page, const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    document::use_layout_settings(page);
    reflow_all(page.objects, fonts, embedded, {page.body_no_wrap, page.body_wrap_box, page.body_wrap_margin});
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

std::vector<WrapObstacle> frame_exclusions(std::span<const Document* const> pages, const FramePos& at) {
    const Document& page = *pages[at.page];
    const auto* f = page.objects[at.object].get_if<ParagraphText>();
    if (!f || !f->frame.kind.is_page()) return {};
    // A page of body columns alone, the most of a book's, has nothing to flow around.
    if (std::all_of(page.objects.begin(), page.objects.end(), [](const Object& o) { return document::is_body_frame(o); }))
        return {};
    return detail::body_exclusions(
        *f, detail::body_outlines(page.objects, {page.body_no_wrap, page.body_wrap_box, page.body_wrap_margin}));
}

std::vector<std::vector<WrapObstacle>> flow_exclusions(std::span<const Document* const> pages,
                                                       std::span<const FramePos> frames) {
    std::vector<std::vector<WrapObstacle>> out;
    out.reserve(frames.size());
    for (const FramePos& at : frames) out.push_back(frame_exclusions(pages, at));
    return out;
}

bool any_flow_exclusion(std::span<const Document* const> pages, std::span<const FramePos> frames) {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const FramePos& at) { return !frame_exclusions(pages, at).empty(); });
}

}  // namespace thread
