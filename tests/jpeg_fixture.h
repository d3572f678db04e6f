// JPEG files made with TurboJPEG: gray, RGB, or CMYK as Adobe stores it (255 for no ink, and
// the file marked so).
#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <vector>

namespace jpeg_fixture {

// w × h pixels of n components (1, 3 or 4), row by row; empty when the encoder fails.
inline std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& px, int w, int h, int n, int quality = 100) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int format = n == 4 ? TJPF_CMYK : n == 3 ? TJPF_RGB : TJPF_GRAY;
    const int failed = tjCompress2(tj, px.data(), w, 0, h, format, &out, &size, n == 1 ? TJSAMP_GRAY : TJSAMP_444,
                                   quality, 0);
    std::vector<std::uint8_t> b;
    if (!failed) b.assign(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return b;
}

// A grey JPEG of 16 × 8 pixels: its left half `left`, its right half white.
inline std::vector<std::uint8_t> grey_halves(std::uint8_t left) {
    const int w = 16, h = 8;
    std::vector<std::uint8_t> px(std::size_t{w} * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[std::size_t(y) * w + x] = x < w / 2 ? left : 255;
    return encode(px, w, h, 1);
}

}  // namespace jpeg_fixture
