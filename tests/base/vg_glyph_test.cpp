// Glyph runs in the scene and through the Cairo renderer, on fonts built in the test: every
// non-empty glyph is the square x 50..450, y 0..700 in a 1000-unit em.
#include "base/vg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "font_builder.h"

namespace {

using geom::Affine;

struct Px {
    int r, g, b, a;
};

// Each pixel is a native-endian 32-bit word with alpha in the top byte, then red, green and blue,
// so shifting gives the same channels on either byte order. memcpy reads the word without needing
// the byte buffer to be aligned. Rows are `stride` bytes apart, and the coordinates must lie
// inside the raster.
Px pixel(const vg::Raster& r, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, r.pixels.data() + std::size_t(y) * r.stride + std::size_t(x) * 4, 4);
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), int(v >> 24)};
}

const vg::Color kWhite{1, 1, 1, 1};
const vg::Color kBlack{0, 0, 0, 1};

// Ids start at 2^30 + 1 and are not reused. The counter has no lock, so it is for one thread.
std::uint64_t fresh_id() {
    static std::uint64_t next = 1u << 30;
    return ++next;
}

// Takes the bytes over into a shared, read-only buffer and gives the reference an id of its own.
// Two calls with equal bytes therefore yield two different fonts, which the face cache test relies
// on.
vg::FontRef font_ref(fontfix::Bytes bytes, std::uint32_t index = 0) {
    return {std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), fresh_id(), index};
}

fontfix::FontRecipe square_recipe() {
    fontfix::FontRecipe s;
    s.glyphs = fontfix::basic_glyphs();
    return s;
}

vg::FontRef square_font() { return font_ref(fontfix::build_font(square_recipe())); }

vg::RenderTarget target(int w, int h) { return {w, h, kWhite, {}}; }

geom::BezPath rect(double x0, double y0, double x1, double y1) {
    return geom::rect_path({x0, y0, x1, y1});
}

}  // namespace

// append puts the outer transform on the left, so the run's own transform applies first: the glyph
// at (3, 4) goes to (4, 6) and then, doubled, to (8, 12). The stored glyph positions stay as
// recorded.
TEST(VgScene, GlyphRunsAreRecordedAndMovedByAppend) {
    vg::Scene s;
    const vg::FontRef f = square_font();
    s.glyph_run(f, 12, Affine::identity(), kBlack, std::nullopt, {});
    EXPECT_TRUE(s.empty()) << "a run without glyphs records nothing";
    s.glyph_run(f, 12, Affine::translate(1, 2), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 3, 4}});
    vg::Scene page;
    page.append(s, Affine::scale(2));
    ASSERT_EQ(page.commands().size(), 1u);
    const auto& run = std::get<vg::GlyphRunCmd>(page.commands()[0]);
    EXPECT_EQ(run.transform, Affine::scale(2) * Affine::translate(1, 2));
    EXPECT_EQ(run.font, f);
    EXPECT_EQ(run.glyphs, (std::vector<vg::Glyph>{{1, 3, 4}}));
}

// Twelve stops are pushed at 0/11 to 11/11. Slot 9 still holds 9/11 at the end, so the surplus
// ones did not overwrite it.
TEST(VgScene, StopListsHoldTenAndDropTheRest) {
    vg::Stops stops;
    for (int i = 0; i < 12; ++i) stops.push({float(i) / 11, kBlack});
    EXPECT_EQ(stops.size(), vg::Stops::capacity);
    EXPECT_FLOAT_EQ(stops[9].offset, 9.0f / 11);
    EXPECT_EQ((vg::Stops{{0, kBlack}, {1, kWhite}}).size(), 2u);
    // The lists share their first stop, so the number of stops in use has to take part in the
    // comparison.
    EXPECT_NE((vg::Stops{{0, kBlack}}), (vg::Stops{{0, kBlack}, {1, kWhite}}));
}

TEST(VgGlyphs, FilledGlyphCoversItsOutline) {
    // Size 100: the square spans x 5..45 and y −70..0 around the glyph origin.
    vg::Scene s;
    s.glyph_run(square_font(), 100, Affine::translate(10, 90), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 0}});
    // Moved by (10, 90), the square covers x 15..55 and y 20..90. The samples sit just inside two
    // opposite corners and then just outside each of the four sides.
    const vg::Raster r = vg::render_to_raster(s, target(80, 100));
    EXPECT_EQ(pixel(r, 35, 55).r, 0);
    EXPECT_EQ(pixel(r, 16, 21).r, 0);
    EXPECT_EQ(pixel(r, 54, 88).r, 0);
    EXPECT_EQ(pixel(r, 13, 55).r, 255);  // left of the square
    EXPECT_EQ(pixel(r, 56, 55).r, 255);  // right of it
    EXPECT_EQ(pixel(r, 35, 18).r, 255);  // above
    EXPECT_EQ(pixel(r, 35, 91).r, 255);  // below the baseline
}

