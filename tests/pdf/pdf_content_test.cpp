// Page content of the export, read back as operator lines: objects, paths, images, tables and
// text drawn into a content stream with the resources the collectors made for them.
#include "pdf/pdf_content.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "flow/document_frame.h"
#include "model/document_object.h"
#include "text/laid_out.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using document::Object;
using document::VectorPath;

// The tests that shape text skip themselves when this font is missing; the path, table and image
// tests run without it.
const fs::path kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Operands stay as text, since some are names or pieces of arrays. `num` throws when the operand
// is missing or does not start with a number, which fails the test.
struct Op {
    std::string op;
    std::vector<std::string> args;
    double num(std::size_t i) const { return std::stod(args.at(i)); }
};

// One operation per line, as the content builder writes them: operands, then the operator.
std::vector<Op> parse(const std::string& content) {
    std::vector<Op> out;
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) {
        // Words are split at white space alone, so an array with inner spaces falls apart: "[3 2]
        // 0 d" gives the operands "[3", "2]" and "0". Expected values below are written in that
        // form.
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        if (tokens.empty()) continue;
        Op op{tokens.back(), {tokens.begin(), tokens.end() - 1}};
        out.push_back(std::move(op));
    }
    return out;
}

std::vector<std::string> names(const std::vector<Op>& ops) {
    std::vector<std::string> out;
    for (const Op& o : ops) out.push_back(o.op);
    return out;
}

// Names must match in full, so counting "W" does not include "W*", nor "B" include "B*"; the lists
// of absent operators depend on it.
std::size_t count(const std::vector<Op>& ops, std::string_view name) {
    return static_cast<std::size_t>(std::count_if(ops.begin(), ops.end(), [&](const Op& o) { return o.op == name; }));
}

// Takes the i-th operand of the operations with this name, in drawing order; one with too few
// operands throws.
std::vector<double> operands_of(const std::vector<Op>& ops, std::string_view name, std::size_t i = 0) {
    std::vector<double> out;
    for (const Op& o : ops)
        if (o.op == name) out.push_back(o.num(i));
    return out;
}

// The graphics states in the order they are selected, which shows both what was set and what it
// was set after.
std::vector<std::string> gs_names(const std::vector<Op>& ops) {
    std::vector<std::string> out;
    for (const Op& o : ops)
        if (o.op == "gs") out.push_back(o.args.at(0));
    return out;
}

// Alpha is set after the conversion, which takes just the three colour bytes.
color::Hsva rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a = 1) {
    auto c = color::Hsva::from_srgb(r, g, b);
    c.a = a;
    return c;
}

// The objects drawn one after the other as the driver draws a page: resources collected first,
// fonts recorded and subset, each object between "q" and "Q".
struct Page {
    // A reference, so the library must outlive the Page. Tests give the library alone and leave
    // the other members empty; what `draw` collects stays in them, so each case builds a new Page.
    const text::FontLibrary& fonts;
    std::vector<Object> objects;
    std::vector<text::FontData> embedded;
    std::vector<brush::BrushDef> brushes;
    pdf_fonts::FontSet set;
    pdf_io::AlphaStates alphas;
    pdf_io::ObjectStates states;
    std::vector<pdf_io::Img> images;
    std::vector<pdf_io::Grad> gradients;

    std::vector<Op> draw() {
        // One counter is passed to the image, gradient and state collectors and then to
        // `finalize`, so they share a single numbering.
        pdf_writer::Counter counter(3);
        pdf_io::collect_images(objects, counter, images);
        pdf_io::collect_gradients(objects, brushes, counter, gradients);
        pdf_io::collect_alphas(objects, counter, alphas);
        pdf_io::collect_object_gses(objects, counter, states);
        // Recording the glyphs has to precede `finalize`, because the subset and its codes are
        // made from what was recorded; a glyph left out has no code and can be drawn just as an
        // outline.
        pdf_io::collect_text_fonts(objects, fonts, embedded, set);
        set.finalize(counter);
        pdf_writer::Content out;
        // The context brings together the lists filled above, so drawing finds the resources
        // already named.
        pdf_io::DrawContext ctx{out, brushes, fonts, embedded, set, images, gradients, alphas, states};
        for (const Object& o : objects) {
            // This pair stands around each object, so a state, clip or dash set by one object ends
            // with it, and the tests' counts of "q" and "Q" include it.
            out.op("q");
            pdf_io::draw_object(ctx, o);
            out.op("Q");
        }
        return parse(out.str());
    }
};

