// Footnotes and endnotes over a long body: gathering the note references of 500 pages that
// refer to 300 notes (what the editor does to see whether anything moved), placing the note
// areas on those pages as the editor does after an edit, and the importer's full composition of
// 100 pages with 200 footnotes and 20 endnotes, which lays the body out and paginates it again
// around the areas. Text is set in DejaVu Sans and Liberation Serif on Letter pages.
#include <benchmark/benchmark.h>

#include "bench_body.h"
#include "bench_main.h"
#include "bench_text.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "flow/notes.h"
#include "model/document.h"
#include "text/text.h"
#include "tools/body.h"
#include "tools/note_layout.h"

namespace {

using document::Document;

using bench_text::fonts_missing;
using bench_text::library;
using bench_text::Words;

struct Fixture {
    std::vector<Document> pages;
    notes::NoteMap notes;
};

// The shared long body of `page_count` pages, its paragraphs referring to the footnotes and then
// the endnotes in turn, spread evenly; each note is a sentence of 20 words.
Fixture build(int page_count, int footnotes, int endnotes) {
    Words w;
    Fixture f;
    const int total = std::max(footnotes + endnotes, 1);
    richtext::RichText story = bench_body::story_of(page_count * bench_body::kParagraphsPerPage);
    const int per = std::max(1, int(story.paragraphs.size()) / total);
    for (int i = 0; i < footnotes + endnotes; ++i) {
        const std::uint32_t id = std::uint32_t(i + 1);
        richtext::Paragraph& para = story.paragraphs[std::size_t(i * per)];
        richtext::TextRun ref = para.runs.front();
        ref.text = "0";
        ref.note = id;
        para.runs.insert(para.runs.begin() + 1, ref);
        notes::Note n;
        n.outlet = i < footnotes ? 1 : 2;
        n.content = richtext::RichText::plain(w.next(20), 1, 9, {0, 0, 0, 1});
        f.notes.emplace(id, std::move(n));
    }
    body::PageList list = bench_body::one_frame(std::move(story));
    body::paginate(list, bench_body::letter(), std::nullopt, library(), {});
    f.pages = std::move(list.pages());
    return f;
}

const Fixture& long_body() {
    static const Fixture f = build(500, 250, 50);
    return f;
}

void BM_NoteGatherRefs(benchmark::State& state) {
    if (fonts_missing(state)) return;
    const Fixture& f = long_body();
    std::size_t found = 0;
    for (auto _ : state) {
        const auto refs = note_layout::gather_note_refs(f.pages, f.notes);
        found = refs.size();
        benchmark::DoNotOptimize(refs.data());
    }
    state.counters["pages"] = double(f.pages.size());
    state.counters["refs"] = double(found);
}
BENCHMARK(BM_NoteGatherRefs)->Unit(benchmark::kMicrosecond);

void BM_NotePlaceAreas(benchmark::State& state) {
    if (fonts_missing(state)) return;
    const Fixture& f = long_body();
    const std::vector<notes::NoteOutlet> outlets = notes::default_outlets();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Document> pages = f.pages;
        state.ResumeTiming();
        note_layout::place_note_areas(pages, outlets, f.notes, bench_body::letter());
        benchmark::DoNotOptimize(pages.data());
    }
    state.counters["pages"] = double(f.pages.size());
}
BENCHMARK(BM_NotePlaceAreas)->Unit(benchmark::kMillisecond);

void BM_NoteCompose(benchmark::State& state) {
    if (fonts_missing(state)) return;
    static const Fixture f = build(100, 200, 20);
    const std::vector<notes::NoteOutlet> outlets = notes::default_outlets();
    std::size_t pages_out = 0;
    int placements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Document> pages = f.pages;
        state.ResumeTiming();
        placements = note_layout::compose_notes(pages, outlets, f.notes, bench_body::letter(), library());
        pages_out = pages.size();
    }
    state.counters["pages_in"] = double(f.pages.size());
    state.counters["pages_out"] = double(pages_out);
    state.counters["placements"] = double(placements);
}
BENCHMARK(BM_NoteCompose)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
