// The operators of content streams run over the interpreter state, written as content text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interp_fixture.h"

namespace {

using namespace interp_fixture;
using namespace pdf_import;
using document::Group;
using document::VectorPath;

// Runs short pieces of PDF content text through the interpreter and checks what they leave behind:
// graphics and text state, text fragments and painted objects. Fixture builds a small page file in
// memory and enters its objects under resource names, run executes content against it, and the
// test then reads the state through the fixture. State carries over between runs on one fixture,
// which the colour and saved-state tests use to build up a sequence; table cases start from a
// fresh fixture instead. The last test goes through run_content and run_ops, which return the
// painted objects directly.
const VectorPath& path_at(const Interp& in, std::size_t i) { return *in.objects.at(i).object.get_if<VectorPath>(); }

std::string gray_image() {
    return pdf_fixture::stream(std::string(1, '\x80'),
                               "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8");
}

// A page file: 2 an image, 3 a form drawing a 10 × 10 square, 4 an axial shading whose function
// has no end colours, 5 a radial shading of radius 0, 6 a tint transform, 7 and 8 graphics
// states, 9 a Separation space.
struct Fixture : PageRun {
    // The order of this list sets the object numbers, the catalog being 1. An entry put in the
    // middle would shift the numbers looked up in the body below and the reference 6 0 R inside
    // the Separation space.
    Fixture()
        : PageRun(pdf_fixture::build_pdf({
              "<< /Type /Catalog >>",
              gray_image(),
              pdf_fixture::stream("0 0 10 10 re f", "/Type /XObject /Subtype /Form /BBox [0 0 1 1]"),
              "<< /ShadingType 2 /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >>",
              "<< /ShadingType 3 /Coords [0 0 0 50 50 0] /Function << /FunctionType 2 /Domain [0 1] "
              "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
              "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>",
              "<< /Type /ExtGState /ca 1.5 /LW 5 >>",
              "<< /Type /ExtGState /ca -1 /CA 0.5 >>",
              "[/Separation /Spot /DeviceRGB 6 0 R]",
          })) {
        resources.xobjects.set("Im0", doc.object({2, 0}));
        resources.xobjects.set("Fm0", doc.object({3, 0}));
        // Fetching first enters the stream itself, where Im0 is entered through its object number.
        // Both names stand for the same image, so the different outcome of "Do" comes from the
        // form of the entry alone.
        resources.xobjects.set("Direct", doc.fetch(doc.object({2, 0})));
        resources.shadings.set("Ax", doc.object({4, 0}));
        resources.shadings.set("Rad", doc.object({5, 0}));
        resources.extgstates.set("Big", doc.object({7, 0}));
        resources.extgstates.set("Neg", doc.object({8, 0}));
        resources.colorspaces.set("Spot", doc.object({9, 0}));
        fonts.names.insert("F1");
        restart();
    }
};

// Content run over a fresh fixture, then checked.
struct StateCase {
    const char* name;
    std::string content;
    // A failing ASSERT inside a check leaves only that function, so the remaining cases still run.
    std::function<void(const Interp&)> check;
};

void run_cases(const std::vector<StateCase>& cases) {
    for (const StateCase& c : cases) {
        // A new fixture for each case keeps an unbalanced q, a changed matrix or leftover
        // fragments from reaching the next one.
        Fixture f;
        run(*f, c.content);
        SCOPED_TRACE(c.name);
        c.check(*f);
    }
}

TEST(PdfInterp, GraphicsStateOperators) {
    // Absent operands read as 0 here. In "3 w w" the second w sets the width to 0, not back to 3,
    // and the line is then painted 0.1 wide; that case therefore looks at the painted path and not
    // at the state.
    const std::vector<StateCase> cases = {
        {"q cm re f Q re f: two squares, the second at the origin",
         "q 1 0 0 1 50 50 cm 0 0 10 10 re f Q 0 0 10 10 re f",
         [](const Interp& in) {
             ASSERT_EQ(in.objects.size(), 2u);
             // The square is written at 0..10 and moved by (50, 50), so its first corner lands on
             // (50, 50) and the opposite one on (60, 60).
             EXPECT_EQ(path_at(in, 0).anchors[0].point, (geom::Point{50, 50}));
             EXPECT_EQ(path_at(in, 0).anchors[2].point, (geom::Point{60, 60}));
             EXPECT_EQ(path_at(in, 1).anchors[0].point, (geom::Point{0, 0}));
         }},
        {"Q without q changes nothing", "1 0 0 1 5 5 cm 2 w Q Q",
         [](const Interp& in) {
             EXPECT_EQ(in.gs.ctm, geom::Affine::translate(5, 5));
             EXPECT_EQ(in.gs.line_width, 2);
         }},
        {"cm without operands keeps only the translation", "1 0 0 1 7 8 cm cm 0 0 m 10 10 l S",
         [](const Interp& in) {
             // Six zero operands wipe out the scaling part of the matrix, while the earlier
             // translation (7, 8) survives the multiplication. Each later point then falls on (7,
             // 8), yet the stroke still produces an object.
             EXPECT_EQ(in.gs.ctm, (geom::Affine{0, 0, 0, 0, 7, 8}));
             ASSERT_EQ(in.objects.size(), 1u);
             EXPECT_EQ(path_at(in, 0).anchors[1].point, (geom::Point{7, 8}));
         }},
        {"w without operand paints 0.1", "3 w w 0 0 m 10 0 l S",
         [](const Interp& in) { EXPECT_DOUBLE_EQ(path_at(in, 0).stroke_width, 0.1); }},
        {"gs clamps ca and reads no line width", "/Big gs",
         [](const Interp& in) {
             // The state asks for ca 1.5, which is cut to 1, and for /LW 5, which leaves the width
             // at its initial 1. It has no CA, so the stroke alpha stays 1 too.
             EXPECT_EQ(in.gs.fill_alpha, 1);
             EXPECT_EQ(in.gs.stroke_alpha, 1);
             EXPECT_EQ(in.gs.line_width, 1);
         }},
        {"gs with ca −1 and CA 0.5", "/Neg gs",
         [](const Interp& in) {
             // The two alphas are limited separately: −1 is raised to 0 for fills, while 0.5 lies
             // in range and reaches strokes unchanged.
             EXPECT_EQ(in.gs.fill_alpha, 0);
             EXPECT_EQ(in.gs.stroke_alpha, 0.5);
         }},
        {"gs of a missing state does nothing", "/Nope gs 5 gs", [](const Interp& in) { EXPECT_EQ(in.gs.fill_alpha, 1); }},
    };
    run_cases(cases);
}

TEST(PdfInterp, DashArrays) {
    struct Case {
        const char* content;
        std::optional<std::vector<double>> dash;
    };
    // An array that is empty or all zeros means no dash, but a single zero beside a positive
    // length is kept. Entries that are not numbers drop out, so [3 (x) 2] gives 3 and 2. A "d"
    // without an array clears the dash set before it.
    const std::vector<Case> cases = {
        {"[0 0] 0 d", std::nullopt}, {"[] 0 d", std::nullopt}, {"[3 0] 0 d", std::vector<double>{3, 0}},
        {"[3 (x) 2] 1 d", std::vector<double>{3, 2}},  {"[3 2] 0 d 5 d", std::nullopt}, {"[3 2] 0 d d", std::nullopt},
    };
    for (const Case& c : cases) {
        Fixture f;
        run(*f, c.content);
        EXPECT_EQ(f->gs.dash, c.dash) << c.content;
    }
}

TEST(PdfInterp, PaintingOperatorsAndTheEvenOddRule) {
    struct Case {
        const char* op;
        // Only "S" leaves the path open: the filling operators close it as part of filling, and
        // "s" closes it before stroking.
        bool fill, stroke, even_odd, closed;
    };
    const std::vector<Case> cases = {
        {"f", true, false, false, true},  {"F", true, false, false, true},   {"f*", true, false, true, true},
        {"S", false, true, false, false}, {"s", false, true, false, true},   {"B", true, true, false, true},
        {"B*", true, true, true, true},   {"b", true, true, false, true},    {"b*", true, true, true, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The triangle is written without "h", so whatever closes it in the result comes from the
        // operator under test.
        run(*f, std::string("0 0 m 10 0 l 10 10 l ") + c.op);
        ASSERT_EQ(f->objects.size(), 1u) << c.op;
        const VectorPath& p = path_at(*f, 0);
        EXPECT_EQ(p.fill.has_value(), c.fill) << c.op;
        EXPECT_EQ(p.stroke_on, c.stroke) << c.op;
        EXPECT_EQ(p.even_odd, c.even_odd) << c.op;
        EXPECT_EQ(p.closed, c.closed) << c.op;
    }
    // "n" applies a clip and paints nothing; "W*" keeps its rule on the clip.
    Fixture f;
    run(*f, "0 0 50 50 re W* n 0 0 5 5 re f");
    // One object means the 5 × 5 square alone; had "n" painted the 50 × 50 rectangle, there would
    // be two.
    ASSERT_EQ(f->objects.size(), 1u);
    ASSERT_TRUE(f->objects[0].clip);
    EXPECT_TRUE(f->objects[0].clip->even_odd);
}

TEST(PdfInterp, ColourOperatorsAndSeparations) {
    // One fixture serves the whole test, because the later steps depend on the colour space chosen
    // by an earlier run.
    Fixture f;
    run(*f, "0.5 g 1 0 0 RG");
    EXPECT_EQ(f->gs.fill, rgb(0.5, 0.5, 0.5));
    EXPECT_EQ(f->gs.stroke, rgb(1, 0, 0));
    run(*f, "0 0 0 1 k 1 0 0 0 K");
    EXPECT_EQ(f->gs.fill, cmyk(0, 0, 0, 1));
    EXPECT_EQ(f->gs.stroke, cmyk(1, 0, 0, 0));
    // A Separation stays in force across device colours.
    run(*f, "/Spot cs 0 1 0 rg");
    EXPECT_EQ(f->gs.fill, rgb(0, 1, 0));
    run(*f, "1 scn");
    // A single number is a tint while the Separation is in force. Object 6 blends from white at 0
    // to red at 1, so tint 1 is red and tint 0, below, is white.
    EXPECT_EQ(f->gs.fill, rgb(1, 0, 0));
    run(*f, "0 sc");
    EXPECT_EQ(f->gs.fill, rgb(1, 1, 1));
    // Device spaces and "cs" without an operand end it.
    run(*f, "/DeviceRGB cs 0 0 1 scn");
    EXPECT_EQ(f->gs.fill, rgb(0, 0, 1));
    run(*f, "/Spot CS cs 0.2 sc 1 SCN");
    // Fill and stroke spaces are kept apart. "cs" without a name ends the Separation for fills, so
    // 0.2 reads as a grey; "CS" had set it for strokes, so 1 still goes through the tint function
    // and gives red.
    EXPECT_EQ(f->gs.fill, rgb(0.2, 0.2, 0.2));
    EXPECT_EQ(f->gs.stroke, rgb(1, 0, 0));
}

TEST(PdfInterp, TextStateAndShowing) {
    const std::vector<StateCase> cases = {
        {"Tz 0 gives 0.01", "0 Tz", [](const Interp& in) { EXPECT_DOUBLE_EQ(in.h_scale, 0.01); }},
        {"spacing, leading, rise and render mode", "1 Tc 2 Tw 3 TL 4 Ts 7.9 Tr",
         [](const Interp& in) {
             EXPECT_EQ(in.char_spacing, 1);
             EXPECT_EQ(in.word_spacing, 2);
             EXPECT_EQ(in.leading, 3);
             EXPECT_EQ(in.rise, 4);
             // The render mode is cut to a whole number, not rounded: 7.9 becomes 7.
             EXPECT_EQ(in.render_mode, 7);
         }},
        {"Tf with a name and without", "/F1 9 Tf 14 Tf",
         [](const Interp& in) {
             EXPECT_EQ(in.font_name, "F1");
             // In "14 Tf" the number stands where the name belongs and the size after it is
             // absent, so the size becomes 0 while the earlier name stays.
             EXPECT_EQ(in.font_size, 0);
         }},
        {"TD sets the leading, T* moves by it", "BT 10 20 TD T*",
         [](const Interp& in) {
             // TD stores its vertical move with the sign turned, so 20 gives a leading of −20. T*
             // moves by minus the leading, another 20 up, which takes y from 20 to 40.
             EXPECT_EQ(in.leading, -20);
             EXPECT_EQ(in.tm, geom::Affine::translate(10, 40));
             EXPECT_EQ(in.tlm, in.tm);
         }},
        {"Tm then BT resets the matrices", "2 0 0 2 5 5 Tm BT",
         [](const Interp& in) { EXPECT_EQ(in.tm, geom::Affine::identity()); }},
        {"' shows its last operand after a line", "/F1 10 Tf BT 10 TL 1 2 (Hi) '",
         [](const Interp& in) {
             ASSERT_EQ(in.frags.size(), 1u);
             EXPECT_EQ(in.frags[0].text, "Hi");
             // The line move comes before the text is shown: from y 0 after BT, a leading of 10
             // puts the string at −10. The numbers 1 and 2 before it are ignored.
             EXPECT_EQ(in.frags[0].y, -10);
         }},
        {"the double quote with only a string sets both spacings to 0", "/F1 10 Tf 5 Tw 5 Tc BT (Hi) \"",
         [](const Interp& in) {
             EXPECT_EQ(in.word_spacing, 0);
             EXPECT_EQ(in.char_spacing, 0);
             ASSERT_EQ(in.frags.size(), 1u);
             EXPECT_EQ(in.frags[0].text, "Hi");
         }},
        {"TJ moves by its numbers at the font size", "/F1 10 Tf BT [(A) -500 (B)] TJ",
         [](const Interp& in) {
             ASSERT_EQ(in.frags.size(), 2u);
             // Numbers in the array are thousandths of the font size and are subtracted: −500 at
             // size 10 opens a gap of 500 / 1000 × 10 = 5 after the end of "A".
             EXPECT_DOUBLE_EQ(in.frags[1].x - in.frags[0].x - in.frags[0].width, 5);
         }},
        {"Tj without a string shows nothing", "/F1 10 Tf BT 5 Tj [(A)] Tj", [](const Interp& in) { EXPECT_TRUE(in.frags.empty()); }},
    };
    run_cases(cases);
}

TEST(PdfInterp, ShadingsPaintInsideTheClip) {
    struct Case {
        const char* name;
        std::string content;
        std::size_t objects;
    };
    // A shading has no outline of its own. The clip supplies the shape to fill, so without one
    // nothing can be painted even though the name is found.
    const std::vector<Case> cases = {
        {"no clip, nothing", "/Ax sh", 0},
        {"a missing shading", "0 0 100 100 re W n /None sh", 0},
        {"not a name", "0 0 100 100 re W n 5 sh", 0},
        {"the clip rectangle with the gradient", "0 0 100 100 re W n /Ax sh", 1},
    };
    for (const Case& c : cases) {
        Fixture f;
        run(*f, c.content);
        EXPECT_EQ(f->objects.size(), c.objects) << c.name;
    }
    Fixture f;
    // Both shadings are painted under one clip, so "sh" must leave the clip in place for the next
    // operator.
    run(*f, "0 0 100 100 re W n /Ax sh /Rad sh");
    ASSERT_EQ(f->objects.size(), 2u);
    // The clip rectangle has become the painted path itself, and the object carries no separate
    // clip.
    EXPECT_FALSE(f->objects[0].clip);
    EXPECT_EQ(points(path_at(*f, 0).anchors),
              (std::vector<geom::Point>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    const auto* lin = std::get_if<document::FillStyle::Linear>(&path_at(*f, 0).fill->kind);
    ASSERT_TRUE(lin);
    // Object 4's function names neither C0 nor C1. The gradient then runs from this light grey to
    // the dark colour checked next.
    EXPECT_EQ(lin->a.to_srgba_unmultiplied(), (std::array<std::uint8_t, 4>{200, 200, 200, 255}));
    EXPECT_EQ(lin->b.to_srgba_unmultiplied(), (std::array<std::uint8_t, 4>{40, 40, 60, 255}));
    EXPECT_EQ(lin->geom->end, (geom::Point{100, 0}));
    const auto* rad = std::get_if<document::FillStyle::Radial>(&path_at(*f, 1).fill->kind);
    ASSERT_TRUE(rad);
    // The outer radius in object 5 is 0 and is raised to 0.1, so the gradient keeps some extent
    // around its centre.
    EXPECT_DOUBLE_EQ(rad->geom->radius, 0.1);
    EXPECT_EQ(rad->geom->center, (geom::Point{50, 50}));
    EXPECT_EQ(rad->a, rgb(1, 0, 0));
}

TEST(PdfInterp, XObjectsAndTextClips) {
    struct Case {
        const char* name;
        std::string content;
        std::size_t images, groups;
    };
    // In the last case the one image counted is the one after Q. The image drawn while the text
    // clip is in force adds nothing, whereas the form drawn there still yields its group.
    const std::vector<Case> cases = {
        {"an image", "/Im0 Do", 1, 0},
        {"a form", "/Fm0 Do", 0, 1},
        {"a direct stream is skipped", "/Direct Do", 0, 0},
        {"a missing name", "/Nope Do (Im0) Do", 0, 0},
        {"after clipping text an image waits for Q; a form does not",
         "q 7 Tr BT /F1 10 Tf (x) Tj ET /Im0 Do /Fm0 Do Q /Im0 Do", 1, 1},
    };
    for (const Case& c : cases) {
        Fixture f;
        run(*f, c.content);
        std::size_t images = 0, groups = 0;
        for (const Produced& p : f->objects) {
            images += p.object.get_if<document::ImageObject>() != nullptr;
            groups += p.object.get_if<Group>() != nullptr;
        }
        EXPECT_EQ(images, c.images) << c.name;
        EXPECT_EQ(groups, c.groups) << c.name;
    }
}

TEST(PdfInterp, SavedStatesAreCapped) {
    // Deeper "q" are ignored, and so are the "Q" that match them.
    const std::size_t extra = 44;
    std::string content;
    for (std::size_t i = 0; i < max_saved_states + extra; ++i) content += "q ";
    // The move is written after all the saves, so each state on the stack holds the identity
    // matrix and a Q that really restores shows at once in the matrix.
    content += "1 0 0 1 5 5 cm ";
    for (std::size_t i = 0; i < extra; ++i) content += "Q ";
    Fixture f;
    run(*f, content);
    EXPECT_EQ(f->stack.size(), max_saved_states);
    // The 44 Qs were used up by the 44 saves beyond the cap. Had they popped real states, the
    // translation would be gone and the stack 44 shorter.
    EXPECT_EQ(f->gs.ctm, geom::Affine::translate(5, 5));
    run(*f, "Q");
    EXPECT_EQ(f->stack.size(), max_saved_states - 1);
    EXPECT_EQ(f->gs.ctm, geom::Affine::identity());
}

TEST(PdfInterp, RunsWholeStreamsToPageObjects) {
    Fixture f;
    // A stream ending inside "q" keeps what it painted.
    const std::string content = "q 0.5 g 0 0 10 10 re f";
    // The lone "q" is never closed. The square must be returned even so, without waiting for a
    // matching Q.
    const auto objects = run_content(*f.inputs, geom::Affine::identity(), bytes(content));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_TRUE(objects[0].get_if<VectorPath>());
    // The same operations given parsed.
    const auto ops = parse_content(bytes(content));
    EXPECT_EQ(run_ops(*f.inputs, geom::Affine::identity(), ops), objects);
}

}  // namespace
