// The full-text column: which frames become blocks, their layouts at the column width (kept
// from call to call), scrolling, following the caret, hit testing, navigation and the status
// line.
#include "render/immersive.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "base/utf8.h"
#include "model/document.h"
#include "text/richtext.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "tools/body.h"

namespace immersive {

using document::Document;
using document::Group;
using document::Object;
using document::ParagraphText;

// Codes other than 1 and 2, 0 included, fall back to Colored, so a byte this build does not know
// still gives a theme.
ImmersiveTheme theme_of(std::uint8_t code) noexcept {
    switch (code) {
        case 1: return ImmersiveTheme::Light;
        case 2: return ImmersiveTheme::Dark;
        default: return ImmersiveTheme::Colored;
    }
}

double page_column_width(const Document& page, const page::PageLayout& layout, std::size_t /*page_index*/) {
    // Two-sided layouts swap the margins on odd pages, which leaves the width as it is.
    const double w = page.page_dims(layout).first - layout.margins.left - layout.margins.right;
    // Margins that together exceed the page would make `w` negative; the floor replaces it.
    return std::max(kMinColumnWidth, w);
}

// The inset is taken off both sides of the view before dividing. With 1000 left after the insets
// and a column 500 wide the scale is 2. Both sides of the division have a floor, so a narrow view
// or a zero column width still gives a finite scale.
double column_scale(double view_width, double column_width) {
    return std::max(view_width - 2 * kInset, kMinLayoutWidth) / std::max(column_width, 1.0);
}

// Walks down one index per level: {2, 0} is the first child of the page's third object, which must
// be a group. An empty path, an index past the end or a step into something that is no group gives
// null. The pointer reaches into the page's own vectors, so it lasts only until they change.
const Object* object_at(const Document& page, std::span<const std::size_t> path) {
    const std::vector<Object>* level = &page.objects;
    const Object* at = nullptr;
    for (std::size_t k = 0; k < path.size(); ++k) {
        if (path[k] >= level->size()) return nullptr;
        at = &(*level)[path[k]];
        // The last index may name any kind of object; only those before it have to be groups.
        if (k + 1 == path.size()) break;
        const Group* g = at->get_if<Group>();
        if (!g) return nullptr;
        level = &g->children;
    }
    return at;
}

const ParagraphText* frame_at(const Document& page, std::span<const std::size_t> path) {
    const Object* at = object_at(page, path);
    return at ? at->get_if<ParagraphText>() : nullptr;
}

// ---- The column's layouts, kept from call to call -----------------------------------------------

namespace {

// Both pointers borrow from the page, which must not change while the list is in use.
struct Collected {
    Path path;
    const Object* object = nullptr;
    const ParagraphText* frame = nullptr;
};

// Goes depth first, in list order. `prefix` is one stack shared by the whole recursion and is left
// as it was found; each frame taken gets a copy. A note area is left out but still uses up its
// index, so the paths stay valid for `object_at`.
void collect(const std::vector<Object>& objects, Path& prefix, std::vector<Collected>& out) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        prefix.push_back(i);
        if (const auto* f = objects[i].get_if<ParagraphText>()) {
            if (!f->frame.note_area) out.push_back({prefix, &objects[i], f});
        } else if (const auto* g = objects[i].get_if<Group>()) {
            collect(g->children, prefix, out);
        }
        prefix.pop_back();
    }
}

}  // namespace