TEST(VgGlyphs, PositionsSizeAndTransformPlaceEachGlyph) {
    vg::Scene s;
    // Two glyphs 50 units apart at size 20 under a scale of 2: squares 16 px wide, 28 px high.
    s.glyph_run(square_font(), 20, Affine::scale(2), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 20}, {4, 25, 20}});
    const vg::Raster r = vg::render_to_raster(s, target(100, 50));
    // On the raster the squares are x 2..18 and x 52..68, both y 12..40. The run's transform
    // scales the glyph positions as well as the outlines, which is why 25 units become 50 pixels.
    EXPECT_EQ(pixel(r, 10, 30).r, 0);
    EXPECT_EQ(pixel(r, 60, 30).r, 0);
    EXPECT_EQ(pixel(r, 35, 30).r, 255);  // between the two
    EXPECT_EQ(pixel(r, 10, 8).r, 255);   // above the 28 px
}

TEST(VgGlyphs, OutlineRunsStrokeInsteadOfFilling) {
    vg::Scene s;
    vg::Stroke outline;
    // The width is in the run's units, not the font's. Two pixels centred on x 15 cover all of
    // column 15, while 2/1000 of an em at size 100 would be only 0.2 pixels and leave the edge
    // nearly white.
    outline.width = 2;
    s.glyph_run(square_font(), 100, Affine::translate(10, 90), kBlack, outline, std::vector<vg::Glyph>{{1, 0, 0}});
    const vg::Raster r = vg::render_to_raster(s, target(80, 100));
    EXPECT_EQ(pixel(r, 35, 55).r, 255) << "the inside stays empty";
    EXPECT_LT(pixel(r, 15, 55).r, 128) << "the left edge at x 15 is stroked";
    EXPECT_LT(pixel(r, 35, 20).r, 128) << "the top edge at y 20 is stroked";
}

TEST(VgGlyphs, GlyphsAreDrawnUnhinted) {
    // At size 10.5 the square's edges fall inside pixels: x 0.525 and 4.725, top at y −7.35.
    // Hinted glyphs would snap them to pixel edges.
    vg::Scene s;
    s.glyph_run(square_font(), 10.5, Affine::translate(2, 10), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 0}});
    const vg::Raster r = vg::render_to_raster(s, target(10, 12));
    // Row 2 is covered by 0.35, which leaves about 255 × 0.65 = 166, and column 2 by 0.475, which
    // leaves about 134. An edge snapped to the pixel grid would give 0 or 255, outside the 40 to
    // 215 window.
    const int top = pixel(r, 4, 2).r;   // row 2 holds the top edge (y 2.65)
    const int left = pixel(r, 2, 6).r;  // column 2 holds the left edge (x 2.525)
    const int inside = pixel(r, 4, 6).r;
    EXPECT_EQ(inside, 0);
    EXPECT_GT(top, 40);
    EXPECT_LT(top, 215);
    EXPECT_GT(left, 40);
    EXPECT_LT(left, 215);
}

