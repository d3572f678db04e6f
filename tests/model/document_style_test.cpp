/*
 * Checks how named text styles and graphic styles are built, captured, applied and renamed across
 * a page of objects. The first tests work on single values: a free name, the default style list,
 * and a style taken from one path and put on another. The walker tests start from tagged_page,
 * whose object order they index directly, and run a count, retag, untag or reapply over the whole
 * tree. Tags are read back by all_paragraphs, which goes through the tree by itself, so a walker
 * that skips a place shows up as a difference. Cached layouts are counted beside the tags, because
 * retagging paragraphs must drop them while counting and path edits must not.
 */
#include "model/document_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/document_object.h"
#include "model/document_path.h"
#include "text/richtext.h"

namespace {

using document::GraphicStyle;
using document::VectorPath;

// The proposed name is trimmed first, a blank one becomes "Untitled", and a taken one gets the
// lowest free number from 2 up. With "Blue" and "Blue 3" taken the answer is "Blue 2", so gaps are
// filled. A number already in the proposal is not counted on: "Blue 2" becomes "Blue 2 2".
TEST(UniquifyName, Cases) {
    struct Case {
        const char* proposed;
        std::vector<std::string> taken;
        const char* want;
    };
    const Case cases[] = {
        {"   ", {"Untitled", "Untitled 2"}, "Untitled 3"},
        {"", {}, "Untitled"},
        {"Blue", {"Blue", "Blue 3"}, "Blue 2"},
        {" Blue ", {}, "Blue"},
        {"Blue", {"blue"}, "Blue"},                       // case-sensitive
        {"\xC2\xA0\tRed\xE2\x80\x83", {"Red"}, "Red 2"},  // NBSP, tab, em space trimmed
        {"Blue 2", {"Blue 2"}, "Blue 2 2"},
        {"Green", {"Green", "Green 2", "Green 3", "Green 4"}, "Green 5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(document::uniquify_name(c.proposed, c.taken), c.want) << '"' << c.proposed << '"';
    }
}

// The argument 7 is a font index that must reach each style's run. The order matters as well as
// the values, since ReapplyParagraphStyle below picks Title by its index 1.
TEST(DefaultNamedStyles, FiveStylesInTheGivenFont) {
    const auto styles = document::default_named_styles(7);
    struct Row {
        const char* name;
        double size;
        bool bold;
        double before, after;
    };
    const Row want[] = {{"Normal", 16, false, 0, 0},
                        {"Title", 32, true, 0, 10},
                        {"Heading 1", 24, true, 12, 6},
                        {"Heading 2", 20, true, 10, 4},
                        {"Heading 3", 17, true, 8, 3}};
    // Fatal on purpose: the loop indexes five entries, and a shorter list would be read past its
    // end.
    ASSERT_EQ(styles.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const richtext::NamedStyle& s = styles[i];
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(s.name, want[i].name);
        EXPECT_EQ(s.run.size, want[i].size);
        EXPECT_EQ(s.run.bold, want[i].bold);
        EXPECT_EQ(s.paragraph.space_before, want[i].before);
        EXPECT_EQ(s.paragraph.space_after, want[i].after);
        EXPECT_EQ(s.run.font, 7u);
        // Compared exactly, with no tolerance, so the default colour has to yield this very float.
        EXPECT_EQ(s.run.color, (color::Hsva{0, 0, 0.006995410192757845f, 1}));
        EXPECT_EQ(s.paragraph.leading, 1.2);
        EXPECT_EQ(s.paragraph.align, richtext::Align::Left);
        EXPECT_EQ(s.paragraph.list, richtext::ListKind::None);
        EXPECT_EQ(s.paragraph.drop_lines, 0);
        EXPECT_EQ(s.paragraph.drop_chars, 1);
        EXPECT_TRUE(s.paragraph.tab_stops.empty());
        EXPECT_FALSE(s.paragraph.background || s.paragraph.language || s.paragraph.line_exact);
        EXPECT_FALSE(s.run.italic || s.run.underline || s.run.all_caps || s.run.hidden);
        EXPECT_EQ(s.run.scale_x, 1.0);
        EXPECT_FALSE(s.run.embedded || s.run.char_style || s.run.highlight ||
                     s.run.underline_color);
        EXPECT_TRUE(s.run.text.empty());
        EXPECT_FALSE(s.based_on || s.next_style);
    }
}

// Gives a path whose look is easy to tell from a plain one: cap 2, for instance, against the 0
// that the walker test finds on unstyled paths. The gradient has a stop between its ends and a
// placement, so a capture can be seen to keep the first and drop the second.
VectorPath styled_path() {
    VectorPath p =
        VectorPath::rect({0, 0}, {50, 40}, std::nullopt, color::Hsva::from_srgb(10, 20, 30), 3);
    document::FillStyle::Radial r;
    r.a = color::Hsva::from_srgb(255, 0, 0);
    r.b = color::Hsva::from_srgb(0, 0, 255);
    r.mid.insert({0.3, color::Hsva::from_srgb(0, 255, 0)});
    r.geom = document::RadialGeom{{25, 20}, 30};
    p.fill = document::FillStyle(r);
    p.cap = 2;
    p.join = 1;
    p.dash = std::vector<double>{6, 4};
    p.opacity = 0.5f;
    p.blend = 3;
    p.shadow = document::Shadow{};
    return p;
}

TEST(GraphicStyle, CaptureDropsGradientPlacement) {
    const VectorPath p = styled_path();
    const GraphicStyle s = GraphicStyle::from_path("Warm", p);
    EXPECT_EQ(s.name, "Warm");
    // Must stop the test when there is no fill, because the next line dereferences it. The
    // std::get there also throws if the fill is not a radial gradient.
    ASSERT_TRUE(s.fill);
    const auto& r = std::get<document::FillStyle::Radial>(s.fill->kind);
    EXPECT_FALSE(r.geom);
    EXPECT_EQ(r.mid.size(), 1u);
    EXPECT_EQ(r.a, color::Hsva::from_srgb(255, 0, 0));
    // The style's stroke is optional, and an empty optional never equals a colour, so this also
    // proves that a stroke was captured.
    EXPECT_EQ(s.stroke, color::Hsva::from_srgb(10, 20, 30));
    EXPECT_EQ(s.stroke_width, 3);
    EXPECT_EQ(s.cap, 2);
    EXPECT_EQ(s.join, 1);
    EXPECT_EQ(s.dash, p.dash);
    EXPECT_EQ(s.opacity, 0.5f);
    EXPECT_EQ(s.blend, 3);
    EXPECT_EQ(s.shadow, p.shadow);

    // The path still holds its stroke colour here; only the switch is off. The captured style must
    // then have no stroke at all, which is what later turns the stroke off on a target.
    VectorPath off = p;
    off.stroke_on = false;
    EXPECT_FALSE(GraphicStyle::from_path("x", off).stroke);
}

TEST(GraphicStyle, ApplyKeepsGeometryAndStrokeColour) {
    VectorPath target =
        VectorPath::ellipse({0, 0}, {10, 10}, std::nullopt, color::Hsva::from_srgb(1, 2, 3), 1);
    // Arrow, brush, name and stroke scaling are not part of a graphic style. They are set to
    // recognisable values so that an apply that overwrites them fails the checks below.
    target.arrow_end = 1;
    target.brush = 2;
    target.name = "Dot";
    target.scale_stroke = true;
    // Copied before the style is applied, so the comparison is with the old geometry and not with
    // the target itself.
    const auto anchors = target.anchors;

    GraphicStyle s = GraphicStyle::from_path("Warm", styled_path());
    s.apply_to(target);
    // Applying a style also tags the path with the style's name. The gstyle walkers find their
    // paths by this tag.
    EXPECT_EQ(target.gstyle, "Warm");
    EXPECT_EQ(target.anchors, anchors);
    EXPECT_EQ(target.arrow_end, 1);
    EXPECT_EQ(target.brush, 2u);
    EXPECT_EQ(target.name, "Dot");
    EXPECT_TRUE(target.scale_stroke);
    EXPECT_TRUE(target.stroke_on);
    EXPECT_EQ(target.stroke, color::Hsva::from_srgb(10, 20, 30));
    EXPECT_EQ(target.dash, (std::vector<double>{6, 4}));
    EXPECT_EQ(target.opacity, 0.5f);

    // A style carrying a gradient with placement (built by hand) still applies without it.
    std::get<document::FillStyle::Radial>(s.fill->kind).geom = document::RadialGeom{{1, 1}, 1};
    s.apply_to(target);
    EXPECT_FALSE(std::get<document::FillStyle::Radial>(target.fill->kind).geom);

    // Without stroke: stroke off, colour kept, so turning it back on shows the old colour.
    GraphicStyle plain;
    // Only the name is set, so fill, stroke, dash and shadow are absent. Absent means cleared on
    // the target, not left as it was: the dash and shadow put there by "Warm" must disappear.
    plain.name = "Plain";
    plain.apply_to(target);
    EXPECT_FALSE(target.stroke_on);
    EXPECT_EQ(target.stroke, color::Hsva::from_srgb(10, 20, 30));
    EXPECT_FALSE(target.fill);
    EXPECT_FALSE(target.dash);
    EXPECT_FALSE(target.shadow);
}

// ---- Walkers -----------------------------------------------------------------------------------

using document::Object;

// A style of nullopt means no tag, while "" is a real tag with an empty name. The walker tests
// depend on the two staying different.
richtext::Paragraph para(const char* text, std::optional<std::string> style,
                         std::optional<std::string> char_style = std::nullopt) {
    richtext::Paragraph p;
    richtext::TextRun r;
    r.text = text;
    r.char_style = std::move(char_style);
    // One run per paragraph, so the tests can read the formatting at runs[0].
    p.runs = {r};
    p.style_name = std::move(style);
    return p;
}

// An empty layout is enough, since cached_layouts only asks whether the pointer is set.
const auto kCache = std::make_shared<const text_layout::LaidOut>();

// A point text, a frame, a path, and a group holding a clip, a table and a nested group with a
// frame shaped by a tagged path.
std::vector<Object> tagged_page() {
    document::TextObject t;
    t.content.paragraphs = {para("point", "Title", "Em")};
    t.layout = kCache;

    document::ParagraphText f;
    f.content.paragraphs = {para("a", "Normal"), para("b", std::nullopt, "Em"), para("c", "")};
    f.layout = kCache;

    document::TableObject table;
    table.col_widths = {50, 50};
    table.row_heights = {22};
    // One row holding a cell two columns wide and the cell it hides. The hidden cell keeps a
    // paragraph tagged Title but gets no layout, so it adds to the tag counts and not to the
    // layout count.
    document::TableCell anchor, covered;
    anchor.content.paragraphs = {para("cell", "Title")};
    anchor.col_span = 2;
    anchor.layout = kCache;
    covered.col_span = covered.row_span = 0;
    covered.content.paragraphs = {para("hidden", "Title")};
    table.cells = {{anchor, covered}};

    // Placed in four spots: on the page, in the nested group, as the outer group's clip and as a
    // frame's shape. All four carry the tag "Blue", but a path walker may reach only the first
    // two.
    VectorPath tagged = VectorPath::rect({0, 0}, {5, 5}, std::nullopt, std::nullopt, 1);
    tagged.gstyle = "Blue";
    document::ParagraphText shaped;
    shaped.frame.kind.kind = document::FrameKind::Shape{tagged};
    shaped.content.paragraphs = {para("shaped", "Normal")};
    shaped.layout = kCache;

    document::Group inner;
    inner.children = {Object(tagged), Object(shaped)};
    document::Group outer;
    outer.clip = tagged;
    outer.children = {Object(table), Object(inner)};

    VectorPath untagged = VectorPath::rect({0, 0}, {5, 5}, std::nullopt, std::nullopt, 1);
    // The tests address these by position: 0 point text, 1 frame, 2 tagged path, 3 untagged path,
    // 4 outer group. Adding an object anywhere but at the end shifts those indexes.
    return {Object(t), Object(f), Object(tagged), Object(untagged), Object(outer)};
}

// Every paragraph of the page in walk order, read without the walker.
std::vector<const richtext::Paragraph*> all_paragraphs(const std::vector<Object>& objects) {
    // The pointers refer into the objects passed in, so they are good only while those objects
    // live and their paragraph lists are not resized.
    std::vector<const richtext::Paragraph*> out;
    for (const Object& o : objects) {
        if (const auto* t = o.get_if<document::TextObject>()) {
            for (const auto& p : t->content.paragraphs) out.push_back(&p);
        } else if (const auto* f = o.get_if<document::ParagraphText>()) {
            for (const auto& p : f->content.paragraphs) out.push_back(&p);
        } else if (const auto* tb = o.get_if<document::TableObject>()) {
            // Covered cells are read too, without a look at their spans, because the walkers retag
            // hidden text as well.
            for (const auto& row : tb->cells)
                for (const auto& c : row)
                    for (const auto& p : c.content.paragraphs) out.push_back(&p);
        } else if (const auto* g = o.get_if<document::Group>()) {
            for (const auto* p : all_paragraphs(g->children)) out.push_back(p);
        }
    }
    return out;
}

std::vector<std::optional<std::string>> style_tags(const std::vector<Object>& objects) {
    std::vector<std::optional<std::string>> out;
    for (const auto* p : all_paragraphs(objects)) out.push_back(p->style_name);
    return out;
}

// Each comparison adds 0 or 1, and groups are followed to any depth. On a new tagged_page the sum
// is 4: point text, frame, anchor cell and shaped frame.
std::size_t cached_layouts(const std::vector<Object>& objects) {
    std::size_t n = 0;
    for (const Object& o : objects) {
        if (const auto* t = o.get_if<document::TextObject>()) n += t->layout != nullptr;
        if (const auto* f = o.get_if<document::ParagraphText>()) n += f->layout != nullptr;
        if (const auto* tb = o.get_if<document::TableObject>())
            for (const auto& row : tb->cells)
                for (const auto& c : row) n += c.layout != nullptr;
        if (const auto* g = o.get_if<document::Group>()) n += cached_layouts(g->children);
    }
    return n;
}

using Tags = std::vector<std::optional<std::string>>;
const std::optional<std::string> none;

TEST(StyleWalkers, ParagraphTagsEverywhere) {
    auto objects = tagged_page();
    // point, a, b, c, cell, hidden (covered), shaped
    EXPECT_EQ(style_tags(objects), (Tags{"Title", "Normal", none, "", "Title", "Title", "Normal"}));
    EXPECT_EQ(cached_layouts(objects), 4u);
    // The three are the point text, the table cell and the hidden text of the covered cell.
    EXPECT_EQ(document::count_style_tags(objects, "Title"), 3u);
    // Only paragraph "c" counts. Paragraph "b" has no tag, and that must not match an empty name.
    EXPECT_EQ(document::count_style_tags(objects, ""), 1u);
    EXPECT_EQ(cached_layouts(objects), 4u) << "counting drops nothing";

    // No paragraph has this tag, so the tags stay as they are and only the layouts go.
    document::retag_style(objects, "Unused", "Other");
    EXPECT_EQ(cached_layouts(objects), 0u) << "every text is laid out again, changed or not";
    EXPECT_EQ(style_tags(objects), (Tags{"Title", "Normal", none, "", "Title", "Title", "Normal"}));

    document::retag_style(objects, "Title", "Big");
    EXPECT_EQ(style_tags(objects), (Tags{"Big", "Normal", none, "", "Big", "Big", "Normal"}));
    document::retag_style(objects, "", "Was empty");
    document::untag_style(objects, "Normal");
    EXPECT_EQ(style_tags(objects), (Tags{"Big", none, none, "Was empty", "Big", "Big", none}));
    EXPECT_EQ(document::count_style_tags(objects, "Big"), 3u);
    // An empty name is valid as the new tag too: the three "Big" paragraphs now count under "",
    // while untagged ones still do not.
    document::retag_style(objects, "Big", "");
    EXPECT_EQ(document::count_style_tags(objects, ""), 3u);
}

TEST(StyleWalkers, ReapplyParagraphStyle) {
    auto objects = tagged_page();
    // Built with font 2, so the font check below can tell the applied style from the text's own.
    richtext::NamedStyle heading = document::default_named_styles(2)[1];  // Title
    // The result says whether some paragraph carries the style, and none is tagged "Nobody".
    EXPECT_FALSE(document::reapply_style(objects, richtext::NamedStyle{.name = "Nobody"}));

    // Give the tagged cell paragraph a list, italic, highlight and a character-style tag.
    auto& outer = *objects[4].get_if<document::Group>();
    auto& cell = outer.children[0].get_if<document::TableObject>()->cells[0][0];
    // This reference is read again after the reapply, so the style has to be written into the
    // existing paragraph and run.
    richtext::Paragraph& p = cell.content.paragraphs[0];
    // The changes fall into two groups. List, indent, italic and the embedded font belong to the
    // paragraph style and must be reset by it; highlight, underline style and character tag were
    // put on the run itself and must survive.
    p.style.list = richtext::ListKind::Bullet;
    p.style.left_indent = 24;
    p.runs[0].italic = true;
    p.runs[0].highlight = color::Hsva::from_srgb(255, 255, 0);
    p.runs[0].underline_style = 3;
    p.runs[0].char_style = "Em";
    p.runs[0].embedded = 1;

    EXPECT_TRUE(document::reapply_style(objects, heading));
    EXPECT_EQ(p.style, heading.paragraph);
    EXPECT_EQ(p.style.list, richtext::ListKind::None);
    const richtext::TextRun& r = p.runs[0];
    EXPECT_EQ(r.text, "cell");
    EXPECT_EQ(r.font, 2u);
    EXPECT_EQ(r.size, 32);
    EXPECT_TRUE(r.bold);
    EXPECT_FALSE(r.italic);
    EXPECT_FALSE(r.embedded);
    EXPECT_EQ(r.highlight, color::Hsva::from_srgb(255, 255, 0));
    EXPECT_EQ(r.underline_style, 3);
    EXPECT_EQ(r.char_style, "Em");
    EXPECT_EQ(p.style_name, "Title");
    // The point text is tagged Title too; the untagged paragraph is untouched.
    EXPECT_EQ(objects[0].get_if<document::TextObject>()->content.paragraphs[0].runs[0].size, 32);
    // Paragraph "b" is untagged and keeps size 16, while the Title text on the line above has gone
    // to 32.
    EXPECT_EQ(objects[1].get_if<document::ParagraphText>()->content.paragraphs[1].runs[0].size, 16);

    // Already equal values still count as carried.
    EXPECT_TRUE(document::reapply_style(objects, heading));
}

TEST(StyleWalkers, CharacterStyles) {
    auto objects = tagged_page();
    EXPECT_FALSE(document::reapply_char_style(objects, richtext::CharStyle{.name = "Nobody"}));
    // Only size and italic are given. The other fields stay unset, so the style changes just these
    // two on a run that carries it.
    const richtext::CharStyle em{.name = "Em", .size = 9.0, .italic = true};
    EXPECT_TRUE(document::reapply_char_style(objects, em));
    // Of the three runs watched here, point and b carry "Em" and a does not. They are references,
    // so later retags show through them.
    const auto& point = objects[0].get_if<document::TextObject>()->content.paragraphs[0].runs[0];
    const auto& b = objects[1].get_if<document::ParagraphText>()->content.paragraphs[1].runs[0];
    const auto& a = objects[1].get_if<document::ParagraphText>()->content.paragraphs[0].runs[0];
    EXPECT_TRUE(point.italic && b.italic);
    EXPECT_EQ(point.size, 9);
    EXPECT_FALSE(a.italic);

    document::retag_char_style(objects, "Em", "Emphasis");
    EXPECT_EQ(point.char_style, "Emphasis");
    EXPECT_EQ(b.char_style, "Emphasis");
    EXPECT_FALSE(a.char_style);
    document::untag_char_style(objects, "Emphasis");
    EXPECT_FALSE(point.char_style || b.char_style);
    EXPECT_TRUE(point.italic) << "untagging keeps the formatting";
}

TEST(StyleWalkers, GraphicStylesSkipClipsAndFrameShapes) {
    auto objects = tagged_page();
    // Counts the calls alone. The clip and the frame's shape are paths too, so a walker that
    // entered them would give 5.
    std::size_t visited = 0;
    document::walk_paths_mut(objects, [&](VectorPath&) { ++visited; });
    EXPECT_EQ(visited, 3u);  // the two top-level paths and the one in the nested group

    // The name has to be "Blue", as reapply_gstyle selects paths by that tag. The cap of 2 then
    // marks which paths were styled.
    GraphicStyle blue = GraphicStyle::from_path("Blue", styled_path());
    EXPECT_TRUE(document::reapply_gstyle(objects, blue));
    const auto& outer = *objects[4].get_if<document::Group>();
    const auto& inner = *outer.children[1].get_if<document::Group>();
    EXPECT_EQ(objects[2].get_if<VectorPath>()->cap, 2);
    EXPECT_EQ(inner.children[0].get_if<VectorPath>()->cap, 2);
    EXPECT_EQ(objects[3].get_if<VectorPath>()->cap, 0) << "untagged";
    EXPECT_EQ(outer.clip->cap, 0) << "a clipping path is not styled";
    const auto& shape = std::get<document::FrameKind::Shape>(
        inner.children[1].get_if<document::ParagraphText>()->frame.kind.kind);
    EXPECT_EQ(shape.path.cap, 0) << "a frame's shape is not styled";
    EXPECT_EQ(cached_layouts(objects), 4u) << "path walkers drop no layout";

    document::retag_gstyle(objects, "Blue", "Navy");
    EXPECT_EQ(objects[2].get_if<VectorPath>()->gstyle, "Navy");
    EXPECT_EQ(outer.clip->gstyle, "Blue");
    // The clip still says "Blue" but is never visited, so as far as the walker goes nobody carries
    // the style any more.
    EXPECT_FALSE(document::reapply_gstyle(objects, blue));
    document::untag_gstyle(objects, "Navy");
    EXPECT_FALSE(inner.children[0].get_if<VectorPath>()->gstyle);
    EXPECT_EQ(inner.children[0].get_if<VectorPath>()->cap, 2) << "untagging keeps the look";
}

}  // namespace
