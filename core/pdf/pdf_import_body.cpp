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
    std::size_t column = 0;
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
bool in_columns(const document::Document& page, std::span<const Entry> entries) {
    // Past this many frames the pairs are not compared: such a page keeps the column rule.
    constexpr std::size_t max_frames = 400;
    if (entries.size() > max_frames) return true;
    std::vector<geom::Rect> boxes;
    boxes.reserve(entries.size());
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    for (const Entry& e : entries) {
        const geom::Rect b = frame_box(page.objects[e.index]);
        boxes.push_back(b);
        top = std::fmin(top, b.y0);
        bottom = std::fmax(bottom, b.y1);
    }
    if (!(bottom > top)) return false;
    std::vector<std::pair<double, double>> beside;  // stretches down the page with frames side by side
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const geom::Rect &a = boxes[i], &b = boxes[j];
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

}  // namespace

std::vector<std::size_t> body_reading_order(const document::Document& page) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < page.objects.size(); ++i)
        if (plain_frame(page.objects[i])) {
            const auto& m = page.objects[i].get_if<document::ParagraphText>()->xform;
            entries.push_back({i, m.e, m.f});
        }
    if (entries.empty()) return {};
    // Column starts: a frame more than 24 points right of the last start opens the next, on a
    // page whose text stands in columns.
    if (in_columns(page, entries)) {
        std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) { return a.x < b.x; });
        std::vector<double> starts;
        for (const Entry& e : entries)
            if (starts.empty() || e.x - starts.back() > 24) starts.push_back(e.x);
        for (Entry& e : entries) {
            const auto n = std::ranges::upper_bound(starts, e.x + 1e-6) - starts.begin();
            e.column = n > 0 ? static_cast<std::size_t>(n - 1) : 0;
        }
    }
    std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) {
        if (a.column != b.column) return a.column < b.column;
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    });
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
