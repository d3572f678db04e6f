// Placing objects made in one step: type clicks, pasted text, frames, tables, images, drawings.
#include <gtest/gtest.h>

#include "model/document.h"
#include "tools/place.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;
using document::TableObject;
using document::TextObject;
using document::VectorPath;
using geom::Affine;

// The rectangle is filled but has no stroke, because the stroke argument is empty. Its two corner
// points give its bounds directly, which lets the tests below work out expected positions by hand.
Object square(double x0, double y0, double x1, double y1) {
    return VectorPath::rect({x0, y0}, {x1, y1}, document::FillStyle::solid({}), std::nullopt, 1);
}

// The text uses font 0 and size 20, unlike the 3 and 18 of styled_page, and its origin sits
// exactly at (x, y).
TextObject text_at(const char* s, double x, double y) {
    TextObject t;
    t.content = richtext::RichText::plain(s, 0, 20, {});
    t.xform = Affine::translate(x, y);
    return t;
}

// These values reach the placed objects, so the tests compare against them literally. Clicked and
// pasted texts take the size 18, while frames and table cells are expected at 16 and take only the
// font and the colour from here.
Document styled_page() {
    Document d;
    d.current_font = 3;
    d.current_text_size = 18;
    d.current_text_color = color::Hsva{0.25f, 1, 1, 1};
    return d;
}

// Each case gets a fresh document, one click through place_text, and then a check of the object
// count, the edited text, the selection, the primary and the caret together, since a click has to
// keep all of them in step.
TEST(TypeClick, FindsItsTargetAndPutsTheCaret) {
    struct Case {
        const char* what;
        std::vector<Object> objects;  // the text being edited, if any, is object 0 when `editing`
        bool editing;
        geom::Point click;
        std::size_t count;   // objects afterwards
        std::size_t target;  // index of the edited text afterwards
        std::size_t caret;
        bool on_path;
    };
    // In the second case the caret lands at 5, the length of "Hello". In the fourth the empty text
    // at index 0 is removed, so the square slides down to 0 and the new text becomes index 1,
    // leaving the count at 2. In the last the click at x = 52.5 is 2.5 points outside the edge at
    // x = 50, which is within 3.
    const Case cases[] = {
        {"empty space starts a text", {square(0, 0, 10, 10)}, false, {200, 200}, 2, 1, 0, false},
        {"a text is edited with the caret at its end", {Object(text_at("Hello", 100, 100))}, false, {101, 99}, 1, 0,
         5, false},
        {"a path becomes text on it, in its place", {square(0, 0, 50, 50), square(300, 300, 310, 310)}, false,
         {20, 20}, 2, 0, 0, true},
        {"an empty text being edited goes first", {Object(text_at("", 100, 100)), square(0, 0, 50, 50)}, true,
         {300, 300}, 2, 1, 0, false},
        {"a path within 3 points of its outline", {square(0, 0, 50, 50)}, false, {52.5, 20}, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = styled_page();
        for (const Object& o : c.objects) d.push_object(o);
        if (c.editing) d.edit_text = 0;
        // Read before the click, because a new text must carry the number that was next at that
        // moment.
        const std::uint32_t seq = d.next_seq;
        tools::place_text(d, c.click.x, c.click.y);
        ASSERT_EQ(d.objects.size(), c.count);
        EXPECT_EQ(d.edit_text, c.target);
        EXPECT_EQ(d.selection, (std::vector<std::size_t>{c.target}));
        EXPECT_EQ(d.primary, c.target);
        EXPECT_EQ(d.caret, c.caret);
        const auto* t = d.objects[c.target].get_if<TextObject>();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->path.has_value(), c.on_path);
        // Only the "Hello" case ends with a caret other than 0, so this condition picks out the
        // cases where a text was newly made.
        if (c.caret == 0) {
            // A new text: the current font, size and colour, with a seq of its own.
            EXPECT_EQ(t->content, richtext::RichText::plain("", 3, 18, color::Hsva{0.25f, 1, 1, 1}));
            EXPECT_EQ(t->seq, seq);
            // A text on a path is left out here, as its position isn't simply a translation to the
            // click.
            if (!c.on_path) {
                EXPECT_EQ(t->xform, Affine::translate(c.click.x, c.click.y));
            }
        }
    }
}

