#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "render/image_io.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Noise over bands of flat colour: stripes of very different deflated sizes, so that workers
// finish them out of order and each must still join the file in its place.
Bytes banded_noise(std::uint32_t w, std::uint32_t h) {
    Bytes px(std::size_t{w} * h * 4);
    std::uint32_t seed = w * 31u + h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < std::size_t{w} * 4; ++x) {
            seed = seed * 1664525u + 1013904223u;
            px[std::size_t{y} * w * 4 + x] = (y / 40) % 2 ? static_cast<std::uint8_t>(seed >> 24) : std::uint8_t{90};
        }
    return px;
}

// Each size runs on several workers, whatever the machine, and must decode (chunk checksums
// included) to the same pixels, in the same file as one worker writes.
TEST(PdfImportPngJoin, StripesFinishedOutOfOrderMakeTheSamePicture) {
    struct Case {
        std::uint32_t w, h;
        int workers;
    };
    const Case cases[] = {{1200, 900, 4}, {777, 1301, 3}, {4000, 37, 2}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        const Bytes rgba = banded_noise(c.w, c.h);
        Bytes png, alone;
        tbb::task_arena arena(c.workers), one(1);
        arena.execute([&] { png = pdf_import::encode_png(rgba, c.w, c.h); });
        one.execute([&] { alone = pdf_import::encode_png(rgba, c.w, c.h); });
        ASSERT_FALSE(png.empty()) << name;
        EXPECT_TRUE(png == alone) << name;
        const auto back = image_io::decode(png);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->width, c.w) << name;
        EXPECT_EQ(back->height, c.h) << name;
        EXPECT_TRUE(*back->rgba == rgba) << name;
    }
}

}  // namespace
