#include "file/zip_archive.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include <tbb/parallel_for.h>

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <fmt/format.h>

namespace zip_archive {

// ---- Writing ------------------------------------------------------------------------------------

namespace {

constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01
constexpr std::uint16_t kMadeBy = (3 << 8) | 20;  // Unix, format 2.0
constexpr std::uint32_t kUnixMode = 0100644u << 16;
constexpr int kDeflateLevel = 6;
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
// zlib counts its input and output in 32-bit units.
constexpr std::size_t kChunk = std::size_t{1} << 30;

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t crc_of(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, bytes.size() - at);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(crc);
}

// Raw deflate (no zlib header) appended to `out`. With `primer`, the stream starts from that
// dictionary; with `last` false it ends on a byte boundary without a final block, for another
// piece to follow.
std::expected<void, std::string> deflate_piece(std::span<const std::uint8_t> in, std::span<const std::uint8_t> primer,
                                               bool last, std::vector<std::uint8_t>& out) {
    z_stream s{};
    if (deflateInit2(&s, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::unexpected(std::string("cannot start deflate"));
    if (!primer.empty() && deflateSetDictionary(&s, primer.data(), static_cast<uInt>(primer.size())) != Z_OK) {
        deflateEnd(&s);
        return std::unexpected(std::string("cannot start deflate"));
    }
    const int flush_at_end = last ? Z_FINISH : Z_SYNC_FLUSH;
    const std::size_t start = out.size();
    out.resize(start + deflateBound(&s, static_cast<uLong>(std::min<std::size_t>(in.size(), kMax32))) + 64);
    std::size_t in_at = 0;
    std::size_t out_at = start;
    for (;;) {
        if (s.avail_in == 0 && in_at < in.size()) {
            const std::size_t n = std::min(kChunk, in.size() - in_at);
            s.next_in = const_cast<Bytef*>(in.data() + in_at);
            s.avail_in = static_cast<uInt>(n);
            in_at += n;
        }
        if (out_at == out.size()) out.resize(out.size() + out.size() / 2 + 65536);
        const std::size_t room = std::min(kChunk, out.size() - out_at);
        s.next_out = out.data() + out_at;
        s.avail_out = static_cast<uInt>(room);
        const bool all_in = in_at == in.size() && s.avail_in == 0;
        const int rc = deflate(&s, all_in ? flush_at_end : Z_NO_FLUSH);
        out_at += room - s.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            deflateEnd(&s);
            return std::unexpected(fmt::format("deflate failed ({})", rc));
        }
        // A sync flush is done when it left room in the output; a finish when the stream ended.
        if (all_in && (last ? rc == Z_STREAM_END : s.avail_out > 0)) break;
    }
    deflateEnd(&s);
    out.resize(out_at);
    return {};
}

// Entries this large are deflated a piece at a time on all cores. A piece starts from the 32 KiB
// of text before it as its dictionary, except at the start of each group of kGroupPieces, and
// ends on a byte boundary, so the pieces put together are one deflate stream that any reader
// inflates, within a fraction of a percent of one thread's size; the pieces' bounds depend on
// the size alone, so a save's bytes do not depend on the machine. A group refers to nothing
// before it: where the directory lists the groups (kGroupsField), this program's reader
// inflates them on all cores.
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::size_t kGroupPieces = 4;
constexpr std::size_t kWindow = std::size_t{1} << 15;

struct Deflated {
    std::uint32_t crc = 0;
    std::vector<std::uint32_t> groups;  // where each group's deflated bytes start; none when whole
};

// The entry's deflated bytes appended to `out`, its CRC-32 and its groups.
std::expected<Deflated, std::string> deflate_into(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    if (in.size() < 2 * kPiece) {
        if (auto ok = deflate_piece(in, {}, true, out); !ok) return std::unexpected(ok.error());
        return Deflated{crc_of(in), {}};
    }
    const std::size_t count = (in.size() + kPiece - 1) / kPiece;
    struct Piece {
        std::vector<std::uint8_t> bytes;
        uLong crc = 0;
        std::string error;
    };
    std::vector<Piece> pieces(count);
    tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) {
        const std::size_t begin = i * kPiece;
        const std::span<const std::uint8_t> piece = in.subspan(begin, std::min(kPiece, in.size() - begin));
        const std::size_t primed = i % kGroupPieces == 0 ? 0 : std::min(begin, kWindow);
        const std::span<const std::uint8_t> primer = in.subspan(begin - primed, primed);
        Piece& p = pieces[i];
        p.crc = crc32(0L, piece.data(), static_cast<uInt>(piece.size()));
        try {
            if (auto ok = deflate_piece(piece, primer, i + 1 == count, p.bytes); !ok) p.error = ok.error();
        } catch (const std::bad_alloc&) {
            p.error = "out of memory while deflating";
        }
    });
    std::size_t total = 0;
    for (const Piece& p : pieces) {
        if (!p.error.empty()) return std::unexpected(p.error);
        total += p.bytes.size();
    }
    out.reserve(out.size() + total);
    const std::size_t data_at = out.size();
    Deflated d;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % kGroupPieces == 0) d.groups.push_back(static_cast<std::uint32_t>(out.size() - data_at));
        out.insert(out.end(), pieces[i].bytes.begin(), pieces[i].bytes.end());
        const std::size_t length = std::min(kPiece, in.size() - i * kPiece);
        crc = crc32_combine(crc, pieces[i].crc, static_cast<z_off_t>(length));
    }
    d.crc = static_cast<std::uint32_t>(crc);
    return d;
}

