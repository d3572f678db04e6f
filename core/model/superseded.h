// Revisions a writer replaced on the same text before any reader could have seen them: a text
// written twice between two looks of a page watch holds only its second revision, and the first
// is then accounted for here rather than sought on every page.
#pragma once

#include <cstdint>
#include <optional>

namespace document {

// `revision` was held by one text only, which now holds a newer one.
void superseded(std::uint64_t revision) noexcept;

// How many distinct revisions in (since, upto] were given to superseded(); nullopt when some
// may have been forgotten (only the latest few thousand are kept).
std::optional<std::uint64_t> superseded_between(std::uint64_t since, std::uint64_t upto) noexcept;

}  // namespace document
