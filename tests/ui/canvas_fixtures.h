// Objects for the canvas tests: filled boxes and text frames laid out by the fixed line breaker
// (16-point text, 8 points a character, lines 16 apart).
#pragma once

#include <memory>
#include <string>

#include "model/document.h"
#include "test_layout.h"
#include "text/laid_out.h"

namespace canvas_fixtures {

inline document::Object box(double x0, double y0, double x1, double y1) {
    return document::Object(document::VectorPath::rect(
        {x0, y0}, {x1, y1}, document::FillStyle::solid(color::Hsva::from_srgb(200, 0, 0)), std::nullopt, 1));
}

inline void lay_out(document::ParagraphText& f) {
    f.layout = std::make_shared<const text_layout::LaidOut>(
        test_layout::fixed_layout(f.content, {}, f.frame.usable_width(), 0, false));
}

// A frame of the given width at (x, y); a body frame of the page's flow when `body`.
inline document::Object frame(double x, double y, double width, const std::string& text, bool body = false) {
    document::ParagraphText f;
    f.xform = geom::Affine::translate(x, y);
    if (body) {
        f.frame.kind = document::FrameKind::Page{width};
        f.flow = 1;
    } else {
        f.frame.kind = document::FrameKind::Box{width};
    }
    f.frame.height = 200;
    f.content = richtext::RichText::plain(text, 0, 16, richtext::default_text_color());
    lay_out(f);
    return document::Object(std::move(f));
}

// A rows × cols table of 60 × 22 cells at (x, y), each cell holding `text`.
inline document::Object table(double x, double y, std::size_t rows, std::size_t cols, const std::string& text) {
    document::TableObject t;
    t.xform = geom::Affine::translate(x, y);
    t.col_widths.assign(cols, 60);
    t.row_heights.assign(rows, 22);
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<document::TableCell> row;
        for (std::size_t c = 0; c < cols; ++c) {
            document::TableCell cell = t.fresh_cell();
            cell.content = richtext::RichText::plain(text, 0, 16, richtext::default_text_color());
            row.push_back(std::move(cell));
        }
        t.cells.push_back(std::move(row));
    }
    return document::Object(std::move(t));
}

inline const document::ParagraphText& frame_of(const document::Document& d, std::size_t i) {
    return *d.objects.at(i).get_if<document::ParagraphText>();
}

}  // namespace canvas_fixtures
