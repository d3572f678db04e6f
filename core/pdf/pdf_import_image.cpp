// Image XObjects: choosing the decoder by the last filter, colour-space samples to RGBA, soft
// masks, the stored PNG or JPEG asset, and the image object under the current transform.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <csetjmp>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "base/huge_pages.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_pixels.h"
#include "render/image_io.h"

#include <png.h>
#include <zlib.h>

namespace pdf_import {

using pdf_reader::Bytes;

std::vector<std::uint8_t> pixels::reserved(std::size_t n) {
    std::vector<std::uint8_t> b;
    b.reserve(n);
    huge_pages::advise(b.data(), b.capacity());
    // A small picture's few pages are mostly the allocator's, already backed: a call to back
    // them costs more than their faults, and each such call holds up the other workers' faults.
    if (b.capacity() >= pixels::kBackedAhead) huge_pages::prefault(b.data(), b.capacity());
    return b;
}

std::vector<std::uint8_t> pixels::buffer(std::size_t n, std::uint8_t fill) {
    std::vector<std::uint8_t> b = reserved(n);
    b.resize(n, fill);
    return b;
}

std::vector<std::uint8_t> pixels::bilevel_rgba(const Bilevel& b) {
    // Each byte of bits as its eight RGBA pixels.
    static const auto octets = [] {
        std::array<std::array<std::uint8_t, 32>, 256> t{};
        for (int v = 0; v < 256; ++v)
            for (int k = 0; k < 8; ++k) {
                const std::uint8_t g = (v >> (7 - k)) & 1 ? 255 : 0;
                t[v][4 * k] = t[v][4 * k + 1] = t[v][4 * k + 2] = g;
                t[v][4 * k + 3] = 255;
            }
        return t;
    }();
    const std::size_t row_bytes = std::size_t{b.w} * 4;
    if (b.bits.size() < b.stride * b.h || b.stride * 8 < b.w) return {};
    Bytes out = pixels::reserved(row_bytes * b.h);
    std::vector<std::uint8_t> row(b.stride * 32);
    for (std::uint32_t y = 0; y < b.h; ++y) {
        const std::uint8_t* src = b.bits.data() + std::size_t{y} * b.stride;
        for (std::size_t i = 0; i < b.stride; ++i) std::memcpy(row.data() + i * 32, octets[src[i]].data(), 32);
        out.insert(out.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(row_bytes));
    }
    return out;
}

namespace {

// ---- pixels in flight ------------------------------------------------------------------

class PixelBudget {
public:
    void acquire(std::uint64_t n) {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return used_ == 0 || used_ + n <= max_image_pixels_in_flight; });
        used_ += n;
    }
    // What `acquire` grants without waiting; false where it would wait.
    bool try_acquire(std::uint64_t n) {
        std::lock_guard lock(mu_);
        if (used_ != 0 && used_ + n > max_image_pixels_in_flight) return false;
        used_ += n;
        return true;
    }
    void release(std::uint64_t n) {
        {
            std::lock_guard lock(mu_);
            used_ -= n;
        }
        cv_.notify_all();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::uint64_t used_ = 0;
};

PixelBudget& budget() {
    static PixelBudget b;
    return b;
}

// Pixels held against the budget until the lease ends; a lease moves with the image it covers.
class Lease {
public:
    Lease() = default;
    explicit Lease(std::uint64_t n) : n_(n) { budget().acquire(n_); }
    // A lease only where the budget grants it at once; empty otherwise.
    static Lease try_take(std::uint64_t n) {
        Lease l;
        if (budget().try_acquire(n)) l.n_ = n;
        return l;
    }
    ~Lease() {
        if (n_) budget().release(n_);
    }
    Lease(Lease&& o) noexcept : n_(std::exchange(o.n_, 0)) {}
    Lease& operator=(Lease&& o) noexcept {
        if (this != &o) {
            if (n_) budget().release(n_);
            n_ = std::exchange(o.n_, 0);
        }
        return *this;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    explicit operator bool() const noexcept { return n_ != 0; }

private:
    std::uint64_t n_ = 0;
};

// ---- PNG -----------------------------------------------------------------------------------

void png_append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void png_flush(png_structp) {}
void png_quiet(png_structp, png_const_charp) {}
void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// A row of gray bytes, each 0 or 255, as bits (most significant first, 1 for white); false
// when a byte is neither.
bool pack_bilevel_row(const std::uint8_t* gray, std::uint32_t w, std::uint8_t* out) {
    std::uint32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= w; x += 8) {
            std::uint64_t v;
            std::memcpy(&v, gray + x, 8);
            const std::uint64_t ones = (v & kHighBits) >> 7;  // bit 8k: pixel k is white
            if (v != ones * 0xFF) return false;
            // Moves bit 8k to bit 63 − k; the other products fall outside the top byte.
            out[x >> 3] = static_cast<std::uint8_t>((ones * 0x8040201008040201ull) >> 56);
        }
    }
    for (; x < w; x += 8) {
        std::uint8_t b = 0;
        for (std::uint32_t k = 0; k < 8 && x + k < w; ++k) {
            const std::uint8_t g = gray[x + k];
            if (g != 0 && g != 255) return false;
            if (g) b = static_cast<std::uint8_t>(b | (0x80 >> k));
        }
        out[x >> 3] = b;
    }
    return true;
}

// Kept free of objects with destructors: a libpng error long-jumps out of it.
bool bilevel_png_into(png_structp png, png_infop info, const std::uint8_t* bits, std::size_t stride, std::uint32_t w,
                      std::uint32_t h, Bytes* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, png_append, png_flush);
    png_set_compression_level(png, png_level);
    // Scanned pages are long runs of one colour: matching runs alone deflates them twice as fast
    // as searching for repeats, and a little smaller.
    png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, w, h, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < h; ++y) png_write_row(png, bits + std::size_t{y} * stride);
    png_write_end(png, nullptr);
    return true;
}

// Scans and faxes are black and white: one bit a pixel, packed a word at a time.
std::optional<Bytes> bits_png(std::span<const std::uint8_t> bits, std::size_t stride, std::uint32_t w, std::uint32_t h) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    Bytes out;
    out.reserve(stride * h + stride * h / 64 + 4096);
    const bool ok = info && bilevel_png_into(png, info, bits.data(), stride, w, h, &out);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<Bytes> bilevel_png(std::span<const std::uint8_t> gray, std::uint32_t w, std::uint32_t h) {
    const std::size_t stride = (std::size_t{w} + 7) / 8;
    Bytes bits(stride * h);
    for (std::uint32_t y = 0; y < h; ++y)
        if (!pack_bilevel_row(gray.data() + std::size_t{y} * w, w, bits.data() + std::size_t{y} * stride))
            return std::nullopt;
    return bits_png(bits, stride, w, h);
}

// ---- large RGBA pictures in stripes -------------------------------------------------------

// Filtered bytes a stripe holds at most (whole rows, at least one): below the size at which the
// allocator maps fresh memory, so that each worker reuses its buffers from stripe to stripe.
constexpr std::size_t kStripeBytes = std::size_t{120} << 10;

// A filtered byte's cost: its distance from 0 read as signed.
inline std::uint8_t magnitude(std::uint8_t v) { return v < 128 ? v : static_cast<std::uint8_t>(-v); }

// The prediction of filter `Type` from the left (a), upper (b) and upper left (c) bytes. Paeth
// picks among them without branches, so that whole blocks of a row vectorize.
template <int Type>
std::uint8_t predict(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    if constexpr (Type == 1) return a;
    else if constexpr (Type == 2) return b;
    else if constexpr (Type == 3) return static_cast<std::uint8_t>((int{a} + int{b}) / 2);
    else {
        const int pa = std::abs(int{b} - int{c}), pb = std::abs(int{a} - int{c}),
                  pc = std::abs(int{a} + int{b} - 2 * int{c});
        const int bc = pb <= pc ? b : c;
        return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : bc);
    }
}

// Rows are costed in blocks of this many bytes: the sum of one block fits 32 bits, and a filter
// is given up at a block's end once it cannot be the least.
constexpr std::size_t kCostBlock = 256;

// The cost of `n` bytes as they are (no filter).
std::uint64_t cost_of(const std::uint8_t* p, std::size_t n) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t end = std::min(n, i + kCostBlock);
        std::uint32_t block = 0;
        for (; i < end; ++i) block += magnitude(p[i]);
        sum += block;
    }
    return sum;
}

// One RGBA row through filter `Type` into `dst`, and the filtered bytes' cost; given up, at a
// cost of `stop` or more, at the end of a block once it cannot be the least. `prev` is the row
// above, zeros on the first.
template <int Type>
std::uint64_t filter_into(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::uint8_t* dst,
                          std::uint64_t stop) {
    constexpr std::size_t bpp = 4;
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; i < std::min(n, bpp); ++i) {  // nothing to the left
        dst[i] = static_cast<std::uint8_t>(row[i] - predict<Type>(0, prev[i], 0));
        sum += magnitude(dst[i]);
    }
    while (i < n) {
        const std::size_t end = std::min(n, (i / kCostBlock + 1) * kCostBlock);
        std::uint32_t block = 0;
        for (; i < end; ++i) {
            const auto v = static_cast<std::uint8_t>(row[i] - predict<Type>(row[i - bpp], prev[i], prev[i - bpp]));
            dst[i] = v;
            block += magnitude(v);
        }
        sum += block;
        if (end % kCostBlock == 0 && sum >= stop) break;
    }
    return sum;
}

// One RGBA row as its filter type and filtered bytes (`out` holds 1 + n): of the five filters,
// the first whose bytes, read as signed, sum to the least magnitude. `prev` is the row above,
// zeros on the first; `trial` has room for n bytes.
void filter_row(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::uint8_t* out,
                std::uint8_t* trial) {
    std::uint64_t best_cost = cost_of(row, n);
    int best = 0;
    std::memcpy(out + 1, row, n);
    using Filter = std::uint64_t (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint8_t*, std::uint64_t);
    constexpr Filter filters[] = {filter_into<1>, filter_into<2>, filter_into<3>, filter_into<4>};
    for (int type = 1; type <= 4; ++type) {
        const std::uint64_t c = filters[type - 1](row, prev, n, trial, best_cost);
        if (c < best_cost) {
            best_cost = c;
            best = type;
            std::memcpy(out + 1, trial, n);
        }
    }
    out[0] = static_cast<std::uint8_t>(best);
}

// This thread's deflater at `png_level` with these settings, reset for the next stream: a fresh
// one allocates and clears some 256 KiB, more than deflating a small picture costs. A reset one
// writes the same bytes as a fresh one.
z_stream* thread_deflater(int window_bits, int strategy) {
    struct Held {
        z_stream z{};
        int window_bits = 0, strategy = 0;
        ~Held() { deflateEnd(&z); }
    };
    thread_local std::vector<std::unique_ptr<Held>> held;
    for (const auto& h : held)
        if (h->window_bits == window_bits && h->strategy == strategy)
            return deflateReset(&h->z) == Z_OK ? &h->z : nullptr;
    auto h = std::make_unique<Held>();
    if (deflateInit2(&h->z, png_level, Z_DEFLATED, window_bits, 8, strategy) != Z_OK) return nullptr;
    h->window_bits = window_bits;
    h->strategy = strategy;
    held.push_back(std::move(h));
    return &held.back()->z;
}

struct Stripe {
    Bytes deflated;
    std::uint32_t adler = 1;
    std::size_t filtered = 0;  // bytes before deflating
    bool ok = false;
};

// What this thread's buffers are kept for, one each.
enum class Scratch : std::uint8_t { Filtered, Trial, Deflated, PaletteRows, Count };

// Up to this size a buffer stays with its thread; a larger one is the caller's, for one use.
constexpr std::size_t kKeptScratch = std::size_t{1} << 20;

// At least `n` bytes of this thread's buffer for `use`, as the last use left them (nothing is
// cleared): every stripe and small picture would otherwise allocate and clear fresh memory.
// Valid until the thread's next call for the same use; larger than kKeptScratch, held by `own`.
std::uint8_t* scratch(Scratch use, std::size_t n, std::unique_ptr<std::uint8_t[]>& own) {
    if (n > kKeptScratch) {
        own = std::make_unique_for_overwrite<std::uint8_t[]>(n);
        return own.get();
    }
    struct Held {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
    };
    thread_local std::array<Held, static_cast<std::size_t>(Scratch::Count)> held;
    Held& h = held[static_cast<std::size_t>(use)];
    if (h.size < n) {
        h.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(n);
        h.size = n;
    }
    return h.bytes.get();
}

