// The costs of the Object, Format and Page menus. An open menu runs its enable tests every
// frame: each must be one pass over the selection and allocate nothing; a paste of formats must
// be one walk over the paragraphs; the master list's settings must stay cheap with many masters.
//
// BM_ObjectMenuTests: every enable test of the Object menu, in item order, over a page of 10 000
//   squares with every other one selected. Counter allocations_per_run.
// BM_PasteStyle: Format › Paste Style over a selection of Arg paragraphs (spacing and alignment
//   on every paragraph, bold on the selected text).
// BM_MasterVariants: "Different even pages" turned on and off on each of Arg masters, the work
//   the Master Settings list does when every box is clicked. (A pass with the list open is
//   menus_bench's BM_PassWithMenuOpen/4.)
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_main.h"
#include "bench_selection.h"

#include "app.h"
#include "editing/para_edit.h"
#include "ui/canvas/text_input.h"
#include "ui/menus/document_menus.h"

namespace {

using bench_selection::half_selected;

void BM_ObjectMenuTests(benchmark::State& state) {
    app::App a(text::FontLibrary{}, ui::Shell{});
    a.pages[0].doc = half_selected(10000);
    ui::Memory memory;
    ui::Requests requests;
    ui::MenuServices services;
    ui::MenuEnv env{nullptr, a.pages, a.current, a.layout, a.tool, a.clipboard, a.view, a.shell, memory, requests,
                    services, &a.fonts, nullptr};
    std::uint64_t allocations = 0, runs = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench_allocations::count.load(std::memory_order_relaxed);
        std::size_t enabled = 0;
        for (const ui::MenuItem& it : ui::object_menu_items()) enabled += ui::item_enabled(it, env) ? 1 : 0;
        benchmark::DoNotOptimize(enabled);
        allocations += bench_allocations::count.load(std::memory_order_relaxed) - before;
        ++runs;
    }
    state.counters["allocations_per_run"] = double(allocations) / double(std::max<std::uint64_t>(runs, 1));
}
BENCHMARK(BM_ObjectMenuTests)->Unit(benchmark::kMicrosecond);

void BM_PasteStyle(benchmark::State& state) {
    const int n = int(state.range(0));
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? "\n" : "") + std::string("A paragraph of some words.");
    document::Document source;
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{400};
    f.content = richtext::RichText::plain(text, 0, 12, richtext::default_text_color());
    source.push_object(document::Object(std::move(f)));
    ui::enter_para_edit(source, 0, 0);
    para_edit::select_all(source);
    richtext::ParagraphStyle para;
    para.align = richtext::Align::Center;
    para.space_after = 6;
    richtext::TextRun run;
    run.bold = true;
    document::Document d;
    for (auto _ : state) {
        state.PauseTiming();
        d = source;
        state.ResumeTiming();
        ui::paste_style(d, para, run, nullptr);
        benchmark::DoNotOptimize(d.objects.data());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_PasteStyle)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_MasterVariants(benchmark::State& state) {
    ui::Shell shell;
    for (int i = 0; i < state.range(0); ++i) {
        document::Master m;
        m.page.push_object(document::VectorPath::rect({0, 0}, {50, 20}, std::nullopt, std::nullopt, 1));
        shell.masters.emplace_back("Master " + std::to_string(i + 1), std::move(m));
    }
    for (auto _ : state)
        for (std::size_t i = 0; i < shell.masters.size(); ++i) {
            ui::set_master_variant(shell, i, 1, true);
            ui::set_master_variant(shell, i, 1, false);
        }
}
BENCHMARK(BM_MasterVariants)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
