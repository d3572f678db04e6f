// Which pages a reader that keeps what it read page by page must read again.
//
// Every writer gives a text it changes or makes a revision never handed out before, so the texts
// that changed since a look are those holding a revision handed out since (less those replaced
// on the same text, which the writer declares: model/superseded.h). When all of those
// stand on the current page or a few pages around it, the other pages' texts are as the last
// look read them, and only the pages around need reading. A page's objects can also be removed,
// moved or exchanged without any new revision; so a look after which no revision was handed
// out, or where the page list moved, grew or shrank, or another page became current, reads every
// page. Such a change is seen, at the latest, by the first look after it in which nothing was
// typed, and a reader that skips a look must forget, so that its next look reads every page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace document {

class Document;

class PageWatch {
public:
    // The pages around `current` to read again, ascending, or nullopt when every page must be
    // read. `doc_at(i)` is page i of `count`. The reader reads right after the look.
    template <class DocAt>
    std::optional<std::span<const std::size_t>> look(std::size_t count, std::size_t current, DocAt&& doc_at) {
        if (!begin(count, current, count == 0 ? nullptr : static_cast<const void*>(&doc_at(std::size_t{0}))))
            return std::nullopt;
        for (std::size_t d = 0; d <= kReach; ++d) {
            if (d <= current) add(current - d, doc_at(current - d));
            if (d > 0 && current + d < count) add(current + d, doc_at(current + d));
            // The pages either side of the current one are always read: a reflowed line or a
            // note area may have moved to them.
            if (d == 0) continue;
            if (const std::optional<bool> all = accounted()) {
                if (!*all) return std::nullopt;
                return finish();
            }
        }
        return std::nullopt;
    }

    // The next look reads every page.
    void forget() noexcept { valid_ = false; }

    // How many pages the last look named, or nullopt when it read every page.
    std::optional<std::size_t> last_named() const noexcept {
        return named_ ? std::optional<std::size_t>(read_.size()) : std::nullopt;
    }

    // How many pages around the current one a look reads at most, on each side, before it
    // reads every page instead.
    static constexpr std::size_t kReach = 8;

private:
    // Takes the look's start; false when every page must be read.
    bool begin(std::size_t count, std::size_t current, const void* first);
    // Reads page `p`'s texts for revisions handed out since the last look.
    void add(std::size_t p, const Document& page);
    // True: every revision handed out since the last look was found; false: more were found
    // than were handed out (every page is read); nullopt: some are still missing.
    std::optional<bool> accounted();
    std::span<const std::size_t> finish();

    bool valid_ = false;
    bool named_ = false;  // the last look named pages
    std::size_t count_ = 0, current_ = 0;
    const void* first_ = nullptr;
    std::uint64_t seen_ = 0;   // the latest revision at the last look
    std::uint64_t since_ = 0;  // this look's range of new revisions: (since_, upto_]
    std::uint64_t upto_ = 0;
    std::optional<std::uint64_t> superseded_;  // of this look's range; nullopt: not known
    std::vector<std::size_t> read_;     // the pages this look reads again
    std::vector<std::uint64_t> found_;  // the new revisions found on them
};

}  // namespace document