// The directory's extra field that lists a deflated entry's groups: the size each inflates to
// (the last one's rest), then where each starts in the deflated bytes, little-endian.
std::vector<std::uint8_t> groups_field(const std::vector<std::uint32_t>& groups) {
    std::vector<std::uint8_t> f;
    if (groups.size() < 2) return f;
    put16(f, kGroupsField);
    put16(f, static_cast<std::uint16_t>(4 + 4 * groups.size()));
    put32(f, static_cast<std::uint32_t>(kPiece * kGroupPieces));
    for (const std::uint32_t at : groups) put32(f, at);
    return f;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> write(std::span<const Entry> entries) {
    if (entries.size() > kMaxEntries) return std::unexpected(std::string(kTooManyEntries));
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> dir;
    for (const Entry& e : entries) {
        if (e.name.size() > 0xFFFF) return std::unexpected(fmt::format("archive entry name too long: {}", e.name.size()));
        if (e.bytes.size() > kMax32) return std::unexpected(std::string("archive entry too large to write"));
        const std::uint64_t offset = out.size();
        if (offset > kMax32) return std::unexpected(std::string("archive too large to write"));
        const bool deflated = e.method == Method::Deflate;
        const std::uint16_t needed = deflated ? 20 : 10;
        const std::uint16_t method = deflated ? 8 : 0;
        std::uint32_t crc = deflated ? 0 : crc_of(e.bytes);

        // The local header, its sizes filled in once the data is written.
        put32(out, 0x04034b50);
        put16(out, needed);
        put16(out, 0);  // flags
        put16(out, method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        const std::size_t crc_at = out.size();
        put32(out, crc);
        const std::size_t sizes_at = out.size();
        put32(out, 0);
        put32(out, static_cast<std::uint32_t>(e.bytes.size()));
        put16(out, static_cast<std::uint16_t>(e.name.size()));
        put16(out, 0);  // extra field
        out.insert(out.end(), e.name.begin(), e.name.end());
        const std::size_t data_at = out.size();
        std::vector<std::uint8_t> extra;
        if (deflated) {
            auto packed_crc = deflate_into(e.bytes, out);
            if (!packed_crc) return std::unexpected(packed_crc.error());
            crc = packed_crc->crc;
            extra = groups_field(packed_crc->groups);
            for (int i = 0; i < 4; ++i) out[crc_at + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        } else {
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
        const std::uint64_t packed = out.size() - data_at;
        if (packed > kMax32) return std::unexpected(std::string("archive entry too large to write"));
        for (int i = 0; i < 4; ++i) out[sizes_at + i] = static_cast<std::uint8_t>(packed >> (8 * i));

        put32(dir, 0x02014b50);
        put16(dir, kMadeBy);
        put16(dir, needed);
        put16(dir, 0);
        put16(dir, method);
        put16(dir, kDosTime);
        put16(dir, kDosDate);
        put32(dir, crc);
        put32(dir, static_cast<std::uint32_t>(packed));
        put32(dir, static_cast<std::uint32_t>(e.bytes.size()));
        put16(dir, static_cast<std::uint16_t>(e.name.size()));
        put16(dir, static_cast<std::uint16_t>(extra.size()));
        put16(dir, 0);  // comment
        put16(dir, 0);  // disk
        put16(dir, 0);  // internal attributes
        put32(dir, kUnixMode);
        put32(dir, static_cast<std::uint32_t>(offset));
        dir.insert(dir.end(), e.name.begin(), e.name.end());
        dir.insert(dir.end(), extra.begin(), extra.end());
    }
    const std::uint64_t dir_at = out.size();
    if (dir_at > kMax32 || dir.size() > kMax32) return std::unexpected(std::string("archive too large to write"));
    out.insert(out.end(), dir.begin(), dir.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(dir.size()));
    put32(out, static_cast<std::uint32_t>(dir_at));
    put16(out, 0);  // comment
    return out;
}

// ---- Reading ------------------------------------------------------------------------------------

namespace {

std::uint32_t le32_at(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// Inflates an entry's groups side by side, as the directory's field lists them, into `out`
// (sized to the entry): true when every group inflates to exactly its share and the whole to the
// entry's checksum. Nothing in the field is trusted: a field that does not fit the entry, or a
// group that does not inflate as it says, leaves the entry to be inflated whole.
bool inflate_groups(std::span<const std::uint8_t> field, std::span<const std::uint8_t> packed,
                    std::span<std::uint8_t> out, std::uint32_t crc) {
    if (field.size() < 12 || field.size() % 4 != 0) return false;
    const std::uint64_t share = le32_at(field, 0);
    const std::size_t count = field.size() / 4 - 1;
    if (share == 0 || (out.size() + share - 1) / share != count) return false;
    std::vector<std::size_t> starts(count + 1, packed.size());
    for (std::size_t i = 0; i < count; ++i) starts[i] = le32_at(field, 4 + 4 * i);
    if (starts[0] != 0) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (starts[i] >= starts[i + 1]) return false;
    // A group but the last ends without a final block: one is added after a copy of it.
    constexpr std::uint8_t kFinalEmpty[] = {0x01, 0x00, 0x00, 0xFF, 0xFF};
    std::vector<std::uint32_t> crcs(count, 0);
    std::atomic<bool> ok{true};
    tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) {
        const std::span<const std::uint8_t> in = packed.subspan(starts[i], starts[i + 1] - starts[i]);
        const std::span<std::uint8_t> into =
            out.subspan(static_cast<std::size_t>(i * share), static_cast<std::size_t>(std::min<std::uint64_t>(share, out.size() - i * share)));
        std::vector<std::uint8_t> ended;
        if (i + 1 < count) {
            ended.reserve(in.size() + sizeof kFinalEmpty);
            ended.assign(in.begin(), in.end());
            ended.insert(ended.end(), std::begin(kFinalEmpty), std::end(kFinalEmpty));
        }
        const std::span<const std::uint8_t> stream = i + 1 < count ? std::span<const std::uint8_t>(ended) : in;
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        if (!d) {
            ok = false;
            return;
        }
        std::size_t read = 0, made = 0;
        const libdeflate_result rc =
            libdeflate_deflate_decompress_ex(d, stream.data(), stream.size(), into.data(), into.size(), &read, &made);
        libdeflate_free_decompressor(d);
        if (rc != LIBDEFLATE_SUCCESS || made != into.size() || read != stream.size()) {
            ok = false;
            return;
        }
        crcs[i] = libdeflate_crc32(0, into.data(), into.size());
    });
    if (!ok) return false;
    uLong whole = crc32(0L, Z_NULL, 0);
    for (std::size_t i = 0; i < count; ++i)
        whole = crc32_combine(whole, crcs[i], static_cast<z_off_t>(std::min<std::uint64_t>(share, out.size() - i * share)));
    return static_cast<std::uint32_t>(whole) == crc;
}

}  // namespace

struct Archive::Handle {
    zip_t* za = nullptr;
    ~Handle() {
        if (za) zip_discard(za);
    }
};

struct EntryReader::Handle {
    zip_file_t* file = nullptr;
    // What reading the entry whole takes: its archive, index and directory record.
    zip_t* za = nullptr;
    zip_uint64_t index = 0;
    zip_stat_t st{};
    ~Handle() {
        if (file) zip_fclose(file);
    }
};

Archive::Archive(std::unique_ptr<Handle> h) noexcept : h_(std::move(h)) {}
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

std::expected<Archive, std::string> Archive::open(std::span<const std::uint8_t> bytes) {
    zip_error_t err;
    zip_error_init(&err);
    // libzip wants a pointer even for no bytes.
    static const std::uint8_t kNothing = 0;
    zip_source_t* src = zip_source_buffer_create(bytes.empty() ? &kNothing : bytes.data(), bytes.size(), 0, &err);
    if (!src) {
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        return std::unexpected(std::move(msg));
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!za) {
        std::string msg = zip_error_strerror(&err);
        zip_source_free(src);
        zip_error_fini(&err);
        return std::unexpected(std::move(msg));
    }
    zip_error_fini(&err);
    auto h = std::make_unique<Handle>();
    h->za = za;
    Archive archive(std::move(h));
    if (archive.size() > kMaxEntries) return std::unexpected(std::string(kTooManyEntries));
    return archive;
}

std::size_t Archive::size() const noexcept {
    const zip_int64_t n = zip_get_num_entries(h_->za, 0);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::string_view Archive::name(std::size_t index) const noexcept {
    const char* n = zip_get_name(h_->za, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
    return n ? std::string_view(n) : std::string_view();
}

std::expected<EntryReader, std::string> Archive::open_entry(std::size_t index) {
    zip_file_t* f = zip_fopen_index(h_->za, static_cast<zip_uint64_t>(index), 0);
    if (!f) return std::unexpected(std::string(zip_strerror(h_->za)));
    auto h = std::make_unique<EntryReader::Handle>();
    h->file = f;
    h->za = h_->za;
    h->index = static_cast<zip_uint64_t>(index);
    zip_stat_t& st = h->st;
    zip_stat_init(&st);
    std::uint64_t declared = 0;
    if (zip_stat_index(h_->za, h->index, 0, &st) != 0) st.valid = 0;
    if (st.valid & ZIP_STAT_SIZE) declared = st.size;
    return EntryReader(std::move(h), declared);
}

EntryReader::EntryReader(std::unique_ptr<Handle> h, std::uint64_t declared) noexcept
    : h_(std::move(h)), declared_(declared) {}
EntryReader::EntryReader(EntryReader&&) noexcept = default;
EntryReader& EntryReader::operator=(EntryReader&&) noexcept = default;
EntryReader::~EntryReader() = default;

std::expected<std::size_t, std::string> EntryReader::read(std::span<std::uint8_t> out) {
    const zip_int64_t n = zip_fread(h_->file, out.data(), out.size());
    if (n < 0) return std::unexpected(std::string(zip_file_strerror(h_->file)));
    return static_cast<std::size_t>(n);
}

std::optional<std::vector<std::uint8_t>> EntryReader::read_whole(std::uint64_t limit) {
    const zip_stat_t& st = h_->st;
    constexpr zip_uint64_t kNeeded =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((st.valid & kNeeded) != kNeeded || st.comp_method != ZIP_CM_DEFLATE ||
        st.encryption_method != ZIP_EM_NONE || st.size > limit)
        return std::nullopt;
    // Neither size is taken on the directory's word for an allocation: deflate grows what it
    // cannot shrink by a few bytes a block, and shrinks nothing more than 1032 to 1.
    if (st.comp_size > st.size + st.size / 16 + 1024 || st.size / 1032 > st.comp_size) return std::nullopt;
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(st.comp_size));
    zip_file_t* raw = zip_fopen_index(h_->za, h_->index, ZIP_FL_COMPRESSED);
    if (!raw) return std::nullopt;
    const zip_int64_t got = zip_fread(raw, packed.data(), packed.size());
    zip_fclose(raw);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.comp_size) return std::nullopt;

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(st.size));
    // Fresh memory faulted in a page at a time on one thread took longer than the inflating (a
    // 28 MB document: about 20 ms on a virtual machine); faulted side by side first, filling it
    // only writes.
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    tbb::parallel_for(std::size_t{0}, (out.capacity() + kBlock - 1) / kBlock, [&](std::size_t b) {
        std::memset(out.data() + b * kBlock, 0, std::min(kBlock, out.capacity() - b * kBlock));
    });
    out.resize(static_cast<std::size_t>(st.size));
    zip_uint16_t field_size = 0;
    const zip_uint8_t* field =
        zip_file_extra_field_get_by_id(h_->za, h_->index, kGroupsField, 0, &field_size, ZIP_FL_CENTRAL);
    if (field && inflate_groups(std::span(field, field_size), packed, out, static_cast<std::uint32_t>(st.crc)))
        return out;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d) return std::nullopt;
    std::size_t made = 0;
    const libdeflate_result rc =
        libdeflate_deflate_decompress(d, packed.data(), packed.size(), out.data(), out.size(), &made);
    libdeflate_free_decompressor(d);
    if (rc != LIBDEFLATE_SUCCESS || made != out.size() ||
        libdeflate_crc32(0, out.data(), out.size()) != static_cast<std::uint32_t>(st.crc))
        return std::nullopt;
    return out;
}

namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 20;
constexpr std::size_t kTailChunk = std::size_t{1} << 12;

}  // namespace

