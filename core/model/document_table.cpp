/*
 * Edits, checks and lays out a table kept as a grid, where an anchor cell covers the rectangle
 * given by its spans and the cells under it carry zero spans. Structural edits and relayout first
 * test is_well_formed() and fall back on repair(), so the unchecked steps behind them can index
 * the grid directly. Inserting or deleting a row or column ends in normalize_spans(), which
 * refills cells left without an anchor. relayout_cells() writes the row heights that cell_rect()
 * and cell_at_local() read, so hit tests after an edit need a fresh layout first.
 */
#include "model/document_table.h"

#include <algorithm>
#include <cmath>

#include "text/text_layout.h"

namespace document {

namespace {

// Spans are u32 while indices are size_t: sum in 64 bits so that no span read from a file can
// wrap around.
std::uint64_t reach(std::size_t start, std::uint32_t span) { return std::uint64_t(start) + span; }

// A paragraph with no runs, or with empty runs alone, counts as empty. merge_unchecked() uses this
// so that blank cells do not add blank lines to the merged text.
bool has_text(const richtext::Paragraph& p) {
    return std::any_of(p.runs.begin(), p.runs.end(), [](const richtext::TextRun& r) { return !r.text.empty(); });
}

// Sums of a per-cell count over any rectangle of cells in constant time (2-D prefix sums).
class RectSums {
public:
    template <class F>
    RectSums(std::size_t nr, std::size_t nc, F&& count) : nc_(nc), s_((nr + 1) * (nc + 1), 0) {
        // Entry (i, j) holds the sum over the rows above i and the columns left of j. Row 0 and
        // column 0 stay zero, which spares the edges a special case. The overlap of the two
        // earlier sums is counted twice, so it is taken off once.
        for (std::size_t i = 0; i < nr; ++i)
            for (std::size_t j = 0; j < nc; ++j)
                at(i + 1, j + 1) = std::int64_t(count(i, j)) + at(i, j + 1) + at(i + 1, j) - at(i, j);
    }
    // Rows [i0, i1), columns [j0, j1).
    std::int64_t sum(std::size_t i0, std::size_t j0, std::size_t i1, std::size_t j1) const {
        // With a count of 1 in every cell of a 3 by 3 table, sum(1, 1, 3, 3) is 9 - 3 - 3 + 1 = 4,
        // the lower right 2 by 2 block.
        return at(i1, j1) - at(i0, j1) - at(i1, j0) + at(i0, j0);
    }

private:
    std::int64_t& at(std::size_t i, std::size_t j) { return s_[i * (nc_ + 1) + j]; }
    std::int64_t at(std::size_t i, std::size_t j) const { return s_[i * (nc_ + 1) + j]; }
    std::size_t nc_;
    std::vector<std::int64_t> s_;
};

inline constexpr std::size_t kNoOwner = std::size_t(-1);

// The anchor covering each cell (row-major index of the anchor, or kNoOwner), swept row by row
// as far down as asked: a covered cell belongs to its left neighbour's anchor when that anchor
// reaches it, else to the one above. Exact when merged cells do not overlap, which repair
// guarantees.
class Owners {
public:
    // Holds a reference to the cells and remembers what it has swept, so spans must not change
    // while it is in use. merge_unchecked() does all its lookups before it rewrites a span.
    Owners(const std::vector<std::vector<TableCell>>& cells, std::size_t nc) : cells_(cells), nc_(nc) {}

    // Rows are swept in order because each one looks at the row above. Asking for row 5 first
    // sweeps rows 0 to 5, and later questions about them are plain lookups.
    std::size_t at(std::size_t i, std::size_t j) {
        while (done_ <= i) sweep_row(done_++);
        return own_[i * nc_ + j];
    }

private:
    // Testing the far edges is enough: a candidate is the owner of the cell to the left or above,
    // so its anchor never starts below or to the right of this cell.
    bool reaches(std::size_t o, std::size_t i, std::size_t j) const {
        if (o == kNoOwner) return false;
        const TableCell& a = cells_[o / nc_][o % nc_];
        return i < reach(o / nc_, a.row_span) && j < reach(o % nc_, a.col_span);
    }
    void sweep_row(std::size_t i) {
        own_.resize((i + 1) * nc_, kNoOwner);
        for (std::size_t j = 0; j < nc_; ++j) {
            std::size_t& o = own_[i * nc_ + j];
            if (cells_[i][j].is_anchor()) o = i * nc_ + j;
            else if (j > 0 && reaches(own_[i * nc_ + j - 1], i, j)) o = own_[i * nc_ + j - 1];
            else if (i > 0 && reaches(own_[(i - 1) * nc_ + j], i, j)) o = own_[(i - 1) * nc_ + j];
        }
    }

