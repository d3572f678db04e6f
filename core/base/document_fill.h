// How a closed outline is painted: a solid colour, or a linear or radial
// gradient from a start colour to an end colour with up to eight interior stops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "base/color.h"
#include "base/saved.h"
#include "base/geom.h"

namespace document {

struct GradStop {
    double off = 0.0;  // 0 at the start colour, 1 at the end colour
    color::Hsva color;

    friend bool operator==(const GradStop&, const GradStop&) = default;
};

// The interior stops of a gradient: fixed capacity 8, offsets in [0, 1],
// ascending. The invariants are kept by every mutator.
class MidStops {
public:
    static constexpr std::size_t capacity = 8;

    MidStops() = default;

    // Builds a stop list the way a reader repairs stored stops: the first 8 are
    // kept, offsets are clamped (non-finite becomes 0) and each is inserted in
    // front of the first kept stop with a strictly greater offset.
    static MidStops from_list(std::span<const GradStop> stops);

    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    bool full() const noexcept { return count_ == capacity; }
    std::span<const GradStop> stops() const noexcept { return {stops_.data(), count_}; }
    const GradStop& operator[](std::size_t i) const noexcept { return stops_[i]; }
    const GradStop* begin() const noexcept { return stops_.data(); }
    const GradStop* end() const noexcept { return stops_.data() + count_; }

    // Inserts with the reader's repair rules; returns the new stop's index, or
    // none (and changes nothing) when the list is full.
    std::optional<std::size_t> insert(GradStop stop);
    // Removes stop i; nothing happens when i is not less than the count.
    void remove(std::size_t i);
    void clear() noexcept { count_ = 0; }
    // Recolours stop i; nothing happens when i is not less than the count.
    void set_color(std::size_t i, color::Hsva c);
    // Moves stop i to offset x without ever changing the order of the stops,
    // keeping it at least 0.001 from its neighbours and from the ends.
    void set_offset(std::size_t i, double x);

    // Same count and pairwise equal stops; unused capacity takes no part.
    friend bool operator==(const MidStops& a, const MidStops& b) noexcept;

private:
    std::array<GradStop, capacity> stops_{};
    std::uint8_t count_ = 0;
};

// Gradient geometry in page coordinates; absent means the default geometry
// derived from the filled outline's bounding box.
struct LinearGeom {
    geom::Point start;
    geom::Point end;
    friend bool operator==(const LinearGeom&, const LinearGeom&) = default;
};

struct RadialGeom {
    geom::Point center;
    double radius = 0.0;
    friend bool operator==(const RadialGeom&, const RadialGeom&) = default;
};

// The geometry a gradient without its own takes from the filled outline's box: across the
// middle from left to right, or from the centre to half the diagonal (at least 1).
LinearGeom default_linear(const geom::Rect& box);
RadialGeom default_radial(const geom::Rect& box);

// At most 10 stops (start, 8 interior, end), held without allocating because
// the renderers ask for them every frame.
class StopList {
public:
    static constexpr std::size_t capacity = MidStops::capacity + 2;

    void push(GradStop s) noexcept { items_[count_++] = s; }
    std::size_t size() const noexcept { return count_; }
    const GradStop& operator[](std::size_t i) const noexcept { return items_[i]; }
    const GradStop* begin() const noexcept { return items_.data(); }
    const GradStop* end() const noexcept { return items_.data() + count_; }
    std::span<const GradStop> span() const noexcept { return {items_.data(), count_}; }

private:
    std::array<GradStop, capacity> items_{};
    std::size_t count_ = 0;
};

struct FillStyle {
    struct Solid {
        color::Hsva color;
        friend bool operator==(const Solid&, const Solid&) = default;
    };
    struct Linear {
        color::Hsva a;  // start colour
        color::Hsva b;  // end colour
        MidStops mid;
        std::optional<LinearGeom> geom;
        friend bool operator==(const Linear&, const Linear&) = default;
    };
    struct Radial {
        color::Hsva a;  // centre colour
        color::Hsva b;  // rim colour
        MidStops mid;
        std::optional<RadialGeom> geom;
        friend bool operator==(const Radial&, const Radial&) = default;
    };
    using Kind = std::variant<Solid, Linear, Radial>;

    Kind kind;

    FillStyle() = default;
    FillStyle(Solid s) : kind(s) {}
    FillStyle(Linear l) : kind(std::move(l)) {}
    FillStyle(Radial r) : kind(std::move(r)) {}

    static FillStyle solid(color::Hsva c) { return FillStyle(Solid{c}); }

    bool is_solid() const noexcept { return std::holds_alternative<Solid>(kind); }
    bool is_gradient() const noexcept { return !is_solid(); }

    // The complete stop list for a renderer: (0, colour) for a solid fill;
    // (0, a), the interior stops clamped to [0, 1], (1, b) for a gradient.
    StopList gradient_stops() const noexcept;
    // The live interior stops of a gradient, empty for a solid fill.
    std::span<const GradStop> interior_stops() const noexcept;
    // Writable interior stops of a gradient, none for a solid fill.
    MidStops* mid_stops() noexcept;

    friend bool operator==(const FillStyle&, const FillStyle&) = default;
};

}  // namespace document

template <>
struct saved::Fields<document::GradStop> {
    static constexpr std::tuple list{
        key<&document::GradStop::off>("off", kRequired),
        key<&document::GradStop::color>("color", kRequired),
    };
};

// The data of "Linear" and "Radial": the interior stops and the geometry may be left out.
template <>
struct saved::Fields<document::FillStyle::Linear> {
    using L = document::FillStyle::Linear;
    static constexpr std::tuple list{
        key<&L::a>("a", kRequired),
        key<&L::b>("b", kRequired),
        key<&L::mid>("mid"),
        key<&L::geom>("geom"),
    };
};

template <>
struct saved::Fields<document::FillStyle::Radial> {
    using R = document::FillStyle::Radial;
    static constexpr std::tuple list{
        key<&R::a>("a", kRequired),
        key<&R::b>("b", kRequired),
        key<&R::mid>("mid"),
        key<&R::geom>("geom"),
    };
};

