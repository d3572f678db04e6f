/*
 * Exercises the document model through its public fields and functions: defaults, page size,
 * sequence numbers, selection, wrap groups, edit marks, tool settings carried between documents,
 * master pages and font lists. Objects are addressed by index or by a path of indices, and many
 * cases feed an index that points nowhere or at the wrong kind of object to pin down that nothing
 * happens. The small builders at the top supply paths, text frames and a wrap group. Tests share
 * no mutable state, so each builds its own documents and can run alone. The starter font test that
 * needs readable font files skips itself when they are absent.
 */
#include "model/document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "text/text.h"

namespace {

using document::Document;
using document::Group;
using document::Object;
using document::ParagraphText;
using document::VectorPath;

// The bounding box tests rely on an object's bounds being exactly these corners, with nothing
// added around them.
VectorPath box(double x0, double y0, double x1, double y1) {
    return VectorPath::rect({x0, y0}, {x1, y1}, std::nullopt, std::nullopt, 1.0);
}

ParagraphText frame() {
    ParagraphText p;
    p.frame.kind.kind = document::FrameKind::Box{100};
    p.frame.height = 50;
    p.content = richtext::RichText::plain("x", 0, 12, richtext::default_text_color());
    // The layout is empty but not null, so a test can tell a frame whose layout was dropped from
    // one that was left alone.
    p.layout = std::make_shared<const text_layout::LaidOut>();
    return p;
}

// A path sits between the two frames, so code that drops the layouts has to pass over a child that
// is no frame and still reach the last one.
Group wrap_group() {
    Group g;
    g.wrap = true;
    g.children = {Object(frame()), Object(box(0, 0, 5, 5)), Object(frame())};
    return g;
}

TEST(Document, Defaults) {
    const Document d;
    EXPECT_TRUE(d.objects.empty());
    // Numbering starts at 1, so the first object pushed gets seq 1.
    EXPECT_EQ(d.next_seq, 1u);
    EXPECT_TRUE(d.guides_visible);
    EXPECT_FALSE(d.margins_visible);
    EXPECT_FALSE(d.snap_to_guides);
    EXPECT_TRUE(d.snap_to_margins);
    EXPECT_FALSE(d.current_fill);
    EXPECT_EQ(d.current_stroke, color::Hsva::from_srgb(30, 30, 30));
    EXPECT_EQ(d.current_stroke->a, 1.0f);
    EXPECT_EQ(d.current_stroke_width, 2.0);
    EXPECT_EQ(d.current_text_size, 32.0);
    EXPECT_EQ(d.current_text_color, color::Hsva::from_srgb(20, 20, 20));
    EXPECT_EQ(d.current_font, 0u);
    EXPECT_EQ(d.current_dash, 0);
    EXPECT_FALSE(d.current_brush || d.last_brush[0] || d.last_brush[1] || d.current_embedded);
    EXPECT_FALSE(d.page_size);
    // This size stays unused until page_size is set to Custom, and page_size is empty by default.
    EXPECT_EQ(d.page_custom, (std::pair<double, double>{612, 792}));
    EXPECT_EQ(d.orientation, page::Orientation::Portrait);
    EXPECT_TRUE(d.body_text);
    EXPECT_EQ(d.body_template, page::PageTemplate(page::PageTemplate::Margins{}));
    EXPECT_FALSE(d.kerning || d.wrap_loose || d.auto_page || d.full_text || d.focus);
    EXPECT_FALSE(d.background || d.master || d.primary || d.edit_para || d.edit_cell);
    EXPECT_EQ(d.named_styles, document::default_named_styles(0));
    EXPECT_TRUE(d.char_styles.empty() && d.brushes.empty() && d.embedded_fonts.empty());
}

// A document without a page size of its own takes the layout's size, but the orientation comes
// from the document.
TEST(Document, PageDims) {
    page::PageLayout a4;
    a4.size = page::PageSize::A4;
    Document d;
    d.orientation = page::Orientation::Landscape;
    const auto [w, h] = d.page_dims(a4);
    // A4 is 210 × 297 mm, and 297 / 25.4 × 72 = 841.89 points. Landscape puts that longer side
    // first. The comparison is exact, so a change in the order of the arithmetic may show up here.
    EXPECT_EQ(w, 841.8897637795276);
    EXPECT_EQ(h, 595.2755905511812);

    // The page's own Custom size wins over a Custom layout.
    page::PageLayout custom;
    custom.size = page::PageSize::Custom;
    custom.custom = {100, 200};
    Document own;
    own.page_size = page::PageSize::Custom;
    own.page_custom = {300, 400};
    EXPECT_EQ(own.page_dims(custom), (std::pair<double, double>{300, 400}));
    Document inherits;
    EXPECT_EQ(inherits.page_dims(custom), (std::pair<double, double>{100, 200}));
    inherits.page_custom = {1, 1};  // only used with a size of its own
    EXPECT_EQ(inherits.page_dims(custom), (std::pair<double, double>{100, 200}));
}

// An index says where an object is now, while its seq stays with it. The two drift apart as soon
// as something is erased.
TEST(Document, SeqNumbering) {
    Document d;
    for (int i = 0; i < 3; ++i) d.push_object(box(0, 0, 1, 1));
    EXPECT_EQ(d.objects[0].seq(), 1u);
    EXPECT_EQ(d.objects[2].seq(), 3u);
    d.objects.erase(d.objects.begin() + 1);
    // push_object returns the index, not the seq: two objects are left after the erase, so the new
    // one lands at index 2. Its seq is 4, because the counter never goes back to fill a gap.
    EXPECT_EQ(d.push_object(box(0, 0, 1, 1)), 2u);
    EXPECT_EQ(d.objects[2].seq(), 4u);

    Document e;
    e.next_seq = 10;
    Group inner;
    inner.children = {Object(box(0, 0, 1, 1))};
    Group g;
    g.children = {Object(box(0, 0, 1, 1)), Object(std::move(inner)), Object(box(0, 0, 1, 1))};
    Object obj(std::move(g));
    // Numbers are handed out parent first, then child by child, going down into a nested group
    // before moving on to its next sibling. Five objects starting from 10 take 10 to 14 and leave
    // next_seq at 15. The object is only numbered, not added to the document.
    e.assign_fresh_seqs(obj);
    const Group& gg = *obj.get_if<Group>();
    EXPECT_EQ(obj.seq(), 10u);
    EXPECT_EQ(gg.children[0].seq(), 11u);
    EXPECT_EQ(gg.children[1].seq(), 12u);  // the nested group before its child
    EXPECT_EQ(gg.children[1].get_if<Group>()->children[0].seq(), 13u);
    EXPECT_EQ(gg.children[2].seq(), 14u);
    EXPECT_EQ(e.next_seq, 15u);
    EXPECT_TRUE(e.objects.empty());
}

// Selecting an object ends the marquee, the anchor selection and the table cell state, but the
// paragraph being edited, its path, the caret and the text anchor must survive. Clearing them here
// would throw the user out of the text. The document has no objects, so index 5 is taken as given.
TEST(Document, SelectOnlyClearsSubSelectionButNotTextEditing) {
    Document d;
    d.selection = {1, 2};
    d.marquee = geom::Rect{0, 0, 5, 5};
    d.selected_anchors = {0, 3};
    d.edit_cell = document::CellEdit{1, 0, 0};
    d.cell_range = document::CellRange{1, 0, 0, 1, 1};
    d.edit_para = 2;
    d.edit_path = {2, 0};
    d.caret = 7;
    d.anchor = 3;
    d.select_only(5);
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{5}));
    EXPECT_EQ(d.primary, 5u);
    EXPECT_FALSE(d.marquee || d.edit_cell || d.cell_range);
    EXPECT_TRUE(d.selected_anchors.empty());
    EXPECT_EQ(d.edit_para, 2u);
    EXPECT_EQ(d.edit_path, (std::vector<std::size_t>{2, 0}));
    EXPECT_EQ(d.caret, 7u);
    EXPECT_EQ(d.anchor, 3u);
}

