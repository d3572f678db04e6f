// Writing a page as SVG: 50 photos (embedded as base64) and 2,000 paths with strokes, gradients
// and shadows.
#include "bench_main.h"

#include "exchange/svg_export.h"
#include "model/document.h"
#include "render/image_io.h"
#include "text/text.h"
#include "jpeg_fixture.h"

#include <cmath>

namespace {

color::Hsva rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return color::Hsva::from_srgb(r, g, b); }

// A photo-like picture: smooth shading with fine texture, 800 × 600, about 100 kB as JPEG.
std::vector<std::uint8_t> photo(int seed) {
    constexpr int w = 800, h = 600;
    std::vector<std::uint8_t> px(std::size_t(w) * h * 3);
    // Adding one keeps the start value away from zero for seed 0. The multiplier is odd, so each
    // seed starts a different noise sequence.
    std::uint32_t state = 0x9E3779B9u * std::uint32_t(seed + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so the noise runs from -16 to 15. The low bits of
            // such a generator repeat after short periods and would show as a pattern.
            const int noise = int(state >> 27) - 16;
            std::uint8_t* p = &px[(std::size_t(y) * w + x) * 3];
            p[0] = std::uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.01 + seed)) + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(int(128 + 100 * std::cos(y * 0.013)) + noise, 0, 255));
            // Blue needs the clamp: a sum of 255 with noise 15 makes 270, which is held at 255
            // instead of wrapping to 14.
            p[2] = std::uint8_t(std::clamp((x + y + seed * 7) % 256 + noise, 0, 255));
        }
    return jpeg_fixture::encode(px, w, h, 3, 85);
}

const document::Document& page() {
    // Built on the first call and kept, so further runs of the benchmark reuse the same page.
    static const document::Document doc = [] {
        document::Document d;
        for (int i = 0; i < 50; ++i) {
            auto bytes = photo(i);
            document::ImageObject img;
            // Decoding comes before the move below, which empties the byte vector. A failed decode
            // leaves an empty image in place and raises no error.
            img.image = image_io::decode(bytes).value_or(vg::Image{});
            img.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
            img.ext = "jpg";
            // Seven photos to a row, spaced 85 by 65: photo 49 falls in column 0 of row 7, at 10,
            // 465.
            img.xform = geom::Affine{0.1, 0, 0, 0.1, 10.0 + (i % 7) * 85, 10.0 + (i / 7) * 65};
            d.objects.emplace_back(std::move(img));
        }
        for (int i = 0; i < 2000; ++i) {
            document::VectorPath p;
            // Fifty paths to a row and 40 rows: path 1999 starts at 588, 773, still inside the 612
            // × 792 page.
            const double x = (i % 50) * 12, y = 500 + (i / 50) * 7;
            for (int k = 0; k < 6; ++k)
                p.anchors.push_back({{x + k * 2, y + (k % 2) * 5}, geom::Point{x + k * 2 - 1, y}, geom::Point{x + k * 2 + 1, y + 3}});
            p.closed = i % 2 == 0;
            // The fills go round in threes: solid, gradient, none. The cast wraps the red value,
            // so path 300 gets 44.
            if (i % 3 == 0) p.fill = document::FillStyle::solid(rgb(std::uint8_t(i), 100, 200));
            else if (i % 3 == 1) p.fill = document::FillStyle(document::FillStyle::Linear{rgb(255, 0, 0), rgb(0, 0, 255), {}, std::nullopt});
            p.stroke_on = true;
            p.stroke = rgb(20, 20, 20);
            p.stroke_width = 0.5;
            if (i % 10 == 0) p.shadow = document::Shadow{};
            d.objects.emplace_back(std::move(p));
        }
        return d;
    }();
    return doc;
}

void BM_SvgExportPhotosAndPaths(benchmark::State& state) {
    // The page is fetched before the loop, which keeps the making and encoding of the photos out
    // of the timing.
    const document::Document& d = page();
    const text::FontLibrary fonts;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string svg = svg_io::export_svg(d, fonts, 612, 792);
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    state.counters["svg_MB"] = double(bytes) / (1 << 20);
}
BENCHMARK(BM_SvgExportPhotosAndPaths)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