VectorPath square(std::optional<document::FillStyle> fill, std::optional<color::Hsva> stroke = std::nullopt) {
    // The path starts at x = 10, which the shadow test relies on when it expects 13.
    return VectorPath::rect({10, 10}, {60, 40}, std::move(fill), stroke, 2);
}

const text::FontLibrary& no_fonts() {
    // Static, so the reference held by a Page stays valid for the whole run.
    static const text::FontLibrary lib(std::vector<text::FontFace>{});
    return lib;
}

TEST(PdfContentObjects, OpacityAndBlendWrappers) {
    struct Case {
        float opacity;
        std::uint8_t blend;
        std::vector<std::string> states;
    };
    // State names carry the opacity in thousandths and the blend number: 0.5 with blend 0 is
    // GO500b0. An opaque object with blend 0 needs no state, and 0.9995 counts as opaque, while
    // 0.9989 gives 998.9, rounded to 999. A blend other than 0 needs a state even at full opacity.
    const Case cases[] = {
        {1.0f, 0, {}},
        {0.5f, 0, {"/GO500b0"}},
        {1.0f, 1, {"/GO1000b1"}},
        {0.9995f, 0, {}},
        {0.9989f, 0, {"/GO999b0"}},
    };
    for (const Case& c : cases) {
        // A new Page per case keeps the states collected for one opacity out of the next.
        Page page{no_fonts()};
        VectorPath p = square(document::FillStyle::solid(rgba(200, 0, 0)));
        p.opacity = c.opacity;
        p.blend = c.blend;
        page.objects.emplace_back(std::move(p));
        const auto ops = page.draw();
        EXPECT_EQ(gs_names(ops), c.states) << c.opacity << " " << int(c.blend);
        // Every "q" has its "Q".
        EXPECT_EQ(count(ops, "q"), count(ops, "Q"));
    }
}

TEST(PdfContentObjects, ChildrenOfATranslucentGroupKeepItsOpacity) {
    // A child's own state carries the product, never replacing the group's alpha with its own.
    Page page{no_fonts()};
    document::Group g;
    g.opacity = 0.5f;
    // This child is translucent twice, by its own opacity and by the alpha of its fill colour, so
    // the two can be told apart in the output.
    VectorPath child = square(document::FillStyle::solid(rgba(0, 0, 200, 0.5f)));
    child.opacity = 0.5f;
    g.children.emplace_back(std::move(child));
    g.children.emplace_back(square(document::FillStyle::solid(rgba(0, 200, 0))));
    page.objects.emplace_back(std::move(g));
    const auto ops = page.draw();
    // In order: the group at 0.5; the first child at 0.5 × 0.5 = 0.25; that child's fill at 0.25 ×
    // 0.5 = 0.125; and the second child, itself opaque, at 1 × 0.5. Were the last state missing or
    // GO1000b0, the second child would show with the wrong opacity.
    EXPECT_EQ(gs_names(ops), (std::vector<std::string>{"/GO500b0", "/GO250b0", "/GAf125", "/GO500b0"}));
}

