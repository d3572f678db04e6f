// Imported pages into one flowing body story: the plain text frames of every page, read
// column by column, poured into the body flow.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "pdf/pdf_import.h"
#include "tools/body.h"

namespace pdf_import {

namespace {

struct Entry {
    std::size_t index;
    double x, y;
    geom::Rect box;
    double size = 0;  // of its largest run
    std::size_t band = 0, column = 0;
};

bool plain_frame(const document::Object& o) {
    const auto* f = o.get_if<document::ParagraphText>();
    if (!f || f->frame.kind.is_page()) return false;
    const geom::Affine& m = f->xform;
    return std::abs(m.a - 1) < 1e-6 && std::abs(m.b) < 1e-6 && std::abs(m.c) < 1e-6 && std::abs(m.d - 1) < 1e-6;
}

// The box a plain frame takes on the page; without a layout or a set height, its height is
// estimated from its characters at half their size wide, lines 1.2 sizes apart.
geom::Rect frame_box(const document::Object& o) {
    const auto& f = *o.get_if<document::ParagraphText>();
    if (f.layout || f.frame.height) return o.bbox();
    const double width = std::max(f.frame.width(), 1.0);
    double height = 0;
    for (const richtext::Paragraph& p : f.content.paragraphs) {
        double across = 0, size = 1;
        for (const richtext::TextRun& r : p.runs) {
            across += 0.5 * r.size * static_cast<double>(r.char_len());
            size = std::fmax(size, r.size);
        }
        height += 1.2 * size * std::fmax(1.0, std::ceil(across / width));
    }
    const geom::Point at{f.xform.e, f.xform.f};
    return {at.x, at.y, at.x + width, at.y + std::fmax(height, 1.0)};
}

// Whether the page's text stands in columns: frames side by side (apart across, overlapping
// down the page) over at least a quarter of the height the frames take (figures, listings and
// tables across both columns take the rest of a paper's page). A lone indented or centred frame
// beside a line or two of the text, or a title above it, is no column.
bool in_columns(std::span<const Entry> entries) {
    // Past this many frames the pairs are not compared: such a page keeps the column rule.
    constexpr std::size_t max_frames = 400;
    if (entries.size() > max_frames) return true;
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    for (const Entry& e : entries) {
        top = std::fmin(top, e.box.y0);
        bottom = std::fmax(bottom, e.box.y1);
    }
    if (!(bottom > top)) return false;
    std::vector<std::pair<double, double>> beside;  // stretches down the page with frames side by side
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            const geom::Rect &a = entries[i].box, &b = entries[j].box;
            if (!(a.x1 <= b.x0 + 2 || b.x1 <= a.x0 + 2)) continue;
            const double y0 = std::fmax(a.y0, b.y0), y1 = std::fmin(a.y1, b.y1);
            if (y1 > y0) beside.emplace_back(y0, y1);
        }
    std::ranges::sort(beside);
    double covered = 0, reach = -std::numeric_limits<double>::infinity();
    for (const auto& [y0, y1] : beside) {
        const double from = std::fmax(y0, reach);
        if (y1 > from) covered += y1 - from;
        reach = std::fmax(reach, y1);
    }
    return covered >= 0.25 * (bottom - top);
}

// The columns' starts: a frame more than 24 points right of the last start opens a group, and
// the groups whose frames stand a quarter of the tallest group's height or more are columns. A
// caption, a centred line or a listing's comments right of a column's start belong to it.
std::vector<double> column_starts(std::vector<Entry>& entries) {
    std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) { return a.x < b.x; });
    std::vector<std::pair<double, double>> groups;  // start, height of its frames
    for (const Entry& e : entries) {
        if (groups.empty() || e.x - groups.back().first > 24) groups.emplace_back(e.x, 0.0);
        groups.back().second += e.box.y1 - e.box.y0;
    }
    double tallest = 0;
    for (const auto& g : groups) tallest = std::fmax(tallest, g.second);
    std::vector<double> starts;
    for (const auto& [x, height] : groups)
        if (height >= 0.25 * tallest) starts.push_back(x);
    return starts;
}

