// ZIP archives: the writer's exact headers (fixed dates and modes, no extra fields but the groups
// of a large entry), reading
// back in directory order with duplicate names, the bounded entry reader, and damaged input.
#include "file/zip_archive.h"

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <zlib.h>

#include "zip_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using zip_fixture::bytes_of;
using zip_fixture::le16;
using zip_fixture::le32;

std::vector<std::pair<std::string, Bytes>> read_all(const Bytes& zip) {
    auto a = zip_archive::Archive::open(zip);
    EXPECT_TRUE(a) << a.error();
    std::vector<std::pair<std::string, Bytes>> out;
    if (!a) return out;
    for (std::size_t i = 0; i < a->size(); ++i) {
        auto e = a->open_entry(i);
        EXPECT_TRUE(e) << e.error();
        if (!e) continue;
        auto r = zip_archive::read_entry(std::move(*e), 1 << 20, true);
        EXPECT_TRUE(r) << r.error();
        out.emplace_back(std::string(a->name(i)), r ? r->bytes : Bytes{});
    }
    return out;
}

TEST(ZipArchive, WriterHeadersAreFixed) {
    const Bytes json(5000, 'j');
    const Bytes asset = {1, 2, 3, 4, 5};
    const zip_archive::Entry entries[] = {
        {"document.json", json, zip_archive::Method::Deflate},
        {"assets/img_0.png", asset, zip_archive::Method::Store},
    };
    auto zip = zip_archive::write(entries);
    ASSERT_TRUE(zip) << zip.error();
    EXPECT_EQ(*zip_archive::write(entries), *zip) << "the same entries give the same bytes";

    const Bytes& z = *zip;
    // First local header: deflate, DOS time 0 and date 0x0021, no extra field.
    EXPECT_EQ(le32(z, 0), 0x04034b50u);
    EXPECT_EQ(le16(z, 4), 20u);
    EXPECT_EQ(le16(z, 6), 0u);
    EXPECT_EQ(le16(z, 8), 8u);
    EXPECT_EQ(le16(z, 10), 0u);
    EXPECT_EQ(le16(z, 12), 0x0021u);
    EXPECT_EQ(le32(z, 22), 5000u);
    EXPECT_LT(le32(z, 18), 100u) << "deflated";
    EXPECT_EQ(le16(z, 26), 13u);
    EXPECT_EQ(le16(z, 28), 0u);

    // End record: two entries, no comment; the central directory before it.
    const std::size_t end = z.size() - 22;
    EXPECT_EQ(le32(z, end), 0x06054b50u);
    EXPECT_EQ(le16(z, end + 8), 2u);
    EXPECT_EQ(le16(z, end + 20), 0u);
    std::size_t at = le32(z, end + 16);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(le32(z, at), 0x02014b50u);
        EXPECT_EQ(le16(z, at + 4), (3u << 8) | 20u) << "made on Unix";
        EXPECT_EQ(le16(z, at + 10), i == 0 ? 8u : 0u);
        EXPECT_EQ(le16(z, at + 12), 0u);
        EXPECT_EQ(le16(z, at + 14), 0x0021u);
        EXPECT_EQ(le16(z, at + 30), 0u) << "extra field";
        EXPECT_EQ(le16(z, at + 32), 0u) << "comment";
        EXPECT_EQ(le32(z, at + 38), 0100644u << 16);
        at += 46 + le16(z, at + 28);
    }
    EXPECT_EQ(at, end);

    const auto back = read_all(z);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].first, "document.json");
    EXPECT_EQ(back[0].second, json);
    EXPECT_EQ(back[1].first, "assets/img_0.png");
    EXPECT_EQ(back[1].second, asset);
}

TEST(ZipArchive, EmptyAndEmptyEntries) {
    auto zip = zip_archive::write({});
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->size(), 22u);
    auto a = zip_archive::Archive::open(*zip);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->size(), 0u);

    const zip_archive::Entry entries[] = {{"a", {}, zip_archive::Method::Deflate}, {"b", {}, zip_archive::Method::Store}};
    const auto back = read_all(*zip_archive::write(entries));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0].second.empty());
    EXPECT_TRUE(back[1].second.empty());
}

TEST(ZipArchive, DuplicateNamesStayInDirectoryOrder) {
    const Bytes one = {1}, two = {2};
    const zip_archive::Entry entries[] = {{"document.json", one}, {"x", one}, {"document.json", two}};
    const auto back = read_all(*zip_archive::write(entries));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].second, one);
    EXPECT_EQ(back[2].first, "document.json");
    EXPECT_EQ(back[2].second, two);
}

