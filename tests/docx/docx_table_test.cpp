/*
 * Feeds small table fragments to the importer's Builder and checks the TableObject that comes out:
 * column widths, spans, merges, row heights, shading, borders and cell text. The string helpers
 * nest in one another, with cells inside rows inside a table, and TableReader supplies the builder
 * and its empty surroundings. A merged area has one anchor cell that carries the spans and the
 * text; the cells it covers have spans of zero. Each table that is parsed is also tested for being
 * well formed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/docx_import.h"
#include "docx_fixture.h"

namespace {

using docx_fixture::element;

// A builder over empty styles, numbering, theme and media, as for a package of the body alone.
struct TableReader {
    // Members are initialised in the order of their declaration, so these four have to stay above
    // the builder that is constructed from them.
    docx_import::Styles styles;
    docx_import::Numbering numbering;
    docx_import::Theme theme;
    docx_import::MediaMap media;
    docx_import::Builder builder{docx_fixture::fonts(), styles, numbering, theme, media};

    // An empty result means the element gave no table. Since each test parses through here, the
    // check for well-formedness applies to all their fragments without being repeated.
    std::optional<document::TableObject> read(const std::string& tbl_xml) {
        const auto e = element(tbl_xml, "tbl");
        auto t = builder.parse_table(e.node);
        if (t) EXPECT_TRUE(t->is_well_formed()) << tbl_xml;
        return t;
    }
    // A table the test knows to have rows.
    document::TableObject table(const std::string& tbl_xml) {
        // Uses EXPECT because the ASSERT macros work only in functions that return void. After a
        // failed parse the caller gets an empty table in place of a dereferenced empty optional.
        auto t = read(tbl_xml);
        EXPECT_TRUE(t.has_value()) << tbl_xml;
        return t ? std::move(*t) : document::TableObject{};
    }
};

std::string para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
// With no properties given, the tcPr element is left out entirely, so plain cells also test the
// case of a missing element. The text is pasted in unescaped and must not contain markup.
std::string tc(const std::string& text, const std::string& pr = "") {
    return "<w:tc>" + (pr.empty() ? "" : "<w:tcPr>" + pr + "</w:tcPr>") + para(text) + "</w:tc>";
}
std::string tr(const std::string& cells, const std::string& pr = "") {
    return "<w:tr>" + (pr.empty() ? "" : "<w:trPr>" + pr + "</w:trPr>") + cells + "</w:tr>";
}
// Properties and grid are written only when given, because a table without a tblGrid takes its
// columns from the rows.
std::string tbl(const std::string& rows, const std::string& pr = "", const std::string& grid = "") {
    return "<w:tbl>" + (pr.empty() ? "" : "<w:tblPr>" + pr + "</w:tblPr>") +
           (grid.empty() ? "" : "<w:tblGrid>" + grid + "</w:tblGrid>") + rows + "</w:tbl>";
}
std::string grid(std::initializer_list<const char*> widths) {
    std::string out;
    // An empty width produces a gridCol with no width attribute, which is a different case from a
    // width that cannot be read.
    for (const char* w : widths) out += *w ? std::string("<w:gridCol w:w=\"") + w + "\"/>" : "<w:gridCol/>";
    return out;
}

std::string text_of(const document::TableCell& c) { return c.content.plain_text(); }

// Describes the filler that stands in where a row has too few cells. Its text style is fixed and
// comes from no document property, unlike a cell that is present but empty, whose run is made from
// an empty property record.
bool is_default_cell(const document::TableCell& c) {
    const auto want = richtext::RichText::plain("", 0, 16, color::Hsva::from_srgb(20, 20, 20));
    return c.content == want && c.col_span == 1 && c.row_span == 1 && !c.bg && c.valign == richtext::VAlign::Top;
}

TEST(DocxTable, GridGivesTheColumns) {
    TableReader r;
    // Grid widths are twentieths of a point with a floor of 8: 2880 is 144, and 100 would be 5 and
    // is raised to 8. A missing or unreadable width becomes 48. That differs from the 72 used for
    // every column when there is no grid at all.
    struct Case {
        std::string xml;
        std::vector<double> widths;
    } cases[] = {
        // Without a grid the widest row decides, 72 each; spans are not counted.
        {tbl(tr(tc("a") + tc("b")) + tr(tc("c") + tc("d") + tc("e") + tc("f")) + tr(tc("g") + tc("h") + tc("i"))),
         {72, 72, 72, 72}},
        {tbl(tr(tc("a", "<w:gridSpan w:val=\"3\"/>"))), {72}},
        {tbl(tr(tc("a")), "", grid({"2880", "100", "", "abc", "1440"})), {144, 8, 48, 48, 72}},
        // Children of the grid other than columns do not count.
        {tbl(tr(tc("a")), "", "<w:foo/>" + grid({"720"})), {36}},
    };
    for (const Case& c : cases) {
        const document::TableObject t = r.table(c.xml);
        EXPECT_EQ(t.col_widths, c.widths) << c.xml;
        // Row heights start at 22 whatever the content, one entry for each row.
        EXPECT_EQ(t.row_heights, std::vector<double>(t.rows(), 22.0)) << c.xml;
        EXPECT_EQ(t.inset, 3.0);
        EXPECT_EQ(t.xform, geom::Affine::identity());
        EXPECT_EQ(t.seq, 0u);
    }

    // The first case has rows of two, four and three cells. The widest sets four columns, and the
    // shorter rows are filled up on the right with default cells.
    const document::TableObject t = r.table(cases[0].xml);
    ASSERT_EQ(t.rows(), 3u);
    EXPECT_EQ(text_of(t.cells[0][1]), "b");
    EXPECT_TRUE(is_default_cell(t.cells[0][2]));
    EXPECT_TRUE(is_default_cell(t.cells[0][3]));
    EXPECT_EQ(text_of(t.cells[1][3]), "f");
    EXPECT_EQ(text_of(t.cells[2][2]), "i");
    EXPECT_TRUE(is_default_cell(t.cells[2][3]));
}

TEST(DocxTable, CellsBeyondTheGridAreDropped) {
    TableReader r;
    const document::TableObject t = r.table(tbl(tr(tc("a") + tc("b") + tc("c")), "", grid({"1440", "1440"})));
    ASSERT_EQ(t.cells.size(), 1u);
    // The grid fixes the width of the table, so the third cell does not widen it and its text is
    // not moved into a neighbour.
    ASSERT_EQ(t.cells[0].size(), 2u);
    EXPECT_EQ(text_of(t.cells[0][0]), "a");
    EXPECT_EQ(text_of(t.cells[0][1]), "b");
}

TEST(DocxTable, GridSpansCoverTheCellsToTheirRight) {
    TableReader r;
    // A column span of zero marks a cell covered by the one to its left. In the first two rows of
    // the table the anchor takes both columns, so {2, 0} is expected.
    struct Case {
        std::string span;
        std::vector<std::uint32_t> col_spans;  // per column of the first row
    } cases[] = {
        {"3", {2, 0}},  // clipped to the grid
        {"2", {2, 0}},
        {"0", {1, 1}},
        {"x", {1, 1}},
        {"+1", {1, 1}},
        {"99999999999", {1, 1}},  // beyond 32 bits: malformed
    };
    // A span of 3 is cut to the two columns there are. Zero, letters and a number too large to
    // hold all fall back to 1, which leaves the second cell in its own column.
    for (const Case& c : cases) {
        const document::TableObject t =
            r.table(tbl(tr(tc("a", "<w:gridSpan w:val=\"" + c.span + "\"/>") + tc("b")), "", grid({"1440", "1440"})));
        ASSERT_EQ(t.cells[0].size(), 2u);
        for (std::size_t j = 0; j < 2; ++j) EXPECT_EQ(t.cells[0][j].col_span, c.col_spans[j]) << c.span << " col " << j;
        EXPECT_EQ(text_of(t.cells[0][0]), "a");
        // With the grid full, the second cell of the row has no column left.
        EXPECT_EQ(text_of(t.cells[0][1]), c.col_spans[0] == 2 ? "" : "b") << c.span;
    }
}

TEST(DocxTable, VerticalMergesGrowTheAnchor) {
    TableReader r;
    const std::string g = grid({"1440", "1440"});
    {
        // A bare vMerge and one with "continue" mean the same: each extends the open merge by a
        // row, so the anchor reaches 3.
        const document::TableObject t =
            r.table(tbl(tr(tc("top", "<w:vMerge w:val=\"restart\"/>") + tc("r0")) +
                            tr(tc("gone", "<w:vMerge/>") + tc("r1")) +
                            tr(tc("gone too", "<w:vMerge w:val=\"continue\"/>") + tc("r2")),
                        "", g));
        EXPECT_EQ(t.cells[0][0].row_span, 3u);
        EXPECT_EQ(t.cells[0][0].col_span, 1u);
        EXPECT_EQ(text_of(t.cells[0][0]), "top");
        // Covered cells lose their own text, and the merge stays in its column, so the second
        // column keeps "r1" and "r2".
        for (std::size_t i : {1u, 2u}) {
            EXPECT_EQ(t.cells[i][0].row_span, 0u);
            EXPECT_EQ(t.cells[i][0].col_span, 0u);
            EXPECT_EQ(text_of(t.cells[i][0]), "");
            EXPECT_EQ(text_of(t.cells[i][1]), "r" + std::to_string(i));
        }
    }
    {
        // Two columns wide, merged down one row: everything but the anchor is covered.
        const document::TableObject t =
            r.table(tbl(tr(tc("wide", "<w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>")) +
                            tr(tc("", "<w:gridSpan w:val=\"2\"/><w:vMerge/>")),
                        "", g));
        // One anchor covers a two by two area, and the three remaining cells must not be anchors,
        // including the one diagonally below it.
        EXPECT_EQ(t.cells[0][0].row_span, 2u);
        EXPECT_EQ(t.cells[0][0].col_span, 2u);
        for (auto [i, j] : {std::pair{0, 1}, {1, 0}, {1, 1}}) EXPECT_FALSE(t.cells[i][j].is_anchor()) << i << "," << j;
    }
}

// A continuation with no merge open above it keeps its text as an ordinary cell, rather than
// becoming a covered cell that no anchor covers.
TEST(DocxTable, OrphanContinuationKeepsItsText) {
    TableReader r;
    const std::string g = grid({"1440", "1440"});
    // The shading is there to show that an orphaned cell keeps its own properties along with its
    // text.
    const std::string cont = "<w:vMerge/><w:shd w:fill=\"FF0000\"/>";
    struct Case {
        const char* what;
        std::string xml;
        // The row in which the orphan sits; it is in the first column in all the cases.
        std::size_t row;
    } cases[] = {
        {"first row", tbl(tr(tc("orphan", cont) + tc("b")), "", g), 0},
        {"under an ordinary cell", tbl(tr(tc("plain") + tc("b")) + tr(tc("orphan", cont) + tc("c")), "", g), 1},
        {"after a closed merge",
         tbl(tr(tc("top", "<w:vMerge w:val=\"restart\"/>") + tc("b")) + tr(tc("mid", "<w:vMerge/>") + tc("c")) +
                 tr(tc("plain") + tc("d")) + tr(tc("orphan", cont) + tc("e")),
             "", g),
         3},
    };
    // In the last case a plain cell in the third row closes the merge. The continuation in the
    // fourth row must therefore not reach back to "top" but stand alone with spans of 1.
    for (const Case& c : cases) {
        const document::TableObject t = r.table(c.xml);
        const document::TableCell& cell = t.cells[c.row][0];
        EXPECT_EQ(text_of(cell), "orphan") << c.what;
        EXPECT_EQ(cell.col_span, 1u) << c.what;
        EXPECT_EQ(cell.row_span, 1u) << c.what;
        EXPECT_TRUE(cell.bg) << c.what;
    }
}

// Merges whose widths disagree from row to row are settled so that every cell has one anchor;
// no text of an anchor is lost.
TEST(DocxTable, MismatchedMergesStayWellFormed) {
    TableReader r;
    // Three columns leave room for the rows of the first two cases to disagree about where the
    // merge ends; the last case brings its own grid of two.
    const std::string g = grid({"1440", "1440", "1440"});
    const std::string cases[] = {
        // The continuation is wider than its anchor.
        tbl(tr(tc("top", "<w:vMerge w:val=\"restart\"/>") + tc("b") + tc("c")) +
                tr(tc("", "<w:gridSpan w:val=\"2\"/><w:vMerge/>") + tc("d")),
            "", g),
        // The anchor is wider than its continuation, whose neighbour lands under it.
        tbl(tr(tc("top", "<w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>") + tc("c")) +
                tr(tc("", "<w:vMerge/>") + tc("under") + tc("d")),
            "", g),
        // A short row leaves the merged column to a default cell, then the merge goes on.
        tbl(tr(tc("a") + tc("top", "<w:vMerge w:val=\"restart\"/>")) + tr(tc("x")) +
                tr(tc("y") + tc("", "<w:vMerge/>")),
            "", grid({"1440", "1440"})),
    };
    // Just two things are required here: a well-formed table, and the survival of the anchor's
    // text. How the conflicting spans are settled is left open, so the exact numbers are not
    // checked.
    for (const std::string& xml : cases) {
        const auto t = r.read(xml);  // checks is_well_formed
        ASSERT_TRUE(t);
        // Collects the text of the anchors with a bar after each one. Covered cells are skipped,
        // so finding "top|" proves that the text sits in a cell that is shown.
        const std::string all = [&] {
            std::string s;
            for (const auto& row : t->cells)
                for (const auto& c : row)
                    if (c.is_anchor()) s += text_of(c) + "|";
            return s;
        }();
        EXPECT_NE(all.find("top|"), std::string::npos) << xml;
    }
}

TEST(DocxTable, RowMinimumHeights) {
    TableReader r;
    // The attributes are passed through unchanged, so an empty string gives a trHeight element
    // with no value.
    auto height = [](const std::string& attrs) { return "<w:trHeight " + attrs + "/>"; };
    struct Case {
        std::string row_pr;  // of the second of three rows
        // An empty list means the table records no minimum heights at all.
        std::vector<double> row_min;
    } cases[] = {
        {height("w:val=\"720\""), {22, 36, 22}},
        {height("w:val=\"720\" w:hRule=\"exact\""), {22, 36, 22}},
        {height("w:val=\"720\" w:hRule=\"atLeast\""), {22, 36, 22}},
        {height("w:val=\"720\" w:hRule=\"auto\""), {}},
        {height("w:val=\"300\""), {}},
        {height("w:val=\"440\""), {}},  // exactly 22: the default
        {height("w:val=\"441\""), {22, 22.05, 22}},
        {height("w:val=\"tall\""), {}},
        {height(""), {}},
    };
    // Heights are twentieths of a point: 720 is 36 and 441 is 22.05. As soon as one row goes above
    // 22, all three rows get an entry, the other two at 22. A height of 300 is 15 and lies under
    // the default, so nothing is recorded. "exact" is treated as a minimum like "atLeast", and
    // "auto" discards the value.
    for (const Case& c : cases) {
        const document::TableObject t = r.table(tbl(tr(tc("a")) + tr(tc("b"), c.row_pr) + tr(tc("c"))));
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(t.row_min.size(), c.row_min.size()) << c.row_pr;
        for (std::size_t i = 0; i < c.row_min.size(); ++i) EXPECT_DOUBLE_EQ(t.row_min[i], c.row_min[i]) << c.row_pr;
    }
}

TEST(DocxTable, CellShadingAndAlignment) {
    TableReader r;
    struct Case {
        std::string pr;
        std::optional<document::FillStyle> bg;
        richtext::VAlign valign;
    } cases[] = {
        {"<w:shd w:fill=\"FFFFFF\"/>", std::nullopt, richtext::VAlign::Top},
        {"<w:shd w:fill=\"ffffff\"/>", std::nullopt, richtext::VAlign::Top},
        {"<w:shd w:fill=\"fFfFfF\"/>", std::nullopt, richtext::VAlign::Top},
        {"<w:shd w:fill=\"auto\"/>", std::nullopt, richtext::VAlign::Top},
        {"<w:shd w:val=\"clear\"/>", std::nullopt, richtext::VAlign::Top},
        {"<w:shd w:fill=\"FF0000\"/><w:vAlign w:val=\"center\"/>",
         document::FillStyle::solid(color::Hsva::from_srgb(255, 0, 0)), richtext::VAlign::Middle},
        {"<w:shd w:fill=\"00ff7f\"/><w:vAlign w:val=\"bottom\"/>",
         document::FillStyle::solid(color::Hsva::from_srgb(0, 255, 127)), richtext::VAlign::Bottom},
        {"<w:vAlign w:val=\"Bottom\"/>", std::nullopt, richtext::VAlign::Top},
        {"<w:vAlign w:val=\"top\"/>", std::nullopt, richtext::VAlign::Top},
    };
    // A white fill gives no background, whichever case its letters have, just like "auto" or a
    // missing fill. Alignment values are matched exactly, so "Bottom" with a capital falls back to
    // the top.
    for (const Case& c : cases) {
        const document::TableObject t = r.table(tbl(tr(tc("a", c.pr))));
        EXPECT_EQ(t.cells[0][0].bg, c.bg) << c.pr;
        EXPECT_EQ(t.cells[0][0].valign, c.valign) << c.pr;
    }
}

TEST(DocxTable, TableBorders) {
    TableReader r;
    const color::Hsva black{0, 0, 0, 1};
    const color::Hsva grey{0, 0, 0.102242f, 1};
    const color::Hsva red = color::Hsva::from_srgb(255, 0, 0);
    using B = document::FrameBorder;
    auto side = [](const char* name, const std::string& attrs) { return std::string("<w:") + name + " " + attrs + "/>"; };
    // An empty argument still writes the tblBorders element. The distinction matters, because a
    // table without that element gets grey lines of 0.75, while one with an empty element gets
    // black lines of width 0.
    auto borders = [](const std::string& sides) { return "<w:tblBorders>" + sides + "</w:tblBorders>"; };
    // The first number after the colour of a border is its width. The two optional fields stay
    // empty unless the horizontal and vertical inner lines need different borders.
    struct Case {
        std::string pr;
        B external, internal;
        std::optional<B> internal_h, internal_v;
    } cases[] = {
        {"", {grey, 0.75, 0, 0}, {grey, 0.75, 0, 0}, {}, {}},
        {"<w:tblStyle w:val=\"x\"/>", {grey, 0.75, 0, 0}, {grey, 0.75, 0, 0}, {}, {}},
        {borders(side("bottom", "w:val=\"single\" w:sz=\"4\" w:color=\"000000\"")), {black, 0.5, 0, 0},
         {black, 0, 0, 0}, {}, {}},
        {borders(""), {black, 0, 0, 0}, {black, 0, 0, 0}, {}, {}},
        {borders(side("top", "w:val=\"single\" w:sz=\"1\"") + side("left", "w:val=\"single\" w:sz=\"24\"")),
         {black, 0.25, 0, 0}, {black, 0, 0, 0}, {}, {}},
        // The first side given wins, in the order top, left, bottom, right.
        {borders(side("right", "w:sz=\"8\"") + side("left", "w:sz=\"24\" w:color=\"FF0000\"")), {red, 3, 0, 0},
         {black, 0, 0, 0}, {}, {}},
        {borders(side("top", "w:val=\"nil\" w:sz=\"24\" w:color=\"FF0000\"")), {black, 0, 0, 0}, {black, 0, 0, 0},
         {}, {}},
        {borders(side("top", "w:val=\"none\"")), {black, 0, 0, 0}, {black, 0, 0, 0}, {}, {}},
        {borders(side("top", "w:sz=\"big\" w:color=\"auto\"")), {black, 0.5, 0, 0}, {black, 0, 0, 0}, {}, {}},
        {borders(side("insideV", "w:sz=\"8\"")), {black, 0, 0, 0}, {black, 1, 0, 0}, {}, {}},
        {borders(side("insideH", "w:sz=\"8\"") + side("insideV", "w:sz=\"8\"")), {black, 0, 0, 0},
         {black, 1, 0, 0}, {}, {}},
        // Inner sides that differ: the horizontal one is the internal border, the vertical its override.
        {borders(side("insideH", "w:sz=\"8\"") + side("insideV", "w:sz=\"16\" w:color=\"FF0000\"")),
         {black, 0, 0, 0}, {black, 1, 0, 0}, {}, B{red, 2, 0, 0}},
    };
    // Line sizes are eighths of a point: 4 is 0.5 and 24 is 3. A size of 1 would be 0.125 and is
    // raised to 0.25, and an unreadable size gives 0.5. One outer side stands for the whole frame,
    // so a thin top beats a thick left. "nil" and "none" give width 0 and black, whatever size and
    // colour come with them.
    for (const Case& c : cases) {
        const document::TableObject t = r.table(tbl(tr(tc("a")), c.pr));
        EXPECT_EQ(t.external, c.external) << c.pr;
        EXPECT_EQ(t.internal, c.internal) << c.pr;
        EXPECT_EQ(t.internal_h, c.internal_h) << c.pr;
        // An override appears only when both inner sides are given and differ. A lone insideV
        // becomes the internal border itself, as does a pair that is equal.
        EXPECT_EQ(t.internal_v, c.internal_v) << c.pr;
    }
}

TEST(DocxTable, ARowlessTableIsGone) {
    TableReader r;
    // Columns alone do not make a table: with a grid but no rows the parse still returns nothing.
    for (const std::string xml : {tbl(""), tbl("", "", grid({"1440", "1440"})),
                                  // rows wrapped in other elements are not the table's rows
                                  tbl("<w:customXml>" + tr(tc("a")) + "</w:customXml>")})
        EXPECT_FALSE(r.read(xml)) << xml;
}

TEST(DocxTable, CellContent) {
    TableReader r;
    {
        // An empty cell still holds one paragraph with one empty run.
        const document::TableObject t = r.table(tbl(tr("<w:tc><w:tcPr/></w:tc>")));
        const richtext::RichText& rt = t.cells[0][0].content;
        ASSERT_EQ(rt.paragraphs.size(), 1u);
        ASSERT_EQ(rt.paragraphs[0].runs.size(), 1u);
        EXPECT_EQ(rt.paragraphs[0].runs[0].text, "");
        // An empty cell takes the default paragraph style and no style name, since it has no
        // paragraph element to read them from.
        EXPECT_EQ(rt.paragraphs[0].style, richtext::ParagraphStyle{});
        EXPECT_FALSE(rt.paragraphs[0].style_name);
        EXPECT_EQ(rt.paragraphs[0].runs[0],
                  docx_import::make_run("", docx_import::RPr{}, r.theme, docx_fixture::fonts()));
    }
    {
        // A page break inside a cell leaves the paragraph whole, without its form feed.
        const document::TableObject t =
            r.table(tbl(tr("<w:tc><w:p><w:r><w:t>one</w:t><w:br w:type=\"page\"/><w:t>two</w:t></w:r></w:p></w:tc>")));
        const richtext::RichText& rt = t.cells[0][0].content;
        ASSERT_EQ(rt.paragraphs.size(), 1u);
        // The two pieces join with nothing between them: the break neither splits the paragraph
        // nor leaves a character behind.
        EXPECT_EQ(rt.plain_text(), "onetwo");
    }
    {
        // Content controls are entered; a nested table gives its cells' paragraphs in row order.
        const std::string nested = tbl(tr(tc("n1") + tc("n2")) + tr(tc("n3") + tc("n4")));
        // The cell mixes paragraphs with a content control, a nested table and a bookmark. The
        // bookmark adds no paragraph, and everything else has to come out in document order.
        const std::string cell = "<w:tc>" + para("before") + "<w:sdt><w:sdtPr/><w:sdtContent>" + para("in sdt") +
                                 "</w:sdtContent></w:sdt>" + nested + "<w:bookmarkStart/>" + para("after") + "</w:tc>";
        const document::TableObject t = r.table(tbl(tr(cell)));
        // The nested table has two columns, which must not be counted for the outer one.
        ASSERT_EQ(t.cols(), 1u);
        EXPECT_EQ(t.cells[0][0].content.plain_text(), "before\nin sdt\nn1\nn2\nn3\nn4\nafter");
    }
}

// Nesting beyond 32 levels of controls and tables inside one cell adds nothing, and a deep
// file does not exhaust the stack.
TEST(DocxTable, DeepNestingInACellIsBounded) {
    TableReader r;
    // Each level adds one content control around a single paragraph, so the argument is the depth
    // at which the text sits.
    auto nest = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            open += "<w:sdt><w:sdtContent>";
            close = "</w:sdtContent></w:sdt>" + close;
        }
        return open + para("deep") + close;
    };
    // These two lines hold the limit from both sides: at 32 levels the text is still read, and at
    // 33 the cell comes out empty without an error. The 300 levels after them show that going far
    // beyond changes nothing more.
    EXPECT_EQ(r.table(tbl(tr("<w:tc>" + nest(32) + "</w:tc>"))).cells[0][0].content.plain_text(), "deep");
    EXPECT_EQ(r.table(tbl(tr("<w:tc>" + nest(33) + "</w:tc>"))).cells[0][0].content.plain_text(), "");
    EXPECT_EQ(r.table(tbl(tr("<w:tc>" + nest(300) + "</w:tc>"))).cells[0][0].content.plain_text(), "");
}

}  // namespace