TEST(PdfContentPaths, OperatorsOfFillsStrokesAndDashes) {
    const auto solid = document::FillStyle::solid(rgba(200, 0, 0));
    document::FillStyle::Linear lin;
    lin.a = rgba(255, 0, 0);
    lin.b = rgba(0, 0, 255);
    struct Case {
        std::string name;
        VectorPath path;
        std::vector<std::string> paint;  // the painting operators, in order
        std::vector<std::string> absent;
    };
    // The variants are copies of a few base squares, so a case differs from its neighbour in the
    // fill rule, the dash or the paint, not in geometry.
    VectorPath both = square(solid, rgba(0, 0, 0));
    VectorPath both_eo = both;
    both_eo.even_odd = true;
    VectorPath fill_only = square(solid);
    VectorPath dashed = square(std::nullopt, rgba(0, 0, 0));
    dashed.dash = std::vector<double>{3, 2};
    // The dash is present but has no entries, which differs from no dash at all; it must still
    // give a plain solid stroke and no "d".
    VectorPath empty_dash = dashed;
    empty_dash.dash = std::vector<double>{};
    VectorPath gradient_eo = square(document::FillStyle(lin));
    gradient_eo.even_odd = true;
    VectorPath gradient = square(document::FillStyle(lin));
    // A fill with a stroke is painted by one operator, not by "f" followed by "S". A gradient has
    // no painting operator for the path: the path becomes the clip ("W" or "W*", then "n" to end
    // it without paint) and "sh" fills the clipped area, so the even-odd rule shows in the clip
    // operator.
    const Case cases[] = {
        {"fill and stroke", both, {"B"}, {"f", "S"}},
        {"even-odd fill and stroke", both_eo, {"B*"}, {"f", "S", "B"}},
        {"fill", fill_only, {"f"}, {"S", "B"}},
        {"dashed stroke", dashed, {"d", "S", "d"}, {"f"}},
        {"empty dash", empty_dash, {"S"}, {"d"}},
        {"even-odd gradient", gradient_eo, {"W*", "n", "sh"}, {"W", "f"}},
        {"gradient", gradient, {"W", "n", "sh"}, {"W*"}},
    };
    for (const Case& c : cases) {
        Page page{no_fonts()};
        page.objects.emplace_back(c.path);
        const auto ops = page.draw();
        std::vector<std::string> paint;
        // Path construction, colour and state operators are left out, so the expected lists hold
        // painting and clipping alone. An operator missing from this condition would go unnoticed
        // in `paint`.
        for (const Op& o : ops)
            if (o.op == "B" || o.op == "B*" || o.op == "f" || o.op == "S" || o.op == "d" || o.op == "W" ||
                o.op == "W*" || o.op == "n" || o.op == "sh")
                paint.push_back(o.op);
        EXPECT_EQ(paint, c.paint) << c.name;
        for (const auto& a : c.absent) EXPECT_EQ(count(ops, a), 0u) << c.name << " " << a;
    }
    // The dash pattern and its reset around the stroke.
    Page page{no_fonts()};
    page.objects.emplace_back(dashed);
    const auto ops = page.draw();
    std::vector<std::vector<std::string>> dashes;
    for (const Op& o : ops)
        if (o.op == "d") dashes.push_back(o.args);
    // The second entry, an empty array with phase 0, restores solid lines; without it the pattern
    // would stay in force for later strokes in the same state.
    EXPECT_EQ(dashes, (std::vector<std::vector<std::string>>{{"[3", "2]", "0"}, {"[]", "0"}}));
}

TEST(PdfContentPaths, QuadraticsBecomeCubics) {
    geom::BezPath p;
    // A quadratic from P0 with control Q to P has cubic controls P0 + 2/3 (Q − P0) and P + 2/3 (Q
    // − P). Here that is (2, 2) and (6 − 2, 0 + 2) = (4, 2).
    p.move_to({0, 0});
    p.quad_to({3, 3}, {6, 0});
    p.close_path();
    p.quad_to({1, 1}, {2, 2});  // after a close the segment starts where the subpath did
    pdf_writer::Content out;
    pdf_io::emit_path(out, p);
    // The second curve is measured from (0, 0), so its first control is 2/3 of (1, 1). Taken from
    // the last drawn point (6, 0) instead, its x would be 6 + 2/3 (1 − 6), about 2.67.
    EXPECT_EQ(out.str(), "0 0 m\n2 2 4 2 6 0 c\nh\n0.6666667 0.6666667 1.3333334 1.3333334 2 2 c\n");
}