TEST(ZipArchive, EntriesAreReadThroughTheLimit) {
    // Sizes below, at and past the reader's chunk, stored and deflated.
    for (const std::size_t size : {std::size_t{3000}, std::size_t{1} << 20, (std::size_t{5} << 20) / 2 + 7}) {
        Bytes data(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 5000);
        for (const auto method : {zip_archive::Method::Deflate, zip_archive::Method::Store}) {
            const zip_archive::Entry entries[] = {{"a", data, method}};
            const Bytes zip = *zip_archive::write(entries);
            struct Case {
                std::uint64_t limit;
                bool keep;
                bool ok;
            };
            for (const Case c : {Case{size, true, true}, Case{size, false, true}, Case{size - 1, true, false},
                                 Case{size - 1, false, false}, Case{0, true, false}}) {
                auto a = zip_archive::Archive::open(zip);
                ASSERT_TRUE(a);
                auto r = zip_archive::read_entry(std::move(*a->open_entry(0)), c.limit, c.keep);
                ASSERT_EQ(r.has_value(), c.ok) << size << " " << c.limit;
                if (!c.ok) {
                    EXPECT_EQ(r.error(), zip_archive::kTooLarge);
                    continue;
                }
                EXPECT_EQ(r->count, size);
                EXPECT_EQ(r->bytes, c.keep ? data : Bytes{}) << size;
            }
        }
    }
}

// One raw deflate stream of the whole, at the writer's level: what a single thread writes.
std::size_t deflated_whole(const Bytes& data) {
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, static_cast<uLong>(data.size())));
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    const std::size_t n = s.total_out;
    deflateEnd(&s);
    return n;
}

// Raw-inflates `packed` alone (no dictionary, nothing before it): what it makes, and whether it
// ended or ran out of input at a flush.
Bytes inflate_alone(std::span<const std::uint8_t> packed, std::size_t expected) {
    z_stream s{};
    inflateInit2(&s, -15);
    Bytes out(expected + 1);
    s.next_in = const_cast<Bytef*>(packed.data());
    s.avail_in = static_cast<uInt>(packed.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&s, Z_SYNC_FLUSH);
    out.resize(rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR ? s.total_out : 0);
    inflateEnd(&s);
    return out;
}

// The groups the directory lists for the first entry: the size each inflates to and where each
// starts in the deflated bytes; none without the field.
struct Groups {
    std::uint32_t share = 0;
    std::vector<std::uint32_t> starts;
};
std::optional<Groups> groups_of(const Bytes& zip) {
    const std::size_t end = zip.size() - 22;
    const std::size_t at = le32(zip, end + 16);
    const std::size_t name = le16(zip, at + 28), extra = le16(zip, at + 30);
    if (extra == 0) return std::nullopt;
    const std::size_t f = at + 46 + name;
    EXPECT_EQ(le16(zip, f), zip_archive::kGroupsField);
    Groups g;
    g.share = le32(zip, f + 4);
    for (std::size_t i = 8; i < 4u + le16(zip, f + 2); i += 4) g.starts.push_back(le32(zip, f + i));
    return g;
}