// `entries` and `keys` run parallel to each other and to the blocks `placements` returns: index k
// is the same frame in all three. Code that adds or reorders one has to do the same to the others.
struct LayoutCache::Impl {
    // One frame as the last call laid it out, with everything its layout depends on.
    struct Entry {
        std::size_t page = 0;
        Path path;
        // Kept to tell a real change from a new revision number on equal text.
        richtext::RichText content;
        std::uint64_t revision = 0;  // of the frame's text as last seen
        // When this differs from the frame's, `placements` asks for the label again but may keep
        // the layout.
        std::uint32_t seq = 0;
        std::string label;
        // The page's embedded fonts, held so that their identity cannot pass to other bytes.
        std::vector<document::FontBlob> blobs;
        std::uint64_t library = 0;
        double width = 0;
        double wrap_min = 0;
        bool kerning = false;
        text_layout::LaidOut laid;
        // Shared, so `placements` can still hand it to a layout call after the entry itself has
        // been moved on.
        std::shared_ptr<const text_layout::LayoutMemo> memo;
    };
    std::vector<Entry> entries;  // in column order
    // What `refresh` compares of each entry, side by side: a frame that did not change costs a
    // few words read, not a walk through its entry.
    struct Key {
        std::size_t page = 0;
        std::size_t top = 0;  // the path's first index
        std::uint64_t revision = 0;
        std::uint32_t seq = 0;
        std::uint32_t depth = 0;  // the path's length
        bool no_blobs = false;    // laid out without embedded fonts
    };
    std::vector<Key> keys;  // one per entry
    // Where each page's entries start, and one past the last page's.
    std::vector<std::size_t> page_first;
    std::size_t laid_out_last = 0;
    // The last call's inputs beyond the entries, for `refresh`.
    bool called = false;
    bool body_mode = false;
    std::size_t pages = 0;
    double width = 0;
    double wrap_min = 0;
    bool kerning = false;
    std::uint64_t library = 0;
    Path scratch;  // the path walked by `refresh`, kept for its capacity
};

LayoutCache::LayoutCache() : impl_(std::make_unique<Impl>()) {}
LayoutCache::~LayoutCache() = default;
LayoutCache::LayoutCache(LayoutCache&&) noexcept = default;
LayoutCache& LayoutCache::operator=(LayoutCache&&) noexcept = default;
// A cache that was moved from has no `impl_`; it counts as empty here, `placements` gives it a new
// one and `refresh` declines it.
std::size_t LayoutCache::size() const noexcept { return impl_ ? impl_->entries.size() : 0; }
std::size_t LayoutCache::laid_out_last() const noexcept { return impl_ ? impl_->laid_out_last : 0; }

namespace {

using Entry = LayoutCache::Impl::Entry;

struct KeyHash {
    std::size_t operator()(const std::pair<std::size_t, const Path*>& k) const noexcept {
        std::size_t h = std::hash<std::size_t>{}(k.first);
        for (std::size_t i : *k.second) h = h * 1099511628211u ^ std::hash<std::size_t>{}(i);
        return h;
    }
};
// Compares the indices behind the pointers, since the path looked up is a different object from
// the one stored.
struct KeyEq {
    bool operator()(const std::pair<std::size_t, const Path*>& a,
                    const std::pair<std::size_t, const Path*>& b) const noexcept {
        return a.first == b.first && *a.second == *b.second;
    }
};

// Finds last call's entry of a frame: usually the one after the entry found before, else by
// its place through an index built on the first miss.
class OldEntries {
public:
    explicit OldEntries(const std::vector<Entry>& old) : old_(old) {}

    // Matches by place, not by identity: whether the text there is still the same is for the
    // caller to check. Say the old entries are page 0 {0}, page 0 {1} and page 1 {0}, and page 0
    // has lost its second frame. After the first hit the cursor is 1; asking for page 1 {0} misses
    // there, the index gives 2 and the cursor moves to 3.
    std::optional<std::size_t> find(std::size_t page, const Path& path) {
        if (next_ < old_.size() && old_[next_].page == page && old_[next_].path == path) return hit(next_);
        if (index_.empty() && !old_.empty()) {
            index_.reserve(old_.size());
            for (std::size_t i = 0; i < old_.size(); ++i) index_.emplace(std::pair{old_[i].page, &old_[i].path}, i);
        }
        const auto it = index_.find({page, &path});
        // A miss leaves the cursor alone, so the next frame is tried against the same old entry.
        if (it == index_.end()) return std::nullopt;
        return hit(it->second);
    }
    // Where the next frame is looked for first: after the last one found.
    std::size_t cursor() const noexcept { return next_; }

private:
    std::size_t hit(std::size_t i) {
        next_ = i + 1;
        return i;
    }
    const std::vector<Entry>& old_;
    std::size_t next_ = 0;
    std::unordered_map<std::pair<std::size_t, const Path*>, std::size_t, KeyHash, KeyEq> index_;
};

// A block's label: the frame's, after its page's number on the page's first block.
std::string block_label(bool first, std::size_t page, const std::string& label) {
    // Page indices count from 0 and the shown number from 1: the first block of page index 2
    // begins with "Page 3".
    return first ? fmt::format("Page {} \u00b7 {}", page + 1, label) : label;
}

// Compares addresses, not bytes, and order counts: the same fonts in another order are taken as
// different.
bool same_blobs(const std::vector<document::FontBlob>& a, const std::vector<document::FontBlob>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const document::FontBlob& x, const document::FontBlob& y) { return x.get() == y.get(); });
}

}  // namespace

