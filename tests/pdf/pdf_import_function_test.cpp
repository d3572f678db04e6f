/*
 * Evaluates PDF functions of types 0, 2, 3 and 4 from small files built in memory and compares the
 * outputs with values worked out by hand. The function is object 2 and its pieces follow from
 * object 3; Fn holds the document and resolves the function before evaluating it. An empty
 * optional is the expected answer for malformed functions, so the rows check refusals as well as
 * numbers. Sampled functions and calculator programs are also run through a FunctionCache, whose
 * answers must match those read directly. The last test covers fn_endpoints, which takes a
 * shading's two end colours from C0 and C1 without evaluating anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "pdf_fixture.h"

namespace {

using namespace pdf_fixture;
using namespace pdf_import;

using Out = std::optional<std::vector<double>>;

// Object 2 is the function under test; further objects follow it.
struct Fn {
    // The document stays with the helper because the function is looked up in it again on each
    // call.
    Doc doc;
    explicit Fn(const std::string& fn, const std::vector<std::string>& extra = {})
        : doc(open_pdf(build_pdf([&] {
              // The list is put together in a lambda called on the spot, since doc is set in the
              // initializer list, where no statements can stand. The order fixes the numbers:
              // catalog 1, function 2, first extra object 3.
              std::vector<std::string> o = {"<< /Type /Catalog >>", fn};
              o.insert(o.end(), extra.begin(), extra.end());
              return o;
          }()))) {}
    // Evaluation does not follow a reference passed to it as the function, so the object is
    // resolved here first.
    Obj fn() const { return resolve_obj(doc, doc.object({2, 0})); }
    // The depth argument lets a test start as if the function were already nested, without
    // building the levels above it.
    Out at(double x, std::uint32_t depth = 0) const { return eval_function_d(doc, fn(), depth, x); }
    // Evaluates twice with one new cache: the first call finds it empty and the second may use
    // what the first left there. The comparison is exact, so an x that gives NaN cannot be checked
    // this way, as NaN is not equal to itself.
    Out cached(double x) const {
        FunctionCache cache;
        const Out first = eval_function_d(doc, fn(), 0, x, &cache);
        EXPECT_EQ(eval_function_d(doc, fn(), 0, x, &cache), first);
        return first;
    }
};

// The assertions return from this helper only, so a failing row is reported and the caller goes on
// to the next. They also keep the loop from reading an output that is not there.
void expect_outputs(const Out& got, const Out& want, const char* name, double tolerance) {
    if (!want) {
        EXPECT_FALSE(got) << name;
        return;
    }
    ASSERT_TRUE(got) << name;
    ASSERT_EQ(got->size(), want->size()) << name;
    for (std::size_t i = 0; i < got->size(); ++i) EXPECT_NEAR((*got)[i], (*want)[i], tolerance) << name;
}

// Bytes as a string, zeros included.
std::string bin(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

// The samples become the body of the stream and dict is added to its dictionary, so a row can
// leave out a key such as Size or Range to test its absence.
std::string sampled(const std::string& dict, const std::string& samples) {
    return stream(samples, "/FunctionType 0 " + dict);
}

TEST(PdfImportFunction, ExponentialAndStitching) {
    // Bounds splits the domain at 0.5 and Encode stretches each half to 0 to 1 before its piece
    // sees it. The pieces are objects 3 and 4.
    const std::string stitch =
        "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [3 0 R 4 0 R] >>";
    // The second piece gives 10 to 11 where the first gives 0 to 1, so the size of the output
    // tells which one was used.
    const std::vector<std::string> pieces = {"<< /FunctionType 2 /C0 [0] /C1 [1] /N 1 >>",
                                             "<< /FunctionType 2 /C0 [10] /C1 [11] /N 1 >>"};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::string fn;
        std::vector<std::string> extra;
        double x;
        Out want;
    };
    // Type 2 gives C0 + x^N × (C1 - C0): with N 2 and x 0.5 the first output is 1 - 0.25 = 0.75
    // and the last 0.25. Without N the exponent is 1, as the row with 0.25 shows. In the stitched
    // rows x 0.25 is stretched to 0.5 in the lower piece, while x 0.5 starts the upper piece at 0
    // and gives 10. A piece that is missing makes the whole function give nothing.
    const std::vector<Case> cases = {
        {"type 2", "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>", {}, 0.5, std::vector{0.5, 0.0, 0.5}},
        {"type 2, N 2", "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 2 >>", {}, 0.5, std::vector{0.75, 0.0, 0.25}},
        {"no C0 or C1: x^N", "<< /FunctionType 2 /N 3 >>", {}, 0.5, std::vector{0.125}},
        {"shorter of C0 and C1", "<< /FunctionType 2 /C0 [0 0 0] /C1 [1] >>", {}, 0.25, std::vector{0.25}},
        {"x clamped to Domain", "<< /FunctionType 2 /Domain [0 1] /N 1 >>", {}, 2.0, std::vector{1.0}},
        {"reversed Domain", "<< /FunctionType 2 /Domain [1 0] /N 1 >>", {}, 0.5, std::nullopt},
        {"Domain past the float range", "<< /FunctionType 2 /Domain [0 1" + std::string(40, '0') + ".0] /N 1 >>", {}, 0.5,
         std::vector{0.5}},
        {"FunctionType not an integer", "<< /FunctionType 2.0 >>", {}, 0.5, std::nullopt},
        {"type 4: an empty program gives its input", stream("{ }", "/FunctionType 4 /Domain [0 1] /Range [0 1]"), {}, 0.5,
         std::vector{0.5}},
        {"type 4 as a stitched piece", "<< /FunctionType 3 /Domain [0 1] /Functions [3 0 R] >>",
         {stream("{ 2 mul }", "/FunctionType 4 /Domain [0 1] /Range [0 1]")}, 0.25, std::vector{0.5}},
        {"bound belongs to the upper piece", stitch, pieces, 0.5, std::vector{10.0}},
        {"lower piece", stitch, pieces, 0.25, std::vector{0.5}},
        {"more bounds than pieces", "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions [3 0 R] >>", pieces, 0.75,
         std::nullopt},
        {"Functions not an array", "<< /FunctionType 3 /Functions 3 0 R >>", pieces, 0.5, std::nullopt},
        {"dangling piece", "<< /FunctionType 3 /Functions [9 0 R] >>", {}, 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        expect_outputs(Fn(c.fn, c.extra).at(c.x), c.want, c.name, 1e-12);
    }
    // A NaN input picks piece 0 and gives NaN through it.
    const Out n = Fn(stitch, pieces).at(nan);
    ASSERT_TRUE(n);
    // Tested with isnan because NaN compares unequal to everything, so the usual check against a
    // wanted value would fail.
    EXPECT_TRUE(std::isnan((*n)[0]));
    // The function object itself is not followed: a reference gives nothing.
    const Fn f("<< /FunctionType 2 >>");
    EXPECT_FALSE(eval_function_d(f.doc, f.doc.object({2, 0}), 0, 0.5));
}

TEST(PdfImportFunction, NestingStopsPastDepthEight) {
    // Objects 2 … 2+levels-1 are stitching functions, each with the next as its one piece;
    // the last piece is an exponential function.
    auto chain = [](int levels) {
        // For levels = 2, objects 2 and 3 are stitching functions naming 3 and 4, and object 4 is
        // the exponential. The function at the end is thus evaluated at a depth equal to levels.
        std::vector<std::string> objects;
        for (int i = 0; i < levels; ++i)
            objects.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" + std::to_string(3 + i) + " 0 R] >>");
        objects.push_back("<< /FunctionType 2 /N 1 >>");
        // Fn takes object 2 separately from the rest, so the first function is split off. The
        // others move up by one place in the list but keep their object numbers.
        const std::string first = objects.front();
        objects.erase(objects.begin());
        return Fn(first, objects);
    };
    EXPECT_TRUE(chain(8).at(0.5));   // the exponential is reached at depth 8
    EXPECT_FALSE(chain(9).at(0.5));  // … and at depth 9 it is not
    // Starting at depth 7 puts the stitching function at 7 and its piece at 8, the last depth
    // allowed. Starting one deeper puts the piece at 9, so the whole result is lost.
    EXPECT_TRUE(chain(0 + 1).at(0.5, 7));
    EXPECT_FALSE(chain(1).at(0.5, 8));
}

TEST(PdfImportFunction, SampledFunctions) {
    // The length is given because the first byte is zero; without it the string would end there
    // and be empty.
    const std::string b0_255("\x00\xFF", 2);
    const std::string ends = bin({0, 255});
    // Sample i is 10 × i, so with a Range of 0 to 255 an output divided by 10 shows the position
    // in the table that was read.
    const std::string five = bin({0, 10, 20, 30, 40});
    struct Case {
        const char* name;
        std::string fn;
        double x;
        Out want;
    };
    // Samples are packed without regard to bytes: in 00 1A BC the second 12 bits are ABC, or 2748,
    // and 60 with one bit per sample gives the pairs (0, 1) and (1, 0). A Size of 2^62 with 32-bit
    // samples spans 2^67 bits, more than 64 bits can count, yet the first sample is read and the
    // last, past the data, is 0. Encode [-2 6] takes 0.125 to -1, held to sample 0. Decode [2 4]
    // turns a sample halfway up into 2 + 0.5 × 2 = 3.
    const std::vector<Case> cases = {
        {"two samples", sampled("/Domain [0 1] /Size [2] /BitsPerSample 8 /Range [0 1]", b0_255), 0.5, std::vector{0.5}},
        {"Size 1", sampled("/Domain [0 1] /Size [1] /BitsPerSample 8 /Range [0 1]", b0_255), 0.5, std::nullopt},
        {"no Size", sampled("/Domain [0 1] /BitsPerSample 8 /Range [0 1]", b0_255), 0.5, std::nullopt},
        {"BPS 3", sampled("/Size [2] /BitsPerSample 3 /Range [0 1]", b0_255), 0.5, std::nullopt},
        {"BPS 64", sampled("/Size [2] /BitsPerSample 64 /Range [0 1]", b0_255), 0.5, std::nullopt},
        {"no Range", sampled("/Size [2] /BitsPerSample 8", b0_255), 0.5, std::nullopt},
        {"BPS 12", sampled("/Size [2] /BitsPerSample 12 /Range [0 1]", std::string("\x00\x0F\xFF", 3)), 1.0,
         std::vector{1.0}},
        {"BPS 12 second sample", sampled("/Size [3] /BitsPerSample 12 /Range [0 4095]", std::string("\x00\x1A\xBC\x00\x00", 5)),
         0.5, std::vector{2748.0}},
        {"BPS 24", sampled("/Size [2] /BitsPerSample 24 /Range [0 2]", std::string("\x00\x00\x00\xFF\xFF\xFF", 6)), 0.25,
         std::vector{0.5}},
        {"BPS 1 two outputs", sampled("/Size [2] /BitsPerSample 1 /Range [0 1 0 10]", std::string("\x60", 1)), 1.0,
         std::vector{1.0, 0.0}},
        {"short data reads 0", sampled("/Size [2] /BitsPerSample 8 /Range [0 1]", "\xFF"), 1.0, std::vector{0.0}},
        {"Encode", sampled("/Size [3] /BitsPerSample 8 /Range [0 1] /Encode [2 0]", std::string("\x00\x80\xFF", 3)), 0.0,
         std::vector{1.0}},
        {"huge Size over 8 bytes", sampled("/Size [4611686018427387904] /BitsPerSample 32 /Range [0 1]",
                                           std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)),
         1.0, std::vector{0.0}},
        {"huge Size, first sample", sampled("/Size [4611686018427387904] /BitsPerSample 32 /Range [0 1]",
                                            std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)),
         0.0, std::vector{1.0}},
        {"negative Size", sampled("/Size [-3] /BitsPerSample 8 /Range [0 1]", b0_255), 0.5, std::nullopt},
        {"a dictionary is not sampled", "<< /FunctionType 0 /Size [2] /BitsPerSample 8 /Range [0 1] >>", 0.5,
         std::nullopt},
        // Each step worked by hand: the input held to the Domain, mapped through Encode and held
        // to the table, the blended sample mapped through Decode (the Range where not given) and
        // held to the Range.
        {"Decode stretches the samples", sampled("/Domain [0 1] /Size [2] /BitsPerSample 8 /Range [0 10] /Decode [2 4]", ends),
         0.5, std::vector{3.0}},
        {"Decode past the Range is held to it", sampled("/Domain [0 1] /Size [2] /BitsPerSample 8 /Range [0 1] /Decode [0 2]", ends),
         0.75, std::vector{1.0}},
        {"within the Range it is not", sampled("/Domain [0 1] /Size [2] /BitsPerSample 8 /Range [0 1] /Decode [0 2]", ends),
         0.25, std::vector{0.5}},
        {"Decode reversed", sampled("/Domain [0 1] /Size [2] /BitsPerSample 8 /Range [0 1] /Decode [1 0]", bin({0, 51})),
         1.0, std::vector{0.8}},
        {"Decode below the Range is held to it", sampled("/Domain [0 1] /Size [2] /BitsPerSample 8 /Range [0.5 1] /Decode [0 1]", ends),
         0.0, std::vector{0.5}},
        {"a Decode pair for the first output only", sampled("/Domain [0 1] /Size [2] /BitsPerSample 8 /Range [0 1 0 10] /Decode [1 0]",
                                                           bin({0, 255, 255, 0})),
         0.0, std::vector{1.0, 10.0}},
        {"Encode picks part of the table", sampled("/Domain [0 1] /Size [5] /BitsPerSample 8 /Range [0 255] /Encode [1 3]", five),
         0.5, std::vector{20.0}},
        {"Encode's start", sampled("/Domain [0 1] /Size [5] /BitsPerSample 8 /Range [0 255] /Encode [1 3]", five), 0.0,
         std::vector{10.0}},
        {"Encode past the table is held to its ends", sampled("/Domain [0 1] /Size [5] /BitsPerSample 8 /Range [0 255] /Encode [-2 6]", five),
         1.0, std::vector{40.0}},
        {"Encode below the table", sampled("/Domain [0 1] /Size [5] /BitsPerSample 8 /Range [0 255] /Encode [-2 6]", five), 0.125,
         std::vector{0.0}},
        {"the input held to the Domain", sampled("/Domain [0.5 1] /Size [2] /BitsPerSample 8 /Range [0 1]", ends), 0.0,
         std::vector{0.0}},
        {"a Domain not of 0 to 1", sampled("/Domain [10 20] /Size [2] /BitsPerSample 8 /Range [0 1]", ends), 15.0,
         std::vector{0.5}},
        {"a Range not from 0", sampled("/Domain [0 1] /Size [2] /BitsPerSample 8 /Range [-1 1]", ends), 0.25,
         std::vector{-0.5}},
    };
    for (const Case& c : cases) {
        const Fn f(c.fn);
        expect_outputs(f.at(c.x), c.want, c.name, 1e-9);
        // The same row again through a cache, so a table that has been kept must give the same
        // numbers, and the same refusals, as one read from the file.
        expect_outputs(f.cached(c.x), c.want, c.name, 1e-9);
    }
    // Flate-compressed samples decode through the stream's filter.
    const Fn flate(stream(zlib_stored(b0_255), "/FunctionType 0 /Size [2] /BitsPerSample 8 /Range [0 1] /Filter /FlateDecode"));
    // The last sample is 255 of 255, exactly 1, so no tolerance is needed. Unfiltered bytes would
    // not give this value by themselves.
    EXPECT_EQ(flate.at(1.0), (std::vector{1.0}));
}

// A function of several inputs, evaluated at x.
struct InputsCase {
    const char* name;
    std::string fn;
    // One value for each input of the function. Some rows give too few on purpose and expect a
    // refusal.
    std::vector<double> x;
    // No value means that the evaluator has to refuse the function or its inputs, not return
    // zeros.
    Out want;
};

// Each case alone, and twice through one cache: a function read once gives what reading it
// every time gives.
void expect_cases(const std::vector<InputsCase>& cases) {
    for (const InputsCase& c : cases) {
        const Fn f(c.fn);
        expect_outputs(eval_function(f.doc, f.fn(), c.x), c.want, c.name, 1e-9);
        // A new cache for each row, because the rows all have their function as object 2 of a file
        // of their own, and an entry from one row must not answer for another.
        FunctionCache cache;
        expect_outputs(eval_function(f.doc, f.fn(), c.x, &cache), c.want, c.name, 1e-9);
        // The second call with the same cache is the one that can use the kept function. A row
        // that expects nothing must still give nothing here.
        expect_outputs(eval_function(f.doc, f.fn(), c.x, &cache), c.want, c.name, 1e-9);
    }
}

// Calculator programs of several inputs: each operator family, results clamped to the Range,
// and malformed programs or stack faults giving nothing rather than a wrong colour.
TEST(PdfImportFunction, CalculatorOfSeveralInputs) {
    // Domain and Range are passed as the inside of their arrays, one pair for each input or
    // output. The number of Range pairs decides how many values the program has to leave.
    auto calc = [](const std::string& program, const std::string& domain, const std::string& range) {
        return stream(program, "/FunctionType 4 /Domain [" + domain + "] /Range [" + range + "]");
    };
    // Serves as the Domain of two inputs and also as the Range of two outputs.
    const std::string two = "0 1 0 1";
    const std::string three = "0 1 0 1 0 1";
    // The row using this has a Domain that starts at 0.25, so falling back to the start can be
    // told from falling back to 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Inputs are pushed in order, so the last is on top: "sub" on 0.25 0.75 gives -0.5. "3 1 roll"
    // moves the top value below the other two, and -1 turns the other way. The integer row adds 7
    // mod 2 = 1, 7 idiv 2 = 3, 1 << 3 = 8 and 16 >> 2 = 4, and 16 / 100 = 0.16. Its input is still
    // on the stack, so outputs are taken from the top. In the rounding row 2.5 goes to 3 and -2.5
    // to -2: halves round upward.
    const std::vector<InputsCase> cases = {
        {"add", calc("{ add }", two, "0 2"), {0.25, 0.5}, std::vector{0.75}},
        {"mul", calc("{ mul }", two, "0 1"), {0.5, 0.5}, std::vector{0.25}},
        {"exch sub", calc("{ exch sub }", two, "-1 1"), {0.25, 0.75}, std::vector{0.5}},
        {"sub keeps the order", calc("{ sub }", two, "-1 1"), {0.25, 0.75}, std::vector{-0.5}},
        {"dup", calc("{ dup mul add }", two, "0 2"), {0.5, 0.5}, std::vector{0.75}},
        {"index", calc("{ 1 index }", two, three), {0.2, 0.7}, std::vector{0.2, 0.7, 0.2}},
        {"copy", calc("{ 2 copy }", two, "0 1 0 1 0 1 0 1"), {0.2, 0.7}, std::vector{0.2, 0.7, 0.2, 0.7}},
        {"roll up", calc("{ 3 1 roll }", three, three), {0.1, 0.2, 0.3}, std::vector{0.3, 0.1, 0.2}},
        {"roll down", calc("{ 3 -1 roll }", three, three), {0.1, 0.2, 0.3}, std::vector{0.2, 0.3, 0.1}},
        {"pop", calc("{ pop }", two, "0 1"), {0.2, 0.7}, std::vector{0.2}},
        {"gt ifelse, true", calc("{ gt { 1 } { 0 } ifelse }", two, "0 1"), {0.7, 0.3}, std::vector{1.0}},
        {"gt ifelse, false", calc("{ gt { 1 } { 0 } ifelse }", two, "0 1"), {0.3, 0.7}, std::vector{0.0}},
        {"le on equal inputs", calc("{ le { 1 } { 0 } ifelse }", two, "0 1"), {0.4, 0.4}, std::vector{1.0}},
        {"lt on equal inputs", calc("{ lt { 1 } { 0 } ifelse }", two, "0 1"), {0.4, 0.4}, std::vector{0.0}},
        {"ge, eq, ne", calc("{ 2 copy ge 3 1 roll 2 copy eq 3 1 roll ne { 1 } { 0 } ifelse 3 1 roll "
                            "{ 1 } { 0 } ifelse exch { 1 } { 0 } ifelse }", two, three),
         {0.6, 0.4}, std::vector{1.0, 0.0, 1.0}},
        {"if taken", calc("{ dup 0.5 lt { pop 0 } if }", "0 1", "0 1"), {0.25}, std::vector{0.0}},
        {"if not taken", calc("{ dup 0.5 lt { pop 0 } if }", "0 1", "0 1"), {0.75}, std::vector{0.75}},
        {"nested if", calc("{ 0.5 gt { 0.5 gt { 1 } { 0.5 } ifelse } { pop 0 } ifelse }", two, "0 1"), {0.2, 0.9},
         std::vector{0.5}},
        {"and, or, not on booleans",
         calc("{ 0.5 gt exch 0.5 gt 2 copy and 3 1 roll or not { 1 } { 0 } ifelse exch { 1 } { 0 } ifelse }", two, two),
         {0.9, 0.1}, std::vector{0.0, 0.0}},
        {"integer arithmetic", calc("{ 7 2 mod 7 2 idiv add 1 3 bitshift add 16 -2 bitshift add 100 div }", "0 1", "0 1"),
         {0.5}, std::vector{0.16}},
        {"xor and not on integers", calc("{ 6 3 xor 0 not add 10 div }", "0 1", "0 1"), {0.5}, std::vector{0.4}},
        {"rounding", calc("{ pop 2.5 round 2.5 neg round add 2.7 truncate add 1.2 ceiling add 1.8 floor add 10 div }",
                          "0 1", "0 1"),
         {0.5}, std::vector{0.6}},
        {"degrees", calc("{ pop 90 sin 180 cos add 1 1 atan 45 div add }", "0 1", "0 2"), {0.5}, std::vector{1.0}},
        {"sqrt, exp, ln, log", calc("{ pop 16 sqrt 2 3 exp add 100 log add 1 ln add 20 div }", "0 1", "0 1"), {0.5},
         std::vector{0.7}},
        {"output clamped to the Range", calc("{ add }", two, "0 1"), {1.0, 1.0}, std::vector{1.0}},
        {"inputs clamped to the Domain", calc("{ }", two, "0 5 0 5"), {2.0, -1.0}, std::vector{1.0, 0.0}},
        {"a NaN input is the Domain's start", calc("{ }", "0.25 1", "0 1"), {nan}, std::vector{0.25}},
        {"comments and line breaks", calc("{ % first\n add\r\n}", two, "0 2"), {0.5, 0.5}, std::vector{1.0}},
        {"never closed", calc("{ add", two, "0 2"), {0.5, 0.5}, std::nullopt},
        {"not opened", calc("add }", two, "0 2"), {0.5, 0.5}, std::nullopt},
        {"text after the program", calc("{ add } add", two, "0 2"), {0.5, 0.5}, std::nullopt},
        {"unknown operator", calc("{ add foo }", two, "0 2"), {0.5, 0.5}, std::nullopt},
        {"stack underflow", calc("{ pop pop pop }", two, "0 1"), {0.5, 0.5}, std::nullopt},
        {"fewer values than outputs", calc("{ add }", two, "0 1 0 1"), {0.5, 0.5}, std::nullopt},
        {"division by zero", calc("{ pop pop 1 0 div }", two, "0 1"), {0.5, 0.5}, std::nullopt},
        {"idiv of a real", calc("{ pop pop 1.5 1 idiv }", two, "0 1"), {0.5, 0.5}, std::nullopt},
        {"if without a procedure", calc("{ gt if }", two, "0 1"), {0.5, 0.5}, std::nullopt},
        {"if on a number", calc("{ pop { 1 } if }", two, "0 1"), {0.5, 0.5}, std::nullopt},
        {"a procedure left over", calc("{ pop { 1 } }", two, "0 1"), {0.5, 0.5}, std::nullopt},
        {"arithmetic on a boolean", calc("{ pop pop true 1 add }", two, "0 1"), {0.5, 0.5}, std::nullopt},
        {"roll of more than the stack", calc("{ 3 1 roll }", two, two), {0.5, 0.5}, std::nullopt},
        {"index past the stack", calc("{ 2 index }", two, "0 1"), {0.5, 0.5}, std::nullopt},
        {"copy past the stack", calc("{ 3 copy }", two, "0 1"), {0.5, 0.5}, std::nullopt},
        {"stack past its limit", calc("{ " + [] {
             std::string s;
             // The two inputs are already on the stack, so these make 122 values. The program has
             // no other fault, so the refusal comes from the limit on the stack.
             for (int i = 0; i < 120; ++i) s += "1 ";
             return s;
         }() + "}", two, "0 1"),
         {0.5, 0.5}, std::nullopt},
        {"nesting past its limit", calc(std::string(200, '{') + std::string(200, '}'), two, "0 1"), {0.5, 0.5},
         std::nullopt},
        {"a number too large", calc("{ pop pop 1e999 }", two, "0 1"), {0.5, 0.5}, std::nullopt},
        {"too few inputs", calc("{ add }", two, "0 2"), {0.5}, std::nullopt},
        {"no Range", stream("{ add }", "/FunctionType 4 /Domain [0 1 0 1]"), {0.5, 0.5}, std::nullopt},
        {"reversed Domain", calc("{ add }", "0 1 1 0", "0 2"), {0.5, 0.5}, std::nullopt},
        {"a dictionary is no program", "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 2] >>", {0.5, 0.5},
         std::nullopt},
    };
    // Running the rows through this helper also checks that a program which fails does so again
    // when it comes from the cache.
    expect_cases(cases);
}

// Sampled functions of two inputs: exact at the grid's corners, multilinear between them, with
// the first input varying fastest through the samples.
TEST(PdfImportFunction, SampledOfTwoInputs) {
    // Corners: (0,0) 0, (1,0) 1, (0,1) 0.2, (1,1) 0.4.
    const std::string square = sampled("/Domain [0 1 0 1] /Size [2 2] /BitsPerSample 8 /Range [0 1]", bin({0, 255, 51, 102}));
    // A 3 × 2 grid of two outputs: the first 10x + 100y, the second 200 - x (x, y grid indices).
    const std::string grid = sampled("/Domain [0 1 0 1] /Size [3 2] /BitsPerSample 8 /Range [0 255 0 255]",
                                     bin({0, 200, 10, 199, 20, 198, 100, 200, 110, 199, 120, 198}));
    // In the middle the four corners weigh the same: (0 + 1 + 0.2 + 0.4) / 4 = 0.4. At (0.25,
    // 0.25) the weights are 0.5625, 0.1875, 0.1875 and 0.0625, giving 0.1875 + 0.0375 + 0.025 =
    // 0.25. On the 3 × 2 grid, 0.75 and 0.5 are the indices 1.5 and 0.5, so the outputs are 15 +
    // 50 = 65 and 198.5. A grid larger than its stream is refused here, while a table of one input
    // reads missing samples as 0.
    const std::vector<InputsCase> cases = {
        {"corner 0 0", square, {0, 0}, std::vector{0.0}},
        {"corner 1 0", square, {1, 0}, std::vector{1.0}},
        {"corner 0 1", square, {0, 1}, std::vector{0.2}},
        {"corner 1 1", square, {1, 1}, std::vector{0.4}},
        {"middle", square, {0.5, 0.5}, std::vector{0.4}},
        {"along an edge", square, {1, 0.5}, std::vector{0.7}},
        {"a quarter in", square, {0.25, 0.25}, std::vector{0.25}},
        {"outside the Domain", square, {2, -1}, std::vector{1.0}},
        {"grid corner", grid, {1, 1}, std::vector{120.0, 198.0}},
        {"grid between samples", grid, {0.75, 0.5}, std::vector{65.0, 198.5}},
        {"grid at a sample", grid, {0.5, 0}, std::vector{10.0, 199.0}},
        {"Encode per input", sampled("/Domain [0 1 0 1] /Size [2 2] /BitsPerSample 8 /Range [0 1] /Encode [1 0 0 1]",
                                     bin({0, 255, 51, 102})),
         {0, 1}, std::vector{0.4}},
        {"too few inputs", square, {0.5}, std::nullopt},
        {"a grid larger than its stream", sampled("/Size [100 100] /BitsPerSample 8 /Range [0 1]", bin({1, 2})), {0.5, 0.5},
         std::nullopt},
        {"a Size of 1 in one input", sampled("/Size [2 1] /BitsPerSample 8 /Range [0 1]", bin({1, 2})), {0.5, 0.5},
         std::nullopt},
    };
    expect_cases(cases);
}

TEST(PdfImportFunction, ShadingEndColours) {
    struct Case {
        const char* name;
        std::string fn;
        std::vector<std::string> extra;
        // The colours at the start and the end of the shading, or no value when either cannot be
        // found.
        std::optional<std::pair<color::Hsva, color::Hsva>> want;
    };
    const auto white = color::Hsva::from_srgb(255, 255, 255);
    const auto black = color::Hsva::from_srgb(0, 0, 0);
    // The number of components picks the colour space: one is gray, three RGB, four CMYK, so [0 0
    // 0 0] is white and [0 0 0 1] black; two fit none. A gray of 0.2 becomes 0.2 × 255 = 51. For a
    // stitching function only the first piece's C0 and the last one's C1 count, and the type of a
    // piece is not looked at: one has none and another says 9. The outer function must be a
    // dictionary of type 2 or 3, so a stream is refused even with both keys.
    const std::vector<Case> cases = {
        {"stitching: first C0, last C1", "<< /FunctionType 3 /Functions [3 0 R 4 0 R 5 0 R] >>",
         {"<< /FunctionType 2 /C0 [1 1 1] /C1 [0] >>", "<< /C0 [0.5] /C1 [0.5] >>", "<< /FunctionType 9 /C0 [0] /C1 [0 0 0] >>"},
         std::pair{white, black}},
        {"one piece", "<< /FunctionType 3 /Functions 3 0 R >>", {"[<< /C0 [0 0 0 0] /C1 [0 0 0 1] >>]"},
         std::pair{white, black}},
        {"type 2", "<< /FunctionType 2 /C0 [1 0 0] /C1 [0.2] >>", {}, std::pair{color::Hsva::from_srgb(255, 0, 0), color::Hsva::from_srgb(51, 51, 51)}},
        {"two numbers", "<< /FunctionType 2 /C0 [1 0] /C1 [0] >>", {}, std::nullopt},
        {"missing C1", "<< /FunctionType 2 /C0 [1] >>", {}, std::nullopt},
        {"no pieces", "<< /FunctionType 3 /Functions [] >>", {}, std::nullopt},
        {"piece not a dictionary", "<< /FunctionType 3 /Functions [5] >>", {}, std::nullopt},
        {"type 0", "<< /FunctionType 0 /C0 [1] /C1 [0] >>", {}, std::nullopt},
        {"a stream", stream("", "/FunctionType 2 /C0 [1] /C1 [0]"), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const Fn f(c.fn, c.extra);
        // The object is passed without resolving it first, unlike in Fn::at, because fn_endpoints
        // follows the reference itself.
        EXPECT_EQ(fn_endpoints(f.doc, f.doc.object({2, 0})), c.want) << c.name;
    }
}

}  // namespace
