// Placing objects that are made in one step rather than drawn point by point: point text and
// pasted text, paragraph frames, body frames, tables, images and SVG drawings. Each goes on top of
// the page with the next seq and becomes the only selection. Positions are page points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/vg.h"
#include "model/document.h"

namespace tools {

// An empty point text at (x, y) in the page's current font, text colour and size (and current
// embedded font), on the baseline path when one is given; not added to the page.
document::TextObject new_text(const document::Document& page, std::optional<document::VectorPath> path, double x,
                              double y);
// Drops the point text being edited when it holds nothing (and the selection with it): a click
// that starts no typing leaves no invisible object behind.
void drop_empty_edit(document::Document& page);
// The type tool's click: an empty point text being edited is dropped first; a click on a text
// edits it with the caret at its end, one on a path turns the path into text along it, and one
// elsewhere starts a new text.
void place_text(document::Document& page, double x, double y);
// The text without its trailing line breaks as a point text at (x, y); nothing for blank text.
void paste_text(document::Document& page, std::string_view text, double x, double y);
// A paragraph frame over the dragged box (at least 24 × 24), threaded after the frame last
// placed on the page when that one is still there; its index.
std::size_t place_paragraph(document::Document& page, double x0, double y0, double x1, double y1);
std::size_t place_paragraph_opts(document::Document& page, bool join, double x0, double y0, double x1, double y1);
// Appends an empty body frame (at least 24 × 24) with its top-left corner at (x, y), in the
// page's current font and text colour at 16 points, and selects it; its index. The body flow
// gives it its id and flow.
std::size_t place_body(document::Document& page, double x, double y, double width, double height);
// A table of empty cells spread over the dragged box; columns are at least 24 wide and rows 22
// high, so the table may come out larger than the box. Its index.
std::size_t place_table(document::Document& page, std::uint32_t rows, std::uint32_t cols, double x0, double y0,
                        double x1, double y1);
// The decoded image centred on (x, y), shrunk (never enlarged) to fit the maximum size.
void place_image(document::Document& page, vg::Image image, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                 std::string ext, double x, double y, double max_size);
// "png" for PNG bytes, else "jpg".
std::string image_ext(std::span<const std::uint8_t> bytes);
// The drawing's paths scaled (up or down) to the maximum size and centred on (x, y); the topmost
// becomes the selection. Nothing for no paths.
void place_svg(document::Document& page, std::span<const document::VectorPath> paths, double x, double y,
               double max_size);

}  // namespace tools
