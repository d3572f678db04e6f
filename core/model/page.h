// Page sizes, orientation, margins, the project page layout and the body
// templates that place a page's body frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/saved.h"

namespace page {

enum class PageSize : std::uint8_t { Letter, Legal, Tabloid, A3, A4, A5, A6, Postcard, Square, Custom };
enum class Orientation : std::uint8_t { Portrait, Landscape };

// Variant names as stored in files, in enumerator order.
inline constexpr std::array<std::string_view, 10> kPageSizeNames{
    "Letter", "Legal", "Tabloid", "A3", "A4", "A5", "A6", "Postcard", "Square", "Custom"};
inline constexpr std::array<std::string_view, 2> kOrientationNames{"Portrait", "Landscape"};
inline constexpr std::array<std::string_view, 6> kTemplateNames{"Margins", "Blank",  "TwoColumn",
                                                                "Columns", "Blocks", "Magazine"};

inline constexpr std::array<PageSize, 10> k_all_sizes{PageSize::Letter, PageSize::Legal,  PageSize::Tabloid,
                                                      PageSize::A3,     PageSize::A4,     PageSize::A5,
                                                      PageSize::A6,     PageSize::Postcard, PageSize::Square,
                                                      PageSize::Custom};

// The size's label, which is also its name in the project file.
std::string_view label(PageSize s) noexcept;
std::string_view name(PageSize s) noexcept;
std::string_view name(Orientation o) noexcept;
std::optional<PageSize> parse_page_size(std::string_view s) noexcept;
std::optional<Orientation> parse_orientation(std::string_view s) noexcept;

// Width and height in points, upright; none for Custom.
std::optional<std::pair<double, double>> dimensions(PageSize s) noexcept;
// Width and height in points of a size, taking `custom` for Custom, turned for Landscape.
std::pair<double, double> dimensions(PageSize s, std::pair<double, double> custom, Orientation o) noexcept;

// Millimetres to points (mm · 72 / 25.4, left to right).
constexpr double mm_to_pt(double mm) noexcept { return mm * 72.0 / 25.4; }

struct Margins {
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double left = 0.0;

    friend bool operator==(const Margins&, const Margins&) = default;
};

// The project-wide page layout; orientation is always the page's own.
struct PageLayout {
    PageSize size = PageSize::Letter;
    std::pair<double, double> custom{612.0, 792.0};  // width, height; used when size is Custom
    Margins margins{36.0, 36.0, 36.0, 36.0};
    bool two_sided = false;

    friend bool operator==(const PageLayout&, const PageLayout&) = default;
};

// A rectangle relative to the margin box: x, w as fractions of its width, y, h of its height.
struct RelRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    friend bool operator==(const RelRect&, const RelRect&) = default;
};

// A body rectangle in points: origin, width and height.
struct BodyRect {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;

    friend bool operator==(const BodyRect&, const BodyRect&) = default;
};

struct PageTemplate {
    struct Margins {  // one body frame filling the margin box
        friend bool operator==(const Margins&, const Margins&) = default;
    };
    struct Blank {  // no body frames
        friend bool operator==(const Blank&, const Blank&) = default;
    };
    struct TwoColumn {
        friend bool operator==(const TwoColumn&, const TwoColumn&) = default;
    };
    struct Columns {
        std::uint8_t n = 1;
        friend bool operator==(const Columns&, const Columns&) = default;
    };
    struct Blocks {
        std::uint8_t n = 0;  // entries of `rects` in use
        std::array<RelRect, 8> rects{};
        friend bool operator==(const Blocks&, const Blocks&) = default;
    };
    struct Magazine {  // a full-width band and two columns
        friend bool operator==(const Magazine&, const Magazine&) = default;
    };
    using Kind = std::variant<Margins, Blank, TwoColumn, Columns, Blocks, Magazine>;

    Kind kind;

    PageTemplate() = default;
    PageTemplate(Margins v) : kind(v) {}
    PageTemplate(Blank v) : kind(v) {}
    PageTemplate(TwoColumn v) : kind(v) {}
    PageTemplate(Columns v) : kind(v) {}
    PageTemplate(Blocks v) : kind(v) {}
    PageTemplate(Magazine v) : kind(v) {}

    bool has_body() const noexcept { return !std::holds_alternative<Blank>(kind); }

    // Body rectangles in flow order for a page of the given size. `page_index`
    // decides where the Magazine band goes: top on even pages, bottom on odd.
    std::vector<BodyRect> body_blocks(const page::Margins& m, std::size_t page_index, double width,
                                      double height) const;

    // The template for a document imported with columns of these widths and
    // the gaps between them.
    static PageTemplate from_columns(std::span<const double> widths, std::span<const double> gaps);

    // The variant name as stored ("Margins", "Blank", "TwoColumn", "Columns", "Blocks", "Magazine").
    std::string_view name() const noexcept;
    // The template of a variant without data, by name; none for other names.
    static std::optional<PageTemplate> from_name(std::string_view s) noexcept;

    friend bool operator==(const PageTemplate&, const PageTemplate&) = default;
};

}  // namespace page

template <>
struct saved::Fields<page::Margins> {
    using M = page::Margins;
    static constexpr std::tuple list{
        key<&M::top>("top", kRequired),
        key<&M::right>("right", kRequired),
        key<&M::bottom>("bottom", kRequired),
        key<&M::left>("left", kRequired),
    };
};

// The layout has no orientation: that is each page's own.
template <>
struct saved::Fields<page::PageLayout> {
    using L = page::PageLayout;
    static constexpr std::tuple list{
        key<&L::size>("size", kRequired),
        key<&L::custom>("custom", kRequired),
        key<&L::margins>("margins", kRequired),
        key<&L::two_sided>("two_sided", kRequired),
    };
};

template <>
struct saved::Fields<page::RelRect> {
    using R = page::RelRect;
    static constexpr std::tuple list{
        key<&R::x>("x", kRequired),
        key<&R::y>("y", kRequired),
        key<&R::w>("w", kRequired),
        key<&R::h>("h", kRequired),
    };
};

// All eight rectangles are saved, also those past n.
template <>
struct saved::Fields<page::PageTemplate::Blocks> {
    using B = page::PageTemplate::Blocks;
    static constexpr std::tuple list{
        key<&B::n>("n", kRequired),
        key<&B::rects>("rects", kRequired),
    };
};

