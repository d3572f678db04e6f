// Word tables into the model's table: the grid, spans and vertical merges, shading, row heights
// and the table borders. Cell texts are laid out later, when the flow places the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "docx/docx_import.h"
#include "docx/docx_walk.h"

namespace docx_import {

namespace {

constexpr double kTwip = 0.05;
constexpr double kMinGridCol = 8;
constexpr double kDefaultGridCol = 48;
constexpr double kRowHeight = document::kTableDefaultRowHeight;
// Rows at most this high leave the table on the model's default minimum.
constexpr double kTallRow = 22.01;
constexpr int kMaxCellDepth = 32;

document::TableCell default_cell() {
    document::TableCell c;
    c.content = richtext::RichText::plain("", 0, 16, color::Hsva::from_srgb(20, 20, 20));
    return c;
}

void cover(document::TableCell& c) { c.col_span = c.row_span = 0; }

// Word writes white shading where it means none; a white band would hide nothing but the page.
bool is_white(std::string_view fill) {
    return fill.size() == 6 && std::all_of(fill.begin(), fill.end(), [](char ch) { return ch == 'f' || ch == 'F'; });
}

std::optional<document::FillStyle> shading(XmlNode shd) {
    const auto fill = attr(shd, "fill");
    if (!fill || is_white(*fill)) return std::nullopt;
    const auto rgb = parse_color(*fill);
    if (!rgb) return std::nullopt;
    return document::FillStyle::solid(color::Hsva::from_srgb(*rgb));
}

richtext::VAlign valign_of(XmlNode v) {
    const auto val = attr(v, "val");
    if (val == "center") return richtext::VAlign::Middle;
    if (val == "bottom") return richtext::VAlign::Bottom;
    return richtext::VAlign::Top;
}

std::uint32_t grid_span(XmlNode tc_pr) {
    const auto val = attr(child(tc_pr, "gridSpan"), "val");
    const auto s = val ? parse_u32(*val) : std::nullopt;
    return s && *s > 0 ? *s : 1;
}

double row_min_height(XmlNode tr) {
    const XmlNode h = child(child(tr, "trPr"), "trHeight");
    if (!h || attr(h, "hRule") == "auto") return kRowHeight;
    const auto v = attr_decimal(h, "val");
    return v ? std::max(*v * kTwip, kRowHeight) : kRowHeight;
}

std::optional<document::FrameBorder> side_border(XmlNode borders, std::string_view name) {
    const XmlNode el = child(borders, name);
    if (!el) return std::nullopt;
    document::FrameBorder b;  // solid, square, opaque black
    const auto val = attr(el, "val");
    if (val == "nil" || val == "none") {
        b.width = 0;
        return b;
    }
    const auto sz = attr_decimal(el, "sz");
    b.width = sz ? std::max(*sz / 8, 0.25) : 0.5;
    if (const auto c = attr(el, "color"))
        if (const auto rgb = parse_color(*c)) b.color = color::Hsva::from_srgb(*rgb);
    return b;
}

void read_borders(XmlNode tbl, document::TableObject& t) {
    const XmlNode borders = child(child(tbl, "tblPr"), "tblBorders");
    document::FrameBorder fallback;
    if (borders) {
        fallback.width = 0;
    } else {
        fallback.width = 0.75;
        fallback.color = color::Hsva{0, 0, 0.102242f, 1};  // sRGB (90, 90, 90)
    }
    std::optional<document::FrameBorder> external;
    for (std::string_view s : {"top", "left", "bottom", "right"})
        if ((external = side_border(borders, s))) break;
    const auto inside_h = side_border(borders, "insideH");
    const auto inside_v = side_border(borders, "insideV");
    t.external = external.value_or(fallback);
    t.internal = inside_h ? *inside_h : inside_v.value_or(fallback);
    if (inside_h && *inside_h != t.internal) t.internal_h = inside_h;
    if (inside_v && *inside_v != t.internal) t.internal_v = inside_v;
}

}  // namespace

std::optional<document::TableObject> Builder::parse_table(XmlNode tbl) {
    std::vector<XmlNode> rows;
    for (XmlNode tr = tbl.first_child(); tr; tr = tr.next_sibling())
        if (is_named(tr, "tr")) rows.push_back(tr);
    // A table without rows has nothing to show, and one height per row is what every table
    // operation expects of it.
    if (rows.empty()) return std::nullopt;

    document::TableObject t;
    for (XmlNode g = child(tbl, "tblGrid").first_child(); g; g = g.next_sibling()) {
        if (!is_named(g, "gridCol")) continue;
        const auto w = attr_decimal(g, "w");
        t.col_widths.push_back(w ? std::max(*w * kTwip, kMinGridCol) : kDefaultGridCol);
    }
    if (t.col_widths.empty()) {
        std::size_t n = 1;
        for (XmlNode tr : rows) {
            std::size_t k = 0;
            for (XmlNode tc = tr.first_child(); tc; tc = tc.next_sibling()) k += is_named(tc, "tc");
            n = std::max(n, k);
        }
        t.col_widths.assign(n, document::kTableDefaultColWidth);
    }
    const std::size_t n = t.col_widths.size();

    struct Merge {
        bool open = false;
        std::size_t anchor_row = 0;
    };
    std::vector<Merge> merges(n);
    const document::TableCell blank = default_cell();
    t.cells.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<document::TableCell>& row = t.cells.emplace_back(n, blank);
        std::size_t c = 0;
        for (XmlNode tc = rows[r].first_child(); tc; tc = tc.next_sibling()) {
            if (!is_named(tc, "tc")) continue;
            if (c >= n) break;
            const XmlNode tc_pr = child(tc, "tcPr");
            const std::size_t e = std::min<std::size_t>(c + grid_span(tc_pr), n);
            bool restart = false;
            if (const XmlNode vm = child(tc_pr, "vMerge")) {
                restart = attr(vm, "val") == "restart";
                // A continuation with no merge open above it would be a covered cell that no
                // cell covers: it stays an ordinary cell with its own text.
                if (!restart && merges[c].open) {
                    for (std::size_t k = c; k < e; ++k) cover(row[k]);
                    ++t.cells[merges[c].anchor_row][c].row_span;
                    c = e;
                    continue;
                }
            }

            document::TableCell cell;
            std::vector<richtext::Paragraph> paras;
            collect_cell(tc, paras, 0);
            if (paras.empty()) {
                richtext::Paragraph p;
                p.runs.push_back(make_run("", RPr{}, theme, fonts));
                paras.push_back(std::move(p));
            }
            cell.content.paragraphs = std::move(paras);
            cell.col_span = static_cast<std::uint32_t>(e - c);
            if (tc_pr) {
                cell.valign = valign_of(child(tc_pr, "vAlign"));
                if (const XmlNode shd = child(tc_pr, "shd")) cell.bg = shading(shd);
            }
            row[c] = std::move(cell);
            for (std::size_t k = c + 1; k < e; ++k) cover(row[k]);
            merges[c] = Merge{restart, r};
            c = e;
        }
    }
    t.row_heights.assign(rows.size(), kRowHeight);

