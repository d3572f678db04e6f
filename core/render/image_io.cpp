#include "render/image_io.h"

#include "base/huge_pages.h"
#include "base/numeric.h"
#include "model/document_object.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace image_io {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool is_png(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

bool is_jpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

bool too_big(std::uint64_t w, std::uint64_t h) { return w == 0 || h == 0 || w * h > kMaxPixels; }

// Decoded rows go into a buffer reserved whole and backed a stretch at a time, ahead of the rows:
// the system only backs what is about to be read, so a damaged file stops before a large
// picture's memory is taken. Gives how far the buffer is backed once `need` bytes are. A small
// picture's pages are mostly the allocator's, already backed, and left to fault: the call would
// cost more, and holds up other threads' faults while it runs.
constexpr std::size_t kBackedStretch = std::size_t{1} << 20;
constexpr std::size_t kBackedPicture = std::size_t{256} << 10;
std::size_t back_ahead(Bytes& px, std::size_t backed, std::size_t need) {
    if (need <= backed) return backed;
    if (px.capacity() < kBackedPicture) return px.capacity();
    const std::size_t to = std::min(px.capacity(), std::max(need, backed + kBackedStretch));
    huge_pages::prefault(px.data() + backed, to - backed);
    return to;
}

vg::Image wrap(std::uint32_t w, std::uint32_t h, Bytes&& px) {
    vg::Image img;
    img.width = w;
    img.height = h;
    img.rgba = std::make_shared<const Bytes>(std::move(px));
    img.id = vg::next_image_id();
    return img;
}

// ---- PNG ---------------------------------------------------------------------------------------

struct PngSource {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void png_read_mem(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > src->bytes.size() - src->at) png_error(png, "truncated");
    std::memcpy(out, src->bytes.data() + src->at, n);
    src->at += n;
}

void png_quiet(png_structp, png_const_charp) {}
void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Kept free of objects with destructors: a libpng error long-jumps out of it.
bool png_decode_into(png_structp png, png_infop info, PngSource* src, Bytes* out, png_uint_32* w, png_uint_32* h,
                     std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, src, png_read_mem);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    if (too_big(*w, *h)) return false;
    const int type = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t row_bytes = std::size_t{*w} * 4;
    if (png_get_rowbytes(png, info) != row_bytes) return false;
    if (interlaced) {
        // Every pass touches every row: the whole picture is needed at once.
        out->resize(row_bytes * *h);
        rows->resize(*h);
        for (png_uint_32 y = 0; y < *h; ++y) (*rows)[y] = out->data() + y * row_bytes;
        png_read_image(png, rows->data());
    } else {
        out->reserve(row_bytes * *h);
        huge_pages::advise(out->data(), out->capacity());
        std::size_t backed = 0;
        for (png_uint_32 y = 0; y < *h; ++y) {
            backed = back_ahead(*out, backed, out->size() + row_bytes);
            out->resize(out->size() + row_bytes);
            png_read_row(png, out->data() + y * row_bytes, nullptr);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

std::optional<vg::Image> decode_png(std::span<const std::uint8_t> bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    PngSource src{bytes, 0};
    Bytes px;
    std::vector<png_bytep> rows;
    png_uint_32 w = 0, h = 0;
    const bool ok = info && png_decode_into(png, info, &src, &px, &w, &h, &rows);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) return std::nullopt;
    return wrap(w, h, std::move(px));
}

void png_append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void png_flush(png_structp) {}

// Kept free of objects with destructors: a libpng error long-jumps out of it.
// Gray rows of only black and white go in at one bit a pixel: the same picture, an eighth of the
// data to deflate. `row` has room for one packed row.
bool png_encode_into(png_structp png, png_infop info, const std::uint8_t* px, std::uint32_t w, std::uint32_t h,
                     int channels, bool bilevel, int level, Bytes* out, std::uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, png_append, png_flush);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, w, h, bilevel ? 1 : 8, channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* src = px + std::size_t{y} * w * channels;
        if (bilevel) {
            std::memset(row, 0, (std::size_t{w} + 7) / 8);
            for (std::uint32_t x = 0; x < w; ++x)
                if (src[x]) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            src = row;
        }
        png_write_row(png, src);
    }
    png_write_end(png, nullptr);
    return true;
}

