// Table of contents: a paragraph frame listing the document's headings with their page numbers.
#pragma once

#include "base/color.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace richtext {
struct NamedStyle;
struct RichText;
}  // namespace richtext

namespace document {

struct Document;
struct TocConfig;

struct TocEntry {
    std::string title;
    std::uint32_t level = 0;  // index into the configuration's levels
    std::uint32_t page = 1;   // counted from 1
    bool operator==(const TocEntry&) const = default;
};

// The levels a new table of contents gets: "Heading 1" to "Heading 3", each entry in "Normal".
TocConfig default_toc_config();

// One paragraph per entry (entry style by level, indented 16 per level, one right tab with a dot
// leader at max(width − 2, 40) before the page number), or "(no headings found)".
richtext::RichText build_toc_content(std::span<const TocEntry> entries, const TocConfig& config,
                                     std::span<const richtext::NamedStyle> styles, double width,
                                     std::uint64_t font, const color::Hsva& colour);

// The headings of the pages in order (paragraphs styled "Heading 1" to "Heading 3" in frames and
// table cells, groups included, never in a table of contents itself), with their page numbers.
std::vector<TocEntry> collect_toc_headings(std::size_t page_count,
                                           const std::function<const Document&(std::size_t)>& page);

}  // namespace document
