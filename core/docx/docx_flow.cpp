// Where the pictures, framed paragraphs and tables of a Word body stand: the item list flowed
// over pages of one geometry, body paragraphs stacked and cut line by line, the other items put
// in the gaps the text leaves.
#include "docx/docx_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/numeric.h"
#include "base/utf8.h"
#include "file/file_io.h"
#include "render/image_io.h"
#include "text/text_layout.h"

namespace docx_import {

namespace {

constexpr std::size_t kMaxSteps = 200000;
constexpr double kGapAfter = 6.0;
constexpr double kMinFrameWidth = 24.0;
constexpr double kPointsPerPixel = 0.75;

document::ParagraphText block_frame(richtext::RichText content, double width, double x, double y) {
    document::ParagraphText pt;
    pt.frame.kind = document::FrameKind::Box{width};
    pt.frame.column_gap = 12;
    pt.content = std::move(content);
    pt.xform = geom::Affine::translate(x, y);
    return pt;
}

// A paragraph laid out once, flowed from one of its lines on. A paragraph cut over several
// pages keeps its one layout: each tail reads its lines from it, moved up by where its first
// line stood, instead of being laid out again on every page.
struct Source {
    richtext::Paragraph para;               // as laid out, with its own style
    std::vector<std::uint32_t> run_starts;  // character position of each run
    std::vector<richtext::TextRun> looks;   // the runs without their text
};

struct Laid {
    std::shared_ptr<const Source> src;
    std::shared_ptr<const text_layout::LaidOut> layout;
    richtext::ParagraphStyle style;          // of the part still to place
    std::size_t first_line = 0;
    std::uint32_t from = 0;  // character position of that line
    double top = 0;          // layout y at which that line's slot begins

    std::size_t lines() const { return layout->lines.size() - first_line; }
    double height() const { return layout->height - top; }
    double bottom(std::size_t k) const { return layout->lines[first_line + k].bottom() - top; }
    std::uint32_t line_start(std::size_t k) const { return layout->lines[first_line + k].start(); }
    std::uint32_t end() const { return total; }
    std::uint32_t total = 0;

