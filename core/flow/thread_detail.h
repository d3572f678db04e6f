// What the linked-frame and paged-flow reflows share.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "model/document.h"
#include "text/laid_out.h"

namespace thread::detail {

// Body frames keep this much more room around every object than the object asks for.
inline constexpr double kBodyExtra = 6.0;

double text_width(const document::ParagraphText& f);
std::optional<double> height_limit(const document::ParagraphText& f);
// The chunk becomes the frame's content unless equal; a change drops the cached layout.
void set_chunk(document::ParagraphText& f, richtext::RichText&& chunk);
std::vector<text_layout::WrapObstacle> body_exclusions(const document::ParagraphText& frame,
                                                       std::span<const document::Object> objects,
                                                       std::span<const std::uint32_t> body_no_wrap);

}  // namespace thread::detail