TEST(PdfContentObjects, ShadowsDrawASilhouetteAndFourSoftEdges) {
    struct Case {
        double blur;
        std::vector<double> widths;
    };
    // With blur 4 the soft edges are strokes of 0.5, 1, 1.5 and 2 times the blur. A blur of 0.05
    // is small enough to draw no edges, leaving the silhouette.
    for (const Case& c : {Case{4, {2, 4, 6, 8}}, Case{0.05, {}}}) {
        Page page{no_fonts()};
        VectorPath p = square(document::FillStyle::solid(rgba(200, 0, 0)));
        // The blur alone is set; the offset is the default one, so a change of that default also
        // changes the 13 expected below.
        document::Shadow sh;
        sh.blur = c.blur;
        p.shadow = sh;
        page.objects.emplace_back(std::move(p));
        const auto ops = page.draw();
        EXPECT_EQ(operands_of(ops, "w"), c.widths) << c.blur;
        std::vector<std::string> expect_gs{"/GO380b0"};
        // The edges grow fainter as they widen, roughly in the ratio 4 : 3 : 2 : 1. The shape
        // itself is opaque with blend 0 and adds no state.
        if (!c.widths.empty()) expect_gs.insert(expect_gs.end(), {"/GO137b0", "/GO103b0", "/GO68b0", "/GO34b0"});
        EXPECT_EQ(gs_names(ops), expect_gs) << c.blur;
        // The silhouette moved by the offset (3, 3).
        ASSERT_GE(count(ops, "m"), 1u);
        // The shadow is drawn before the shape, so the first "m" belongs to the silhouette: 10 + 3
        // = 13.
        EXPECT_EQ(operands_of(ops, "m").front(), 13);
    }
}

document::ImageObject picture(std::optional<document::FrameBorder> border) {
    document::ImageObject im;
    im.image.width = 4;
    im.image.height = 2;
    // 4 × 2 pixels of four bytes make 32; the buffer has to match width and height.
    im.image.rgba = std::make_shared<std::vector<std::uint8_t>>(32, 200);
    im.xform = geom::Affine::translate(100, 100);
    im.border = border;
    return im;
}

TEST(PdfContentObjects, ImageBordersClipOrStroke) {
    // The two borders separate the effects: this one has a corner radius but no width, so it clips
    // without stroking, and the next has width but square corners, so it strokes without clipping.
    document::FrameBorder rounded;
    rounded.width = 0;
    rounded.corner = 5;
    document::FrameBorder square_border;
    square_border.width = 2;
    square_border.corner = 0;
    struct Case {
        std::optional<document::FrameBorder> border;
        bool clipped, stroked;
    };
    for (const Case& c : {Case{rounded, true, false}, Case{square_border, false, true}, Case{std::nullopt, false, false}}) {
        Page page{no_fonts()};
        page.objects.emplace_back(picture(c.border));
        const auto ops = page.draw();
        const auto n = names(ops);
        const auto cm = std::find(n.begin(), n.end(), "cm");
        ASSERT_NE(cm, n.end());
        // The search ends at "cm" because a clip has to be set before the image's matrix:
        // afterwards its coordinates would be scaled along with the image. When no "W" is found,
        // the search returns `cm` itself and the comparison is false.
        EXPECT_EQ(std::find(n.begin(), cm, "W") != cm, c.clipped);
        EXPECT_EQ(count(ops, "S") == 1, c.stroked);
        EXPECT_EQ(count(ops, "Do"), 1u);
        // [W, 0, 0, −H, e, H + f]
        const Op& m = *std::find_if(ops.begin(), ops.end(), [](const Op& o) { return o.op == "cm"; });
        // PDF draws an image in the unit square with y upwards, while the page here runs
        // downwards. With these numbers y' = 102 − 2y, so the image's bottom edge (y = 0) lands at
        // 102 and its top (y = 1) at 100, which keeps it upright.
        EXPECT_EQ(m.args, (std::vector<std::string>{"4", "0", "0", "-2", "100", "102"}));
    }
}

