/*
 * Keeps the state of a page consistent while it is edited: object numbering, selection, text-wrap
 * settings, the editing mark and the tool attributes that follow the user to another page.
 * Selection and primary hold plain indices into objects, which may outlast the objects they named,
 * so the readers here check them against the current size. Changes to wrap settings go through the
 * primary object and then mark its child frames changed. The rest works out page dimensions,
 * starter fonts and the variants of a master.
 */
#include "model/document.h"
#include "base/utf8.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <variant>

#include "text/font_data.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace document {

// ---- Numbering -----------------------------------------------------------------------------

std::size_t Document::push_object(Object obj) {
    // Only the object itself is numbered here; the children of a group keep the seqs they came
    // with, and assign_fresh_seqs is the call that renumbers them too.
    std::visit([&](auto& o) { o.seq = next_seq; }, obj.kind);
    ++next_seq;
    objects.push_back(std::move(obj));
    return objects.size() - 1;
}

// With next_seq at 5, a group of two paths gets 5, its children 6 and 7, and next_seq ends at 8.
void Document::assign_fresh_seqs(Object& obj) {
    std::visit([&](auto& o) { o.seq = next_seq; }, obj.kind);
    ++next_seq;
    if (Group* g = obj.get_if<Group>()) {
        for (Object& child : g->children) assign_fresh_seqs(child);
    }
}

// ---- Selection -----------------------------------------------------------------------------

namespace {

// Anchors and cell targets refer to the object that was selected before, so every change of
// selection drops them; kept, they would point into the wrong object.
void clear_sub_selection(Document& d) {
    d.marquee.reset();
    d.selected_anchors.clear();
    d.edit_cell.reset();
    d.cell_range.reset();
}

}  // namespace

void Document::select_only(std::size_t i) {
    selection.assign(1, i);
    primary = i;
    clear_sub_selection(*this);
}

void Document::select_none() {
    selection.clear();
    primary.reset();
    clear_sub_selection(*this);
}

void Document::select_toggle(std::size_t i) {
    const auto it = std::find(selection.begin(), selection.end(), i);
    if (it != selection.end()) {
        selection.erase(it);
        // Removing any entry makes the latest remaining one primary, even if another was primary
        // before: toggling 2 in [4, 2, 7] leaves [4, 7] with 7 primary.
        primary = selection.empty() ? std::nullopt : std::optional<std::size_t>(selection.back());
    } else {
        selection.push_back(i);
        primary = i;
    }
    clear_sub_selection(*this);
}

std::optional<geom::Rect> Document::selection_bbox() const {
    std::optional<geom::Rect> u;
    for (std::size_t i : selection) {
        // A stale index adds nothing; if no index is valid, the result stays empty rather than
        // becoming a zero rectangle.
        if (i >= objects.size()) continue;
        const geom::Rect b = objects[i].bbox();
        if (!u) {
            u = b;
            continue;
        }
        // fmin/fmax: a coordinate that is not a number leaves the other one standing.
        u->x0 = std::fmin(u->x0, b.x0);
        u->y0 = std::fmin(u->y0, b.y0);
        u->x1 = std::fmax(u->x1, b.x1);
        u->y1 = std::fmax(u->y1, b.y1);
    }
    return u;
}

// ---- Text-wrap groups ----------------------------------------------------------------------

const Group* Document::primary_wrap_group() const {
    if (!primary || *primary >= objects.size()) return nullptr;
    const Group* g = objects[*primary].get_if<Group>();
    return g && g->wrap ? g : nullptr;
}

Group* Document::primary_wrap_group() {
    // as_const picks the const overload; without it this function would call itself without end.
    // The cast only takes off the constness added here, as the page itself is not const.
    return const_cast<Group*>(std::as_const(*this).primary_wrap_group());
}

bool Document::selected_wrap_group() const {
    return primary_wrap_group() != nullptr;
}

std::optional<bool> Document::wrap_box() const {
    const Group* g = primary_wrap_group();
    return g ? std::optional<bool>(g->wrap_box) : std::nullopt;
}

std::optional<std::array<double, 4>> Document::wrap_margins() const {
    const Group* g = primary_wrap_group();
    return g ? std::optional<std::array<double, 4>>(g->wrap_margins) : std::nullopt;
}

namespace {

// The wrap settings affect how text in the group's frames is laid out, so its direct child frames
// are marked changed after a setter runs.
void drop_child_frame_layouts(Group& g) {
    for (Object& child : g.children) {
        if (ParagraphText* p = child.get_if<ParagraphText>()) document::mark_changed(*p);
    }
}

}  // namespace

void Document::set_wrap_box(bool flag) {
    Group* g = primary_wrap_group();
    if (!g) return;
    g->wrap_box = flag;
    drop_child_frame_layouts(*g);
}

void Document::set_wrap_margin(std::size_t side, double value) {
    Group* g = primary_wrap_group();
    if (!g) return;
    // A value that is not a number changes no margin: a NaN margin would poison the wrap outline.
    if (side < g->wrap_margins.size() && !std::isnan(value)) {
        // Infinity becomes 200 and -5 becomes 0; a side of 4 or more changes no margin.
        g->wrap_margins[side] = std::clamp(value, 0.0, kMaxWrapMargin);
    }
    drop_child_frame_layouts(*g);
}