// Builds the column anew, taking from the cache each layout whose inputs are unchanged. Layouts
// are made at the column width and `s` only scales the heights, so a new scale alone lays out
// nothing again. `last` should be the blocks the previous call gave; it is taken by value so that
// its layouts and labels can be moved into the result.
std::vector<Placed> placements(Pages pages, const text::FontLibrary& fonts, double column_width, double s,
                               LayoutCache& cache, std::vector<Placed> last) {
    if (!cache.impl_) cache.impl_ = std::make_unique<LayoutCache::Impl>();
    LayoutCache::Impl& impl = *cache.impl_;
    // The old entries move out so that the ones found again can be moved into the new list; the
    // rest go when this vector does.
    std::vector<Entry> old = std::move(impl.entries);
    impl.entries.clear();
    impl.keys.clear();
    // The blocks handed back belong to the entries one for one, or they are not used.
    if (last.size() != old.size()) last.clear();
    impl.laid_out_last = 0;
    // Memos stay reachable after their entries move on: text that moved between neighbouring
    // frames (a body reflowed after an edit) keeps its paragraph layouts.
    std::vector<std::shared_ptr<const text_layout::LayoutMemo>> old_memos;
    old_memos.reserve(old.size());
    // Copies the shared pointer, because moving an entry below would leave its memo empty for the
    // neighbours that still want it.
    for (const Entry& e : old) old_memos.push_back(e.memo);
    OldEntries lookup(old);

    // Once the pages have a body flow, only frames of the page kind become blocks. `refresh`
    // compares this too, since a change of it changes which frames the column has.
    const bool body_mode = body::find_body_flow(pages).has_value();
    const double width = std::max(column_width, kMinLayoutWidth);
    const double wrap_min = text_layout::WRAP_MIN_EM;
    const bool kerning = text::KERNING;
    impl.called = true;
    impl.body_mode = body_mode;
    impl.pages = pages.size();
    impl.width = width;
    impl.wrap_min = wrap_min;
    impl.kerning = kerning;
    impl.library = fonts.id();

    std::vector<Placed> out;
    out.reserve(old.size());
    impl.entries.reserve(old.size());
    std::vector<Collected> frames;
    Path prefix;
    // The bottom of the block before. It is not reset between pages, which form one continuous
    // stack.
    double y = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const Document& page = *pages[p];
        frames.clear();
        collect(page.objects, prefix, frames);
        std::optional<std::vector<text::FontData>> embedded;  // fetched when a frame needs laying out
        bool first = true;
        for (Collected& c : frames) {
            const ParagraphText& f = *c.frame;
            if (body_mode && !f.frame.kind.is_page()) continue;
            // Read before `find`, which moves the cursor: for a frame without an old entry this is
            // the best sign of which old neighbours it stands between.
            const std::size_t guess = lookup.cursor();
            const std::optional<std::size_t> at = lookup.find(p, c.path);
            Entry entry;
            bool reuse = false;
            bool same_seq = false;
            if (at) {
                Entry& e = old[*at];
                // Taken now because `entry.seq` is overwritten below, before the old block is
                // considered.
                same_seq = e.seq == f.seq;
                // Each input of the layout has to match. An equal revision settles the text
                // without reading it; with a new revision the contents are compared, so an edit
                // that was undone keeps its layout.
                reuse = e.library == fonts.id() && e.width == width && e.wrap_min == wrap_min &&
                        e.kerning == kerning && same_blobs(e.blobs, page.embedded_fonts) &&
                        (e.revision == f.revision || e.content == f.content);
                // Moved even when the layout is not reused: the entry then keeps its page and
                // path, and the other fields are replaced below.
                entry = std::move(e);
            }
            if (!reuse) {
                // Fetched at most once a page, and not at all when its frames are all reused.
                if (!embedded) embedded = page.embedded_font_data();
                std::vector<const text_layout::LayoutMemo*> previous;
                // Passes over indices past the end, entries without a memo and memos already
                // listed.
                auto take = [&](std::size_t i) {
                    if (i < old_memos.size() && old_memos[i] &&
                        std::find(previous.begin(), previous.end(), old_memos[i].get()) == previous.end())
                        previous.push_back(old_memos[i].get());
                };
                // Offers the old layout at this place and those on either side, so a paragraph
                // pushed into the next frame can be found there. For place 0 that means entries 0
                // and 1.
                const std::size_t around = at ? *at : guess;
                take(around);
                if (around > 0) take(around - 1);
                take(around + 1);
                text_layout::MemoLayout laid =
                    text_layout::layout_excl_memo(f.content, fonts, *embedded, {}, width, 0.0, false, previous);
                entry.laid = std::move(laid.layout);
                entry.memo = std::move(laid.memo);
                entry.content = f.content;
                entry.label = c.object->label();
                entry.seq = f.seq;
                entry.blobs = page.embedded_fonts;
                entry.library = fonts.id();
                entry.width = width;
                entry.wrap_min = wrap_min;
                entry.kerning = kerning;
                ++impl.laid_out_last;
            } else if (entry.seq != f.seq) {
                // The text and its layout stand; only the label may be out of date.
                entry.label = c.object->label();
                entry.seq = f.seq;
            }
            // Stored even when the layout was reused because the contents are equal, so the next
            // call need not compare them again.
            entry.revision = f.revision;
            if (!at) {  // an entry found by its place keeps it
                entry.page = p;
                entry.path = c.path;
            }

            Placed b;
            // A block of the same frame, text and label at the same place, first on its page
            // as before, is the one it gave then.
            Placed* kept = reuse && same_seq && *at < last.size() && last[*at].page == p &&
                                   (*at == 0 || last[*at - 1].page != p) == first
                               ? &last[*at]
                               : nullptr;
            // Only `laid` and `label` are moved out of an old block. Its `page` stays readable,
            // which the test above relies on when it looks at the block before.
            if (kept) {
                b.laid = std::move(kept->laid);
                b.label = std::move(kept->label);
            } else {
                // The block gets a copy, as the entry must keep its layout for later calls.
                b.laid = entry.laid;
                b.label = block_label(first, p, entry.label);
            }
            b.path = std::move(c.path);
            b.page = p;
            b.top = y + kBlockGap;
            // The minimum applies in layout units, before scaling, while the gap above is not
            // scaled. A layout 40 high, if over the minimum, takes 80 at a scale of 2.
            b.height = std::max(kMinBlockHeight, b.laid.height) * s;
            y = b.top + b.height;
            first = false;
            out.push_back(std::move(b));
            // Has to come before the push below, which moves the entry away.
            impl.keys.push_back({entry.page, entry.path.empty() ? 0 : entry.path[0], entry.revision, entry.seq,
                                 std::uint32_t(entry.path.size()), entry.blobs.empty()});
            impl.entries.push_back(std::move(entry));
        }
    }
    impl.page_first.assign(pages.size() + 1, impl.keys.size());
    // Going backwards leaves each page with its lowest index. With entries on pages 0, 0 and 2 of
    // three pages the list goes from 3, 3, 3, 3 to 0, 3, 2, 3, and the pass below makes it 0, 2,
    // 2, 3: page 1 starts and ends at 2, so it is empty.
    for (std::size_t k = impl.keys.size(); k-- > 0;) impl.page_first[impl.keys[k].page] = k;
    // A page without frames starts where the next one does.
    for (std::size_t p = pages.size(); p-- > 0;) impl.page_first[p] = std::min(impl.page_first[p], impl.page_first[p + 1]);
    return out;
}