// Toggling an index that is present removes it and makes the last one left the primary. Toggling a
// new index appends it and makes it the primary. Removing 5 from {3, 5, 7} leaves {3, 7} with
// primary 7, and removing the only entry leaves no primary.
TEST(Document, SelectToggle) {
    struct Case {
        std::vector<std::size_t> start;
        std::size_t toggle;
        std::vector<std::size_t> selection;
        std::optional<std::size_t> primary;
    };
    const Case cases[] = {
        {{4}, 4, {}, std::nullopt}, {{3, 5, 7}, 5, {3, 7}, 7}, {{3, 5, 7}, 7, {3, 5}, 5},
        {{3, 5}, 9, {3, 5, 9}, 9},  {{}, 0, {0}, 0},
    };
    for (const Case& c : cases) {
        Document d;
        d.selection = c.start;
        // The primary starts at the front of the selection, so a result that names the last entry
        // proves that the toggle moved it.
        d.primary = c.start.empty() ? std::nullopt : std::optional<std::size_t>(c.start.front());
        // Default values are enough, since the check below only asks whether the marquee and the
        // cell edit are still there.
        d.marquee = geom::Rect{};
        d.edit_cell = document::CellEdit{};
        d.select_toggle(c.toggle);
        EXPECT_EQ(d.selection, c.selection);
        EXPECT_EQ(d.primary, c.primary);
        EXPECT_FALSE(d.marquee || d.edit_cell);
    }
}

