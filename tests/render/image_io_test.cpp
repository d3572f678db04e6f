/*
 * Checks how image_io turns PNG and JPEG bytes into RGBA pixels, both at once through decode and
 * later through deferred. The pictures are built in memory by make_png, make_jpeg and huge_png,
 * and some are then cut or patched at known byte offsets to make damaged or oversized input.
 * Results are compared through pixel or byte for byte, exactly for PNG and with tolerances where
 * JPEG loss matters. Tests of deferred pictures depend on the order of their checks: testing rgba
 * as a condition or dereferencing it decodes the picture, so ready() and reduced() are asked
 * first.
 */
#include "render/image_io.h"

#include "model/document_object.h"
#include "jpeg_fixture.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- Encoders for the fixtures ----------------------------------------------------------------

void png_append(png_structp png, png_bytep data, png_size_t n) {
    // The io pointer is the Bytes that make_png hands to png_set_write_fn. libpng delivers the
    // file in many small pieces, so each call appends to what is already there.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Has to exist although it does nothing: given no flush function, libpng falls back to one that
// treats the io pointer as a FILE, and here it points to a vector.
void png_flush(png_structp) {}

// A w × h PNG of the given colour type and bit depth; `sample` gives each row's raw bytes.
Bytes make_png(std::uint32_t w, std::uint32_t h, int color_type, int depth, const Bytes& row,
               const std::vector<png_color>& palette = {}) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so the jump target is set before the first call
    // that can fail. A fixture that cannot be encoded ends the whole test program.
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, png_append, png_flush);
    png_set_IHDR(png, info, w, h, depth, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that precede the
    // pixel data.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    // The same row is written h times, so every fixture is constant from top to bottom. The row
    // must hold a full line of w pixels at the given type and depth, for example 12 bytes for 4
    // RGB pixels at 8 bits.
    for (std::uint32_t y = 0; y < h; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A w × h JPEG of solid samples (1, 3 or 4 components); `adobe` chooses whether a CMYK file
// carries the Adobe segment.
Bytes make_jpeg(int w, int h, int comps, const std::uint8_t* sample, bool adobe = true) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The standard error manager prints a message and exits the process, so no error is handled
    // further down.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates and grows the memory itself. The caller owns the final
    // block, and mem and size are only settled once jpeg_finish_compress has run.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = comps;
    c.in_color_space = comps == 1 ? JCS_GRAYSCALE : comps == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space, so that is set first. They also overwrite the quality
    // and the Adobe flag, so both are set afterwards; for CMYK the default is to write the
    // segment.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    if (comps == 4) c.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * comps);
    for (int x = 0; x < w; ++x) std::memcpy(&row[static_cast<std::size_t>(x) * comps], sample, comps);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // Copy the bytes out before freeing: jpeg_destroy_compress releases libjpeg's own state but
    // not this buffer.
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

// A valid one-pixel PNG whose header declares 100 000 × 100 000 pixels, with no data behind them.
Bytes huge_png() {
    Bytes png = make_png(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3});
    // IHDR's width and height sit at bytes 16 and 20; its checksum is recomputed so the header
    // stays valid.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        // Most significant byte first, as PNG stores its integers: 100000 is 0x000186A0 and
        // becomes 00 01 86 A0.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(16, 100000);
    put32(20, 100000);
    // Must come after both sizes are patched. The checksum covers the chunk's type and data, 4 +
    // 13 = 17 bytes from offset 12, and is stored right behind them at 12 + 17 = 29.
    put32(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// Takes a pixel index, not a byte offset: pixel 2 is read from bytes 8 to 11. The image must have
// pixels, and i must be below width × height.
std::array<std::uint8_t, 4> pixel(const vg::Image& img, std::size_t i = 0) {
    const auto& p = *img.rgba;
    return {p[i * 4], p[i * 4 + 1], p[i * 4 + 2], p[i * 4 + 3]};
}

// ---- Tests -------------------------------------------------------------------------------------

TEST(ImageDecode, PngKindsBecomeRgba) {
    using Px = std::array<std::uint8_t, 4>;
    struct Case { const char* what; Bytes file; Px first; };
    // The 16-bit case shows that the low byte is dropped, not rounded: 0x34FF gives 0x34, where
    // scaling to 8 bits would give 0x35. In the palette case the first index is 1, so the second
    // colour is expected.
    const Case cases[] = {
        {"grey", make_png(3, 2, PNG_COLOR_TYPE_GRAY, 8, {10, 20, 30}), {10, 10, 10, 255}},
        {"grey+alpha", make_png(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 128, 60, 0}), {50, 50, 50, 128}},
        {"16-bit rgb", make_png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x00, 0x34, 0xFF, 0x56, 0x80}), {0x12, 0x34, 0x56, 255}},
        {"palette", make_png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{1, 2, 3}, {200, 100, 50}}), {200, 100, 50, 255}},
        {"rgba", make_png(1, 1, PNG_COLOR_TYPE_RGBA, 8, {9, 8, 7, 6}), {9, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        const auto img = image_io::decode(c.file);
        ASSERT_TRUE(img) << c.what;
        EXPECT_EQ(img->rgba->size(), std::size_t{img->width} * img->height * 4) << c.what;
        EXPECT_EQ(pixel(*img), c.first) << c.what;
        EXPECT_NE(img->id, 0u);
    }
}

