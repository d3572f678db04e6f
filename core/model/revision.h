// Revisions: numbers that name one state of a text. Each call hands out a number no call has
// handed out before in this process, so that a text whose revision is the one a cache saw is the
// text the cache saw, wherever it stands now (another page, an undo snapshot, a copy).
#pragma once

#include <cstdint>

namespace document {

// A revision never handed out before; never 0.
std::uint64_t next_revision() noexcept;

// The last revision handed out in this process (0 before the first): every text changed or made
// since a call that gave `r` holds a revision above `r`.
std::uint64_t latest_revision() noexcept;

// What a writer does to a text it changed (a paragraph frame, a point text, a table cell): the
// layout made of the old text goes, and the text takes a new revision.
template <class Text>
void mark_changed(Text& text) noexcept {
    text.layout.reset();
    text.revision = next_revision();
}

}  // namespace document