TEST(Document, SelectionBbox) {
    Document d;
    d.push_object(box(0, 0, 10, 10));
    d.push_object(box(20, -5, 30, 5));
    d.push_object(box(0, 0, 1, 1));
    // Index 99 is past the end and is skipped. With nothing valid left there is no box at all,
    // rather than an empty one at the origin.
    d.selection = {99};
    EXPECT_FALSE(d.selection_bbox());
    // The valid boxes are (0, 0, 10, 10) and (20, -5, 30, 5), so their union is (0, -5, 30, 10).
    // Object 2 is not selected and plays no part.
    d.selection = {1, 99, 0};
    const auto b = d.selection_bbox();
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->x0, 0);
    EXPECT_DOUBLE_EQ(b->y0, -5);
    EXPECT_DOUBLE_EQ(b->x1, 30);
    EXPECT_DOUBLE_EQ(b->y1, 10);

    // A box with a coordinate that is not a number leaves the union's coordinate alone.
    ParagraphText bad = frame();  // 100 × 50
    bad.xform = geom::Affine::translate(std::numeric_limits<double>::quiet_NaN(), 0);
    d.push_object(bad);
    // Makes sure the NaN really reaches the object's bounds, since otherwise the checks below
    // would pass without testing anything.
    ASSERT_TRUE(std::isnan(d.objects[3].bbox().x0));
    // The NaN box comes first on purpose: a union that starts from it must not keep the NaN. Its x
    // range is ignored, so x runs from 0 to 10 from the plain box, while its valid height still
    // counts and gives y1 = 50.
    d.selection = {3, 0};
    const auto c = d.selection_bbox();
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->x0, 0);
    EXPECT_DOUBLE_EQ(c->x1, 10);
    EXPECT_DOUBLE_EQ(c->y1, 50);
}