// Frames read in columns, band by band: a frame across a gutter (a title, an author block, a
// figure or table over several columns, a foot line) and one above every other column's text (a
// running head) end the band above them and are read there, before the columns below them.
void columns_and_bands(std::vector<Entry>& entries) {
    const std::vector<double> starts = column_starts(entries);
    if (starts.size() < 2) return;
    std::vector<bool> across(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        const auto n = std::ranges::upper_bound(starts, e.x + 1e-6) - starts.begin();
        e.column = n > 0 ? static_cast<std::size_t>(n - 1) : 0;
        across[i] = e.column + 1 < starts.size() && e.box.x1 > starts[e.column + 1] + 2;
    }
    // The top of each column's own text; a line above all the other columns' is read first (a
    // column's first paragraphs standing higher than the others' text, under a figure, are not).
    std::vector<double> tops(starts.size(), std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!across[i]) tops[entries[i].column] = std::fmin(tops[entries[i].column], entries[i].box.y0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (across[i] || !(entries[i].box.y1 - entries[i].box.y0 < 2 * entries[i].size)) continue;
        bool above = true, others = false;
        for (std::size_t c = 0; c < starts.size(); ++c) {
            if (c == entries[i].column || std::isinf(tops[c])) continue;
            others = true;
            above = above && entries[i].box.y1 <= tops[c];
        }
        across[i] = others && above;
    }
    struct End {
        geom::Rect box;
        bool short_end;  // a line or two
    };
    std::vector<End> ends;  // the frames that end bands, down the page
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (across[i]) ends.push_back({entries[i].box, entries[i].box.y1 - entries[i].box.y0 < 2.5 * entries[i].size});
    std::ranges::sort(ends, {}, [](const End& e) { return e.box.y0; });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        // A band's closing frame is read after the columns above it: the band below begins with
        // it. A column whose first line stands level with it is read after it when it starts
        // right of it, as a line is read, or when it runs on below a line or two across (a page
        // number set in the running head's row and taken into the column under it).
        auto k = static_cast<std::size_t>(
            std::ranges::lower_bound(ends, e.box.y0, {}, [](const End& n) { return n.box.y0; }) - ends.begin());
        std::size_t below = k;
        for (; !across[i] && k < ends.size() && ends[k].box.y0 < e.box.y0 + 0.5 * e.size; ++k) {
            const End& n = ends[k];
            below += e.box.x0 > n.box.x0 || (n.short_end && e.box.y1 > n.box.y1 + e.size);
        }
        e.band = 2 * below + (across[i] ? 1 : 0);
        if (across[i]) e.column = 0;
    }
}

}  // namespace

std::vector<std::size_t> body_reading_order(const document::Document& page) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < page.objects.size(); ++i)
        if (plain_frame(page.objects[i])) {
            const auto& m = page.objects[i].get_if<document::ParagraphText>()->xform;
            double size = 0;
            for (const richtext::Paragraph& p : page.objects[i].get_if<document::ParagraphText>()->content.paragraphs)
                for (const richtext::TextRun& r : p.runs) size = std::fmax(size, r.size);
            entries.push_back({i, m.e, m.f, frame_box(page.objects[i]), size});
        }
    if (entries.empty()) return {};
    if (in_columns(entries)) columns_and_bands(entries);
    std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) {
        if (a.band != b.band) return a.band < b.band;
        if (a.column != b.column) return a.column < b.column;
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    });
    // Frames whose tops stand level in one column (a paragraph's end beside the next one's
    // start, a heading beside a side note) are read as a line is, left to right: their tops
    // differ by a fraction of a point, which alone would decide.
    for (std::size_t i = 0; i < entries.size();) {
        std::size_t j = i + 1;
        const double reach = 0.5 * std::fmax(1.0, entries[i].size);
        while (j < entries.size() && entries[j].band == entries[i].band && entries[j].column == entries[i].column &&
               entries[j].y - entries[i].y <= std::fmin(reach, 0.5 * std::fmax(1.0, entries[j].size)))
            ++j;
        if (j - i > 1)
            std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(i),
                             entries.begin() + static_cast<std::ptrdiff_t>(j),
                             [](const Entry& a, const Entry& b) { return a.x < b.x; });
        i = j;
    }
    std::vector<std::size_t> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.index);
    return out;
}

void convert_blocks_to_body(const page::PageLayout& layout, std::vector<document::Document>& pages,
                            const text::FontLibrary& library) {
    if (pages.empty()) return;
    std::vector<richtext::Paragraph> collected;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        document::Document& page = pages[p];
        std::vector<std::size_t> order = body_reading_order(page);
        if (order.empty()) continue;
        // Runs moved from a later page show in its embedded fonts: the programs they use join the
        // first page's list, which lays out the whole body, each program once.
        std::vector<std::optional<std::uint32_t>> slot(page.embedded_fonts.size());
        auto first_page_slot = [&](std::uint32_t k) -> std::optional<std::uint32_t> {
            if (k >= slot.size() || !page.embedded_fonts[k]) return std::nullopt;
            if (!slot[k]) slot[k] = register_font(pages[0], page.embedded_fonts[k]);
            return slot[k];
        };
        for (std::size_t i : order) {
            for (richtext::Paragraph para : page.objects[i].get_if<document::ParagraphText>()->content.paragraphs) {
                if (p > 0)
                    for (richtext::TextRun& r : para.runs)
                        if (r.embedded) r.embedded = first_page_slot(*r.embedded);
                collected.push_back(std::move(para));
            }
        }
        std::ranges::sort(order, std::greater<>{});
        for (std::size_t i : order) page.objects.erase(page.objects.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (collected.empty()) return;

    body::PageList list(std::move(pages));
    const document::Document& first = list.doc(0);
    const body::BodyDefaults defaults{first.current_font, first.current_text_size, first.current_text_color,
                                      page::PageTemplate::Margins{}};
    body::ensure_body_through(
        list, list.len() - 1, layout, [&](std::size_t i) { return body::mirrored_margins(layout, i); }, defaults);
    if (const auto o = body::body_frame_index(list.doc(0)))
        if (auto* frame = list.doc_mut(0).objects[*o].get_if<document::ParagraphText>()) {
            frame->content.paragraphs = std::move(collected);
            document::mark_changed(*frame);
        }
    const std::vector<text::FontData> embedded = list.doc(0).embedded_font_data();
    body::reflow_and_clean(list, layout, std::nullopt, library, embedded);
    pages = std::move(list.pages());
}

}  // namespace pdf_import
