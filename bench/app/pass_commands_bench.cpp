// The document commands of the pass on a 500-page document.
//
// BM_ReplaceAll: Replace All of a word occurring 20 times on each page ("needle" → "needles", a
// replacement that holds the query) over one match list; Arg: pages (20 matches each).
// BM_PassFindBarOpen: a whole pass with the find bar open on a word of every page, the document
// unchanged between passes (the count is reused), its pages not laid out (never shown).
// BM_PassFindBarOpen/laid_out:1: the same with every page laid out, as after each was shown.
// BM_PassBodyKeystroke: a character typed at the current page's body caret and settled through
// the pass's body-edit step, the page list and the caret kept in step. Arg: pages.
#include <benchmark/benchmark.h>

#include "bench_body.h"
#include "bench_app.h"
#include "bench_main.h"
#include "bench_text.h"

#include "app.h"
#include "editing/para_edit.h"
#include "flow/document_frame.h"
#include "tools/body.h"
#include "ui/text/find.h"
#include "ui/headless_ui.h"
#include "ui/shell/slots.h"

namespace {

std::vector<ui::Page> haystack(int pages) {
    std::vector<ui::Page> out;
    bench_text::Words w;
    for (int p = 0; p < pages; ++p) {
        std::string text;
        for (int k = 0; k < 20; ++k) text += w.next(12) + " needle ";
        document::ParagraphText f;
        f.frame.kind = document::FrameKind::Box{400};
        f.content = richtext::RichText::plain(text, 0, 10, richtext::default_text_color());
        document::Document d;
        d.push_object(document::Object(std::move(f)));
        out.emplace_back(std::move(d));
    }
    return out;
}

void BM_ReplaceAll(benchmark::State& state) {
    const std::vector<ui::Page> original = haystack(int(state.range(0)));
    std::size_t replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ui::Page> pages = original;
        ui::Shell shell;
        shell.find.query = "needle";
        shell.find.replacement = "needles";
        std::size_t current = 0;
        state.ResumeTiming();
        ui::run_find_step(ui::FindStep::ReplaceAll, pages, current, shell);
        benchmark::DoNotOptimize(pages.data());
        replaced = 20 * pages.size();
    }
    state.counters["matches"] = double(replaced);
}
BENCHMARK(BM_ReplaceAll)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

struct Book {
    ui_test::HeadlessUi gui;
    app::App app;

    explicit Book(int page_count) : app(text::FontLibrary(bench_text::library().faces()), ui::Shell{}) {
        app.shell.show_start = false;
        bench_app::take_pages(app, bench_body::paginated(page_count));
        app.current = app.pages.size() / 2;
        document::Document& doc = app.page().doc;
        const std::size_t frame = *body::body_frame_index(doc);
        doc.edit_para = frame;
        doc.caret = doc.anchor = 200;
        for (int i = 0; i < 3; ++i) gui.pass(app);
    }
};

// With laid_out, every page was shown once first (the frame lays out the pages in view), so
// each text has its layout.
void BM_PassFindBarOpen(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(int(state.range(0)));
    if (state.range(1) != 0)
        for (ui::Page& p : b.app.pages) document::relayout_doc_body(p.doc, b.app.fonts, p.doc.embedded_font_data());
    b.app.shell.find.open = true;
    b.app.shell.find.query = "hyphenation";
    b.gui.pass(b.app);
    for (auto _ : state) b.gui.pass(b.app);
    state.counters["pages"] = double(b.app.pages.size());
}
BENCHMARK(BM_PassFindBarOpen)
    ->ArgsProduct({{50, 500}, {0, 1}})
    ->ArgNames({"pages", "laid_out"})
    ->Unit(benchmark::kMillisecond);

void BM_PassBodyKeystroke(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(int(state.range(0)));
    b.gui.memory().on_step = [](ui::Pass& p, int step) {
        if (step != 22) return;
        document::Document& doc = p.page();
        if (!doc.edit_para) return;
        para_edit::insert(doc, "x");
        p.requests.body_edit = std::pair{*doc.edit_para, doc.caret};
    };
    for (auto _ : state) b.gui.pass(b.app);
    state.counters["pages"] = double(b.app.pages.size());
}
BENCHMARK(BM_PassBodyKeystroke)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