    const std::vector<std::vector<TableCell>>& cells_;
    std::size_t nc_;
    std::size_t done_ = 0;
    std::vector<std::size_t> own_;
};

// How many anchors cover each cell (row-major): each anchor marks the corners of its clamped
// rectangle in a difference array, and one prefix sum spreads the marks.
std::vector<std::int64_t> coverage(const std::vector<std::vector<TableCell>>& cells, std::size_t nr, std::size_t nc) {
    // The extra row and column take the end marks of anchors that reach the table's edge.
    std::vector<std::int64_t> d((nr + 1) * (nc + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::int64_t& { return d[i * (nc + 1) + j]; };
    for (std::size_t i = 0; i < nr; ++i) {
        const std::size_t n = std::min(cells[i].size(), nc);
        for (std::size_t j = 0; j < n; ++j) {
            const TableCell& a = cells[i][j];
            if (!a.is_anchor()) continue;
            const std::size_t ie = std::size_t(std::min<std::uint64_t>(reach(i, a.row_span), nr));
            const std::size_t je = std::size_t(std::min<std::uint64_t>(reach(j, a.col_span), nc));
            // A 2 by 2 anchor at (0, 0) in a 3 by 3 table puts +1 at (0, 0), -1 at (0, 2), -1 at
            // (2, 0) and +1 at (2, 2). Summed from the origin, cell (1, 1) gives 1, while (0, 2)
            // and (2, 2) both give 0.
            at(i, j) += 1;
            at(i, je) -= 1;
            at(ie, j) -= 1;
            at(ie, je) += 1;
        }
    }
    std::vector<std::int64_t> out(nr * nc);
    const RectSums sums(nr, nc, [&](std::size_t i, std::size_t j) { return at(i, j); });
    for (std::size_t i = 0; i < nr; ++i)
        for (std::size_t j = 0; j < nc; ++j) out[i * nc + j] = sums.sum(0, 0, i + 1, j + 1);
    return out;
}

}  // namespace

// The cached layout and its memo are left out, so two cells with the same content are equal
// whether or not either has been laid out.
bool operator==(const TableCell& a, const TableCell& b) {
    return a.content == b.content && a.col_span == b.col_span && a.row_span == b.row_span &&
           a.bg == b.bg && a.valign == b.valign;
}

// row_heights is not compared: it is a result of layout, worked out from row_min, the inset and
// the cells.
bool operator==(const TableObject& a, const TableObject& b) {
    return a.opacity == b.opacity && a.blend == b.blend && a.shadow == b.shadow && a.xform == b.xform &&
           a.col_widths == b.col_widths && a.row_min == b.row_min && a.cells == b.cells &&
           a.internal == b.internal && a.internal_h == b.internal_h && a.internal_v == b.internal_v &&
           a.external == b.external && a.inset == b.inset && a.seq == b.seq;
}

// ---- Cells and invariants -----------------------------------------------------------------

const TableCell* TableObject::cell(std::size_t row, std::size_t col) const noexcept {
    // The row's own length is tested as well as cols(), because rows may differ in length until
    // repair() has run.
    if (row >= cells.size() || col >= cells[row].size() || col >= cols()) return nullptr;
    return &cells[row][col];
}

TableCell* TableObject::cell_mut(std::size_t row, std::size_t col) noexcept {
    if (row >= cells.size() || col >= cells[row].size() || col >= cols()) return nullptr;
    return &cells[row][col];
}

bool TableObject::is_well_formed() const {
    if (row_heights.size() != cells.size()) return false;
    const std::size_t nr = rows(), nc = cols();
    // Every row must have nc cells before the loops below and coverage() may index the grid by
    // column.
    if (!std::all_of(cells.begin(), cells.end(), [nc](const auto& row) { return row.size() == nc; })) return false;
    for (std::size_t i = 0; i < nr; ++i)
        for (std::size_t j = 0; j < nc; ++j) {
            const TableCell& c = cells[i][j];
            // Overhanging spans have to be caught here, because coverage() clamps them to the
            // table and would not show them.
            if (c.is_anchor() ? reach(i, c.row_span) > nr || reach(j, c.col_span) > nc
                              : c.col_span != 0 || c.row_span != 0)
                return false;
        }
    const std::vector<std::int64_t> cover = coverage(cells, nr, nc);
    // A count of 0 is a covered cell without an anchor, and a count above 1 is an overlap. Exactly
    // 1 everywhere means the anchors tile the grid.
    return std::all_of(cover.begin(), cover.end(), [](std::int64_t n) { return n == 1; });
}

void TableObject::repair() {
    // Taken before the rows are resized, so the filler cells copy the text style the table already
    // has.
    const TableCell fresh = fresh_cell();
    const std::size_t nr = rows(), nc = cols();
    for (auto& row : cells) row.resize(nc, fresh);
    row_heights.resize(nr, kTableDefaultRowHeight);
    for (std::size_t i = 0; i < nr; ++i)
        for (std::size_t j = 0; j < nc; ++j) {
            TableCell& a = cells[i][j];
            if (!a.is_anchor()) {
                // Half-covered cells from a file: covered cells carry no spans.
                a.col_span = a.row_span = 0;
                continue;
            }
            // Never falls to 0, since j < nc and i < nr, so an anchor stays an anchor. The clamped
            // spans also keep the rectangle sums below inside the table.
            a.col_span = std::uint32_t(std::min<std::uint64_t>(a.col_span, nc - j));
            a.row_span = std::uint32_t(std::min<std::uint64_t>(a.row_span, nr - i));
        }
    // Merged cells that overlap would draw their texts over each other: unmerge them, keeping
    // their text. First those whose rectangle holds another anchor, then those sharing a cell.
    auto unmerge_where = [&](const RectSums& bad, std::int64_t allowed) {
        // The sums are built before the loop starts, so unmerging one cell does not affect the
        // verdict on the next and the visiting order does not matter.
        for (std::size_t i = 0; i < nr; ++i)
            for (std::size_t j = 0; j < nc; ++j) {
                TableCell& a = cells[i][j];
                if (a.is_anchor() && bad.sum(i, j, i + a.row_span, j + a.col_span) > allowed)
                    a.col_span = a.row_span = 1;
            }
    };
    // An anchor counts itself, hence the allowance of 1.
    unmerge_where(RectSums(nr, nc, [&](std::size_t i, std::size_t j) { return cells[i][j].is_anchor() ? 1 : 0; }), 1);
    // Counted again because the first pass may have removed overlaps. What can remain is a
    // crossing: an anchor at (0, 1) two rows tall and one at (1, 0) two columns wide share cell
    // (1, 1), and both are unmerged.
    const std::vector<std::int64_t> cover = coverage(cells, nr, nc);
    unmerge_where(RectSums(nr, nc, [&](std::size_t i, std::size_t j) { return cover[i * nc + j] > 1 ? 1 : 0; }), 0);
    // Cells that were covered by an unmerged anchor now have none, and this turns them into fresh
    // cells.
    normalize_spans();
}

TableTextStyle TableObject::text_style() const {
    for (const auto& row : cells) {
        for (const TableCell& c : row) {
            // The first anchor in reading order decides, and only its first run is read. If it has
            // no run the defaults are returned, without trying later cells.
            if (!c.is_anchor()) continue;
            TableTextStyle st;
            if (!c.content.paragraphs.empty() && !c.content.paragraphs.front().runs.empty()) {
                const richtext::TextRun& r = c.content.paragraphs.front().runs.front();
                st.font = r.font;
                st.size = r.size;
                st.color = r.color;
            }
            return st;
        }
    }
    return {};
}

TableCell TableObject::fresh_cell(const TableTextStyle& style) {
    TableCell c;
    // Empty text that still carries the font, size and colour, so a new cell matches the table's
    // text.
    c.content = richtext::RichText::plain("", style.font, style.size, style.color);
    return c;
}

TableCell TableObject::fresh_cell() const { return fresh_cell(text_style()); }

TableCell TableObject::blank_covered_cell() {
    TableCell c;
    c.col_span = 0;
    c.row_span = 0;
    return c;
}

// ---- Geometry ---------------------------------------------------------------------------------

namespace {
// Gives one more entry than there are items, the borders rather than the sizes: widths 10 and 20
// become 0, 10, 30.
std::vector<double> running_sums(const std::vector<double>& v) {
    std::vector<double> out;
    out.reserve(v.size() + 1);
    double s = 0;
    out.push_back(s);
    for (double x : v) out.push_back(s += x);
    return out;
}
}  // namespace

std::vector<double> TableObject::col_x() const { return running_sums(col_widths); }
std::vector<double> TableObject::row_y() const { return running_sums(row_heights); }

std::optional<CellRef> TableObject::anchor_of(std::size_t row, std::size_t col) const {
    const TableCell* c = cell(row, col);
    if (!c) return std::nullopt;
    if (c->is_anchor()) return CellRef{row, col};
    // Nearest row first, then nearest column.
    for (std::size_t i = row + 1; i-- > 0;) {
        const auto& r = cells[i];
        for (std::size_t j = std::min(col + 1, r.size()); j-- > 0;) {
            const TableCell& a = r[j];
            if (a.is_anchor() && col < reach(j, a.col_span) && row < reach(i, a.row_span)) return CellRef{i, j};
        }
    }
    // A covered cell that no anchor reaches, possible before a repair, stands for itself.
    return CellRef{row, col};
}

std::optional<geom::Rect> TableObject::cell_rect(std::size_t row, std::size_t col) const {
    const TableCell* c = cell(row, col);
    if (!c) return std::nullopt;
    // A covered cell has no spans and is measured as a single cell. To get the whole merged
    // rectangle, pass the position returned by anchor_of().
    const std::size_t s = c->col_span == 0 ? 1 : c->col_span;
    const std::size_t t = c->row_span == 0 ? 1 : c->row_span;
    const std::vector<double> xs = col_x();
    const std::vector<double> ys = row_y();
    // row_heights may be short on a table not repaired yet: clamp to what it has.
    const std::size_t y_rows = ys.size() - 1;
    if (row >= y_rows) return std::nullopt;
    // The span is cut to what is left of the table before it is added, so the index stays within
    // xs: column 1 with a span of 5 in a 3 column table ends at xs[3].
    const std::size_t x1 = col + std::min(s, cols() - col);
    const std::size_t y1 = row + std::min(t, y_rows - row);
    return geom::Rect{xs[col], ys[row], xs[x1], ys[y1]};
}

std::optional<CellRef> TableObject::cell_at_local(double x, double y) const {
    const std::vector<double> xs = col_x();
    const std::vector<double> ys = row_y();
    // Column and row are searched separately. The ranges are half open, so a point on an inner
    // border belongs to the cell right of it or below it, and one on the table's right or bottom
    // edge hits nothing.
    std::optional<std::size_t> e, i;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k)
        if (xs[k] <= x && x < xs[k + 1]) {
            e = k;
            break;
        }
    for (std::size_t k = 0; k + 1 < ys.size(); ++k)
        if (ys[k] <= y && y < ys[k + 1]) {
            i = k;
            break;
        }
    if (!e || !i) return std::nullopt;
    return anchor_of(*i, *e);
}

// ---- Layout -----------------------------------------------------------------------------------

void TableObject::relayout_cells(const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    if (!is_well_formed()) repair();
    const std::size_t nr = rows(), nc = cols();
    if (nr == 0) {
        row_heights.clear();
        return;
    }
    // Heights are gathered here and replace row_heights at the end, so the result does not depend
    // on the previous layout and rows can shrink again.
    std::vector<double> h(nr);
    for (std::size_t i = 0; i < nr; ++i) {
        if (i < row_min.size()) {
            const double m = row_min[i];
            // NaN is tested first because std::max(m, ...) would return it, and it would then
            // spread into every row position below.
            h[i] = std::isnan(m) ? kTableMinRowHeight : std::max(m, kTableMinRowHeight);
        } else {
            h[i] = kTableDefaultRowHeight;
        }
    }
    // The inset applies on both sides, so the same pad serves the width and the height.
    const double pad = 2.0 * inset;
    for (std::size_t i = 0; i < nr; ++i) {
        for (std::size_t j = 0; j < nc; ++j) {
            TableCell& c = cells[i][j];
            if (!c.is_anchor()) continue;
            double w = 0;
            const std::size_t end = std::size_t(std::min<std::uint64_t>(reach(j, c.col_span), nc));
            for (std::size_t k = j; k < end; ++k) w += col_widths[k];
            // Kept at 1 or more, so that an inset wider than the column does not ask for a layout
            // of negative width.
            const double width = std::max(w - pad, 1.0);
            // Asked for every frame: a cell its memo still describes keeps its layout untouched.
            if (!c.layout || !c.layout_memo ||
                !text_layout::match_memo(*c.layout_memo, c.content, fonts, embedded, {}, width, 0, false).holds) {
                // The old memo is handed to the layout call, so it is replaced only after that
                // call has returned. The entry is null when the cell has no memo yet.
                const text_layout::LayoutMemo* previous[] = {c.layout_memo.get()};
                text_layout::MemoLayout lo =
                    text_layout::layout_excl_memo(c.content, fonts, embedded, {}, width, 0, false, previous);
                text_layout::store_layout(c.layout, std::move(lo.layout));
                c.layout_memo = std::move(lo.memo);
            }
            // Taller cells wait for the second pass, since their need can be judged only once all
            // single-row heights are known.
            if (c.row_span == 1) h[i] = std::max(h[i], c.layout->height + pad);
        }
    }
    // Cells spanning rows grow only their lowest row, after every single-row cell has had its say.
    for (std::size_t i = 0; i < nr; ++i) {
        for (std::size_t j = 0; j < nc; ++j) {
            const TableCell& c = cells[i][j];
            if (!c.is_anchor() || c.row_span <= 1) continue;
            const std::size_t last = std::size_t(std::min<std::uint64_t>(nr - 1, reach(i, c.row_span) - 1));
            const double need = (c.layout ? c.layout->height : 0.0) + pad;
            double sum = 0;
            for (std::size_t k = i; k <= last; ++k) sum += h[k];
            // Rows of 20 and 20 with a need of 55 leave the upper at 20 and make the lower 35. The
            // growth is stored at once, so spans handled later count it and do not add it again.
            if (sum < need) h[last] += need - sum;
        }
    }
    row_heights = std::move(h);
}

// ---- Structural edits -------------------------------------------------------------------------

void TableObject::insert_row(std::size_t at) {
    // The check lives here and not in the unchecked version, so split_cell() can insert many rows
    // after checking once.
    if (!is_well_formed()) repair();
    insert_row_unchecked(at);
}

void TableObject::insert_row_unchecked(std::size_t at) {
    const TableCell fresh = fresh_cell();
    const std::size_t nc = cols();
    std::vector<TableCell> row(nc, fresh);
    // A position past the end appends the row.
    const std::size_t k = std::min(at, rows());
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = 0; j < nc; ++j) {
            TableCell& a = cells[i][j];
            // Only anchors that cover both sides of the new border grow. One at row 1 with
            // row_span 2 reaches 3: a row inserted at 2 falls inside it, while one inserted at 3
            // lies below and leaves it alone.
            if (!a.is_anchor() || reach(i, a.row_span) <= k) continue;
            ++a.row_span;
            const std::size_t end = std::size_t(std::min<std::uint64_t>(reach(j, a.col_span), nc));
            // Under a grown anchor the new cells must be covered ones, else they would be anchors
            // inside its rectangle.
            for (std::size_t m = j; m < end; ++m) row[m] = blank_covered_cell();
        }
    }
    cells.insert(cells.begin() + std::ptrdiff_t(k), std::move(row));
    row_heights.insert(row_heights.begin() + std::ptrdiff_t(k), kTableDefaultRowHeight);
    if (!row_min.empty()) {
        // When row_min is shorter than the table the entry goes at its end. The row it lands on
        // had no minimum and was given this same default by relayout_cells(), so nothing changes
        // for it.
        const std::size_t m = std::min(k, row_min.size());
        row_min.insert(row_min.begin() + std::ptrdiff_t(m), kTableDefaultRowHeight);
    }
    normalize_spans();
}

