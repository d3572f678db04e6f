// Access to a DOCX package: its entries by exact name, read through the bounds of the project
// container's archive reader, parts as repaired UTF-8 text behind a nesting guard, and the
// resolution of relationship targets into part paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "file/zip_archive.h"

namespace docx_import {

// ---- Limits of the DOCX reader, beside the container's ---------------------------------------

// Bytes of one part or picture after inflating.
inline constexpr std::uint64_t kMaxPartBytes = zip_archive::kMaxEntryBytes;
// Bytes of all entries one import reads together.
inline constexpr std::uint64_t kMaxPackageBytes = zip_archive::kMaxTotalBytes;
// Open elements a text part may nest before it is refused unparsed.
inline constexpr std::size_t kMaxXmlDepth = 192;
// Nested blocks of the body (tables in tables, content controls) followed.
inline constexpr int kMaxBlockDepth = 32;
// Element levels below a header or footer paragraph whose text is collected.
inline constexpr int kMaxTextDepth = 100;
// Styles of one inheritance chain followed, the named one included (depths 0 to 16).
inline constexpr int kMaxStyleChain = 17;

// ---- The package ----------------------------------------------------------------------------

class Package {
public:
    // The ZIP reader's description when the bytes are no archive. The bytes must outlive the
    // package.
    static std::expected<Package, std::string> open(std::span<const std::uint8_t> bytes);

    Package(Package&&) noexcept;
    Package& operator=(Package&&) noexcept;
    ~Package();

    bool contains(std::string_view name) const;
    // The entry of this exact name read whole; none when it is missing, unreadable, larger than
    // kMaxPartBytes, or would take the import past kMaxPackageBytes.
    std::optional<std::vector<std::uint8_t>> read(std::string_view name);

private:
    explicit Package(zip_archive::Archive a);
    zip_archive::Archive archive_;
    std::unordered_map<std::string, std::size_t> index_;  // the first entry of each name
    std::uint64_t total_ = 0;                             // bytes read so far
};

// The part's text, invalid UTF-8 replaced by U+FFFD; none when the entry is missing or
// unreadable, or when it nests elements more than kMaxXmlDepth deep.
std::optional<std::string> read_part(Package& pkg, std::string_view path);

// The guard read_part applies, on text: whether no tag opens deeper than `max` levels. It counts
// tags only, so a tag written inside a comment counts too; that errs on the safe side.
bool nesting_within(std::string_view text, std::size_t max) noexcept;

// A relationship target as a package-absolute part path (no leading "/"): "/x" is taken as it
// is, anything else is relative to the folder `base` of the part the relationship belongs to
// ("word" for the usual document part, "" for the package itself), with "." and ".." applied.
std::string resolve_part_path(std::string_view target, std::string_view base = "word");

// The main document part the package relationships name (the office-document relationship),
// when the package holds it; else "word/document.xml", where Word writes it.
std::string main_part_path(Package& pkg);
// The folder of a part path ("" at the top) and the path of that part's relationships.
std::string_view part_folder(std::string_view path) noexcept;
std::string part_rels_path(std::string_view path);

}  // namespace docx_import
