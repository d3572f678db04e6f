/*
 * Applies a frame's keys, typed text and clipboard events to the text being edited, then lets the
 * pointer move the caret or end the editing. The three handlers share `run_events`, which sends
 * clipboard events to `clipboard_event` and keys other than Tab to `key_event`; a `Target` value
 * carries the differences between them. The page holds the shared state: `edit_para`, `edit_cell`
 * and `edit_text` say what is edited, `caret` and `anchor` where. Events run before the pointer is
 * looked at, so text typed in the same frame goes in at the old place before a click moves the
 * caret.
 */
#include "ui/canvas/text_input.h"

#include "editing/para_edit.h"
#include "flow/story.h"
#include "model/document.h"
#include "model/history.h"
#include "model/view.h"
#include "tools/object_list.h"
#include "tools/tools.h"
#include "ui/canvas/canvas_input.h"
#include "ui/shell/clipboard.h"
#include "ui/shell/memory.h"
#include "ui/text/typing.h"

#include <cmath>
#include <utility>

namespace ui {

namespace mem {
// The plain text of the last copy or cut made in edited text: a paste of exactly this text is
// the program's own copy and keeps its formatting.
inline constexpr Slot<std::string> kCopyText{60};
}  // namespace mem

using document::Document;
using document::Object;

// Entering one kind of editing clears the fields of the other two, since the handlers go by those
// fields to tell what is being edited.
void enter_para_edit(Document& page, std::size_t index, std::size_t caret) {
    page.select_only(index);
    page.edit_para = index;
    page.edit_text.reset();
    page.edit_cell.reset();
    page.edit_path.clear();
    para_edit::set_cursor(page, caret);
}

void enter_table_cell(Document& page, std::size_t table, std::size_t row, std::size_t col) {
    page.select_only(table);
    page.edit_para.reset();
    page.edit_path.clear();
    page.edit_text.reset();
    page.edit_cell = document::CellEdit{table, row, col};
    // `edit_cell` is set above without a check, so it may name a cell that is not there; the
    // nested tests then leave the caret at 0 instead of reading past the table.
    std::size_t end = 0;
    if (table < page.objects.size())
        if (const auto* t = page.objects[table].get_if<document::TableObject>())
            if (const document::TableCell* c = t->cell(row, col)) end = story::flat_len(c->content);
    page.caret = page.anchor = end;
}

std::size_t caret_from_point(std::span<const Object> objects, std::size_t index, const view::Viewport& view,
                             double sx, double sy) {
    if (index >= objects.size()) return 0;
    const auto* f = objects[index].get_if<document::ParagraphText>();
    if (!f || !f->layout) return 0;
    const std::optional<geom::Affine> inv = f->xform.inverse();
    if (!inv) return 0;
    const geom::Point local = inv->apply(view.to_page(sx, sy));
    // The text is drawn below the inset and the vertical alignment's offset: the same here.
    const double x = local.x - f->frame.inset;
    // With an inset of 4 and an offset of 10, a point 20 below the frame's origin lies 6 below the
    // top of the laid-out text.
    const double y = local.y - f->frame.inset - f->content_dy();
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    return f->layout->index_at(x, y);
}

std::optional<std::size_t> text_caret_from_point(const Document& page, std::size_t index,
                                                 const view::Viewport& view, const text::FontLibrary& fonts,
                                                 double sx, double sy) {
    if (index >= page.objects.size()) return std::nullopt;
    const auto* t = page.objects[index].get_if<document::TextObject>();
    if (!t) return std::nullopt;
    return t->caret_at_point(fonts, page.embedded_font_data(), view.to_page(sx, sy));
}

std::optional<document::CellEdit> table_cell_at(std::span<const Object> objects, double x, double y) {
    // Counts down because later objects lie on top; testing `i` before the decrement lets the
    // unsigned index reach 0 and skips an empty list.
    for (std::size_t i = objects.size(); i-- > 0;) {
        const auto* t = objects[i].get_if<document::TableObject>();
        if (!t) continue;
        const std::optional<geom::Affine> inv = t->xform.inverse();
        if (!inv) continue;
        const geom::Point local = inv->apply({x, y});
        if (!std::isfinite(local.x) || !std::isfinite(local.y)) continue;
        if (const auto cell = t->cell_at_local(local.x, local.y)) return document::CellEdit{i, cell->row, cell->col};
    }
    return std::nullopt;
}

autocorrect::Options autocorrect_options(std::uint8_t bits) { return autocorrect::Options::from_bits(bits); }

bool remove_if_empty(Document& page, std::size_t i) {
    if (i >= page.objects.size()) return false;
    const Object& o = page.objects[i];
    bool empty = false;
    if (const auto* f = o.get_if<document::ParagraphText>()) empty = !document::is_body_frame(o) && f->content.is_empty();
    else if (const auto* t = o.get_if<document::TextObject>()) empty = t->text().empty();
    if (!empty) return false;
    const std::size_t one[] = {i};
    tools::delete_objects(page, one);
    return true;
}

namespace {

// What the keys act on. A tab is typed only in a Frame; Enter ends a Point but breaks the text in
// the other two; Escape clears the page's own field for a Cell or Frame and is only reported for a
// Point.
enum class Target : std::uint8_t { Cell, Frame, Point };

// The clipboard events, the same for every target; true when the text changed.
bool clipboard_event(Document& page, const FrameEvent& e, TextInputContext& cx) {
    switch (e.kind) {
        case FrameEvent::Kind::Copy:
        case FrameEvent::Kind::Cut: {
            std::optional<richtext::RichText> taken = para_edit::selected_richtext(page);
            if (!taken) return false;
            std::string plain = taken->plain_text();
            {
                // The inner block limits how long `clip` lives. If the system clipboard does not
                // open, the rich-text copy below is still kept.
                OpenClipboard clip(system_clipboard());
                if (clip) clip->set_text(plain);
            }
            cx.memory.set(mem::kCopyText, std::move(plain));
            cx.clipboard = std::move(taken);
            // Cut removes the selection only now that it has been copied; Copy stops at the first
            // test and reports no change.
            return e.kind == FrameEvent::Kind::Cut && para_edit::delete_selection(page);
        }
        case FrameEvent::Kind::Paste: {
            const std::string* ours = cx.memory.find(mem::kCopyText);
            // After a bold "abc" was copied here, an incoming "abc" goes in bold from the
            // rich-text clipboard, while an incoming "xyz" differs from the remembered text and
            // goes in as plain text.
            if (cx.clipboard && ours && *ours == e.text) para_edit::insert_richtext(page, *cx.clipboard);
            else if (!e.text.empty()) para_edit::insert(page, e.text);
            else return false;
            return true;
        }
        default: return false;
    }
}

struct KeyOutcome {
    bool changed = false;
    bool ends = false;  // a point text's Enter or Escape
    bool back_at_start = false;  // Backspace with the caret at a frame's start, nothing selected
};

// One pressed key on the target; what it did.
KeyOutcome key_event(Document& page, const KeyPress& k, Target target) {
    KeyOutcome out;
    switch (k.key) {
        case kKeyDown:
        case kKeyUp:
            // The full-text view moves between blocks with Ctrl and the arrows.
            if (target == Target::Frame && page.full_text && k.ctrl) break;
            para_edit::move_vertical(page, k.key == kKeyDown ? 1 : -1, k.shift);
            break;
        case kKeyLeft:
        case kKeyRight: para_edit::move_by(page, k.key == kKeyRight ? 1 : -1, k.shift); break;
        case kKeyHome: para_edit::home(page, k.shift); break;
        case kKeyEnd: para_edit::end(page, k.shift); break;
        case kKeyBackspace:
            // Nothing lies before a frame's start in the frame itself; a body that flows on from
            // an earlier page deletes there (the pass does, with every page at hand).
            if (target == Target::Frame && page.caret == 0 && page.anchor == 0) {
                // Only reported, not applied: `run_events` counts these and `paragraph_input`
                // hands the count on.
                out.back_at_start = true;
                break;
            }
            para_edit::backspace(page);
            out.changed = true;
            break;
        case kKeyDelete:
            para_edit::delete_forward(page);
            out.changed = true;
            break;
        case kKeyEnter:
        case kKeyPadEnter:
            // Tested before Shift, so Shift+Enter ends a point text as well.
            if (target == Target::Point) {
                out.ends = true;
            } else if (k.shift) {
                para_edit::insert_line_break(page);
                out.changed = true;
            } else {
                para_edit::insert_newline(page);
                // Ctrl+Enter in a cell: the page break is set after the newline so that it goes to
                // the paragraph the caret is in by then.
                if (target == Target::Cell && k.ctrl)
                    para_edit::set_para_attr(page, [](richtext::ParagraphStyle& p) { p.page_break_before = true; });
                out.changed = true;
            }
            break;
        case kKeyEscape:
            if (target == Target::Cell) page.edit_cell.reset();
            else if (target == Target::Frame) {
                page.edit_para.reset();
                page.edit_path.clear();
            } else out.ends = true;
            break;
        case 'a':
            if (k.ctrl) para_edit::select_all(page);
            break;
        default: break;
    }
    return out;
}

bool is_tab_text(const FrameEvent& e) { return e.kind == FrameEvent::Kind::Text && e.text == "\t"; }

struct EventsOutcome {
    bool ends = false;                // a point text's Enter or Escape
    std::size_t backs_at_start = 0;  // Backspaces with the caret at a frame's start
};

// Handles the events in order; true when the text changed.
bool run_events(Document& page, const FrameEvents& events, Target target, TextInputContext& cx, EventsOutcome& out) {
    bool changed = false;
    bool tabbed = false;  // one tab a frame: the key and its text may both come
    // Where the caret lies after the previous character typed, so that a burst of characters
    // into a long text finds its place once; any other event forgets it.
    std::optional<richtext::ParaPos> typed_at;
    for (const FrameEvent& e : events) {
        // Takes the place and forgets it in one step; only the insertion of ordinary text below
        // sets it again. For "a" then "b" the second insertion gets the place the first one
        // returned; with an arrow key between them it gets none.
        const std::optional<richtext::ParaPos> at = std::exchange(typed_at, std::nullopt);
        switch (e.kind) {
            case FrameEvent::Kind::Copy:
            case FrameEvent::Kind::Cut:
            case FrameEvent::Kind::Paste: changed |= clipboard_event(page, e, cx); break;
            case FrameEvent::Kind::Text:
                if (e.text.empty()) break;
                // Cells and point texts drop the tab, both here and as a key below.
                if (is_tab_text(e) && target != Target::Frame) break;
                if (is_tab_text(e)) {
                    if (!std::exchange(tabbed, true)) {
                        para_edit::insert(page, "\t");
                        changed = true;
                    }
                    break;
                }
                typed_at = insert_with_split_autocorrect(page, cx.history, e.text, cx.options, at);
                changed = true;
                break;
            case FrameEvent::Kind::Key:
                if (e.key.key == kKeyTab) {
                    if (target == Target::Frame && !std::exchange(tabbed, true)) {
                        para_edit::insert(page, "\t");
                        changed = true;
                    }
                    break;
                }
                {
                    const KeyOutcome o = key_event(page, e.key, target);
                    changed |= o.changed;
                    out.ends |= o.ends;
                    out.backs_at_start += o.back_at_start ? 1 : 0;
                }
                break;
        }
    }
    return changed;
}

// Whether a page point lies in the frame being edited.
bool in_edited_frame(const Document& page, std::size_t e, geom::Point p, double zoom) {
    if (e >= page.objects.size()) return false;
    const Object& o = page.objects[e];
    if (document::is_body_frame(o)) {
        const geom::Rect b = o.bbox();
        // The right and bottom edges do not count, so two frames that touch do not both claim a
        // point on the shared edge. Body frames are tested by their box alone, so an object lying
        // over one does not hide it.
        return b.x0 <= p.x && p.x < b.x1 && b.y0 <= p.y && p.y < b.y1;
    }
    // Another object found at the point means the point is not the frame's. The last argument
    // shrinks as the view is enlarged: 4 at zoom 1, 2 at zoom 2.
    return tools::object_at(page, p.x, p.y, 4 / zoom) == e;
}

}  // namespace

void table_cell_input(Document& page, const FrameEvents& events, TextInputContext& cx) {
    // Not read afterwards for a cell: `key_event` sets `ends` only for a point text and
    // `back_at_start` only for a frame.
    EventsOutcome done;
    run_events(page, events, Target::Cell, cx, done);
    if (!cx.r.clicked || !cx.r.interact) return;
    const geom::Point p = cx.view.to_page(cx.r.interact->x, cx.r.interact->y);
    // The search covers the tables of the whole page, so a click moves straight from one table to
    // another; a click beside them ends the editing.
    if (const auto cell = table_cell_at(page.objects, p.x, p.y)) enter_table_cell(page, cell->table, cell->row, cell->col);
    else page.edit_cell.reset();
}

ParagraphResult paragraph_input(Document& page, const FrameEvents& events, TextInputContext& cx) {
    ParagraphResult out;
    if (!page.edit_para || !para_edit::is_editing_paragraph(page)) {
        out.pass_on = !page.full_text;
        return out;
    }
    // Kept as a copy because Escape or a click outside clears `edit_para`, while the steps below
    // still need the index.
    const std::size_t e = *page.edit_para;
    EventsOutcome done;
    const bool changed = run_events(page, events, Target::Frame, cx, done);
    // Text and Backspaces can come in the same frame, so both results may be set; the caret handed
    // on is the one the last event left.
    if ((changed || done.backs_at_start > 0) && e < page.objects.size()) {
        const auto* f = page.objects[e].get_if<document::ParagraphText>();
        if (f && f->frame.kind.is_page() && f->flow) {
            if (changed) out.body_edit = std::pair{e, page.caret};
            if (done.backs_at_start > 0) out.body_back = std::pair{e, done.backs_at_start};
        }
    }

    const CanvasResponse& r = cx.r;
    if (!page.full_text) {
        const double zoom = cx.view.zoom;
        auto caret_at = [&](geom::Point s) { return caret_from_point(page.objects, e, cx.view, s.x, s.y); };
        auto end_editing = [&] {
            page.edit_para.reset();
            page.edit_path.clear();
        };
        if (r.clicked) {
            if (cx.tool != tools::Tool::BodyText && r.interact) {
                if (in_edited_frame(page, e, cx.view.to_page(r.interact->x, r.interact->y), zoom))
                    para_edit::set_cursor(page, caret_at(*r.interact));
                else
                    end_editing();
            }
        } else if (r.drag_started && r.interact) {
            // This sets the place from which `select_to` extends the selection on later frames of
            // the drag.
            if (in_edited_frame(page, e, cx.view.to_page(r.interact->x, r.interact->y), zoom))
                para_edit::set_cursor(page, caret_at(*r.interact));
            else
                end_editing();
        } else if (r.dragged && r.interact && page.edit_para == e) {
            para_edit::select_to(page, caret_at(*r.interact));
        }
    }
    // Escape, a click outside and a drag begun outside all lead here, so an emptied frame does not
    // stay behind.
    if (!page.edit_para) remove_if_empty(page, e);
    out.pass_on = !page.edit_para && !page.full_text;
    return out;
}

void point_text_input(Document& page, const FrameEvents& events, TextInputContext& cx) {
    if (!page.edit_text) return;
    const std::size_t i = *page.edit_text;
    EventsOutcome done;
    run_events(page, events, Target::Point, cx, done);
    // Enter and Escape are what set `ends`; without them the text stays in editing, even when it
    // is empty.
    if (!done.ends) return;
    remove_if_empty(page, i);
    page.edit_text.reset();
}

}  // namespace ui