namespace {

// The blocks' tops from block `from` on, as `placements` stacks them.
void stack_from(std::vector<Placed>& blocks, std::size_t from) {
    // Starts from the bottom of the block before, whose top and height must already be right.
    double y = from == 0 ? 0 : blocks[from - 1].top + blocks[from - 1].height;
    for (std::size_t i = from; i < blocks.size(); ++i) {
        blocks[i].top = y + kBlockGap;
        y = blocks[i].top + blocks[i].height;
    }
}

// Walks the frames of one page as `placements` collects them; a frame whose text changed is laid
// out again in its entry and its block. False at the first other difference, with the frames
// before it brought up to date.
bool refresh_frames(const std::vector<Object>& objects, const Document& page, std::size_t p, bool body_mode,
                    Path& prefix, LayoutCache::Impl& impl, const text::FontLibrary& fonts, double s,
                    std::vector<Placed>& blocks, std::size_t& k, std::size_t& first_moved) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        prefix.push_back(i);
        bool same = true;
        if (const auto* f = objects[i].get_if<ParagraphText>()) {
            // Must choose the same frames as `collect` and the body test in `placements`;
            // otherwise `k` would drift from the entries.
            if (!f->frame.note_area && !(body_mode && !f->frame.kind.is_page())) {
                // Null when the page now has more frames than there are entries, which counts as a
                // difference.
                LayoutCache::Impl::Key* key = k < impl.keys.size() ? &impl.keys[k] : nullptr;
                // The cheap fields come first. For a path of length 1 the first index is the whole
                // path, so {4} is settled by the key alone, while {4, 1} needs the entry's own
                // path. A new `seq` is a difference too and sends the caller back to `placements`.
                same = key && key->page == p && key->seq == f->seq && key->depth == prefix.size() &&
                       key->top == prefix[0] && (key->depth == 1 || impl.entries[k].path == prefix) &&
                       ((key->no_blobs && page.embedded_fonts.empty()) ||
                        same_blobs(impl.entries[k].blobs, page.embedded_fonts));
                if (same && key->revision != f->revision) {
                    Entry* e = &impl.entries[k];
                    if (!(e->content == f->content)) {
                        const std::vector<text::FontData> embedded = page.embedded_font_data();
                        std::vector<const text_layout::LayoutMemo*> previous;
                        // The layout call reads the memo through a bare pointer, so the entry may
                        // let go of it only afterwards.
                        if (e->memo) previous.push_back(e->memo.get());
                        text_layout::MemoLayout laid = text_layout::layout_excl_memo(
                            f->content, fonts, embedded, {}, impl.width, 0.0, false, previous);
                        e->laid = std::move(laid.layout);
                        e->memo = std::move(laid.memo);
                        e->content = f->content;
                        // The label is a snippet of the text.
                        e->label = objects[i].label();
                        Placed& b = blocks[k];
                        b.laid = e->laid;
                        const bool first = k == 0 || blocks[k - 1].page != p;
                        b.label = block_label(first, p, e->label);
                        const double height = std::max(kMinBlockHeight, b.laid.height) * s;
                        // An edit that leaves the height alone moves no other block. Otherwise the
                        // lowest such index is kept, as everything from there on has to be stacked
                        // again.
                        if (height != b.height) first_moved = std::min(first_moved, k);
                        b.height = height;
                        ++impl.laid_out_last;
                    }
                    // Entry and key hold the same revision and must change together, also when the
                    // contents turned out equal.
                    e->revision = f->revision;
                    key->revision = f->revision;
                }
                // Counts only frames that have an entry; those left out above do not advance it.
                ++k;
            }
        } else if (const auto* g = objects[i].get_if<Group>()) {
            same = refresh_frames(g->children, page, p, body_mode, prefix, impl, fonts, s, blocks, k, first_moved);
        }
        // Done before the early return, so `prefix` is restored on a difference as well.
        prefix.pop_back();
        if (!same) return false;
    }
    return true;
}

}  // namespace