void TableObject::insert_col(std::size_t at) {
    if (!is_well_formed()) repair();
    insert_col_unchecked(at);
}

void TableObject::insert_col_unchecked(std::size_t at) {
    const TableCell fresh = fresh_cell();
    const std::size_t nc = cols(), nr = rows();
    const std::size_t k = std::min(at, nc);
    // The new column copies the width of its left neighbour, or of the first column when inserted
    // in front.
    const double width = nc == 0 ? kTableDefaultColWidth : col_widths[k == 0 ? 0 : k - 1];
    // Rows whose new cell lies inside a widened anchor.
    std::vector<bool> covered(nr, false);
    for (std::size_t r = 0; r < nr; ++r) {
        for (std::size_t i = 0; i < k; ++i) {
            TableCell& a = cells[r][i];
            if (!a.is_anchor() || reach(i, a.col_span) <= k) continue;
            // The cell is not marked changed: relayout_cells() checks its memo against the new
            // width.
            ++a.col_span;
            const std::size_t end = std::size_t(std::min<std::uint64_t>(reach(r, a.row_span), nr));
            // A tall anchor marks all its rows from its own row down, since the rows below hold
            // covered cells that would not report the widening.
            for (std::size_t m = r; m < end; ++m) covered[m] = true;
        }
    }
    // Every row gets a cell at the same place, which keeps the grid rectangular.
    for (std::size_t r = 0; r < nr; ++r)
        cells[r].insert(cells[r].begin() + std::ptrdiff_t(k), covered[r] ? blank_covered_cell() : fresh);
    col_widths.insert(col_widths.begin() + std::ptrdiff_t(k), width);
    normalize_spans();
}

