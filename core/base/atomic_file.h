// Files the user keeps (projects, exports, the recent list, the autocorrect list) are replaced
// whole or not at all: the new bytes go to a temporary file in the target's folder, which is
// flushed to the disk and renamed over the target, and the folder is flushed too. A full disk,
// a write error or a crash at any point leaves the previous file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace atomic_file {

// The system call that writes the bytes; tests put a failing one in its place.
using WriteCall = long (*)(int fd, const void* data, std::size_t n);

// Replaces the file at `target` with `bytes`. A symbolic link is followed to the file it names,
// which is replaced while the link stays; an existing file keeps its permission bits, a new one
// gets the usual ones (0666 less the umask). On failure the temporary file is removed and the
// operating system's text for the error is returned.
std::expected<void, std::string> write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                       WriteCall call = nullptr);

// The whole file, or the operating system's text; a file of more than `max_bytes`, and anything
// that is not a regular file (a pipe, a device), is refused before anything is read.
std::expected<std::vector<std::uint8_t>, std::string> read(const std::filesystem::path& path,
                                                           std::uint64_t max_bytes);

}  // namespace atomic_file