TEST(PdfContentObjects, TableLinesFollowMergedCells) {
    document::TableObject t;
    t.col_widths = {50, 50};
    t.row_heights = {20, 20};
    t.cells.assign(2, std::vector<document::TableCell>(2));
    // The first cell spans both columns, and the cell it covers stays in the grid with a span of
    // 0, so the rows keep two entries.
    t.cells[0][0].col_span = 2;
    t.cells[0][1].col_span = 0;
    t.internal.width = 1;
    // Without outer lines, the segments found below are inner lines alone.
    t.external.width = 0;
    Page page{no_fonts()};
    page.objects.emplace_back(t);
    const auto ops = page.draw();
    // One column line, in the second row only; one row line per column.
    std::vector<std::vector<double>> segments;
    // A line is recognised as an "m" directly followed by an "l".
    for (std::size_t i = 0; i + 1 < ops.size(); ++i)
        if (ops[i].op == "m" && ops[i + 1].op == "l")
            segments.push_back({ops[i].num(0), ops[i].num(1), ops[i + 1].num(0), ops[i + 1].num(1)});
    // Each entry is x1, y1, x2, y2. The column boundary at x = 50 would run from 0 to 40 in an
    // unmerged table; its upper half lies inside the merged cell and is left out. Column lines
    // come before row lines, and the order is part of the check.
    EXPECT_EQ(segments, (std::vector<std::vector<double>>{{50, 20, 50, 40}, {0, 20, 50, 20}, {50, 20, 100, 20}}));
}

pdf_fonts::FontSet font_set_with(const text::FontData& face, std::vector<std::uint16_t> glyphs) {
    pdf_fonts::FontSet set;
    // The character recorded is made up from the glyph number and is not the one the run shows;
    // the tests using this set look at the drawn operators, not at the text.
    for (auto g : glyphs) set.record(face, g, U'a' + g);
    pdf_writer::Counter counter(3);
    // Codes are settled here, so glyphs must be recorded before this call.
    set.finalize(counter);
    return set;
}

TEST(PdfContentText, GlyphRunsBoldItalicAndOutlines) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    const text::FontData face = *fonts.font_data(0);
    const auto set = font_set_with(face, {36, 37});
    // Glyph 38 is not among the recorded 36 and 37, so it has no code in the set and takes the
    // outline path.
    const std::vector<text_layout::PlacedGlyph> glyphs{{0, 36, U'A'}, {7, 37, U'B'}, {14, 38, U'C'}};
    struct Case {
        double size;
        bool bold, italic;
        std::optional<double> width;
        std::vector<std::string> linear;  // the first four Tm operands
    };
    // Bold is made by stroking the letters, with a width not strictly proportional to the size:
    // 0.6 is 3% of 20, but at size 8, where 3% would be 0.24, 0.3 is expected. Italic is a shear
    // in the third operand, moving points to the right by 0.21 of their height. The −1 turns
    // glyphs, which have y upwards, to a page that runs downwards.
    const Case cases[] = {
        {8, true, false, 0.3, {"1", "0", "0", "-1"}},
        {20, true, false, 0.6, {"1", "0", "0", "-1"}},
        {12, false, true, std::nullopt, {"1", "0", "0.21", "-1"}},
    };
    for (const Case& c : cases) {
        pdf_writer::Content out;
        pdf_io::emit_text_run(out, set, face, glyphs, geom::Affine::translate(10, 20), c.size, {0, 0, 0}, c.bold, c.italic);
        const auto ops = parse(out.str());
        const auto n = names(ops);
        // The font is selected once for the run, while each of the two coded glyphs gets its own
        // matrix and its own "Tj".
        EXPECT_EQ(count(ops, "Tf"), 1u);
        EXPECT_EQ(count(ops, "Tm"), 2u);
        EXPECT_EQ(count(ops, "Tj"), 2u);
        // The glyph without a code is filled as an outline after the text object.
        EXPECT_EQ(n.back(), "f");
        const auto tm = std::find_if(ops.begin(), ops.end(), [](const Op& o) { return o.op == "Tm"; });
        EXPECT_EQ(std::vector<std::string>(tm->args.begin(), tm->args.begin() + 4), c.linear);
        // The second glyph's origin: the run's origin plus its x.
        const auto tm2 = std::find_if(tm + 1, ops.end(), [](const Op& o) { return o.op == "Tm"; });
        // 10 from the translation plus the glyph's own 7; the y stays at the run's 20.
        EXPECT_EQ(tm2->args[4], "17");
        EXPECT_EQ(tm2->args[5], "20");
        if (c.width) {
            EXPECT_EQ(operands_of(ops, "w"), std::vector<double>{*c.width});
            const auto bt = std::find(n.begin(), n.end(), "BT");
            EXPECT_EQ(*(bt + 1), "Tr");
            // Mode 2 fills and strokes, mode 0 just fills. The mode outlives "ET", so without the
            // return to 0 later text would be stroked too.
            EXPECT_EQ(operands_of(ops, "Tr"), (std::vector<double>{2, 0}));
            const auto et = std::find(n.begin(), n.end(), "ET");
            EXPECT_EQ(*(et - 1), "Tr");
        } else {
            EXPECT_EQ(count(ops, "Tr"), 0u);
        }
    }
}

