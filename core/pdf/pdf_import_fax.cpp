// Bilevel image filters: CCITT fax (through libtiff on a one-strip TIFF in memory where a TIFF
// file can say exactly what the PDF parameters say, through our own decoder otherwise) and
// JBIG2 (through jbig2dec).
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "pdf/pdf_import.h"
#include "pdf/pdf_import_pixels.h"

// Last: the header defines `inline` away when it is not a macro, as in C++.
extern "C" {
#include <jbig2.h>
}
#undef inline

namespace pdf_import {

using pdf_reader::Bytes;

namespace {

constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kBlack = 0;

// The gray buffer of a bilevel image: every row starts white; a decoded row fills at most the
// image width.
class GraySink {
public:
    GraySink(std::uint32_t w, std::uint32_t h) : w_(w), h_(h), px_(pixels::buffer(std::size_t{w} * h, kWhite)) {}
    bool wants(std::uint32_t row) const { return row < h_; }
    std::uint8_t* row(std::uint32_t r) { return px_.data() + std::size_t{r} * w_; }
    std::uint32_t width() const { return w_; }
    Bytes take() { return std::move(px_); }

private:
    std::uint32_t w_, h_;
    Bytes px_;
};

// ---- CCITT: the code tables ------------------------------------------------------------

struct Code {
    const char* bits;
    int run;
};

// Terminating and make-up codes of white runs.
constexpr Code kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

// Terminating and make-up codes of black runs.
constexpr Code kBlackCodes[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},
    {"011", 4},            {"0011", 5},           {"0010", 6},           {"00011", 7},
    {"000101", 8},         {"000100", 9},         {"0000100", 10},       {"0000101", 11},
    {"0000111", 12},       {"00000100", 13},      {"00000111", 14},      {"000011000", 15},
    {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},
    {"00000010111", 24},   {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},
    {"000011001100", 28},  {"000011001101", 29},  {"000001101000", 30},  {"000001101001", 31},
    {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},  {"000011010011", 35},
    {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},
    {"000001010100", 44},  {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},
    {"000001100100", 48},  {"000001100101", 49},  {"000001010010", 50},  {"000001010011", 51},
    {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},  {"000000100111", 55},
    {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},
    {"0000001111", 64},    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576},  {"0000001001010", 640},  {"0000001001011", 704},  {"0000001001100", 768},
    {"0000001001101", 832},  {"0000001110010", 896},  {"0000001110011", 960},  {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Make-up codes of both colours for the longest runs.
constexpr Code kExtendedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

enum class Mode : std::int8_t { Invalid, Pass, Horizontal, V0, VR1, VR2, VR3, VL1, VL2, VL3 };

constexpr struct {
    const char* bits;
    Mode mode;
} kModeCodes[] = {
    {"0001", Mode::Pass}, {"001", Mode::Horizontal}, {"1", Mode::V0},        {"011", Mode::VR1},
    {"000011", Mode::VR2}, {"0000011", Mode::VR3},   {"010", Mode::VL1},     {"000010", Mode::VL2},
    {"0000010", Mode::VL3},
};

constexpr int kRunBits = 13;  // the longest run code
constexpr int kModeBits = 7;  // the longest mode code

struct Entry {
    std::uint8_t len = 0;  // 0: no code starts with these bits
    std::int16_t value = 0;
};

// Lookup tables indexed by the next kRunBits (kModeBits) bits.
struct Tables {
    std::array<Entry, 1 << kRunBits> white{}, black{};
    std::array<Entry, 1 << kModeBits> mode{};

    template <std::size_t N>
    static void put(std::array<Entry, N>& t, int width, const char* bits, int value) {
        const int len = static_cast<int>(std::strlen(bits));
        unsigned code = 0;
        for (int i = 0; i < len; ++i) code = code << 1 | unsigned(bits[i] == '1');
        const unsigned first = code << (width - len), count = 1u << (width - len);
        if (first + count > N) return;  // no code is longer than the table's index
        for (unsigned i = 0; i < count; ++i)
            t[first + i] = {static_cast<std::uint8_t>(len), static_cast<std::int16_t>(value)};
    }

    Tables() {
        for (const Code& c : kWhiteCodes) put(white, kRunBits, c.bits, c.run);
        for (const Code& c : kBlackCodes) put(black, kRunBits, c.bits, c.run);
        for (const Code& c : kExtendedCodes) {
            put(white, kRunBits, c.bits, c.run);
            put(black, kRunBits, c.bits, c.run);
        }
        for (const auto& m : kModeCodes) put(mode, kModeBits, m.bits, static_cast<int>(m.mode));
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// Bits of the coded data, most significant first; past the end they read as 0.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::uint32_t peek(int n) const {
        std::uint32_t v = 0;
        const std::uint64_t byte = pos_ >> 3;
        for (std::uint64_t i = 0; i < 4; ++i) {
            v <<= 8;
            if (byte + i < data_.size()) v |= data_[byte + i];
        }
        return (v << (pos_ & 7)) >> (32 - n);
    }
    void skip(std::uint64_t n) { pos_ += n; }
    void align() { pos_ = (pos_ + 7) & ~std::uint64_t{7}; }
    // Bits left before the end (0 past it).
    std::uint64_t left() const {
        const std::uint64_t total = std::uint64_t{data_.size()} * 8;
        return pos_ < total ? total - pos_ : 0;
    }
    // Zero bits ahead, up to the first set bit or the end.
    std::uint64_t zeros_ahead() const {
        const std::uint64_t total = std::uint64_t{data_.size()} * 8;
        auto bit = [&](std::uint64_t i) { return (data_[i >> 3] >> (7 - (i & 7))) & 1; };
        std::uint64_t at = pos_;
        while (at < total && (at & 7) != 0 && !bit(at)) ++at;
        while (at + 8 <= total && (at & 7) == 0 && data_[at >> 3] == 0) at += 8;
        while (at < total && !bit(at)) ++at;
        return at - pos_;
    }
    // Nothing but zero bits is left: a code that fails there ran out of data.
    bool spent() const { return zeros_ahead() >= left(); }

private:
    std::span<const std::uint8_t> data_;
    std::uint64_t pos_ = 0;
};

// Our own decoder of the three codings, for the parameter sets a TIFF file cannot state.
class FaxDecoder {
public:
    FaxDecoder(std::span<const std::uint8_t> data, const ccitt::Params& p) : bits_(data), p_(p) {}

    // Calls row(index, changes) for each decoded row: `changes` are the positions where the
    // colour turns, starting white. False on a coding error before the data ran out.
    template <class Row>
    bool run(Row&& row) {
        const std::uint32_t columns = p_.columns;
        ref_.assign({columns, columns});
        for (std::uint32_t r = 0; r < p_.rows; ++r) {
            bool two_d = p_.k < 0;
            if (p_.k < 0) {
                if (r > 0 && p_.byte_align) bits_.align();
                if (ahead() != Ahead::Row) return true;  // end of block, or of the data
            } else {
                // Fill bits before an end-of-line code make it end on a byte boundary; without
                // one, aligned rows start on the next boundary.
                int eols = 0;
                Ahead next;
                while ((next = ahead()) == Ahead::Eol) {
                    bits_.skip(bits_.zeros_ahead() + 1);
                    ++eols;
                }
                if (eols == 0 && p_.byte_align) {
                    bits_.align();
                    next = ahead();
                }
                if (next == Ahead::End || (eols >= 2 && p_.end_of_block)) return true;  // return to control
                if (p_.k > 0) {
                    two_d = bits_.peek(1) == 0;
                    bits_.skip(1);
                }
            }
            cur_.clear();
            const bool ok = two_d ? decode_2d(columns) : decode_1d(columns);
            if (!ok && !bits_.spent()) return false;
            row(r, cur_);
            if (!ok) return true;  // the data ran out inside this row
            ref_ = cur_;
            ref_.push_back(columns);
            ref_.push_back(columns);
        }
        return true;
    }

private:
    // What the data holds next: a row's codes, an end-of-line code (with any zero fill bits in
    // front of it), or nothing but zero bits.
    enum class Ahead { Row, Eol, End };
    Ahead ahead() const {
        const std::uint64_t zeros = bits_.zeros_ahead();
        if (bits_.left() <= zeros) return Ahead::End;
        return zeros >= 11 ? Ahead::Eol : Ahead::Row;
    }

    // One run of a colour (make-up codes, then a terminating code); -1 on a bad code.
    int read_run(bool black) {
        const auto& t = black ? tables().black : tables().white;
        int total = 0;
        for (;;) {
            const Entry e = t[bits_.peek(kRunBits)];
            if (e.len == 0) return -1;
            bits_.skip(e.len);
            total += e.value;
            if (e.value < 64) return total;
            if (total > 1 << 24) return -1;
        }
    }

    void push(std::uint32_t at) { cur_.push_back(at); }

    bool decode_1d(std::uint32_t columns) {
        std::uint32_t a0 = 0;
        bool black = false;
        while (a0 < columns) {
            const int run = read_run(black);
            if (run < 0) return false;
            a0 = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a0} + unsigned(run), columns));
            push(a0);
            black = !black;
        }
        return true;
    }

    bool decode_2d(std::uint32_t columns) {
        std::int64_t a0 = -1;
        bool black = false;
        std::size_t bi = 0;  // first reference change right of a0
        while (a0 < std::int64_t{columns}) {
            while (ref_[bi] <= a0 && bi + 2 < ref_.size()) ++bi;
            // b1: the first change right of a0 to the colour opposite a0's (even entries turn black).
            std::size_t i = bi;
            if ((i & 1) != (black ? 1u : 0u)) ++i;
            const std::int64_t b1 = ref_[std::min(i, ref_.size() - 1)];
            const std::int64_t b2 = ref_[std::min(i + 1, ref_.size() - 1)];
            const Entry e = tables().mode[bits_.peek(kModeBits)];
            if (e.len == 0) return false;
            bits_.skip(e.len);
            const std::int64_t start = std::max<std::int64_t>(a0, 0);
            switch (static_cast<Mode>(e.value)) {
                case Mode::Pass:
                    a0 = b2;
                    break;
                case Mode::Horizontal: {
                    const int r1 = read_run(black);
                    if (r1 < 0) return false;
                    const int r2 = read_run(!black);
                    if (r2 < 0) return false;
                    const std::int64_t a1 = std::min<std::int64_t>(start + r1, columns);
                    const std::int64_t a2 = std::min<std::int64_t>(a1 + r2, columns);
                    push(static_cast<std::uint32_t>(a1));
                    push(static_cast<std::uint32_t>(a2));
                    a0 = a2;
                    break;
                }
                default: {
                    static constexpr int kDelta[] = {0, 0, 0, 0, 1, 2, 3, -1, -2, -3};
                    const std::int64_t a1 = std::clamp<std::int64_t>(b1 + kDelta[e.value], start, columns);
                    push(static_cast<std::uint32_t>(a1));
                    a0 = a1;
                    black = !black;
                    break;
                }
            }
            if (cur_.size() > 2 * std::size_t{columns} + 4) return false;
        }
        return true;
    }

    BitReader bits_;
    const ccitt::Params& p_;
    std::vector<std::uint32_t> ref_, cur_;
};

