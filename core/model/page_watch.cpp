#include "model/page_watch.h"

#include <algorithm>
#include <utility>

#include "model/document.h"
#include "model/revision.h"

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
    return same && now > since_;
}

void PageWatch::add(std::size_t p, const Document& page) {
    read_.push_back(p);
    new_revisions(page.objects, since_, upto_, found_);
}

std::optional<bool> PageWatch::accounted() {
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    const std::uint64_t handed = upto_ - since_;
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