std::optional<Bytes> encode(std::span<const std::uint8_t> px, std::uint32_t width, std::uint32_t height, int channels,
                            int level) {
    if (width == 0 || height == 0 || too_big(width, height) ||
        px.size() != std::size_t{width} * height * static_cast<std::size_t>(channels))
        return std::nullopt;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    const bool bilevel =
        channels == 1 && std::ranges::all_of(px, [](std::uint8_t g) { return g == 0 || g == 255; });
    std::vector<std::uint8_t> row(bilevel ? (std::size_t{width} + 7) / 8 : 0);
    Bytes out;
    // Room for the whole file up front: pages never written are never taken from the system, and
    // a growing buffer would copy what it holds at every step.
    out.reserve(px.size() / (bilevel ? 8 : 1) + px.size() / 64 + 4096);
    huge_pages::advise(out.data(), out.capacity());
    const bool ok = info && png_encode_into(png, info, px.data(), width, height, channels, bilevel,
                                            std::clamp(level, 0, 9), &out, row.data());
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) return std::nullopt;
    return out;
}

// ---- JPEG --------------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpeg_fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
// A scan that runs out of data is padded by libjpeg to the declared size, so a few hundred bytes
// could make it produce a hundred-megapixel picture of nothing; a file cut short is damaged, as
// for PNG.
void jpeg_warning(j_common_ptr cinfo, int level) {
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
void jpeg_no_message(j_common_ptr) {}

constexpr long kJpegWorkMemory = long{1} << 30;

struct JpegOut {
    bool stored = false;  // asked for: the components as stored, without colours implied
    Bytes px;
    std::uint32_t w = 0, h = 0;
    bool cmyk = false;    // px holds stored ink values, not RGBA
    int components = 0;   // bytes a pixel in px
    bool adobe = false;   // the file carries Adobe's marker
    int reduce = 0;       // asked for: 1/2^reduce of the size each way, scaled as it decodes
};

// The space a file's components are given in as stored: what its header says they are, after
// the transform it asks for (YCbCr to RGB, YCCK to CMYK), read as nothing further.
J_COLOR_SPACE stored_space(J_COLOR_SPACE jpeg) {
    switch (jpeg) {
        case JCS_YCbCr: return JCS_RGB;
        case JCS_YCCK: return JCS_CMYK;
        default: return jpeg;
    }
}

// Kept free of objects with destructors: a libjpeg error long-jumps out of it.
bool jpeg_decode_into(jpeg_decompress_struct* cinfo, JpegError* err, std::span<const std::uint8_t> bytes, JpegOut* out) {
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(cinfo);
    // Progressive files keep every coefficient in memory; past this libjpeg fails instead.
    cinfo->mem->max_memory_to_use = kJpegWorkMemory;
    jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    out->w = cinfo->image_width;
    out->h = cinfo->image_height;
    if (too_big(out->w, out->h)) return false;
    if (out->reduce > 0) {
        cinfo->scale_num = 1;
        cinfo->scale_denom = 1u << out->reduce;
        out->w = (out->w >> out->reduce) + ((out->w & ((1u << out->reduce) - 1)) != 0);
        out->h = (out->h >> out->reduce) + ((out->h & ((1u << out->reduce) - 1)) != 0);
    }
    out->adobe = cinfo->saw_Adobe_marker;
    // libjpeg gives no RGB for four components: their stored values go through the ink conversion.
    out->cmyk = !out->stored && cinfo->num_components == 4;
    out->components = out->stored ? cinfo->num_components : 4;
    cinfo->out_color_space = out->stored ? stored_space(cinfo->jpeg_color_space) : out->cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != out->components || cinfo->output_width != out->w ||
        cinfo->output_height != out->h)
        return false;
    const std::size_t row_bytes = std::size_t{out->w} * static_cast<std::size_t>(out->components);
    out->px.reserve(row_bytes * out->h);
    huge_pages::advise(out->px.data(), out->px.capacity());
    std::size_t backed = 0;
    while (cinfo->output_scanline < cinfo->output_height) {
        const std::size_t at = std::size_t{cinfo->output_scanline} * row_bytes;
        backed = back_ahead(out->px, backed, at + row_bytes);
        out->px.resize(at + row_bytes);
        JSAMPROW row = out->px.data() + at;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

std::optional<JpegOut> decode_jpeg(std::span<const std::uint8_t> bytes, bool stored = false, int reduce = 0) {
    if (!is_jpeg(bytes)) return std::nullopt;
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_fail;
    err.mgr.emit_message = jpeg_warning;
    err.mgr.output_message = jpeg_no_message;
    JpegOut out;
    out.stored = stored;
    out.reduce = reduce;
    const bool ok = jpeg_decode_into(&cinfo, &err, bytes, &out);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) return std::nullopt;
    return out;
}

std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t i) {
    return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]);
}

