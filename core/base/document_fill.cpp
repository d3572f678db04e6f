/*
 * Keeps a gradient's interior stops sorted in a fixed array and turns any fill into one flat stop
 * list. Edits go through insert, remove and the setters, which hold the order, so gradient_stops
 * can append the stops as they stand between the start and end colours.
 */
#include "base/document_fill.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace document {

MidStops MidStops::from_list(std::span<const GradStop> stops) {
    MidStops m;
    for (const GradStop& s : stops) {
        if (!m.insert(s)) break;
    }
    return m;
}

std::optional<std::size_t> MidStops::insert(GradStop stop) {
    if (full()) return std::nullopt;
    stop.off = std::isfinite(stop.off) ? std::clamp(stop.off, 0.0, 1.0) : 0.0;
    // Equal offsets are passed over, so a new stop at 0.5 lands behind those already at 0.5.
    std::size_t at = 0;
    while (at < count_ && !(stops_[at].off > stop.off)) ++at;
    // Shifting from the back moves each stop before its slot is overwritten.
    for (std::size_t k = count_; k > at; --k) stops_[k] = stops_[k - 1];
    stops_[at] = stop;
    ++count_;
    return at;
}

void MidStops::remove(std::size_t i) {
    if (i >= count_) return;
    for (std::size_t k = i; k + 1 < count_; ++k) stops_[k] = stops_[k + 1];
    stops_[count_ - 1] = GradStop{};
    --count_;
}

void MidStops::set_color(std::size_t i, color::Hsva c) {
    if (i < count_) stops_[i].color = c;
}

void MidStops::set_offset(std::size_t i, double x) {
    if (i >= count_) return;
    const double lo = i == 0 ? 0.0 : stops_[i - 1].off;
    const double hi = i + 1 == count_ ? 1.0 : stops_[i + 1].off;
    const double min = lo + 0.001, max = hi - 0.001;
    // Neighbours 0.002 or less apart leave no room for both margins, and std::clamp needs min <=
    // max. Between 0.4 and 0.401 the stop goes to 0.4005.
    if (!std::isfinite(x) || min >= max) stops_[i].off = (lo + hi) / 2.0;
    else stops_[i].off = std::clamp(x, min, max);
}

bool operator==(const MidStops& a, const MidStops& b) noexcept {
    return std::ranges::equal(a.stops(), b.stops());
}

StopList FillStyle::gradient_stops() const noexcept {
    StopList out;
    std::visit(
        [&](const auto& f) {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, Solid>) {
                out.push({0.0, f.color});
            } else {
                // push does not check capacity; 1 + 8 + 1 stops just fit.
                out.push({0.0, f.a});
                for (const GradStop& s : f.mid) out.push({std::clamp(s.off, 0.0, 1.0), s.color});
                out.push({1.0, f.b});
            }
        },
        kind);
    return out;
}

std::span<const GradStop> FillStyle::interior_stops() const noexcept {
    if (const auto* l = std::get_if<Linear>(&kind)) return l->mid.stops();
    if (const auto* r = std::get_if<Radial>(&kind)) return r->mid.stops();
    return {};
}

// The pointer refers into kind, so assigning another kind of fill invalidates it.
MidStops* FillStyle::mid_stops() noexcept {
    if (auto* l = std::get_if<Linear>(&kind)) return &l->mid;
    if (auto* r = std::get_if<Radial>(&kind)) return &r->mid;
    return nullptr;
}

LinearGeom default_linear(const geom::Rect& b) {
    const double my = (b.y0 + b.y1) / 2;
    return {{b.x0, my}, {b.x1, my}};
}

RadialGeom default_radial(const geom::Rect& b) {
    // A 30 by 40 box gives 50 / 2 = 25.
    return {b.center(), std::max(std::hypot(b.x1 - b.x0, b.y1 - b.y0) / 2, 1.0)};
}

}  // namespace document
