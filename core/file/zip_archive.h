// ZIP archives in memory: a writer of our own that gives the same bytes for the same entries
// (fixed dates and modes, no extra fields, no comments), and a reader over libzip that walks
// the central directory in order and reads each entry through a bound.
//
// The reader treats the archive as hostile: entries are read in chunks through a byte limit
// that the caller gives, so a small archive cannot inflate into memory without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zip_archive {

// ---- Limits of the project file, in one place ---------------------------------------------------

// Bytes of one entry after inflating; one more is refused.
inline constexpr std::uint64_t kMaxEntryBytes = 0x20000000;  // 512 MiB
// Bytes of all entries together after inflating, discarded ones included.
inline constexpr std::uint64_t kMaxTotalBytes = 0x80000000;  // 2 GiB
// Entries in one archive (the most a ZIP without its 64-bit extension can list).
inline constexpr std::size_t kMaxEntries = 65535;

// What opening and reading say when an entry or the whole archive passes its bound.
inline constexpr std::string_view kTooLarge = "archive entry too large (possible decompression bomb)";
inline constexpr std::string_view kTooManyEntries = "archive has too many entries";

// ---- Writing ------------------------------------------------------------------------------------

// The directory's extra field (an ID of this program's own, which other readers skip) listing the
// parts of a large deflated entry that inflate on their own.
inline constexpr std::uint16_t kGroupsField = 0x6770;

enum class Method : std::uint8_t { Store, Deflate };

struct Entry {
    std::string_view name;
    std::span<const std::uint8_t> bytes;
    Method method = Method::Store;
};

// The archive holding the entries in order: deflated at level 6 or stored, each dated
// 1980-01-01 00:00:00 (DOS date 0x0021, time 0) with the Unix mode 0644 of a regular file. Fails
// with a message when an entry, the archive or the number of entries needs the 64-bit form.
std::expected<std::vector<std::uint8_t>, std::string> write(std::span<const Entry> entries);

// ---- Reading ------------------------------------------------------------------------------------

class EntryReader;

// An archive open over bytes that the caller keeps alive until the archive is closed.
class Archive {
public:
    // The archive reader's message when the bytes are no ZIP archive or a damaged one.
    static std::expected<Archive, std::string> open(std::span<const std::uint8_t> bytes);

    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    ~Archive();

    // In the order of the central directory; names as their raw bytes.
    std::size_t size() const noexcept;
    std::string_view name(std::size_t index) const noexcept;
    // Fails with the archive reader's message, for example for an encrypted entry.
    std::expected<EntryReader, std::string> open_entry(std::size_t index);

private:
    struct Handle;
    explicit Archive(std::unique_ptr<Handle> h) noexcept;
    std::unique_ptr<Handle> h_;
};

// One open entry of an archive; valid while its archive is.
class EntryReader {
public:
    EntryReader(EntryReader&&) noexcept;
    EntryReader& operator=(EntryReader&&) noexcept;
    ~EntryReader();

    // Up to out.size() inflated bytes, 0 at the end; a damaged entry (a bad checksum, a broken
    // stream) fails with the reader's message.
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out);
    // The size the directory declares: a hint only, never to be trusted for allocation.
    std::uint64_t declared_size() const noexcept { return declared_; }
    // The whole entry in one call, when it is deflated, declares no more than `limit` and
    // inflates to exactly its declared size and checksum; none otherwise, and nothing is read,
    // so the caller reads it piece by piece, which reports what is wrong with it.
    std::optional<std::vector<std::uint8_t>> read_whole(std::uint64_t limit);

private:
    friend class Archive;
    struct Handle;
    EntryReader(std::unique_ptr<Handle> h, std::uint64_t declared) noexcept;
    std::unique_ptr<Handle> h_;
    std::uint64_t declared_ = 0;
};

// Reads the entry to its end through `limit`: the bytes, or kTooLarge when more than `limit`
// arrive, or the reader's message. With `keep` false nothing is kept and the bytes come back
// empty; only their number counts. The entry is consumed either way.
struct ReadResult {
    std::vector<std::uint8_t> bytes;
    std::uint64_t count = 0;
};
std::expected<ReadResult, std::string> read_entry(EntryReader&& entry, std::uint64_t limit, bool keep);

}  // namespace zip_archive
