// The page scene: the current page with everything the user works with, the other pages of the
// stack and the outline of the current one.
#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "model/document.h"
#include "render/scene_build.h"
#include "render/scene_build_detail.h"
#include "text/laid_out.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "tools/tool_states.h"

namespace scene_build {

using geom::Affine;
using geom::BezPath;
using geom::Point;
using geom::Rect;
using namespace detail;

namespace {

// Assembles a page back to front: sheet, master objects, the page's own objects, then selections
// across frames, guides and tool marks. build resets the scene and draws the page being edited,
// while append_page adds a page to what the scene already holds, without editing marks. In build
// each object goes through draw_page_object, which chooses between plain drawing and a routine
// that also paints the caret and selection. Page space reaches the screen through view.transform,
// so lines meant to keep their width on screen are divided by the zoom.
constexpr vg::Color kPageBorder = vg::Color::rgb8(170, 170, 170, 255);
constexpr vg::Color kMarginGuide = vg::Color::rgb8(120, 170, 230, 255);
constexpr vg::Color kPortBlue = vg::Color::rgb8(40, 120, 230, 235);
// Nearly transparent, because it is filled over the finished table and the cell contents must stay
// readable.
constexpr vg::Color kCellRange = vg::Color::rgb8(40, 120, 230, 42);
constexpr vg::Color kFrameOutline = vg::Color::rgb8(90, 140, 200, 90);
constexpr vg::Color kBodyWireframe = vg::Color::rgb8(90, 140, 200, 140);
constexpr vg::Color kOverflowRed = vg::Color::rgb8(220, 60, 60, 255);
constexpr vg::Color kGuideCyan = vg::Color::rgb8(0, 180, 200, 255);
constexpr vg::Color kHighlightAmber = vg::Color::rgb8(245, 158, 11, 255);

// Also gives the focus veil its colour, so that unselected objects fade towards the sheet itself.
vg::Color sheet_color(const document::Document& page) {
    return page.background ? col(*page.background) : kWhite;
}

void draw_sheet(vg::Scene& scene, const document::Document& page, const PageView& view) {
    const Rect sheet{0, 0, view.width, view.height};
    scene.fill_rect(vg::FillRule::NonZero, view.transform, sheet_color(page), std::nullopt, sheet);
    scene.stroke_rect(round_stroke(1.0), view.transform, kPageBorder, std::nullopt, sheet);
}

void draw_masters(vg::Scene& scene, const MasterObjects& masters, const text::FontLibrary& fonts,
                  const Affine& view) {
    // Embedded fonts are named by index, so these objects need the masters' own font list; the
    // page's list would resolve the same numbers to other fonts.
    for (const document::Object& obj : masters.objects)
        draw_object(scene, obj, fonts, masters.embedded, view, masters.brushes);
}

// Callers use the result as a yes or no. It looks at the object alone, so a page frame inside a
// group is not found.
const document::ParagraphText* body_frame(const document::Object& obj) {
    const auto* f = obj.get_if<document::ParagraphText>();
    return f && f->frame.kind.is_page() ? f : nullptr;
}

// The text space of a frame: where its text and the marks over it are drawn.
Affine text_space(const document::ParagraphText& f, const Affine& view) {
    // Applied right to left: with an inset of 6 and a content_dy of 10, the text origin lies at
    // (6, 16) in the frame, before its xform and the view.
    return view * f.xform * Affine::translate(f.frame.inset, f.frame.inset + f.content_dy());
}

// Characters plus one per paragraph break.
std::size_t flat_length(const richtext::RichText& rt) {
    // The empty case is split off because size() - 1 would wrap round on an unsigned zero. Two
    // paragraphs of 5 and 3 characters give 1 + 5 + 3 = 9.
    std::size_t n = rt.paragraphs.empty() ? 0 : rt.paragraphs.size() - 1;
    for (const richtext::Paragraph& p : rt.paragraphs) n += utf8::len(p.plain_text());
    return n;
}

// The frame being edited: the object at `edit_para` itself, or the frame the editing path
// reaches through its groups.
const document::ParagraphText* edited_frame(const document::Document& page) {
    if (!page.edit_para || *page.edit_para >= page.objects.size()) return nullptr;
    const document::Object* obj = &page.objects[*page.edit_para];
    // The path counts only if it begins at edit_para; otherwise the top-level object is taken. A
    // path of {2, 0, 1} means child 1 of child 0 of object 2. A step into something that is not a
    // group, or past its children, gives null.
    if (page.edit_path.size() > 1 && page.edit_path.front() == *page.edit_para) {
        for (std::size_t k = 1; k < page.edit_path.size(); ++k) {
            const auto* g = obj->get_if<document::Group>();
            if (!g || page.edit_path[k] >= g->children.size()) return nullptr;
            obj = &g->children[page.edit_path[k]];
        }
    }
    // Null when the object reached is not a paragraph frame; draw_page_object then goes on to its
    // other cases.
    return obj->get_if<document::ParagraphText>();
}

// Selection, caret and misspellings over the edited frame's text.
void draw_frame_marks(vg::Scene& scene, const document::Document& page,
                      const document::ParagraphText& f, const Affine& view) {
    if (!f.layout) return;
    const Affine m = text_space(f, view);
    // The caret may lie before or after the anchor, so the range is put in order first.
    const std::size_t a = std::min(page.caret, page.anchor), b = std::max(page.caret, page.anchor);
    // A selection across linked frames was painted with the story.
    if (!page.flow_anchor && a < b) draw_laid_selection(scene, f.layout->lines, m, a, b);
    if (caret_visible()) {
        if (const auto box = f.layout->caret_at(pos32(page.caret)))
            scene.stroke_line(round_stroke(1.2), m, kSelectionBlue, std::nullopt,
                         {box->x, box->top}, {box->x, box->top + box->height});
    }
    // Outside the blink test, so the zigzags do not flash along with the caret.
    draw_laid_misspellings(scene, f.layout->lines, m, page.misspellings, page.caret);
}

// The table is drawn whole first, then the cell range and the text marks go over it. For an edited
// cell, page.caret and page.anchor count within that cell's text.
void draw_edited_table(vg::Scene& scene, const document::Document& page, std::size_t index,
                       const document::TableObject& table, const text::FontLibrary& fonts,
                       std::span<const text::FontData> embedded, const Affine& view) {
    draw_table(scene, table, fonts, embedded, view);
    const Affine t = view * table.xform;
    const std::size_t rows = table.rows(), cols = table.cols();
    if (page.cell_range && page.cell_range->table == index && rows > 0 && cols > 0) {
        const document::CellRange& r = *page.cell_range;
        const std::vector<double> xs = table.col_x(), ys = table.row_y();
        // The two corners may be stored in either order and may lie past the last row or column,
        // so they are sorted and clamped. Rows 5 and 2 in a table of 4 rows give r0 = 2 and r1 =
        // 3.
        const std::size_t r0 = std::min({r.row0, r.row1, rows - 1}), r1 = std::min(std::max(r.row0, r.row1), rows - 1);
        const std::size_t c0 = std::min({r.col0, r.col1, cols - 1}), c1 = std::min(std::max(r.col0, r.col1), cols - 1);
        // The far edges are read one past the last covered column and row, so both edge lists must
        // reach that far.
        if (c1 + 1 < xs.size() && r1 + 1 < ys.size())
            scene.fill_rect(vg::FillRule::NonZero, t, kCellRange, std::nullopt,
                       {xs[c0], ys[r0], xs[c1 + 1], ys[r1 + 1]});
    }
    if (page.edit_cell && page.edit_cell->table == index) {
        const document::TableCell* cell = table.cell(page.edit_cell->row, page.edit_cell->col);
        const auto origin = cell_text_transform(table, page.edit_cell->row, page.edit_cell->col);
        if (cell && origin) {
            // Cell text is mapped into the table first, then through the table's xform and the
            // view.
            const Affine m = t * *origin;
            draw_laid_caret(scene, *cell->layout, m, page.caret, std::min(page.caret, page.anchor),
                            std::max(page.caret, page.anchor));
            draw_laid_misspellings(scene, cell->layout->lines, m, page.misspellings, page.caret);
        }
    }
}

// Tries the editing cases in turn: paragraph frame, text object, table. A case that applies draws
// the object along with its marks and returns, so the object is not painted a second time by the
// plain call at the end.
void draw_page_object(vg::Scene& scene, const document::Document& page, std::size_t index,
                      const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                      const Affine& view) {
    const document::Object& obj = page.objects[index];
    // Comes before the editing cases, so a hidden body frame gets no caret or misspelling marks
    // even while it is being edited.
    if (page.hide_body && body_frame(obj)) return;
    // An empty optional equals no index, so no separate test for a value is needed.
    if (page.edit_para == index) {
        if (const document::ParagraphText* edited = edited_frame(page)) {
            // The frame itself is drawn without shadow or layer; a group around it as any object.
            if (const auto* f = obj.get_if<document::ParagraphText>())
                draw_paragraph(scene, *f, fonts, embedded, view);
            else
                draw_object(scene, obj, fonts, embedded, view, page.brushes);
            draw_frame_marks(scene, page, *edited, view);
            return;
        }
    }
    if (page.edit_text == index) {
        if (const auto* t = obj.get_if<document::TextObject>()) {
            draw_text(scene, *t, true, page.caret, std::min(page.caret, page.anchor),
                      std::max(page.caret, page.anchor), fonts, embedded, view);
            return;
        }
    }
    if (const auto* table = obj.get_if<document::TableObject>()) {
        if ((page.edit_cell && page.edit_cell->table == index) ||
            (page.cell_range && page.cell_range->table == index)) {
            draw_edited_table(scene, page, index, *table, fonts, embedded, view);
            return;
        }
    }
    draw_object(scene, obj, fonts, embedded, view, page.brushes);
}

// The paragraph frames of the page in the edited frame's thread, in drawing order.
std::vector<const document::ParagraphText*> thread_of(const document::Document& page, std::uint32_t flow) {
    // Only top-level objects are scanned, so a frame inside a group is not counted. The order of
    // page.objects fixes the story positions in draw_story_selection.
    std::vector<const document::ParagraphText*> out;
    for (const document::Object& obj : page.objects)
        if (const auto* f = obj.get_if<document::ParagraphText>(); f && f->flow == flow) out.push_back(f);
    return out;
}

// Works in story positions, which count through the texts of the thread's frames joined in drawing
// order. The caret is local to the edited frame, so the lengths of the frames before it are added;
// flow_anchor is compared as a story position already.
void draw_story_selection(vg::Scene& scene, const document::Document& page, const Affine& view) {
    if (!page.flow_anchor || !page.edit_para || *page.edit_para >= page.objects.size()) return;
    const auto* edited = page.objects[*page.edit_para].get_if<document::ParagraphText>();
    if (!edited || !edited->flow) return;
    std::size_t start = 0, caret = 0;
    std::vector<std::pair<const document::ParagraphText*, std::size_t>> frames;
    for (const document::ParagraphText* f : thread_of(page, *edited->flow)) {
        if (f == edited) caret = page.caret + start;
        frames.emplace_back(f, start);
        // Nothing is added between frames: the next one starts right where this one's text ends.
        start += flat_length(f->content);
    }
    const std::size_t lo = std::min(caret, *page.flow_anchor), hi = std::max(caret, *page.flow_anchor);
    if (lo >= hi) return;
    for (const auto& [f, fs] : frames) {
        if (!f->layout) continue;
        const std::size_t len = flat_length(f->content);
        // Turns the story range back into positions within this frame, testing before each
        // subtraction because the values are unsigned. With frames of 100 and 50 characters, a
        // flow_anchor of 90 and the caret at 20 in the second, the story range is 90 to 120: the
        // first frame shows 90 to 100 and the second 0 to 20.
        const std::size_t ls = lo > fs ? lo - fs : 0;
        const std::size_t le = std::min(hi > fs ? hi - fs : 0, len);
        if (ls < le) draw_laid_selection(scene, f->layout->lines, text_space(*f, view), ls, le);
    }
}

void draw_body_wireframes(vg::Scene& scene, const document::Document& page, const PageView& view,
                          const page::Margins& margins) {
    const double z = view.zoom;
    // Kept between frames so that the dash list is not allocated again each time.
    thread_local vg::Stroke s = round_stroke(1);
    // Width and dashes must be set on each call, since the stroke still holds the values of the
    // last zoom. At zoom 2 the width is 0.5, which the view scales back to 1.
    s.width = 1 / z;
    s.dashes.assign({5 / z, 4 / z});
    bool any = false;
    for (const document::Object& obj : page.objects)
        if (body_frame(obj)) {
            any = true;
            scene.stroke_rect(s, view.transform, kBodyWireframe, std::nullopt, obj.bbox());
        }
    // The template's blocks are outlined only on a page without a body frame of its own.
    if (any) return;
    for (const page::BodyRect& r : page.body_template.body_blocks(margins, 0, view.width, view.height))
        scene.stroke_rect(s, view.transform, kBodyWireframe, std::nullopt,
                     {r.x, r.y, r.x + r.w, r.y + r.h});
}

BezPath frame_outline(const Rect& box) {
    // The corner radius is 2 but at most half the shorter side: a box 3 high gets 1.5.
    return geom::rounded_rect(box, std::min(std::min(box.width(), box.height()) / 2, 2.0), 0.1);
}

// Outlines go through the view with their width divided by the zoom, while ports are placed at
// mapped corners and filled in device pixels. Both therefore keep their size on screen.
void draw_thread_ports(vg::Scene& scene, const document::Document& page, const PageView& view) {
    const Affine& t = view.transform;
    const Affine id = Affine::identity();
    for (const document::Object& obj : page.objects) {
        const auto* f = obj.get_if<document::ParagraphText>();
        if (!f || f->frame.kind.is_page()) continue;
        const Rect raw = obj.bbox();
        // Rebuilt from its corners so that x0 and y0 are the smaller values, which the port
        // positions and frame_outline rely on.
        const Rect box = Rect::from_points({raw.x0, raw.y0}, {raw.x1, raw.y1});
        scene.stroke(round_stroke(1 / view.zoom), t, kFrameOutline, std::nullopt, frame_outline(box));
        const Point tl = t.apply({box.x0, box.y0}), br = t.apply({box.x1, box.y1});
        if (f->has_prev)
            scene.fill_rect(vg::FillRule::NonZero, id, kPortBlue, std::nullopt, {tl.x, tl.y, tl.x + 9, tl.y + 9});
        if (f->has_next) {
            scene.fill_rect(vg::FillRule::NonZero, id, kPortBlue, std::nullopt, {br.x - 9, br.y - 9, br.x, br.y});
            // A frame that continues in another gets neither of the end marks below.
            continue;
        }
        const Rect mark{br.x - 9, br.y + 4, br.x, br.y + 13};
        // Only a frame with a fixed height and a layout can overflow. One unit of slack absorbs
        // rounding: with an inset of 5 and a height of 100, text 91 high makes 101 and passes,
        // while 92 makes 102 and is marked. The red mark takes the place of the open port.
        const bool overflows = f->frame.height && f->layout &&
                               2 * f->frame.inset + f->layout->height > *f->frame.height + 1;
        if (overflows)
            scene.fill_rect(vg::FillRule::NonZero, id, kOverflowRed, std::nullopt, mark);
        else if (f->flow)
            scene.stroke(round_stroke(1.3), id, kPortBlue, std::nullopt, geom::rounded_rect(mark, 1.5, 0.1));
    }
    if (page.link_line)
        scene.stroke_line(round_stroke(2 / view.zoom), t, kPortBlue, std::nullopt,
                     (*page.link_line)[0], (*page.link_line)[1]);
}

void draw_guides(vg::Scene& scene, const document::Document& page, const PageView& view) {
    const vg::Stroke s = round_stroke(1 / view.zoom);
    // The lines run far past the sheet, so they cross the area around it without the window size
    // being known here.
    for (const document::Guide& g : page.guides)
        if (g.vertical)
            scene.stroke_line(s, view.transform, kGuideCyan, std::nullopt, {g.pos, -100000}, {g.pos, 100000});
        else
            scene.stroke_line(s, view.transform, kGuideCyan, std::nullopt, {-100000, g.pos}, {100000, g.pos});
}

}  // namespace

void build(vg::Scene& scene, const ToolStates& tools, const document::Document& page,
           const PageView& view, const text::FontLibrary& fonts, const page::Margins& margins,
           const MasterObjects& masters) {
    // Clears everything, so pages added with append_page must come after this call.
    scene.reset();
    document::use_layout_settings(page);
    const Affine& t = view.transform;
    const double w = view.width, h = view.height;

    draw_sheet(scene, page, view);
    // Skipped when the margins leave no area, as the rectangle would turn inside out, and when
    // they add up to nothing, as it would lie on the sheet's border.
    if (page.margins_visible && w > margins.left + margins.right && h > margins.top + margins.bottom &&
        margins.top + margins.right + margins.bottom + margins.left > 0)
        scene.stroke_rect(round_stroke(0.75), t, kMarginGuide, std::nullopt,
                     {margins.left, margins.top, w - margins.right, h - margins.bottom});

    // Collected once and passed on as a span, so it has to outlive the drawing calls below.
    const std::vector<text::FontData> embedded = page.embedded_font_data();
    draw_masters(scene, masters, fonts, t);

    const std::size_t n = page.objects.size();
    // Focus paints in two passes with a veil between them, so selected objects end up above all
    // unselected ones, whatever their stacking order. With an empty selection the page is drawn as
    // usual.
    if (page.focus && !page.selection.empty()) {
        auto selected = [&](std::size_t i) {
            return std::find(page.selection.begin(), page.selection.end(), i) != page.selection.end();
        };
        for (std::size_t i = 0; i < n; ++i)
            if (!selected(i)) draw_page_object(scene, page, i, fonts, embedded, t);
        // Extends the veil at least 2000 units past each side of the sheet, so that objects
        // hanging off the page are dimmed too. A sheet of 600 by 800 gives 2800.
        const double e = 2 * std::max(w + h, 1000.0);
        vg::Color veil = sheet_color(page);
        veil.a = 0.78f;
        scene.fill_rect(vg::FillRule::NonZero, t, veil, std::nullopt, {-e, -e, w + e, h + e});
        for (std::size_t i = 0; i < n; ++i)
            if (selected(i)) draw_page_object(scene, page, i, fonts, embedded, t);
    } else {
        for (std::size_t i = 0; i < n; ++i) draw_page_object(scene, page, i, fonts, embedded, t);
    }

    // Waits until the objects are drawn, because the selection can cross several frames and a
    // later object would cover part of it.
    draw_story_selection(scene, page, t);
    if (page.body_outlines) draw_body_wireframes(scene, page, view, margins);
    // Covers the objects directly, without the hide_body test that draw_page_object makes.
    if (page.show_invisibles)
        for (const document::Object& obj : page.objects) walk_invisibles(scene, obj, t);
    if (tools.tool == tools::Tool::Paragraph) draw_thread_ports(scene, page, view);
    if (page.guides_visible) draw_guides(scene, page, view);
    if (page.highlight_box)
        scene.stroke_rect(round_stroke(1.5, {5, 3}), t, kHighlightAmber, std::nullopt,
                     *page.highlight_box);
    // Tool marks and previews come last so that nothing on the page hides them.
    draw_tool_marks(scene, tools, page, view);
    draw_tool_previews(scene, tools, page, view);
}

// Uses draw_object even for an object that is being edited, so no caret or selection appears. A
// hidden body is still left out, as in build.
void append_page(vg::Scene& scene, const document::Document& page, const text::FontLibrary& fonts,
                 const PageView& view, const MasterObjects& masters) {
    draw_sheet(scene, page, view);
    draw_masters(scene, masters, fonts, view.transform);
    const std::vector<text::FontData> embedded = page.embedded_font_data();
    for (const document::Object& obj : page.objects) {
        if (page.hide_body && body_frame(obj)) continue;
        draw_object(scene, obj, fonts, embedded, view.transform, page.brushes);
    }
}

void draw_active_page_outline(vg::Scene& scene, const Affine& view, double page_w, double page_h,
                              double zoom) {
    // The floor of 0.01 prevents a division by zero and limits the width to 200. The rectangle is
    // moved out by half the width so that the stroke borders the page without covering it: at zoom
    // 1 the width is 2 and the rectangle starts at -1.
    const double w = 2 / std::max(zoom, 0.01);
    scene.stroke_rect(round_stroke(w), view, kSelectionBlue, std::nullopt,
                 {-w / 2, -w / 2, page_w + w / 2, page_h + w / 2});
}

}  // namespace scene_build
