// The Swatches and Document Colors windows' decisions: what "+ Fill" and "+ Stroke" take from
// the selection and how they name it, renaming, applying to fill and stroke, the document colour
// list, and the unsaved mark every change of either list sets.
#include "ui/windows/swatches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using document::Document;
using document::FillStyle;
using document::Swatch;
using document::VectorPath;

// Channels are given as 0-255 bytes but held as HSVA. Expected and actual colours go through the
// same conversion, so the tests can compare them exactly, without a tolerance.
color::Hsva srgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return color::Hsva::from_srgb(r, g, b); }

// The geometry is set on purpose: a swatch must drop it, and a gradient without one could not show
// that. The start colour's red of 200 is the C8 in the document colour case.
FillStyle linear() {
    FillStyle::Linear l{srgb(200, 0, 0), srgb(0, 0, 200), {}, document::LinearGeom{{1, 2}, {30, 40}}};
    return FillStyle(l);
}

FillStyle radial() {
    FillStyle::Radial r{srgb(10, 20, 30), srgb(250, 250, 250), {}, document::RadialGeom{{5, 5}, 9}};
    return FillStyle(r);
}

// An empty optional means that side of the path is off, which the add functions must tell apart
// from having no path selected.
document::Object path(std::optional<FillStyle> fill, std::optional<color::Hsva> stroke) {
    return document::Object(VectorPath::rect({0, 0}, {10, 10}, std::move(fill), stroke, 1));
}

// Names come out in list order, so comparing against this checks positions as well as spelling.
std::vector<std::string> names(const ui::Shell& s) {
    std::vector<std::string> out;
    for (const Swatch& w : s.swatches) out.push_back(w.name);
    return out;
}

// A selected path decides alone: if it has no fill, nothing is added, and the current fill is not
// used as a fallback. The current fill counts only when nothing is selected.
TEST(Swatches, FillSwatchesTakeThePrimaryPathsFillOrTheCurrentOne) {
    struct Case {
        const char* name;
        std::optional<FillStyle> path_fill;  // used when `selected`
        bool selected;
        std::optional<FillStyle> current;
        std::optional<FillStyle> stored;  // none: nothing added
    };
    // The expected gradients are the same ones with only the geometry reset, so a swatch that also
    // lost its colours would fail the comparison.
    FillStyle linear_default = linear();
    std::get<FillStyle::Linear>(linear_default.kind).geom.reset();
    FillStyle radial_default = radial();
    std::get<FillStyle::Radial>(radial_default.kind).geom.reset();
    const Case cases[] = {
        {"a solid path", FillStyle::solid(srgb(1, 2, 3)), true, std::nullopt, FillStyle::solid(srgb(1, 2, 3))},
        {"a path without fill adds nothing even with a current fill", std::nullopt, true,
         FillStyle::solid(srgb(9, 9, 9)), std::nullopt},
        {"nothing selected: the current fill", std::nullopt, false, FillStyle::solid(srgb(9, 9, 9)),
         FillStyle::solid(srgb(9, 9, 9))},
        {"nothing selected and no current fill", std::nullopt, false, std::nullopt, std::nullopt},
        {"a linear gradient loses its placement", linear(), true, std::nullopt, linear_default},
        {"a radial gradient loses its placement", radial(), true, std::nullopt, radial_default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        // The path is on the page in the unselected cases too, which shows that selection decides
        // and not mere presence.
        d.push_object(path(c.path_fill, std::nullopt));
        if (c.selected) d.select_only(0);
        // Set after selecting, so the case's value stands whatever selecting does to the current
        // fill.
        d.current_fill = c.current;
        ui::Shell shell;
        EXPECT_EQ(ui::add_fill_swatch(shell, d), c.stored.has_value());
        // The return value, the unsaved mark and the list must agree: an add that finds nothing
        // leaves the shell unmarked.
        EXPECT_EQ(shell.unsaved, c.stored.has_value());
        if (c.stored) {
            // Must be an ASSERT, since the next line indexes the list and would read out of bounds
            // if it were empty.
            ASSERT_EQ(shell.swatches.size(), 1u);
            EXPECT_EQ(shell.swatches[0], (Swatch{"Fill", *c.stored}));
        } else {
            EXPECT_TRUE(shell.swatches.empty());
        }
    }
}

// A taken name gets the next free number starting at 2, so three fills become Fill, Fill 2 and
// Fill 3. Stroke is a different base name and starts again without a number.
TEST(Swatches, RepeatedAddsAreNamedOneAfterAnother) {
    Document d;
    d.current_fill = FillStyle::solid(srgb(5, 5, 5));
    ui::Shell shell;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ui::add_fill_swatch(shell, d));
    ASSERT_TRUE(ui::add_stroke_swatch(shell, d));
    ASSERT_TRUE(ui::add_stroke_swatch(shell, d));
    EXPECT_EQ(names(shell), (std::vector<std::string>{"Fill", "Fill 2", "Fill 3", "Stroke", "Stroke 2"}));
    // Only names have to be unique. Adding an equal fill again still makes a new swatch, unlike
    // document colours, where a repeat is refused.
    EXPECT_EQ(shell.swatches[0].fill, shell.swatches[2].fill);
}