// The wrap settings act on the primary object, and only if it is a group with wrap set. Changing
// them drops the layouts of the group's frames, as text laid out for the old margins no longer
// fits.
TEST(Document, WrapGroupSettings) {
    Document d;
    d.push_object(wrap_group());
    d.push_object(box(0, 0, 1, 1));
    Group plain;
    d.push_object(plain);

    // Looks the group up again on each call and asks about both frames, the first child and the
    // last.
    const auto layouts_dropped = [&] {
        const Group& g = *d.objects[0].get_if<Group>();
        return !g.children[0].get_if<ParagraphText>()->layout &&
               !g.children[2].get_if<ParagraphText>()->layout;
    };

    // Index 1 is a path, 2 is a group without wrap and 7 is past the end. The getters answer with
    // an empty optional and the setters must leave the wrap group at index 0 untouched.
    for (std::size_t i : {1u, 2u, 7u}) {
        d.primary = i;
        EXPECT_FALSE(d.selected_wrap_group());
        EXPECT_FALSE(d.wrap_box());
        EXPECT_FALSE(d.wrap_margins());
        d.set_wrap_box(true);
        d.set_wrap_margin(0, 10);
        EXPECT_FALSE(layouts_dropped()) << "no change through a non-wrap primary " << i;
    }
    EXPECT_FALSE(d.objects[2].get_if<Group>()->wrap_box);

    d.primary = 0;
    EXPECT_TRUE(d.selected_wrap_group());
    // Compared with false instead of using EXPECT_FALSE, which an empty optional would satisfy
    // too. Here the optional holds a value, and that value is false.
    EXPECT_EQ(d.wrap_box(), false);
    // Margins are capped at 200, so 250 is stored as 200.
    d.set_wrap_margin(1, 250);
    EXPECT_EQ(d.wrap_margins(), (std::array<double, 4>{0, 200, 0, 0}));
    EXPECT_TRUE(layouts_dropped());

    // Puts one layout back so that the next call has something to drop.
    d.objects[0].get_if<Group>()->children[0].get_if<ParagraphText>()->layout =
        std::make_shared<const text_layout::LaidOut>();
    // There are four sides, 0 to 3, so side 4 stores nothing. The layouts are dropped all the
    // same.
    d.set_wrap_margin(4, 10);
    EXPECT_EQ(d.wrap_margins(), (std::array<double, 4>{0, 200, 0, 0}));
    EXPECT_TRUE(layouts_dropped());

    // Neither a negative margin nor NaN may be stored: both sides still read 0 afterwards.
    d.set_wrap_margin(2, -3);
    d.set_wrap_margin(3, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(d.wrap_margins(), (std::array<double, 4>{0, 200, 0, 0}));

    d.set_wrap_box(true);
    EXPECT_EQ(d.wrap_box(), true);
}

// mark_editing leaves at most one frame marked: the one the path leads to, index by index from the
// top level. All other marks are cleared, at whatever depth they sit.
TEST(Document, MarkEditing) {
    std::vector<Object> objects;
    objects.emplace_back(frame());
    Group outer;
    Group inner;
    inner.children = {Object(box(0, 0, 1, 1)), Object(frame())};
    outer.children = {Object(frame()), Object(std::move(inner))};
    objects.emplace_back(std::move(outer));
    // Starts with a mark already set, so the first case also shows that an old mark is cleared.
    objects[0].get_if<ParagraphText>()->editing = true;

    // Reads the marks of the three frames in the order of their paths: {0}, {1, 0} and {1, 1, 1}.
    const auto marks = [&] {
        std::vector<bool> m;
        const Group& o = *objects[1].get_if<Group>();
        m.push_back(objects[0].get_if<ParagraphText>()->editing);
        m.push_back(o.children[0].get_if<ParagraphText>()->editing);
        m.push_back(o.children[1].get_if<Group>()->children[1].get_if<ParagraphText>()->editing);
        return m;
    };
    struct Case {
        std::vector<std::size_t> path;
        std::vector<bool> want;
    };
    const Case cases[] = {
        {{1, 1, 1}, {false, false, true}},
        {{1, 0}, {false, true, false}},
        {{0}, {true, false, false}},
        {{}, {false, false, false}},
        {{1}, {false, false, false}},        // a group is no frame
        {{1, 1, 0}, {false, false, false}},  // a path is no frame
        {{1, 5}, {false, false, false}},
        {{0, 0}, {false, false, false}},  // a frame has no children
        {{9}, {false, false, false}},
    };
    // The cases run on the same objects, so each starts from the marks the one before left. From
    // the empty path on nothing is marked, and the later paths must not mark anything.
    for (const Case& c : cases) {
        document::mark_editing(objects, c.path);
        EXPECT_EQ(marks(), c.want) << c.path.size();
    }
}

TEST(Document, CarryToolAttrs) {
    Document from;
    from.current_fill = document::FillStyle::solid(color::Hsva::from_srgb(1, 2, 3));
    // An empty stroke has to be carried over as well, replacing the default stroke in the target.
    from.current_stroke.reset();
    from.current_stroke_width = 7;
    from.current_dash = 2;
    from.current_font = 4;
    from.current_text_size = 11;
    from.current_text_color = color::Hsva::from_srgb(9, 9, 9);
    brush::BrushDef mine;
    mine.name = "Mine";
    mine.roundness = 0.3;
    from.brushes = {mine};
    // Brush ids below builtin_count() are built in, and those from there on index the document's
    // own brushes. This id is therefore the first of the document's own, brushes[0].
    const std::uint32_t page_brush = brush::builtin_count();

    Document to;
    // Gives the target a brush beforehand, so the check shows that a brush that cannot be carried
    // over clears the old choice.
    to.current_brush = 1;
    from.current_brush = page_brush;
    document::carry_tool_attrs(from, to);
    EXPECT_EQ(to.current_fill, from.current_fill);
    EXPECT_FALSE(to.current_stroke);
    EXPECT_EQ(to.current_stroke_width, 7);
    EXPECT_EQ(to.current_dash, 2);
    EXPECT_EQ(to.current_font, 4u);
    EXPECT_EQ(to.current_text_size, 11);
    EXPECT_EQ(to.current_text_color, from.current_text_color);
    EXPECT_FALSE(to.current_brush) << "the new page has no brush under that id";

    // The name is the same and only the angle differs: the whole definition has to match, because
    // the id would otherwise draw with a different brush.
    brush::BrushDef other = mine;
    other.angle = 1;
    to.brushes = {other};
    document::carry_tool_attrs(from, to);
    EXPECT_FALSE(to.current_brush) << "a different brush under the same id";

    to.brushes = {mine};
    document::carry_tool_attrs(from, to);
    EXPECT_EQ(to.current_brush, page_brush);

    // A built-in id means the same in every document, so it carries over even though the target
    // has no brushes of its own.
    from.current_brush = 3;  // built-in
    to.brushes.clear();
    document::carry_tool_attrs(from, to);
    EXPECT_EQ(to.current_brush, 3u);

    from.current_brush.reset();
    document::carry_tool_attrs(from, to);
    EXPECT_FALSE(to.current_brush);
}

// The order is page, even, first, whichever was set earlier: first is filled in before even here,
// yet ends up after it. The entries point into the Master itself, so edits through them reach its
// pages.
TEST(Document, MasterPages) {
    document::Master m;
    EXPECT_EQ(m.documents_mut().size(), 1u);
    m.first = Document{};
    auto docs = m.documents_mut();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0], &m.page);
    EXPECT_EQ(docs[1], &*m.first);
    m.even = Document{};
    docs = m.documents_mut();
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[1], &*m.even);
    EXPECT_EQ(docs[2], &*m.first);
}