// Rows [r0, r1) filtered and deflated as raw deflate blocks that end on a byte boundary (the
// last stripe's final), so that the stripes joined in order are one stream.
Stripe deflate_stripe(std::span<const std::uint8_t> px, std::size_t row_bytes, std::size_t r0, std::size_t r1,
                      bool last) {
    Stripe s;
    std::unique_ptr<std::uint8_t[]> own_filtered, own_trial, own_deflated;
    const std::size_t size = (r1 - r0) * (row_bytes + 1);
    std::uint8_t* filtered = scratch(Scratch::Filtered, size, own_filtered);
    std::uint8_t* trial = scratch(Scratch::Trial, row_bytes, own_trial);
    const Bytes above_first = r0 == 0 ? Bytes(row_bytes, 0) : Bytes{};
    for (std::size_t y = r0; y < r1; ++y)
        filter_row(px.data() + y * row_bytes, y > 0 ? px.data() + (y - 1) * row_bytes : above_first.data(), row_bytes,
                   filtered + (y - r0) * (row_bytes + 1), trial);
    s.filtered = size;
    s.adler = static_cast<std::uint32_t>(adler32(1, filtered, static_cast<uInt>(size)));
    z_stream* held = thread_deflater(-15, Z_FILTERED);
    if (!held) return s;
    z_stream& z = *held;
    const std::size_t room = deflateBound(&z, static_cast<uLong>(size)) + 16;
    std::uint8_t* deflated = scratch(Scratch::Deflated, room, own_deflated);
    z.next_in = filtered;
    z.avail_in = static_cast<uInt>(size);
    z.next_out = deflated;
    z.avail_out = static_cast<uInt>(room);
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    s.ok = (last ? rc == Z_STREAM_END : rc == Z_OK) && z.avail_in == 0;
    s.deflated.assign(deflated, deflated + (room - z.avail_out));
    return s;
}

void put_be32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(Bytes& out, const char (&type)[5], std::span<const std::uint8_t> data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put_be32(out, static_cast<std::uint32_t>(crc));
}

// The PNG signature and header of a picture of `color_type`: deflate, adaptive filters, no
// interlace.
void put_png_head(Bytes& out, std::uint32_t w, std::uint32_t h, std::uint8_t color_type, std::uint8_t depth = 8) {
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), std::begin(signature), std::end(signature));
    Bytes header;
    put_be32(header, w);
    put_be32(header, h);
    header.insert(header.end(), {depth, color_type, 0, 0, 0});
    put_chunk(out, "IHDR", header);
}

// A large picture's PNG with its stripes deflated on whichever workers are free: the calling
// page would otherwise deflate megabytes alone while the rest of the import waits for it.
// Empty when it has fewer than two stripes or deflating fails.
Bytes striped_png(std::span<const std::uint8_t> px, std::uint32_t w, std::uint32_t h) {
    const std::size_t row_bytes = std::size_t{w} * 4;
    if (w == 0 || h == 0 || px.size() != row_bytes * h || row_bytes > std::numeric_limits<std::uint32_t>::max() / 2)
        return {};
    const std::size_t rows = std::max<std::size_t>(1, kStripeBytes / (row_bytes + 1));
    const std::size_t count = (std::size_t{h} + rows - 1) / rows;
    if (count < 2) return {};

    // Each stripe joins the file as soon as those before it have, and is freed then: the
    // stripes never all stand beside the file, which is backed only as it is written.
    Bytes out;
    std::uint64_t bound = 128;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t n = (std::min<std::size_t>(h, (i + 1) * rows) - i * rows) * (row_bytes + 1);
        bound += compressBound(static_cast<uLong>(n)) + 16;
    }
    if (bound > std::numeric_limits<std::int32_t>::max()) return {};
    out.reserve(static_cast<std::size_t>(bound));
    put_png_head(out, w, h, 6);  // RGBA
    const std::size_t idat = out.size();
    put_be32(out, 0);  // the length, once known
    out.insert(out.end(), {'I', 'D', 'A', 'T', 0x78, 0x5E});  // deflate, 32 KiB window, a fast level

    std::vector<Stripe> stripes(count);
    std::vector<bool> done(count, false);
    std::mutex join_mu;
    std::size_t joined = 0;
    bool failed = false;
    std::uint32_t adler = 1;
    const auto join = [&](std::size_t i, Stripe&& s) {
        std::lock_guard lock(join_mu);
        stripes[i] = std::move(s);
        done[i] = true;
        for (; joined < count && done[joined]; ++joined) {
            Stripe& next = stripes[joined];
            failed |= !next.ok;
            if (!failed) {
                out.insert(out.end(), next.deflated.begin(), next.deflated.end());
                adler = static_cast<std::uint32_t>(adler32_combine(adler, next.adler, static_cast<z_off_t>(next.filtered)));
            }
            Bytes{}.swap(next.deflated);
        }
    };
    // Isolated: a worker waiting here takes only stripes, never another page, which could wait
    // on the pixels this page holds.
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1), [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t i = r.begin(); i != r.end(); ++i)
                join(i, deflate_stripe(px, row_bytes, i * rows, std::min<std::size_t>(h, (i + 1) * rows), i + 1 == count));
        }, tbb::simple_partitioner());
    });
    if (failed) return {};
    put_be32(out, adler);
    const std::size_t data_bytes = out.size() - idat - 8;
    if (data_bytes > std::numeric_limits<std::int32_t>::max()) return {};
    for (int k = 0; k < 4; ++k) out[idat + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(data_bytes >> (24 - 8 * k));
    const auto crc = crc32_z(0, out.data() + idat + 4, out.size() - idat - 4);
    put_be32(out, static_cast<std::uint32_t>(crc));
    put_chunk(out, "IEND", {});
    return out;
}

Bytes write_png(std::span<const std::uint8_t> px, std::uint32_t w, std::uint32_t h, bool gray) {
    if (gray && w > 0 && h > 0 && std::uint64_t{w} * h <= image_io::kMaxPixels && px.size() == std::size_t{w} * h)
        if (auto png = bilevel_png(px, w, h)) return std::move(*png);
    // In stripes however many workers there are: the file is then the same with one as with
    // eight.
    if (!gray && std::uint64_t{w} * h <= image_io::kMaxPixels)
        if (Bytes png = striped_png(px, w, h); !png.empty()) return png;
    auto png = gray ? image_io::encode_gray_png(px, w, h, png_level) : image_io::encode_png(px, w, h, png_level);
    return png ? std::move(*png) : Bytes{};
}

// The zlib header of a small image's data made to name the smallest window that holds all of it,
// as libpng does, so that the file is the one libpng would write.
void fit_window(std::uint8_t* header, std::uint64_t data_size) {
    if (data_size > 16384) return;
    unsigned cmf = header[0];
    if ((cmf & 0x0F) != 8 || (cmf & 0xF0) > 0x70) return;
    unsigned cinfo = cmf >> 4;
    unsigned half = 1u << (cinfo + 7);
    if (data_size > half) return;
    do {
        half >>= 1;
        --cinfo;
    } while (cinfo > 0 && data_size <= half);
    cmf = (cmf & 0x0F) | (cinfo << 4);
    header[0] = static_cast<std::uint8_t>(cmf);
    unsigned flg = header[1] & 0xE0u;
    flg += 0x1F - ((cmf << 8) + flg) % 0x1F;
    header[1] = static_cast<std::uint8_t>(flg);
}

// One index byte a pixel and RGBA entries as a palette PNG, indices past the entries black;
// empty when the sizes disagree or deflating fails. Byte for byte the file libpng writes with
// the same settings (no filters, as it chooses for palettes; image data in chunks of
// 8 KiB; a small image's window cut to its size), without libpng's work on every row: the
// rows go to zlib a stripe at a time, which deflates them the same however they are split.
Bytes palette_png(std::span<const std::uint8_t> indices, std::span<const std::uint8_t> palette, std::uint32_t w,
                  std::uint32_t h) {
    if (w == 0 || h == 0 || std::uint64_t{w} * h > image_io::kMaxPixels || indices.size() != std::size_t{w} * h)
        return {};
    // The table runs to the highest index used; a plain maximum, which the compiler vectorizes.
    std::uint8_t top = 0;
    for (const std::uint8_t i : indices) top = std::max(top, i);
    const std::size_t count = std::size_t{top} + 1;
    std::array<std::uint8_t, 256 * 3> colors{};
    for (std::size_t e = 0; e < count && 4 * e + 3 < palette.size(); ++e)
        std::memcpy(colors.data() + 3 * e, palette.data() + 4 * e, 3);

    Bytes out;
    out.reserve(indices.size() / 4 + 4096);
    put_png_head(out, w, h, 3);  // palette
    put_chunk(out, "PLTE", std::span<const std::uint8_t>(colors.data(), 3 * count));

    const std::size_t row = std::size_t{w} + 1;  // the filter type (none) and the row
    const std::uint64_t data_size = std::uint64_t{row} * h;
    int window_bits = 15;
    if (data_size <= 16384)
        for (std::uint64_t half = 1u << 14; data_size + 262 <= half; half >>= 1) --window_bits;
    z_stream* held = thread_deflater(window_bits, Z_DEFAULT_STRATEGY);
    if (!held) return {};
    z_stream& z = *held;
    constexpr std::size_t kChunk = 8192;
    std::array<std::uint8_t, kChunk> chunk;
    bool first = true;
    const auto put_idat = [&](std::size_t n) {
        if (first && n >= 2) fit_window(chunk.data(), data_size);
        first = false;
        put_chunk(out, "IDAT", std::span<const std::uint8_t>(chunk.data(), n));
        z.next_out = chunk.data();
        z.avail_out = kChunk;
    };
    z.next_out = chunk.data();
    z.avail_out = kChunk;
    const std::size_t rows_a_stripe = std::max<std::size_t>(1, (std::size_t{64} << 10) / row);
    std::unique_ptr<std::uint8_t[]> own_stripe;
    std::uint8_t* stripe = scratch(Scratch::PaletteRows, std::min<std::size_t>(h, rows_a_stripe) * row, own_stripe);
    for (std::size_t y0 = 0; y0 < h; y0 += rows_a_stripe) {
        const std::size_t rows = std::min<std::size_t>(h - y0, rows_a_stripe);
        for (std::size_t y = 0; y < rows; ++y) {
            stripe[y * row] = 0;
            std::memcpy(stripe + y * row + 1, indices.data() + (y0 + y) * w, w);
        }
        z.next_in = stripe;
        z.avail_in = static_cast<uInt>(rows * row);
        while (z.avail_in > 0) {
            if (deflate(&z, Z_NO_FLUSH) != Z_OK) return {};
            if (z.avail_out == 0) put_idat(kChunk);
        }
    }
    for (;;) {
        const int rc = deflate(&z, Z_FINISH);
        if (z.avail_out == 0) {
            put_idat(kChunk);
            if (rc == Z_OK) continue;
        }
        if (rc != Z_STREAM_END) return {};
        put_idat(kChunk - z.avail_out);
        break;
    }
    put_chunk(out, "IEND", {});
    return out;
}

}  // namespace

std::vector<std::uint8_t> pixels::bilevel_png(const Bilevel& b) {
    if (b.w == 0 || b.h == 0 || std::uint64_t{b.w} * b.h > image_io::kMaxPixels || b.bits.size() < b.stride * b.h ||
        b.stride * 8 < b.w)
        return {};
    auto png = bits_png(b.bits, b.stride, b.w, b.h);
    return png ? std::move(*png) : Bytes{};
}

namespace {

// Gray to opaque RGBA, appended a block at a time: the buffer is never filled only to be
// written over.
Bytes expand_gray(std::span<const std::uint8_t> gray) {
    static const auto quads = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t g = 0; g < 256; ++g) {
            const std::uint8_t q[4] = {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g),
                                       static_cast<std::uint8_t>(g), 255};
            std::memcpy(&t[g], q, 4);
        }
        return t;
    }();
    Bytes out = pixels::reserved(gray.size() * 4);
    std::array<std::uint32_t, 4096> block;
    for (std::size_t i = 0; i < gray.size(); i += block.size()) {
        const std::size_t n = std::min(block.size(), gray.size() - i);
        for (std::size_t k = 0; k < n; ++k) block[k] = quads[gray[i + k]];
        const auto* b = reinterpret_cast<const std::uint8_t*>(block.data());
        out.insert(out.end(), b, b + n * 4);
    }
    return out;
}