std::expected<ReadResult, std::string> read_entry(EntryReader&& entry, std::uint64_t limit, bool keep) {
    EntryReader e = std::move(entry);
    ReadResult result;
    // A large kept entry in one call: a fraction of the time of the piecewise reading below,
    // which zero-fills, copies and checks its chunks one by one.
    if (keep && e.declared_size() >= kReadChunk) {
        if (auto whole = e.read_whole(limit)) {
            result.count = whole->size();
            result.bytes = std::move(*whole);
            return result;
        }
    }
    std::vector<std::uint8_t> scratch;
    if (keep) {
        // Reserving is no more than address space until the bytes arrive, so the declared size
        // is taken within the bound: a true entry is read without copies, and one chunk more
        // holds the byte that shows an entry too large.
        result.bytes.reserve(static_cast<std::size_t>(std::min(e.declared_size(), limit)) + kReadChunk);
    } else {
        scratch.resize(kReadChunk);
    }
    for (;;) {
        std::span<std::uint8_t> into;
        std::size_t at = 0;
        if (keep) {
            at = result.bytes.size();
            if (at + kReadChunk > result.bytes.capacity())
                result.bytes.reserve(static_cast<std::size_t>(
                    std::min<std::uint64_t>(std::max(2 * result.bytes.capacity(), at + kReadChunk), limit + kReadChunk)));
            // Growing the vector zero-fills what it grows by, so ask for no more than the entry
            // declared is left, plus one byte to see its end; small chunks at first past that.
            const std::uint64_t declared = std::min(e.declared_size(), limit);
            const std::size_t want = at < declared
                                         ? static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, declared - at + 1))
                                         : std::min(kReadChunk, std::max<std::size_t>(kTailChunk, at - declared));
            result.bytes.resize(at + want);
            into = std::span(result.bytes).subspan(at);
        } else {
            into = scratch;
        }
        auto n = e.read(into);
        if (!n) return std::unexpected(n.error());
        if (keep) result.bytes.resize(at + *n);
        if (*n == 0) break;
        result.count += *n;
        if (result.count > limit) return std::unexpected(std::string(kTooLarge));
    }
    // An entry that declared more than it held gives the rest back.
    if (result.bytes.capacity() - result.bytes.size() > kReadChunk) result.bytes.shrink_to_fit();
    return result;
}

}  // namespace zip_archive