// Large entries are deflated in pieces on several threads; the pieces must read back as one
// stream with the entry's CRC, whatever the size's remainder. Each piece starts from the text
// before it, except at the start of a group of four: with a 24 KiB block of noise repeated
// throughout, pieces deflated on their own would each write the block out again, where one
// stream refers back to it; only each group writes it once. Every group the directory lists
// inflates on its own, into its share of the entry.
TEST(ZipArchive, LargeEntriesReadBackWhole) {
    const std::size_t mib = std::size_t{1} << 20;
    Bytes noise(24 * 1024);
    std::uint32_t seed = 12345;
    for (auto& b : noise) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    for (const std::size_t size : {2 * mib - 1, 2 * mib, 2 * mib + 1, 4 * mib, 5 * mib + mib / 2 + 3, 13 * mib - 7}) {
        SCOPED_TRACE(size);
        Bytes data(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = noise[i % noise.size()];
        const zip_archive::Entry entries[] = {{"document.json", data, zip_archive::Method::Deflate}};
        auto zip = zip_archive::write(entries);
        ASSERT_TRUE(zip) << zip.error();
        EXPECT_EQ(*zip_archive::write(entries), *zip) << "the same entry gives the same bytes";
        EXPECT_EQ(le32(*zip, 14), crc32(0L, data.data(), static_cast<uInt>(data.size())));
        const std::size_t groups = (size + 4 * mib - 1) / (4 * mib);
        const std::uint32_t packed = le32(*zip, 18);
        EXPECT_LT(packed, deflated_whole(data) + deflated_whole(data) / 100 + 64 * (size >> 20) +
                              (groups - 1) * (noise.size() + 1024));
        auto a = zip_archive::Archive::open(*zip);
        ASSERT_TRUE(a) << a.error();
        auto r = zip_archive::read_entry(std::move(*a->open_entry(0)), size, true);
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(r->bytes == data);

        const auto listed = groups_of(*zip);
        ASSERT_EQ(listed.has_value(), groups > 1);
        if (!listed) continue;
        EXPECT_EQ(listed->share, 4 * mib);
        ASSERT_EQ(listed->starts.size(), groups);
        const std::size_t data_at = 30 + 13;
        for (std::size_t g = 0; g < groups; ++g) {
            const std::size_t from = listed->starts[g], to = g + 1 < groups ? listed->starts[g + 1] : packed;
            ASSERT_LT(from, to);
            const std::size_t share = std::min(4 * mib, size - g * 4 * mib);
            const Bytes alone = inflate_alone(std::span(*zip).subspan(data_at + from, to - from), share);
            ASSERT_EQ(alone.size(), share) << "group " << g;
            EXPECT_TRUE(std::equal(alone.begin(), alone.end(), data.begin() + static_cast<std::ptrdiff_t>(g * 4 * mib)))
                << "group " << g;
        }
    }
}

// What the piecewise reader alone makes of an entry: its bytes, or its message.
std::expected<Bytes, std::string> read_piecewise(zip_archive::EntryReader e) {
    Bytes out, chunk(std::size_t{1} << 16);
    for (;;) {
        auto n = e.read(chunk);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) return out;
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*n));
    }
}

// Bytes that deflate to some fraction of their size, different at every offset.
Bytes patterned(std::size_t size) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 9));
    return data;
}

// An archive of one deflated entry, "document.json".
Bytes one_deflated_entry(const Bytes& data) {
    const zip_archive::Entry entries[] = {{"document.json", data, zip_archive::Method::Deflate}};
    return *zip_archive::write(entries);
}

// A large deflated entry is inflated in one call. Whatever a damaged or lying directory makes of
// that call, the entry must read exactly as the piecewise reader reads it: the same bytes, or a
// failure.
TEST(ZipArchive, WholeReadsAgreeWithThePiecewiseReader) {
    const std::size_t size = (std::size_t{3} << 20) + 11;
    const Bytes data = patterned(size);
    const Bytes zip = one_deflated_entry(data);
    const std::size_t data_at = 30 + 13;
    const std::uint32_t packed = le32(zip, 18);
    const std::size_t dir_at = data_at + packed;
    const auto set32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The local header and the directory both say it.
    const auto say = [&](std::size_t local, std::size_t central, std::uint32_t v) {
        return [=](Bytes& z) {
            set32(z, local, v);
            set32(z, dir_at + central, v);
        };
    };

    {
        auto a = zip_archive::Archive::open(zip);
        ASSERT_TRUE(a) << a.error();
        auto whole = a->open_entry(0)->read_whole(size);
        ASSERT_TRUE(whole) << "a sound entry is read in one call";
        EXPECT_TRUE(*whole == data);
        EXPECT_FALSE(a->open_entry(0)->read_whole(size - 1)) << "past the limit";
    }
    const std::uint32_t crc = le32(zip, 14);
    const std::pair<const char*, std::function<void(Bytes&)>> cases[] = {
        {"nothing", [](Bytes&) {}},
        {"a byte of the packed data", [&](Bytes& z) { z[data_at + packed / 2] ^= 0x5A; }},
        {"the last packed byte", [&](Bytes& z) { z[data_at + packed - 1] ^= 0x01; }},
        {"the checksum", say(14, 16, crc ^ 1u)},
        {"a smaller size", say(22, 24, static_cast<std::uint32_t>(size - 1000))},
        {"a larger size", say(22, 24, static_cast<std::uint32_t>(size + 1000))},
        {"a size past what its packed bytes can hold", say(22, 24, 0xFFFFFF00u)},
        {"a larger packed size", say(18, 20, packed + 100)},
        {"a smaller packed size", say(18, 20, packed - 100)},
        {"a packed size past any deflate bound", say(18, 20, 0xFFFFFF00u)},
    };
    std::size_t compared = 0;
    for (const auto& [what, spoil] : cases) {
        Bytes z = zip;
        spoil(z);
        auto a = zip_archive::Archive::open(z);
        if (!a) continue;  // the archive reader refuses it outright: nothing to read
        auto first = a->open_entry(0);
        auto second = a->open_entry(0);
        ASSERT_EQ(first.has_value(), second.has_value()) << what;
        if (!first) continue;
        auto via = zip_archive::read_entry(std::move(*first), size + 4096, true);
        const auto ref = read_piecewise(std::move(*second));
        ASSERT_EQ(via.has_value(), ref.has_value()) << what << ": " << (via ? ref.error() : via.error());
        if (ref) EXPECT_TRUE(via->bytes == *ref) << what;
        ++compared;
    }
    EXPECT_GE(compared, 5u);
}