TEST(TypeClick, NewTextsTakeThePagesEmbeddedFont) {
    Document d = styled_page();
    d.current_embedded = 2;
    const TextObject t = tools::new_text(d, std::nullopt, 5, 6);
    // Asserted rather than expected, because the loop below reads paragraphs[0].
    ASSERT_EQ(t.content.paragraphs.size(), 1u);
    for (const auto& r : t.content.paragraphs[0].runs) EXPECT_EQ(r.embedded, 2u);
}

TEST(PasteText, TrailingBreaksGoAndBlankTextMakesNothing) {
    struct Case {
        const char* pasted;
        std::optional<std::string> text;
    };
    // Only breaks at the very end are cut. In the last case the final newline goes, but the inner
    // one and the spaces at both ends stay. Text of nothing but spaces or breaks makes no object.
    const Case cases[] = {
        {"word\r\n", "word"}, {"   ", std::nullopt}, {"\r\n\n", std::nullopt}, {"", std::nullopt},
        {"  two\nlines  \n", "  two\nlines  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        Document d = styled_page();
        tools::paste_text(d, c.pasted, 40, 50);
        // An empty optional stands for "nothing placed", and the loop moves on before objects[0]
        // is read.
        if (!c.text) {
            EXPECT_TRUE(d.objects.empty());
            continue;
        }
        ASSERT_EQ(d.objects.size(), 1u);
        const auto* t = d.objects[0].get_if<TextObject>();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->content.plain_text(), *c.text);
        EXPECT_EQ(t->font(), 3u);
        EXPECT_EQ(t->size(), 18);
        EXPECT_EQ(t->xform, Affine::translate(40, 50));
        EXPECT_EQ(d.selection, (std::vector<std::size_t>{0}));
        EXPECT_FALSE(d.edit_text) << "pasting starts no editing";
    }
}

