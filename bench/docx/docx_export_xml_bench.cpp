// The Word export's writers on long inputs: one paragraph of N characters in runs of 40 with a
// tab and a line break in each, every run under one comment; a table of N rows and 4 columns
// whose first column is one merge down all rows; and the styles part of N styles whose names
// give one id. Each should grow linearly with N (compare the two sizes of each).
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <string>
#include <vector>

#include "docx/docx_export.h"
#include "model/document_table.h"
#include "text/text.h"

namespace {

const text::FontLibrary& fonts() {
    static const text::FontLibrary lib({{"Serif", "/nonexistent.ttf", 0}});
    return lib;
}

richtext::Paragraph long_paragraph(std::size_t chars) {
    richtext::Paragraph p;
    const std::string piece = "Lorem ipsum dolor\tsit amet, <&> \u2028consectetur";  // 40 characters
    for (std::size_t n = 0; n < chars; n += 40) {
        richtext::TextRun r;
        r.text = piece;
        r.bold = (n / 40) % 2;
        r.comment = 1;
        p.runs.push_back(std::move(r));
    }
    return p;
}

void BM_LongParagraph(benchmark::State& state) {
    const richtext::Paragraph p = long_paragraph(std::size_t(state.range(0)));
    for (auto _ : state) {
        docx_export::NoteExport notes;
        notes.live_comments = {1};
        benchmark::DoNotOptimize(notes.cmt_close_block(docx_export::para_xml(p, fonts(), notes)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LongParagraph)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_TallMergedTable(benchmark::State& state) {
    const auto rows = std::size_t(state.range(0));
    document::TableObject t;
    t.col_widths.assign(4, 60.0);
    t.row_heights.assign(rows, 22.0);
    t.row_min.assign(rows, 30.0);
    t.cells.assign(rows, std::vector<document::TableCell>(4));
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 1; c < 4; ++c)
            t.cells[r][c].content = richtext::RichText::plain("cell " + std::to_string(r), 0, 11, {});
    t.merge(0, 0, rows - 1, 0);
    for (auto _ : state) {
        docx_export::NoteExport notes;
        benchmark::DoNotOptimize(docx_export::table_xml(t, fonts(), notes));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TallMergedTable)->Arg(500)->Arg(5'000)->Unit(benchmark::kMillisecond);

void BM_StylesOfOneId(benchmark::State& state) {
    std::vector<richtext::NamedStyle> named;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        richtext::NamedStyle s;
        // The number in punctuation, which the id drops.
        s.name = "Heading ";
        for (std::int64_t k = i; k > 0; k /= 8) s.name += "-_.,;:!?"[k % 8];
        s.name += "1";
        s.based_on = "Normal";
        named.push_back(std::move(s));
    }
    for (auto _ : state) benchmark::DoNotOptimize(docx_export::styles_part_xml(named, {}, true, fonts()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StylesOfOneId)->Arg(200)->Arg(2'000)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
