// Stories: text that runs through several frames exists only as the chunks its frames hold, each
// an ordinary rich text. A chunk boundary carries no mark; it lies inside a paragraph or at its
// start, so joining chunks always merges the last paragraph of one with the first of the next,
// and cutting shapes the pieces so that this merge gives the cut paragraph back.
#pragma once

#include "text/richtext.h"

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "text/laid_out.h"

namespace text {
class FontLibrary;
struct FontData;
}  // namespace text

namespace story {

// Number of flat positions: every character plus one break between paragraphs.
std::size_t flat_len(const richtext::RichText& t);

// The piece between flat positions a and b (either order). Positions beyond the end give one
// default paragraph.
richtext::RichText slice(const richtext::RichText& t, std::size_t a, std::size_t b);
// The same, for callers that cut one text many times: the index must be of `t`.
richtext::RichText slice(const richtext::RichText& t, const richtext::PositionIndex& index, std::size_t a,
                         std::size_t b);

// The same, moving the paragraphs that lie inside the range, each with room on both sides, out
// of `t` rather than copying them: a paragraph no range beside this one touches. For cutting a
// text into pieces that do not overlap, each taken once; `t` is left only to be dropped.
richtext::RichText take(richtext::RichText& t, const richtext::PositionIndex& index, std::size_t a, std::size_t b);

// a followed by b, merged at the seam.
richtext::RichText join(richtext::RichText a, richtext::RichText b);

// All chunks joined in order; the chunks are not changed. Linear in the total size.
richtext::RichText concat(std::span<const richtext::RichText> chunks);
// The same for chunks that may be consumed.
richtext::RichText concat(std::vector<richtext::RichText>&& chunks);

// Chunks joined as `concat` joins them, their text moved rather than copied: each chunk is left
// without paragraphs and is given back exactly as it was, as long as the paragraphs of the
// joined story that came whole from it are still there (a `take` of a range that does not
// overlap the chunk's leaves them).
class Lent {
public:
    explicit Lent(std::span<richtext::RichText* const> chunks);

    richtext::RichText story;

    // Chunk k as it was lent; once.
    void give_back(std::size_t k, richtext::RichText& chunk);
    // Whether chunk k as it was lent equals `t`.
    bool lent_equals(std::size_t k, const richtext::RichText& t) const;
    // flat_len of chunk k as it was lent, counting the paragraphs between its ends by `index`,
    // the story's.
    std::size_t lent_len(std::size_t k, const richtext::PositionIndex& index) const;

private:
    struct Loan {
        std::optional<richtext::Paragraph> first, last;
        std::size_t mid = 0, count = 0;  // the paragraphs between, in `story`
        std::size_t ends_len = 0;        // characters of the first and the last
    };
    std::vector<Loan> loans_;
};

// Appends the run, merging it into the last run when every attribute but the text agrees.
void push_run(std::vector<richtext::TextRun>& runs, richtext::TextRun run);

// ---- Cutting a story over frames ----------------------------------------------------------------

// Keep-with-next, keep-lines-together and widow/orphan control of the cutter, per thread. Off
// while a frame of the flow being cut is edited in place, so lines move exactly at the limit.
inline thread_local bool PAGINATION_CONTROLS = true;

// Where a story was cut: one chunk per frame, and what fitted in none.
struct Reflow {
    std::optional<std::size_t> overflow_start;  // present exactly when `overflow` is
    std::vector<richtext::RichText> chunks;
    std::vector<std::size_t> starts;  // flat position of each chunk in the story
    std::vector<bool> continued;      // text remained after the chunk when it was cut
    std::optional<richtext::RichText> overflow;

