#include "platform/icon.h"

#include "base/vg.h"

#include <cstring>

namespace platform {

namespace {

geom::BezPath rounded_rect(double x0, double y0, double x1, double y1, double r) {
    constexpr double k = 0.5522847498307936;
    geom::BezPath p;
    p.move_to({x0 + r, y0});
    p.line_to({x1 - r, y0});
    p.curve_to({x1 - r + r * k, y0}, {x1, y0 + r - r * k}, {x1, y0 + r});
    p.line_to({x1, y1 - r});
    p.curve_to({x1, y1 - r + r * k}, {x1 - r + r * k, y1}, {x1 - r, y1});
    p.line_to({x0 + r, y1});
    p.curve_to({x0 + r - r * k, y1}, {x0, y1 - r + r * k}, {x0, y1 - r});
    p.line_to({x0, y0 + r});
    p.curve_to({x0, y0 + r - r * k}, {x0 + r - r * k, y0}, {x0 + r, y0});
    p.close_path();
    return p;
}

}  // namespace

std::vector<std::uint8_t> make_icon_rgba(int size) {
    // Drawn on a 256-unit grid: a blue tile with a page, a folded corner,
    // lines of text and a curve across it.
    vg::Scene s;
    const auto none = std::nullopt;
    vg::LinearGradient tile{{0, 0}, {0, 256}, {{0, vg::Color::rgb8(64, 132, 240)}, {1, vg::Color::rgb8(30, 84, 196)}}};
    s.fill(vg::FillRule::NonZero, {}, tile, none, rounded_rect(8, 8, 248, 248, 44));

    geom::BezPath page;
    page.move_to({70, 40});
    page.line_to({160, 40});
    page.line_to({196, 76});
    page.line_to({196, 216});
    page.line_to({70, 216});
    page.close_path();
    s.fill(vg::FillRule::NonZero, {}, vg::Color::rgb8(255, 255, 255), none, page);
    geom::BezPath fold;
    fold.move_to({160, 40});
    fold.line_to({160, 76});
    fold.line_to({196, 76});
    fold.close_path();
    s.fill(vg::FillRule::NonZero, {}, vg::Color::rgb8(200, 214, 240), none, fold);

    const vg::Color ink = vg::Color::rgb8(60, 70, 90);
    for (int i = 0; i < 4; ++i) {
        const double y = 96 + i * 22;
        const double x1 = i == 3 ? 140 : 176;
        s.fill(vg::FillRule::NonZero, {}, ink, none, rounded_rect(88, y, x1, y + 8, 4));
    }
    geom::BezPath curve;
    curve.move_to({50, 200});
    curve.curve_to({100, 140}, {160, 250}, {214, 170});
    s.stroke({.width = 14, .cap = vg::Cap::Round}, {}, vg::Color::rgb8(255, 170, 40), none, curve);

    const double scale = size / 256.0;
    const vg::Raster r = vg::render_to_raster(s, {size, size, {0, 0, 0, 0}, geom::Affine::scale(scale)});
    std::vector<std::uint8_t> out(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint32_t v;
            std::memcpy(&v, r.pixels.data() + std::size_t(y) * r.stride + x * 4, 4);
            const std::uint32_t a = v >> 24;
            auto un = [a](std::uint32_t c) { return a ? std::uint8_t((c * 255 + a / 2) / a) : 0; };
            std::uint8_t* d = &out[(std::size_t(y) * size + x) * 4];
            d[0] = un(v >> 16 & 255);
            d[1] = un(v >> 8 & 255);
            d[2] = un(v & 255);
            d[3] = std::uint8_t(a);
        }
    return out;
}

}  // namespace platform
