/*
 * Reads a section's page size, margins and text columns from its XML, turning twips into points.
 * PageGeom::parse finds each child element and hands it to the helpers, which clamp what they read
 * so that an extreme value still gives a usable page. The columns end up as a page template chosen
 * by their number and widths.
 */
#include "docx/docx_geometry.h"

#include <algorithm>
#include <vector>

namespace docx_import {

namespace {

// A point is 20 twips, so a "w" of 12240 gives 612 points.
constexpr double kTwip = 0.05;
constexpr double kMaxLength = 14400;  // 200 inches, the largest page side and margin taken
constexpr double kMinSide = 36;
constexpr double kDefaultMargin = 72;
constexpr std::uint32_t kMaxColumns = 12;
constexpr std::size_t kMaxBlocks = 8;  // explicit columns a page template can hold as blocks

std::optional<double> positive(XmlNode n, std::string_view name) {
    const auto v = attr_decimal(n, name);
    return v && *v > 0 ? v : std::nullopt;
}

double side(XmlNode pg_sz, std::string_view name, double fallback) {
    const auto v = positive(pg_sz, name);
    return v ? std::clamp(*v * kTwip, kMinSide, kMaxLength) : fallback;
}

// Zero is a valid margin, so this does not go through positive(); a negative value becomes 0 and a
// missing one 72.
double margin(XmlNode pg_mar, std::string_view name) {
    const auto v = attr_decimal(pg_mar, name);
    return v ? std::clamp(*v * kTwip, 0.0, kMaxLength) : kDefaultMargin;
}

page::PageTemplate columns(XmlNode cols) {
    const auto num_text = attr(cols, "num");
    const auto parsed = num_text ? parse_u32(*num_text) : std::nullopt;
    // A missing, unreadable or zero count means one column; 20 becomes 12.
    const std::uint32_t num = !parsed || *parsed == 0 ? 1 : std::min(*parsed, kMaxColumns);

    std::vector<double> widths, spaces;
    for (XmlNode c = cols.first_child(); c; c = c.next_sibling()) {
        if (!is_named(c, "col")) continue;
        const auto w = positive(c, "w");
        if (!w) continue;
        widths.push_back(*w);
        spaces.push_back(positive(c, "space").value_or(0.0));
    }
    // Two or more usable "col" widths outrank "num". Past eight, the widths are dropped and just
    // their count is kept, so 9 give nine columns and 15 give twelve.
    if (widths.size() > kMaxBlocks)
        return page::PageTemplate::Columns{static_cast<std::uint8_t>(std::min<std::size_t>(widths.size(), kMaxColumns))};
    if (widths.size() >= 2) return page::PageTemplate::from_columns(widths, spaces);
    if (num == 2) return page::PageTemplate::TwoColumn{};
    if (num >= 3) return page::PageTemplate::Columns{static_cast<std::uint8_t>(num)};
    return page::PageTemplate::Margins{};
}

}  // namespace

PageGeom PageGeom::parse(XmlNode sect_pr) {
    PageGeom g;
    if (const XmlNode pg_sz = child(sect_pr, "pgSz")) {
        g.width = side(pg_sz, "w", g.width);
        g.height = side(pg_sz, "h", g.height);
    }
    if (const XmlNode pg_mar = child(sect_pr, "pgMar")) {
        g.top = margin(pg_mar, "top");
        g.bottom = margin(pg_mar, "bottom");
        g.left = margin(pg_mar, "left");
        g.right = margin(pg_mar, "right");
    }
    if (const XmlNode cols = child(sect_pr, "cols")) g.body_template = columns(cols);
    return g;
}

}  // namespace docx_import
