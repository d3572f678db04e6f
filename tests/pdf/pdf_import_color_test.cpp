/*
 * Checks how colours in a PDF become sRGB bytes, from plain device operands up to separations
 * whose tint goes through a function. Small in-memory PDFs supply the operand lists and colour
 * spaces, so the code under test gets parsed objects rather than hand-made values. The separation
 * test goes through an interpreter built on the fixture's resources; the others call the
 * conversion and counting functions directly. Much of each table is malformed input, which has to
 * end in a fixed fallback and not in an error.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "pdf_fixture.h"
#include "text/text.h"

namespace {

using namespace pdf_fixture;
using namespace pdf_import;

// Also expects full opacity, so each colour compared through this helper is checked for alpha as
// well.
std::array<std::uint8_t, 3> bytes(const color::Hsva& c) {
    const auto v = c.to_srgba_unmultiplied();
    EXPECT_EQ(v[3], 255);
    return {v[0], v[1], v[2]};
}

using RGB = std::array<std::uint8_t, 3>;

TEST(PdfImportColor, DeviceConversions) {
    struct Case {
        const char* name;
        color::Hsva got;
        RGB want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The mixed CMYK row shows that ink and black multiply: (1 - 0.5) * (1 - 0.5) = 0.25, or 64,
    // where adding them would give 0. NaN needs its own row because it compares false with both
    // bounds and can slip through an ordinary clamp.
    const std::vector<Case> cases = {
        {"k cyan", cmyk(1, 0, 0, 0), {0, 255, 255}},
        {"k black", cmyk(0, 0, 0, 1), {0, 0, 0}},
        {"k white", cmyk(0, 0, 0, 0), {255, 255, 255}},
        {"k 0.5 0 0 0.5", cmyk(0.5, 0, 0, 0.5), {64, 128, 128}},
        {"rg clamped", rgb(1.2, -0.5, 0.5), {255, 0, 128}},
        {"rg NaN is 0", rgb(nan, 1, 0), {0, 255, 0}},
        {"g", gray(0.2), {51, 51, 51}},
        {"g infinite", gray(std::numeric_limits<double>::infinity()), {255, 255, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(bytes(c.got), c.want) << c.name;
    // Compared as Hsva and not as rounded bytes: 0.2 * 255 = 51, so both routes must reach the
    // same stored value.
    EXPECT_EQ(rgb(0.2, 0.4, 0.6), color::Hsva::from_srgb(51, 102, 153));
}

// Operand lists and colour spaces written as objects of a small file.
struct ColorFile {
    // Objects are numbered by position, the catalog being 1, so "3 0 R" is the third string here.
    // Insert new ones at the end or the references shift. Object 99 is left undefined on purpose
    // for /Broken.
    Doc doc = open_pdf(build_pdf({
        "<< /Type /Catalog /Ops << /pattern [0.2 0.4 0.6 /P] /lone [/P] /two [0.1 0.2] /five [1 1 1 1 1] "
        "/one [0.5] /cmyk [0 0 0 1] /empty [] /quarter [0.25] /int [1] /name [/N] >> "
        "/CS << /SepPS [/Separation /Spot /DeviceGray 2 0 R] /SepCMYK [/Separation /Spot /DeviceCMYK 3 0 R] "
        "/SepRGB [/Separation /Spot /DeviceRGB 3 0 R] /SepGray [/Separation /Spot /DeviceGray 4 0 R] "
        "/SepRef 5 0 R /DevN [/DeviceN [/A /B /C] /DeviceCMYK 3 0 R] /ICC [/ICCBased 6 0 R] /Short [/Separation /S /DeviceGray] "
        "/Broken [/Separation /S /DeviceGray 99 0 R] /Inks [/DeviceN [/A /B] /DeviceRGB 7 0 R] >> "
        "/Names [/SepPS /SepCMYK /SepRGB /SepGray /SepRef /DevN /ICC /Short /Broken /Missing /DeviceRGB /Pattern /Inks] >>",
        stream("{ 1 exch sub }", "/FunctionType 4 /Domain [0 1] /Range [0 1]"),
        "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 0] /N 1 >>",
        "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>",
        "[/Separation /Spot /DeviceRGB 3 0 R]",
        stream("profile", "/N 4"),
        // Two inks: the first takes red away, the second green.
        stream("{ 1 exch sub exch 1 exch sub exch 1 }", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]"),
    }));
    text::FontLibrary library;
    FontTables fonts;
    ResourceMaps resources;
    // Built from the members above, which are initialised in declaration order, so it has to stay
    // below them.
    RunInputs inputs{doc, library, fonts, {}, resources, geom::Affine::identity(), 612, 792, {}, 0};

    ColorFile() {
        for (auto& [name, value] : doc.root().get("CS").entries()) resources.colorspaces.set(name, value);
    }
    std::vector<Obj> ops(const char* key) const { return doc.root().get("Ops").get(key).items(); }
    // The name object /n, as a "cs" operand.
    Obj name(const char* n) const {
        for (const Obj& o : doc.root().get("Names").items())
            if (o.is_name(n)) return o;
        return Obj{};
    }
};

TEST(PdfImportColor, GenericColourCountsNumbersOnly) {
    const ColorFile f;
    struct Case {
        const char* ops;
        RGB want;
    };
    // The name in "pattern" is skipped and its three numbers read as RGB. One number is gray and
    // four are CMYK; a count of 0, 2 or 5 gives black.
    const std::vector<Case> cases = {
        {"pattern", {51, 102, 153}}, {"lone", {0, 0, 0}},   {"two", {0, 0, 0}},   {"five", {0, 0, 0}},
        {"one", {128, 128, 128}},    {"cmyk", {0, 0, 0}},   {"empty", {0, 0, 0}}, {"int", {255, 255, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(bytes(generic_color(f.ops(c.ops))), c.want) << c.ops;
}

TEST(PdfImportColor, SeparationsThroughTheirTintTransform) {
    ColorFile f;
    Interp interp(f.inputs, geom::Affine::identity());
    const Doc& doc = f.doc;
    auto sep = [&](const char* n) {
        const Obj operand = f.name(n);
        // Catches a name absent from /Names, which would otherwise look like a space that was
        // rightly refused.
        EXPECT_TRUE(operand) << n;
        return interp.resolve_sep(operand);
    };
    struct Case {
        const char* name;
        const char* ops;
        RGB want;
    };
    // SepRGB at 0.5 scales C1 [1 0.5 0] to 0.5, 0.25, 0, hence 128, 64, 0. An operand that is not
    // a number counts as no tint, so "name" matches "empty".
    const std::vector<Case> cases = {
        {"SepPS", "quarter", {191, 191, 191}},  // the program inverts the tint
        {"SepPS", "empty", {0, 0, 0}},          // no tint: 1
        {"SepPS", "name", {0, 0, 0}},
        {"SepCMYK", "quarter", {0, 0, 0}},      // three values for a CMYK alternate
        {"SepRGB", "one", {128, 64, 0}},
        {"SepGray", "quarter", {191, 191, 191}},
        {"SepRef", "one", {128, 64, 0}},
        {"Inks", "two", {229, 204, 255}},       // 0.1 read as a float is just over a tenth
        {"Inks", "quarter", {191, 0, 255}},     // a missing tint is full ink
        {"DevN", "one", {0, 0, 0}},             // three values for a CMYK alternate
    };
    for (const Case& c : cases) {
        const auto s = sep(c.name);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(bytes(s->color(doc, f.ops(c.ops))), c.want) << c.name << " " << c.ops;
        // The same colour again with the interpreter's function cache, which is shared across the
        // rows; the result must not depend on it.
        EXPECT_EQ(bytes(s->color(doc, f.ops(c.ops), &interp.functions)), c.want) << c.name << " cached";
    }
    EXPECT_EQ(sep("SepCMYK")->alt_components, 4u);
    EXPECT_EQ(sep("SepRGB")->alt_components, 3u);
    EXPECT_EQ(sep("Inks")->inks, 2u);
    // ICC is another family, Short lacks the tint transform, Broken points to an undefined object,
    // and the last three are not in the resources.
    for (const char* none : {"ICC", "Short", "Broken", "Missing", "DeviceRGB", "Pattern"})
        EXPECT_FALSE(sep(none)) << none;
    EXPECT_FALSE(interp.resolve_sep(Obj{}));
    EXPECT_FALSE(interp.resolve_sep(f.ops("one")[0]));
}

TEST(PdfImportColor, ComponentCounts) {
    const Doc doc = open_pdf(build_pdf({
        "<< /Type /Catalog /CS [/G /RGB /DeviceCMYK /CMYK /DeviceGray /CalGray /Lab /Pattern /I /R0 "
        "[/DeviceN [/A /B /C] /DeviceCMYK 9 0 R] [/DeviceN /All /DeviceGray 9 0 R] [/ICCBased 2 0 R] [/ICCBased 3 0 R] "
        "[/ICCBased] [/Indexed /DeviceRGB 1 <00>] [/Separation /S /DeviceRGB 9 0 R] [/CalGray << >>] [] [1 2] 4 0 R] "
        "/Alt [/DeviceGray /CalGray /DeviceRGB /CalRGB /Lab /DeviceCMYK /Other [/CalGray << >>] [/CalRGB << >>] "
        "[/Lab << >>] [/ICCBased 2 0 R] [/ICCBased 3 0 R] [/ICCBased 5 0 R] [/Foo] 6 0 R 7 (str)] >>",
        stream("icc", "/N 1"),
        stream("icc", "/N /x"),
        "[/DeviceN [/A /B /C] /DeviceCMYK 9 0 R]",
        stream("icc", "/N 99999"),
        "/DeviceRGB",
    }));
    // Matched to /CS by index. DeviceN counts its ink names, so three inks give 3 despite the CMYK
    // alternate; unknown or malformed spaces fall back to 3.
    const std::vector<std::uint32_t> cs_want = {1, 3, 4, 4, 1, 1, 3, 3, 3, 3, 3, 1, 1, 3, 3, 3, 1, 1, 3, 3, 3};
    const auto cs = doc.root().get("CS").items();
    ASSERT_EQ(cs.size(), cs_want.size());
    for (std::size_t i = 0; i < cs.size(); ++i) EXPECT_EQ(cs_components(doc, cs[i]), cs_want[i]) << cs[i].unparse();

    // An alternate falls back to 4 instead: the ICC streams with /N /x and /N 99999 both end
    // there, though the first counted as 3 above.
    const std::vector<std::uint32_t> alt_want = {1, 1, 3, 3, 3, 4, 4, 1, 3, 3, 1, 4, 4, 4, 3, 4, 4};
    const auto alt = doc.root().get("Alt").items();
    ASSERT_EQ(alt.size(), alt_want.size());
    for (std::size_t i = 0; i < alt.size(); ++i)
        EXPECT_EQ(sep_alt_components(doc, alt[i]), alt_want[i]) << alt[i].unparse();
    EXPECT_EQ(sep_alt_components(doc, Obj{}), 4u);
}

TEST(PdfImportColor, IndexedLookupTables) {
    const Doc doc = open_pdf(build_pdf({
        "<< /Type /Catalog /L [<00FF10> 2 0 R 3 0 R /Name 9 0 R] >>",
        stream("414243>", "/Filter /ASCIIHexDecode"),
        stream("not flate", "/Filter /FlateDecode"),
    }));
    // A string is taken byte for byte and a stream is decoded first; a name or a dangling
    // reference yields no table.
    const auto l = doc.root().get("L").items();
    EXPECT_EQ(indexed_lookup(doc, l[0]), (pdf_reader::Bytes{0x00, 0xFF, 0x10}));
    EXPECT_EQ(indexed_lookup(doc, l[1]), (pdf_reader::Bytes{'A', 'B', 'C'}));
    EXPECT_EQ(indexed_lookup(doc, l[2])->size(), 9u);  // raw when decoding fails
    EXPECT_FALSE(indexed_lookup(doc, l[3]));
    EXPECT_FALSE(indexed_lookup(doc, l[4]));
}

}  // namespace
