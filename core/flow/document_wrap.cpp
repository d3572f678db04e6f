#include "flow/document_wrap.h"

#include <algorithm>
#include <array>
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

}  // namespace document
