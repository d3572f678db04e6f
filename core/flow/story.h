// Stories: text that runs through several frames exists only as the chunks its frames hold, each
// an ordinary rich text. A chunk boundary carries no mark; it lies inside a paragraph or at its
// start, so joining chunks always merges the last paragraph of one with the first of the next,
// and cutting shapes the pieces so that this merge gives the cut paragraph back.
#pragma once

#include "text/richtext.h"

#include <cstddef>
#include <span>
#include <vector>

namespace story {

// Number of flat positions: every character plus one break between paragraphs.
std::size_t flat_len(const richtext::RichText& t);

// The piece between flat positions a and b (either order). Positions beyond the end give one
// default paragraph.
richtext::RichText slice(const richtext::RichText& t, std::size_t a, std::size_t b);
// The same, for callers that cut one text many times: the index must be of `t`.
richtext::RichText slice(const richtext::RichText& t, const richtext::PositionIndex& index, std::size_t a,
                         std::size_t b);

// a followed by b, merged at the seam.
richtext::RichText join(richtext::RichText a, richtext::RichText b);

// All chunks joined in order; the chunks are not changed. Linear in the total size.
richtext::RichText concat(std::span<const richtext::RichText> chunks);
// The same for chunks that may be consumed.
richtext::RichText concat(std::vector<richtext::RichText>&& chunks);

// Appends the run, merging it into the last run when every attribute but the text agrees.
void push_run(std::vector<richtext::TextRun>& runs, richtext::TextRun run);

}  // namespace story
