// Tables from ruling lines: stroked lines, outlined boxes and thin bars that cross one another
// into a grid with text inside become table objects holding that text.
#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/pdf_import.h"

namespace pdf_import {

namespace {

// The dark grey of a border whose ruling gives no colour: sRGB (40, 40, 40).
color::Hsva default_border_color() { return color::Hsva{0, 0, 0.021219009f, 1}; }

struct Rule {
    double pos = 0;  // y of a horizontal rule, x of a vertical one
    double low = 0, high = 0;
    std::size_t object = 0;
    bool horizontal = false;
};

void segment(geom::Point p, geom::Point q, std::size_t object, std::vector<Rule>& out) {
    const double dx = std::abs(p.x - q.x), dy = std::abs(p.y - q.y);
    if (dx > 4 && dy <= 2)
        out.push_back({(p.y + q.y) / 2, std::min(p.x, q.x), std::max(p.x, q.x), object, true});
    else if (dx <= 2 && dy > 4)
        out.push_back({(p.x + q.x) / 2, std::min(p.y, q.y), std::max(p.y, q.y), object, false});
}

void rules_of(const document::VectorPath& p, std::size_t object, std::vector<Rule>& out) {
    if (!p.subpaths.empty()) return;
    for (const document::Anchor& a : p.anchors)
        if (a.handle_in || a.handle_out) return;
    const auto& an = p.anchors;
    if (p.stroke_on && !p.closed && an.size() == 2) {
        segment(an[0].point, an[1].point, object, out);
        return;
    }
    if (!p.closed || an.size() != 4) return;
    double x0 = an[0].point.x, y0 = an[0].point.y, x1 = x0, y1 = y0;
    for (const document::Anchor& a : an) {
        x0 = std::min(x0, a.point.x);
        y0 = std::min(y0, a.point.y);
        x1 = std::max(x1, a.point.x);
        y1 = std::max(y1, a.point.y);
    }
    const double w = x1 - x0, h = y1 - y0;
    if (p.stroke_on) {
        if (w > 2.5 && h > 2.5) {
            segment({x0, y0}, {x1, y0}, object, out);
            segment({x0, y1}, {x1, y1}, object, out);
            segment({x0, y0}, {x0, y1}, object, out);
            segment({x1, y0}, {x1, y1}, object, out);
        }
    } else if (p.fill && (w <= 2.5 || h <= 2.5)) {
        if (w >= h)
            segment({x0, (y0 + y1) / 2}, {x1, (y0 + y1) / 2}, object, out);
        else
            segment({(x0 + x1) / 2, y0}, {(x0 + x1) / 2, y1}, object, out);
    }
}

// Sets of rules that cross one another within 2 points, as the pairs i < j in order join them.
// Only rules of the other orientation can cross, so each rule is compared with those alone.
std::vector<std::size_t> join_crossing(const std::vector<Rule>& rules) {
    const std::size_t n = rules.size();
    std::vector<std::size_t> parent(n);
    for (std::size_t i = 0; i < n; ++i) parent[i] = i;
    struct Side {
        std::vector<std::size_t> index;
        std::vector<double> pos, low, high;
    } sides[2];
    for (std::size_t i = 0; i < n; ++i) {
        Side& s = sides[rules[i].horizontal ? 0 : 1];
        s.index.push_back(i);
        s.pos.push_back(rules[i].pos);
        s.low.push_back(rules[i].low - 2);
        s.high.push_back(rules[i].high + 2);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Rule& r = rules[i];
        const Side& other = sides[r.horizontal ? 1 : 0];
        const double lo = r.low - 2, hi = r.high + 2, pos = r.pos;
        std::size_t root = extract_tables::find(parent, i);
        const std::size_t first =
            static_cast<std::size_t>(std::ranges::upper_bound(other.index, i) - other.index.begin());
        for (std::size_t k = first; k < other.index.size(); ++k) {
            if (other.pos[k] < lo || other.pos[k] > hi || pos < other.low[k] || pos > other.high[k]) continue;
            const std::size_t rj = extract_tables::find(parent, other.index[k]);
            if (rj != root) {
                parent[root] = rj;
                root = rj;
            }
        }
    }
    return parent;
}

// The index of the cell between sorted lines that a value falls in: the lines below it, less one.
std::size_t cell_index(const std::vector<double>& lines, double v) {
    const auto below = static_cast<std::size_t>(std::ranges::lower_bound(lines, v) - lines.begin());
    return std::clamp<std::size_t>(below == 0 ? 0 : below - 1, 0, lines.size() - 2);
}

document::FrameBorder border_of(const std::vector<document::Object>& objects, std::size_t index) {
    document::FrameBorder b;
    b.color = default_border_color();
    b.width = 0.75;
    const auto* p = index < objects.size() ? objects[index].get_if<document::VectorPath>() : nullptr;
    if (!p) return b;
    if (p->stroke_on) {
        b.color = p->stroke;
    } else if (p->fill) {
        if (const auto* s = std::get_if<document::FillStyle::Solid>(&p->fill->kind)) b.color = s->color;
        if (const auto* l = std::get_if<document::FillStyle::Linear>(&p->fill->kind)) b.color = l->a;
        if (const auto* r = std::get_if<document::FillStyle::Radial>(&p->fill->kind)) b.color = r->a;
    }
    b.width = std::clamp(p->stroke_width, 0.5, 3.0);
    if (!std::isfinite(b.width)) b.width = 0.5;
    return b;
}

}  // namespace

std::size_t extract_tables::find(std::vector<std::size_t>& parent, std::size_t i) {
    std::size_t root = i;
    while (parent[root] != root) root = parent[root];
    while (parent[i] != root) {
        const std::size_t next = parent[i];
        parent[i] = root;
        i = next;
    }
    return root;
}

std::vector<double> extract_tables::cluster_positions(std::vector<double> values) {
    std::ranges::sort(values);
    std::vector<double> kept;
    for (const double v : values)
        if (kept.empty() || v - kept.back() > 3) kept.push_back(v);
    return kept;
}

namespace {

// A fragment's position in the frame of its own baseline: `along` the baseline, `across` it, so
// that rotated text (a vertical header) reads as a line as level text does.
struct Placed {
    const Frag* f;
    long turn;  // baseline direction in hundredths of a radian
    double along, across;
};

Placed placed(const Frag& f) {
    const double c = std::cos(f.angle), s = std::sin(f.angle);
    return {&f, std::lround(f.angle * 100), f.x * c + f.y * s, -f.x * s + f.y * c};
}

// The point a fragment is placed by: the middle of its advance, a little above its baseline.
geom::Point centre_of(const Frag& f) {
    const double c = std::cos(f.angle), s = std::sin(f.angle);
    return {f.x + 0.5 * f.width * c + 0.4 * f.ascent * s, f.y + 0.5 * f.width * s - 0.4 * f.ascent * c};
}

// Whether `next` continues `prev`'s word: they touch and neither carries a space between them.
bool same_word(const Frag& prev, std::string_view pt, const Frag& next, std::string_view t, double gap) {
    const double sp = next.space_width > 0 ? std::max(0.5 * next.space_width, 0.12 * next.size) : 0.25 * next.size;
    const bool ends_white = pt.data() + pt.size() != prev.text.data() + prev.text.size();
    const bool starts_white = t.data() != next.text.data();
    return !ends_white && !starts_white && gap <= sp;
}

}  // namespace

std::vector<document::TableCell> cells_from_frags(std::vector<std::vector<Frag>> cells, double median_size) {
    std::vector<document::TableCell> out;
    out.reserve(cells.size());
    for (std::vector<Frag>& frags : cells) {
        document::TableCell cell;
        if (frags.empty()) {
            cell.content = richtext::RichText::plain("", 0, median_size, richtext::default_text_color());
            out.push_back(std::move(cell));
            continue;
        }
        // Level text first, then each direction of turned text, each top to bottom in its frame.
        std::vector<Placed> order;
        order.reserve(frags.size());
        for (const Frag& f : frags) order.push_back(placed(f));
        std::ranges::stable_sort(order, [](const Placed& a, const Placed& b) {
            if (a.turn != b.turn) return (a.turn != 0) < (b.turn != 0) || ((a.turn != 0) == (b.turn != 0) && a.turn < b.turn);
            return a.across < b.across || (a.across == b.across && a.along < b.along);
        });
        std::size_t start = 0;
        while (start < order.size()) {
            const Placed& first = order[start];
            std::size_t end = start + 1;
            while (end < order.size() && order[end].turn == first.turn &&
                   std::abs(order[end].across - first.across) < 0.5 * order[end].f->size)
                ++end;
            // Many producers place every glyph, or every syllable, as a string of its own: pieces
            // that touch are one word, and a space goes only where the page shows a gap (or the
            // pieces carry one), read along the baseline.
            std::vector<const Placed*> line;
            for (std::size_t k = start; k < end; ++k) line.push_back(&order[k]);
            std::ranges::stable_sort(line, [](const Placed* a, const Placed* b) { return a->along < b->along; });
            std::string text;
            const Placed* prev = nullptr;
            bool blank_between = false;
            for (const Placed* p : line) {
                const std::string_view t = trim_white(p->f->text);
                if (t.empty()) {
                    blank_between = prev != nullptr;
                    continue;
                }
                if (prev) {
                    const double gap = p->along - (prev->along + prev->f->width);
                    if (blank_between || !same_word(*prev->f, trim_white(prev->f->text), *p->f, t, gap)) text += ' ';
                }
                text += t;
                prev = p;
                blank_between = false;
            }
            richtext::Paragraph para;
            para.runs.push_back(frag_run(*first.f, std::move(text)));
            cell.content.paragraphs.push_back(std::move(para));
            start = end;
        }
        out.push_back(std::move(cell));
    }
    return out;
}

namespace {

// Which grid edges a ruling draws: the part of a column line beside each row, the part of a row
// line above each column. A line is taken to bound a row where it passes the row's middle.
struct Edges {
    std::size_t nr = 0, nc = 0;
    std::vector<char> vertical;    // (nc + 1) lines × nr rows
    std::vector<char> horizontal;  // (nr + 1) lines × nc columns
    bool v(std::size_t line, std::size_t row) const { return vertical[line * nr + row] != 0; }
    bool h(std::size_t line, std::size_t col) const { return horizontal[line * nc + col] != 0; }
};

std::vector<double> middles(const std::vector<double>& lines) {
    std::vector<double> m;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) m.push_back(0.5 * (lines[i] + lines[i + 1]));
    return m;
}

Edges edges_of(const std::vector<Rule>& rules, const std::vector<std::size_t>& set, const std::vector<double>& rows,
               const std::vector<double>& cols) {
    Edges e;
    e.nr = rows.size() - 1;
    e.nc = cols.size() - 1;
    e.vertical.assign((e.nc + 1) * e.nr, 0);
    e.horizontal.assign((e.nr + 1) * e.nc, 0);
    const std::vector<double> row_mid = middles(rows), col_mid = middles(cols);
    for (const std::size_t i : set) {
        const Rule& r = rules[i];
        const std::vector<double>& lines = r.horizontal ? rows : cols;
        const std::vector<double>& mids = r.horizontal ? col_mid : row_mid;
        // The cluster a position went to starts at most 3 before it.
        const auto up = std::ranges::upper_bound(lines, r.pos);
        if (up == lines.begin()) continue;
        const auto line = static_cast<std::size_t>(up - lines.begin() - 1);
        const auto from = static_cast<std::size_t>(std::ranges::lower_bound(mids, r.low - 2) - mids.begin());
        const auto to = static_cast<std::size_t>(std::ranges::upper_bound(mids, r.high + 2) - mids.begin());
        for (std::size_t k = from; k < to; ++k) (r.horizontal ? e.horizontal[line * e.nc + k] : e.vertical[line * e.nr + k]) = 1;
    }
    return e;
}

struct Span {
    std::size_t row = 0, col = 0, rows = 1, cols = 1;
};

// The cells the rulings close, row by row: a cell reaches right while no line stands on its
// right, then down while the row below is open under all of it and walled the same way.
std::vector<Span> spans_of(const Edges& e, std::vector<std::size_t>& owner) {
    std::vector<Span> spans;
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    owner.assign(e.nr * e.nc, none);
    for (std::size_t r = 0; r < e.nr; ++r)
        for (std::size_t c = 0; c < e.nc; ++c) {
            if (owner[r * e.nc + c] != none) continue;
            Span s{r, c, 1, 1};
            while (c + s.cols < e.nc && owner[r * e.nc + c + s.cols] == none && !e.v(c + s.cols, r)) ++s.cols;
            for (;;) {
                const std::size_t rr = r + s.rows;
                if (rr >= e.nr) break;
                bool open = (c == 0 || e.v(c, rr)) && (c + s.cols == e.nc || e.v(c + s.cols, rr));
                for (std::size_t cc = c; open && cc < c + s.cols; ++cc)
                    open = owner[rr * e.nc + cc] == none && !e.h(rr, cc) && (cc == c || !e.v(cc, rr));
                if (!open) break;
                ++s.rows;
            }
            for (std::size_t rr = r; rr < r + s.rows; ++rr)
                for (std::size_t cc = c; cc < c + s.cols; ++cc) owner[rr * e.nc + cc] = spans.size();
            spans.push_back(s);
        }
    return spans;
}

// The fragments inside the frame, as words: pieces on one line that touch, with no ruling
// between them, go to a cell together, so a word is never cut at a line of another row.
std::vector<std::vector<std::size_t>> words_of(const std::vector<Frag>& frags, const std::vector<std::size_t>& taken,
                                               const Edges& e, const std::vector<double>& rows,
                                               const std::vector<double>& cols) {
    std::vector<Placed> order;
    order.reserve(taken.size());
    for (const std::size_t f : taken) order.push_back(placed(frags[f]));
    std::vector<std::size_t> index(taken.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
    std::ranges::stable_sort(index, [&](std::size_t a, std::size_t b) {
        const Placed &pa = order[a], &pb = order[b];
        if (pa.turn != pb.turn) return pa.turn < pb.turn;
        return pa.across < pb.across || (pa.across == pb.across && pa.along < pb.along);
    });
    std::vector<std::vector<std::size_t>> words;
    std::size_t start = 0;
    while (start < index.size()) {
        const Placed& first = order[index[start]];
        std::size_t end = start + 1;
        while (end < index.size() && order[index[end]].turn == first.turn &&
               std::abs(order[index[end]].across - first.across) < 0.5 * order[index[end]].f->size)
            ++end;
        std::vector<std::size_t> line(index.begin() + static_cast<std::ptrdiff_t>(start),
                                      index.begin() + static_cast<std::ptrdiff_t>(end));
        std::ranges::stable_sort(line, [&](std::size_t a, std::size_t b) { return order[a].along < order[b].along; });
        const Placed* prev = nullptr;
        for (const std::size_t k : line) {
            const Placed& p = order[k];
            const std::string_view t = trim_white(p.f->text);
            bool join = false;
            if (prev && !t.empty() && p.turn == 0) {
                const std::string_view pt = trim_white(prev->f->text);
                join = !pt.empty() && same_word(*prev->f, pt, *p.f, t, p.along - (prev->along + prev->f->width));
                if (join) {
                    // A ruling standing between them beside this row keeps them apart.
                    const double from = prev->f->x + prev->f->width - 1, to = p.f->x + 1;
                    const std::size_t row = cell_index(rows, centre_of(*p.f).y);
                    const auto lo = static_cast<std::size_t>(std::ranges::lower_bound(cols, from) - cols.begin());
                    for (std::size_t l = lo; join && l < cols.size() && cols[l] <= to; ++l) join = !e.v(l, row);
                }
            }
            if (join)
                words.back().push_back(taken[k]);
            else
                words.push_back({taken[k]});
            if (!t.empty()) prev = &p;
        }
        start = end;
    }
    return words;
}

const document::VectorPath* box_path(const document::Object& o, geom::Rect& box) {
    const auto* p = o.get_if<document::VectorPath>();
    if (!p || !p->closed || !p->subpaths.empty() || p->anchors.size() != 4 || !p->fill) return nullptr;
    double x0 = p->anchors[0].point.x, y0 = p->anchors[0].point.y, x1 = x0, y1 = y0;
    for (const document::Anchor& a : p->anchors) {
        if (a.handle_in || a.handle_out) return nullptr;
        x0 = std::min(x0, a.point.x);
        y0 = std::min(y0, a.point.y);
        x1 = std::max(x1, a.point.x);
        y1 = std::max(y1, a.point.y);
    }
    // Only upright boxes: each corner on the box's edge.
    for (const document::Anchor& a : p->anchors)
        if ((std::abs(a.point.x - x0) > 0.5 && std::abs(a.point.x - x1) > 0.5) ||
            (std::abs(a.point.y - y0) > 0.5 && std::abs(a.point.y - y1) > 0.5))
            return nullptr;
    box = geom::Rect{x0, y0, x1, y1};
    return p;
}

double overlap(const geom::Rect& a, double x0, double y0, double x1, double y1) {
    const double w = std::min(a.x1, x1) - std::max(a.x0, x0), h = std::min(a.y1, y1) - std::max(a.y0, y0);
    return w > 0 && h > 0 ? w * h : 0;
}

// Filled boxes inside the table that shade whole cells become those cells' fills and leave
// the page; boxes that shade part of a cell stay as they are.
void take_shading(std::vector<document::Object>& objects, std::vector<bool>& remove, document::TableObject& t,
                  const std::vector<Span>& spans, const std::vector<double>& rows, const std::vector<double>& cols) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        geom::Rect box;
        const document::VectorPath* p = box_path(objects[i], box);
        if (!p || box.x1 - box.x0 <= 2.5 || box.y1 - box.y0 <= 2.5 || p->opacity < 1) continue;
        if (box.x0 < cols.front() - 3 || box.y0 < rows.front() - 3 || box.x1 > cols.back() + 3 ||
            box.y1 > rows.back() + 3)
            continue;
        std::vector<const Span*> shaded;
        double covered = 0;
        for (const Span& s : spans) {
            const double x0 = cols[s.col], x1 = cols[s.col + s.cols], y0 = rows[s.row], y1 = rows[s.row + s.rows];
            const double o = overlap(box, x0, y0, x1, y1);
            if (o >= 0.8 * (x1 - x0) * (y1 - y0)) {
                shaded.push_back(&s);
                covered += o;
            }
        }
        if (shaded.empty() || covered < 0.8 * (box.x1 - box.x0) * (box.y1 - box.y0)) continue;
        for (const Span* s : shaded) t.cells[s->row][s->col].bg = *p->fill;
        remove[i] = true;
    }
}

}  // namespace

