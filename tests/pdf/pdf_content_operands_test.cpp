// Content-stream operands as the interpreter reads them: numbers through 32-bit floats, names,
// string bytes and array items, over a table of small content streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "interp_fixture.h"

namespace {

using namespace pdf_import;
using interp_fixture::bytes;

// One operand as read: "n:<value>" for numbers, "/name", "(bytes)", "[items]"; anything else
// in PDF syntax.
template <class Value>
std::string read_value(const Value& v) {
    // Arrays come first and recurse, so "[[1 /N] (s)]" reads back as "[[n:1 /N] (s)]"; the
    // template lets the same body take whatever type items() yields.
    if (v.is_array()) {
        std::string s = "[";
        bool first = true;
        for (const auto& item : v.items()) {
            s += (first ? "" : " ") + read_value(item);
            first = false;
        }
        return s + "]";
    }
    // A number without a 32-bit reading prints as n:-1, the same text as a real -1.
    if (v.is_number()) return fmt::format("n:{}", f32_number(v).value_or(-1));
    if (const auto n = v.name()) return "/" + std::string(*n);
    if (const auto b = v.string_bytes()) return "(" + std::string(*b) + ")";
    // What reaches here is printed by the parser itself, so numbers inside a dictionary get no
    // "n:" and skip the float reading: /MCID 3 stays "3".
    return v.unparse();
}

std::vector<std::string> read_ops(const std::string& content) {
    std::vector<std::string> out;
    for (const Operation& op : parse_content(bytes(content))) {
        std::string d = op.op + "(";
        for (std::size_t i = 0; i < op.operands.size(); ++i) d += (i ? " " : "") + read_value(op.operands[i]);
        out.push_back(d + ")");
    }
    return out;
}

TEST(PdfContentOperands, ReadAsTheInterpreterReadsThem) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> ops;
    };
    // 1e-341 lies below even the smallest double and 1e400 above the largest, so the expected
    // results are 0 and infinity.
    const std::string tiny = "0." + std::string(340, '0') + "1";
    const std::string huge = "1" + std::string(400, '0');
    // Values print as doubles widened from a float, hence 0.10000000149011612 for 0.1. 16777217 is
    // 2^24 + 1, which a float cannot hold, so it rounds to 16777216. In "/A#20B#2" the "#20" is a
    // space, while "#2" lacks its second digit and stays as written. The odd hex string <414> is
    // padded with a zero to 41 40, which is "A@".
    const std::vector<Case> cases = {
        {"integers and reals in every written form", "1 -0 +3 4. .5 -.5 -0.0 007 re",
         {"re(n:1 n:0 n:3 n:4 n:0.5 n:-0.5 n:-0 n:7)"}},
        {"numbers go through 32-bit floats", "0.1 16777217 3.14159265358979 w",
         {"w(n:0.10000000149011612 n:16777216 n:3.1415927410125732)"}},
        {"integers past 64 bits are reals", "99999999999999999999 -9223372036854775808 9223372036854775807 w",
         {"w(n:1.0000000200408773e+20 n:-9.223372036854776e+18 n:9.223372036854776e+18)"}},
        {"a real below the smallest float is zero, above the largest is not finite",
         tiny + " " + huge + " w", {"w(n:0 n:inf)"}},
        {"names with escapes, and the empty name", "/F1 12 Tf /A#20B#2 gs / Do",
         {"Tf(/F1 n:12)", "gs(/A B#2)", "Do(/)"}},
        {"literal and hex strings", "(a\\)b) Tj <414> Tj () Tj", {"Tj((a)b))", "Tj((A@))", "Tj(())"}},
        {"kerned strings in an array", "[(A) -250 (B) 3.5 <43>] TJ", {"TJ([(A) n:-250 (B) n:3.5 (C)])"}},
        {"a dash array and its phase", "[3 1.5] 0.25 d [] 0 d", {"d([n:3 n:1.5] n:0.25)", "d([] n:0)"}},
        {"nested arrays", "[[1 /N] (s)] x", {"x([[n:1 /N] (s)])"}},
        {"dictionaries, booleans and null in PDF syntax", "/P <</MCID 3 /K [1]>> BDC true false null x",
         {"BDC(/P << /K [ 1 ] /MCID 3 >>)", "x(true false null)"}},
        {"a colour with a pattern name", "0.2 0.4 0.6 /P0 scn", {"scn(n:0.20000000298023224 n:0.4000000059604645 n:0.6000000238418579 /P0)"}},
    };
    // Whole lists are compared, so a missing, extra or reordered operation fails as well as a
    // wrong operand.
    for (const Case& c : cases) EXPECT_EQ(read_ops(c.content), c.ops) << c.name;
}

// What `num` gives for each operand position: 0 where the operand is missing or no number.
TEST(PdfContentOperands, NumbersByPosition) {
    const auto ops = parse_content(bytes("(s) /N [1] 2.5 -7 x"));
    ASSERT_EQ(ops.size(), 1u);
    std::vector<double> got;
    // Six positions are asked of five operands, so the last one reads past the end and must give 0
    // instead of failing.
    for (std::size_t i = 0; i < 6; ++i) got.push_back(num(ops[0].operands, i));
    EXPECT_EQ(got, (std::vector<double>{0, 0, 0, 2.5, -7, 0}));
}

}  // namespace