    std::vector<double> mins;
    mins.reserve(rows.size());
    for (XmlNode tr : rows) mins.push_back(row_min_height(tr));
    if (std::any_of(mins.begin(), mins.end(), [](double h) { return h > kTallRow; })) t.row_min = std::move(mins);

    read_borders(tbl, t);

    // Merges whose spans disagree from row to row (a continuation wider than its anchor, a row
    // too short to reach a merged column) leave cells covered twice or by nothing; the table's
    // own repair settles them, keeping every anchor's text.
    if (!t.is_well_formed()) t.repair();
    return t;
}

void Builder::collect_cell(XmlNode container, std::vector<richtext::Paragraph>& out, int depth) {
    if (depth > kMaxCellDepth) return;
    for (XmlNode el = container.first_child(); el; el = el.next_sibling()) {
        if (is_named(el, "p")) {
            for (richtext::Paragraph& p : build_paragraphs(el)) {
                // A page break means nothing inside a cell; the paragraph stays whole.
                for (richtext::TextRun& run : p.runs) std::erase(run.text, '\f');
                out.push_back(std::move(p));
            }
            // A cell or a text box places no frames of its own: the text boxes of its paragraph
            // follow the paragraph.
            for (XmlNode drawing : outermost_elements(el, {"drawing", "pict"}))
                for (XmlNode box : outermost_elements(drawing, {"txbxContent"})) collect_cell(box, out, depth + 1);
        } else if (is_named(el, "sdt")) {
            if (const XmlNode content = child(el, "sdtContent")) collect_cell(content, out, depth + 1);
        } else if (is_named(el, "tbl")) {
            // A nested table is flattened into the cell: its cells' paragraphs one after another.
            for (XmlNode tr = el.first_child(); tr; tr = tr.next_sibling()) {
                if (!is_named(tr, "tr")) continue;
                for (XmlNode tc = tr.first_child(); tc; tc = tc.next_sibling())
                    if (is_named(tc, "tc")) collect_cell(tc, out, depth + 1);
            }
        }
    }
}

}  // namespace docx_import