// The groups field is this program's own and nothing in it is trusted: whatever it says, the
// entry reads as its deflated bytes and checksum say, through the field or past it.
TEST(ZipArchive, AGroupsFieldThatDoesNotFitIsPassedOver) {
    const std::size_t size = (std::size_t{9} << 20) + 11;
    const Bytes data = patterned(size);
    const Bytes zip = one_deflated_entry(data);
    ASSERT_TRUE(groups_of(zip));
    const std::size_t end = zip.size() - 22;
    const std::size_t field = le32(zip, end + 16) + 46 + 13;  // the field after the entry's name
    const auto set32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::pair<const char*, std::function<void(Bytes&)>> cases[] = {
        {"as written", [](Bytes&) {}},
        {"a smaller share", [&](Bytes& z) { set32(z, field + 4, 1u << 20); }},
        {"a share of nothing", [&](Bytes& z) { set32(z, field + 4, 0); }},
        {"a share past the entry", [&](Bytes& z) { set32(z, field + 4, 0xFFFFFFFFu); }},
        {"a group moved a byte on", [&](Bytes& z) { set32(z, field + 12, le32(z, field + 12) + 1); }},
        {"a group moved a byte back", [&](Bytes& z) { set32(z, field + 12, le32(z, field + 12) - 1); }},
        {"the first group not at the start", [&](Bytes& z) { set32(z, field + 8, 5); }},
        {"groups out of order", [&](Bytes& z) { set32(z, field + 12, le32(z, field + 16) + 3); }},
        {"a group past the deflated bytes", [&](Bytes& z) { set32(z, field + 16, 0x7FFFFFFFu); }},
        {"a share one group too large", [&](Bytes& z) { set32(z, field + 4, 5u << 20); }},
    };
    for (const auto& [what, spoil] : cases) {
        SCOPED_TRACE(what);
        Bytes z = zip;
        spoil(z);
        auto a = zip_archive::Archive::open(z);
        ASSERT_TRUE(a) << a.error();
        auto r = zip_archive::read_entry(std::move(*a->open_entry(0)), size, true);
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(r->bytes == data);
    }
    // Deflated bytes damaged inside a group: the field does not make them readable.
    Bytes z = zip;
    z[30 + 13 + le32(zip, field + 12) + 100] ^= 0x5A;
    auto a = zip_archive::Archive::open(z);
    ASSERT_TRUE(a) << a.error();
    EXPECT_FALSE(zip_archive::read_entry(std::move(*a->open_entry(0)), size, true));
}

TEST(ZipArchive, DamagedArchivesFailWithAMessage) {
    const Bytes data(2000, 'q');
    const zip_archive::Entry entries[] = {{"document.json", data, zip_archive::Method::Deflate},
                                          {"assets/a", data, zip_archive::Method::Store}};
    const Bytes zip = *zip_archive::write(entries);

    for (const Bytes& junk : {bytes_of("not a zip at all"), Bytes(100, 0)}) {
        auto a = zip_archive::Archive::open(junk);
        ASSERT_FALSE(a);
        EXPECT_FALSE(a.error().empty());
    }
    // Every shorter prefix loses the end record.
    for (std::size_t n = 1; n < zip.size(); n += 7) {
        auto a = zip_archive::Archive::open(std::span(zip).first(n));
        ASSERT_FALSE(a) << n;
        EXPECT_FALSE(a.error().empty());
    }
    // A changed byte in the stored data fails its checksum.
    Bytes bad = zip;
    const std::size_t stored_at = 30 + 13 + le32(zip, 18) + 30 + 8 + 100;
    bad[stored_at] ^= 0xFF;
    auto a = zip_archive::Archive::open(bad);
    ASSERT_TRUE(a) << a.error();
    auto r = zip_archive::read_entry(std::move(*a->open_entry(1)), 1 << 20, true);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("CRC"), std::string::npos) << r.error();
}

}  // namespace