// A copy of a picture's pixels, in huge pages where the system gives them: the copy is fresh
// memory, and a page fault for every 4 KiB of a large picture costs more than the copy.
Bytes copy_pixels(std::span<const std::uint8_t> px) {
    Bytes out = pixels::reserved(px.size());
    out.insert(out.end(), px.begin(), px.end());
    return out;
}

vg::Image wrap(std::uint32_t w, std::uint32_t h, Bytes&& px) {
    vg::Image img;
    img.width = w;
    img.height = h;
    img.rgba = std::make_shared<const Bytes>(std::move(px));
    img.id = vg::next_image_id();
    return img;
}

// ---- samples ---------------------------------------------------------------------------------

constexpr std::uint64_t kSaturated = std::uint64_t{1} << 62;

std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kSaturated / a) return kSaturated;
    return a * b;
}

// Bytes of a w × h raster of n components at bpc bits, rows padded to whole bytes.
std::uint64_t packed_bytes(std::uint64_t n, std::uint64_t bpc, std::uint32_t w, std::uint32_t h) {
    const std::uint64_t row_bits = sat_mul(sat_mul(n, bpc), w);
    return sat_mul((row_bits + 7) / 8, h);
}

bool is_indexed(const Obj& cs) { return cs.is_array() && cs.size() >= 1 && cs.at(0).is_name("Indexed"); }

std::uint32_t components_of(const Doc& doc, const Obj& cs) { return cs ? cs_components(doc, cs) : 3; }

// Bytes of samples of n components at a depth `each_pixel` reads; 0 for an unknown depth.
std::uint64_t sample_bytes(std::uint64_t n, std::uint32_t w, std::uint32_t h, std::int64_t bpc) {
    switch (bpc) {
        case 1:
        case 2:
        case 4: return packed_bytes(n, static_cast<std::uint64_t>(bpc), w, h);
        case 8: return sat_mul(sat_mul(n, w), h);
        case 16: return sat_mul(sat_mul(2 * n, w), h);
        default: return 0;
    }
}

// The most bytes of samples `decode_raster` reads for these parameters.
std::uint64_t raster_bytes(const Doc& doc, const Obj& cs, std::uint32_t w, std::uint32_t h, std::int64_t bpc) {
    if (is_indexed(cs)) {
        if (bpc == 8) return std::uint64_t{w} * h;
        return bpc > 0 ? packed_bytes(1, static_cast<std::uint64_t>(bpc), w, h) : 0;
    }
    return sample_bytes(components_of(doc, cs), w, h, bpc);
}

// Decoded stream data, only as far as `need` bytes.
std::optional<Bytes> stream_prefix(const Obj& stream, std::uint64_t need) {
    return stream.stream_data_prefix(static_cast<std::size_t>(std::min(need, std::uint64_t{pdf_reader::max_stream_bytes})));
}

// ---- decode arrays ---------------------------------------------------------------------------

// The values a component's samples run from (the least sample) to (the greatest).
struct TintRange {
    double lo = 0, hi = 1;
    double at(std::uint8_t sample) const { return lo + (hi - lo) * (sample / 255.0); }
    bool operator==(const TintRange&) const = default;
};
using TintRanges = std::vector<TintRange>;

// The /Decode ranges of a picture of n components; none when it gives no array of exactly as
// many pairs of numbers, which readers take as no array at all.
std::optional<TintRanges> decode_ranges(const Doc& doc, const Obj& dict, std::uint32_t n) {
    const Obj decode = dict.get("Decode");
    if (!decode || n == 0) return std::nullopt;
    const Obj arr = resolve_array(doc, decode);
    if (!arr || arr.size() != 2 * std::size_t{n}) return std::nullopt;
    TintRanges out(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const auto lo = f32_number(arr.at(2 * k)), hi = f32_number(arr.at(2 * k + 1));
        if (!lo || !hi) return std::nullopt;
        out[k] = {*lo, *hi};
    }
    return out;
}

// The ranges a picture in `cs` of n components has without a /Decode array: its space's own,
// 0 to 1 for all but Lab and profiles that give a Range.
TintRanges default_ranges(const Doc& doc, const Obj& cs, std::uint32_t n) {
    TintRanges out(n);
    if (!cs.is_array() || cs.size() < 2) return out;
    std::vector<double> range;
    if (cs.at(0).is_name("Lab")) {
        range = floats_of(doc, resolve_dict(doc, cs.at(1)).get("Range"));
        if (range.size() != 4) range = {-100, 100, -100, 100};
        range.insert(range.begin(), {0, 100});
    } else if (cs.at(0).is_name("ICCBased")) {
        const Obj profile = resolve_obj(doc, cs.at(1));
        range = floats_of(doc, (profile.is_stream() ? profile.stream_dict() : profile).get("Range"));
    }
    if (range.size() != 2 * std::size_t{n}) return out;
    for (std::uint32_t k = 0; k < n; ++k) out[k] = {range[2 * k], range[2 * k + 1]};
    return out;
}

// Each component's sample values to the bytes they stand for, built once a picture: indexed by
// the sample at 1 to 8 bits, by its high byte at 16.
using SampleMaps = std::vector<std::array<std::uint8_t, 256>>;

// The maps of samples of `bpc` bits read through `given` where a component's full range is
// `full` (the bytes 0 and 255).
SampleMaps sample_maps(const TintRanges& given, const TintRanges& full, std::int64_t bpc) {
    const std::uint32_t max = bpc >= 1 && bpc < 8 ? (1u << bpc) - 1 : 255;
    SampleMaps maps(given.size());
    for (std::size_t k = 0; k < given.size(); ++k) {
        const double span = full[k].hi - full[k].lo;
        for (std::uint32_t s = 0; s <= max; ++s) {
            const double v = given[k].lo + s * (given[k].hi - given[k].lo) / max;
            const double t = span != 0 ? (v - full[k].lo) / span : 0;
            maps[k][s] = static_cast<std::uint8_t>(std::clamp(t, 0.0, 1.0) * 255.0 + 0.5);
        }
    }
    return maps;
}

// The maps a picture's /Decode array asks for; none when it gives none or only its space's own
// ranges, for the samples to be read as they are.
std::optional<SampleMaps> picture_maps(const Doc& doc, const Obj& dict, const Obj& cs, std::uint32_t n,
                                       std::int64_t bpc) {
    const auto given = decode_ranges(doc, dict, n);
    if (!given) return std::nullopt;
    const TintRanges full = default_ranges(doc, cs, n);
    if (*given == full) return std::nullopt;
    return sample_maps(*given, full, bpc);
}

// Each index a sample of an indexed picture stands for, through its /Decode pair: the value
// rounded and held to the palette. None for the default pair (0 to the greatest sample).
std::optional<std::vector<std::uint32_t>> index_map(const Doc& doc, const Obj& dict, std::int64_t bpc,
                                                    std::size_t entries) {
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) return std::nullopt;
    const auto given = decode_ranges(doc, dict, 1);
    const std::uint32_t max = (1u << bpc) - 1;
    if (!given || given->front() == TintRange{0, static_cast<double>(max)}) return std::nullopt;
    const double top = static_cast<double>(std::clamp<std::size_t>(entries, 1, std::size_t{1} << 24) - 1);
    const TintRange r = given->front();
    std::vector<std::uint32_t> map(std::size_t{max} + 1);
    for (std::uint32_t s = 0; s <= max; ++s)
        map[s] = static_cast<std::uint32_t>(std::clamp(r.lo + s * (r.hi - r.lo) / max, 0.0, top) + 0.5);
    return map;
}

// Calls put(i, c) for every pixel i (row by row from the top) with its n components as bytes,
// each through its map when `maps` are given; false when the data is too short or the depth is
// not 1, 2, 4, 8 or 16.
template <class Put>
bool each_pixel(std::span<const std::uint8_t> data, std::uint32_t n, std::uint32_t w, std::uint32_t h,
                std::int64_t bpc, Put&& put, const SampleMaps* maps = nullptr) {
    const std::size_t count = std::size_t{w} * h;
    if (maps && maps->size() < n) maps = nullptr;
    std::vector<std::uint8_t> c(n);
    if (bpc == 8) {
        if (data.size() < sat_mul(sat_mul(n, w), h)) return false;
        if (!maps) {
            for (std::size_t i = 0; i < count; ++i) put(i, data.data() + i * n);
            return true;
        }
        // A block of samples through the maps at a time, each component's table in one loop.
        constexpr std::size_t kBlock = 4096;
        std::vector<std::uint8_t> mapped(std::min(count, kBlock) * n);
        for (std::size_t i0 = 0; i0 < count; i0 += kBlock) {
            const std::size_t m = std::min(kBlock, count - i0);
            const std::uint8_t* src = data.data() + i0 * n;
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::array<std::uint8_t, 256>& map = (*maps)[k];
                for (std::size_t j = 0; j < m; ++j) mapped[j * n + k] = map[src[j * n + k]];
            }
            for (std::size_t j = 0; j < m; ++j) put(i0 + j, mapped.data() + j * n);
        }
        return true;
    }
    if (bpc == 16) {
        if (data.size() < sat_mul(sat_mul(2 * std::uint64_t{n}, w), h)) return false;
        for (std::size_t i = 0; i < count; ++i) {
            // Only the high byte of each sample counts.
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint8_t s = data[2 * (i * n + k)];
                c[k] = maps ? (*maps)[k][s] : s;
            }
            put(i, c.data());
        }
        return true;
    }
    if (bpc != 1 && bpc != 2 && bpc != 4) return false;
    const auto bits = static_cast<std::uint32_t>(bpc);
    if (data.size() < packed_bytes(n, bits, w, h)) return false;
    const std::size_t row_bytes = (std::size_t{n} * bits * w + 7) / 8;
    const std::uint32_t max = (1u << bits) - 1;
    std::array<std::uint8_t, 16> scale{};
    for (std::uint32_t s = 0; s <= max; ++s) scale[s] = static_cast<std::uint8_t>((s * 255 * 2 + max) / (2 * max));
    // Each component's own scale where the samples are read through maps.
    std::vector<std::array<std::uint8_t, 16>> scales(n, scale);
    if (maps)
        for (std::uint32_t k = 0; k < n; ++k)
            for (std::uint32_t s = 0; s <= max; ++s) scales[k][s] = (*maps)[k][s];
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = data.data() + y * row_bytes;
        std::size_t bit = 0;
        for (std::uint32_t x = 0; x < w; ++x) {
            for (std::uint32_t k = 0; k < n; ++k, bit += bits) {
                const std::uint32_t s = (row[bit >> 3] >> (8 - bits - (bit & 7))) & max;
                c[k] = scales[k][s];
            }
            put(std::size_t{y} * w + x, c.data());
        }
    }
    return true;
}

void put_rgb(std::uint8_t* o, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    o[0] = r;
    o[1] = g;
    o[2] = b;
    o[3] = 255;
}

// An indexed image as its palette (RGBA entries) and, at depths of 8 bits or fewer, one index
// byte per pixel.
struct IndexedPlane {
    Bytes palette;  // 4 bytes an entry
    Bytes indices;  // w × h, when every index fits a byte
    std::size_t entries = 0;
};

std::optional<IndexedPlane> indexed_palette(const Doc& doc, const Obj& cs) {
    if (cs.size() < 2) return std::nullopt;
    const std::uint32_t n = cs_components(doc, cs.at(1));
    if (cs.size() < 4) return std::nullopt;
    const auto table = indexed_lookup(doc, cs.at(3));
    if (!table) return std::nullopt;
    // The table as RGBA entries; indices past it are black.
    IndexedPlane p;
    p.entries = n == 0 ? 0 : std::min<std::size_t>(table->size() / n, std::size_t{1} << 24);
    p.palette.resize(p.entries * 4);
    for (std::size_t e = 0; e < p.entries; ++e) {
        const std::uint8_t* t = table->data() + e * n;
        std::uint8_t* o = p.palette.data() + e * 4;
        if (n == 4) {
            const auto rgb = image_io::cmyk_to_rgb(t[0], t[1], t[2], t[3]);
            put_rgb(o, rgb[0], rgb[1], rgb[2]);
        } else if (n == 3) {
            put_rgb(o, t[0], t[1], t[2]);
        } else if (n == 1) {
            put_rgb(o, t[0], t[0], t[0]);
        } else {
            put_rgb(o, 0, 0, 0);
        }
    }
    return p;
}