// The quick way after an edit: true when something was laid out again, false when nothing was,
// none when the caller has to run `placements`. `changed` names the pages to walk, each index
// below the page count; pages left out are not looked at, so it must list every page that was
// touched. `s` is not compared with the last call's, so a new scale needs `placements`.
std::optional<bool> refresh(Pages pages, const text::FontLibrary& fonts, double column_width, double s,
                            LayoutCache& cache, std::vector<Placed>& blocks,
                            std::optional<std::span<const std::size_t>> changed) {
    if (!cache.impl_ || !cache.impl_->called) return std::nullopt;
    LayoutCache::Impl& impl = *cache.impl_;
    // The inputs shared by all entries. If one differs, the kept layouts or the blocks do not
    // belong to this call.
    if (blocks.size() != impl.entries.size() || impl.pages != pages.size() ||
        impl.width != std::max(column_width, kMinLayoutWidth) || impl.wrap_min != text_layout::WRAP_MIN_EM ||
        impl.kerning != text::KERNING || impl.library != fonts.id())
        return std::nullopt;
    const bool body_mode = body::find_body_flow(pages).has_value();
    if (body_mode != impl.body_mode) return std::nullopt;
    impl.laid_out_last = 0;
    // The block count stands for "none moved".
    std::size_t first_moved = blocks.size();
    bool same = true;
    impl.scratch.clear();
    if (changed && impl.page_first.size() == pages.size() + 1) {
        // Each page named must end with the same entries it had.
        for (const std::size_t p : *changed) {
            // A page that lost its last frame passes each comparison on the way, because the
            // frames left still match. Only the end index, short of the next page's start, shows
            // the loss.
            std::size_t k = impl.page_first[p];
            same = refresh_frames(pages[p]->objects, *pages[p], p, body_mode, impl.scratch, impl, fonts, s, blocks, k,
                                  first_moved) &&
                   k == impl.page_first[p + 1];
            if (!same) break;
        }
    } else {
        std::size_t k = 0;
        for (std::size_t p = 0; p < pages.size() && same; ++p)
            same = refresh_frames(pages[p]->objects, *pages[p], p, body_mode, impl.scratch, impl, fonts, s, blocks, k,
                                  first_moved);
        // Entries left over after the last page mean that frames have gone.
        same = same && k == impl.entries.size();
    }
    // The blocks laid out again keep their places until the stack is made again below.
    if (first_moved < blocks.size()) stack_from(blocks, first_moved);
    // Comes after the restacking, so even when the answer is none the blocks agree with the
    // entries already brought up to date.
    if (!same) return std::nullopt;
    return impl.laid_out_last > 0;
}

