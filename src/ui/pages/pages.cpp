/*
 * Lends the page list to the body flow and carries out the commands that regroup text frames into
 * chains. A chain is the frames, on whatever pages, that share a flow id, so a command rewrites
 * ids and then refits the chains it touched. Body frames are kept out: threading skips them, and
 * splitting or excluding refuses a chain that holds one. Frames are found by page and object
 * index, which holds only while no page or object is added or removed.
 */
#include "ui/pages/pages.h"

#include <algorithm>
#include <optional>

#include "text/text.h"
#include "text/text_layout.h"

namespace ui {

using document::Document;
using document::ParagraphText;

namespace {

// The pointers lead into the page list, so the result must be used before the list grows or
// shrinks.
std::vector<const Document*> views(const std::vector<Page>& pages) {
    std::vector<const Document*> out;
    out.reserve(pages.size());
    for (const Page& p : pages) out.push_back(&p.doc);
    return out;
}

std::vector<thread::FramePos> chain_of(const std::vector<Page>& pages, std::uint32_t flow) {
    return body::flow_frames(views(pages), flow);
}

// Null for an object that is not paragraph text. Callers dereference the result unchecked, so the
// position has to come from chain_of.
ParagraphText* frame_at(std::vector<Page>& pages, thread::FramePos at) {
    return pages[at.page].doc.objects[at.object].get_if<ParagraphText>();
}

// The frame the chain commands work on: the one being edited, else the primary selection; only
// a frame of a chain.
std::optional<std::pair<std::size_t, std::uint32_t>> chained_target(const Document& page) {
    // An edited frame decides alone: if it is in no chain, the primary selection is not tried
    // instead.
    const std::optional<std::size_t> i = page.edit_para ? page.edit_para : page.primary;
    if (!i || *i >= page.objects.size()) return std::nullopt;
    const auto* f = page.objects[*i].get_if<ParagraphText>();
    if (!f || !f->flow) return std::nullopt;
    return std::pair{*i, *f->flow};
}

bool holds_body_frame(std::vector<Page>& pages, const std::vector<thread::FramePos>& chain) {
    return std::any_of(chain.begin(), chain.end(),
                       [&](thread::FramePos at) { return frame_at(pages, at)->frame.kind.is_page(); });
}

}  // namespace

Page new_page() { return Page(Document{}); }

void UiPages::insert(std::size_t i, Document doc) {
    i = std::min(i, pages_.size());
    pages_.insert(pages_.begin() + std::ptrdiff_t(i), Page(std::move(doc)));
    // With page 2 current, an insert at 2 or before moves it to 3, and an insert at 3 leaves the
    // index alone.
    if (i <= current_) ++current_;
}

void UiPages::remove(std::size_t i) {
    if (i < pages_.size()) pages_.erase(pages_.begin() + std::ptrdiff_t(i));
}

std::uint32_t fresh_flow(const std::vector<Page>& pages) { return body::fresh_flow(views(pages)); }

void renormalize_flow(std::vector<Page>& pages, std::uint32_t flow, const text::FontLibrary& fonts) {
    const std::vector<thread::FramePos> chain = chain_of(pages, flow);
    // Remembers whose embedded fonts are loaded, so neighbouring frames on one page share a single
    // read. It starts empty, which differs from any page and forces the first read.
    std::optional<std::size_t> fonts_of;
    std::vector<text::FontData> embedded;
    for (std::size_t j = 0; j < chain.size(); ++j) {
        ParagraphText& f = *frame_at(pages, chain[j]);
        // Only the last of several frames is left open, and a body frame keeps its height even
        // there. A chain of one takes the other branch.
        if (chain.size() > 1 && j + 1 == chain.size() && !f.frame.kind.is_page()) {
            f.frame.height.reset();
        } else if (!f.frame.height) {
            if (fonts_of != chain[j].page) {
                embedded = pages[chain[j].page].doc.embedded_font_data();
                fonts_of = chain[j].page;
            }
            // The inset counts at the top and the bottom: text 100 high with an inset of 4 gives a
            // frame of 108.
            const text_layout::LaidOut lo = text_layout::layout(f.content, fonts, embedded, f.frame.usable_width());
            f.frame.height = lo.height + 2 * f.frame.inset;
        }
        document::mark_changed(f);
    }
}

std::vector<std::uint32_t> selected_flow_ids(const Document& page) {
    std::vector<std::uint32_t> out;
    for (std::size_t i : page.selection) {
        if (i >= page.objects.size()) continue;
        const auto* f = page.objects[i].get_if<ParagraphText>();
        // Body frames count here, unlike in selected_text_frames.
        if (f && f->flow) out.push_back(*f->flow);
    }
    return out;
}

std::vector<std::size_t> selected_text_frames(const Document& page) {
    std::vector<std::size_t> out;
    for (std::size_t i : page.selection) {
        if (i >= page.objects.size()) continue;
        const auto* f = page.objects[i].get_if<ParagraphText>();
        if (f && !f->frame.kind.is_page()) out.push_back(i);
    }
    return out;
}

void thread_text_blocks(std::vector<Page>& pages, std::size_t current, const text::FontLibrary& fonts,
                        bool& unsaved) {
    if (current >= pages.size()) return;
    Document& page = pages[current].doc;
    const std::vector<std::size_t> frames = selected_text_frames(page);
    if (frames.size() < 2) return;
    // The old ids have to be read before the loop below overwrites them.
    std::vector<std::uint32_t> old = selected_flow_ids(page);
    const std::uint32_t g = fresh_flow(pages);
    for (std::size_t i : frames) {
        auto& f = *page.objects[i].get_if<ParagraphText>();
        f.flow = g;
        document::mark_changed(f);
    }
    renormalize_flow(pages, g, fonts);
    // Each old chain once: the frames that stayed behind are refitted.
    std::sort(old.begin(), old.end());
    // std::unique drops only neighbouring repeats, which is why the list is sorted first.
    old.erase(std::unique(old.begin(), old.end()), old.end());
    for (std::uint32_t id : old)
        if (id != g) renormalize_flow(pages, id, fonts);
    unsaved = true;
}

void split_chain_here(std::vector<Page>& pages, std::size_t current, const text::FontLibrary& fonts, bool& unsaved) {
    if (current >= pages.size()) return;
    const auto target = chained_target(pages[current].doc);
    if (!target) return;
    const auto [index, old] = *target;
    const std::vector<thread::FramePos> chain = chain_of(pages, old);
    if (holds_body_frame(pages, chain)) return;
    const auto at = std::find(chain.begin(), chain.end(), thread::FramePos{current, index});
    if (at == chain.end()) return;
    if (at == chain.begin()) {
        unsaved = true;
        return;
    }
    const std::uint32_t g = fresh_flow(pages);
    // The positions found above still hold, because the loop changes ids and moves no object.
    // Frames before the split keep the old id.
    for (auto it = at; it != chain.end(); ++it) {
        ParagraphText& f = *frame_at(pages, *it);
        f.flow = g;
        document::mark_changed(f);
    }
    // Both halves need it: splitting A, B, C, D at C makes B the last of the old chain, so B loses
    // its set height and can grow.
    renormalize_flow(pages, old, fonts);
    renormalize_flow(pages, g, fonts);
    unsaved = true;
}

void exclude_from_chain(std::vector<Page>& pages, std::size_t current, const text::FontLibrary& fonts,
                        bool& unsaved) {
    if (current >= pages.size()) return;
    const auto target = chained_target(pages[current].doc);
    if (!target) return;
    const auto [index, old] = *target;
    if (holds_body_frame(pages, chain_of(pages, old))) return;
    auto& f = *pages[current].doc.objects[index].get_if<ParagraphText>();
    f.flow.reset();
    f.has_next = false;
    document::mark_changed(f);
    // The frame is out of the flow by now, so the refit below does not reach it and its height
    // stays unset.
    f.frame.height.reset();
    renormalize_flow(pages, old, fonts);
    unsaved = true;
}

}  // namespace ui
