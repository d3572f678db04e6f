// A page as pdftoppm renders it (72 dpi, grey) and as the program draws it, and how far the two
// differ: over 4 × 4 blocks, since glyph edges fall on other pixels in two rasterisers.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/vg.h"
#include "model/document.h"
#include "render/scene_build.h"
#include "text/text.h"

namespace raster_fixture {

struct Grey {
    int width = 0, height = 0;
    std::vector<std::uint8_t> px;  // row by row
    int at(int x, int y) const { return px[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Colour, for what grey levels cannot tell apart (a blue ink and a grey of its darkness).
struct Rgb {
    int width = 0, height = 0;
    std::vector<std::uint8_t> px;  // red, green, blue a pixel, row by row

    // The mean red, green and blue over the pixels x0 ≤ x < x1, y0 ≤ y < y1.
    std::array<double, 3> mean(int x0, int y0, int x1, int y1) const {
        std::array<double, 3> sum{};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[std::size_t(c)] += px[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3 + std::size_t(c)];
        const double n = double(std::max(0, x1 - x0)) * double(std::max(0, y1 - y0));
        for (double& v : sum) v = n > 0 ? v / n : 0;
        return sum;
    }
};

inline Grey grey_of(const Rgb& c) {
    Grey g{c.width, c.height, {}};
    g.px.resize(std::size_t(c.width) * c.height);
    for (std::size_t i = 0; i < g.px.size(); ++i)
        g.px[i] = static_cast<std::uint8_t>((c.px[3 * i] + c.px[3 * i + 1] + c.px[3 * i + 2]) / 3);
    return g;
}

// The pixels of a binary PPM (P6, maxval 255).
inline std::optional<Rgb> read_ppm(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Rgb c;
    if (!(in >> magic >> c.width >> c.height >> maxval) || magic != "P6" || maxval != 255)
        return std::nullopt;
    in.get();
    c.px.resize(std::size_t(c.width) * c.height * 3);
    if (!in.read(reinterpret_cast<char*>(c.px.data()), static_cast<std::streamsize>(c.px.size())))
        return std::nullopt;
    return c;
}

// Page `page` of the PDF as pdftoppm renders it at 72 dpi, in colour; none when pdftoppm is not
// installed or fails.
inline std::optional<Rgb> pdftoppm_rgb(const std::vector<std::uint8_t>& pdf, int page = 1) {
    namespace fs = std::filesystem;
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) return std::nullopt;
    const fs::path dir =
        fs::temp_directory_path() / ("pagera-raster-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream f(dir / "in.pdf", std::ios::binary);
        f.write(reinterpret_cast<const char*>(pdf.data()),
                static_cast<std::streamsize>(pdf.size()));
    }
    const std::string n = std::to_string(page);
    const std::string cmd = "pdftoppm -f " + n + " -l " + n + " -r 72 -singlefile '" +
                            (dir / "in.pdf").string() + "' '" + (dir / "page").string() +
                            "' >/dev/null 2>&1";
    std::optional<Rgb> out;
    if (std::system(cmd.c_str()) == 0) out = read_ppm(dir / "page.ppm");
    fs::remove_all(dir);
    return out;
}

// The same as grey levels.
inline std::optional<Grey> pdftoppm(const std::vector<std::uint8_t>& pdf, int page = 1) {
    const auto c = pdftoppm_rgb(pdf, page);
    if (!c) return std::nullopt;
    return grey_of(*c);
}

// The page drawn by the program at one pixel a point, over white, with `masters` behind it as
// the window draws them.
inline Rgb draw_rgb(const document::Document& doc, const text::FontLibrary& fonts, int width,
                    int height, const scene_build::MasterObjects& masters = {}) {
    document::Document page = doc;
    const auto embedded = page.embedded_font_data();
    document::relayout_doc_body(page, fonts, embedded);
    vg::Scene scene;
    scene_build::append_page(scene, page, fonts, scene_build::PageView{}, masters);
    const vg::Raster r =
        vg::render_to_raster(scene, vg::RenderTarget{width, height, vg::Color{1, 1, 1, 1}, {}});
    Rgb c{r.width, r.height, {}};
    c.px.resize(std::size_t(r.width) * r.height * 3);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            // Native-order ARGB, opaque over the white base.
            std::uint32_t v = 0;
            std::memcpy(&v, &r.pixels[std::size_t(y) * r.stride + std::size_t(x) * 4], 4);
            std::uint8_t* out = &c.px[(std::size_t(y) * r.width + x) * 3];
            out[0] = static_cast<std::uint8_t>(v >> 16), out[1] = static_cast<std::uint8_t>(v >> 8),
            out[2] = static_cast<std::uint8_t>(v);
        }
    return c;
}

// The same as grey levels.
inline Grey draw(const document::Document& doc, const text::FontLibrary& fonts, int width,
                 int height, const scene_build::MasterObjects& masters = {}) {
    return grey_of(draw_rgb(doc, fonts, width, height, masters));
}

struct Difference {
    std::size_t blocks = 0, differ = 0;     // 4 × 4 blocks, and those whose mean grey is 48 apart
    std::size_t inked = 0;                  // blocks with a dark pixel in either
    double dark_ours = 0, dark_theirs = 0;  // pixels darker than mid-grey
    // The centres of the ink, each pixel weighed by its darkness: where an edge pixel falls
    // against mid-grey depends on the rasteriser's coverage, and over a line of small glyphs that
    // alone moves the dark pixels' centre by pixels.
    double x_ours = 0, y_ours = 0, x_theirs = 0, y_theirs = 0;
};

// Compares two rasters of one size, leaving a 4-pixel border out.
inline Difference compare(const Grey& ours, const Grey& theirs) {
    Difference d;
    double xo = 0, yo = 0, xt = 0, yt = 0, ink_ours = 0, ink_theirs = 0;
    for (int by = 4; by + 4 < ours.height - 4; by += 4)
        for (int bx = 4; bx + 4 < ours.width - 4; bx += 4) {
            int so = 0, st = 0;
            bool ink = false;
            for (int y = by; y < by + 4; ++y)
                for (int x = bx; x < bx + 4; ++x) {
                    const int g = ours.at(x, y), t = theirs.at(x, y);
                    so += g;
                    st += t;
                    if (g < 128) d.dark_ours += 1;
                    if (t < 128) d.dark_theirs += 1;
                    ink_ours += 255 - g, xo += (255 - g) * x, yo += (255 - g) * y;
                    ink_theirs += 255 - t, xt += (255 - t) * x, yt += (255 - t) * y;
                    ink = ink || g < 128 || t < 128;
                }
            ++d.blocks;
            if (ink) ++d.inked;
            if (std::abs(so - st) / 16 > 48) ++d.differ;
        }
    if (ink_ours > 0) d.x_ours = xo / ink_ours, d.y_ours = yo / ink_ours;
    if (ink_theirs > 0) d.x_theirs = xt / ink_theirs, d.y_theirs = yt / ink_theirs;
    return d;
}

// Whether our drawing passes for pdftoppm's: few inked blocks differ, and the ink is as much and
// centred within a pixel.
inline bool alike(const Difference& d) {
    return d.differ <= d.inked / 20 &&
           std::abs(d.dark_ours - d.dark_theirs) <= 0.15 * d.dark_theirs &&
           std::abs(d.x_ours - d.x_theirs) <= 1 && std::abs(d.y_ours - d.y_theirs) <= 1;
}

}  // namespace raster_fixture
