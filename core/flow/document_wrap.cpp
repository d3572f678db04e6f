#include "flow/document_wrap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>

namespace document {

namespace {

// A set of seqs asked about once per object: sorted once, so that a page of many objects
// costs n log n, not n².
class SeqSet {
public:
    explicit SeqSet(std::span<const std::uint32_t> seqs) : seqs_(seqs.begin(), seqs.end()) {
        std::sort(seqs_.begin(), seqs_.end());
    }
    bool contains(std::uint32_t seq) const { return std::binary_search(seqs_.begin(), seqs_.end(), seq); }

private:
    std::vector<std::uint32_t> seqs_;
};

WrapOutline box_outline(const Object& obj, const text_layout::Margins& margins) {
    return {geom::rect_path(obj.bbox()), margins};
}

// What a set of outlines is made from, written out word by word: equal words, equal outlines.
// Writing them builds no path and, once the buffer has grown, allocates nothing; comparing them
// is exact, where a hash could collide and keep outlines that no longer hold. Every value
// collect_wrap_outlines or Object::bbox reads for an outline must be written here, or an edit
// of it would leave the outlines stale.
class KeyWriter {
public:
    explicit KeyWriter(std::vector<std::uint64_t>& words) : w_(words) { w_.clear(); }

    void word(std::uint64_t v) { w_.push_back(v); }
    // Bit for bit: a NaN equals itself, so a page with one is not made again every frame.
    void num(double v) { w_.push_back(std::bit_cast<std::uint64_t>(v)); }
    void point(const geom::Point& p) {
        num(p.x);
        num(p.y);
    }
    void affine(const geom::Affine& m) {
        for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) num(v);
    }
    void anchors(std::span<const Anchor> list) {
        word(list.size());
        for (const Anchor& a : list) {
            point(a.point);
            word(std::uint64_t(a.handle_in.has_value()) | std::uint64_t(a.handle_out.has_value()) << 1);
            if (a.handle_in) point(*a.handle_in);
            if (a.handle_out) point(*a.handle_out);
        }
    }
    template <class T>
    void seqs(std::span<const T> list) {
        word(list.size());
        for (const T& v : list) {
            if constexpr (std::is_same_v<T, WrapMargin>) {
                word(v.first);
                for (float m : v.second) num(m);
            } else {
                word(v);
            }
        }
    }

    // What VectorPath::to_bez reads.
    void contour(const VectorPath& p) {
        word(p.closed);
        anchors(p.anchors);
        word(p.subpaths.size());
        for (const auto& sub : p.subpaths) anchors(sub);
    }

    // The object as collect_wrap_outlines and Object::bbox read it (a boxed object's outline is
    // its bounding box), without building the paths that bbox builds.
    void object(const Object& obj) {
        word(obj.kind.index());
        if (const auto* p = obj.get_if<VectorPath>()) {
            word(p->stroke_on);
            num(p->stroke_width);
            contour(*p);
        } else if (const auto* t = obj.get_if<TextObject>()) {
            word(bool(t->path));
            if (t->path) contour(*t->path);
            else affine(t->xform);
            num(t->width);
            num(t->ascent);
            num(t->descent);
        } else if (const auto* i = obj.get_if<ImageObject>()) {
            affine(i->xform);
            word(i->image.width);
            word(i->image.height);
        } else if (const auto* f = obj.get_if<ParagraphText>()) {
            // A member body frame gives no outline but counts in its group's box.
            word(f->frame.kind.is_page());
            affine(f->xform);
            for (const geom::Point& c : f->local_corners()) point(c);
        } else if (const auto* g = obj.get_if<Group>()) {
            word(bool(g->clip));
            if (g->clip) contour(*g->clip);
            word(g->children.size());
            for (const Object& c : g->children) object(c);
        } else if (const auto* tb = obj.get_if<TableObject>()) {
            affine(tb->xform);
            seqs<double>(tb->col_widths);
            seqs<double>(tb->row_heights);
        }
    }

private:
    std::vector<std::uint64_t>& w_;
};

// The last outlines made, by what they were made from: a page pass asks for the same page's
// outlines twice a frame (its threads, then its frames) and for those of its wrap groups.
struct KeptSlot {
    std::vector<std::uint64_t> key;
    KeptOutlines outlines;
};
constexpr std::size_t kKeptSlots = 8;
thread_local std::array<KeptSlot, kKeptSlots> kept_slots;
thread_local std::size_t next_kept_slot = 0;
thread_local std::vector<std::uint64_t> key_words;

enum : std::uint64_t { kBodyKey = 1, kGroupKey = 2 };

template <class Make>
KeptOutlines kept(const std::vector<std::uint64_t>& key, Make&& make) {
    for (const KeptSlot& s : kept_slots)
        if (s.outlines && s.key == key) return s.outlines;
    KeptSlot& s = kept_slots[next_kept_slot++ % kKeptSlots];
    s.outlines = std::make_shared<const std::vector<WrapOutline>>(make());
    s.key = key;
    return s.outlines;
}

}  // namespace