TEST(ImageDecode, OtherFormatsAndDamageGiveNone) {
    const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
    // A complete one-pixel, 24-bit BMP of 30 bytes, so it is refused for its format and not for
    // being damaged.
    const Bytes bmp{'B', 'M', 30, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0, 0, 0, 255, 0};
    Bytes png = make_png(4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(12, 7));
    const Bytes truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    for (const Bytes& b : {gif, bmp, truncated, Bytes{}, Bytes{0xFF, 0xD8, 0xFF}})
        EXPECT_FALSE(image_io::decode(b));
}

TEST(ImageDecode, HugeDeclaredSizeIsRefusedBeforeDecoding) {
    EXPECT_FALSE(image_io::decode(huge_png()));
    const std::uint8_t grey = 128;
    Bytes jpg = make_jpeg(8, 8, 1, &grey);
    // The frame header's height and width follow its marker, length and precision.
    for (std::size_t i = 2; i + 8 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            // Height and width both become 65535, the most their two bytes can hold. As RGBA that
            // would take about 17 GB.
            jpg[i + 5] = 0xFF, jpg[i + 6] = 0xFF, jpg[i + 7] = 0xFF, jpg[i + 8] = 0xFF;
            break;
        }
    EXPECT_FALSE(image_io::decode(jpg));
}

TEST(ImageDecode, JpegComponentsAndColours) {
    const std::uint8_t grey = 90, rgb[3] = {200, 40, 40}, inks[4] = {0, 0, 0, 0};
    const Bytes g = make_jpeg(8, 8, 1, &grey), c = make_jpeg(8, 8, 3, rgb), k = make_jpeg(8, 8, 4, inks);
    EXPECT_EQ(image_io::jpeg_components(g), 1);
    EXPECT_EQ(image_io::jpeg_components(c), 3);
    EXPECT_EQ(image_io::jpeg_components(k), 4);
    EXPECT_EQ(image_io::jpeg_components(make_png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {1})), 0);
    // Cut before the frame header.
    std::size_t sof = 0;
    for (std::size_t i = 2; i + 1 < c.size(); ++i)
        if (c[i] == 0xFF && c[i + 1] == 0xC0) { sof = i; break; }
    ASSERT_GT(sof, 0u);
    // The cut keeps the frame marker and its length, four bytes in all. The component count is the
    // tenth byte of the segment, so it is gone and the answer is 0.
    EXPECT_EQ(image_io::jpeg_components(Bytes(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(sof + 4))), 0);

    const auto gi = image_io::decode(g);
    ASSERT_TRUE(gi);
    // JPEG is lossy even at quality 100, and colour also passes through a conversion to YCbCr and
    // back, so the values are compared within a small range.
    EXPECT_NEAR(pixel(*gi)[0], 90, 2);
    EXPECT_EQ(pixel(*gi)[3], 255);
    const auto ci = image_io::decode(c);
    ASSERT_TRUE(ci);
    EXPECT_NEAR(pixel(*ci)[0], 200, 3);
    EXPECT_NEAR(pixel(*ci)[1], 40, 3);
    EXPECT_FALSE(image_io::decode_cmyk_jpeg(c));  // only four components
}