// Calls put(i, index) for every pixel: rows start on byte boundaries, bits past the data read 0.
template <class Put>
void each_index(std::span<const std::uint8_t> data, std::uint32_t w, std::uint32_t h, std::int64_t bpc, Put&& put) {
    const std::size_t count = std::size_t{w} * h;
    if (bpc == 8) {
        const std::size_t have = std::min(count, data.size());
        for (std::size_t i = 0; i < have; ++i) put(i, data[i]);
        for (std::size_t i = have; i < count; ++i) put(i, 0);
        return;
    }
    const std::uint64_t bits = bpc > 0 ? static_cast<std::uint64_t>(bpc) : 0;
    const std::uint64_t row_bits = (sat_mul(bits, w) + 7) / 8 * 8;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint64_t at = sat_mul(y, row_bits) + sat_mul(x, bits);
            std::uint64_t index = 0;
            for (std::uint64_t b = 0; b < bits; ++b) {
                const std::uint64_t p = at + b;
                const std::uint64_t bit = p / 8 < data.size() ? (data[p / 8] >> (7 - p % 8)) & 1 : 0;
                index = std::min(index * 2 + bit, kSaturated);
            }
            put(std::size_t{y} * w + x, index);
        }
}

// The RGBA pixels of an indexed image; samples read from `data` go through `map` when given.
Bytes expand_indexed(const IndexedPlane& p, std::span<const std::uint8_t> data, std::uint32_t w, std::uint32_t h,
                     std::int64_t bpc, const std::vector<std::uint32_t>* map = nullptr) {
    const std::size_t count = std::size_t{w} * h;
    if (p.indices.size() == count) {
        // One index byte a pixel: each byte's pixel looked up whole and appended a block at a
        // time, the buffer never filled only to be written over.
        std::array<std::uint32_t, 256> quads;
        for (std::size_t e = 0; e < quads.size(); ++e) {
            std::uint8_t q[4];
            if (e < p.entries && 4 * e + 3 < p.palette.size())
                std::memcpy(q, p.palette.data() + e * 4, 4);
            else
                put_rgb(q, 0, 0, 0);
            std::memcpy(&quads[e], q, 4);
        }
        Bytes out = pixels::reserved(count * 4);
        std::array<std::uint32_t, 4096> block;
        for (std::size_t i = 0; i < count; i += block.size()) {
            const std::size_t n = std::min(block.size(), count - i);
            for (std::size_t k = 0; k < n; ++k) block[k] = quads[p.indices[i + k]];
            const auto* b = reinterpret_cast<const std::uint8_t*>(block.data());
            out.insert(out.end(), b, b + n * 4);
        }
        return out;
    }
    Bytes out = pixels::buffer(count * 4, 0);
    std::uint8_t* px = out.data();
    const auto put = [&](std::size_t i, std::uint64_t index) {
        std::uint8_t* o = px + i * 4;
        if (index < p.entries)
            std::memcpy(o, p.palette.data() + index * 4, 4);
        else
            put_rgb(o, 0, 0, 0);
    };
    if (!p.indices.empty())
        for (std::size_t i = 0; i < p.indices.size(); ++i) put(i, p.indices[i]);
    else if (map)
        each_index(data, w, h, bpc, [&](std::size_t i, std::uint64_t s) { put(i, s < map->size() ? (*map)[s] : s); });
    else
        each_index(data, w, h, bpc, put);
    return out;
}

std::optional<Bytes> decode_indexed(const Doc& doc, const Obj& cs, std::span<const std::uint8_t> data,
                                    std::uint32_t w, std::uint32_t h, std::int64_t bpc) {
    const auto p = indexed_palette(doc, cs);
    if (!p) return std::nullopt;
    return expand_indexed(*p, data, w, h, bpc);
}

// The samples of a soft mask: one gray byte per pixel, read as DeviceGray.
std::optional<Bytes> gray_samples(std::span<const std::uint8_t> data, std::uint32_t w, std::uint32_t h,
                                  std::int64_t bpc, const SampleMaps* maps = nullptr) {
    Bytes out = pixels::buffer(std::size_t{w} * h, 0);
    if (!each_pixel(data, 1, w, h, bpc, [&](std::size_t i, const std::uint8_t* c) { out[i] = c[0]; }, maps))
        return std::nullopt;
    return out;
}

std::optional<std::uint32_t> dimension(const Obj& dict, std::string_view key) {
    const Obj v = dict.get(key);
    if (!v.is_int()) return std::nullopt;
    const std::int64_t n = v.int_value().value_or(0);
    if (n < 1 || n > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

// The filter that decides: a name, or the last name of an array.
std::string deciding_filter(const Obj& dict) {
    const Obj f = dict.get("Filter");
    if (const auto name = f.name()) return *name;
    if (f.is_array())
        for (std::size_t i = f.size(); i-- > 0;)
            if (const auto name = f.at(i).name()) return *name;
    return {};
}

// What the decoders give before the soft mask: the pixels and what the asset could be kept as.
struct Decoded {
    enum class Asset : std::uint8_t { Png, Jpeg, Gray, Bilevel, Indexed };
    Asset asset = Asset::Png;
    Bytes rgba;          // Png, Gray and Indexed
    vg::Image image;     // Jpeg, and four-component JPEGs (whose asset is Png)
    Bytes source;        // Jpeg: the file; Gray: the gray buffer; Indexed: an index byte a pixel
    Bytes palette;       // Indexed: RGBA entries, indices past them black
    std::size_t entries = 0;  // Indexed
    pixels::Bilevel bits;  // Bilevel
    std::uint32_t w = 0, h = 0;
    bool from_image = false;  // the pixels are in `image`
};

}  // namespace

namespace {

// Samples of n components (not an indexed space) to opaque RGBA; none when the data is short or
// the depth unknown.
std::optional<Bytes> samples_rgba(std::uint32_t n, std::span<const std::uint8_t> data, std::uint32_t w, std::uint32_t h,
                                  std::int64_t bpc, const SampleMaps* maps = nullptr) {
    Bytes out = pixels::buffer(std::size_t{w} * h * 4, 0);
    std::uint8_t* px = out.data();
    const bool ok = each_pixel(data, n, w, h, bpc, [&](std::size_t i, const std::uint8_t* c) {
        std::uint8_t* o = px + i * 4;
        switch (n) {
            case 1: put_rgb(o, c[0], c[0], c[0]); break;
            case 2: put_rgb(o, c[0], c[1], 0); break;
            case 3: put_rgb(o, c[0], c[1], c[2]); break;
            case 4: {
                const auto rgb = image_io::cmyk_to_rgb(c[0], c[1], c[2], c[3]);
                put_rgb(o, rgb[0], rgb[1], rgb[2]);
                break;
            }
            default: put_rgb(o, 0, 0, 0); break;  // no components, or more than four
        }
    }, maps);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<Bytes> jbig2_globals_of(const Doc& doc, const Obj& dict) {
    Obj parms = dict.get("DecodeParms");
    if (!parms) parms = dict.get("DP");
    Obj holder = resolve_dictionary(doc, parms);
    if (!holder) {
        for (const Obj& e : resolve_array(doc, parms).items()) {
            const Obj d = resolve_dictionary(doc, e);
            if (d && d.get("JBIG2Globals")) {
                holder = d;
                break;
            }
        }
    }
    if (!holder) return std::nullopt;
    const Obj globals = holder.get("JBIG2Globals");
    if (!globals.is_ref() || !globals.is_stream()) return std::nullopt;
    if (auto decoded = globals.stream_data()) return decoded;
    return globals.raw_stream_data();
}

}  // namespace

// ---- the public pieces -------------------------------------------------------------------------

std::optional<Bytes> decode_raster(const Doc& doc, const Obj& cs, std::span<const std::uint8_t> data,
                                   std::uint32_t w, std::uint32_t h, std::int64_t bpc) {
    if (is_indexed(cs)) return decode_indexed(doc, cs, data, w, h, bpc);
    return samples_rgba(components_of(doc, cs), data, w, h, bpc);
}

std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h) {
    const std::uint64_t need = sat_mul(sat_mul(w, h), 4);
    if (w == 0 || h == 0 || need >= kSaturated || rgba.size() < need) return {};
    return write_png(rgba.first(static_cast<std::size_t>(need)), w, h, false);
}

ImageRecord gray_image(std::span<const std::uint8_t> gray, std::uint32_t w, std::uint32_t h) {
    ImageRecord r;
    const std::uint64_t need = sat_mul(w, h);
    Bytes asset = (w == 0 || h == 0 || gray.size() < need) ? Bytes{} : write_png(gray.first(need), w, h, true);
    r.data = std::make_shared<const Bytes>(std::move(asset));
    r.ext = "png";
    r.image = wrap(w, h, expand_gray(gray.first(std::min<std::size_t>(gray.size(), need))));
    return r;
}

std::optional<Bytes> Interp::jbig2_globals(const Obj& dict) const { return jbig2_globals_of(in.doc, dict); }

namespace {

// The soft mask's gray values when it fits the image; none otherwise.
std::optional<Bytes> smask_alpha(const Doc& doc, const Obj& dict, std::uint32_t w, std::uint32_t h) {
    const Obj mask = resolve_obj(doc, dict.get("SMask"));
    if (!mask.is_stream()) return std::nullopt;
    const Obj md = mask.stream_dict();
    const Obj mw = md.get("Width"), mh = md.get("Height");
    if (!mw.is_int() || !mh.is_int() || mw.int_value() != std::int64_t{w} || mh.int_value() != std::int64_t{h})
        return std::nullopt;
    const Obj bpc_obj = md.get("BitsPerComponent");
    const std::int64_t bpc = bpc_obj.is_int() ? bpc_obj.int_value().value_or(8) : 8;
    auto data = stream_prefix(mask, sample_bytes(1, w, h, bpc));
    if (!data) return std::nullopt;
    const auto maps = picture_maps(doc, md, Obj{}, 1, bpc);
    if (bpc == 8) {
        // Already one byte a pixel: the decoded samples are the values.
        if (data->size() < std::size_t{w} * h) return std::nullopt;
        data->resize(std::size_t{w} * h);
        if (maps)
            for (std::uint8_t& a : *data) a = maps->front()[a];
        return std::move(*data);
    }
    return gray_samples(*data, w, h, bpc, maps ? &*maps : nullptr);
}

// Sets the alpha of each pixel; true when one changed.
bool set_alpha(std::span<std::uint8_t> rgba, std::span<const std::uint8_t> alpha) {
    bool changed = false;
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        changed |= rgba[i * 4 + 3] != alpha[i];
        rgba[i * 4 + 3] = alpha[i];
    }
    return changed;
}

}  // namespace

bool Interp::apply_smask(const Obj& dict, std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) const {
    if (rgba.size() != std::size_t{w} * h * 4) return false;
    const auto alpha = smask_alpha(in.doc, dict, w, h);
    if (!alpha) return false;
    return set_alpha(rgba, *alpha);
}

// ---- the image path ------------------------------------------------------------------------

