// The body flowing over pages: typing into a long body (a character, Enter and Backspace, in
// the middle and at the end of about 500 pages, and three lines at once in the middle, which
// moves every later page), each keystroke settled as the editor settles it (and, to compare,
// over the whole flow) and the current page laid out again as the next frame does; pasting 100 pages into a short body;
// paginating a long story poured into one frame; a click far below the text of a two-column
// body. Text is set in DejaVu Sans and Liberation Serif on Letter pages with 36-point margins.
#include <benchmark/benchmark.h>

#include "bench_body.h"
#include "bench_main.h"
#include "bench_text.h"

#include <string>
#include <string_view>
#include <vector>

#include "editing/para_edit.h"
#include "flow/document_frame.h"
#include "flow/story.h"
#include "model/document.h"
#include "model/revision.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "tools/body.h"

namespace {

using document::Document;
using document::ParagraphText;

using bench_body::kParagraphsPerPage;
using bench_body::letter;
using bench_body::one_frame;
using bench_body::paginated;
using bench_body::story_of;
using bench_text::fonts_missing;
using bench_text::library;

void relayout_current(body::PageList& pages) {
    document::relayout_doc_body(pages.doc_mut(pages.current()), library(), {});
}

// Each run starts cold: no paragraph layout is kept from the run before, as for a story just
// imported or pasted. One untimed run first, so that every timed one finds the process's heap
// grown to this size (the first touch of fresh memory costs about as much as the layout itself
// on some machines, and would fall on whichever run is first).
void BM_BodyPaginate(benchmark::State& state) {
    if (fonts_missing(state)) return;
    const body::PageList start = one_frame(story_of(int(state.range(0)) * kParagraphsPerPage));
    {
        body::PageList warm = start;
        body::paginate(warm, letter(), std::nullopt, library(), {});
    }
    std::size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        body::PageList pages = start;
        story::forget_layouts();
        state.ResumeTiming();
        made = body::paginate(pages, letter(), std::nullopt, library(), {}).first;
        state.PauseTiming();
        { const body::PageList gone = std::move(pages); }
        state.ResumeTiming();
    }
    state.counters["pages"] = double(made + 1);
    // Time per page made, which stays flat from 100 to 2 000 pages.
    state.counters["per_page"] =
        benchmark::Counter(double(made + 1) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_BodyPaginate)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

enum class Key { Char, Enter, Backspace, Lines };

// Three lines' worth of text typed or pasted at once: every later page starts elsewhere.
constexpr std::string_view kLines =
    "the typesetting of long documents depends on careful hyphenation and a line breaker that handles "
    "paragraphs quickly while keeping every measurement exact when columns wrap around pictures and "
    "illustrations and tables independently nevertheless characters and positions remain valid ";

// A keystroke on the current page's body frame, settled and laid out; every other one undoes
// the one before, so the body keeps its size. `near` off settles the whole flow every time.
void keystrokes(benchmark::State& state, Key key, bool at_end, bool near = true, int length = 500) {
    if (fonts_missing(state)) return;
    body::SETTLE_NEAR = near;
    body::PageList pages = paginated(length);
    const std::size_t p = at_end ? pages.len() - 1 : pages.len() / 2;
    pages.set_current(p);
    const std::size_t o = *body::body_frame_index(pages.doc(p));
    ParagraphText* f = pages.doc_mut(p).objects[o].get_if<ParagraphText>();
    f->editing = true;
    relayout_current(pages);
    const std::size_t at = std::min<std::size_t>(story::flat_len(f->content) / 2, 400);
    bool undo = false;
    document::PageWatch watch;  // as the editor keeps one from keystroke to keystroke
    for (auto _ : state) {
        ParagraphText& t = *pages.doc_mut(pages.current()).objects[o].get_if<ParagraphText>();
        std::size_t caret = at;
        switch (key) {
            case Key::Char:
                caret = undo ? (para_edit::remove_range(t.content, at, at + 1), at)
                             : para_edit::rt_insert(t.content, at, "x", nullptr);
                break;
            case Key::Enter:
                if (undo) para_edit::remove_range(t.content, at, at + 1);
                else {
                    para_edit::split_at(t.content, at);
                    caret = at + 1;
                }
                break;
            case Key::Backspace:
                if (undo) caret = para_edit::rt_insert(t.content, at - 1, "e", nullptr);
                else {
                    para_edit::remove_range(t.content, at - 1, at);
                    caret = at - 1;
                }
                break;
            case Key::Lines:
                caret = undo ? (para_edit::remove_range(t.content, at, at + kLines.size()), at)
                             : para_edit::rt_insert(t.content, at, kLines, nullptr);
                break;
        }
        undo = !undo;
        document::mark_changed(t);  // as the editor's writers do
        const thread::CaretLoc loc = body::settle_edit(pages, o, caret, letter(), std::nullopt, library(), {}, &watch);
        pages.set_current(loc.page);
        relayout_current(pages);
    }
    state.counters["pages"] = double(pages.len());
    body::SETTLE_NEAR = true;
}

void BM_BodyCharMiddle(benchmark::State& s) { keystrokes(s, Key::Char, false); }
// The same keystroke in bodies of 50 to 5 000 pages' worth of paragraphs: what a keystroke's
// settling costs beyond the pages it changes.
void BM_BodyCharMiddleLength(benchmark::State& s) { keystrokes(s, Key::Char, false, true, int(s.range(0))); }
void BM_BodyCharEnd(benchmark::State& s) { keystrokes(s, Key::Char, true); }
void BM_BodyEnterMiddle(benchmark::State& s) { keystrokes(s, Key::Enter, false); }
void BM_BodyEnterEnd(benchmark::State& s) { keystrokes(s, Key::Enter, true); }
void BM_BodyBackspaceMiddle(benchmark::State& s) { keystrokes(s, Key::Backspace, false); }
void BM_BodyBackspaceEnd(benchmark::State& s) { keystrokes(s, Key::Backspace, true); }
void BM_BodyLinesMiddle(benchmark::State& s) { keystrokes(s, Key::Lines, false); }
void BM_BodyCharMiddleWholeFlow(benchmark::State& s) { keystrokes(s, Key::Char, false, false); }
void BM_BodyLinesMiddleWholeFlow(benchmark::State& s) { keystrokes(s, Key::Lines, false, false); }
BENCHMARK(BM_BodyCharMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyCharMiddleLength)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyLinesMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyCharMiddleWholeFlow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyLinesMiddleWholeFlow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyCharEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyEnterMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyEnterEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyBackspaceMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyBackspaceEnd)->Unit(benchmark::kMillisecond);