// ---- CCITT through libtiff ---------------------------------------------------------------

struct TiffFile {
    Bytes bytes;
    std::uint64_t pos = 0;
    bool error = false;
};

tmsize_t tiff_read(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<TiffFile*>(h);
    if (n < 0 || f->pos >= f->bytes.size()) return 0;
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), f->bytes.size() - f->pos);
    std::memcpy(buf, f->bytes.data() + f->pos, k);
    f->pos += k;
    return static_cast<tmsize_t>(k);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<TiffFile*>(h);
    const std::uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->bytes.size() : 0;
    f->pos = base + off;
    return f->pos;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffFile*>(h)->bytes.size(); }
int tiff_map(thandle_t h, void** base, toff_t* size) {
    auto* f = static_cast<TiffFile*>(h);
    *base = f->bytes.data();
    *size = f->bytes.size();
    return 1;
}
void tiff_unmap(thandle_t, void*, toff_t) {}
int tiff_error(TIFF*, void* user, const char*, const char*, va_list) {
    static_cast<TiffFile*>(user)->error = true;
    return 1;
}
// Warnings (a strip that ends before its last row among them) are not failures.
int tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void le16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void le32(Bytes& b, std::uint32_t v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

// A little-endian TIFF of one strip holding the coded data.
Bytes tiff_of(std::span<const std::uint8_t> data, const ccitt::Params& p) {
    const std::uint32_t compression = p.k < 0 ? 4 : (p.k == 0 && !p.end_of_line) ? 2 : 3;
    struct Tag {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    std::vector<Tag> tags = {
        {256, 4, p.columns}, {257, 4, p.rows}, {258, 3, 1}, {259, 3, compression},
        // The samples of black runs are 1 when BlackIs1, 0 otherwise.
        {262, 3, p.black_is_1 ? 0u : 1u}, {273, 4, 0}, {277, 3, 1}, {278, 4, p.rows},
        {279, 4, static_cast<std::uint32_t>(data.size())},
    };
    if (compression == 3) tags.push_back({292, 4, (p.k > 0 ? 1u : 0u) | (p.byte_align ? 4u : 0u)});
    if (compression == 4) tags.push_back({293, 4, 0});
    const std::uint32_t ifd_size = 2 + 12 * static_cast<std::uint32_t>(tags.size()) + 4;
    const std::uint32_t data_at = 8 + ifd_size;
    tags[5].value = data_at;
    Bytes b = {'I', 'I', 42, 0};
    le32(b, 8);
    le16(b, static_cast<std::uint32_t>(tags.size()));
    for (const Tag& t : tags) {
        le16(b, t.tag);
        le16(b, t.type);
        le32(b, 1);
        if (t.type == 3) {
            le16(b, t.value);
            le16(b, 0);
        } else {
            le32(b, t.value);
        }
    }
    le32(b, 0);
    b.reserve(b.size() + data.size());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// Byte → its eight pixels, most significant bit first, a set bit black.
const std::array<std::array<std::uint8_t, 8>, 256>& bit_pixels() {
    static const auto table = [] {
        std::array<std::array<std::uint8_t, 8>, 256> t{};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) t[b][i] = (b >> (7 - i)) & 1 ? kBlack : kWhite;
        return t;
    }();
    return table;
}

// Packed rows (MSB first, `stride` bytes apart, a set bit black) into the sink; with `invert`
// a set bit is white.
void put_bit_rows(GraySink& sink, const std::uint8_t* bits, std::size_t stride, std::uint32_t width,
                  std::uint32_t rows, bool invert) {
    const auto& table = bit_pixels();
    const std::uint32_t n = std::min(width, sink.width());
    for (std::uint32_t r = 0; r < rows && sink.wants(r); ++r) {
        const std::uint8_t* src = bits + std::size_t{r} * stride;
        std::uint8_t* dst = sink.row(r);
        const std::uint8_t flip = invert ? 0xFF : 0x00;
        std::uint32_t x = 0;
        for (; x + 8 <= n; x += 8) std::memcpy(dst + x, table[src[x >> 3] ^ flip].data(), 8);
        for (; x < n; ++x) dst[x] = table[src[x >> 3] ^ flip][x & 7];
    }
}

// The strip's rows as libtiff gives them: packed, `stride` bytes apart, a set bit black; rows
// below the image are not decoded.
std::optional<Bytes> read_strip(std::span<const std::uint8_t> data, const ccitt::Params& p, std::uint32_t h,
                                std::size_t& stride, std::uint32_t& rows) {
    TiffFile file{tiff_of(data, p)};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> opts(TIFFOpenOptionsAlloc());
    if (!opts) return std::nullopt;
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), tiff_error, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), tiff_warning, &file);
    std::unique_ptr<TIFF, TiffClose> tif(TIFFClientOpenExt("ccitt", "r", &file, tiff_read, tiff_write, tiff_seek,
                                                           tiff_close, tiff_size, tiff_map, tiff_unmap, opts.get()));
    if (!tif || file.error) return std::nullopt;
    stride = (std::size_t{p.columns} + 7) / 8;
    rows = std::min(p.rows, h);
    Bytes bits(stride * rows, 0);
    if (rows > 0) {
        const tmsize_t got = TIFFReadEncodedStrip(tif.get(), 0, bits.data(), static_cast<tmsize_t>(bits.size()));
        if (got < 0 && file.error) return std::nullopt;
    }
    return bits;
}