void TableObject::delete_row(std::size_t row) {
    if (!is_well_formed()) repair();
    // The last remaining row is never deleted, so this call cannot leave a table without rows.
    if (row >= rows() || rows() == 1) return;
    // An anchor shrinks when the deleted row lies within its span. Starting no lower than that row
    // keeps the subtraction from wrapping below zero.
    for (std::size_t i = 0; i <= row; ++i)
        for (TableCell& a : cells[i])
            if (a.is_anchor() && row - i < a.row_span && a.row_span != 1) --a.row_span;
    cells.erase(cells.begin() + std::ptrdiff_t(row));
    row_heights.erase(row_heights.begin() + std::ptrdiff_t(row));
    if (row < row_min.size()) row_min.erase(row_min.begin() + std::ptrdiff_t(row));
    // An anchor standing in the deleted row went with it, text included. The cells it covered
    // further down now have no anchor, and this makes them fresh cells.
    normalize_spans();
}

void TableObject::delete_col(std::size_t col) {
    if (!is_well_formed()) repair();
    if (col >= cols() || cols() == 1) return;
    for (auto& r : cells) {
        // The same shrinking as in delete_row(), done within each row just before its cell is
        // erased. Covered cells are skipped, since they have no span to lower.
        for (std::size_t j = 0; j <= col; ++j) {
            TableCell& a = r[j];
            if (a.is_anchor() && col - j < a.col_span && a.col_span != 1) --a.col_span;
        }
        r.erase(r.begin() + std::ptrdiff_t(col));
    }
    col_widths.erase(col_widths.begin() + std::ptrdiff_t(col));
    // Cells to the right that lost an anchor from the deleted column become fresh here.
    normalize_spans();
}