TEST(PdfContentText, UnderlinesAndStrikeLinesOfAFrame) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    struct Case {
        std::string name;
        double size;
        std::uint8_t underline_style;
        bool underline, strike, dstrike;
        std::vector<double> widths;
        std::vector<double> offsets;  // line heights relative to the baseline (down positive)
    };
    // The double strike lies evenly around the single one: −3.4 and −2.2 have their middle at
    // −2.8. The underline offset follows the size, 1.2 at 10 and 0.6 at 5, but the width does not:
    // a single line is 0.5 wide at size 5 and 0.6 at size 10.
    const Case cases[] = {
        {"double underline", 10, 1, true, false, false, {0.45, 0.45}, {1.2, 2.4}},
        {"double strike", 10, 0, false, false, true, {0.45, 0.45}, {-3.4, -2.2}},
        {"single underline", 5, 0, true, false, false, {0.5}, {0.6}},
        {"strike", 10, 0, false, true, false, {0.6}, {-2.8}},
    };
    for (const Case& c : cases) {
        document::ParagraphText p;
        p.frame.kind = document::FrameKind::Box{300};
        p.content = richtext::RichText::plain("Line", 0, c.size, rgba(0, 0, 0));
        // A reference into the frame's own content, so the flags set here are the ones drawn.
        auto& run = p.content.paragraphs[0].runs[0];
        run.underline = c.underline;
        run.underline_style = c.underline_style;
        run.strikethrough = c.strike;
        run.dstrike = c.dstrike;
        document::relayout(p, fonts, {});
        // The baseline can be read once `relayout` has filled the layout, and must be read before
        // the frame is moved into the page.
        const double baseline = p.layout->lines[0].baseline();
        Page page{fonts};
        page.objects.emplace_back(std::move(p));
        const auto ops = page.draw();
        std::vector<double> widths, offsets;
        // A decoration line is an "m", "l", "S" in direct succession; subtracting the baseline
        // leaves an offset that does not depend on where the line was laid out.
        for (std::size_t i = 0; i + 2 < ops.size(); ++i)
            if (ops[i].op == "m" && ops[i + 1].op == "l" && ops[i + 2].op == "S") offsets.push_back(ops[i].num(1) - baseline);
        for (const Op& o : ops)
            if (o.op == "w") widths.push_back(o.num(0));
        // The cases list offsets from top to bottom, so the order in which a double line is drawn
        // does not matter.
        std::sort(offsets.begin(), offsets.end());
        ASSERT_EQ(offsets.size(), c.offsets.size()) << c.name;
        for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i], c.offsets[i], 1e-4) << c.name;
        ASSERT_EQ(widths.size(), c.widths.size()) << c.name;
        for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.widths[i], 1e-6) << c.name;
        // One "Tj" per letter of "Line": the decorations neither replace nor repeat glyphs.
        EXPECT_EQ(count(ops, "Tj"), 4u) << c.name;
    }
}