std::optional<Bytes> decode_with_libtiff(std::span<const std::uint8_t> data, const ccitt::Params& p, std::uint32_t w,
                                         std::uint32_t h) {
    std::size_t stride = 0;
    std::uint32_t rows = 0;
    const auto bits = read_strip(data, p, h, stride, rows);
    if (!bits) return std::nullopt;
    GraySink sink(w, h);
    // libtiff gives black runs as set bits; with BlackIs1 off those samples are 0, drawn black.
    put_bit_rows(sink, bits->data(), stride, p.columns, rows, false);
    if (p.black_is_1) {
        for (std::uint32_t r = 0; r < rows && sink.wants(r); ++r) {
            std::uint8_t* row = sink.row(r);
            for (std::uint32_t x = 0; x < std::min(p.columns, w); ++x) row[x] = static_cast<std::uint8_t>(255 - row[x]);
        }
    }
    return sink.take();
}

}  // namespace

namespace ccitt {

Params params_of(const Obj& dict, std::uint32_t height) {
    Obj parms = dict.get("DecodeParms");
    if (!parms) parms = dict.get("DP");
    // A reference is not followed, neither the entry nor an array element.
    if (parms.is_ref()) parms = Obj{};
    if (parms.is_array()) {
        Obj first;
        for (const Obj& e : parms.items())
            if (!e.is_ref() && e.is_dict()) {
                first = e;
                break;
            }
        parms = first;
    }
    Params p;
    p.rows = height;
    if (!parms.is_dict()) return p;
    auto int_of = [&](std::string_view key) -> std::optional<std::int64_t> {
        const Obj v = parms.get(key);
        return v.is_int() ? v.int_value() : std::nullopt;
    };
    auto bool_of = [&](std::string_view key, bool fallback) { return parms.get(key).bool_value().value_or(fallback); };
    p.k = int_of("K").value_or(0);
    if (const auto c = int_of("Columns"))
        p.columns = static_cast<std::uint32_t>(std::clamp<std::int64_t>(*c, 1, std::numeric_limits<std::uint32_t>::max()));
    if (const auto r = int_of("Rows"); r && *r > 0)
        p.rows = static_cast<std::uint32_t>(std::min<std::int64_t>(*r, std::numeric_limits<std::uint32_t>::max()));
    p.end_of_block = bool_of("EndOfBlock", true);
    p.end_of_line = bool_of("EndOfLine", false);
    p.byte_align = bool_of("EncodedByteAlign", false);
    p.black_is_1 = bool_of("BlackIs1", false);
    return p;
}

bool library_expresses(const Params& p) {
    if (p.k < 0) return !p.byte_align;  // TIFF has no byte-aligned Group 4
    if (p.k == 0) return p.end_of_line || p.byte_align;  // Group 3 with end-of-line codes, or the row-aligned variant
    return p.end_of_line;  // 2-D Group 3 needs its end-of-line codes in a TIFF
}

std::optional<Bytes> decode(std::span<const std::uint8_t> data, const Params& p, std::uint32_t w, std::uint32_t h,
                            Decoder which) {
    if (w == 0 || h == 0 || p.columns == 0 || p.columns > max_columns) return std::nullopt;
    const bool library = which == Decoder::Library || (which == Decoder::Auto && library_expresses(p));
    if (library) return decode_with_libtiff(data, p, w, h);
    GraySink sink(w, h);
    const std::uint8_t white = p.black_is_1 ? kBlack : kWhite;
    const std::uint8_t black = p.black_is_1 ? kWhite : kBlack;
    Params own = p;
    own.rows = std::min(p.rows, h);
    FaxDecoder decoder(data, own);
    const bool ok = decoder.run([&](std::uint32_t r, const std::vector<std::uint32_t>& changes) {
        std::uint8_t* row = sink.row(r);
        const std::uint32_t n = std::min(p.columns, w);
        std::uint32_t x = 0;
        bool is_black = false;
        for (const std::uint32_t c : changes) {
            const std::uint32_t end = std::min(c, n);
            if (end > x) std::memset(row + x, is_black ? black : white, end - x);
            x = std::max(x, end);
            is_black = !is_black;
        }
        if (n > x) std::memset(row + x, is_black ? black : white, n - x);
    });
    if (!ok) return std::nullopt;
    return sink.take();
}

}  // namespace ccitt