// ---- Scrolling --------------------------------------------------------------------------------

namespace {

// The view's y at which the column begins when it is not scrolled.
double origin_of(const Document& page) { return page.full_text_inset + kTopGap; }

double visible_extent(const Document& page, double H) {
    // The floor keeps the extent positive in a window lower than its own bands.
    return std::max(1.0, H - origin_of(page) - kBottomBand);
}

double content_extent(std::span<const Placed> blocks) {
    return blocks.empty() ? kBottomBand : blocks.back().top + blocks.back().height + kBottomBand;
}

double clamp_offset(std::span<const Placed> blocks, const Document& page, double H, double v) {
    // With a content of 1000 and 300 visible the offset ends at 700; content shorter than the view
    // gives 0, which pins the column to its top.
    const double largest = std::max(0.0, content_extent(blocks) - visible_extent(page, H));
    return std::min(largest, std::max(0.0, v));
}

}  // namespace

ScrollMetrics scroll_metrics(std::span<const Placed> blocks, const Document& page, double H) {
    // Reports the offset as stored, without clamping it to the present blocks.
    return {content_extent(blocks), visible_extent(page, H), page.full_text_scroll};
}

void set_scroll(Document& page, std::span<const Placed> blocks, double wanted, double /*W*/, double H) {
    page.full_text_scroll = clamp_offset(blocks, page, H, wanted);
}