void TableObject::merge(std::size_t r0, std::size_t c0, std::size_t r1, std::size_t c1) {
    if (!is_well_formed()) repair();
    merge_unchecked(r0, c0, r1, c1);
}

void TableObject::merge_unchecked(std::size_t r0, std::size_t c0, std::size_t r1, std::size_t c1) {
    const std::size_t nr = rows(), nc = cols();
    std::size_t top = std::min(r0, r1), left = std::min(c0, c1);
    // The two corners may come in any order. A rectangle that starts outside the table is ignored,
    // while one that merely ends outside is cut to the table.
    if (top >= nr || left >= nc) return;
    std::size_t bottom = std::min(std::max(r0, r1), nr - 1);
    std::size_t right = std::min(std::max(c0, c1), nc - 1);

    // Grow until every anchor overlapping the rectangle lies inside it. An anchor overlaps the
    // rectangle exactly when one of its cells lies inside, so each cell that enters the
    // rectangle is looked at once, and the anchor that owns it extends the rectangle. Passes over
    // the whole table instead take one pass per step of a staircase of merged cells.
    Owners owner(cells, nc);
    // Widens the rectangle to hold the whole anchor that owns the cell. The subtraction of 1 is
    // sound because an owner has spans of at least 1.
    auto absorb = [&](std::size_t i, std::size_t j) {
        const std::size_t o = owner.at(i, j);
        if (o == kNoOwner) return;
        const std::size_t ai = o / nc, aj = o % nc;
        const TableCell& a = cells[ai][aj];
        top = std::min(top, ai);
        left = std::min(left, aj);
        bottom = std::max(bottom, std::size_t(std::min<std::uint64_t>(reach(ai, a.row_span) - 1, nr - 1)));
        right = std::max(right, std::size_t(std::min<std::uint64_t>(reach(aj, a.col_span) - 1, nc - 1)));
    };
    auto visit = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {  // inclusive
        for (std::size_t i = i0; i <= i1; ++i)
            for (std::size_t j = j0; j <= j1; ++j) absorb(i, j);
    };
    // Visit the rectangle, then only the strips by which it grew, until it stops growing.
    std::size_t vt = top, vl = left, vb = bottom, vr = right;
    visit(vt, vb, vl, vr);
    while (vt != top || vl != left || vb != bottom || vr != right) {
        // The bounds are copied because visiting a strip may move them again. Such growth shows up
        // as a difference on the next turn of the loop.
        const std::size_t t = top, l = left, b = bottom, r = right;
        // The top and bottom strips run over the full new width, corners included, and the left
        // and right ones over the old rows only, so no cell is visited twice.
        if (t < vt) visit(t, vt - 1, l, r);
        if (b > vb) visit(vb + 1, b, l, r);
        if (l < vl) visit(vt, vb, l, vl - 1);
        if (r > vr) visit(vt, vb, vr + 1, r);
        vt = t, vl = l, vb = b, vr = r;
    }
    if (top == bottom && left == right) return;

    // The other anchors' non-empty paragraphs move to the end of the top-left cell, in reading
    // order; reserved once, since a tall merge moves thousands of large paragraph records.
    TableCell& anchor = cells[top][left];
    std::size_t moving = 0;
    for (std::size_t i = top; i <= bottom; ++i)
        for (std::size_t j = left; j <= right; ++j)
            if ((i != top || j != left) && cells[i][j].is_anchor())
                for (const richtext::Paragraph& p : cells[i][j].content.paragraphs) moving += has_text(p) ? 1 : 0;
    anchor.content.paragraphs.reserve(anchor.content.paragraphs.size() + moving);
    for (std::size_t i = top; i <= bottom; ++i) {
        for (std::size_t j = left; j <= right; ++j) {
            if (i == top && j == left) continue;
            TableCell& c = cells[i][j];
            if (c.is_anchor())
                for (richtext::Paragraph& p : c.content.paragraphs)
                    if (has_text(p)) anchor.content.paragraphs.push_back(std::move(p));
            // From here the cell is a covered one. Its blank paragraphs were not moved and are
            // dropped below with the rest.
            c.col_span = 0;
            c.row_span = 0;
            c.content.paragraphs.clear();
            mark_changed(c);
        }
    }
    anchor.col_span = std::uint32_t(right - left + 1);
    anchor.row_span = std::uint32_t(bottom - top + 1);
    // Both the text and the width may differ now, so the cached layout has to go. The anchor's
    // other settings, such as its background, are those of the top-left cell.
    mark_changed(anchor);
}

