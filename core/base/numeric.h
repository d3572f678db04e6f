// Small numeric helpers shared by the whole core.
//
// Converting a NaN or out-of-range floating-point value to an integer is
// undefined behaviour in C++, and so is narrowing a double that does not fit
// into a float. Every such conversion in the program goes through these
// helpers, which saturate instead.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace numeric {

namespace detail {

// 2^digits of I as an exact F: the first value above I's maximum that F holds
// exactly (I's maximum itself may not be representable, e.g. INT32_MAX in float).
template <std::integral I, std::floating_point F>
constexpr F int_upper_bound() {
    F v = 1;
    for (int i = 0; i < std::numeric_limits<I>::digits; ++i) v *= 2;
    return v;
}

}  // namespace detail

// Truncates toward zero like a cast, but clamps to I's range; NaN gives 0.
template <std::integral I, std::floating_point F>
constexpr I saturating_cast(F x) noexcept {
    if (x != x) return 0;
    // I's minimum is 0 or -2^digits, both exact in F.
    constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
    constexpr F hi = detail::int_upper_bound<I, F>();
    if (x <= lo) return std::numeric_limits<I>::min();
    if (x >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(x);
}

// floor, then saturate; NaN gives 0.
template <std::integral I, std::floating_point F>
I saturating_floor(F x) noexcept {
    return saturating_cast<I>(std::floor(x));
}

// Rounds half away from zero, then saturates; NaN gives 0.
template <std::integral I, std::floating_point F>
I saturating_round(F x) noexcept {
    return saturating_cast<I>(std::round(x));
}

// Narrows a double to float the way IEEE hardware does: values beyond the
// float range become ±infinity, NaN stays NaN.
inline float to_f32(double x) noexcept {
    constexpr double max = std::numeric_limits<float>::max();
    if (x > max) {
        // Values that still round to FLT_MAX stay finite.
        return x < 0x1.ffffffp127 ? std::numeric_limits<float>::max()
                                  : std::numeric_limits<float>::infinity();
    }
    if (x < -max) {
        return x > -0x1.ffffffp127 ? std::numeric_limits<float>::lowest()
                                   : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(x);
}

// x − trunc(x): the fractional part with the sign of x (NaN for ±inf and NaN).
inline float fract(float x) noexcept { return x - std::trunc(x); }

// Clamp that lets NaN through unchanged instead of depending on argument order.
template <std::floating_point F>
constexpr F clamp_keep_nan(F x, F lo, F hi) noexcept {
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

}  // namespace numeric
