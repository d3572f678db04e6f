// A page-sized group of shapes rendered to a PNG picture at scale 2, as the exporters and the
// clipboard ask for pictures of graphics; the PNG encoding alone is measured beside it.
#include "render/raster.h"

#include "model/document_object.h"
#include "model/document_path.h"
#include "render/image_io.h"
#include "text/text.h"

#include <benchmark/benchmark.h>

#include "bench_main.h"

namespace {

document::Object page_group() {
    document::Group g;
    for (int i = 0; i < 200; ++i) {
        const double x = (i % 10) * 60, y = (i / 10) * 39;
        const color::Hsva c{static_cast<float>(i % 12) / 12.0f, 0.7f, 0.9f, 1.0f};
        document::FillStyle::Linear lin;
        lin.a = c;
        lin.b = color::Hsva{0.1f, 0.2f, 0.3f, 1.0f};
        const std::optional<document::FillStyle> fill =
            i % 3 == 0 ? std::optional(document::FillStyle(lin)) : std::optional(document::FillStyle::solid(c));
        auto p = i % 2 ? document::VectorPath::ellipse({x, y}, {x + 55, y + 35}, fill, c, 2)
                       : document::VectorPath::rect({x, y}, {x + 55, y + 35}, fill, c, 1.5);
        g.children.emplace_back(std::move(p));
    }
    return document::Object(std::move(g));
}

void BM_RasterizePageGroup(benchmark::State& st) {
    const text::FontLibrary fonts;
    const document::Object g = page_group();
    std::size_t bytes = 0;
    for (auto _ : st) {
        auto pic = raster::rasterize(g, fonts, {}, 2);
        bytes = pic ? pic->png.size() : 0;
        benchmark::DoNotOptimize(pic);
    }
    st.counters["png_kb"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_RasterizePageGroup)->Unit(benchmark::kMillisecond);

// Reference: encoding a picture of the same size alone.
void BM_EncodePngOfAPage(benchmark::State& st) {
    const std::uint32_t w = 1200, h = 1560;
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i / 4 / 40) * 7 + (i & 3) * 60);
    for (auto _ : st) benchmark::DoNotOptimize(image_io::encode_png(px, w, h));
}
BENCHMARK(BM_EncodePngOfAPage)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
