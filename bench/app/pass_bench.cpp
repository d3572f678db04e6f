// One headless user-interface pass (`ui::draw`) over a generated 500-page book with the find bar
// open on a word that occurs on every page, footnotes referenced from the body and the current
// page in full-text mode: the work the pass does every frame while the document stays as it is,
// and after one keystroke into the body.
//
// BM_PassIdle: the same pass again and again.
// BM_PassKeystroke: a character typed into the current page's body frame (page 26 at every
// length) before each pass.
// Arg: pages of the book. allocations_per_pass counts the pass's calls of operator new.
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_body.h"
#include "bench_app.h"
#include "bench_main.h"
#include "bench_text.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "app.h"
#include "editing/para_edit.h"
#include "tools/body.h"
#include "ui/headless_ui.h"

namespace {

struct Book {
    ui_test::HeadlessUi gui;
    app::App app;
    std::uint64_t allocations = 0;
    std::size_t passes = 0;

    explicit Book(int page_count) : app(text::FontLibrary(bench_text::library().faces()), ui::Shell{}) {
        app.shell.show_start = false;
        bench_app::take_pages(app, bench_body::paginated(page_count));
        // A footnote referenced from the first run of every tenth page's body.
        for (std::size_t p = 0; p < app.pages.size(); p += 10) {
            document::Document& d = app.pages[p].doc;
            auto* f = d.objects[*body::body_frame_index(d)].get_if<document::ParagraphText>();
            if (!f || f->content.paragraphs.empty() || f->content.paragraphs[0].runs.empty()) continue;
            const std::uint32_t id = app.shell.next_note_id++;
            f->content.paragraphs[0].runs[0].note = id;
            app.shell.notes[id] = notes::Note{richtext::RichText::plain("A note.", 0, 9, richtext::default_text_color()), 1};
        }
        // The same page at every length (the book's first pages are the same text), so that the
        // figures differ by the document's length alone, not by the paragraph typed into.
        app.current = std::min<std::size_t>(25, app.pages.size() - 1);
        document::Document& doc = app.page().doc;
        const std::size_t frame = *body::body_frame_index(doc);
        doc.edit_para = frame;
        doc.edit_path = {frame};
        doc.caret = doc.anchor = 200;
        doc.full_text = true;
        app.shell.find.open = true;
        app.shell.find.query = "hyphenation";
        for (int i = 0; i < 3; ++i) pass();  // settle the notes and the column
        allocations = 0;
        passes = 0;
    }

    void pass() {
        const std::uint64_t before = bench_allocations::count.load(std::memory_order_relaxed);
        gui.pass(app);
        allocations += bench_allocations::count.load(std::memory_order_relaxed) - before;
        ++passes;
    }

    void report(benchmark::State& state) const {
        state.counters["pages"] = double(app.pages.size());
        state.counters["allocations_per_pass"] = double(allocations) / double(std::max<std::size_t>(passes, 1));
    }
};

void BM_PassIdle(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(int(state.range(0)));
    for (auto _ : state) b.pass();
    b.report(state);
}
BENCHMARK(BM_PassIdle)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PassKeystroke(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(int(state.range(0)));
    for (auto _ : state) {
        para_edit::insert(b.app.page().doc, "x");
        b.pass();
    }
    b.report(state);
}
BENCHMARK(BM_PassKeystroke)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
