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
        std::ranges::stable_sort(frags, [](const Frag& a, const Frag& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
        std::size_t start = 0;
        while (start < frags.size()) {
            const Frag& first = frags[start];
            std::size_t end = start + 1;
            while (end < frags.size() && std::abs(frags[end].y - first.y) < 0.5 * frags[end].size) ++end;
            // Many producers place every glyph, or every syllable, as a string of its own: pieces
            // that touch are one word, and a space goes only where the page shows a gap (or the
            // pieces carry one), read left to right.
            std::vector<const Frag*> line;
            for (std::size_t k = start; k < end; ++k) line.push_back(&frags[k]);
            std::ranges::stable_sort(line, [](const Frag* a, const Frag* b) { return a->x < b->x; });
            std::string text;
            const Frag* prev = nullptr;
            bool blank_between = false;
            for (const Frag* f : line) {
                const std::string_view t = trim_white(f->text);
                if (t.empty()) {
                    blank_between = prev != nullptr;
                    continue;
                }
                if (prev) {
                    const double gap = f->x - (prev->x + prev->width);
                    const double sp =
                        f->space_width > 0 ? std::max(0.5 * f->space_width, 0.12 * f->size) : 0.25 * f->size;
                    const std::string_view pt = trim_white(prev->text);
                    const bool ends_white = pt.data() + pt.size() != prev->text.data() + prev->text.size();
                    const bool starts_white = t.data() != f->text.data();
                    if (blank_between || ends_white || starts_white || !(gap <= sp))
                        text += ' ';
                }
                text += t;
                prev = f;
                blank_between = false;
            }
            richtext::Paragraph para;
            para.runs.push_back(frag_run(first, std::move(text)));
            cell.content.paragraphs.push_back(std::move(para));
            start = end;
        }
        out.push_back(std::move(cell));
    }
    return out;
}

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

        std::vector<std::vector<Frag>> cells(nr * nc);
        std::vector<std::size_t> taken;
        for (std::size_t f = 0; f < frags.size(); ++f) {
            const double cx = frags[f].x + 0.5 * frags[f].width;
            const double cy = frags[f].y - 0.4 * frags[f].ascent;
            if (!(cols.front() < cx && cx < cols.back() && rows.front() < cy && cy < rows.back())) continue;
            taken.push_back(f);
        }
        if (taken.empty()) continue;
        std::vector<double> sizes;
        sizes.reserve(taken.size());
        for (const std::size_t f : taken) {
            Frag& fr = frags[f];
            const std::size_t col = cell_index(cols, fr.x + 0.5 * fr.width);
            const std::size_t row = cell_index(rows, fr.y - 0.4 * fr.ascent);
            sizes.push_back(fr.size);
            cells[row * nc + col].push_back(std::move(fr));
        }
        // The rest close up in place, in their order.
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
        for (std::size_t c = 0; c < nc; ++c) t.col_widths.push_back(cols[c + 1] - cols[c]);
        for (std::size_t r = 0; r < nr; ++r) t.row_heights.push_back(rows[r + 1] - rows[r]);
        t.row_min = t.row_heights;
        t.xform = geom::Affine::translate(cols.front(), rows.front());
        t.internal = t.external = border_of(objects, rules[set.front()].object);
        const double smallest = *std::ranges::min_element(t.row_heights);
        t.inset = std::isfinite(smallest) && smallest < 16 ? std::clamp(0.06 * smallest, 0.0, 1.0) : 2.0;
        tables.push_back(std::move(t));
        for (const std::size_t r : set) remove[rules[r].object] = true;
    }
    if (!tables.empty()) {
        std::size_t w = 0;
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (!remove[i]) objects[w++] = std::move(objects[i]);
        objects.resize(w);
    }
    return tables;
}

}  // namespace pdf_import
