// Finding what a cache kept for a text by the text's revision, for caches that keep one entry
// per text in reading order from one look over the pages to the next.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ui {

// The entry of the last look that held a revision: first at the text's own place, else through
// an index sorted by revision, made at the first text found out of place. Revisions are handed
// out in increasing order, so a text newer than every entry (the one just typed into) is known
// to be missing without the index, whose sort would cost more than the whole look.
template <class Entry>
class RevisionLookup {
public:
    using Index = std::vector<std::pair<std::uint64_t, std::size_t>>;

    // `newest`: the highest revision among `last`; `index` is storage kept for its capacity.
    RevisionLookup(const std::vector<Entry>& last, std::uint64_t newest, Index& index)
        : last_(last), newest_(newest), index_(index) {}

    // Null when no entry holds `revision`; `k` is the text's place in this look.
    const Entry* find(std::size_t k, std::uint64_t revision) {
        if (k < last_.size() && last_[k].revision == revision) return &last_[k];
        if (revision > newest_) return nullptr;
        if (!indexed_) {
            index_.clear();
            for (std::size_t i = 0; i < last_.size(); ++i) index_.emplace_back(last_[i].revision, i);
            std::ranges::sort(index_);
            indexed_ = true;
        }
        const auto it = std::ranges::lower_bound(index_, std::pair{revision, std::size_t{0}});
        if (it == index_.end() || it->first != revision) return nullptr;
        return &last_[it->second];
    }

private:
    const std::vector<Entry>& last_;
    std::uint64_t newest_ = 0;
    Index& index_;
    bool indexed_ = false;
};

}  // namespace ui
