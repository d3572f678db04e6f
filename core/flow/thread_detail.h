// What the linked-frame and paged-flow reflows share.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "flow/document_wrap.h"
#include "model/document.h"
#include "text/laid_out.h"

namespace thread::detail {

// Body frames keep this much more room around every object than the object asks for.
inline constexpr double kBodyExtra = 6.0;

double text_width(const document::ParagraphText& f);
std::optional<double> height_limit(const document::ParagraphText& f);
// The chunk becomes the frame's content unless equal; a change drops the cached layout.
void set_chunk(document::ParagraphText& f, richtext::RichText&& chunk);
// The page's settings for what body text flows around: as the body is laid out, so it is cut.
struct BodyWrap {
    std::span<const std::uint32_t> no_wrap;
    std::span<const std::uint32_t> box;
    std::span<const document::WrapMargin> margins;
};
std::vector<document::WrapOutline> body_outlines(std::span<const document::Object> objects, const BodyWrap& wrap);
std::vector<text_layout::WrapObstacle> body_exclusions(const document::ParagraphText& frame,
                                                       std::span<const document::WrapOutline> outlines);

}  // namespace thread::detail
