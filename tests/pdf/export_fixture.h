// A generated project for exporting: body text in two faces on every page, a table every ten
// pages, photos spread over the pages, and a master with a running head, a rule and the page
// number. Shared by the export tests and benchmarks.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file/file_io.h"
#include "flow/document_frame.h"
#include "model/document.h"
#include "model/document_object.h"
#include "render/image_io.h"
#include "text/text.h"

namespace export_fixture {

inline const std::filesystem::path kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::filesystem::path kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

inline bool fonts_present() { return std::filesystem::exists(kSans) && std::filesystem::exists(kSerif); }

// The order matters: runs name their face by its index here, 0 for Sans and 1 for Serif.
inline text::FontLibrary two_faces() {
    return text::FontLibrary({text::FontFace{"DejaVu Sans", kSans, 0}, text::FontFace{"DejaVu Serif", kSerif, 0}});
}

inline color::Hsva black() { return color::Hsva::from_srgb(0, 0, 0); }

// A photo-like picture: smooth colour ramps with a little texture, stored as PNG.
inline document::ImageObject photo(std::uint32_t w, std::uint32_t h, int seed, const geom::Affine& xform) {
    // Widened before multiplying, so a large picture does not overflow 32 bits. Four bytes a
    // pixel, RGBA.
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
            // The seed shifts the red ramp by 37 a step and the mask wraps it round, so photos
            // with different seeds get different pixels.
            p[0] = static_cast<std::uint8_t>((x * 255 / w + seed * 37) & 255);
            p[1] = static_cast<std::uint8_t>((y * 255 / h + ((x ^ y) & 7)) & 255);
            // Runs between 28 and 228, so the cast to a byte never goes out of range.
            p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + y + seed) * 0.01));
            p[3] = 255;
        }
    document::ImageObject im;
    // Must come before px is moved into image.rgba below, or there would be no pixels left to
    // encode. If encoding fails, data is an empty buffer, not a null pointer, and the decoded
    // pixels are still set.
    auto png = image_io::encode_png(px, w, h);
    im.data = std::make_shared<const std::vector<std::uint8_t>>(png ? std::move(*png) : std::vector<std::uint8_t>{});
    im.ext = "png";
    im.image.width = w;
    im.image.height = h;
    im.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(px));
    // A fresh id for each call, so two photos are never taken for the same image.
    im.image.id = vg::next_image_id();
    im.xform = xform;
    return im;
}

// About 40 lines of body text in a body frame, paragraphs alternating between the two faces.
inline document::Object body(std::size_t page) {
    static const std::string words =
        "The quick brown fox jumps over the lazy dog while the committee reviews its annual report "
        "and every member weighs the figures of the previous quarter against the plan ";
    document::ParagraphText p;
    // 468 is the width of a 612 page less 72 on each side; the table below is 18 narrower, at 450.
    p.frame.kind = document::FrameKind::Page{468};
    p.xform = geom::Affine::translate(72, 90);
    for (int k = 0; k < 6; ++k) {
        richtext::Paragraph para;
        richtext::TextRun run;
        run.text = "Page " + std::to_string(page + 1) + ", paragraph " + std::to_string(k + 1) + ". " + words + words;
        run.font = static_cast<std::uint64_t>(k % 2);
        run.size = 11;
        run.color = black();
        para.runs.push_back(std::move(run));
        p.content.paragraphs.push_back(std::move(para));
    }
    return document::Object(std::move(p));
}

inline document::Object table(std::size_t page) {
    document::TableObject t;
    t.col_widths = {150, 150, 150};
    t.row_heights = {22, 22, 22, 22};
    t.cells.assign(4, std::vector<document::TableCell>(3));
    // Cells are numbered from 1 along the rows: on page index 9, row 1, column 2 reads "Cell
    // 10.6". The middle column is set in the second face.
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            t.cells[r][c].content = richtext::RichText::plain(
                "Cell " + std::to_string(page + 1) + "." + std::to_string(r * 3 + c + 1), c % 2, 10, black());
    // Four rows of 22 starting at 620 end at 708.
    t.xform = geom::Affine::translate(72, 620);
    return document::Object(std::move(t));
}

inline std::pair<std::string, document::Master> master() {
    document::Master m;
    document::ParagraphText head;
    head.frame.kind = document::FrameKind::Box{468};
    head.xform = geom::Affine::translate(72, 36);
    // The markers in braces stay as they are in the master's text; no number is filled in here.
    head.content = richtext::RichText::plain("Annual report — page {#} of {##}", 1, 9, black());
    m.page.objects.push_back(document::Object(std::move(head)));
    // The rule is a filled rectangle 1 high and 468 wide, as wide as the head above it.
    m.page.objects.push_back(document::Object(
        document::VectorPath::rect({72, 60}, {540, 61}, document::FillStyle::solid(black()), std::nullopt, 0)));
    return {"Report", std::move(m)};
}

// `pages` pages; `photos` photos of 800 × 600 pixels, one every pages / photos pages.
inline file_io::Project project(std::size_t pages, std::size_t photos, const text::FontLibrary& fonts) {
    file_io::Project p;
    p.masters.push_back(master());
    p.pages.resize(pages);
    // Zero means no photos and also keeps the division from failing. With more photos than pages
    // the step is raised to 1, so 10 pages asked for 20 photos get 10.
    const std::size_t every = photos ? std::max<std::size_t>(pages / photos, 1) : 0;
    std::size_t placed = 0;
    for (std::size_t i = 0; i < pages; ++i) {
        document::Document& page = p.pages[i];
        page.objects.push_back(body(i));
        // The tenth page of each ten; a project of fewer than ten pages has no table.
        if (i % 10 == 9) page.objects.push_back(table(i));
        // The check on placed is needed because the step is rounded down: 100 pages with 30 photos
        // give a step of 3, which would fit 34. The running number is also the seed. At a scale of
        // 0.3 a photo takes 240 × 180.
        if (every && i % every == 0 && placed < photos)
            page.objects.push_back(document::Object(
                photo(800, 600, int(placed++), geom::Affine{0.3, 0, 0, 0.3, 300, 500})));
        // Runs last, once the page holds its body, table and photo, so the layout is worked out
        // with them in place.
        document::relayout_doc_body(page, fonts, page.embedded_font_data());
    }
    return p;
}

}  // namespace export_fixture
