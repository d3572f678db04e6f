// The thread commands across a long document: Thread Text Blocks on 50 frames of a page whose
// chain runs through 100 pages. Each frame of the chains involved is laid out at most once.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_text.h"

#include "ui/pages/pages.h"

namespace {

using document::Document;
using document::ParagraphText;

ParagraphText frame(double y, std::string text) {
    ParagraphText f;
    f.frame.kind = document::FrameKind::Box{300};
    f.flow = 1;
    f.xform = geom::Affine::translate(50, y);
    f.content = richtext::RichText::plain(std::move(text), 0, 11, {});
    return f;
}

// 100 pages, the first holding 50 frames of the chain (all selected), every other page one,
// each frame with about 60 words and a height that follows its text.
std::vector<ui::Page> chained_book() {
    bench_text::Words words;
    std::vector<ui::Page> pages;
    for (int p = 0; p < 100; ++p) {
        Document d;
        const int frames = p == 0 ? 50 : 1;
        for (int i = 0; i < frames; ++i) d.push_object(frame(20.0 * i, words.next(60)));
        if (p == 0)
            for (std::size_t i = 0; i < d.objects.size(); ++i) d.selection.push_back(i);
        pages.emplace_back(std::move(d));
    }
    return pages;
}

void BM_ThreadTextBlocks(benchmark::State& st) {
    if (bench_text::fonts_missing(st)) return;
    const std::vector<ui::Page> book = chained_book();
    for (auto _ : st) {
        st.PauseTiming();
        std::vector<ui::Page> pages = book;
        st.ResumeTiming();
        bool unsaved = false;
        ui::thread_text_blocks(pages, 0, bench_text::library(), unsaved);
        benchmark::DoNotOptimize(unsaved);
    }
}

}  // namespace

BENCHMARK(BM_ThreadTextBlocks)->Unit(benchmark::kMillisecond);

PAGERA_BENCHMARK_MAIN();