TEST(PlaceParagraph, BoxAtLeast24AtTheTopLeftCorner) {
    struct Case {
        const char* what;
        double x0, y0, x1, y1;
        double x, y, w, h;
    };
    // The position is the smaller x and y of the two drag ends and the size is their distance,
    // raised to 24 where it is less. Dragging from (300, 200) to (100, 150) gives the corner (100,
    // 150) and the size 200 x 50.
    const Case cases[] = {
        {"10 x 10 becomes 24 x 24", 100, 100, 110, 110, 100, 100, 24, 24},
        {"dragged up and left", 300, 200, 100, 150, 100, 150, 200, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = styled_page();
        const std::size_t i = tools::place_paragraph(d, c.x0, c.y0, c.x1, c.y1);
        const auto& f = *d.objects[i].get_if<ParagraphText>();
        EXPECT_EQ(f.xform, Affine::translate(c.x, c.y));
        EXPECT_EQ(f.frame.kind, document::FrameKind(document::FrameKind::Box{c.w}));
        EXPECT_EQ(f.frame.height, c.h);
        EXPECT_EQ(f.frame.column_gap, 12);
        EXPECT_EQ(f.content, richtext::RichText::plain("", 3, 16, color::Hsva{0.25f, 1, 1, 1}));
        EXPECT_EQ(f.id, 1u);
        // A frame placed alone belongs to no flow. It gets one only when a second frame joins it,
        // as the next test shows.
        EXPECT_FALSE(f.flow);
        EXPECT_EQ(d.last_placed_frame, 1u);
    }
}

TEST(PlaceParagraph, FramesDrawnInTurnAreThreaded) {
    Document d = styled_page();
    const std::size_t a = tools::place_paragraph(d, 0, 0, 100, 100);
    const std::size_t b = tools::place_paragraph(d, 200, 0, 300, 100);
    // Both frames are looked up only after the second placement, because that call also changes
    // the first frame, giving it the flow they share.
    const auto& fa = *d.objects[a].get_if<ParagraphText>();
    const auto& fb = *d.objects[b].get_if<ParagraphText>();
    ASSERT_TRUE(fa.flow);
    EXPECT_EQ(fa.flow, fb.flow);
    EXPECT_EQ(fb.id, 2u);

    // The second frame deleted: the third starts a story of its own.
    d.objects.erase(d.objects.begin() + static_cast<std::ptrdiff_t>(b));
    // Erasing straight from objects updates nothing else in the document, so last_placed_frame
    // isn't reset and this call has to cope with a frame that no longer exists.
    const std::size_t c = tools::place_paragraph(d, 400, 0, 500, 100);
    EXPECT_FALSE(d.objects[c].get_if<ParagraphText>()->flow);

    // Without joining nothing is threaded.
    Document e = styled_page();
    tools::place_paragraph_opts(e, false, 0, 0, 100, 100);
    const std::size_t f = tools::place_paragraph_opts(e, false, 0, 200, 100, 300);
    EXPECT_FALSE(e.objects[f].get_if<ParagraphText>()->flow);
}

TEST(PlaceTable, CellsSpreadOverTheDraggedBox) {
    struct Case {
        const char* what;
        std::uint32_t rows, cols;
        double x0, y0, x1, y1;
        double col, row;
        std::size_t nrows, ncols;
    };
    // Each size is the dragged length divided by the count, with a floor of 24 for columns and 22
    // for rows. In the first case 60 / 4 = 15 is raised to 24, while 90 / 3 = 30 stands. In the
    // last, zero rows and columns count as one each, so the 10 x 10 drag gives a single cell of 24
    // x 22.
    const Case cases[] = {
        {"3 x 4 dragged 60 wide: columns of 24", 3, 4, 100, 100, 160, 190, 24, 30, 3, 4},
        {"a large drag divides evenly", 2, 2, 0, 0, 300, 100, 150, 50, 2, 2},
        {"rows of at least 22, up and left", 4, 1, 100, 100, 0, 0, 100, 25, 4, 1},
        {"no rows or columns give one of each", 0, 0, 0, 0, 10, 10, 24, 22, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = styled_page();
        const std::size_t i = tools::place_table(d, c.rows, c.cols, c.x0, c.y0, c.x1, c.y1);
        const auto& t = *d.objects[i].get_if<TableObject>();
        EXPECT_EQ(t.col_widths, std::vector<double>(c.ncols, c.col));
        const double row = std::max(c.row, 22.0);
        EXPECT_EQ(t.row_heights, std::vector<double>(c.nrows, row));
        // The heights set by the drag are also recorded as the minimum heights of the rows.
        EXPECT_EQ(t.row_min, t.row_heights);
        EXPECT_TRUE(t.is_well_formed());
        EXPECT_EQ(t.xform, Affine::translate(std::min(c.x0, c.x1), std::min(c.y0, c.y1)));
        EXPECT_EQ(t.inset, 3);
        EXPECT_EQ(t.internal.color, (color::Hsva{0.25f, 1, 1, 1}));
        EXPECT_EQ(t.external, t.internal);
        EXPECT_EQ(t.cell(0, 0)->content, richtext::RichText::plain("", 3, 16, color::Hsva{0.25f, 1, 1, 1}));
        EXPECT_EQ(d.selection, (std::vector<std::size_t>{i}));
    }
}

TEST(PlaceImage, LargeImagesShrinkSmallOnesKeepTheirSize) {
    struct Case {
        std::uint32_t w, h;
        double scale;
    };
    // The longer side is brought down to the maximum of 320 and a picture is never enlarged: 640
    // gives 320 / 640 = 0.5, and 960 gives a third even though it is the height. A picture of size
    // zero keeps the scale 1.
    const Case cases[] = {{100, 50, 1}, {640, 320, 0.5}, {320, 960, 1.0 / 3}, {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Document d;
        vg::Image img;
        img.width = c.w;
        img.height = c.h;
        // Three arbitrary bytes are enough, since the extension is passed in separately and the
        // same shared buffer is expected back in the object.
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
        tools::place_image(d, img, bytes, "png", 300, 200, 320);
        const auto& o = *d.objects[0].get_if<document::ImageObject>();
        // Both axes get the same factor, so the proportions hold.
        EXPECT_NEAR(o.xform.a, c.scale, 1e-12);
        EXPECT_NEAR(o.xform.d, c.scale, 1e-12);
        const geom::Rect b = d.objects[0].bbox();
        EXPECT_NEAR((b.x0 + b.x1) / 2, 300, 1e-9);
        EXPECT_NEAR((b.y0 + b.y1) / 2, 200, 1e-9);
        EXPECT_EQ(o.data, bytes);
        EXPECT_EQ(o.ext, "png");
        EXPECT_EQ(d.selection, (std::vector<std::size_t>{0}));
    }
}

TEST(PlaceImage, ExtensionFromTheBytes) {
    const std::vector<std::uint8_t> png{0x89, 0x50, 0x4E, 0x47, 0x0D};
    // Exactly four matching bytes are enough for "png". With three, with other content or with
    // none, the answer falls back to "jpg".
    const std::vector<std::uint8_t> four{0x89, 0x50, 0x4E, 0x47};
    const std::vector<std::uint8_t> short_png{0x89, 0x50, 0x4E};
    const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_EQ(tools::image_ext(png), "png");
    EXPECT_EQ(tools::image_ext(four), "png");
    EXPECT_EQ(tools::image_ext(short_png), "jpg");
    EXPECT_EQ(tools::image_ext(jpeg), "jpg");
    EXPECT_EQ(tools::image_ext({}), "jpg");
}

TEST(PlaceSvg, ScaledToTheMaximumAndCentred) {
    // A drawing 40 wide and 20 high: enlarged ten times.
    const std::vector<VectorPath> paths{*square(10, 10, 50, 30).get_if<VectorPath>(),
                                        *square(20, 15, 30, 25).get_if<VectorPath>()};
    Document d;
    // An object already on the page shifts the placed paths to indices 1 and 2.
    d.push_object(square(0, 0, 1, 1));
    // The paths are scaled as one drawing: 400 / 40 = 10, and the centre (30, 20) of their joint
    // bounds moves to (300, 400). The outer path therefore spans 300 ± 200 across and 400 ± 100
    // down.
    tools::place_svg(d, paths, 300, 400, 400);
    ASSERT_EQ(d.objects.size(), 3u);
    const geom::Rect outer = d.objects[1].bbox();
    EXPECT_NEAR(outer.x0, 100, 1e-9);
    EXPECT_NEAR(outer.x1, 500, 1e-9);
    EXPECT_NEAR(outer.y0, 300, 1e-9);
    EXPECT_NEAR(outer.y1, 500, 1e-9);
    // The inner path keeps its place relative to the outer one: x is 300 + (20 - 30) * 10 = 200
    // and y is 400 + (15 - 20) * 10 = 350.
    const geom::Rect inner = d.objects[2].bbox();
    EXPECT_NEAR(inner.x0, 200, 1e-9);
    EXPECT_NEAR(inner.y0, 350, 1e-9);
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{2})) << "only the topmost path";
    EXPECT_NE(d.objects[1].seq(), d.objects[2].seq());

    const std::size_t before = d.objects.size();
    tools::place_svg(d, {}, 0, 0, 400);
    EXPECT_EQ(d.objects.size(), before);
}

}  // namespace