// ---- Embedded fonts ------------------------------------------------------------------------

std::vector<text::FontData> Document::embedded_font_data() const {
    return embedded_font_handles(embedded_fonts);
}

// ---- Page size -----------------------------------------------------------------------------

std::pair<double, double> Document::page_dims(const page::PageLayout& layout) const {
    const page::PageSize size = page_size.value_or(layout.size);
    // The custom dimensions come from the same source as the size, so a page with its own size
    // never mixes in the layout's custom pair. Orientation is the page's in both cases.
    const std::pair<double, double> custom = page_size ? page_custom : layout.custom;
    return page::dimensions(size, custom, orientation);
}

// ---- Editing mark --------------------------------------------------------------------------

namespace {

void clear_editing(std::vector<Object>& objects) {
    for (Object& o : objects) {
        if (ParagraphText* p = o.get_if<ParagraphText>()) {
            p->editing = false;
        } else if (Group* g = o.get_if<Group>()) {
            clear_editing(g->children);
        }
    }
}

}  // namespace

void mark_editing(std::vector<Object>& objects, std::span<const std::size_t> path) {
    // Clearing comes before the path is checked, so a path that leads nowhere leaves no frame
    // marked, and a valid one leaves exactly one or none.
    clear_editing(objects);
    if (path.empty() || path[0] >= objects.size()) return;
    Object* at = &objects[path[0]];
    // The path {2, 0, 1} needs object 2 and its child 0 to be groups, then marks child 1 if that
    // is a paragraph frame.
    for (std::size_t k : path.subspan(1)) {
        Group* g = at->get_if<Group>();
        if (!g || k >= g->children.size()) return;
        at = &g->children[k];
    }
    if (ParagraphText* p = at->get_if<ParagraphText>()) p->editing = true;
}

// ---- Tool attributes -----------------------------------------------------------------------

void use_layout_settings(const Document& page) {
    // These values stay in force until the next call, so call this before laying out a page's text
    // and again when turning to another page.
    text_layout::WRAP_MIN_EM = page.wrap_loose ? 7.0 : 2.0;
    text::KERNING = page.kerning;
}

void carry_tool_attrs(const Document& from, Document& to) {
    to.current_fill = from.current_fill;
    to.current_stroke = from.current_stroke;
    to.current_stroke_width = from.current_stroke_width;
    to.current_dash = from.current_dash;
    to.current_font = from.current_font;
    to.current_text_size = from.current_text_size;
    to.current_text_color = from.current_text_color;

    std::optional<std::uint32_t> carried;
    if (from.current_brush) {
        const auto a = brush::def(from.brushes, *from.current_brush);
        const auto b = brush::def(to.brushes, *from.current_brush);
        // Ids past the built-in brushes index each page's own list, so one id can mean different
        // brushes on two pages. The whole definitions are compared, and on any difference the new
        // page ends with no current brush.
        if (a && b && *a == *b) carried = from.current_brush;
    }
    to.current_brush = carried;
}

// ---- Starter fonts -------------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxStarterFonts = 12;

// Names differing only in ASCII case count as one, and the first spelling stays. Once the list is
// full, later names are dropped, so the order of the calls decides which fonts survive.
void push_font_name(std::vector<std::string>& out, std::string_view name) {
    if (name.empty() || out.size() >= kMaxStarterFonts) return;
    for (const std::string& have : out) {
        if (utf8::ascii_iequal(have, name)) return;
    }
    out.emplace_back(name);
}

}  // namespace

std::vector<std::string> starter_doc_fonts(const text::FontLibrary& fonts,
                                           std::span<const richtext::NamedStyle> styles,
                                           std::size_t current_font) {
    static constexpr std::string_view preferred[] = {
        "Georgia",   "Times New Roman", "DejaVu Serif",     "Liberation Serif",
        "Helvetica", "Arial",           "DejaVu Sans",      "Liberation Sans",
        "Noto Sans", "Courier New",     "DejaVu Sans Mono", "Liberation Mono",
        "Menlo"};
    std::vector<std::string> out;
    push_font_name(out, fonts.name(current_font));
    for (const richtext::NamedStyle& s : styles) {
        push_font_name(out, fonts.name(static_cast<std::size_t>(s.run.font)));
    }
    const auto& faces = fonts.faces();
    for (std::string_view want : preferred) {
        // Usability loads the face: ask only about faces with the wanted name.
        for (std::size_t i = 0; i < faces.size(); ++i) {
            // A face with the right name that is not usable does not end the search; a later face
            // of that name may still qualify.
            if (utf8::ascii_iequal(faces[i].name, want) && fonts.usable(i)) {
                push_font_name(out, want);
                break;
            }
        }
    }
    return out;
}

// ---- Masters -------------------------------------------------------------------------------

std::vector<Document*> Master::documents_mut() {
    // The pointers lead into this Master, so they hold only while it stays in place and its even
    // and first variants are not reset.
    std::vector<Document*> out{&page};
    if (even) out.push_back(&*even);
    if (first) out.push_back(&*first);
    return out;
}

}  // namespace document
