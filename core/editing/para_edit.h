// Editing formatted text with a caret: the edit block of a page, caret movement
// and selection, typing and deleting, rich-text copy and paste, run and
// paragraph attributes, named styles, lists, ruler indents and comment marks.
//
// Two layers. The primitives work on one `richtext::RichText` and flat
// positions. The page-level operations work on a `Session`: the edit block
// (resolved once, so reading and writing always reach the same text) plus the
// page's caret, anchor and pending typing style. The page's own overloads
// build a Session from the page's edit fields and call these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "editing/autocorrect.h"
#include "model/revision.h"
#include "text/richtext.h"

namespace text_layout {
struct LaidOut;
}
namespace document {
struct Document;
struct Object;
}  // namespace document

namespace para_edit {

using richtext::Align;
using richtext::ListKind;
using richtext::NamedStyle;
using richtext::Paragraph;
using richtext::ParagraphStyle;
using richtext::ParaPos;
using richtext::RichText;
using richtext::TextRun;

// A non-owning reference to a callable; the change functions are passed this
// way so that one operation serves every attribute without allocating.
template <class Sig>
class FnRef;
template <class R, class... A>
class FnRef<R(A...)> {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FnRef> && std::is_invocable_r_v<R, F&, A...>)
    FnRef(F&& f) noexcept  // NOLINT: implicit on purpose
        : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, A... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...); }) {}
    R operator()(A... a) const { return call_(obj_, std::forward<A>(a)...); }

private:
    void* obj_;
    R (*call_)(void*, A...);
};

using RunChange = FnRef<void(TextRun&)>;
using ParaChange = FnRef<void(ParagraphStyle&)>;

// ---- Primitives on one rich text ------------------------------------------------------------

// Empty text, font 0, size 16, sRGB(20,20,20), every flag off, every optional none.
const TextRun& default_run() noexcept;

// Paragraph and offset of a flat position (beyond the end: the end of the last paragraph).
ParaPos locate(const RichText& rt, std::size_t pos) noexcept;

// Copies of the runs before and after a character offset; a run across the offset is
// cut into two copies with equal attributes, and empty runs always go before.
std::pair<std::vector<TextRun>, std::vector<TextRun>> split_runs(std::span<const TextRun> runs,
                                                                 std::size_t offset);

// With several runs, empty ones are dropped; a paragraph left without runs gets an empty
// copy of the template (the default run without one).
void tidy_styled(Paragraph& para, const TextRun* tmpl);
void tidy(Paragraph& para);

// Cuts the paragraph holding the position in two; both halves keep a run formatted like
// the text at the cut. A text without paragraphs gets one and nothing is cut.
void split_at(RichText& rt, std::size_t pos);

// Removes the flat positions [a, b); the start paragraph keeps its style.
void remove_range(RichText& rt, std::size_t a, std::size_t b);

// Inserts text ("\n" starts a paragraph) and returns the position after it. Without a
// template one is derived next to note markers and at the end of a commented passage.
std::size_t rt_insert(RichText& rt, std::size_t pos, std::string_view text, const TextRun* tmpl);

// The run for body text typed at a position: the paragraph's last run that is no note
// marker, emptied (the default run when every run is a marker); none without paragraphs.
std::optional<TextRun> body_template_at(const RichText& rt, std::size_t pos);
// The same, only when the run ending at the position is a note marker.
std::optional<TextRun> body_after_marker(const RichText& rt, std::size_t pos);

// Appends max(n, 1) empty paragraphs, the last one aligned; returns the start of that one.
std::size_t click_type_pad(RichText& rt, std::size_t n, Align align, const TextRun& tmpl);
// Aligns the paragraph holding the position when it has no characters.
void align_caret_paragraph_if_empty(RichText& rt, std::size_t pos, Align align);

// The text of [start, end) as a rich text of its own, with styles and run attributes.
RichText copy_range(const RichText& rt, std::size_t start, std::size_t end);
// Inserts copies of the paragraphs of `src` at the position (the first and last joined
// with the text around it); returns the position after them. No-op without paragraphs.
std::size_t paste_at(RichText& rt, std::size_t pos, const RichText& src);

// Applies a run change to the characters of [start, end) (cutting runs at the ends);
// a range that covers only paragraph breaks changes nothing.
void change_runs(RichText& rt, std::size_t start, std::size_t end, RunChange change);
// Applies a paragraph change to every paragraph that [start, end] touches, ends included.
void change_paragraphs(RichText& rt, std::size_t start, std::size_t end, ParaChange change);

// Gives the paragraphs holding a to max(a, b) the named style; runs keep their text, note
// and comment.
void apply_named_style_range(RichText& rt, std::size_t a, std::size_t b, const NamedStyle& style);
// Marks the characters of [start, end) with a comment id; true when some run received it.
bool comment_range(RichText& rt, std::size_t start, std::size_t end, std::uint32_t id);