TEST(ImageDecode, CmykJpegsWithAndWithoutTheAdobeSegment) {
    const std::uint8_t stored[4] = {255, 255, 255, 255};
    const Bytes adobe = make_jpeg(8, 8, 4, stored, true), plain = make_jpeg(8, 8, 4, stored, false);
    const auto a = image_io::decode_cmyk_jpeg(adobe), p = image_io::decode_cmyk_jpeg(plain);
    ASSERT_TRUE(a && p);
    // Adobe's stored 255 means no ink: white. Without the segment it is full ink.
    EXPECT_EQ(pixel(*a), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    // The same colour that CmykToRgbTable expects for all four inks at 255. The picture is one
    // flat colour stored at quality 100, so an exact comparison holds.
    EXPECT_EQ(pixel(*p), (std::array<std::uint8_t, 4>{6, 6, 12, 255}));
    // decode takes CMYK files too.
    const auto d = image_io::decode(plain);
    ASSERT_TRUE(d);
    EXPECT_EQ(pixel(*d), pixel(*p));
}

TEST(ImageDecode, AdobeSegmentAfterTheScanIsNotFound) {
    const std::uint8_t stored[4] = {255, 255, 255, 255};
    Bytes f = make_jpeg(8, 8, 4, stored, false);
    // Insert an Adobe APP14 just after the start-of-scan segment's header: inside the scan data.
    std::size_t sos = 0;
    for (std::size_t i = 2; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == 0xDA) { sos = i; break; }
    ASSERT_GT(sos, 0u);
    // The length 0x000E counts itself and what follows: 2 + 5 letters + 7 bytes = 14, so the whole
    // segment with its marker is 16 bytes. The last byte, 0, declares that the components have no
    // colour transform.
    const Bytes app14{0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
    Bytes before = f;
    // Inserting at the index of the scan marker puts the segment in front of it, where it still
    // belongs to the headers.
    before.insert(before.begin() + static_cast<std::ptrdiff_t>(sos), app14.begin(), app14.end());
    const auto found = image_io::decode_cmyk_jpeg(before);
    ASSERT_TRUE(found);
    EXPECT_EQ(pixel(*found)[0], 255);  // before the scan: found, inverted
    Bytes after = f;
    after.insert(after.end(), app14.begin(), app14.end());  // behind the scan and its end marker
    const auto missed = image_io::decode_cmyk_jpeg(after);
    ASSERT_TRUE(missed);
    // A red value of 6 is full ink: the samples were taken as they stand, as in a file without the
    // segment.
    EXPECT_EQ(pixel(*missed)[0], 6);
}

TEST(ImageDecode, CmykToRgbTable) {
    struct Case { std::uint8_t c, m, y, k; std::array<std::uint8_t, 3> rgb; };
    // Inks run from 0 for none to 255 for full. The mapping is not a plain complement: full cyan
    // gives (0, 185, 242) rather than (0, 255, 255), and black alone stays lighter than all four
    // inks together.
    const Case cases[] = {
        {0, 0, 0, 0, {255, 255, 255}},   {0, 0, 0, 255, {44, 46, 53}},  {255, 0, 0, 0, {0, 185, 242}},
        {0, 255, 0, 0, {251, 49, 153}},  {0, 0, 255, 0, {255, 235, 61}}, {255, 255, 255, 255, {6, 6, 12}},
    };
    for (const Case& c : cases) EXPECT_EQ(image_io::cmyk_to_rgb(c.c, c.m, c.y, c.k), c.rgb) << int(c.c) << int(c.k);
}

TEST(ImageDecode, DeferredPicturesAreDecodedWhenFirstReadAsDecodeDoes) {
    const std::uint8_t grey = 90, rgb[3] = {200, 40, 10}, inks[4] = {30, 200, 10, 60};
    struct Case { const char* what; Bytes file; };
    const Case cases[] = {
        {"grey png", make_png(3, 2, PNG_COLOR_TYPE_GRAY, 8, {10, 20, 30})},
        {"palette png", make_png(2, 3, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{1, 2, 3}, {200, 100, 50}})},
        {"rgba png", make_png(1, 1, PNG_COLOR_TYPE_RGBA, 8, {9, 8, 7, 6})},
        {"grey jpeg", make_jpeg(9, 5, 1, &grey)},
        {"rgb jpeg", make_jpeg(16, 7, 3, rgb)},
        {"cmyk jpeg, Adobe", make_jpeg(8, 8, 4, inks, true)},
        {"cmyk jpeg, plain", make_jpeg(8, 8, 4, inks, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto now = image_io::decode(c.file);
        ASSERT_TRUE(now);
        const auto later = image_io::deferred(std::make_shared<const Bytes>(c.file));
        ASSERT_TRUE(later);
        // Has to precede the reads below, which decode the picture. The size and the id are
        // already there without any pixels.
        EXPECT_FALSE(later->rgba.ready());
        EXPECT_EQ(later->width, now->width);
        EXPECT_EQ(later->height, now->height);
        EXPECT_NE(later->id, 0u);
        ASSERT_TRUE(later->rgba);
        EXPECT_EQ(*later->rgba, *now->rgba);
    }
}

TEST(ImageDecode, JpegsAreDecodedSmallAsTheWholeAveragedWithoutMakingIt) {
    // Smooth gradients of odd sizes, whose partial blocks at the edges must still come out.
    auto gradient = [](int w, int h, int n) {
        // Each channel climbs from 20 at the top left to 220 at the bottom right, clear of 0 and
        // 255. The weights of x and y differ by channel, 1 to 4 for the first and 4 to 1 for the
        // fourth, so swapped channels or axes would show.
        std::vector<std::uint8_t> px(std::size_t(w) * h * n);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < n; ++k)
                    px[(std::size_t(y) * w + x) * n + k] = std::uint8_t(
                        20 + 200 * (x * (1 + k) + y * (4 - k)) / ((w - 1) * (1 + k) + (h - 1) * (4 - k)));
        return px;
    };
    struct Case { const char* what; int w, h, n; };
    for (const Case c : {Case{"grey", 37, 21, 1}, Case{"rgb", 50, 33, 3}, Case{"cmyk", 40, 27, 4}}) {
        SCOPED_TRACE(c.what);
        const Bytes file = jpeg_fixture::encode(gradient(c.w, c.h, c.n), c.w, c.h, c.n, 95);
        ASSERT_FALSE(file.empty());
        const auto whole = image_io::decode(file);
        ASSERT_TRUE(whole);
        const auto later = image_io::deferred(std::make_shared<const Bytes>(file));
        ASSERT_TRUE(later);
        for (int level = 1; level <= 3; ++level) {
            SCOPED_TRACE(level);
            const vg::Pixels::Ptr small = later->rgba.reduced(level);
            ASSERT_TRUE(small);
            // Sizes round up, so a partial block at the edge keeps a pixel of its own. At level 3
            // a 37 × 21 picture becomes 5 × 3, and its last column averages only the 5 source
            // columns from 32 to 36.
            const int step = 1 << level, w = (c.w + step - 1) / step, h = (c.h + step - 1) / step;
            ASSERT_EQ(small->size(), std::size_t(w) * h * 4);
            // Each pixel near the mean of the block of the whole it stands for.
            double total = 0;
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < 4; ++k) {
                        int sum = 0, count = 0;
                        for (int yy = y * step; yy < std::min(c.h, (y + 1) * step); ++yy)
                            for (int xx = x * step; xx < std::min(c.w, (x + 1) * step); ++xx, ++count)
                                sum += (*whole->rgba)[(std::size_t(yy) * c.w + xx) * 4 + k];
                        // Both sides are RGBA whatever the file's component count, so the grey and
                        // CMYK cases are compared after conversion. The division drops the
                        // fraction, which puts the mean up to one step low.
                        const int d = std::abs(int((*small)[(std::size_t(y) * w + x) * 4 + k]) - sum / count);
                        total += d;
                        worst = std::max(worst, d);
                    }
            // The average bounds a general drift, while the worst case catches a single bad pixel,
            // such as one at an edge, that an average would hide.
            EXPECT_LT(total / (w * h * 4), 3.0);
            EXPECT_LE(worst, 10);
        }
        EXPECT_FALSE(later->rgba.reduced(0));
        EXPECT_FALSE(later->rgba.reduced(4));
        // None of the reduced calls above may have decoded the whole as a side effect. The next
        // condition does decode it.
        EXPECT_FALSE(later->rgba.ready());
        // Once the whole is made, smaller ones are the renderer's to make from it.
        ASSERT_TRUE(later->rgba);
        EXPECT_FALSE(later->rgba.reduced(1));
    }
    // A PNG has no smaller form to decode.
    const auto png = image_io::deferred(std::make_shared<const Bytes>(make_png(16, 16, PNG_COLOR_TYPE_GRAY, 8, Bytes(256, 9))));
    ASSERT_TRUE(png);
    EXPECT_FALSE(png->rgba.reduced(1));
    EXPECT_FALSE(png->rgba.ready());
}

TEST(ImageDecode, DeferredDamageKeepsTheDeclaredSizeWithoutPixels) {
    const Bytes png = make_png(6, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(18, 7));
    const std::uint8_t rgb[3] = {1, 2, 3};
    const Bytes jpg = make_jpeg(24, 16, 3, rgb);
    // The caller keeps the count within the buffer: keep must not exceed the size of b.
    const auto cut = [](const Bytes& b, std::size_t keep) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(keep)); };

    struct Case {
        const char* what;
        Bytes file;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;  // none: no deferred image
    };
    // The PNG's signature and header chunk take 8 + 25 = 33 bytes, so 40 still holds the size. The
    // JPEG's first 20 bytes are just its start marker and the 18-byte JFIF segment, so no size has
    // been declared yet.
    const Case cases[] = {
        {"png cut after its header", cut(png, 40), std::pair{6u, 4u}},
        {"jpeg cut inside its scan", cut(jpg, jpg.size() - 40), std::pair{24u, 16u}},
        {"jpeg cut before its frame header", cut(jpg, 20), std::nullopt},
        {"a size above the limit", huge_png(), std::nullopt},
        {"gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}, std::nullopt},
        {"nothing", Bytes{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(image_io::decode(c.file));
        const auto img = image_io::deferred(std::make_shared<const Bytes>(c.file));
        ASSERT_EQ(img.has_value(), c.size.has_value());
        if (!img) continue;
        EXPECT_EQ(std::pair(img->width, img->height), *c.size);
        // The image does carry something to decode, so none() is false, although the attempt below
        // fails.
        EXPECT_FALSE(img->rgba.none());
        EXPECT_FALSE(img->rgba.reduced(1));
        EXPECT_FALSE(img->rgba);
        // Here ready() means that decoding has been tried, not that it worked: the failed read
        // above has settled the picture without pixels.
        EXPECT_TRUE(img->rgba.ready());
    }
    EXPECT_FALSE(image_io::deferred(nullptr));
}

TEST(ImageDecode, RefreshRenewsIdsInNestedGroupsWithTheSameBytes) {
    const auto img = image_io::decode(make_png(2, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(img);
    document::ImageObject io;
    io.image = *img;
    document::Group inner;
    inner.children.push_back(io);
    document::Group outer;
    outer.children.push_back(inner);
    // Both entries hold copies of the same picture with the same id, one at the top and one two
    // groups down, so the refresh has to descend through the groups to reach the second.
    std::vector<document::Object> objs{document::Object(io), document::Object(outer)};
    image_io::refresh_image_ids(objs);
    const auto& top = *objs[0].get_if<document::ImageObject>();
    const auto& deep = *objs[1].get_if<document::Group>()->children[0].get_if<document::Group>()->children[0]
                            .get_if<document::ImageObject>();
    for (const auto* o : {&top, &deep}) {
        EXPECT_NE(o->image.id, img->id);
        // Comparing the handles asks whether they are the same pixel storage, and dereferencing
        // them compares the bytes: the copy must be separate yet equal.
        EXPECT_NE(o->image.rgba, img->rgba);
        EXPECT_EQ(*o->image.rgba, *img->rgba);
    }
    EXPECT_NE(top.image.id, deep.image.id);

    // A picture not decoded yet stays so, each copy decoding on its own when read.
    const Bytes png = make_png(2, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    const auto later = image_io::deferred(std::make_shared<const Bytes>(png));
    ASSERT_TRUE(later);
    document::ImageObject lazy;
    lazy.image = *later;
    std::vector<document::Object> lazies{document::Object(lazy)};
    image_io::refresh_image_ids(lazies);
    const auto& renewed = lazies[0].get_if<document::ImageObject>()->image;
    EXPECT_NE(renewed.id, later->id);
    EXPECT_NE(renewed.rgba, later->rgba);
    // Neither the refresh nor the comparison of handles may decode. The dereference in the last
    // line does, and the result can be checked against img because both files are built from the
    // same row.
    EXPECT_FALSE(renewed.rgba.ready());
    EXPECT_FALSE(later->rgba.ready());
    EXPECT_EQ(*renewed.rgba, *img->rgba);
}

}  // namespace
