/*
 * Computes SipHash incrementally over four 64-bit state words. Input is gathered into
 * little-endian 8-byte words, each mixed in by compress, and bytes that do not fill a word wait in
 * the tail for the next write. Finishing mixes in the tail with the length and runs the closing
 * rounds, which changes the state, so a second call would give another value.
 */
#include "base/siphash.h"

#include <bit>

namespace siphash {

Hasher::Hasher(std::uint64_t k0, std::uint64_t k1, int c, int d)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL),
      c_(c),
      d_(d) {}

void Hasher::rounds(int n) {
    for (int i = 0; i < n; ++i) {
        v0_ += v1_;
        v1_ = std::rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = std::rotl(v0_, 32);
        v2_ += v3_;
        v3_ = std::rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = std::rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = std::rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = std::rotl(v2_, 32);
    }
}

void Hasher::compress(std::uint64_t m) {
    v3_ ^= m;
    rounds(c_);
    v0_ ^= m;
}

Hasher& Hasher::write(std::span<const std::uint8_t> bytes) {
    total_ += bytes.size();
    std::size_t i = 0;
    while (tail_len_ > 0 && tail_len_ < 8 && i < bytes.size()) tail_[tail_len_++] = bytes[i++];
    // Only a tail completed by this call is compressed here; if the input ran out first, the loops
    // below find nothing left.
    if (tail_len_ == 8) {
        std::uint64_t w = 0;
        for (std::size_t k = 0; k < 8; ++k) w |= std::uint64_t(tail_[k]) << (8 * k);
        compress(w);
        tail_len_ = 0;
    }
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w = 0;
        for (std::size_t k = 0; k < 8; ++k) w |= std::uint64_t(bytes[i + k]) << (8 * k);
        compress(w);
    }
    // Reached with bytes left only when the tail is empty, so at most seven are stored.
    for (; i < bytes.size(); ++i) tail_[tail_len_++] = bytes[i];
    return *this;
}

Hasher& Hasher::write(std::string_view bytes) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Hasher& Hasher::write_u8(std::uint8_t b) { return write(std::span(&b, 1)); }

Hasher& Hasher::write_u64_le(std::uint64_t v) {
    std::array<std::uint8_t, 8> b;
    // Bytes are taken by shifting, so the digest does not depend on the machine's byte order.
    for (std::size_t k = 0; k < 8; ++k) b[k] = std::uint8_t(v >> (8 * k));
    return write(b);
}

std::uint64_t Hasher::finish() {
    // The low byte of the length fills the top byte: after 11 bytes, 0x0B sits above three tail
    // bytes in bits 0 to 23.
    std::uint64_t last = std::uint64_t(total_ & 0xFF) << 56;
    for (std::size_t k = 0; k < tail_len_; ++k) last |= std::uint64_t(tail_[k]) << (8 * k);
    compress(last);
    v2_ ^= 0xFF;
    rounds(d_);
    return v0_ ^ v1_ ^ v2_ ^ v3_;
}

std::uint64_t hash(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1, int c, int d) {
    return Hasher(k0, k1, c, d).write(bytes).finish();
}

std::uint64_t hash13(std::span<const std::uint8_t> bytes) { return hash(bytes, 0, 0, 1, 3); }

}  // namespace siphash