void TableObject::split(std::size_t row, std::size_t col) {
    if (!is_well_formed()) repair();
    const TableCell* c = cell(row, col);
    // A covered cell is refused too: the caller has to name the anchor, not a cell under it.
    if (!c || !c->is_anchor() || (c->col_span <= 1 && c->row_span <= 1)) return;
    const TableCell fresh = fresh_cell();
    TableCell& a = cells[row][col];
    // Both ends are read before the spans are reset to 1, as they could not be found afterwards.
    const std::size_t r_end = std::size_t(std::min<std::uint64_t>(rows(), reach(row, a.row_span)));
    const std::size_t c_end = std::size_t(std::min<std::uint64_t>(cols(), reach(col, a.col_span)));
    a.col_span = 1;
    a.row_span = 1;
    mark_changed(a);
    // All the text stays in the anchor, and the cells it covered become empty ones in the table's
    // text style. The grid itself keeps its size.
    for (std::size_t i = row; i < r_end; ++i)
        for (std::size_t j = col; j < c_end; ++j)
            if (i != row || j != col) cells[i][j] = fresh;
}

void TableObject::split_cell(std::size_t row, std::size_t col, std::uint32_t ncols, std::uint32_t nrows) {
    if (!is_well_formed()) repair();
    const TableCell* c = cell(row, col);
    if (!c || !c->is_anchor()) return;
    // For a merged cell, splitting just undoes the merge, and the requested counts are not used.
    if (c->col_span > 1 || c->row_span > 1) {
        split(row, col);
        return;
    }
    // The number of extra columns: 3 parts need 2 insertions, and 0 or 1 part needs none. It stays
    // in use below to tell the split columns from the others.
    const std::size_t k = ncols > 1 ? std::min(ncols, kTableMaxSplitParts) - 1 : 0;
    if (ncols > 1) {
        // Read before the insertions, because the loop below overwrites the width of every part:
        // 90 in 3 parts gives 30 each. The minimum can make the parts add up to more than before.
        const double w = col_widths[col];
        for (std::size_t n = 0; n < k; ++n) insert_col_unchecked(col + 1);
        for (std::size_t j = col; j <= col + k; ++j)
            col_widths[j] = std::max(w / double(k + 1), kTableMinSplitWidth);
        // In the other rows the new cells are merged back with the cell they came from, so only
        // the chosen row looks divided. Where an anchor was already widened by the insertion, the
        // merge covers that same anchor again.
        for (std::size_t i = 0; i < rows(); ++i)
            if (i != row) merge_unchecked(i, col, i, col + k);
    }
    if (nrows >= 2) {
        const std::size_t n = std::min(nrows, kTableMaxSplitParts);
        const double h = row < row_heights.size() ? row_heights[row] : kTableDefaultRowHeight;
        for (std::size_t m = 0; m + 1 < n; ++m) insert_row_unchecked(row + 1);
        // These heights hold until the next relayout, which works them out anew from row_min and
        // the content.
        for (std::size_t i = row; i < row + n; ++i)
            row_heights[i] = std::max(h / double(n), kTableDefaultRowHeight);
        // Columns col to col + k are left alone, so 3 by 2 parts give six separate cells, while
        // every other column is joined down the new rows.
        for (std::size_t j = 0; j < cols(); ++j)
            if (j < col || j > col + k) merge_unchecked(row, j, row + n - 1, j);
    }
}

