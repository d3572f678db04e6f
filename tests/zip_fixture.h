// Helpers for tests of ZIP archives: little-endian fields, and archives of zero-filled entries
// of any size that are small on disk (the deflate stream of one mebibyte repeated), to check the
// bounds of a reader without holding the inflated bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zlib.h>

namespace zip_fixture {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (std::uint32_t{b[at + 1]} << 8);
}
inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}

inline void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// An archive of deflated entries holding `mib` mebibytes of zeros each, with true sizes and
// checksums.
inline Bytes zero_entries(const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const Bytes zeros(kMiB, 0);
    // One mebibyte compressed and flushed so that copies can follow one another.
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes chunk(kMiB + 4096);  // more than deflate needs for a mebibyte
    s.next_in = const_cast<Bytef*>(zeros.data());
    s.avail_in = kMiB;
    s.next_out = chunk.data();
    s.avail_out = static_cast<uInt>(chunk.size());
    deflate(&s, Z_FULL_FLUSH);
    chunk.resize(chunk.size() - s.avail_out);
    deflateEnd(&s);
    uLong crc_mib = crc32(0, zeros.data(), kMiB);

    Bytes out, dir;
    for (const auto& [name, mib] : entries) {
        uLong crc = crc32(0, Z_NULL, 0);
        for (std::uint32_t i = 0; i < mib; ++i) crc = crc32_combine(crc, crc_mib, kMiB);
        const std::uint32_t packed = static_cast<std::uint32_t>(chunk.size() * mib + 2);
        const std::uint32_t size = static_cast<std::uint32_t>(std::uint64_t{mib} * kMiB);
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        for (Bytes* b : {&out, &dir}) {
            put32(*b, b == &out ? 0x04034b50 : 0x02014b50);
            if (b == &dir) put16(*b, (3 << 8) | 20);
            put16(*b, 20);
            put16(*b, 0);
            put16(*b, 8);
            put16(*b, 0);
            put16(*b, 0x21);
            put32(*b, static_cast<std::uint32_t>(crc));
            put32(*b, packed);
            put32(*b, size);
            put16(*b, static_cast<std::uint32_t>(name.size()));
            put16(*b, 0);
            if (b == &dir) {
                put16(*b, 0);
                put16(*b, 0);
                put16(*b, 0);
                put32(*b, 0100644u << 16);
                put32(*b, offset);
            }
            b->insert(b->end(), name.begin(), name.end());
        }
        for (std::uint32_t i = 0; i < mib; ++i) out.insert(out.end(), chunk.begin(), chunk.end());
        out.push_back(0x03);  // a last, empty block
        out.push_back(0x00);
    }
    const std::uint32_t dir_at = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), dir.begin(), dir.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(dir.size()));
    put32(out, dir_at);
    put16(out, 0);
    return out;
}

}  // namespace zip_fixture