// 100 pages of text pasted into the second page of a five-page body, settled.
void BM_BodyPaste100Pages(benchmark::State& state) {
    if (fonts_missing(state)) return;
    const body::PageList start = paginated(5);
    const richtext::RichText clip = story_of(100 * kParagraphsPerPage);
    std::size_t pages_after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        body::PageList pages = start;
        pages.set_current(1);
        const std::size_t o = *body::body_frame_index(pages.doc(1));
        ParagraphText& t = *pages.doc_mut(1).objects[o].get_if<ParagraphText>();
        const std::size_t caret = para_edit::paste_at(t.content, 100, clip);
        state.ResumeTiming();
        body::settle_edit(pages, o, caret, letter(), std::nullopt, library(), {});
        relayout_current(pages);
        state.PauseTiming();
        pages_after = pages.len();
        { const body::PageList gone = std::move(pages); }
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pages_after);
}
BENCHMARK(BM_BodyPaste100Pages)->Unit(benchmark::kMillisecond);

// A click at the foot of the second column of a two-column page holding one paragraph: the
// body is filled paragraph by paragraph until that column reaches the click.
void BM_BodyClickBelowTwoColumns(benchmark::State& state) {
    if (fonts_missing(state)) return;
    const body::PageList start = one_frame(story_of(1), page::PageTemplate::TwoColumn{});
    const Document& d = start.doc(0);
    const geom::Rect col = d.objects.back().bbox();
    const geom::Point click{(col.x0 + col.x1) / 2, col.y1 - 2};
    std::size_t paragraphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        body::PageList pages = start;
        state.ResumeTiming();
        const auto loc = body::click_into_column(pages, library(), {}, click);
        benchmark::DoNotOptimize(loc);
        state.PauseTiming();
        paragraphs = story::flat_len(pages.doc(0).objects[0].get_if<ParagraphText>()->content);
        { const body::PageList gone = std::move(pages); }
        state.ResumeTiming();
    }
    state.counters["first_column_flat_len"] = double(paragraphs);
}
BENCHMARK(BM_BodyClickBelowTwoColumns)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