    // The runs of characters [a, b), cut inside runs where needed. An empty run at a cut goes
    // with the piece before it.
    std::vector<richtext::TextRun> runs(std::uint32_t a, std::uint32_t b) const {
        std::vector<richtext::TextRun> out;
        const auto& runs = src->para.runs;
        const auto& starts = src->run_starts;
        std::size_t i = std::size_t(std::lower_bound(starts.begin(), starts.end(), a) - starts.begin());
        if (i > 0) --i;
        for (; i < runs.size(); ++i) {
            const std::uint32_t s = starts[i];
            if (s > b) break;
            const std::uint32_t len = (i + 1 < starts.size() ? starts[i + 1] : total) - s;
            const bool in = len == 0 ? (a < s && s <= b) || (s == 0 && a == 0) : s < b && s + len > a;
            if (!in) continue;
            // Copies of a long run's attributes only: its text is cut, never copied whole.
            richtext::TextRun r = src->looks[i];
            const std::uint32_t lo = std::max(a, s) - s;
            const std::uint32_t hi = std::min(b, s + len) - s;
            r.text = lo == 0 && hi == len ? runs[i].text : std::string(utf8::substr(runs[i].text, lo, hi));
            out.push_back(std::move(r));
        }
        return out;
    }
    richtext::Paragraph piece(std::uint32_t a, std::uint32_t b) const {
        richtext::Paragraph p;
        p.style = style;
        p.style_name = src->para.style_name;
        p.runs = runs(a, b);
        return p;
    }
};

// A drop capital is made again at the start of every tail; such tails are laid out afresh.
bool tail_lays_out_alike(const richtext::Paragraph& p) {
    if (p.style.drop_lines >= 2) return false;
    // Tab widths follow from where the paragraph's first line begins.
    return std::none_of(p.runs.begin(), p.runs.end(),
                        [](const richtext::TextRun& r) { return r.text.find('\t') != std::string::npos; });
}

text_layout::LaidOut lay_out(const richtext::Paragraph& p, const text::FontLibrary& fonts, double width) {
    richtext::RichText rt;
    rt.paragraphs.push_back(p);
    return text_layout::layout_excl(rt, fonts, {}, {}, width, 0, false);
}

Laid laid(richtext::Paragraph p, const text::FontLibrary& fonts, double width) {
    Laid l;
    l.style = p.style;
    l.layout = std::make_shared<const text_layout::LaidOut>(lay_out(p, fonts, width));
    auto src = std::make_shared<Source>();
    src->run_starts.reserve(p.runs.size());
    src->looks.reserve(p.runs.size());
    std::uint32_t at = 0;
    for (const auto& r : p.runs) {
        src->run_starts.push_back(at);
        at += std::uint32_t(r.char_len());
        src->looks.push_back(r);
        src->looks.back().text.clear();
    }
    l.total = at;
    src->para = std::move(p);
    l.src = std::move(src);
    return l;
}

// The part of the paragraph from its line j on, as it would be laid out by itself: no space
// before, no first-line indent.
Laid tail_of(const Laid& whole, std::size_t j, const text::FontLibrary& fonts, double width) {
    const std::uint32_t at = whole.line_start(j);
    richtext::ParagraphStyle style = whole.style;
    style.space_before = 0;
    style.first_indent = 0;
    if (!tail_lays_out_alike(whole.src->para)) {
        richtext::Paragraph p = whole.piece(at, whole.end());
        p.style = style;
        return laid(std::move(p), fonts, width);
    }
    Laid t = whole;
    t.style = style;
    t.first_line = whole.first_line + j;
    t.from = at;
    // The first line alone tells where its baseline sits in a slot of its own.
    const std::uint32_t next = j + 1 < whole.lines() ? whole.line_start(j + 1) : whole.end();
    richtext::Paragraph line = whole.piece(at, next);
    line.style = style;
    const text_layout::LaidOut one = lay_out(line, fonts, width);
    const double own = one.lines.empty() ? 0 : one.lines[0].baseline();
    t.top = whole.layout->lines[t.first_line].baseline() - own;
    return t;
}

struct Flow {
    const text::FontLibrary& fonts;
    double text_w, text_h, left, top, page_w, page_h;

    Flowed out;
    std::vector<document::Object> objects;
    std::vector<richtext::Paragraph> pending;
    double cursor = 0;
    double block_top = 0;
    std::optional<std::size_t> last_framed;  // the entry of `out.keep` made by the last framed paragraph

    std::size_t page_index() const { return out.pages.size(); }
    bool page_empty() const { return objects.empty() && pending.empty(); }

    void new_page() {
        out.pages.push_back(std::move(objects));
        objects.clear();
    }
    void page_break() {
        flush_block(objects, pending, left, top, block_top, text_w);
        if (!objects.empty()) new_page();
        cursor = 0;
    }
    void add_pending(richtext::Paragraph p) {
        if (pending.empty()) block_top = cursor;
        pending.push_back(std::move(p));
    }

    // Places what is left of the paragraph; returns the tail to take next, if it was cut.
    std::optional<Laid> paragraph(Laid l) {
        if (l.style.page_break_before && !page_empty()) page_break();
        const double h = l.height();
        const double remaining = text_h - cursor;
        const auto place = [&] {
            add_pending(l.piece(l.from, l.end()));
            cursor += h;
            return std::nullopt;
        };
        if (h <= remaining) return place();
        const std::size_t n = l.lines();
        if (page_empty() && n < 2) return place();
        std::size_t j = 0;
        while (j < n && l.bottom(j) <= remaining) ++j;
        if (j == n) return place();
        if (j == 0 || l.line_start(j) <= l.from) {
            if (page_empty()) return place();
            page_break();
            return l;
        }
        const std::uint32_t at = l.line_start(j);
        add_pending(l.piece(l.from, at));
        page_break();
        return tail_of(l, j, fonts, text_w);
    }