TEST(PdfContentText, TranslucentRunsAndHighlightsUseTheirStates) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    document::TextObject t;
    // The alpha sits in the text colour, not in the object's opacity, so it must surface as GAf
    // and GAs states and not as a GO state.
    t.content = richtext::RichText::plain("Hi", 0, 12, rgba(0, 0, 0, 0.5f));
    t.xform = geom::Affine::translate(50, 50);
    document::ParagraphText p;
    p.frame.kind = document::FrameKind::Box{200};
    p.content = richtext::RichText::plain("Lit", 0, 12, rgba(0, 0, 0));
    p.content.paragraphs[0].runs[0].highlight = rgba(255, 255, 0, 0.6f);
    Page page{fonts};
    page.objects.emplace_back(std::move(t));
    page.objects.emplace_back(std::move(p));
    const auto ops = page.draw();
    // The first two come from "Hi" at 0.5, the last from the highlight at 0.6. The opaque letters
    // of "Lit" add none.
    EXPECT_EQ(gs_names(ops), (std::vector<std::string>{"/GAf500", "/GAs500", "/GAf600"}));
    // Two letters of "Hi" and three of "Lit", shown although the test itself does not call
    // `relayout`.
    EXPECT_EQ(count(ops, "Tj"), 5u);
}

TEST(PdfContentText, FrameBackgroundBorderAndFixedHeightClip) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu fonts missing";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", kSans, 0}});
    struct Case {
        std::string name;
        bool background, border, fixed;
        document::FrameKind kind;
        std::vector<std::string> before_text;  // painting operators before "BT"
    };
    // The background is painted before the border so that the border stays visible on top. A fixed
    // height clips the text to the frame with "W" and "n". A body frame draws neither background
    // nor border even when both are set.
    const Case cases[] = {
        {"plain", false, false, false, document::FrameKind::Box{200}, {}},
        {"background and border", true, true, false, document::FrameKind::Box{200}, {"f", "S"}},
        {"fixed height", false, false, true, document::FrameKind::Box{200}, {"W", "n"}},
        {"body frame", true, true, false, document::FrameKind::Page{200}, {}},
    };
    for (const Case& c : cases) {
        document::ParagraphText p;
        p.frame.kind = c.kind;
        p.content = richtext::RichText::plain("Text", 0, 12, rgba(0, 0, 0));
        if (c.background) p.frame.background = document::FillStyle::solid(rgba(250, 240, 200));
        if (c.border) p.frame.border = document::FrameBorder{};
        if (c.fixed) p.frame.height = 40;
        document::relayout(p, fonts, {});
        Page page{fonts};
        page.objects.emplace_back(std::move(p));
        const auto ops = page.draw();
        std::vector<std::string> before;
        for (const Op& o : ops) {
            // Stopping at the first "BT" leaves what lies beneath the text; a fill or stroke after
            // it is not examined.
            if (o.op == "BT") break;
            if (o.op == "f" || o.op == "S" || o.op == "W" || o.op == "n") before.push_back(o.op);
        }
        EXPECT_EQ(before, c.before_text) << c.name;
        EXPECT_EQ(count(ops, "Tj"), 4u) << c.name;
        // This matters most for the fixed height: its clip lasts until the matching "Q", and an
        // unbalanced pair would cut off objects drawn later.
        EXPECT_EQ(count(ops, "q"), count(ops, "Q")) << c.name;
    }
}

}  // namespace
