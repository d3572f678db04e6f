// A long document for the export benchmarks: a body in two faces paginated over Letter pages,
// a "Heading 1" every ten pages, a table every ten pages, drawings (filled and stroked shapes
// beside the text), photos (JPEG files of 1200 × 900 pixels) and footnotes referred to from the
// body, spread evenly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "bench_body.h"
#include "flow/notes.h"
#include "flow/story.h"
#include "jpeg_fixture.h"
#include "model/document.h"
#include "tools/body.h"

namespace bench_book {

struct Book {
    std::vector<document::Document> pages;
    std::map<std::uint32_t, notes::Note> notes;
};

struct Contents {
    int pages = 300;
    int drawings = 30;
    int photos = 20;
    int footnotes = 200;
};

inline std::shared_ptr<const std::vector<std::uint8_t>> photo_jpeg() {
    static const auto bytes = [] {
        constexpr int w = 1200, h = 900;
        std::vector<std::uint8_t> px(std::size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto* p = &px[(std::size_t(y) * w + x) * 3];
                p[0] = std::uint8_t(x * 255 / w);
                p[1] = std::uint8_t(y * 255 / h);
                p[2] = std::uint8_t((x ^ y) & 0xFF);
            }
        return std::make_shared<const std::vector<std::uint8_t>>(jpeg_fixture::encode(px, w, h, 3, 85));
    }();
    return bytes;
}

inline Book make(const Contents& c) {
    richtext::RichText story = bench_body::story_of(c.pages * bench_body::kParagraphsPerPage);
    auto& paras = story.paragraphs;
    const std::size_t per_ten = std::size_t(10 * bench_body::kParagraphsPerPage);
    for (std::size_t i = 0; i < paras.size(); i += per_ten) {
        paras[i].style_name = "Heading 1";
        paras[i].runs.resize(1);
        paras[i].runs[0].text = "Chapter " + std::to_string(i / per_ten + 1);
        paras[i].runs[0].size = 20;
    }
    Book book;
    for (int n = 0; n < c.footnotes; ++n) {
        const auto id = std::uint32_t(n + 1);
        book.notes[id].content = richtext::RichText::plain("A footnote of a few words, number " + std::to_string(id),
                                                           0, 9, {});
        // In the paragraph after the one its share of the story starts with; a short book has
        // fewer paragraphs than notes, and the last notes share its last paragraph.
        const std::size_t at = (std::size_t(n) * paras.size()) / std::size_t(c.footnotes) + 1;
        richtext::Paragraph& p = paras[std::min(at, paras.size() - 1)];
        richtext::TextRun ref = p.runs.back();
        ref.text = std::to_string(id);
        ref.note = id;
        p.runs.push_back(std::move(ref));
    }
    body::PageList pages = bench_body::one_frame(std::move(story));
    body::paginate(pages, bench_body::letter(), std::nullopt, bench_text::library(), {});
    book.pages = std::move(pages.pages());
    const auto n = int(book.pages.size());
    std::uint32_t seq = 10000;
    const auto page_at = [&](int k, int count) -> document::Document& {
        return book.pages[std::size_t(std::int64_t(k) * n / std::max(count, 1))];
    };
    for (int k = 0; k < n; k += 10) {
        document::TableObject t;
        t.col_widths.assign(4, 120.0);
        t.row_heights.assign(5, 22.0);
        t.cells.assign(5, std::vector<document::TableCell>(4));
        for (auto& row : t.cells)
            for (auto& cell : row) cell.content = richtext::RichText::plain("cell text", 0, 10, {});
        t.xform = geom::Affine::translate(60, 500);
        t.seq = seq++;
        book.pages[std::size_t(k)].objects.emplace_back(std::move(t));
    }
    for (int k = 0; k < c.drawings; ++k) {
        document::VectorPath p = document::VectorPath::round_rect(
            {340, 120}, {540, 260}, 20, document::FillStyle::solid(color::Hsva::from_srgb(40, 90, 200)),
            color::Hsva::from_srgb(0, 0, 0), 2);
        p.seq = seq++;
        page_at(k, c.drawings).objects.emplace_back(std::move(p));
    }
    for (int k = 0; k < c.photos; ++k) {
        document::ImageObject img;
        img.data = photo_jpeg();
        img.ext = "jpg";
        img.image.width = 1200;
        img.image.height = 900;
        img.xform = geom::Affine::translate(72, 300) * geom::Affine::scale(0.2, 0.2);
        img.seq = seq++;
        page_at(k, c.photos).objects.emplace_back(std::move(img));
    }
    return book;
}

}  // namespace bench_book