    void framed(Item::Framed& f) {
        const double w = std::max(f.w, kMinFrameWidth);
        const auto q = [](double v) { return numeric::saturating_cast<std::int64_t>(v * 4); };
        // Only a framed paragraph's frame takes the next one in: a text box at the same place is
        // a frame of its own.
        if (!out.keep.empty() && last_framed == out.keep.size() - 1 && out.keep.back().first == page_index()) {
            auto* pt = objects[out.keep.back().second].get_if<document::ParagraphText>();
            // Frames narrower than the minimum were widened to it; compare with what they became.
            if (pt && q(pt->xform.e) == q(f.x) && q(pt->xform.f) == q(f.y) && q(pt->frame.width()) == q(w)) {
                pt->content.paragraphs.push_back(std::move(f.para));
                document::mark_changed(*pt);
                return;
            }
        }
        richtext::RichText rt;
        rt.paragraphs.push_back(std::move(f.para));
        objects.emplace_back(block_frame(std::move(rt), w, f.x, f.y));
        out.keep.emplace_back(page_index(), objects.size() - 1);
        last_framed = out.keep.size() - 1;
    }

    // Appends one picture's objects at (x, y) scaled by `scale`; the bottom it reaches below y,
    // and the index of the image object made, if any.
    std::pair<double, std::optional<std::size_t>> picture(const PlacedImg& img, double x, double y, double scale) {
        const double px = x + scale * img.x, py = y + scale * img.y;
        if (img.ext == "svg") {
            if (!img.data) return {0, std::nullopt};
            auto svg = svg_objects(*img.data, px, py, scale * img.w, scale * img.h);
            if (!svg) return {0, std::nullopt};
            for (auto& o : svg->objects) objects.push_back(std::move(o));
            const double h = img.h > 0 ? scale * img.h : svg->height;
            return {scale * img.y + h, std::nullopt};
        }
        const bool sized = img.w > 1 && img.h > 1;
        document::ImageObject io;
        std::optional<vg::Image> decoded;
        // Pixels are made when the picture is first drawn; a file whose header gives no size is
        // decoded now to learn it.
        if (img.data) decoded = image_io::deferred(img.data);
        if (img.data && !decoded) decoded = image_io::decode(*img.data);
        double dw = 0, dh = 0;
        if (decoded) {
            io.image = std::move(*decoded);
            if (sized) {
                dw = scale * img.w;
                dh = scale * img.h;
            } else {
                dw = scale * kPointsPerPixel * std::max<double>(io.image.width, 1);
                dh = scale * kPointsPerPixel * std::max<double>(io.image.height, 1);
            }
        } else {
            // Bytes this build cannot decode keep their place as a box of the size the drawing
            // gives; without one nothing tells how large the picture is.
            if (!sized || !img.data) return {0, std::nullopt};
            const auto declared = image_io::declared_size(*img.data);
            io.image.width = declared ? declared->first : file_io::kUnknownImageSide;
            io.image.height = declared ? declared->second : file_io::kUnknownImageSide;
            dw = scale * img.w;
            dh = scale * img.h;
        }
        io.data = img.data;
        io.ext = img.ext;
        const double sx = dw / std::max<double>(io.image.width, 1);
        const double sy = dh / std::max<double>(io.image.height, 1);
        io.xform = geom::Affine::translate(px, py) * geom::Affine::scale(sx, sy);
        objects.emplace_back(std::move(io));
        return {scale * img.y + dh, objects.size() - 1};
    }

    // A drawing's text boxes as one paragraph frame at (x, y): as tall as the drawing unless
    // the box grows with its text or its text needs more (a face wider than Word's must not
    // hide the text's end). Its index among the page's objects and its height.
    std::pair<std::size_t, double> text_box(const Drawing& d, double x, double y, double width) {
        richtext::RichText rt;
        rt.paragraphs = d.text;
        document::ParagraphText pt = block_frame(std::move(rt), std::max(width, kMinFrameWidth), x, y);
        pt.frame.inset = d.text_inset;
        const double needed = text_layout::layout(pt.content, fonts, {}, pt.frame.usable_width()).height +
                              2 * d.text_inset;
        double height = needed;
        if (!d.text_grows && d.height >= needed) {
            pt.frame.height = d.height;
            height = d.height;
        }
        objects.emplace_back(std::move(pt));
        out.keep.emplace_back(page_index(), objects.size() - 1);
        return {objects.size() - 1, height};
    }