bool has_adobe_segment(std::span<const std::uint8_t> b) {
    if (b.size() < 12) return false;
    std::size_t i = 2;
    while (i + 9 < b.size()) {
        if (b[i] != 0xFF) return false;
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xDA) return false;
        if (marker == 0xEE && std::memcmp(b.data() + i + 4, "Adobe", 5) == 0) return true;
        i += 2 + std::max<std::size_t>(be16(b, i + 2), 2);
    }
    return false;
}

// In place: each four-byte ink pixel becomes its RGBA pixel. Adobe's files store inverted inks.
void inks_to_rgba(Bytes& px, bool invert) {
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        std::uint8_t c = px[i], m = px[i + 1], y = px[i + 2], k = px[i + 3];
        if (invert) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const auto rgb = cmyk_to_rgb(c, m, y, k);
        px[i] = rgb[0];
        px[i + 1] = rgb[1];
        px[i + 2] = rgb[2];
        px[i + 3] = 255;
    }
}

}  // namespace

std::optional<vg::Image> decode(std::span<const std::uint8_t> bytes) {
    if (is_png(bytes)) return decode_png(bytes);
    auto j = decode_jpeg(bytes);
    if (!j) return std::nullopt;
    if (j->cmyk) inks_to_rgba(j->px, has_adobe_segment(bytes));
    return wrap(j->w, j->h, std::move(j->px));
}