std::optional<pixels::Bilevel> pixels::ccitt_bilevel(std::span<const std::uint8_t> data, const Obj& dict,
                                                     std::uint32_t w, std::uint32_t h) {
    const ccitt::Params p = ccitt::params_of(dict, h);
    // Only rows as wide as the image, from libtiff; the rest goes through gray.
    if (w == 0 || h == 0 || p.columns != w || !ccitt::library_expresses(p)) return std::nullopt;
    std::size_t stride = 0;
    std::uint32_t rows = 0;
    auto bits = read_strip(data, p, h, stride, rows);
    if (!bits) return std::nullopt;
    // Set bits are black (white with BlackIs1); here a set bit is white, bits past the width 0,
    // and rows the strip lacks white.
    const std::uint8_t flip = p.black_is_1 ? 0x00 : 0xFF;
    const std::uint8_t tail = static_cast<std::uint8_t>(0xFF << ((8 - w % 8) % 8));
    Bilevel b{std::move(*bits), stride, w, h};
    b.bits.resize(stride * h, flip);
    for (std::uint32_t r = 0; r < h; ++r) {
        std::uint8_t* row = b.bits.data() + std::size_t{r} * stride;
        if (r < rows)
            for (std::size_t i = 0; i < stride; ++i) row[i] ^= flip;
        else
            std::memset(row, 0xFF, stride);
        row[stride - 1] &= tail;
    }
    return b;
}

