// Decoding placed photos: a 24-megapixel RGB JPEG and the same size in CMYK, against libjpeg's
// own decode of the RGB file into a buffer (the floor for any decoder built on it); a switch to
// a page of photos; the first frame of a page of photos kept as their files.
#include "render/image_io.h"

#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "base/vg.h"
#include "model/document_object.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes make_jpeg(int w, int h, int comps) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = comps;
    c.in_color_space = comps == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * comps);
    while (c.next_scanline < c.image_height) {
        const unsigned y = c.next_scanline;
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < comps; ++k)
                row[static_cast<std::size_t>(x) * comps + k] = static_cast<std::uint8_t>((x * (k + 1) + y * 3) >> 3);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

const Bytes& rgb24() {
    static const Bytes b = make_jpeg(6000, 4000, 3);
    return b;
}
const Bytes& cmyk24() {
    static const Bytes b = make_jpeg(6000, 4000, 4);
    return b;
}

void BM_DecodeJpeg24MP(benchmark::State& st) {
    const Bytes& b = rgb24();  // made before timing
    for (auto _ : st) benchmark::DoNotOptimize(image_io::decode(b));
}
BENCHMARK(BM_DecodeJpeg24MP)->Unit(benchmark::kMillisecond);

void BM_DecodeCmykJpeg24MP(benchmark::State& st) {
    const Bytes& b = cmyk24();
    for (auto _ : st) benchmark::DoNotOptimize(image_io::decode(b));
}
BENCHMARK(BM_DecodeCmykJpeg24MP)->Unit(benchmark::kMillisecond);

// Reference: libjpeg alone into a new buffer, as any decode must give a new picture.
void BM_LibjpegAlone24MP(benchmark::State& st) {
    const Bytes& b = rgb24();
    for (auto _ : st) {
        std::vector<std::uint8_t> px(std::size_t{6000} * 4000 * 4);
        jpeg_decompress_struct d{};
        jpeg_error_mgr err{};
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, b.data(), b.size());
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height) {
            JSAMPROW r = px.data() + std::size_t{d.output_scanline} * 6000 * 4;
            jpeg_read_scanlines(&d, &r, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_LibjpegAlone24MP)->Unit(benchmark::kMillisecond);

// A switch to a page holding 20 photos of 2 megapixels: the frame loop gives them fresh ids
// (copying their pixels), and the first frame draws them all, which makes their surfaces.
void BM_SwitchToPageWith20Photos(benchmark::State& st) {
    std::vector<document::Object> page;
    for (int i = 0; i < 20; ++i) {
        document::ImageObject img;
        img.image.width = 1600;
        img.image.height = 1200;
        img.image.rgba = std::make_shared<const Bytes>(std::size_t(1600) * 1200 * 4, std::uint8_t(40 + i));
        img.image.id = vg::next_image_id();
        // 120 × 90 points each, in five rows of four.
        img.xform = geom::Affine::translate(36 + 135.0 * (i % 4), 36 + 140.0 * (i / 4)) * geom::Affine::scale(0.075);
        page.push_back(document::Object(std::move(img)));
    }
    vg::CairoRenderer renderer;
    const vg::RenderTarget target{1224, 1584, {1, 1, 1, 1}, geom::Affine::scale(2)};
    const bool draw = st.range(0) != 0, switch_pages = st.range(0) != 2;
    for (auto _ : st) {
        if (switch_pages) image_io::refresh_image_ids(page);
        if (!draw) continue;
        vg::Scene scene;
        for (const document::Object& o : page)
            if (const auto* img = o.get_if<document::ImageObject>()) scene.draw_image(img->image, img->xform);
        renderer.invalidate();
        renderer.render(scene, target);
        benchmark::DoNotOptimize(renderer.raster().pixels.data());
    }
    st.counters["cached_images"] = double(renderer.cached_images());
}
// Arg 0: the new ids alone; 1: with the first frame drawn; 2: a later frame of the same page.
BENCHMARK(BM_SwitchToPageWith20Photos)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The first frame of a page of 20 photos kept as their JPEG files (1600 × 1200 each), drawn at
// 240 × 180 pixels: the renderer decodes each at a quarter of its size. Arg 1 makes each whole
// before drawing, as the renderer did before it could ask for a smaller decode.
void BM_FirstDrawOfPhotoFiles(benchmark::State& st) {
    const auto file = std::make_shared<const Bytes>(make_jpeg(1600, 1200, 3));
    const bool whole = st.range(0) != 0;
    vg::CairoRenderer renderer;
    const vg::RenderTarget target{1224, 1584, {1, 1, 1, 1}, geom::Affine::scale(2)};
    for (auto _ : st) {
        vg::Scene scene;
        for (int i = 0; i < 20; ++i) {
            const auto img = image_io::deferred(file);  // pixels of their own, not made yet
            if (!img) st.SkipWithError("no picture");
            if (whole) benchmark::DoNotOptimize(img->rgba.get());
            scene.draw_image(*img, geom::Affine::translate(36 + 135.0 * (i % 4), 36 + 140.0 * (i / 4)) *
                                       geom::Affine::scale(0.075));
        }
        renderer.render(scene, target);
        benchmark::DoNotOptimize(renderer.raster().pixels.data());
    }
}
BENCHMARK(BM_FirstDrawOfPhotoFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
