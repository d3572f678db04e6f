// Numbers in content streams read to the correctly rounded double of their digits, whatever
// the digits: short reals take a quick reading, long ones the library's, and both must agree
// with the library bit for bit, as must integers near the edges of 64 bits.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "interp_fixture.h"

namespace {

using namespace pdf_import;
using interp_fixture::bytes;

// The number a word is, read by the library from its plain decimal form; nothing when the
// library cannot read it as a double.
std::optional<double> library_value(const std::string& word) {
    std::string text = word[0] == '+' ? word.substr(1) : word;
    const bool negative = !text.empty() && text[0] == '-';
    std::string body = negative ? text.substr(1) : text;
    if (body.front() == '.') body = "0" + body;
    if (body.back() == '.') body += "0";
    if (body.find('.') == std::string::npos) body += ".0";
    const std::string plain = (negative ? "-" : "") + body;
    double v = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) return std::nullopt;
    return v;
}

// Each word as the one operand of an operation: its kind and value.
std::vector<Operand> read_words(const std::vector<std::string>& words) {
    std::string content;
    for (const std::string& w : words) content += w + " w\n";
    std::vector<Operand> out;
    for (const Operation& op : parse_content(bytes(content))) {
        EXPECT_EQ(op.operands.size(), 1u);
        if (!op.operands.empty()) out.push_back(op.operands[0]);
    }
    return out;
}

void expect_same_double(double got, double want, const std::string& word) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
        << word << ": read " << got << ", the correctly rounded value is " << want;
}

TEST(PdfContentNumbers, RealsAreCorrectlyRounded) {
    // Edges of the quick reading: 2^53 and just past it, 19 and 20 significant digits,
    // 22 and 23 digits after the point, leading zeros that carry no digit, signed zeros.
    std::vector<std::string> words = {
        "0.1", "-0.1", ".5", "5.", "-.5", "+.25", "0.0", "-0.0", "-0.", "00000.000001",
        "900719925474099.2", "900719925474099.3", "9007199254740992.0", "9007199254740993.0",
        "0.9007199254740993", "1234567890123456789.0", "12345678901234567890.5", "0.1234567890123456789",
        "0.12345678901234567891", "0.0000000000000000000001", "0.00000000000000000000001",
        "1.0000000000000000000000001", "3.14159265358979323846", "179769313486231570000000000000000000000.0",
        "0.000000000000000000000000000000000000000000001", "4.35", "2.675", "1.005", "0.3",
    };
    // Random decimals of every length and point position, to 24 digits.
    std::mt19937_64 rng(20261215);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 24);
        const int point = static_cast<int>(rng() % static_cast<std::uint64_t>(digits + 1));
        std::string w = rng() % 3 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == point) w += '.';
            w += static_cast<char>('0' + rng() % 10);
        }
        if (point == digits) w += '.';
        words.push_back(w);
    }
    std::vector<std::string> numbers;
    for (const std::string& w : words)
        if (library_value(w)) numbers.push_back(w);
    const std::vector<Operand> read = read_words(numbers);
    ASSERT_EQ(read.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_EQ(read[i].kind(), Operand::Kind::Real) << numbers[i];
        expect_same_double(*read[i].number(), *library_value(numbers[i]), numbers[i]);
    }
}

TEST(PdfContentNumbers, IntegersUpTo64BitsThenReals) {
    struct Case {
        std::string word;
        std::optional<std::int64_t> integer;  // none: a real of the same digits
    };
    const std::vector<Case> cases = {
        {"0", 0},
        {"-0", 0},
        {"+7", 7},
        {"0000000000000000000000042", 42},
        {"999999999999999999", 999999999999999999},
        {"-999999999999999999", -999999999999999999},
        {"9223372036854775807", INT64_C(9223372036854775807)},
        {"-9223372036854775807", -INT64_C(9223372036854775807)},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"123456789012345678901234567890", std::nullopt},
    };
    std::vector<std::string> words;
    for (const Case& c : cases) words.push_back(c.word);
    const std::vector<Operand> read = read_words(words);
    ASSERT_EQ(read.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (c.integer) {
            EXPECT_EQ(read[i].int_value(), c.integer) << c.word;
        } else {
            ASSERT_EQ(read[i].kind(), Operand::Kind::Real) << c.word;
            expect_same_double(*read[i].number(), *library_value(c.word), c.word);
        }
    }
}

}  // namespace