// ---- Page-level operations --------------------------------------------------------------------

// The edit block of a page, resolved once: its text and the slots of its layout cache and of
// its revision.
struct Block {
    RichText* text = nullptr;
    std::shared_ptr<const text_layout::LaidOut>* cache = nullptr;
    std::uint64_t* revision = nullptr;
};

// The edit block together with the page's caret fields.
struct Session {
    Block block;
    std::size_t& caret;
    std::size_t& anchor;
    std::optional<TextRun>& typing_style;
    std::span<const NamedStyle> named_styles = {};

    const RichText* read() const noexcept { return block.text; }
    // Writers empty the layout cache so that the next layout pass rebuilds it, and renew the
    // revision so that what was kept of the old text is known as old.
    RichText* write() const noexcept {
        if (block.cache) block.cache->reset();
        if (block.revision) *block.revision = document::next_revision();
        return block.text;
    }
    // None when there is no block or its cache is empty.
    const text_layout::LaidOut* layout() const noexcept;
};

// (start, end) of the selection, unclamped.
std::pair<std::size_t, std::size_t> selection(const Session& s) noexcept;

void set_cursor(Session& s, std::size_t pos);
void select_to(Session& s, std::size_t pos);
void select_all(Session& s);
void move_by(Session& s, std::ptrdiff_t delta, bool extend);
void move_vertical(Session& s, std::int32_t lines, bool extend);
void home(Session& s, bool extend);
void end(Session& s, bool extend);

const Paragraph* caret_paragraph(const Session& s) noexcept;
const ParagraphStyle* caret_style(const Session& s) noexcept;
std::optional<std::string> caret_style_name(const Session& s);
// The run whose attributes apply at the caret: the pending typing style, else the run of
// the character before the caret (with a selection, of the first selected character).
const TextRun* caret_run(const Session& s) noexcept;
const TextRun* caret_run_raw(const Session& s) noexcept;

std::optional<ParaPos> insert(Session& s, std::string_view text, std::optional<ParaPos> caret_at = std::nullopt);
void insert_newline(Session& s);
void insert_line_break(Session& s);
bool delete_selection(Session& s);
void backspace(Session& s);
void delete_forward(Session& s);

std::optional<RichText> selected_richtext(const Session& s);
void insert_richtext(Session& s, const RichText& rt);

// With a selection: changes the selected runs. Without: changes the pending typing style.
void set_run_attr(Session& s, RunChange change);
void set_para_attr(Session& s, ParaChange change);

void apply_named_style(Session& s, const NamedStyle& style);
void set_list(Session& s, ListKind kind);
// Marker 0 first line, 1 left indent keeping the first line, 2 left indent moving the
// whole paragraph, anything else right indent; position and width relative to the column.
void ruler_drag(Session& s, std::uint8_t which, double position, double width);
// True only when some run received the id, so that no comment is kept without text.
bool comment_selection(Session& s, std::uint32_t id);

// ---- On a page --------------------------------------------------------------------------------
//
// The edit block is the first target that resolves: the table cell `edit_cell`, the paragraph
// frame `edit_para` (through `edit_path` into groups), the point text `edit_text`. Reading and
// writing resolve it the same way, so a caret is never shown in a text whose keystrokes are
// dropped.

Block edit_block(document::Document& doc);
Session session(document::Document& doc);

const RichText* block_ref(const document::Document& doc);
// Empties the block's layout cache.
RichText* block_mut(document::Document& doc);
const text_layout::LaidOut* block_cache(const document::Document& doc);
const document::Object* editing_paragraph(const document::Document& doc);
bool is_editing_paragraph(const document::Document& doc);
// Left and right x of the edited frame's text column, in page coordinates.
std::optional<std::pair<double, double>> editing_text_bounds(const document::Document& doc);

std::pair<std::size_t, std::size_t> selection(const document::Document& doc) noexcept;
void set_cursor(document::Document& doc, std::size_t pos);
void select_to(document::Document& doc, std::size_t pos);
void select_all(document::Document& doc);
void move_by(document::Document& doc, std::ptrdiff_t delta, bool extend);
void move_vertical(document::Document& doc, std::int32_t lines, bool extend);
void home(document::Document& doc, bool extend);
void end(document::Document& doc, bool extend);

const Paragraph* caret_paragraph(const document::Document& doc);
const ParagraphStyle* caret_style(const document::Document& doc);
std::optional<std::string> caret_style_name(const document::Document& doc);
const TextRun* caret_run(const document::Document& doc);
const TextRun* caret_run_raw(const document::Document& doc);

// Returns where the caret then lies when that is known without walking the text. Passed back as
// `caret_at` to the next insert (with nothing else edited between), it spares typing into a long
// text a walk from its start per character.
std::optional<ParaPos> insert(document::Document& doc, std::string_view text,
                              std::optional<ParaPos> caret_at = std::nullopt);
