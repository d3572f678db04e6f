// A table built from arbitrary bytes, as a damaged file or a faulty import could give, then edited
// by a sequence of structural operations: nothing may read out of range, and after every edit the
// grid must hold one cell per column in every row and anchors inside the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/document_table.h"

namespace {

struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t next() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
};

void check(const document::TableObject& t) {
    if (!t.is_well_formed()) std::abort();
    if (t.row_heights.size() != t.rows()) std::abort();
    for (std::size_t i = 0; i < t.rows(); ++i)
        for (std::size_t j = 0; j < t.cols(); ++j) {
            const document::TableCell& c = t.cells[i][j];
            if (c.is_anchor() && (i + c.row_span > t.rows() || j + c.col_span > t.cols())) std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    document::TableObject t;
    t.col_widths.assign(in.next() % 9, 40.0);
    t.cells.resize(in.next() % 9);
    for (auto& row : t.cells) {
        row.resize(in.next() % 11);
        for (document::TableCell& c : row) {
            const std::uint8_t b = in.next();
            c.col_span = b & 0x80 ? 0xFFFFFFFFu : b & 7;
            c.row_span = b & 0x40 ? 0x80000000u : (b >> 3) & 7;
            c.content = richtext::RichText::plain(b & 1 ? "x" : "", 0, 10, {});
        }
    }
    t.row_heights.assign(in.next() % 9, 20.0);
    t.row_min.assign(in.next() % 4, 1.0);
    // Queries work on the damaged table as read.
    for (std::size_t i = 0; i < 10; ++i)
        for (std::size_t j = 0; j < 10; ++j) {
            (void)t.anchor_of(i, j);
            (void)t.cell_rect(i, j);
        }
    (void)t.cell_at_local(in.next(), in.next());
    bool repaired = false;
    if (in.next() & 1) {
        t.repair();
        repaired = true;
        check(t);
    }
    for (int step = 0; step < 16 && in.n > 0; ++step) {
        const std::size_t a = in.next() % 12, b = in.next() % 12, c = in.next() % 12, d = in.next() % 12;
        const std::uint8_t op = in.next() % 8;
        repaired = repaired || op != 7;  // every structural edit repairs a damaged grid first
        switch (op) {
            case 0: t.insert_row(a); break;
            case 1: t.insert_col(a); break;
            case 2: t.delete_row(a); break;
            case 3: t.delete_col(a); break;
            case 4: t.merge(a, b, c, d); break;
            case 5: t.split(a, b); break;
            case 6: t.split_cell(a, b, std::uint32_t(c), std::uint32_t(d)); break;
            case 7: t.set_range_valign(a, b, c, d, richtext::VAlign::Middle); break;
        }
        // After every step: the next structural edit would repair what this one broke.
        if (repaired) check(t);
        if (t.rows() > 60 || t.cols() > 60) break;
    }
    return 0;
}
