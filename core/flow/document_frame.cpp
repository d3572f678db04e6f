#include "flow/document_frame.h"

#include <array>
#include <bit>
#include <cmath>

#include "flow/document_wrap.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace document {

namespace {

using text_layout::Margins;
using text_layout::WrapObstacle;

// Body frames keep this much more room around every object than the object asks for.
constexpr double kBodyWrapExtra = 6.0;

bool finite(const Margins& m) {
    return std::isfinite(m.left) && std::isfinite(m.top) && std::isfinite(m.right) && std::isfinite(m.bottom);
}

// Page coordinates → the frame's text area; none when the frame's transform has no inverse.
std::optional<geom::Affine> text_area_map(const ParagraphText& f) {
    const std::optional<geom::Affine> inv = f.xform.inverse();
    if (!inv) return std::nullopt;
    const geom::Affine m = geom::Affine::translate(-f.frame.inset, -f.frame.inset) * *inv;
    if (!m.is_finite()) return std::nullopt;
    return m;
}

// Lays the frame's text out around the obstacles, taking its unchanged paragraphs from its
// last layout, and stores the result.
void lay_out(ParagraphText& f, const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
             std::span<const WrapObstacle> obstacles) {
    // An idle frame lays nothing out again (and allocates nothing); a typed one compares the
    // paragraphs before the edit once.
    const double width = f.frame.usable_width();
    text_layout::MemoMatch match;
    if (f.layout_memo) {
        match = text_layout::match_memo(*f.layout_memo, f.content, fonts, embedded, obstacles, width, 0, false);
        if (match.holds && f.layout) return;
    }
    const text_layout::LayoutMemo* previous[] = {f.layout_memo.get()};
    text_layout::MemoLayout r = text_layout::layout_excl_memo(f.content, fonts, embedded, obstacles, width, 0, false,
                                                              previous, match.same_paragraphs);
    text_layout::store_layout(f.layout, std::move(r.layout));
    f.layout_memo = std::move(r.memo);
}

// The outlines frames flow around: given for this call, or kept between frames (then the
// obstacles each frame makes of them are kept too).
struct Outlines {
    std::span<const WrapOutline> given;
    const KeptOutlines* kept = nullptr;
    bool empty() const { return kept ? !*kept || (*kept)->empty() : given.empty(); }
};

void lay_out_wrapped(ParagraphText& f, const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                     const Outlines& outlines, const Margins& extra) {
    if (outlines.kept) lay_out(f, fonts, embedded, *kept_exclusions(f, *outlines.kept, extra));
    else lay_out(f, fonts, embedded, wrap_exclusions(f, outlines.given, extra));
}

// Obstacles by the outlines (held, so that their address names them alone), the frame's
// placement and the extra margins, bit for bit.
struct KeptExclusions {
    KeptOutlines outlines;
    std::array<std::uint64_t, 11> placement{};
    std::shared_ptr<const std::vector<WrapObstacle>> obstacles;
};
// Enough for the columns and wrap-group frames of a busy page.
constexpr std::size_t kKeptExclusions = 16;
thread_local std::array<KeptExclusions, kKeptExclusions> kept_exclusion_slots;
thread_local std::size_t next_exclusion_slot = 0;

std::array<std::uint64_t, 11> placement_of(const ParagraphText& f, const Margins& extra) {
    const geom::Affine& m = f.xform;
    std::array<std::uint64_t, 11> out{};
    std::size_t i = 0;
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f, f.frame.inset, extra.left, extra.top, extra.right, extra.bottom})
        out[i++] = std::bit_cast<std::uint64_t>(v);
    return out;
}

void relayout_with(std::span<Object> objects, const Outlines& outlines, const text::FontLibrary& fonts,
                   std::span<const text::FontData> embedded);

bool is_point_text(const TextObject& t) { return !t.path; }

}  // namespace

void relayout(ParagraphText& frame, const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    lay_out(frame, fonts, embedded, {});
}

std::vector<WrapObstacle> wrap_exclusions(const ParagraphText& frame, std::span<const WrapOutline> outlines,
                                          const Margins& extra) {
    std::vector<WrapObstacle> out;
    // A frame squashed flat, or placed by a transform that is not finite, has no text area
    // to map into: it flows around nothing rather than around NaN.
    const std::optional<geom::Affine> m = text_area_map(frame);
    if (!m) return out;
    out.reserve(outlines.size());
    for (const WrapOutline& o : outlines) {
        const Margins margins{o.margins.left + extra.left, o.margins.top + extra.top, o.margins.right + extra.right,
                              o.margins.bottom + extra.bottom};
        if (!finite(margins) || !o.path.is_finite()) continue;
        const geom::BezPath mapped = o.path.transformed(*m);
        if (!mapped.is_finite()) continue;
        if (auto ob = WrapObstacle::from_bez(mapped, margins)) out.push_back(std::move(*ob));
    }
    return out;
}