// Whether the text just inserted before the caret of the edit block triggers an autocorrection;
// false without an edit block. The caller records an undo step between this and the correction,
// so that the typed text and its correction are two steps. `caret_at` as insert returned it.
bool would_autocorrect(const document::Document& doc, std::string_view typed, const autocorrect::Options& opts,
                       std::optional<ParaPos> caret_at = std::nullopt);
// Applies the correction at the caret and collapses the selection where it leaves the caret.
void autocorrect_at_caret(document::Document& doc, std::string_view typed, const autocorrect::Options& opts);
void insert_newline(document::Document& doc);
void insert_line_break(document::Document& doc);
bool delete_selection(document::Document& doc);
void backspace(document::Document& doc);
void delete_forward(document::Document& doc);

std::optional<RichText> selected_richtext(const document::Document& doc);
void insert_richtext(document::Document& doc, const RichText& rt);

void set_run_attr(document::Document& doc, RunChange change);
void set_para_attr(document::Document& doc, ParaChange change);
void apply_named_style(document::Document& doc, const NamedStyle& style);
void set_list(document::Document& doc, ListKind kind);
void ruler_drag(document::Document& doc, std::uint8_t which, double position, double width);
bool comment_selection(document::Document& doc, std::uint32_t id);

// ---- The changes ------------------------------------------------------------------------------

namespace change {

// Writes one run field.
template <class T>
struct Set {
    T TextRun::*field;
    T value;
    void operator()(TextRun& r) const { r.*field = value; }
};
template <class T>
Set(T TextRun::*, T) -> Set<T>;

// Picking a font from a list drops the embedded font even for the same index.
struct Font {
    std::uint64_t font;
    void operator()(TextRun& r) const;
};
// The popup's pairs: turning one on turns the other off.
struct Strike {
    bool on;
    void operator()(TextRun& r) const;
};
struct DoubleStrike {
    bool on;
    void operator()(TextRun& r) const;
};
struct AllCaps {
    bool on;
    void operator()(TextRun& r) const;
};
struct SmallCaps {
    bool on;
    void operator()(TextRun& r) const;
};
// Percent of the ribbon, kept within [0.1, 6.0] once divided.
struct Scale {
    double percent;
    void operator()(TextRun& r) const;
};
double scale_from_percent(double percent) noexcept;
// "Bigger" and "Smaller" from the caret run's size.
double bigger(double size) noexcept;
double smaller(double size) noexcept;

struct ApplyCharStyle {
    const richtext::CharStyle& style;
    void operator()(TextRun& r) const { style.apply_to(r); }
};

struct FontDialog {
    std::uint64_t font = 0;
    double size = 16.0;
    color::Hsva color = richtext::default_text_color();
    double tracking = 0.0;
    double baseline_shift = 0.0;
    bool superscript = false;
    bool subscript = false;
    double scale_percent = 100.0;
    std::optional<color::Hsva> underline_color;
    bool bold = false, italic = false, underline = false, strikethrough = false, dstrike = false;
    bool top_align = false, all_caps = false, small_caps = false, hidden = false;
    std::uint8_t underline_style = 0;
    std::uint8_t effect = 0;
    void operator()(TextRun& r) const;
};

// Copies the character formatting of a stored run ("Paste Style").
struct StylePaste {
    const TextRun& from;
    void operator()(TextRun& r) const;
};

// Paragraph changes.
struct AddTab {
    double pos;
    void operator()(ParagraphStyle& p) const;
};
struct MoveTab {
    std::size_t index;
    double pos;
    void operator()(ParagraphStyle& p) const;
};
struct RemoveTab {
    std::size_t index;
    void operator()(ParagraphStyle& p) const;
};
struct PageBreakBefore {
    void operator()(ParagraphStyle& p) const { p.page_break_before = true; }
};
struct Language {
    std::string code;  // empty: the layout's default
    void operator()(ParagraphStyle& p) const;
};
struct ParagraphDialog {
    Align align = Align::Left;
    double leading = 1.2;
    double space_before = 0, space_after = 0, first_indent = 0, left_indent = 0, right_indent = 0;
    bool page_break_before = false, auto_hyphenate = false, widow_orphan = false;
    bool keep_lines = false, keep_with_next = false;
    std::uint8_t drop_lines = 0;
    double exact_pitch = 0;  // 0.5 or less: none
    std::string language;
    bool shading = false;
    std::array<std::uint8_t, 3> shading_rgb{255, 255, 255};
    void operator()(ParagraphStyle& p) const;
};

// Stable ascending sort by the total order of doubles.
void sort_tab_stops(std::vector<richtext::TabStop>& stops);

}  // namespace change

}  // namespace para_edit