void scroll_by(Document& page, std::span<const Placed> blocks, double delta, double /*W*/, double H) {
    // Whatever part of `delta` goes past an end is dropped, so scrolling back responds at once.
    page.full_text_scroll = clamp_offset(blocks, page, H, page.full_text_scroll + delta);
}

// Stops one gap above the page's first block, so the gap stays in view. A page without blocks
// gives 0. The upper end is not limited here; `set_scroll` does that.
double page_top_scroll(std::span<const Placed> blocks, std::size_t page_index) {
    for (const Placed& b : blocks)
        if (b.page == page_index) return std::max(0.0, b.top - kBlockGap);
    return 0;
}

// ---- Editing ----------------------------------------------------------------------------------

std::span<const std::size_t> editing_path_view(const Document& page, std::size_t& lone) {
    if (!page.edit_para) return {};
    // The stored path counts only while it starts at the object being edited; otherwise the index
    // alone is the path.
    if (!page.edit_path.empty() && page.edit_path.front() == *page.edit_para) return page.edit_path;
    // The caller supplies the storage for the one-element path, so `lone` must live as long as the
    // span returned.
    lone = *page.edit_para;
    return {&lone, 1};
}

// Copies the path, so the result depends neither on the page nor on the local index.
std::optional<Path> editing_path(const Document& page) {
    std::size_t lone = 0;
    const std::span<const std::size_t> view = editing_path_view(page, lone);
    if (view.empty()) return std::nullopt;
    return Path(view.begin(), view.end());
}

namespace {

// The page is compared as well, since every page has its own {0}. None when the edited frame has
// no block, such as a note area.
std::optional<std::size_t> edited_block(std::span<const Placed> blocks, const Current& current) {
    if (!current.path) return std::nullopt;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].page == current.page && blocks[i].path == *current.path) return i;
    return std::nullopt;
}

std::uint32_t pos32(std::size_t p) {
    // Caps instead of wrapping: a position of 2^32 would otherwise become 0.
    return std::uint32_t(std::min<std::size_t>(p, std::numeric_limits<std::uint32_t>::max()));
}

Target target_of(const Placed& b) { return {b.path, b.page, 0}; }

}  // namespace

// Scrolls just far enough to show the caret, and only after the caret or the edited path has
// changed. Without that test each call would undo the user's own scrolling.
void follow_caret(Document& page, std::span<const Placed> blocks, const Current& current, double /*W*/, double H,
                  double s) {
    if (!current.path) return;
    if (*current.path == page.follow_path && page.caret == page.follow_caret) return;
    // Remembered before the lookups that may fail, so a caret without a block or box is not tried
    // again until it moves.
    page.follow_path = *current.path;
    page.follow_caret = page.caret;
    const std::optional<std::size_t> i = edited_block(blocks, current);
    if (!i) return;
    const Placed& b = blocks[*i];
    const std::optional<text_layout::CaretBox> box = b.laid.caret_at(pos32(page.caret));
    if (!box) return;
    // The box is in layout units and needs scaling; the block's top is already in column units.
    const double top = b.top + box->top * s;
    const double bottom = top + box->height * s;
    const double offset = page.full_text_scroll;
    const double visible = visible_extent(page, H);
    double wanted = offset;
    // A caret above the view is brought to its top, one below to its bottom. At offset 500 with
    // 300 visible, a caret from 790 to 820 ends past 800, so the offset becomes 520.
    if (offset > top) wanted = top;
    else if (bottom > offset + visible) wanted = bottom - visible;
    page.full_text_scroll = clamp_offset(blocks, page, H, wanted);
}

