// Flowing a Word body over pages when one paragraph runs over many of them: the paragraph is
// laid out once and cut at its lines. The reference lays each page's remaining tail out again,
// which grows with the square of the paragraph.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <string>
#include <vector>

#include "docx/docx_import.h"
#include "editing/para_edit.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

constexpr double kTextW = 468, kTextH = 648;

const text::FontLibrary& fonts() {
    static const text::FontLibrary lib({{"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0}});
    return lib;
}

// About `pages` pages of 11-point text in one paragraph.
richtext::Paragraph long_paragraph(int pages) {
    richtext::Paragraph p;
    p.style.space_before = 12;
    p.style.first_indent = 18;
    std::string text;
    const std::size_t chars = std::size_t(pages) * 3900;
    for (int i = 0; text.size() < chars; ++i) text += (i % 9 == 0 ? "Paragraph " : "words ") + std::to_string(i % 997) + " ";
    richtext::TextRun r;
    r.size = 11;
    // Runs of a few hundred characters, as Word writes them.
    for (std::size_t at = 0; at < text.size(); at += 400) {
        r.text = text.substr(at, 400);
        p.runs.push_back(r);
    }
    return p;
}

void BM_FlowLongParagraph(benchmark::State& state) {
    if (!fonts().font_data(0)) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const richtext::Paragraph p = long_paragraph(int(state.range(0)));
    std::size_t pages = 0;
    for (auto _ : state) {
        std::vector<docx_import::Item> items{docx_import::Item{docx_import::Item::Para{p}}};
        const auto out = docx_import::flow(std::move(items), fonts(), kTextW, kTextH, 72, 72, 612, 792);
        pages = out.pages.size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_FlowLongParagraph)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Each page lays the rest of the paragraph out again and cuts it where its lines stop fitting.
void BM_FlowLongParagraphTailsLaidOutAgain(benchmark::State& state) {
    if (!fonts().font_data(0)) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const richtext::Paragraph whole = long_paragraph(int(state.range(0)));
    std::size_t pages = 0;
    for (auto _ : state) {
        richtext::Paragraph p = whole;
        pages = 0;
        while (true) {
            richtext::RichText rt;
            rt.paragraphs.push_back(p);
            const auto laid = text_layout::layout_excl(rt, fonts(), {}, {}, kTextW, 0, false);
            ++pages;
            if (laid.height <= kTextH) break;
            std::size_t j = 0;
            while (j < laid.lines.size() && laid.lines[j].bottom() <= kTextH) ++j;
            if (j == 0) break;
            p.runs = para_edit::split_runs(p.runs, laid.lines[j].start()).second;
            p.style.space_before = 0;
            p.style.first_indent = 0;
        }
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_FlowLongParagraphTailsLaidOutAgain)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
