/*
 * Builds text, frames, tables, images and vector drawings from page points and the page's current
 * attributes, then pushes them onto the page and selects the result by the index push_object
 * returns. The text click also drives the editing state: it discards an abandoned empty text
 * before looking up what was hit, then points edit_text at the chosen object and sets the caret.
 * Paragraph frames share last_placed_frame, through which each new frame can find the one to
 * continue from.
 */
#include "tools/place.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "editing/para_edit.h"
#include "flow/thread.h"
#include "tools/tools.h"

namespace tools {

using document::Document;
using document::Object;
using document::ParagraphText;

namespace {

constexpr double kMinFrame = 24.0;
// Frames and table cells start at this size, while point text takes the page's current text size.
constexpr double kFrameTextSize = 16.0;
constexpr double kColumnGap = 12.0;
constexpr double kTypeReach = 3.0;  // page points, whatever the zoom
constexpr double kMinColumn = 24.0;
constexpr double kMinRow = 22.0;
constexpr double kTableInset = 3.0;

richtext::RichText empty_text(const Document& page, double size) {
    return richtext::RichText::plain("", page.current_font, size, page.current_text_color);
}

ParagraphText frame_at(const Document& page, document::FrameKind kind, double x, double y, double height) {
    ParagraphText f;
    f.frame.kind = std::move(kind);
    f.frame.height = height;
    f.frame.inset = 0;
    f.frame.columns = 1;
    f.frame.column_gap = kColumnGap;
    f.xform = geom::Affine::translate(x, y);
    f.content = empty_text(page, kFrameTextSize);
    return f;
}

// The left and top edges count and the right and bottom do not, so a box without width or height
// contains nothing.
bool box_contains(const geom::Rect& b, double x, double y) { return b.x0 <= x && x < b.x1 && b.y0 <= y && y < b.y1; }

// Two passes, each from the top object down: a path hit within reach wins over a higher one whose
// bounding box merely contains the point.
std::optional<std::size_t> path_at(const Document& page, double x, double y) {
    const auto& objs = page.objects;
    for (std::size_t i = objs.size(); i-- > 0;)
        if (objs[i].get_if<document::VectorPath>() && hit_object(objs[i], x, y, kTypeReach)) return i;
    for (std::size_t i = objs.size(); i-- > 0;)
        if (objs[i].get_if<document::VectorPath>() && box_contains(objs[i].bbox(), x, y)) return i;
    return std::nullopt;
}

}  // namespace

void drop_empty_edit(Document& page) {
    if (!page.edit_text || *page.edit_text >= page.objects.size()) return;
    const auto* t = page.objects[*page.edit_text].get_if<document::TextObject>();
    if (!t || !t->content.plain_text().empty()) return;
    // Shifts the index of every object above it, so the selection is cleared and callers must look
    // up indices afterwards.
    page.objects.erase(page.objects.begin() + static_cast<std::ptrdiff_t>(*page.edit_text));
    page.edit_text.reset();
    page.select_none();
}

document::TextObject new_text(const Document& page, std::optional<document::VectorPath> path, double x, double y) {
    document::TextObject t;
    t.content = empty_text(page, page.current_text_size);
    if (page.current_embedded)
        for (auto& p : t.content.paragraphs)
            for (auto& r : p.runs) r.embedded = page.current_embedded;
    // The position lives in the transform, with or without a baseline path.
    t.xform = geom::Affine::translate(x, y);
    t.path = std::move(path);
    return t;
}

void place_text(Document& page, double x, double y) {
    // Must precede the hit test, because the erase would make a found index stale.
    drop_empty_edit(page);
    std::optional<std::size_t> target;
    std::size_t caret = 0;
    const std::optional<std::size_t> hit = object_at(page, x, y, kTypeReach);
    if (hit && page.objects[*hit].get_if<document::TextObject>()) {
        target = hit;
        caret = richtext::text_len(page.objects[*hit].get_if<document::TextObject>()->content);
    } else if (const auto p = path_at(page, x, y)) {
        Object text(new_text(page, *page.objects[*p].get_if<document::VectorPath>(), x, y));
        // The text replaces the path in its slot and keeps its stacking place; as it bypasses
        // push_object, its seqs are assigned here.
        page.assign_fresh_seqs(text);
        page.objects[*p] = std::move(text);
        target = p;
    } else {
        target = page.push_object(new_text(page, std::nullopt, x, y));
    }
    page.select_only(*target);
    page.edit_para.reset();
    page.edit_path.clear();
    page.edit_text = target;
    para_edit::set_cursor(page, caret);
}

void paste_text(Document& page, std::string_view text, double x, double y) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // True for an empty range as well, so text made only of line breaks ends here. The cast is
    // needed because isspace is undefined for negative char values.
    if (std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
        return;
    document::TextObject t;
    t.content = richtext::RichText::plain(std::string(text), page.current_font, page.current_text_size,
                                          page.current_text_color);
    t.xform = geom::Affine::translate(x, y);
    page.select_only(page.push_object(std::move(t)));
}

std::size_t place_paragraph(Document& page, double x0, double y0, double x1, double y1) {
    return place_paragraph_opts(page, true, x0, y0, x1, y1);
}

std::size_t place_paragraph_opts(Document& page, bool join, double x0, double y0, double x1, double y1) {
    // The drag may run in any direction: from (100, 80) to (90, 300) gives a frame 24 wide and 220
    // high with its corner at (90, 80).
    const double w = std::max(std::abs(x1 - x0), kMinFrame), h = std::max(std::abs(y1 - y0), kMinFrame);
    const std::size_t i =
        page.push_object(frame_at(page, document::FrameKind::Box{w}, std::min(x0, x1), std::min(y0, y1), h));
    if (join && page.last_placed_frame) {
        // The loop stops short of the new frame at i. When the remembered id belongs to no frame
        // with a height, nothing is joined and the new frame stands alone.
        for (std::size_t k = 0; k < i; ++k) {
            const auto* f = page.objects[k].get_if<ParagraphText>();
            if (f && f->id == *page.last_placed_frame && f->frame.height) {
                thread::join_flow(page.objects, k, i);
                break;
            }
        }
    }
    auto& made = *page.objects[i].get_if<ParagraphText>();
    // An id still at 0 after the possible join becomes one more than the highest on the page: with
    // 2 and 5 present, it is 6.
    if (made.id == 0) {
        std::uint32_t top = 0;
        for (const Object& o : page.objects)
            if (const auto* f = o.get_if<ParagraphText>()) top = std::max(top, f->id);
        made.id = top + 1;
    }
    // Recorded even when join is false, so a later joining frame continues from this one.
    page.last_placed_frame = made.id;
    page.select_only(i);
    return i;
}

// Leaves last_placed_frame alone, so the next paragraph frame threads after the previous paragraph
// frame and not after this one.
std::size_t place_body(Document& page, double x, double y, double width, double height) {
    const std::size_t i = page.push_object(
        frame_at(page, document::FrameKind::Page{std::max(width, kMinFrame)}, x, y, std::max(height, kMinFrame)));
    page.select_only(i);
    return i;
}

std::size_t place_table(Document& page, std::uint32_t rows, std::uint32_t cols, double x0, double y0, double x1,
                        double y1) {
    // At least one row and one column, which also keeps the divisions below from dividing by zero.
    rows = std::max(rows, 1u);
    cols = std::max(cols, 1u);
    // Three columns over a width of 60 would be 20 each; they become 24 and the table 72 wide.
    const double cw = std::max(std::abs(x1 - x0) / cols, kMinColumn);
    const double rh = std::max(std::abs(y1 - y0) / rows, kMinRow);
    document::TableObject t;
    t.col_widths.assign(cols, cw);
    t.row_heights.assign(rows, rh);
    t.row_min.assign(rows, rh);
    const document::TableTextStyle style{page.current_font, kFrameTextSize, page.current_text_color};
    // The grid must match the lengths of row_heights and col_widths.
    t.cells.assign(rows, std::vector<document::TableCell>(cols, document::TableObject::fresh_cell(style)));
    t.internal = document::FrameBorder{page.current_text_color, 1.0, 0, 0.0};
    t.external = t.internal;
    t.inset = kTableInset;
    t.xform = geom::Affine::translate(std::min(x0, x1), std::min(y0, y1));
    const std::size_t i = page.push_object(std::move(t));
    page.select_only(i);
    return i;
}

void place_image(Document& page, vg::Image image, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                 std::string ext, double x, double y, double max_size) {
    // Read before the image is moved into the object.
    const double w = image.width, h = image.height;
    // The 1.0 inside the maximum keeps the divisor positive for an image without size. At 2000 ×
    // 1000 with a maximum of 500, s is 0.25 and the corner lands 250 left of and 125 above the
    // point.
    const double s = std::min(max_size / std::max({w, h, 1.0}), 1.0);
    document::ImageObject obj;
    obj.image = std::move(image);
    obj.data = std::move(bytes);
    obj.ext = std::move(ext);
    obj.xform = geom::Affine{s, 0, 0, s, x - s * w / 2, y - s * h / 2};
    page.select_only(page.push_object(std::move(obj)));
}

std::string image_ext(std::span<const std::uint8_t> bytes) {
    // The length is tested first, so short or empty input is never indexed and yields "jpg".
    const bool png = bytes.size() > 3 && bytes[0] == 0x89 && bytes[1] == 0x50 && bytes[2] == 0x4E && bytes[3] == 0x47;
    return png ? "png" : "jpg";
}

void place_svg(Document& page, std::span<const document::VectorPath> paths, double x, double y, double max_size) {
    if (paths.empty()) return;
    std::optional<geom::Rect> box;
    for (const document::VectorPath& p : paths) {
        const auto b = geom::bounding_box(p.to_bez());
        // A path without bounds does not affect the scale but is still placed below.
        if (!b) continue;
        box = box ? geom::Rect{std::fmin(box->x0, b->x0), std::fmin(box->y0, b->y0), std::fmax(box->x1, b->x1),
                               std::fmax(box->y1, b->y1)}
                  : *b;
    }
    const geom::Rect b = box.value_or(geom::Rect{});
    // No cap at 1, so small drawings grow: 50 × 20 with a maximum of 200 becomes 200 × 80. A
    // drawing under 1 point in both directions is divided by 1 and stays below the maximum.
    const double s = max_size / std::max({b.x1 - b.x0, b.y1 - b.y0, 1.0});
    const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
    // Sends the box's centre to (x, y): s·cx + x − s·cx = x.
    const geom::Affine m{s, 0, 0, s, x - s * cx, y - s * cy};
    std::size_t last = 0;
    for (const document::VectorPath& p : paths)
        last = page.push_object(p.map_points([&](geom::Point q) { return m.apply(q); }));
    page.select_only(last);
}

}  // namespace tools
