// Span repair and merging on tall imported tables, each against the search it replaces, measured
// in the same run: BM_NormalizeSearch (a search above and left of every covered cell) for the span
// repair, BM_GrowthByPasses (passes over the whole table until the rectangle stops growing; the
// growth alone, without moving any text) for merge.
#include "model/document_table.h"

#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace {

// Times one edit of a fresh copy of the table, leaving the copy out of the measurement.
template <class Edit>
void time_edit(benchmark::State& state, const document::TableObject& base, Edit&& edit) {
    for (auto _ : state) {
        document::TableObject t = base;
        const auto start = std::chrono::steady_clock::now();
        edit(t);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(t.cells.data());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// rows × 6 columns; the first three columns are merged in blocks of 4 rows, as an import of a
// schedule or a price list gives.
document::TableObject tall_table(std::size_t rows) {
    document::TableObject t;
    t.col_widths.assign(6, 60.0);
    t.row_heights.assign(rows, 22.0);
    t.cells.assign(rows, std::vector<document::TableCell>(6));
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < 6; ++c)
            t.cells[r][c].content = richtext::RichText::plain(std::to_string(r), 0, 10, {});
    for (std::size_t r = 0; r + 4 <= rows; r += 4)
        for (std::size_t c = 0; c < 3; ++c) t.merge(r, c, r + 3, c);
    return t;
}

// The search the linear repair replaces: each covered cell looks for its anchor above and left.
void normalize_by_search(document::TableObject& t) {
    const document::TableCell fresh = t.fresh_cell();
    const std::size_t nr = t.rows(), nc = t.cols();
    for (std::size_t r = 0; r < nr; ++r)
        for (std::size_t c = 0; c < nc; ++c) {
            document::TableCell& cell = t.cells[r][c];
            if (cell.is_anchor()) continue;
            bool found = false;
            for (std::size_t i = r + 1; i-- > 0 && !found;)
                for (std::size_t j = c + 1; j-- > 0 && !found;) {
                    const document::TableCell& a = t.cells[i][j];
                    found = a.is_anchor() && c < j + a.col_span && r < i + a.row_span;
                }
            if (!found) cell = fresh;
        }
}

// rows × 6 columns whose first five columns are one merged cell (a side bar of an import): every
// covered cell's anchor lies at the top-left, as far away as it can be.
document::TableObject block_table(std::size_t rows) {
    document::TableObject t = tall_table(rows);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < 3; ++c) t.split(r, c);
    t.merge(0, 0, rows - 1, 4);
    return t;
}

document::TableObject make(std::int64_t kind, std::int64_t rows) {
    return kind == 0 ? tall_table(std::size_t(rows)) : block_table(std::size_t(rows));
}

void BM_NormalizeSpans(benchmark::State& state) {
    document::TableObject t = make(state.range(0), state.range(1));
    for (auto _ : state) {
        t.normalize_spans();
        benchmark::DoNotOptimize(t.cells.data());
    }
}
// First argument: 0 row groups merged by four, 1 one merged block; second: rows.
BENCHMARK(BM_NormalizeSpans)->ArgsProduct({{0, 1}, {100, 400, 1600}})->Unit(benchmark::kMicrosecond);

void BM_NormalizeSearch(benchmark::State& state) {
    document::TableObject t = make(state.range(0), state.range(1));
    for (auto _ : state) {
        normalize_by_search(t);
        benchmark::DoNotOptimize(t.cells.data());
    }
}
BENCHMARK(BM_NormalizeSearch)->ArgsProduct({{0, 1}, {100, 400, 1600}})->Unit(benchmark::kMicrosecond);

// A merge near the bottom that grows through the merged cells of its rows.
void BM_MergeNearBottom(benchmark::State& state) {
    time_edit(state, tall_table(std::size_t(state.range(0))),
              [](document::TableObject& t) { t.merge(t.rows() - 3, 2, t.rows() - 2, 4); });
}
BENCHMARK(BM_MergeNearBottom)->Arg(100)->Arg(400)->Arg(1600)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// Brickwork, as a timetable import gives: column 0 merged in pairs of rows from row 0, column 1
// in pairs from row 1. A merge at the bottom climbs the whole staircase one step at a time.
document::TableObject brick_table(std::size_t rows) {
    document::TableObject t = tall_table(rows);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < 3; ++c) t.split(r, c);
    for (std::size_t r = 0; r + 1 < rows; r += 2) t.merge(r, 0, r + 1, 0);
    for (std::size_t r = 1; r + 1 < rows; r += 2) t.merge(r, 1, r + 1, 1);
    return t;
}

void BM_MergeClimbsStaircase(benchmark::State& state) {
    // The last row's two cells: each step up the staircase brings in the next merged pair.
    time_edit(state, brick_table(std::size_t(state.range(0))),
              [](document::TableObject& t) { t.merge(t.rows() - 1, 0, t.rows() - 1, 1); });
}
BENCHMARK(BM_MergeClimbsStaircase)->Arg(100)->Arg(400)->Arg(1600)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// The merge rectangle's growth by passes over every anchor of the table, each pass against the
// rectangle as it stood at its start.
void BM_GrowthByPasses(benchmark::State& state) {
    const document::TableObject t = brick_table(std::size_t(state.range(0)));
    for (auto _ : state) {
        std::size_t top = t.rows() - 1, left = 0, bottom = t.rows() - 1, right = 1;
        for (bool changed = true; changed;) {
            changed = false;
            const std::size_t t0 = top, l0 = left, b0 = bottom, r0 = right;
            for (std::size_t i = 0; i <= b0; ++i)
                for (std::size_t j = 0; j <= r0; ++j) {
                    const document::TableCell& a = t.cells[i][j];
                    if (!a.is_anchor()) continue;
                    const std::size_t ar = i + a.row_span - 1, ac = j + a.col_span - 1;
                    if (ac < l0 || ar < t0) continue;
                    if (i < top || j < left || ar > bottom || ac > right) changed = true;
                    top = std::min(top, i);
                    left = std::min(left, j);
                    bottom = std::max(bottom, ar);
                    right = std::max(right, ac);
                }
        }
        benchmark::DoNotOptimize(top);
    }
}
BENCHMARK(BM_GrowthByPasses)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

// Splitting one cell into 4 × 4 parts: 3 column and 3 row inserts, each followed by a repair, and
// a merge per row and per column.
void BM_SplitCell(benchmark::State& state) {
    time_edit(state, tall_table(std::size_t(state.range(0))),
              [](document::TableObject& t) { t.split_cell(t.rows() / 2 + 1, 4, 4, 4); });
}
BENCHMARK(BM_SplitCell)->Arg(100)->Arg(400)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
