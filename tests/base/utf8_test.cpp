#include "base/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(Utf8, CountsScalarValuesNotBytes) {
    struct Case {
        const char* s;
        std::size_t len;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},                 // é precomposed
        {"e\xCC\x81", 2},                // e + combining acute
        {"\xF0\x9F\x98\x80x", 2},        // emoji outside the BMP
        {"\xE2\x80\xA8", 1},             // line separator
        {"0123456789abcdef\xC3\xA9", 17},  // ASCII fast path followed by a multibyte char
    };
    for (const Case& c : cases) EXPECT_EQ(utf8::len(c.s), c.len) << c.s;
}

// Each malformed sequence counts as the number of U+FFFD it decodes to
// (maximal valid prefix per replacement), the same in every helper.
TEST(Utf8, MalformedInputDecodesConsistently) {
    struct Case {
        std::string s;
        std::u32string decoded;
    };
    const char32_t R = utf8::replacement;
    const Case cases[] = {
        {"\x80", {R}},                          // lone continuation byte
        {"a\xC3", {U'a', R}},                   // truncated at the end
        {"\xE2\x82", {R}},                      // truncated 3-byte: one replacement
        {"\xE2\x82x", {R, U'x'}},
        {"\xC0\xAF", {R, R}},                   // overlong: lead byte is never valid
        {"\xE0\x80\xAF", {R, R, R}},            // overlong 3-byte
        {"\xED\xA0\x80", {R, R, R}},            // encoded surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},     // above U+10FFFF
        {"\xF0\x9F\x98", {R}},                  // truncated 4-byte
        {"\xFF\xFEz", {R, R, U'z'}},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::to_u32(c.s), c.decoded);
        EXPECT_EQ(utf8::len(c.s), c.decoded.size());
        EXPECT_EQ(utf8::byte_offset(c.s, c.decoded.size()), c.s.size());
        EXPECT_EQ(utf8::repair(c.s), utf8::from_u32(c.decoded));
        EXPECT_EQ(utf8::is_valid(c.s), c.decoded.find(R) == std::u32string::npos);
    }
}

TEST(Utf8, CutsAtScalarBoundaries) {
    const std::string s = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z
    EXPECT_EQ(utf8::byte_offset(s, 0), 0u);
    EXPECT_EQ(utf8::byte_offset(s, 1), 1u);
    EXPECT_EQ(utf8::byte_offset(s, 2), 3u);
    EXPECT_EQ(utf8::byte_offset(s, 3), 7u);
    EXPECT_EQ(utf8::byte_offset(s, 4), 8u);
    EXPECT_EQ(utf8::byte_offset(s, 99), 8u);
    const auto [head, tail] = utf8::split(s, 2);
    EXPECT_EQ(head, "a\xC3\xA9");
    EXPECT_EQ(tail, "\xF0\x9F\x98\x80z");
    EXPECT_EQ(utf8::substr(s, 1, 3), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8::substr(s, 3, 1), "");
    EXPECT_EQ(utf8::substr(s, 2, 99), "\xF0\x9F\x98\x80z");

    std::vector<std::size_t> offsets;
    for (auto it = utf8::chars(s).begin(); it != utf8::chars(s).end(); ++it) offsets.push_back(it.byte_pos());
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 3, 7}));
}

TEST(Utf8, EncodesAndReplacesUnencodableValues) {
    EXPECT_EQ(utf8::encode(U'A'), "A");
    EXPECT_EQ(utf8::encode(0xE9), "\xC3\xA9");
    EXPECT_EQ(utf8::encode(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(utf8::encode(0x1F600), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8::encode(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8::encode(0x110000), "\xEF\xBF\xBD");
}

// Counting, cutting, iterating and repairing must agree on arbitrary bytes, or
// a cut computed by one helper lands outside a string measured by another.
TEST(Utf8, HelpersAgreeOnRandomBytes) {
    std::mt19937 rng(12345);
    const unsigned char pool[] = {'a', 0x80, 0xBF, 0xC2, 0xC3, 0xE0, 0xE2, 0xED, 0xF0, 0xF4, 0xF5, 0xA0, 0x9F, 0x90};
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        const int n = static_cast<int>(rng() % 24);
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(pool[rng() % std::size(pool)]));
        const std::size_t len = utf8::len(s);
        std::size_t iterated = 0;
        for (char32_t c : utf8::chars(s)) {
            (void)c;
            ++iterated;
        }
        ASSERT_EQ(iterated, len);
        ASSERT_EQ(utf8::to_u32(s).size(), len);
        ASSERT_EQ(utf8::byte_offset(s, len), s.size());
        for (std::size_t k = 0; k <= len; ++k) {
            const auto [head, tail] = utf8::split(s, k);
            ASSERT_EQ(utf8::len(head), k);
            ASSERT_EQ(utf8::len(tail), len - k);
        }
        const std::string fixed = utf8::repair(s);
        ASSERT_TRUE(utf8::is_valid(fixed));
        ASSERT_EQ(utf8::len(fixed), len);
        ASSERT_EQ(utf8::to_u32(fixed), utf8::to_u32(s));
    }
}

}  // namespace
