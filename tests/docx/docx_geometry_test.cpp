/*
 * Checks how a section's XML turns into page geometry. Each case is wrapped in a sectPr element,
 * parsed by PageGeom::parse and compared with sizes in points, where 20 XML units make one point.
 * The tables pair ordinary values with missing, malformed and out-of-range ones, so they also fix
 * the defaults and limits.
 */
#include "docx/docx_geometry.h"

#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"

namespace {

using namespace docx_import;

// The fixture element is a temporary that ends with this statement, so the returned geometry must
// not depend on its node.
PageGeom geom(const std::string& children) {
    return PageGeom::parse(docx_fixture::element("<w:sectPr>" + children + "</w:sectPr>", "sectPr").node);
}

std::string cols(const std::string& attrs, int n_cols, const std::string& col = "w:w=\"100\"") {
    std::string s = "<w:cols " + attrs + ">";
    for (int i = 0; i < n_cols; ++i) s += "<w:col " + col + "/>";
    return s + "</w:cols>";
}

TEST(DocxPageGeom, SizeAndMargins) {
    struct Case {
        std::string xml;
        double width, height, top, bottom, left, right;
    };
    // 15840 / 20 gives 792. Unreadable or non-positive sizes take the 612 × 792 default, and
    // others are held to 36..14400: 100 / 20 = 5 becomes 36. Margins may be 0, so -1440 becomes 0
    // rather than 72. Of two pgSz elements the first counts.
    const Case cases[] = {
        {"", 612, 792, 72, 72, 72, 72},
        {"<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"portrait\"/>", 792, 612, 72, 72, 72, 72},
        {"<w:pgSz w:w=\"0\" w:h=\"-5\"/>", 612, 792, 72, 72, 72, 72},
        {"<w:pgSz w:h=\"16838\"/>", 612, 841.9, 72, 72, 72, 72},
        {"<w:pgSz w:w=\"100\" w:h=\"400000\"/>", 36, 14400, 72, 72, 72, 72},
        {"<w:pgSz w:w=\"inf\" w:h=\"+2000\"/>", 612, 100, 72, 72, 72, 72},
        {"<w:pgMar w:top=\"-1440\" w:bottom=\"720\" w:left=\"1800\" w:right=\"1800\" w:header=\"708\"/>", 612, 792, 0, 36, 90, 90},
        {"<w:pgMar w:left=\"720\" w:right=\"360\"/>", 612, 792, 72, 72, 36, 18},
        {"<w:pgMar w:top=\"abc\" w:bottom=\"999999\" w:left=\"0\"/>", 612, 792, 72, 14400, 0, 72},
        {"<w:pgSz w:w=\"100\"/><w:pgSz w:w=\"2000\"/>", 36, 792, 72, 72, 72, 72},
    };
    for (const auto& c : cases) {
        const PageGeom g = geom(c.xml);
        EXPECT_DOUBLE_EQ(g.width, c.width) << c.xml;
        EXPECT_DOUBLE_EQ(g.height, c.height) << c.xml;
        EXPECT_DOUBLE_EQ(g.top, c.top) << c.xml;
        EXPECT_DOUBLE_EQ(g.bottom, c.bottom) << c.xml;
        EXPECT_DOUBLE_EQ(g.left, c.left) << c.xml;
        EXPECT_DOUBLE_EQ(g.right, c.right) << c.xml;
    }
}

TEST(DocxPageGeom, Columns) {
    using T = page::PageTemplate;
    struct Case {
        std::string xml;
        T want;
    };
    // Counts stop at 12, and a count below two or an unreadable one means a single body area. Ten
    // col elements need no num, and fourteen outweigh num="2".
    const Case cases[] = {
        {"", T::Margins{}},
        {"<w:cols w:num=\"2\" w:space=\"720\"/>", T::TwoColumn{}},
        {"<w:cols w:num=\"3\"/>", T::Columns{3}},
        {"<w:cols w:num=\"20\"/>", T::Columns{12}},
        {"<w:cols w:num=\"+4\"/>", T::Columns{4}},
        {"<w:cols w:num=\"0\"/>", T::Margins{}},
        {"<w:cols w:num=\"abc\"/>", T::Margins{}},
        {"<w:cols w:num=\"1\"/>", T::Margins{}},
        {cols("", 10), T::Columns{10}},
        {cols("w:num=\"2\"", 14), T::Columns{12}},
        // A zero-width column is skipped; one usable column falls back to the count.
        {"<w:cols w:num=\"2\"><w:col w:w=\"4320\"/><w:col w:w=\"0\"/></w:cols>", T::TwoColumn{}},
        {"<w:cols w:num=\"3\"><w:col w:w=\"4320\"/></w:cols>", T::Columns{3}},
    };
    for (const auto& c : cases) EXPECT_EQ(geom(c.xml).body_template, c.want) << c.xml;
}

TEST(DocxPageGeom, ExplicitColumnsBecomeBlocks) {
    const PageGeom g = geom("<w:cols w:num=\"2\" w:equalWidth=\"0\"><w:col w:w=\"4320\" w:space=\"720\"/>"
                            "<w:col w:w=\"2880\" w:space=\"720\"/></w:cols>");
    const auto* blocks = std::get_if<page::PageTemplate::Blocks>(&g.body_template.kind);
    ASSERT_NE(blocks, nullptr);
    ASSERT_EQ(blocks->n, 2);
    // The last column's own space is left out: 4320 + 720 + 2880 = 7920, so the second block
    // starts at 5040 / 7920 = 0.636.
    const double total = 4320 + 720 + 2880;
    const std::pair<double, double> want[] = {{0, 4320 / total}, {5040 / total, 2880 / total}};
    for (int j = 0; j < 2; ++j) {
        EXPECT_FLOAT_EQ(blocks->rects[j].x, static_cast<float>(want[j].first));
        EXPECT_FLOAT_EQ(blocks->rects[j].w, static_cast<float>(want[j].second));
        EXPECT_EQ(blocks->rects[j].y, 0.0f);
        EXPECT_EQ(blocks->rects[j].h, 1.0f);
    }
    EXPECT_NEAR(blocks->rects[0].w, 0.545, 0.001);
    EXPECT_NEAR(blocks->rects[1].x, 0.636, 0.001);
    EXPECT_NEAR(blocks->rects[1].w, 0.363, 0.001);
}

}  // namespace
