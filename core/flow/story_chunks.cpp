/*
 * Cuts rich text into pieces by character position and joins pieces back into one text. Positions
 * run through the paragraphs with one extra position for the break between neighbours, so the cuts
 * and the index agree on where a paragraph starts. Cutting finds the first paragraph a range
 * touches, walks on until one starts past its end, and copies or moves each piece out; joining
 * merges the last paragraph of one piece with the first of the next, which undoes a cut made
 * inside a paragraph. The lending type joins chunks without copying their middle paragraphs and
 * later hands each chunk back as it was, so its story must keep its paragraphs in place until
 * then.
 */
#include "flow/story.h"

#include "base/utf8.h"

#include <algorithm>
#include <utility>

namespace story {
namespace {

using richtext::Paragraph;
using richtext::RichText;
using richtext::TextRun;

// A paragraph holding one empty run, so that code reading the front run of a sliced paragraph
// finds one.
Paragraph default_paragraph() {
    Paragraph p;
    p.runs.emplace_back();
    return p;
}

// Appends paragraph `p`'s characters [lo, hi) to `out`, run by run.
void take_range(const Paragraph& p, std::size_t lo, std::size_t hi, Paragraph& out) {
    // r0 and r1 bound the current run in paragraph characters, and [a, b) is its overlap with [lo,
    // hi). With runs "abc" and "defg" and the range [2, 5), the first gives "c" and the second
    // "de".
    std::size_t r0 = 0;
    for (const TextRun& run : p.runs) {
        if (r0 >= hi) break;
        const std::size_t len = run.char_len();
        const std::size_t r1 = r0 + len;
        const std::size_t a = std::max(lo, r0), b = std::min(hi, r1);
        if (a < b) {
            TextRun piece = run;
            // A run taken whole keeps its text; only a cut run needs its character positions
            // turned into byte offsets, since UTF-8 characters vary in size.
            if (a != r0 || b != r1) {
                const std::size_t from = utf8::byte_offset(run.text, a - r0);
                const std::size_t to = utf8::byte_offset(run.text, b - r0);
                piece.text = run.text.substr(from, to - from);
            }
            push_run(out.runs, std::move(piece));
        }
        r0 = r1;
    }
}

// Whether taking all of the paragraph run by run gives it back as it is: no empty run beside
// others, no two neighbours that would merge.
bool taken_whole_as_is(const Paragraph& p) {
    // A lone run passes even when empty, because an empty paragraph is represented by exactly
    // that.
    if (p.runs.size() == 1) return true;
    for (std::size_t k = 0; k < p.runs.size(); ++k) {
        if (p.runs[k].text.empty()) return false;
        if (k > 0 && richtext::same_look(p.runs[k - 1], p.runs[k])) return false;
    }
    return !p.runs.empty();
}

// start and len place the paragraph in the story, and lo and hi are story positions too. The
// caller must ensure start <= hi, or the unsigned subtraction for lhi would wrap.
Paragraph slice_paragraph(const Paragraph& p, std::size_t start, std::size_t len, std::size_t lo, std::size_t hi) {
    // Most paragraphs of a long piece lie wholly inside it: copied without measuring runs.
    if (lo <= start && start + len <= hi && taken_whole_as_is(p)) {
        Paragraph out = p;
        if (len == 0) out.runs.front().text.clear();
        return out;
    }
    Paragraph out;
    out.style = p.style;
    out.style_name = p.style_name;
    const std::size_t end = start + len;
    const std::size_t llo = lo > start ? lo - start : 0;
    const std::size_t lhi = std::min(end, hi) - start;
    if (llo < lhi) take_range(p, llo, lhi, out);
    // An empty piece still needs a run: it takes the look of the paragraph's first run, so text
    // typed there later has a style to follow.
    if (out.runs.empty()) {
        TextRun r = p.runs.empty() ? TextRun{} : p.runs.front();
        r.text.clear();
        out.runs.push_back(std::move(r));
    }
    return out;
}

// The paragraphs touching [lo, hi], each sliced to it. With `kMove` a paragraph lying inside
// the range with room on both sides, which no range beside it touches, is moved out of `t`.
template <bool kMove, class Text, class StartOf, class LenOf>
RichText slice_with(Text& t, std::size_t first, StartOf start_of, LenOf len_of, std::size_t lo, std::size_t hi,
                    std::size_t expected = 0) {
    RichText out;
    out.paragraphs.reserve(expected);
    for (std::size_t k = first; k < t.paragraphs.size(); ++k) {
        const std::size_t s = start_of(k);
        // Starts only grow, so no later paragraph can touch the range either.
        if (s > hi) break;
        const std::size_t len = len_of(k);
        // The test is strict, so a paragraph ending exactly at lo still gives an empty piece that
        // stands for its break. For "abc" and "de" (starts 0 and 4), the range [3, 5) gives an
        // empty paragraph and "d": two positions, as asked.
        if (s + len < lo) continue;
        if constexpr (kMove) {
            // Both comparisons are strict because a paragraph starting at lo or ending at hi is
            // also touched by the range that meets this one there, and must still be intact for
            // it.
            if (lo < s && s + len < hi && taken_whole_as_is(t.paragraphs[k])) {
                out.paragraphs.push_back(std::move(t.paragraphs[k]));
                if (len == 0) out.paragraphs.back().runs.front().text.clear();
                continue;
            }
        }
        out.paragraphs.push_back(slice_paragraph(t.paragraphs[k], s, len, lo, hi));
    }
    // A range beyond the text, or a text without paragraphs, still gives one paragraph.
    if (out.paragraphs.empty()) out.paragraphs.push_back(default_paragraph());
    return out;
}

// Merges `f` (the first paragraph of the right side) into `l` (the last of the left side).
void merge_into(Paragraph& l, Paragraph&& f, const Paragraph* second_of_b) {
    const bool l_has_text = std::any_of(l.runs.begin(), l.runs.end(), [](const TextRun& r) { return !r.text.empty(); });
    // The look for a merged paragraph without text is copied now, before the runs below are moved
    // from.
    std::optional<TextRun> fallback;
    if (!l.runs.empty())
        fallback = l.runs.front();
    else if (!f.runs.empty())
        fallback = f.runs.front();
    else if (second_of_b && !second_of_b->runs.empty())
        fallback = second_of_b->runs.front();
    if (!l_has_text) {
        // When the left side has no text the right side's style wins, but a page break asked for
        // by either is kept. It is worked out before f's style is moved over l's.
        const bool pbb = l.style.page_break_before || f.style.page_break_before;
        l.style = std::move(f.style);
        l.style_name = std::move(f.style_name);
        l.style.page_break_before = pbb;
    }
    std::vector<TextRun> runs;
    runs.reserve(l.runs.size() + f.runs.size());
    for (TextRun& r : l.runs)
        if (!r.text.empty()) push_run(runs, std::move(r));
    for (TextRun& r : f.runs)
        if (!r.text.empty()) push_run(runs, std::move(r));
    if (runs.empty()) {
        TextRun r = fallback.value_or(TextRun{});
        r.text.clear();
        runs.push_back(std::move(r));
    }
    l.runs = std::move(runs);
}

// Appends b to acc in place: acc's paragraphs are kept, b's are moved in.
void append_joined(RichText& acc, RichText&& b) {
    if (b.paragraphs.empty()) return;
    if (acc.paragraphs.empty()) {
        acc = std::move(b);
        return;
    }
    // Read by the merge only when neither merged paragraph has a run, and before the insert below
    // moves that paragraph away.
    const Paragraph* second = b.paragraphs.size() > 1 ? &b.paragraphs[1] : nullptr;
    merge_into(acc.paragraphs.back(), std::move(b.paragraphs.front()), second);
    acc.paragraphs.insert(acc.paragraphs.end(), std::make_move_iterator(b.paragraphs.begin() + 1),
                          std::make_move_iterator(b.paragraphs.end()));
}

}  // namespace

std::size_t flat_len(const RichText& t) { return richtext::text_len(t); }

// Merging neighbours of the same look here lets a run split by a cut become one run again when the
// pieces are joined.
void push_run(std::vector<TextRun>& runs, TextRun run) {
    if (!runs.empty() && richtext::same_look(runs.back(), run)) {
        runs.back().text += run.text;
        return;
    }
    runs.push_back(std::move(run));
}

RichText slice(const RichText& t, std::size_t a, std::size_t b) {
    const std::size_t lo = std::min(a, b), hi = std::max(a, b);
    // One walk: starts and lengths are computed as the paragraphs are met.
    std::vector<std::size_t> lens(t.paragraphs.size());
    std::vector<std::size_t> starts(t.paragraphs.size());
    std::size_t s = 0;
    for (std::size_t k = 0; k < t.paragraphs.size(); ++k) {
        starts[k] = s;
        // The start is stored before stopping because the slicing loop reads it to stop at the
        // same paragraph; the zero entries after it are not reached.
        if (s > hi) break;
        lens[k] = t.paragraphs[k].char_len();
        s += lens[k] + 1;
    }
    return slice_with<false>(t, 0, [&](std::size_t k) { return starts[k]; }, [&](std::size_t k) { return lens[k]; },
                             lo, hi);
}

namespace {

std::size_t first_touching(const RichText& t, const richtext::PositionIndex& index, std::size_t lo) {
    if (index.paragraph_count() > 0 && lo <= index.text_len()) return index.locate(lo).para;
    // A range starting past the text gets the paragraph count, so the slicing loop does not run
    // and the default paragraph results.
    return lo > index.text_len() ? t.paragraphs.size() : 0;
}

}  // namespace

RichText slice(const RichText& t, const richtext::PositionIndex& index, std::size_t a, std::size_t b) {
    const std::size_t lo = std::min(a, b), hi = std::max(a, b);
    return slice_with<false>(t, first_touching(t, index, lo), [&](std::size_t k) { return index.para_start(k); },
                             [&](std::size_t k) { return index.para_len(k); }, lo, hi);
}

// Like the indexed slice, but inner paragraphs are moved out of t and left hollow there.
// Neighbouring ranges can be taken one after another with the same index, built before the first
// take; overlapping ranges would meet hollow paragraphs.
RichText take(RichText& t, const richtext::PositionIndex& index, std::size_t a, std::size_t b) {
    const std::size_t lo = std::min(a, b), hi = std::max(a, b);
    const std::size_t first = first_touching(t, index, lo);
    // Used only to reserve room; an end past the text just reserves less.
    const std::size_t last = hi <= index.text_len() && index.paragraph_count() > 0 ? index.locate(hi).para : first;
    return slice_with<true>(t, first, [&](std::size_t k) { return index.para_start(k); },
                            [&](std::size_t k) { return index.para_len(k); }, lo, hi, last >= first ? last - first + 1 : 0);
}

RichText join(RichText a, RichText b) {
    append_joined(a, std::move(b));
    return a;
}

RichText concat(std::span<const RichText> chunks) {
    RichText acc;
    for (const RichText& c : chunks) append_joined(acc, RichText(c));
    return acc;
}

RichText concat(std::vector<RichText>&& chunks) {
    RichText acc;
    for (RichText& c : chunks) append_joined(acc, std::move(c));
    return acc;
}

Lent::Lent(std::span<RichText* const> chunks) {
    loans_.reserve(chunks.size());
    std::size_t paragraphs = 0;
    for (const RichText* c : chunks) paragraphs += c->paragraphs.size();
    story.paragraphs.reserve(paragraphs);  // paragraphs are large: moved once, not again on growing
    for (RichText* c : chunks) {
        std::vector<Paragraph>& ps = c->paragraphs;
        Loan loan;
        const std::size_t m = ps.size();
        if (m > 0) {
            // The end paragraphs are merged with the neighbours' and kept aside; the ones between
            // go into the story whole, where giving back finds them.
            loan.first = ps.front();
            loan.ends_len = ps.front().char_len();
            if (m >= 2) {
                loan.last = ps.back();
                loan.ends_len += ps.back().char_len();
            }
            loan.count = m >= 2 ? m - 2 : 0;
            // Where the chunk's second paragraph lands in the story. Chunks of 3 and 4 paragraphs
            // get 1 and 3: the second chunk's first paragraph merges into story paragraph 2, so
            // its middle ones become 3 and 4.
            loan.mid = story.paragraphs.empty() ? 1 : story.paragraphs.size();
            // Inserted rather than joined, because joining to an empty text takes over the chunk's
            // own vector and would drop the reserved room.
            if (story.paragraphs.empty())
                story.paragraphs.insert(story.paragraphs.end(), std::make_move_iterator(ps.begin()),
                                        std::make_move_iterator(ps.end()));
            else
                append_joined(story, std::move(*c));
        }
        c->paragraphs.clear();
        loans_.push_back(std::move(loan));
    }
}

// Rebuilds chunk k from its kept ends and the middle paragraphs moved out of the story, which is
// hollow there afterwards. The loan is then reset, so a second call gives an empty chunk.
void Lent::give_back(std::size_t k, RichText& chunk) {
    Loan& loan = loans_[k];
    chunk.paragraphs.clear();
    if (!loan.first) return;
    chunk.paragraphs.reserve(loan.count + 2);
    chunk.paragraphs.push_back(std::move(*loan.first));
    for (std::size_t x = 0; x < loan.count; ++x) chunk.paragraphs.push_back(std::move(story.paragraphs[loan.mid + x]));
    if (loan.last) chunk.paragraphs.push_back(std::move(*loan.last));
    loan = {};
}

// The index must be built on the joined story, as mid counts its paragraphs. For paragraphs of 5,
// 3 and 2 characters, the ends give 7, the two breaks 2 and the middle 3: 12 in all. After giving
// back, the result is 0.
std::size_t Lent::lent_len(std::size_t k, const richtext::PositionIndex& index) const {
    const Loan& loan = loans_[k];
    if (!loan.first) return 0;
    std::size_t len = loan.ends_len + loan.count + (loan.last ? 1 : 0);  // a break after each but the last
    for (std::size_t x = 0; x < loan.count; ++x) len += index.para_len(loan.mid + x);
    return len;
}

bool Lent::lent_equals(std::size_t k, const RichText& t) const {
    const Loan& loan = loans_[k];
    const std::size_t m = loan.first ? loan.count + (loan.last ? 2 : 1) : 0;
    // Equal counts make the indexing below valid.
    if (t.paragraphs.size() != m) return false;
    if (m == 0) return true;
    if (!(t.paragraphs.front() == *loan.first)) return false;
    for (std::size_t x = 0; x < loan.count; ++x)
        if (!(t.paragraphs[1 + x] == story.paragraphs[loan.mid + x])) return false;
    return !loan.last || t.paragraphs.back() == *loan.last;
}

}  // namespace story