namespace {

bool library_decoded(std::string_view filter) { return filter == "JBIG2Decode" || filter == "CCITTFaxDecode"; }

// What an image takes from the file, read on the thread that owns the parser: its pixels are then
// made from this alone, on any thread.
struct ImageInput {
    enum class Kind : std::uint8_t { Decoded, Jpeg, Samples, Indexed, Stored };
    Kind kind = Kind::Samples;
    std::uint32_t w = 0, h = 0;          // the dictionary's
    // Jpeg: the file; Samples and Indexed: the decoded samples; Stored: the stream as stored
    Bytes data;
    std::int64_t bpc = 8;
    std::uint32_t components = 3;        // Samples outside an indexed space
    std::optional<IndexedPlane> plane;   // Indexed, and Samples of an indexed space at other depths
    std::optional<Bytes> alpha;          // the soft mask's values, when it fits the dictionary's size
    std::optional<Decoded> decoded;      // Decoded: the fax and JBIG2 decoders' pixels
    // Samples of a one-component Separation or DeviceN space: the colour of each tint.
    std::optional<std::vector<std::array<std::uint8_t, 4>>> tints;
    // Samples and Indexed: `data` is still the stored zlib data, to inflate to at most this many
    // bytes; 0 when it is decoded already.
    std::size_t inflate_to = 0;
    // Stored: the PNG colour type (0 gray, 2 RGB, 3 palette) and bit depth its rows have.
    std::uint8_t png_type = 0, png_depth = 8;
    // Samples and Jpeg: each component read through the picture's /Decode array; for a
    // four-component JPEG, from its values as stored.
    std::optional<SampleMaps> maps;
    // Indexed, and Samples of an indexed space: each sample's index through /Decode.
    std::optional<std::vector<std::uint32_t>> index_map;
    bool stencil = false;  // an image mask, as `decode_stencil` makes it
};

// Compressed by Flate alone, without a predictor: inflated by zlib, as the parser would.
bool plain_flate(const Obj& dict) {
    if (dict.get("DecodeParms") || dict.get("DP")) return false;
    const Obj f = dict.get("Filter");
    if (f.is_array()) return f.size() == 1 && f.at(0).is_name("FlateDecode");
    return f.is_name("FlateDecode");
}

// This thread's inflater, reset for the next stream: a fresh one would allocate its state and
// window again for every small picture.
z_stream* thread_inflater() {
    struct Held {
        z_stream z{};
        bool ready = false;
        ~Held() {
            if (ready) inflateEnd(&z);
        }
    };
    thread_local Held held;
    if (!held.ready) {
        if (inflateInit(&held.z) != Z_OK) return nullptr;
        held.ready = true;
    } else if (inflateReset(&held.z) != Z_OK) {
        return nullptr;
    }
    return &held.z;
}

// The decode parameters of a Flate stream whose rows carry PNG predictor tags, as the PNG colour
// type and depth of a picture of `components` (1 for an index) that holds those rows as they
// are; none when the stream is otherwise coded or the rows are not laid out as a PNG's.
std::optional<std::pair<std::uint8_t, std::uint8_t>> png_rows_of(const Doc& doc, const Obj& dict, std::uint32_t w,
                                                                 std::int64_t bpc, std::uint32_t components,
                                                                 bool indexed) {
    const Obj f = dict.get("Filter");
    if (!(f.is_name("FlateDecode") || (f.is_array() && f.size() == 1 && f.at(0).is_name("FlateDecode"))))
        return std::nullopt;
    Obj parms = dict.get("DecodeParms");
    if (!parms) parms = dict.get("DP");
    parms = resolve_obj(doc, parms);
    if (parms.is_array()) parms = parms.size() == 1 ? resolve_obj(doc, parms.at(0)) : Obj{};
    if (!parms.is_dict()) return std::nullopt;
    const auto number = [&](std::string_view key, std::int64_t fallback) {
        const Obj v = resolve_obj(doc, parms.get(key));
        return v ? (v.is_int() ? v.int_value().value_or(-1) : -1) : fallback;
    };
    const std::int64_t predictor = number("Predictor", 1);
    if (predictor < 10 || predictor > 15) return std::nullopt;
    if (number("Colors", 1) != components || number("BitsPerComponent", 8) != bpc || number("Columns", 1) != w)
        return std::nullopt;
    if (indexed) {
        if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8) return std::nullopt;
        return std::pair<std::uint8_t, std::uint8_t>{3, static_cast<std::uint8_t>(bpc)};
    }
    if (bpc != 8 || (components != 1 && components != 3)) return std::nullopt;
    return std::pair<std::uint8_t, std::uint8_t>{components == 1 ? 0 : 2, 8};
}

// How many bytes of `raw` its zlib stream takes, when it inflates to exactly `rows` rows of
// 1 + `row_bytes` bytes each led by a PNG filter type; none otherwise. Only inflated, in a small
// buffer: the rows are checked, not kept.
std::optional<std::size_t> png_rows_length(std::span<const std::uint8_t> raw, std::size_t row_bytes,
                                           std::uint32_t rows) {
    const std::uint64_t stride = std::uint64_t{row_bytes} + 1;
    const std::uint64_t total = stride * rows;
    if (raw.size() > std::numeric_limits<uInt>::max() || total == 0) return std::nullopt;
    z_stream* held = thread_inflater();
    if (!held) return std::nullopt;
    z_stream& z = *held;
    thread_local std::array<std::uint8_t, 32768> chunk;
    z.next_in = const_cast<std::uint8_t*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    std::uint64_t at = 0;           // bytes inflated before this chunk
    std::uint64_t next_tag = 0;     // where the next row's filter type lies
    for (;;) {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) return std::nullopt;
        const std::uint64_t got = chunk.size() - z.avail_out;
        if (at + got > total) return std::nullopt;
        for (; next_tag < at + got; next_tag += stride)
            if (chunk[next_tag - at] > 4) return std::nullopt;
        at += got;
        if (rc == Z_STREAM_END) break;
        if (got == 0 && z.avail_in == 0) return std::nullopt;  // cut short
    }
    if (at != total) return std::nullopt;
    return static_cast<std::size_t>(z.total_in);
}

// The whole of a zlib stream of at most `limit` bytes, or none: anything else (damage, bytes past
// the limit or after the stream's end) is left to the parser, whose handling of it stays the
// one rule.
std::optional<Bytes> inflate_whole(std::span<const std::uint8_t> raw, std::size_t limit) {
    if (limit == 0 || raw.size() > std::numeric_limits<uInt>::max() || limit > std::numeric_limits<uInt>::max())
        return std::nullopt;
    z_stream* held = thread_inflater();
    if (!held) return std::nullopt;
    z_stream& z = *held;
    Bytes out = pixels::buffer(limit, 0);
    z.next_in = const_cast<std::uint8_t*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(limit);
    int rc = inflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END && z.avail_out == 0 && (rc == Z_OK || rc == Z_BUF_ERROR)) {
        // Full: only the stream's end may follow.
        std::uint8_t extra = 0;
        z.next_out = &extra;
        z.avail_out = 1;
        rc = inflate(&z, Z_FINISH);
        if (z.avail_out == 0) rc = Z_BUF_ERROR;
    }
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    const std::size_t produced = z.total_out;
    if (!whole) return std::nullopt;
    out.resize(produced);
    return out;
}

// Faxes and JBIG2 go through their decoders here, with the file at hand.
std::optional<Decoded> decode_library(const Doc& doc, const Obj& stream, const Obj& dict, std::string_view filter,
                                      std::uint32_t w, std::uint32_t h) {
    const auto raw = stream.raw_stream_data();
    if (!raw) return std::nullopt;
    Decoded d;
    if (filter == "CCITTFaxDecode")
        if (auto bits = pixels::ccitt_bilevel(*raw, dict, w, h)) {
            d.asset = Decoded::Asset::Bilevel;
            d.bits = std::move(*bits);
            d.w = w;
            d.h = h;
            return d;
        }
    auto gray = filter == "JBIG2Decode" ? decode_jbig2(*raw, jbig2_globals_of(doc, dict), w, h) : decode_ccitt(*raw, dict, w, h);
    if (!gray) return std::nullopt;
    // Expanded to RGBA later, while the PNG is made.
    d.asset = Decoded::Asset::Gray;
    d.source = std::move(*gray);
    d.w = w;
    d.h = h;
    return d;
}

// A fax's or JBIG2 picture's two sample values read through the map of a 1-bit component: its
// bits inverted where that is all the map does, gray bytes otherwise.
void map_bilevel(Decoded& d, const std::array<std::uint8_t, 256>& map) {
    const std::uint8_t zero = map[0], one = map[1];
    if (d.asset == Decoded::Asset::Gray) {
        for (std::uint8_t& g : d.source) g = g >= 128 ? one : zero;
        return;
    }
    if (d.asset != Decoded::Asset::Bilevel) return;
    const pixels::Bilevel& b = d.bits;
    if (b.bits.size() < b.stride * b.h || b.stride * 8 < b.w) return;
    if (zero == 255 && one == 0) {
        for (std::uint8_t& v : d.bits.bits) v = static_cast<std::uint8_t>(~v);
        // Bits past the width stay 0, as in the rows the gray pixels would give.
        if (b.w % 8 != 0)
            for (std::uint32_t y = 0; y < b.h; ++y)
                d.bits.bits[std::size_t{y} * b.stride + b.w / 8] &= static_cast<std::uint8_t>(0xFF << (8 - b.w % 8));
        return;
    }
    Bytes gray = pixels::reserved(std::size_t{b.w} * b.h);
    for (std::uint32_t y = 0; y < b.h; ++y) {
        const std::uint8_t* row = b.bits.data() + std::size_t{y} * b.stride;
        for (std::uint32_t x = 0; x < b.w; ++x) gray.push_back((row[x >> 3] >> (7 - (x & 7))) & 1 ? one : zero);
    }
    d.asset = Decoded::Asset::Gray;
    d.source = std::move(gray);
    d.bits = {};
}

// An image mask: 1-bit samples that paint the fill colour where their value through /Decode is 0
// ([0 1], the default: the 0 samples; [1 0]: the 1 samples) and leave the page showing
// elsewhere. Made black where it paints and clear elsewhere; placing it gives the colour.
std::optional<Decoded> decode_stencil(const Doc& doc, const Obj& stream, const Obj& dict, std::string_view filter,
                                      std::uint32_t w, std::uint32_t h) {
    const TintRanges full(1);
    const auto map = sample_maps(decode_ranges(doc, dict, 1).value_or(full), full, 1).front();
    const bool paints[2] = {map[0] < 128, map[1] < 128};
    Decoded d;
    d.rgba = pixels::buffer(std::size_t{w} * h * 4, 0);
    std::uint8_t* px = d.rgba.data();
    const auto put = [&](std::size_t i, bool one) {
        if (paints[one]) px[i * 4 + 3] = 255;
    };
    if (library_decoded(filter)) {
        auto coded = decode_library(doc, stream, dict, filter, w, h);
        if (!coded || coded->w != w || coded->h != h) return std::nullopt;
        if (coded->asset == Decoded::Asset::Bilevel) {
            const pixels::Bilevel& b = coded->bits;
            if (b.bits.size() < b.stride * h || b.stride * 8 < w) return std::nullopt;
            for (std::uint32_t y = 0; y < h; ++y)
                for (std::uint32_t x = 0; x < w; ++x)
                    put(std::size_t{y} * w + x, (b.bits[std::size_t{y} * b.stride + (x >> 3)] >> (7 - (x & 7))) & 1);
        } else {
            if (coded->source.size() < std::size_t{w} * h) return std::nullopt;
            for (std::size_t i = 0; i < std::size_t{w} * h; ++i) put(i, coded->source[i] >= 128);
        }
    } else {
        if (filter == "DCTDecode") return std::nullopt;
        const auto data = stream_prefix(stream, packed_bytes(1, 1, w, h));
        if (!data || !each_pixel(*data, 1, w, h, 1, [&](std::size_t i, const std::uint8_t* c) { put(i, c[0] != 0); }))
            return std::nullopt;
    }
    d.w = w;
    d.h = h;
    return d;
}

// The sRGB colour of each of the 256 sample values of a picture in a one-component Separation or
// DeviceN space, through its tint transform; none for any other space.
std::optional<std::vector<std::array<std::uint8_t, 4>>> tint_colours(const Doc& doc, const Obj& dict) {
    const auto sep = spot_space(doc, resolve_array(doc, dict.get("ColorSpace")));
    if (!sep || sep->inks != 1) return std::nullopt;
    const TintRange range = decode_ranges(doc, dict, 1).value_or(TintRanges(1)).front();
    FunctionCache cache;
    std::vector<std::array<std::uint8_t, 4>> out(256);
    for (int t = 0; t < 256; ++t) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%.6f", range.at(static_cast<std::uint8_t>(t)));
        const Obj tint = Obj::make_real(digits);
        out[static_cast<std::size_t>(t)] = sep->color(doc, std::span(&tint, 1), &cache).to_srgba_unmultiplied();
    }
    return out;
}

// A DeviceN space of several inks, whose pictures take their colours through its transform.
std::optional<Sep> ink_space(const Doc& doc, const Obj& cs) {
    auto sep = spot_space(doc, cs);
    if (!sep || sep->inks < 2) return std::nullopt;
    return sep;
}