    // (chunk index, offset in it) of a story position. A position at the start of an empty
    // frame the previous one did not overflow into belongs at the previous frame's end. Needs
    // at least one chunk start; of the chunks, only the last is read.
    std::pair<std::size_t, std::size_t> locate(std::size_t pos) const;
};

struct ParaMeta {
    std::size_t start = 0;
    bool widow_orphan = false;
    bool keep_lines = false;
    bool keep_with_next = false;
    bool operator==(const ParaMeta&) const = default;
};

std::vector<ParaMeta> para_meta(std::span<const richtext::Paragraph> paragraphs);
// Starts of the paragraphs, the first excepted, that ask for a page break before them; ascending.
std::vector<std::size_t> forced_breaks(const richtext::RichText& story);

// The cut `c` (a line index) moved back by the keep and widow rules, at most 8 passes; a move
// that would leave the chunk from `lo` without lines is dropped. `line_starts` are flat
// positions of the story, ascending.
std::size_t adjust_cut(std::span<const ParaMeta> meta, std::span<const std::size_t> line_starts, std::size_t lo,
                       std::size_t c, bool end_known);

// One layout of the story at one width, cut by each frame's height (none: the rest).
Reflow reflow(const richtext::RichText& story, std::span<const std::optional<double>> heights,
              const text::FontLibrary& fonts, std::span<const text::FontData> embedded, double width);
// Frames of their own widths; equal widths cut one layout.
Reflow reflow_widths(const richtext::RichText& story, std::span<const double> widths,
                     std::span<const std::optional<double>> heights, const text::FontLibrary& fonts,
                     std::span<const text::FontData> embedded);
// The same around each frame's obstacles (frames past the list have none); an obstacle across
// the whole width at a frame's foot lowers that frame's limit to its top.
Reflow reflow_widths_excl(const richtext::RichText& story, std::span<const double> widths,
                          std::span<const std::optional<double>> heights,
                          std::span<const std::vector<text_layout::WrapObstacle>> obstacles,
                          const text::FontLibrary& fonts, std::span<const text::FontData> embedded);
// The chunks joined and cut again; the caret clamped to the story.
std::pair<Reflow, std::size_t> apply_edit_widths(std::vector<richtext::RichText> chunks, std::size_t caret,
                                                 std::span<const double> widths,
                                                 std::span<const std::optional<double>> heights,
                                                 std::span<const std::vector<text_layout::WrapObstacle>> obstacles,
                                                 const text::FontLibrary& fonts,
                                                 std::span<const text::FontData> embedded);
// Page-sized pieces that joined give the story back.
std::vector<richtext::RichText> reflow_pages(const richtext::RichText& story, const text::FontLibrary& fonts,
                                             std::span<const text::FontData> embedded, double width,
                                             double page_height);

// reflow_widths_excl of the story's text from `from` on (what `slice (story, from, end)` would
// give), without copying that rest: callers that cut one story page after page pass the index
// of the story and move `from` on. Starts and the overflow start count from `from`. Without
// `with_overflow` the overflow is left empty (its start is still given), so that cutting a
// long story page by page does not copy its rest once per page.
struct StoryIndex {
    explicit StoryIndex(const richtext::RichText& story);
    richtext::PositionIndex positions;
    std::vector<ParaMeta> meta;
    std::vector<std::size_t> forced;
};
Reflow reflow_from(const richtext::RichText& story, const StoryIndex& index, std::size_t from,
                   std::span<const double> widths, std::span<const std::optional<double>> heights,
                   std::span<const std::vector<text_layout::WrapObstacle>> obstacles, const text::FontLibrary& fonts,
                   std::span<const text::FontData> embedded, bool with_overflow = true);

// Drops the paragraph layouts kept from earlier cuts on this thread (their memory, and a
// cold start for whoever measures one).
void forget_layouts();

// reflow_from from the story's start for frames cut from one layout, the frames followed by as
// many repetitions of the `repeat` frames (a new page's) as the rest needs, the last one filled
// up with empty chunks: the chunks of pages made one after the other, from one layout. None
// when the frames are cut each by itself or the repeated frames are of another width.
std::optional<Reflow> reflow_repeating(const richtext::RichText& story, const StoryIndex& index,
                                       std::span<const double> widths, std::span<const std::optional<double>> heights,
                                       std::span<const std::vector<text_layout::WrapObstacle>> obstacles,
                                       std::span<const double> repeat_widths,
                                       std::span<const std::optional<double>> repeat_heights,
                                       const text::FontLibrary& fonts, std::span<const text::FontData> embedded);

// Whether a flow of these frames is cut frame by frame, each laid out by itself (frames of
// unequal widths, or any frame with obstacles), rather than from one layout of the story.
bool cuts_each_frame(std::span<const double> widths, std::span<const std::vector<text_layout::WrapObstacle>> obstacles);
// A run of a flow's frames cut as the whole flow is: `each_frame` as the whole flow's frames
// give it. The story is the text of those frames and starts at a paragraph's start unless
// frames are cut each by itself. Without `with_chunks` only where the chunks start is given (no
// chunk, an empty overflow when there is one), for callers that slice what they keep.
Reflow reflow_part(const richtext::RichText& story, const StoryIndex& index, std::span<const double> widths,
                   std::span<const std::optional<double>> heights,
                   std::span<const std::vector<text_layout::WrapObstacle>> obstacles, bool each_frame,
                   const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                   bool with_chunks = true);

}  // namespace story