TEST(Swatches, StrokeSwatchesTakeAStrokeThatIsOn) {
    struct Case {
        const char* name;
        bool selected;
        std::optional<color::Hsva> path_stroke;  // none: the path's stroke is off
        std::optional<color::Hsva> current;
        std::optional<color::Hsva> stored;
    };
    // The first two cases give the path and the document different strokes, so taking the current
    // stroke by mistake would show up as (1, 1, 1).
    const Case cases[] = {
        {"a stroked path", true, srgb(0, 128, 0), srgb(1, 1, 1), srgb(0, 128, 0)},
        {"a path with its stroke off adds nothing", true, std::nullopt, srgb(1, 1, 1), std::nullopt},
        {"nothing selected: the current stroke", false, std::nullopt, srgb(7, 8, 9), srgb(7, 8, 9)},
        {"nothing selected and no current stroke", false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        d.push_object(path(std::nullopt, c.path_stroke));
        if (c.selected) d.select_only(0);
        d.current_stroke = c.current;
        ui::Shell shell;
        EXPECT_EQ(ui::add_stroke_swatch(shell, d), c.stored.has_value());
        // A stroke colour is stored as a solid fill, so both kinds of swatch share one type and
        // either can later be applied to a fill or a stroke.
        if (c.stored) EXPECT_EQ(shell.swatches, (std::vector<Swatch>{{"Stroke", FillStyle::solid(*c.stored)}}));
        else EXPECT_TRUE(shell.swatches.empty());
    }
}

// The typed name is trimmed, a blank one becomes Untitled, and the result is then made unique
// against the other swatches. The return value and the unsaved mark follow the final name, not
// what was typed.
TEST(Swatches, RenamingKeepsNamesUnique) {
    struct Case {
        std::size_t index;
        const char* typed;
        std::vector<std::string> after;
        bool changed;
    };
    // Two spaces at index 0 trim to nothing and become Untitled, which index 2 holds, so the
    // result is Untitled 2. An empty name at index 2 also gives Untitled, but that is its own
    // name, so nothing changes.
    const Case cases[] = {
        {0, "Blue", {"Blue 2", "Blue", "Untitled"}, true},
        {0, "Red", {"Red", "Blue", "Untitled"}, false},  // its own name stays
        {0, "  ", {"Untitled 2", "Blue", "Untitled"}, true},
        {2, "", {"Red", "Blue", "Untitled"}, false},
        {1, "  Green ", {"Red", "Green", "Untitled"}, true},
        {3, "Gone", {"Red", "Blue", "Untitled"}, false},  // the swatch disappeared meanwhile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " to '" << c.typed << "'");
        ui::Shell shell;
        for (const char* n : {"Red", "Blue", "Untitled"}) shell.swatches.push_back({n, FillStyle::solid(srgb(0, 0, 0))});
        EXPECT_EQ(ui::rename_swatch(shell, c.index, c.typed), c.changed);
        EXPECT_EQ(names(shell), c.after);
        EXPECT_EQ(shell.unsaved, c.changed);
    }
}

// The steps share one document and their order matters: the refused gradient stroke is checked
// against the colour that the solid swatch set just before.
TEST(Swatches, ApplyingReachesFillOrStrokeAndGradientsOfferNoStroke) {
    const Swatch solid{"S", FillStyle::solid(srgb(200, 10, 10))};
    const Swatch gradient{"G", linear()};
    EXPECT_TRUE(ui::offers_stroke(solid));
    EXPECT_FALSE(ui::offers_stroke(gradient));
    EXPECT_FALSE(ui::offers_stroke(Swatch{"R", radial()}));

    Document d;
    d.push_object(path(FillStyle::solid(srgb(1, 1, 1)), srgb(2, 2, 2)));
    d.select_only(0);
    ui::apply_swatch_fill(d, gradient);
    // Applying a gradient swatch gives the path its colours but no geometry, because the swatch's
    // placement belongs to another shape.
    FillStyle placed = linear();
    std::get<FillStyle::Linear>(placed.kind).geom.reset();
    EXPECT_EQ(d.objects[0].get_if<VectorPath>()->fill, placed);
    EXPECT_TRUE(ui::apply_swatch_stroke(d, solid));
    EXPECT_EQ(d.objects[0].get_if<VectorPath>()->stroke, srgb(200, 10, 10));
    EXPECT_FALSE(ui::apply_swatch_stroke(d, gradient));
    // Still the solid swatch's colour, so a refused apply leaves the stroke as it was instead of
    // clearing it.
    EXPECT_EQ(d.objects[0].get_if<VectorPath>()->stroke, srgb(200, 10, 10));

    Document empty;  // nothing selected: the swatch becomes the current fill
    ui::apply_swatch_fill(empty, solid);
    EXPECT_EQ(empty.current_fill, solid.fill);
}

TEST(Swatches, DeletingRemovesThatSwatchOnly) {
    ui::Shell shell;
    for (const char* n : {"A", "B", "C"}) shell.swatches.push_back({n, FillStyle::solid(srgb(0, 0, 0))});
    // Index 3 equals the list size, the first invalid index. The refusal comes before the real
    // delete so that the unsaved mark is still false and can be checked.
    EXPECT_FALSE(ui::delete_swatch(shell, 3));
    EXPECT_FALSE(shell.unsaved);
    EXPECT_TRUE(ui::delete_swatch(shell, 1));
    EXPECT_EQ(names(shell), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(shell.unsaved);
}

// Unlike a fill swatch, a document colour comes only from a selected path, and a gradient is
// reduced to its start colour.
TEST(DocumentColors, AddsThePrimaryPathsColourOnceAndOpaque) {
    struct Case {
        const char* name;
        std::optional<FillStyle> fill;
        bool selected;
        std::optional<std::uint32_t> added;
    };
    color::Hsva translucent = srgb(0x12, 0x34, 0x56);
    // An alpha of 0.4 must not reach the entry: the low byte stays FF, so this gives the same
    // 0x123456FF as the opaque case.
    translucent.a = 0.4f;
    const Case cases[] = {
        {"a solid fill", FillStyle::solid(srgb(0x12, 0x34, 0x56)), true, 0x123456FFu},
        {"a translucent fill comes in opaque", FillStyle::solid(translucent), true, 0x123456FFu},
        {"a gradient gives its start colour", linear(), true, 0xC80000FFu},
        {"a path without fill", std::nullopt, true, std::nullopt},
        {"nothing selected", FillStyle::solid(srgb(1, 1, 1)), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        d.push_object(path(c.fill, std::nullopt));
        if (c.selected) d.select_only(0);
        // A current fill is present in each case, so the unselected one would add (3, 3, 3) if the
        // function fell back to it.
        d.current_fill = FillStyle::solid(srgb(3, 3, 3));
        ui::Shell shell;
        EXPECT_EQ(ui::add_document_color(shell, d), c.added.has_value());
        // False in all cases, either because the colour is already listed or because there is
        // still nothing to take. The list and mark are checked afterwards, so they also cover this
        // second call.
        EXPECT_FALSE(ui::add_document_color(shell, d));  // the same colour again
        EXPECT_EQ(shell.doc_colors, c.added ? std::vector<std::uint32_t>{*c.added} : std::vector<std::uint32_t>{});
        EXPECT_EQ(shell.unsaved, c.added.has_value());
    }
}

TEST(DocumentColors, RemovingClearingAndApplying) {
    ui::Shell shell;
    shell.doc_colors = {0x112233FFu, 0x445566FFu, 0x778899FFu};
    EXPECT_FALSE(ui::remove_document_color(shell, 3));
    EXPECT_FALSE(shell.unsaved);
    EXPECT_TRUE(ui::remove_document_color(shell, 1));
    EXPECT_EQ(shell.doc_colors, (std::vector<std::uint32_t>{0x112233FFu, 0x778899FFu}));
    EXPECT_TRUE(shell.unsaved);
    // Reset so that the next check sees the mark set by clearing and not the one left by the
    // removal.
    shell.unsaved = false;
    EXPECT_TRUE(ui::clear_document_colors(shell));
    EXPECT_TRUE(shell.doc_colors.empty());
    EXPECT_TRUE(shell.unsaved);
    shell.unsaved = false;
    // The list is already empty, so clearing it is no change and must not mark the document
    // unsaved.
    EXPECT_FALSE(ui::clear_document_colors(shell));
    EXPECT_FALSE(shell.unsaved);

    // An entry goes back to the colour it was made from.
    EXPECT_EQ(ui::entry_fill(0x445566FFu), FillStyle::solid(srgb(0x44, 0x55, 0x66)));
    // Entries are packed with red in the top byte, then green, blue and an alpha of FF: 44, 55, 66
    // becomes 0x445566FF.
    EXPECT_EQ(ui::opaque_entry(srgb(0x44, 0x55, 0x66)), 0x445566FFu);
}

}  // namespace