    void inline_drawing(const Drawing& d) {
        flush_block(objects, pending, left, top, block_top, text_w);
        if (d.imgs.empty() && d.text.empty()) return;
        double scale = d.width > text_w && d.width > 0 ? text_w / d.width : 1.0;
        double h = d.height * scale;
        if (h > 0 && h > text_h) {
            scale *= text_h / h;
            h = text_h;
        }
        if (h > text_h - cursor && !objects.empty()) {
            new_page();
            cursor = 0;
        }
        double bottom = 0;
        for (const PlacedImg& img : d.imgs)
            bottom = std::max(bottom, picture(img, left, top + cursor, scale).first);
        // A text box in the line keeps its width within the column; its text is not scaled.
        if (!d.text.empty())
            bottom = std::max(bottom, text_box(d, left, top + cursor, d.width > 1 ? std::min(d.width, text_w) : text_w).second);
        cursor += std::max(h, bottom) + kGapAfter;
    }

    static double axis(const AxisPos& p, double page, double text, double margin, double size) {
        if (const auto* a = std::get_if<AxisAlign>(&p)) {
            const double avail = a->page_relative ? page : text;
            const double origin = a->page_relative ? 0 : margin;
            const double off = a->align == 1 ? (avail - size) * 0.5 : a->align == 2 ? avail - size : 0;
            return origin + off;
        }
        const auto& o = std::get<AxisOffset>(p);
        return (o.page_relative ? 0 : margin) + o.value;
    }

    void anchored_drawing(const Drawing& d) {
        const double x = axis(d.position->first, page_w, text_w, left, d.width);
        const double y = axis(d.position->second, page_h, text_h, top, d.height);
        const bool wraps = d.wrap != 0 || std::any_of(d.dist.begin(), d.dist.end(), [](float v) { return v != 0; });
        for (const PlacedImg& img : d.imgs) {
            const auto placed = picture(img, x, y, 1.0).second;
            if (placed && wraps) out.wrap.push_back({page_index(), *placed, d.wrap, d.dist});
        }
        if (!d.text.empty()) {
            const std::size_t placed = text_box(d, x, y, d.width > 1 ? d.width : text_w).first;
            if (wraps) out.wrap.push_back({page_index(), placed, d.wrap, d.dist});
        }
    }

    void table(document::TableObject t);
};

// Rows [a, b) of a table whose cells were taken out, laid out by themselves.
document::TableObject rows_of(const document::TableObject& shell, std::vector<std::vector<document::TableCell>>& cells,
                              std::size_t a, std::size_t b, const text::FontLibrary& fonts) {
    document::TableObject part = shell;
    part.cells.reserve(b - a);
    for (std::size_t r = a; r < b; ++r) part.cells.push_back(std::move(cells[r]));
    part.row_min.clear();
    for (std::size_t r = a; r < b && r < shell.row_min.size(); ++r) part.row_min.push_back(shell.row_min[r]);
    part.relayout_cells(fonts, {});
    return part;
}

void Flow::table(document::TableObject t) {
    flush_block(objects, pending, left, top, block_top, text_w);
    double sum = 0;
    for (double w : t.col_widths) sum += w;
    if (sum > text_w && sum > 1)
        for (double& w : t.col_widths) w *= text_w / sum;
    t.relayout_cells(fonts, {});
    const std::size_t rows = t.rows();
    std::vector<double> heights(rows, document::kTableDefaultRowHeight);
    for (std::size_t r = 0; r < rows && r < t.row_heights.size(); ++r) heights[r] = t.row_heights[r];
    double height = 0;
    for (double h : heights) height += h;

    if (height > text_h - cursor && !objects.empty()) {
        new_page();
        cursor = 0;
    }
    // A boundary j is valid when no merge from above reaches row j: the reach of the anchors of
    // rows before it, prefix by prefix, since parts already split off end at valid boundaries.
    std::vector<bool> valid(rows + 1, false);
    {
        std::size_t reach = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            if (r > 0) valid[r] = reach <= r;
            for (const auto& c : t.cells[r])
                if (c.col_span != 0 && c.row_span != 0) reach = std::max(reach, r + std::size_t(c.row_span));
        }
    }
    std::vector<std::size_t> next_valid(rows + 1, rows);
    for (std::size_t r = rows; r-- > 0;) next_valid[r] = valid[r] ? r : next_valid[r + 1];

