/*
 * Runs PDF content streams through the parser and checks the operations that come out. Most cases
 * turn each operation into one line of text, so a whole stream compares against a list of strings.
 * The others look at the operands directly to pin the caps on operand count, nesting and objects,
 * the token budget, and reading step by step with one reused operation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp_fixture.h"

namespace {

using namespace pdf_import;
using interp_fixture::bytes;

// Each operation as "op(operand|operand…)" with the operands in PDF syntax.
std::vector<std::string> described(const std::string& content, std::uint64_t* budget = nullptr) {
    std::vector<std::string> out;
    for (const Operation& op : parse_content(bytes(content), budget)) {
        std::string d = op.op + "(";
        for (std::size_t i = 0; i < op.operands.size(); ++i) d += (i ? "|" : "") + op.operands[i].unparse();
        out.push_back(d + ")");
    }
    return out;
}

TEST(PdfContentParser, ReadsOperatorsWithTypedOperands) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> ops;
    };
    // Octal escapes take at most three digits, so \0537 is \053 (+) followed by a plain 7. The odd
    // hex digit in 6C6 is padded to 6C 60, which reads "l`". In /C#2 the # lacks its second digit
    // and stays as written. EIx does not close the inline image because more than EI stands there.
    const std::vector<Case> cases = {
        {"numbers and comments", "1 0 0 1 50.5 -.5 cm % a comment\n+3 4. re", {"cm(1|0|0|1|50.5|-0.5)", "re(3|4.0)"}},
        {"keywords", "true false null xx", {"xx(true|false|null)"}},
        {"literal strings with escapes and nested parentheses",
         "(a\\(b\\)c\\\\\\n\\101\\0537) Tj (x(y)z) Tj (line\\\ncont) Tj",
         {"Tj((a\\(b\\)c\\\\\\nA+7))", "Tj((x\\(y\\)z))", "Tj((linecont))"}},
        {"hex strings, odd digit padded", "<48 65 6C6> Tj", {"Tj((Hel`))"}},
        {"names with escapes", "/A#20B /C#2 gs", {"gs(/A#20B|/C#2)"}},
        {"arrays and dictionaries", "[(A) -500 (B)] TJ /P << /MCID 3 /K [1] >> BDC",
         {"TJ([ (A) -500 (B) ])", "BDC(/P|<< /K [ 1 ] /MCID 3 >>)"}},
        {"an inline image is one BI and its data passed over",
         "q BI /W 2 /H 2 /F [/AHx] ID \x01 EIx\xFF EI Q", {"q()", "BI()", "Q()"}},
        {"stray closers dropped", "] >> ) 1 w", {"w(1)"}},
        {"a bracket left open before an operator goes", "5 [1 2 d 6 w", {"d(5)", "w(6)"}},
        {"operands without an operator at the end go", "1 0 0 RG 0.5", {"RG(1|0|0)"}},
        {"an integer beyond 64 bits becomes a real", "99999999999999999999 w", {"w(99999999999999999999.0)"}},
        {"malformed numbers are operators", "1.2.3 --4", {"1.2.3()", "--4()"}},
    };
    for (const Case& c : cases) EXPECT_EQ(described(c.content), c.ops) << c.name;
}

TEST(PdfContentParser, BoundsEveryOperation) {
    // Past the operand cap the oldest half goes, so the last operands stay.
    std::string many;
    // With the string there are 151 operands. The first one left is 101, so 1 to 100 have gone.
    for (int i = 1; i <= 150; ++i) many += std::to_string(i) + " ";
    auto ops = parse_content(bytes(many + "(last) '"));
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_LE(ops[0].operands.size(), max_operands);
    EXPECT_EQ(ops[0].operands.back().string_bytes(), "last");
    EXPECT_EQ(ops[0].operands.front().int_value(), 101);

    // Levels nested deeper than the cap are read over and dropped with what they hold.
    const auto depth = [](Obj o) {
        std::size_t d = 0;
        for (; o.is_array(); o = o.at(0)) ++d;
        return d;
    };
    const std::size_t n = max_operand_nesting + 8;
    ops = parse_content(bytes("7 " + std::string(n, '[') + "1" + std::string(n, ']') + " 8 w"));
    ASSERT_EQ(ops.size(), 1u);
    // The 8 arriving as an operand of its own shows that the closers of the dropped levels were
    // matched too.
    ASSERT_EQ(ops[0].operands.size(), 3u);
    EXPECT_EQ(depth(ops[0].operands[1].to_obj()), max_operand_nesting);
    EXPECT_EQ(ops[0].operands[2].int_value(), 8);

    // One operation keeps a bounded number of objects.
    std::string big = "[";
    for (std::size_t i = 0; i < max_operation_objects + 100; ++i) big += "1 ";
    ops = parse_content(bytes(big + "] TJ 2 w"));
    ASSERT_EQ(ops.size(), 2u);
    ASSERT_EQ(ops[0].operands.size(), 1u);
    // The array itself counts as one object, which leaves one fewer for its elements.
    EXPECT_EQ(ops[0].operands[0].size(), max_operation_objects - 1);
    EXPECT_EQ(ops[1].op, "w");

    // A token budget stops reading; what was read before it counts.
    std::uint64_t budget = 3;
    // The three tokens are 1, w and 2. The 2 uses up the budget but has no operator yet, so it
    // yields nothing.
    EXPECT_EQ(described("1 w 2 w 3 w", &budget), (std::vector<std::string>{"w(1)"}));
    EXPECT_EQ(budget, 0u);
}

TEST(PdfContentParser, ReadsOneOperationAtATime) {
    const std::string content = "q 1 0 0 1 5 5 cm 0 0 10 10 re f Q";
    ContentParser parser(bytes(content));
    Operation op;
    std::vector<std::string> names;
    while (parser.next(op)) names.push_back(op.op + ":" + std::to_string(op.operands.size()));
    EXPECT_EQ(names, (std::vector<std::string>{"q:0", "cm:6", "re:4", "f:0", "Q:0"}));
    // That is 1 for q, 7 for cm, 5 for re, and 1 each for f and Q; reaching the end adds none.
    EXPECT_EQ(parser.tokens(), 15u);
}

}  // namespace