std::optional<Bytes> decode_ccitt(std::span<const std::uint8_t> data, const Obj& dict, std::uint32_t w,
                                  std::uint32_t h) {
    return ccitt::decode(data, ccitt::params_of(dict, h), w, h);
}

// ---- JBIG2 ---------------------------------------------------------------------------------

namespace {

// jbig2dec's allocations, counted and capped: the page size is the stream's own and may be
// far larger than the image it claims to be.
struct CappedAllocator {
    Jbig2Allocator base;  // first: jbig2dec hands back a pointer to it
    std::size_t cap = 0;
    std::size_t used = 0;

    static constexpr std::size_t kHeader = 16;

    static void* alloc(Jbig2Allocator* a, std::size_t size) {
        auto* self = reinterpret_cast<CappedAllocator*>(a);
        if (size > self->cap - self->used) return nullptr;
        auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
        if (!p) return nullptr;
        std::memcpy(p, &size, sizeof size);
        self->used += size;
        return p + kHeader;
    }
    static void free(Jbig2Allocator* a, void* q) {
        if (!q) return;
        auto* self = reinterpret_cast<CappedAllocator*>(a);
        auto* p = static_cast<unsigned char*>(q) - kHeader;
        std::size_t size = 0;
        std::memcpy(&size, p, sizeof size);
        self->used -= size;
        std::free(p);
    }
    static void* realloc(Jbig2Allocator* a, void* q, std::size_t size) {
        if (!q) return alloc(a, size);
        auto* self = reinterpret_cast<CappedAllocator*>(a);
        auto* p = static_cast<unsigned char*>(q) - kHeader;
        std::size_t old = 0;
        std::memcpy(&old, p, sizeof old);
        if (size > old && size - old > self->cap - self->used) return nullptr;
        auto* n = static_cast<unsigned char*>(std::realloc(p, size + kHeader));
        if (!n) return nullptr;
        std::memcpy(n, &size, sizeof size);
        self->used = self->used - old + size;
        return n + kHeader;
    }