std::optional<Target> hit(const Document& page, std::span<const Placed> blocks, double x, double y, double s) {
    if (blocks.empty()) return std::nullopt;
    // From view to column coordinates, the ones the blocks' tops are in.
    const double cy = y - origin_of(page) + page.full_text_scroll;
    std::size_t best = 0;
    double best_d = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Placed& b = blocks[i];
        // The distance up or down to the block, 0 inside it. A click in a gap or beyond either end
        // thus still finds the nearest block.
        const double d = cy < b.top ? b.top - cy : cy > b.top + b.height ? cy - (b.top + b.height) : 0.0;
        // Strictly less, so of two blocks equally far the upper one wins.
        if (i == 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    const Placed& b = blocks[best];
    // Dividing by `s` returns to the units of the layout, so the scale must not be 0.
    return Target{b.path, b.page, b.laid.index_at((x - kInset) / s, (cy - b.top) / s)};
}

// Steps by `dir` from the edited block without wrapping round. With no edited block, forward
// begins at the first block and backward at the last.
std::optional<Target> nav_block(std::span<const Placed> blocks, const Current& current, int dir) {
    if (blocks.empty()) return std::nullopt;
    const std::optional<std::size_t> i = edited_block(blocks, current);
    // Signed, so that a step back from block 0 shows as -1.
    std::ptrdiff_t t;
    if (i) t = std::ptrdiff_t(*i) + dir;
    else t = dir > 0 ? 0 : std::ptrdiff_t(blocks.size()) - 1;
    if (t < 0 || std::size_t(t) >= blocks.size()) return std::nullopt;
    return target_of(blocks[std::size_t(t)]);
}

// Goes to the first block of the next or previous page that has any, and relies on the blocks
// being in page order. With no edited path `current.page` is ignored: forward gives the first
// block, backward the start of the last page with blocks.
std::optional<Target> nav_page(std::span<const Placed> blocks, const Current& current, int dir) {
    if (blocks.empty()) return std::nullopt;
    if (dir > 0) {
        if (!current.path) return target_of(blocks.front());
        for (const Placed& b : blocks)
            if (b.page > current.page) return target_of(b);
        return std::nullopt;
    }
    std::optional<std::size_t> to;
    if (!current.path) {
        to = blocks.back().page;
    } else {
        // Coming from the end, the first match is on the nearest earlier page, but it is that
        // page's last block; the loop below finds its first.
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            if (it->page < current.page) {
                to = it->page;
                break;
            }
    }
    if (!to) return std::nullopt;
    for (const Placed& b : blocks)
        if (b.page == *to) return target_of(b);
    return std::nullopt;
}

// ---- Status -----------------------------------------------------------------------------------

std::optional<Status> status(const Document& page) {
    const std::optional<Path> path = editing_path(page);
    if (!path) return std::nullopt;
    const Object* at = object_at(page, *path);
    const ParagraphText* f = at ? at->get_if<ParagraphText>() : nullptr;
    if (!f) return std::nullopt;
    Status st;
    const std::string text = f->content.plain_text();
    std::size_t seen = 0;
    for (char32_t c : utf8::chars(text)) {
        // The caret counts characters, not bytes, so the text is walked decoded. In "ab\ncd" a
        // caret of 4 is one line down at column 2. A caret past the end reports the end of the
        // text.
        if (seen == page.caret) break;
        ++seen;
        if (c == U'\n') {
            ++st.line;
            st.column = 1;
        } else {
            ++st.column;
        }
    }
    st.label = at->label();
    return st;
}

std::pair<std::string, std::string> status_texts(const std::optional<Status>& st, std::size_t current_page) {
    // Without an edited frame dashes hold the place of the numbers and the second text is empty.
    if (!st) return {"Ln \u2014, Col \u2014", {}};
    return {fmt::format("Ln {}, Col {}", st->line, st->column),
            fmt::format("Page {} \u00b7 {}", current_page + 1, st->label)};
}

}  // namespace immersive