// The pixels of samples of several inks, each component read through its range. Such pictures
// use few distinct tints, so each distinct sample is taken through the transform once and its
// colour remembered.
std::optional<Decoded> decode_inks(const Doc& doc, const Sep& space, std::span<const std::uint8_t> data,
                                   std::uint32_t w, std::uint32_t h, std::int64_t bpc, const TintRanges& ranges) {
    if (ranges.size() < space.inks) return std::nullopt;
    // Past this many distinct samples the remembered colours are dropped and gathered again.
    constexpr std::size_t max_remembered = std::size_t{1} << 16;
    const std::uint32_t n = space.inks;
    Decoded d;
    d.rgba = pixels::buffer(std::size_t{w} * h * 4, 0);
    FunctionCache functions;
    std::unordered_map<std::string, std::array<std::uint8_t, 4>> seen;
    std::string key;
    std::array<double, 32> tints{};
    const bool ok = each_pixel(data, n, w, h, bpc, [&](std::size_t i, const std::uint8_t* c) {
        key.assign(reinterpret_cast<const char*>(c), n);
        auto it = seen.find(key);
        if (it == seen.end()) {
            if (seen.size() >= max_remembered) seen.clear();
            for (std::uint32_t k = 0; k < n; ++k) tints[k] = ranges[k].at(c[k]);
            const auto colour = space.color_of(doc, std::span(tints.data(), n), &functions).to_srgba_unmultiplied();
            it = seen.emplace(key, colour).first;
        }
        put_rgb(d.rgba.data() + i * 4, it->second[0], it->second[1], it->second[2]);
    });
    if (!ok) return std::nullopt;
    d.w = w;
    d.h = h;
    return d;
}

// A JPEG of a spot colour holds tints, not grays: decoded now and each tint coloured through
// the space's tint transform, as samples of the space are.
std::optional<Decoded> decode_tint_jpeg(std::span<const std::uint8_t> jpeg,
                                        const std::vector<std::array<std::uint8_t, 4>>& colours) {
    if (image_io::jpeg_components(jpeg) != 1) return std::nullopt;
    auto img = image_io::decode(jpeg);
    if (!img || !img->rgba) return std::nullopt;
    Decoded d;
    d.rgba = copy_pixels(*img->rgba);
    for (std::size_t i = 0; i + 3 < d.rgba.size(); i += 4) {
        const auto& c = colours[d.rgba[i]];
        d.rgba[i] = c[0];
        d.rgba[i + 1] = c[1];
        d.rgba[i + 2] = c[2];
    }
    d.w = img->width;
    d.h = img->height;
    return d;
}

// A JPEG of several inks holds tints, as their samples do: decoded to its components as stored
// and coloured like them. None when its components are not the space's inks.
std::optional<Decoded> decode_ink_jpeg(const Doc& doc, const Sep& space, std::span<const std::uint8_t> jpeg,
                                       const Obj& dict) {
    if (image_io::jpeg_components(jpeg) != static_cast<int>(space.inks)) return std::nullopt;
    const auto j = image_io::decode_jpeg_samples(jpeg);
    if (!j || j->components != static_cast<int>(space.inks)) return std::nullopt;
    // Adobe's writers store four components inverted. A /Decode array is the file's own account
    // of its stored values (producers write [1 0 ...] for such files), so only without one are
    // they turned back here.
    const auto given = decode_ranges(doc, dict, space.inks);
    const TintRanges ranges = given ? *given : TintRanges(space.inks, j->inverted ? TintRange{1, 0} : TintRange{});
    return decode_inks(doc, space, j->samples, j->width, j->height, 8, ranges);
}

bool all_opaque(const std::optional<Bytes>& alpha) {
    return !alpha || std::ranges::all_of(*alpha, [](std::uint8_t a) { return a == 255; });
}

// With `defer_inflate`, samples compressed by Flate alone are read as stored, to be inflated
// where the pixels are made; with `keep_stored`, so is a Flate picture whose rows already carry
// PNG filter types and that needs no soft mask, to become a PNG around the same zlib data.
std::optional<ImageInput> gather_image(const Doc& doc, const Obj& stream, const Obj& dict, std::uint32_t w,
                                       std::uint32_t h, std::uint64_t max_pixels, bool defer_inflate = false,
                                       bool keep_stored = false) {
    const std::string filter = deciding_filter(dict);
    ImageInput in;
    in.w = w;
    in.h = h;
    if (dict.get("ImageMask").bool_value().value_or(false)) {
        in.decoded = decode_stencil(doc, stream, dict, filter, w, h);
        if (!in.decoded) return std::nullopt;
        in.kind = ImageInput::Kind::Decoded;
        in.stencil = true;
        return in;
    }
    if (library_decoded(filter)) {
        in.decoded = decode_library(doc, stream, dict, filter, w, h);
        if (!in.decoded) return std::nullopt;
        in.kind = ImageInput::Kind::Decoded;
        const Obj cs = resolve_obj(doc, dict.get("ColorSpace"));
        const TintRanges full = default_ranges(doc, cs, 1);
        if (const auto given = decode_ranges(doc, dict, 1); given && *given != full)
            map_bilevel(*in.decoded, sample_maps(*given, full, 1).front());
    } else if (filter == "DCTDecode") {
        auto raw = stream.raw_stream_data();
        if (!raw) return std::nullopt;
        // The decoder makes the size the file's own header declares, whatever the dictionary says.
        const auto size = image_io::declared_size(*raw);
        if (size && std::uint64_t{size->first} * size->second > max_pixels) return std::nullopt;
        in.kind = ImageInput::Kind::Jpeg;
        in.data = std::move(*raw);
        // Tints of spot colours take their colours here; a picture that does not decode as
        // such stays the JPEG it is.
        if (const auto colours = tint_colours(doc, dict))
            in.decoded = decode_tint_jpeg(in.data, *colours);
        else if (const auto inks = ink_space(doc, resolve_obj(doc, dict.get("ColorSpace"))))
            in.decoded = decode_ink_jpeg(doc, *inks, in.data, dict);
        if (in.decoded) {
            in.kind = ImageInput::Kind::Decoded;
            Bytes{}.swap(in.data);
        } else if (const int n = image_io::jpeg_components(in.data); n == 1 || n == 3 || n == 4) {
            const auto components = static_cast<std::uint32_t>(n);
            const Obj cs = resolve_obj(doc, dict.get("ColorSpace"));
            const TintRanges full =
                components_of(doc, cs) == components ? default_ranges(doc, cs, components) : TintRanges(components);
            if (n == 4) {
                // Any array, [0 1 ...] too, says how the four components are stored: read
                // through it instead of Adobe's inversion, as for JPEGs of several inks.
                if (const auto given = decode_ranges(doc, dict, components))
                    in.maps = sample_maps(*given, full, 8);
            } else if (const auto given = decode_ranges(doc, dict, components); given && *given != full) {
                in.maps = sample_maps(*given, full, 8);
            }
        }
    } else {
        const Obj bpc_obj = dict.get("BitsPerComponent");
        in.bpc = bpc_obj.is_int() ? bpc_obj.int_value().value_or(8) : 8;
        const Obj cs_entry = dict.get("ColorSpace");
        const Obj cs = cs_entry ? resolve_obj(doc, cs_entry) : Obj{};
        const auto inks = ink_space(doc, cs);
        if (inks) defer_inflate = keep_stored = false;  // coloured here, from the inflated samples
        // Samples a /Decode array reads otherwise than as stored are not kept as they are.
        if (!inks && !is_indexed(cs)) in.maps = picture_maps(doc, dict, cs, components_of(doc, cs), in.bpc);
        if (keep_stored && cs && !in.maps) {
            const bool indexed = is_indexed(cs);
            const std::uint32_t n = indexed ? 1 : components_of(doc, cs);
            // A spot colour's tints take their colours through its transform: decoded.
            const auto rows = png_rows_of(doc, dict, w, in.bpc, n, indexed);
            if (rows && (indexed || n != 1 || !tint_colours(doc, dict))) {
                in.alpha = smask_alpha(doc, dict, w, h);
                if (all_opaque(in.alpha)) {
                    if (indexed) in.plane = indexed_palette(doc, cs);
                    const bool own_indices = !in.plane || !index_map(doc, dict, in.bpc, in.plane->entries);
                    auto raw = (!indexed || in.plane) && own_indices ? stream.raw_stream_data() : std::nullopt;
                    if (raw) {
                        in.kind = ImageInput::Kind::Stored;
                        in.data = std::move(*raw);
                        in.png_type = rows->first;
                        in.png_depth = rows->second;
                        in.alpha.reset();
                        return in;
                    }
                }
                in.plane.reset();
            }
        }
        const std::uint64_t need = std::min(raster_bytes(doc, cs, w, h, in.bpc), std::uint64_t{pdf_reader::max_stream_bytes});
        std::optional<Bytes> data;
        if (defer_inflate && need > 0 && plain_flate(dict))
            if ((data = stream.raw_stream_data())) in.inflate_to = static_cast<std::size_t>(need);
        if (!data) data = stream_prefix(stream, need);
        if (!data) return std::nullopt;
        in.data = std::move(*data);
        if (is_indexed(cs)) {
            in.plane = indexed_palette(doc, cs);
            if (!in.plane) return std::nullopt;
            in.index_map = index_map(doc, dict, in.bpc, in.plane->entries);
            // At these depths it is kept as a palette image: a quarter of the bytes to deflate,
            // and no filters to try.
            if (in.bpc == 1 || in.bpc == 2 || in.bpc == 4 || in.bpc == 8) in.kind = ImageInput::Kind::Indexed;
        } else if (inks) {
            in.decoded = decode_inks(doc, *inks, in.data, w, h, in.bpc,
                                     decode_ranges(doc, dict, inks->inks).value_or(TintRanges(inks->inks)));
            if (!in.decoded) return std::nullopt;
            in.kind = ImageInput::Kind::Decoded;
            Bytes{}.swap(in.data);
        } else {
            in.components = components_of(doc, cs);
            if (in.components == 1) in.tints = tint_colours(doc, dict);
        }
    }
    in.alpha = smask_alpha(doc, dict, w, h);
    return in;
}

// The pixels of a JPEG of one, three or four components, each read through its map: from the
// values as stored for four (inks, as `cmyk_to_rgb` takes them), from the decoded colours
// otherwise.
std::optional<Decoded> mapped_jpeg(std::span<const std::uint8_t> jpeg, const SampleMaps& maps) {
    Decoded d;
    if (maps.size() == 4) {
        const auto j = image_io::decode_jpeg_samples(jpeg);
        if (!j || j->components != 4) return std::nullopt;
        const std::size_t count = std::size_t{j->width} * j->height;
        if (j->samples.size() < count * 4) return std::nullopt;
        d.rgba = pixels::buffer(count * 4, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* s = j->samples.data() + i * 4;
            const auto rgb = image_io::cmyk_to_rgb(maps[0][s[0]], maps[1][s[1]], maps[2][s[2]], maps[3][s[3]]);
            put_rgb(d.rgba.data() + i * 4, rgb[0], rgb[1], rgb[2]);
        }
        d.w = j->width;
        d.h = j->height;
        return d;
    }
    const auto img = image_io::decode(jpeg);
    if (!img || !img->rgba) return std::nullopt;
    d.rgba = copy_pixels(*img->rgba);
    const auto& r = maps[0];
    const auto& g = maps.size() == 3 ? maps[1] : maps[0];
    const auto& b = maps.size() == 3 ? maps[2] : maps[0];
    for (std::size_t i = 0; i + 3 < d.rgba.size(); i += 4) {
        d.rgba[i] = r[d.rgba[i]];
        d.rgba[i + 1] = g[d.rgba[i + 1]];
        d.rgba[i + 2] = b[d.rgba[i + 2]];
    }
    d.w = img->width;
    d.h = img->height;
    return d;
}