    std::size_t start = 0;
    std::vector<std::vector<document::TableCell>> cells;
    while (rows - start >= 2 && height > text_h - cursor) {
        const double remaining = text_h - cursor;
        std::optional<std::size_t> cut;
        double above = 0;
        for (std::size_t j = start + 1; j < rows; ++j) {
            above += heights[j - 1];
            if (above > remaining) break;
            if (valid[j]) cut = j;
        }
        if (!cut && next_valid[start + 1] < rows) cut = next_valid[start + 1];
        if (!cut) break;
        if (start == 0) {
            cells = std::move(t.cells);
            t.cells.clear();
            t.row_heights.clear();
        }
        document::TableObject part = rows_of(t, cells, start, *cut, fonts);
        part.xform = geom::Affine::translate(left, top + cursor);
        objects.emplace_back(std::move(part));
        new_page();
        cursor = 0;
        for (std::size_t r = start; r < *cut; ++r) height -= heights[r];
        start = *cut;
    }
    if (start > 0) {
        t = rows_of(t, cells, start, rows, fonts);
        height = 0;
        for (double h : t.row_heights) height += h;
    }
    t.xform = geom::Affine::translate(left, top + cursor);
    objects.emplace_back(std::move(t));
    cursor += height + kGapAfter;
}

}  // namespace

void flush_block(std::vector<document::Object>& page_objects, std::vector<richtext::Paragraph>& pending, double left,
                 double top, double block_top, double text_w) {
    if (pending.empty()) return;
    richtext::RichText rt;
    rt.paragraphs = std::move(pending);
    pending.clear();
    page_objects.emplace_back(block_frame(std::move(rt), text_w, left, top + block_top));
}

Flowed flow(std::vector<Item> items, const text::FontLibrary& fonts, double text_w, double text_h, double left,
            double top, double page_w, double page_h) {
    Flow f{fonts, text_w, text_h, left, top, page_w, page_h, {}, {}, {}, 0, 0, {}};
    std::optional<Laid> tail;  // the front of the queue, when a paragraph was cut or put back
    std::size_t next = 0;
    std::size_t steps = 0;
    while (tail || next < items.size()) {
        if (steps++ >= kMaxSteps) break;
        if (tail) {
            Laid l = std::move(*tail);
            tail = f.paragraph(std::move(l));
            continue;
        }
        Item& item = items[next++];
        if (auto* p = std::get_if<Item::Para>(&item.v)) {
            tail = f.paragraph(laid(std::move(p->para), fonts, text_w));
        } else if (auto* fr = std::get_if<Item::Framed>(&item.v)) {
            f.framed(*fr);
        } else if (auto* d = std::get_if<Item::Drawing>(&item.v)) {
            if (d->drawing.position) f.anchored_drawing(d->drawing);
            else f.inline_drawing(d->drawing);
        } else if (auto* t = std::get_if<Item::Table>(&item.v)) {
            f.table(std::move(t->table));
        }
    }
    flush_block(f.objects, f.pending, left, top, f.block_top, text_w);
    if (!f.objects.empty()) f.new_page();
    return std::move(f.out);
}

}  // namespace docx_import
