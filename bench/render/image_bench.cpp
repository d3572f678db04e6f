// Decoding placed photos: a 24-megapixel RGB JPEG and the same size in CMYK, against libjpeg's
// own decode of the RGB file into a buffer (the floor for any decoder built on it).
#include "render/image_io.h"

#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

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

}  // namespace

PAGERA_BENCHMARK_MAIN()
