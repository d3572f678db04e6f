// Bilevel test images and their coded forms: CCITT strips written by libtiff's encoder, and
// embedded JBIG2 streams put together segment by segment around such a strip.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace fax_fixture {

using Bytes = std::vector<std::uint8_t>;

// A w × h picture, one byte per pixel: 1 black, 0 white. Blocks and speckles, so that rows
// differ from each other and runs of every length occur.
inline Bytes pattern(std::uint32_t w, std::uint32_t h, std::uint32_t seed = 7) {
    Bytes px(std::size_t{w} * h, 0);
    std::uint32_t s = seed;
    auto next = [&] { return s = s * 1103515245u + 12345u; };
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool block = ((x / 5 + y / 3) % 4) == 1;
            const bool speck = (next() >> 16) % 11 == 0;
            px[std::size_t{y} * w + x] = block != speck ? 1 : 0;
        }
    return px;
}

// The gray image a decoder should give: black 0, white 255.
inline Bytes gray_of(const Bytes& px, bool inverted = false) {
    Bytes g(px.size());
    for (std::size_t i = 0; i < px.size(); ++i) g[i] = (px[i] != 0) != inverted ? 0 : 255;
    return g;
}

// Rows packed most significant bit first, a set bit black.
inline Bytes packed(const Bytes& px, std::uint32_t w, std::uint32_t h) {
    const std::size_t stride = (w + 7) / 8;
    Bytes out(stride * h, 0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if (px[std::size_t{y} * w + x]) out[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return out;
}

// A one-strip bilevel TIFF file written by libtiff with this compression (2 CCITT RLE, 3 Group
// 3 with these T4 options, 4 Group 4).
inline void write_tiff(const std::string& path, const Bytes& px, std::uint32_t w, std::uint32_t h, int compression,
                       std::uint32_t t4 = 0) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    if (compression == 3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, t4);
    Bytes rows = packed(px, w, h);
    const std::size_t stride = (w + 7) / 8;
    for (std::uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, rows.data() + y * stride, y, 0);
    TIFFClose(t);
}

// The coded strip of such a file.
inline Bytes encode(const Bytes& px, std::uint32_t w, std::uint32_t h, int compression, std::uint32_t t4 = 0) {
    test_files::TempDir dir;
    const std::string path = (dir.path() / "fax.tif").string();
    write_tiff(path, px, w, h, compression, t4);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    const tmsize_t n = TIFFRawStripSize(t, 0);
    Bytes out(static_cast<std::size_t>(n));
    TIFFReadRawStrip(t, 0, out.data(), n);
    TIFFClose(t);
    return out;
}

// The bits of coded data without its end-of-line codes: the last eleven of a run of eleven or
// more zero bits, and the one after them (no code of a row holds eleven zeros in a row, but a
// row may end in zeros).
inline Bytes strip_eols(const Bytes& data) {
    std::vector<bool> bits;
    for (std::uint8_t b : data)
        for (int i = 7; i >= 0; --i) bits.push_back((b >> i) & 1);
    std::vector<bool> out;
    for (std::size_t i = 0; i < bits.size();) {
        std::size_t j = i;
        while (j < bits.size() && !bits[j]) ++j;
        if (j - i >= 11 && j < bits.size()) {
            for (; i < j - 11; ++i) out.push_back(false);
            i = j + 1;  // an end-of-line code
            continue;
        }
        for (; i < j; ++i) out.push_back(false);
        if (i < bits.size()) out.push_back(bits[i++]);
    }
    Bytes packed_bits((out.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i]) packed_bits[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return packed_bits;
}

// ---- JBIG2 -------------------------------------------------------------------------------------

inline void be32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// One segment header and its data: no referred segments, a one-byte page association.
inline Bytes segment(std::uint32_t number, std::uint8_t type, std::uint8_t page, const Bytes& data) {
    Bytes b;
    be32(b, number);
    b.push_back(type);
    b.push_back(0);  // no referred-to segments
    b.push_back(page);
    be32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// An embedded stream of one page holding an immediate generic region coded with MMR (the
// Group 4 strip of the picture), then the end of the page.
inline Bytes jbig2_page(const Bytes& px, std::uint32_t w, std::uint32_t h, std::uint32_t first_number = 0) {
    Bytes info;
    be32(info, w);
    be32(info, h);
    be32(info, 0);
    be32(info, 0);
    info.push_back(0);  // flags: default pixel white
    info.push_back(0);  // no striping
    info.push_back(0);
    Bytes region;
    be32(region, w);
    be32(region, h);
    be32(region, 0);
    be32(region, 0);
    region.push_back(0);  // combined by OR
    region.push_back(1);  // MMR
    const Bytes mmr = encode(px, w, h, 4);
    region.insert(region.end(), mmr.begin(), mmr.end());
    Bytes out = segment(first_number, 48, 1, info);
    const Bytes r = segment(first_number + 1, 38, 1, region);
    out.insert(out.end(), r.begin(), r.end());
    const Bytes end = segment(first_number + 2, 49, 1, {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

}  // namespace fax_fixture
