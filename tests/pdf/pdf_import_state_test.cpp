/*
 * Checks the state a content interpreter starts with and the two helpers that read PDF numbers.
 * One test constructs an Interp from a minimal document and inspects it before any operator has
 * run. The other parses a single content operation for num and opens a dictionary for dict_num.
 * Both helpers round to single precision but differ on a value that is not a number: num gives 0,
 * dict_num gives nullopt.
 */
#include <gtest/gtest.h>

#include "pdf/pdf_import.h"
#include "pdf_fixture.h"
#include "text/text.h"

namespace {

using namespace pdf_fixture;
using namespace pdf_import;

TEST(PdfImportState, FreshStateHoldsTheInitialValues) {
    const Doc doc = open_pdf(build_pdf({"<< /Type /Catalog >>"}));
    const text::FontLibrary library;
    const FontTables fonts;
    const ResourceMaps resources;
    const RunInputs inputs{doc, library, fonts, {}, resources, geom::Affine::identity(), 612, 792, {}, 0};
    // Differs from the identity matrix in the inputs, so the checks on a and f show that the state
    // starts from this argument.
    const geom::Affine ctm{2, 0, 0, 2, 5, 7};
    const Interp in(inputs, ctm);

    const color::Hsva black{0, 0, 0, 1};
    EXPECT_EQ(in.gs.ctm.a, 2);
    EXPECT_EQ(in.gs.ctm.f, 7);
    EXPECT_EQ(in.gs.fill, black);
    EXPECT_EQ(in.gs.stroke, black);
    EXPECT_EQ(color::Hsva::from_srgb(0, 0, 0), black);
    EXPECT_EQ(in.gs.line_width, 1.0);
    EXPECT_EQ(in.gs.fill_alpha, 1.0);
    EXPECT_EQ(in.gs.stroke_alpha, 1.0);
    EXPECT_FALSE(in.gs.dash);
    EXPECT_FALSE(in.gs.clip);
    EXPECT_FALSE(in.gs.text_clip);

    EXPECT_FALSE(in.fill_space);
    EXPECT_FALSE(in.stroke_space);
    EXPECT_TRUE(in.stack.empty());
    EXPECT_TRUE(in.subpath.empty());
    EXPECT_TRUE(in.subpaths.empty());
    EXPECT_TRUE(in.objects.empty());
    EXPECT_TRUE(in.frags.empty());
    EXPECT_FALSE(in.font_name);
    EXPECT_FALSE(in.font_index);
    EXPECT_FALSE(in.embed_index);
    EXPECT_EQ(in.lib_font, 0u);
    for (const geom::Affine& m : {in.tm, in.tlm}) {
        EXPECT_EQ(m.a, 1);
        EXPECT_EQ(m.b, 0);
        EXPECT_EQ(m.c, 0);
        EXPECT_EQ(m.d, 1);
        EXPECT_EQ(m.e, 0);
        EXPECT_EQ(m.f, 0);
    }
    // A size is set even though no font is selected yet.
    EXPECT_EQ(in.font_size, 12.0);
    EXPECT_EQ(in.leading, 0.0);
    EXPECT_EQ(in.render_mode, 0);
    EXPECT_EQ(in.char_spacing, 0.0);
    EXPECT_EQ(in.word_spacing, 0.0);
    // A factor, not the percentage that Tz takes: 1.0 means unscaled.
    EXPECT_EQ(in.h_scale, 1.0);
    EXPECT_EQ(in.rise, 0.0);
    EXPECT_FALSE(in.clip_pending);
    // Same address, not an equal copy: the document must outlive the interpreter.
    EXPECT_EQ(&in.in.doc, &doc);
    EXPECT_EQ(in.in.page_w, 612);
}

TEST(PdfImportState, OperandsReadAsSinglePrecisionNumbers) {
    const Doc doc = open_pdf(build_pdf({
        "<< /Type /Catalog /D << /LW 3 /CA 0.5 /S (str) /N /x /R 2 0 R >> >>",
        "16777217",
    }));
    // The closing x is the operator, so all six values before it land in one operation.
    const std::string content = "16777217 /Name 2.5 (s) true -10000000000000000000000000000000000000000.5 x";
    const std::vector<Operation> parsed =
        parse_content({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
    ASSERT_EQ(parsed.size(), 1u);
    const std::vector<Operand>& ops = parsed[0].operands;
    // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 16777216.
    EXPECT_EQ(num(ops, 0), 16777216.0);
    EXPECT_EQ(num(ops, 1), 0.0);  // a name
    EXPECT_EQ(num(ops, 2), 2.5);
    EXPECT_EQ(num(ops, 3), 0.0);  // a string
    EXPECT_EQ(num(ops, 4), 0.0);  // a boolean
    // Fits a double but exceeds the float range of about 3.4e38, so narrowing gives infinity.
    EXPECT_EQ(num(ops, 5), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(num(ops, 6), 0.0);  // missing
    EXPECT_EQ(num({}, 0), 0.0);

    const Obj d = doc.root().get("D");
    EXPECT_EQ(dict_num(d, "LW"), 3.0);
    EXPECT_EQ(dict_num(d, "CA"), 0.5);
    EXPECT_EQ(dict_num(d, "S"), std::nullopt);
    EXPECT_EQ(dict_num(d, "N"), std::nullopt);
    EXPECT_EQ(dict_num(d, "XX"), std::nullopt);
    // The reference is followed to object 2, whose number is then rounded the same way.
    EXPECT_EQ(dict_num(d, "R"), 16777216.0);
}

}  // namespace