// The pixels of what was gathered; no parser is touched.
std::optional<Decoded> decode_input(ImageInput& in) {
    const std::uint32_t w = in.w, h = in.h;
    Decoded d;
    switch (in.kind) {
        case ImageInput::Kind::Decoded: return std::move(in.decoded);
        case ImageInput::Kind::Jpeg: {
            if (in.maps) return mapped_jpeg(in.data, *in.maps);
            const bool cmyk = image_io::jpeg_components(in.data) == 4;
            auto img = cmyk ? image_io::decode_cmyk_jpeg(in.data) : image_io::decode(in.data);
            if (!img || !img->rgba) return std::nullopt;
            d.asset = cmyk ? Decoded::Asset::Png : Decoded::Asset::Jpeg;
            d.image = std::move(*img);
            d.from_image = true;
            d.w = d.image.width;
            d.h = d.image.height;
            if (!cmyk) d.source = std::move(in.data);
            return d;
        }
        case ImageInput::Kind::Indexed: {
            IndexedPlane& plane = *in.plane;
            const std::size_t count = std::size_t{w} * h;
            if (in.bpc == 8 && in.data.size() >= count) {
                in.data.resize(count);
                plane.indices = std::move(in.data);
            } else {
                plane.indices.resize(count);
                each_index(in.data, w, h, in.bpc,
                           [&](std::size_t i, std::uint64_t index) { plane.indices[i] = static_cast<std::uint8_t>(index); });
            }
            if (in.index_map && in.index_map->size() <= 256) {
                std::array<std::uint8_t, 256> map{};
                for (std::size_t s = 0; s < in.index_map->size(); ++s)
                    map[s] = static_cast<std::uint8_t>(std::min<std::uint32_t>((*in.index_map)[s], 255));
                for (std::uint8_t& index : plane.indices) index = map[index];
            }
            // Expanded only where the pixels are needed at once (a soft mask, a failed PNG).
            d.asset = Decoded::Asset::Indexed;
            d.source = std::move(plane.indices);
            d.palette = std::move(plane.palette);
            d.entries = plane.entries;
            d.w = w;
            d.h = h;
            return d;
        }
        case ImageInput::Kind::Samples: {
            // A spot colour's tints take their /Decode ranges with their colours.
            const SampleMaps* maps = in.maps && !in.tints ? &*in.maps : nullptr;
            auto rgba = in.plane ? std::optional<Bytes>(expand_indexed(*in.plane, in.data, w, h, in.bpc,
                                                                        in.index_map ? &*in.index_map : nullptr))
                                 : samples_rgba(in.components, in.data, w, h, in.bpc, maps);
            if (!rgba) return std::nullopt;
            // Tints of a spot colour take their colours; the gray of a tint is its sample.
            if (in.tints)
                for (std::size_t i = 0; i + 3 < rgba->size(); i += 4) {
                    const auto& c = (*in.tints)[(*rgba)[i]];
                    (*rgba)[i] = c[0];
                    (*rgba)[i + 1] = c[1];
                    (*rgba)[i + 2] = c[2];
                }
            // The samples are spent: freed before the soft mask and the PNG take their room.
            Bytes{}.swap(in.data);
            d.rgba = std::move(*rgba);
            d.w = w;
            d.h = h;
            return d;
        }
        case ImageInput::Kind::Stored: break;  // made by `stored_record`
    }
    return std::nullopt;
}

// The RGBA of an indexed, gray or bilevel picture, from the buffers it was gathered into.
void expand(Decoded& d) {
    if (!d.rgba.empty()) return;
    if (d.asset == Decoded::Asset::Gray) {
        d.rgba = expand_gray(d.source);
    } else if (d.asset == Decoded::Asset::Bilevel) {
        d.rgba = pixels::bilevel_rgba(d.bits);
    } else if (d.asset == Decoded::Asset::Indexed) {
        IndexedPlane plane{std::move(d.palette), std::move(d.source), d.entries};
        d.rgba = expand_indexed(plane, {}, d.w, d.h, 8);
        d.palette = std::move(plane.palette);
        d.source = std::move(plane.indices);
    }
}

// A JPEG the page shows as it is stored keeps its bytes, decoded when first drawn; none when its
// pixels are needed now (a soft mask, four components re-encoded) or its header gives no size.
std::optional<ImageRecord> deferred_jpeg(ImageInput& in) {
    if (in.kind != ImageInput::Kind::Jpeg || in.maps || image_io::jpeg_components(in.data) == 4) return std::nullopt;
    const auto size = image_io::declared_size(in.data);
    if (!size) return std::nullopt;
    if (*size == std::pair{in.w, in.h} && !all_opaque(in.alpha)) return std::nullopt;
    auto data = std::make_shared<Bytes>(std::move(in.data));
    auto image = image_io::deferred(data);
    if (!image) {
        in.data = std::move(*data);
        return std::nullopt;
    }
    in.alpha.reset();
    ImageRecord r;
    r.data = std::move(data);
    r.ext = "jpg";
    r.image = std::move(*image);
    return r;
}

}  // namespace

// The page's background samples read the pixels of the pictures under its text: looking each
// index up is far cheaper than inflating and unfiltering the PNG just written from the same
// indices, whose decoded pixels are the same.
class HeldIndices final : public vg::Pixels::Source {
public:
    // `from_file`: the same picture's pixels as its PNG gives them, read once the indices are gone.
    HeldIndices(vg::Pixels from_file, Bytes indices, Bytes palette, std::size_t entries, std::uint32_t w,
                std::uint32_t h)
        : from_file_(std::move(from_file)), indices_(std::move(indices)), palette_(std::move(palette)),
          entries_(entries), w_(w), h_(h) {}

    vg::Pixels::Ptr make() const override {
        {
            const std::lock_guard lock(mu_);
            if (!indices_.empty()) {
                const IndexedPlane plane{std::exchange(palette_, {}), std::exchange(indices_, {}), entries_};
                try {
                    return std::make_shared<const Bytes>(expand_indexed(plane, {}, w_, h_, 8));
                } catch (const std::bad_alloc&) {
                    // Drawn as a picture that does not decode, rather than taking the drawing down.
                    return nullptr;
                }
            }
        }
        return from_file_.shared();
    }
    void release() {
        const std::lock_guard lock(mu_);
        Bytes{}.swap(indices_);
        Bytes{}.swap(palette_);
    }

private:
    vg::Pixels from_file_;
    mutable std::mutex mu_;
    mutable Bytes indices_, palette_;  // w × h, and RGBA entries
    std::size_t entries_;
    std::uint32_t w_, h_;
};

void release_indices(ImageRecord& r) {
    if (r.indices) r.indices->release();
    r.indices.reset();
}

ImageCache::~ImageCache() {
    for (auto& [id, record] : records)
        if (record) release_indices(*record);
}

namespace {

// A picture whose stream holds PNG rows, as a PNG around the stream's own zlib data: nothing is
// deflated again, and its pixels are those the rows decode to. None when the rows do not check
// out, for the parser to decode.
std::optional<ImageRecord> stored_record(const ImageInput& in) {
    const std::uint64_t channels = in.png_type == 2 ? 3 : 1;
    const std::uint64_t row_bytes = (std::uint64_t{in.w} * channels * in.png_depth + 7) / 8;
    const auto used = png_rows_length(in.data, static_cast<std::size_t>(row_bytes), in.h);
    if (!used || *used > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    Bytes png;
    png.reserve(*used + 1024);
    put_png_head(png, in.w, in.h, in.png_type, in.png_depth);
    if (in.png_type == 3) {
        // Every index the depth can hold has its entry: those past the table are black.
        if (!in.plane) return std::nullopt;
        std::array<std::uint8_t, 256 * 3> colors{};
        const std::size_t count = std::size_t{1} << in.png_depth;
        for (std::size_t e = 0; e < count && e < in.plane->entries && 4 * e + 3 < in.plane->palette.size(); ++e)
            std::memcpy(colors.data() + 3 * e, in.plane->palette.data() + 4 * e, 3);
        put_chunk(png, "PLTE", std::span<const std::uint8_t>(colors.data(), 3 * count));
    }
    put_chunk(png, "IDAT", std::span<const std::uint8_t>(in.data).first(*used));
    put_chunk(png, "IEND", {});
    ImageRecord r;
    r.data = std::make_shared<const Bytes>(std::move(png));
    r.ext = "png";
    auto image = image_io::deferred(r.data);
    if (!image) return std::nullopt;
    r.image = std::move(*image);
    return r;
}

std::optional<ImageRecord> record_of(ImageInput&& in) {
    if (auto r = deferred_jpeg(in)) return r;
    auto d = decode_input(in);
    if (!d) return std::nullopt;
    const std::uint32_t w = in.w, h = in.h;
    const bool stencil = in.stencil;

    // The soft mask, only on pixels of the image's own size.
    bool masked = false;
    if (d->w == w && d->h == h) {
        if (const auto& alpha = in.alpha; alpha && std::ranges::any_of(*alpha, [](std::uint8_t a) { return a != 255; })) {
            if (d->from_image) {
                d->rgba = copy_pixels(*d->image.rgba);
                d->image = {};
                d->from_image = false;
            }
            expand(*d);
            masked = set_alpha(d->rgba, *alpha);
        }
    }
    in.alpha.reset();

    // The asset keeps what the page shows: a changed alpha is stored with the pixels.
    ImageRecord r;
    r.stencil = stencil;
    Bytes asset;
    if (masked || d->asset == Decoded::Asset::Png) {
        const Bytes& px = d->from_image ? *d->image.rgba : d->rgba;
        asset = encode_png(px, d->w, d->h);
        r.ext = "png";
    } else if (d->asset == Decoded::Asset::Indexed) {
        asset = palette_png(d->source, d->palette, d->w, d->h);
        if (asset.empty()) {
            expand(*d);
            asset = encode_png(d->rgba, d->w, d->h);
        }
        r.ext = "png";
    } else if (d->asset == Decoded::Asset::Gray || d->asset == Decoded::Asset::Bilevel) {
        asset = d->asset == Decoded::Asset::Bilevel ? pixels::bilevel_png(d->bits) : write_png(d->source, d->w, d->h, true);
        r.ext = "png";
    } else {
        asset = std::move(d->source);
        r.ext = "jpg";
    }
    r.data = std::make_shared<const Bytes>(std::move(asset));
    // A PNG written from indices or gray samples gives the same pixels when decoded, so they are
    // made when first drawn.
    if (d->rgba.empty() && !d->from_image && !r.data->empty())
        if (auto image = image_io::deferred(r.data)) {
            r.image = std::move(*image);
            if (d->asset == Decoded::Asset::Indexed && d->source.size() == std::size_t{d->w} * d->h) {
                r.indices = std::make_shared<HeldIndices>(std::move(r.image.rgba), std::move(d->source),
                                                          std::move(d->palette), d->entries, d->w, d->h);
                r.image.rgba = vg::Pixels::deferred(r.indices);
            }
            return r;
        }
    // An encoder failure leaves the asset empty: the page still shows the pixels.
    expand(*d);
    r.image = d->from_image ? std::move(d->image) : wrap(d->w, d->h, std::move(d->rgba));
    return r;
}

// Samples gathered as stored zlib data, inflated straight into their buffer; false when the
// stream is not whole and plain, for the parser to read it.
bool inflate_gathered(ImageInput& in) {
    if (!in.inflate_to) return true;
    auto samples = inflate_whole(in.data, in.inflate_to);
    if (!samples) return false;
    in.data = std::move(*samples);
    in.inflate_to = 0;
    return true;
}

std::optional<ImageRecord> image_record(const Doc& doc, std::uint64_t max_pixels, const Obj& stream, const Obj& dict) {
    const auto w = dimension(dict, "Width"), h = dimension(dict, "Height");
    if (!w || !h || std::uint64_t{*w} * *h > max_pixels) return std::nullopt;
    const Lease lease(std::uint64_t{*w} * *h);
    // Inflated here rather than through the parser's pipeline, which copies every byte twice.
    auto in = gather_image(doc, stream, dict, *w, *h, max_pixels, true, true);
    if (in && in->kind == ImageInput::Kind::Stored) {
        if (auto r = stored_record(*in)) return r;
        in = gather_image(doc, stream, dict, *w, *h, max_pixels);
    } else if (in && !inflate_gathered(*in)) {
        in = gather_image(doc, stream, dict, *w, *h, max_pixels);
    }
    if (!in) return std::nullopt;
    return record_of(std::move(*in));
}

bool is_regular(std::uint8_t b) {
    switch (b) {
        case 0: case '\t': case '\n': case '\f': case '\r': case ' ':
        case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%': return false;
        default: return true;
    }
}

bool is_white(std::uint8_t b) { return b == 0 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' '; }

int hex_digit(std::uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

}  // namespace

std::vector<std::string> placed_names(std::span<const std::uint8_t> c) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    std::string name;
    bool after_name = false;
    std::size_t i = 0;
    const std::size_t n = c.size();
    while (i < n) {
        const std::uint8_t b = c[i];
        if (is_white(b)) {
            ++i;
        } else if (b == '%') {
            while (i < n && c[i] != '\n' && c[i] != '\r') ++i;
        } else if (b == '(') {
            // A string, its parentheses balanced unless escaped.
            int depth = 0;
            for (; i < n; ++i) {
                if (c[i] == '\\') ++i;
                else if (c[i] == '(') ++depth;
                else if (c[i] == ')' && --depth == 0) break;
            }
            ++i;
            after_name = false;
        } else if (b == '/') {
            name.clear();
            for (++i; i < n && is_regular(c[i]);) {
                if (c[i] == '#' && i + 2 < n && hex_digit(c[i + 1]) >= 0 && hex_digit(c[i + 2]) >= 0) {
                    name += static_cast<char>(hex_digit(c[i + 1]) * 16 + hex_digit(c[i + 2]));
                    i += 3;
                } else {
                    name += static_cast<char>(c[i++]);
                }
            }
            after_name = true;
        } else if (!is_regular(b)) {
            ++i;
            after_name = false;
        } else {
            const std::size_t start = i;
            while (i < n && is_regular(c[i])) ++i;
            const std::string_view word(reinterpret_cast<const char*>(c.data()) + start, i - start);
            if (word == "Do" && after_name && seen.insert(name).second) names.push_back(name);
            if (word == "ID") {
                // An inline image's data, up to an "EI" between white space.
                for (++i; i + 1 < n; ++i)
                    if (c[i] == 'E' && c[i + 1] == 'I' && is_white(c[i - 1]) && (i + 2 == n || is_white(c[i + 2]))) break;
                i += 2;
            }
            after_name = false;
        }
    }
    return names;
}

namespace {

// A picture a page's content places, read from the file and made by whichever worker takes it,
// through that worker's own reader of the file: a page of hundreds of pictures was otherwise
// held up while its own worker read them one after another.
struct AheadJob {
    enum class Outcome : std::uint8_t {
        Unread,    // taken where no reader was at hand: for the page's thread
        Made,      // the record placing it would make (none for a picture that fails)
        Left,      // not a picture made ahead (a form, a fax, past the budget): for its placement
        ToParser,  // zlib data only the parser reads, or rows it must decode
    };
    ObjId id;
    Outcome outcome = Outcome::Unread;
    std::uint32_t w = 0, h = 0;
    std::optional<ImageRecord> record;
    std::exception_ptr failed;