// ---- Embedded fonts ----------------------------------------------------------------------------

TEST(Document, EmbeddedFontHandlesFollowTheBlob) {
    // A handle's id depends on which blob is shared, not on its bytes. The equal blobs a and b get
    // different ids, while b has one id in both documents, and a copied document keeps the ids of
    // its original because it shares the same blobs.
    const auto a = std::make_shared<const std::vector<std::uint8_t>>(64, 1);
    const auto b = std::make_shared<const std::vector<std::uint8_t>>(64, 1);  // equal bytes
    Document p1, p2;
    p1.embedded_fonts = {a, b};
    p2.embedded_fonts = {b};
    const Document snapshot = p1;
    const auto h1 = p1.embedded_font_data();
    const auto h2 = p2.embedded_font_data();
    const auto h3 = snapshot.embedded_font_data();
    ASSERT_EQ(h1.size(), 2u);
    EXPECT_NE(h1[0].id, h1[1].id);
    EXPECT_EQ(h1[1].id, h2[0].id);
    EXPECT_EQ(h3[0].id, h1[0].id);
    EXPECT_EQ(h3[1].id, h1[1].id);
}

// ---- Starter fonts -----------------------------------------------------------------------------

std::filesystem::path dejavu(const char* file) {
    return std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file;
}

// The list starts with the current font, then takes the fonts of the styles in order, then adds
// further faces. Names are compared ignoring case, and empty names and indices out of range are
// passed over.
TEST(StarterDocFonts, OrderCaseAndUsability) {
    if (!std::filesystem::exists(dejavu("DejaVuSans.ttf")))
        GTEST_SKIP() << "DejaVu fonts not installed";
    // Names are the test's own: the list only cares about face names and usability.
    std::vector<text::FontFace> faces = {
        {"Arial", dejavu("DejaVuSans.ttf"), 0},
        {"arial", dejavu("DejaVuSans.ttf"), 0},
        {"Georgia", dejavu("DejaVuSerif.ttf"), 0},
        {"Body Font", dejavu("DejaVuSans-Bold.ttf"), 0},
        {"Helvetica", "/nonexistent/helvetica.ttf", 0},  // not usable
        {"", dejavu("DejaVuSans.ttf"), 0},
    };
    const text::FontLibrary lib(faces);
    auto styles = document::default_named_styles(0);
    styles[1].run.font = 3;   // Body Font
    styles[2].run.font = 1;   // arial: already there ignoring case
    styles[3].run.font = 5;   // empty name: skipped
    styles[4].run.font = 77;  // out of range: skipped
    // Arial is the current font 0 and Body Font comes from styles[1]. Georgia is set by none of
    // the styles above, so it is one of the added faces. Helvetica is left out, as its file cannot
    // be read.
    const auto names = document::starter_doc_fonts(lib, styles, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Arial", "Body Font", "Georgia"}));

    // An out-of-range current font gives no first name.
    EXPECT_EQ(document::starter_doc_fonts(lib, {}, 99),
              (std::vector<std::string>{"Georgia", "Arial"}));
}

// The current font takes the first place and the styles fill the other eleven, so Face 0 to Face
// 10 get in and the rest are cut off.
TEST(StarterDocFonts, AtMostTwelve) {
    std::vector<text::FontFace> faces;
    std::vector<richtext::NamedStyle> styles;
    for (int i = 0; i < 20; ++i) {
        // The file does not exist, yet these faces are listed: a font named by the current setting
        // or a style is not dropped for being unreadable.
        faces.push_back({"Face " + std::to_string(i), "/nonexistent", 0});
        richtext::NamedStyle s;
        s.run.font = std::uint64_t(i);
        styles.push_back(s);
    }
    const text::FontLibrary lib(faces);
    const auto names = document::starter_doc_fonts(lib, styles, 19);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[0], "Face 19");
    EXPECT_EQ(names[1], "Face 0");
    EXPECT_EQ(names[11], "Face 10");
}

}  // namespace
