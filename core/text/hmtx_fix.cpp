#include "text/hmtx_fix.h"

#include <algorithm>
#include <bit>

#include "text/sfnt.h"

namespace hmtx_fix {

namespace {

constexpr sfnt::Tag kBitmapTags[] = {sfnt::tag("EBLC"), sfnt::tag("EBDT"), sfnt::tag("bloc"),
                                     sfnt::tag("bdat")};
constexpr sfnt::Tag kOutlineTags[] = {sfnt::tag("glyf"), sfnt::tag("CFF "), sfnt::tag("CFF2")};

bool is_bitmap(const sfnt::Tag& t) {
    return std::find(std::begin(kBitmapTags), std::end(kBitmapTags), t) != std::end(kBitmapTags);
}
bool is_outline(const sfnt::Tag& t) {
    return std::find(std::begin(kOutlineTags), std::end(kOutlineTags), t) != std::end(kOutlineTags);
}

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

constexpr std::uint64_t pad4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

}  // namespace

std::uint32_t table_checksum(std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= data.size(); i += 4)
        sum += (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
               (std::uint32_t{data[i + 2]} << 8) | std::uint32_t{data[i + 3]};
    std::uint32_t last = 0;
    for (std::size_t k = 0; i + k < data.size(); ++k) last |= std::uint32_t{data[i + k]} << (24 - 8 * k);
    return sum + last;
}

namespace {

// A single-face sfnt holding the kept tables of a face, in their directory order.
std::optional<std::vector<std::uint8_t>> write_face(std::span<const std::uint8_t> data, const sfnt::Directory& dir,
                                                    const std::vector<sfnt::TableRecord>& kept) {
    // A hostile directory can point many records at the same large range, which
    // would multiply the output size; the tables of a real face never hold more
    // bytes than the file they come from.
    std::uint64_t total = 0;
    for (const auto& rec : kept) {
        if (!sfnt::fits(data.size(), rec.offset, rec.length)) return std::nullopt;
        total += rec.length;
    }
    if (total > data.size()) return std::nullopt;

    const auto k = static_cast<std::uint16_t>(kept.size());
    const std::uint16_t entry_selector =
        k == 0 ? 0 : static_cast<std::uint16_t>(std::min<unsigned>(std::bit_width(unsigned{k}) - 1, 15u));
    const std::uint16_t search_range = static_cast<std::uint16_t>(16u << entry_selector);
    const std::uint16_t range_shift = static_cast<std::uint16_t>(16u * k - search_range);

    std::uint64_t size = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * std::uint64_t{k};
    for (const auto& rec : kept) size += pad4(rec.length);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size), 0);

    const auto version = dir.sfnt_version();
    std::copy(version.begin(), version.end(), out.begin());
    put16(out, 4, k);
    put16(out, 6, search_range);
    put16(out, 8, entry_selector);
    put16(out, 10, range_shift);

    std::size_t at = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * k;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto& rec = kept[i];
        const auto src = data.subspan(rec.offset, rec.length);
        std::copy(src.begin(), src.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        const std::size_t r = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * i;
        std::copy(rec.tag.begin(), rec.tag.end(), out.begin() + static_cast<std::ptrdiff_t>(r));
        put32(out, r + 4, table_checksum(src));
        put32(out, r + 8, static_cast<std::uint32_t>(at));
        put32(out, r + 12, rec.length);
        at += static_cast<std::size_t>(pad4(rec.length));
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> strip_bitmap_tables(std::span<const std::uint8_t> data,
                                                             std::uint32_t face_index) {
    if (data.size() <= 3) return std::nullopt;
    auto dir = sfnt::Directory::open(data, face_index);
    if (!dir) return std::nullopt;

    bool any_bitmap = false, any_outline = false;
    std::vector<sfnt::TableRecord> kept;
    kept.reserve(dir->num_tables());
    for (std::size_t i = 0; i < dir->num_tables(); ++i) {
        const auto rec = dir->record(i);
        if (is_bitmap(rec.tag)) {
            any_bitmap = true;
            continue;
        }
        any_outline = any_outline || is_outline(rec.tag);
        kept.push_back(rec);
    }
    if (!any_bitmap || !any_outline) return std::nullopt;
    return write_face(data, *dir, kept);
}

std::optional<std::vector<std::uint8_t>> extract_face(std::span<const std::uint8_t> data, std::uint32_t face_index) {
    auto dir = sfnt::Directory::open(data, face_index);
    if (!dir) return std::nullopt;
    std::vector<sfnt::TableRecord> kept;
    kept.reserve(dir->num_tables());
    for (std::size_t i = 0; i < dir->num_tables(); ++i) kept.push_back(dir->record(i));
    return write_face(data, *dir, kept);
}

}  // namespace hmtx_fix