std::vector<std::uint32_t> body_wrap_seqs(std::span<const Object> objects, std::span<const std::uint32_t> excluded) {
    const SeqSet out_of_wrap(excluded);
    std::vector<std::uint32_t> seqs;
    seqs.reserve(objects.size());
    for (const Object& obj : objects)
        if (!out_of_wrap.contains(obj.seq())) seqs.push_back(obj.seq());
    return seqs;
}

std::vector<WrapOutline> body_obstacles_cfg(std::span<const Object> objects,
                                            std::span<const std::uint32_t> wrap_seqs,
                                            std::span<const std::uint32_t> box_seqs,
                                            std::span<const WrapMargin> margins) {
    std::vector<WrapOutline> out;
    if (wrap_seqs.empty()) return out;
    const SeqSet wrap(wrap_seqs), boxed(box_seqs);
    // The first entry for a seq counts.
    std::unordered_map<std::uint32_t, const std::array<float, 4>*> margin_of;
    for (const WrapMargin& m : margins) margin_of.try_emplace(m.first, &m.second);

    for (const Object& obj : objects) {
        if (!wrap.contains(obj.seq()) || is_body_frame(obj)) continue;
        text_layout::Margins m;
        if (const auto it = margin_of.find(obj.seq()); it != margin_of.end())
            m = {double((*it->second)[0]), double((*it->second)[1]), double((*it->second)[2]),
                 double((*it->second)[3])};
        if (boxed.contains(obj.seq())) {
            out.push_back(box_outline(obj, m));
            continue;
        }
        const std::size_t first = out.size();
        collect_wrap_outlines(obj, out);
        if (m == text_layout::Margins{}) continue;
        for (std::size_t k = first; k < out.size(); ++k) {
            text_layout::Margins& o = out[k].margins;
            o = {o.left + m.left, o.top + m.top, o.right + m.right, o.bottom + m.bottom};
        }
    }
    return out;
}

std::vector<WrapOutline> body_obstacles(std::span<const Object> objects, std::span<const std::uint32_t> seqs) {
    std::vector<WrapOutline> out;
    if (seqs.empty()) return out;
    const SeqSet listed(seqs);
    for (const Object& obj : objects)
        if (listed.contains(obj.seq()) && !is_body_frame(obj)) collect_wrap_outlines(obj, out);
    return out;
}

std::vector<WrapOutline> wrap_group_obstacles(const Group& group) {
    std::vector<WrapOutline> out;
    for (const Object& c : group.children) {
        if (c.get_if<ParagraphText>()) continue;
        if (group.wrap_box) out.push_back(box_outline(c, {}));
        else collect_wrap_outlines(c, out);
    }
    return out;
}

KeptOutlines kept_body_obstacles(std::span<const Object> objects, std::span<const std::uint32_t> excluded,
                                 std::span<const std::uint32_t> box_seqs, std::span<const WrapMargin> margins) {
    KeyWriter k(key_words);
    k.word(kBodyKey);
    k.seqs(excluded);
    k.seqs(box_seqs);
    k.seqs(margins);
    // Seqs pick the boxed, margined and excluded objects. A body frame is neither an outline
    // nor a box: its text growing as it is typed changes nothing.
    for (const Object& obj : objects) {
        k.word(obj.seq());
        if (is_body_frame(obj)) k.word(~std::uint64_t{0});
        else k.object(obj);
    }
    return kept(key_words, [&] {
        return body_obstacles_cfg(objects, body_wrap_seqs(objects, excluded), box_seqs, margins);
    });
}

KeptOutlines kept_group_obstacles(const Group& group) {
    KeyWriter k(key_words);
    k.word(kGroupKey);
    k.word(group.wrap_box);
    for (const Object& c : group.children) {
        // The group's frames flow around the rest and are no part of it.
        if (c.get_if<ParagraphText>()) {
            k.word(~std::uint64_t{0});
            continue;
        }
        k.object(c);
    }
    return kept(key_words, [&] { return wrap_group_obstacles(group); });
}

}  // namespace document
