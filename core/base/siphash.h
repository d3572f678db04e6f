// SipHash with any number of compression (c) and finalisation (d) rounds: SipHash-2-4 is the
// keyed hash of its authors, SipHash-1-3 with a zero key the quick fingerprint the program uses for
// the clipboard and for identifiers that must come out the same from run to run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace siphash {

// A message fed in pieces hashes as the concatenation of the pieces.
class Hasher {
public:
    Hasher(std::uint64_t k0, std::uint64_t k1, int c, int d);

    Hasher& write(std::span<const std::uint8_t> bytes);
    Hasher& write(std::string_view bytes);
    Hasher& write_u8(std::uint8_t b);
    Hasher& write_u64_le(std::uint64_t v);
    // The digest of everything written; the hasher is not to be written to afterwards.
    std::uint64_t finish();

private:
    void compress(std::uint64_t m);
    void rounds(int n);

    std::uint64_t v0_, v1_, v2_, v3_;
    int c_, d_;
    std::array<std::uint8_t, 8> tail_{};
    std::size_t tail_len_ = 0;
    std::uint64_t total_ = 0;
};

std::uint64_t hash(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1, int c, int d);
// SipHash-1-3 with both key halves zero.
std::uint64_t hash13(std::span<const std::uint8_t> bytes);

}  // namespace siphash