TEST(VgGlyphs, UnusableRunsDrawNothingAndLeaveTheRestOfTheFrame) {
    // A face whose glyph 2 claims 256 contours in 34 bytes: FreeType cannot load it.
    std::vector<fontfix::Table> tables = fontfix::font_tables(square_recipe());
    fontfix::Bytes* glyf = nullptr;
    fontfix::Bytes* loca = nullptr;
    // The binding is by reference, so the pointers reach into `tables` itself and the later patch
    // lands in the font. They hold only while the vector is not resized.
    for (auto& [tag, data] : tables) {
        if (tag == "glyf") glyf = &data;
        if (tag == "loca") loca = &data;
    }
    ASSERT_TRUE(glyf && loca);
    // The glyph offsets are read as four-byte big-endian entries, so glyph 2 has its entry at byte
    // 8. A glyph's data begins with its contour count, and that is what gets overwritten at this
    // offset.
    const std::size_t at = std::size_t((*loca)[8]) << 24 | std::size_t((*loca)[9]) << 16 |
                           std::size_t((*loca)[10]) << 8 | (*loca)[11];
    fontfix::set16(*glyf, at, 0x0100);
    const vg::FontRef broken = font_ref(fontfix::build_sfnt(tables));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    vg::Scene s;
    // Glyph 2 would cover x 1..9 and glyph 1, ten units on, covers x 11..19. One failing glyph
    // must not take the rest of its run with it.
    s.glyph_run(broken, 20, Affine::translate(0, 20), kBlack, std::nullopt, std::vector<vg::Glyph>{{2, 0, 0}, {1, 10, 0}});
    s.glyph_run(font_ref({1, 2, 3, 4, 5}), 20, Affine::translate(30, 20), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 0}});
    s.glyph_run(square_font(), 0, Affine::translate(30, 20), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 0}});
    s.glyph_run(square_font(), nan, Affine::translate(30, 20), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 0}});
    // Here the face and size are good and the glyphs are not: one has a position that is not a
    // number, the other an id the font does not have.
    s.glyph_run(square_font(), 20, Affine::translate(30, 20), kBlack, std::nullopt,
                std::vector<vg::Glyph>{{1, nan, 0}, {999, 0, 0}});
    s.glyph_run(square_font(), 20, Affine::scale(0), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 0}});
    // The same font, size and place as a usable run, covering x 31..39 and y 6..20. It must still
    // draw after everything above has failed.
    s.glyph_run(square_font(), 20, Affine::translate(30, 20), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 0}});
    s.fill(vg::FillRule::NonZero, {}, kBlack, std::nullopt, rect(60, 0, 70, 10));
    const vg::Raster r = vg::render_to_raster(s, target(80, 30));
    EXPECT_EQ(pixel(r, 2, 15).r, 255) << "the unloadable glyph is left out";
    EXPECT_EQ(pixel(r, 15, 15).r, 0) << "its neighbour in the run is drawn";
    EXPECT_EQ(pixel(r, 35, 15).r, 0) << "a good run after the bad ones is drawn";
    EXPECT_EQ(pixel(r, 65, 5).r, 0) << "the frame goes on after them";
}

TEST(VgGlyphs, RendererKeepsABoundedSetOfFaces) {
    const fontfix::Bytes bytes = fontfix::build_font(square_recipe());
    vg::CairoRenderer renderer;
    vg::Scene s;
    // Every turn makes a new font id from the same bytes, so a single frame asks for 100 faces,
    // more than the 64 the renderer may keep.
    for (int i = 0; i < 100; ++i)
        s.glyph_run(font_ref(bytes), 10, Affine::translate(i % 10, 10), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 0}});
    renderer.render(s, target(20, 20));
    EXPECT_LE(renderer.cached_faces(), 64u);
    EXPECT_GT(renderer.cached_faces(), 0u);

    // Faces no frame has used for a while are dropped.
    const vg::FontRef kept = square_font();
    // The shift by i % 7 makes each scene differ from the one before. Equal scenes in a row would
    // be skipped as unchanged and no frames would pass for the old faces to age.
    for (int i = 0; i < 300; ++i) {
        vg::Scene frame;
        frame.glyph_run(kept, 10, Affine::translate(i % 7, 10), kBlack, std::nullopt, std::vector<vg::Glyph>{{1, 0, 0}});
        renderer.render(frame, target(20, 20));
    }
    EXPECT_EQ(renderer.cached_faces(), 1u);
}

TEST(VgGlyphs, SystemFontDrawsText) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FILE* f = std::fopen(path, "rb");
    if (!f) GTEST_SKIP() << "DejaVu Sans is not installed";
    fontfix::Bytes bytes;
    unsigned char buf[65536];
    // Reads in blocks until fread returns 0, which happens at the end of the file and also on a
    // read error.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    vg::Scene s;
    // Glyph 36 is 'A' in DejaVu Sans.
    s.glyph_run(font_ref(std::move(bytes)), 40, Affine::translate(5, 40), kBlack, std::nullopt, std::vector<vg::Glyph>{{36, 0, 0}});
    const vg::Raster r = vg::render_to_raster(s, target(40, 50));
    int dark = 0;
    // Only pixels darker than 100 count, so faint antialiased edges alone cannot pass for a drawn
    // letter. The baseline is at y 40, and 'A' has nothing reaching down to row 45.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x) dark += pixel(r, x, y).r < 100;
    EXPECT_GT(dark, 40);
    EXPECT_EQ(pixel(r, 20, 45).r, 255) << "nothing below the baseline";
}