namespace {

// Where the first frame header's marker lies, with its ten bytes within reach; none without one.
std::optional<std::size_t> jpeg_frame_header(std::span<const std::uint8_t> b) {
    if (b.size() < 12 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    std::size_t i = 2;
    while (i + 9 < b.size()) {
        if (b[i] != 0xFF) {
            ++i;
            continue;
        }
        const std::uint8_t m = b[i + 1];
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return i;
        if (m >= 0xD0 && m <= 0xD9)
            i += 2;
        else
            i += 2 + std::max<std::size_t>(be16(b, i + 2), 2);
    }
    return std::nullopt;
}

}  // namespace

int jpeg_components(std::span<const std::uint8_t> b) {
    const auto at = jpeg_frame_header(b);
    return at ? b[*at + 9] : 0;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> declared_size(std::span<const std::uint8_t> b) {
    std::uint32_t w = 0, h = 0;
    if (is_png(b) && b.size() >= 24) {
        auto be32 = [&](std::size_t i) {
            return std::uint32_t{b[i]} << 24 | std::uint32_t{b[i + 1]} << 16 | std::uint32_t{b[i + 2]} << 8 | b[i + 3];
        };
        w = be32(16);
        h = be32(20);
    } else if (const auto at = jpeg_frame_header(b)) {
        h = be16(b, *at + 5);
        w = be16(b, *at + 7);
    }
    if (w == 0 || h == 0) return std::nullopt;
    return std::pair{w, h};
}

namespace {

struct FileSource final : vg::Pixels::Source {
    std::shared_ptr<const Bytes> bytes;
    std::uint32_t w = 0, h = 0;
    vg::Pixels::Ptr make() const override {
        try {
            auto img = decode(*bytes);
            if (!img || img->width != w || img->height != h) return nullptr;
            return img->rgba.shared();
        } catch (const std::bad_alloc&) {
            // Drawn as a picture that does not decode, rather than taking the drawing down.
            return nullptr;
        }
    }
    // A JPEG scales while it decodes, down to an eighth: a photo shown small is decoded small,
    // in a fraction of the time and memory of the whole. PNG has no such shortcut.
    vg::Pixels::Ptr make_reduced(int level) const override {
        if (level < 1 || level > kJpegLeastLevel || !is_jpeg(*bytes)) return nullptr;
        try {
            auto j = decode_jpeg(*bytes, false, level);
            const std::uint32_t step = std::uint32_t{1} << level;
            if (!j || j->w != (w + step - 1) / step || j->h != (h + step - 1) / step) return nullptr;
            if (j->cmyk) inks_to_rgba(j->px, has_adobe_segment(*bytes));
            return std::make_shared<const Bytes>(std::move(j->px));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    static constexpr int kJpegLeastLevel = 3;
};

}  // namespace

std::optional<vg::Image> deferred(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    if (!bytes) return std::nullopt;
    const auto size = declared_size(*bytes);
    if (!size || too_big(size->first, size->second)) return std::nullopt;
    if (!is_png(*bytes) && !is_jpeg(*bytes)) return std::nullopt;
    auto source = std::make_shared<FileSource>();
    source->bytes = std::move(bytes);
    source->w = size->first;
    source->h = size->second;
    vg::Image img;
    img.width = size->first;
    img.height = size->second;
    img.rgba = vg::Pixels::deferred(std::move(source));
    img.id = vg::next_image_id();
    return img;
}

std::optional<vg::Image> decode_cmyk_jpeg(std::span<const std::uint8_t> bytes) {
    auto j = decode_jpeg(bytes);
    if (!j || !j->cmyk) return std::nullopt;
    inks_to_rgba(j->px, has_adobe_segment(bytes));
    return wrap(j->w, j->h, std::move(j->px));
}

std::optional<JpegSamples> decode_jpeg_samples(std::span<const std::uint8_t> bytes) {
    auto j = decode_jpeg(bytes, true);
    if (!j) return std::nullopt;
    JpegSamples s;
    s.samples = std::move(j->px);
    s.width = j->w;
    s.height = j->h;
    s.components = j->components;
    s.inverted = j->adobe && j->components == 4;
    return s;
}

std::array<std::uint8_t, 3> cmyk_to_rgb(std::uint8_t c8, std::uint8_t m8, std::uint8_t y8, std::uint8_t k8) noexcept {
    const float c = c8 / 255.0f, m = m8 / 255.0f, y = y8 / 255.0f, k = k8 / 255.0f;
    const float r = 255.0f + c * (-4.3873324f * c + 54.486153f * m + 18.822905f * y + 212.25662f * k - 285.2331f) +
                    m * (1.7149763f * m - 5.6096735f * y - 17.87387f * k - 5.4970064f) +
                    y * (-2.521734f * y - 21.248924f * k + 17.511927f) + k * (-21.861221f * k - 189.48181f);
    const float g = 255.0f + c * (8.841042f * c + 60.118027f * m + 6.8714256f * y + 31.1591f * k - 79.29708f) +
                    m * (-15.310361f * m + 17.57525f * y + 131.35251f * k - 190.94533f) +
                    y * (4.4443393f * y + 9.863286f * k - 24.867416f) + k * (-20.737326f * k - 187.80453f);
    const float b = 255.0f + c * (0.88425225f * c + 8.078677f * m + 30.899782f * y - 0.23883238f * k - 14.183577f) +
                    m * (10.495933f * m + 63.023785f * y + 50.606956f * k - 112.238846f) +
                    y * (0.03296041f * y + 115.60384f * k - 193.58209f) + k * (-22.338167f * k - 180.12614f);
    auto byte = [](float v) {
        const float r = std::round(v);
        return static_cast<std::uint8_t>(r < 0.0f ? 0.0f : r > 255.0f ? 255.0f : r);
    };
    return {byte(r), byte(g), byte(b)};
}

std::optional<std::vector<std::uint8_t>> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                    std::uint32_t height, int level) {
    return encode(rgba, width, height, 4, level);
}

std::optional<std::vector<std::uint8_t>> encode_gray_png(std::span<const std::uint8_t> gray, std::uint32_t width,
                                                         std::uint32_t height, int level) {
    return encode(gray, width, height, 1, level);
}

void refresh_image_ids(std::vector<document::Object>& objects) {
    for (document::Object& o : objects) {
        if (auto* img = o.get_if<document::ImageObject>()) {
            img->image.rgba = img->image.rgba.separate();
            img->image.id = vg::next_image_id();
        } else if (auto* g = o.get_if<document::Group>()) {
            refresh_image_ids(g->children);
        }
    }
}

}  // namespace image_io
