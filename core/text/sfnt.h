// Bounds-checked reading of big-endian font data: a byte cursor over a span and
// the sfnt table directory. Every read of font bytes in the core goes through
// here, because fonts come from documents and PDFs and must be treated as hostile.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sfnt {

using Bytes = std::span<const std::uint8_t>;

// A four-byte table or format tag.
using Tag = std::array<std::uint8_t, 4>;
constexpr Tag tag(const char (&s)[5]) {
    return {static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]),
            static_cast<std::uint8_t>(s[2]), static_cast<std::uint8_t>(s[3])};
}

// True when [offset, offset + length) lies inside a buffer of `size` bytes,
// without overflowing.
constexpr bool fits(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
    return offset <= size && length <= size - offset;
}

inline std::optional<std::uint8_t> u8_at(Bytes d, std::size_t off) {
    if (!fits(d.size(), off, 1)) return std::nullopt;
    return d[off];
}
inline std::optional<std::uint16_t> u16_at(Bytes d, std::size_t off) {
    if (!fits(d.size(), off, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((d[off] << 8) | d[off + 1]);
}
inline std::optional<std::int16_t> i16_at(Bytes d, std::size_t off) {
    auto v = u16_at(d, off);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
}
inline std::optional<std::uint32_t> u32_at(Bytes d, std::size_t off) {
    if (!fits(d.size(), off, 4)) return std::nullopt;
    return (std::uint32_t{d[off]} << 24) | (std::uint32_t{d[off + 1]} << 16) |
           (std::uint32_t{d[off + 2]} << 8) | std::uint32_t{d[off + 3]};
}
inline std::optional<Tag> tag_at(Bytes d, std::size_t off) {
    if (!fits(d.size(), off, 4)) return std::nullopt;
    return Tag{d[off], d[off + 1], d[off + 2], d[off + 3]};
}
// The sub-span [off, off + len), or none when it does not fit.
inline std::optional<Bytes> slice(Bytes d, std::uint64_t off, std::uint64_t len) {
    if (!fits(d.size(), off, len)) return std::nullopt;
    return d.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
}
// Everything from `off` to the end, or none when `off` is past the end.
inline std::optional<Bytes> tail(Bytes d, std::uint64_t off) {
    if (off > d.size()) return std::nullopt;
    return d.subspan(static_cast<std::size_t>(off));
}

// One record of a table directory.
struct TableRecord {
    Tag tag{};
    std::uint32_t checksum = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

constexpr std::size_t kOffsetTableSize = 12;
constexpr std::size_t kTableRecordSize = 16;
constexpr Tag kCollectionTag = tag("ttcf");

// The table directory of one face of a font file (single face or collection
// member). Validated on construction: the offset table and every record lie
// inside the data; tables themselves are checked when they are taken.
class Directory {
public:
    // None when the header or any record runs past the data, or when a
    // collection does not have `face_index`.
    static std::optional<Directory> open(Bytes data, std::uint32_t face_index) {
        std::uint64_t dir = 0;
        auto first = tag_at(data, 0);
        if (!first) return std::nullopt;
        if (*first == kCollectionTag) {
            auto count = u32_at(data, 8);
            if (!count || face_index >= *count) return std::nullopt;
            auto off = u32_at(data, 12 + 4 * std::uint64_t{face_index});
            if (!off) return std::nullopt;
            dir = *off;
            // A member cannot itself be a collection.
            if (tag_at(data, dir) == kCollectionTag) return std::nullopt;
        } else if (face_index != 0) {
            return std::nullopt;
        }
        auto num = u16_at(data, static_cast<std::size_t>(dir) + 4);
        if (!num || !fits(data.size(), dir, kOffsetTableSize + kTableRecordSize * std::uint64_t{*num}))
            return std::nullopt;
        Directory d;
        d.data_ = data;
        d.dir_offset_ = static_cast<std::size_t>(dir);
        d.num_tables_ = *num;
        return d;
    }

    std::uint16_t num_tables() const { return num_tables_; }
    std::size_t dir_offset() const { return dir_offset_; }
    Bytes data() const { return data_; }
    Tag sfnt_version() const { return *tag_at(data_, dir_offset_); }

    TableRecord record(std::size_t i) const {
        const std::size_t at = dir_offset_ + kOffsetTableSize + kTableRecordSize * i;
        return {*tag_at(data_, at), *u32_at(data_, at + 4), *u32_at(data_, at + 8),
                *u32_at(data_, at + 12)};
    }
    std::optional<TableRecord> find(Tag t) const {
        for (std::size_t i = 0; i < num_tables_; ++i)
            if (record(i).tag == t) return record(i);
        return std::nullopt;
    }
    bool has(Tag t) const { return find(t).has_value(); }
    // The data of the first table with this tag, when it lies inside the file.
    std::optional<Bytes> table(Tag t) const {
        auto r = find(t);
        if (!r) return std::nullopt;
        return slice(data_, r->offset, r->length);
    }

private:
    Bytes data_;
    std::size_t dir_offset_ = 0;
    std::uint16_t num_tables_ = 0;
};

}  // namespace sfnt
