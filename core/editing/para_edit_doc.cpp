// The page-level operations on a page: finding the edit block from the page's edit fields.
#include "model/document.h"
#include "editing/para_edit.h"
#include "text/text_layout.h"

namespace para_edit {

namespace {

using document::Document;
using document::Object;

// The frame `edit_para` names, through `edit_path` when that path starts at it.
Object* frame_object(Document& doc) {
    if (!doc.edit_para) return nullptr;
    const std::size_t i = *doc.edit_para;
    Object* obj = nullptr;
    // A path 3, 1, 0 with edit_para 3 leads to object 3, its child 1 and that one's child 0. A
    // path that starts at another object is ignored and object i itself is taken.
    if (!doc.edit_path.empty() && doc.edit_path.front() == i) {
        if (i >= doc.objects.size()) return nullptr;
        obj = &doc.objects[i];
        for (std::size_t step = 1; step < doc.edit_path.size(); ++step) {
            auto* group = obj->get_if<document::Group>();
            const std::size_t k = doc.edit_path[step];
            // Each step needs a group to descend into, so a path that no longer matches the page
            // gives no frame instead of a wrong one.
            if (!group || k >= group->children.size()) return nullptr;
            obj = &group->children[k];
        }
    } else {
        if (i >= doc.objects.size()) return nullptr;
        obj = &doc.objects[i];
    }
    return obj->get_if<document::ParagraphText>() ? obj : nullptr;
}

}  // namespace

// Tries the table cell, then the paragraph frame, then the text object, and the first that fits
// wins. The three pointers lead into the page's own object, so they hold only while that object
// stays where it is.
Block edit_block(Document& doc) {
    if (doc.edit_cell) {
        const document::CellEdit& c = *doc.edit_cell;
        if (c.table < doc.objects.size()) {
            if (auto* table = doc.objects[c.table].get_if<document::TableObject>()) {
                document::TableCell* cell = table->cell_mut(c.row, c.col);
                if (!cell) return {};  // a missing cell is no block; nothing else is tried
                return {&cell->content, &cell->layout, &cell->revision};
            }
        }
        // A target that is no table falls through, for writing as for reading.
    }
    if (Object* obj = frame_object(doc)) {
        auto* frame = obj->get_if<document::ParagraphText>();
        return {&frame->content, &frame->layout, &frame->revision};
    }
    if (doc.edit_text && *doc.edit_text < doc.objects.size()) {
        if (auto* text = doc.objects[*doc.edit_text].get_if<document::TextObject>())
            return {&text->content, &text->layout, &text->revision};
    }
    return {};
}

// The wrappers below build a Session for each call and copy nothing back, so what the Session code
// writes to caret, anchor and typing_style has to land in the page's own fields.
Session session(Document& doc) {
    return Session{edit_block(doc), doc.caret, doc.anchor, doc.typing_style, doc.named_styles};
}

namespace {

// The queries only read; resolution hands out pointers into the page and changes nothing.
Document& readable(const Document& doc) { return const_cast<Document&>(doc); }

}  // namespace

// Takes the text straight from the block and not through write(), so looking at it leaves the
// cached layout in place.
const RichText* block_ref(const Document& doc) { return edit_block(readable(doc)).text; }

// Going through write() drops the cached layout, which would no longer fit the changed text.
// Callers that only look should use block_ref.
RichText* block_mut(Document& doc) { return session(doc).write(); }

// Null when there is no block, and also when the block has no layout at the moment.
const text_layout::LaidOut* block_cache(const Document& doc) { return session(readable(doc)).layout(); }

// Answers for the frame alone: edit_cell is not consulted here, though edit_block puts it first.
const Object* editing_paragraph(const Document& doc) { return frame_object(readable(doc)); }

bool is_editing_paragraph(const Document& doc) { return editing_paragraph(doc) != nullptr; }

std::optional<std::pair<double, double>> editing_text_bounds(const Document& doc) {
    const Object* obj = editing_paragraph(doc);
    if (!obj) return std::nullopt;
    const auto& frame = *obj->get_if<document::ParagraphText>();
    const double inset = frame.frame.inset;
    // At least 1 wide, however large the inset: a frame 100 wide with inset 8 gives 84, one 10
    // wide gives 1 and not -6.
    const double w = std::max(frame.frame.width() - 2.0 * inset, 1.0);
    // Both points lie on the top edge of the inset area in the frame's own coordinates; after the
    // transform only their x is kept.
    const geom::Point left = frame.xform.apply({inset, inset});
    const geom::Point right = frame.xform.apply({inset + w, inset});
    return std::pair{left.x, right.x};
}

std::pair<std::size_t, std::size_t> selection(const Document& doc) noexcept {
    // The caret may stand before the anchor: caret 4 with anchor 9, or the reverse, gives 4 and 9.
    // minmax yields references, which the return type turns into copies.
    return std::minmax(doc.caret, doc.anchor);
}

// The block is looked up anew in each wrapper, so a change of the page's edit fields counts from
// the next call. The work is done by the overload that takes a Session.
void set_cursor(Document& doc, std::size_t pos) {
    Session s = session(doc);
    return set_cursor(s, pos);
}
void select_to(Document& doc, std::size_t pos) {
    Session s = session(doc);
    return select_to(s, pos);
}
void select_all(Document& doc) {
    Session s = session(doc);
    return select_all(s);
}
void move_by(Document& doc, std::ptrdiff_t delta, bool extend) {
    Session s = session(doc);
    return move_by(s, delta, extend);
}
void move_vertical(Document& doc, std::int32_t lines, bool extend) {
    Session s = session(doc);
    return move_vertical(s, lines, extend);
}
void home(Document& doc, bool extend) {
    Session s = session(doc);
    return home(s, extend);
}
void end(Document& doc, bool extend) {
    Session s = session(doc);
    return end(s, extend);
}
// The returned place can be passed as caret_at to the next insert, which then need not search for
// the caret.
std::optional<ParaPos> insert(Document& doc, std::string_view text, std::optional<ParaPos> caret_at) {
    Session s = session(doc);
    return insert(s, text, caret_at);
}
void insert_newline(Document& doc) {
    Session s = session(doc);
    return insert_newline(s);
}
void insert_line_break(Document& doc) {
    Session s = session(doc);
    return insert_line_break(s);
}
bool delete_selection(Document& doc) {
    Session s = session(doc);
    return delete_selection(s);
}
void backspace(Document& doc) {
    Session s = session(doc);
    return backspace(s);
}
void delete_forward(Document& doc) {
    Session s = session(doc);
    return delete_forward(s);
}
void insert_richtext(Document& doc, const RichText& rt) {
    Session s = session(doc);
    return insert_richtext(s, rt);
}
void set_run_attr(Document& doc, RunChange change) {
    Session s = session(doc);
    return set_run_attr(s, change);
}
void set_para_attr(Document& doc, ParaChange change) {
    Session s = session(doc);
    return set_para_attr(s, change);
}
void apply_named_style(Document& doc, const NamedStyle& style) {
    Session s = session(doc);
    return apply_named_style(s, style);
}
void set_list(Document& doc, ListKind kind) {
    Session s = session(doc);
    return set_list(s, kind);
}
void ruler_drag(Document& doc, std::uint8_t which, double position, double width) {
    Session s = session(doc);
    return ruler_drag(s, which, position, width);
}
bool comment_selection(Document& doc, std::uint32_t id) {
    Session s = session(doc);
    return comment_selection(s, id);
}

// The Session in these queries is a temporary, but the pointers lead to the page's text or typing
// style and so outlive it. Take them as short-lived: an edit may replace what they point to.
const Paragraph* caret_paragraph(const Document& doc) { return caret_paragraph(session(readable(doc))); }
const ParagraphStyle* caret_style(const Document& doc) { return caret_style(session(readable(doc))); }
std::optional<std::string> caret_style_name(const Document& doc) { return caret_style_name(session(readable(doc))); }
const TextRun* caret_run(const Document& doc) { return caret_run(session(readable(doc))); }
const TextRun* caret_run_raw(const Document& doc) { return caret_run_raw(session(readable(doc))); }
std::optional<RichText> selected_richtext(const Document& doc) { return selected_richtext(session(readable(doc))); }

}  // namespace para_edit