    explicit CappedAllocator(std::size_t limit) : base{alloc, free, realloc}, cap(limit) {}
};

void jbig2_message(void* data, const char*, Jbig2Severity severity, std::uint32_t) {
    if (severity == JBIG2_SEVERITY_FATAL) *static_cast<bool*>(data) = true;
}

struct CtxFree {
    void operator()(Jbig2Ctx* c) const { jbig2_ctx_free(c); }
};

}  // namespace

std::optional<Bytes> decode_jbig2(std::span<const std::uint8_t> data, const std::optional<Bytes>& globals,
                                  std::uint32_t w, std::uint32_t h) {
    if (w == 0 || h == 0) return std::nullopt;
    // Room for a page a few times the image's size, and the dictionaries that draw it.
    CappedAllocator alloc(4 * (std::size_t{w} * h / 8 + 1) + (std::size_t{64} << 20));
    bool fatal = false;
    Jbig2GlobalCtx* global = nullptr;
    if (globals) {
        std::unique_ptr<Jbig2Ctx, CtxFree> gctx(
            jbig2_ctx_new(&alloc.base, JBIG2_OPTIONS_EMBEDDED, nullptr, jbig2_message, &fatal));
        if (!gctx) return std::nullopt;
        if (jbig2_data_in(gctx.get(), globals->data(), globals->size()) < 0 || fatal) return std::nullopt;
        global = jbig2_make_global_ctx(gctx.release());
        if (!global) return std::nullopt;
    }
    struct GlobalFree {
        Jbig2GlobalCtx* g;
        ~GlobalFree() {
            if (g) jbig2_global_ctx_free(g);
        }
    } global_guard{global};
    std::unique_ptr<Jbig2Ctx, CtxFree> ctx(
        jbig2_ctx_new(&alloc.base, JBIG2_OPTIONS_EMBEDDED, global, jbig2_message, &fatal));
    if (!ctx) return std::nullopt;
    if (jbig2_data_in(ctx.get(), data.data(), data.size()) < 0 || fatal) return std::nullopt;
    jbig2_complete_page(ctx.get());
    if (fatal) return std::nullopt;
    Jbig2Image* page = jbig2_page_out(ctx.get());
    if (!page) return std::nullopt;
    GraySink sink(w, h);
    put_bit_rows(sink, page->data, page->stride, page->width, page->height, false);
    jbig2_release_page(ctx.get(), page);
    return sink.take();
}

}  // namespace pdf_import