std::shared_ptr<const std::vector<WrapObstacle>> kept_exclusions(const ParagraphText& frame,
                                                                 const KeptOutlines& outlines, const Margins& extra) {
    const std::array<std::uint64_t, 11> placement = placement_of(frame, extra);
    for (const KeptExclusions& k : kept_exclusion_slots)
        if (k.obstacles && k.outlines == outlines && k.placement == placement) return k.obstacles;
    KeptExclusions& k = kept_exclusion_slots[next_exclusion_slot++ % kKeptExclusions];
    k.obstacles = std::make_shared<const std::vector<WrapObstacle>>(
        outlines ? wrap_exclusions(frame, *outlines, extra) : std::vector<WrapObstacle>{});
    k.outlines = outlines;
    k.placement = placement;
    return k.obstacles;
}

text_layout::LaidOut layout_wrapped(const ParagraphText& frame, const text::FontLibrary& fonts,
                                    std::span<const text::FontData> embedded, std::span<const WrapOutline> outlines,
                                    const Margins& extra) {
    return text_layout::layout_excl(frame.content, fonts, embedded, wrap_exclusions(frame, outlines, extra),
                                    frame.frame.usable_width(), 0, false);
}

namespace {

void relayout_with(std::span<Object> objects, const Outlines& outlines, const text::FontLibrary& fonts,
                   std::span<const text::FontData> embedded) {
    const Margins body_extra{kBodyWrapExtra, kBodyWrapExtra, kBodyWrapExtra, kBodyWrapExtra};
    for (Object& obj : objects) {
        if (auto* t = obj.get_if<TextObject>()) {
            t->relayout(fonts, embedded);
        } else if (auto* f = obj.get_if<ParagraphText>()) {
            if (f->frame.kind.is_page() && !outlines.empty()) lay_out_wrapped(*f, fonts, embedded, outlines, body_extra);
            else lay_out(*f, fonts, embedded, {});
        } else if (auto* g = obj.get_if<Group>()) {
            if (!g->wrap) {
                relayout_with(g->children, {}, fonts, embedded);
                continue;
            }
            // The group's frames flow around its other members, never around the page.
            const KeptOutlines members = kept_group_obstacles(*g);
            const Outlines around{{}, &members};
            const Margins extra{g->wrap_margins[0], g->wrap_margins[1], g->wrap_margins[2], g->wrap_margins[3]};
            for (Object& c : g->children) {
                if (auto* ct = c.get_if<TextObject>()) ct->relayout(fonts, embedded);
                else if (auto* cf = c.get_if<ParagraphText>()) lay_out_wrapped(*cf, fonts, embedded, around, extra);
                else if (auto* cg = c.get_if<Group>()) relayout_with(cg->children, {}, fonts, embedded);
                else if (auto* ctb = c.get_if<TableObject>()) ctb->relayout_cells(fonts, embedded);
            }
        } else if (auto* tb = obj.get_if<TableObject>()) {
            tb->relayout_cells(fonts, embedded);
        }
    }
}

}  // namespace

void relayout_paragraphs_with(std::span<Object> objects, std::span<const WrapOutline> outlines,
                              const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    relayout_with(objects, {outlines, nullptr}, fonts, embedded);
}

void relayout_paragraphs(std::span<Object> objects, std::span<const std::uint32_t> seqs,
                         const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    const std::vector<WrapOutline> outlines = body_obstacles(objects, seqs);
    relayout_paragraphs_with(objects, outlines, fonts, embedded);
}

void relayout_doc_body(Document& page, const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    document::use_layout_settings(page);
    // Only top-level body frames flow around the page's objects: without one, no outline is
    // needed (the result is the same).
    // A page of body text alone (most of a book) has nothing to flow around.
    KeptOutlines outlines;
    bool has_body = false, has_other = false;
    for (const Object& o : page.objects) {
        const auto* f = o.get_if<ParagraphText>();
        (f && f->frame.kind.is_page() ? has_body : has_other) = true;
    }
    if (has_body && has_other)
        outlines = kept_body_obstacles(page.objects, page.body_no_wrap, page.body_wrap_box, page.body_wrap_margin);
    relayout_with(page.objects, {{}, &outlines}, fonts, embedded);
}

bool any_layout_missing(std::span<const Object> objects) {
    for (const Object& obj : objects) {
        if (const auto* f = obj.get_if<ParagraphText>()) {
            if (!f->layout) return true;
        } else if (const auto* t = obj.get_if<TextObject>()) {
            if (is_point_text(*t) && !t->layout) return true;
        } else if (const auto* tb = obj.get_if<TableObject>()) {
            // Covered cells hold no text and are never laid out: only anchors count.
            for (const auto& row : tb->cells)
                for (const TableCell& c : row)
                    if (c.is_anchor() && !c.layout) return true;
        } else if (const auto* g = obj.get_if<Group>()) {
            if (any_layout_missing(g->children)) return true;
        }
    }
    return false;
}

}  // namespace document