std::vector<document::TableObject> extract_tables::extract(std::vector<document::Object>& objects,
                                                           std::vector<Frag>& frags) {
    std::vector<Rule> rules;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (const auto* p = objects[i].get_if<document::VectorPath>()) rules_of(*p, i, rules);
    if (rules.size() < 4 || rules.size() > max_rules) return {};

    std::vector<std::size_t> parent = join_crossing(rules);
    // The sets in ascending order of their roots, each with its rules in index order.
    std::vector<std::vector<std::size_t>> sets(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) sets[find(parent, i)].push_back(i);

    std::vector<document::TableObject> tables;
    std::vector<bool> remove(objects.size(), false);
    for (const std::vector<std::size_t>& set : sets) {
        if (set.size() < 4) continue;
        std::vector<double> ys, xs;
        for (const std::size_t r : set) (rules[r].horizontal ? ys : xs).push_back(rules[r].pos);
        const std::vector<double> rows = cluster_positions(std::move(ys));
        const std::vector<double> cols = cluster_positions(std::move(xs));
        if (rows.size() < 2 || cols.size() < 2 || (rows.size() == 2 && cols.size() == 2)) continue;
        const std::size_t nr = rows.size() - 1, nc = cols.size() - 1;
        if (nr * nc > max_cells) continue;

        std::vector<std::size_t> taken;
        for (std::size_t f = 0; f < frags.size(); ++f) {
            const geom::Point c = centre_of(frags[f]);
            if (cols.front() < c.x && c.x < cols.back() && rows.front() < c.y && c.y < rows.back()) taken.push_back(f);
        }
        if (taken.empty()) continue;

        const Edges edges = edges_of(rules, set, rows, cols);
        std::vector<std::size_t> owner;
        const std::vector<Span> spans = spans_of(edges, owner);
        std::vector<std::vector<Frag>> cells(nr * nc);
        std::vector<double> sizes;
        sizes.reserve(taken.size());
        for (const std::vector<std::size_t>& word : words_of(frags, taken, edges, rows, cols)) {
            // A word goes where the middle of its pieces lies.
            double x0 = std::numeric_limits<double>::max(), x1 = -x0, y0 = x0, y1 = -x0;
            for (const std::size_t f : word) {
                const geom::Point c = centre_of(frags[f]);
                x0 = std::min(x0, c.x);
                x1 = std::max(x1, c.x);
                y0 = std::min(y0, c.y);
                y1 = std::max(y1, c.y);
            }
            const Span& s = spans[owner[cell_index(rows, 0.5 * (y0 + y1)) * nc + cell_index(cols, 0.5 * (x0 + x1))]];
            for (const std::size_t f : word) {
                sizes.push_back(frags[f].size);
                cells[s.row * nc + s.col].push_back(std::move(frags[f]));
            }
        }
        // The rest close up in place, in their order.
        std::ranges::sort(taken);
        std::size_t kept = 0;
        for (std::size_t f = 0, t = 0; f < frags.size(); ++f) {
            if (t < taken.size() && taken[t] == f) {
                ++t;
                continue;
            }
            if (kept != f) frags[kept] = std::move(frags[f]);
            ++kept;
        }
        frags.resize(kept);
        std::ranges::sort(sizes);
        const double median = sizes[sizes.size() / 2];

        document::TableObject t;
        std::vector<document::TableCell> flat = cells_from_frags(std::move(cells), median);
        t.cells.resize(nr);
        for (std::size_t r = 0; r < nr; ++r)
            t.cells[r].assign(std::make_move_iterator(flat.begin() + static_cast<std::ptrdiff_t>(r * nc)),
                              std::make_move_iterator(flat.begin() + static_cast<std::ptrdiff_t>((r + 1) * nc)));
        for (const Span& s : spans) {
            for (std::size_t r = s.row; r < s.row + s.rows; ++r)
                for (std::size_t c = s.col; c < s.col + s.cols; ++c) t.cells[r][c].col_span = t.cells[r][c].row_span = 0;
            t.cells[s.row][s.col].col_span = static_cast<std::uint32_t>(s.cols);
            t.cells[s.row][s.col].row_span = static_cast<std::uint32_t>(s.rows);
        }
        for (std::size_t c = 0; c < nc; ++c) t.col_widths.push_back(cols[c + 1] - cols[c]);
        for (std::size_t r = 0; r < nr; ++r) t.row_heights.push_back(rows[r + 1] - rows[r]);
        t.row_min = t.row_heights;
        t.xform = geom::Affine::translate(cols.front(), rows.front());
        t.internal = t.external = border_of(objects, rules[set.front()].object);
        const double smallest = *std::ranges::min_element(t.row_heights);
        t.inset = std::isfinite(smallest) && smallest < 16 ? std::clamp(0.06 * smallest, 0.0, 1.0) : 2.0;
        take_shading(objects, remove, t, spans, rows, cols);
        tables.push_back(std::move(t));
        for (const std::size_t r : set) remove[rules[r].object] = true;
    }
    if (!tables.empty()) remove_flagged(objects, remove);
    return tables;
}

}  // namespace pdf_import
