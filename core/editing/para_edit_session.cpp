// Page-level editing on a Session: caret movement, queries at the caret, typing,
// deleting, copy and paste, attributes, named styles, lists, ruler and comment marks.
#include <algorithm>
#include <cmath>
#include <limits>

#include "editing/para_edit.h"
#include "editing/para_edit_detail.h"
#include "text/text_layout.h"

namespace para_edit {

// Edits the text of a Session through its caret and anchor, whose smaller value starts the
// selection. Editing calls first remove a selection where they replace it, then take the text from
// write(), which drops the cached layout; whatever is to be read from the layout must therefore be
// read before. Positions count characters, with one for each paragraph break. The typing style
// holds formatting chosen at a bare caret: moving the caret discards it, and insert passes it on
// as the template for new text.
const text_layout::LaidOut* Session::layout() const noexcept {
    return block.text && block.cache && *block.cache ? block.cache->get() : nullptr;
}

namespace {

void clamp(Session& s) {
    // Without a text there is no length to measure against, so the positions stay as they are.
    if (!s.block.text) return;
    const std::size_t len = richtext::text_len(*s.block.text);
    s.caret = std::min(s.caret, len);
    s.anchor = std::min(s.anchor, len);
}

std::uint32_t to_u32(std::size_t v) noexcept {
    // Saturates where a plain cast would wrap: 2^32 + 5 becomes 4294967295 and not 5.
    return static_cast<std::uint32_t>(std::min<std::size_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// The line holding a position: the last whose start is at most it, else the first.
std::optional<text_layout::LineRef> line_at(const text_layout::LaidOut& lo, std::size_t pos) {
    if (lo.lines.empty()) return std::nullopt;
    // Finds the first line that starts after the position and steps one back. With lines starting
    // at 0, 10 and 20, position 10 is on the second line and 9 on the first.
    const auto it = std::upper_bound(lo.lines.begin(), lo.lines.end(), pos,
                                     [](std::size_t p, const text_layout::LineRef& l) { return p < l.start(); });
    return it == lo.lines.begin() ? lo.lines.front() : *(it - 1);
}

void finish_move(Session& s, std::size_t pos, bool extend) {
    s.caret = pos;
    if (!extend) s.anchor = s.caret;
    // The typing style was chosen for the old caret place, so it ends with the move.
    s.typing_style.reset();
    clamp(s);
}

}  // namespace

std::pair<std::size_t, std::size_t> selection(const Session& s) noexcept {
    return std::minmax(s.caret, s.anchor);
}

// ---- Movement ---------------------------------------------------------------------------------

void set_cursor(Session& s, std::size_t pos) {
    s.caret = s.anchor = pos;
    s.typing_style.reset();
    // Clamping comes last, so callers may pass a position past the end of the text.
    clamp(s);
}

void select_to(Session& s, std::size_t pos) {
    s.caret = pos;
    s.typing_style.reset();
    clamp(s);
}

void select_all(Session& s) {
    s.typing_style.reset();
    if (!s.block.text) return;
    s.anchor = 0;
    s.caret = richtext::text_len(*s.block.text);
}

void move_by(Session& s, std::ptrdiff_t delta, bool extend) {
    const auto [start, end] = selection(s);
    // A plain move with a selection only collapses it, however large the delta: with 3 to 8
    // selected, -1 goes to 3 and +1 to 8.
    if (!extend && start != end) {
        s.caret = s.anchor = delta < 0 ? start : end;
    } else {
        const std::size_t len = s.block.text ? richtext::text_len(*s.block.text) : 0;
        std::size_t c = std::min(s.caret, len);
        if (delta < 0) {
            // Negating the smallest ptrdiff_t would overflow, so one is added before the sign
            // change and once more after it: -3 gives 2, then 3.
            const std::size_t back = static_cast<std::size_t>(-(delta + 1)) + 1;
            c = back >= c ? 0 : c - back;
        } else {
            const std::size_t fwd = static_cast<std::size_t>(delta);
            // Compared with the room that is left, so the sum cannot overflow: at 8 of 10, a step
            // of 5 stops at 10.
            c = fwd >= len - c ? len : c + fwd;
        }
        s.caret = c;
        if (!extend) s.anchor = s.caret;
    }
    s.typing_style.reset();
    clamp(s);
}

void move_vertical(Session& s, std::int32_t lines, bool extend) {
    const text_layout::LaidOut* lo = s.layout();
    // Lines exist only in a layout; without one neither the caret nor the typing style changes.
    if (!lo) return;
    finish_move(s, lo->move_vertical(to_u32(s.caret), lines), extend);
}

namespace {

// `to_end`: the end of the caret's line (or paragraph without a layout), else its start.
void line_edge(Session& s, bool extend, bool to_end) {
    if (!s.block.text) return;
    std::size_t pos = s.caret;
    if (const text_layout::LaidOut* lo = s.layout()) {
        if (const auto line = line_at(*lo, s.caret)) {
            // The end of a line is its last caret stop, not the start of the next line. A line
            // without stops leaves the caret where it is.
            if (!to_end) pos = line->start();
            else if (!line->stops().empty()) pos = line->stops().back().pos;
        }
    } else {
        const RichText& rt = *s.block.text;
        const ParaPos at = richtext::locate(rt, s.caret);
        // Without a layout the whole paragraph stands in for the line.
        pos = richtext::para_start(rt, at.para);
        if (to_end && !rt.paragraphs.empty()) pos += rt.paragraphs[at.para].char_len();
    }
    finish_move(s, pos, extend);
}

}  // namespace

void home(Session& s, bool extend) { line_edge(s, extend, false); }
void end(Session& s, bool extend) { line_edge(s, extend, true); }

// ---- Queries ----------------------------------------------------------------------------------

const Paragraph* caret_paragraph(const Session& s) noexcept {
    const RichText* rt = s.read();
    if (!rt || rt->paragraphs.empty()) return nullptr;
    // Located by the start of the selection, so a selection over several paragraphs reports the
    // first.
    return &rt->paragraphs[richtext::locate(*rt, selection(s).first).para];
}

const ParagraphStyle* caret_style(const Session& s) noexcept {
    const Paragraph* p = caret_paragraph(s);
    return p ? &p->style : nullptr;
}

std::optional<std::string> caret_style_name(const Session& s) {
    const Paragraph* p = caret_paragraph(s);
    return p ? p->style_name : std::nullopt;
}

const TextRun* caret_run_raw(const Session& s) noexcept {
    const RichText* rt = s.read();
    if (!rt || rt->paragraphs.empty()) return nullptr;
    const auto [start, end] = selection(s);
    // A bare caret takes the formatting of the character before it, as typing continues that:
    // caret 5 asks for character 4. A selection asks for its own first character.
    const std::size_t p = start == end && start > 0 ? start - 1 : start;
    const ParaPos at = richtext::locate(*rt, p);
    const Paragraph& para = rt->paragraphs[at.para];
    const auto rp = richtext::run_holding(para, at.offset);
    return rp ? &para.runs[rp->run] : nullptr;
}

const TextRun* caret_run(const Session& s) noexcept {
    // Formatting chosen but not yet typed with comes before what the text has.
    return s.typing_style ? &*s.typing_style : caret_run_raw(s);
}

// ---- Typing and deleting ---------------------------------------------------------------------

bool delete_selection(Session& s) {
    const auto [start, end] = selection(s);
    // The result tells whether there was a selection, which backspace and delete_forward use to
    // decide if they are done.
    if (start >= end) return false;
    if (RichText* rt = s.write()) remove_range(*rt, start, end);
    s.caret = s.anchor = start;
    // Callers that want to go on in the pending style must copy it before this call, as insert and
    // insert_newline do.
    s.typing_style.reset();
    clamp(s);
    return true;
}

namespace {

// Where a position lies, read from the layout's table of paragraph starts instead of walking
// the text from its start: a long text is typed into at the cost of one paragraph. Only while
// the layout still fits the text (writers drop it, so one that is there was made from the text
// as it is; the paragraph count and the found paragraph's length are checked all the same).
std::optional<ParaPos> locate_by_layout(const RichText& rt, const text_layout::LaidOut& lo, std::size_t pos) {
    const std::span<const text_layout::Block> blocks = lo.lines.blocks();
    // The table is used only when the layout ran to the end and has exactly one block for each
    // paragraph; otherwise the index found below could name another paragraph.
    if (lo.stopped_at || blocks.empty() || blocks.size() != rt.paragraphs.size()) return std::nullopt;
    const text_layout::Block* b = lo.lines.block_at(to_u32(pos));
    const std::size_t i = std::size_t(b - blocks.data());
    if (b->paragraph != i || pos < b->start) return std::nullopt;
    const std::size_t len = rt.paragraphs[i].char_len();
    if (pos - b->start > len) return std::nullopt;
    // The next block must start one past this paragraph and its break: start 10 and length 5 call
    // for 16.
    if (i + 1 < blocks.size() && blocks[i + 1].start != b->start + len + 1) return std::nullopt;
    return ParaPos{i, pos - b->start};
}

// The caret's place by the layout, without a selection; asked before anything is written,
// since writing drops the layout.
std::optional<ParaPos> caret_by_layout(const Session& s) {
    // With a selection the place would be out of date once the selected text is removed.
    if (s.caret != s.anchor || !s.block.text) return std::nullopt;
    const text_layout::LaidOut* lo = s.layout();
    if (!lo) return std::nullopt;
    return locate_by_layout(*s.block.text, *lo, s.caret);
}

// A place handed back from the previous insert: trusted to be the caret's, but never used
// where it cannot be in the text as it is.
bool fits_caret(const Session& s, const std::optional<ParaPos>& at) {
    if (!at || !s.block.text) return false;
    const RichText& rt = *s.block.text;
    // An offset larger than the caret position is impossible, since the caret is the paragraph's
    // start plus the offset.
    return at->para < rt.paragraphs.size() && at->offset <= s.caret &&
           at->offset <= rt.paragraphs[at->para].char_len();
}

}  // namespace

std::optional<ParaPos> insert(Session& s, std::string_view text, std::optional<ParaPos> caret_at) {
    // Copied now because delete_selection clears it; it is put back after the insert so that the
    // next keystroke keeps the style.
    const std::optional<TextRun> pending = s.typing_style;
    const bool collapsed = s.caret == s.anchor;
    // Has to happen before delete_selection and write(), which drop the layout. With a selection
    // this yields nothing and insert_text walks to the position.
    if (!collapsed || !fits_caret(s, caret_at)) caret_at = caret_by_layout(s);
    delete_selection(s);
    RichText* rt = s.write();
    if (!rt) return std::nullopt;
    const detail::Inserted done = detail::insert_text(*rt, s.caret, text, pending ? &*pending : nullptr, caret_at);
    s.caret = s.anchor = done.end;
    s.typing_style = pending;
    // The end was counted from a caret beyond the text. With 5 characters, caret 9 and two typed,
    // it is 11 and gets clamped to 7.
    if (!done.inside) {
        clamp(s);  // a keystroke walks the text once, not twice
        return std::nullopt;
    }
    return done.end_at;
}

namespace {

const NamedStyle* find_style(std::span<const NamedStyle> styles, const std::string& name) {
    const auto it = std::find_if(styles.begin(), styles.end(), [&](const NamedStyle& n) { return n.name == name; });
    return it == styles.end() ? nullptr : &*it;
}

// Enter at the end of a paragraph of a style with a next style gives the new paragraph that one.
void apply_next_style(Paragraph& para, std::span<const NamedStyle> styles) {
    if (!para.style_name) return;
    // Holds only when the break was made at the paragraph's end, so that nothing moved into the
    // new paragraph.
    if (!std::all_of(para.runs.begin(), para.runs.end(), [](const TextRun& r) { return r.text.empty(); })) return;
    const NamedStyle* own = find_style(styles, *para.style_name);
    // A style that names itself as next needs no change, since the split has already copied it.
    if (!own || !own->next_style || *own->next_style == own->name) return;
    const NamedStyle* next = find_style(styles, *own->next_style);
    if (!next) return;
    para.style = next->paragraph;
    para.style_name = next->name;
    for (TextRun& r : para.runs) {
        std::string text = std::move(r.text);
        r = next->run;
        r.text = std::move(text);
    }
}

}  // namespace

void insert_newline(Session& s) {
    const std::optional<TextRun> pending = s.typing_style;
    delete_selection(s);
    RichText* rt = s.write();
    if (!rt) return;
    split_at(*rt, s.caret);
    // The break takes one position, so the new paragraph starts at caret + 1.
    apply_next_style(rt->paragraphs[richtext::locate(*rt, s.caret + 1).para], s.named_styles);
    s.caret = s.anchor = s.caret + 1;
    clamp(s);
    s.typing_style = pending;
}

// U+2028 goes in as an ordinary character. insert_text cuts only at line feeds, so the paragraph
// stays whole.
void insert_line_break(Session& s) { insert(s, "\u2028"); }

void backspace(Session& s) {
    if (delete_selection(s)) return;
    if (s.caret == 0) return;
    if (const std::optional<ParaPos> at = caret_by_layout(s); at && (at->offset > 0 || at->para > 0)) {
        // The character before the caret, or the break before its paragraph.
        const RichText& text = *s.block.text;
        // Worked out before write() drops the layout. With "ab" as first paragraph, caret 3 is
        // offset 0 of the second, and the place before it is offset 2 of the first.
        const ParaPos before = at->offset > 0 ? ParaPos{at->para, at->offset - 1}
                                              : ParaPos{at->para - 1, text.paragraphs[at->para - 1].char_len()};
        detail::remove_located(*s.write(), before, *at);
        // No clamp is needed, as the layout has shown that the caret lies within the text.
        s.caret = s.anchor = s.caret - 1;
        s.typing_style.reset();
        return;
    }
    if (RichText* rt = s.write()) remove_range(*rt, s.caret - 1, s.caret);
    s.caret = s.anchor = s.caret - 1;
    s.typing_style.reset();
    clamp(s);
}

void delete_forward(Session& s) {
    if (delete_selection(s)) return;
    // At the end of the text there is nothing to remove, and returning before write() keeps the
    // layout.
    if (!s.block.text || s.caret >= richtext::text_len(*s.block.text)) return;
    RichText* rt = s.write();
    remove_range(*rt, s.caret, s.caret + 1);
}

// ---- Copy and paste ---------------------------------------------------------------------------

std::optional<RichText> selected_richtext(const Session& s) {
    const auto [start, end] = selection(s);
    if (start == end || !s.read()) return std::nullopt;
    return copy_range(*s.read(), start, end);
}

void insert_richtext(Session& s, const RichText& src) {
    // Checked before the selection is deleted, so pasting nothing leaves the selected text alone.
    if (src.paragraphs.empty()) return;
    delete_selection(s);
    RichText* rt = s.write();
    if (!rt) return;
    s.caret = s.anchor = paste_at(*rt, s.caret, src);
    s.typing_style.reset();
    clamp(s);
}

// ---- Attributes -------------------------------------------------------------------------------

void set_run_attr(Session& s, RunChange change) {
    const auto [start, end] = selection(s);
    // With a bare caret the change goes into a template that the next typed text takes, and the
    // text itself stays as it is. Starting from an existing typing style lets changes add up, such
    // as bold and then italic.
    if (start == end) {
        TextRun base;
        if (s.typing_style) {
            base = *s.typing_style;
        } else if (const TextRun* raw = caret_run_raw(s)) {
            std::optional<TextRun> body;
            // Beside a note marker the base is the paragraph's body formatting, so typed text does
            // not take on the look of the marker.
            if (raw->note) body = body_template_at(*s.read(), start);
            base = body ? std::move(*body) : *raw;
        } else {
            base = default_run();
        }
        base.text.clear();
        change(base);
        s.typing_style = std::move(base);
        return;
    }
    s.typing_style.reset();
    if (RichText* rt = s.write()) change_runs(*rt, start, end, change);
}

void set_para_attr(Session& s, ParaChange change) {
    const auto [start, end] = selection(s);
    // A bare caret counts too: change_paragraphs reaches the paragraph that holds it.
    if (RichText* rt = s.write()) change_paragraphs(*rt, start, end, change);
}

void apply_named_style(Session& s, const NamedStyle& style) {
    RichText* rt = s.write();
    if (!rt) return;
    const auto [start, end] = selection(s);
    apply_named_style_range(*rt, start, end, style);
    // A pending typing style would override the new style for the next typed text.
    s.typing_style.reset();
}

void set_list(Session& s, ListKind kind) {
    const auto [start, end] = selection(s);
    RichText* rt = s.write();
    if (!rt) return;
    change_paragraphs(*rt, start, end, [kind](ParagraphStyle& p) {
        if (kind != ListKind::None) {
            // The indent is added only when a list begins, so going from one kind to another does
            // not indent twice. A left indent of 10 becomes 34 with -24 for the first line, which
            // still starts at 10.
            if (p.list == ListKind::None) {
                p.left_indent += 24.0;
                p.first_indent = -24.0;
            }
        } else if (p.list != ListKind::None) {
            // Takes back the step added above: 34 returns to 10, and an indent below 24 stops at
            // 0.
            p.left_indent = std::max(p.left_indent - 24.0, 0.0);
            p.first_indent = 0.0;
        }
        p.list = kind;
    });
}

void ruler_drag(Session& s, std::uint8_t which, double position, double width) {
    const auto [start, end] = selection(s);
    RichText* rt = s.write();
    if (!rt) return;
    // A width or position that is no number acts as 0 rather than spreading into the indents.
    const double w = width > 0.0 ? width : 0.0;
    // The position is held between 0 and the width: 350 on a width of 300 acts as 300.
    const double x = position > 0.0 ? std::min(position, w) : 0.0;
    change_paragraphs(*rt, start, end, [which, w, x](ParagraphStyle& p) {
        switch (which) {
        case 0:
            // The first-line indent counts from the left indent: a marker at 30 with left indent
            // 50 gives -20.
            p.first_indent = x - p.left_indent;
            break;
        case 1:
            // Moves the left indent while the first line stays put, so this is computed from the
            // old left indent. With left 40 and first 10, a drag to 60 gives first -10, and the
            // line still starts at 50.
            p.first_indent = p.left_indent + p.first_indent - x;
            p.left_indent = x;
            break;
        case 2:
            p.left_indent = x;
            break;
        default:
            // Measured back from the right edge: position 350 on a width of 400 gives 50.
            p.right_indent = std::max(w - x, 0.0);
            break;
        }
    });
}

bool comment_selection(Session& s, std::uint32_t id) {
    const auto [start, end] = selection(s);
    if (start == end) return false;
    RichText* rt = s.write();
    if (!rt) return false;
    return comment_range(*rt, start, end, id);
}

}  // namespace para_edit
