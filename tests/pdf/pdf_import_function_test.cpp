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
    Doc doc;
    explicit Fn(const std::string& fn, const std::vector<std::string>& extra = {})
        : doc(open_pdf(build_pdf([&] {
              std::vector<std::string> o = {"<< /Type /Catalog >>", fn};
              o.insert(o.end(), extra.begin(), extra.end());
              return o;
          }()))) {}
    Obj fn() const { return resolve_obj(doc, doc.object({2, 0})); }
    Out at(double x, std::uint32_t depth = 0) const { return eval_function_d(doc, fn(), depth, x); }
    Out cached(double x) const {
        FunctionCache cache;
        const Out first = eval_function_d(doc, fn(), 0, x, &cache);
        EXPECT_EQ(eval_function_d(doc, fn(), 0, x, &cache), first);
        return first;
    }
};

void expect_outputs(const Out& got, const Out& want, const char* name, double tolerance) {
    if (!want) {
        EXPECT_FALSE(got) << name;
        return;
    }
    ASSERT_TRUE(got) << name;
    ASSERT_EQ(got->size(), want->size()) << name;
    for (std::size_t i = 0; i < got->size(); ++i) EXPECT_NEAR((*got)[i], (*want)[i], tolerance) << name;
}

std::string sampled(const std::string& dict, const std::string& samples) {
    return stream(samples, "/FunctionType 0 " + dict);
}

TEST(PdfImportFunction, ExponentialAndStitching) {
    const std::string stitch =
        "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [3 0 R 4 0 R] >>";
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
        {"type 4 is not evaluated", stream("{ }", "/FunctionType 4 /Domain [0 1] /Range [0 1]"), {}, 0.5, std::nullopt},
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
    EXPECT_TRUE(std::isnan((*n)[0]));
    // The function object itself is not followed: a reference gives nothing.
    const Fn f("<< /FunctionType 2 >>");
    EXPECT_FALSE(eval_function_d(f.doc, f.doc.object({2, 0}), 0, 0.5));
}

TEST(PdfImportFunction, NestingStopsPastDepthEight) {
    // Objects 2 … 2+levels-1 are stitching functions, each with the next as its one piece;
    // the last piece is an exponential function.
    auto chain = [](int levels) {
        std::vector<std::string> objects;
        for (int i = 0; i < levels; ++i)
            objects.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" + std::to_string(3 + i) + " 0 R] >>");
        objects.push_back("<< /FunctionType 2 /N 1 >>");
        const std::string first = objects.front();
        objects.erase(objects.begin());
        return Fn(first, objects);
    };
    EXPECT_TRUE(chain(8).at(0.5));   // the exponential is reached at depth 8
    EXPECT_FALSE(chain(9).at(0.5));  // … and at depth 9 it is not
    EXPECT_TRUE(chain(0 + 1).at(0.5, 7));
    EXPECT_FALSE(chain(1).at(0.5, 8));
}

TEST(PdfImportFunction, SampledFunctions) {
    const std::string b0_255("\x00\xFF", 2);
    struct Case {
        const char* name;
        std::string fn;
        double x;
        Out want;
    };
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
    };
    for (const Case& c : cases) {
        const Fn f(c.fn);
        expect_outputs(f.at(c.x), c.want, c.name, 1e-9);
        expect_outputs(f.cached(c.x), c.want, c.name, 1e-9);
    }
    // Flate-compressed samples decode through the stream's filter.
    const Fn flate(stream(zlib_stored(b0_255), "/FunctionType 0 /Size [2] /BitsPerSample 8 /Range [0 1] /Filter /FlateDecode"));
    EXPECT_EQ(flate.at(1.0), (std::vector{1.0}));
}

TEST(PdfImportFunction, ShadingEndColours) {
    struct Case {
        const char* name;
        std::string fn;
        std::vector<std::string> extra;
        std::optional<std::pair<color::Hsva, color::Hsva>> want;
    };
    const auto white = color::Hsva::from_srgb(255, 255, 255);
    const auto black = color::Hsva::from_srgb(0, 0, 0);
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
        EXPECT_EQ(fn_endpoints(f.doc, f.doc.object({2, 0})), c.want) << c.name;
    }
}

}  // namespace
