// Footnotes and endnotes over a long body: gathering the note references of 500 pages that
// refer to 300 notes (what the editor does to see whether anything moved), placing the note
// areas on those pages as the editor does after an edit, and the importer's full composition of
// 100 pages with 200 footnotes and 20 endnotes, which lays the body out and paginates it again
// around the areas. Text is set in DejaVu Sans and Liberation Serif on Letter pages.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_text.h"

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
using document::ParagraphText;

using bench_text::fonts_missing;
using bench_text::library;
using bench_text::Words;

constexpr int kParagraphsPerPage = 8;

struct Fixture {
    std::vector<Document> pages;
    notes::NoteMap notes;
};

// A body of `page_count` pages whose paragraphs refer to the footnotes and then the endnotes in
// turn, spread evenly; each note is a sentence of 20 words.
Fixture build(int page_count, int footnotes, int endnotes) {
    Words w;
    Fixture f;
    const int total = footnotes + endnotes;
    const int paragraphs = page_count * kParagraphsPerPage;
    richtext::RichText story;
    for (int p = 0; p < paragraphs; ++p) {
        richtext::Paragraph para;
        para.style.space_after = 6;
        richtext::TextRun run;
        run.size = 10;
        run.text = w.next(45);
        para.runs.push_back(run);
        const int per = std::max(1, paragraphs / std::max(total, 1));
        if (p % per == 0 && p / per < total) {
            const std::uint32_t id = std::uint32_t(p / per + 1);
            richtext::TextRun ref = run;
            ref.text = "0";
            ref.note = id;
            para.runs.push_back(ref);
            notes::Note n;
            n.outlet = int(id) <= footnotes ? 1 : 2;
            n.content = richtext::RichText::plain(w.next(20), 1, 9, {0, 0, 0, 1});
            f.notes.emplace(id, std::move(n));
        }
        run.font = 1;
        run.text = w.next(45);
        para.runs.push_back(run);
        story.paragraphs.push_back(std::move(para));
    }
    body::PageList list({Document{}});
    body::ensure_body_through(list, 0, page::PageLayout{}, [](std::size_t) { return page::PageLayout{}.margins; },
                              body::BodyDefaults{});
    list.doc_mut(0).objects[0].get_if<ParagraphText>()->content = std::move(story);
    body::paginate(list, page::PageLayout{}, std::nullopt, library(), {});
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
        note_layout::place_note_areas(pages, outlets, f.notes, page::PageLayout{});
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
        placements = note_layout::compose_notes(pages, outlets, f.notes, page::PageLayout{}, library());
        pages_out = pages.size();
    }
    state.counters["pages_in"] = double(f.pages.size());
    state.counters["pages_out"] = double(pages_out);
    state.counters["placements"] = double(placements);
}
BENCHMARK(BM_NoteCompose)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
