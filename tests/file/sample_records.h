// Records of the project file with every saved field away from its absent value, for the
// record tests: whatever a reader drops or a writer leaves out shows in them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "file/file_io.h"

namespace samples {

using color::Hsva;

// Only the hue comes from the caller, so when two fields of a record get different hues, a reader
// that swaps them fails the comparison.
inline Hsva col(float h) { return Hsva{h, 0.5f, 0.25f, 0.75f}; }

inline richtext::RichText text(std::string s) {
    return richtext::RichText::plain(std::move(s), 1, 12.5, col(0.1f));
}

inline document::Shadow shadow() { return document::Shadow{-2, 5, 7.5, col(0.9f)}; }

inline document::FrameBorder border() { return document::FrameBorder{col(0.3f), 2.5, 1, 4}; }

// The ends and the middle stop have three different hues, the stop sits off centre at 0.25 and the
// two geometry points differ, so reversing the gradient or dropping the stop changes the record.
inline document::FillStyle linear_fill() {
    document::FillStyle::Linear l;
    l.a = col(0.1f);
    l.b = col(0.2f);
    l.mid.insert({0.25, col(0.3f)});
    l.geom = document::LinearGeom{{1, 2}, {3, 4}};
    return document::FillStyle(l);
}

inline document::LiveShape live_shape() {
    return document::LiveShape{document::LiveShapeKind::Star, {50, 60}, 40, 10, 20, 0.5, 5, 0.4, 2};
}

// The three anchors cover the second optional point alone, the first alone and neither. dx shifts
// every x, handles included: anchors(5) starts at (5, 0) with its handle at (15, 0). Records that
// hold several contours pass different offsets to tell them apart.
inline std::vector<document::Anchor> anchors(double dx) {
    return {{{0 + dx, 0}, std::nullopt, geom::Point{10 + dx, 0}},
            {{100 + dx, 0}, geom::Point{90 + dx, 5}, std::nullopt},
            {{100 + dx, 80}, std::nullopt, std::nullopt}};
}

// Every one of the 25 keys away from its absent value.
inline document::VectorPath path(std::uint32_t seq = 3) {
    document::VectorPath p;
    p.opacity = 0.5f;
    p.blend = 2;
    p.shadow = shadow();
    p.cap = 1;
    p.join = 2;
    p.even_odd = true;
    p.arrow_start = 1;
    p.arrow_end = 4;
    // The name of the graphic style in project_dto(), so the path refers to a style that the
    // project holds.
    p.gstyle = "Outline";
    p.anchors = anchors(0);
    p.closed = true;
    p.fill = linear_fill();
    p.stroke = col(0.6f);
    p.stroke_on = true;
    p.stroke_width = 2.5;
    p.dash = std::vector<double>{4, 2};
    p.brush = 14;
    p.scale_stroke = true;
    // A new path has this flag on, so off is the value that shows a lost key.
    p.scale_gradient = false;
    // Offset 5 here, 1 in orig_anchors and 0 in anchors: a reader that stores one contour in
    // another's field yields different points.
    p.subpaths = {anchors(5)};
    p.name = "Wave";
    p.shape = live_shape();
    p.orig_anchors = anchors(1);
    p.simplify = 0.75;
    p.seq = seq;
    return p;
}

inline brush::BrushDef spray_brush() {
    brush::BrushDef b;
    b.name = "Mist";
    b.roundness = 0.3;
    b.angle = 0.8;
    b.profile = {1, 0.5, 0.25, 0.5, 1};
    b.min = 0.2;
    b.kind = brush::Spray{2, 1.5, 0.5};
    b.builtin = true;
    b.saved = false;
    return b;
}

inline document::TextObject text_object(std::uint32_t seq = 4) {
    document::TextObject t;
    t.opacity = 0.25f;
    t.blend = 1;
    t.shadow = shadow();
    t.xform = geom::Affine{1, 0.5, -0.5, 1, 72, 36};
    t.content = text("Point");
    // Only the outer object gets a seq of its own; the path inside keeps 0, as the clip in
    // group_dto() does.
    t.path = path(0);
    t.seq = seq;
    return t;
}

// The default seq differs between the builders: path 3, text_object 4, frame 5, table 6, image_dto
// 7, group_dto 8. One page can so hold one of each without a number used twice. note_area stays
// off unless the caller asks for it.
inline document::ParagraphText frame(std::uint32_t seq = 5, bool note_area = false) {
    document::ParagraphText f;
    f.opacity = 0.75f;
    f.blend = 3;
    f.shadow = shadow();
    f.xform = geom::Affine::translate(36, 72);
    f.frame.kind = document::FrameKind::Box{240};
    f.frame.role = document::FrameRole::Footer;
    f.frame.inset = 4;
    f.frame.valign = richtext::VAlign::Bottom;
    f.frame.columns = 2;
    f.frame.column_gap = 18;
    f.frame.background = document::FillStyle::solid(col(0.4f));
    f.frame.height = 300;
    f.frame.border = border();
    f.frame.auto_grow_top = true;
    f.frame.auto_grow_bottom = true;
    f.frame.note_area = note_area;
    f.content = text("Frame");
    f.seq = seq;
    f.id = 2;
    f.flow = 7;
    f.next = 3;
    f.toc = document::TocConfig{{{"Heading 1", "TOC 1"}, {"Heading 2", "TOC 2"}}};
    return f;
}

inline document::TableObject table(std::uint32_t seq = 6) {
    document::TableObject t;
    t.opacity = 0.9f;
    t.blend = 4;
    t.shadow = shadow();
    t.xform = geom::Affine::translate(10, 20);
    t.col_widths = {60, 80};
    t.row_heights = {22, 30};
    // One entry for two rows, and 25 is above the first row's 22: a reader that pads the list to
    // the row count or raises the height shows in the comparison.
    t.row_min = {25};
    for (int r = 0; r < 2; ++r) {
        t.cells.emplace_back();
        for (int c = 0; c < 2; ++c) t.cells.back().push_back(t.fresh_cell());
    }
    t.cells[0][0].content = text("A1");
    t.cells[0][0].col_span = 2;
    // The cell to the left spans two columns, so this one is replaced by a covered cell; change
    // the span and this line together.
    t.cells[0][1] = document::TableObject::blank_covered_cell();
    t.cells[1][0].bg = document::FillStyle::solid(col(0.7f));
    t.cells[1][1].valign = richtext::VAlign::Middle;
    t.internal = border();
    t.internal_h = document::FrameBorder{col(0.8f), 0.5, 2, 0};
    t.internal_v = std::nullopt;
    t.external = document::FrameBorder{col(0.9f), 3, 0, 6};
    t.inset = 5;
    t.seq = seq;
    return t;
}

inline file_io::ImageDto image_dto(std::uint32_t seq = 7) {
    return file_io::ImageDto{"assets/img_0.png", "png", geom::Affine{0.5, 0, 0, 0.5, 72, 72}, 0.5f, 5,
                             shadow(),           border(), seq};
}

inline file_io::GroupDto group_dto(std::uint32_t seq = 8) {
    file_io::GroupDto g;
    // The children take 9 and 10, beyond the 3 to 8 of the page's own objects, so the group
    // repeats no number in page_dto().
    g.children = {file_io::ObjectDto{path(9)}, file_io::ObjectDto{image_dto(10)}};
    g.clip = path(0);
    g.opacity = 0.6f;
    g.blend = 1;
    g.shadow = shadow();
    g.wrap = true;
    g.wrap_margins = {10, 0, 10, 0};
    g.wrap_box = true;
    g.seq = seq;
    return g;
}

inline page::PageTemplate::Blocks blocks() {
    page::PageTemplate::Blocks b;
    b.n = 2;
    b.rects[0] = {0, 0, 0.5f, 1};
    b.rects[1] = {0.5f, 0, 0.5f, 1};
    return b;
}

// Every one of the 32 keys away from its absent value.
inline file_io::PageDto page_dto() {
    file_io::PageDto p;
    // One object of each kind, out of seq order: 3, 4, 7, 5, 8, 6. A reader that sorts by seq
    // instead of keeping the list's order is caught.
    p.objects = {file_io::ObjectDto{path()},      file_io::ObjectDto{text_object()},
                 file_io::ObjectDto{image_dto()}, file_io::ObjectDto{frame()},
                 file_io::ObjectDto{group_dto()}, file_io::ObjectDto{table()}};
    p.guides = {{true, 100}, {false, 50.5}};
    p.guides_visible = true;
    p.margins_visible = true;
    p.snap_to_guides = true;
    p.snap_to_margins = false;
    p.current_fill = document::FillStyle::solid(col(0.2f));
    p.current_stroke = col(0.3f);
    p.current_stroke_width = 1.5;
    p.current_brush = 2;
    p.current_font = 3;
    p.current_text_size = 24;
    p.current_text_color = col(0.4f);
    // One above the highest seq on the page, the 10 of the image inside the group.
    p.next_seq = 11;
    p.brushes = {spray_brush()};
    p.named_styles = {richtext::NamedStyle{"Body", {}, {}, "Normal", "Body"}};
    p.char_styles = {richtext::CharStyle{.name = "Strong", .bold = true}};
    p.orientation = page::Orientation::Landscape;
    p.page_size = page::PageSize::A5;
    p.page_custom = {500, 700};
    p.background = col(0.15f);
    p.body_text = false;
    p.body_template = page::PageTemplate(blocks());
    // The numbers here and below match the seq of objects above: 3 is the path, 6 the table and 4
    // the text object.
    p.wrap_objects = {3, 6};
    p.body_no_wrap = std::vector<std::uint32_t>{4};
    p.body_wrap_box = {6};
    p.body_wrap_margin = {{3, {1, 2, 3, 4}}};
    p.wrap_loose = true;
    p.kerning = true;
    p.embedded_fonts = {"assets/font_0.bin"};
    p.master = "A-Master";
    p.layer_names = {{1, "Back"}, {7, "Front"}};
    return p;
}

inline notes::NoteOutlet outlet() {
    notes::NoteOutlet o;
    o.id = 9;
    o.name = "Margin notes";
    o.scope = notes::NoteScope::Column;
    o.numbering = notes::NumberingPolicy{notes::NumberFormat::Symbols, notes::NumberRestart::Section, 0, "[",
                                         "]"};
    o.rule = notes::RuleStyle{false, 1.5, 100, col(0.5f), -2, 4};
    o.marker_size = 0.5;
    o.marker_raise = 0.4;
    o.note_style = "Note";
    return o;
}

inline comments::Comment comment() {
    return comments::Comment{"Ann", "2024-03-05T09:07:02Z", "Check this",
                             {{"Bob", "2024-03-06T10:00:00Z", "Done"}, {"Ann", "", "Thanks"}}, true};
}

// Every one of the 17 keys away from its absent value.
inline file_io::ProjectDto project_dto() {
    file_io::ProjectDto p;
    p.format = "glyphwick";
    p.version = 2;
    p.layout = page::PageLayout{page::PageSize::A4, {600, 800}, {10, 20, 30, 40}, true};
    p.current = 1;
    // The first page has its keys set and the second is default-built, so one project covers both
    // written and absent keys.
    p.pages = {page_dto(), file_io::PageDto{}};
    file_io::MasterDto m;
    m.name = "A-Master";
    m.even = file_io::PageDto{};
    p.masters = {m};
    p.bookmarks = {file_io::Bookmark{"Intro", 1, 3, {10, 20}, 1.5}};
    // The keys 0 and 3 leave a gap, which is lost if the names are read into consecutive places.
    p.font_names = {{0, "DejaVu Sans"}, {3, "Liberation Serif"}};
    p.doc_fonts = {"DejaVu Sans"};
    p.doc_colors = {0xFF0000FFu, 0x00000000u};
    p.swatches = {document::Swatch{"Sky", linear_fill()}};
    document::GraphicStyle gs;
    gs.name = "Outline";
    gs.fill = document::FillStyle::solid(col(0.5f));
    gs.stroke = col(0.6f);
    gs.stroke_width = 3;
    gs.cap = 2;
    gs.join = 1;
    gs.dash = std::vector<double>{1, 1};
    gs.opacity = 0.5f;
    gs.blend = 2;
    gs.shadow = shadow();
    p.gstyles = {gs};
    p.outlets = {outlet()};
    // The 9 is the id that outlet() sets. The counter below is one above the note's key 4, as the
    // comment counter is one above key 2.
    p.notes = {{4, notes::Note{text("A note"), 9}}};
    p.next_note_id = 5;
    p.comments = {{2, comment()}};
    p.next_comment_id = 3;
    return p;
}

}  // namespace samples
