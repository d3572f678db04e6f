#include "tools/place.h"

#include <algorithm>

namespace tools {

namespace {

constexpr double kMinFrame = 24.0;
constexpr double kFrameTextSize = 16.0;

}  // namespace

std::size_t place_body(document::Document& page, double x, double y, double width, double height) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Page{std::max(width, kMinFrame)};
    f.frame.height = std::max(height, kMinFrame);
    f.frame.inset = 0;
    f.frame.columns = 1;
    f.frame.column_gap = 12;
    f.xform = geom::Affine::translate(x, y);
    f.content = richtext::RichText::plain("", page.current_font, kFrameTextSize, page.current_text_color);
    const std::size_t i = page.push_object(std::move(f));
    page.select_only(i);
    return i;
}

}  // namespace tools