    // Recorded under the number placed, which a reference to a reference is not: such a one is
    // left to its placement. `pixels` is what the page's pictures hold of the budget ahead.
    void make(const Doc& doc, std::atomic<std::uint64_t>& pixels) noexcept {
        outcome = Outcome::Left;
        try {
            const Obj stream = doc.fetch(doc.object(id));
            if (!stream.is_stream() || stream.id() != id) return;
            const Obj dict = stream.stream_dict();
            if (!dict.get("Subtype").is_name("Image") || library_decoded(deciding_filter(dict))) return;
            const auto dw = dimension(dict, "Width"), dh = dimension(dict, "Height");
            if (!dw || !dh) return;
            const std::uint64_t count = std::uint64_t{*dw} * *dh;
            if (count > max_image_pixels) return;
            if (pixels.fetch_add(count, std::memory_order_relaxed) + count > max_pixels_decoded_ahead) {
                pixels.fetch_sub(count, std::memory_order_relaxed);
                return;
            }
            // Never waited for here: the page may hold leases that only its own jobs give back.
            const Lease lease = Lease::try_take(count);
            if (!lease) {
                pixels.fetch_sub(count, std::memory_order_relaxed);
                return;
            }
            w = *dw;
            h = *dh;
            // Inflating is a good part of a small picture's cost: done here too.
            auto input = gather_image(doc, stream, dict, w, h, max_image_pixels, true, true);
            outcome = Outcome::Made;
            if (!input) return;
            if (input->kind == ImageInput::Kind::Stored) {
                record = stored_record(*input);
                if (!record) outcome = Outcome::ToParser;
            } else if (!inflate_gathered(*input)) {
                outcome = Outcome::ToParser;
            } else {
                record = record_of(std::move(*input));
            }
        } catch (...) {
            // Given to the page's thread: a worker that only helped must not be the one to fail.
            failed = std::current_exception();
        }
    }
};

thread_local PictureJobs* posting_to = nullptr;

}  // namespace

struct PictureJobs::Batch {
    const Doc* doc = nullptr;  // the page's reader, for its own thread only
    std::thread::id owner;
    std::atomic<std::uint64_t> pixels{0};
    // Posted by the page's thread and taken by any worker, both under the pool's lock; a job
    // stays in place while later ones are posted.
    std::deque<AheadJob> jobs;
    std::size_t taken = 0;
    std::mutex done_mu;
    std::condition_variable done_cv;
    std::size_t done = 0;
};

struct PictureJobsAccess {
    static void post(PictureJobs& pool, PictureJobs::Batch& b, AheadJob&& job) {
        const std::lock_guard lock(pool.mu_);
        if (b.jobs.empty()) pool.open_.push_back(&b);
        b.jobs.emplace_back(std::move(job));
    }
    static AheadJob* take(PictureJobs& pool, PictureJobs::Batch& b) {
        const std::lock_guard lock(pool.mu_);
        return b.taken < b.jobs.size() ? &b.jobs[b.taken++] : nullptr;
    }
    static std::pair<PictureJobs::Batch*, AheadJob*> take_any(PictureJobs& pool) {
        const std::lock_guard lock(pool.mu_);
        for (PictureJobs::Batch* b : pool.open_)
            if (b->taken < b->jobs.size()) return {b, &b->jobs[b->taken++]};
        return {nullptr, nullptr};
    }
    // Every job taken: no worker can reach the batch through the pool after this.
    static void close(PictureJobs& pool, PictureJobs::Batch& b) {
        const std::lock_guard lock(pool.mu_);
        std::erase(pool.open_, &b);
    }
    static void run(const PictureJobs& pool, PictureJobs::Batch& b, AheadJob& job) {
        const Doc* doc = std::this_thread::get_id() == b.owner ? b.doc : pool.reader_ ? pool.reader_() : nullptr;
        if (doc) job.make(*doc, b.pixels);
        // Told under the lock: the page's thread frees the batch as soon as it sees the count.
        const std::lock_guard lock(b.done_mu);
        ++b.done;
        b.done_cv.notify_all();
    }
    // The page's thread makes what no worker took and waits for what they did; again on the
    // way out of a failure, so that no worker is left making a job of a freed batch.
    static void finish(PictureJobs& pool, PictureJobs::Batch& b) {
        while (AheadJob* job = take(pool, b)) run(pool, b, *job);
        close(pool, b);
        std::unique_lock lock(b.done_mu);
        b.done_cv.wait(lock, [&] { return b.done == b.jobs.size(); });
    }
};

bool PictureJobs::run_one() {
    const auto [batch, job] = PictureJobsAccess::take_any(*this);
    if (!job) return false;
    PictureJobsAccess::run(*this, *batch, *job);
    return true;
}

void PictureJobs::use_readers(std::function<const Doc*()> reader) { reader_ = std::move(reader); }

PictureJobs::Scope::Scope(PictureJobs& jobs) noexcept : previous_(std::exchange(posting_to, &jobs)) {}
PictureJobs::Scope::~Scope() { posting_to = previous_; }

void decode_ahead(const Doc& doc, const ResourceMap& xobjects, std::span<const std::uint8_t> content,
                  ImageCache& cache) {
    if (xobjects.size() < 2 || tbb::this_task_arena::max_concurrency() < 2) return;
    std::optional<PictureJobs> own_pool;
    // A page read alone: each worker that takes one of its pictures opens a reader of its own.
    std::optional<tbb::enumerable_thread_specific<std::optional<Doc>>> opened;
    if (!posting_to)
        own_pool.emplace().use_readers([&]() -> const Doc* {
            std::optional<Doc>& own = opened->local();
            if (!own)
                if (auto reopened = doc.reopen()) own.emplace(std::move(*reopened));
            return own ? &*own : nullptr;
        });
    if (own_pool) opened.emplace();
    PictureJobs& pool = posting_to ? *posting_to : *own_pool;
    PictureJobs::Batch batch;
    batch.doc = &doc;
    batch.owner = std::this_thread::get_id();
    struct Finished {
        PictureJobs& pool;
        PictureJobs::Batch& batch;
        ~Finished() { PictureJobsAccess::finish(pool, batch); }
    };
    // Isolated: a worker waiting here takes only these images, never another page, which could
    // wait on the pixels this page holds. Workers between pages take them through the pool.
    const Finished finished{pool, batch};
    tbb::this_task_arena::isolate([&] {
        tbb::task_group workers;
        std::unordered_set<ObjId, pdf_reader::ObjIdHash> posted;
        // Only the names are read here: what each names is read by the worker that takes it.
        for (const std::string& name : placed_names(content)) {
            const Obj entry = xobjects.get(name);
            if (!entry.is_ref()) continue;
            const ObjId id = entry.id();
            if (id.num <= 0 || cache.records.contains(id) || !posted.insert(id).second) continue;
            PictureJobsAccess::post(pool, batch, AheadJob{.id = id});
            // One task a job, for workers that have no page left to start; whichever job is
            // still pending when it runs.
            workers.run([&] {
                if (AheadJob* job = PictureJobsAccess::take(pool, batch)) PictureJobsAccess::run(pool, batch, *job);
            });
        }
        workers.wait();
    });
    PictureJobsAccess::finish(pool, batch);
    for (AheadJob& job : batch.jobs) {
        if (job.outcome == AheadJob::Outcome::Unread) job.make(doc, batch.pixels);
        if (job.failed) std::rethrow_exception(job.failed);
        if (job.outcome == AheadJob::Outcome::ToParser) {
            const Obj stream = doc.fetch(doc.object(job.id));
            if (auto input = gather_image(doc, stream, stream.stream_dict(), job.w, job.h, max_image_pixels))
                job.record = record_of(std::move(*input));
        }
        if (job.outcome != AheadJob::Outcome::Left) cache.records.emplace(job.id, std::move(job.record));
    }
}

namespace {

// An image mask's record in another colour than black: its painted pixels in that colour.
ImageRecord painted_stencil(const ImageRecord& black, std::array<std::uint8_t, 4> fill) {
    ImageRecord r;
    r.ext = "png";
    const vg::Image& from = black.image;
    if (!from.rgba) return black;
    Bytes px = copy_pixels(*from.rgba);
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) std::memcpy(px.data() + i, fill.data(), 3);
    r.data = std::make_shared<const Bytes>(encode_png(px, from.width, from.height));
    r.image = wrap(from.width, from.height, std::move(px));
    r.stencil = true;
    return r;
}

}  // namespace

bool Interp::place_made_image(ObjId id) {
    ImageCache* cache = in.images ? in.images : own_images_.get();
    if (!cache || id.num <= 0) return false;
    const auto made = cache->records.find(id);
    if (made == cache->records.end()) return false;
    if (!gs.text_clip && made->second) place_record(*cache, id, *made->second);
    return true;
}

void Interp::place_image(const Obj& xobject) {
    if (gs.text_clip || !xobject.is_stream()) return;
    const Obj dict = xobject.stream_dict();
    if (!dict.get("Subtype").is_name("Image")) return;
    if (!in.images && !own_images_) own_images_ = std::make_unique<ImageCache>();
    ImageCache& cache = in.images ? *in.images : *own_images_;
    const ObjId id = xobject.id();
    const std::optional<ImageRecord>* record = nullptr;
    std::optional<ImageRecord> direct;
    if (id.num > 0) {
        auto it = cache.records.find(id);
        if (it == cache.records.end())
            it = cache.records.emplace(id, image_record(in.doc, in.max_image_pixels, xobject, dict)).first;
        record = &it->second;
    } else {
        direct = image_record(in.doc, in.max_image_pixels, xobject, dict);
        // Nothing keeps it to release at the page's end.
        if (direct) release_indices(*direct);
        record = &direct;
    }
    if (*record) place_record(cache, id, **record);
}

void Interp::place_record(ImageCache& cache, ObjId id, const ImageRecord& made) {
    const ImageRecord* placed = &made;
    std::optional<ImageRecord> direct_paint;
    if (placed->stencil) {
        const auto fill = gs.fill.to_srgba_unmultiplied();
        const std::uint32_t rgb = std::uint32_t{fill[0]} << 16 | std::uint32_t{fill[1]} << 8 | fill[2];
        if (rgb != 0) {
            if (id.num > 0) {
                auto& by_colour = cache.painted[id];
                auto it = by_colour.find(rgb);
                if (it == by_colour.end()) it = by_colour.emplace(rgb, painted_stencil(*placed, fill)).first;
                placed = &it->second;
            } else {
                placed = &direct_paint.emplace(painted_stencil(*placed, fill));
            }
        }
    }
    const ImageRecord& r = *placed;
    document::ImageObject img;
    img.data = r.data;
    img.ext = r.ext;
    img.image = r.image;
    // Pixel (x, y) lands on (x / width, 1 − y / height) of the image's unit square: the first
    // row at its top.
    const double iw = r.image.width, ih = r.image.height;
    img.xform = in.base * gs.ctm * geom::Affine{1.0 / iw, 0, 0, -1.0 / ih, 0, 1};
    objects.push_back({document::Object(std::move(img)), gs.clip});
}

}  // namespace pdf_import