void TableObject::normalize_spans() {
    // Taken before any cell is replaced, so the fresh cells follow the text style of the first
    // anchor still in the table.
    const TableCell fresh = fresh_cell();
    const std::size_t nr = rows(), nc = cols();
    for (std::size_t i = 0; i < nr; ++i) {
        const std::size_t n = std::min(cells[i].size(), nc);
        for (std::size_t j = 0; j < n; ++j) {
            TableCell& a = cells[i][j];
            if (!a.is_anchor()) continue;
            // After a row or column is deleted, an anchor may reach past the new edge. The limits
            // are at least 1 here, so it does not turn into a covered cell.
            a.col_span = std::uint32_t(std::min<std::uint64_t>(a.col_span, nc - j));
            a.row_span = std::uint32_t(std::min<std::uint64_t>(a.row_span, nr - i));
        }
    }
    // A covered cell keeps its place when any anchor covers it. Counting the anchors over every
    // cell at once is linear, where searching above and to the left of each covered cell is not.
    const std::vector<std::int64_t> cover = coverage(cells, nr, nc);
    for (std::size_t i = 0; i < nr; ++i) {
        const std::size_t n = std::min(cells[i].size(), nc);
        for (std::size_t j = 0; j < n; ++j)
            if (!cells[i][j].is_anchor() && cover[i * nc + j] == 0) cells[i][j] = fresh;
    }
}

void TableObject::set_range_valign(std::size_t r0, std::size_t c0, std::size_t r1, std::size_t c1,
                                   richtext::VAlign valign) {
    const std::size_t top = std::min(r0, r1), left = std::min(c0, c1);
    // Returning here for an empty table also keeps the subtractions below from wrapping.
    if (top >= rows() || left >= cols()) return;
    const std::size_t bottom = std::min(std::max(r0, r1), rows() - 1);
    const std::size_t right = std::min(std::max(c0, c1), cols() - 1);
    // Covered cells are skipped, and an anchor outside the range is not changed even if it reaches
    // in. No layout is dropped, since relayout_cells() does not pass the alignment to the text
    // layout.
    for (std::size_t i = top; i <= bottom; ++i)
        for (std::size_t j = left; j <= right; ++j)
            if (TableCell* c = cell_mut(i, j); c && c->is_anchor()) c->valign = valign;
}

}  // namespace document
