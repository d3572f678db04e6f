#include "model/page_watch.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "model/document.h"
#include "model/revision.h"
#include "model/superseded.h"

namespace document {

namespace {

// Every revision a text of `objects` holds in (since, upto]: frames (note areas too), point
// texts, table cells, and a group's members.
void new_revisions(std::span<const Object> objects, std::uint64_t since, std::uint64_t upto,
                   std::vector<std::uint64_t>& out) {
    const auto take = [&](std::uint64_t r) {
        if (r > since && r <= upto) out.push_back(r);
    };
    for (const Object& o : objects) {
        if (const auto* f = o.get_if<ParagraphText>()) take(f->revision);
        else if (const auto* t = o.get_if<TextObject>()) take(t->revision);
        else if (const auto* table = o.get_if<TableObject>()) {
            for (const auto& row : table->cells)
                for (const TableCell& c : row) take(c.revision);
        } else if (const auto* g = o.get_if<Group>()) {
            new_revisions(g->children, since, upto, out);
        }
    }
}

}  // namespace

namespace {

// The latest superseded revisions, as a ring in the order they were declared; superseding is
// rare beside reading (a settling of the body after a keystroke supersedes a few), and readers
// on worker threads make texts too.
constexpr std::size_t kKeptSuperseded = 4096;
struct Superseded {
    std::uint64_t revision;
    std::uint64_t when;  // the latest revision handed out when it was declared
};
struct SupersededLog {
    std::mutex mutex;
    std::array<Superseded, kKeptSuperseded> ring{};
    std::size_t size = 0, next = 0;
    std::uint64_t forgotten = 0;  // the latest `when` of an entry that fell out of the ring
    std::array<std::uint64_t, kKeptSuperseded> scratch{};
};

SupersededLog& superseded_log() {
    static SupersededLog log;
    return log;
}

}  // namespace

void superseded(std::uint64_t revision) noexcept {
    SupersededLog& log = superseded_log();
    const std::lock_guard lock(log.mutex);
    if (log.size == kKeptSuperseded) log.forgotten = log.ring[log.next].when;
    else ++log.size;
    log.ring[log.next] = {revision, latest_revision()};
    log.next = (log.next + 1) % kKeptSuperseded;
}

std::optional<std::uint64_t> superseded_between(std::uint64_t since, std::uint64_t upto) noexcept {
    SupersededLog& log = superseded_log();
    const std::lock_guard lock(log.mutex);
    if (log.forgotten > since) return std::nullopt;
    // A revision handed out after `since` was declared after it too: only the newest entries,
    // those declared since, are read.
    std::size_t n = 0;
    for (std::size_t k = 0; k < log.size; ++k) {
        const Superseded& e = log.ring[(log.next + kKeptSuperseded - 1 - k) % kKeptSuperseded];
        if (e.when <= since) break;
        if (e.revision > since && e.revision <= upto) log.scratch[n++] = e.revision;
    }
    // Copies of one text (a duplicated page) hold one revision: it counts once.
    std::sort(log.scratch.begin(), log.scratch.begin() + std::ptrdiff_t(n));
    return std::uint64_t(std::unique(log.scratch.begin(), log.scratch.begin() + std::ptrdiff_t(n)) - log.scratch.begin());
}

bool PageWatch::begin(std::size_t count, std::size_t current, const void* first) {
    const std::uint64_t now = latest_revision();
    const bool same = valid_ && count == count_ && first == first_ && current == current_ && current < count;
    since_ = seen_;
    upto_ = now;
    seen_ = now;
    count_ = count;
    current_ = current;
    first_ = first;
    valid_ = true;
    read_.clear();
    found_.clear();
    named_ = false;
    if (!(same && now > since_)) return false;
    superseded_ = superseded_between(since_, upto_);
    return true;
}

void PageWatch::add(std::size_t p, const Document& page) {
    read_.push_back(p);
    new_revisions(page.objects, since_, upto_, found_);
}

std::optional<bool> PageWatch::accounted() {
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    if (!superseded_) return false;
    const std::uint64_t handed = upto_ - since_ - *superseded_;
    if (found_.size() == handed) return true;
    if (found_.size() > handed) return false;
    return std::nullopt;
}

std::span<const std::size_t> PageWatch::finish() {
    std::sort(read_.begin(), read_.end());
    named_ = true;
    return read_;
}

}  // namespace document
